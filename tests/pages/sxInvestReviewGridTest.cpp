// The investment review grid: its two rules as tables, and its figures for a portfolio of
// deposits, bound by the real binder, against the portfolio's own figures and against the
// highest balances recomputed from the operations that were entered.

#include "pages/sxInvestReviewGrid.h"
#include "pages/sxInvestReviewRules.h"

#include "core/sxGlobalInstruments.h"
#include "grid/sxTreeRow.h"
#include "sxBoundGrids.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using namespace sxBindingTest;
using GB = TsxPortfolioCategoriesGroupBy;
using IRC = TsxInvestReviewColumn;

// --- the rules ---------------------------------------------------------------------------------

TEST(InvestReviewRules, TopBalanceIsTheHighestRunningBalance)
{
  using sxInvestReview::TsxFlow;
  struct Case
  {
    const char* Name;
    std::vector<TsxFlow> Inflows;
    std::vector<TsxFlow> Outflows;
    double Expected;
  };
  const TDateTime jan1 = Date(2025, 1, 1);
  const TDateTime feb1 = Date(2025, 2, 1);
  const TDateTime mar1 = Date(2025, 3, 1);
  // Worked numbers for the first case: 100 on 1 January, then 100 − 80 = 20 on 1 February, then 20
  // + 50 = 70 on 1 March, so the top is 100. In the climbing case the third balance is 20 + 90 =
  // 110, above the first top. When the outflow comes first, the balance goes −40 and then 60, so
  // the top is 60. A balance that never rises above zero gives 0.
  const Case cases[] = {
    {"deposits of 100 and 50 around a withdrawal of 80", {{jan1, 100}, {mar1, 50}}, {{feb1, 80}}, 100},
    {"an inflow and an outflow of one date: the inflow first", {{jan1, 50}}, {{jan1, 50}}, 50},
    {"no operations", {}, {}, 0},
    {"always overdrawn", {}, {{jan1, 30}, {feb1, 20}}, 0},
    {"the balance climbs past its first top", {{jan1, 100}, {mar1, 90}}, {{feb1, 80}}, 110},
    {"an outflow before any inflow lowers the start", {{feb1, 100}}, {{jan1, 40}}, 60},
  };
  // The case's name goes into the failure message, so a failing row of the table is named.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(sxInvestReview::TopBalance(c.Inflows, c.Outflows), c.Expected) << c.Name;
}

