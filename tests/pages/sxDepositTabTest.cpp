// The deposit tab on the bound grids: the chart's balance and interest series from the deposit
// grid, the interest label and where it stands, the series switched off and on with the grid's
// rows, and a new operation asked for from a cell.

#include "pages/sxDepositTab.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxChartAxis.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxDepositGrid.h"
#include "sxBoundGrids.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

using namespace sxBindingTest;

TEST(DepositTabLayoutTest, TheInterestLabelStandsBesideTheBalanceByItsWidth)
{
  const struct
  {
    const char* Name;
    int Width;
    int Left;
  } cases[] = {
    {"narrow", 150, 10 + 250},
    {"just under 200", 199, 10 + 250},
    {"200", 200, 10 + 400},
    {"250 wide", 250, 10 + 400},
    {"300", 300, 10 + 600},
    {"550", 550, 10 + 600},
    {"600 wide", 600, 10 + 600 + 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sxDepositTabLayout::InterestLabelLeft(10, c.Width), c.Left) << c.Name;
}

class DepositTabTest : public testing::Test
{
protected:
  void SetUp() override { SetUpShowing(Date(2025, 1, 1), Date(2025, 12, 31)); }
  // The grids over the dates AFirst to ALast: one year, or several (the all-years view).
  void SetUpShowing(TDateTime AFirst, TDateTime ALast)
  {
    FPeriod.SetPeriodWidth(AFirst, ALast);
    Grids = std::make_unique<TsxBoundGrids>(FParent.get(), &FPeriod, &FPlans);
    Pages = new TsxCustomPages(FParent.get());
  }
  void TearDown() override
  {
    delete Pages;
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }

  TsxMoneyCategoryRow* Deposit() const { return dynamic_cast<TsxMoneyCategoryRow*>(Grids->Row(trDeposit)); }
  TsxDepositTab* Open()
  {
    // As the money pages open it (TsxDepositTab::OpenTab).
    TsxMoneyCategoryRow* row = Deposit();
    auto* tab = static_cast<TsxDepositTab*>(TsxDepositTab::TabClass()(Pages, Grids->Operations, row));
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Grids->Operations);
    tab->Binded();
    tab->SetupFilter(TsxDepositTab::FilterClass(), TsxDepositTab::FilterConditions(row));
    tab->Operations()->EndLoading();
    tab->SetIsTabActive(true);
    tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    Deliver();
    return tab;
  }
  static void Deliver()
  {
    for (int i = 0; i < 50; ++i)
      QCoreApplication::processEvents();
  }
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
  // A fee of the deposit: booked on the deposit itself without an account (paid out of it),
  // on its capitalised interest, or paid from an account.
  static TsxMoneyOperationInfo Fee(double ASum, TDateTime ADate, const QUuid& AAccount = QUuid())
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MOT::mtpExpenses;
    info.CategoryID = Fixed(trFood);
    info.AccountID = AAccount;
    info.PortfolioCategoryID = Fixed(trDeposit);
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    return info;
  }
  static TsxChartDataRow* Series(TsxDepositTab* ATab, int AIndex)
  {
    return ATab->PeriodicChart()->DataRows()->GetDataRows(AIndex);
  }
  static double Fact(TsxDepositTab* ATab, int ASeries, int AIndex)
  {
    return Series(ATab, ASeries)->FactValues()->GetValues(AIndex)->Value();
  }
  static double Plan(TsxDepositTab* ATab, int ASeries, int AIndex)
  {
    return Series(ATab, ASeries)->PlanValues()->GetValues(AIndex)->Value();
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxBoundGrids> Grids;
  TsxCustomPages* Pages = nullptr;
};

