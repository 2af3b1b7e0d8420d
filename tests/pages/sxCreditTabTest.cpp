// The credit tab on the bound grids: its burndown grid fed by the tab's own list (also while
// it loads and after the tab opened), the chart's fact and plan lines for a loan taken during
// the year and one taken before it, and the rows left out of the chart and taken in again.

#include "pages/sxCreditTab.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxChartAxis.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyPages.h"
#include "sxBoundGrids.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

using namespace sxBindingTest;

// A loan calculation as the loan's configuration keeps it.
class TsxTestLoanConfig : public TsxCategoryRowConfig, public IsxLoanCalculationValues
{
public:
  TsxTestLoanConfig(IsxCategoryRowConfigOwner* AOwner, double ASum, double AInterest, double AMonthly)
    : TsxCategoryRowConfig(AOwner),
      FSum(ASum),
      FInterest(AInterest),
      FMonthly(AMonthly)
  {}
  double CreditInterestSum() const override { return FInterest; }
  double CreditSum() const override { return FSum; }
  double MonthlyPaySum() const override { return FMonthly; }
  // As the loan's dialog changes the calculation: the configuration announces it.
  void SetCalculation(double ASum, double AInterest)
  {
    FSum = ASum;
    FInterest = AInterest;
    DoConfigChanged(TsxCategoryRowConfigProperty::cfpUnknown);
  }

private:
  double FSum;
  double FInterest;
  double FMonthly;
};

class CreditTabTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2025, 1, 1), Date(2025, 12, 31));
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

  TsxConfigurableMoneyCategoryRow* Loan() const
  {
    return dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Grids->Row(trLoan));
  }
  void SetCalculation(double ASum, double AInterest, double AMonthly)
  {
    Loan()->SetUserConfig(std::make_unique<TsxTestLoanConfig>(Loan(), ASum, AInterest, AMonthly));
  }
  TsxCreditTab* Open()
  {
    // As the money pages open it (TsxCreditTab::OpenTab).
    TsxMoneyCategoryRow* row = Loan();
    auto* tab = static_cast<TsxCreditTab*>(TsxCreditTab::TabClass()(Pages, Grids->Operations, row));
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Grids->Operations);
    tab->Binded();
    tab->SetupFilter(TsxCreditTab::FilterClass(), TsxCreditTab::FilterConditions(row));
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
  static double Fact(TsxCreditTab* ATab, int AIndex)
  {
    return ATab->BurndownChart()->DataRows()->GetDataRows(0)->FactValues()->GetValues(AIndex)->Value();
  }
  static double Plan(TsxCreditTab* ATab, int AIndex)
  {
    return ATab->BurndownChart()->DataRows()->GetDataRows(0)->PlanValues()->GetValues(AIndex)->Value();
  }
  // Where the chart's line ends (the debt at the year's end) and the highest point of its
  // plan line: the line opens with the debt at the start and adds each period's change.
  static double FactEnd(TsxCreditTab* ATab)
  {
    double debt = 0;
    for (int i = 0; i <= 12; ++i)
      debt += Fact(ATab, i);
    return debt;
  }
  static double PlanTop(TsxCreditTab* ATab)
  {
    double debt = 0;
    double top = 0;
    for (int i = 0; i <= 12; ++i)
      top = std::max(top, debt += Plan(ATab, i));
    return top;
  }
  void ChecksInterestChargedAsRepaid(bool AConfigured);
  static double Cell(TsxCreditTab* ATab, TsxCustomRow* ARow, int AMonth, bool APlan)
  {
    return ARow->GetNode(ATab->BurndownGrid()->Columns()->PeriodCol(AMonth, APlan))->Value();
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxBoundGrids> Grids;
  TsxCustomPages* Pages = nullptr;
};

