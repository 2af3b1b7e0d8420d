/*
 * Keeps scroll bars beside a control in step with its content. Attach wires an owned bar's
 * valueChanged to HorzPosChanged or VertPosChanged. Those raise the user event, relayout the
 * control and repaint it. UpdateScrollers, gated by IsUpdateLocked and the control being placed
 * and shown, runs DoUpdateScrollers. That sizes each owned bar from content size minus control
 * size through UpdateScroller. Positions read 0 while a bar is hidden on its own, so a bar with
 * nothing to scroll never offsets the content.
 */
#include "grid/sxCustomControlScrollController.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include <QLayout>

namespace {

// The widget's own visibility switch, whatever its ancestors do: a widget never shown or
// hidden on its own counts as shown.
bool OwnVisible(const QWidget* AWidget)
{
  return !(AWidget->testAttribute(Qt::WA_WState_ExplicitShowHide) && AWidget->testAttribute(Qt::WA_WState_Hidden));
}

} // namespace

TsxCustomControlScrollController::TsxCustomControlScrollController(QWidget* AControl) : FControl(AControl) {}

TsxCustomControlScrollController::~TsxCustomControlScrollController() = default;

void TsxCustomControlScrollController::ScrollHorz(int AdX)
{
  // A bar hidden on its own ignores scrolling.
  if (FHorzScroller && OwnVisible(FHorzScroller))
    FHorzScroller->setValue(FHorzScroller->value() + AdX);
}

void TsxCustomControlScrollController::ScrollVert(int AdY)
{
  if (FVertScroller && OwnVisible(FVertScroller))
    FVertScroller->setValue(FVertScroller->value() + AdY);
}

void TsxCustomControlScrollController::HorzPosChanged(QObject* ASender)
{
  if (FOnHorzPosChanged)
    FOnHorzPosChanged(ASender);
  RealignControl();
  if (FControl)
    FControl->update();
}

void TsxCustomControlScrollController::VertPosChanged(QObject* ASender)
{
  if (FOnVertPosChanged)
    FOnVertPosChanged(ASender);
  RealignControl();
  if (FControl)
    FControl->update();
}

void TsxCustomControlScrollController::Attach(QPointer<QScrollBar>& ASlot, QScrollBar* AValue, bool AOwned,
                                              bool AVertical)
{
  // The old bar is disconnected only when the current ownership flag says it is owned.
  if (ASlot && AOwned)
    disconnect(ASlot, nullptr, this, nullptr);
  ASlot = AValue;
  if (ASlot && AOwned) {
    // Disconnecting the new bar first keeps a bar that is set twice from reporting each move
    // twice.
    disconnect(ASlot, nullptr, this, nullptr);
    ASlot->setValue(0);
    QScrollBar* bar = ASlot;
    // The bar is captured so the handler reports it as the sender.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar, AVertical](int) {
      if (AVertical)
        VertPosChanged(bar);
      else
        HorzPosChanged(bar);
    });
    // An owned bar starts hidden. The update below shows it when there is a range to scroll.
    ASlot->hide();
  }
  UpdateScrollers(false);
}

void TsxCustomControlScrollController::SetHorzScroller(QScrollBar* AValue)
{
  Attach(FHorzScroller, AValue, FOwnsHorzScroller, false);
}

void TsxCustomControlScrollController::SetVertScroller(QScrollBar* AValue)
{
  Attach(FVertScroller, AValue, FOwnsVertScroller, true);
}

int TsxCustomControlScrollController::HorzPosition() const
{
  return FHorzScroller && OwnVisible(FHorzScroller) ? FHorzScroller->value() : 0;
}

int TsxCustomControlScrollController::VertPosition() const
{
  return FVertScroller && OwnVisible(FVertScroller) ? FVertScroller->value() : 0;
}

void TsxCustomControlScrollController::UpdateScrollers(bool AForceUpdate)
{
  if (IsUpdateLocked() && !AForceUpdate)
    return;
  // Bars are only sized for a control that has a parent and is not hidden on its own.
  if (FControl && FControl->parentWidget() && OwnVisible(FControl))
    DoUpdateScrollers();
}

