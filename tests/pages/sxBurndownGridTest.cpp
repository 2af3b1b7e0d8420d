// The burndown grid of a loan: its seven rows against a hand computation of a loan (the
// amount received, the repayment schedule, an early repayment, a repayment on the day the
// loan was taken, a plan turned into a fact), the moved test as a table, and a seeded random
// sequence of repayments, plan/fact changes and deletes checked after every step against a
// recomputation from the surviving operations.

#include "pages/sxBurndownGrid.h"

#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"

#include "sxBoundGrids.h"

#include <array>
#include <map>
#include <random>

namespace {

using namespace sxBindingTest;

// --- the moved test --------------------------------------------------------------------------

TEST(BurndownMovedTest, AnEditMovesTheOperationExactlyWhenItsPlaceInTheBurndownChanges)
{
  TsxMoneyOperationInfo old;
  old.OperationID = QUuid::createUuid();
  old.OperationDate = Date(2025, 3, 10) + 0.25;
  old.OperationType = MOT::mtpPortfolioDecPos;
  old.CurrencySum = -100;
  old.AccountID = Fixed(trCash);
  old.PortfolioCategoryID = Fixed(trLoan);
  const struct
  {
    const char* Name;
    void (*Change)(TsxMoneyOperationInfo&);
    bool Moved;
  } cases[] = {
    {"nothing changed", [](TsxMoneyOperationInfo&) {}, false},
    {"a comment", [](TsxMoneyOperationInfo& I) { I.Comment = QStringLiteral("досрочно"); }, false},
    {"the amount, same sign", [](TsxMoneyOperationInfo& I) { I.CurrencySum = -250; }, false},
    {"the time of the same day", [](TsxMoneyOperationInfo& I) { I.OperationDate += 0.5; }, false},
    {"another day", [](TsxMoneyOperationInfo& I) { I.OperationDate += 1; }, true},
    {"the sign of the amount", [](TsxMoneyOperationInfo& I) { I.CurrencySum = 100; }, true},
    {"the amount to zero", [](TsxMoneyOperationInfo& I) { I.CurrencySum = 0; }, true},
    {"the type", [](TsxMoneyOperationInfo& I) { I.OperationType = MOT::mtpPortfolioIncPos; }, true},
    {"the account", [](TsxMoneyOperationInfo& I) { I.AccountID = Fixed(trBank); }, true},
    {"the holding", [](TsxMoneyOperationInfo& I) { I.PortfolioCategoryID = Fixed(trDeposit); }, true},
    {"the commission type", [](TsxMoneyOperationInfo& I) { I.CommissCalcType = CMT::cmtIncluded; }, true},
    {"plan turned into fact", [](TsxMoneyOperationInfo& I) { I.IsPlan = true; }, true},
    {"an interest part added", [](TsxMoneyOperationInfo& I) { I.ChargeCurrencySum = 30; }, true},
    {"the currency", [](TsxMoneyOperationInfo& I) { I.CurrencyID = QUuid::createUuid(); }, true},
  };
  for (const auto& c : cases) {
    TsxMoneyOperationInfo edited = old;
    c.Change(edited);
    EXPECT_EQ(sxBurndown::Moved(old, edited), c.Moved) << c.Name;
  }
  // And back: a fact turned into a plan, an interest part taken away.
  TsxMoneyOperationInfo plan = old;
  plan.IsPlan = true;
  EXPECT_TRUE(sxBurndown::Moved(plan, old));
  TsxMoneyOperationInfo charged = old;
  charged.ChargeCurrencySum = 5;
  EXPECT_TRUE(sxBurndown::Moved(charged, old));
  charged.ChargeCurrencySum = 7;
  TsxMoneyOperationInfo recharged = charged;
  recharged.ChargeCurrencySum = 9;
  EXPECT_FALSE(sxBurndown::Moved(charged, recharged));
}

// --- a burndown grid fed by the bound operations ------------------------------------------------

// The four leaf rows of one column: received, interest charged, principal and interest repaid.
struct TsxBurndownCell
{
  double SumInc = 0;
  double CommissInc = 0;
  double SumDec = 0;
  double CommissDec = 0;
};

class BurndownGridTest : public OperationBindingTest
{
protected:
  void SetUp() override
  {
    OperationBindingTest::SetUp();
    Grid = TsxBurndownGrid::Create(FParent.get(), QUuid(), Fixed(trLoan));
    Grid->SetPeriodController(&FPeriod);
    Grid->SetPlanController(&FPlans);
    Grid->ClearGrid();
    // The grid follows the operations as a loan tab has it follow its list.
    TsxMoneyOperations* ops = Grids->Operations;
    const TsxOnAfterOperationEditedEvent oldEdit = ops->OnAfterEdit();
    ops->SetOnAfterEdit([this, oldEdit](QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOld) {
      if (oldEdit)
        oldEdit(ASender, ARow, AOld);
      Grid->UpdBurndown(Grids->Operations, ARow, AOld);
    });
    const TsxOnDeleteOpRequestEvent oldDelete = ops->OnAfterDelete();
    ops->SetOnAfterDelete([this, oldDelete](QObject* ASender, TsxMoneyOperationInfo* AOld) {
      if (oldDelete)
        oldDelete(ASender, AOld);
      if (AOld)
        Grid->UpdBurndownOnDel(Grids->Operations, *AOld);
    });
  }
  void TearDown() override
  {
    if (Grids) {
      Grids->Operations->SetOnAfterEdit(nullptr);
      Grids->Operations->SetOnAfterDelete(nullptr);
    }
    Grid->teardown();
    delete Grid;
    OperationBindingTest::TearDown();
  }

