// The history grid: year groups made on demand in the order met, the range of years, the
// grid's own year refused, the changed flag of a year after edits, additions and
// deletions, a refused date edit that leaves the row and the flags as they were, and the
// cells a past year's operation row makes only when something asks for them.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "money/sxHistoryOperations.h"
#include "sxTestDate.h"
#include "sxTestOperationRecord.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using sxTest::Date;

// Each test gets a fresh history grid under its own parent widget, set to the year 2024 and
// cleared; Expense builds the records the tests add, edit and delete.
class HistoryOperationsFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    // Only the grid pointer is kept: the grid is made with FParent as its parent, and TearDown
    // releases it in that order.
    FGrid = TsxCustomGrid::Create<TsxHistoryOperations>(FParent.get());
    // 2024 is the grid's own year, so the tests date their operations in other years; an operation
    // in 2024 is refused (see the second test).
    FGrid->SetYear(2024);
    FGrid->ClearGrid();
  }
  void TearDown() override
  {
    // The grid is torn down while its parent widget still exists; only then is the parent
    // released.
    FGrid->teardown();
    FParent.reset();
  }

  // A fresh operation ID for each record keeps the rows apart; all records share one category,
  // because a record with a null category is refused.
  TsxMoneyOperationInfo Expense(TDateTime ADate, double ASum = 100) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = FCategory;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = ASum;
    return info;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxHistoryOperations* FGrid = nullptr;
  // A random non-null ID; any such ID will do, since only a null one is refused.
  const QUuid FCategory = QUuid::createUuid();
};

TEST_F(HistoryOperationsFixture, YearGroupsAreMadeOnDemandInTheOrderMetAndWidenTheRange)
{
  // With no operation yet, both ends of the range read -1.
  EXPECT_EQ(FGrid->MinYear(), -1);
  EXPECT_EQ(FGrid->MaxYear(), -1);
  EXPECT_TRUE(FGrid->PeriodGroupRows().empty());

  ASSERT_NE(FGrid->AddOperation(Expense(Date(2019, 5, 1))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2017, 2, 3))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2018, 7, 9))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2019, 12, 31))), nullptr); // joins the 2019 group

  const auto& groups = FGrid->PeriodGroupRows();
  ASSERT_EQ(groups.size(), 3u);
  // The groups come in the order their first operation arrived, not sorted by year.
  const int years[] = {2019, 2017, 2018};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* group = dynamic_cast<TsxHistoryGroup*>(groups[i]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Year(), years[i]);
    EXPECT_EQ(group->Title(), QString::number(years[i]));
    // A year group is a top-level row.
    EXPECT_FALSE(group->HasParentRow());
  }
  EXPECT_EQ(FGrid->MinYear(), 2017);
  EXPECT_EQ(FGrid->MaxYear(), 2019);
  // The second 2019 operation joined the existing group instead of making a new one.
  EXPECT_EQ(FGrid->YearGroup(2019)->ChildRowsCount(), 2);
  EXPECT_EQ(FGrid->OperationCount(), 4);
}

TEST_F(HistoryOperationsFixture, TheGridsOwnYearAndOperationsWithoutCategoryAreRefused)
{
  // Refused additions return null and make no year group.
  EXPECT_EQ(FGrid->AddOperation(Expense(Date(2024, 3, 1))), nullptr);
  TsxMoneyOperationInfo noCategory = Expense(Date(2020, 3, 1));
  noCategory.CategoryID = QUuid();
  EXPECT_EQ(FGrid->AddOperation(noCategory), nullptr);
  EXPECT_TRUE(FGrid->PeriodGroupRows().empty());
  // No account is needed here.
  EXPECT_NE(FGrid->AddOperation(Expense(Date(2020, 3, 1))), nullptr);
}

