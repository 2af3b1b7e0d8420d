// The operation dialog: filling the controls from an operation, validation, and the amounts
// it writes back for the account and the holding.

#include "ui/frmOperation.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/sxChequeRows.h"

#include "core/sxConstants.h"
#include "core/sxExceptions.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "platform/sxColor.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>
#include <functional>

namespace {

using sxTest::Guid;
using sxTest::Line;

// The main currency: the one the program's currency list names, so that a dialog made by
// EditOperation sees it too.
QUuid MainCurrency()
{
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  return main ? main->ID() : QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}"));
}
const QUuid Usd = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000002}"));
const QUuid Eur = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000003}"));
const QUuid Food = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
const QUuid Expenses = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000002}"));
const QUuid Holding = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000003}"));
const QUuid RubAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
const QUuid UsdAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"));
const QUuid EurAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000003}"));

QString Currency(const QString& ATitle, const QUuid& AID, const QString& ACode, const QString& ARate)
{
  return Line({ATitle, Guid(AID), Guid(AID), ACode, ARate, QStringLiteral("-1")});
}

QString Category(const QString& ATitle, const QUuid& AID, const QUuid& ACurrency, int ALevel)
{
  return Line({ATitle, Guid(AID), Guid(ACurrency), QString(), QStringLiteral("0"), QStringLiteral("16777215"),
               QString::number(ALevel), QStringLiteral("0")});
}

QString Account(const QString& ATitle, const QUuid& AID, const QUuid& ACurrency, const QString& ACode, int ALevel)
{
  return Line({ATitle, Guid(AID), Guid(ACurrency), ACode, QStringLiteral("1000"), QStringLiteral("16777215"),
               QString::number(ALevel)});
}

// The picker lists and the record of one dialog call.
struct TsxEditFixture
{
  TsxEditFixture()
  {
    Currencies = {Currency(QStringLiteral("Рубль"), MainCurrency(), QStringLiteral("RUB"), QStringLiteral("1")),
                  Currency(QStringLiteral("Доллар"), Usd, QStringLiteral("USD"), QStringLiteral("90")),
                  Currency(QStringLiteral("Евро"), Eur, QStringLiteral("EUR"), QStringLiteral("100"))};
    Categories = {Category(QStringLiteral("Расходы"), Expenses, QUuid(), 1),
                  Category(QStringLiteral("Еда"), Food, QUuid(), 2)};
    Accounts = {Account(QStringLiteral("Счета"), QUuid(), QUuid(), QString(), 1),
                Account(QStringLiteral("Кошелек"), RubAccount, MainCurrency(), QStringLiteral("RUB"), 2),
                Account(QStringLiteral("Карта USD"), UsdAccount, Usd, QStringLiteral("USD"), 2),
                Account(QStringLiteral("Счет EUR"), EurAccount, Eur, QStringLiteral("EUR"), 2)};
    Data.CategoriesList = &Categories;
    Data.AccountsList = &Accounts;
    Data.CurrenciesList = &Currencies;
    Data.Attributes = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrCurrency};
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    Data.OperationEditData.CategoryID = Food;
    const TsxOperationEditOptions both{TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed};
    Data.ElementaryCategoryOptions = both;
    Data.GroupCategoryOptions = both;
  }
  ~TsxEditFixture() { TfrmOperation::SetExecHook(nullptr); }

  void Init(TfrmOperation& ADialog)
  {
    ADialog.SetMainCurrencyID(MainCurrency());
    ADialog.InitEdit(Data, QStringLiteral("Расходы"), QStringLiteral("Со счета:"));
  }

  QStringList Currencies, Categories, Accounts;
  TsxOperationEditData Data;
};

QString ErrorOf(TfrmOperation& ADialog)
{
  try {
    ADialog.Accept();
  } catch (const EsxException& E) {
    return E.Message();
  }
  return QString();
}

} // namespace