  // Money received from the loan (positive) or paid back (negative), into cash.
  static TsxMoneyOperationInfo LoanOperation(double ASum, TDateTime ADate, bool APlan = false, double ACharge = 0)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = ASum >= 0 ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
    info.CategoryID = Fixed(trMovementCash);
    info.AccountID = Fixed(trCash);
    info.PortfolioCategoryID = Fixed(trLoan);
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.ChargeCurrencySum = ACharge;
    info.IsPlan = APlan;
    return info;
  }

  double Value(TsxCustomRow* ARow, int AMonth, bool APlan) const
  {
    return ARow->GetNode(Grid->Columns()->PeriodCol(AMonth, APlan))->Value();
  }
  TsxBurndownCell Cell(int AMonth, bool APlan) const
  {
    return {Value(Grid->CreditSumInc(), AMonth, APlan), Value(Grid->CreditCommissInc(), AMonth, APlan),
            Value(Grid->CreditSumDec(), AMonth, APlan), Value(Grid->CreditCommissDec(), AMonth, APlan)};
  }
  // Every row of every period column against the expected leaf cells (absent: all zero);
  // the parents and the total follow from them.
  ::testing::AssertionResult Equals(const std::map<std::pair<int, bool>, TsxBurndownCell>& AExpected) const
  {
    for (int month = 1; month <= 12; ++month)
      for (const bool plan : {false, true}) {
        const auto found = AExpected.find({month, plan});
        const TsxBurndownCell want = found == AExpected.end() ? TsxBurndownCell{} : found->second;
        const TsxBurndownCell got = Cell(month, plan);
        const double inc = want.SumInc + want.CommissInc;
        const double dec = want.SumDec + want.CommissDec;
        const std::array<std::pair<double, double>, 7> pairs = {{
          {got.SumInc, want.SumInc},
          {got.CommissInc, want.CommissInc},
          {got.SumDec, want.SumDec},
          {got.CommissDec, want.CommissDec},
          {Value(Grid->CreditInc(), month, plan), inc},
          {Value(Grid->CreditDec(), month, plan), dec},
          {Value(Grid->CreditSummary(), month, plan), inc - dec},
        }};
        static const char* const names[] = {"Сумма кредита (получено)",
                                            "Проценты (начислено)",
                                            "Сумма кредита (погашено)",
                                            "Проценты (погашено)",
                                            "Увеличение кредита",
                                            "Погашение",
                                            "Итог"};
        for (size_t i = 0; i < pairs.size(); ++i)
          if (std::fabs(pairs[i].first - pairs[i].second) > 1e-6)
            return ::testing::AssertionFailure() << names[i] << " of month " << month << (plan ? " plan" : " fact")
                                                 << ": " << pairs[i].first << ", expected " << pairs[i].second;
      }
    return ::testing::AssertionSuccess();
  }

