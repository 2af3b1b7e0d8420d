// The period and plan controllers and the options that turn display choices into years.

#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"

#include "core/sxDateRoutines.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Choice = TsxDisplayAdditionalPeriodsChoice;

// Builds a TDateTime for a calendar date, so expectations read as dates; a date that fails to
// encode is reported as a test failure at the call site.
TDateTime D(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  EXPECT_TRUE(TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result));
  return result;
}

// A controller whose two events land in one log, in firing order.
class PeriodController : public testing::Test
{
protected:
  // Both handlers are installed through the publisher interface. Each checks that the sender is
  // this fixture's Controller and appends to one shared Log, so a test can assert both which
  // events fired and in what order.
  void SetUp() override
  {
    static_cast<IsxPeriodControllerEventsPublisher&>(Controller).SetOnPeriodChanged([this](QObject* Sender) {
      EXPECT_EQ(Sender, &Controller);
      Log.push_back("period");
    });
    static_cast<IsxPeriodControllerEventsPublisher&>(Controller)
      .SetOnPeriodWidthChanged([this](QObject* Sender, int ADelta) {
        EXPECT_EQ(Sender, &Controller);
        // The width event carries the new period count minus the old one: 12 months to 13 years
        // logs "width 1", and 12 months to 2 years logs "width -10".
        Log.push_back("width " + std::to_string(ADelta));
      });
  }

  TsxPeriodController Controller;
  std::vector<std::string> Log;
};

} // namespace

// With no setup, the controller covers the year of the pinned clock as twelve monthly periods
// indexed 1 to 12. Index 0 has no name, and the last used date is that clock's today.
TEST(PeriodControllerNew, ShowsTheCurrentYearByMonthsAndRemembersToday)
{
  TsxPeriodController controller;
  EXPECT_EQ(controller.Year(), 2024);
  EXPECT_EQ(controller.PeriodValuesCount(), 12);
  EXPECT_FALSE(controller.AllYearsMode());
  EXPECT_EQ(controller.PeriodName(1), QStringLiteral("Январь"));
  EXPECT_EQ(controller.PeriodName(12), QStringLiteral("Декабрь"));
  EXPECT_EQ(controller.PeriodName(0), QString());
  EXPECT_EQ(controller.MinDate(), D(2024, 1, 1));
  EXPECT_EQ(controller.MaxDate(), D(2024, 12, 31));
  EXPECT_EQ(controller.LastUsedDate(), D(2024, 6, 20));
  EXPECT_EQ(controller.MinPeriodValue(), 1);
  EXPECT_EQ(controller.MaxPeriodValue(), 12);
}

// Started at 23:59 and asked at 00:03, the remembered date was still the day the program
// started: a new operation was dated yesterday. Until the pages remember a date it is today.
TEST(PeriodControllerNew, RemembersTodayAsTheClockMovesUntilADateIsWritten)
{
  // The clock is pinned before the controller is made, then moved across midnight. The final line
  // restores the shared pinned time so that later tests see the usual today.
  sxClock::SetFixed(QDateTime(QDate(2024, 12, 13), QTime(23, 59)));
  TsxPeriodController controller;
  EXPECT_EQ(controller.LastUsedDate(), D(2024, 12, 13));
  sxClock::SetFixed(QDateTime(QDate(2024, 12, 14), QTime(0, 3)));
  EXPECT_EQ(controller.LastUsedDate(), D(2024, 12, 14));
  controller.SetLastUsedDate(D(2024, 12, 10));
  sxClock::SetFixed(QDateTime(QDate(2024, 12, 15), QTime(0, 3)));
  EXPECT_EQ(controller.LastUsedDate(), D(2024, 12, 10));
  // Writing 0 counts as a written date: it stays 0 rather than falling back to today.
  controller.SetLastUsedDate(0);
  EXPECT_EQ(controller.LastUsedDate(), 0);
  sxClock::SetFixed(sxTest::PinnedNow());
}

