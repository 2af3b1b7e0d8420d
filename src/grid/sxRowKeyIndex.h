#pragma once
// An index of a grid's rows (or columns) by a key (the identity, the appointment code, an
// operation's GUID, an external ID): the answer of a scan from the last row to the first
// (or from the first column on) for the key, without the scan. The grid adds a row when it is listed and removes it before it goes;
// whoever changes a row's key reports the old and the new key.
//
// Rows with the empty key are not indexed (so that thousands of rows without a code or an
// external ID do not pile up under one key): a look-up of the empty key is answered by
// the caller's scan. Rows sharing a key are kept in list order, so the last one wins.

#include "platform/sxLargeMemory.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <functional>
#include <vector>

class TsxCustomRow;
class TsxCustomCol;

// Items by key, one item per key, in one array probed from the key's place onwards. A load
// files every operation's GUID here: an entry costs a key and a pointer, a new key mostly
// one look at memory, and the table grows by doubling without a heap object per entry.
// No item is null (null marks a free place).
template <typename TKey, typename TItem>
class TsxKeySlots
{
public:
  TsxKeySlots() = default;
  ~TsxKeySlots() { Release(FEntries, Capacity(), FLarge); }
  TsxKeySlots(const TsxKeySlots&) = delete;
  TsxKeySlots& operator=(const TsxKeySlots&) = delete;

  int Size() const { return static_cast<int>(FCount); }
  bool IsEmpty() const { return FCount == 0; }

  // The item under AKey; null when none.
  TItem* Value(const TKey& AKey) const
  {
    if (FCount == 0)
      return nullptr;
    for (std::size_t at = Home(AKey);; at = (at + 1) & FMask) {
      const TsxEntry& entry = FEntries[at];
      if (!entry.Item)
        return nullptr;
      if (entry.Key == AKey)
        return entry.Item;
    }
  }

  // The place of AKey's item, to change it in place (never to null); null when AKey has none.
  TItem** Place(const TKey& AKey)
  {
    if (FCount == 0)
      return nullptr;
    for (std::size_t at = Home(AKey);; at = (at + 1) & FMask) {
      TsxEntry& entry = FEntries[at];
      if (!entry.Item)
        return nullptr;
      if (entry.Key == AKey)
        return &entry.Item;
    }
  }

  // Files AItem under AKey when the key has no item yet (and answers null), else answers
  // the item it has and changes nothing.
  TItem* Emplace(const TKey& AKey, TItem* AItem)
  {
    if ((FCount + 1) * 4 > Capacity() * 3)
      Grow();
    std::size_t at = Home(AKey);
    for (; FEntries[at].Item; at = (at + 1) & FMask)
      if (FEntries[at].Key == AKey)
        return FEntries[at].Item;
    FEntries[at].Key = AKey;
    FEntries[at].Item = AItem;
    ++FCount;
    return nullptr;
  }

  // Grows the table now as filing AMore new keys one by one would, so that the places of
  // the keys stay put while they are filed.
  void Reserve(std::size_t AMore)
  {
    while ((FCount + AMore) * 4 > Capacity() * 3)
      Grow();
  }

  // Asks for the memory of AKey's first place ahead of its look-up (a hint: nothing changes,
  // and an empty table asks for nothing, as a prefetch never faults).
  void Prefetch(const TKey& AKey) const
  {
    const TsxEntry* place = FEntries + Home(AKey);
    // GCC drops the prefetch of a place computed through qHash: the empty statement hides
    // where the address came from.
    asm volatile("" : "+r"(place));
    __builtin_prefetch(place);
  }

  // Takes AKey out; whether it was there.
  bool Remove(const TKey& AKey)
  {
    if (FCount == 0)
      return false;
    std::size_t hole = Home(AKey);
    for (;; hole = (hole + 1) & FMask) {
      if (!FEntries[hole].Item)
        return false;
      if (FEntries[hole].Key == AKey)
        break;
    }
    // An entry after the hole that its probe could no longer reach moves up into it, so
    // that a probe never stops early at a free place.
    for (std::size_t at = (hole + 1) & FMask; FEntries[at].Item; at = (at + 1) & FMask) {
      const std::size_t home = Home(FEntries[at].Key);
      const bool reachable = hole <= at ? hole < home && home <= at : hole < home || home <= at;
      if (!reachable) {
        FEntries[hole] = std::move(FEntries[at]);
        hole = at;
      }
    }
    FEntries[hole] = TsxEntry();
    --FCount;
    return true;
  }

