// The deposit grid: the deposit's money brought in ("Пополнение") and interest ("Проценты") per
// period and its balance at each period's end ("Остаток"), against a hand computation and
// against the portfolio's own figures for the same deposit (its rest at the end of every period,
// its money brought in and out, its interest).

#include "pages/sxDepositGrid.h"

#include "sxBoundGrids.h"

namespace {

using namespace sxBindingTest;

class DepositGridTest : public OperationBindingTest
{
protected:
  void SetUp() override
  {
    OperationBindingTest::SetUp();
    Grid = TsxCustomGrid::Create<TsxDepositGrid>(FParent.get());
    Grid->SetPeriodController(&FPeriod);
    Grid->SetPlanController(&FPlans);
    Grid->ClearGrid();
    Grid->SetOnAddCategoryToAnalytics([this](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) {
      ACategory = dynamic_cast<TsxMoneyCategoryRow*>(Grids->Portfolio->RowByAppointment(ACode));
    });
  }
  void TearDown() override
  {
    Grid->teardown();
    delete Grid;
    OperationBindingTest::TearDown();
  }

  TsxPortfolioCategoryRow* Deposit() const { return dynamic_cast<TsxPortfolioCategoryRow*>(Grids->Row(trDeposit)); }

  // Money brought into the deposit (positive) or taken out of it (negative), from cash.
  TsxMoneyOperationInfo Moved(double ASum, TDateTime ADate, bool APlan = false) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = ASum >= 0 ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
    info.CategoryID = Grids->Control->Movement()->Investments()->ID();
    info.AccountID = Fixed(trCash);
    info.PortfolioCategoryID = Fixed(trDeposit);
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.IsPlan = APlan;
    return info;
  }
  // Interest kept in the deposit (capitalised).
  static TsxMoneyOperationInfo Interest(double ASum, TDateTime ADate, bool APlan = false)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MOT::mtpIncomes;
    info.CategoryID = Fixed(trJob);
    info.AccountID = sxConstants::CapitalizationAccountID;
    info.PortfolioCategoryID = Fixed(trDeposit);
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.IsPlan = APlan;
    return info;
  }

  double Value(TsxCustomRow* ARow, int AMonth, bool APlan) const
  {
    return ARow->GetNode(Grid->Columns()->PeriodCol(AMonth, APlan))->Value();
  }
  double Total(TsxCustomRow* ARow, TsxVisualCol* ACol) const { return sxNodeIn(ARow, ACol)->Value(); }

  TsxDepositGrid* Grid = nullptr;
};

TEST_F(DepositGridTest, TheDepositsRowsAreTheRestAboveTheBalanceAndTheInterest)
{
  ASSERT_NE(Grid->Fill(Deposit()), nullptr);
  TsxMoneyCategoryRow* rest = Grid->DepositRow();
  TsxMoneyCategoryRow* balance = Grid->BalanceRow();
  TsxMoneyCategoryRow* interest = Grid->InterestRow();
  ASSERT_TRUE(rest && balance && interest);
  EXPECT_EQ(rest->Title(), QStringLiteral("Остаток"));
  EXPECT_EQ(rest->OperationsType(), MOT::mtpPortfolioUnknown);
  EXPECT_EQ(balance->Title(), QStringLiteral("Пополнение"));
  EXPECT_EQ(balance->OperationsType(), MOT::mtpPortfolioIncPos);
  EXPECT_EQ(balance->InternalIndex(), 1);
  EXPECT_EQ(balance->GetParentRow(), static_cast<TsxCustomRow*>(rest));
  EXPECT_EQ(interest->Title(), QStringLiteral("Проценты"));
  EXPECT_EQ(interest->OperationsType(), MOT::mtpIncomes);
  EXPECT_EQ(interest->InternalIndex(), 2);
  EXPECT_EQ(interest->GetParentRow(), static_cast<TsxCustomRow*>(rest));
  EXPECT_TRUE(Grid->ShowHiddenByUserRows());
  EXPECT_FALSE(Grid->AvgColFact()->Visible());
  EXPECT_TRUE(Grid->Columns()->YearTotals()->Visible());

  // A deposit the grid's owner does not know gives no rows.
  Grid->SetOnAddCategoryToAnalytics([](const QByteArray&, TsxMoneyCategoryRow*& ACategory) { ACategory = nullptr; });
  EXPECT_EQ(Grid->Fill(Deposit()), nullptr);
  EXPECT_EQ(Grid->BalanceRow(), nullptr);
}

