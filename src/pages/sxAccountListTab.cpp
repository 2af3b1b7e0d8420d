/*
 * Shows, next to a portfolio row's operations, an investment review grid with one row per holding,
 * kept in step with the row and the period settings. SetupReview hands the grid the operations'
 * period, zoom and plan controllers and subscribes the tab to the grid's period controller.
 * LoadReviewRows then fills the grid from the row. Callbacks set on the tree row in CreateControls
 * feed HoldingInserted and RemoveHoldingRow, while a period-width change queues a full reload.
 * Deferred work runs through queued calls and timers, and the FGoing, FJoinPending and
 * FReloadPending flags keep each job from repeating or running once teardown starts. The set-up
 * mode, switched from the balance menu, decides through ApplySetupMode which group rows stay
 * visible.
 */
#include "pages/sxAccountListTab.h"

#include "core/sxCustomEventSubscriber.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxTreeRow.h"
#include "grid/sxTreeRowFolds.h"
#include "grid/sxZoomController.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxBindManager.h"
#include "pages/sxToggleView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

using ACR = TsxAccountingCurrency;
using GB = TsxPortfolioCategoriesGroupBy;

// How soon a holding waiting for its dialog to close looks again.
constexpr int JoinRetryMs = 100;

} // namespace

TsxAccountListTab::TsxAccountListTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                     TsxMoneyCategoryRow* ACategory)
  : TsxCustomPortfolioCategoryListTab(AOwner, ASrcOperations, ACategory)
{}

TsxAccountListTab::~TsxAccountListTab()
{
  // Set first, so queued lambdas, retry timers and period-width callbacks that fire during
  // teardown return at once.
  FGoing = true;
  // The portfolio row outlives the tab: it must not call it any more.
  if (!QCoreApplication::closingDown())
    if (auto* row = dynamic_cast<TsxTreeRow*>(Category())) {
      // Skipped while the application is shutting down, when the row may already be gone; the
      // QPointer captured in the handlers covers that case.
      row->SetOnChildRowInserted(nullptr);
      row->SetOnChildRowRemoved(nullptr);
    }
  // Drops the subscription, so the period controller no longer calls PeriodWidthChanged on this
  // object.
  ListenToPeriodWidth(nullptr);
}

// --- the set-up mode and the grouping ----------------------------------------------------------

void TsxAccountListTab::SetSetupMode(bool AValue)
{
  // An unchanged value returns early, so the menu tick and the group rows are not reapplied
  // needlessly.
  if (AValue == FSetupMode)
    return;
  FSetupMode = AValue;
  ApplySetupMode();
}

TsxPortfolioCategoriesGroupBy TsxAccountListTab::GroupBy() const
{
  return FAccGrid ? FAccGrid->GroupBy() : GB::pcgbOwner;
}

void TsxAccountListTab::SetGroupBy(TsxPortfolioCategoriesGroupBy AValue)
{
  // With no grid, or with the same grouping, nothing happens; otherwise RebuildReview redraws and
  // reapplies set-up mode to the regrouped group rows.
  if (!FAccGrid || AValue == FAccGrid->GroupBy())
    return;
  FAccGrid->SetGroupBy(AValue);
  RebuildReview();
}

void TsxAccountListTab::SetAccGrid(TsxInvestReviewGrid* AValue)
{
  FAccGrid = AValue;
}

void TsxAccountListTab::ListenToPeriodWidth(TsxPeriodController* AController)
{
  // Keeps at most one subscription: the same controller again is a no-op, a different one
  // unsubscribes the old first, and null only unsubscribes.
  if (AController == FPeriodWidthPublisher)
    return;
  if (FPeriodWidthPublisher)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this,
                                              FPeriodWidthPublisher);
  FPeriodWidthPublisher = AController;
  if (AController)
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AController,
                                        sxPeriodEvents::PeriodWidthChanged);
}

TsxPeriodController* TsxAccountListTab::PeriodController() const
{
  TsxInvestReviewGrid* grid = FAccGrid;
  return grid ? grid->PeriodController() : nullptr;
}

