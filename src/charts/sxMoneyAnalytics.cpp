/*
 * Hosts a data diagram (grid plus chart) inside a container widget, with an optional tag panel and
 * a one-pixel splitter on the right. Create builds the view and calls init. init routes the update
 * locker's callbacks to update sections on the diagram, grid and tag panel, then builds the
 * diagram. SelectDiagram runs BuildDiagram inside an update section: BuildDiagram fills the grid
 * with category rows and copies their node values into chart rows. The controller setters hand
 * controllers to the diagram and subscribe this view to period, plan and zoom events, whose
 * handlers redo the axes and layout. teardown runs once: it unsubscribes, then deletes the
 * children in a fixed order.
 */
#include "charts/sxMoneyAnalytics.h"

#include "charts/sxCustom2DChart.h"
#include "charts/sxCustomGraphChart.h"
#include "core/sxAppointments.h"
#include "core/sxCustomEventSubscriber.h"
#include "grid/sxCustomGridLoader.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxIZoomControllerEventsPublisher.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyCategoryRow.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

// Diagram codes compared in BuildDiagram; DiagramCustom is replaced by DiagramPie there before any
// choice is made.
const QByteArray DiagramCustom = "CUSTOM";
const QByteArray DiagramPie = "PIE";
const QByteArray DiagramPortfolioPie = "PORTFOLIO:PIE";
const QByteArray DiagramIncomes = "INCOMES";
const QByteArray DiagramExpenses = "EXPENSES";
const QByteArray DiagramBalance = "BALANCE";

// Parts joined by Code or Concat into the category codes the grid loads, e.g. Overturns with
// Expenses for the expenses row.
const QByteArray CodeOverturns = "Overturns";
const QByteArray CodeAccounts = "Accounts";
const QByteArray CodePortfolio = "Portfolio";
const QByteArray CodeIncomes = "Incomes";
const QByteArray CodeExpenses = "Expenses";
// The four kinds of holdings, in the order their rows are added.
const std::array<QByteArray, 4> HoldingKinds{"Investments", "OtherActives", "AccountCurrent", "Credits"};

// Colours no chart row takes by chance: the incomes and expenses diagrams give two of them
// back for their one row; the others stay reserved for fixed rows.
constexpr TColor IncomesColor = 0x9CFFFF;
constexpr TColor ExpensesColor = 0xFFFFCE;
constexpr std::array<TColor, 5> ReservedColors{IncomesColor, ExpensesColor, 0x4EF0F8, 0x00CFFF, 0xBCBCBC};

// The splitter stands this far left of the tag panel; the diagram keeps this much room
// before the splitter.
constexpr int SplitterGap = 1;
constexpr int DiagramRightPadding = 10;

// Joins two parts; the holdings codes in BuildDiagram call the three-part Concat directly.
QByteArray Code(const QByteArray& A, const QByteArray& B)
{
  return TsxAppointmentsList::Concat(A, B);
}

} // namespace

// --- construction ---

TsxMoneyAnalytics* TsxMoneyAnalytics::Create(QWidget* AParent)
{
  // The constructor creates no children; init adds them only after the object is fully built, so
  // use Create rather than the constructor alone.
  auto* result = new TsxMoneyAnalytics(AParent);
  result->init();
  return result;
}

