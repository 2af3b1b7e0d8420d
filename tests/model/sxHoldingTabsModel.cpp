#include "sxHoldingTabsModel.h"

#include <QDate>

namespace sxModel {

namespace {

using Move = TsxHoldingMove;

double& Cell(TsxMonthRow& ARow, const TsxHoldingOperation& AOp)
{
  return (AOp.Plan ? ARow.Plan : ARow.Fact)[static_cast<std::size_t>(AOp.Month - 1)];
}

void SumYear(TsxMonthRow& ARow)
{
  ARow.Year = ARow.YearPlan = 0;
  for (std::size_t m = 0; m < 12; ++m) {
    ARow.Year += ARow.Fact[m];
    ARow.YearPlan += ARow.Plan[m];
  }
}

} // namespace

TsxDepositTabFigures FoldDeposit(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ADeposit, int AYear)
{
  TsxDepositTabFigures result;
  TsxMonthRow paidOut; // interest paid into an account: shown, but not in the balance
  for (const TsxHoldingOperation& op : AOperations) {
    if (op.Holding != ADeposit || op.Year > AYear)
      continue;
    const bool deposits = op.Move == Move::BringIn || op.Move == Move::TakeOut;
    if (!deposits && op.Move != Move::Interest)
      continue;
    if (op.Year < AYear) {
      // The years before open this one: their facts with the balance, the interest kept
      // included; their plans with the plans' balance, which the plan line starts from.
      if (deposits || InterestKept(op))
        (op.Plan ? result.Deposits.OpeningPlan : result.Deposits.Opening) += op.Sum;
      continue;
    }
    Cell(deposits ? result.Deposits : result.Interest, op) += op.Sum;
    if (!deposits && !InterestKept(op))
      Cell(paidOut, op) += op.Sum;
  }
  SumYear(result.Deposits);
  SumYear(result.Interest);
  // The balance at each month's end: the opening balance and every movement up to it.
  TsxMonthRow& rests = result.Rests;
  rests.Opening = result.Deposits.Opening;
  rests.OpeningPlan = result.Deposits.OpeningPlan;
  double fact = rests.Opening;
  double plan = rests.OpeningPlan;
  for (std::size_t m = 0; m < 12; ++m) {
    fact += result.Deposits.Fact[m] + result.Interest.Fact[m] - paidOut.Fact[m];
    plan += result.Deposits.Plan[m] + result.Interest.Plan[m] - paidOut.Plan[m];
    rests.Fact[m] = fact;
    rests.Plan[m] = plan;
  }
  rests.Year = fact;
  rests.YearPlan = plan;
  return result;
}

TsxLoanTabFigures FoldLoan(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ALoan, int AYear)
{
  TsxLoanTabFigures result;
  auto receivedOn = [&](const TsxHoldingOperation& ARepayment) {
    for (const TsxHoldingOperation& op : AOperations)
      if (op.Holding == ALoan && op.Move == Move::Receive && op.Sum > 0 && op.Plan == ARepayment.Plan &&
          op.Year == ARepayment.Year && op.Month == ARepayment.Month && op.Day == ARepayment.Day)
        return true;
    return false;
  };
  for (const TsxHoldingOperation& op : AOperations) {
    if (op.Holding != ALoan || op.Year > AYear || (op.Move != Move::Receive && op.Move != Move::Repay))
      continue;
    if (op.Year < AYear) {
      // The debt the year opens with: the facts of the years before.
      if (!op.Plan)
        result.Opening += op.Move == Move::Receive ? op.Sum : op.Sum + op.Charge;
      continue;
    }
    if (op.Sum == 0 && op.Charge == 0)
      continue;
    if (op.Move == Move::Receive) {
      Cell(result.Received, op) += op.Sum;
    } else if (op.Charge == 0 && receivedOn(op)) {
      // Money paid back the day it came lowers what was received.
      Cell(result.Received, op) += op.Sum;
    } else {
      Cell(result.PrincipalRepaid, op) += -op.Sum - op.Charge;
      Cell(result.InterestRepaid, op) += op.Charge;
      // Without a calculated interest, the interest is charged as it is paid.
      Cell(result.Charged, op) += op.Charge;
    }
  }
  for (TsxMonthRow* row : {&result.Received, &result.Charged, &result.PrincipalRepaid, &result.InterestRepaid})
    SumYear(*row);
  double debt = result.Opening;
  for (std::size_t m = 0; m < 12; ++m) {
    debt +=
      result.Received.Fact[m] + result.Charged.Fact[m] - result.PrincipalRepaid.Fact[m] - result.InterestRepaid.Fact[m];
    result.Debt[m] = debt;
  }
  return result;
}

TsxMonthRow FoldLoanInterestExpenses(const std::vector<TsxHoldingOperation>& AOperations, int AYear)
{
  TsxMonthRow result;
  for (const TsxHoldingOperation& op : AOperations)
    if (op.Move == Move::Repay && op.Year == AYear)
      Cell(result, op) += op.Charge * op.Rate;
  SumYear(result);
  return result;
}

double RecordRate(double AKeptRate, bool AInMainCurrency, double ASum, double AOwnSum)
{
  if (AKeptRate > 0)
    return AKeptRate;
  if (AInMainCurrency)
    return 1;
  const double rate = AOwnSum == 0 ? 0 : ASum / AOwnSum;
  return rate > 0 ? rate : 0;
}

std::vector<double> FoldAccountDays(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& AAccount,
                                    int AYear)
{
  const QDate first(AYear, 1, 1);
  std::vector<double> result(static_cast<std::size_t>(first.daysInYear()), 0.0);
  double opening = 0;
  std::vector<double> moves(result.size(), 0.0);
  for (const TsxHoldingOperation& op : AOperations) {
    if (op.Plan || op.Account != AAccount || op.Year > AYear)
      continue;
    double change = 0;
    switch (op.Move) {
    case Move::Income:
    case Move::Interest: // paid into this account
    case Move::Receive:
    case Move::Repay: change = op.Sum; break; // a repayment is stored negative
    case Move::Expense:
    case Move::BringIn:
    case Move::TakeOut: change = -op.Sum; break; // money taken out is stored negative
    }
    if (op.Year < AYear)
      opening += change;
    else
      moves[static_cast<std::size_t>(first.daysTo(QDate(op.Year, op.Month, op.Day)))] += change;
  }
  double balance = opening;
  for (std::size_t d = 0; d < result.size(); ++d) {
    balance += moves[d];
    result[d] = balance;
  }
  return result;
}

// --- interest paid out of a deposit ---------------------------------------------------------

bool InterestKept(const TsxHoldingOperation& AOp)
{
  // The account a file names for "Причислить к сумме депозита".
  static const QUuid capitalisation = QUuid::fromString(QStringLiteral("{52D93477-EA25-4F6B-BDAE-8E16609F6C20}"));
  return AOp.Account.isNull() || AOp.Account == capitalisation;
}

std::vector<double> FoldDepositYears(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ADeposit,
                                     int AFirstYear, int ALastYear)
{
  std::vector<double> result;
  for (int year = AFirstYear; year <= ALastYear; ++year) {
    double balance = 0;
    for (const TsxHoldingOperation& op : AOperations) {
      if (op.Plan || op.Holding != ADeposit || op.Year > year)
        continue;
      const bool deposits = op.Move == Move::BringIn || op.Move == Move::TakeOut;
      if (deposits || (op.Move == Move::Interest && InterestKept(op)))
        balance += op.Sum;
    }
    result.push_back(balance);
  }
  return result;
}

} // namespace sxModel
