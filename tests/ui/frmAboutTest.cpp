// The about window: what "Обновить" comes to, what the window shows and where it opens from
// (the about action and the window menu's item).

#include "app/sxMoneyAppManager.h"
#include "online/sxWebDownloader.h"
#include "platform/sxMainThread.h"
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
  struct TsxCase
  {
    const char* Name;
    bool Updated;
    bool Checking;
    bool Downloading;
    TsxUpdateCheck Check;
    const char* Steps;
  };
  const TsxCase cases[] = {
    {"none running: a forced check starts", false, false, false, TsxUpdateCheck::ucStart,
     "launcher, await, start, check started"},
    {"a check running: not started twice, its result told", false, true, false, TsxUpdateCheck::ucCheckRunning,
     "launcher, await, check started"},
    {"a download running: nothing started", false, false, true, TsxUpdateCheck::ucDownloadRunning,
     "launcher, check started"},
    {"a check and a download", false, true, true, TsxUpdateCheck::ucCheckRunning, "launcher, await, check started"},
    {"already updated: only the restart is told", true, false, false, TsxUpdateCheck::ucAlreadyUpdated,
     "launcher, updated"},
    {"already updated wins over a check running", true, true, true, TsxUpdateCheck::ucAlreadyUpdated,
     "launcher, updated"},
  };
  for (const TsxCase& c : cases) {
    EXPECT_EQ(sxAbout::UpdateCheckOf(c.Updated, c.Checking, c.Downloading), c.Check) << c.Name;
    QStringList steps;
    sxAbout::TsxUpdateCheckTarget target;
    target.RefreshShellLinkFile = [&steps] { steps << QStringLiteral("launcher"); };
    target.AppUpdated = [&c] { return c.Updated; };
    target.CheckingForUpdate = [&c] { return c.Checking; };
    target.AppUpdateInProgress = [&c] { return c.Downloading; };
    target.StartForcedUpdate = [&steps] { steps << QStringLiteral("start"); };
    target.AwaitResult = [&steps] { steps << QStringLiteral("await"); };
    target.NotifyAppUpdated = [&steps] { steps << QStringLiteral("updated"); };
    target.NotifyUpdateCheckStarted = [&steps] { steps << QStringLiteral("check started"); };
    sxAbout::CheckForUpdate(target);
    EXPECT_EQ(steps.join(QStringLiteral(", ")), QString::fromUtf8(c.Steps)) << c.Name;
  }
}

// "Обновить" with no connection: the user is told the check started and then that it could
// not be made, through the program's message boxes.
TEST(frmAbout, TheUserIsToldThatTheCheckFoundNoConnection)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TsxCustomAppManager app;
  app.init();
  TsxWebDownloader::SetServerAddress(
    QStringLiteral("https://127.0.0.1:%1").arg(sxTest::TsxTestHttpServer::ClosedPort()));
  sxAbout::CheckForUpdate(sxAbout::UpdateCheckTarget(app));
  EXPECT_TRUE(sxMainThread::WaitUntil([&boxes] { return boxes->Boxes.size() >= 2; }, 20000));
  EXPECT_TRUE(app.WaitForAppUpdateComplete());
  TsxWebDownloader::SetServerAddress(QString());
  app.teardown();
  QStringList texts;
  for (const auto& box : boxes->Boxes)
    texts << box.Text + QStringLiteral(" | ") + box.Caption + QStringLiteral(" | ") + QString::number(box.Flags);
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Проверка наличия обновления программы запущена. | Уведомление | 64"),
                                QStringLiteral("Не удалось проверить наличие обновления: нет подключения к "
                                               "интернету. | Уведомление | 48")}));
}

TEST(frmAbout, TheWindowShowsTheVersionOpensTheSiteAndItsButtonAsksForTheCheck)
{
  const TsxAboutHooks hooks;
  QList<QUrl> opened;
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
  ASSERT_FALSE(form.Logo()->pixmap().isNull());

  QTest::mouseClick(form.CheckForUpdateButton(), Qt::LeftButton);
  EXPECT_EQ(checks, 1);
  QTest::mouseClick(form.SiteLink(), Qt::LeftButton);
  QTest::mouseClick(form.Logo(), Qt::LeftButton);
  EXPECT_EQ(opened, (QList<QUrl>{sxAbout::cSiteAddress, sxAbout::cSiteAddress}));
  QTest::mouseClick(form.Logo(), Qt::RightButton);
  EXPECT_EQ(opened.size(), 2);

  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
}

TEST(frmAbout, TheAboutActionAndTheWindowMenuOpenItWithTheProgramsVersion)
{
  const TsxAboutHooks hooks;
  auto boxes = sxTest::InstallRecordingMessageBox();
  QStringList shown;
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

  QAction* item = nullptr;
  for (QAction* action : form.SysMenuPopup()->actions())
    if (action->data().toInt() == sxAppSysMenu::cmdAbout)
      item = action;
  ASSERT_NE(item, nullptr);
  item->trigger();
  QCoreApplication::processEvents(); // the command runs after the menu closed
  EXPECT_EQ(shown, (QStringList{version, version}));
  EXPECT_FALSE(item->isCheckable());
  boxes->Answers = {IDNO};
  form.close();
}
