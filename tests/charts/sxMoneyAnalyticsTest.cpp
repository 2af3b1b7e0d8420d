// The analytics view: the diagram a code selects, the chart rows built from the analytics
// grid, the X axis laid over the grid's columns, update sections that hold a full
// recalculation back until the outermost one ends, the row check box and the wheel.

#include "charts/sxCustom2DChart.h"
#include "charts/sxMoneyAnalytics.h"
#include "core/sxAppointments.h"
#include "core/sxDateRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxTestEntity.h"
#include "money/sxTestPeriodRelay.h"
#include "money/sxTestPlanRelay.h"
#include "money/sxTestSourceControl.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace sxTest;

namespace {

// Counts the full recalculations the view runs.
class TsxCountingView : public TsxMoneyAnalytics
{
public:
  using TsxMoneyAnalytics::TsxMoneyAnalytics;
  void FullRecalc() override
  {
    ++Recalcs;
    TsxMoneyAnalytics::FullRecalc();
  }
  int Recalcs = 0;
};

class MoneyAnalyticsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterRelay(FPeriodRelayClass);
    RegisterRelay(FPlanRelayClass);
    FSource = TsxCustomGrid::Create<TsxSourceControl>(FParent.get());
    FSource->SetPeriodController(&FController);
    FSource->SetPlanController(&FPlans);
    FSource->ClearGrid();
    TsxGridLoadGuard(*FSource, TsxGridLoadGuard::glpConfig, FSource, QString()).Commit();

    FParent->resize(1600, 900);
    FView = new TsxCountingView(FParent.get());
    FView->init();
    FView->setGeometry(0, 0, 1600, 900);
    Grid()->SetOnAddCategoryToAnalytics(
      [this](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) { ACategory = SourceOf(ACode); });
    // As the pages do: one section while the controllers are handed over.
    FView->BeginUpdate();
    FView->SetPeriodController(&FController);
    FView->SetPlanController(&FPlans);
    FView->EndUpdate();
  }
  void TearDown() override
  {
    FView->teardown();
    delete FView;
    FSource->teardown();
    delete FSource;
    FParent.reset();
    UnregisterRelay(FPeriodRelayClass);
    UnregisterRelay(FPlanRelayClass);
  }

  // The money control stands in for every source: incomes and expenses as themselves, the
  // portfolio's holdings as the expenses.
  TsxMoneyCategoryRow* SourceOf(const QByteArray& ACode) const
  {
    if (ACode == "Overturns:Incomes")
      return FSource->Incomes();
    if (ACode == "Overturns:Expenses" || ACode.startsWith("Portfolio:"))
      return FSource->Expenses();
    return nullptr;
  }
  TsxMoneyControlCategoryRow* AddExpense(const QString& ATitle)
  {
    const QUuid id = QUuid::createUuid();
    const TsxAppointment appointment{"C" + id.toByteArray(QUuid::Id128).left(8), ATitle};
    auto* row =
      dynamic_cast<TsxMoneyControlCategoryRow*>(FSource->GetRow(FSource->AddNewRow(&appointment, FSource->Expenses())));
    row->SetID(id);
    row->Loaded();
    return row;
  }
  void SetSource(TsxCustomRow* ARow, int APeriod, double AValue)
  {
    ARow->GetNode(FSource->Columns()->PeriodCol(APeriod, false))->SetValue(AValue);
  }
  // The view leaves the section it was built in: the page is shown.
  void ShowPage()
  {
    FParent->show();
    ASSERT_EQ(FView->UpdateCount(), 1);
    FView->EndUpdate();
  }
  TsxMoneyAnalyticsGrid* Grid() const { return FView->DataGrid(); }
  TsxCustomChart* Chart() const { return FView->Diagram()->Chart(); }
  TsxCustomGraphChart* GraphChart() const { return dynamic_cast<TsxCustomGraphChart*>(Chart()); }
  TsxChartDataRows* Rows() const { return Chart()->DataRows(); }

  TsxTestPeriodRelayClass FPeriodRelayClass;
  TsxTestPlanRelayClass FPlanRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  TsxPlanController FPlans;
  TsxSourceControl* FSource = nullptr;
  TsxCountingView* FView = nullptr;
};

