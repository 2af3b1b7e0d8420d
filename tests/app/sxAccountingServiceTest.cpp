/*
 * Checks TsxAccountingService started on a TsxLoggingAppManager with a TsxControlledMoneyPages
 * attached. The tests cover its initial settings, the 31-year period repository, setter logging
 * and change events, the selected year's effect on the period range, period options and the
 * start-year change request. SetUp attaches the pages and TearDown detaches them, so each test
 * starts with the pages attached. The expectations read manager.Events and pages.Period, and they
 * take 2024 as the current year.
 */
#include "app/sxAccountingService.h"
#include "core/sxDateRoutines.h"

#include "sxAppServiceFixture.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace sxAppTest;

namespace {

class AccountingServiceTest : public testing::Test
{
protected:
  void SetUp() override { manager.SetMoneyPages(&pages); }
  void TearDown() override { manager.SetMoneyPages(nullptr); }

  // The success flag of TryDecodeDate is not checked; the expectations compare the QDate built
  // from whatever y, m and d hold.
  static QDate DateOf(TDateTime ADate)
  {
    int y = 0, m = 0, d = 0;
    TsxDateRoutines::TryDecodeDate(ADate, y, m, d);
    return QDate(y, m, d);
  }

  TsxLoggingAppManager manager;
  TsxControlledMoneyPages pages;
  TsxStarted<TsxAccountingService> accounting{manager};
};

} // namespace

TEST_F(AccountingServiceTest, StartsWithItsInitialSettings)
{
  EXPECT_EQ(accounting->GetAccountingMode(), TsxMoneyAccountingMode::macmAdvanced);
  EXPECT_EQ(accounting->GetSaldoMode(), TsxMoneySaldoMode::mscmDiscrete);
  EXPECT_FALSE(accounting->GetShowPlan());
  EXPECT_EQ(accounting->GetAccountsOverturnDisplay(), TsxAccountsOverturnDisplay::aovTransactions);
  const TsxPeriodControllerOptions options = accounting->GetPeriodOptions();
  EXPECT_EQ(options.FutureYears, TsxDisplayAdditionalPeriodsChoice::dapercMid);
  EXPECT_EQ(options.PastYears, TsxDisplayAdditionalPeriodsChoice::dapercMid);
  EXPECT_EQ(options.Forthcoming, TsxDisplayAdditionalPeriodsChoice::dapercMid);
  EXPECT_EQ(options.StartYear, 1900);
}

TEST_F(AccountingServiceTest, ThePickerOffersThisYearAndThirtyBefore)
{
  const std::shared_ptr<IsxEntityRepository> years = accounting->GetPeriodRepository();
  // The 31 entities cover 2024 back to 1994, each titled with its year and without a parent. The
  // sort makes the check independent of the enumerator's order.
  ASSERT_EQ(years->Count(), 31);
  QList<int> found;
  for (const auto& [id, entity] : years->GetEnumerator()) {
    const auto* year = dynamic_cast<TsxPeriodEntity*>(entity.get());
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(entity->GetTitle(), QString::number(year->Year()));
    EXPECT_EQ(entity->GetParentEntity(), nullptr);
    found.append(year->Year());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found.front(), 2024 - 30);
  EXPECT_EQ(found.back(), 2024);
}

TEST_F(AccountingServiceTest, SettersLogTheirLineAndFireOnlyOnAChange)
{
  int accountingChanges = 0, saldoChanges = 0, planChanges = 0, overturnChanges = 0;
  accounting->SetOnAccountingModeChanged([&](TsxAccountingService*) { ++accountingChanges; });
  accounting->SetOnSaldoModeChanged([&](TsxAccountingService*) { ++saldoChanges; });
  accounting->SetOnShowPlanChanged([&](TsxAccountingService*) { ++planChanges; });
  accounting->SetOnAccountsOverturnDisplayChanged([&](TsxAccountingService*) { ++overturnChanges; });

  accounting->SetAccountingMode(TsxMoneyAccountingMode::macmAdvanced); // unchanged
  accounting->SetAccountingMode(TsxMoneyAccountingMode::macmSimple);
  accounting->SetSaldoMode(TsxMoneySaldoMode::mscmCumulative);
  accounting->SetSaldoMode(TsxMoneySaldoMode::mscmCumulative); // unchanged
  accounting->SetShowPlan(true);
  accounting->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests);
  accounting->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests); // unchanged

  // Setters log a line on every call, changed or not: both SetSaldoMode calls log SaldoIncremental
  // ON. Each change event fires only once, and SetAccountsOverturnDisplay logs no line, so seven
  // calls make five lines.
  EXPECT_EQ(manager.Events, QStringList({"AdvancedAccounting ON", "AdvancedAccounting OFF", "SaldoIncremental ON",
                                         "SaldoIncremental ON", "ShowPlan ON"}));
  EXPECT_EQ(accountingChanges, 1);
  EXPECT_EQ(saldoChanges, 1);
  EXPECT_EQ(planChanges, 1);
  EXPECT_EQ(overturnChanges, 1);
  EXPECT_EQ(accounting->GetAccountingMode(), TsxMoneyAccountingMode::macmSimple);
  EXPECT_EQ(accounting->GetSaldoMode(), TsxMoneySaldoMode::mscmCumulative);
  EXPECT_TRUE(accounting->GetShowPlan());
  EXPECT_EQ(accounting->GetAccountsOverturnDisplay(), TsxAccountsOverturnDisplay::aovRests);
}

