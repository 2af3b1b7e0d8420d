#pragma once
// The decisions and sequences of the main window's start and close, kept apart from the
// window so they are tested without one.

#include <QDate>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace sxMainFormSteps {

// The active period shown after start-up: the current month when the current year is
// selected; December when the previous year is selected in January or February; the current
// year in the all-years mode; otherwise none.
std::optional<int> SelectStartPeriod(int ASelectedYear, bool AAllYears, const QDate& AToday);

// What the unsaved-changes question needs from the window.
struct TsxSaveChangesTarget
{
  std::function<bool()> DataChanged; // the user's unsaved work, also when the data then failed to load
  std::function<bool()> DataLoadOK;
  std::function<void()> SaveAll;         // Yes
  std::function<void()> SaveConfigFiles; // No: configuration and header only
  // Tells a save that failed. Left empty, the failure raises to whoever asked.
  std::function<void(const std::exception&)> TellSaveFailed;
};
// What the unsaved-changes question came to.
enum class TsxSaveChangesOutcome : std::uint8_t
{
  scoNothingAsked, // no unsaved data
  scoSaved,        // "Да": everything written
  scoConfigSaved,  // "Нет": the configuration and the header written, the changes dropped
  scoDropped,      // the data did not load, so the changes could not be saved: the user let them go
  scoCancelled,
  scoSaveFailed // the file is not written ("Да" failed, or it turned out damaged): told, the
                // changes still unsaved
};
// Whether whoever asked (closing, the restart after an update, the year change) goes on: not
// after Cancel, nor after a save that failed, whose changes would otherwise be lost.
bool GoesOn(TsxSaveChangesOutcome AOutcome);
// Asks only when data changed. When they loaded well: save, drop or cancel. When the load
// failed after the changes were made (a past year read after the first paint turned out
// damaged), nothing can be written over the file without wiping what was not read: the
// question says so and offers only to go on without the changes or to cancel; nothing is
// written either way. A save that fails is told through TellSaveFailed and answered
// scoSaveFailed; without a teller it raises: nothing is answered then, and whoever asked goes
// no further.
TsxSaveChangesOutcome AskSaveChangesOutcome(const TsxSaveChangesTarget& ATarget);
// True when closing (or the year change) may go on; Cancel, or a save that failed and was
// told, calls AOnCancel with false and answers false.
bool AskSaveChanges(const TsxSaveChangesTarget& ATarget, const std::function<void(bool)>& AOnCancel = {});

// Whether the steps that follow the question (closing, or the restart after an update) write
// the configuration: not when the answer "Да" or "Нет" has just written it with the file.
bool StepsSaveConfig(TsxSaveChangesOutcome AOutcome);

// What becomes of a restart after an update that comes due (or waits). One question is open at
// a time: while the close, the year switch or the restore asks its question or shows a window of
// its own, the restart waits for the answer rather than ask on top of it; once the close goes on
// it is dropped, since the program ends anyway and the update is in place for the next start.
enum class TsxRestartTurn : std::uint8_t
{
  rtAsk,  // nothing else open: the restart asks its own question now
  rtWait, // asked again once the question open now is answered
  rtDrop  // the program is closing
};
TsxRestartTurn RestartTurn(bool AQuestionOpen, bool AClosing);

// The four steps after the question on closing. Each runs on its own: a failure is logged
// with its prefix and the next step still runs; a step left empty is skipped (the
// configuration is not written again when the answer to the question just wrote it).
// WaitForUpdate runs only while UpdateInProgress answers true, after the user agreed to wait.
struct TsxClosingSteps
{
  std::function<void()> StopUpdating;
  std::function<void()> SaveConfigFiles;
  std::function<void()> FlushDataCacheOnClose;
  std::function<bool()> UpdateInProgress;
  std::function<void()> WaitForUpdate;
};
void RunClosingSteps(const TsxClosingSteps& ASteps);

// The restart after a self-update. Layouts and the file cache are kept first (a failure is
// logged and the restart goes on), then "RESTART" is logged and the single-instance lock let
// go; then the new executable starts and the process ends with exit code 0, also when the
// start failed (that failure is logged first). A failure before the start is logged as
// "Ошибка при перезапуске: " and the program keeps running (no exit).
struct TsxRestartSteps
{
  std::function<void()> SaveConfig;
  std::function<void()> FlushDataCache;
  std::function<void()> ReleaseSingleInstance;
  // Starts the executable; false or an exception when it did not start.
  std::function<bool(const QString& AExecutable)> StartProcess;
  std::function<void(int AExitCode)> Exit;
};
void RestartAfterUpdate(const TsxRestartSteps& ASteps, const QString& AExecutable);

} // namespace sxMainFormSteps