void TsxAccountListTab::PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/)
{
  // The tab subscribed after the review, so it hears the change first: the review's columns
  // are rebuilt after this call, and its rows come back once that is over.
  if (FReloadPending || FGoing)
    return;
  FReloadPending = true;
  // Queued, so the reload runs after the current change finishes; FReloadPending folds several
  // width changes made before the event loop resumes into a single ReloadReviewRows.
  QMetaObject::invokeMethod(
    this,
    [this] {
      FReloadPending = false;
      ReloadReviewRows();
    },
    Qt::QueuedConnection);
}

void TsxAccountListTab::ApplySetupMode()
{
  if (pmiSwitchSetupMode)
    pmiSwitchSetupMode->setChecked(FSetupMode);
  TsxInvestReviewGrid* grid = FAccGrid;
  // Without a grid or group rows only the menu tick follows the mode.
  if (!grid || grid->GroupRows().empty())
    return;
  TsxUpdateGuard update(*grid);
  const std::vector<TsxMoneyCategoryRow*> groups = grid->GroupRows();
  if (FSetupMode) {
    // Entering set-up mode starts the category configurator and shows every group, so the rows the
    // user hid can be made visible again.
    grid->InitCategoryConfigurator(nullptr);
    for (TsxMoneyCategoryRow* group : groups)
      group->SetVisible(true);
    return;
  }
  // Leaving set-up mode saves the configurator, then each tree group stays visible only if it
  // already was and has at least one child that sxIsHiddenWhateverFolds does not hide; a group
  // whose two children are both hidden goes.
  grid->SaveCategoryConfigurator(nullptr);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    // Group rows that are not tree rows keep their visibility.
    auto* group = dynamic_cast<TsxTreeRow*>(*it);
    if (!group)
      continue;
    // A holding folded away under its collapsed group is still shown: only the user, the
    // accounting mode or a deletion hides it.
    bool shownChild = false;
    for (int i = 0; i < group->ChildRowsCount() && !shownChild; ++i)
      shownChild = group->ChildRow(i) && !sxIsHiddenWhateverFolds(*group->ChildRow(i));
    group->SetVisible(group->Visible() && shownChild);
  }
}

void TsxAccountListTab::RebuildReview()
{
  RebuildDiagram();
  ApplySetupMode();
}

void TsxAccountListTab::SetupReview()
{
  if (TsxInvestReviewBoard* board = FReviewBoard) {
    board->Setup();
    // The board is set up, and fixed at 400 pixels high, even when there is no grid or no
    // operations.
    board->setFixedHeight(400);
  }
  TsxInvestReviewGrid* grid = FAccGrid;
  TsxFilteredMoneyOperations* ops = Operations();
  if (!grid || !ops)
    return;
  // Both guards cover the whole set-up, so the controllers, the subscription and the default
  // config land as one change.
  TsxUpdateGuard update(*grid);
  TsxLoadingGuard loading(*grid);
  grid->SetPeriodController(ops->PeriodController());
  grid->SetZoomController(ops->ZoomController());
  grid->SetPlanController(ops->PlanController());
  ListenToPeriodWidth(grid->PeriodController());
  grid->SetDefaultConfig();
  grid->ShowPlanChanged();
}

void TsxAccountListTab::LoadReviewRows()
{
  TsxInvestReviewGrid* grid = FAccGrid;
  TsxMoneyCategoryRow* row = Category();
  if (!grid || !row)
    return;
  {
    // The inner block ends the update guard before ShowPlanChanged, so that call runs with updates
    // resumed.
    TsxUpdateGuard update(*grid);
    grid->AddCategoryDataRowSubs(row, nullptr);
  }
  grid->ShowPlanChanged();
}

void TsxAccountListTab::ReloadReviewRows()
{
  TsxInvestReviewGrid* grid = FAccGrid;
  if (FGoing || !grid)
    return;
  // Clear, load, rebuild, in this order: the group rows must exist before RebuildReview reapplies
  // set-up mode to them.
  grid->ClearGrid();
  LoadReviewRows();
  RebuildReview();
}

int TsxAccountListTab::AddHoldingRow(TsxMoneyCategoryRow* AHolding)
{
  TsxInvestReviewGrid* grid = FAccGrid;
  if (!grid || !AHolding)
    return -1;
  return grid->AddHolding(AHolding, nullptr);
}

void TsxAccountListTab::HoldingInserted()
{
  // A new row is told before it is filled in (its ID and currency come after): the rows join
  // once the insertion is over.
  if (FJoinPending || FGoing || IsLoadingOrDestroying())
    return;
  // One pending flag covers every insertion until the join runs, including the modal-dialog
  // retries, so a burst of insertions yields a single scan.
  FJoinPending = true;
  QMetaObject::invokeMethod(this, [this] { JoinNewHoldings(); }, Qt::QueuedConnection);
}