TEST(frmOperationTest, AccountAmountsAreAccountUnitsPerOperationUnit)
{
  struct Case
  {
    const char* Name;
    QUuid Account;
    double AccSum;
    double AccRate;
  };
  // 100 USD at 90, typed over a stored 50: the amounts in the account's currency follow.
  const Case cases[] = {
    {"account in the operation's currency", UsdAccount, 100, 1},
    {"account in the main currency", RubAccount, 9000, 90},
    {"account in a third currency", EurAccount, 90, 0.9},
  };
  for (const Case& c : cases) {
    TsxEditFixture f;
    f.Data.OperationEditData.CurrencyID = Usd;
    f.Data.OperationEditData.CurrencyRate = 90;
    f.Data.OperationEditData.CurrencySum = 50;
    f.Data.OperationEditData.AccountID = c.Account;
    f.Data.OperationEditData.OperationID = QUuid::createUuid(); // a stored operation keeps its account
    TfrmOperation dialog;
    f.Init(dialog);
    dialog.edtValue()->SetValue(100);
    ASSERT_TRUE(dialog.Accept()) << c.Name;
    const TsxMoneyOperationInfo& info = dialog.OperationInfo();
    EXPECT_EQ(info.AccountID, c.Account) << c.Name;
    EXPECT_DOUBLE_EQ(info.Sum, 9000) << c.Name;
    EXPECT_DOUBLE_EQ(info.AccSum, c.AccSum) << c.Name;
    EXPECT_DOUBLE_EQ(info.AccRate, c.AccRate) << c.Name;
  }
}

TEST(frmOperationTest, ConversionTable)
{
  struct Case
  {
    const char* Name;
    QUuid Target;
    QUuid Operation;
    double TargetRate;
    bool OldApplies;
    double OldRate;
    double K;
    double Sum;
    double Rate;
  };
  // 100 units at a rate of 90 (Sum 9000).
  const Case cases[] = {
    {"main currency operation into a EUR account", Eur, MainCurrency(), 100, false, 0, 1, 0, 0},
    {"kept rate of the same account carries over", Eur, Usd, 100, true, 0.8, 0.8 / 90, 80, 0.8},
    {"kept rate ignored for another account", Eur, Usd, 100, false, 0.8, 0.8 / 90, 90, 0.9},
    {"unknown target rate falls back to 1", Eur, Usd, 0, false, 0, 1, 100, 1},
  };
  for (const Case& c : cases) {
    const double rate = c.Operation == MainCurrency() ? 1 : 90;
    const TsxConvertedAmount r = sxOperationAmounts::Convert(c.Target, c.Operation, MainCurrency(), 100, rate,
                                                             100 * rate, c.TargetRate, c.OldApplies, c.OldRate, c.K);
    if (c.Operation == MainCurrency()) {
      EXPECT_DOUBLE_EQ(r.Rate, 0.01) << c.Name; // 1 RUB is a hundredth of a EUR
      EXPECT_DOUBLE_EQ(r.Sum, 1) << c.Name;
      continue;
    }
    EXPECT_NEAR(r.Sum, c.Sum, 1e-9) << c.Name;
    EXPECT_NEAR(r.Rate, c.Rate, 1e-12) << c.Name;
  }
}

// What OK writes of an amount kept in another currency: 1 000 $ whose holding keeps 90 000 at 90.
TEST(frmOperationTest, AKeptAmountStaysUntilWhatItDependsOnChanges)
{
  struct Case
  {
    const char* Name;
    TsxConvertedAmount Stored;
    bool BasisSame;
    bool AmountSame;
    double Amount;
    double Sum;
    double Rate;
  };
  const TsxConvertedAmount converted{1500, 1};
  const Case cases[] = {
    {"nothing changed: the stored amount", {90000, 90}, true, true, 1000, 90000, 90},
    {"the amount changed: the stored rate applies to it", {90000, 90}, true, false, 1500, 135000, 90},
    {"the currency, its rate or the target changed: converted", {90000, 90}, false, true, 1500, 1500, 1},
    {"no stored rate, nothing changed: none kept", {0, 0}, true, true, 1000, 0, 0},
    {"no stored rate, the amount changed: converted", {0, 0}, true, false, 1500, 1500, 1},
  };
  for (const Case& c : cases) {
    const TsxConvertedAmount r = sxOperationAmounts::KeptAmount(c.Stored, converted, c.BasisSame, c.AmountSame, c.Amount);
    EXPECT_DOUBLE_EQ(r.Sum, c.Sum) << c.Name;
    EXPECT_DOUBLE_EQ(r.Rate, c.Rate) << c.Name;
  }
}

