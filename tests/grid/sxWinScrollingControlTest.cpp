// The scrolling control's own bar with animated steps, and the size grip.

#include "grid/sxWinControlSizeGrip.h"
#include "grid/sxWinScrollingControl.h"

#include "platform/sxClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>
#include <vector>

namespace {

// Records the position at every paint, so the steps of a scroll can be read back.
class TsxTestScrollingControl : public TsxWinScrollingControl
{
public:
  using TsxWinScrollingControl::TsxWinScrollingControl;
  // Each paint records the position after the base class has painted, so a smooth scroll leaves
  // one entry per frame in Painted.
  void Paint() override
  {
    TsxWinScrollingControl::Paint();
    Painted.push_back(ScrollPos());
  }
  // The moves between the recorded paints, standing still left out.
  std::vector<int> Steps(int AFrom) const
  {
    std::vector<int> result;
    int last = AFrom;
    // Only changes are kept: from 0, paints at 6, 12, 12 give {6, 6}, with the repeated 12
    // dropped.
    for (int pos : Painted) {
      if (pos != last)
        result.push_back(pos - last);
      last = pos;
    }
    return result;
  }
  void SetLoading(bool AValue) { SetLoadingOrDestroying(AValue); }
  std::vector<int> Painted;
};

class WinScrollingControl : public testing::Test
{
protected:
  void SetUp() override
  {
    Window.resize(400, 400);
    Control->setGeometry(0, 0, 300, 200);
    Control->SetScrollRange(1000);
    Control->SetVertScrollBarShowing(true);
    Window.show();
    // let the window be exposed, so that a repaint paints at once
    QCoreApplication::processEvents();
    // The paints of the first show are dropped, so Steps sees only the moves of the scroll under
    // test.
    Control->Painted.clear();
  }

  QWidget Window;
  // Window is declared first and so built first, which lets it be the control's parent. The
  // control is deleted along with it.
  TsxTestScrollingControl* Control = new TsxTestScrollingControl(&Window);
};

} // namespace

TEST_F(WinScrollingControl, APageMovesInTwelveStepsOfSixAndOneOfEightAtLeastTenMillisecondsApart)
{
  const qint64 start = sxClock::TickCount();
  Control->VertScroll(TsxWinScrollingControl::TsxScrollCode::scPageDown, 0);
  const qint64 elapsed = sxClock::TickCount() - start;
  // A page is 80: twelve steps of 6 reach 72, and a last step of 8 makes up the rest, one paint
  // each.
  EXPECT_EQ(Control->Steps(0), (std::vector<int>{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8}));
  EXPECT_EQ(Control->ScrollPos(), 80);
  EXPECT_EQ(Control->VertScrollBar()->value(), 80);
  // Thirteen paints leave twelve gaps of at least 10 ms between them, hence 12 * 10.
  EXPECT_GE(elapsed, 12 * 10);

  Control->Painted.clear();
  Control->VertScroll(TsxWinScrollingControl::TsxScrollCode::scLineUp, 0);
  // A line is 8: from 80, four steps of 2 end at 72.
  EXPECT_EQ(Control->Steps(80), (std::vector<int>{-2, -2, -2, -2}));
  EXPECT_EQ(Control->ScrollPos(), 72);
}

TEST_F(WinScrollingControl, TheBarsOwnActionsScrollTheControl)
{
  Control->VertScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Control->ScrollPos(), 80);
  EXPECT_EQ(Control->VertScrollBar()->value(), 80);
  // SliderToMaximum goes to the range set in SetUp, 1000. A single step back is the line of 8,
  // giving 992.
  Control->VertScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Control->ScrollPos(), 1000);
  EXPECT_EQ(Control->VertScrollBar()->value(), 1000);
  Control->VertScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Control->ScrollPos(), 992);
}

TEST_F(WinScrollingControl, ThePositionStaysWithinTheRange)
{
  struct Case
  {
    int Asked;
    int Expected;
  };
  // SetScrollPos clamps to 0..range: 1500 becomes 1000 and -20 becomes 0, while 1000 itself is
  // kept.
  const Case cases[] = {{500, 500}, {1500, 1000}, {-20, 0}, {1000, 1000}};
  for (const Case& c : cases) {
    Control->SetScrollPos(c.Asked);
    EXPECT_EQ(Control->ScrollPos(), c.Expected) << c.Asked;
    EXPECT_EQ(Control->VertScrollBar()->value(), c.Expected) << c.Asked;
  }
  Control->VertScroll(TsxWinScrollingControl::TsxScrollCode::scTop, 0);
  EXPECT_EQ(Control->ScrollPos(), 0);
  Control->VertScroll(TsxWinScrollingControl::TsxScrollCode::scTrack, 640);
  EXPECT_EQ(Control->ScrollPos(), 640);
  // The content rectangle is shifted up by the position. It is as wide as the control less the
  // bar, and as tall as the range.
  EXPECT_EQ(Control->ScrollContentRect(), QRect(0, -640, 300 - Control->VertScrollWidth(), 1000));

  // while the control is being set up only the number is kept
  Control->SetLoading(true);
  Control->SetScrollPos(5000);
  // While loading, the number is not clamped to the range, so 5000 stays.
  EXPECT_EQ(Control->ScrollPos(), 5000);
}

