// The binder of the money grids at the size of ten years of a user's operations: the money
// control, the operations list, the portfolio and the tags control bound by the real binder,
// the operations a realistic mix (incomes and expenses in forty categories from five accounts,
// transfers to bank accounts, deposits topped up and drawn, expenses on the realty, tags on a
// third, about one plan per eleven facts).
//   BM_BindEdit: one edit of an operation (its amount, then its category, then its date into
//     another month, in turn) until the saldo, the account's and the holding's totals are read.
//   BM_BindEditKind: the same with one kind of edit alone (the second argument: 0 the amount,
//     1 the category, 2 the date).
//   BM_BindLoad: a data load of the operations list with every grid bound: every operation's
//     registrations and the one full recalculation at the end.
//   BM_LoadOnly: the same load into the same operations list with the other grids made but
//     not bound, for comparison: its rows find their categories', accounts' and tags' titles
//     as the bound list's do, so that the difference is the binding's share of time and
//     memory (its registrations, what it resolves and the recalculation at the end).
// bytes_per_operation is the growth of the resident size over the load (the peak after it
// less the resident size before it: the grids and the records are made before) per
// operation. The binding's share is BM_BindLoad's figure less BM_LoadOnly's, each measured
// in a process of its own (a second load in one process reuses the first one's freed memory):
//   binder_bench --benchmark_filter='BM_BindEdit/150000'
//   /usr/bin/time -v binder_bench --benchmark_filter='BM_BindLoad/150000'
//   /usr/bin/time -v binder_bench --benchmark_filter='BM_LoadOnly/150000'

#include "sxBenchSandbox.h"
#include "sxBenchMeasures.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxModules.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using MOT = TsxMoneyOperationType;

constexpr int FirstYear = 2016;
constexpr int Years = 10;
constexpr int IncomeCategories = 10;
constexpr int ExpenseCategories = 30;
constexpr int TagCount = 30;

TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

// The rows the operations refer to, by their IDs.
struct TsxBenchRows
{
  std::vector<QUuid> Incomes;
  std::vector<QUuid> Expenses;
  std::vector<QUuid> Accounts; // cash first, then bank accounts
  std::vector<QUuid> Deposits;
  QUuid Realty;
  QUuid MovementCash;
  QUuid MovementInvestments;
  std::vector<QUuid> Tags;
};

// N operations of ten years in the order a data file holds them.
std::vector<TsxMoneyOperationInfo> Records(int N, const TsxBenchRows& ARows)
{
  std::vector<TsxMoneyOperationInfo> result;
  result.reserve(static_cast<std::size_t>(N));
  for (int r = 0; r < N; ++r) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    const int year = FirstYear + static_cast<int>(static_cast<long long>(r) * Years / N);
    info.OperationDate = Date(year, 1 + (r / 7) % 12, 1 + (r * 7) % 28);
    info.IsPlan = r % 12 == 11;
    info.AccountID = ARows.Accounts[static_cast<std::size_t>(r % 5 == 0 ? 0 : 1 + r % 4)];
    double amount = (r % 97) * 10.0 + 0.5;
    const int kind = r % 20;
    if (kind < 4) {
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = ARows.Incomes[static_cast<std::size_t>((r / 20) % IncomeCategories)];
      amount *= 20;
    } else if (kind == 17) { // a transfer from the cash to a bank account
      info.OperationType = MOT::mtpPortfolioIncPos;
      info.AccountID = ARows.Accounts[0];
      info.CategoryID = ARows.MovementCash;
      info.PortfolioCategoryID = ARows.Accounts[static_cast<std::size_t>(1 + (r / 20) % 4)];
    } else if (kind == 18) { // a deposit topped up or drawn
      const bool drawn = (r / 20) % 3 == 0;
      info.OperationType = drawn ? MOT::mtpPortfolioDecPos : MOT::mtpPortfolioIncPos;
      info.CategoryID = ARows.MovementInvestments;
      info.PortfolioCategoryID = ARows.Deposits[static_cast<std::size_t>((r / 20) % ARows.Deposits.size())];
      amount *= drawn ? -10 : 10;
    } else {
      info.OperationType = MOT::mtpExpenses;
      info.CategoryID = ARows.Expenses[static_cast<std::size_t>((r / 3) % ExpenseCategories)];
      if (kind == 19)
        info.PortfolioCategoryID = ARows.Realty; // an expense on the flat
    }
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = amount;
    if (r % 3 == 0) {
      info.TagList = sxGUIDRoutines::GUIDToAnsiString(ARows.Tags[static_cast<std::size_t>(r % TagCount)]);
      if (r % 9 == 0)
        info.TagList += ';' + sxGUIDRoutines::GUIDToAnsiString(ARows.Tags[static_cast<std::size_t>((r / 9) % TagCount)]);
    }
    result.push_back(std::move(info));
  }
  return result;
}

