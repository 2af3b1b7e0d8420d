#include "sxWindowClose.h"

#include <X11/Xlib.h>

namespace sxWindowClose {

bool RequestClose(const char* ADisplay, unsigned long AWindow)
{
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = AWindow;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, AWindow, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

} // namespace sxWindowClose