// --- selection -----------------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, EachCodeSelectsItsChartAndColumns)
{
  AddExpense(QStringLiteral("Продукты"));
  AddExpense(QStringLiteral("Транспорт"));
  ShowPage();

  struct Case
  {
    QByteArray code;
    TsxChartType type;
    QByteArray stored;
    bool balanceColumns; // change columns instead of the averages and the year totals
    bool yearTotals;
  };
  const std::vector<Case> cases{
    {"CUSTOM", TsxChartType::chtPieChart, "PIE", false, true},
    {"PIE", TsxChartType::chtPieChart, "PIE", false, true},
    {"PORTFOLIO:PIE", TsxChartType::chtPieChart, "PORTFOLIO:PIE", false, false},
    {"INCOMES", TsxChartType::cht2DPeriodicChart, "INCOMES", false, true},
    {"EXPENSES", TsxChartType::cht2DPeriodicChart, "EXPENSES", false, true},
    {"BALANCE", TsxChartType::cht2DPeriodicChart, "BALANCE", true, false},
    {"xyz", TsxChartType::cht2DChart, "xyz", false, true},
    {"", TsxChartType::cht2DChart, "", false, true},
    {"balance", TsxChartType::cht2DChart, "balance", false, true}, // codes are case-sensitive
  };
  int selected = 0;
  FView->OnDiagramSelected = [&](QObject*) { ++selected; };
  for (const Case& c : cases) {
    const int before = selected;
    FView->SelectDiagram(c.code);
    const char* name = c.code.isEmpty() ? "(empty)" : c.code.constData();
    EXPECT_EQ(FView->Diagram()->ChartType(), c.type) << name;
    EXPECT_EQ(FView->SelectedDiagram(), c.stored) << name;
    EXPECT_EQ(selected, before + 1) << name;
    EXPECT_FALSE(FView->IsUpdated()) << name;
    EXPECT_TRUE(FView->TagCloudsContainer()->isHidden()) << name;
    EXPECT_EQ(Grid()->AvgColFact()->Visible(), !c.balanceColumns) << name;
    EXPECT_EQ(Grid()->DeltaColFact()->Visible(), c.balanceColumns) << name;
    EXPECT_EQ(Grid()->Columns()->YearTotals()->Visible(), c.yearTotals) << name;
    // Plans are off: no plan twin shows.
    EXPECT_FALSE(Grid()->AvgColPlan()->Visible()) << name;
    EXPECT_FALSE(Grid()->DeltaColPlan()->Visible()) << name;
  }
}

// The owner answers by looking the code up in the money control, as the pages do: the
// incomes and expenses diagrams find the control's own rows by the codes they ask for.
TEST_F(MoneyAnalyticsTest, IncomesAndExpensesAreFoundByTheirCodes)
{
  Grid()->SetOnAddCategoryToAnalytics([this](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) {
    ACategory = dynamic_cast<TsxMoneyCategoryRow*>(FSource->RowByAppointment(ACode));
  });
  ShowPage();
  const std::vector<std::pair<QByteArray, TsxMoneyCategoryRow*>> cases{{"INCOMES", FSource->Incomes()},
                                                                       {"EXPENSES", FSource->Expenses()}};
  for (const auto& [code, source] : cases) {
    FView->SelectDiagram(code);
    ASSERT_EQ(Rows()->Count(), 1) << code.constData();
    EXPECT_EQ(Rows()->GetDataRows(0)->RowName(), source->Title()) << code.constData();
    EXPECT_NE(Grid()->RowByID(source->ID()), nullptr) << code.constData();
  }
}

