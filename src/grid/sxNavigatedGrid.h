#pragma once
// The grid layer that turns mouse and keyboard input into grid actions: hover feedback,
// clicks on node buttons and text links, the long press, the node context menu, dragging a
// node onto another node, and resizing columns with the mouse (a double click on a column
// border autosizes it). It also maps visual (displayed) indexes to rows and columns and
// owns the row and column enumerators.

#include "core/sxCommonTypes.h"
#include "grid/sxContextMenuPlacement.h"
#include "grid/sxFilteredGrid.h"
#include "grid/sxGridAxisTraits.h"
#include "grid/sxNodeContainersEnumerator.h"
#include "grid/sxVisualNode.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QMenu;
class TsxVisualRow;
class TsxDragWindow;

using TsxOnDragDropNodeEvent = std::function<void(QObject* ASender, TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode)>;
using TsxOnNodeButtonClickEvent =
  std::function<void(QObject* ASender, int ACol, int ARow, TsxVisualNodeButton AButton, Qt::MouseButton AMouseButton)>;
using TsxOnNodeTextLinkClickEvent = std::function<void(QObject* ASender, int ACol, int ARow, const QString& ATextLink,
                                                       int ATextLinkIndex, Qt::MouseButton AMouseButton)>;
using TsxOnNodeMsgEvent = std::function<void(QObject* ASender, int ACol, int ARow, bool& AProcessed)>;
using TsxOnNodeLongPressureEvent = std::function<void(QObject* ASender, int ACol, int ARow)>;

namespace sxGridMessages {
// Opens the context menu of the node at (WParam column, LParam row); answers 1 when shown.
constexpr quint32 WM_SX_NODE_CONTEXT_MENU = 0x065B;
} // namespace sxGridMessages

// The column being resized with the mouse.
struct TsxResizeColData
{
  TsxCustomCol* Col = nullptr;
  int X = -1;              // pointer X of the last applied width change; -1 when idle
  double LastRealSize = 0; // width change in unzoomed units not yet applied
  int LastX = 0;           // pointer X of the last mouse move
};

struct TsxVisualGridNavigatePos
{
  int LeftCol = -1;
  int TopRow = -1;
  int HorzScrollPos = 0;
  int VertScrollPos = 0;
  int FocusedCol = -1;
  int FocusedRow = -1;
};

class TsxNavigatedGrid : public TsxFilteredGrid
{
public:
  explicit TsxNavigatedGrid(QWidget* AParent = nullptr);
  ~TsxNavigatedGrid() override;

  const char* className() const override { return "TsxNavigatedGrid"; }
  void init() override;
  void teardown() override;

  // --- visual indexes ---
  // The column (row) shown at a visual index; null outside the map. A stale map is
  // rebuilt once before giving up.
  template <TsxGridAxis A>
  typename TsxGridAxisTraits<A>::VisualItem* GetVisualItem(int AVisualIndex);
  TsxVisualCol* GetVisualCol(int AVisualIndex);
  TsxVisualRow* GetVisualRow(int AVisualIndex);
  TsxVisualNode* GetVisualNodes(int AVisualColIndex, int AVisualRowIndex);
  TsxCustomNode* GetVisualNode(int AVisualColIndex, int AVisualRowIndex) override;
  // Rebuilds the maps from the containers' visual indexes.
  void RebuildVisualColIndexes();
  void RebuildVisualRowIndexes();
  // Takes a ready map: the list index of the row shown at each visual index.
  void AssignVisualRowIndexes(std::vector<int>&& AIndexes) { VisualIndexMap(TsxGridAxis::Rows) = std::move(AIndexes); }
  // The row the map holds at a visual index, as the map stands (never lays out again).
  TsxVisualRow* VisualRowAt(int AVisualIndex) const;
  // Visual index -> list index along an axis.
  const std::vector<int>& VisualIndexes(TsxGridAxis AAxis) const { return FVisualIndexes[sxAxisSlot(AAxis)]; }
  const std::vector<int>& VisualColIndexes() const { return VisualIndexes(TsxGridAxis::Cols); }
  const std::vector<int>& VisualRowIndexes() const { return VisualIndexes(TsxGridAxis::Rows); }
  // Plain layout in list order, fixed containers first, which the visual grid replaces
  // with its own: visual indexes of the shown containers, their places and the maps.
  void UpdateColPositions() override;
  void UpdateRowPositions() override;
  TsxVisualGridNavigatePos& LastUsedNavigatePos() { return FLastUsedNavigatePos; }
  // The row under a point, as the scan over every row answers it, searched among the rows
  // this layer's layout placed (every mouse move asks).
  TsxCustomRow* RowAtPos(int Y) override;
  int AddRow(TsxCustomRow* ARow) override;

