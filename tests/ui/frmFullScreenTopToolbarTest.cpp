// How the full-screen toolbar slides in and out: its timers, height and alpha on a clock
// that the test moves, with the cursor and the foreground window set by the test.

#include "ui/frmFullScreenTopToolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

class TsxFakeEnv : public IsxToolbarMotionEnv
{
public:
  bool CursorInside() const override { return Inside; }
  bool ForegroundIsOurs() const override { return Ours; }
  void ActivateMainWindow() override { ++Activations; }

  bool Inside = false;
  bool Ours = true;
  int Activations = 0;
};

enum class TsxStep
{
  Init,      // Arg: starting
  Advance,
  Enter,
  Leave,     // Arg: the year drop-down is open
  Move,      // Arg: x over a toolbar 400 wide
  Activate,  // the main window became active
  Cursor,    // Arg: the cursor is inside
  Foreground, // Arg: the foreground window is ours
  Hold,       // the main window starts again
  StartupEnd  // the start-up is over
};

struct TsxAction
{
  std::int64_t At;
  TsxStep Step;
  int Arg = 0;
};

struct TsxState
{
  int Height;
  int Alpha;
  bool Hidden;
  bool Showing;  // tmShow runs
  bool Hiding;   // tmHide runs
  int Activations;
};

void RunScript(TsxToolbarMotion& AMotion, TsxFakeEnv& AEnv, const std::vector<TsxAction>& AScript)
{
  for (const TsxAction& a : AScript) {
    switch (a.Step) {
    case TsxStep::Init:
      AMotion.Init(a.Arg != 0, a.At);
      break;
    case TsxStep::Advance:
      AMotion.Advance(a.At);
      break;
    case TsxStep::Enter:
      AMotion.MouseEnter(a.At);
      break;
    case TsxStep::Leave:
      AMotion.MouseLeave(a.Arg != 0, a.At);
      break;
    case TsxStep::Move:
      AMotion.MouseMove(a.Arg, 400, a.At);
      break;
    case TsxStep::Activate:
      AMotion.MainWindowActivated(a.At);
      break;
    case TsxStep::Cursor:
      AMotion.Advance(a.At);
      AEnv.Inside = a.Arg != 0;
      break;
    case TsxStep::Foreground:
      AMotion.Advance(a.At);
      AEnv.Ours = a.Arg != 0;
      break;
    case TsxStep::Hold:
      AMotion.Advance(a.At);
      AMotion.HoldStill();
      break;
    case TsxStep::StartupEnd:
      AMotion.StartupEnded(a.At);
      break;
    }
  }
}

} // namespace