TEST_F(MoneyAnalyticsTest, ChartRowsComeFromTheGridRows)
{
  TsxMoneyControlCategoryRow* food = AddExpense(QStringLiteral("Продукты"));
  AddExpense(QStringLiteral("Транспорт"));
  SetSource(food, 1, 100);
  SetSource(food, 12, 40);
  ShowPage();

  // Expenses: one bar row for the group, in the grid row's colour, with a value per period
  // between two zeros.
  FView->SelectDiagram("EXPENSES");
  ASSERT_EQ(Rows()->Count(), 1);
  TsxChartDataRow* bars = Rows()->GetDataRows(0);
  TsxCustomRow* expenses = Grid()->RowByAppointment(bars->RowAppointment());
  ASSERT_NE(expenses, nullptr);
  EXPECT_EQ(bars->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_EQ(expenses->GetParentRow(), nullptr);
  EXPECT_EQ(bars->RowName(), FSource->Expenses()->Title());
  EXPECT_EQ(bars->RowColor(), expenses->Color());
  // The chart keeps one value per two X points: the leading zero and the twelve periods.
  ASSERT_EQ(bars->FactValues()->Count(), 12 + 1);
  EXPECT_DOUBLE_EQ(bars->FactValues()->GetValues(0)->Value(), 0);
  EXPECT_DOUBLE_EQ(bars->FactValues()->GetValues(1)->Value(), 100);
  EXPECT_DOUBLE_EQ(bars->FactValues()->GetValues(12)->Value(), 40);
  EXPECT_EQ(bars->PlanValues()->Count(), 12 + 1);

  // The pie: one row per visible child of the expenses, each lending its colour to the grid.
  FView->SelectDiagram("PIE");
  expenses = Grid()->RowByID(FSource->Expenses()->ID());
  ASSERT_NE(expenses, nullptr);
  int children = 0;
  for (int i = 0; i < expenses->ChildRowsCount(); ++i) {
    auto* child = dynamic_cast<TsxCustomRow*>(dynamic_cast<TsxTreeRow*>(expenses)->ChildRow(i));
    if (!child->Visible() || child->Hidden())
      continue;
    const int index = Rows()->IndexOfAppmt(child->Appointment());
    ASSERT_GE(index, 0) << child->Title().toStdString();
    EXPECT_EQ(Rows()->GetDataRows(index)->GraphType(), TsxGraphType::gphPieGraph);
    EXPECT_EQ(Rows()->GetDataRows(index)->RowColor(), child->Color());
    ++children;
  }
  EXPECT_GT(children, 0);
  EXPECT_EQ(Rows()->Count(), children);

  // An unknown code: an empty 2D chart over one empty grid row.
  FView->SelectDiagram("xyz");
  EXPECT_EQ(Rows()->Count(), 0);
  EXPECT_NE(dynamic_cast<TsxCustom2DChart*>(Chart()), nullptr);
}

TEST_F(MoneyAnalyticsTest, BalanceStartsEachAreaAtItsIncomingTotals)
{
  AddExpense(QStringLiteral("Продукты"));
  ShowPage();
  FView->SelectDiagram("BALANCE");
  ASSERT_GT(Rows()->Count(), 0);
  for (int i = 0; i < Rows()->Count(); ++i) {
    TsxChartDataRow* row = Rows()->GetDataRows(i);
    EXPECT_EQ(row->GraphType(), TsxGraphType::gphAreaGraph);
    EXPECT_FALSE(row->UseRollupValues());
    EXPECT_EQ(row->FactValues()->Count(), 12 + 1);
  }
  // The full recalculation the rows asked for has run.
  EXPECT_FALSE(FView->FullRecalcNeeded());
}

// --- the X axis ----------------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, TwelvePeriodsGiveTwentySixPointsOverTheGridColumns)
{
  ShowPage();
  FView->SelectDiagram("EXPENSES");
  FView->SetupAxisXPoints();
  TsxChartAxisPoints* points = GraphChart()->AxisX()->Points();
  ASSERT_EQ(FController.PeriodValuesCount(), 12);
  ASSERT_EQ(points->Count(), 26);
  EXPECT_EQ(points->GetPoints(2)->Text(), QStringLiteral("Январь"));
  EXPECT_EQ(points->GetPoints(3)->Text(), QStringLiteral("Январь"));
  EXPECT_EQ(points->GetPoints(25)->Text(), QStringLiteral("Декабрь"));
  // Plans are off: the plan points are.
  EXPECT_FALSE(points->GetPoints(2)->Enabled());
  EXPECT_TRUE(points->GetPoints(3)->Enabled());

  auto expectAligned = [&](const char* AStep) {
    EXPECT_EQ(points->GetPoints(0)->FixedSize(), 0) << AStep;
    for (int k = 1; k < points->Count(); ++k)
      EXPECT_EQ(points->GetPoints(k)->FixedSize(), Grid()->GetRenderSize(Grid()->GetCol(k - 1)->Width()) - 1)
        << AStep << " point " << k;
  };
  FView->AlignAxisToGrid();
  expectAligned("after selection");

  // A wider column and a zoom: the slots follow.
  Grid()->GetCol(5)->SetWidth(Grid()->GetCol(5)->Width() + 37);
  Grid()->SetZoom(1.5);
  FView->AlignAxisToGrid();
  expectAligned("after resize and zoom");
  EXPECT_GT(points->GetPoints(6)->FixedSize(), points->GetPoints(4)->FixedSize());

  // Plans shown: the plan points are enabled.
  FPlans.SetShowPlan(true);
  FView->SetupAxisXPoints();
  EXPECT_TRUE(points->GetPoints(2)->Enabled());
}

TEST_F(MoneyAnalyticsTest, OtherPeriodWidthsRebuildThePoints)
{
  ShowPage();
  FView->SelectDiagram("EXPENSES");
  TDateTime from = 0;
  TDateTime to = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2021, 1, 1, from));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2026, 12, 31, to));
  FController.SetPeriodWidth(from, to);
  ASSERT_EQ(FController.PeriodValuesCount(), 6);
  TsxChartAxisPoints* points = GraphChart()->AxisX()->Points();
  ASSERT_EQ(points->Count(), 2 * 6 + 2);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(points->GetPoints(2 * p)->Text(), FController.PeriodName(p)) << p;
    EXPECT_EQ(points->GetPoints(2 * p + 1)->Text(), FController.PeriodName(p)) << p;
  }
  // The cloud tags carry one detail value per period and one for the incoming totals.
  EXPECT_EQ(FView->TagsSelected()->DetailValuesCount(), 12 + 1); // set when the controller came
}

