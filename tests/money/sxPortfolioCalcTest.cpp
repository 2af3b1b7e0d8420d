// The portfolio's figures over plain holdings: first-in-first-out profit with partial sales and
// capitalised units, yields, annual percentages, deposit interest, and failures shown as 0
// with a log line.

#include "core/sxConstants.h"
#include "core/sxErrorLogger.h"
#include "core/sxFloatRoutines.h"
#include "money/sxPortfolioCalc.h"
#include "support/sxTestSupport.h"

#include <QDate>

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace calc = sxPortfolioCalc;

// The shown range is days 500..1000; today is day 1000.
constexpr TDateTime MinDate = 500;
constexpr TDateTime MaxDate = 1000;
constexpr TDateTime Today = 1000;

TsxPFOperation Op(double AQuantity, double ASum, TDateTime ADate, int ARow = -1, bool AIncoming = false)
{
  TsxPFOperation result;
  result.Quantity = AQuantity;
  result.Sum = ASum;
  result.Date = ADate;
  result.RowIndex = ARow;
  result.Incoming = AIncoming;
  return result;
}

TsxPFOperation Capitalised(double AQuantity, double ASum, TDateTime ADate)
{
  TsxPFOperation result = Op(AQuantity, ASum, ADate);
  result.AccountID = sxConstants::CapitalizationAccountID;
  return result;
}

TsxPFHolding Holding()
{
  TsxPFHolding result;
  result.MinDate = MinDate;
  result.MaxDate = MaxDate;
  result.Today = Today;
  return result;
}

// The position the lists make, as the portfolio reads it off its columns: the units and the
// money brought in, and what of them is dated after the holding's today.
void TakePosition(TsxPFHolding& h)
{
  h.CurrentAmount = h.BringInSum = h.LaterAmount = h.LaterBringInSum = 0;
  const auto take = [&h](const TsxPFOperations& AOps, double ASign, bool AMoney) {
    for (const TsxPFOperation& op : AOps) {
      const bool later = std::floor(op.Date) > std::floor(h.Today);
      h.CurrentAmount += ASign * op.Quantity;
      h.LaterAmount += later ? ASign * op.Quantity : 0;
      if (AMoney) {
        h.BringInSum += op.Sum;
        h.LaterBringInSum += later ? op.Sum : 0;
      }
    }
  };
  take(h.BringIn, 1, true);
  take(h.Capitalized, 1, false);
  take(h.BringOut, -1, false);
}

QString LogText()
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

struct MatchCase
{
  const char* Name;
  TsxPFOperations BringIn;
  TsxPFOperations Capitalized;
  TsxPFOperations BringOut;
  double Profit;
  double ClosedCost;
  double ClosedQuantity;
  double Annual;
  std::vector<std::pair<int, double>> Events;
};

} // namespace

TEST(PortfolioCalc, FirstInFirstOutProfit)
{
  const std::vector<MatchCase> cases = {
    {"10 bought at 100, 4 sold at 150 after 364 days",
     {Op(10, 1000, 600, 1)},
     {},
     {Op(-4, 600, 964, 2)},
     200,
     400,
     4,
     50,
     {{2, 200}}},
    {"a sale before the range closes cost but states no profit and fires nothing",
     {Op(10, 1000, 100, 1, true)},
     {},
     {Op(4, 600, 200, 2, true)},
     0,
     400,
     4,
     0,
     {}},
    {"a sale larger than every purchase matches what there is",
     {Op(5, 500, 600, 1)},
     {},
     {Op(8, 960, 700, 2)},
     100,
     500,
     5,
     20 * 365.0 / 101,
     {}},
    {"capitalised units cost nothing: selling them is pure profit",
     {Op(10, 1000, 600, 1)},
     {Op(2, 0, 650, 3)},
     {Op(12, 1320, 700, 2)},
     320,
     1000,
     12,
     (10 * 10 * 365.0 / 101) / 12,
     {{2, 320}}},
    {"partial sales across two purchases, the second at a loss",
     {Op(10, 1000, 600, 1), Op(10, 1200, 650, 2)},
     {},
     {Op(15, 1950, 700, 3), Op(5, 450, 750, 4)},
     200,
     2200,
     20,
     (10 * 30 * 365.0 / 101 + 5 * (50 * 100.0 / 600) * 365 / 51 + 5 * (-150 * 100.0 / 600) * 365 / 101) / 20,
     {{3, 350}, {4, -150}}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.BringIn = c.BringIn;
    h.Capitalized = c.Capitalized;
    h.BringOut = c.BringOut;
    const TsxPFMatchResult r = calc::StatedProfit(h);
    EXPECT_DOUBLE_EQ(r.StatedProfit, c.Profit);
    EXPECT_DOUBLE_EQ(r.ClosedCost, c.ClosedCost);
    EXPECT_DOUBLE_EQ(r.ClosedQuantity, c.ClosedQuantity);
    EXPECT_NEAR(r.AnnualPercentage, c.Annual, 1E-9);
    ASSERT_EQ(r.SaleProfits.size(), c.Events.size());
    for (std::size_t i = 0; i < c.Events.size(); ++i) {
      EXPECT_EQ(r.SaleProfits[i].RowIndex, c.Events[i].first);
      EXPECT_DOUBLE_EQ(r.SaleProfits[i].Profit, c.Events[i].second);
    }
  }
}

TEST(PortfolioCalc, StatedPercentageOfClosedCost)
{
  EXPECT_DOUBLE_EQ(calc::StatedPercentage(200, 400), 50);
  EXPECT_EQ(calc::StatedPercentage(200, 0), 0);
  EXPECT_EQ(calc::StatedPercentage(1E-13, 400), 0);
}

TEST(PortfolioCalc, StatedResultIsKeptWithoutPurchasesOrSales)
{
  TsxPFHolding h = Holding();
  h.StatedResultSum = 75;
  const TsxPFMatchResult r = calc::StatedProfit(h);
  EXPECT_EQ(r.StatedProfit, 75);
  EXPECT_EQ(r.ClosedCost, 0);
  EXPECT_EQ(r.AnnualPercentage, 0);
}

// What the sales made rests on the purchases and the sales alone: a quote out of range fails
// the figures of what is held, not the profit already taken.
TEST(PortfolioCalc, StatedProfitHoldsWhateverTheQuote)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, 600, 1)};
  h.BringOut = {Op(4, 600, 964, 2)};
  TakePosition(h);
  h.Rate = 1E308;
  h.CurrencyFactor = 10;
  const TsxPFMatchResult r = calc::StatedProfit(h);
  EXPECT_DOUBLE_EQ(r.StatedProfit, 200);
  EXPECT_DOUBLE_EQ(r.ClosedCost, 400);
}

