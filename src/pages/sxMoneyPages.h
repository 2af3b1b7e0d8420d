#pragma once
// The workspace of the main window: the page container filled with the system's grids. It
// owns the four value controllers, the six money grids and the portfolio's quote updater,
// shows the five fixed pages, binds the grids to the operations grid through the bind
// manager, opens category tabs on request, loads and saves the grids' configuration and data
// in one fixed order, and passes the grids' requests on through its own events.
//
// Main thread only. The grids and controllers live exactly as long as the pages; the
// destructor takes them down step by step, each step logging its own failure, so that it
// never raises and leaves no binder or subscription behind that points at a freed grid.

#include "charts/sxMoneyAnalytics.h"
#include "core/sxCommonTypes.h"
#include "grid/sxCustomFilter.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxNavigatedGrid.h"
#include "money/sxCategorizedVisualGrid.h"
#include "money/sxCategoryEditVisualGrid.h"
#include "money/sxHistoryOperations.h"
#include "money/sxIMoneyOperationsEventsPublisher.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxCustomCategoryTab.h"
#include "pages/sxCustomPages.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QMenu;
class TsxDisplaySettingsController;
class TsxMoneyCategoryRow;
class TsxPeriodController;
class TsxPlanController;
class TsxZoomController;

// The kind of a tab of the money pages.
enum class TsxMoneyPage : std::uint8_t
{
  mpgUnknown,
  mpgMoneyControl,
  mpgMoneyOperations,
  mpgPortfolioControl,
  mpgAnalytics,
  mpgReview,
  mpgTags,
  mpgBackups,
  mpgSettings
};

using TsxPagesNotifyEvent = std::function<void(QObject* Sender)>;
using TsxOnFileCustomEvent = std::function<void(const QString& AFileName)>;
using TsxOnFileCorruptEvent = std::function<void(const QString& AFileName, TsxFileCorruptReason ACorruptReason)>;
using TsxOnMoneyPageChangedEvent = std::function<void(QObject* Sender, TsxMoneyPage ANewPage)>;
using TsxOnAnalyticsDiagramSelectedEvent = std::function<void(QObject* Sender)>;

// The portfolio's background quote updater as the money pages drive it. The online library
// provides the real one and installs its class with TsxMoneyPages::SetPortfolioDataUpdaterClass;
// until then the pages make the null updater below.
class IsxPortfolioDataUpdater
{
public:
  virtual ~IsxPortfolioDataUpdater() = default;
  // Raised on the main thread once the updater found the system online.
  virtual void SetOnOnline(const TsxPagesNotifyEvent& AValue) = 0;
  virtual void StartUpdate() = 0;
  // Stops every update in progress; the updater may be started again.
  virtual void Stop() = 0;
};

// Makes the updater of a portfolio (its owner).
using TsxPortfolioDataUpdaterClass = std::function<std::unique_ptr<IsxPortfolioDataUpdater>(TsxPortfolioControl*)>;

// An updater that fetches nothing: started, a worker waits until it is stopped or freed. It
// keeps the pages' start and teardown honest about a thread running beside the portfolio.
class TsxNullPortfolioUpdater : public IsxPortfolioDataUpdater
{
public:
  explicit TsxNullPortfolioUpdater(TsxPortfolioControl* AOwner) : FPortfolioControl(AOwner) {}
  // Stops and joins the worker.
  ~TsxNullPortfolioUpdater() override;
  TsxNullPortfolioUpdater(const TsxNullPortfolioUpdater&) = delete;
  TsxNullPortfolioUpdater& operator=(const TsxNullPortfolioUpdater&) = delete;

  void SetOnOnline(const TsxPagesNotifyEvent& AValue) override { FOnOnline = AValue; }
  // Starts the worker (once; a running one stays).
  void StartUpdate() override;
  void Stop() override;

  bool Running() const { return FRunning.load(); }
  TsxPortfolioControl* PortfolioControl() const { return FPortfolioControl; }

private:
  QPointer<TsxPortfolioControl> FPortfolioControl;
  TsxPagesNotifyEvent FOnOnline;
  // The worker and its stop signal
  std::thread FWorker;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStopRequested = false;
  std::atomic<bool> FRunning{false};
};

class TsxMoneyPages : public TsxCustomPages, public IsxPeriodical, public IsxMoneyOperationsEvents
{
public:
  explicit TsxMoneyPages(QWidget* AParent = nullptr);
  // Never raises; see the header comment.
  ~TsxMoneyPages() override;

  const char* className() const override { return "TsxMoneyPages"; }

