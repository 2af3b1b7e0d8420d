/*
 * Runs a full-screen toolbar on a two-part design: TsxToolbarMotion holds the toolbar's top,
 * height, alpha and one due time per timer, while TfrmFullScreenTopToolbar is the Qt window and
 * the motion's environment. Every Qt event handler passes Now() to a motion method, and that
 * method first advances every timer that fell due. Tick then applies the motion's geometry and
 * opacity and arms a single single-shot QTimer for the earliest due time. The year link works on a
 * hidden copy of the main window's year combo and a drop-down list. Choices, F11 and the save
 * shortcut go to the main window as messages.
 */
#include "ui/frmFullScreenTopToolbar.h"

#include "platform/sxMessageEvent.h"
#include "ui/sxYearSelection.h"

#include <QApplication>
#include <QFrame>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// ---- TsxToolbarMotion

namespace {

// The number of pixels the height changes per tick. Sliding in from 2 to 115 at one tick per 10 ms
// takes 23 ticks (2, 7, … 112, then clamped to 115), so about a quarter of a second.
constexpr int cStep = 5;
// Below this bottom edge the slide-out ends.
constexpr int cHiddenBottom = 8;
// Alphas are out of 255, because Tick divides by 255.0 for the window opacity.
constexpr int cShownAlpha = 240;
constexpr int cHiddenAlpha = 10;
// The strips at either end where a touch shows the toolbar at once.
constexpr int cEdge = 5;

} // namespace

// Periods in milliseconds. tmShow and tmHide repeat as animation steps. tmFirstShow is how long
// the first showing stands, and tmWaitForShow is how long the cursor must rest before the toolbar
// slides in.
int TsxToolbarMotion::Interval(TsxTimer ATimer)
{
  switch (ATimer) {
  case tmHide:
    return 15;
  case tmShow:
    return 10;
  case tmFirstShow:
    return 2000;
  case tmWaitForShow:
    return 700;
  }
  // Reached only by a value outside the enum.
  return 0;
}

// FTop, FHeight and FAlpha are kept as they were; only the timers are reset. When AStarting is
// true, nothing is scheduled until StartupEnded.
void TsxToolbarMotion::Init(bool AStarting, std::int64_t ANow)
{
  FDue = {-1, -1, -1, -1};
  FHeld = AStarting;
  if (AStarting)
    return;
  Start(tmFirstShow, ANow);
  Start(tmShow, ANow);
}

// tmWaitForShow is left as it is; the mouse handlers ignore input while FHeld is set.
void TsxToolbarMotion::HoldStill()
{
  FHeld = true;
  Stop(tmFirstShow);
  Stop(tmShow);
  Stop(tmHide);
}

void TsxToolbarMotion::StartupEnded(std::int64_t ANow)
{
  if (!FHeld)
    return;
  FHeld = false;
  // The mouse already resting on it keeps it, as an entering mouse would have.
  if (!FEnv.CursorInside())
    Start(tmFirstShow, ANow);
}

bool TsxToolbarMotion::Hidden() const
{
  return FHeight <= cCollapsedHeight && !Running(tmHide) && !Running(tmShow) && !Running(tmFirstShow);
}

// Returns the smallest non-negative due time, so Tick needs only one QTimer for all four timers.
std::int64_t TsxToolbarMotion::NextDue() const
{
  std::int64_t next = -1;
  for (const std::int64_t due : FDue)
    if (due >= 0 && (next < 0 || due < next))
      next = due;
  return next;
}

// Due times are rescheduled from their own due time, not from ANow, so a late call catches up on
// every missed step. For example, a tmShow started at 0 and advanced at 100 fires at 10, 20, …
// 100, which is ten steps of 5 pixels.
void TsxToolbarMotion::Advance(std::int64_t ANow)
{
  for (;;) {
    const std::int64_t next = NextDue();
    if (next < 0 || next > ANow)
      return;
    // Of two timers due at once, the one declared first fires first.
    for (int t = tmHide; t <= tmWaitForShow; ++t)
      if (FDue[t] == next) {
        // A periodic timer comes round again unless its handler stops or restarts it.
        FDue[t] = next + Interval(static_cast<TsxTimer>(t));
        // The handler receives the due time as "now", so any timer it starts is timed from the due
        // time too.
        Fire(static_cast<TsxTimer>(t), next);
        break;
      }
  }
}

