#include "app/sxMoneyAppManager.h"

#include "app/sxAccountingService.h"
#include "app/sxBackgroundSave.h"
#include "app/sxBackupService.h"
#include "app/sxDataFileService.h"
#include "app/sxGovernorService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxOperationsService.h"
#include "app/sxRepositoryService.h"
#include "app/sxSettingsPages.h"
#include "app/sxTabListMenuService.h"
#include "app/sxTabsService.h"
#include "core/sxDataChangeStamp.h"
#include "core/sxExceptions.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "core/sxScreenCursorHelper.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPlanController.h"
#include "money/sxMoneyControlGridColumns.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxMoneyOperationsLoader.h"
#include "persistence/sxSimpleXMLFileLoader.h"

#include <QScopeGuard>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

int compareTitles(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B)
{
  return QString::localeAwareCompare(A->GetTitle().toLower(), B->GetTitle().toLower());
}

// The money pages' update section as a bracket.
class TsxPagesUpdateGuard
{
public:
  explicit TsxPagesUpdateGuard(TsxMoneyPages* APages) : FPages(APages)
  {
    if (FPages)
      FPages->BeginUpdate();
  }
  ~TsxPagesUpdateGuard()
  {
    if (FPages)
      FPages->EndUpdate();
  }
  TsxPagesUpdateGuard(const TsxPagesUpdateGuard&) = delete;
  TsxPagesUpdateGuard& operator=(const TsxPagesUpdateGuard&) = delete;

private:
  TsxMoneyPages* FPages;
};

QString messageOf(const std::exception& E)
{
  if (const auto* own = dynamic_cast<const EsxException*>(&E))
    return own->Message();
  return QString::fromLocal8Bit(E.what());
}

} // namespace

// ---------------------------------------------------------------------------------------
// Sorters

bool TsxCurrencySorter::operator()(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) const
{
  if (A == B)
    return false;
  return compareTitles(A, B) < 0;
}

bool TsxYearSorter::operator()(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) const
{
  if (A == B)
    return false;
  return compareTitles(A, B) > 0;
}

// ---------------------------------------------------------------------------------------
// TsxMoneyAppManager

TsxMoneyAppManager::TsxMoneyAppManager(QObject* AOwner, TsxMoneyPages* APages) :
  TsxAppManagerAggregated(AOwner), FPages(APages)
{
  if (FPages) {
    FAdapter = std::make_unique<TsxMoneyPagesAdapter>(FPages, this);
    SetMoneyPages(FAdapter.get());
  }
}

TsxMoneyAppManager::~TsxMoneyAppManager()
{
  try {
    teardown();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("TsxMoneyAppManager: "));
  }
}

void TsxMoneyAppManager::init()
{
  TsxAppManagerAggregated::init();
  CreateServices();
  WireServices();
  MoneyPagesChanged();
}

void TsxMoneyAppManager::teardown()
{
  // the services go first: they still reach the pages through the adapter
  TsxAppManagerAggregated::teardown();
  if (FPages) {
    FPages->SetOnPageAdded(nullptr);
    FPages->SetOnPageDelete(nullptr);
    FPages->SetOnDataLoadFailed(nullptr);
  }
  SetMoneyPages(nullptr);
}

TsxDataFileService* TsxMoneyAppManager::DataFileService() const
{
  return dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile));
}

