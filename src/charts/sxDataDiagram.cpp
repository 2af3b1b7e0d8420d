/*
 * Lays out a data diagram: a chart container, a splitter and a data grid below or beside it, kept
 * in step with each other. The layout rules in sxDataDiagramLayout are pure functions of the
 * client rectangle and the sizes. Realign feeds them and applies the geometries, then PlaceDiagram
 * sizes the chart inside its container, taking the grid's column widths as X slots for chart types
 * that follow the grid. The scroll controllers measure the whole content from the painted chart
 * extent and the grid size, and pass the scroll bars to the grid or the chart depending on whether
 * the data is shown. The grid's callbacks carry value edits, check clicks, zooms and column
 * resizes back into the chart.
 */
#include "charts/sxDataDiagram.h"

#include "charts/sxCustom2DChart.h"
#include "charts/sxGanttChart.h"
#include "charts/sxIPeriodical.h"
#include "grid/sxCustomNode.h"
#include "grid/sxNodeContainers.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using namespace sxDataDiagramLayout;
using sxChartRect::Bottom;
using sxChartRect::FromEdges;
using sxChartRect::Right;

// A third of the screen's height (or width) when nothing else gives the container a size.
int ThirdOfScreen(bool AHeight)
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, a 900 by 900 size is used.
  const QSize size = screen ? screen->geometry().size() : QSize(900, 900);
  return (AHeight ? size.height() : size.width()) / 3;
}

// The chart types whose X slots follow the grid's columns.
bool FollowsGridColumns(TsxChartType AType)
{
  return AType == TsxChartType::cht2DChart || AType == TsxChartType::chtBurndownChart ||
         AType == TsxChartType::cht2DPeriodicChart;
}

// Brackets the aligning of the children.
class TsxFlagGuard
{
public:
  // Sets the flag for the guard's lifetime and then restores the earlier value rather than false,
  // so a nested guard leaves an outer one's setting in place.
  explicit TsxFlagGuard(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TsxFlagGuard() { FFlag = FOld; }
  TsxFlagGuard(const TsxFlagGuard&) = delete;
  TsxFlagGuard& operator=(const TsxFlagGuard&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

} // namespace

// --- layout rules ---

sxDataDiagramLayout::TsxPlaces sxDataDiagramLayout::Place(const TsxInputs& AInputs)
{
  const QRect& c = AInputs.Client;
  TsxPlaces places;
  // With the data hidden the container takes the whole client area, and the splitter and grid keep
  // empty rectangles.
  if (!AInputs.DataVisible) {
    places.Container = c;
    return places;
  }
  if (AInputs.Align == TsxAlignKind::sxaVert) {
    // Vertically, the container takes ContainerSize at the top, the splitter lies below it within
    // its margins, and the grid takes the rest.
    places.Container = FromEdges(c.left(), c.top(), Right(c), c.top() + AInputs.ContainerSize);
    const int splitterTop = Bottom(places.Container) + VertSplitterMargins.top();
    places.Splitter = FromEdges(c.left() + VertSplitterMargins.left(), splitterTop,
                                Right(c) - VertSplitterMargins.right(), splitterTop + SplitterSize);
    const int gridTop = Bottom(places.Splitter) + VertSplitterMargins.bottom() + GridMargins.top();
    // The max keeps the grid's bottom from rising above its top, so a grid with no room left gets
    // height 0.
    places.Grid = FromEdges(c.left() + GridMargins.left(), gridTop, Right(c) - GridMargins.right(),
                            std::max(gridTop, Bottom(c) - GridMargins.bottom()));
  } else {
    // Horizontally, the same order runs from left to right: container, splitter, then the grid,
    // whose right edge is kept from passing left of its left edge.
    places.Container = FromEdges(c.left(), c.top(), c.left() + AInputs.ContainerSize, Bottom(c));
    const int splitterLeft = Right(places.Container) + HorzSplitterMargins.left();
    places.Splitter = FromEdges(splitterLeft, c.top() + HorzSplitterMargins.top(), splitterLeft + SplitterSize,
                                Bottom(c) - HorzSplitterMargins.bottom());
    const int gridLeft = Right(places.Splitter) + HorzSplitterMargins.right() + GridMargins.left();
    places.Grid = FromEdges(gridLeft, c.top() + GridMargins.top(), std::max(gridLeft, Right(c) - GridMargins.right()),
                            Bottom(c) - GridMargins.bottom());
  }
  return places;
}

// --- splitter ---

int sxDataDiagramLayout::RoomLeftByGrid(int AExtent, int AGridHeight)
{
  // Gives the container size that leaves the grid exactly its full height: the extent less the
  // grid and its margins, the splitter and its margins, the container's top padding and the
  // content reserve. The result may be negative; the caller takes the larger of it and the set
  // size.
  return AExtent - AGridHeight - GridMargins.top() - GridMargins.bottom() - SplitterSize - VertSplitterMargins.top() -
         VertSplitterMargins.bottom() - ContainerPadding.top() - ContentReserve;
}

int sxDataDiagramLayout::SplitterMaxSize(TsxAlignKind AAlign, int AExtent)
{
  // Gives the largest container size that still leaves SplitterMinSize of room along the split
  // direction, after the splitter, its margins and the grid margins.
  if (AAlign == TsxAlignKind::sxaVert)
    return AExtent - SplitterMinSize - SplitterSize - VertSplitterMargins.top() - VertSplitterMargins.bottom() -
           GridMargins.top() - GridMargins.bottom();
  return AExtent - SplitterMinSize - SplitterSize - HorzSplitterMargins.left() - HorzSplitterMargins.right() -
         GridMargins.left() - GridMargins.right();
}

int sxDataDiagramLayout::SplitterDragSize(int AStartSize, int ADelta, int AMaxSize)
{
  // A drag below SplitterMinSize stops there and one above AMaxSize stops at AMaxSize. The outer
  // max also wins when AMaxSize itself is below the minimum.
  const int size = AStartSize + ADelta;
  if (size < SplitterMinSize)
    return SplitterMinSize;
  return std::max(std::min(size, AMaxSize), SplitterMinSize);
}

TsxDataDiagramSplitter::TsxDataDiagramSplitter(TsxDataDiagram* AOwner) : QWidget(AOwner), FOwner(AOwner)
{
  setCursor(Qt::SplitVCursor);
  // The paint event fills the whole rectangle, so Qt does not need to clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The button face holds even when the data diagram (and so its children) takes another
  // colour: the role is the splitter's own, not inherited.
  QPalette own = palette();
  own.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Button));
  setPalette(own);
}