void TsxToolbarMotion::Fire(TsxTimer ATimer, std::int64_t ANow)
{
  switch (ATimer) {
  case tmShow:
    // During the first showing, losing the foreground to another program collapses the toolbar at
    // once instead of sliding it.
    if (Running(tmFirstShow) && !FEnv.ForegroundIsOurs()) {
      // Another program came to the front before the first showing ended.
      Stop(tmShow);
      FTop = 0;
      FHeight = cCollapsedHeight;
    } else if (FHeight < cMaxHeight) {
      // While sliding in, the opacity is at least cInitialAlpha, and it becomes cShownAlpha only
      // once the toolbar is fully shown.
      FAlpha = std::max(FAlpha, cInitialAlpha);
      FHeight = std::min(FHeight + cStep, cMaxHeight);
    } else {
      FTop = 0;
      FHeight = cMaxHeight;
      Stop(tmShow);
      FAlpha = cShownAlpha;
    }
    break;
  case tmHide:
    // The check comes before the step. From 115 the height goes down 110 … 10, 5; at 5, 0+5 < 8,
    // so the toolbar collapses to 2 pixels with alpha 10.
    if (FTop + FHeight < cHiddenBottom) {
      FTop = 0;
      FHeight = cCollapsedHeight;
      Stop(tmHide);
      FAlpha = cHiddenAlpha;
    } else {
      FAlpha = std::min(FAlpha, cInitialAlpha);
      FHeight = std::max(FHeight - cStep, 0);
    }
    break;
  // The first showing ends: the slide-in is cut short, the slide-out begins, and the main window
  // gets the focus back.
  case tmFirstShow:
    Stop(tmFirstShow);
    Stop(tmShow);
    Start(tmHide, ANow);
    FEnv.ActivateMainWindow();
    break;
  // This timer is one-shot: it stops itself rather than coming round again.
  case tmWaitForShow:
    Stop(tmWaitForShow);
    ShowIfHovered(ANow);
    break;
  }
}

// Stopping tmHide first turns a slide-out that is under way back into a slide-in.
void TsxToolbarMotion::ShowIfHovered(std::int64_t ANow)
{
  if (!FEnv.CursorInside())
    return;
  Stop(tmHide);
  Start(tmShow, ANow);
}

void TsxToolbarMotion::MouseEnter(std::int64_t ANow)
{
  Advance(ANow);
  if (FHeld)
    return;
  // A window manager may send an enter without the pointer over the toolbar (its own grabs,
  // a window mapped or restacked): taken for the mouse, it ended the first showing and nothing
  // was left to slide the toolbar away.
  if (!FEnv.CursorInside())
    return;
  Stop(tmFirstShow);
  // If the toolbar is sliding away, it comes back at once; otherwise the cursor must rest for 700
  // ms, or reach an edge strip (see MouseMove).
  if (Running(tmHide))
    ShowIfHovered(ANow);
  else
    Start(tmWaitForShow, ANow);
}

void TsxToolbarMotion::MouseLeave(bool ADroppedDown, std::int64_t ANow)
{
  Advance(ANow);
  if (FHeld)
    return;
  // An open year drop-down keeps the toolbar shown even after the pointer leaves it.
  if (FEnv.CursorInside() || ADroppedDown)
    return;
  Stop(tmFirstShow);
  Stop(tmShow);
  Start(tmHide, ANow);
  FEnv.ActivateMainWindow();
}

void TsxToolbarMotion::MouseMove(int AX, int AWidth, std::int64_t ANow)
{
  Advance(ANow);
  if (FHeld)
    return;
  if (!Running(tmWaitForShow))
    return;
  // These are the 5-pixel strips at both ends; with a width of 1920, x from 0 to 5 or from 1915 to
  // 1920 shows the toolbar without the wait.
  if ((AX >= 0 && AX <= cEdge) || (AX >= AWidth - cEdge && AX <= AWidth)) {
    Stop(tmWaitForShow);
    ShowIfHovered(ANow);
  }
}

