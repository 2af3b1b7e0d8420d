#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace sxScreenPlacement {

// Where a window of AWindow's size goes so that it lies on AScreen: moved back over the right
// and bottom edges first, then over the left and top ones, so a window larger than the screen
// keeps its top left corner in view.
QPoint KeepOnScreen(const QRect& AWindow, const QRect& AScreen);

// Where a list of AContent's size goes under the cell ACell on AScreen: its right edge on the
// cell's right edge, its top on the cell's bottom, no taller than the room below the cell; only
// when the list fits there not and the room above the cell is larger does it stand over the
// cell instead. A list cut short scrolls: it is AScrollBarWidth wider, for its bar. Kept inside
// AScreen across; without a screen, the list's own size under the cell.
QRect ListUnderCell(const QRect& ACell, const QSize& AContent, const QRect& AScreen, int AScrollBarWidth);

// The client area of a normal (not maximised) window whose frame adds AFrame around it, moved
// so that the whole frame lies in AAvailable; a frame larger than the area keeps its top left
// corner, the title bar's, in view. AClient as it is without an available area.
QRect FrameInside(const QRect& AClient, const QMargins& AFrame, const QRect& AAvailable);

// Moves AWindow to APlace, kept inside the available area of the screen under that place.
void MoveOnScreen(QWidget& AWindow, const QPoint& APlace);

} // namespace sxScreenPlacement
