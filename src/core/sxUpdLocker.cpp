/*
 * Counts update brackets under a recursive lock and fires the begin, end and after-end handlers
 * inside it.
 */
#include "core/sxUpdLocker.h"

void TsxUpdLocker::BeginUpdate()
{
  std::lock_guard guard(FUpdateLock);
  ++FUpdateCount;
  if (OnBeginUpdate)
    OnBeginUpdate();
}

void TsxUpdLocker::EndUpdate()
{
  std::lock_guard guard(FUpdateLock);
  if (OnEndUpdate)
    OnEndUpdate();
  if (--FUpdateCount <= 0) {
    FUpdateCount = 0;
    AfterEndUpdate();
  }
}

void TsxUpdLocker::AfterEndUpdate()
{
  if (OnAfterEndUpdate)
    OnAfterEndUpdate();
}
