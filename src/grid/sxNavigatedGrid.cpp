#include "grid/sxNavigatedGrid.h"

#include "core/sxExceptions.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColumnAutosize.h"
#include "grid/sxTreeRow.h"
#include "platform/sxColor.h"
#include "platform/sxMessageEvent.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
using NBN = TsxVisualNodeButton;
using NBS = TsxVisualNodeButtonState;
using NDT = TsxNodeTypes;
using NFP = TsxNodeContainerFixedPos;
using NIS = TsxNodeInteractiveStates;

constexpr int LongPressureInterval = 900;
constexpr int MaxColWidth = 500;
// The pointer counts as over a column border this close to a node's right edge.
constexpr int BorderGrip = 3;
// A press turns into a drag once the pointer moved further than this.
constexpr int DragThreshold = 5;
// The dragged picture hangs this far up and left of the pointer.
constexpr int DragPointerOffset = 10;
// Auto-scrolling while dragging: the margin at the edges and the step.
constexpr int AutoScrollMargin = 20;
constexpr int AutoScrollStep = 20;
constexpr int DragWindowAlpha = 200;
} // namespace

// The floating, semi-transparent picture of the dragged node. It follows the pointer and
// ends the drag on Escape.
class TsxDragWindow : public QWidget
{
public:
  TsxDragWindow(const QImage& AImage, TColor AColor, std::function<void()> AOnEscape)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FImage(AImage),
      FOnEscape(std::move(AOnEscape))
  {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(DragWindowAlpha / 255.0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, sxColor::ToQColor(AColor));
    setPalette(palette);
    setAutoFillBackground(true);
    resize(AImage.size());
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
  }
  void keyPressEvent(QKeyEvent* AEvent) override
  {
    if (AEvent->key() == Qt::Key_Escape && FOnEscape) {
      AEvent->accept();
      FOnEscape();
      return;
    }
    QWidget::keyPressEvent(AEvent);
  }

private:
  QImage FImage;
  std::function<void()> FOnEscape;
};

TsxNavigatedGrid::TsxNavigatedGrid(QWidget* AParent) : TsxFilteredGrid(AParent)
{
  setMouseTracking(true);
  FLongPressureTimer.setInterval(LongPressureInterval);
  FLongPressureTimer.setSingleShot(true);
  QObject::connect(&FLongPressureTimer, &QTimer::timeout, this, [this] {
    try {
      LongPressureFired();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("TsxNavigatedGrid (LongPressure): "));
    }
  });
}

TsxNavigatedGrid::~TsxNavigatedGrid()
{
  teardown();
}

void TsxNavigatedGrid::init()
{
  TsxFilteredGrid::init();
  FColEnumerator = std::make_unique<TsxVisualGridColsEnumerator>(this);
  FRowEnumerator = CreateRowEnumerator();
}

void TsxNavigatedGrid::teardown()
{
  FLongPressureTimer.stop();
  FDragWindow.reset();
  FDragNode = nullptr;
  TsxFilteredGrid::teardown();
}

QWidget* TsxNavigatedGrid::DragWindow() const
{
  return FDragWindow.get();
}

// --- visual indexes ----------------------------------------------------------------------

template <TsxGridAxis A>
typename TsxGridAxisTraits<A>::VisualItem* TsxNavigatedGrid::VisualItemAt(int AVisualIndex) const
{
  using Axis = TsxGridAxisTraits<A>;
  const std::vector<int>& map = VisualIndexes(A);
  if (AVisualIndex < 0 || AVisualIndex >= static_cast<int>(map.size()))
    return nullptr;
  const int index = map[static_cast<std::size_t>(AVisualIndex)];
  if (index < 0 || index >= Axis::Count(*this))
    return nullptr;
  return dynamic_cast<typename Axis::VisualItem*>(Axis::At(*this, index));
}

TsxVisualCol* TsxNavigatedGrid::VisualColAt(int AVisualIndex) const
{
  return VisualItemAt<TsxGridAxis::Cols>(AVisualIndex);
}

TsxVisualRow* TsxNavigatedGrid::VisualRowAt(int AVisualIndex) const
{
  return VisualItemAt<TsxGridAxis::Rows>(AVisualIndex);
}

