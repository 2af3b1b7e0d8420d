/*
 * Keeps the lines in a QStringList and sends every comparison through CompareStrings, so sorting,
 * Find's binary search and the lookups all agree on locale order and case. A sorted list places
 * new lines with Find and applies its duplicate rule in Add, which SetText, AddStrings and
 * SetValue also go through. Name=value access splits a line at its first separator on each call;
 * nothing is cached. Loading reads all bytes, detects or skips a byte-order mark, decodes and
 * splits the text into lines. Saving joins the lines with CR LF, puts the mark first and encodes.
 */
#include "core/sxStringList.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "platform/sxErrorTexts.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const QString cLineBreak = QStringLiteral("\r\n");

// Both teAnsi and teUTF8 fall through to UTF-8. The only difference between them is the mark that
// Preamble gives.
QStringConverter::Encoding converterEncoding(TsxTextEncoding AEncoding)
{
  switch (AEncoding) {
  case TsxTextEncoding::teUnicode: return QStringConverter::Utf16LE;
  case TsxTextEncoding::teBigEndianUnicode: return QStringConverter::Utf16BE;
  case TsxTextEncoding::teAnsi:
  case TsxTextEncoding::teUTF8: break;
  }
  return QStringConverter::Utf8;
}

// A blank counts too, because the test is code <= 32. So "a b" is quoted but "ab" is not.
bool needsQuotes(const QString& AText, QChar ADelimiter, QChar AQuote)
{
  return std::any_of(AText.begin(), AText.end(),
                     [&](QChar c) { return c == ADelimiter || c == AQuote || c.unicode() <= u' '; });
}

} // namespace

// Writes in place. Unlike Add, it neither looks up a sorted place nor applies the duplicate rule.
void TStringList::SetStrings(int AIndex, const QString& AText)
{
  FLines[AIndex] = AText;
}

int TStringList::Add(const QString& AText)
{
  // An unsorted list appends, so duplicates always pass.
  if (!FSorted) {
    FLines.append(AText);
    return Count() - 1;
  }
  int index = 0;
  // Find leaves index at the equal line or, when there is none, at the place that keeps the order.
  if (Find(AText, index)) {
    switch (FDuplicates) {
    case TsxDuplicates::dupIgnore: return index;
    case TsxDuplicates::dupError:
      sxNotificator::Error<EsxDuplicateName>(
        QStringLiteral("String list does not allow duplicates: \"%1\"").arg(AText));
    case TsxDuplicates::dupAccept: break;
    }
  }
  // With dupAccept, Find answers the first of the equal lines, so the new line goes in before
  // them.
  FLines.insert(index, AText);
  return index;
}

void TStringList::AddStrings(const QStringList& ALines)
{
  // Each line goes through Add, so a sorted list places it and applies the duplicate rule.
  for (const QString& line : ALines)
    Add(line);
}

void TStringList::Insert(int AIndex, const QString& AText)
{
  FLines.insert(AIndex, AText);
}

void TStringList::Delete(int AIndex)
{
  FLines.removeAt(AIndex);
}

int TStringList::IndexOf(const QString& AText) const
{
  if (FSorted) {
    int index = 0;
    return Find(AText, index) ? index : -1;
  }
  // Answers the first equal line. Equality follows CompareStrings, so case is ignored unless the
  // list is case-sensitive.
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FLines.at(i), AText) == 0)
      return i;
  return -1;
}

int TStringList::IndexOfName(const QString& AName) const
{
  for (int i = 0; i < Count(); ++i) {
    const QString& line = FLines.at(i);
    // Only the first separator splits the line, so in "a=b=c" the name is "a"; a line "=x" has an
    // empty name.
    const qsizetype sep = line.indexOf(FNameValueSeparator);
    if (sep >= 0 && CompareStrings(line.left(sep), AName) == 0)
      return i;
  }
  return -1;
}