TEST(frmOperationTest, WithoutAccountPortfolioOperationTakesTransferAmounts)
{
  TsxEditFixture f;
  f.Categories = {Category(QStringLiteral("Акции"), Holding, Usd, 2)};
  f.Data.Attributes = {TsxOperationAttribute::atrCurrency};
  f.Data.OperationEditData.CategoryID = Food; // not offered
  f.Data.OperationEditData.PortfolioCategoryID = Holding;
  f.Data.OperationEditData.CurrencyID = Usd;
  f.Data.OperationEditData.CurrencyRate = 90;
  f.Data.OperationEditData.CurrencySum = 10;
  f.Data.OperationEditData.AccountID = RubAccount;
  TfrmOperation dialog;
  f.Init(dialog);
  ASSERT_TRUE(dialog.Accept());
  const TsxMoneyOperationInfo& info = dialog.OperationInfo();
  EXPECT_EQ(info.AccountID, QUuid());
  EXPECT_EQ(info.PortfolioCategoryID, Holding);
  EXPECT_EQ(info.CategoryID, Food); // kept from the operation passed in
  EXPECT_DOUBLE_EQ(info.TransferSum, 10);
  EXPECT_DOUBLE_EQ(info.TransferRate, 1);
  EXPECT_DOUBLE_EQ(info.AccSum, info.TransferSum);
  EXPECT_DOUBLE_EQ(info.AccRate, info.TransferRate);
}

TEST(frmOperationTest, ValidationMessagesInOrder)
{
  struct Case
  {
    const char* Name;
    bool NoAccounts;
    bool NoCurrencies;
    bool NoCategories;
    bool Cheque;
    QString Message;
  };
  const Case cases[] = {
    {"no account", true, true, true, false, QStringLiteral("Не задан счет для выбранной валюты")},
    {"no currency", false, true, true, false, QStringLiteral("Не указана валюта операции")},
    {"no category", false, false, true, false, QStringLiteral("Не выбрана категория операции")},
    {"no category in a cheque", false, false, true, true, QString()},
  };
  for (const Case& c : cases) {
    TsxEditFixture f;
    if (c.NoAccounts)
      f.Accounts.clear();
    if (c.NoCurrencies)
      f.Currencies.clear();
    if (c.NoCategories)
      f.Categories.clear();
    if (c.Cheque)
      f.Data.OperationEditData.ChequeID = QUuid::createUuid();
    TfrmOperation dialog;
    f.Init(dialog);
    EXPECT_EQ(ErrorOf(dialog), c.Message) << c.Name;
  }
}