QColor TsxDataDiagramSplitter::Color() const
{
  return palette().color(QPalette::Window);
}

void TsxDataDiagramSplitter::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), Color());
}

void TsxDataDiagramSplitter::mousePressEvent(QMouseEvent* AEvent)
{
  if (AEvent->button() != Qt::LeftButton)
    return;
  FDragging = true;
  const bool vert = FOwner->DataAlign() == TsxAlignKind::sxaVert;
  const QPoint at = AEvent->globalPosition().toPoint();
  // Global coordinates are used because the splitter moves under the mouse as the drag resizes the
  // container, which would shift local coordinates.
  FDragStart = vert ? at.y() : at.x();
  // The drag moves the splitter from where it stands.
  FStartSize = FOwner->ShownContainerSize();
  FStartSetSize = FOwner->ContainerSize();
  const QRect aligned = FOwner->AlignRect();
  // A container that already fills more than the grid's minimum leaves is not made smaller by
  // a drag the other way.
  FMaxSize = std::max(SplitterMaxSize(FOwner->DataAlign(), vert ? aligned.height() : aligned.width()), FStartSize);
}

void TsxDataDiagramSplitter::mouseMoveEvent(QMouseEvent* AEvent)
{
  if (!FDragging)
    return;
  const QPoint at = AEvent->globalPosition().toPoint();
  const int now = FOwner->DataAlign() == TsxAlignKind::sxaVert ? at.y() : at.x();
  // Example: shown 300 while the set size is 200, because the container fills the rows' room. A
  // drag to 298 sets 200 and leaves the container on the room, while a drag to 320 sets 320.
  const int size = SplitterDragSize(FStartSize, now - FDragStart, FMaxSize);
  // A container that fills the room the rows leave stands where it stands until the drag takes
  // it past that room: a drag within the room (a click that moves a pixel) does not raise the
  // least size it keeps.
  FOwner->SetContainerSize(FStartSize > FStartSetSize && size <= FStartSize ? std::min(size, FStartSetSize) : size);
}

void TsxDataDiagramSplitter::mouseReleaseEvent(QMouseEvent*)
{
  // Any button release ends the drag.
  FDragging = false;
}

// --- scroll controllers ---

TsxDataDiagramScrollController::TsxDataDiagramScrollController(TsxDataDiagram* AControl)
  : TsxCustomControlScrollController(AControl),
    FDataDiagram(AControl)
{}

void TsxDataDiagramScrollController::DoUpdateScrollers()
{
  // After the base update, the chart's X draw offset follows the horizontal bar. With the data
  // shown, the vertical scroll moves the whole content through Realign, so the chart keeps its own
  // Y offset; without the data, the chart scrolls by the vertical position.
  TsxCustomControlScrollController::DoUpdateScrollers();
  TsxCustomChart* chart = FDataDiagram->Diagram() ? FDataDiagram->Diagram()->Chart() : nullptr;
  if (!chart)
    return;
  FDataDiagram->update();
  const int x = -HorzPosition();
  chart->SetDrawOffset(FDataDiagram->DiagramsDataVisible() ? QPoint(x, chart->DrawOffset().y())
                                                           : QPoint(x, -VertPosition()));
}

bool TsxDataDiagramScrollController::IsUpdateLocked() const
{
  // Scroll bars are not updated while the diagram is inside an update.
  return FDataDiagram->Diagram() && FDataDiagram->Diagram()->IsUpdated();
}

QScrollBar* TsxDataDiagramScrollController::GetHorzScroller() const
{
  // With the data shown, the grid's horizontal bar serves both, so the chart and the grid scroll
  // together. Otherwise the diagram's own controller holds the bar.
  if (FDataDiagram->DiagramsDataVisible())
    return FDataDiagram->DataGrid() ? FDataDiagram->DataGrid()->GetHorzScroller() : nullptr;
  return FDataDiagram->Diagram() ? FDataDiagram->Diagram()->ScrollController()->GetHorzScroller() : nullptr;
}

