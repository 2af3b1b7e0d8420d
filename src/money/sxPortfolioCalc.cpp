#include "money/sxPortfolioCalc.h"

#include "core/sxConstants.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace sxPortfolioCalc {

namespace {

constexpr double NearZeroLimit = 1E-12;
constexpr double DaysPerYear = 365;

bool NearZero(double A)
{
  return std::fabs(A) <= NearZeroLimit;
}

bool IsCapitalizationAccount(const TsxPFOperation& A)
{
  return A.AccountID == sxConstants::CapitalizationAccountID;
}

// A position in a walk over operations: what is left of the current one and its unit price.
struct TsxPFTranche
{
  double Remaining = 0;
  double Quantity = 0; // before any sale took from it
  double Price = 0;
  // The unit price a sale's result is stated at (ResultSum per unit)
  double ResultPrice = 0;
  double Sum = 0;
  TDateTime Date = 0;
  int RowIndex = -1;
  bool Capitalized = false;
  bool Incoming = false;
  bool CapitalizationAccount = false;
  // Deposit interest: percent of the money held, days accrued, money taken out in the range
  double Interest = 0;
  std::int32_t Days = 0;
  double TakenOut = 0;
  double AccrualFrom = 0; // the first day the next payment pays for
  double HeldFrom = 0;    // the first day not yet in MoneyDays
  double MoneyDays = 0;   // money held over the days from AccrualFrom to HeldFrom
};

using TsxPFTranches = std::vector<TsxPFTranche>;

// Operations of no quantity match nothing and are left out, unless AKeepEmpty (an interest
// payment of nothing still ends the period it pays for); the rest in date order, operations of
// one day in the order given.
TsxPFTranches Prepare(const TsxPFOperations& AOps, bool ACapitalized = false, bool AKeepEmpty = false)
{
  TsxPFTranches result;
  result.reserve(AOps.size());
  for (const TsxPFOperation& op : AOps) {
    const double q = std::fabs(op.Quantity);
    if (q <= 0 && !AKeepEmpty)
      continue;
    TsxPFTranche t;
    t.Remaining = t.Quantity = q;
    t.Sum = std::fabs(op.Sum);
    t.Price = q > 0 ? t.Sum / q : 0;
    t.ResultPrice = q > 0 ? ResultSum(op) / q : 0;
    t.Date = op.Date;
    t.RowIndex = op.RowIndex;
    t.Capitalized = ACapitalized;
    t.Incoming = op.Incoming;
    t.CapitalizationAccount = IsCapitalizationAccount(op);
    result.push_back(t);
  }
  return result;
}

void SortByDate(TsxPFTranches& A)
{
  std::stable_sort(A.begin(), A.end(), [](const TsxPFTranche& X, const TsxPFTranche& Y) {
    return std::floor(X.Date) < std::floor(Y.Date);
  });
}

TsxPFTranches Concat(TsxPFTranches A, const TsxPFTranches& B)
{
  A.insert(A.end(), B.begin(), B.end());
  SortByDate(A);
  return A;
}

// A deposit counts its interest once anything was booked to or taken from its capitalised
// income: a fee paid out of the deposit is as good a mark as interest kept in it.
bool HasCapitalized(const TsxPFHolding& H)
{
  return !H.Capitalized.empty() || H.CapitalizedTakenOut;
}

bool InRange(const TsxPFHolding& H, TDateTime ADate)
{
  return ADate >= H.MinDate && ADate <= H.MaxDate;
}

// Matches sales against tranches first in, first out; capitalised tranches cost nothing.
// AOnMatch(tranche, sale, m, K) runs for every matched part, AOnSaleUsedUp(sale, profit) for
// every sale that was used up.
template <typename FMatch, typename FUsedUp>
void WalkFifo(TsxPFTranches& ATranches, TsxPFTranches& ASales, FMatch AOnMatch, FUsedUp AOnSaleUsedUp)
{
  std::size_t ti = 0;
  std::size_t si = 0;
  double saleProfit = 0;
  while (ti < ATranches.size() && si < ASales.size()) {
    TsxPFTranche& sale = ASales[si];
    while (sale.Remaining > NearZeroLimit && ti < ATranches.size()) {
      TsxPFTranche& tranche = ATranches[ti];
      if (tranche.Capitalized)
        tranche.Price = tranche.ResultPrice = 0;
      if (tranche.Remaining > NearZeroLimit) {
        const double m = std::min(sale.Remaining, tranche.Remaining);
        const double k = Checked(m * (sale.ResultPrice - tranche.ResultPrice));
        saleProfit += k;
        AOnMatch(tranche, sale, m, k);
        sale.Remaining -= m;
        tranche.Remaining -= m;
      }
      if (tranche.Remaining <= NearZeroLimit) {
        tranche.Remaining = 0;
        ++ti;
      }
    }
    if (sale.Remaining <= NearZeroLimit) {
      sale.Remaining = 0;
      AOnSaleUsedUp(sale, saleProfit);
      saleProfit = 0;
      ++si;
    }
  }
}

TsxPFTranches BuySellTranches(const TsxPFHolding& H)
{
  return Concat(Prepare(H.BringIn), Prepare(H.Capitalized, true));
}

// The units still held: every purchase and free unit, less what the sales took first in,
// first out.
TsxPFTranches HeldTranches(const TsxPFHolding& H)
{
  TsxPFTranches tranches = BuySellTranches(H);
  TsxPFTranches sales = Prepare(H.BringOut);
  SortByDate(sales);
  WalkFifo(
    tranches, sales, [](const TsxPFTranche&, const TsxPFTranche&, double, double) {},
    [](const TsxPFTranche&, double) {});
  return tranches;
}

// Interest payments shared among a deposit's tranches. Interest accrues on each day's closing
// balance: a tranche accrues from its own last payment (from its own day before the first) on
// what it held day by day, so a withdrawal only lowers what a tranche holds from its day on and
// restarts no tranche's accrual. Each payment is shared among the tranches that accrued for it in
// proportion to the money they held over their days, so that one deposit split into tranches
// earns what it earns whole, and each tranche's share counts in percent of what it held on
// average over its days. Withdrawals are taken first in, first out; one dated on a payment's day
// is taken after the payment. The money taken out of each tranche inside the range is recorded.
//   AStated: payments up to the last withdrawal (the interest the withdrawn money earned);
//   otherwise payments up to today, capitalised payments joining the tranches.
void WalkDeposit(const TsxPFHolding& H, TsxPFTranches& ATranches, bool AStated)
{
  TsxPFTranches withdrawals = Prepare(H.BringOut);
  SortByDate(withdrawals);
  // A payment of nothing pays for its days all the same: the next one starts after it.
  TsxPFTranches payments;
  if (AStated) {
    payments = Prepare(H.Interest, false, true);
  } else {
    TsxPFOperations capitalised;
    for (const TsxPFOperation& op : H.Interest)
      if (IsCapitalizationAccount(op))
        capitalised.push_back(op);
    payments = Prepare(capitalised, false, true);
  }
  SortByDate(payments);
  if (AStated && withdrawals.empty())
    return;

  for (TsxPFTranche& t : ATranches) {
    t.AccrualFrom = std::floor(t.Date);
    t.HeldFrom = t.AccrualFrom;
  }
  // The money the tranche held over the days from HeldFrom up to ABefore (not included).
  const auto holdUntil = [](TsxPFTranche& t, double ABefore) {
    if (ABefore > t.HeldFrom) {
      t.MoneyDays += Checked(t.Remaining * t.Price * (ABefore - t.HeldFrom));
      t.HeldFrom = ABefore;
    }
  };

  std::size_t wi = 0;
  std::size_t ti = 0;
  // Takes the withdrawals dated before ABefore (all of them with AAll) from the tranches.
  const auto takeWithdrawals = [&](TDateTime ABefore, bool AAll) {
    while (wi < withdrawals.size() && (AAll || withdrawals[wi].Date < ABefore)) {
      TsxPFTranche& w = withdrawals[wi];
      while (w.Remaining > NearZeroLimit && ti < ATranches.size()) {
        TsxPFTranche& t = ATranches[ti];
        if (t.Remaining > NearZeroLimit) {
          const double m = std::min(w.Remaining, t.Remaining);
          if (InRange(H, w.Date))
            t.TakenOut += Checked(m * w.Price);
          holdUntil(t, std::floor(w.Date));
          w.Remaining -= m;
          t.Remaining -= m;
        }
        if (t.Remaining <= NearZeroLimit) {
          t.Remaining = 0;
          ++ti;
        }
      }
      ++wi;
    }
  };

  for (std::size_t pi = 0; pi < payments.size();) {
    const TDateTime c = payments[pi].Date;
    if (!AStated && c > H.Today)
      break;
    takeWithdrawals(c, false);
    if (AStated && wi >= withdrawals.size())
      break;
    const double day = std::floor(c);
    // Payments of one day are shared as one: each of them counts, and the day is paid for once.
    double money = 0;
    for (; pi < payments.size() && std::floor(payments[pi].Date) == day; ++pi) {
      const TsxPFTranche& p = payments[pi];
      double price = p.Price;
      if (p.CapitalizationAccount) {
        // Interest booked back into the deposit is worth what the deposit pays out for a unit.
        price = wi < withdrawals.size() && withdrawals[wi].Price > 0 ? withdrawals[wi].Price : H.Rate;
      }
      money += Checked(p.Remaining * price);
    }
    // The days a payment pays for run from the tranche's own day, or the day after its last
    // payment, to the payment's day, both included: a payment's day is counted in the period it
    // ends and not again in the next, and a tranche that comes in on a payment's day starts
    // accruing on that day.
    double held = 0;
    for (TsxPFTranche& t : ATranches) {
      if (std::floor(t.Date) >= day)
        continue;
      holdUntil(t, day + 1);
      if (InRange(H, c) && t.MoneyDays > 0 && !NearZero(t.Price) && !NearZero(t.Sum))
        held += t.MoneyDays;
    }
    for (TsxPFTranche& t : ATranches) {
      if (std::floor(t.Date) >= day)
        continue;
      if (held > 0 && t.MoneyDays > 0 && !NearZero(t.Price) && !NearZero(t.Sum)) {
        // Its share of the payment in percent of what it held on average over its days.
        const double days = day - t.AccrualFrom + 1;
        t.Interest += Divide(money * 100 * days, held);
        t.Days += static_cast<std::int32_t>(days);
      }
      t.MoneyDays = 0;
      t.AccrualFrom = day + 1;
      t.HeldFrom = day + 1;
    }
  }
  takeWithdrawals(0, true);
}

} // namespace

