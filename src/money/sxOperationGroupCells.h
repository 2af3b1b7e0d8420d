#pragma once
// The text cells of a row of the operations list that holds operations (a period's row, its
// "OUTOFPLAN" row): they take no sums of the operations under the row. Summed, the account,
// the comment and the tags of the operations would turn each such cell into the number 0.

class TsxCustomMoneyOperationsGrid;
class TsxMoneyOperationRow;

namespace sxOperationGroupCells {

// Call before the row takes its first sub-row.
void KeepTextCells(const TsxCustomMoneyOperationsGrid& AGrid, TsxMoneyOperationRow* ARow);

} // namespace sxOperationGroupCells