void TsxDataDiagramScrollController::SetHorzScroller(QScrollBar* AValue)
{
  // The bar belongs to the grid or the diagram, so this controller gives up owning it.
  SetOwnsHorzScroller(false);
  if (FDataDiagram->DiagramsDataVisible()) {
    if (FDataDiagram->DataGrid())
      FDataDiagram->DataGrid()->SetHorzScroller(AValue);
  } else if (FDataDiagram->Diagram()) {
    FDataDiagram->Diagram()->ScrollController()->SetHorzScroller(AValue);
  }
  FDataDiagram->Realign();
}

QScrollBar* TsxDataDiagramScrollController::GetVertScroller() const
{
  // With the data shown, or with no diagram, the vertical bar is this controller's own, since the
  // whole composite scrolls.
  if (FDataDiagram->DiagramsDataVisible() || !FDataDiagram->Diagram())
    return TsxCustomControlScrollController::GetVertScroller();
  return FDataDiagram->Diagram()->ScrollController()->GetVertScroller();
}

void TsxDataDiagramScrollController::SetVertScroller(QScrollBar* AValue)
{
  if (FDataDiagram->DiagramsDataVisible() || !FDataDiagram->Diagram()) {
    TsxCustomControlScrollController::SetVertScroller(AValue);
    SetOwnsVertScroller(true);
  } else {
    FDataDiagram->Diagram()->ScrollController()->SetVertScroller(AValue);
    SetOwnsVertScroller(false);
  }
  FDataDiagram->Realign();
}

int TsxDataDiagramScrollController::HorzPosition() const
{
  const QScrollBar* bar = GetHorzScroller();
  // A missing or hidden bar counts as position 0.
  return bar && !bar->isHidden() ? bar->value() : 0;
}

int TsxDataDiagramScrollController::VertPosition() const
{
  const QScrollBar* bar = GetVertScroller();
  return bar && !bar->isHidden() ? bar->value() : 0;
}

void TsxDataDiagramScrollController::HorzPosChanged(QObject*)
{
  TsxCustomChart* chart = FDataDiagram->Diagram() ? FDataDiagram->Diagram()->Chart() : nullptr;
  // Only the horizontal offset follows; the chart's Y offset stays as it is.
  if (chart)
    chart->SetDrawOffset(QPoint(-HorzPosition(), chart->DrawOffset().y()));
}

void TsxDataDiagramScrollController::VertPosChanged(QObject* ASender)
{
  TsxCustomControlScrollController::VertPosChanged(ASender);
  // The whole content scrolls: the children move.
  FDataDiagram->Realign();
}

int TsxDataDiagramScrollController::GetScrollControlFullHeight() const
{
  const TsxDataDiagram* d = FDataDiagram;
  const TsxCustomChart* chart = d->Diagram() ? d->Diagram()->Chart() : nullptr;
  // Without the data, the content height is the painted chart height. With the data shown, it is
  // the taller of two sums: the grid's full height with its margins, the splitter, the shown
  // container and the padding, or the painted chart plus the reserve.
  const int painted = chart ? chart->PaintedHeight() : 0;
  int result = painted;
  if (d->DiagramsDataVisible() && d->DataGrid()) {
    const int data = d->DataGrid()->GetGridFullHeight() + GridMargins.top() + GridMargins.bottom() + SplitterSize +
                     VertSplitterMargins.top() + VertSplitterMargins.bottom() + d->ShownContainerSize() +
                     ContainerPadding.top() + ContentReserve;
    result = std::max(data, painted + ContentReserve);
  }
  // The result is never less than the widget's own height.
  return std::max(result, d->height());
}

int TsxDataDiagramScrollController::GetScrollControlFullWidth() const
{
  const TsxDataDiagram* d = FDataDiagram;
  const TsxCustomChart* chart = d->Diagram() ? d->Diagram()->Chart() : nullptr;
  // The content width is the painted chart width plus the reserve, or the grid's full width with
  // margins and padding when that is wider.
  const int painted = (chart ? chart->PaintedWidth() : 0) + ContentReserve;
  int result = painted;
  if (d->DiagramsDataVisible() && d->DataGrid()) {
    const int data = d->DataGrid()->GetGridFullWidth() + GridMargins.left() + GridMargins.right() +
                     ContainerPadding.left() + ContainerPadding.right() + ContentReserve;
    result = std::max(data, painted);
  }
  return std::max(result, d->width());
}

int TsxHorzDataDiagramScrollController::GetScrollControlFullHeight() const
{
  const TsxDataDiagram* d = DataDiagram();
  const TsxCustomChart* chart = d->Diagram() ? d->Diagram()->Chart() : nullptr;
  const int painted = chart ? chart->PaintedHeight() : 0;
  int result = painted;
  // In the horizontal layout the grid stands beside the chart, so the height is the taller of the
  // two plus the reserve.
  if (d->DiagramsDataVisible() && d->DataGrid())
    result = std::max(d->DataGrid()->GetGridFullHeight() + GridMargins.top() + GridMargins.bottom() + ContentReserve,
                      painted + ContentReserve);
  return std::max(result, d->height());
}