// Opened the year before with 7,000; 10,000 in February, 3,000 out in June, interest of 100
// in March and 150 in June; 2,000 planned for September.
TEST_F(DepositTabTest, TheChartShowsTheBalanceAndTheInterestOfEveryPeriodFromTheOpeningBalance)
{
  const TsxMoneyOperationInfo juneInterest = Interest(150, Date(2025, 6, 30));
  for (const TsxMoneyOperationInfo& info :
       {Moved(7000, Date(2024, 11, 5)), Moved(10000, Date(2025, 2, 1)), Moved(-3000, Date(2025, 6, 20)),
        Interest(100, Date(2025, 3, 31)), juneInterest, Moved(2000, Date(2025, 9, 1), true)})
    ASSERT_NE(Grids->Add(info), nullptr);
  TsxDepositTab* tab = Open();
  ASSERT_NE(tab->PeriodicChart(), nullptr);
  ASSERT_NE(tab->DepositGrid(), nullptr);
  ASSERT_NE(tab->DepositGrid()->BalanceRow(), nullptr);
  EXPECT_GE(tab->RebuildCount(), 1);
  ASSERT_EQ(tab->PeriodicChart()->DataRows()->Count(), 2);
  EXPECT_EQ(Series(tab, 0)->GraphType(), TsxGraphType::gphAreaGraph);
  EXPECT_EQ(Series(tab, 0)->RowName(), QStringLiteral("Остаток"));
  EXPECT_EQ(Series(tab, 1)->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_EQ(Series(tab, 1)->RowName(), QStringLiteral("Проценты"));
  EXPECT_EQ(Series(tab, 1)->RowAppointment(), QByteArray("DEPOSIT:INTEREST"));

  // Both series of the balance start at the opening balance; each month shows the balance at
  // its end, the interest bars the month's interest.
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 0), 7000);
  const double planOpening = Plan(tab, 0, 0);
  const double balances[] = {7000, 17000, 17100, 17100, 17100, 14250, 14250, 14250, 14250, 14250, 14250, 14250};
  const std::map<int, double> interest = {{3, 100}, {6, 150}};
  for (int month = 1; month <= 12; ++month) {
    const auto at = [month](const std::map<int, double>& AValues) {
      const auto found = AValues.find(month);
      return found == AValues.end() ? 0.0 : found->second;
    };
    EXPECT_DOUBLE_EQ(Fact(tab, 0, month), balances[month - 1]) << month;
    EXPECT_DOUBLE_EQ(Fact(tab, 1, month), at(interest)) << month;
    EXPECT_DOUBLE_EQ(Plan(tab, 0, month), planOpening + (month >= 9 ? 2000 : 0)) << month;
  }
  // The grid's "Остаток" reads the same, and its year column the balance at the year's end.
  TsxDepositGrid* grid = tab->DepositGrid();
  for (int month = 1; month <= 12; ++month)
    EXPECT_DOUBLE_EQ(grid->DepositRow()->GetNode(grid->Columns()->PeriodFactCol(month))->Value(), balances[month - 1])
      << month;
  EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), 14250);
  // The Y axis holds a point at each of those values, so that its scale reaches the highest.
  TsxChartAxisPoints* axis = tab->PeriodicChart()->AxisY()->Points();
  for (const double value : {7000.0, 17000.0, 17100.0, 14250.0, 150.0})
    EXPECT_GE(axis->IndexOfValue(value), 0) << value;

  // A new interest payment reaches the chart at the next rebuild, and the balances after it.
  ASSERT_NE(Grids->Add(Interest(40, Date(2025, 8, 31))), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 8), 40);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 7), 14250);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), 14290);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 12), 14290);

  // An interest payment deleted takes its bar and its share of the balances after it along.
  Grids->Delete(juneInterest.OperationID);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 6), 0);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 5), 17100);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 6), 14100);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 12), 14140);
}

