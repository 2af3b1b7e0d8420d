// The analytics grid: copies of money-control categories linked to their source cells, the
// average and change columns, the record of a new operation made from a cell, rows that go
// when their entity is deleted, the plan display of the added columns, and the links across
// grids when either grid goes first.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPlanController.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "platform/sxClock.h"
#include "sxTestEntity.h"
#include "sxTestPeriodRelay.h"
#include "sxTestPlanRelay.h"
#include "sxTestPortfolioGrid.h"
#include "sxTestDate.h"
#include "sxTestSourceControl.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

using namespace sxTest;

namespace {

using DVO = TsxDecimalValueDisplayOption;
using MOT = TsxMoneyOperationType;

using sxTest::Date;

// An analytics grid that places sub-categories under another row, as the diagrams of the
// tabs do.
class TsxRegroupingGrid : public TsxMoneyAnalyticsGrid
{
public:
  using TsxMoneyAnalyticsGrid::TsxMoneyAnalyticsGrid;
  // Places every sub-category under Parent once a test sets it, and otherwise leaves the choice to
  // the base grid; the regrouping test uses this to put the sub-categories of one group under the
  // copy of another.
  TsxMoneyCategoryRow* GetParentRowForSubcategory(TsxMoneyCategoryRow* ASubcategory,
                                                  TsxMoneyCategoryRow* ATopMostParent) override
  {
    return Parent ? Parent : TsxMoneyAnalyticsGrid::GetParentRowForSubcategory(ASubcategory, ATopMostParent);
  }
  // Stays null until a test assigns it, which keeps the base placement.
  TsxMoneyCategoryRow* Parent = nullptr;
};

// A portfolio-like source with a plan and a fact column for each of twelve periods.
class TsxSourcePortfolio : public TsxTestPortfolioGrid
{
public:
  using TsxTestPortfolioGrid::TsxTestPortfolioGrid;

protected:
  // Twelve periods with a plan and a fact column each gives 24 period columns after the fixed
  // ones.
  int PeriodColCount() const override { return TsxPortfolioControlGridColumns::FixedColCount + 2 * 12; }
};

// Each test gets a fresh source money control and analytics grid that share one period controller
// and one plan controller, so a change of period width or plan display reaches both grids. The
// grid's add-category callback looks rows up in the source by appointment, which is how copies get
// linked to source cells.
class MoneyAnalyticsGridTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The period and plan relays are registered before any grid is made and unregistered only
    // after both grids are gone.
    RegisterRelay(FPeriodRelayClass);
    RegisterRelay(FPlanRelayClass);
    MakeSource();
    FGrid = MakeGrid<TsxMoneyAnalyticsGrid>(FParent.get());
  }
  void TearDown() override
  {
    // The grid is freed before the source; both free calls skip whatever a test has already freed.
    FreeGrid();
    FreeSource();
    FParent.reset();
    UnregisterRelay(FPeriodRelayClass);
    UnregisterRelay(FPlanRelayClass);
  }

  void MakeSource()
  {
    FSource = TsxCustomGrid::Create<TsxSourceControl>(FParent.get());
    FSource->SetPeriodController(&FController);
    FSource->SetPlanController(&FPlans);
    FSource->ClearGrid();
    TsxGridLoadGuard(*FSource, TsxGridLoadGuard::glpConfig, FSource, QString()).Commit();
  }
  template <typename T>
  T* MakeGrid(QWidget* AParent)
  {
    T* grid = TsxCustomGrid::Create<T>(AParent);
    grid->SetPeriodController(&FController);
    grid->SetPlanController(&FPlans);
    grid->ClearGrid();
    // The callback answers null while no source exists, so after FreeSource adding a copy yields
    // -1 instead of reading a freed control.
    grid->SetOnAddCategoryToAnalytics([this](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) {
      ACategory = FSource ? dynamic_cast<TsxMoneyCategoryRow*>(FSource->RowByAppointment(ACode)) : nullptr;
    });
    return grid;
  }
  void FreeGrid()
  {
    if (!FGrid)
      return;
    // teardown runs before delete, and the pointer is reset so TearDown and later calls skip a
    // grid that a test already freed.
    FGrid->teardown();
    delete FGrid;
    FGrid = nullptr;
  }
  void FreeSource()
  {
    if (!FSource)
      return;
    // Same order as for the grid: teardown, delete, then reset the pointer.
    FSource->teardown();
    delete FSource;
    FSource = nullptr;
  }

  // A category of the source under AParent, with its entity.
  TsxMoneyControlCategoryRow* AddCategory(TsxCustomRow* AParent, const QString& ATitle)
  {
    // The row gets this UUID as its ID, so RowByID on the analytics grid finds a copy by its
    // source's ID.
    const QUuid id = QUuid::createUuid();
    // The code is "C" followed by the first eight characters of the UUID's text, which keeps the
    // categories of one test apart.
    const TsxAppointment appointment{"C" + id.toByteArray(QUuid::Id128).left(8), ATitle};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(FSource->GetRow(FSource->AddNewRow(&appointment, AParent)));
    row->SetID(id);
    row->Loaded();
    return row;
  }
  TsxMoneyControlCategoryRow* AddExpense(const QString& ATitle = QStringLiteral("Продукты"))
  {
    // Expense categories go under the first kind of the source's expenses group.
    return AddCategory(FSource->Expenses()->Kind(0), ATitle);
  }
  void SetSource(TsxCustomRow* ARow, int APeriod, double AValue, bool AIsPlan = false)
  {
    // Writes the fact cell of a period unless AIsPlan picks the plan cell; periods count from 1.
    ARow->GetNode(FSource->Columns()->PeriodCol(APeriod, AIsPlan))->SetValue(AValue);
  }
  // The analytics copy of a source row, added at top level.
  TsxCustomRow* Copy(TsxCustomRow* ASource)
  {
    // A null parent puts the copy at top level; a -1 from the grid, returned when no source row
    // answers the code, becomes nullptr.
    const int index = FGrid->AddCategoryDataRow(ASource->Appointment(), nullptr);
    return index >= 0 ? FGrid->GetRow(index) : nullptr;
  }
  double Value(TsxCustomRow* ARow, int ACol) const { return FGrid->GetGridNode(ACol, ARow->GetIndex())->Value(); }
  double Fact(TsxCustomRow* ARow, int APeriod) const { return Value(ARow, FGrid->Columns()->PeriodFactCol(APeriod)); }
  // The fact column sits right after the plan one: AvgCol() is headed "План" and AvgCol() + 1
  // "Факт", and DeltaCol() pairs the same way.
  double AvgFact(TsxCustomRow* ARow) const { return Value(ARow, FGrid->AvgCol() + 1); }
  double DeltaFact(TsxCustomRow* ARow) const { return Value(ARow, FGrid->DeltaCol() + 1); }

  TsxTestPeriodRelayClass FPeriodRelayClass;
  TsxTestPlanRelayClass FPlanRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  TsxPlanController FPlans;
  TsxSourceControl* FSource = nullptr;
  TsxMoneyAnalyticsGrid* FGrid = nullptr;
};

