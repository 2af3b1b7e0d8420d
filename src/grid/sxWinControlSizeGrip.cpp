/*
 * Decorates a target widget with a resize grip in its bottom-right corner. Hook installs an event
 * filter on the target and a small child widget placed over the grip rectangle. The filter
 * recalculates the rectangle whenever the target's geometry or contents change. The child paints
 * the grip by calling back into the grip object and starts a system window resize from the
 * lower-right triangle. It passes every other mouse event on to the target. FHooked gates HitTest
 * and UpdateSizeGripRect, so nothing reacts while no target is decorated.
 */
#include "grid/sxWinControlSizeGrip.h"

#include "grid/sxWinScrollingControl.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWindow>

// The painted square on top of the target. It paints through the grip, starts resizing
// the window from the grip's triangle and hands every other press to the target.
class TsxWinControlSizeGripPainter : public QWidget
{
public:
  TsxWinControlSizeGripPainter(TsxWinControlSizeGrip* AGrip, QWidget* ATarget) : QWidget(ATarget), FGrip(AGrip)
  {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter canvas(this);
    // The grip paints in target coordinates, so shifting by the child's own position makes
    // SizeGripRect land on the child's pixels.
    canvas.translate(-pos());
    FGrip->PaintSizeGrip(canvas, FGrip->SizeGripRect());
  }

  void mouseMoveEvent(QMouseEvent* AEvent) override
  {
    if (InTriangle(AEvent))
      setCursor(Qt::SizeFDiagCursor);
    else
      unsetCursor();
    // Moves without a pressed button only change the cursor; drags are passed on to the target.
    if (!AEvent->buttons())
      return;
    Forward(AEvent);
  }

  void mousePressEvent(QMouseEvent* AEvent) override
  {
    if (AEvent->button() == Qt::LeftButton && InTriangle(AEvent)) {
      // The resize is left to the window system, so this widget tracks no drag of its own.
      if (QWindow* window = this->window()->windowHandle())
        window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
      AEvent->accept();
      return;
    }
    Forward(AEvent);
  }

  void mouseReleaseEvent(QMouseEvent* AEvent) override { Forward(AEvent); }

private:
  bool InTriangle(const QMouseEvent* AEvent) const { return FGrip->HitTest(mapToParent(AEvent->position().toPoint())); }

  // The press falls through to the target, in its own coordinates.
  void Forward(QMouseEvent* AEvent)
  {
    QWidget* target = parentWidget();
    if (!target)
      return;
    // Only the positions are mapped, and the button state is copied. The acceptance is handed back
    // so the original event reports what the target did.
    QMouseEvent copy(AEvent->type(), mapToParent(AEvent->position()), AEvent->scenePosition(), AEvent->globalPosition(),
                     AEvent->button(), AEvent->buttons(), AEvent->modifiers());
    QApplication::sendEvent(target, &copy);
    AEvent->setAccepted(copy.isAccepted());
  }

  TsxWinControlSizeGrip* FGrip;
};

namespace {

QColor Average(const QColor& A, const QColor& B)
{
  // Each channel is the integer mean, and alpha is left at its default.
  return QColor((A.red() + B.red()) / 2, (A.green() + B.green()) / 2, (A.blue() + B.blue()) / 2);
}

} // namespace

TsxWinControlSizeGrip::TsxWinControlSizeGrip(QObject* AOwner) : QObject(AOwner)
{
  CXVSCROLL = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QWidget* target = qobject_cast<QWidget*>(AOwner);
  // A non-widget owner falls back to its parent, if that is a widget. With neither, no target is
  // set.
  if (!target && AOwner)
    target = qobject_cast<QWidget*>(AOwner->parent());
  SetTargetControl(target);
}

TsxWinControlSizeGrip::~TsxWinControlSizeGrip()
{
  disconnect(FTargetDestroyed);
  // The grip usually goes as a child of a target that is itself being taken down: let go
  // of it without asking it to repaint.
  if (FHooked && FTargetControl)
    FTargetControl->removeEventFilter(this);
  FHooked = false;
  // FPainter is a QPointer, so it is already null if the painter went with its parent target.
  delete FPainter;
}

void TsxWinControlSizeGrip::SetTargetControl(QWidget* AValue)
{
  if (AValue == FTargetControl)
    return;
  // The old target's rectangle is repainted and its painter removed before the new target is
  // taken.
  Unhook();
  disconnect(FTargetDestroyed);
  FTargetControl = AValue;
  if (!FTargetControl)
    return;
  Hook();
  // the painted child goes with the target; only the state is left to clear
  FTargetDestroyed = connect(FTargetControl, &QObject::destroyed, this, [this] {
    FHooked = false;
    FSizeGripRect = QRect();
  });
}

