#include "pages/sxMoneyPages.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxConstAppointments.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "core/sxScreenCursorHelper.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "grid/sxZoomableGrid.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxMoneyCategoryTabs.h"
#include "pages/sxPortfolioLinker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace sxAppointments;

namespace {

// Watches a grid until it has painted itself whole while shown and enabled (the main window
// keeps the pages disabled while it starts), then queues a step for the context (it runs after
// that paint and what the paint queued) and goes.
class TsxFirstPaintWatch : public QObject
{
public:
  TsxFirstPaintWatch(TsxWinGraphicControl* AGrid, QObject* AContext, std::function<void()> AStep)
    : QObject(AGrid), FGrid(AGrid), FContext(AContext), FStep(std::move(AStep))
  {
    AGrid->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    if (AWatched == FGrid && AEvent->type() == QEvent::Paint && !FGrid->IsPaintDisabled() && FGrid->isVisible() &&
        FGrid->isEnabled() && static_cast<QPaintEvent*>(AEvent)->rect().contains(FGrid->rect())) {
      FGrid->removeEventFilter(this);
      // Queued twice: what others queued during the same paint (its report, say) runs first.
      QObject* context = FContext;
      QMetaObject::invokeMethod(
        context,
        [context, step = std::move(FStep)]() mutable {
          QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
      deleteLater();
    }
    return false;
  }

private:
  TsxWinGraphicControl* FGrid;
  QObject* FContext;
  std::function<void()> FStep;
};

QString CurrentMessage()
{
  try {
    throw;
  } catch (const std::exception& E) {
    return sxExceptionMessage(E);
  } catch (...) {
    return QString();
  }
}

// Runs one teardown step; a failure is logged with the step's prefix and the next step runs.
template <typename F>
void Step(const char* APrefix, F&& AStep) noexcept
{
  try {
    AStep();
  } catch (...) {
    sxNotificator::LogCurrentException(QString::fromLatin1(APrefix));
  }
}

template <typename T>
void FreeGrid(QPointer<T>& AGrid)
{
  T* grid = AGrid;
  AGrid = nullptr;
  if (!grid)
    return;
  grid->hide();
  grid->setParent(nullptr);
  grid->teardown();
  delete grid;
}

template <typename T>
void DetachGrid(const QPointer<T>& AGrid)
{
  if (AGrid) {
    AGrid->hide();
    AGrid->setParent(nullptr);
  }
}

TsxPortfolioDataUpdaterClass& UpdaterClass()
{
  static TsxPortfolioDataUpdaterClass value;
  return value;
}

void Subscribe(QObject* ASubscriber, QObject* APublisher, const QString& AEventName)
{
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, ASubscriber, APublisher,
                                      AEventName);
}

bool IsBlank(const QString& AText)
{
  return AText.trimmed().isEmpty();
}

} // namespace

// --- the null updater -----------------------------------------------------------------------

TsxNullPortfolioUpdater::~TsxNullPortfolioUpdater()
{
  Stop();
}

void TsxNullPortfolioUpdater::StartUpdate()
{
  if (FWorker.joinable())
    return;
  {
    std::lock_guard guard(FLock);
    FStopRequested = false;
  }
  FRunning = true;
  FWorker = std::thread([this] {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return FStopRequested; });
    FRunning = false;
  });
}

void TsxNullPortfolioUpdater::Stop()
{
  {
    std::lock_guard guard(FLock);
    FStopRequested = true;
  }
  FWake.notify_all();
  if (FWorker.joinable())
    FWorker.join();
}

// --- construction ---------------------------------------------------------------------------

void TsxMoneyPages::SetPortfolioDataUpdaterClass(const TsxPortfolioDataUpdaterClass& AValue)
{
  UpdaterClass() = AValue;
}

TsxMoneyPages::TsxMoneyPages(QWidget* AParent) : TsxCustomPages(AParent)
{
  CreateObjects();
}