// Bought 10 for 1000 and sold 4 for 600 last year, nothing this year; the price is now 160.
TEST(PortfolioCalc, YieldOfAHoldingBoughtAndPartlySoldBeforeTheRange)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, 100, 1, true)};
  h.BringOut = {Op(4, 600, 200, 2, true)};
  h.IncomingBringInSum = 1000;
  h.CurrentAmount = 6;
  h.Rate = 160;
  EXPECT_TRUE(calc::HasBuySell(h));
  EXPECT_DOUBLE_EQ(calc::CurrentSum(h), 960);
  EXPECT_DOUBLE_EQ(calc::CurrentYield(h), 360); // not 960 - 1000
  EXPECT_DOUBLE_EQ(calc::CurrentPercentage(h), 60);
  EXPECT_DOUBLE_EQ(calc::StatedProfit(h).ClosedCost, 400);
}

TEST(PortfolioCalc, YieldFollowsANewSaleWhateverIsReadFirst)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, 600, 1)};
  h.BringInSum = 1000;
  h.CurrentAmount = 10;
  h.Rate = 160;
  EXPECT_DOUBLE_EQ(calc::CurrentYield(h), 600);
  h.BringOut = {Op(4, 600, 700, 2)};
  h.CurrentAmount = 6;
  // The yield is read before the stated profit: the closed cost is matched afresh.
  EXPECT_DOUBLE_EQ(calc::CurrentYield(h), 360);
  EXPECT_DOUBLE_EQ(calc::StatedProfit(h).ClosedCost, 400);
  h.BringOut.push_back(Op(2, 300, 710, 3));
  h.CurrentAmount = 4;
  EXPECT_DOUBLE_EQ(calc::CurrentYield(h), 640 - 400);
}

TEST(PortfolioCalc, PercentageIsZeroWhenBroughtInEqualsClosedCost)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, 600, 1)};
  h.BringOut = {Op(10, 1500, 700, 2)};
  h.BringInSum = 1000;
  h.CurrentAmount = 0;
  h.Rate = 160;
  EXPECT_EQ(calc::CurrentYield(h), 0);
  EXPECT_EQ(calc::CurrentPercentage(h), 0);
}

TEST(PortfolioCalc, AnnualPercentageCountsPurchasesBeforeTheRange)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, Today - 364, 1, true)}; // bought last year
  h.CurrentAmount = 10;
  h.Rate = 150;
  EXPECT_DOUBLE_EQ(calc::CurrentPercentageAnnual(h), 50);
}

// Money is kept to the kopeck, a quote is not: a purchase converted into another main currency
// costs its amount rounded once while its units are worth the quote converted unrounded. A value
// within half a kopeck per rounded purchase of its cost has earned nothing, whether held a day
// (where half a kopeck made a yearly percentage of its own) or a year; a kopeck beyond it has.
TEST(PortfolioCalc, AYieldWithinTheRoundingOfTheCostReadsZero)
{
  struct Case
  {
    const char* Name;
    TsxPFOperations BringIn;
    TsxPFOperations BringOut;
    double Price;
    double Yield, Percentage, Annual;
  };
  const double rate = 0.0125;
  const Case cases[] = {
    {"a share of 339,30 bought today, converted: 4,24 against 4,24125", {Op(1, 4.24, Today, 1)}, {}, 339.30 * rate,
     0, 0, 0},
    {"2,5 g of gold for 18 625,30 today, converted: 232,82 against 232,81625", {Op(2.5, 232.82, Today, 1)}, {},
     7450.12 * rate, 0, 0, 0},
    {"10 g of gold for 74 501,20 today: 931,26 against 931,265", {Op(10, 931.26, Today, 1)}, {}, 7450.12 * rate, 0,
     0, 0},
    {"two shares bought apart, each rounded", {Op(1, 4.24, Today - 10, 1), Op(1, 4.24, Today, 2)}, {},
     339.30 * rate, 0, 0, 0},
    {"what a partial sale left, within rounding", {Op(3, 12.72, Today - 10, 1)}, {Op(1, 4.25, Today - 5, 2)},
     339.30 * rate, 0, 0, 0},
    {"half a kopeck over a year", {Op(1, 100, Today - 364, 1)}, {}, 100.005, 0, 0, 0},
    {"a kopeck gained over a year", {Op(1, 100, Today - 364, 1)}, {}, 100.01, 0.01, 0.01, 0.01},
    {"a kopeck lost over a year", {Op(1, 100, Today - 364, 1)}, {}, 99.99, -0.01, -0.01, -0.01},
    {"a kopeck gained in a day", {Op(1, 100, Today, 1)}, {}, 100.01, 0.01, 0.01, 0.01 * 365},
    {"units that cost nothing: their value is their yield", {Op(5, 0, Today - 364, 1)}, {}, 10, 50, 0, 0},
    {"units that cost nothing, worth less than a kopeck", {Op(1, 0, Today - 364, 1)}, {}, 0.004, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.BringIn = c.BringIn;
    h.BringOut = c.BringOut;
    TakePosition(h);
    h.Rate = c.Price;
    EXPECT_NEAR(calc::CurrentYield(h), c.Yield, 1E-9);
    EXPECT_NEAR(calc::CurrentPercentage(h), c.Percentage, 1E-9);
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), c.Annual, 1E-9);
  }
}

