// Which cells an operation goes into: named operations (expenses and incomes on accounts,
// plans, receipts, capitalised interest, loans with charges and commissions, deposits,
// securities, realty, transfers, tags, dates outside the shown periods), each with every
// registration it must get and no other; and the type an operation of unknown type takes.

#include "core/sxConstants.h"
#include "money/sxOperationLinks.h"

#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Col = TsxMoneyOperationsColumn;
using LC = TsxLinkColumn;
using Place = TsxPortfolioPlace;
using R = TsxLinkRow;
using Type = TsxMoneyOperationType;
using VA = TsxValueAggregation;

// Identities of the resolved rows: only their (distinct) addresses matter.
char KRow;
char GRow;
char ARow;
char HRow;
char ExpensesAccountsRow;
char ExpensesLoansRow;
char IncomeRow;

// Main currency of every Context and the default currency that WithAccount and WithHolding give
// accounts and holdings; the operation's own currency in Operation as well.
const QUuid Rub = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000643}"));
// The foreign currency the cases give holdings, accounts or operations, so that the source columns
// taken in their own currency differ from those taken in the main one.
const QUuid Usd = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000840}"));
// The operation's account in Operation; the PseudoAccounts test lists it as a real account, one
// that the capitalisation, budget and null IDs are set against.
const QUuid AccountID = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}"));
// Set as PortfolioCategoryID in the loan cases; KeepsLinks and SameRecord also treat setting it on
// an operation without a holding as a change.
const QUuid HoldingID = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));

// Builds one expected link. Grid is derived from the row through GridOf instead of being passed
// in, so an expected link carries the same grid the suite checks against every produced link. Tag
// defaults to 0, which fits the cases with a single tag; TagCounterRowsByKind passes the tag
// index. The tag is narrowed to 16 bits, and the tests use only 0 and 1.
TsxOperationLink L(R ARow, LC AColumn, Col ASource, VA AKind, int ATag = 0)
{
  TsxOperationLink result;
  result.Grid = TsxOperationLinks::GridOf(ARow);
  result.Row = ARow;
  result.Column = AColumn;
  result.Kind = AKind;
  result.Tag = static_cast<std::uint16_t>(ATag);
  result.Source = ASource;
  return result;
}

const VA Add = VA::vaAdd;
const VA Sub = VA::vaSubstract;
// Count maps to vaNone: the cell registers the operation without taking its amount. The receipt
// head's tag links and the tag counters of loans, transfers and investments use it.
const VA Count = VA::vaNone;

// An operation of 100 roubles in March, a fact, from the account.
TsxMoneyOperationInfo Operation(Type AType)
{
  // Every test's baseline record; the cases change single fields of it. OperationID, CategoryID
  // and AccountID are fixed, so equal records compare equal in SameRecord.
  TsxMoneyOperationInfo result;
  result.OperationID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
  result.CategoryID = QUuid::fromString(QStringLiteral("{D0000000-0000-0000-0000-000000000001}"));
  result.AccountID = AccountID;
  result.CurrencyID = Rub;
  result.OperationType = AType;
  result.OperationDate = 45731; // 15.03.2025
  // A portfolio decrease gets a negative amount, matching InferType, which reads a negative sum on
  // a holding as a decrease; every other type gets +100.
  result.Sum = AType == Type::mtpPortfolioDecPos ? -100 : 100;
  // The amount in the operation's own currency, in the account's currency and in the holding's
  // currency all equal Sum, so whichever source column a link takes, it carries the same figure
  // unless a case overrides it.
  result.CurrencySum = result.Sum;
  result.AccSum = result.Sum;
  result.TransferSum = result.Sum;
  return result;
}

// The rows every operation finds: its category, the two fee categories; roubles are the main
// currency.
TsxOperationLinkContext Context(TsxCategoryTop ATop = TsxCategoryTop::ctOther)
{
  // Category always resolves to KRow and both fee categories always resolve, so the links to these
  // rows depend only on the operation and the flags. The default ctOther is what the loan, deposit
  // and transfer cases use, where the category is neither an income nor an expense.
  TsxOperationLinkContext result;
  result.Category = &KRow;
  result.ExpensesAccounts = &ExpensesAccountsRow;
  result.ExpensesLoans = &ExpensesLoansRow;
  result.MainCurrencyID = Rub;
  result.CategoryTop = ATop;
  return result;
}
// Sets all four account fields together: the account row, its group's movement row, its place and
// its currency. Several cases later change AccountPlace or AccountCurrencyID alone to show which
// links depend on them.
void WithAccount(TsxOperationLinkContext& AContext, Place APlace, const QUuid& ACurrency = Rub)
{
  AContext.Account = &ARow;
  AContext.AccountGroupCategory = &GRow;
  AContext.AccountPlace = APlace;
  AContext.AccountCurrencyID = ACurrency;
}
// Holdings get no group row. Calling it again, as InterestCapitalised does, overwrites place and
// currency but keeps the same HRow identity.
void WithHolding(TsxOperationLinkContext& AContext, Place APlace, const QUuid& ACurrency = Rub)
{
  AContext.Holding = &HRow;
  AContext.HoldingPlace = APlace;
  AContext.HoldingCurrencyID = ACurrency;
}

// One parameter of the suite. Name also becomes the test's name through the generator of
// INSTANTIATE_TEST_SUITE_P, so each Name must be unique and made of letters, digits and
// underscores only.
struct TsxLinkCase
{
  const char* Name;
  TsxMoneyOperationInfo Info;
  TsxOperationLinkContext Context;
  std::vector<TsxOperationLink> Expected;
};

// Google Test finds this overload by argument-dependent lookup when it prints a parameter, so
// failure messages show the case's name instead of a byte dump of the whole struct.
void PrintTo(const TsxLinkCase& ACase, std::ostream* AStream)
{
  *AStream << ACase.Name;
}

// Turns a list into sorted text so that two lists compare as multisets. The order in which Links
// emits doesn't matter, but a link emitted twice shows up twice and breaks equality. Two links
// count as the same exactly when their ToString texts are equal.
std::vector<std::string> Sorted(const std::vector<TsxOperationLink>& ALinks)
{
  std::vector<std::string> result;
  for (const TsxOperationLink& link : ALinks)
    result.push_back(TsxOperationLinks::ToString(link));
  std::sort(result.begin(), result.end());
  return result;
}

// An expense of 100 from the account: the category, the account's bring-out and position, the
// account group's movement row.
std::vector<TsxOperationLink> ExpenseFromAccount()
{
  // An expense of 100 taken from an account: the category adds the main-currency amount. The
  // account's bring-out adds the main-currency amount and its bring-out amount adds the
  // account-currency amount. The account's position and its group's movement row both subtract. It
  // is shared by the cash expense, the receipt row, the asset expense and the reused-list test.
  return {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
          L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
          L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
          L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub)};
}

