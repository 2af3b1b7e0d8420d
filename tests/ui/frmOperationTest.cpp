// The operation dialog: filling the controls from an operation, validation, and the amounts
// it writes back for the account and the holding.

#include "ui/frmOperation.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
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
  // Uses the ID that the global currency list reports as main, so dialogs built by EditOperation
  // (which read that list) and these fixtures agree. When the list names no main currency, a fixed
  // ID is used instead. Every fixture and every expectation calls this function, so both sides
  // still get the same value.
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  return main ? main->ID() : QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}"));
}
// Fixed IDs let the case tables name currencies, categories and accounts, and let EXPECT_EQ
// compare the IDs that OK writes back against them.
const QUuid Usd = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000002}"));
const QUuid Eur = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000003}"));
const QUuid Food = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
const QUuid Expenses = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000002}"));
const QUuid Holding = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000003}"));
const QUuid RubAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
const QUuid UsdAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"));
const QUuid EurAccount = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000003}"));

// Builds one row of the currency list through Line: the title, the ID written twice, the code and
// the rate. The tables read the rate as roubles per unit, for example 90 for the dollar and 100
// for the euro in the fixture.
QString Currency(const QString& ATitle, const QUuid& AID, const QString& ACode, const QString& ARate)
{
  return Line({ATitle, Guid(AID), Guid(AID), ACode, ARate, QStringLiteral("-1")});
}

// Builds one category row. A null ACurrency gives a category without its own currency, and picking
// such a category switches the dialog to the main currency. Level 1 rows act as groups here and
// level 2 rows as elementary categories. That is why Expenses is governed by GroupCategoryOptions
// and Food by ElementaryCategoryOptions.
QString Category(const QString& ATitle, const QUuid& AID, const QUuid& ACurrency, int ALevel)
{
  return Line({ATitle, Guid(AID), Guid(ACurrency), QString(), QStringLiteral("0"), QStringLiteral("16777215"),
               QString::number(ALevel), QStringLiteral("0")});
}

// Builds one account row with its currency and code. The fixtures put a level 1 row with a null ID
// and currency first, as the group above the accounts.
QString Account(const QString& ATitle, const QUuid& AID, const QUuid& ACurrency, const QString& ACode, int ALevel)
{
  return Line({ATitle, Guid(AID), Guid(ACurrency), ACode, QStringLiteral("1000"), QStringLiteral("16777215"),
               QString::number(ALevel)});
}

// The picker lists and the record of one dialog call.
struct TsxEditFixture
{
  // The default setup: roubles at 1, dollars at 90, euros at 100; Food under Expenses; a wallet, a
  // dollar card and a euro account under one group. On top of that sits an expense in Food with no
  // amount yet.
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
    // Data holds pointers to these member lists. A case can therefore clear or replace Currencies,
    // Categories or Accounts after construction and still have the dialog see the change at Init.
    // The fixture must outlive every dialog it feeds.
    Data.CategoriesList = &Categories;
    Data.AccountsList = &Accounts;
    Data.CurrenciesList = &Currencies;
    // With both attributes on, the account box and the currency box both take part in filling and
    // in validation.
    Data.Attributes = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrCurrency};
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    Data.OperationEditData.CategoryID = Food;
    // Plan and fact are allowed at both levels, so by default the plan box opens enabled and
    // unticked.
    const TsxOperationEditOptions both{TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed};
    Data.ElementaryCategoryOptions = both;
    Data.GroupCategoryOptions = both;
  }
  // Clearing the hook here stops a lambda that captured a case's locals by reference from running
  // after those locals are gone.
  ~TsxEditFixture() { TfrmOperation::SetExecHook(nullptr); }

  // The main currency must be set before InitEdit. Filling falls back to it for an unknown
  // currency and disables the rate box when the operation is in it.
  void Init(TfrmOperation& ADialog)
  {
    ADialog.SetMainCurrencyID(MainCurrency());
    ADialog.InitEdit(Data, QStringLiteral("Расходы"), QStringLiteral("Со счета:"));
  }

  QStringList Currencies, Categories, Accounts;
  TsxOperationEditData Data;
};

// Accept reports a failed validation by throwing EsxException, whose message is returned here. An
// empty string means Accept returned without throwing, whatever boolean it gave.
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

