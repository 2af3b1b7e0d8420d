// The portfolio's column set and rows: the 75 fixed columns with their codes, titles and looks,
// a plan and a fact column per period (rebuilt when the number of periods changes), the named
// columns and totals, the value handlers asked for by name, the holding rows' node accessors
// and values object, the deposit options and the link between a holding and its entity.

#include "core/sxDateRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxEntityRepository.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "sxTestEntity.h"
#include "sxTestPortfolioGrid.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace sxTest;

namespace {

using CFP = TsxCategoryRowConfigProperty;
using DVO = TsxDecimalValueDisplayOption;
using NVT = TsxNodeValueType;
using PVH = TsxPortfolioValueHandler;
using Columns = TsxPortfolioControlGridColumns;

// --- a portfolio-like grid: header rows, the fixed columns and the period columns ----------

class TestPortfolioGrid : public sxTest::TsxTestPortfolioGrid, public IsxEntityInstanceOwner
{
public:
  using TsxTestPortfolioGrid::TsxTestPortfolioGrid;

  // IsxPeriodical: the number of periods changed, so the period columns follow.
  void PeriodWidthChanged(QObject*, int) override
  {
    // Resizes the grid to the count the period columns need before the column set is set up again,
    // so that the setup finds the new columns to code, title and hide, and rebinds the fixed
    // columns by their codes. The second argument is not read; the count comes from the controller
    // alone.
    SetColCount(PeriodColCount());
    FColumns->SetupColumns();
  }

  // Records the ID of each entity the grid is told was deleted, in order, so the entity tests can
  // check both that the report came and which row's ID it carried.
  void EntityDeleted(const QUuid& AID) override { Deleted.push_back(AID); }

  // Builds a row of type T through sxNewRow<T> from a code and a title, under AParent or at the
  // top level when AParent is null. Each row added here gets a fresh ID, which the entity fixture
  // uses as the repository key.
  template <typename T = TsxPortfolioCategoryRow>
  T* Add(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent = nullptr)
  {
    // The appointment lives only for this call; AddNewCustomRow receives it by pointer while it
    // builds the row.
    const TsxAppointment appointment{ACode, ATitle};
    // dynamic_cast yields null when the new row is not a T; the caller then gets null, and no ID
    // is set.
    auto* row = dynamic_cast<T*>(GetRow(AddNewCustomRow(&sxNewRow<T>, &appointment, AParent)));
    if (row)
      row->SetID(QUuid::createUuid());
    return row;
  }

  // IDs in the order EntityDeleted received them; empty until some deletion reaches the grid.
  std::vector<QUuid> Deleted;
};

// Gives every test a parent widget, a controller for a year of twelve months, and a portfolio grid
// built on them; more grids can be made through NewGrid.
class PortfolioFixture : public testing::Test
{
protected:
  // The main grid is bound to FController, so it carries the period columns as well as the fixed
  // ones.
  void SetUp() override { FGrid = NewGrid(&FController); }
  // Tears down each grid that NewGrid made, including any extra grid a test created, not only
  // FGrid.
  void TearDown() override
  {
    for (TestPortfolioGrid* grid : FGrids)
      grid->teardown();
  }

  // The controller is set before ClearGrid builds the default structure, so the period columns can
  // be made from it. With a null controller the grid ends up with only column 0 and the 75 fixed
  // columns.
  TestPortfolioGrid* NewGrid(TsxPeriodController* AController)
  {
    TestPortfolioGrid* grid = TsxCustomGrid::Create<TestPortfolioGrid>(FParent.get());
    FGrids.push_back(grid);
    grid->SetPeriodController(AController);
    grid->ClearGrid(); // builds the default structure
    return grid;
  }
  // The portfolio column set of the main grid; every named-column and period lookup in the tests
  // goes through it.
  Columns* Cols() const { return FGrid->PortfolioColumns(); }
  // A column's code is its appointment; period columns carry codes such as PERIOD:PLAN:1.
  QByteArray Code(int AIndex) const { return FGrid->GetCol(AIndex)->Appointment(); }