int TsxHorzDataDiagramScrollController::GetScrollControlFullWidth() const
{
  const TsxDataDiagram* d = DataDiagram();
  const TsxCustomChart* chart = d->Diagram() ? d->Diagram()->Chart() : nullptr;
  int result = (chart ? chart->PaintedWidth() : 0) + ContentReserve;
  // Horizontally, the widths add up: grid, splitter with margins, the set container size and
  // padding, with the left padding counted twice.
  if (d->DiagramsDataVisible() && d->DataGrid())
    result = d->DataGrid()->GetGridFullWidth() + GridMargins.left() + GridMargins.right() + ContainerPadding.right() +
             SplitterSize + HorzSplitterMargins.left() + HorzSplitterMargins.right() + d->ContainerSize() +
             2 * ContainerPadding.left() + ContentReserve;
  return std::max(result, d->width());
}

// --- data diagram ---

TsxDataDiagram* TsxDataDiagram::Create(QWidget* AParent, const TsxVisualGridClass& AGridClass,
                                       const TsxDataDiagramScrollerClass& AScrollerClass)
{
  auto* result = new TsxDataDiagram(AParent);
  result->init(AGridClass, AScrollerClass);
  return result;
}

TsxDataDiagram::TsxDataDiagram(QWidget* AParent) : TsxWinGraphicControl(AParent) {}

void TsxDataDiagram::init(const TsxVisualGridClass& AGridClass, const TsxDataDiagramScrollerClass& AScrollerClass)
{
  // The scroll controller is made before the grid, because SetDataGrid's Realign needs it through
  // DataShown. The controller comes from AScrollerClass when one is given, else the default
  // vertical one.
  CreateDiagramParts();
  ReplaceScrollController(AScrollerClass ? AScrollerClass(this)
                                         : std::make_unique<TsxDataDiagramScrollController>(this));
  CreateDataGrid(AGridClass);
}

TsxDataDiagram::~TsxDataDiagram()
{
  // Marking the destruction first makes Realign and PlaceDiagram return at once while the parts
  // go.
  SetLoadingOrDestroying(true);
  if (FDiagram) {
    // The diagram and its chart are cut off from the settings and controllers before the child
    // widgets are destroyed.
    FDiagram->SetDisplaySettings(nullptr);
    if (TsxCustomChart* chart = FDiagram->Chart()) {
      chart->SetZoomController(nullptr);
      chart->SetPlanController(nullptr);
    }
  }
  if (FDataGrid)
    HookGrid(FDataGrid, false);
  // The raw pointer is cleared before the owned controller is freed, so the lambdas that test
  // FScrollController see null.
  FScrollController = nullptr;
  FScrollControllerInternal.reset();
}

void TsxDataDiagram::CreateDiagramParts()
{
  FDiagramContainer = new TsxWinGraphicControl(this);
  // Without a height, the first set size is a third of the screen's height; otherwise it is the
  // height less 200, and at least the minimum size.
  FSetSize = height() <= 0 ? ThirdOfScreen(true) : std::max(height() - 200, FContainerMinSize);
  FDiagram = new TsxDiagram(FDiagramContainer);
  FDiagram->SetDisplaySettings(FDisplaySettings);
  FSplitter = new TsxDataDiagramSplitter(this);
}

void TsxDataDiagram::CreateDataGrid(const TsxVisualGridClass& AGridClass)
{
  if (!AGridClass)
    return;
  // The grid is hooked and placed through SetDataGrid before the diagram takes ownership of it.
  TsxOwned<TsxVisualGrid> grid = sxOwn(AGridClass(this));
  SetDataGrid(grid.get());
  FOwnGrid = std::move(grid);
}

void TsxDataDiagram::ReplaceScrollController(std::unique_ptr<TsxCustomControlScrollController> AValue)
{
  FScrollControllerInternal = std::move(AValue);
  FScrollController = FScrollControllerInternal.get();
  // An existing grid gets its horizontal scroll callback bound again; it forwards to whatever
  // FScrollController holds when it fires.
  if (FDataGrid)
    FDataGrid->SetOnHorzScrollPosChanged([this](QObject* ASender) {
      if (FScrollController)
        FScrollController->HorzPosChanged(ASender);
    });
}