std::vector<TsxLinkCase> Cases()
{
  std::vector<TsxLinkCase> cases;
  // Each case is appended in the order written; the expected list is taken by value and moved into
  // the case.
  auto add = [&](const char* AName, const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                 std::vector<TsxOperationLink> AExpected) {
    cases.push_back({AName, AInfo, AContext, std::move(AExpected)});
  };

  { // an expense paid in cash
    // An expense category with a cash account and no holding gives exactly the five links of
    // ExpenseFromAccount.
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    add("ExpenseFromCash", Operation(Type::mtpExpenses), c, ExpenseFromAccount());
  }
  { // a salary paid to a bank account
    // The mirror of an expense: the account's bring-in columns take the place of its bring-out
    // columns, and the position and the group row add instead of subtracting.
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctIncomes);
    WithAccount(c, Place::ppAccountCurrent);
    add("IncomeToBankAccount", Operation(Type::mtpIncomes), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringIn, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringInAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add)});
  }
  { // the same expense planned: the plan columns and the plan amounts
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    // Only IsPlan differs from ExpenseFromCash. Every column moves to its plan twin and every
    // source moves from fact to plan (FactSumms to PlanSumms, AccFactSumms to AccPlanSumms). The
    // signs stay as they are.
    TsxMoneyOperationInfo info = Operation(Type::mtpExpenses);
    info.IsPlan = true;
    add("PlannedExpenseFromCash", info, c,
        {L(R::lrCategory, LC::lcPeriodPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcBringOutPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmountPlan, Col::AccPlanSumms, Add),
         L(R::lrAccount, LC::lcPeriodPlan, Col::AccPlanSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcPeriodPlan, Col::PlanSumms, Sub)});
  }
  { // the head of a receipt: its rows count, the head only carries the tags, uncounted
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    // One tag, with the money control's tag rows allowed, so the head's two tag links can appear;
    // without these flags the head would be expected to produce nothing.
    c.TagCount = 1;
    c.CategoryTagRowsAllowed = true;
    TsxMoneyOperationInfo info = Operation(Type::mtpExpenses);
    // A ChequeID equal to the operation's own ID is what marks the head. The expected list has
    // only the two tag links, both Count, and no category or account links.
    info.ChequeID = info.OperationID;
    add("ChequeHead", info, c,
        {L(R::lrTagExpenses, LC::lcOpsTotals, Col::FactSumms, Count),
         L(R::lrMoneyControlTagRow, LC::lcPeriodFact, Col::FactSumms, Count)});
  }
  { // a row of a receipt counts like any expense
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    TsxMoneyOperationInfo info = Operation(Type::mtpExpenses);
    // A ChequeID that differs from the operation's own ID marks a row of the receipt, and it gets
    // exactly the links of a plain expense.
    info.ChequeID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"));
    add("ChequeRow", info, c, ExpenseFromAccount());
  }

  // Interest of a deposit booked back into the deposit: no account row, no income of the
  // budget unless the deposit forces its interest into incomes.
  const std::vector<TsxOperationLink> capitalised = {
    L(R::lrHolding, LC::lcAccumulatedInterest, Col::TransferFactSums, Add),
    L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::TransferFactSums, Add),
    L(R::lrHolding, LC::lcCapitalizedAmount, Col::TransferFactSums, Add),
    L(R::lrHolding, LC::lcPeriodFact, Col::TransferFactSums, Add)};
  {
    // An income category on a deposit with no account context at all, so no account or group rows
    // can be resolved.
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctIncomes);
    WithHolding(c, Place::ppDeposit);
    TsxMoneyOperationInfo info = Operation(Type::mtpIncomes);
    // The capitalisation account is a pseudo account (see PseudoAccounts), which keeps the income
    // inside the holding: four holding links from TransferFactSums and no category link.
    info.AccountID = sxConstants::CapitalizationAccountID;
    add("InterestCapitalised", info, c, capitalised);
    // The flag adds exactly one link, the category's period fact, to the four capitalised links.
    c.HoldingForcesIncome = true;
    std::vector<TsxOperationLink> forced = capitalised;
    forced.push_back(L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add));
    add("InterestCapitalisedIntoIncomes", info, c, forced);
    // The forcing flag belongs to deposits only.
    WithHolding(c, Place::ppInvestment);
    add("InterestCapitalisedOnFundIgnoresForcing", info, c,
        {L(R::lrHolding, LC::lcAccumulatedInterest, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcCapitalizedAmount, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcPeriodFact, Col::TransferFactSums, Add)});
  }
  { // a fee booked on a deposit without an account is paid out of it: its amount and its
    // balance go down together; paid from an account, the deposit's balance stays
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    // No WithAccount: the context has a holding but no account row.
    WithHolding(c, Place::ppDeposit);
    TsxMoneyOperationInfo info = Operation(Type::mtpExpenses);
    // A null account ID counts as a pseudo account, so the fee is booked on the deposit itself.
    // The accumulated fee rises while the capitalised amount and the position fall, all from
    // TransferFactSums; the category still adds.
    info.AccountID = QUuid();
    add("FeePaidOutOfDeposit", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcAccumulatedFee, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcCapitalizedAmount, Col::TransferFactSums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::TransferFactSums, Sub)});
  }
  { // a planned interest payment on the budget: the holding's position in the plan
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctIncomes);
    // A dollar deposit, while the operation stays in roubles.
    WithHolding(c, Place::ppDeposit, Usd);
    TsxMoneyOperationInfo info = Operation(Type::mtpIncomes);
    // The budget pseudo account together with IsPlan. The category takes PlanSumms, and the
    // holding's interest-plan and position-plan columns take CurrencySums, the operation's own
    // amount, instead of a transfer source.
    info.AccountID = sxConstants::BudgetAccountID;
    info.IsPlan = true;
    add("PlannedInterestOnForeignDepositWithoutAccount", info, c,
        {L(R::lrCategory, LC::lcPeriodPlan, Col::PlanSumms, Add),
         L(R::lrHolding, LC::lcAccumulatedInterestPlan, Col::CurrencySums, Add),
         // the "сумма" columns in the main currency, the deposit in dollars
         L(R::lrHolding, LC::lcAccumulatedInterestSumPlan, Col::PlanSumms, Add),
         L(R::lrHolding, LC::lcPeriodPlan, Col::CurrencySums, Add)});
  }

  { // repaying a loan from cash with interest charged and a commission on top
    // The default ctOther top and CategoryUnderMovement describe a category that is a movement,
    // not an income or expense.
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppLoan);
    c.CategoryUnderMovement = true;
    // A decrease carries Sum −100 from Operation. Subtracting −100 from the account's bring-out
    // raises it by 100, and adding −100 to its position lowers the cash by 100. That is why the
    // signs here are the reverse of ExpenseFromAccount.
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioDecPos);
    info.PortfolioCategoryID = HoldingID;
    info.ChargeCurrencySum = 15;
    // An additional commission of 2 on a loan goes to the loan fee row (lrExpensesLoans), not to
    // lrExpensesAccounts as with deposits. Because the account is cash, the account's bring-out
    // columns add it and its position subtracts it.
    info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    info.CommissCurrencySum = 2;
    add("LoanRepaymentWithChargeAndAdditionalCommission", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         // the account pays out, seen from the loan
         L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Sub),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Sub),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         // the commission: a loan fee, paid from the cash
         L(R::lrExpensesLoans, LC::lcPeriodFact, Col::CommissSums, Add),
         L(R::lrHolding, LC::lcAccumulatedFee, Col::CommissCurrencySums, Add),
         L(R::lrAccount, LC::lcBringOutAmount, Col::CommissCurrencySums, Add),
         L(R::lrAccount, LC::lcBringOut, Col::CommissCurrencySums, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::CommissCurrencySums, Sub),
         // the charge: interest of the loan
         L(R::lrExpensesLoans, LC::lcPeriodFact, Col::ChargeSums, Add),
         L(R::lrHolding, LC::lcAccumulatedInterest, Col::ChargeCurrencySums, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::ChargeCurrencySums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::ChargeCurrencySums, Add),
         L(R::lrHolding, LC::lcBringOut, Col::ChargeSums, Sub),
         L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::ChargeSums, Sub),
         // the debt goes down
         L(R::lrHolding, LC::lcBringOut, Col::TransferFactSums, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::CurrencySums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add)});
  }
  { // a dollar loan repaid in roubles from the rouble cash, 800 of the 8 000 roubles interest:
    // the loan comes down by the payment at its rate (100 $) less the interest's share of it
    // there (10 $), the main currency's figures take the roubles of interest
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppLoan, Usd);
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioDecPos);
    info.PortfolioCategoryID = HoldingID;
    info.Sum = info.CurrencySum = info.AccSum = -8000;
    // Operation, account and main currency are all roubles, so both of these rates are 1.
    info.CurrencyRate = info.AccRate = 1;
    // 8 000 roubles × 0.0125 gives the 100 dollars set as TransferSum just below.
    info.TransferRate = 0.0125;
    info.TransferSum = -100;
    // The charge is in roubles, the main currency, but the loan is in dollars. The holding's
    // interest columns therefore take TransferChargeSums, the case LoanChargeInTheLoansCurrency
    // lists for a dollar loan repaid in roubles from a rouble account. Unlike the rouble loan
    // above, the holding's bring-out here takes FactSumms, and its amount and position take
    // TransferFactSums.
    info.ChargeCurrencySum = 800;
    add("DollarLoanRepaidInRoublesWithInterest", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Sub),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Sub),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrExpensesLoans, LC::lcPeriodFact, Col::ChargeSums, Add),
         L(R::lrHolding, LC::lcBringOut, Col::ChargeSums, Sub),
         L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::ChargeSums, Sub),
         L(R::lrHolding, LC::lcBringOut, Col::FactSumms, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::TransferFactSums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcAccumulatedInterest, Col::TransferChargeSums, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::TransferChargeSums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::TransferChargeSums, Add)});
  }
  { // a loan repaid the day it was taken, without a charge: the loan counts as not taken
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppLoan);
    // The loan was brought in on the same day. With a −100 payment, adding it to the holding's
    // bring-in columns takes back the bring-in, while the bring-out columns only count, so the
    // loan shows as never taken.
    c.SameDayBringIn = true;
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioDecPos);
    add("LoanRepaidTheDayItWasTaken", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Sub),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Sub),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcBringIn, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcBringInAmount, Col::CurrencySums, Add),
         L(R::lrHolding, LC::lcBringOut, Col::TransferFactSums, Count),
         L(R::lrHolding, LC::lcBringOutAmount, Col::CurrencySums, Count),
         L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add)});
    // With a charge the same-day rule does not hold.
    info.ChargeCurrencySum = 1;
    add("LoanRepaidTheSameDayWithCharge", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Sub),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Sub),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrExpensesLoans, LC::lcPeriodFact, Col::ChargeSums, Add),
         L(R::lrHolding, LC::lcAccumulatedInterest, Col::ChargeCurrencySums, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::ChargeCurrencySums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::ChargeCurrencySums, Add),
         L(R::lrHolding, LC::lcBringOut, Col::ChargeSums, Sub),
         L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::ChargeSums, Sub),
         L(R::lrHolding, LC::lcBringOut, Col::TransferFactSums, Sub),
         L(R::lrHolding, LC::lcBringOutAmount, Col::CurrencySums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add)});
  }
  { // a payment into the loan account itself (an expense on an account under Loans)
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    // An account placed under loans: the expense is expected to enter it as a bring-in that adds
    // to its position and group row, the same links as IncomeToBankAccount.
    WithAccount(c, Place::ppLoan);
    add("ExpenseOnLoanAccount", Operation(Type::mtpExpenses), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringIn, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringInAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add)});
  }

  { // money taken from a deposit to a bank account, the bank's commission included
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppAccountCurrent);
    WithHolding(c, Place::ppDeposit);
    c.CategoryUnderMovement = true;
    // The row that the decrease's investment-result link (InvestResults source) resolves to.
    c.InvestResultCategory = &IncomeRow;
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioDecPos);
    // The commission is included in the amount. The fee category still adds CommissSums; the fee
    // itself lands on the account here and on the deposit in the cash case.
    info.CommissCalcType = TsxCommissCalcType::cmtIncluded;
    const std::vector<TsxOperationLink> decrease = {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
                                                    L(R::lrAccount, LC::lcBringIn, Col::FactSumms, Sub),
                                                    L(R::lrAccount, LC::lcBringInAmount, Col::AccFactSumms, Sub),
                                                    L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
                                                    L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub),
                                                    L(R::lrExpensesAccounts, LC::lcPeriodFact, Col::CommissSums, Add),
                                                    L(R::lrHolding, LC::lcBringOut, Col::TransferFactSums, Sub),
                                                    L(R::lrHolding, LC::lcBringOutAmount, Col::CurrencySums, Sub),
                                                    L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add)};
    // The common decrease links plus the bank account's fee columns and the investment result. The
    // investment-result link is inserted last, which pop_back below relies on.
    std::vector<TsxOperationLink> expected = decrease;
    expected.insert(expected.end(), {L(R::lrAccount, LC::lcAccumulatedFee, Col::CommissCurrencySums, Add),
                                     L(R::lrAccount, LC::lcCapitalizedAmount, Col::CommissCurrencySums, Sub),
                                     L(R::lrAccount, LC::lcPeriodFact, Col::CommissCurrencySums, Sub),
                                     L(R::lrInvestResultCategory, LC::lcPeriodFact, Col::InvestResults, Add)});
    add("DepositDecreaseWithIncludedCommission", info, c, expected);
    // Taken in cash: the deposit bears the commission.
    c.AccountPlace = Place::ppCash;
    expected = decrease;
    expected.insert(expected.end(), {L(R::lrHolding, LC::lcAccumulatedFee, Col::CommissCurrencySums, Add),
                                     L(R::lrHolding, LC::lcCapitalizedAmount, Col::CommissCurrencySums, Sub),
                                     L(R::lrHolding, LC::lcPeriodFact, Col::CommissCurrencySums, Sub),
                                     L(R::lrInvestResultCategory, LC::lcPeriodFact, Col::InvestResults, Add)});
    add("DepositDecreaseToCashWithIncludedCommission", info, c, expected);
    // A deposit that books its interest as income gives no investment result.
    c.HoldingForcesIncome = true;
    // Removes the investment-result link, which is the last of the cash list, leaving the cash
    // case's links unchanged otherwise.
    expected.pop_back();
    add("DepositDecreaseOfDepositForcingIncome", info, c, expected);
  }

  { // money put on a deposit with a commission on top, from cash or from a bank account
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppDeposit);
    c.CategoryUnderMovement = true;
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioIncPos);
    info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    // The deposit increase common to both places of the account: the account's bring-out, the fee
    // category and the holding's bring-in columns and position.
    const std::vector<TsxOperationLink> increase = {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
                                                    L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
                                                    L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
                                                    L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
                                                    L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub),
                                                    L(R::lrExpensesAccounts, LC::lcPeriodFact, Col::CommissSums, Add),
                                                    L(R::lrHolding, LC::lcBringIn, Col::TransferFactSums, Add),
                                                    L(R::lrHolding, LC::lcBringInAmount, Col::CurrencySums, Add),
                                                    L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add)};
    std::vector<TsxOperationLink> expected = increase;
    // From cash, an additional commission raises the account's bring-out columns and lowers its
    // position.
    expected.insert(expected.end(), {L(R::lrAccount, LC::lcBringOutAmount, Col::CommissCurrencySums, Add),
                                     L(R::lrAccount, LC::lcBringOut, Col::CommissCurrencySums, Add),
                                     L(R::lrAccount, LC::lcPeriodFact, Col::CommissCurrencySums, Sub)});
    add("AdditionalCommissionOnCash", info, c, expected);
    // A current account instead takes the commission into its accumulated fee and capitalised
    // amount, both together with its position.
    c.AccountPlace = Place::ppAccountCurrent;
    expected = increase;
    expected.insert(expected.end(), {L(R::lrAccount, LC::lcAccumulatedFee, Col::CommissCurrencySums, Add),
                                     L(R::lrAccount, LC::lcCapitalizedAmount, Col::CommissCurrencySums, Sub),
                                     L(R::lrAccount, LC::lcPeriodFact, Col::CommissCurrencySums, Sub)});
    add("AdditionalCommissionOnBankAccount", info, c, expected);
  }

  { // shares in dollars bought for roubles, counted in pieces, the broker's fee included
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppAccountCurrent);
    WithHolding(c, Place::ppInvestment, Usd);
    // Counting units switches the holding's bring-in amount and position to Quantities, here 10
    // pieces. The holding's bring-in stays in the main currency (FactSumms).
    c.HoldingCountsUnits = true;
    c.CategoryUnderMovement = true;
    c.InvestResultCategory = &IncomeRow;
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioIncPos);
    info.UnitQuantity = 10;
    // The broker's fee, included in the amount, goes to the holding in its own currency through
    // TransferCommissSums, besides the fee category's CommissSums.
    info.CommissCalcType = TsxCommissCalcType::cmtIncluded;
    add("SecuritiesPurchaseInUnits", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub),
         L(R::lrInvestResultCategory, LC::lcPeriodFact, Col::InvestResults, Add),
         // brought in counts in the main currency, the shares in dollars
         L(R::lrHolding, LC::lcBringIn, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcBringInAmount, Col::Quantities, Add),
         L(R::lrHolding, LC::lcPeriodFact, Col::Quantities, Add),
         L(R::lrExpensesAccounts, LC::lcPeriodFact, Col::CommissSums, Add),
         // the fee in the holding's currency
         L(R::lrHolding, LC::lcAccumulatedFee, Col::TransferCommissSums, Add),
         L(R::lrHolding, LC::lcCapitalizedAmount, Col::TransferCommissSums, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::TransferCommissSums, Sub)});
    // Without quantitative accounting, paid from a dollar account: the holding counts the
    // account's amount, which is in its currency.
    c.HoldingCountsUnits = false;
    // The account now shares the holding's currency. Without unit counting, the holding's amount
    // and position take AccFactSumms. cmtNone drops every commission link, while the
    // investment-result link stays.
    c.AccountCurrencyID = Usd;
    info.CommissCalcType = TsxCommissCalcType::cmtNone;
    add("FundPurchaseFromAccountInItsCurrency", info, c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub),
         L(R::lrInvestResultCategory, LC::lcPeriodFact, Col::InvestResults, Add),
         L(R::lrHolding, LC::lcBringIn, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcBringInAmount, Col::AccFactSumms, Add),
         L(R::lrHolding, LC::lcPeriodFact, Col::AccFactSumms, Add)});
  }

  { // rent from a flat, paid to a bank account: the flat's own row under the rent category
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctIncomes);
    WithAccount(c, Place::ppAccountCurrent);
    WithHolding(c, Place::ppRealty);
    // With this flag the rent also reaches the holding's own row under the category
    // (lrInvestTagRow). The holding takes the income as accumulated interest and as stated result,
    // both from TransferFactSums.
    c.InvestTagRowAllowed = true;
    add("RentFromRealtyMakesInvestTagRow", Operation(Type::mtpIncomes), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringIn, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringInAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcAccumulatedInterest, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcAccumulatedInterestSum, Col::TransferFactSums, Add),
         L(R::lrInvestTagRow, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcStatedResultSum, Col::TransferFactSums, Add)});
  }
  { // repairs of a car paid in cash, the car's row not allowed under that category
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppAsset);
    // An expense on an asset adds to the holding's accumulated fee and subtracts from its stated
    // result in the main currency. There is no lrInvestTagRow link, because InvestTagRowAllowed
    // stays false.
    std::vector<TsxOperationLink> expected = ExpenseFromAccount();
    expected.insert(expected.end(), {L(R::lrHolding, LC::lcAccumulatedFee, Col::TransferFactSums, Add),
                                     L(R::lrHolding, LC::lcStatedResultSum, Col::FactSumms, Sub)});
    add("AssetExpenseWithoutInvestTagRow", Operation(Type::mtpExpenses), c, expected);
  }

  { // cash moved to another cash account: the category is the account group's movement row,
    // which keeps the first registration
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppCash);
    // The group's movement row and the category resolve to the same row. Only one lrCategory link
    // is expected, and no lrAccountGroupCategory link, so the row is registered once.
    c.AccountGroupCategory = c.Category;
    c.CategoryUnderMovement = true;
    add("TransferBetweenCashAccounts", Operation(Type::mtpPortfolioIncPos), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add), L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
         L(R::lrHolding, LC::lcPeriodFact, Col::CurrencySums, Add),
         L(R::lrHolding, LC::lcBringIn, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcBringInAmount, Col::CurrencySums, Add)});
  }

  { // dates outside the shown periods: the money control's incoming totals
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
    WithAccount(c, Place::ppCash);
    // Before the shown periods, the category and the group row move to lcIncomingTotals, while the
    // account's portfolio columns stay on period fact. The tag links now add instead of counting,
    // unlike the receipt head.
    c.MoneyDatePlace = TsxDatePlace::dpBefore;
    c.TagCount = 1;
    c.CategoryTagRowsAllowed = true;
    add("ExpenseBeforeShownPeriods", Operation(Type::mtpExpenses), c,
        {L(R::lrCategory, LC::lcIncomingTotals, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringOut, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcPeriodFact, Col::AccFactSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcIncomingTotals, Col::FactSumms, Sub),
         L(R::lrTagExpenses, LC::lcOpsTotals, Col::FactSumms, Add),
         L(R::lrMoneyControlTagRow, LC::lcIncomingTotals, Col::FactSumms, Add)});
    // After the periods and planned: the incoming totals' plan twin with PlanSumms. The
    // tags-control link stays on lcOpsTotals with FactSumms even for a plan.
    c.MoneyDatePlace = TsxDatePlace::dpAfter;
    TsxMoneyOperationInfo plan = Operation(Type::mtpExpenses);
    plan.IsPlan = true;
    add("PlanAfterShownPeriods", plan, c,
        {L(R::lrCategory, LC::lcIncomingTotalsPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcBringOutPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcBringOutAmountPlan, Col::AccPlanSumms, Add),
         L(R::lrAccount, LC::lcPeriodPlan, Col::AccPlanSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcIncomingTotalsPlan, Col::PlanSumms, Sub),
         L(R::lrTagExpenses, LC::lcOpsTotals, Col::FactSumms, Add),
         L(R::lrMoneyControlTagRow, LC::lcIncomingTotalsPlan, Col::PlanSumms, Add)});
  }
  { // the portfolio's own range: before it the Incoming_ columns, after it Following_
    TsxOperationLinkContext c = Context();
    WithAccount(c, Place::ppCash);
    WithHolding(c, Place::ppDeposit);
    // The portfolio's range is independent of the money control's: the category and group row stay
    // on period fact. The account and the holding take lcIncoming_ columns, their positions going
    // to lcIncoming_Rests.
    c.PortfolioDatePlace = TsxDatePlace::dpBefore;
    add("DepositIncreaseBeforePortfolioRange", Operation(Type::mtpPortfolioIncPos), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_BringOut, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_BringOutAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_Rests, Col::AccFactSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Sub),
         L(R::lrHolding, LC::lcIncoming_BringIn, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcIncoming_BringInAmount, Col::CurrencySums, Add),
         L(R::lrHolding, LC::lcIncoming_Rests, Col::CurrencySums, Add)});
    // After the range, a plan takes the lcFollowing_ plan columns. The holding's bring-in takes
    // TransferPlanSums, where the fact used TransferFactSums.
    c.PortfolioDatePlace = TsxDatePlace::dpAfter;
    TsxMoneyOperationInfo plan = Operation(Type::mtpPortfolioIncPos);
    plan.IsPlan = true;
    add("PlannedDepositIncreaseAfterPortfolioRange", plan, c,
        {L(R::lrCategory, LC::lcPeriodPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcFollowing_BringOutPlan, Col::PlanSumms, Add),
         L(R::lrAccount, LC::lcFollowing_BringOutAmountPlan, Col::AccPlanSumms, Add),
         L(R::lrAccount, LC::lcFollowing_RestsPlan, Col::AccPlanSumms, Sub),
         L(R::lrAccountGroupCategory, LC::lcPeriodPlan, Col::PlanSumms, Sub),
         L(R::lrHolding, LC::lcFollowing_BringInPlan, Col::TransferPlanSums, Add),
         L(R::lrHolding, LC::lcFollowing_BringInAmountPlan, Col::CurrencySums, Add),
         L(R::lrHolding, LC::lcFollowing_RestsPlan, Col::CurrencySums, Add)});
  }
  { // a sale's result before the range still counts as realised; interest in money has no
    // column outside the range
    TsxOperationLinkContext c = Context(TsxCategoryTop::ctIncomes);
    WithAccount(c, Place::ppAccountCurrent);
    WithHolding(c, Place::ppInvestment);
    // Before the range, the income on the investment reaches the holding only through
    // lcIncoming_Interest and lcIncoming_StatedResultSum; no accumulated-interest-sum column is
    // expected.
    c.PortfolioDatePlace = TsxDatePlace::dpBefore;
    add("DividendBeforePortfolioRange", Operation(Type::mtpIncomes), c,
        {L(R::lrCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_BringIn, Col::FactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_BringInAmount, Col::AccFactSumms, Add),
         L(R::lrAccount, LC::lcIncoming_Rests, Col::AccFactSumms, Add),
         L(R::lrAccountGroupCategory, LC::lcPeriodFact, Col::FactSumms, Add),
         L(R::lrHolding, LC::lcIncoming_Interest, Col::TransferFactSums, Add),
         L(R::lrHolding, LC::lcIncoming_StatedResultSum, Col::TransferFactSums, Add)});
  }
  return cases;
}