void TsxMoneyPages::CreateObjects()
{
  FPeriodController = new TsxPeriodController;
  // A save still reading the grids or printing the document ends before another year is shown.
  FPeriodController->SetBeforePeriodChange([this] {
    if (FDocumentBusy && FDocumentBusy() && FFinishDocumentUse)
      FFinishDocumentUse();
  });
  FZoomController = new TsxZoomController;
  FPlanController = new TsxPlanController;
  FDisplaySettings = new TsxDisplaySettingsController;

  FMoneyOperations = TsxCustomGrid::Create<TsxMoneyOperations>(this);
  FHistoryOperations = TsxCustomGrid::Create<TsxHistoryOperations>(this);
  FHistoryOperations->SetShownOperations(FMoneyOperations);
  // The view comes back inside its update section, which the end of construction closes.
  FMoneyAnalytics = TsxMoneyAnalytics::Create(this);
  FPortfolioControl = TsxCustomGrid::Create<TsxPortfolioControl>(this);
  FMoneyControl = TsxCustomGrid::Create<TsxMoneyControl>(this);
  FTagsControl = TsxCustomGrid::Create<TsxTagsControl>(this);
  // The tags control shows only on a tags page the user opens: until then it would stand at the
  // pages' top left at a default size, over whichever page is shown.
  FTagsControl->hide();
  for (TsxCustomGrid* grid : {static_cast<TsxCustomGrid*>(FMoneyOperations), static_cast<TsxCustomGrid*>(FHistoryOperations),
                              static_cast<TsxCustomGrid*>(FPortfolioControl), static_cast<TsxCustomGrid*>(FMoneyControl),
                              static_cast<TsxCustomGrid*>(FTagsControl)})
    grid->BeginUpdate();

  FMoneyAnalytics->SetPeriodController(FPeriodController);
  FPortfolioControl->SetPeriodController(FPeriodController);
  FMoneyControl->SetPeriodController(FPeriodController);
  FHistoryOperations->SetPeriodController(FPeriodController);
  FMoneyOperations->SetPeriodController(FPeriodController);
  FTagsControl->SetPeriodController(FPeriodController);
  FMoneyAnalytics->SetZoomController(FZoomController);
  FMoneyControl->SetZoomController(FZoomController);
  FPortfolioControl->SetZoomController(FZoomController);
  FMoneyOperations->SetZoomController(FZoomController);
  FTagsControl->SetZoomController(FZoomController);
  FMoneyAnalytics->SetDisplaySettings(FDisplaySettings);
  FMoneyControl->SetDisplaySettings(FDisplaySettings);
  FPortfolioControl->SetDisplaySettings(FDisplaySettings);
  FMoneyOperations->SetDisplaySettings(FDisplaySettings);
  FTagsControl->SetDisplaySettings(FDisplaySettings);
  FMoneyOperations->SetPlanController(FPlanController);
  FMoneyControl->SetPlanController(FPlanController);
  FMoneyAnalytics->SetPlanController(FPlanController);

  const TsxPortfolioDataUpdaterClass& updaterClass = UpdaterClass();
  FPortfolioDataUpdater = updaterClass ? updaterClass(FPortfolioControl)
                                       : std::make_unique<TsxNullPortfolioUpdater>(FPortfolioControl);

  AddFixedGridPage(FMoneyControl, appMC_MoneyControl, true);
  AddFixedGridPage(FMoneyOperations, appOps_Operations, false);
  FHistoryOperations->hide();
  AddFixedGridPage(FPortfolioControl, appPf_Portfolio, true);
  AddFixedGridPage(FMoneyAnalytics, appAn_Analytics, false);
  const int review = AddPage(QStringLiteral("  ") + appPage_Review.Title + QStringLiteral("   "), appPage_Review.Name,
                             nullptr, nullptr);
  SetTabRemovable(review, false);
  SetTabEnabled(review, false);
  SetTabVisible(review, false);

  TsxBindManager::BindTo(FMoneyControl, FMoneyOperations);
  TsxBindManager::BindMore(FPortfolioControl, FMoneyOperations);
  TsxBindManager::BindMore(FMoneyAnalytics, FMoneyOperations);
  TsxBindManager::BindMore(FHistoryOperations, FMoneyOperations);
  TsxBindManager::BindMore(FTagsControl, FMoneyOperations);

  SetActivePage(0);

  const auto showCard = [this](QObject* Sender, const QUuid& AID) { ShowCategoryCard(Sender, AID); };
  FMoneyControl->SetOnShowCategoryCard(showCard);
  FPortfolioControl->SetOnShowCategoryCard(showCard);

  Subscribe(this, FPeriodController, QStringLiteral("PeriodChanged"));
  Subscribe(this, FPeriodController, QStringLiteral("PeriodWidthChanged"));
  Subscribe(this, FMoneyOperations, sxMoneyOperationsEvents::EditOpRequest);
  Subscribe(this, FMoneyOperations, sxMoneyOperationsEvents::NewOpRequest);

  for (TsxCustomGrid* grid : {static_cast<TsxCustomGrid*>(FHistoryOperations), static_cast<TsxCustomGrid*>(FMoneyOperations),
                              static_cast<TsxCustomGrid*>(FMoneyControl), static_cast<TsxCustomGrid*>(FPortfolioControl),
                              static_cast<TsxCustomGrid*>(FTagsControl)})
    if (grid && grid->IsUpdated())
      grid->EndUpdate();
  if (FMoneyAnalytics && FMoneyAnalytics->IsUpdated())
    FMoneyAnalytics->EndUpdate();
}

void TsxMoneyPages::AddFixedGridPage(QWidget* AGrid, const TsxAppointment& AAppointment, bool ADragging)
{
  if (auto* grid = dynamic_cast<TsxNavigatedGrid*>(AGrid))
    grid->SetDraggingEnabled(ADragging);
  QPalette pal = AGrid->palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(0xA4A0A0));
  AGrid->setPalette(pal);
  const int index =
    AddPage(QStringLiteral("  ") + AAppointment.Title + QStringLiteral("   "), AAppointment.Name, AGrid, AGrid);
  SetTabRemovable(index, false);
}

// --- destruction ----------------------------------------------------------------------------

TsxMoneyPages::~TsxMoneyPages()
{
  Teardown();
}