void TsxDataDiagram::HookGrid(TsxVisualGrid* AGrid, bool AHook)
{
  // Unhooking clears the event filter and every callback that the hook branch sets.
  if (!AHook) {
    AGrid->removeEventFilter(this);
    AGrid->SetOnZoom(nullptr);
    AGrid->SetOnColResized(nullptr);
    AGrid->SetOnGridResized(nullptr);
    AGrid->SetOnNodeButtonClick(nullptr);
    AGrid->SetOnDataNodeValueChanged(nullptr);
    AGrid->SetOnHorzScrollPosChanged(nullptr);
    return;
  }
  // The event filter lets eventFilter see the grid's paints and compare its full height with the
  // placed one.
  AGrid->installEventFilter(this);
  AGrid->SetOnZoom([this](QObject* ASender) { GridZoomed(ASender); });
  AGrid->SetOnColResized([this](TsxCustomCol* ACol) { GridColResized(ACol); });
  AGrid->SetOnGridResized([this](QObject* ASender) { GridResized(ASender); });
  AGrid->SetOnNodeButtonClick(
    [this](QObject* ASender, int ACol, int ARow, TsxVisualNodeButton AButton, Qt::MouseButton AMouseButton) {
      GridNodeButtonClick(ASender, ACol, ARow, AButton, AMouseButton);
    });
  AGrid->SetOnDataNodeValueChanged([this](QObject* ASender, int ACol, int ARow, int APeriodIndex, bool AIsPlan) {
    GridDataNodeValueChanged(ASender, ACol, ARow, APeriodIndex, AIsPlan);
  });
  AGrid->SetOnHorzScrollPosChanged([this](QObject* ASender) {
    if (FScrollController)
      FScrollController->HorzPosChanged(ASender);
  });
}

void TsxDataDiagram::SetDataGrid(TsxVisualGrid* AValue)
{
  if (AValue == FDataGrid)
    return;
  if (FDataGrid)
    HookGrid(FDataGrid, false);
  FDataGrid = AValue;
  if (!AValue)
    return;
  HookGrid(AValue, true);
  // A new grid becomes a child of the diagram and receives its settings and controllers. It shows
  // only while the data does, and is flagged so that the next PlaceDiagram fits the X axis to its
  // columns.
  if (AValue->parentWidget() != this)
    AValue->setParent(this);
  AValue->setAttribute(Qt::WA_OpaquePaintEvent);
  if (auto* configurable = dynamic_cast<IsxDisplaySettingsConfigurable*>(static_cast<QWidget*>(AValue)))
    configurable->SetDisplaySettings(FDisplaySettings);
  HandOnControllers();
  AValue->setVisible(FDiagramsDataVisible);
  FGridDiagramSizeMismatch = true;
  Realign();
}

double TsxDataDiagram::SizeFactor() const
{
  // The vertical layout scales by the zoom, the horizontal one by the easy zoom.
  return FDataAlign == TsxAlignKind::sxaVert ? FZoom : FEasyZoom;
}

// Example: a set size of 150 at zoom 1.5 shows as 225; the minimum size applies after the scaling.
int TsxDataDiagram::ContainerSize() const
{
  // Rounded, not cut: a size set at a zoom shows again to the pixel at that zoom.
  return std::max(static_cast<int>(std::lround(FSetSize * SizeFactor())), FContainerMinSize);
}

void TsxDataDiagram::SetContainerSize(int AValue)
{
  // The value is raised to the minimum, compared with the shown size, and stored unzoomed.
  // Example: at zoom 2, a size of 300 stores 150.
  AValue = std::max(AValue, FContainerMinSize);
  if (AValue == ContainerSize())
    return;
  SetUnzoomedContainerSize(AValue / SizeFactor());
}

void TsxDataDiagram::SetUnzoomedContainerSize(double AValue)
{
  if (AValue == FSetSize)
    return;
  FSetSize = AValue;
  Realign();
  // A changed size also changes the content extent, so the scroll bars are updated.
  if (FScrollController)
    FScrollController->UpdateScrollers();
}

void TsxDataDiagram::SetContainerFillsRoom(bool AValue)
{
  if (AValue == FContainerFillsRoom)
    return;
  FContainerFillsRoom = AValue;
  Realign();
}

int TsxDataDiagram::ShownContainerSize() const
{
  const int set = ContainerSize();
  // The growth applies only in the vertical layout with the data shown and the fill option on. The
  // container then grows to the room the grid's full height leaves in the client height less
  // padding, but never below the set size.
  if (!FContainerFillsRoom || FDataAlign != TsxAlignKind::sxaVert || !DataShown())
    return set;
  const QMargins padding = contentsMargins();
  const int extent = height() - padding.top() - padding.bottom();
  return std::max(set, RoomLeftByGrid(extent, FDataGrid->GetGridFullHeight()));
}

void TsxDataDiagram::SetDiagramsDataVisible(bool AValue)
{
  if (AValue == FDiagramsDataVisible)
    return;
  FDiagramsDataVisible = AValue;
  // The splitter and the grid show and hide together with the data.
  FSplitter->setVisible(AValue);
  if (FDataGrid)
    FDataGrid->setVisible(AValue);
  Realign();
}

void TsxDataDiagram::SetDataAlign(TsxAlignKind AValue)
{
  if (AValue == FDataAlign)
    return;
  FDataAlign = AValue;
  FSplitter->setCursor(AValue == TsxAlignKind::sxaVert ? Qt::SplitVCursor : Qt::SplitHCursor);
  // Each alignment has its own scroll controller, which measures the content its own way.
  // Replacing it also drops a controller given at creation.
  if (AValue == TsxAlignKind::sxaVert)
    ReplaceScrollController(std::make_unique<TsxDataDiagramScrollController>(this));
  else
    ReplaceScrollController(std::make_unique<TsxHorzDataDiagramScrollController>(this));
  // A missing set size becomes a third of the screen, measured along the new split direction.
  if (FSetSize <= 0)
    FSetSize = ThirdOfScreen(AValue == TsxAlignKind::sxaVert);
  Realign();
}

