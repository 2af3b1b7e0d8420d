/*
 * Tests the base app manager's handling of the data file's settings and of program updates, using
 * a main window and pages from the test support code and the real file registry. The fixture calls
 * init before handing over pages and window, and takes the data file's path from ConfigFilePath.
 * Its helpers either feed an AppConfig element given as text or read the file back after the
 * registry flushes its buffers. The tests cover how config variables are read and saved, the
 * launcher written on a first load, update date and interval parsing, removal of update leftovers,
 * the restart timer after an update, and the single result a user's update check reports. The last
 * of these runs through the real updater and a local HTTP server.
 */
#include "app/sxAppManager.h"
#include "core/sxErrorLogger.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "online/sxWebDownloader.h"
#include "platform/sxMainThread.h"
#include "support/sxTestHttpServer.h"

#include "sxAppTestFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sxAppTest;

namespace {

QString logText()
{
  // Reads the whole error log as UTF-8; tests search it for the values they expect to be logged.
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

// A manager over a data file in the test's home, its settings read straight from XML.
class AppManagerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    manager.init();
    manager.SetMoneyPages(&pages);
    manager.SetMainForm(&window);
    // Every test reads and writes this one path, the file the manager takes its config from.
    dataFile = manager.ConfigFilePath();
  }
  void TearDown() override
  {
    manager.teardown();
    TsxFiles::Clear();
  }

  // Reads the variables of an "AppConfig" element given as text.
  void readAppConfig(const char* AXml)
  {
    pugi::xml_document document;
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on.
    ASSERT_TRUE(document.load_string(AXml));
    // Clearing first makes the variables reflect only this XML.
    manager.ConfigVariables().Clear();
    manager.ReadConfigVariables(document.document_element());
  }

  // The data file as it is on disk after the registry's flush.
  void readFlushed(pugi::xml_document& ADocument)
  {
    // The registry holds saves in buffers, so it must flush before the file on disk shows them.
    TsxFiles::FlushBuffers();
    const QByteArray bytes = sxTest::ReadFile(dataFile);
    EXPECT_TRUE(ADocument.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
  }

  TsxTestAppManager manager;
  TsxFakeMoneyPages pages;
  TsxFakeMainWindow window;
  QString dataFile;
};

TEST_F(AppManagerTest, TheFirstElementOfANameWinsAndOneWithoutValueDeletes)
{
  // The first Foo wins over the later one, Baz without a Value is dropped, and the lines come out
  // sorted by name.
  readAppConfig(R"(<AppConfig><Foo Value="1"/><Bar Value="2"/><Foo Value="3"/><Baz/></AppConfig>)");
  EXPECT_EQ(manager.ConfigVariables().Lines(), (QStringList{"Bar=2", "Foo=1"}));

  readAppConfig(R"(<AppConfig><Baz/><Baz Value="7"/><Qux Value=""/></AppConfig>)");
  // Baz without a Value deletes, the later Baz is ignored as a repeat, and an empty Value
  // attribute is kept as an empty value.
  EXPECT_EQ(manager.ConfigVariables().Lines(), (QStringList{"Qux="}));
}

TEST_F(AppManagerTest, AppConfigStaysTheRootsOnlyLastChildOverSaves)
{
  sxTest::WriteFile(dataFile, "<?xml version=\"1.0\"?><TallyraFile><AppConfig><Old Value=\"1\"/></AppConfig>"
                              "<MoneyControlConfig><AppConfig/><Rows/></MoneyControlConfig></TallyraFile>");
  manager.LoadConfig(dataFile);
  manager.SetConfigValue(QStringLiteral("Unknown"), QStringLiteral("kept"));
  // Three saves in a row show that repeated saves replace the element instead of adding more.
  for (int i = 0; i < 3; ++i)
    manager.SaveConfig(dataFile);

  pugi::xml_document document;
  readFlushed(document);
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "TallyraFile");
  int appConfigs = 0;
  for (pugi::xml_node child : root.children("AppConfig")) {
    (void)child;
    ++appConfigs;
  }
  EXPECT_EQ(appConfigs, 1);
  EXPECT_STREQ(root.last_child().name(), "AppConfig");
  EXPECT_STREQ(root.last_child().child("Old").attribute("Value").value(), "1");
  EXPECT_STREQ(root.last_child().child("Unknown").attribute("Value").value(), "kept");
  // The AppConfig nested under MoneyControlConfig is removed, while that element's other children
  // stay.
  EXPECT_FALSE(root.child("MoneyControlConfig").child("AppConfig"));
  EXPECT_TRUE(root.child("MoneyControlConfig").child("Rows"));
}