void TsxMoneyPages::Teardown() noexcept
{
  FTearingDown = true;
  FHistoryPending = false;
  FAfterHistoryLoad.clear();
  Step("MoneyPages close error: ", [&] { hide(); });
  Step("Portfolio error: ", [&] {
    if (FPortfolioControl) {
      FPortfolioControl->SetCurrencies(nullptr);
      FPortfolioControl->SetMutualFundsList(nullptr);
      FPortfolioControl->SetSecuritiesList(nullptr);
      FPortfolioControl->SetMetalsList(nullptr);
    }
  });
  Step("Unsubscribe all error: ", [&] {
    const auto classFor = &TsxGridEventSubscriber::SubscriberClassFor;
    if (FMoneyOperations)
      TsxCustomEventSubscriber::UnSubscribeFrom(classFor, this, FMoneyOperations);
    for (QObject* controller : {static_cast<QObject*>(FPeriodController), static_cast<QObject*>(FZoomController),
                                static_cast<QObject*>(FPlanController), static_cast<QObject*>(FDisplaySettings)})
      if (controller)
        TsxCustomEventSubscriber::UnSubscribeAllFrom(classFor, controller);
  });
  Step("PortfolioDataUpdater error: ", [&] { FPortfolioDataUpdater.reset(); });
  // The binder of these grids goes with them: nothing in the bind manager may keep it.
  Step("Operations error: ", [&] {
    if (FMoneyControl || FMoneyOperations)
      TsxBindManager::UnBindFrom(FMoneyControl, FMoneyOperations);
    if (FPortfolioControl && TsxPortfolioLinker::Portfolio() == FPortfolioControl)
      TsxPortfolioLinker::SetPortfolio(nullptr);
  });
  Step("Analytics error: ", [&] {
    TsxMoneyAnalytics* view = FMoneyAnalytics;
    FMoneyAnalytics = nullptr;
    if (view) {
      view->hide();
      view->setParent(nullptr);
      view->teardown();
      delete view;
    }
  });
  Step("HistoryOperations error: ", [&] { FreeGrid(FHistoryOperations); });
  Step("Operations error: ", [&] { FreeGrid(FMoneyOperations); });
  Step("Portfolio error: ", [&] { DetachGrid(FPortfolioControl); });
  Step("MoneyControl error: ", [&] { DetachGrid(FMoneyControl); });
  Step("Tags error: ", [&] { DetachGrid(FTagsControl); });
  // The remaining page containers (the tabs) go before the grids they show rows of.
  Step("MoneyPages close error: ", [&] {
    for (int i = PageCount() - 1; i >= 0; --i)
      if (QWidget* container = Pages()[i].PageContainer; container && container->parentWidget() == this) {
        container->hide();
        container->setParent(nullptr);
        delete container;
      }
  });
  Step("Portfolio error: ", [&] { FreeGrid(FPortfolioControl); });
  Step("MoneyControl error: ", [&] { FreeGrid(FMoneyControl); });
  Step("Tags error: ", [&] { FreeGrid(FTagsControl); });
  Step("PeriodController error: ", [&] {
    delete FPeriodController;
    FPeriodController = nullptr;
  });
  Step("ZoomController error: ", [&] {
    delete FZoomController;
    FZoomController = nullptr;
  });
  Step("PlanController error: ", [&] {
    delete FPlanController;
    FPlanController = nullptr;
  });
  Step("DisplaySettings error: ", [&] {
    delete FDisplaySettings;
    FDisplaySettings = nullptr;
  });
}

// --- pages ----------------------------------------------------------------------------------

TsxMoneyPage TsxMoneyPages::GetMoneyPageByIndex(int ATabIndex) const
{
  if (ATabIndex < 0 || ATabIndex >= PageCount())
    return TsxMoneyPage::mpgUnknown;
  static const struct
  {
    const char* Name;
    TsxMoneyPage Page;
  } kinds[] = {{"MoneyControl", TsxMoneyPage::mpgMoneyControl}, {"Operations", TsxMoneyPage::mpgMoneyOperations},
               {"Portfolio", TsxMoneyPage::mpgPortfolioControl}, {"Analytics", TsxMoneyPage::mpgAnalytics},
               {"Review", TsxMoneyPage::mpgReview},              {"Tags", TsxMoneyPage::mpgTags},
               {"Backups", TsxMoneyPage::mpgBackups},            {"Settings", TsxMoneyPage::mpgSettings}};
  const QByteArray& name = Pages()[ATabIndex].InternalName;
  for (const auto& kind : kinds)
    if (sxSameCode(name, QByteArray(kind.Name)))
      return kind.Page;
  return TsxMoneyPage::mpgUnknown;
}

int TsxMoneyPages::DoAddPage(const QString& APageTitle, const QByteArray& APageInternalName, QWidget* APageActiveControl,
                             QWidget* APageContainer)
{
  const int index = TsxCustomPages::DoAddPage(APageTitle, APageInternalName, APageActiveControl, APageContainer);
  HandControllersTo(APageActiveControl);
  return index;
}

