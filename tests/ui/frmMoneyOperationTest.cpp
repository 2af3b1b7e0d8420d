// The money operation dialog: the quantity-and-price formula, the commission, the detail
// panels and their shortcuts, the tag limit and the remembered selector size.

#include "ui/frmMoneyOperation.h"

#include "charts/sxTagCloud.h"
#include "core/sxConstants.h"
#include "core/sxExceptions.h"
#include "grid/sxHyperlink.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxWndDialogs.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <map>

namespace {

using sxTest::Line;

const QUuid Food = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));

// A dialog for an expense in the main currency, with the given attributes on offer.
struct TsxMoneyDialogFixture
{
  explicit TsxMoneyDialogFixture(TsxOperationAttributes AAttributes,
                                 TsxMoneyOperationType AType = TsxMoneyOperationType::mtpExpenses)
  {
    Categories = {Line({QStringLiteral("Еда"), Food.toString(QUuid::WithBraces).toUpper(), QString(), QString(),
                        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("0")})};
    Data.CategoriesList = &Categories;
    Data.AccountsList = &Empty;
    const QString rub = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    Currencies = {
      Line({QStringLiteral("Рубль"), rub, rub, QStringLiteral("RUB"), QStringLiteral("1"), QStringLiteral("-1")})};
    Data.CurrenciesList = &Currencies;
    Data.Attributes = AAttributes;
    Data.OperationEditData.OperationType = AType;
    Data.OperationEditData.CategoryID = Food;
    Dialog.InitEdit(Data, QString(), QString());
  }

  QStringList Categories, Currencies, Empty;
  TsxOperationEditData Data;
  TfrmMoneyOperation Dialog;
};

const TsxOperationAttributes Formula{TsxOperationAttribute::atrQuantity, TsxOperationAttribute::atrCurrency};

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

TEST(frmMoneyOperationTest, FormulaCases)
{
  enum class Step
  {
    PriceLabel,
    QuantityLabel,
    EqualsLabel,
    Ok,
    Recalc
  };
  struct Case
  {
    const char* Name;
    double Amount, Quantity, Price;
    Step Action;
    double ExpAmount, ExpQuantity, ExpPrice, ExpResult;
  };
  const Case cases[] = {
    {"price label divides the amount", 100, 2, 0, Step::PriceLabel, 100, 2, 50, 100},
    {"price is never negative", -100, -2, 0, Step::PriceLabel, -100, -2, 50, -100},
    {"quantity label divides by the price", 100, 1, 4, Step::QuantityLabel, 100, 25, 4, 100},
    {"quantity label with no price", 100, 3, 0, Step::QuantityLabel, 100, 3, 0, 0},
    {"equals label takes the result", 7, 3, 2, Step::EqualsLabel, 6, 3, 2, 6},
    {"OK with no amount takes the result", 0, 4, 2.5, Step::Ok, 10, 4, 2.5, 10},
    {"quantity follows a negative amount", -100, 3, 1, Step::Recalc, -100, -3, 1, -3},
  };
  for (const Case& c : cases) {
    TsxMoneyDialogFixture f(Formula);
    TfrmMoneyOperation& d = f.Dialog;
    d.edtValue()->SetValue(c.Amount);
    d.edtQuantity()->SetValue(c.Quantity);
    d.edtPrice()->SetValue(c.Price);
    switch (c.Action) {
    case Step::PriceLabel: d.lblPriceClick(); break;
    case Step::QuantityLabel: d.lblQuantityClick(); break;
    case Step::EqualsLabel: d.lblFormulaEqualsClick(); break;
    case Step::Ok:
      ASSERT_TRUE(d.Accept()) << c.Name;
      EXPECT_DOUBLE_EQ(d.OperationInfo().CurrencySum, c.ExpAmount) << c.Name;
      break;
    case Step::Recalc: d.RecalcFormula(); break;
    }
    EXPECT_DOUBLE_EQ(d.edtValue()->Value(), c.ExpAmount) << c.Name;
    EXPECT_DOUBLE_EQ(d.edtQuantity()->Value(), c.ExpQuantity) << c.Name;
    EXPECT_DOUBLE_EQ(d.edtPrice()->Value(), c.ExpPrice) << c.Name;
    EXPECT_DOUBLE_EQ(d.edtFormulaResult()->Value(), c.ExpResult) << c.Name;
  }
}