TEST_F(HistoryOperationsFixture, EveryWriteMarksItsYearChangedUntilTheChangesAreApplied)
{
  FGrid->AddOperation(Expense(Date(2019, 5, 1)));
  const TsxMoneyOperationInfo edited = Expense(Date(2018, 5, 1));
  TsxMoneyOperationRow* row = FGrid->AddOperation(edited);
  const TsxMoneyOperationInfo deleted = Expense(Date(2017, 5, 1));
  FGrid->AddOperation(deleted);
  TsxHistoryGroup* y2017 = FGrid->YearGroup(2017);
  TsxHistoryGroup* y2018 = FGrid->YearGroup(2018);
  TsxHistoryGroup* y2019 = FGrid->YearGroup(2019);
  // Added operations are changes of their year.
  EXPECT_TRUE(y2017->DataChanged() && y2018->DataChanged() && y2019->DataChanged());

  // Clears the flag of every year at once, so each check after this sees only what the next write
  // marks.
  FGrid->ForceChangesApplyed();
  EXPECT_FALSE(y2017->DataChanged() || y2018->DataChanged() || y2019->DataChanged());

  int afterEdits = 0;
  FGrid->SetOnAfterEdit([&](QObject*, int, const TsxMoneyOperationInfo*) { ++afterEdits; });
  TsxMoneyOperationInfo amount = edited;
  amount.Sum = 250;
  // Rows are addressed by index, so the row pointer is turned into its current index first; only
  // the edited row's year, 2018, is marked.
  FGrid->SetOperations(FGrid->RowIndexOf(row), amount);
  EXPECT_EQ(afterEdits, 1);
  EXPECT_TRUE(y2018->DataChanged());
  EXPECT_FALSE(y2017->DataChanged() || y2019->DataChanged());

  // A deletion is a change of its year too, or the operation would come back with the file.
  FGrid->ForceChangesApplyed();
  // Deletion is by operation ID and returns true when the operation was found.
  EXPECT_TRUE(FGrid->DeleteOperationRequest(deleted.OperationID));
  EXPECT_TRUE(y2017->DataChanged());
  EXPECT_FALSE(y2018->DataChanged() || y2019->DataChanged());
}