template <TsxGridAxis A>
typename TsxGridAxisTraits<A>::VisualItem* TsxNavigatedGrid::GetVisualItem(int AVisualIndex)
{
  using Axis = TsxGridAxisTraits<A>;
  const auto matches = [&](typename Axis::VisualItem* AItem) {
    return AItem && AItem->VisualIndex() == AVisualIndex &&
           AItem->GetIndex() == VisualIndexes(A)[static_cast<std::size_t>(AVisualIndex)];
  };
  if (!Axis::OrderChanged(*this) || PositionsUpdating()) {
    typename Axis::VisualItem* item = VisualItemAt<A>(AVisualIndex);
    if (!item || matches(item))
      return item;
    if (PositionsUpdating())
      return nullptr; // not placed yet in the layout that runs now
  }
  // The stored positions are stale: lay the axis out again and look once more.
  Axis::SetOrderChanged(*this);
  {
    TsxItemsLockGuard lock(*this);
    TsxPositionsUpdateGuard placing(*this);
    Axis::UpdatePositions(*this);
  }
  typename Axis::VisualItem* item = VisualItemAt<A>(AVisualIndex);
  return matches(item) ? item : nullptr;
}

// The scrolling layers look containers up along either axis.
template TsxVisualCol* TsxNavigatedGrid::GetVisualItem<TsxGridAxis::Cols>(int);
template TsxVisualRow* TsxNavigatedGrid::GetVisualItem<TsxGridAxis::Rows>(int);

TsxVisualCol* TsxNavigatedGrid::GetVisualCol(int AVisualIndex)
{
  return GetVisualItem<TsxGridAxis::Cols>(AVisualIndex);
}

TsxVisualRow* TsxNavigatedGrid::GetVisualRow(int AVisualIndex)
{
  return GetVisualItem<TsxGridAxis::Rows>(AVisualIndex);
}

TsxVisualNode* TsxNavigatedGrid::GetVisualNodes(int AVisualColIndex, int AVisualRowIndex)
{
  TsxVisualCol* col = GetVisualCol(AVisualColIndex);
  TsxVisualRow* row = col ? GetVisualRow(AVisualRowIndex) : nullptr;
  if (!col || !row)
    return nullptr;
  return dynamic_cast<TsxVisualNode*>(row->GetNode(col->GetIndex()));
}

TsxCustomNode* TsxNavigatedGrid::GetVisualNode(int AVisualColIndex, int AVisualRowIndex)
{
  return GetVisualNodes(AVisualColIndex, AVisualRowIndex);
}

template <TsxGridAxis A>
void TsxNavigatedGrid::RebuildVisualIndexes()
{
  using Axis = TsxGridAxisTraits<A>;
  const int count = Axis::Count(*this);
  std::vector<int>& map = VisualIndexMap(A);
  map.assign(static_cast<std::size_t>(count), -1);
  int last = -1;
  for (int i = 0; i < count; ++i) {
    typename Axis::Item* item = Axis::At(*this, i);
    const int visual = item ? item->VisualIndex() : -1;
    if (visual >= 0 && visual < count) {
      map[static_cast<std::size_t>(visual)] = i;
      last = std::max(last, visual);
    }
  }
  map.resize(static_cast<std::size_t>(last + 1));
}

void TsxNavigatedGrid::RebuildVisualColIndexes()
{
  RebuildVisualIndexes<TsxGridAxis::Cols>();
}

void TsxNavigatedGrid::RebuildVisualRowIndexes()
{
  RebuildVisualIndexes<TsxGridAxis::Rows>();
}

template <TsxGridAxis A>
void TsxNavigatedGrid::PlaceInListOrder()
{
  using Axis = TsxGridAxisTraits<A>;
  int visual = 0;
  int at = 0;
  // A container left out has no visual index; one that is only hidden (under a collapsed
  // group, still being made) keeps its index, as the visual grid's layout gives it, but
  // takes no room.
  const auto place = [&](typename Axis::Item* AItem) {
    if (Axis::LeftOut(AItem)) {
      AItem->SetVisualIndex(-1);
      return;
    }
    AItem->SetVisualIndex(visual++);
    if (AItem->IsHidden())
      return;
    Axis::SetStart(AItem, at);
    at += Axis::Length(AItem);
  };
  // The containers fixed at the first position in their fixed list's order, then every
  // container without a fixed position; the rest take no visual index.
  if (typename Axis::FixedList* fixed = Axis::Fixed(*this))
    for (int i = 0; i < fixed->Count(); ++i)
      if (typename Axis::Item* item = Axis::FixedAt(fixed, i); item && item->FixedPosition() == NFP::nfpFirst)
        place(item);
  SetFixedSize(Axis::FixedEdge, at);
  for (int i = 0; i < Axis::Count(*this); ++i) {
    typename Axis::Item* item = Axis::At(*this, i);
    if (!item)
      continue;
    if (item->FixedPosition() == NFP::nfpNone)
      place(item);
    else if (item->FixedPosition() != NFP::nfpFirst)
      item->SetVisualIndex(-1);
  }
  Axis::SetGridLength(*this, at);
  Axis::SetOrderApplyed(*this);
  RebuildVisualIndexes<A>();
}