void TsxDataDiagram::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  FDisplaySettings = AValue;
  if (FDataGrid)
    if (auto* configurable = dynamic_cast<IsxDisplaySettingsConfigurable*>(static_cast<QWidget*>(FDataGrid.data())))
      configurable->SetDisplaySettings(AValue);
  if (FDiagram)
    FDiagram->SetDisplaySettings(AValue);
}

void TsxDataDiagram::SetPeriodController(TsxPeriodController* AValue)
{
  if (AValue == FPeriodController)
    return;
  FPeriodController = AValue;
  HandOnControllers();
}

void TsxDataDiagram::SetPlanController(TsxPlanController* AValue)
{
  if (AValue == FPlanController)
    return;
  FPlanController = AValue;
  HandOnControllers();
}

void TsxDataDiagram::SetZoomController(TsxZoomController* AValue)
{
  if (AValue == FZoomController)
    return;
  FZoomController = AValue;
  HandOnControllers();
}

void TsxDataDiagram::HandOnControllers()
{
  // The grid and the chart receive the same zoom, period and plan controllers; the period
  // controller is passed only where the interface exists.
  if (FDataGrid) {
    FDataGrid->SetZoomController(FZoomController);
    if (auto* periodical = dynamic_cast<IsxPeriodical*>(static_cast<QWidget*>(FDataGrid.data())))
      periodical->SetPeriodController(FPeriodController);
    if (auto* plannable = dynamic_cast<IsxPlannable*>(static_cast<QWidget*>(FDataGrid.data())))
      plannable->SetPlanController(FPlanController);
  }
  TsxCustomChart* chart = FDiagram ? FDiagram->Chart() : nullptr;
  if (!chart)
    return;
  chart->SetZoomController(FZoomController);
  if (auto* periodical = dynamic_cast<IsxPeriodical*>(chart))
    periodical->SetPeriodController(FPeriodController);
  // The Gantt chart reads periods without showing them.
  if (auto* gantt = dynamic_cast<TsxGanttChart*>(chart))
    gantt->SetPeriodController(FPeriodController);
  chart->SetPlanController(FPlanController);
}

int TsxDataDiagram::GetDataDiagramFullHeight() const
{
  // The rectangle starts at the full content size, and the host's OnCalcDataDiagramClientRect may
  // change it before its height is read.
  QRect rect(0, 0, 0, FScrollController ? FScrollController->GetScrollControlFullHeight() : height());
  if (OnCalcDataDiagramClientRect)
    OnCalcDataDiagramClientRect(const_cast<TsxDataDiagram*>(this), rect);
  return rect.height();
}

int TsxDataDiagram::GetDataDiagramFullWidth() const
{
  QRect rect(0, 0, FScrollController ? FScrollController->GetScrollControlFullWidth() : width(), 0);
  if (OnCalcDataDiagramClientRect)
    OnCalcDataDiagramClientRect(const_cast<TsxDataDiagram*>(this), rect);
  return rect.width();
}

void TsxDataDiagram::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  // A diagram still without a set size takes one from the screen at its first resize.
  if (FDiagram && FDiagramContainer && FSetSize <= 0)
    FSetSize = ThirdOfScreen(FDataAlign == TsxAlignKind::sxaVert);
  Realign();
  if (FScrollController)
    FScrollController->UpdateScrollers();
}

void TsxDataDiagram::Realign()
{
  // Skipped while loading or destroying, before the container exists, and while already aligning,
  // so geometry changes that call back here do not recurse.
  if (IsLoadingOrDestroying() || !FDiagramContainer || FAligning)
    return;
  {
    TsxFlagGuard aligning(FAligning);
    const bool data = DataShown();
    // Storing the grid height placed now lets eventFilter notice when rows change it.
    FPlacedGridHeight = data ? FDataGrid->GetGridFullHeight() : -1;
    const TsxPlaces places = Place({AlignRect(), FDataAlign, data, ShownContainerSize()});
    FDiagramContainer->setGeometry(places.Container);
    if (data) {
      FSplitter->setGeometry(places.Splitter);
      FDataGrid->setGeometry(places.Grid);
    }
    PlaceDiagram();
  }
  // The scroll bars are updated after the guard ends, because PlaceDiagram skips its own update
  // while aligning.
  if (FDiagram && !FDiagram->IsUpdated() && FScrollController)
    FScrollController->UpdateScrollers();
}

bool TsxDataDiagram::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // While the container fills the rows' room, a grid paint whose full height differs from the
  // placed one posts a single realign to the event loop. FRealignPosted stops further paints from
  // posting more.
  if (AEvent->type() == QEvent::Paint && AWatched == FDataGrid && FContainerFillsRoom && !FRealignPosted &&
      DataShown() && FDataGrid->GetGridFullHeight() != FPlacedGridHeight) {
    // Not inside the grid's paint: once it is over.
    FRealignPosted = true;
    QTimer::singleShot(0, this, [this] {
      FRealignPosted = false;
      // The condition is checked again, since the height may have returned to the placed value in
      // the meantime.
      if (DataShown() && FDataGrid->GetGridFullHeight() != FPlacedGridHeight) {
        Realign();
        if (FScrollController)
          FScrollController->NeedUpdateScollers(this);
      }
    });
  }
  return TsxWinGraphicControl::eventFilter(AWatched, AEvent);
}

