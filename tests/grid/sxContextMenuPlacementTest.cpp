#include "grid/sxContextMenuPlacement.h"

#include <gtest/gtest.h>

// A context menu opened at the right end of the backup's title cell, or at the window's corner
// when its node was not laid out yet. Asked for with the mouse it opens at the pointer, wherever
// Qt takes the grid to stand (a list's tool window under openbox); from the keyboard (the menu
// key, Shift+F10) under the focused node, wherever the pointer is; when nothing says, at the
// pointer while it is over the grid, else under the node.
TEST(ContextMenuPlacement, AMouseMenuOpensAtThePointerAKeyboardMenuUnderTheFocusedItem)
{
  using S = TsxContextMenuSource;
  const QRect node(110, 200, 450, 20);
  const QPoint under(110, 220);
  struct Case
  {
    const char* name;
    S source;
    QRect node;
    bool onGrid;
    QPoint pointer;
    QPoint expected;
  };
  const Case cases[] = {
    {"a right click on the node's left part", S::Mouse, node, true, {130, 210}, {130, 210}},
    {"a right click on its right end", S::Mouse, node, true, {555, 219}, {555, 219}},
    {"a right click, the node not laid out yet", S::Mouse, QRect(), true, {300, 400}, {300, 400}},
    {"a right click on a list's row whose window Qt places at the corner", S::Mouse, QRect(56, 88, 143, 29), false,
     {760, 564}, {760, 564}},
    {"the menu key, the pointer elsewhere on the grid", S::Keyboard, node, true, {700, 600}, under},
    {"the menu key, the pointer on the node itself", S::Keyboard, node, true, {130, 210}, under},
    {"Shift+F10, the pointer off the grid", S::Keyboard, node, false, {1000, 50}, under},
    {"the keyboard, the node not laid out yet", S::Keyboard, QRect(), true, {300, 400}, {300, 400}},
    {"a menu by message, the pointer on the grid", S::Unknown, node, true, {700, 600}, {700, 600}},
    {"a menu by message, the node not laid out yet", S::Unknown, QRect(), true, {300, 400}, {300, 400}},
    {"a menu by message, the pointer off the grid", S::Unknown, node, false, {1000, 50}, under},
    {"nothing known but the pointer", S::Unknown, QRect(), false, {1000, 50}, {1000, 50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxContextMenuPlacement::ContextMenuPoint(c.source, c.node, c.onGrid, c.pointer), c.expected) << c.name;

  EXPECT_EQ(sxContextMenuPlacement::SourceOf(QContextMenuEvent::Mouse), S::Mouse);
  EXPECT_EQ(sxContextMenuPlacement::SourceOf(QContextMenuEvent::Keyboard), S::Keyboard);
  EXPECT_EQ(sxContextMenuPlacement::SourceOf(QContextMenuEvent::Other), S::Unknown);
}