void TsxMoneyAppManager::WireServices()
{
  // The governor's rules and the start-year change depend on the number of operations, which
  // the operations service keeps; nothing without one.
  const auto operationsCount = [this]() -> std::optional<int> {
    IsxOperationsService* operations = Supports<IsxOperationsService>();
    return operations ? std::optional<int>(operations->OperationCount()) : std::nullopt;
  };
  if (auto* governor = dynamic_cast<TsxGovernorService*>(Service(TsxAppServiceKind::askGovernor))) {
    TsxGovernorFacts facts = governor->Facts();
    facts.OperationsCount = operationsCount;
    governor->SetFacts(std::move(facts));
  }
  if (auto* accounting = dynamic_cast<TsxAccountingService*>(Service(TsxAppServiceKind::askAccounting))) {
    accounting->SetOperationsCountQuery(operationsCount);
    accounting->SetOnAccountingModeChanged([this](TsxAccountingService*) { ApplyAccountingMode(); });
    accounting->SetOnSaldoModeChanged([this](TsxAccountingService*) { ApplySaldoMode(); });
    accounting->SetOnShowPlanChanged([this](TsxAccountingService*) { ApplyShowPlan(); });
    accounting->SetOnAccountsOverturnDisplayChanged([this](TsxAccountingService*) { ApplyAccountsOverturnDisplay(); });
  }
  // A copy of the data written from the program holds the program's own settings too (the
  // page shown, the window), as a save writes them.
  if (TsxDataFileService* dataFile = DataFileService())
    dataFile->SetOnSaveAppSettings([this](TsxDataFileService*) { SaveAppConfig(); });
  if (auto* backup = dynamic_cast<TsxBackupService*>(Service(TsxAppServiceKind::askBackup)))
    backup->SetOnRestore([this](QObject* ASender, bool AStarting, bool AReplaced) {
      BackupRestoreStage(ASender, AStarting, AReplaced);
    });
  if (auto* currency = dynamic_cast<TsxMainCurrencyService*>(Service(TsxAppServiceKind::askCurrency))) {
    currency->SetBeforeCurrencyChanged([this](QObject*, const QByteArray& ANewCode, bool& AAllow, double) {
      ConfirmMainCurrencyChange(QString::fromUtf8(ANewCode), AAllow);
    });
    currency->SetAfterCurrencyChanged([this](QObject*) {
      Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    });
    // The changed file is taken up again as a restored one is, the pages free: every page, tab
    // and view shows what a fresh open of it shows. The tabs open and the page in front stay:
    // the save of the change has just written them with the file, which is not written again.
    // Without a window that takes a restored file up, the pages read their data again.
    currency->SetOnTakeUpDataAgain([this](QObject* ASender) {
      if (!FOnBackupRestoreFinished)
        return false;
      BackupRestoreStage(ASender, true, true);
      BackupRestoreStage(ASender, false, true);
      return true;
    });
  }
  // A page the tabs service has shown gets its check mark in the tab-list menu.
  if (auto* tabs = dynamic_cast<TsxTabsService*>(Service(TsxAppServiceKind::askTabs)))
    tabs->SetAfterShowTab([this](TsxTabsService*, int ATabIndex) {
      if (auto* menu = dynamic_cast<TsxTabListMenuService*>(Service(TsxAppServiceKind::askAppMenus)))
        menu->CheckTabMenuItem(ATabIndex);
    });
}

// --- hooks of the lower layers ---

void TsxMoneyAppManager::MoneyPagesChanged()
{
  TsxAppManagerAggregated::MoneyPagesChanged();
  if (const IsxAccountingService* accounting = Supports<IsxAccountingService>())
    if (FPages && FPages->PlanController())
      FPages->PlanController()->SetShowPlan(accounting->GetShowPlan());
  if (!FPages)
    return;
  // The past years load after the first paint; their failure is that of the data load, and
  // it is reported the same way.
  FPages->SetOnDataLoadFailed([this](const QString& AMessage) {
    TsxDataFileService* dataFile = DataFileService();
    if (!dataFile)
      sxNotificator::Error<EsxFileCorrupt>(AMessage);
    dataFile->LoadFailed(AMessage);
  });
  FPages->SetDocumentGate(
    [this] {
      const TsxDataFileService* dataFile = DataFileService();
      return dataFile && dataFile->SaveInFlight();
    },
    [this] { FinishSaveInFlight(); });
  // The tab-list menu follows the pages: an item for every category tab added, and the item
  // of a tab that goes taken away (a fixed page's only unchecked).
  FPages->SetOnPageAdded([this](QObject*, QWidget*, int AIndex) {
    auto* menu = dynamic_cast<TsxTabListMenuService*>(Service(TsxAppServiceKind::askAppMenus));
    if (menu && FPages->GetMoneyPageByIndex(AIndex) == TsxMoneyPage::mpgUnknown)
      menu->AddTabMenuItemByTabIndex(AIndex);
  });
  FPages->SetOnPageDelete([this](QObject*, QWidget*, int AIndex) {
    if (auto* menu = dynamic_cast<TsxTabListMenuService*>(Service(TsxAppServiceKind::askAppMenus)))
      menu->DelTabMenuItemByTabIndex(AIndex);
  });
}

void TsxMoneyAppManager::ConfigSaveRequired()
{
  FinishSaveInFlight();
  // The settings live in the data file: none is written over a file that did not load.
  if (const TsxDataFileService* dataFile = DataFileService(); dataFile && dataFile->LoadFailedOnFile())
    return;
  SaveAppConfig();
}

void TsxMoneyAppManager::AfterAppConfigLoaded()
{
  TsxAppManagerAggregated::AfterAppConfigLoaded();
  SaveLastWindowBounds();
  SaveLastWindowState();
  if (TsxDataFileService* dataFile = DataFileService())
    dataFile->ConfigLoaded();
}

// --- the data file's life cycle ---

void TsxMoneyAppManager::AppStarted()
{
  TsxDataFileService* dataFile = DataFileService();
  const bool found = dataFile ? dataFile->CheckDataFilesOnAppStart() : false;
  sxNotificator::LogAppStarted();
  LogEvent(CurrentVersionText());
  if (dataFile && !found)
    dataFile->SetNewFileWillBeCreated(true);
}