  // The class of the updater that later pages make; an empty class brings back the null one.
  static void SetPortfolioDataUpdaterClass(const TsxPortfolioDataUpdaterClass& AValue);

  // --- the owned objects ---
  TsxMoneyControl* MoneyControl() const { return FMoneyControl; }
  TsxMoneyOperations* Operations() const { return FMoneyOperations; }
  TsxHistoryOperations* HystOps() const { return FHistoryOperations; }
  TsxPortfolioControl* Portfolio() const { return FPortfolioControl; }
  TsxMoneyAnalytics* Analytics() const { return FMoneyAnalytics; }
  TsxTagsControl* Tags() const { return FTagsControl; }
  IsxPortfolioDataUpdater* PortfolioDataUpdater() const { return FPortfolioDataUpdater.get(); }
  TsxPeriodController* GetPeriodController() const { return FPeriodController; }
  TsxZoomController* ZoomController() const { return FZoomController; }
  TsxPlanController* PlanController() const { return FPlanController; }
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }

  // --- pages ---
  TsxMoneyPage GetMoneyPageByIndex(int ATabIndex) const;
  TsxMoneyPage ActiveMoneyPage() const { return GetMoneyPageByIndex(ActivePage()); }
  // A category tab of the row: filtered by the tab's ID, or by the conditions given.
  int AddCategoryTab(const TsxCustomCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                     TsxMoneyCategoryRow* ACategory);
  int AddCategoryTab(const TsxCustomCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                     TsxMoneyCategoryRow* ACategory, const QString& AFilterConditions);
  // A virtual category tab, filtered by its ID.
  int AddCategoryTab(const TsxVirtualCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                     TColor AColor, const QByteArray& AAppointment, const QString& ATitle, const QUuid& ACategoryID);
  // Any tab, titled with its appointment.
  int AddCategoryTab(const TsxCustomTabClass& ATabClass, const QByteArray& AAppointment);

  // --- state ---
  // The money control, the operations grid or the history grid has changed data.
  bool DataChanged() const;
  // The grids clear their changed mark when they hand their data to the file cache, before
  // anything reaches the disk. A save keeps the marks in this guard and, unless told that
  // the file is on disk (Written), puts them back when it ends.
  class TsxUnsavedMarksGuard
  {
  public:
    explicit TsxUnsavedMarksGuard(TsxMoneyPages* APages);
    ~TsxUnsavedMarksGuard();
    TsxUnsavedMarksGuard(const TsxUnsavedMarksGuard&) = delete;
    TsxUnsavedMarksGuard& operator=(const TsxUnsavedMarksGuard&) = delete;
    void Written() { FWritten = true; }

  private:
    TsxMoneyPages* FPages;
    bool FMoneyControl = false;
    bool FOperations = false;
    std::vector<TsxMoneyOperationRow*> FHistoryGroups;
    bool FWritten = false;
  };
  bool ConfigLoadOK() const { return FConfigLoadOK; }
  bool DataLoadOK() const { return FDataLoadOK; }

  // --- the past years after the first paint ---
  // The next data load leaves the history grid (the years not shown) for later, when the page
  // shown needs no past years: once the money control has painted itself whole they load a
  // year at a time, newest first, each step posted after what the user did meanwhile, or all
  // that are left at once when something needs them (EnsureHistoryLoaded). They count as
  // loaded only when every year is in. Until then a save writes the years not read yet as the
  // file holds them.
  void DeferHistoryLoad() { FDeferHistoryLoad = true; }
  bool HistoryPending() const { return FHistoryPending; }
  // Changes made while the year shown counted as loaded, when the past years then failed to
  // load: they cannot be saved any more (that would wipe what was not read), yet they are the
  // user's work. False again from the next load on.
  bool ChangesMadeBeforeLoadFailed() const { return FChangesBeforeLoadFailed; }
  // Loads the past years still to come, under the wait cursor; a failure is that of a data
  // load (the file is reported broken, and no data save is allowed).
  void EnsureHistoryLoaded();
  // Runs AStep once the past years are loaded: now, or right after their load.
  void WhenHistoryLoaded(std::function<void()> AStep);
  // The past years failed to load after the first paint: the file is set aside and the data
  // count as not loaded, as when the year shown fails. The handler reports it the way a failed
  // data load is reported (the message, the backups page, the other pages locked); unset, the
  // failure is raised as EsxFileCorrupt.
  using TsxOnDataLoadFailedEvent = std::function<void(const QString& AMessage)>;
  void SetOnDataLoadFailed(const TsxOnDataLoadFailedEvent& AValue) { FOnDataLoadFailed = AValue; }
  // A save may be reading the grids in turns of the event loop, or printing the data file's
  // cached document on a thread of its own: ABusy tells whether one is, AFinish ends it. A read
  // of the past years changes that document (the years read are let go of): a step of their
  // reading after the first paint waits for the end on a timer, the window answering meanwhile;
  // any other read, and a change of the period shown, lets the save end first.
  void SetDocumentGate(std::function<bool()> ABusy, std::function<void()> AFinish)
  {
    FDocumentBusy = std::move(ABusy);
    FFinishDocumentUse = std::move(AFinish);
  }

  // --- loading and saving (configuration from the given file, data always from the data
  // file) ---
  using TsxCustomPages::LoadConfig;
  using TsxCustomPages::LoadData;
  using TsxCustomPages::SaveConfig;
  using TsxCustomPages::SaveData;
  void LoadConfig(const QString& AFileName) override;
  void LoadData(const QString& AFileName) override;
  void SaveConfig(const QString& AFileName) override;
  void SaveData(const QString& AFileName) override;
  // SaveConfig a grid at a time, for a save spread over turns of the event loop: the grids
  // 0 .. ConfigGridCount() - 1 saved in their order print what SaveConfig prints.
  static constexpr int ConfigGridCount() { return 5; }
  void SaveGridConfig(int AGrid, const QString& AFileName);

  // Hands OnUpdateStarted to the updater and starts it.
  void StartUpdate();

  // --- IsxPeriodical ---
  void PeriodChanged(QObject* Sender) override;
  void PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/) override {}
  void SetPeriodController(TsxPeriodController* /*AValue*/) override {}
  TsxPeriodController* PeriodController() const override { return FPeriodController; }

  // --- IsxMoneyOperationsEvents ---
  void DoAfterEdit(QObject* /*ASender*/, int /*ARow*/, const TsxMoneyOperationInfo* /*AOldInfo*/) override {}
  void DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;
  void DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;

  // --- events ---
  void SetOnPeriodChanged(const TsxPagesNotifyEvent& AValue) { FOnPeriodChanged = AValue; }
  void SetOnNewOperationRequest(const TsxOnNewOpRequestEvent& AValue) { FOnNewOpRequest = AValue; }
  void SetOnEditOperationRequest(const TsxOnEditOpRequestEvent& AValue) { FOnEditOpRequest = AValue; }
  // Also the operations grid's delete and delete-by-category requests.
  void SetOnDeleteOperationRequest(const TsxOnDeleteOpRequestEvent& AValue);
  void SetOnDeleteOperationsByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue);
  const TsxOnDeleteOpRequestEvent& OnDeleteOperationRequest() const { return FOnDelOpRequest; }
  const TsxOnDeleteByCategoryRequestEvent& OnDeleteOperationsByCategoryRequest() const { return FOnDelByCatRequest; }
  // Straight through to the grids' own drag-drop events and the view's diagram event.
  void SetOnMoneyOperationsDragDropNode(const TsxOnDragDropNodeEvent& AValue);
  void SetOnMoneyControlDragDropNode(const TsxOnDragDropNodeEvent& AValue);
  void SetOnPortfolioControlDragDropNode(const TsxOnDragDropNodeEvent& AValue);
  void SetOnAnalyticsDiagramSelected(const TsxOnAnalyticsDiagramSelectedEvent& AValue);
  const TsxOnAnalyticsDiagramSelectedEvent& OnAnalyticsDiagramSelected() const;
  void SetOnBackupFile(const TsxOnFileCustomEvent& AValue) { FOnBackupFile = AValue; }
  void SetOnCorruptFile(const TsxOnFileCorruptEvent& AValue) { FOnCorruptFile = AValue; }
  void SetOnMoneyPageChanged(const TsxOnMoneyPageChangedEvent& AValue) { FOnMoneyPageChanged = AValue; }
  void SetOnShowCategoryCard(const TsxOnShowCategoryCardEvent& AValue) { FOnShowCategoryCard = AValue; }
  void SetOnUpdateStarted(const TsxPagesNotifyEvent& AValue) { FOnUpdateStarted = AValue; }
  const TsxPagesNotifyEvent& OnUpdateStarted() const { return FOnUpdateStarted; }
  // Each menu also becomes the popup menu of its grid.
  void SetMenuOperations(QMenu* AValue);
  void SetMenuPortfolio(QMenu* AValue);
  void SetMenuControl(QMenu* AValue);

