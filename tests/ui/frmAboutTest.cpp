// The about window: what "Обновить" comes to, what the window shows and where it opens from
// (the about action and the window menu's item).

#include "app/sxMoneyAppManager.h"
#include "online/sxWebDownloader.h"
#include "platform/sxMainThread.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "ui/sxAppSysMenu.h"
#include "ui/sxMainActions.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Removes the test's runner and URL opener whatever happens.
struct TsxAboutHooks
{
  // Empties both hooks when it goes out of scope, so a later window never calls a lambda that
  // holds this test's dead locals, even when an ASSERT leaves the test early.
  ~TsxAboutHooks()
  {
    TfrmAbout::SetRunner({});
    TfrmAbout::SetUrlOpener({});
  }
};

} // namespace

TEST(frmAbout, TheUpdateCheckStartsOnlyWhenNothingIsRunningAndTheProgramIsNotUpdatedYet)
{
  using sxAbout::TsxUpdateCheck;
  // Each case fixes the four answers the target gives (updated, server, checking, downloading),
  // the decision UpdateCheckOf must return, and the callbacks CheckForUpdate must make, in order.
  struct TsxCase
  {
    const char* Name;
    bool Updated;
    bool Server;
    bool Checking;
    bool Downloading;
    TsxUpdateCheck Check;
    const char* Steps;
  };
  // The rows fix the precedence. Already updated beats a missing server and any running check or
  // download. A running check beats a running download. A forced check starts only when nothing
  // holds. The launcher refresh comes first in every row, and a running download gets no "await".
  const TsxCase cases[] = {
    {"none running: a forced check starts", false, true, false, false, TsxUpdateCheck::ucStart,
     "launcher, await, start, check started"},
    {"a check running: not started twice, its result told", false, true, true, false, TsxUpdateCheck::ucCheckRunning,
     "launcher, await, check started"},
    {"a download running: nothing started", false, true, false, true, TsxUpdateCheck::ucDownloadRunning,
     "launcher, check started"},
    {"a check and a download", false, true, true, true, TsxUpdateCheck::ucCheckRunning,
     "launcher, await, check started"},
    {"already updated: only the restart is told", true, true, false, false, TsxUpdateCheck::ucAlreadyUpdated,
     "launcher, updated"},
    {"already updated wins over a check running", true, true, true, true, TsxUpdateCheck::ucAlreadyUpdated,
     "launcher, updated"},
    {"no update server: only that is told, nothing starts", false, false, false, false, TsxUpdateCheck::ucNoServer,
     "launcher, no server"},
    {"already updated in a build without a server", true, false, false, false, TsxUpdateCheck::ucAlreadyUpdated,
     "launcher, updated"},
  };
  for (const TsxCase& c : cases) {
    // The pure decision is checked first; the same four inputs then drive CheckForUpdate through
    // the callbacks, and the joined names must match Steps exactly.
    EXPECT_EQ(sxAbout::UpdateCheckOf(c.Updated, c.Server, c.Checking, c.Downloading), c.Check) << c.Name;
    QStringList steps;
    sxAbout::TsxUpdateCheckTarget target;
    // Every action callback appends its own name to steps, so the joined list shows both which
    // callbacks ran and their order.
    target.RefreshShellLinkFile = [&steps] { steps << QStringLiteral("launcher"); };
    target.AppUpdated = [&c] { return c.Updated; };
    target.HasUpdateServer = [&c] { return c.Server; };
    target.CheckingForUpdate = [&c] { return c.Checking; };
    target.AppUpdateInProgress = [&c] { return c.Downloading; };
    target.StartForcedUpdate = [&steps] { steps << QStringLiteral("start"); };
    // Only records that a route was asked for and drops it; the next test is the one that delivers
    // a result through it.
    target.AwaitResult = [&steps](const sxAbout::TsxResultRoute&) { steps << QStringLiteral("await"); };
    target.NotifyAppUpdated = [&steps] { steps << QStringLiteral("updated"); };
    target.NotifyNoUpdateServer = [&steps] { steps << QStringLiteral("no server"); };
    target.NotifyUpdateCheckStarted = [&steps] { steps << QStringLiteral("check started"); };
    sxAbout::CheckForUpdate(target);
    EXPECT_EQ(steps.join(QStringLiteral(", ")), QString::fromUtf8(c.Steps)) << c.Name;
  }
}

