/*
 * A tab for a group of deposits that extends the account list tab. It adds an interest total
 * beside the balance label and routes the balance label's plan value through PlanBalance. It also
 * creates a review board and review grid, both hidden. Its periodic chart is fed by a plain
 * analytics grid, whose rows are built by TsxDepositGrid's static helpers from the group's leaf
 * deposits, converted into the main currency. After each filling, a TsxFormula watches the
 * deposits' Rate cells and asks for a rebuild only when the conversion factors actually differ
 * from the ones the rows were built with. FGoing, set in the destructor, silences every callback
 * that could still arrive during teardown.
 */
#include "pages/sxDepositListTab.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxDataDiagram.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxFormula.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxDepositTab.h"
#include "pages/sxMoneyLink.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"

#include <QAction>
#include <QMenu>

namespace {

using GB = TsxPortfolioCategoriesGroupBy;
using MOT = TsxMoneyOperationType;

// A missing node reads as 0, so an absent plan or fact cell adds nothing to the sums below.
double ValueOf(TsxCustomNode* ANode)
{
  return ANode ? ANode->Value() : 0;
}

// The leaf holdings below ARow, as the review takes them.
void CollectDeposits(TsxCustomRow* ARow, std::vector<TsxPortfolioGridCategoryRow*>& ADeposits)
{
  // A row that is not a tree row yields nothing. A child with children is descended into, not
  // added, so only leaves are collected: a bank row holding d1 and d2 beside d3 gives d1, d2, d3.
  // Removed or disabled children are skipped along with everything under them.
  auto* tree = dynamic_cast<TsxTreeRow*>(ARow);
  for (int i = 0; tree && i < tree->ChildRowsCount(); ++i) {
    auto* child = dynamic_cast<TsxPortfolioGridCategoryRow*>(tree->ChildRow(i));
    if (!child || child->OfficiallyRemoved() || child->UserbyRemoved() || !child->Enabled())
      continue;
    if (child->HasChildRows())
      CollectDeposits(child, ADeposits);
    else
      ADeposits.push_back(child);
  }
}


} // namespace

TsxDepositListTab::~TsxDepositListTab()
{
  // Set first, so that RateMayHaveChanged and CheckRates return at once for the rest of the
  // teardown.
  FGoing = true;
  if (FRatesWatch) {
    // The formula stops calling back into this tab and drops its links to the deposits' Rate
    // formulas.
    FRatesWatch->SetOnRequestRecalc(nullptr);
    FRatesWatch->ClearChildLinks();
  }
  if (TsxMoneyLink* label = FIncomeTotalLabel) {
    // The lambdas installed in CreateControls and SetupReview capture this, so they are removed
    // here.
    label->OnGetPlanValue = nullptr;
    label->SetCategory(nullptr);
  }
  if (TsxMoneyLink* link = BalanceLabel())
    link->OnGetPlanValue = nullptr;
  if (TsxInvestReviewGrid* grid = AccGrid())
    grid->SetOnGetCategoryInfoByNode(nullptr);
}

// --- opening -----------------------------------------------------------------------------------

int TsxDepositListTab::OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory)
{
  return OpenTabAs(TabClass(), APages, ACategory);
}

TsxCustomCategoryTabClass TsxDepositListTab::TabClass()
{
  return TsxCustomCategoryTab::CategoryClassOf<TsxDepositListTab>();
}

// --- values --------------------------------------------------------------------------------------

bool TsxDepositListTab::PlanValuesReadable() const
{
  TsxVisualGrid* grid = DiagramGrid();
  // Plan values are read from the diagram grid's nodes. While the tab is going, the grid is
  // missing or reloaded, or anything is loading or being destroyed, callers get 0 instead.
  return !FGoing && grid && !grid->IsReloaded() && !IsLoadingOrDestroying();
}

