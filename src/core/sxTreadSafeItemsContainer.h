#pragma once
// An object list behind an items lock, with virtual hooks around adding and removing.
// Base of the grid's lists of rows, columns and nodes.
//
// Every change of membership and every search takes the items lock, and the hooks run
// inside it (a hook may call Add or Delete of the same container: the lock is
// re-entrant). Reads by index and the count take no lock: a caller that walks the list
// while other threads change it holds LockItems itself.

#include "core/sxCustomSorter.h"
#include "core/sxIThreadSafe.h"
#include "core/sxObjectList.h"

#include <cstdint>
#include <mutex>

// An item that knows its position in its container (nodes and node containers).
class TIndexableItem : public TsxObject
{
public:
  virtual int GetIndex() const = 0;
};

class TsxTreadSafeItemsContainer : public TsxObject, public IsxThreadSafe
{
public:
  // An empty list that does not own its items.
  TsxTreadSafeItemsContainer();
  ~TsxTreadSafeItemsContainer() override;
  TsxTreadSafeItemsContainer(const TsxTreadSafeItemsContainer&) = delete;
  TsxTreadSafeItemsContainer& operator=(const TsxTreadSafeItemsContainer&) = delete;

  // Appends the item and runs DoAfterAddItem with its index, still under the lock.
  virtual int Add(TsxObject* AItem);
  // Runs DoBeforeDeleteItem, then removes the entry (freeing the item when owned).
  virtual void Delete(int AIndex);
  // Removes the item unless DoBeforeRemoveItem clears the flag; whether it was removed.
  virtual bool RemoveItem(TsxObject* AItem);
  // Empties the list, keeping its capacity and ownership; owned items are freed.
  void Clear();
  // Removes empty entries.
  void Pack();
  // The item's index or -1.
  int GetItemIndex(const TsxObject* AItem);

  TsxObject* GetItem(int AIndex) const { return FItems.Items(AIndex); }
  int Count() const { return FItems.Count(); }
  int Capacity() const { return FItems.Capacity(); }
  void SetCapacity(int AValue) { FItems.SetCapacity(AValue); }
  bool OwnsObjects() const { return FItems.OwnsObjects(); }
  void SetOwnsObjects(bool AValue) { FItems.SetOwnsObjects(AValue); }
  void SetSorter(TsxCustomSorter* AValue) { FSorter = AValue; }
  // Grows with every change of the entries (adding, removing, clearing, packing, sorting):
  // a reader that keeps something worked out from the list knows when to work it out again.
  std::uint32_t ChangeStamp() const { return FChangeStamp; }

  void LockItems() override { FItemsAcess.lock(); }
  void UnLockItems() override { FItemsAcess.unlock(); }
  void UnlockItems() { UnLockItems(); }
  // Enters the lock only when it is free (or already held by this thread).
  bool TryLockItems() { return FItemsAcess.try_lock(); }
  // The container has no data lock of its own.
  void LockData() override {}
  void UnLockData() override {}

  // Sorts under the items lock by exchanging entries; nothing (and no lock) without a
  // sorter or with fewer than two items.
  void Sort();

protected:
  // A change of the container, for descendants to call.
  virtual void DoChanged() {}
  virtual void DoAfterAddItem(int /*AIndex*/) {}
  virtual void DoBeforeDeleteItem(int /*AIndex*/) {}
  virtual void DoBeforeRemoveItem(int /*AIndex*/, bool& /*ACanRemove*/) {}

  // The list itself, for descendants that walk it under the lock.
  const TsxObjectList& Items() const { return FItems; }

private:
  std::recursive_mutex FItemsAcess;
  TsxObjectList FItems{false};
  std::uint32_t FChangeStamp = 0;
  // borrowed
  TsxCustomSorter* FSorter = nullptr;
};
