// The smart tabs: the rule that decides when the diagram is rebuilt, the lazy rebuild in a
// real tab (hidden diagram, bursts of edits, a tab never shown), and the money-category tabs'
// figures, which must equal the money control's for their category in every period whatever
// the operations do.

#include "pages/sxMoneyCategoryTabs.h"

#include "charts/sxCustomDiagram.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxTestDate.h"
#include "pages/sxBindManager.h"
#include "pages/sxCustomPages.h"
#include "pages/sxEventRelays.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "grid/sxPaintedTexts.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxDataDiagram.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace {

using sxSmartTabRebuild::TsxRebuildOutcome;
using sxSmartTabRebuild::TsxRebuildState;
using sxSmartTabRebuild::TsxRebuildTrigger;

// --- the rule --------------------------------------------------------------------------------

TEST(SmartTabRebuildRule, TheDiagramIsRebuiltOnlyWhenShownActiveAndQuietAndOncePerBurst)
{
  // The baseline state in which a plain call rebuilds at once. Only the diagram's visibility and
  // the tab's activity are set here; every other field keeps the struct's default, and each case
  // below copies this and changes one field, so a row's outcome rests on that one condition.
  TsxRebuildState ready;
  ready.DiagramVisible = true;
  ready.TabActive = true;
  // Copies the baseline, applies the case's change to the copy and returns it by value, so `ready`
  // itself is never altered. The parameter is generic so each case can pass its own lambda.
  auto with = [&](auto AChange) {
    TsxRebuildState state = ready;
    AChange(state);
    return state;
  };
  using T = TsxRebuildTrigger;
  using O = TsxRebuildOutcome;
  // Each row pairs a trigger and a state with the outcome Decide must give. A direct call rebuilds
  // now only in the baseline; setup, loading, clearing, a hidden diagram or an inactive tab defer
  // it; a running rebuild or a dying tab refuse it. A request never rebuilds at once: the first
  // one of a burst gives later, and one made while RequestPending is already set gives not, which
  // keeps a burst to one posted message. A message with a request pending still rebuilds now.
  const struct
  {
    const char* Name;
    T Trigger;
    TsxRebuildState State;
    O Outcome;
  } cases[] = {
    {"shown and active", T::rbtCall, ready, O::rboNow},
    {"hidden diagram", T::rbtCall, with([](auto& s) { s.DiagramVisible = false; }), O::rboLater},
    {"inactive tab", T::rbtCall, with([](auto& s) { s.TabActive = false; }), O::rboLater},
    {"grid loading", T::rbtCall, with([](auto& s) { s.OpsLoading = true; }), O::rboLater},
    {"grid cleared", T::rbtCall, with([](auto& s) { s.OpsCleared = true; }), O::rboLater},
    {"inside Setup", T::rbtCall, with([](auto& s) { s.InSetup = true; }), O::rboLater},
    {"from inside a rebuild", T::rbtCall, with([](auto& s) { s.RebuildRunning = true; }), O::rboNot},
    {"tab going", T::rbtCall, with([](auto& s) { s.TabDestroying = true; }), O::rboNot},
    {"first change of a burst", T::rbtRequest, ready, O::rboLater},
    {"rebuild already requested", T::rbtRequest, with([](auto& s) { s.RequestPending = true; }), O::rboNot},
    {"request while hidden", T::rbtRequest, with([](auto& s) { s.DiagramVisible = false; }), O::rboLater},
    {"message to a shown tab", T::rbtMessage, with([](auto& s) { s.RequestPending = true; }), O::rboNow},
    {"message while loading", T::rbtMessage, with([](auto& s) { s.OpsLoading = true; }), O::rboLater},
    {"message while cleared", T::rbtMessage, with([](auto& s) { s.OpsCleared = true; }), O::rboLater},
    {"message to a hidden diagram", T::rbtMessage, with([](auto& s) { s.DiagramVisible = false; }), O::rboLater},
    {"message inside a rebuild", T::rbtMessage, with([](auto& s) { s.RebuildRunning = true; }), O::rboNot},
  };
  // EXPECT rather than ASSERT, so every failing row is reported in one run, each tagged with its
  // Name.
  for (const auto& c : cases)
    EXPECT_EQ(sxSmartTabRebuild::Decide(c.Trigger, c.State), c.Outcome) << c.Name;
}

// --- real tabs -------------------------------------------------------------------------------

