// The main window's start and close decisions: the start period, the unsaved-changes
// question, the closing steps that each log their own failure, and the restart.

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "support/sxTestSupport.h"
#include "ui/frmErrMsg.h"
#include "ui/sxMainFormSteps.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace sxMainFormSteps;

namespace {

QString LogText()
{
  // The whole log is read each time; callers look for messages unique to their step, or compare
  // against text read before, so earlier tests' entries do no harm.
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

} // namespace

// On 15 Feb the year before still opens on December, while by 1 Mar it opens on no period, as does
// an older year even in January. In the all-years mode the period is today's year, 2024, not a
// month.
TEST(sxMainFormSteps, SelectStartPeriod)
{
  struct Case
  {
    const char* Name;
    int Year;
    bool AllYears;
    QDate Today;
    std::optional<int> Period;
  };
  const std::vector<Case> cases = {
    {"current year: current month", 2024, false, QDate(2024, 6, 20), 6},
    {"previous year on 15 Feb: December", 2023, false, QDate(2024, 2, 15), 12},
    {"previous year on 1 Mar: none", 2023, false, QDate(2024, 3, 1), std::nullopt},
    {"older year in January: none", 2022, false, QDate(2024, 1, 10), std::nullopt},
    {"all years: current year", 0, true, QDate(2024, 6, 20), 2024},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SelectStartPeriod(c.Year, c.AllYears, c.Today), c.Period) << c.Name;
}

TEST(sxMainFormSteps, AskSaveChanges)
{
  // Work typed before a load failed (a past year found damaged after the first paint) cannot be
  // written without wiping what was not read: the question says so and that the file is as it
  // was, writes nothing whatever the answer, and lets the user stay.
  const QString cannotSave =
    "Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.\r\n\r\nФайл данных остался "
    "прежним: внесённых изменений в нём нет, и без сохранения они будут потеряны.\r\n\r\nПродолжить без "
    "сохранения изменений?";
  struct Case
  {
    const char* Name;
    bool Changed;
    bool LoadOK;
    int Answer;
    bool Result;
    int Boxes;
    QString Done; // "all", "config", "cancel" or ""
    bool SaveFails = false; // "Да" cannot write the file (a full disk, a folder gone)
  };
  // SaveFails stays false except in the last case, where the "all" save throws.
  const std::vector<Case> cases = {
    {"nothing changed: no question", false, true, IDYES, true, 0, ""},
    {"data did not load, nothing changed: no question", false, false, IDOK, true, 0, ""},
    {"yes saves everything", true, true, IDYES, true, 1, "all"},
    {"no saves configuration only", true, true, IDNO, true, 1, "config"},
    {"cancel keeps the window", true, true, IDCANCEL, false, 1, "cancel"},
    {"changes over a failed load: going on writes nothing", true, false, IDOK, true, 1, ""},
    {"changes over a failed load: cancel keeps the window", true, false, IDCANCEL, false, 1, "cancel"},
    {"yes whose save fails is told and keeps the window", true, true, IDYES, false, 1, "cancel", true},
  };
  for (const auto& c : cases) {
    // A fresh recording box per case; its Answers list supplies the button the shown box returns.
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = {c.Answer};
    QString done;
    QStringList told;
    // The five callbacks in order: has anything changed, did the load succeed, save everything
    // (marks "all" and may throw), save the configuration only, and the teller that receives a
    // failed save's exception.
    TsxSaveChangesTarget target{[&] { return c.Changed; }, [&] { return c.LoadOK; },
                                [&] {
                                  done = "all";
                                  if (c.SaveFails)
                                    throw std::runtime_error("disk full");
                                },
                                [&] { done = "config"; }, [&](const std::exception& AError) { told << AError.what(); }};
    // The cancel callback must always receive false and marks "cancel". In the failing-save case
    // Done ends as "cancel" although "all" was set first, so the cancel runs after the save threw
    // and the window is kept.
    const bool result = AskSaveChanges(target, [&](bool AValue) {
      EXPECT_FALSE(AValue);
      done = "cancel";
    });
    EXPECT_EQ(result, c.Result) << c.Name;
    EXPECT_EQ(told, c.SaveFails ? QStringList{"disk full"} : QStringList()) << c.Name;
    // ASSERT rather than EXPECT, since the checks below index Boxes[0].
    ASSERT_EQ(int(boxes->Boxes.size()), c.Boxes) << c.Name;
    EXPECT_EQ(done, c.Done) << c.Name;
    // Two forms of question: after a good load the yes/no/cancel question with Yes as default;
    // after a failed load the warning with OK/Cancel and Cancel as default, whose OK writes
    // nothing.
    if (c.Boxes == 1 && c.LoadOK) {
      EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
      EXPECT_EQ(boxes->Boxes[0].Caption, "Подтверждение");
      EXPECT_EQ(boxes->Boxes[0].Flags, sxMB::YESNOCANCEL | sxMB::ICONQUESTION | sxMB::DEFBUTTON1);
    } else if (c.Boxes == 1) {
      EXPECT_EQ(boxes->Boxes[0].Text, cannotSave) << c.Name;
      EXPECT_EQ(boxes->Boxes[0].Caption, "Подтверждение") << c.Name;
      EXPECT_EQ(boxes->Boxes[0].Flags, sxMB::OKCANCEL | sxMB::ICONWARNING | sxMB::DEFBUTTON2) << c.Name;
    }
  }
  // Without a teller the failed save raises to whoever asked, and nothing is answered.
  auto boxes = sxTest::InstallRecordingMessageBox();
  boxes->Answers = {IDYES};
  bool cancelled = false;
  TsxSaveChangesTarget untold{
    [] { return true; }, [] { return true; }, [] { throw std::runtime_error("disk full"); }, [] {}, {}};
  // With no teller the save's exception escapes AskSaveChanges itself, and the cancel callback is
  // never reached.
  EXPECT_THROW(AskSaveChanges(untold, [&](bool) { cancelled = true; }), std::runtime_error);
  EXPECT_FALSE(cancelled);
}

// The close and the restart after an update write the configuration after the question only
// when the answer did not write it.
TEST(sxMainFormSteps, TheStepsAfterTheQuestionSaveTheConfigurationOnlyWhenTheAnswerDidNot)
{
  // NothingAsked and Dropped still need the configuration written. Saved and ConfigSaved already
  // wrote it, and Cancelled and SaveFailed keep the window open, so the steps write nothing for
  // them.
  const struct
  {
    TsxSaveChangesOutcome Outcome;
    bool SavesConfig;
  } cases[] = {
    {TsxSaveChangesOutcome::scoNothingAsked, true}, {TsxSaveChangesOutcome::scoSaved, false},
    {TsxSaveChangesOutcome::scoConfigSaved, false}, {TsxSaveChangesOutcome::scoDropped, true},
    {TsxSaveChangesOutcome::scoCancelled, false},   {TsxSaveChangesOutcome::scoSaveFailed, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StepsSaveConfig(c.Outcome), c.SavesConfig) << static_cast<int>(c.Outcome);
}

// A restart after an update asks only when nothing else is asking; a close that goes on drops it.
TEST(sxMainFormSteps, ARestartThatComesDueWaitsForTheQuestionOpenAndGivesWayToTheClose)
{
  const struct
  {
    bool QuestionOpen;
    bool Closing;
    TsxRestartTurn Turn;
  } cases[] = {
    {false, false, TsxRestartTurn::rtAsk},
    {true, false, TsxRestartTurn::rtWait},
    {true, true, TsxRestartTurn::rtDrop},
    {false, true, TsxRestartTurn::rtDrop},
  };
  // Closing drops the restart whether or not a question is open; with no close, an open question
  // makes it wait, and otherwise it asks.
  for (const auto& c : cases)
    EXPECT_EQ(RestartTurn(c.QuestionOpen, c.Closing), c.Turn) << c.QuestionOpen << c.Closing;
}

TEST(sxMainFormSteps, EachClosingStepLogsItsFailureAndTheNextRuns)
{
  const QStringList prefixes = {"Stop updating error: ", "Save config on close error: ",
                                "Clear file cache on close error: ", "Wait for update on close error: "};
  // Each round makes a different one of the four steps throw; all four must still run in order,
  // and the log must carry that step's own prefix followed by its message.
  for (int failing = 0; failing < 4; ++failing) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = {IDYES};
    QList<int> ran;
    auto step = [&](int AIndex) {
      // AIndex is copied into the closure, while failing and ran are captured by reference, so
      // each step reports its own index against the current round.
      return [&, AIndex] {
        ran << AIndex;
        if (AIndex == failing)
          throw std::runtime_error("step " + std::to_string(AIndex));
      };
    };
    // The fourth member reports an update in progress, always true here, so the wait question
    // shows once per round and its Yes answer lets step 3, the wait, run.
    TsxClosingSteps steps{step(0), step(1), step(2), [] { return true; }, step(3)};
    RunClosingSteps(steps);
    EXPECT_EQ(ran, QList<int>({0, 1, 2, 3})) << failing;
    // The prefixes are listed in step order, so prefixes[failing] is the text the failing step's
    // log entry starts with.
    EXPECT_TRUE(LogText().contains(prefixes[failing] + "step " + QString::number(failing))) << failing;
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, "Программа скачивает обновление!\r\nДождаться завершения обновления?");
  }
}

