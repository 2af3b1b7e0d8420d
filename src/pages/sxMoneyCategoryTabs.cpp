/*
 * Shows one money category as a chart over the periods. The chart is fed from a copy of the
 * category in an analytics grid that the tab owns. SetupDiagram readies the chart and the grid.
 * FillDiagram copies the category into the grid, copies period values from the grid nodes into
 * chart data rows, and then WatchCategory hooks a formula onto the source category's period nodes.
 * A change heard by that formula marks the chart for a rebuild, and the rebuild's recalculation
 * refills the values and arms the watch again. The top-level tab draws a pie with one data row per
 * visible child instead of one bar row for the category.
 */
#include "pages/sxMoneyCategoryTabs.h"

#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxCustomGraphChart.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxTreeRow.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"

#include <QPalette>
#include <QSet>
#include <optional>

namespace {

TsxCustomGraphChart* GraphChartOf(TsxDiagram* ADiagram)
{
  return ADiagram ? dynamic_cast<TsxCustomGraphChart*>(ADiagram->Chart()) : nullptr;
}

// A missing grid or node reads as zero, so a period without a node plots as 0.
double NodeValue(TsxCustomGrid* AGrid, int ACol, int ARow)
{
  TsxCustomNode* node = AGrid ? AGrid->GetGridNode(ACol, ARow) : nullptr;
  return node ? node->Value() : 0.0;
}

// The update brackets of a chart's rows and axes while it is filled.
class TsxChartFill
{
public:
  // A null chart takes no guard, and only graph charts take the axis guards. The guards are
  // released when this object is destroyed, in reverse order of the members.
  explicit TsxChartFill(TsxCustomChart* AChart)
  {
    if (!AChart)
      return;
    FRows.emplace(*AChart->DataRows());
    if (auto* graph = dynamic_cast<TsxCustomGraphChart*>(AChart)) {
      FAxisX.emplace(*graph->AxisX());
      FAxisY.emplace(*graph->AxisY());
    }
  }

private:
  std::optional<TsxUpdateGuard<TsxChartDataRows>> FRows;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisX;
  std::optional<TsxUpdateGuard<TsxChartAxis>> FAxisY;
};

} // namespace

// --- TsxTagTab -----------------------------------------------------------------------------------

void TsxTagTab::CreateControls()
{
  // The base runs first, and a tab with no header label is left as it is.
  TsxCustomCategoryTab::CreateControls();
  if (QLabel* label = HeaderLabel()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
  }
}

// --- TsxMoneyCategoryTab -------------------------------------------------------------------------

TsxMoneyAnalyticsGrid* TsxMoneyCategoryTab::AnalyticsGrid() const
{
  // Returns null when the diagram grid is of another class; BeforeSetup sets the grid class to
  // this one.
  return dynamic_cast<TsxMoneyAnalyticsGrid*>(DiagramGrid());
}

TsxMoneyCategoryTab::TsxMoneyCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                         TsxMoneyCategoryRow* ACategory)
  : TsxCustomMoneyControlCategoryTab(AOwner, ASrcOperations, ACategory),
    FFiguresWatch(std::make_unique<TsxFormula>(nullptr))
{
  // The formula has no parent. Any recalculation it requests becomes a chart rebuild through
  // FiguresChanged.
  FFiguresWatch->SetOnRequestRecalc([this](TsxFormula*) { FiguresChanged(); });
}

TsxMoneyCategoryTab::~TsxMoneyCategoryTab()
{
  // FTabGoing is set before the links are cleared, so a request raised during teardown is ignored.
  // The callback is dropped before the formula is destroyed, so the formula cannot call into a
  // half-destroyed tab.
  FTabGoing = true;
  FFiguresWatch->SetOnRequestRecalc(nullptr);
  FFiguresWatch->ClearChildLinks();
  FFiguresWatch.reset();
}

