#pragma once
// The decisions of the investment review grid that need no grid: the title of the group a
// holding goes under, and, from a holding's dated inflows and outflows, the highest balance it
// ever reached and the time it has held money.

#include "core/sxCommonTypes.h"
#include "money/sxMoneyTypes.h"

#include <QString>
#include <optional>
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

// The time a holding has held money, merged as for the highest balance: from the day its
// balance last rose above nothing to the day it came back to nothing (Closed), or to AToday
// while money is left. None when it never held any, or when that day is after AToday.
struct TsxTerm
{
  TDateTime Start = 0;
  TDateTime End = 0;
  bool Closed = false;
};
std::optional<TsxTerm> HoldingTerm(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows,
                                   TDateTime AToday);

// The length of a term in whole years and months ("2 года 3 мес.", "1 год", "5 мес."); under a
// month, in days ("12 дн.", at least one).
QString TermText(TDateTime AStart, TDateTime AEnd);

} // namespace sxInvestReview
