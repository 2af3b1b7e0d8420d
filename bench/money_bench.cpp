// The operations grid at the size of ten years of a user's operations: loading 150,000
// operations, adding one more and reading its period's total, and finding an operation by
// its GUID.
//
// Memory is the process's peak resident size after the load minus the peak before it, per
// operation: run the load in a process of its own, so that memory freed by an earlier
// benchmark does not hide it:
//   money_bench --benchmark_filter='BM_LoadOperations/150000'

#include "sxBenchMeasures.h"
#include "core/sxCoreModule.h"
#include "core/sxDateRoutines.h"
#include "grid/sxGridModule.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
#include <sys/resource.h>

namespace {

using Col = TsxMoneyOperationsColumn;

constexpr int FirstYear = 2015;
constexpr int Years = 11; // ten full years and the current one, which still has room

class BenchOperations : public TsxCustomMoneyOperations
{
public:
  using TsxCustomMoneyOperations::TsxCustomMoneyOperations;
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(TsxValueAggregation::vaAdd); }
};

// N operations as a data file holds them: the ten past years full, the current one with
// room; a few categories and accounts, a comment each, some in a currency with a commission.
std::vector<TsxMoneyOperationInfo> Records(int N)
{
  std::vector<QUuid> categories, accounts;
  for (int i = 0; i < 40; ++i)
    categories.push_back(QUuid::createUuid());
  for (int i = 0; i < 6; ++i)
    accounts.push_back(QUuid::createUuid());
  const int perPastYear = N * 14 / 150; // 14,000 of 150,000
  std::vector<TsxMoneyOperationInfo> result;
  result.reserve(static_cast<std::size_t>(N));
  for (int r = 0; r < N; ++r) {
    const int year = r < perPastYear * (Years - 1) ? FirstYear + r / perPastYear : FirstYear + Years - 1;
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = categories[static_cast<std::size_t>(r % 40)];
    info.AccountID = accounts[static_cast<std::size_t>(r % 6)];
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxDateRoutines::TryEncodeDate(year, 1 + r % 12, 1 + r % 28, info.OperationDate);
    info.Sum = (r % 97) * 10.0 + 0.5;
    info.CurrencySum = info.Sum;
    info.CurrencyRate = 1;
    info.AccSum = info.Sum;
    info.AccRate = 1;
    info.InvestResult = 1;
    info.Comment = QStringLiteral("Операция %1").arg(r);
    if (r % 10 == 0) {
      info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
      info.CommissCurrencySum = 2;
    }
    result.push_back(std::move(info));
  }
  return result;
}

struct TsxBenchGrid
{
  std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> Controller = std::make_unique<TsxPeriodController>();
  BenchOperations* Grid = nullptr;

  TsxBenchGrid()
  {
    Controller->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(FirstYear),
                               TsxDateRoutines::LastDateOfAYear(FirstYear + Years - 1));
    Grid = TsxCustomGrid::Create<BenchOperations>(Parent.get());
    Grid->SetPeriodController(Controller.get());
    Grid->ClearGrid();
  }
  ~TsxBenchGrid()
  {
    Grid->teardown();
    Parent.reset();
  }
  void Load(const std::vector<TsxMoneyOperationInfo>& ARecords)
  {
    Grid->BeginUpdate();
    Grid->BeginLoading();
    for (const TsxMoneyOperationInfo& info : ARecords)
      Grid->AddOperation(info);
    Grid->EndLoading();
    Grid->EndUpdate();
  }
};

void BM_LoadOperations(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  const std::vector<TsxMoneyOperationInfo> records = Records(n);
  double loadMs = 0, userMs = 0, kernelMs = 0, perOperation = 0, count = 0;
  for (auto _ : AState) {
    const double peakBefore = PeakResidentBytes();
    const auto started = std::chrono::steady_clock::now();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    auto bench = std::make_unique<TsxBenchGrid>();
    bench->Load(records);
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const TsxCpuMs cpuDone = ThreadCpuMs();
    userMs = cpuDone.User - cpuStarted.User;
    kernelMs = cpuDone.Kernel - cpuStarted.Kernel;
    perOperation = (PeakResidentBytes() - peakBefore) / n;
    count = bench->Grid->OperationCount();
  }
  AState.counters["load_ms"] = loadMs;
  AState.counters["load_user_ms"] = userMs;
  AState.counters["load_kernel_ms"] = kernelMs;
  AState.counters["bytes_per_operation"] = perOperation;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_LoadOperations)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One more operation in the current year, then its period's total read.
