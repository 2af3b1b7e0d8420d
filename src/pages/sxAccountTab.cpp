/*
 * Draws the cash-flow chart of an account tab: a hidden Gantt grid inside the data diagram sums
 * the tab's operations per day, and a Gantt chart shows eight flow rows per day taken from the
 * grid's columns. The grid reports days appearing, vanishing or changing through callbacks that
 * add or remove a pair of points on both axes and request a rebuild. FillDiagram rebuilds the grid
 * from every operation and then copies its values into the chart. The opening balance comes from a
 * portfolio column chosen by accounting currency and feeds the first day's balance-before node;
 * the hover hint and the balance link's plan value read the same nodes. SetupDiagram creates the
 * grid and its hooks, so it must run before FillDiagram.
 */
#include "pages/sxAccountTab.h"

#include "charts/sxChartAxis.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustomDiagram.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxScreenCursorHelper.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxGanttGrid.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"

namespace {

using C = TsxGanttGridColumn;
using ACR = TsxAccountingCurrency;
using PCols = TsxPortfolioControlGridColumns;

// The grid column of each data row of the chart, in the chart's row order.
constexpr C DataRowColumns[GanttDataRowCount] = {C::Incomes,   C::TransferInc, C::PFSell, C::CreditInc,
                                                 C::CreditDec, C::Expenses,    C::PFBuy,  C::TransferDec};
// Rows 0 to 3 bring money in, rows 4 to 7 take it out.
constexpr int FirstOutflowRow = 4;

const QString CRLF = QStringLiteral("\r\n");


// Every point of the axis whose value is AValue goes, with its pair (the point that then
// stands at its place, or the one before it when it was the last).
void RemovePair(TsxChartAxis* AAxis, double AValue)
{
  TsxChartAxisPoints* points = AAxis ? AAxis->Points() : nullptr;
  if (!points)
    return;
  // Only the index IndexOfValue reports is removed, with one neighbour: for points [3,3,5,5] and
  // value 5 at index 2, deleting it leaves [3,3,5] and index 2 still exists, so it goes too; had
  // the match been last, index at-1 goes instead.
  const int at = points->IndexOfValue(AValue);
  if (at < 0)
    return;
  points->Delete(at);
  if (points->Count() == 0)
    return;
  points->Delete(at < points->Count() ? at : at - 1);
}

} // namespace

TsxAccountTab::~TsxAccountTab()
{
  // Set before the hooks are cleared; the Date handlers check it and return.
  FTabGoing = true;
  // The grid and the chart go after the tab: neither may call it then.
  if (TsxGanttGrid* grid = GanttGrid()) {
    grid->SetOnDateBecameUsed(nullptr);
    grid->SetOnDateGoneUnUsed(nullptr);
    grid->SetOnDateValuesUpdated(nullptr);
  }
  if (TsxGanttChart* chart = GanttChart())
    chart->OnGetHintMessage = nullptr;
  if (TsxMoneyLink* link = BalanceLabel())
    link->OnGetPlanValue = nullptr;
}

int TsxAccountTab::OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory)
{
  return OpenTabAs(TabClass(), APages, ACategory);
}

TsxCustomCategoryTabClass TsxAccountTab::TabClass()
{
  return TsxCustomCategoryTab::CategoryClassOf<TsxAccountTab>();
}

TsxVirtualCategoryTabClass TsxAccountTab::RowLessTabClass()
{
  return [](QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TColor AColor, const QByteArray& AAppointment,
            const QString& ATitle, const QUuid& AID) -> TsxVirtualCategoryTab* {
    // A tab without a row, built from its identity; AfterConstruction runs before the factory
    // returns it.
    auto* tab = new TsxAccountTab(AOwner, ASrcOperations, TsxCategoryTabIdentity{AColor, AAppointment, ATitle, AID});
    tab->AfterConstruction();
    return tab;
  };
}

TsxGanttGrid* TsxAccountTab::GanttGrid() const
{
  // Null when the diagram grid is not a Gantt grid; callers check for it.
  return dynamic_cast<TsxGanttGrid*>(DiagramGrid());
}

TsxGanttChart* TsxAccountTab::GanttChart() const
{
  TsxDiagram* diagram = Diagram();
  return diagram ? dynamic_cast<TsxGanttChart*>(diagram->Chart()) : nullptr;
}

// --- the opening balance and the balance link -----------------------------------------------------

TsxCustomNode* TsxAccountTab::OpeningBalanceNode() const
{
  // In main currency the summed rests column opens the balance, otherwise the plain rests column;
  // OtherOpeningBalanceNode returns the opposite one.
  return PortfolioNode(AccCurrency() == ACR::acrMainCurrency ? &PCols::Incoming_RestsSum : &PCols::Incoming_Rests);
}