bool TsxMoneyAppManager::CreateNewFile()
{
  FinishSaveInFlight();
  TsxDataFileService* dataFile = DataFileService();
  if (!dataFile || !dataFile->CanRecreateDataFile())
    return false;
  bool made = false;
  {
    const TsxPagesUpdateGuard update(FPages);
    if (FPages) {
      try {
        if (IsxPortfolioDataUpdater* updater = FPages->PortfolioDataUpdater())
          updater->Stop();
      } catch (const std::exception& E) {
        LogEvent(QStringLiteral("Stop update before NewFile error: ") + messageOf(E));
      }
      try {
        // from the last tab, so that the indexes of the tabs still to go stay
        for (int i = FPages->PageCount() - 1; i >= 0; --i)
          if (FPages->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgUnknown && FPages->CanCloseTab(i))
            FPages->RemoveTab(i);
      } catch (const std::exception& E) {
        LogEvent(QStringLiteral("Close tabs before NewFile error: ") + messageOf(E));
      }
    }
    made = dataFile->CreateNewFile();
  }
  if (made) {
    // A file made in place of one that failed to load gives the other pages back.
    if (auto* tabs = dynamic_cast<TsxTabsService*>(Service(TsxAppServiceKind::askTabs)))
      tabs->UnlockTabsAfterBackupRestore();
  }
  // The pages hold the new file, or the old one read again when the new one could not be
  // written: either way the display switches of the settings are wired again (a rewiring
  // over pages not read again changes nothing), and the quotes run again as after a start.
  RewireDisplaySwitches();
  if (FQuoteUpdatesStarted)
    StartQuoteUpdates();
  return made;
}

void TsxMoneyAppManager::StartQuoteUpdates()
{
  if (!FPages)
    return;
  if (UpdateRetryInterval() > 0)
    FPages->SetOnUpdateStarted([this](QObject*) { StartUpdate(false); });
  else
    FPages->SetOnUpdateStarted(nullptr);
  FPages->StartUpdate();
  FQuoteUpdatesStarted = true;
}

void TsxMoneyAppManager::Load(TsxMoneyFiles AParts)
{
  FinishSaveInFlight();
  TsxDataFileService* dataFile = DataFileService();
  if (!dataFile)
    return;
  try {
    dataFile->Load(AParts);
  } catch (const EsxVersionMismatch& E) {
    ForcedUpdate(E.Message());
  } catch (const std::exception& E) {
    dataFile->LoadFailed(messageOf(E));
    return;
  }
  if (AParts.Contains(TsxMoneyFile::mofData) || AParts.Contains(TsxMoneyFile::mofConfig))
    RewireDisplaySwitches();
  sxSettingsPages::ShowSettingsAgain(*this);
}

void TsxMoneyAppManager::RewireDisplaySwitches()
{
  // A load builds the money control's cells anew, as the grid shows them by itself: the money
  // moved and the discrete saldo. Any other display the settings hold is wired again.
  const IsxAccountingService* accounting = Supports<IsxAccountingService>();
  if (!accounting || !FPages || !FPages->DataLoadOK())
    return;
  if (accounting->GetAccountsOverturnDisplay() == TsxAccountsOverturnDisplay::aovRests)
    ApplyAccountsOverturnDisplay();
  if (accounting->GetSaldoMode() == TsxMoneySaldoMode::mscmCumulative)
    ApplySaldoMode();
  // A load shows every group, as the advanced accounting does: a file taken up again (restored,
  // its main currency changed) or made anew in the simple accounting hides them again, or its
  // pages and pickers would offer accounts the simple accounting keeps out of sight.
  if (accounting->GetAccountingMode() == TsxMoneyAccountingMode::macmSimple)
    ShowAccountingModeRows();
}

void TsxMoneyAppManager::SaveIntoCache(TsxDataFileService& ADataFile, TsxMoneyFiles AParts)
{
  ADataFile.Save(AParts);
  SaveAppConfigWith(ADataFile, AParts);
}

void TsxMoneyAppManager::SaveAppConfigWith(const TsxDataFileService& ADataFile, TsxMoneyFiles AParts)
{
  if (AParts.Contains(TsxMoneyFile::mofConfig) && FPages && !ADataFile.LoadFailedOnFile() && !FTerminating)
    SaveAppConfig();
}

void TsxMoneyAppManager::Save(TsxMoneyFiles AParts)
{
  TsxDataFileService* dataFile = DataFileService();
  if (!dataFile)
    return;
  dataFile->FinishSaveInFlight();
  // The data stay marked unsaved until the file is on disk.
  TsxMoneyPages::TsxUnsavedMarksGuard marks(FPages);
  SaveIntoCache(*dataFile, AParts);
  try {
    dataFile->FlushDataCache();
  } catch (const std::exception& E) {
    TsxDataFileService::SaveFailure(E)->raise();
  }
  marks.Written();
}

namespace {

int& saveSliceRows()
{
  static int rows = TsxMoneyAppManager::DefaultSaveSliceRows;
  return rows;
}

} // namespace

void TsxMoneyAppManager::SetSaveSliceRowsForTests(int ARows)
{
  saveSliceRows() = ARows > 0 ? ARows : DefaultSaveSliceRows;
}