  TsxBurndownGrid* Grid = nullptr;
};

TEST_F(BurndownGridTest, SevenRowsInTheirOrderWithTheirCodesTitlesAndTypes)
{
  const struct
  {
    TsxMoneyAnalyticsCategoryRow* Row;
    const char* Code;
    const char* Title;
    MOT Type;
    TsxMoneyAnalyticsCategoryRow* Parent;
    bool Visible;
  } rows[] = {
    {Grid->CreditSummary(), "CREDIT", "Итог", MOT::mtpPortfolioUnknown, nullptr, false},
    {Grid->CreditInc(), "CREDIT:INC", "Увеличение кредита", MOT::mtpPortfolioIncPos, nullptr, false},
    {Grid->CreditSumInc(), "CREDIT:INC:SUM", "Сумма кредита", MOT::mtpPortfolioIncPos, Grid->CreditInc(), true},
    {Grid->CreditCommissInc(), "CREDIT:INC:PERCENT", "Проценты", MOT::mtpPortfolioIncPos, Grid->CreditInc(), true},
    {Grid->CreditDec(), "CREDIT:DEC", "Погашение", MOT::mtpPortfolioDecPos, nullptr, true},
    {Grid->CreditSumDec(), "CREDIT:DEC:SUM", "Сумма кредита", MOT::mtpPortfolioDecPos, Grid->CreditDec(), true},
    {Grid->CreditCommissDec(), "CREDIT:DEC:PERCENT", "Проценты", MOT::mtpPortfolioDecPos, Grid->CreditDec(), true},
  };
  int previous = -1;
  for (const auto& r : rows) {
    ASSERT_NE(r.Row, nullptr) << r.Code;
    EXPECT_GT(r.Row->GetIndex(), previous) << r.Code;
    previous = r.Row->GetIndex();
    EXPECT_EQ(r.Row->Appointment(), QByteArray(r.Code));
    EXPECT_EQ(r.Row->Title(), QString::fromUtf8(r.Title)) << r.Code;
    EXPECT_EQ(r.Row->OperationsType(), r.Type) << r.Code;
    EXPECT_EQ(r.Row->GetParentRow(), static_cast<TsxCustomRow*>(r.Parent)) << r.Code;
    EXPECT_EQ(r.Row->Visible(), r.Visible) << r.Code;
  }
  EXPECT_FALSE(Grid->CreditDec()->ConfigurableProperties().Contains(TsxCategoryRowConfigProperty::cfpHidden));
  EXPECT_EQ(Grid->GetCategoryAggregationKind(Grid->CreditInc()), static_cast<int>(TsxValueAggregation::vaAdd));
  EXPECT_EQ(Grid->GetCategoryAggregationKind(Grid->CreditSumDec()), static_cast<int>(TsxValueAggregation::vaSubstract));
  // Built again after a clear, the rows are new and as before.
  Grid->ClearGrid();
  ASSERT_NE(Grid->CreditSummary(), nullptr);
  EXPECT_EQ(Grid->CreditSummary()->Appointment(), QByteArray("CREDIT"));
}

