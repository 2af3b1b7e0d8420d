#pragma once
// A diagram above a data grid, with a splitter between them, kept in step with the grid:
// the chart's X slots take the widths of the grid's columns, a value edited in the grid
// flows into the chart row of the same appointment, a row's check button switches its
// chart row on and off (and takes the row out of its parent's sums or back), and one
// scroll controller scrolls the whole content. The children are placed by fixed pixel
// rules (sxDataDiagramLayout), not by Qt layouts.

#include "charts/sxCustomDiagram.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxOwned.h"
#include "grid/sxCustomControlScrollController.h"
#include "grid/sxNavigatedGrid.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxWinGraphicControl.h"
#include "grid/sxZoomController.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

class TsxDataDiagram;

// The grid below the diagram (sxaVert) or beside it (sxaHorz).
enum class TsxAlignKind : std::uint8_t
{
  sxaHorz,
  sxaVert
};

using TsxOnCalcBoundsRect = std::function<void(QObject* Sender, QRect& ARect)>;
// A grid row's chart row was switched on or off (Sender = the diagram).
using TsxOnDiagramRowChangedEvent = std::function<void(QObject* Sender, int ARowIndex)>;
// Makes the data grid of a data diagram (two-step construction included).
using TsxVisualGridClass = std::function<TsxVisualGrid*(QWidget* AParent)>;
using TsxDataDiagramScrollerClass =
  std::function<std::unique_ptr<TsxCustomControlScrollController>(TsxDataDiagram* AControl)>;

// The fixed pixel rules that place the container (with the diagram), the splitter and the
// grid inside the data diagram.
namespace sxDataDiagramLayout {

// Inside the container: the diagram keeps 8 pixels free below it.
inline const QMargins ContainerPadding(0, 0, 0, 8);
// Around the splitter.
inline const QMargins VertSplitterMargins(50, 0, 50, 8);
inline const QMargins HorzSplitterMargins(8, 8, 8, 8);
// Around the grid: 8 pixels below.
inline const QMargins GridMargins(0, 0, 0, 8);
constexpr int SplitterSize = 3;
constexpr int SplitterMinSize = 100;
// Room kept below (or right of) the content.
constexpr int ContentReserve = 8;

struct TsxInputs
{
  QRect Client; // the area the children are aligned in (scrolled content)
  TsxAlignKind Align = TsxAlignKind::sxaVert;
  bool DataVisible = true;
  int ContainerSize = 0; // the container's height (sxaVert) or width (sxaHorz)
};

struct TsxPlaces
{
  QRect Container;
  QRect Splitter; // empty while the data is hidden
  QRect Grid;     // empty while the data is hidden
};

// The container at the top (or left) with its size, the splitter after it with its
// margins, the grid filling the rest with its margins; without data the container fills
// the client area.
TsxPlaces Place(const TsxInputs& AInputs);

// The room the grid's rows leave to the container in the vertical arrangement, so that the
// whole content just fills AExtent (the control's height less its padding): AExtent less the
// rows (AGridHeight), the splitter and its margins, the grid's margins, the container's top
// padding and the reserve below the content. 0 or less when the rows need all of it.
int RoomLeftByGrid(int AExtent, int AGridHeight);

// The largest container size a drag of the splitter may reach: the grid keeps at least
// the splitter's minimum of the area the children are aligned in (AExtent: its height for
// sxaVert, its width for sxaHorz), beside the splitter and the margins.
int SplitterMaxSize(TsxAlignKind AAlign, int AExtent);
// The container's size while the splitter is dragged ADelta pixels from where it was
// pressed (AStartSize then): never below the minimum (the diagram never snaps shut), never
// above AMaxSize (taken when the drag started) unless that is below the minimum.
int SplitterDragSize(int AStartSize, int ADelta, int AMaxSize);

} // namespace sxDataDiagramLayout

// The line between the diagram and the grid: dragging it resizes the container at every
// move of the mouse. It keeps the button-face colour whatever colour the data diagram takes.
class TsxDataDiagramSplitter : public QWidget
{
public:
  explicit TsxDataDiagramSplitter(TsxDataDiagram* AOwner);
  // The colour it paints with.
  QColor Color() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  TsxDataDiagram* FOwner; // borrowed: the parent
  bool FDragging = false;
  int FDragStart = 0;
  int FStartSize = 0;
  int FStartSetSize = 0; // the container's set size when the drag began
  int FMaxSize = 0;
};

// The scroll controller of the vertical arrangement: the grid's own bar scrolls sideways
// while the data shows, the diagram's controller while it is hidden.
class TsxDataDiagramScrollController : public TsxCustomControlScrollController
{
public:
  explicit TsxDataDiagramScrollController(TsxDataDiagram* AControl);