TsxMoneyAnalytics::TsxMoneyAnalytics(QWidget* AParent)
  : TsxWinGraphicControl(AParent),
    FUpdLocker(std::make_unique<TsxUpdLocker>())
{
  // Qt does not clear the widget before painting, so the children and the paint code must cover
  // every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TsxMoneyAnalytics::init()
{
  // Each update section reaches the diagram, grid and tag panel through these three callbacks;
  // teardown resets them to null.
  FUpdLocker->OnBeginUpdate = [this] { UpdateBegins(); };
  FUpdLocker->OnEndUpdate = [this] { UpdateEnds(); };
  FUpdLocker->OnAfterEndUpdate = [this] { UpdateEnded(); };

  // The tag panel: hidden until a diagram asks for it.
  FTagsContainer = new TsxAnalyticsTagPanel(this, this);
  FTagsContainer->hide();
  // The splitter is a plain widget; RealignChildren makes it one pixel wide and places it beside
  // the panel.
  FContainersSplitter = new QWidget(this);
  FContainersSplitter->hide();

  // The panel and splitter exist before this call, so the RealignChildren at the end of
  // CreateDiagram already finds them.
  CreateDiagram();
}

void TsxMoneyAnalytics::CreateDiagram()
{
  // The container is the diagram's parent; the diagram builds its grid and scroll controller
  // through the two factories passed here.
  FDataGridContainer = new TsxWinGraphicControl(this);
  FDiagram = TsxDataDiagram::Create(
    FDataGridContainer, [](QWidget* AParent) { return TsxCustomGrid::Create<TsxMoneyAnalyticsGrid>(AParent); },
    [](TsxDataDiagram* AControl) -> std::unique_ptr<TsxCustomControlScrollController> {
      return std::make_unique<TsxMoneyAnalyticsScrollController>(AControl);
    });
  // The chart takes the page's height that the grid's rows leave; the stored height is the
  // least it gets.
  FDiagram->SetContainerFillsRoom(true);
  // The section of a page that is not shown; the pages end it when the page shows.
  BeginUpdate();
  // Only a scroll controller of the money analytics type gets the back pointer to this view.
  if (auto* scroller = dynamic_cast<TsxMoneyAnalyticsScrollController*>(FDiagram->ScrollController()))
    scroller->SetMoneyAnalytics(this);
  if (TsxCustomChart* chart = Diagram()->Chart())
    for (TColor color : ReservedColors)
      chart->DataRows()->RowColors()->AcquireColor(color);
  if (TsxCustomGraphChart* chart = GraphChart())
    chart->AxisX()->SetTextVisible(false);
  // The grid's button clicks and title changes are routed to this view; teardown sets both
  // handlers back to null.
  if (TsxMoneyAnalyticsGrid* grid = DataGrid()) {
    grid->SetDraggingEnabled(false);
    grid->SetOnNodeButtonClick(
      [this](QObject* ASender, int ACol, int ARow, TsxVisualNodeButton AButton, Qt::MouseButton AMouseButton) {
        GridNodeButtonClick(ASender, ACol, ARow, AButton, AMouseButton);
      });
    grid->SetOnAnalyticsCategoryTitleChanged(
      [this](QObject* ASender, int ARowIndex) { CategoryTitleChanged(ASender, ARowIndex); });
  }
  SetDefaultChart();
  RealignChildren();
}

void TsxMoneyAnalytics::SetDefaultChart()
{
  TsxDiagram* diagram = Diagram();
  // The default is a plain 2D chart in detail mode; every SetChartType in this file is followed by
  // HandOnControllers, so the chart of the new type gets the controllers.
  diagram->SetChartType(TsxChartType::cht2DChart);
  diagram->SetDetailMode(true);
  FDiagram->HandOnControllers();
  if (TsxCustomGraphChart* chart = GraphChart())
    chart->RecreateDataRows();
}

void TsxMoneyAnalytics::teardown()
{
  // The destructor calls teardown, and the flag keeps a second call from touching children that
  // are already deleted.
  if (FTornDown)
    return;
  FTornDown = true;
  // Nothing is laid out or recalculated any more.
  BeginUpdate();
  SetLoadingOrDestroying(true);
  // Each setter given null unsubscribes from the old controller and hands null to the diagram,
  // then returns before subscribing anything new.
  SetZoomController(nullptr);
  SetPlanController(nullptr);
  SetPeriodController(nullptr);
  SetDisplaySettings(nullptr);
  FTagRepository = nullptr;
  // Drops any subscription this view still holds, on any publisher.
  TsxCustomEventSubscriber::UnSubscribeFromAll(&TsxGridEventSubscriber::SubscriberClassFor, this);
  // The grid handlers are cleared while the grid still exists, before the container and everything
  // below it are deleted.
  if (TsxMoneyAnalyticsGrid* grid = DataGrid()) {
    grid->SetOnNodeButtonClick(nullptr);
    grid->SetOnAnalyticsCategoryTitleChanged(nullptr);
  }
  // The loader was made over the grid, so it goes before the grid does.
  FLoader.reset();
  // The panel reaches the view through the host interface while it lives: it goes first.
  delete FTagsContainer;
  FTagsContainer = nullptr;
  // Deleting the container also deletes the diagram, its Qt child. FDiagram is then set to null,
  // so DataGrid, GraphChart and the controller getters all return null from here on.
  delete FDataGridContainer;
  FDataGridContainer = nullptr;
  FDiagram = nullptr;
  // The update section opened above is never closed here; clearing the callbacks keeps any later
  // section end from reaching the deleted parts.
  FUpdLocker->OnBeginUpdate = nullptr;
  FUpdLocker->OnEndUpdate = nullptr;
  FUpdLocker->OnAfterEndUpdate = nullptr;
}

TsxMoneyAnalytics::~TsxMoneyAnalytics()
{
  teardown();
}

// --- parts ---

TsxMoneyAnalyticsGrid* TsxMoneyAnalytics::DataGrid() const
{
  // Null when the diagram is gone or its grid is of another type; most methods below check for
  // this and return early.
  return FDiagram ? dynamic_cast<TsxMoneyAnalyticsGrid*>(FDiagram->DataGrid()) : nullptr;
}

TsxCustomGraphChart* TsxMoneyAnalytics::GraphChart() const
{
  TsxDiagram* diagram = Diagram();
  return diagram ? dynamic_cast<TsxCustomGraphChart*>(diagram->Chart()) : nullptr;
}

bool TsxMoneyAnalytics::GridReloading() const
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  // The grid counts as reloading while its loading count is above zero, e.g. inside the
  // TsxLoadingGuard in BuildDiagram.
  return grid && grid->LoadingCount() > 0;
}

// --- update sections ---

void TsxMoneyAnalytics::UpdateBegins()
{
  // The diagram opens first, then the grid, then the tag clouds; UpdateEnds closes them in reverse
  // order, so the sections nest.
  if (FDiagram) {
    FDiagram->Diagram()->BeginUpdate();
    if (TsxMoneyAnalyticsGrid* grid = DataGrid())
      grid->BeginUpdate();
  }
  if (FTagsContainer)
    FTagsContainer->BeginCloudsUpdate();
}