TEST_F(BurndownGridTest, TheTwoHeaderRowsScrollWithTheRestAndAreNumberedFirst)
{
  for (int r = 0; r < 2; ++r) {
    auto* header = dynamic_cast<TsxCategoryRow*>(Grid->GetRow(r));
    ASSERT_NE(header, nullptr) << r;
    EXPECT_EQ(header->FixedPosition(), TsxNodeContainerFixedPos::nfpNone) << r;
    EXPECT_EQ(header->InternalIndex(), r + 1) << r;
  }
  EXPECT_EQ(Grid->TopFixedRows()->Count(), 0);
}

// The loan of 120,000 taken on 10 March; 5,000 of it given back the same day; a schedule of
// nine planned monthly payments of 11,000 with 1,000 of interest from April; the April
// payment made as planned; 20,000 repaid early in May; the June plan turned into a fact.
TEST_F(BurndownGridTest, ALoansBurndownEqualsTheHandComputation)
{
  TsxBoundGrids& g = *Grids;
  ASSERT_NE(g.Add(LoanOperation(120000, Date(2025, 3, 10))), nullptr);
  std::map<int, TsxMoneyOperationInfo> schedule;
  for (int month = 4; month <= 12; ++month) {
    schedule[month] = LoanOperation(-11000, Date(2025, month, 10), true, 1000);
    ASSERT_NE(g.Add(schedule[month]), nullptr);
  }
  std::map<std::pair<int, bool>, TsxBurndownCell> expected;
  expected[{3, false}] = {120000, 0, 0, 0};
  for (int month = 4; month <= 12; ++month)
    expected[{month, true}] = {0, 0, 10000, 1000};
  EXPECT_TRUE(Equals(expected)) << "the loan and its schedule";

  // The April payment made (a fact beside its plan).
  ASSERT_NE(g.Add(LoanOperation(-11000, Date(2025, 4, 10), false, 1000)), nullptr);
  expected[{4, false}] = {0, 0, 10000, 1000};
  EXPECT_TRUE(Equals(expected)) << "a payment as planned";

  // Repaid early: all of it principal.
  ASSERT_NE(g.Add(LoanOperation(-20000, Date(2025, 5, 15))), nullptr);
  expected[{5, false}] = {0, 0, 20000, 0};
  EXPECT_TRUE(Equals(expected)) << "an early repayment";

  // Given back on the day it was taken: the loan was smaller, nothing was repaid.
  const TsxMoneyOperationInfo sameDay = LoanOperation(-5000, Date(2025, 3, 10));
  ASSERT_NE(g.Add(sameDay), nullptr);
  expected[{3, false}] = {115000, 0, 0, 0};
  EXPECT_TRUE(Equals(expected)) << "a repayment on the day the loan was taken";

  // The June plan made a fact: it leaves the plan column.
  TsxMoneyOperationInfo june = schedule[6];
  june.IsPlan = false;
  g.Edit(june);
  expected.erase({6, true});
  expected[{6, false}] = {0, 0, 10000, 1000};
  EXPECT_TRUE(Equals(expected)) << "a plan turned into a fact";

  // The year: received 115,000; repaid 10,000 + 20,000 + 10,000 of principal, 2,000 of interest.
  TsxMoneyControlGridColumns* cols = Grid->Columns();
  EXPECT_DOUBLE_EQ(sxNodeIn(Grid->CreditSumInc(), cols->YearTotals())->Value(), 115000);
  EXPECT_DOUBLE_EQ(sxNodeIn(Grid->CreditSumDec(), cols->YearTotals())->Value(), 40000);
  EXPECT_DOUBLE_EQ(sxNodeIn(Grid->CreditCommissDec(), cols->YearTotals())->Value(), 2000);
  EXPECT_DOUBLE_EQ(sxNodeIn(Grid->CreditSummary(), cols->YearTotals())->Value(), 115000 - 42000);
  // Eight payments still planned (the June one is a fact now).
  EXPECT_DOUBLE_EQ(sxNodeIn(Grid->CreditSumDec(), cols->YearTotalsPlan())->Value(), 80000);
}

