/*
 * Shows one deposit as a tab. The header gets an interest link beside the balance, and its fact
 * and plan values are read from the deposit's portfolio nodes. The diagram is a periodic chart fed
 * by a TsxDepositGrid: SetupDiagram links the grid to the operations' period, plan and zoom
 * controllers and makes a new operation from a grid cell an operation of the deposit. FillDiagram
 * has the grid fill its rows, then FillChart copies the top row and the interest row into a
 * balance series and an interest series. An edited or deleted operation marks the diagram for a
 * rebuild, and ticking or unticking a grid row enables or disables the series that row feeds.
 */
#include "pages/sxDepositTab.h"

#include "charts/sxChartAxis.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxCustomGraph.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxFormula.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"

#include <QLabel>
#include <optional>

namespace {

using MOT = TsxMoneyOperationType;
using PCols = TsxPortfolioControlGridColumns;


// A missing node counts as zero, so an absent portfolio column or grid cell adds nothing to a sum
// or a series.
double ValueOf(TsxCustomNode* ANode)
{
  return ANode ? ANode->Value() : 0;
}

// The update brackets of the chart's data rows and both axes while it is filled.
class TsxDepositChartFill
{
public:
  // Without a chart the optionals stay empty and the object does nothing. Members are destroyed in
  // reverse order, so the brackets close with the Y axis first and the data rows last.
  explicit TsxDepositChartFill(TsxCustom2DPeriodicChart* AChart)
  {
    if (!AChart)
      return;
    FRows.emplace(*AChart->DataRows());
    FAxisX.emplace(*AChart->AxisX());
    FAxisY.emplace(*AChart->AxisY());
  }

private:
  std::optional<TsxUpdateGuard<TsxChartDataRows>> FRows;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisX;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisY;
};

// The balance is drawn as an area and does not use rollup values.
void SetupBalanceSeries(TsxChartDataRow* ARow, const QString& AName, const QByteArray& AAppointment, TColor AColor)
{
  ARow->SetRowName(AName);
  ARow->SetRowAppointment(AAppointment);
  ARow->SetRowColor(AColor);
  ARow->SetGraphType(TsxGraphType::gphAreaGraph);
  ARow->SetUseRollupValues(false);
}

// The interest series always gets the same name, appointment and InterestColor, and its rollup
// setting is left as the data row has it.
void SetupInterestSeries(TsxChartDataRow* ARow)
{
  ARow->SetRowName(QStringLiteral("Проценты"));
  ARow->SetRowAppointment(TsxDepositGrid::InterestAppointment);
  ARow->SetRowColor(TsxDepositTab::InterestColor);
  ARow->SetGraphType(TsxGraphType::gphBarGraph);
}

} // namespace

// --- layout ----------------------------------------------------------------------------------

int sxDepositTabLayout::InterestLabelLeft(int ABalanceLeft, int ABalanceWidth)
{
  // For example, with the balance at left 10, a width of 600 gives 710 and 550 gives 610. A width
  // of 250 gives 410 and 150 gives 260. A width of exactly 200 takes the last branch.
  if (ABalanceWidth > 550)
    return ABalanceLeft + ABalanceWidth + 100;
  if (ABalanceWidth >= 300)
    return ABalanceLeft + 600;
  if (ABalanceWidth < 200)
    return ABalanceLeft + 250;
  return ABalanceLeft + 400;
}

// --- the tab ---------------------------------------------------------------------------------

int TsxDepositTab::OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory)
{
  // OpenTabAs finds or opens the page for the class TabClass returns.
  return OpenTabAs(TabClass(), APages, ACategory);
}

TsxCustomCategoryTabClass TsxDepositTab::TabClass()
{
  return TsxCustomCategoryTab::CategoryClassOf<TsxDepositTab>();
}

TsxDepositGrid* TsxDepositTab::DepositGrid() const
{
  // Null until the data grid exists, or when it is of another class. BeforeSetup sets the class so
  // that this cast succeeds.
  return dynamic_cast<TsxDepositGrid*>(DiagramGrid());
}

