// The operations and history sections of a data file of 150,000 operations over eleven years:
// made through the grids' own API (every attribute: comments, tags on a third, currencies
// and rates, commissions, cheques, about one plan per ten facts), saved into the file's
// cached document, then
//   BM_SaveOperationsSection: every year written into the document by both loaders;
//   BM_LoadOperationsSection: both sections read from the parsed document into fresh
//   operations and history grids.
// Run each in a process of its own:
//   persistence_loaders_bench --benchmark_filter='BM_LoadOperationsSection/150000'
//   persistence_loaders_bench --benchmark_filter='BM_SaveOperationsSection/150000'

#include "sxBenchSandbox.h"
#include "sxBenchMeasures.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyOperations.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Eleven years, so that no month holds more than the 1,150 operations a file the user keeps
// working in may hold (a user enters at most 1,200 a month).
constexpr int FirstYear = 2014;
constexpr int Years = 11;
constexpr int ShownYear = FirstYear + Years - 1;

std::vector<TsxMoneyOperationInfo> Records(int N)
{
  std::mt19937 random(150000);
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  std::vector<QUuid> categories, accounts, currencies, tags;
  for (int i = 0; i < 60; ++i)
    categories.push_back(QUuid::createUuid());
  for (int i = 0; i < 8; ++i) {
    accounts.push_back(QUuid::createUuid());
    currencies.push_back(QUuid::createUuid());
  }
  for (int i = 0; i < 30; ++i)
    tags.push_back(QUuid::createUuid());
  const QString comments[] = {QString(), QStringLiteral("Пятёрочка"), QStringLiteral("бензин АИ-95"),
                              QStringLiteral("кафе с друзьями"), QStringLiteral("коммуналка за \"май\"")};
  std::vector<TsxMoneyOperationInfo> result;
  result.reserve(static_cast<std::size_t>(N));
  for (int r = 0; r < N; ++r) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = categories[static_cast<std::size_t>(pick(59))];
    info.AccountID = accounts[static_cast<std::size_t>(pick(7))];
    info.OperationType = pick(4) == 0 ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
    // each year's operations take the months in turn
    TsxDateRoutines::TryEncodeDate(FirstYear + r % Years, 1 + (r / Years) % 12, 1 + pick(27), info.OperationDate);
    info.IsPlan = r % 10 == 0;
    info.Sum = pick(10000000) / 100.0;
    info.AccSum = info.Sum;
    info.Comment = comments[pick(4)];
    info.CurrencyID = currencies[static_cast<std::size_t>(pick(7))];
    info.CurrencySum = info.Sum / 80;
    info.CurrencyRate = 80 + pick(1000) / 100.0;
    info.AccRate = 1;
    info.InternalIndex = pick(3);
    if (r % 3 == 0)
      info.TagList = (tags[static_cast<std::size_t>(pick(29))].toString() + ';' +
                      tags[static_cast<std::size_t>(pick(29))].toString())
                       .toUpper()
                       .toLatin1();
    if (r % 10 == 1) {
      info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
      info.CommissCurrencySum = 2;
      info.CommissPercent = 0.5;
    }
    if (r % 50 == 2)
      info.ChequeID = QUuid::createUuid();
    if (r % 7 == 3)
      info.ExternalIDInfo = QStringLiteral("bank-%1").arg(r);
    result.push_back(std::move(info));
  }
  return result;
}

int YearOf(TDateTime ADate)
{
  int year = 0, month = 0, day = 0;
  TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
  return year;
}

// The two grids of one file, shown with the last of the eleven years.
struct TsxBenchGrids
{
  TsxPeriodController* Controller;
  TsxOwned<TsxMoneyOperations> Operations = TsxCustomGrid::CreateOwned<TsxMoneyOperations>();
  TsxOwned<TsxHistoryOperations> History = TsxCustomGrid::CreateOwned<TsxHistoryOperations>();