void TsxMoneyPages::HandControllersTo(QWidget* AControl)
{
  if (!AControl)
    return;
  if (auto* periodical = dynamic_cast<IsxPeriodical*>(AControl); periodical && periodical != this)
    periodical->SetPeriodController(FPeriodController);
  if (auto* zoomable = dynamic_cast<IsxZoomable*>(AControl))
    zoomable->SetZoomController(FZoomController);
  else if (auto* grid = dynamic_cast<TsxZoomableGrid*>(AControl))
    grid->SetZoomController(FZoomController);
  if (auto* plannable = dynamic_cast<IsxPlannable*>(AControl))
    plannable->SetPlanController(FPlanController);
  if (auto* configurable = dynamic_cast<IsxDisplaySettingsConfigurable*>(AControl))
    configurable->SetDisplaySettings(FDisplaySettings);
  else if (auto* view = dynamic_cast<TsxMoneyAnalytics*>(AControl))
    view->SetDisplaySettings(FDisplaySettings);
}

void TsxMoneyPages::FreePage(int AIndex)
{
  QWidget* container = Pages()[AIndex].PageContainer;
  if (container && container == static_cast<QWidget*>(FTagsControl)) {
    // The tags control stays with the pages, to be shown again on the next tags page.
    container->hide();
    return;
  }
  TsxCustomPages::FreePage(AIndex);
}

void TsxMoneyPages::TabClicked()
{
  // Every page shows figures of past years but the money control, the operations list and a
  // category tab of the money control (its list is a part of the operations list, its figures
  // are the money control's).
  const int active = ActivePage();
  const bool moneyCategoryTab =
    active >= 0 && active < PageCount() && dynamic_cast<TsxMoneyCategoryTab*>(Pages()[active].PageContainer.data());
  if (const TsxMoneyPage page = ActiveMoneyPage(); FHistoryPending && page != TsxMoneyPage::mpgMoneyControl &&
                                                   page != TsxMoneyPage::mpgMoneyOperations && !moneyCategoryTab)
    EnsureHistoryLoaded();
  TsxCustomPages::TabClicked();
  if (FOnMoneyPageChanged && !FTearingDown)
    FOnMoneyPageChanged(this, ActiveMoneyPage());
}

void TsxMoneyPages::ShowCategoryCard(QObject* Sender, const QUuid& ACategoryID)
{
  if (FOnShowCategoryCard)
    FOnShowCategoryCard(Sender, ACategoryID);
}

// --- category tabs --------------------------------------------------------------------------

int TsxMoneyPages::AddCategoryTab(const TsxCustomCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                                  TsxMoneyCategoryRow* ACategory)
{
  return AddCategoryTab(ATabClass, ATabOpsFilterClass, ACategory, QString());
}

int TsxMoneyPages::AddCategoryTab(const TsxCustomCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                                  TsxMoneyCategoryRow* ACategory, const QString& AFilterConditions)
{
  if (!ACategory)
    return -1;
  const int existing = IndexOf(ACategory->Appointment());
  if (existing >= 0)
    return existing;
  TsxCustomCategoryTab* tab = ATabClass(this, FMoneyOperations, ACategory);
  const QString conditions =
    AFilterConditions.isNull() ? tab->GetID().toString(QUuid::WithBraces).toUpper() : AFilterConditions;
  return AddCategoryTabPage(tab, ATabOpsFilterClass, conditions);
}

int TsxMoneyPages::AddCategoryTab(const TsxVirtualCategoryTabClass& ATabClass, TsxCustomFilterClass ATabOpsFilterClass,
                                  TColor AColor, const QByteArray& AAppointment, const QString& ATitle,
                                  const QUuid& ACategoryID)
{
  const int existing = IndexOf(AAppointment);
  if (existing >= 0)
    return existing;
  TsxVirtualCategoryTab* tab = ATabClass(this, FMoneyOperations, AColor, AAppointment, ATitle, ACategoryID);
  return AddCategoryTabPage(tab, ATabOpsFilterClass, tab->GetID().toString(QUuid::WithBraces).toUpper());
}

int TsxMoneyPages::AddCategoryTabPage(TsxVirtualCategoryTab* ATab, TsxCustomFilterClass ATabOpsFilterClass,
                                      const QString& AFilterConditions)
{
  TsxFilteredMoneyOperations* grid = ATab->Operations();
  const int index = AddPage(ATab->Title(), ATab->Appointment(), grid, ATab);
  ATab->Setup();
  auto* categoryTab = dynamic_cast<TsxCustomCategoryTab*>(ATab);
  {
    TsxWaitCursorGuard wait;
    if (grid)
      grid->BeginLoading();
    try {
      if (categoryTab) {
        categoryTab->BindToMasterOps(FMoneyOperations);
        categoryTab->Binded();
        categoryTab->SetupFilter(ATabOpsFilterClass, AFilterConditions);
      } else if (grid) {
        TsxBindManager::BindMore(grid, FMoneyOperations);
      }
    } catch (...) {
      if (grid)
        grid->EndLoading();
      sxNotificator::ReRaiseCurrent();
    }
    if (grid) {
      // A click on a link in the tab's operations does what it does in the main list.
      if (FMoneyOperations)
        grid->SetOnNodeTextLinkClick(FMoneyOperations->OnNodeTextLinkClick());
      grid->EndLoading();
      grid->update();
    }
  }
  if (categoryTab)
    categoryTab->OnTitleChanged = [this](TsxCustomCategoryTab* ASender) { CategoryTabTitleChanged(ASender); };
  return index;
}