// The grids of one file over ten years: the operations list, the money control, the
// portfolio and the tags control, their rows made. With ABound the others are bound to the
// operations list; else the list only looks its categories, accounts and tags up in them.
class TsxBenchGrids
{
public:
  explicit TsxBenchGrids(bool ABound)
  {
    FPeriod.SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(FirstYear),
                           TsxDateRoutines::LastDateOfAYear(FirstYear + Years - 1));
    FPlans.SetShowPlan(true);
    Operations = Make<TsxMoneyOperations>();
    Operations->SetPlanController(&FPlans);
    Control = Make<TsxMoneyControl>();
    Control->SetPlanController(&FPlans);
    Portfolio = Make<TsxPortfolioControl>();
    Tags = Make<TsxTagsControl>();
    if (ABound) {
      TsxBindManager::BindTo(Control, Operations);
      TsxBindManager::BindMore(Portfolio, Operations);
      TsxBindManager::BindMore(Tags, Operations);
      FBound = true;
    } else {
      Operations->SetOnGetCategoryRow([this](const QUuid& AID) { return RowByID(Control, AID); });
      Operations->SetOnGetPFCategoryRow([this](const QUuid& AID) { return RowByID(Portfolio, AID); });
      Operations->SetTagRepository(Tags->EntityRepository());
    }
    LoadConfig(Control);
    LoadConfig(Portfolio);