// The fixture adds nothing; it exists so that TEST_P can take TsxLinkCase parameters.
class OperationLinksTest : public testing::TestWithParam<TsxLinkCase>
{};

} // namespace

TEST_P(OperationLinksTest, ListsEveryRegistrationOnce)
{
  const TsxLinkCase& c = GetParam();
  // Besides the list equality, each produced link must carry the grid its row belongs to, which L
  // guarantees for the expected side.
  const TsxOperationLinkList links = TsxOperationLinks::Links(c.Info, c.Context);
  EXPECT_EQ(Sorted(links), Sorted(c.Expected));
  for (const TsxOperationLink& link : links)
    EXPECT_EQ(link.Grid, TsxOperationLinks::GridOf(link.Row)) << TsxOperationLinks::ToString(link);
}

// Cases() runs once when the suite is registered. The generator names each instance after its
// case, so a failure reads as, for example,
// Operations/OperationLinksTest.ListsEveryRegistrationOnce/ExpenseFromCash.
INSTANTIATE_TEST_SUITE_P(Operations, OperationLinksTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TsxLinkCase>& AInfo) { return AInfo.param.Name; });

// The interest part of a loan repayment in the loan's own currency, roubles being the main
// currency: the charge itself, at the main currency's or at the account's rate, or its share of
// the payment at the loan's rate when the loan's currency is none of these.
TEST(OperationLinks, LoanChargeInTheLoansCurrency)
{
  const QUuid eur = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000978}"));
  struct Case
  {
    const char* Name;
    QUuid Operation;
    QUuid Loan;
    QUuid Account;
    Col Expected;
  };
  // Traced by row: when the operation's and the loan's currencies match, or either is null, the
  // charge is taken as stated (ChargeCurrencySums). A rouble loan takes the main-currency
  // ChargeSums. A euro loan with a euro account takes AccChargeSums. In every remaining pairing
  // the share at the loan's rate applies (TransferChargeSums).
  const Case cases[] = {
    {"a dollar loan repaid in dollars from a rouble account", Usd, Usd, Rub, Col::ChargeCurrencySums},
    {"an operation naming no currency", QUuid(), Usd, Rub, Col::ChargeCurrencySums},
    {"a loan naming no currency", Usd, QUuid(), Rub, Col::ChargeCurrencySums},
    {"a rouble loan repaid in dollars from a dollar account", Usd, Rub, Usd, Col::ChargeSums},
    {"a euro loan repaid in dollars from a euro account", Usd, eur, eur, Col::AccChargeSums},
    {"a dollar loan repaid in roubles from a rouble account", Rub, Usd, Rub, Col::TransferChargeSums},
    {"a euro loan repaid in dollars from a dollar account", Usd, eur, Usd, Col::TransferChargeSums},
    {"a euro loan repaid in dollars from a rouble account", Usd, eur, Rub, Col::TransferChargeSums},
  };
  // Only the operation's currency varies; the main currency passed is always Rub.
  for (const Case& c : cases) {
    TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioDecPos);
    info.CurrencyID = c.Operation;
    EXPECT_EQ(TsxOperationLinks::LoanChargeNode(info, c.Loan, Rub, c.Account), c.Expected) << c.Name;
  }
}

