#include "app/sxScreenPlacement.h"

#include <gtest/gtest.h>

// A window goes back over the edge it crosses; one that fits stays where it was put.
TEST(ScreenPlacement, KeepsAWindowOnTheScreen)
{
  const QRect screen(0, 0, 1280, 1024);
  struct Case
  {
    const char* name;
    QRect window;
    QPoint expected;
  };
  const Case cases[] = {
    {"fits", {100, 200, 300, 400}, {100, 200}},
    {"touches the far corner", {980, 624, 300, 400}, {980, 624}},
    {"runs off the bottom", {100, 900, 300, 400}, {100, 624}},
    {"runs off the right", {1200, 200, 300, 400}, {980, 200}},
    {"runs off both", {1279, 1023, 300, 400}, {980, 624}},
    {"above and left of it", {-50, -20, 300, 400}, {0, 0}},
    {"taller than the screen", {100, 500, 300, 1500}, {100, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxScreenPlacement::KeepOnScreen(c.window, screen), c.expected) << c.name;

  // A second screen to the right, below a task bar of 40 pixels.
  const QRect second(1280, 40, 1920, 1040);
  EXPECT_EQ(sxScreenPlacement::KeepOnScreen(QRect(1500, 10, 300, 400), second), QPoint(1500, 40));
  EXPECT_EQ(sxScreenPlacement::KeepOnScreen(QRect(3100, 900, 300, 400), second), QPoint(2900, 680));
  EXPECT_EQ(sxScreenPlacement::KeepOnScreen(QRect(7, 9, 30, 40), QRect()), QPoint(7, 9)) << "no screen known";
}
