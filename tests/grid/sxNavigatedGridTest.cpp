// The navigated grid driven by synthetic mouse and key events: long press, context menu,
// node buttons and links, dragging a node, resizing and autosizing columns, the visual
// index maps and the column enumerator.

#include "grid/sxNavigatedGrid.h"
#include "grid/sxTreeRow.h"
#include "platform/sxMessageEvent.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using NBN = TsxVisualNodeButton;
using NBS = TsxVisualNodeButtonState;
using NFP = TsxNodeContainerFixedPos;

// A navigated grid that records scrolling and can pretend to be zoomed.
class TsxTestNavGrid : public TsxNavigatedGrid
{
public:
  using TsxNavigatedGrid::TsxNavigatedGrid;
  // The scroll overrides only record the deltas asked for, so the view never moves and the tests
  // can check autoscroll steps.
  void ScrollHorz(int ADelta) override { HorzScrolls.push_back(ADelta); }
  void ScrollVert(int ADelta) override { VertScrolls.push_back(ADelta); }
  // Converts a screen length to unzoomed units; a RealScale of 0.5 makes each pixel half a unit,
  // as at 200 % zoom.
  double RealSizeOf(int ALength) override { return ALength * RealScale; }
  // A drop rule that reads the target cell's type, as the rules of the finance grids do.
  bool CanDropNodeAt(int ACol, int ARow) override
  {
    // The base rules still apply first, for example a disabled node or a column index past the
    // last is refused.
    if (!TsxNavigatedGrid::CanDropNodeAt(ACol, ARow))
      return false;
    const TsxCustomNode* node = GetGridNode(ACol, ARow);
    // With the flag on, a cell that has no node is refused as well as one whose node is not
    // editable.
    return !DropsOnEditableOnly || (node && node->IsEditable());
  }
  bool DropsOnEditableOnly = false;
  std::vector<int> HorzScrolls;
  std::vector<int> VertScrolls;
  double RealScale = 1.0;
};

class NavGridFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    // The grid is a child of FParent, so resetting FParent in TearDown deletes the grid too; FGrid
    // is never deleted on its own.
    FParent = std::make_unique<QWidget>();
    FParent->resize(400, 300);
    FGrid = new TsxTestNavGrid(FParent.get());
    // Set before init so every added column is a TsxVisualCol, which the index and enumerator
    // tests rely on.
    FGrid->SetColClass(&sxNewCol<TsxVisualCol>);
    FGrid->init();
    FGrid->endCreating();
    FGrid->resize(400, 300);
    // The first column also brings row 0, and three more rows follow: a grid of columns 0 to 3 by
    // rows 0 to 3.
    for (int c = 0; c < 4; ++c)
      FGrid->AddNewCol(nullptr); // the first brings the first row
    for (int r = 0; r < 3; ++r)
      FGrid->AddNewRow(nullptr, nullptr);
    FParent->show();
    // Node display rects and hit tests come from the positions computed in Layout, so it must run
    // before any Center or RightEdge call.
    Layout();
  }
  void TearDown() override { FParent.reset(); }

  void Layout()
  {
    // Both orders are marked changed so that UpdateColAndRowPositions recomputes them. The tests
    // call Layout after every delete, add, hide, collapse, fixed position or width change.
    FGrid->SetColOrderChanged();
    FGrid->SetRowOrderChanged();
    FGrid->UpdateColAndRowPositions();
  }
  // Returns null if the cell holds no node or a node that is not a visual one.
  TsxVisualNode* Node(int ACol, int ARow) { return dynamic_cast<TsxVisualNode*>(FGrid->GetGridNode(ACol, ARow)); }
  QPoint Center(int ACol, int ARow) { return FGrid->NodeDisplayRect(Node(ACol, ARow)).center(); }
  QPoint RightEdge(int ACol, int ARow)
  {
    const QRect r = FGrid->NodeDisplayRect(Node(ACol, ARow));
    // left + width - 1 is the rightmost pixel of the node at its vertical centre, which is where a
    // column-border resize can begin.
    return QPoint(r.left() + r.width() - 1, r.center().y());
  }

  void Mouse(QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons)
  {
    // Sent synchronously with no modifiers; the global position is mapped from the grid so that
    // floating windows see consistent coordinates.
    QMouseEvent event(AType, QPointF(APos), QPointF(FGrid->mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(FGrid, &event);
  }
  void Press(QPoint APos, Qt::MouseButton AButton = Qt::LeftButton)
  {
    // A press reports its button both as the changed button and as held; a release reports nothing
    // held; a move passes the held buttons, so a drag is a move with LeftButton.
    Mouse(QEvent::MouseButtonPress, APos, AButton, AButton);
  }
  void Release(QPoint APos, Qt::MouseButton AButton = Qt::LeftButton)
  {
    Mouse(QEvent::MouseButtonRelease, APos, AButton, Qt::NoButton);
  }
  void Move(QPoint APos, Qt::MouseButtons AButtons = Qt::NoButton)
  {
    Mouse(QEvent::MouseMove, APos, Qt::NoButton, AButtons);
  }
  void DoubleClick(QPoint APos)
  {
    // Press, release, double click, release: the sequence Qt delivers for a real double click.
    Press(APos);
    Release(APos);
    Mouse(QEvent::MouseButtonDblClick, APos, Qt::LeftButton, Qt::LeftButton);
    Release(APos);
  }
  void Key(int AKey)
  {
    QKeyEvent event(QEvent::KeyPress, AKey, Qt::NoModifier);
    QCoreApplication::sendEvent(FGrid, &event);
  }
  // Runs the event loop for about AMs milliseconds.
  static void Spin(int AMs)
  {
    // Processes events in slices of up to 20 ms until the time is up, so timers such as the 900 ms
    // long press can fire in between.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // FParent is declared first and owns the grid; FGrid is only a handle to it.
  std::unique_ptr<QWidget> FParent;
  TsxTestNavGrid* FGrid = nullptr;
};

// --- long press and context menu ----------------------------------------------------------

TEST_F(NavGridFixture, PressHeldFiresTheLongPressOnceAndNoClickOrDrag)
{
  FGrid->SetDraggingEnabled(true);
  std::vector<QPoint> presses;
  int buttonClicks = 0, dblClicks = 0, drops = 0;
  FGrid->SetOnNodeLongPressure([&](QObject*, int ACol, int ARow) { presses.emplace_back(ACol, ARow); });
  FGrid->SetOnNodeButtonClick([&](QObject*, int, int, NBN, Qt::MouseButton) { ++buttonClicks; });
  FGrid->SetOnNodeDblClick([&](QObject*, int, int) { ++dblClicks; });
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode*, TsxVisualNode*) { ++drops; });

  // A short press does nothing.
  Press(Center(1, 2));
  // The press starts a 900 ms timer; releasing before it fires stops it, so waiting 1000 ms
  // afterwards reports nothing.
  EXPECT_TRUE(FGrid->LongPressureTimer().isActive());
  EXPECT_EQ(FGrid->LongPressureTimer().interval(), 900);
  Release(Center(1, 2));
  Spin(1000);
  EXPECT_TRUE(presses.empty());

  // A held press fires once; releasing or moving afterwards neither clicks nor drags.
  Press(Center(1, 2));
  // 1300 ms is past the 900 ms interval, so the long press fires once and the timer stops.
  Spin(1300);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], QPoint(1, 2));
  EXPECT_FALSE(FGrid->LongPressureTimer().isActive());
  // Once the long press has fired, CanBeginDrag is false, so a 30-pixel move (well past the
  // 5-pixel drag threshold) does not drag, and the release clicks nothing.
  EXPECT_FALSE(FGrid->CanBeginDrag());
  Move(Center(1, 2) + QPoint(0, 30), Qt::LeftButton);
  EXPECT_FALSE(FGrid->IsDragging());
  Release(Center(1, 2) + QPoint(0, 30));
  Spin(100);
  EXPECT_EQ(presses.size(), 1u);
  EXPECT_EQ(buttonClicks + dblClicks + drops, 0);
}