int TsxMoneyPages::AddCategoryTab(const TsxCustomTabClass& ATabClass, const QByteArray& AAppointment)
{
  const int existing = IndexOf(AAppointment);
  if (existing >= 0)
    return existing;
  TsxCustomTab* tab = ATabClass(this, QString::fromUtf8(AAppointment), AAppointment, 0);
  const int index = AddPage(tab->Title(), AAppointment, tab->TabActiveControl(), tab);
  tab->Setup();
  if (auto* categoryTab = dynamic_cast<TsxCustomCategoryTab*>(tab))
    categoryTab->OnTitleChanged = [this](TsxCustomCategoryTab* ASender) { CategoryTabTitleChanged(ASender); };
  return index;
}

void TsxMoneyPages::CategoryTabTitleChanged(TsxCustomCategoryTab* ASender)
{
  TsxItemsLockGuard<TsxCustomPages> lock(*this);
  const int index = IndexOfCategoryTabByID(ASender->GetID());
  const QString title = ASender->Title();
  if (index >= 0 && !IsBlank(title))
    PageTabs()->SetCaption(index, QStringLiteral("  ") + title.trimmed() + QStringLiteral("  "));
}

// --- state and events -----------------------------------------------------------------------

bool TsxMoneyPages::DataChanged() const
{
  if ((FMoneyControl && FMoneyControl->DataChanged()) || (FMoneyOperations && FMoneyOperations->DataChanged()))
    return true;
  if (FHistoryOperations)
    for (TsxMoneyOperationRow* row : FHistoryOperations->PeriodGroupRows())
      if (auto* group = dynamic_cast<TsxHistoryGroup*>(row); group && group->DataChanged())
        return true;
  return false;
}

TsxMoneyPages::TsxUnsavedMarksGuard::TsxUnsavedMarksGuard(TsxMoneyPages* APages) : FPages(APages)
{
  if (!FPages)
    return;
  FMoneyControl = FPages->FMoneyControl && FPages->FMoneyControl->DataChanged();
  FOperations = FPages->FMoneyOperations && FPages->FMoneyOperations->DataChanged();
  if (FPages->FHistoryOperations)
    for (TsxMoneyOperationRow* row : FPages->FHistoryOperations->PeriodGroupRows())
      if (auto* group = dynamic_cast<TsxHistoryGroup*>(row); group && group->DataChanged())
        FHistoryGroups.push_back(row);
}

TsxMoneyPages::TsxUnsavedMarksGuard::~TsxUnsavedMarksGuard()
{
  if (FWritten || !FPages)
    return;
  if (FMoneyControl && FPages->FMoneyControl)
    FPages->FMoneyControl->SetDataChanged();
  if (FOperations && FPages->FMoneyOperations)
    FPages->FMoneyOperations->SetDataChanged();
  if (FHistoryGroups.empty() || !FPages->FHistoryOperations)
    return;
  // Only the year groups that are still there.
  for (TsxMoneyOperationRow* row : FPages->FHistoryOperations->PeriodGroupRows())
    if (std::find(FHistoryGroups.begin(), FHistoryGroups.end(), row) != FHistoryGroups.end())
      if (auto* group = dynamic_cast<TsxHistoryGroup*>(row))
        group->SetDataChanged(true);
}

void TsxMoneyPages::StartUpdate()
{
  if (!FPortfolioDataUpdater)
    return;
  FPortfolioDataUpdater->SetOnOnline(FOnUpdateStarted);
  FPortfolioDataUpdater->StartUpdate();
}

void TsxMoneyPages::PeriodChanged(QObject* Sender)
{
  if (FOnPeriodChanged)
    FOnPeriodChanged(Sender);
}

void TsxMoneyPages::DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  if (FOnNewOpRequest)
    FOnNewOpRequest(ASender, AOperationInfo);
}

void TsxMoneyPages::DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  if (FOnEditOpRequest)
    FOnEditOpRequest(ASender, AOperationInfo);
}

void TsxMoneyPages::SetOnDeleteOperationRequest(const TsxOnDeleteOpRequestEvent& AValue)
{
  FOnDelOpRequest = AValue;
  if (FMoneyOperations)
    FMoneyOperations->SetOnDeleteRequest(AValue);
}

void TsxMoneyPages::SetOnDeleteOperationsByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue)
{
  FOnDelByCatRequest = AValue;
  if (FMoneyOperations)
    FMoneyOperations->SetOnDeleteByCategoryRequest(AValue);
}

void TsxMoneyPages::SetOnMoneyOperationsDragDropNode(const TsxOnDragDropNodeEvent& AValue)
{
  if (FMoneyOperations)
    FMoneyOperations->SetOnDragDropNode(AValue);
}