TsxCustom2DPeriodicChart* TsxDepositTab::PeriodicChart() const
{
  TsxDiagram* diagram = Diagram();
  // Null until SetupDiagram has set the chart type to the periodic chart, or when there is no
  // diagram.
  return diagram ? dynamic_cast<TsxCustom2DPeriodicChart*>(diagram->Chart()) : nullptr;
}

double TsxDepositTab::RowValue(TsxVisualCol* (PCols::*AColumn)() const) const
{
  return ValueOf(PortfolioNode(AColumn));
}

double TsxDepositTab::PlanBalance(double AValue) const
{
  // For example, a value of 1000 with a bring-in plan of 300, a bring-out plan of 100, a
  // capitalized plan of 50 and incoming rests of 200 gives 1000 - 300 + 100 - 50 + 200 = 950.
  return AValue - RowValue(&PCols::Incoming_BringInPlan) + RowValue(&PCols::Incoming_BringOutPlan) -
         RowValue(&PCols::Incoming_CapitalizedAmountPlan) + RowValue(&PCols::Incoming_Rests);
}

void TsxDepositTab::BeforeSetup()
{
  TsxCustomPortfolioCategoryTab::BeforeSetup();
  // This is set after the base's BeforeSetup, so this grid class is the one in force when the data
  // grid is made.
  SetDataGridClass([](QWidget* AParent) { return TsxCustomGrid::Create<TsxDepositGrid>(AParent); });
}

void TsxDepositTab::CreateControls()
{
  TsxCustomPortfolioCategoryTab::CreateControls();
  TsxMoneyLink* balance = BalanceLabel();
  // The label is a child of the header, and the QPointer reads null once Qt deletes it with its
  // parent.
  FIncomeTotalLabel = new TsxMoneyLink(Header());
  TsxMoneyLink* interest = FIncomeTotalLabel;
  if (balance)
    interest->setFont(balance->font());
  interest->setAlignment(Qt::Alignment());
  interest->SetLinkUnderline(QPen(Qt::NoPen));
  interest->SetAlwaysShowUnderline(false);
  interest->SetTransparent(true);
  interest->SetCategory(Category());
  if (TsxFilteredMoneyOperations* ops = Operations()) {
    interest->SetPlanController(ops->PlanController());
    interest->SetDisplaySettings(ops->DisplaySettings());
  }
  interest->SetLabelPrefix(QStringLiteral("Проценты: "));
  // Both values are passed through ShownValue, as the chart's figures are in FillDiagram.
  interest->OnGetFactValue = [this](QObject*, double& AValue) {
    AValue = ShownValue(RowValue(&PCols::AccumulatedInterest));
  };
  interest->OnGetPlanValue = [this](QObject*, double& AValue) {
    AValue = ShownValue(RowValue(&PCols::AccumulatedInterestPlan));
  };
  // A zero interest is hidden, and a positive one is shown with a plus sign.
  interest->SetMoneyDisplayOptions(TsxDecimalValueDisplayOptions{TsxDecimalValueDisplayOption::ndoHideZero,
                                                                 TsxDecimalValueDisplayOption::ndoShowPositiveSign});
  interest->show();
  // The title with the deposit's yield.
  if (QLabel* label = HeaderLabel(); label && Category()) {
    TsxCustomNode* yield = PortfolioNode(&PCols::Yield);
    // Without a yield node, the title is followed by a single space.
    label->setText(Category()->Title() + QLatin1Char(' ') + (yield ? yield->Text() : QString()));
  }
  if (balance)
    balance->OnGetPlanValue = [this](QObject*, double& AValue) { AValue = PlanBalance(AValue); };
}

void TsxDepositTab::AfterSetup()
{
  TsxCustomPortfolioCategoryTab::AfterSetup();
  // The label follows the deposit's interest whenever it is worked out: a tab brought back at
  // the start is set up before the portfolio has its totals, and no operation of it is edited
  // to tell it when they come.
  if (TsxMoneyLink* interest = FIncomeTotalLabel)
    interest->FollowFactAndPlan(PortfolioNode(&PCols::AccumulatedInterest),
                                PortfolioNode(&PCols::AccumulatedInterestPlan));
  // The label is refreshed once now, so totals already worked out show without waiting for a
  // change.
  RefreshInterestLabel();
}