TEST(InvestReviewRules, TheTermRunsFromTheBalanceRisingAboveNothingToItsReturnOrToday)
{
  using sxInvestReview::TsxFlow;
  // Start, End and Closed are checked only when Held says a term exists.
  struct Case
  {
    const char* Name;
    std::vector<TsxFlow> Inflows;
    std::vector<TsxFlow> Outflows;
    bool Held;
    TDateTime Start;
    TDateTime End;
    bool Closed;
  };
  const TDateTime today = Date(2025, 6, 20);
  const TDateTime jan1 = Date(2025, 1, 1);
  const TDateTime feb1 = Date(2025, 2, 1);
  const TDateTime mar1 = Date(2025, 3, 1);
  // In the reopening case the balance is 100, falls to 0 on 1 February and rises to 30 on 1 March,
  // so only the last term counts, and it is still open. A rest of 100.004 − 100 = 0.004 counts as
  // an empty deposit and closes the term on 1 March. Money entered after today gives no term.
  const Case cases[] = {
    {"no operations", {}, {}, false, 0, 0, false},
    {"still open: to today", {{jan1, 100}}, {}, true, jan1, today, false},
    {"partly taken out: to today", {{jan1, 100}}, {{feb1, 40}}, true, jan1, today, false},
    {"all taken out: to that day", {{jan1, 100}, {feb1, 50}}, {{mar1, 150}}, true, jan1, mar1, true},
    {"a rest of rounding counts as nothing", {{jan1, 100.004}}, {{mar1, 100}}, true, jan1, mar1, true},
    {"closed and opened again: the new term", {{jan1, 100}, {mar1, 30}}, {{feb1, 100}}, true, mar1, today, false},
    {"in and out on one day", {{jan1, 50}}, {{jan1, 50}}, true, jan1, jan1, true},
    {"only taken out, never held", {}, {{jan1, 30}}, false, 0, 0, false},
    {"an outflow before the inflow that covers it", {{feb1, 100}}, {{jan1, 40}}, true, feb1, today, false},
    {"opened after today", {{Date(2025, 7, 1), 100}}, {}, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    const auto term = sxInvestReview::HoldingTerm(c.Inflows, c.Outflows, today);
    // ASSERT, not EXPECT: the lines below dereference the term, which is only valid when one
    // exists.
    ASSERT_EQ(term.has_value(), c.Held) << c.Name;
    if (!term)
      continue;
    // The dates are compared as floating-point day numbers.
    EXPECT_DOUBLE_EQ(term->Start, c.Start) << c.Name;
    EXPECT_DOUBLE_EQ(term->End, c.End) << c.Name;
    EXPECT_EQ(term->Closed, c.Closed) << c.Name;
  }
}

TEST(InvestReviewRules, TheTermReadsInYearsAndMonthsOrInDays)
{
  struct Case
  {
    const char* Name;
    TDateTime Start;
    TDateTime End;
    const char* Expected;
  };
  // Plural forms follow the number: 1 and 21 take one form, 2 and 22 another, 5 and 11 a third. 31
  // January to 28 February is still days, not a month. 15 January to 14 December is one day short
  // of 11 months, so it reads 10.
  const Case cases[] = {
    {"one day", Date(2025, 1, 1), Date(2025, 1, 2), "1 дн."},
    {"the same day counts as one", Date(2025, 1, 1), Date(2025, 1, 1), "1 дн."},
    {"a day short of a month", Date(2025, 1, 31), Date(2025, 2, 28), "28 дн."},
    {"a whole month", Date(2025, 1, 15), Date(2025, 2, 15), "1 мес."},
    {"months only", Date(2025, 1, 15), Date(2025, 12, 14), "10 мес."},
    {"a year", Date(2024, 3, 1), Date(2025, 3, 1), "1 год"},
    {"a year and months", Date(2024, 3, 1), Date(2025, 6, 20), "1 год 3 мес."},
    {"two years", Date(2023, 3, 1), Date(2025, 3, 1), "2 года"},
    {"five years and a month", Date(2020, 1, 1), Date(2025, 2, 1), "5 лет 1 мес."},
    {"eleven years", Date(2014, 1, 1), Date(2025, 1, 1), "11 лет"},
    {"twenty-one years", Date(2004, 1, 1), Date(2025, 1, 1), "21 год"},
    {"twenty-two years", Date(2003, 1, 1), Date(2025, 1, 1), "22 года"},
    {"the time of day counts for nothing", Date(2025, 1, 15) + 0.75, Date(2025, 2, 15) + 0.25, "1 мес."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxInvestReview::TermText(c.Start, c.End), QString::fromUtf8(c.Expected)) << c.Name;
}

TEST(InvestReviewRules, GroupTitles)
{
  struct Case
  {
    const char* Name;
    GB Kind;
    QString Title;
    QString Currency;
    QString Expected;
  };
  // The catch-all group's title, used wherever no bank or currency can title a group.
  const QString other = QStringLiteral("Прочее");
  // Grouped by owner, the bank is the trimmed text before the first " - ". An empty bank or a
  // placeholder bank falls to the catch-all group. Grouped by currency, the currency's code titles
  // the group. A grouping that has no group rows always gives the catch-all.
  const Case cases[] = {
    {"a bank before the separator", GB::pcgbOwner, QStringLiteral("Bank A - Deposit 1"), "USD", QStringLiteral("Bank A")},
    {"blanks around the bank go", GB::pcgbOwner, QStringLiteral("  Банк Б  - вклад - второй"), "RUB", QStringLiteral("Банк Б")},
    {"no separator: the catch-all group", GB::pcgbOwner, QStringLiteral("Deposit 1"), "RUB", other},
    {"nothing before the separator", GB::pcgbOwner, QStringLiteral(" - вклад"), "RUB", other},
    {"a placeholder bank", GB::pcgbOwner, QStringLiteral("dummy - x"), "RUB", other},
    {"by currency: the abbreviation", GB::pcgbCurrency, QStringLiteral("Bank A - Deposit 1"), "EUR", QStringLiteral("EUR")},
    {"by currency without one", GB::pcgbCurrency, QStringLiteral("Bank A - Deposit 1"), QString(), other},
    {"by currency, titled as its currency", GB::pcgbCurrency, QStringLiteral("usd"), "USD", other},
    {"a grouping without group rows", GB::pcgbRiskLevel, QStringLiteral("Bank A - Deposit 1"), "USD", other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxInvestReview::GroupTitle(c.Kind, c.Title, c.Currency), c.Expected) << c.Name;
}

// --- a portfolio of deposits -------------------------------------------------------------------

constexpr int DepositCount = 30;
// Deposit i takes Banks[i % 4] and Currencies[i % 3], so every bank and every currency gets
// deposits. Deposit 1 is in USD at Бета, deposit 3 at Дельта, deposit 5 at Бета.
const char* const Banks[] = {"Альфа", "Бета", "Гамма", "Дельта"};
const char* const Currencies[] = {"RUB", "USD", "EUR"};

// Builds 30 random deposits plus the fixture's own deposit in the bound portfolio. It fills a
// review grid from them and keeps its own record of each deposit's flows, so the grid's figures
// can be checked against the portfolio's and against recomputed highest balances.
class InvestReviewGridTest : public OperationBindingTest
{
protected:
  // One deposit or withdrawal as the test records it, used only to recompute highest balances.
  struct TsxFlowRecord
  {
    TDateTime Date;
    double Amount; // into the deposit; negative out of it
    QUuid OperationID;
  };
  // The test's mirror of one deposit. Flows holds only money moved into or out of the deposit;
  // interest income is kept apart because it does not change the balance.
  struct TsxDeposit
  {
    TsxPortfolioCategoryRow* Row = nullptr;
    QString Bank;
    QByteArray Currency;
    std::vector<TsxFlowRecord> Flows;
    std::vector<QUuid> Interest; // interest paid out to the cash account
  };

  // A deposit, a withdrawal or an interest income of the deposit, on a day of its own.
  void AddOperation(TsxDeposit& ADeposit)
  {
    // At most 700 days exist; ASSERT returns from this void helper once they run out.
    ASSERT_LT(FNextDay, FDays.size());
    // Each operation takes a day no other operation has, so sorting by date gives one order.
    const TDateTime day = FDays[FNextDay++];
    // Picks 0 and 2 add money, 1 takes it out, 3 is an interest income, so half of the operations
    // are deposits.
    const int pick = static_cast<int>(FRandom() % 4);
    // Amounts run from 10 to 1000 in steps of 10.
    const double amount = 10.0 * (1 + static_cast<int>(FRandom() % 100));
    TsxMoneyOperationInfo info = Expense(pick == 1 ? -amount : amount, day);
    info.PortfolioCategoryID = ADeposit.Row->ID();
    info.CurrencyID = ADeposit.Row->CurrencyID();
    // Interest is booked as an income of the deposit, not as a movement, and so stays out of
    // Flows.
    if (pick == 3) {
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = Fixed(trJob);
      ADeposit.Interest.push_back(info.OperationID);
    } else {
      info.OperationType = pick == 1 ? MOT::mtpPortfolioDecPos : MOT::mtpPortfolioIncPos;
      info.CategoryID = Fixed(trMovementInvestments);
      ADeposit.Flows.push_back({day, pick == 1 ? -amount : amount, info.OperationID});
    }
    // Add gives null when the operation cannot be entered.
    ASSERT_NE(Grids->Add(info), nullptr);
  }
  // One of the deposit's operations goes; false when it has none.
  bool DeleteOperation(TsxDeposit& ADeposit)
  {
    // Each operation, flow or interest, is equally likely to go.
    const std::size_t count = ADeposit.Flows.size() + ADeposit.Interest.size();
    if (count == 0)
      return false;
    const std::size_t pick = FRandom() % count;
    // Picks past the flows index the interest list: with 3 flows and 2 interests, pick 4 is
    // Interest[1].
    if (pick < ADeposit.Flows.size()) {
      Grids->Delete(ADeposit.Flows[pick].OperationID);
      ADeposit.Flows.erase(ADeposit.Flows.begin() + static_cast<std::ptrdiff_t>(pick));
    } else {
      const std::size_t index = pick - ADeposit.Flows.size();
      Grids->Delete(ADeposit.Interest[index]);
      ADeposit.Interest.erase(ADeposit.Interest.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return true;
  }

  void SetUp() override
  {
    // The base SetUp creates Grids, which everything below uses.
    OperationBindingTest::SetUp();
    TsxBoundGrids& g = *Grids;
    auto* kind = dynamic_cast<TsxTreeRow*>(g.Portfolio->Investments()->Deposits());
    ASSERT_NE(kind, nullptr);
    FKind = dynamic_cast<TsxMoneyCategoryRow*>(kind);
    // Every operation of the portfolio on a day of its own: the merged order is the dates'.
    for (int d = 0; d < 700; ++d)
      FDays.push_back(Date(2024, 1, 1) + d);
    // Shuffled with the seeded engine, so every run gets the same days.
    std::shuffle(FDays.begin(), FDays.end(), FRandom);
    for (int i = 0; i < DepositCount; ++i) {
      TsxDeposit deposit;
      deposit.Bank = QString::fromUtf8(Banks[i % 4]);
      deposit.Currency = Currencies[i % 3];
      // The title reads "<bank> - Вклад <i>", which the owner grouping splits at " - ".
      const TsxAppointment appointment{"DEP" + QByteArray::number(i),
                                       deposit.Bank + QStringLiteral(" - Вклад %1").arg(i)};
      deposit.Row = dynamic_cast<TsxPortfolioCategoryRow*>(g.Portfolio->GetRow(g.Portfolio->AddNewRow(&appointment, kind)));
      ASSERT_NE(deposit.Row, nullptr);
      // A fixed ID per deposit, so its review row can be found with RowByID.
      deposit.Row->SetID(Fixed(100 + i));
      deposit.Row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(deposit.Currency)->ID());
      FDeposits.push_back(deposit);
      // Each deposit gets 1 to 6 operations at setup.
      const int count = 1 + static_cast<int>(FRandom() % 6);
      for (int k = 0; k < count; ++k)
        AddOperation(FDeposits.back());
    }
    // The fixture's own deposit, without operations and without a bank.
    TsxDeposit fixtures;
    // This deposit has no bank in its title, so it lands in the catch-all group, making five
    // groups by bank.
    fixtures.Row = dynamic_cast<TsxPortfolioCategoryRow*>(g.Row(trDeposit));
    ASSERT_NE(fixtures.Row, nullptr);
    fixtures.Currency = fixtures.Row->CurrencyCode();
    FDeposits.push_back(fixtures);
    // The grid is filled only after every deposit exists. Deposits added later need ClearGrid and
    // AddCategoryDataRowSubs again, as the tests below do.
    FGrid = TsxCustomGrid::Create<TsxInvestReviewGrid>(FParent.get());
    FGrid->SetPeriodController(&FPeriod);
    FGrid->SetPlanController(&FPlans);
    FGrid->SetCurrencies(&sxConstants::GlobalCurrencyList());
    FGrid->ClearGrid();
    FGrid->AddCategoryDataRowSubs(FKind, nullptr);
  }
  void TearDown() override
  {
    // The grid is torn down and deleted before the base TearDown releases the grids it reads.
    if (FGrid) {
      FGrid->teardown();
      delete FGrid;
    }
    OperationBindingTest::TearDown();
  }

  static double Rate(const QByteArray& ACurrency)
  {
    // RUB is taken as the main currency at rate 1; every other rate comes from the global currency
    // list.
    return ACurrency == "RUB" ? 1 : sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->Rate();
  }
  double Value(TsxCustomRow* ARow, IRC AColumn) const
  {
    TsxCustomNode* node = sxNodeIn(ARow, FGrid->Column(AColumn));
    // NaN when the row has no node in that column, so EXPECT_NEAR fails rather than passing on 0.
    return node ? node->Value() : std::nan("");
  }
  double Folio(TsxCustomRow* ARow, TsxCustomNode* (TsxPortfolioGridCategoryRow::*ANode)() const) const
  {
    // Calls the given node getter of the portfolio row; the cast takes the row to be a portfolio
    // grid category row.
    return (static_cast<TsxPortfolioGridCategoryRow*>(ARow)->*ANode)()->Value();
  }
  // The highest balance of the flows merged by date, each converted to the main currency
  // when AConvert.
  static double TopOf(const std::vector<const TsxDeposit*>& ADeposits, bool AConvert)
  {
    // Flows of all the given deposits are pooled, so a group's top is taken over its merged
    // history.
    std::vector<std::pair<TDateTime, double>> flows;
    for (const TsxDeposit* deposit : ADeposits)
      for (const TsxFlowRecord& flow : deposit->Flows)
        flows.emplace_back(flow.Date, flow.Amount * (AConvert ? Rate(deposit->Currency) : 1));
    // Pairs sort by date first; the dates are unique per operation.
    std::sort(flows.begin(), flows.end());
    // The top starts at 0. With +100 on one day and −30 on a later day, the balances are 100 and
    // 70, so the top is 100.
    double balance = 0, top = 0;
    for (const auto& flow : flows)
      top = std::max(top, balance += flow.second);
    return top;
  }
  TsxMoneyCategoryRow* ReviewRow(const TsxDeposit& ADeposit) const
  {
    // Null when the review grid has no row for the deposit.
    return dynamic_cast<TsxMoneyCategoryRow*>(FGrid->RowByID(ADeposit.Row->ID()));
  }

  // Every holding row shows its holding's figures; every group row of the current grouping
  // sums its holdings as the grouping says.
  void ExpectPortfolioFigures()
  {
    using P = TsxPortfolioGridCategoryRow;
    // Each review column is paired with the portfolio node whose value it must show.
    const std::pair<IRC, TsxCustomNode* (P::*)() const> linked[] = {
      {IRC::ircBringInPlan, &P::BringInAmountPlan}, {IRC::ircBringInFact, &P::BringInAmount},
      {IRC::ircBringInPlanSum, &P::BringInPlan},    {IRC::ircBringInFactSum, &P::BringIn},
      {IRC::ircInterestPlan, &P::InterestPlan},     {IRC::ircInterestFact, &P::Interest},
      {IRC::ircInterestPlanSum, &P::InterestSumPlan}, {IRC::ircInterestFactSum, &P::InterestSum},
      {IRC::ircBalancePlan, &P::CurrentAmountPlan}, {IRC::ircBalanceFact, &P::CurrentAmount},
      {IRC::ircBalancePlanSum, &P::CurrentSumPlan}, {IRC::ircBalanceFactSum, &P::CurrentSum},
      {IRC::ircYield, &P::Yield},                   {IRC::ircRate, &P::Rate},
    };
    // Holdings are gathered under their parent row in the review grid, which is their group.
    std::map<TsxCustomRow*, std::vector<const TsxDeposit*>> groups;
    for (const TsxDeposit& deposit : FDeposits) {
      SCOPED_TRACE(deposit.Row->Title().toStdString());
      TsxMoneyCategoryRow* row = ReviewRow(deposit);
      ASSERT_NE(row, nullptr);
      for (const auto& [column, node] : linked)
        EXPECT_NEAR(Value(row, column), Folio(deposit.Row, node), 1e-6) << static_cast<int>(column);
      // The total income adds paid, incoming and following interest; its main-currency twin
      // multiplies that sum by the holding's rate.
      const double accrued = Folio(deposit.Row, &P::Interest) + Folio(deposit.Row, &P::IncomingInterest) +
                             Folio(deposit.Row, &P::FollowingInterest);
      EXPECT_NEAR(Value(row, IRC::ircTotalIncome), accrued, 1e-6);
      EXPECT_NEAR(Value(row, IRC::ircTotalIncomeSum), accrued * Folio(deposit.Row, &P::Rate), 1e-6);
      EXPECT_NEAR(Value(row, IRC::ircTopBalance), TopOf({&deposit}, false), 1e-6);
      EXPECT_NEAR(Value(row, IRC::ircTopBalanceSum), TopOf({&deposit}, true), 1e-6);
      // The currency column shows the holding's currency code.
      EXPECT_EQ(sxNodeIn(row, FGrid->Currency())->Text(), QString::fromLatin1(deposit.Currency));
      groups[row->GetParentRow()].push_back(&deposit);
    }
    const bool byCurrency = FGrid->GroupBy() == GB::pcgbCurrency;
    // By bank there are four banks plus the catch-all group; by currency there are three
    // currencies.
    ASSERT_EQ(groups.size(), byCurrency ? 3u : 5u);
    // No group row may be left without holdings, and none may be missing.
    ASSERT_EQ(FGrid->GroupRows().size(), groups.size());
    const std::pair<IRC, IRC> sums[] = {
      {IRC::ircBringInFact, IRC::ircBringInFactSum},
      {IRC::ircInterestFact, IRC::ircInterestFactSum},
      {IRC::ircBalanceFact, IRC::ircBalanceFactSum},
      {IRC::ircTotalIncome, IRC::ircTotalIncomeSum},
    };
    for (const auto& [group, deposits] : groups) {
      SCOPED_TRACE(group->Title().toStdString());
      ASSERT_NE(std::find(FGrid->GroupRows().begin(), FGrid->GroupRows().end(), group), FGrid->GroupRows().end());
      EXPECT_TRUE(group->Visible());
      for (const auto& [own, main] : sums) {
        double ownTotal = 0, mainTotal = 0;
        for (const TsxDeposit* deposit : deposits) {
          const TsxMoneyCategoryRow* row = ReviewRow(*deposit);
          ownTotal += Value(const_cast<TsxMoneyCategoryRow*>(row), own);
          mainTotal += Value(const_cast<TsxMoneyCategoryRow*>(row), main);
        }
        // One currency adds its own amounts; holdings of one bank may differ in currency.
        EXPECT_NEAR(Value(group, own), byCurrency ? ownTotal : mainTotal, 1e-6) << static_cast<int>(own);
        EXPECT_NEAR(Value(group, main), mainTotal, 1e-6) << static_cast<int>(main);
      }
      // A group's own top is in its currency when grouped by currency; grouped by bank the
      // currencies mix, so it is converted.
      EXPECT_NEAR(Value(group, IRC::ircTopBalance), TopOf(deposits, !byCurrency), 1e-6);
      EXPECT_NEAR(Value(group, IRC::ircTopBalanceSum), TopOf(deposits, true), 1e-6);
    }
  }

  TsxMoneyCategoryRow* FKind = nullptr;
  std::vector<TsxDeposit> FDeposits;
  // Fixed seed: setup and AddOperation produce the same portfolio every run.
  std::mt19937 FRandom{81};
  // The shuffled days not yet used; FNextDay is the next one to take.
  std::vector<TDateTime> FDays;
  std::size_t FNextDay = 0;
  TsxInvestReviewGrid* FGrid = nullptr;
};

TEST_F(InvestReviewGridTest, ThirtyDepositsShowThePortfoliosFiguresGroupedEitherWay)
{
  // The holdings' figures are not all zero: the comparison means something.
  double balances = 0;
  // Guards against a pass in which every compared figure is zero.
  for (const TsxDeposit& deposit : FDeposits)
    balances += std::fabs(deposit.Row->CurrentAmount()->Value());
  ASSERT_GT(balances, 0);
  // Nor are the highest balances, and converting them changes them.
  double tops = 0, topsInMain = 0;
  for (const TsxDeposit& deposit : FDeposits) {
    tops += Value(ReviewRow(deposit), IRC::ircTopBalance);
    topsInMain += Value(ReviewRow(deposit), IRC::ircTopBalanceSum);
  }
  ASSERT_GT(tops, 0);
  // Converting moves the sum by more than 1, so deposits in other currencies are counted.
  ASSERT_GT(std::fabs(topsInMain - tops), 1);
  {
    SCOPED_TRACE("by bank");
    ExpectPortfolioFigures();
  }
  FGrid->SetGroupBy(GB::pcgbCurrency);
  {
    SCOPED_TRACE("by currency");
    ExpectPortfolioFigures();
  }
  // Switching back checks that the bank grouping is rebuilt as it was.
  FGrid->SetGroupBy(GB::pcgbOwner);
  {
    SCOPED_TRACE("by bank again");
    ExpectPortfolioFigures();
  }
}

// A seeded sequence of edits: operations come and go, the grouping and the data mode
// change; after every step each figure equals the portfolio's and the highest balances
// equal those recomputed from the operations left.
TEST_F(InvestReviewGridTest, RandomEditsKeepEveryFigureInStepWithThePortfolio)
{
  // The step count can be raised through TALLYRA_REVIEW_STEPS; the default is 40.
  const int steps = qEnvironmentVariableIsSet("TALLYRA_REVIEW_STEPS") ? qEnvironmentVariableIntValue("TALLYRA_REVIEW_STEPS") : 40;
  // The choice of steps has its own seed, while AddOperation still draws from the fixture's
  // FRandom.
  std::mt19937 random(1581);
  // A fatal failure stops the run, since later steps would report its aftermath.
  for (int step = 0; step < steps && !HasFatalFailure(); ++step) {
    // Only the 30 generated deposits are edited; the fixture's own deposit sits past them.
    TsxDeposit& deposit = FDeposits[random() % DepositCount];
    // Actions 0–1 add, 2–3 delete, 4 switches the grouping, 5 switches the data mode: weights
    // 2:2:1:1.
    const int action = static_cast<int>(random() % 6);
    std::string name;
    switch (action) {
    case 0:
    case 1:
      AddOperation(deposit);
      name = "an operation added to " + deposit.Row->Title().toStdString();
      break;
    case 2:
    case 3:
      // A deposit with nothing to delete gets an operation instead.
      if (!DeleteOperation(deposit))
        AddOperation(deposit);
      name = "an operation of " + deposit.Row->Title().toStdString() + " deleted";
      break;
    case 4:
      FGrid->SetGroupBy(FGrid->GroupBy() == GB::pcgbOwner ? GB::pcgbCurrency : GB::pcgbOwner);
      name = "grouping switched";
      break;
    default:
      FGrid->SetMainCurrencyDataMode(!FGrid->MainCurrencyDataMode());
      name = "data mode switched";
      break;
    }
    // The trace is set after the edit, so a failure names the step that came before the check.
    SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
    ExpectPortfolioFigures();
  }
}

TEST_F(InvestReviewGridTest, GroupRowsByBankAndByCurrency)
{
  std::set<QString> banks;
  for (TsxMoneyCategoryRow* group : FGrid->GroupRows())
    banks.insert(group->Title());
  // Four banks plus the catch-all group for the fixture's deposit.
  EXPECT_EQ(banks, (std::set<QString>{"Альфа", "Бета", "Гамма", "Дельта", "Прочее"}));
  // Under its bank a deposit reads without the bank's name.
  EXPECT_EQ(ReviewRow(FDeposits[5])->Title(), QStringLiteral("Вклад 5"));
  // The currency column shows only in the bank grouping, where currencies mix under one group.
  EXPECT_TRUE(FGrid->Currency()->Visible());

  FGrid->SetGroupBy(GB::pcgbCurrency);
  EXPECT_FALSE(FGrid->Currency()->Visible());
  ASSERT_EQ(FGrid->GroupRows().size(), 3u);
  for (TsxMoneyCategoryRow* group : FGrid->GroupRows()) {
    // The main currency's group comes first.
    const bool main = group->CurrencyCode() == "RUB";
    // The RUB group sits at index 1 and the other currencies at 2.
    EXPECT_EQ(group->InternalIndex(), main ? 1 : 2) << group->Title().toStdString();
    EXPECT_EQ(group->Title(), QString::fromLatin1(group->CurrencyCode()));
  }
  // Out of its bank group, the deposit's title reads whole again.
  EXPECT_EQ(ReviewRow(FDeposits[5])->Title(), QStringLiteral("Бета - Вклад 5"));
  // The bank rows wait hidden.
  FGrid->SetGroupBy(GB::pcgbOwner);
  EXPECT_TRUE(FGrid->Currency()->Visible());
  for (TsxMoneyCategoryRow* group : FGrid->GroupRows())
    EXPECT_TRUE(group->Visible());
  // Deposit 5 returns under Бета with the bank's name cut from its title.
  EXPECT_EQ(ReviewRow(FDeposits[5])->GetParentRow()->Title(), QStringLiteral("Бета"));
  EXPECT_EQ(ReviewRow(FDeposits[5])->Title(), QStringLiteral("Вклад 5"));
}

TEST_F(InvestReviewGridTest, ADepositWithoutABankGoesUnderOtherWhichSortsLast)
{
  TsxBoundGrids& g = *Grids;
  // A title without " - " names no bank.
  const TsxAppointment appointment{"LONE", QStringLiteral("Вклад без банка")};
  auto* lone = dynamic_cast<TsxPortfolioCategoryRow*>(
    g.Portfolio->GetRow(g.Portfolio->AddNewRow(&appointment, dynamic_cast<TsxTreeRow*>(FKind))));
  ASSERT_NE(lone, nullptr);
  lone->SetID(Fixed(999));
  // Rebuilt so the new deposit gets a review row.
  FGrid->ClearGrid();
  FGrid->AddCategoryDataRowSubs(FKind, nullptr);
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(FGrid->RowByID(lone->ID()));
  ASSERT_NE(row, nullptr);
  auto* group = dynamic_cast<TsxMoneyCategoryRow*>(row->GetParentRow());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Title(), QStringLiteral("Прочее"));
  EXPECT_EQ(group->Appointment(), QByteArray("Unknown"));
  for (TsxMoneyCategoryRow* other : FGrid->GroupRows())
    if (other != group) {
      // Every bank group sorts before the catch-all group.
      EXPECT_LT(other->InternalIndex(), group->InternalIndex()) << other->Title().toStdString();
    }
}

// "Срок": how long each deposit has held money, as of today (the tests' pinned 20 June 2024);
// it follows the deposit's operations.
TEST_F(InvestReviewGridTest, TheTermOfADepositRunsWhileItHoldsMoney)
{
  TsxBoundGrids& g = *Grids;
  // The closed one moves 100, then 150, then is emptied on 10 January 2024: 1 March 2023 to 10
  // January 2024 is 10 months. The open one keeps 200 from 15 January 2022, which is 2 years 5
  // months to 20 June 2024.
  const struct
  {
    const char* Title;
    std::vector<std::pair<TDateTime, double>> Moves; // into the deposit; negative out of it
  } deposits[] = {
    {"Омега - закрытый", {{Date(2023, 3, 1), 100}, {Date(2023, 5, 1), 50}, {Date(2024, 1, 10), -150}}},
    {"Омега - открытый", {{Date(2022, 1, 15), 300}, {Date(2023, 1, 15), -100}}},
  };
  std::vector<TsxPortfolioCategoryRow*> rows;
  int index = 0;
  for (const auto& d : deposits) {
    const TsxAppointment appointment{"TERM" + QByteArray::number(index), QString::fromUtf8(d.Title)};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(
      g.Portfolio->GetRow(g.Portfolio->AddNewRow(&appointment, dynamic_cast<TsxTreeRow*>(FKind))));
    ASSERT_NE(row, nullptr);
    row->SetID(Fixed(900 + index++));
    row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID());
    rows.push_back(row);
  }
  auto move = [&](TsxPortfolioCategoryRow* ARow, TDateTime ADate, double AAmount) {
    // A withdrawal carries its sum negative, as the portfolio's operations do.
    TsxMoneyOperationInfo info = Expense(AAmount, ADate);
    info.PortfolioCategoryID = ARow->ID();
    info.CurrencyID = ARow->CurrencyID();
    info.OperationType = AAmount < 0 ? MOT::mtpPortfolioDecPos : MOT::mtpPortfolioIncPos;
    info.CategoryID = Fixed(trMovementInvestments);
    return Grids->Add(info) != nullptr;
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (const auto& [date, amount] : deposits[i].Moves)
      ASSERT_TRUE(move(rows[i], date, amount)) << deposits[i].Title;
  // Rebuilt so the two new deposits get rows.
  FGrid->ClearGrid();
  FGrid->AddCategoryDataRowSubs(FKind, nullptr);
  auto term = [&](const QUuid& AID) {
    TsxCustomRow* row = FGrid->RowByID(AID);
    // "(no row)" tells a missing row apart from an empty term.
    return row ? sxNodeIn(row, FGrid->Period())->Text() : QStringLiteral("(no row)");
  };
  EXPECT_EQ(term(rows[0]->ID()), QStringLiteral("10 мес."));
  EXPECT_EQ(term(rows[1]->ID()), QStringLiteral("2 года 5 мес."));
  // A deposit that never held money, and a bank, show none.
  EXPECT_EQ(term(FDeposits.back().Row->ID()), QString());
  EXPECT_EQ(sxNodeIn(FGrid->RowByID(rows[0]->ID())->GetParentRow(), FGrid->Period())->Text(), QString());
  // The open deposit is emptied: its term ends that day.
  ASSERT_TRUE(move(rows[1], Date(2024, 2, 20), -200));
  // Emptying on 20 February 2024 ends the term there: 15 January 2022 to then is 2 years 1 month,
  // read without rebuilding the grid.
  EXPECT_EQ(term(rows[1]->ID()), QStringLiteral("2 года 1 мес."));
}

TEST_F(InvestReviewGridTest, MainCurrencyModeShowsTheOtherColumnSetAtTheSameWidths)
{
  TsxMoneyCategoryRow* usd = ReviewRow(FDeposits[1]);
  ASSERT_EQ(FDeposits[1].Currency, QByteArray("USD"));
  TsxCustomNode* balance = sxNodeIn(usd, FGrid->BalanceFact());
  // In its own currency, the holding's value shows the currency's sign.
  EXPECT_TRUE(balance->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoDisplayValueCurrency));
  EXPECT_TRUE(FGrid->BalanceFact()->Visible());
  EXPECT_FALSE(FGrid->BalanceFactSum()->Visible());

  FGrid->SetMainCurrencyDataMode(true);
  // Each own-currency column and its main-currency twin.
  const std::pair<TsxVisualCol*, TsxVisualCol*> twins[] = {
    {FGrid->BringInFact(), FGrid->BringInFactSum()}, {FGrid->InterestFact(), FGrid->InterestFactSum()},
    {FGrid->BalanceFact(), FGrid->BalanceFactSum()}, {FGrid->TopBalance(), FGrid->TopBalanceSum()},
    {FGrid->TotalIncome(), FGrid->TotalIncomeSum()},
  };
  for (const auto& [own, main] : twins) {
    EXPECT_FALSE(own->Visible()) << own->Appointment().constData();
    EXPECT_TRUE(main->Visible()) << main->Appointment().constData();
    // The twin takes the width of the column it replaces, so switching does not shift the layout.
    EXPECT_EQ(main->Width(), own->Width()) << main->Appointment().constData();
  }
  // In the main currency every value is in one currency, so no sign is shown.
  EXPECT_FALSE(balance->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoDisplayValueCurrency));

  FGrid->SetMainCurrencyDataMode(false);
  EXPECT_TRUE(FGrid->BalanceFact()->Visible());
  EXPECT_TRUE(balance->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoDisplayValueCurrency));
  // Grouped by currency the values need no sign.
  FGrid->SetGroupBy(GB::pcgbCurrency);
  // Under a currency group the group's title already names the currency.
  EXPECT_FALSE(balance->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoDisplayValueCurrency));
}

