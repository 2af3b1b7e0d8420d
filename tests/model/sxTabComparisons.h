#pragma once
// The seeded sequences' reading of a holding's tab against the model's figures: the rows of the
// tab's grid month by month and its chart. The pages' own tabs, read as the user sees them.

#include "sxHoldingTabsModel.h"

#include <functional>
#include <ostream>
#include <string>

class TsxCreditTab;
class TsxCustomRow;
class TsxDepositTab;
class TsxMoneyAnalyticsGrid;

namespace sxTabComparisons {

// Told each figure shown with the one the model expects.
using TsxCheck = std::function<void(const std::string& AWhat, double AShown, double AExpected)>;

// Each month's fact and plan and the year's of a row of a tab's grid.
void Row(const TsxCheck& ACheck, std::ostream& AOut, const std::string& AName, TsxMoneyAnalyticsGrid* AGrid,
         TsxCustomRow* ARow, const sxModel::TsxMonthRow& AExpected);

// The deposit's tab: "Остаток", "Пополнение" (with its opening) and "Проценты", the chart's
// balance line from its opening and the interest bars; their plans too when APlans. Each figure
// is named after APrefix. False (and said in AOut) when the tab or its grid or chart is missing.
bool DepositTab(const TsxCheck& ACheck, std::ostream& AOut, TsxDepositTab* ATab,
                const sxModel::TsxDepositTabFigures& AModel, const std::string& APrefix, bool APlans);

// The loan's tab: received, charged, principal and interest repaid, and the chart's debt from
// the year's opening to each month's end.
bool LoanTab(const TsxCheck& ACheck, std::ostream& AOut, TsxCreditTab* ATab, const sxModel::TsxLoanTabFigures& AModel,
             const std::string& APrefix);

} // namespace sxTabComparisons
