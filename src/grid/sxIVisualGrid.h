#pragma once
// The interfaces through which rows, columns and nodes reach their grid. The model classes
// never include the grid class; the grid implements these interfaces and every layer above
// it fills in the operations that belong to it.
//
// Split by role, so that a caller asks for what it needs and a layer implements what it
// owns: the geometry and painting of the grid, the reports its rows, columns and nodes make
// to it, and its structure, state and navigation. IsxVisualGrid is all three together.
// An operation that only a higher layer can answer has its neutral answer here, which is
// what a grid without that layer (a plain custom or tree grid) gives.

#include "grid/sxGridTypes.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUuid>

class QObject;
class TsxAbstractNodeContainer;
class TsxCustomNodeContainer;
class TsxVisualNodeContainer;
class TsxCustomRow;
class TsxCustomCol;
class TsxCustomNode;
class TsxCustomNodeContainersEnumerator;
class TsxDisplaySettingsController;
class TsxCustomFormulaFilter;
class IsxVisualGridColumns;
struct TsxAppointment;

// Where the grid shows its rows, columns and nodes, in the model's units and in the rendered
// ones, and whether and how it paints them.
class IsxGridGeometry
{
public:
  virtual ~IsxGridGeometry() = default;

  // Extents
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetGridWidth() const = 0;
  virtual int GetGridHeight() const = 0;
  virtual int GetGridFullWidth() const = 0;
  virtual int GetGridFullHeight() const = 0;
  virtual QRect GetClientRect() const = 0;
  // The client area past the fixed rows and columns, and their extents (the visual grid
  // lays them out; a grid without that layout has no fixed part).
  virtual QRect GetClientRectNonFixed() { return GetClientRect(); }
  virtual QRect GetClientRectFixedOffsets() { return QRect(); }

  // Rectangles of rows, columns and nodes (nodes are placed by the visual grid)
  virtual QRect GetOuterRectOf(TsxAbstractNodeContainer* ASender) = 0;
  virtual QRect GetColOuterRect(TsxCustomCol* ACol) = 0;
  virtual QRect GetColInnerRect(TsxCustomCol* ACol) = 0;
  virtual QRect GetRowOuterRect(TsxCustomRow* ARow) = 0;
  virtual QRect GetRowInnerRect(TsxCustomRow* ARow) = 0;
  virtual QRect GetNodeOuterRect(int /*ACol*/, int /*ARow*/) { return QRect(); }
  virtual QRect GetNodeInnerRect(int /*ACol*/, int /*ARow*/) { return QRect(); }

  // Offsets inside nodes and lengths between the model's units and the rendered ones (the
  // zooming layer scales them; unzoomed they are the model's).
  virtual int NodeInnerOffsetX() { return 0; }
  virtual int NodeInnerOffsetY() { return 0; }
  virtual int NodeGoodLookInnerOffsetX() { return 0; }
  virtual int GetRenderSize(int AValue) { return AValue; }
  virtual int GetRealSize(int AValue) { return AValue; }

  // Scrolling (the scrolling layer owns the bars)
  virtual void ScrollHorz(int /*ADelta*/) {}
  virtual void ScrollVert(int /*ADelta*/) {}

  // Painting and appearance (the painting layer owns the cache and the display settings)
  virtual void DoPaint() = 0;
  virtual bool CanPaint() { return false; }
  virtual TColor GetBgColor() const = 0;
  virtual TColor GetBorderLinesColor() const = 0;
  virtual QString GetFontName() const = 0;
  virtual TsxDisplaySettingsController* DisplaySettings() { return nullptr; }
};

// What rows, columns and nodes tell their grid when they change, come, move or go.
class IsxGridChangeReports
{
public:
  virtual ~IsxGridChangeReports() = default;

  // Nodes
  virtual void NodeValueChanged(int ACol, int ARow) = 0;
  // A node's interactive state changed (the visual grid repaints it and tells its owner).
  virtual void NodeStateChanged(int /*ACol*/, int /*ARow*/) {}
  // A node that showed its last picture now needs another (its value, text, look or
  // result changed): the grid that paints it asks for a paint.
  virtual void NodeNeedsRepaint(TsxCustomNode* /*ANode*/) {}
  // Nodes of the grid that hold span data (covering or covered). While there is none,
  // moving a row or column has no span to release or mark again.
  virtual void SpanInfoCountChanged(int ADelta) = 0;
  virtual int SpanInfoCount() const = 0;

  // Codes, identities and keys of rows and columns
  // An appointment changed (grids with a column set pass it on).
  virtual void ColAppointmentChanged(TsxCustomCol* /*ACol*/, const QByteArray& /*AOldCode*/,
                                     const QByteArray& /*ANewCode*/)
  {}
  virtual void RowAppointmentChanged(TsxCustomRow* /*ARow*/, const QByteArray& /*AOldCode*/,
                                     const QByteArray& /*ANewCode*/)
  {}
  // A row's or column's appointment code changed (its grid's code indexes follow).
  virtual void ContainerCodeChanged(TsxVisualNodeContainer* /*AContainer*/, const QByteArray& /*AOldCode*/) {}
  // A row's or column's identity changed (its grid's identity index follows).
  virtual void ContainerIDChanged(TsxCustomNodeContainer* /*AContainer*/, const QUuid& /*AOldID*/) {}
  // A row's key in the grid's keyed row index at ASlot changed (see TsxCustomGrid::AddRowKeyIndex).
  virtual void RowKeyChanged(int /*ASlot*/, TsxCustomRow* /*ARow*/, const QUuid& /*AOldKey*/, const QUuid& /*ANewKey*/)
  {}

