#include "grid/sxZoomableGrid.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxSimpleNodeRenderer.h"
#include "grid/sxZoomController.h"

#include <cmath>

namespace {

const QString ZoomChangedEvent = QStringLiteral("ZoomChanged");

int RoundInt(double AValue) { return static_cast<int>(std::nearbyint(AValue)); }

} // namespace

TsxZoomableGrid::TsxZoomableGrid(QWidget* AParent) : TsxScrollableGrid(AParent)
{
  SetNodeRendererClass(&sxNewNodeRenderer<TsxSimpleNodeRenderer>);
}

TsxZoomableGrid::~TsxZoomableGrid() = default;

void TsxZoomableGrid::teardown()
{
  SetZoomController(nullptr);
  TsxScrollableGrid::teardown();
}

void TsxZoomableGrid::SetNodeRendererClass(TsxNodeRendererClass AValue)
{
  FNodeRendererClass = AValue;
  FRenderer.reset();
  if (AValue)
    FRenderer.reset(AValue(this));
  if (auto* simple = dynamic_cast<TsxSimpleNodeRenderer*>(FRenderer.get()))
    simple->SetZoomController(FZoomController);
}

bool TsxZoomableGrid::AtUnitZoom() const
{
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
  if (FZoomController)
    TsxZoomController::ControlZoomValue(AValue);
  if (AValue == FZoom)
    return;
  FOldZoom = FZoom;
  FZoom = AValue;
  if (IsNonInteractive() || !OwnVisible()) {
    TsxCustomGrid::GridResized(); // marks the pending resize; re-anchoring waits for it
  } else {
    ApplyZoom(FOldZoom, FZoom);
    FOldZoom = 0;
  }
  SetFullRepaintRequested(true);
  if (FZoomController)
    FZoomController->SetZoom(FZoom);
  else
    ZoomChanged(this);
}

void TsxZoomableGrid::SetZoomController(TsxZoomController* AValue)
{
  if (AValue == FZoomController)
    return;
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  FZoomController = AValue;
  if (auto* simple = dynamic_cast<TsxSimpleNodeRenderer*>(FRenderer.get()))
    simple->SetZoomController(AValue);
  if (AValue) {
    FZoom = AValue->Zoom();
    ZoomChanged(AValue);
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue, ZoomChangedEvent);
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
  GridResized();
  if (FOnZoom)
    FOnZoom(this);
}

void TsxZoomableGrid::ApplyZoom(double AOld, double ANew)
{
  if (AOld <= 0 || ANew <= 0)
    return;
  TsxUpdateGuard update(*this);
  LastUsedNavigatePos().HorzScrollPos = HorzPosition();
  LastUsedNavigatePos().VertScrollPos = VertPosition();
  int top0 = 0;
  int left0 = 0;
  TsxCustomRow* row = GetVisualRow(FirstPaintedRow());
  TsxCustomCol* col = GetVisualCol(FirstPaintedCol());
  const int vpos = VertPosition();
  const int hpos = HorzPosition();
  try {
    FZoom = AOld;
    if (row)
      top0 = GetRowOuterRect(row).top();
    if (col)
      left0 = GetColOuterRect(col).left();
    if (LastUsedNavigatePos().VertScrollPos > 0)
      LastUsedNavigatePos().VertScrollPos = RoundInt(ANew * LastUsedNavigatePos().VertScrollPos / AOld);
    if (LastUsedNavigatePos().HorzScrollPos > 0)
      LastUsedNavigatePos().HorzScrollPos = RoundInt(ANew * LastUsedNavigatePos().HorzScrollPos / AOld);
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Calc zoomed sizes error: ") + QString::fromUtf8(E.what()));
  }
  FZoom = ANew;
  try {
    FNodeInnerOffsetX = std::max(1, ZoomValue(2));
    FNodeInnerOffsetY = std::max(1, ZoomValue(2));
    FNodeGoodLookInnerOffsetX = std::max(1, ZoomEasyValue(4));
    FOnePixelZoomedSize = std::max(1, ZoomValue(1));
    if (row && top0 > FixedSize(Qt::TopEdge) && vpos > 0 && GetVertScroller() && GetVertScroller()->maximum() > 0)
      GetVertScroller()->setValue(RoundInt(static_cast<double>(GetRowOuterRect(row).top()) * vpos / top0));
    if (col && left0 > FixedSize(Qt::LeftEdge) && hpos > 0 && GetHorzScroller() && GetHorzScroller()->maximum() > 0)
      GetHorzScroller()->setValue(RoundInt(static_cast<double>(GetColOuterRect(col).left()) * hpos / left0));
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Apply zoomed sizes error: ") + QString::fromUtf8(E.what()));
  }
  FZoom = ANew;
}

void TsxZoomableGrid::GridResized()
{
  TsxScrollableGrid::GridResized();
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
  SetZoom(FZoom + AWheelDelta / 1000.0);
  return true;
}

void TsxZoomableGrid::HorzScrollPosChanged(QObject* ASender)
{
  FOldZoom = 0;
  TsxScrollableGrid::HorzScrollPosChanged(ASender);
}

void TsxZoomableGrid::VertScrollPosChanged(QObject* ASender)
{
  FOldZoom = 0;
  TsxScrollableGrid::VertScrollPosChanged(ASender);
}
