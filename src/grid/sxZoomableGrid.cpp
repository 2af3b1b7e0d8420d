/*
 * Adds zoom to the scrollable grid: the grid keeps its own factor in FZoom, mirrors it into an
 * optional zoom controller and takes changes back from it through ZoomChanged. A zoom change first
 * records an anchor (first painted row and column, their places, the scroll positions) and marks
 * the layout dirty; ApplyZoom then lays the grid out at the new factor and moves the scroll bars
 * so the anchored row and column keep their proportion. While the grid is hidden or
 * non-interactive, FOldZoom holds the old factor until GridResized can apply it, and any scroll
 * clears it.
 */
#include "grid/sxZoomableGrid.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIZoomControllerEventsPublisher.h"
#include "grid/sxSimpleNodeRenderer.h"
#include "grid/sxZoomController.h"

#include <cmath>

namespace {

int RoundInt(double AValue)
{
  // std::nearbyint uses the current rounding mode, by default to nearest with ties to even, so 2.5
  // gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(AValue));
}

} // namespace

TsxZoomableGrid::TsxZoomableGrid(QWidget* AParent) : TsxScrollableGrid(AParent)
{
  // Only a simple node renderer is handed the zoom controller, here and in SetZoomController.
  SetNodeRendererClass(&sxNewNodeRenderer<TsxSimpleNodeRenderer>);
}

TsxZoomableGrid::~TsxZoomableGrid()
{
  // Deleted by its Qt parent without teardown(): the controller stops reaching this grid
  // here, before the lower layers go, not only once QObject reports the grid destroyed.
  TearDownZoomLayer();
}

void TsxZoomableGrid::teardown()
{
  // Going through SetZoomController also marks the grid changed; the destructor path only
  // detaches.
  if (!FZoomLayerTornDown)
    SetZoomController(nullptr);
  TearDownZoomLayer();
  TsxScrollableGrid::teardown();
}

void TsxZoomableGrid::TearDownZoomLayer()
{
  if (FZoomLayerTornDown)
    return;
  // Set before detaching, so a destructor running after teardown() does nothing more.
  FZoomLayerTornDown = true;
  DetachZoomController();
}

void TsxZoomableGrid::DetachZoomController()
{
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  FZoomController = nullptr;
  if (auto* simple = dynamic_cast<TsxSimpleNodeRenderer*>(FRenderer.get()))
    simple->SetZoomController(nullptr);
}

void TsxZoomableGrid::SetNodeRendererClass(TsxNodeRendererClass AValue)
{
  FNodeRendererClass = AValue;
  // The old renderer is freed before the new one is made; a null class leaves the grid with no
  // renderer.
  FRenderer.reset();
  if (AValue)
    FRenderer.reset(AValue(this));
  if (auto* simple = dynamic_cast<TsxSimpleNodeRenderer*>(FRenderer.get()))
    simple->SetZoomController(FZoomController);
}

bool TsxZoomableGrid::AtUnitZoom() const
{
  // Tested on the grid's own FZoom within 1E-12, so rectangles at unit zoom come back from the
  // base class untouched.
  return std::abs(FZoom - 1.0) <= 1E-12;
}

double TsxZoomableGrid::ZoomValue(double AValue) const
{
  return FZoomController ? FZoomController->ZoomValue(AValue) : AValue;
}

int TsxZoomableGrid::ZoomValue(int AValue) const
{
  return FZoomController ? FZoomController->ZoomValue(AValue) : AValue;
}

int TsxZoomableGrid::ZoomEasyValue(int AValue) const
{
  return FZoomController ? FZoomController->ZoomEasyValue(AValue) : AValue;
}

int TsxZoomableGrid::UnZoomValue(int AValue) const
{
  return FZoomController ? FZoomController->UnZoomValue(AValue) : AValue;
}

void TsxZoomableGrid::SetZoom(double AValue)
{
  // Only with a controller is the request clamped and snapped: Ctrl+wheel with delta 60 at 1.0
  // asks for 1.06, which snaps back to 1.0 and changes nothing.
  if (FZoomController)
    TsxZoomController::ControlZoomValue(AValue);
  if (AValue == FZoom)
    return;
  // The anchors are measured in the layout on the screen, before anything lays the grid
  // out again at the new zoom.
  TakeZoomAnchor();
  FOldZoom = FZoom;
  // FZoom is set before the controller is told, so when ZoomChanged compares the controller's zoom
  // with FZoom they match and SetZoom is not entered again.
  FZoom = AValue;
  const bool deferred = IsNonInteractive() || !OwnVisible();
  if (deferred)
    TsxCustomGrid::GridResized(); // marks the pending resize; re-anchoring waits for it
  SetFullRepaintRequested(true);
  // Sizes follow the controller's factor, so the new layout can only be measured once the
  // controller holds the new zoom: its notification (or ZoomChanged) applies the change
  // through GridResized, and whatever is still pending is applied here.
  if (FZoomController)
    FZoomController->SetZoom(FZoom);
  else
    ZoomChanged(this);
  // If GridResized already re-anchored during the notification it cleared FOldZoom, so this runs
  // only when nothing applied the change yet.
  if (!deferred && FOldZoom > 0 && !IsNonInteractive() && OwnVisible()) {
    ApplyZoom(FOldZoom, FZoom);
    FOldZoom = 0;
  }
}