TEST_F(AppManagerTest, SavingIntoAForeignRootWrapsIt)
{
  sxTest::WriteFile(dataFile, "<?xml version=\"1.0\"?><Other><Data/></Other>");
  // A root of another name is kept whole as the first child of a new root, with AppConfig appended
  // last.
  manager.SaveConfig(dataFile);
  pugi::xml_document document;
  readFlushed(document);
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "TallyraFile");
  EXPECT_STREQ(root.first_child().name(), "Other");
  EXPECT_TRUE(root.first_child().child("Data"));
  EXPECT_STREQ(root.last_child().name(), "AppConfig");
}

TEST_F(AppManagerTest, AFileWithoutSettingsGetsTheLauncher)
{
  // the running program is an installed one: a prefix's bin/tallyra with the icon installed beside
  const QString prefix = QDir::homePath() + QStringLiteral("/prefix");
  const QString program = sxLauncher::InstalledProgram(prefix);
  sxTest::WriteFile(program, "program");
  sxTest::WriteFile(sxLauncher::InstalledIcon(prefix), "<svg/>");
  manager.AppUpdater().SetAppFileName(program);

  // Test mode sends the standard locations into test folders, so the launcher files land inside
  // the test's home.
  QStandardPaths::setTestModeEnabled(true);
  QDir().mkpath(sxFolders::DesktopFolder());
  sxTest::WriteFile(dataFile, "<?xml version=\"1.0\"?><TallyraFile/>");

  manager.LoadConfig(dataFile);
  // A file with no settings gets the launcher, and the note that it was made is the only variable.
  EXPECT_EQ(manager.ConfigVariables().Lines(), (QStringList{"AppShellLinkCreated=true"}));
  // Read before test mode is switched off, since it then names the real applications folder.
  const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  QStandardPaths::setTestModeEnabled(false);

  for (const QString& folder : {sxFolders::DesktopFolder(), applications}) {
    const QString launcher =
      QString::fromUtf8(sxTest::ReadFile(sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("Tallyra.desktop"))));
    EXPECT_TRUE(launcher.startsWith(QStringLiteral("[Desktop Entry]\n"))) << folder.toStdString();
    // The Exec line quotes the program path, and the Icon line names the installed icon.
    EXPECT_TRUE(launcher.contains(QStringLiteral("Exec=\"") + program + "\"\n")) << launcher.toStdString();
    EXPECT_TRUE(launcher.contains(QStringLiteral("Icon=") + sxLauncher::InstalledIcon(prefix) + "\n"))
      << launcher.toStdString();
  }
}

// Started from the build folder with nothing installed: no launcher that a rebuild would break,
// and no note, so the first start after an install writes it.
TEST_F(AppManagerTest, AProgramOutsideAnInstallWritesNoLauncherUntilOneIsInstalled)
{
  QStandardPaths::setTestModeEnabled(true);
  QDir().mkpath(sxFolders::DesktopFolder());
  const QString launcher = sxFileSystemRoutines::ConcatPath(sxFolders::DesktopFolder(), QStringLiteral("Tallyra.desktop"));
  manager.AppUpdater().SetAppFileName(QDir::homePath() + QStringLiteral("/build/tallyra"));
  sxTest::WriteFile(dataFile, "<?xml version=\"1.0\"?><TallyraFile/>");

  manager.LoadConfig(dataFile);
  // No note and no launcher file are written, and the log explains why.
  EXPECT_FALSE(manager.ConfigValue(QStringLiteral("AppShellLinkCreated")));
  EXPECT_FALSE(QFileInfo::exists(launcher));
  EXPECT_TRUE(logText().contains(QStringLiteral("Ярлык программы не обновлён"))) << logText().toStdString();

  // installed under the user's data folder's prefix: the launcher starts that program
  const QString prefix = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/..");
  sxTest::WriteFile(sxLauncher::InstalledProgram(prefix), "program");
  sxTest::WriteFile(sxLauncher::InstalledIcon(prefix), "<svg/>");
  // RefreshShellLinkFile now finds the installed program, writes the launcher for it and sets the
  // note.
  manager.RefreshShellLinkFile();
  QStandardPaths::setTestModeEnabled(false);
  EXPECT_TRUE(manager.ConfigValue(QStringLiteral("AppShellLinkCreated")));
  const QString text = QString::fromUtf8(sxTest::ReadFile(launcher));
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + sxLauncher::InstalledProgram(prefix) + "\"\n"))
    << text.toStdString();
}