TEST(sxMainFormSteps, NoUpdateRunningOrDecliningDoesNotWait)
{
  // Two rounds: with no update in progress nothing is asked, and with one in progress, answered
  // No, a single box shows; neither round waits.
  for (auto [inProgress, answer] : {std::pair{false, IDYES}, std::pair{true, IDNO}}) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = {answer};
    bool waited = false;
    // The first three steps are left unset in both rounds.
    TsxClosingSteps steps{{}, {}, {}, [&] { return inProgress; }, [&] { waited = true; }};
    RunClosingSteps(steps);
    EXPECT_FALSE(waited);
    EXPECT_EQ(boxes->Boxes.size(), inProgress ? 1u : 0u);
  }
}

TEST(sxMainFormSteps, RestartKeepsTheConfigurationAndEndsWithZeroEvenWhenTheStartFails)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  QStringList order;
  std::optional<int> exitCode;
  // Steps in call order: save config, flush, release, start the new program (here it throws) and
  // exit with a code.
  TsxRestartSteps steps{[&] { order << "config"; },
                        [&] { order << "flush"; },
                        [&] { order << "release"; },
                        [&](const QString&) -> bool { throw std::runtime_error("no such file"); },
                        [&](int ACode) { exitCode = ACode; }};
  // The failing start does not stop the exit: the code is 0, the log holds RESTART before the
  // restart error and no SHUTDOWN, and no box is shown.
  RestartAfterUpdate(steps, "/nowhere/Tallyra.exe");
  EXPECT_EQ(order, QStringList({"config", "flush", "release"}));
  EXPECT_EQ(exitCode, 0);
  const QString log = LogText();
  EXPECT_TRUE(log.contains("RESTART"));
  EXPECT_TRUE(log.contains("Ошибка при перезапуске: no such file"));
  EXPECT_LT(log.indexOf("RESTART"), log.indexOf("Ошибка при перезапуске"));
  EXPECT_FALSE(log.contains("SHUTDOWN"));
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST(sxMainFormSteps, RestartThatCannotLetTheLockGoKeepsRunning)
{
  std::optional<int> exitCode;
  bool started = false;
  // The release throws, so the start and the exit are never called: the program keeps running and
  // only the log records why.
  TsxRestartSteps steps{{}, {}, [] { throw std::runtime_error("locked"); },
                        [&](const QString&) { return started = true; }, [&](int ACode) { exitCode = ACode; }};
  RestartAfterUpdate(steps, "Tallyra.exe");
  EXPECT_FALSE(started);
  EXPECT_FALSE(exitCode);
  EXPECT_TRUE(LogText().contains("Ошибка при перезапуске: locked"));
}

