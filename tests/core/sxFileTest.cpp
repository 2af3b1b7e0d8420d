/*
 * Tests the registry of data-file loaders and the TsxFiles cache of XML documents against real
 * files under the test home folder. A test loader stands in for the real loaders. It reads and
 * writes plain XML with pugixml, counts its loads, and on each file write appends "file@loader" to
 * a static journal; a static switch makes every write fail. Before each test the fixture registers
 * four such loaders. On teardown it clears the cache first, so pending writes still find their
 * loaders, then unregisters them and drops the collected loader list. The tests cover which loader
 * an extension picks, saves that wait in the cache until a flush, tracking of settings-only
 * changes, and file locks and handles.
 */
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include <cstdio>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Plain XML on disk, standing in for the data-file loaders. Counts what it does and keeps
// a shared journal of the files it wrote, in order.
class TsxTestXMLLoader : public TsxCustomDataFileLoader
{
public:
  // Only the name pointer is kept, so the string it points to must outlive the loader.
  TsxTestXMLLoader(const char* AName, QStringList AExtensions) : FName(AName), FExtensions(std::move(AExtensions)) {}

  const char* className() const override { return FName; }
  // The first extension is the one the loader writes, so the list must not be empty.
  QString UsedForFileExtension() const override { return FExtensions.first(); }
  bool IsUsedForFileExtension(const QString& AFileExt) const override
  {
    // Extensions are stored with their leading dot and matched ignoring case, so ".IDT" and ".Qdt"
    // in the first test both reach FSpecial.
    return FExtensions.contains(AFileExt, Qt::CaseInsensitive);
  }

