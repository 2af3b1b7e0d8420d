// Building and clearing a grid the way the operations list fills one: 29 numeric columns,
// a few group rows and the operation rows under them, inside a loading bracket.

#include "sxBenchMeasures.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxVisualGrid.h"
#include "platform/sxLargeMemory.h"

#include <QScrollBar>

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <sys/resource.h>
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

// The money control's shape: leaf value nodes under 200 category rows of 26 period columns,
// the categories under an incomes and an expenses group, and a saldo row that adds the
// incomes and subtracts the expenses. Every total is a formula over the nodes.
constexpr int Periods = 26;
constexpr int Categories = 200;

struct TsxFormulaTree
{
  std::unique_ptr<QWidget> Parent;
  TsxTreeGrid* Grid = nullptr;
  TsxCustomRow* Saldo = nullptr;
  std::vector<TsxCustomNode*> Leaves;
};

TsxFormulaTree BuildFormulaTree(int ALeaves)
{
  TsxFormulaTree tree;
  tree.Parent = std::make_unique<QWidget>();
  tree.Grid = TsxCustomGrid::Create<TsxTreeGrid>(tree.Parent.get());
  TsxTreeGrid* grid = tree.Grid;
  // A bulk load: nothing is recalculated until it is over.
  grid->BeginUpdate();
  grid->BeginLoading();
  const TsxAppointment title{"title", QStringLiteral("Статья")};
  grid->AddNewCol(&title);
  for (int c = 1; c <= Periods; ++c)
    grid->AddNewCol(nullptr);
  for (int c = 1; c <= Periods; ++c)
    grid->GetCol(c)->SetNodesValueType(TsxNodeValueType::ndvNumeric);
  auto add = [grid](const char* ACode, TsxCustomRow* AParent) {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return grid->GetTreeRow(grid->AddNewRow(&appointment, AParent));
  };
  tree.Saldo = add("saldo", nullptr);
  TsxTreeRow* incomes = add("incomes", nullptr);
  TsxTreeRow* expenses = add("expenses", nullptr);
  incomes->AccumulateValuesAt(tree.Saldo, TsxValueAggregation::vaAdd, false);
  expenses->AccumulateValuesAt(tree.Saldo, TsxValueAggregation::vaSubstract, false);
  std::vector<TsxTreeRow*> categories;
  for (int i = 0; i < Categories; ++i)
    categories.push_back(add("category", i % 2 == 0 ? incomes : expenses));
  const int rows = (ALeaves + Periods - 1) / Periods;
  tree.Leaves.reserve(static_cast<std::size_t>(rows) * Periods);
  for (int r = 0; r < rows; ++r) {
    TsxTreeRow* row = add("leaf", categories[static_cast<std::size_t>(r % Categories)]);
    for (int c = 1; c <= Periods; ++c) {
      TsxCustomNode* node = row->GetNode(c);
      node->SetValue((r % 97) + c * 0.25);
      tree.Leaves.push_back(node);
    }
  }
  grid->EndLoading();
  grid->EndUpdate();
  return tree;
}

void BM_FormulaTree(benchmark::State& AState)
{
  // Built and recalculated before the timed loop; the loop times one change and a read.
  TsxFormulaTree tree = BuildFormulaTree(static_cast<int>(AState.range(0)));
  TsxCustomNode* top = tree.Saldo->GetNode(Periods);
  // The first full recalculation after the load.
  auto started = std::chrono::steady_clock::now();
  tree.Grid->FullRecalc();
  const double firstRecalc =
    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // A full recalculation of a computed tree (every total marked stale, then read).
  started = std::chrono::steady_clock::now();
  tree.Grid->FullRecalc();
  const double fullRecalc =
    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  double check = top->Value();
  // The top total against a sum by hand over the leaves of the last period.
  double expected = 0;
  for (std::size_t i = Periods - 1; i < tree.Leaves.size(); i += Periods)
    expected += ((i / Periods) % 2 == 0 ? 1 : -1) * tree.Leaves[i]->Value();
  const double error = std::abs(expected - check);
  // One leaf change followed by reading the top total.
  std::size_t at = 0;
  double delta = 1;
  for (auto _ : AState) {
    at = (at + 7919) % tree.Leaves.size();
    TsxCustomNode* leaf = tree.Leaves[at];
    leaf->SetValue(leaf->Value() + delta);
    delta = -delta;
    check = top->Value();
    benchmark::DoNotOptimize(check);
  }
  AState.counters["first_full_recalc_ms"] = firstRecalc;
  AState.counters["full_recalc_ms"] = fullRecalc;
  AState.counters["saldo_error"] = error;
  AState.counters["leaves"] = static_cast<double>(tree.Leaves.size());
}
BENCHMARK(BM_FormulaTree)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// A 1280 x 800 visual grid of the operations-list shape on a shown parent, laid out,
// painted and scrolled to the middle.
TsxVisualGrid* ShownInTheMiddle(QWidget* AParent, int ARows, QScrollBar*& AVert)
{
  AParent->resize(1300, 820);
  TsxVisualGrid* grid = TsxCustomGrid::Create<TsxVisualGrid>(AParent);
  grid->resize(1280, 800);
  AVert = new QScrollBar(Qt::Vertical, AParent);
  grid->SetHorzScroller(new QScrollBar(Qt::Horizontal, AParent));
  grid->SetVertScroller(AVert);
  Fill(grid, ARows);
  AParent->show();
  QApplication::processEvents();
  grid->RefreshGridState();
  grid->FullRepaint();
  grid->DoPaint();
  AVert->setValue(AVert->maximum() / 2);
  grid->FullRepaint();
  grid->DoPaint();
  return grid;
}

