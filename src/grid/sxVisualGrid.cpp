/*
 * A widget grid over a zoomable grid that keeps the focused node's header indicators in step,
 * repaints a single node when its value or state changes, and relays scrolls, moves, zooms and
 * resizes as one posted position-changed message that event() hands to FOnNodePositionChanged. It
 * also shows a tooltip for cut-off cell text, scrolls a given row or column to an edge, and
 * deletes tree rows with their children. FIsPainting and the repaint-requested flag decide whether
 * a change repaints at once or waits for the next full paint. FRowSorter decides whether a value
 * change may reorder rows.
 */
#include "grid/sxVisualGrid.h"

#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "grid/sxZoomController.h"
#include "platform/sxMessageEvent.h"

#include <QHelpEvent>
#include <QMoveEvent>
#include <QToolTip>

// The layout, the painting through the caches, the keyboard targets and the rows
// enumerator live in their own units (sxVisualGridLayout.cpp, sxVisualGridPaintCache.cpp,
// sxVisualGridKeyboard.cpp, sxVisualGridRowsEnumerator.cpp).

namespace {

using NIS = TsxNodeInteractiveStates;

} // namespace

// --- TsxVisualGrid: construction ---------------------------------------------------------------

TsxVisualGrid::TsxVisualGrid(QWidget* AParent)
  : TsxZoomableGrid(AParent),
    FDrawSamples(std::make_unique<TsxGridDrawSamplesHolder>()),
    FRowEnumerator(std::make_unique<TsxVisualGridRowsEnumerator>(this))
{}

TsxVisualGrid::~TsxVisualGrid() = default;

void TsxVisualGrid::init()
{
  TsxZoomableGrid::init();
  // Set after the base init, so the columns the grid makes from here on come from this factory.
  SetColClass(&sxNewCol<TsxVisualCol>);
}

void TsxVisualGrid::SetRowSorter(TsxCustomSorter* AValue)
{
  FRowSorter = AValue;
  // A new sorter always marks the row order stale, which also asks for a repaint when the grid is
  // interactive and visible.
  SetRowOrderChanged();
}

// --- focus and changes -------------------------------------------------------------------------

void TsxVisualGrid::SetHeaderIndicators(int AVisualCol, int AVisualRow, bool AOn)
{
  // A node may hand focus to another node (FocusOnNode), so the mark goes on that one. The focused
  // node itself is skipped so that its own state is not overwritten.
  auto mark = [this, AOn](TsxCustomNode* ANode) {
    if (!ANode)
      return;
    TsxCustomNode* node = ANode->FocusOnNode();
    if (node == FocusedNode())
      return;
    TsxNodeInteractiveState state = node->State();
    if (AOn)
      state.Include(NIS::nisFocusedNodeIndicator);
    else
      state.Exclude(NIS::nisFocusedNodeIndicator);
    node->SetState(state);
  };
  // The row header is visual column 0 of the row, and the column header is visual row 0 of the
  // column. A negative index skips that side.
  if (AVisualRow >= 0)
    mark(GetVisualNode(0, AVisualRow));
  if (AVisualCol >= 0)
    mark(GetVisualNode(AVisualCol, 0));
}

void TsxVisualGrid::SetFocusedNode(int ACol, int ARow)
{
  TsxCustomNode* old = FocusedNode();
  // Read before the base call changes the focus, so the old indicators can be cleared. Both are -1
  // when nothing was focused, and then nothing is cleared.
  const int oldRow = old && old->Row() ? old->Row()->VisualIndex() : -1;
  const int oldCol = old && old->Col() ? old->Col()->VisualIndex() : -1;
  TsxZoomableGrid::SetFocusedNode(ACol, ARow);
  TsxCustomNode* node = FocusedNode();
  if (!node || IsReloaded())
    return;
  SetHeaderIndicators(oldCol, oldRow, false);
  // The new indicators go on only when (ACol, ARow) holds a grid node.
  if (GetGridNode(ACol, ARow))
    SetHeaderIndicators(node->Col()->VisualIndex(), node->Row()->VisualIndex(), true);
  if (old != node)
    update();
}

void TsxVisualGrid::NodeValueChanged(int ACol, int ARow)
{
  // With a sorter a value may move its row: the next layout sorts again.
  if (FRowSorter)
    BumpRowLayoutStamp();
  if (FRowSorter) {
    TsxZoomableGrid::NodeValueChanged(ACol, ARow);
  } else {
    // Without a sorter a value never moves rows: the one node is repainted below instead of
    // a repaint of the whole grid.
    const bool pending = RepaintRequested();
    const bool rowOrder = RowOrderChanged();
    const bool colOrder = ColOrderChanged();
    SetRepaintRequested(true);
    TsxZoomableGrid::NodeValueChanged(ACol, ARow);
    SetRepaintRequested(pending);
    if (!rowOrder)
      SetRowOrderApplyed();
    if (!colOrder)
      SetColOrderApplyed();
  }
  // During a full paint the node is drawn by it (values read while drawing report here).
  TsxCustomNode* node = FIsPainting ? nullptr : GetGridNode(ACol, ARow);
  // A span shows as long as a column it covers does.
  if (node && CanPaint() &&
      (node->IsInPaintedArea() || (node->ColSpan() != 0 && node->SpanHorzTillNode()->IsInPaintedArea()))) {
    // When another paint holds the lock, the node is not repainted here.
    TsxPaintingTryLock painting(*this);
    if (painting.Owns())
      RepaintNode(node);
  }
  DoNodeValueChanged(ACol, ARow);
}

