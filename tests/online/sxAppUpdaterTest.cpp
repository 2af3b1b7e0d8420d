/*
 * Exercises the application self-updater against a local HTTPS test server. Each test places a
 * fake running executable in a programs folder under the test home and publishes a version text,
 * an executable body and its MD5 digest on the server. It then builds an updater wired to counting
 * callbacks and a settings stub, runs a session, and inspects the files, the callback counts and
 * the settings. SetUp points the web downloader at the test server and its CA file, and TearDown
 * clears both, so cases that change them per loop affect only their own test. Tests that loop over
 * cases tear down and reset the updater at the end of each case, before the next MakeUpdater.
 */
#include "core/sxAppSingleInstance.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "online/sxAppUpdater.h"
#include "online/sxHashingRoutines.h"
#include "online/sxWebDownloader.h"
#include "platform/sxClock.h"
#include "sxOnlineTestHelpers.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using sxOnlineTest::WaitUntil;
using sxTest::TsxTestHttpServer;
using Fault = TsxTestHttpServer::Fault;

namespace {

// Server paths of the executable and its version text; Publish derives the digest path by
// appending ".md5.txt" to cExe.
const QByteArray cExe = "/download/latest/Tallyra.exe";
const QByteArray cVersion = "/download/latest/Tallyra.exe.version.txt";
// The two bodies differ in content and length, so a byte comparison with ReadFile tells which
// build sits at a path.
const QByteArray cOldBuild = "old build \x7f"
                             "ELF";
const QByteArray cNewBuild = "new build \x7f"
                             "ELF, a little longer";

// Re-exports the protected Thread accessor so the waits can see whether the worker has finished.
class TsxTestAppUpdater : public TsxAppUpdater
{
public:
  using TsxAppUpdater::Thread;
};

// The updater reads Days and Latest through this interface and writes Latest and FileToRemove
// back, so tests set and inspect the public fields directly. Latest starts invalid.
class TsxTestSettings : public IsxAppUpdateSettings
{
public:
  int AppUpdateDays() const override { return Days; }
  QDateTime LatestUpdateDate() const override { return Latest; }
  void SetLatestUpdateDate(const QDateTime& ADate) override { Latest = ADate; }
  void SetFileToRemove(const QString& AFileName) override { FileToRemove = AFileName; }