protected:
  // Every added page's control receives the controllers it follows.
  int DoAddPage(const QString& APageTitle, const QByteArray& APageInternalName, QWidget* APageActiveControl,
                QWidget* APageContainer) override;
  // The tags page is only hidden: its control stays with the pages.
  void FreePage(int AIndex) override;
  void TabClicked() override;

private:
  // The steps the public loads wrap.
  void DoLoadConfig(const QString& AFileName);
  // A load failure: a version mismatch goes on unchanged; anything else marks the file broken
  // and raises EsxFileCorrupt with its message (call inside a catch block).
  [[noreturn]] void LoadFailed(const QString& AFileName);
  // A failure of the past years' load after the first paint (call inside a catch block): the
  // data count as not loaded and the file is set aside; reported through OnDataLoadFailed.
  void PastYearsLoadFailed(const QString& AFileName);
  void FireCorruptFile(const QString& AFileName);
  void FireBackupFile(const QString& AFileName);
  // The data file's empty-on-load marks of the money control and the operations grid differ.
  void RepairTotals(const QString& AFileName);
  // The past years after the first paint: the next year's step (posted), reading the years
  // AYears takes into the history grid beside what it holds, and the last read (every year
  // left, under the wait cursor when someone waits), after which they count as loaded.
  void PostHistoryStep();
  void HistoryStep(int ALoadNumber);
  void LoadHistoryYears(std::function<bool(int)> AYears);
  void FinishHistoryLoad(bool AWaitCursor);

  // The category forms after the tab was made.
  int AddCategoryTabPage(TsxVirtualCategoryTab* ATab, TsxCustomFilterClass ATabOpsFilterClass,
                         const QString& AFilterConditions);
  void CategoryTabTitleChanged(TsxCustomCategoryTab* ASender);
  void HandControllersTo(QWidget* AControl);
  void ShowCategoryCard(QObject* Sender, const QUuid& ACategoryID);
  void AddFixedGridPage(QWidget* AGrid, const TsxAppointment& AAppointment, bool ADragging);

  // Construction and destruction steps
  void CreateObjects();
  void Teardown() noexcept;

  // Value controllers (owned)
  TsxPeriodController* FPeriodController = nullptr;
  TsxZoomController* FZoomController = nullptr;
  TsxPlanController* FPlanController = nullptr;
  TsxDisplaySettingsController* FDisplaySettings = nullptr;
  // Grids (owned; guarded, so that a grid that went is never reached again)
  QPointer<TsxMoneyControl> FMoneyControl;
  QPointer<TsxMoneyOperations> FMoneyOperations;
  QPointer<TsxHistoryOperations> FHistoryOperations;
  QPointer<TsxPortfolioControl> FPortfolioControl;
  QPointer<TsxMoneyAnalytics> FMoneyAnalytics;
  QPointer<TsxTagsControl> FTagsControl;
  std::unique_ptr<IsxPortfolioDataUpdater> FPortfolioDataUpdater;
  // Events
  TsxOnNewOpRequestEvent FOnNewOpRequest;
  TsxOnEditOpRequestEvent FOnEditOpRequest;
  TsxPagesNotifyEvent FOnPeriodChanged;
  TsxOnDeleteOpRequestEvent FOnDelOpRequest;
  TsxOnDeleteByCategoryRequestEvent FOnDelByCatRequest;
  TsxOnFileCustomEvent FOnBackupFile;
  TsxOnFileCorruptEvent FOnCorruptFile;
  TsxOnMoneyPageChangedEvent FOnMoneyPageChanged;
  TsxOnShowCategoryCardEvent FOnShowCategoryCard;
  TsxPagesNotifyEvent FOnUpdateStarted;
  TsxOnDataLoadFailedEvent FOnDataLoadFailed;
  std::function<bool()> FDocumentBusy;
  std::function<void()> FFinishDocumentUse;
  // Menus (not owned)
  QPointer<QMenu> FMenuOperations;
  QPointer<QMenu> FMenuPortfolio;
  QPointer<QMenu> FMenuControl;
  // Outcome of the last loads
  bool FConfigLoadOK = false;
  bool FDataLoadOK = false;
  bool FTearingDown = false;
  // The past years: left for later by the next load, still to load, and what waits for them
  bool FDeferHistoryLoad = false;
  bool FHistoryPending = false;
  bool FChangesBeforeLoadFailed = false;
  std::vector<std::function<void()>> FAfterHistoryLoad;
  // The year steps: the load they belong to (a later load drops them), the years between the
  // next step's year and the year shown (not counting either) are read, and their time so far
  int FHistoryLoadNumber = 0;
  int FHistoryNextYear = 0;
  qint64 FHistoryLoadMs = 0;
  QPointer<QObject> FFirstPaintWatch;
};
