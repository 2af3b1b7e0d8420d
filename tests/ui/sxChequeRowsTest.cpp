// The cheque editor's rows: a new cheque, purchases and the total, the order of stored rows,
// what comes back on OK, and the head operation the dialog returns.

#include "ui/sxChequeRows.h"

#include "core/sxConstants.h"
#include "core/sxExceptions.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxWndDialogs.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

using sxTest::Guid;
using sxTest::Line;

// Builds a fixed id from a group and a number, padded to 8 and 2 digits: Id(1, 1) is
// {00000001-0000-0000-0000-000000000001}. Group 1 is categories, group 2 stored operations, group
// 3 the dialog cases.
QUuid Id(int AGroup, int AN)
{
  return QUuid::fromString(QStringLiteral("{%1-0000-0000-0000-0000000000%2}")
                             .arg(AGroup, 8, 10, QLatin1Char('0'))
                             .arg(AN, 2, 10, QLatin1Char('0')));
}

const QUuid Expenses = Id(1, 0);
const QUuid Food = Id(1, 1);
const QUuid Transport = Id(1, 2);
const QUuid Fun = Id(1, 3);
const QUuid Home = Id(1, 4);

// Level 1 makes a group and level 2 a category inside it; the other fields are the same for every
// category here.
QString Category(const QString& ATitle, const QUuid& AID, int ALevel)
{
  return Line({ATitle, Guid(AID), QString(), QString(), QStringLiteral("0"), QStringLiteral("16777215"),
               QString::number(ALevel), QStringLiteral("0")});
}

// One group followed by four categories. This order decides which items come "next" when a new
// cheque fills its rows.
QStringList Categories()
{
  return {Category(QStringLiteral("Расходы"), Expenses, 1), Category(QStringLiteral("Еда"), Food, 2),
          Category(QStringLiteral("Транспорт"), Transport, 2), Category(QStringLiteral("Развлечения"), Fun, 2),
          Category(QStringLiteral("Дом"), Home, 2)};
}

// A cheque frame offering the categories above.
struct TsxChequeFixture
{
  // The combo parses the category lines into items, and the frame offers those items in every row.
  TsxChequeFixture()
  {
    TsxCategoryCombo combo;
    combo.ImportComboItems(Categories());
    Frame.SetCategoriesList(combo.ComboItems());
  }
  TfrExpensesCheque Frame;
};

} // namespace

TEST(sxChequeRowsTest, NewChequeHasThreeFilledRowsAndAnEmptyOneAtTotalZero)
{
  struct TsxCase
  {
    const char* Name;
    QUuid Category;
    QList<QUuid> Expected;
  };
  // With a given category the rows take it and the next two in list order. With none, they start
  // at the first selectable item, Food. The group Expenses cannot be chosen, so starting from it
  // also gives Food.
  const TsxCase cases[] = {
    {"given category first", Transport, {Transport, Fun, Home}},
    {"no category: the first selectable item", QUuid(), {Food, Transport, Fun}},
    {"a group moves to the next item", Expenses, {Food, Transport, Fun}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxChequeFixture f;
    f.Frame.InitRows(c.Category);
    // Three filled rows plus one empty row, where a new purchase begins.
    ASSERT_EQ(f.Frame.RowCount(), 4);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f.Frame.Row(i)->cbCategory()->ItemID(), c.Expected[i]);
      EXPECT_EQ(f.Frame.Row(i)->edtQuantity()->Value(), 1);
      // Row labels are numbered from 1.
      EXPECT_EQ(f.Frame.Row(i)->lblRowNumber()->text(), QString::number(i + 1));
    }
    EXPECT_FALSE(f.Frame.Row(3)->HasCategory());
    // The empty row's sum box stays disabled until a category is chosen.
    EXPECT_FALSE(f.Frame.Row(3)->edtSum()->isEnabled());
    EXPECT_EQ(f.Frame.TotalSum(), 0);
    EXPECT_EQ(f.Frame.edtTotalSum()->Value(), 0);
  }
}