TEST_F(WinScrollingControl, HidingTheBarPutsThePositionBackToZeroAndTheWheelNoLongerScrolls)
{
  bool handled = false;
  // A wheel delta of -120 scrolls down by 120 and marks the roll as handled.
  Control->WheelRoll(Control, Qt::NoModifier, -120, QPoint(), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Control->ScrollPos(), 120);
  EXPECT_GT(Control->VertScrollWidth(), 0);
  EXPECT_EQ(Control->ClientRect().width(), 300 - Control->VertScrollWidth());

  Control->SetVertScrollBarShowing(false);
  EXPECT_EQ(Control->ScrollPos(), 0);
  EXPECT_EQ(Control->VertScrollWidth(), 0);
  EXPECT_TRUE(Control->VertScrollBar()->isHidden());
  // handled is still true from the first roll. Once the bar is hidden, the call itself resets it
  // to false.
  Control->WheelRoll(Control, Qt::NoModifier, -120, QPoint(), handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(Control->ScrollPos(), 0);

  Control->VertScroll(TsxWinScrollingControl::TsxScrollCode::scPageDown, 0);
  EXPECT_EQ(Control->ScrollPos(), 0); // no bar, no scroll
}

TEST(WinControlSizeGrip, SitsInTheBottomRightCornerAndResizesOnlyFromItsLowerTriangle)
{
  QWidget window;
  window.resize(300, 300);
  auto* target = new QWidget(&window);
  target->setGeometry(0, 0, 200, 100);
  window.show();
  // owned by the window, which it would decorate, and then moved onto the target
  auto* ownedGrip = new TsxWinControlSizeGrip(&window);
  ASSERT_EQ(ownedGrip->TargetControl(), &window);
  ownedGrip->SetTargetControl(target);
  TsxWinControlSizeGrip& grip = *ownedGrip;
  ASSERT_EQ(grip.TargetControl(), target);
  ASSERT_TRUE(grip.Hooked());
  const int size = grip.Size();
  // With QRect's inclusive edges, the grip covers the target's last size columns and last size - 1
  // rows. Its bottom is 100 - size + 1 + size - 1 - 1 = 99.
  EXPECT_EQ(grip.SizeGripRect(), QRect(200 - size, 100 - size + 1, size, size - 1));

  const QRect r = grip.SizeGripRect();
  EXPECT_TRUE(grip.HitTest(QPoint(r.right(), r.bottom())));
  EXPECT_TRUE(grip.HitTest(QPoint(r.left() + 5, r.bottom() - 3)));
  // These two points mirror each other across the diagonal from the rectangle's bottom-left corner
  // towards its top-right. Only the lower one hits.
  EXPECT_FALSE(grip.HitTest(QPoint(r.left() + 3, r.bottom() - 5))); // above the diagonal
  EXPECT_FALSE(grip.HitTest(QPoint(r.left() - 1, r.bottom())));

  // it follows the target's size
  target->resize(250, 150);
  // No call moves the grip: resizing the target alone puts it in the new corner.
  EXPECT_EQ(grip.SizeGripRect(), QRect(250 - size, 150 - size + 1, size, size - 1));

  // the painted dots: shadow, blend and highlight in each cluster
  QImage image(target->size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  target->render(&image);
  // x + width and y + height are one past the grip's last column and row, so (right - 1, bottom -
  // 1) is its corner pixel.
  const int right = grip.SizeGripRect().x() + grip.SizeGripRect().width();
  const int bottom = grip.SizeGripRect().y() + grip.SizeGripRect().height();
  const QPalette palette = target->palette();
  EXPECT_EQ(image.pixel(right - 4, bottom - 4), palette.color(QPalette::Dark).rgb());
  EXPECT_EQ(image.pixel(right - 2, bottom - 2), palette.color(QPalette::Light).rgb());
  EXPECT_EQ(image.pixel(right - 1, bottom - 1), QColor(Qt::white).rgb());

  // the grip lets go of a target that goes away
  delete target;
  EXPECT_FALSE(grip.Hooked());
  EXPECT_TRUE(grip.SizeGripRect().isEmpty());
}

TEST(WinControlSizeGrip, BesideAShowingScrollBarItLiesUnderTheBar)
{
  QWidget window;
  window.resize(400, 400);
  auto* control = new TsxWinScrollingControl(&window);
  // The grip is enabled before the geometry is set, and its rectangle still follows the 300 × 200
  // size.
  control->SetSizeGripEnabled(true);
  control->setGeometry(0, 0, 300, 200);
  window.show();
  ASSERT_NE(control->SizeGrip(), nullptr);
  const int size = control->SizeGrip()->Size();
  EXPECT_EQ(control->SizeGrip()->SizeGripRect(), QRect(300 - size, 200 - size + 1, size, size - 1));

  control->SetScrollRange(500);
  control->SetVertScrollBarShowing(true);
  EXPECT_EQ(control->SizeGrip()->SizeGripRect(), QRect(300 - size, 200 - size + 1, size, size - 1));
  // the bar stops above the grip
  EXPECT_LE(control->VertScrollBar()->geometry().bottom(), 200 - size);
}