// The long press does not depend on dragging: grids whose nodes cannot be dragged still list
// what a cell is made of when it is held.
TEST_F(NavGridFixture, ALongPressFiresWhereNodesCannotBeDraggedButNeverForTheRightButton)
{
  // Dragging is off, yet the left press still starts the timer.
  FGrid->SetDraggingEnabled(false);
  std::vector<QPoint> presses;
  FGrid->SetOnNodeLongPressure([&](QObject*, int ACol, int ARow) { presses.emplace_back(ACol, ARow); });
  Press(Center(2, 1));
  EXPECT_TRUE(FGrid->LongPressureTimer().isActive());
  EXPECT_FALSE(FGrid->CanBeginDrag());
  Spin(1300);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], QPoint(2, 1));
  Move(Center(2, 1) + QPoint(30, 0), Qt::LeftButton);
  EXPECT_FALSE(FGrid->IsDragging());
  Release(Center(2, 1) + QPoint(30, 0));

  // The right button does not start the long-press timer.
  Press(Center(1, 2), Qt::RightButton);
  EXPECT_FALSE(FGrid->LongPressureTimer().isActive());
  Release(Center(1, 2), Qt::RightButton);
  Spin(1000);
  EXPECT_EQ(presses.size(), 1u);
}

TEST_F(NavGridFixture, KeyPressStopsTheLongPress)
{
  FGrid->SetDraggingEnabled(true);
  Press(Center(2, 1));
  ASSERT_TRUE(FGrid->LongPressureTimer().isActive());
  // Any key press, even Shift alone, stops the timer.
  Key(Qt::Key_Shift);
  EXPECT_FALSE(FGrid->LongPressureTimer().isActive());
}

