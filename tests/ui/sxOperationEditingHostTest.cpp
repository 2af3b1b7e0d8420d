// The operation dialogs over the real money pages of a new file: which holding an operation
// belongs to, the account lines offered for it, the date range, and the category a transfer
// or a loan takes after OK.

#include "ui/sxOperationEditingHost.h"

#include "app/sxMoneyAppManager.h"
#include "core/sxConstants.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "charts/sxCloudTagList.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxTagsControl.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "support/sxTestSupport.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "ui/frmOperation.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using MT = TsxMoneyOperationType;

// Each test builds money pages over a new file in a test folder and wraps them in the operation
// host. The host's dialog runner is replaced, so no dialog is shown by default and the data each
// dialog would open on is recorded.
class OperationEditingHostTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The file registry is cleared both before and after each test, so files from an earlier test
    // cannot leak into this one.
    TsxFiles::Clear();
    const QString folder =
      sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("HostData")) + QLatin1Char('/');
    QDir().mkpath(folder);
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Pages->SetFileFolder(folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    // The manager holds a pointer to the pages, which is why TearDown destroys Host, Manager and
    // Pages in that order.
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    // An ASSERT in SetUp stops the test before its body runs when no new file can be made.
    ASSERT_TRUE(Manager->CreateNewFile());
    Host = std::make_unique<TsxMoneyPagesOperationHost>(Pages.get());
    // The edit data is copied into Opened before Dialog runs, so Opened shows what the dialog was
    // offered, not what Dialog writes back. With no Dialog set the runner returns false, and the
    // operation is taken as cancelled.
    Host->SetDialogRunner([this](TsxOperationDialogKind, TsxOperationEditData& AData, TsxChequeRows&,
                                 const TsxOperationCaptions& ACaptions) {
      Opened = AData;
      Accounts = AData.AccountsList ? *AData.AccountsList : QStringList();
      Captions = ACaptions;
      return Dialog ? Dialog(AData) : false;
    });
  }
  void TearDown() override
  {
    Host.reset();
    Manager.reset();
    Pages.reset();
    // Bindings are reset only after the pages are gone.
    TsxBindManager::Reset();
    TsxFiles::Clear();
  }

  TsxMoneyControl* Control() const { return Pages->MoneyControl(); }
  TsxPortfolioControl* Portfolio() const { return Pages->Portfolio(); }
  // A row without an ID gets a random one once, so later calls return the same ID. A null row
  // gives an empty QUuid.
  static QUuid IDOf(TsxCustomRow* ARow)
  {
    if (ARow && ARow->ID().isNull())
      ARow->SetID(QUuid::createUuid());
    return ARow ? ARow->ID() : QUuid();
  }
  // Adds a holding under the given kind row. The dynamic_cast yields null when the new row is not
  // a portfolio category row, which each caller asserts against. The holding then gets a fresh ID.
  TsxPortfolioCategoryRow* AddHolding(const QString& ATitle, TsxCustomRow* AKind)
  {
    const TsxAppointment appointment{"Holding", ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Portfolio()->GetRow(Portfolio()->AddNewRow(&appointment, AKind)));
    if (row)
      row->SetID(QUuid::createUuid());
    return row;
  }
  // Account lines start with the title followed by a tab and a backspace character. Matching that
  // prefix checks the exact title, so a longer title beginning with the same words does not count.
  bool Offered(const QString& ATitle) const
  {
    for (const QString& line : Accounts)
      if (line.startsWith(ATitle + QStringLiteral("\t\b")))
        return true;
    return false;
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  std::unique_ptr<TsxMoneyPagesOperationHost> Host;
  // The tests set this per case. The runner in SetUp reads it through this at each call.
  std::function<bool(TsxOperationEditData&)> Dialog;
  TsxOperationEditData Opened;
  QStringList Accounts;
  TsxOperationCaptions Captions;
};

} // namespace