double TsxDepositListTab::PlanBalance(double AValue) const
{
  // AValue is the plan balance the label would show. Each deposit adds its factor times (−bring-in
  // plan + bring-out plan − capitalized plan + incoming rests). For example, factor 90 with
  // bring-in 100, bring-out 0, capitalized 0 and rests 1000 adds 90 × 900 = 81000.
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  if (!row || !PlanValuesReadable())
    return 0;
  // The carried-in amounts are each deposit's own money: the header counts them in the main
  // currency, as its balance, each at its deposit's rate (the group row's sums of them would
  // add roubles to dollars).
  double result = AValue;
  for (const TsxPortfolioGridCategoryRow* deposit : GroupDeposits())
    result += TsxDepositGrid::MainCurrencyFactor(deposit) *
              (-ValueOf(deposit->IncomingBringInPlan()) + ValueOf(deposit->IncomingBringOutPlan()) -
               ValueOf(deposit->IncomingCapitalizedPlan()) + ValueOf(deposit->IncomingRests()));
  return result;
}

void TsxDepositListTab::NewOperationAnswer(QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo)
{
  if (!AInfo)
    return;
  // The portfolio category and currency come from the clicked cell's row. When the cell has no
  // such row, the category falls back to the tab's own row below.
  const auto* cellRow = ANode ? dynamic_cast<const TsxMoneyCategoryRow*>(ANode->Row()) : nullptr;
  AInfo->PortfolioCategoryID = cellRow ? cellRow->ID() : QUuid();
  AInfo->CurrencyID = cellRow ? cellRow->CurrencyID() : QUuid();
  TsxInvestReviewGrid* review = AccGrid();
  // Only a cell in one of the review grid's four interest columns makes an income. Every other
  // cell, including any cell of the diagram grid, makes a bring-in operation.
  const bool interest =
    review && ASender == review && ANode &&
    (ANode->Col() == review->InterestPlan() || ANode->Col() == review->InterestFact() ||
     ANode->Col() == review->InterestPlanSum() || ANode->Col() == review->InterestFactSum());
  AInfo->OperationType = interest ? MOT::mtpIncomes : MOT::mtpPortfolioIncPos;
  TsxMoneyCategoryRow* row = Category();
  if (AInfo->PortfolioCategoryID.isNull() && row)
    AInfo->PortfolioCategoryID = row->ID();
  // The account is always left empty. The category is set only when the parent row has a category
  // linked to the chosen operation type.
  AInfo->AccountID = QUuid();
  AInfo->CategoryID = QUuid();
  auto* parent = row ? dynamic_cast<TsxCategoryRow*>(row->GetParentRow()) : nullptr;
  if (parent)
    if (TsxCategoryRow* linked =
          parent->GetLinkedCategoryByOpType(interest ? MOT::mtpIncomes : MOT::mtpPortfolioUnknown))
      AInfo->CategoryID = linked->ID();
}

// --- the steps of the tab's life ---------------------------------------------------------------

void TsxDepositListTab::CreateControls()
{
  // The base creates the balance and header labels first. Without both of them no interest label
  // is made, FIncomeTotalLabel stays null, and every later use checks for that.
  TsxAccountListTab::CreateControls();
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  TsxFilteredMoneyOperations* ops = Operations();
  TsxMoneyLink* balance = BalanceLabel();
  // The group's interest total beside its balance.
  if (balance && Header()) {
    auto* label = new TsxMoneyLink(Header());
    label->setFont(balance->font());
    label->SetLinkUnderline(QPen(Qt::NoPen));
    label->SetAlwaysShowUnderline(false);
    label->SetTransparent(true);
    label->SetCategory(row);
    if (ops) {
      label->SetPlanController(ops->PlanController());
      label->SetDisplaySettings(ops->DisplaySettings());
    }
    label->SetLabelPrefix(QStringLiteral("Проценты: "));
    label->SetMoneyDisplayOptions(
      TsxDecimalValueDisplayOptions{TsxDecimalValueDisplayOption::ndoHideZero, TsxDecimalValueDisplayOption::ndoShowPositiveSign});
    label->OnGetPlanValue = [this](QObject*, double& AValue) {
      auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
      // The plan interest is the holding's InterestSumPlan, or 0 while plan values cannot be read.
      AValue = holding && PlanValuesReadable() ? ValueOf(holding->InterestSumPlan()) : 0;
    };
    label->show();
    FIncomeTotalLabel = label;
    // The base's plan value is passed in and PlanBalance adds the converted carried-in amounts to
    // it.
    balance->OnGetPlanValue = [this](QObject*, double& AValue) { AValue = PlanBalance(AValue); };
  }
  // With no yield, the header shows the title followed by a trailing space.
  if (QLabel* header = HeaderLabel(); header && row)
    header->setText(row->Title() + QLatin1Char(' ') + (row->Yield() ? row->Yield()->Text() : QString()));
  // The yield board, kept hidden, and the review.
  auto* board = new TsxInvestReviewBoard(this, QStringLiteral("Остаток"), "DEPOSIT_REVIEW:BALANCE", 0xFFFFFF);
  // The board and review grid are created hidden and handed to the base, which owns their setup.
  board->hide();
  SetReviewBoard(board);
  auto* grid = TsxCustomGrid::Create<TsxInvestReviewGrid>(this);
  grid->hide();
  if (ops)
    grid->SetDisplaySettings(ops->DisplaySettings());
  if (row)
    grid->SetCurrencies(row->CurrencyList());
  SetAccGrid(grid);
}

