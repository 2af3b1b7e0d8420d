#include "platform/sxWindowMove.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>

namespace sxWindowMove {

namespace {

// The X server's pixels of the place APlace in Qt's: on a scaled screen Qt's coordinates are the
// server's divided by the screen's scale, counted from the screen's corner, which both share.
QPoint NativePlace(const QWindow& AWindow, const QPoint& APlace)
{
  const QScreen* screen = QGuiApplication::screenAt(APlace);
  if (!screen)
    screen = AWindow.screen();
  if (!screen)
    return APlace;
  const QPoint origin = screen->geometry().topLeft();
  return origin + (APlace - origin) * screen->devicePixelRatio();
}

} // namespace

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
  const QPoint native = NativePlace(AWindow, AClientCorner);
  const qint32 place[] = {native.x(), native.y()};
  xcb_configure_window(connection, static_cast<xcb_window_t>(AWindow.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       place);
  xcb_flush(connection);
}

} // namespace sxWindowMove