void TsxVisualGrid::DoNodeValueChanged(int ACol, int ARow)
{
  const bool header = GetNodesType(ACol, ARow).Contains(TsxNodeTypes::ndtHeader);
  const TsxOnNodeValueChangedEvent& handler = header ? FOnHeaderNodeValueChanged : FOnDataNodeValueChanged;
  // The arguments -1 and false are passed the same way for every value change.
  if (handler)
    handler(this, ACol, ARow, -1, false);
}

void TsxVisualGrid::NodeStateChanged(int ACol, int ARow)
{
  // A cleared grid neither repaints nor raises FOnNodeStateChanged.
  if (IsCleared())
    return;
  TsxZoomableGrid::NodeStateChanged(ACol, ARow);
  if (!FIsPainting) {
    TsxPaintingTryLock painting(*this);
    if (painting.Owns())
      RepaintNode(GetGridNode(ACol, ARow));
  }
  if (FOnNodeStateChanged)
    FOnNodeStateChanged(this, ACol, ARow);
}

void TsxVisualGrid::SetRowOrderChanged()
{
  TsxZoomableGrid::SetRowOrderChanged();
  if (!IsNonInteractive() && OwnVisible()) {
    SetRepaintRequested(true);
    update();
  }
}

void TsxVisualGrid::GridResized()
{
  TsxZoomableGrid::GridResized();
  if (!FIsPainting && CanPaint()) {
    SetRepaintRequested(true);
    update();
  }
  PostPositionChanged();
}

void TsxVisualGrid::ZoomChanged(QObject* ASender)
{
  {
    TsxUpdateGuard update(*this);
    FDrawSamples->SetZoom(ZoomController() ? ZoomController()->Zoom() : Zoom());
    TsxZoomableGrid::ZoomChanged(ASender);
  }
  PostPositionChanged();
}

void TsxVisualGrid::VertScrollPosChanged(QObject* ASender)
{
  TsxZoomableGrid::VertScrollPosChanged(ASender); // repaints (vertical) or invalidates (horizontal)
  PostPositionChanged();
}

void TsxVisualGrid::HorzScrollPosChanged(QObject* ASender)
{
  TsxZoomableGrid::HorzScrollPosChanged(ASender); // repaints (vertical) or invalidates (horizontal)
  PostPositionChanged();
}

void TsxVisualGrid::PostPositionChanged()
{
  // Nothing is posted while loading, destroying, reloading, hidden, non-interactive or without a
  // parent widget, so the handler runs only from the event loop of a grid that is shown.
  if (IsLoadingOrDestroying() || IsNonInteractive() || !OwnVisible() || IsReloaded() || !parentWidget())
    return;
  sxMessages::PostMessage(this, sxGridMessages::WM_SX_NODE_POSITION_CHANGED);
}

bool TsxVisualGrid::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent))
    if (message->Msg() == sxGridMessages::WM_SX_NODE_POSITION_CHANGED) {
      // Taken here and returned as handled, so the base grid never sees the message.
      const_cast<TsxMessageEvent*>(message)->SetResult(0);
      if (FOnNodePositionChanged)
        FOnNodePositionChanged(this);
      return true;
    }
  if (AEvent->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(AEvent);
    const QString tip = CutTextAt(help->pos());
    // No text, or text that fits, hides any shown tip and ignores the event.
    if (tip.isEmpty()) {
      QToolTip::hideText();
      AEvent->ignore();
    } else {
      // The tip goes when the pointer leaves the cell.
      QToolTip::showText(help->globalPos(), tip, this, NodeRectToDisplayRect(NodeAtPoint(help->pos())));
    }
    return true;
  }
  return TsxZoomableGrid::event(AEvent);
}

QString TsxVisualGrid::CutTextAt(QPoint APos)
{
  auto* node = dynamic_cast<TsxVisualNode*>(NodeAtPoint(APos));
  // Disabled nodes and check nodes never give a tip.
  if (!node || !node->Enabled() || node->ValueType() == TsxNodeValueType::ndvCheck)
    return QString();
  // The text is returned only when it was painted narrower than its whole width, that is, when it
  // was cut.
  return node->PaintedTextWidth() < node->WholeTextWidth() ? node->Text() : QString();
}

