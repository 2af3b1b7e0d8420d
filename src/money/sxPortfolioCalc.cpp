#include "money/sxPortfolioCalc.h"

#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"

#include <algorithm>
#include <cmath>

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
  double Price = 0;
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
  bool Paid = false;         // a payment was shared to the tranche
  TDateTime PaidThrough = 0; // the day of that payment
};

using TsxPFTranches = std::vector<TsxPFTranche>;

// Operations of no quantity match nothing and are left out; the rest in date order, operations
// of one day in the order given.
TsxPFTranches Prepare(const TsxPFOperations& AOps, bool ACapitalized = false)
{
  TsxPFTranches result;
  result.reserve(AOps.size());
  for (const TsxPFOperation& op : AOps) {
    const double q = std::fabs(op.Quantity);
    if (q <= 0)
      continue;
    TsxPFTranche t;
    t.Remaining = q;
    t.Sum = std::fabs(op.Sum);
    t.Price = t.Sum / q;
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
        tranche.Price = 0;
      if (tranche.Remaining > NearZeroLimit) {
        const double m = std::min(sale.Remaining, tranche.Remaining);
        const double k = Checked(m * (sale.Price - tranche.Price));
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

// Interest payments shared among a deposit's tranches. Each payment is shared among the
// tranches open at its date in proportion to the money they hold, so that one deposit split
// into tranches earns what it earns whole. Withdrawals are taken first in, first out; the money
// taken out of each tranche inside the range is recorded.
//   AStated: payments up to the last withdrawal (the interest the withdrawn money earned);
//   otherwise payments up to today, capitalised payments joining the tranches.
void WalkDeposit(const TsxPFHolding& H, TsxPFTranches& ATranches, bool AStated)
{
  TsxPFTranches withdrawals = Prepare(H.BringOut);
  SortByDate(withdrawals);
  TsxPFTranches payments;
  if (AStated) {
    payments = Prepare(H.Interest);
  } else {
    TsxPFOperations capitalised;
    for (const TsxPFOperation& op : H.Interest)
      if (IsCapitalizationAccount(op))
        capitalised.push_back(op);
    payments = Prepare(capitalised);
  }
  SortByDate(payments);
  if (AStated && withdrawals.empty())
    return;

  TDateTime lastAccrual = 0;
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
          w.Remaining -= m;
          t.Remaining -= m;
        }
        if (t.Remaining <= NearZeroLimit) {
          t.Remaining = 0;
          ++ti;
        }
      }
      lastAccrual = std::max(lastAccrual, w.Date);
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
    // Payments of one day are shared as one: a second one would find the day accrued already
    // and be lost.
    double money = 0;
    for (; pi < payments.size() && std::floor(payments[pi].Date) == std::floor(c); ++pi) {
      const TsxPFTranche& p = payments[pi];
      double price = p.Price;
      if (p.CapitalizationAccount) {
        // Interest booked back into the deposit is worth what the deposit pays out for a unit.
        price = wi < withdrawals.size() && withdrawals[wi].Price > 0 ? withdrawals[wi].Price : H.Rate;
      }
      money += Checked(p.Remaining * price);
    }
    if (InRange(H, c)) {
      double held = 0;
      std::vector<TsxPFTranche*> open;
      for (TsxPFTranche& t : ATranches) {
        const TDateTime from = std::max(lastAccrual, t.Date);
        if (t.Date < c && c > from && t.Remaining > NearZeroLimit && !NearZero(t.Price) && !NearZero(t.Sum)) {
          open.push_back(&t);
          held += Checked(t.Remaining * t.Price);
        }
      }
      if (!open.empty()) {
        const double percent = Divide(money * 100, held);
        for (TsxPFTranche* t : open) {
          // Days count both ends of a period; the day of the payment before was counted in the
          // period it ended, and is not counted again.
          const double from = std::floor(std::max(lastAccrual, t->Date));
          const double firstDay = t->Paid && from <= t->PaidThrough ? from + 1 : from;
          t->Interest += percent;
          t->Days += static_cast<std::int32_t>(std::floor(c) - firstDay + 1);
          t->Paid = true;
          t->PaidThrough = std::floor(c);
        }
      }
    }
    lastAccrual = std::max(lastAccrual, c);
  }
  takeWithdrawals(0, true);
}

} // namespace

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