double ResultSum(const TsxPFOperation& A)
{
  const double sum = std::fabs(A.Sum);
  if (A.OwnSum == 0 || A.OwnRate == 0)
    return sum;
  const double product = std::fabs(A.OwnSum * A.OwnRate);
  // Half a kopeck is the most rounding once moves an amount (an amount too small for kopecks
  // keeps four decimals, which moves it less); anything further is an amount of its own.
  const bool roundedOnce = std::fabs(product - sum) <= 0.005 + 1E-9 * product;
  return roundedOnce && std::isfinite(product) ? product : sum;
}

double Divide(double A, double B)
{
  if (NearZero(B))
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
  return Checked(A / B);
}

double Checked(double A)
{
  if (std::isnan(A))
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
  if (!std::isfinite(A))
    throw EOverflow(QStringLiteral("Floating point overflow"));
  return A;
}

void LogMathError(const EsxException& E, const char* AStep)
{
  sxNotificator::LogEvent(
    QStringLiteral("%1 (%2): %3").arg(QString::fromLatin1(E.className()), QString::fromLatin1(AStep), E.Message()));
}

double InMoney(double AAmount, const TsxPFHolding& H)
{
  return Checked(AAmount * H.Rate * H.CurrencyFactor);
}

double CurrentSum(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentSum", [&] { return InMoney(H.CurrentAmount, H); });
}