TEST(OperationLinks, ReusedListIsClearedFirst)
{
  TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
  WithAccount(c, Place::ppCash);
  // The list starts with a link that no cash expense produces. After Collect, only the expense's
  // links may be left.
  TsxOperationLinkList links = {L(R::lrHolding, LC::lcBringIn, Col::FactSumms, Add)};
  TsxOperationLinks::Collect(Operation(Type::mtpExpenses), c, links);
  EXPECT_EQ(Sorted(links), Sorted(ExpenseFromAccount()));
}

TEST(OperationLinks, MissingRowsGetNoLinks)
{
  // Without the movement row of the account's group and without the fee categories.
  TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
  WithAccount(c, Place::ppAccountCurrent);
  // Neither row resolves, so any link to them would have no row to land on; the test checks that
  // none is produced.
  c.AccountGroupCategory = nullptr;
  c.ExpensesAccounts = nullptr;
  TsxMoneyOperationInfo info = Operation(Type::mtpPortfolioIncPos);
  // A portfolio increase from a current account with an additional commission, an operation that
  // could touch both removed rows, yet no holding is set.
  info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
  for (const TsxOperationLink& link : TsxOperationLinks::Links(info, c)) {
    EXPECT_NE(link.Row, R::lrAccountGroupCategory);
    EXPECT_NE(link.Row, R::lrExpensesAccounts);
  }
}

