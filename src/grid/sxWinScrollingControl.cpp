/*
 * Adds a vertical scroll bar to the custom-drawn control and keeps FScrollPos, the bar's value and
 * the drawn content in step. Bar actions arrive in ScrollBarAction, which resets the thumb and
 * turns each action into a TsxScrollCode for VertScroll. VertScroll moves the content either at
 * once through SetScrollPos or in animated steps. SetScrollPos clamps the position, scrolls the
 * pixels already drawn and moves the thumb to match. The bar and the optional size grip are placed
 * again on every resize and show.
 */
#include "grid/sxWinScrollingControl.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxWinControlSizeGrip.h"
#include "platform/sxClock.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <algorithm>

namespace {

// Steps of an animated scroll follow each other at least this far apart.
constexpr qint64 cStepInterval = 10;
// Lines scroll in 4 steps and pages in 12 steps.
constexpr int cLineSteps = 4;
constexpr int cPageSteps = 12;

} // namespace

TsxWinScrollingControl::TsxWinScrollingControl(QWidget* AParent) : TsxWinGraphicControl(AParent)
{
  // 80 / 10 gives 8 pixels per line.
  FIncrement = FPageIncrement / 10;
  QStyle* style = QApplication::style();
  CYBORDER = 1;
  CYBORDER2 = 2 * CYBORDER;
  CXBORDER = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  CXBORDER2 = 64;

  FVertScroll = new QScrollBar(Qt::Vertical, this);
  FVertScroll->setFixedWidth(style->pixelMetric(QStyle::PM_ScrollBarExtent));
  FVertScroll->setRange(0, FScrollRange);
  FVertScroll->setSingleStep(FIncrement);
  FVertScroll->setPageStep(FPageIncrement);
  FVertScroll->setVisible(FShowScrollBar);
  // Bar actions reach the control before the thumb's new value is used. See ScrollBarAction.
  connect(FVertScroll, &QAbstractSlider::actionTriggered, this, [this](int AAction) { ScrollBarAction(AAction); });
  PlaceScrollBar();
}

TsxWinScrollingControl::~TsxWinScrollingControl() = default;

template <typename F>
void TsxWinScrollingControl::Guarded(F&& AStep)
{
  try {
    // Non-standard exceptions pass through Guarded unchanged. Only std::exception gets the
    // class-name prefix.
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    AStep();
  } catch (const std::exception& E) {
    TsxReRaiseBracket::ReRaiseCurrent(QString::fromLatin1(className()) + QStringLiteral(": ") + sxExceptionMessage(E));
  }
}

void TsxWinScrollingControl::SetVertScrollBarShowing(bool AValue)
{
  if (AValue == FShowScrollBar)
    return;
  FShowScrollBar = AValue;
  if (FVertScroll) {
    FVertScroll->setVisible(AValue);
    // ClientRect gets wider, so the bar placement and the grip rectangle are refreshed below.
    if (!AValue) {
      // the content is drawn afresh at the top; nothing to move
      FScrollPos = 0;
      FVertScroll->setValue(0);
    }
  }
  PlaceScrollBar();
  if (FSizeGrip)
    FSizeGrip->UpdateSizeGripRect();
}

int TsxWinScrollingControl::VertScrollWidth() const
{
  return FVertScroll && FShowScrollBar ? FVertScroll->width() : 0;
}

void TsxWinScrollingControl::SetScrollRange(int AValue)
{
  if (AValue == FScrollRange)
    return;
  // The current position is kept here. Only SetScrollPos clamps it against the range.
  FScrollRange = AValue;
  // The bar has no page of its own here: its last position is the range itself.
  if (FVertScroll)
    FVertScroll->setRange(0, FScrollRange);
}

void TsxWinScrollingControl::SetScrollPos(int AValue)
{
  if (IsLoadingOrDestroying()) {
    // The value is stored without clamping and without moving anything.
    FScrollPos = AValue;
    return;
  }
  Guarded([&] {
    // A negative range counts as 0, so the position stays 0.
    const int pos = std::clamp(AValue, 0, std::max(0, FScrollRange));
    if (pos != FScrollPos) {
      const int old = FScrollPos;
      FScrollPos = pos;
      // only the content moves; the bar stays where it is
      scroll(0, old - pos, ClientRect());
    }
    if (FVertScroll)
      FVertScroll->setValue(FScrollPos);
  });
}

