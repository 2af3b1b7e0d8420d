#pragma once

#include <QPoint>

class QWindow;

namespace sxWindowMove {

// Moves the top-level window AWindow so that its client area's top left corner stands at
// AClientCorner, and asks for nothing else: on X11 the request carries no size, so a size the
// user or the window manager gave the window meanwhile, still on its way to the program, stays.
// (Qt's own move asks for the size it last heard of along with the place.) Elsewhere the window
// is moved as Qt moves it.
void MoveClientArea(QWindow& AWindow, const QPoint& AClientCorner);

} // namespace sxWindowMove