// Each tag of the operation is counted in the counter row of the operation's kind: incomes
// and expenses add, the other kinds only count.
TEST(OperationLinks, TagCounterRowsByKind)
{
  struct
  {
    const char* Name;
    Type OperationType;
    Place AccountPlace;
    Place HoldingPlace;
    std::optional<R> Counter;
    VA Kind;
  } const cases[] = {
    {"income", Type::mtpIncomes, Place::ppAccountCurrent, Place::ppOther, R::lrTagIncomes, Add},
    {"expense", Type::mtpExpenses, Place::ppCash, Place::ppOther, R::lrTagExpenses, Add},
    {"expense on a loan account", Type::mtpExpenses, Place::ppLoan, Place::ppOther, R::lrTagExpenses, Add},
    {"loan repayment", Type::mtpPortfolioDecPos, Place::ppCash, Place::ppLoan, R::lrTagLoans, Count},
    {"transfer to a card", Type::mtpPortfolioIncPos, Place::ppCash, Place::ppAccountCurrent, R::lrTagTransfers, Count},
    {"deposit increase", Type::mtpPortfolioIncPos, Place::ppCash, Place::ppDeposit, R::lrTagInvestments, Count},
    {"car bought", Type::mtpPortfolioIncPos, Place::ppCash, Place::ppAsset, R::lrTagInvestments, Count},
    {"holding of no group", Type::mtpPortfolioIncPos, Place::ppCash, Place::ppOther, std::nullopt, Count},
  };
  for (const auto& t : cases) {
    TsxOperationLinkContext c = Context();
    WithAccount(c, t.AccountPlace);
    // ppOther here means no holding at all, not a holding placed under other.
    if (t.HoldingPlace != Place::ppOther)
      WithHolding(c, t.HoldingPlace);
    // Two tags, so every tag link is expected twice, once with tag 0 and once with tag 1.
    c.TagCount = 2;
    c.CategoryTagRowsAllowed = true;
    const TsxMoneyOperationInfo info = Operation(t.OperationType);
    std::vector<TsxOperationLink> tagLinks;
    // Keeps only the tag links: everything in the tags-control grid plus the money control's tag
    // row.
    for (const TsxOperationLink& link : TsxOperationLinks::Links(info, c))
      if (link.Grid == TsxLinkGrid::lgTagsControl || link.Row == R::lrMoneyControlTagRow)
        tagLinks.push_back(link);
    std::vector<TsxOperationLink> expected;
    for (int tag = 0; tag < 2; ++tag) {
      // A holding of no group has no counter row, but the money control's tag row is still
      // expected for each tag.
      if (t.Counter)
        expected.push_back(L(*t.Counter, LC::lcOpsTotals, Col::FactSumms, t.Kind, tag));
      expected.push_back(L(R::lrMoneyControlTagRow, LC::lcPeriodFact, Col::FactSumms, t.Kind, tag));
    }
    EXPECT_EQ(Sorted(tagLinks), Sorted(expected)) << t.Name;
  }
}