// Only the position changes; FHeld is kept.
void TsxToolbarMotion::ShowNow()
{
  FDue = {-1, -1, -1, -1};
  FTop = 0;
  FHeight = cMaxHeight;
  FAlpha = cShownAlpha;
}

void TsxToolbarMotion::MainWindowActivated(std::int64_t ANow)
{
  Advance(ANow);
  // The toolbar slides away only when it stands still and is not collapsed already.
  if (!FHeld && !Running(tmHide) && !Running(tmShow) && !Running(tmFirstShow) && !Hidden())
    Start(tmHide, ANow);
}

// ---- TfrmFullScreenTopToolbar


namespace {

// These message numbers and commands are sent to the main window through sxMessages.
constexpr quint32 cSwitchFullScreenRequest = 1924;
constexpr quint32 cSelectYearByIndex = 1925;
constexpr quint32 cSysCommand = 0x0112;
constexpr int cSaveCommand = 1130;
constexpr int cDropDownBottomMargin = 10;

// The toolbar's one clock: milliseconds since the program started.
const QElapsedTimer& Clock()
{
  // This is a function-local static, so it is started once, on first use, and every later call
  // reads the same timer.
  static const QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock;
}

QLabel* NewLink(const QString& AText, QWidget* AParent)
{
  auto* link = new QLabel(AText, AParent);
  link->setCursor(Qt::PointingHandCursor);
  link->setMouseTracking(true);
  return link;
}

// One kind of event of one object reaches a call (a click on a label, a drop-down hidden).
class TsxEventCallback : public QObject
{
public:
  TsxEventCallback(QObject* AParent, QEvent::Type AType, std::function<void()> ACall)
    : QObject(AParent), FType(AType), FCall(std::move(ACall))
  {
  }

protected:
  // The call runs and the event then goes on as usual, because the base filter does not consume
  // it.
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    if (AEvent->type() == FType)
      FCall();
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  QEvent::Type FType;
  std::function<void()> FCall;
};

void OnClick(QLabel* ALink, std::function<void()> AOnClick)
{
  // The filter is parented to the label, so it is deleted together with the label.
  ALink->installEventFilter(new TsxEventCallback(ALink, QEvent::MouseButtonRelease, std::move(AOnClick)));
}

} // namespace

