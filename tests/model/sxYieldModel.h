#pragma once
// An independent model of the portfolio's yields: it folds a holding's operations into what
// the user reads in its row, with plain loops over lots and days and nothing of the grids, the
// portfolio's calculations or the binder.
//
// A security, fund or metal: the current percentage is the result over the cost still held
// (the value of what is held less what the units held cost, sales taking the units first in,
// first out); the annual percentage counts every unit held once, a bought unit by its gain
// over the days since it was bought, a free unit by its value over the days since the purchase
// that earned it, both in percent of the cost held. The figures of today count nothing dated
// after today (a purchase, a sale, free units, a fee paid in units): it has not happened yet;
// the units held at the end of the year count everything.
//
// A deposit: the stated annual percentage of the money taken out of it in the year shown. Each
// payment of interest pays for the days since the one before (a payment of nothing too) at one
// rate for every rouble held at the close of each of those days; each rouble paid in earns the
// average of those rates over its days, and the money taken out (first in, first out) states
// the average of the rates of the roubles it took.

#include <QDate>

#include <vector>

namespace sxYieldModel {

enum class TsxYieldKind
{
  Buy,      // units bought for money (a purchase of no money brings free units)
  Sell,     // units sold, or money taken out of a deposit
  Free,     // units booked back into the holding: a bonus, a split, a reinvested dividend
  Interest, // a deposit's interest paid out to an account
  Fee       // a fee paid out of the deposit's capitalised income, or in units of a security
};

struct TsxYieldOperation
{
  TsxYieldKind Kind = TsxYieldKind::Buy;
  QDate Date;
  double Units = 0; // units, or the deposit's money; never negative
  double Money = 0; // what the units cost or brought; never negative
};

using TsxYieldOperations = std::vector<TsxYieldOperation>;

struct TsxSecurityFigures
{
  double Amount = 0;            // units held at the end of the year
  double CurrentYield = 0;      // the result in money today: the value held less its cost
  double CurrentPercentage = 0; // result over the cost held
  double AnnualPercentage = 0;  // the same per year
};

// A security, fund or metal worth APrice a unit, read on AToday.
TsxSecurityFigures Security(const TsxYieldOperations& AOperations, double APrice, const QDate& AToday);

// A deposit's stated annual percentage with the year AYear shown.
double DepositStatedAnnual(const TsxYieldOperations& AOperations, int AYear);

} // namespace sxYieldModel