TEST(sxChequeRowsTest, PurchasesMakeTheTotalAndTheEmptyRowGrows)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  // Setting the text is enough to recalculate the total; no other call is needed.
  f.Frame.Row(0)->edtSum()->setText(QStringLiteral("10"));
  EXPECT_EQ(f.Frame.TotalSum(), 10);

  // 2 x 3.50 gives 7.00 and the total rises by 7.
  f.Frame.Row(1)->edtQuantity()->setText(QStringLiteral("2"));
  f.Frame.Row(1)->edtPrice()->setText(QStringLiteral("3.50"));
  EXPECT_DOUBLE_EQ(f.Frame.Row(1)->edtSum()->Value(), 7.0);
  EXPECT_DOUBLE_EQ(f.Frame.edtTotalSum()->Value(), 17.0);

  // A category in the empty row makes it a purchase of quantity 1 and adds a new empty row.
  f.Frame.Row(3)->cbCategory()->UserSelect(4);
  ASSERT_EQ(f.Frame.RowCount(), 5);
  EXPECT_EQ(f.Frame.Row(3)->edtQuantity()->Value(), 1);
  EXPECT_TRUE(f.Frame.Row(3)->edtSum()->isEnabled());
  EXPECT_FALSE(f.Frame.Row(4)->HasCategory());
  EXPECT_EQ(f.Frame.Row(4)->lblRowNumber()->text(), QStringLiteral("5"));

  // Choosing another category in a filled row adds nothing.
  f.Frame.Row(3)->cbCategory()->UserSelect(1);
  EXPECT_EQ(f.Frame.RowCount(), 5);

  // Deleting a row renumbers the rest and takes its amount off the total.
  f.Frame.DelRow(0);
  EXPECT_EQ(f.Frame.RowCount(), 4);
  EXPECT_EQ(f.Frame.Row(0)->lblRowNumber()->text(), QStringLiteral("1"));
  EXPECT_DOUBLE_EQ(f.Frame.TotalSum(), 7.0);
}

TEST(sxChequeRowsTest, DeleteLinkRemovesTheRowOnceItsClickIsOver)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  // The row is removed only once the event loop runs after the click, not inside the link's own
  // click handling.
  f.Frame.Row(1)->lnkDeleteRow()->click();
  EXPECT_EQ(f.Frame.RowCount(), 4); // still there while the click runs
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Frame.RowCount(), 3);
  // The rows below move up: row 1 now holds Fun, formerly row 2.
  EXPECT_EQ(f.Frame.Row(1)->cbCategory()->ItemID(), Fun);
}

TEST(sxChequeRowsTest, StoredRowsShowByRowOrderAndComeBackWithTheirIDs)
{
  TsxChequeFixture f;
  // Fields: category, operation id, quantity, price, sum, row order, comment. Rows are shown by
  // row order (Transport 1, Fun 2, Food 3), not by their place here; the total is 30 + 10 + 20 =
  // 60.
  TsxChequeRows rows = {
    {Food, Id(2, 1), 1, 0, 30, 3, QStringLiteral("хлеб")},
    {Transport, Id(2, 2), 2, 5, 10, 1, QString()},
    {Fun, Id(2, 3), 1, 0, 20, 2, QString()},
  };
  const TsxChequeRows stored = rows;
  f.Frame.InitRows(rows);
  ASSERT_EQ(f.Frame.RowCount(), 4);
  const QUuid shown[] = {Transport, Fun, Food};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(f.Frame.Row(i)->cbCategory()->ItemID(), shown[i]);
  EXPECT_EQ(f.Frame.Row(2)->edtComment()->text(), QStringLiteral("хлеб"));
  EXPECT_EQ(f.Frame.TotalSum(), 60);
  // InitRows clears the operation id of each row it has placed.
  for (const TsxChequeRowData& row : rows)
    EXPECT_TRUE(row.OperationID.isNull()) << "placed elements are marked";

  // ReadRows writes the rows back in shown order, each with its original id and comment: Transport
  // Id(2, 2), Fun Id(2, 3), Food Id(2, 1).
  f.Frame.ReadRows(rows);
  ASSERT_EQ(rows.size(), 3u);
  const QUuid ids[] = {Id(2, 2), Id(2, 3), Id(2, 1)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].OperationID, ids[i]);
    EXPECT_EQ(rows[i].CategoryID, shown[i]);
  }
  EXPECT_EQ(rows[0].UnitQuantity, 2);
  EXPECT_EQ(rows[0].UnitPrice, 5);
  EXPECT_EQ(rows[0].CurrencySum, 10);
  EXPECT_EQ(rows[2].Comment, stored[0].Comment);
}

// Only row 0 has a nonzero sum. Rows 1 and 2 keep quantity 1 with a zero sum and are dropped, as
// is the empty row, so one row comes back with row order 0.
TEST(sxChequeRowsTest, ReturnedRowsHoldNeitherTheEmptyRowNorZeroAmounts)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  f.Frame.Row(0)->edtSum()->setText(QStringLiteral("15"));
  TsxChequeRows rows;
  f.Frame.ReadRows(rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].CategoryID, Food);
  EXPECT_EQ(rows[0].CurrencySum, 15);
  EXPECT_EQ(rows[0].RowOrder, 0);
}

TEST(sxChequeRowsTest, ActiveRowIndexOutOfRangeIsRefused)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  // No row is active until one is set, shown as -1.
  EXPECT_EQ(f.Frame.ActiveRowIndex(), -1);
  // -1 and the row count (4) are both outside 0..3 and throw.
  for (int index : {-1, 4})
    EXPECT_THROW(f.Frame.SetActiveRowIndex(index), EsxException);
}

