#include "pages/sxCreditTab.h"

#include "charts/sxChartAxis.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxGridDrawSamplesHolder.h"
#include "grid/sxTreeRow.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"

#include <QPointer>

#include <algorithm>

#include <optional>
#include <utility>

namespace {

using MOT = TsxMoneyOperationType;
using VA = TsxValueAggregation;

constexpr std::uint8_t HeaderLightening = 30;
constexpr int GridHeight = 100;


double ValueOf(TsxCustomNode* ANode)
{
  return ANode ? ANode->Value() : 0;
}

void SetValueOf(TsxCustomNode* ANode, double AValue)
{
  if (ANode)
    ANode->SetValue(AValue);
}

TsxCustomNode* NodeAt(TsxCustomRow* ARow, int ACol)
{
  return ARow && ACol >= 0 ? ARow->GetNode(ACol) : nullptr;
}

// The update brackets of the chart's data rows and both axes while it is filled; the chart
// is realigned and repainted when they close, also after a failure.
class TsxBurndownFill
{
public:
  explicit TsxBurndownFill(TsxCustomGraphChart* AChart) : FChart(AChart)
  {
    if (!AChart)
      return;
    FRows.emplace(*AChart->DataRows());
    FAxisX.emplace(*AChart->AxisX());
    FAxisY.emplace(*AChart->AxisY());
  }
  ~TsxBurndownFill()
  {
    FAxisY.reset();
    FAxisX.reset();
    FRows.reset();
    if (FChart)
      FChart->update();
  }
  TsxBurndownFill(const TsxBurndownFill&) = delete;
  TsxBurndownFill& operator=(const TsxBurndownFill&) = delete;

private:
  TsxCustomGraphChart* FChart;
  std::optional<TsxUpdateGuard<TsxChartDataRows>> FRows;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisX;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisY;
};

} // namespace

TsxCreditTab::~TsxCreditTab()
{
  ForgetLoanConfig();
}

int TsxCreditTab::OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory)
{
  return OpenTabAs(TabClass(), APages, ACategory);
}

TsxCustomCategoryTabClass TsxCreditTab::TabClass()
{
  return TsxCustomCategoryTab::CategoryClassOf<TsxCreditTab>();
}

TsxBurndownGrid* TsxCreditTab::BurndownGrid() const
{
  return dynamic_cast<TsxBurndownGrid*>(DiagramGrid());
}

TsxBurndownChart* TsxCreditTab::BurndownChart() const
{
  TsxDiagram* diagram = Diagram();
  return diagram ? dynamic_cast<TsxBurndownChart*>(diagram->Chart()) : nullptr;
}

void TsxCreditTab::ReadLoanValues()
{
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Category());
  const auto* loan = row ? dynamic_cast<const IsxLoanCalculationValues*>(row->UserConfig()) : nullptr;
  if (!loan)
    return;
  FInitPlanValue = loan->CreditSum();
  CreditBurndownStep = loan->MonthlyPaySum();
  CreditBurndownSum = loan->CreditInterestSum() + loan->CreditSum();
  CreditBurndownInterest = loan->CreditInterestSum();
}

// --- the steps of the tab's life -------------------------------------------------------------

void TsxCreditTab::CreateControls()
{
  TsxCustomPortfolioCategoryTab::CreateControls();
  if (Tsx3dStylePanel* header = Header()) {
    const TColor color = LightenColor(header->BgColor(), HeaderLightening);
    header->SetBgColor(color);
    header->SetColor(color);
  }
  if (TsxMoneyLink* link = BalanceLabel())
    link->OnGetPlanValue = [this](QObject*, double& AValue) { AValue += FInitPlanValue; };
  FInitPlanValue = CreditBurndownStep = CreditBurndownSum = CreditBurndownInterest = 0;
  ReadLoanValues();
  WatchLoanConfig();
}

