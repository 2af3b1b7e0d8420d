// What the user types into the dialogs, sent as real key events: Alt+digit opens a panel and
// types nothing into the focused box, Enter presses OK once from the amount and only
// recalculates in the formula's boxes, and a new tag is made from the dialogs.

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "core/sxExceptions.h"
#include "ui/frmCustomEditForm.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxChequeRows.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxTagCloudToolWindow.h"
#include "ui/sxWndDialogs.h"

#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionFrame>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

using sxTest::Guid;
using sxTest::Line;

const QUuid Food = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
const QUuid Bread = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000002}"));

QString Category(const QString& ATitle, const QUuid& AID, int ALevel)
{
  return Line({ATitle, Guid(AID), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
               QString::number(ALevel), QStringLiteral("0")});
}

// Types AText into AWidget key by key (QTest::keyClicks knows ASCII only).
void TypeText(QWidget* AWidget, const QString& AText)
{
  for (const QChar c : AText)
    QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Shows a dialog as the active window with the focus in AFocus.
void ShowWithFocus(QWidget& ADialog, QWidget* AFocus)
{
  ADialog.show();
  QApplication::setActiveWindow(&ADialog);
  AFocus->setFocus();
  QApplication::processEvents();
}

// A money operation dialog for an expense of 150 in the main currency, shown.
struct TsxMoneyDialog
{
  explicit TsxMoneyDialog(TsxOperationAttributes AAttributes, double AAmount = 150)
  {
    Categories = {Category(QStringLiteral("Еда"), Food, 2)};
    const QString rub = Guid(QUuid::createUuid());
    Currencies = {
      Line({QStringLiteral("Рубль"), rub, rub, QStringLiteral("RUB"), QStringLiteral("1"), QStringLiteral("-1")})};
    Data.CategoriesList = &Categories;
    Data.AccountsList = &Empty;
    Data.CurrenciesList = &Currencies;
    Data.Attributes = AAttributes;
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    Data.OperationEditData.CategoryID = Food;
    Data.OperationEditData.CurrencySum = AAmount;
    Dialog.InitEdit(Data, QString(), QString());
    ShowWithFocus(Dialog, Dialog.edtValue());
  }
  ~TsxMoneyDialog() { Dialog.hide(); }

  QStringList Categories, Currencies, Empty;
  TsxOperationEditData Data;
  TfrmMoneyOperation Dialog;
};

const TsxOperationAttributes Details{TsxOperationAttribute::atrComment, TsxOperationAttribute::atrQuantity,
                                     TsxOperationAttribute::atrCurrency, TsxOperationAttribute::atrTags};

// The input box as a test scripts it.
class TsxScriptedInput : public IsxInputQueryRunner
{
public:
  bool Query(const QString& ACaption, const QString& APrompt, QString& AValue) override
  {
    Asked << ACaption + QLatin1Char('|') + APrompt;
    if (Cancel)
      return false;
    AValue = Answer;
    return true;
  }
  QStringList Asked;
  QString Answer;
  bool Cancel = false;
};

// The hooks a test installs go back to none however it ends.
struct TsxHooksReset
{
  ~TsxHooksReset()
  {
    TfrmMoneyOperation::SetNewTagMaker({});
    TfrmMoneyOperation::SetUserTagsSource({});
    sxWndDialogs::SetInputRunner(nullptr);
  }
};

QString ErrorOf(const std::function<void()>& AAction)
{
  try {
    AAction();
  } catch (const EsxException& E) {
    return E.Message();
  }
  return QString();
}

} // namespace