TEST_F(AppManagerTest, UpdateDateIsWrittenFixedAndReadTolerantly)
{
  // Fixing the default locale makes the locale's short form in the third case a known text.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case
  {
    const char* name;
    QString text;
    QDate expected;
  };
  const Case cases[] = {
    {"fixed form", QStringLiteral("05.03.2024"), QDate(2024, 3, 5)},
    {"ISO form", QStringLiteral("2024-03-06"), QDate(2024, 3, 6)},
    {"the locale's short form", QLocale().toString(QDate(2024, 3, 7), QLocale::ShortFormat), QDate(2024, 3, 7)},
  };
  for (const Case& c : cases) {
    const QByteArray xml = "<AppConfig><LatestUpdateDate Value=\"" + c.text.toUtf8() + "\"/></AppConfig>";
    readAppConfig(xml.constData());
    EXPECT_EQ(manager.LastUpdate(), c.expected) << c.name;
  }

  // The last value read is saved after the default locale is switched, and it comes out in the
  // fixed day.month.year form, not the locale's.
  manager.SaveConfig(dataFile);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  pugi::xml_document document;
  readFlushed(document);
  EXPECT_STREQ(document.document_element().child("AppConfig").child("LatestUpdateDate").attribute("Value").value(),
               "07.03.2024");
}

TEST_F(AppManagerTest, AnUnreadableDateOrIntervalIsLoggedAndTheRestStillReads)
{
  // The interval before reading is kept so the test can check an unreadable value leaves it
  // unchanged.
  const int interval = manager.UpdateRetryInterval();
  readAppConfig(R"(<AppConfig><LatestUpdateDate Value="someday"/><AutoUpdateAppInterval Value="often"/>)"
                R"(<ViewStyle Value="COMPACT"/></AppConfig>)");
  // Neither bad value stops the reading: the date stays invalid, the interval keeps its old value,
  // the next variable still reads, and both texts are logged.
  EXPECT_FALSE(manager.LastUpdate().isValid());
  EXPECT_EQ(manager.UpdateRetryInterval(), interval);
  EXPECT_EQ(manager.ConfigValue(QStringLiteral("ViewStyle")), QStringLiteral("COMPACT"));
  EXPECT_TRUE(logText().contains(QStringLiteral("someday")));
  EXPECT_TRUE(logText().contains(QStringLiteral("often")));

  readAppConfig(R"(<AppConfig><AutoUpdateAppInterval Value="60000"/></AppConfig>)");
  EXPECT_EQ(manager.UpdateRetryInterval(), 60000);
}

