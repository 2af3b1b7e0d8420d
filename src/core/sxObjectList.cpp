/*
 * Implements a vector of object pointers that may own its entries. Removal by index goes through
 * Extract, Delete and Remove add freeing when the list owns, SetItems frees the entry it replaces,
 * and Clear detaches the whole vector before freeing.
 */
#include "core/sxObjectList.h"

#include <algorithm>
#include <utility>

void sxListIndexError(int AIndex)
{
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

TsxObjectList::~TsxObjectList()
{
  Clear();
}

// Reserves only when full: first 64 entries, then double, for example 64 to 128.
void TsxObjectList::Grow()
{
  if (FItems.size() < FItems.capacity())
    return;
  FItems.reserve(FItems.capacity() == 0 ? 64 : FItems.capacity() * 2);
}

int TsxObjectList::Add(TsxObject* AObject)
{
  Grow();
  FItems.push_back(AObject);
  return Count() - 1;
}

void TsxObjectList::Insert(int AIndex, TsxObject* AObject)
{
  // AIndex equal to Count is allowed and appends.
  if (AIndex < 0 || AIndex > Count())
    sxListIndexError(AIndex);
  Grow();
  FItems.insert(FItems.begin() + AIndex, AObject);
}

void TsxObjectList::Delete(int AIndex)
{
  // Extract checks the index first, so a bad index throws before anything is freed.
  TsxObject* old = Extract(AIndex);
  if (FOwnsObjects)
    delete old;
}

int TsxObjectList::Remove(TsxObject* AObject)
{
  const int i = IndexOf(AObject);
  if (i >= 0)
    Delete(i);
  return i;
}

TsxObject* TsxObjectList::Extract(int AIndex)
{
  CheckIndex(AIndex);
  TsxObject* old = FItems[static_cast<size_t>(AIndex)];
  FItems.erase(FItems.begin() + AIndex);
  return old;
}

void TsxObjectList::Exchange(int AIndex1, int AIndex2)
{
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
}

void TsxObjectList::Move(int ACurIndex, int ANewIndex)
{
  if (ACurIndex == ANewIndex)
    return;
  CheckIndex(ANewIndex);
  // ANewIndex was checked against the full count, and after the extract it is at most the new
  // count. Example: three entries, Move(0, 2) extracts one, leaving two, and inserts at 2, the
  // end.
  TsxObject* item = Extract(ACurIndex);
  FItems.insert(FItems.begin() + ANewIndex, item);
}

void TsxObjectList::Clear()
{
  // Detach first: a destructor that looks at this list finds it empty.
  std::vector<TsxObject*> old;
  old.swap(FItems);
  if (FOwnsObjects)
    for (TsxObject* o : old)
      delete o;
}

void TsxObjectList::Pack()
{
  // Keeps the order of the entries that remain.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

int TsxObjectList::IndexOf(const TsxObject* AObject) const
{
  const auto it = std::find(FItems.begin(), FItems.end(), AObject);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TsxObjectList::SetItems(int AIndex, TsxObject* AObject)
{
  CheckIndex(AIndex);
  TsxObject*& slot = FItems[static_cast<size_t>(AIndex)];
  // Storing the same pointer again must not free the object still held.
  if (slot == AObject)
    return;
  TsxObject* old = std::exchange(slot, AObject);
  if (FOwnsObjects)
    delete old;
}

void TsxObjectList::SetCapacity(int ACapacity)
{
  if (ACapacity < Count())
    sxListIndexError(ACapacity);
  if (ACapacity > Capacity()) {
    FItems.reserve(static_cast<size_t>(ACapacity));
  } else if (ACapacity < Capacity()) {
    // Shrinking copies into a new vector reserved at ACapacity; reserve may give more, so Capacity
    // can read above the value asked for.
    std::vector<TsxObject*> smaller;
    smaller.reserve(static_cast<size_t>(ACapacity));
    smaller.assign(FItems.begin(), FItems.end());
    FItems.swap(smaller);
  }
}