class SmartTabsTest : public testing::Test
{
protected:
  // The money control gets the period and plan controllers before it is cleared. The operations
  // grid also gets the shared zoom controller, which the Ctrl+wheel and diagram-height tests
  // depend on. Categories are added only after the bind, giving Food with Dairy below it under the
  // first expense kind, Flat under the second, and Salary under job incomes.
  void SetUp() override
  {
    Window.resize(1000, 800);
    Control = TsxCustomGrid::Create<TsxMoneyControl>(&Window);
    Control->SetPeriodController(&Period);
    Control->SetPlanController(&Plan);
    Control->ClearGrid();
    // A config-phase load guard is built and committed on the spot, closing that load phase of the
    // control before any category row is added.
    TsxGridLoadGuard(*Control, TsxGridLoadGuard::glpConfig, Control, QString()).Commit();
    Source = TsxCustomGrid::Create<TsxMoneyOperations>(&Window);
    Source->SetPeriodController(&Period);
    Source->SetPlanController(&Plan);
    Source->SetZoomController(&Zoom);
    Source->ClearGrid();
    Pages = new TsxCustomPages(&Window);
    // An ASSERT in SetUp ends the test there if the control cannot be bound to the operations
    // grid.
    ASSERT_TRUE(TsxBindManager::BindTo(Control, Source));
    Food = AddCategory(Control->Expenses()->Kind(0), QStringLiteral("Продукты"));
    Dairy = AddCategory(Food, QStringLiteral("Молочное"));
    Flat = AddCategory(Control->Expenses()->Kind(1), QStringLiteral("Квартира"));
    Salary = AddCategory(Control->Incomes()->JobIncomes(), QStringLiteral("Зарплата"));
  }
  // Pages is deleted first, while Source and Control still exist, because its tabs were made with
  // Source. Each grid gets teardown() before its delete, and the global bind manager and event
  // relays are reset so the next test starts with no bindings left over.
  void TearDown() override
  {
    delete Pages;
    Source->teardown();
    Control->teardown();
    delete Source;
    delete Control;
    TsxBindManager::Reset();
    sxEventRelays::Reset();
  }

  // Each call gets a fresh UUID. The appointment name is "C" followed by the first 8 characters of
  // the UUID's 32-digit brace-less text, so the names stay distinct. The row's ID is set to that
  // same UUID, which is what Operation and the tab filters match against.
  TsxMoneyControlCategoryRow* AddCategory(TsxCustomRow* AParent, const QString& ATitle)
  {
    const QUuid id = QUuid::createUuid();
    const TsxAppointment appointment{"C" + id.toByteArray(QUuid::Id128).left(8), ATitle};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(Control->GetRow(Control->AddNewRow(&appointment, AParent)));
    row->SetID(id);
    row->SetTitle(ATitle);
    row->Loaded();
    return row;
  }

