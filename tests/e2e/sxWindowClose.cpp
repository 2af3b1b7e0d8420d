/*
 * Wraps Xlib for the tests. Each public function opens its own connection to the named display,
 * sends one request or reads one thing about a window, and closes the connection before it
 * returns. WaitForWindowManager is the one exception: it keeps a single connection for its whole
 * polling loop. Close and maximise requests are client messages built by one shared sender, and a
 * size request is a direct resize. Queries read window attributes and the EWMH properties
 * _NET_WM_STATE, _NET_FRAME_EXTENTS and _NET_SUPPORTING_WM_CHECK. A window id of 0, or a display
 * that will not open, gives false or empty at once.
 */
#include "sxWindowClose.h"

#include <X11/Xatom.h>
#include <chrono>
#include <functional>
#include <thread>
#include <X11/Xlib.h>

namespace sxWindowClose {

namespace {

// Sends a client message of the type AType about the window AWindow, its data filled by AFill:
// to the window itself, or to the root as a window manager hears a pager's requests.
bool SendClientMessage(const char* ADisplay, unsigned long AWindow, const char* AType, bool AToRoot,
                       const std::function<void(::Display*, long*)>& AFill)
{
  // A zero id is turned away before any connection is opened.
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = AWindow;
  // With False, XInternAtom creates the atom when it does not exist yet, so the message type is
  // never None.
  event.xclient.message_type = XInternAtom(display, AType, False);
  // Format 32 makes data.l the five longs that AFill writes.
  event.xclient.format = 32;
  AFill(display, event.xclient.data.l);
  // A window manager selects SubstructureRedirect on the root, so a root-bound event with these
  // masks reaches it. With NoEventMask, the event sent to the window itself goes to the client
  // that created that window.
  const Status sent = AToRoot ? XSendEvent(display, DefaultRootWindow(display), False,
                                           SubstructureRedirectMask | SubstructureNotifyMask, &event)
                              : XSendEvent(display, AWindow, False, NoEventMask, &event);
  // XSync flushes the event before the connection closes. XSendEvent's status only tells whether
  // the event could be converted, not whether it was handled.
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

} // namespace

bool RequestClose(const char* ADisplay, unsigned long AWindow)
{
  return SendClientMessage(ADisplay, AWindow, "WM_PROTOCOLS", false, [](::Display* ADisplayHandle, long* AData) {
    // WM_PROTOCOLS carries the protocol atom in data[0] and a timestamp in data[1].
    AData[0] = static_cast<long>(XInternAtom(ADisplayHandle, "WM_DELETE_WINDOW", False));
    AData[1] = CurrentTime;
  });
}

bool ClientArea(const char* ADisplay, unsigned long AWindow, int& AX, int& AY, int& AWidth, int& AHeight)
{
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  XWindowAttributes attributes{};
  ::Window child = 0;
  // Translating the window's own origin to the root gives its place on the screen inside any
  // frame. The && skips the translation when the attribute query fails.
  const bool known = XGetWindowAttributes(display, AWindow, &attributes) != 0 &&
                     XTranslateCoordinates(display, AWindow, attributes.root, 0, 0, &AX, &AY, &child) != 0;
  AWidth = attributes.width;
  AHeight = attributes.height;
  XCloseDisplay(display);
  return known;
}

bool Maximised(const char* ADisplay, unsigned long AWindow)
{
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool seenVertical = false, seenHorizontal = false;
  // Up to 64 atoms of _NET_WM_STATE are read; count is how many came back.
  if (XGetWindowProperty(display, AWindow, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == XA_ATOM && format == 32)
    for (unsigned long i = 0; i < count; ++i) {
      // At format 32, Xlib returns the items as longs, so the buffer is read as an array of Atom.
      const Atom state = reinterpret_cast<Atom*>(data)[i];
      seenVertical = seenVertical || state == vertical;
      seenHorizontal = seenHorizontal || state == horizontal;
    }
  // Data may be allocated even when a check above fails, so it is freed on every path.
  if (data)
    XFree(data);
  XCloseDisplay(display);
  // A state listing only MAXIMIZED_VERT gives false; both atoms must be present.
  return seenVertical && seenHorizontal;
}

bool AskMaximised(const char* ADisplay, unsigned long AWindow, bool AMaximised)
{
  return SendClientMessage(ADisplay, AWindow, "_NET_WM_STATE", true, [AMaximised](::Display* ADisplayHandle, long* AData) {
    AData[0] = AMaximised ? 1 : 0; // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    AData[1] = static_cast<long>(XInternAtom(ADisplayHandle, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    AData[2] = static_cast<long>(XInternAtom(ADisplayHandle, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    AData[3] = 2; // from a pager, as a user's own request
  });
}

bool AskSize(const char* ADisplay, unsigned long AWindow, int AWidth, int AHeight)
{
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  // Under a window manager that redirects the root's substructure, this becomes a configure
  // request for it to answer. The function returns true without knowing the size that results.
  XResizeWindow(display, AWindow, static_cast<unsigned>(AWidth), static_cast<unsigned>(AHeight));
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool Framed(const char* ADisplay, unsigned long AWindow, int& ALeft, int& ATop)
{
  if (AWindow == 0)
    return false;
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The four extents must all come back as 32-bit cardinals; anything short of count 4 counts as
  // not framed.
  const bool framed = XGetWindowProperty(display, AWindow, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                      data && type == XA_CARDINAL && format == 32 && count == 4;
  if (framed) {
    // the extents run left, right, top, bottom
    ALeft = static_cast<int>(reinterpret_cast<unsigned long*>(data)[0]);
    ATop = static_cast<int>(reinterpret_cast<unsigned long*>(data)[2]);
  }
  if (data)
    XFree(data);
  XCloseDisplay(display);
  return framed;
}

namespace {

// The window a root's or a check window's property names; 0 when it names none.
::Window WindowProperty(::Display* ADisplay, ::Window AWindow, Atom AProperty)
{
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window result = 0;
  // Exactly one window id is accepted; any other type, format or count leaves 0.
  if (XGetWindowProperty(ADisplay, AWindow, AProperty, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
        Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    result = *reinterpret_cast<::Window*>(data);
  if (data)
    XFree(data);
  return result;
}

// Returning 0 drops an X error such as BadWindow instead of letting Xlib's default handler end the
// process.
int IgnoreErrors(::Display*, XErrorEvent*)
{
  return 0;
}

// The name on the window manager's check window; empty while no window manager runs.
std::string WindowManagerName(::Display* ADisplay)
{
  const Atom check = XInternAtom(ADisplay, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window window = WindowProperty(ADisplay, DefaultRootWindow(ADisplay), check);
  // The check window names itself: a property left by a window manager that ended does not.
  if (window == 0 || WindowProperty(ADisplay, window, check) != window)
    return {};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // _NET_WM_NAME is read as UTF8_STRING bytes, and count is its length in bytes.
  if (XGetWindowProperty(ADisplay, window, XInternAtom(ADisplay, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(ADisplay, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data)
    XFree(data);
  // A manager that is running but gives no name yields "?". This keeps the result non-empty, which
  // ends the wait loop.
  return name.empty() ? std::string("?") : name;
}

} // namespace

std::string WaitForWindowManager(const char* ADisplay, int ATimeoutMs, const std::function<bool()>& AKeepWaiting)
{
  ::Display* display = XOpenDisplay(ADisplay);
  if (!display)
    return {};
  // The check window may go between two reads (a window manager that ends).
  const auto previous = XSetErrorHandler(IgnoreErrors);
  std::string name;
  // For example, ATimeoutMs 1000 allows up to 21 reads, 50 ms apart, at waited values 0 through
  // 1000. AKeepWaiting is checked before each read.
  for (int waited = 0; name.empty() && waited <= ATimeoutMs && AKeepWaiting(); waited += 50) {
    name = WindowManagerName(display);
    // XSync makes errors from the reads arrive now, while IgnoreErrors is still installed.
    XSync(display, False);
    if (name.empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The previous handler is restored before the connection closes.
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return name;
}

} // namespace sxWindowClose