TEST_F(OperationEditingHostTest, AnOperationFindsItsHoldingAndTheAccountLinesOfIt)
{
  TsxMoneyGroupPortfolioGroups* movement = Control()->Movement();
  TsxMoneyControlFinancialGroup* incomeInvestment = Control()->Incomes()->Investment();
  TsxPortfolioCategoryRow* deposit = AddHolding(QStringLiteral("Вклад"), Portfolio()->Investments()->Deposits());
  TsxPortfolioCategoryRow* support = AddHolding(QStringLiteral("Пособие"), Portfolio()->Actives()->Welfare());
  ASSERT_NE(deposit, nullptr);
  ASSERT_NE(support, nullptr);
  // The portfolio's deposits kind: an operation that names only a deposits category must open on
  // it as its holding.
  const QUuid depositKind = IDOf(Portfolio()->Investments()->Deposits());
  const QUuid incomeDeposits = IDOf(incomeInvestment->Deposits());

  struct TsxCase
  {
    const char* Name;
    MT Type;
    QUuid CategoryID;
    QUuid PortfolioCategoryID;
    QUuid WantPortfolioCategoryID;
    QUuid WantCategoryID;
    const char* Caption;
    const char* AccountLine; // a line the account picker must offer; null: none checked
    QUuid WantAccountID;     // null: not checked
    bool FactsForGroups;
  };
  // Fields in order: name, type, category and holding given, expected holding and category,
  // caption, an account line that must be offered, expected account, and whether facts are allowed
  // for group categories.
  const TsxCase cases[] = {
    {"a movement of the deposits kind belongs to the deposits", MT::mtpPortfolioIncPos,
     IDOf(movement->Investments()->Deposits()), QUuid(), depositKind, IDOf(movement->Investments()->Deposits()),
     "Пополнение депозита", nullptr, QUuid(), false},
    {"the income of the deposits kind belongs to the deposits and may be capitalised", MT::mtpIncomes,
     incomeDeposits, QUuid(), depositKind, incomeDeposits, "Инвестиционный доход", "Причислить к сумме депозита",
     sxConstants::CapitalizationAccountID, false},
    {"an income of a deposit without a category takes the incomes' deposits", MT::mtpIncomes, QUuid(),
     deposit->ID(), deposit->ID(), incomeDeposits, "Инвестиционный доход", "Причислить к сумме депозита",
     sxConstants::CapitalizationAccountID, false},
    {"money put on a welfare holding comes from the budget", MT::mtpPortfolioIncPos,
     IDOf(movement->Assets()->Welfare()), support->ID(), support->ID(), IDOf(movement->Assets()->Welfare()),
     "Зачисление средств", "Поступление бюджетных средств", sxConstants::BudgetAccountID, false},
    {"money taken from a welfare holding is returned to the budget", MT::mtpPortfolioDecPos,
     IDOf(movement->Assets()->Welfare()), support->ID(), support->ID(), IDOf(movement->Assets()->Welfare()),
     "Вывод средств", "Возврат бюджетных средств", QUuid(), false},
    {"a plain expense has no holding", MT::mtpExpenses, IDOf(Control()->Expenses()->Kind(0)), QUuid(), QUuid(),
     IDOf(Control()->Expenses()->Kind(0)), "Расходы", nullptr, QUuid(), true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo op;
    op.OperationType = c.Type;
    op.CategoryID = c.CategoryID;
    op.PortfolioCategoryID = c.PortfolioCategoryID;
    // The list is cleared so that a case which opens no dialog cannot pass on the lines of the
    // case before it.
    Accounts.clear();
    // Dialog is unset in this test, so the runner cancels every time.
    sxOperationEditing::ShowOperationDialog(*Host, op);
    const TsxMoneyOperationInfo& opened = Opened.OperationEditData;
    EXPECT_FALSE(op.Result);
    EXPECT_EQ(opened.PortfolioCategoryID, c.WantPortfolioCategoryID);
    EXPECT_EQ(opened.CategoryID, c.WantCategoryID);
    EXPECT_EQ(Captions.Caption, QString::fromUtf8(c.Caption));
    if (c.AccountLine) {
      EXPECT_TRUE(Offered(QString::fromUtf8(c.AccountLine))) << Accounts.join('\n').toStdString();
    }
    // A case that names no account line must not offer the deposit capitalisation line. Cases that
    // name one are not checked for it.
    EXPECT_FALSE(Offered(QStringLiteral("Причислить к сумме депозита")) && !c.AccountLine);
    if (!c.WantAccountID.isNull()) {
      EXPECT_EQ(opened.AccountID, c.WantAccountID);
    }
    // Of these cases, only the plain expense expects facts to be allowed for group categories.
    EXPECT_EQ(Opened.GroupCategoryOptions.Contains(TsxOperationEditOption::oeoFactAllowed), c.FactsForGroups);
    // The dialog's calendar spans the money control's period.
    EXPECT_EQ(Opened.MinDate, Control()->PeriodController()->MinDate());
    EXPECT_EQ(Opened.MaxDate, Control()->PeriodController()->MaxDate());
  }
}

// The dialog opens on one holding and OK is taken on another. The operation's category must then
// follow the kind of the holding chosen.
TEST_F(OperationEditingHostTest, AfterOKTheChosenHoldingDecidesTheCategoryOfATransferOrALoan)
{
  TsxPortfolioGroupAccounts* accounts = Portfolio()->AccountCurrents();
  TsxMoneyGroupPortfolioGroups* movement = Control()->Movement();
  TsxPortfolioCategoryRow* wallet = AddHolding(QStringLiteral("Кошелёк"), accounts->Cash());
  TsxPortfolioCategoryRow* bank = AddHolding(QStringLiteral("Счёт"), accounts->BankAccount());
  TsxPortfolioCategoryRow* loan = AddHolding(QStringLiteral("Кредит"), Portfolio()->Credits()->Consumer());
  TsxPortfolioCategoryRow* card = AddHolding(QStringLiteral("Карта"), accounts->DebitCard());
  ASSERT_TRUE(wallet && bank && loan && card);

  struct TsxCase
  {
    const char* Name;
    MT Type;
    TsxPortfolioCategoryRow* Opened;
    TsxPortfolioCategoryRow* Chosen;
    QUuid WantCategoryID;
  };
  const TsxCase cases[] = {
    {"a transfer moved to a bank account counts under the bank accounts", MT::mtpPortfolioIncPos, wallet, bank,
     IDOf(movement->Accounts()->BankAccount())},
    {"a transfer left on its account keeps that account's kind", MT::mtpPortfolioDecPos, card, card,
     IDOf(movement->Accounts()->DebitCard())},
    {"a loan repayment counts under the consumer loans", MT::mtpPortfolioDecPos, loan, loan,
     IDOf(movement->Loans()->Consumer())},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo op;
    op.OperationType = c.Type;
    // Every case starts from the cash movement category, so any other category after OK comes from
    // the holding chosen.
    op.CategoryID = IDOf(movement->Accounts()->Cash());
    op.PortfolioCategoryID = c.Opened->ID();
    op.CurrencyID = c.Opened->CurrencyID();
    // Captures c by reference and is reassigned each iteration. It plays the user choosing a
    // holding and typing 100, then pressing OK.
    Dialog = [&](TsxOperationEditData& AData) {
      AData.OperationEditData.PortfolioCategoryID = c.Chosen->ID();
      AData.OperationEditData.CurrencySum = AData.OperationEditData.Sum = 100;
      return true;
    };
    sxOperationEditing::ShowOperationDialog(*Host, op);
    ASSERT_TRUE(op.Result);
    EXPECT_EQ(op.CategoryID, c.WantCategoryID);
    // The values used are remembered by the holding chosen, not the one the dialog opened on.
    EXPECT_EQ(c.Chosen->LastUsed().AccountID, op.AccountID);
    // The account is filled in after OK even though no case sets one.
    EXPECT_FALSE(op.AccountID.isNull());
  }
}

// "Получение кредита" opened on the loans group while the tree shows it collapsed: the loans
// folded away are still offered, the way they are once the group is expanded.
TEST_F(OperationEditingHostTest, TheLoanDialogOffersTheLoansOfACollapsedGroup)
{
  TsxPortfolioGroupLoans* loans = Portfolio()->Credits();
  TsxPortfolioCategoryRow* consumer = AddHolding(QStringLiteral("Потребительский"), loans->Consumer());
  TsxPortfolioCategoryRow* targeted = AddHolding(QStringLiteral("Ипотека"), loans->Targeted());
  ASSERT_TRUE(consumer && targeted);
  // The kinds and the group are all collapsed, so the two loans are folded out of sight in the
  // tree.
  loans->Consumer()->SetCollapsed(true);
  loans->Targeted()->SetCollapsed(true);
  loans->SetCollapsed(true);

  QStringList offered;
  // Records the category lines offered and cancels.
  Dialog = [&](TsxOperationEditData& AData) {
    offered = AData.CategoriesList ? *AData.CategoriesList : QStringList();
    return false;
  };
  TsxMoneyOperationInfo op;
  op.OperationType = MT::mtpPortfolioIncPos;
  // The loans movement category together with the loans group as holding opens the dialog for
  // receiving a loan.
  op.CategoryID = IDOf(Control()->Movement()->Loans());
  op.PortfolioCategoryID = IDOf(loans);
  sxOperationEditing::ShowOperationDialog(*Host, op);
  EXPECT_EQ(Captions.Caption, QStringLiteral("Получение кредита"));
  // Category lines use the same title, tab and backspace prefix as the account lines.
  for (const QString& title : {QStringLiteral("Потребительский"), QStringLiteral("Ипотека")})
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                            [&title](const QString& ALine) { return ALine.startsWith(title + QStringLiteral("\t\b")); }))
      << qPrintable(title) << " in " << qPrintable(offered.join(QLatin1Char('|')));
}

