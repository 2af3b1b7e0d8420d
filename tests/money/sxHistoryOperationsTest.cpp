// The history grid: year groups made on demand in the order met, the range of years, the
// grid's own year refused, the changed flag of a year after edits, additions and
// deletions, and a refused date edit that leaves the row and the flags as they were.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "money/sxHistoryOperations.h"
#include "sxTestDate.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using sxTest::Date;

class HistoryOperationsFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FGrid = TsxCustomGrid::Create<TsxHistoryOperations>(FParent.get());
    FGrid->SetYear(2024);
    FGrid->ClearGrid();
  }
  void TearDown() override
  {
    FGrid->teardown();
    FParent.reset();
  }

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
  const QUuid FCategory = QUuid::createUuid();
};

TEST_F(HistoryOperationsFixture, YearGroupsAreMadeOnDemandInTheOrderMetAndWidenTheRange)
{
  EXPECT_EQ(FGrid->MinYear(), -1);
  EXPECT_EQ(FGrid->MaxYear(), -1);
  EXPECT_TRUE(FGrid->PeriodGroupRows().empty());

  ASSERT_NE(FGrid->AddOperation(Expense(Date(2019, 5, 1))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2017, 2, 3))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2018, 7, 9))), nullptr);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2019, 12, 31))), nullptr); // joins the 2019 group

  const auto& groups = FGrid->PeriodGroupRows();
  ASSERT_EQ(groups.size(), 3u);
  const int years[] = {2019, 2017, 2018};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* group = dynamic_cast<TsxHistoryGroup*>(groups[i]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Year(), years[i]);
    EXPECT_EQ(group->Title(), QString::number(years[i]));
    EXPECT_FALSE(group->HasParentRow());
  }
  EXPECT_EQ(FGrid->MinYear(), 2017);
  EXPECT_EQ(FGrid->MaxYear(), 2019);
  EXPECT_EQ(FGrid->YearGroup(2019)->ChildRowsCount(), 2);
  EXPECT_EQ(FGrid->OperationCount(), 4);
}

TEST_F(HistoryOperationsFixture, TheGridsOwnYearAndOperationsWithoutCategoryAreRefused)
{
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

  FGrid->ForceChangesApplyed();
  EXPECT_FALSE(y2017->DataChanged() || y2018->DataChanged() || y2019->DataChanged());

  int afterEdits = 0;
  FGrid->SetOnAfterEdit([&](QObject*, int, const TsxMoneyOperationInfo*) { ++afterEdits; });
  TsxMoneyOperationInfo amount = edited;
  amount.Sum = 250;
  FGrid->SetOperations(FGrid->RowIndexOf(row), amount);
  EXPECT_EQ(afterEdits, 1);
  EXPECT_TRUE(y2018->DataChanged());
  EXPECT_FALSE(y2017->DataChanged() || y2019->DataChanged());

  // A deletion is a change of its year too, or the operation would come back with the file.
  FGrid->ForceChangesApplyed();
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
  const Case cases[] = {{"another day of the year", Date(2019, 5, 2)},
                        {"a day of another stored year", Date(2018, 5, 1)},
                        {"a year with no group", Date(2015, 5, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo changed = original;
    changed.OperationDate = c.date;
    changed.Sum = 999;
    try {
      FGrid->SetOperations(FGrid->RowIndexOf(row), changed);
      ADD_FAILURE() << "the date change was accepted";
    } catch (const EsxException& E) {
      EXPECT_EQ(E.Message(), TsxHistoryOperations::DateChangeRefusedMessage);
    }
    TsxMoneyOperationInfo now;
    FGrid->GetOperations(FGrid->RowIndexOf(row), now);
    EXPECT_EQ(now.OperationDate, original.OperationDate);
    EXPECT_EQ(now.Sum, original.Sum);
    EXPECT_EQ(FGrid->YearGroupOf(row), FGrid->YearGroup(2019));
    EXPECT_EQ(afterEdits, 0);
    EXPECT_FALSE(FGrid->YearGroup(2018)->DataChanged());
    EXPECT_FALSE(FGrid->YearGroup(2019)->DataChanged());
  }
  EXPECT_EQ(FGrid->YearGroup(2015), nullptr);
}

} // namespace
