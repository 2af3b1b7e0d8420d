// The grid on screen (offscreen platform): layout with overlapping borders, the two-level
// paint pipeline, alignment, disabled colour, focus rectangle, spans under the mouse,
// scroll bars and the wheel, Page Down at the end, single-node repaint, and a screenshot
// that a person can look at (build/tests/visual_grid.png).

#include "grid/sxVisualGrid.h"

#include "core/sxCustomSorter.h"
#include "grid/sxColumnAutosize.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxSimpleNodeRenderer.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "grid/sxZoomController.h"

#include "core/sxErrorLogger.h"
#include "support/sxTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <random>

namespace {

using NVT = TsxNodeValueType;

class TestGrid : public TsxVisualGrid
{
public:
  using TsxVisualGrid::FullRepaintRequested;
  using TsxVisualGrid::NavigateByKey;
  using TsxVisualGrid::SetRepaintRequested;
  using TsxVisualGrid::TsxVisualGrid;
  TsxCustomRow* ScanRowAtPos(int Y) { return TsxCustomGrid::RowAtPos(Y); }
};

class VisualGridFixture : public testing::Test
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
    FGrid->teardown();
    FParent.reset();
  }

  // Columns of the given widths (column 0 holds texts, the others numbers) and ARows rows
  // of AHeight pixels.
  void Build(std::initializer_list<int> AWidths, int ARows, int AHeight = 20)
  {
    FGrid->BeginUpdate();
    for (int w : AWidths) {
      const int c = FGrid->AddNewCol(nullptr);
      FGrid->GetCol(c)->SetWidth(w);
      FGrid->GetCol(c)->SetNodesValueType(c == 0 ? NVT::ndvText : NVT::ndvNumeric);
    }
    while (FGrid->RowCount() < ARows)
      FGrid->AddNewRow(nullptr, nullptr);
    for (int r = 0; r < ARows; ++r)
      FGrid->GetRow(r)->SetHeight(AHeight);
    FGrid->EndUpdate();
    FGrid->RefreshGridState();
    Paint();
  }
  void Paint()
  {
    FGrid->FullRepaint();
    FGrid->DoPaint();
  }
  TsxCustomNode* N(int ACol, int ARow) { return FGrid->GetGridNode(ACol, ARow); }
  QColor CachePixel(int X, int Y) { return FGrid->CacheImage().pixelColor(X, Y); }
  // Columns of dark (text) pixels inside the node's display rectangle.
  std::pair<int, int> InkExtent(TsxCustomNode* ANode)
  {
    const QRect R = FGrid->NodeRectToDisplayRect(ANode);
    int left = -1;
    int right = -1;
    for (int x = R.left() + 2; x < R.x() + R.width() - 2; ++x)
      for (int y = R.top() + 2; y < R.y() + R.height() - 2; ++y)
        if (CachePixel(x, y).lightness() < 100) {
          if (left < 0)
            left = x;
          right = x;
        }
    return {left - R.left(), R.x() + R.width() - right};
  }

  std::unique_ptr<QWidget> FParent;
  TestGrid* FGrid = nullptr;
  QScrollBar* FHorz = nullptr;
  QScrollBar* FVert = nullptr;
};

TEST_F(VisualGridFixture, RowsOverlapByOnePixelAndShortRowsTakeSeventeen)
{
  Build({60, 60}, 3);
  EXPECT_EQ(FGrid->GetRow(0)->Top(), 0);
  EXPECT_EQ(FGrid->GetRow(1)->Top(), 19);
  EXPECT_EQ(FGrid->GetRow(2)->Top(), 38);
  EXPECT_EQ(FGrid->GetGridWidth(), 118);
  FGrid->GetRow(1)->SetHeight(0); // default height of 8-point rows: 2 + 16 = 18
  FGrid->GetRow(1)->BorderWidths().Top = 0;
  FGrid->GetRow(1)->BorderWidths().Bottom = 0;
  EXPECT_EQ(FGrid->GetRow(1)->Height(), 17);
}

TEST_F(VisualGridFixture, NumbersRightTextsLeftDisabledGrey)
{
  Build({120, 120}, 3);
  N(0, 1)->SetText(QStringLiteral("Еда"));
  N(1, 1)->SetValue(1234.5);
  N(1, 2)->SetEnabled(false);
  Paint();
  const auto text = InkExtent(N(0, 1));
  const auto number = InkExtent(N(1, 1));
  ASSERT_GE(text.first, 0);
  ASSERT_GE(number.first, 0);
  EXPECT_LT(text.first, 10);    // text starts near the left edge
  EXPECT_GT(text.second, 40);   // and leaves the right side empty
  EXPECT_LT(number.second, 10); // a number ends near the right edge
  EXPECT_GT(number.first, 20);
  const QRect R = FGrid->NodeRectToDisplayRect(N(1, 2));
  EXPECT_EQ(sxColor::FromQColor(CachePixel(R.center().x(), R.center().y())), 0xEFEFEFu);
}

// A number wider than its cell is drawn smaller rather than clipped: a clipped "103 540" would
// show its last digits only and read as "03 540".
TEST_F(VisualGridFixture, ANumberTooWideForItsCellIsDrawnWholeInASmallerFont)
{
  Build({120, 60, 200}, 2);
  N(1, 1)->SetValue(1234567890.0);
  N(2, 1)->SetValue(1234567890.0);
  Paint();
  auto* narrow = dynamic_cast<TsxVisualNode*>(N(1, 1));
  auto* wide = dynamic_cast<TsxVisualNode*>(N(2, 1));
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_GT(wide->PaintedTextWidth(), 60);  // too wide for the narrow cell at the grid's size
  EXPECT_LT(narrow->PaintedTextWidth(), 60); // so the narrow cell draws it smaller
  EXPECT_GT(InkExtent(N(1, 1)).first, 2);    // with its first digit clear of the edge
}

// In a grid whose widths follow its figures (the main table) a number wider than its cell is
// not drawn smaller, apart from its row's other figures: the cell shows "###" in the row's font
// until its column is made wider.
TEST_F(VisualGridFixture, ANumberTooWideForItsCellShowsHashesInTheRowsFontWhereFiguresKeepIt)
{
  Build({120, 60, 200}, 2);
  auto* renderer = dynamic_cast<TsxSimpleNodeRenderer*>(FGrid->Renderer());
  ASSERT_NE(renderer, nullptr);
  renderer->SetFiguresKeepRowFont(true);
  N(1, 1)->SetValue(1234567890.0);
  N(2, 1)->SetValue(1234567890.0);
  Paint();
  auto* narrow = dynamic_cast<TsxVisualNode*>(N(1, 1));
  auto* wide = dynamic_cast<TsxVisualNode*>(N(2, 1));
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_GT(wide->PaintedTextWidth(), 60);  // too wide for the narrow cell at the grid's size
  EXPECT_LT(narrow->PaintedTextWidth(), 60); // so the narrow cell does not draw it whole
  EXPECT_EQ(narrow->PaintedTextHeight(), wide->PaintedTextHeight()); // in the same font
  EXPECT_GT(InkExtent(N(1, 1)).first, 2);    // with its first mark clear of the edge
}