void TsxMoneyCategoryTab::WatchCategory()
{
  TsxMoneyCategoryRow* category = Category();
  // Links are rebuilt only when the category changed; for the same category only the recalc below
  // runs. A null category clears the links and registers none.
  if (category != FWatchedCategory) {
    FFiguresWatch->ClearChildLinks();
    FWatchedCategory = category;
    const IsxTemporalGridColumns* columns = category ? category->Columns() : nullptr;
    // The plan and the fact node of each period from 1 to PeriodCount are watched, with no
    // aggregation. For example, 12 periods give up to 24 formulas.
    for (int p = 1; columns && p <= PeriodCount(); ++p)
      for (bool plan : {true, false})
        if (TsxCustomNode* node = category->GetNode(columns->PeriodCol(p, plan)))
          if (TsxTreeNode* tree = node->AsTreeNode())
            FFiguresWatch->RegisterChildFormula(tree->Formula(), TsxValueAggregation::vaNone);
  }
  // Fresh again: the next change is heard.
  FFiguresWatch->Recalc();
}

void TsxMoneyCategoryTab::FiguresChanged()
{
  // A rebuild recalculates the category itself; it arms the watch again when it is done.
  if (FTabGoing || !ChartHasData() || RebuildState().RebuildRunning)
    return;
  // Only marks the chart and asks for a rebuild. The rebuild runs later, and the check above skips
  // this while one is running.
  MarkDiagramRebuildNeeded();
  RequestRebuild();
}

int TsxMoneyCategoryTab::PeriodCount() const
{
  TsxFilteredMoneyOperations* grid = Operations();
  TsxPeriodController* periods = grid ? grid->PeriodController() : nullptr;
  // Returns zero when the tab has no operations or no period controller, so every period loop in
  // these tabs then does nothing.
  return periods ? periods->PeriodValuesCount() : 0;
}

void TsxMoneyCategoryTab::BeforeSetup()
{
  TsxCustomMoneyControlCategoryTab::BeforeSetup();
  // The factory makes the diagram grid an analytics grid, and every AnalyticsGrid call relies on
  // that.
  SetDataGridClass([](QWidget* AParent) { return TsxCustomGrid::Create<TsxMoneyAnalyticsGrid>(AParent); });
}

void TsxMoneyCategoryTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  if (!dataDiagram || !diagram || !ops)
    return;
  dataDiagram->SetDiagramsDataVisible(true);
  diagram->SetChartType(TsxChartType::cht2DPeriodicChart);
  dataDiagram->HandOnControllers();
  if (TsxCustomGraphChart* chart = GraphChartOf(diagram)) {
    chart->AxisX()->SetTextVisible(true);
    chart->AxisY()->SetTextVisible(true);
    // Only a periodic chart takes the period controller; any graph chart still gets visible axis
    // text.
    if (auto* periodic = dynamic_cast<TsxCustom2DPeriodicChart*>(chart))
      periodic->SetPeriodController(ops->PeriodController());
    chart->RecreateDataRows();
  }
  if (TsxMoneyAnalyticsGrid* grid = AnalyticsGrid()) {
    // The guards cover the whole grid setup. The period controller is set before ClearGrid, and
    // FullRecalc runs last, once all three controllers are in place.
    TsxUpdateGuard<TsxMoneyAnalyticsGrid> update(*grid);
    TsxLoadingGuard loading(*grid);
    grid->resize(grid->width(), 100);
    grid->setVisible(true);
    grid->SetPeriodController(ops->PeriodController());
    grid->ClearGrid();
    grid->SetPlanController(ops->PlanController());
    grid->SetZoomController(ops->ZoomController());
    grid->FullRecalc();
  }
  dataDiagram->setContentsMargins(8, 8, 8, 0);
  dataDiagram->SetDiagramsDataVisible(true);
}

int TsxMoneyCategoryTab::AddCategoryToGrid()
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxMoneyCategoryRow* category = Category();
  // Reset first, so a failure leaves -1, which RefillDiagramValues and RowExcludedFromDiagram read
  // as no category row.
  FCategoryGridRow = -1;
  if (!grid || !category)
    return -1;
  grid->ClearGridData();
  // The cleared mark is kept from the clear until the state is read again, and a copy made
  // under it would not be linked to its source.
  grid->RefreshGridState();
  {
    TsxLoadingGuard loading(*grid);
    // The copy is made by appointment, with its sub-rows, under a loading guard.
    FCategoryGridRow = grid->AddCategoryDataRowWithSubs(category->Appointment());
  }
  return FCategoryGridRow;
}