int TsxCustomControlScrollController::VertScrollDelta() const
{
  // Content of 800 in a 600-high control gives 200 to scroll. Here the content is the client
  // rectangle, so a frame makes the delta negative and nothing scrolls.
  return FControl ? GetScrollControlFullHeight() - FControl->height() : 0;
}

int TsxCustomControlScrollController::HorzScrollDelta() const
{
  return FControl ? GetScrollControlFullWidth() - FControl->width() : 0;
}

int TsxCustomControlScrollController::GetScrollControlFullHeight() const
{
  return FControl ? FControl->contentsRect().height() : 0;
}

int TsxCustomControlScrollController::GetScrollControlFullWidth() const
{
  return FControl ? FControl->contentsRect().width() : 0;
}

void TsxCustomControlScrollController::SetOwnsHorzScroller(bool AValue)
{
  if (AValue == FOwnsHorzScroller)
    return;
  FOwnsHorzScroller = AValue;
  UpdateScrollers(false);
}

void TsxCustomControlScrollController::SetOwnsVertScroller(bool AValue)
{
  if (AValue == FOwnsVertScroller)
    return;
  FOwnsVertScroller = AValue;
  UpdateScrollers(false);
}

void TsxCustomControlScrollController::NeedUpdateScollers(QObject*)
{
  UpdateScrollers(false);
  if (FControl)
    FControl->update();
}

bool TsxCustomControlScrollController::Wheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint)
{
  if (AShift & Qt::ShiftModifier) {
    if (!FHorzScroller)
      return false;
    // The wheel delta is negated: a delta of 120 moves the bar 120 back toward 0.
    ScrollHorz(-AWheelDelta);
    return true;
  }
  // Ctrl with the wheel is left unhandled for the caller.
  if (AShift & Qt::ControlModifier)
    return false;
  if (!FVertScroller)
    return false;
  ScrollVert(-AWheelDelta);
  return true;
}

void TsxCustomControlScrollController::DoUpdateScrollers()
{
  if (FHorzScroller && FOwnsHorzScroller)
    UpdateScroller(FHorzScroller, HorzScrollDelta());
  if (FVertScroller && FOwnsVertScroller)
    UpdateScroller(FVertScroller, VertScrollDelta());
}

void TsxCustomControlScrollController::UpdateScroller(QScrollBar* AScroller, int ANewRange)
{
  try {
    const bool wasVisible = OwnVisible(AScroller);
    const bool visible = ANewRange > 0;
    AScroller->setVisible(visible);
    if (visible) {
      // A bar that has just appeared starts at the top.
      if (!wasVisible)
        AScroller->setValue(0);
      // Qt's maximum is the last position, the page not included: the content beyond the
      // page is exactly the range to scroll.
      AScroller->setRange(0, ANewRange);
    } else {
      // A bar that disappears goes back to 0. Without a lock, the control is relaid out at once.
      AScroller->setValue(0);
      if (wasVisible && !IsUpdateLocked())
        RealignControl();
    }
    if (AScroller->value() > AScroller->maximum())
      AScroller->setValue(AScroller->maximum());
    if (visible != wasVisible) {
      if (!IsUpdateLocked()) {
        RealignControl();
        if (FControl)
          FControl->update();
      }
      // A bar that appears is raised above its siblings so the control does not cover it.
      if (visible)
        AScroller->raise();
    }
  } catch (const std::exception& E) {
    // Failures while sizing a bar are logged and swallowed; the caller never sees them.
    sxNotificator::LogEvent(QStringLiteral("UpdateScroller error: ") + sxExceptionMessage(E));
  }
}

void TsxCustomControlScrollController::RealignControl()
{
  if (!FControl)
    return;
  if (QLayout* layout = FControl->layout())
    layout->activate();
  FControl->updateGeometry();
}