void TsxMoneyAnalytics::UpdateEnds()
{
  if (FTagsContainer)
    FTagsContainer->EndCloudsUpdate();
  if (FDiagram) {
    if (TsxMoneyAnalyticsGrid* grid = DataGrid())
      grid->EndUpdate();
    FDiagram->Diagram()->EndUpdate();
  }
}

void TsxMoneyAnalytics::UpdateEnded()
{
  // A recalculation deferred by AddCategoryChartRows is dropped while loading or destroying, with
  // no grid, or while the grid reloads. Otherwise FullRecalc runs and clears the flag.
  if (FFullRecalcNeeded) {
    if (IsLoadingOrDestroying() || !DataGrid() || GridReloading())
      FFullRecalcNeeded = false;
    else
      FullRecalc();
  }
  // The repaint and relayout run only for a visible view with a parent that is not loading.
  if (OwnVisible() && parentWidget() && !IsLoadingOrDestroying()) {
    repaint();
    AlignAxisToGrid();
    RealignChildren();
    // lower() puts the view below its sibling widgets.
    lower();
    update();
  }
}

// --- diagram selection ---

void TsxMoneyAnalytics::SelectDiagram(const QByteArray& ADiagramCode)
{
  {
    // The guard's section is closed before UpdateSummaryColumns, so the summary columns and the
    // recalculation run after UpdateEnded. The zoom is re-applied only when the grid is not
    // reloading.
    TsxUpdateGuard update(*this);
    BuildDiagram(ADiagramCode);
    if (!GridReloading())
      ZoomChanged(this);
    update.Close();
  }
  UpdateSummaryColumns();
}

void TsxMoneyAnalytics::BuildDiagram(QByteArray ACode)
{
  if (FSelectedDiagram == DiagramCustom && ACode != DiagramCustom)
    SaveLastUsedTags();
  // Recorded before FSelectedDiagram changes at the end; the fallback branch restores the last
  // used tags only when this was not the custom diagram.
  const QByteArray previous = FSelectedDiagram;
  if (ACode == DiagramCustom)
    ACode = DiagramPie;

  TsxMoneyAnalyticsGrid* grid = DataGrid();
  TsxDiagram* diagram = Diagram();
  TsxPeriodController* periods = PeriodController();

  // Pairs a chart type with the grid category codes to load. A code matching none of the names
  // leaves choice empty and takes the fallback branch.
  struct TsxChoice
  {
    TsxChartType Type;
    std::vector<QByteArray> GridRows;
  };
  std::optional<TsxChoice> choice;
  if (ACode == DiagramExpenses)
    choice = TsxChoice{TsxChartType::cht2DPeriodicChart, {Code(CodeOverturns, CodeExpenses)}};
  else if (ACode == DiagramIncomes)
    choice = TsxChoice{TsxChartType::cht2DPeriodicChart, {Code(CodeOverturns, CodeIncomes)}};
  else if (ACode == DiagramPie)
    choice = TsxChoice{TsxChartType::chtPieChart, {Code(CodeOverturns, CodeExpenses)}};
  else if (ACode == DiagramPortfolioPie) {
    // Four rows, one per holding kind in HoldingKinds order, each coded Overturns, Accounts and
    // the kind.
    choice = TsxChoice{TsxChartType::chtPieChart, {}};
    for (const QByteArray& kind : HoldingKinds)
      choice->GridRows.push_back(TsxAppointmentsList::Concat(CodeOverturns, CodeAccounts, kind));
  } else if (ACode == DiagramBalance) {
    // The balance rows are added by AddCategoryChartRows.
    choice = TsxChoice{TsxChartType::cht2DPeriodicChart, {}};
  }

  // Both a known code and a grid are needed; otherwise the plain 2D fallback below runs.
  if (choice && grid) {
    diagram->SetChartType(choice->Type);
    FDiagram->HandOnControllers();
    TsxCustomChart* chart = diagram->Chart();
    chart->SetShowPlan(grid->ShowPlan());
    // The pie, portfolio pie and balance diagrams set the diagram's x to 0 and keep its y.
    if (ACode == DiagramPie || ACode == DiagramPortfolioPie || ACode == DiagramBalance)
      diagram->move(0, diagram->y());
    TsxCustomGraphChart* graphChart = GraphChart();
    // The data rows and the axes (only a graph chart has them) stay in update sections until the
    // end of this branch.
    TsxUpdateGuard rowsUpdate(*chart->DataRows());
    std::optional<TsxUpdateGuard<TsxChartAxis>> axisX, axisY;
    if (graphChart) {
      axisX.emplace(*graphChart->AxisX());
      axisY.emplace(*graphChart->AxisY());
    }
    grid->ClearGridData();
    std::vector<int> added;
    {
      // The rows are added under a loading section for every code except the portfolio pie; while
      // it is held, GridReloading is true.
      std::optional<TsxLoadingGuard> loading;
      if (ACode != DiagramPortfolioPie)
        loading.emplace(*grid);
      for (const QByteArray& code : choice->GridRows)
        added.push_back(grid->AddCategoryDataRowWithSubs(code));
    }
    if (graphChart)
      graphChart->AxisX()->SetTextVisible(false);
    // The grid is recalculated before the chart rows are rebuilt from its node values, and the old
    // chart rows are cleared first.
    FullRecalc();
    chart->DataRows()->Clear();
    TsxChartColorsManager* colors = chart->DataRows()->RowColors();
    // Null for a negative index, which stands for a failed add, and for rows that are not category
    // rows.
    auto rowAt = [&](int AIndex) {
      return AIndex >= 0 ? dynamic_cast<TsxMoneyCategoryRow*>(grid->GetRow(AIndex)) : nullptr;
    };
    if (ACode == DiagramExpenses || ACode == DiagramIncomes) {
      colors->ReleaseColor(ACode == DiagramExpenses ? ExpensesColor : IncomesColor);
      // The expenses and incomes choices each list one code, so added holds exactly one index; the
      // chart row keeps the grid row's colour.
      if (TsxMoneyCategoryRow* row = rowAt(added.front()))
        AddChartRow(row, TsxGraphType::gphBarGraph, true);
    } else if (ACode == DiagramPie || ACode == DiagramPortfolioPie) {
      // Each visible, not hidden child of a top row becomes a pie slice, and the grid row takes
      // the slice's colour.
      for (int index : added)
        if (TsxMoneyCategoryRow* row = rowAt(index))
          AddChildChartRows(row, TsxGraphType::gphPieGraph);
    } else {
      // Balance: one area row per visible child of each Portfolio holding. These calls set
      // FFullRecalcNeeded, so UpdateEnded recalculates once more.
      for (const QByteArray& kind : HoldingKinds)
        AddCategoryChartRows(Code(CodePortfolio, kind));
    }
    if (ACode == DiagramExpenses || ACode == DiagramIncomes || ACode == DiagramBalance)
      AlignAxisToGrid();
  } else {
    diagram->SetChartType(TsxChartType::cht2DChart);
    FDiagram->HandOnControllers();
    if (TsxCustomGraphChart* graphChart = GraphChart())
      graphChart->AxisX()->SetTextVisible(false);
    // The grid is cleared only when it has a period controller.
    if (grid && periods)
      grid->ClearGridData();
    FTagsContainer->DeselectAllTags(true);
    if (grid) {
      // AddEmptySubRow gives back the new row's index, or a negative one, so the row is made
      // visible only when an index came back.
      const int index = grid->AddEmptySubRow(-1);
      if (TsxCustomRow* row = index >= 0 ? grid->GetRow(index) : nullptr)
        row->SetVisible(true);
      if (grid->LoadingCount() == 0 && previous != DiagramCustom)
        RestoreLastUsedTags();
    }
  }

  // The year totals column is hidden for the balance and portfolio pie diagrams and shown for
  // every other code.
  if (grid && periods) {
    if (TsxVisualCol* yearTotals = grid->Columns()->YearTotals())
      yearTotals->SetVisible(ACode != DiagramBalance && ACode != DiagramPortfolioPie);
    grid->ShowPlanChanged();
    grid->InitCategoryConfigurator(nullptr);
  }

  // Only the custom diagram builds its chart from tags; that code was turned into the pie
  // above, so the panel stays hidden.
  const bool panelVisible = ACode == DiagramCustom;
  FTagsContainer->setVisible(panelVisible);
  FContainersSplitter->setVisible(panelVisible);
  if (panelVisible && (FTagsContainer->width() < TagPanelMinWidth || width() <= 1.25 * FTagsContainer->width()))
    FTagsContainer->resize(TagPanelMinWidth, FTagsContainer->height());
  RealignChildren();
  // The stored code is the one after the custom-to-pie substitution.
  FSelectedDiagram = ACode;
}