void TsxMoneyCategoryTab::FinishCategoryRow(int AGridRow)
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxCustomRow* row = grid ? grid->GetRow(AGridRow) : nullptr;
  if (!row)
    return;
  // Only a row with children gets the configurator. Every row, leaf or not, gets the hidden
  // own-figures sub-row below.
  if (row->ChildRowsCount() > 0)
    grid->InitCategoryConfigurator(dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row));
  // A leaf shows as a group of one: its own figures are its only sub-row.
  const int own = grid->AddEmptySubRow(AGridRow);
  if (TsxCustomRow* sub = own >= 0 ? grid->GetRow(own) : nullptr) {
    sub->SetVisible(false);
    LinkOwnFigures(row, sub);
  }
}

void TsxMoneyCategoryTab::FillDiagram()
{
  const int gridRow = AddCategoryToGrid();
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxDiagram* diagram = Diagram();
  if (gridRow < 0 || !grid || !diagram)
    return;
  TsxCustomChart* chart = diagram->Chart();
  // The fill guard lasts to the end of the method, so the rows and axes stay bracketed through the
  // value fill and WatchCategory.
  TsxChartFill fill(chart);
  if (TsxCustomGraphChart* graph = GraphChartOf(diagram))
    graph->AxisX()->SetTextVisible(false);
  FinishCategoryRow(gridRow);
  grid->FullRecalc();
  TsxMoneyCategoryRow* category = Category();
  // A data row is added only when the chart has none, so a refill keeps the existing row and its
  // colour. Data row 0 is the one filled below.
  if (chart->DataRows()->Count() == 0 && category) {
    TsxChartDataRow* dataRow = chart->DataRows()->Add();
    dataRow->SetRowName(category->Title());
    dataRow->SetRowAppointment(category->Appointment());
    dataRow->SetGraphType(TsxGraphType::gphBarGraph);
    dataRow->SetRowColor(category->Color());
  }
  TsxChartDataRow* dataRow = chart->DataRows()->GetDataRows(0);
  // The count is two more than the periods. Values are written at indices 1 to PeriodCount, so
  // with 12 periods slots 0 and 13 of the 14 are not written here.
  const int count = PeriodCount() + 2;
  dataRow->PlanValues()->SetValuesCount(count);
  dataRow->FactValues()->SetValuesCount(count);
  FillDataRowValues(gridRow, 0);
  WatchCategory();
}

void TsxMoneyCategoryTab::FillDataRowValues(int AGridRow, int ADataRow)
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxDiagram* diagram = Diagram();
  TsxCustomChart* chart = diagram ? diagram->Chart() : nullptr;
  if (!grid || !chart || ADataRow < 0 || ADataRow >= chart->DataRows()->Count())
    return;
  TsxChartDataRow* dataRow = chart->DataRows()->GetDataRows(ADataRow);
  auto* columns = grid->Columns();
  // A period beyond the data row's value count is skipped instead of written.
  for (int p = PeriodCount(); p >= 1; --p) {
    if (p < dataRow->PlanValues()->Count())
      dataRow->PlanValues()->GetValues(p)->SetValue(NodeValue(grid, columns->PeriodPlanCol(p), AGridRow));
    if (p < dataRow->FactValues()->Count())
      dataRow->FactValues()->GetValues(p)->SetValue(NodeValue(grid, columns->PeriodFactCol(p), AGridRow));
  }
  // The Y axis points are refreshed for this one data row, after all its values are set.
  if (TsxCustomGraphChart* graph = GraphChartOf(diagram))
    graph->UpdateAxisYPoints(ADataRow);
}

void TsxMoneyCategoryTab::LinkOwnFigures(TsxCustomRow* ACopy, TsxCustomRow* AOwnRow) const
{
  auto* source = dynamic_cast<TsxTreeRow*>(Category());
  auto* copy = dynamic_cast<TsxTreeRow*>(ACopy);
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  const IsxTemporalGridColumns* columns = source ? dynamic_cast<const TsxMoneyCategoryRow*>(source)->Columns() : nullptr;
  if (!source || !copy || !grid || !columns || !AOwnRow)
    return;
  // Collects the IDs of the sub-rows the copy has, leaving out null IDs. A source child is then
  // subtracted only when a copied sub-row carries its ID.
  QSet<QUuid> copied;
  for (int i = 0; i < copy->ChildRowsCount(); ++i)
    if (!copy->ChildRow(i)->ID().isNull())
      copied.insert(copy->ChildRow(i)->ID());
  auto* own = grid->Columns();
  // Each own-figures node gets the category's whole value added and each copied child's value
  // subtracted. A total of 100 with copied children of 60 and 30 leaves 10. Children missing from
  // the copy stay in the own figures.
  for (int p = 1; p <= PeriodCount(); ++p)
    for (bool plan : {true, false}) {
      TsxCustomNode* target = AOwnRow->GetNode(plan ? own->PeriodPlanCol(p) : own->PeriodFactCol(p));
      if (!target)
        continue;
      if (TsxCustomNode* whole = source->GetNode(columns->PeriodCol(p, plan)))
        whole->RegisterAtSummaryNode(target, TsxValueAggregation::vaAdd, false);
      for (int i = 0; i < source->ChildRowsCount(); ++i)
        if (TsxTreeRow* child = source->ChildRow(i); copied.contains(child->ID()))
          if (TsxCustomNode* part = child->GetNode(columns->PeriodCol(p, plan)))
            part->RegisterAtSummaryNode(target, TsxValueAggregation::vaSubstract, false);
    }
}

