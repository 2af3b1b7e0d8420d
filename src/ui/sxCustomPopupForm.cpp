/*
 * Makes pop-up windows close when the user turns away from them. Showing a pop-up installs an
 * application-wide event filter and a focusChanged connection, and hiding it removes both. Keys,
 * clicks, focus moves, deactivation and modal blocking lead to ClosePopup, PopupDeactivated or
 * CancelMode, which subclasses override. ClosePopup ends in close(), where closeEvent applies the
 * close action. The menu subclass adds a slide-in and a fade-out and stays open after an item was
 * chosen. The drop-down subclass can be resized from its right and bottom edges.
 */
#include "ui/sxCustomPopupForm.h"

#include "platform/sxMessageEvent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWindow>

namespace {

// The menu window is nearly opaque.
constexpr double cMenuOpacity = 250.0 / 255.0;
constexpr int cMenuFontSize = 8;
constexpr int cMenuHeight = 250;

// Double clicks and presses on a window frame count as clicks too.
bool isMousePress(QEvent::Type AType)
{
  return AType == QEvent::MouseButtonPress || AType == QEvent::MouseButtonDblClick ||
         AType == QEvent::NonClientAreaMouseButtonPress;
}

} // namespace

// ---- TsxCustomPopupForm

TsxCustomPopupForm::TsxCustomPopupForm(QWidget* AOwner)
  : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
  // Showing the pop-up leaves the window the user works in active.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The window background takes the palette's base colour, the one used by input fields and lists.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Base));
  setPalette(colours);
  setAutoFillBackground(true);
}

TsxCustomPopupForm::~TsxCustomPopupForm()
{
  // Set first, so that a close asked for while the window is torn down does nothing.
  FDestroying = true;
  StopWatching();
}

bool TsxCustomPopupForm::Contains(const QObject* AObject) const
{
  const auto* widget = qobject_cast<const QWidget*>(AObject);
  return widget && (widget == this || isAncestorOf(widget));
}

void TsxCustomPopupForm::ClosePopup()
{
  if (FDestroying)
    return;
  close();
}

void TsxCustomPopupForm::PopupDeactivated()
{
  ClosePopup();
}

void TsxCustomPopupForm::CancelMode()
{
  // A grab is released only when this window or one of its children holds it.
  QWidget* grabber = QWidget::mouseGrabber();
  if (grabber && Contains(grabber))
    grabber->releaseMouse();
}

bool TsxCustomPopupForm::event(QEvent* AEvent)
{
  switch (AEvent->type()) {
  case QEvent::WindowDeactivate: {
    // The base handling runs first, then the pop-up reacts.
    const bool result = QWidget::event(AEvent);
    PopupDeactivated();
    return result;
  }
  case QEvent::WindowBlocked: {
    const bool result = QWidget::event(AEvent);
    CancelMode();
    return result;
  }
  default: return QWidget::event(AEvent);
  }
}

bool TsxCustomPopupForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // Application-wide while the pop-up shows: it sees keys and clicks before their receivers.
  if (!AWatched->isWidgetType() || AWatched == this)
    return QWidget::eventFilter(AWatched, AEvent);
  if (AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // Escape in a control of the pop-up, or anywhere while the pop-up is on top but not
    // active, closes it and goes no further.
    if (key->key() == Qt::Key_Escape && (Contains(AWatched) || !isActiveWindow())) {
      key->accept();
      ClosePopup();
      return true;
    }
  } else if (isMousePress(AEvent->type())) {
    // A click in the focus control, which lies outside the window, does not count as turning away.
    // The event still goes on to its receiver.
    const bool ownControl =
      FFocusControl && (AWatched == FFocusControl || FFocusControl->isAncestorOf(static_cast<QWidget*>(AWatched)));
    if (!Contains(AWatched) && !ownControl)
      PopupDeactivated();
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TsxCustomPopupForm::FocusChanged(QWidget* AOld, QWidget* ANow)
{
  // The pop-up closes only when focus moves from inside it to somewhere outside both it and the
  // focus control. A null new focus, such as the application losing focus, also closes it.
  if (!Contains(AOld))
    return;
  if (Contains(ANow))
    return;
  if (FFocusControl && ANow && (ANow == FFocusControl || FFocusControl->isAncestorOf(ANow)))
    return;
  ClosePopup();
}

void TsxCustomPopupForm::StartWatching()
{
  // The guard keeps repeated show events from installing the filter twice.
  if (FWatching)
    return;
  FWatching = true;
  qApp->installEventFilter(this);
  FFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget* AOld, QWidget* ANow) { FocusChanged(AOld, ANow); });
}

void TsxCustomPopupForm::StopWatching()
{
  if (!FWatching)
    return;
  FWatching = false;
  // During application shutdown qApp may already be null, and then there is nothing left to detach
  // from.
  if (qApp) {
    qApp->removeEventFilter(this);
    disconnect(FFocusConnection);
  }
}

void TsxCustomPopupForm::keyPressEvent(QKeyEvent* AEvent)
{
  // Every key sent to the window itself ends here.
  AEvent->accept();
  if (AEvent->key() == Qt::Key_Escape)
    ClosePopup();
}

void TsxCustomPopupForm::closeEvent(QCloseEvent* AEvent)
{
  // The action starts as InitialCloseAction, and the handler may change it. caNone keeps the
  // window and caMinimize minimizes it instead. caFree deletes the window once it is closed, and
  // caHide only hides it.
  TsxCloseAction action = InitialCloseAction();
  if (FOnClose)
    FOnClose(this, action);
  switch (action) {
  case TsxCloseAction::caNone: AEvent->ignore(); return;
  case TsxCloseAction::caMinimize:
    AEvent->ignore();
    showMinimized();
    return;
  case TsxCloseAction::caFree: setAttribute(Qt::WA_DeleteOnClose); break;
  case TsxCloseAction::caHide: setAttribute(Qt::WA_DeleteOnClose, false); break;
  }
  AEvent->accept();
}