// The category remembered per tag was never stored: the tag row under a category was looked
// up by the tag's ID as if it were the row's own, and a tag row carries the tag as its
// external ID.
TEST_F(OperationEditingHostTest, ATagRowIsFoundByTheTagItStandsFor)
{
  TsxCustomRow* food = Control()->Expenses()->Kind(0);
  ASSERT_NE(food, nullptr);
  const QUuid tagID = QUuid::createUuid();
  const TsxAppointment appointment{"Tag1", QStringLiteral("Кафе")};
  // The row is made through the tag row's factory, under the first expense kind.
  auto* row = dynamic_cast<TsxMoneyControlTagRow*>(
    Control()->GetRow(Control()->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &appointment, food)));
  ASSERT_NE(row, nullptr);
  row->SetID(QUuid::createUuid());
  ASSERT_NE(row->UserConfig(), nullptr);
  // The external ID holds the tag's ID as an upper-case string in braces.
  row->UserConfig()->SetExternalIDInfo(tagID.toString(QUuid::WithBraces).toUpper());

  const sxOperationEditing::TsxTagRowFinder find = Host->TagRowFinder();
  // The finder matches the external ID, so the row's own ID finds nothing.
  EXPECT_EQ(find(tagID, food), row);
  EXPECT_EQ(find(row->ID(), food), nullptr);

  TsxOperationEditLastUsedData lastUsed;
  lastUsed.SubCategoryID = IDOf(food);
  lastUsed.FactDay = 12;
  // The tag is passed as Latin-1 bytes in the same braced, upper-case form as the external ID. The
  // values must land on the tag row the finder returns.
  sxOperationEditing::SaveTagLastUsed(food, tagID.toString(QUuid::WithBraces).toUpper().toLatin1(), lastUsed, find);
  EXPECT_EQ(row->LastUsed().SubCategoryID, lastUsed.SubCategoryID);
  EXPECT_EQ(row->LastUsed().FactDay, 12);
}

