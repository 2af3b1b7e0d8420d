// The data grids of the credit and the deposit tab at the size of a long loan and a long
// deposit, on grids bound by the real binder (money control, operations, history, portfolio,
// tags control):
//   BM_BurndownOpen: a loan of 30 years with monthly repayments, 360 planned and 120 made
//     (with their interest parts), taken 10 years before the year shown; the burndown grid
//     made and fed every operation of the list, as the credit tab does when it opens;
//   BM_BurndownEdit: one repayment's amount edited, 1,000 times; the time of the burndown's
//     own update (UpdBurndown) and of reading its total, median and maximum;
//   BM_DepositOpen: a deposit with 10 years of monthly interest (and monthly top-ups), its
//     grid filled as the deposit tab fills it at every rebuild;
//   BM_CreditTabOpen, BM_DepositTabOpen: the tab of the loan (of the deposit) opened from the
//     portfolio (set-up, filter, binding of its operations) and its diagram shown (the first
//     rebuild).
// The list holds the year shown (single-year mode) or every year (Arg 1: all-years mode);
// the other years' operations live in the history grid and reach the grids' opening values.
//   credit_tabs_bench --benchmark_filter='BM_BurndownEdit/0'

#include "sxBenchSandbox.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxModules.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCreditTab.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxDepositTab.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using MOT = TsxMoneyOperationType;
using TsxClock = std::chrono::steady_clock;

constexpr int ShownYear = 2025;
constexpr int LoanFirstYear = ShownYear - 9; // 10 years of payments made
constexpr int LoanYears = 30;
constexpr int DepositYears = 10;

double MsSince(TsxClock::time_point AStarted)
{
  return std::chrono::duration<double, std::milli>(TsxClock::now() - AStarted).count();
}

TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

// The bound grids with one loan and one deposit.
class TsxBenchGrids
{
public:
  explicit TsxBenchGrids(bool AAllYears)
  {
    if (AAllYears)
      Period.SetPeriodWidth(Date(LoanFirstYear, 1, 1), Date(LoanFirstYear + LoanYears - 1, 12, 31));
    else
      Period.SetPeriodWidth(Date(ShownYear, 1, 1), Date(ShownYear, 12, 31));
    Control = Make<TsxMoneyControl>();
    Control->SetPlanController(&Plans);
    Operations = Make<TsxMoneyOperations>();
    Operations->SetPlanController(&Plans);
    Portfolio = Make<TsxPortfolioControl>();
    Tags = Make<TsxTagsControl>();
    History = Make<TsxHistoryOperations>();
    TsxBindManager::BindTo(Control, Operations);
    TsxBindManager::BindMore(History, Operations);
    TsxBindManager::BindMore(Portfolio, Operations);
    TsxBindManager::BindMore(Tags, Operations);
    for (TsxTreeGrid* grid : {static_cast<TsxTreeGrid*>(Control), static_cast<TsxTreeGrid*>(Portfolio)}) {
      grid->DoBeforeLoadConfig(grid, QString());
      grid->DoConfigLoaded(grid, QString());
    }
    MovementCash = QUuid::createUuid();
    Control->Movement()->Accounts()->Cash()->SetID(MovementCash);
    Investments = QUuid::createUuid();
    Control->Movement()->Investments()->SetID(Investments);
    Job = QUuid::createUuid();
    Control->Incomes()->JobIncomes()->SetID(Job);
    Cash = AddHolding(Portfolio->AccountCurrents()->Cash(), "BCASH");
    Loan = AddHolding(Portfolio->Credits()->Consumer(), "BLOAN");
    Deposit = AddHolding(Portfolio->Investments()->Deposits(), "BDEPOSIT");
  }
  ~TsxBenchGrids()
  {
    TsxBindManager::UnBindFrom(Control, nullptr);
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid) {
        grid->teardown();
        delete grid.data();
      }
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    sxEventRelays::Reset();
  }

  TsxMoneyOperationInfo Operation(const QUuid& AHolding, const QUuid& ACategory, MOT AType, double ASum,
                                  TDateTime ADate, bool APlan, double ACharge = 0) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory;
    info.AccountID = Cash;
    info.PortfolioCategoryID = AHolding;
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.ChargeCurrencySum = ACharge;
    info.IsPlan = APlan;
    return info;
  }
  void Add(const TsxMoneyOperationInfo& AInfo)
  {
    if (!Operations->AddOperation(AInfo))
      History->AddOperation(AInfo);
  }
  // The loan taken in January of its first year; a payment planned every month of its 30
  // years, and made every month of its first 10.
  void AddLoan()
  {
    TsxGridLoadGuard load(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
    Add(Operation(Loan, MovementCash, MOT::mtpPortfolioIncPos, 3000000, Date(LoanFirstYear, 1, 5), false));
    for (int m = 0; m < 12 * LoanYears; ++m) {
      const int year = LoanFirstYear + m / 12;
      const int month = 1 + m % 12;
      const double interest = 20000.0 - 50.0 * m;
      Add(Operation(Loan, MovementCash, MOT::mtpPortfolioDecPos, -30000, Date(year, month, 10), true, interest));
      if (m < 120)
        Add(Operation(Loan, MovementCash, MOT::mtpPortfolioDecPos, -30000, Date(year, month, 11), false, interest));
    }
    load.Commit();
  }
  // Monthly top-ups and monthly interest kept in the deposit, over ten years to the year shown.
  void AddDeposit()
  {
    TsxGridLoadGuard load(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
    for (int m = 0; m < 12 * DepositYears; ++m) {
      const int year = ShownYear - DepositYears + 1 + m / 12;
      const int month = 1 + m % 12;
      Add(Operation(Deposit, Investments, MOT::mtpPortfolioIncPos, 1000, Date(year, month, 1), false));
      TsxMoneyOperationInfo interest = Operation(Deposit, Job, MOT::mtpIncomes, 50.0 + m, Date(year, month, 28), false);
      interest.AccountID = sxConstants::CapitalizationAccountID;
      Add(interest);
    }
    load.Commit();
  }

  TsxPeriodController Period;
  TsxPlanController Plans;
  std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Operations = nullptr;
  TsxPortfolioControl* Portfolio = nullptr;
  TsxTagsControl* Tags = nullptr;
  TsxHistoryOperations* History = nullptr;
  QUuid MovementCash, Investments, Job, Cash, Loan, Deposit;

private:
  template <typename T>
  T* Make()
  {
    auto* grid = TsxCustomGrid::Create<T>(Parent.get());
    FGrids.emplace_back(grid);
    grid->SetPeriodController(&Period);
    grid->ClearGrid();
    return grid;
  }
  QUuid AddHolding(TsxCustomRow* AKind, const QByteArray& ACode)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    TsxCustomRow* row = Portfolio->GetRow(Portfolio->AddNewRow(&appointment, AKind));
    row->SetID(QUuid::createUuid());
    return row->ID();
  }
  std::vector<QPointer<TsxCustomGrid>> FGrids;
};

