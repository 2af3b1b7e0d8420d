#pragma once
// The value handlers of the portfolio's computed columns. Each reads the holding of its node's
// row (the operations registered into the row's quantity columns, and the row's values) and
// hands it to the calculations of sxPortfolioCalc. Every figure is computed from the current
// operations each time it is asked for: no figure rests on what another column computed before.
//
// Install them with sxPortfolioValueHandlers::Install(columns) before the column set sets its
// columns up.

#include "money/sxPortfolioCalc.h"
#include "money/sxPortfolioControlGridColumns.h"

class TsxPortfolioGridCategoryRow;

namespace sxPortfolioValueHandlers {

// The handler of the name for the set; empty for pvhNone and pvhPotential.
TsxOnGetNodeValueEvent Handler(TsxPortfolioControlGridColumns* AColumns, TsxPortfolioValueHandler AName);
// Makes the set take its computed columns' handlers from here.
void Install(TsxPortfolioControlGridColumns* AColumns);

// The holding of the row as the calculations see it; the range is the set's period controller's.
TsxPFHolding ReadHolding(const TsxPortfolioGridCategoryRow* ARow, const TsxPortfolioControlGridColumns* AColumns);
// 1, or for a holding in a foreign currency that is counted in units, the rate of its currency.
double CurrencyFactor(const TsxPortfolioGridCategoryRow* ARow);
// The row's top-most ancestor is the portfolio's investments group.
bool IsUnderInvestments(const TsxPortfolioGridCategoryRow* ARow);
// The row lies under the deposits of the investments group.
bool IsUnderDeposits(const TsxPortfolioGridCategoryRow* ARow);

} // namespace sxPortfolioValueHandlers