bool TStringList::Find(const QString& AText, int& AIndex) const
{
  // The first of equal lines, so a duplicate is found where it starts.
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  // Trace with dupAccept on [a, b, b, c] seeking b: mid 1 is equal, so high becomes 0; mid 0 is
  // less, so low becomes 1; AIndex is 1. Seeking bb in [a, b, c]: mid 1 is less, so low is 2; mid
  // 2 is greater, so high is 1; AIndex is 2, the insertion place.
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int cmp = CompareStrings(FLines.at(mid), AText);
    if (cmp < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (cmp == 0) {
        found = true;
        // Setting low = mid while high is mid - 1 ends the loop at this hit instead of searching
        // further left.
        if (FDuplicates != TsxDuplicates::dupAccept)
          low = mid;
      }
    }
  }
  AIndex = low;
  return found;
}

QString TStringList::Names(int AIndex) const
{
  const QString& line = FLines.at(AIndex);
  const qsizetype sep = line.indexOf(FNameValueSeparator);
  // A line without the separator gives an empty string for both Names and ValueFromIndex.
  return sep < 0 ? QString() : line.left(sep);
}

QString TStringList::ValueFromIndex(int AIndex) const
{
  const QString& line = FLines.at(AIndex);
  const qsizetype sep = line.indexOf(FNameValueSeparator);
  return sep < 0 ? QString() : line.mid(sep + 1);
}

QString TStringList::Values(const QString& AName) const
{
  const int index = IndexOfName(AName);
  // The empty result is the same for a missing name and for an empty value.
  return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValue(const QString& AName, const QString& AValue)
{
  const int index = IndexOfName(AName);
  // Because an empty value deletes the line, SetValue never stores a name with an empty value.
  if (AValue.isEmpty()) {
    if (index >= 0)
      Delete(index);
    return;
  }
  const QString line = AName + FNameValueSeparator + AValue;
  // A new line goes through Add, so a sorted list places it. An existing line is overwritten where
  // it is.
  if (index < 0)
    Add(line);
  else
    FLines[index] = line;
}

void TStringList::SetCaseSensitive(bool AValue)
{
  if (FCaseSensitive == AValue)
    return;
  FCaseSensitive = AValue;
  // Case sensitivity changes the order, so a sorted list is sorted again to keep Find's search
  // valid.
  if (FSorted)
    Sort();
}

void TStringList::SetSorted(bool AValue)
{
  if (FSorted == AValue)
    return;
  // The lines are sorted before FSorted turns on. Turning it off leaves the order as it is.
  if (AValue)
    Sort();
  FSorted = AValue;
}

void TStringList::Sort()
{
  // The sort is stable, so lines that compare equal keep their relative order.
  std::stable_sort(FLines.begin(), FLines.end(),
                   [this](const QString& A, const QString& B) { return CompareStrings(A, B) < 0; });
}

void TStringList::CustomSort(TsxStringListSortCompare ACompare)
{
  // A list of fewer than two lines needs no ordering, and a null compare function is skipped.
  if (FSorted || Count() < 2 || !ACompare)
    return;
  // The order compares lines by index, so sort the indexes and rebuild the lines once.
  std::vector<int> order(static_cast<size_t>(Count()));
  std::iota(order.begin(), order.end(), 0);
  // ACompare reads FLines by the original indexes, so FLines must stay unchanged until the order
  // is final.
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return ACompare(*this, A, B) < 0; });
  QStringList sorted;
  sorted.reserve(Count());
  for (int i : order)
    sorted.append(FLines.at(i));
  FLines = std::move(sorted);
}

QString TStringList::Text() const
{
  // The exact size is summed first so the result is allocated once. Lines ab and c give 2 + 2 + 1
  // + 2 = 7 characters: "ab\r\nc\r\n".
  qsizetype size = 0;
  for (const QString& line : FLines)
    size += line.size() + cLineBreak.size();
  QString text;
  text.reserve(size);
  for (const QString& line : FLines) {
    text += line;
    text += cLineBreak;
  }
  return text;
}