// The decision itself: a value against a cost of so many amounts each kept to the kopeck.
TEST(PortfolioCalc, YieldOverCostLeavesOutHalfAKopeckPerAmount)
{
  struct Case
  {
    const char* Name;
    double Value, Cost;
    int Amounts;
    double Yield;
  };
  const Case cases[] = {
    {"equal", 100, 100, 1, 0},
    {"half a kopeck over one amount", 931.265, 931.26, 1, 0},
    {"half a kopeck under one amount", 232.81625, 232.82, 1, 0},
    {"a kopeck over one amount", 100.01, 100, 1, 0.01},
    {"a kopeck under one amount", 99.99, 100, 1, -0.01},
    {"a kopeck over two amounts", 200.01, 200, 2, 0},
    {"two kopecks over two amounts", 200.02, 200, 2, 0.02},
    {"no amount counts as one", 0.004, 0, 0, 0},
    {"nothing held worth nothing", 0, 0, 0, 0},
    {"a large amount keeps its kopeck", 12345678.91, 12345678.90, 1, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(calc::YieldOverCost(c.Value, c.Cost, c.Amounts), c.Yield, 1E-7);
  }
}

TEST(PortfolioCalc, AnnualPercentageOfWhatIsLeftAfterAPartialSale)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, Today - 364, 1), Op(10, 1200, Today - 181, 2)};
  h.BringOut = {Op(12, 1500, Today - 100, 3)};
  h.CurrentAmount = 8;
  h.Rate = 150;
  // 8 units of the second purchase remain: 25 % in 182 days.
  EXPECT_NEAR(calc::CurrentPercentageAnnual(h), 25 * 365.0 / 182, 1E-9);
  h.CurrentAmount = 0;
  EXPECT_EQ(calc::CurrentPercentageAnnual(h), 0);
}

namespace {

// A deposit of 1000 in the given tranches on day 600, 10 of interest on day 964 booked back
// into it.
TsxPFHolding Deposit(const std::vector<double>& ATranches)
{
  TsxPFHolding h = Holding();
  h.IsDeposit = true;
  for (double t : ATranches)
    h.BringIn.push_back(Op(t, t, 600));
  h.Interest = {Capitalised(10, 10, 964)};
  h.Capitalized = {Capitalised(10, 10, 964)};
  h.Rate = 1;
  h.CurrentAmount = 1010;
  return h;
}

} // namespace

TEST(PortfolioCalc, DepositInTwoTranchesEarnsWhatItEarnsInOne)
{
  const TsxPFHolding whole = Deposit({1000});
  const TsxPFHolding split = Deposit({500, 500});
  const TsxPFHolding uneven = Deposit({200, 800});
  // 1 % over 365 days on 1000 of the 1010 held.
  EXPECT_NEAR(calc::CurrentPercentageAnnual(whole), 1000.0 / 1010, 1E-12);
  EXPECT_NEAR(calc::CurrentPercentageAnnual(split), 1000.0 / 1010, 1E-12);
  EXPECT_NEAR(calc::CurrentPercentageAnnual(uneven), 1000.0 / 1010, 1E-12);
  EXPECT_EQ(calc::StatedProfit(whole).StatedProfit, 0);
}

TEST(PortfolioCalc, DepositStatedPercentageDoesNotGrowWithAPartialWithdrawal)
{
  for (double out : {1000.0, 500.0, 100.0}) {
    SCOPED_TRACE(out);
    for (const std::vector<double>& tranches : {std::vector<double>{1000}, std::vector<double>{500, 500}}) {
      TsxPFHolding h = Deposit(tranches);
      h.BringOut = {Op(out, out, 964, 5)};
      const TsxPFMatchResult r = calc::StatedProfit(h);
      EXPECT_EQ(r.StatedProfit, 0);
      EXPECT_NEAR(r.AnnualPercentage, 1, 1E-12);
    }
  }
}

TEST(PortfolioCalc, DepositWithoutWithdrawalsInTheRangeHasNoStatedPercentage)
{
  const TsxPFMatchResult r = calc::StatedProfit(Deposit({1000}));
  EXPECT_EQ(r.StatedProfit, 0);
  EXPECT_EQ(r.AnnualPercentage, 0);
}

TEST(PortfolioCalc, DivisionByZeroShowsZeroAndLogsTheStep)
{
  TsxPFHolding h = Holding();
  h.BringInSum = 1E-13; // not 0, but nothing to divide by
  h.CurrentAmount = 1;
  h.Rate = 5;
  EXPECT_EQ(calc::CurrentPercentage(h), 0);
  EXPECT_TRUE(
    LogText().contains(QStringLiteral("\tEZeroDivide (CalcCurrentPercentage): Floating point division by zero")))
    << LogText().toStdString();
}

TEST(PortfolioCalc, OverflowShowsZeroAndLogsTheStep)
{
  TsxPFHolding h = Holding();
  h.CurrentAmount = 1E300;
  h.Rate = 1E300;
  EXPECT_EQ(calc::CurrentSum(h), 0);
  EXPECT_EQ(calc::CurrentYield(h), 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("\tEOverflow (CalcCurrentSum): Floating point overflow")))
    << LogText().toStdString();
}

// Payments count up to today; a withdrawal before a payment leaves less money to earn it.
TEST(PortfolioCalc, DepositWithAWithdrawalHasACurrentAnnualPercentage)
{
  TsxPFHolding h = Deposit({1000});
  h.BringOut = {Op(500, 500, 700, 5)};
  h.CurrentAmount = 510;
  // 10 on what was held day by day: 1000 over the 100 days to the withdrawal, 500 over the 265
  // days from it; the 500 still held earned at that rate, the 10 not yet.
  const double perYear = 10 * 100.0 * 365 / (1000 * 100 + 500 * 265);
  EXPECT_NEAR(calc::CurrentPercentageAnnual(h), perYear * 500 / 510, 1E-12);
  h.Today = 900; // the payment is still to come
  EXPECT_EQ(calc::CurrentPercentageAnnual(h), 0);
}