// --- layout --------------------------------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, FourColumnsFollowTheMoneyControlLayout)
{
  // With twelve periods there are 2 * 12 period columns + 7 fixed + 4 added = 35; AvgCol is 2 * 12
  // + 7 = 31, and DeltaCol follows the average pair at 33.
  ASSERT_EQ(FGrid->ColCount(), 35);
  ASSERT_EQ(FGrid->AvgCol(), 31);
  ASSERT_EQ(FGrid->DeltaCol(), 33);
  EXPECT_EQ(FGrid->AvgColPlan()->Appointment(), QByteArray("Avg:PLAN"));
  EXPECT_EQ(FGrid->AvgColFact()->Appointment(), QByteArray("Avg:FACT"));
  EXPECT_EQ(FGrid->DeltaColPlan()->Appointment(), QByteArray("Avg:PLAN"));
  EXPECT_EQ(FGrid->DeltaColFact()->Appointment(), QByteArray("Avg:FACT"));
  EXPECT_EQ(FGrid->AvgColFact()->Title(), QStringLiteral("В среднем"));
  EXPECT_EQ(FGrid->DeltaColFact()->Title(), QStringLiteral("Изменение"));
  EXPECT_EQ(FGrid->GetGridNode(FGrid->AvgCol(), 1)->Text(), QStringLiteral("План"));
  EXPECT_EQ(FGrid->GetGridNode(FGrid->AvgCol() + 1, 1)->Text(), QStringLiteral("Факт"));
  // Plans are off: only the average fact shows; the change columns are hidden after set-up.
  EXPECT_FALSE(FGrid->AvgColPlan()->Visible());
  EXPECT_TRUE(FGrid->AvgColFact()->Visible());
  EXPECT_FALSE(FGrid->DeltaColPlan()->Visible());
  EXPECT_FALSE(FGrid->DeltaColFact()->Visible());
  EXPECT_FALSE(FGrid->Columns()->AllYearsTotals()->Visible());
  EXPECT_TRUE(FGrid->Columns()->YearTotals()->Visible());
  EXPECT_TRUE(FGrid->DeltaColFact()->NodesValueDisplayOptions().Contains(DVO::ndoShowPositiveSign));

  // No owner's answer, or none for the code: nothing is added.
  const int rows = FGrid->RowCount();
  // No source row carries this code, so the callback answers null and nothing is added, with or
  // without sub-categories.
  EXPECT_EQ(FGrid->AddCategoryDataRow("Overturns:Nothing", nullptr), -1);
  EXPECT_EQ(FGrid->AddCategoryDataRowWithSubs("Overturns:Nothing"), -1);
  FGrid->SetOnAddCategoryToAnalytics(nullptr);
  // With the callback removed, even a real source category cannot be copied.
  EXPECT_EQ(FGrid->AddCategoryDataRow(AddExpense()->Appointment(), nullptr), -1);
  EXPECT_EQ(FGrid->RowCount(), rows);
  // A failure while adding reaches the caller with its message.
  FGrid->SetOnAddCategoryToAnalytics(
    [](const QByteArray&, TsxMoneyCategoryRow*&) { throw EsxException(QStringLiteral("нет категории")); });
  // The exception passes through AddCategoryDataRow unchanged and leaves the row count as it was.
  try {
    FGrid->AddCategoryDataRow("Overturns:Expenses", nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EsxException& E) {
    EXPECT_EQ(QString::fromUtf8(E.what()), QStringLiteral("нет категории"));
  }
  EXPECT_EQ(FGrid->RowCount(), rows);
  // The money control's own groups are found by the codes the analytics view asks for.
  FGrid->SetOnAddCategoryToAnalytics([this](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) {
    // The source stays alive for the rest of this test, so this callback needs no null check.
    ACategory = dynamic_cast<TsxMoneyCategoryRow*>(FSource->RowByAppointment(ACode));
  });
  for (TsxMoneyCategoryRow* group : std::initializer_list<TsxMoneyCategoryRow*>{FSource->Incomes(), FSource->Expenses()}) {
    // Each group is asked for by its Overturns code, and its copy carries the group's own ID.
    const QByteArray code = group == FSource->Incomes() ? "Overturns:Incomes" : "Overturns:Expenses";
    const int index = FGrid->AddCategoryDataRowWithSubs(code);
    ASSERT_GE(index, 0) << code.constData();
    EXPECT_EQ(FGrid->GetRow(index)->ID(), group->ID()) << code.constData();
  }
}

// --- values --------------------------------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, AverageAndChangeOfTheCopiedPeriods)
{
  struct Case
  {
    const char* name;
    std::map<int, double> facts; // period -> value, 0 elsewhere
    double average;
    double change;
  };
  // The average divides the sum by all twelve periods, empty ones included, and the change is the
  // last period minus the first. For example, 10 and 20 give 30 / 12 = 2.5 and 0 - 10 = -10, while
  // 300, 60 and 120 give 480 / 12 = 40 and 120 - 300 = -180.
  const std::vector<Case> cases{
    {"two months of twelve", {{1, 10}, {2, 20}}, 2.5, -10},
    {"first and last month", {{1, 100}, {12, 250}}, 350.0 / 12, 150},
    {"a fall", {{1, 300}, {6, 60}, {12, 120}}, 40, -180},
    {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own source category, so no values carry over between cases.
    TsxMoneyControlCategoryRow* source = AddExpense(QString::fromLatin1(c.name));
    for (const auto& [period, value] : c.facts)
      SetSource(source, period, value);
    TsxCustomRow* copy = Copy(source);
    ASSERT_NE(copy, nullptr) << c.name;
    for (int period = 1; period <= 12; ++period)
      EXPECT_DOUBLE_EQ(Fact(copy, period), c.facts.count(period) ? c.facts.at(period) : 0) << c.name << period;
    EXPECT_DOUBLE_EQ(AvgFact(copy), c.average) << c.name;
    EXPECT_DOUBLE_EQ(DeltaFact(copy), c.change) << c.name;
  }
  // The change shows its sign.
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 100);
  SetSource(source, 12, 250);
  TsxCustomRow* copy = Copy(source);
  // 250 - 100 = 150 is shown with a leading plus because the fact change column has
  // ndoShowPositiveSign.
  EXPECT_EQ(FGrid->GetGridNode(FGrid->DeltaCol() + 1, copy->GetIndex())->Text().left(1), QStringLiteral("+"));

  // Plans average and change the same way.
  SetSource(source, 3, 120, true);
  // With plan cells of 120 in March and 60 in December, the plan average at AvgCol() is 180 / 12 =
  // 15 and the plan change at DeltaCol() is 60 - 0 = 60, since the January plan is empty.
  SetSource(source, 12, 60, true);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->AvgCol()), 15);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->DeltaCol()), 60);
}

