/*
 * Tests the data file header loader against files written straight to disk. LoadHeader reads the
 * root's AppVersionNumber and the first Header/FileFormat version. It reports a valid version
 * through OnFormatVersionDetected and refuses a file saved by a newer major program version.
 * SaveHeader rewrites the header with the program version and a single FileFormat entry, and
 * OnDetectFormatVersion may choose that entry's number. TsxFiles buffers file contents, so each
 * case clears it before writing past it and flushes it before reading back.
 */
#include "core/sxFile.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

class DataFileHeader : public testing::Test
{
protected:
  void SetUp() override
  {
    QDir().mkpath(sxTest::HomeFolder() + QStringLiteral("/data"));
    FFile = sxTest::HomeFolder() + QStringLiteral("/data/iCurrentUserData.idt");
    FLoader.SetProgramVersion(TsxFileVersionNumber(2, 9, 9, 9));
    FLoader.OnFormatVersionDetected = [this](std::uint32_t AVersion) { FDetected.push_back(AVersion); };
  }
  void TearDown() override { TsxFiles::Clear(); }

  // Writes the file straight to disk, past the registry.
  void WriteFile(const char* AXML)
  {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(AXML));
    // Writes in the on-disk format the header loader reads. It bypasses TsxFiles, so any buffered
    // copy of the file must be cleared first.
    TsxSpecialXMLFileLoader::Instance().SaveToFile(document, FFile);
  }

  pugi::xml_document ReadBack()
  {
    // SaveHeader may leave its output in TsxFiles buffers; flushing first makes the disk copy
    // current.
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    EXPECT_TRUE(TsxSpecialXMLFileLoader::Instance().LoadFromFile(document, FFile));
    return document;
  }

  QString FFile;
  TsxDataFileHeaderLoader FLoader;
  std::vector<std::uint32_t> FDetected;
};

} // namespace

TEST_F(DataFileHeader, NewerMajorProgramVersionIsRefusedOnReadAndWrite)
{
  const struct
  {
    const char* name;
    const char* stored; // nullptr: no attribute
    TsxFileVersionNumber program;
    bool refused;
  } cases[] = {
    {"newer major", "3.0.0.0", {2, 9, 9, 9}, true},        {"older minor parts", "2.9.9.9", {2, 0, 0, 1}, false},
    {"same major", "2.0.0.1", {2, 9, 9, 9}, false},        {"no version stored", nullptr, {2, 9, 9, 9}, false},
    {"stored major zero", "0.1.0.0", {2, 9, 9, 9}, false}, {"program major zero", "3.0.0.0", {0, 9, 0, 0}, false},
  };
  // A file is refused only when both major numbers are nonzero and the stored one is greater. A
  // missing attribute, or a zero major on either side, is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing before each write drops the contents buffered for the previous case.
    TsxFiles::Clear();
    const QByteArray attribute = c.stored ? QByteArray(" AppVersionNumber=\"") + c.stored + "\"" : QByteArray();
    WriteFile("<TallyraFile" + attribute + "><Header><FileFormat FormatVersion=\"7\"/></Header></TallyraFile>");
    FLoader.SetProgramVersion(c.program);
    if (!c.refused) {
      EXPECT_TRUE(FLoader.LoadHeader(FFile));
      EXPECT_NO_THROW(FLoader.SaveHeader(FFile));
      continue;
    }
    try {
      FLoader.LoadHeader(FFile);
      FAIL() << "a newer major version must be refused";
    } catch (const EsxVersionMismatch& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Файл сохранен программой версии 3.0.0.0.\r\n"
                                            "Сейчас запущена устаревшая версия программы 2.9.9.9\r\n"
                                            "При работе с устаревшей версией программы данные могут быть "
                                            "частично или полностью утеряны."));
    }
    // A refused file is not written either, so its stored version stays as it was.
    EXPECT_THROW(FLoader.SaveHeader(FFile), EsxVersionMismatch);
    EXPECT_EQ(QString::fromUtf8(ReadBack().child("TallyraFile").attribute("AppVersionNumber").value()),
              QString::fromLatin1(c.stored));
  }
}

