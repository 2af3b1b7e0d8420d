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
  // Moves the item to the end of another collection, which then owns it: the old one
  // hears it leave, the new one hears it arrive. Null or the same collection changes
  // nothing (an item always belongs to a collection that owns it).
  virtual void SetCollection(TsxInterfacedCollection* AValue);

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

// What happened to an item of a collection.
enum class TsxCollectionNotification
{
  cnAdded,     // it joined the collection (made there or moved in)
  cnExtracting // it is about to leave (deleted, cleared or moved out); still at its index
};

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
  // Told of every item that joins or leaves. Not run while the collection is destroyed.
  virtual void Notify(TsxCollectionItem* /*AItem*/, TsxCollectionNotification /*AAction*/) {}
  // Exchanges two items (sorting moves items this way).
  void ExchangeItems(int AIndex1, int AIndex2);

private:
  friend class TsxCollectionItem;
  void MoveItem(int ACurIndex, int ANewIndex);
  std::unique_ptr<TsxCollectionItem> ExtractItem(int AIndex);
  void AppendItem(std::unique_ptr<TsxCollectionItem> AItem);
  void Renumber(int AFrom, int ATo);

  TsxCollectionItemClass FItemClass;
  std::vector<std::unique_ptr<TsxCollectionItem>> FItems;
  bool FDestroying = false;
};