// AccRate is the account's units per unit of the operation. For 100 $ at 90 (9000 ₽): the dollar
// card takes 100 at 1, the wallet takes 9000 at 90, and the euro account (euro at 100) takes 9000
// / 100 = 90 € at 90 / 100 = 0.9.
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
    // Each case builds its own fixture and dialog, so no list, record or hook carries over from
    // one case to the next.
    TsxEditFixture f;
    f.Data.OperationEditData.CurrencyID = Usd;
    f.Data.OperationEditData.CurrencyRate = 90;
    f.Data.OperationEditData.CurrencySum = 50;
    f.Data.OperationEditData.AccountID = c.Account;
    f.Data.OperationEditData.OperationID = QUuid::createUuid(); // a stored operation keeps its account
    TfrmOperation dialog;
    f.Init(dialog);
    // The typed 100 replaces the stored 50, so every written amount derives from 100 and not from
    // the record's CurrencySum.
    dialog.edtValue()->SetValue(100);
    ASSERT_TRUE(dialog.Accept()) << c.Name;
    const TsxMoneyOperationInfo& info = dialog.OperationInfo();
    EXPECT_EQ(info.AccountID, c.Account) << c.Name;
    // In every case Sum is the main-currency amount, 100 × 90, whichever account pays.
    EXPECT_DOUBLE_EQ(info.Sum, 9000) << c.Name;
    EXPECT_DOUBLE_EQ(info.AccSum, c.AccSum) << c.Name;
    EXPECT_DOUBLE_EQ(info.AccRate, c.AccRate) << c.Name;
  }
}

// Convert turns an operation amount into the target currency. A kept rate of 0.8 that applies
// gives 100 × 0.8 = 80. When the kept rate does not apply, the euro's 100 is used: 9000 / 100 = 90
// € at 0.9 per dollar. A target rate of 0 leaves the amount as it is, 100 at 1.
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
    // An operation in the main currency has rate 1, so the Sum passed is 100 × rate, that is 100
    // or 9000.
    const double rate = c.Operation == MainCurrency() ? 1 : 90;
    const TsxConvertedAmount r = sxOperationAmounts::Convert(c.Target, c.Operation, MainCurrency(), 100, rate,
                                                             100 * rate, c.TargetRate, c.OldApplies, c.OldRate, c.K);
    // From roubles the expectation is fixed: 100 ₽ at the euro's 100 is 1 €, a rate of 0.01. That
    // case's Sum and Rate columns are not read.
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
    TsxAmountChange Change;
    double Amount;
    double Sum;
    double Rate;
  };
  using C = TsxAmountChange;
  // The holding here is in dollars, the operation's own currency. With nothing changed, the stored
  // 90 000 is written. With only the amount changed, the stored 90 applies: 1500 × 90 = 135 000. A
  // changed rate, currency or target converts the amount, and a dollar amount into a dollar
  // holding is 1500 at 1. With no stored rate, nothing kept gives 0 at 0.
  const Case cases[] = {
    {"nothing changed: the stored amount", {90000, 90}, C::acNone, 1000, 90000, 90},
    {"the amount changed: the stored rate applies to it", {90000, 90}, C::acAmount, 1500, 135000, 90},
    {"the rate changed: converted", {90000, 90}, C::acRate, 1500, 1500, 1},
    {"the currency changed: converted", {90000, 90}, C::acCurrency, 1500, 1500, 1},
    {"the target changed: converted", {90000, 90}, C::acTarget, 1500, 1500, 1},
    {"no stored rate, nothing changed: none kept", {0, 0}, C::acNone, 1000, 0, 0},
    {"no stored rate, the amount changed: converted", {0, 0}, C::acAmount, 1500, 1500, 1},
  };
  for (const Case& c : cases) {
    // The holding is in the operation's own currency (dollars).
    const TsxConvertedAmount r = sxOperationAmounts::AmountAfter(
      {c.Stored, 90, Usd, Usd, MainCurrency(), c.Amount, 90, c.Amount * 90, 90}, c.Change);
    EXPECT_DOUBLE_EQ(r.Sum, c.Sum) << c.Name;
    EXPECT_DOUBLE_EQ(r.Rate, c.Rate) << c.Name;
  }
}