namespace {

TDateTime Day(int AYear, int AMonth, int ADay)
{
  return static_cast<TDateTime>(QDate(AYear, AMonth, ADay).toJulianDay());
}

// A deposit in a year's days: the range and today cover it.
TsxPFHolding DepositOf2025()
{
  TsxPFHolding h;
  h.IsDeposit = true;
  h.Rate = 1;
  h.MinDate = Day(2025, 1, 1);
  h.MaxDate = Day(2025, 12, 31);
  h.Today = Day(2025, 7, 10);
  return h;
}

} // namespace

// A bank pays a steady rate on each day's closing balance: each day is paid for by the first
// payment on or after it (interest booked on a day starts earning from that day, paid by the next
// payment). The deposit then shows that rate on the money that has earned it, whatever was
// taken out between payments and whichever payment a withdrawal falls between.
TEST(PortfolioCalc, DepositPaidASteadyRateShowsThatRateWhateverIsTakenOut)
{
  struct Case
  {
    const char* Name;
    std::vector<std::pair<TDateTime, double>> Withdrawals;
  };
  const TDateTime in = Day(2025, 1, 19);
  const std::vector<TDateTime> paid = {Day(2025, 2, 9), Day(2025, 4, 1), Day(2025, 7, 3)};
  const Case cases[] = {
    {"nothing taken out", {}},
    {"half taken out between the second and the third payment", {{Day(2025, 5, 4), 3000}}},
    {"taken out twice between the first and the second payment",
     {{Day(2025, 2, 20), 1000}, {Day(2025, 3, 10), 2500}}},
    {"taken out on a payment's day and after it", {{Day(2025, 4, 1), 2000}, {Day(2025, 6, 30), 1000}}},
  };
  constexpr double Rate = 2.5; // % a year
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = DepositOf2025();
    h.BringIn = {Op(6000, 6000, in, 1)};
    for (const auto& [date, amount] : c.Withdrawals)
      h.BringOut.push_back(Op(amount, amount, date, 2));
    // The bank's payments, day by day. A withdrawal on a payment's day leaves after it.
    double balance = 0;
    double owed = 0;
    const auto takeOut = [&](TDateTime ADay) {
      for (const auto& [date, amount] : c.Withdrawals)
        if (date == ADay)
          balance -= amount;
    };
    for (TDateTime day = in; h.Interest.size() < paid.size(); ++day) {
      const bool payday = day == paid[h.Interest.size()];
      if (day == in)
        balance += 6000;
      if (!payday)
        takeOut(day);
      owed += balance * Rate / 100 / 365;
      if (payday) {
        h.Interest.push_back(Capitalised(owed, owed, day));
        balance += owed;
        owed = owed * Rate / 100 / 365; // booked today, it earns from today
        takeOut(day);
      }
    }
    h.Capitalized = h.Interest;
    h.CurrentAmount = balance;
    // The last payment has earned nothing yet.
    const double last = h.Interest.back().Sum;
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), Rate * (balance - last) / balance, 1E-9);
  }
}

// 6,000 in on 19 January, 31.70 booked back on 9 February, 3,015.85 taken out on 4 May, 46.97
// booked back on 3 July. The first payment is 8.8 % a year (22 days on 6,000), the second 2.49 %
// (144 days on what was held: 6,031.70 to the withdrawal, 3,015.85 from it). What is left earned
// both: 3.3 % a year over the 166 days. A withdrawal that restarted the clock counted the second
// payment on what was left over the 61 days since it, and showed 9.0 %.
TEST(PortfolioCalc, DepositWithdrawalDoesNotRestartTheInterestClock)
{
  TsxPFHolding h = DepositOf2025();
  h.BringIn = {Op(6000, 6000, Day(2025, 1, 19), 1)};
  h.BringOut = {Op(3015.85, 3015.85, Day(2025, 5, 4), 2)};
  h.Interest = {Capitalised(31.70, 31.70, Day(2025, 2, 9)), Capitalised(46.97, 46.97, Day(2025, 7, 3))};
  h.Capitalized = h.Interest;
  h.CurrentAmount = 6000 + 31.70 - 3015.85 + 46.97;
  const double first = 31.70 * 100 / 6000;           // % over 22 days
  const double heldDays = 6000 * 83 + 2984.15 * 61 + 31.70 * 145; // 10 Feb (9 Feb for the 31.70) to 3 July
  const double second = 46.97 * 100 * 144 / heldDays; // % over the 144 days of the 6,000
  const double second31 = 46.97 * 100 * 145 / heldDays;
  const double expected =
    365 * (2984.15 * (first + second) / (22 + 144) + 31.70 * second31 / 145) / h.CurrentAmount;
  const double shown = calc::CurrentPercentageAnnual(h);
  EXPECT_NEAR(shown, expected, 1E-9);
  EXPECT_GT(shown, 2.49);
  EXPECT_LT(shown, 3.4);
}

// Units booked back into a holding count by what they are worth: a year after buying, ten free
// units on a hundred are 10 % a year whatever a unit is, as the current percentage says.
TEST(PortfolioCalc, CapitalisedUnitsCountByTheirValue)
{
  struct Case
  {
    const char* Name;
    double Bought;
    double Price; // of a unit bought, and now
    double Free;
    double Rate;
    double Annual;
  };
  const Case cases[] = {
    {"ten free units on a hundred", 100, 100, 10, 100, 10},
    {"the same in units a tenth the size", 1000, 10, 100, 10, 10},
    {"and the price grew by half", 100, 100, 10, 150, 65},
    {"no free units", 100, 100, 0, 150, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.BringIn = {Op(c.Bought, c.Bought * c.Price, Today - 364, 1)};
    if (c.Free > 0)
      h.Capitalized = {Capitalised(c.Free, 0, Today)};
    h.BringInSum = c.Bought * c.Price;
    h.CurrentAmount = c.Bought + c.Free;
    h.Rate = c.Rate;
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), c.Annual, 1E-9);
    EXPECT_NEAR(calc::CurrentPercentage(h), c.Annual, 1E-9); // a year: both say the same
  }
}