TEST_F(NavGridFixture, RightClickOpensTheContextMenuOfTheNodeUnderThePointer)
{
  using S = TsxContextMenuSource;
  std::vector<QPoint> menus;
  // What asked for each menu, as the menu's owner reads it to place the menu.
  std::vector<S> sources;
  bool processed = true;
  // AProcessed is copied from processed, which later steps switch off to see what the message
  // answers.
  FGrid->SetOnNodeContextMenuPopup([&](QObject* ASender, int ACol, int ARow, bool& AProcessed) {
    EXPECT_EQ(ASender, FGrid);
    menus.emplace_back(ACol, ARow);
    sources.push_back(FGrid->ContextMenuSource());
    AProcessed = processed;
  });
  const QPoint at = Center(3, 2);
  Press(at, Qt::RightButton);
  Release(at, Qt::RightButton);
  // A mouse-reason request uses the event's position, so it is served for the node under the
  // pointer, with source Mouse.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, FGrid->mapToGlobal(at));
  QCoreApplication::sendEvent(FGrid, &menu);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], QPoint(3, 2));
  EXPECT_EQ(sources[0], S::Mouse);

  // From the keyboard: the focused node.
  FGrid->SetFocusedNode(1, 1);
  // A keyboard-reason request with no usable position is served for the focused node instead.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
  QCoreApplication::sendEvent(FGrid, &key);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1], QPoint(1, 1));
  EXPECT_EQ(sources[1], S::Keyboard);
  // The source is only readable while the handler runs; once the request returns it is Unknown
  // again.
  EXPECT_EQ(FGrid->ContextMenuSource(), S::Unknown) << "the request's source outlived it";
  // Qt opens a menu-key menu at the keyboard's place, which the grid gives as the focused node's.
  EXPECT_EQ(FGrid->inputMethodQuery(Qt::ImCursorRectangle).toRect(), FGrid->NodeDisplayRect(Node(1, 1)));
  // Shift+F10 asks the same as the menu key; F10 alone asks nothing.
  {
    // Shift+F10 is accepted and asks for the focused node's menu; plain F10 asks for nothing, so
    // the count only reaches 3.
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::sendEvent(FGrid, &shiftF10);
    EXPECT_TRUE(shiftF10.isAccepted());
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QCoreApplication::sendEvent(FGrid, &f10);
  }
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[2], QPoint(1, 1));
  EXPECT_EQ(sources[2], S::Keyboard);

  // The message answers whether a menu was shown; by itself it says nothing of its source.
  EXPECT_EQ(sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_NODE_CONTEXT_MENU, 2, 3), 1);
  processed = false;
  EXPECT_EQ(sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_NODE_CONTEXT_MENU, 2, 3), 0);
  FGrid->SetOnNodeContextMenuPopup(nullptr);
  // With no handler the message returns 0 and records nothing, so only the two earlier calls added
  // entries, taking the count from 3 to 5.
  EXPECT_EQ(sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_NODE_CONTEXT_MENU, 2, 3), 0);
  ASSERT_EQ(menus.size(), 5u);
  EXPECT_EQ(sources[3], S::Unknown);

  // No menu while the grid loads.
  FGrid->SetOnNodeContextMenuPopup([&](QObject*, int ACol, int ARow, bool&) { menus.emplace_back(ACol, ARow); });
  // A context menu event between BeginLoading and EndLoading does not reach the handler.
  FGrid->BeginLoading();
  QCoreApplication::sendEvent(FGrid, &menu);
  FGrid->EndLoading();
  EXPECT_EQ(menus.size(), 5u);
}

// --- node buttons and links ------------------------------------------------------------------

TEST_F(NavGridFixture, MenuButtonClickFiresTheClickThenOpensTheMenu)
{
  // order shows that the click handler runs during the release, while the menu comes from a posted
  // event.
  std::vector<QString> order;
  FGrid->SetOnNodeButtonClick([&](QObject*, int ACol, int ARow, NBN AButton, Qt::MouseButton AMouse) {
    EXPECT_EQ(AButton, NBN::nbnMenu);
    EXPECT_EQ(AMouse, Qt::LeftButton);
    order.push_back(QStringLiteral("click %1,%2").arg(ACol).arg(ARow));
  });
  FGrid->SetOnNodeContextMenuPopup([&](QObject*, int ACol, int ARow, bool& AProcessed) {
    order.push_back(QStringLiteral("menu %1,%2").arg(ACol).arg(ARow));
    AProcessed = true;
  });
  TsxVisualNode* node = Node(2, 1);
  node->SetButtons(TsxVisualNodeButtons{NBN::nbnMenu});
  const QRect display = FGrid->NodeDisplayRect(node);
  // The button rect is set by hand to an 8 by 8 square 2 pixels in from the node's corner; the
  // press at (4, 4) falls inside it.
  node->SetButtonRects(NBN::nbnMenu, QRect(display.left() + 2, display.top() + 2, 8, 8));
  Press(display.topLeft() + QPoint(4, 4));
  Release(display.topLeft() + QPoint(4, 4));
  ASSERT_EQ(order, std::vector<QString>{QStringLiteral("click 2,1")});
  // The menu is opened through a posted event, so it appears only once the posted events are
  // delivered.
  QCoreApplication::sendPostedEvents(FGrid);
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("click 2,1"), QStringLiteral("menu 2,1")}));
  EXPECT_EQ(node->GetButtonStates(NBN::nbnMenu), NBS::nbsOff);
  EXPECT_NE(FGrid->FocusedNode(), node) << "a button click does not move the focus";
}

TEST_F(NavGridFixture, ExpandButtonOfACollapsedRowExpandsIt)
{
  // Row 1 becomes a parent by getting a child row, which is what it needs to be collapsed.
  auto* parent = dynamic_cast<TsxTreeRow*>(FGrid->GetRow(1));
  FGrid->AddNewRow(nullptr, parent);
  parent->SetCollapsed(true);
  Layout();
  TsxVisualNode* node = Node(0, 1);
  node->SetButtons(TsxVisualNodeButtons{NBN::nbnExpand});
  node->SetButtonStates(NBN::nbnExpand, NBS::nbsOff);
  const QRect display = FGrid->NodeDisplayRect(node);
  node->SetButtonRects(NBN::nbnExpand, QRect(display.topLeft(), QSize(10, 10)));
  // The expand button acts on the press itself, with no release: the row expands and the button
  // state goes from off to on.
  Press(display.topLeft() + QPoint(3, 3));
  EXPECT_FALSE(parent->Collapsed());
  EXPECT_EQ(node->GetButtonStates(NBN::nbnExpand), NBS::nbsOn);
}

