#pragma once
// The model's side of a change of the main currency that the figures in the main currency do
// not show: every holding keeps its currency and its own amounts through any change, so what
// it holds (its balance) is counted in the amounts the operations moved in that currency; and
// the totals a data file keeps for the years not shown, which the main table's "По всем годам"
// adds to the year shown.

#include "sxMoneyModel.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace sxModel {

// The operations with every converted amount back in its own currency (the amount the
// operation moved on its account and holding).
std::vector<TsxModelOperation> InOwnAmounts(std::vector<TsxModelOperation> AOperations);

// The totals a data file keeps for each category and group of the main table and each year:
// the facts and plans of that year's incomes and expenses, each in the amount it had when the
// year was last shown. By row and year: fact, plan.
using TsxModelYearTotals = std::map<std::pair<QUuid, int>, std::pair<double, double>>;
TsxModelYearTotals YearTotals(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations);

// The figures with the year AYear shown and the other years carried in from ATotals, as the
// main table shows them in the year view: each category's "По всем годам" adds the kept totals
// of every other year.
TsxModelFigures FoldWithKeptYears(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations,
                                  int AYear, const TsxModelYearTotals& ATotals);

// A row of the main table in the all-years view: the fact and plan of each year shown, their
// sums ("Итого") and "По всем годам", which adds the years before the first shown (carried in
// from the totals the file keeps, each the sum of that year's operations).
struct TsxModelYearsRow
{
  std::map<int, std::pair<double, double>> Years; // by year shown: fact, plan
  double RangeFact = 0, RangePlan = 0, AllYearsFact = 0, AllYearsPlan = 0;
};

struct TsxModelYearsFigures
{
  // Every category and group (the top groups included), and the saldo.
  std::map<QUuid, TsxModelYearsRow> Categories;
  TsxModelYearsRow Saldo;
};

// The main table with the years AFirst to ALast shown, one column each.
TsxModelYearsFigures FoldAllYears(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations,
                                  int AFirst, int ALast);

// --- a change of the main currency, as the model reads its rule ------------------------------
// "Да" relabels: every row, amount and quote kept in the old main currency keeps its number,
// now in the new one; what was in the new one already counts its own amounts at the rate 1, and
// an operation on an account in it what the account took, whatever its own currency (one in the
// old main currency keeps that currency); a third currency keeps its rate's number. "Нет" converts at the typed rate r (units of the new
// main currency per one of the old): rows keep their currencies and own amounts, every amount
// and quote counted in the old main currency is multiplied by r, every rate too.

// A change from From to To: "Да" (Relabel) or "Нет" at Rate.
struct TsxModelChange
{
  QByteArray From, To;
  bool Relabel = false;
  double Rate = 0;
};

// An operation with its currencies: its record (Op.Sum in the main currency), its own currency
// and amount in it, its rate (units of the main currency per unit of its own), what its
// account took in the account's currency at AccountRate account units per unit of its own, and
// for a transfer what its holding took in the holding's currency at HoldingRate.
struct TsxModelCurrencyOperation
{
  TsxModelOperation Op;
  QByteArray Code;
  QByteArray AccountCode;
  QByteArray HoldingCode; // the currency of its holding; empty without one
  double Own = 0;
  double Rate = 1;
  double OnAccount = 0;
  double AccountRate = 1;
  double OnHolding = 0; // a transfer's; 0 when the model does not follow its holding side
  double HoldingRate = 1;
  bool Unrounded = false; // a repayment's interest part: its own amount at the rate as it is
};

// The currency a row (or an operation, or an account) is kept in after the change.
QByteArray CurrencyAfter(const QByteArray& ACode, const TsxModelChange& AChange);

// Every operation after the change.
void ChangeOperations(std::vector<TsxModelCurrencyOperation>& AOperations, const TsxModelChange& AChange);

// What each currency is worth in the main one after the change, from what it was worth before
// (ABefore holds the old main currency at 1). ABuiltIn: the program's table's rate of a currency
// in the new main currency, taken only where the file knew no rate it could carry over.
using TsxModelRates = std::map<QByteArray, double>;
TsxModelRates RatesAfter(const TsxModelRates& ABefore, const TsxModelChange& AChange,
                         const std::function<double(const QByteArray&)>& ABuiltIn);

// A quote (a price a unit) kept in the old main currency, after the change.
double QuoteAfter(double AQuote, const TsxModelChange& AChange);

} // namespace sxModel
