// The operations list at the size of ten years of a user's operations, loaded the way a data
// file is: every field the file carries (tags on a third, currencies and rates, comments,
// imported IDs, holdings, commissions, charges, cheques, creation stamps), about one plan per
// ten facts, and at the end of the load the facts nested under their plans. Then: adding one
// more operation and reading its period's total, and finding an operation by its GUID.
//
// Memory is the process's peak resident size after the load minus the peak before it, per
// operation: run the load in a process of its own, so that memory freed by an earlier
// benchmark does not hide it:
//   money_bench --benchmark_filter='BM_LoadOperations/150000'

#include "sxBenchMeasures.h"
#include "sxBenchSandbox.h"
#include "core/sxCoreModule.h"
#include "core/sxDateRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxGridModule.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxPlanController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>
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
using MT = TsxMoneyOperationType;

constexpr int FirstYear = 2015;
constexpr int Years = 11; // ten full years and the current one, which still has room
constexpr int CategoryCount = 40;
constexpr int IncomeCategories = 10; // the first ones

std::vector<QUuid> NewIDs(int ACount)
{
  std::vector<QUuid> result;
  for (int i = 0; i < ACount; ++i)
    result.push_back(QUuid::createUuid());
  return result;
}

// The main currency, the dollar and the euro, as the program knows them.
std::vector<QUuid> Currencies()
{
  std::vector<QUuid> result;
  for (const char* code : {"RUB", "USD", "EUR"}) {
    const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrency(code);
    result.push_back(currency ? currency->ID() : QUuid::createUuid());
  }
  return result;
}

// What a user's comments look like: a few phrases used again and again, some with a detail.
const QString& CommentPhrase(int AIndex)
{
  static const QString phrases[] = {
    QStringLiteral("Продукты"), QStringLiteral("Продукты в магазине у дома"), QStringLiteral("Обед"),
    QStringLiteral("Такси до работы"), QStringLiteral("Бензин"), QStringLiteral("Коммунальные платежи за месяц"),
    QStringLiteral("Интернет"), QStringLiteral("Подарок"), QStringLiteral("Аптека"), QStringLiteral("Кафе с друзьями"),
    QStringLiteral("Зарплата"), QStringLiteral("Аванс"), QStringLiteral("Проценты по вкладу"),
    QStringLiteral("Одежда"), QStringLiteral("Ремонт машины"), QStringLiteral("Кино")};
  return phrases[AIndex % 16];
}

// One operation a data file holds: the fact or plan numbered AIndex of its year.
TsxMoneyOperationInfo Operation(int AIndex, int AYear, bool AIsPlan, const std::vector<QUuid>& ACategories)
{
  static const std::vector<QUuid> accounts = NewIDs(6);
  static const std::vector<QUuid> currencies = Currencies(); // the main one first
  static const std::vector<QUuid> holdings = NewIDs(8);
  static const std::vector<QUuid> tags = NewIDs(30);
  const int r = AIndex;
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.IsPlan = AIsPlan;
  int month = 0, day = 0;
  std::size_t category = 0;
  if (AIsPlan) {
    // A plan per category and month, to the 10th, the 20th or the 28th.
    category = static_cast<std::size_t>(r % CategoryCount);
    month = 1 + (r / CategoryCount) % 12;
    static const int planDays[] = {28, 20, 10};
    day = planDays[(r / (CategoryCount * 12)) % 3];
  } else {
    category = static_cast<std::size_t>((r / 12) % CategoryCount);
    month = 1 + r % 12;
    day = 1 + (r * 7) % 28;
  }
  info.CategoryID = ACategories[category % ACategories.size()];
  info.OperationType = static_cast<int>(category) < IncomeCategories ? MT::mtpIncomes : MT::mtpExpenses;
  TsxDateRoutines::TryEncodeDate(AYear, month, day, info.OperationDate);
  info.AccountID = accounts[static_cast<std::size_t>(r % 6)];
  // A fifth in dollars, a fifth in euros, the rest in the main currency.
  const double amount = (r % 97) * 10.0 + 0.5;
  const int currency = r % 5 < 2 ? r % 5 + 1 : 0;
  info.CurrencyID = currencies[static_cast<std::size_t>(currency)];
  info.CurrencyRate = currency == 0 ? 1 : (currency == 1 ? 75.5 : 82.25) + (r % 13) * 0.01;
  info.CurrencySum = amount;
  info.Sum = amount * info.CurrencyRate;
  info.AccRate = r % 6 == 5 ? 1 / info.CurrencyRate : 1;
  info.AccSum = amount * info.AccRate;
  if (r % 10 < 7)
    info.Comment = r % 10 < 3 ? CommentPhrase(r) + QStringLiteral(" №%1").arg(r % 1000) : CommentPhrase(r);
  if (r % 3 == 0) {
    info.TagList = tags[static_cast<std::size_t>(r % 30)].toByteArray().toUpper();
    if (r % 9 == 0)
      info.TagList += ';' + tags[static_cast<std::size_t>((r / 9) % 30)].toByteArray().toUpper();
  }
  if (AIsPlan)
    return info;
  if (r % 10 == 1)
    info.ExternalIDInfo = QStringLiteral("BANK-%1-%2").arg(AYear).arg(r);
  if (r % 20 == 2) {
    info.PortfolioCategoryID = holdings[static_cast<std::size_t>(r % 8)];
    info.UnitQuantity = 1 + r % 50;
    info.UnitPrice = amount / info.UnitQuantity;
    info.InvestResult = (r % 11) - 5.0;
  }
  if (r % 25 == 3) {
    info.TransferRate = 1.0 + (r % 7) * 0.1;
    info.TransferSum = amount * info.TransferRate;
  }
  if (r % 10 == 4) {
    info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    info.CommissCurrencySum = 2;
    info.CommissPercent = 0.5;
  }
  if (r % 50 == 5)
    info.ChargeCurrencySum = 3.5;
  return info;
}