void TsxMoneyCategoryTab::RecalcDiagramGrid()
{
  // Refills only after the base has recalculated the grid.
  TsxCustomMoneyControlCategoryTab::RecalcDiagramGrid();
  RefillDiagramValues();
}

void TsxMoneyCategoryTab::RefillDiagramValues()
{
  if (FCategoryGridRow >= 0 && ChartHasData())
    FillDataRowValues(FCategoryGridRow, 0);
  // Runs even when nothing is refilled, so the watch is armed again after every rebuild.
  WatchCategory();
}

void TsxMoneyCategoryTab::RowExcludedFromDiagram(QObject*, int)
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  // Nothing is refilled while the grid is being reloaded. Including or excluding a row both refill
  // the single category data row.
  if (grid && !grid->IsReloaded() && FCategoryGridRow >= 0)
    FillDataRowValues(FCategoryGridRow, 0);
}

void TsxMoneyCategoryTab::RowIncludedToDiagram(QObject* ASender, int ARowIndex)
{
  // The qualified call runs this class's version even when a subclass overrides it.
  TsxMoneyCategoryTab::RowExcludedFromDiagram(ASender, ARowIndex);
}

QString TsxMoneyCategoryTab::GetBalanceText() const
{
  // Returns empty text when the category has no values or no total fact node. Otherwise the text
  // is the fact text followed by the main currency abbreviation.
  std::unique_ptr<IsxMoneyCategoryValues> values = sxCategoryValuesOf(Category());
  TsxCustomNode* fact = values ? values->TotalFact() : nullptr;
  if (!fact)
    return QString();
  return fact->Text() + QLatin1Char(' ') + sxConstants::GlobalCurrencyList().MainCurrencyAbbr();
}

// --- TsxTopLevelMoneyCategoryTab -----------------------------------------------------------------

void TsxTopLevelMoneyCategoryTab::SetupDiagram()
{
  TsxMoneyCategoryTab::SetupDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  if (!diagram || !ops)
    return;
  // The base first sets up the periodic chart and the grid. The type is then switched to a pie, so
  // the controllers are handed on again for the new chart.
  diagram->SetChartType(TsxChartType::chtPieChart);
  if (DataDiagram())
    DataDiagram()->HandOnControllers();
  if (TsxCustomGraphChart* chart = GraphChartOf(diagram)) {
    chart->AxisX()->SetTextVisible(true);
    chart->AxisY()->SetTextVisible(true);
    chart->SetPlanController(ops->PlanController());
    chart->RecreateDataRows();
  }
  // Only marks the chart; FillDiagram makes the pie rows when the rebuild runs.
  MarkDiagramRebuildNeeded();
}

void TsxTopLevelMoneyCategoryTab::LayOutAxisXPoints()
{
  TsxCustomGraphChart* chart = GraphChartOf(Diagram());
  TsxFilteredMoneyOperations* ops = Operations();
  TsxPeriodController* periods = ops ? ops->PeriodController() : nullptr;
  if (!chart || !periods)
    return;
  // Both axes span 0 to 1. Two leading points at 0 come first, then a pair named after each
  // period, and the first of each pair is enabled only while plan is shown. For example, 3 periods
  // give 8 points.
  chart->AxisX()->SetMinValue(0);
  chart->AxisX()->SetMaxValue(1);
  chart->AxisY()->SetMinValue(0);
  chart->AxisY()->SetMaxValue(1);
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  points->Clear();
  points->Add(QStringLiteral("0"), 0);
  points->Add(QStringLiteral("0"), 0);
  for (int p = 1; p <= periods->PeriodValuesCount(); ++p) {
    const QString name = periods->PeriodName(p);
    const int first = points->Add(name, p);
    points->GetPoints(first)->SetEnabled(chart->ShowPlan());
    points->Add(name, p);
  }
}