void TsxDepositTab::RefreshInterestLabel()
{
  if (TsxMoneyLink* interest = FIncomeTotalLabel) {
    interest->Refresh();
    interest->update();
  }
}

void TsxDepositTab::ArrangeControls()
{
  TsxCustomPortfolioCategoryTab::ArrangeControls();
  TsxMoneyLink* balance = BalanceLabel();
  TsxMoneyLink* interest = FIncomeTotalLabel;
  if (!balance || !interest)
    return;
  // The size is fitted to the current text before the label is placed, and the label is raised so
  // it draws above header controls it may overlap.
  interest->adjustSize();
  interest->move(sxDepositTabLayout::InterestLabelLeft(balance->x(), balance->width()), balance->y());
  interest->raise();
}

void TsxDepositTab::DisplaySettingsChanged()
{
  TsxCustomPortfolioCategoryTab::DisplaySettingsChanged();
  // The label gets the operations' display settings again after the base has handled the change.
  if (TsxMoneyLink* interest = FIncomeTotalLabel)
    if (TsxFilteredMoneyOperations* ops = Operations())
      interest->SetDisplaySettings(ops->DisplaySettings());
}

void TsxDepositTab::AccountingCurrencyChanged()
{
  TsxCustomPortfolioCategoryTab::AccountingCurrencyChanged();
  if (TsxMoneyLink* interest = FIncomeTotalLabel) {
    // The interest takes the balance label's currency, so both header figures read in one
    // currency.
    if (TsxMoneyLink* balance = BalanceLabel())
      interest->SetCurrencyID(balance->CurrencyID());
    RefreshInterestLabel();
  }
}

// --- the diagram -----------------------------------------------------------------------------

void TsxDepositTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  // Nothing is set up until the data diagram, the diagram and the operations all exist.
  if (!dataDiagram || !diagram || !ops)
    return;
  // The chart type is set before PeriodicChart is called, so that its cast finds the periodic
  // chart.
  diagram->SetChartType(TsxChartType::cht2DPeriodicChart);
  if (TsxCustom2DPeriodicChart* chart = PeriodicChart()) {
    chart->SetPeriodController(ops->PeriodController());
    chart->RecreateDataRows();
    // The series get the deposit's colour here, or 0 without a category. FillChart sets them up
    // again from the grid's top row.
    SetupSeries(chart, QStringLiteral("Пополнение"), TsxDepositGrid::BalanceAppointment,
                Category() ? Category()->Color() : TColor(0));
  }
  dataDiagram->SetAutoRemoveChildRowsDataOnCheck(false);
  if (TsxDepositGrid* grid = DepositGrid()) {
    // Painting and loading are held back while the grid is linked, cleared and recalculated.
    TsxUpdateGuard update(*grid);
    TsxLoadingGuard loading(*grid);
    grid->setVisible(true);
    grid->SetPeriodController(ops->PeriodController());
    grid->SetPlanController(ops->PlanController());
    grid->SetZoomController(ops->ZoomController());
    // A new operation asked for from a grid cell is completed by FillNewOperation; a null record
    // is ignored.
    grid->SetOnGetCategoryInfoByNode([this](QObject*, TsxCustomNode*, TsxMoneyOperationInfo* AInfo) {
      if (AInfo)
        FillNewOperation(*AInfo);
    });
    grid->ClearGrid();
    grid->FullRecalc();
  }
  dataDiagram->SetDiagramsDataVisible(true);
}

