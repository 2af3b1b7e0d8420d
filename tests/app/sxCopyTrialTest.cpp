// The trial of a copy of the data file: only a trial that says its verdict gives one; a crash, a
// trial that hangs, says nothing or cannot start gives none. The trial keeps to its folder, ends
// with the program that started it, and its folder goes (at the latest, at the next start).

#include "app/sxBackupService.h"
#include "app/sxCopyTrial.h"

#include "support/sxTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString homeParent()
{
  return sxTest::HomeFolder() + QStringLiteral("/Data");
}

QStringList trialFolders()
{
  return QDir(homeParent()).entryList({sxCopyTrial::cHomePrefix + QLatin1Char('*')},
                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A program that plays the trial: a shell script of the given body.
QString trialProgram(const QByteArray& ABody)
{
  const QString program = sxTest::HomeFolder() + QStringLiteral("/trial.sh");
  sxTest::WriteFile(program, "#!/bin/sh\n" + ABody + "\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return program;
}

QString copyToJudge()
{
  const QString file = sxTest::HomeFolder() + QStringLiteral("/Backup/2024-06-19 10.00.00/iCurrentUserData.idt");
  sxTest::WriteFile(file, "the user's data");
  return file;
}

bool processAlive(pid_t APid)
{
  return ::kill(APid, 0) == 0;
}

TEST(CopyTrial, OnlyATrialThatSaysItsVerdictGivesOne)
{
  struct Case
  {
    const char* Name;
    QByteArray Body; // empty: the program cannot be started
    TsxCopyVerdict Verdict;
    TsxTrialEnd End;
  };
  // Every place a trial could write to lies in its own folder (its working folder).
  const QByteArray inItsFolder =
    "for v in \"$HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_DATA_HOME\" \"$XDG_CACHE_HOME\" \"$XDG_STATE_HOME\" \"$TMPDIR\" "
    "\"$XDG_RUNTIME_DIR\" \"$XDG_DOCUMENTS_DIR\"; do case \"$v\" in \"$PWD\"|\"$PWD\"/*) ;; *) exit 1;; esac; done\n";
  const Case cases[] = {
    {"loads", "echo 'TRIAL loaded'", TsxCopyVerdict::cvLoads, TsxTrialEnd::teAnswered},
    {"does not load", "echo 'TRIAL not loaded'; exit 1", TsxCopyVerdict::cvDoesNotLoad, TsxTrialEnd::teAnswered},
    {"a newer program's copy", "echo 'TRIAL newer program'; exit 1", TsxCopyVerdict::cvNewerProgram, TsxTrialEnd::teAnswered},
    {"its copy and every folder it may write to are its own",
     inItsFolder + "test \"$2\" = \"$PWD/iCurrentUserData.idt\" && cmp -s \"$2\" \"$HOME/../../Backup/2024-06-19 "
                   "10.00.00/iCurrentUserData.idt\" && echo 'TRIAL loaded'",
     TsxCopyVerdict::cvLoads, TsxTrialEnd::teAnswered},
    {"crashes", "kill -SEGV $$", TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teNoAnswer},
    {"crashes after it said it loaded", "echo 'TRIAL loaded'; kill -KILL $$", TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teNoAnswer},
    {"says nothing", "exit 0", TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teNoAnswer},
    {"hangs", "exec sleep 30", TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teOutOfTime},
    {"cannot start", "", TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teNotStarted},
  };
  const QString copy = copyToJudge();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString program = c.Body.isEmpty() ? sxTest::HomeFolder() + QStringLiteral("/replaced-by-an-update")
                                             : trialProgram(c.Body);
    QElapsedTimer took;
    took.start();
    const TsxTrialOutcome outcome = sxCopyTrial::Try(program, copy, homeParent(), 1500);
    EXPECT_EQ(outcome.Verdict, c.Verdict);
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_LT(took.elapsed(), 12000);
    EXPECT_EQ(trialFolders(), QStringList());
  }
}

// The header alone answers only for a copy whose root names one program: a version written
// twice makes the file damaged (the load refuses it), and what the trial says of it stands,
// for the thinning as for the restore; whichever copy is the newer one.
TEST(CopyTrial, TheHeaderTellsANewerProgramOnlyWhenItNamesOneVersion)
{
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct
  {
    const char* Name;
    const char* Root;
    bool Newer;
  } cases[] = {
    {"this program", "<TallyraFile AppVersionNumber=\"1.0.0.1\">", false},
    {"a newer program", "<TallyraFile AppVersionNumber=\"99.0.0.0\">", true},
    {"a newer program among other attributes", "<TallyraFile a=\"1\"\n AppVersionNumber = '99.0.0.0' b=\"2\">", true},
    {"the version twice, the newer last", "<TallyraFile AppVersionNumber=\"1.0.0.1\" AppVersionNumber=\"99.0.0.0\">",
     false},
    {"the version twice, the newer first", "<TallyraFile AppVersionNumber=\"99.0.0.0\" AppVersionNumber=\"1.0.0.1\">",
     false},
    {"the newer version twice", "<TallyraFile AppVersionNumber=\"99.0.0.0\" AppVersionNumber=\"99.0.0.0\">", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = folder.filePath(QStringLiteral("iCurrentUserData.idt"));
    sxTest::WriteFile(file, QByteArray(c.Root) + "<Header><FileFormat FormatVersion=\"2020377\"/></Header></TallyraFile>");
    EXPECT_EQ(sxCopyTrial::WrittenByNewerProgram(file), c.Newer);
  }
}

TEST(CopyTrial, TheTimeLimitFitsTheFile)
{
  // A 150,000-operation file (about 6 MB) loads in about two seconds.
  EXPECT_GE(sxCopyTrial::TimeLimitMs(6 << 20), 20000);
  EXPECT_LE(sxCopyTrial::TimeLimitMs(6 << 20), 120000);
  EXPECT_LT(sxCopyTrial::TimeLimitMs(1 << 20), sxCopyTrial::TimeLimitMs(60 << 20));
}

// While the trial runs, the window is painted and answers: a box says what goes on, and its
// "Отмена" ends the trial at once, without a verdict.
TEST(CopyTrial, TheBoxWhileATrialRunsCancelsIt)
{
  const QString copy = copyToJudge();
  const QString program = trialProgram("exec sleep 30");
  QWidget window;
  window.show();
  int eventsWhileWaiting = 0;
  QString boxText;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    ++eventsWhileWaiting;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QProgressDialog*>(widget); box && box->isVisible() && eventsWhileWaiting > 5) {
        boxText = box->labelText();
        for (QPushButton* button : box->findChildren<QPushButton*>())
          if (button->text() == QStringLiteral("Отмена"))
            button->click();
      }
  });
  ticks.start(20);
  QElapsedTimer took;
  took.start();
  const TsxTrialOutcome outcome = sxCopyTrial::Try(program, copy, homeParent(), 30000, &window);
  EXPECT_EQ(outcome.Verdict, TsxCopyVerdict::cvNoVerdict);
  EXPECT_EQ(outcome.End, TsxTrialEnd::teCancelled);
  EXPECT_LT(took.elapsed(), 10000);
  EXPECT_GT(eventsWhileWaiting, 5);
  EXPECT_FALSE(boxText.isEmpty());
  EXPECT_EQ(trialFolders(), QStringList());
}