// A dollar deposit in a rouble file: 1,000 $ brought in the year before (at 90 ₽/$), 500 $ in
// February (at 92), 200 $ taken out in June (at 95) and 10 $ of interest kept in March. The tab
// counts the deposit's dollars throughout: what came in and went out as the balance and the
// interest do, not the roubles the portfolio's "сумма" columns count.
TEST_F(DepositTabTest, ADepositInAnotherCurrencyCountsItsOwnMoneyBroughtInAndTakenOut)
{
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  Deposit()->SetCurrencyID(usd);
  const auto dollars = [&](TsxMoneyOperationInfo AInfo, double ARate) {
    AInfo.CurrencyID = usd;
    AInfo.CurrencyRate = ARate;
    AInfo.Sum = AInfo.CurrencySum * ARate;
    if (AInfo.OperationType != MOT::mtpIncomes)
      AInfo.AccSum = AInfo.Sum; // the roubles of the cash account
    return AInfo;
  };
  for (const TsxMoneyOperationInfo& info :
       {dollars(Moved(1000, Date(2024, 11, 5)), 90), dollars(Moved(500, Date(2025, 2, 1)), 92),
        dollars(Moved(-200, Date(2025, 6, 20)), 95), dollars(Interest(10, Date(2025, 3, 31)), 91)})
    ASSERT_NE(Grids->Add(info), nullptr);
  TsxDepositTab* tab = Open();
  TsxDepositGrid* grid = tab->DepositGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->BalanceRow(), nullptr);
  const TsxMoneyControlGridColumns* columns = grid->Columns();
  const std::map<int, double> brought = {{2, 500}, {6, -200}};
  const double balances[] = {1000, 1500, 1510, 1510, 1510, 1310, 1310, 1310, 1310, 1310, 1310, 1310};
  EXPECT_DOUBLE_EQ(sxNodeIn(grid->BalanceRow(), columns->IncomingTotals())->Value(), 1000);
  for (int month = 1; month <= 12; ++month) {
    const auto found = brought.find(month);
    EXPECT_DOUBLE_EQ(grid->BalanceRow()->GetNode(columns->PeriodFactCol(month))->Value(),
                     found == brought.end() ? 0.0 : found->second)
      << month;
    EXPECT_DOUBLE_EQ(grid->DepositRow()->GetNode(columns->PeriodFactCol(month))->Value(), balances[month - 1]) << month;
    EXPECT_DOUBLE_EQ(Fact(tab, 0, month), balances[month - 1]) << month;
  }
  EXPECT_DOUBLE_EQ(sxNodeIn(grid->BalanceRow(), columns->YearTotals())->Value(), 300);
  EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), columns->YearTotals())->Value(), 1310);
}