TsxCustomNode* TsxAccountTab::OtherOpeningBalanceNode() const
{
  return PortfolioNode(AccCurrency() == ACR::acrMainCurrency ? &PCols::Incoming_Rests : &PCols::Incoming_RestsSum);
}

void TsxAccountTab::RegisterOpeningBalance()
{
  TsxGanttGrid* grid = GanttGrid();
  // Grid row 1 is treated as the first day; its balance-before node receives the opening balance.
  TsxCustomNode* first = grid ? grid->ValueAt(C::RestsBefore, 1) : nullptr;
  if (!first)
    return;
  // The other column is unregistered first, so after a currency switch the first day never sums
  // both opening balances.
  if (TsxCustomNode* other = OtherOpeningBalanceNode())
    other->UnRegisterFromSummaryNode(first, true);
  if (TsxCustomNode* opening = OpeningBalanceNode()) {
    opening->RegisterAtSummaryNode(first, TsxValueAggregation::vaAdd, true);
    opening->SetNeedRecalc(true);
  }
}

double TsxAccountTab::PlanBalance(double AValue) const
{
  const auto value = [this](TsxVisualCol* (PCols::*AColumn)() const) {
    TsxCustomNode* node = PortfolioNode(AColumn);
    return node ? node->Value() : 0.0;
  };
  // Missing nodes count as 0: with AValue 1000, planned bring-in 200, bring-out 50, capitalised 10
  // and rests 100, ShownValue gets 1000 − 200 + 50 − 10 + 100 = 940.
  return ShownValue(AValue - value(&PCols::Incoming_BringInPlan) + value(&PCols::Incoming_BringOutPlan) -
                    value(&PCols::Incoming_CapitalizedAmountPlan) + value(&PCols::Incoming_Rests));
}

// --- the steps of the tab's life -------------------------------------------------------------

void TsxAccountTab::CreateControls()
{
  TsxCustomPortfolioCategoryTab::CreateControls();
  if (TsxMoneyLink* link = BalanceLabel())
    link->OnGetPlanValue = [this](QObject*, double& AValue) { AValue = PlanBalance(AValue); };
}

void TsxAccountTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  TsxMoneyCategoryRow* row = Category();
  // A row-less tab may proceed without a row.
  if (!dataDiagram || !diagram || !ops || (!row && !RowLess()))
    return;
  // 1. The chart.
  diagram->SetChartType(TsxChartType::chtGanttChart);
  if (TsxGanttChart* chart = GanttChart()) {
    chart->SetPeriodController(ops->PeriodController());
    chart->AxisX()->SetTextVisible(false);
    chart->AxisY()->SetTextVisible(false);
    // Only hovers on a point (index 0 or more) get a hint.
    chart->OnGetHintMessage = [this](QObject*, int ARow, int APoint, QString& AMsg) {
      if (APoint >= 0)
        AMsg = BarHint(ARow, APoint);
    };
    chart->RecreateDataRows();
  }
  // 2. The grid, invisible inside the data diagram.
  TsxGanttGrid* grid = TsxGanttGrid::Create(dataDiagram, RowCurrencyID(), GetID());
  SetDiagramGrid(grid);
  grid->setVisible(false);
  grid->SetPeriodController(ops->PeriodController());
  grid->ClearGrid();
  // 3. Its events.
  grid->SetOnDateBecameUsed([this](QObject*, int ADateIndex, const QString& ATitle) { DateBecameUsed(ADateIndex, ATitle); });
  grid->SetOnDateGoneUnUsed([this](QObject*, int ADateIndex, const QString&) { DateGoneUnUsed(ADateIndex); });
  grid->SetOnDateValuesUpdated([this](QObject*, int ADateIndex) { DateValuesUpdated(ADateIndex); });
  // 4. The opening balance; only the chart shows.
  RegisterOpeningBalance();
  grid->FullRecalc();
  dataDiagram->SetDiagramsDataVisible(false);
}