double TsxCreditTab::ShownBalance(double AValue) const
{
  return std::max(0.0, TsxCustomPortfolioCategoryTab::ShownBalance(AValue));
}

void TsxCreditTab::WatchLoanConfig()
{
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Category());
  TsxCategoryRowConfig* config = row ? row->UserConfig() : nullptr;
  if (!config || config == FLoanConfig)
    return;
  ForgetLoanConfig();
  FLoanConfig = config;
  FOldLoanConfigChanged = config->OnConfigChanged();
  QPointer<TsxCreditTab> self(this);
  config->SetOnConfigChanged([old = FOldLoanConfigChanged, self](TsxCategoryRowConfig* ASender,
                                                                 TsxCategoryRowConfigProperty AProperty) {
    if (old)
      old(ASender, AProperty);
    if (self)
      self->LoanConfigChanged();
  });
}

void TsxCreditTab::ForgetLoanConfig()
{
  TsxCategoryRowConfig* config = std::exchange(FLoanConfig, nullptr);
  // A row gone took its configuration with it; a configuration replaced took the tab's
  // handler with it: only the row's own configuration, still there, is given its handler back.
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Category());
  if (config && row && row->HasUserConfig() && row->UserConfig() == config)
    config->SetOnConfigChanged(FOldLoanConfigChanged);
  FOldLoanConfigChanged = nullptr;
}

void TsxCreditTab::LoanConfigChanged()
{
  // A tab still being made or already going lays its chart when it is shown, if ever.
  if (IsLoadingOrDestroying() || !BurndownGrid())
    return;
  RebuildDiagram();
}

void TsxCreditTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  TsxMoneyCategoryRow* row = Category();
  if (!dataDiagram || !diagram || !ops || !row)
    return;
  // Edits reach the grid even while the list loads: the grid is fed by them alone.
  SetForceUpdateAnyTime(true);
  dataDiagram->SetDiagramsDataVisible(true);
  dataDiagram->OnDiagramValueChanged = [this](QObject*, int, int, int, bool) {
    TsxFilteredMoneyOperations* list = Operations();
    if (DiagramRebuildNeeded() && !(list && list->IsReloaded()))
      RebuildDiagram();
  };
  diagram->SetChartType(TsxChartType::chtBurndownChart);
  if (TsxBurndownChart* chart = BurndownChart()) {
    chart->SetPeriodController(ops->PeriodController());
    chart->AxisX()->SetTextVisible(false);
    chart->AxisY()->SetTextVisible(true);
    chart->RecreateDataRows();
  }
  dataDiagram->setContentsMargins(8, 4, 0, 0);

  TsxBurndownGrid* grid = TsxBurndownGrid::Create(dataDiagram, row->CurrencyID(), row->ID());
  SetDiagramGrid(grid);
  {
    TsxUpdateGuard update(*grid);
    grid->resize(grid->width(), GridHeight);
    grid->setContentsMargins(8, 4, 0, 0);
    grid->SetPeriodController(ops->PeriodController());
    grid->SetPlanController(ops->PlanController());
    grid->SetZoomController(ops->ZoomController());
    grid->ClearGrid();
    TsxGridLoadGuard(*grid, TsxGridLoadGuard::glpConfig, grid, QString()).Commit();
    // New loan operations are filed under the category the loans' group links for them.
    TsxCustomRow* top = row;
    while (top && top->GetParentRow())
      top = top->GetParentRow();
    if (const auto* group = dynamic_cast<const TsxCategoryRow*>(top))
      if (const TsxCategoryRow* linked = group->GetLinkedCategoryByOpType(MOT::mtpPortfolioUnknown))
        grid->SetCreditMoneyCatID(linked->ID());
  }
  grid->FullRecalc();
}

