#pragma once
// The application-wide cursor override (the hourglass of long operations).

namespace sxCursor {
// Puts the wait cursor over the whole application; nothing without a GUI application.
void SetWaitCursor();
// Takes the wait cursor away again.
void RestoreCursor();
} // namespace sxCursor
