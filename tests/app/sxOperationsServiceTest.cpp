// The operations service over real bound grids: copying a money-control cell into other
// periods (the day clamped to the target month, new GUIDs, the source untouched, every total
// equal to the grids rebuilt from the operations), the refusal of month codes over several
// years, counting and the earliest date, and showing an operation.

#include "app/sxOperationsService.h"

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"
#include "platform/sxClock.h"

#include "sxAppTestFakes.h"
#include "sxServiceGrids.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace sxAppTest;

namespace {

class OperationsServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The grids and the month codes start from the single year 2024; the several-years test widens
    // the period itself.
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    Grids = std::make_unique<TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    // The grids are handed to the manager as its money pages before the service is made from that
    // manager and initialised.
    FManager.SetMoneyPages(Grids.get());
    Service = std::make_unique<TsxOperationsService>(FManager);
    Service->init();
  }
  void TearDown() override
  {
    // The steps of SetUp are undone in reverse: the service goes before the manager loses its
    // pages, the grids before their parent widget, and the bind, linker and relay registries are
    // reset so no state reaches the next test.
    Service->teardown();
    Service.reset();
    FManager.SetMoneyPages(nullptr);
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }
  // Builds a cash expense with a fresh GUID; the four sums get one value, so whichever sum a total
  // reads, it is ASum.
  static TsxMoneyOperationInfo Expense(const QUuid& ACategory, TDateTime ADate, double ASum)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory;
    info.AccountID = cCash;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.Comment = QStringLiteral("хлеб и молоко");
    return info;
  }
  // A fatal assertion inside a helper only leaves the helper, so a failed AddOperation fails the
  // test but does not stop its caller.
  void Add(const TsxMoneyOperationInfo& AInfo) { ASSERT_NE(Grids->Operations->AddOperation(AInfo), nullptr); }
  // The totals of a second set of grids loaded with the operations of the first.
  testing::AssertionResult TotalsMatchARebuild()
  {
    // Built on the same parent, period and plans, so the rebuilt grids have the same rows and
    // periods as the tested ones.
    TsxServiceGrids rebuilt(FParent.get(), &FPeriod, &FPlans);
    rebuilt.Reload(Grids->All());
    return SameTotals(Grids->Control, rebuilt.Control);
  }

  // Declared first, so the parent widget exists before SetUp and is the last member destroyed.
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxServiceGrids> Grids;
  TsxTestAppManager FManager;
  std::unique_ptr<TsxOperationsService> Service;
};

// --- copying a cell --------------------------------------------------------------------------