TEST_F(PeriodController, AllYearsRangeCountsOnePeriodPerYearAndAnnouncesWidthThenPeriod)
{
  // The range 2014 to 2026 switches to one period per year: 2026 - 2014 + 1 = 13 periods, with
  // Year reported as -1. The width change is logged before the period change.
  Controller.SetPeriodWidth(D(2014, 1, 1), D(2026, 12, 31));
  EXPECT_EQ(Log, (std::vector<std::string>{"width 1", "period"}));
  EXPECT_EQ(Controller.PeriodValuesCount(), 13);
  EXPECT_EQ(Controller.Year(), -1);
  EXPECT_TRUE(Controller.AllYearsMode());
  EXPECT_EQ(Controller.PeriodValue(1), 2014);
  EXPECT_EQ(Controller.PeriodName(13), QStringLiteral("2026"));
  EXPECT_EQ(Controller.PeriodNameByValue(2020), QStringLiteral("2020"));
  // PeriodIndex takes either a year value or a date, so 2020 and 2020-05-05 both give 2020 - 2014
  // + 1 = 7. A year outside the range gives -1.
  EXPECT_EQ(Controller.PeriodIndex(2020), 7);
  EXPECT_EQ(Controller.PeriodIndex(2027), -1);
  EXPECT_EQ(Controller.PeriodIndex(D(2020, 5, 5)), 7);
  EXPECT_EQ(Controller.PeriodValue(D(2020, 5, 5)), 2020);
  EXPECT_EQ(Controller.PeriodMinDate(7), D(2020, 1, 1));
  EXPECT_EQ(Controller.PeriodMaxDate(7), D(2020, 12, 31));
  EXPECT_EQ(Controller.DaysInPeriod(Controller.PeriodIndex(2024)), 366);
  EXPECT_EQ(Controller.DaysInPeriod(Controller.PeriodIndex(2023)), 365);
  // In this mode the offset steps by months from MinDate: 14 months after January 2014 is
  // 2015-03-01.
  EXPECT_EQ(Controller.DateByOffset(14), D(2015, 3, 1));

  // back to one year: the width shrinks before the period is announced
  Log.clear();
  Controller.SetCurrentPeriodValue(2020);
  EXPECT_EQ(Log, (std::vector<std::string>{"width -1", "period"}));
  EXPECT_EQ(Controller.Year(), 2020);
  EXPECT_FALSE(Controller.AllYearsMode());
  EXPECT_EQ(Controller.PeriodValuesCount(), 12);
  EXPECT_EQ(Controller.MinDate(), D(2020, 1, 1));
  EXPECT_EQ(Controller.MaxDate(), D(2020, 12, 31));
}

TEST_F(PeriodController, MovingTheAllYearsRangeAnnouncesThePeriodThoughTheYearStaysMinusOne)
{
  Controller.SetPeriodWidth(D(2014, 1, 1), D(2026, 12, 31));
  Log.clear();
  // Both ends move by a year, so the count stays 13 and only the period is logged.
  Controller.SetPeriodWidth(D(2015, 1, 1), D(2027, 12, 31));
  EXPECT_EQ(Log, (std::vector<std::string>{"period"}));
  EXPECT_EQ(Controller.PeriodValue(1), 2015);

  // one end alone moving is announced too, with its width change first
  Log.clear();
  Controller.SetPeriodWidth(D(2015, 1, 1), D(2028, 12, 31));
  EXPECT_EQ(Log, (std::vector<std::string>{"width 1", "period"}));

  // the same range again announces nothing
  Log.clear();
  // Writing the range already held logs nothing at all.
  Controller.SetPeriodWidth(D(2015, 1, 1), D(2028, 12, 31));
  EXPECT_TRUE(Log.empty());
}

TEST_F(PeriodController, CurrentPeriodValueWrites)
{
  // the year shown: nothing at all
  Controller.SetCurrentPeriodValue(2024);
  EXPECT_TRUE(Log.empty());

  // no year: the range and the year stay, the period is still announced
  Controller.SetCurrentPeriodValue(-1);
  // -1 announces the period but keeps the range and the year.
  EXPECT_EQ(Log, (std::vector<std::string>{"period"}));
  EXPECT_EQ(Controller.Year(), 2024);
  EXPECT_EQ(Controller.MinDate(), D(2024, 1, 1));

  // another year: same width, so only the period
  Log.clear();
  // Moving from 2024 to 2023 keeps twelve periods. A width delta of 0 is not logged.
  Controller.SetCurrentPeriodValue(2023);
  EXPECT_EQ(Log, (std::vector<std::string>{"period"}));
  EXPECT_EQ(Controller.Year(), 2023);
}

TEST_F(PeriodController, DateWritesAnnounceOnlyAChange)
{
  // Writing the dates already held fires nothing.
  Controller.SetMinDate(D(2024, 1, 1));
  Controller.SetMaxDate(D(2024, 12, 31));
  EXPECT_TRUE(Log.empty());

  Controller.SetMaxDate(D(2025, 12, 31));
  // The range now spans two calendar years, so it turns into two yearly periods.
  EXPECT_EQ(Log, (std::vector<std::string>{"width -10", "period"}));
  EXPECT_EQ(Controller.PeriodValuesCount(), 2);
  Log.clear();
  // A range inside 2025 falls back to that year's twelve months: the count goes from 2 to 12,
  // which logs "width 10".
  Controller.SetMinDate(D(2025, 1, 1));
  EXPECT_EQ(Log, (std::vector<std::string>{"width 10", "period"}));
  EXPECT_EQ(Controller.Year(), 2025);
}