// Each choice in the last (empty) row fills it and appends a new one, until MaxRows rows exist.
// One more choice still fills the last row and appends a row, making MaxRows + 1, but that final
// empty row's category is disabled, so no further row can start.
TEST(sxChequeRowsTest, RowLimitStopsNewRows)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  while (f.Frame.RowCount() < TfrExpensesCheque::MaxRows)
    f.Frame.Row(f.Frame.RowCount() - 1)->cbCategory()->UserSelect(1);
  EXPECT_TRUE(f.Frame.Row(f.Frame.RowCount() - 1)->cbCategory()->isEnabled());
  f.Frame.Row(f.Frame.RowCount() - 1)->cbCategory()->UserSelect(1);
  EXPECT_EQ(f.Frame.RowCount(), TfrExpensesCheque::MaxRows + 1);
  EXPECT_FALSE(f.Frame.Row(f.Frame.RowCount() - 1)->cbCategory()->isEnabled());
}

TEST(sxChequeRowsTest, CtrlDeleteRemovesAFilledRowButLeavesTheLastOneAlone)
{
  TsxChequeFixture f;
  f.Frame.InitRows(Food);
  // Ctrl+Delete goes to the sum box of the row; processEvents lets the row's removal happen, since
  // it happens only after the key event.
  auto ctrlDelete = [&](int ARow) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QCoreApplication::sendEvent(f.Frame.Row(ARow)->edtSum(), &key);
    QCoreApplication::processEvents();
  };
  ctrlDelete(3); // the empty row: nothing to delete
  EXPECT_EQ(f.Frame.RowCount(), 4);
  // Food, Transport, Fun, empty becomes Food, Fun, empty.
  ctrlDelete(1);
  ASSERT_EQ(f.Frame.RowCount(), 3);
  EXPECT_EQ(f.Frame.Row(1)->cbCategory()->ItemID(), Fun);
  // Food goes, leaving Fun and the empty row. The second press removes Fun, leaving only the empty
  // row, which is never deleted.
  ctrlDelete(0);
  ctrlDelete(0); // the only filled row of a two-row cheque goes through its own link
  EXPECT_EQ(f.Frame.RowCount(), 1);
  EXPECT_FALSE(f.Frame.Row(0)->HasCategory());
}

TEST(sxChequeRowsTest, TheDialogOpensTheColumnsTheRowsNeed)
{
  const QStringList categories = Categories();
  struct TsxCase
  {
    const char* Name;
    TsxChequeRowData Row;
    bool Activated;
    bool Quantity;
    bool Comment;
  };
  // Rows are category, id, quantity, price, sum, row order, comment. A comment of spaces alone
  // does not open the description column, and a price or a quantity other than 1 opens the
  // quantity column. Activated attributes open both columns whatever the row holds.
  const TsxCase cases[] = {
    {"quantity 1, no price, no description", {Food, Id(3, 1), 1, 0, 5, 1, QStringLiteral("   ")}, false, false, false},
    {"the same, columns activated", {Food, Id(3, 1), 1, 0, 5, 1, QString()}, true, true, true},
    {"a price", {Food, Id(3, 1), 1, 2, 2, 1, QString()}, false, true, false},
    {"a quantity other than 1", {Food, Id(3, 1), 3, 0, 5, 1, QString()}, false, true, false},
    {"a description", {Food, Id(3, 1), 1, 0, 5, 1, QStringLiteral("хлеб")}, false, false, true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxOperationEditData data;
    QStringList empty;
    data.CategoriesList = const_cast<QStringList*>(&categories);
    data.CurrenciesList = &empty;
    data.AccountsList = &empty;
    data.Attributes =
      TsxOperationAttributes().Include(TsxOperationAttribute::atrComment).Include(TsxOperationAttribute::atrQuantity);
    if (c.Activated)
      data.ActivatedAttributes = data.Attributes;
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxChequeRows rows{c.Row};
    TfrmExpensesOneCheck dialog;
    dialog.InitCheque(data, rows, QString());
    EXPECT_EQ(dialog.frCheque()->QuantityVisible(), c.Quantity);
    EXPECT_EQ(dialog.frCheque()->CommentVisible(), c.Comment);
    // The stored row plus the empty row.
    EXPECT_EQ(dialog.frCheque()->RowCount(), 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Расходы одним чеком"));
  }
}

// A cheque of expenses on a car is titled by the car, whose title the user may make long: the
// cheque opens wide enough for its frame to show the title whole.
TEST(sxChequeRowsTest, ACarsChequeIsWideEnoughForItsTitle)
{
  const QString title =
    QStringLiteral("Машина жены, прицеп к ней и багажник на крышу для лодки и велосипедов: расходы");
  const QStringList categories = Categories();
  TsxOperationEditData data;
  QStringList empty;
  data.CategoriesList = const_cast<QStringList*>(&categories);
  data.CurrenciesList = &empty;
  data.AccountsList = &empty;
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  TsxChequeRows rows;
  TfrmExpensesOneCheck dialog;
  dialog.InitCheque(data, rows, title);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), title);
  // The window must be at least as wide as its title needs, except that a title wider than the
  // screen's available area only requires that width.
  EXPECT_GE(dialog.width(), std::min(sxWndDialogs::TitleBarWidth(title), dialog.screen()->availableGeometry().width()));
  dialog.hide();
}