  QScrollBar* GetHorzScroller() const override;
  void SetHorzScroller(QScrollBar* AValue) override;
  QScrollBar* GetVertScroller() const override;
  void SetVertScroller(QScrollBar* AValue) override;
  // The positions of the bars in use (the grid's or the diagram's when they serve).
  int HorzPosition() const override;
  int VertPosition() const override;
  // The chart follows sideways; nothing else moves.
  void HorzPosChanged(QObject* ASender) override;
  void VertPosChanged(QObject* ASender) override;
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;

protected:
  void DoUpdateScrollers() override;
  bool IsUpdateLocked() const override;

  TsxDataDiagram* DataDiagram() const { return FDataDiagram; }

private:
  TsxDataDiagram* FDataDiagram; // borrowed: the control
};

// The horizontal arrangement: the same, with the grid beside the diagram.
class TsxHorzDataDiagramScrollController : public TsxDataDiagramScrollController
{
public:
  using TsxDataDiagramScrollController::TsxDataDiagramScrollController;
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;
};

class TsxDataDiagram : public TsxWinGraphicControl, public IsxScrollable
{
public:
  // Both construction steps: the diagram parts, the scroll controller (of AScrollerClass,
  // else a TsxDataDiagramScrollController) and the grid (of AGridClass; none without).
  static TsxDataDiagram* Create(QWidget* AParent, const TsxVisualGridClass& AGridClass = {},
                                const TsxDataDiagramScrollerClass& AScrollerClass = {});
  explicit TsxDataDiagram(QWidget* AParent = nullptr);
  virtual void init(const TsxVisualGridClass& AGridClass, const TsxDataDiagramScrollerClass& AScrollerClass);
  ~TsxDataDiagram() override;
  virtual const char* className() const { return "TsxDataDiagram"; }

  // --- parts ---
  TsxDiagram* Diagram() const { return FDiagram; }
  TsxWinGraphicControl* DiagramContainer() const { return FDiagramContainer; }
  TsxDataDiagramSplitter* Splitter() const { return FSplitter; }
  TsxVisualGrid* DataGrid() const { return FDataGrid; }
  // The previous grid lets go of every hook into the data diagram; the new one is hooked,
  // placed and given the settings and controllers.
  void SetDataGrid(TsxVisualGrid* AValue);
  TsxCustomControlScrollController* ScrollController() const { return FScrollController; }
  // The container's height (sxaVert) or width (sxaHorz) as set (by the user's drag, by the
  // stored layout), at the current zoom; never below the least size. Setting it is the user's
  // choice at the zoom he sees: a size the container already shows changes nothing.
  int ContainerSize() const;
  void SetContainerSize(int AValue);
  // The size as set, at zoom 1: what the layout keeps. A zoom only changes what shows, so any
  // number of zooms in and out leave it, and the size shown, as they were.
  double UnzoomedContainerSize() const { return FSetSize; }
  void SetUnzoomedContainerSize(double AValue);
  // With the data below the diagram, the container takes the room the grid's rows leave when
  // that is more than its set size, so that no empty room stays below the rows; the set size
  // stays what it was (the least the diagram gets). Off unless switched on.
  bool ContainerFillsRoom() const { return FContainerFillsRoom; }
  void SetContainerFillsRoom(bool AValue);
  // The container's size as placed: the set size, or the room the grid leaves when the
  // container fills it and that is more.
  int ShownContainerSize() const;

  // --- look ---
  bool DiagramsDataVisible() const { return FDiagramsDataVisible; }
  void SetDiagramsDataVisible(bool AValue);
  TsxAlignKind DataAlign() const { return FDataAlign; }
  void SetDataAlign(TsxAlignKind AValue);
  bool AutoRemoveChildRowsDataOnCheck() const { return FAutoRemoveChildRowsDataOnCheck; }
  void SetAutoRemoveChildRowsDataOnCheck(bool AValue) { FAutoRemoveChildRowsDataOnCheck = AValue; }
  // The X slots must be fitted to the grid again.
  bool GridDiagramSizeMismatch() const { return FGridDiagramSizeMismatch; }