TEST(OperationLinks, TagRowsOfTheMoneyControlOnlyWhereAllowed)
{
  // The same one-tag expense as the receipt case, but CategoryTagRowsAllowed stays false. Only the
  // tags-control counter is added to the expense links; the money control's tag row is not.
  TsxOperationLinkContext c = Context(TsxCategoryTop::ctExpenses);
  WithAccount(c, Place::ppCash);
  c.TagCount = 1;
  std::vector<TsxOperationLink> expected = ExpenseFromAccount();
  expected.push_back(L(R::lrTagExpenses, LC::lcOpsTotals, Col::FactSumms, Add));
  EXPECT_EQ(Sorted(TsxOperationLinks::Links(Operation(Type::mtpExpenses), c)), Sorted(expected));
}

TEST(OperationLinks, InferType)
{
  struct
  {
    const char* Name;
    Type Stored;
    TsxCategoryTop Top;
    bool HasHolding;
    double Sum;
    double Quantity;
    Type Expected;
  } const cases[] = {
    {"under incomes", Type::mtpUnknown, TsxCategoryTop::ctIncomes, false, 5, 0, Type::mtpIncomes},
    {"under expenses", Type::mtpUnknown, TsxCategoryTop::ctExpenses, false, 5, 0, Type::mtpExpenses},
    {"category before holding", Type::mtpUnknown, TsxCategoryTop::ctIncomes, true, -5, 0, Type::mtpIncomes},
    {"negative sum on a holding", Type::mtpUnknown, TsxCategoryTop::ctOther, true, -5, 0, Type::mtpPortfolioDecPos},
    {"negative quantity on a holding", Type::mtpUnknown, TsxCategoryTop::ctOther, true, 5, -1,
     Type::mtpPortfolioDecPos},
    {"positive on a holding", Type::mtpUnknown, TsxCategoryTop::ctOther, true, 5, 1, Type::mtpPortfolioIncPos},
    {"zero on a holding", Type::mtpUnknown, TsxCategoryTop::ctOther, true, 0, 0, Type::mtpPortfolioIncPos},
    {"nothing to tell", Type::mtpUnknown, TsxCategoryTop::ctOther, false, -5, 0, Type::mtpUnknown},
    {"known type kept", Type::mtpExpenses, TsxCategoryTop::ctIncomes, true, -5, 0, Type::mtpExpenses},
    {"portfolio unknown kept", Type::mtpPortfolioUnknown, TsxCategoryTop::ctOther, true, -5, 0,
     Type::mtpPortfolioUnknown},
  };
  for (const auto& t : cases) {
    // A default record: only the type, the sum and the quantity are set, so nothing else can steer
    // the inference.
    TsxMoneyOperationInfo info;
    info.OperationType = t.Stored;
    info.Sum = t.Sum;
    info.UnitQuantity = t.Quantity;
    EXPECT_EQ(TsxOperationLinks::InferType(info, t.Top, t.HasHolding), t.Expected) << t.Name;
  }
}

