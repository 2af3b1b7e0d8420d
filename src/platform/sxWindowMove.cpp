#include "platform/sxWindowMove.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

namespace sxWindowMove {

void MoveClientArea(QWindow& AWindow, const QPoint& AClientCorner)
{
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !AWindow.handle()) {
    AWindow.setPosition(AClientCorner);
    return;
  }
  // The client area's own corner: Qt gives its windows static gravity (the place of a request
  // is the client area's, not the frame's) while it places them by their client area.
  const qint32 place[] = {AClientCorner.x(), AClientCorner.y()};
  xcb_configure_window(connection, static_cast<xcb_window_t>(AWindow.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       place);
  xcb_flush(connection);
}

} // namespace sxWindowMove
