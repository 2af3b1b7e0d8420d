#pragma once
// A stand-alone nesting counter of update brackets behind its own lock. The begin and
// end handlers run under that lock, so they are serialised.

#include "core/sxCommonTypes.h"
#include "core/sxIThreadSafe.h"
#include "core/sxObjectList.h"

#include <atomic>
#include <mutex>

class TsxUpdLocker : public TsxObject, public IsxThreadUpdLock
{
public:
  TsxUpdLocker() = default;

  std::recursive_mutex& GetUpdateLockObject() override { return FUpdateLock; }
  // Counts one more bracket, then fires OnBeginUpdate.
  void BeginUpdate() override;
  // Fires OnEndUpdate, then closes one bracket; when none stays open (also after an
  // unmatched call) the counter is 0 and AfterEndUpdate runs.
  void EndUpdate() override;
  // Fires OnAfterEndUpdate.
  void AfterEndUpdate() override;
  bool IsUpdated() const override { return FUpdateCount.load() > 0; }
  int UpdateCount() const override { return FUpdateCount.load(); }

  TsxTrivialEvent OnBeginUpdate;
  TsxTrivialEvent OnEndUpdate;
  TsxTrivialEvent OnAfterEndUpdate;

private:
  std::atomic<int> FUpdateCount{0};
  std::recursive_mutex FUpdateLock;
};