void TsxMoneyPages::SetOnMoneyControlDragDropNode(const TsxOnDragDropNodeEvent& AValue)
{
  if (FMoneyControl)
    FMoneyControl->SetOnDragDropNode(AValue);
}

void TsxMoneyPages::SetOnPortfolioControlDragDropNode(const TsxOnDragDropNodeEvent& AValue)
{
  if (FPortfolioControl)
    FPortfolioControl->SetOnDragDropNode(AValue);
}

void TsxMoneyPages::SetOnAnalyticsDiagramSelected(const TsxOnAnalyticsDiagramSelectedEvent& AValue)
{
  if (FMoneyAnalytics)
    FMoneyAnalytics->OnDiagramSelected = AValue;
}

const TsxOnAnalyticsDiagramSelectedEvent& TsxMoneyPages::OnAnalyticsDiagramSelected() const
{
  static const TsxOnAnalyticsDiagramSelectedEvent none;
  return FMoneyAnalytics ? FMoneyAnalytics->OnDiagramSelected : none;
}

void TsxMoneyPages::SetMenuOperations(QMenu* AValue)
{
  FMenuOperations = AValue;
  if (FMoneyOperations)
    FMoneyOperations->SetPopupMenu(AValue);
}

void TsxMoneyPages::SetMenuPortfolio(QMenu* AValue)
{
  FMenuPortfolio = AValue;
  if (FPortfolioControl)
    FPortfolioControl->SetPopupMenu(AValue);
}

void TsxMoneyPages::SetMenuControl(QMenu* AValue)
{
  FMenuControl = AValue;
  if (FMoneyControl)
    FMoneyControl->SetPopupMenu(AValue);
}

// --- loading and saving ---------------------------------------------------------------------

void TsxMoneyPages::FireCorruptFile(const QString& AFileName)
{
  if (FOnCorruptFile)
    FOnCorruptFile(AFileName, TsxFileCorruptReason::crptBroken);
}

void TsxMoneyPages::FireBackupFile(const QString& AFileName)
{
  if (FOnBackupFile && sxFileSystemRoutines::FileExists(AFileName))
    FOnBackupFile(AFileName);
}

void TsxMoneyPages::LoadFailed(const QString& AFileName)
{
  try {
    throw;
  } catch (const EsxVersionMismatch& E) {
    sxNotificator::LogException(E);
    throw;
  } catch (...) {
    const QString message = CurrentMessage();
    FireCorruptFile(AFileName);
    sxNotificator::Error<EsxFileCorrupt>(message);
  }
}

void TsxMoneyPages::PastYearsLoadFailed(const QString& AFileName)
{
  // The past years are not all held: a data save would write over them, and whatever waited
  // for them waits for a file that loads.
  FHistoryPending = false;
  FChangesBeforeLoadFailed = FDataLoadOK && DataChanged();
  FDataLoadOK = false;
  FAfterHistoryLoad.clear();
  if (FFirstPaintWatch)
    FFirstPaintWatch->deleteLater();
  try {
    LoadFailed(AFileName);
  } catch (const std::exception& E) {
    if (!FOnDataLoadFailed)
      throw;
    // Worded as a failure of the year shown is, naming the file.
    FOnDataLoadFailed(
      QStringLiteral("Не удалось загрузить файл \r\n%1\r\nОшибка: %2").arg(AFileName, sxExceptionMessage(E)));
  }
}

void TsxMoneyPages::DoLoadConfig(const QString& AFileName)
{
  FConfigLoadOK = false;
  FDataLoadOK = false;
  FChangesBeforeLoadFailed = false;
  try {
    FTagsControl->LoadConfig(AFileName);
    FPortfolioControl->LoadConfig(AFileName);
    FMoneyControl->LoadConfig(AFileName);
    FMoneyOperations->LoadConfig(AFileName);
    FMoneyAnalytics->LoadConfig(AFileName);
  } catch (...) {
    LoadFailed(AFileName);
  }
  FireBackupFile(AFileName);
  FConfigLoadOK = true;
  // Loading a configuration may clear the grids' data: only a data load that follows makes
  // a data save safe again, or an empty operations list could be written over the file.
  FDataLoadOK = false;
}

void TsxMoneyPages::LoadConfig(const QString& AFileName)
{
  try {
    DoLoadConfig(AFileName);
  } catch (const EsxFileCorrupt&) {
    FireCorruptFile(DataFilePathName());
    sxNotificator::ReRaiseCurrent();
  } catch (...) {
    sxNotificator::ReRaiseCurrent();
  }
}

