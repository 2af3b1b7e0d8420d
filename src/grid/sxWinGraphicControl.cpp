#include "grid/sxWinGraphicControl.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxMessageBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

TsxWinGraphicControl::TsxWinGraphicControl(QWidget* AParent) : QWidget(AParent)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

TsxWinGraphicControl::~TsxWinGraphicControl() = default;

void TsxWinGraphicControl::WheelRoll(QObject*, Qt::KeyboardModifiers, int, QPoint, bool& AHandled)
{
  AHandled = false;
}

int TsxWinGraphicControl::ScrollHeight() const
{
  return parentWidget() ? contentsRect().height() : height();
}

int TsxWinGraphicControl::ScrollWidth() const
{
  return parentWidget() ? contentsRect().width() : width();
}

void TsxWinGraphicControl::SetBorderStyle(TsxBorderStyle AValue)
{
  if (AValue == FBorderStyle)
    return;
  FBorderStyle = AValue;
  const int margin = AValue == TsxBorderStyle::bsSingle ? 1 : 0;
  setContentsMargins(margin, margin, margin, margin);
  update();
}

void TsxWinGraphicControl::DisablePaint()
{
  if (FDisablePaintCounter++ == 0)
    setUpdatesEnabled(false);
}

void TsxWinGraphicControl::EnablePaint()
{
  if (FDisablePaintCounter <= 0)
    return;
  if (--FDisablePaintCounter == 0) {
    setUpdatesEnabled(true);
    if (OwnVisible() && parentWidget())
      update();
  }
}

bool TsxWinGraphicControl::OwnVisible() const
{
  // A widget never shown or hidden on its own counts as visible, as a new control does.
  return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

Qt::KeyboardModifiers TsxWinGraphicControl::KeyboardShiftState()
{
  return QGuiApplication::queryKeyboardModifiers();
}

void TsxWinGraphicControl::Paint()
{
  if (IsPaintDisabled() || !FCanvas)
    return;
  FCanvas->fillRect(FPaintRect, palette().color(QPalette::Window));
}

bool TsxWinGraphicControl::event(QEvent* AEvent)
{
  if (AEvent->type() == QEvent::KeyPress) {
    // The page and arrow keys belong to the control, not to focus navigation.
    auto* key = static_cast<QKeyEvent*>(AEvent);
    switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: keyPressEvent(key); return true;
    default: break;
    }
  }
  return QWidget::event(AEvent);
}

void TsxWinGraphicControl::paintEvent(QPaintEvent* AEvent)
{
  if (IsPaintDisabled())
    return;
  if (FCanvas) {
    // A paint inside this control's paint (someone asked to repaint at once while it
    // paints): the area is painted after the one under way instead.
    update(AEvent->rect());
    return;
  }
  QPainter painter(this);
  FCanvas = &painter;
  FPaintRect = AEvent->rect();
  struct TsxCanvasReset
  {
    TsxWinGraphicControl* Control;
    ~TsxCanvasReset() { Control->FCanvas = nullptr; }
  } reset{this};
  try {
    Paint();
    FPaintFailures = 0;
  } catch (...) {
    HandlePaintFailure();
  }
}

void TsxWinGraphicControl::HandlePaintFailure()
{
  QString message;
  try {
    throw;
  } catch (const EsxException& E) {
    // Raised through the notificator: already in the log.
    message = E.Message();
  } catch (const std::exception& E) {
    sxNotificator::LogException(E, QStringLiteral("Paint error: "));
    message = sxExceptionMessage(E);
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Paint error: "));
    message = QStringLiteral("Неизвестная ошибка");
  }
  if (++FPaintFailures > 1)
    return; // the same fault again: the log and the user have heard of it
  PaintFailed();
  // Never a modal box inside a paint: after it, from the event loop.
  QPointer<TsxWinGraphicControl> self(this);
  QMetaObject::invokeMethod(
    this,
    [self, message] {
      if (self)
        sxMessageBox::Show(QStringLiteral("Ошибка отрисовки: ") + message, QStringLiteral("Tallyra"),
                           sxMB::OK | sxMB::ICONERROR);
    },
    Qt::QueuedConnection);
}

void TsxWinGraphicControl::wheelEvent(QWheelEvent* AEvent)
{
  bool handled = false;
  WheelRoll(this, AEvent->modifiers(), AEvent->angleDelta().y(), AEvent->position().toPoint(), handled);
  AEvent->setAccepted(handled);
}