void TsxAccountListTab::JoinNewHoldings()
{
  if (FGoing)
    return;
  // A new holding is made and then edited in its dialog, which may still drop it: it joins
  // once the dialog is closed, not from inside the dialog's own event loop.
  if (QApplication::activeModalWidget()) {
    // Tries again every JoinRetryMs while any modal widget is active; FJoinPending stays set
    // meanwhile.
    QTimer::singleShot(JoinRetryMs, this, [this] { JoinNewHoldings(); });
    return;
  }
  // Cleared only once the join really runs, so an insertion after this point queues a fresh one.
  FJoinPending = false;
  TsxInvestReviewGrid* grid = FAccGrid;
  auto* row = dynamic_cast<TsxTreeRow*>(Category());
  if (IsLoadingOrDestroying() || !grid || !row || grid->IsCleared())
    return;
  // The holdings the review takes, as LoadReviewRows does: the row's children in use.
  std::vector<TsxMoneyCategoryRow*> joining;
  for (int i = 0; i < row->ChildRowsCount(); ++i) {
    // Non-configurable children are skipped, and the RowByID check keeps a holding already in the
    // review from being added twice, so repeated scans are harmless.
    auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row->ChildRow(i));
    if (child && !child->OfficiallyRemoved() && !child->UserbyRemoved() && child->Enabled() &&
        !grid->RowByID(child->ID()))
      joining.push_back(child);
  }
  if (joining.empty())
    return;
  {
    // All additions share one update guard; a single FullRecalc follows, and ApplySetupMode gives
    // the new holdings' groups their visibility.
    TsxUpdateGuard update(*grid);
    for (TsxMoneyCategoryRow* holding : joining)
      AddHoldingRow(holding);
  }
  grid->FullRecalc();
  ApplySetupMode();
}

void TsxAccountListTab::RemoveHoldingRow(TsxMoneyCategoryRow* AHolding)
{
  TsxInvestReviewGrid* grid = FAccGrid;
  if (FGoing || !grid || !AHolding || grid->IsCleared())
    return;
  // The row is found by the holding's ID; a holding without a row in the review is ignored.
  if (TsxCustomRow* row = grid->RowByID(AHolding->ID()))
    grid->DeleteRow(grid->RowIndexOf(row));
}

// --- the steps of the tab's life ---------------------------------------------------------------

void TsxAccountListTab::CreateControls()
{
  TsxCustomPortfolioCategoryListTab::CreateControls();
  // The row may outlive the tab without being told (the program ends): the handler checks
  // that the tab is still there.
  if (auto* row = dynamic_cast<TsxTreeRow*>(Category())) {
    // The QPointer turns null once the tab is destroyed, so a late callback does nothing.
    row->SetOnChildRowRemoved([tab = QPointer<TsxAccountListTab>(this)](TsxTreeRow* AChild) {
      if (tab)
        tab->RemoveHoldingRow(dynamic_cast<TsxMoneyCategoryRow*>(AChild));
    });
    // The inserted child is ignored: JoinNewHoldings rescans every child of the row.
    row->SetOnChildRowInserted([tab = QPointer<TsxAccountListTab>(this)](TsxTreeRow*) {
      if (tab)
        tab->HoldingInserted();
    });
  }
}

void TsxAccountListTab::BuildControls()
{
  TsxCustomPortfolioCategoryListTab::BuildControls();
  // The grid must be set up before ApplySetupMode can touch its group rows.
  SetupReview();
  ApplySetupMode();
}

void TsxAccountListTab::AfterSetup()
{
  TsxCustomPortfolioCategoryListTab::AfterSetup();
  // The balance of a group of holdings is their total in the main currency.
  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  TsxMoneyLink* link = BalanceLabel();
  if (!holding || !link)
    return;
  // The link follows the holding's current sum and planned sum; Refresh shows them at once.
  link->FollowFactAndPlan(holding->CurrentSum(), holding->CurrentSumPlan());
  link->Refresh();
}