void TsxDepositListTab::AfterSetup()
{
  // The label can follow the interest sums only after the base's setup, and it is refreshed so it
  // shows them at once. RebuildReview then syncs the menu's check marks.
  TsxAccountListTab::AfterSetup();
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  if (TsxMoneyLink* label = FIncomeTotalLabel; label && row) {
    label->FollowFactAndPlan(row->InterestSum(), row->InterestSumPlan());
    label->Refresh();
  }
  RebuildReview();
}

void TsxDepositListTab::SetupReview()
{
  TsxAccountListTab::SetupReview();
  if (TsxInvestReviewBoard* board = ReviewBoard())
    if (TsxDiagram* diagram = board->Diagram()) {
      // The review board is drawn as a pie chart with a 9-point font.
      diagram->SetChartType(TsxChartType::chtPieChart);
      if (TsxCustomChart* chart = diagram->Chart()) {
        QFont font = chart->font();
        font.setPointSize(9);
        chart->setFont(font);
      }
    }
  // New operations from the review grid go through NewOperationAnswer, which recognises its
  // interest columns.
  if (TsxInvestReviewGrid* grid = AccGrid())
    grid->SetOnGetCategoryInfoByNode(
      [this](QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo) { NewOperationAnswer(ASender, ANode, AInfo); });
}

void TsxDepositListTab::CreateBalanceMenu()
{
  TsxAccountListTab::CreateBalanceMenu();
  QMenu* menu = BalancePopupMenu();
  if (!menu)
    return;
  // The two group-by items and a separator go before the first existing action, so they lead the
  // menu. With an empty menu first is null and Qt appends them instead.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  pmiGroupByOwner = new QAction(QStringLiteral("Группировать по банку"), menu);
  pmiGroupByOwner->setCheckable(true);
  // SetGroupBy is followed by RebuildReview, which re-derives both check marks, so the two items
  // act as a pair with at most one checked.
  QObject::connect(pmiGroupByOwner, &QAction::triggered, this, [this] { SetGroupBy(GB::pcgbOwner); RebuildReview(); });
  pmiGroupByCurrency = new QAction(QStringLiteral("Группировать по валюте"), menu);
  pmiGroupByCurrency->setCheckable(true);
  QObject::connect(pmiGroupByCurrency, &QAction::triggered, this, [this] { SetGroupBy(GB::pcgbCurrency); RebuildReview(); });
  menu->insertAction(first, pmiGroupByOwner);
  menu->insertAction(first, pmiGroupByCurrency);
  menu->insertSeparator(first);
}

void TsxDepositListTab::RebuildReview()
{
  // Check marks always mirror GroupBy, and any other grouping leaves both unchecked.
  if (pmiGroupByOwner)
    pmiGroupByOwner->setChecked(GroupBy() == GB::pcgbOwner);
  if (pmiGroupByCurrency)
    pmiGroupByCurrency->setChecked(GroupBy() == GB::pcgbCurrency);
  TsxAccountListTab::RebuildReview();
}

void TsxDepositListTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  // Without these parts no grid is created, and FillDiagram then returns early because FiguresGrid
  // is null.
  if (!dataDiagram || !diagram || !ops)
    return;
  diagram->SetChartType(TsxChartType::cht2DPeriodicChart);
  if (TsxCustom2DPeriodicChart* chart = PeriodicChart()) {
    chart->SetPeriodController(ops->PeriodController());
    chart->RecreateDataRows();
    // The series is found through the balance row's code, which AddFigureRows gives to the
    // "Пополнение" row. Without a category its colour is 0.
    TsxDepositTab::SetupSeries(chart, QStringLiteral("Пополнение"), TsxDepositGrid::BalanceAppointment,
                               Category() ? Category()->Color() : TColor(0));
  }
  dataDiagram->SetAutoRemoveChildRowsDataOnCheck(false);
  // The grid is a plain analytics grid, not a TsxDepositGrid. Its rows are added only by the
  // static helpers in FillDiagram.
  auto* grid = TsxCustomGrid::Create<TsxMoneyAnalyticsGrid>(dataDiagram);
  SetDiagramGrid(grid);
  grid->SetOnGetCategoryInfoByNode(
    [this](QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo) { NewOperationAnswer(ASender, ANode, AInfo); });
  {
    // The controllers are set with updates and loading held back. The recalculation runs only
    // after both guards have been released.
    TsxUpdateGuard update(*grid);
    TsxLoadingGuard loading(*grid);
    grid->SetPeriodController(ops->PeriodController());
    grid->SetPlanController(ops->PlanController());
    grid->SetZoomController(ops->ZoomController());
    grid->ClearGrid();
  }
  grid->FullRecalc();
}

TsxCustom2DPeriodicChart* TsxDepositListTab::PeriodicChart() const
{
  TsxDiagram* diagram = Diagram();
  return diagram ? dynamic_cast<TsxCustom2DPeriodicChart*>(diagram->Chart()) : nullptr;
}

TsxMoneyAnalyticsGrid* TsxDepositListTab::FiguresGrid() const
{
  return dynamic_cast<TsxMoneyAnalyticsGrid*>(DiagramGrid());
}

std::vector<TsxPortfolioGridCategoryRow*> TsxDepositListTab::GroupDeposits() const
{
  std::vector<TsxPortfolioGridCategoryRow*> result;
  TsxMoneyCategoryRow* row = Category();
  // A category that is itself a leaf deposit is the only deposit. Any other row, or null, is
  // searched for leaves, and null gives an empty list.
  if (auto* single = dynamic_cast<TsxPortfolioGridCategoryRow*>(row); single && !row->HasChildRows())
    result.push_back(single);
  else
    CollectDeposits(row, result);
  return result;
}

