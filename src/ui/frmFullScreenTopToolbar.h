#pragma once
// The slim toolbar at the top edge of the screen that stands in for the caption, the menu
// link and the year link while the main window is full screen: it slides in when the mouse
// reaches it and slides away after a moment.
//
// How it moves is a pure unit (TsxToolbarMotion): four timers, the height and the alpha, run
// on a clock in milliseconds that the caller gives; the cursor, the foreground window and the
// main window's activation come through a small interface.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QTimer;

// What the motion asks of the world around it.
class IsxToolbarMotionEnv
{
public:
  virtual ~IsxToolbarMotionEnv() = default;
  virtual bool CursorInside() const = 0;
  // The foreground window is the main window or the toolbar.
  virtual bool ForegroundIsOurs() const = 0;
  virtual void ActivateMainWindow() = 0;
};

class TsxToolbarMotion
{
public:
  enum TsxTimer : std::uint8_t
  {
    tmHide,
    tmShow,
    tmFirstShow,
    tmWaitForShow
  };
  static constexpr int cMaxHeight = 115;
  static constexpr int cCollapsedHeight = 2;
  static constexpr int cInitialAlpha = 200;

  explicit TsxToolbarMotion(IsxToolbarMotionEnv& AEnv) : FEnv(AEnv) {}

  // Shown: the first showing and the slide-in run unless the main window is starting, in
  // which case it holds still until StartupEnded.
  void Init(bool AStarting, std::int64_t ANow);
  // The main window starts (again): every timer stops and the toolbar stays where it is.
  void HoldStill();
  // The start-up is over: the first showing runs, so the toolbar slides away after it unless
  // the mouse is over it.
  void StartupEnded(std::int64_t ANow);
  // Fires every timer that falls due up to ANow, in order.
  void Advance(std::int64_t ANow);
  void MouseEnter(std::int64_t ANow);
  void MouseLeave(bool ADroppedDown, std::int64_t ANow);
  void MouseMove(int AX, int AWidth, std::int64_t ANow);
  // The main window became active in full screen: a toolbar that stands shown, neither
  // moving nor in its first showing, slides away (not while the start-up holds it still).
  void MainWindowActivated(std::int64_t ANow);
  // The program went to the background or came back: the toolbar is hidden meanwhile.
  void ApplicationActivated(bool AActive) { FApplicationActive = AActive; }
  // Stands shown at its full height at once, every timer stopped (the year list is asked for
  // from the keyboard).
  void ShowNow();
  // Hides at once (the year was chosen, for example).
  void StartHiding(std::int64_t ANow) { Start(tmHide, ANow); }

  int Top() const { return FTop; }
  int Height() const { return FHeight; }
  int Alpha() const { return FAlpha; }
  bool Running(TsxTimer ATimer) const { return FDue[ATimer] >= 0; }
  // At most 2 pixels high and not about to move.
  bool Hidden() const;
  // Whether the window shows at all: not while the program is in the background.
  bool Visible() const { return FApplicationActive; }
  bool Held() const { return FHeld; }
  // When the next timer falls due; -1 when none runs.
  std::int64_t NextDue() const;

private:
  static int Interval(TsxTimer ATimer);
  void Start(TsxTimer ATimer, std::int64_t ANow) { FDue[ATimer] = ANow + Interval(ATimer); }
  void Stop(TsxTimer ATimer) { FDue[ATimer] = -1; }
  void Fire(TsxTimer ATimer, std::int64_t ANow);
  // The cursor has rested over the toolbar: it slides in.
  void ShowIfHovered(std::int64_t ANow);

  IsxToolbarMotionEnv& FEnv;
  // where it is and how opaque
  int FTop = 0;
  int FHeight = cMaxHeight;
  int FAlpha = cInitialAlpha;
  // the start-up holds it still; the program is in the foreground
  bool FHeld = false;
  bool FApplicationActive = true;
  // when each timer fires next; -1 for a stopped one
  std::array<std::int64_t, 4> FDue{-1, -1, -1, -1};
};

class TfrmFullScreenTopToolbar : public QWidget, private IsxToolbarMotionEnv
{
  Q_OBJECT

public:
  // AMainWindow receives the toolbar's messages (1924, 1925 and the posted commands).
  explicit TfrmFullScreenTopToolbar(QWidget* AMainWindow);
  ~TfrmFullScreenTopToolbar() override;

  // Copies the year list's items and index, takes the screen's top edge and shows itself.
  void InitToolbar(bool AStarting, const QComboBox* ASelectedYear);
  // The year chosen here goes to the main window (message 1925), which may refuse it.
  void UpdateSelectedYear(bool AndHide);
  // The year link's list drops down under it, with the keys in it (arrows, Enter, Escape).
  void DropDownYears();
  // The year list asked for from the keyboard: the toolbar stands shown and its list drops
  // down.
  void ShowYears();
  bool DroppedDown() const { return FDroppedDown; }
  QListWidget* YearList() const { return FlbYears; }
  // The main window's year list changed: its items and index, without hiding.
  void SyncYears(const QComboBox* ASelectedYear);
  // The main window (re)starts: the toolbar stays where it is until StartupEnded.
  void HoldStill();
  void StartupEnded();
  // Where the menu link finds the main menu; the link does nothing while it gives none.
  void SetMainMenu(std::function<QMenu*()> AMainMenu) { FMainMenu = std::move(AMainMenu); }
  // The menu link: the main menu under it; false when there is none to show.
  bool PopupMainMenu();
  // The program went to the background (hidden) or came back (shown).
  void ApplicationStateChanged(Qt::ApplicationState AState);
  // The rounded plate behind the controls: as high as the toolbar at its fullest, standing on
  // the bottom edge, so that a toolbar sliding in or out shows the plate's lower part.
  static QRect ShapeRect(const QSize& AClient);
  static constexpr int cShapeRadius = 14;

  const TsxToolbarMotion& Motion() const { return FMotion; }
  // The clock the motion runs on, in milliseconds (tests give their own).
  void SetClock(std::function<std::int64_t()> AClock) { FClock = std::move(AClock); }
  bool Hidden() const { return FMotion.Hidden(); }
  QString YearCaption() const;
  QComboBox* SelectedYear() const { return FcbSelectedYear; }

protected:
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  bool CursorInside() const override;
  bool ForegroundIsOurs() const override;
  void ActivateMainWindow() override;
  // Applies the motion's height and alpha and schedules its next timer.
  void Tick();
  void RefreshYearLink();
  std::int64_t Now() const;

  QPointer<QWidget> FMainWindow;
  TsxToolbarMotion FMotion;
  std::function<std::int64_t()> FClock;
  // The controls, laid out at the toolbar's full height and standing on its bottom edge, so
  // that the window can shrink below what they need (its layout would hold it at that height)
  // and a toolbar sliding in or out shows their lower part.
  QWidget* FPanel = nullptr;
  QTimer* FTimer = nullptr;
  // controls
  QLabel* FlnkSelectYear = nullptr;
  QLabel* FlnkSwitchFromFullscreen = nullptr;
  QLabel* FlnkExitApp = nullptr;
  QLabel* FlnkMainMenu = nullptr;
  std::function<QMenu*()> FMainMenu;
  bool FInitialised = false;
  QComboBox* FcbSelectedYear = nullptr;
  QListWidget* FlbYears = nullptr;
  bool FDroppedDown = false;
};