  void Clear()
  {
    Release(FEntries, Capacity(), FLarge);
    FEntries = nullptr;
    FLarge = false;
    FMask = 0;
    FCount = 0;
  }

  // Every key with its item, in no particular order.
  template <typename TVisit>
  void ForEach(TVisit AVisit) const
  {
    for (std::size_t at = 0; at < Capacity(); ++at)
      if (FEntries[at].Item)
        AVisit(FEntries[at].Key, FEntries[at].Item);
  }

private:
  struct TsxEntry
  {
    TKey Key{};
    TItem* Item = nullptr;
  };

  std::size_t Home(const TKey& AKey) const
  {
    // The key's hash spread over the whole word, so that keys differing in a few bits land
    // apart.
    const auto hash = static_cast<std::uint64_t>(qHash(AKey, 0)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(hash >> 32) & FMask;
  }

  std::size_t Capacity() const { return FEntries ? FMask + 1 : 0; }

  // Keys whose empty value is all zero bytes (a GUID) take zeroed memory: a big table's
  // pages then come zeroed from the system instead of being written entry by entry.
  static constexpr bool ZeroedKeys = std::is_trivially_copyable_v<TKey>;

  // A big table (the GUID index of a grid of many rows) takes large pages: its entries are
  // written at random places, and with small pages nearly every first write would fault.
  static constexpr std::size_t LargePageBytes = 2 * 1024 * 1024;
  static std::size_t LargeBytes(std::size_t ACount)
  {
    const std::size_t bytes = ACount * sizeof(TsxEntry);
    return bytes >= LargePageBytes ? (bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes : 0;
  }

  // ALarge tells whether the entries were mapped as a large table.
  static TsxEntry* Reserve(std::size_t ACount, bool& ALarge)
  {
    ALarge = false;
    if constexpr (ZeroedKeys) {
      if (const std::size_t large = LargeBytes(ACount))
        if (void* memory = sxLargeMemory::Map(large, LargePageBytes)) {
          ALarge = true;
          return static_cast<TsxEntry*>(memory);
        }
      void* memory = std::calloc(ACount, sizeof(TsxEntry));
      if (!memory)
        throw std::bad_alloc();
      return static_cast<TsxEntry*>(memory);
    } else
      return new TsxEntry[ACount];
  }

  static void Release(TsxEntry* AEntries, std::size_t ACount, bool ALarge)
  {
    if constexpr (ZeroedKeys) {
      if (ALarge)
        sxLargeMemory::Unmap(AEntries, LargeBytes(ACount));
      else
        std::free(AEntries);
    } else
      delete[] AEntries;
  }

  void Grow()
  {
    const std::size_t oldCount = Capacity();
    TsxEntry* old = FEntries;
    const bool oldLarge = FLarge;
    const std::size_t count = oldCount < 16 ? 16 : oldCount * 2;
    FEntries = Reserve(count, FLarge);
    FMask = count - 1;
    for (std::size_t i = 0; i < oldCount; ++i)
      if (old[i].Item) {
        std::size_t at = Home(old[i].Key);
        while (FEntries[at].Item)
          at = (at + 1) & FMask;
        FEntries[at] = std::move(old[i]);
      }
    Release(old, oldCount, oldLarge);
  }

  TsxEntry* FEntries = nullptr;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
  bool FLarge = false; // the entries are a mapped large table
};

// Items by key, one item per key, as above, for items that know their own key (rows by their
// GUID): an entry is the item's address and 32 bits of its key's hash, kept in two arrays,
// not the key itself, which is read from the item (through AKeyOf) only where the hash bits
// match. A grid of 150,000 rows then indexes its rows in 12 bytes a row instead of 24. An
// item is taken out by its address under the key it was filed with: a row whose key has
// changed already leaves the place of its old key.
template <typename TKey, typename TItem>
class TsxItemSlots
{
public:
  using TsxKeyOf = std::function<TKey(const TItem*)>;

  TsxItemSlots() = default;
  ~TsxItemSlots() { Release(); }
  TsxItemSlots(const TsxItemSlots&) = delete;
  TsxItemSlots& operator=(const TsxItemSlots&) = delete;

  // The key of an item, asked where the hash bits match; must be set before the first filing.
  void SetKeyOf(const TsxKeyOf* AKeyOf) { FKeyOf = AKeyOf; }

  int Size() const { return static_cast<int>(FCount); }
  bool IsEmpty() const { return FCount == 0; }

  // The item under AKey; null when none.
  TItem* Value(const TKey& AKey) const
  {
    if (FCount == 0)
      return nullptr;
    const std::uint32_t hash = Hash(AKey);
    for (std::size_t at = hash & FMask;; at = (at + 1) & FMask) {
      TItem* item = FItems[at];
      if (!item)
        return nullptr;
      if (FHashes[at] == hash && (*FKeyOf)(item) == AKey)
        return item;
    }
  }

  // Files AItem under AKey when the key has no item yet (and answers null), else answers
  // the item it has and changes nothing.
  TItem* Emplace(const TKey& AKey, TItem* AItem)
  {
    if ((FCount + 1) * 4 > Capacity() * 3)
      Grow();
    const std::uint32_t hash = Hash(AKey);
    std::size_t at = hash & FMask;
    for (; FItems[at]; at = (at + 1) & FMask)
      if (FHashes[at] == hash && (*FKeyOf)(FItems[at]) == AKey)
        return FItems[at];
    FItems[at] = AItem;
    FHashes[at] = hash;
    ++FCount;
    return nullptr;
  }

  // Takes AItem, filed under AKey, out; whether it was there.
  bool Remove(const TKey& AKey, const TItem* AItem)
  {
    if (FCount == 0 || !AItem)
      return false;
    const std::uint32_t hash = Hash(AKey);
    std::size_t hole = hash & FMask;
    for (;; hole = (hole + 1) & FMask) {
      if (!FItems[hole])
        return false;
      if (FItems[hole] == AItem && FHashes[hole] == hash)
        break;
    }
    // An entry after the hole that its probe could no longer reach moves up into it (its
    // place is known from its hash bits alone).
    for (std::size_t at = (hole + 1) & FMask; FItems[at]; at = (at + 1) & FMask) {
      const std::size_t home = FHashes[at] & FMask;
      const bool reachable = hole <= at ? hole < home && home <= at : hole < home || home <= at;
      if (!reachable) {
        FItems[hole] = FItems[at];
        FHashes[hole] = FHashes[at];
        hole = at;
      }
    }
    FItems[hole] = nullptr;
    FHashes[hole] = 0;
    --FCount;
    return true;
  }

  void Clear()
  {
    Release();
    FItems = nullptr;
    FHashes = nullptr;
    FMask = 0;
    FCount = 0;
  }

private:
  static std::uint32_t Hash(const TKey& AKey)
  {
    // As TsxKeySlots: the hash spread over the whole word, its upper half kept.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(qHash(AKey, 0)) * 0x9E3779B97F4A7C15ull) >> 32);
  }

  std::size_t Capacity() const { return FItems ? FMask + 1 : 0; }

  // Zeroed arrays; a big one on large pages (see TsxKeySlots).
  static constexpr std::size_t LargePageBytes = 2 * 1024 * 1024;
  static std::size_t LargeBytes(std::size_t ABytes)
  {
    return ABytes >= LargePageBytes ? (ABytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes : 0;
  }
  static void* Allocate(std::size_t ABytes, bool& AMapped)
  {
    AMapped = false;
    if (const std::size_t large = LargeBytes(ABytes))
      if (void* memory = sxLargeMemory::Map(large, LargePageBytes)) {
        AMapped = true;
        return memory;
      }
    void* memory = std::calloc(1, ABytes);
    if (!memory)
      throw std::bad_alloc();
    return memory;
  }
  static void Free(void* AMemory, std::size_t ABytes, bool AMapped)
  {
    if (AMapped)
      sxLargeMemory::Unmap(AMemory, LargeBytes(ABytes));
    else
      std::free(AMemory);
  }

  void Release()
  {
    const std::size_t count = Capacity();
    if (FItems)
      Free(FItems, count * sizeof(TItem*), FItemsMapped);
    if (FHashes)
      Free(FHashes, count * sizeof(std::uint32_t), FHashesMapped);
    FItemsMapped = FHashesMapped = false;
  }

  void Grow()
  {
    const std::size_t oldCount = Capacity();
    TItem** oldItems = FItems;
    std::uint32_t* oldHashes = FHashes;
    const bool oldItemsMapped = FItemsMapped, oldHashesMapped = FHashesMapped;
    const std::size_t count = oldCount < 16 ? 16 : oldCount * 2;
    bool itemsMapped = false, hashesMapped = false;
    auto* items = static_cast<TItem**>(Allocate(count * sizeof(TItem*), itemsMapped));
    std::uint32_t* hashes = nullptr;
    try {
      hashes = static_cast<std::uint32_t*>(Allocate(count * sizeof(std::uint32_t), hashesMapped));
    } catch (...) {
      Free(items, count * sizeof(TItem*), itemsMapped);
      throw;
    }
    FItems = items;
    FHashes = hashes;
    FItemsMapped = itemsMapped;
    FHashesMapped = hashesMapped;
    FMask = count - 1;
    for (std::size_t i = 0; i < oldCount; ++i)
      if (oldItems[i]) {
        std::size_t at = oldHashes[i] & FMask;
        while (FItems[at])
          at = (at + 1) & FMask;
        FItems[at] = oldItems[i];
        FHashes[at] = oldHashes[i];
      }
    if (oldItems)
      Free(oldItems, oldCount * sizeof(TItem*), oldItemsMapped);
    if (oldHashes)
      Free(oldHashes, oldCount * sizeof(std::uint32_t), oldHashesMapped);
  }

  const TsxKeyOf* FKeyOf = nullptr;
  TItem** FItems = nullptr;
  std::uint32_t* FHashes = nullptr;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
  bool FItemsMapped = false;
  bool FHashesMapped = false;
};

template <typename TKey, typename TItem>
class TsxKeyIndex
{
public:
  using TsxKeyOf = std::function<TKey(const TItem*)>;
  using TsxIndexOf = std::function<int(const TItem*)>;

  // AKeyOf gives a row's current key; AIndexOf its place in the grid's list of rows (used
  // only to order rows that share a key).
  TsxKeyIndex(TsxKeyOf AKeyOf, TsxIndexOf AIndexOf) : FKeyOf(std::move(AKeyOf)), FIndexOf(std::move(AIndexOf))
  {
    if constexpr (ItemsKnowKeys)
      FOne.SetKeyOf(&FKeyOf);
  }
  TsxKeyIndex(const TsxKeyIndex&) = delete;
  TsxKeyIndex& operator=(const TsxKeyIndex&) = delete;

  TKey KeyOf(const TItem* AItem) const { return FKeyOf(AItem); }

  // A row appended to the end of the grid's list.
  void Append(TItem* AItem)
  {
    const TKey key = FKeyOf(AItem);
    if (!IsEmptyKey(key))
      Insert(key, AItem, true);
  }

  // A row about to leave the list (under the key it has now).
  void Remove(TItem* AItem) { Remove(FKeyOf(AItem), AItem); }

  // A listed row's key changed from AOld to ANew. A row not indexed under AOld (not listed
  // in the grid, or not yet) is left out.
  void KeyChanged(TItem* AItem, const TKey& AOld, const TKey& ANew)
  {
    if (AOld == ANew)
      return;
    if (!IsEmptyKey(AOld) && !Remove(AOld, AItem))
      return;
    if (IsEmptyKey(AOld) && FIndexOf(AItem) < 0)
      return;
    if (!IsEmptyKey(ANew))
      Insert(ANew, AItem, false);
  }

  // The first one in list order whose key is AKey (not the empty key); null when none.
  TItem* FindFirst(const TKey& AKey) const
  {
    if (!FMany.isEmpty())
      if (auto it = FMany.constFind(AKey); it != FMany.constEnd())
        return it->front();
    return FOne.Value(AKey);
  }

  // The last row in list order whose key is AKey (not the empty key); null when none.
  TItem* Find(const TKey& AKey) const
  {
    if (!FMany.isEmpty())
      if (auto it = FMany.constFind(AKey); it != FMany.constEnd())
        return it->back();
    return FOne.Value(AKey);
  }

  // The last row in list order with the key AKey that APredicate accepts; null when none.
  template <typename TPredicate>
  TItem* FindLast(const TKey& AKey, TPredicate APredicate) const
  {
    if (!FMany.isEmpty())
      if (auto it = FMany.constFind(AKey); it != FMany.constEnd()) {
        for (auto row = it->rbegin(); row != it->rend(); ++row)
          if (APredicate(*row))
            return *row;
        return nullptr;
      }
    TItem* row = FOne.Value(AKey);
    return row && APredicate(row) ? row : nullptr;
  }

  void Clear()
  {
    FOne.Clear();
    FMany.clear();
  }

  // The number of indexed rows.
  int Count() const
  {
    int result = FOne.Size();
    for (const auto& group : FMany)
      result += static_cast<int>(group.size());
    return result;
  }

  static bool IsEmptyKey(const TKey& AKey) { return AKey == TKey(); }

private:
  // Keys with one row, and keys shared by several (in list order).
  void Insert(const TKey& AKey, TItem* AItem, bool AAtEnd)
  {
    if (!FMany.isEmpty())
      if (auto many = FMany.find(AKey); many != FMany.end()) {
        PutInOrder(*many, AItem, AAtEnd);
        return;
      }
    // One look-up for the usual case, a key not indexed yet (a load indexes every
    // operation's GUID).
    TItem* one = FOne.Emplace(AKey, AItem);
    if (!one)
      return;
    std::vector<TItem*> group{one};
    RemoveOne(AKey, one);
    PutInOrder(group, AItem, AAtEnd);
    FMany.insert(AKey, std::move(group));
  }

  void PutInOrder(std::vector<TItem*>& AGroup, TItem* AItem, bool AAtEnd)
  {
    if (AAtEnd) {
      AGroup.push_back(AItem);
      return;
    }
    const int index = FIndexOf(AItem);
    // A row that was just appended (the usual case: its key is written after it joined)
    // goes last without a search.
    if (AGroup.empty() || FIndexOf(AGroup.back()) < index) {
      AGroup.push_back(AItem);
      return;
    }
    const auto at = std::upper_bound(AGroup.begin(), AGroup.end(), index,
                                     [this](int AIndex, const TItem* AOther) { return AIndex < FIndexOf(AOther); });
    AGroup.insert(at, AItem);
  }

  bool Remove(const TKey& AKey, TItem* AItem)
  {
    if (IsEmptyKey(AKey))
      return false;
    if (RemoveOne(AKey, AItem))
      return true;
    // A key has its row here or its rows in FMany, never both.
    if (FMany.isEmpty())
      return false;
    auto many = FMany.find(AKey);
    if (many == FMany.end())
      return false;
    std::vector<TItem*>& group = *many;
    // Rows mostly go from the end of the list.
    const auto found = std::find(group.rbegin(), group.rend(), AItem);
    if (found == group.rend())
      return false;
    group.erase(std::next(found).base());
    if (group.size() == 1) {
      FOne.Emplace(AKey, group.front());
      FMany.erase(many);
    }
    return true;
  }

  // Takes AItem out of the keys with one row when it is the one under AKey there.
  bool RemoveOne(const TKey& AKey, TItem* AItem)
  {
    if constexpr (ItemsKnowKeys)
      return FOne.Remove(AKey, AItem);
    else {
      if (FOne.Value(AKey) != AItem)
        return false;
      FOne.Remove(AKey);
      return true;
    }
  }

  // Plain keys (GUIDs) are read back from the rows, so the keys with one row keep no copy of
  // theirs; other keys (codes) are kept.
  static constexpr bool ItemsKnowKeys = std::is_trivially_copyable_v<TKey>;

  TsxKeyOf FKeyOf;
  TsxIndexOf FIndexOf;
  std::conditional_t<ItemsKnowKeys, TsxItemSlots<TKey, TItem>, TsxKeySlots<TKey, TItem>> FOne;
  QHash<TKey, std::vector<TItem*>> FMany;
};

// Rows by key (the last in list order wins), columns by code (the first wins).
template <typename TKey>
using TsxRowIndex = TsxKeyIndex<TKey, TsxCustomRow>;
using TsxColCodeIndex = TsxKeyIndex<QByteArray, TsxCustomCol>;

// The key under which appointment codes that compare equal (sxSameCode) fall together:
// every byte replaced by the first byte that the code comparison finds equal to it.
QByteArray sxCodeKey(const QByteArray& ACode);