void TsxZoomableGrid::TakeZoomAnchor()
{
  FAnchor = TsxZoomAnchor();
  FAnchor.VertPos = VertPosition();
  FAnchor.HorzPos = HorzPosition();
  try {
    if (TsxCustomRow* row = GetVisualRow(FirstPaintedRow())) {
      FAnchor.Row = row->GetIndex();
      FAnchor.Top = GetRowOuterRect(row).top();
      FAnchor.RowBelowFixed = FAnchor.Top > FixedSize(Qt::TopEdge);
    }
    if (TsxCustomCol* col = GetVisualCol(FirstPaintedCol())) {
      FAnchor.Col = col->GetIndex();
      FAnchor.Left = GetColOuterRect(col).left();
      FAnchor.ColRightOfFixed = FAnchor.Left > FixedSize(Qt::LeftEdge);
    }
  } catch (const std::exception& E) {
    // On a failure the scroll positions are kept but both indexes become -1, so ApplyZoom only
    // rescales the scroll positions.
    FAnchor.Row = FAnchor.Col = -1;
    sxNotificator::LogEvent(QStringLiteral("Calc zoomed sizes error: ") + QString::fromUtf8(E.what()));
  }
}

void TsxZoomableGrid::SetZoomController(TsxZoomController* AValue)
{
  if (AValue == FZoomController)
    return;
  DetachZoomController();
  FZoomController = AValue;
  if (auto* simple = dynamic_cast<TsxSimpleNodeRenderer*>(FRenderer.get()))
    simple->SetZoomController(AValue);
  if (AValue) {
    // A new controller's factor is taken as is, without an anchor or FOldZoom, so the view is not
    // re-anchored for it.
    FZoom = AValue->Zoom();
    ZoomChanged(AValue);
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxZoomEvents::ZoomChanged);
  }
  SetChanged();
}

void TsxZoomableGrid::ZoomChanged(QObject*)
{
  if (FZoomController && FZoomController->Zoom() != FZoom)
    SetZoom(FZoomController->Zoom());
  SetFullRepaintRequested(true);
  SetChanged();
  SetRowOrderChanged();
  SetColOrderChanged();
  // Runs after all layout flags are set, since it may call ApplyZoom and lay the grid out.
  GridResized();
  if (FOnZoom)
    FOnZoom(this);
}

void TsxZoomableGrid::ApplyZoom(double AOld, double ANew)
{
  if (AOld <= 0 || ANew <= 0)
    return;
  TsxUpdateGuard update(*this);
  const TsxZoomAnchor anchor = FAnchor;
  // The anchor is consumed: a later call without a new TakeZoomAnchor finds indexes of -1 and
  // moves no bar to a row or column.
  FAnchor = TsxZoomAnchor();
  LastUsedNavigatePos().HorzScrollPos = anchor.HorzPos;
  LastUsedNavigatePos().VertScrollPos = anchor.VertPos;
  if (LastUsedNavigatePos().VertScrollPos > 0)
    LastUsedNavigatePos().VertScrollPos = RoundInt(ANew * LastUsedNavigatePos().VertScrollPos / AOld);
  if (LastUsedNavigatePos().HorzScrollPos > 0)
    LastUsedNavigatePos().HorzScrollPos = RoundInt(ANew * LastUsedNavigatePos().HorzScrollPos / AOld);
  FZoom = ANew;
  try {
    // Without a controller ZoomValue returns its input, so these stay 2, 2, 4 and 1; at zoom 0.5
    // ZoomValue(1) truncates to 0 and max lifts it back to 1.
    FNodeInnerOffsetX = std::max(1, ZoomValue(2));
    FNodeInnerOffsetY = std::max(1, ZoomValue(2));
    FNodeGoodLookInnerOffsetX = std::max(1, ZoomEasyValue(4));
    FOnePixelZoomedSize = std::max(1, ZoomValue(1));
    // The anchors' new places: lay the grid out at the new zoom and fit the bars to it, so
    // that a position past the old maximum is not cut back.
    SetRowOrderChanged();
    SetColOrderChanged();
    UpdateRowPositions();
    UpdateColPositions();
    UpdateScrollers(true);
    TsxCustomRow* row = anchor.Row >= 0 && anchor.Row < RowCount() ? GetRow(anchor.Row) : nullptr;
    TsxCustomCol* col = anchor.Col >= 0 && anchor.Col < ColCount() ? GetCol(anchor.Col) : nullptr;
    QScrollBar* vert = GetVertScroller();
    QScrollBar* horz = GetHorzScroller();
    if (row && anchor.RowBelowFixed && anchor.VertPos > 0 && vert && !vert->isHidden() && vert->maximum() > 0)
      vert->setValue(RoundInt(static_cast<double>(GetRowOuterRect(row).top()) * anchor.VertPos / anchor.Top));
    if (col && anchor.ColRightOfFixed && anchor.HorzPos > 0 && horz && !horz->isHidden() && horz->maximum() > 0)
      horz->setValue(RoundInt(static_cast<double>(GetColOuterRect(col).left()) * anchor.HorzPos / anchor.Left));
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Apply zoomed sizes error: ") + QString::fromUtf8(E.what()));
  }
  FZoom = ANew;
}