// A deposit of 50,000 opened the year before, with ten payments of interest of 500, one at the
// end of each month from January to October. Interest kept in the deposit ("Причислить к сумме
// депозита") adds to its balance; interest paid to the cash account only shows under
// "Проценты". Fees paid out of the deposit (an expense booked on it without an account or on
// its own interest, a commission on money brought in or taken out) lower its balance; a fee
// paid from the cash account leaves it whole. The balance of each month's end, in the grid and
// in the chart, is the portfolio's balance of the deposit at that month's end; the year's
// column is the header's.
TEST_F(DepositTabTest, TheBalanceCountsOnlyTheInterestKeptInTheDeposit)
{
  // A fee and what it does to the deposit's balance.
  struct TsxFee
  {
    TsxMoneyOperationInfo Info;
    double Change;
  };
  const auto expense = &Fee;
  const auto commission = [this](double ASum, double ACommission, TsxCommissCalcType AType, TDateTime ADate) {
    TsxMoneyOperationInfo info = Moved(ASum, ADate);
    info.CommissCalcType = AType;
    info.CommissCurrencySum = ACommission;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    return info;
  };
  using CMT = TsxCommissCalcType;
  const struct
  {
    const char* Name;
    bool (*Kept)(int AMonth);
    std::vector<std::pair<int, TsxFee>> Fees; // by month, 0 for the year before
  } cases[] = {
    {"every payment kept", [](int) { return true; }, {}},
    {"every payment paid to cash", [](int) { return false; }, {}},
    {"odd months kept, even months paid to cash", [](int AMonth) { return AMonth % 2 == 1; }, {}},
    {"a fee booked on the deposit",
     [](int) { return true; },
     {{3, {expense(40, Date(2025, 3, 10), QUuid()), -40}}, {11, {expense(15, Date(2025, 11, 2), QUuid()), -15}}}},
    {"a fee paid out of the interest kept",
     [](int) { return true; },
     {{6, {expense(25, Date(2025, 6, 30), sxConstants::CapitalizationAccountID), -25}}}},
    {"a fee paid from cash leaves the deposit whole",
     [](int) { return true; },
     {{5, {expense(35, Date(2025, 5, 5), Fixed(trCash)), 0}}}},
    {"a fee the year before opens the year lower",
     [](int AMonth) { return AMonth % 2 == 0; },
     {{0, {expense(120, Date(2024, 12, 28), QUuid()), -120}}, {2, {expense(10, Date(2025, 2, 14), QUuid()), -10}}}},
    {"a commission on money brought in and on money taken out",
     [](int) { return true; },
     {{4, {commission(1000, 30, CMT::cmtIncluded, Date(2025, 4, 15)), 1000 - 30}},
      {9, {commission(-2000, 20, CMT::cmtAdditional, Date(2025, 9, 15)), -2000 - 20}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUp();
    ASSERT_NE(Grids->Add(Moved(50000, Date(2024, 12, 20))), nullptr);
    // Interest paid out the year before opens the year nowhere.
    TsxMoneyOperationInfo before = Interest(700, Date(2024, 12, 31));
    before.AccountID = Fixed(trCash);
    ASSERT_NE(Grids->Add(before), nullptr);
    const auto feesIn = [&c](int AMonth) {
      double change = 0;
      for (const auto& [month, fee] : c.Fees)
        if (month == AMonth)
          change += fee.Change;
      return change;
    };
    for (const auto& fee : c.Fees)
      ASSERT_NE(Grids->Add(fee.second.Info), nullptr);
    std::array<double, 12> balances{};
    const double opening = 50000 + feesIn(0);
    double balance = opening;
    for (int month = 1; month <= 12; ++month) {
      if (month <= 10) {
        TsxMoneyOperationInfo info = Interest(500, Date(2025, month, 28));
        if (!c.Kept(month))
          info.AccountID = Fixed(trCash);
        ASSERT_NE(Grids->Add(info), nullptr);
        if (c.Kept(month))
          balance += 500;
      }
      balance += feesIn(month);
      balances[static_cast<std::size_t>(month - 1)] = balance;
    }
    TsxDepositTab* tab = Open();
    TsxDepositGrid* grid = tab->DepositGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->DepositRow(), nullptr);
    ASSERT_EQ(tab->PeriodicChart()->DataRows()->Count(), 2);
    const TsxPortfolioControlGridColumns* folio = Grids->Portfolio->PortfolioColumns();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 0), opening);
    for (int month = 1; month <= 12; ++month) {
      const double expected = balances[static_cast<std::size_t>(month - 1)];
      EXPECT_DOUBLE_EQ(grid->DepositRow()->GetNode(grid->Columns()->PeriodFactCol(month))->Value(), expected) << month;
      EXPECT_DOUBLE_EQ(Fact(tab, 0, month), expected) << month;
      EXPECT_DOUBLE_EQ(Deposit()->GetNode(folio->PeriodFactCol(month))->Value(), expected) << month;
      // "Проценты" shows every payment, wherever it went.
      EXPECT_DOUBLE_EQ(grid->InterestRow()->GetNode(grid->Columns()->PeriodFactCol(month))->Value(),
                       month <= 10 ? 500 : 0)
        << month;
      EXPECT_DOUBLE_EQ(Fact(tab, 1, month), month <= 10 ? 500 : 0) << month;
    }
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), balance);
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->InterestRow(), grid->Columns()->YearTotals())->Value(), 5000);
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), balance);
    EXPECT_DOUBLE_EQ(Grids->Folio(Deposit(), &PCols::CurrentSum), balance);

    // A payment moved from the deposit to cash, and back, moves the balances after it.
    const TsxMoneyOperationInfo august = Interest(80, Date(2025, 8, 5));
    ASSERT_NE(Grids->Add(august), nullptr);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), balances[7] + 80);
    TsxMoneyOperationInfo paid = august;
    paid.AccountID = Fixed(trCash);
    Grids->Edit(paid);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), balances[7]);
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), balance);
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), balance);
    Grids->Edit(august);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 12), balance + 80);
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), balance + 80);
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), balance + 80);

    // A fee booked on the deposit in August, then paid from cash instead, then deleted.
    TsxMoneyOperationInfo fee = expense(55, Date(2025, 8, 20), QUuid());
    ASSERT_NE(Grids->Add(fee), nullptr);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), balances[7] + 80 - 55);
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), balance + 80 - 55);
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), balance + 80 - 55);
    fee.AccountID = Fixed(trCash);
    Grids->Edit(fee);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), balances[7] + 80);
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), balance + 80);
    Grids->Delete(fee.OperationID);
    Deliver();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 12), balance + 80);
  }
}