// The one table of what an amount kept in another currency takes, by the strongest change and
// by the currency it is kept in; then the figures of a euro account and a dollar deposit.
TEST(frmOperationTest, TheAmountsTable)
{
  using C = TsxAmountChange;
  using R = TsxAmountRule;
  struct TsxRow
  {
    C Change;
    R Own, Main, Third; // kept in the operation's currency, in the main one, in a third
  };
  // RuleOf maps the currency the amount is kept in, together with the strongest change, to a rule.
  // For every target, no change keeps the stored amount and an amount change keeps the stored
  // rate. For stronger changes, a target in the operation's or the main currency follows that
  // currency. A third currency keeps its stored rate on a rate change and uses the target's or the
  // list's rate on stronger ones.
  const TsxRow table[] = {
    {C::acNone, R::arStored, R::arStored, R::arStored},
    {C::acAmount, R::arStoredRate, R::arStoredRate, R::arStoredRate},
    {C::acRate, R::arOperation, R::arMain, R::arStoredRate},
    {C::acCurrency, R::arOperation, R::arMain, R::arTargetRate},
    {C::acTarget, R::arOperation, R::arMain, R::arListRate},
  };
  for (const TsxRow& row : table) {
    SCOPED_TRACE(static_cast<int>(row.Change));
    EXPECT_EQ(sxOperationAmounts::RuleOf(TsxAmountTarget::atOperationCurrency, row.Change), row.Own);
    EXPECT_EQ(sxOperationAmounts::RuleOf(TsxAmountTarget::atMainCurrency, row.Change), row.Main);
    EXPECT_EQ(sxOperationAmounts::RuleOf(TsxAmountTarget::atThirdCurrency, row.Change), row.Third);
  }
  // The strongest change decides.
  EXPECT_EQ(sxOperationAmounts::ChangeOf(false, false, false, false), C::acTarget);
  // In these five checks, including the one above, ChangeOf answers with the first false argument
  // in the order target, currency, rate, amount, and gives acNone when all four are true. A false
  // earlier argument therefore outranks any later one.
  EXPECT_EQ(sxOperationAmounts::ChangeOf(true, false, false, false), C::acCurrency);
  EXPECT_EQ(sxOperationAmounts::ChangeOf(true, true, false, false), C::acRate);
  EXPECT_EQ(sxOperationAmounts::ChangeOf(true, true, true, false), C::acAmount);
  EXPECT_EQ(sxOperationAmounts::ChangeOf(true, true, true, true), C::acNone);

  struct TsxCase
  {
    const char* Name;
    TsxAmountBasis Basis;
    C Change;
    double Sum, Rate;
  };
  // 100 $ paid at 90 from a euro account (90 €, the euro at 100 ₽ that day; the list: 80 and 90).
  const TsxConvertedAmount paid{90, 0.9};
  // A dollar deposit topped up with 500 $ at 80.
  const TsxConvertedAmount deposit{500, 1};
  // Worked figures. A rate typed on a dollar amount paid from euros keeps the stored 0.9: 100 ×
  // 0.9 = 90 € and 200 × 0.9 = 180 €. Another euro account uses the list: 9000 ₽ / 90 = 100 €, 1
  // per dollar. Euros into the dollar deposit: 500 € at 90 = 45 000 ₽, and 45 000 / 80 = 562.5 $,
  // 1.125 per euro, whether or not an amount was kept. With no rate anywhere the result is 500 at
  // 1.
  const TsxCase cases[] = {
    {"the rate typed 95: the account still paid 90 €", {paid, 90, Eur, Usd, MainCurrency(), 100, 95, 9500, 90},
     C::acRate, 90, 0.9},
    {"the rate 95 and the amount 200: 180 €", {paid, 90, Eur, Usd, MainCurrency(), 200, 95, 19000, 90}, C::acRate,
     180, 0.9},
    {"another euro account: at the list's euro", {paid, 90, Eur, Usd, MainCurrency(), 100, 90, 9000, 90},
     C::acTarget, 100, 1},
    {"the deposit topped up in euros at 90: 562,50 $", {deposit, 80, Usd, Eur, MainCurrency(), 500, 90, 45000, 80},
     C::acCurrency, 562.5, 1.125},
    {"in euros, no dollar kept: the list's dollar", {{0, 0}, 80, Usd, Eur, MainCurrency(), 500, 90, 45000, 80},
     C::acCurrency, 562.5, 1.125},
    {"no rate anywhere: at 1", {{0, 0}, 80, Usd, Eur, MainCurrency(), 500, 90, 45000, 0}, C::acTarget, 500, 1},
  };
  for (const TsxCase& c : cases) {
    const TsxConvertedAmount r = sxOperationAmounts::AmountAfter(c.Basis, c.Change);
    EXPECT_NEAR(r.Sum, c.Sum, 1e-9) << c.Name;
    EXPECT_NEAR(r.Rate, c.Rate, 1e-12) << c.Name;
  }
}

