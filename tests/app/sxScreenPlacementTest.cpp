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

// The operations of a cell hang under it, right edges together, and keep to the screen: a list
// taller than the room below is cut there and scrolls (wider by its bar); only a cell low on the
// screen, with more room above it, has its list stand over it.
TEST(ScreenPlacement, AListHangsUnderItsCellAndKeepsToTheScreen)
{
  const QRect screen(0, 0, 1280, 1024);
  const int bar = 17;
  struct Case
  {
    const char* name;
    QRect cell;
    QSize content;
    QRect expected;
  };
  const Case cases[] = {
    {"fits under the cell", {500, 200, 109, 18}, {170, 300}, {439, 218, 170, 300}},
    {"121 operations: cut at the bottom, with a bar", {500, 200, 109, 18}, {170, 2075}, {422, 218, 187, 806}},
    {"ends right on the bottom edge", {500, 200, 109, 18}, {170, 806}, {439, 218, 170, 806}},
    {"low cell, long list: over the cell", {500, 900, 109, 18}, {170, 2075}, {422, 0, 187, 900}},
    {"low cell, short list that fits below", {500, 900, 109, 18}, {170, 100}, {439, 918, 170, 100}},
    {"near the left edge: kept on the screen", {10, 200, 60, 18}, {170, 300}, {0, 218, 170, 300}},
  };
  for (const Case& c : cases) {
    const QRect place = sxScreenPlacement::ListUnderCell(c.cell, c.content, screen, bar);
    EXPECT_EQ(place, c.expected) << c.name;
    EXPECT_TRUE(screen.contains(place)) << c.name;
  }
  EXPECT_EQ(sxScreenPlacement::ListUnderCell(QRect(500, 200, 109, 18), QSize(170, 2075), QRect(), bar),
            QRect(439, 218, 170, 2075))
    << "no screen known";
}

// A window taken out of the maximised state, or started, with its frame (a title bar of 24
// pixels, borders of 1) inside the available area (a panel takes the screen's top 30 pixels),
// moved, never resized.
TEST(ScreenPlacement, ANormalWindowsFrameStaysInsideTheAvailableArea)
{
  const QRect available(0, 30, 1280, 994);
  const QMargins frame(1, 24, 1, 1);
  struct Case
  {
    const char* name;
    QRect client;
    QRect expected;
  };
  const Case cases[] = {
    {"inside already", QRect(200, 100, 800, 600), QRect(200, 100, 800, 600)},
    {"the client area at the screen's corner: the title bar above the screen", QRect(0, 0, 1000, 700),
     QRect(1, 54, 1000, 700)},
    {"the maximised size kept as the normal one", QRect(0, 0, 1280, 781), QRect(1, 54, 1280, 781)},
    {"taller than the available area: the title bar in view", QRect(100, 0, 800, 1024), QRect(100, 54, 800, 1024)},
    {"hanging off the right and bottom", QRect(900, 900, 600, 400), QRect(679, 623, 600, 400)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxScreenPlacement::FrameInside(c.client, frame, available), c.expected) << c.name;
  EXPECT_EQ(sxScreenPlacement::FrameInside(QRect(0, 0, 100, 100), frame, QRect()), QRect(0, 0, 100, 100))
    << "no screen known";
}
