/*
 * Carries out the main window's start and close decisions as free functions over structs of
 * callbacks, so the window supplies its own save, config, cache and process hooks.
 * AskSaveChangesOutcome drives the unsaved-changes dialogs and turns the answer into an outcome.
 * GoesOn and StepsSaveConfig then read that outcome for the steps that follow. RunClosingSteps and
 * RestartAfterUpdate call their hooks in a fixed order, logging caught failures through the
 * notificator.
 */
#include "ui/sxMainFormSteps.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxMessageBox.h"
#include "ui/sxWndDialogs.h"

namespace sxMainFormSteps {

std::optional<int> SelectStartPeriod(int ASelectedYear, bool AAllYears, const QDate& AToday)
{
  // The current year is checked first, so it gives the month even in the all-years mode.
  if (ASelectedYear == AToday.year())
    return AToday.month();
  // Only in January or February (month below 3) does the previous year open on December. In March
  // it falls through to the later checks.
  if (ASelectedYear == AToday.year() - 1 && AToday.month() < 3)
    return 12;
  // In the all-years mode the period is a year number, not a month.
  if (AAllYears)
    return AToday.year();
  return std::nullopt;
}

TsxSaveChangesOutcome AskSaveChangesOutcome(const TsxSaveChangesTarget& ATarget)
{
  // Without changes no dialog is shown and DataLoadOK is never called.
  if (!ATarget.DataChanged())
    return TsxSaveChangesOutcome::scoNothingAsked;
  if (!ATarget.DataLoadOK())
    return sxWndDialogs::ConfirmDropUnsavableChanges() ? TsxSaveChangesOutcome::scoDropped
                                                       : TsxSaveChangesOutcome::scoCancelled;
  // Any result other than IDYES or IDNO counts as a cancel.
  switch (sxWndDialogs::ConfirmSaveChanges()) {
  case IDYES: {
    try {
      ATarget.SaveAll();
    } catch (const std::exception& E) {
      // Only std::exception and its subclasses are caught here. With no teller, the same exception
      // is rethrown to the caller unchanged.
      if (!ATarget.TellSaveFailed)
        throw;
      ATarget.TellSaveFailed(E);
      return TsxSaveChangesOutcome::scoSaveFailed;
    }
    return TsxSaveChangesOutcome::scoSaved;
  }
  case IDNO:
    // The changes are dropped whatever comes of the settings: a file that cannot be written
    // (a full disk, a read-only folder) keeps nobody from leaving without saving.
    try {
      ATarget.SaveConfigFiles();
    } catch (const std::exception& E) {
      // A settings failure is only shown. The outcome stays scoConfigSaved, so StepsSaveConfig
      // answers false and the later steps do not write the configuration again.
      sxWndDialogs::NotifyWindowSettingsNotSaved(sxExceptionMessage(E));
    }
    return TsxSaveChangesOutcome::scoConfigSaved;
  default:
    return TsxSaveChangesOutcome::scoCancelled;
  }
}

bool GoesOn(TsxSaveChangesOutcome AOutcome)
{
  return AOutcome != TsxSaveChangesOutcome::scoCancelled && AOutcome != TsxSaveChangesOutcome::scoSaveFailed;
}

bool AskSaveChanges(const TsxSaveChangesTarget& ATarget, const std::function<void(bool)>& AOnCancel)
{
  if (GoesOn(AskSaveChangesOutcome(ATarget)))
    return true;
  // An exception from the question passes through without AOnCancel being called.
  if (AOnCancel)
    AOnCancel(false);
  return false;
}

bool StepsSaveConfig(TsxSaveChangesOutcome AOutcome)
{
  return AOutcome == TsxSaveChangesOutcome::scoNothingAsked || AOutcome == TsxSaveChangesOutcome::scoDropped;
}

TsxRestartTurn RestartTurn(bool AQuestionOpen, bool AClosing)
{
  // Closing outranks an open question: (true, true) gives rtDrop.
  if (AClosing)
    return TsxRestartTurn::rtDrop;
  return AQuestionOpen ? TsxRestartTurn::rtWait : TsxRestartTurn::rtAsk;
}

namespace {

void RunStep(const std::function<void()>& AStep, const QString& APrefix)
{
  try {
    // An empty hook is skipped. catch (...) also logs exceptions not derived from std::exception.
    if (AStep)
      AStep();
  } catch (...) {
    sxNotificator::LogCurrentException(APrefix);
  }
}

} // namespace

void RunClosingSteps(const TsxClosingSteps& ASteps)
{
  // Updating stops before the configuration and cache are written, and the wait for an update
  // comes last.
  RunStep(ASteps.StopUpdating, QStringLiteral("Stop updating error: "));
  RunStep(ASteps.SaveConfigFiles, QStringLiteral("Save config on close error: "));
  RunStep(ASteps.FlushDataCacheOnClose, QStringLiteral("Clear file cache on close error: "));
  RunStep(
    [&ASteps] {
      // UpdateInProgress is asked again after the confirmation because the update may have ended
      // while the dialog was open. The wait only runs if the update is still going and a wait hook
      // is set.
      if (ASteps.UpdateInProgress && ASteps.UpdateInProgress() && sxWndDialogs::ConfirmWaitForUpdate() &&
          ASteps.UpdateInProgress() && ASteps.WaitForUpdate)
        ASteps.WaitForUpdate();
    },
    QStringLiteral("Wait for update on close error: "));
}

void RestartAfterUpdate(const TsxRestartSteps& ASteps, const QString& AExecutable)
{
  // Keep the layouts, tabs and bounds and the unsaved file cache: nothing else saves them,
  // since the close handlers do not run on a restart.
  RunStep(ASteps.SaveConfig, QStringLiteral("Save config on restart error: "));
  RunStep(ASteps.FlushDataCache, QStringLiteral("Clear file cache on restart error: "));
  // Unlike the steps before it, a failure in logging or releasing the lock returns before the
  // start and Exit.
  try {
    sxNotificator::LogEvent(QStringLiteral("RESTART"));
    if (ASteps.ReleaseSingleInstance)
      ASteps.ReleaseSingleInstance();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Ошибка при перезапуске: "));
    return;
  }
  try {
    // A false result is logged with the executable's path. An exception is logged in the catch
    // below, and Exit follows either way.
    if (!ASteps.StartProcess(AExecutable))
      sxNotificator::LogEvent(QStringLiteral("Ошибка при перезапуске: не удалось запустить ") + AExecutable);
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Ошибка при перезапуске: "));
  }
  ASteps.Exit(0);
}

} // namespace sxMainFormSteps