TEST_F(NavGridFixture, TextLinksClickWithTheLeftButtonOnly)
{
  struct Click
  {
    int Col, Row, Index;
    QString Link;
    Qt::MouseButton Button;
  };
  std::vector<Click> clicks;
  FGrid->SetOnNodeTextLinkClick(
    [&](QObject*, int ACol, int ARow, const QString& ALink, int AIndex, Qt::MouseButton AB) {
      clicks.push_back({ACol, ARow, AIndex, ALink, AB});
    });
  TsxVisualNode* node = Node(1, 2);
  const QRect display = FGrid->NodeDisplayRect(node);
  // The string is split on ";" into two links with indexes 0 and 1. Each rect is set by hand to 15
  // pixels wide, with a 5-pixel gap, so x + 25 falls in the second link.
  node->TextLinks()->AddTextLinks(QStringLiteral("Счёт;Категория"), QStringLiteral(";"));
  node->TextLinks()->SetTextLinkRect(0, QRect(display.left(), display.top(), 15, display.height()));
  node->TextLinks()->SetTextLinkRect(1, QRect(display.left() + 20, display.top(), 15, display.height()));
  const QPoint second(display.left() + 25, display.center().y());

  // A right press fires no link click but still focuses the node, because it is outside every
  // button.
  Press(second, Qt::RightButton);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(FGrid->FocusedNode(), node) << "a right click outside buttons focuses the node";

  Press(second);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].Col, 1);
  EXPECT_EQ(clicks[0].Row, 2);
  EXPECT_EQ(clicks[0].Index, 1);
  EXPECT_EQ(clicks[0].Link, QStringLiteral("Категория"));
  EXPECT_EQ(clicks[0].Button, Qt::LeftButton);
}

// --- dragging ------------------------------------------------------------------------------

TEST_F(NavGridFixture, DragStartsBeyondFivePixelsAndDropsOnlyOnAcceptedTargets)
{
  FGrid->SetDraggingEnabled(true);
  std::vector<std::pair<TsxVisualNode*, TsxVisualNode*>> drops;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode* ASrc, TsxVisualNode* ADst) { drops.emplace_back(ASrc, ADst); });

  // A refused target (disabled node): the drag ends and nothing is dropped.
  Node(2, 3)->SetEnabled(false);
  // The drag begins only past 5 pixels: a 3-pixel move does not start it and a 6-pixel move does.
  const QPoint start = Center(1, 1);
  Press(start);
  Move(start + QPoint(3, 0), Qt::LeftButton);
  EXPECT_FALSE(FGrid->IsDragging()) << "3 pixels do not start a drag";
  Move(start + QPoint(6, 0), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  EXPECT_EQ(FGrid->GetDragStatus(), TsxDragStatus::dgsDragging);
  ASSERT_NE(FGrid->DragWindow(), nullptr);
  EXPECT_TRUE(FGrid->DragWindow()->isVisible());
  EXPECT_LT(FGrid->DragWindow()->windowOpacity(), 1.0);
  EXPECT_FALSE(FGrid->LongPressureTimer().isActive());
  EXPECT_EQ(FGrid->DragNode(), Node(1, 1));
  // Painting marks drop targets: the disabled node is not marked and the plain one is.
  EXPECT_FALSE(FGrid->GetNodesType(2, 3).Contains(TsxNodeTypes::ndtDragnDropTarget));
  EXPECT_TRUE(FGrid->GetNodesType(3, 3).Contains(TsxNodeTypes::ndtDragnDropTarget));
  // A column index equal to ColCount lies past the last column, so no drop is allowed there.
  EXPECT_FALSE(FGrid->CanDropNodeAt(FGrid->ColCount(), 1));
  Move(Center(2, 3), Qt::LeftButton);
  Release(Center(2, 3));
  EXPECT_FALSE(FGrid->IsDragging());
  // Releasing over a refused target ends the drag and clears the floating window and the dragged
  // node, without a drop.
  EXPECT_EQ(FGrid->DragWindow(), nullptr);
  EXPECT_EQ(FGrid->DragNode(), nullptr);
  EXPECT_TRUE(drops.empty());

  // An accepted target gets the drop.
  Press(start);
  // A single move straight to the target is far past the threshold, so it both starts the drag and
  // places the pointer.
  Move(Center(3, 3), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  Release(Center(3, 3));
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].first, Node(1, 1));
  EXPECT_EQ(drops[0].second, Node(3, 3));
}