// The plan controller reaches the grid and the chart through one interface, and the relay
// of "ShowPlanChanged" reaches both.
TEST_F(MoneyAnalyticsTest, PlanControllerReachesGridAndChart)
{
  ShowPage();
  FView->SelectDiagram("EXPENSES");
  EXPECT_EQ(Grid()->PlanController(), &FPlans);
  EXPECT_EQ(Chart()->GetPlanController(), &FPlans);
  EXPECT_EQ(FView->GetPlanController(), &FPlans);
  FPlans.SetShowPlan(true);
  EXPECT_TRUE(Grid()->ShowPlan());
  EXPECT_TRUE(Chart()->ShowPlan());
  FView->SelectDiagram("EXPENSES");
  EXPECT_TRUE(Grid()->AvgColPlan()->Visible());
  EXPECT_FALSE(Grid()->DeltaColPlan()->Visible());
  FView->SelectDiagram("BALANCE");
  EXPECT_FALSE(Grid()->AvgColPlan()->Visible());
  EXPECT_TRUE(Grid()->DeltaColPlan()->Visible());
}

// --- update sections -----------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, FullRecalculationWaitsForTheOutermostSection)
{
  // Built inside the section of a page that is not shown.
  EXPECT_TRUE(FView->IsUpdated());
  EXPECT_EQ(FView->UpdateCount(), 1);
  FView->SetFullRecalcNeeded(true);
  FView->BeginUpdate();
  FView->BeginUpdate();
  EXPECT_EQ(FView->UpdateCount(), 3);
  // The sections reach the diagram and the grid.
  EXPECT_TRUE(FView->Diagram()->IsUpdated());
  EXPECT_TRUE(Grid()->IsUpdated());
  FView->EndUpdate();
  FView->EndUpdate();
  EXPECT_EQ(FView->Recalcs, 0);
  EXPECT_TRUE(FView->FullRecalcNeeded());

  ShowPage();
  EXPECT_FALSE(FView->IsUpdated());
  EXPECT_FALSE(FView->Diagram()->IsUpdated());
  EXPECT_FALSE(Grid()->IsUpdated());
  EXPECT_EQ(FView->Recalcs, 1);
  EXPECT_FALSE(FView->FullRecalcNeeded());

  // A section that ends with nothing pending recalculates nothing.
  FView->BeginUpdate();
  FView->EndUpdate();
  EXPECT_EQ(FView->Recalcs, 1);

  // While the grid reloads, the mark is dropped: the reload recalculates.
  FView->BeginUpdate();
  FView->SetFullRecalcNeeded(true);
  Grid()->BeginLoading();
  FView->EndUpdate();
  Grid()->EndLoading();
  EXPECT_FALSE(FView->FullRecalcNeeded());
  EXPECT_EQ(FView->Recalcs, 1);
}

TEST_F(MoneyAnalyticsTest, SelectionInsideAReloadKeepsTheViewInItsSections)
{
  ShowPage();
  FView->BeginUpdate();
  FView->BeginUpdate();
  FView->SelectDiagram("BALANCE");
  EXPECT_EQ(FView->UpdateCount(), 2);
  EXPECT_TRUE(Grid()->IsUpdated());
  FView->EndUpdate();
  FView->EndUpdate();
  EXPECT_FALSE(Grid()->IsUpdated());
  EXPECT_EQ(FView->Diagram()->ChartType(), TsxChartType::cht2DPeriodicChart);
}