void TsxMoneyPages::LoadData(const QString& /*AFileName*/)
{
  if (!FConfigLoadOK)
    return;
  FDataLoadOK = false;
  FChangesBeforeLoadFailed = false;
  // The load this one replaces no longer reads its past years, whatever becomes of this one
  // (its year may fail before they would be read). What waited for them (a year chosen before
  // they were read) waits for this load's: they are the same file's years. A load that fails
  // leaves it waiting, unrun, for the next load that succeeds (the year left, all years); a
  // start registers its own.
  const bool deferAsked = std::exchange(FDeferHistoryLoad, false);
  std::vector<std::function<void()>> waiting = std::exchange(FAfterHistoryLoad, {});
  if (deferAsked && !FHistoryPending)
    waiting.clear();
  struct TsxKeepWaitingOnFailure
  {
    TsxMoneyPages* Pages;
    std::vector<std::function<void()>>& Waiting;
    ~TsxKeepWaitingOnFailure()
    {
      if (!Pages->FDataLoadOK)
        Pages->FAfterHistoryLoad = std::move(Waiting);
    }
  } keepWaiting{this, waiting};
  FHistoryPending = false;
  ++FHistoryLoadNumber;
  if (FFirstPaintWatch)
    FFirstPaintWatch->deleteLater();
  const QString file = DataFilePathName();
  try {
    FMoneyControl->LoadData(file);
  } catch (...) {
    LoadFailed(file);
  }
  FMoneyOperations->SetYear(FMoneyControl->Year());
  FHistoryOperations->SetYear(FMoneyControl->Year());
  // Only the money control and the operations list show nothing of the past years.
  const TsxMoneyPage shown = ActiveMoneyPage();
  const bool defer =
    deferAsked && (shown == TsxMoneyPage::mpgMoneyControl || shown == TsxMoneyPage::mpgMoneyOperations);
  FHistoryNextYear = FHistoryOperations->Year() - 1;
  FHistoryLoadMs = 0;
  try {
    // The grids bound to this year's operations and to the past years recalculate once.
    const TsxBinderMoneyCoOps::TsxJointLoadGuard joint(
      dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(FMoneyOperations)));
    FMoneyOperations->LoadData(file);
    if (defer)
      FHistoryPending = true;
    else
      FHistoryOperations->LoadData(file);
    FDataLoadOK = true;
  } catch (...) {
    FHistoryPending = false;
    LoadFailed(file);
  }
  if (FHistoryPending)
    FFirstPaintWatch = new TsxFirstPaintWatch(FMoneyControl, this, [this] { PostHistoryStep(); });
  // Read now, they come once the load has ended, as after a read of the past years that follows
  // the first paint (not inside the load, whose grids are still being taken up); a data load
  // that fails meanwhile drops them, as a failed read of the past years does.
  if (FHistoryPending)
    FAfterHistoryLoad = std::move(waiting);
  else if (!waiting.empty())
    QTimer::singleShot(0, this, [this, steps = std::move(waiting)]() mutable {
      if (!FDataLoadOK || FTearingDown)
        return;
      for (auto& step : steps)
        WhenHistoryLoaded(std::move(step));
    });
  const auto logFileFailure = [file] {
    sxNotificator::LogCurrentException(
      QStringLiteral("Ошибка при выполнении операции с файлом\r\n%1\r\nОшибка: ").arg(file));
  };
  try {
    FireBackupFile(file);
  } catch (...) {
    logFileFailure();
  }
  // The years the file keeps no totals of are worked out once their operations are all read.
  WhenHistoryLoaded([this, load = FHistoryLoadNumber] {
    auto* binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(FMoneyOperations));
    if (load != FHistoryLoadNumber || !FDataLoadOK || !binder)
      return;
    binder->WorkOutCarriedInTotals();
  });
  // The repaired totals go into the file only once every year of it has been read: a file
  // whose past years turn out damaged keeps every byte as it was.
  if (FMoneyControl->DataWasEmptyOnLoad() != FMoneyOperations->DataWasEmptyOnLoad())
    WhenHistoryLoaded([this, file, logFileFailure, load = FHistoryLoadNumber] {
      if (load != FHistoryLoadNumber || !FDataLoadOK)
        return;
      try {
        RepairTotals(file);
      } catch (...) {
        logFileFailure();
      }
    });
}

void TsxMoneyPages::EnsureHistoryLoaded()
{
  FinishHistoryLoad(true);
}

void TsxMoneyPages::PostHistoryStep()
{
  // A zero timer runs once the window system's queue is empty: what the user typed or clicked
  // meanwhile is taken first.
  QTimer::singleShot(0, this, [this, load = FHistoryLoadNumber] { HistoryStep(load); });
}

void TsxMoneyPages::LoadHistoryYears(std::function<bool(int)> AYears)
{
  // The years named are read beside what the grid holds; the filter goes with the read. Only
  // the last read makes the totals over every year (a step says more are to come).
  const bool moreToCome = FHistoryPending;
  struct TsxYearsGuard
  {
    TsxHistoryOperations* History;
    ~TsxYearsGuard()
    {
      History->SetYearsToLoad(nullptr);
      History->SetMoreYearsToCome(false);
    }
  } guard{FHistoryOperations};
  if (FFinishDocumentUse)
    FFinishDocumentUse();
  FHistoryOperations->SetYearsToLoad(std::move(AYears));
  FHistoryOperations->SetMoreYearsToCome(moreToCome);
  QElapsedTimer timer;
  timer.start();
  FHistoryOperations->LoadData(DataFilePathName());
  FHistoryLoadMs += timer.elapsed();
}