void TStringList::SetText(const QString& AText)
{
  FLines.clear();
  const qsizetype size = AText.size();
  qsizetype start = 0;
  // A CR is consumed only before an LF. So "a\n\rb" gives a, an empty line, then b, while "a\r\nb"
  // gives a and b.
  while (start < size) {
    qsizetype end = start;
    while (end < size && AText.at(end) != u'\r' && AText.at(end) != u'\n')
      ++end;
    // Lines go through Add, so a sorted list orders them and applies its duplicate rule while
    // loading.
    Add(AText.mid(start, end - start));
    if (end < size && AText.at(end) == u'\r')
      ++end;
    if (end < size && AText.at(end) == u'\n')
      ++end;
    start = end;
  }
}

QString TStringList::DelimitedText() const
{
  // A single empty line is written as two quote characters, which tells it apart from an empty
  // list: that gives an empty string.
  if (Count() == 1 && FLines.at(0).isEmpty())
    return QString(2, FQuoteChar);
  QString text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0)
      text += FDelimiter;
    const QString& line = FLines.at(i);
    if (needsQuotes(line, FDelimiter, FQuoteChar)) {
      QString quoted = line;
      // Example: say "hi" holds a blank and quotes, so it becomes "say ""hi""" with each inner
      // quote doubled.
      quoted.replace(FQuoteChar, QString(2, FQuoteChar));
      text += FQuoteChar + quoted + FQuoteChar;
    } else {
      text += line;
    }
  }
  return text;
}

void TStringList::LoadFromFile(const QString& AFileName, std::optional<TsxTextEncoding> AEncoding)
{
  QFile file(AFileName);
  // errno is cleared first so that the code read after a failed open belongs to that open.
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    const int code = errno;
    sxNotificator::Error<EOSError>(
      QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code)));
  }
  LoadFromStream(file, AEncoding);
}

void TStringList::LoadFromStream(QIODevice& AStream, std::optional<TsxTextEncoding> AEncoding)
{
  const QByteArray bytes = AStream.readAll();
  int preamble = 0;
  // With no mark and no encoding given, the bytes are read as 8-bit text, which converterEncoding
  // maps to UTF-8.
  TsxTextEncoding encoding = TsxTextEncoding::teAnsi;
  if (AEncoding) {
    encoding = *AEncoding;
    const QByteArray mark = Preamble(encoding);
    // An encoding that is given skips only its own mark. teAnsi has no mark, so its bytes are
    // decoded whole. Example: FF FE 41 00 with no encoding given is detected as teUnicode, two
    // bytes are skipped, and the result is A.
    if (!mark.isEmpty() && bytes.startsWith(mark))
      preamble = static_cast<int>(mark.size());
  } else if (const auto detected = DetectEncoding(bytes, preamble)) {
    encoding = *detected;
  }
  SetText(Decode(bytes.mid(preamble), encoding));
}

void TStringList::SaveToFile(const QString& AFileName, std::optional<TsxTextEncoding> AEncoding) const
{
  QFile file(AFileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const int code = errno;
    sxNotificator::Error<EOSError>(
      QStringLiteral("Не удалось создать файл \"%1\": %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code)));
  }
  SaveToStream(file, AEncoding);
  // Flushing here reports, under the file's name, buffered data that fails to reach the file.
  errno = 0;
  if (!file.flush()) {
    const int code = errno;
    sxNotificator::Error<EOSError>(
      QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code)));
  }
}

void TStringList::SaveToStream(QIODevice& AStream, std::optional<TsxTextEncoding> AEncoding) const
{
  // The default teAnsi has an empty preamble, so no mark is written. The other encodings put
  // theirs first.
  const TsxTextEncoding encoding = AEncoding.value_or(TsxTextEncoding::teAnsi);
  const QByteArray bytes = Preamble(encoding) + Encode(Text(), encoding);
  errno = 0;
  // A short write counts as a failure, as does -1.
  if (AStream.write(bytes) != bytes.size()) {
    const int code = errno;
    sxNotificator::Error<EOSError>(
      QStringLiteral("Не удалось записать данные: %1").arg(sxErrorTexts::FileErrorText(AStream, code)));
  }
}