void TsxNavigatedGrid::UpdateColPositions()
{
  PlaceInListOrder<TsxGridAxis::Cols>();
}

void TsxNavigatedGrid::UpdateRowPositions()
{
  DropRowHitMap();
  PlaceInListOrder<TsxGridAxis::Rows>();
  FRowHitMapArmed = true;
}

void TsxNavigatedGrid::DropRowHitMap()
{
  FRowHitMapArmed = FRowHitMapBuilt = false;
  FHitRowIndex.clear();
  FHitMaxBottom.clear();
  FHitMinTop.clear();
  FHitLooseRows.clear();
}

void TsxNavigatedGrid::BuildRowHitMap()
{
  const std::vector<int>& map = VisualIndexes(TsxGridAxis::Rows);
  const std::size_t placed = map.size();
  FHitRowIndex.clear();
  FHitMaxBottom.clear();
  FHitMinTop.clear();
  FHitLooseRows.clear();
  FHitRowIndex.reserve(placed);
  FHitMaxBottom.reserve(placed);
  FHitMinTop.reserve(placed);
  int maxBottom = std::numeric_limits<int>::min();
  for (std::size_t v = 0; v < placed; ++v) {
    const int index = map[v];
    TsxCustomRow* row = GetRow(index);
    if (!row || row->VisualIndex() != static_cast<int>(v) || row->IsHidden())
      continue; // a hidden row holds no point
    const QRect R = GetRowOuterRect(row);
    maxBottom = std::max(maxBottom, R.y() + R.height());
    FHitRowIndex.push_back(index);
    FHitMaxBottom.push_back(maxBottom);
    FHitMinTop.push_back(R.top() - GetRenderSize(row->FixedIndentY()));
  }
  for (int i = static_cast<int>(FHitMinTop.size()) - 2; i >= 0; --i)
    FHitMinTop[static_cast<std::size_t>(i)] =
      std::min(FHitMinTop[static_cast<std::size_t>(i)], FHitMinTop[static_cast<std::size_t>(i) + 1]);
  // Rows shown but not placed (fixed at the bottom, fixed under a parent) keep whatever
  // place they had; the scan meets them there, and so does the look-up.
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || !row->Visible() || row->IsHidden())
      continue;
    const int v = row->VisualIndex();
    if (v < 0 || v >= static_cast<int>(placed) || map[static_cast<std::size_t>(v)] != r)
      FHitLooseRows.push_back(r);
  }
  FRowHitMapBuilt = true;
}

TsxCustomRow* TsxNavigatedGrid::RowAtPos(int Y)
{
  if (!FRowHitMapArmed || RowCount() == 0 || RowOrderChanged() || IsReloaded() || PositionsUpdating())
    return TsxFilteredGrid::RowAtPos(Y);
  if (!FRowHitMapBuilt)
    BuildRowHitMap();
  if (Y > FixedSize(Qt::TopEdge))
    Y -= FixedSize(Qt::TopEdge) + GetClientRect().top();
  // The scan's rule: the first row in list order, shown, whose outer rectangle (grown up by
  // its indent) holds Y.
  int found = -1;
  const auto consider = [&](int AIndex) {
    if (found >= 0 && AIndex >= found)
      return;
    TsxCustomRow* row = GetRow(AIndex);
    if (!row || !row->Visible() || row->IsHidden())
      return;
    const QRect R = GetRowOuterRect(row);
    if (Y >= R.top() - GetRenderSize(row->FixedIndentY()) && Y < R.y() + R.height())
      found = AIndex;
  };
  for (const int index : FHitLooseRows)
    consider(index);
  // Every row before the first whose running bottom passes Y ends above it; from there on,
  // no row starts at or above Y once the smallest top still to come lies below it.
  for (auto i = static_cast<std::size_t>(std::upper_bound(FHitMaxBottom.begin(), FHitMaxBottom.end(), Y) -
                                         FHitMaxBottom.begin());
       i < FHitRowIndex.size() && FHitMinTop[i] <= Y; ++i)
    consider(FHitRowIndex[i]);
  return found >= 0 ? GetRow(found) : nullptr;
}

