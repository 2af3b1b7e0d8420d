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

class IsxVisualGrid;
class TsxPortfolioGridCategoryRow;

namespace sxPortfolioValueHandlers {

// The handler of the name for the set; empty for pvhNone and pvhPotential.
TsxOnGetNodeValueEvent Handler(TsxPortfolioControlGridColumns* AColumns, TsxPortfolioValueHandler AName);
// The step after a recalculation (no handler does it, so that reading a figure never changes
// another): the holding's closed position (ClosedBringIn, ClosedBringInAmount,
// ComputedStatedPercentageAnnual; 0 outside the investments) is written from the matching of
// its sales, and each sale's profit is reported through the set's OnInvestResultComputed.
// Nothing while the grid reloads.
void PublishStatedFigures(const TsxPortfolioGridCategoryRow* ARow, TsxPortfolioControlGridColumns* AColumns);
// The same for every holding row of the grid.
void PublishStatedFigures(IsxVisualGrid* AGrid, TsxPortfolioControlGridColumns* AColumns);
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