// The grid on screen: a 1280 x 800 visual grid over the operations-list shape, scrolled to
// the middle. Mode 0: FullRepaint (the layout of every row again, every visible node into
// its column cache, the caches into the paint cache, the paint cache to the screen);
// mode 1: a scroll by one row (every visible node drawn again, no layout); mode 2: one
// visible number changes, which repaints that node alone.
void BM_PaintVisible(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  const int mode = static_cast<int>(AState.range(1));
  auto parent = std::make_unique<QWidget>();
  QScrollBar* vert = nullptr;
  TsxVisualGrid* grid = ShownInTheMiddle(parent.get(), rows, vert);
  const int middle = (grid->FirstVisibleRow() + grid->LastVisibleRow()) / 2;
  TsxCustomNode* node = grid->GetVisualNode(5, middle);
  double value = 1;
  int step = 19;
  for (auto _ : AState) {
    if (mode == 2) {
      node->SetValue(value += 1);
    } else if (mode == 1) {
      vert->setValue(vert->value() + step); // repaints at once
      step = -step;
    } else {
      grid->FullRepaint(); // synchronous when the grid can paint
      if (grid->RepaintRequested())
        grid->DoPaint();
    }
  }
  AState.counters["visible_rows"] = grid->LastVisibleRow() - grid->FirstVisibleRow() + 1;
  AState.SetLabel(mode == 2 ? "one cell" : mode == 1 ? "scroll one row" : "full repaint with layout");
  grid->teardown();
}
BENCHMARK(BM_PaintVisible)
  ->Args({15000, 0})
  ->Args({150000, 0})
  ->Args({15000, 1})
  ->Args({150000, 1})
  ->Args({15000, 2})
  ->Args({150000, 2})
  ->Unit(benchmark::kMillisecond);

// Finding a row: by its identity (an operation row by its GUID, once per operation handed
// over), and a group row by its code, in a grid of the operations-list shape.
void BM_RowByID(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  auto parent = std::make_unique<QWidget>();
  TsxCustomGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(parent.get());
  Fill(grid, rows);
  std::vector<QUuid> ids;
  for (int r = 0; r < grid->RowCount(); r += std::max(1, grid->RowCount() / 1024))
    ids.push_back(grid->GetRow(r)->ID());
  std::size_t i = 0;
  for (auto _ : AState) {
    benchmark::DoNotOptimize(grid->RowByID(ids[i]));
    i = (i + 1) % ids.size();
  }
}
BENCHMARK(BM_RowByID)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