TEST(frmOperationTest, WithoutAccountPortfolioOperationTakesTransferAmounts)
{
  // Without the account box, OK writes a null AccountID. The holding, being in the operation's own
  // currency, takes the amount unchanged at 10 at 1, and AccSum and AccRate repeat those transfer
  // figures.
  TsxEditFixture f;
  f.Categories = {Category(QStringLiteral("Акции"), Holding, Usd, 2)};
  f.Data.Attributes = {TsxOperationAttribute::atrCurrency};
  // Food is absent from the replaced category list, yet OK keeps it as the CategoryID.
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
  // The cases clear the lists cumulatively. With all three lists empty the account message wins;
  // with accounts present the currency message appears; then the category message. This pins the
  // checks to the order account, currency, category. With a ChequeID set, a missing category
  // raises nothing.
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
  // The plan box is enabled only when Food's level allows both plan and fact. With one choice or
  // none it is disabled, and it is ticked unless fact alone is allowed.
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
  // Expenses is a group that allows only plans, so the box opens ticked and disabled whatever
  // IsPlan holds. Picking Food, which allows both, re-enables the box and restores the stored
  // IsPlan, which OK then writes.
  for (const bool plan : {false, true}) {
    TsxEditFixture f;
    f.Data.GroupCategoryOptions = {TsxOperationEditOption::oeoPlanAllowed};
    f.Data.OperationEditData.CategoryID = Expenses;
    f.Data.OperationEditData.IsPlan = plan;
    TfrmOperation dialog;
    f.Init(dialog);
    EXPECT_FALSE(dialog.cbIsPlan()->isEnabled()) << plan;
    EXPECT_TRUE(dialog.cbIsPlan()->isChecked()) << plan;
    // UserSelect takes an index, so the category's ID is first turned into its position in the
    // box.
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
  // A currency that is not in the list falls back to the main one. Its rate box is disabled and
  // shows 1, not the stored 42.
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
  // Picking euros moves the account from the wallet to the euro account, and enables the rate box
  // with the list's 100.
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
  // SetExecHook hands the dialog to this lambda and takes its return value as the dialog's result.
  // Here 77 is typed and the dialog is rejected.
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    ADialog.edtValue()->SetValue(77);
    return int(QDialog::Rejected);
  });
  TfrmOperation dialog;
  dialog.SetMainCurrencyID(MainCurrency());
  dialog.ExecuteEdit(f.Data, QString(), QString());
  // After a rejection, ExecuteEdit sets Result false and leaves CurrencySum at 5; the typed 77 is
  // not written.
  EXPECT_FALSE(f.Data.OperationEditData.Result);
  EXPECT_DOUBLE_EQ(f.Data.OperationEditData.CurrencySum, 5);
}