TEST_F(AppManagerTest, RemovesOnlyTheUpdatesOwnLeftovers)
{
  // File names are appended directly, so the backup folder's path is taken to end with a
  // separator.
  const QString backup = sxFolders::BackupFolder();
  QDir().mkpath(backup);
  const QString first = backup + QStringLiteral("first.bak");
  const QString second = backup + QStringLiteral("second.update");
  const QString homeFile = sxTest::HomeFolder() + QStringLiteral("/notes.bak");
  const QString wrongKind = backup + QStringLiteral("notes.txt");
  for (const QString& file : {first, second, homeFile, wrongKind})
    sxTest::WriteFile(file, "x");

  // two elements: only the first in the document goes, one file per start
  readAppConfig(QStringLiteral("<AppConfig><RemoveBakFileAfterUpdate Value=\"%1\"/>"
                               "<RemoveBakFileAfterUpdate Value=\"%2\"/></AppConfig>")
                  .arg(first, second)
                  .toUtf8()
                  .constData());
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_TRUE(QFileInfo::exists(second));
  // After handling it, the variable is not kept among the config variables.
  EXPECT_FALSE(manager.ConfigValue(QStringLiteral("RemoveBakFileAfterUpdate")));

  // what a data file from elsewhere names outside the program's own folders stays
  for (const QString& file : {homeFile, wrongKind, backup + QStringLiteral("../../notes.bak")}) {
    readAppConfig(
      QStringLiteral("<AppConfig><RemoveBakFileAfterUpdate Value=\"%1\"/></AppConfig>").arg(file).toUtf8().constData());
    EXPECT_FALSE(manager.ConfigValue(QStringLiteral("RemoveBakFileAfterUpdate"))) << file.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("RemoveBakFileAfterUpdate ignored: ") + file)) << file.toStdString();
  }
  // Neither a file outside the backup folder nor one of another extension is removed, nor is a
  // path that climbs out of the folder with "..".
  EXPECT_TRUE(QFileInfo::exists(homeFile));
  EXPECT_TRUE(QFileInfo::exists(wrongKind));
}

TEST_F(AppManagerTest, ACompletedUpdateMarksTheNextStartAndRestartsByTheTimer)
{
  int saveRequests = 0;
  manager.SetOnSaveConfigRequired([&saveRequests](TsxCustomAppManager*) { ++saveRequests; });
  manager.SetConfigValue(QStringLiteral("AppShellLinkCreated"), QStringLiteral("true"));
  // The empty path given next does not replace this one, as the variable checked below shows.
  manager.DeleteFileAfterRestart(QStringLiteral("/opt/tallyra/Tallyra.exe.bak"));
  manager.DeleteFileAfterRestart(QString());

  // A completed update clears the launcher note so the next start writes it again, asks for
  // exactly one save, and starts the restart timer.
  manager.AppUpdaterRefreshed();
  EXPECT_FALSE(manager.ConfigValue(QStringLiteral("AppShellLinkCreated")));
  EXPECT_EQ(manager.ConfigValue(QStringLiteral("RemoveBakFileAfterUpdate")), QStringLiteral("/opt/tallyra/Tallyra.exe.bak"));
  EXPECT_EQ(saveRequests, 1);
  EXPECT_TRUE(manager.RestartTimer().isActive());
  // QTimer intervals are in milliseconds, so the restart waits 30 minutes.
  EXPECT_EQ(manager.RestartTimer().interval(), 1800000);

  // asking for the immediate restart while the timer runs restarts at once
  manager.SetImmediateRestartAfterUpdate(true);
  EXPECT_FALSE(manager.RestartTimer().isActive());
  // The restart arrives as a posted message, which only reaches the receiver once posted events
  // are sent.
  QCoreApplication::sendPostedEvents(&window.Receiver);
  EXPECT_EQ(window.Receiver.Messages, (std::vector<quint32>{1575}));
}

TEST_F(AppManagerTest, ARefusedRestartLeavesTheTimerOffAndPostsNothing)
{
  manager.SetOnRestartAfterUpdate([](bool& ACanRestart) { ACanRestart = false; });
  manager.AppUpdaterRefreshed();
  // With the handler refusing, even the timer's elapsed path starts no timer and posts no message.
  manager.RestartTimerElapsed();
  EXPECT_FALSE(manager.RestartTimer().isActive());
  QCoreApplication::sendPostedEvents(&window.Receiver);
  EXPECT_TRUE(window.Receiver.Messages.empty());
}

