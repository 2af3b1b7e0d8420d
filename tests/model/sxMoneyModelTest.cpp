// The model's own rules on small hand-made cases: what a reviewer checks the model against.

#include "sxMoneyModel.h"

#include <gtest/gtest.h>

using namespace sxModel;

namespace {

QUuid Id(int AIndex)
{
  return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(AIndex, 12, 10, QLatin1Char('0')));
}

const QUuid cIncomes = Id(1), cExpenses = Id(2), cFood = Id(3), cBread = Id(4), cJob = Id(5);
const QUuid cCash = Id(10), cBank = Id(11), cDeposit = Id(12), cTag = Id(20), cMovement = Id(30);

TsxModelChart Chart()
{
  TsxModelChart chart;
  chart.Incomes = cIncomes;
  chart.Expenses = cExpenses;
  chart.Parents = {{cFood, cExpenses}, {cBread, cFood}, {cJob, cIncomes}};
  chart.Accounts = {cCash, cBank};
  chart.Investments = {cDeposit};
  chart.Tags = {cTag};
  return chart;
}

TsxModelOperation Op(TsxModelType AType, const QUuid& ACategory, double ASum, int AMonth, bool APlan = false)
{
  TsxModelOperation op;
  op.ID = QUuid::createUuid();
  op.Type = AType;
  op.Category = ACategory;
  op.Account = cCash;
  op.Year = 2025;
  op.Month = AMonth;
  op.Day = 10;
  op.Plan = APlan;
  op.Sum = ASum;
  return op;
}

} // namespace

TEST(MoneyModel, ATaggedExpenseCountsOnceInItsGroupTheExpensesTheSaldoAndTheTag)
{
  TsxModelOperation bread = Op(TsxModelType::Expense, cBread, 100, 3);
  bread.Tags = {cTag, cTag}; // a tag named twice is one tag
  const TsxModelFigures f = Fold(Chart(), {bread, Op(TsxModelType::Income, cJob, 300, 3)}, 2025);
  EXPECT_EQ(f.Categories.at(cBread).Fact[2], 100);
  EXPECT_EQ(f.Categories.at(cFood).YearFact, 100);
  EXPECT_EQ(f.Others.at(cFood).YearFact, 0); // nothing booked on the group itself
  EXPECT_EQ(f.Categories.at(cExpenses).AllYearsFact, 100);
  EXPECT_EQ(f.Saldo.Fact[2], 200);
  EXPECT_EQ(f.MonthFact[2], 200);
  EXPECT_EQ(f.Tags.at(cTag).Count, 1);
  EXPECT_EQ(f.Tags.at(cTag).Sum, 100);
  EXPECT_EQ(f.Accounts.at(cCash).Balance, 200);
}

TEST(MoneyModel, APlanAndItsFactCountEachInTheirColumnAndTheFactAloneInTheTagSum)
{
  TsxModelOperation plan = Op(TsxModelType::Expense, cFood, 500, 4, true);
  TsxModelOperation fact = Op(TsxModelType::Expense, cFood, 120, 4);
  plan.Tags = fact.Tags = {cTag};
  const TsxModelFigures f = Fold(Chart(), {plan, fact}, 2025);
  EXPECT_EQ(f.Categories.at(cFood).Plan[3], 500);
  EXPECT_EQ(f.Categories.at(cFood).Fact[3], 120);
  EXPECT_EQ(f.Others.at(cFood).YearPlan, 500);
  EXPECT_EQ(f.Saldo.YearPlan, -500);
  EXPECT_EQ(f.MonthPlan[3], -500);
  EXPECT_EQ(f.Tags.at(cTag).Count, 2);
  EXPECT_EQ(f.Tags.at(cTag).Sum, 120);
  EXPECT_EQ(f.Accounts.at(cCash).OutPlan, 500);
  EXPECT_EQ(f.Accounts.at(cCash).Out, 120);
  EXPECT_EQ(f.Accounts.at(cCash).Balance, -120);
}

TEST(MoneyModel, AChequeHeadCountsOnlyInItsTagsCountItsItemsCountInFull)
{
  TsxModelOperation head = Op(TsxModelType::Expense, cExpenses, 70, 5);
  head.Cheque = head.ID;
  TsxModelOperation item = Op(TsxModelType::Expense, cBread, 70, 5);
  item.Cheque = head.ID;
  head.Tags = item.Tags = {cTag};
  const TsxModelFigures f = Fold(Chart(), {head, item}, 2025);
  EXPECT_EQ(f.Categories.at(cExpenses).YearFact, 70);
  EXPECT_EQ(f.Accounts.at(cCash).Out, 70);
  EXPECT_EQ(f.Tags.at(cTag).Count, 1);
  EXPECT_EQ(f.Tags.at(cTag).AllYearsCount, 2);
  EXPECT_EQ(f.Tags.at(cTag).Sum, 70);
}