TEST_F(MoneyAnalyticsGridTest, OnePeriodAveragesToItsOwnValue)
{
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 1, 31));
  // A single month gives one period: 2 * 1 + 7 + 4 = 13 columns and AvgCol = 2 + 7 = 9.
  ASSERT_EQ(FController.PeriodValuesCount(), 1);
  ASSERT_EQ(FGrid->ColCount(), 2 * 1 + 7 + 4);
  ASSERT_EQ(FGrid->AvgCol(), 9);
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 40);
  TsxCustomRow* copy = Copy(source);
  EXPECT_DOUBLE_EQ(Fact(copy, 1), 40);
  // One period is both first and last, so the average is 40 / 1 = 40 and the change is 40 - 40 =
  // 0.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 40);
  EXPECT_DOUBLE_EQ(DeltaFact(copy), 0);
}

TEST_F(MoneyAnalyticsGridTest, SeveralYearsAreLinkedAfterTheWidthChanged)
{
  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  // This width gives six periods: 2 * 6 + 7 + 4 = 23 columns and AvgCol = 12 + 7 = 19.
  ASSERT_EQ(FGrid->ColCount(), 2 * 6 + 7 + 4);
  ASSERT_EQ(FGrid->AvgCol(), 19);
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 60);
  SetSource(source, 4, 30);
  SetSource(source, 6, 90);
  TsxCustomRow* copy = Copy(source);
  EXPECT_DOUBLE_EQ(Fact(copy, 4), 30);
  // The average is (60 + 30 + 90) / 6 = 30, and the change is period 6 minus period 1, 90 - 60 =
  // 30.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 30);
  EXPECT_DOUBLE_EQ(DeltaFact(copy), 30);

  // And back to one year: the columns and their summands are laid out again.
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
  // The grid lays out its columns for twelve periods again, so AvgCol returns to 31.
  ASSERT_EQ(FGrid->AvgCol(), 31);
  TsxMoneyControlCategoryRow* other = AddExpense();
  SetSource(other, 2, 24);
  SetSource(other, 11, 36);
  TsxCustomRow* again = Copy(other);
  // The average is (24 + 36) / 12 = 5; periods 1 and 12 are both empty, so the change is 0, and
  // the year total is 60.
  EXPECT_DOUBLE_EQ(AvgFact(again), 5);
  EXPECT_DOUBLE_EQ(DeltaFact(again), 0);
  EXPECT_DOUBLE_EQ(Value(again, FGrid->Columns()->YearTotals()->GetIndex()), 60);
}

