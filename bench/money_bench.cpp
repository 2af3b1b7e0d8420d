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
