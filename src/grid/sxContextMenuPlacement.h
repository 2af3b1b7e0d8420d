#pragma once
// Where a context menu opens: one rule for every control that opens one (the grids' node menus,
// the soft tab set's menu).

#include <QContextMenuEvent>
#include <QPoint>
#include <QRect>

// What asked for a context menu.
enum class TsxContextMenuSource
{
  // A mouse button (the right click).
  Mouse,
  // The keyboard (the menu key, Shift+F10): the user's place is the focused item, not the pointer.
  Keyboard,
  // Nothing says (a menu requested by a message, a click on a node's menu button).
  Unknown,
};

namespace sxContextMenuPlacement {

// The source a context-menu event names.
TsxContextMenuSource SourceOf(QContextMenuEvent::Reason AReason);

// Where a context menu of an item opens, all in screen pixels. From the keyboard: under the
// focused item AItem, at its left, wherever the pointer is (at the pointer APointer when the
// item was not laid out yet). From the mouse: at the pointer. When nothing says: at the pointer
// while it is over the item's control (APointerOnControl, also when the item was not laid out
// yet), else under the item; at the pointer when there is no item either. Whether the pointer
// is over the control is the window system's word, not a comparison of places: a tool window's
// place as Qt knows it may be the screen's corner under a window manager.
QPoint ContextMenuPoint(TsxContextMenuSource ASource, const QRect& AItem, bool APointerOnControl,
                        const QPoint& APointer);

} // namespace sxContextMenuPlacement
