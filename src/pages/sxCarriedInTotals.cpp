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

void WorkOutMissing(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory, const TsxBinderMoneyCoOps& ABinder)
{
  TsxMoneyControlGridColumns* columns = AControl.Columns();
  if (!columns || !columns->IncomingTotals() || !columns->IncomingTotalsPlan())
    return;
  // The years carried in: all but the year shown, or in the all-years view those outside it.
  const TsxPeriodController* periods = AControl.PeriodController();
  const bool allYears = periods && periods->AllYearsMode();
  const int first = allYears ? periods->MinPeriodValue() : AControl.Year();
  const int last = allYears ? periods->MaxPeriodValue() : AControl.Year();
  const TsxMoneyControl::TsxStoredTotals& stored = AControl.StoredTotals();
  // What each incoming node takes, added once at the end.
  std::map<TsxCustomNode*, double> missing;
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
      TsxCustomNode* node =
        sxNodeIn(figure.Row, figure.Plan ? columns->IncomingTotalsPlan() : columns->IncomingTotals());
      // A node the operations are linked into counts them already.
      if (node && !node->HasNodesToSum())
        missing[node] += figure.Value;
    }
  }
  for (const auto& [node, value] : missing)
    node->SetValue(node->Value() + value);
}

} // namespace sxCarriedInTotals