TEST_F(VisualGridFixture, FocusRectangleIsBlueOnTheScreen)
{
  Build({80, 80, 80}, 4);
  FGrid->SetFocusedNode(1, 2);
  Paint();
  const QRect R = FGrid->FocusRect();
  ASSERT_FALSE(R.isEmpty());
  const QImage screen = FGrid->grab().toImage();
  EXPECT_EQ(sxColor::FromQColor(screen.pixelColor(R.center().x(), R.top())), clBlue);
  EXPECT_EQ(sxColor::FromQColor(screen.pixelColor(R.left(), R.center().y())), clBlue);
  // The cache keeps the cell itself: the rectangle is drawn on the screen only.
  EXPECT_NE(sxColor::FromQColor(CachePixel(R.center().x(), R.top())), clBlue);
  // The row and column headers of the focused cell carry the indicator.
  EXPECT_TRUE(N(0, 2)->State().Contains(TsxNodeInteractiveStates::nisFocusedNodeIndicator));
  EXPECT_TRUE(N(1, 0)->State().Contains(TsxNodeInteractiveStates::nisFocusedNodeIndicator));
  FGrid->SetFocusedNode(2, 3);
  EXPECT_FALSE(N(0, 2)->State().Contains(TsxNodeInteractiveStates::nisFocusedNodeIndicator));
}

TEST_F(VisualGridFixture, SpanOverHiddenColumnAnswersAtTheCoveredCell)
{
  Build({60, 60, 60, 60}, 3);
  FGrid->GetCol(2)->SetVisible(false);
  Paint();
  N(1, 1)->SetColSpan(2);
  EXPECT_EQ(N(3, 1)->SpannedByNode(), N(1, 1));
  const QRect covered = FGrid->NodeRectToDisplayRect(N(3, 1));
  EXPECT_EQ(FGrid->NodeAtPos(covered.center().x(), covered.center().y()), N(1, 1));
  // The spanning node reaches to the end of the covered cell.
  EXPECT_EQ(FGrid->GetNodeOuterRect(1, 1).x() + FGrid->GetNodeOuterRect(1, 1).width(), covered.x() + covered.width());
  N(1, 1)->SetColSpan(256);
  EXPECT_EQ(N(1, 1)->ColSpan(), 0);
}

TEST_F(VisualGridFixture, ASpanFollowsColumnsHiddenAndShownAfterItWasSet)
{
  Build({60, 60, 60, 60}, 3);
  N(1, 1)->SetColSpan(2);
  Paint();
  EXPECT_EQ(N(2, 1)->SpannedByNode(), N(1, 1));
  EXPECT_EQ(N(3, 1)->SpannedByNode(), N(1, 1));
  // Column 2 leaves the display: the span reaches over the next shown column instead.
  FGrid->GetCol(2)->SetVisible(false);
  Paint();
  const QRect covered = FGrid->NodeRectToDisplayRect(N(3, 1));
  EXPECT_EQ(FGrid->NodeAtPos(covered.center().x(), covered.center().y()), N(1, 1));
  EXPECT_EQ(FGrid->GetNodeOuterRect(1, 1).x() + FGrid->GetNodeOuterRect(1, 1).width(), covered.x() + covered.width());
  // Shown again: the span covers columns 2 and 3 as before, and nothing beyond.
  FGrid->GetCol(2)->SetVisible(true);
  Paint();
  EXPECT_EQ(N(2, 1)->SpannedByNode(), N(1, 1));
  EXPECT_EQ(N(3, 1)->SpannedByNode(), N(1, 1));
  EXPECT_EQ(FGrid->GetNodeOuterRect(1, 1).x() + FGrid->GetNodeOuterRect(1, 1).width(),
            FGrid->GetNodeOuterRect(3, 1).x() + FGrid->GetNodeOuterRect(3, 1).width());
}

// Spans walk the grid in display order: a column fixed at the left comes first, child rows
// follow their parent, rows under a collapsed parent are skipped; moving a column re-marks
// the spans while the layout runs, without a second layout inside it.
TEST_F(VisualGridFixture, SpansWalkInDisplayOrder)
{
  FGrid->BeginUpdate();
  for (int c = 0; c < 4; ++c)
    FGrid->GetCol(FGrid->AddNewCol(nullptr))->SetWidth(60);
  const int r0 = FGrid->AddNewRow(nullptr, nullptr);
  const int r1 = FGrid->AddNewRow(nullptr, nullptr);
  const int r2 = FGrid->AddNewRow(nullptr, FGrid->GetRow(r0)); // shown between r0 and r1
  const int r3 = FGrid->AddNewRow(nullptr, FGrid->GetRow(r1));
  FGrid->AddNewRow(nullptr, FGrid->GetRow(r1));
  FGrid->EndUpdate();
  FGrid->RefreshGridState();
  Paint();
  ASSERT_EQ(FGrid->GetRow(r2)->VisualIndex(), FGrid->GetRow(r0)->VisualIndex() + 1);

  N(1, r0)->SetRowSpan(2);
  EXPECT_EQ(N(1, r2)->SpannedByNode(), N(1, r0));
  EXPECT_EQ(N(1, r1)->SpannedByNode(), N(1, r0));
  EXPECT_FALSE(N(1, r3)->Spanned());
  EXPECT_EQ(N(1, r0)->SpanVertTillNode(), N(1, r1));

  FGrid->GetTreeRow(r1)->SetCollapsed(true);
  Paint();
  N(2, r2)->SetRowSpan(3); // only r1 is displayed below r2
  EXPECT_EQ(N(2, r1)->SpannedByNode(), N(2, r2));
  EXPECT_FALSE(N(2, r3)->Spanned());
  EXPECT_EQ(N(2, r2)->SpanVertTillNode(), N(2, r1));

  N(0, r0)->SetColSpan(1);
  ASSERT_EQ(N(1, r0)->SpannedByNode(), N(0, r0));
  // Column 2 moves to the front: column 0 is now followed by column 1 still, and column 1 by 3.
  N(1, r1)->SetSpanned(false);
  N(1, r0)->SetRowSpan(0);
  N(1, r2)->SetColSpan(1);
  ASSERT_EQ(N(2, r2)->SpannedByNode(), N(1, r2));
  FGrid->GetCol(2)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  Paint();
  ASSERT_EQ(FGrid->GetCol(2)->VisualIndex(), 0);
  EXPECT_EQ(N(3, r2)->SpannedByNode(), N(1, r2));
  EXPECT_FALSE(N(2, r2)->SpannedHorz());
  EXPECT_EQ(N(1, r0)->SpannedByNode(), N(0, r0));
  // From the fixed column the walk goes on into the scrolled ones.
  N(2, r0)->SetColSpan(2);
  EXPECT_EQ(N(0, r0)->SpannedByNode(), N(2, r0));
  EXPECT_EQ(N(1, r0)->SpannedByNode(), N(2, r0));
  EXPECT_EQ(N(2, r0)->SpanHorzTillNode(), N(1, r0));
}