void TsxDepositTab::FillNewOperation(TsxMoneyOperationInfo& AInfo) const
{
  TsxMoneyCategoryRow* deposit = Category();
  // The operation belongs to the deposit through PortfolioCategoryID, and its account is cleared.
  AInfo.PortfolioCategoryID = deposit ? deposit->ID() : QUuid();
  AInfo.AccountID = QUuid();
  // Only the lookup type is narrowed, not the record's own type: an income stays an income, and
  // any other type asks the parent for its mtpPortfolioUnknown category. CategoryID is null
  // without a parent category row or a linked category.
  const MOT type = AInfo.OperationType == MOT::mtpIncomes ? MOT::mtpIncomes : MOT::mtpPortfolioUnknown;
  const auto* parent = deposit ? dynamic_cast<const TsxCategoryRow*>(deposit->GetParentRow()) : nullptr;
  const TsxCategoryRow* linked = parent ? parent->GetLinkedCategoryByOpType(type) : nullptr;
  AInfo.CategoryID = linked ? linked->ID() : QUuid();
}

void TsxDepositTab::FillDiagram()
{
  TsxDepositGrid* grid = DepositGrid();
  TsxCustom2DPeriodicChart* chart = PeriodicChart();
  // The diagram is left as it is when the tab's row is not a portfolio grid row.
  auto* deposit = dynamic_cast<TsxPortfolioGridCategoryRow*>(Category());
  if (!grid || !chart || !deposit)
    return;
  // 1-4. The grid's rows anew.
  TsxMoneyCategoryRow* depositRow = grid->Fill(deposit);
  if (!depositRow)
    return;
  // The balance series opens at the deposit's incoming rests, in plan and in fact.
  FillChart(chart, grid, depositRow, grid->InterestRow(), ValueOf(deposit->IncomingRestsPlan()),
            ValueOf(deposit->IncomingRests()));
  // The chart and the grid show the deposit in the header's currency: its cells keep the
  // deposit's own, the chart's points and the grid's texts are converted from them.
  if (ShowsConverted()) {
    for (int i = 0; i < chart->DataRows()->Count(); ++i) {
      TsxChartDataRow* row = chart->DataRows()->GetDataRows(i);
      for (TsxRealValuesCollection* values : {row->PlanValues(), row->FactValues()})
        for (int v = 0; v < values->Count(); ++v)
          values->GetValues(v)->SetValue(ShownValue(values->GetValues(v)->Value()));
    }
    chart->RebuildAxisYPoints();
  }
  ShowGridInShownCurrency(grid);
}

void TsxDepositTab::SetupSeries(TsxCustom2DPeriodicChart* AChart, const QString& ABalanceName,
                                const QByteArray& ABalanceAppointment, TColor ABalanceColor)
{
  if (!AChart)
    return;
  // The balance is always index 0 and the interest index 1, and FillChart and EnableSeriesOf rely
  // on this order.
  AChart->DataRows()->Clear();
  SetupBalanceSeries(AChart->DataRows()->Add(), ABalanceName, ABalanceAppointment, ABalanceColor);
  SetupInterestSeries(AChart->DataRows()->Add());
}