// --- the layer's operations ---------------------------------------------------------------

void TsxNavigatedGrid::PaintDragImage(TsxVisualNode* ANode, QPainter* ACanvas, const QRect& /*ARect*/)
{
  if (ANode)
    ANode->PaintTo(ACanvas, 0, 0, TsxNodeBorderPaintKind::bpkSimpleRect);
}

bool TsxNavigatedGrid::ResizeCol(TsxCustomCol* ACol, int ANewSize)
{
  if (!ACol)
    return false;
  if (ANewSize > MaxColWidth)
    ANewSize = MaxColWidth;
  if (ANewSize == ACol->Width())
    return true;
  if (!ACol->CanResize(ANewSize))
    return false;
  TsxUpdateGuard update(*this);
  ACol->SetWidth(ANewSize);
  return true;
}

bool TsxNavigatedGrid::CanFocusNode(TsxCustomNode* ANode)
{
  return ANode && ANode->Enabled() && !ANode->NodeType().Contains(NDT::ndtHeader);
}

bool TsxNavigatedGrid::CanDropNodeAt(int ACol, int ARow)
{
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount() || !FDragNode)
    return false;
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* row = GetRow(ARow);
  if (!col || !row || col->IsHeader() || row->IsHeader())
    return false;
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  return node && node->Enabled() && node->Visible();
}

void TsxNavigatedGrid::DragDropNode(TsxCustomNode* ASrcNode, TsxCustomNode* ADstNode)
{
  auto* src = dynamic_cast<TsxVisualNode*>(ASrcNode);
  auto* dst = dynamic_cast<TsxVisualNode*>(ADstNode);
  if (src && dst && FOnDragDropNode)
    FOnDragDropNode(this, src, dst);
}

TsxDragStatus TsxNavigatedGrid::GetDragStatus() const
{
  return FIsDragging ? TsxDragStatus::dgsDragging : TsxDragStatus::dgsNone;
}

TsxNodeType TsxNavigatedGrid::GetNodesType(int ACol, int ARow)
{
  TsxNodeType result = TsxFilteredGrid::GetNodesType(ACol, ARow);
  // A drop rule reads what the cells are (a header, an editable node), and that reading comes
  // back here: while a drop is weighed every cell answers its type without the drag's mark.
  if (FIsDragging && !FWeighingDrop) {
    const QScopedValueRollback<bool> weighing(FWeighingDrop, true);
    if (CanDropNodeAt(ACol, ARow))
      result.Include(NDT::ndtDragnDropTarget);
  }
  return result;
}

QRect TsxNavigatedGrid::NodeDisplayRect(TsxCustomNode* ANode)
{
  TsxCustomCol* col = ANode ? ANode->Col() : nullptr;
  TsxCustomRow* row = ANode ? ANode->Row() : nullptr;
  if (!col || !row)
    return QRect();
  const QRect colRect = GetColOuterRect(col);
  const QRect rowRect = GetRowOuterRect(row);
  return QRect(colRect.left(), rowRect.top(), colRect.width(), rowRect.height());
}

// --- clicks --------------------------------------------------------------------------------

void TsxNavigatedGrid::NodeButtonClick(int ACol, int ARow, Qt::MouseButton /*AMouseButton*/,
                                       TsxVisualNodeButton AButton)
{
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (!node)
    return;
  const NBS state = node->GetButtonStates(AButton) == NBS::nbsOff ? NBS::nbsOn : NBS::nbsOff;
  node->SetButtonStates(AButton, state);
  if (AButton == NBN::nbnExpand) {
    if (auto* row = dynamic_cast<TsxTreeRow*>(GetRow(ARow)))
      row->SetCollapsed(state == NBS::nbsOff);
  } else if (AButton == NBN::nbnMenu) {
    // The menu opens after the click has been handled.
    sxMessages::PostMessage(this, sxGridMessages::WM_SX_NODE_CONTEXT_MENU, ACol, ARow);
  }
}

void TsxNavigatedGrid::NodeTextLinkClick(int ACol, int ARow, Qt::MouseButton AMouseButton, int ATextLinkIndex,
                                         const QString& ATextLink)
{
  if (FOnNodeTextLinkClick)
    FOnNodeTextLinkClick(this, ACol, ARow, ATextLink, ATextLinkIndex, AMouseButton);
}

void TsxNavigatedGrid::DoDblClick(QObject* ASender)
{
  if (!FCanBeginResizeCol)
    TsxFilteredGrid::DoDblClick(ASender);
}