TEST_F(MoneyAnalyticsGridTest, CopiesFollowLaterChangesOfTheirSource)
{
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 3, 10);
  TsxCustomRow* copy = Copy(source);
  ASSERT_NE(copy, nullptr);
  // The copy's appointment is the source's prefixed with "Analytics:", and it shares the source's
  // ID.
  EXPECT_EQ(copy->Appointment(), QByteArray("Analytics:") + source->Appointment());
  EXPECT_EQ(copy->ID(), source->ID());
  EXPECT_DOUBLE_EQ(Fact(copy, 3), 10);

  SetSource(source, 3, 70);
  SetSource(source, 5, 50);
  // Later writes to the source show in the copy without copying again: 70 + 50 = 120 for the year
  // and 120 / 12 = 10 on average.
  EXPECT_DOUBLE_EQ(Fact(copy, 3), 70);
  EXPECT_DOUBLE_EQ(Fact(copy, 5), 50);
  EXPECT_DOUBLE_EQ(AvgFact(copy), 10);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->Columns()->YearTotals()->GetIndex()), 120);

  // A group with sub-categories: its copy sums the copies of its children once.
  TsxMoneyControlCategoryRow* food = AddExpense(QStringLiteral("Еда"));
  TsxMoneyControlCategoryRow* milk = AddCategory(food, QStringLiteral("Молоко"));
  TsxMoneyControlCategoryRow* bread = AddCategory(food, QStringLiteral("Хлеб"));
  SetSource(milk, 2, 30);
  SetSource(bread, 2, 12);
  SetSource(bread, 4, 6);
  // Adding with sub-categories copies the group and makes one child copy per sub-category.
  const int top = FGrid->AddCategoryDataRowWithSubs(food->Appointment());
  ASSERT_GE(top, 0);
  auto* foodCopy = dynamic_cast<TsxTreeRow*>(FGrid->GetRow(top));
  ASSERT_EQ(foodCopy->ChildRowsCount(), 2);
  // The group's copy sums its children's copies: period 2 is 30 + 12 = 42, period 4 is 6, and the
  // average is 48 / 12 = 4.
  EXPECT_DOUBLE_EQ(Fact(foodCopy, 2), 42);
  EXPECT_DOUBLE_EQ(Fact(foodCopy, 4), 6);
  EXPECT_DOUBLE_EQ(AvgFact(foodCopy), 4);
  SetSource(milk, 4, 18);
  // A later write to a child reaches the group: period 4 becomes 6 + 18 = 24, the year 30 + 12 + 6
  // + 18 = 66 and the average 66 / 12 = 5.5.
  EXPECT_DOUBLE_EQ(Fact(foodCopy, 4), 24);
  EXPECT_DOUBLE_EQ(AvgFact(foodCopy), 5.5);
  EXPECT_DOUBLE_EQ(Value(foodCopy, FGrid->Columns()->YearTotals()->GetIndex()), 66);
}

TEST_F(MoneyAnalyticsGridTest, EitherGridMayGoFirst)
{
  // The source goes first: the copy keeps no link to its cells.
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 10);
  TsxCustomRow* copy = Copy(source);
  // One value of 10 over twelve periods averages 10 / 12; adding 30 in December makes the change
  // 30 - 10 = 20 and the year 40.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 10.0 / 12);
  SetSource(source, 12, 30);
  EXPECT_DOUBLE_EQ(DeltaFact(copy), 20);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->Columns()->YearTotals()->GetIndex()), 40);
  FreeSource();
  // After the source is freed, every cell of the copy, derived ones included, reads 0.
  EXPECT_DOUBLE_EQ(Fact(copy, 1), 0);
  EXPECT_DOUBLE_EQ(AvgFact(copy), 0);
  EXPECT_DOUBLE_EQ(DeltaFact(copy), 0);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->Columns()->YearTotals()->GetIndex()), 0);
  FGrid->ClearGridData();
  // Cleared data leave two rows, the same count the random test below expects when there are no
  // copies.
  EXPECT_EQ(FGrid->RowCount(), 2);

  // The analytics grid goes first: the source's cells keep no link to it.
  MakeSource();
  TsxMoneyControlCategoryRow* again = AddExpense();
  ASSERT_NE(Copy(again), nullptr);
  FreeGrid();
  // With the grid gone, writing to the source still updates the source's own year total to 25.
  SetSource(again, 1, 25);
  EXPECT_DOUBLE_EQ(FSource->GetGridNode(FSource->Columns()->YearTotals()->GetIndex(), again->GetIndex())->Value(), 25);

  // Cleared data let go of their sources too.
  FGrid = MakeGrid<TsxMoneyAnalyticsGrid>(FParent.get());
  ASSERT_NE(Copy(again), nullptr);
  FGrid->ClearGridData();
  // Clearing data keeps the column layout of 35 columns with AvgCol at 31.
  EXPECT_EQ(FGrid->ColCount(), 35);
  EXPECT_EQ(FGrid->AvgCol(), 31);
  SetSource(again, 1, 35);
  FreeGrid();
  SetSource(again, 2, 5);
  // Both writes, one made while the grid is alive and one after it is freed, reach the source's
  // total: 35 + 5 = 40.
  EXPECT_DOUBLE_EQ(FSource->GetGridNode(FSource->Columns()->YearTotals()->GetIndex(), again->GetIndex())->Value(), 40);
}