void BM_IndexOfRow(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  auto parent = std::make_unique<QWidget>();
  TsxCustomGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(parent.get());
  Fill(grid, rows);
  int g = 0;
  for (auto _ : AState) {
    benchmark::DoNotOptimize(grid->IndexOfRow(QByteArray("MONTH") + QByteArray::number(g)));
    g = (g + 1) % Groups;
  }
}
BENCHMARK(BM_IndexOfRow)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// The node under the pointer on the visual grid on screen, scrolled to the middle: points
// spread over the visible area, as a mouse move meets them.
void BM_VisualNodeUnderPointer(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  auto parent = std::make_unique<QWidget>();
  QScrollBar* vert = nullptr;
  TsxVisualGrid* grid = ShownInTheMiddle(parent.get(), rows, vert);
  int i = 0, hits = 0;
  for (auto _ : AState) {
    const int x = 7 + (i * 37) % 1260;
    const int y = 5 + (i * 53) % 780;
    TsxCustomNode* node = grid->NodeAtPos(x, y);
    hits += node ? 1 : 0;
    benchmark::DoNotOptimize(node);
    ++i;
  }
  AState.counters["hit_share"] = i ? static_cast<double>(hits) / i : 0;
  grid->teardown();
}
BENCHMARK(BM_VisualNodeUnderPointer)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// A visual tree grid of the operations-list shape: built, laid out and painted for the
// first time on a 1280 x 800 grid under a shown parent, then torn down. Every node of an
// operation row is summed into its group row, so every node carries a formula.
void BM_BuildTreeGrid(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point AFrom) {
    return std::chrono::duration<double, std::milli>(Clock::now() - AFrom).count();
  };
  double fillMs = 0, firstPaintMs = 0, teardownMs = 0, total = 0, perCell = 0;
  for (auto _ : AState) {
    auto parent = std::make_unique<QWidget>();
    parent->resize(1300, 820);
    TsxVisualGrid* grid = TsxCustomGrid::Create<TsxVisualGrid>(parent.get());
    grid->resize(1280, 800);
    grid->SetHorzScroller(new QScrollBar(Qt::Horizontal, parent.get()));
    grid->SetVertScroller(new QScrollBar(Qt::Vertical, parent.get()));
    const double before = ResidentBytes();
    auto started = Clock::now();
    Fill(grid, rows);
    fillMs = ms(started);
    perCell = (ResidentBytes() - before) / (static_cast<double>(rows) * Columns);
    started = Clock::now();
    parent->show();
    QApplication::processEvents();
    grid->RefreshGridState();
    grid->FullRepaint();
    grid->DoPaint();
    firstPaintMs = ms(started);
    // A group total, read back: it must not change with the speed of the build.
    total = grid->GetRow(grid->IndexOfRow("month0"))->GetNode(Columns - 1)->Value();
    started = Clock::now();
    grid->teardown();
    parent.reset();
    teardownMs = ms(started);
  }
  AState.counters["fill_ms"] = fillMs;
  AState.counters["first_paint_ms"] = firstPaintMs;
  AState.counters["teardown_ms"] = teardownMs;
  AState.counters["group_total"] = total;
  AState.counters["bytes_per_cell"] = perCell;
}
BENCHMARK(BM_BuildTreeGrid)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The operations grid at the size of ten years of a user's operations: a visual tree grid of
// N operation rows under 120 month rows (12 per year, under 10 year rows), 29 columns of which
// 10 are summed into the month and year rows, 5 hold texts (each row its own) and one shows
// the account-menu button (the column's). Built inside update and loading brackets, then one full
// recalculation and the top totals read.
//
// Memory is the process's peak resident size after the build minus the peak before it, per
// row: run each size in a process of its own so that memory freed by an earlier benchmark
// does not hide this one's:
//   grid_bench --benchmark_filter='BM_OperationRows/150000/'
constexpr int OperationColumns = 29;
constexpr int SummedColumns = 10; // columns 1-10
constexpr int TextColumns = 5;    // columns 11-15
constexpr int MenuColumn = 16;
constexpr int Years = 10;

