// The scroll controller keeps two bars beside a control in step with its content size.

#include "grid/sxCustomControlScrollController.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWidget>
#include <memory>

namespace {

// A controller whose content size the test sets.
class TsxTestScrollController : public TsxCustomControlScrollController
{
public:
  using TsxCustomControlScrollController::TsxCustomControlScrollController;
  int GetScrollControlFullHeight() const override { return FullHeight; }
  int GetScrollControlFullWidth() const override { return FullWidth; }
  bool IsUpdateLocked() const override { return Locked; }
  int FullHeight = 600;
  int FullWidth = 600;
  bool Locked = false;
};

class ScrollController : public testing::Test
{
protected:
  // The control is 600 x 600 and each bar's page step is 600, so content 800 high leaves a
  // vertical maximum of 800 - 600 = 200, as the first test expects.
  void SetUp() override
  {
    Window.resize(1000, 1000);
    Control->setGeometry(0, 0, 600, 600);
    VertBar->setPageStep(600);
    HorzBar->setPageStep(600);
    Window.show();
  }

  // Call this before SetContent; a test that calls SetOwnsVertScroller does so before this call,
  // so the bar is already marked as not owned when it is handed over.
  void Attach()
  {
    Controller.SetVertScroller(VertBar);
    Controller.SetHorzScroller(HorzBar);
  }

  // Both fields are set before UpdateScrollers, because the overrides read them during that call.
  void SetContent(int AWidth, int AHeight)
  {
    Controller.FullWidth = AWidth;
    Controller.FullHeight = AHeight;
    Controller.UpdateScrollers();
  }

  // Window is declared before the bars and Controller is declared last, so Controller is destroyed
  // before Window deletes the control and bars it refers to.
  QWidget Window;
  QWidget* Control = new QWidget(&Window);
  QScrollBar* VertBar = new QScrollBar(Qt::Vertical, &Window);
  QScrollBar* HorzBar = new QScrollBar(Qt::Horizontal, &Window);
  TsxTestScrollController Controller{Control};
};

} // namespace

TEST_F(ScrollController, ABarShowsOnlyWhileTheContentIsLargerAndKeepsItsPositionInRange)
{
  Attach();
  EXPECT_TRUE(VertBar->isHidden());

  SetContent(600, 800);
  EXPECT_FALSE(VertBar->isHidden());
  EXPECT_TRUE(HorzBar->isHidden());   // equal width: nothing to scroll sideways
  EXPECT_EQ(VertBar->maximum(), 200); // the content beyond the page
  EXPECT_EQ(VertBar->pageStep(), 600);
  EXPECT_EQ(Controller.VertPosition(), 0);

  // At 900 the maximum becomes 900 - 600 = 300, so 150 stays; at 700 the maximum drops to 100, so
  // the position is held at 100.
  VertBar->setValue(150);
  SetContent(600, 900); // growing keeps the position
  EXPECT_EQ(Controller.VertPosition(), 150);
  SetContent(600, 700); // shrinking below it moves it to the new end
  EXPECT_EQ(Controller.VertPosition(), 100);

  SetContent(600, 500);
  EXPECT_TRUE(VertBar->isHidden());
  EXPECT_EQ(VertBar->value(), 0);
  EXPECT_EQ(Controller.VertPosition(), 0);

  // shown again, it starts at the top
  SetContent(600, 800);
  EXPECT_EQ(VertBar->value(), 0);
}