void TsxMoneyAnalytics::UpdateSummaryColumns()
{
  if (TsxMoneyAnalyticsGrid* grid = DataGrid()) {
    // The balance diagram shows the delta columns; every other diagram shows the average columns.
    // Each plan column also needs ShowPlan and its fact column to be visible.
    const bool balance = FSelectedDiagram == DiagramBalance;
    if (TsxVisualCol* col = grid->AvgColFact())
      col->SetVisible(!balance);
    if (TsxVisualCol* col = grid->DeltaColFact())
      col->SetVisible(balance);
    if (TsxVisualCol* col = grid->AvgColPlan())
      col->SetVisible(grid->ShowPlan() && grid->AvgColFact()->Visible());
    if (TsxVisualCol* col = grid->DeltaColPlan())
      col->SetVisible(grid->ShowPlan() && grid->DeltaColFact()->Visible());
  }
  // Runs for any diagram, with or without a grid, and then tells OnDiagramSelected.
  FullRecalc();
  if (OnDiagramSelected)
    OnDiagramSelected(this);
}

// For the plan values first, then the fact values, the chart row gets a leading 0, one value per
// period column and a trailing 0. For 3 periods that gives 0, p1, p2, p3, 0, five values each. A
// missing node counts as 0.
void TsxMoneyAnalytics::AddChartRow(TsxMoneyCategoryRow* ARow, TsxGraphType AGraphType, bool ATakeGridColor)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  TsxCustomChart* chart = Diagram()->Chart();
  TsxChartDataRow* chartRow = chart->DataRows()->Add();
  chartRow->SetRowName(ARow->Title());
  chartRow->SetRowAppointment(ARow->Appointment());
  // With ATakeGridColor the chart row takes the grid row's colour; otherwise the grid row takes
  // the colour the chart row was given.
  if (ATakeGridColor)
    chartRow->SetRowColor(ARow->Color());
  else
    ARow->SetColor(chartRow->RowColor());
  chartRow->SetGraphType(AGraphType);
  const int periods = PeriodController() ? PeriodController()->PeriodValuesCount() : 0;
  for (bool plan : {true, false}) {
    TsxRealValuesCollection* values = chartRow->GetValues(plan);
    values->AddNew(0);
    for (int i = 1; i <= periods; ++i) {
      const int col = plan ? grid->Columns()->PeriodPlanCol(i) : grid->Columns()->PeriodFactCol(i);
      TsxCustomNode* node = grid->GetGridNode(col, ARow->GetIndex());
      values->AddNew(node ? node->Value() : 0.0);
    }
    values->AddNew(0);
  }
  // The Y axis is updated for the row just added, which is the last index.
  if (TsxCustomGraphChart* graphChart = GraphChart())
    graphChart->UpdateAxisYPoints(chart->DataRows()->Count() - 1);
}