// Alt+2 once turned an amount of 150 into 1502: the digit went into the box, which took the
// key, so the dialog never saw it.
TEST(TypedKeys, AltDigitOpensThePanelAndTypesNothingIntoTheFocusedBox)
{
  TsxMoneyDialog f(Details);
  ASSERT_EQ(QApplication::focusWidget(), f.Dialog.edtValue());
  ASSERT_FALSE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrComment));
  QTest::keyClick(f.Dialog.edtValue(), Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrComment));
  EXPECT_EQ(f.Dialog.edtValue()->Value(), 150);

  // From the comment itself the same key closes it, and the comment stays as typed.
  f.Dialog.edtComment()->setFocus();
  TypeText(f.Dialog.edtComment(), QStringLiteral("обед"));
  QTest::keyClick(f.Dialog.edtComment(), Qt::Key_2, Qt::AltModifier);
  EXPECT_FALSE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrComment));
  EXPECT_EQ(f.Dialog.edtComment()->toPlainText(), QStringLiteral("обед"));

  // Alt+3 in the amount opens the quantity; a digit that toggles nothing types nothing either.
  f.Dialog.edtValue()->setFocus();
  QTest::keyClick(f.Dialog.edtValue(), Qt::Key_3, Qt::AltModifier);
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrQuantity));
  f.Dialog.edtValue()->setFocus();
  QTest::keyClick(f.Dialog.edtValue(), Qt::Key_8, Qt::AltModifier);
  EXPECT_EQ(f.Dialog.edtValue()->Value(), 150);
  f.Dialog.edtQuantity()->setFocus();
  const QString quantity = f.Dialog.edtQuantity()->text();
  QTest::keyClick(f.Dialog.edtQuantity(), Qt::Key_7, Qt::AltModifier);
  EXPECT_EQ(f.Dialog.edtQuantity()->text(), quantity);
}