  // An absent file returns false without counting a load. A file that exists but does not parse
  // counts as a load and is reported as corrupt, which gives the failed-load test two loads after
  // its retry.
  bool LoadFromFile(pugi::xml_document& AXMLData, const QString& AFilePathName) const override
  {
    if (!QFile::exists(AFilePathName))
      return false;
    ++Loads;
    // pugixml takes a narrow path, so the name is converted to the local file-system encoding.
    if (!AXMLData.load_file(QFile::encodeName(AFilePathName).constData()))
      sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Файл повреждён: ") + AFilePathName);
    return true;
  }
  void SaveToFile(const pugi::xml_document& AXMLData, const QString& AFilePathName) const override
  {
    // The error is raised before the journal entry and the write, so a failed save leaves both the
    // journal and the file untouched.
    if (FailSaves())
      sxNotificator::Error<EsxFileOperationError>(QStringLiteral("Диск переполнен: ") + AFilePathName);
    // An entry reads, for example, "new.xdt@TsxTestSecureLoader", which records both the order of
    // writes and the loader that made each one.
    Journal() << QFileInfo(AFilePathName).fileName() + QLatin1Char('@') + QString::fromLatin1(FName);
    // Raw format with no indent writes no whitespace, so tests can match the exact text that was
    // saved.
    AXMLData.save_file(QFile::encodeName(AFilePathName).constData(), "", pugi::format_raw);
  }
  // The file name is ignored here because the caller has already chosen this loader by that name.
  bool LoadFromStream(pugi::xml_document& AXMLData, QIODevice& AStream, const QString&) const override
  {
    ++Loads;
    const QByteArray bytes = AStream.readAll();
    // Unlike the file path, a stream that fails to parse only returns false and reports no
    // corruption.
    return bool(AXMLData.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  void SaveToStream(const pugi::xml_document& AXMLData, QIODevice& AStream, const QString&) const override
  {
    // pugixml saves to a std::ostream, so the text is collected in a string stream and then
    // written to the device as bytes.
    std::ostringstream out;
    AXMLData.save(out, "", pugi::format_raw);
    AStream.write(QByteArray::fromStdString(out.str()));
  }

  // Every write fails while it is set.
  static bool& FailSaves()
  {
    // This is a function-local static shared by every instance, and SetUp resets it, because a
    // test that left it set would make writes fail in later tests.
    static bool fail = false;
    return fail;
  }

  // One journal is shared by all loaders, so the order of writes across different loaders can be
  // checked; SetUp clears it.
  static QStringList& Journal()
  {
    static QStringList journal;
    return journal;
  }

  // It is mutable because the load methods are const, and it counts per loader instance.
  mutable int Loads = 0;

private:
  const char* FName;
  QStringList FExtensions;
};

// FXml and FLaterXml both claim ".xml", so the order of registration decides which one serves that
// extension.
class FileRegistry : public testing::Test
{
protected:
  void SetUp() override
  {
    TsxTestXMLLoader::Journal().clear();
    TsxTestXMLLoader::FailSaves() = false;
    // FLaterXml is registered last, which makes it the loader for ".xml".
    for (const TsxTestXMLLoader* loader : {&FXml, &FSpecial, &FSecure, &FLaterXml})
      ASSERT_TRUE(sxClassRegistry::RegisterClass(*loader));
  }
  void TearDown() override
  {
    // Write what is pending while the loaders are still known.
    TsxFiles::Clear();
    // Unregistering does not drop the loader list already collected, and these loaders are
    // destroyed with the fixture, so the reset below keeps the next test from reaching them.
    for (const TsxTestXMLLoader* loader : {&FXml, &FSpecial, &FSecure, &FLaterXml})
      sxClassRegistry::UnRegisterClass(*loader);
    TsxCustomDataFileLoader::ResetFileLoaders();
  }

  static QString path(const QString& AName) { return sxTest::HomeFolder() + QLatin1Char('/') + AName; }

  // The text is saved without a declaration, so a document holding one empty element reads exactly
  // "<changed/>".
  static QString text(const TsxXMLDocument& ADocument)
  {
    std::ostringstream out;
    ADocument->save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
  }

  TsxTestXMLLoader FXml{"TsxTestPlainLoader", {QStringLiteral(".xml")}};
  TsxTestXMLLoader FSpecial{"TsxTestSpecialLoader", {QStringLiteral(".idt"), QStringLiteral(".qdt")}};
  TsxTestXMLLoader FSecure{"TsxTestSecureLoader", {QStringLiteral(".xdt")}};
  TsxTestXMLLoader FLaterXml{"TsxTestLaterPlainLoader", {QStringLiteral(".xml")}};
};

} // namespace

TEST_F(FileRegistry, LoaderIsChosenByExtensionAndTheOneRegisteredLastWins)
{
  struct Case
  {
    const char* path;
    const TsxCustomDataFileLoader* expected;
  };
  // Only the final extension counts. "folder.xml/file" has no extension and "archive.xml.txt" ends
  // in ".txt", so both find no loader.
  const Case cases[] = {
    {"/d/Data.IDT", &FSpecial},      {"/d/quotes.Qdt", &FSpecial},    {"/d/config.xml", &FLaterXml},
    {"/d/secure.xdt", &FSecure},     {"/d/notes.txt", nullptr},       {"/d/no-extension", nullptr},
    {"/d/folder.xml/file", nullptr}, {"/d/archive.xml.txt", nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxCustomDataFileLoader::GetFileLoader(QString::fromLatin1(c.path)), c.expected) << c.path;
}

TEST_F(FileRegistry, LoaderListIsCollectedOnceUntilFinalisation)
{
  EXPECT_EQ(TsxCustomDataFileLoader::GetFileLoader(QStringLiteral("a.xml")), &FLaterXml);
  // The list collected by the first lookup is still in use, so the unregistered loader keeps
  // answering.
  sxClassRegistry::UnRegisterClass(FLaterXml);
  EXPECT_EQ(TsxCustomDataFileLoader::GetFileLoader(QStringLiteral("a.xml")), &FLaterXml);
  TsxCustomDataFileLoader::ResetFileLoaders();
  // After the reset the list is collected again, and FXml is now the only loader left that claims
  // ".xml".
  EXPECT_EQ(TsxCustomDataFileLoader::GetFileLoader(QStringLiteral("a.xml")), &FXml);
}

TEST_F(FileRegistry, StreamsUseTheLoaderOfTheStreamedFileName)
{
  QByteArray bytes("<quotes count=\"2\"/>");
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  pugi::xml_document document;
  // The loader is chosen from the name given with the stream, here ".qdt" for FSpecial, and not
  // from the stream's content.
  EXPECT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, in, QStringLiteral("downloaded.qdt")));
  EXPECT_EQ(FSpecial.Loads, 1);
  EXPECT_STREQ(document.child("quotes").attribute("count").value(), "2");

