// Scrolling and zooming of the grid on screen (offscreen platform): line steps of the bars
// snap to whole rows and columns (with the one-pixel overlap of neighbouring borders), the
// wheel and page steps do not snap, and a zoom change keeps the first visible row and
// column where they were.

#include "grid/sxVisualGrid.h"

#include "grid/sxTreeRow.h"
#include "grid/sxZoomController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using FP = TsxNodeContainerFixedPos;
using SA = QAbstractSlider::SliderAction;

class TestGrid : public TsxVisualGrid
{
public:
  using TsxVisualGrid::TsxVisualGrid;
};

// A 600 x 400 grid in a parent with both bars: a fixed header row and a fixed first column
// (100 wide), then data columns of 80 and data rows of 20 pixels. Borders overlap by one
// pixel, so the top fixed height is 19 and data row k (k >= 1) starts at 19 * k; the left
// fixed width is 99 and data column k starts at 99 + 79 * (k - 1).
class ScrollZoomFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FParent->resize(700, 500);
    FGrid = TsxCustomGrid::Create<TestGrid>(FParent.get());
    FGrid->resize(600, 400);
    FHorz = new QScrollBar(Qt::Horizontal, FParent.get());
    FVert = new QScrollBar(Qt::Vertical, FParent.get());
    FGrid->SetHorzScroller(FHorz);
    FGrid->SetVertScroller(FVert);
    FParent->show();
  }
  void TearDown() override
  {
    FGrid->SetZoomController(nullptr);
    FGrid->teardown();
    FParent.reset();
  }

  void Build(int ADataCols = 10, int ADataRows = 59)
  {
    FGrid->BeginUpdate();
    for (int c = 0; c <= ADataCols; ++c) {
      TsxCustomCol* col = FGrid->GetCol(FGrid->AddNewCol(nullptr));
      col->SetWidth(c == 0 ? 100 : 80);
      col->SetNodesValueType(c == 0 ? TsxNodeValueType::ndvText : TsxNodeValueType::ndvNumeric);
    }
    FGrid->GetCol(0)->SetFixedPosition(FP::nfpFirst);
    while (FGrid->RowCount() < ADataRows + 1)
      FGrid->AddNewRow(nullptr, nullptr);
    for (int r = 0; r < FGrid->RowCount(); ++r)
      FGrid->GetRow(r)->SetHeight(20);
    FGrid->GetRow(0)->SetAsHeader();
    FGrid->GetRow(0)->SetFixedPosition(FP::nfpFirst);
    FGrid->EndUpdate();
    FGrid->RefreshGridState();
    Paint();
    FGrid->UpdateScrollers(true);
  }
  void Paint()
  {
    FGrid->FullRepaint();
    FGrid->DoPaint();
  }
  // Positions a bar without a line step, then paints as the screen would.
  void ScrollTo(QScrollBar* ABar, int APos)
  {
    ABar->setValue(APos);
    Paint();
  }
  // The controller's "ZoomChanged" reaches the grid as the page's event relay would pass it.
  void Attach(TsxZoomController& AController)
  {
    AController.SetOnZoomChanged([this](QObject* ASender) { FGrid->ZoomChanged(ASender); });
    FGrid->SetZoomController(&AController);
  }
  // The row and the column that show first just past the fixed header and column.
  TsxCustomRow* FirstRowPastTheEdge() { return FGrid->RowAtPos(FGrid->TopFixedHeight() + 1); }
  TsxCustomCol* FirstColPastTheEdge() { return FGrid->ColAtPos(FGrid->LeftFixedWidth() + 1); }
  QRect Display(int ACol, int ARow) { return FGrid->NodeRectToDisplayRect(FGrid->GetGridNode(ACol, ARow)); }

  std::unique_ptr<QWidget> FParent;
  TestGrid* FGrid = nullptr;
  QScrollBar* FHorz = nullptr;
  QScrollBar* FVert = nullptr;
};

// --- line snapping ---------------------------------------------------------------------------

struct SnapCase
{
  const char* Name;
  bool Horizontal;
  int Start;
  SA Action;
  int Expected;
};

std::ostream& operator<<(std::ostream& AOut, const SnapCase& ACase)
{
  return AOut << ACase.Name;
}

class LineSnapTest : public ScrollZoomFixture, public testing::WithParamInterface<SnapCase>
{};