TEST(sxChequeRowsTest, TheChequesTagsGoOnItAndComeBack)
{
  const QUuid cafe = QUuid::createUuid();
  const QUuid trip = QUuid::createUuid();
  // The hooks go back to none however the test ends.
  struct TsxHooksReset
  {
    ~TsxHooksReset()
    {
      TfrmOperation::SetExecHook(nullptr);
      TfrmMoneyOperation::SetUserTagsSource({});
    }
  } reset;
  // The tag source offers two tags with known ids, so the cheque's tag list can refer to them by
  // id.
  TfrmMoneyOperation::SetUserTagsSource([&](TsxCloudTagList& AList) {
    const std::pair<QString, QUuid> tags[] = {{QStringLiteral("кафе"), cafe}, {QStringLiteral("поездка"), trip}};
    for (const auto& [name, id] : tags)
      AList.GetCloudTag(AList.Add(name, QByteArray()))->SetTagID(id);
  });
  const QStringList categories = Categories();
  QStringList empty;
  TsxOperationEditData data;
  data.CategoriesList = const_cast<QStringList*>(&categories);
  data.CurrenciesList = &empty;
  data.AccountsList = &empty;
  data.Attributes = TsxOperationAttributes().Include(TsxOperationAttribute::atrTags);
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  // The cheque opens with trip on it, written as its braced upper-case id in Latin-1 bytes.
  data.OperationEditData.TagList = trip.toString(QUuid::WithBraces).toUpper().toLatin1();
  TsxChequeRows rows;
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    auto& cheque = static_cast<TfrmExpensesOneCheck&>(ADialog);
    EXPECT_TRUE(cheque.AttributeShown(TsxOperationAttribute::atrTags));
    // Trip is on the cheque and cafe remains on offer, one each. Clicking the cheque's tag 0 sends
    // trip back to the offer, so the accepted cheque has no tags.
    EXPECT_EQ(cheque.sxOpTags()->TagList()->Count(), 1);
    EXPECT_EQ(cheque.UserDefinedTagList()->Count(), 1);
    cheque.sxOpTagsTagClick(0); // back on offer
    cheque.frCheque()->Row(0)->edtSum()->setText(QStringLiteral("5"));
    return cheque.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  ASSERT_TRUE(TfrmExpensesOneCheck::EditOperation(data, rows, QString()));
  EXPECT_TRUE(data.OperationEditData.TagList.isEmpty());
  EXPECT_EQ(data.OperationEditData.CurrencySum, 5);
  EXPECT_EQ(rows.size(), 1u);
}

// A cheque whose amount at its rate no data file can keep is refused on OK with the message
// that says so, the dialog open; at a rate that keeps it, it is taken.
TEST(sxChequeRowsTest, AnAmountNoFileCanKeepIsRefusedOnOk)
{
  struct TsxHookReset
  {
    ~TsxHookReset() { TfrmOperation::SetExecHook(nullptr); }
  } reset;
  const QStringList categories = Categories();
  QStringList empty;
  // The same 999 999 999 999 is tried at two rates: at 2000 the amount is refused, at 1000 it is
  // taken.
  for (const double rate : {2000.0, 1000.0}) {
    SCOPED_TRACE(rate);
    TsxOperationEditData data;
    data.CategoriesList = const_cast<QStringList*>(&categories);
    data.CurrenciesList = &empty;
    data.AccountsList = &empty;
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxChequeRows rows;
    QString message;
    // Accept throws on refusal. The hook catches the exception to keep its message and reports
    // Rejected, so EditOperation returns false.
    TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
      auto& cheque = static_cast<TfrmExpensesOneCheck&>(ADialog);
      cheque.frCheque()->Row(0)->edtSum()->setText(QStringLiteral("999999999999"));
      cheque.edtCurrencyRate()->SetValue(rate);
      try {
        return cheque.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
      } catch (const EsxException& E) {
        message = E.Message();
        return int(QDialog::Rejected);
      }
    });
    const bool taken = TfrmExpensesOneCheck::EditOperation(data, rows, QString());
    EXPECT_EQ(taken, rate < 2000) << message.toStdString();
    // The message names the cheque's row 1 and its category before the reason.
    EXPECT_EQ(message.startsWith(QStringLiteral("Строка 1 чека (Еда):\r\nСлишком большое значение")), rate >= 2000)
      << message.toStdString();
  }
}