TEST_F(PeriodController, SingleYearPeriodArithmetic)
{
  // Period 2 is February of the leap year 2024, so it has 29 days. Index 0 is outside 1 to 12 and
  // gives 0 days.
  EXPECT_EQ(Controller.DaysInPeriod(2), 29);
  EXPECT_EQ(Controller.DaysInPeriod(4), 30);
  EXPECT_EQ(Controller.DaysInPeriod(0), 0);
  EXPECT_EQ(Controller.PeriodMinDate(2), D(2024, 2, 1));
  EXPECT_EQ(Controller.PeriodMaxDate(2), D(2024, 2, 29));
  EXPECT_EQ(Controller.PeriodMinDate(0), 0);
  EXPECT_EQ(Controller.PeriodValue(0), -1);
  EXPECT_EQ(Controller.PeriodValue(5), 5);
  EXPECT_EQ(Controller.PeriodIndex(D(2024, 3, 15)), 3);
  // The last day's time of day still falls inside the range, even with a fraction past midnight.
  EXPECT_EQ(Controller.PeriodIndex(D(2024, 12, 31) + 0.75), 12); // the time of the last day still counts
  EXPECT_EQ(Controller.PeriodIndex(D(2025, 1, 1)), -1);
  EXPECT_EQ(Controller.PeriodIndex(D(2023, 12, 31)), -1);
  // This is read as a period value, and 13 is outside 1 to 12.
  EXPECT_EQ(Controller.PeriodIndex(13), -1);
  EXPECT_EQ(Controller.PeriodName(D(2024, 3, 15)), QStringLiteral("Март"));
  EXPECT_EQ(Controller.PeriodName(D(2025, 3, 15)), QString());
  // In a single year the offset steps by days from January 1: 31 days reach February 1, and 9 more
  // reach February 10.
  EXPECT_EQ(Controller.DateByOffset(40), D(2024, 2, 10));
}

TEST(PlanController, AnnouncesOnlyAChangedFlag)
{
  TsxPlanController controller;
  int fired = 0;
  // The counter goes up only when SetShowPlan actually changes the flag.
  static_cast<IsxPlanControllerEventsPublisher&>(controller).SetOnShowPlanChanged([&](QObject* Sender) {
    EXPECT_EQ(Sender, &controller);
    ++fired;
  });
  EXPECT_FALSE(controller.ShowPlan());
  controller.SetShowPlan(false);
  EXPECT_EQ(fired, 0);
  controller.SetShowPlan(true);
  EXPECT_TRUE(controller.ShowPlan());
  EXPECT_EQ(fired, 1);
  controller.SetShowPlan(true);
  EXPECT_EQ(fired, 1);
}

TEST(PeriodControllerOptions, PastYearsByChoice)
{
  struct Case
  {
    const char* Name;
    Choice Past;
    TsxYear StartYear;
    int Today;
    int Expected;
  };
  // Least gives 3 past years and middle gives 10. Most with start year 2015 in 2026 gives 11. A
  // start year of 0 or 1900 gives 10, the same as the middle choice.
  const Case cases[] = {
    {"least", Choice::dapercMin, 0, 2026, 3},
    {"middle", Choice::dapercMid, 2015, 2026, 10},
    {"most since the start year", Choice::dapercMax, 2015, 2026, 11},
    {"most without a start year", Choice::dapercMax, 0, 2026, 10},
    {"most with a start year of 1900", Choice::dapercMax, 1900, 2026, 10},
  };
  for (const Case& c : cases) {
    // The clock is pinned to a day in each case's year before the options are made and read.
    sxClock::SetFixed(QDateTime(QDate(c.Today, 3, 1), QTime(12, 0)));
    TsxPeriodControllerOptions options;
    options.PastYears = c.Past;
    options.StartYear = c.StartYear;
    EXPECT_EQ(options.GetPeriodControllerPastYears(), c.Expected) << c.Name;
  }
}

TEST(PeriodControllerOptions, FutureYearsGrowWhenTheForthcomingMonthsRunIntoNextYear)
{
  struct Case
  {
    const char* Name;
    Choice Future;
    Choice Forthcoming;
    int Month;
    int Expected;
  };
  // From October, three forthcoming months run into the next year and raise the most choice from 3
  // to 4; from June they stay in the year. From December, a single forthcoming month gives 1 even
  // with the least choice.
  const Case cases[] = {
    {"no forthcoming months", Choice::dapercMax, Choice::dapercMin, 12, 3},
    {"three months from October", Choice::dapercMax, Choice::dapercMax, 10, 4},
    {"three months from June", Choice::dapercMax, Choice::dapercMax, 6, 3},
    {"one month from December", Choice::dapercMin, Choice::dapercMid, 12, 1},
    {"one month from November", Choice::dapercMid, Choice::dapercMid, 11, 1},
  };
  for (const Case& c : cases) {
    sxClock::SetFixed(QDateTime(QDate(2026, c.Month, 15), QTime(12, 0)));
    TsxPeriodControllerOptions options;
    options.FutureYears = c.Future;
    options.Forthcoming = c.Forthcoming;
    EXPECT_EQ(options.GetPeriodControllerFutureYears(), c.Expected) << c.Name;
  }
}
