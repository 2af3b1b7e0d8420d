/*
 * Reads the figures the money pages show and hands each one, with the model's figure, to a check
 * callback; a row a grid lacks is written to the out stream instead and its figures are skipped.
 * MainTable compares the model's categories, saldo and movement rows over the year's months, year
 * and all-years columns, then sweeps the other income and expense rows against an empty model row.
 * Portfolio, Tags and OperationMonths do the same for the holdings' columns, the tags' counts and
 * sums, and the operations list's month rows.
 */
#include "sxFigureComparisons.h"

#include "core/sxDateRoutines.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "support/sxTestSupport.h"

#include <cmath>
#include <set>

namespace sxFigureComparisons {

using namespace sxModel;
using PCols = TsxPortfolioControlGridColumns;

TsxCheck LineForEachDifference(std::ostream& AOut)
{
  // AOut is captured by reference, so the stream must outlive the returned check.
  return [&AOut](const std::string& AWhat, double AShown, double AExpected) {
    // The tolerance is absolute near zero and relative above it: expected 1000 allows a gap up to
    // 1e-6 × 1001 ≈ 0.001; expected 0 allows 1e-6.
    if (std::fabs(AShown - AExpected) > 1e-6 * (1 + std::fabs(AExpected)))
      AOut << "  " << AWhat << ": expected " << AExpected << ", shown " << AShown << "\n";
  };
}

void MainTable(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxMoneyControl* AControl,
               const TsxModelFigures& AModel, int AYear)
{
  auto table = [&](const std::string& AWhat, TsxCustomRow* ARow, const TsxModelRow& AExpected) {
    if (!ARow) {
      AOut << "  " << AWhat << ": no row\n";
      return;
    }
    auto value = [&](int ACol) { return ARow->GetNode(ACol)->Value(); };
    // Month m is read from the column of 1 m AYear and compared with index m − 1 of the model's
    // arrays.
    for (int m = 1; m <= 12; ++m) {
      const TDateTime day = sxTest::Date(AYear, m, 1);
      ACheck(AWhat + " fact of month " + std::to_string(m), value(AControl->Columns()->PeriodCol(false, day)),
             AExpected.Fact[static_cast<std::size_t>(m - 1)]);
      ACheck(AWhat + " plan of month " + std::to_string(m), value(AControl->Columns()->PeriodCol(true, day)),
             AExpected.Plan[static_cast<std::size_t>(m - 1)]);
    }
    ACheck(AWhat + " year fact", value(AControl->Columns()->YearTotals()->GetIndex()), AExpected.YearFact);
    ACheck(AWhat + " year plan", value(AControl->Columns()->YearTotalsPlan()->GetIndex()), AExpected.YearPlan);
    ACheck(AWhat + " all years fact", value(AControl->Columns()->AllYearsTotals()->GetIndex()), AExpected.AllYearsFact);
    ACheck(AWhat + " all years plan", value(AControl->Columns()->AllYearsTotalsPlan()->GetIndex()),
           AExpected.AllYearsPlan);
  };
  // Rows already compared against the model, so the final sweep does not check them again as
  // empty.
  std::set<const TsxCustomRow*> known;
  for (const auto& [id, row] : AModel.Categories) {
    TsxCustomRow* real = AControl->RowByID(id);
    table(AName(id), real, row);
    if (real)
      known.insert(real);
    if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(real)) {
      const auto others = AModel.Others.find(id);
      // A group's "Прочее" takes the model's Others entry when there is one, else the group's own
      // figures.
      table(AName(id) + ".Прочее", group->Unknown(), others == AModel.Others.end() ? row : others->second);
      known.insert(group->Unknown());
    }
  }
  table("Сальдо", AControl->Saldo(), AModel.Saldo);
  for (const auto& [id, row] : AModel.Movement)
    table(AName(id), AControl->RowByID(id), row);
  for (int r = 0; r < AControl->RowCount(); ++r) {
    TsxCustomRow* row = AControl->GetRow(r);
    const TsxCustomRow* top = row;
    bool tagRow = false;
    // Climbs to the root: top ends as the outermost ancestor, tagRow is set if any row on the way
    // is a tag row.
    for (const TsxCustomRow* up = row; up; up = up->GetParentRow()) {
      top = up;
      tagRow = tagRow || TsxMoneyControl::IsTagRow(up);
    }
    // Any other non-header, non-tag row under "Доходы" or "Расходы" is compared with a
    // default-constructed model row.
    if (!row->IsHeader() && !tagRow && !known.count(row) && (top == AControl->Incomes() || top == AControl->Expenses()))
      table("the row " + row->Title().toStdString(), row, TsxModelRow());
  }
}