TEST_F(MoneyAnalyticsGridTest, HoldingsBringTheirOpeningRest)
{
  // The portfolio is not among the fixture's grids: it uses only the period controller and is
  // deleted by the test itself.
  auto* portfolio = TsxCustomGrid::Create<TsxSourcePortfolio>(FParent.get());
  portfolio->SetPeriodController(&FController);
  portfolio->ClearGrid();
  const TsxAppointment appointment{"Deposit", QStringLiteral("Вклад")};
  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewCustomRow(&sxNewRow<TsxPortfolioCategoryRow>, &appointment, nullptr)));
  ASSERT_NE(holding, nullptr);
  TsxPortfolioControlGridColumns* columns = portfolio->PortfolioColumns();
  holding->GetNode(columns->Incoming_RestsSum()->GetIndex())->SetValue(500);
  holding->GetNode(columns->Incoming_RestsSumPlan()->GetIndex())->SetValue(300);
  holding->GetNode(columns->PeriodFactCol(2))->SetValue(700);
  FGrid->SetOnAddCategoryToAnalytics(
    [holding](const QByteArray&, TsxMoneyCategoryRow*& ACategory) { ACategory = holding; });

  TsxCustomRow* copy = Copy(holding);
  ASSERT_NE(copy, nullptr);
  TsxMoneyControlGridColumns* own = FGrid->Columns();
  EXPECT_DOUBLE_EQ(Fact(copy, 2), 700);
  // The holding's opening rests, fact and plan, appear in the copy's incoming totals columns.
  EXPECT_DOUBLE_EQ(Value(copy, own->IncomingTotals()->GetIndex()), 500);
  EXPECT_DOUBLE_EQ(Value(copy, own->IncomingTotalsPlan()->GetIndex()), 300);
  // The all-years total adds the opening rest to the period facts: 500 + 700 = 1200.
  EXPECT_DOUBLE_EQ(Value(copy, own->AllYearsTotals()->GetIndex()), 1200);

  // The portfolio goes first: the copy's cells keep no link to its holding.
  portfolio->teardown();
  delete portfolio;
  // Once the portfolio is deleted, the copy reads 0 in the period, incoming and all-years columns.
  EXPECT_DOUBLE_EQ(Fact(copy, 2), 0);
  EXPECT_DOUBLE_EQ(Value(copy, own->IncomingTotals()->GetIndex()), 0);
  EXPECT_DOUBLE_EQ(Value(copy, own->AllYearsTotals()->GetIndex()), 0);
}

// --- averages and the grid's own visibility ------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, AveragesFollowTheGridsOwnVisibilityAndUpdateBrackets)
{
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 24);
  TsxCustomRow* copy = Copy(source);
  // The window that holds the grid was never shown: the grid's own flag is what counts.
  ASSERT_FALSE(FParent->isVisible());
  // The average is 24 / 12 = 2 while the grid's own visibility flag is on.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 2);

  FGrid->BeginUpdate();
  SetSource(source, 2, 12);
  // Inside an update bracket the average reads 0; EndUpdate brings it to (24 + 12) / 12 = 3.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 0);
  FGrid->EndUpdate();
  EXPECT_DOUBLE_EQ(AvgFact(copy), 3);

  FGrid->setVisible(false);
  // A hidden grid reads 0 as the average, and showing it again brings back 3.
  EXPECT_DOUBLE_EQ(AvgFact(copy), 0);
  FGrid->setVisible(true);
  EXPECT_DOUBLE_EQ(AvgFact(copy), 3);
}