namespace {

// Starts the cache's writes; a failure to start them is told as the save's failure.
void BeginFlush(TsxDataFileService& ADataFile, std::function<void(bool)> AWritten)
{
  try {
    ADataFile.BeginFlushDataCache(std::move(AWritten));
  } catch (const std::exception& E) {
    TsxDataFileService::SaveFailure(E)->raise();
  }
}

// A Ctrl+S's turns after the key, and what they hand on to each other.
struct TsxCtrlSTurns
{
  QPointer<TsxMoneyPages> Pages;
  TsxCtrlSState State;
  // the stamp as the finish's first turn began
  std::uint64_t Stamp = 0;
  std::vector<std::function<void()>> Pieces;
  // from the data's printing to the beginning of the writes
  std::shared_ptr<TsxMoneyPages::TsxUnsavedMarksGuard> Marks;
  std::optional<TsxDeferredBuilds::TsxScope> Deferred;

  TsxCtrlSTurns() = default;
  TsxCtrlSTurns(const TsxCtrlSTurns&) = delete;
  TsxCtrlSTurns& operator=(const TsxCtrlSTurns&) = delete;
  ~TsxCtrlSTurns()
  {
    // Turns dropped with the program's end: nothing is marked on pages gone.
    if (Marks && !Pages)
      Marks->Written();
  }
  TsxCtrlSTurn Next()
  {
    State.StampMoved = State.Confirmed && Stamp != sxDataChangeStamp::Value();
    return CtrlSNextTurn(State);
  }
};

} // namespace

void TsxMoneyAppManager::StartSave(TsxMoneyFiles AParts)
{
  TsxDataFileService* dataFile = DataFileService();
  if (!dataFile)
    return;
  dataFile->FinishSaveInFlight();
  const QPointer<TsxMoneyOperations> grid = FPages && AParts.Contains(TsxMoneyFile::mofData) ? FPages->Operations() : nullptr;
  auto* loader = grid ? dynamic_cast<TsxMoneyOperationsLoader*>(grid->GridLoader()) : nullptr;
  if (!loader || !loader->BeginSlicedTake()) {
    StartSaveNow(*dataFile, AParts);
    return;
  }
  const auto turns = std::make_shared<TsxCtrlSTurns>();
  turns->Pages = FPages;
  dataFile->BeginSaveInTurns(
    [this, grid, AParts, turns] {
      TsxDataFileService* service = DataFileService();
      if (!service)
        return true;
      auto* sliced = grid ? dynamic_cast<TsxMoneyOperationsLoader*>(grid->GridLoader()) : nullptr;
      TsxCtrlSState& state = turns->State;
      switch (turns->Next()) {
      case TsxCtrlSTurn::ctSlice: state.SlicesTaken = !sliced || sliced->TakeSlice(saveSliceRows()); break;
      case TsxCtrlSTurn::ctConfirm:
        // From here on a change of the data makes the last turn print everything again.
        turns->Stamp = sxDataChangeStamp::Value();
        if (sliced)
          sliced->ConfirmSlicedTake();
        turns->Pieces = service->SavePieces(AParts);
        state.Pieces = turns->Pieces.size();
        state.Confirmed = true;
        break;
      case TsxCtrlSTurn::ctPiece: {
        const bool last = state.Made + 1 == state.Pieces;
        if (last) {
          // The marks as they stand before the data are printed come back unless the file
          // is written; the operations' nodes may be built where the file is written.
          turns->Marks = std::make_shared<TsxMoneyPages::TsxUnsavedMarksGuard>(FPages);
          turns->Deferred.emplace();
        }
        turns->Pieces[state.Made]();
        ++state.Made;
        if (last)
          SaveAppConfigWith(*service, AParts);
        break;
      }
      case TsxCtrlSTurn::ctWrite:
      case TsxCtrlSTurn::ctPrintAgain: return true;
      }
      const TsxCtrlSTurn next = turns->Next();
      return next == TsxCtrlSTurn::ctWrite || next == TsxCtrlSTurn::ctPrintAgain;
    },
    [this, AParts, turns] {
      TsxDataFileService* service = DataFileService();
      if (!service)
        return;
      const auto scopeEnd = qScopeGuard([&turns] { turns->Deferred.reset(); });
      if (turns->Next() != TsxCtrlSTurn::ctWrite) {
        // A piece not made, or the data changed between the pieces: everything printed again,
        // at once, from the grids as they are now (rare; a copy given up is not taken).
        turns->Deferred.reset();
        StartSaveNow(*service, AParts, [marks = turns->Marks] {
          if (marks)
            marks->Written();
        });
        return;
      }
      BeginFlush(*service, [marks = turns->Marks](bool AWritten) {
        if (AWritten && marks)
          marks->Written();
      });
    });
}