// The check's result comes when the check starts, while the box saying it started is open (a
// modal box handles events) or after that box has closed: it is told after that box in every
// case, never over it.
TEST(frmAbout, TheResultIsToldAfterTheBoxSayingThatTheCheckStarted)
{
  enum class TsxWhen : std::uint8_t
  {
    wStarting,
    wBoxOpen,
    wLater
  };
  // There are three moments the result can come: inside StartForcedUpdate, inside the started box
  // while it is open, or after CheckForUpdate has returned.
  for (const TsxWhen when : {TsxWhen::wStarting, TsxWhen::wBoxOpen, TsxWhen::wLater}) {
    SCOPED_TRACE(static_cast<int>(when));
    QStringList boxes;
    bool open = false;
    sxAbout::TsxResultRoute route;
    // Delivers the result through the route CheckForUpdate handed to AwaitResult; the text it
    // pushes records whether the started box was open at that moment.
    const auto result = [&] {
      route([&] { boxes << (open ? QStringLiteral("result over the open box") : QStringLiteral("result")); });
    };
    sxAbout::TsxUpdateCheckTarget target;
    target.RefreshShellLinkFile = [] {};
    target.AppUpdated = [] { return false; };
    target.HasUpdateServer = [] { return true; };
    target.CheckingForUpdate = [] { return false; };
    target.AppUpdateInProgress = [] { return false; };
    // The route is kept so that result() can deliver through it later, whatever the moment.
    target.AwaitResult = [&route](sxAbout::TsxResultRoute ARoute) { route = std::move(ARoute); };
    target.StartForcedUpdate = [&] {
      if (when == TsxWhen::wStarting)
        result();
    };
    target.NotifyAppUpdated = [] {};
    target.NotifyNoUpdateServer = [] {};
    // open is true only while this callback runs; a result delivered here in the wBoxOpen case
    // must be held by the route until after the box has closed.
    target.NotifyUpdateCheckStarted = [&] {
      open = true;
      boxes << QStringLiteral("started");
      if (when == TsxWhen::wBoxOpen)
        result();
      open = false;
    };
    sxAbout::CheckForUpdate(target);
    if (when == TsxWhen::wLater)
      result();
    // The one order is required for all three moments, so the route has to hold back a result that
    // comes before the started box or while it is open.
    EXPECT_EQ(boxes.join(QStringLiteral(", ")).toStdString(), "started, result");
  }
}

namespace {

// Message boxes that stay open, handling events, until the update check has ended: as a modal
// box does while the user reads it.
class TsxModalBoxes : public IsxMessageBoxPresenter
{
public:
  explicit TsxModalBoxes(TsxCustomAppManager& AApp) : FApp(AApp) {}
  // Stands in for a modal box. It waits up to 20 seconds for the manager to report that the check
  // ended, pumps 20 more event rounds so queued work runs while the box still counts as open, and
  // only then records the close.
  int Show(const QString& AText, const QString& /*ACaption*/, unsigned /*AFlags*/) override
  {
    Shown << QStringLiteral("open: ") + AText;
    sxMainThread::WaitUntil([this] { return !FApp.CheckingForUpdate(); }, 20000);
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents();
    Shown << QStringLiteral("closed: ") + AText;
    // Every box is closed with OK, whatever its flags.
    return IDOK;
  }
  QStringList Shown;

private:
  TsxCustomAppManager& FApp;
};

} // namespace

// "Обновить" with no connection: the user is told the check started and, once that box has
// closed, that it could not be made, through the program's message boxes.
TEST(frmAbout, TheUserIsToldThatTheCheckFoundNoConnection)
{
  TsxCustomAppManager app;
  app.init();
  auto boxes = std::make_shared<TsxModalBoxes>(app);
  sxMessageBox::SetPresenter(boxes);
  // A loopback port with nothing listening makes the check fail for lack of a connection, without
  // reaching any real server.
  TsxWebDownloader::SetServerAddress(
    QStringLiteral("https://127.0.0.1:%1").arg(sxTest::TsxTestHttpServer::ClosedPort()));
  sxAbout::CheckForUpdate(sxAbout::UpdateCheckTarget(app));
  // Four entries, an open and a close for each of the two boxes, mean both boxes ran to the end.
  EXPECT_TRUE(sxMainThread::WaitUntil([&boxes] { return boxes->Shown.size() >= 4; }, 20000));
  EXPECT_TRUE(app.WaitForAppUpdateComplete());
  // Clears the address before teardown, so later tests do not start with this closed port.
  TsxWebDownloader::SetServerAddress(QString());
  app.teardown();
  const QString started = QStringLiteral("Проверка наличия обновления программы запущена.");
  const QString failed = QStringLiteral("Не удалось проверить наличие обновления: нет подключения к интернету.");
  // The exact sequence requires the failure box to open only after the started box has closed,
  // never nested inside it.
  EXPECT_EQ(boxes->Shown.join(QLatin1Char('\n')).toStdString(),
            QStringList({QStringLiteral("open: ") + started, QStringLiteral("closed: ") + started,
                         QStringLiteral("open: ") + failed, QStringLiteral("closed: ") + failed})
              .join(QLatin1Char('\n'))
              .toStdString());
}