  QBuffer out;
  out.open(QIODevice::WriteOnly);
  // "copy.xml" selects FLaterXml for the save.
  TsxCustomDataFileLoader::SaveTo(document, out, QStringLiteral("copy.xml"));
  EXPECT_TRUE(out.data().contains("<quotes count=\"2\""));
}

TEST_F(FileRegistry, PathThatNoLoaderClaimsIsReportedAndNothingIsWritten)
{
  pugi::xml_document document;
  // An extension that no loader claims is reported as EsxFileOperationError on both load and save,
  // and the save creates no file.
  EXPECT_THROW(TsxCustomDataFileLoader::LoadFrom(document, path(QStringLiteral("a.txt"))), EsxFileOperationError);
  EXPECT_THROW(TsxCustomDataFileLoader::SaveTo(document, path(QStringLiteral("a.txt"))), EsxFileOperationError);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.txt"))));
}

TEST_F(FileRegistry, TwoLoadsOfOnePathParseOnceAndShareOneDocument)
{
  sxTest::WriteFile(path(QStringLiteral("data.xml")), "<root value=\"1\"/>");
  TsxXMLDocument first;
  TsxXMLDocument second;
  ASSERT_TRUE(TsxFiles::LoadFrom(first, path(QStringLiteral("data.xml"))));
  // The path differs only in case, yet it finds the same entry: the file is parsed once and both
  // handles point to one document.
  ASSERT_TRUE(TsxFiles::LoadFrom(second, path(QStringLiteral("DATA.xml"))));
  EXPECT_EQ(FLaterXml.Loads, 1);
  EXPECT_EQ(first.get(), second.get());
  // Because the document is shared, a change made through one handle is seen through the other.
  first->child("root").attribute("value").set_value("2");
  EXPECT_STREQ(second->child("root").attribute("value").value(), "2");
  EXPECT_EQ(TsxFiles::Count(), 1);
  EXPECT_EQ(TsxFiles::IndexOfFile(path(QStringLiteral("Data.XML"))), 0);
}

TEST_F(FileRegistry, SaveToLeavesTheDiskUntouchedUntilFlush)
{
  const QString existing = path(QStringLiteral("data.xml"));
  const QString created = path(QStringLiteral("new.xdt"));
  sxTest::WriteFile(existing, "<root/>");

  TsxXMLDocument document = sxNewXMLDocument();
  document->append_child("changed");
  TsxFiles::SaveTo(document, existing);
  TsxXMLDocument fresh = sxNewXMLDocument();
  fresh->append_child("fresh");
  TsxFiles::SaveTo(fresh, created);

  EXPECT_EQ(sxTest::ReadFile(existing), QByteArray("<root/>"));
  EXPECT_FALSE(QFile::exists(created));
  // Entry 0 is the one for data.xml, which was saved first.
  EXPECT_TRUE(TsxFiles::GetFiles(0).NeedFlush());

  // Readers see the cached document at once.
  TsxXMLDocument reader;
  ASSERT_TRUE(TsxFiles::LoadFrom(reader, existing));
  EXPECT_EQ(text(reader), QStringLiteral("<changed/>"));

  // The flush writes the entries from the last one to the first, as the journal shows.
  TsxFiles::FlushBuffers();
  // Last entry first, each with the loader of its extension.
  EXPECT_EQ(TsxTestXMLLoader::Journal(), (QStringList{QStringLiteral("new.xdt@TsxTestSecureLoader"),
                                                      QStringLiteral("data.xml@TsxTestLaterPlainLoader")}));
  EXPECT_TRUE(sxTest::ReadFile(existing).contains("<changed"));
  EXPECT_TRUE(sxTest::ReadFile(created).contains("<fresh"));
  EXPECT_FALSE(TsxFiles::GetFiles(0).NeedFlush());

  // The first flush cleared NeedFlush, so this one writes nothing more.
  TsxFiles::FlushBuffers();
  EXPECT_EQ(TsxTestXMLLoader::Journal().size(), 2) << "nothing is written twice";
}