void TsxCustomPopupForm::showEvent(QShowEvent* AEvent)
{
  // Watching starts after the base show and stops before the base hide, so it covers just the
  // visible time.
  QWidget::showEvent(AEvent);
  StartWatching();
}

void TsxCustomPopupForm::hideEvent(QHideEvent* AEvent)
{
  StopWatching();
  QWidget::hideEvent(AEvent);
}

// ---- TsxPopupMenuForm

TsxPopupMenuForm::TsxPopupMenuForm(QWidget* AOwner) : TsxCustomPopupForm(AOwner)
{
  setWindowOpacity(cMenuOpacity);
  QFont menuFont = font();
  menuFont.setPointSize(cMenuFontSize);
  setFont(menuFont);
  resize(width(), cMenuHeight);
}

bool TsxPopupMenuForm::MenuAnimation()
{
  return QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
}

TsxCloseAction TsxPopupMenuForm::InitialCloseAction() const
{
  return FMenuItemSelected ? TsxCloseAction::caHide : TsxCustomPopupForm::InitialCloseAction();
}

bool TsxPopupMenuForm::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == cMenuItemSelectedMsg) {
    // The message itself closes nothing; it only changes what later deactivation and closing do.
    FMenuItemSelected = true;
    AEvent->accept();
    return true;
  }
  return TsxCustomPopupForm::event(AEvent);
}

void TsxPopupMenuForm::showEvent(QShowEvent* AEvent)
{
  TsxCustomPopupForm::showEvent(AEvent);
  if (!MenuAnimation())
    return;
  // Slides in from the left.
  auto* slide = new QVariantAnimation(this);
  // The mask widens from 1 pixel to the full width over cAnimationMs and is then removed.
  slide->setDuration(cAnimationMs);
  slide->setStartValue(1);
  slide->setEndValue(std::max(1, width()));
  connect(slide, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& AValue) { setMask(QRect(0, 0, AValue.toInt(), height())); });
  connect(slide, &QVariantAnimation::finished, this, [this] { clearMask(); });
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TsxPopupMenuForm::ClosePopup()
{
  // A second close during the fade is ignored, so only one fade runs at a time.
  if (IsDestroying() || FFadingOut)
    return;
  // Without the animation, or when the window is already hidden, the base close runs at once.
  if (!MenuAnimation() || !isVisible()) {
    TsxCustomPopupForm::ClosePopup();
    return;
  }
  // Fades out, then closes.
  FFadingOut = true;
  auto* fade = new QVariantAnimation(this);
  fade->setDuration(cAnimationMs);
  fade->setStartValue(windowOpacity());
  fade->setEndValue(0.0);
  connect(fade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& AValue) { setWindowOpacity(AValue.toDouble()); });
  connect(fade, &QVariantAnimation::finished, this, [this] { FinishClose(); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TsxPopupMenuForm::FinishClose()
{
  FFadingOut = false;
  // The opacity is restored even when the close action keeps the window open.
  TsxCustomPopupForm::ClosePopup();
  // A hidden menu may be shown again.
  setWindowOpacity(cMenuOpacity);
}

void TsxPopupMenuForm::PopupDeactivated()
{
  if (!FMenuItemSelected)
    ClosePopup();
}

void TsxPopupMenuForm::CancelMode()
{
  ClosePopup();
}

// ---- TsxDropdownForm

TsxDropdownForm::TsxDropdownForm(QWidget* AOwner) : TsxCustomPopupForm(AOwner)
{
  setMouseTracking(true);
}

TsxDropdownForm::TsxHitTest TsxDropdownForm::HitTest(QPoint AClientPoint, QSize ASize)
{
  // With width 100, height 50 and a band of 2, x of 98 or 99 is the right edge and y of 48 or 49
  // the bottom edge; both together give the corner.
  const bool right = AClientPoint.x() >= ASize.width() - cResizeBand;
  const bool bottom = AClientPoint.y() >= ASize.height() - cResizeBand;
  if (right)
    return bottom ? TsxHitTest::htBottomRight : TsxHitTest::htRight;
  return bottom ? TsxHitTest::htBottom : TsxHitTest::htClient;
}

void TsxDropdownForm::mouseMoveEvent(QMouseEvent* AEvent)
{
  // The cursor shows the resize that a press at this point would start.
  switch (HitTest(AEvent->position().toPoint(), size())) {
  case TsxHitTest::htRight: setCursor(Qt::SizeHorCursor); break;
  case TsxHitTest::htBottom: setCursor(Qt::SizeVerCursor); break;
  case TsxHitTest::htBottomRight: setCursor(Qt::SizeFDiagCursor); break;
  case TsxHitTest::htClient: unsetCursor(); break;
  }
  TsxCustomPopupForm::mouseMoveEvent(AEvent);
}

void TsxDropdownForm::mousePressEvent(QMouseEvent* AEvent)
{
  Qt::Edges edges;
  switch (HitTest(AEvent->position().toPoint(), size())) {
  case TsxHitTest::htRight: edges = Qt::RightEdge; break;
  case TsxHitTest::htBottom: edges = Qt::BottomEdge; break;
  case TsxHitTest::htBottomRight: edges = Qt::RightEdge | Qt::BottomEdge; break;
  case TsxHitTest::htClient: break;
  }
  // Only a left press on an edge starts a system resize, and only once the window has a native
  // handle. Other presses go to the base handling.
  if (edges && AEvent->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemResize(edges);
    AEvent->accept();
    return;
  }
  TsxCustomPopupForm::mousePressEvent(AEvent);
}