  // --- controllers (not owned), handed on to the grid and the chart ---
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue);
  TsxPeriodController* PeriodController() const { return FPeriodController; }
  void SetPeriodController(TsxPeriodController* AValue);
  TsxPlanController* PlanController() const { return FPlanController; }
  void SetPlanController(TsxPlanController* AValue);
  TsxZoomController* ZoomController() const { return FZoomController; }
  void SetZoomController(TsxZoomController* AValue);
  // The grid and the hosted chart take the controllers (after the chart type changed too).
  void HandOnControllers();

  // --- sizes ---
  // The scroll controller's full height (width), as OnCalcDataDiagramClientRect leaves it.
  int GetDataDiagramFullHeight() const;
  int GetDataDiagramFullWidth() const;

  // --- steps the grid's events run ---
  // The chart's X slots take the grid's column widths (2D charts only).
  virtual void FitAxisXToGrid();
  void GridZoomed(QObject* ASender);
  void GridColResized(TsxCustomCol* ACol);
  void GridResized(QObject* ASender);
  void GridNodeButtonClick(QObject* ASender, int ACol, int ARow, TsxVisualNodeButton AButton,
                           Qt::MouseButton AMouseButton);
  void GridDataNodeValueChanged(QObject* ASender, int ACol, int ARow, int APeriodIndex, bool AIsPlan);
  // Places the diagram in its container.
  void PlaceDiagram();
  // Places every child by the fixed rules, then the diagram.
  void Realign();
  // The area the children are aligned in: with the data showing, the whole content from
  // its scrolled top; else the control; less the padding (contentsMargins) either way.
  QRect AlignRect() const;

  // IsxScrollable: the scroll controller in use.
  void ScrollHorz(int AdX) override { FScrollController->ScrollHorz(AdX); }
  void ScrollVert(int AdY) override { FScrollController->ScrollVert(AdY); }
  void VertPosChanged(QObject* ASender) override { FScrollController->VertPosChanged(ASender); }
  void HorzPosChanged(QObject* ASender) override { FScrollController->HorzPosChanged(ASender); }
  QScrollBar* GetHorzScroller() const override { return FScrollController->GetHorzScroller(); }
  QScrollBar* GetVertScroller() const override { return FScrollController->GetVertScroller(); }
  void SetHorzScroller(QScrollBar* AValue) override { FScrollController->SetHorzScroller(AValue); }
  void SetVertScroller(QScrollBar* AValue) override { FScrollController->SetVertScroller(AValue); }
  int HorzPosition() const override { return FScrollController->HorzPosition(); }
  int VertPosition() const override { return FScrollController->VertPosition(); }
  void UpdateScrollers(bool AForceUpdate = false) override { FScrollController->UpdateScrollers(AForceUpdate); }
  int VertScrollDelta() const override { return FScrollController->VertScrollDelta(); }
  int HorzScrollDelta() const override { return FScrollController->HorzScrollDelta(); }
  int GetScrollControlFullHeight() const override { return FScrollController->GetScrollControlFullHeight(); }
  int GetScrollControlFullWidth() const override { return FScrollController->GetScrollControlFullWidth(); }

  // Sender = the diagram, ARowIndex = the grid row.
  TsxOnDiagramRowChangedEvent OnRowIncludedToDiagram;
  TsxOnDiagramRowChangedEvent OnRowExcludedFromDiagram;
  TsxOnNodeValueChangedEvent OnDiagramValueChanged;
  TsxOnCalcBoundsRect OnCalcDataDiagramClientRect;

protected:
  virtual void CreateDiagramParts();
  virtual void CreateDataGrid(const TsxVisualGridClass& AGridClass);
  void resizeEvent(QResizeEvent* AEvent) override;
  // A grid that paints rows of another height than the container's room was measured for
  // (its rows laid out again inside one of its updates, unannounced) has the parts placed
  // again right after the paint.
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void HookGrid(TsxVisualGrid* AGrid, bool AHook);
  void ReplaceScrollController(std::unique_ptr<TsxCustomControlScrollController> AValue);
  // Grid, splitter and scroll controller exist and the data is to be shown.
  bool DataShown() const;
  // What the set size is multiplied by to show: the zoom (sxaVert) or its easy zoom (sxaHorz).
  double SizeFactor() const;
  // The chart row of the grid row's appointment; -1 when none.
  int ChartRowOfGridRow(int ARow) const;

  // parts: children of this control (the diagram of the container)
  TsxDiagram* FDiagram = nullptr;
  QPointer<TsxVisualGrid> FDataGrid;
  // the grid made by the grid class: torn down and freed with the diagram, also after it
  // was detached
  TsxOwned<TsxVisualGrid> FOwnGrid;
  TsxDataDiagramSplitter* FSplitter = nullptr;
  TsxWinGraphicControl* FDiagramContainer = nullptr;
  // scrolling: the controller in use is the owned one
  TsxCustomControlScrollController* FScrollController = nullptr;
  std::unique_ptr<TsxCustomControlScrollController> FScrollControllerInternal;
  // state
  double FSetSize = 0; // the size as set, at zoom 1
  int FContainerMinSize = sxDataDiagramLayout::SplitterMinSize;
  double FZoom = 1.0;
  double FEasyZoom = 1.0; // the easy zoom of FZoom, which a width beside the grid follows
  bool FDiagramsDataVisible = true;
  bool FGridDiagramSizeMismatch = true;
  bool FAutoRemoveChildRowsDataOnCheck = true;
  bool FContainerFillsRoom = false;
  int FPlacedGridHeight = -1; // the grid's rows' height the parts were last placed for
  bool FRealignPosted = false;
  TsxAlignKind FDataAlign = TsxAlignKind::sxaVert;
  bool FAligning = false;
  // controllers, not owned
  QPointer<TsxPlanController> FPlanController;
  QPointer<TsxPeriodController> FPeriodController;
  QPointer<TsxZoomController> FZoomController;
  QPointer<TsxDisplaySettingsController> FDisplaySettings;
};