// Vertically a step down or up leaves a row starting exactly at the fixed edge (19): data
// row k is there at position 19 * (k - 1). Horizontally a step up leaves a column starting
// at the fixed edge (99; column k at 79 * (k - 1)), a step down one pixel further, under the
// fixed column's border (80 + 79 * (k - 2)). The vertical maximum is 1140 - 400 + 32 = 772,
// the horizontal one 889 - 600 + 32 = 321.
const SnapCase SnapCases[] = {
  {"down from the top", false, 0, SA::SliderSingleStepAdd, 19},
  {"down from a row boundary", false, 38, SA::SliderSingleStepAdd, 57},
  {"down from inside a row", false, 45, SA::SliderSingleStepAdd, 57},
  {"down one pixel past a boundary", false, 39, SA::SliderSingleStepAdd, 57},
  {"up to the previous row", false, 57, SA::SliderSingleStepSub, 38},
  {"up from inside a row", false, 45, SA::SliderSingleStepSub, 38},
  {"up one pixel past a boundary", false, 20, SA::SliderSingleStepSub, 0},
  {"up from the first boundary", false, 19, SA::SliderSingleStepSub, 0},
  {"up one pixel from the top", false, 1, SA::SliderSingleStepSub, 0},
  {"down near the end stops at the maximum", false, 760, SA::SliderSingleStepAdd, 772},
  {"down at the maximum stays", false, 772, SA::SliderSingleStepAdd, 772},
  {"up from the maximum", false, 772, SA::SliderSingleStepSub, 760},
  {"page down is not snapped", false, 45, SA::SliderPageStepAdd, 55},
  {"right from the left", true, 0, SA::SliderSingleStepAdd, 80},
  {"right again", true, 80, SA::SliderSingleStepAdd, 159},
  {"right from inside a column", true, 100, SA::SliderSingleStepAdd, 159},
  {"left to the previous column", true, 159, SA::SliderSingleStepSub, 79},
  {"left from inside a column", true, 100, SA::SliderSingleStepSub, 79},
  {"left back to the start", true, 80, SA::SliderSingleStepSub, 0},
  {"right near the end", true, 300, SA::SliderSingleStepAdd, 317},
  {"right to the maximum", true, 317, SA::SliderSingleStepAdd, 321},
  {"right at the maximum stays", true, 321, SA::SliderSingleStepAdd, 321},
};

INSTANTIATE_TEST_SUITE_P(Bars, LineSnapTest, testing::ValuesIn(SnapCases));

TEST_P(LineSnapTest, LineStepsLandOnBoundaries)
{
  const SnapCase& c = GetParam();
  Build();
  QScrollBar* bar = c.Horizontal ? FHorz : FVert;
  ASSERT_FALSE(bar->isHidden());
  ASSERT_EQ(bar->maximum(), c.Horizontal ? 321 : 772);
  ASSERT_EQ(bar->singleStep(), 1);
  ScrollTo(bar, c.Start);
  ASSERT_EQ(bar->value(), c.Start);
  bar->triggerAction(c.Action);
  EXPECT_EQ(bar->value(), c.Expected);
}

TEST_F(ScrollZoomFixture, RowBoundaryMeansTheRowStartsAtTheFixedEdge)
{
  Build();
  ASSERT_EQ(FGrid->TopFixedHeight(), 19);
  ASSERT_EQ(FGrid->LeftFixedWidth(), 99);
  FVert->triggerAction(SA::SliderSingleStepAdd);
  FVert->triggerAction(SA::SliderSingleStepAdd);
  EXPECT_EQ(Display(1, 3).top(), FGrid->TopFixedHeight());
  FHorz->triggerAction(SA::SliderSingleStepAdd);
  FHorz->triggerAction(SA::SliderSingleStepSub);
  FHorz->triggerAction(SA::SliderSingleStepAdd);
  FHorz->triggerAction(SA::SliderSingleStepSub);
  EXPECT_EQ(FHorz->value(), 0);
}

// Steps follow one another without a paint in between (a held arrow button): each step
// measures the view as it is now, not as it was last painted.
TEST_F(ScrollZoomFixture, ConsecutiveStepsWithoutAPaintKeepSnapping)
{
  Build();
  std::vector<int> seen;
  for (SA action : {SA::SliderSingleStepAdd, SA::SliderSingleStepAdd, SA::SliderSingleStepAdd, SA::SliderSingleStepSub,
                    SA::SliderSingleStepSub, SA::SliderSingleStepSub}) {
    FHorz->triggerAction(action);
    seen.push_back(FHorz->value());
  }
  EXPECT_EQ(seen, (std::vector<int>{80, 159, 238, 158, 79, 0}));
}

