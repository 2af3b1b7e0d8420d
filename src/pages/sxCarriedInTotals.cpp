#include "pages/sxCarriedInTotals.h"

#include "core/sxDateRoutines.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperationRow.h"
#include "pages/sxBinderMoneyCoOps.h"

#include <map>
#include <vector>

namespace sxCarriedInTotals {

TsxWorkedOut WorkOutMissing(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory,
                            const TsxBinderMoneyCoOps& ABinder, const TsxWorkedOut& AEarlier)
{
  TsxMoneyControlGridColumns* columns = AControl.Columns();
  if (!columns || !columns->IncomingTotals() || !columns->IncomingTotalsPlan())
    return {};
  const auto incoming = [&](TsxCustomRow* ARow, bool APlan) {
    return ARow ? sxNodeIn(ARow, APlan ? columns->IncomingTotalsPlan() : columns->IncomingTotals()) : nullptr;
  };
  // What the last work-out added goes first: the operations may have changed since.
  for (const auto& [key, value] : AEarlier)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() - value);
  // The years carried in: all but the year shown, or in the all-years view those outside it.
  const TsxPeriodController* periods = AControl.PeriodController();
  const bool allYears = periods && periods->AllYearsMode();
  const int first = allYears ? periods->MinPeriodValue() : AControl.Year();
  const int last = allYears ? periods->MaxPeriodValue() : AControl.Year();
  const TsxMoneyControl::TsxStoredTotals& stored = AControl.StoredTotals();
  // What each incoming node takes, added once at the end.
  TsxWorkedOut missing;
  std::vector<TsxBinderMoneyCoOps::TsxMoneyFigure> figures;
  for (int i = 0; i < AHistory.RowListCount(); ++i) {
    const TsxMoneyOperationRow* row = AHistory.GetOperationRows(i);
    if (!row || row->HasZeroID())
      continue;
    int year = 0, month = 0, day = 0;
    if (!TsxDateRoutines::TryDecodeDate(row->OperationDate(), year, month, day) || (year >= first && year <= last))
      continue;
    ABinder.MoneyControlFigures(&AHistory, i, figures);
    for (const TsxBinderMoneyCoOps::TsxMoneyFigure& figure : figures) {
      // A row with rows under it sums theirs; one the file keeps this year's total of has it.
      if (!figure.Row || figure.Value == 0 || figure.Row->HasChildRows() || figure.Row->HasZeroID() ||
          stored.count({figure.Row->ID(), year}))
        continue;
      TsxCustomNode* node = incoming(figure.Row, figure.Plan);
      // A node the operations are linked into counts them already.
      if (node && !node->HasNodesToSum())
        missing[{figure.Row->ID(), figure.Plan}] += figure.Value;
    }
  }
  for (const auto& [key, value] : missing)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() + value);
  return missing;
}

} // namespace sxCarriedInTotals