// Taken on 10 May: 120,000 with 7,000 of interest over the term; 11,000 a month planned from
// June, with 1,000 of interest in each.
TEST_F(CreditTabTest, ALoanTakenInMayRunsFromMayAndItsPlanLineStartsAtTheCalculatedDebt)
{
  SetCalculation(120000, 7000, 11000);
  ASSERT_NE(Grids->Add(LoanOperation(120000, Date(2025, 5, 10))), nullptr);
  for (int month = 6; month <= 12; ++month)
    ASSERT_NE(Grids->Add(LoanOperation(-11000, Date(2025, month, 10), true, 1000)), nullptr);
  TsxCreditTab* tab = Open();
  ASSERT_NE(tab->BurndownGrid(), nullptr);
  ASSERT_NE(tab->BurndownChart(), nullptr);
  EXPECT_GE(tab->RebuildCount(), 1);
  EXPECT_DOUBLE_EQ(tab->BurndownSum(), 127000);
  EXPECT_DOUBLE_EQ(tab->BurndownInterest(), 7000);
  EXPECT_DOUBLE_EQ(tab->BurndownStep(), 11000);
  TsxBurndownGrid* grid = tab->BurndownGrid();

  // The tab's list fed the grid while it loaded.
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumInc(), 5, false), 120000);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumDec(), 7, true), 10000);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissDec(), 7, true), 1000);

  EXPECT_DOUBLE_EQ(Fact(tab, 0), 0);
  EXPECT_DOUBLE_EQ(Plan(tab, 0), 0);
  for (int month = 1; month <= 4; ++month) {
    EXPECT_DOUBLE_EQ(Plan(tab, month), 0) << month;
    EXPECT_DOUBLE_EQ(Fact(tab, month), 0) << month;
  }
  // The interest of the term is charged in May; the plan line starts from the calculated debt.
  EXPECT_DOUBLE_EQ(Fact(tab, 5), 127000);
  EXPECT_DOUBLE_EQ(Plan(tab, 5), 127000);
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 127000);
  for (int month = 6; month <= 12; ++month) {
    EXPECT_DOUBLE_EQ(Plan(tab, month), -11000) << month;
    EXPECT_DOUBLE_EQ(Fact(tab, month), 0) << month;
  }
  // The Y axis holds a point at the debt, so that its scale reaches it.
  EXPECT_GE(tab->BurndownChart()->AxisY()->Points()->IndexOfValue(127000), 0);

  // A payment made after the tab opened reaches the grid and the chart.
  ASSERT_NE(Grids->Add(LoanOperation(-11000, Date(2025, 6, 11), false, 1000)), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumDec(), 6, false), 10000);
  EXPECT_DOUBLE_EQ(Fact(tab, 6), -11000);
}

// The loan's rate or term changed after the tab opened: the chart is laid again from the new
// calculation at once, and the row still follows its configuration as before.
TEST_F(CreditTabTest, AChangedLoanCalculationLaysTheChartAgainAtOnce)
{
  SetCalculation(120000, 7000, 11000);
  ASSERT_NE(Grids->Add(LoanOperation(120000, Date(2025, 5, 10))), nullptr);
  TsxCreditTab* tab = Open();
  ASSERT_NE(tab->BurndownChart(), nullptr);
  ASSERT_DOUBLE_EQ(Fact(tab, 5), 127000);
  const int rebuilds = tab->RebuildCount();
  auto* config = dynamic_cast<TsxTestLoanConfig*>(Loan()->UserConfig());
  ASSERT_NE(config, nullptr);
  Loan()->SetChangesApplyed();

  config->SetCalculation(120000, 9500);
  EXPECT_GT(tab->RebuildCount(), rebuilds);
  EXPECT_DOUBLE_EQ(tab->BurndownInterest(), 9500);
  EXPECT_DOUBLE_EQ(Fact(tab, 5), 129500);
  EXPECT_DOUBLE_EQ(Plan(tab, 5), 129500);
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 129500);
  EXPECT_TRUE(Loan()->Changed()) << "the row no longer hears its configuration";

  // Changed while another page shows (the loan's dialog opens from the portfolio): laid when
  // the tab shows again.
  tab->SetIsTabActive(false);
  config->SetCalculation(120000, 8000);
  tab->SetIsTabActive(true);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 5), 128000);
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 128000);

  // Once the tab is closed the row alone hears it.
  Pages->RemoveTab(Pages->IndexOfCategoryTabByID(Loan()->ID()));
  Deliver();
  ASSERT_LT(Pages->IndexOfCategoryTabByID(Loan()->ID()), 0);
  Loan()->SetChangesApplyed();
  config->SetCalculation(100000, 5000);
  EXPECT_TRUE(Loan()->Changed());
}

// Taken the year before: the year opens with the debt, and the plan line runs from January.
TEST_F(CreditTabTest, ALoanTakenBeforeTheYearOpensWithItsDebtAndHasAPlanInEveryPeriod)
{
  SetCalculation(100000, 7000, 9000);
  ASSERT_NE(Grids->Add(LoanOperation(100000, Date(2024, 6, 1))), nullptr);
  for (int month = 1; month <= 12; ++month)
    ASSERT_NE(Grids->Add(LoanOperation(-9000, Date(2025, month, 1), true, 500)), nullptr);
  TsxCreditTab* tab = Open();
  ASSERT_NE(tab->BurndownChart(), nullptr);
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 100000);
  EXPECT_DOUBLE_EQ(Fact(tab, 0), 107000);
  EXPECT_DOUBLE_EQ(Plan(tab, 0), 107000);
  for (int month = 1; month <= 12; ++month)
    EXPECT_DOUBLE_EQ(Plan(tab, month), -9000) << month;
  // Every rebuild links the opening values again: they count once however often it runs.
  const int rebuilds = tab->RebuildCount();
  tab->RebuildDiagram();
  tab->RebuildDiagram();
  EXPECT_EQ(tab->RebuildCount(), rebuilds + 2);
  EXPECT_DOUBLE_EQ(Fact(tab, 0), 107000);
  EXPECT_DOUBLE_EQ(Plan(tab, 0), 107000);
}