bool HasBuySell(const TsxPFHolding& H)
{
  // Purchases and sales before the shown range count as well: a holding bought last year
  // has its cost closed by this year's sales and by last year's.
  return !H.BringIn.empty() || !H.BringOut.empty();
}

namespace {

// The money brought in that is still held, and what its purchases are worth over their cost
// where that lies within each purchase's own rounding.
struct TsxPFOpenCost
{
  double Cost = 0;
  double Rounding = 0;
};

TsxPFOpenCost OpenPosition(const TsxPFHolding& H)
{
  TsxPFOpenCost result;
  double closed = 0;
  if (HasBuySell(H)) {
    const TsxPFMatchResult matched = MatchBuySell(H);
    closed = matched.ClosedCost;
    result.Rounding = matched.OpenRounding;
  }
  result.Cost = Checked(H.BringInSum + H.IncomingBringInSum - closed);
  return result;
}

} // namespace

double OpenCost(const TsxPFHolding& H)
{
  return OpenPosition(H).Cost;
}

double YieldOverCost(double AValue, double ACost, int ACostAmounts)
{
  const double yield = AValue - ACost;
  // Half a kopeck per amount, and what the binary form of two amounts in kopecks adds to it.
  const double rounding = 0.005 * std::max(1, ACostAmounts) + 1E-12 * std::max(std::fabs(AValue), std::fabs(ACost));
  return std::fabs(yield) <= rounding ? 0.0 : yield;
}