void TsxMoneyAnalytics::AddChildChartRows(TsxMoneyCategoryRow* ARow, TsxGraphType AGraphType)
{
  // Invisible or hidden children are skipped, so no slice is made for them.
  for (int i = 0; i < ARow->ChildRowsCount(); ++i) {
    auto* child = dynamic_cast<TsxMoneyCategoryRow*>(ARow->ChildRow(i));
    if (child && child->Visible() && !child->Hidden())
      AddChartRow(child, AGraphType, false);
  }
}

// Returns the index of the last chart row added. It returns -1 when there is no grid, when the
// category row cannot be added, or when no child is visible.
int TsxMoneyAnalytics::AddCategoryChartRows(const QByteArray& ACategoryCode)
{
  // The flag is set even on the early returns, so UpdateEnded still decides about a recalculation.
  FFullRecalcNeeded = true;
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!grid)
    return -1;
  const int index = grid->AddCategoryDataRowWithSubs(ACategoryCode);
  auto* top = index >= 0 ? dynamic_cast<TsxMoneyCategoryRow*>(grid->GetRow(index)) : nullptr;
  if (!top)
    return -1;
  TsxCustomChart* chart = Diagram()->Chart();
  const int periods = PeriodController() ? PeriodController()->PeriodValuesCount() : 0;
  auto* columns = grid->Columns();
  int result = -1;
  for (int i = 0; i < top->ChildRowsCount(); ++i) {
    auto* child = dynamic_cast<TsxMoneyCategoryRow*>(top->ChildRow(i));
    if (!child || !child->Visible() || child->Hidden())
      continue;
    TsxChartDataRow* chartRow = chart->DataRows()->Add();
    chartRow->SetRowName(child->Title());
    chartRow->SetRowAppointment(child->Appointment());
    chartRow->SetGraphType(TsxGraphType::gphAreaGraph);
    // The incoming totals lead the values: the area starts where the holding stood.
    chartRow->SetUseRollupValues(false);
    child->SetColor(chartRow->RowColor());
    const int row = child->GetIndex();
    auto nodeValue = [&](const TsxVisualCol* ACol) {
      TsxCustomNode* node = ACol ? grid->GetGridNode(ACol->GetIndex(), row) : nullptr;
      return node ? node->Value() : 0.0;
    };
    for (bool plan : {true, false}) {
      TsxRealValuesCollection* values = chartRow->GetValues(plan);
      // Unlike AddChartRow, the leading value is the incoming total (plan or fact), and it is 0
      // when that column or node is missing.
      values->AddNew(nodeValue(plan ? columns->IncomingTotalsPlan() : columns->IncomingTotals()));
      for (int p = 1; p <= periods; ++p) {
        TsxCustomNode* node = grid->GetGridNode(plan ? columns->PeriodPlanCol(p) : columns->PeriodFactCol(p), row);
        values->AddNew(node ? node->Value() : 0.0);
      }
      values->AddNew(0);
    }
    result = chart->DataRows()->Count() - 1;
    if (TsxCustomGraphChart* graphChart = GraphChart())
      graphChart->UpdateAxisYPoints(result);
  }
  return result;
}

// --- recalculation and clearing ---

void TsxMoneyAnalytics::FullRecalc()
{
  // The flag is cleared before the recalculation, even when there is no grid.
  FFullRecalcNeeded = false;
  if (TsxMoneyAnalyticsGrid* grid = DataGrid())
    grid->FullRecalc();
}

// Clears the chart first, then the tags, then the grid data.
void TsxMoneyAnalytics::Clear()
{
  if (TsxDiagram* diagram = Diagram())
    diagram->Clear();
  ClearTags();
  ClearGrid();
}

void TsxMoneyAnalytics::ClearGrid()
{
  if (TsxMoneyAnalyticsGrid* grid = DataGrid())
    grid->ClearGridData();
}

void TsxMoneyAnalytics::ClearChart()
{
  FTagsContainer->ClearChart();
}

void TsxMoneyAnalytics::ClearTags()
{
  FTagsContainer->ClearTags();
}

// --- the X axis ---