void TsxNavigatedGrid::ClearGridStep()
{
  EndDrag();
  DropRowHitMap();
  TsxFilteredGrid::ClearGridStep();
}

void TsxNavigatedGrid::ResetItemLists()
{
  DropRowHitMap();
  TsxFilteredGrid::ResetItemLists();
}

bool TsxNavigatedGrid::DoDeleteRow(int AIndex)
{
  DropRowHitMap(); // the map holds list indexes
  return TsxFilteredGrid::DoDeleteRow(AIndex);
}

void TsxNavigatedGrid::RowRemoving(int AIndex)
{
  // A drag holds its node: when the node's row (or a row above it) goes, so does the drag.
  if (TsxCustomRow* row = GetRow(AIndex); FDragNode && row)
    for (const TsxCustomRow* r = FDragNode->Row(); r; r = r->GetParentRow())
      if (r == row) {
        EndDrag();
        break;
      }
  TsxFilteredGrid::RowRemoving(AIndex);
}

void TsxNavigatedGrid::ColRemoving(int AIndex)
{
  if (FDragNode && FDragNode->ColIndex() == AIndex)
    EndDrag();
  TsxFilteredGrid::ColRemoving(AIndex);
}

int TsxNavigatedGrid::AddRow(TsxCustomRow* ARow)
{
  DropRowHitMap();
  return TsxFilteredGrid::AddRow(ARow);
}

// --- keyboard ------------------------------------------------------------------------------

bool TsxNavigatedGrid::KeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
  FLongPressureTimer.stop();
  return TsxFilteredGrid::KeyDown(AKey, AShift);
}

void TsxNavigatedGrid::keyPressEvent(QKeyEvent* AEvent)
{
  FLongPressureTimer.stop();
  if (AEvent->key() == Qt::Key_Escape && FIsDragging) {
    EndDrag();
    AEvent->accept();
    return;
  }
  // Shift+F10 asks for the focused node's menu as the menu key does (the window system turns
  // the menu key alone into a context-menu request).
  if (AEvent->key() == Qt::Key_F10 && (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
    AEvent->accept();
    const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, mapToGlobal(at), AEvent->modifiers());
    QCoreApplication::sendEvent(this, &request);
    return;
  }
  TsxFilteredGrid::keyPressEvent(AEvent);
}

QVariant TsxNavigatedGrid::inputMethodQuery(Qt::InputMethodQuery AQuery) const
{
  if (AQuery == Qt::ImCursorRectangle)
    if (TsxCustomNode* node = FocusedNode()) {
      // The display rectangle is worked out from the layout the grid keeps; asking changes nothing.
      const QRect rect = const_cast<TsxNavigatedGrid*>(this)->NodeDisplayRect(node);
      if (!rect.isEmpty())
        return rect;
    }
  return TsxFilteredGrid::inputMethodQuery(AQuery);
}

// --- mouse ---------------------------------------------------------------------------------

void TsxNavigatedGrid::SetGridCursor(Qt::CursorShape AShape)
{
  if (AShape == Qt::ArrowCursor)
    unsetCursor();
  else
    setCursor(AShape);
}

void TsxNavigatedGrid::mousePressEvent(QMouseEvent* AEvent)
{
  TsxFilteredGrid::mousePressEvent(AEvent);
  MouseDown(AEvent->button(), false, AEvent->position().toPoint());
}

void TsxNavigatedGrid::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  // The release of the first click ended any border state: find it again.
  if (!FIsResizingColumn && !FIsDragging)
    Hover(pos);
  const bool onBorder = FCanBeginResizeCol;
  MouseDown(AEvent->button(), true, pos);
  // A double click on a column border only autosizes the column.
  if (!onBorder)
    DoDblClick(this);
  AEvent->accept();
}