// A rouble loan repaid in dollars: its tab counts what the repayment took off the loan, in
// roubles, as the portfolio does and as the header shows the debt; a repayment in roubles counts
// its own amount.
TEST_F(BurndownGridTest, ARepaymentInAnotherCurrencyCountsInTheLoansCurrency)
{
  const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
  const QUuid rub = currencies.GetCurrency("RUB")->ID();
  Grid->teardown();
  delete Grid;
  Grid = TsxBurndownGrid::Create(FParent.get(), rub, Fixed(trLoan));
  Grid->SetPeriodController(&FPeriod);
  Grid->SetPlanController(&FPlans);
  Grid->ClearGrid();
  TsxBoundGrids& g = *Grids;
  ASSERT_NE(g.Add(LoanOperation(120000, Date(2025, 3, 10))), nullptr);
  TsxMoneyOperationInfo dollars = LoanOperation(-8000, Date(2025, 4, 10));
  dollars.CurrencyID = currencies.GetCurrency("USD")->ID();
  dollars.CurrencySum = -100;
  dollars.CurrencyRate = 80;
  ASSERT_NE(g.Add(dollars), nullptr);
  TsxMoneyOperationInfo roubles = LoanOperation(-5000, Date(2025, 5, 10));
  roubles.CurrencyID = rub;
  roubles.CurrencyRate = 1;
  ASSERT_NE(g.Add(roubles), nullptr);
  EXPECT_TRUE(Equals({{{3, false}, {120000, 0, 0, 0}}, {{4, false}, {0, 0, 8000, 0}}, {{5, false}, {0, 0, 5000, 0}}}));
}

// A loan in dollars repaid in dollars, 141 $ with 5 $ of interest: the loan's tab counts the
// operation's own dollars, unless it keeps another amount for the loan (a rouble loan whose
// roubles were then named dollars took 12 408 of it, 440 of them interest); a file keeping no
// amount for the loan counts the operation's own too.
TEST_F(BurndownGridTest, ARepaymentInTheLoansCurrencyCountsWhatItKeptForTheLoan)
{
  const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
  const QUuid usd = currencies.GetCurrency("USD")->ID();
  Grid->teardown();
  delete Grid;
  Grid = TsxBurndownGrid::Create(FParent.get(), usd, Fixed(trLoan));
  Grid->SetPeriodController(&FPeriod);
  Grid->SetPlanController(&FPlans);
  Grid->ClearGrid();
  TsxBoundGrids& g = *Grids;
  const struct
  {
    int Month;
    double TransferSum;
  } repayments[] = {{4, -12408}, {5, -141}, {6, 0}};
  for (const auto& r : repayments) {
    TsxMoneyOperationInfo info = LoanOperation(-12408, Date(2025, r.Month, 10), false, 5);
    info.CurrencyID = usd;
    info.CurrencySum = -141;
    info.CurrencyRate = info.AccRate = 88;
    info.TransferSum = r.TransferSum;
    info.TransferRate = r.TransferSum == -141 ? 1 : 88;
    ASSERT_NE(g.Add(info), nullptr);
  }
  EXPECT_TRUE(Equals({{{4, false}, {0, 0, 11968, 440}}, {{5, false}, {0, 0, 136, 5}}, {{6, false}, {0, 0, 136, 5}}}));
}

// Read literally, a plan turned into a fact on the same day has not moved: it stays in the
// plan column and also joins the fact column, so the payment counts twice.
TEST_F(BurndownGridTest, APlanTurnedIntoAFactOnTheSameDayLeavesThePlanColumn)
{
  TsxBoundGrids& g = *Grids;
  TsxMoneyOperationInfo payment = LoanOperation(-3000, Date(2025, 7, 1), true, 500);
  ASSERT_NE(g.Add(payment), nullptr);
  EXPECT_TRUE(Equals({{{7, true}, {0, 0, 2500, 500}}}));
  payment.IsPlan = false;
  g.Edit(payment);
  EXPECT_TRUE(Equals({{{7, false}, {0, 0, 2500, 500}}}));
  payment.IsPlan = true;
  g.Edit(payment);
  EXPECT_TRUE(Equals({{{7, true}, {0, 0, 2500, 500}}}));
}

