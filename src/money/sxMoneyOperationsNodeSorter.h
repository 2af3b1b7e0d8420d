#pragma once
// The order in which a holding's operations are matched: by date, and on one day sales and
// withdrawals first, then other operations, then purchases, then incomes, so that a purchase
// and a sale of one day never match a sale against units bought after it. Operations of one
// day and kind keep the order of their rows.

class TsxCustomNode;
class TsxMoneyOperationRow;

class TsxMoneyOperationsNodeSorter
{
public:
  // Negative when ANode1 comes first, 0 for the same node, positive when ANode2 comes first.
  // A node that is not an operation's comes before every operation's.
  int Compare(const TsxCustomNode* ANode1, const TsxCustomNode* ANode2) const;
  // By date, then by kind; 0 for one day and a kind that does not decide.
  static int CompareRows(const TsxMoneyOperationRow* ARow1, const TsxMoneyOperationRow* ARow2);
  // Ascending: whether ANode1 comes before ANode2.
  bool operator()(const TsxCustomNode* ANode1, const TsxCustomNode* ANode2) const
  {
    return Compare(ANode1, ANode2) < 0;
  }
};
