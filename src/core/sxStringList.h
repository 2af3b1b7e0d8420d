#pragma once
// String lists of name=value lines. TStringList is the plain list that also loads and saves
// text in several encodings: on loading, a byte-order mark tells the encoding (8-bit text
// when there is none) and LF, CR LF and CR all end lines; on saving, lines end in CR LF and
// the encoding's byte-order mark goes first when it has one. TsxStringList adds searches
// by value and by sound.

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QIODevice;

// How a list treats a line that is already there when it is sorted.
enum class TsxDuplicates : std::uint8_t
{
  dupIgnore,
  dupAccept,
  dupError
};

// Text encodings of files: teAnsi is the system's 8-bit code page (UTF-8) without a mark;
// the others write their byte-order mark.
enum class TsxTextEncoding : std::uint8_t
{
  teAnsi,
  teUTF8,
  teUnicode,
  teBigEndianUnicode
};

class TStringList
{
public:
  // A custom order: negative, 0 or positive for the lines at the two indexes.
  using TsxStringListSortCompare = int (*)(const TStringList& AList, int AIndex1, int AIndex2);

  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return static_cast<int>(FLines.size()); }
  const QString& Strings(int AIndex) const { return FLines.at(AIndex); }
  const QString& operator[](int AIndex) const { return FLines.at(AIndex); }
  void SetStrings(int AIndex, const QString& AText);
  const QStringList& Lines() const { return FLines; }

  // Adds a line (in its place when sorted) and answers its index. A sorted list ignores a
  // duplicate (answering the line already there), accepts it, or raises EsxDuplicateName.
  int Add(const QString& AText);
  void AddStrings(const QStringList& ALines);
  void Insert(int AIndex, const QString& AText);
  void Delete(int AIndex);
  void Clear() { FLines.clear(); }

  // The line equal to the text by the list's comparison; -1 when absent.
  virtual int IndexOf(const QString& AText) const;
  // The first line whose name part equals the name; lines without a separator have none.
  virtual int IndexOfName(const QString& AName) const;
  // Binary search in a sorted list: true when found; AIndex is the line or its place.
  bool Find(const QString& AText, int& AIndex) const;

  // Name and value parts around the first separator ("="); empty when there is none.
  QString Names(int AIndex) const;
  QString ValueFromIndex(int AIndex) const;
  QString Values(const QString& AName) const;
  // Sets the value of the named line, adding it when missing; an empty value deletes it.
  void SetValue(const QString& AName, const QString& AValue);

  QChar NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(QChar ASeparator) { FNameValueSeparator = ASeparator; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool AValue);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);
  TsxDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TsxDuplicates AValue) { FDuplicates = AValue; }

  // Sorts in the user's locale order (ignoring case unless the list is case-sensitive).
  virtual void Sort();
  // Sorts an unsorted list by a custom order; a sorted list keeps its order.
  void CustomSort(TsxStringListSortCompare ACompare);

  // Every line followed by CR LF.
  QString Text() const;
  // Replaces the lines; LF, CR LF and CR each end a line, a final break adds no empty line.
  void SetText(const QString& AText);

  // The lines joined by the delimiter; a line holding the quote character, the delimiter,
  // a blank or a control character is quoted (inner quotes doubled).
  QString DelimitedText() const;
  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar ADelimiter) { FDelimiter = ADelimiter; }
  QChar QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(QChar AQuoteChar) { FQuoteChar = AQuoteChar; }

  // Loading replaces the lines. Without an encoding it comes from the byte-order mark
  // (8-bit text when there is none); with one, that encoding's mark is skipped when present.
  // Files that cannot be opened raise EOSError.
  void LoadFromFile(const QString& AFileName) { LoadFromFile(AFileName, std::nullopt); }
  void LoadFromStream(QIODevice& AStream) { LoadFromStream(AStream, std::nullopt); }
  // Saving writes 8-bit text without a mark unless an encoding is given.
  void SaveToFile(const QString& AFileName) const { SaveToFile(AFileName, std::nullopt); }
  void SaveToStream(QIODevice& AStream) const { SaveToStream(AStream, std::nullopt); }

  virtual void LoadFromFile(const QString& AFileName, std::optional<TsxTextEncoding> AEncoding);
  virtual void LoadFromStream(QIODevice& AStream, std::optional<TsxTextEncoding> AEncoding);
  virtual void SaveToFile(const QString& AFileName, std::optional<TsxTextEncoding> AEncoding) const;
  virtual void SaveToStream(QIODevice& AStream, std::optional<TsxTextEncoding> AEncoding) const;

  // The encoding named by a byte-order mark at the start of the bytes, and the mark's length.
  static std::optional<TsxTextEncoding> DetectEncoding(const QByteArray& ABytes, int& APreambleLength);
  static QByteArray Preamble(TsxTextEncoding AEncoding);
  static QString Decode(const QByteArray& ABytes, TsxTextEncoding AEncoding);
  static QByteArray Encode(const QString& AText, TsxTextEncoding AEncoding);

protected:
  // The list's comparison of two lines: locale order, case per CaseSensitive.
  virtual int CompareStrings(const QString& A, const QString& B) const;

private:
  // Lines and how they are kept.
  QStringList FLines;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TsxDuplicates FDuplicates = TsxDuplicates::dupIgnore;

  // Separators of name=value lines and of delimited text.
  QChar FNameValueSeparator = QLatin1Char('=');
  QChar FDelimiter = QLatin1Char(',');
  QChar FQuoteChar = QLatin1Char('"');
};

// The string list with searches by value and by sound. Each search scans from the last line
// to the first and answers the first hit (so the later of two equal lines), -1 when none.
class TsxStringList : public TStringList
{
public:
  // The line whose value part equals the value by the list's comparison.
  int IndexOfValue(const QString& AValue) const;
  // The line whose whole text sounds alike.
  int SoundsLike(const QString& AValue) const;
  // The line whose name part sounds alike.
  int NameSoundsLike(const QString& AName) const;
  // The value part of that line; empty when none.
  QString ValueOfNameSoundsLike(const QString& AName) const;
};