  // The parent widget of every grid made through NewGrid.
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController; // 2024, twelve months
  // Every grid NewGrid made, kept so that TearDown can reach the extra ones too.
  std::vector<TestPortfolioGrid*> FGrids;
  TestPortfolioGrid* FGrid = nullptr;
};

// --- the fixed columns -----------------------------------------------------------------------

struct FixedColumnCase
{
  // Grid column index. Column 0 is not a fixed column and has no case in the table.
  int Index;
  // The appointment of the column, and also the name it is found by through ColumnProperty.
  const char* Code;
  const char* Title; // null: the code itself
  // True when the column is expected to be hidden once setup is done.
  bool Hidden;
};

// The grid's fixed columns as the user knows them, written out apart from the column table.
const FixedColumnCase FixedColumnCases[] = {
  {1, "CurrentValue", "Остаток", true},
  {2, "Yield", "%", false},
  {3, "Currency", "Валюта", true},
  {4, "Rate", "Текущий курс/цена", false},
  {5, "BringInAmountPlan", "Пополнение / покупка#13кол-во", true},
  {6, "BringInPlan", "Пополнение / покупка#13сумма", true},
  {7, "BringInAmount", "Пополнение / покупка#13кол-во", false},
  {8, "BringIn", "Пополнение / покупка#13сумма", false},
  {9, "AccumulatedInterestPlan", "Начисленный доход#13кол-во", true},
  {10, "AccumulatedInterestSumPlan", "Начисленный доход#13сумма", true},
  {11, "AccumulatedInterest", "Начисленный доход#13кол-во", false},
  {12, "AccumulatedInterestSum", "Начисленный доход#13сумма", true},
  {13, "BringOutAmountPlan", "Списание / продажа#13кол-во", true},
  {14, "BringOutPlan", "Списание / продажа#13сумма", true},
  {15, "BringOutAmount", "Списание / продажа#13кол-во", false},
  {16, "BringOut", "Списание / продажа#13сумма", false},
  {17, "AccumulatedFeePlan", "Оплаченные издержки#13кол-во", true},
  {18, "AccumulatedFeeSumPlan", "Оплаченные издержки#13сумма", true},
  {19, "AccumulatedFee", "Оплаченные издержки#13кол-во", false},
  {20, "AccumulatedFeeSum", "Оплаченные издержки#13сумма", true},
  {21, "CurrentAmountPlan", "Текущий остаток#13кол-во", true},
  {22, "CurrentSumPlan", "Текущий остаток#13сумма", true},
  {23, "CurrentAmount", "Текущий остаток#13кол-во", false},
  {24, "CurrentSum", "Текущий остаток#13сумма", false},
  {25, "CurrentYield", "Доходность текущего остатка#13сумма", false},
  {26, "CurrentPercentage", "Доходность текущего остатка#13%", false},
  {27, "CurrentPercentageAnnual", "Доходность текущего остатка#13% годовых", false},
  {28, "PotentialYield", "Оценка потенциала доходности#13сумма", true},
  {29, "PotentialPercentage", "Оценка потенциала доходности#13%", true},
  {30, "PotentialPercentageAnnual", "Оценка потенциала доходности#13% годовых", true},
  {31, "StatedProfit", "Извлеченная прибыль#13сумма", false},
  {32, "StatedPercentage", "Извлеченная прибыль#13%", false},
  {33, "StatedPercentageAnnual", "Извлеченная прибыль#13% годовых", false},
  {34, "ClosedBringIn", "Сумма закрытой позиции", true},
  {35, "ClosedBringInAmount", "Количество закрытой позиции", true},
  {36, "CapitalizedAmountPlan", "Капитализированный доход, кол-во", true},
  {37, "CapitalizedAmount", "Капитализированный доход, кол-во", true},
  {38, "StatedResultSum", "Зафиксированный результат, сумма", true},
  {39, "ComputedStatedPercentageAnnual", nullptr, true},
  {40, "Incoming_BringIn", nullptr, true},
  {41, "Incoming_BringInAmount", nullptr, true},
  {42, "Incoming_Interest", nullptr, true},
  {43, "Incoming_BringOut", nullptr, true},
  {44, "Incoming_BringOutAmount", nullptr, true},
  {45, "Incoming_Fee", nullptr, true},
  {46, "Incoming_CapitalizedAmount", nullptr, true},
  {47, "Incoming_StatedResultSum", nullptr, true},
  {48, "Incoming_Rests", nullptr, true},
  {49, "Incoming_RestsSum", nullptr, true},
  {50, "Incoming_BringInPlan", nullptr, true},
  {51, "Incoming_BringInAmountPlan", nullptr, true},
  {52, "Incoming_InterestPlan", nullptr, true},
  {53, "Incoming_BringOutPlan", nullptr, true},
  {54, "Incoming_BringOutAmountPlan", nullptr, true},
  {55, "Incoming_FeePlan", nullptr, true},
  {56, "Incoming_CapitalizedAmountPlan", nullptr, true},
  {57, "Incoming_RestsPlan", nullptr, true},
  {58, "Incoming_RestsSumPlan", nullptr, true},
  {59, "Following_BringIn", nullptr, true},
  {60, "Following_BringInAmount", nullptr, true},
  {61, "Following_Interest", nullptr, true},
  {62, "Following_BringOut", nullptr, true},
  {63, "Following_BringOutAmount", nullptr, true},
  {64, "Following_Fee", nullptr, true},
  {65, "Following_CapitalizedAmount", nullptr, true},
  {66, "Following_StatedResultSum", nullptr, true},
  {67, "Following_Rests", nullptr, true},
  {68, "Following_BringInPlan", nullptr, true},
  {69, "Following_BringInAmountPlan", nullptr, true},
  {70, "Following_InterestPlan", nullptr, true},
  {71, "Following_BringOutPlan", nullptr, true},
  {72, "Following_BringOutAmountPlan", nullptr, true},
  {73, "Following_FeePlan", nullptr, true},
  {74, "Following_CapitalizedAmountPlan", nullptr, true},
  {75, "Following_RestsPlan", nullptr, true},
};

TEST_F(PortfolioFixture, FixedColumnsCarryTheirCodesTitlesAndVisibility)
{
  // Guards the table itself: 75 cases for the indices 1 to 75, so that no fixed column goes
  // unchecked.
  ASSERT_EQ(std::size(FixedColumnCases), std::size_t(75));
  for (const FixedColumnCase& c : FixedColumnCases) {
    SCOPED_TRACE(c.Code);
    TsxCustomCol* col = FGrid->GetCol(c.Index);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->Appointment(), QByteArray(c.Code));
    // A case with a null title expects the stored title to be the code itself, read as Latin-1.
    EXPECT_EQ(col->StoredTitle(), c.Title ? QString::fromUtf8(c.Title) : QString::fromLatin1(c.Code));
    // Visibility here is the state straight after setup, before any default configuration is
    // applied.
    EXPECT_EQ(col->Visible(), !c.Hidden);
    // Every fixed column is the property of its own name.
    EXPECT_EQ(Cols()->ColumnProperty(c.Code), col);
  }
  // The interface names the same columns.
  EXPECT_EQ(Cols()->Currency(), FGrid->GetCol(3));
  // The last fixed column, by name; the period columns begin right after it.
  EXPECT_EQ(Cols()->Following_RestsPlan(), FGrid->GetCol(75));
  // A column whose title is only its code still has its own named accessor.
  EXPECT_EQ(Cols()->ComputedStatedPercentageAnnual(), FGrid->GetCol(39));
}

// The look each column is expected to take once SetDefaultConfig has run.
struct LookCase
{
  const char* Code;
  // The expected Readonly state; for example BringIn and Incoming_Rests stay editable.
  bool ReadOnly;
  std::uint32_t Color; // 0: not coloured
  // The kind of value the column's nodes hold; for example Currency is text and Rate is a quote.
  NVT ValueType;
  // The exact set of display options expected; a set with one option too many or too few fails the
  // check.
  TsxDecimalValueDisplayOptions Options;
  int LeftBorder; // 0: the column's own border of 1
  // Read the same way as LeftBorder: 0 means a width of 1.
  int RightBorder;
  // Expected FixedIndentX exactly; among these cases only CurrentYield has an indent other than 0.
  int Indent;
  int DefaultWidth; // the least after the default configuration; 80 for the common width
};