TEST(frmMoneyOperationTest, CommissionAndChargeRead)
{
  struct Case
  {
    const char* Name;
    bool Offered;
    double Commission;
    bool Additional;
    TsxCommissCalcType Expected;
  };
  const Case cases[] = {
    {"zero commission added on top is none", true, 0, true, TsxCommissCalcType::cmtNone},
    {"included", true, 15, false, TsxCommissCalcType::cmtIncluded},
    {"additional", true, 15, true, TsxCommissCalcType::cmtAdditional},
    {"not offered", false, 15, true, TsxCommissCalcType::cmtNone},
  };
  for (const Case& c : cases) {
    TsxOperationAttributes attributes{TsxOperationAttribute::atrCharge};
    if (c.Offered)
      attributes.Include(TsxOperationAttribute::atrCommiss);
    TsxMoneyDialogFixture f(attributes);
    f.Dialog.edtValue()->SetValue(100);
    f.Dialog.edtCommiss()->SetValue(c.Commission);
    (c.Additional ? f.Dialog.rbCommissAdditional() : f.Dialog.rbCommissIncluded())->setChecked(true);
    f.Dialog.edtCharge()->SetValue(3);
    ASSERT_TRUE(f.Dialog.Accept()) << c.Name;
    EXPECT_EQ(f.Dialog.OperationInfo().CommissCalcType, c.Expected) << c.Name;
    EXPECT_DOUBLE_EQ(f.Dialog.OperationInfo().ChargeCurrencySum, 3) << c.Name;
  }
}

TEST(frmMoneyOperationTest, PortfolioSaleRefusesMinus)
{
  TsxMoneyDialogFixture f(Formula, TsxMoneyOperationType::mtpPortfolioDecPos);
  f.Dialog.edtValue()->SetValue(-100);
  f.Dialog.edtQuantity()->SetValue(-3);
  EXPECT_DOUBLE_EQ(f.Dialog.edtValue()->Value(), 0);
  EXPECT_DOUBLE_EQ(f.Dialog.edtQuantity()->Value(), 0);
  EXPECT_EQ(f.Dialog.edtPrice()->NumberFormat(), TsxMoneyEditFormat::mefFloat);
}

TEST(frmMoneyOperationTest, AltThreeTogglesQuantityAndShowsCurrency)
{
  TsxMoneyDialogFixture f(Formula);
  f.Dialog.PrepareShow();
  f.Dialog.ShowAttribute(TsxOperationAttribute::atrCurrency, false);
  ASSERT_FALSE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrCurrency));
  EXPECT_TRUE(f.Dialog.DetailLinksVisible());

  QKeyEvent alt3(QEvent::KeyPress, Qt::Key_3, Qt::AltModifier);
  QApplication::sendEvent(&f.Dialog, &alt3);
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrQuantity));
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrCurrency));
  EXPECT_TRUE(f.Dialog.ActivatedAttributes().Contains(TsxOperationAttribute::atrQuantity));
  EXPECT_FALSE(f.Dialog.DetailLinksVisible()); // every offered panel is open

  QApplication::sendEvent(&f.Dialog, &alt3);
  EXPECT_FALSE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrQuantity));
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrCurrency));
  EXPECT_FALSE(f.Dialog.ActivatedAttributes().Contains(TsxOperationAttribute::atrQuantity));

  // A panel that is not offered never opens.
  QKeyEvent alt5(QEvent::KeyPress, Qt::Key_5, Qt::AltModifier);
  QApplication::sendEvent(&f.Dialog, &alt5);
  EXPECT_FALSE(f.Dialog.AttributePanelVisible(TsxOperationAttribute::atrCommiss));
}

