#include "sxYieldModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace sxYieldModel {

namespace {

constexpr double Tiny = 1E-12;

// What remains of a lot of units.
struct TsxLot
{
  qint64 Day = 0;
  double Units = 0;
  double Price = 0;    // 0 for free units
  bool Bought = false; // bought, for money or for nothing, rather than booked back
};

std::vector<const TsxYieldOperation*> Sorted(const TsxYieldOperations& AOperations, TsxYieldKind AKind)
{
  std::vector<const TsxYieldOperation*> result;
  for (const TsxYieldOperation& op : AOperations)
    if (op.Kind == AKind)
      result.push_back(&op);
  std::stable_sort(result.begin(), result.end(),
                   [](const TsxYieldOperation* A, const TsxYieldOperation* B) { return A->Date < B->Date; });
  return result;
}

} // namespace

TsxSecurityFigures Security(const TsxYieldOperations& AAllOperations, double APrice, const QDate& AToday)
{
  TsxSecurityFigures figures;
  // The units at the end of the year: everything counts.
  for (const TsxYieldOperation& op : AAllOperations) {
    if (op.Kind == TsxYieldKind::Buy || op.Kind == TsxYieldKind::Free)
      figures.Amount += op.Units;
    else if (op.Kind == TsxYieldKind::Sell || op.Kind == TsxYieldKind::Fee)
      figures.Amount -= op.Units;
  }
  // The figures of today: what is dated after today has not happened yet, whatever it is.
  TsxYieldOperations AOperations;
  for (const TsxYieldOperation& op : AAllOperations)
    if (op.Date <= AToday)
      AOperations.push_back(op);
  double held = 0;
  // The lots by day; on one day what was bought comes before what came free.
  std::vector<TsxLot> lots;
  double broughtIn = 0;
  bool anyPurchase = false;
  for (const TsxYieldOperation& op : AOperations) {
    if (op.Kind == TsxYieldKind::Buy) {
      anyPurchase = true;
      broughtIn += op.Money;
      held += op.Units;
      if (op.Units > 0)
        lots.push_back({op.Date.toJulianDay(), op.Units, op.Money / op.Units, true});
    } else if (op.Kind == TsxYieldKind::Free) {
      held += op.Units;
      if (op.Units > 0)
        lots.push_back({op.Date.toJulianDay(), op.Units, 0, false});
    } else if (op.Kind == TsxYieldKind::Sell) {
      held -= op.Units;
    } else if (op.Kind == TsxYieldKind::Fee) {
      // Units paid away: no sale, the cost of what is held stays.
      held -= op.Units;
    }
  }
  std::stable_sort(lots.begin(), lots.end(), [](const TsxLot& A, const TsxLot& B) {
    return A.Day != B.Day ? A.Day < B.Day : A.Bought > B.Bought;
  });

  // Sales take the units first in, first out; the cost of what they took is no longer held.
  double closedCost = 0;
  std::size_t next = 0;
  for (const TsxYieldOperation* sale : Sorted(AOperations, TsxYieldKind::Sell)) {
    double left = sale->Units;
    while (left > Tiny && next < lots.size()) {
      TsxLot& lot = lots[next];
      const double taken = std::min(left, lot.Units);
      closedCost += taken * lot.Price;
      lot.Units -= taken;
      left -= taken;
      if (lot.Units <= Tiny)
        ++next;
    }
  }

  if (std::fabs(held) <= 1E-9)
    held = 0;
  const double value = held * APrice;
  const double costHeld = broughtIn - closedCost;
  // Each purchase held is an amount kept to the kopeck, half a kopeck off at most: a lot worth
  // its cost within that has gained nothing, and what is left of the whole within it is none.
  double withinRounding = 0;
  for (const TsxLot& lot : lots)
    if (lot.Price > 0 && lot.Units > Tiny) {
      const double lotGain = lot.Units * APrice - lot.Units * lot.Price;
      if (std::fabs(lotGain) <= 0.005 + 1E-10)
        withinRounding += lotGain;
    }
  double result = value == 0 && held == 0 ? 0 : value - withinRounding - costHeld;
  if (std::fabs(result) <= 1E-9 * std::max(std::fabs(value), std::fabs(costHeld)) ||
      std::fabs(result) <= 0.005 + 1E-10)
    result = 0;
  figures.CurrentYield = result;
  if (result != 0 && std::fabs(costHeld) > 1E-6)
    figures.CurrentPercentage = result * 100 / costHeld;

  if (!anyPurchase || APrice == 0 || held <= 0)
    return figures;
  const qint64 today = AToday.toJulianDay();
  std::vector<qint64> purchases; // the days units were bought for money, up to today
  for (const TsxYieldOperation& op : AOperations)
    if (op.Kind == TsxYieldKind::Buy && op.Units > 0 && op.Money > 0 && op.Date.toJulianDay() <= today)
      purchases.push_back(op.Date.toJulianDay());
  double gained = 0;
  double cost = 0;
  for (const TsxLot& lot : lots) {
    if (lot.Units <= Tiny)
      continue;
    if (lot.Price > 0) {
      cost += lot.Units * lot.Price;
      // A lot worth its cost within half a kopeck has gained nothing.
      const double lotGain = lot.Units * (APrice - lot.Price);
      if (lot.Day <= today && std::fabs(lotGain) > 0.005 + 1E-10)
        gained += lotGain * 100 * 365 / static_cast<double>(today - lot.Day + 1);
    } else if (lot.Day <= today) {
      // Earned by the last purchase of a day before the free units' own; with none, they
      // count from their own day.
      qint64 since = lot.Day;
      for (const qint64 day : purchases)
        if (day < lot.Day && (since == lot.Day || day > since))
          since = day;
      gained += lot.Units * APrice * 100 * 365 / static_cast<double>(today - since + 1);
    }
  }
  if (cost > 0)
    figures.AnnualPercentage = gained / cost;
  return figures;
}

