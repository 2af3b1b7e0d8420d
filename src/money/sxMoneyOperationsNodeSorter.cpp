/*
 * Orders operation nodes for matching. CompareRows decides by date and then by operation kind.
 * Compare adds nodes without an operation row and breaks ties by row index, and operator() turns
 * the result into a less-than for sorting.
 */
#include "money/sxMoneyOperationsNodeSorter.h"

#include "grid/sxCustomNode.h"
#include "money/sxMoneyOperationRow.h"

namespace {

using MTP = TsxMoneyOperationType;

// What comes in: a purchase, or an income.
bool IsIncoming(MTP AType)
{
  return AType == MTP::mtpIncomes || AType == MTP::mtpPortfolioIncPos;
}

bool IsPosition(MTP AType)
{
  return AType == MTP::mtpPortfolioIncPos || AType == MTP::mtpPortfolioDecPos;
}

int Sign(int A)
{
  return (A > 0) - (A < 0);
}

const TsxMoneyOperationRow* OperationRow(const TsxCustomNode* ANode)
{
  return dynamic_cast<const TsxMoneyOperationRow*>(ANode->Row());
}

} // namespace

int TsxMoneyOperationsNodeSorter::CompareRows(const TsxMoneyOperationRow* ARow1, const TsxMoneyOperationRow* ARow2)
{
  // Year, month and day are compared in turn, each difference reduced to its sign, so the result
  // is always -1, 0 or 1.
  if (const int year = Sign(ARow1->Year() - ARow2->Year()))
    return year;
  if (const int month = Sign(ARow1->Month() - ARow2->Month()))
    return month;
  if (const int day = Sign(ARow1->Day() - ARow2->Day()))
    return day;
  const MTP type1 = ARow1->OperationType();
  const MTP type2 = ARow2->OperationType();
  if (type1 == type2)
    return 0;
  // Incoming kinds go after all others. Among kinds on the same side, a position kind goes first:
  // a DecPos sale precedes other outgoing kinds, and an IncPos purchase precedes an income. Two
  // different kinds on the same side that are both position kinds, or neither, return 0.
  if (IsIncoming(type1) != IsIncoming(type2))
    return IsIncoming(type1) ? 1 : -1;
  if (IsPosition(type1) != IsPosition(type2))
    return IsPosition(type1) ? -1 : 1;
  return 0;
}

int TsxMoneyOperationsNodeSorter::Compare(const TsxCustomNode* ANode1, const TsxCustomNode* ANode2) const
{
  if (ANode1 == ANode2)
    return 0;
  const TsxMoneyOperationRow* row1 = OperationRow(ANode1);
  const TsxMoneyOperationRow* row2 = OperationRow(ANode2);
  // Exactly one node lacks an operation row, and that node sorts first: row1 null and row2 set
  // gives -1.
  if (!row1 != !row2)
    return row1 ? 1 : -1;
  if (row1)
    if (const int result = CompareRows(row1, row2))
      return result;
  // Equal dates and undecided kinds, or two non-operation nodes, fall back to row order, so only
  // the same node compares equal.
  return Sign(ANode1->RowIndex() - ANode2->RowIndex());
}