TEST(sxChequeRowsTest, TheDialogGrowsByTheRowsThatDoNotFitUpToTheWorkArea)
{
  struct TsxCase
  {
    const char* Name;
    int Overflow;
    int WorkArea;
    int Height;
  };
  const TsxCase cases[] = {
    {"all rows fit", 0, 1080, 500},
    {"a few pixels are not worth growing for", 4, 1080, 500},
    {"rows that do not fit", 5, 1080, 505},
    {"taller than the work area", 900, 1080, 1075},
    {"a work area lower than the dialog", 300, 400, 500},
  };
  // Up to 4 pixels of overflow leave the base height of 500. From 5 on, the overflow is added (5
  // gives 505), capped at the work area less 5 (1080 - 5 = 1075 for 900). A work area lower than
  // the base still gives 500, not 395.
  for (const TsxCase& c : cases)
    EXPECT_EQ(sxChequeEditor::ShownHeight(c.Overflow, c.WorkArea), c.Height) << c.Name;
}

namespace {

// A shown cheque dialog with ARows stored purchases, each described or not.
struct TsxShownCheque
{
  // Dialog is declared last, so it is destroyed first, before the lists and data its pointers
  // refer to.
  TsxShownCheque(int ARows, bool ADescribed)
  {
    Data.CategoriesList = &CategoryLines;
    Data.CurrenciesList = &Empty;
    Data.AccountsList = &Empty;
    Data.Attributes =
      TsxOperationAttributes().Include(TsxOperationAttribute::atrComment).Include(TsxOperationAttribute::atrQuantity);
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    for (int i = 0; i < ARows; ++i)
      Rows.push_back({Food, QUuid::createUuid(), 1, 0, 5, i, ADescribed ? QStringLiteral("хлеб") : QString()});
    Dialog.InitCheque(Data, Rows, QString());
    Dialog.show();
    QCoreApplication::processEvents();
  }
  // The vertical scroll bar of the area holding the rows.
  QScrollBar* Bar() const { return Dialog.frCheque()->sbxRows()->verticalScrollBar(); }

  QStringList CategoryLines = Categories();
  QStringList Empty;
  TsxOperationEditData Data;
  TsxChequeRows Rows;
  TfrmExpensesOneCheck Dialog;
};

} // namespace

TEST(sxChequeRowsTest, TheShownDialogFitsItsRowsAndStartsInTheFirstPurchase)
{
  struct TsxCase
  {
    const char* Name;
    int Rows;
    bool Described;
  };
  const TsxCase cases[] = {{"a short cheque with descriptions", 2, true}, {"a long cheque without", 40, false}};
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxShownCheque cheque(c.Rows, c.Described);
    TfrmExpensesOneCheck& dialog = cheque.Dialog;
    const int workArea = dialog.screen()->availableGeometry().height();
    EXPECT_EQ(dialog.width(), dialog.minimumWidth());
    // Under 5 rows the base height is enough. 40 rows fill the work area less 5, but never fall
    // below the base height, the same cap ShownHeight applies.
    const int expected =
      c.Rows < 5 ? sxChequeEditor::ShownBaseHeight : std::max(sxChequeEditor::ShownBaseHeight, workArea - 5);
    EXPECT_EQ(dialog.height(), expected);
    // The dialog opens scrolled to the top.
    EXPECT_EQ(cheque.Bar()->value(), 0);
    TfrMoneyCheckRow* first = dialog.frCheque()->Row(0);
    // The first row's description takes the focus when the purchases are described; otherwise its
    // sum does.
    EXPECT_EQ(dialog.focusWidget(),
              c.Described ? static_cast<QWidget*>(first->edtComment()) : static_cast<QWidget*>(first->edtSum()));
    // It can be moved, sized and closed, not minimised or maximised.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  }
}