void TsxMoneyAnalytics::SetupAxisXPoints()
{
  // Needs both a graph chart and a period controller. The axis gets 2n+2 points, e.g. 8 for 3
  // periods, and surplus points are deleted from the end. Period p names points 2p (plan, enabled
  // only when the chart shows the plan) and 2p+1. Points 0 and 1 get no text here.
  TsxCustomGraphChart* chart = GraphChart();
  TsxPeriodController* periods = PeriodController();
  if (!chart || !periods)
    return;
  TsxUpdateGuard update(*chart->AxisX());
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  const int count = 2 * periods->PeriodValuesCount() + 2;
  while (points->Count() > count)
    points->Delete(points->Count() - 1);
  while (points->Count() < count)
    points->Add(QString(), 0);
  for (int p = periods->PeriodValuesCount(); p >= 1; --p) {
    const QString name = periods->PeriodName(p);
    TsxChartAxisPoint* plan = points->GetPoints(2 * p);
    plan->SetText(name);
    plan->SetEnabled(chart->ShowPlan());
    points->GetPoints(2 * p + 1)->SetText(name);
  }
}

void TsxMoneyAnalytics::AlignAxisToGrid()
{
  // Does nothing while the view is hidden. The recursive mutex lets a nested call from the same
  // thread through.
  if (!OwnVisible() || !FDiagram)
    return;
  std::lock_guard<std::recursive_mutex> realign(FRealignSection);
  TsxUpdateGuard update(*Diagram());
  auto* chart = dynamic_cast<TsxCustom2DChart*>(Diagram()->Chart());
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!chart || !grid)
    return;
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  // Alignment is skipped when there are no points or more points than grid columns plus one.
  if (points->Count() == 0 || points->Count() > grid->ColCount() + 1)
    return;
  // Point k takes the render width of grid column k-1, less one pixel; point 3, for instance,
  // follows column 2. Point 0 gets no width.
  for (int k = points->Count() - 1; k >= 1; --k)
    points->GetPoints(k)->SetFixedSize(grid->GetRenderSize(grid->GetCol(k - 1)->Width()) - 1);
  points->GetPoints(0)->SetFixedSize(0);
}

// --- controllers ---

TsxPeriodController* TsxMoneyAnalytics::PeriodController() const
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  return grid ? grid->PeriodController() : nullptr;
}

// Nothing happens without a grid or for the controller already set. The period controller itself
// is kept by the grid, not by this view.
void TsxMoneyAnalytics::SetPeriodController(TsxPeriodController* AValue)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!grid || AValue == grid->PeriodController())
    return;
  if (TsxPeriodController* old = grid->PeriodController())
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, old);
  FDiagram->SetPeriodController(AValue);
  if (!AValue)
    return;
  // One detail value for the incoming totals plus one per period, matching detail indices 0 to n
  // in SetTagRowValues.
  FTagsContainer->SetDetailValuesCount(AValue->PeriodValuesCount() + 1);
  SetupAxisXPoints();
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                      sxPeriodEvents::PeriodChanged);
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                      sxPeriodEvents::PeriodWidthChanged);
}

// Unlike the period and zoom controllers, the plan controller is held in a field here and is set
// even without a diagram.
void TsxMoneyAnalytics::SetPlanController(TsxPlanController* AValue)
{
  if (AValue == FPlanController)
    return;
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  FPlanController = AValue;
  if (FDiagram)
    FDiagram->SetPlanController(AValue);
  if (AValue)
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPlanEvents::ShowPlanChanged);
}

TsxZoomController* TsxMoneyAnalytics::ZoomController() const
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  return grid ? grid->ZoomController() : nullptr;
}

void TsxMoneyAnalytics::SetZoomController(TsxZoomController* AValue)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!grid || AValue == grid->ZoomController())
    return;
  if (TsxZoomController* old = grid->ZoomController())
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, old);
  FDiagram->SetZoomController(AValue);
  if (AValue)
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxZoomEvents::ZoomChanged);
}

void TsxMoneyAnalytics::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  FDisplaySettings = AValue;
  if (FDiagram)
    FDiagram->SetDisplaySettings(AValue);
}

// Period widths changed: relayout the diagram, then rebuild the chart rows, the X points and the Y
// axis before repainting.
void TsxMoneyAnalytics::PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/)
{
  if (!FDiagram)
    return;
  FDiagram->Realign();
  TsxCustomGraphChart* chart = GraphChart();
  if (!chart)
    return;
  chart->RecreateDataRows();
  SetupAxisXPoints();
  chart->UpdateAxisYPoints();
  chart->repaint();
}

void TsxMoneyAnalytics::PlanDisplayChanged(QObject* /*ASender*/)
{
  // Ignored during loading, destroying or an update section.
  if (IsLoadingOrDestroying() || IsUpdated())
    return;
  if (TsxCustomGraphChart* chart = GraphChart())
    chart->UpdateAxisYPoints();
}

void TsxMoneyAnalytics::ZoomChanged(QObject* /*ASender*/)
{
  // The zoom is stored even during an update; the axis is aligned only outside one.
  if (TsxZoomController* zoom = ZoomController())
    FZoom = zoom->Zoom();
  if (!IsUpdated())
    AlignAxisToGrid();
}

// --- loading ---