void TsxCreditTab::FillDiagram()
{
  TsxBurndownGrid* grid = BurndownGrid();
  TsxBurndownChart* chart = BurndownChart();
  TsxFilteredMoneyOperations* ops = Operations();
  auto* loan = dynamic_cast<TsxPortfolioGridCategoryRow*>(Category());
  if (!grid || !chart || !ops || !loan || !grid->CreditSummary())
    return;
  // 1. The plans as the list shows them; the loan's figures afresh (the header's plan adds
  // the loan's sum until the loan runs in the year shown).
  chart->SetShowPlan(ops->ShowPlan());
  FInitPlanValue = 0;
  ReadLoanValues();
  // A configuration the row was given since is followed from now on.
  WatchLoanConfig();
  // What the last rebuild wrote goes: the receipt it was written for may have moved or gone.
  grid->ClearWrittenFigures();
  // Without a calculated interest nothing charges the interest a repayment pays: it is
  // charged as it is paid, and the debt stays what the loan's principal says.
  grid->SetInterestChargedAsRepaid(CreditBurndownInterest <= 0);
  grid->FullRecalc();
  // 2. The chart's row, in the currency the header shows the debt in.
  TsxBurndownFill fill(chart);
  if (chart->DataRows()->Count() == 0)
    chart->RecreateDataRows();
  TsxChartDataRow* dataRow = chart->DataRows()->GetDataRows(0);
  TsxMoneyControlGridColumns* columns = grid->Columns();
  const int periods = columns->PeriodCount();
  dataRow->PlanValues()->SetValuesCount(periods + 1);
  dataRow->FactValues()->SetValuesCount(periods + 1);
  // 3. A loan taken before the year runs from the first period, with its interest.
  bool running = false;
  if (ValueOf(loan->IncomingBringIn()) > 0) {
    FInitPlanValue = CreditBurndownSum - CreditBurndownInterest;
    SetValueOf(sxNodeIn(grid->CreditCommissInc(), columns->IncomingTotals()), CreditBurndownInterest);
    SetValueOf(sxNodeIn(grid->CreditCommissInc(), columns->IncomingTotalsPlan()), CreditBurndownInterest);
    running = true;
  }
  // 4. The year's opening values of the loan.
  grid->LinkIncomingValues(loan);
  grid->FullRecalc();
  // 5. The debt at the start of the year.
  dataRow->FactValues()->GetValues(0)->SetValue(
    ShownValue(ValueOf(sxNodeIn(grid->CreditSummary(), columns->IncomingTotals()))));
  dataRow->PlanValues()->GetValues(0)->SetValue(
    ShownValue(ValueOf(sxNodeIn(grid->CreditSummary(), columns->IncomingTotalsPlan()))));
  // 6. Every period: the plan line starts where the loan starts running.
  for (int f = 1; f <= periods; ++f) {
    const int factCol = columns->PeriodFactCol(f);
    const int planCol = columns->PeriodPlanCol(f);
    bool started = false;
    if (!running && ValueOf(NodeAt(grid->CreditSumInc(), factCol)) > 0) {
      running = true;
      started = true;
    }
    double fact = ValueOf(NodeAt(grid->CreditSummary(), factCol));
    if (started) {
      // The interest of the whole term is charged when the money comes, and the plan
      // line starts from the amount the calculation says is owed.
      SetValueOf(NodeAt(grid->CreditCommissInc(), planCol), CreditBurndownInterest);
      SetValueOf(NodeAt(grid->CreditCommissInc(), factCol), CreditBurndownInterest);
      SetValueOf(NodeAt(grid->CreditSumInc(), planCol), CreditBurndownSum - CreditBurndownInterest);
      grid->FullRecalc();
      fact = ValueOf(NodeAt(grid->CreditSummary(), factCol));
      FInitPlanValue = fact;
    }
    dataRow->FactValues()->GetValues(f)->SetValue(ShownValue(fact));
    dataRow->PlanValues()->GetValues(f)->SetValue(running ? ShownValue(ValueOf(NodeAt(grid->CreditSummary(), planCol))) : 0);
  }
  // 7. The Y axis follows the values: its points are made anew from the data row, since the
  // rows were just recreated and an update would only re-check the points already there.
  chart->RebuildAxisYPoints();
  // The grid under the chart shows its figures in the header's currency too (its cells, and
  // the chart read from them, stay in the loan's own).
  ShowGridInShownCurrency(grid);
}