TEST_F(ScrollController, AMovedBarIsReportedWithTheBarAsSender)
{
  Attach();
  SetContent(800, 800);
  QObject* vertSender = nullptr;
  QObject* horzSender = nullptr;
  Controller.SetOnVertPosChanged([&](QObject* Sender) { vertSender = Sender; });
  Controller.SetOnHorzPosChanged([&](QObject* Sender) { horzSender = Sender; });
  VertBar->setValue(20);
  HorzBar->setValue(30);
  EXPECT_EQ(vertSender, VertBar);
  EXPECT_EQ(horzSender, HorzBar);
  EXPECT_EQ(Controller.HorzPosition(), 30);

  // a bar that was let go of no longer reports
  vertSender = nullptr;
  // Passing nullptr detaches the bar, so later moves of it call no handler and VertPosition reads
  // 0.
  Controller.SetVertScroller(nullptr);
  VertBar->setValue(40);
  EXPECT_EQ(vertSender, nullptr);
  EXPECT_EQ(Controller.VertPosition(), 0);
}

TEST_F(ScrollController, TheWheelScrollsVerticallySidewaysWithShiftAndLeavesCtrlToOthers)
{
  Attach();
  SetContent(800, 800);
  EXPECT_FALSE(Controller.Wheel(Qt::ControlModifier, -120, QPoint()));
  EXPECT_EQ(VertBar->value(), 0);
  EXPECT_EQ(HorzBar->value(), 0);

  EXPECT_TRUE(Controller.Wheel(Qt::NoModifier, -120, QPoint()));
  EXPECT_EQ(VertBar->value(), 120);
  // From 120, a further 240 would reach 360, but the maximum is 200, so the bar stops there.
  EXPECT_TRUE(Controller.Wheel(Qt::NoModifier, -240, QPoint()));
  EXPECT_EQ(VertBar->value(), 200); // the bar keeps itself in range
  EXPECT_TRUE(Controller.Wheel(Qt::ShiftModifier, -120, QPoint()));
  EXPECT_EQ(HorzBar->value(), 120);
  EXPECT_EQ(VertBar->value(), 200);

  // With no horizontal bar, Shift with the wheel returns false and leaves the event to others.
  Controller.SetHorzScroller(nullptr);
  EXPECT_FALSE(Controller.Wheel(Qt::ShiftModifier, -120, QPoint()));
}

TEST_F(ScrollController, ABarThatIsNotOwnedIsNeverShownHiddenOrResized)
{
  // A bar that is not owned keeps its own range, value and visibility; the controller only reads
  // its position.
  Controller.SetOwnsVertScroller(false);
  VertBar->setRange(0, 50);
  VertBar->setValue(10);
  VertBar->hide();
  Attach();
  SetContent(600, 800);
  EXPECT_TRUE(VertBar->isHidden());
  EXPECT_EQ(VertBar->maximum(), 50);
  EXPECT_EQ(VertBar->value(), 10);

  VertBar->show();
  SetContent(600, 500);
  EXPECT_FALSE(VertBar->isHidden());
  EXPECT_EQ(VertBar->maximum(), 50);
  EXPECT_EQ(Controller.VertPosition(), 10); // still read
}

TEST_F(ScrollController, UpdatesWaitWhileLockedUnlessForcedAndWhileTheControlIsHidden)
{
  Attach();
  Controller.Locked = true;
  SetContent(600, 800);
  EXPECT_TRUE(VertBar->isHidden());
  // Passing true forces the update even while Locked is set.
  Controller.UpdateScrollers(true);
  EXPECT_FALSE(VertBar->isHidden());

  Controller.Locked = false;
  // With the control hidden, content 500 high would otherwise hide the bar; here the bar stays as
  // it was.
  Control->hide();
  SetContent(600, 500);
  EXPECT_FALSE(VertBar->isHidden());
}

TEST(ScrollControllerBase, HasNothingToScroll)
{
  QWidget window;
  auto* control = new QWidget(&window);
  control->setGeometry(0, 0, 300, 200);
  auto* bar = new QScrollBar(Qt::Vertical, &window);
  bar->show();
  window.show();
  // The base controller's content size here leaves nothing to scroll, so attaching the bar hides
  // it and the scroll delta is 0.
  TsxCustomControlScrollController controller(control);
  controller.SetVertScroller(bar);
  EXPECT_EQ(controller.VertScrollDelta(), 0);
  EXPECT_TRUE(bar->isHidden());
}