// A node spanning further columns is drawn across all of them: its text goes on into the
// covered cells, the covered cells draw neither their own value nor their borders over it,
// and so it stays in a single-node repaint and when its own column is scrolled away.
TEST_F(VisualGridFixture, ASpanningNodeIsDrawnAcrossTheColumnsItCovers)
{
  Build({60, 60, 60, 60}, 4);
  const QString longText = QStringLiteral("Коммунальные платежи за весь год");
  auto* spanning = dynamic_cast<TsxVisualNode*>(N(0, 1));
  ASSERT_NE(spanning, nullptr);
  spanning->SetText(longText);
  N(1, 2)->SetValue(777);
  const QRect cell1 = FGrid->NodeRectToDisplayRect(N(1, 1));
  const QRect cell2 = FGrid->NodeRectToDisplayRect(N(1, 2));
  const QPoint border(cell2.x() + cell2.width() - 1, cell2.center().y()); // column 1's right border line
  const TColor borderBefore = sxColor::FromQColor(CachePixel(border.x(), border.y()));
  ASSERT_GE(InkExtent(N(1, 2)).first, 0); // "777" is drawn while not covered

  spanning->SetColSpan(2);
  spanning->SetColor(0x00FFFF); // yellow
  N(0, 2)->SetColSpan(2);
  Paint();
  EXPECT_GE(InkExtent(N(1, 1)).first, 0) << "the text goes on in the second column";
  EXPECT_LT(InkExtent(N(1, 2)).first, 0) << "a covered node's own value is not drawn";
  EXPECT_EQ(sxColor::FromQColor(CachePixel(cell1.center().x(), cell1.top() + 2)), 0x00FFFFu);
  const QRect cell3 = FGrid->NodeRectToDisplayRect(N(2, 1));
  EXPECT_EQ(sxColor::FromQColor(CachePixel(cell3.center().x(), cell3.top() + 2)), 0x00FFFFu);
  EXPECT_NE(sxColor::FromQColor(CachePixel(border.x(), border.y())), borderBefore) << "no border line inside the span";

  // A single-node repaint draws the whole span again.
  FGrid->SetRepaintRequested(true);
  spanning->SetText(QStringLiteral("А"));
  EXPECT_FALSE(FGrid->FullRepaintRequested());
  EXPECT_LT(InkExtent(N(1, 1)).first, 0);
  spanning->SetText(longText);
  EXPECT_GE(InkExtent(N(1, 1)).first, 0);
  spanning->SetColor(0xFF00FF); // drawn with the next value change
  spanning->SetText(QStringLiteral("Б"));
  EXPECT_EQ(sxColor::FromQColor(CachePixel(cell3.center().x(), cell3.top() + 2)), 0xFF00FFu);
  // Dropping the span gives the covered cells back.
  spanning->SetColSpan(0);
  Paint();
  EXPECT_NE(sxColor::FromQColor(CachePixel(cell3.center().x(), cell3.top() + 2)), 0xFF00FFu);
}

TEST_F(VisualGridFixture, ASpanWhoseColumnIsScrolledAwayShowsInTheCoveredColumns)
{
  Build({250, 250, 250, 250}, 4);
  auto* spanning = dynamic_cast<TsxVisualNode*>(N(0, 1));
  ASSERT_NE(spanning, nullptr);
  spanning->SetColSpan(2);
  spanning->SetColor(0x00FFFF);
  FGrid->UpdateScrollers(true);
  FHorz->setValue(300); // column 0 (0..249) is out of sight, column 1 starts at -51
  Paint();
  ASSERT_EQ(FGrid->FirstVisibleCol(), 1);
  const QRect cell = FGrid->NodeRectToDisplayRect(N(1, 1));
  const QRect next = FGrid->NodeRectToDisplayRect(N(2, 1));
  EXPECT_EQ(sxColor::FromQColor(CachePixel(std::max(2, cell.center().x()), cell.top() + 2)), 0x00FFFFu);
  EXPECT_EQ(sxColor::FromQColor(CachePixel(next.center().x(), next.top() + 2)), 0x00FFFFu);
  // The same through a single-node repaint.
  FGrid->SetRepaintRequested(true);
  spanning->SetColor(0xFF00FF); // drawn with the next value change
  spanning->SetText(QStringLiteral("Б"));
  EXPECT_FALSE(FGrid->FullRepaintRequested());
  EXPECT_EQ(sxColor::FromQColor(CachePixel(next.center().x(), next.top() + 2)), 0xFF00FFu);
}

TEST_F(VisualGridFixture, ScrollBarsFollowTheContent)
{
  Build({200, 200, 200, 204}, 3); // 199 + 199 + 199 + 203 = 800 wide
  ASSERT_EQ(FGrid->GetGridWidth(), 800);
  FGrid->UpdateScrollers(true);
  EXPECT_FALSE(FHorz->isHidden());
  EXPECT_EQ(FHorz->maximum(), 232);
  EXPECT_EQ(FGrid->MaxWidthPos(), 232);
  EXPECT_TRUE(FVert->isHidden()); // 3 rows fit
  // Shift + wheel down one notch scrolls right by 120; Ctrl + wheel does not scroll.
  EXPECT_TRUE(FGrid->DoMouseWheel(Qt::ShiftModifier, -120, QPoint()));
  EXPECT_EQ(FGrid->HorzPosition(), 120);
  const int before = FGrid->HorzPosition();
  FGrid->DoMouseWheel(Qt::ControlModifier, -120, QPoint());
  EXPECT_EQ(FGrid->HorzPosition(), before);
  // A narrower grid hides the bar and resets its position.
  FGrid->GetCol(3)->SetVisible(false);
  FGrid->GetCol(2)->SetVisible(false);
  Paint();
  FGrid->UpdateScrollers(true);
  EXPECT_TRUE(FHorz->isHidden());
  EXPECT_EQ(FHorz->value(), 0);
}

TEST_F(VisualGridFixture, CtrlWheelZoomsAndPageDownAtTheEndStays)
{
  Build({80, 80}, 60);
  FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint());
  EXPECT_DOUBLE_EQ(FGrid->Zoom(), 1.12);
  FGrid->SetZoom(1.0);
  Paint();
  ASSERT_FALSE(FVert->isHidden());
  FGrid->SetFocusedNode(1, 59);
  Paint();
  FGrid->NavigateByKey(TsxCustomGrid::VK_NEXT, Qt::NoModifier);
  EXPECT_EQ(FGrid->FocusedNode(), N(1, 59));
  // From the top, Page Down moves down by about a page.
  FGrid->SetFocusedNode(1, 1);
  Paint();
  FGrid->NavigateByKey(TsxCustomGrid::VK_NEXT, Qt::NoModifier);
  EXPECT_GT(FGrid->FocusedNode()->RowIndex(), 10);
}

// A value change repaints one node: its pixels come from its column cache into the paint
// cache at its display position, with no full repaint.
TEST_F(VisualGridFixture, OneNodeRepaintCopiesFromItsColumnCacheToItsDisplayPlace)
{
  Build({100, 100, 100}, 40);
  FVert->setValue(100); // scrolled: column-cache and display positions differ
  Paint();
  TsxCustomNode* node = N(2, 12);
  const QRect R = FGrid->NodeRectToDisplayRect(node);
  ASSERT_GT(R.top(), 0);
  const auto before = InkExtent(node); // "0"
  const QImage old = FGrid->CacheImage().copy();
  FGrid->SetRepaintRequested(true); // no full paint may hide the single-node path
  node->SetValue(98765);
  EXPECT_FALSE(FGrid->FullRepaintRequested());
  const auto after = InkExtent(node);
  EXPECT_LT(after.first, before.first - 10); // wider text, still right-aligned
  EXPECT_LT(after.second, 10);
  // Only the node's own place changed: not its place in column-cache coordinates.
  const QImage now = FGrid->CacheImage();
  int changed = 0;
  int changedOutside = 0;
  for (int y = 0; y < now.height(); ++y)
    for (int x = 0; x < now.width(); ++x)
      if (now.pixel(x, y) != old.pixel(x, y)) {
        ++changed;
        if (!R.contains(x, y))
          ++changedOutside;
      }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(changedOutside, 0);
}

