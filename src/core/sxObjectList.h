#pragma once
// The root of objects kept in lists (rows, columns, nodes, collection items) and the plain
// list of such objects that the thread-safe containers stand on.

#include "core/sxExceptions.h"

#include <vector>

// Any object that a list may hold, free or sort. Deleting through it runs the derived
// destructor.
class TsxObject
{
public:
  virtual ~TsxObject() = default;
};

// An index outside the list.
SX_DECLARE_EXCEPTION(EListError, EsxException)

// Raises EListError "List index out of bounds (%d)".
[[noreturn]] void sxListIndexError(int AIndex);

// A list of object pointers. Empty entries (nullptr) are allowed until Pack removes them.
// When OwnsObjects is set, entries that leave the list (Delete, Remove, Clear, the
// destructor) are freed. Growth: 64 entries when empty, otherwise the capacity doubles.
class TsxObjectList
{
public:
  explicit TsxObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TsxObjectList();
  TsxObjectList(const TsxObjectList&) = delete;
  TsxObjectList& operator=(const TsxObjectList&) = delete;

  int Add(TsxObject* AObject);
  void Insert(int AIndex, TsxObject* AObject);
  // Removes the entry, freeing it when the list owns its objects.
  void Delete(int AIndex);
  // Removes the first entry equal to the object; its index or -1.
  int Remove(TsxObject* AObject);
  // Removes the entry without freeing it.
  TsxObject* Extract(int AIndex);
  void Exchange(int AIndex1, int AIndex2);
  void Move(int ACurIndex, int ANewIndex);
  void Clear();
  // Removes the empty entries.
  void Pack();
  int IndexOf(const TsxObject* AObject) const;

  TsxObject* Items(int AIndex) const
  {
    CheckIndex(AIndex);
    return FItems[static_cast<size_t>(AIndex)];
  }
  void SetItems(int AIndex, TsxObject* AObject);
  TsxObject* operator[](int AIndex) const { return Items(AIndex); }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }

  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  // Never below the count: a smaller value raises EListError.
  void SetCapacity(int ACapacity);

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }

  // Direct access for tight loops of callers that hold the owner's lock.
  const std::vector<TsxObject*>& Raw() const { return FItems; }

private:
  void CheckIndex(int AIndex) const
  {
    if (AIndex < 0 || AIndex >= Count())
      sxListIndexError(AIndex);
  }
  void Grow();

  std::vector<TsxObject*> FItems;
  bool FOwnsObjects;
};
