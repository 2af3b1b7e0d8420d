#pragma once
// The concrete application manager of the money program. The main window hands it its money
// pages; the manager lets the aggregated layer create the services, then binds them to the
// pages: the data file's life cycle (start-up check, new file, load, save), the forced
// program update when a file was written by a newer program, the stages of a backup
// restore, the confirmations before a change of the main currency and before copying the
// operations of a cell, the pickers of the main currency and of the start year, and the four
// display switches of the accounting service, each of which rewires the money control.

#include "app/sxAppManagerAggregated.h"
#include "core/sxCommonTypes.h"
#include "money/sxIEntity.h"

#include <QString>
#include <functional>
#include <memory>

class TsxCustomNode;
class TsxMoneyPages;
class TsxMoneyPagesAdapter;
class TsxDataFileService;

// Orders the currencies of the main-currency picker: ascending by title, case-insensitive
// in the locale's order. An entity never comes before itself.
class TsxCurrencySorter
{
public:
  bool operator()(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) const;
};

// Orders the years of the start-year picker: descending by title, same comparison.
class TsxYearSorter
{
public:
  bool operator()(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) const;
};

class TsxMoneyAppManager : public TsxAppManagerAggregated
{
public:
  using TsxNotifyEvent = std::function<void(TsxMoneyAppManager* ASender)>;
  // Sender is the backup service.
  using TsxSenderEvent = std::function<void(QObject* ASender)>;
  // Asked before the operations of a money-control cell are copied. ACount is the number of
  // operations in the source cell; AIsPlan and APeriodCode go unchanged to the copy.
  using TsxCopyOperationsConfirmEvent =
      std::function<void(TsxMoneyAppManager* ASender, TsxCustomNode* ASrcNode, bool& AAllow, bool AIsPlan, int ACount,
                         int APeriodCode, TsxCustomNode* ADstNode)>;
  using TsxMainCurrencyChangeCompletedEvent = std::function<void(QObject* ASender, const QString& AValue)>;
  using TsxStartYearChangeCompletedEvent = std::function<void(QObject* ASender, int AValue)>;
  // Starts the program's update that a file of a newer program forces. The default asks the
  // updater; the update's progress is then read from the updater as always.
  using TsxForcedUpdateStarter = std::function<void(TsxMoneyAppManager* ASender)>;

  // The pages are the main window's; they must outlive the manager.
  TsxMoneyAppManager(QObject* AOwner, TsxMoneyPages* APages);
  ~TsxMoneyAppManager() override;

  // The updater's own step, then the services are created and wired to the pages. Service
  // factories set before this call take the place of the default services.
  void init() override;
  void teardown() override;

  TsxMoneyPages* Pages() const { return FPages; }
  // The pages as the services see them.
  TsxMoneyPagesAdapter* PagesAdapter() const { return FAdapter.get(); }
  TsxDataFileService* DataFileService() const;

  // --- the data file's life cycle ---
  // The data-file service's start-up check, "START" and the version in the log; a missing
  // file is noted as one to be created.
  void AppStarted();
  // False when the file may not be made anew; else the quote updater is stopped and the
  // user tabs closed (each failure only logged), and the data-file service makes the file,
  // shown as the settings say (as after a load), and the quote updater runs again.
  bool CreateNewFile();
  // Starts the portfolio's quote updater once the data are loaded; once the updater finds the
  // system online it starts the program's own update check, unless the settings' update
  // interval of 0 turns that off. A new file, made or not, starts the updater again this way
  // once it had been started.
  void StartQuoteUpdates();
  // A file of a newer program starts the forced update; any other failure goes to the
  // data-file service's LoadFailed and never leaves. A loaded file shows the balances or the
  // cumulative saldo when the settings say so.
  void Load(TsxMoneyFiles AParts);
  // The settings are written with the configuration only while the configuration loaded
  // well and the application is not terminating; then the file cache is flushed.
  void Save(TsxMoneyFiles AParts);
  // The save of the window's Ctrl+S: what Save does, but in turns of the event loop, the window
  // answering between them: the operations of the year shown are copied a slice at a time (a
  // turn each); then, a turn each, the copy is confirmed, the header, every grid's settings and
  // the data (that copy, when nothing changed meanwhile, else the rows read again) are put into
  // the cache, and the writes begin; when the data changed between these turns, the last one
  // puts everything into the cache again, at once, before the writes. The file's encoding and
  // writes go on on a thread of their own. The data stay marked unsaved until the file is on
  // disk (and stay so when changed meanwhile). A failure is told when it comes
  // (IsxDataFileService's save-failed event); a failure of a save without slices (the all-years
  // mode) before the writes raises here. A save still in flight is finished first.
  void StartSave(TsxMoneyFiles AParts);
  // The rows a turn of a Ctrl+S copies: about 2 M instructions, well within a slice of the
  // system's scheduler. Tests make the slices small; 0 gives the default back.
  static constexpr int DefaultSaveSliceRows = 2000;
  static void SetSaveSliceRowsForTests(int ARows);
  // The gate of the save in flight (TsxDataFileService::FinishSaveInFlight).
  void FinishSaveInFlight();
  // After a file failed to load: the backups page is shown and no other page can be chosen
  // until a restore loads a file.
  void ShowBackupsTabAndDisableOthers();