// Planned fees count in the planned balance as the portfolio's plan counts them: a fee planned
// on the deposit itself and a commission planned on a withdrawal lower it from their month on,
// a fee planned from cash does not.
TEST_F(DepositTabTest, APlannedFeeLowersThePlannedBalanceFromItsMonth)
{
  TsxMoneyOperationInfo commission = Moved(-1000, Date(2025, 10, 12), true);
  commission.CommissCalcType = TsxCommissCalcType::cmtAdditional;
  commission.CommissCurrencySum = 15;
  commission.CurrencyRate = commission.AccRate = commission.TransferRate = 1;
  TsxMoneyOperationInfo planned = Fee(25, Date(2025, 7, 3));
  planned.IsPlan = true;
  TsxMoneyOperationInfo fromCash = Fee(40, Date(2025, 5, 3), Fixed(trCash));
  fromCash.IsPlan = true;
  const struct
  {
    const char* Name;
    TsxMoneyOperationInfo Info;
    int Month;
    double Change;
  } cases[] = {
    {"a fee planned on the deposit", planned, 7, -25},
    {"a fee planned from cash", fromCash, 5, 0},
    {"a commission planned on a withdrawal", commission, 10, -1000 - 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUp();
    ASSERT_NE(Grids->Add(Moved(50000, Date(2024, 12, 20))), nullptr);
    ASSERT_NE(Grids->Add(c.Info), nullptr);
    TsxDepositTab* tab = Open();
    TsxDepositGrid* grid = tab->DepositGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->DepositRow(), nullptr);
    const TsxPortfolioControlGridColumns* folio = Grids->Portfolio->PortfolioColumns();
    const double opening = Plan(tab, 0, 0);
    // The portfolio's planned balance starts from the balance in fact; it moves as the tab's.
    const double folioStart = Deposit()->GetNode(folio->PeriodPlanCol(1))->Value();
    for (int month = 1; month <= 12; ++month) {
      const double change = month >= c.Month ? c.Change : 0;
      EXPECT_DOUBLE_EQ(Plan(tab, 0, month), opening + change) << month;
      EXPECT_DOUBLE_EQ(grid->DepositRow()->GetNode(grid->Columns()->PeriodPlanCol(month))->Value(), opening + change)
        << month;
      EXPECT_DOUBLE_EQ(Deposit()->GetNode(folio->PeriodPlanCol(month))->Value(), folioStart + change) << month;
    }
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotalsPlan())->Value(), opening + c.Change);
  }
}