// ShowError shows every exception in one OK error box with its message; only exceptions outside
// the EsxException family are also logged, as "ClassName: message".
TEST(frmErrMsg, LogsOnlyForeignFailuresAndShowsEvery)
{
  struct Case
  {
    const char* Name;
    std::function<void()> Raise;
    bool Logged;
  };
  const std::vector<Case> cases = {
    {"own family: shown, not logged", [] { throw EsxException(QStringLiteral("своя ошибка")); }, false},
    {"foreign: logged and shown", [] { throw std::runtime_error("чужая ошибка"); }, true},
  };
  for (const auto& c : cases) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    const QString before = LogText();
    try {
      c.Raise();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
      ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
      EXPECT_EQ(boxes->Boxes[0].Text, sxExceptionMessage(e)) << c.Name;
      EXPECT_EQ(boxes->Boxes[0].Flags, sxMB::OK | sxMB::ICONERROR) << c.Name;
      // Only the text appended since this case began is checked, so an earlier case's log entry
      // cannot make a non-logged case fail.
      const QString added = LogText().mid(before.size());
      EXPECT_EQ(added.contains(sxExceptionMessage(e)), c.Logged) << c.Name << added.toStdString();
      if (c.Logged) {
        EXPECT_TRUE(added.contains(sxExceptionClassName(e) + ": " + sxExceptionMessage(e))) << c.Name;
      }
    }
  }
}
