// How far a loan repayment with an interest part moves the loan's debt, in the shown years' list
// and in the list of a past year, worked out from the cells the operation is registered with and
// what those cells hold: the principal in the loan's own terms, whether or not the operation's
// currency bears the loan's currency's name.

#include "pages/sxHistoryOperationLinks.h"

#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxOperationLinks.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Col = TsxMoneyOperationsColumn;
using LC = TsxLinkColumn;
using Place = TsxPortfolioPlace;
using VA = TsxValueAggregation;

// Identities of the resolved rows: only their (distinct) addresses matter.
char KRow;
char GRow;
char ARow;
char HRow;
char ExpensesLoansRow;

const QUuid Rub = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000643}"));
const QUuid Usd = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000840}"));

// What the operation's cell holds, as the operations list writes it.
double CellValue(const TsxMoneyOperationInfo& AInfo, Col AColumn)
{
  switch (AColumn) {
  case Col::FactSumms:
  case Col::PlanSumms: return AInfo.Sum;
  case Col::CurrencySums: return AInfo.CurrencySum;
  case Col::AccFactSumms:
  case Col::AccPlanSumms: return AInfo.AccSum;
  case Col::TransferFactSums:
  case Col::TransferPlanSums: return AInfo.TransferSum;
  case Col::ChargeCurrencySums: return AInfo.ChargeCurrencySum;
  case Col::ChargeSums: return AInfo.ChargeCurrencySum * AInfo.CurrencyRate;
  case Col::AccChargeSums: return AInfo.ChargeCurrencySum * AInfo.AccRate;
  case Col::TransferChargeSums: return sxTransferChargeSum(AInfo);
  case Col::CommissCurrencySums: return AInfo.CommissCurrencySum;
  case Col::CommissSums: return AInfo.CommissCurrencySum * AInfo.CurrencyRate;
  case Col::AccCommissSums: return AInfo.CommissCurrencySum * AInfo.AccRate;
  case Col::TransferCommissSums: return AInfo.CommissCurrencySum * AInfo.TransferRate;
  default: break;
  }
  ADD_FAILURE() << "no value for "
                << TsxMoneyOperationsGridColumns::ColumnCode(static_cast<int>(AColumn)).toStdString();
  return 0;
}

// The change of the loan's position (its debt, negative) the links make.
double DebtMove(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkList& ALinks)
{
  double result = 0;
  for (const TsxOperationLink& link : ALinks) {
    const bool rests = link.Column == LC::lcPeriodFact || link.Column == LC::lcPeriodPlan ||
                       link.Column == LC::lcIncoming_Rests || link.Column == LC::lcIncoming_RestsPlan;
    if (link.Row != TsxLinkRow::lrHolding || !rests)
      continue;
    if (link.Kind == VA::vaAdd)
      result += CellValue(AInfo, link.Source);
    else if (link.Kind == VA::vaSubstract)
      result -= CellValue(AInfo, link.Source);
  }
  return result;
}

struct TsxDebtCase
{
  const char* Name;
  QUuid Main;
  QUuid Loan;
  QUuid Account;
  QUuid Operation;
  double TransferSum; // what the operation keeps for the loan, in the loan's currency
  double TransferRate;
  bool Plan;
  double Commission; // included: it adds to the debt
  double Expected;
};

} // namespace

// 141 $ paid from the wallet at 88, 5 $ of it interest: 12 408 to the loan, 440 of it interest.
TEST(LoanDebtLinks, RepaymentTakesThePrincipalKeptForTheLoanOffTheDebt)
{
  const TsxDebtCase cases[] = {
    {"a rouble loan repaid in dollars from the rouble wallet", Rub, Rub, Rub, Usd, -12408, 88, false, 0, -11968},
    // The roubles named dollars keep their numbers: the loan still takes its 12 408.
    {"the same once the roubles are named dollars", Usd, Usd, Usd, Usd, -12408, 88, false, 0, -11968},
    {"the same as a plan", Usd, Usd, Usd, Usd, -12408, 88, true, 0, -11968},
    {"the same with a commission of 1 $ included", Usd, Usd, Usd, Usd, -12408, 88, false, 1, -11968 + 88},
    {"the same from a wallet still in roubles", Usd, Usd, Rub, Usd, -12408, 88, false, 0, -11968},
    // Kept in the operation's own currency, the loan moves by the operation's own amount.
    {"a dollar loan repaid in dollars from the rouble wallet", Rub, Usd, Rub, Usd, -141, 1, false, 0, -136},
    {"a dollar loan repaid in dollars with a commission of 1 $ included", Rub, Usd, Rub, Usd, -141, 1, false, 1, -135},
    {"a dollar loan repaid in dollars, of a file keeping no amount for the loan", Rub, Usd, Rub, Usd, 0, 0, false, 0,
     -136},
  };
  for (const TsxDebtCase& c : cases) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
    info.CategoryID = QUuid::fromString(QStringLiteral("{D0000000-0000-0000-0000-000000000001}"));
    info.AccountID = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}"));
    info.PortfolioCategoryID = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
    info.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
    info.OperationDate = 45731; // 15.03.2025
    info.IsPlan = c.Plan;
    info.CurrencyID = c.Operation;
    info.CurrencySum = -141;
    info.Sum = info.AccSum = -12408;
    info.CurrencyRate = info.AccRate = 88;
    info.TransferSum = c.TransferSum;
    info.TransferRate = c.TransferRate;
    info.ChargeCurrencySum = 5;
    if (c.Commission != 0) {
      info.CommissCalcType = TsxCommissCalcType::cmtIncluded;
      info.CommissCurrencySum = c.Commission;
    }

    TsxOperationLinkContext context;
    context.Category = &KRow;
    context.ExpensesLoans = &ExpensesLoansRow;
    context.MainCurrencyID = c.Main;
    context.Account = &ARow;
    context.AccountGroupCategory = &GRow;
    context.AccountPlace = Place::ppCash;
    context.AccountCurrencyID = c.Account;
    context.Holding = &HRow;
    context.HoldingPlace = Place::ppLoan;
    context.HoldingCurrencyID = c.Loan;
    EXPECT_NEAR(DebtMove(info, TsxOperationLinks::Links(info, context)), c.Expected, 1e-9)
      << c.Name << ", in the shown years";
    context.PortfolioDatePlace = TsxDatePlace::dpBefore;
    context.MoneyDatePlace = TsxDatePlace::dpBefore;
    EXPECT_NEAR(DebtMove(info, TsxHistoryOperationLinks::Links(info, context, false)), c.Expected, 1e-9)
      << c.Name << ", in a past year";
  }
}
