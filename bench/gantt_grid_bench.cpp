// The Gantt grid of an account with 40,000 operations over ten years (2015 to 2024), incomes
// and expenses on every day:
//   BM_BuildGantt/0: the one-year mode (the list holds the 4,000 operations of 2024): the
//     grid's data cleared, every operation of the list attached, the full recalculation and
//     the last balance read, as the account tab's rebuild does it;
//   BM_BuildGantt/1: the same in the all-years mode over the ten years (all 40,000);
//   BM_EditEarlyOperation/0 and /1: the amount of the earliest operation changed and the grid
//     told, then every balance from that day to the last read and checked; the time of one
//     such edit (mean and worst of 200).
// Targets: a build under 150 ms, an edit under 1 ms.

#include "sxBenchSandbox.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxModules.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxGanttGrid.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using TsxClock = std::chrono::steady_clock;
using C = TsxGanttGridColumn;
constexpr int FirstYear = 2015;
constexpr int LastYear = 2024;
constexpr int Operations = 40000;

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

// The account's list in one mode and its Gantt grid.
class TsxAccountFlow
{
public:
  explicit TsxAccountFlow(bool AAllYears)
  {
    if (AAllYears)
      FPeriod.SetPeriodWidth(Date(FirstYear, 1, 1), Date(LastYear, 12, 31));
    else
      FPeriod.SetCurrentPeriodValue(LastYear);
    List = TsxCustomGrid::Create<TsxMoneyOperations>(nullptr);
    List->SetPeriodController(&FPeriod);
    List->SetPlanController(&FPlans);
    List->ClearGrid();
    // Operations spread evenly over the ten years; the list holds those of its years.
    std::mt19937 random(2015);
    const TDateTime first = Date(FirstYear, 1, 1);
    const double span = Date(LastYear, 12, 31) - first;
    std::vector<TsxMoneyOperationInfo> infos;
    infos.reserve(Operations);
    for (int i = 0; i < Operations; ++i) {
      TsxMoneyOperationInfo info;
      info.OperationID = QUuid::createUuid();
      info.CategoryID = Category;
      info.AccountID = Account;
      info.OperationDate = first + std::floor(span * i / Operations);
      const bool income = random() % 4 == 0;
      info.OperationType = income ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
      info.Sum = info.CurrencySum = income ? 1000 + random() % 9000 : -(10.0 + random() % 990);
      if (AAllYears || info.OperationDate >= Date(LastYear, 1, 1))
        infos.push_back(info);
    }
    {
      TsxLoadingGuard loading(*List);
      for (const TsxMoneyOperationInfo& info : infos)
        if (TsxMoneyOperationRow* row = List->AddOperation(info)) {
          // The amount as the account's list shows it.
          List->OperationNode(row, TsxMoneyOperationsColumn::CurFactSumms)->SetValue(info.CurrencySum);
          Total += info.CurrencySum;
        }
    }
    Gantt = TsxGanttGrid::Create(nullptr, QUuid(), Account);
    Gantt->SetPeriodController(&FPeriod);
    Gantt->ClearGrid();
  }
  ~TsxAccountFlow()
  {
    Gantt->teardown();
    delete Gantt;
    List->teardown();
    delete List;
  }
  TsxAccountFlow(const TsxAccountFlow&) = delete;
  TsxAccountFlow& operator=(const TsxAccountFlow&) = delete;

  // What the account tab's rebuild does with the grid; the last balance.
  double Build()
  {
    {
      TsxUpdateGuard update(*Gantt);
      TsxLoadingGuard loading(*Gantt);
      Gantt->ClearGridData();
      const TsxMoneyOperationInfo none;
      for (int r = List->RowCount() - 1; r >= 0; --r) {
        const TsxMoneyOperationRow* row = List->GetOperationRows(r);
        if (row && !row->OperationID().isNull() && row->OperationType() != TsxMoneyOperationType::mtpUnknown)
          Gantt->UpdGantt(List, r, none);
      }
    }
    Gantt->FullRecalc();
    return Gantt->ValueAt(C::RestsAfter, Gantt->RowCount() - 1)->Value();
  }
  // The row of the operation with the earliest date.
  int EarliestOperation()
  {
    int result = -1;
    TDateTime earliest = 0;
    TsxMoneyOperationInfo info;
    for (int r = 0; r < List->RowCount(); ++r) {
      const TsxMoneyOperationRow* row = List->GetOperationRows(r);
      if (!row || row->OperationID().isNull())
        continue;
      List->GetOperations(r, info);
      if (result < 0 || info.OperationDate < earliest) {
        result = r;
        earliest = info.OperationDate;
      }
    }
    return result;
  }

  TsxMoneyOperations* List = nullptr;
  TsxGanttGrid* Gantt = nullptr;
  double Total = 0;
  const QUuid Account = QUuid::createUuid();
  const QUuid Category = QUuid::createUuid();

private:
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
};

void BM_BuildGantt(benchmark::State& AState)
{
  TsxAccountFlow flow(AState.range(0) != 0);
  double ms = 0;
  double last = 0;
  for (auto _ : AState) {
    const TsxClock::time_point started = TsxClock::now();
    last = flow.Build();
    ms = MsSince(started);
    AState.SetIterationTime(ms / 1000);
  }
  if (std::fabs(last - flow.Total) > 1e-6 * std::max(1.0, std::fabs(flow.Total)))
    AState.SkipWithError("the last balance is not the sum of the operations");
  AState.counters["rows"] = flow.Gantt->RowCount();
  AState.counters["operations"] = flow.List->OperationCount();
  AState.counters["build_ms"] = ms;
}
BENCHMARK(BM_BuildGantt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_EditEarlyOperation(benchmark::State& AState)
{
  TsxAccountFlow flow(AState.range(0) != 0);
  flow.Build();
  const int row = flow.EarliestOperation();
  TsxCustomNode* amount = flow.List->OperationNode(flow.List->GetRow(row), TsxMoneyOperationsColumn::CurFactSumms);
  TsxMoneyOperationInfo old;
  flow.List->GetOperations(row, old);
  const int firstDay = flow.Gantt->DateRowIndex(old.OperationDate);
  double total = flow.Total;
  double worst = 0;
  double sum = 0;
  int edits = 0;
  bool right = true;
  for (auto _ : AState) {
    // Larger and smaller by turns, the sign kept: the operation stays where it is.
    const double delta = edits % 2 == 0 ? -3.5 : 3.5;
    const TsxClock::time_point started = TsxClock::now();
    amount->SetValue(amount->Value() + delta);
    flow.Gantt->UpdGantt(flow.List, row, old);
    double check = 0;
    for (int r = firstDay; r < flow.Gantt->RowCount(); ++r)
      check = flow.Gantt->ValueAt(C::RestsAfter, r)->Value();
    const double ms = MsSince(started);
    total += delta;
    right = right && std::fabs(check - total) <= 1e-6 * std::max(1.0, std::fabs(total));
    AState.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
    sum += ms;
    ++edits;
  }
  if (!right)
    AState.SkipWithError("a later balance was wrong after an edit");
  AState.counters["rows"] = flow.Gantt->RowCount();
  AState.counters["edit_mean_ms"] = edits ? sum / edits : 0;
  AState.counters["edit_worst_ms"] = worst;
}
BENCHMARK(BM_EditEarlyOperation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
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