  // Places, parents and targets of rows and columns
  virtual int FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition) = 0;
  virtual void AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) = 0;
  // A row or column of the grid took an accumulation target.
  virtual void AccumulationTargetAdded(TsxCustomNodeContainer* AContainer) = 0;

  // Change marks
  virtual void SetRowChanged(int AIndex) = 0;
  virtual void SetColChanged(int AIndex) = 0;
  virtual void SetRowPositionInvalidated(int AIndex) = 0;
  virtual void SetColPositionInvalidated(int AIndex) = 0;
  virtual void SetColChangesApplyed() = 0;
  virtual void SetRowChangesApplyed() = 0;

  // Sizes, removals and loading
  virtual void GridResized() = 0;
  virtual void DoRowResized(int AIndex) = 0;
  virtual void DoColResized(int AIndex) = 0;
  virtual void ReleaseFocusFromVisualRow(int AVisualIndex) = 0;
  virtual void RowRemoving(int AIndex) = 0;
  virtual void RowLoaded(TsxCustomRow* /*ARow*/) {}
};

// The grid's rows, columns and nodes, its state, and the focus and pointer over them.
class IsxGridStructure
{
public:
  virtual ~IsxGridStructure() = default;

  virtual QObject* GetInstance() = 0;

  // Structure
  virtual int AddCol(TsxCustomCol* ACol) = 0;
  virtual int AddRow(TsxCustomRow* ARow) = 0;
  virtual int AppendCol(const TsxAppointment* AAppointment, QObject* AParent) = 0;
  virtual int AppendRow(const TsxAppointment* AAppointment, TsxCustomRow* AParent) = 0;
  virtual bool DeleteRow(int AIndex) = 0;
  virtual bool CanDeleteRow(int ARow) = 0;
  virtual bool CanDeleteCol(int ACol) = 0;
  virtual void ResetToDefaults() {}
  // The filter of the grid's formulas (the tree grid holds one).
  virtual TsxCustomFormulaFilter* FormulaFilter() { return nullptr; }
  // The grid's column set (grids with a fixed set of columns hand it out).
  virtual IsxVisualGridColumns* GetColumns() { return nullptr; }

  // Lookups
  virtual int RowCount() const = 0;
  virtual int ColCount() const = 0;
  virtual int RowIndexOf(const TsxCustomRow* ARow) const = 0;
  virtual int ColIndexOf(const TsxCustomCol* ACol) const = 0;
  // ARow's node in ACol (see sxNodeIn).
  virtual TsxCustomNode* NodeIn(const TsxCustomRow* ARow, const TsxCustomCol* ACol) const = 0;
  // Makes the nodes a row left unmade (TsxCustomRow::NodesPending) for its columns before
  // ACount, as a new row's nodes are made.
  virtual void MakePendingNodes(TsxCustomRow* /*ARow*/, int /*ACount*/) {}
  virtual TsxCustomRow* RowByIndex(int AIndex) const = 0;
  virtual TsxCustomCol* ColByIndex(int AIndex) const = 0;
  virtual TsxCustomCol* GetColByID(const QUuid& AID) = 0;
  virtual TsxCustomRow* GetRowByID(const QUuid& AID) = 0;
  virtual int IndexOfCol(const QByteArray& ACode) = 0;
  virtual int IndexOfRow(const QByteArray& ACode) = 0;
  virtual TsxCustomNode* GetGridNode(int ACol, int ARow) const = 0;
  virtual QString GetNodeText(int ACol, int ARow) = 0;
  virtual TsxNodeType GetNodesType(int ACol, int ARow) = 0;

  // Display order (the navigated grid maps visual indexes and makes the walkers; null for a
  // grid without them)
  virtual TsxCustomNode* GetVisualNode(int /*AVisualColIndex*/, int /*AVisualRowIndex*/) { return nullptr; }
  virtual TsxCustomNodeContainersEnumerator* GetColEnumerator() const { return nullptr; }
  virtual TsxCustomNodeContainersEnumerator* GetRowEnumerator() const { return nullptr; }

  // State
  virtual TsxGridState RefreshGridState() = 0;
  virtual bool IsCleared() const = 0;
  virtual bool IsNonInteractive() const = 0;
  virtual bool IsReloaded() const = 0;

  // Focus, pointer and dragging (the navigated grid drags)
  virtual void SetFocusedNode(int ACol, int ARow) = 0;
  virtual void SetMouseOverNode(int ACol, int ARow) = 0;
  virtual QPoint GetFocusedNode() const = 0;
  virtual TsxDragStatus GetDragStatus() const { return TsxDragStatus::dgsNone; }
};

class IsxVisualGrid : public IsxGridGeometry, public IsxGridChangeReports, public IsxGridStructure
{
public:
  ~IsxVisualGrid() override = default;
};