  // Builds a fresh operation with a new ID on the single shared account. Only Salary yields an
  // income; every other category yields an expense. The date falls in the current period's year at
  // the given month and day, and the operation is a fact unless APlan is set.
  TsxMoneyOperationInfo Operation(TsxCustomRow* ACategory, int AMonth, int ADay, double ASum, bool APlan = false)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory->ID();
    info.AccountID = Account;
    info.OperationType = ACategory == Salary ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = sxTest::Date(Period.CurrentPeriodValue(), AMonth, ADay);
    info.Sum = ASum;
    info.IsPlan = APlan;
    return info;
  }
  // Always uses day 5. The check only confirms that the operations grid returned a row for the new
  // operation.
  void AddOperation(TsxCustomRow* ACategory, int AMonth, double ASum, bool APlan = false)
  {
    EXPECT_NE(Source->AddOperation(Operation(ACategory, AMonth, 5, ASum, APlan)), nullptr);
  }

  // Opens the tab as the money pages do: the filter lists the row and every row below it.
  template <typename T>
  T* OpenTab(TsxMoneyCategoryRow* ARow)
  {
    // Opens the tab in this order. The factory makes the tab for the row's class, Pages registers
    // it, and Setup runs. The condition text is the row's GUID followed by each descendant's GUID,
    // one per line. Binding and the filter then run inside one BeginLoading/EndLoading bracket, so
    // the filtered operations arrive as a single load. For Food the conditions are Food's GUID,
    // then "\r\n", then Dairy's GUID.
    const TsxCustomCategoryTabClass tabClass = TsxCustomCategoryTab::CategoryClassOf<T>();
    auto* tab = static_cast<T*>(tabClass(Pages, Source, ARow));
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    QString conditions = sxGUIDRoutines::GUIDToText(ARow->ID());
    AddSubRowConditions(ARow, conditions);
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Source);
    tab->Binded();
    tab->SetupFilter(sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), conditions);
    tab->Operations()->EndLoading();
    Deliver();
    return tab;
  }
  // Depth-first walk of the tree. A child whose ID is null adds no condition, but its own children
  // are still visited. A row that is not a TsxTreeRow makes `tree` null, and the loop does not
  // run.
  static void AddSubRowConditions(TsxCustomRow* ARow, QString& AConditions)
  {
    auto* tree = dynamic_cast<TsxTreeRow*>(ARow);
    for (int i = 0; tree && i < tree->ChildRowsCount(); ++i) {
      if (!tree->ChildRow(i)->ID().isNull())
        AConditions += QStringLiteral("\r\n") + sxGUIDRoutines::GUIDToText(tree->ChildRow(i)->ID());
      AddSubRowConditions(tree->ChildRow(i), AConditions);
    }
  }
  // Marks the tab active and switches the named view on, then delivers the posted events, so a
  // rebuild the switch posts has run by the time Show returns.
  static void Show(TsxCustomSmartTab* ATab, const QByteArray& AView)
  {
    ATab->SetIsTabActive(true);
    ATab->Toggles()->GetItemByName(AView)->SetIsToggled(true);
    Deliver();
  }
  // Fifty passes of processEvents, so messages posted while earlier ones are handled are also
  // delivered. A chain of posts longer than fifty would stay queued.
  static void Deliver()
  {
    for (int i = 0; i < 50; ++i)
      QCoreApplication::processEvents();
  }

  // The chart's value of period p against the money control's node of that period.
  void ExpectFigures(TsxMoneyCategoryTab* ATab, TsxCustomRow* ARow, const char* AStep)
  {
    // The chart must hold exactly one data row. Periods are numbered from 1 to PeriodValuesCount
    // inclusive, and for each one the chart's plan and fact values are compared with the main
    // control's nodes in the category row's own row index.
    TsxCustomChart* chart = ATab->Diagram()->Chart();
    ASSERT_EQ(chart->DataRows()->Count(), 1) << AStep;
    TsxChartDataRow* dataRow = chart->DataRows()->GetDataRows(0);
    auto* columns = Control->Columns();
    for (int p = 1; p <= Period.PeriodValuesCount(); ++p) {
      TsxCustomNode* plan = Control->GetGridNode(columns->PeriodPlanCol(p), ARow->GetIndex());
      TsxCustomNode* fact = Control->GetGridNode(columns->PeriodFactCol(p), ARow->GetIndex());
      ASSERT_TRUE(plan && fact);
      EXPECT_DOUBLE_EQ(dataRow->PlanValues()->GetValues(p)->Value(), plan->Value()) << AStep << " plan of " << p;
      EXPECT_DOUBLE_EQ(dataRow->FactValues()->GetValues(p)->Value(), fact->Value()) << AStep << " fact of " << p;
    }
    // The balance label's fact value must equal the category's total fact in the money control.
    auto values = sxCategoryValuesOf(dynamic_cast<TsxMoneyCategoryRow*>(ARow));
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(ATab->BalanceLabel()->FactValue(), values->TotalFact()->Value()) << AStep;
  }

  // The parent of every grid, scroll bar and page in the fixture.
  QWidget Window;
  TsxPeriodController Period;
  TsxPlanController Plan;
  TsxZoomController Zoom;
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Source = nullptr;
  TsxCustomPages* Pages = nullptr;
  TsxMoneyControlCategoryRow* Food = nullptr;
  TsxMoneyControlCategoryRow* Dairy = nullptr;
  TsxMoneyControlCategoryRow* Flat = nullptr;
  TsxMoneyControlCategoryRow* Salary = nullptr;
  // One account for every operation the fixture makes.
  const QUuid Account = QUuid::createUuid();
};

// Food has 100 in February as fact and 500 in March as plan; Dairy has 40 in March; Flat has 3000
// in March. Food's filter covers Food and Dairy, so the tab lists 3 operations, and the Flat one
// is left out.
TEST_F(SmartTabsTest, ACategoryTabShowsItsOperationsItsBarsAndItsBalance)
{
  AddOperation(Food, 2, 100);
  AddOperation(Dairy, 3, 40);
  AddOperation(Food, 3, 500, true);
  AddOperation(Flat, 3, 3000);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  ASSERT_EQ(tab->Toggles()->Count(), 2);
  EXPECT_EQ(tab->Toggles()->GetItemByIndex(0)->Name(), TsxCustomSmartTab::OpsView);
  EXPECT_EQ(tab->Toggles()->GetItemByIndex(1)->Name(), TsxCustomSmartTab::DiagramView);
  EXPECT_EQ(tab->Toggles()->GetItemByIndex(0)->MenuItem()->text(), QStringLiteral("операции"));
  EXPECT_EQ(tab->Toggles()->GetItemByIndex(1)->MenuItem()->text(), QStringLiteral("диаграмма"));
  // The operations view alone, on an active tab, leaves the diagram unbuilt.
  Show(tab, TsxCustomSmartTab::OpsView);
  EXPECT_EQ(tab->Operations()->OperationCount(), 3);
  EXPECT_EQ(tab->RebuildCount(), 0) << "the diagram waits until it is shown";

  // Switching to the diagram builds it exactly once.
  Show(tab, TsxCustomSmartTab::DiagramView);
  EXPECT_EQ(tab->RebuildCount(), 1);
  ExpectFigures(tab, Food, "opened");
  EXPECT_EQ(tab->Diagram()->ChartType(), TsxChartType::cht2DPeriodicChart);
  EXPECT_EQ(tab->Diagram()->Chart()->DataRows()->GetDataRows(0)->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_EQ(tab->GetBalanceText().isEmpty(), false);
}

// Flat has no sub-category, yet its copy in the analytics grid carries one child row, which stays
// hidden.
TEST_F(SmartTabsTest, ALeafCategoryGetsOneBarSeriesAndAHiddenEmptySubRow)
{
  AddOperation(Flat, 4, 3000);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Flat);
  Show(tab, TsxCustomSmartTab::DiagramView);
  ASSERT_EQ(tab->Diagram()->Chart()->DataRows()->Count(), 1);
  TsxMoneyAnalyticsGrid* grid = tab->AnalyticsGrid();
  auto* copy = dynamic_cast<TsxTreeRow*>(grid->GetRow(tab->CategoryGridRow()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ChildRowsCount(), 1);
  EXPECT_FALSE(copy->ChildRow(0)->Visible());
  ExpectFigures(tab, Flat, "leaf");
}

// Five adds made while the operations view is shown must not rebuild the diagram, even after
// delivery. Showing the diagram afterwards rebuilds it once, with all five included.
TEST_F(SmartTabsTest, EditsWhileTheDiagramIsHiddenRebuildItOnceWhenItIsShown)
{
  AddOperation(Food, 2, 100);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  const int built = tab->RebuildCount();
  Show(tab, TsxCustomSmartTab::OpsView);
  for (int i = 0; i < 5; ++i)
    AddOperation(Food, 1 + i, 10);
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), built);
  Show(tab, TsxCustomSmartTab::DiagramView);
  EXPECT_EQ(tab->RebuildCount(), built + 1);
  ExpectFigures(tab, Food, "shown again");
}