  int Days = 5;
  QDateTime Latest;
  QString FileToRemove;
};

// The running program's version with its build raised by one.
QByteArray NewerVersion()
{
  const auto own = TsxFileVersionNumber::CreateFromString(sxAppSingleInstance::GetAppVersion());
  return TsxFileVersionNumber(own->Major(), own->Minor(), own->Release(), own->Build() + 1).AsString().toLatin1();
}

// Masks with 07777 to keep only permission and special bits, dropping the file-type bits; a failed
// stat gives 0, which matches no expected mode such as 0750.
mode_t Mode(const QString& AFile)
{
  struct stat info
  {};
  return ::stat(QFile::encodeName(AFile).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Gives 0 when stat fails; the first test compares two of these to tell whether /dev/shm is a
// separate file system from the programs folder.
dev_t Device(const QString& APath)
{
  struct stat info
  {};
  return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? info.st_dev : 0;
}

class AppUpdater : public testing::Test
{
protected:
  void SetUp() override
  {
    // Downloads go to the local HTTPS server and verify against its CA file; the trust test
    // overrides both per case.
    TsxWebDownloader::SetServerAddress(Server.BaseUrl());
    TsxWebDownloader::SetCAFile(Server.CAFile());
    // Ends with a slash because file names are appended to it directly.
    AppFolder = sxTest::HomeFolder() + QStringLiteral("/programs/");
    QDir().mkpath(AppFolder);
  }

  void TearDown() override
  {
    // Only a test that left an updater needs teardown, which runs before reset destroys the
    // object.
    if (U)
      U->teardown();
    U.reset();
    TsxWebDownloader::SetServerAddress(QString());
    TsxWebDownloader::SetCAFile(QString());
  }

  // A fake running executable in the programs folder.
  QString PlaceExecutable(const QString& AName, mode_t AMode = 0750)
  {
    // The fake executable holds cOldBuild; the chmod sets the mode the first test expects the new
    // executable to inherit.
    const QString file = AppFolder + AName;
    sxTest::WriteFile(file, cOldBuild);
    ::chmod(QFile::encodeName(file).constData(), AMode);
    return file;
  }

  void MakeUpdater(const QString& AAppFileName)
  {
    // Replaces any earlier updater; looping tests call teardown and reset before getting here
    // again.
    U = std::make_unique<TsxTestAppUpdater>();
    U->SetAppFileName(AAppFileName);
    U->SetSettings(&Settings);
    U->init();
    // The counters are atomic because they are polled inside WaitUntil; the failure class, message
    // and temp-file data are plain fields, read only after a session ends.
    U->SetOnUpdateSuccess([this](TsxCustomUpdater*) { ++Succeeded; });
    U->SetOnUpToDate([this](TsxCustomUpdater*) { ++UpToDate; });
    U->SetOnUpdateFailed([this](TsxCustomUpdater*, const EsxException& E) {
      FailedClass = QString::fromLatin1(E.className());
      FailedMessage = E.Message();
      ++Failed;
    });
    // Records the raising thread, which the first test compares with the test's own thread.
    U->SetOnTmpFileToRemoveRegistered([this](TsxAppUpdater*, const QString& AFileName) {
      TmpFileThread = std::this_thread::get_id();
      TmpFile = AFileName;
    });
  }

  // The version text gets a trailing CRLF, so an equal-version check depends on the line ending
  // being tolerated. The digest is taken from this exact body, so changing the body without
  // publishing again makes the digests disagree.
  void Publish(TsxTestHttpServer& AServer, const QByteArray& AVersion, const QByteArray& ABody)
  {
    AServer.SetBody(cExe, ABody);
    AServer.SetBody(cVersion, AVersion + "\r\n");
    AServer.SetBody(cExe + ".md5.txt", sxHashingRoutines::MD5OfBytes(ABody));
  }

  // One session, from the start to the worker's end (queued work on the main thread done).
  bool RunSession(bool AForce = true)
  {
    // With AForce true the days-between-checks rule does not hold the session back; the last test
    // passes false to exercise that rule.
    U->StartUpdate(AForce);
    // Done once the session flag is off and either no worker was made or it has finished; 10 s
    // leaves room for the TLS handshake and the download.
    const bool ended = WaitUntil(
      [this] {
        const auto thread = U->Thread();
        return !U->UpdateSessionActive() && (!thread || thread->Finished());
      },
      10000);
    // The condition is never true, so this always spends the full 50 ms; its result is ignored and
    // only ended decides the return value.
    WaitUntil([] { return false; }, 50);
    return ended;
  }

  // Called afresh each time because one case sets the user files folder before the backup path is
  // checked.
  QString BackupFolder() const { return sxFolders::BackupFolder(); }

  // HTTPS, so SetUp can hand its CA file to the downloader.
  TsxTestHttpServer Server{TsxTestHttpServer::Scheme::Https};
  QString AppFolder;
  TsxTestSettings Settings;
  std::unique_ptr<TsxTestAppUpdater> U;
  std::atomic<int> Succeeded{0};
  std::atomic<int> UpToDate{0};
  std::atomic<int> Failed{0};
  QString FailedClass;
  QString FailedMessage;
  QString TmpFile;
  std::thread::id TmpFileThread;
};

} // namespace

TEST_F(AppUpdater, ANewerVersionIsSwappedInAndTheOldOneKeptInTheBackupFolder)
{
  // Made only for the case that puts the backup on another file system; its isValid is checked
  // before use.
  QTemporaryDir otherFileSystem(QStringLiteral("/dev/shm/tallyra-test-XXXXXX"));
  struct Case
  {
    const char* name;
    QString running;
    mode_t mode;
    bool backupElsewhere;
  };
  const Case cases[] = {
    {"running as Tallyra.exe", QStringLiteral("Tallyra.exe"), 0750, false},
    {"running under another name: the new one arrives as Tallyra.exe beside it", QStringLiteral("tallyra"), 0551,
     false},
    {"backup folder on another file system", QStringLiteral("Tallyra.exe"), 0755, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.backupElsewhere) {
      // The case is skipped when the folder could not be made or shares a device with the programs
      // folder, because then both folders sit on one file system and the case would test nothing
      // new.
      if (!otherFileSystem.isValid() || Device(otherFileSystem.path()) == Device(AppFolder)) {
        std::cout << "skipped \"" << c.name << "\": no second file system at /dev/shm\n";
        continue;
      }
      sxFolders::SetUserFilesFolder(otherFileSystem.path());
    }
    // Emptied each case so the final folder listing holds only this case's files.
    QDir(AppFolder).removeRecursively();
    QDir().mkpath(AppFolder);
    const QString running = PlaceExecutable(c.running, c.mode);
    Publish(Server, NewerVersion(), cNewBuild);
    // Counters, temp-file name and settings are reset so an earlier case's results cannot satisfy
    // this one; the fresh stub has Days 5 and an invalid Latest.
    Succeeded = Failed = 0;
    TmpFile.clear();
    Settings = TsxTestSettings();
    MakeUpdater(running);

    ASSERT_TRUE(RunSession());
    ASSERT_EQ(Succeeded, 1) << FailedMessage.toStdString();
    const QString installed = AppFolder + QStringLiteral("Tallyra.exe");
    EXPECT_EQ(sxTest::ReadFile(installed), cNewBuild);
    // For example, the second case's 0551 must reappear on the newly installed file.
    EXPECT_EQ(Mode(installed), c.mode) << "the new executable keeps the old one's mode bits";
    // The backup takes the running file's own name plus ".bak", while the new build always lands
    // under the published name; in the second case the two names differ.
    const QString bak = BackupFolder() + c.running + QStringLiteral(".bak");
    EXPECT_EQ(sxTest::ReadFile(bak), cOldBuild);
    // Only the new executable remains: a differently named old one was moved out and no temporary
    // file stays behind.
    EXPECT_EQ(QDir(AppFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"Tallyra.exe"}));
    EXPECT_FALSE(QFile::exists(BackupFolder() + QStringLiteral("Tallyra.exe.update")));
    // The backup path is what the event reports and what the settings are told to remove later.
    EXPECT_EQ(TmpFile, bak);
    EXPECT_EQ(TmpFileThread, std::this_thread::get_id()) << "raised on the main thread";
    EXPECT_EQ(Settings.FileToRemove, bak);
    // The last update date is the test support's pinned current time.
    EXPECT_EQ(Settings.Latest, sxTest::PinnedNow());
    U->teardown();
    U.reset();
  }
}

TEST_F(AppUpdater, AFailedMoveInPutsTheOldExecutableBackByteForByte)
{
  // The new executable cannot take its name: something that is not a file holds it. (A
  // read-only folder would not show this: the old executable is put back in that same
  // folder, and root ignores the permission anyway.)
  const QString running = PlaceExecutable(QStringLiteral("tallyra"), 0750);
  QDir().mkpath(AppFolder + QStringLiteral("Tallyra.exe"));
  const QByteArray version = NewerVersion();
  Publish(Server, version, cNewBuild);
  MakeUpdater(running);

  ASSERT_TRUE(RunSession());
  EXPECT_EQ(Succeeded, 0);
  ASSERT_EQ(Failed, 1);
  EXPECT_EQ(FailedClass, QStringLiteral("EsxAppUpdateFailed"));
  // The expected message embeds the published version through %1.
  EXPECT_EQ(FailedMessage, QStringLiteral("Не удалось обновить программу!\r\nНовая версия: %1\r\nОшибка: "
                                          "Не удалось заменить exe-файл на обновленный.")
                             .arg(QString::fromLatin1(version)));
  // After the failed move-in the old bytes and the 0750 mode are back in place, no backup stays
  // beside the executable, no temp file was registered, and the session is released.
  EXPECT_EQ(sxTest::ReadFile(running), cOldBuild);
  EXPECT_EQ(Mode(running), mode_t(0750));
  EXPECT_FALSE(QFile::exists(running + QStringLiteral(".bak")));
  EXPECT_TRUE(TmpFile.isEmpty());
  EXPECT_FALSE(U->UpdateSessionActive());
}

TEST_F(AppUpdater, AnEqualVersionDownloadsNothing)
{
  const QString running = PlaceExecutable(QStringLiteral("Tallyra.exe"));
  Publish(Server, sxAppSingleInstance::GetAppVersion().toLatin1(), cNewBuild);
  MakeUpdater(running);
  ASSERT_TRUE(RunSession());
  EXPECT_EQ(UpToDate, 1);
  // Only the version text is fetched; neither the executable nor its digest is requested.
  EXPECT_FALSE(Server.Paths().contains(QString::fromLatin1(cExe)));
  EXPECT_FALSE(Server.Paths().contains(QString::fromLatin1(cExe + ".md5.txt")));
  EXPECT_EQ(sxTest::ReadFile(running), cOldBuild);
}

TEST_F(AppUpdater, OnlyATrustedHttpsServerIsUpdatedFrom)
{
  TsxTestHttpServer plain;
  TsxTestHttpServer stranger{TsxTestHttpServer::Scheme::Https};
  Publish(plain, NewerVersion(), cNewBuild);
  Publish(Server, NewerVersion(), cNewBuild);
  struct Case
  {
    const char* name;
    QString server;
    QString caFile;
    TsxTestHttpServer* asked;
    bool failureNamesHttps;
  };
  const Case cases[] = {
    {"a plain http:// address", plain.BaseUrl(), Server.CAFile(), &plain, true},
    {"a certificate signed by an authority the program does not trust", Server.BaseUrl(), stranger.CAFile(), &Server,
     false},
    {"a test-made certificate against the system's authorities", Server.BaseUrl(), QString(), &Server, false},
  };
  const QString running = PlaceExecutable(QStringLiteral("Tallyra.exe"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxWebDownloader::SetServerAddress(c.server);
    TsxWebDownloader::SetCAFile(c.caFile);
    // Logs are cleared so Paths and RequestCount count only this case.
    plain.ClearLog();
    Server.ClearLog();
    Succeeded = Failed = 0;
    FailedMessage.clear();
    MakeUpdater(running);
    ASSERT_TRUE(RunSession());
    EXPECT_EQ(Succeeded, 0);
    EXPECT_FALSE(c.asked->Paths().contains(QString::fromLatin1(cExe))) << "the executable is never fetched";
    if (c.failureNamesHttps) {
      EXPECT_EQ(Failed, 1);
      EXPECT_TRUE(FailedMessage.contains(QStringLiteral("https://"))) << FailedMessage.toStdString();
    } else {
      EXPECT_EQ(Server.RequestCount(), 0) << "the handshake fails before any request";
    }
    EXPECT_EQ(sxTest::ReadFile(running), cOldBuild);
    EXPECT_FALSE(QFile::exists(AppFolder + QStringLiteral("Tallyra.exe.bak")));
    U->teardown();
    U.reset();
  }
}

TEST_F(AppUpdater, EveryEndingReleasesTheSessionSoTheNextCheckRuns)
{
  struct Case
  {
    const char* name;
    std::function<void()> arrange;
    bool stopOnceTheExecutableIsAskedFor;
    QString failedClass;
  };
  // Only the digest mismatch expects a failure class; the other three expect FailedClass to stay
  // empty.
  const Case cases[] = {
    {"a version text that is no version", [this] { Server.SetBody(cVersion, "<html>soon</html>"); }, false, {}},
    {"a running executable that cannot be moved aside",
     [this] { QFile::remove(AppFolder + QStringLiteral("Tallyra.exe")); },
     false,
     {}},
    {"a stop while the executable downloads", [this] { Server.SetFault(cExe, Fault::Hang); }, true, {}},
    {"a digest that does not match",
     [this] { Server.SetBody(cExe + ".md5.txt", sxHashingRoutines::MD5OfBytes("tampered")); }, false,
     QStringLiteral("EsxCheckForUpdateFailed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString running = PlaceExecutable(QStringLiteral("Tallyra.exe"));
    Publish(Server, NewerVersion(), cNewBuild);
    // The Hang fault from the previous case is cleared before arrange, so only this case's fault
    // applies.
    Server.ClearFault(cExe);
    c.arrange();
    Server.ClearLog();
    Succeeded = Failed = 0;
    FailedClass.clear();
    MakeUpdater(running);

    U->StartUpdate(true);
    if (c.stopOnceTheExecutableIsAskedFor) {
      // The stop is issued only once the server has seen the executable requested, so it lands
      // mid-download.
      ASSERT_TRUE(WaitUntil([this] { return Server.Paths().contains(QString::fromLatin1(cExe)); }, 5000));
      U->Stop();
    }
    ASSERT_TRUE(WaitUntil(
      [this] {
        const auto thread = U->Thread();
        // Unlike RunSession this requires a worker to exist, since every case starts one under
        // force.
        return !U->UpdateSessionActive() && thread && thread->Finished();
      },
      5000));
    EXPECT_EQ(Succeeded, 0);
    EXPECT_EQ(FailedClass, c.failedClass);
    EXPECT_FALSE(QFile::exists(AppFolder + QStringLiteral("Tallyra.exe.bak")));
    // The removed-executable case leaves no running file to compare.
    if (QFile::exists(running)) {
      EXPECT_EQ(sxTest::ReadFile(running), cOldBuild);
    }

    // the session is free again: the next check asks the server again
    Server.ClearFault(cExe);
    // A new request after this count proves StartUpdate was not refused as if a session were still
    // active.
    const int asked = Server.RequestCount();
    U->StartUpdate(true);
    EXPECT_TRUE(WaitUntil([&] { return Server.RequestCount() > asked; }, 5000));
    WaitUntil([this] { return !U->UpdateSessionActive(); }, 5000);
    U->teardown();
    U.reset();
  }
}

TEST_F(AppUpdater, TheDaysBetweenChecksAndTheLastUpdateComeFromTheSettings)
{
  const QString running = PlaceExecutable(QStringLiteral("Tallyra.exe"));
  Publish(Server, sxAppSingleInstance::GetAppVersion().toLatin1(), cNewBuild);
  Settings.Days = 5;
  // Exactly Days ago: the unforced session is not due and sends no request.
  Settings.Latest = sxTest::PinnedNow().addDays(-5);
  MakeUpdater(running);
  ASSERT_TRUE(RunSession(false));
  EXPECT_EQ(Server.RequestCount(), 0) << "five days ago is not yet due";
  EXPECT_EQ(U->OneUpdatePerDays(), 5);

  // Latest is changed after MakeUpdater; the updater reads it through the settings for the next
  // session, which is now due and finds an equal version.
  Settings.Latest = sxTest::PinnedNow().addDays(-7);
  ASSERT_TRUE(RunSession(false));
  EXPECT_EQ(UpToDate, 1);
}
