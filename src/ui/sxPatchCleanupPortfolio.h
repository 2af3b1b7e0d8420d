#pragma once
// The start-up clean-up of the portfolio: every mutual-fund row that nobody needs is marked
// as removed by the user, and the mutual-funds group is hidden when none is left.

class TsxPortfolioControl;

namespace sxPatchCleanupPortfolio {

void CleanupPortfolio(TsxPortfolioControl& APortfolio);
// True for a child of the mutual-funds group whose company has no fund in use, that is
// removable, and that the user did not add (or that was added officially and is hidden).
bool IsUnusedFund(TsxPortfolioControl& APortfolio, int ARowIndex);

} // namespace sxPatchCleanupPortfolio