// An operation written over keeps its links only when the new record differs from the old
// in nothing but the amount and the rate in the account's currency (what the migration of the
// oldest files fills in); any other field may change which cells it goes into.
TEST(OperationLinks, KeepsLinksOnlyWhenTheAccountsAmountOrRateChanged)
{
  using TsxChange = void (*)(TsxMoneyOperationInfo&);
  struct
  {
    const char* Name;
    TsxChange Change;
    bool Keeps;
  } const cases[] = {
    {"nothing", [](TsxMoneyOperationInfo&) {}, true},
    {"the account's amount", [](TsxMoneyOperationInfo& A) { A.AccSum = 90; }, true},
    {"the account's rate", [](TsxMoneyOperationInfo& A) { A.AccRate = 0.9; }, true},
    {"the account's amount and rate", [](TsxMoneyOperationInfo& A) { A.AccSum = 0; A.AccRate = 0; }, true},
    {"the amount", [](TsxMoneyOperationInfo& A) { A.Sum = 90; }, false},
    {"the own amount", [](TsxMoneyOperationInfo& A) { A.CurrencySum = 90; }, false},
    {"the rate", [](TsxMoneyOperationInfo& A) { A.CurrencyRate = 2; }, false},
    {"the holding's amount", [](TsxMoneyOperationInfo& A) { A.TransferSum = 90; }, false},
    {"the holding's rate", [](TsxMoneyOperationInfo& A) { A.TransferRate = 2; }, false},
    {"the quantity", [](TsxMoneyOperationInfo& A) { A.UnitQuantity = -1; }, false},
    {"the charge", [](TsxMoneyOperationInfo& A) { A.ChargeCurrencySum = 10; }, false},
    {"the commission", [](TsxMoneyOperationInfo& A) { A.CommissCalcType = TsxCommissCalcType::cmtIncluded; }, false},
    {"the tags", [](TsxMoneyOperationInfo& A) { A.TagList = "{E0000000-0000-0000-0000-000000000001};"; }, false},
    {"the category", [](TsxMoneyOperationInfo& A) { A.CategoryID = QUuid(); }, false},
    {"the account", [](TsxMoneyOperationInfo& A) { A.AccountID = sxConstants::BudgetAccountID; }, false},
    {"the holding", [](TsxMoneyOperationInfo& A) { A.PortfolioCategoryID = HoldingID; }, false},
    {"the currency", [](TsxMoneyOperationInfo& A) { A.CurrencyID = Usd; }, false},
    {"the type", [](TsxMoneyOperationInfo& A) { A.OperationType = Type::mtpIncomes; }, false},
    {"the date", [](TsxMoneyOperationInfo& A) { A.OperationDate += 31; }, false},
    {"plan made of a fact", [](TsxMoneyOperationInfo& A) { A.IsPlan = true; }, false},
    {"the receipt", [](TsxMoneyOperationInfo& A) { A.ChequeID = A.OperationID; }, false},
  };
  // The baseline is a rouble cash expense without a holding; each case changes one field of a copy
  // of it.
  const TsxMoneyOperationInfo old = Operation(Type::mtpExpenses);
  for (const auto& t : cases) {
    TsxMoneyOperationInfo changed = old;
    // Each change is a capture-less lambda, which converts to the plain function pointer
    // TsxChange.
    t.Change(changed);
    EXPECT_EQ(TsxOperationLinks::KeepsLinks(old, changed), t.Keeps) << t.Name;
  }
}

// Two records of one operation are the same in every field, or in every field the data file
// keeps (the load counts an operation written twice once by the latter: a record read from the
// file carries no tags of its category, the grid's record may).
TEST(OperationLinks, SameRecordComparesEveryFieldAndTheStoredOnesAllButTheCategorysTags)
{
  using TsxChange = void (*)(TsxMoneyOperationInfo&);
  struct
  {
    const char* Name;
    TsxChange Change;
    bool Same;
    bool SameStored;
  } const cases[] = {
    {"nothing", [](TsxMoneyOperationInfo&) {}, true, true},
    {"the category's tags",
     [](TsxMoneyOperationInfo& A) { A.CategoryTags = "{E0000000-0000-0000-0000-000000000002};"; }, false, true},
    {"the ID", [](TsxMoneyOperationInfo& A) { A.OperationID = QUuid::createUuid(); }, false, false},
    {"the receipt", [](TsxMoneyOperationInfo& A) { A.ChequeID = A.OperationID; }, false, false},
    {"the category", [](TsxMoneyOperationInfo& A) { A.CategoryID = QUuid(); }, false, false},
    {"the holding", [](TsxMoneyOperationInfo& A) { A.PortfolioCategoryID = HoldingID; }, false, false},
    {"the currency", [](TsxMoneyOperationInfo& A) { A.CurrencyID = Usd; }, false, false},
    {"the account", [](TsxMoneyOperationInfo& A) { A.AccountID = sxConstants::BudgetAccountID; }, false, false},
    {"the type", [](TsxMoneyOperationInfo& A) { A.OperationType = Type::mtpIncomes; }, false, false},
    {"the date", [](TsxMoneyOperationInfo& A) { A.OperationDate += 1; }, false, false},
    {"the external ID", [](TsxMoneyOperationInfo& A) { A.ExternalIDInfo = QStringLiteral("bank:1"); }, false, false},
    {"the comment", [](TsxMoneyOperationInfo& A) { A.Comment = QStringLiteral("обед"); }, false, false},
    {"the tags", [](TsxMoneyOperationInfo& A) { A.TagList = "{E0000000-0000-0000-0000-000000000001};"; }, false, false},
    {"the amount", [](TsxMoneyOperationInfo& A) { A.Sum = 90; }, false, false},
    {"the quantity", [](TsxMoneyOperationInfo& A) { A.UnitQuantity = -1; }, false, false},
    {"the price", [](TsxMoneyOperationInfo& A) { A.UnitPrice = 3; }, false, false},
    {"the own amount", [](TsxMoneyOperationInfo& A) { A.CurrencySum = 90; }, false, false},
    {"the rate", [](TsxMoneyOperationInfo& A) { A.CurrencyRate = 2; }, false, false},
    {"the account's amount", [](TsxMoneyOperationInfo& A) { A.AccSum = 90; }, false, false},
    {"the account's rate", [](TsxMoneyOperationInfo& A) { A.AccRate = 0.9; }, false, false},
    {"the holding's amount", [](TsxMoneyOperationInfo& A) { A.TransferSum = 90; }, false, false},
    {"the holding's rate", [](TsxMoneyOperationInfo& A) { A.TransferRate = 2; }, false, false},
    {"the result", [](TsxMoneyOperationInfo& A) { A.InvestResult = 5; }, false, false},
    {"the commission", [](TsxMoneyOperationInfo& A) { A.CommissCurrencySum = 1; }, false, false},
    {"the commission's percent", [](TsxMoneyOperationInfo& A) { A.CommissPercent = 1; }, false, false},
    {"the commission's kind", [](TsxMoneyOperationInfo& A) { A.CommissCalcType = TsxCommissCalcType::cmtIncluded; },
     false, false},
    {"the charge", [](TsxMoneyOperationInfo& A) { A.ChargeCurrencySum = 10; }, false, false},
    {"the order in the day", [](TsxMoneyOperationInfo& A) { A.InternalIndex = 3; }, false, false},
    {"plan made of a fact", [](TsxMoneyOperationInfo& A) { A.IsPlan = true; }, false, false},
  };
  // The same baseline as in KeepsLinks. Here the account's amount and rate do count as a change,
  // unlike for KeepsLinks.
  const TsxMoneyOperationInfo one = Operation(Type::mtpExpenses);
  for (const auto& t : cases) {
    TsxMoneyOperationInfo other = one;
    t.Change(other);
    EXPECT_EQ(TsxOperationLinks::SameRecord(one, other), t.Same) << t.Name;
    // Checked in both orders, so the comparison must be symmetric.
    EXPECT_EQ(TsxOperationLinks::SameRecord(other, one), t.Same) << t.Name;
    // Only the category's tags are ignored by the stored comparison; every other field changed
    // here makes the stored records differ as well.
    EXPECT_EQ(TsxOperationLinks::SameStoredRecord(one, other), t.SameStored) << t.Name;
  }
}

