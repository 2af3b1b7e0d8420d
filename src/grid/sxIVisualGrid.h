#pragma once
// The interface through which rows, columns and nodes reach their grid. The model classes
// never include the grid class; the grid implements this interface and every layer above
// it fills in the operations that belong to it.

#include "grid/sxGridTypes.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QRect>
#include <QPoint>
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

class IsxVisualGrid
{
public:
  virtual ~IsxVisualGrid() = default;

  // Painting and structure
  virtual void DoPaint() = 0;
  virtual int AddCol(TsxCustomCol* ACol) = 0;
  virtual int AddRow(TsxCustomRow* ARow) = 0;
  virtual int AppendCol(const TsxAppointment* AAppointment, QObject* AParent) = 0;
  virtual int AppendRow(const TsxAppointment* AAppointment, TsxCustomRow* AParent) = 0;
  virtual void ResetToDefaults() = 0;
  virtual TsxCustomFormulaFilter* FormulaFilter() = 0;

  // Extents
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetGridWidth() const = 0;
  virtual int GetGridHeight() const = 0;
  virtual int GetGridFullWidth() const = 0;
  virtual int GetGridFullHeight() const = 0;
  virtual QRect GetClientRect() const = 0;
  virtual QRect GetClientRectNonFixed() = 0;
  virtual QRect GetClientRectFixedOffsets() = 0;

  // Focus and mouse-over
  virtual void SetFocusedNode(int ACol, int ARow) = 0;
  virtual void SetMouseOverNode(int ACol, int ARow) = 0;
  virtual QPoint GetFocusedNode() const = 0;
  virtual QString GetFontName() const = 0;

  // Lookups
  virtual int RowIndexOf(const TsxCustomRow* ARow) const = 0;
  virtual int ColIndexOf(const TsxCustomCol* ACol) const = 0;
  virtual TsxCustomNode* GetGridNode(int ACol, int ARow) const = 0;
  virtual QString GetNodeText(int ACol, int ARow) = 0;
  virtual TsxNodeType GetNodesType(int ACol, int ARow) = 0;
  virtual bool CanPaint() = 0;
  virtual TColor GetBgColor() const = 0;
  virtual TColor GetBorderLinesColor() const = 0;
  virtual TsxDisplaySettingsController* DisplaySettings() = 0;
  virtual IsxVisualGridColumns* GetColumns() = 0;
  virtual bool DeleteRow(int AIndex) = 0;
  virtual bool CanDeleteRow(int ARow) = 0;
  virtual bool CanDeleteCol(int ACol) = 0;

  // Change reports of nodes and containers
  virtual void NodeValueChanged(int ACol, int ARow) = 0;
  virtual void NodeStateChanged(int ACol, int ARow) = 0;
  virtual void ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldCode, const QByteArray& ANewCode) = 0;
  virtual void RowAppointmentChanged(TsxCustomRow* ARow, const QByteArray& AOldCode, const QByteArray& ANewCode) = 0;
  // A row's or column's appointment code changed (its grid's code indexes follow).
  virtual void ContainerCodeChanged(TsxVisualNodeContainer* /*AContainer*/, const QByteArray& /*AOldCode*/) {}
  // A row's or column's identity changed (its grid's identity index follows).
  virtual void ContainerIDChanged(TsxCustomNodeContainer* /*AContainer*/, const QUuid& /*AOldID*/) {}
  // A row's key in the grid's keyed row index at ASlot changed (see TsxCustomGrid::AddRowKeyIndex).
  virtual void RowKeyChanged(int /*ASlot*/, TsxCustomRow* /*ARow*/, const QUuid& /*AOldKey*/, const QUuid& /*ANewKey*/)
  {}
  virtual int FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition) = 0;
  virtual void AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) = 0;
  // A row or column of the grid took an accumulation target.
  virtual void AccumulationTargetAdded(TsxCustomNodeContainer* AContainer) = 0;
  virtual void SetRowChanged(int AIndex) = 0;
  virtual void SetColChanged(int AIndex) = 0;
  virtual void SetRowPositionInvalidated(int AIndex) = 0;
  virtual void SetColPositionInvalidated(int AIndex) = 0;
  virtual void SetColChangesApplyed() = 0;
  virtual void SetRowChangesApplyed() = 0;

  // Grid state
  virtual TsxGridState RefreshGridState() = 0;
  virtual bool IsCleared() const = 0;
  virtual bool IsNonInteractive() const = 0;
  virtual bool IsReloaded() const = 0;
  // Nodes of the grid that hold span data (covering or covered). While there is none,
  // moving a row or column has no span to release or mark again.
  virtual void SpanInfoCountChanged(int ADelta) = 0;
  virtual int SpanInfoCount() const = 0;
  // Walkers over the columns and rows in display order; null for a grid without them.
  virtual TsxCustomNodeContainersEnumerator* GetColEnumerator() const = 0;
  virtual TsxCustomNodeContainersEnumerator* GetRowEnumerator() const = 0;

  virtual TsxCustomRow* RowByIndex(int AIndex) const = 0;
  virtual TsxCustomCol* ColByIndex(int AIndex) const = 0;
  virtual TsxCustomCol* GetColByID(const QUuid& AID) = 0;
  virtual TsxCustomRow* GetRowByID(const QUuid& AID) = 0;
  virtual int IndexOfCol(const QByteArray& ACode) = 0;
  virtual int IndexOfRow(const QByteArray& ACode) = 0;
  virtual int RowCount() const = 0;
  virtual int ColCount() const = 0;

  // Geometry
  virtual QObject* GetInstance() = 0;
  virtual QRect GetOuterRectOf(TsxAbstractNodeContainer* ASender) = 0;
  virtual QRect GetColOuterRect(TsxCustomCol* ACol) = 0;
  virtual QRect GetColInnerRect(TsxCustomCol* ACol) = 0;
  virtual QRect GetRowOuterRect(TsxCustomRow* ARow) = 0;
  virtual QRect GetRowInnerRect(TsxCustomRow* ARow) = 0;
  virtual QRect GetNodeOuterRect(int ACol, int ARow) = 0;
  virtual QRect GetNodeInnerRect(int ACol, int ARow) = 0;
  virtual int NodeInnerOffsetX() = 0;
  virtual int NodeInnerOffsetY() = 0;
  virtual int NodeGoodLookInnerOffsetX() = 0;
  virtual TsxDragStatus GetDragStatus() const = 0;
  // Lengths between the model's units and the rendered ones (the renderer scales them).
  virtual int GetRenderSize(int AValue) = 0;
  virtual int GetRealSize(int AValue) = 0;

  virtual void ReleaseFocusFromVisualRow(int AVisualIndex) = 0;
  virtual void RowRemoving(int AIndex) = 0;
  virtual void ScrollHorz(int ADelta) = 0;
  virtual void ScrollVert(int ADelta) = 0;
  virtual TsxCustomNode* GetVisualNode(int AVisualColIndex, int AVisualRowIndex) = 0;
  virtual void GridResized() = 0;
  virtual void DoRowResized(int AIndex) = 0;
  virtual void DoColResized(int AIndex) = 0;
  virtual void RowLoaded(TsxCustomRow* ARow) = 0;
};