// Ten mark-and-request pairs. Only the first request posts a message, since RequestPending turns
// the rest away, so one delivery makes one rebuild and clears the flag.
TEST_F(SmartTabsTest, ABurstOfChangesPostsOneRebuild)
{
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  const int built = tab->RebuildCount();
  for (int i = 0; i < 10; ++i) {
    tab->MarkDiagramRebuildNeeded();
    tab->RequestRebuild();
  }
  EXPECT_TRUE(tab->DiagramRebuildRequested());
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), built + 1);
  EXPECT_FALSE(tab->DiagramRebuildRequested());
}

// The posted message arrives while the tab's grid is loading, so it is deferred. The rebuild stays
// needed, but the request flag is cleared by the spent message.
TEST_F(SmartTabsTest, AMessageThatFindsTheGridLoadingDoesNotStopLaterRequests)
{
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  const int built = tab->RebuildCount();
  tab->MarkDiagramRebuildNeeded();
  tab->RequestRebuild();
  tab->Operations()->BeginLoading();
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), built);
  EXPECT_TRUE(tab->DiagramRebuildNeeded());
  EXPECT_FALSE(tab->DiagramRebuildRequested()) << "the spent message must not block the next request";
  // The end of the load asks again, and this time it is heard.
  tab->Operations()->EndLoading();
  // EndLoading requests again, and since the flag was cleared that request posts a new message,
  // which rebuilds.
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), built + 1);
  EXPECT_FALSE(tab->DiagramRebuildNeeded());
}

// OpenTab never calls SetIsTabActive, so neither the operations opened with the tab nor one added
// after it build the chart: it has no data rows.
TEST_F(SmartTabsTest, ATabNeverActivatedNeverBuildsItsDiagram)
{
  AddOperation(Food, 2, 100);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  AddOperation(Food, 3, 100);
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), 0);
  EXPECT_EQ(tab->Diagram()->Chart()->DataRows()->Count(), 0);
}

// Fact 100 for Food and 3000 for Flat, both in February. The pie holds one data row for each
// direct child of the expenses that is Visible and not Hidden.
TEST_F(SmartTabsTest, TheExpensesTabDrawsOnePieSegmentPerVisibleDirectSubCategory)
{
  AddOperation(Food, 2, 100);
  AddOperation(Flat, 2, 3000);
  auto* tab = OpenTab<TsxExpensesTab>(Control->Expenses());
  Show(tab, TsxCustomSmartTab::DiagramView);
  EXPECT_EQ(tab->Diagram()->ChartType(), TsxChartType::chtPieChart);
  TsxChartDataRows* rows = tab->Diagram()->Chart()->DataRows();
  int visibleKinds = 0;
  for (int i = 0; i < Control->Expenses()->ChildRowsCount(); ++i)
    if (Control->Expenses()->ChildRow(i)->Visible() && !Control->Expenses()->ChildRow(i)->Hidden())
      ++visibleKinds;
  EXPECT_EQ(rows->Count(), visibleKinds);
  // The segment is found by the title of the first expense kind, and period 2 is February, where
  // the 100 was put.
  const int food = rows->IndexOf(Control->Expenses()->Kind(0)->Title());
  ASSERT_GE(food, 0);
  auto* columns = Control->Columns();
  const int p = 2;
  EXPECT_DOUBLE_EQ(rows->GetDataRows(food)->FactValues()->GetValues(p)->Value(),
                   Control->GetGridNode(columns->PeriodFactCol(p), Control->Expenses()->Kind(0)->GetIndex())->Value());
  EXPECT_EQ(rows->GetDataRows(food)->GraphType(), TsxGraphType::gphPieGraph);
}