// The same-day rule holds whichever came first, and ends with the receipt it leaned on.
TEST_F(BurndownGridTest, ARepaymentOnTheDayOfTheReceiptCountsAgainstItOnlyWhileTheReceiptIsThere)
{
  TsxBoundGrids& g = *Grids;
  const TsxMoneyOperationInfo repaid = LoanOperation(-400, Date(2025, 2, 3));
  ASSERT_NE(g.Add(repaid), nullptr);
  EXPECT_TRUE(Equals({{{2, false}, {0, 0, 400, 0}}})) << "a repayment alone";
  TsxMoneyOperationInfo taken = LoanOperation(1000, Date(2025, 2, 3));
  ASSERT_NE(g.Add(taken), nullptr);
  EXPECT_TRUE(Equals({{{2, false}, {600, 0, 0, 0}}})) << "the receipt booked after it";
  // The receipt moved to another day of the month: the repayment is one again.
  taken.OperationDate = Date(2025, 2, 4);
  g.Edit(taken);
  EXPECT_TRUE(Equals({{{2, false}, {1000, 0, 400, 0}}})) << "the receipt moved away";
  taken.OperationDate = Date(2025, 2, 3);
  g.Edit(taken);
  EXPECT_TRUE(Equals({{{2, false}, {600, 0, 0, 0}}})) << "the receipt back";
  g.Delete(taken.OperationID);
  EXPECT_TRUE(Equals({{{2, false}, {0, 0, 400, 0}}})) << "the receipt deleted";
  // A new receipt takes the repayment again; one with an interest part is always a repayment.
  ASSERT_NE(g.Add(LoanOperation(1000, Date(2025, 2, 3))), nullptr);
  ASSERT_NE(g.Add(LoanOperation(-300, Date(2025, 2, 3), false, 100)), nullptr);
  EXPECT_TRUE(Equals({{{2, false}, {600, 0, 200, 100}}})) << "a receipt and a charged repayment";
}

TEST_F(BurndownGridTest, ANewOperationFromACellIsAnOperationOfTheLoan)
{
  const QUuid category = QUuid::createUuid();
  Grid->SetCreditMoneyCatID(category);
  TsxMoneyOperationInfo info;
  Grid->GetCategoryInfoByNode(Grid->GetGridNode(Grid->Columns()->PeriodFactCol(3), Grid->CreditSumDec()->GetIndex()),
                              info);
  EXPECT_EQ(info.PortfolioCategoryID, Fixed(trLoan));
  EXPECT_EQ(info.CategoryID, category);
  EXPECT_TRUE(info.CurrencyID.isNull());
  EXPECT_FALSE(info.IsPlan);
}

// --- the seeded sequence -------------------------------------------------------------------------

