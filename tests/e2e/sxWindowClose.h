#pragma once
// What a window manager sends when the user closes a window (WM_DELETE_WINDOW), kept apart
// from the test because Xlib's macros clash with GoogleTest's names.

namespace sxWindowClose {

// Asks the window AWindow on the X display ADisplay (":N") to close; false when the display
// could not be opened or the message not sent.
bool RequestClose(const char* ADisplay, unsigned long AWindow);

} // namespace sxWindowClose