// One Ctrl+wheel notch (delta 120) on the tab must be handled and raise the zoom controller's
// value, and the operations grid must follow it, since it shares that controller.
TEST_F(SmartTabsTest, CtrlWheelZoomsTheGridsThatShareTheZoomController)
{
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::OpsView);
  const double before = Zoom.Zoom();
  bool handled = false;
  tab->WheelRoll(tab, Qt::ControlModifier, 120, QPoint(), handled);
  EXPECT_TRUE(handled);
  EXPECT_GT(Zoom.Zoom(), before);
  EXPECT_DOUBLE_EQ(Source->Zoom(), Zoom.Zoom());
}

// The bars belong to Window. Showing the diagram moves both bars from the operations grid to the
// tab's scroll controller without giving the controller ownership. Showing the operations again
// hands them back, and leaves neither the controller nor the data diagram with a vertical bar.
TEST_F(SmartTabsTest, TheScrollBarsGoToTheViewShown)
{
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::OpsView);
  QScrollBar vert(Qt::Vertical, &Window);
  QScrollBar horz(Qt::Horizontal, &Window);
  tab->Operations()->SetVertScroller(&vert);
  tab->Operations()->SetHorzScroller(&horz);

  Show(tab, TsxCustomSmartTab::DiagramView);
  TsxCustomControlScrollController* controller = tab->ScrollController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetVertScroller(), &vert);
  EXPECT_EQ(controller->GetHorzScroller(), &horz);
  EXPECT_EQ(tab->Operations()->GetVertScroller(), nullptr);
  EXPECT_FALSE(controller->OwnsVertScroller()) << "the bars stay the container's";

  Show(tab, TsxCustomSmartTab::OpsView);
  EXPECT_EQ(tab->Operations()->GetVertScroller(), &vert);
  EXPECT_EQ(tab->Operations()->GetHorzScroller(), &horz);
  EXPECT_EQ(controller->GetVertScroller(), nullptr);
  EXPECT_EQ(tab->DataDiagram()->GetVertScroller(), nullptr);
}

// Made without OpenTab, so no filter or binding is set up. A tag tab has no view switches, gives
// the operations grid as its active control, and uses its own background colour.
TEST_F(SmartTabsTest, ATagTabShowsNoSwitchesAndGivesFocusToItsOperations)
{
  const TsxCustomCategoryTabClass tabClass = TsxCustomCategoryTab::CategoryClassOf<TsxTagTab>();
  TsxCustomCategoryTab* tab = tabClass(Pages, Source, Food);
  Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
  tab->Setup();
  EXPECT_EQ(tab->Toggles()->Count(), 0);
  EXPECT_EQ(tab->TabActiveControl(), tab->Operations());
  EXPECT_EQ(tab->BgColor(), TsxTagTab::TagTabColor);
}

// An operation made a fact or a plan in the main list follows into the category tab's own
// list whether the main list shows its plans or hides them.
TEST_F(SmartTabsTest, ACategoryTabsListFollowsAnOperationMadeAFactOrAPlan)
{
  // Runs with the main list's plans hidden and then shown. Each round adds a Dairy plan of 4570 on
  // June 20, then edits it to fact, plan and fact again. Dairy lies below Food, so after each
  // delivery the tab's list must hold the operation with the new IsPlan and the same sum.
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::OpsView);
  for (const bool showPlan : {false, true}) {
    SCOPED_TRACE(showPlan ? "plans shown" : "plans hidden");
    Source->SetShowPlan(showPlan);
    TsxMoneyOperationInfo info = Operation(Dairy, 6, 20, 4570, true);
    ASSERT_NE(Source->AddOperation(info), nullptr);
    Deliver();
    for (const bool plan : {false, true, false}) {
      info.IsPlan = plan;
      Source->SetOperations(Source->OperationByID(info.OperationID), info);
      Deliver();
      const int index = tab->Operations()->OperationByID(info.OperationID);
      ASSERT_GE(index, 0) << (plan ? "made a plan" : "made a fact");
      TsxMoneyOperationInfo shown;
      tab->Operations()->GetOperations(index, shown);
      EXPECT_EQ(shown.IsPlan, plan);
      EXPECT_DOUBLE_EQ(shown.Sum, 4570);
    }
  }
}