// A holding's income stays in it only without a real account: none, the capitalisation or the
// budget pseudo account; the deposits' tabs take the same rule for their balance.
TEST(OperationLinks, PseudoAccounts)
{
  struct
  {
    const char* Name;
    QUuid Account;
    bool Pseudo;
  } const cases[] = {
    {"no account", QUuid(), true},
    {"the capitalisation account", sxConstants::CapitalizationAccountID, true},
    {"the budget account", sxConstants::BudgetAccountID, true},
    {"a real account", QUuid::createUuid(), false},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(TsxOperationLinks::IsPseudoAccount(t.Account), t.Pseudo) << t.Name;
    TsxMoneyOperationInfo info;
    info.AccountID = t.Account;
    // Flags is called with a default context, so the pseudo-account flag comes from the account ID
    // alone.
    EXPECT_EQ(TsxOperationLinks::Flags(info, TsxOperationLinkContext()).PseudoAccount, t.Pseudo) << t.Name;
  }
}

// Over random operations and contexts: every link names a column of its own grid, a row the
// context resolved, and no (row, column, source) twice, so the binder can apply any list as
// it comes.
TEST(OperationLinks, RandomOperationsGiveApplicableLists)
{
  // A fixed seed makes every run draw the same 5000 operations, so a failing step can be
  // reproduced.
  std::mt19937 random(20251211);
  // The modulo takes the generator's 32-bit output into [0, ACount).
  auto pick = [&random](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
  auto chance = [&pick]() { return pick(2) == 1; };
  const QUuid currencies[] = {Rub, Usd, QUuid()};
  const QUuid accounts[] = {AccountID, sxConstants::CapitalizationAccountID, sxConstants::BudgetAccountID, QUuid()};
  // A row distinct from Category, for group rows that don't coincide with the category.
  char otherRow;
  for (int step = 0; step < 5000; ++step) {
    // Only the first six values of the type enum are drawn; the same pattern casts the commission
    // kind, the category top, the places and the date places.
    TsxMoneyOperationInfo info = Operation(static_cast<Type>(pick(6)));
    info.IsPlan = chance();
    info.AccountID = accounts[pick(4)];
    info.CurrencyID = currencies[pick(3)];
    info.CommissCalcType = static_cast<TsxCommissCalcType>(pick(3));
    info.ChargeCurrencySum = chance() ? 10 : 0;
    if (pick(4) == 0)
      info.ChequeID = info.OperationID;
    TsxOperationLinkContext c = Context(static_cast<TsxCategoryTop>(pick(3)));
    if (chance())
      WithAccount(c, static_cast<Place>(pick(8)), currencies[pick(3)]);
    if (chance())
      WithHolding(c, static_cast<Place>(pick(8)), currencies[pick(3)]);
    // The group row is left as set by WithAccount, or made to share the category's row, or given
    // its own distinct row.
    if (chance())
      c.AccountGroupCategory = chance() ? c.Category : &otherRow;
    c.InvestResultCategory = chance() ? &IncomeRow : nullptr;
    c.HoldingForcesIncome = chance();
    c.HoldingCountsUnits = chance();
    c.CategoryUnderMovement = chance();
    c.InvestTagRowAllowed = chance();
    c.CategoryTagRowsAllowed = chance();
    c.TagCount = pick(3);
    c.MoneyDatePlace = static_cast<TsxDatePlace>(pick(3));
    c.PortfolioDatePlace = static_cast<TsxDatePlace>(pick(3));
    c.SameDayBringIn = chance();

    const TsxOperationLinkList links = TsxOperationLinks::Links(info, c);
    for (std::size_t i = 0; i < links.size(); ++i) {
      const TsxOperationLink& link = links[i];
      const std::string text = TsxOperationLinks::ToString(link);
      // The period columns are allowed in both the money control and the portfolio.
      const bool periodColumn = link.Column == LC::lcPeriodPlan || link.Column == LC::lcPeriodFact;
      switch (link.Grid) {
      case TsxLinkGrid::lgMoneyControl:
        EXPECT_TRUE(periodColumn || link.Column == LC::lcIncomingTotals || link.Column == LC::lcIncomingTotalsPlan)
          << text;
        break;
      case TsxLinkGrid::lgPortfolio:
        EXPECT_TRUE(periodColumn || TsxOperationLinks::PortfolioColumn(link.Column)) << text;
        break;
      case TsxLinkGrid::lgTagsControl: EXPECT_EQ(link.Column, LC::lcOpsTotals) << text; break;
      }
      // Rows listed before lrInvestTagRow are resolved from the context and must resolve to a
      // non-null identity. Rows after it are tag rows, whose tag index must be below TagCount;
      // lrInvestTagRow itself is exempt from both checks.
      if (link.Row < R::lrInvestTagRow) {
        EXPECT_NE(TsxOperationLinks::IdentityOf(link.Row, c), nullptr) << text;
      } else if (link.Row != R::lrInvestTagRow) {
        EXPECT_LT(link.Tag, c.TagCount) << text;
      }
      for (std::size_t j = 0; j < i; ++j) {
        const TsxOperationLink& earlier = links[j];
        // Two links target the same row when they have the same row and tag, or when different row
        // kinds resolve to the same non-null identity, as the category and the group row do when
        // they share KRow.
        const TsxLinkRowIdentity identity = TsxOperationLinks::IdentityOf(link.Row, c);
        const bool sameRow = (earlier.Row == link.Row && earlier.Tag == link.Tag) ||
                             (identity && identity == TsxOperationLinks::IdentityOf(earlier.Row, c));
        // Each link is compared with all earlier ones, so a list of n links makes n(n−1)/2 checks.
        // A duplicate needs the same row, grid, column and source.
        EXPECT_FALSE(sameRow && earlier.Grid == link.Grid && earlier.Column == link.Column &&
                     earlier.Source == link.Source)
          << "twice: " << text;
      }
    }
    // Stops at the first step with a failure and reports its index, so a broken rule does not
    // flood the output with thousands of messages.
    if (HasFailure()) {
      ADD_FAILURE() << "at step " << step;
      return;
    }
  }
}