TEST(frmMoneyOperationTest, TwentyFirstTagIsRefused)
{
  TsxMoneyDialogFixture f({TsxOperationAttribute::atrTags});
  for (int i = 0; i < 19; ++i)
    f.Dialog.sxOpTags()->Append(QStringLiteral("метка %1").arg(i), QByteArray());
  EXPECT_EQ(ErrorOf([&] { f.Dialog.lnkAddTagClick(); }), QString());
  f.Dialog.sxOpTags()->Append(QStringLiteral("метка 19"), QByteArray());
  EXPECT_EQ(ErrorOf([&] { f.Dialog.lnkAddTagClick(); }),
            QStringLiteral("К одной операции можно добавить 20 меток.\r\nУдалите лишние метки чтобы добавить новые"));
}

TEST(frmMoneyOperationTest, SelectorSizeIsStoredWithinLimits)
{
  std::map<QString, QString> stored;
  TfrmMoneyOperation::SetTagSelectorSizeStore(
    {nullptr, [&](const QString& AName, const QString& AValue) { stored[AName] = AValue; }});
  TsxMoneyDialogFixture f({TsxOperationAttribute::atrTags});
  f.Dialog.TagSelectorClosed(QSize(650, 520));
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorWidth")], QStringLiteral("600"));
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorHeight")], QStringLiteral("500"));
  f.Dialog.TagSelectorClosed(QSize(320, 90));
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorWidth")], QStringLiteral("320"));
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorHeight")], QStringLiteral("90"));
  TfrmMoneyOperation::SetTagSelectorSizeStore({});
}

// The tag selector stays open while tags are picked: it never covers "Ok" and "Отмена".
TEST(frmMoneyOperationTest, TagSelectorOpensWhereItLeavesTheButtonsUncovered)
{
  const QRect work(0, 0, 1280, 800);
  const QRect link(300, 400, 110, 18); // its bottom at 417
  const QSize size(320, 100);
  struct TsxCase
  {
    const char* Name;
    QRect KeepClear;
    QRect Placed;
  };
  const TsxCase cases[] = {
    {"buttons well below: under the link", QRect(300, 600, 170, 24), QRect(300, 418, 320, 100)},
    {"buttons aside of where it opens: under the link", QRect(700, 430, 170, 24), QRect(300, 418, 320, 100)},
    {"buttons right under the link: above it", QRect(330, 430, 170, 24), QRect(300, 300, 320, 100)},
    {"no buttons known: under the link", QRect(), QRect(300, 418, 320, 100)},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TagSelectorPlace(link, size, work, c.KeepClear, 80), c.Placed);
  }
  // No room above the link: under the buttons; no room for the least height anywhere: under the link.
  const QRect high(300, 50, 110, 18);
  EXPECT_EQ(TagSelectorPlace(high, size, work, QRect(330, 80, 170, 24), 80), QRect(300, 104, 320, 100));
  EXPECT_EQ(TagSelectorPlace(high, QSize(320, 760), work, QRect(330, 80, 170, 24), 760), QRect(300, 68, 320, 760));
}