TEST_F(NavGridFixture, EscapeEndsADragWithoutDropAndNothingDragsWhenDisabled)
{
  int drops = 0;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode*, TsxVisualNode*) { ++drops; });
  // The fixture leaves dragging off, so this move neither drags nor creates a drag window.
  Press(Center(1, 1));
  Move(Center(3, 3), Qt::LeftButton);
  EXPECT_FALSE(FGrid->IsDragging());
  EXPECT_EQ(FGrid->DragWindow(), nullptr);
  Release(Center(3, 3));

  FGrid->SetDraggingEnabled(true);
  Press(Center(1, 1));
  Move(Center(3, 3), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  // Escape in the floating window.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape ends the drag whether it is sent to the floating window or to the grid, and neither
  // release afterwards drops.
  QCoreApplication::sendEvent(FGrid->DragWindow(), &escape);
  EXPECT_FALSE(FGrid->IsDragging());
  Release(Center(3, 3));
  // Escape in the grid.
  Press(Center(1, 1));
  Move(Center(3, 3), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(FGrid->IsDragging());
  Release(Center(3, 3));
  EXPECT_EQ(drops, 0);
}

TEST_F(NavGridFixture, ADropRuleThatReadsTheCellsTypesDecidesEveryPairOfCellKinds)
{
  FGrid->DropsOnEditableOnly = true;
  FGrid->SetDraggingEnabled(true);
  std::vector<std::pair<TsxVisualNode*, TsxVisualNode*>> drops;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode* ASrc, TsxVisualNode* ADst) { drops.emplace_back(ASrc, ADst); });
  // A read-only node, a disabled node and a read-only row are each not editable, which is what
  // Editable records for every cell below.
  Node(2, 2)->SetReadonly(true);
  Node(3, 2)->SetEnabled(false);
  FGrid->GetRow(3)->SetReadonly(true);

  struct Cell
  {
    const char* Kind;
    int Col;
    int Row;
    bool Editable;
  };
  const std::vector<Cell> sources{{"plain", 1, 1, true}, {"read-only", 2, 2, false}, {"read-only row", 1, 3, false}};
  const std::vector<Cell> targets{{"plain", 3, 1, true},
                                  {"read-only", 2, 2, false},
                                  {"disabled", 3, 2, false},
                                  {"read-only row", 2, 3, false},
                                  {"another plain", 2, 1, true}};
  for (const Cell& from : sources)
    for (const Cell& to : targets) {
      // A drag from a cell onto itself is skipped.
      if (from.Col == to.Col && from.Row == to.Row)
        continue;
      SCOPED_TRACE(std::string(from.Kind) + " -> " + to.Kind);
      drops.clear();
      Press(Center(from.Col, from.Row));
      Move(Center(to.Col, to.Row), Qt::LeftButton);
      ASSERT_TRUE(FGrid->IsDragging());
      // Painting asks every cell whether it is a target.
      for (int c = 0; c < FGrid->ColCount(); ++c)
        for (int r = 0; r < FGrid->RowCount(); ++r)
          EXPECT_EQ(FGrid->GetNodesType(c, r).Contains(TsxNodeTypes::ndtDragnDropTarget), FGrid->CanDropNodeAt(c, r));
      FGrid->repaint();
      // After a repaint, the target cell is marked exactly when it is editable, and a drop follows
      // only in that case.
      EXPECT_EQ(FGrid->GetNodesType(to.Col, to.Row).Contains(TsxNodeTypes::ndtDragnDropTarget), to.Editable);
      Release(Center(to.Col, to.Row));
      EXPECT_FALSE(FGrid->IsDragging());
      ASSERT_EQ(drops.size(), to.Editable ? 1u : 0u);
      if (to.Editable) {
        EXPECT_EQ(drops[0].first, Node(from.Col, from.Row));
        EXPECT_EQ(drops[0].second, Node(to.Col, to.Row));
      }
    }
}

TEST_F(NavGridFixture, ADragWhoseNodeLeavesTheGridEndsWithoutADrop)
{
  FGrid->SetDraggingEnabled(true);
  int drops = 0;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode*, TsxVisualNode*) { ++drops; });
  struct Case
  {
    const char* Name;
    bool Started; // the pointer moved far enough to drag before the node went
    bool Row;     // the node's row goes, else its column
  };
  // Each case removes the pressed node's row or column, either after the drag began or while the
  // button is only held.
  for (const Case& c : {Case{"dragging, the row goes", true, true}, Case{"dragging, the column goes", true, false},
                        Case{"pressed, the row goes", false, true}, Case{"pressed, the column goes", false, false}}) {
    SCOPED_TRACE(c.Name);
    drops = 0;
    Press(Center(1, 1));
    if (c.Started) {
      Move(Center(2, 3), Qt::LeftButton);
      ASSERT_TRUE(FGrid->IsDragging());
    }
    if (c.Row)
      FGrid->DeleteRow(1);
    else
      FGrid->DeleteCol(1);
    Layout();
    EXPECT_FALSE(FGrid->IsDragging());
    EXPECT_EQ(FGrid->DragNode(), nullptr);
    EXPECT_EQ(FGrid->DragWindow(), nullptr);
    // The pointer goes on and lets go over a cell that stays: nothing is dropped.
    Move(Center(2, 2), Qt::LeftButton);
    Release(Center(2, 2));
    EXPECT_FALSE(FGrid->IsDragging());
    EXPECT_EQ(drops, 0);
    if (c.Row)
      FGrid->AddNewRow(nullptr, nullptr);
    else
      FGrid->AddNewCol(nullptr);
    Layout();
  }
}

TEST_F(NavGridFixture, ADragLetGoOutsideTheGridDropsNothing)
{
  FGrid->SetDraggingEnabled(true);
  std::vector<TsxVisualNode*> drops;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode*, TsxVisualNode* ADst) { drops.push_back(ADst); });
  // Rows and columns go on past the grid's edges, out of sight.
  for (int r = 0; r < 40; ++r)
    FGrid->AddNewRow(nullptr, nullptr);
  for (int c = 0; c < 12; ++c)
    FGrid->AddNewCol(nullptr);
  Layout();
  const QPoint inside = Center(1, 2);
  const QRect grid = FGrid->rect();
  struct Case
  {
    const char* Name;
    QPoint At;
  };
  // Each release is 15 pixels past one edge of the grid's rect.
  for (const Case& c : {Case{"below the grid", QPoint(inside.x(), grid.bottom() + 15)},
                        Case{"right of the grid", QPoint(grid.right() + 15, inside.y())},
                        Case{"above the grid", QPoint(inside.x(), grid.top() - 15)},
                        Case{"left of the grid", QPoint(grid.left() - 15, inside.y())}}) {
    SCOPED_TRACE(c.Name);
    drops.clear();
    // Autoscroll is recorded, not done: what lies past the edge stays out of sight.
    Press(Center(1, 1));
    Move(inside, Qt::LeftButton);
    Move(c.At, Qt::LeftButton);
    ASSERT_TRUE(FGrid->IsDragging());
    Release(c.At);
    EXPECT_FALSE(FGrid->IsDragging());
    // The message is only streamed on failure, when drops is not empty, so front() is safe to call
    // there.
    EXPECT_TRUE(drops.empty()) << "dropped on " << drops.front()->RowIndex() << "." << drops.front()->ColIndex();
  }
  // Let go inside, the same drag drops where it is let go.
  drops.clear();
  Press(Center(1, 1));
  Move(inside, Qt::LeftButton);
  Release(inside);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], Node(1, 2));
}