// --- rows ----------------------------------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, HiddenSourcesAndRegroupedSubcategories)
{
  TsxMoneyControlCategoryRow* shown = AddExpense(QStringLiteral("Кафе"));
  TsxMoneyControlCategoryRow* byUser = AddExpense(QStringLiteral("Такси"));
  // This row is hidden by the user's setting, unlike the next row, which is hidden through
  // SetVisible.
  byUser->UserConfig()->SetHidden(true);
  TsxMoneyControlCategoryRow* invisible = AddExpense(QStringLiteral("Прочее"));
  invisible->SetVisible(false);

  std::vector<int> added;
  std::vector<int> removed;
  // The callbacks record the index of each row added or removed, so the counts can be checked.
  FGrid->SetOnRowAdded([&](QObject*, int ARow) { added.push_back(ARow); });
  FGrid->SetOnRowRemoved([&](QObject*, int ARow) { removed.push_back(ARow); });
  EXPECT_TRUE(Copy(shown)->Visible());
  auto* hiddenCopy = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Copy(byUser));
  // The copy takes over the user's hidden setting and is not visible.
  EXPECT_FALSE(hiddenCopy->Visible());
  EXPECT_TRUE(hiddenCopy->UserConfig()->Hidden());
  EXPECT_FALSE(Copy(invisible)->Visible());
  // All three copies are reported as added, whether they are visible or not.
  EXPECT_EQ(added.size(), 3u);
  // Analytics rows have no row menu.
  EXPECT_FALSE(hiddenCopy->GetNode(0)->HasButton(TsxVisualNodeButton::nbnMenu));

  // Once hidden-by-user rows are shown, a new copy of the same source is visible and its own
  // setting is not hidden.
  FGrid->SetShowHiddenByUserRows(true);
  auto* shownCopy = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Copy(byUser));
  EXPECT_TRUE(shownCopy->Visible());
  EXPECT_FALSE(shownCopy->UserConfig()->Hidden());
  EXPECT_TRUE(byUser->UserConfig()->Hidden()); // the source keeps its own setting
  // A row hidden through SetVisible stays hidden either way.
  EXPECT_FALSE(Copy(invisible)->Visible());

  // A tag row stands for a tag, not a category: its copy is always hidden.
  const TsxAppointment tagCode{"Tag", QStringLiteral("Метка")};
  TsxCustomRow* tag = FSource->GetRow(FSource->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &tagCode, shown));
  ASSERT_NE(tag, nullptr);
  EXPECT_FALSE(Copy(tag)->Visible());

  // Deleting a copy reports one removal.
  FGrid->DeleteRow(shownCopy->GetIndex());
  EXPECT_EQ(removed.size(), 1u);

  // Sub-categories placed under another parent drop that parent's title from theirs.
  FreeGrid();
  // A new grid replaces the fixture's grid, and FGrid points to it so TearDown frees it.
  auto* grid = MakeGrid<TsxRegroupingGrid>(FParent.get());
  FGrid = grid;
  TsxMoneyControlCategoryRow* leisure = AddExpense(QStringLiteral("Отдых"));
  TsxMoneyControlCategoryRow* trips = AddExpense(QStringLiteral("Поездки"));
  TsxMoneyControlCategoryRow* sea = AddCategory(trips, QStringLiteral("отдых - Море"));
  AddCategory(trips, QStringLiteral("Горы"));
  // The copy of "Отдых" becomes the parent for every sub-category added from here on.
  grid->Parent = dynamic_cast<TsxMoneyCategoryRow*>(Copy(leisure));
  const int top = grid->AddCategoryDataRowWithSubs(trips->Appointment());
  ASSERT_GE(top, 0);
  // Both sub-categories of "Поездки" land under the copy of "Отдых".
  ASSERT_EQ(grid->Parent->ChildRowsCount(), 2);
  // "отдых - Море" loses its "отдых - " start, which matches the parent title "Отдых", while
  // "Горы" has no such start to drop.
  EXPECT_EQ(grid->Parent->ChildRow(0)->Title(), QStringLiteral("Море"));
  EXPECT_EQ(grid->Parent->ChildRow(1)->Title(), QStringLiteral("Горы"));
  // The shortened title stays with the copy: the category keeps its own.
  EXPECT_EQ(sea->Title(), QStringLiteral("отдых - Море"));
}

// --- a new operation from a cell -----------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, NewOperationIsDatedInsideTheCellsPeriod)
{
  // The clock is fixed at 15 June 2024, so June is the current period, March a past one and
  // September a future one.
  sxClock::SetFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
  const TDateTime given = Date(2024, 6, 3);
  // The owner's date is used only for a cell in the current period.
  FGrid->SetOnGetDateForNewOperation([given](QObject*, TsxMoneyOperationInfo*) { return given; });
  TsxMoneyControlCategoryRow* source = AddExpense();
  source->SetOperationsType(MOT::mtpExpenses);
  TsxCustomRow* copy = Copy(source);
  TsxMoneyControlGridColumns* columns = FGrid->Columns();

  struct Case
  {
    const char* name;
    int col;
    TDateTime date;
    bool isPlan;
  };
  // A past period's cell dates the operation on its last day, a future period's cell on its first
  // day, and the current period's cell with the owner's date; a plan cell also marks the operation
  // as planned.
  const std::vector<Case> cases{
    {"March fact", columns->PeriodFactCol(3), Date(2024, 3, 31), false},
    {"September fact", columns->PeriodFactCol(9), Date(2024, 9, 1), false},
    {"June fact", columns->PeriodFactCol(6), given, false},
    {"March plan", columns->PeriodPlanCol(3), Date(2024, 3, 31), true},
  };
  for (const Case& c : cases) {
    // Focus moves to the cell before its info is read.
    FGrid->SetFocusedNode(c.col, copy->GetIndex());
    TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
    FGrid->GetCategoryInfoByNode(FGrid->GetGridNode(c.col, copy->GetIndex()), info);
    // The category ID and the operation type come from the copy's source.
    EXPECT_EQ(info.CategoryID, source->ID()) << c.name;
    EXPECT_EQ(info.OperationType, MOT::mtpExpenses) << c.name;
    EXPECT_DOUBLE_EQ(info.OperationDate, c.date) << c.name;
    EXPECT_EQ(info.IsPlan, c.isPlan) << c.name;
  }

  // The owner has the last word.
  FGrid->SetOnGetCategoryInfoByNode(
    [](QObject*, TsxCustomNode*, TsxMoneyOperationInfo* AInfo) { AInfo->OperationType = MOT::mtpIncomes; });
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  FGrid->GetCategoryInfoByNode(FGrid->GetGridNode(columns->PeriodFactCol(3), copy->GetIndex()), info);
  EXPECT_EQ(info.OperationType, MOT::mtpIncomes);
}