void TsxAccountTab::FillDiagram()
{
  TsxGanttGrid* grid = GanttGrid();
  TsxFilteredMoneyOperations* ops = Operations();
  TsxGanttChart* chart = GanttChart();
  if (!grid || !ops || !chart)
    return;
  // 1. The grid from nothing: the days announce themselves again, so the chart's points go
  // first. The days' announcements ask for no rebuild: this is one.
  {
    // Wait cursor, update, loading and both item locks all release, in reverse order, when the
    // block ends.
    const TsxWaitCursorGuard cursor;
    TsxUpdateGuard update(*grid);
    TsxLoadingGuard loading(*grid);
    TsxItemsLockGuard gridLock(*grid);
    TsxItemsLockGuard opsLock(*ops);
    // Resets FFilling at block exit on every path; while it is set the Date handlers change axis
    // points without requesting a rebuild.
    struct TsxFilling
    {
      bool& Flag;
      ~TsxFilling() { Flag = false; }
    } filling{FFilling};
    FFilling = true;
    chart->AxisX()->Points()->Clear();
    chart->AxisY()->Points()->Clear();
    grid->ClearGridData();
    const TsxMoneyOperationInfo none;
    // Rows without an operation ID or of unknown type are skipped; an empty info stands for the
    // old values, since nothing is being replaced.
    for (int r = ops->RowCount() - 1; r >= 0; --r) {
      const TsxMoneyOperationRow* row = ops->GetOperationRows(r);
      if (row && !row->OperationID().isNull() && row->OperationType() != TsxMoneyOperationType::mtpUnknown)
        grid->UpdGantt(ops, r, none);
    }
  }
  // 2. The opening balance joins the new first day.
  if (grid->RowCount() > 1)
    RegisterOpeningBalance();
  grid->FullRecalc();
  // 3. The chart's values, a pair of X points per day.
  if (chart->DataRows()->Count() == 0)
    chart->RecreateDataRows();
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  // Each day holds two X points, so 6 points give 3 days, and every data row is sized to that
  // count.
  const int days = points->Count() / 2;
  for (int j = 0; j < chart->DataRows()->Count() && j < GanttDataRowCount; ++j)
    chart->DataRows()->GetDataRows(j)->FactValues()->SetValuesCount(days);
  for (int i = days - 1; i >= 0; --i) {
    // The value of point 2i is day i's grid row: if point 2 holds 4, day 1 takes each column's
    // value from grid row 4, or 0 when the node is missing.
    const int r = static_cast<int>(points->GetPoints(2 * i)->Value());
    for (int j = 0; j < chart->DataRows()->Count() && j < GanttDataRowCount; ++j) {
      TsxCustomNode* node = grid->ValueAt(DataRowColumns[j], r);
      chart->DataRows()->GetDataRows(j)->FactValues()->GetValues(i)->SetValue(node ? node->Value() : 0);
    }
  }
  chart->update();
}

void TsxAccountTab::OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues)
{
  // The grid is updated before the inherited handler, only when the sender is an operations grid;
  // null old values become an empty info.
  if (TsxGanttGrid* grid = GanttGrid())
    if (auto* ops = dynamic_cast<TsxCustomMoneyOperationsGrid*>(ASender))
      grid->UpdGantt(ops, AOperationIndex, AOldValues ? *AOldValues : TsxMoneyOperationInfo());
  TsxCustomPortfolioCategoryTab::OperationEdited(ASender, AOperationIndex, AOldValues);
}

void TsxAccountTab::OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation)
{
  TsxCustomPortfolioCategoryTab::OperationDeleted(ASender, AOperation);
  // Runs after the inherited handler, and only with a deleted operation to hand.
  if (TsxGanttGrid* grid = GanttGrid())
    if (AOperation)
      grid->UpdGanttOnDel(dynamic_cast<TsxCustomMoneyOperationsGrid*>(ASender), *AOperation);
}

void TsxAccountTab::OperationsCleared(QObject* ASender)
{
  // Cleared before the inherited handler runs.
  if (TsxGanttGrid* grid = GanttGrid())
    grid->ClearGrid();
  TsxCustomPortfolioCategoryTab::OperationsCleared(ASender);
}

void TsxAccountTab::SetupOperationColumns()
{
  TsxCustomPortfolioCategoryTab::SetupOperationColumns();
  TsxFilteredMoneyOperations* ops = Operations();
  TsxMoneyOperationsGridColumns* cols = ops ? ops->Columns() : nullptr;
  if (!cols)
    return;
  // Both current fact and plan sum columns show a sign on positive values, as in +500.
  for (TsxVisualCol* col : {cols->CurFactSumms(), cols->CurPlanSumms()})
    if (col) {
      TsxDecimalValueDisplayOptions options = col->NodesValueDisplayOptions();
      options.Include(TsxDecimalValueDisplayOption::ndoShowPositiveSign);
      col->SetNodesValueDisplayOptions(options);
    }
}

void TsxAccountTab::AccountingCurrencyChanged()
{
  TsxCustomPortfolioCategoryTab::AccountingCurrencyChanged();
  TsxGanttGrid* grid = GanttGrid();
  if (!grid)
    return;
  {
    // Re-registration happens under one update guard; the recalculation and chart rebuild follow
    // it.
    TsxUpdateGuard update(*grid);
    RegisterOpeningBalance();
  }
  grid->FullRecalc();
  RebuildDiagram();
}