TfrmFullScreenTopToolbar::TfrmFullScreenTopToolbar(QWidget* AMainWindow)
  // A tool window of the main window's own: window managers keep it above the main window
  // even while that one fills the screen (a full-screen window is stacked above every
  // always-on-top window that is not its own).
  : QWidget(AMainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
    FMainWindow(AMainWindow),
    FMotion(*this)
{
  // The toolbar is only hidden and shown, never deleted by closing it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
  setMinimumWidth(400);
  // The window is never taller than the motion's full height; sliding only shrinks it.
  setMaximumHeight(TsxToolbarMotion::cMaxHeight);
  resize(400, TsxToolbarMotion::cMaxHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xED)); // $EDECEC
  setPalette(palette);

  FPanel = new QWidget(this);
  FPanel->setMouseTracking(true);
  FPanel->setGeometry(0, 0, width(), TsxToolbarMotion::cMaxHeight);
  FlnkSelectYear = NewLink(QString(), FPanel);
  FlnkSelectYear->setAlignment(Qt::AlignCenter);
  FlnkSelectYear->setObjectName(QStringLiteral("lnkSelectYear"));
  FlnkSwitchFromFullscreen = NewLink(QStringLiteral(" перейти в обычный режим (F11) "), FPanel);
  FlnkSwitchFromFullscreen->setAlignment(Qt::AlignCenter);
  FlnkExitApp = NewLink(QStringLiteral("Закрыть"), FPanel);
  FlnkExitApp->setToolTip(QStringLiteral("Выйти из программы"));
  FlnkMainMenu = NewLink(QStringLiteral(" Меню "), FPanel);
  FlnkMainMenu->setObjectName(QStringLiteral("lnkMainMenu"));
  // This is a hidden model of the main window's year combo: its items and current index drive the
  // link text and the message that is sent.
  FcbSelectedYear = new QComboBox(this);
  FcbSelectedYear->hide();
  FlbYears = new QListWidget(this);
  FlbYears->hide();
  QFont listFont(QStringLiteral("Tahoma"));
  listFont.setPixelSize(24);
  FlbYears->setFont(listFont);

  auto* top = new QHBoxLayout;
  top->addWidget(FlnkMainMenu);
  top->addStretch();
  top->addWidget(FlnkExitApp);
  auto* layout = new QVBoxLayout(FPanel);
  layout->setContentsMargins(6, 2, 6, 4);
  layout->addLayout(top);
  // The link is as wide as its text, not the toolbar: the year list drops down as wide as it.
  layout->addWidget(FlnkSelectYear, 1, Qt::AlignHCenter);
  layout->addWidget(FlnkSwitchFromFullscreen);

  OnClick(FlnkSwitchFromFullscreen, [this] { sxMessages::PostMessage(FMainWindow, cSwitchFullScreenRequest); });
  OnClick(FlnkExitApp, [this] {
    if (FMainWindow)
      FMainWindow->close();
  });
  OnClick(FlnkMainMenu, [this] { PopupMainMenu(); });
  OnClick(FlnkSelectYear, [this] { DropDownYears(); });

  // The timer is single-shot because Tick re-arms it for the next due time after every change.
  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
  // A toolbar shown again after the program came back leaves the focus where it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState AState) { ApplicationStateChanged(AState); });
  // The main window's activation and title changes arrive through eventFilter below.
  if (FMainWindow)
    FMainWindow->installEventFilter(this);
}

TfrmFullScreenTopToolbar::~TfrmFullScreenTopToolbar() = default;

std::int64_t TfrmFullScreenTopToolbar::Now() const
{
  // A clock given with SetClock takes the place of the program clock.
  return FClock ? FClock() : Clock().elapsed();
}

void TfrmFullScreenTopToolbar::resizeEvent(QResizeEvent* AEvent)
{
  QWidget::resizeEvent(AEvent);
  // The panel keeps to the bottom edge. At a height of 30, the panel's y is 30 − 115 = −85, so
  // only its lowest 30 pixels show.
  FPanel->setGeometry(0, height() - TsxToolbarMotion::cMaxHeight, width(), TsxToolbarMotion::cMaxHeight);
}

bool TfrmFullScreenTopToolbar::CursorInside() const
{
  // The comparison is done in global screen coordinates, so the pointer does not need to be over a
  // child widget.
  return frameGeometry().contains(QCursor::pos());
}

bool TfrmFullScreenTopToolbar::ForegroundIsOurs() const
{
  const QWidget* active = QApplication::activeWindow();
  return active && (active == this || active == FMainWindow.data());
}

void TfrmFullScreenTopToolbar::ActivateMainWindow()
{
  if (FMainWindow)
    FMainWindow->activateWindow();
}

void TfrmFullScreenTopToolbar::Tick()
{
  FMotion.Advance(Now());
  // The toolbar spans the width of the main window's screen, falling back to the primary screen
  // and then to its own width.
  const QScreen* screen = FMainWindow && FMainWindow->screen() ? FMainWindow->screen() : QGuiApplication::primaryScreen();
  const int width = screen ? screen->geometry().width() : this->width();
  setGeometry(0, FMotion.Top(), width, FMotion.Height());
  setWindowOpacity(FMotion.Alpha() / 255.0);
  const std::int64_t next = FMotion.NextDue();
  if (next < 0)
    FTimer->stop();
  else
    FTimer->start(static_cast<int>(std::max<std::int64_t>(0, next - Now())));
}