// Orders rows by the number in column 1, largest first.
class TsxByValueDesc : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* A, const TsxObject* B) const override
  {
    ++Calls;
    const double a = dynamic_cast<const TsxCustomRow*>(A)->GetNode(1)->Value();
    const double b = dynamic_cast<const TsxCustomRow*>(B)->GetNode(1)->Value();
    return a > b ? -1 : a < b ? 1 : 0;
  }
  mutable int Calls = 0;
};

TEST_F(VisualGridFixture, TheRowSorterOrdersTopRowsAndEveryChildListAndKeepsEqualRowsInPlace)
{
  Build({60, 60}, 1); // the grid's own first row, kept as it is (0 in column 1)
  TsxCustomRow* first = FGrid->GetRow(0);
  FGrid->BeginUpdate();
  // Two groups, each with three children; values: groups 1 and 2, children mixed, two equal.
  std::vector<TsxTreeRow*> groups;
  std::vector<TsxTreeRow*> children;
  const double childValues[2][3] = {{5, 9, 7}, {3, 3, 8}};
  for (int g = 0; g < 2; ++g) {
    groups.push_back(FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr)));
    for (int c = 0; c < 3; ++c) {
      TsxTreeRow* child = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, groups.back()));
      child->GetNode(1)->SetValue(childValues[g][c]);
      children.push_back(child);
    }
  }
  for (int r = 0; r < FGrid->RowCount(); ++r)
    FGrid->GetRow(r)->SetHeight(20);
  FGrid->EndUpdate();
  Paint();
  // Without a sorter: list order, depth first.
  std::vector<TsxCustomRow*> expected = {first,     groups[0],   children[0], children[1], children[2],
                                         groups[1], children[3], children[4], children[5]};
  for (std::size_t v = 0; v < expected.size(); ++v)
    EXPECT_EQ(FGrid->GetVisualRow(static_cast<int>(v)), expected[v]) << "list order, visual " << v;

  TsxByValueDesc sorter;
  FGrid->SetRowSorter(&sorter);
  Paint();
  // Group 1 sums 21, group 2 14 and the first row holds 0; children by value. The sort is
  // not stable: the two equal children of group 2 come after the 8 in either order.
  expected = {groups[0], children[1], children[2], children[0], groups[1], children[5], nullptr, nullptr, first};
  for (std::size_t v = 0; v < expected.size(); ++v)
    if (expected[v]) {
      EXPECT_EQ(FGrid->GetVisualRow(static_cast<int>(v)), expected[v]) << "sorted, visual " << v;
    }
  expected[6] = FGrid->GetVisualRow(6);
  expected[7] = FGrid->GetVisualRow(7);
  EXPECT_TRUE((expected[6] == children[3] && expected[7] == children[4]) ||
              (expected[6] == children[4] && expected[7] == children[3]));
  int top = 0;
  for (std::size_t v = 0; v < expected.size(); ++v) {
    EXPECT_EQ(expected[v]->Top(), top) << "visual " << v;
    top += 19;
  }
  // Repaints with nothing changed keep the order, the equal rows included: rows do not
  // trade places on the screen while nobody touches them.
  for (int i = 0; i < 3; ++i)
    Paint();
  for (std::size_t v = 0; v < expected.size(); ++v)
    EXPECT_EQ(FGrid->GetVisualRow(static_cast<int>(v)), expected[v]) << "repainted, visual " << v;
  // A changed value moves its row at the next layout.
  children[0]->GetNode(1)->SetValue(10);
  Paint();
  EXPECT_EQ(FGrid->GetVisualRow(1), children[0]);
  EXPECT_EQ(FGrid->GetVisualRow(2), children[1]);
  EXPECT_GT(sorter.Calls, 0);
  FGrid->SetRowSorter(nullptr);
}

TEST_F(VisualGridFixture, ARowMadeInvisibleGivesUpItsVisualIndexWithItsChildren)
{
  Build({60, 60}, 1);
  FGrid->BeginUpdate();
  TsxTreeRow* group = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  TsxCustomRow* child = FGrid->GetRow(FGrid->AddNewRow(nullptr, group));
  TsxCustomRow* after = FGrid->GetRow(FGrid->AddNewRow(nullptr, nullptr));
  FGrid->EndUpdate();
  Paint();
  ASSERT_EQ(group->VisualIndex(), 1);
  ASSERT_EQ(child->VisualIndex(), 2);
  group->SetVisible(false);
  Paint();
  EXPECT_EQ(group->VisualIndex(), -1);
  EXPECT_EQ(child->VisualIndex(), -1);
  EXPECT_EQ(after->VisualIndex(), 1);
  EXPECT_EQ(FGrid->GetVisualRow(1), after);
  // The row that took the place answers for it, and the left-out one is not "next" of anything.
  EXPECT_EQ(FGrid->RowsEnumerator()->Next(FGrid->GetRow(0)), after);
}

TEST_F(VisualGridFixture, TheLayoutFollowsRowsAddedMovedFixedAndDeletedBetweenPaints)
{
  Build({60, 60}, 1);
  TsxCustomRow* r0 = FGrid->GetRow(0);
  TsxTreeRow* a = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  TsxTreeRow* b = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  TsxTreeRow* c = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, a));
  const auto order = [&]() {
    Paint();
    std::vector<TsxCustomRow*> rows;
    for (int v = 0; TsxCustomRow* row = FGrid->GetVisualRow(v); ++v)
      rows.push_back(row);
    return rows;
  };
  using Rows = std::vector<TsxCustomRow*>;
  EXPECT_EQ(order(), (Rows{r0, a, c, b}));
  TsxTreeRow* d = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  EXPECT_EQ(order(), (Rows{r0, a, c, b, d})) << "a new top row";
  d->SetParentRow(a);
  EXPECT_EQ(order(), (Rows{r0, a, c, d, b})) << "a top row moved under another";
  c->SetParentRow(nullptr);
  EXPECT_EQ(order(), (Rows{r0, a, d, b, c})) << "a child moved to the top";
  b->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  EXPECT_EQ(order(), (Rows{b, r0, a, d, c})) << "a row fixed at the top";
  FGrid->DeleteRow(a->GetIndex());
  EXPECT_EQ(order(), (Rows{b, r0, c})) << "a row deleted with its child";
}

TEST_F(VisualGridFixture, RowAtPosAnswersAsTheScanOverEveryRow)
{
  Build({60, 60}, 1);
  FGrid->BeginUpdate();
  FGrid->GetRow(0)->SetAsHeader();
  FGrid->GetRow(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  std::vector<TsxTreeRow*> groups;
  for (int g = 0; g < 4; ++g) {
    groups.push_back(FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr)));
    for (int c = 0; c < 12; ++c)
      FGrid->AddNewRow(nullptr, groups.back());
  }
  FGrid->EndUpdate();
  groups[1]->SetCollapsed(true);         // its children are hidden
  FGrid->GetRow(30)->SetFixedIndentY(6); // grows up into the row above
  FGrid->GetRow(33)->SetVisible(false);  // not placed at all
  FGrid->GetRow(20)->SetHeight(40);
  TsxZoomController zoom;
  FGrid->SetZoomController(&zoom);
  for (double z : {1.0, 1.5}) {
    for (int scroll : {0, 150}) {
      FGrid->SetZoom(z);
      Paint();
      FVert->setValue(std::min(scroll, FVert->maximum()));
      Paint();
      for (int y = -5; y < FGrid->height() + 40; ++y)
        ASSERT_EQ(FGrid->RowAtPos(y), FGrid->ScanRowAtPos(y)) << "zoom " << z << ", scroll " << scroll << ", y " << y;
    }
  }
  FGrid->SetZoomController(nullptr);
}