// --- the chart's points ---------------------------------------------------------------------

void TsxAccountTab::DateBecameUsed(int ADateIndex, const QString& ADateTitle)
{
  TsxGanttChart* chart = GanttChart();
  if (!chart || FTabGoing)
    return;
  for (TsxChartAxis* axis : {chart->AxisX(), chart->AxisY()}) {
    TsxUpdateGuard update(*axis);
    axis->Points()->Add(ADateTitle, ADateIndex);
    // Each day goes in twice and is sorted, so day i sits at indexes 2i and 2i+1: days 3 and 7
    // give [3,3,7,7].
    axis->Points()->Add(ADateTitle, ADateIndex);
    axis->Points()->Sort();
  }
  // While FillDiagram runs no rebuild is requested, since the fill is itself one.
  if (!FFilling)
    RequestRebuild();
}

void TsxAccountTab::DateGoneUnUsed(int ADateIndex)
{
  TsxGanttChart* chart = GanttChart();
  if (!chart || FTabGoing)
    return;
  for (TsxChartAxis* axis : {chart->AxisX(), chart->AxisY()}) {
    TsxUpdateGuard update(*axis);
    // Both axes lose the day's pair.
    RemovePair(axis, ADateIndex);
  }
  if (!FFilling)
    RequestRebuild();
}

void TsxAccountTab::DateValuesUpdated(int ADateIndex)
{
  TsxGanttChart* chart = GanttChart();
  // Only days shown on the X axis request a rebuild.
  if (chart && !FTabGoing && !FFilling && chart->AxisX()->Points()->IndexOfValue(ADateIndex) >= 0)
    RequestRebuild();
}

// --- the hint ----------------------------------------------------------------------------------

QString TsxAccountTab::BarHint(int ARow, int APoint)
{
  TsxGanttChart* chart = GanttChart();
  TsxGanttGrid* grid = GanttGrid();
  // Out-of-range points or rows yield an empty hint.
  if (!chart || !grid || APoint < 0 || APoint >= chart->AxisX()->Points()->Count() || ARow < 0 ||
      ARow >= chart->DataRows()->Count())
    return {};
  const int r = static_cast<int>(chart->AxisX()->Points()->GetPoints(APoint)->Value());
  // Both points of a pair name the same day: point 5 is day 2.
  const int i = APoint / 2;
  const auto valueOf = [chart, i](int ADataRow) {
    TsxRealValuesCollection* values = chart->DataRows()->GetDataRows(ADataRow)->FactValues();
    // A day beyond the stored values counts as 0.
    return i < values->Count() ? values->GetValues(i)->Value() : 0.0;
  };
  TsxCustomNode* opening = grid->ValueAt(C::RestsBefore, r);
  double before = opening ? opening->Value() : 0;
  // Rows before ARow add inflows and subtract outflows: with opening 100, Incomes 20 and Expenses
  // (row 5) 30, row 5 shows before 120 and after 90.
  for (int k = 0; k < ARow; ++k)
    before += k < FirstOutflowRow ? valueOf(k) : -valueOf(k);
  const double x = valueOf(ARow);
  const double after = before + (ARow < FirstOutflowRow ? x : -x);
  TsxFilteredMoneyOperations* ops = Operations();
  const TsxDisplaySettingsController* settings = ops ? ops->DisplaySettings() : nullptr;
  const auto money = [settings](double AValue) { return TsxDisplaySettingsController::FormatValue(settings, AValue); };
  QString currency;
  // The currency abbreviation is added only for a foreign-currency row shown in its account
  // currency.
  if (RowInForeignCurrency() && AccCurrency() == ACR::acrAccountCurrency)
    if (TsxMoneyLink* link = BalanceLabel())
      currency = QLatin1Char(' ') + link->CurrencyAbbr();
  QString hint = chart->DataRows()->GetDataRows(ARow)->RowName() + QStringLiteral(": ") + money(x) + CRLF + CRLF +
                 QStringLiteral("Остаток до: ") + money(before) + currency + CRLF + QStringLiteral("Остаток после: ") +
                 money(after) + currency;
  TsxRealValuesCollection* values = chart->DataRows()->GetDataRows(ARow)->FactValues();
  // In main currency the last day also gets the balance link's text as the value at the current
  // rate.
  if (AccCurrency() == ACR::acrMainCurrency && i == values->Count() - 1)
    if (TsxMoneyLink* link = BalanceLabel())
      hint += CRLF + CRLF + QStringLiteral("По текущему курсу: ") + link->text() + CRLF;
  return hint;
}