void TfrmFullScreenTopToolbar::InitToolbar(bool AStarting, const QComboBox* ASelectedYear)
{
  SyncYears(ASelectedYear);
  if (FMainWindow)
    setWindowTitle(FMainWindow->windowTitle());
  FMotion.Init(AStarting, Now());
  // Until this point, application-state changes and main-window activations leave the toolbar
  // alone.
  FInitialised = true;
  setVisible(FMotion.Visible());
  Tick();
}

void TfrmFullScreenTopToolbar::HoldStill()
{
  FMotion.HoldStill();
  Tick();
}

void TfrmFullScreenTopToolbar::StartupEnded()
{
  FMotion.StartupEnded(Now());
  Tick();
}

bool TfrmFullScreenTopToolbar::PopupMainMenu()
{
  QMenu* menu = FMainMenu ? FMainMenu() : nullptr;
  if (!menu)
    return false;
  // The menu opens just below the menu link's bottom-left corner.
  menu->popup(FlnkMainMenu->mapToGlobal(QPoint(0, FlnkMainMenu->height())));
  return true;
}

void TfrmFullScreenTopToolbar::ApplicationStateChanged(Qt::ApplicationState AState)
{
  FMotion.ApplicationActivated(AState == Qt::ApplicationActive);
  if (FInitialised)
    setVisible(FMotion.Visible());
}

QRect TfrmFullScreenTopToolbar::ShapeRect(const QSize& AClient)
{
  // For a client of 1920×40 this gives QRect(0, −75, 1920, 115), so only the plate's lower 40
  // pixels and its bottom corners are drawn.
  return QRect(0, AClient.height() - TsxToolbarMotion::cMaxHeight, AClient.width(), TsxToolbarMotion::cMaxHeight);
}

void TfrmFullScreenTopToolbar::paintEvent(QPaintEvent* AEvent)
{
  QWidget::paintEvent(AEvent);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(ShapeRect(size())), cShapeRadius, cShapeRadius);
  painter.fillPath(shape, QColor(0xD1, 0xD0, 0xD5)); // $D5D0D1
}