TEST(MoneyModel, TransfersMoveMoneyBetweenAccountsAndLeaveTheTableAlone)
{
  TsxModelOperation toBank = Op(TsxModelType::Transfer, cMovement, 40, 6);
  toBank.Holding = cBank;
  TsxModelOperation toDeposit = Op(TsxModelType::Transfer, cMovement, 100, 6);
  toDeposit.Holding = cDeposit;
  TsxModelOperation back = Op(TsxModelType::Withdraw, cMovement, -30, 7);
  back.Holding = cDeposit;
  back.Tags = {cTag};
  TsxModelOperation earlier = Op(TsxModelType::Income, cJob, 1000, 12);
  earlier.Year = 2024;
  TsxModelOperation later = Op(TsxModelType::Income, cJob, 5, 1);
  later.Year = 2026;
  const TsxModelFigures f = Fold(Chart(), {toBank, toDeposit, back, earlier, later}, 2025);
  // The other years' incomes count in "По всем годам" only, the transfers nowhere.
  EXPECT_EQ(f.Saldo.YearFact, 0);
  EXPECT_EQ(f.Saldo.AllYearsFact, 1000 + 5);
  EXPECT_EQ(f.Accounts.at(cCash).Out, 140);
  EXPECT_EQ(f.Accounts.at(cCash).In, 30);
  EXPECT_EQ(f.Accounts.at(cCash).Balance, 1000 - 140 + 30); // the year before carries in, the year after not
  EXPECT_EQ(f.Accounts.at(cBank).In, 40);
  EXPECT_EQ(f.Accounts.at(cDeposit).In, 100);
  EXPECT_EQ(f.Accounts.at(cDeposit).Out, 30);
  EXPECT_EQ(f.Accounts.at(cDeposit).Balance, 70);
  EXPECT_EQ(f.Tags.at(cTag).Count, 0);
  EXPECT_EQ(f.Tags.at(cTag).AllYearsCount, 1);
  EXPECT_EQ(f.Tags.at(cTag).Sum, 0);
}

// The movement rows: money into an account adds on its kind, money out subtracts; a transfer
// adds on the kind its category names (a group: the holding's kind); an operation whose
// account's kind is its category counts there once; every group sums its kinds and each
// row's year is the sum of its months.
TEST(MoneyModel, TheMovementRowsFollowTheAccountsAndTheTransfers)
{
  const QUuid investments = Id(31), deposits = Id(32), currents = Id(33), cash = Id(34), bank = Id(35);
  TsxModelChart chart = Chart();
  chart.Movement = cMovement;
  chart.MovementParents = {
    {investments, cMovement}, {deposits, investments}, {currents, cMovement}, {cash, currents}, {bank, currents}};
  chart.MovementKinds = {{cCash, cash}, {cBank, bank}, {cDeposit, deposits}};
  TsxModelOperation toDeposit = Op(TsxModelType::Transfer, investments, 70, 12);
  toDeposit.Holding = cDeposit;
  TsxModelOperation back = Op(TsxModelType::Withdraw, investments, -20, 12);
  back.Holding = cDeposit;
  back.Account = cBank;
  TsxModelOperation toCash = Op(TsxModelType::Transfer, cash, 30, 12); // the account's own kind
  toCash.Holding = cBank;
  TsxModelOperation bread = Op(TsxModelType::Expense, cBread, 5, 11);
  bread.Account = cBank;
  const TsxModelFigures f = Fold(chart,
                                 {Op(TsxModelType::Income, cJob, 800, 12),
                                  Op(TsxModelType::Income, cJob, 850, 12, true), bread, toDeposit, back, toCash},
                                 2025);
  EXPECT_EQ(f.Movement.at(cash).Fact[11], 800 - 70 + 30);
  EXPECT_EQ(f.Movement.at(cash).Plan[11], 850);
  EXPECT_EQ(f.Movement.at(bank).Fact[11], 20);
  EXPECT_EQ(f.Movement.at(bank).Fact[10], -5);
  EXPECT_EQ(f.Movement.at(deposits).Fact[11], 50);
  EXPECT_EQ(f.Movement.at(investments).YearFact, 50);
  EXPECT_EQ(f.Movement.at(currents).YearFact, 760 + 20 - 5);
  EXPECT_EQ(f.Movement.at(cMovement).Fact[11], 760 + 20 + 50);
  EXPECT_EQ(f.Movement.at(cMovement).YearFact, 760 + 20 + 50 - 5);
  EXPECT_EQ(f.Movement.at(cMovement).YearPlan, 850);
  EXPECT_EQ(f.Movement.at(cMovement).AllYearsFact, f.Movement.at(cMovement).YearFact);
}

// A conversion keeps each operation's own amount: the main-currency amount is the own amount at
// the product of the rates, rounded once (to four decimals when two leave nothing); back in the
// own currency it is the own amount again, whatever was rounded on the way.
TEST(MoneyModel, AConversionRoundsEachAmountOnceFromItsOwnAmount)
{
  struct TsxCase
  {
    double Own, Rate, Converted;
  };
  const TsxCase cases[] = {{80000, 0.0125, 1000}, {5250, 0.0125, 65.62}, {0.25, 0.0125, 0.0031}, {0, 0.0125, 0}};
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Own);
    const std::vector<TsxModelOperation> usd = Converted({Op(TsxModelType::Expense, cFood, c.Own, 3)}, c.Rate, false);
    EXPECT_DOUBLE_EQ(usd[0].Sum, c.Converted);
    EXPECT_DOUBLE_EQ(usd[0].OwnSum, c.Own);
    EXPECT_DOUBLE_EQ(Converted(usd, 80, true)[0].Sum, c.Own);
  }
}