// --- the row check box ---------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, UncheckedRowLeavesTheChartAndItsParentsTotals)
{
  TsxMoneyControlCategoryRow* food = AddExpense(QStringLiteral("Продукты"));
  TsxMoneyControlCategoryRow* car = AddExpense(QStringLiteral("Транспорт"));
  SetSource(food, 1, 100);
  SetSource(car, 1, 30);
  ShowPage();
  FView->SelectDiagram("PIE");
  TsxCustomRow* copy = Grid()->RowByID(food->ID());
  ASSERT_NE(copy, nullptr);
  TsxCustomRow* parent = copy->GetParentRow();
  ASSERT_NE(parent, nullptr);
  const int fact1 = Grid()->Columns()->PeriodFactCol(1);
  const double total = parent->GetNode(fact1)->Value();
  ASSERT_DOUBLE_EQ(total, 130);
  const int chartRow = Rows()->IndexOfAppmt(copy->Appointment());
  ASSERT_GE(chartRow, 0);

  auto click = [&](TsxVisualNodeButtonState AState) {
    copy->GetNode(0)->SetButtonStates(TsxVisualNodeButton::nbnCheck, AState);
    FView->GridNodeButtonClick(Grid(), 0, copy->GetIndex(), TsxVisualNodeButton::nbnCheck, Qt::LeftButton);
  };
  click(TsxVisualNodeButtonState::nbsOff);
  EXPECT_FALSE(Rows()->GetDataRows(chartRow)->Enabled());
  EXPECT_DOUBLE_EQ(parent->GetNode(fact1)->Value(), 30);
  click(TsxVisualNodeButtonState::nbsOn);
  EXPECT_TRUE(Rows()->GetDataRows(chartRow)->Enabled());
  EXPECT_DOUBLE_EQ(parent->GetNode(fact1)->Value(), 130);

  // Other buttons, columns and mouse buttons change nothing.
  copy->GetNode(0)->SetButtonStates(TsxVisualNodeButton::nbnCheck, TsxVisualNodeButtonState::nbsOff);
  FView->GridNodeButtonClick(Grid(), 0, copy->GetIndex(), TsxVisualNodeButton::nbnCheck, Qt::RightButton);
  FView->GridNodeButtonClick(Grid(), 1, copy->GetIndex(), TsxVisualNodeButton::nbnCheck, Qt::LeftButton);
  EXPECT_TRUE(Rows()->GetDataRows(chartRow)->Enabled());
  EXPECT_DOUBLE_EQ(parent->GetNode(fact1)->Value(), 130);
}

TEST_F(MoneyAnalyticsTest, RenamedCategoryRenamesItsChartRow)
{
  TsxMoneyControlCategoryRow* food = AddExpense(QStringLiteral("Продукты"));
  ShowPage();
  FView->SelectDiagram("PIE");
  std::shared_ptr<IsxEntity> entity = FSource->EntityRepository()->Get(food->ID());
  ASSERT_NE(entity, nullptr);
  AsTestEntity(entity)->Title = QStringLiteral("Бакалея");
  FSource->EntityRepository()->EntityPropertiesChanged(nullptr, entity);
  TsxCustomRow* copy = Grid()->RowByID(food->ID());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Title(), QStringLiteral("Бакалея"));
  const int index = Rows()->IndexOfAppmt(copy->Appointment());
  ASSERT_GE(index, 0);
  EXPECT_EQ(Rows()->GetDataRows(index)->RowName(), QStringLiteral("Бакалея"));
}