void TsxWinControlSizeGrip::Hook()
{
  // A disabled grip is never hooked, so it has no rectangle and HitTest is false.
  if (FHooked || !FEnabled || !FTargetControl)
    return;
  FTargetControl->installEventFilter(this);
  // This must be set before UpdateSizeGripRect, which does nothing while unhooked.
  FHooked = true;
  FPainter = new TsxWinControlSizeGripPainter(this, FTargetControl);
  UpdateSizeGripRect();
  FPainter->show();
}

void TsxWinControlSizeGrip::Unhook()
{
  if (!FHooked)
    return;
  FHooked = false;
  if (FTargetControl) {
    FTargetControl->removeEventFilter(this);
    // The old rectangle is repainted, so the target draws over where the grip was.
    FTargetControl->update(FSizeGripRect);
  }
  delete FPainter;
  FSizeGripRect = QRect();
}

QRect TsxWinControlSizeGrip::CalcSizeGripRect() const
{
  if (!FTargetControl)
    return {};
  const auto* scrolling = dynamic_cast<const TsxWinScrollingControl*>(FTargetControl.data());
  const QRect client = scrolling ? scrolling->ClientRect() : FTargetControl->contentsRect();
  // right and bottom lie one past the client area. For example, client 0,0 200x100 and a size of
  // 16 give 184,85 to 199,99: 16 wide and 15 tall.
  int right = client.x() + client.width();
  const int bottom = client.y() + client.height();
  if (scrolling && scrolling->VertScrollBarShowing())
    right += scrolling->VertScrollWidth();
  return QRect(QPoint(right - CXVSCROLL, bottom - CXVSCROLL + 1), QPoint(right - 1, bottom - 1));
}

void TsxWinControlSizeGrip::PaintSizeGrip(QPainter& ACanvas, const QRect& ARect)
{
  if (!FTargetControl || ARect.isEmpty())
    return;
  const QPalette palette = FTargetControl->palette();
  const QColor shadow = palette.color(QPalette::Dark);
  const QColor highlight = palette.color(QPalette::Light);
  const QColor blend = Average(palette.color(QPalette::Window), shadow);
  ACanvas.fillRect(ARect, Qt::white);
  // past the last pixel, as the dot positions count from there
  const int right = ARect.x() + ARect.width();
  const int bottom = ARect.y() + ARect.height();
  const QPoint clusters[] = {{right - 4, bottom - 12}, {right - 8, bottom - 8}, {right - 4, bottom - 8},
                             {right - 12, bottom - 4}, {right - 8, bottom - 4}, {right - 4, bottom - 4}};
  auto dot = [&ACanvas](int AX, int AY, const QColor& AColor) { ACanvas.fillRect(AX, AY, 1, 1, AColor); };
  // Each cluster is a 3x3 step: shadow top-left, the blend in the middle, highlight bottom-right.
  for (const QPoint& c : clusters) {
    dot(c.x(), c.y(), shadow);
    dot(c.x() + 1, c.y(), shadow);
    dot(c.x(), c.y() + 1, shadow);
    dot(c.x() + 1, c.y() + 1, blend);
    dot(c.x() + 2, c.y() + 1, highlight);
    dot(c.x() + 1, c.y() + 2, highlight);
    dot(c.x() + 2, c.y() + 2, highlight);
  }
}

bool TsxWinControlSizeGrip::HitTest(QPoint APoint) const
{
  if (!FHooked || !FSizeGripRect.contains(APoint))
    return false;
  const int bottom = FSizeGripRect.y() + FSizeGripRect.height();
  // bottom is one past the last row. In a 16-pixel square at 0,0, point 15,15 hits (15 >= 1),
  // point 0,0 misses (0 >= 16), and the diagonal point 8,8 hits.
  return APoint.x() - FSizeGripRect.x() >= bottom - APoint.y();
}

void TsxWinControlSizeGrip::UpdateSizeGripRect()
{
  if (!FHooked || !FTargetControl)
    return;
  const QRect rect = CalcSizeGripRect();
  if (rect != FSizeGripRect) {
    // Invalidating the old rectangle clears the stale grip from the target before it moves.
    FTargetControl->update(FSizeGripRect);
    FSizeGripRect = rect;
  }
  if (FPainter) {
    FPainter->setGeometry(FSizeGripRect);
    // Raising keeps the painter above siblings such as the scroll bar.
    FPainter->raise();
    FPainter->update();
  }
}

bool TsxWinControlSizeGrip::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AWatched == FTargetControl) {
    switch (AEvent->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::ContentsRectChange: UpdateSizeGripRect(); break;
    default: break;
    }
  }
  // The filter only watches; events always go on to the target.
  return QObject::eventFilter(AWatched, AEvent);
}
