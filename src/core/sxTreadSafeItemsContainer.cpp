#include "core/sxTreadSafeItemsContainer.h"

TsxTreadSafeItemsContainer::TsxTreadSafeItemsContainer() = default;

TsxTreadSafeItemsContainer::~TsxTreadSafeItemsContainer() = default;

int TsxTreadSafeItemsContainer::Add(TsxObject* AItem)
{
  std::lock_guard guard(FItemsAcess);
  ++FChangeStamp;
  const int index = FItems.Add(AItem);
  DoAfterAddItem(index);
  return index;
}

void TsxTreadSafeItemsContainer::Delete(int AIndex)
{
  std::lock_guard guard(FItemsAcess);
  DoBeforeDeleteItem(AIndex);
  ++FChangeStamp;
  FItems.Delete(AIndex);
}

namespace {

// The last index of the item, searched from the end; -1 when absent.
int LastIndexOf(const TsxObjectList& AItems, const TsxObject* AItem)
{
  for (int i = AItems.Count() - 1; i >= 0; --i)
    if (AItems[i] == AItem)
      return i;
  return -1;
}

} // namespace

bool TsxTreadSafeItemsContainer::RemoveItem(TsxObject* AItem)
{
  std::lock_guard guard(FItemsAcess);
  // An item is listed once. It is looked for from the end: a list emptied from its end (a
  // tree row whose children move away, the last first) finds it at once, where a search from
  // the front would walk thousands of children for each.
  const int index = LastIndexOf(FItems, AItem);
  if (index < 0)
    return false;
  bool canRemove = true;
  DoBeforeRemoveItem(index, canRemove);
  if (!canRemove)
    return false;
  // The hook may have moved the item; remove the item itself, not what is now at index.
  const int now = LastIndexOf(FItems, AItem);
  if (now < 0)
    return false;
  ++FChangeStamp;
  FItems.Delete(now);
  return true;
}

void TsxTreadSafeItemsContainer::Clear()
{
  std::lock_guard guard(FItemsAcess);
  const int capacity = FItems.Capacity();
  ++FChangeStamp;
  FItems.Clear();
  if (capacity > 0)
    FItems.SetCapacity(capacity);
}

void TsxTreadSafeItemsContainer::Pack()
{
  std::lock_guard guard(FItemsAcess);
  ++FChangeStamp;
  FItems.Pack();
}

int TsxTreadSafeItemsContainer::GetItemIndex(const TsxObject* AItem)
{
  std::lock_guard guard(FItemsAcess);
  return FItems.IndexOf(AItem);
}

void TsxTreadSafeItemsContainer::Sort()
{
  if (!FSorter || Count() < 2)
    return;
  std::lock_guard guard(FItemsAcess);
  ++FChangeStamp;
  const TsxCustomSorter& sorter = *FSorter;
  sxQuickSort(
    0, Count() - 1, [&](int A, int B) { return sorter.Compare(FItems.Items(A), FItems.Items(B)); },
    [&](int A, int B) { FItems.Exchange(A, B); });
}
