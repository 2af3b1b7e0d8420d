#include "core/sxFile.h"
#include "persistence/sxSafeFileSaver.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "platform/sxPlatformFiles.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

class FileLoaders : public testing::Test
{
protected:
  void SetUp() override
  {
    FFolder = sxTest::HomeFolder() + QStringLiteral("/files");
    QDir().mkpath(FFolder);
    FDocument.load_string(PUGIXML_TEXT("<TallyraFile AppVersionNumber=\"1.0.0.1\"><Header>"
                                       "<FileFormat FormatVersion=\"2020377\"/></Header>"
                                       "<Category Title=\"Продукты\" Sum=\"1500.5\"/></TallyraFile>"));
  }
  void TearDown() override { TsxSafeFileSaver::SetRenameFunc(nullptr); }

  QString Path(const char* AName) const { return FFolder + QLatin1Char('/') + QLatin1String(AName); }

  static QString Title(const pugi::xml_document& ADocument)
  {
    return QString::fromUtf8(ADocument.child("TallyraFile").child("Category").attribute("Title").value());
  }

  QString FFolder;
  pugi::xml_document FDocument;
};

} // namespace

TEST_F(FileLoaders, LoaderIsChosenByExtensionInAnyCase)
{
  const struct
  {
    const char* name;
    const char* expected; // nullptr: no loader
  } cases[] = {
    {"a.xml", "TsxSimpleXMLFileLoader"},  {"a.IDT", "TsxSpecialXMLFileLoader"},
    {"a.Qdt", "TsxSpecialXMLFileLoader"}, {"a.idt", "TsxSpecialXMLFileLoader"},
    {"a.xdt", "TsxSecureFileLoader"},     {"a.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TsxCustomDataFileLoader* loader = TsxCustomDataFileLoader::GetFileLoader(Path(c.name));
    if (!c.expected) {
      EXPECT_EQ(loader, nullptr);
      continue;
    }
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(loader->className(), c.expected);
  }
  EXPECT_EQ(TsxSpecialXMLFileLoader::Instance().UsedForFileExtension(), QStringLiteral(".idt"));
}

TEST_F(FileLoaders, CompressedFilesHaveTheirByteLayoutAndIgnoreTheirFirstBytes)
{
  for (const char* name : {"t.idt", "T.QDT"}) {
    SCOPED_TRACE(name);
    TsxCustomDataFileLoader::SaveTo(FDocument, Path(name));
    QByteArray bytes = sxTest::ReadFile(Path(name));
    ASSERT_GT(bytes.size(), 22);
    EXPECT_EQ(bytes.left(2).toHex(), QByteArray("789c"));
    EXPECT_EQ(bytes.left(4), bytes.mid(18, 4));
    EXPECT_EQ(bytes.mid(4, 14).toHex(), QByteArray("760065006c006d006f0072006100"));

    bytes.replace(0, 18, QByteArray(18, '\0'));
    sxTest::WriteFile(Path(name), bytes);
    pugi::xml_document loaded;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(loaded, Path(name)));
    EXPECT_EQ(Title(loaded), QStringLiteral("Продукты"));
    EXPECT_EQ(TsxSimpleXMLFileLoader::WriteXML(loaded), TsxSimpleXMLFileLoader::WriteXML(FDocument));
  }
}

TEST_F(FileLoaders, ShortMissingAndDamagedFiles)
{
  pugi::xml_document untouched;
  untouched.append_child("Keep");
  for (const int size : {0, 1}) {
    SCOPED_TRACE(size);
    sxTest::WriteFile(Path("short.idt"), QByteArray(size, 'x'));
    EXPECT_FALSE(TsxCustomDataFileLoader::LoadFrom(untouched, Path("short.idt")));
    EXPECT_TRUE(untouched.child("Keep"));
  }
  EXPECT_FALSE(TsxCustomDataFileLoader::LoadFrom(untouched, Path("missing.idt")));
  EXPECT_FALSE(TsxCustomDataFileLoader::LoadFrom(untouched, Path("missing.xml")));

  // 2 to 18 bytes decode to nothing, and nothing is no document.
  sxTest::WriteFile(Path("ten.idt"), QByteArray(10, 'x'));
  pugi::xml_document document;
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, Path("ten.idt")), EsxXMLParseError);
  sxTest::WriteFile(Path("bad.xml"), "<TallyraFile><Header></TallyraFile>");
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, Path("bad.xml")), EsxXMLParseError);
  sxTest::WriteFile(Path("bad.idt"), QByteArray(18, '\0') + "not a zlib stream at all");
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, Path("bad.idt")), EsxFileCorrupt);
}