TEST_F(AccountingServiceTest, ASelectedYearOfZeroOrLessShowsAllYears)
{
  struct Case
  {
    const char* Name;
    int Year;
    bool AllYears;
    int FirstYear;
    int LastYear;
  };
  // the middle choices of years back and ahead
  const int first = 2024 - accounting->GetPastYearsValue();
  const int last = 2024 + accounting->GetFutureYearsValue();
  const Case cases[] = {
    {"a year", 2020, false, 2020, 2020},
    {"-1", -1, true, first, last},
    {"0", 0, true, first, last},
    {"-5", -5, true, first, last},
    {"back to a year", 2023, false, 2023, 2023},
  };
  // The cases run in order on one service, so the last case also checks that a positive year
  // leaves the all-years mode. A year narrows the range to 1 January through 31 December of that
  // year, while all years show period value -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    accounting->SetSelectedYear(c.Year);
    EXPECT_EQ(accounting->GetAllYearsMode(), c.AllYears);
    EXPECT_EQ(pages.Period.CurrentPeriodValue(), c.AllYears ? -1 : c.Year);
    EXPECT_EQ(DateOf(pages.Period.MinDate()), QDate(c.FirstYear, 1, 1));
    EXPECT_EQ(DateOf(pages.Period.MaxDate()), QDate(c.LastYear, 12, 31));
  }
}

TEST_F(AccountingServiceTest, PeriodOptionsReshapeTheAllYearsRangeAndAnnounceIt)
{
  int widthChanges = 0;
  accounting->SetOnPeriodWidthChanged([&] { ++widthChanges; });
  accounting->SetSelectedYear(0);
  TsxPeriodControllerOptions options = accounting->GetPeriodOptions();
  // Two fields change in one SetPeriodOptions call, yet only one width change is announced; the
  // start year 2010 becomes the all-years range's first day.
  options.PastYears = TsxDisplayAdditionalPeriodsChoice::dapercMax;
  options.StartYear = 2010;
  accounting->SetPeriodOptions(options);
  EXPECT_EQ(widthChanges, 1);
  EXPECT_EQ(accounting->GetStartYear(), 2010);
  EXPECT_EQ(DateOf(pages.Period.MinDate()), QDate(2010, 1, 1));
  EXPECT_TRUE(accounting->GetAllYearsMode());

  accounting->SetPastYears(TsxDisplayAdditionalPeriodsChoice::dapercMax); // unchanged
  EXPECT_EQ(widthChanges, 1);
}

TEST_F(AccountingServiceTest, WithoutAPeriodControllerTheYearIsLeftAlone)
{
  // With the pages detached, SetSelectedYear has no effect: the year stays 0 and the mode stays
  // off. With pages attached, a year of 0 turns all years on.
  manager.SetMoneyPages(nullptr);
  accounting->SetSelectedYear(2020);
  EXPECT_EQ(accounting->GetSelectedYear(), 0);
  EXPECT_FALSE(accounting->GetAllYearsMode());
}

TEST_F(AccountingServiceTest, TheStartYearChangesFreelyOnlyWhileThereAreNoOperations)
{
  struct Case
  {
    const char* Name;
    TsxYear Year;
    std::optional<int> Operations;
    std::optional<int> Answer; // of the request event; none: unset
    bool Allowed;
  };
  // Only operations plus a handler answering 0 refuse the change. The same year (1900, the initial
  // start year) is allowed even then, and no handler means allowed.
  const Case cases[] = {
    {"the same year", 1900, 100, 0, true},
    {"no operations", 2015, 0, 0, true},
    {"operations, asked, yes", 2015, 100, 1, true},
    {"operations, asked, no", 2015, 100, 0, false},
    {"operations, nobody to ask", 2015, 100, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The lambdas capture c by reference; each is replaced in the next iteration, while c still
    // refers to a live array element.
    accounting->SetOperationsCountQuery([&] { return c.Operations; });
    if (c.Answer)
      accounting->SetOnStartYearChangeRequest([&](TsxAccountingService*, TsxYear, int& AResult) { AResult = *c.Answer; });
    else
      accounting->SetOnStartYearChangeRequest(nullptr);
    // allowed starts as the opposite of the expected result, so a call that never writes it fails
    // the check.
    bool allowed = !c.Allowed;
    accounting->StartYearChangeRequested(c.Year, allowed);
    EXPECT_EQ(allowed, c.Allowed);
  }
}
