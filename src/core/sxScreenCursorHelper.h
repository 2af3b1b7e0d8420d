#pragma once
// The nesting wait cursor: long operations bracket themselves with Begin/End (or the guard),
// and the hourglass stays until the outermost bracket closes.

namespace sxScreenCursorHelper {

// Shows the hourglass (when no bracket is open yet) and opens a bracket.
void BeginWaitCursor();
// Closes a bracket; the last one restores the cursor. More ends than begins keep the count at 0.
void EndWaitCursor();
// The number of open brackets.
int WaitCursorCount();

} // namespace sxScreenCursorHelper

// Keeps the hourglass for its lifetime, so that an exception cannot leave it on.
class TsxWaitCursorGuard
{
public:
  TsxWaitCursorGuard() { sxScreenCursorHelper::BeginWaitCursor(); }
  ~TsxWaitCursorGuard() { sxScreenCursorHelper::EndWaitCursor(); }
  TsxWaitCursorGuard(const TsxWaitCursorGuard&) = delete;
  TsxWaitCursorGuard& operator=(const TsxWaitCursorGuard&) = delete;
};
