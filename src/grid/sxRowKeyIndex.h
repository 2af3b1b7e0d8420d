#pragma once
// An index of a grid's rows (or columns) by a key (the identity, the appointment code, an
// operation's GUID, an external ID): the answer of a scan from the last row to the first
// (or from the first column on) for the key, without the scan. The grid adds a row when it is listed and removes it before it goes;
// whoever changes a row's key reports the old and the new key.
//
// Rows with the empty key are not indexed (so that thousands of rows without a code or an
// external ID do not pile up under one key): a look-up of the empty key is answered by
// the caller's scan. Rows sharing a key are kept in list order, so the last one wins.

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <functional>
#include <vector>

class TsxCustomRow;
class TsxCustomCol;

template <typename TKey, typename TItem>
class TsxKeyIndex
{
public:
  using TsxKeyOf = std::function<TKey(const TItem*)>;
  using TsxIndexOf = std::function<int(const TItem*)>;

  // AKeyOf gives a row's current key; AIndexOf its place in the grid's list of rows (used
  // only to order rows that share a key).
  TsxKeyIndex(TsxKeyOf AKeyOf, TsxIndexOf AIndexOf) : FKeyOf(std::move(AKeyOf)), FIndexOf(std::move(AIndexOf)) {}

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
    return FOne.value(AKey, nullptr);
  }

  // The last row in list order whose key is AKey (not the empty key); null when none.
  TItem* Find(const TKey& AKey) const
  {
    if (!FMany.isEmpty())
      if (auto it = FMany.constFind(AKey); it != FMany.constEnd())
        return it->back();
    return FOne.value(AKey, nullptr);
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
    TItem* row = FOne.value(AKey, nullptr);
    return row && APredicate(row) ? row : nullptr;
  }

  void Clear()
  {
    FOne.clear();
    FMany.clear();
  }

  // The number of indexed rows.
  int Count() const
  {
    int result = static_cast<int>(FOne.size());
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
    // operation's GUID): its slot is made empty and filled. No indexed row is null.
    TItem*& one = FOne[AKey];
    if (!one) {
      one = AItem;
      return;
    }
    std::vector<TItem*> group{one};
    FOne.remove(AKey);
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
    if (auto one = FOne.find(AKey); one != FOne.end()) {
      if (one.value() != AItem)
        return false;
      FOne.erase(one);
      return true;
    }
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
      FOne.insert(AKey, group.front());
      FMany.erase(many);
    }
    return true;
  }

  TsxKeyOf FKeyOf;
  TsxIndexOf FIndexOf;
  QHash<TKey, TItem*> FOne;
  QHash<TKey, std::vector<TItem*>> FMany;
};

// Rows by key (the last in list order wins), columns by code (the first wins).
template <typename TKey>
using TsxRowIndex = TsxKeyIndex<TKey, TsxCustomRow>;
using TsxColCodeIndex = TsxKeyIndex<QByteArray, TsxCustomCol>;

// The key under which appointment codes that compare equal (sxSameCode) fall together:
// every byte replaced by the first byte that the code comparison finds equal to it.
QByteArray sxCodeKey(const QByteArray& ACode);