TEST(frmOperationTest, PlanCheckBoxFollowsTheLevelOptions)
{
  struct Case
  {
    const char* Name;
    TsxOperationEditOptions Elementary;
    bool Enabled;
    bool Checked;
  };
  const Case cases[] = {
    {"both allowed", {TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed}, true, false},
    {"plan only", {TsxOperationEditOption::oeoPlanAllowed}, false, true},
    {"fact only", {TsxOperationEditOption::oeoFactAllowed}, false, false},
    {"neither", {}, false, true},
  };
  for (const Case& c : cases) {
    TsxEditFixture f;
    f.Data.ElementaryCategoryOptions = c.Elementary;
    TfrmOperation dialog;
    f.Init(dialog);
    EXPECT_EQ(dialog.cbIsPlan()->isEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(dialog.cbIsPlan()->isChecked(), c.Checked) << c.Name;
  }
}

// A transfer opens on the accounts' group, where only plans are allowed: the box is ticked
// and greyed. Once an account is chosen the operation is what it was: a fact stays a fact.
TEST(frmOperationTest, ThePlanTickOfAGroupGoesOnceAnAccountIsChosen)
{
  for (const bool plan : {false, true}) {
    TsxEditFixture f;
    f.Data.GroupCategoryOptions = {TsxOperationEditOption::oeoPlanAllowed};
    f.Data.OperationEditData.CategoryID = Expenses;
    f.Data.OperationEditData.IsPlan = plan;
    TfrmOperation dialog;
    f.Init(dialog);
    EXPECT_FALSE(dialog.cbIsPlan()->isEnabled()) << plan;
    EXPECT_TRUE(dialog.cbIsPlan()->isChecked()) << plan;
    dialog.cbCategory()->UserSelect(dialog.cbCategory()->ItemIndexByID(Food));
    EXPECT_TRUE(dialog.cbIsPlan()->isEnabled()) << plan;
    EXPECT_EQ(dialog.cbIsPlan()->isChecked(), plan) << plan;
    dialog.edtValue()->SetValue(1000);
    ASSERT_TRUE(dialog.Accept()) << plan;
    EXPECT_EQ(dialog.OperationInfo().IsPlan, plan);
  }
}

TEST(frmOperationTest, UnknownCurrencyShowsMainCurrencyAtRateOne)
{
  TsxEditFixture f;
  f.Data.OperationEditData.CurrencyID = QUuid::createUuid();
  f.Data.OperationEditData.CurrencyRate = 42;
  TfrmOperation dialog;
  f.Init(dialog);
  EXPECT_EQ(dialog.cbCurrency()->ItemID(), MainCurrency());
  EXPECT_FALSE(dialog.edtCurrencyRate()->isEnabled());
  EXPECT_DOUBLE_EQ(dialog.edtCurrencyRate()->Value(), 1);
}

TEST(frmOperationTest, CurrencyChangePicksAnAccountInThatCurrency)
{
  TsxEditFixture f;
  f.Data.OperationEditData.AccountID = RubAccount;
  TfrmOperation dialog;
  f.Init(dialog);
  dialog.cbCurrency()->UserSelect(dialog.cbCurrency()->ItemIndexByID(Eur));
  EXPECT_EQ(dialog.cbAccount()->ItemID(), EurAccount);
  EXPECT_TRUE(dialog.edtCurrencyRate()->isEnabled());
  EXPECT_DOUBLE_EQ(dialog.edtCurrencyRate()->Value(), 100);
}

TEST(frmOperationTest, CancelLeavesTheRecordUntouched)
{
  TsxEditFixture f;
  f.Data.OperationEditData.CurrencySum = 5;
  f.Data.OperationEditData.Result = true;
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    ADialog.edtValue()->SetValue(77);
    return int(QDialog::Rejected);
  });
  TfrmOperation dialog;
  dialog.SetMainCurrencyID(MainCurrency());
  dialog.ExecuteEdit(f.Data, QString(), QString());
  EXPECT_FALSE(f.Data.OperationEditData.Result);
  EXPECT_DOUBLE_EQ(f.Data.OperationEditData.CurrencySum, 5);
}

