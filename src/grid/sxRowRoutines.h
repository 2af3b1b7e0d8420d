#pragma once
// Questions about a row's place in its tree.

class TsxCustomRow;

namespace sxRowRoutines {

// ARow is AGroup or lies somewhere below it; false when either is null.
bool IsOrIsUnder(const TsxCustomRow* ARow, const TsxCustomRow* AGroup);
// The row at the top of ARow's tree (ARow itself without a parent); null for null.
TsxCustomRow* TopMost(TsxCustomRow* ARow);

} // namespace sxRowRoutines
