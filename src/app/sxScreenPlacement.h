#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace sxScreenPlacement {

// Where a window of AWindow's size goes so that it lies on AScreen: moved back over the right
// and bottom edges first, then over the left and top ones, so a window larger than the screen
// keeps its top left corner in view.
QPoint KeepOnScreen(const QRect& AWindow, const QRect& AScreen);

// Moves AWindow to APlace, kept inside the available area of the screen under that place.
void MoveOnScreen(QWidget& AWindow, const QPoint& APlace);

} // namespace sxScreenPlacement
