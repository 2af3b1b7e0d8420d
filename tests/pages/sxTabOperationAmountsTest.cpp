// A tab's operations list: each operation's amount in the tab's terms (the account's or the
// holding's currency, signs from its side), as a table of cases; and the bound tab, where the
// amounts sum into the period rows and move with the date and the plan flag.

#include "pages/sxTabOperationAmounts.h"

#include "sxBoundGrids.h"

namespace {

using namespace sxBindingTest;
using VA = TsxValueAggregation;

const QUuid Account = Fixed(70);
const QUuid Holding = Fixed(71);
const QUuid Category = Fixed(72);
const QUuid Rub = Fixed(80);
const QUuid Usd = Fixed(81);

TEST(TabOperationAmounts, TheAmountIsInTheTabsTermsWithItsCommissionRateAndKind)
{
  struct Case
  {
    const char* Name;
    QUuid Filter;
    MOT Type;
    QUuid AccountCurrency; // null: no account row
    QUuid HoldingCurrency; // null: no holding row
    bool Loan;
    CMT Commission;
    double Amount, Commission_, Rate;
    VA Kind;
  };
  // The operation: in dollars (rate 90), AccSum 900 at AccRate 1, TransferSum 10 at
  // TransferRate 90, Sum 900, commission 2 dollars, charge 1 dollar; its category counts
  // as an expense.
  const Case cases[] = {
    {"a category's tab shows the operation's own amount", Category, MOT::mtpExpenses, Rub, {}, false,
     CMT::cmtNone, 10, 0, 90, VA::vaSubstract},
    {"an expense on a rouble account of a dollar operation: -AccSum, added", Account, MOT::mtpExpenses, Rub, {},
     false, CMT::cmtNone, -900, 0, 1, VA::vaAdd},
    {"an expense on an account in the operation's currency: -AccSum", Account, MOT::mtpExpenses, Usd, {}, false,
     CMT::cmtNone, -900, 0, 90, VA::vaAdd},
    {"an income without an account row keeps AccSum and the category's kind", Account, MOT::mtpIncomes, {}, {},
     false, CMT::cmtNone, 900, 0, 90, VA::vaSubstract},
    {"a withdrawal from the account with the commission included", Account, MOT::mtpPortfolioDecPos, Usd, {},
     false, CMT::cmtIncluded, -900, 2, 90, VA::vaAdd},
    {"a loan repaid from the account with an additional commission", Account, MOT::mtpPortfolioDecPos, Usd, {},
     true, CMT::cmtAdditional, 900, 2, 90, VA::vaAdd},
    {"a transfer out of the account with an additional commission", Account, MOT::mtpPortfolioIncPos, Usd, {},
     false, CMT::cmtAdditional, -900, 2, 90, VA::vaAdd},
    {"a holding in the main currency of a dollar operation: Sum at rate 1", Holding, MOT::mtpPortfolioIncPos, {},
     Rub, false, CMT::cmtIncluded, 900, 2, 1, VA::vaAdd},
    {"a holding in the operation's currency: TransferSum", Holding, MOT::mtpPortfolioIncPos, {}, Usd, false,
     CMT::cmtNone, 10, 0, 1, VA::vaAdd},
    {"a loan holding repaid: the charge and the included commission come back", Holding, MOT::mtpPortfolioDecPos, {},
     Usd, true, CMT::cmtIncluded, 10, -3, 1, VA::vaAdd},
    {"a withdrawal from a holding with an additional commission", Holding, MOT::mtpPortfolioDecPos, {}, Usd, false,
     CMT::cmtAdditional, 10, 2, 1, VA::vaAdd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    info.OperationType = c.Type;
    info.CategoryID = Category;
    info.AccountID = Account;
    info.PortfolioCategoryID = Holding;
    info.CurrencyID = Usd;
    info.CurrencySum = 10;
    info.CurrencyRate = 90;
    info.Sum = 900;
    info.AccSum = 900;
    info.AccRate = 1;
    info.TransferSum = 10;
    info.TransferRate = 90;
    info.CommissCurrencySum = 2;
    info.ChargeCurrencySum = 1;
    info.CommissCalcType = c.Commission;
    TsxTabOperationContext context;
    context.FilterID = c.Filter;
    context.HasAccount = !c.AccountCurrency.isNull();
    context.AccountCurrencyID = c.AccountCurrency;
    context.HasHolding = !c.HoldingCurrency.isNull();
    context.HoldingCurrencyID = c.HoldingCurrency;
    context.MainCurrencyID = Rub;
    context.Loan = c.Loan;
    context.CategoryKind = VA::vaSubstract;
    const TsxTabOperationAmounts amounts = TsxTabOperationAmounts::Of(info, context);
    EXPECT_EQ(amounts.Amount, c.Amount);
    EXPECT_EQ(amounts.Commission, c.Commission_);
    EXPECT_EQ(amounts.Rate, c.Rate);
    EXPECT_EQ(amounts.Kind, c.Kind);
  }
}

// A record kept without a rate (an older file's) counts in the main currency at the rate the
// grid's figures take for it: 1 in roubles, the amounts' ratio in dollars.
TEST(TabOperationAmounts, ARecordKeptWithoutARateCountsInTheMainCurrencyAsTheGridDoes)
{
  struct Case
  {
    const char* Name;
    QUuid Currency, HoldingCurrency;
    double CurrencyRate, TransferRate;
    double Rate;
  };
  // A repayment of 110 (10 of it interest) of the loan's tab, 9,900 roubles; TransferSum 110.
  const Case cases[] = {
    {"roubles on a rouble loan, its rate given", Rub, Rub, 1, 1, 1},
    {"roubles on a rouble loan without a rate", Rub, Rub, 0, 1, 1},
    {"roubles on a rouble loan without any rate", Rub, Rub, 0, 0, 1},
    {"dollars on a dollar loan, its rate given", Usd, Usd, 80, 1, 80},
    {"dollars on a dollar loan without a rate: 9,900 for 110", Usd, Usd, 0, 1, 90},
    {"dollars on a dollar loan without any rate", Usd, Usd, 0, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    info.OperationType = MOT::mtpPortfolioDecPos;
    info.CategoryID = Category;
    info.PortfolioCategoryID = Holding;
    info.CurrencyID = c.Currency;
    info.CurrencySum = info.TransferSum = -110;
    info.Sum = c.Currency == Rub ? -110 : -9900;
    info.CurrencyRate = c.CurrencyRate;
    info.TransferRate = c.TransferRate;
    info.ChargeCurrencySum = 10;
    TsxTabOperationContext context;
    context.FilterID = Holding;
    context.HasHolding = true;
    context.HoldingCurrencyID = c.HoldingCurrency;
    context.MainCurrencyID = Rub;
    context.Loan = true;
    const TsxTabOperationAmounts amounts = TsxTabOperationAmounts::Of(info, context);
    EXPECT_EQ(amounts.Rate, c.Rate);
    EXPECT_EQ(amounts.ShownMainCurrency(), -100 * c.Rate);
  }
}

class TabBindingTest : public OperationBindingTest
{
protected:
  void SetUp() override
  {
    OperationBindingTest::SetUp();
    FTab = TsxFilteredMoneyOperations::Create(Fixed(trBank), FParent.get());
    FTab->SetPeriodController(&FPeriod);
    FTab->ClearGrid();
    ASSERT_TRUE(TsxBindManager::BindMore(FTab, Grids->Operations));
  }
  void TearDown() override
  {
    FTab->teardown();
    delete FTab;
    OperationBindingTest::TearDown();
  }
  double PeriodValue(TDateTime ADate, Col ACol) const
  {
    TsxMoneyOperationRow* period = FTab->GetOperationRows(FTab->PeriodGroupRow(ADate));
    return FTab->OperationNode(period, ACol)->Value();
  }
  double Value(const QUuid& AID, Col ACol) const
  {
    return FTab->OperationNode(FTab->GetOperationRows(FTab->OperationByID(AID)), ACol)->Value();
  }
  TsxFilteredMoneyOperations* FTab = nullptr;
};

TEST_F(TabBindingTest, AnAccountsExpenseSumsIntoItsPeriodRowAndMovesWithItsDateAndPlanFlag)
{
  const TDateTime march = Date(2025, 3, 5), april = Date(2025, 4, 5);
  TsxMoneyOperationInfo info = Expense(100, march, trBank);
  info.IsPlan = true;
  ASSERT_NE(FTab->AddOperation(info), nullptr);
  EXPECT_EQ(Value(info.OperationID, Col::CurPlanSumms), -100);
  EXPECT_EQ(Value(info.OperationID, Col::CurFactSumms), 0);
  EXPECT_EQ(PeriodValue(march, Col::CurPlanSumms), -100);
  EXPECT_EQ(PeriodValue(march, Col::CurFactSumms), 0);

  // A fact of April: the plan of March lets go of it.
  info.IsPlan = false;
  info.OperationDate = april;
  FTab->SetOperations(FTab->OperationByID(info.OperationID), info);
  EXPECT_EQ(Value(info.OperationID, Col::CurFactSumms), -100);
  EXPECT_EQ(Value(info.OperationID, Col::CurPlanSumms), 0);
  EXPECT_EQ(PeriodValue(march, Col::CurPlanSumms), 0);
  EXPECT_EQ(PeriodValue(april, Col::CurFactSumms), -100);
  EXPECT_EQ(PeriodValue(april, Col::FactSumms), 100);

  // Made an income in the same month: the amount turns and it counts as an income.
  info.OperationType = MOT::mtpIncomes;
  info.CategoryID = Fixed(trJob);
  FTab->SetOperations(FTab->OperationByID(info.OperationID), info);
  EXPECT_EQ(Value(info.OperationID, Col::CurFactSumms), 100);
  EXPECT_EQ(PeriodValue(april, Col::CurFactSumms), 100);
  EXPECT_EQ(PeriodValue(april, Col::FactSumms), 100);

  // Booked in an expense category, in the same month: only the way it counts changes, and
  // the period row follows (a registration kept from before would keep its old kind).
  info.CategoryID = Fixed(trFood);
  FTab->SetOperations(FTab->OperationByID(info.OperationID), info);
  EXPECT_EQ(Value(info.OperationID, Col::CurFactSumms), 100);
  EXPECT_EQ(PeriodValue(april, Col::CurFactSumms), -100);

  FTab->DeleteRow(FTab->OperationByID(info.OperationID));
  EXPECT_EQ(PeriodValue(april, Col::CurFactSumms), 0);
  EXPECT_EQ(PeriodValue(april, Col::FactSumms), 0);
}

TEST_F(TabBindingTest, AnOperationOfNoAccountAndNoCurrentHoldingGetsNoTabValues)
{
  const TDateTime march = Date(2025, 3, 5);
  TsxMoneyOperationInfo info = Expense(100, march, trBank);
  info.AccountID = QUuid();
  ASSERT_NE(FTab->AddOperation(info), nullptr);
  EXPECT_EQ(Value(info.OperationID, Col::CurFactSumms), 0);
  EXPECT_EQ(PeriodValue(march, Col::CurFactSumms), 0);
}

} // namespace
