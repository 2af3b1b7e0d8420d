#pragma once
// What a window manager sends when the user closes a window (WM_DELETE_WINDOW), and which
// window manager runs, kept apart from the test because Xlib's macros clash with GoogleTest's
// names.

#include <functional>
#include <string>

namespace sxWindowClose {

// Asks the window AWindow on the X display ADisplay (":N") to close; false when the display
// could not be opened or the message not sent.
bool RequestClose(const char* ADisplay, unsigned long AWindow);

// Where the window AWindow's own area (inside any frame) lies on the screen, as the X server
// has it; false when the display could not be opened or the window is unknown.
bool ClientArea(const char* ADisplay, unsigned long AWindow, int& AX, int& AY, int& AWidth, int& AHeight);

// Whether the window manager says that the window AWindow stands maximised both ways (both
// _NET_WM_STATE_MAXIMIZED_VERT and _NET_WM_STATE_MAXIMIZED_HORZ among its _NET_WM_STATE); false
// too when the display could not be opened or the window is unknown.
bool Maximised(const char* ADisplay, unsigned long AWindow);

// Asks the window manager to maximise the window AWindow both ways, or to give it back its
// normal size (_NET_WM_STATE, as a pager or a task bar asks); false when the display could not be
// opened or the message not sent.
bool AskMaximised(const char* ADisplay, unsigned long AWindow, bool AMaximised);

// Asks for the window AWindow to be AWidth × AHeight, as a user's drag of its edge does through
// the window manager; false when the display could not be opened.
bool AskSize(const char* ADisplay, unsigned long AWindow, int AWidth, int AHeight);

// Whether a window manager has taken the window AWindow in and framed it: it has set the
// window's _NET_FRAME_EXTENTS (before that the window stands where the program put it, and the
// frame moves it once it comes), whose left and top widths go to ALeft and ATop; false too when
// the display could not be opened.
bool Framed(const char* ADisplay, unsigned long AWindow, int& ALeft, int& ATop);

// The name of the window manager that manages the screen of the X display ADisplay (what
// its check window on the root says, _NET_SUPPORTING_WM_CHECK), waited for up to ATimeoutMs
// while AKeepWaiting holds; empty when none came. One connection is held all the while: an X
// server left by its last client resets itself, and a window manager connecting meanwhile
// fails.
std::string WaitForWindowManager(const char* ADisplay, int ATimeoutMs, const std::function<bool()>& AKeepWaiting);

} // namespace sxWindowClose