TEST(TsxToolbarMotion, SlidesAsTheClockTheCursorAndTheForegroundSay)
{
  using S = TsxStep;
  // Shown at start, then left alone: it slides out after two seconds, 5 pixels every 15 ms,
  // and is collapsed at 2 pixels with alpha 10 at 2345 ms.
  const std::vector<TsxAction> hidden = {{0, S::Init, 0}, {2345, S::Advance}};
  const auto after = [](std::vector<TsxAction> AScript, std::initializer_list<TsxAction> AMore) {
    AScript.insert(AScript.end(), AMore);
    return AScript;
  };
  struct TsxCase
  {
    const char* Name;
    std::vector<TsxAction> Script;
    TsxState State;
  };
  const TsxCase cases[] = {
    {"first showing: already at full height, the slide-in ends", {{0, S::Init, 0}, {10, S::Advance}},
     {115, 240, false, false, false, 0}},
    {"the first showing ends after 2 s and the slide-out begins", {{0, S::Init, 0}, {2015, S::Advance}},
     {110, 200, false, false, true, 1}},
    {"one step short of the end of the slide-out", {{0, S::Init, 0}, {2330, S::Advance}},
     {5, 200, false, false, true, 1}},
    {"slid out", hidden, {2, 10, true, false, false, 1}},
    {"during start-up it stays still", {{0, S::Init, 1}, {5000, S::Advance}}, {115, 200, false, false, false, 0}},
    {"another program in front during the first showing: collapsed at once",
     {{0, S::Foreground, 0}, {0, S::Init, 0}, {10, S::Advance}}, {2, 200, false, false, false, 0}},
    {"... and hidden once the first showing is over",
     {{0, S::Foreground, 0}, {0, S::Init, 0}, {2015, S::Advance}}, {2, 10, true, false, false, 1}},
    {"an enter the pointer did not make: the first showing goes on and it slides away",
     {{0, S::Init, 0}, {500, S::Enter}, {2015, S::Advance}}, {110, 200, false, false, true, 1}},
    {"the mouse over it during the first showing keeps it",
     {{0, S::Init, 0}, {500, S::Cursor, 1}, {500, S::Enter}, {5000, S::Advance}},
     {115, 240, false, false, false, 0}},
    {"hovering: still collapsed before 700 ms",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3699, S::Advance}}), {2, 10, true, false, false, 1}},
    {"hovering 700 ms: the first step in",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3710, S::Advance}}), {7, 200, false, true, false, 1}},
    {"hovering 700 ms: fully in",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3940, S::Advance}}), {115, 240, false, false, false, 1}},
    {"the left edge shows it at once",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3100, S::Move, 3}, {3110, S::Advance}}),
     {7, 200, false, true, false, 1}},
    {"the right edge shows it at once",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3100, S::Move, 397}, {3110, S::Advance}}),
     {7, 200, false, true, false, 1}},
    {"the middle waits",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3100, S::Move, 200}, {3110, S::Advance}}),
     {2, 10, true, false, false, 1}},
    {"gone before 700 ms: not shown",
     after(hidden, {{3000, S::Cursor, 1}, {3000, S::Enter}, {3500, S::Cursor, 0}, {3500, S::Leave, 0},
                    {4000, S::Advance}}),
     {2, 10, true, false, false, 2}},
    {"leaving with the year drop-down open keeps it",
     {{0, S::Init, 0}, {500, S::Cursor, 1}, {500, S::Enter}, {1000, S::Cursor, 0}, {1000, S::Leave, 1},
      {5000, S::Advance}},
     {115, 240, false, false, false, 0}},
    {"leaving with the drop-down closed hides it",
     {{0, S::Init, 0}, {500, S::Cursor, 1}, {500, S::Enter}, {1000, S::Cursor, 0}, {1000, S::Leave, 0},
      {5000, S::Advance}},
     {2, 10, true, false, false, 1}},
    {"leaving onto a control of the toolbar keeps it",
     {{0, S::Init, 0}, {500, S::Cursor, 1}, {500, S::Enter}, {1000, S::Leave, 0}, {5000, S::Advance}},
     {115, 240, false, false, false, 0}},
    {"the main window activated while shown: it slides out",
     {{0, S::Init, 0}, {500, S::Cursor, 1}, {500, S::Enter}, {3000, S::Activate}, {3015, S::Advance}},
     {110, 200, false, false, true, 0}},
    {"the main window activated while hidden: nothing", after(hidden, {{3000, S::Activate}, {4000, S::Advance}}),
     {2, 10, true, false, false, 1}},
    {"the main window activated during the first showing: it stays",
     {{0, S::Init, 0}, {500, S::Activate}, {1000, S::Advance}}, {115, 240, false, false, false, 0}},
    {"the main window activated while starting: it stays",
     {{0, S::Init, 1}, {500, S::Activate}, {1000, S::Advance}}, {115, 200, false, false, false, 0}},
    {"while starting the mouse does not move it",
     {{0, S::Init, 1}, {100, S::Cursor, 1}, {100, S::Enter}, {200, S::Move, 3}, {300, S::Cursor, 0},
      {300, S::Leave, 0}, {5000, S::Advance}},
     {115, 200, false, false, false, 0}},
    {"the start-up over: the first showing, then it slides away 2 s later",
     {{0, S::Init, 1}, {1000, S::StartupEnd}, {2999, S::Advance}}, {115, 200, false, false, false, 0}},
    {"... the first step out",
     {{0, S::Init, 1}, {1000, S::StartupEnd}, {3015, S::Advance}}, {110, 200, false, false, true, 1}},
    {"the start-up over with the mouse resting on it: it stays",
     {{0, S::Init, 1}, {500, S::Cursor, 1}, {1000, S::StartupEnd}, {5000, S::Advance}},
     {115, 200, false, false, false, 0}},
    {"a start-up again holds a sliding toolbar where it is",
     {{0, S::Init, 0}, {2100, S::Hold}, {5000, S::Advance}}, {85, 200, false, false, false, 1}},
    {"... and lets it go when over", {{0, S::Init, 0}, {2100, S::Hold}, {5000, S::StartupEnd}, {7015, S::Advance}},
     {80, 200, false, false, true, 2}},
  };
  for (const TsxCase& c : cases) {
    TsxFakeEnv env;
    TsxToolbarMotion motion(env);
    RunScript(motion, env, c.Script);
    EXPECT_EQ(motion.Height(), c.State.Height) << c.Name;
    EXPECT_EQ(motion.Alpha(), c.State.Alpha) << c.Name;
    EXPECT_EQ(motion.Hidden(), c.State.Hidden) << c.Name;
    EXPECT_EQ(motion.Running(TsxToolbarMotion::tmShow), c.State.Showing) << c.Name;
    EXPECT_EQ(motion.Running(TsxToolbarMotion::tmHide), c.State.Hiding) << c.Name;
    EXPECT_EQ(env.Activations, c.State.Activations) << c.Name;
    EXPECT_EQ(motion.Top(), 0) << c.Name;
  }
}