TEST(frmOperationTest, NewExpenseTypedAndEntered)
{
  TsxEditFixture f;
  f.Data.OperationEditData.AccountID = RubAccount;
  bool shownRight = false;
  TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
    // Records whether the dialog opened with the given title and label, Food, roubles with a
    // disabled rate of 1 and no plan tick. It then types 150 and presses Return.
    shownRight = ADialog.windowTitle() == QStringLiteral("Расходы") &&
                 ADialog.lblAccount()->text() == QStringLiteral("Со счета:") &&
                 ADialog.cbCategory()->ItemID() == Food && ADialog.cbCurrency()->ItemID() == MainCurrency() &&
                 !ADialog.edtCurrencyRate()->isEnabled() && ADialog.edtCurrencyRate()->Value() == 1 &&
                 !ADialog.cbIsPlan()->isChecked();
    ADialog.show();
    ADialog.edtValue()->setFocus();
    // Selecting everything first lets the typed digits replace whatever the box shows.
    ADialog.edtValue()->selectAll();
    for (QChar ch : QStringLiteral("150")) {
      // Qt's key codes for the digits run consecutively from Key_0, so the digit's offset gives
      // its key, and the text carries the character the edit inserts.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
      QApplication::sendEvent(ADialog.edtValue(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(ADialog.edtValue(), &enter);
    // The Return key is expected to accept the dialog, so result() gives what the modal run would
    // have returned.
    return ADialog.result();
  });
  // EditOperation builds the dialog itself and writes the accepted operation into
  // f.Data.OperationEditData. 150 ₽ from the wallet give Sum and AccSum of 150.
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
      // The base filling runs first, so the record has already been taken over when the exception
      // is thrown.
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
  // ExecuteEdit rethrows a filling failure with the "InitOpEdit error: " prefix. The hook is not
  // reached, Result is cleared and CurrencySum stays 5.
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
    // The dollar category is appended after Расходы (index 0) and Еда (index 1), so index 2 picks
    // it and euros become dollars at the list's 90. Index 1 is Food, which has no currency: it
    // gives the main currency with the rate box disabled at 1.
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
  // The date box is sampled at mid-width, 3 pixels down, where its background shows; that pixel
  // must match the category's colour.
  const QColor category = sxColor::ToQColor(dialog.cbCategory()->Color());
  QDateEdit* date = dialog.edtDate();
  EXPECT_EQ(date->grab().toImage().pixelColor(date->width() / 2, 3), category);
  QCalendarWidget* calendar = date->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  auto* header = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
  ASSERT_NE(header, nullptr);
  // The calendar is not shown here, so it is sized and polished by hand to give the header its
  // geometry and style before the grab.
  calendar->resize(300, 220);
  calendar->ensurePolished();
  header->ensurePolished();
  const QImage shown = calendar->grab().toImage();
  // A pixel just inside the navigation header must differ from the category colour.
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
    double Rate;         // 0: untouched
    double CurrencySum, AccSum;
  };
  // The two rows add up to the stored 30 (10 and 20), and the account paid at the kept cross rate:
  // 30 × 0.923 = 27.69 €. A second row of 25 gives 35 and 35 × 0.923. Typing 20 again changes
  // nothing. A dollar rate of 95 moves Sum to 30 × 95 but leaves the 27.69 the account paid.
  const TsxCase cases[] = {
    {"untouched", 0, 0, 30, 27.69},
    {"a purchase's sum typed anew", 25, 0, 35, 35 * 0.923},
    {"a purchase's sum typed as it was", 20, 0, 30, 27.69},
    {"the dollar's rate typed anew: the account still paid 27,69 €", 0, 95, 30, 27.69},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxEditFixture f;
    TsxMoneyOperationInfo& op = f.Data.OperationEditData;
    op.OperationID = QUuid::createUuid();
    op.ChequeID = QUuid::createUuid();
    // The fraction of OperationDate is a time of day, which must come back unchanged when the date
    // is left alone.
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
      // The hook is set for the TfrmExpensesOneCheck created below, so the dialog it receives is
      // of that class.
      auto& cheque = static_cast<TfrmExpensesOneCheck&>(ADialog);
      if (c.SecondRowSum != 0)
        cheque.frCheque()->Row(1)->edtSum()->SetValue(c.SecondRowSum);
      if (c.Rate != 0)
        cheque.edtCurrencyRate()->SetValue(c.Rate);
      return cheque.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    TfrmExpensesOneCheck dialog;
    dialog.SetMainCurrencyID(MainCurrency());
    dialog.InitCheque(f.Data, rows, QString());
    // RunCheque passes the dialog to the hook and, on acceptance, writes the operation into
    // f.Data.
    ASSERT_TRUE(dialog.RunCheque(f.Data, rows));
    const TsxMoneyOperationInfo& got = f.Data.OperationEditData;
    EXPECT_EQ(got.OperationDate, stored.OperationDate);
    EXPECT_EQ(got.CurrencyID, stored.CurrencyID);
    EXPECT_EQ(got.AccountID, stored.AccountID);
    EXPECT_EQ(got.ChequeID, stored.ChequeID);
    EXPECT_EQ(got.Comment, stored.Comment);
    EXPECT_EQ(got.TagList, stored.TagList);
    // Without a typed rate, the stored 91.2537 must come back exactly.
    const double rate = c.Rate == 0 ? stored.CurrencyRate : c.Rate;
    EXPECT_DOUBLE_EQ(got.CurrencyRate, rate);
    EXPECT_DOUBLE_EQ(got.CurrencySum, c.CurrencySum);
    EXPECT_DOUBLE_EQ(got.Sum, c.CurrencySum * rate);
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
  // The stored operation is 1000 $ at 90 = 90 000 ₽ from the dollar card (1000 at 1), with the
  // loan keeping 90 000 at 90. A box set to its own value, or changed and back, leaves every
  // figure as stored. An amount of 2000 gives 180 000 ₽, 2000 on the card and 180 000 to the loan
  // at its 90. Switching to the wallet takes 90 000 at 90.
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
    // Change runs directly on the filled dialog just before Accept, without the exec hook.
    c.Change(dialog);
    ASSERT_TRUE(dialog.Accept());
    const TsxMoneyOperationInfo& got = dialog.OperationInfo();
    EXPECT_EQ(got.CurrencyID, Usd);
    EXPECT_EQ(got.AccountID, c.Account);
    EXPECT_EQ(got.IsPlan, c.IsPlan);
    // An untouched or restored date writes 46000.25 back. A changed date writes floor(46000.25) +
    // 1 = 46001, without the time.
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

// Nine kinds of stored operation, each opened in the dialog the main window opens for it, one
// box changed, OK: what the main currency, the account and the holding receive, figured by
// hand. The list: 1 $ = 80 ₽, 1 € = 90 ₽. A rate typed anew moves what the main currency
// receives and nothing a third currency paid; a new currency reaches a holding in a third one
// at that one's rate as the operation kept it.
TEST(frmOperationTest, OneFieldChangedInEachKindOfOperation)
{
  // The list rates here (80 and 90) differ from the fixture's 90 and 100, so these cases build
  // their own lists instead of using TsxEditFixture.
  const QUuid Salary = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000011}"));
  const QUuid Movement = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000012}"));
  const QUuid Deposit = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000013}"));
  const QUuid Loan = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000014}"));
  const QUuid Fund = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000015}"));
  const QUuid Bank = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000004}"));
  const QUuid Rub = MainCurrency();
  using T = TsxMoneyOperationType;
  struct TsxKind
  {
    const char* Name;
    bool Transfer; // the transfer dialog: its category box lists accounts and holdings
    T Type;
    QUuid Category, Holding;
    QUuid Currency;
    double Rate, Amount;
    QUuid Account;
    double AccSum, AccRate, TransferSum, TransferRate;
    // The changes: the amount, the rate, another currency, another account.
    double NewAmount, NewRate;
    QUuid OtherCurrency, OtherAccount;
  };
  // Each kind gives the stored operation and its four changes. NewRate is 0 for the rouble kinds,
  // whose rate box cannot be typed, and none of their rows asks for the rate.
  const TsxKind kinds[] = {
    {"income of 1 000 ₽ to the wallet", false, T::mtpIncomes, Salary, QUuid(), Rub, 1, 1000, RubAccount, 1000, 1, 0,
     0, 2000, 0, Eur, Bank},
    {"100 $ at 90 paid from the wallet", false, T::mtpExpenses, Food, QUuid(), Usd, 90, 100, RubAccount, 9000, 90, 0,
     0, 200, 95, Eur, UsdAccount},
    {"100 $ at 90 paid from the euro account (90 €)", false, T::mtpExpenses, Food, QUuid(), Usd, 90, 100,
     EurAccount, 90, 0.9, 0, 0, 200, 95, Eur, RubAccount},
    {"50 € at 100 paid from the dollar card (62,50 $)", false, T::mtpExpenses, Food, QUuid(), Eur, 100, 50,
     UsdAccount, 62.5, 1.25, 0, 0, 100, 110, Usd, RubAccount},
    {"100 $ at 80 from the dollar card to the wallet", true, T::mtpPortfolioIncPos, Movement, RubAccount, Usd, 80,
     100, UsdAccount, 100, 1, 8000, 80, 200, 85, Eur, Bank},
    {"500 $ at 80 into the dollar deposit from the dollar card", true, T::mtpPortfolioIncPos, Movement, Deposit, Usd,
     80, 500, UsdAccount, 500, 1, 500, 1, 1000, 85, Eur, RubAccount},
    {"200 $ at 80 out of the dollar deposit to the wallet", true, T::mtpPortfolioDecPos, Movement, Deposit, Usd, 80,
     200, RubAccount, 16000, 80, 200, 1, 300, 85, Eur, UsdAccount},
    {"1 000 $ at 90 of the dollar loan repaid from the wallet", true, T::mtpPortfolioIncPos, Movement, Loan, Usd, 90,
     1000, RubAccount, 90000, 90, 1000, 1, 1500, 95, Eur, UsdAccount},
    {"a fund bought for 6 000 ₽ from the wallet", false, T::mtpPortfolioIncPos, Movement, Fund, Rub, 1, 6000,
     RubAccount, 6000, 1, 6000, 1, 6500, 0, Usd, Bank},
  };
  // The order of this enum must match fieldNames below, which is indexed by it for the trace
  // label.
  enum TsxField
  {
    fldAmount,
    fldRate,
    fldCurrency,
    fldAccount,
    fldDate
  };
  // Traced for kind 2 (100 $ paid as 90 € from the euro account): an amount of 200 gives 18 000 ₽
  // and 180 € at the kept 0.9; a rate of 95 gives 9500 ₽ and still 90 €; euros give 100 € at 90 =
  // 9000 ₽ with the euro account paying 100; the wallet pays 9000. For kind 6, euros give 18 000
  // ₽, the account follows to euros at 200, and the deposit gets 18 000 / 80 = 225 $.
  struct TsxRow
  {
    int Kind;
    TsxField Field;
    double Sum, AccSum, TransferSum; // TransferSum of an operation without a holding: not read
  };
  // The rate of a rouble operation cannot be typed: its box is disabled.
  const TsxRow rows[] = {
    {0, fldAmount, 2000, 2000, 0},
    {0, fldCurrency, 90000, 1000, 0}, // the account follows the currency: the euro account
    {0, fldAccount, 1000, 1000, 0},
    {0, fldDate, 1000, 1000, 0},
    {1, fldAmount, 18000, 18000, 0},
    {1, fldRate, 9500, 9500, 0},
    {1, fldCurrency, 9000, 100, 0},
    {1, fldAccount, 9000, 100, 0},
    {1, fldDate, 9000, 9000, 0},
    {2, fldAmount, 18000, 180, 0},
    {2, fldRate, 9500, 90, 0}, // the account still paid 90 €
    {2, fldCurrency, 9000, 100, 0},
    {2, fldAccount, 9000, 9000, 0},
    {2, fldDate, 9000, 90, 0},
    {3, fldAmount, 10000, 125, 0},
    {3, fldRate, 5500, 62.5, 0}, // the card still paid 62,50 $
    {3, fldCurrency, 4000, 50, 0},
    {3, fldAccount, 5000, 5000, 0},
    {3, fldDate, 5000, 62.5, 0},
    {4, fldAmount, 16000, 200, 16000},
    {4, fldRate, 8500, 100, 8500},
    {4, fldCurrency, 9000, 100, 9000},
    {4, fldAccount, 8000, 8000, 8000},
    {4, fldDate, 8000, 100, 8000},
    {5, fldAmount, 80000, 1000, 1000},
    {5, fldRate, 42500, 500, 500},
    {5, fldCurrency, 45000, 500, 562.5}, // 500 € at 90 are 562,50 $ at the deposit's 80
    {5, fldAccount, 40000, 40000, 500},
    {5, fldDate, 40000, 500, 500},
    {6, fldAmount, 24000, 24000, 300},
    {6, fldRate, 17000, 17000, 200},
    {6, fldCurrency, 18000, 200, 225},
    {6, fldAccount, 16000, 200, 200},
    {6, fldDate, 16000, 16000, 200},
    {7, fldAmount, 135000, 135000, 1500},
    {7, fldRate, 95000, 95000, 1000},
    {7, fldCurrency, 90000, 1000, 1000}, // the dollar at the 90 ₽ the repayment kept
    {7, fldAccount, 90000, 1000, 1000},
    {7, fldDate, 90000, 90000, 1000},
    {8, fldAmount, 6500, 6500, 6500},
    {8, fldCurrency, 480000, 6000, 480000}, // the dollar card follows the currency
    {8, fldAccount, 6000, 6000, 6000},
    {8, fldDate, 6000, 6000, 6000},
  };
  const char* fieldNames[] = {"the amount", "the rate", "the currency", "the account", "the date"};
  QStringList currencies{Currency(QStringLiteral("Рубль"), Rub, QStringLiteral("RUB"), QStringLiteral("1")),
                         Currency(QStringLiteral("Доллар"), Usd, QStringLiteral("USD"), QStringLiteral("80")),
                         Currency(QStringLiteral("Евро"), Eur, QStringLiteral("EUR"), QStringLiteral("90"))};
  QStringList accounts{Account(QStringLiteral("Счета"), QUuid(), QUuid(), QString(), 1),
                       Account(QStringLiteral("Кошелек"), RubAccount, Rub, QStringLiteral("RUB"), 2),
                       Account(QStringLiteral("Банк"), Bank, Rub, QStringLiteral("RUB"), 2),
                       Account(QStringLiteral("Карта USD"), UsdAccount, Usd, QStringLiteral("USD"), 2),
                       Account(QStringLiteral("Счет EUR"), EurAccount, Eur, QStringLiteral("EUR"), 2)};
  QStringList categories{Category(QStringLiteral("Зарплата"), Salary, QUuid(), 2),
                         Category(QStringLiteral("Еда"), Food, QUuid(), 2),
                         Category(QStringLiteral("Фонд"), Fund, Rub, 2)};
  // The transfer dialog lists the accounts and the holdings, each with its currency.
  QStringList holdings{Account(QStringLiteral("Кошелек"), RubAccount, Rub, QStringLiteral("RUB"), 2),
                       Account(QStringLiteral("Вклад USD"), Deposit, Usd, QStringLiteral("USD"), 2),
                       Account(QStringLiteral("Кредит USD"), Loan, Usd, QStringLiteral("USD"), 2)};
  const double at = 46000;
  for (const TsxRow& row : rows) {
    const TsxKind& k = kinds[row.Kind];
    SCOPED_TRACE(std::string(k.Name) + ", " + fieldNames[row.Field]);
    TsxOperationEditData data;
    // Transfer kinds fill the category box from holdings so their holding can be found there; the
    // other kinds use categories.
    data.CategoriesList = k.Transfer ? &holdings : &categories;
    data.AccountsList = &accounts;
    data.CurrenciesList = &currencies;
    data.Attributes = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrCurrency};
    const TsxOperationEditOptions both{TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed};
    data.ElementaryCategoryOptions = both;
    data.GroupCategoryOptions = both;
    TsxMoneyOperationInfo& op = data.OperationEditData;
    op.OperationID = QUuid::createUuid();
    op.OperationType = k.Type;
    op.OperationDate = at;
    op.CategoryID = k.Category;
    op.PortfolioCategoryID = k.Holding;
    op.CurrencyID = k.Currency;
    op.CurrencyRate = k.Rate;
    op.CurrencySum = k.Amount;
    op.Sum = k.Amount * k.Rate;
    op.UnitQuantity = k.Amount;
    op.UnitPrice = k.Rate;
    op.AccountID = k.Account;
    op.AccSum = k.AccSum;
    op.AccRate = k.AccRate;
    op.TransferSum = k.TransferSum;
    op.TransferRate = k.TransferRate;
    bool changed = false;
    TfrmOperation::SetExecHook([&](TfrmOperation& D) {
      switch (row.Field) {
        case fldAmount:
          D.edtValue()->SetValue(k.NewAmount);
          break;
        case fldRate:
          // For a rate row, this records whether the rate box was enabled before typing, so a row
          // aimed at a disabled box fails the check below.
          changed = D.edtCurrencyRate()->isEnabled();
          D.edtCurrencyRate()->SetValue(k.NewRate);
          break;
        case fldCurrency:
          D.cbCurrency()->UserSelect(D.cbCurrency()->ItemIndexByID(k.OtherCurrency));
          break;
        case fldAccount:
          D.cbAccount()->UserSelect(D.cbAccount()->ItemIndexByID(k.OtherAccount));
          break;
        case fldDate:
          D.edtDate()->setDate(D.edtDate()->date().addDays(1));
          break;
      }
      if (row.Field != fldRate)
        changed = true;
      return D.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // Transfer kinds open TfrmMoneyTransferOperation and the rest open TfrmMoneyOperation; either
    // way EditOperation writes the result into data.
    if (k.Transfer)
      TfrmOperation::EditOperation<TfrmMoneyTransferOperation>(data, QString(), QString());
    else
      TfrmOperation::EditOperation<TfrmMoneyOperation>(data, QString(), QString());
    // The hook captures row, k and changed by reference, so it is cleared before they go out of
    // scope at the end of this pass.
    TfrmOperation::SetExecHook(nullptr);
    EXPECT_TRUE(changed) << "the rate box is disabled";
    const TsxMoneyOperationInfo& got = data.OperationEditData;
    ASSERT_TRUE(got.Result);
    EXPECT_NEAR(got.Sum, row.Sum, 1e-6);
    EXPECT_NEAR(got.AccSum, row.AccSum, 1e-6);
    if (!k.Holding.isNull()) {
      EXPECT_NEAR(got.TransferSum, row.TransferSum, 1e-6);
    }
    // Whatever box is changed, the holding link is written back unchanged.
    EXPECT_EQ(got.PortfolioCategoryID, k.Holding);
  }
}