// A row drawn lower by a fixed indent (a group set apart from the rows above it) keeps its gap
// above and leaves the rows under it whole: each row starts on the last line of the one above,
// at any zoom, whether the indented row is a group with children or a plain row.
TEST_F(VisualGridFixture, ARowWithAFixedIndentDoesNotCoverTheRowUnderIt)
{
  Build({120, 60}, 2);
  FGrid->BeginUpdate();
  TsxTreeRow* group = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  for (int c = 0; c < 3; ++c)
    FGrid->AddNewRow(nullptr, group);
  TsxTreeRow* plain = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, nullptr));
  FGrid->AddNewRow(nullptr, nullptr);
  group->SetFixedIndentY(8);
  plain->SetFixedIndentY(5);
  FGrid->EndUpdate();
  TsxZoomController zoom;
  FGrid->SetZoomController(&zoom);
  for (double z : {1.0, 1.5}) {
    FGrid->SetZoom(z);
    Paint();
    for (int v = 1; v < FGrid->RowCount(); ++v) {
      TsxCustomRow* above = FGrid->GetVisualRow(v - 1);
      TsxCustomRow* below = FGrid->GetVisualRow(v);
      ASSERT_TRUE(above && below) << "visual row " << v;
      const QRect upper = FGrid->GetRowOuterRect(above);
      const QRect lower = FGrid->GetRowOuterRect(below);
      EXPECT_EQ(lower.top(), sxGridRect::Bottom(upper) - 1 + FGrid->GetRenderSize(below->FixedIndentY()))
        << "zoom " << z << ", visual row " << v;
    }
  }
  FGrid->SetZoomController(nullptr);
}