// The toolbar as a window: its menu link, its rounded plate, its hiding while the program is
// in the background and the slide-out when the main window becomes active.
TEST(TfrmFullScreenTopToolbar, TheMenuLinkThePlateTheBackgroundAndTheMainWindowsActivation)
{
  QWidget mainWindow;
  mainWindow.setWindowTitle(QStringLiteral("Tallyra 2024"));
  QComboBox years;
  years.addItems({QStringLiteral("Все года"), QStringLiteral("2024")});
  years.setCurrentIndex(1);
  TfrmFullScreenTopToolbar toolbar(&mainWindow);
  // The start-up holds it; the pointer rests on it when the start-up ends, so it stays shown.
  QCursor::setPos(20, 20);
  toolbar.InitToolbar(true, &years);
  EXPECT_TRUE(toolbar.isVisible());
  EXPECT_EQ(toolbar.windowTitle(), QStringLiteral("Tallyra 2024"));
  EXPECT_TRUE(toolbar.Motion().Held());

  // The menu link: nothing while the main menu is not there, the menu under the link after.
  EXPECT_FALSE(toolbar.PopupMainMenu());
  QMenu menu;
  menu.addAction(QStringLiteral("Настройки"));
  toolbar.SetMainMenu([&menu] { return &menu; });
  EXPECT_TRUE(toolbar.PopupMainMenu());
  EXPECT_TRUE(menu.isVisible());
  menu.hide();

  // The plate: rounded corners on the window's colour, the plate's colour inside.
  const QImage picture = toolbar.grab().toImage();
  ASSERT_EQ(picture.height(), TsxToolbarMotion::cMaxHeight);
  EXPECT_EQ(picture.pixelColor(0, picture.height() - 1), QColor(0xEC, 0xEC, 0xED));
  EXPECT_EQ(picture.pixelColor(picture.width() - 1, 0), QColor(0xEC, 0xEC, 0xED));
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 2), QColor(0xD1, 0xD0, 0xD5));
  EXPECT_EQ(TfrmFullScreenTopToolbar::ShapeRect(QSize(400, 40)), QRect(0, 40 - 115, 400, 115));

  // The program in the background: hidden; back: shown.
  toolbar.ApplicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(toolbar.isHidden());
  toolbar.ApplicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(toolbar.isHidden());

  // The main window becomes active while starting: nothing; after the start-up, with the
  // toolbar standing shown: it slides away.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&mainWindow, &activate);
  EXPECT_FALSE(toolbar.Motion().Running(TsxToolbarMotion::tmHide));
  toolbar.StartupEnded();
  ASSERT_FALSE(toolbar.Motion().Running(TsxToolbarMotion::tmFirstShow)) << "the pointer is not over the toolbar";
  QCoreApplication::sendEvent(&mainWindow, &activate);
  EXPECT_TRUE(toolbar.Motion().Running(TsxToolbarMotion::tmHide));

  // The year link is as wide as its year, and so is its list: not the whole toolbar.
  auto* link = toolbar.findChild<QLabel*>(QStringLiteral("lnkSelectYear"));
  ASSERT_TRUE(link);
  toolbar.ShowYears();
  ASSERT_GE(toolbar.width(), 400);
  EXPECT_LE(link->width(), link->sizeHint().width()) << "toolbar " << toolbar.width();
  QFrame* dropDown = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<QFrame*>(widget); frame && frame->isVisible() && frame->windowType() == Qt::Popup)
      dropDown = frame;
  ASSERT_TRUE(dropDown) << "no year list";
  EXPECT_EQ(dropDown->width(), link->width());
  EXPECT_LT(dropDown->width(), toolbar.width() / 2);
  dropDown->close();

  // The main window's caption goes on the toolbar.
  mainWindow.setWindowTitle(QStringLiteral("Tallyra Все года"));
  EXPECT_EQ(toolbar.windowTitle(), QStringLiteral("Tallyra Все года"));
}