// A seeded random sequence of adds, edits and deletes; after every step the tab's bars and
// balance equal the money control's figures of its category.
TEST_F(SmartTabsTest, ATabsFiguresEqualTheMoneyControlsAfterEveryStepOfARandomSequence)
{
  // The fixed seed makes the sequence reproducible. `pick` is inclusive at both ends.
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  std::mt19937 random(20261212);
  auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  TsxMoneyControlCategoryRow* categories[] = {Food, Dairy, Flat};
  std::vector<QUuid> ids;
  for (int step = 0; step < 120; ++step) {
    // Forced to add while no operation exists. Otherwise a draw of 0 to 9 maps to add for 0 to 3,
    // edit for 4 to 8, and delete for 9.
    const int action = ids.empty() ? 0 : pick(0, 9);
    std::string name;
    if (action <= 3) {
      // The category may be Flat, which lies outside Food's filter. The sum pick(1,5000)/4.0 falls
      // in quarter steps from 0.25 to 1250, and the operation is a plan with chance 1 in 4.
      TsxMoneyOperationInfo info =
        Operation(categories[pick(0, 2)], pick(1, 12), pick(1, 28), pick(1, 5000) / 4.0, pick(0, 3) == 0);
      ASSERT_NE(Source->AddOperation(info), nullptr);
      ids.push_back(info.OperationID);
      name = "add";
    } else if (action <= 8) {
      // `ids` holds only live operations, since a delete erases its ID, so the lookup is expected
      // to find a row.
      const int index = Source->OperationByID(ids[static_cast<std::size_t>(pick(0, int(ids.size()) - 1))]);
      ASSERT_GE(index, 0);
      TsxMoneyOperationInfo info;
      Source->GetOperations(index, info);
      // An edit changes one field: the category (which can move the operation into or out of
      // Food's tab), the date, plan or fact, or the amount.
      switch (pick(0, 3)) {
      case 0: info.CategoryID = categories[pick(0, 2)]->ID(); name = "category"; break;
      case 1: info.OperationDate = sxTest::Date(Period.CurrentPeriodValue(), pick(1, 12), pick(1, 28)); name = "date"; break;
      case 2: info.IsPlan = !info.IsPlan; name = "plan/fact"; break;
      default: info.Sum = pick(1, 5000) / 4.0; name = "amount"; break;
      }
      Source->SetOperations(index, info);
    } else {
      const std::size_t at = static_cast<std::size_t>(pick(0, int(ids.size()) - 1));
      // Deletes by the operation's current row index, then drops its ID so it is never picked
      // again.
      Source->DeleteRow(Source->OperationByID(ids[at]));
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
      name = "delete";
    }
    Deliver();
    // The step number goes into the failure text.
    name += " at step " + std::to_string(step);
    ExpectFigures(tab, Food, name.c_str());
    // Stops at the first failing step, so the report names that step and not every step after it.
    if (HasFailure())
      return;
  }
}

} // namespace

// The table under a category's chart paints the money the chart draws: every month, the
// year's total and the average. It read 0 in each while the bars and the header showed the
// money, and no plan bars were drawn.
TEST_F(SmartTabsTest, TheTableUnderACategoryChartPaintsTheCategorysMoney)
{
  // Painted texts are recorded for the rest of this test. The local struct's destructor turns
  // recording off at scope exit, including the early return of a failed ASSERT.
  sxPaintedTexts::SetRecording(true);
  struct TsxRecordingOff
  {
    ~TsxRecordingOff() { sxPaintedTexts::SetRecording(false); }
  } recordingOff;
  // Flat has fact 98765.43 in July, fact 1900 in December and plan 2500 in December. The year's
  // fact is 98765.43 + 1900 = 100665.43, with the plan left out, and the average is that divided
  // by 12, about 8388.79.
  AddOperation(Flat, 7, 98765.43);
  AddOperation(Flat, 12, 1900);
  AddOperation(Flat, 12, 2500, true);
  Plan.SetShowPlan(true);
  // The window is made large and shown, with the pages, so the grid's cells are laid out and
  // painted on screen.
  Window.resize(2400, 800);
  Window.show();
  Pages->resize(2400, 700);
  Pages->show();
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Flat);
  Pages->SetActivePageName(tab->Appointment());
  Show(tab, TsxCustomSmartTab::DiagramView);
  TsxMoneyAnalyticsGrid* grid = tab->AnalyticsGrid();
  ASSERT_NE(grid, nullptr);
  // The repaint followed by delivery records what the grid paints.
  grid->repaint();
  Deliver();
  TsxCustomRow* copy = grid->GetRow(tab->CategoryGridRow());
  ASSERT_NE(copy, nullptr);
  // Returns the recorded texts that fall inside a cell's rectangle, joined with '|'. The inner
  // rect is mapped to display coordinates according to whether the cell's column or row is fixed.
  // With no column or no node it returns "(no cell)".
  auto painted = [&](TsxCustomCol* ACol) {
    TsxCustomNode* node = ACol ? copy->GetNode(ACol->GetIndex()) : nullptr;
    if (!node)
      return QStringLiteral("(no cell)");
    const bool colFixed = node->Col()->FixedPosition() != TsxNodeContainerFixedPos::nfpNone;
    const bool rowFixed = node->Row()->FixedPosition() != TsxNodeContainerFixedPos::nfpNone;
    QStringList texts;
    for (const auto& text :
         sxPaintedTexts::TextsIn(grid, grid->NodeRectToDisplayRect(node->InnerRect(), colFixed, rowFixed)))
      texts << text.Text;
    return texts.join(QLatin1Char('|'));
  };
  auto* columns = grid->Columns();
  const struct
  {
    const char* Name;
    TsxCustomCol* Col;
    double Want;
  } cells[] = {
    {"July", grid->GetCol(columns->PeriodFactCol(7)), 98765.43},
    {"December", grid->GetCol(columns->PeriodFactCol(12)), 1900},
    {"December's plan", grid->GetCol(columns->PeriodPlanCol(12)), 2500},
    {"the year", columns->YearTotals(), 100665.43},
    {"the average", grid->AvgColFact(), 100665.43 / 12},
  };
  // Each cell's value must be within half a cent of the expected figure, and the text painted on
  // screen must be non-empty and equal to the cell's own text.
  for (const auto& c : cells) {
    ASSERT_NE(c.Col, nullptr) << c.Name;
    TsxCustomNode* node = copy->GetNode(c.Col->GetIndex());
    ASSERT_NE(node, nullptr) << c.Name;
    EXPECT_NEAR(node->Value(), c.Want, 0.005) << c.Name;
    const QString text = painted(c.Col);
    EXPECT_FALSE(text.isEmpty()) << c.Name << ": nothing painted";
    EXPECT_EQ(text, node->Text()) << c.Name << ": the screen shows another text than the cell";
  }
  // The chart draws the plan too.
  TsxChartDataRow* bars = tab->Diagram()->Chart()->DataRows()->GetDataRows(0);
  // The December plan of 2500 also shows in the chart's plan values.
  EXPECT_DOUBLE_EQ(bars->PlanValues()->GetValues(12)->Value(), 2500);
  EXPECT_DOUBLE_EQ(bars->FactValues()->GetValues(7)->Value(), 98765.43);
}