TEST_F(FileLoaders, EveryFormRoundTripsThroughFilesAndStreams)
{
  for (const char* name : {"plain.xml", "data.idt", "rates.qdt", "secret.xdt"}) {
    SCOPED_TRACE(name);
    TsxCustomDataFileLoader::SaveTo(FDocument, Path(name));
    pugi::xml_document fromFile;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(fromFile, Path(name)));
    EXPECT_EQ(Title(fromFile), QStringLiteral("Продукты"));

    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    TsxCustomDataFileLoader::SaveTo(FDocument, stream, QLatin1String(name));
    EXPECT_EQ(bytes.isEmpty(), false);
    pugi::xml_document fromStream;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(fromStream, stream, QLatin1String(name)));
    EXPECT_EQ(TsxSimpleXMLFileLoader::WriteXML(fromStream), TsxSimpleXMLFileLoader::WriteXML(FDocument));
  }
  // The plain form is readable UTF-8 with a declaration; the encrypted one shows nothing.
  const QByteArray plain = sxTest::ReadFile(Path("plain.xml"));
  EXPECT_TRUE(plain.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyraFile"));
  EXPECT_TRUE(plain.contains("Продукты"));
  const QByteArray secret = sxTest::ReadFile(Path("secret.xdt"));
  EXPECT_EQ(secret.size() % 8, 0);
  EXPECT_FALSE(secret.mid(4, 14) == sxTest::ReadFile(Path("data.idt")).mid(4, 14));
  // A compressed file is no ciphertext.
  QFile::copy(Path("data.idt"), Path("wrong.xdt"));
  pugi::xml_document document;
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, Path("wrong.xdt")), EsxFileCorrupt);
}

TEST_F(FileLoaders, ForeignEncodingsAreTranscodedAndWrittenBackAsUTF8)
{
  QStringEncoder cp1251("windows-1251");
  const QByteArray legacy =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<TallyraFile><Category Title=\"" +
    QByteArray(cp1251.encode(QStringLiteral("Продукты"))) + "\"/></TallyraFile>";
  sxTest::WriteFile(Path("legacy.xml"), legacy);
  pugi::xml_document document;
  ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, Path("legacy.xml")));
  EXPECT_EQ(Title(document), QStringLiteral("Продукты"));
  const QByteArray written = TsxSimpleXMLFileLoader::WriteXML(document);
  EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_FALSE(written.contains("windows-1251"));

  // UTF-16 with a byte-order mark is detected by the parser itself.
  const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><TallyraFile><Category "
                                      "Title=\"Продукты\"/></TallyraFile>");
  QByteArray utf16("\xFF\xFE", 2);
  utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  sxTest::WriteFile(Path("wide.xml"), utf16);
  ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, Path("wide.xml")));
  EXPECT_EQ(Title(document), QStringLiteral("Продукты"));

  sxTest::WriteFile(Path("odd.xml"), "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>");
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, Path("odd.xml")), EsxXMLParseError);
}

TEST_F(FileLoaders, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
  const QString target = Path("iCurrentUserData.idt");
  TsxCustomDataFileLoader::SaveTo(FDocument, target);
  const QByteArray before = sxTest::ReadFile(target);
  TsxSafeFileSaver::SetRenameFunc([](const QByteArray&, const QByteArray&) { return EIO; });
  pugi::xml_document changed;
  changed.append_child("TallyraFile").append_child("Other");
  EXPECT_THROW(TsxCustomDataFileLoader::SaveTo(changed, target), EOSError);
  EXPECT_EQ(sxTest::ReadFile(target), before);
  EXPECT_FALSE(QFile::exists(Path("iCurrentUserData.~tlratemp")));
}

TEST_F(FileLoaders, DecodeAndEncodeFileConvertBetweenPlainAndCompressed)
{
  TsxCustomDataFileLoader::SaveTo(FDocument, Path("data.idt"));
  ASSERT_TRUE(TsxSpecialXMLFileLoader::DecodeFile(Path("data.idt"), Path("data.xml")));
  EXPECT_TRUE(sxTest::ReadFile(Path("data.xml")).contains("Продукты"));
  ASSERT_TRUE(TsxSpecialXMLFileLoader::EncodeFile(Path("data.xml"), Path("again.idt")));
  EXPECT_EQ(sxTest::ReadFile(Path("again.idt")), sxTest::ReadFile(Path("data.idt")));
  EXPECT_FALSE(TsxSpecialXMLFileLoader::DecodeFile(Path("missing.idt"), Path("none.xml")));
  EXPECT_FALSE(QFile::exists(Path("none.xml")));
}

TEST_F(FileLoaders, TheRegistryHoldsTheNewFileAfterASave)
{
  const QString target = Path("iCurrentUserData.idt");
  TsxCustomDataFileLoader::SaveTo(FDocument, target);
  TsxXMLDocument cached = sxNewXMLDocument();
  ASSERT_TRUE(TsxFiles::LoadFrom(cached, target));
  cached->child("TallyraFile").child("Category").attribute("Title").set_value("Кафе");
  TsxFiles::SaveTo(cached, target);
  TsxFiles::FlushBuffers();
  // The save replaced the file; the registry's read handle follows it.
  EXPECT_TRUE(sxPlatformFiles::HandleIsFile(TsxFiles::FileHandle(target), target));
  pugi::xml_document loaded;
  ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(loaded, target));
  EXPECT_EQ(Title(loaded), QStringLiteral("Кафе"));
  TsxFiles::Clear();
}