// Interest paid out over a year's end: 50,000 brought in on 1 August 2024, then 500 of interest
// at the end of every month from September 2024 to June 2025, kept in the deposit in the even
// months and paid to cash in the odd ones. Each view shows at the end of each of its periods
// the balance the portfolio counts there: 2024 ends at 51,000, where 2025 starts; January
// (paid out) follows December; all years show the balance at each year's end. A fee booked
// on the budget's pseudo account is paid out of the deposit as one booked on no account, in a
// past year as in the shown one.
TEST_F(DepositTabTest, EachViewShowsTheBalanceKeptAtTheEndOfEachPeriodOverTheYearsEnd)
{
  const struct
  {
    const char* Name;
    int First, Last;
    bool WithFees;
    double Opening;
    std::vector<double> Balances;
    QUuid FeeAccount = QUuid();
  } views[] = {
    {"2024", 2024, 2024, false, 0, {0, 0, 0, 0, 0, 0, 0, 50000, 50000, 50500, 50500, 51000}},
    {"2025", 2025, 2025, false, 51000,
     {51000, 51500, 51500, 52000, 52000, 52500, 52500, 52500, 52500, 52500, 52500, 52500}},
    {"all years", 2024, 2025, false, 0, {51000, 52500}},
    // Fees paid out of the deposit: 100 in November 2024, 40 in February 2025.
    {"2024 with fees", 2024, 2024, true, 0, {0, 0, 0, 0, 0, 0, 0, 50000, 50000, 50500, 50400, 50900}},
    {"2025 with fees", 2025, 2025, true, 50900,
     {50900, 51360, 51360, 51860, 51860, 52360, 52360, 52360, 52360, 52360, 52360, 52360}},
    {"all years with fees", 2024, 2025, true, 0, {50900, 52360}},
    {"2024 with fees on the budget", 2024, 2024, true, 0,
     {0, 0, 0, 0, 0, 0, 0, 50000, 50000, 50500, 50400, 50900}, sxConstants::BudgetAccountID},
    {"2025 with fees on the budget", 2025, 2025, true, 50900,
     {50900, 51360, 51360, 51860, 51860, 52360, 52360, 52360, 52360, 52360, 52360, 52360}, sxConstants::BudgetAccountID},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.Name);
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUpShowing(Date(view.First, 1, 1), Date(view.Last, 12, 31));
    const bool allYears = view.First != view.Last;
    const auto add = [&](const TsxMoneyOperationInfo& AInfo) {
      return allYears ? Grids->Operations->AddOperation(AInfo) : Grids->Add(AInfo);
    };
    ASSERT_NE(add(Moved(50000, Date(2024, 8, 1))), nullptr);
    for (int i = 0; i < 10; ++i) {
      const int month = 1 + (8 + i) % 12;
      TsxMoneyOperationInfo info = Interest(500, Date(month >= 9 ? 2024 : 2025, month, 28));
      if (month % 2 == 1)
        info.AccountID = Fixed(trCash);
      ASSERT_NE(add(info), nullptr);
    }
    if (view.WithFees) {
      for (const TsxMoneyOperationInfo& fee :
           {Fee(100, Date(2024, 11, 15), view.FeeAccount), Fee(40, Date(2025, 2, 14), view.FeeAccount)})
        ASSERT_NE(add(fee), nullptr);
    }
    TsxDepositTab* tab = Open();
    TsxDepositGrid* grid = tab->DepositGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->DepositRow(), nullptr);
    ASSERT_EQ(grid->Columns()->PeriodCount(), static_cast<int>(view.Balances.size()));
    const TsxPortfolioControlGridColumns* folio = Grids->Portfolio->PortfolioColumns();
    EXPECT_DOUBLE_EQ(Fact(tab, 0, 0), view.Opening);
    for (int p = 1; p <= grid->Columns()->PeriodCount(); ++p) {
      const double expected = view.Balances[static_cast<std::size_t>(p - 1)];
      EXPECT_DOUBLE_EQ(grid->DepositRow()->GetNode(grid->Columns()->PeriodFactCol(p))->Value(), expected) << p;
      EXPECT_DOUBLE_EQ(Fact(tab, 0, p), expected) << p;
      EXPECT_DOUBLE_EQ(Deposit()->GetNode(folio->PeriodFactCol(p))->Value(), expected) << p;
    }
    if (!allYears) {
      EXPECT_DOUBLE_EQ(sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals())->Value(), view.Balances.back());
    }
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), view.Balances.back());
  }
}