// A purchase whose amount no data file can keep is refused on OK naming its row as the user sees
// it (number, category, description), and the box of that amount takes the focus, scrolled into
// view; rows before it that can be kept do not stop the search.
TEST(sxChequeRowsTest, ARowWhoseAmountNoFileCanKeepIsNamedAndTakesTheFocus)
{
  struct TsxCase
  {
    const char* Name;
    int Rows;
    bool Described;
    bool QuantityShown;
    int Row;
    double Quantity, Price, Sum, Rate;
    const char* Message;
  };
  // Row index 1 of 3 is reported as row 2, with its description in quotes, for the operation sum
  // quantity x price. Row index 30 of 40, below the visible part, is reported as row 31 for its
  // sum at rate 2000 in the main currency.
  const TsxCase cases[] = {
    {"quantity x price past the limit in a described row", 3, true, true, 1, 999999999999.0, 999999999999.0, 0, 1,
     "Строка 2 чека (Еда, \"хлеб\"):\r\nСлишком большое значение: сумма операции"},
    {"a sum at the cheque's rate in a row out of view, quantities hidden", 40, false, false, 30, 0, 0,
     999999999999.0, 2000, "Строка 31 чека (Еда):\r\nСлишком большое значение: сумма в основной валюте"},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxShownCheque cheque(c.Rows, c.Described);
    TfrmExpensesOneCheck& dialog = cheque.Dialog;
    dialog.ShowAttribute(TsxOperationAttribute::atrQuantity, c.QuantityShown);
    TfrMoneyCheckRow* row = dialog.frCheque()->Row(c.Row);
    if (c.QuantityShown) {
      row->edtQuantity()->SetValue(c.Quantity);
      row->edtPrice()->SetValue(c.Price);
      // The sum box must show quantity x price before OK, so the refusal comes from the computed
      // amount.
      ASSERT_EQ(row->edtSum()->Value(), c.Quantity * c.Price);
    } else {
      row->edtSum()->SetValue(c.Sum);
    }
    dialog.edtCurrencyRate()->SetValue(c.Rate);
    QString message;
    try {
      dialog.Accept();
      // Reaching this line means Accept returned without refusing.
      ADD_FAILURE() << "the cheque must be refused";
    } catch (const EsxException& E) {
      message = E.Message();
    }
    // The focus change and scrolling that follow a refusal happen only once events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.Message))) << message.toStdString();
    EXPECT_EQ(dialog.focusWidget(), row->edtSum());
    EXPECT_FALSE(row->edtSum()->visibleRegion().isEmpty()) << "the refused box is scrolled into view";
  }
}

// Refused again and again while the user mends the cheque: each OK names the first row still
// refused, as numbered now, and takes the focus there from wherever the rows were scrolled; the
// refusal changes no row; rows that each can be kept but add up past the limit are named as the
// cheque's total, no row's box taking the blame.
TEST(sxChequeRowsTest, EachRefusalNamesTheFirstRowStillRefusedAndKeepsEveryRow)
{
  TsxShownCheque cheque(40, false);
  TfrmExpensesOneCheck& dialog = cheque.Dialog;
  TfrExpensesCheque& rows = *dialog.frCheque();
  dialog.ShowAttribute(TsxOperationAttribute::atrQuantity, true);
  const auto setRow = [&](int AIndex, double AQuantity, double APrice) {
    rows.Row(AIndex)->edtQuantity()->SetValue(AQuantity);
    rows.Row(AIndex)->edtPrice()->SetValue(APrice);
  };
  const auto shown = [&] {
    std::vector<std::tuple<double, double, double>> values;
    for (int i = 0; i < rows.RowCount(); ++i)
      values.emplace_back(rows.Row(i)->edtQuantity()->Value(), rows.Row(i)->edtPrice()->Value(),
                          rows.Row(i)->edtSum()->Value());
    return values;
  };
  const auto refusal = [&] {
    try {
      dialog.Accept();
    } catch (const EsxException& E) {
      QCoreApplication::processEvents();
      return E.Message();
    }
    return QStringLiteral("(taken)");
  };
  // Rows 4 and 29 each exceed the limit. The focus is put at row 0 and the rows scrolled to the
  // bottom, so the refusal has to move both the focus and the view.
  setRow(4, 999999999999.0, 999999999999.0);
  setRow(29, 999999999999.0, 999999999999.0);
  rows.Row(0)->edtSum()->setFocus();
  cheque.Bar()->setValue(cheque.Bar()->maximum());
  QCoreApplication::processEvents();
  const auto before = shown();

  // Index 4 is reported as row 5, the first refused row, even though row 29 is also refused.
  EXPECT_TRUE(refusal().startsWith(QStringLiteral("Строка 5 чека (Еда):\r\nСлишком большое значение")));
  EXPECT_EQ(dialog.focusWidget(), rows.Row(4)->edtSum());
  EXPECT_FALSE(rows.Row(4)->edtSum()->visibleRegion().isEmpty());
  EXPECT_EQ(shown(), before) << "the refusal changes no row";

  // Deleting row 4 moves the other refused row from index 29 to 28, so the next refusal names row
  // 29. Scrolling to the top makes the focus move down this time.
  rows.DelRow(4);
  QCoreApplication::processEvents();
  cheque.Bar()->setValue(0);
  EXPECT_TRUE(refusal().startsWith(QStringLiteral("Строка 29 чека (Еда):\r\nСлишком большое значение")));
  EXPECT_EQ(dialog.focusWidget(), rows.Row(28)->edtSum());
  EXPECT_FALSE(rows.Row(28)->edtSum()->visibleRegion().isEmpty());

  // each row below the limit, their total past it
  setRow(28, 999999999999.0, 600);
  setRow(0, 999999999999.0, 600);
  // The focus is put on row 10 to show that a total refusal leaves it where it is.
  rows.Row(10)->edtSum()->setFocus();
  const QString total = refusal();
  EXPECT_TRUE(total.startsWith(QStringLiteral("Итог чека (все строки вместе):\r\nСлишком большое значение: сумма "
                                              "операции")))
    << total.toStdString();
  EXPECT_EQ(dialog.focusWidget(), rows.Row(10)->edtSum());

  // Bringing row 28 back to 1 x 1 leaves the rate as the only thing refused next.
  setRow(28, 1, 1);
  // a rate no file can keep is refused for the rate: no row is blamed, the focus stays
  dialog.edtCurrencyRate()->SetValue(2e15);
  const QString rate = refusal();
  EXPECT_TRUE(rate.startsWith(QStringLiteral("Слишком большое значение: курс валюты"))) << rate.toStdString();
  EXPECT_EQ(dialog.focusWidget(), rows.Row(10)->edtSum());

  // At rate 1 nothing is refused; Accept returns normally and the helper reports "(taken)".
  dialog.edtCurrencyRate()->SetValue(1);
  EXPECT_EQ(refusal(), QStringLiteral("(taken)"));
}

