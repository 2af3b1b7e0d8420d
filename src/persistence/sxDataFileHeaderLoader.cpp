/*
 * Reads and writes the data file's header through a cached pugixml document held in FFileData.
 * LoadHeader replaces the cache with the file's document, reads the format version and then always
 * checks the stored program version, so a newer major version is refused before any read failure
 * is reported. SaveHeader goes through LoadHeader first and so refuses the same files, then writes
 * one format element and the running program's version into the cached document and saves it.
 */
#include "persistence/sxDataFileHeaderLoader.h"

#include "core/sxNotificatorClass.h"

#include <exception>
#include <limits>

namespace {

constexpr const char* cRootName = "TallyraFile";
constexpr const char* cHeaderName = "Header";
constexpr const char* cFileFormatName = "FileFormat";
constexpr const char* cFormatVersionName = "FormatVersion";
constexpr const char* cAppVersionName = "AppVersionNumber";

QString versionText(const TsxFileVersionNumber& AVersion)
{
  return AVersion.AsString();
}

} // namespace

TsxDataFileHeaderLoader::TsxDataFileHeaderLoader()
  : FFileData(sxNewXMLDocument()),
    FProgramVersion(TsxFileVersionInfo::Own().Version())
{}

bool TsxDataFileHeaderLoader::ReadFormatVersion(const pugi::xml_document& ADocument)
{
  const pugi::xml_attribute attribute =
    ADocument.document_element().child(cHeaderName).child(cFileFormatName).attribute(cFormatVersionName);
  bool ok = false;
  // After trimming, only a whole number from 1 to the largest 32-bit unsigned value passes: "
  // 2020377 " gives 2020377, while "0", "12a" or a missing attribute answer false and fire
  // nothing.
  const qlonglong version = QString::fromUtf8(attribute.value()).trimmed().toLongLong(&ok);
  if (!ok || version <= 0 || version > std::numeric_limits<std::uint32_t>::max())
    return false;
  if (OnFormatVersionDetected)
    OnFormatVersionDetected(static_cast<std::uint32_t>(version));
  return true;
}

void TsxDataFileHeaderLoader::CheckProgramVersion(const pugi::xml_document& ADocument) const
{
  const pugi::xml_node root = ADocument.document_element();
  if (!root)
    return;
  const QString stored = QString::fromUtf8(root.attribute(cAppVersionName).value());
  if (stored.isEmpty())
    return;
  const std::optional<TsxFileVersionNumber> fileVersion = TsxFileVersionNumber::CreateFromString(stored);
  if (!fileVersion) {
    // Reached only when the text does not parse; this one text means no version was written, and
    // any other is a damaged file.
    if (stored == QLatin1String("0.0.0.0"))
      return; // no version: nothing to refuse
    sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Неверный номер версии программы в файле: %1").arg(stored));
  }
  // Major 0 on either side counts as no version. Running 3.x, a file from 4.x is refused, while
  // 2.x or 3.x pass.
  const bool supported =
    fileVersion->Major() == 0 || FProgramVersion.Major() == 0 || FProgramVersion.Major() >= fileVersion->Major();
  if (supported)
    return;
  sxNotificator::Error<EsxVersionMismatch>(QStringLiteral("Файл сохранен программой версии ") +
                                           versionText(*fileVersion) + QStringLiteral(".") + QStringLiteral("\r\n") +
                                           QStringLiteral("Сейчас запущена устаревшая версия программы ") +
                                           versionText(FProgramVersion) + QStringLiteral("\r\n") +
                                           QStringLiteral("При работе с устаревшей версией программы данные могут "
                                                          "быть частично или полностью утеряны."));
}

bool TsxDataFileHeaderLoader::LoadHeader(const QString& AFileName)
{
  try {
    bool result = false;
    std::exception_ptr readFailure;
    try {
      // A fresh document first, so after a failed load the cache is empty and the check below
      // finds no root and returns.
      FFileData = sxNewXMLDocument();
      if (TsxFiles::LoadFrom(FFileData, AFileName))
        result = ReadFormatVersion(*FFileData);
    } catch (...) {
      // Kept, not raised, so that a version mismatch found in whatever did load wins over the read
      // failure.
      readFailure = std::current_exception();
    }
    // A newer program's file is refused even when the rest of the header is unreadable.
    CheckProgramVersion(*FFileData);
    if (readFailure)
      std::rethrow_exception(readFailure);
    return result;
  } catch (const EsxException& e) {
    // Program exceptions, the mismatch and rethrown read failures alike, pass on unchanged;
    // standard exceptions become EsxFileCorrupt with their message.
    sxNotificator::ReRaise(e);
  } catch (const std::exception& e) {
    sxNotificator::Error<EsxFileCorrupt>(sxExceptionMessage(e));
  }
}

void TsxDataFileHeaderLoader::SaveHeader(const QString& AFileName)
{
  std::uint32_t version = CurrentFormatVersion;
  if (OnDetectFormatVersion)
    OnDetectFormatVersion(version);
  pugi::xml_document working;
  // Built in a document of its own, so it is untouched by the reload below and can be copied into
  // the header afterwards.
  pugi::xml_node newFormat = working.append_child(cRootName).append_child(cFileFormatName);
  newFormat.append_attribute(cFormatVersionName).set_value(version);

  LoadHeader(AFileName);

  TsxXMLDocument document = FFileData;
  const pugi::xml_node oldRoot = document->document_element();
  if (!oldRoot || qstrcmp(oldRoot.name(), cRootName) != 0) {
    // A document of an older layout keeps its root element inside the new root.
    TsxXMLDocument wrapped = sxNewXMLDocument();
    pugi::xml_node root = wrapped->append_child(cRootName);
    if (oldRoot)
      root.append_copy(oldRoot);
    document = wrapped;
  }
  pugi::xml_node root = document->document_element();
  pugi::xml_node header = root.child(cHeaderName);
  if (!header)
    header = root.append_child(cHeaderName);
  // Walked backwards, taking the previous sibling before each removal, so every FileFormat child
  // goes and the copy appended next is the only one.
  for (pugi::xml_node node = header.last_child(); node;) {
    const pugi::xml_node previous = node.previous_sibling();
    if (qstrcmp(node.name(), cFileFormatName) == 0)
      header.remove_child(node);
    node = previous;
  }
  header.append_copy(newFormat);

  pugi::xml_attribute appVersion = root.attribute(cAppVersionName);
  if (!appVersion)
    appVersion = root.append_attribute(cAppVersionName);
  appVersion.set_value(versionText(FProgramVersion).toUtf8().constData());
  // Only the header changed (a document wrapped in the new root counts as changed throughout).
  TsxFiles::SaveSettingsTo(document, AFileName);
  FFileData = document;
}