// The interest booked back into a deposit and taken out with it earned nothing of its own: the
// stated rate is that of the money paid in.
TEST(PortfolioCalc, DepositStatedRateIsThatOfTheMoneyPaidIn)
{
  TsxPFHolding h = Deposit({1000});
  h.BringOut = {Op(1010, 1010, 980, 5)}; // everything, the interest too
  h.CurrentAmount = 0;
  const TsxPFMatchResult r = calc::StatedProfit(h);
  EXPECT_EQ(r.StatedProfit, 0);
  EXPECT_NEAR(r.AnnualPercentage, 1, 1E-12);
}

// 10 of interest on a deposit of 1000 over a year is 1 % a year however it was paid: at once,
// in two payments of one day, or month by month.
TEST(PortfolioCalc, DepositRateDoesNotDependOnHowTheInterestWasPaid)
{
  struct Case
  {
    const char* Name;
    std::vector<std::pair<TDateTime, double>> Payments;
  };
  std::vector<std::pair<TDateTime, double>> monthly;
  for (int k = 1; k <= 12; ++k)
    monthly.emplace_back(599 + std::round(k * 365.0 / 12), 10.0 / 12);
  const Case cases[] = {
    {"one payment a year after", {{964, 10}}},
    {"two payments on that day", {{964, 4}, {964, 6}}},
    {"twelve payments a month apart", monthly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.IsDeposit = true;
    h.Rate = 1;
    h.BringIn = {Op(1000, 1000, 600, 1)}; // days 600 to 964: a year
    for (const auto& [date, amount] : c.Payments)
      h.Interest.push_back(Capitalised(amount, amount, date));
    h.Capitalized = h.Interest;
    h.BringOut = {Op(1010, 1010, 964, 5)};
    EXPECT_NEAR(calc::StatedProfit(h).AnnualPercentage, 1, 1E-12);
  }
}

// Every unit held counts once in the annual percentage: bought units by their growth from their
// cost, free units by their value, both in percent of the cost held, each over the days it has
// had to grow. Held a year, it is what the current percentage says.
TEST(PortfolioCalc, AnnualPercentageCountsEveryUnitHeldOnce)
{
  TsxPFOperation otherAccount = Op(13, 0, Today - 364, 3);
  otherAccount.AccountID = QUuid::fromString(QStringLiteral("{8A0C3C9E-4C52-4A4B-9B7E-31D1C0A3E001}"));
  struct Case
  {
    const char* Name;
    TsxPFOperations BringIn;
    TsxPFOperations Capitalized;
    double Annual;
  };
  const Case cases[] = {
    {"12 bought at 40 and 13 free units of that day", {Op(12, 480, Today - 364, 1)},
     {Capitalised(13, 0, Today - 364)}, (12 * 110 + 13 * 150) * 100.0 / 480},
    {"13 free units from before the first purchase", {Op(12, 480, Today - 364, 1)},
     {Capitalised(13, 0, Today - 729)}, (12 * 110 + 13 * 150 / 2.0) * 100 / 480},
    {"income units booked to another account", {Op(12, 480, Today - 729, 1)}, {otherAccount},
     (12 * 110 / 2.0 + 13 * 150 / 2.0) * 100 / 480},
    {"a purchase dated after today: not come yet, nothing of it counts",
     {Op(12, 480, Today - 364, 1), Op(13, 520, Today + 5, 2)},
     {},
     12 * 110 * 100.0 / 480},
    {"bought at two prices: each by its cost", {Op(10, 1000, Today - 364, 1), Op(10, 500, Today - 364, 2)}, {},
     (10 * 50 + 10 * 100) * 100.0 / 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.BringIn = c.BringIn;
    h.Capitalized = c.Capitalized;
    TakePosition(h);
    h.Rate = 150;
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), c.Annual, 1E-9);
  }
  // Held a year, the annual percentage is the current one.
  TsxPFHolding h = Holding();
  h.BringIn = {Op(12, 480, Today - 364, 1)};
  h.Capitalized = {Capitalised(13, 0, Today - 364)};
  h.BringInSum = 480;
  h.CurrentAmount = 25;
  h.Rate = 150;
  EXPECT_NEAR(calc::CurrentPercentageAnnual(h), calc::CurrentPercentage(h), 1E-9);
}

namespace {

int Occurrences(const QString& AText)
{
  return static_cast<int>(LogText().count(AText));
}

} // namespace

// A closed cost that is a rounding residue beside a stated profit shows 0 and says so in the
// log; an exact 0 or a residue of profit is nothing to report.
TEST(PortfolioCalc, StatedPercentageOverAResidueIsLogged)
{
  const QString line = QStringLiteral("\tEZeroDivide (CalcCurrentSum): Floating point division by zero");
  const int before = Occurrences(line);
  EXPECT_EQ(calc::StatedPercentage(200, 0), 0);
  EXPECT_EQ(calc::StatedPercentage(1E-13, 400), 0);
  EXPECT_EQ(Occurrences(line), before);
  EXPECT_EQ(calc::StatedPercentage(200, 3E-14), 0);
  EXPECT_EQ(Occurrences(line), before + 1);
}