  // Copies the operations of a money-control cell (nothing, and no question, for an empty
  // cell); a failure reaches the user as an error message.
  void CopyNodeOperations(TsxCustomNode* ASrcNode, TsxCustomNode* ADstNode, bool AIsPlan, int APeriodCode);
  // A backup restore starts (AStarting) or ends; ASender is the backup service.
  void BackupRestoreStage(QObject* ASender, bool AStarting, bool AReplaced);
  // Allowed at once without operations; otherwise the backup question decides.
  void ConfirmMainCurrencyChange(const QString& ANewCode, bool& AAllow);

  // --- the pickers of the settings tab ---
  void SelectMainCurrency(QString& ACode, bool& AOk);
  void SelectStartYear(int& AYear, bool& AOk);

  // --- the display switches: each rewires the money control, then fires its event ---
  void ApplyShowPlan();
  void ApplySaldoMode();
  void ApplyAccountingMode();
  void ApplyAccountsOverturnDisplay();

  // The application is closing: the settings are no longer written by Save.
  bool Terminating() const { return FTerminating; }
  void SetTerminating(bool AValue) { FTerminating = AValue; }
  // Null returns to the updater.
  void SetForcedUpdateStarter(TsxForcedUpdateStarter AStarter) { FForcedUpdateStarter = std::move(AStarter); }

  // --- events ---
  void SetOnShowPlanChanged(TsxNotifyEvent AEvent) { FOnShowPlanChanged = std::move(AEvent); }
  void SetOnSaldoCalcTypeChanged(TsxNotifyEvent AEvent) { FOnSaldoCalcTypeChanged = std::move(AEvent); }
  void SetOnAccountingModeChanged(TsxNotifyEvent AEvent) { FOnAccountingModeChanged = std::move(AEvent); }
  void SetOnAccountsOverturnDisplayTypeChanged(TsxNotifyEvent AEvent)
  {
    FOnAccountsOverturnDisplayTypeChanged = std::move(AEvent);
  }
  void SetOnBackupRestoreStarted(TsxSenderEvent AEvent) { FOnBackupRestoreStarted = std::move(AEvent); }
  void SetOnBackupRestoreFinished(TsxSenderEvent AEvent) { FOnBackupRestoreFinished = std::move(AEvent); }
  void SetOnCopyOperationsConfirm(TsxCopyOperationsConfirmEvent AEvent) { FOnCopyOperationsConfirm = std::move(AEvent); }
  void SetAfterMainCurrencyChangeCompleted(TsxMainCurrencyChangeCompletedEvent AEvent)
  {
    FAfterMainCurrencyChangeCompleted = std::move(AEvent);
  }
  void SetAfterStartYearChangeCompleted(TsxStartYearChangeCompletedEvent AEvent)
  {
    FAfterStartYearChangeCompleted = std::move(AEvent);
  }
  // The settings tab relays the completed changes here.
  void MainCurrencyChangeCompleted(QObject* ASender, const QString& AValue);
  void StartYearChangeCompleted(QObject* ASender, int AValue);

protected:
  void MoneyPagesChanged() override;
  void ConfigSaveRequired() override;
  void AfterAppConfigLoaded() override;

private:
  // The accounting, backup and main-currency services' events to this manager.
  void WireServices();
  // After a load or a new file: the display switches that differ from the grid's own
  // display, again.
  void RewireDisplaySwitches();
  // Shows or hides the groups and columns that only the advanced accounting shows.
  void ShowAccountingModeRows();
  // The forced update after a file of a newer program; AMessage is the mismatch's message.
  void ForcedUpdate(const QString& AMessage);
  // The parts into the file cache, the settings with the configuration, as a save takes them.
  void SaveIntoCache(TsxDataFileService& ADataFile, TsxMoneyFiles AParts);
  // The program's settings, when a save of AParts into the cache takes them too.
  void SaveAppConfigWith(const TsxDataFileService& ADataFile, TsxMoneyFiles AParts);
  // StartSave's save into the cache and the beginning of its writes, in one go. AWritten, when
  // given, is told once the file is on disk (an earlier part of the same save writes off the
  // marks it keeps).
  void StartSaveNow(TsxDataFileService& ADataFile, TsxMoneyFiles AParts, std::function<void()> AWritten = nullptr);

  TsxMoneyPages* FPages = nullptr;
  std::unique_ptr<TsxMoneyPagesAdapter> FAdapter;
  bool FTerminating = false;
  // the quote updater was started: a new file that stops it starts it again
  bool FQuoteUpdatesStarted = false;
  TsxForcedUpdateStarter FForcedUpdateStarter;

  TsxNotifyEvent FOnShowPlanChanged;
  TsxNotifyEvent FOnSaldoCalcTypeChanged;
  TsxNotifyEvent FOnAccountingModeChanged;
  TsxNotifyEvent FOnAccountsOverturnDisplayTypeChanged;
  TsxSenderEvent FOnBackupRestoreStarted;
  TsxSenderEvent FOnBackupRestoreFinished;
  TsxCopyOperationsConfirmEvent FOnCopyOperationsConfirm;
  TsxMainCurrencyChangeCompletedEvent FAfterMainCurrencyChangeCompleted;
  TsxStartYearChangeCompletedEvent FAfterStartYearChangeCompleted;
};