TEST_F(HistoryOperationsFixture, ARefusedDateEditLeavesTheRowAndTheFlagsAsTheyWere)
{
  FGrid->AddOperation(Expense(Date(2018, 1, 1)));
  const TsxMoneyOperationInfo original = Expense(Date(2019, 5, 1));
  TsxMoneyOperationRow* row = FGrid->AddOperation(original);
  FGrid->ForceChangesApplyed();
  int afterEdits = 0;
  FGrid->SetOnAfterEdit([&](QObject*, int, const TsxMoneyOperationInfo*) { ++afterEdits; });

  struct Case
  {
    const char* name;
    TDateTime date;
  };
  // Any change of date is refused, even one within the same year or into a year that has no group
  // yet.
  const Case cases[] = {{"another day of the year", Date(2019, 5, 2)},
                        {"a day of another stored year", Date(2018, 5, 1)},
                        {"a year with no group", Date(2015, 5, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo changed = original;
    changed.OperationDate = c.date;
    // The sum changes too, to show that a refused edit applies none of its fields.
    changed.Sum = 999;
    try {
      FGrid->SetOperations(FGrid->RowIndexOf(row), changed);
      ADD_FAILURE() << "the date change was accepted";
    } catch (const EsxException& E) {
      // The refusal comes as an exception carrying the grid's own message, not as a false return.
      EXPECT_EQ(E.Message(), TsxHistoryOperations::DateChangeRefusedMessage);
    }
    TsxMoneyOperationInfo now;
    FGrid->GetOperations(FGrid->RowIndexOf(row), now);
    EXPECT_EQ(now.OperationDate, original.OperationDate);
    EXPECT_EQ(now.Sum, original.Sum);
    EXPECT_EQ(FGrid->YearGroupOf(row), FGrid->YearGroup(2019));
    // The after-edit handler never ran: the refusal happens before anything is written.
    EXPECT_EQ(afterEdits, 0);
    EXPECT_FALSE(FGrid->YearGroup(2018)->DataChanged());
    EXPECT_FALSE(FGrid->YearGroup(2019)->DataChanged());
  }
  // The refused 2015 date did not make a group on the way.
  EXPECT_EQ(FGrid->YearGroup(2015), nullptr);
}


using Col = TsxMoneyOperationsColumn;

// Which of the later columns an operation's values need, counted from the first column.
TEST(OperationColumnsNeeded, TheCommonColumnsAlwaysTheLaterOnesAsFarAsTheLastThatHoldsSomething)
{
  // Columns count from 0, so the number of columns up to and including ALast is its position plus
  // one.
  const auto upTo = [](Col ALast) { return static_cast<int>(ALast) + 1; };
  // The columns every row has, up to and including AccountNames; a record with only sums, rate and
  // comment needs no more.
  const int common = static_cast<int>(Col::AccountNames) + 1;
  struct Case
  {
    const char* name;
    std::function<void(TsxMoneyOperationInfo&)> set;
    int expected;
  };
  const Case cases[] = {
    {"a plain expense with its sums, rate and comment",
     [](TsxMoneyOperationInfo& I) {
       I.Sum = I.AccSum = I.CurrencySum = 10;
       I.CurrencyRate = 1;
       I.Comment = QStringLiteral("хлеб");
     },
     common},
    {"units", [](TsxMoneyOperationInfo& I) { I.UnitQuantity = 3; }, upTo(Col::Quantities)},
    {"a price", [](TsxMoneyOperationInfo& I) { I.UnitPrice = 2.5; }, upTo(Col::Prices)},
    {"an investment result", [](TsxMoneyOperationInfo& I) { I.InvestResult = -4; }, upTo(Col::InvestResults)},
    {"a commission, even of 0",
     [](TsxMoneyOperationInfo& I) { I.CommissCalcType = TsxCommissCalcType::cmtIncluded; }, upTo(Col::TransferRates)},
    {"a charge", [](TsxMoneyOperationInfo& I) { I.ChargeCurrencySum = 7; }, upTo(Col::AccChargeSums)},
    {"a charge on a holding",
     [](TsxMoneyOperationInfo& I) {
       I.ChargeCurrencySum = 7;
       I.PortfolioCategoryID = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
     },
     upTo(Col::TransferChargeSums)},
    {"tags", [](TsxMoneyOperationInfo& I) { I.TagList = "{0B000000-0000-0000-0000-000000000001}"; }, upTo(Col::Tags)},
    {"a tag list of blanks", [](TsxMoneyOperationInfo& I) { I.TagList = "  "; }, common},
    {"an account rate", [](TsxMoneyOperationInfo& I) { I.AccRate = 1; }, upTo(Col::AccRates)},
    {"a fact's transfer sum", [](TsxMoneyOperationInfo& I) { I.TransferSum = 5; }, upTo(Col::TransferFactSums)},
    {"a plan's transfer sum",
     [](TsxMoneyOperationInfo& I) {
       I.IsPlan = true;
       I.TransferSum = 5;
     },
     upTo(Col::TransferPlanSums)},
    {"a transfer rate", [](TsxMoneyOperationInfo& I) { I.TransferRate = 0.5; }, upTo(Col::TransferRates)},
    {"units and tags: the later one counts",
     [](TsxMoneyOperationInfo& I) {
       I.UnitQuantity = 1;
       I.TagList = "x";
     },
     upTo(Col::Tags)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info;
    c.set(info);
    // The function returns the count of columns a record needs, from the first column on.
    EXPECT_EQ(sxOperationColumnsNeeded(info), c.expected);
  }
}

// Every cell of a row, read without making it: a value, or 0 for a cell not made.
std::vector<double> CellValues(const TsxCustomMoneyOperationsGrid& AGrid, TsxCustomRow* ARow)
{
  // One value per column, in column order, so two rows compare as whole vectors.
  std::vector<double> values;
  for (int c = 0; c < TsxMoneyOperationsGridColumns::ColumnCount; ++c) {
    // MadeOperationNode only looks: it returns null for a cell not yet made and makes nothing, so
    // reading here leaves the row as small as it was.
    TsxCustomNode* node = AGrid.MadeOperationNode(ARow, static_cast<Col>(c));
    // A cell not made reads as 0, so a small row and a full row holding the same values give equal
    // vectors.
    values.push_back(node ? node->Value() : 0.0);
  }
  return values;
}

TEST_F(HistoryOperationsFixture, APastYearsRowMakesTheCellsItHoldsSomethingInAndTheOthersWhenAskedFor)
{
  const int common = static_cast<int>(Col::AccountNames) + 1;
  TsxMoneyOperationInfo plain = Expense(Date(2019, 5, 1), 120);
  plain.AccSum = plain.CurrencySum = 120;
  TsxMoneyOperationRow* row = FGrid->AddOperation(plain);
  ASSERT_NE(row, nullptr);
  // A plain expense gets only the common cells, and the row reports that more are still to be
  // made.
  EXPECT_EQ(row->NodesCount(), common);
  EXPECT_TRUE(row->NodesPending());
  // Reading the record, the amounts and every cell makes nothing.
  TsxMoneyOperationInfo read;
  FGrid->GetOperations(FGrid->RowIndexOf(row), read);
  sxTest::ExpectSameRecord(read, plain);
  EXPECT_EQ(row->ChargeSum(), 0);
  EXPECT_EQ(row->CommissCurrencySum(), 0);
  // The fact sum is among the common cells, so it is already there with the stored 120.
  EXPECT_EQ(CellValues(*FGrid, row)[static_cast<int>(Col::FactSumms)], 120);
  // Written again unchanged, or with another sum, it stays as small.
  plain.Sum = 130;
  // A new sum needs no later column, so no cell is added.
  FGrid->SetOperations(FGrid->RowIndexOf(row), plain);
  EXPECT_EQ(row->NodesCount(), common);

  // Asked for the charge cell, the row makes the cells up to it, set up by their columns.
  TsxCustomNode* charge = FGrid->OperationNode(row, Col::ChargeCurrencySums);
  ASSERT_NE(charge, nullptr);
  // OperationNode makes every missing cell up to the one asked for, not only that one.
  EXPECT_EQ(row->NodesCount(), static_cast<int>(Col::ChargeCurrencySums) + 1);
  EXPECT_EQ(charge->Col(), FGrid->Columns()->ChargeCurrencySums());
  EXPECT_EQ(charge->Row(), row);
  EXPECT_EQ(charge->ValueType(), TsxNodeValueType::ndvNumeric);
  EXPECT_EQ(charge->ValueDisplayOptions(), FGrid->Columns()->ChargeCurrencySums()->NodesValueDisplayOptions());
  // A cell made late starts at 0, since the record had no charge.
  EXPECT_EQ(charge->Value(), 0);

  // An operation with a value in a later column makes its cells at once; an edit that gives
  // one to a small row makes them then.
  TsxMoneyOperationInfo units = Expense(Date(2019, 6, 1));
  units.UnitQuantity = 3;
  TsxMoneyOperationRow* unitRow = FGrid->AddOperation(units);
  // Quantities lies past the common columns, so the row is made with cells up to it.
  EXPECT_EQ(unitRow->NodesCount(), static_cast<int>(Col::Quantities) + 1);
  TsxMoneyOperationInfo small = Expense(Date(2019, 7, 1));
  TsxMoneyOperationRow* smallRow = FGrid->AddOperation(small);
  small.TransferRate = 2;
  small.CommissCalcType = TsxCommissCalcType::cmtAdditional;
  small.CommissCurrencySum = 5;
  small.CurrencyRate = 3;
  small.AccRate = 4;
  // The edit gives values up to the transfer rate column, so the row grows to that column now.
  FGrid->SetOperations(FGrid->RowIndexOf(smallRow), small);
  // (The interest part at a holding's rate, which it has none of, stays unmade.)
  EXPECT_EQ(smallRow->NodesCount(), static_cast<int>(Col::TransferRates) + 1);
  FGrid->GetOperations(FGrid->RowIndexOf(smallRow), read);
  sxTest::ExpectSameRecord(read, small);
  // 20 and 10 match the commission of 5 times the account rate 4 and times the transfer rate 2.
  EXPECT_EQ(FGrid->OperationNode(smallRow, Col::AccCommissSums)->Value(), 20);
  EXPECT_EQ(FGrid->OperationNode(smallRow, Col::TransferCommissSums)->Value(), 10);
}

// The same operations through a grid that makes every cell of every row.
class TsxHistoryWithAllCells : public TsxHistoryOperations
{
public:
  using TsxHistoryOperations::TsxHistoryOperations;
  // A new row is made with the number of cells this returns; answering -1 gives every row every
  // cell, so this grid is the reference the small rows are checked against.
  int NewOperationRowNodes(const TsxMoneyOperationInfo&) const override { return -1; }
};

TEST_F(HistoryOperationsFixture, RowsWithCellsLeftUnmadeReadAsRowsWithEveryCellThroughRandomEdits)
{
  // The same parent and the same year as the fixture's grid, so both grids accept and refuse the
  // same dates.
  auto* dense = TsxCustomGrid::Create<TsxHistoryWithAllCells>(FParent.get());
  dense->SetYear(2024);
  dense->ClearGrid();
  // A fixed seed makes the sequence of edits the same on each run, so a failure can be repeated.
  std::mt19937 random(76);
  // True in about APercent of the calls out of 100.
  const auto chance = [&random](int APercent) { return static_cast<int>(random() % 100) < APercent; };
  // random() % 5000 gives 0 to 4999; divided by 4 the amounts run from 0 to 1249.75 in steps of
  // 0.25, so they are exact in a double.
  const auto amount = [&random] { return static_cast<double>(random() % 5000) / 4; };
  // The ID and the date are given by the caller, so an edit keeps the operation's date; a date
  // change would be refused.
  const auto randomInfo = [&](const QUuid& AID, TDateTime ADate) {
    TsxMoneyOperationInfo info = Expense(ADate, amount());
    info.OperationID = AID;
    info.IsPlan = chance(20);
    info.AccSum = info.CurrencySum = info.Sum;
    // The rate is 1 or left 0.
    info.CurrencyRate = chance(50) ? 1 : 0;
    if (chance(15))
      info.UnitQuantity = amount();
    if (chance(10))
      info.UnitPrice = amount();
    if (chance(5))
      info.InvestResult = amount();
    if (chance(10)) {
      info.CommissCalcType = chance(50) ? TsxCommissCalcType::cmtIncluded : TsxCommissCalcType::cmtAdditional;
      info.CommissCurrencySum = amount();
      info.CommissPercent = 1;
    }
    if (chance(10))
      info.ChargeCurrencySum = amount();
    if (chance(10))
      info.AccRate = 2;
    if (chance(10))
      info.TransferSum = amount();
    if (chance(5))
      info.TransferRate = 0.5;
    if (chance(10))
      info.Comment = QStringLiteral("заметка");
    return info;
  };
  // The live operations with their dates, kept in step with both grids.
  std::vector<std::pair<QUuid, TDateTime>> operations;
  const auto compare = [&] {
    ASSERT_EQ(FGrid->RowCount(), dense->RowCount());
    for (const auto& [id, date] : operations) {
      // OperationByID gives the row index, GetOperationRows the operation row at it.
      TsxMoneyOperationRow* sparseRow = FGrid->GetOperationRows(FGrid->OperationByID(id));
      TsxMoneyOperationRow* denseRow = dense->GetOperationRows(dense->OperationByID(id));
      ASSERT_TRUE(sparseRow && denseRow);
      EXPECT_EQ(CellValues(*FGrid, sparseRow), CellValues(*dense, denseRow));
      TsxMoneyOperationInfo a, b;
      FGrid->GetOperations(FGrid->RowIndexOf(sparseRow), a);
      dense->GetOperations(dense->RowIndexOf(denseRow), b);
      sxTest::ExpectSameRecord(a, b);
    }
    // The group rows are compared by index, which holds only while both grids keep their rows in
    // the same order.
    for (int r = 0; r < FGrid->RowCount(); ++r) {
      if (FGrid->GetRow(r)->HasChildRows()) {
        EXPECT_EQ(CellValues(*FGrid, FGrid->GetRow(r)), CellValues(*dense, dense->GetRow(r))) << r;
      }
    }
  };
  // Each step draws 0 to 9: 0 to 4 adds (about half the steps), 5 to 7 edits and 8 and 9 delete;
  // with no operation left it always adds.
  for (int step = 0; step < 400; ++step) {
    const int what = static_cast<int>(random() % 10);
    if (operations.empty() || what < 5) {
      const QUuid id = QUuid::createUuid();
      // Years 2016 to 2020 on the first of a month, never 2024, so no addition is refused.
      const TDateTime date = Date(2016 + static_cast<int>(random() % 5), 1 + static_cast<int>(random() % 12), 1);
      const TsxMoneyOperationInfo info = randomInfo(id, date);
      ASSERT_NE(FGrid->AddOperation(info), nullptr);
      ASSERT_NE(dense->AddOperation(info), nullptr);
      operations.emplace_back(id, date);
    } else if (what < 8) {
      const auto& [id, date] = operations[random() % operations.size()];
      const TsxMoneyOperationInfo info = randomInfo(id, date);
      FGrid->SetOperations(FGrid->OperationByID(id), info);
      dense->SetOperations(dense->OperationByID(id), info);
    } else {
      // The index is drawn once and used for both grids and the list, so all three drop the same
      // operation.
      const std::size_t at = random() % operations.size();
      const QUuid id = operations[at].first;
      ASSERT_TRUE(FGrid->DeleteOperationRequest(id));
      ASSERT_TRUE(dense->DeleteOperationRequest(id));
      operations.erase(operations.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Compares at steps 0, 20, 40 and so on, and once more after the last step.
    if (step % 20 == 0)
      compare();
  }
  compare();
  // Most rows stayed small.
  int small = 0;
  for (const auto& [id, date] : operations)
    if (FGrid->GetOperationRows(FGrid->OperationByID(id))->NodesPending())
      ++small;
  // More than a third of the rows that remain still have cells left unmade, so the comparison did
  // test small rows.
  EXPECT_GT(small, static_cast<int>(operations.size()) / 3);
  // TearDown tears down only the fixture's grid, so the reference grid is torn down here, while
  // the parent still exists.
  dense->teardown();
}

} // namespace