  explicit TsxBenchGrids(TsxPeriodController* AController) : Controller(AController)
  {
    Operations->SetPeriodController(Controller);
    Operations->ClearGrid();
    History->SetYear(ShownYear);
    History->ClearGrid();
  }
  void Add(const std::vector<TsxMoneyOperationInfo>& ARecords)
  {
    for (TsxCustomMoneyOperations* grid :
         {static_cast<TsxCustomMoneyOperations*>(Operations.get()), static_cast<TsxCustomMoneyOperations*>(History.get())}) {
      grid->BeginUpdate();
      grid->BeginLoading();
    }
    for (const TsxMoneyOperationInfo& info : ARecords)
      if (YearOf(info.OperationDate) == ShownYear)
        Operations->AddOperation(info);
      else
        History->AddOperation(info);
    for (TsxCustomMoneyOperations* grid :
         {static_cast<TsxCustomMoneyOperations*>(Operations.get()), static_cast<TsxCustomMoneyOperations*>(History.get())}) {
      grid->EndLoading();
      grid->EndUpdate();
    }
  }
  void MarkEveryYearChanged()
  {
    for (TsxMoneyOperationRow* row : History->PeriodGroupRows())
      if (auto* group = dynamic_cast<TsxHistoryGroup*>(row))
        group->SetDataChanged(true);
  }
  void Save(const QString& AFile)
  {
    Operations->SaveData(AFile);
    History->SaveData(AFile);
  }
  int Count() const { return Operations->OperationCount() + History->OperationCount(); }
};

// The folder of the benchmark's file: it outlives the file registry, which writes the
// file when the program ends.
QTemporaryDir* BenchFolder = nullptr;

struct TsxBenchFile
{
  QString File = BenchFolder->path() + QStringLiteral("/bench.xml");
  std::unique_ptr<TsxPeriodController> Controller = std::make_unique<TsxPeriodController>();
  std::unique_ptr<TsxBenchGrids> Source;
  std::vector<TsxMoneyOperationInfo> Made;

  explicit TsxBenchFile(int N)
  {
    Controller->SetCurrentPeriodValue(ShownYear);
    Source = std::make_unique<TsxBenchGrids>(Controller.get());
    Made = Records(N);
    Source->Add(Made);
    Source->MarkEveryYearChanged();
    Source->Save(File);
  }
};

void BM_SaveOperationsSection(benchmark::State& AState)
{
  TsxBenchFile bench(static_cast<int>(AState.range(0)));
  double saveMs = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    bench.Source->MarkEveryYearChanged();
    AState.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    bench.Source->Save(bench.File);
    saveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }
  AState.counters["save_ms"] = saveMs;
  AState.counters["operations"] = bench.Source->Count();
}
BENCHMARK(BM_SaveOperationsSection)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadOperationsSection(benchmark::State& AState)
{
  TsxBenchFile bench(static_cast<int>(AState.range(0)));
  const int made = bench.Source->Count();
  bench.Source.reset();
  double loadMs = 0, userMs = 0, kernelMs = 0, count = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto grids = std::make_unique<TsxBenchGrids>(bench.Controller.get());
    AState.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    grids->Operations->LoadData(bench.File);
    grids->History->LoadData(bench.File);
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const TsxCpuMs cpuDone = ThreadCpuMs();
    userMs = cpuDone.User - cpuStarted.User;
    kernelMs = cpuDone.Kernel - cpuStarted.Kernel;
    count = grids->Count();
    AState.PauseTiming();
    grids.reset();
    AState.ResumeTiming();
  }
  if (count != made)
    AState.SkipWithError("not every operation came back");
  // For comparison: the same operations added by the grids' own API alone, without a file,
  // so that the loaders' own share is the difference.
  {
    auto grids = std::make_unique<TsxBenchGrids>(bench.Controller.get());
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    const auto started = std::chrono::steady_clock::now();
    grids->Add(bench.Made);
    AState.counters["adds_only_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    AState.counters["adds_only_user_ms"] = ThreadCpuMs().User - cpuStarted.User;
  }
  AState.counters["load_ms"] = loadMs;
  AState.counters["load_user_ms"] = userMs;
  AState.counters["load_kernel_ms"] = kernelMs;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_LoadOperationsSection)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  BenchFolder = &folder;
  // Every module of the program, the pages' event relays among them (the period controller's
  // events reach the grids through them).
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TsxFiles::Clear();
  sxModules::FinaliseAll();
  return 0;
}