// --- the operations --------------------------------------------------------------------------

void TsxCreditTab::OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues)
{
  TsxCustomPortfolioCategoryTab::OperationEdited(ASender, AOperationIndex, AOldValues);
  auto* ops = dynamic_cast<TsxCustomMoneyOperations*>(ASender);
  if (TsxBurndownGrid* grid = BurndownGrid(); grid && ops)
    grid->UpdBurndown(ops, AOperationIndex, AOldValues);
  if (ops && ops->IsReloaded())
    TsxCustomPortfolioCategoryTab::MarkDiagramRebuildNeeded();
  else
    RequestRebuild();
}

void TsxCreditTab::OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation)
{
  TsxCustomPortfolioCategoryTab::OperationDeleted(ASender, AOperation);
  // A receipt that went takes the same-day rule with it.
  if (TsxBurndownGrid* grid = BurndownGrid(); grid && AOperation)
    grid->UpdBurndownOnDel(dynamic_cast<TsxCustomMoneyOperations*>(ASender), *AOperation);
  // The chart follows at once: a receipt that went takes the interest and the plan's start
  // written for it along.
  RequestRebuild();
}

void TsxCreditTab::MarkDiagramRebuildNeeded()
{
  TsxCustomPortfolioCategoryTab::MarkDiagramRebuildNeeded();
  RebuildDiagram();
}

void TsxCreditTab::DoAfterEndUpdate()
{
  // A change of the main currency ended: the grid holds each operation's amounts and interest
  // in the loan's currency as they were chosen before it (a loan switched to the new main
  // currency, a charge counted in the old one), and the edits the change made reached it
  // under the old choice. It is fed anew, and the chart laid from it, before the header
  // follows the change.
  if (RefeedOnCurrencyChange())
    MarkDiagramRebuildNeeded();
  TsxCustomPortfolioCategoryTab::DoAfterEndUpdate();
}

bool TsxCreditTab::RefeedOnCurrencyChange()
{
  TsxBurndownGrid* grid = BurndownGrid();
  TsxMoneyCategoryRow* row = Category();
  if (!grid || !row || IsLoadingOrDestroying() || !grid->FedUnderOtherCurrencies(row->CurrencyID()))
    return false;
  grid->Refeed(Operations(), row->CurrencyID());
  return true;
}

void TsxCreditTab::RowExcludedFromDiagram(QObject* /*ASender*/, int ARowIndex)
{
  if (TsxBurndownGrid* grid = BurndownGrid(); grid && grid->CreditSummary()) {
    TsxCustomRow* row = grid->GetRow(ARowIndex);
    if (row == grid->CreditSumDec())
      grid->CreditSumInc()->AccumulateNodeValuesAt(grid->CreditSummary(), VA::vaSubstract, true);
    else if (row == grid->CreditCommissDec())
      grid->CreditCommissInc()->AccumulateNodeValuesAt(grid->CreditSummary(), VA::vaSubstract, true);
  }
  RebuildDiagram();
}

void TsxCreditTab::RowIncludedToDiagram(QObject* /*ASender*/, int ARowIndex)
{
  if (TsxBurndownGrid* grid = BurndownGrid(); grid && grid->CreditSummary()) {
    TsxCustomRow* row = grid->GetRow(ARowIndex);
    if (row == grid->CreditSumDec())
      grid->CreditSumInc()->UnAccumulateNodeValuesFrom(grid->CreditSummary(), true);
    else if (row == grid->CreditCommissDec())
      grid->CreditCommissInc()->UnAccumulateNodeValuesFrom(grid->CreditSummary(), true);
  }
  RebuildDiagram();
}