void TsxNavigatedGrid::MouseDown(Qt::MouseButton AButton, bool ADouble, QPoint APos)
{
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  FCanBeginDrag = false;

  // 1. A double click on a column border autosizes the column.
  if (ADouble && FCanBeginResizeCol) {
    if (AButton == Qt::LeftButton && FResizeColData.Col) {
      TsxItemsLockGuard lock(*this);
      TsxCustomNode* node = NodeAtPos(APos.x(), APos.y());
      TsxCustomRow* row = node ? node->Row() : nullptr;
      const bool withFixed = row && row->FixedPosition() == NFP::nfpFirst;
      sxColumnAutosize::Fit(FResizeColData.Col, withFixed);
    }
    ResetResizeState();
    return;
  }
  // 2. A press on a column border starts resizing the column left of the pointer.
  if (cursor().shape() == Qt::SplitHCursor && !FIsResizingColumn) {
    TsxCustomNode* left = NodeAtPos(APos.x() - 4, APos.y());
    TsxCustomCol* col = left ? left->Col() : nullptr;
    if (col) {
      FIsResizingColumn = true;
      FResizeColData.Col = col;
      FResizeColData.X = FResizeColData.LastX = APos.x();
      FResizeColData.LastRealSize = 0;
    }
    return;
  }
  // 3. Otherwise the node under the pointer.
  TsxCustomNode* node = NodeAtPos(APos.x(), APos.y());
  if (!node)
    return;
  auto* visual = dynamic_cast<TsxVisualNode*>(node);
  // 4. A node button.
  NBN button = NBN::nbnUnknown;
  if (AButton == Qt::LeftButton && !node->Buttons().IsEmpty()) {
    button = visual ? visual->ButtonAtPos(APos) : NBN::nbnUnknown;
    if (button != NBN::nbnUnknown) {
      const int col = node->ColIndex();
      const int row = node->RowIndex();
      NodeButtonClick(col, row, AButton, button);
      if (FOnNodeButtonClick)
        FOnNodeButtonClick(this, col, row, button, AButton);
    }
  }
  // 5. A text link (never with the right button).
  bool linkHit = false;
  if (button == NBN::nbnUnknown && AButton != Qt::RightButton) {
    auto* focusOn = dynamic_cast<TsxVisualNode*>(node->FocusOnNode());
    if (focusOn && focusOn->HasTextLinks()) {
      int index = -1;
      const QString link = focusOn->TextLinks()->TextLinkAtPos(APos, index);
      if (index >= 0) {
        linkHit = true;
        NodeTextLinkClick(focusOn->ColIndex(), focusOn->RowIndex(), AButton, index, link);
      }
    }
  }
  if (button != NBN::nbnUnknown || linkHit)
    return;
  // 6. Otherwise the node takes the focus.
  if (node->Row() && node->Col())
    node->SetState(node->State() + TsxNodeInteractiveState{NIS::nisFocused});
  // 7. A double click activates the focused node.
  TsxCustomNode* focused = FocusedNode();
  if (ADouble && focused && focused == node->FocusOnNode()) {
    FCanBeginDrag = false;
    if (AButton == Qt::LeftButton)
      ActivateFocusedNode();
    return;
  }
  // 8. A press that may start a drag or a long press. The long press lists what a cell is made
  // of, so it is offered on every node that takes the focus, also where nothing can be dragged.
  const bool focusable = CanFocusNode(focused);
  FCanBeginDrag = FDraggingEnabled && focusable;
  if (FCanBeginDrag) {
    FDragNode = dynamic_cast<TsxVisualNode*>(focused);
    FDragStartPt = mapToGlobal(QPoint(APos.x() - DragPointerOffset, APos.y() - DragPointerOffset));
  }
  if (focusable && AButton == Qt::LeftButton)
    FLongPressureTimer.start();
}

void TsxNavigatedGrid::LongPressureFired()
{
  FLongPressureTimer.stop();
  TsxCustomNode* focused = FocusedNode();
  if (FOnNodeLongPressure && focused)
    FOnNodeLongPressure(this, focused->ColIndex(), focused->RowIndex());
  FCanBeginDrag = false;
}

void TsxNavigatedGrid::mouseMoveEvent(QMouseEvent* AEvent)
{
  TsxFilteredGrid::mouseMoveEvent(AEvent);
  const QPoint pos = AEvent->position().toPoint();
  if (FIsResizingColumn) {
    ContinueResize(pos.x());
    return;
  }
  if (AEvent->buttons().testFlag(Qt::LeftButton) && (FCanBeginDrag || FIsDragging) && FDragNode) {
    ContinueDrag(pos);
    return;
  }
  Hover(pos);
}