// Whether a cached document may hold anything but settings its file did not hold when it was
// read or last written: a write of settings alone skips checking the rest on that answer, so
// every change but settings, and every write that did not reach the disk, must keep it true.
TEST_F(FileRegistry, ADocumentCountsAsItsFileButForSettingsOnlyUntilAnythingElseChanges)
{
  const QString file = path(QStringLiteral("data.idt"));
  sxTest::WriteFile(file, "<root><settings/><data/></root>");
  TsxXMLDocument document;
  // The lambda reads document on every call, so the reassignment in a later step is what it
  // checks.
  const auto changed = [&] { return TsxFiles::ChangedBeyondSettings(document.get(), file); };
  const auto flush = [] { TsxFiles::FlushBuffers(); };
  // The steps run in order and each one relies on the state the one before it left. After each
  // step the answer is compared with the expected value.
  const struct
  {
    const char* step;
    std::function<void()> run;
    bool changed;
  } steps[] = {
    {"not read yet", [] {}, true},
    {"read from its file", [&] { ASSERT_TRUE(TsxFiles::LoadFrom(document, file)); }, false},
    {"settings put in",
     [&] {
       // Only settings change here, so the answer stays false.
       document->document_element().child("settings").append_attribute("Year") = 2025;
       TsxFiles::SaveSettingsTo(document, file);
     },
     false},
    {"settings written", flush, false},
    {"data put in",
     [&] {
       document->document_element().child("data").append_child("Operation");
       // A full SaveTo of changed data makes the answer true, and the settings save in the next
       // step does not clear it.
       TsxFiles::SaveTo(document, file);
     },
     true},
    {"settings put in after the data", [&] { TsxFiles::SaveSettingsTo(document, file); }, true},
    {"a write that failed",
     [&] {
       // The failed write leaves the answer true. The switch is restored so the next flush
       // succeeds.
       TsxTestXMLLoader::FailSaves() = true;
       EXPECT_THROW(flush(), EsxFileOperationError);
       TsxTestXMLLoader::FailSaves() = false;
     },
     true},
    {"written", flush, false},
    {"another document put in by a settings writer",
     [&] {
       // A document the entry never read from its file counts as changed, even though a settings
       // writer put it in.
       document = sxNewXMLDocument();
       document->append_child("root");
       TsxFiles::SaveSettingsTo(document, file);
     },
     true},
    {"that one written", flush, false},
    {"data put in while its write is on the way",
     [&] {
       TsxFiles::SaveSettingsTo(document, file);
       // The write is taken out of the cache before the data save, so its success cannot vouch for
       // that data.
       std::vector<TsxTakenWrite> writes = TsxFiles::TakeWrites();
       ASSERT_EQ(writes.size(), 1u);
       TsxFiles::SaveTo(document, file);
       writes[0].Write();
       TsxFiles::TakenWriteEnded(writes[0], true);
     },
     true},
    {"a taken write that went through",
     [&] {
       // This taken write was made after the data save, so once it succeeds the answer drops to
       // false.
       std::vector<TsxTakenWrite> writes = TsxFiles::TakeWrites();
       ASSERT_EQ(writes.size(), 1u);
       writes[0].Write();
       TsxFiles::TakenWriteEnded(writes[0], true);
     },
     false},
    {"data put into a draft, which then ends",
     [&] {
       {
         // The changes made under the draft count while it lasts. After the draft ends, a fresh
         // load answers false.
         const TsxDocumentDraft draft(file);
         TsxXMLDocument drafted;
         ASSERT_TRUE(TsxFiles::LoadFrom(drafted, file));
         TsxFiles::SaveTo(drafted, file);
         EXPECT_TRUE(TsxFiles::ChangedBeyondSettings(drafted.get(), file));
       }
       ASSERT_TRUE(TsxFiles::LoadFrom(document, file));
     },
     false},
    {"started anew",
     [&] {
       // Starting anew leaves the loaded document counted as changed.
       TsxFiles::StartAnew(file);
       ASSERT_TRUE(TsxFiles::LoadFrom(document, file));
     },
     true},
    {"read again after the entry went",
     [&] {
       document->append_child("root");
       flush();
       // The entry is flushed before it is discarded, and reading the file again gives a new entry
       // that answers false.
       ASSERT_TRUE(TsxFiles::DiscardFile(file));
       ASSERT_TRUE(TsxFiles::LoadFrom(document, file));
     },
     false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.run();
    EXPECT_EQ(changed(), s.changed);
  }
  // A document the entry does not hold, and a path with no entry, are both answered true.
  const TsxXMLDocument stranger = sxNewXMLDocument();
  EXPECT_TRUE(TsxFiles::ChangedBeyondSettings(stranger.get(), file)) << "a document the entry does not hold";
  EXPECT_TRUE(TsxFiles::ChangedBeyondSettings(document.get(), path(QStringLiteral("never.idt"))))
    << "a path without its entry";
}

TEST_F(FileRegistry, UnregisterAndDisposeWritePendingChanges)
{
  // A path that was never registered returns false.
  EXPECT_FALSE(TsxFiles::UnregisterFile(path(QStringLiteral("never.xml"))));

  TsxXMLDocument a = sxNewXMLDocument();
  a->append_child("a");
  TsxFiles::SaveTo(a, path(QStringLiteral("a.xml")));
  // Unregistering matches the path ignoring case and writes the pending save first.
  EXPECT_TRUE(TsxFiles::UnregisterFile(path(QStringLiteral("A.xml"))));
  EXPECT_TRUE(sxTest::ReadFile(path(QStringLiteral("a.xml"))).contains("<a"));
  EXPECT_EQ(TsxFiles::Count(), 0);

  TsxXMLDocument b = sxNewXMLDocument();
  b->append_child("b");
  TsxFiles::SaveTo(b, path(QStringLiteral("b.idt")));
  // Dispose also writes pending saves.
  TsxFiles::Dispose();
  EXPECT_TRUE(sxTest::ReadFile(path(QStringLiteral("b.idt"))).contains("<b"));
}

TEST_F(FileRegistry, FailedLoadIsRetriedByTheNextLoad)
{
  const QString file = path(QStringLiteral("broken.xml"));
  sxTest::WriteFile(file, "<root");
  TsxXMLDocument document;
  // A file that does not parse throws EsxFileCorrupt and leaves the handle empty. The entry is
  // marked for reload, so the next LoadFrom parses the file again and Loads reaches 2.
  EXPECT_THROW(TsxFiles::LoadFrom(document, file), EsxFileCorrupt);
  EXPECT_FALSE(document);
  EXPECT_TRUE(TsxFiles::GetFiles(TsxFiles::IndexOfFile(file)).NeedReload());

  sxTest::WriteFile(file, "<root/>");
  EXPECT_TRUE(TsxFiles::LoadFrom(document, file));
  EXPECT_EQ(FLaterXml.Loads, 2);
  EXPECT_EQ(text(document), QStringLiteral("<root/>"));
}

TEST_F(FileRegistry, MissingFileLoadsFalseAndIsNotHeld)
{
  const QString file = path(QStringLiteral("missing.xml"));
  TsxXMLDocument document;
  // A missing file loads as false. The entry made for it at index 0 holds no lock and no handle.
  EXPECT_FALSE(TsxFiles::LoadFrom(document, file));
  EXPECT_FALSE(document);
  EXPECT_FALSE(TsxFiles::GetFiles(0).Locked());
  EXPECT_EQ(TsxFiles::FileHandle(file), sxPlatformFiles::sxInvalidHandle);
}

TEST_F(FileRegistry, RegisteredFileIsHeldInUseAndItsHandleFollowsAReplacement)
{
  const QString file = path(QStringLiteral("data.xml"));
  sxTest::WriteFile(file, "<old/>");
  // Registering opens and locks the file, which gives it a valid handle.
  TsxFiles::RegisterFile(file);
  EXPECT_TRUE(TsxFiles::GetFiles(0).Locked());
  const int handle = TsxFiles::FileHandle(file);
  ASSERT_NE(handle, sxPlatformFiles::sxInvalidHandle);
  EXPECT_TRUE(sxPlatformFiles::HandleIsFile(handle, file));

  // Replaced the safe way: a new file renamed over the old one.
  sxTest::WriteFile(path(QStringLiteral("data.tmp")), "<new/>");
  ASSERT_EQ(
    ::rename(QFile::encodeName(path(QStringLiteral("data.tmp"))).constData(), QFile::encodeName(file).constData()), 0);
  // After another file is renamed over the path, the handle that FileHandle returns again refers
  // to the file now at that path.
  EXPECT_TRUE(sxPlatformFiles::HandleIsFile(TsxFiles::FileHandle(file), file));
  EXPECT_NO_THROW(sxFile::FlushDataFileBuffers(file));

  EXPECT_TRUE(TsxFiles::UnregisterFile(file));
  // Unregistering releases the lock.
  EXPECT_FALSE(sxFileSystemRoutines::IsFileLocked(file));
  EXPECT_TRUE(sxFile::TryFlushDataFileBuffers(file));
  // The Try form answers false for a missing file, while the plain form throws EOSError.
  EXPECT_FALSE(sxFile::TryFlushDataFileBuffers(path(QStringLiteral("missing.xml"))));
  EXPECT_THROW(sxFile::FlushDataFileBuffers(path(QStringLiteral("missing.xml"))), EOSError);
}

TEST(ClassFinder, FindsDescendantsInRegistrationOrder)
{
  // Modules above the core register their own classes at start-up: these come first.
  auto loadersBefore = TsxClassFinder::FindDescendantClasses<TsxCustomDataFileLoader>();
  // Passing nullptr asks for every registered class, not only descendants of one base.
  auto allBefore = TsxClassFinder::FindDescendantClasses(nullptr);
  TsxTestXMLLoader loader{"TsxFinderTestLoader", {QStringLiteral(".xml")}};
  // The local class must be unregistered before it leaves scope, which the end of the test does.
  struct TsxOther : TsxPersistentClass
  {
    const char* className() const override { return "TsxFinderTestOther"; }
  } other;
  ASSERT_TRUE(sxClassRegistry::RegisterClass(other));
  ASSERT_TRUE(sxClassRegistry::RegisterClass(loader));
  // Registering the same object again succeeds and adds nothing, while a different object whose
  // name differs only in case is refused.
  EXPECT_TRUE(sxClassRegistry::RegisterClass(loader)) << "the same class again changes nothing";
  TsxTestXMLLoader clash{"TSXFINDERTESTLOADER", {QStringLiteral(".xml")}};
  EXPECT_FALSE(sxClassRegistry::RegisterClass(clash)) << "names ignore case";

  const auto loaders = TsxClassFinder::FindDescendantClasses<TsxCustomDataFileLoader>();
  loadersBefore.push_back(&loader);
  EXPECT_EQ(loaders, loadersBefore);
  const auto all = TsxClassFinder::FindDescendantClasses(nullptr);
  // The new classes come after those registered earlier, in the order they were registered.
  allBefore.insert(allBefore.end(), {&other, &loader});
  EXPECT_EQ(all, allBefore);
  // Looking a class up by name also ignores case.
  EXPECT_EQ(sxClassRegistry::FindClass(QStringLiteral("tsxfindertestother")), &other);

  sxClassRegistry::UnRegisterClass(loader);
  sxClassRegistry::UnRegisterClass(other);
}

// A file the user may not read (mode 000) is refused naming the file and saying that it cannot
// be read, not with the system's error number alone.
TEST_F(FileRegistry, AFileThatMayNotBeReadIsRefusedNamingTheFile)
{
  // In a folder anyone may enter: only the file itself is closed.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The owner keeps full rights and others may read and enter the folder, so a file-system user
  // without rights can still reach the file.
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
  const QString file = folder.filePath(QStringLiteral("unreadable.xml"));
  sxTest::WriteFile(file, "<root/>");
  // An empty permission set leaves the file with mode 000.
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
  // Root reads any file: the file is opened as a user without rights to it would open it.
  struct TsxReadAsNobody
  {
    // Only when running as root is the file-system uid switched. setfsuid returns the previous
    // value, which is saved for restoring; otherwise -1 makes the destructor do nothing.
    int Saved = ::geteuid() == 0 ? ::setfsuid(65534) : -1;
    ~TsxReadAsNobody()
    {
      if (Saved >= 0)
        ::setfsuid(static_cast<uid_t>(Saved));
    }
  };
  QString message;
  {
    const TsxReadAsNobody nobody;
    TsxXMLDocument document;
    try {
      // If no exception is thrown, message stays empty and the check below fails.
      TsxFiles::LoadFrom(document, file);
    } catch (const EsxException& E) {
      message = E.Message();
    }
  }
  // Owner rights are restored so the temporary folder can be removed.
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(message, QStringLiteral("Файл \"%1\" не может быть прочитан: нет прав на чтение этого файла.").arg(file));
}