TEST(frmOperationTest, NewExpenseTypedAndEntered)
{
  TsxEditFixture f;
  f.Data.OperationEditData.AccountID = RubAccount;
  bool shownRight = false;
  TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
    shownRight = ADialog.windowTitle() == QStringLiteral("Расходы") &&
                 ADialog.lblAccount()->text() == QStringLiteral("Со счета:") &&
                 ADialog.cbCategory()->ItemID() == Food && ADialog.cbCurrency()->ItemID() == MainCurrency() &&
                 !ADialog.edtCurrencyRate()->isEnabled() && ADialog.edtCurrencyRate()->Value() == 1 &&
                 !ADialog.cbIsPlan()->isChecked();
    ADialog.show();
    ADialog.edtValue()->setFocus();
    ADialog.edtValue()->selectAll();
    for (QChar ch : QStringLiteral("150")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
      QApplication::sendEvent(ADialog.edtValue(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(ADialog.edtValue(), &enter);
    return ADialog.result();
  });
  TfrmOperation::EditOperation<TfrmOperation>(f.Data, QStringLiteral("Расходы"), QStringLiteral("Со счета:"));
  EXPECT_TRUE(shownRight);
  const TsxMoneyOperationInfo& info = f.Data.OperationEditData;
  EXPECT_TRUE(info.Result);
  EXPECT_FALSE(info.IsPlan);
  EXPECT_EQ(info.CategoryID, Food);
  EXPECT_DOUBLE_EQ(info.CurrencySum, 150);
  EXPECT_DOUBLE_EQ(info.Sum, 150);
  EXPECT_EQ(info.AccountID, RubAccount);
  EXPECT_DOUBLE_EQ(info.AccSum, 150);
}

TEST(frmOperationTest, FailureWhileFillingIsReportedWithItsPrefix)
{
  // A dialog whose filling fails after the record was taken over.
  class TsxFailingDialog : public TfrmOperation
  {
  public:
    void InitEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption) override
    {
      TfrmOperation::InitEdit(AData, ACaption, AAccountCaption);
      throw EsxException(QStringLiteral("нет списка"));
    }
  };
  TsxEditFixture f;
  f.Data.OperationEditData.Result = true;
  f.Data.OperationEditData.CurrencySum = 5;
  bool shown = false;
  TfrmOperation::SetExecHook([&](TfrmOperation&) {
    shown = true;
    return int(QDialog::Accepted);
  });
  TsxFailingDialog dialog;
  QString message;
  try {
    dialog.ExecuteEdit(f.Data, QString(), QString());
  } catch (const EsxException& E) {
    message = E.Message();
  }
  EXPECT_EQ(message, QStringLiteral("InitOpEdit error: нет списка"));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(f.Data.OperationEditData.Result);
  EXPECT_DOUBLE_EQ(f.Data.OperationEditData.CurrencySum, 5);
}

TEST(frmOperationTest, CategoryCurrencyIsTakenOnCategoryChange)
{
  struct Case
  {
    const char* Name;
    int Category;
    QUuid Currency;
    bool RateEnabled;
    double Rate;
  };
  const QUuid DollarCategory = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000009}"));
  const Case cases[] = {
    {"category in dollars", 2, Usd, true, 90},
    {"category without currency", 1, QUuid(), false, 1},
  };
  for (const Case& c : cases) {
    TsxEditFixture f;
    f.Categories << Category(QStringLiteral("Поездки"), DollarCategory, Usd, 2);
    f.Data.OperationEditData.CurrencyID = Eur;
    f.Data.OperationEditData.CurrencyRate = 100;
    TfrmOperation dialog;
    f.Init(dialog);
    ASSERT_EQ(dialog.cbCurrency()->ItemID(), Eur) << c.Name;
    // A stored operation in a foreign currency opens with its rate, ready to be changed.
    EXPECT_TRUE(dialog.edtCurrencyRate()->isEnabled()) << c.Name;
    EXPECT_DOUBLE_EQ(dialog.edtCurrencyRate()->Value(), 100) << c.Name;
    dialog.cbCategory()->UserSelect(c.Category);
    EXPECT_EQ(dialog.cbCurrency()->ItemID(), c.Currency.isNull() ? MainCurrency() : c.Currency) << c.Name;
    EXPECT_EQ(dialog.edtCurrencyRate()->isEnabled(), c.RateEnabled) << c.Name;
    EXPECT_DOUBLE_EQ(dialog.edtCurrencyRate()->Value(), c.Rate) << c.Name;
  }
}

// The date box takes the category's colour, and only the box: the header of its calendar keeps
// the style's own colours, on which its white texts read.
TEST(frmOperationTest, TheCategoryColourStaysInTheDateBox)
{
  TsxEditFixture f;
  TfrmOperation dialog;
  f.Init(dialog);
  dialog.show();
  QApplication::processEvents();
  const QColor category = sxColor::ToQColor(dialog.cbCategory()->Color());
  QDateEdit* date = dialog.edtDate();
  EXPECT_EQ(date->grab().toImage().pixelColor(date->width() / 2, 3), category);
  QCalendarWidget* calendar = date->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  auto* header = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
  ASSERT_NE(header, nullptr);
  calendar->resize(300, 220);
  calendar->ensurePolished();
  header->ensurePolished();
  const QImage shown = calendar->grab().toImage();
  EXPECT_NE(shown.pixelColor(header->x() + 2, header->y() + 2), category);
}