    for (int i = 0; i < IncomeCategories + ExpenseCategories; ++i) {
      const TsxAppointment code{QByteArray("C") + QByteArray::number(i), QStringLiteral("Категория %1").arg(i)};
      TsxCustomRow* parent =
        i < IncomeCategories
          ? static_cast<TsxCustomRow*>(Control->Incomes()->OtherIncomes())
          : static_cast<TsxCustomRow*>(Control->Expenses()->Kind(i % TsxMoneyGroupExpenses::KindCount));
      const QUuid id = QUuid::createUuid();
      Control->GetRow(Control->AddNewRow(&code, parent))->SetID(id);
      (i < IncomeCategories ? Rows.Incomes : Rows.Expenses).push_back(id);
    }
    Rows.MovementCash = IDOf(Control->Movement()->Accounts()->Cash());
    Rows.MovementInvestments = IDOf(Control->Movement()->Investments());
    Rows.Accounts.push_back(AddHolding(Portfolio->AccountCurrents()->Cash(), 0));
    for (int i = 1; i <= 4; ++i)
      Rows.Accounts.push_back(AddHolding(Portfolio->AccountCurrents()->BankAccount(), i));
    for (int i = 0; i < 3; ++i)
      Rows.Deposits.push_back(AddHolding(Portfolio->Investments()->Deposits(), 10 + i));
    Rows.Realty = AddHolding(Portfolio->Investments()->Realty(), 20);
    for (int i = 0; i < TagCount; ++i)
      Rows.Tags.push_back(Tags->AddTag(QStringLiteral("метка %1").arg(i), QString(), QUuid())->ID());
  }
  ~TsxBenchGrids()
  {
    if (FBound)
      TsxBindManager::UnBindFrom(Control, nullptr);
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid) {
        grid->teardown();
        delete grid.data();
      }
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }
  TsxBenchGrids(const TsxBenchGrids&) = delete;
  TsxBenchGrids& operator=(const TsxBenchGrids&) = delete;

  // The load bracket of a data file; the time of its end (the data-loaded handlers) in ms.
  double Load(const std::vector<TsxMoneyOperationInfo>& ARecords)
  {
    TsxGridLoadGuard load(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
    TsxMoneyOperationInfo info;
    for (const TsxMoneyOperationInfo& record : ARecords) {
      // A loader reads each record's texts afresh from the file.
      info = record;
      info.TagList = QByteArray(record.TagList.constData(), record.TagList.size());
      Operations->AddOperation(info);
    }
    const auto started = std::chrono::steady_clock::now();
    load.Commit();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }

  double Saldo(TDateTime ADate) const
  {
    return Control->Saldo()->GetNode(Control->Columns()->PeriodCol(false, ADate))->Value();
  }
  double CurrentSum(const QUuid& AID) const
  {
    return Portfolio->RowByID(AID)->GetNode(Portfolio->PortfolioColumns()->CurrentSum()->GetIndex())->Value();
  }

  TsxMoneyOperations* Operations = nullptr;
  TsxMoneyControl* Control = nullptr;
  TsxPortfolioControl* Portfolio = nullptr;
  TsxTagsControl* Tags = nullptr;
  TsxBenchRows Rows;

private:
  template <typename T>
  T* Make()
  {
    auto* grid = TsxCustomGrid::Create<T>(FParent.get());
    FGrids.emplace_back(grid);
    grid->SetPeriodController(&FPeriod);
    grid->ClearGrid();
    return grid;
  }
  static void LoadConfig(TsxTreeGrid* AGrid)
  {
    AGrid->DoBeforeLoadConfig(AGrid, QString());
    AGrid->DoConfigLoaded(AGrid, QString());
  }
  template <typename TGrid>
  static TsxCustomRow* RowByID(TGrid* AGrid, const QUuid& AID)
  {
    return AID.isNull() ? nullptr : AGrid->RowByID(AID);
  }
  static QUuid IDOf(TsxCustomRow* ARow)
  {
    if (ARow->ID().isNull())
      ARow->SetID(QUuid::createUuid());
    return ARow->ID();
  }
  QUuid AddHolding(TsxCustomRow* AKind, int ANumber)
  {
    const TsxAppointment appointment{"H" + QByteArray::number(ANumber), QStringLiteral("Счёт %1").arg(ANumber)};
    TsxCustomRow* row = Portfolio->GetRow(Portfolio->AddNewRow(&appointment, AKind));
    const QUuid id = QUuid::createUuid();
    row->SetID(id);
    return id;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::vector<QPointer<TsxCustomGrid>> FGrids;
  bool FBound = false;
};

// AEdit: 0 the amount, 1 the category, 2 the date; -1 each in turn.
void BindEdit(benchmark::State& AState, int AEdit)
{
  const int n = static_cast<int>(AState.range(0));
  TsxBenchGrids grids(true);
  const std::vector<TsxMoneyOperationInfo> records = Records(n, grids.Rows);
  grids.Load(records);
  if (grids.Operations->OperationCount() != n) {
    AState.SkipWithError("not every operation was bound");
    return;
  }
  // A fact expense on the realty in the middle of the ten years, from a bank account.
  std::size_t pick = records.size() / 2;
  while (records[pick].IsPlan || records[pick].PortfolioCategoryID != grids.Rows.Realty)
    ++pick;
  TsxMoneyOperationInfo info = records[pick];
  int year = 0, month = 0, day = 0;
  TsxDateRoutines::TryDecodeDate(info.OperationDate, year, month, day);
  std::size_t category = 0;
  int step = 0;
  double saldo = 0, account = 0, holding = 0;
  for (auto _ : AState) {
    const int edit = AEdit >= 0 ? AEdit : step % 3;
    ++step;
    switch (edit) {
    case 0: info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 100.0 + step % 50; break;
    case 1: info.CategoryID = grids.Rows.Expenses[++category % grids.Rows.Expenses.size()]; break;
    default:
      month = month % 12 + 1;
      info.OperationDate = Date(year, month, 15);
      break;
    }
    grids.Operations->SetOperations(grids.Operations->OperationByID(info.OperationID), info);
    saldo = grids.Saldo(info.OperationDate);
    account = grids.CurrentSum(info.AccountID);
    holding = grids.CurrentSum(info.PortfolioCategoryID);
    benchmark::DoNotOptimize(saldo);
    benchmark::DoNotOptimize(account);
    benchmark::DoNotOptimize(holding);
  }
  AState.counters["saldo"] = saldo;
  AState.counters["account"] = account;
  AState.counters["holding"] = holding;
}

void BM_BindEdit(benchmark::State& AState)
{
  BindEdit(AState, -1);
}
BENCHMARK(BM_BindEdit)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// One kind of edit alone: BM_BindEditKind/<operations>/<0 amount, 1 category, 2 date>.
void BM_BindEditKind(benchmark::State& AState)
{
  BindEdit(AState, static_cast<int>(AState.range(1)));
}
BENCHMARK(BM_BindEditKind)->ArgsProduct({{15000, 150000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// One load of N operations; the growth of the resident size over the load per operation.
void Load(benchmark::State& AState, bool ABound)
{
  const int n = static_cast<int>(AState.range(0));
  double loadMs = 0, endMs = 0, userMs = 0, perOperation = 0, count = 0, saldo = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto grids = std::make_unique<TsxBenchGrids>(ABound);
    const std::vector<TsxMoneyOperationInfo> records = Records(n, grids->Rows);
    const double residentBefore = ResidentBytes();
    AState.ResumeTiming();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    const auto started = std::chrono::steady_clock::now();
    endMs = grids->Load(records);
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    userMs = ThreadCpuMs().User - cpuStarted.User;
    AState.PauseTiming();
    perOperation = (PeakResidentBytes() - residentBefore) / n;
    count = grids->Operations->OperationCount();
    if (ABound)
      saldo = grids->Saldo(records.back().OperationDate);
    grids.reset();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation was loaded");
  AState.counters["load_ms"] = loadMs;
  AState.counters["end_ms"] = endMs;
  AState.counters["load_user_ms"] = userMs;
  AState.counters["bytes_per_operation"] = perOperation;
  AState.counters["operations"] = count;
  if (ABound)
    AState.counters["last_saldo"] = saldo;
}

void BM_BindLoad(benchmark::State& AState)
{
  Load(AState, true);
}
BENCHMARK(BM_BindLoad)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadOnly(benchmark::State& AState)
{
  Load(AState, false);
}
BENCHMARK(BM_LoadOnly)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Every module of the program, the pages' event relays among them.
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sxModules::FinaliseAll();
  return 0;
}