void TsxVisualGrid::moveEvent(QMoveEvent* AEvent)
{
  TsxZoomableGrid::moveEvent(AEvent);
  PostPositionChanged();
}

// --- visible range -----------------------------------------------------------------------------

void TsxVisualGrid::SetFirstVisibleRow(int AVisualIndex)
{
  ShowRowAtEdge(AVisualIndex, false);
}

void TsxVisualGrid::SetLastVisibleRow(int AVisualIndex)
{
  ShowRowAtEdge(AVisualIndex, true);
}

void TsxVisualGrid::ShowRowAtEdge(int AVisualIndex, bool ABottomEdge)
{
  // The call does nothing for an index outside the rows or for a row already at the asked edge.
  if (AVisualIndex < 0 || AVisualIndex >= RowCount() ||
      AVisualIndex == (ABottomEdge ? LastPaintedRow() : FirstPaintedRow()))
    return;
  // With no row at visual position 0, the positions are built first so that GetVisualRow can
  // answer.
  if (!GetVisualRow(0))
    UpdateColAndRowPositions();
  TsxCustomRow* row = GetVisualRow(AVisualIndex);
  if (!row) {
    ScrollVert(0);
    return;
  }
  if (ABottomEdge)
    SetPaintedRows(FirstPaintedRow(), AVisualIndex);
  else
    SetPaintedRows(AVisualIndex, LastPaintedRow());
  const QRect bounds = GetRowOuterRect(row);
  // At the bottom edge the row's bottom meets the widget's bottom. For example, a bottom of 500, a
  // client top of 20 and a height of 300 give 220. At the top edge the row's top meets the client
  // area's top.
  ScrollVert(ABottomEdge ? sxGridRect::Bottom(bounds) + GetClientRect().top() - height()
                         : bounds.top() + GetClientRect().top());
  // The reached position is kept as the last navigation position.
  LastUsedNavigatePos().VertScrollPos = VertPosition();
  SetRepaintRequested(true);
  repaint();
}

void TsxVisualGrid::SetFirstVisibleCol(int AVisualIndex)
{
  if (AVisualIndex < 0 || AVisualIndex >= ColCount() || AVisualIndex == FirstPaintedCol())
    return;
  TsxCustomCol* col = GetVisualCol(AVisualIndex);
  if (!col) {
    ScrollHorz(0);
    return;
  }
  SetPaintedCols(AVisualIndex, LastPaintedCol());
  // The column's left edge is measured past the fixed columns on the left, taken relative to the
  // current horizontal position.
  ScrollHorz(GetColOuterRect(col).left() - LeftFixedWidth() - HorzPosition());
  LastUsedNavigatePos().HorzScrollPos = HorzPosition();
  SetRepaintRequested(true);
  repaint();
}

// --- rows going away ---------------------------------------------------------------------------

bool TsxVisualGrid::DoDeleteRow(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  if (!row)
    return false;
  // Children go first, from the last one, each by its current index, since every deletion shifts
  // the indexes. A cleared grid skips this.
  if (!IsCleared())
    if (auto* tree = dynamic_cast<TsxTreeRow*>(row))
      for (int i = tree->ChildRowsCount() - 1; i >= 0; --i)
        if (TsxTreeRow* child = tree->ChildRow(i))
          DeleteRow(child->GetIndex());
  // The row's index is read again because deleting children before it may have moved it.
  const int index = row->GetIndex();
  return index >= 0 && TsxZoomableGrid::DoDeleteRow(index);
}

void TsxVisualGrid::RowDeleted(int AIndex)
{
  if (TsxCustomRow* row = GetRow(AIndex)) {
    // The maps are checked on every look-up and rebuilt when stale: the row only leaves.
    row->SetVisualIndex(-1);
    // Marking the order stale also requests a repaint when the grid can show it.
    SetRowOrderChanged();
  }
  TsxZoomableGrid::RowDeleted(AIndex);
}

void TsxVisualGrid::MoveFocusFromRow(int ACol, int ARow)
{
  TsxZoomableGrid::MoveFocusFromRow(ACol, ARow);
  TsxCustomRow* row = GetRow(ARow);
  if (IsCleared() || !row || row->IsHidden())
    return;
  // A parent row is collapsed before the focus leaves it.
  if (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->HasChildRows())
    tree->SetCollapsed(true);
  TsxCustomRow* next = FRowEnumerator->NextFocusable(row);
  // If there is no next focusable row, or the next one is the row's own child, the previous
  // focusable row is taken instead. If that is the row itself, the row before it is taken.
  if (!next || next->GetParentRow() == row)
    next = FRowEnumerator->PriorFocusable(row);
  if (next == row)
    next = FRowEnumerator->PriorFocusable(next);
  if (next && next != row)
    SetFocusedNode(ACol, next->GetIndex());
}