// --- entities ------------------------------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, RowGoesOnceItsDeletedEntitysNoticeIsProcessed)
{
  TsxMoneyControlCategoryRow* source = AddExpense();
  SetSource(source, 1, 10);
  TsxCustomRow* copy = Copy(source);
  const QUuid id = source->ID();
  std::vector<int> removed;
  FGrid->SetOnRowRemoved([&](QObject*, int ARow) { removed.push_back(ARow); });
  const int rows = FGrid->RowCount();

  // Deleting the source row deletes its entity; the copy goes from the message queue.
  FSource->DeleteRow(source->GetIndex());
  ASSERT_EQ(FGrid->RowByID(id), copy);
  EXPECT_DOUBLE_EQ(Fact(copy, 1), 0);
  EXPECT_DOUBLE_EQ(Value(copy, FGrid->Columns()->YearTotals()->GetIndex()), 0);
  // Processing the posted notice removes the copy, leaving one row fewer and one removal reported.
  QCoreApplication::sendPostedEvents(FGrid, 0);
  EXPECT_EQ(FGrid->RowByID(id), nullptr);
  EXPECT_EQ(FGrid->RowCount(), rows - 1);
  EXPECT_EQ(removed.size(), 1u);

  // Notices that name no row of the grid change nothing.
  TsxMoneyControlCategoryRow* other = AddExpense();
  ASSERT_NE(Copy(other), nullptr);
  // These are a text that is not a GUID, the null GUID, and a fresh GUID that names no row.
  const QByteArray texts[] = {"not a GUID", sxGUIDRoutines::GUIDToAnsiString(QUuid()),
                              sxGUIDRoutines::GUIDToAnsiString(QUuid::createUuid())};
  for (const QByteArray& text : texts)
    QCoreApplication::postEvent(FGrid, new TsxEntityDeletedMessage(text));
  QCoreApplication::sendPostedEvents(FGrid, 0);
  EXPECT_EQ(FGrid->RowCount(), rows);

  // A renamed entity renames the copy.
  std::vector<int> renamed;
  FGrid->SetOnAnalyticsCategoryTitleChanged([&](QObject*, int ARow) { renamed.push_back(ARow); });
  // The entity is taken from the source's repository by the category's ID.
  std::shared_ptr<IsxEntity> entity = FSource->EntityRepository()->Get(other->ID());
  ASSERT_NE(entity, nullptr);
  AsTestEntity(entity)->Title = QStringLiteral("Бакалея");
  // Announcing the changed properties renames the copy and raises the title-changed callback.
  FSource->EntityRepository()->EntityPropertiesChanged(nullptr, entity);
  EXPECT_EQ(FGrid->RowByID(other->ID())->Title(), QStringLiteral("Бакалея"));
  EXPECT_FALSE(renamed.empty());

  // Without a parent window nothing is posted: the row stays.
  FreeGrid();
  FGrid = MakeGrid<TsxMoneyAnalyticsGrid>(nullptr);
  ASSERT_NE(Copy(other), nullptr);
  const int alone = FGrid->RowCount();
  FSource->DeleteRow(other->GetIndex());
  QCoreApplication::sendPostedEvents(FGrid, 0);
  EXPECT_EQ(FGrid->RowCount(), alone);
}

// --- plans ---------------------------------------------------------------------------------

