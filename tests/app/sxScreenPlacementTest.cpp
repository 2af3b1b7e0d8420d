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

// A context menu opened at the right end of the backup's title cell, or at the window's corner
// when its node was not laid out yet. It opens at the pointer while the pointer is over the
// grid; the menu key with the pointer away from the grid opens it beside the node.
TEST(ScreenPlacement, AContextMenuOpensAtThePointer)
{
  const QRect grid(100, 100, 800, 600);
  const QRect node(110, 200, 450, 20);
  struct Case
  {
    const char* name;
    QRect node;
    QPoint pointer;
    QPoint expected;
  };
  const Case cases[] = {
    {"a right click on the node's left part", node, {130, 210}, {130, 210}},
    {"a right click on its right end", node, {555, 219}, {555, 219}},
    {"the node not laid out yet", QRect(), {300, 400}, {300, 400}},
    {"the menu key, the pointer elsewhere on the grid", node, {700, 600}, {700, 600}},
    {"the menu key, the pointer off the grid", node, {1000, 50}, {560, 200}},
    {"nothing known but the pointer", QRect(), {1000, 50}, {1000, 50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxScreenPlacement::ContextMenuPoint(c.node, grid, c.pointer), c.expected) << c.name;
}