// A collapsed group's children keep their visual indexes but take no room: a step up from
// the row after the group lands on the group row itself.
TEST_F(ScrollZoomFixture, StepUpPassesOverCollapsedChildren)
{
  Build(3, 40);
  FGrid->BeginUpdate();
  TsxCustomRow* group = FGrid->GetRow(10);
  for (int i = 0; i < 3; ++i)
    FGrid->AddNewRow(nullptr, group);
  FGrid->GetTreeRow(10)->SetCollapsed(true);
  FGrid->EndUpdate();
  Paint();
  const int groupVisual = group->VisualIndex();
  TsxCustomRow* after = FGrid->GetVisualRow(groupVisual + 4);
  ASSERT_NE(after, nullptr);
  ASSERT_TRUE(FGrid->GetVisualRow(groupVisual + 1)->IsHidden());
  ScrollTo(FVert, after->Top() - FGrid->TopFixedHeight());
  ASSERT_EQ(FirstRowPastTheEdge(), after);
  FVert->triggerAction(SA::SliderSingleStepSub);
  EXPECT_EQ(FVert->value(), group->Top() - FGrid->TopFixedHeight());
}

// The wheel scrolls by its delta, without snapping; Ctrl leaves the wheel to the zoom.
TEST_F(ScrollZoomFixture, WheelScrollsByItsDeltaWithoutSnapping)
{
  Build();
  ScrollTo(FVert, 45);
  EXPECT_TRUE(FGrid->DoMouseWheel(Qt::NoModifier, -120, QPoint()));
  EXPECT_EQ(FVert->value(), 165);
  EXPECT_TRUE(FGrid->DoMouseWheel(Qt::ShiftModifier, -120, QPoint()));
  EXPECT_EQ(FHorz->value(), 120);
  EXPECT_TRUE(FGrid->DoMouseWheel(Qt::NoModifier, 120 * 10, QPoint()));
  EXPECT_EQ(FVert->value(), 0);
}

// A menu asked for from the keyboard opened under the focused cell where it lay after the user
// scrolled it away: above the grid, at the screen's edge, about a cell nobody could see. The
// cell is brought into view first, and the menu opens under it, on the grid.
TEST_F(ScrollZoomFixture, AKeyboardMenuOfACellScrolledAwayBringsTheCellBackAndOpensUnderIt)
{
  Build();
  QMenu menu;
  menu.addAction(QStringLiteral("Изменить"));
  FGrid->SetPopupMenu(&menu);
  const QRect grid(FGrid->mapToGlobal(QPoint(0, 0)), FGrid->size());
  for (const int scrolledTo : {800, 0}) {
    SCOPED_TRACE(scrolledTo);
    // Row 5 focused where row 40 is shown, and row 45 where the grid starts at the top.
    FGrid->SetFocusedNode(3, scrolledTo == 0 ? 45 : 5);
    ScrollTo(FVert, scrolledTo);
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(FGrid, &shiftF10);
    ASSERT_TRUE(menu.isVisible());
    const QRect cell = FGrid->NodeDisplayRect(FGrid->FocusedNode());
    EXPECT_TRUE(QRect(QPoint(0, 0), FGrid->size()).contains(cell)) << cell.top();
    EXPECT_EQ(menu.pos(), FGrid->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1)));
    EXPECT_TRUE(grid.adjusted(0, 0, 0, 1).contains(menu.pos())) << menu.pos().y();
    menu.hide();
  }
  FGrid->SetPopupMenu(nullptr);
}

// --- zoom -----------------------------------------------------------------------------------

enum class ZoomBy
{
  Grid,
  Controller,
  CtrlWheel
};

struct ZoomCase
{
  const char* Name;
  ZoomBy By;
  double From;
  double To;
  int VertStart;
  int HorzStart;
};

std::ostream& operator<<(std::ostream& AOut, const ZoomCase& ACase)
{
  return AOut << ACase.Name;
}

class ZoomAnchorTest : public ScrollZoomFixture, public testing::WithParamInterface<ZoomCase>
{};

