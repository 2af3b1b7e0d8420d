/*
 * Implements ownership and indexing for collections whose items are made by an item-class
 * function. The collection owns its items through unique_ptr in a vector and keeps each item's
 * FIndex equal to its vector position by renumbering after every insert, removal or move. Items
 * leave through ExtractItem, which notifies cnExtracting while the item is still in place. Items
 * join through Insert or AppendItem, which notify cnAdded after indexing.
 */
#include "core/sxInterfacedCollection.h"

#include <algorithm>
#include <utility>

void TsxCollectionItem::SetIndex(int AValue)
{
  if (FCollection && AValue != FIndex)
    FCollection->MoveItem(FIndex, AValue);
}

void TsxCollectionItem::SetCollection(TsxInterfacedCollection* AValue)
{
  // Only an item that currently sits in a collection can move, and the target must be a different
  // collection.
  if (!AValue || AValue == FCollection || !FCollection || FIndex < 0)
    return;
  std::unique_ptr<TsxCollectionItem> self = FCollection->ExtractItem(FIndex);
  // FCollection changes before AppendItem so that the cnAdded notification sees the item under its
  // new collection.
  FCollection = AValue;
  AValue->AppendItem(std::move(self));
}

TsxInterfacedCollection::~TsxInterfacedCollection()
{
  // Set before Clear so that no cnExtracting notifications run during destruction.
  FDestroying = true;
  Clear();
}

TsxCollectionItem* TsxInterfacedCollection::Add()
{
  return Insert(Count());
}

TsxCollectionItem* TsxInterfacedCollection::Insert(int AIndex)
{
  if (AIndex < 0 || AIndex > Count())
    sxListIndexError(AIndex);
  std::unique_ptr<TsxCollectionItem> item = FItemClass(this);
  TsxCollectionItem* raw = item.get();
  FItems.insert(FItems.begin() + AIndex, std::move(item));
  Renumber(AIndex, Count() - 1);
  Notify(raw, TsxCollectionNotification::cnAdded);
  return raw;
}

void TsxInterfacedCollection::Delete(int AIndex)
{
  std::unique_ptr<TsxCollectionItem> old = ExtractItem(AIndex);
  // Marks the item as outside any collection just before old frees it at scope end.
  old->FIndex = -1;
}

std::unique_ptr<TsxCollectionItem> TsxInterfacedCollection::ExtractItem(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    sxListIndexError(AIndex);
  TsxCollectionItem* raw = FItems[static_cast<size_t>(AIndex)].get();
  if (!FDestroying)
    Notify(raw, TsxCollectionNotification::cnExtracting);
  const int index = raw->FIndex;
  std::unique_ptr<TsxCollectionItem> old = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  // Renumbers from the removal point onward; removing the last item gives an empty range.
  Renumber(index, Count() - 1);
  return old;
}

void TsxInterfacedCollection::AppendItem(std::unique_ptr<TsxCollectionItem> AItem)
{
  TsxCollectionItem* raw = AItem.get();
  FItems.push_back(std::move(AItem));
  raw->FIndex = Count() - 1;
  Notify(raw, TsxCollectionNotification::cnAdded);
}

void TsxInterfacedCollection::Clear()
{
  BeginUpdate();
  if (!FDestroying)
    for (int i = Count() - 1; i >= 0; --i)
      Notify(FItems[static_cast<size_t>(i)].get(), TsxCollectionNotification::cnExtracting);
  std::vector<std::unique_ptr<TsxCollectionItem>> old;
  // FItems is emptied before any item is freed, so an item's destructor sees an empty collection.
  old.swap(FItems);
  for (auto& item : old)
    item->FIndex = -1;
  old.clear();
  EndUpdate();
}

void TsxInterfacedCollection::ExchangeItems(int AIndex1, int AIndex2)
{
  if (AIndex1 == AIndex2)
    return;
  std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
  FItems[static_cast<size_t>(AIndex1)]->FIndex = AIndex1;
  FItems[static_cast<size_t>(AIndex2)]->FIndex = AIndex2;
}

void TsxInterfacedCollection::MoveItem(int ACurIndex, int ANewIndex)
{
  if (ANewIndex < 0 || ANewIndex >= Count())
    sxListIndexError(ANewIndex);
  std::unique_ptr<TsxCollectionItem> item = std::move(FItems[static_cast<size_t>(ACurIndex)]);
  FItems.erase(FItems.begin() + ACurIndex);
  FItems.insert(FItems.begin() + ANewIndex, std::move(item));
  // Example: moving item 1 to 3 among five items shifts items 2 and 3 down by one, so only indices
  // 1 to 3 change.
  Renumber(std::min(ACurIndex, ANewIndex), std::max(ACurIndex, ANewIndex));
}

void TsxInterfacedCollection::Renumber(int AFrom, int ATo)
{
  for (int i = AFrom; i <= ATo; ++i)
    FItems[static_cast<size_t>(i)]->FIndex = i;
}