TEST_F(MoneyAnalyticsGridTest, PlanColumnsShowWithPlans)
{
  TsxMoneyControlCategoryRow* source = AddExpense();
  ASSERT_NE(Copy(source), nullptr);
  TsxVisualCol* yearPlan = FGrid->Columns()->YearTotalsPlan();
  TsxVisualCol* yearFact = FGrid->Columns()->YearTotals();
  // With plans off, the fact average and year columns are indented by 10.
  EXPECT_EQ(FGrid->AvgColFact()->FixedIndentX(), 10);
  EXPECT_EQ(yearFact->FixedIndentX(), 10);

  // Turning plans on shows the plan average and plan year columns, each with a header node
  // spanning one column, and drops the fact indent to 0.
  FPlans.SetShowPlan(true);
  EXPECT_TRUE(FGrid->AvgColPlan()->Visible());
  EXPECT_FALSE(FGrid->DeltaColPlan()->Visible()); // its fact twin stays hidden
  EXPECT_TRUE(yearPlan->Visible());
  EXPECT_EQ(FGrid->AvgColPlan()->GetNode(0)->ColSpan(), 1);
  EXPECT_EQ(yearPlan->GetNode(0)->ColSpan(), 1);
  EXPECT_EQ(FGrid->AvgColFact()->FixedIndentX(), 0);
  EXPECT_EQ(yearFact->FixedIndentX(), 0);

  FPlans.SetShowPlan(false);
  EXPECT_FALSE(FGrid->AvgColPlan()->Visible());
  EXPECT_FALSE(yearPlan->Visible());
  // With plans off again, the plan header spans no column and the fact columns take the plan
  // columns' indent.
  EXPECT_EQ(FGrid->AvgColPlan()->GetNode(0)->ColSpan(), 0);
  EXPECT_EQ(FGrid->AvgColFact()->FixedIndentX(), FGrid->AvgColPlan()->FixedIndentX());
  EXPECT_EQ(yearFact->FixedIndentX(), yearPlan->FixedIndentX());
}

// --- a random sequence against the source values --------------------------------------------

TEST_F(MoneyAnalyticsGridTest, RandomEditsKeepEveryCopyInStepWithItsSource)
{
  // Holds the expected state of one source category: its row, its twelve facts, and whether it has
  // been copied.
  struct Source
  {
    TsxMoneyControlCategoryRow* row;
    std::vector<double> facts; // periods 1..12 at 0..11
    bool copied;
  };
  std::vector<Source> sources;
  // The fixed seed makes the sequence of steps repeatable.
  std::mt19937 random(20240620);
  // Returns a uniform index in 0..ACount - 1.
  auto pick = [&](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
  auto edit = [&](Source& ASource) {
    const int period = 1 + pick(12);
    // Values run from -100 to 100, so negative values and zero are covered too.
    const double value = pick(201) - 100;
    SetSource(ASource.row, period, value);
    // The expected values mirror every write, with period p stored at index p - 1.
    ASource.facts[static_cast<std::size_t>(period - 1)] = value;
  };
  const int yearTotals = FGrid->Columns()->YearTotals()->GetIndex();

  for (int step = 0; step < 300; ++step) {
    // The first step always adds a source; later steps pick one of six actions, and edits own two
    // of them.
    const int action = sources.empty() ? 0 : pick(6);
    // Once there are twelve sources, action 0 does nothing.
    if (action == 0 && sources.size() < 12) {
      sources.push_back({AddExpense(QStringLiteral("Категория %1").arg(step)), std::vector<double>(12, 0), false});
    } else if (action == 1 || action == 2) {
      edit(sources[static_cast<std::size_t>(pick(static_cast<int>(sources.size())))]);
    } else if (action == 3) {
      Source& source = sources[static_cast<std::size_t>(pick(static_cast<int>(sources.size())))];
      // Each source is copied at most once, so a source maps to one copy and the row count stays
      // at 2 plus the copies.
      if (!source.copied)
        source.copied = Copy(source.row) != nullptr;
    } else if (action == 4) {
      // Edits inside an update bracket show once it ends.
      FGrid->BeginUpdate();
      edit(sources[static_cast<std::size_t>(pick(static_cast<int>(sources.size())))]);
      FGrid->EndUpdate();
    } else if (action == 5) {
      const auto at = sources.begin() + pick(static_cast<int>(sources.size()));
      // Deleting the source and processing the posted notice removes its copy, if it has one,
      // before the record is erased.
      FSource->DeleteRow(at->row->GetIndex());
      QCoreApplication::sendPostedEvents(FGrid, 0);
      sources.erase(at);
    }

    int copies = 0;
    for (const Source& source : sources) {
      TsxCustomRow* copy = FGrid->RowByID(source.row->ID());
      // A copy exists for just the sources marked as copied.
      ASSERT_EQ(copy != nullptr, source.copied) << "step " << step;
      if (!copy)
        continue;
      ++copies;
      double sum = 0;
      for (int period = 1; period <= 12; ++period) {
        const double expected = source.facts[static_cast<std::size_t>(period - 1)];
        ASSERT_DOUBLE_EQ(Fact(copy, period), expected) << "step " << step << " period " << period;
        sum += expected;
      }
      // The year total is the sum of the twelve facts, the average is that sum over 12, and the
      // change is December minus January.
      ASSERT_DOUBLE_EQ(Value(copy, yearTotals), sum) << "step " << step;
      ASSERT_DOUBLE_EQ(AvgFact(copy), sum / 12) << "step " << step;
      ASSERT_DOUBLE_EQ(DeltaFact(copy), source.facts[11] - source.facts[0]) << "step " << step;
    }
    // Two rows besides the copies, as after ClearGridData above.
    ASSERT_EQ(FGrid->RowCount(), 2 + copies) << "step " << step;
  }
}

} // namespace