  // --- enumerators ---
  TsxVisualGridColsEnumerator* GetColEnumerator() const override { return FColEnumerator.get(); }
  TsxCustomNodeContainersEnumerator* GetRowEnumerator() const override { return FRowEnumerator.get(); }
  // The row enumerator of the grid's class; none at this layer.
  virtual std::unique_ptr<TsxCustomNodeContainersEnumerator> CreateRowEnumerator() { return nullptr; }

  // --- the layer's operations ---
  virtual void PaintDragImage(TsxVisualNode* ANode, QPainter* ACanvas, const QRect& ARect);
  // Sets a column's width (at most 500; the column may refuse or adjust it).
  virtual bool ResizeCol(TsxCustomCol* ACol, int ANewSize);
  virtual bool CanFocusNode(TsxCustomNode* ANode);
  virtual bool CanDropNodeAt(int ACol, int ARow);
  virtual void DragDropNode(TsxCustomNode* ASrcNode, TsxCustomNode* ADstNode);
  TsxDragStatus GetDragStatus() const override;
  TsxNodeType GetNodesType(int ACol, int ARow) override;
  // Where a node shows on the control (the scrolling layers move it).
  virtual QRect NodeDisplayRect(TsxCustomNode* ANode);
  // The unzoomed length of a pointer movement (the zooming layer scales it).
  virtual double RealSizeOf(int ALength) { return GetRealSize(ALength); }
  // Ends a running drag; with a target the drop runs.
  void EndDrag(TsxVisualNode* ASrcNode = nullptr, TsxVisualNode* ADstNode = nullptr);

  // --- state ---
  bool IsDragging() const { return FIsDragging; }
  bool CanBeginDrag() const { return FCanBeginDrag; }
  bool IsResizingColumn() const { return FIsResizingColumn; }
  bool CanBeginResizeCol() const { return FCanBeginResizeCol; }
  const TsxResizeColData& ResizeColData() const { return FResizeColData; }
  TsxVisualNode* DragNode() const { return FDragNode; }
  QWidget* DragWindow() const;
  const QTimer& LongPressureTimer() const { return FLongPressureTimer; }