// A selector the user once made 500 high, on a screen of 1024 × 768: kept under the link it
// reaches the screen's bottom over "Ok"; it has room whole neither above the link nor under the
// buttons. It takes the place with the most room, shorter, and leaves the buttons uncovered.
TEST(frmMoneyOperationTest, ATallSelectorOnASmallScreenIsMadeShorterRatherThanCoverTheButtons)
{
  const QRect work(0, 0, 1024, 768);
  const QSize tall(450, 442); // 500 remembered, cut at the work area's bottom under the link
  struct TsxCase
  {
    const char* Name;
    QRect Link;
    QRect Buttons;
    QRect Placed;
  };
  const TsxCase cases[] = {
    {"the dialog in the middle: under the buttons, 324 high", QRect(300, 300, 110, 18), QRect(600, 420, 170, 24),
     QRect(300, 444, 450, 324)},
    {"the dialog near the bottom: above the link, whole", QRect(300, 600, 110, 18), QRect(600, 700, 170, 24),
     QRect(300, 158, 450, 442)},
    {"the dialog a little lower: above the link, 400 high", QRect(300, 400, 110, 18), QRect(600, 480, 170, 24),
     QRect(300, 0, 450, 400)},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QRect placed = TagSelectorPlace(c.Link, tall, work, c.Buttons, 80);
    EXPECT_EQ(placed, c.Placed);
    EXPECT_FALSE(placed.intersects(c.Buttons));
    EXPECT_TRUE(work.contains(placed));
  }
}

TEST(frmMoneyOperationTest, TransferDialogListsAccountsInTheCategoryBox)
{
  QStringList accounts = {Line({QStringLiteral("Кошелек"), Food.toString(QUuid::WithBraces).toUpper(), QString(),
                                QString(), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("2")})};
  QStringList empty;
  TsxOperationEditData data;
  data.CategoriesList = &accounts;
  data.AccountsList = &empty;
  data.CurrenciesList = &empty;
  data.OperationEditData.CategoryID = Food;
  TfrmMoneyTransferOperation dialog;
  dialog.InitEdit(data, QString(), QString());
  auto* box = dynamic_cast<TsxAccountCombo*>(dialog.cbCategory());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ItemID(), Food);
  EXPECT_DOUBLE_EQ(box->ItemRestsValue(), 500);
}

TEST(frmMoneyOperationTest, CommentIsReadAndLimited)
{
  TsxMoneyDialogFixture f({TsxOperationAttribute::atrComment});
  f.Dialog.edtValue()->SetValue(1);
  f.Dialog.edtComment()->setPlainText(QString(120, QLatin1Char('x')));
  EXPECT_EQ(f.Dialog.edtComment()->toPlainText().size(), TfrmMoneyOperation::MaxCommentLength);
  f.Dialog.edtComment()->setPlainText(QStringLiteral("за обед"));
  ASSERT_TRUE(f.Dialog.Accept());
  EXPECT_EQ(f.Dialog.OperationInfo().Comment, QStringLiteral("за обед"));
}

TEST(frmMoneyOperationTest, TheOperationsTagsMoveFromTheOfferedOnes)
{
  const QUuid cafe = QUuid::createUuid();
  const QUuid trip = QUuid::createUuid();
  TfrmMoneyOperation::SetUserTagsSource([&](TsxCloudTagList& AList) {
    const std::pair<QString, QUuid> tags[] = {
      {QStringLiteral("кафе"), cafe}, {QStringLiteral("поездка"), trip}, {QStringLiteral("дом"), QUuid::createUuid()}};
    for (const auto& [name, id] : tags)
      AList.GetCloudTag(AList.Add(name, QByteArray()))->SetTagID(id);
  });
  TsxMoneyDialogFixture empty({TsxOperationAttribute::atrTags});
  EXPECT_EQ(empty.Dialog.UserDefinedTagList()->Count(), 3);
  EXPECT_EQ(empty.Dialog.sxOpTags()->TagList()->Count(), 0);

  TsxOperationEditData data = empty.Data;
  data.OperationEditData.TagList =
    trip.toString(QUuid::WithBraces).toUpper().toLatin1() + ";" + cafe.toString(QUuid::WithBraces).toUpper().toLatin1();
  TfrmMoneyOperation dialog;
  dialog.InitEdit(data, QString(), QString());
  TfrmMoneyOperation::SetUserTagsSource({});
  EXPECT_EQ(dialog.UserDefinedTagList()->Count(), 1);
  ASSERT_EQ(dialog.sxOpTags()->TagList()->Count(), 2);
  QList<QUuid> onOperation;
  for (int i = 0; i < 2; ++i)
    onOperation << dialog.sxOpTags()->TagList()->GetCloudTag(i)->TagID();
  EXPECT_TRUE(onOperation.contains(cafe) && onOperation.contains(trip));
}