TEST_F(PortfolioFixture, ColumnsTakeTheirLooksAndDefaultWidths)
{
  // Option sets shared by several cases. Each of them hides zeros, and the percent sets add a
  // percent sign.
  const TsxDecimalValueDisplayOptions Zero{DVO::ndoHideZero};
  const TsxDecimalValueDisplayOptions Percent{DVO::ndoHideZero, DVO::ndoPercentSign};
  const TsxDecimalValueDisplayOptions SignedPercent{DVO::ndoHideZero, DVO::ndoShowPositiveSign, DVO::ndoPercentSign};
  // For example CurrentSum expects a left border of 1 and a right border of 2, and CurrentYield
  // expects a left border of 2 with an indent of 8.
  const LookCase cases[] = {
    {"Yield", false, 0xD9FFFF, NVT::ndvNumeric, SignedPercent, 0, 0, 0, 30},
    {"Currency", true, 0xD9FFFF, NVT::ndvText, Zero, 0, 0, 0, 40},
    {"Rate", true, 0xD9FFFF, NVT::ndvQuote, {DVO::ndoHideZero, DVO::ndoHideOne}, 0, 0, 0, 60},
    {"BringIn", false, 0, NVT::ndvNumeric, Zero, 0, 0, 0, 80},
    {"CurrentAmount", true, 0xD9FFFF, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoHighlightNegative}, 0, 0, 0, 80},
    {"CurrentSum", true, 0xD9FFFF, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoHighlightNegative}, 0, 2, 0, 80},
    {"CurrentYield", true, 0xD9FFFF, NVT::ndvNumeric, Zero, 2, 0, 8, 100},
    {"CurrentPercentage", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 0, 0, 50},
    {"CurrentPercentageAnnual", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 0, 0, 70},
    {"PotentialYield", true, 0xD9FFFF, NVT::ndvNumeric, Zero, 2, 0, 0, 100},
    {"PotentialPercentage", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 0, 0, 50},
    {"PotentialPercentageAnnual", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 0, 0, 70},
    {"StatedProfit", true, 0x9CFFFF, NVT::ndvNumeric, Zero, 2, 0, 0, 100},
    {"StatedPercentage", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 0, 0, 50},
    {"StatedPercentageAnnual", true, 0xD9FFFF, NVT::ndvNumeric, Percent, 0, 2, 0, 70},
    {"ClosedBringIn", true, 0, NVT::ndvNumeric, Zero, 0, 0, 0, 80},
    {"ComputedStatedPercentageAnnual", true, 0, NVT::ndvNumeric, Zero, 0, 0, 0, 80},
    {"Incoming_Rests", false, 0, NVT::ndvNumeric, Zero, 0, 0, 0, 80},
  };
  // Until the default configuration every value column has the common width.
  for (int c = 1; c < FGrid->ColCount(); ++c)
    EXPECT_EQ(FGrid->GetCol(c)->Width(), 80) << c;
  // Applies the looks and widths of the default configuration to every column; the loop just above
  // checks the widths before this call.
  Cols()->SetDefaultConfig();
  // For example Yield has a table width of 30; if it is shown and its header texts need 45, then
  // 45 is expected, while a hidden column keeps exactly its table width.
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.Code);
    // Looks the column up by its code, so the order of the cases does not matter.
    TsxVisualCol* col = Cols()->ColumnProperty(c.Code);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->Readonly(), c.ReadOnly);
    // A case colour of 0 means the column takes its parent's colour, which is checked through
    // ParentColor rather than by a value.
    if (c.Color != 0)
      EXPECT_EQ(col->Color(), c.Color);
    else
      EXPECT_TRUE(col->ParentColor());
    EXPECT_EQ(col->NodesValueType(), c.ValueType);
    EXPECT_EQ(col->NodesValueDisplayOptions(), c.Options);
    // Maps 0 in the case to the column's own border of 1; for example CurrentSum checks a left
    // border of 1 and a right border of 2.
    EXPECT_EQ(col->BorderWidthsValue().Left, c.LeftBorder ? c.LeftBorder : 1);
    EXPECT_EQ(col->BorderWidthsValue().Right, c.RightBorder ? c.RightBorder : 1);
    EXPECT_EQ(col->FixedIndentX(), c.Indent);
    // The table's width, or for a column that shows the width its header texts need where
    // that is more.
    EXPECT_EQ(col->Width(), col->Visible() ? std::max(c.DefaultWidth, FGrid->WidthToShowHeaders(col)) : c.DefaultWidth);
  }
}

TEST_F(PortfolioFixture, SharedTitlesSpanTheirNeighboursInTheFirstHeaderRow)
{
  // The expected ColSpan of each column's node in header row 0. For example CurrentYield spans 2,
  // reaching over the two percentage columns that share its title, and BringInAmount spans 1,
  // covering BringIn, which itself spans 0.
  const std::map<QByteArray, int> spans = {
    {"CurrentYield", 2},
    {"PotentialYield", 2},
    {"StatedProfit", 2},
    {"BringInAmount", 1},
    {"BringOutAmount", 1},
    {"CurrentAmount", 1},
    {"BringInAmountPlan", 1},
    {"BringOutAmountPlan", 1},
    {"CurrentAmountPlan", 1},
    {"BringIn", 0},
    {"Yield", 0},
  };
  // Row 0 is the first header row, where the shared parts of the titles are shown.
  TsxCustomRow* header = FGrid->GetRow(0);
  for (const auto& [code, span] : spans) {
    SCOPED_TRACE(code.constData());
    // The index comes from the column itself, so the spans are checked wherever the columns sit.
    const int index = FGrid->ColIndexOf(Cols()->ColumnProperty(code));
    EXPECT_EQ(header->GetNode(index)->ColSpan(), span);
  }
}

TEST_F(PortfolioFixture, OnlyTheMainColumnsAreShownAfterSetup)
{
  // The set of columns the test helper takes as the main ones; the codes of the visible columns
  // must match it exactly.
  const std::set<QByteArray>& shown = sxTest::PortfolioMainColumns();
  // Column 0 has no code in that set, so it is checked on its own and left out of the loop.
  EXPECT_TRUE(FGrid->GetCol(0)->Visible());
  std::set<QByteArray> visible;
  // The loop runs over every column, period columns included; any visible period column would make
  // the sets differ.
  for (int c = 1; c < FGrid->ColCount(); ++c)
    if (FGrid->GetCol(c)->Visible())
      visible.insert(FGrid->GetCol(c)->Appointment());
  EXPECT_EQ(visible, shown);
}

