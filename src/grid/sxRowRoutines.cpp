/*
 * Walks a row's chain of parents, either to test whether a row is a given group or lies below it,
 * or to reach the chain's topmost row.
 */
#include "grid/sxRowRoutines.h"

#include "grid/sxNodeContainers.h"

namespace sxRowRoutines {

bool IsOrIsUnder(const TsxCustomRow* ARow, const TsxCustomRow* AGroup)
{
  if (!AGroup)
    return false;
  for (const TsxCustomRow* row = ARow; row; row = row->GetParentRow())
    if (row == AGroup)
      return true;
  return false;
}

TsxCustomRow* TopMost(TsxCustomRow* ARow)
{
  while (ARow && ARow->GetParentRow())
    ARow = ARow->GetParentRow();
  return ARow;
}

} // namespace sxRowRoutines
