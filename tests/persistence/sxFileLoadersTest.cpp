#include "core/sxFile.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxReleasedPeriods.h"
#include "persistence/sxSafeFileSaver.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxXMLLimits.h"
#include "platform/sxPlatformFiles.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <zlib.h>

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
    {"a.xml", "TsxSimpleXMLFileLoader"},  {"a.IDT", "TsxSpecialXMLFileLoader"}, {"a.Qdt", "TsxSpecialXMLFileLoader"},
    {"a.idt", "TsxSpecialXMLFileLoader"}, {"a.xdt", "TsxSecureFileLoader"},     {"a.txt", nullptr},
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
  const QByteArray legacy = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<TallyraFile><Category Title=\"" +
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

// A text in an 8-bit encoding goes to UTF-8 in pieces: a letter of two bytes split between two
// pieces reads whole, and a text larger than the system's converter takes at once (512 MB) is
// transcoded all the same, then held to the bound on a document's size: refused for its size,
// not for a missing root.
TEST_F(FileLoaders, ALargeTextInAnotherEncodingIsTranscodedWholeOrRefusedForItsSize)
{
  // "Ж" is two bytes in GB18030; the first piece ends inside one.
  const QString letters = QStringLiteral("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ");
  QStringEncoder gb("GB18030");
  const QByteArray open = "<b c=\"";
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<a>";
  const qsizetype lettersAt = (qsizetype(16) << 20) - 1 - 10; // the sixth letter straddles
  while (xml.size() + 10 + open.size() <= lettersAt)
    xml += "<b c=\"x\"/>";
  xml += QByteArray(lettersAt - open.size() - xml.size(), ' ') + open;
  ASSERT_EQ(xml.size(), lettersAt);
  xml += QByteArray(gb.encode(letters)) + "\"/></a>";
  pugi::xml_document document;
  TsxSimpleXMLFileLoader::ParseXML(document, xml);
  EXPECT_EQ(QString::fromUtf8(document.child("a").last_child().attribute("c").value()), letters);

  // Past 512 MB: held here to a lowered bound, which it passes as it is transcoded.
  const QByteArray large =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a>" + QByteArray("<b c=\"x\"/>").repeated(55'000'000) + "</a>";
  ASSERT_GT(large.size(), qsizetype(512) << 20);
  sxCompressedForm::SetDataFileInflateLimitForTests(qint64(256) << 20);
  try {
    TsxSimpleXMLFileLoader::ParseXML(document, large);
    ADD_FAILURE() << "a text larger than the bound loaded";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Файл данных слишком велик: в кодировке UTF-8 его текст больше 256 МБ"));
  }
  sxCompressedForm::SetDataFileInflateLimitForTests(0);
  EXPECT_FALSE(document.first_child());
}

// Bytes that are not in the encoding the file names (a UTF-8 file declared an 8-bit encoding,
// bytes the declared encoding has no letters for, bytes that are no UTF-8 in a UTF-8 file) would
// load as other letters or replacement characters and be written back so: the load fails with
// one message naming the section and the attribute. The same texts in their own encoding load.
TEST_F(FileLoaders, BytesNotInTheFilesEncodingFailTheLoadNamingTheSectionAndTheAttribute)
{
  const QString title = QStringLiteral("Прочие метки");
  const auto encoded = [&title](const char* AEncoding) {
    QStringEncoder encoder(AEncoding);
    return QByteArray(encoder.encode(title));
  };
  const auto file = [](const char* ADeclared, const QByteArray& ATitle, const QByteArray& AComment = "нет") {
    QByteArray text = ADeclared ? QByteArray("<?xml version=\"1.0\" encoding=\"") + ADeclared + "\"?>\n" : QByteArray();
    return text + "<TallyraFile><Header><FileFormat FormatVersion=\"2020377\"/></Header><MoneyControlConfig>"
                  "<GridConfig ConfigName=\"TsxTagsControl\"><Categories><Category Title=\"" +
           ATitle + "\"/></Categories></GridConfig></MoneyControlConfig><Comment>" + AComment +
           "</Comment></TallyraFile>";
  };
  const QByteArray utf8 = title.toUtf8();
  const QByteArray cp1251 = encoded("windows-1251");
  const struct
  {
    const char* name;
    QByteArray bytes;
    const char* refused; // the attribute or element the message names; nullptr: it loads
  } cases[] = {
    {"UTF-8 declared windows-1251", file("windows-1251", utf8, "ok"), "\"Title\""},
    {"UTF-8 declared KOI8-R", file("KOI8-R", utf8, "ok"), "\"Title\""},
    {"UTF-8 declared US-ASCII", file("US-ASCII", utf8, "ok"), "\"Title\""},
    {"windows-1251 declared US-ASCII, which has no such letters", file("US-ASCII", cp1251, "ok"), "\"Title\""},
    {"windows-1251 declared UTF-8", file("UTF-8", cp1251, "ok"), "\"Title\""},
    {"windows-1251 without a declaration", file(nullptr, cp1251, "ok"), "\"Title\""},
    {"a cut UTF-8 letter in an element's text", file("UTF-8", utf8, utf8.left(3)), "\"Comment\""},
    {"windows-1251", file("windows-1251", cp1251, cp1251), nullptr},
    {"KOI8-R", file("KOI8-R", encoded("KOI8-R"), encoded("KOI8-R")), nullptr},
    {"ASCII declared US-ASCII", file("US-ASCII", "Other tags", "ok"), nullptr},
    {"UTF-8 declared UTF-8", file("UTF-8", utf8), nullptr},
    {"UTF-8 without a declaration", file(nullptr, utf8), nullptr},
    {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + file("UTF-8", utf8), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sxTest::WriteFile(Path("encoded.xml"), c.bytes);
    pugi::xml_document document;
    try {
      ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, Path("encoded.xml")));
      ASSERT_EQ(c.refused, nullptr) << "the load should fail";
      const QString loaded = QString::fromUtf8(document.child("TallyraFile")
                                                 .child("MoneyControlConfig")
                                                 .child("GridConfig")
                                                 .child("Categories")
                                                 .child("Category")
                                                 .attribute("Title")
                                                 .value());
      EXPECT_TRUE(loaded == title || loaded == QLatin1String("Other tags")) << loaded.toStdString();
    } catch (const EsxFileCorrupt& E) {
      ASSERT_NE(c.refused, nullptr) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QLatin1String(c.refused))) << E.Message().toStdString();
      const QString section = QString::fromLatin1(qstrcmp(c.refused, "\"Comment\"") ? "MoneyControlConfig" : "Comment");
      EXPECT_TRUE(E.Message().contains(QStringLiteral("раздел \"%1\"").arg(section))) << E.Message().toStdString();
    }
  }
}