// Every divisor of the figures that is a rounding residue near zero shows 0 with one log line
// under its step.
TEST(PortfolioCalc, ResidueDivisorsAreLoggedUnderTheirStep)
{
  struct Case
  {
    const char* Name;
    const char* Step;
    double (*Figure)();
  };
  const Case cases[] = {
    {"current percentage over an open cost of a residue", "CalcCurrentPercentage",
     [] {
       TsxPFHolding h = Holding();
       h.BringInSum = 0.3;
       h.BringIn = {Op(3, 0.1 + 0.2, 600, 1)};
       h.BringOut = {Op(3, 1, 700, 2)};
       h.CurrentAmount = 1;
       h.Rate = 5;
       return calc::CurrentPercentage(h);
     }},
    {"a deposit's current annual percentage over a residue of money held", "CalcCurrentInterestPercentAnnual",
     [] {
       TsxPFHolding h = Deposit({1000});
       h.CurrentAmount = 1E-14;
       return calc::CurrentPercentageAnnual(h);
     }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString line = QStringLiteral("\tEZeroDivide (%1): Floating point division by zero").arg(QLatin1String(c.Step));
    const int before = Occurrences(line);
    EXPECT_EQ(c.Figure(), 0);
    EXPECT_EQ(Occurrences(line), before + 1) << LogText().toStdString();
  }
}

// A free unit (a bonus, a split, a reinvested dividend) is a gain of the purchase that earned
// it: its value counts over the days from that purchase to today, as the purchase's own growth
// does. One with no purchase before it counts from its own day; one still to come, nowhere.
TEST(PortfolioCalc, FreeUnitsCountOverTheDaysSinceThePurchaseThatEarnedThem)
{
  struct Case
  {
    const char* Name;
    TsxPFOperations BringIn;
    TsxPFOperations Capitalized;
    TsxPFOperations BringOut;
    TDateTime Today;
    double Rate;
    double Annual;
  };
  const TDateTime jan1 = Day(2024, 1, 1);
  TsxPFOperations monthly;
  for (int m = 2; m <= 12; ++m)
    monthly.push_back(Capitalised(0.1, 0, Day(2024, m, 1)));
  monthly.push_back(Capitalised(0.1, 0, Day(2024, 12, 30)));
  const Case cases[] = {
    {"10 at 100, 1 free in June, 95 at the year's end: +4.5 % in a year",
     {Op(10, 1000, jan1, 1)},
     {Capitalised(1, 0, Day(2024, 6, 1))},
     {},
     Day(2024, 12, 30),
     95,
     4.5},
    {"a split of 2 for 1 gains nothing",
     {Op(10, 1000, jan1, 1)},
     {Capitalised(10, 0, Day(2024, 5, 15))},
     {},
     Day(2024, 12, 30),
     50,
     0},
    {"a free unit the day after the purchase",
     {Op(10, 1000, jan1, 1)},
     {Capitalised(1, 0, jan1 + 1)},
     {},
     Day(2024, 12, 30),
     100,
     10},
    {"twelve monthly dividends of 0.1 unit on 10", {Op(10, 1000, jan1, 1)}, monthly, {}, Day(2024, 12, 30), 100, 12},
    {"the same read two years after buying", {Op(10, 1000, jan1, 1)}, monthly, {}, jan1 + 729, 100, 6},
    {"a split bought at nothing: a purchase of no cost is a free unit",
     {Op(10, 1000, jan1, 1), Op(10, 0, Day(2024, 5, 15), 2)},
     {},
     {},
     Day(2024, 12, 30),
     50,
     0},
    {"earned by a purchase sold since: still from that purchase",
     {Op(10, 1000, jan1, 1), Op(10, 1000, Day(2024, 3, 1), 2)},
     {Capitalised(1, 0, Day(2024, 2, 1))},
     {Op(10, 1000, Day(2024, 4, 1), 3)},
     Day(2024, 12, 30),
     100,
     10},
    {"no purchase before it: from its own day",
     {Op(10, 1000, Day(2024, 7, 1), 1)},
     {Capitalised(1, 0, Day(2024, 7, 1) - 365)},
     {},
     Day(2024, 7, 1) + 364,
     100,
     100 * 100.0 / 1000 / 2},
    {"units still to come count nowhere",
     {Op(10, 1000, jan1, 1), Op(10, 1000, Day(2024, 7, 1), 2)},
     {Capitalised(1, 0, Day(2024, 7, 2))},
     {},
     Day(2024, 6, 30),
     100,
     0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.Today = c.Today;
    h.MinDate = jan1 - 365;
    h.MaxDate = c.Today + 365;
    h.BringIn = c.BringIn;
    h.Capitalized = c.Capitalized;
    h.BringOut = c.BringOut;
    h.Rate = c.Rate;
    TakePosition(h);
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), c.Annual, 1E-9);
  }
}

// Only what has come counts: a free unit dated after today adds nothing, whatever its size.
TEST(PortfolioCalc, FreeUnitsAfterTodayAddNothing)
{
  TsxPFHolding h = Holding();
  h.BringIn = {Op(10, 1000, Today - 364, 1)};
  h.BringInSum = 1000;
  h.CurrentAmount = 10;
  h.Rate = 110;
  const double without = calc::CurrentPercentageAnnual(h);
  EXPECT_NEAR(without, 10, 1E-9);
  for (const double units : {0.5, 1.0, 1000.0}) {
    SCOPED_TRACE(units);
    h.Capitalized = {Capitalised(units, 0, Today + 1)};
    TakePosition(h);
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), without, 1E-9);
  }
  // Bought after today and a free unit after that: nothing has come, nothing has grown.
  h.BringIn = {Op(10, 1000, Today + 1, 1)};
  h.Capitalized = {Capitalised(1, 0, Today + 2)};
  TakePosition(h);
  EXPECT_EQ(calc::CurrentPercentageAnnual(h), 0);
}