TsxPFHolding AsOfToday(const TsxPFHolding& H)
{
  const double today = std::floor(H.Today);
  const auto later = [today](const TsxPFOperation& AOp) { return std::floor(AOp.Date) > today; };
  TsxPFHolding result = H;
  for (TsxPFOperations* list : {&result.BringIn, &result.BringOut, &result.Capitalized, &result.Interest})
    std::erase_if(*list, later);
  if (H.LaterAmount != 0) {
    result.CurrentAmount = H.CurrentAmount - H.LaterAmount;
    // What is left of units that all came later is a rounding residue of the sums: nothing.
    if (std::fabs(result.CurrentAmount) <= 1E-9 * std::max(std::fabs(H.CurrentAmount), std::fabs(H.LaterAmount)))
      result.CurrentAmount = 0;
  }
  result.BringInSum = H.BringInSum - H.LaterBringInSum;
  result.LaterAmount = result.LaterBringInSum = 0;
  return result;
}

namespace {

// The value held less the open cost; 0 with no position. Each purchase held is judged on its
// own, as the yearly percentage judges it: one worth its cost within its rounding adds nothing,
// however many there are, and one that gained or lost beyond it adds all it did. The many
// purchases so never add up to a tolerance that hides a real gain.
double PlainYield(const TsxPFHolding& H)
{
  const double sum = CurrentSum(H);
  if (sum == 0 && H.CurrentAmount == 0)
    return 0.0;
  const TsxPFOpenCost open = OpenPosition(H);
  return YieldOverCost(Checked(sum - open.Rounding), open.Cost, 1);
}

} // namespace

double CurrentYield(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentSum", [&] { return PlainYield(AsOfToday(H)); });
}

double CurrentPercentage(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentPercentage", [&] {
    const TsxPFHolding today = AsOfToday(H);
    const double yield = PlainYield(today);
    const double base = OpenCost(today);
    if (yield == 0 || base == 0)
      return 0.0;
    // An open cost that is what the rounding of the sums left of a cost closed whole is no base:
    // the percentage over it shows 0 and is logged, as over one near zero.
    const double broughtIn = std::fabs(today.BringInSum + today.IncomingBringInSum);
    if (std::fabs(base) <= 1E-9 * broughtIn)
      throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    return Divide(yield * 100, base);
  });
}