TEST_F(CreditTabTest, LeavingPrincipalRepaidOutOfTheChartAndTakingItInAgainLeavesTheTotalAsItWas)
{
  SetCalculation(50000, 2000, 5000);
  ASSERT_NE(Grids->Add(LoanOperation(50000, Date(2025, 2, 1))), nullptr);
  ASSERT_NE(Grids->Add(LoanOperation(-5000, Date(2025, 3, 1), false, 300)), nullptr);
  TsxCreditTab* tab = Open();
  TsxBurndownGrid* grid = tab->BurndownGrid();
  ASSERT_NE(grid, nullptr);
  std::vector<double> before;
  for (int month = 1; month <= 12; ++month)
    before.push_back(Cell(tab, grid->CreditSummary(), month, false));
  for (TsxCustomRow* row :
       {static_cast<TsxCustomRow*>(grid->CreditSumDec()), static_cast<TsxCustomRow*>(grid->CreditCommissDec())}) {
    tab->RowExcludedFromDiagram(grid, row->GetIndex());
    tab->RowIncludedToDiagram(grid, row->GetIndex());
    for (int month = 1; month <= 12; ++month)
      EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSummary(), month, false), before[static_cast<size_t>(month - 1)])
        << row->Title().toStdString() << " " << month;
  }
  // Left out, principal repaid takes what was received with it.
  tab->RowExcludedFromDiagram(grid, grid->CreditSumDec()->GetIndex());
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSummary(), 2, false), before[1] - 50000);
  tab->RowIncludedToDiagram(grid, grid->CreditSumDec()->GetIndex());
}

// Every rebuild lays the chart from the loan as it stands now: the interest of the term and
// the plan's start written for a receipt that moved or went go with it.
TEST_F(CreditTabTest, EveryRebuildStartsFromCleanCellsWhereverTheReceiptGoes)
{
  SetCalculation(120000, 7000, 11000);
  TsxMoneyOperationInfo receipt = LoanOperation(120000, Date(2025, 5, 10));
  ASSERT_NE(Grids->Add(receipt), nullptr);
  TsxCreditTab* tab = Open();
  ASSERT_NE(tab->BurndownGrid(), nullptr);
  ASSERT_DOUBLE_EQ(FactEnd(tab), 127000);
  const struct
  {
    const char* Name;
    int Month; // 0: deleted
    double Debt;
  } cases[] = {
    {"moved to July", 7, 127000},
    {"moved to March", 3, 127000},
    {"moved back to May", 5, 127000},
    {"deleted", 0, 0},
  };
  TsxBurndownGrid* grid = tab->BurndownGrid();
  for (const auto& c : cases) {
    if (c.Month == 0)
      Grids->Delete(receipt.OperationID);
    else {
      receipt.OperationDate = Date(2025, c.Month, 10);
      Grids->Edit(receipt);
    }
    Deliver();
    EXPECT_DOUBLE_EQ(FactEnd(tab), c.Debt) << c.Name;
    EXPECT_DOUBLE_EQ(PlanTop(tab), c.Debt) << c.Name;
    for (int month = 1; month <= 12; ++month) {
      const double charged = month == c.Month ? 7000 : 0;
      EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissInc(), month, false), charged) << c.Name << " " << month;
      EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissInc(), month, true), charged) << c.Name << " " << month;
      EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumInc(), month, true), month == c.Month ? 120000 : 0)
        << c.Name << " " << month;
    }
    EXPECT_DOUBLE_EQ(sxNodeIn(grid->CreditSummary(), grid->Columns()->YearTotals())->Value(), c.Debt) << c.Name;
  }
}

