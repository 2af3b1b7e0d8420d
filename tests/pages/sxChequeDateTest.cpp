// A cheque moved to another month, the way the cheque dialog writes it (its items first, then
// its head): the head and its items go under the new month, and a later edit of the cheque
// finds its items there instead of adding them a second time.

#include "sxBoundGrids.h"

namespace {

using namespace sxBindingTest;

class ChequeDateTest : public OperationBindingTest
{
protected:
  // The cheque dialog's answer: the items are written, then the head.
  void EditCheque(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& AItems)
  {
    TsxMoneyOperations* list = Grids->Operations;
    list->SetChequeRows(AHead, AItems);
    list->SetOperations(list->OperationByID(AHead.OperationID), AHead);
  }
  std::vector<TsxMoneyOperationRow*> RowsOf(const QUuid& AID) const
  {
    std::vector<TsxMoneyOperationRow*> rows;
    for (int r = 0; r < Grids->Operations->RowCount(); ++r)
      if (TsxMoneyOperationRow* row = Grids->Operations->GetOperationRows(r); row && row->OperationID() == AID)
        rows.push_back(row);
    return rows;
  }
};

TEST_F(ChequeDateTest, AChequeMovedToAnotherMonthLiesThereAndItsNextEditKeepsOneRowPerItem)
{
  for (const bool plansShown : {false, true}) {
    SCOPED_TRACE(plansShown ? "plans shown" : "plans hidden");
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUp();
    FPlans.SetShowPlan(plansShown);
    TsxBoundGrids& g = *Grids;
    TsxCustomRow* food = g.Control->Expenses()->Kind(0);
    TsxMoneyOperationInfo head = Expense(100, Date(2025, 8, 8));
    head.ChequeID = head.OperationID;
    head.CurrencyRate = head.AccRate = 1;
    TsxChequeRowData item;
    item.CategoryID = Fixed(trFood);
    item.OperationID = QUuid::createUuid();
    item.CurrencySum = 100;
    ASSERT_NE(Add(head), nullptr);
    g.Operations->SetChequeRows(head, {item});

    head.OperationDate = Date(2025, 1, 16);
    EditCheque(head, {item});
    EditCheque(head, {item}); // a second edit, of the tags say

    ASSERT_EQ(RowsOf(item.OperationID).size(), 1u);
    ASSERT_EQ(RowsOf(head.OperationID).size(), 1u);
    EXPECT_EQ(g.Money(food, false, Date(2025, 1, 1)), 100);
    EXPECT_EQ(g.Money(food, false, Date(2025, 8, 1)), 0);
    EXPECT_EQ(g.Folio(g.Row(trCash), &PCols::BringOut), 100);
    TsxMoneyOperationRow* january = g.Operations->PeriodGroupRows()[0];
    EXPECT_EQ(RowsOf(head.OperationID)[0]->TopmostParentRow(), january);
    EXPECT_EQ(RowsOf(item.OperationID)[0]->TopmostParentRow(), january);
  }
}

} // namespace