// A stored cheque opened in the cheque editor: taken with OK untouched it is written back as it
// was (a dollar cheque paid from a euro account at the cross rate it keeps, a time of day kept
// by an older program); a purchase's sum changed moves the total and the account's amount at
// the cheque's own rates, and nothing else.
TEST(frmOperationTest, AStoredChequeTakenWithOkKeepsWhatTheUserLeftAlone)
{
  struct TsxCase
  {
    const char* Name;
    double SecondRowSum; // 0: untouched
    double CurrencySum, AccSum;
  };
  const TsxCase cases[] = {
    {"untouched", 0, 30, 27.69},
    {"a purchase's sum typed anew", 25, 35, 35 * 0.923},
    {"a purchase's sum typed as it was", 20, 30, 27.69},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxEditFixture f;
    TsxMoneyOperationInfo& op = f.Data.OperationEditData;
    op.OperationID = QUuid::createUuid();
    op.ChequeID = QUuid::createUuid();
    op.OperationDate = 46000.5;
    op.CurrencyID = Usd;
    op.CurrencyRate = 91.2537;
    op.CurrencySum = 30;
    op.Sum = 30 * 91.2537;
    op.AccountID = EurAccount;
    op.AccRate = 0.923;
    op.AccSum = 27.69;
    op.Comment = QStringLiteral("рынок");
    op.TagList = "{D0000000-0000-0000-0000-000000000001}"; // a tag the program no longer offers
    const TsxMoneyOperationInfo stored = op;
    f.Data.ActivatedAttributes = {TsxOperationAttribute::atrAccount};
    TsxChequeRows rows{{Food, QUuid::createUuid(), 1, 0, 10, 0, QString()},
                       {Food, QUuid::createUuid(), 1, 0, 20, 1, QString()}};
    TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
      auto& cheque = static_cast<TfrmExpensesOneCheck&>(ADialog);
      if (c.SecondRowSum != 0)
        cheque.frCheque()->Row(1)->edtSum()->SetValue(c.SecondRowSum);
      return cheque.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    TfrmExpensesOneCheck dialog;
    dialog.SetMainCurrencyID(MainCurrency());
    dialog.InitCheque(f.Data, rows, QString());
    ASSERT_TRUE(dialog.RunCheque(f.Data, rows));
    const TsxMoneyOperationInfo& got = f.Data.OperationEditData;
    EXPECT_EQ(got.OperationDate, stored.OperationDate);
    EXPECT_EQ(got.CurrencyID, stored.CurrencyID);
    EXPECT_EQ(got.AccountID, stored.AccountID);
    EXPECT_EQ(got.ChequeID, stored.ChequeID);
    EXPECT_EQ(got.Comment, stored.Comment);
    EXPECT_EQ(got.TagList, stored.TagList);
    EXPECT_DOUBLE_EQ(got.CurrencyRate, stored.CurrencyRate);
    EXPECT_DOUBLE_EQ(got.CurrencySum, c.CurrencySum);
    EXPECT_DOUBLE_EQ(got.Sum, c.CurrencySum * stored.CurrencyRate);
    EXPECT_DOUBLE_EQ(got.AccRate, stored.AccRate);
    EXPECT_NEAR(got.AccSum, c.AccSum, 1e-9);
  }
}

