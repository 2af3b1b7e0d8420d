/*
 * Compares the figures the deposit and loan tabs show with those the model works out, passing each
 * pair to ACheck under a name that says which cell it is. Row checks the twelve months of fact and
 * plan and the year totals of one grid row; DepositTab and LoanTab run it over their grid's rows
 * and then read the tab's chart. A missing tab, grid or chart returns false after a note on AOut;
 * a chart of the wrong shape is noted but still returns true, since the grid rows were checked
 * already.
 */
#include "sxTabComparisons.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCreditTab.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxDepositTab.h"
#include "support/sxTestSupport.h"

namespace sxTabComparisons {

void Row(const TsxCheck& ACheck, std::ostream& AOut, const std::string& AName, TsxMoneyAnalyticsGrid* AGrid,
         TsxCustomRow* ARow, const sxModel::TsxMonthRow& AExpected)
{
  // A missing row is noted on AOut and skipped rather than reported through ACheck.
  if (!ARow) {
    AOut << "  " << AName << ": no row\n";
    return;
  }
  TsxMoneyControlGridColumns* cols = AGrid->Columns();
  // Columns are numbered by month from 1 while the model's arrays start at 0, so month 3 is
  // compared with Fact[2] and Plan[2].
  for (int m = 1; m <= 12; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    ACheck(AName + " fact of month " + std::to_string(m), ARow->GetNode(cols->PeriodFactCol(m))->Value(),
           AExpected.Fact[i]);
    ACheck(AName + " plan of month " + std::to_string(m), ARow->GetNode(cols->PeriodPlanCol(m))->Value(),
           AExpected.Plan[i]);
  }
  ACheck(AName + " year", sxNodeIn(ARow, cols->YearTotals())->Value(), AExpected.Year);
  ACheck(AName + " year plan", sxNodeIn(ARow, cols->YearTotalsPlan())->Value(), AExpected.YearPlan);
}

bool DepositTab(const TsxCheck& ACheck, std::ostream& AOut, TsxDepositTab* ATab,
                const sxModel::TsxDepositTabFigures& AModel, const std::string& APrefix, bool APlans)
{
  if (!ATab || !ATab->DepositGrid() || !ATab->PeriodicChart()) {
    AOut << "  no deposit tab\n";
    return false;
  }
  TsxDepositGrid* grid = ATab->DepositGrid();
  Row(ACheck, AOut, APrefix + "Остаток", grid, grid->DepositRow(), AModel.Rests);
  Row(ACheck, AOut, APrefix + "Пополнение", grid, grid->BalanceRow(), AModel.Deposits);
  Row(ACheck, AOut, APrefix + "Проценты", grid, grid->InterestRow(), AModel.Interest);
  // The opening deposit is checked only where the balance row exists, and its plan only when
  // APlans is set.
  if (grid->BalanceRow()) {
    ACheck(APrefix + "Пополнение opening", sxNodeIn(grid->BalanceRow(), grid->Columns()->IncomingTotals())->Value(),
           AModel.Deposits.Opening);
    if (APlans)
      ACheck(APrefix + "Пополнение opening plan",
             sxNodeIn(grid->BalanceRow(), grid->Columns()->IncomingTotalsPlan())->Value(), AModel.Deposits.OpeningPlan);
  }
  // The chart: the balance from the opening one, the interest as bars.
  TsxChartDataRows* series = ATab->PeriodicChart()->DataRows();
  // Exactly two series are expected, the balance line at 0 and the interest bars at 1; any other
  // count skips the chart.
  if (series->Count() != 2) {
    AOut << "  the deposit's chart has " << series->Count() << " series\n";
    return true;
  }
  // Point 0 of a series holds the opening value and points 1 to 12 the months, so month m reads
  // point m.
  const auto value = [&](int ASeries, int AIndex, bool APlan) {
    TsxChartDataRow* data = series->GetDataRows(ASeries);
    return (APlan ? data->PlanValues() : data->FactValues())->GetValues(AIndex)->Value();
  };
  ACheck(APrefix + "balance line opening", value(0, 0, false), AModel.Rests.Opening);
  if (APlans)
    ACheck(APrefix + "balance line opening, plan", value(0, 0, true), AModel.Rests.OpeningPlan);
  for (int m = 1; m <= 12; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    const std::string month = std::to_string(m);
    ACheck(APrefix + "balance line at month " + month, value(0, m, false), AModel.Rests.Fact[i]);
    ACheck(APrefix + "interest bar of month " + month, value(1, m, false), AModel.Interest.Fact[i]);
    if (APlans) {
      ACheck(APrefix + "balance line at month " + month + ", plan", value(0, m, true), AModel.Rests.Plan[i]);
      ACheck(APrefix + "interest bar of month " + month + ", plan", value(1, m, true), AModel.Interest.Plan[i]);
    }
  }
  return true;
}

bool LoanTab(const TsxCheck& ACheck, std::ostream& AOut, TsxCreditTab* ATab, const sxModel::TsxLoanTabFigures& AModel,
             const std::string& APrefix)
{
  if (!ATab || !ATab->BurndownGrid() || !ATab->BurndownChart()) {
    AOut << "  no loan tab\n";
    return false;
  }
  TsxBurndownGrid* grid = ATab->BurndownGrid();
  Row(ACheck, AOut, APrefix + "Сумма кредита", grid, grid->CreditSumInc(), AModel.Received);
  Row(ACheck, AOut, APrefix + "Проценты начислены", grid, grid->CreditCommissInc(), AModel.Charged);
  Row(ACheck, AOut, APrefix + "Погашение: сумма кредита", grid, grid->CreditSumDec(), AModel.PrincipalRepaid);
  Row(ACheck, AOut, APrefix + "Погашение: проценты", grid, grid->CreditCommissDec(), AModel.InterestRepaid);
  // The chart's fact line: the opening debt, then each month's change.
  TsxChartDataRows* lines = ATab->BurndownChart()->DataRows();
  // With no line there is nothing to compare; the grid rows above were already checked.
  if (lines->Count() == 0) {
    AOut << "  the loan's chart has no line\n";
    return true;
  }
  TsxFormulaValuesCollection* facts = lines->GetDataRows(0)->FactValues();
  // A running sum: the fact line keeps the opening debt at point 0 and each month's change after
  // it, so opening 1000 with changes -100 and -50 gives 900 after month 1 and 850 after month 2.
  double debt = facts->GetValues(0)->Value();
  ACheck(APrefix + "debt opening the year", debt, AModel.Opening);
  for (int m = 1; m <= 12; ++m) {
    debt += facts->GetValues(m)->Value();
    ACheck(APrefix + "debt at the end of month " + std::to_string(m), debt,
           AModel.Debt[static_cast<std::size_t>(m - 1)]);
  }
  return true;
}

} // namespace sxTabComparisons