// Ten units given for nothing dated tomorrow raised the current percentage of 10 bought at 100
// and worth 110 from 10 to 120 while the annual one counted them nowhere, and the yield in money
// showed 1200 beside a percentage of 10: units that have not come count in neither percentage
// nor in the money, a purchase among them at its cost.
TEST(PortfolioCalc, UnitsAfterTodayCountInNeitherPercentage)
{
  struct Case
  {
    const char* Name;
    TsxPFOperations BringIn;
    TsxPFOperations Capitalized;
    TsxPFOperations BringOut;
    double Yield;
    double Current;
    double Annual;
  };
  const TsxPFOperation bought = Op(10, 1000, Today - 364, 1);
  const Case cases[] = {
    {"nothing more", {bought}, {}, {}, 100, 10, 10},
    {"10 free units tomorrow", {bought}, {Capitalised(10, 0, Today + 1)}, {}, 100, 10, 10},
    {"10 units bought for nothing tomorrow", {bought, Op(10, 0, Today + 1, 2)}, {}, {}, 100, 10, 10},
    {"10 units bought at 100 tomorrow: not come yet", {bought, Op(10, 1000, Today + 1, 2)}, {}, {}, 100, 10, 10},
    {"4 sold tomorrow: not gone yet", {bought}, {}, {Op(4, 480, Today + 1, 2)}, 100, 10, 10},
    {"4 sold, then 10 free units tomorrow", {bought}, {Capitalised(10, 0, Today + 1)}, {Op(4, 440, Today - 10, 3)},
     60, 10, 10},
    {"bought tomorrow and 10 free units after that: nothing has come", {Op(10, 1000, Today + 1, 1)},
     {Capitalised(10, 0, Today + 2)}, {}, 0, 0, 0},
    {"10 free units today: they have come", {bought}, {Capitalised(10, 0, Today)}, {}, 1200, 120, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFHolding h = Holding();
    h.BringIn = c.BringIn;
    h.Capitalized = c.Capitalized;
    h.BringOut = c.BringOut;
    h.Rate = 110;
    TakePosition(h);
    EXPECT_NEAR(calc::CurrentYield(h), c.Yield, 1E-9);
    EXPECT_NEAR(calc::CurrentPercentage(h), c.Current, 1E-9);
    EXPECT_NEAR(calc::CurrentPercentageAnnual(h), c.Annual, 1E-9);
  }
}

// An interest payment of nothing still ends the period it pays for: the deposit's figures are
// those of a payment of next to nothing, not those of no payment at all.
TEST(PortfolioCalc, DepositPaymentOfNothingEndsItsPeriod)
{
  struct Case
  {
    const char* Name;
    TsxPFOperations BringIn;
    TsxPFOperations BringOut;
  };
  const Case cases[] = {
    {"a second tranche after the payment of nothing",
     {Op(1000, 1000, 600, 1), Op(1000, 1000, 800, 2)},
     {Op(2000, 2000, 964, 5)}},
    {"a withdrawal after the payment of nothing",
     {Op(2000, 2000, 600, 1)},
     {Op(1000, 1000, 800, 5), Op(1000, 1000, 964, 6)}},
  };
  const auto deposit = [](const Case& c, double AFirstPayment, bool AWithFirst) {
    TsxPFHolding h = Holding();
    h.IsDeposit = true;
    h.Rate = 1;
    h.BringIn = c.BringIn;
    h.BringOut = c.BringOut;
    if (AWithFirst)
      h.Interest.push_back(Capitalised(AFirstPayment, AFirstPayment, 700));
    h.Interest.push_back(Capitalised(10, 10, 964));
    h.Capitalized = h.Interest;
    h.CurrentAmount = 10 + AFirstPayment;
    return h;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const double zero = calc::StatedProfit(deposit(c, 0, true)).AnnualPercentage;
    const double tiny = calc::StatedProfit(deposit(c, 1E-9, true)).AnnualPercentage;
    const double none = calc::StatedProfit(deposit(c, 0, false)).AnnualPercentage;
    EXPECT_NEAR(zero, tiny, 1E-6);
    EXPECT_GT(std::fabs(zero - none), 1E-3);
  }
  // The first case by hand: the payment of day 700 ends the first tranche's first period; the 10
  // of day 964 pays for the 264 days of 1000 and the 165 days of the second 1000.
  const double held = 1000.0 * 264 + 1000.0 * 165;
  const double first = 10 * 100.0 * 264 / held / (101 + 264) * 365;
  const double second = 10 * 100.0 * 165 / held / 165 * 365;
  EXPECT_NEAR(calc::StatedProfit(deposit(cases[0], 0, true)).AnnualPercentage, (first + second) / 2, 1E-9);
}

// A rouble deposit through a change of the main currency to the dollar ("Нет": converted at
// 0,0125) and back: each movement counts in the main currency rounded to the kopeck on its own,
// yet what a withdrawal states is the deposit's result in roubles, converted once. A deposit
// that paid back exactly what it took has none in any main currency.
TEST(PortfolioCalc, DepositKeptInRoublesStatesItsResultInRoublesConvertedOnce)
{
  struct Step
  {
    const char* Name;
    double Rate; // dollars per rouble, as the conversion leaves every operation's rate
  };
  const Step steps[] = {{"in roubles", 1}, {"converted to dollars at 0,0125", 0.0125}, {"converted back", 1}};
  // A movement of the deposit as the portfolio reads it: its roubles, and its amount in the main
  // currency at the step's rate, rounded once.
  const auto move = [](double ARoubles, double ARate, TDateTime ADate, int ARow) {
    TsxPFOperation op = Op(ARoubles, sxFloatRoutines::RoundTo(ARoubles * ARate, 2), ADate, ARow);
    op.OwnSum = ARoubles;
    op.OwnRate = ARate;
    return op;
  };
  struct Case
  {
    const char* Name;
    std::vector<double> In, Interest, Out;
    std::vector<double> Results; // of each withdrawal, in roubles
  };
  const Case cases[] = {
    {"paid back what it took in one withdrawal", {1000.01, 2000.03}, {}, {3000.04}, {0}},
    {"every movement rounded down, the withdrawal up", {1000.32, 2000.36}, {}, {3000.68}, {0}},
    {"paid back in two withdrawals across the tranches", {1000.32, 2000.36}, {}, {1500.34, 1500.34}, {0, 0}},
    {"interest kept in it, paid out with the money", {1000.32}, {39.36}, {1039.68}, {39.36}},
  };
  for (const Step& step : steps)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(step.Name) + ": " + c.Name);
      TsxPFHolding h = Holding();
      h.IsDeposit = true;
      h.Rate = 1;
      TDateTime day = 600;
      double booked = 0;
      for (double in : c.In) {
        h.BringIn.push_back(move(in, step.Rate, ++day, -1));
        booked += h.BringIn.back().Sum;
      }
      for (double interest : c.Interest) {
        TsxPFOperation op = move(interest, step.Rate, ++day, -1);
        op.AccountID = sxConstants::CapitalizationAccountID;
        h.Capitalized.push_back(op);
      }
      int row = 0;
      for (double out : c.Out)
        h.BringOut.push_back(move(-out, step.Rate, ++day, ++row));
      const TsxPFMatchResult r = calc::StatedProfit(h);
      EXPECT_EQ(r.StatedProfit, 0);
      // Everything is taken out: what it cost is what its tranches were booked at.
      EXPECT_NEAR(r.ClosedCost, booked, 1E-9);
      ASSERT_EQ(r.SaleProfits.size(), c.Results.size());
      for (std::size_t i = 0; i < c.Results.size(); ++i) {
        const double expected = c.Results[i] * step.Rate;
        EXPECT_NEAR(r.SaleProfits[i].Profit, expected, 1E-9);
        // What the withdrawal shows, in kopecks as the portfolio states it.
        EXPECT_EQ(sxFloatRoutines::RoundTo(r.SaleProfits[i].Profit, 2), sxFloatRoutines::RoundTo(expected, 2));
      }
    }
}