void TsxTopLevelMoneyCategoryTab::FillDiagram()
{
  const int gridRow = AddCategoryToGrid();
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxDiagram* diagram = Diagram();
  if (gridRow < 0 || !grid || !diagram)
    return;
  TsxCustomChart* chart = diagram->Chart();
  {
    TsxChartFill fill(chart);
    TsxCustomGraphChart* graph = GraphChartOf(diagram);
    if (graph)
      graph->AxisX()->SetTextVisible(false);
    grid->FullRecalc();
    // Data rows are rebuilt from scratch on every fill, while the axis points are laid out only
    // when there are none.
    chart->DataRows()->Clear();
    if (graph && graph->AxisX()->Points()->Count() == 0)
      LayOutAxisXPoints();
    auto* category = dynamic_cast<TsxTreeRow*>(grid->GetRow(gridRow));
    const int periods = PeriodCount();
    auto* columns = grid->Columns();
    for (int i = 0; category && i < category->ChildRowsCount(); ++i) {
      auto* child = dynamic_cast<TsxMoneyCategoryRow*>(category->ChildRow(i));
      // Only visible, not hidden children get a data row. The child takes the data row's colour,
      // the reverse of the bar chart, where the data row takes the category's colour.
      if (!child || !child->Visible() || child->Hidden())
        continue;
      TsxChartDataRow* dataRow = chart->DataRows()->Add();
      dataRow->SetGraphType(TsxGraphType::gphPieGraph);
      dataRow->SetRowName(child->Title());
      dataRow->SetRowAppointment(child->Appointment());
      child->SetColor(dataRow->RowColor());
      // The count is periods + 1, so values sit at indices 1 to periods.
      dataRow->PlanValues()->SetValuesCount(periods + 1);
      dataRow->FactValues()->SetValuesCount(periods + 1);
      const int row = child->GetIndex();
      for (int p = 1; p <= periods; ++p) {
        dataRow->PlanValues()->GetValues(p)->SetValue(NodeValue(grid, columns->PeriodPlanCol(p), row));
        dataRow->FactValues()->GetValues(p)->SetValue(NodeValue(grid, columns->PeriodFactCol(p), row));
      }
      if (graph)
        graph->UpdateAxisYPoints(chart->DataRows()->Count() - 1);
    }
  }
  FinishCategoryRow(gridRow);
  WatchCategory();
}

void TsxTopLevelMoneyCategoryTab::RefillDataRowOf(int AGridRow)
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  TsxDiagram* diagram = Diagram();
  TsxCustomRow* row = grid ? grid->GetRow(AGridRow) : nullptr;
  if (!row || !diagram || !diagram->Chart())
    return;
  // Finds the data row by the grid row's appointment; a child that got no data row is skipped.
  const int dataRow = diagram->Chart()->DataRows()->IndexOfAppmt(row->Appointment());
  if (dataRow >= 0)
    FillDataRowValues(AGridRow, dataRow);
}

void TsxTopLevelMoneyCategoryTab::RefillDiagramValues()
{
  TsxMoneyAnalyticsGrid* grid = AnalyticsGrid();
  auto* copy = grid ? dynamic_cast<TsxTreeRow*>(grid->GetRow(CategoryGridRow())) : nullptr;
  // Each child of the category's copy is refilled through its own grid row, and the watch is armed
  // again afterwards.
  for (int i = 0; copy && i < copy->ChildRowsCount(); ++i)
    RefillDataRowOf(copy->ChildRow(i)->GetIndex());
  WatchCategory();
}

void TsxTopLevelMoneyCategoryTab::RowExcludedFromDiagram(QObject*, int ARowIndex)
{
  RefillDataRowOf(ARowIndex);
}

void TsxTopLevelMoneyCategoryTab::RowIncludedToDiagram(QObject*, int ARowIndex)
{
  RefillDataRowOf(ARowIndex);
}