// N operations as a data file holds them: the ten past years full, the current one with room;
// in each year one plan per ten facts, and a cheque of three items now and then.
std::vector<TsxMoneyOperationInfo> Records(int N, const std::vector<QUuid>& ACategories)
{
  const int perPastYear = N * 14 / 150; // 14,000 of 150,000
  std::vector<TsxMoneyOperationInfo> result;
  result.reserve(static_cast<std::size_t>(N));
  for (int y = 0; y < Years && static_cast<int>(result.size()) < N; ++y) {
    const int inYear = y < Years - 1 ? perPastYear : N - static_cast<int>(result.size());
    const int plans = inYear / 11;
    for (int p = 0; p < plans; ++p)
      result.push_back(Operation(p, FirstYear + y, true, ACategories));
    for (int f = 0; f < inYear - plans; ++f) {
      TsxMoneyOperationInfo info = Operation(f, FirstYear + y, false, ACategories);
      // Every 200th fact heads a cheque whose items follow it.
      const int inCheque = f % 200;
      if (inCheque < 4) {
        if (inCheque == 0)
          info.ChequeID = info.OperationID;
        else {
          const TsxMoneyOperationInfo& head = result[result.size() - static_cast<std::size_t>(inCheque)];
          info.ChequeID = head.ChequeID;
          info.OperationDate = head.OperationDate;
          info.InternalIndex = inCheque;
        }
      }
      result.push_back(std::move(info));
    }
  }
  return result;
}

std::vector<QUuid>& BenchCategories()
{
  static std::vector<QUuid> categories = NewIDs(CategoryCount);
  return categories;
}

std::vector<TsxMoneyOperationInfo> Records(int N)
{
  return Records(N, BenchCategories());
}

struct TsxBenchGrid
{
  std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> Controller = std::make_unique<TsxPeriodController>();
  std::unique_ptr<TsxPlanController> Plans = std::make_unique<TsxPlanController>();
  TsxMoneyOperations* Grid = nullptr;
  double AddsMs = 0;
  double EndMs = 0;