// --- the tag panel's rows ------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, TagRowsCarryTheirDetailValues)
{
  ShowPage();
  FView->SelectDiagram("xyz");
  const int rows = Grid()->RowCount();
  std::vector<double> plan(13, 0.0);
  std::vector<double> fact(13, 0.0);
  plan[0] = 5;
  fact[0] = 7;
  fact[1] = 100;
  fact[12] = 40;
  FView->AddTagRow(QStringLiteral("Отпуск"), nullptr, plan, fact);
  ASSERT_EQ(Grid()->RowCount(), rows + 1);
  TsxCustomRow* row = Grid()->RowByAppointment(QStringLiteral("Отпуск").toUtf8());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetParentRow(), nullptr);
  auto* columns = Grid()->Columns();
  auto value = [&](int ACol) { return row->GetNode(ACol)->Value(); };
  EXPECT_DOUBLE_EQ(value(columns->IncomingTotalsPlan()->GetIndex()), 5);
  EXPECT_DOUBLE_EQ(value(columns->IncomingTotals()->GetIndex()), 7);
  EXPECT_DOUBLE_EQ(value(columns->PeriodFactCol(1)), 100);
  EXPECT_DOUBLE_EQ(value(columns->PeriodFactCol(12)), 40);

  // One pair changes; an index past the periods and an unknown tag change nothing.
  FView->SetTagRowValues(QStringLiteral("Отпуск"), 3, 11, 33);
  FView->SetTagRowValues(QStringLiteral("Отпуск"), 13, 1, 1);
  FView->SetTagRowValues(QStringLiteral("Нет такого"), 3, 1, 1);
  EXPECT_DOUBLE_EQ(value(columns->PeriodPlanCol(3)), 11);
  EXPECT_DOUBLE_EQ(value(columns->PeriodFactCol(3)), 33);
  EXPECT_DOUBLE_EQ(value(columns->PeriodFactCol(1)), 100);
  EXPECT_EQ(Grid()->RowCount(), rows + 1);

  FView->DeleteTagRow(QStringLiteral("Нет такого"));
  EXPECT_EQ(Grid()->RowCount(), rows + 1);
  FView->DeleteTagRow(QStringLiteral("Отпуск"));
  EXPECT_EQ(Grid()->RowCount(), rows);
  EXPECT_EQ(Grid()->RowByAppointment(QStringLiteral("Отпуск").toUtf8()), nullptr);

  // The host answers the panel from the view's parts.
  EXPECT_EQ(FView->TagPanelChart(), Chart());
  EXPECT_EQ(FView->TagPanelPeriodCount(), 12);
  EXPECT_TRUE(FView->TagPanelDetailMode());
  EXPECT_EQ(FView->TagCloudCount(), 6);
}

TEST_F(MoneyAnalyticsTest, WithoutALoaderClassConfigurationIsLeftAlone)
{
  ShowPage();
  FView->SelectDiagram("INCOMES");
  FView->SaveConfig(QStringLiteral("analytics.xml"));
  FView->LoadConfig(QStringLiteral("analytics.xml"));
  EXPECT_EQ(FView->SelectedDiagram(), QByteArray("INCOMES"));
  // The default configuration selects the incomes.
  FView->SelectDiagram("PIE");
  FView->SetDefaultConfig();
  EXPECT_EQ(FView->SelectedDiagram(), QByteArray("INCOMES"));
  EXPECT_EQ(FView->Diagram()->ChartType(), TsxChartType::cht2DPeriodicChart);
  EXPECT_FALSE(FView->Diagram()->IsUpdated());
}

// --- the wheel -----------------------------------------------------------------------------

TEST_F(MoneyAnalyticsTest, CtrlWheelZoomsTheGrid)
{
  ShowPage();
  FView->SelectDiagram("EXPENSES");
  ASSERT_DOUBLE_EQ(Grid()->Zoom(), 1.0);
  auto wheel = [&](int ADelta, Qt::KeyboardModifiers AModifiers) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, ADelta), Qt::NoButton, AModifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(FView, &event);
    return event.isAccepted();
  };
  EXPECT_TRUE(wheel(120, Qt::ControlModifier));
  EXPECT_DOUBLE_EQ(Grid()->Zoom(), 1.24);
  EXPECT_TRUE(wheel(-120, Qt::ControlModifier));
  EXPECT_DOUBLE_EQ(Grid()->Zoom(), 1.0);

  // Handled already with Ctrl held: nothing more.
  bool handled = true;
  FView->WheelRoll(FView, Qt::ControlModifier, 120, QPoint(), handled);
  EXPECT_DOUBLE_EQ(Grid()->Zoom(), 1.0);

  // Without Ctrl the wheel scrolls, never zooms.
  FView->SetVertScroller(new QScrollBar(Qt::Vertical, FView->DataDiagram()));
  FView->resize(400, 250);
  FView->UpdateScrollers(true);
  QScrollBar* bar = FView->GetVertScroller();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->isHidden());
  ASSERT_GT(bar->maximum(), 150);
  bar->setValue(0);
  EXPECT_TRUE(wheel(-120, Qt::NoModifier));
  EXPECT_EQ(bar->value(), 120);
  EXPECT_DOUBLE_EQ(Grid()->Zoom(), 1.0);
  EXPECT_TRUE(wheel(240, Qt::NoModifier));
  EXPECT_EQ(bar->value(), 0);
  // The last position is reachable: Qt's maximum leaves the page out already.
  bar->setValue(bar->maximum() - 10);
  EXPECT_TRUE(wheel(-120, Qt::NoModifier));
  EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