// A deposit opened the year before with 7,000; 10,000 brought in in February and 5,000 in
// April, 3,000 taken out in June, interest of 100 in March and 150 in June kept in the deposit;
// planned: 2,000 more in September and interest of 300 in December.
TEST_F(DepositGridTest, BalanceAndInterestPerPeriodEqualTheHandComputationAndThePortfoliosFigures)
{
  TsxBoundGrids& g = *Grids;
  for (const TsxMoneyOperationInfo& info :
       {Moved(7000, Date(2024, 11, 5)), Moved(10000, Date(2025, 2, 1)), Moved(5000, Date(2025, 4, 15)),
        Moved(-3000, Date(2025, 6, 20)), Interest(100, Date(2025, 3, 31)), Interest(150, Date(2025, 6, 30)),
        Moved(2000, Date(2025, 9, 1), true), Interest(300, Date(2025, 12, 31), true)})
    ASSERT_NE(g.Add(info), nullptr);
  ASSERT_NE(Grid->Fill(Deposit()), nullptr);
  TsxMoneyCategoryRow* rest = Grid->DepositRow();
  TsxMoneyCategoryRow* balance = Grid->BalanceRow();
  TsxMoneyCategoryRow* interest = Grid->InterestRow();
  ASSERT_TRUE(rest && balance && interest);

  const std::map<int, double> balanceFact = {{2, 10000}, {4, 5000}, {6, -3000}};
  const std::map<int, double> interestFact = {{3, 100}, {6, 150}};
  const std::map<int, double> balancePlan = {{9, 2000}};
  const std::map<int, double> interestPlan = {{12, 300}};
  auto at = [](const std::map<int, double>& AValues, int AMonth) {
    const auto found = AValues.find(AMonth);
    return found == AValues.end() ? 0.0 : found->second;
  };
  TsxMoneyControlGridColumns* cols = Grid->Columns();
  EXPECT_DOUBLE_EQ(Total(balance, cols->IncomingTotals()), 7000);
  EXPECT_DOUBLE_EQ(Total(interest, cols->IncomingTotals()), 0);

  // "Остаток" is the balance at the end of each period: the opening balance and every
  // movement up to the period's end, as the portfolio's rest of the deposit has it.
  TsxPortfolioCategoryRow* deposit = Deposit();
  TsxPortfolioControlGridColumns* folio = g.Portfolio->PortfolioColumns();
  const double balances[] = {7000, 17000, 17100, 22100, 22100, 19250, 19250, 19250, 19250, 19250, 19250, 19250};
  double rests = Total(balance, cols->IncomingTotals());
  double restsPlan = Total(balance, cols->IncomingTotalsPlan());
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(testing::Message() << "month " << month);
    EXPECT_DOUBLE_EQ(Value(balance, month, false), at(balanceFact, month));
    EXPECT_DOUBLE_EQ(Value(interest, month, false), at(interestFact, month));
    EXPECT_DOUBLE_EQ(Value(balance, month, true), at(balancePlan, month));
    EXPECT_DOUBLE_EQ(Value(interest, month, true), at(interestPlan, month));
    rests += at(balanceFact, month) + at(interestFact, month);
    restsPlan += at(balancePlan, month) + at(interestPlan, month);
    EXPECT_DOUBLE_EQ(Value(rest, month, false), balances[month - 1]);
    EXPECT_DOUBLE_EQ(Value(rest, month, false), rests);
    EXPECT_DOUBLE_EQ(Value(rest, month, true), restsPlan);
    EXPECT_DOUBLE_EQ(deposit->GetNode(folio->PeriodFactCol(month))->Value(), Value(rest, month, false));
  }
  // The year's column: the balance at the year's end.
  EXPECT_DOUBLE_EQ(Total(rest, cols->YearTotals()), 19250);
  EXPECT_DOUBLE_EQ(Total(rest, cols->YearTotalsPlan()), restsPlan);
  EXPECT_DOUBLE_EQ(Total(balance, cols->YearTotals()), deposit->BringIn()->Value() - deposit->BringOut()->Value());
  EXPECT_DOUBLE_EQ(Total(balance, cols->YearTotals()), 12000);
  EXPECT_DOUBLE_EQ(Total(interest, cols->YearTotals()), deposit->Interest()->Value());
  EXPECT_DOUBLE_EQ(Total(interest, cols->YearTotals()), 250);
  EXPECT_DOUBLE_EQ(Total(interest, cols->YearTotalsPlan()), deposit->InterestPlan()->Value());
  EXPECT_DOUBLE_EQ(Total(balance, cols->YearTotalsPlan()),
                   deposit->BringInPlan()->Value() - deposit->BringOutPlan()->Value());
}

// A withdrawal lowers "Пополнение" in its month; made a plan it moves into the plan column.
TEST_F(DepositGridTest, EveryRebuildFollowsTheDepositsOperations)
{
  TsxBoundGrids& g = *Grids;
  TsxMoneyOperationInfo out = Moved(-400, Date(2025, 5, 5));
  ASSERT_NE(g.Add(Moved(1000, Date(2025, 1, 10))), nullptr);
  ASSERT_NE(g.Add(out), nullptr);
  ASSERT_NE(Grid->Fill(Deposit()), nullptr);
  EXPECT_DOUBLE_EQ(Value(Grid->BalanceRow(), 5, false), -400);
  out.IsPlan = true;
  g.Edit(out);
  ASSERT_NE(Grid->Fill(Deposit()), nullptr);
  EXPECT_DOUBLE_EQ(Value(Grid->BalanceRow(), 5, false), 0);
  EXPECT_DOUBLE_EQ(Value(Grid->BalanceRow(), 5, true), -400);
  g.Delete(out.OperationID);
  ASSERT_NE(Grid->Fill(Deposit()), nullptr);
  EXPECT_DOUBLE_EQ(Value(Grid->BalanceRow(), 5, true), 0);
  EXPECT_DOUBLE_EQ(Value(Grid->DepositRow(), 1, false), 1000);
}

} // namespace
