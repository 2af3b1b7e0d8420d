#pragma once
// The model's side of a change of the main currency that the figures in the main currency do
// not show: every holding keeps its currency and its own amounts through any change, so what
// it holds (its balance) is counted in the amounts the operations moved in that currency; and
// the totals a data file keeps for the years not shown, which the main table's "По всем годам"
// adds to the year shown.

#include "sxMoneyModel.h"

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

} // namespace sxModel