TsxPFMatchResult MatchBuySell(const TsxPFHolding& H)
{
  TsxPFMatchResult result;
  result.StatedProfit = H.StatedResultSum;
  TsxPFTranches tranches = BuySellTranches(H);
  TsxPFTranches sales = Prepare(H.BringOut);
  SortByDate(sales);
  // The quote only judges the rounding of what is held: a quote out of range leaves the stated
  // figures as they are, and its own figures fail where they are computed.
  const double price = H.Rate * H.CurrencyFactor;
  const auto countOpen = [&] {
    for (const TsxPFTranche& t : tranches)
      if (!t.Capitalized && t.Sum > 0 && t.Remaining > NearZeroLimit) {
        const double value = t.Remaining * price;
        const double cost = t.Remaining * t.Price;
        if (std::isfinite(value) && std::isfinite(cost) && YieldOverCost(value, cost, 1) == 0)
          result.OpenRounding += value - cost;
      }
  };
  if (tranches.empty() || sales.empty()) {
    countOpen();
    return result;
  }
  double weighted = 0;
  try {
    WalkFifo(
      tranches, sales,
      [&](const TsxPFTranche& ATranche, const TsxPFTranche& ASale, double m, double k) {
        if (InRange(H, ASale.Date)) {
          result.StatedProfit += k;
          result.PeriodClosedQuantity += m;
          result.PeriodProceeds += Checked(m * ASale.Price);
          if (ASale.Date >= ATranche.Date && !NearZero(m) && !NearZero(ATranche.Price))
            weighted += Checked(m * Divide(k * 100, m * ATranche.Price) * DaysPerYear /
                                (std::floor(ASale.Date) - std::floor(ATranche.Date) + 1));
        }
        result.ClosedCost += Checked(m * ATranche.Price);
        result.ClosedQuantity += m;
      },
      [&](const TsxPFTranche& ASale, double AProfit) {
        if (!ASale.Incoming)
          result.SaleProfits.push_back({ASale.RowIndex, AProfit});
      });
    if (result.PeriodClosedQuantity > 0)
      result.AnnualPercentage = Divide(weighted, result.PeriodClosedQuantity);
  } catch (const EsxMathError& E) {
    LogMathError(E, "CalcProfit_BuySell");
    result.AnnualPercentage = 0;
  }
  countOpen();
  return result;
}

TsxPFMatchResult StatedProfit(const TsxPFHolding& H)
{
  TsxPFMatchResult result;
  result.StatedProfit = H.StatedResultSum;
  if (!HasBuySell(H))
    return result;
  try {
    result = MatchBuySell(H);
    if (H.IsDeposit) {
      result.StatedProfit = 0;
      result.AnnualPercentage = DepositInterestStatedAnnual(H, result.PeriodProceeds);
    }
  } catch (const EsxMathError& E) {
    LogMathError(E, "CalcStatedProfit");
    result.StatedProfit = 0;
  }
  return result;
}

void RoundSaleResults(std::vector<TsxPFSaleProfit>& ASales)
{
  double total = 0;
  double stated = 0;
  for (TsxPFSaleProfit& sale : ASales) {
    total += sale.Profit;
    const double rounded = sxFloatRoutines::RoundTo(total, 2);
    // The difference of two amounts in kopecks, itself in kopecks.
    sale.Profit = sxFloatRoutines::RoundTo(rounded - stated, 2);
    stated = rounded;
  }
}

double StatedPercentage(double AStatedProfit, double AClosedCost)
{
  return Guarded("CalcCurrentSum", [&] {
    // A closed cost that is a rounding residue left by the matching while a profit was stated
    // shows 0 as well, but is logged: the figure is not what the sales made.
    if (AClosedCost != 0 && NearZero(AClosedCost) && !NearZero(AStatedProfit))
      LogMathError(EZeroDivide(QStringLiteral("Floating point division by zero")), "CalcCurrentSum");
    if (NearZero(AClosedCost) || NearZero(AStatedProfit))
      return 0.0;
    return Divide(AStatedProfit * 100, AClosedCost);
  });
}

double DepositInterestStatedAnnual(const TsxPFHolding& H, double AProceeds)
{
  if (!HasCapitalized(H))
    return 0;
  return Guarded("CalcStatedProfit", [&] {
    TsxPFTranches tranches = Prepare(H.BringIn);
    SortByDate(tranches);
    if (tranches.empty())
      return 0.0;
    WalkDeposit(H, tranches, true);
    // Each tranche's rate counts by the money taken out of it in the range. The rate is the
    // average over that money: capitalised interest taken out with it earned nothing of its
    // own here, and must not make the rate of a capitalised deposit lower than that of one
    // whose interest was paid out.
    double e = 0;
    double takenOut = 0;
    for (const TsxPFTranche& t : tranches) {
      takenOut += t.TakenOut;
      if (t.Days != 0)
        e += Checked(t.TakenOut * t.Interest / t.Days);
    }
    e *= DaysPerYear;
    return AProceeds > 0 && takenOut > 0 ? Divide(e, takenOut) : 0.0;
  });
}

