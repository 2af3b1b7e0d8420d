#include "core/sxScreenCursorHelper.h"

#include "platform/sxCursor.h"

namespace sxScreenCursorHelper {
namespace {

// Main thread only.
int gWaitCount = 0;

} // namespace

void BeginWaitCursor()
{
  // Qt keeps override cursors on a stack: push the hourglass once for the outermost bracket.
  if (gWaitCount == 0)
    sxCursor::SetWaitCursor();
  ++gWaitCount;
}

void EndWaitCursor()
{
  if (gWaitCount <= 0) {
    // Nothing of ours to take away; an unmatched end must not pop someone else's cursor.
    gWaitCount = 0;
    return;
  }
  if (--gWaitCount == 0)
    sxCursor::RestoreCursor();
}

int WaitCursorCount()
{
  return gWaitCount;
}

} // namespace sxScreenCursorHelper