// Under a window manager the strip never slid away: the motion went down to 2 pixels, but the
// window kept the height its controls' layout asked for and went on covering the table. The
// window follows the motion down to 2 pixels and up again, its controls standing on its bottom
// edge.
TEST(TfrmFullScreenTopToolbar, TheWindowSlidesAwayToTwoPixelsAndBackAsTheMotionSays)
{
  QWidget mainWindow;
  mainWindow.resize(800, 600);
  mainWindow.show();
  mainWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow)) << "the program in front";
  QComboBox years;
  years.addItems({QStringLiteral("Все года"), QStringLiteral("2024")});
  years.setCurrentIndex(1);
  TfrmFullScreenTopToolbar toolbar(&mainWindow);
  std::int64_t now = 0;
  toolbar.SetClock([&now] { return now; });
  QCursor::setPos(600, 500); // in the table, away from the strip
  toolbar.InitToolbar(false, &years);
  ASSERT_EQ(toolbar.height(), TsxToolbarMotion::cMaxHeight);
  auto* link = toolbar.findChild<QLabel*>(QStringLiteral("lnkSelectYear"));
  ASSERT_TRUE(link);
  const int linkBottomGap = toolbar.height() - link->mapTo(&toolbar, QPoint(0, link->height())).y();

  struct TsxStep
  {
    const char* Name;
    std::int64_t At;
    int Height;
  };
  // The first showing ends after 2 s; the slide-out takes 5 pixels each 15 ms.
  const TsxStep steps[] = {{"shown at first", 1000, 115}, {"sliding away", 2015 + 15 * 9, 65},
                           {"slid away", 5000, 2}, {"still away", 13000, 2}};
  for (const TsxStep& step : steps) {
    now = step.At;
    toolbar.StartupEnded(); // nothing but a tick of the motion here
    EXPECT_EQ(toolbar.Motion().Height(), step.Height) << step.Name;
    EXPECT_EQ(toolbar.height(), step.Height) << step.Name;
    EXPECT_EQ(toolbar.height() - link->mapTo(&toolbar, QPoint(0, link->height())).y(), linkBottomGap)
      << step.Name << ": the controls stand on the bottom edge";
  }
  // The pointer rests on the strip: it slides in again, to its full height.
  QCursor::setPos(200, 1);
  QEnterEvent enter(QPointF(200, 1), QPointF(200, 1), QPointF(200, 1));
  QCoreApplication::sendEvent(&toolbar, &enter);
  now += 1000;
  toolbar.StartupEnded();
  EXPECT_EQ(toolbar.height(), TsxToolbarMotion::cMaxHeight);
}
