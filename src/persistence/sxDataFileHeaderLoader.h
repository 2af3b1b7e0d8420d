#pragma once
// The data file's header: the format version of the stored data ("Header" > "FileFormat",
// attribute "FormatVersion") and the version of the program that last wrote the file
// (attribute "AppVersionNumber" of the root "TallyraFile"). Reading refuses a file
// written by a program of a newer major version, and so does writing.

#include "core/sxFile.h"
#include "core/sxFileVersionInfo.h"

#include <QString>
#include <cstdint>
#include <functional>

class TsxDataFileHeaderLoader
{
public:
  static constexpr std::uint32_t CurrentFormatVersion = 2020377;
  static inline const QString ParserVersion = QStringLiteral("1.0.0.1");

  TsxDataFileHeaderLoader();

  // Fired when a valid "FormatVersion" was read.
  std::function<void(std::uint32_t AVersion)> OnFormatVersionDetected;
  // Asked when writing; the version starts as the current format version.
  std::function<void(std::uint32_t& AVersion)> OnDetectFormatVersion;

  // Reads the header of the file's cached document; true when the document loaded and
  // held a valid format version. A newer major program version raises EsxVersionMismatch;
  // any other failure (unreadable, damaged, unparsable) raises EsxFileCorrupt.
  bool LoadHeader(const QString& AFileName);
  // Writes the header into the file's cached document (marked for flushing): exactly one
  // "FileFormat" and the running program's version. Refuses a newer major version too.
  void SaveHeader(const QString& AFileName);
  // Lets go of the document last read or written (a draft written elsewhere is not kept).
  void ReleaseDocument() { FFileData = sxNewXMLDocument(); }

  // The running program's version; tests set another.
  const TsxFileVersionNumber& ProgramVersion() const { return FProgramVersion; }
  void SetProgramVersion(const TsxFileVersionNumber& AVersion) { FProgramVersion = AVersion; }

private:
  bool ReadFormatVersion(const pugi::xml_document& ADocument);
  void CheckProgramVersion(const pugi::xml_document& ADocument) const;

  // the document of the last read and the version it is checked against
  TsxXMLDocument FFileData;
  TsxFileVersionNumber FProgramVersion;
};