// --- period columns ------------------------------------------------------------------------

TEST_F(PortfolioFixture, TwelveMonthsAddAPlanAndAFactColumnEach)
{
  // Column 0, the 75 fixed columns, and two columns for each of the twelve months: 1 + 75 + 24 =
  // 100.
  ASSERT_EQ(FGrid->ColCount(), 100);
  // Each period has its plan column first and then its fact column, both numbered from 1.
  EXPECT_EQ(Code(76), QByteArray("PERIOD:PLAN:1"));
  EXPECT_EQ(Code(77), QByteArray("PERIOD:FACT:1"));
  EXPECT_EQ(Code(98), QByteArray("PERIOD:PLAN:12"));
  EXPECT_EQ(Code(99), QByteArray("PERIOD:FACT:12"));
  for (int c = 76; c < 100; ++c) {
    SCOPED_TRACE(c);
    // Integer division pairs the columns: 76 and 77 both give (76-74)/2 = (77-74)/2 = 1, and 98
    // and 99 both give 12.
    const int period = (c - 74) / 2;
    EXPECT_EQ(FGrid->GetCol(c)->StoredTitle(), FController.PeriodName(period));
    EXPECT_FALSE(FGrid->GetCol(c)->Visible());
    EXPECT_EQ(Cols()->PeriodIndex(c), period);
    // The even column of each pair is the plan column, so passing true asks for the plan column:
    // PeriodCol(1, true) is 76.
    EXPECT_EQ(Cols()->PeriodCol(period, (c % 2) == 0), c);
  }
  // Makes sure the titles were compared against real period names, and not against empty text on
  // both sides.
  EXPECT_FALSE(FGrid->GetCol(76)->StoredTitle().isEmpty());
}

TEST_F(PortfolioFixture, PeriodArithmeticNamesNoFixedColumn)
{
  // Periods outside 1 to 12, zero and negative values included, give -1 for both the plan and the
  // fact column.
  struct
  {
    int Period, Plan, Fact;
  } const cases[] = {{1, 76, 77}, {12, 98, 99}, {-1, -1, -1}, {0, -1, -1}, {-5, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cols()->PeriodPlanCol(c.Period), c.Plan) << c.Period;
    EXPECT_EQ(Cols()->PeriodFactCol(c.Period), c.Fact) << c.Period;
  }
  // The fixed columns belong to no period, nor does a column past the last period.
  for (int c : {0, 1, 74, 75, 100, 101})
    EXPECT_EQ(Cols()->PeriodIndex(c), -1) << c;
  // A date of March is period 3; a date outside the year is none.
  TDateTime march = 0, outside = 0;
  // TryEncodeDate writes through its last argument; the ASSERT stops the test before a date left
  // at 0 could be used.
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2024, 3, 15, march));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2023, 12, 31, outside));
  // March is period 3, so its fact column is 76 + 2*(3-1) + 1 = 81, and its plan column is the one
  // before it, 80.
  EXPECT_EQ(Cols()->PeriodFactCol(march), 81);
  EXPECT_EQ(Cols()->PeriodPlanCol(march), 80);
  // A date in the year before the controller's year belongs to no period, so there is no column
  // for it.
  EXPECT_EQ(Cols()->PeriodCol(true, outside), -1);
}

TEST_F(PortfolioFixture, WithoutAControllerTheGridHasOnlyTheFixedColumns)
{
  // An extra grid with no controller; TearDown reaches it through FGrids.
  TestPortfolioGrid* grid = NewGrid(nullptr);
  // Column 0 and the 75 fixed columns, and no period columns at all.
  EXPECT_EQ(grid->ColCount(), 76);
  EXPECT_EQ(grid->PortfolioColumns()->Following_RestsPlan(), grid->GetCol(75));
  // Without a controller no date maps to a period, whatever date is passed.
  EXPECT_EQ(grid->PortfolioColumns()->PeriodIndex(TDateTime(45000)), -1);
  // 76 would be the first period column if a controller were set; here it belongs to no period.
  EXPECT_EQ(grid->PortfolioColumns()->PeriodIndex(76), -1);
  EXPECT_EQ(grid->PortfolioColumns()->PeriodFactCol(TDateTime(45000)), -1);
}

TEST_F(PortfolioFixture, PeriodColumnsFollowTheNumberOfPeriods)
{
  // Kept so that the check after the rebuild shows the fixed columns stay bound to the same column
  // objects.
  TsxCustomCol* rate = Cols()->Rate();
  TDateTime first = 0, last = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2020, 1, 1, first));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2024, 12, 31, last));
  // Five years: the period columns shrink to ten, named after the years.
  FController.SetPeriodWidth(first, last);
  // A span of five whole years switches the controller to years, so each period is one year.
  ASSERT_TRUE(FController.AllYearsMode());
  // The change in count, 5 - 12, is passed, but the override reads only the controller.
  FGrid->PeriodWidthChanged(&FController, 5 - 12);
  // 76 + 2*5 = 86 columns.
  ASSERT_EQ(FGrid->ColCount(), 86);
  // The plan column of period 5 sits at 76 + 2*(5-1) = 84.
  EXPECT_EQ(Code(84), QByteArray("PERIOD:PLAN:5"));
  EXPECT_EQ(Code(85), QByteArray("PERIOD:FACT:5"));
  EXPECT_EQ(FGrid->GetCol(85)->StoredTitle(), QStringLiteral("2024"));
  EXPECT_FALSE(FGrid->GetCol(85)->Visible());
  EXPECT_EQ(Cols()->Rate(), rate);
  // Back to one year: twelve months again, the new columns named and hidden too.
  FController.SetCurrentPeriodValue(2024);
  ASSERT_EQ(FController.PeriodValuesCount(), 12);
  // Growing the grid again must name and hide the columns that are created anew, not only the ones
  // that remained.
  FGrid->PeriodWidthChanged(&FController, 12 - 5);
  ASSERT_EQ(FGrid->ColCount(), 100);
  EXPECT_EQ(Code(99), QByteArray("PERIOD:FACT:12"));
  EXPECT_EQ(FGrid->GetCol(99)->StoredTitle(), FController.PeriodName(12));
  EXPECT_FALSE(FGrid->GetCol(99)->Visible());
  EXPECT_EQ(Cols()->PeriodIndex(99), 12);
}

