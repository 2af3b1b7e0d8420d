// A cheque entered in the cheque editor reaches its categories' totals once its rows are
// written to the operations list.

#include "ui/frmExpensesOneCheck.h"

#include "core/sxGlobalInstruments.h"
#include "pages/sxBoundGrids.h"
#include "ui/sxChequeRows.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "support/sxTestSupport.h"

#include <QDialog>

using namespace sxBindingTest;

namespace {

using sxTest::Guid;
using sxTest::Line;

} // namespace

// Grids, Fixed, trFood and trCash come from the OperationBindingTest fixture. The cheque editor
// runs through the real EditOperation, with its exec replaced by a hook.
TEST_F(OperationBindingTest, AChequesRowsReachTheirCategorysTotal)
{
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  ASSERT_NE(main, nullptr);
  // A level-1 group with a fresh id and a level-2 food category carrying the fixed id the grids
  // know, so rows filed under food land in the grid's food row.
  QStringList categories{
    Line({QStringLiteral("Расходы"), Guid(QUuid::createUuid()), QString(), QString(), QStringLiteral("0"),
          QStringLiteral("16777215"), QStringLiteral("1"), QStringLiteral("0")}),
    Line({QStringLiteral("Еда"), Guid(Fixed(trFood)), QString(), QString(), QStringLiteral("0"),
          QStringLiteral("16777215"), QStringLiteral("2"), QStringLiteral("0")})};
  QStringList currencies{Line({QStringLiteral("Рубль"), Guid(main->ID()), Guid(main->ID()), QStringLiteral("RUB"),
                               QStringLiteral("1"), QStringLiteral("-1")})};
  QStringList accounts{Line({QStringLiteral("Кошелек"), Guid(Fixed(trCash)), Guid(main->ID()), QStringLiteral("RUB"),
                             QStringLiteral("0"), QStringLiteral("16777215"), QStringLiteral("2")})};
  TsxOperationEditData data;
  data.CategoriesList = &categories;
  data.CurrenciesList = &currencies;
  data.AccountsList = &accounts;
  // The quantity attribute opens the quantity and price columns, which row 0 needs for 2 x 3.50.
  data.Attributes = TsxOperationAttributes()
                      .Include(TsxOperationAttribute::atrAccount)
                      .Include(TsxOperationAttribute::atrCurrency)
                      .Include(TsxOperationAttribute::atrQuantity);
  const TDateTime day = Date(2025, 3, 5);
  TsxMoneyOperationInfo& op = data.OperationEditData;
  op.OperationType = MOT::mtpExpenses;
  op.OperationDate = day;
  op.CategoryID = Fixed(trFood);
  op.CurrencyID = main->ID();
  op.AccountID = Fixed(trCash);

  // The hook stands in for the dialog's own run: it fills two rows and reports Accepted only when
  // Accept lets the cheque through.
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    auto& cheque = static_cast<TfrmExpensesOneCheck&>(ADialog);
    TfrExpensesCheque* frame = cheque.frCheque();
    // Row 0: 2 x 3.50 = 7; row 1 gets the category at combo index 1 and a sum of 10, so the cheque
    // totals 17.
    frame->Row(0)->edtQuantity()->setText(QStringLiteral("2"));
    frame->Row(0)->edtPrice()->setText(QStringLiteral("3.50"));
    frame->Row(1)->cbCategory()->UserSelect(1);
    frame->Row(1)->edtSum()->setText(QStringLiteral("10"));
    return cheque.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  TsxChequeRows rows;
  const bool ok = TfrmExpensesOneCheck::EditOperation(data, rows, QStringLiteral("Расходы"));
  // The hook is cleared before any ASSERT can return early, so later tests open the real dialog.
  TfrmOperation::SetExecHook(nullptr);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rows.size(), 2u);
  // 7 + 10 = 17, in the operation's currency and, at a rate of 1 with one currency, in the
  // account's currency too.
  EXPECT_DOUBLE_EQ(data.OperationEditData.CurrencySum, 17.0);
  EXPECT_DOUBLE_EQ(data.OperationEditData.AccSum, 17.0);
  EXPECT_FALSE(data.OperationEditData.ChequeID.isNull());

  // The head operation takes the cheque's id as its own before the rows are written under it.
  TsxMoneyOperationInfo head = data.OperationEditData;
  head.OperationID = head.ChequeID;
  Grids->Operations->SetChequeRows(head, rows);
  // After the rows are written, the food row shows the cheque's 17 on that day.
  EXPECT_DOUBLE_EQ(Grids->Money(Grids->Row(trFood), false, day), 17.0);
}