void TsxDepositListTab::FillDiagram()
{
  TsxAccountListTab::FillDiagram();
  // The pointers are reset first, so any early return leaves them null. CheckRates then ignores
  // rate changes until a filling succeeds.
  FFiguresRow = FInterestRow = nullptr;
  TsxMoneyAnalyticsGrid* grid = FiguresGrid();
  TsxCustom2DPeriodicChart* chart = PeriodicChart();
  TsxMoneyCategoryRow* group = Category();
  if (!grid || !chart || !group)
    return;
  const std::vector<TsxPortfolioGridCategoryRow*> deposits = GroupDeposits();
  TsxDepositGrid::TsxFigureRows rows;
  {
    TsxUpdateGuard update(*grid);
    grid->ClearGridData();
    // The year's totals beside the periods, no averages.
    TsxMoneyControlGridColumns* columns = grid->Columns();
    if (TsxVisualCol* col = columns->YearTotals())
      col->SetVisible(true);
    if (TsxVisualCol* col = columns->YearTotalsPlan())
      col->SetVisible(grid->ShowPlan());
    for (TsxVisualCol* col : {grid->AvgColPlan(), grid->AvgColFact()})
      if (col)
        col->SetVisible(false);
    // The group's own row, not a copy of the portfolio's: a copy would take the portfolio's
    // period rests besides the two rows it sums.
    FFiguresRow = TsxDepositGrid::AddOwnRow(*grid, group->Appointment(), QStringLiteral("Остаток"), nullptr,
                                            MOT::mtpPortfolioUnknown, 0);
    // This return leaves the update block early, so neither the chart nor the rate watch is set
    // up.
    if (!FFiguresRow)
      return;
    FFiguresRow->SetID(group->ID());
    FFiguresRow->SetColor(group->Color());
    // In the main currency, as the header shows the group's balance.
    rows = TsxDepositGrid::AddFigureRows(*grid, FFiguresRow, deposits, true);
  }
  FInterestRow = rows.Interest;
  // The opening balances are converted with the same per-deposit factors that AddFigureRows
  // applies to the rows.
  double openingPlan = 0;
  double openingFact = 0;
  for (TsxPortfolioGridCategoryRow* deposit : deposits) {
    const double factor = TsxDepositGrid::MainCurrencyFactor(deposit);
    openingPlan += factor * ValueOf(deposit->IncomingRestsPlan());
    openingFact += factor * ValueOf(deposit->IncomingRests());
  }
  TsxDepositTab::FillChart(chart, grid, FFiguresRow, FInterestRow, openingPlan, openingFact);
  // This is done last, so FFilledRates holds exactly the factors the rows were just built with.
  WatchRates(deposits);
}

// --- the deposits' rates -------------------------------------------------------------------

std::vector<double> TsxDepositListTab::RatesOf(const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits)
{
  std::vector<double> result;
  result.reserve(ADeposits.size());
  // There is one factor per deposit, in order, so a changed count or order also compares unequal
  // in CheckRates.
  for (TsxPortfolioGridCategoryRow* deposit : ADeposits)
    result.push_back(TsxDepositGrid::MainCurrencyFactor(deposit));
  return result;
}

void TsxDepositListTab::WatchRates(const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits)
{
  if (!FRatesWatch) {
    // Created once, on the first filling. Every recalc request it raises is routed to
    // RateMayHaveChanged.
    FRatesWatch = std::make_unique<TsxFormula>(nullptr);
    FRatesWatch->SetOnRequestRecalc([this](TsxFormula*) { RateMayHaveChanged(); });
  }
  // Taken anew at every filling: the group's deposits may have changed.
  FRatesWatch->ClearChildLinks();
  // Registered with vaNone, the Rate formulas are only watched, not summed. A deposit with no Rate
  // formula is not watched.
  for (TsxPortfolioGridCategoryRow* deposit : ADeposits)
    if (IsxFormula* rate = deposit ? sxFormulaOfNode(deposit->Rate()) : nullptr)
      FRatesWatch->RegisterChildFormula(rate, TsxValueAggregation::vaNone);
  // Holding this count lets CheckRates notice that a watched Rate cell has gone.
  FWatchedRates = FRatesWatch->ChildCount();
  FFilledRates = RatesOf(ADeposits);
  // Read, the formula is told of the next change again.
  FRatesWatch->Recalc();
}

void TsxDepositListTab::RateMayHaveChanged()
{
  // Told in the middle of the change: the rates are read once it has gone through.
  if (FRateCheckPosted || FGoing)
    return;
  // The flag collapses a burst of notifications into a single queued check. The check runs from
  // the event loop once the current change has finished.
  FRateCheckPosted = true;
  QMetaObject::invokeMethod(this, [this] { CheckRates(); }, Qt::QueuedConnection);
}

void TsxDepositListTab::CheckRates()
{
  // The flag is cleared first, so a later change can post a new check even when this one returns
  // early.
  FRateCheckPosted = false;
  if (FGoing || !FRatesWatch)
    return;
  // Reading the rates re-arms the formula for the next change.
  FRatesWatch->Recalc();
  // A Rate cell that went took its holding, or the whole portfolio, with it: the group's rows
  // may be going, and a holding's removal asks for its own rebuild.
  if (IsLoadingOrDestroying() || !FFiguresRow || FRatesWatch->ChildCount() != FWatchedRates)
    return;
  // The factors are compared exactly. Only a difference in some deposit's factor leads to a
  // rebuild.
  if (RatesOf(GroupDeposits()) == FFilledRates)
    return;
  MarkDiagramRebuildNeeded();
  RequestRebuild();
}