TEST_F(NavGridFixture, LeavingTheGridEndsADragAndAResize)
{
  FGrid->SetDraggingEnabled(true);
  int drops = 0;
  FGrid->SetOnDragDropNode([&](QObject*, TsxVisualNode*, TsxVisualNode*) { ++drops; });
  Press(Center(1, 1));
  Move(Center(3, 3), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  // A leave event ends the drag, and the release that follows drops nothing.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(FGrid, &leave);
  EXPECT_FALSE(FGrid->IsDragging());
  Release(Center(3, 3));
  EXPECT_EQ(drops, 0);

  // Moving onto the border first sets CanBeginResizeCol, which the press needs to start a resize;
  // a leave ends the resize and clears that flag too.
  Move(RightEdge(1, 1));
  Press(RightEdge(1, 1));
  ASSERT_TRUE(FGrid->IsResizingColumn());
  QCoreApplication::sendEvent(FGrid, &leave);
  EXPECT_FALSE(FGrid->IsResizingColumn());
  EXPECT_FALSE(FGrid->CanBeginResizeCol());
}

TEST_F(NavGridFixture, HoverMarksTheNodeAndShowsTheHandOverLinks)
{
  // Moves with no button held update the hovered node and its nisMouseOver state, and the state
  // leaves the node the pointer left.
  Move(Center(2, 2));
  EXPECT_EQ(FGrid->MouseOverNode(), Node(2, 2));
  EXPECT_TRUE(Node(2, 2)->State().Contains(TsxNodeInteractiveStates::nisMouseOver));
  EXPECT_EQ(FGrid->cursor().shape(), Qt::ArrowCursor);
  Move(Center(1, 1));
  EXPECT_EQ(FGrid->MouseOverNode(), Node(1, 1));
  EXPECT_FALSE(Node(2, 2)->State().Contains(TsxNodeInteractiveStates::nisMouseOver));

  TsxVisualNode* node = Node(1, 1);
  const QRect display = FGrid->NodeDisplayRect(node);
  node->TextLinks()->AddTextLink(QStringLiteral("Счёт"));
  // The link rect is 10 pixels wide: x + 5 is over it and shows the pointing hand, while x + 20 is
  // past it and shows the arrow again.
  node->TextLinks()->SetTextLinkRect(0, QRect(display.topLeft(), QSize(10, display.height())));
  Move(display.topLeft() + QPoint(5, 2));
  EXPECT_EQ(FGrid->cursor().shape(), Qt::PointingHandCursor);
  Move(display.topLeft() + QPoint(20, 2));
  EXPECT_EQ(FGrid->cursor().shape(), Qt::ArrowCursor);

  // Outside every node nothing is hovered.
  Move(QPoint(FGrid->width() - 2, FGrid->height() - 2));
  EXPECT_EQ(FGrid->MouseOverNode(), nullptr);
}

TEST_F(NavGridFixture, DraggingNearTheEdgesScrolls)
{
  FGrid->SetDraggingEnabled(true);
  Press(Center(1, 1));
  Move(Center(2, 2), Qt::LeftButton);
  ASSERT_TRUE(FGrid->IsDragging());
  FGrid->HorzScrolls.clear();
  FGrid->VertScrolls.clear();
  // The dragged point hangs 10 pixels up and left of the pointer.
  Move(QPoint(FGrid->width() + 5, FGrid->height() + 5), Qt::LeftButton);
  EXPECT_EQ(FGrid->HorzScrolls, std::vector<int>{20});
  EXPECT_EQ(FGrid->VertScrolls, std::vector<int>{20});
  Move(QPoint(15, 15), Qt::LeftButton);
  EXPECT_EQ(FGrid->HorzScrolls, (std::vector<int>{20, -20}));
  EXPECT_EQ(FGrid->VertScrolls, (std::vector<int>{20, -20}));
  // Clearing the grid ends the drag.
  FGrid->ClearGrid();
  EXPECT_FALSE(FGrid->IsDragging());
}

// --- column resizing -----------------------------------------------------------------------

TEST_F(NavGridFixture, DraggingAColumnBorderResizesTheColumn)
{
  TsxCustomCol* col = FGrid->GetCol(1);
  const int width = col->Width();
  const QPoint border = RightEdge(1, 2);
  Move(border);
  ASSERT_TRUE(FGrid->CanBeginResizeCol());
  EXPECT_EQ(FGrid->cursor().shape(), Qt::SplitHCursor);
  Press(border);
  ASSERT_TRUE(FGrid->IsResizingColumn());
  EXPECT_EQ(FGrid->ResizeColData().Col, col);
  // At scale 1 a 10-pixel move widens the column by exactly 10.
  Move(border + QPoint(10, 0), Qt::LeftButton);
  EXPECT_EQ(col->Width(), width + 10);
  Release(border + QPoint(10, 0));
  EXPECT_FALSE(FGrid->IsResizingColumn());
  // After the release, X goes back to -1, the value for no resize in progress.
  EXPECT_EQ(FGrid->ResizeColData().X, -1);
  EXPECT_NE(FGrid->cursor().shape(), Qt::SplitHCursor);

  // Away from the border the cursor is the plain one and nothing resizes.
  Move(Center(1, 2));
  EXPECT_FALSE(FGrid->CanBeginResizeCol());
  // With resizing disabled, even the border no longer offers a resize.
  FGrid->SetResizeColumnsEnabled(false);
  Layout();
  Move(RightEdge(1, 2));
  EXPECT_FALSE(FGrid->CanBeginResizeCol());
}

// Each pointer step adds its unzoomed length; only whole units are applied, and a shrink
// one unit late. Adding the unit whenever the accumulated change was negative widened a
// column while the pointer moved left.
TEST_F(NavGridFixture, ShrinkingByPartsOfAUnitNeverWidensTheColumn)
{
  FGrid->RealScale = 0.5; // zoomed to 200 %
  TsxCustomCol* col = FGrid->GetCol(1);
  const int width = col->Width();
  const QPoint border = RightEdge(1, 2);
  Move(border);
  Press(border);
  ASSERT_TRUE(FGrid->IsResizingColumn());
  Move(border - QPoint(1, 0), Qt::LeftButton); // -0.5
  EXPECT_EQ(col->Width(), width);
  Move(border - QPoint(3, 0), Qt::LeftButton); // -1.5: the late unit
  EXPECT_EQ(col->Width(), width);
  Move(border - QPoint(5, 0), Qt::LeftButton); // -2.5
  EXPECT_EQ(col->Width(), width - 1);
  Move(border - QPoint(1, 0), Qt::LeftButton); // +2 from -1.5: 0.5
  EXPECT_EQ(col->Width(), width - 1);
  Move(border + QPoint(1, 0), Qt::LeftButton); // 1.5
  EXPECT_EQ(col->Width(), width);
  Release(border);
}

TEST_F(NavGridFixture, ResizeColCapsAt500AndLetsTheColumnDecide)
{
  TsxCustomCol* col = FGrid->GetCol(2);
  // Requests over 500 are capped at 500, under the column's minimum they give 16, and over its
  // maximum width they give that maximum. ResizeCol returns true in every case, even when the
  // width differs from the request.
  EXPECT_TRUE(FGrid->ResizeCol(col, 800));
  EXPECT_EQ(col->Width(), 500);
  EXPECT_TRUE(FGrid->ResizeCol(col, 500));
  EXPECT_TRUE(FGrid->ResizeCol(col, 3));
  EXPECT_EQ(col->Width(), 16) << "the column keeps its minimum";
  col->SetMaxWidth(100);
  EXPECT_TRUE(FGrid->ResizeCol(col, 300));
  EXPECT_EQ(col->Width(), 100);
}

TEST_F(NavGridFixture, DoubleClickOnAColumnBorderAutosizesIt)
{
  int dblClicks = 0;
  FGrid->SetOnNodeDblClick([&](QObject*, int, int) { ++dblClicks; });
  TsxCustomCol* col = FGrid->GetCol(1);
  ASSERT_NE(col, nullptr);
  // Nothing painted: the column shrinks to its least, the empty texts and 4 pixels.
  col->SetWidth(100);
  Layout();
  const QPoint border = RightEdge(1, 2);
  Move(border);
  // A double click on the border autosizes the column to 16, clears both resize flags and does not
  // count as a node double click.
  DoubleClick(border);
  EXPECT_EQ(col->Width(), 16);
  EXPECT_FALSE(FGrid->CanBeginResizeCol());
  EXPECT_FALSE(FGrid->IsResizingColumn());
  EXPECT_EQ(dblClicks, 0);

  // In a row fixed at the top as well.
  col->SetWidth(100);
  // Also works on a row fixed at the top, whose border is found through the fixed area.
  FGrid->GetRow(0)->SetFixedPosition(NFP::nfpFirst);
  Layout();
  Move(RightEdge(1, 0));
  DoubleClick(RightEdge(1, 0));
  EXPECT_EQ(col->Width(), 16);

  // Inside a node a double click activates it instead.
  col->SetWidth(100);
  Layout();
  // Inside a node the double click reaches the node handler and the width stays at 100.
  DoubleClick(Center(2, 2));
  EXPECT_EQ(col->Width(), 100);
  EXPECT_EQ(dblClicks, 1);
}

// --- visual indexes and enumerators --------------------------------------------------------

TEST_F(NavGridFixture, IndexMapsAreRebuiltAfterAColumnIsHidden)
{
  // With everything visible, visual index and index coincide; -1 and 4 are out of range and give
  // null.
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(FGrid->GetVisualCol(c), FGrid->GetCol(c));
  EXPECT_EQ(FGrid->GetVisualCol(4), nullptr);
  EXPECT_EQ(FGrid->GetVisualCol(-1), nullptr);
  EXPECT_EQ(FGrid->GetVisualNodes(1, 2), Node(1, 2));
  EXPECT_EQ(FGrid->GetVisualNode(1, 2), Node(1, 2));
  // A row resolves its nodes by visual column index and a column by visual row index.
  EXPECT_EQ(dynamic_cast<TsxVisualRow*>(FGrid->GetRow(2))->GetVisualNodes(3), Node(3, 2));
  EXPECT_EQ(dynamic_cast<TsxVisualCol*>(FGrid->GetCol(3))->GetVisualNodes(1), Node(3, 1));

  // Hiding column 1 shifts the later columns down: visual 1 is now column 2, VisualColIndexes
  // lists the real indexes of the visible ones, and the hidden column's VisualIndex is -1.
  FGrid->GetCol(1)->SetVisible(false);
  EXPECT_EQ(FGrid->GetVisualCol(1), FGrid->GetCol(2));
  EXPECT_EQ(FGrid->VisualColIndexes(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(FGrid->GetVisualCol(3), nullptr);
  EXPECT_EQ(FGrid->GetVisualNodes(1, 2), Node(2, 2));
  EXPECT_EQ(FGrid->GetCol(1)->VisualIndex(), -1);

  FGrid->GetRow(1)->SetVisible(false);
  EXPECT_EQ(FGrid->GetVisualRow(1), FGrid->GetRow(2));
  EXPECT_EQ(FGrid->VisualRowIndexes(), (std::vector<int>{0, 2, 3}));
}

TEST_F(NavGridFixture, RowsUnderACollapsedGroupKeepVisualIndexesAndTakeNoRoom)
{
  auto* group = dynamic_cast<TsxTreeRow*>(FGrid->GetRow(1));
  ASSERT_NE(group, nullptr);
  // The two children are appended at the end, as rows 4 and 5.
  FGrid->AddNewRow(nullptr, group);
  FGrid->AddNewRow(nullptr, group);
  Layout();
  const int height = FGrid->GetGridHeight();
  const int childrenHeight = FGrid->GetRow(4)->Height() + FGrid->GetRow(5)->Height();
  // A point 2 pixels into the first child, used below to show that a collapsed child holds no
  // point.
  const int inFirstChild = FGrid->GetRow(4)->Top() + 2;

  // Collapsed: the children are hidden, keep their visual indexes and resolve, but take
  // no room and hold no point.
  group->SetCollapsed(true);
  Layout();
  EXPECT_EQ(FGrid->VisualRowIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(FGrid->GetRow(4)->VisualIndex(), 4);
  EXPECT_EQ(FGrid->GetVisualRow(5), FGrid->GetRow(5));
  EXPECT_EQ(FGrid->GetGridHeight(), height - childrenHeight);
  EXPECT_EQ(FGrid->RowAtPos(inFirstChild), nullptr);

  // A group that is not visible leaves its branch out: no visual indexes at all.
  group->SetCollapsed(false);
  // A hidden group takes its children out with it: rows 4 and 5 get no visual index and visual row
  // 3 resolves to nothing.
  group->SetVisible(false);
  Layout();
  EXPECT_EQ(FGrid->VisualRowIndexes(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(FGrid->GetRow(4)->VisualIndex(), -1);
  EXPECT_EQ(FGrid->GetVisualRow(3), nullptr);
}

TEST_F(NavGridFixture, ColumnEnumeratorWalksFixedFocusableAndScrollAreaInDisplayOrder)
{
  auto* walk = FGrid->GetColEnumerator();
  ASSERT_NE(walk, nullptr);
  // Without a fixed area: no fixed column, the scroll area starts at position 1.
  EXPECT_EQ(walk->FirstFixed(), nullptr);
  EXPECT_EQ(walk->FirstInScrollArea(), FGrid->GetCol(0));
  std::vector<TsxCustomCol*> seen;
  for (TsxVisualCol* col = walk->FirstInScrollArea(); col; col = walk->NextInScrollArea(col))
    seen.push_back(col);
  EXPECT_EQ(seen, (std::vector<TsxCustomCol*>{FGrid->GetCol(0), FGrid->GetCol(1), FGrid->GetCol(2), FGrid->GetCol(3)}));

  // Two columns fixed at the left, one hidden: fixed first, then the others, skipping it.
  for (int c = 0; c < 2; ++c)
    FGrid->AddNewCol(nullptr);
  // Six columns now, with 0 and 1 fixed first and 3 hidden. The fixed walk gives 0 and 1, and
  // NextFocusable from the last fixed one gives 2, 4 and 5, skipping the hidden column.
  FGrid->GetCol(0)->SetFixedPosition(NFP::nfpFirst);
  FGrid->GetCol(1)->SetFixedPosition(NFP::nfpFirst);
  FGrid->GetCol(3)->SetVisible(false);
  Layout();
  seen.clear();
  TsxVisualCol* col = walk->FirstFixed();
  ASSERT_EQ(col, FGrid->GetCol(0));
  for (TsxVisualCol* fixed = col; fixed; fixed = walk->NextFixed(fixed))
    seen.push_back(col = fixed);
  for (TsxVisualCol* next = walk->NextFocusable(col); next; next = walk->NextFocusable(next))
    seen.push_back(col = next);
  EXPECT_EQ(seen, (std::vector<TsxCustomCol*>{FGrid->GetCol(0), FGrid->GetCol(1), FGrid->GetCol(2), FGrid->GetCol(4),
                                              FGrid->GetCol(5)}));
  EXPECT_EQ(walk->NextFocusable(FGrid->GetCol(5)), nullptr);
  EXPECT_EQ(walk->PriorFocusable(FGrid->GetCol(4)), FGrid->GetCol(2));
  EXPECT_EQ(walk->PriorFixed(FGrid->GetCol(2)), nullptr);
  EXPECT_EQ(walk->PriorFixed(FGrid->GetCol(1)), FGrid->GetCol(0));
  EXPECT_EQ(walk->Current(FGrid->GetCol(4)), FGrid->GetCol(4));
  EXPECT_EQ(walk->LastInScrollArea(), nullptr) << "the columns end before the control's right edge";

  // A neighbour fixed at the other side is not part of the fixed walk.
  FGrid->GetCol(1)->SetFixedPosition(NFP::nfpLast);
  // Once column 1 is fixed at the other side, the walk from column 0 finds no next fixed column.
  EXPECT_EQ(walk->NextFixed(FGrid->GetCol(0)), nullptr);

  // The factory returns an owning pointer; for nceCols it holds a TsxVisualGridColsEnumerator,
  // which is destroyed at the end of the statement.
  EXPECT_NE(dynamic_cast<TsxVisualGridColsEnumerator*>(
              TsxCustomNodeContainersEnumerator::CreateNew(FGrid, TsxNCEnumeratorType::nceCols).get()),
            nullptr);
}

} // namespace