void TsxZoomableGrid::GridResized()
{
  TsxScrollableGrid::GridResized();
  // The base class resizes first; a zoom postponed while the grid was hidden or non-interactive is
  // applied once the grid is visible and interactive.
  if (!IsNonInteractive() && OwnVisible() && FOldZoom > 0 && FOldZoom != FZoom) {
    ApplyZoom(FOldZoom, FZoom);
    FOldZoom = 0;
  }
}

QRect TsxZoomableGrid::ZoomRectKeepingOrigin(const QRect& ARect) const
{
  return QRect(ARect.topLeft(), QSize(ZoomValue(ARect.width()), ZoomValue(ARect.height())));
}

QRect TsxZoomableGrid::GetColOuterRect(TsxCustomCol* ACol)
{
  const QRect R = TsxScrollableGrid::GetColOuterRect(ACol);
  if (AtUnitZoom())
    return R;
  // Only the width is zoomed, and the rect moves right by the zoomed fixed indent minus the plain
  // one: an indent of 10 at 1.5 gives 15, a shift of 5.
  QRect Z(R.topLeft(), QSize(ZoomValue(R.width()), R.height()));
  const int indent = ACol->FixedIndentX();
  return Z.translated(ZoomValue(indent) - indent, 0);
}

QRect TsxZoomableGrid::GetColInnerRect(TsxCustomCol* ACol)
{
  const QRect R = TsxScrollableGrid::GetColInnerRect(ACol);
  if (AtUnitZoom())
    return R;
  QRect Z(R.topLeft(), QSize(ZoomValue(R.width()), R.height()));
  const int indent = ACol->FixedIndentX();
  return Z.translated(ZoomValue(indent) - indent, 0);
}

QRect TsxZoomableGrid::GetRowOuterRect(TsxCustomRow* ARow)
{
  const QRect R = TsxScrollableGrid::GetRowOuterRect(ARow);
  if (AtUnitZoom())
    return R;
  // Rows zoom their height and shift in both axes by the same indent difference.
  QRect Z(R.topLeft(), QSize(R.width(), ZoomValue(R.height())));
  return Z.translated(ZoomValue(ARow->FixedIndentX()) - ARow->FixedIndentX(),
                      ZoomValue(ARow->FixedIndentY()) - ARow->FixedIndentY());
}

QRect TsxZoomableGrid::GetRowInnerRect(TsxCustomRow* ARow)
{
  const QRect R = TsxScrollableGrid::GetRowInnerRect(ARow);
  if (AtUnitZoom())
    return R;
  QRect Z(R.topLeft(), QSize(R.width(), ZoomValue(R.height())));
  return Z.translated(ZoomValue(ARow->FixedIndentX()) - ARow->FixedIndentX(),
                      ZoomValue(ARow->FixedIndentY()) - ARow->FixedIndentY());
}

int TsxZoomableGrid::GetColIndentLeft(int ACol)
{
  return ZoomValue(TsxScrollableGrid::GetColIndentLeft(ACol));
}

bool TsxZoomableGrid::DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos)
{
  if (TsxScrollableGrid::DoMouseWheel(AShift, AWheelDelta, AMousePos))
    return true;
  if (!AShift.testFlag(Qt::ControlModifier))
    return false;
  // The base scroll handling gets the wheel first; with Ctrl a wheel step of 120 changes the zoom
  // by 0.12.
  SetZoom(FZoom + AWheelDelta / 1000.0);
  return true;
}

void TsxZoomableGrid::HorzScrollPosChanged(QObject* ASender)
{
  // A scroll cancels a pending re-anchoring, so GridResized will not move the bars back.
  FOldZoom = 0;
  TsxScrollableGrid::HorzScrollPosChanged(ASender);
}

void TsxZoomableGrid::VertScrollPosChanged(QObject* ASender)
{
  FOldZoom = 0;
  TsxScrollableGrid::VertScrollPosChanged(ASender);
}
