#pragma once
// Four-part version numbers ("major.minor.release.build") and the version information of an
// executable. The program carries its own version information as a marked block of text, so
// that another copy of it (an update, for instance) can be examined without running it.

#include <QDateTime>
#include <QString>
#include <optional>

class TsxFileVersionNumber
{
public:
  TsxFileVersionNumber() = default;
  TsxFileVersionNumber(quint32 AMajor, quint32 AMinor, quint32 ARelease, quint32 ABuild);

  // Parses "1.2.3.4"; none for anything else, for a negative part and for "0.0.0.0".
  static std::optional<TsxFileVersionNumber> CreateFromString(const QString& AText);
  static std::optional<TsxFileVersionNumber> CreateFromString(const QByteArray& AText);

  quint32 Major() const { return FMajor; }
  quint32 Minor() const { return FMinor; }
  quint32 Release() const { return FRelease; }
  quint32 Build() const { return FBuild; }

  // "major.minor.release.build".
  QString AsString() const;
  // Negative, 0 or positive: the difference of the first part that differs, major first.
  qint64 Compare(const TsxFileVersionNumber& AOther) const;
  // Parses both texts and compares them; a text that does not parse raises EConvertError.
  static qint64 Compare(const QString& A, const QString& B);
  bool IsZero() const;
  // false when a non-zero minimum is above this number or a non-zero maximum below it.
  bool IsBetweenVersions(const TsxFileVersionNumber& AMinVers, const TsxFileVersionNumber& AMaxVers) const;

private:
  quint32 FMinor = 0;
  quint32 FRelease = 0;
  quint32 FMajor = 0;
  quint32 FBuild = 0;
};

struct TsxFileVersionDescription
{
  QString FCompanyName;
  quint32 FStartYear = 0;
  quint32 FEndYear = 0;
  QString FPackageName;
  QString FProductName;
  QString FFileDescription;
  QString FInternalName;
  QString FComments;
  QDateTime FCreateDate;
  QString FOriginalFilename;
  QString FProductVersion;
  QString FLegalCopyright;
  QString FLegalTrademarks;
  QString FSpecialBuild;
  QString FPrivateBuild;
};

class TsxFileVersionInfo
{
public:
  // Reads the version information of the file; missing or unreadable information gives the
  // version 0.0.0.0 and empty strings.
  explicit TsxFileVersionInfo(const QString& AFileName);

  const QString& FileName() const { return FFileName; }
  const TsxFileVersionNumber& Version() const { return FVersion; }
  const TsxFileVersionDescription& Description() const { return FDescription; }

  // The version text of a file; "0.0.0.0" when it has none.
  static QString GetFileVersion(const QString& AFilePathName);
  // The version information compiled into this program.
  static TsxFileVersionInfo Own();

private:
  TsxFileVersionInfo() = default;
  void ReadBlock(const QByteArray& ABlock);

  QString FFileName;
  TsxFileVersionNumber FVersion;
  TsxFileVersionDescription FDescription;
};
