// Building and clearing a grid the way the operations list fills one: 29 numeric columns,
// a few group rows and the operation rows under them, inside a loading bracket.

#include "grid/sxCustomGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Columns = 29;
constexpr int Groups = 12;

// Resident memory of the process in bytes.
double ResidentBytes()
{
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void Fill(TsxCustomGrid* AGrid, int ARows)
{
  AGrid->BeginUpdate();
  AGrid->BeginLoading();
  for (int c = 0; c < Columns; ++c)
    AGrid->AddNewCol(nullptr);
  for (int c = 0; c < Columns; ++c)
    AGrid->GetCol(c)->SetNodesValueType(TsxNodeValueType::ndvNumeric);
  std::vector<TsxCustomRow*> groups;
  for (int g = 0; g < Groups; ++g) {
    const TsxAppointment appointment{QByteArray("month") + QByteArray::number(g), QStringLiteral("Период")};
    groups.push_back(AGrid->GetRow(AGrid->AddNewRow(&appointment, nullptr)));
  }
  for (int r = 0; r < ARows; ++r) {
    TsxCustomRow* row = AGrid->GetRow(AGrid->AddNewRow(nullptr, groups[static_cast<std::size_t>(r % Groups)]));
    for (int c = 1; c < Columns; ++c)
      row->GetNode(c)->SetValue(r * 0.01 + c);
  }
  AGrid->EndLoading();
  AGrid->EndUpdate();
}

void BM_BuildGrid(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  double perCell = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto parent = std::make_unique<QWidget>();
    const double before = ResidentBytes();
    AState.ResumeTiming();
    TsxCustomGrid* grid = TsxCustomGrid::Create<TsxCustomGrid>(parent.get());
    Fill(grid, rows);
    AState.PauseTiming();
    const double after = ResidentBytes();
    // The first build measures fresh memory; later ones reuse what the last one freed.
    if (perCell == 0)
      perCell = (after - before) / (static_cast<double>(rows) * Columns);
    parent.reset();
    AState.ResumeTiming();
  }
  AState.counters["bytes_per_cell"] = perCell;
  AState.counters["cells"] = static_cast<double>(rows) * Columns;
}
BENCHMARK(BM_BuildGrid)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClearGrid(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  for (auto _ : AState) {
    AState.PauseTiming();
    auto parent = std::make_unique<QWidget>();
    TsxCustomGrid* grid = TsxCustomGrid::Create<TsxCustomGrid>(parent.get());
    Fill(grid, rows);
    AState.ResumeTiming();
    grid->ClearGrid();
    AState.PauseTiming();
    parent.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_ClearGrid)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