void TsxMoneyAnalytics::LoadConfig(const QString& AFileName)
{
  // The loader is made once, from the loader class registered for this class name, and reused on
  // later calls. With no registered class nothing is loaded.
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!FLoader && grid)
    if (const TsxGridLoaderClass* loaderClass = sxGridUtilClasses::GetLoaderClass(QString::fromLatin1(className())))
      FLoader.reset(loaderClass->CreateLoader(grid));
  if (FLoader)
    FLoader->LoadGridConfig(AFileName);
}

void TsxMoneyAnalytics::SaveConfig(const QString& AFileName)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!FLoader && grid)
    if (const TsxGridLoaderClass* loaderClass = sxGridUtilClasses::GetLoaderClass(QString::fromLatin1(className())))
      FLoader.reset(loaderClass->CreateLoader(grid));
  if (FLoader)
    FLoader->SaveGridConfig(AFileName);
}

void TsxMoneyAnalytics::SetDefaultConfig()
{
  // Shows every cloud type from first to last, hides the saldo and rests clouds, then selects the
  // incomes diagram inside a diagram update section.
  for (int type = static_cast<int>(FirstCloudType()); type <= static_cast<int>(LastCloudType()); ++type)
    SetCloudVisible(static_cast<TsxAnalyticsTagCloud>(type), true);
  SetCloudVisible(TsxAnalyticsTagCloud::ataSaldo, false);
  SetCloudVisible(TsxAnalyticsTagCloud::ataRests, false);
  TsxUpdateGuard update(*Diagram());
  SelectDiagram(DiagramIncomes);
}

// --- grid events ---

void TsxMoneyAnalytics::GridNodeButtonClick(QObject* /*ASender*/, int ACol, int ARow, TsxVisualNodeButton AButton,
                                            Qt::MouseButton AMouseButton)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  // Reacts only to a left click on the check button in column 0 of a configurable category row.
  if (AButton != TsxVisualNodeButton::nbnCheck || AMouseButton != Qt::LeftButton || ACol != 0 || !grid)
    return;
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->GetRow(ARow));
  if (!row)
    return;
  // The check box shows the row's user configuration: off means hidden.
  TsxCustomNode* checkNode = row->GetNode(0);
  if (!checkNode)
    return;
  // Any check state other than on counts as hidden.
  const bool hidden = checkNode->GetButtonStates(TsxVisualNodeButton::nbnCheck) != TsxVisualNodeButtonState::nbsOn;
  TsxCustomChart* chart = Diagram()->Chart();
  // The chart row with the same appointment, if there is one, is enabled or disabled to match.
  if (!row->Appointment().isEmpty())
    if (const int index = chart->DataRows()->IndexOfAppmt(row->Appointment()); index >= 0)
      chart->DataRows()->GetDataRows(index)->SetEnabled(!hidden);
  if (TsxCustomRow* parent = row->GetParentRow()) {
    // A hidden row stays in the tree but leaves its parent's sums; shown again, it joins
    // them the way the tree sums it. (A node is linked to its parent once, so the row
    // leaves the sum rather than being subtracted from it.) Both steps are harmless when
    // repeated.
    for (int c = grid->ColCount() - 3; c >= 1; --c) {
      TsxCustomNode* node = row->GetNode(c);
      TsxCustomNode* parentNode = parent->GetNode(c);
      if (!node || !parentNode)
        continue;
      if (hidden)
        node->UnRegisterFromSummaryNode(parentNode, true);
      else
        node->RegisterAtSummaryNode(true);
    }
  }
  if (TsxCustomGraphChart* graphChart = GraphChart())
    graphChart->UpdateAxisYPoints();
  // The chart is marked changed and repainted whether or not the sums moved.
  chart->Changed();
  chart->update();
}

void TsxMoneyAnalytics::CategoryTitleChanged(QObject* /*ASender*/, int ARowIndex)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  // An index out of range, a missing grid or a row without appointment leaves the chart untouched.
  TsxCustomRow* row = grid && ARowIndex >= 0 && ARowIndex < grid->RowCount() ? grid->GetRow(ARowIndex) : nullptr;
  if (!row || row->Appointment().isEmpty())
    return;
  TsxChartDataRows* rows = Diagram()->Chart()->DataRows();
  // The data rows stay locked while the matching row is renamed.
  TsxItemsLockGuard lock(*rows);
  if (const int index = rows->IndexOfAppmt(row->Appointment()); index >= 0)
    rows->GetDataRows(index)->SetRowName(row->Title());
}

// --- mouse wheel ---

void TsxMoneyAnalytics::WheelRoll(QObject* /*ASender*/, Qt::KeyboardModifiers AShift, int AWheelDelta,
                                  QPoint /*AMousePos*/, bool& AHandled)
{
  // A wheel step that is already handled and carries Ctrl is left alone.
  if (AHandled && AShift.testFlag(Qt::ControlModifier))
    return;
  if (!FDiagram)
    return;
  QScrollBar* bar = nullptr;
  // Shift scrolls sideways, Ctrl zooms and anything else scrolls vertically.
  if (AShift.testFlag(Qt::ShiftModifier)) {
    bar = FDiagram->ScrollController()->GetHorzScroller();
  } else if (AShift.testFlag(Qt::ControlModifier)) {
    AHandled = true;
    if (TsxMoneyAnalyticsGrid* grid = DataGrid())
      grid->SetZoom(grid->Zoom() + AWheelDelta / 500.0);
    return;
  } else {
    bar = FDiagram->ScrollController()->GetVertScroller();
  }
  if (!bar || bar->isHidden())
    return;
  // Qt's maximum is already the last position (the page is not part of the range), so the
  // wheel may go all the way to it.
  bar->setValue(std::clamp(bar->value() - AWheelDelta, 0, std::max(0, bar->maximum())));
  AHandled = true;
}