void TsxWinScrollingControl::AnimatedScroll(int ADistance, int ASteps)
{
  // Division truncates toward zero. A page down of 80 in 12 steps gives 12 steps of 6, which is
  // 72, then a last step of 8. A page up gives -6 and -8.
  const int step = ADistance / ASteps;
  const int rest = ADistance % ASteps;
  qint64 last = 0;
  auto move = [&](int ADelta, bool AFirst) {
    if (!AFirst) {
      const qint64 waited = sxClock::TickCount() - last;
      // Waits on the GUI thread so that each step starts at least 10 ms after the one before. The
      // first step starts at once.
      if (waited < cStepInterval)
        QThread::msleep(static_cast<unsigned long>(cStepInterval - waited));
    }
    last = sxClock::TickCount();
    SetScrollPos(FScrollPos + ADelta);
    // Each step is painted immediately rather than queued, so the movement is visible. Steps past
    // the range end are clamped and do not move.
    repaint();
  };
  for (int i = 0; i < ASteps; ++i)
    move(step, i == 0);
  if (rest != 0)
    move(rest, false);
}

void TsxWinScrollingControl::VertScroll(TsxScrollCode ACode, int APos)
{
  // With the bar hidden, every code is ignored.
  if (!FShowScrollBar)
    return;
  Guarded([&] {
    switch (ACode) {
    case TsxScrollCode::scLineUp: AnimatedScroll(-FIncrement, cLineSteps); break;
    case TsxScrollCode::scLineDown: AnimatedScroll(FIncrement, cLineSteps); break;
    case TsxScrollCode::scPageUp: AnimatedScroll(-FPageIncrement, cPageSteps); break;
    case TsxScrollCode::scPageDown: AnimatedScroll(FPageIncrement, cPageSteps); break;
    case TsxScrollCode::scPosition:
    case TsxScrollCode::scTrack: SetScrollPos(APos); break;
    case TsxScrollCode::scTop: SetScrollPos(0); break;
    case TsxScrollCode::scBottom: SetScrollPos(FScrollRange); break;
    }
  });
}

void TsxWinScrollingControl::ScrollBarAction(int AAction)
{
  // The bar has already moved its thumb for the action: put it back and let the
  // control move in its own steps (the thumb follows every step).
  const int target = FVertScroll->sliderPosition();
  FVertScroll->setSliderPosition(FScrollPos);
  switch (static_cast<QAbstractSlider::SliderAction>(AAction)) {
  case QAbstractSlider::SliderSingleStepSub: VertScroll(TsxScrollCode::scLineUp, 0); break;
  case QAbstractSlider::SliderSingleStepAdd: VertScroll(TsxScrollCode::scLineDown, 0); break;
  case QAbstractSlider::SliderPageStepSub: VertScroll(TsxScrollCode::scPageUp, 0); break;
  case QAbstractSlider::SliderPageStepAdd: VertScroll(TsxScrollCode::scPageDown, 0); break;
  case QAbstractSlider::SliderMove: VertScroll(TsxScrollCode::scTrack, target); break;
  case QAbstractSlider::SliderToMinimum: VertScroll(TsxScrollCode::scTop, 0); break;
  case QAbstractSlider::SliderToMaximum: VertScroll(TsxScrollCode::scBottom, 0); break;
  default: break;
  }
}

void TsxWinScrollingControl::WheelRoll(QObject*, Qt::KeyboardModifiers, int AWheelDelta, QPoint, bool& AHandled)
{
  // The wheel is handled only while the bar shows. One notch up, +120, lowers the position by 120
  // pixels.
  AHandled = FShowScrollBar;
  if (AHandled)
    SetScrollPos(FScrollPos - AWheelDelta);
}

QRect TsxWinScrollingControl::ClientRect() const
{
  return contentsRect().adjusted(0, 0, -VertScrollWidth(), 0);
}

QRect TsxWinScrollingControl::ScrollContentRect() const
{
  if (!FShowScrollBar)
    return ClientRect();
  // For example, at position 50 the content's top is at -50.
  return QRect(0, -FScrollPos, width() - VertScrollWidth(), std::max(height(), FScrollRange));
}

void TsxWinScrollingControl::PlaceScrollBar()
{
  if (!FVertScroll)
    return;
  const int barWidth = FVertScroll->width();
  // With the grip enabled, the bar leaves a scroll-bar-sized corner free for it.
  const int gripSize = SizeGripEnabled() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  FVertScroll->setGeometry(width() - barWidth - CXBORDER, CYBORDER, barWidth,
                           std::max(0, height() - gripSize - CYBORDER2 - 2));
}

void TsxWinScrollingControl::EnsureSizeGrip()
{
  // The grip's owner is this control, so this control becomes its target.
  if (SizeGripEnabled() && !FSizeGrip)
    FSizeGrip = new TsxWinControlSizeGrip(this);
}

void TsxWinScrollingControl::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  // The grip may be created here, before the bar is placed. Hook then calculates the grip
  // rectangle right away.
  EnsureSizeGrip();
  PlaceScrollBar();
}

void TsxWinScrollingControl::showEvent(QShowEvent* AEvent)
{
  TsxWinGraphicControl::showEvent(AEvent);
  EnsureSizeGrip();
  PlaceScrollBar();
}