void BM_AddOperation(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  TsxBenchGrid bench;
  bench.Load(Records(n));
  TsxMoneyOperationInfo info = Records(1).front();
  TsxDateRoutines::TryEncodeDate(FirstYear + Years - 1, 6, 15, info.OperationDate);
  TsxCustomRow* group = bench.Grid->PeriodGroupRows().back();
  double total = 0;
  for (auto _ : AState) {
    info.OperationID = QUuid::createUuid();
    if (!bench.Grid->AddOperation(info))
      AState.SkipWithError("the operation was refused");
    total = bench.Grid->OperationNode(group, Col::InvestResults)->Value();
    benchmark::DoNotOptimize(total);
  }
  AState.counters["period_total"] = total;
}
BENCHMARK(BM_AddOperation)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_OperationByID(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  const std::vector<TsxMoneyOperationInfo> records = Records(n);
  TsxBenchGrid bench;
  bench.Load(records);
  std::mt19937 random(17);
  std::size_t found = 0;
  for (auto _ : AState) {
    const TsxMoneyOperationInfo& info = records[random() % records.size()];
    found += bench.Grid->OperationByID(info.OperationID) > 0 ? 1 : 0;
  }
  benchmark::DoNotOptimize(found);
  AState.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_OperationByID)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// --- the money control fed by the operations -----------------------------------------------
//
// The operations grid holds N operations of ten years and the current one; the money control
// shows all those years, and every operation's amount is linked into the cell of its
// category, period and kind (plan or fact), as the binder links them. Memory is the growth
// of the peak resident size while the links are made, per operation: run
//   money_bench --benchmark_filter='BM_MoneyControlLinks/150000'

constexpr int IncomeCategories = 10;
constexpr int ExpenseCategories = 30;

struct TsxBenchMoneyControl
{
  TsxBenchGrid Operations;
  TsxMoneyControl* Control = nullptr;
  std::vector<QUuid> Categories; // incomes first
  std::vector<TsxMoneyOperationInfo> Records;

  explicit TsxBenchMoneyControl(int N)
  {
    Control = TsxCustomGrid::Create<TsxMoneyControl>(Operations.Parent.get());
    Control->SetPeriodController(Operations.Controller.get());
    Control->ClearGrid();
    TsxGridLoadGuard(*Control, TsxGridLoadGuard::glpConfig, Control, QString()).Commit();
    for (int i = 0; i < IncomeCategories + ExpenseCategories; ++i) {
      const QUuid id = QUuid::createUuid();
      const TsxAppointment code{QByteArray("C") + QByteArray::number(i), QStringLiteral("Категория")};
      TsxCustomRow* parent =
        i < IncomeCategories
          ? static_cast<TsxCustomRow*>(Control->Incomes()->OtherIncomes())
          : static_cast<TsxCustomRow*>(Control->Expenses()->Kind(i % TsxMoneyGroupExpenses::KindCount));
      Control->GetRow(Control->AddNewRow(&code, parent))->SetID(id);
      Categories.push_back(id);
    }
    Records = ::Records(N);
    for (std::size_t r = 0; r < Records.size(); ++r) {
      TsxMoneyOperationInfo& info = Records[r];
      const std::size_t category = r % Categories.size();
      info.CategoryID = Categories[category];
      info.OperationType =
        category < IncomeCategories ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
      info.IsPlan = r % 9 == 0;
    }
    Operations.Load(Records);
  }
  ~TsxBenchMoneyControl()
  {
    Control->teardown();
    delete Control;
  }
  TsxBenchMoneyControl(const TsxBenchMoneyControl&) = delete;
  TsxBenchMoneyControl& operator=(const TsxBenchMoneyControl&) = delete;