TEST_F(OperationEditingHostTest, ANewTagFromADialogIsMadeInTheTagsControlOnce)
{
  TsxTagsControl* tags = Pages->Tags();
  ASSERT_NE(tags, nullptr);
  TsxCloudTagList list;
  // Returns the new tag's index in the list passed in, and asserts it is not negative.
  const int index = Host->AddNewTag(QStringLiteral("отпуск"), list);
  ASSERT_GE(index, 0);
  TsxTagsControlCategoryRow* made = tags->TagByName(QStringLiteral("отпуск"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(list.GetCloudTag(index)->TagID(), made->ID());
  // Adding the tag marks the tags control as changed.
  EXPECT_TRUE(tags->DataChanged());

  TsxCloudTagList again;
  const int second = Host->AddNewTag(QStringLiteral("отпуск"), again);
  ASSERT_GE(second, 0);
  // A second call with the same name gives the tag made the first time, not a new ID.
  EXPECT_EQ(again.GetCloudTag(second)->TagID(), made->ID());
}

// Every kind of stored operation opened in its real dialog and taken with OK untouched comes
// back as it was: a dialog writes what the user changed and what that forces, nothing else.
// The repayment of a loan that keeps its own amount (90 000 at 90 for a payment of 1 000 $)
// was written back at 1 000 and 1, moving the debt by 1 000 instead of 90 000.
TEST_F(OperationEditingHostTest, EveryOperationTakenWithOKUnchangedIsWrittenBackEqual)
{
  const TsxCurrency* usdCurrency = sxConstants::GlobalCurrencyList().GetCurrency("USD");
  const TsxCurrency* eurCurrency = sxConstants::GlobalCurrencyList().GetCurrency("EUR");
  ASSERT_TRUE(usdCurrency && eurCurrency);
  // The main currency comes from the host, not from the currency list.
  const QUuid rub = Host->MainCurrencyID();
  const QUuid usd = usdCurrency->ID();
  const QUuid eur = eurCurrency->ID();
  TsxPortfolioGroupAccounts* accounts = Portfolio()->AccountCurrents();
  TsxMoneyGroupPortfolioGroups* movement = Control()->Movement();
  TsxPortfolioCategoryRow* cash = AddHolding(QStringLiteral("Кошелёк"), accounts->Cash());
  TsxPortfolioCategoryRow* dollars = AddHolding(QStringLiteral("Наличные USD"), accounts->Cash());
  TsxPortfolioCategoryRow* euros = AddHolding(QStringLiteral("Счёт EUR"), accounts->BankAccount());
  TsxPortfolioCategoryRow* loan = AddHolding(QStringLiteral("Кредит"), Portfolio()->Credits()->Consumer());
  TsxPortfolioCategoryRow* fund = AddHolding(QStringLiteral("Фонд"), Portfolio()->Investments()->MutualFunds());
  TsxPortfolioCategoryRow* deposit = AddHolding(QStringLiteral("Вклад"), Portfolio()->Investments()->Deposits());
  ASSERT_TRUE(cash && dollars && euros && loan && fund && deposit);
  dollars->SetCurrencyID(usd);
  euros->SetCurrencyID(eur);
  loan->SetCurrencyID(usd);
  const QUuid food = IDOf(Control()->Expenses()->Kind(0));
  const QUuid job = IDOf(Control()->Incomes()->JobIncomes());

  // The sums follow from amount × rate. For example, 100 USD at 91.25 gives Sum 9125, and the cash
  // account keeps that sum at AccRate 91.25. Quantity is ±1 with price |amount|, so -1000 gives -1
  // × 1000.
  auto base = [&](MT AType, const QUuid& ACategory, double AAmount, const QUuid& ACurrency, double ARate) {
    TsxMoneyOperationInfo op;
    op.OperationID = QUuid::createUuid();
    op.OperationType = AType;
    op.CategoryID = ACategory;
    op.OperationDate = Control()->PeriodController()->MinDate() + 40;
    op.CurrencyID = ACurrency;
    op.CurrencyRate = ARate;
    op.CurrencySum = AAmount;
    op.Sum = AAmount * ARate;
    op.AccountID = cash->ID();
    op.AccRate = ARate;
    op.AccSum = op.Sum;
    op.UnitQuantity = AAmount < 0 ? -1 : 1; // a sale or a repayment keeps its amounts negative
    op.UnitPrice = std::fabs(AAmount);
    return op;
  };
  struct TsxCase
  {
    const char* Name;
    TsxMoneyOperationInfo Op;
  };
  std::vector<TsxCase> cases;
  cases.push_back({"a rouble expense from the cash", base(MT::mtpExpenses, food, 1234.56, rub, 1)});
  {
    TsxMoneyOperationInfo op = base(MT::mtpExpenses, food, 100, usd, 91.25);
    op.Comment = QStringLiteral("поездка");
    cases.push_back({"a dollar expense paid in roubles", op});
  }
  {
    TsxMoneyOperationInfo op = base(MT::mtpIncomes, job, 50000, rub, 1);
    op.IsPlan = true;
    cases.push_back({"a planned income", op});
  }
  {
    TsxMoneyOperationInfo op = base(MT::mtpIncomes, job, 250, usd, 90);
    op.AccountID = dollars->ID();
    op.AccSum = 250;
    op.AccRate = 1;
    op.OperationDate += 0.5; // a time of day kept by an older program
    cases.push_back({"a dollar income to the dollar cash", op});
  }
  {
    // 1000 USD is paid from the dollar cash at 1, while the loan keeps its own amount: -1000 × 90
    // = -90000.
    TsxMoneyOperationInfo op = base(MT::mtpPortfolioDecPos, IDOf(movement->Loans()->Consumer()), -1000, usd, 90);
    op.PortfolioCategoryID = loan->ID();
    op.AccountID = dollars->ID();
    op.AccSum = -1000;
    op.AccRate = 1;
    op.TransferSum = -90000;
    op.TransferRate = 90;
    cases.push_back({"a repayment that keeps another amount for its loan", op});
  }
  {
    TsxMoneyOperationInfo op = base(MT::mtpPortfolioDecPos, IDOf(movement->Loans()->Consumer()), -500, usd, 90);
    op.PortfolioCategoryID = loan->ID();
    op.AccountID = dollars->ID();
    op.AccSum = -500;
    op.AccRate = 1;
    op.TransferSum = -500;
    op.TransferRate = 1;
    op.ChargeCurrencySum = 120;
    op.CommissCurrencySum = 15;
    op.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    cases.push_back({"a repayment with interest and a fee", op});
  }
  {
    // 5 × 3011.94 = 15059.70, so the quantity and price agree with the sum. The fee of 150 is
    // included in it.
    TsxMoneyOperationInfo op =
      base(MT::mtpPortfolioIncPos, IDOf(movement->Investments()->MutualFunds()), 15059.70, rub, 1);
    op.PortfolioCategoryID = fund->ID();
    op.UnitQuantity = 5;
    op.UnitPrice = 3011.94;
    op.TransferSum = 15059.70;
    op.TransferRate = 1;
    op.CommissCurrencySum = 150;
    op.CommissCalcType = TsxCommissCalcType::cmtIncluded;
    cases.push_back({"units of a fund bought with a fee", op});
  }
  {
    TsxMoneyOperationInfo op = base(MT::mtpPortfolioIncPos, IDOf(movement->Investments()->Deposits()), 20000, rub, 1);
    op.PortfolioCategoryID = deposit->ID();
    op.TransferSum = 20000;
    op.TransferRate = 1;
    op.IsPlan = true;
    cases.push_back({"a planned deposit top-up", op});
  }
  {
    // 300 USD at a rate of 0.923 comes to 276.9 EUR on the euro account.
    TsxMoneyOperationInfo op = base(MT::mtpPortfolioIncPos, IDOf(movement->Accounts()->BankAccount()), 300, usd, 90);
    op.PortfolioCategoryID = euros->ID();
    op.AccountID = dollars->ID();
    op.AccSum = 300;
    op.AccRate = 1;
    op.TransferSum = 276.9;
    op.TransferRate = 0.923;
    cases.push_back({"dollars moved to a euro account at a cross rate", op});
  }

  // The real dialog now runs. The exec hook replaces the modal run: it shows the dialog, accepts
  // it as OK would, hides it, and returns the matching result code.
  Host->SetDialogRunner([](TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows& ARows,
                           const TsxOperationCaptions& ACaptions) {
    return sxOperationEditing::RunOperationDialog(AKind, AData, ARows, ACaptions, nullptr);
  });
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    ADialog.show();
    const bool ok = ADialog.Accept();
    ADialog.hide();
    return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case edits a copy, so the stored original stays the expectation.
    TsxMoneyOperationInfo op = c.Op;
    sxOperationEditing::EditOperationRequest(*Host, op);
    ASSERT_TRUE(op.Result);
    const TsxMoneyOperationInfo& want = c.Op;
    EXPECT_EQ(op.OperationID, want.OperationID);
    EXPECT_EQ(op.CategoryID, want.CategoryID);
    EXPECT_EQ(op.PortfolioCategoryID, want.PortfolioCategoryID);
    EXPECT_EQ(op.CurrencyID, want.CurrencyID);
    EXPECT_EQ(op.AccountID, want.AccountID);
    EXPECT_EQ(op.OperationDate, want.OperationDate);
    EXPECT_EQ(op.Comment, want.Comment);
    EXPECT_EQ(op.IsPlan, want.IsPlan);
    // Listing the numbers names the field that differs. EXPECT_EQ compares the doubles exactly, so
    // each value must come back bit for bit.
    const struct
    {
      const char* Name;
      double Got, Want;
    } numbers[] = {
      {"Sum", op.Sum, want.Sum},
      {"CurrencySum", op.CurrencySum, want.CurrencySum},
      {"CurrencyRate", op.CurrencyRate, want.CurrencyRate},
      {"AccSum", op.AccSum, want.AccSum},
      {"AccRate", op.AccRate, want.AccRate},
      {"TransferSum", op.TransferSum, want.TransferSum},
      {"TransferRate", op.TransferRate, want.TransferRate},
      {"UnitQuantity", op.UnitQuantity, want.UnitQuantity},
      {"UnitPrice", op.UnitPrice, want.UnitPrice},
      {"CommissCurrencySum", op.CommissCurrencySum, want.CommissCurrencySum},
      {"ChargeCurrencySum", op.ChargeCurrencySum, want.ChargeCurrencySum},
    };
    for (const auto& n : numbers)
      EXPECT_EQ(n.Got, n.Want) << n.Name;
    EXPECT_EQ(int(op.CommissCalcType), int(want.CommissCalcType));
  }
  // The hook is cleared so that later tests get the normal modal run.
  TfrmOperation::SetExecHook({});
}

// A stored expense that keeps no rate (older files leave it out) whose amount is typed anew:
// its sum follows the amount at the rate the dialog shows; it was written as 0.
TEST_F(OperationEditingHostTest, AnAmountTypedAnewOverAnOperationWithoutARateCountsInFull)
{
  TsxPortfolioCategoryRow* cash = AddHolding(QStringLiteral("Кошелёк"), Portfolio()->AccountCurrents()->Cash());
  ASSERT_NE(cash, nullptr);
  TsxMoneyOperationInfo op;
  op.OperationID = QUuid::createUuid();
  op.OperationType = MT::mtpExpenses;
  op.CategoryID = IDOf(Control()->Expenses()->Kind(0));
  op.OperationDate = Control()->PeriodController()->MinDate() + 40;
  // No rate is set, so the operation keeps whatever rate the info type starts with.
  op.Sum = op.CurrencySum = op.AccSum = 500;
  op.AccountID = cash->ID();
  Host->SetDialogRunner([](TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows& ARows,
                           const TsxOperationCaptions& ACaptions) {
    return sxOperationEditing::RunOperationDialog(AKind, AData, ARows, ACaptions, nullptr);
  });
  TfrmOperation::SetExecHook([](TfrmOperation& ADialog) {
    ADialog.show();
    ADialog.edtValue()->setFocus();
    // Selecting all makes the typed digits replace 500 instead of being appended to it.
    ADialog.edtValue()->selectAll();
    for (QChar ch : QStringLiteral("1234")) {
      // Each digit maps to its own key, so '1' is sent as Qt::Key_1, with the character itself as
      // the event's text.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
      QApplication::sendEvent(ADialog.edtValue(), &press);
    }
    const bool ok = ADialog.Accept();
    ADialog.hide();
    return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  sxOperationEditing::EditOperationRequest(*Host, op);
  TfrmOperation::SetExecHook({});
  ASSERT_TRUE(op.Result);
  // All three sums must follow the typed amount of 1234.
  EXPECT_DOUBLE_EQ(op.CurrencySum, 1234);
  EXPECT_DOUBLE_EQ(op.Sum, 1234);
  EXPECT_DOUBLE_EQ(op.AccSum, 1234);
}