void Portfolio(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxPortfolioControl* APortfolio,
               const TsxModelFigures& AModel, const TsxModelFigures& ABalances)
{
  for (const auto& [id, account] : AModel.Accounts) {
    TsxCustomRow* row = APortfolio->RowByID(id);
    if (!row) {
      AOut << "  " << AName(id) << ": no row\n";
      continue;
    }
    // A pointer to the column getter lets one lambda read any of the portfolio's columns for this
    // row.
    auto folio = [&](TsxVisualCol* (PCols::*AColumn)() const) {
      return row->GetNode((APortfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
    };
    ACheck(AName(id) + " in", folio(&PCols::BringIn), account.In);
    ACheck(AName(id) + " out", folio(&PCols::BringOut), account.Out);
    ACheck(AName(id) + " in, plan", folio(&PCols::BringInPlan), account.InPlan);
    ACheck(AName(id) + " out, plan", folio(&PCols::BringOutPlan), account.OutPlan);
    // The balance comes from ABalances; at() throws if that model lacks the account.
    ACheck(AName(id) + " balance", folio(&PCols::CurrentAmount), ABalances.Accounts.at(id).Balance);
  }
}

void Tags(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxTagsControl* ATags,
          const TsxModelFigures& AModel)
{
  for (const auto& [id, tag] : AModel.Tags) {
    TsxTagsControlCategoryRow* row = ATags->TagByID(id);
    if (!row) {
      AOut << "  " << AName(id) << ": no row\n";
      continue;
    }
    auto value = [&](TsxVisualCol* AColumn) { return row->GetNode(AColumn->GetIndex())->Value(); };
    ACheck(AName(id) + " count", value(ATags->Columns()->OpsCount()), tag.Count);
    ACheck(AName(id) + " sum", value(ATags->Columns()->OpsTotals()), tag.Sum);
    ACheck(AName(id) + " all years count", value(ATags->Columns()->AllYearsCount()), tag.AllYearsCount);
    ACheck(AName(id) + " all years sum", value(ATags->Columns()->AllYearsTotals()), tag.AllYearsSum);
    // Both sides reduced to 1 or 0: the label must be present and visible exactly when the
    // all-years count is zero.
    ACheck(AName(id) + " shows no operations", row->NoOps() && row->NoOps()->Visible() ? 1 : 0,
           tag.AllYearsCount == 0 ? 1 : 0);
  }
}

void OperationMonths(const TsxCheck& ACheck, TsxMoneyOperations* AList, const TsxModelFigures& AModel)
{
  // Stops at the list's month rows when there are fewer than 12, so missing months go unchecked
  // rather than reported.
  for (std::size_t m = 0; m < 12 && m < AList->PeriodGroupRows().size(); ++m) {
    TsxMoneyOperationRow* month = AList->PeriodGroupRows()[m];
    ACheck("month row " + std::to_string(m + 1) + " fact",
           AList->OperationNode(month, TsxMoneyOperationsColumn::FactSumms)->Value(), AModel.MonthFact[m]);
    ACheck("month row " + std::to_string(m + 1) + " plan",
           AList->OperationNode(month, TsxMoneyOperationsColumn::PlanSumms)->Value(), AModel.MonthPlan[m]);
  }
}

} // namespace sxFigureComparisons