// At zoom 1.0 data row 11 starts at the fixed edge at position 190 and data column 3 at 158.
const ZoomCase ZoomCases[] = {
  {"in through the grid", ZoomBy::Grid, 1.0, 2.0, 190, 158},
  {"out through the grid", ZoomBy::Grid, 1.0, 0.5, 190, 158},
  {"in through the shared controller", ZoomBy::Controller, 1.0, 2.0, 190, 158},
  {"out through the shared controller", ZoomBy::Controller, 1.0, 0.5, 190, 158},
  {"one Ctrl + wheel notch", ZoomBy::CtrlWheel, 1.0, 1.12, 190, 158},
  {"in from inside a row and a column", ZoomBy::Grid, 1.0, 3.0, 200, 170},
  {"back to 1.0", ZoomBy::Grid, 2.0, 1.0, 400, 300},
  {"out by the controller from 1.5", ZoomBy::Controller, 1.5, 0.7, 300, 250},
};

INSTANTIATE_TEST_SUITE_P(Zoom, ZoomAnchorTest, testing::ValuesIn(ZoomCases));

// The first painted row and column (they may hide under the header and the fixed column)
// are the anchors: each position becomes new top (left) x old position / old top (left),
// rounded, which keeps the anchor's place scaled with the zoom, and the row and column
// that showed first past the fixed edge still do.
TEST_P(ZoomAnchorTest, FirstVisibleRowAndColumnStayInPlace)
{
  const ZoomCase& c = GetParam();
  Build(20, 99);
  TsxZoomController zoom;
  Attach(zoom);
  zoom.SetZoom(c.From);
  Paint();
  FGrid->UpdateScrollers(true);
  ASSERT_DOUBLE_EQ(FGrid->Zoom(), c.From);
  ScrollTo(FVert, c.VertStart);
  ScrollTo(FHorz, c.HorzStart);
  ASSERT_EQ(FVert->value(), c.VertStart);
  ASSERT_EQ(FHorz->value(), c.HorzStart);
  TsxCustomRow* row = FGrid->GetVisualRow(FGrid->FirstVisibleRow());
  TsxCustomCol* col = FGrid->GetVisualCol(FGrid->FirstVisibleCol());
  ASSERT_TRUE(row && col);
  const int top0 = row->Top();
  const int left0 = col->Left();
  const int rowPlace0 = top0 - c.VertStart;
  const int colPlace0 = left0 - c.HorzStart;
  TsxCustomRow* shownRow = FirstRowPastTheEdge();
  TsxCustomCol* shownCol = FirstColPastTheEdge();

  switch (c.By) {
  case ZoomBy::Grid: FGrid->SetZoom(c.To); break;
  case ZoomBy::Controller: zoom.SetZoom(c.To); break;
  case ZoomBy::CtrlWheel: EXPECT_TRUE(FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint())); break;
  }
  Paint();

  EXPECT_DOUBLE_EQ(FGrid->Zoom(), c.To);
  EXPECT_DOUBLE_EQ(zoom.Zoom(), c.To);
  EXPECT_EQ(FirstRowPastTheEdge(), shownRow);
  EXPECT_EQ(FirstColPastTheEdge(), shownCol);
  const int top1 = row->Top();
  const int left1 = col->Left();
  EXPECT_NE(top1, top0);
  EXPECT_EQ(FVert->value(), static_cast<int>(std::lround(double(top1) * c.VertStart / top0)));
  EXPECT_EQ(FHorz->value(), static_cast<int>(std::lround(double(left1) * c.HorzStart / left0)));
  // The anchor's distance from the top-left corner scales with the zoom (within a pixel or
  // two of rounding and of borders that do not scale).
  const double ratio = c.To / c.From;
  EXPECT_NEAR(top1 - FVert->value(), rowPlace0 * ratio, 2.0);
  EXPECT_NEAR(left1 - FHorz->value(), colPlace0 * ratio, 2.0);
  // Inner offsets follow the new zoom.
  EXPECT_EQ(FGrid->NodeInnerOffsetX(), std::max(1, int(2 * c.To)));
  EXPECT_EQ(FGrid->OnePixelZoomedSize(), std::max(1, int(c.To)));
}