// The user's check is told how it ended: each way it can end, through the real updater
// against a local update server (or a port where nothing listens), told once.
TEST_F(AppManagerTest, TheUsersUpdateCheckIsToldHowItEndedOnce)
{
  using R = TsxCustomAppManager::TsxUpdateCheckResult;
  using sxTest::TsxTestHttpServer;
  // The running program's own version must parse; the newer one is the same with its build raised
  // by one.
  const auto own = TsxFileVersionNumber::CreateFromString(sxAppSingleInstance::GetAppVersion());
  ASSERT_TRUE(own);
  const QByteArray newer =
    TsxFileVersionNumber(own->Major(), own->Minor(), own->Release(), own->Build() + 1).AsString().toLatin1();
  struct TsxCase
  {
    const char* Name;
    TsxTestHttpServer::Scheme Scheme;
    bool Offline;
    QByteArray Published;
    R Result;
    QString Details; // contained in the details
  };
  const TsxCase cases[] = {
    {"nothing listens: no connection", TsxTestHttpServer::Scheme::Https, true, own->AsString().toLatin1(),
     R::ucrNoInternet, QString()},
    {"the same version: up to date", TsxTestHttpServer::Scheme::Https, false, own->AsString().toLatin1(),
     R::ucrUpToDate, QString()},
    {"a newer version: its download starts", TsxTestHttpServer::Scheme::Https, false, newer, R::ucrDownloading,
     QString::fromLatin1(newer)},
    {"a server that proves nothing: failed, with why", TsxTestHttpServer::Scheme::Http, false,
     own->AsString().toLatin1(), R::ucrFailed, QStringLiteral("https://")},
    {"a version that does not read: failed", TsxTestHttpServer::Scheme::Https, false, "not a version", R::ucrFailed,
     QString()},
  };
  // a program file of its own: a download that started must not touch the test binary
  const QString program = sxTest::HomeFolder() + QStringLiteral("/programs/Tallyra.exe");
  // The updater points at a copy in the test's home, and each case checks that this copy keeps its
  // old content.
  QDir().mkpath(QFileInfo(program).absolutePath());
  sxTest::WriteFile(program, "old build");
  manager.AppUpdater().SetAppFileName(program);
  for (const TsxCase& c : cases) {
    // A fresh server per case serves the published version text at the path the updater asks for.
    TsxTestHttpServer server(c.Scheme);
    server.SetBody("/download/latest/Tallyra.exe.version.txt", c.Published + "\r\n");
    TsxWebDownloader::SetServerAddress(
      c.Offline ? QStringLiteral("https://127.0.0.1:%1").arg(TsxTestHttpServer::ClosedPort()) : server.BaseUrl());
    TsxWebDownloader::SetCAFile(server.CAFile());

    std::vector<std::pair<R, QString>> told;
    // The awaiting handler is registered for one check; the second StartUpdate below runs with
    // nobody awaiting.
    manager.AwaitUpdateCheckResult(
      [&told](R AResult, const QString& ADetails) { told.emplace_back(AResult, ADetails); });
    manager.StartUpdate(true);
    const auto ended = [this, &told] { return !manager.AppUpdater().UpdateSessionActive() && !told.empty(); };
    EXPECT_TRUE(sxMainThread::WaitUntil(ended, 20000)) << c.Name;
    EXPECT_TRUE(manager.WaitForAppUpdateComplete()) << c.Name;
    // a later check nobody awaits tells nothing more
    manager.StartUpdate(true);
    EXPECT_TRUE(manager.WaitForAppUpdateComplete()) << c.Name;
    // A short wait lets any late report arrive before the count of reports is checked.
    sxMainThread::WaitUntil([] { return false; }, 50);

    ASSERT_EQ(told.size(), 1U) << c.Name;
    EXPECT_EQ(told[0].first, c.Result) << c.Name;
    // A failed case with empty Details matches any details, since every string contains the empty
    // string.
    if (c.Details.isEmpty() && c.Result != R::ucrFailed)
      EXPECT_TRUE(told[0].second.isEmpty()) << c.Name << ": " << told[0].second.toStdString();
    else
      EXPECT_TRUE(told[0].second.contains(c.Details)) << c.Name << ": " << told[0].second.toStdString();
    EXPECT_EQ(QString::fromUtf8(sxTest::ReadFile(program)), QStringLiteral("old build")) << c.Name;
  }
  // The server address and CA file are cleared so no later test uses this server.
  TsxWebDownloader::SetServerAddress(QString());
  TsxWebDownloader::SetCAFile(QString());
}

} // namespace