  TsxBenchGrid()
  {
    Controller->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(FirstYear),
                               TsxDateRoutines::LastDateOfAYear(FirstYear + Years - 1));
    Plans->SetShowPlan(true);
    Grid = TsxCustomGrid::Create<TsxMoneyOperations>(Parent.get());
    Grid->SetPeriodController(Controller.get());
    Grid->SetPlanController(Plans.get());
    Grid->ClearGrid();
  }
  ~TsxBenchGrid()
  {
    Grid->teardown();
    Parent.reset();
  }
  // The load bracket of a data file: every operation added, its creation stamp set, then the
  // end of the load (the facts nested under their plans, the totals recalculated).
  void Load(const std::vector<TsxMoneyOperationInfo>& ARecords)
  {
    const auto started = std::chrono::steady_clock::now();
    TsxUpdateGuard update(*Grid);
    Grid->DoBeforeLoadData(Grid, QString());
    std::int64_t stamp = 132000000000000000;
    TsxMoneyOperationInfo info;
    for (const TsxMoneyOperationInfo& record : ARecords) {
      // A loader reads each record's texts afresh from the file: nothing the grid keeps is
      // shared with a record that outlives the load.
      info = record;
      info.Comment = QString(record.Comment.constData(), record.Comment.size());
      info.ExternalIDInfo = QString(record.ExternalIDInfo.constData(), record.ExternalIDInfo.size());
      info.TagList = QByteArray(record.TagList.constData(), record.TagList.size());
      if (TsxMoneyOperationRow* row = Grid->AddOperation(info))
        row->SetDateCreate(stamp += 10000000);
    }
    const auto added = std::chrono::steady_clock::now();
    Grid->DoDataLoaded(Grid, QString());
    const auto ended = std::chrono::steady_clock::now();
    AddsMs = std::chrono::duration<double, std::milli>(added - started).count();
    EndMs = std::chrono::duration<double, std::milli>(ended - added).count();
  }
};

void BM_LoadOperations(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  const std::vector<TsxMoneyOperationInfo> records = Records(n);
  double loadMs = 0, addsMs = 0, endMs = 0, userMs = 0, kernelMs = 0, perOperation = 0, count = 0, nested = 0;
  double heapPerOperation = 0, nodePoolPerOperation = 0, rowPoolPerOperation = 0;
  const auto heapBytes = [] {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
  };
  for (auto _ : AState) {
    const double peakBefore = PeakResidentBytes();
    const double heapBefore = heapBytes();
    const auto nodePoolBefore = static_cast<double>(TsxNodeBlockPool::Instance().MappedBytes());
    const auto rowPoolBefore = static_cast<double>(TsxNodeBlockPool::Rows().MappedBytes());
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    auto bench = std::make_unique<TsxBenchGrid>();
    bench->Load(records);
    const TsxCpuMs cpuDone = ThreadCpuMs();
    // What the peak is made of: the heap, the pool of nodes and small records, the row pool.
    heapPerOperation = (heapBytes() - heapBefore) / n;
    nodePoolPerOperation = (static_cast<double>(TsxNodeBlockPool::Instance().MappedBytes()) - nodePoolBefore) / n;
    rowPoolPerOperation = (static_cast<double>(TsxNodeBlockPool::Rows().MappedBytes()) - rowPoolBefore) / n;
    addsMs = bench->AddsMs;
    endMs = bench->EndMs;
    loadMs = addsMs + endMs;
    userMs = cpuDone.User - cpuStarted.User;
    kernelMs = cpuDone.Kernel - cpuStarted.Kernel;
    perOperation = (PeakResidentBytes() - peakBefore) / n;
    count = bench->Grid->OperationCount();
    // Facts that found a plan of theirs (their parent is an operation row with an ID).
    nested = 0;
    for (int r = 0; r < bench->Grid->RowCount(); ++r)
      if (TsxMoneyOperationRow* row = bench->Grid->GetOperationRows(r); row && !row->IsPlan() && !row->HasZeroID())
        if (auto* parent = dynamic_cast<TsxMoneyOperationRow*>(row->ParentRow()); parent && !parent->HasZeroID())
          ++nested;
  }
  AState.counters["load_ms"] = loadMs;
  AState.counters["adds_ms"] = addsMs;
  AState.counters["end_ms"] = endMs;
  AState.counters["load_user_ms"] = userMs;
  AState.counters["load_kernel_ms"] = kernelMs;
  AState.counters["bytes_per_operation"] = perOperation;
  AState.counters["heap_per_operation"] = heapPerOperation;
  AState.counters["node_pool_per_operation"] = nodePoolPerOperation;
  AState.counters["row_pool_per_operation"] = rowPoolPerOperation;
  AState.counters["operations"] = count;
  AState.counters["nested_facts"] = nested;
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

constexpr int ExpenseCategories = CategoryCount - IncomeCategories;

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
    Records = ::Records(N, Categories);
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
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Beside the program or another benchmark it would find the one-instance lock taken and
  // end without a figure.
  sxBench::SandboxPlaces();
  sxCoreModule::Initialise();
  sxGridModule::Initialise();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sxGridModule::Finalise();
  sxCoreModule::Finalise();
  return 0;
}