// The sweep of a start never takes the folder of a trial this program is running.
TEST(CopyTrial, TheSweepLeavesARunningTrialsFolder)
{
  const QString copy = copyToJudge();
  QDir().mkpath(homeParent() + QLatin1Char('/') + sxCopyTrial::cHomePrefix + QStringLiteral("cutshort"));
  TsxCopyTrialRun run(trialProgram("exec sleep 30"), copy, homeParent(), 30000);
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(trialFolders().size(), 2);
  sxCopyTrial::RemoveLeftoverHomes(homeParent());
  ASSERT_EQ(trialFolders().size(), 1);
  EXPECT_FALSE(trialFolders().contains(sxCopyTrial::cHomePrefix + QStringLiteral("cutshort")));
  run.Cancel();
  EXPECT_EQ(trialFolders(), QStringList());
}

// The program is killed while its trial runs: the trial ends with it, and the next start
// removes the trial's folder (the copy of the user's data in it) before anything else.
TEST(CopyTrial, NoTrialOutlivesTheProgramAndTheNextStartRemovesItsFolder)
{
  const QString pidFile = sxTest::HomeFolder() + QStringLiteral("/trial.pid");
  const QString program = trialProgram("echo $$ > '" + QFile::encodeName(pidFile) + "'; exec sleep 60");
  const QString copy = copyToJudge();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    sxCopyTrial::Judge(program, copy, homeParent(), 60000);
    ::_exit(0);
  }
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(pidFile) && waited.elapsed() < 10000)
    QThread::msleep(10);
  QThread::msleep(50);
  const pid_t trial = sxTest::ReadFile(pidFile).trimmed().toInt();
  ASSERT_GT(trial, 0);
  ASSERT_TRUE(processAlive(trial));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  waited.restart();
  while (processAlive(trial) && waited.elapsed() < 5000) {
    ::waitpid(trial, nullptr, WNOHANG); // reaped here once it is orphaned to us (a subreaper)
    QThread::msleep(10);
  }
  EXPECT_FALSE(processAlive(trial)) << "the trial outlived the program";
  ASSERT_EQ(trialFolders().size(), 1) << "the kill left no folder: nothing was tried";

  // the next start
  TsxCustomBackupService backups;
  backups.SetBackupRootFolder(sxTest::HomeFolder() + QStringLiteral("/Backup/"));
  EXPECT_FALSE(backups.PutBackInterruptedRestore(homeParent() + QStringLiteral("/iCurrentUserData.idt")));
  EXPECT_EQ(trialFolders(), QStringList());
}

} // namespace