// The burndown grid made and fed as the credit tab does it.
TsxBurndownGrid* OpenBurndown(TsxBenchGrids& AGrids)
{
  TsxBurndownGrid* grid = TsxBurndownGrid::Create(AGrids.Parent.get(), QUuid(), AGrids.Loan);
  grid->SetPeriodController(&AGrids.Period);
  grid->SetPlanController(&AGrids.Plans);
  grid->ClearGrid();
  grid->LinkIncomingValues(dynamic_cast<TsxPortfolioGridCategoryRow*>(AGrids.Portfolio->RowByID(AGrids.Loan)));
  TsxMoneyOperations* ops = AGrids.Operations;
  for (int r = ops->RowCount() - 1; r >= 0; --r)
    if (TsxMoneyOperationRow* row = ops->GetOperationRows(r);
        row && row->PortfolioCategoryID() == AGrids.Loan && !row->OperationID().isNull())
      grid->UpdBurndown(ops, r, nullptr);
  grid->FullRecalc();
  return grid;
}

double Total(TsxBurndownGrid* AGrid)
{
  return sxNodeIn(AGrid->CreditSummary(), AGrid->Columns()->YearTotals())->Value();
}

void BM_BurndownOpen(benchmark::State& AState)
{
  TsxBenchGrids grids(AState.range(0) != 0);
  grids.AddLoan();
  double openMs = 0;
  double total = 0;
  for (auto _ : AState) {
    const TsxClock::time_point started = TsxClock::now();
    TsxBurndownGrid* grid = OpenBurndown(grids);
    total = Total(grid);
    openMs = MsSince(started);
    grid->teardown();
    delete grid;
  }
  AState.counters["open_ms"] = openMs;
  AState.counters["list_operations"] = grids.Operations->OperationCount();
  AState.counters["history_operations"] = grids.History->OperationCount();
  AState.counters["total"] = total;
}
BENCHMARK(BM_BurndownOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BurndownEdit(benchmark::State& AState)
{
  TsxBenchGrids grids(AState.range(0) != 0);
  grids.AddLoan();
  TsxBurndownGrid* grid = OpenBurndown(grids);
  TsxMoneyOperations* ops = grids.Operations;
  // A repayment made in the list.
  int index = -1;
  for (int r = 0; r < ops->RowCount() && index < 0; ++r)
    if (TsxMoneyOperationRow* row = ops->GetOperationRows(r); row && row->PortfolioCategoryID() == grids.Loan &&
                                                              row->OperationType() == MOT::mtpPortfolioDecPos &&
                                                              !row->IsPlan())
      index = r;
  if (index < 0) {
    AState.SkipWithError("no repayment in the list");
    return;
  }
  TsxMoneyOperationInfo info;
  ops->GetOperations(index, info);
  const QUuid id = info.OperationID;
  std::vector<double> us;
  double before = 0, after = 0;
  for (auto _ : AState) {
    for (int i = 0; i < 1000; ++i) {
      TsxMoneyOperationInfo old;
      const int r = ops->OperationByID(id);
      ops->GetOperations(r, old);
      TsxMoneyOperationInfo edited = old;
      edited.Sum = edited.AccSum = edited.CurrencySum = edited.TransferSum = -30000.0 - (i % 2) * 1000;
      before = Total(grid);
      ops->SetOperations(r, edited);
      const TsxClock::time_point started = TsxClock::now();
      grid->UpdBurndown(ops, ops->OperationByID(id), &old);
      after = Total(grid);
      us.push_back(std::chrono::duration<double, std::micro>(TsxClock::now() - started).count());
    }
  }
  std::sort(us.begin(), us.end());
  AState.counters["update_us_median"] = us[us.size() / 2];
  AState.counters["update_us_max"] = us.back();
  AState.counters["total_change"] = after - before;
  grid->teardown();
  delete grid;
}
BENCHMARK(BM_BurndownEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DepositOpen(benchmark::State& AState)
{
  TsxBenchGrids grids(AState.range(0) != 0);
  grids.AddDeposit();
  auto* grid = TsxCustomGrid::Create<TsxDepositGrid>(grids.Parent.get());
  grid->SetPeriodController(&grids.Period);
  grid->SetPlanController(&grids.Plans);
  grid->ClearGrid();
  grid->SetOnAddCategoryToAnalytics([&grids](const QByteArray& ACode, TsxMoneyCategoryRow*& ACategory) {
    ACategory = dynamic_cast<TsxMoneyCategoryRow*>(grids.Portfolio->RowByAppointment(ACode));
  });
  auto* deposit = dynamic_cast<TsxPortfolioGridCategoryRow*>(grids.Portfolio->RowByID(grids.Deposit));
  double fillMs = 0;
  double interest = 0;
  for (auto _ : AState) {
    const TsxClock::time_point started = TsxClock::now();
    grid->Fill(deposit);
    interest = sxNodeIn(grid->InterestRow(), grid->Columns()->YearTotals())->Value();
    fillMs = MsSince(started);
  }
  AState.counters["fill_ms"] = fillMs;
  AState.counters["interest"] = interest;
  grid->teardown();
  delete grid;
}
BENCHMARK(BM_DepositOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opens the tab as the money pages do (OpenTab) and shows its diagram; the time until the first
// rebuild has run.
template <typename TTab>
void OpenTab(benchmark::State& AState, bool ALoan)
{
  TsxBenchGrids grids(AState.range(0) != 0);
  if (ALoan)
    grids.AddLoan();
  else
    grids.AddDeposit();
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(grids.Portfolio->RowByID(ALoan ? grids.Loan : grids.Deposit));
  auto pages = std::make_unique<TsxCustomPages>(grids.Parent.get());
  double openMs = 0;
  int rebuilds = 0;
  for (auto _ : AState) {
    const TsxClock::time_point started = TsxClock::now();
    auto* tab = static_cast<TTab*>(TTab::TabClass()(pages.get(), grids.Operations, row));
    pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    {
      TsxLoadingGuard loading(*tab->Operations());
      tab->BindToMasterOps(grids.Operations);
      tab->Binded();
      tab->SetupFilter(TTab::FilterClass(), TTab::FilterConditions(row));
    }
    tab->SetIsTabActive(true);
    tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    for (int i = 0; i < 10 && tab->RebuildCount() == 0; ++i)
      QCoreApplication::processEvents();
    openMs = MsSince(started);
    rebuilds = tab->RebuildCount();
  }
  AState.counters["open_ms"] = openMs;
  AState.counters["rebuilds"] = rebuilds;
  AState.counters["list_operations"] = grids.Operations->OperationCount();
  pages.reset();
}

void BM_CreditTabOpen(benchmark::State& AState)
{
  OpenTab<TsxCreditTab>(AState, true);
}
BENCHMARK(BM_CreditTabOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DepositTabOpen(benchmark::State& AState)
{
  OpenTab<TsxDepositTab>(AState, false);
}
BENCHMARK(BM_DepositTabOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sxModules::FinaliseAll();
  return 0;
}