// --- named columns and totals --------------------------------------------------------------

TEST_F(PortfolioFixture, CurrentQuantitiesAreTheTotalsUntilReset)
{
  // Fact totals are read from CurrentAmount (column 23), plan totals from CurrentAmountPlan
  // (column 21).
  EXPECT_EQ(Cols()->TotalFact(), FGrid->GetCol(23));
  EXPECT_EQ(Cols()->TotalPlan(), FGrid->GetCol(21));
  EXPECT_EQ(Cols()->CurrentAmount(), FGrid->GetCol(23));
  // Reset clears every named column, the totals included, until the next SetupColumns.
  Cols()->Reset();
  EXPECT_EQ(Cols()->TotalFact(), nullptr);
  EXPECT_EQ(Cols()->TotalPlan(), nullptr);
  EXPECT_EQ(Cols()->Rate(), nullptr);
  EXPECT_EQ(Cols()->Following_RestsPlan(), nullptr);
  // Setting the columns up again binds them again.
  Cols()->SetupColumns();
  EXPECT_EQ(Cols()->TotalFact(), FGrid->GetCol(23));
  EXPECT_EQ(Cols()->Rate(), FGrid->GetCol(4));
}

// --- value handlers ------------------------------------------------------------------------

TEST_F(PortfolioFixture, ComputedColumnsTakeTheirHandlersByName)
{
  // The nine computed columns and the handler name each is expected to ask for.
  const std::map<QByteArray, PVH> computed = {
    {"CurrentSum", PVH::pvhCurrentSum},
    {"CurrentYield", PVH::pvhCurrentYield},
    {"CurrentPercentage", PVH::pvhCurrentPercentage},
    {"CurrentPercentageAnnual", PVH::pvhCurrentPercentageAnnual},
    {"StatedProfit", PVH::pvhStatedProfit},
    {"StatedPercentage", PVH::pvhStatedPercentage},
    {"StatedPercentageAnnual", PVH::pvhStatedPercentageAnnual},
    {"Incoming_RestsSum", PVH::pvhIncomingRestsSum},
    {"Incoming_RestsSumPlan", PVH::pvhIncomingRestsPlanSum},
  };
  // These columns have a handler even without a provider.
  const QByteArray potential[] = {"PotentialYield", "PotentialPercentage", "PotentialPercentageAnnual"};

  // Without the calculations only the potential columns have a handler, and it answers 0.
  for (const auto& [code, name] : computed)
    EXPECT_FALSE(Cols()->ColumnProperty(code)->HasNodeValueHandler()) << code.constData();
  for (const QByteArray& code : potential) {
    TsxVisualCol* col = Cols()->ColumnProperty(code);
    ASSERT_TRUE(col->HasNodeValueHandler()) << code.constData();
    double value = 5;
    // A null node is passed, and the handler still writes 0 over the starting value of 5.
    col->OnGetNodeValue()(nullptr, value);
    EXPECT_EQ(value, 0.0);
  }
  // With no provider there is no handler for the periodic group rests either.
  EXPECT_FALSE(Cols()->CalcPeriodicGroupRestsSum());

  // With them, each computed column gets the handler of its name, bound to this set.
  std::vector<PVH> asked;
  // The provider checks that it is asked by this very column set and records each name. The
  // handler it returns writes the name's enum value, so each column's value shows which name it
  // asked for.
  Cols()->SetValueHandlerProvider([&](Columns* ASet, PVH AName) -> TsxOnGetNodeValueEvent {
    EXPECT_EQ(ASet, Cols());
    asked.push_back(AName);
    return [AName](TsxCustomNode*, double& AValue) { AValue = static_cast<double>(AName); };
  });
  // The provider only takes effect on the next setup; columns that were set up before it keep
  // their old handlers.
  Cols()->SetupColumns();
  // Exactly nine requests come from setup, one for each computed column.
  EXPECT_EQ(asked.size(), computed.size());
  for (const auto& [code, name] : computed) {
    SCOPED_TRACE(code.constData());
    TsxVisualCol* col = Cols()->ColumnProperty(code);
    ASSERT_TRUE(col->HasNodeValueHandler());
    // Starts at -1, so a handler that wrote nothing would show up as a mismatch.
    double value = -1;
    col->OnGetNodeValue()(nullptr, value);
    EXPECT_EQ(value, static_cast<double>(name));
  }
  // A column with no computed value still gets no handler from the provider.
  EXPECT_FALSE(Cols()->ColumnProperty("BringIn")->HasNodeValueHandler());
  const TsxOnGetNodeValueEvent groupRests = Cols()->CalcPeriodicGroupRestsSum();
  ASSERT_TRUE(groupRests);
  double value = 0;
  groupRests(nullptr, value);
  EXPECT_EQ(value, static_cast<double>(PVH::pvhPeriodicGroupRestsSum));
}

TEST_F(PortfolioFixture, InvestResultEventIsKeptForTheCalculations)
{
  // The event is set and read through the interface, not through the concrete column set.
  IsxPortfolioControlGridColumns* columns = Cols();
  // The event is empty until something sets it.
  EXPECT_FALSE(columns->OnInvestResultComputed());
  std::vector<std::pair<int, double>> results;
  columns->SetOnInvestResultComputed([&](int ARow, double AValue) { results.emplace_back(ARow, AValue); });
  // Calling the stored event must reach the setter's callback with the same row and value, once.
  columns->OnInvestResultComputed()(7, 200);
  EXPECT_EQ(results, (std::vector<std::pair<int, double>>{{7, 200.0}}));
}

// --- holding rows --------------------------------------------------------------------------