// The money a result is stated from: an operation's own amount at its rate when its amount in
// the main currency is that product rounded once, else that amount as it stands.
TEST(PortfolioCalc, ResultsAreStatedFromTheAmountBeforeItWasRounded)
{
  struct Case
  {
    const char* Name;
    double Sum, OwnSum, OwnRate, Stated;
  };
  const Case cases[] = {
    {"no amount of its own", 12.50, 0, 0, 12.50},
    {"no rate", 12.50, 1000.32, 0, 12.50},
    {"rounded once to the kopeck", 12.50, 1000.32, 0.0125, 12.504},
    {"a withdrawal, stored negative", -37.51, -3000.68, 0.0125, 37.5085},
    {"too small for kopecks, kept in four decimals", 0.0001, 0.01, 0.0125, 0.000125},
    {"in the main currency", 1000.32, 1000.32, 1, 1000.32},
    {"an amount typed beside a rate rounded for display", 907000, 12345.67, 73.4675, 907000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPFOperation op = Op(1, c.Sum, 600);
    op.OwnSum = c.OwnSum;
    op.OwnRate = c.OwnRate;
    EXPECT_NEAR(calc::ResultSum(op), c.Stated, 1E-12);
  }
}

// The sales' results in kopecks add up to the stated profit in kopecks, each sale within a
// kopeck of its own result: a third of a unit bought for 10,00 sold three times at 5,00 makes
// 5,00, not three times 1,67.
TEST(PortfolioCalc, SaleResultsInKopecksAddUpToTheirTotal)
{
  struct Case
  {
    const char* Name;
    std::vector<double> Profits;
    std::vector<double> Expected;
  };
  const double third = 5 - 10.0 / 3;
  const Case cases[] = {
    {"three units of 10,00 sold one at a time at 5,00", {third, third, third}, {1.67, 1.66, 1.67}},
    {"results already in kopecks stay", {1.25, -0.5, 3}, {1.25, -0.5, 3}},
    {"losses of a third", {-third, -third, -third}, {-1.67, -1.66, -1.67}},
    {"one sale", {third}, {1.67}},
    {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TsxPFSaleProfit> sales;
    double total = 0;
    for (std::size_t i = 0; i < c.Profits.size(); ++i) {
      sales.push_back({static_cast<int>(i), c.Profits[i]});
      total += c.Profits[i];
    }
    calc::RoundSaleResults(sales);
    ASSERT_EQ(sales.size(), c.Expected.size());
    double stated = 0;
    for (std::size_t i = 0; i < sales.size(); ++i) {
      EXPECT_EQ(sales[i].RowIndex, static_cast<int>(i));
      EXPECT_NEAR(sales[i].Profit, c.Expected[i], 1E-9) << i;
      EXPECT_LE(std::fabs(sales[i].Profit - c.Profits[i]), 0.01 + 1E-9) << i;
      stated += sales[i].Profit;
    }
    EXPECT_NEAR(stated, sxFloatRoutines::RoundTo(total, 2), 1E-9);
  }
}

// Each purchase held is judged by its own rounding, never the holding by the number of its
// purchases: many purchases that each gained or lost well beyond a kopeck show all they made
// together, however close to their cost that lies, and a holding whose yearly percentage counts a
// purchase's gain shows that gain in money too.
TEST(PortfolioCalc, APurchaseBeyondItsRoundingCountsWhateverTheOthersDid)
{
  // 5 000 units bought at 9,00 and 5 000 at 10,992, worth 10 each: +5 000 and -4 960, +40 in all.
  TsxPFHolding many = Holding();
  for (int i = 0; i < 5000; ++i) {
    many.BringIn.push_back(Op(1, 9.00, Today - 100, 2 * i));
    many.BringIn.push_back(Op(1, 10.992, Today - 100, 2 * i + 1));
  }
  TakePosition(many);
  many.Rate = 10;
  EXPECT_NEAR(calc::CurrentYield(many), 40, 1E-6);
  EXPECT_NEAR(calc::CurrentPercentage(many), 40 * 100 / 99960.0, 1E-9);
  // Two shares bought today: the first gained 0,0065 (beyond its rounding), the second lost
  // 0,0035 (within it). The yearly percentage counts the first alone; so does the yield.
  TsxPFHolding two = Holding();
  two.BringIn = {Op(1, 4.24, Today, 1), Op(1, 4.25, Today, 2)};
  TakePosition(two);
  two.Rate = 4.2465;
  EXPECT_NEAR(calc::CurrentYield(two), 0.0065, 1E-9);
  EXPECT_NEAR(calc::CurrentPercentageAnnual(two), 0.0065 * 100 * 365 / 8.49, 1E-9);
}
