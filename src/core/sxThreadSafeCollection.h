#pragma once
// A collection whose membership, item values and update count are each guarded by a
// re-entrant lock. Base of the instrument lists and other shared lists.
//
// The items lock guards membership and order, the data lock guards the items' values
// (worker threads change rates under it while the interface reads them), and the update
// lock guards only the bracket counter.

#include "core/sxCustomSorter.h"
#include "core/sxIThreadSafe.h"
#include "core/sxInterfacedCollection.h"

#include <atomic>
#include <mutex>

class TsxThreadSafeCollection : public TsxInterfacedCollection, public IsxThreadUpdLock, public IsxThreadSafe
{
public:
  explicit TsxThreadSafeCollection(TsxCollectionItemClass AItemClass);
  ~TsxThreadSafeCollection() override;

  // IsxThreadUpdLock
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdateLock; }
  void BeginUpdate() override;
  // Closes one bracket (an unmatched call leaves the count at 0); when no bracket stays
  // open, DoEndUpdate runs, also after an unmatched call.
  void EndUpdate() override;
  void AfterEndUpdate() override { DoEndUpdate(); }
  // True while destroying, else while a bracket is open.
  bool IsUpdated() const override;
  int UpdateCount() const override { return FUpdateCount.load(); }

  // IsxThreadSafe: no effect while destroying.
  void LockItems() override;
  void UnLockItems() override;
  void LockData() override;
  void UnLockData() override;

  // Adds items at the end or deletes them from the end until the count is ACount.
  void SetCount(int ACount);
  // Sorts under the items lock with the sorter; nothing (and no lock) without a sorter or
  // with fewer than two items.
  void Sort();

  bool IsDestroying() const { return FIsDestroying.load(); }

protected:
  // Runs when the outermost update bracket closes; empty here.
  virtual void DoEndUpdate() {}

  // borrowed; set by descendants
  TsxCustomSorter* FSorter = nullptr;

private:
  // the three guards of the collection
  std::recursive_mutex FItemsAcess;
  std::recursive_mutex FDataAccess;
  std::recursive_mutex FUpdateLock;
  // bracket depth (never below 0) and the shut-down flag; read without the lock
  std::atomic<int> FUpdateCount{0};
  std::atomic<bool> FIsDestroying{false};
};