void TsxMoneyPages::HistoryStep(int ALoadNumber)
{
  if (!FHistoryPending || !FHistoryOperations || ALoadNumber != FHistoryLoadNumber)
    return;
  // Not under a dialog or a menu the user has open (their own event loop runs the timers): the
  // figures they show stay as they were until they close.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    QTimer::singleShot(100, this, [this, ALoadNumber] { HistoryStep(ALoadNumber); });
    return;
  }
  // Nor while a save prints the document the step reads: the step comes again after it.
  if (FDocumentBusy && FDocumentBusy()) {
    QTimer::singleShot(50, this, [this, ALoadNumber] { HistoryStep(ALoadNumber); });
    return;
  }
  const int year = FHistoryNextYear;
  if (year < 1)
    return FinishHistoryLoad(false);
  try {
    LoadHistoryYears([year](int AYear) { return AYear == year; });
  } catch (...) {
    return PastYearsLoadFailed(DataFilePathName());
  }
  FHistoryNextYear = year - 1;
  // A year without operations ends the steps: whatever is left (older years, years after the
  // one shown) comes in one read.
  if (FHistoryOperations->YearGroup(year))
    PostHistoryStep();
  else
    FinishHistoryLoad(false);
}

void TsxMoneyPages::FinishHistoryLoad(bool AWaitCursor)
{
  if (!FHistoryPending || !FHistoryOperations)
    return;
  FHistoryPending = false;
  if (FFirstPaintWatch)
    FFirstPaintWatch->deleteLater();
  const QString file = DataFilePathName();
  try {
    std::optional<TsxWaitCursorGuard> wait;
    if (AWaitCursor)
      wait.emplace();
    const int shown = FHistoryOperations->Year();
    const int readAbove = FHistoryNextYear;
    if (readAbove >= shown - 1)
      LoadHistoryYears(nullptr);
    else
      LoadHistoryYears([readAbove, shown](int AYear) { return AYear <= readAbove || AYear >= shown; });
    sxNotificator::LogEvent(QStringLiteral("Load data of other years: %1 operations, %2 ms")
                              .arg(FHistoryOperations->OperationCount())
                              .arg(FHistoryLoadMs));
  } catch (...) {
    return PastYearsLoadFailed(file);
  }
  for (auto steps = std::exchange(FAfterHistoryLoad, {}); auto& step : steps)
    step();
}

void TsxMoneyPages::WhenHistoryLoaded(std::function<void()> AStep)
{
  if (!AStep)
    return;
  if (FHistoryPending)
    FAfterHistoryLoad.push_back(std::move(AStep));
  else
    AStep();
}

void TsxMoneyPages::RepairTotals(const QString& AFileName)
{
  FMoneyControl->SaveData(AFileName);
  const QString totals =
    sxFileSystemRoutines::ConcatPath(QFileInfo(AFileName).path(), QStringLiteral("tlraTotals.idt"));
  if (sxFileSystemRoutines::FileExists(totals))
    QFile::remove(totals);
}

void TsxMoneyPages::SaveConfig(const QString& AFileName)
{
  for (int grid = 0; grid < ConfigGridCount(); ++grid)
    SaveGridConfig(grid, AFileName);
}

void TsxMoneyPages::SaveGridConfig(int AGrid, const QString& AFileName)
{
  if (!FConfigLoadOK || AGrid < 0 || AGrid >= ConfigGridCount())
    return;
  const struct
  {
    IsxLoadable* Grid;
    const char* Failure;
  } steps[] = {{FTagsControl, "TagsControl save config error"},
               {FPortfolioControl, "Porfolio save config error"},
               {FMoneyControl, "MoneyControl save config error"},
               {FMoneyOperations, "Operations save config error"},
               {FMoneyAnalytics, "Analytics save config error"}};
  static_assert(std::size(steps) == ConfigGridCount());
  const auto& step = steps[AGrid];
  try {
    if (step.Grid)
      step.Grid->SaveConfig(AFileName);
  } catch (...) {
    sxNotificator::ReRaiseCurrent(QString::fromLatin1(step.Failure) + QStringLiteral(": ") + CurrentMessage());
  }
}

void TsxMoneyPages::SaveData(const QString& /*AFileName*/)
{
  if (!FConfigLoadOK || !FDataLoadOK)
    return;
  const QString file = DataFilePathName();
  try {
    FMoneyOperations->SaveData(file);
    FMoneyControl->SaveData(file);
    bool historyChanged = false;
    for (TsxMoneyOperationRow* row : FHistoryOperations->PeriodGroupRows())
      if (auto* group = dynamic_cast<TsxHistoryGroup*>(row); group && group->DataChanged())
        historyChanged = true;
    if (historyChanged) {
      sxNotificator::LogEvent(QStringLiteral("Save hyst needed"));
      FHistoryOperations->SaveData(file);
    }
  } catch (...) {
    sxNotificator::ReRaiseCurrent();
  }
  FHistoryOperations->ForceChangesApplyed();
}