void BM_OperationRows(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point AFrom) {
    return std::chrono::duration<double, std::milli>(Clock::now() - AFrom).count();
  };
  double buildMs = 0, buildUserMs = 0, buildKernelMs = 0, recalcMs = 0, teardownMs = 0, editUs = 0, perRow = 0,
         topTotal = 0;
  // The texts come ready, as a loader hands them over: making them is not the grid's work.
  std::vector<QString> texts;
  texts.reserve(static_cast<std::size_t>(rows) * TextColumns);
  for (int r = 0; r < rows; ++r)
    for (int c = SummedColumns + 1; c <= SummedColumns + TextColumns; ++c)
      texts.push_back(QStringLiteral("Операция %1/%2").arg(r).arg(c));
  for (auto _ : AState) {
    auto parent = std::make_unique<QWidget>();
    const double peakBefore = PeakResidentBytes();
    auto started = Clock::now();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    TsxVisualGrid* grid = TsxCustomGrid::Create<TsxVisualGrid>(parent.get());
    grid->BeginUpdate();
    grid->BeginLoading();
    const TsxAppointment title{"title", QStringLiteral("Период")};
    grid->AddNewCol(&title);
    for (int c = 1; c < OperationColumns; ++c)
      grid->AddNewCol(nullptr);
    for (int c = 1; c < OperationColumns; ++c) {
      const bool text = c > SummedColumns && c <= SummedColumns + TextColumns;
      grid->GetCol(c)->SetNodesValueType(text ? TsxNodeValueType::ndvText : TsxNodeValueType::ndvNumeric);
    }
    // The account menu is the column's: every operation row shows it without a record.
    grid->GetCol(MenuColumn)->SetNodesButtons(TsxVisualNodeButtons{TsxVisualNodeButton::nbnMenu});
    grid->GetCol(MenuColumn)->SetNodesButtonStates(TsxVisualNodeButton::nbnMenu, TsxVisualNodeButtonState::nbsOn);
    // Year and month rows; only the summed columns of a group row take summands.
    auto group = [grid](const QByteArray& ACode, TsxCustomRow* AParent) {
      const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
      TsxCustomRow* row = grid->GetRow(grid->AddNewRow(&appointment, AParent));
      for (int c = SummedColumns + 1; c < OperationColumns; ++c)
        row->GetNode(c)->SetCalcType(TsxNodeValueCalcType::ndcNoSubValues);
      return row;
    };
    std::vector<TsxCustomRow*> yearRows, months;
    for (int y = 0; y < Years; ++y) {
      TsxCustomRow* year = group("year" + QByteArray::number(2015 + y), nullptr);
      yearRows.push_back(year);
      for (int m = 0; m < 12; ++m)
        months.push_back(group("month" + QByteArray::number(y * 12 + m), year));
    }
    std::vector<TsxCustomNode*> leaves;
    leaves.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      // Operations spread over the months in date order, as a data file holds them.
      TsxCustomRow* month = months[static_cast<std::size_t>(static_cast<long long>(r) * months.size() / rows)];
      TsxCustomRow* row = grid->GetRow(grid->AddNewRow(nullptr, month));
      for (int c = 1; c <= SummedColumns; ++c)
        row->GetNode(c)->SetValue((r % 97) * 10.0 + c * 0.25);
      for (int c = SummedColumns + 1; c <= SummedColumns + TextColumns; ++c)
        row->GetNode(c)->SetText(texts[static_cast<std::size_t>(r) * TextColumns + (c - SummedColumns - 1)]);
      // What the operations grid writes for each row's account cell (the column's already).
      row->GetNode(MenuColumn)->SetButtons(TsxVisualNodeButtons{TsxVisualNodeButton::nbnMenu});
      row->GetNode(MenuColumn)->SetButtonStates(TsxVisualNodeButton::nbnMenu, TsxVisualNodeButtonState::nbsOn);
      leaves.push_back(row->GetNode(1));
    }
    grid->EndLoading();
    grid->EndUpdate();
    buildMs = ms(started);
    const TsxCpuMs cpuBuilt = ThreadCpuMs();
    buildUserMs = cpuBuilt.User - cpuStarted.User;
    buildKernelMs = cpuBuilt.Kernel - cpuStarted.Kernel;
    perRow = (PeakResidentBytes() - peakBefore) / rows;

    started = Clock::now();
    grid->FullRecalc();
    topTotal = 0;
    for (TsxCustomRow* year : yearRows)
      topTotal += year->GetNode(1)->Value();
    recalcMs = ms(started);

    // One leaf edit followed by reading its month and year totals.
    constexpr int Edits = 1000;
    started = Clock::now();
    double delta = 1, check = 0;
    for (int i = 0; i < Edits; ++i) {
      TsxCustomNode* leaf = leaves[static_cast<std::size_t>(i) * 7919 % leaves.size()];
      leaf->SetValue(leaf->Value() + delta);
      delta = -delta;
      TsxCustomRow* month = leaf->Row()->GetParentRow();
      check += month->GetNode(1)->Value() + month->GetParentRow()->GetNode(1)->Value();
    }
    benchmark::DoNotOptimize(check);
    editUs = std::chrono::duration<double, std::micro>(Clock::now() - started).count() / Edits;

    started = Clock::now();
    grid->teardown();
    parent.reset();
    teardownMs = ms(started);
  }
  AState.counters["bytes_per_row"] = perRow;
  AState.counters["build_ms"] = buildMs;
  AState.counters["build_user_ms"] = buildUserMs;
  AState.counters["build_kernel_ms"] = buildKernelMs;
  AState.counters["recalc_ms"] = recalcMs;
  AState.counters["teardown_ms"] = teardownMs;
  AState.counters["edit_read_us"] = editUs;
  AState.counters["top_total"] = topTotal;
}
BENCHMARK(BM_OperationRows)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
