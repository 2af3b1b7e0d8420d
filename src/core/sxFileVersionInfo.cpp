#include "core/sxFileVersionInfo.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include "sxVersionInfo.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

// The program's version information, kept in the executable as text between a marker and an
// end byte, one "Key=Value" entry per field. The marker appears nowhere else in the program:
// readers take it from this very block.
extern "C" __attribute__((used)) const char sxEmbeddedVersionInfo[] = "\x01"
                                                                      "TALLYRA-VERSION-INFO"
                                                                      "\x02"
                                                                      "FileVersion=" TALLYRA_VERSION_TEXT "\x1e"
                                                                      "ProductVersion=" TALLYRA_VERSION_TEXT "\x1e"
                                                                      "ProductName=" TALLYRA_PRODUCT_NAME "\x1e"
                                                                      "CompanyName=" TALLYRA_COMPANY_NAME "\x1e"
                                                                      "InternalName=" TALLYRA_INTERNAL_NAME "\x1e"
                                                                      "OriginalFilename=" TALLYRA_INTERNAL_NAME "\x03";

namespace {

constexpr qsizetype cMarkerLength = 22; // "\x01" "TALLYRA-VERSION-INFO" "\x02"
constexpr char cFieldSeparator = '\x1e';
constexpr char cBlockEnd = '\x03';
// A block longer than this is not ours.
constexpr qsizetype cMaxBlockLength = 4096;

// The view points at the first bytes of the embedded array itself, so the searched text exists in
// one place only and a scan of the executable's bytes finds this block.
QByteArrayView marker()
{
  return QByteArrayView(sxEmbeddedVersionInfo, cMarkerLength);
}

// The fields of the first well-formed block in the data; empty when there is none.
QByteArray findBlock(QByteArrayView AData)
{
  // The search moves forward marker by marker, and the first marker followed by an end byte within
  // cMaxBlockLength bytes wins. Suppose a marker sits 100 bytes before the end of the data and has
  // no end byte. Then only those 100 bytes are searched, and the scan resumes after that marker;
  // with no further marker it returns empty.
  qsizetype from = 0;
  for (;;) {
    const qsizetype start = AData.indexOf(marker(), from);
    if (start < 0)
      return {};
    const qsizetype fields = start + cMarkerLength;
    // The window is capped both by cMaxBlockLength and by the data left after the marker, so it
    // never reaches past the end of the data.
    const QByteArrayView rest = AData.sliced(fields, std::min(cMaxBlockLength, AData.size() - fields));
    const qsizetype end = rest.indexOf(cBlockEnd);
    if (end >= 0)
      return rest.first(end).toByteArray();
    from = fields;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TsxFileVersionNumber

TsxFileVersionNumber::TsxFileVersionNumber(quint32 AMajor, quint32 AMinor, quint32 ARelease, quint32 ABuild)
  : FMinor(AMinor),
    FRelease(ARelease),
    FMajor(AMajor),
    FBuild(ABuild)
{}

std::optional<TsxFileVersionNumber> TsxFileVersionNumber::CreateFromString(const QString& AText)
{
  if (AText.isEmpty())
    return std::nullopt;
  // Four parts at the first three "."; whatever follows the third "." is the fourth part, so a
  // fifth part makes it invalid.
  int parts[4] = {};
  qsizetype from = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three parts end at a dot, and the fourth runs to the end of the text.
    const qsizetype dot = i < 3 ? AText.indexOf(QLatin1Char('.'), from) : AText.size();
    if (dot < 0)
      return std::nullopt;
    bool ok = false;
    parts[i] = AText.mid(from, dot - from).toInt(&ok, 10);
    if (!ok || parts[i] < 0)
      return std::nullopt;
    from = dot + 1;
  }
  if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0)
    return std::nullopt;
  return TsxFileVersionNumber(static_cast<quint32>(parts[0]), static_cast<quint32>(parts[1]),
                              static_cast<quint32>(parts[2]), static_cast<quint32>(parts[3]));
}

std::optional<TsxFileVersionNumber> TsxFileVersionNumber::CreateFromString(const QByteArray& AText)
{
  return CreateFromString(QString::fromLatin1(AText));
}

QString TsxFileVersionNumber::AsString() const
{
  return QStringLiteral("%1.%2.%3.%4").arg(FMajor).arg(FMinor).arg(FRelease).arg(FBuild);
}

qint64 TsxFileVersionNumber::Compare(const TsxFileVersionNumber& AOther) const
{
  const quint32 mine[] = {FMajor, FMinor, FRelease, FBuild};
  const quint32 theirs[] = {AOther.FMajor, AOther.FMinor, AOther.FRelease, AOther.FBuild};
  for (int i = 0; i < 4; ++i)
    if (mine[i] != theirs[i])
      return static_cast<qint64>(mine[i]) - static_cast<qint64>(theirs[i]);
  return 0;
}

qint64 TsxFileVersionNumber::Compare(const QString& A, const QString& B)
{
  const auto a = CreateFromString(A);
  const auto b = CreateFromString(B);
  // A is checked before B, and any text that does not parse is handed to sxNotificator::Error
  // together with its own text.
  for (const auto& [text, number] : {std::pair{A, a}, std::pair{B, b}})
    if (!number)
      sxNotificator::Error<EConvertError>(QStringLiteral("\"%1\" не является номером версии").arg(text));
  return a->Compare(*b);
}

bool TsxFileVersionNumber::IsZero() const
{
  return FMajor == 0 && FMinor == 0 && FRelease == 0 && FBuild == 0;
}

bool TsxFileVersionNumber::IsBetweenVersions(const TsxFileVersionNumber& AMinVers,
                                             const TsxFileVersionNumber& AMaxVers) const
{
  if (!AMinVers.IsZero() && AMinVers.Compare(*this) > 0)
    return false;
  if (!AMaxVers.IsZero() && AMaxVers.Compare(*this) < 0)
    return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TsxFileVersionInfo

TsxFileVersionInfo::TsxFileVersionInfo(const QString& AFileName) : FFileName(AFileName)
{
  const QFileInfo info(AFileName);
  // A missing file, a folder or an empty file leaves the version at zero and the texts empty,
  // while FileName still keeps the given name.
  if (!info.exists() || info.isDir() || info.size() == 0)
    return;
  // The years default to the file's modification year; ReadBlock replaces them only when the block
  // carries numeric year fields.
  FDescription.FCreateDate = info.lastModified();
  FDescription.FStartYear = static_cast<quint32>(FDescription.FCreateDate.date().year());
  FDescription.FEndYear = FDescription.FStartYear;

  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return;
  const qint64 size = file.size();
  // Mapping avoids copying the whole file. When mapping fails, the file is read into memory
  // instead.
  if (uchar* mapped = file.map(0, size)) {
    ReadBlock(findBlock(QByteArrayView(reinterpret_cast<const char*>(mapped), size)));
    file.unmap(mapped);
  } else {
    ReadBlock(findBlock(file.readAll()));
  }
}

TsxFileVersionInfo TsxFileVersionInfo::Own()
{
  TsxFileVersionInfo own;
  // FileName stays empty when no application object exists yet.
  own.FFileName = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  // The block is read straight from the array instead of the executable on disk; sizeof minus one
  // leaves out the terminating null.
  own.ReadBlock(findBlock(QByteArrayView(sxEmbeddedVersionInfo, sizeof(sxEmbeddedVersionInfo) - 1)));
  return own;
}

void TsxFileVersionInfo::ReadBlock(const QByteArray& ABlock)
{
  QHash<QString, QString> values;
  // Each field is split at its first "=", so a value may itself contain "=". Fields without a key
  // are skipped, and a repeated key keeps its last value.
  for (const QByteArray& field : ABlock.split(cFieldSeparator)) {
    const qsizetype equals = field.indexOf('=');
    if (equals > 0)
      values.insert(QString::fromUtf8(field.first(equals)), QString::fromUtf8(field.sliced(equals + 1)));
  }
  // A missing or invalid FileVersion leaves the version at 0.0.0.0.
  if (const auto version = TsxFileVersionNumber::CreateFromString(values.value(QStringLiteral("FileVersion"))))
    FVersion = *version;

  // The years replace the file's own year only when they are whole numbers.
  bool ok = false;
  // A missing year key gives an empty text, which toUInt rejects, so the default year stays.
  const uint start = values.value(QStringLiteral("ProductStartYear")).toUInt(&ok);
  if (ok)
    FDescription.FStartYear = start;
  const uint end = values.value(QStringLiteral("ProductEndYear")).toUInt(&ok);
  if (ok)
    FDescription.FEndYear = end;

  // Each key is paired with a pointer to the description member it fills; a key absent from the
  // block leaves that member unchanged.
  const std::pair<const char*, QString TsxFileVersionDescription::*> texts[] = {
    {"CompanyName", &TsxFileVersionDescription::FCompanyName},
    {"PackageName", &TsxFileVersionDescription::FPackageName},
    {"ProductName", &TsxFileVersionDescription::FProductName},
    {"InternalName", &TsxFileVersionDescription::FInternalName},
    {"Comments", &TsxFileVersionDescription::FComments},
    {"FileDescription", &TsxFileVersionDescription::FFileDescription},
    {"OriginalFilename", &TsxFileVersionDescription::FOriginalFilename},
    {"ProductVersion", &TsxFileVersionDescription::FProductVersion},
    {"LegalCopyright", &TsxFileVersionDescription::FLegalCopyright},
    {"LegalTrademarks", &TsxFileVersionDescription::FLegalTrademarks},
    {"PrivateBuild", &TsxFileVersionDescription::FPrivateBuild},
    {"SpecialBuild", &TsxFileVersionDescription::FSpecialBuild},
  };
  for (const auto& [key, member] : texts) {
    const auto found = values.constFind(QString::fromLatin1(key));
    if (found != values.cend())
      FDescription.*member = *found;
  }
}

QString TsxFileVersionInfo::GetFileVersion(const QString& AFilePathName)
{
  return TsxFileVersionInfo(AFilePathName).Version().AsString();
}