double DepositStatedAnnual(const TsxYieldOperations& AOperations, int AYear)
{
  const qint64 first = QDate(AYear, 1, 1).toJulianDay();
  const qint64 last = QDate(AYear, 12, 31).toJulianDay();
  bool capitalised = false; // interest kept in the deposit, or a fee paid out of it
  for (const TsxYieldOperation& op : AOperations)
    capitalised = capitalised || op.Kind == TsxYieldKind::Free || op.Kind == TsxYieldKind::Fee;
  const std::vector<const TsxYieldOperation*> withdrawals = Sorted(AOperations, TsxYieldKind::Sell);
  if (!capitalised || withdrawals.empty())
    return 0;

  // Interest paid, by day (a payment of nothing too).
  std::map<qint64, double> payments;
  for (const TsxYieldOperation& op : AOperations)
    if (op.Kind == TsxYieldKind::Free || op.Kind == TsxYieldKind::Interest)
      payments[op.Date.toJulianDay()] += op.Money;

  // Each rouble paid in, by its lot: what withdrawals took from it and from which day, what of
  // it was taken out in the year, and the rates it earned.
  struct TsxMoneyLot
  {
    qint64 Day = 0;
    double Money = 0;
    double Left = 0;
    std::vector<std::pair<qint64, double>> Taken; // from the day, so much less
    double TakenInYear = 0;
    qint64 From = 0; // the first day the next payment pays for
    double PercentDays = 0;
    double Days = 0;
    // The money held at the close of each day from AFrom to ATo, summed.
    double Held(qint64 AFrom, qint64 ATo) const
    {
      double result = Money * static_cast<double>(ATo - AFrom + 1);
      for (const auto& [day, money] : Taken)
        if (day <= ATo)
          result -= money * static_cast<double>(ATo - std::max(day, AFrom) + 1);
      return result;
    }
  };
  std::vector<TsxMoneyLot> lots;
  for (const TsxYieldOperation* op : Sorted(AOperations, TsxYieldKind::Buy))
    if (op->Units > 0)
      lots.push_back({op->Date.toJulianDay(), op->Units, op->Units, {}, 0, op->Date.toJulianDay(), 0, 0});
  if (lots.empty())
    return 0;
  std::size_t next = 0;
  for (const TsxYieldOperation* w : withdrawals) {
    const qint64 day = w->Date.toJulianDay();
    // One taken on a payment's day is taken after the payment: the day is paid for in full.
    const qint64 from = payments.count(day) ? day + 1 : day;
    double left = w->Units;
    while (left > Tiny && next < lots.size()) {
      TsxMoneyLot& lot = lots[next];
      const double taken = std::min(left, lot.Left);
      lot.Left -= taken;
      left -= taken;
      lot.Taken.emplace_back(from, taken);
      if (day >= first && day <= last)
        lot.TakenInYear += taken;
      if (lot.Left <= Tiny)
        ++next;
    }
  }

  // The interest the money taken out earned: payments up to the last withdrawal.
  const qint64 lastWithdrawal = withdrawals.back()->Date.toJulianDay();
  for (const auto& [day, paid] : payments) {
    if (day > lastWithdrawal)
      break;
    const bool inYear = day >= first && day <= last;
    std::vector<double> held(lots.size(), 0);
    double heldAll = 0;
    for (std::size_t i = 0; i < lots.size(); ++i) {
      if (lots[i].Day >= day)
        continue;
      // A lot taken out whole holds nothing, not the rounding left by the subtraction.
      held[i] = lots[i].Held(lots[i].From, day);
      if (held[i] <= 1E-6)
        held[i] = 0;
      if (inYear && held[i] > 0)
        heldAll += held[i];
    }
    for (std::size_t i = 0; i < lots.size(); ++i) {
      TsxMoneyLot& lot = lots[i];
      if (lot.Day >= day)
        continue;
      if (heldAll > 0 && held[i] > 0) {
        // The payment's rate per rouble and day, over the lot's days.
        const double days = static_cast<double>(day - lot.From + 1);
        lot.PercentDays += paid * 100 / heldAll * days;
        lot.Days += days;
      }
      lot.From = day + 1;
    }
  }

  double takenOut = 0;
  double weighted = 0;
  for (const TsxMoneyLot& lot : lots) {
    takenOut += lot.TakenInYear;
    if (lot.Days != 0)
      weighted += lot.TakenInYear * lot.PercentDays / lot.Days * 365;
  }
  return takenOut > 0 ? weighted / takenOut : 0;
}

} // namespace sxYieldModel