void TsxNavigatedGrid::Hover(QPoint APos)
{
  TsxCustomNode* node = NodeAtPos(APos.x(), APos.y());
  if (!node) {
    SetMouseOverNode(-1, -1);
    FCanBeginResizeCol = false;
    SetGridCursor(Qt::ArrowCursor);
    return;
  }
  TsxCustomNode* focusOn = node->FocusOnNode();
  if (focusOn->Row() && focusOn->Col())
    focusOn->SetState(focusOn->State() + TsxNodeInteractiveState{NIS::nisMouseOver});
  const QRect display = NodeDisplayRect(focusOn);
  const int right = display.left() + display.width();
  if (FResizeColumnsEnabled && !display.isEmpty() && std::abs(right - APos.x()) < BorderGrip) {
    FResizeColData.Col = focusOn->Col();
    FCanBeginResizeCol = true;
    SetGridCursor(Qt::SplitHCursor);
    return;
  }
  if (cursor().shape() == Qt::SplitHCursor)
    SetGridCursor(Qt::ArrowCursor);
  FCanBeginResizeCol = false;
  auto* visual = dynamic_cast<TsxVisualNode*>(focusOn);
  bool overActive = visual && visual->ButtonAtPos(APos) != NBN::nbnUnknown;
  if (!overActive && visual && visual->HasTextLinks())
    overActive = visual->TextLinks()->TextLinkIndexAtPos(APos) >= 0;
  if (overActive)
    SetGridCursor(Qt::PointingHandCursor);
  else if (cursor().shape() == Qt::PointingHandCursor)
    SetGridCursor(Qt::ArrowCursor);
}

void TsxNavigatedGrid::ContinueDrag(QPoint APos)
{
  const QPoint p = mapToGlobal(QPoint(APos.x() - DragPointerOffset, APos.y() - DragPointerOffset));
  if (!FIsDragging) {
    FCanBeginDrag = FDraggingEnabled;
    if (!FDraggingEnabled)
      return;
    if (std::abs(p.x() - FDragStartPt.x()) <= DragThreshold && std::abs(p.y() - FDragStartPt.y()) <= DragThreshold)
      return;
    FLongPressureTimer.stop();
    const QRect R = NodeDisplayRect(FDragNode);
    FDraggedImage = QImage(std::max(1, R.width()), std::max(1, R.height()), QImage::Format_ARGB32_Premultiplied);
    FDraggedImage.fill(sxColor::ToQColor(FDragNode->Color()));
    {
      QPainter painter(&FDraggedImage);
      PaintDragImage(FDragNode, &painter, QRect(QPoint(0, 0), FDraggedImage.size()));
    }
    FDragNode->SetChanged();
    // From now on the offset from the pointer point to the window's place.
    FDragStartPt = mapToGlobal(R.topLeft()) - FDragStartPt;
    FDragWindow = std::make_unique<TsxDragWindow>(FDraggedImage, FDragNode->Color(), [this] { EndDrag(); });
    FDragWindow->move(p + FDragStartPt);
    FDragWindow->show();
    FIsDragging = true;
    FullRepaint();
    return;
  }
  if (FDragWindow)
    FDragWindow->move(p + FDragStartPt);
  // Scroll when the pointer nears an edge of the scrolling area.
  if (p.x() > mapToGlobal(QPoint(width() - AutoScrollMargin, 0)).x())
    ScrollHorz(AutoScrollStep);
  else if (p.x() < mapToGlobal(QPoint(FixedSize(Qt::LeftEdge) + AutoScrollMargin, 0)).x())
    ScrollHorz(-AutoScrollStep);
  if (p.y() > mapToGlobal(QPoint(0, height() - AutoScrollMargin)).y())
    ScrollVert(AutoScrollStep);
  else if (p.y() < mapToGlobal(QPoint(0, FixedSize(Qt::TopEdge) + AutoScrollMargin)).y())
    ScrollVert(-AutoScrollStep);
}

void TsxNavigatedGrid::EndDrag(TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode)
{
  const bool wasDragging = FIsDragging;
  FIsDragging = false;
  FCanBeginDrag = false;
  FLongPressureTimer.stop();
  FDragNode = nullptr;
  if (FDragWindow) {
    // The window may be handling the Escape that ends the drag: it goes once that is done.
    TsxDragWindow* window = FDragWindow.release();
    window->hide();
    window->deleteLater();
  }
  FDraggedImage = QImage();
  if (wasDragging && !IsNonInteractive())
    FullRepaint();
  if (ASrcNode && ADstNode)
    DragDropNode(ASrcNode, ADstNode);
}

void TsxNavigatedGrid::ContinueResize(int X)
{
  if (X == FResizeColData.X || !FResizeColData.Col)
    return;
  std::unique_lock<std::mutex> lock(FResizingCol, std::try_to_lock);
  if (!lock.owns_lock())
    return;
  const int d = X - FResizeColData.LastX;
  FResizeColData.LastRealSize += RealSizeOf(d);
  FResizeColData.LastX = X;
  // A shrink is applied one unit late; only a negative step is corrected, so that a
  // pointer moving left never widens the column.
  int n = static_cast<int>(std::trunc(FResizeColData.LastRealSize));
  if (n < 0)
    n += 1;
  if (n != 0 && ResizeCol(FResizeColData.Col, FResizeColData.Col->Width() + n)) {
    FResizeColData.X = X;
    FResizeColData.LastRealSize -= n;
  }
}