// The check of UTF-8 reads plain ASCII 64 and eight bytes at a time: every sequence gets the
// same verdict wherever it lies against those bytes, with ASCII before and after it.
TEST(Utf8Check, EverySequenceGetsItsVerdictAtEveryAlignment)
{
  const struct
  {
    const char* name;
    QByteArray bytes;
    qsizetype invalidAt; // within bytes; -1: valid
  } cases[] = {
    {"ASCII only", "abc", -1},
    {"a Cyrillic letter", "\xD0\x90", -1},
    {"a three-byte letter", "\xE2\x82\xAC", -1},
    {"a four-byte letter", "\xF0\x9F\x98\x80", -1},
    {"the last code point", "\xF4\x8F\xBF\xBF", -1},
    {"the first code point after the surrogates", "\xEE\x80\x80", -1},
    {"two letters in a row", "\xD0\x9F\xD1\x80", -1},
    {"a lone continuation byte", "\x80", 0},
    {"an overlong slash", "\xC0\xAF", 0},
    {"an overlong two-byte lead C1", "\xC1\xBF", 0},
    {"an overlong three-byte form", "\xE0\x9F\xBF", 0},
    {"a surrogate", "\xED\xA0\x80", 0},
    {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"the lead F5", "\xF5\x80\x80\x80", 0},
    {"the byte FF", "\xFF", 0},
    {"a three-byte letter with ASCII as its third byte", "\xE2\x82\x41", 0},
    {"a valid letter, then a byte that is none", "\xD0\x90\xFF", 2},
    {"windows-1251 text", "\xCF\xF0\xE8", 0},
    {"ten ASCII bytes, then a lone continuation byte", "abcdefghij\x80", 10},
    {"a letter cut short", "\xD0", 0},
    {"a four-byte letter cut after three bytes", "\xF0\x9F\x98", 0},
  };
  for (const auto& c : cases)
    for (int before = 0; before < 140; ++before)
      for (int after = 0; after < 10; ++after) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << before << " bytes before, " << after << " after");
        const QByteArray text = QByteArray(before, 'x') + c.bytes + QByteArray(after, '>');
        bool high = false;
        const qsizetype at = sxFileLoaders::FirstInvalidUtf8(text.constData(), text.size(), &high);
        EXPECT_EQ(at, c.invalidAt < 0 ? -1 : before + c.invalidAt);
        EXPECT_EQ(high, std::any_of(c.bytes.begin(), c.bytes.end(), [](char AByte) { return (AByte & 0x80) != 0; }));
      }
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

namespace {

// The compressed form of "<a>", ABlanks blanks and "</a>", made without holding the blanks.
QByteArray compressedBlanks(qint64 ABlanks)
{
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
  QByteArray result(sxCompressedForm::HeaderSize, '\0'); // reading never looks at these bytes
  std::string buffer(1 << 16, '\0');
  const auto feed = [&](const char* AData, qint64 ASize, int AFlush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData));
    stream.avail_in = static_cast<uInt>(ASize);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, AFlush);
      result.append(buffer.data(), static_cast<qsizetype>(buffer.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  const QByteArray blanks(1 << 20, ' ');
  feed("<a>", 3, Z_NO_FLUSH);
  for (qint64 left = ABlanks; left > 0; left -= blanks.size())
    feed(blanks.constData(), std::min<qint64>(left, blanks.size()), Z_NO_FLUSH);
  feed("</a>", 4, Z_FINISH);
  deflateEnd(&stream);
  return result;
}

qint64 addressSpaceInUse()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0)
      return std::stoll(line.substr(7)) * 1024;
  return 0;
}

// Allows this process ARoom bytes of address space beyond what it uses now.
void limitAddressSpace(qint64 ARoom)
{
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(addressSpaceInUse() + ARoom);
  setrlimit(RLIMIT_AS, &limit);
}

template <typename TLoad>
std::string outcomeOf(TLoad&& ALoad)
{
  try {
    return ALoad() ? "loaded" : "not loaded";
  } catch (const EsxFileCorrupt&) {
    return "corrupt";
  } catch (const std::bad_alloc&) {
    return "std::bad_alloc";
  } catch (const std::exception& e) {
    return std::string("another failure: ") + e.what();
  }
}

// Runs in a child process with its address space limited: a stream that inflates to a little
// less than the limit of inflating must decode in the room of its own size (not twice that),
// and no entry point may let std::bad_alloc out: without room a file is a corrupt file.
[[maybe_unused]] int decodeUnderAnAddressSpaceLimit(const QString& AFile)
{
  constexpr qint64 cLimit = qint64(64) << 20;
  constexpr qint64 cPlainSize = qint64(60) << 20;
  sxCompressedForm::SetDataFileInflateLimitForTests(cLimit);
  sxTest::WriteFile(AFile, compressedBlanks(cPlainSize - 7));
  int failures = 0;
  const auto fail = [&failures](const std::string& AWhat) {
    std::fprintf(stderr, "%s\n", AWhat.c_str());
    ++failures;
  };
  // What each entry point makes of the file; a load may succeed only where ALoadMayFit.
  const auto everyEntryPoint = [&AFile, &fail](bool ALoadMayFit) {
    pugi::xml_document document;
    const std::string fromFile = outcomeOf([&] { return TsxCustomDataFileLoader::LoadFrom(document, AFile); });
    const std::string fromStream = outcomeOf([&] {
      QFile file(AFile);
      return file.open(QIODevice::ReadOnly) && TsxCustomDataFileLoader::LoadFrom(document, file, AFile);
    });
    const std::string fromRegistry = outcomeOf([&] {
      TsxXMLDocument cached = sxNewXMLDocument();
      return TsxFiles::LoadFrom(cached, AFile);
    });
    for (const auto& [entry, outcome] : {std::pair{"loader, file", fromFile}, std::pair{"loader, stream", fromStream},
                                         std::pair{"file registry", fromRegistry}})
      if (outcome != "corrupt" && !(ALoadMayFit && outcome == "loaded"))
        fail(std::string(entry) + ": " + outcome);
  };

  // Room for the result and half as much again.
  {
    const QByteArray encoded = sxTest::ReadFile(AFile);
    limitAddressSpace(cLimit * 3 / 2);
    try {
      if (sxCompressedForm::Decode(encoded, cLimit).size() != cPlainSize)
        fail("the decoded size differs");
    } catch (const std::bad_alloc&) {
      fail("decoding below the limit ran out of memory");
    }
  }
  everyEntryPoint(true);
  // Not even room for the result.
  limitAddressSpace(cLimit / 2);
  everyEntryPoint(false);
  return failures;
}

} // namespace

// Sanitizers reserve more address space for their shadow memory than any such limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SX_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SX_SHADOW_MEMORY 1
#endif
#endif