TEST(TypedKeys, AltDigitInTheChequeAndTheEntityFormsToo)
{
  {
    SCOPED_TRACE("the cheque: Alt+2 in a purchase's sum shows the comment column");
    QStringList categories = {Category(QStringLiteral("Расходы"), Food, 1), Category(QStringLiteral("Хлеб"), Bread, 2)};
    QStringList empty;
    TsxOperationEditData data;
    data.CategoriesList = &categories;
    data.CurrenciesList = &empty;
    data.AccountsList = &empty;
    data.Attributes =
      TsxOperationAttributes().Include(TsxOperationAttribute::atrComment).Include(TsxOperationAttribute::atrQuantity);
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxChequeRows rows{{Bread, QUuid::createUuid(), 1, 0, 40, 1, QString()}};
    TfrmExpensesOneCheck dialog;
    dialog.InitCheque(data, rows, QString());
    TsxMoneyEdit* sum = dialog.frCheque()->Row(0)->edtSum();
    ShowWithFocus(dialog, sum);
    ASSERT_FALSE(dialog.AttributeShown(TsxOperationAttribute::atrComment));
    QTest::keyClick(sum, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(dialog.AttributeShown(TsxOperationAttribute::atrComment));
    EXPECT_EQ(sum->Value(), 40);
    dialog.hide();
  }
  {
    SCOPED_TRACE("a category form: Alt+2 in the title toggles the comment");
    TfrmCreateCategory form;
    form.SetAttributes({TsxCategoryAttribute::catrComment});
    form.edtTitle()->setText(QStringLiteral("Еда"));
    ShowWithFocus(form, form.edtTitle());
    const bool shown = !form.pnlComment()->isHidden();
    QTest::keyClick(form.edtTitle(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(!form.pnlComment()->isHidden(), !shown);
    EXPECT_EQ(form.edtTitle()->text(), QStringLiteral("Еда"));
    form.hide();
  }
}

// Enter in the amount box reached OK twice (the box's own return and the default button):
// a refused operation showed its message twice.
TEST(TypedKeys, EnterInTheAmountPressesOkOnce)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    SCOPED_TRACE("refused: one message, the dialog stays");
    // An account is asked for and none is offered.
    TsxMoneyDialog f({TsxOperationAttribute::atrAccount});
    QTest::keyClick(f.Dialog.edtValue(), Qt::Key_Return);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Не задан счет для выбранной валюты"));
    EXPECT_TRUE(f.Dialog.isVisible());
  }
  boxes->Boxes.clear();
  {
    SCOPED_TRACE("accepted");
    TsxMoneyDialog f({});
    QTest::keyClick(f.Dialog.edtValue(), Qt::Key_Return);
    EXPECT_TRUE(boxes->Boxes.empty());
    EXPECT_EQ(f.Dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.Dialog.OperationInfo().CurrencySum, 150);
  }
}

// Enter in the quantity, price or result box recalculates and is consumed; it pressed OK.
TEST(TypedKeys, EnterInTheFormulasBoxesOnlyRecalculates)
{
  struct TsxCase
  {
    const char* Name;
    std::function<TsxMoneyEdit*(TfrmMoneyOperation&)> Box;
  };
  const TsxCase cases[] = {
    {"quantity", [](TfrmMoneyOperation& D) { return D.edtQuantity(); }},
    {"price", [](TfrmMoneyOperation& D) { return D.edtPrice(); }},
    {"result", [](TfrmMoneyOperation& D) { return D.edtFormulaResult(); }},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyDialog f(Details, 100);
    f.Dialog.ShowAttribute(TsxOperationAttribute::atrQuantity, true);
    f.Dialog.edtQuantity()->SetValue(3);
    f.Dialog.edtPrice()->SetValue(50);
    f.Dialog.edtFormulaResult()->SetValue(0);
    TsxMoneyEdit* box = c.Box(f.Dialog);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(f.Dialog.edtFormulaResult()->Value(), 150);
    EXPECT_TRUE(f.Dialog.isVisible());
    EXPECT_NE(f.Dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.Dialog.edtValue()->Value(), 100);
  }
}

// "Создать новую метку" and the add-tag link did nothing: nobody made the tag.
TEST(TypedKeys, ANewTagIsMadeFromTheOperationDialogAndTheCheque)
{
  TsxHooksReset reset;
  auto input = std::make_shared<TsxScriptedInput>();
  sxWndDialogs::SetInputRunner(input);
  QStringList made;
  const QUuid id = QUuid::createUuid();
  TfrmMoneyOperation::SetNewTagMaker([&](const QString& AName, TsxCloudTagList& AList) {
    made << AName;
    const int index = AList.Add(AName, QByteArray());
    AList.GetCloudTag(index)->SetTagID(id);
    return index;
  });
  {
    SCOPED_TRACE("the operation dialog, with no tag on offer");
    TsxMoneyDialog f(Details);
    input->Answer = QStringLiteral("  отпуск  ");
    f.Dialog.lnkAddTagClick();
    EXPECT_EQ(input->Asked, QStringList{QStringLiteral("Добавить метку|Метка:")});
    EXPECT_EQ(made, QStringList{QStringLiteral("отпуск")});
    ASSERT_EQ(f.Dialog.sxOpTags()->TagList()->Count(), 1);
    EXPECT_EQ(f.Dialog.sxOpTags()->TagList()->GetCloudTag(0)->TagID(), id);
    ASSERT_TRUE(f.Dialog.Accept());
    EXPECT_EQ(f.Dialog.OperationInfo().TagList, Guid(id).toLatin1());

    // The same name again makes nothing new; a blank name is refused; cancel does nothing.
    f.Dialog.btnAppendTagClick();
    EXPECT_EQ(made.size(), 1);
    input->Answer = QStringLiteral("   ");
    EXPECT_EQ(ErrorOf([&] { f.Dialog.btnAppendTagClick(); }), QStringLiteral("Название метки не может быть пустым!"));
    input->Cancel = true;
    f.Dialog.btnAppendTagClick();
    EXPECT_EQ(f.Dialog.sxOpTags()->TagList()->Count(), 1);
  }
  made.clear();
  input->Cancel = false;
  {
    SCOPED_TRACE("the selector's \"Создать новую метку\": the tag goes on, the offered ones stay");
    TfrmMoneyOperation::SetUserTagsSource([](TsxCloudTagList& AList) {
      AList.GetCloudTag(AList.Add(QStringLiteral("кафе"), QByteArray()))->SetTagID(QUuid::createUuid());
    });
    TsxMoneyDialog f(Details);
    input->Answer = QStringLiteral("новая");
    f.Dialog.lnkAddTagClick();
    ASSERT_NE(f.Dialog.TagSelector(), nullptr);
    f.Dialog.TagSelector()->AddNewButton()->click();
    EXPECT_EQ(made, QStringList{QStringLiteral("новая")});
    ASSERT_EQ(f.Dialog.sxOpTags()->TagList()->Count(), 1);
    EXPECT_EQ(f.Dialog.sxOpTags()->TagList()->GetCloudTag(0)->TagName(), QStringLiteral("новая"));
    ASSERT_EQ(f.Dialog.UserDefinedTagList()->Count(), 1);
    EXPECT_EQ(f.Dialog.UserDefinedTagList()->GetCloudTag(0)->TagName(), QStringLiteral("кафе"));

    // The name of a tag on offer: that tag goes on, and is no longer offered.
    input->Answer = QStringLiteral("Кафе");
    f.Dialog.lnkAddTagClick();
    ASSERT_NE(f.Dialog.TagSelector(), nullptr);
    f.Dialog.TagSelector()->AddNewButton()->click();
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(f.Dialog.sxOpTags()->TagList()->Count(), 2);
    EXPECT_EQ(f.Dialog.UserDefinedTagList()->Count(), 0);
    TfrmMoneyOperation::SetUserTagsSource({});
  }
  made.clear();
  {
    SCOPED_TRACE("the cheque");
    QStringList categories = {Category(QStringLiteral("Хлеб"), Bread, 2)};
    QStringList empty;
    TsxOperationEditData data;
    data.CategoriesList = &categories;
    data.CurrenciesList = &empty;
    data.AccountsList = &empty;
    data.Attributes = TsxOperationAttributes().Include(TsxOperationAttribute::atrTags);
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxChequeRows rows;
    TfrmExpensesOneCheck dialog;
    dialog.InitCheque(data, rows, QString());
    input->Answer = QStringLiteral("дача");
    dialog.lnkAddTagClick();
    EXPECT_EQ(made, QStringList{QStringLiteral("дача")});
    ASSERT_EQ(dialog.sxOpTags()->TagList()->Count(), 1);
    EXPECT_EQ(dialog.sxOpTags()->TagList()->GetCloudTag(0)->TagID(), id);
  }
}

// Opening an operation of 15 750 000,25 and pressing OK stored 15 750 000,20: the box's limit
// cut its grouped text, and the value was read back from what was left.
TEST(TypedKeys, AnAmountWiderThanTheLimitIsStoredAsItWas)
{
  TsxMoneyDialog f({}, 15750000.25);
  QTest::keyClick(f.Dialog.edtValue(), Qt::Key_Return);
  ASSERT_EQ(f.Dialog.result(), int(QDialog::Accepted));
  EXPECT_EQ(f.Dialog.OperationInfo().CurrencySum, 15750000.25);
}

// A dialog opened by a letter typed into the comment cell shows the comment with the caret
// after it: the keys typed next go on at its end.
TEST(TypedKeys, TheKeysAfterACommentLetterGoOnAtTheCommentsEnd)
{
  QStringList categories = {Category(QStringLiteral("Еда"), Food, 2)};
  QStringList empty;
  TsxOperationEditData data;
  data.CategoriesList = &categories;
  data.AccountsList = &empty;
  data.CurrenciesList = &empty;
  data.Attributes = Details;
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  data.OperationEditData.OperationID = QUuid::createUuid();
  data.OperationEditData.CategoryID = Food;
  data.OperationEditData.CurrencySum = 100;
  data.OperationEditData.Comment = QStringLiteral("батонx");
  data.OperationEditData.ActiveAttributes = TsxOperationAttributes{TsxOperationAttribute::atrComment};
  TfrmMoneyOperation dialog;
  dialog.InitEdit(data, QString(), QString());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), dialog.edtComment());
  TypeText(dialog.edtComment(), QStringLiteral("yz"));
  EXPECT_EQ(dialog.edtComment()->toPlainText(), QStringLiteral("батонxyz"));
  dialog.hide();
}

// The product of a large purchase showed its end alone ("611 123 453,76" for
// 2 611 123 453,76): the box is as wide as its figure, every digit on the screen.
TEST(TypedKeys, TheProductBoxShowsEveryDigit)
{
  TsxMoneyDialog f(Details, 100);
  f.Dialog.ShowAttribute(TsxOperationAttribute::atrQuantity, true);
  f.Dialog.edtPrice()->SetValue(3011.94);
  f.Dialog.edtQuantity()->SetValue(866925.5);
  QCoreApplication::processEvents();
  TsxMoneyEdit* box = f.Dialog.edtFormulaResult();
  ASSERT_GT(box->Value(), 2e9);
  const QString text = box->displayText();
  ASSERT_FALSE(text.isEmpty());
  const QMargins margins = box->textMargins();
  // The room a line edit gives its text inside its frame.
  QStyleOptionFrame option;
  option.initFrom(box);
  const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box)
                       .marginsRemoved(margins);
  EXPECT_LE(box->fontMetrics().horizontalAdvance(text), room.width()) << qPrintable(text);
  EXPECT_TRUE(f.Dialog.edtQuantity()->isVisible());
  EXPECT_TRUE(f.Dialog.edtPrice()->isVisible());
}