std::optional<TsxTextEncoding> TStringList::DetectEncoding(const QByteArray& ABytes, int& APreambleLength)
{
  // The UTF-8 mark is checked first. The two UTF-16 marks, FF FE and FE FF, cannot both match.
  for (const TsxTextEncoding e :
       {TsxTextEncoding::teUTF8, TsxTextEncoding::teUnicode, TsxTextEncoding::teBigEndianUnicode}) {
    const QByteArray mark = Preamble(e);
    if (ABytes.startsWith(mark)) {
      APreambleLength = static_cast<int>(mark.size());
      return e;
    }
  }
  // The length is set on a miss too, so callers can always use it to skip bytes.
  APreambleLength = 0;
  return std::nullopt;
}

QByteArray TStringList::Preamble(TsxTextEncoding AEncoding)
{
  switch (AEncoding) {
  case TsxTextEncoding::teUTF8: return QByteArrayLiteral("\xEF\xBB\xBF");
  case TsxTextEncoding::teUnicode: return QByteArrayLiteral("\xFF\xFE");
  case TsxTextEncoding::teBigEndianUnicode: return QByteArrayLiteral("\xFE\xFF");
  case TsxTextEncoding::teAnsi: break;
  }
  return QByteArray();
}

QString TStringList::Decode(const QByteArray& ABytes, TsxTextEncoding AEncoding)
{
  // Stateless keeps no partial sequence between calls, so the bytes must hold the whole text.
  QStringDecoder decoder(converterEncoding(AEncoding), QStringConverter::Flag::Stateless);
  return decoder.decode(ABytes);
}

QByteArray TStringList::Encode(const QString& AText, TsxTextEncoding AEncoding)
{
  QStringEncoder encoder(converterEncoding(AEncoding), QStringConverter::Flag::Stateless);
  return encoder.encode(AText);
}

int TStringList::CompareStrings(const QString& A, const QString& B) const
{
  // Both routines answer -1, 0 or 1.
  return FCaseSensitive ? sxStringRoutines::CompareTextCaseSensitive(A, B)
                        : sxStringRoutines::CompareTextIgnoreCase(A, B);
}

int TsxStringList::IndexOfValue(const QString& AValue) const
{
  // Scanning from the end answers the last matching line. Lines without a separator have an empty
  // value, so an empty AValue can match them.
  for (int i = Count() - 1; i >= 0; --i)
    if (CompareStrings(ValueFromIndex(i), AValue) == 0)
      return i;
  return -1;
}

int TsxStringList::SoundsLike(const QString& AValue) const
{
  // Every line's code is computed anew on each call. An empty AValue gives an empty code, which
  // only empty lines share.
  const QString code = sxStringRoutines::Soundex(AValue);
  for (int i = Count() - 1; i >= 0; --i)
    if (sxStringRoutines::Soundex(Strings(i)) == code)
      return i;
  return -1;
}

int TsxStringList::NameSoundsLike(const QString& AName) const
{
  // An empty AName matches the last line whose name part is empty, including lines without a
  // separator.
  const QString code = sxStringRoutines::Soundex(AName);
  for (int i = Count() - 1; i >= 0; --i)
    if (sxStringRoutines::Soundex(Names(i)) == code)
      return i;
  return -1;
}

QString TsxStringList::ValueOfNameSoundsLike(const QString& AName) const
{
  // The result is empty both when no name sounds alike and when the matching line's value is
  // empty.
  const int index = NameSoundsLike(AName);
  return index < 0 ? QString() : ValueFromIndex(index);
}