void TsxDepositTab::FillChart(TsxCustom2DPeriodicChart* AChart, TsxMoneyAnalyticsGrid* AGrid, TsxMoneyCategoryRow* ATop,
                              TsxMoneyCategoryRow* AInterest, double AOpeningPlan, double AOpeningFact)
{
  if (!AChart || !AGrid || !ATop)
    return;
  // 5. The chart's two series.
  TsxDepositChartFill fill(AChart);
  AChart->AxisX()->SetTextVisible(false);
  // The grid is recalculated before its nodes are read, so the series copy current totals.
  AGrid->FullRecalc();
  SetupSeries(AChart, ATop->Title(), ATop->Appointment(), ATop->Color());
  // 6. A row without rows under it shows as a group of one.
  if (ATop->ChildRowsCount() == 0) {
    const int empty = AGrid->AddEmptySubRow(ATop->GetIndex());
    if (TsxCustomRow* sub = empty >= 0 ? AGrid->GetRow(empty) : nullptr)
      sub->SetVisible(false);
  }
  // 7-8. The values: the opening balance first, then the periods.
  TsxMoneyControlGridColumns* columns = AGrid->Columns();
  const int periods = columns->PeriodCount();
  // Index 0 of each series is its opening value, which is the given figure for the balance and 0
  // for the interest. Each series is then sized to periods + 1 values, so index f is period f;
  // with 12 periods that is 13 values.
  for (int i = AChart->DataRows()->Count() - 1; i >= 0; --i) {
    TsxChartDataRow* row = AChart->DataRows()->GetDataRows(i);
    row->PlanValues()->Clear();
    row->FactValues()->Clear();
    row->PlanValues()->AddNew(i == 0 ? AOpeningPlan : 0);
    row->FactValues()->AddNew(i == 0 ? AOpeningFact : 0);
    row->PlanValues()->SetValuesCount(periods + 1);
    row->FactValues()->SetValuesCount(periods + 1);
  }
  // Periods are copied only when the top row has more than one child row and an interest row is
  // given; otherwise only the opening values are set here.
  if (ATop->ChildRowsCount() > 1 && AInterest) {
    TsxChartDataRow* balance = AChart->DataRows()->GetDataRows(0);
    TsxChartDataRow* interest = AChart->DataRows()->GetDataRows(1);
    for (int f = 1; f <= periods; ++f) {
      // Period f's plan and fact columns feed the balance from the top row and the interest from
      // the interest row.
      const int planCol = columns->PeriodPlanCol(f);
      const int factCol = columns->PeriodFactCol(f);
      balance->PlanValues()->GetValues(f)->SetValue(ValueOf(ATop->GetNode(planCol)));
      balance->FactValues()->GetValues(f)->SetValue(ValueOf(ATop->GetNode(factCol)));
      interest->PlanValues()->GetValues(f)->SetValue(ValueOf(AInterest->GetNode(planCol)));
      interest->FactValues()->GetValues(f)->SetValue(ValueOf(AInterest->GetNode(factCol)));
    }
  }
  // The points of both data rows' values: the rows were just refilled, and an update would
  // only re-check the points already there.
  AChart->RebuildAxisYPoints();
  // The refilled grid is laid out now, inside the rebuild: laid out at its next paint, its new
  // size would move and repaint the chart from inside that paint.
  AGrid->UpdateColAndRowPositions();
}

void TsxDepositTab::EnableSeriesOf(TsxCustom2DPeriodicChart* AChart, TsxVisualGrid* AGrid, int ARowIndex, bool AEnabled)
{
  const auto* row = AGrid ? dynamic_cast<const TsxCategoryRow*>(AGrid->GetRow(ARowIndex)) : nullptr;
  if (!row || !AChart)
    return;
  // An income row maps to series 1 (interest) and any other row to 0 (balance). The index is
  // checked against the count, so a chart with fewer series is left alone.
  const int series = row->OperationsType() == MOT::mtpIncomes ? 1 : 0;
  if (series < AChart->DataRows()->Count())
    AChart->DataRows()->GetDataRows(series)->SetEnabled(AEnabled);
  // The Y axis points are updated even when no series changed.
  AChart->UpdateAxisYPoints();
}

void TsxDepositTab::RowExcludedFromDiagram(QObject* /*ASender*/, int ARowIndex)
{
  EnableSeriesOf(PeriodicChart(), DepositGrid(), ARowIndex, false);
}

void TsxDepositTab::RowIncludedToDiagram(QObject* /*ASender*/, int ARowIndex)
{
  EnableSeriesOf(PeriodicChart(), DepositGrid(), ARowIndex, true);
}

void TsxDepositTab::OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues)
{
  TsxCustomPortfolioCategoryTab::OperationEdited(ASender, AOperationIndex, AOldValues);
  // The base handles the edit first. The diagram is marked next, so that the rebuild requested
  // after it includes the diagram.
  MarkDiagramRebuildNeeded();
  RequestRebuild();
}

void TsxDepositTab::OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation)
{
  TsxCustomPortfolioCategoryTab::OperationDeleted(ASender, AOperation);
  // As with an edit, the base runs first, then the diagram is marked and a rebuild is asked for.
  MarkDiagramRebuildNeeded();
  RequestRebuild();
}