TEST(FileLoadersDeathTest, InflatingIsBoundedByItsResultAndMemoryShortageIsACorruptFile)
{
#ifdef SX_SHADOW_MEMORY
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
  // Forked, so the child has this test's modules and home.
  GTEST_FLAG_SET(death_test_style, "fast");
  const QString file = sxTest::HomeFolder() + QStringLiteral("/blanks.idt");
  EXPECT_EXIT(std::_Exit(decodeUnderAnAddressSpaceLimit(file)), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(FileLoaders, ACompressedSaveHoldsTheWholeXMLTextEncodedAtOnce)
{
  // Large enough that the XML text reaches the encoder in many pieces.
  pugi::xml_node root = FDocument.child("TallyraFile");
  for (int i = 0; i < 3000; ++i) {
    pugi::xml_node row = root.append_child("Operation");
    row.append_attribute("Day") = i % 28 + 1;
    row.append_attribute("Fact") = (i * 7919) % 100003;
    row.append_attribute("Comment") = "Продукты в магазине у дома";
  }
  const QByteArray expected = sxCompressedForm::Encode(TsxSimpleXMLFileLoader::WriteXML(FDocument));
  TsxCustomDataFileLoader::SaveTo(FDocument, Path("big.idt"));
  EXPECT_EQ(sxTest::ReadFile(Path("big.idt")), expected);
  QByteArray bytes;
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadWrite);
  TsxCustomDataFileLoader::SaveTo(FDocument, stream, QStringLiteral("big.qdt"));
  EXPECT_EQ(bytes, expected);
}

namespace {

// The compressed form of APrefix, ACount times AUnit and ASuffix, made without holding the
// repeated text.
QByteArray compressedRepeat(const QByteArray& APrefix, const QByteArray& AUnit, qint64 ACount,
                            const QByteArray& ASuffix)
{
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
  QByteArray result(sxCompressedForm::HeaderSize, '\0');
  std::string buffer(1 << 16, '\0');
  const auto feed = [&](const QByteArray& AData, int AFlush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
    stream.avail_in = static_cast<uInt>(AData.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, AFlush);
      result.append(buffer.data(), static_cast<qsizetype>(buffer.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  const qint64 perBlock = std::max<qint64>(1, (1 << 20) / AUnit.size());
  const QByteArray block = AUnit.repeated(perBlock);
  feed(APrefix, Z_NO_FLUSH);
  for (qint64 left = ACount; left > 0; left -= perBlock)
    feed(left >= perBlock ? block : AUnit.repeated(left), Z_NO_FLUSH);
  feed(ASuffix, Z_FINISH);
  deflateEnd(&stream);
  return result;
}

std::string loadOutcome(const QString& AFile, pugi::xml_document& ADocument)
{
  try {
    return TsxCustomDataFileLoader::LoadFrom(ADocument, AFile) ? "loaded" : "not loaded";
  } catch (const EsxException& e) {
    return "refused: " + e.Message().toStdString();
  }
}

std::string loadOutcome(const QString& AFile)
{
  pugi::xml_document document;
  return loadOutcome(AFile, document);
}

// The bound on attributes in force for a test, and the real one again after it.
struct TsxAttributeLimitScope
{
  explicit TsxAttributeLimitScope(qint64 ALimit) { sxXMLLimits::SetAttributeLimitForTests(ALimit); }
  ~TsxAttributeLimitScope() { sxXMLLimits::SetAttributeLimitForTests(0); }
  TsxAttributeLimitScope(const TsxAttributeLimitScope&) = delete;
  TsxAttributeLimitScope& operator=(const TsxAttributeLimitScope&) = delete;
};

} // namespace

// The readers of nested rows recurse: a document nested deeper than the bound is refused, as
// it is read, before it is parsed. Markup that closes nothing (in a comment, a CDATA section,
// an instruction, a value) does not make the count shallower; past a document type, or in a
// text of two bytes a character, the text is not followed and the parsed document is held to
// the same bound.
TEST_F(FileLoaders, ADocumentNestedDeeperThanAnyFileOfOursIsCorrupt)
{
  const auto utf16 = [](const QByteArray& AText) {
    const QString text = QString::fromUtf8(AText);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  };
  const struct
  {
    const char* name;
    QByteArray prefix, level; // the start of each level
    bool followed;            // the walk of the text holds the bound itself
    int inner;                // levels of a level's own below its "<a>"
  } cases[] = {
    {"plain", "", "<a>", true, 0},
    // The deepest elements are empty: an empty element is as deep as one with content.
    {"empty elements inside", "", "<a><b/><c d=\"e\"/>", true, 1},
    {"values with end marks", "", "<a b=\"/>\" c='</a>' d=\"x/\">", true, 0},
    {"a comment closing", "", "<a><!-- </a></a> --->", true, 0},
    {"a CDATA section closing", "", "<a><![CDATA[</a></a>]]>", true, 0},
    {"an instruction closing", "<?xml version=\"1.0\"?>", "<a><?p </a></a>?>", true, 0},
    {"after a type naming a comment", "<!DOCTYPE a [<!ENTITY e \"<!--\">]>", "<a>", false, 0},
    {"after a type closing", "<!DOCTYPE a [<!ENTITY e \"</a></a>\">]>", "<a>", false, 0},
  };
  for (const auto& c : cases) {
    for (const bool wide : {false, true}) {
      for (const int levels : {sxXMLLimits::MaxDepth, sxXMLLimits::MaxDepth + 1, 20000}) {
        SCOPED_TRACE(std::string(c.name) + (wide ? " in UTF-16, " : ", ") + std::to_string(levels) + " levels");
        const int open = levels - c.inner;
        QByteArray xml = c.prefix + c.level.repeated(open) + "x" + QByteArray("</a>").repeated(open);
        if (wide)
          xml = "\xFF\xFE" + utf16(xml);
        const bool loads = levels <= sxXMLLimits::MaxDepth;
        if (c.followed && !wide) {
          // Refused by the walk of the text alone, as the text inflates.
          if (loads)
            EXPECT_TRUE(sxXMLLimits::CheckDocumentSize(xml.constData(), xml.size()));
          else
            EXPECT_THROW(sxXMLLimits::CheckDocumentSize(xml.constData(), xml.size()), EsxFileCorrupt);
        } else {
          EXPECT_FALSE(sxXMLLimits::CheckDocumentSize(xml.constData(), xml.size()));
        }
        sxTest::WriteFile(Path("deep.xml"), xml);
        sxTest::WriteFile(Path("deep.idt"), sxCompressedForm::Encode(xml));
        for (const char* name : {"deep.xml", "deep.idt"}) {
          SCOPED_TRACE(name);
          pugi::xml_document document;
          const std::string outcome = loadOutcome(Path(name), document);
          if (loads) {
            EXPECT_EQ(outcome, "loaded");
            // The document type is dropped, as ever.
            EXPECT_EQ(document.first_child().type(), pugi::node_element);
            continue;
          }
          EXPECT_EQ(outcome, "refused: Файл данных повреждён: элементы вложены глубже 256 уровней");
          EXPECT_FALSE(document.first_child()) << "the refused document was kept";
        }
      }
    }
  }
}

TEST_F(FileLoaders, ADocumentOfMoreRecordsOrLongerTextsThanAnyFileOfOursIsRefusedBeforeItIsParsed)
{
  // The attributes' rows run at a lower bound: a document at the real one takes a gigabyte,
  // and under the sanitizers one at 400 000 took a minute and a half.
  const TsxAttributeLimitScope limit(100'000);
  const qint64 attributes = sxXMLLimits::AttributesInForce();
  const QByteArray open("<TallyraFile>"), close("</TallyraFile>");
  const QByteArray eight("<a b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\"/>");
  // One attribute beside "=" everywhere else: in its value (with a ">" and the other quote),
  // the text, a comment and a CDATA section; a processing instruction before.
  const QByteArray one("<a b='=>==\"'>x=y<!-- c=\"d\" --><![CDATA[e=\"f\"]]></a>");
  const QByteArray declared("<?g h=\"i\"?>" + open);
  // A document type whose strings open what the parser takes for no comment, instruction or
  // section: the elements after it are parsed all the same.
  const QByteArray typeComment("<!DOCTYPE j \"<!--\">" + open), typeInstruction("<!DOCTYPE j '<?'>" + open),
    typeSection("<!DOCTYPE j [<!ENTITY k '<![CDATA['>]>" + open);
  // UTF-16: the letters "м" and "Т" hold the bytes of "<" and of a quote.
  const auto utf16 = [](const QByteArray& AText) {
    const QString text = QString::fromUtf8(AText);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  };
  const QByteArray wideOpen = "\xFF\xFE" + utf16(open + "<t>мТ</t>"), wideEight = utf16(eight),
                   wideClose = utf16(close);
  const struct
  {
    const char* name;
    QByteArray prefix, unit;
    qint64 count;
    QByteArray suffix;
    const char* outcome; // the start of the outcome
  } cases[] = {
    // The root's start tag and end tag are two markup starts of their own.
    {"as many empty elements as allowed", open, "<a/>", sxXMLLimits::MaxMarkup - 2, close, "loaded"},
    {"one element more", open, "<a/>", sxXMLLimits::MaxMarkup - 1, close, "refused"},
    {"a hundred million empty elements", open, "<a/>", 100'000'000, close, "refused"},
    {"as many attributes as allowed", open, eight, attributes / 8, close, "loaded"},
    {"one attribute more", open + "<z y=\"\"/>", eight, attributes / 8, close, "refused"},
    {"as many attributes as allowed among other \"=\"", declared, one, attributes, close, "loaded"},
    {"one attribute more among other \"=\"", declared + "<z y=\"\"/>", one, attributes, close, "refused"},
    {"one attribute more after a type naming a comment", typeComment + "<z y=\"\"/>", eight, attributes / 8, close,
     "refused"},
    {"one attribute more after a type naming an instruction", typeInstruction + "<z y=\"\"/>", eight, attributes / 8,
     close, "refused"},
    {"one attribute more after a type naming a section", typeSection + "<z y=\"\"/>", eight, attributes / 8, close,
     "refused"},
    {"as many attributes as allowed after a type", typeComment, eight, attributes / 8, close, "loaded"},
    {"as many attributes as allowed in UTF-16", wideOpen, wideEight, attributes / 8, wideClose, "loaded"},
    {"one attribute more in UTF-16", wideOpen + utf16("<z y=\"\"/>"), wideEight, attributes / 8, wideClose, "refused"},
    // The run after "<" holds "!--", the comment and "-->".
    {"a comment as long as allowed", open + "<!--", "x", sxXMLLimits::MaxTextRun - 6, "-->" + close, "loaded"},
    {"a comment one byte longer", open + "<!--", "x", sxXMLLimits::MaxTextRun - 5, "-->" + close, "refused"},
    {"a comment of 900 MB", open + "<!--", "x", qint64(900) << 20, "-->" + close, "refused"},
    // What comments hold is bounded in all, as a run is: the parser reads every byte of them.
    {"comments holding as much as allowed in all", open, "<!--" + QByteArray(1 << 20, 'x') + "-->",
     sxXMLLimits::MaxCommentBytes >> 20, close, "loaded"},
    {"comments holding one byte more", open + "<!--x-->", "<!--" + QByteArray(1 << 20, 'x') + "-->",
     sxXMLLimits::MaxCommentBytes >> 20, close, "refused: Файл данных повреждён: комментарии длиннее 16 МБ в сумме"},
    {"a comment with a \"<\" before every run grows too long", open + "<!--",
     QByteArray(sxXMLLimits::MaxTextRun - 1, 'x') + "<", 60, "-->" + close,
     "refused: Файл данных повреждён: комментарии длиннее 16 МБ в сумме"},
    {"63 comments each as long as a run may be", open, "<!--" + QByteArray(sxXMLLimits::MaxTextRun - 6, 'x') + "-->",
     63, close, "refused: Файл данных повреждён: комментарии длиннее 16 МБ в сумме"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray compressed = compressedRepeat(c.prefix, c.unit, c.count, c.suffix);
    sxTest::WriteFile(Path("big.idt"), compressed);
    const std::string outcome = loadOutcome(Path("big.idt"));
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
    // The plain form of the smaller ones goes through the same bounds. The gigabyte ones stay
    // compressed: written out plain they took most of the test's time, and the bound they
    // prove is met in plain form by a smaller case of the table.
    if (c.prefix.size() + c.unit.size() * c.count + c.suffix.size() < (qint64(64) << 20)) {
      sxTest::WriteFile(Path("big.xml"), c.prefix + c.unit.repeated(c.count) + c.suffix);
      const std::string plain = loadOutcome(Path("big.xml"));
      EXPECT_EQ(plain.rfind(c.outcome, 0), 0u) << plain;
    }
  }
}

// A start tag may hold hundreds of thousands of attributes within the bounds: the check for one
// written twice takes a time in proportion to them, not to their square (which a hostile file of
// a few megabytes would turn into hours of an open that never answers).
TEST_F(FileLoaders, AnElementOfManyAttributesIsCheckedForOneWrittenTwiceWithoutComparingEachPair)
{
  constexpr int cAttributes = 100'000;
  QByteArray many;
  for (int i = 0; i < cAttributes; ++i)
    many += " attribute_of_a_hostile_file_" + QByteArray::number(i) + "=\"\"";
  const struct
  {
    const char* name;
    QByteArray XML;
    const char* outcome; // the start of the outcome
  } cases[] = {
    {"each name once", "<TallyraFile><a" + many + "/></TallyraFile>", "loaded"},
    {"the first name again at the end", "<TallyraFile><a" + many + " attribute_of_a_hostile_file_0=\"\"/></TallyraFile>",
     "refused: Файл данных повреждён (раздел \"a\"): атрибут \"attribute_of_a_hostile_file_0\" записан дважды"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sxTest::WriteFile(Path("many.xml"), c.XML);
    QElapsedTimer timer;
    timer.start();
    const std::string outcome = loadOutcome(Path("many.xml"));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
  }
}

// A save checks the text it writes against the bounds the load holds it to, as it writes it:
// a document the next load would refuse is not saved, and the file stays as it was, in every
// form (a lowered bound here).
TEST_F(FileLoaders, ASaveOfADocumentTheLoadWouldRefuseForItsSizeIsRefusedAndTheFileStays)
{
  const TsxAttributeLimitScope limit(1000);
  // Four attributes stand in the fixture's document already.
  const auto withAttributes = [this](qint64 ACount) {
    auto document = std::make_unique<pugi::xml_document>();
    document->reset(FDocument);
    pugi::xml_node root = document->child("TallyraFile");
    for (qint64 i = 4; i < ACount; ++i)
      root.append_child("Operation").append_attribute("Comment").set_value("a=b \"=\" <c d=\"e\">");
    return document;
  };
  for (const char* name : {"bounded.xml", "bounded.idt", "bounded.xdt"}) {
    SCOPED_TRACE(name);
    const auto atTheBound = withAttributes(1000);
    TsxCustomDataFileLoader::SaveTo(*atTheBound, Path(name));
    const QByteArray saved = sxTest::ReadFile(Path(name));
    pugi::xml_document read;
    ASSERT_EQ(loadOutcome(Path(name)), "loaded");
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(read, Path(name)));
    EXPECT_EQ(TsxSimpleXMLFileLoader::WriteXML(read), TsxSimpleXMLFileLoader::WriteXML(*atTheBound));
    try {
      TsxCustomDataFileLoader::SaveTo(*withAttributes(1001), Path(name));
      ADD_FAILURE() << "saved";
    } catch (const EsxDataModificationError& E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Файл данных не сохранён"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("1000 атрибутов"))) << E.Message().toStdString();
    }
    EXPECT_EQ(sxTest::ReadFile(Path(name)), saved);
    EXPECT_EQ(QDir(FFolder).entryList(QDir::Files).filter(QStringLiteral("~")), QStringList());
  }
}

// A write of the settings alone, with the data as the file holds them, is held to the bounds
// as any other: what the settings add is refused for the attributes or the nesting, values full
// of "=" refuse nothing, and a change of the data after such a write is refused as well.
TEST_F(FileLoaders, AWriteOfTheSettingsAloneIsHeldToTheBoundsAsAnyOther)
{
  const TsxAttributeLimitScope limit(1000);
  // 990 attributes, their values holding more "=" than the bound allows attributes.
  pugi::xml_document held;
  held.reset(FDocument);
  for (int i = 4; i < 990; ++i)
    held.child("TallyraFile").append_child("Operation").append_attribute("Comment").set_value("a=b=c=d");
  const auto elevenAttributes = [](pugi::xml_node ANode) {
    for (int i = 0; i < 11; ++i)
      ANode.append_attribute(("Width" + std::to_string(i)).c_str()).set_value("10");
  };
  const struct
  {
    const char* name;
    std::function<void(pugi::xml_node)> settings; // the change of the settings written alone
    std::function<void(pugi::xml_node)> data;     // then a change of the data, if any
    const char* refused;                          // what the refusal names; null: written
  } cases[] = {
    {"a settings value", [](pugi::xml_node ARoot) { ARoot.attribute("AppVersionNumber").set_value("1.0.0.2"); },
     nullptr, nullptr},
    {"settings of eleven attributes more",
     [&](pugi::xml_node ARoot) { elevenAttributes(ARoot.child("Header").append_child("Config")); }, nullptr,
     "1000 атрибутов"},
    {"settings nested too deep",
     [](pugi::xml_node ARoot) {
       pugi::xml_node row = ARoot.child("Header");
       for (int level = 2; level <= sxXMLLimits::MaxDepth; ++level)
         row = row.append_child("Row");
     },
     nullptr, "глубже 256 уровней"},
    {"data of eleven attributes more after a settings value",
     [](pugi::xml_node ARoot) { ARoot.attribute("AppVersionNumber").set_value("1.0.0.2"); },
     [&](pugi::xml_node ARoot) { elevenAttributes(ARoot.child("Category")); }, "1000 атрибутов"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"settings.idt", "settings.xml"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      const QString path = Path(name);
      TsxCustomDataFileLoader::SaveTo(held, path);
      TsxXMLDocument cached = sxNewXMLDocument();
      ASSERT_TRUE(TsxFiles::LoadFrom(cached, path));
      c.settings(cached->child("TallyraFile"));
      TsxFiles::SaveSettingsTo(cached, path);
      ASSERT_FALSE(TsxFiles::ChangedBeyondSettings(cached.get(), path));
      if (c.data) {
        TsxFiles::FlushBuffers();
        c.data(cached->child("TallyraFile"));
        TsxFiles::SaveTo(cached, path);
      }
      const QByteArray before = sxTest::ReadFile(path);
      try {
        TsxFiles::FlushBuffers();
        EXPECT_EQ(c.refused, nullptr) << "saved";
        EXPECT_EQ(loadOutcome(path), "loaded");
      } catch (const EsxDataModificationError& E) {
        ASSERT_NE(c.refused, nullptr) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Файл данных не сохранён"))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QString::fromUtf8(c.refused))) << E.Message().toStdString();
        EXPECT_EQ(sxTest::ReadFile(path), before);
      }
      TsxFiles::DiscardFile(path);
    }
  }
}

// A write of the settings alone, with a year released from the document, refuses exactly what
// a save of everything refuses and the next load would refuse: the released year's attributes
// count, "=" in values up to and one past the bound count none, the nesting of the settings
// is held at 256 levels. What is written holds the released year whole.
TEST_F(FileLoaders, AWriteOfTheSettingsAloneBesideAReleasedYearRefusesWhatAFullSaveRefuses)
{
  const TsxAttributeLimitScope limit(1000);
  constexpr int operations = 500;
  // The fixture's root and format version hold two attributes, the year one and each of its
  // operations one; the declaration holds two "=".
  constexpr int fileAttributes = 2 + 1 + operations;
  pugi::xml_document base;
  base.load_string(PUGIXML_TEXT("<TallyraFile AppVersionNumber=\"1.0.0.1\"><Header>"
                                "<FileFormat FormatVersion=\"2020377\"/></Header><T/></TallyraFile>"));
  pugi::xml_node period = base.child("TallyraFile").child("T").append_child("Period");
  period.append_attribute("Year").set_value("2021");
  for (int i = 0; i < operations; ++i)
    period.append_child("Operation").append_attribute("Fact").set_value(i);
  const struct
  {
    const char* name;
    int attributes; // in the whole text
    int equals;     // "=" in the whole text
    int depth;      // levels of the settings' rows, the document element counted; 0: none
    const char* refused;
  } cases[] = {
    {"\"=\" at the bound", 998, 1000, 0, nullptr},
    {"\"=\" one past the bound", 990, 1001, 0, nullptr},
    {"attributes at the bound", 1000, 1002, 0, nullptr},
    {"attributes at the bound, \"=\" far past", 1000, 9000, 0, nullptr},
    {"one attribute past the bound", 1001, 1003, 0, "1000 атрибутов"},
    {"one attribute and \"=\" past the bound", 1001, 5000, 0, "1000 атрибутов"},
    {"255 levels", fileAttributes, fileAttributes + 2, 255, nullptr},
    {"256 levels", fileAttributes, fileAttributes + 2, 256, nullptr},
    {"257 levels", fileAttributes, fileAttributes + 2, 257, "глубже 256 уровней"},
  };
  for (const auto& c : cases) {
    for (const bool settingsOnly : {true, false}) {
      for (const char* name : {"released.xml", "released.idt"}) {
        SCOPED_TRACE(std::string(c.name) + (settingsOnly ? ", settings alone, " : ", everything, ") + name);
        const QString path = Path(name);
        TsxCustomDataFileLoader::SaveTo(base, path);
        TsxXMLDocument cached = sxNewXMLDocument();
        ASSERT_TRUE(TsxFiles::LoadFrom(cached, path));
        pugi::xml_node root = cached->child("TallyraFile");
        {
          const TsxPeriodRelease release(root.child("T"), root.child("T").child("Period"), 2021);
          ASSERT_TRUE(release.Releasing());
        }
        ASSERT_FALSE(root.child("T").child("Period"));
        pugi::xml_node config = root.child("Header").append_child("Config");
        const int added = c.attributes - fileAttributes;
        for (int i = 0; i < added; ++i)
          config.append_attribute(("Width" + std::to_string(i)).c_str())
            .set_value(i == 0 ? std::string(static_cast<size_t>(c.equals - c.attributes - 2), '=').c_str() : "1");
        pugi::xml_node row = root.child("Header");
        for (int level = 3; level <= c.depth; ++level)
          row = row.append_child("Row");
        if (settingsOnly) {
          TsxFiles::SaveSettingsTo(cached, path);
          ASSERT_FALSE(TsxFiles::ChangedBeyondSettings(cached.get(), path));
        } else {
          TsxFiles::SaveTo(cached, path);
        }
        const QByteArray before = sxTest::ReadFile(path);
        try {
          TsxFiles::FlushBuffers();
          EXPECT_EQ(c.refused, nullptr) << "saved";
          pugi::xml_document read;
          EXPECT_EQ(loadOutcome(path, read), "loaded");
          const pugi::xml_node readPeriod = read.child("TallyraFile").child("T").child("Period");
          EXPECT_EQ(std::distance(readPeriod.begin(), readPeriod.end()), operations);
          if (QString(name).endsWith(QLatin1String(".xml"))) {
            const QByteArray text = sxTest::ReadFile(path);
            EXPECT_EQ(text.count('='), c.equals);
          }
        } catch (const EsxDataModificationError& E) {
          EXPECT_NE(c.refused, nullptr) << E.Message().toStdString();
          if (c.refused) {
            EXPECT_TRUE(E.Message().contains(QString::fromUtf8(c.refused))) << E.Message().toStdString();
          }
          EXPECT_EQ(sxTest::ReadFile(path), before);
        }
        TsxFiles::DiscardFile(path);
      }
    }
  }
}

// A text of the file written as a CDATA section is written back as the same text, whatever it
// holds: one in the form of a released year's mark is no mark, naming a year of the file or not,
// and the year released beside it is written whole in its own place.
TEST_F(FileLoaders, ACDATASectionInTheFormOfAReleasedYearsMarkIsWrittenBackAsItsText)
{
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyraFile><Header><Note><![CDATA[";
  const QByteArray period = "<Period Year=\"2021\"><Operation Fact=\"1\"/><Operation Fact=\"2\"/></Period>";
  for (const bool sameYear : {true, false}) {
    for (const bool released : {true, false}) {
      for (const char* name : {"cdata.xml", "cdata.idt"}) {
        SCOPED_TRACE(std::string(sameYear ? "the year's own place" : "no year's place") +
                     (released ? ", the year released, " : ", nothing released, ") + name);
        // The mark's form is as long whichever place it names: the period's place is known first.
        const auto text = [&](qsizetype APlace) {
          const QByteArray mark = "<?" + QByteArray(TsxReleasedPeriods::MarkName) + " " +
                                  QByteArray::number(APlace).rightJustified(6, '0') + " 2021?>";
          return head + mark + "]]></Note></Header><T>" + period + "</T></TallyraFile>\n";
        };
        const qsizetype place = text(0).indexOf(period);
        const QByteArray original = text(sameYear ? place : 3);
        ASSERT_EQ(original.indexOf(period), place);
        const QString path = Path(name);
        sxTest::WriteFile(path, QString(name).endsWith(QLatin1String(".idt")) ? sxCompressedForm::Encode(original)
                                                                             : original);
        TsxXMLDocument cached = sxNewXMLDocument();
        ASSERT_TRUE(TsxFiles::LoadFrom(cached, path));
        const QByteArray note = cached->child("TallyraFile").child("Header").child_value("Note");
        pugi::xml_node root = cached->child("TallyraFile");
        if (released) {
          const TsxPeriodRelease release(root.child("T"), root.child("T").child("Period"), 2021);
          ASSERT_TRUE(release.Releasing());
        }
        root.child("Header").append_child("Config").append_attribute("Width").set_value("10");
        TsxFiles::SaveSettingsTo(cached, path);
        try {
          TsxFiles::FlushBuffers();
        } catch (const EsxException& E) {
          ADD_FAILURE() << "not saved: " << E.Message().toStdString();
        }
        pugi::xml_document read;
        EXPECT_EQ(loadOutcome(path, read), "loaded");
        EXPECT_EQ(QByteArray(read.child("TallyraFile").child("Header").child_value("Note")), note);
        const pugi::xml_node readPeriod = read.child("TallyraFile").child("T").child("Period");
        EXPECT_EQ(std::distance(readPeriod.begin(), readPeriod.end()), 2);
        TsxFiles::DiscardFile(path);
      }
    }
  }
}

// The largest files the program writes pass the real bounds: five times the operations it is
// built for, each filled in every field it writes (the comment and the external ID full of
// "=" too), beside settings of thousands of rows. Fed in pieces, as an inflated file is.
TEST_F(FileLoaders, FiveTimesTheOperationsTheProgramIsBuiltForFilledInEveryFieldPassTheBounds)
{
  const QByteArray operation =
    "\t\t\t\t\t<Operation Day=\"28\" Month=\"12\" Comment=\"a=b; c=d; " + QByteArray(200, '=') +
    "\" IsPlan=\"true\" Fact=\"-123456789012.34\" AccSum=\"-123456789012.34\" TransferSum=\"-123456789012.34\" "
    "OperationID=\"{0F0E0D0C-0B0A-0908-0706-050403020100}\" TagList=\"{00000000-0000-0000-0000-000000000001};"
    "{00000000-0000-0000-0000-000000000002}\" OperationType=\"12\" "
    "AccountID=\"{0F0E0D0C-0B0A-0908-0706-050403020101}\" "
    "PortfolioCategoryID=\"{0F0E0D0C-0B0A-0908-0706-050403020102}\" "
    "CurrencyID=\"{0F0E0D0C-0B0A-0908-0706-050403020103}\" "
    "ChequeID=\"{0F0E0D0C-0B0A-0908-0706-050403020104}\" ExternalIDInfo=\"bank=1;id=2\" UnitQuantity=\"1234.567891\" "
    "CurrencySum=\"-1543209876.12\" AccRate=\"80.1234\" AccCommissSums=\"12.5\" AccChargeSums=\"3.25\" "
    "TransferCommissSum=\"1.5\" TransferRate=\"0.0125\" UnitPrice=\"1000000.25\" CurrencyRate=\"80.1234\" "
    "InvestResult=\"-5000.5\" CommissCalcType=\"2\" CommissSum=\"12.5\" CommissPercent=\"0.25\" ChargeSum=\"3.25\" "
    "InternalIndex=\"7\" DateCreate=\"134000000000000000\" />\n";
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_buffer(operation.constData(), static_cast<size_t>(operation.size())));
  ASSERT_EQ(std::distance(parsed.first_child().attributes_begin(), parsed.first_child().attributes_end()), 31);
  const QByteArray setting = "\t\t\t<Category ID=\"{0F0E0D0C-0B0A-0908-0706-050403020105}\" Title=\"a=b\" "
                             "Appointment=\"X\" Collapsed=\"false\" UserAdd=\"true\"><LastUsed AccountID=\"{0F0E0D0C-"
                             "0B0A-0908-0706-050403020106}\" FactDay=\"5\" Attributes=\"9\"/></Category>\n";
  sxXMLLimits::TsxDocumentSizeCheck check;
  const QByteArray start = "<?xml version=\"1.0\"?>\n<TallyraFile><MoneyControlConfig>";
  check.Feed(start.constData(), start.size());
  const QByteArray settings = setting.repeated(5000);
  check.Feed(settings.constData(), settings.size());
  const QByteArray period = "<Period Year=\"2025\" ParserVersion=\"mo 1.0.2\"><Category ID=\"{0F0E0D0C-0B0A-0908-0706-"
                            "050403020107}\">" +
                            operation.repeated(1000) + "</Category></Period>";
  for (int i = 0; i < 750; ++i)
    EXPECT_NO_THROW(check.Feed(period.constData(), period.size())) << i;
}

// A file is counted as it inflates at the speed of a memory scan, 64 bytes a step: the runs,
// the markup starts and the "=" come out as a walk of every byte would count them, wherever the
// edges fall against the steps and the pieces; past the bound on attributes the text is walked
// exactly.
TEST_F(FileLoaders, TheQuickCountOfATextAgreesWithAWalkOfEveryByteAtEveryAlignment)
{
  using TCheck = sxXMLLimits::TsxDocumentSizeCheck;
  // The outcome of a check fed the text in pieces: "" or the reason of the refusal.
  const auto outcome = [](TCheck::TPace APace, const QByteArray& AText, qsizetype APiece, bool* ANeedsWalk = nullptr) {
    TCheck check(TCheck::TSide::Reading, APace);
    try {
      for (qsizetype at = 0; at < AText.size(); at += APiece)
        check.Feed(AText.constData() + at, std::min(APiece, AText.size() - at));
    } catch (const EsxFileCorrupt& E) {
      return E.Message().toStdString();
    }
    if (ANeedsWalk)
      *ANeedsWalk = check.NeedsExactWalk();
    return std::string();
  };
  const qsizetype pieces[] = {1 << 30, 4093, 64};
  for (const int shift : {0, 1, 31, 32, 63, 64, 65}) {
    // "<a>" and the run: the bytes between two "<" are "a>" and the x's.
    for (const qint64 run : {sxXMLLimits::MaxTextRun, sxXMLLimits::MaxTextRun + 1}) {
      const QByteArray text = QByteArray(shift, ' ') + "<a>" + QByteArray(run - 2, 'x') + "</a>";
      for (const qsizetype piece : pieces) {
        SCOPED_TRACE(std::to_string(shift) + " before, a run of " + std::to_string(run) + ", pieces of " +
                     std::to_string(piece));
        const std::string quick = outcome(TCheck::TPace::Quick, text, piece);
        EXPECT_EQ(quick, outcome(TCheck::TPace::Exact, text, piece));
        EXPECT_EQ(quick.empty(), run == sxXMLLimits::MaxTextRun) << quick;
      }
    }
  }
  // "=" at every place of a step: as many as attributes allowed, and one more.
  const TsxAttributeLimitScope limit(3000);
  QByteArray unit;
  for (int i = 0; i < 67; ++i)
    unit += QByteArray(i % 5, ' ') + "<b" + QByteArray(i % 3, ' ') + " c=\"\"/>";
  QByteArray text = "<a>";
  while (text.count('=') + unit.count('=') <= 3000)
    text += unit;
  while (text.count('=') < 3000)
    text += "<d e=\"\"/>";
  for (const QByteArray& tail : {QByteArray("</a>"), QByteArray("<f g=\"\"/></a>")}) {
    const QByteArray whole = text + tail;
    for (const qsizetype piece : pieces) {
      SCOPED_TRACE(std::to_string(whole.count('=')) + " attributes, pieces of " + std::to_string(piece));
      bool needsWalk = false;
      EXPECT_EQ(outcome(TCheck::TPace::Quick, whole, piece, &needsWalk), "");
      EXPECT_EQ(needsWalk, whole.count('=') > 3000);
      EXPECT_EQ(outcome(TCheck::TPace::Exact, whole, piece).empty(), !needsWalk);
    }
    sxTest::WriteFile(Path("counted.idt"), sxCompressedForm::Encode(whole));
    EXPECT_EQ(loadOutcome(Path("counted.idt")).rfind(whole.count('=') > 3000 ? "refused" : "loaded", 0), 0u);
  }
}

// The walk of every tag goes a step of 64 bytes at a time from mark to mark, and byte by byte
// where a step holds what no file of ours holds: it counts the attributes and follows the depth
// exactly as a walk of one byte a piece does, whatever the text (quotes of either kind holding
// "<", ">", "=" and "/", "/>" and "/ >", comments, CDATA sections, instructions and a document
// type holding tags, unclosed tags, nesting about the bound) and wherever the pieces end.
TEST_F(FileLoaders, TheWalkOfEveryTagCountsAsOneByteAPieceWhereverThePiecesEnd)
{
  using TCheck = sxXMLLimits::TsxDocumentSizeCheck;
  // "" or the reason of the refusal, and whether the depth was followed. The first piece holds
  // two bytes at least (one alone is taken for a text of two bytes a character).
  const auto outcome = [](const QByteArray& AText, qsizetype APiece) {
    TCheck check(TCheck::TSide::Writing);
    try {
      for (qsizetype at = 0; at < AText.size(); at += at == 0 ? std::max<qsizetype>(APiece, 2) : APiece)
        check.Feed(AText.constData() + at, std::min(at == 0 ? std::max<qsizetype>(APiece, 2) : APiece, AText.size() - at));
    } catch (const EsxDataModificationError& E) {
      return E.Message().toStdString();
    }
    return std::string(check.FollowsNesting() ? "" : "not followed");
  };
  unsigned seed = 2024;
  const auto next = [&seed](unsigned AModulo) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % AModulo;
  };
  const auto value = [&](char AQuote) {
    static const char bytes[] = "ab<>=/ '\"-]?!";
    QByteArray text;
    for (unsigned i = next(6); i > 0; --i)
      if (const char c = bytes[next(sizeof bytes - 1)]; c != AQuote)
        text += c;
    return text;
  };
  const auto tag = [&] {
    QByteArray text = "<a" + QByteArray(int(next(2)), ' ');
    for (unsigned i = next(4); i > 0; --i) {
      const char quote = next(3) == 0 ? '\'' : '"';
      text += " k" + QByteArray::number(i) + (next(8) == 0 ? " = " : "=") + quote + value(quote) + quote;
    }
    static const char* const ends[] = {">", "/>", " />", "/ >", "/", " x=1>", "<"};
    return text + ends[next(7)];
  };
  const auto piece = [&](int ADepth) {
    switch (next(ADepth < 240 ? 12 : 16)) {
    case 0: return "<!--" + tag() + value(0) + "-->";
    case 1: return "<![CDATA[" + tag() + "]]>";
    case 2: return "<?p " + value(0) + "?>";
    case 3: return QByteArray("</a") + (next(4) == 0 ? "" : ">");
    case 4: return " t=" + value(0) + "\n\t";
    case 5: return next(40) == 0 ? QByteArray("<!DOCTYPE a [<!ENTITY e '<b x=\"1\">'>]>") : tag();
    default: return next(3) == 0 ? QByteArray("</a>") : tag();
    }
  };
  for (int text = 0; text < 300; ++text) {
    QByteArray xml = "<r>";
    // Some texts nest to about the bound before the rest.
    const int nested = next(3) == 0 ? 250 + int(next(12)) : 0;
    for (int i = 0; i < nested; ++i)
      xml += next(5) == 0 ? "<a b=\"/\">" : "<a>";
    for (unsigned i = 40 + next(200); i > 0; --i)
      xml += piece(nested);
    xml += "</r>";
    const std::string byByte = outcome(xml, 1);
    // The attributes as the byte-by-byte walk counts them: the lowest bound it passes.
    qint64 attributes = 0;
    if (byByte.empty() || byByte == "not followed") {
      qint64 low = 0, high = xml.count('=');
      while (low < high) {
        const qint64 middle = (low + high) / 2;
        const TsxAttributeLimitScope limit(std::max<qint64>(middle, 1));
        if (middle > 0 && outcome(xml, 1) == byByte)
          high = middle;
        else
          low = middle + 1;
      }
      attributes = low;
    }
    for (const qsizetype size : {qsizetype(1) << 30, qsizetype(4093), qsizetype(64), qsizetype(100), qsizetype(7)})
      for (const int shift : {0, 1, 63}) {
        SCOPED_TRACE("text " + std::to_string(text) + ", pieces of " + std::to_string(size) + " after " +
                     std::to_string(shift) + ": " + xml.toStdString());
        const QByteArray shifted = QByteArray(shift, ' ') + xml;
        ASSERT_EQ(outcome(shifted, size), byByte);
        if (attributes > 1) {
          const TsxAttributeLimitScope limit(attributes - 1);
          ASSERT_NE(outcome(shifted, size), byByte);
        }
      }
  }
}

// Comments are bounded in all at either pace, wherever the pieces of the text end: in "<!--",
// in "-->", or in the middle. "<!-->" opens a comment it does not close, and in "--->" the
// comment holds the first "-".
TEST_F(FileLoaders, WhatCommentsHoldIsBoundedInAllWhereverThePiecesEnd)
{
  using TCheck = sxXMLLimits::TsxDocumentSizeCheck;
  const qint64 half = sxXMLLimits::MaxCommentBytes / 2;
  for (const qint64 more : {0, 1}) {
    const QByteArray text = "<a>" + ("<!--" + QByteArray(half - 1, 'x') + "--->") + "<b/>" +
                            ("<!-->" + QByteArray(half - 1 + more, 'x') + "-->") + "</a>";
    for (const TCheck::TPace pace : {TCheck::TPace::Quick, TCheck::TPace::Exact})
      for (const qsizetype piece : {qsizetype(1) << 30, qsizetype(4093), qsizetype(3), qsizetype(2)}) {
        SCOPED_TRACE(std::to_string(more) + " more, " + (pace == TCheck::TPace::Quick ? "quick" : "exact") +
                     ", pieces of " + std::to_string(piece));
        TCheck check(TCheck::TSide::Reading, pace);
        std::string outcome;
        try {
          for (qsizetype at = 0; at < text.size(); at += piece)
            check.Feed(text.constData() + at, std::min(piece, text.size() - at));
        } catch (const EsxFileCorrupt& E) {
          outcome = E.Message().toStdString();
        }
        EXPECT_EQ(outcome, more ? "Файл данных повреждён: комментарии длиннее 16 МБ в сумме" : "");
      }
  }
}

// A "<!--" that opens nothing (in a CDATA section, an instruction, a value) and a comment
// whose "<!--" stands over that false one's "-->" ("<!-->", "<!--->"): the real comment is
// counted all the same, and so are the comments of a text of two bytes a character.
TEST_F(FileLoaders, ACommentBehindAMarkThatOpensNothingIsCountedInTheBound)
{
  const qint64 half = sxXMLLimits::MaxCommentBytes / 2;
  // More than the bound, a "<" in the middle to keep each run within its own.
  const QByteArray body = QByteArray(half, 'x') + "<" + QByteArray(half, 'x');
  const std::string refused = "refused: Файл данных повреждён: комментарии длиннее 16 МБ в сумме";
  const struct
  {
    const char* name;
    QByteArray text;
  } cases[] = {
    {"a CDATA section", "<a><![CDATA[<!--]]><!-->" + body + "--></a>"},
    {"an instruction", "<a><?p <!--?><!--->" + body + "--></a>"},
    {"a value", "<a b=\"<!--\"><!-->" + body + "--></a>"},
  };
  // The same comments in a text of two bytes a character, with its byte-order mark or without.
  const auto utf16 = [](const QByteArray& AText, QStringConverter::Encoding AEncoding) {
    return QByteArray(QStringEncoder(AEncoding, AEncoding == QStringConverter::Utf16LE
                                                  ? QStringConverter::Flag::WriteBom
                                                  : QStringConverter::Flag::Default)(QString::fromUtf8(AText)));
  };
  const QByteArray spread = "<a><!--" + (QByteArray(1 << 20, 'x') + "<").repeated(17) + "--></a>";
  const struct
  {
    const char* name;
    QByteArray text;
  } wide[] = {
    {"UTF-16LE", utf16(spread, QStringConverter::Utf16LE)},
    {"UTF-16BE", utf16(spread, QStringConverter::Utf16BE)},
  };
  for (const auto& c : wide) {
    SCOPED_TRACE(c.name);
    sxTest::WriteFile(Path("comment.xml"), c.text);
    sxTest::WriteFile(Path("comment.idt"), sxCompressedForm::Encode(c.text));
    for (const char* name : {"comment.xml", "comment.idt"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(loadOutcome(Path(name)), refused);
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sxTest::WriteFile(Path("comment.xml"), c.text);
    sxTest::WriteFile(Path("comment.idt"), sxCompressedForm::Encode(c.text));
    for (const char* name : {"comment.xml", "comment.idt"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(loadOutcome(Path(name)), refused);
    }
  }
}

// The place of bytes that do not read is looked for in the parsed text: a text past the bounds
// is refused for them first, before any parse makes its records, whatever its bytes.
TEST_F(FileLoaders, ATextPastTheBoundsIsRefusedForThemAlsoWhenItsBytesDoNotRead)
{
  const QByteArray elements = QByteArray("<b/>").repeated(sxXMLLimits::MaxMarkup);
  const struct
  {
    const char* name;
    QByteArray text;
  } cases[] = {
    {"a byte that is no UTF-8", "<a c=\"\xFF\">" + elements + "</a>"},
    {"UTF-8 declared windows-1251",
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a c=\"\xD0\x9F\">" + elements + "</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sxTest::WriteFile(Path("many.xml"), c.text);
    EXPECT_EQ(loadOutcome(Path("many.xml")), "refused: Файл данных повреждён: в документе больше 4000000 элементов");
  }
}

TEST_F(FileLoaders, EveryXMLErrorIsToldInRussian)
{
  const char* const texts[] = {
    "<TallyraFile><Header></TallyraFile>",   // end tag mismatch
    "<TallyraFile Version=></TallyraFile>",  // bad attribute
    "<TallyraFile><!-- open</TallyraFile>",  // bad comment
    "<TallyraFile><![CDATA[x</TallyraFile>", // bad CDATA
    "<TallyraFile><?pi</TallyraFile>",       // bad processing instruction
    "<TallyraFile><!DOCTYPE</TallyraFile>",  // bad document type
    "<TallyraFile><Header/></TallyraFile",   // bad end tag
    "<TallyraFile><1/></TallyraFile>",       // unrecognised tag
    "<TallyraFile>",                         // no end tag
    "   ",                                   // no element at all
    "<TallyraFile>&#xFFFFFFFFF;</TallyraFile>"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    for (const char* name : {"bad.xml", "bad.idt"}) {
      sxTest::WriteFile(Path(name), qstrcmp(name, "bad.xml") == 0 ? QByteArray(text)
                                                                 : sxCompressedForm::Encode(QByteArray(text)));
      const std::string outcome = loadOutcome(Path(name));
      if (outcome == "loaded")
        continue; // the parser may take some of them
      ASSERT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
      // Nothing of the parser's English: no Latin word but the names of the file's own things.
      QString message = QString::fromStdString(outcome.substr(9));
      for (const char* own : {"XML", "CDATA", "UTF", "TallyraFile"})
        message.remove(QLatin1String(own));
      EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")))) << outcome;
    }
  }
}
