#pragma once
// An independent model of the money figures: it folds a list of operation records into what the
// user sees (the category rows of the main table by month, year and all years, the groups,
// "Доходы", "Расходы" and the saldo; the movement rows "Движение по счетам" with their groups and
// kinds; each account's money in, out and balance; each tag's count
// and sums; the month rows of the operations list) with plain maps and loops, from the records
// and a description of the rows alone. It shares no code with the grids, the formula graph or
// the binder, so a test that compares the two catches a fault in either.
//
// Amounts are in the main currency throughout: an operation's amount is the same in its own
// currency, in its account's and in its holding's, until a change of the main currency converts
// it (Converted). Left out: the tag and asset rows under a group (another breakdown of the
// group), loans, the figures of commissions and charges (FeeSums gives one operation's own
// sums of them), the other years' totals a data file keeps, and the portfolio after a
// conversion.

#include <QUuid>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace sxModel {

enum class TsxModelType
{
  Income,   // into an account, counted under "Доходы"
  Expense,  // out of an account, counted under "Расходы"
  Transfer, // from the account into the holding (a position grows)
  Withdraw  // from the holding back into the account; its amount is negative, as it is stored
};

// One operation as its record says it.
struct TsxModelOperation
{
  QUuid ID;
  QUuid Cheque;   // the head of a cheque has its own ID here; its items the head's
  QUuid Category; // a row of the main table (incomes, expenses) or of the movement rows
  QUuid Account;
  QUuid Holding; // empty for most incomes and expenses
  TsxModelType Type = TsxModelType::Expense;
  int Year = 0, Month = 0, Day = 0;
  bool Plan = false;
  double Sum = 0; // in the main currency
  // Its amount in its own currency (the main currency it was booked in) and the units of the
  // main currency per unit of its own; set by a change of the main currency.
  double OwnSum = 0, Rate = 1;
  bool Converted = false;
  std::vector<QUuid> Tags;

  bool IsChequeHead() const { return !Cheque.isNull() && Cheque == ID; }
};

// What the model knows of the rows.
struct TsxModelChart
{
  QUuid Incomes, Expenses;        // the two top groups
  std::map<QUuid, QUuid> Parents; // every category under them, to its parent (a group or a top group)
  std::set<QUuid> Accounts;       // holdings under the current accounts (cash, bank)
  std::set<QUuid> Investments;    // holdings under the investments (deposits, realty, ...)
  std::set<QUuid> Tags;
  // The movement rows: "Движение по счетам" and every group and kind under it, to its parent;
  // and the kind each account and holding moves under (cash under "Наличные", a deposit under
  // "Депозиты").
  QUuid Movement;
  std::map<QUuid, QUuid> MovementParents;
  std::map<QUuid, QUuid> MovementKinds;
};

// A row of the main table: plan and fact of each month of the year shown, the year ("Итого")
// and all years ("По всем годам").
struct TsxModelRow
{
  std::array<double, 12> Fact{}, Plan{};
  double YearFact = 0, YearPlan = 0, AllYearsFact = 0, AllYearsPlan = 0;

  void Add(int AMonth, bool APlan, double ASum);
  // An amount of a year not shown: only "По всем годам" takes it.
  void AddOtherYear(bool APlan, double ASum);
  void Subtract(const TsxModelRow& AOther);
  void AddRow(const TsxModelRow& AOther);
};

// An account or holding of the portfolio: money brought in and taken out in the year shown,
// fact and plan, and the position (balance) with every fact of the year and before it.
struct TsxModelAccount
{
  double In = 0, Out = 0, InPlan = 0, OutPlan = 0, Balance = 0;
};

// A tag: how many operations carry it and the amount of the facts among them, in the year
// shown and in all years. The year's count takes the incomes and expenses (their plans too);
// the all-years count every operation that carries the tag (a transfer, a cheque's head too).
struct TsxModelTag
{
  int Count = 0, AllYearsCount = 0;
  double Sum = 0, AllYearsSum = 0;
};

struct TsxModelFigures
{
  // Every category and group (the top groups included) with all that lies under it.
  std::map<QUuid, TsxModelRow> Categories;
  // A group's own operations: its catch-all row "Прочее".
  std::map<QUuid, TsxModelRow> Others;
  TsxModelRow Saldo;
  // The movement rows, "Движение по счетам" included, each with all that lies under it: an
  // account's money in (an income, a withdrawal into it) adds, its money out (an expense, a
  // transfer out of it) subtracts, and a transfer or withdrawal adds its amount to the kind
  // its category names (a group names the kind of the holding). When the account's kind is
  // the category's, the operation counts there once, as the category's.
  std::map<QUuid, TsxModelRow> Movement;
  std::map<QUuid, TsxModelAccount> Accounts;
  std::map<QUuid, TsxModelTag> Tags;
  // The operations list's month rows: the month's saldo, fact and plan.
  std::array<double, 12> MonthFact{}, MonthPlan{};
};

// The operations after the main currency changed and the amounts were converted at ARate units
// of the new currency per unit of the old. Each operation keeps its own currency and amount:
// when the new main currency is its own (AToOwnCurrency) its amount is its own again; else its
// rate is multiplied by ARate (rounded to ten decimals) and its amount is its own amount at that
// rate, rounded once to two decimals, half to even (to four when two leave nothing of it).
std::vector<TsxModelOperation> Converted(std::vector<TsxModelOperation> AOperations, double ARate, bool AToOwnCurrency);

// An operation's commission and charge, each in the operation's own currency, and the rates of
// its account's currency and of its transfer.
struct TsxModelFees
{
  bool Commissioned = false; // a commission is worked out (by either way): without one it is none
  double Commission = 0, Charge = 0, AccRate = 0, TransferRate = 0;
};

// The sums an operation keeps of them: the commission and the charge in the account's currency
// and the commission of the transfer.
struct TsxModelFeeSums
{
  double AccCommission = 0, AccCharge = 0, TransferCommission = 0;
};

TsxModelFeeSums FeeSums(const TsxModelFees& AFees);

// The figures of AOperations with the year AYear shown.
TsxModelFigures Fold(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations, int AYear);

} // namespace sxModel