// A category with sub-categories: its row of the table counts its own operations beside those
// of its sub-categories (it summed the sub-categories alone).
TEST_F(SmartTabsTest, TheTableOfAParentCategoryCountsItsOwnOperations)
{
  // Food has 100 in February and 7 in March; Dairy has 40 in March. Food's row must read 100 for
  // February, 40 + 7 = 47 for March, and 100 + 47 = 147 for the year.
  AddOperation(Food, 2, 100);
  AddOperation(Dairy, 3, 40);
  AddOperation(Food, 3, 7);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  TsxMoneyAnalyticsGrid* grid = tab->AnalyticsGrid();
  ASSERT_NE(grid, nullptr);
  auto* columns = grid->Columns();
  TsxCustomRow* copy = grid->GetRow(tab->CategoryGridRow());
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(copy->GetNode(columns->PeriodFactCol(2))->Value(), 100);
  EXPECT_DOUBLE_EQ(copy->GetNode(columns->PeriodFactCol(3))->Value(), 47);
  EXPECT_DOUBLE_EQ(copy->GetNode(columns->YearTotals()->GetIndex())->Value(), 147);
  ExpectFigures(tab, Food, "a parent");
}

namespace {

// The table under a category's chart against the main table, month by month and the year: the
// same figure by another path.
void ExpectTableEqualsMain(TsxMoneyControl* AControl, TsxCustomSmartTab* ATab, TsxMoneyAnalyticsGrid* AGrid,
                           int ACopyRow, TsxCustomRow* ASource, int APeriods, const char* AStep)
{
  // For every period, and for both fact and plan, the copy row's node in the analytics grid's own
  // columns is compared with the main control's node at the source row's index.
  TsxCustomRow* copy = AGrid->GetRow(ACopyRow);
  ASSERT_NE(copy, nullptr) << AStep;
  auto* own = AGrid->Columns();
  auto* main = AControl->Columns();
  for (int p = 1; p <= APeriods; ++p)
    for (bool plan : {false, true}) {
      TsxCustomNode* got = copy->GetNode(plan ? own->PeriodPlanCol(p) : own->PeriodFactCol(p));
      TsxCustomNode* want =
        AControl->GetGridNode(plan ? main->PeriodPlanCol(p) : main->PeriodFactCol(p), ASource->GetIndex());
      ASSERT_TRUE(got && want) << AStep;
      EXPECT_DOUBLE_EQ(got->Value(), want->Value()) << AStep << (plan ? " plan of " : " fact of ") << p;
    }
  (void)ATab;
}

} // namespace