bool TfrmFullScreenTopToolbar::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AWatched == FMainWindow.data()) {
    if (AEvent->type() == QEvent::WindowActivate && FInitialised) {
      FMotion.MainWindowActivated(Now());
      Tick();
    } else if (AEvent->type() == QEvent::WindowTitleChange)
      setWindowTitle(FMainWindow->windowTitle());
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmFullScreenTopToolbar::SyncYears(const QComboBox* ASelectedYear)
{
  QStringList items;
  // A null combo gives no items and index −1.
  for (int i = 0; ASelectedYear && i < ASelectedYear->count(); ++i)
    items.append(ASelectedYear->itemText(i));
  FcbSelectedYear->clear();
  FcbSelectedYear->addItems(items);
  FcbSelectedYear->setCurrentIndex(ASelectedYear ? ASelectedYear->currentIndex() : -1);
  FlbYears->clear();
  FlbYears->addItems(sxYearSelection::DropDownItems(items));
  FlbYears->setCurrentRow(FcbSelectedYear->currentIndex());
  RefreshYearLink();
}

void TfrmFullScreenTopToolbar::DropDownYears()
{
  // A second click while the list is open is ignored.
  if (FDroppedDown)
    return;
  // The year drop-down under the link, as wide as the link; the keys choose in it too.
  QFrame* dropDown = sxYearSelection::DropYearList(this, FlnkSelectYear, FlbYears, FcbSelectedYear->currentIndex(),
                                                   cDropDownBottomMargin);
  FDroppedDown = true;
  // Closing gives the list back to the toolbar before the drop-down goes; a toolbar the
  // pointer is not over slides away then.
  dropDown->installEventFilter(new TsxEventCallback(dropDown, QEvent::Hide, [this] {
    FDroppedDown = false;
    FlbYears->hide();
    FlbYears->setParent(this);
    if (!CursorInside() && !FMotion.Running(TsxToolbarMotion::tmHide)) {
      FMotion.StartHiding(Now());
      Tick();
    }
  }));
  const auto choose = [this, dropDown] {
    // A click can bring both itemClicked and itemActivated; the first one closes the drop-down and
    // clears FDroppedDown, so the second call does nothing.
    if (!FDroppedDown)
      return;
    const int row = FlbYears->currentRow();
    dropDown->close();
    // When no row is chosen, the list's highlight goes back to the current year.
    if (row >= 0) {
      FcbSelectedYear->setCurrentIndex(row);
      UpdateSelectedYear(true);
    } else
      FlbYears->setCurrentRow(FcbSelectedYear->currentIndex());
  };
  // The drop-down is the context of these connections, so Qt removes them when the drop-down
  // object is destroyed.
  connect(FlbYears, &QListWidget::itemClicked, dropDown, choose);
  connect(FlbYears, &QListWidget::itemActivated, dropDown, choose);
  dropDown->show();
}

void TfrmFullScreenTopToolbar::ShowYears()
{
  FMotion.ShowNow();
  Tick();
  // The layout is activated so that the year link's size and place are current before the list is
  // placed under it.
  if (QLayout* box = FPanel->layout())
    box->activate();
  DropDownYears();
}

void TfrmFullScreenTopToolbar::UpdateSelectedYear(bool AndHide)
{
  RefreshYearLink();
  // The main window replies with the index it took, and the combo is set to that index, so a
  // refused year falls back to the one the main window keeps.
  const auto index = sxMessages::SendMessage(FMainWindow, cSelectYearByIndex, FcbSelectedYear->currentIndex());
  FcbSelectedYear->setCurrentIndex(static_cast<int>(index));
  if (AndHide) {
    FMotion.StartHiding(Now());
    Tick();
  }
  FlbYears->setCurrentRow(FcbSelectedYear->currentIndex());
  ActivateMainWindow();
  // The link is refreshed twice: before the message it shows the choice, and afterwards the year
  // the main window accepted.
  RefreshYearLink();
}

QString TfrmFullScreenTopToolbar::YearCaption() const
{
  return FlnkSelectYear->text();
}

void TfrmFullScreenTopToolbar::RefreshYearLink()
{
  // Index 0 gets the smaller Tahoma 28 font, and every other entry gets Arial Black 40.
  const bool year = FcbSelectedYear->currentIndex() > 0;
  QFont font(year ? QStringLiteral("Arial Black") : QStringLiteral("Tahoma"));
  font.setPointSize(year ? 40 : 28);
  font.setUnderline(true);
  FlnkSelectYear->setFont(font);
  FlnkSelectYear->setText(FcbSelectedYear->currentText());
  // repaint draws the label at once instead of waiting for the event loop.
  FlnkSelectYear->repaint();
}

void TfrmFullScreenTopToolbar::enterEvent(QEnterEvent* AEvent)
{
  QWidget::enterEvent(AEvent);
  FMotion.MouseEnter(Now());
  Tick();
}

void TfrmFullScreenTopToolbar::leaveEvent(QEvent* AEvent)
{
  QWidget::leaveEvent(AEvent);
  FMotion.MouseLeave(FDroppedDown, Now());
  Tick();
}

void TfrmFullScreenTopToolbar::mouseMoveEvent(QMouseEvent* AEvent)
{
  QWidget::mouseMoveEvent(AEvent);
  // The x position is in the toolbar's own coordinates, which is what the edge-strip test compares
  // against width().
  FMotion.MouseMove(static_cast<int>(AEvent->position().x()), width(), Now());
  Tick();
}

void TfrmFullScreenTopToolbar::keyPressEvent(QKeyEvent* AEvent)
{
  // F11 and the platform's save shortcut are handled here and posted to the main window, because
  // the toolbar window may hold the keyboard focus.
  if (AEvent->key() == Qt::Key_F11) {
    AEvent->accept();
    sxMessages::PostMessage(FMainWindow, cSwitchFullScreenRequest);
    return;
  }
  if (AEvent->matches(QKeySequence::Save)) {
    AEvent->accept();
    sxMessages::PostMessage(FMainWindow, cSysCommand, cSaveCommand);
    return;
  }
  QWidget::keyPressEvent(AEvent);
}