TEST_F(DepositTabTest, TheInterestLabelShowsAPositiveTotalWithAPlusAndNothingForZero)
{
  ASSERT_NE(Grids->Add(Moved(1000, Date(2025, 2, 1))), nullptr);
  TsxDepositTab* tab = Open();
  ASSERT_NE(tab->IncomeTotalLabel(), nullptr);
  EXPECT_EQ(tab->IncomeTotalLabel()->LabelPrefix(), QStringLiteral("Проценты: "));
  EXPECT_DOUBLE_EQ(tab->IncomeTotalLabel()->FactValue(), 0);
  EXPECT_FALSE(tab->IncomeTotalLabel()->LabelText().contains(QLatin1Char('0')))
    << tab->IncomeTotalLabel()->LabelText().toStdString();
  ASSERT_NE(Grids->Add(Interest(250, Date(2025, 3, 31))), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(tab->IncomeTotalLabel()->FactValue(), 250);
  const QString text = tab->IncomeTotalLabel()->LabelText();
  EXPECT_TRUE(text.contains(QStringLiteral("+250"))) << text.toStdString();
  // The header names the deposit.
  EXPECT_TRUE(tab->HeaderLabel()->text().startsWith(Deposit()->Title())) << tab->HeaderLabel()->text().toStdString();
  // Once the header has its size, the interest stands at the balance's top, beside it.
  QResizeEvent resized(QSize(1000, 80), tab->Header()->size());
  QCoreApplication::sendEvent(tab->Header(), &resized);
  const TsxMoneyLink* balance = tab->BalanceLabel();
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ(tab->IncomeTotalLabel()->pos(),
            QPoint(sxDepositTabLayout::InterestLabelLeft(balance->x(), balance->width()), balance->y()));
}

// A tab brought back at the start is set up before the portfolio has its totals, and the
// totals that come after tell the tab of no operation: the interest shows in the header all
// the same, without the tab being opened again.
TEST_F(DepositTabTest, TheInterestLabelShowsTheInterestWorkedOutAfterTheTabWasSetUp)
{
  TsxDepositTab* tab = Open();
  ASSERT_NE(tab->IncomeTotalLabel(), nullptr);
  ASSERT_FALSE(tab->IncomeTotalLabel()->LabelText().contains(QStringLiteral("250")));
  TsxCustomNode* interest = sxNodeIn(Deposit(), Grids->Portfolio->PortfolioColumns()->AccumulatedInterest());
  ASSERT_NE(interest, nullptr);
  interest->SetValue(250);
  Deliver();
  const QString text = tab->IncomeTotalLabel()->LabelText();
  EXPECT_TRUE(text.contains(QStringLiteral("+250"))) << text.toStdString();
}

TEST_F(DepositTabTest, UntickingTheInterestRowDisablesTheBarsAndTickingItEnablesThemAgain)
{
  ASSERT_NE(Grids->Add(Interest(20, Date(2025, 3, 31))), nullptr);
  TsxDepositTab* tab = Open();
  TsxDepositGrid* grid = tab->DepositGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->InterestRow(), nullptr);
  tab->RowExcludedFromDiagram(grid, grid->InterestRow()->GetIndex());
  EXPECT_FALSE(Series(tab, 1)->Enabled());
  EXPECT_TRUE(Series(tab, 0)->Enabled());
  tab->RowIncludedToDiagram(grid, grid->InterestRow()->GetIndex());
  EXPECT_TRUE(Series(tab, 1)->Enabled());
  tab->RowExcludedFromDiagram(grid, grid->BalanceRow()->GetIndex());
  EXPECT_FALSE(Series(tab, 0)->Enabled());
}

TEST_F(DepositTabTest, ANewOperationFromACellIsAnOperationOfTheDepositWithoutAccount)
{
  TsxDepositTab* tab = Open();
  TsxDepositGrid* grid = tab->DepositGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->InterestRow(), nullptr);
  TsxMoneyOperationInfo info;
  info.AccountID = Fixed(trCash);
  grid->GetCategoryInfoByNode(grid->GetGridNode(grid->Columns()->PeriodFactCol(4), grid->InterestRow()->GetIndex()),
                              info);
  EXPECT_EQ(info.PortfolioCategoryID, Fixed(trDeposit));
  EXPECT_TRUE(info.AccountID.isNull());
  EXPECT_EQ(info.OperationType, MOT::mtpIncomes);
  const auto* deposits = dynamic_cast<TsxCategoryRow*>(Deposit()->GetParentRow());
  ASSERT_NE(deposits, nullptr);
  const TsxCategoryRow* linked = deposits->GetLinkedCategoryByOpType(MOT::mtpIncomes);
  EXPECT_EQ(info.CategoryID, linked ? linked->ID() : QUuid());
}