TEST_F(OperationsServiceTest, CopyingACellPutsACopyIntoEveryTargetPeriodWithTheDayClampedToItsMonth)
{
  // Code is what CopyNodeOperations is given, Today is pinned on the clock, and Dates holds the
  // expected copy dates in sorted order.
  struct Case
  {
    const char* Name;
    int Code;
    QDate Today;
    std::vector<TDateTime> Dates;
  };
  // The last days of February to December, the copies expected from a January source into every
  // later period.
  std::vector<TDateTime> monthEnds;
  for (int m = 2; m <= 12; ++m)
    monthEnds.push_back(TsxDateRoutines::LastDateOfAMonth(2024, m));
  // Adding January 31 gives the copies for code 0, where the source's own period gets exactly one
  // copy as well.
  std::vector<TDateTime> allMonthEnds{Date(2024, 1, 31)};
  allMonthEnds.insert(allMonthEnds.end(), monthEnds.begin(), monthEnds.end());
  // With a source on 31 January: code 4 gives 30 April, since April has 30 days; code 2 gives 29
  // February, 2024 being a leap year; with today pinned to 20 June, code -102 gives February to
  // June, and -108 gives nothing.
  const std::vector<Case> cases{
    {"into April, which has 30 days", 4, QDate(2024, 6, 20), {Date(2024, 4, 30)}},
    {"into February of a leap year", 2, QDate(2024, 6, 20), {Date(2024, 2, 29)}},
    {"from February to the last period", -1, QDate(2024, 6, 20), monthEnds},
    {"into every period, its own once", 0, QDate(2024, 6, 20), allMonthEnds},
    {"from February to today's month", -102, QDate(2024, 6, 20),
     {Date(2024, 2, 29), Date(2024, 3, 31), Date(2024, 4, 30), Date(2024, 5, 31), Date(2024, 6, 30)}},
    {"from a month after today's: nothing", -108, QDate(2024, 6, 20), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fixed clock keeps the cases that depend on today's month from depending on the real date.
    sxClock::SetFixed(QDateTime(c.Today, QTime(9, 30)));
    // Each case starts from empty grids, so the only operation before the copy is the source.
    Grids->Reload({});
    const TsxMoneyOperationInfo source = Expense(cFood, Date(2024, 1, 31), 250);
    Add(source);
    const TsxMoneyOperationInfo before = Grids->All().front();

    // The fact cell of the food row at the source date; the same cell is passed as source and
    // destination.
    TsxCustomNode* cell = Grids->Cell(cFood, false, source.OperationDate);
    EXPECT_EQ(Service->GetMCNodeOperationsCount(cell), 1);
    // The third argument false asks for fact copies, which is why each copy is checked to have
    // IsPlan false.
    Service->CopyNodeOperations(cell, cell, false, c.Code);

    std::vector<TDateTime> dates;
    std::set<QUuid> ids;
    for (const TsxMoneyOperationInfo& info : Grids->All()) {
      ids.insert(info.OperationID);
      // The source must come out unchanged, compared with the snapshot taken before the copy.
      if (info.OperationID == source.OperationID) {
        EXPECT_EQ(info.OperationDate, before.OperationDate);
        EXPECT_EQ(info.Sum, before.Sum);
        continue;
      }
      dates.push_back(info.OperationDate);
      EXPECT_EQ(info.CategoryID, cFood);
      EXPECT_EQ(info.Sum, 250);
      EXPECT_EQ(info.Comment, source.Comment);
      EXPECT_FALSE(info.IsPlan);
    }
    std::sort(dates.begin(), dates.end());
    EXPECT_EQ(dates, c.Dates);
    // One more GUID than copies proves each copy differs from the source and from every other
    // copy.
    EXPECT_EQ(ids.size(), c.Dates.size() + 1) << "every copy has a GUID of its own";
    EXPECT_TRUE(TotalsMatchARebuild());
  }
  // Restores the pinned time the other tests expect.
  sxClock::SetFixed(sxTest::PinnedNow());
}

TEST_F(OperationsServiceTest, ACellCopiesItsSubCategoriesIntoTheirOwnCategoriesAndPlansWhenAsked)
{
  // The March cell of food holds food's own operation and two of its bread sub-category; the April
  // operation lies outside it.
  Add(Expense(cFood, Date(2024, 3, 10), 100));
  Add(Expense(cBread, Date(2024, 3, 31), 30));
  Add(Expense(cBread, Date(2024, 3, 5), 20));
  Add(Expense(cFood, Date(2024, 4, 1), 7)); // another month: not copied
  TsxCustomNode* march = Grids->Cell(cFood, false, Date(2024, 3, 1));
  // The count of 3 shows a cell counts the operations of its sub-categories too.
  EXPECT_EQ(Service->GetMCNodeOperationsCount(march), 3);
  // The destination lies in another row (job incomes); the sub-category keeps its own.
  TsxCustomNode* destination = Grids->Cell(cJob, true, Date(2024, 3, 1));
  Service->CopyNodeOperations(march, destination, true, 6);

  std::multiset<std::pair<QUuid, double>> copies;
  for (const TsxMoneyOperationInfo& info : Grids->All())
    if (info.IsPlan) {
      // The integer part of a TDateTime counts days from 30 December 1899, so adding it to that
      // date gives the calendar date whose month is checked.
      EXPECT_EQ(QDate(1899, 12, 30).addDays(static_cast<qint64>(info.OperationDate)).month(), 6);
      copies.insert({info.CategoryID, info.Sum});
    }
  // Food's own operation sits in its own "unknown" sub-row, so it keeps food too.
  EXPECT_EQ(copies, (std::multiset<std::pair<QUuid, double>>{{cFood, 100}, {cBread, 30}, {cBread, 20}}));
  // All three copies land in the June plan cell of food.
  EXPECT_EQ(Service->GetMCNodeOperationsCount(Grids->Cell(cFood, true, Date(2024, 6, 1))), 3);
  EXPECT_TRUE(TotalsMatchARebuild());
}

TEST_F(OperationsServiceTest, OverSeveralYearsAMonthCodeIsRefusedAndAYearCodeCopiesIntoThatYear)
{
  // Five years put the period into all-years mode, where the month codes -1, 0 and -102 are
  // refused.
  FPeriod.SetPeriodWidth(Date(2022, 1, 1), Date(2026, 12, 31));
  ASSERT_TRUE(FPeriod.AllYearsMode());
  Add(Expense(cFood, Date(2024, 2, 29), 40));
  TsxCustomNode* cell = Grids->Cell(cFood, false, Date(2024, 2, 29));
  ASSERT_NE(cell, nullptr);
  for (int code : {-1, 0, -102}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(Service->CopyNodeOperations(cell, cell, false, code), EsxException);
    // A refused copy leaves the single source operation and adds nothing.
    EXPECT_EQ(Grids->All().size(), 1U);
  }
  // A year code copies into that year: 29 February 2024 becomes 28 February 2025, since 2025 has
  // no 29th.
  Service->CopyNodeOperations(cell, cell, false, 2025);
  std::vector<TDateTime> dates;
  for (const TsxMoneyOperationInfo& info : Grids->All())
    dates.push_back(info.OperationDate);
  std::sort(dates.begin(), dates.end());
  EXPECT_EQ(dates, (std::vector<TDateTime>{Date(2024, 2, 29), Date(2025, 2, 28)}));
  EXPECT_TRUE(TotalsMatchARebuild());
}

// --- counting and showing ----------------------------------------------------------------

TEST_F(OperationsServiceTest, CountAndEarliestDateCoverRealOperationsOnly)
{
  EXPECT_EQ(Service->OperationCount(), 0);
  // With no operations both results are 0, although the grids already hold period group rows.
  EXPECT_EQ(Service->MinOperationDate(), 0) << "period group rows are no operations";

  Add(Expense(cFood, Date(2024, 5, 3), 1));
  Add(Expense(cFood, Date(2024, 2, 9), 1));
  EXPECT_EQ(Service->OperationCount(), 2);
  EXPECT_EQ(Service->MinOperationDate(), Date(2024, 2, 9));

  // Without money pages there is nothing to count.
  FManager.SetMoneyPages(nullptr);
  EXPECT_EQ(Service->OperationCount(), 0);
  EXPECT_EQ(Service->MinOperationDate(), 0);
}

TEST_F(OperationsServiceTest, EditingShowsTheOperationsPageAndFocusesTheRowsFactSum)
{
  const TsxMoneyOperationInfo info = Expense(cFood, Date(2024, 8, 14), 12);
  Add(info);
  // Starting at true, the check below fails if the call clears it.
  bool result = true;
  Service->EditOperation(info.OperationID, result);
  EXPECT_TRUE(result) << "not written";
  // Calls records the grid's calls, so the page activation can be seen.
  EXPECT_TRUE(Grids->Calls.contains(QStringLiteral("Activate Operations")));
  // The focused row must be the row of this operation and the focused column its fact sum.
  TsxMoneyOperationRow* row = Grids->Operations->GetOperationRows(Grids->Operations->OperationByID(info.OperationID));
  EXPECT_EQ(Grids->Operations->FocusedRow(), row);
  EXPECT_EQ(Grids->Operations->FocusedCol(), Grids->Operations->Columns()->FactSumms());
}

} // namespace