TEST_F(DataFileHeader, FormatVersionIsReportedOnlyWhenValid)
{
  const struct
  {
    const char* name;
    const char* xml;
    std::vector<std::uint32_t> detected;
  } cases[] = {
    {"current", "<TallyraFile><Header><FileFormat FormatVersion=\"2020377\"/></Header></TallyraFile>", {2020377}},
    {"missing", "<TallyraFile><Header/></TallyraFile>", {}},
    {"zero", "<TallyraFile><Header><FileFormat FormatVersion=\"0\"/></Header></TallyraFile>", {}},
    {"not a number", "<TallyraFile><Header><FileFormat FormatVersion=\"v2\"/></Header></TallyraFile>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    FDetected.clear();
    WriteFile(c.xml);
    // LoadHeader returns true only when it found and reported a positive numeric FormatVersion.
    // Missing, zero and non-numeric values report nothing.
    EXPECT_EQ(FLoader.LoadHeader(FFile), !c.detected.empty());
    EXPECT_EQ(FDetected, c.detected);
  }
  TsxFiles::Clear();
  // A file that does not exist gives false rather than an exception.
  EXPECT_FALSE(FLoader.LoadHeader(sxTest::HomeFolder() + QStringLiteral("/data/missing.idt")));
}

TEST_F(DataFileHeader, UnreadableFilesAreCorrupt)
{
  const struct
  {
    const char* name;
    QByteArray bytes;
  } cases[] = {
    {"not compressed", QByteArray(18, '\0') + "<TallyraFile/>"},
    {"ten bytes", QByteArray(10, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, c.bytes);
    // Data that cannot be inflated is corrupt, whether it is uncompressed XML after the prefix or
    // too short to hold a stream.
    EXPECT_THROW(FLoader.LoadHeader(FFile), EsxFileCorrupt);
  }
  TsxFiles::Clear();
  WriteFile("<TallyraFile AppVersionNumber=\"три\"/>");
  // A non-numeric program version in the root is corrupt as well, not merely absent.
  EXPECT_THROW(FLoader.LoadHeader(FFile), EsxFileCorrupt);
}

TEST_F(DataFileHeader, WritingTwiceLeavesOneFileFormatAndTheProgramVersion)
{
  WriteFile("<TallyraFile><Settings Mode=\"1\"/><Header><FileFormat FormatVersion=\"5\"/>"
            "<FileFormat FormatVersion=\"6\"/></Header></TallyraFile>");
  FLoader.SaveHeader(FFile);
  FLoader.SaveHeader(FFile);
  // the first "FileFormat" is the one read
  EXPECT_EQ(FDetected, (std::vector<std::uint32_t>{5, 2020377}));
  const pugi::xml_document document = ReadBack();
  const pugi::xml_node root = document.child("TallyraFile");
  EXPECT_STREQ(root.attribute("AppVersionNumber").value(), "2.9.9.9");
  // Other elements survive the rewrite, and the two FileFormat entries collapse into one.
  EXPECT_TRUE(root.child("Settings"));
  int formats = 0;
  for (pugi::xml_node node : root.child("Header").children("FileFormat")) {
    ++formats;
    EXPECT_STREQ(node.attribute("FormatVersion").value(), "2020377");
  }
  EXPECT_EQ(formats, 1);
  // Serialisation writes a space before the self-closing slash.
  EXPECT_TRUE(TsxSimpleXMLFileLoader::WriteXML(document).contains("<FileFormat FormatVersion=\"2020377\" />"));
}

TEST_F(DataFileHeader, HandlerChoosesTheVersionAndAForeignRootIsWrapped)
{
  WriteFile("<OldMoneyFile Owner=\"Анна\"><Rows/></OldMoneyFile>");
  // The handler receives the current format version by reference and may replace it before it is
  // written.
  FLoader.OnDetectFormatVersion = [](std::uint32_t& AVersion) {
    EXPECT_EQ(AVersion, TsxDataFileHeaderLoader::CurrentFormatVersion);
    AVersion = 12;
  };
  FLoader.SaveHeader(FFile);
  const pugi::xml_document document = ReadBack();
  // A root other than TallyraFile is kept whole and nested as a child of a new TallyraFile root,
  // beside the Header.
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "TallyraFile");
  EXPECT_STREQ(root.child("OldMoneyFile").attribute("Owner").value(), "Анна");
  EXPECT_TRUE(root.child("OldMoneyFile").child("Rows"));
  EXPECT_STREQ(root.child("Header").child("FileFormat").attribute("FormatVersion").value(), "12");

  // A file that does not exist yet gets a header of its own.
  const QString fresh = sxTest::HomeFolder() + QStringLiteral("/data/new.idt");
  FLoader.OnDetectFormatVersion = nullptr;
  // SaveHeader creates a missing file with a header. The file is then flushed and the buffers
  // cleared, so LoadHeader reads it from disk.
  FLoader.SaveHeader(fresh);
  TsxFiles::FlushBuffers();
  FDetected.clear();
  TsxFiles::Clear();
  EXPECT_TRUE(FLoader.LoadHeader(fresh));
  EXPECT_EQ(FDetected, std::vector<std::uint32_t>{2020377});
}