// A dollar deposit in a rouble file: under either choice of the header's balance menu the
// header, the chart's balance at the year's end and the grid's balance at the year's end show
// one balance in one currency: the deposit's in dollars, or the portfolio's rate times it in
// roubles; and so again after switching back.
TEST_F(DepositTabTest, HeaderChartAndGridShowTheBalanceInTheCurrencyChosen)
{
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  Deposit()->SetCurrencyID(usd);
  for (TsxMoneyOperationInfo info : {Moved(1000, Date(2024, 11, 5)), Moved(500, Date(2025, 2, 1))}) {
    info.CurrencyID = usd;
    info.CurrencyRate = 90;
    info.Sum = info.AccSum = info.CurrencySum * 90;
    ASSERT_NE(Grids->Add(info), nullptr);
  }
  const double balance = 1500;
  TsxDepositTab* tab = Open();
  TsxDepositGrid* grid = tab->DepositGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->DepositRow(), nullptr);
  TsxCustomNode* rateNode = tab->PortfolioNode(&TsxPortfolioControlGridColumns::Rate);
  ASSERT_NE(rateNode, nullptr);
  const double rate = rateNode->Value();
  ASSERT_GT(rate, 1);
  const struct
  {
    const char* Name;
    TsxAccountingCurrency Choice;
    const char* Currency;
    double Balance;
  } cases[] = {
    {"opened, in the deposit's currency", TsxAccountingCurrency::acrAccountCurrency, "USD", balance},
    {"in the main currency", TsxAccountingCurrency::acrMainCurrency, "RUB", balance * rate},
    {"back in the deposit's currency", TsxAccountingCurrency::acrAccountCurrency, "USD", balance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    tab->SetAccCurrency(c.Choice);
    Deliver();
    EXPECT_EQ(tab->BalanceLabel()->CurrencyCode(), QByteArray(c.Currency));
    EXPECT_NEAR(tab->BalanceLabel()->FactValue(), c.Balance, 1e-6);
    const int periods = grid->Columns()->PeriodCount();
    EXPECT_NEAR(Fact(tab, 0, periods), c.Balance, 1e-6);
    TsxCustomNode* yearEnd = sxNodeIn(grid->DepositRow(), grid->Columns()->YearTotals());
    ASSERT_NE(yearEnd, nullptr);
    EXPECT_EQ(yearEnd->Text(), TsxCustomNode::FormatNodeValue(c.Balance, yearEnd->ValueType(),
                                                              yearEnd->ValueDisplayOptions(), grid->DisplaySettings()));
  }
}

} // namespace

namespace {

// The money pages open the tab of a holding of their portfolio once: a second call finds it.
TEST(DepositTabOpening, TheMoneyPagesOpenTheTabOnce)
{
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->resize(800, 600);
  TsxPortfolioControl* portfolio = pages->Portfolio();
  ASSERT_NE(portfolio, nullptr);
  portfolio->ClearGrid();
  portfolio->DoBeforeLoadConfig(portfolio, QString());
  portfolio->DoConfigLoaded(portfolio, QString());
  ASSERT_NE(portfolio->Investments()->Deposits(), nullptr);
  const TsxAppointment appointment{"HDEPOSIT", QStringLiteral("Вклад")};
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->Investments()->Deposits())));
  ASSERT_NE(row, nullptr);
  row->SetID(QUuid::createUuid());
  const int pagesBefore = pages->PageCount();
  const int index = TsxDepositTab::OpenTab(pages.get(), row);
  ASSERT_GE(index, 0);
  EXPECT_EQ(pages->PageCount(), pagesBefore + 1);
  auto* tab = dynamic_cast<TsxDepositTab*>(pages->GetTabInfo(index).PageContainer.data());
  ASSERT_NE(tab, nullptr);
  EXPECT_NE(tab->DepositGrid(), nullptr);
  EXPECT_EQ(tab->Category(), row);
  EXPECT_EQ(TsxDepositTab::OpenTab(pages.get(), row), index);
  EXPECT_EQ(TsxDepositTab::OpenTab(pages.get(), nullptr), -1);
  pages.reset();
  TsxBindManager::Reset();
  TsxPortfolioLinker::Reset();
  sxEventRelays::Reset();
}

} // namespace