TEST_F(PortfolioFixture, RowAccessorsReadTheirColumns)
{
  auto* row = FGrid->Add("Cash", QStringLiteral("Наличные"));
  ASSERT_NE(row, nullptr);
  // Each row accessor, paired with the code of the column its node must come from. Some names
  // differ from their codes: FollowingBringIn reads Following_BringInAmount, and Interest reads
  // AccumulatedInterest.
  const std::vector<std::pair<TsxCustomNode* (TsxPortfolioGridCategoryRow::*)() const, const char*>> cases = {
    {&TsxPortfolioGridCategoryRow::BringIn, "BringIn"},
    {&TsxPortfolioGridCategoryRow::BringOutAmountPlan, "BringOutAmountPlan"},
    {&TsxPortfolioGridCategoryRow::CurrentSumPlan, "CurrentSumPlan"},
    {&TsxPortfolioGridCategoryRow::FollowingBringIn, "Following_BringInAmount"},
    {&TsxPortfolioGridCategoryRow::FollowingBringOut, "Following_BringOutAmount"},
    {&TsxPortfolioGridCategoryRow::FollowingCapitalized, "Following_CapitalizedAmount"},
    {&TsxPortfolioGridCategoryRow::FollowingInterest, "Following_Interest"},
    {&TsxPortfolioGridCategoryRow::FollowingRests, "Following_Rests"},
    {&TsxPortfolioGridCategoryRow::IncomingBringIn, "Incoming_BringInAmount"},
    {&TsxPortfolioGridCategoryRow::IncomingBringInPlan, "Incoming_BringInAmountPlan"},
    {&TsxPortfolioGridCategoryRow::IncomingBringOut, "Incoming_BringOutAmount"},
    {&TsxPortfolioGridCategoryRow::IncomingBringOutPlan, "Incoming_BringOutAmountPlan"},
    {&TsxPortfolioGridCategoryRow::IncomingCapitalized, "Incoming_CapitalizedAmount"},
    {&TsxPortfolioGridCategoryRow::IncomingCapitalizedPlan, "Incoming_CapitalizedAmountPlan"},
    {&TsxPortfolioGridCategoryRow::IncomingInterestPlan, "Incoming_InterestPlan"},
    {&TsxPortfolioGridCategoryRow::IncomingRestsSum, "Incoming_RestsSum"},
    {&TsxPortfolioGridCategoryRow::IncomingRestsSumPlan, "Incoming_RestsSumPlan"},
    {&TsxPortfolioGridCategoryRow::Interest, "AccumulatedInterest"},
    {&TsxPortfolioGridCategoryRow::InterestSumPlan, "AccumulatedInterestSumPlan"},
    {&TsxPortfolioGridCategoryRow::Rate, "Rate"},
    {&TsxPortfolioGridCategoryRow::Yield, "Yield"},
  };
  for (const auto& [accessor, code] : cases) {
    SCOPED_TRACE(code);
    // Calls the accessor on the row through the member pointer.
    TsxCustomNode* node = (row->*accessor)();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Row(), row);
    // The node must sit in the named column, and not only in this row.
    EXPECT_EQ(node->Col(), Cols()->ColumnProperty(code));
  }
  // Between a reset and the next setup no column is named, and no node either.
  Cols()->Reset();
  // Once the set is reset there is no Rate column, so the accessor gives null instead of a node of
  // some other column.
  EXPECT_EQ(row->Rate(), nullptr);
}

TEST_F(PortfolioFixture, ValuesObjectReadsTheRowByIndex)
{
  auto* row = FGrid->Add("Cash", QStringLiteral("Наличные"));
  // The caller owns the values object that is returned.
  std::unique_ptr<IsxPortfolioControlCategoryValues> values = row->Values();
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->CurrentSum(), row->CurrentSum());
  EXPECT_EQ(values->Incoming_RestsSum(), row->IncomingRestsSum());
  // ClosedBringIn is read by its index, 34, as in the fixed-column table.
  EXPECT_EQ(values->ClosedBringIn(), row->GetNode(34));
  // The totals follow the column set's totals: fact from CurrentAmount, plan from
  // CurrentAmountPlan.
  EXPECT_EQ(values->TotalFact(), row->CurrentAmount());
  EXPECT_EQ(values->TotalPlan(), row->CurrentAmountPlan());
  // Read through the plain money-values interface, the totals are the same.
  IsxMoneyCategoryValues& plain = *values;
  EXPECT_EQ(plain.TotalFact(), row->CurrentAmount());
}

TEST(PortfolioRowTest, RowOfAGridWithoutPortfolioColumnsHasNoNodesToName)
{
  // A plain tree grid with two columns that have no appointment, so it has no portfolio column set
  // for the row to use.
  auto parent = std::make_unique<QWidget>();
  auto* grid = TsxCustomGrid::Create<TsxTreeGrid>(parent.get());
  grid->AddNewCol(nullptr);
  grid->AddNewCol(nullptr);
  const TsxAppointment appointment{"Cash", QStringLiteral("Наличные")};
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(
    grid->GetRow(grid->AddNewCustomRow(&sxNewRow<TsxPortfolioCategoryRow>, &appointment, nullptr)));
  ASSERT_NE(row, nullptr);
  // Without a portfolio column set every accessor gives null, and so does the currency object.
  EXPECT_EQ(row->Rate(), nullptr);
  EXPECT_EQ(row->Currencies(), nullptr);
  // A values object is still returned; it is its readings that are null.
  std::unique_ptr<IsxPortfolioControlCategoryValues> values = row->Values();
  EXPECT_EQ(values->CurrentSum(), nullptr);
  EXPECT_EQ(values->TotalFact(), nullptr);
  // This grid is not in any fixture, so the test tears it down itself.
  grid->teardown();
}

TEST_F(PortfolioFixture, DepositOptionsStartOffAndReportTheIncomeRouteOnce)
{
  auto* row = FGrid->Add("Deposit", QStringLiteral("Вклад"));
  EXPECT_FALSE(row->ForceIncomeToIncomes());
  EXPECT_FALSE(row->IncomeCapitalized());
  std::vector<TsxPortfolioCategoryRow*> senders;
  // Records the row that reports each change of the income route.
  row->SetOnForceIncomeToIncomesChanged([&](TsxPortfolioCategoryRow* ASender) { senders.push_back(ASender); });
  // Setting the value it already holds, false, reports nothing.
  row->SetForceIncomeToIncomes(false);
  EXPECT_TRUE(senders.empty());
  row->SetForceIncomeToIncomes(true);
  // The second true is no change, so there is still only the one report.
  row->SetForceIncomeToIncomes(true);
  EXPECT_EQ(senders, std::vector<TsxPortfolioCategoryRow*>{row});
  EXPECT_TRUE(row->ForceIncomeToIncomes());
  // Setting the capitalization flag does not report through the income-route callback.
  row->SetIncomeCapitalized(true);
  EXPECT_TRUE(row->IncomeCapitalized());
  EXPECT_EQ(senders.size(), 1u);
}

