#include "pages/sxCarriedInTotals.h"

#include "core/sxDateRoutines.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperationRow.h"
#include "pages/sxBinderMoneyCoOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sxCarriedInTotals {

bool SameUpToRounding(const TsxYearFigures& A, const TsxYearFigures& B)
{
  // A double holds a decimal amount only to within a few units of its last place: half a
  // hundredth apart in the file may come out a hair more.
  const auto same = [](double AX, double AY) {
    constexpr double rounding = 0.005;
    const double slack = 16 * std::numeric_limits<double>::epsilon() * std::max(std::abs(AX), std::abs(AY));
    return std::abs(AX - AY) <= rounding + slack;
  };
  return same(A.Fact, B.Fact) && same(A.Plan, B.Plan);
}

TsxFollowed FollowOperations(const TsxYearTotals& AStored, const TsxYearTotals& AOperations,
                             const std::set<int>& AYearsWithOperations)
{
  TsxFollowed result;
  const auto add = [&](const QUuid& AID, const TsxYearFigures& AFigures, double ASign) {
    if (AFigures.Fact != 0)
      result.Added[{AID, false}] += ASign * AFigures.Fact;
    if (AFigures.Plan != 0)
      result.Added[{AID, true}] += ASign * AFigures.Plan;
  };
  for (const auto& [key, operations] : AOperations) {
    const auto stored = AStored.find(key);
    add(key.first, operations, 1);
    if (stored == AStored.end())
      continue;
    add(key.first, stored->second, -1);
    if (!SameUpToRounding(stored->second, operations))
      result.Replaced[key] = operations;
  }
  for (const auto& [key, stored] : AStored) {
    if (!AYearsWithOperations.count(key.second) || AOperations.count(key))
      continue;
    add(key.first, stored, -1);
    if (!SameUpToRounding(stored, {}))
      result.Replaced[key] = {};
  }
  std::erase_if(result.Added, [](const auto& AEntry) { return AEntry.second == 0; });
  return result;
}

TsxWorkOut WorkOut(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory, const TsxBinderMoneyCoOps& ABinder,
                   const TsxWorkOut& AEarlier)
{
  TsxMoneyControlGridColumns* columns = AControl.Columns();
  if (!columns || !columns->IncomingTotals() || !columns->IncomingTotalsPlan())
    return {};
  const auto incoming = [&](TsxCustomRow* ARow, bool APlan) {
    return ARow ? sxNodeIn(ARow, APlan ? columns->IncomingTotalsPlan() : columns->IncomingTotals()) : nullptr;
  };
  // What the last work-out added goes first: the operations may have changed since.
  for (const auto& [key, value] : AEarlier.Added)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() - value);
  // A row follows here when its incoming totals are its own: a row with rows under it sums
  // theirs, and a node the operations are linked into counts them already.
  const auto follows = [&](TsxCustomRow* ARow) {
    if (!ARow || ARow->HasChildRows() || ARow->HasZeroID())
      return false;
    const TsxCustomNode* fact = incoming(ARow, false);
    const TsxCustomNode* plan = incoming(ARow, true);
    return fact && plan && !fact->HasNodesToSum() && !plan->HasNodesToSum();
  };
  // The years carried in: all but the year shown, or in the all-years view those outside it.
  const TsxPeriodController* periods = AControl.PeriodController();
  const bool allYears = periods && periods->AllYearsMode();
  const int first = allYears ? periods->MinPeriodValue() : AControl.Year();
  const int last = allYears ? periods->MaxPeriodValue() : AControl.Year();
  const auto carried = [&](int AYear) { return AYear < first || AYear > last; };
  TsxWorkOut result;
  for (int year : AEarlier.YearsWithOperations)
    if (carried(year))
      result.YearsWithOperations.insert(year);
  TsxYearTotals operations;
  std::vector<TsxBinderMoneyCoOps::TsxMoneyFigure> figures;
  for (int i = 0; i < AHistory.RowListCount(); ++i) {
    const TsxMoneyOperationRow* row = AHistory.GetOperationRows(i);
    if (!row || row->HasZeroID())
      continue;
    int year = 0, month = 0, day = 0;
    if (!TsxDateRoutines::TryDecodeDate(row->OperationDate(), year, month, day) || !carried(year))
      continue;
    result.YearsWithOperations.insert(year);
    ABinder.MoneyControlFigures(&AHistory, i, figures);
    for (const TsxBinderMoneyCoOps::TsxMoneyFigure& figure : figures) {
      if (figure.Value == 0 || !follows(figure.Row))
        continue;
      TsxYearFigures& total = operations[{figure.Row->ID(), year}];
      (figure.Plan ? total.Plan : total.Fact) += figure.Value;
    }
  }
  TsxYearTotals stored;
  for (const auto& [key, kept] : AControl.StoredTotals())
    if (carried(key.second) && follows(AControl.RowByID(key.first)))
      stored.emplace(key, kept);
  TsxFollowed followed = FollowOperations(stored, operations, result.YearsWithOperations);
  for (const auto& [key, value] : followed.Added)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() + value);
  result.Added = std::move(followed.Added);
  result.Replaced = std::move(followed.Replaced);
  return result;
}

} // namespace sxCarriedInTotals