// The controller keeps the zoom within 0.5 .. 5.0 and snaps factors near 1 back to 1.0;
// a request that ends where the grid already is changes nothing.
TEST_F(ScrollZoomFixture, ZoomStaysWithinItsLimits)
{
  Build(20, 99);
  TsxZoomController zoom;
  Attach(zoom);
  int zoomed = 0;
  FGrid->SetOnZoom([&zoomed](QObject*) { ++zoomed; });
  struct Step
  {
    const char* Name;
    double Request;
    double Expected;
  };
  const Step steps[] = {
    {"far above the limit", 10.0, 5.0},    {"far below the limit", 0.1, 0.5}, {"near 1 snaps", 1.05, 1.0},
    {"just outside the snap", 1.08, 1.08}, {"the upper limit", 5.0, 5.0},
  };
  for (const Step& s : steps) {
    FGrid->SetZoom(s.Request);
    EXPECT_DOUBLE_EQ(FGrid->Zoom(), s.Expected) << s.Name;
    EXPECT_DOUBLE_EQ(zoom.Zoom(), s.Expected) << s.Name;
  }
  // At the upper limit Ctrl + wheel up changes nothing, not even a notification.
  const int before = zoomed;
  EXPECT_TRUE(FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint()));
  EXPECT_DOUBLE_EQ(FGrid->Zoom(), 5.0);
  EXPECT_EQ(zoomed, before);
  // A tenth of a notch from 1.0 is snapped back to 1.0.
  FGrid->SetZoom(1.0);
  FGrid->DoMouseWheel(Qt::ControlModifier, 12, QPoint());
  EXPECT_DOUBLE_EQ(FGrid->Zoom(), 1.0);
  // Offsets at 2.0: twice the inner offsets, the easy offset follows half the change.
  FGrid->SetZoom(2.0);
  EXPECT_EQ(FGrid->NodeInnerOffsetX(), 4);
  EXPECT_EQ(FGrid->NodeInnerOffsetY(), 4);
  EXPECT_EQ(FGrid->NodeGoodLookInnerOffsetX(), 6);
  EXPECT_EQ(FGrid->OnePixelZoomedSize(), 2);
}

// A zoom change while the grid is hidden waits: the grid is laid out anew when it paints,
// and the view is re-anchored by the first resize notice once the grid shows again.
TEST_F(ScrollZoomFixture, ZoomWhileHiddenIsAnchoredWhenTheGridShowsAgain)
{
  Build(20, 99);
  TsxZoomController zoom;
  Attach(zoom);
  ScrollTo(FVert, 190);
  ScrollTo(FHorz, 158);
  TsxCustomRow* shownRow = FirstRowPastTheEdge();
  TsxCustomCol* shownCol = FirstColPastTheEdge();
  FGrid->hide();
  FGrid->SetZoom(2.0);
  EXPECT_DOUBLE_EQ(zoom.Zoom(), 2.0);
  EXPECT_EQ(FVert->value(), 190); // nothing moved while hidden
  FGrid->show();
  FGrid->RefreshGridState();
  FGrid->GridResized();
  Paint();
  EXPECT_EQ(FVert->value(), 390);
  EXPECT_EQ(FHorz->value(), 318);
  EXPECT_EQ(FirstRowPastTheEdge(), shownRow);
  EXPECT_EQ(FirstColPastTheEdge(), shownCol);
  EXPECT_EQ(FGrid->NodeInnerOffsetX(), 4);
  // A scroll while the change waits drops the re-anchoring: the user's position wins.
  FGrid->hide();
  FGrid->SetZoom(1.0);
  FVert->setValue(100);
  FGrid->show();
  FGrid->RefreshGridState();
  FGrid->GridResized();
  EXPECT_EQ(FVert->value(), 100);
}

// Showing the grid is enough: nobody has to refresh its state or report a resize by hand.
TEST_F(ScrollZoomFixture, ZoomWhileHiddenIsAnchoredByShowingTheGridAlone)
{
  Build(20, 99);
  TsxZoomController zoom;
  Attach(zoom);
  ScrollTo(FVert, 190);
  ScrollTo(FHorz, 158);
  TsxCustomRow* shownRow = FirstRowPastTheEdge();
  TsxCustomCol* shownCol = FirstColPastTheEdge();
  FGrid->hide();
  EXPECT_TRUE(FGrid->IsNonInteractive());
  FGrid->SetZoom(2.0);
  FGrid->show();
  EXPECT_FALSE(FGrid->IsNonInteractive());
  Paint();
  EXPECT_EQ(FVert->value(), 390);
  EXPECT_EQ(FHorz->value(), 318);
  EXPECT_EQ(FirstRowPastTheEdge(), shownRow);
  EXPECT_EQ(FirstColPastTheEdge(), shownCol);
}

} // namespace