// A dialog opened by a digit typed into a cell holds that digit with the caret after it, so
// the digits typed next go on the amount rather than replace it; an empty amount is selected.
TEST(frmMoneyOperationTest, ShowingKeepsTheCaretAfterATypedDigit)
{
  struct TsxCase
  {
    const char* Name;
    bool Stored;
    bool AmountTyped;
    double Amount;
    QString Typed;
    QString Expected;
  };
  const TsxCase cases[] = {
    {"a typed digit goes on", false, false, 1, QStringLiteral("50"), QStringLiteral("150")},
    {"an empty amount is replaced", false, false, 0, QStringLiteral("7"), QStringLiteral("7")},
    {"an operation opened to be changed has its amount replaced", true, false, 150, QStringLiteral("7"),
     QStringLiteral("7")},
    {"a digit typed over an operation's amount in a list goes on", true, true, 7, QStringLiteral("5"),
     QStringLiteral("75")},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyDialogFixture f({});
    if (c.Stored)
      f.Data.OperationEditData.OperationID = QUuid::createUuid();
    f.Data.OperationEditData.AmountTyped = c.AmountTyped;
    f.Data.OperationEditData.CurrencySum = c.Amount;
    f.Dialog.InitEdit(f.Data, QString(), QString());
    f.Dialog.show();
    QApplication::setActiveWindow(&f.Dialog);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.Dialog.edtValue());
    for (const QChar ch : c.Typed) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
      QApplication::sendEvent(f.Dialog.edtValue(), &press);
    }
    EXPECT_EQ(f.Dialog.edtValue()->text().toStdString(), c.Expected.toStdString());
    f.Dialog.hide();
  }
}

// OK with no amount (an empty box, or Enter straight away) added an operation of no sum. The
// refusal then refused units bought for nothing (a bonus, a split): an operation that carries
// units needs an amount or a quantity.
TEST(frmMoneyOperationTest, AnOperationWithoutAnAmountIsRefusedUnlessItCarriesUnits)
{
  using A = TsxOperationAttribute;
  using T = TsxMoneyOperationType;
  const QString refused = QStringLiteral("Не указана сумма операции");
  struct TsxCase
  {
    const char* Name;
    TsxOperationAttributes Attributes;
    T Type;
    QString Text;
    double Quantity;
    QString Message;
  };
  const TsxCase cases[] = {
    {"an emptied box", {A::atrComment}, T::mtpExpenses, QString(), 0, refused},
    {"a zero", {A::atrComment}, T::mtpExpenses, QStringLiteral("0"), 0, refused},
    {"an amount", {A::atrComment}, T::mtpExpenses, QStringLiteral("250"), 0, QString()},
    {"10 units bought for nothing", Formula, T::mtpPortfolioIncPos, QStringLiteral("0"), 10, QString()},
    {"10 units given away for nothing", Formula, T::mtpPortfolioDecPos, QString(), 10, QString()},
    {"10 units of an income for nothing", Formula, T::mtpIncomes, QStringLiteral("0"), 10, QString()},
    {"a purchase of no units for nothing", Formula, T::mtpPortfolioIncPos, QStringLiteral("0"), 0, refused},
    {"units bought for an amount", Formula, T::mtpPortfolioIncPos, QStringLiteral("1000"), 10, QString()},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyDialogFixture f(c.Attributes, c.Type);
    f.Dialog.edtValue()->setText(c.Text);
    if (f.Dialog.edtQuantity())
      f.Dialog.edtQuantity()->SetValue(c.Quantity);
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(f.Dialog.Accept()); }), c.Message);
    if (c.Message.isEmpty()) {
      EXPECT_EQ(f.Dialog.OperationInfo().UnitQuantity, c.Quantity);
      EXPECT_EQ(f.Dialog.OperationInfo().CurrencySum, c.Text.toDouble());
    }
  }
}