void TsxMoneyAppManager::StartSaveNow(TsxDataFileService& ADataFile, TsxMoneyFiles AParts, std::function<void()> AWritten)
{
  // The marks as they stand now come back unless the file is written; a change made while it
  // is written marks the grids again by itself, and that mark stays.
  auto marks = std::make_shared<TsxMoneyPages::TsxUnsavedMarksGuard>(FPages);
  // The grids' values are taken now; the operations' nodes may be built where the file is
  // written (built here by the scope's end when no write took them).
  const TsxDeferredBuilds::TsxScope deferred;
  SaveIntoCache(ADataFile, AParts);
  BeginFlush(ADataFile, [marks, written = std::move(AWritten)](bool AOnDisk) {
    if (!AOnDisk)
      return;
    marks->Written();
    if (written)
      written();
  });
}

void TsxMoneyAppManager::FinishSaveInFlight()
{
  if (TsxDataFileService* dataFile = DataFileService())
    dataFile->FinishSaveInFlight();
}

void TsxMoneyAppManager::ForcedUpdate(const QString& AMessage)
{
  // Every wait below delivers the main thread's events and is bounded: the updater's worker
  // calls into the main thread, and its success is reported there.
  if (!AppUpdateInProgress() && !AppUpdated()) {
    SetImmediateRestartAfterUpdate(true);
    SetOnRestartAfterUpdate(nullptr);
    if (FForcedUpdateStarter)
      FForcedUpdateStarter(this);
    else
      StartUpdate(true);
    WaitForAppUpdateComplete();
  }
  if (AppUpdateInProgress() || CheckingForUpdate() || AppUpdated()) {
    WaitForAppUpdateComplete();
    if (AppUpdated()) {
      // A finished update restarts the program now, whenever it finished.
      SetOnRestartAfterUpdate(nullptr);
      SetImmediateRestartAfterUpdate(true);
      sxNotificator::Error(AMessage + QStringLiteral("\r\n\r\n") + QStringLiteral("Обновление программы запущено.") +
                           QStringLiteral("\r\n") +
                           QStringLiteral("Пожалуйста дождитесь завершения обновления или обновите программу самостоятельно."));
    }
  }
  sxNotificator::FatalError(AMessage + QStringLiteral("\r\n\r\n") + QStringLiteral("Необходимо обновить программу.") +
                            QStringLiteral("\r\n\r\n") + QStringLiteral("Программа завершает работу."));
}

// --- confirmations and copying ---

void TsxMoneyAppManager::CopyNodeOperations(TsxCustomNode* ASrcNode, TsxCustomNode* ADstNode, bool AIsPlan,
                                            int APeriodCode)
{
  IsxOperationsService* operations = Supports<IsxOperationsService>();
  if (!operations || !ASrcNode)
    return;
  const int count = operations->GetMCNodeOperationsCount(ASrcNode);
  bool allowed = count > 0;
  if (count > 0 && FOnCopyOperationsConfirm)
    FOnCopyOperationsConfirm(this, ASrcNode, allowed, AIsPlan, count, APeriodCode, ADstNode);
  if (!allowed)
    return;
  QString failure;
  {
    const TsxWaitCursorGuard wait;
    const TsxPagesUpdateGuard update(FPages);
    try {
      operations->CopyNodeOperations(ASrcNode, ADstNode, AIsPlan, APeriodCode);
    } catch (const std::exception& E) {
      failure = messageOf(E);
    }
  }
  if (!failure.isNull())
    sxNotificator::Error(failure);
}

void TsxMoneyAppManager::ConfirmMainCurrencyChange(const QString& ANewCode, bool& AAllow)
{
  IsxOperationsService* operations = Supports<IsxOperationsService>();
  if (!operations || operations->OperationCount() <= 0) {
    AAllow = true;
    return;
  }
  const IsxMainCurrencyService* currency = Supports<IsxMainCurrencyService>();
  const QString oldCode = currency ? QString::fromUtf8(currency->GetMainCurrency()) : QString();
  IsxDataFileService* dataFile = Supports<IsxDataFileService>();
  AAllow = !dataFile || dataFile->BackupBeforeAction(QStringLiteral("Замена основной валюты"),
                                                     QStringLiteral("Замена основной валюты ") + oldCode +
                                                         QStringLiteral(" на ") + ANewCode);
}

void TsxMoneyAppManager::BackupRestoreStage(QObject* ASender, bool AStarting, bool AReplaced)
{
  if (AStarting) {
    FinishSaveInFlight();
    if (FPages)
      FPages->BeginUpdate();
    sxScreenCursorHelper::BeginWaitCursor();
    FlushDataCache();
    try {
      if (FPages && FPages->PortfolioDataUpdater())
        FPages->PortfolioDataUpdater()->Stop();
    } catch (const std::exception& E) {
      LogEvent(QStringLiteral("Stop update before restore error: ") + messageOf(E));
    }
    if (FOnBackupRestoreStarted)
      FOnBackupRestoreStarted(ASender);
    return;
  }
  struct TsxRestoreEnd
  {
    TsxMoneyPages* Pages;
    ~TsxRestoreEnd()
    {
      if (Pages)
        Pages->EndUpdate();
      sxScreenCursorHelper::EndWaitCursor();
    }
  };
  {
    const TsxRestoreEnd end{FPages};
    // A data file that was not replaced is the one the program holds: taking it up again would
    // drop the work not yet saved. Only the quote updates stopped at the start resume.
    if (AReplaced) {
      if (FOnBackupRestoreFinished)
        FOnBackupRestoreFinished(ASender);
    } else if (FQuoteUpdatesStarted)
      StartQuoteUpdates();
  }
  // A restored file that did not load either keeps the other pages locked.
  const TsxDataFileService* dataFile = DataFileService();
  if (auto* tabs = dynamic_cast<TsxTabsService*>(Service(TsxAppServiceKind::askTabs)))
    if (!dataFile || !dataFile->LoadFailedOnFile())
      tabs->UnlockTabsAfterBackupRestore();
}