// A build that names no update server: "Обновить" says so, asks nothing of the network and
// does not claim a check started.
TEST(frmAbout, ABuildWithoutAnUpdateServerSaysThatNoneIsSet)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TsxCustomAppManager app;
  app.init();
  // An empty address is how a build with no update server is simulated.
  TsxWebDownloader::SetServerAddress(QString());
  sxAbout::CheckForUpdate(sxAbout::UpdateCheckTarget(app));
  // Pumps 20 event rounds so that anything CheckForUpdate queued has run before the state is
  // checked.
  for (int i = 0; i < 20; ++i)
    QCoreApplication::processEvents();
  // No check may be running: nothing was started.
  EXPECT_FALSE(app.CheckingForUpdate());
  EXPECT_TRUE(app.WaitForAppUpdateComplete());
  app.teardown();
  QStringList texts;
  for (const auto& box : boxes->Boxes)
    texts << box.Text + QStringLiteral(" | ") + box.Caption + QStringLiteral(" | ") + QString::number(box.Flags);
  // Exactly one box is expected; its flags are compared as a number, so any change of icon or
  // buttons breaks this line.
  EXPECT_EQ(texts.join(QLatin1Char('\n')).toStdString(),
            "Не удалось проверить наличие обновления: в этой сборке программы не задан сервер обновлений. | "
            "Уведомление | 48");
}

TEST(frmAbout, TheWindowShowsTheVersionOpensTheSiteAndItsButtonAsksForTheCheck)
{
  // Declared before the form, so it is destroyed after it, and the hooks stay set for the window's
  // whole life.
  const TsxAboutHooks hooks;
  QList<QUrl> opened;
  // The opener records each URL instead of launching it, so clicks can be counted.
  TfrmAbout::SetUrlOpener([&opened](const QUrl& AUrl) { opened << AUrl; });
  TfrmAbout form;
  int checks = 0;
  form.SetOnCheckForUpdate([&checks] { ++checks; });
  form.SetVersionText(QStringLiteral("Версия: 1.2.3.4"));
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("О программе"));
  EXPECT_EQ(form.AppVersion()->text(), QStringLiteral("Версия: 1.2.3.4"));
  EXPECT_EQ(form.SiteLink()->text(), sxAbout::cSiteCaption);
  EXPECT_EQ(sxAbout::cSiteAddress.host(), sxAbout::cSiteCaption);
  EXPECT_EQ(form.CheckForUpdateButton()->text(), QStringLiteral("Обновить"));
  EXPECT_GE(form.width(), 470);
  EXPECT_GE(form.height(), 468);
  // ASSERT because the clicks on the logo below rely on it being shown.
  ASSERT_FALSE(form.Logo()->pixmap().isNull());

  QTest::mouseClick(form.CheckForUpdateButton(), Qt::LeftButton);
  EXPECT_EQ(checks, 1);
  // A left click on the link and one on the logo must each open the site once, giving two entries.
  QTest::mouseClick(form.SiteLink(), Qt::LeftButton);
  QTest::mouseClick(form.Logo(), Qt::LeftButton);
  EXPECT_EQ(opened, (QList<QUrl>{sxAbout::cSiteAddress, sxAbout::cSiteAddress}));
  // A right click on the logo opens nothing, so the count stays at 2.
  QTest::mouseClick(form.Logo(), Qt::RightButton);
  EXPECT_EQ(opened.size(), 2);

  // Escape must reject the dialog and hide it.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
}

TEST(frmAbout, TheAboutActionAndTheWindowMenuOpenItWithTheProgramsVersion)
{
  const TsxAboutHooks hooks;
  auto boxes = sxTest::InstallRecordingMessageBox();
  QStringList shown;
  // The runner replaces showing the window: it records the version label and requires that the
  // window was given a parent.
  TfrmAbout::SetRunner([&shown](TfrmAbout& AForm) {
    shown << AForm.AppVersion()->text();
    EXPECT_NE(AForm.parentWidget(), nullptr);
  });
  TfrmMain form;
  form.show();
  const QString version = QStringLiteral("Версия: ") + form.App()->CurrentVersionText();

  QAction* about = form.Actions()->Action(QStringLiteral("acAbout"));
  ASSERT_NE(about, nullptr);
  about->trigger();
  EXPECT_EQ(shown, QStringList{version});

  // Finds the window menu's item by the command id kept in its action data; if several carry it,
  // the last one wins.
  QAction* item = nullptr;
  for (QAction* action : form.SysMenuPopup()->actions())
    if (action->data().toInt() == sxAppSysMenu::cmdAbout)
      item = action;
  ASSERT_NE(item, nullptr);
  item->trigger();
  QCoreApplication::processEvents(); // the command runs after the menu closed
  EXPECT_EQ(shown, (QStringList{version, version}));
  EXPECT_FALSE(item->isCheckable());
  // Queues No for the first box that closing the main window shows, if any; without a queued
  // answer the recorder would give the default button.
  boxes->Answers = {IDNO};
  form.close();
}