// The burndown recomputed from the surviving operations by the rules, independently of the
// order they came in: a receipt adds its amount to what was received (its interest part to
// what was repaid); a repayment without an interest part on the day of a receipt in the same
// column lowers what was received; any other repayment is principal (less its interest part)
// and interest repaid.
std::map<std::pair<int, bool>, TsxBurndownCell> Recompute(const std::map<QUuid, TsxMoneyOperationInfo>& AOperations)
{
  auto counts = [](const TsxMoneyOperationInfo& I) { return I.CurrencySum != 0 || I.ChargeCurrencySum != 0; };
  auto month = [](const TsxMoneyOperationInfo& I) {
    int year = 0, result = 0, day = 0;
    TsxDateRoutines::TryDecodeDate(I.OperationDate, year, result, day);
    return result;
  };
  auto receiptOn = [&](const TsxMoneyOperationInfo& ARepayment) {
    for (const auto& [id, other] : AOperations)
      if (other.OperationType == MOT::mtpPortfolioIncPos && counts(other) && other.IsPlan == ARepayment.IsPlan &&
          static_cast<int>(other.OperationDate) == static_cast<int>(ARepayment.OperationDate))
        return true;
    return false;
  };
  std::map<std::pair<int, bool>, TsxBurndownCell> result;
  for (const auto& [id, info] : AOperations) {
    if (!counts(info))
      continue;
    TsxBurndownCell& cell = result[{month(info), info.IsPlan}];
    if (info.OperationType == MOT::mtpPortfolioIncPos) {
      cell.SumInc += info.CurrencySum;
      cell.SumDec += info.ChargeCurrencySum;
    } else if (info.ChargeCurrencySum == 0 && receiptOn(info)) {
      cell.SumInc += info.CurrencySum;
    } else {
      cell.SumDec += -info.CurrencySum - info.ChargeCurrencySum;
      cell.CommissDec += info.ChargeCurrencySum;
    }
  }
  return result;
}

TEST_F(BurndownGridTest, ASeededSequenceOfRepaymentsPlanFactChangesAndDeletesKeepsTheRecomputedBurndown)
{
  TsxBoundGrids& g = *Grids;
  std::mt19937 random(20251212);
  auto pick = [&random](int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(random); };
  // Few days, so that receipts and repayments meet on the same day and in the same column.
  auto randomDate = [&] { return Date(2025, 1 + pick(4), 1 + 9 * pick(3)); };
  auto randomOperation = [&] {
    const bool receipt = pick(3) == 0;
    const double sum = (receipt ? 1 : -1) * (100.0 * (1 + pick(20)));
    return LoanOperation(sum, randomDate(), pick(3) == 0, receipt || pick(2) ? 0 : 10.0 * (1 + pick(5)));
  };
  std::map<QUuid, TsxMoneyOperationInfo> alive;
  const int steps = std::getenv("SX_BURNDOWN_STEPS") ? std::atoi(std::getenv("SX_BURNDOWN_STEPS")) : 300;
  for (int step = 0; step < steps; ++step) {
    const int action = alive.empty() ? 0 : pick(10);
    std::string what;
    if (action < 4) {
      const TsxMoneyOperationInfo info = randomOperation();
      ASSERT_NE(g.Add(info), nullptr);
      alive[info.OperationID] = info;
      what = "add";
    } else {
      auto it = alive.begin();
      std::advance(it, pick(static_cast<int>(alive.size())));
      TsxMoneyOperationInfo info = it->second;
      switch (action) {
      case 4: // plan <-> fact
        info.IsPlan = !info.IsPlan;
        what = "plan/fact";
        break;
      case 5: // another day
        info.OperationDate = randomDate();
        what = "date";
        break;
      case 6: // another amount, or the interest part
        if (info.OperationType == MOT::mtpPortfolioDecPos && pick(2))
          info.ChargeCurrencySum = info.ChargeCurrencySum == 0 ? 25 : 0;
        else
          info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = info.CurrencySum * 2;
        what = "amount";
        break;
      case 7: // receipt <-> repayment
        info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = -info.CurrencySum;
        info.OperationType = info.CurrencySum >= 0 ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
        info.ChargeCurrencySum = 0;
        what = "direction";
        break;
      default:
        g.Delete(info.OperationID);
        alive.erase(info.OperationID);
        what = "delete";
        break;
      }
      if (alive.count(info.OperationID)) {
        g.Edit(info);
        alive[info.OperationID] = info;
      }
    }
    ASSERT_TRUE(Equals(Recompute(alive))) << "step " << step << " (" << what << ")";
  }
}

} // namespace
