// The navigated grid over an operations-list-sized grid: drawing a screenful of nodes while
// scrolling (the table of drawn nodes must stay one screen large and give no node a side
// record), and hit testing under the pointer.

#include "grid/sxNavigatedGrid.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Columns = 29;
constexpr int ScreenRows = 40;

// A renderer that only reports where it drew.
class TsxNullRenderer : public TsxCustomNodeRenderer
{
public:
  using TsxCustomNodeRenderer::TsxCustomNodeRenderer;
  void DoCalcRects(TsxCustomNode*, int X, int Y, QPainter*, PsxNodeRenderContentInternalInfo AInfo) override
  {
    AInfo->PaintRect = QRect(X, Y, 40, 18);
  }
  void DoRenderArea(TsxCustomNode*, int, int, QPainter*, PsxNodeRenderContentInternalInfo) override {}
  void DoRenderButtons(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override {}
  void DoRenderContent(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override {}
  void DoRenderBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override {}
  void DoRenderSimpleBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override {}
};

class TsxBenchGrid : public TsxNavigatedGrid, public IsxVisualNodeRenderHost
{
public:
  using TsxNavigatedGrid::TsxNavigatedGrid;
  TsxCustomNodeRenderer* NodeRenderer() override { return &Renderer; }
  TsxNullRenderer Renderer{this};
};

struct TsxBenchSetup
{
  std::unique_ptr<QWidget> Parent;
  TsxBenchGrid* Grid = nullptr;
};

TsxBenchSetup Build(int ARows)
{
  TsxBenchSetup setup;
  setup.Parent = std::make_unique<QWidget>();
  setup.Grid = TsxCustomGrid::Create<TsxBenchGrid>(setup.Parent.get());
  TsxBenchGrid* grid = setup.Grid;
  grid->resize(1200, 800);
  grid->BeginUpdate();
  grid->BeginLoading();
  for (int c = 0; c < Columns; ++c)
    grid->AddNewCol(nullptr);
  for (int r = 1; r < ARows; ++r)
    grid->AddNewRow(nullptr, nullptr);
  grid->EndLoading();
  grid->EndUpdate();
  grid->SetColOrderChanged();
  grid->SetRowOrderChanged();
  grid->UpdateColAndRowPositions();
  return setup;
}

// One scroll step: the row leaving the screen forgets where it was drawn, the row coming
// in is drawn.
void BM_ScrollDrawing(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  TsxBenchSetup setup = Build(rows);
  TsxBenchGrid* grid = setup.Grid;
  QImage cache(Columns * 40, ScreenRows * 18, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&cache);
  auto draw = [&](int ARow, int AScreenRow) {
    TsxCustomRow* row = grid->GetRow(ARow);
    for (int c = 0; c < Columns; ++c)
      row->GetNode(c)->RenderTo(&painter, c * 40, AScreenRow * 18);
  };
  for (int r = 0; r < ScreenRows; ++r)
    draw(r, r);
  int top = 0;
  for (auto _ : AState) {
    TsxCustomRow* leaving = grid->GetRow(top);
    for (int c = 0; c < Columns; ++c)
      leaving->GetNode(c)->CacheRectDispose();
    const int entering = (top + ScreenRows) % rows;
    draw(entering, ScreenRows - 1);
    top = (top + 1) % rows;
  }
  int sides = 0;
  for (int r = 0; r < rows; r += 997)
    for (int c = 0; c < Columns; ++c)
      sides += grid->GetRow(r)->GetNode(c)->Side() ? 1 : 0;
  AState.counters["drawn_nodes_kept"] = TsxVisualNode::CachedRectCount();
  AState.counters["sampled_side_records"] = sides;
}
BENCHMARK(BM_ScrollDrawing)->Arg(150000)->Unit(benchmark::kMicrosecond);

// The node under the pointer, near the top and near the bottom of a long list.
void BM_NodeUnderPointer(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  TsxBenchSetup setup = Build(rows);
  TsxBenchGrid* grid = setup.Grid;
  const QRect last = grid->NodeDisplayRect(grid->GetGridNode(Columns - 1, rows - 1));
  const QPoint points[] = {QPoint(60, 30), last.center()};
  int i = 0;
  for (auto _ : AState) {
    const QPoint p = points[i++ & 1];
    benchmark::DoNotOptimize(grid->NodeAtPos(p.x(), p.y()));
  }
}
BENCHMARK(BM_NodeUnderPointer)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

// What a mouse move over the grid runs: the node under the pointer, its hover state, the
// column-border and button tests, alternating near the top and near the bottom.
void BM_MouseMove(benchmark::State& AState)
{
  const int rows = static_cast<int>(AState.range(0));
  TsxBenchSetup setup = Build(rows);
  TsxBenchGrid* grid = setup.Grid;
  const QRect last = grid->NodeDisplayRect(grid->GetGridNode(Columns - 1, rows - 1));
  const QPointF points[] = {QPointF(60, 30), QPointF(last.center())};
  int i = 0;
  for (auto _ : AState) {
    const QPointF p = points[i++ & 1];
    QMouseEvent move(QEvent::MouseMove, p, grid->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
  }
  // The last move left the pointer over a node: the hover path ran.
  AState.counters["hovering"] = grid->MouseOverNode() ? 1 : 0;
}
BENCHMARK(BM_MouseMove)->Arg(15000)->Arg(150000)->Unit(benchmark::kMicrosecond);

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