double RemainingTranchesAnnual(const TsxPFHolding& H, double APrice)
{
  return Guarded("CalcCurrentBuySellPercentAnnual", [&] {
    // Every unit held takes part in the matching, whatever account its income was booked to.
    const TsxPFTranches tranches = HeldTranches(H);
    // What every unit still held gained, per year, in percent of the cost held, as the current
    // percentage counts it: units bought by their growth from their cost over the days since
    // they were bought; free units by their value, which the purchase that earned them gained
    // (the last purchase of a day before theirs), over the days since that purchase or, with no
    // purchase before them, since they came. Each unit counts once, bought units in the cost as
    // well. The result so does not depend on the size of a unit, and a year after buying it is
    // the current percentage. Units dated after today have not come yet: such a purchase is held
    // at its cost and has earned nothing, such free units count nowhere.
    const double today = std::floor(H.Today);
    std::vector<double> purchaseDays;
    for (const TsxPFOperation& op : H.BringIn) {
      const double q = std::fabs(op.Quantity);
      if (q > 0 && std::fabs(op.Sum) / q > 0 && std::floor(op.Date) <= today)
        purchaseDays.push_back(std::floor(op.Date));
    }
    std::sort(purchaseDays.begin(), purchaseDays.end());
    double gained = 0;
    double costHeld = 0;
    for (const TsxPFTranche& t : tranches) {
      const double r = t.Remaining;
      if (r <= NearZeroLimit)
        continue;
      const double g = std::floor(t.Date);
      if (!t.Capitalized && t.Price > 0) {
        const double cost = Checked(t.Price * r);
        costHeld += cost;
        // A purchase worth what it cost within its rounding has gained nothing: over the one day
        // it was held, half a kopeck would make a yearly percentage of its own.
        if (g <= today)
          gained += Checked(YieldOverCost(Checked(r * APrice), cost, 1) * 100 * DaysPerYear / (today - g + 1));
      } else if (g <= today) {
        const auto after = std::lower_bound(purchaseDays.begin(), purchaseDays.end(), g);
        const double since = after == purchaseDays.begin() ? g : *std::prev(after);
        gained += Checked(r * APrice * 100 * DaysPerYear / (today - since + 1));
      }
    }
    return H.CurrentAmount > 0 && costHeld > 0 ? Divide(gained, costHeld) : 0.0;
  });
}

double DepositInterestCurrentAnnual(const TsxPFHolding& H, double APrice, double AAmount)
{
  if (!HasCapitalized(H))
    return 0;
  return Guarded("CalcCurrentInterestPercentAnnual", [&] {
    TsxPFOperations capitalised;
    for (const TsxPFOperation& op : H.Interest)
      if (IsCapitalizationAccount(op))
        capitalised.push_back(op);
    TsxPFTranches tranches = Concat(Prepare(H.BringIn), Prepare(capitalised));
    if (tranches.empty())
      return 0.0;
    WalkDeposit(H, tranches, false);
    // Each tranche's rate counts by the money it still holds.
    double s = 0;
    for (const TsxPFTranche& t : tranches)
      if (t.Days != 0)
        s += Checked(t.Remaining * t.Price * t.Interest / t.Days);
    const double base = Checked(APrice * AAmount);
    return base > 0 ? Divide(DaysPerYear * s, base) : 0.0;
  });
}

double CurrentPercentageAnnual(const TsxPFHolding& AHolding)
{
  double x = 0;
  try {
    const TsxPFHolding H = AsOfToday(AHolding);
    const double price = H.Rate * H.CurrencyFactor;
    const double amount = H.CurrentAmount;
    if (H.BringIn.empty() || price == 0 || amount == 0)
      return 0;
    x = RemainingTranchesAnnual(H, price);
    if (H.IsDeposit)
      x = DepositInterestCurrentAnnual(H, price, amount);
    return amount <= 0 ? 0 : x;
  } catch (const EsxMathError& E) {
    LogMathError(E, "CalcCurrentPercentageAnnual");
    return 0;
  }
}

} // namespace sxPortfolioCalc