// The review's titles showed cut ("Пополнения, RU", "Максимальный остат", "Начислено за все
// вре"): every title shows whole, in the deposit's currency and in the main one, with the plans
// shown and hidden, measured at the font its row paints it with.
TEST_F(InvestReviewGridTest, EveryTitleShowsWholeInEitherCurrencyAndWithPlans)
{
  // Collects every header title wider than its cell's inner area, with the column's width for the
  // report.
  const auto cut = [this](std::vector<QString>& ACut) {
    // Positions are recomputed first, so the measured rects match the current columns and rows.
    FGrid->SetColOrderChanged();
    FGrid->SetRowOrderChanged();
    FGrid->UpdateColAndRowPositions();
    // The header rows come first; the loop stops at the first row that is not a header.
    for (int r = 0; r < FGrid->RowCount() && FGrid->GetRow(r)->IsHeader(); ++r)
      for (int c = 1; c < FGrid->ColCount(); ++c) {
        TsxCustomCol* col = FGrid->GetCol(c);
        TsxCustomNode* node = FGrid->GetGridNode(c, r);
        // Hidden columns, empty titles, titles spanning several cells and cells covered by a span
        // are not measured.
        if (!col->Visible() || !node || node->Text().isEmpty() || node->ColSpan() > 0 || node->Spanned())
          continue;
        TsxVisualNodeDrawStyle style;
        FGrid->GetRow(r)->GetNodeDrawStyle(FGrid->GetNodesType(c, r), TsxNodeInteractiveState(), style);
        // A style with no font name falls back to the grid's font family.
        QFont font(style.FontName.isEmpty() ? FGrid->font().family() : style.FontName);
        font.setPointSize(style.FontSize);
        font.setBold(style.FontStyle.Contains(TsxFontStyles::fsBold));
        // The inner rect loses the text offset on both sides.
        const int area = FGrid->GetNodeInnerRect(c, r).width() - 2 * FGrid->NodeInnerOffsetX();
        if (QFontMetrics(font).horizontalAdvance(node->Text()) > area)
          ACut.push_back(node->Text() + QStringLiteral(" (") + QString::number(col->Width()) + QStringLiteral(")"));
      }
  };
  // All four combinations of currency mode and plans shown.
  for (const bool main : {false, true})
    for (const bool plans : {false, true}) {
      FGrid->SetMainCurrencyDataMode(main);
      FPlans.SetShowPlan(plans);
      std::vector<QString> titles;
      cut(titles);
      EXPECT_TRUE(titles.empty()) << (main ? "main currency" : "own currency") << (plans ? ", plans: " : ": ")
                                  << QStringList(titles.begin(), titles.end()).join(QStringLiteral(", ")).toStdString();
    }
  EXPECT_EQ(FGrid->BringInFact()->Width(), FGrid->BringInFactSum()->Width()) << "twins keep one width";
}

TEST_F(InvestReviewGridTest, TheLastDepositOfABankGoneHidesItsRow)
{
  // Deposit 3 belongs to Дельта.
  TsxCustomRow* bank = ReviewRow(FDeposits[3])->GetParentRow();
  ASSERT_EQ(bank->Title(), QStringLiteral("Дельта"));
  // Дельта holds deposits 3, 7, …, 27; the bank row stays visible until the last of them goes.
  for (const TsxDeposit& deposit : FDeposits)
    if (deposit.Bank == QStringLiteral("Дельта")) {
      EXPECT_TRUE(bank->Visible());
      // Deletes the deposit's row from the review grid alone.
      FGrid->DeleteRow(FGrid->RowIndexOf(ReviewRow(deposit)));
    }
  EXPECT_FALSE(bank->Visible());
  // Regrouping does not bring an empty bank back.
  FGrid->SetGroupBy(GB::pcgbCurrency);
  FGrid->SetGroupBy(GB::pcgbOwner);
  // Rebuilding the groups does not show the bank row again.
  EXPECT_FALSE(bank->Visible());
}

} // namespace
