#pragma once
// The figures of one portfolio holding that a person checks against a bank statement: the
// current position in money, its yield, the profit already taken out of it (sales matched to
// purchases first in, first out), the interest of deposits, and the same figures per year.
//
// Everything here is a pure function of a TsxPFHolding: plain lists of operations (quantity,
// sum, own amount and rate, date, account) and the few row values the figures rest on. The
// portfolio's value handlers read a row's nodes into a holding and call these; tests call them
// directly.
//
// Floating-point failures do not trap in C++: every division and every result goes through a
// guard that raises a math error instead of producing inf or NaN. Each calculation catches a
// math error, writes an event line "<class> (<step>): <message>" and shows 0.

#include "core/sxCommonTypes.h"
#include "core/sxExceptions.h"

#include <QString>
#include <QUuid>
#include <vector>

// The math-error family: a division by zero, an overflow, an invalid operation.
SX_DECLARE_EXCEPTION(EsxMathError, EsxException)
SX_DECLARE_EXCEPTION(EZeroDivide, EsxMathError)
SX_DECLARE_EXCEPTION(EOverflow, EsxMathError)
SX_DECLARE_EXCEPTION(EInvalidOp, EsxMathError)

// One operation of a holding, as the matching sees it.
struct TsxPFOperation
{
  double Quantity = 0;   // units; the absolute value counts
  double Sum = 0;        // money; the absolute value counts
  TDateTime Date = 0;    // day number
  QUuid AccountID;       // CapitalizationAccountID: interest booked back into the holding
  int RowIndex = -1;     // the operation row, for the profit event of a sale
  bool Incoming = false; // linked through the opening (before the shown range) columns
  // The operation's amount in its own currency and the units of the main currency per unit of
  // it (0: unknown), which Sum is when rounded once.
  double OwnSum = 0;
  double OwnRate = 0;
};

using TsxPFOperations = std::vector<TsxPFOperation>;

// One holding: its operations by column family and the row values the figures use.
struct TsxPFHolding
{
  // Purchases (BringInAmount, Incoming_BringInAmount: Incoming set on the latter)
  TsxPFOperations BringIn;
  // Sales and withdrawals (BringOutAmount, Incoming_BringOutAmount)
  TsxPFOperations BringOut;
  // Capitalised units (CapitalizedAmount, Incoming_CapitalizedAmount)
  TsxPFOperations Capitalized;
  // Interest payments (AccumulatedInterest, Incoming_Interest)
  TsxPFOperations Interest;
  // Something was taken out of the capitalised units (a fee paid out of the holding)
  bool CapitalizedTakenOut = false;

  double CurrentAmount = 0;
  double Rate = 0;
  double CurrencyFactor = 1;
  double BringInSum = 0;         // BringIn
  double IncomingBringInSum = 0; // Incoming_BringIn
  double StatedResultSum = 0;
  bool IsDeposit = false; // under the deposits group
  // What operations dated after today add to CurrentAmount, and to BringInSum and
  // IncomingBringInSum together (0 when nothing is dated after today)
  double LaterAmount = 0;
  double LaterBringInSum = 0;

  // The shown range (both inclusive) and today
  TDateTime MinDate = 0;
  TDateTime MaxDate = 0;
  TDateTime Today = 0;
};

// The profit of one sale that was used up inside the matching.
struct TsxPFSaleProfit
{
  int RowIndex = -1;
  double Profit = 0;
};

// What the first-in-first-out matching of a holding gives.
struct TsxPFMatchResult
{
  double StatedProfit = 0;   // profit of sales inside the range, plus the stated result
  double ClosedCost = 0;     // cost of every unit matched to a sale
  double ClosedQuantity = 0; // every unit matched to a sale
  double PeriodClosedQuantity = 0;
  double PeriodProceeds = 0;                // money of the matched units sold inside the range
  double AnnualPercentage = 0;              // stated, per year
  double OpenRounding = 0;                  // value over cost of the purchases still held, each within its rounding
  std::vector<TsxPFSaleProfit> SaleProfits; // sales inside the shown range's lists, in order
};