void TsxMoneyAppManager::ShowBackupsTabAndDisableOthers()
{
  if (auto* tabs = dynamic_cast<TsxTabsService*>(Service(TsxAppServiceKind::askTabs)))
    tabs->ShowBackupsTabAndDisableOthers();
}

void TsxMoneyAppManager::MainCurrencyChangeCompleted(QObject* ASender, const QString& AValue)
{
  if (FAfterMainCurrencyChangeCompleted)
    FAfterMainCurrencyChangeCompleted(ASender, AValue);
}

void TsxMoneyAppManager::StartYearChangeCompleted(QObject* ASender, int AValue)
{
  if (FAfterStartYearChangeCompleted)
    FAfterStartYearChangeCompleted(ASender, AValue);
}

// --- pickers ---

void TsxMoneyAppManager::SelectMainCurrency(QString& ACode, bool& AOk)
{
  AOk = false;
  IsxRepositoryService* repositories = Supports<IsxRepositoryService>();
  const IsxMainCurrencyService* currency = Supports<IsxMainCurrencyService>();
  const std::shared_ptr<IsxEntityRepository> repo = currency ? currency->GetCurrencyRepository() : nullptr;
  if (!repositories || !repo)
    return;
  std::shared_ptr<IsxEntity> item;
  if (!ACode.trimmed().isEmpty())
    repositories->FindItem(
        repo,
        [&ACode](const std::shared_ptr<IsxEntity>& AItem) {
          return AItem && AItem->GetTitle().compare(ACode, Qt::CaseInsensitive) == 0;
        },
        item);
  if (repositories->BrowseAndSelect(repo, item, TsxCurrencySorter()) && item) {
    ACode = item->GetTitle();
    AOk = true;
  }
}

void TsxMoneyAppManager::SelectStartYear(int& AYear, bool& AOk)
{
  AOk = false;
  IsxRepositoryService* repositories = Supports<IsxRepositoryService>();
  const auto* accounting = dynamic_cast<TsxAccountingService*>(Service(TsxAppServiceKind::askAccounting));
  const std::shared_ptr<IsxEntityRepository> repo = accounting ? accounting->GetPeriodRepository() : nullptr;
  if (!repositories || !repo)
    return;
  std::shared_ptr<IsxEntity> item;
  if (AYear > 1900) {
    const QString title = QString::number(AYear);
    repositories->FindItem(
        repo, [&title](const std::shared_ptr<IsxEntity>& AItem) { return AItem && AItem->GetTitle() == title; }, item);
  }
  if (repositories->BrowseAndSelect(repo, item, TsxYearSorter()) && item) {
    bool ok = false;
    const int year = item->GetTitle().toInt(&ok);
    if (ok) {
      AYear = year;
      AOk = true;
    }
  }
}

// --- display switches ---

void TsxMoneyAppManager::ApplyShowPlan()
{
  const IsxAccountingService* accounting = Supports<IsxAccountingService>();
  if (accounting && FPages && FPages->PlanController())
    FPages->PlanController()->SetShowPlan(accounting->GetShowPlan());
  if (FOnShowPlanChanged)
    FOnShowPlanChanged(this);
}

void TsxMoneyAppManager::ApplySaldoMode()
{
  const IsxAccountingService* accounting = Supports<IsxAccountingService>();
  TsxMoneyControl* control = FPages ? FPages->MoneyControl() : nullptr;
  if (accounting && control && control->Saldo()) {
    const bool cumulative = accounting->GetSaldoMode() == TsxMoneySaldoMode::mscmCumulative;
    {
      const TsxUpdateGuard update(*control);
      TsxMoneyControlGridColumns* columns = control->Columns();
      TsxMoneyGroupSaldo* saldo = control->Saldo();
      const auto nodeOf = [&](int APeriod, bool AIsPlan) -> TsxCustomNode* {
        const int col = columns->PeriodCol(APeriod, AIsPlan);
        return col > 0 ? saldo->GetNode(col) : nullptr;
      };
      // periods count from 1
      for (int p = 1; p < columns->PeriodCount(); ++p)
        for (bool isPlan : {false, true}) {
          TsxCustomNode* from = nodeOf(p, isPlan);
          TsxCustomNode* to = nodeOf(p + 1, isPlan);
          if (!from || !to)
            continue;
          // registered once at most: a repeated switch must not count a period twice
          from->UnRegisterFromSummaryNode(to, false);
          if (cumulative)
            from->RegisterAtSummaryNode(to, TsxValueAggregation::vaAdd, false);
        }
    }
    control->FullRecalc();
  }
  if (FOnSaldoCalcTypeChanged)
    FOnSaldoCalcTypeChanged(this);
}

