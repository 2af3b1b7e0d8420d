#pragma once
// An independent model of what the tabs of single holdings show: a deposit's balance at the end
// of every month and its money brought in and interest by month (plan and fact), a loan's debt
// by month with what was received, charged and repaid, and an account's balance day by day. It
// folds the operation records with plain maps and loops and shares no code with the grids, the
// formula graph, the portfolio or the tabs, so a test that compares the two catches a fault in
// either.
//
// Amounts are in the holding's own currency (the main one unless said otherwise), each
// operation with its rate into the main currency. A loan here has no calculated interest: the
// interest part of a repayment is charged as it is paid, so the debt is the money received
// less the principal repaid.

#include <QUuid>

#include <array>
#include <vector>

namespace sxModel {

enum class TsxHoldingMove
{
  Income,   // into the account, from outside
  Expense,  // out of the account
  BringIn,  // from the account into the deposit
  TakeOut,  // from the deposit back into the account; its amount is negative, as it is stored
  Interest, // interest of the deposit: kept in it (no account, or the capitalisation one), or
            // paid into the account it names (see InterestKept)
  Receive,  // money received from the loan into the account
  Repay     // a repayment of the loan from the account; negative, its interest part (Charge) positive
};

struct TsxHoldingOperation
{
  QUuid ID;
  TsxHoldingMove Move = TsxHoldingMove::Expense;
  QUuid Account; // for interest: empty or the capitalisation account when it is kept
  QUuid Holding; // the deposit or the loan; empty for incomes and expenses
  int Year = 0, Month = 0, Day = 0;
  bool Plan = false;
  double Sum = 0;
  double Charge = 0; // a repayment's interest part
  double Rate = 1;   // units of the main currency per unit of Sum and Charge
};

// A row of a tab's grid: the year's opening figure, each month and the year, plan and fact.
struct TsxMonthRow
{
  double Opening = 0, OpeningPlan = 0;
  std::array<double, 12> Fact{}, Plan{};
  double Year = 0, YearPlan = 0;
};

// The deposit's tab: "Остаток" (the balance at each month's end and at the year's end, opening
// with the balance the year starts with), "Пополнение" (money brought in less money taken out)
// and "Проценты" (all the interest, kept or paid out). The balance counts only the interest
// kept in the deposit.
struct TsxDepositTabFigures
{
  TsxMonthRow Rests, Deposits, Interest;
};

TsxDepositTabFigures FoldDeposit(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ADeposit, int AYear);

// --- interest paid out of a deposit ---------------------------------------------------------

// Whether the interest AOp stays in its deposit: booked on no account or on the capitalisation
// one ("Причислить к сумме депозита"). Interest paid to a real account leaves the deposit and
// comes into that account.
bool InterestKept(const TsxHoldingOperation& AOp);

// The deposit's balance (facts only) at the end of each year from AFirstYear to ALastYear: the
// all-years view of its tab, one period a year.
std::vector<double> FoldDepositYears(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ADeposit,
                                     int AFirstYear, int ALastYear);

// The loan's tab: what each month received ("Сумма кредита" under the increase), charged
// ("Проценты" under the increase), repaid of the principal and of the interest, plan and
// fact; the debt at the start of the year and at each month's end (the chart's fact line).
// A repayment without an interest part made on a day money was received, in the same column,
// lowers the money received instead.
struct TsxLoanTabFigures
{
  TsxMonthRow Received, Charged, PrincipalRepaid, InterestRepaid;
  double Opening = 0;
  std::array<double, 12> Debt{};
};

TsxLoanTabFigures FoldLoan(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& ALoan, int AYear);

// The main table's row of the loans' expenses: the interest part of every repayment of the
// year, of any loan, in the main currency, by month.
TsxMonthRow FoldLoanInterestExpenses(const std::vector<TsxHoldingOperation>& AOperations, int AYear);

// The rate of an operation as its record gives it: the rate kept; for a record kept without one
// (0), 1 when the operation is in the main currency (or names none), else its amount in the main
// currency over its own (0 when that gives no rate).
double RecordRate(double AKeptRate, bool AInMainCurrency, double ASum, double AOwnSum);

// The account's balance at the end of each day of the year AYear (index 0: 1 January), from
// every fact of it up to that day, the years before included.
std::vector<double> FoldAccountDays(const std::vector<TsxHoldingOperation>& AOperations, const QUuid& AAccount,
                                    int AYear);

} // namespace sxModel