namespace sxPortfolioCalc {

// The money a sale's result is stated from, for an operation: its own amount at its rate when
// its Sum is that product rounded once, else its Sum; the absolute value. Each movement is
// rounded to the kopeck in the main currency on its own, so a holding kept in another currency
// (a rouble deposit after the main currency became the dollar) would otherwise state a kopeck
// of result on a sale that paid back exactly what it took; stated from the unrounded amounts,
// its result is its result in its own currency, converted once. Costs stay what was booked.
double ResultSum(const TsxPFOperation& A);
// A / B; a zero or near-zero B raises EZeroDivide, an infinite result EOverflow.
double Divide(double A, double B);
// A raises EOverflow when not finite.
double Checked(double A);
// Runs ACalc; a math error is logged as "<class> (<AStep>): <message>" and gives 0.
template <typename F>
double Guarded(const char* AStep, F ACalc);
void LogMathError(const EsxException& E, const char* AStep);

// The amount × Rate × currency factor of the holding; an overflow raises EOverflow, for the
// caller to log under its own step.
double InMoney(double AAmount, const TsxPFHolding& H);
// CurrentAmount × Rate × currency factor.
double CurrentSum(const TsxPFHolding& H);
// The money brought in that is still held: brought in (in the range and before it) less the
// cost of what was sold. The closed cost is matched afresh from the operations.
double OpenCost(const TsxPFHolding& H);
// The holding as it stands today: every operation dated after today (a purchase, a sale, a
// withdrawal, free units, a fee paid in units) left out of its lists, of its amount and of its
// money brought in. The figures "today" (the yield and both current percentages) are those of
// this holding; the end-of-year figures count everything.
TsxPFHolding AsOfToday(const TsxPFHolding& H);
// What a value earned over its cost, as money is kept: the cost is made of ACostAmounts amounts
// each kept to the kopeck, so it may lie half a kopeck per amount off what was paid in the
// amounts' own currency (a purchase converted into the main currency is rounded, its quote is
// not). A difference no larger than that is no yield and reads 0; anything beyond is AValue less
// ACost.
double YieldOverCost(double AValue, double ACost, int ACostAmounts);
// CurrentSum less the open cost, both as of today; 0 with no position today. A purchase still
// held whose value differs from its cost only by its rounding adds nothing to it.
double CurrentYield(const TsxPFHolding& H);
// The yield in percent of the open cost; 0 when either is 0.
double CurrentPercentage(const TsxPFHolding& H);
// True when the holding has any purchase or sale, in the range or before it.
bool HasBuySell(const TsxPFHolding& H);
// Sales matched to purchases and capitalised units (at price 0), first in, first out. Sales
// dated inside the range count for the stated profit and the annual percentage.
TsxPFMatchResult MatchBuySell(const TsxPFHolding& H);
// The stated figures: the matching, and for a deposit its stated interest per year in place of
// the stated profit (0) and the annual percentage.
TsxPFMatchResult StatedProfit(const TsxPFHolding& H);
// The sales' results in kopecks, each in place of its own, so that they add up to their total
// rounded once: each sale takes the kopecks by which it moves the running total's rounding. A
// result rounded on its own would let three sales of a third of a kopeck over make a kopeck
// that the stated profit does not have.
void RoundSaleResults(std::vector<TsxPFSaleProfit>& ASales);
// StatedProfit × 100 / ClosedCost; 0 when either is near zero (a closed cost that is a residue
// near zero beside a profit is logged).
double StatedPercentage(double AStatedProfit, double AClosedCost);
// The deposit's stated interest per year, in percent of the money taken out in the range; 0
// when nothing was sold or taken out in the range (AProceeds).
double DepositInterestStatedAnnual(const TsxPFHolding& H, double AProceeds);
// The percentage per year of what is still held: for a deposit its interest (each tranche's
// payments in percent of what it held day by day, withdrawals only lowering what it holds),
// else what every unit held gained per year in percent of the cost held: bought units by their
// growth from their cost, free units by their value.
double CurrentPercentageAnnual(const TsxPFHolding& H);
double RemainingTranchesAnnual(const TsxPFHolding& H, double APrice);
double DepositInterestCurrentAnnual(const TsxPFHolding& H, double APrice, double AAmount);

} // namespace sxPortfolioCalc

template <typename F>
double sxPortfolioCalc::Guarded(const char* AStep, F ACalc)
{
  try {
    return Checked(ACalc());
  } catch (const EsxMathError& E) {
    LogMathError(E, AStep);
    return 0;
  }
}