void TsxAccountListTab::BindToMasterOps(TsxMoneyOperations* AMasterOps)
{
  TsxCustomPortfolioCategoryListTab::BindToMasterOps(AMasterOps);
  if (TsxInvestReviewGrid* grid = FAccGrid)
    TsxBindManager::BindMore(grid, AMasterOps);
  // Rows are loaded only after the grid is bound to the master operations, and the diagram is
  // marked for rebuilding rather than rebuilt here.
  LoadReviewRows();
  MarkDiagramRebuildNeeded();
}

void TsxAccountListTab::ArrangeControls()
{
  TsxCustomPortfolioCategoryListTab::ArrangeControls();
  if (IsLoadingOrDestroying() || FGoing || !Header())
    return;
  const int top = Header()->height() + 1;
  // The area starts one pixel below the header and its height is clamped at zero: a 500-pixel tab
  // under a 40-pixel header gives y 41 and height 460.
  const QRect area(0, top, width(), std::max(0, height() - Header()->height()));
  if (TsxInvestReviewBoard* board = FReviewBoard)
    board->setGeometry(area);
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->setGeometry(area);
}

void TsxAccountListTab::DoBeginUpdate()
{
  TsxCustomPortfolioCategoryListTab::DoBeginUpdate();
  // Begins board then grid; DoEndUpdate ends them in reverse, so the nesting mirrors.
  if (TsxInvestReviewBoard* board = FReviewBoard)
    board->BeginUpdate();
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->BeginUpdate();
}

void TsxAccountListTab::DoEndUpdate()
{
  TsxCustomPortfolioCategoryListTab::DoEndUpdate();
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->EndUpdate();
  if (TsxInvestReviewBoard* board = FReviewBoard)
    board->EndUpdate();
}

void TsxAccountListTab::DoAfterEndUpdate()
{
  TsxCustomPortfolioCategoryListTab::DoAfterEndUpdate();
  // Recalculates once all updates have ended.
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->FullRecalc();
}

void TsxAccountListTab::DisplaySettingsChanged()
{
  TsxCustomPortfolioCategoryListTab::DisplaySettingsChanged();
  if (TsxInvestReviewGrid* grid = FAccGrid)
    if (TsxFilteredMoneyOperations* ops = Operations())
      grid->SetDisplaySettings(ops->DisplaySettings());
}

void TsxAccountListTab::AccountingCurrencyChanged()
{
  // The grid switches to main-currency data before the inherited handler runs, then recalculates
  // after it.
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->SetMainCurrencyDataMode(AccCurrency() == ACR::acrMainCurrency);
  TsxCustomPortfolioCategoryListTab::AccountingCurrencyChanged();
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->FullRecalc();
}

void TsxAccountListTab::CreateBalanceMenu()
{
  TsxCustomPortfolioCategoryListTab::CreateBalanceMenu();
  QMenu* menu = BalancePopupMenu();
  if (!menu)
    return;
  const QList<QAction*> items = menu->actions();
  // Parented to the menu, so the menu owns the action and the QPointer turns null if the menu
  // goes.
  pmiSwitchSetupMode = new QAction(QStringLiteral("Отображать скрытые"), menu);
  pmiSwitchSetupMode->setCheckable(true);
  pmiSwitchSetupMode->setChecked(FSetupMode);
  QObject::connect(pmiSwitchSetupMode, &QAction::triggered, this, [this] { SetSetupMode(!FSetupMode); });
  // Placed before the menu's last item; with an empty menu Qt appends it.
  menu->insertAction(items.isEmpty() ? nullptr : items.last(), pmiSwitchSetupMode);
}

void TsxAccountListTab::AddToggles()
{
  Toggles()->Add(OpsView, QStringLiteral("операции"), Operations());
  // The review grid is the "портфель" view under PortfolioView, beside the operations view.
  Toggles()->Add(PortfolioView, QStringLiteral("портфель"), FAccGrid);
}

void TsxAccountListTab::FillDiagram()
{
  // The tab has no diagram of its own, so filling it means recalculating the review grid.
  if (TsxInvestReviewGrid* grid = FAccGrid)
    grid->FullRecalc();
}

TsxScrollControllerClass TsxAccountListTab::GetScrollControllerClass() const
{
  auto* self = const_cast<TsxAccountListTab*>(this);
  // Every call makes a new alignment controller bound to this tab; the widget argument is ignored.
  return [self](QWidget*) { return std::make_unique<TsxInvestTabAlignController>(self); };
}