void TsxMoneyAppManager::ApplyAccountingMode()
{
  if (!Supports<IsxAccountingService>())
    return;
  ShowAccountingModeRows();
  // a portfolio being loaded announces its own state when it is done
  if (TsxPortfolioControl* portfolio = FPages ? FPages->Portfolio() : nullptr; portfolio && portfolio->LoadingCount() > 0)
    return;
  if (FOnAccountingModeChanged)
    FOnAccountingModeChanged(this);
}

void TsxMoneyAppManager::ShowAccountingModeRows()
{
  const IsxAccountingService* accounting = Supports<IsxAccountingService>();
  TsxMoneyControl* control = FPages ? FPages->MoneyControl() : nullptr;
  TsxPortfolioControl* portfolio = FPages ? FPages->Portfolio() : nullptr;
  if (!accounting)
    return;
  const bool visible = accounting->GetAccountingMode() == TsxMoneyAccountingMode::macmAdvanced;
  // A group that comes back is shown open, as the groups shown all along are: folded (a new
  // file folds the loans) it would stand as a bare heading until the tree's levels are chosen.
  const auto show = [visible](TsxCustomNodeContainer* ARow) {
    if (!ARow)
      return;
    const bool appears = visible && !ARow->Visible();
    ARow->SetVisible(visible);
    if (auto* group = dynamic_cast<TsxTreeRow*>(ARow); group && appears)
      group->SetCollapsed(false);
  };
  if (control) {
    show(control->Movement());
    if (control->Incomes())
      show(control->Incomes()->Investment());
    if (control->Expenses()) {
      show(control->Expenses()->Investment());
      show(control->Expenses()->Loans());
    }
  }
  if (portfolio) {
    show(portfolio->Credits());
    show(portfolio->Actives());
    if (TsxPortfolioControlGridColumns* columns = portfolio->PortfolioColumns())
      for (TsxVisualCol* col : {columns->CurrentYield(), columns->CurrentPercentage(), columns->CurrentPercentageAnnual(),
                                columns->PotentialYield(), columns->PotentialPercentage(),
                                columns->PotentialPercentageAnnual(), columns->StatedProfit(), columns->StatedPercentage(),
                                columns->StatedPercentageAnnual()})
        if (col)
          col->SetVisible(visible);
    if (TsxPortfolioGroupInvestments* investments = portfolio->Investments()) {
      show(investments->MutualFunds());
      show(investments->PreciousMetals());
      show(investments->Securities());
      show(investments->Realty());
    }
    if (portfolio->AccountCurrents())
      show(portfolio->AccountCurrents()->BankAccount());
  }
}

namespace {

// The leaf rows under a row, depth first, children in order.
void collectLeaves(TsxTreeRow* ARow, std::vector<TsxTreeRow*>& ALeaves)
{
  const int count = ARow->ChildRowsCount();
  if (count == 0) {
    ALeaves.push_back(ARow);
    return;
  }
  for (int i = 0; i < count; ++i)
    if (TsxTreeRow* child = ARow->ChildRow(i))
      collectLeaves(child, ALeaves);
}

// The value of a portfolio row's column; nothing for a missing row or column.
double portfolioValue(TsxPortfolioControl* APortfolio, TsxCategoryRow* ARow, int ACol)
{
  if (!APortfolio || !ARow || ACol < 0 || ARow->OwnerGrid() != APortfolio)
    return 0;
  TsxCustomNode* node = ARow->GetNode(ACol);
  return node ? node->Value() : 0;
}

} // namespace