void TsxNavigatedGrid::ResetResizeState()
{
  FResizeColData.X = -1;
  FResizeColData.LastX = 0;
  FResizeColData.LastRealSize = 0;
  FIsResizingColumn = false;
  FIsDragging = false;
  FCanBeginDrag = false;
  FCanBeginResizeCol = false;
  if (cursor().shape() == Qt::SplitHCursor)
    SetGridCursor(Qt::ArrowCursor);
  if (!IsUpdated())
    GridResized();
}

void TsxNavigatedGrid::mouseReleaseEvent(QMouseEvent* AEvent)
{
  FLongPressureTimer.stop();
  TsxFilteredGrid::mouseReleaseEvent(AEvent);
  if (FIsResizingColumn) {
    ResetResizeState();
    return;
  }
  if (FIsDragging) {
    const QPoint pos = AEvent->position().toPoint();
    // The rows and columns go on past the grid's edges, out of sight: a drag let go outside
    // the grid (over another tab, the status bar, another window) ends without a drop.
    TsxCustomNode* target = rect().contains(pos) ? NodeAtPos(pos.x(), pos.y()) : nullptr;
    if (target && !GetNodesType(target->ColIndex(), target->RowIndex()).Contains(NDT::ndtDragnDropTarget))
      target = nullptr;
    EndDrag(FDragNode, dynamic_cast<TsxVisualNode*>(target));
    return;
  }
  FCanBeginDrag = false;
}

void TsxNavigatedGrid::leaveEvent(QEvent* AEvent)
{
  TsxFilteredGrid::leaveEvent(AEvent);
  if (FIsResizingColumn)
    ResetResizeState();
  if (FIsDragging)
    EndDrag();
}

// --- context menu --------------------------------------------------------------------------

int TsxNavigatedGrid::ContextMenuMessage(int ACol, int ARow)
{
  bool processed = false;
  if (FNodeContextMenuPopup)
    FNodeContextMenuPopup(this, ACol, ARow, processed);
  return processed ? 1 : 0;
}

void TsxNavigatedGrid::contextMenuEvent(QContextMenuEvent* AEvent)
{
  FLongPressureTimer.stop();
  if (LoadingCount() > 0 || GridState().Contains(TsxGridStates::gsDestroying) || IsLoadingOrDestroying())
    return;
  const TsxContextMenuSource source = sxContextMenuPlacement::SourceOf(AEvent->reason());
  TsxCustomNode* node = source == TsxContextMenuSource::Keyboard
                          ? FocusedNode()
                          : NodeAtPos(AEvent->pos().x(), AEvent->pos().y());
  if (node && source == TsxContextMenuSource::Keyboard) {
    // The user may have scrolled the focused node away: it comes back into view, so that the
    // menu opens under the node it is about, on the grid.
    ScrollIntoView(node->ColIndex(), node->RowIndex());
    UpdateColAndRowPositions();
  }
  std::intptr_t result = 0;
  if (node) {
    // The menu's owner places the menu by what asked for it, while the request runs.
    const QScopedValueRollback<TsxContextMenuSource> scope(FContextMenuSource, source);
    result = sxMessages::SendMessage(this, sxGridMessages::WM_SX_NODE_CONTEXT_MENU, node->ColIndex(), node->RowIndex());
  }
  AEvent->accept();
  if (result == 0 && FPopupMenu) {
    const QRect rect = node ? NodeDisplayRect(node) : QRect();
    const QRect item = rect.isEmpty() ? QRect() : QRect(mapToGlobal(rect.topLeft()), rect.size());
    FPopupMenu->popup(sxContextMenuPlacement::ContextMenuPoint(source, item, true, AEvent->globalPos()));
  }
}

bool TsxNavigatedGrid::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent)) {
    if (message->Msg() == sxGridMessages::WM_SX_NODE_CONTEXT_MENU) {
      const int result = ContextMenuMessage(static_cast<int>(message->WParam()), static_cast<int>(message->LParam()));
      const_cast<TsxMessageEvent*>(message)->SetResult(result);
      return true;
    }
  }
  return TsxFilteredGrid::event(AEvent);
}
