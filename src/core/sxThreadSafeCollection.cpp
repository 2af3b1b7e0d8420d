/*
 * Implements nested update brackets and the three locks. BeginUpdate and EndUpdate count brackets
 * under the update lock and call DoEndUpdate once the count is back at zero. The destructor raises
 * the shut-down flag before clearing the items, so from then on the lock calls do nothing.
 */
#include "core/sxThreadSafeCollection.h"

TsxThreadSafeCollection::TsxThreadSafeCollection(TsxCollectionItemClass AItemClass)
  : TsxInterfacedCollection(AItemClass)
{}

TsxThreadSafeCollection::~TsxThreadSafeCollection()
{
  // From here on every lock is a no-op, IsUpdated stays true and DoEndUpdate never runs.
  FIsDestroying = true;
  {
    std::lock_guard guard(FUpdateLock);
    ++FUpdateCount;
  }
  Clear();
}

void TsxThreadSafeCollection::BeginUpdate()
{
  std::lock_guard guard(FUpdateLock);
  ++FUpdateCount;
}

void TsxThreadSafeCollection::EndUpdate()
{
  if (FIsDestroying)
    return;
  {
    std::lock_guard guard(FUpdateLock);
    if (FUpdateCount > 0)
      --FUpdateCount;
  }
  // The test runs after the update lock is released, so DoEndUpdate runs outside it, and a
  // BeginUpdate from another thread in between skips it.
  if (!IsUpdated() && !FIsDestroying)
    DoEndUpdate();
}

bool TsxThreadSafeCollection::IsUpdated() const
{
  return FIsDestroying || FUpdateCount > 0;
}

void TsxThreadSafeCollection::LockItems()
{
  if (!FIsDestroying)
    FItemsAcess.lock();
}

void TsxThreadSafeCollection::UnLockItems()
{
  if (!FIsDestroying)
    FItemsAcess.unlock();
}

void TsxThreadSafeCollection::LockData()
{
  if (!FIsDestroying)
    FDataAccess.lock();
}

void TsxThreadSafeCollection::UnLockData()
{
  if (!FIsDestroying)
    FDataAccess.unlock();
}

void TsxThreadSafeCollection::SetCount(int ACount)
{
  // Example: with 3 items, SetCount(5) adds two, and SetCount(1) deletes indices 2 and then 1. A
  // negative ACount empties the list.
  while (Count() < ACount)
    Add();
  while (Count() > ACount && Count() > 0)
    Delete(Count() - 1);
}

void TsxThreadSafeCollection::Sort()
{
  if (!FSorter || Count() < 2)
    return;
  TsxItemsLockGuard guard(*this);
  const TsxCustomSorter& sorter = *FSorter;
  sxQuickSort(
    0, Count() - 1, [&](int A, int B) { return sorter.Compare(GetItem(A), GetItem(B)); },
    [&](int A, int B) { ExchangeItems(A, B); });
}