void TsxMoneyAppManager::ApplyAccountsOverturnDisplay()
{
  const IsxAccountingService* accounting = Supports<IsxAccountingService>();
  TsxMoneyControl* control = FPages ? FPages->MoneyControl() : nullptr;
  TsxPortfolioControl* portfolio = FPages ? FPages->Portfolio() : nullptr;
  if (accounting && control && control->Movement()) {
    const bool rests = accounting->GetAccountsOverturnDisplay() == TsxAccountsOverturnDisplay::aovRests;
    TsxMoneyGroupPortfolioGroups* movement = control->Movement();
    {
      const TsxUpdateGuard update(*control);
      movement->SetTitle(rests ? QStringLiteral("Остатки") : QStringLiteral("Движение по счетам"));
    }
    {
      const TsxUpdateGuard update(*control);
      std::vector<TsxTreeRow*> leaves;
      for (int i = 0; i < movement->ChildRowsCount(); ++i)
        if (TsxTreeRow* child = movement->ChildRow(i))
          collectLeaves(child, leaves);
      TsxMoneyControlGridColumns* columns = control->Columns();
      TsxPortfolioControlGridColumns* portfolioColumns = portfolio ? portfolio->PortfolioColumns() : nullptr;
      const int periods = columns->PeriodCount();
      const auto setHandler = [rests](TsxCustomNode* ANode, TsxOnGetNodeValueEvent AHandler) {
        if (ANode)
          ANode->SetOnGetValue(rests ? AHandler : TsxOnGetNodeValueEvent());
      };
      for (TsxTreeRow* leaf : leaves) {
        auto* row = dynamic_cast<TsxCategoryRow*>(leaf);
        if (!row)
          continue;
        TsxCategoryRow* linked = row->GetLinkedCategoryByOpType(TsxMoneyOperationType::mtpPortfolioUnknown);
        if (!linked && movement->Accounts() && row->BelongsToRow(movement->Accounts()))
          linked = row->GetLinkedCategoryByOpType(TsxMoneyOperationType::mtpUnknown);
        const auto valueOf = [portfolio, linked](int ACol) {
          return [portfolio, linked, ACol](TsxCustomNode*, double& AValue) {
            AValue = portfolioValue(portfolio, linked, ACol);
          };
        };
        const bool linkedInPortfolio = linked && portfolio && linked->OwnerGrid() == portfolio;
        for (int p = 1; p <= periods; ++p)
          for (const bool isPlan : {false, true}) {
            const int col = columns->PeriodCol(p, isPlan);
            TsxCustomNode* node = col > 0 ? row->GetNode(col) : nullptr;
            const int source = portfolioColumns ? portfolioColumns->PeriodCol(p, isPlan) : -1;
            setHandler(node, valueOf(source));
            // The balance's own node is a term of the row's, so that a new balance reaches the
            // row and the group sums above it. Registered once at most.
            if (TsxCustomNode* balance = linkedInPortfolio && node && source >= 0 ? linked->GetNode(source) : nullptr) {
              balance->UnRegisterFromSummaryNode(node, false);
              if (rests)
                balance->RegisterAtSummaryNode(node, TsxValueAggregation::vaAdd, false);
            }
          }
        // the year totals show the last period's balance; the all-years totals the current one
        const int lastFact = portfolioColumns ? portfolioColumns->PeriodCol(periods, false) : -1;
        const int lastPlan = portfolioColumns ? portfolioColumns->PeriodCol(periods, true) : -1;
        const auto indexOf = [](const TsxVisualCol* ACol) { return ACol ? ACol->GetIndex() : -1; };
        const int current = portfolioColumns ? indexOf(portfolioColumns->CurrentSum()) : -1;
        const struct
        {
          TsxVisualCol* Col;
          int Source;
        } totals[] = {{columns->YearTotals(), lastFact},
                      {columns->YearTotalsPlan(), lastPlan},
                      {columns->AllYearsTotals(), current},
                      {columns->AllYearsTotalsPlan(), current}};
        for (const auto& total : totals)
          if (total.Col)
            setHandler(row->GetNode(total.Col->GetIndex()), valueOf(total.Source));
      }
    }
    {
      // Showing balances, the movement row sums what the accounts hold less what is owed;
      // showing the money moved, it leaves out what only passed through the accounts and
      // counts what was borrowed or paid back.
      const TsxUpdateGuard update(*control);
      TsxMoneyControlGridColumns* columns = control->Columns();
      std::vector<int> cols;
      for (int p = 1; p <= columns->PeriodCount(); ++p)
        for (const bool isPlan : {false, true})
          if (const int col = columns->PeriodCol(p, isPlan); col > 0)
            cols.push_back(col);
      for (const TsxVisualCol* total :
           {columns->YearTotals(), columns->YearTotalsPlan(), columns->AllYearsTotals(), columns->AllYearsTotalsPlan()})
        if (total)
          cols.push_back(total->GetIndex());
      using VA = TsxValueAggregation;
      const struct
      {
        TsxCustomRow* Group;
        VA Kind;
      } terms[] = {{movement->Accounts(), rests ? VA::vaAdd : VA::vaNone},
                   {movement->Loans(), rests ? VA::vaSubstract : VA::vaAdd}};
      for (const int col : cols) {
        TsxCustomNode* sum = movement->GetNode(col);
        for (const auto& term : terms)
          if (TsxCustomNode* node = term.Group && sum ? term.Group->GetNode(col) : nullptr) {
            node->UnRegisterFromSummaryNode(sum, false);
            if (term.Kind != VA::vaNone)
              node->RegisterAtSummaryNode(sum, term.Kind, false);
          }
      }
    }
    control->FullRecalc();
  }
  if (FOnAccountsOverturnDisplayTypeChanged)
    FOnAccountsOverturnDisplayTypeChanged(this);
}