TEST(sxChequeRowsTest, TheWheelScrollsTheRowsExceptOverAnAmountOrACategory)
{
  TsxShownCheque cheque(40, true);
  TfrMoneyCheckRow* row = cheque.Dialog.frCheque()->Row(1);
  // Quantity 2 makes the wheel's change visible: one step down takes off 0.25, leaving 1.75.
  row->edtQuantity()->SetValue(2);
  auto wheel = [](QWidget* AWidget) {
    // The wheel event is placed 5 pixels inside the widget and is one step down of -120.
    QWheelEvent event(QPointF(5, 5), AWidget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(AWidget, &event);
  };
  // With 40 rows the bar must be showing, or a scroll of 0 would prove nothing.
  ASSERT_TRUE(cheque.Bar()->isVisible());
  const int index = row->cbCategory()->currentIndex();
  wheel(row->edtQuantity());
  wheel(row->cbCategory());
  // The quantity and category boxes use the wheel themselves, so the rows do not scroll.
  EXPECT_EQ(cheque.Bar()->value(), 0) << "the amount and the category take their own wheel";
  EXPECT_EQ(row->edtQuantity()->Value(), 2 - 0.25);
  EXPECT_NE(row->cbCategory()->currentIndex(), index);
  wheel(row->edtComment());
  EXPECT_GT(cheque.Bar()->value(), 0) << "over a description the rows scroll";
}

namespace {

// The box shows its whole text: the caret at the first and at the last character stand as far
// apart as the text is wide, which they do not when the box scrolls a text it cannot hold.
bool ShowsWholeText(QLineEdit* AEdit)
{
  // Measures the caret's place at the first and last position; grab forces a paint so the edit has
  // placed its text before each query.
  AEdit->setCursorPosition(0);
  AEdit->grab(); // the line edit places its text as it paints
  const int first = AEdit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  AEdit->setCursorPosition(static_cast<int>(AEdit->text().size()));
  AEdit->grab();
  const int last = AEdit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  // If the caret moved within one pixel of the text's advance width, the edit did not scroll the
  // text to fit it.
  return std::abs(last - first - QFontMetrics(AEdit->font()).horizontalAdvance(AEdit->text())) <= 1;
}

} // namespace

// At the width the dialog opens with, an amount up to 9 999 999,99 shows whole with its
// thousands separators, and the description shares the room the amounts leave with the
// category: once 1 200 showed as "200" and the description as "К…".
TEST(sxChequeRowsTest, TheAmountsShowWholeAndTheDescriptionTakesTheRoomLeft)
{
  struct TsxCase
  {
    const char* Name;
    bool Comment;
    bool Quantity;
  };
  const TsxCase cases[] = {{"descriptions", true, false},
                           {"descriptions, quantities and prices", true, true},
                           {"quantities and prices", false, true},
                           {"amounts alone", false, false}};
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxShownCheque cheque(1, false);
    TfrmExpensesOneCheck& dialog = cheque.Dialog;
    dialog.ShowAttribute(TsxOperationAttribute::atrComment, c.Comment);
    dialog.ShowAttribute(TsxOperationAttribute::atrQuantity, c.Quantity);
    // Sets the width the dialog opens with, its minimum, after the columns were switched.
    dialog.resize(dialog.minimumWidth(), dialog.height());
    QCoreApplication::processEvents();
    TfrExpensesCheque* frame = dialog.frCheque();
    ASSERT_EQ(frame->RowCount(), 2);
    TfrMoneyCheckRow* first = frame->Row(0);
    first->cbCategory()->setFocus();
    if (c.Quantity)
      first->edtPrice()->SetValue(9999999.99);
    first->edtSum()->SetValue(9999999.99);
    QCoreApplication::processEvents();

    std::vector<QLineEdit*> amounts{first->edtSum(), frame->edtTotalSum()};
    if (c.Quantity)
      amounts.push_back(first->edtPrice());
    for (QLineEdit* amount : amounts) {
      // "9 999 999,99" is 12 characters: nine digits, two group separators and the decimal comma
      // with two decimals.
      EXPECT_EQ(amount->text().size(), 12) << amount->text().toStdString();
      EXPECT_TRUE(ShowsWholeText(amount)) << amount->toolTip().toStdString() << " \"" << amount->text().toStdString()
                                          << "\" in " << amount->width() << " pixels";
    }
    // The columns of the empty last row line up with those of the purchase.
    const TfrMoneyCheckRow* last = frame->Row(1);
    // The empty row's sum column starts at the same x, in frame coordinates, as the purchase's sum
    // column.
    EXPECT_EQ(last->edtSum()->mapTo(frame, QPoint()).x(), first->edtSum()->mapTo(frame, QPoint()).x());
    EXPECT_EQ(last->cbCategory()->width(), first->cbCategory()->width());
    if (c.Comment) {
      // One pixel of slack allows for rounding when the room is shared.
      EXPECT_GE(first->edtComment()->width() + 1, first->cbCategory()->width())
        << "the description " << first->edtComment()->width() << ", the category " << first->cbCategory()->width();
      // A wider window widens the description by half of what it gains.
      const int narrow = first->edtComment()->width();
      // 200 more pixels should give the description at least 99, half less a pixel of rounding.
      dialog.resize(dialog.width() + 200, dialog.height());
      QCoreApplication::processEvents();
      EXPECT_GE(first->edtComment()->width(), narrow + 99);
    }
  }
}