// Enter in the comment is the dialog's Ok, with Ctrl or Shift held too: it never breaks the
// comment's line, and a comment typed and closed by Enter comes back as typed.
TEST(frmMoneyOperationTest, EnterInTheCommentPressesOkAndBreaksNoLine)
{
  const struct
  {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } cases[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
    {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
    {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyDialogFixture f({TsxOperationAttribute::atrComment});
    f.Dialog.edtValue()->setText(QStringLiteral("250"));
    f.Dialog.edtComment()->setPlainText(QStringLiteral("Подарки"));
    f.Dialog.edtComment()->moveCursor(QTextCursor::End);
    QTest::keyClick(f.Dialog.edtComment(), c.Key, c.Modifiers);
    EXPECT_EQ(f.Dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.Dialog.edtComment()->toPlainText().toStdString(), "Подарки");
    EXPECT_EQ(f.Dialog.OperationInfo().Comment.toStdString(), "Подарки");
  }
}

namespace {

class TsxTypedTagName : public IsxInputQueryRunner
{
public:
  explicit TsxTypedTagName(QString AName) : FName(std::move(AName)) {}
  bool Query(const QString&, const QString&, QString& AValue) override
  {
    AValue = FName;
    return true;
  }

private:
  QString FName;
};

} // namespace

// The income and expense dialogs showed an empty strip and no links: a panel left closed at
// the start could not be opened by the mouse, so a single operation got no tag.
TEST(frmMoneyOperationTest, EveryClosedPanelHasItsLinkAndTheLinkOpensIt)
{
  using A = TsxOperationAttribute;
  TsxMoneyDialogFixture f({A::atrAccount, A::atrComment, A::atrTags, A::atrCurrency});
  const QString any = sxConstants::AnyCurrencyID.toString(QUuid::WithBraces).toUpper();
  f.Empty = {Line({QStringLiteral("Кошелек"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), any, QString(),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2")})};
  f.Dialog.InitEdit(f.Data, QString(), QString());
  f.Dialog.show();
  ASSERT_TRUE(f.Dialog.DetailLinksVisible());
  for (const A attr : {A::atrAccount, A::atrComment, A::atrTags}) {
    ASSERT_NE(dynamic_cast<TsxHyperlink*>(f.Dialog.ShowLink(attr)), nullptr) << int(attr);
    EXPECT_FALSE(f.Dialog.ShowLink(attr)->isHidden()) << int(attr);
  }
  // Not offered, or open (the currency): no link.
  for (const A attr : {A::atrQuantity, A::atrOnline, A::atrCommiss, A::atrCharge, A::atrCurrency})
    EXPECT_TRUE(f.Dialog.ShowLink(attr)->isHidden()) << int(attr);

  // "Метки" clicked: the tags panel opens, its link goes; "Добавить метку" gives a tag.
  QTest::mouseClick(f.Dialog.ShowLink(A::atrTags), Qt::LeftButton);
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(A::atrTags));
  EXPECT_TRUE(f.Dialog.ShowLink(A::atrTags)->isHidden());
  EXPECT_TRUE(f.Dialog.DetailLinksVisible()) << "the account and the comment are still closed";
  const QUuid tagID = QUuid::createUuid();
  TfrmMoneyOperation::SetNewTagMaker([&](const QString& AName, TsxCloudTagList& AList) {
    const int index = AList.Add(AName, QByteArray());
    AList.GetCloudTag(index)->SetTagID(tagID);
    return index;
  });
  sxWndDialogs::SetInputRunner(std::make_shared<TsxTypedTagName>(QStringLiteral("отпуск")));
  f.Dialog.lnkAddTagClick();
  sxWndDialogs::SetInputRunner(nullptr);
  TfrmMoneyOperation::SetNewTagMaker({});
  f.Dialog.edtValue()->SetValue(300);
  ASSERT_TRUE(f.Dialog.Accept());
  EXPECT_EQ(f.Dialog.OperationInfo().TagList, tagID.toString(QUuid::WithBraces).toUpper().toLatin1());

  // The other two open by their links too; with nothing closed the strip goes.
  QTest::mouseClick(f.Dialog.ShowLink(A::atrComment), Qt::LeftButton);
  QTest::mouseClick(f.Dialog.ShowLink(A::atrAccount), Qt::LeftButton);
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(A::atrComment));
  EXPECT_TRUE(f.Dialog.AttributePanelVisible(A::atrAccount));
  EXPECT_FALSE(f.Dialog.DetailLinksVisible());
  f.Dialog.hide();
}

// The dialog of an expense on a car is titled by the car: "Машина (двойной щелчок чтобы
// переименовать): расходы" was cut by the frame of a dialog of the usual width. A title that
// the usual width does not show whole widens the dialog to show it, as far as the screen
// allows; a short title leaves the width alone.
TEST(frmMoneyOperationTest, ALongTitleWidensTheDialogWithinTheScreen)
{
  const QString car = QStringLiteral("Машина (двойной щелчок чтобы переименовать): расходы");
  TsxMoneyDialogFixture usual({});
  const int usualWidth = usual.Dialog.width();
  struct TsxCase
  {
    const char* Name;
    QString Title;
    bool Widened;
  };
  const TsxCase cases[] = {
    {"a short title", QStringLiteral("Расходы"), false},
    {"a car's title", car, true},
    {"a title wider than the screen", car + car + car, true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyDialogFixture f({});
    f.Dialog.InitEdit(f.Data, c.Title, QString());
    f.Dialog.show();
    const int screen = f.Dialog.screen()->availableGeometry().width();
    EXPECT_EQ(f.Dialog.windowTitle(), c.Title);
    if (!c.Widened) {
      EXPECT_EQ(f.Dialog.width(), usualWidth);
      continue;
    }
    EXPECT_EQ(f.Dialog.width(), std::min(sxWndDialogs::TitleBarWidth(c.Title), screen));
    EXPECT_GT(f.Dialog.width(), usualWidth);
    EXPECT_EQ(f.Dialog.minimumWidth(), f.Dialog.maximumWidth()) << "the width stays fixed";
    f.Dialog.hide();
  }
}

namespace {

// A purchase of the fund "Фонд", counted in units, in roubles, at APrice: what its quantity and
// sum cells open the dialog with, beside what each cell puts in.
struct TsxFundPurchase
{
  explicit TsxFundPurchase(double APrice)
  {
    Data.CategoriesList = &Categories;
    Data.AccountsList = &Empty;
    Data.CurrenciesList = &Currencies;
    Data.Attributes = Formula;
    Data.ActivatedAttributes = {TsxOperationAttribute::atrQuantity};
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpPortfolioIncPos;
    Data.OperationEditData.CategoryID = Food;
    Data.OperationEditData.UnitPrice = APrice;
  }
  // The data point at the lists.
  TsxFundPurchase(const TsxFundPurchase&) = delete;
  TsxFundPurchase& operator=(const TsxFundPurchase&) = delete;

  QStringList Categories{Line({QStringLiteral("Фонд"), Food.toString(QUuid::WithBraces).toUpper(), QString(), QString(),
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("0")})};
  QString Rub = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
  QStringList Currencies{
    Line({QStringLiteral("Рубль"), Rub, Rub, QStringLiteral("RUB"), QStringLiteral("1"), QStringLiteral("-1")})};
  QStringList Empty;
  TsxOperationEditData Data;
};

} // namespace

// A fund bought from its quantity cell: the sum follows quantity × price while the user types
// the quantity or the price; "=" takes the result and ends the following; a quantity with six
// decimals keeps them.
TEST(frmMoneyOperationTest, AFundPurchaseFromTheQuantityCellFollowsUntilEquals)
{
  TsxFundPurchase purchase(3011.94);
  purchase.Data.OperationEditData.UnitQuantity = 3; // the first digit typed into the cell
  TfrmMoneyOperation dialog;
  dialog.InitEdit(purchase.Data, QString(), QString());
  dialog.PrepareShow();
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 9035.82);
  dialog.edtQuantity()->setText(QStringLiteral("30"));
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 90358.2);
  dialog.edtPrice()->setText(QStringLiteral("3000"));
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 90000);
  dialog.edtQuantity()->setText(QStringLiteral("0,123456"));
  EXPECT_DOUBLE_EQ(dialog.edtQuantity()->Value(), 0.123456);
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 370.37); // 370,368 to the kopeck
  dialog.edtQuantity()->setText(QStringLiteral("40"));
  dialog.lblFormulaEqualsClick();
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 120000);
  dialog.edtPrice()->setText(QStringLiteral("3100"));
  EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), 120000); // taken with "=": no longer follows
  // A product past what an amount can hold is refused with the reason, never cut short.
  dialog.lblFormulaEqualsClick();
  dialog.edtQuantity()->setText(QStringLiteral("999999999"));
  dialog.lblFormulaEqualsClick();
  const double typed = dialog.edtValue()->Value();
  QString refused;
  try {
    dialog.Accept();
  } catch (const EsxException& E) {
    refused = E.Message();
  }
  EXPECT_TRUE(typed == 999999999.0 * 3100 || !refused.isEmpty()) << typed << qPrintable(refused);
  dialog.edtQuantity()->setText(QStringLiteral("40"));
  dialog.lblFormulaEqualsClick();
  ASSERT_TRUE(dialog.Accept());
  EXPECT_DOUBLE_EQ(dialog.OperationInfo().UnitQuantity, 40);
  EXPECT_DOUBLE_EQ(dialog.OperationInfo().UnitPrice, 3100);
  EXPECT_DOUBLE_EQ(dialog.OperationInfo().CurrencySum, 124000);
}