double CurrentSum(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentSum", [&] { return H.CurrentAmount * H.Rate * H.CurrencyFactor; });
}

bool HasBuySell(const TsxPFHolding& H)
{
  // Purchases and sales before the shown range count as well: a holding bought last year
  // has its cost closed by this year's sales and by last year's.
  return !H.BringIn.empty() || !H.BringOut.empty();
}

double OpenCost(const TsxPFHolding& H)
{
  const double closed = HasBuySell(H) ? MatchBuySell(H).ClosedCost : 0;
  return Checked(H.BringInSum + H.IncomingBringInSum - closed);
}

double CurrentYield(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentSum", [&] {
    const double sum = CurrentSum(H);
    if (sum == 0 && H.CurrentAmount == 0)
      return 0.0;
    return sum - OpenCost(H);
  });
}

double CurrentPercentage(const TsxPFHolding& H)
{
  return Guarded("CalcCurrentPercentage", [&] {
    const double yield = CurrentYield(H);
    const double base = OpenCost(H);
    if (yield == 0 || base == 0)
      return 0.0;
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
  if (tranches.empty() || sales.empty())
    return result;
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

double StatedPercentage(double AStatedProfit, double AClosedCost)
{
  return Guarded("CalcCurrentSum", [&] {
    if (NearZero(AClosedCost) || NearZero(AStatedProfit))
      return 0.0;
    return Divide(AStatedProfit * 100, AClosedCost);
  });
}

double DepositInterestStatedAnnual(const TsxPFHolding& H, double AProceeds)
{
  if (H.Capitalized.empty())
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
    TsxPFOperations capitalisedOps;
    for (const TsxPFOperation& op : H.Capitalized)
      if (IsCapitalizationAccount(op))
        capitalisedOps.push_back(op);
    TsxPFTranches tranches = Concat(Prepare(H.BringIn), Prepare(capitalisedOps, true));
    TsxPFTranches sales = Prepare(H.BringOut);
    SortByDate(sales);
    WalkFifo(
      tranches, sales, [](const TsxPFTranche&, const TsxPFTranche&, double, double) {},
      [](const TsxPFTranche&, double) {});
    // Units bought weigh their own growth; capitalised units weigh by their value: what they are
    // worth in percent of the cost that earned them, counted for the units bought so far. The
    // result so does not depend on the size of a unit, and free units count as the current
    // percentage counts them.
    double weighted = 0;
    double costHeld = 0;
    double unitsHeld = 0;
    TDateTime lastPurchase = 0;
    for (const TsxPFTranche& t : tranches) {
      const double r = t.Remaining;
      if (r <= NearZeroLimit || t.Date > H.Today)
        continue;
      if (!t.Capitalized && t.Price > 0) {
        lastPurchase = t.Date;
        costHeld += Checked(t.Price * r);
        unitsHeld += r;
        weighted += Checked(r * Divide((APrice - t.Price) * 100, t.Price) * DaysPerYear /
                            (std::floor(H.Today) - std::floor(t.Date) + 1));
      } else if (t.Capitalized && lastPurchase <= t.Date && costHeld > 0) {
        weighted += Checked(unitsHeld * Divide(r * APrice * 100, costHeld) * DaysPerYear /
                            (std::floor(t.Date) - std::floor(lastPurchase) + 1));
      }
    }
    return H.CurrentAmount > 0 && unitsHeld > 0 ? Divide(weighted, unitsHeld) : 0.0;
  });
}

double DepositInterestCurrentAnnual(const TsxPFHolding& H, double APrice, double AAmount)
{
  if (H.Capitalized.empty())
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

double CurrentPercentageAnnual(const TsxPFHolding& H)
{
  double x = 0;
  try {
    const double price = Checked(H.Rate * H.CurrencyFactor);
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
