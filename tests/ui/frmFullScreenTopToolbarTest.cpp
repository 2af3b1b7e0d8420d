// How the full-screen toolbar slides in and out: its timers, height and alpha on a clock
// that the test moves, with the cursor and the foreground window set by the test.

#include "ui/frmFullScreenTopToolbar.h"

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
  Foreground // Arg: the foreground window is ours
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