TEST_F(VisualGridFixture, DuringADragOnlyDropTargetsAndFixedCellsKeepTheirColour)
{
  Build({60, 60, 60}, 4);
  FGrid->GetCol(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  N(2, 2)->SetEnabled(false); // no drop target: a disabled node
  FGrid->SetDraggingEnabled(true);
  Paint();
  const auto background = [&](int ACol, int ARow) {
    const QRect R = FGrid->NodeRectToDisplayRect(N(ACol, ARow));
    return sxColor::FromQColor(CachePixel(R.left() + 4, R.top() + 4));
  };
  const TColor target = background(2, 3);
  const TColor fixed = background(0, 3);
  const TColor refused = background(2, 2);
  const auto mouse = [&](QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
    QMouseEvent event(AType, QPointF(APos), QPointF(FGrid->mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(FGrid, &event);
  };
  const QPoint start = FGrid->NodeRectToDisplayRect(N(1, 1)).center();
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(FGrid->GetDragStatus(), TsxDragStatus::dgsDragging);
  Paint();
  EXPECT_EQ(background(2, 3), target) << "a drop target keeps its colour";
  EXPECT_EQ(background(0, 3), fixed) << "a fixed cell keeps its colour";
  EXPECT_EQ(background(2, 2), ScaleColor(refused, 0.95)) << "a cell that takes no drop is darkened";
  mouse(QEvent::MouseButtonRelease, start + QPoint(8, 0), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(FGrid->GetDragStatus(), TsxDragStatus::dgsNone);
  Paint();
  EXPECT_EQ(background(2, 2), refused);
}

TEST_F(VisualGridFixture, AScrollDrawsOnlyTheRowsThatComeIntoViewAndShowsWhatAFullRepaintShows)
{
  Build({100, 100, 100}, 200);
  for (int r = 0; r < FGrid->RowCount(); ++r)
    for (int c = 1; c < 3; ++c)
      N(c, r)->SetValue(r * 10 + c);
  Paint();
  // A mark in the column cache where a row that stays in view is kept: a scroll that only
  // copies that row leaves the mark on the screen, one that draws it again wipes it out.
  TsxVisualNode* kept = dynamic_cast<TsxVisualNode*>(N(1, 5));
  ASSERT_NE(kept, nullptr);
  const QRect keptCache = kept->CacheRect();
  ASSERT_FALSE(keptCache.isEmpty());
  const QColor mark(255, 0, 255);
  FGrid->RenderedNodes(1)->setPixelColor(keptCache.left() + 3, keptCache.top() + 3, mark);
  for (int step = 0; step < 3; ++step) {
    FVert->setValue(FVert->value() + 19); // one row down each time: the repaint runs at once
    FGrid->DoPaint();
  }
  const QRect keptShown = FGrid->NodeRectToDisplayRect(kept);
  EXPECT_EQ(CachePixel(keptShown.left() + 3, keptShown.top() + 3), mark) << "a row still in view is copied";
  const QImage scrolled = FGrid->CacheImage().copy();
  // The row that came into view at the bottom shows its numbers.
  const int last = FGrid->LastVisibleRow();
  EXPECT_GT(InkExtent(FGrid->GetVisualNode(1, last)).first, 0);
  // Everything but the mark matches a full repaint at the same place.
  Paint();
  const QImage full = FGrid->CacheImage();
  ASSERT_EQ(scrolled.size(), full.size());
  int differences = 0;
  for (int y = 0; y < full.height(); ++y)
    for (int x = 0; x < full.width(); ++x)
      if (scrolled.pixel(x, y) != full.pixel(x, y))
        ++differences;
  EXPECT_EQ(differences, 1);
}

// After each change the repaint that follows shows what a full repaint shows.
TEST_F(VisualGridFixture, RepaintsAfterChangesMatchAFullRepaint)
{
  Build({100, 100, 100}, 60);
  for (int r = 0; r < FGrid->RowCount(); ++r)
    for (int c = 1; c < 3; ++c)
      N(c, r)->SetValue(r * 10 + c);
  Paint();
  const auto matchesFullRepaint = [&](const char* AWhat) {
    FGrid->DoPaint();
    const QImage shown = FGrid->CacheImage().copy();
    Paint();
    EXPECT_TRUE(shown == FGrid->CacheImage()) << AWhat;
  };
  FVert->setValue(95);
  matchesFullRepaint("scrolled");
  FGrid->GetCol(1)->SetWidth(140);
  matchesFullRepaint("a column made wider");
  N(2, 10)->SetValue(123456);
  matchesFullRepaint("a value changed");
  FGrid->GetRow(9)->SetHeight(40);
  matchesFullRepaint("a row made taller");
  FVert->setValue(FVert->maximum());
  matchesFullRepaint("scrolled to the end");
  FVert->setValue(0);
  matchesFullRepaint("scrolled back to the top, beyond the cached rows");
}

TEST_F(VisualGridFixture, ScreenshotOfASmallTreeAtZoomOneAndAHalf)
{
  FGrid->BeginUpdate();
  const TsxAppointment title{"title", QStringLiteral("Статья")};
  FGrid->GetCol(FGrid->AddNewCol(&title))->SetNodesValueType(NVT::ndvText);
  for (int c = 1; c < 4; ++c) {
    FGrid->GetCol(FGrid->AddNewCol(nullptr))->SetNodesValueType(NVT::ndvNumeric);
    FGrid->GetCol(c)->SetWidth(70);
  }
  FGrid->GetCol(0)->SetWidth(140);
  FGrid->GetCol(0)->SetIsHeader(true); // titles: not summed into the group rows
  FGrid->GetRow(0)->SetAsHeader();
  FGrid->GetRow(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  const char* names[] = {"Доходы", "Зарплата", "Проценты", "Расходы", "Еда", "Транспорт"};
  TsxTreeRow* parent = nullptr;
  for (int i = 0; i < 6; ++i) {
    const bool group = i == 0 || i == 3;
    TsxTreeRow* row = FGrid->GetTreeRow(FGrid->AddNewRow(nullptr, group ? nullptr : parent));
    if (group)
      parent = row;
    row->GetNode(0)->SetText(QString::fromUtf8(names[i]));
    for (int c = 1; c < 4; ++c)
      if (!group)
        row->GetNode(c)->SetValue(100.0 * i + c);
  }
  for (int c = 1; c < 4; ++c)
    FGrid->GetRow(0)->GetNode(c)->SetText(QStringLiteral("Месяц %1").arg(c));
  FGrid->EndUpdate();
  FGrid->RefreshGridState();
  TsxZoomController zoom;
  FGrid->SetZoomController(&zoom);
  FGrid->SetZoom(1.5);
  FGrid->SetFocusedNode(2, 2);
  Paint();
  const QImage shot = FGrid->grab().toImage();
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("visual_grid.png"));
  EXPECT_TRUE(shot.save(path));
  EXPECT_EQ(shot.size(), FGrid->size());
  EXPECT_EQ(FGrid->GetCol(1)->Width(), 70);
  EXPECT_EQ(FGrid->GetColOuterRect(FGrid->GetCol(1)).width(), 105); // 70 at zoom 1.5
  const QRect focus = FGrid->FocusRect();
  ASSERT_FALSE(focus.isEmpty());
  EXPECT_EQ(sxColor::FromQColor(shot.pixelColor(focus.center().x(), focus.top() + 1)), clBlue);
  // The header row stays on top.
  EXPECT_EQ(FGrid->GetRow(0)->VisualIndex(), 0);
  EXPECT_GT(FGrid->TopFixedHeight(), 0);
  FGrid->SetZoomController(nullptr);
}

} // namespace

namespace {

// A full repaint keeps the last row layout when nothing it was made from changed. Whatever
// random edits come between, the kept layout must equal a layout made anew: every row at
// the same visual index and top.
TEST_F(VisualGridFixture, AFullRepaintKeepsTheLayoutOnlyWhileNothingChanged)
{
  Build({80, 60}, 0);
  TsxByValueDesc sorter;
  std::mt19937 random(7);
  auto pick = [&](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
  auto places = [&] {
    std::vector<std::pair<int, int>> result;
    for (int r = 0; r < FGrid->RowCount(); ++r)
      result.emplace_back(FGrid->GetRow(r)->VisualIndex(), FGrid->GetRow(r)->Top());
    return result;
  };
  for (int step = 0; step < 400; ++step) {
    std::string what;
    auto* row = FGrid->RowCount() > 0 ? FGrid->GetTreeRow(pick(FGrid->RowCount())) : nullptr;
    switch (row ? pick(10) : 0) {
    case 0:
    case 1:
      FGrid->AddNewRow(nullptr, row && pick(2) == 0 ? row : nullptr);
      what = "row added";
      break;
    case 2:
      if (FGrid->RowCount() > 3)
        FGrid->DeleteRow(row->GetIndex());
      what = "row deleted";
      break;
    case 3: {
      auto* parent = FGrid->GetTreeRow(pick(FGrid->RowCount()));
      row->SetParentRow(pick(3) == 0 ? nullptr : parent);
      what = "row moved";
      break;
    }
    case 4:
      row->SetCollapsed(!row->Collapsed());
      what = "collapsed or expanded";
      break;
    case 5:
      row->SetVisible(!row->Visible());
      what = "shown or hidden";
      break;
    case 6:
      row->SetHeight(10 + pick(30));
      what = "height";
      break;
    case 7:
      row->GetNode(1)->SetValue(pick(50));
      what = "value";
      break;
    case 8:
      FGrid->SetRowSorter(pick(2) == 0 ? &sorter : nullptr);
      what = "sorter";
      break;
    default:
      FGrid->SetZoom(pick(2) == 0 ? 1.0 : 1.5);
      what = "zoom";
      break;
    }
    Paint();
    const auto kept = places();
    FGrid->SetRowOrderChanged(); // a real change mark: the rows are placed again
    FGrid->DoPaint();
    ASSERT_EQ(kept, places()) << "step " << step << ": " << what;
  }
  FGrid->SetRowSorter(nullptr);
}

} // namespace

namespace {

// A grid whose drawing fails, once or every time.
class TsxFailingGrid : public TsxVisualGrid
{
public:
  using TsxVisualGrid::FullRepaintRequested;
  using TsxVisualGrid::PaintFailures;
  using TsxVisualGrid::TsxVisualGrid;
  int FailuresLeft = 0;

protected:
  void PaintGridArea() override
  {
    if (FailuresLeft > 0) {
      --FailuresLeft;
      throw std::runtime_error("кисть сломалась");
    }
    TsxVisualGrid::PaintGridArea();
  }
};

int LogLinesWith(const QString& AText)
{
  return static_cast<int>(QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(AText));
}

// A failure while painting stays inside the paint: it is logged once, the grid asks to be
// drawn whole again, and a fault that repeats shows one message, not one per paint.
TEST(PaintFailure, IsLoggedOnceRepaintedAndShownOnceHoweverOftenItRepeats)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  auto parent = std::make_unique<QWidget>();
  parent->resize(400, 300);
  auto* grid = TsxCustomGrid::Create<TsxFailingGrid>(parent.get());
  grid->resize(300, 200);
  grid->AddNewCol(nullptr);
  grid->AddNewRow(nullptr, nullptr);
  parent->show();
  QCoreApplication::processEvents();

  grid->FailuresLeft = 1;
  grid->FullRepaint(); // asks for the paint
  grid->repaint();     // and the paint runs now
  EXPECT_EQ(LogLinesWith(QStringLiteral("кисть сломалась")), 1);
  EXPECT_TRUE(grid->FullRepaintRequested());
  QCoreApplication::processEvents(); // the message comes after the paint, and the repaint
  EXPECT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(grid->PaintFailures(), 0) << "the repaint asked for drew the grid";
  EXPECT_FALSE(grid->FullRepaintRequested());

  grid->FailuresLeft = 1000;
  for (int i = 0; i < 5; ++i) {
    grid->FullRepaint();
    grid->repaint();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(boxes->Boxes.size(), 2u) << "one more message for the new run of failures";
  EXPECT_GE(grid->PaintFailures(), 5);
  grid->FailuresLeft = 0;
  grid->teardown();
}

} // namespace

// 1 000 000 079 499 in a narrow cell was drawn as "00 000 079 499": the smallest size still
// did not hold it, and the clip cut its leading digits. What is drawn now always fits.
TEST_F(VisualGridFixture, ANumberThatFitsNoReadableSizeIsNeverDrawnCut)
{
  Build({120, 40}, 2);
  N(1, 1)->SetValue(1000000079499.0);
  Paint();
  auto* node = dynamic_cast<TsxVisualNode*>(N(1, 1));
  ASSERT_NE(node, nullptr);
  const QRect cell = FGrid->NodeRectToDisplayRect(N(1, 1));
  EXPECT_GT(node->PaintedTextWidth(), 0);
  EXPECT_LE(node->PaintedTextWidth(), cell.width());
}

// A title wider than its cell lost its end to the clip mid-word ("Машина (двойной щелчок
// чтоб") and read as a whole title. It ends in "…" where the cell ends now, and pointed at, the
// cell shows it whole as a tip; a text that fits is drawn whole and shows no tip, and a number
// drawn as "###" shows its figure.
TEST_F(VisualGridFixture, ATextTooWideForItsCellEndsInTheMarkAndShowsWholeWhenPointedAt)
{
  const QString car = QStringLiteral("Машина (двойной щелчок чтобы переименовать)");
  const QString cash = QStringLiteral("Наличные");
  struct TsxCase
  {
    const char* Name;
    int Width;
    QString Text;
    bool Cut;
  };
  const TsxCase cases[] = {
    {"too wide for its cell", 120, car, true},
    {"a short title fits", 120, cash, false},
    {"a cell wide enough for the long title", 400, car, false},
  };
  sxPaintedTexts::SetRecording(true);
  Build({120, 40}, 2);
  N(1, 0)->SetValue(1000000079499.0);
  auto* node = dynamic_cast<TsxVisualNode*>(N(0, 1));
  ASSERT_NE(node, nullptr);
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->GetCol(0)->SetWidth(c.Width);
    FGrid->SetColOrderChanged();
    node->SetText(c.Text);
    Paint();
    const QRect cell = FGrid->NodeRectToDisplayRect(node);
    const auto texts = sxPaintedTexts::TextsIn(&FGrid->CacheImage(), cell.adjusted(2, 2, -2, -2));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front().Text.toStdString(), c.Text.toStdString());
    const QString shown = texts.front().Shown;
    EXPECT_LE(node->PaintedTextWidth(), cell.width()) << "drawn past the cell's edge";
    if (c.Cut) {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_TRUE(c.Text.startsWith(shown.chopped(1))) << shown.toStdString();
      EXPECT_GT(shown.size(), 3) << "as much of the title as the cell holds: " << shown.toStdString();
      EXPECT_EQ(FGrid->CutTextAt(cell.center()).toStdString(), c.Text.toStdString());
    } else {
      EXPECT_EQ(shown.toStdString(), c.Text.toStdString());
      EXPECT_EQ(FGrid->CutTextAt(cell.center()).toStdString(), "");
    }
  }
  // Pointed at, the cut title shows whole.
  FGrid->GetCol(0)->SetWidth(120);
  FGrid->SetColOrderChanged();
  Paint();
  const QPoint at = FGrid->NodeRectToDisplayRect(node).center();
  QHelpEvent help(QEvent::ToolTip, at, FGrid->mapToGlobal(at));
  QCoreApplication::sendEvent(FGrid, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), car.toStdString());
  QToolTip::hideText();
  // A figure drawn as "###" shows its figure.
  EXPECT_EQ(FGrid->CutTextAt(FGrid->NodeRectToDisplayRect(N(1, 0)).center()).toStdString(),
            N(1, 0)->Text().toStdString());
  sxPaintedTexts::SetRecording(false);
}

// "Автоширина" and a double click on a column border: the column takes the widest text its
// nodes showed, plus the inner offset on both sides and 4, in the model's pixels; only the
// rows in view count, the fixed ones only when asked; a text wider than the grid leaves 40
// pixels of the grid to the rest.
TEST_F(VisualGridFixture, AutosizeFitsAColumnToTheWidestTextItShows)
{
  const QString longTitle = QStringLiteral("Пополнения за все время, RUB");
  const QString fixedTitle = QStringLiteral("Заголовок, который шире всех остальных текстов");
  struct TsxCase
  {
    const char* Name;
    double Zoom;
    int StartWidth;
    bool WithFixed;
    QString Widest;
  };
  const TsxCase cases[] = {
    {"a cut title widens its column", 1.0, 40, false, longTitle},
    {"a wide column narrows to its text", 1.0, 300, false, longTitle},
    {"the fixed row counts when asked", 1.0, 40, true, fixedTitle},
    {"zoomed, the width is in the model's pixels", 1.5, 40, false, longTitle},
  };
  Build({120, 60}, 40);
  TsxZoomController zoom;
  FGrid->SetZoomController(&zoom);
  FGrid->GetRow(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  N(0, 0)->SetText(fixedTitle);
  N(0, 2)->SetText(QStringLiteral("Еда"));
  N(0, 5)->SetText(longTitle);
  // Out of view: never painted, it does not count.
  N(0, 39)->SetText(longTitle + longTitle);
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->SetZoom(c.Zoom);
    auto* col = dynamic_cast<TsxVisualCol*>(FGrid->GetCol(0));
    ASSERT_NE(col, nullptr);
    col->SetWidth(c.StartWidth);
    Paint();
    auto* widest = dynamic_cast<TsxVisualNode*>(N(0, c.Widest == fixedTitle ? 0 : 5));
    ASSERT_GT(widest->PaintedTextWidth(), 0);
    sxColumnAutosize::Fit(col, c.WithFixed);
    // In the model's pixels, the least width whose zoomed width is not short of the text.
    const int render = widest->PaintedTextWidth() + 2 * FGrid->NodeInnerOffsetX() + FGrid->GetRenderSize(4);
    int expected = FGrid->GetRealSize(render);
    while (FGrid->GetRenderSize(expected) < render)
      ++expected;
    EXPECT_EQ(col->Width(), expected);
    EXPECT_GE(FGrid->GetRenderSize(col->Width()), render);
  }
  // Wider than the grid: the grid's width less 40.
  FGrid->SetZoom(1.0);
  FGrid->resize(300, 400);
  N(0, 5)->SetText(longTitle + longTitle);
  Paint();
  sxColumnAutosize::Fit(FGrid->GetCol(0), false);
  EXPECT_EQ(FGrid->GetCol(0)->Width(), 300 - 40);
  FGrid->SetZoomController(nullptr);
}

// A month's title with its menu button, which shows under the pointer, read "Ав…" after
// "Автоширина": the fitted column keeps the title whole beside the button, hovered or not.
TEST_F(VisualGridFixture, AutosizeKeepsRoomForATitlesMenuButton)
{
  Build({120, 60}, 10);
  FGrid->GetRow(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  auto* title = dynamic_cast<TsxVisualNode*>(N(1, 0));
  ASSERT_NE(title, nullptr);
  title->SetValueType(TsxNodeValueType::ndvText);
  title->SetText(QStringLiteral("Август"));
  title->SetButtons(title->Buttons() + TsxVisualNodeButtons{TsxVisualNodeButton::nbnMenu});
  title->SetButtonStates(TsxVisualNodeButton::nbnMenu, TsxVisualNodeButtonState::nbsOn);
  auto* col = FGrid->GetCol(1);
  col->SetWidth(20);
  Paint();
  sxColumnAutosize::Fit(col, true);
  Paint();
  const int room = FGrid->GetSampleRect(TsxGridDrawSample::gdsMenu).width() + FGrid->NodeInnerOffsetX();
  EXPECT_GE(col->Width(), title->WholeTextWidth() + 2 * FGrid->NodeInnerOffsetX() + room)
    << "no room for the button beside the title";
}

// "Автоширина" on a column whose figures were last drawn smaller, or as "###", kept it at the
// width of what was drawn, and a title inside borders and padding wider than the inner offset
// came out cut by them. A fitted column shows every text at its own size and whole, whatever
// width the column had (cut, or widened by hand), and at any zoom.
TEST_F(VisualGridFixture, AutosizeFitsTextsAtTheirOwnSizeAndWholeInsideTheirBorders)
{
  struct TsxCase
  {
    const char* Name;
    int StartWidth;
    double Zoom;
    std::int16_t Border;
    std::int16_t Padding;
  };
  const TsxCase cases[] = {
    {"figures squeezed smaller", 60, 1.0, 1, 0},
    {"figures shown as ###", 24, 1.0, 1, 0},
    {"a title inside wide borders and padding", 40, 1.0, 3, 2},
    {"widened by hand", 400, 1.0, 3, 2},
    {"zoomed, squeezed and bordered", 30, 1.5, 2, 1},
  };
  Build({120, 60, 60}, 6);
  TsxZoomController zoom;
  FGrid->SetZoomController(&zoom);
  FGrid->GetRow(0)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  FGrid->GetRow(0)->SetNodesValueType(NVT::ndvText);
  N(1, 0)->SetText(QStringLiteral("Сентябрь"));
  N(1, 2)->SetValue(41577933.44);
  N(1, 3)->SetValue(-1234567.5);
  // Whether the node drew its text at its own size, whole inside its text area.
  const auto whole = [this](int ARow) -> testing::AssertionResult {
    auto* node = dynamic_cast<TsxVisualNode*>(N(1, ARow));
    const int room = node->InnerRect().width() - 2 * FGrid->NodeInnerOffsetX();
    if (node->WholeTextWidth() <= 0)
      return testing::AssertionFailure() << "row " << ARow << " drew nothing";
    if (node->PaintedTextWidth() != node->WholeTextWidth())
      return testing::AssertionFailure() << "row " << ARow << " drawn " << node->PaintedTextWidth() << " of "
                                         << node->WholeTextWidth() << " pixels";
    if (node->WholeTextWidth() > room)
      return testing::AssertionFailure() << "row " << ARow << ": " << node->WholeTextWidth()
                                         << " pixels of text in a room of " << room;
    return testing::AssertionSuccess();
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->SetZoom(c.Zoom);
    TsxCustomCol* col = FGrid->GetCol(1);
    col->BorderWidths().Left = col->BorderWidths().Right = c.Border;
    col->Padding().Left = col->Padding().Right = c.Padding;
    col->SetWidth(c.StartWidth);
    FGrid->SetColOrderChanged();
    Paint();
    sxColumnAutosize::Fit(col, true);
    FGrid->SetColOrderChanged();
    Paint();
    for (const int row : {0, 2, 3})
      EXPECT_TRUE(whole(row));
    EXPECT_LT(col->Width(), 400) << "a column widened by hand narrows to its texts";
  }
  FGrid->SetZoomController(nullptr);
}

// A figure that grew while its column stood out of view (the totals right of many months) was
// fitted at the width of its last paint, and then showed as "###": "Автоширина" measures a
// column out of view as it reads now.
TEST_F(VisualGridFixture, AutosizeMeasuresAColumnOutOfViewAsItReadsNow)
{
  Build({120, 300, 300, 300}, 6);
  N(3, 2)->SetValue(5);
  auto* node = dynamic_cast<TsxVisualNode*>(N(3, 2));
  ASSERT_NE(node, nullptr);
  FGrid->SetFirstVisibleCol(FGrid->GetCol(3)->VisualIndex());
  Paint();
  ASSERT_TRUE(FGrid->GetCol(3)->IsInPaintedArea());
  ASSERT_GT(node->WholeTextWidth(), 0);
  FGrid->SetFirstVisibleCol(FGrid->GetCol(0)->VisualIndex());
  Paint();
  ASSERT_FALSE(FGrid->GetCol(3)->IsInPaintedArea());
  N(3, 2)->SetValue(41577933.44);
  TsxCustomCol* col = FGrid->GetCol(3);
  sxColumnAutosize::Fit(col, true);
  int whole = 0;
  int fits = 0;
  node->MeasureText(whole, fits);
  EXPECT_GE(FGrid->GetRenderSize(col->Width()), whole + 2 * FGrid->NodeInnerOffsetX()) << "fitted to the old figure";
}

// A text of several lines in a row of one line shows its first line with the mark of the rest:
// "Автоширина" gives the column the width that shows that line and its mark whole, not the
// width of the first line alone (which cut a letter for the mark) nor that of a line never shown.
TEST_F(VisualGridFixture, AutosizeFitsTheLinesATextOfSeveralLinesShows)
{
  Build({40, 60}, 3);
  N(0, 0)->SetText(QStringLiteral("Подарки\nдетям"));
  N(0, 1)->SetText(QStringLiteral("Хлеб\r\nи ещё очень длинная вторая строка, которой не видно"));
  N(0, 2)->SetText(QStringLiteral("Раз"));
  Paint();
  TsxCustomCol* col = FGrid->GetCol(0);
  sxColumnAutosize::Fit(col, true);
  FGrid->SetColOrderChanged();
  Paint();
  const QFontMetrics metrics(FGrid->font());
  EXPECT_LT(col->Width(), metrics.horizontalAdvance(QStringLiteral("и ещё очень длинная вторая строка")))
    << "the column was widened for a line its row does not show";
  for (int row = 0; row < 3; ++row) {
    auto* node = dynamic_cast<TsxVisualNode*>(N(0, row));
    EXPECT_EQ(node->PaintedTextWidth(), node->WholeTextWidth()) << "row " << row << " is cut after Автоширина";
  }
}

// A double click on a column's right border sizes the column as "Автоширина" does.
TEST_F(VisualGridFixture, ADoubleClickOnAColumnBorderFitsTheColumnToItsTexts)
{
  Build({120, 200, 60}, 6);
  N(1, 3)->SetValue(1234567.5);
  Paint();
  auto* node = dynamic_cast<TsxVisualNode*>(N(1, 3));
  ASSERT_GT(node->PaintedTextWidth(), 0);
  const int expected = node->PaintedTextWidth() + 2 * FGrid->NodeInnerOffsetX() + 4;
  const QRect cell = FGrid->NodeDisplayRect(N(1, 2));
  // The last pixel is the next column's first: the grip is the pixel before it.
  const QPoint border(cell.left() + cell.width() - 2, cell.center().y());
  ASSERT_FALSE(cell.isEmpty());
  const auto mouse = [this](QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
    QMouseEvent event(AType, QPointF(APos), QPointF(FGrid->mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(FGrid, &event);
  };
  mouse(QEvent::MouseMove, border, Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(FGrid->CanBeginResizeCol()) << "not on the border";
  mouse(QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, border, Qt::LeftButton, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, border, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, border, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FGrid->GetCol(1)->Width(), expected);
  EXPECT_EQ(FGrid->GetCol(2)->Width(), 60) << "the next column is left as it was";
}