// A long category shows whole in its box, measured with the box's font, and the description
// beside it is as wide: the window grows for them (it showed "Средства индивид").
TEST(sxChequeRowsTest, ALongCategoryShowsWholeWithTheDescriptionAsWide)
{
  // Two more categories in group 1, with titles longer than the others.
  const QUuid protection = Id(1, 5), safety = Id(1, 6);
  QStringList categories = Categories();
  categories << Category(QStringLiteral("Средства индивидуальной защиты"), protection, 2)
             << Category(QStringLiteral("Системы безопасности"), safety, 2);
  // The case is run with and without the quantity and price columns, since they take room from the
  // category.
  for (const bool quantity : {true, false}) {
    SCOPED_TRACE(quantity ? "with quantities and prices" : "without");
    QStringList empty;
    TsxOperationEditData data;
    data.CategoriesList = &categories;
    data.CurrenciesList = &empty;
    data.AccountsList = &empty;
    data.Attributes = TsxOperationAttributes().Include(TsxOperationAttribute::atrComment);
    if (quantity)
      data.Attributes.Include(TsxOperationAttribute::atrQuantity);
    data.ActivatedAttributes = data.Attributes;
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    // One purchase in each long category, so both combos must show their whole title.
    TsxChequeRows rows{{protection, QUuid::createUuid(), 1, 0, 5, 0, QString()},
                       {safety, QUuid::createUuid(), 1, 0, 7, 1, QString()}};
    TfrmExpensesOneCheck dialog;
    dialog.InitCheque(data, rows, QString());
    dialog.show();
    QCoreApplication::processEvents();
    // The window opens at its minimum width, so that minimum must already include the room for the
    // long titles.
    EXPECT_EQ(dialog.width(), dialog.minimumWidth());
    TfrExpensesCheque* frame = dialog.frCheque();
    ASSERT_EQ(frame->RowCount(), 3);
    for (int i = 0; i < 2; ++i) {
      TsxCategoryCombo* combo = frame->Row(i)->cbCategory();
      QStyleOptionComboBox option;
      option.initFrom(combo);
      // The style's edit field is the combo's text area, without frame and arrow; the title must
      // fit that area at the combo's own font.
      const QRect text =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      EXPECT_GE(text.width(), QFontMetrics(combo->font()).horizontalAdvance(combo->currentText()))
        << combo->currentText().toStdString() << " in " << text.width() << " pixels";
      EXPECT_GE(frame->Row(i)->edtComment()->width() + 1, combo->width());
      // The row's right edge, mapped into the dialog, must not pass the dialog's width.
      EXPECT_LE(frame->Row(i)->mapTo(&dialog, QPoint(frame->Row(i)->width(), 0)).x(), dialog.width())
        << "the row ends inside the window";
    }
  }
}