  TsxCustomNode* AmountNode(int ARow, bool AIsPlan) const
  {
    return Operations.Grid->OperationNode(Operations.Grid->GetRow(ARow), AIsPlan ? Col::PlanSumms : Col::FactSumms);
  }
  TsxCustomNode* Cell(const QUuid& ACategory, bool AIsPlan, TDateTime ADate) const
  {
    TsxCustomRow* row = Control->RowByID(ACategory);
    return row ? row->GetNode(Control->Columns()->PeriodCol(AIsPlan, ADate)) : nullptr;
  }
  // Every operation's amount into its category cell; the number of links made.
  int Link()
  {
    int links = 0;
    Control->BeginUpdate();
    Control->BeginLoading();
    Operations.Grid->BeginUpdate();
    Operations.Grid->BeginLoading();
    for (int r = 0; r < Operations.Grid->RowCount(); ++r) {
      TsxMoneyOperationRow* row = Operations.Grid->GetOperationRows(r);
      if (!row || row->OperationID().isNull())
        continue;
      if (TsxCustomNode* cell = Cell(row->ID(), row->IsPlan(), row->OperationDate())) {
        AmountNode(r, row->IsPlan())->RegisterAtSummaryNode(cell, TsxValueAggregation::vaAdd, false);
        ++links;
      }
    }
    Operations.Grid->EndLoading();
    Operations.Grid->EndUpdate();
    Control->EndLoading();
    Control->EndUpdate();
    return links;
  }
  double Saldo(TDateTime ADate) const
  {
    return Control->Saldo()->GetNode(Control->Columns()->PeriodCol(false, ADate))->Value();
  }
};

void BM_MoneyControlLinks(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  double linkMs = 0, perOperation = 0, links = 0, saldo = 0;
  for (auto _ : AState) {
    auto bench = std::make_unique<TsxBenchMoneyControl>(n);
    const double peakBefore = PeakResidentBytes();
    const auto started = std::chrono::steady_clock::now();
    links = bench->Link();
    bench->Control->FullRecalc();
    linkMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    perOperation = (PeakResidentBytes() - peakBefore) / n;
    saldo = bench->Saldo(bench->Records.front().OperationDate);
  }
  AState.counters["link_ms"] = linkMs;
  AState.counters["bytes_per_operation"] = perOperation;
  AState.counters["links"] = links;
  AState.counters["first_year_saldo"] = saldo;
}
BENCHMARK(BM_MoneyControlLinks)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One operation's amount changed, then the saldo of its year read.
void BM_MoneyControlEdit(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  TsxBenchMoneyControl bench(n);
  bench.Link();
  bench.Control->FullRecalc();
  // A fact of a past year.
  std::size_t pick = 1;
  while (bench.Records[pick].IsPlan)
    ++pick;
  TsxMoneyOperationInfo info = bench.Records[pick];
  const int row = bench.Operations.Grid->OperationByID(info.OperationID);
  double saldo = 0;
  int step = 0;
  for (auto _ : AState) {
    info.Sum = 100.0 + (step++ % 50);
    bench.Operations.Grid->SetOperations(row, info);
    saldo = bench.Saldo(info.OperationDate);
    benchmark::DoNotOptimize(saldo);
  }
  AState.counters["year_saldo"] = saldo;
}
BENCHMARK(BM_MoneyControlEdit)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

void BM_MoneyControlFullRecalc(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  TsxBenchMoneyControl bench(n);
  bench.Link();
  double saldo = 0;
  for (auto _ : AState) {
    bench.Control->FullRecalc();
    saldo = bench.Saldo(bench.Records.front().OperationDate);
    benchmark::DoNotOptimize(saldo);
  }
  AState.counters["first_year_saldo"] = saldo;
}
BENCHMARK(BM_MoneyControlFullRecalc)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sxCoreModule::Initialise();
  sxGridModule::Initialise();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sxGridModule::Finalise();
  sxCoreModule::Finalise();
  return 0;
}
