#pragma once
// A collection of items of one item class: the collection makes, owns and frees its
// items, and every item knows its collection and its index.

#include "core/sxObjectList.h"

#include <memory>
#include <vector>

class TsxInterfacedCollection;

class TsxCollectionItem : public TsxObject
{
public:
  explicit TsxCollectionItem(TsxInterfacedCollection* ACollection) : FCollection(ACollection) {}
  ~TsxCollectionItem() override = default;

  TsxInterfacedCollection* Collection() const { return FCollection; }
  // The item's position in its collection; -1 while it belongs to none.
  int Index() const { return FIndex; }
  // Moves the item to another position; the items between shift by one.
  void SetIndex(int AValue);

private:
  friend class TsxInterfacedCollection;
  TsxInterfacedCollection* FCollection;
  int FIndex = -1;
};

// The class reference of an item: makes a new item for the collection.
using TsxCollectionItemClass = std::unique_ptr<TsxCollectionItem> (*)(TsxInterfacedCollection*);

template <typename T>
std::unique_ptr<TsxCollectionItem> sxMakeCollectionItem(TsxInterfacedCollection* ACollection)
{
  return std::make_unique<T>(ACollection);
}

class TsxInterfacedCollection : public TsxObject
{
public:
  explicit TsxInterfacedCollection(TsxCollectionItemClass AItemClass) : FItemClass(AItemClass) {}
  ~TsxInterfacedCollection() override;
  TsxInterfacedCollection(const TsxInterfacedCollection&) = delete;
  TsxInterfacedCollection& operator=(const TsxInterfacedCollection&) = delete;

  // Appends a new item of the item class.
  TsxCollectionItem* Add();
  TsxCollectionItem* Insert(int AIndex);
  void Delete(int AIndex);
  void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }
  TsxCollectionItem* GetItem(int AIndex) const
  {
    if (AIndex < 0 || AIndex >= Count())
      sxListIndexError(AIndex);
    return FItems[static_cast<size_t>(AIndex)].get();
  }
  TsxCollectionItemClass ItemClass() const { return FItemClass; }

  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}

protected:
  // Exchanges two items (sorting moves items this way).
  void ExchangeItems(int AIndex1, int AIndex2);

private:
  friend class TsxCollectionItem;
  void MoveItem(int ACurIndex, int ANewIndex);
  void Renumber(int AFrom, int ATo);

  TsxCollectionItemClass FItemClass;
  std::vector<std::unique_ptr<TsxCollectionItem>> FItems;
};