TEST_F(PortfolioFixture, HoldingMayBeRenamedHiddenDescribedAndGivenACurrency)
{
  auto* row = FGrid->Add("Cash", QStringLiteral("Наличные"));
  // The properties the user may configure for a holding.
  const TsxCategoryRowConfigProperties properties = row->ConfigurableProperties();
  for (CFP p : {CFP::cfpTitle, CFP::cfpHidden, CFP::cfpDescr, CFP::cfpCurrency})
    EXPECT_TRUE(properties.Contains(p)) << static_cast<int>(p);
  EXPECT_EQ(row->AccountTitle(), QStringLiteral("Наличные"));
  // A title set by the user replaces the appointment title as the account title.
  row->SetUserDefinedTitle(QStringLiteral("Кошелёк"));
  EXPECT_EQ(row->AccountTitle(), QStringLiteral("Кошелёк"));
  // An account answers as one.
  EXPECT_NE(dynamic_cast<IsxAccount*>(row), nullptr);
}

struct DecorateCase
{
  // Used only in the trace, to name the case that failed.
  const char* Name;
  QString Title;
  QByteArray Currency;
  // Whether InitConfigurator is called on the row; the currency only shows after it.
  bool Configurated;
  // Marks the row as counted in units through the user config, which keeps the currency out of the
  // title.
  bool CountedInUnits;
  // Gives the row a child of its own, which keeps the currency out of the title.
  bool WithChild;
  // The title the row is expected to show.
  QString Shown;
};

TEST_F(PortfolioFixture, ConfiguredHoldingShowsItsCurrencyAfterItsTitle)
{
  const DecorateCase cases[] = {
    {"cash in roubles", QStringLiteral("Наличные"), "RUB", true, false, false, QStringLiteral("Наличные RUB")},
    {"trailing blanks go", QStringLiteral("Наличные \t "), "RUB", true, false, false, QStringLiteral("Наличные RUB")},
    {"code already there", QStringLiteral("Счёт rub"), "RUB", true, false, false, QStringLiteral("Счёт rub")},
    {"outside configuration", QStringLiteral("Наличные"), "RUB", false, false, false, QStringLiteral("Наличные")},
    {"counted in units", QStringLiteral("Золото"), "RUB", true, true, false, QStringLiteral("Золото")},
    {"row with children", QStringLiteral("Наличные"), "RUB", true, false, true, QStringLiteral("Наличные")},
    {"no currency", QStringLiteral("Наличные"), "", true, false, false, QStringLiteral("Наличные")},
  };
  // A top-level row that each case's holding is added under.
  auto* kind = FGrid->Add("Cash", QStringLiteral("Наличные деньги"));
  for (const DecorateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case adds a new holding, so no setting carries over from one case to the next.
    auto* row = FGrid->Add("Holding", c.Title, kind);
    row->SetCurrencyCode(c.Currency);
    if (c.CountedInUnits)
      row->UserConfig()->SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired);
    if (c.WithChild)
      FGrid->Add("Sub", QStringLiteral("Часть"), row);
    // Every other setting is in place before the configurator starts.
    if (c.Configurated)
      row->InitConfigurator();
    // For example "Наличные \t " with RUB shows as "Наличные RUB", because the trailing blanks are
    // cut first; "Счёт rub" stays as it is, since the code is already there in a different case of
    // letters.
    EXPECT_EQ(row->Title(), c.Shown);
  }
  // A top-level row shows no currency.
  kind->SetCurrencyCode("RUB");
  // Even once configured, a row with no parent keeps its plain title.
  kind->InitConfigurator();
  EXPECT_EQ(kind->Title(), QStringLiteral("Наличные деньги"));
}

// --- the link between a holding and its entity ---------------------------------------------

class PortfolioEntityFixture : public PortfolioFixture
{
protected:
  void SetUp() override
  {
    // The base SetUp runs first, so FGrid exists before the row is added to it.
    PortfolioFixture::SetUp();
    // The repository is built on FFactory, which is declared earlier and so is destroyed after the
    // repository pointer held here.
    FRepository = TsxEntityRepository::Create(&FFactory);
    FRow = FGrid->Add("Cash", QStringLiteral("Наличные"));
    // The entity is keyed by the row's ID; the deletion test expects that same ID to reach the
    // grid.
    FEntity = FRepository->Add(FRow->ID());
    // The entity's title is set to the row's title, so only real changes show up.
    AsTestEntity(FEntity)->Title = QStringLiteral("Наличные");
  }
  void TearDown() override
  {
    // Clears the watcher's events, whose handler captures the fixture, before the grids are torn
    // down.
    if (FOther)
      FOther->ClearEvents();
    PortfolioFixture::TearDown();
  }
  // A second view of the entity that records who changed it.
  void WatchEntity()
  {
    // A second instance on the same entity, apart from the row, that hears every change of its
    // properties.
    FOther = TsxEntityInstance::Create(FEntity);
    // Records the sender of each change; the row passes itself as the sender.
    FOther->OnEntityPropertiesChanged = [this](const void* ASender) { Senders.push_back(ASender); };
  }

  // The factory that the repository is given in SetUp.
  TsxTestEntityFactory FFactory;
  std::shared_ptr<TsxEntityRepository> FRepository;
  // Points into FGrid; it stays null until SetUp adds the row.
  TsxPortfolioCategoryRow* FRow = nullptr;
  std::shared_ptr<IsxEntity> FEntity;
  // Null unless a test calls WatchEntity.
  std::shared_ptr<TsxEntityInstance> FOther;
  // The sender of each change that FOther heard, in order.
  std::vector<const void*> Senders;
};

TEST_F(PortfolioEntityFixture, RowWithoutAnEntityKeepsItsTitleChangesToItself)
{
  WatchEntity();
  // The row has no instance yet, so both of its entity readers give null.
  EXPECT_EQ(FRow->Entity(), nullptr);
  EXPECT_EQ(FRow->GetEntity(), nullptr);
  // A row with no instance does not report its new title anywhere.
  FRow->SetTitle(QStringLiteral("Кошелёк"));
  // With no instance, calls made through the row's entity-instance face, with a null sender,
  // change nothing and report nothing.
  FRow->EntityPropertiesChanged(nullptr);
  FRow->EntityRemoved(nullptr);
  EXPECT_TRUE(Senders.empty());
  EXPECT_TRUE(FGrid->Deleted.empty());
}