// An income linked to a holding (a dollar deposit's interest paid to the dollar card) shows its
// category in the category box, not the holding. A category picked anew takes the main
// currency (its own has none), so the 100 the box shows are roubles: the deposit receives them
// at the dollar's rate the operation kept, not as 100 $; an OK on that result writes it back.
TEST(frmOperationTest, AnotherCategoryOfAHoldingsIncomeReachesTheHoldingAtItsRate)
{
  const QUuid Interest = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000021}"));
  const QUuid Deposit = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000023}"));
  // The first pass picks Food, which has no currency, so roubles replace dollars and the box's 100
  // becomes 100 ₽. The account follows to the wallet, with Sum and AccSum 100. The deposit gets
  // 100 / 80 = 1.25 $ at 1.25 / 100 = 0.0125 per rouble.
  TsxEditFixture f;
  f.Categories = {Category(QStringLiteral("Доходы"), Expenses, QUuid(), 1),
                  Category(QStringLiteral("Проценты"), Interest, QUuid(), 2),
                  Category(QStringLiteral("Прочее"), Food, QUuid(), 2)};
  TsxMoneyOperationInfo& op = f.Data.OperationEditData;
  op.OperationID = QUuid::createUuid();
  op.OperationType = TsxMoneyOperationType::mtpIncomes;
  op.OperationDate = 46000;
  op.CategoryID = Interest;
  op.PortfolioCategoryID = Deposit;
  op.CurrencyID = Usd;
  op.CurrencyRate = 80;
  op.CurrencySum = 100;
  op.Sum = 8000;
  op.UnitQuantity = 100;
  op.UnitPrice = 80;
  op.AccountID = UsdAccount;
  op.AccSum = 100;
  op.AccRate = 1;
  op.TransferSum = 100;
  op.TransferRate = 1;
  // The order matters: the second pass opens f.Data as the first pass wrote it and accepts without
  // changes, so the same figures must come back.
  for (const bool categoryPicked : {true, false}) {
    SCOPED_TRACE(categoryPicked ? "another category" : "the result taken with OK unchanged");
    TfrmOperation::SetExecHook([&](TfrmOperation& D) {
      if (categoryPicked)
        D.cbCategory()->UserSelect(D.cbCategory()->ItemIndexByID(Food));
      return D.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    TfrmOperation::EditOperation<TfrmMoneyOperation>(f.Data, QString(), QString());
    TfrmOperation::SetExecHook(nullptr);
    const TsxMoneyOperationInfo& got = f.Data.OperationEditData;
    ASSERT_TRUE(got.Result);
    EXPECT_EQ(got.CategoryID, Food);
    EXPECT_EQ(got.PortfolioCategoryID, Deposit);
    EXPECT_EQ(got.CurrencyID, MainCurrency());
    EXPECT_EQ(got.AccountID, RubAccount);
    EXPECT_DOUBLE_EQ(got.Sum, 100);
    EXPECT_DOUBLE_EQ(got.AccSum, 100);
    EXPECT_NEAR(got.TransferSum, 1.25, 1e-12);
    EXPECT_NEAR(got.TransferRate, 0.0125, 1e-15);
  }
}