// --- tag panel host ---

TsxCustomChart* TsxMoneyAnalytics::TagPanelChart()
{
  // The host methods answer null, false or 0 when the diagram or controller is absent.
  TsxDiagram* diagram = Diagram();
  return diagram ? diagram->Chart() : nullptr;
}

bool TsxMoneyAnalytics::TagPanelDetailMode()
{
  TsxDiagram* diagram = Diagram();
  return diagram && diagram->DetailMode();
}

int TsxMoneyAnalytics::TagPanelPeriodCount()
{
  TsxPeriodController* periods = PeriodController();
  return periods ? periods->PeriodValuesCount() : 0;
}

// The row's appointment code is the UTF-8 form of the tag name, and its title is the name itself.
// Values are set pair by pair up to the shorter of the two vectors; pair i goes to detail index i.
void TsxMoneyAnalytics::AddTagRow(const QString& ATagName, const std::shared_ptr<IsxEntity>& AEntity,
                                  const std::vector<double>& APlanValues, const std::vector<double>& AFactValues)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  if (!grid)
    return;
  TsxUpdateGuard update(*grid);
  const TsxAppointment appointment{ATagName.toUtf8(), ATagName};
  const int index = grid->AddNewRow(&appointment, nullptr);
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(grid->GetRow(index));
  if (!row)
    return;
  // An entity instance is made only when the row is an entity factory and an entity is given.
  if (auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(row); factory && AEntity)
    factory->CreateEntityInstance(AEntity);
  const size_t count = std::min(APlanValues.size(), AFactValues.size());
  for (size_t i = 0; i < count; ++i)
    SetTagRowValues(ATagName, static_cast<int>(i), APlanValues[i], AFactValues[i]);
}

void TsxMoneyAnalytics::SetTagRowValues(const QString& ATagName, int ADetailIndex, double APlan, double AFact)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  TsxCustomRow* row = grid ? grid->RowByAppointment(ATagName.toUtf8()) : nullptr;
  if (!row)
    return;
  auto* columns = grid->Columns();
  int planCol = -1;
  int factCol = -1;
  // Index 0 or below writes the incoming totals; 1 to the period count write that period; anything
  // higher writes nothing, e.g. index 13 with 12 periods.
  if (ADetailIndex <= 0) {
    planCol = columns->IncomingTotalsPlan() ? columns->IncomingTotalsPlan()->GetIndex() : -1;
    factCol = columns->IncomingTotals() ? columns->IncomingTotals()->GetIndex() : -1;
  } else if (ADetailIndex <= TagPanelPeriodCount()) {
    planCol = columns->PeriodPlanCol(ADetailIndex);
    factCol = columns->PeriodFactCol(ADetailIndex);
  }
  if (TsxCustomNode* node = planCol >= 0 ? row->GetNode(planCol) : nullptr)
    node->SetValue(APlan);
  if (TsxCustomNode* node = factCol >= 0 ? row->GetNode(factCol) : nullptr)
    node->SetValue(AFact);
}

void TsxMoneyAnalytics::DeleteTagRow(const QString& ATagName)
{
  TsxMoneyAnalyticsGrid* grid = DataGrid();
  // A name with no matching row deletes nothing.
  if (TsxCustomRow* row = grid ? grid->RowByAppointment(ATagName.toUtf8()) : nullptr)
    grid->DeleteRow(row->GetIndex());
}

// --- layout ---

void TsxMoneyAnalytics::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  RealignChildren();
}

void TsxMoneyAnalytics::RealignChildren()
{
  // Returns early without a container and while clouds are being aligned.
  if (!FDataGridContainer || FAligningClouds)
    return;
  QRect client = rect();
  if (FTagsContainer && !FTagsContainer->isHidden()) {
    // A view 800 wide with a 200-wide panel puts the panel at x 600 and the splitter at 598. The
    // container then gets 0 to 597, 598 pixels, and the diagram 588 of them after the 10-pixel
    // margin. The panel never gets wider than the view.
    const int panelWidth = std::min(FTagsContainer->width(), client.width());
    FTagsContainer->setGeometry(client.right() + 1 - panelWidth, client.top(), panelWidth, client.height());
    FContainersSplitter->setGeometry(FTagsContainer->x() - SplitterGap - 1, client.top(), 1, client.height());
    client.setRight(FContainersSplitter->x() - 1);
    FDataGridContainer->setContentsMargins(0, 0, DiagramRightPadding, 0);
  } else {
    FDataGridContainer->setContentsMargins(0, 0, 0, 0);
  }
  FDataGridContainer->setGeometry(client);
  // The diagram fills the container minus its contents margins.
  if (FDiagram)
    FDiagram->setGeometry(FDataGridContainer->contentsRect());
}