// The table of a category with a sub-category follows operations added while its tab is open,
// also after the view is switched away and back (the table built anew), and equals the main
// table for the same months.
TEST_F(SmartTabsTest, TheCategoryTableFollowsOperationsAddedWhileItIsOpen)
{
  // Food's row is compared with the main table at opening, after adds made while open, and after
  // the view is switched away and back.
  AddOperation(Food, 2, 100);
  AddOperation(Dairy, 3, 40);
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Show(tab, TsxCustomSmartTab::DiagramView);
  const int periods = Period.PeriodValuesCount();
  ExpectTableEqualsMain(Control, tab, tab->AnalyticsGrid(), tab->CategoryGridRow(), Food, periods, "opened");
  AddOperation(Food, 4, 55);
  AddOperation(Dairy, 4, 5);
  AddOperation(Food, 5, 70, true);
  Deliver();
  ExpectTableEqualsMain(Control, tab, tab->AnalyticsGrid(), tab->CategoryGridRow(), Food, periods, "added while open");
  // April's fact in the main table sums Food's 55 and Dairy's 5, giving 60.
  EXPECT_DOUBLE_EQ(Control->GetGridNode(Control->Columns()->PeriodFactCol(4), Food->GetIndex())->Value(), 60);
  Show(tab, TsxCustomSmartTab::OpsView);
  Show(tab, TsxCustomSmartTab::DiagramView);
  // These adds come after the view switch, so the table that must follow them is the one built
  // when the diagram was shown again.
  AddOperation(Food, 6, 11);
  AddOperation(Dairy, 6, 1);
  Deliver();
  ExpectTableEqualsMain(Control, tab, tab->AnalyticsGrid(), tab->CategoryGridRow(), Food, periods, "view again");
  ExpectFigures(tab, Food, "view again");
}

// The expenses tab's table against the main table: the whole of the expenses, month by month,
// before and after an operation added while it is open.
TEST_F(SmartTabsTest, TheExpensesTabsTableEqualsTheMainTable)
{
  // The expenses row must match the main table's expenses row for every month, before and after
  // adds made while the tab is open, including a plan of 0.5.
  AddOperation(Food, 2, 100);
  AddOperation(Dairy, 3, 40);
  AddOperation(Flat, 3, 3000);
  auto* tab = OpenTab<TsxExpensesTab>(Control->Expenses());
  Show(tab, TsxCustomSmartTab::DiagramView);
  const int periods = Period.PeriodValuesCount();
  // The tab must have a row for the expenses in its analytics grid.
  ASSERT_GE(tab->CategoryGridRow(), 0);
  ExpectTableEqualsMain(Control, tab, tab->AnalyticsGrid(), tab->CategoryGridRow(), Control->Expenses(), periods,
                        "opened");
  AddOperation(Flat, 4, 1234.5);
  AddOperation(Dairy, 4, 0.5, true);
  Deliver();
  ExpectTableEqualsMain(Control, tab, tab->AnalyticsGrid(), tab->CategoryGridRow(), Control->Expenses(), periods,
                        "added while open");
}

// A category tab's diagram keeps the height set through zooms that show it at the least
// height on the way (the zoom of the tab's wheel, which all grids share), and the user's drag
// of the line below it still sets the height he drags it to.
TEST_F(SmartTabsTest, ACategoryDiagramsHeightSurvivesZoomsAndADragStillSetsIt)
{
  // The tab is shown at the window's size, so the diagram container and its splitter have real
  // geometry.
  auto* tab = OpenTab<TsxMoneyCategoryTab>(Food);
  Pages->resize(Window.size());
  Window.show();
  tab->show();
  tab->resize(Window.size());
  Show(tab, TsxCustomSmartTab::DiagramView);
  TsxDataDiagram* data = tab->DataDiagram();
  ASSERT_NE(data, nullptr);
  // A height of 128 is set before the zooms.
  data->SetContainerSize(128);
  // Each call sends one Ctrl+wheel roll of the given delta to the tab, then delivers the events it
  // posts.
  const auto wheel = [&](int ADelta) {
    bool handled = false;
    tab->WheelRoll(tab, Qt::ControlModifier, ADelta, QPoint(), handled);
    Deliver();
  };
  // Down to the least zoom, where 128 shows as the least height, and back to 1.
  for (int notch = 0; notch < 6; ++notch)
    wheel(-120);
  // Six notches down bring the shared zoom to 0.5, where the container shows 100.
  ASSERT_DOUBLE_EQ(Zoom.Zoom(), 0.5);
  EXPECT_EQ(data->ContainerSize(), 100);
  // Zooms back up until the zoom reaches 1, with at most six notches; the set height of 128 must
  // come back.
  for (int notch = 0; notch < 6 && Zoom.Zoom() < 1; ++notch)
    wheel(120);
  ASSERT_DOUBLE_EQ(Zoom.Zoom(), 1);
  EXPECT_EQ(data->ContainerSize(), 128);
  EXPECT_EQ(data->DiagramContainer()->height(), 128);

  TsxDataDiagramSplitter* splitter = data->Splitter();
  const QPoint from = splitter->mapToGlobal(splitter->rect().center());
  // Press at the splitter's centre, move 40 pixels down, release. Each event is sent straight to
  // the splitter, with its local position mapped from the global one, and the release carries no
  // button held.
  for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                 std::pair{QEvent::MouseMove, from + QPoint(0, 40)},
                                 std::pair{QEvent::MouseButtonRelease, from + QPoint(0, 40)}}) {
    QMouseEvent event(type, QPointF(splitter->mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(splitter, &event);
  }
  // The drag sets the height to 128 + 40 = 168, and the stored container size follows it.
  EXPECT_EQ(data->DiagramContainer()->height(), 168);
  EXPECT_EQ(data->ContainerSize(), 168);
}