// A stored repayment of 1 000 $ whose loan keeps 90 000 at 90, paid from the dollar card: the
// user changes one box (or changes it and back) and OK writes what that change forces and
// nothing else, figured by hand.
TEST(frmOperationTest, OneBoxChangedRecomputesWhatItForcesAndNothingElse)
{
  struct TsxCase
  {
    const char* Name;
    std::function<void(TfrmOperation&)> Change;
    double CurrencySum, Sum, AccSum, AccRate, TransferSum, TransferRate;
    QUuid Account;
    double DateShift; // days from the stored date; 0: the stored date and time
    bool IsPlan;
  };
  const double at = 46000.25;
  const TsxCase cases[] = {
    {"nothing", [](TfrmOperation&) {}, 1000, 90000, 1000, 1, 90000, 90, UsdAccount, 0, true},
    {"the amount typed as it was", [](TfrmOperation& D) { D.edtValue()->SetValue(1000); }, 1000, 90000, 1000, 1,
     90000, 90, UsdAccount, 0, true},
    {"the amount changed and back",
     [](TfrmOperation& D) {
       D.edtValue()->SetValue(2000);
       D.edtValue()->SetValue(1000);
     },
     1000, 90000, 1000, 1, 90000, 90, UsdAccount, 0, true},
    {"the amount 2 000: the loan's amount at its own 90", [](TfrmOperation& D) { D.edtValue()->SetValue(2000); },
     2000, 180000, 2000, 1, 180000, 90, UsdAccount, 0, true},
    {"the rate typed as it was", [](TfrmOperation& D) { D.edtCurrencyRate()->SetValue(90); }, 1000, 90000, 1000, 1,
     90000, 90, UsdAccount, 0, true},
    {"the date only", [](TfrmOperation& D) { D.edtDate()->setDate(D.edtDate()->date().addDays(1)); }, 1000, 90000,
     1000, 1, 90000, 90, UsdAccount, 1, true},
    {"the date changed and back",
     [](TfrmOperation& D) {
       D.edtDate()->setDate(D.edtDate()->date().addDays(1));
       D.edtDate()->setDate(D.edtDate()->date().addDays(-1));
     },
     1000, 90000, 1000, 1, 90000, 90, UsdAccount, 0, true},
    {"the rouble account: its amount at the rate", [](TfrmOperation& D) { D.cbAccount()->SetItemID(RubAccount); },
     1000, 90000, 90000, 90, 90000, 90, RubAccount, 0, true},
    {"the plan turned into a fact", [](TfrmOperation& D) { D.cbIsPlan()->setChecked(false); }, 1000, 90000, 1000, 1,
     90000, 90, UsdAccount, 0, false},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxEditFixture f;
    f.Categories = {Category(QStringLiteral("Кредит"), Holding, Usd, 2)};
    TsxMoneyOperationInfo& op = f.Data.OperationEditData;
    op.OperationID = QUuid::createUuid();
    op.PortfolioCategoryID = Holding;
    op.OperationDate = at;
    op.CurrencyID = Usd;
    op.CurrencyRate = 90;
    op.CurrencySum = 1000;
    op.Sum = 90000;
    op.AccountID = UsdAccount;
    op.AccSum = 1000;
    op.AccRate = 1;
    op.TransferSum = 90000;
    op.TransferRate = 90;
    op.UnitQuantity = 1000;
    op.UnitPrice = 90;
    op.IsPlan = true;
    TfrmOperation dialog;
    f.Init(dialog);
    c.Change(dialog);
    ASSERT_TRUE(dialog.Accept());
    const TsxMoneyOperationInfo& got = dialog.OperationInfo();
    EXPECT_EQ(got.CurrencyID, Usd);
    EXPECT_EQ(got.AccountID, c.Account);
    EXPECT_EQ(got.IsPlan, c.IsPlan);
    EXPECT_DOUBLE_EQ(got.OperationDate, c.DateShift == 0 ? at : std::floor(at) + 1);
    EXPECT_DOUBLE_EQ(got.CurrencyRate, 90);
    EXPECT_DOUBLE_EQ(got.CurrencySum, c.CurrencySum);
    EXPECT_DOUBLE_EQ(got.Sum, c.Sum);
    EXPECT_DOUBLE_EQ(got.AccSum, c.AccSum);
    EXPECT_DOUBLE_EQ(got.AccRate, c.AccRate);
    EXPECT_DOUBLE_EQ(got.TransferSum, c.TransferSum);
    EXPECT_DOUBLE_EQ(got.TransferRate, c.TransferRate);
  }
}