  // --- properties and events ---
  bool DraggingEnabled() const { return FDraggingEnabled; }
  void SetDraggingEnabled(bool AValue) { FDraggingEnabled = AValue; }
  bool ResizeColumnsEnabled() const { return FResizeColumnsEnabled; }
  void SetResizeColumnsEnabled(bool AValue) { FResizeColumnsEnabled = AValue; }
  void SetPopupMenu(QMenu* AValue) { FPopupMenu = AValue; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetOnDragDropNode(const TsxOnDragDropNodeEvent& AValue) { FOnDragDropNode = AValue; }
  void SetOnNodeButtonClick(const TsxOnNodeButtonClickEvent& AValue) { FOnNodeButtonClick = AValue; }
  void SetOnNodeTextLinkClick(const TsxOnNodeTextLinkClickEvent& AValue) { FOnNodeTextLinkClick = AValue; }
  const TsxOnNodeTextLinkClickEvent& OnNodeTextLinkClick() const { return FOnNodeTextLinkClick; }
  void SetOnNodeContextMenuPopup(const TsxOnNodeMsgEvent& AValue) { FNodeContextMenuPopup = AValue; }
  void SetOnNodeLongPressure(const TsxOnNodeLongPressureEvent& AValue) { FOnNodeLongPressure = AValue; }
  const TsxOnNodeMsgEvent& OnNodeContextMenuPopup() const { return FNodeContextMenuPopup; }
  const TsxOnNodeLongPressureEvent& OnNodeLongPressure() const { return FOnNodeLongPressure; }
  // What asked for the node context menu being answered now: the mouse or the keyboard while
  // a context-menu request runs the menu event, Unknown otherwise (a menu asked for by message).
  TsxContextMenuSource ContextMenuSource() const { return FContextMenuSource; }

  // The keyboard's place is the focused node: Qt opens a menu asked for by the menu key at the
  // cursor rectangle.
  QVariant inputMethodQuery(Qt::InputMethodQuery AQuery) const override;

  bool KeyDown(int AKey, Qt::KeyboardModifiers AShift) override;
  // Scrolls the grid until the cell shows; a grid that cannot scroll has nothing to do.
  virtual void ScrollIntoView(int /*ACol*/, int /*ARow*/) {}

protected:
  virtual void NodeButtonClick(int ACol, int ARow, Qt::MouseButton AMouseButton, TsxVisualNodeButton AButton);
  virtual void NodeTextLinkClick(int ACol, int ARow, Qt::MouseButton AMouseButton, int ATextLinkIndex,
                                 const QString& ATextLink);
  void DoDblClick(QObject* ASender) override;
  void ClearGridStep() override;
  void ResetItemLists() override;
  bool DoDeleteRow(int AIndex) override;
  void RowRemoving(int AIndex) override;
  void ColRemoving(int AIndex) override;

  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
  void MouseDown(Qt::MouseButton AButton, bool ADouble, QPoint APos);
  void Hover(QPoint APos);
  void ContinueDrag(QPoint APos);
  void ContinueResize(int X);
  void ResetResizeState();
  void LongPressureFired();
  int ContextMenuMessage(int ACol, int ARow);
  void SetGridCursor(Qt::CursorShape AShape);
  TsxVisualCol* VisualColAt(int AVisualIndex) const;
  // The container the map holds at a visual index, as the map stands.
  template <TsxGridAxis A>
  typename TsxGridAxisTraits<A>::VisualItem* VisualItemAt(int AVisualIndex) const;
  template <TsxGridAxis A>
  void RebuildVisualIndexes();
  // The plain layout along one axis.
  template <TsxGridAxis A>
  void PlaceInListOrder();
  std::vector<int>& VisualIndexMap(TsxGridAxis AAxis) { return FVisualIndexes[sxAxisSlot(AAxis)]; }
  void BuildRowHitMap();
  void DropRowHitMap();

  // Column resizing
  TsxResizeColData FResizeColData;
  bool FIsResizingColumn = false;
  bool FIsDragging = false;
  // A drop is being weighed for a cell (see GetNodesType)
  bool FWeighingDrop = false;
  bool FCanBeginDrag = false;
  bool FCanBeginResizeCol = false;
  // Dragging a node: the floating window, the node's picture, the offset and the node
  std::unique_ptr<TsxDragWindow> FDragWindow;
  QImage FDraggedImage;
  QPoint FDragStartPt;
  TsxVisualNode* FDragNode = nullptr;
  // Tried, never waited for, around each width change while resizing
  std::mutex FResizingCol;
  QTimer FLongPressureTimer;
  // Enumerators
  std::unique_ptr<TsxCustomNodeContainersEnumerator> FRowEnumerator;
  std::unique_ptr<TsxVisualGridColsEnumerator> FColEnumerator;
  bool FDraggingEnabled = false;
  // Events
  TsxOnDragDropNodeEvent FOnDragDropNode;
  TsxOnNodeButtonClickEvent FOnNodeButtonClick;
  TsxOnNodeTextLinkClickEvent FOnNodeTextLinkClick;
  TsxOnNodeMsgEvent FNodeContextMenuPopup;
  TsxOnNodeLongPressureEvent FOnNodeLongPressure;
  bool FResizeColumnsEnabled = true;
  // Visual index -> list index, per axis
  std::array<std::vector<int>, 2> FVisualIndexes;
  TsxVisualGridNavigatePos FLastUsedNavigatePos;
  // Not owned
  QMenu* FPopupMenu = nullptr;
  TsxContextMenuSource FContextMenuSource = TsxContextMenuSource::Unknown;
  // The rows under the pointer: the placed rows in display order with the vertical span
  // each answers for (top grown by its indent, bottom), as prefix maxima of the bottoms
  // and suffix minima of the tops, so that the rows holding a point lie between two
  // binary searches even where indents make the spans overlap; and the rows the layout
  // left unplaced that the scan still meets. Armed by this layer's layout, made on the
  // first look-up after it, dropped when rows come or go.
  bool FRowHitMapArmed = false;
  bool FRowHitMapBuilt = false;
  std::vector<int> FHitRowIndex;
  std::vector<int> FHitMaxBottom;
  std::vector<int> FHitMinTop;
  std::vector<int> FHitLooseRows;
};