bool TsxDataDiagram::DataShown() const
{
  // The data counts as shown only when it is visible and the grid, the splitter and the scroll
  // controller all exist; the layout code relies on this before using them.
  return FDiagramsDataVisible && FDataGrid && FSplitter && FScrollController;
}

QRect TsxDataDiagram::AlignRect() const
{
  QRect client = rect();
  if (DataShown()) {
    // With the data shown, the client area spans the full content height and is shifted up by the
    // vertical scroll position, so the whole layout scrolls.
    const int top = -FScrollController->VertPosition();
    client = FromEdges(client.left(), top, Right(client), top + GetDataDiagramFullHeight());
  }
  // The host's padding keeps the parts off the edges.
  return client.marginsRemoved(contentsMargins());
}

void TsxDataDiagram::PlaceDiagram()
{
  if (IsLoadingOrDestroying() || !FDiagram || !FDiagramContainer)
    return;
  // Without the data, the diagram simply fills its container.
  if (!FDiagramsDataVisible) {
    FDiagram->setGeometry(FDiagramContainer->rect());
    return;
  }
  if (!OwnVisible() || !parentWidget() || !FDataGrid)
    return;
  int width = 0;
  // Chart types that follow the grid are exactly as wide as the grid, and after a grid change
  // their X slots are fitted again once.
  if (FollowsGridColumns(FDiagram->ChartType())) {
    width = FDataGrid->GetGridWidth();
    if (FGridDiagramSizeMismatch) {
      FitAxisXToGrid();
      FGridDiagramSizeMismatch = false;
    }
  } else {
    width = FDiagramContainer->width() - ContainerPadding.left() - ContainerPadding.right();
  }
  // The chart sits inside the container's padding, with width and height kept at 0 or more.
  FDiagram->setGeometry(ContainerPadding.left(), ContainerPadding.top(), std::max(width, 0),
                        std::max(FDiagramContainer->height() - ContainerPadding.top() - ContainerPadding.bottom(), 0));
  // A chart as wide as the grid shows only what the container holds: its right-hand labels
  // stand there.
  if (auto* chart = dynamic_cast<TsxCustom2DChart*>(FDiagram->Chart()))
    chart->SetShownWidth(
      std::max(FDiagramContainer->width() - ContainerPadding.left() - ContainerPadding.right(), 1));
  if (!FDiagram->IsUpdated() && !FAligning && FScrollController)
    FScrollController->UpdateScrollers();
}

void TsxDataDiagram::FitAxisXToGrid()
{
  if (!OwnVisible() || !FDataGrid || !FDiagram)
    return;
  TsxUpdateGuard update(*FDiagram);
  auto* chart = dynamic_cast<TsxCustom2DChart*>(FDiagram->Chart());
  if (!chart)
    return;
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  const int cols = FDataGrid->ColCount();
  // The grid needs at least one column fewer than there are X points. Example: with 5 X points and
  // 4 columns, points 2..4 take columns 1..3 and point 1 takes column 0.
  if (cols == 0 || points->Count() <= 1 || cols < points->Count() - 1)
    return;
  // A slot is the column's rendered width less one pixel, so it matches the grid's drawn cell.
  auto slotOf = [&](int ACol) { return FDataGrid->GetRenderSize(FDataGrid->GetCol(ACol)->Width()) - 1; };
  for (int i = 2; i < points->Count(); ++i)
    points->GetPoints(i)->SetFixedSize(slotOf(i - 1));
  // The title column becomes the chart's left margin.
  points->GetPoints(1)->SetFixedSize(slotOf(0));
  points->GetPoints(0)->SetFixedSize(0);
}

void TsxDataDiagram::GridZoomed(QObject*)
{
  TsxZoomController* zoom = FDataGrid ? FDataGrid->ZoomController() : nullptr;
  if (!zoom)
    return;
  FitAxisXToGrid();
  // At zoom 1 or below the minimum is SplitterMinSize; above it, the easy-zoomed SplitterMinSize.
  FContainerMinSize = zoom->Zoom() <= 1 ? SplitterMinSize : zoom->ZoomEasyValue(SplitterMinSize);
  // The size shown follows the zoom; the size set stays: a zoom that shows the least size
  // instead does not make it the user's.
  FZoom = zoom->Zoom();
  FEasyZoom = zoom->EasyZoom();
  if (!FDiagram->IsUpdated())
    FDiagram->update();
  if (OwnVisible())
    Realign();
}

void TsxDataDiagram::GridColResized(TsxCustomCol* ACol)
{
  auto* chart = FDiagram ? dynamic_cast<TsxCustom2DChart*>(FDiagram->Chart()) : nullptr;
  if (!chart || !ACol || !FDataGrid || !FDataGrid->OwnVisible())
    return;
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  const int index = ACol->GetIndex();
  // Column k sizes X point k + 1; a column with no matching point is ignored.
  if (index < 0 || index >= points->Count() - 1)
    return;
  FGridDiagramSizeMismatch = true;
  points->GetPoints(index + 1)->SetFixedSize(FDataGrid->GetRenderSize(ACol->Width()) - 1);
  FDiagram->update();
}

