#pragma once
// The decisions of the investment review grid that need no grid: the title of the group a
// holding goes under, and the highest balance a holding ever reached from its dated inflows
// and outflows.

#include "core/sxCommonTypes.h"
#include "money/sxMoneyTypes.h"

#include <QString>
#include <vector>

namespace sxInvestReview {

// The title of the catch-all group.
QString OtherGroupTitle();

// Grouped by owner: the holding's title up to the first " - ", trimmed; by currency: the
// holding's currency abbreviation; empty for any other grouping. An empty result, "Dummy",
// or a result equal to the whole title (case ignored in both) becomes "Прочее".
QString GroupTitle(TsxPortfolioCategoriesGroupBy AKind, const QString& ATitle, const QString& ACurrencyAbbr);

// One movement of money into or out of a holding.
struct TsxFlow
{
  TDateTime Date = 0;
  double Value = 0;
};

// The maximum of the running balance, starting from zero, over the two lists merged by date
// (each list in date order already; on one date the inflow comes first). Never below 0.
double TopBalance(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows);

} // namespace sxInvestReview