// A sum typed into a fund's or a metal's sum cell: the first digit opens the purchase, the
// others are typed in its amount box one key at a time, and the units follow every key: they
// are the whole sum over the price, not the first digit's (0,00092 units for 6 000).
TEST(frmMoneyOperationTest, ASumTypedKeyByKeyBuysTheUnitsOfTheWholeSum)
{
  struct TsxCase
  {
    const char* Name;
    double Price;
    QString Typed; // after the first digit, which opened the dialog
    double Sum;
  };
  const TsxCase cases[] = {
    {"a fund at 6 512,40", 6512.40, QStringLiteral("6000"), 6000},
    {"a fund at 2 115,01", 2115.01, QStringLiteral("2115,01"), 2115.01},
    {"silver at 31,68 a gram", 31.68, QStringLiteral("3168"), 3168},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFundPurchase purchase(c.Price);
    purchase.Data.OperationEditData.CurrencySum = c.Typed.left(1).toDouble();
    TfrmMoneyOperation dialog;
    dialog.InitEdit(purchase.Data, QString(), QString());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), dialog.edtValue());
    for (const QChar ch : c.Typed.mid(1)) {
      const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_Comma;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(dialog.edtValue(), &press);
    }
    EXPECT_DOUBLE_EQ(dialog.edtValue()->Value(), c.Sum);
    EXPECT_NEAR(dialog.edtQuantity()->Value(), c.Sum / c.Price, 1e-9);
    ASSERT_TRUE(dialog.Accept());
    EXPECT_DOUBLE_EQ(dialog.OperationInfo().CurrencySum, c.Sum);
    EXPECT_NEAR(dialog.OperationInfo().UnitQuantity, c.Sum / c.Price, 1e-9);
    EXPECT_DOUBLE_EQ(dialog.OperationInfo().UnitPrice, c.Price);
    dialog.hide();
  }
}