TEST_F(PortfolioEntityFixture, RowAndEntityFollowEachOthersTitle)
{
  // Asking for an instance on a null entity gives none, and links the row to nothing.
  EXPECT_EQ(FRow->CreateEntityInstance(nullptr), nullptr);
  // The repository creates the instance that links the row to the entity, after which both entity
  // readers give that entity.
  ASSERT_NE(FRepository->CreateInstanceFor(FEntity, FRow), nullptr);
  EXPECT_EQ(FRow->Entity(), FEntity);
  EXPECT_EQ(FRow->GetEntity(), FEntity);
  WatchEntity();

  // Renamed elsewhere: the row takes the title as its own and as the user's.
  AsTestEntity(FEntity)->Title = QStringLiteral("Кошелёк");
  // A null sender means the change came from elsewhere, so the row takes the new title.
  FRepository->EntityPropertiesChanged(nullptr, FEntity);
  EXPECT_EQ(FRow->StoredTitle(), QStringLiteral("Кошелёк"));
  EXPECT_EQ(FRow->AccountTitle(), QStringLiteral("Кошелёк"));
  // Drops anything that was recorded before the rename in the grid is checked.
  Senders.clear();

  // Renamed in the grid: the entity hears of it from the row, once.
  FRow->SetTitle(QStringLiteral("Сейф"));
  // The one sender is the row itself, so the entity hears of the grid rename exactly once.
  EXPECT_EQ(Senders, std::vector<const void*>{FRow});

  // A change that the row itself sent comes back to it and is passed over.
  AsTestEntity(FEntity)->Title = QStringLiteral("Чужое");
  // With the row as the sender, the row passes over its own change and keeps its title.
  FRepository->EntityPropertiesChanged(FRow, FEntity);
  EXPECT_EQ(FRow->StoredTitle(), QStringLiteral("Сейф"));
}

TEST_F(PortfolioEntityFixture, RenameWhileTheGridReloadsStaysInTheGrid)
{
  FRow->CreateEntityInstance(FEntity);
  WatchEntity();
  // Between BeginLoading and EndLoading, title changes are not passed on to the entity.
  FGrid->BeginLoading();
  FRow->SetTitle(QStringLiteral("Загружено"));
  FGrid->EndLoading();
  EXPECT_TRUE(Senders.empty());
}

TEST_F(PortfolioEntityFixture, ConfigurationWritesItselfBackWhenTheEntityChanges)
{
  // Counts the calls to SetToGridRow and does nothing else.
  class TsxCountingConfig : public TsxCategoryRowConfig
  {
  public:
    using TsxCategoryRowConfig::TsxCategoryRowConfig;
    int ToRow = 0;
    void SetToGridRow() override { ++ToRow; }
  };
  auto config = std::make_unique<TsxCountingConfig>(FRow);
  TsxCountingConfig* counting = config.get();
  // The config is given the row's own configurable properties.
  counting->SetConfigurableProperties(FRow->ConfigurableProperties());
  // The row now owns the config; the raw pointer is kept only to read the count.
  FRow->SetUserConfig(std::move(config));
  FRow->CreateEntityInstance(FEntity);
  // Marks the changes as applied, so the Changed check afterwards can only come from the entity
  // change.
  FRow->SetChangesApplyed();
  // An outside change makes the config write itself to the row once and marks the row as changed.
  FRepository->EntityPropertiesChanged(nullptr, FEntity);
  EXPECT_EQ(counting->ToRow, 1);
  EXPECT_TRUE(FRow->Changed());
  // Passed on through the row's own entity-instance face, it arrives the same way.
  FRow->EntityPropertiesChanged(nullptr);
  EXPECT_EQ(counting->ToRow, 2);
}

TEST_F(PortfolioEntityFixture, DeletedEntityIsReportedToTheGridWithTheRowsID)
{
  FRow->CreateEntityInstance(FEntity);
  // The row's own deletion report is not echoed.
  FRow->EntityRemoved(FRow);
  EXPECT_TRUE(FGrid->Deleted.empty());
  // Deleting the entity through the repository reports the row's ID to the grid.
  EXPECT_TRUE(FRepository->Del(FRow->ID(), nullptr));
  EXPECT_EQ(FGrid->Deleted, std::vector<QUuid>{FRow->ID()});
}

TEST_F(PortfolioEntityFixture, NewEntityReplacesTheFormerOne)
{
  FRow->CreateEntityInstance(FEntity);
  // A second entity, under an ID that no row has.
  std::shared_ptr<IsxEntity> second = FRepository->Add(QUuid::createUuid());
  AsTestEntity(second)->Title = QStringLiteral("Второй");
  // The new instance replaces the old one; the row now reads the second entity.
  ASSERT_NE(FRow->CreateEntityInstance(second), nullptr);
  EXPECT_EQ(FRow->Entity(), second);
  // The former entity no longer reaches the row.
  AsTestEntity(FEntity)->Title = QStringLiteral("Прежний");
  // A change of the former entity no longer reaches the row, which keeps the title set in SetUp.
  FRepository->EntityPropertiesChanged(nullptr, FEntity);
  EXPECT_EQ(FRow->StoredTitle(), QStringLiteral("Наличные"));
  FRepository->EntityPropertiesChanged(nullptr, second);
  EXPECT_EQ(FRow->StoredTitle(), QStringLiteral("Второй"));
}

TEST_F(PortfolioEntityFixture, RowThatGoesIsNoLongerCalled)
{
  FRow->CreateEntityInstance(FEntity);
  // Deletes the row while the repository still holds the instance linking it to the entity.
  FGrid->DeleteRow(FRow->GetIndex());
  // The pointer is cleared so nothing in the test can use the freed row.
  FRow = nullptr;
  // The repository still holds the instance; telling it must not reach the freed row.
  FRepository->EntityPropertiesChanged(nullptr, FEntity);
  // Neither the change nor the deletion after the row is gone reaches the grid's record.
  FRepository->Del(FEntity->GetID(), nullptr);
  EXPECT_TRUE(FGrid->Deleted.empty());
}

} // namespace