void TsxDataDiagram::GridResized(QObject*)
{
  // Any grid resize flags the X slots for fitting again at the next placement.
  FGridDiagramSizeMismatch = true;
  // Rows that come or go change the room the container takes.
  if (FContainerFillsRoom && FDiagramContainer && FDiagramContainer->height() != ShownContainerSize())
    Realign();
  else
    PlaceDiagram();
  if (FScrollController)
    FScrollController->NeedUpdateScollers(this);
}

int TsxDataDiagram::ChartRowOfGridRow(int ARow) const
{
  TsxCustomChart* chart = FDiagram ? FDiagram->Chart() : nullptr;
  TsxCustomRow* row = FDataGrid ? FDataGrid->GetRow(ARow) : nullptr;
  if (!chart || !row)
    return -1;
  // A row without an appointment stands for no chart row.
  const QByteArray appointment = row->Appointment();
  // An empty appointment gives -1 without a search.
  return appointment.isEmpty() ? -1 : chart->DataRows()->IndexOfAppmt(appointment);
}

void TsxDataDiagram::GridDataNodeValueChanged(QObject*, int ACol, int ARow, int APeriodIndex, bool AIsPlan)
{
  const int index = ChartRowOfGridRow(ARow);
  if (index >= 0) {
    TsxCustomChart* chart = FDiagram->Chart();
    TsxRealValuesCollection* values = chart->DataRows()->GetDataRows(index)->GetValues(AIsPlan);
    // Only an index inside the row's value list is written, and a missing node counts as 0. The
    // old value's Y point then goes if no row holds it any more, and the new value gains one, each
    // fitting the maximum.
    if (APeriodIndex >= 0 && APeriodIndex < values->Count()) {
      TsxRealValue* value = values->GetValues(APeriodIndex);
      const double oldValue = value->Value();
      TsxCustomNode* node = FDataGrid->GetGridNode(ACol, ARow);
      const double newValue = node ? node->Value() : 0.0;
      value->SetValue(newValue);
      if (auto* graphChart = dynamic_cast<TsxCustomGraphChart*>(chart)) {
        graphChart->UpdateAxisYPoint(oldValue, false);
        graphChart->UpdateAxisYPoint(newValue, false);
      }
    }
  }
  // The event fires even when no chart row matches the grid row.
  if (OnDiagramValueChanged)
    OnDiagramValueChanged(this, ACol, ARow, APeriodIndex, AIsPlan);
}

void TsxDataDiagram::GridNodeButtonClick(QObject*, int ACol, int ARow, TsxVisualNodeButton AButton,
                                         Qt::MouseButton AMouseButton)
{
  // Only a left click on the check button in column 0 counts.
  if (AButton != TsxVisualNodeButton::nbnCheck || ACol != 0 || AMouseButton != Qt::LeftButton || !FDataGrid)
    return;
  TsxCustomNode* checkNode = FDataGrid->GetGridNode(0, ARow);
  TsxCustomRow* row = FDataGrid->GetRow(ARow);
  if (!checkNode || !row)
    return;
  const bool on = checkNode->GetButtonStates(TsxVisualNodeButton::nbnCheck) == TsxVisualNodeButtonState::nbsOn;
  const int index = ChartRowOfGridRow(ARow);
  // The chart row follows the check state: checked rows are enabled and unchecked rows disabled.
  if (index >= 0)
    FDiagram->Chart()->DataRows()->GetDataRows(index)->SetEnabled(on);

  if (TsxCustomRow* parent = row->GetParentRow()) {
    if (FAutoRemoveChildRowsDataOnCheck) {
      // A parent that sums its children leaves out the rows the chart shows apart; a parent
      // that accumulates elsewhere takes them in while they show.
      const bool summing = parent->ValueAccumulationTargetsCount() == 0;
      // The columns run from the last down to 1; column 0 holds the check button and is left out.
      for (int c = FDataGrid->ColCount() - 1; c >= 1; --c) {
        TsxCustomNode* node = row->GetNode(c);
        TsxCustomNode* parentNode = parent->GetNode(c);
        if (!node || !parentNode)
          continue;
        if (on) {
          if (summing)
            node->UnRegisterFromSummaryNode(parentNode, true);
          else
            node->RegisterAtSummaryNode(parentNode, TsxValueAggregation::vaAdd, true);
        } else {
          // Back into the parent's sum the way the tree sums it, so that checking and
          // unchecking leaves the parent's total as it was.
          if (summing)
            node->RegisterAtSummaryNode(true);
          else
            node->UnRegisterFromSummaryNode(parentNode, true);
        }
      }
    }
    // The included and excluded events fire only for rows that have a parent.
    const TsxOnDiagramRowChangedEvent& event = on ? OnRowIncludedToDiagram : OnRowExcludedFromDiagram;
    if (event)
      event(FDiagram, ARow);
  }
  // The chart repaints after any check click that reached this point, with or without a matching
  // row.
  FDiagram->Chart()->Changed();
}