void TsxDepositListTab::RowExcludedFromDiagram(QObject* /*ASender*/, int ARowIndex)
{
  // The grid's row index selects the chart series to hide.
  TsxDepositTab::EnableSeriesOf(PeriodicChart(), FiguresGrid(), ARowIndex, false);
}

void TsxDepositListTab::RowIncludedToDiagram(QObject* /*ASender*/, int ARowIndex)
{
  // The same lookup shows the series again.
  TsxDepositTab::EnableSeriesOf(PeriodicChart(), FiguresGrid(), ARowIndex, true);
}

int TsxDepositListTab::AddHoldingRow(TsxMoneyCategoryRow* AHolding)
{
  // The base adds the holding first. The chart picks it up only through the rebuild requested
  // below.
  const int result = TsxAccountListTab::AddHoldingRow(AHolding);
  // The deposit joins the chart at the rebuild this asks for.
  if (!FGoing && !IsLoadingOrDestroying()) {
    MarkDiagramRebuildNeeded();
    RequestRebuild();
  }
  return result;
}

void TsxDepositListTab::AddToggles()
{
  TsxAccountListTab::AddToggles();
  // The group's chart, as a single deposit's tab shows its own.
  if (TsxDataDiagram* diagram = DataDiagram())
    Toggles()->Add(DiagramView, QStringLiteral("диаграмма"), diagram);
}

void TsxDepositListTab::RemoveHoldingRow(TsxMoneyCategoryRow* AHolding)
{
  // The base removes the holding first. Nothing more is done while the tab is going or loading.
  TsxAccountListTab::RemoveHoldingRow(AHolding);
  if (FGoing || IsLoadingOrDestroying())
    return;
  // The rows go before the holding does: the chart is filled again once it is gone.
  if (TsxMoneyAnalyticsGrid* grid = FiguresGrid())
    grid->ClearGridData();
  // The row pointers are cleared with the grid data, so no stale row is used before the refill.
  FFiguresRow = FInterestRow = nullptr;
  MarkDiagramRebuildNeeded();
  RequestRebuild();
}

void TsxDepositListTab::OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues)
{
  TsxAccountListTab::OperationEdited(ASender, AOperationIndex, AOldValues);
  // Any edit may move an operation between periods or deposits, so the whole chart is rebuilt.
  RequestRebuild();
}

void TsxDepositListTab::DisplaySettingsChanged()
{
  TsxAccountListTab::DisplaySettingsChanged();
  // The interest label takes the operations' current display settings, as the base does for its
  // own labels.
  if (TsxMoneyLink* label = FIncomeTotalLabel)
    if (TsxFilteredMoneyOperations* ops = Operations())
      label->SetDisplaySettings(ops->DisplaySettings());
}

void TsxDepositListTab::ArrangeControls()
{
  TsxAccountListTab::ArrangeControls();
  TsxMoneyLink* balance = BalanceLabel();
  TsxMoneyLink* label = FIncomeTotalLabel;
  if (!balance || !label)
    return;
  // The label is sized to its text before it is placed on the balance label's line.
  label->adjustSize();
  const int width = balance->width();
  int left = balance->x() + width + 100;
  // Narrow balance labels use fixed offsets. At width 250 the offset is 400, at 320 it is 600, and
  // at 150 it is 250. Past 550 the label sits 100 to the right of the balance label's edge.
  if (width <= 550)
    left = balance->x() + (width >= 300 ? 600 : width < 200 ? 250 : 400);
  label->move(left, balance->y());
  label->raise();
}

void TsxDepositListTab::OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation)
{
  TsxAccountListTab::OperationDeleted(ASender, AOperation);
  // A deleted operation changes the period figures, so the chart is rebuilt.
  RequestRebuild();
}