// A loan without a rate or a term has no calculated interest: the interest part of a
// repayment is charged as it is paid, so the chart ends at the debt the header shows. Once
// a calculation is entered, the term's interest is charged instead.
void CreditTabTest::ChecksInterestChargedAsRepaid(bool AConfigured)
{
  if (AConfigured)
    SetCalculation(100000, 0, 0);
  ASSERT_NE(Grids->Add(LoanOperation(100000, Date(2025, 2, 1))), nullptr);
  ASSERT_NE(Grids->Add(LoanOperation(-50000, Date(2025, 4, 1), false, 20000)), nullptr);
  ASSERT_NE(Grids->Add(LoanOperation(-10000, Date(2025, 9, 1), true, 1000)), nullptr);
  TsxCreditTab* tab = Open();
  TsxBurndownGrid* grid = tab->BurndownGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_DOUBLE_EQ(FactEnd(tab), 70000);
  EXPECT_DOUBLE_EQ(std::abs(tab->BalanceLabel()->FactValue()), FactEnd(tab));
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissInc(), 4, false), 20000);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissDec(), 4, false), 20000);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissInc(), 9, true), 1000);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSummary(), 9, true), -9000);
  // With the term's interest calculated, that is what is charged.
  SetCalculation(100000, 5000, 0);
  tab->RebuildDiagram();
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditCommissInc(), 4, false), 0);
  EXPECT_DOUBLE_EQ(FactEnd(tab), 100000 + 5000 - 50000);
}

TEST_F(CreditTabTest, WithoutACalculationTheChartEndsAtTheDebtTheHeaderShows)
{
  ChecksInterestChargedAsRepaid(false);
}

TEST_F(CreditTabTest, WithACalculationWithoutInterestTheChartEndsAtTheDebtTheHeaderShows)
{
  ChecksInterestChargedAsRepaid(true);
}

// Until the loan runs in the year shown, the header's plan adds the loan's sum.
TEST_F(CreditTabTest, TheHeadersPlanAddsTheLoansSumUntilTheLoanRuns)
{
  SetCalculation(120000, 7000, 11000);
  ASSERT_NE(Grids->Add(LoanOperation(120000, Date(2025, 5, 10), true)), nullptr);
  TsxCreditTab* tab = Open();
  ASSERT_GE(tab->RebuildCount(), 1);
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 120000);
  ASSERT_NE(tab->BalanceLabel(), nullptr);
  ASSERT_TRUE(tab->BalanceLabel()->OnGetPlanValue);
  double plan = 1000;
  tab->BalanceLabel()->OnGetPlanValue(tab->BalanceLabel(), plan);
  EXPECT_DOUBLE_EQ(plan, 1000 + 120000);
  // Once it runs, the plan starts from the debt the calculation says.
  ASSERT_NE(Grids->Add(LoanOperation(120000, Date(2025, 5, 10))), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(tab->InitPlanValue(), 127000);
}

TEST_F(CreditTabTest, AReceiptDeletedWhileTheTabIsOpenMakesItsDaysRepaymentARepaymentAgain)
{
  const TsxMoneyOperationInfo taken = LoanOperation(1000, Date(2025, 4, 2));
  ASSERT_NE(Grids->Add(taken), nullptr);
  ASSERT_NE(Grids->Add(LoanOperation(-200, Date(2025, 4, 2))), nullptr);
  TsxCreditTab* tab = Open();
  TsxBurndownGrid* grid = tab->BurndownGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumInc(), 4, false), 800);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumDec(), 4, false), 0);
  Grids->Delete(taken.OperationID);
  Deliver();
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumInc(), 4, false), 0);
  EXPECT_DOUBLE_EQ(Cell(tab, grid->CreditSumDec(), 4, false), 200);
}

} // namespace

namespace {

// The money pages open the tab of a holding of their portfolio once: a second call finds it.
TEST(CreditTabOpening, TheMoneyPagesOpenTheTabOnce)
{
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->resize(800, 600);
  TsxPortfolioControl* portfolio = pages->Portfolio();
  ASSERT_NE(portfolio, nullptr);
  portfolio->ClearGrid();
  portfolio->DoBeforeLoadConfig(portfolio, QString());
  portfolio->DoConfigLoaded(portfolio, QString());
  ASSERT_NE(portfolio->Credits()->Consumer(), nullptr);
  const TsxAppointment appointment{"HLOAN", QStringLiteral("Ипотека")};
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->Credits()->Consumer())));
  ASSERT_NE(row, nullptr);
  row->SetID(QUuid::createUuid());
  const int pagesBefore = pages->PageCount();
  const int index = TsxCreditTab::OpenTab(pages.get(), row);
  ASSERT_GE(index, 0);
  EXPECT_EQ(pages->PageCount(), pagesBefore + 1);
  auto* tab = dynamic_cast<TsxCreditTab*>(pages->GetTabInfo(index).PageContainer.data());
  ASSERT_NE(tab, nullptr);
  EXPECT_NE(tab->BurndownGrid(), nullptr);
  EXPECT_EQ(tab->Category(), row);
  EXPECT_EQ(TsxCreditTab::OpenTab(pages.get(), row), index);
  EXPECT_EQ(TsxCreditTab::OpenTab(pages.get(), nullptr), -1);
  pages.reset();
  TsxBindManager::Reset();
  TsxPortfolioLinker::Reset();
  sxEventRelays::Reset();
}

} // namespace
