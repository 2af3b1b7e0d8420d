// Thread-safe collections, item containers, update lockers and the shared quicksort.
// Suites are named so that `make tsan` picks them up.

#include "core/sxThreadSafeCollection.h"
#include "core/sxTreadSafeEvtItemsContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Item type created by the collection's factory. Value serves as the sort key and as the label in
// notices.
class TsxIntItem : public TsxCollectionItem
{
public:
  using TsxCollectionItem::TsxCollectionItem;
  int Value = 0;
};

struct TsxIntObject : TsxObject
{
  // When ADestroyed is given, the destructor increments it. This lets a test count which objects a
  // container freed.
  explicit TsxIntObject(int AValue, int* ADestroyed = nullptr) : Value(AValue), Destroyed(ADestroyed) {}
  ~TsxIntObject() override
  {
    if (Destroyed)
      ++*Destroyed;
  }
  int Value;
  int* Destroyed;
};

class TsxIntItemSorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* A, const TsxObject* B) const override
  {
    const int a = static_cast<const TsxIntItem*>(A)->Value;
    const int b = static_cast<const TsxIntItem*>(B)->Value;
    // The comparison works by subtraction, which is safe here because test values lie between 0
    // and 40. Descending order swaps the operands.
    return SortOrder() == TsxSortOrder::sordDesc ? b - a : a - b;
  }
};

class TsxIntObjectSorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* A, const TsxObject* B) const override
  {
    // Always sorts ascending and ignores SortOrder.
    return static_cast<const TsxIntObject*>(A)->Value - static_cast<const TsxIntObject*>(B)->Value;
  }
};

// A collection that counts its end-update hooks and sorts its int items.
class TsxCountingCollection : public TsxThreadSafeCollection
{
public:
  // The factory makes Add and SetCount create TsxIntItem objects, which makes the static_cast in
  // At valid. FSorter points at the member Sorter, so the collection and its sorter share one
  // lifetime.
  TsxCountingCollection() : TsxThreadSafeCollection(&sxMakeCollectionItem<TsxIntItem>) { FSorter = &Sorter; }
  TsxIntItem* At(int i) const { return static_cast<TsxIntItem*>(GetItem(i)); }
  int EndUpdates = 0;
  TsxIntItemSorter Sorter;

protected:
  // Counts the calls the collection makes when an update bracket ends.
  void DoEndUpdate() override { ++EndUpdates; }
};

std::vector<int> RandomValues(int ACount, int AMax, unsigned ASeed)
{
  // A fixed seed makes each run draw the same values, so a failure can be reproduced. The
  // distribution includes both 0 and AMax.
  std::mt19937 gen(ASeed);
  std::uniform_int_distribution<int> dist(0, AMax);
  std::vector<int> v(static_cast<size_t>(ACount));
  for (int& x : v)
    x = dist(gen);
  return v;
}

} // namespace

TEST(ThreadSafeCollection, UpdateBracketsRunTheHookWhenTheOutermostCloses)
{
  // Begin and End nest like a counter, and the hook runs only when the count drops back to zero.
  TsxCountingCollection c;
  c.BeginUpdate();
  c.BeginUpdate();
  EXPECT_TRUE(c.IsUpdated());
  c.EndUpdate();
  EXPECT_EQ(c.EndUpdates, 0);
  EXPECT_EQ(c.UpdateCount(), 1);
  c.EndUpdate();
  EXPECT_EQ(c.EndUpdates, 1);
  EXPECT_FALSE(c.IsUpdated());

  // An unmatched EndUpdate leaves the count at 0 and still runs the hook.
  c.EndUpdate();
  EXPECT_EQ(c.UpdateCount(), 0);
  EXPECT_EQ(c.EndUpdates, 2);

  // The guard closes its bracket on the way out, also through an exception.
  try {
    // The guard begins an update when constructed and ends it when destroyed, so leaving through
    // the throw still closes the bracket. The cast selects the update-lock interface of the
    // collection.
    TsxUpdateGuard guard(static_cast<IsxThreadUpdLock&>(c));
    EXPECT_TRUE(c.IsUpdated());
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(c.IsUpdated());
  EXPECT_EQ(c.EndUpdates, 3);
}

TEST(ThreadSafeCollection, SetCountGrowsAndShrinksAtTheEnd)
{
  TsxCountingCollection c;
  // Growing appends new items numbered 0 to 4. Shrinking removes items from the end, so item 1
  // keeps its value.
  c.SetCount(5);
  ASSERT_EQ(c.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    c.At(i)->Value = i;
    EXPECT_EQ(c.At(i)->Index(), i);
  }
  c.SetCount(2);
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.At(1)->Value, 1);
  c.SetCount(0);
  EXPECT_EQ(c.Count(), 0);
  // Reading past the count throws EListError and does not return null.
  EXPECT_THROW(c.GetItem(0), EListError);
}

TEST(ThreadSafeCollection, SortOrdersItemsAndRenumbersThem)
{
  // The sizes cover an empty collection, one item, a small odd count and a large one. With values
  // between 0 and 40, the 500-item case has many equal keys, which the sort must handle.
  for (const int n : {0, 1, 2, 3, 17, 500}) {
    TsxCountingCollection c;
    const std::vector<int> values = RandomValues(n, 40, static_cast<unsigned>(n)); // many equal keys
    for (int v : values)
      static_cast<TsxIntItem*>(c.Add())->Value = v;
    c.Sort();
    for (int i = 0; i < c.Count(); ++i) {
      // Sorting also renumbers each item, so Index matches its new position.
      EXPECT_EQ(c.At(i)->Index(), i);
      if (i > 0) {
        EXPECT_LE(c.At(i - 1)->Value, c.At(i)->Value) << "n=" << n << " at " << i;
      }
    }
    c.Sorter.SetSortOrder(TsxSortOrder::sordDesc);
    c.Sort();
    for (int i = 1; i < c.Count(); ++i)
      EXPECT_GE(c.At(i - 1)->Value, c.At(i)->Value) << "n=" << n << " at " << i;
  }
}

TEST(ThreadSafeCollection, SortOfOneItemTakesNoLock)
{
  TsxCountingCollection c;
  c.Add();
  // Another thread holds the items lock: a sort that locked would wait for ever.
  std::promise<void> locked, release;
  // The promises make Sort run only after the other thread holds the items lock, and release that
  // lock only after Sort returns. A Sort that locked for a single item would hang this test.
  std::thread holder([&] {
    c.LockItems();
    locked.set_value();
    release.get_future().wait();
    c.UnLockItems();
  });
  locked.get_future().wait();
  c.Sort();
  release.set_value();
  holder.join();
  EXPECT_EQ(c.Count(), 1);
}

TEST(ThreadSafeCollection, ItemIndexMovesTheItem)
{
  TsxCountingCollection c;
  c.SetCount(4);
  for (int i = 0; i < 4; ++i)
    c.At(i)->Value = i;
  // Moving the first item to index 3 shifts the others down by one. Every item is renumbered,
  // which gives the order 1, 2, 3, 0.
  c.At(0)->SetIndex(3);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    order.push_back(c.At(i)->Value);
    EXPECT_EQ(c.At(i)->Index(), i);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
}

namespace {

// A collection that records what it is told of its items: "+value@index" for an arrival,
// "-value@index" for a departure.
class TsxNotifiedCollection : public TsxCountingCollection
{
public:
  std::vector<std::string> Notices;

protected:
  // The recorded index shows when the notice fires. A departing item still carries its old index,
  // and an arriving item already carries its new one.
  void Notify(TsxCollectionItem* AItem, TsxCollectionNotification AAction) override
  {
    const auto* item = static_cast<TsxIntItem*>(AItem);
    Notices.push_back((AAction == TsxCollectionNotification::cnAdded ? "+" : "-") + std::to_string(item->Value) + "@" +
                      std::to_string(item->Index()));
  }
};

} // namespace

TEST(ThreadSafeCollection, ItemsMoveBetweenCollectionsAndBothAreTold)
{
  TsxNotifiedCollection from;
  TsxNotifiedCollection to;
  for (int v : {1, 2, 3})
    static_cast<TsxIntItem*>(from.Add())->Value = v;
  static_cast<TsxIntItem*>(to.Add())->Value = 9;
  from.Notices.clear();
  to.Notices.clear();

  TsxIntItem* moved = from.At(1);
  // The item leaves its source, which closes the gap so that value 3 moves to index 1. It is then
  // appended to the target after value 9. Each collection records only its own side of the move.
  moved->SetCollection(&to);
  EXPECT_EQ(moved->Collection(), &to);
  EXPECT_EQ(moved->Index(), 1);
  ASSERT_EQ(from.Count(), 2);
  EXPECT_EQ(from.At(1)->Value, 3);
  EXPECT_EQ(from.At(1)->Index(), 1);
  EXPECT_EQ(from.Notices, (std::vector<std::string>{"-2@1"}));
  EXPECT_EQ(to.Notices, (std::vector<std::string>{"+2@1"}));

  // Moving an item to the collection it is already in changes nothing. Passing nullptr does not
  // detach it either, so the item stays in the target and the count stays at 2.
  moved->SetCollection(&to); // already there
  moved->SetCollection(nullptr);
  EXPECT_EQ(moved->Collection(), &to);
  EXPECT_EQ(to.Count(), 2);

  from.Delete(0);
  from.Clear();
  // Delete(0) reports value 1 at index 0. Clear then reports value 3, which by then sits at index
  // 0.
  EXPECT_EQ(from.Notices, (std::vector<std::string>{"-2@1", "-1@0", "-3@0"}));
}

TEST(ObjectListCollection, GrowsBy64ThenDoubles)
{
  TsxObjectList list(false);
  EXPECT_EQ(list.Capacity(), 0);
  TsxObject dummy;
  list.Add(&dummy);
  // The first Add allocates 64 slots, and the 65th item doubles the capacity to 128.
  EXPECT_EQ(list.Capacity(), 64);
  for (int i = 1; i < 65; ++i)
    list.Add(&dummy);
  EXPECT_EQ(list.Capacity(), 128);
  list.Add(nullptr);
  // Pack drops the null entry, which brings the count back to 65.
  list.Pack();
  EXPECT_EQ(list.Count(), 65);
  EXPECT_THROW(list.Items(65), EListError);
  // A capacity smaller than the current count is refused with an exception.
  EXPECT_THROW(list.SetCapacity(10), EListError);
}

namespace {

// Records every event of an update container in order.
class TsxRecordingContainer : public TsxTreadSafeUpdItemsContainer
{
public:
  TsxRecordingContainer()
  {
    SetOnAfterAddItem([this](int i) { Log.push_back("add " + std::to_string(i)); });
    // The log records the request before the veto decides it, so a refused removal is still
    // logged.
    SetBeforeRemoveItem([this](int i, bool& allow) {
      Log.push_back("remove " + std::to_string(i));
      allow = !Veto;
    });
    // The log distinguishes a change raised by this container from one raised by another sender.
    SetOnChanged([this](TsxObject* s) { Log.push_back(s == this ? "changed" : "changed by another"); });
  }
  // Gives tests access to the protected DoChanged.
  void Changed() { DoChanged(); }

  std::vector<std::string> Log;
  bool Veto = false;
  int BeginHooks = 0;
  int AfterEndHooks = 0;

protected:
  void DoBeginUpdate() override { ++BeginHooks; }
  void DoAfterEndUpdate() override { ++AfterEndHooks; }
};

} // namespace

TEST(ItemsContainerCollection, FiresAddRemoveAndChangeEventsInOrder)
{
  TsxRecordingContainer c;
  c.SetOwnsObjects(true);
  auto* a = new TsxIntObject(1);
  auto* b = new TsxIntObject(2);
  // Add returns the index of the new entry. Because the container owns its objects, removing a
  // also frees it.
  EXPECT_EQ(c.Add(a), 0);
  EXPECT_EQ(c.Add(b), 1);
  EXPECT_TRUE(c.RemoveItem(a));
  c.Changed();
  EXPECT_EQ(c.Log, (std::vector<std::string>{"add 0", "add 1", "remove 0", "changed"}));
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.GetItemIndex(b), 0);
  EXPECT_EQ(c.GetItemIndex(a), -1); // freed by the container; only the address is compared
}

TEST(ItemsContainerCollection, BeforeRemoveVetoKeepsTheItemButDeleteIgnoresIt)
{
  TsxRecordingContainer c;
  TsxIntObject a(1), b(2);
  c.Add(&a);
  c.Add(&b);
  c.Veto = true;
  EXPECT_FALSE(c.RemoveItem(&b));
  EXPECT_EQ(c.Count(), 2);
  // An object that is not in the container gives false and raises no event.
  EXPECT_FALSE(c.RemoveItem(nullptr)); // not in the container: no event either
  // Delete by index skips the before-remove event, so the veto does not apply to it and the log
  // gains no entry.
  c.Delete(0);
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c.GetItem(0), &b);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"add 0", "add 1", "remove 1"}));
  // An index outside the container throws EListError.
  EXPECT_THROW(c.Delete(5), EListError);
}

TEST(ItemsContainerCollection, UnsetEventsActAsEmptyOnesAndAnExchangeHandsTheOldOneBack)
{
  TsxTreadSafeUpdItemsContainer c;
  TsxIntObject a(1), b(2);
  // Nothing set: every event is empty, a removal is allowed, nothing fires.
  EXPECT_FALSE(c.OnChanged());
  EXPECT_FALSE(c.BeforeRemoveItem());
  EXPECT_FALSE(c.OnAfterAddItem());
  EXPECT_FALSE(c.ExchangeOnAfterAddItem(nullptr));
  c.Add(&a);
  // With no before-remove handler set, every removal is allowed.
  EXPECT_TRUE(c.RemoveItem(&a));

  std::vector<int> added;
  c.SetOnAfterAddItem([&](int AIndex) { added.push_back(AIndex); });
  c.Add(&a);
  // Detached for a while, then given back: the adds in between are not told.
  TAfterAddItemEvent saved = c.ExchangeOnAfterAddItem(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(c.OnAfterAddItem());
  c.Add(&b);
  EXPECT_FALSE(c.ExchangeOnAfterAddItem(std::move(saved)));
  c.Add(&a);
  // The first Add lands at index 0. The Add of b at index 1 happens while no handler is set and
  // goes unreported. The same object a can be added again, this time at index 2.
  EXPECT_EQ(added, (std::vector<int>{0, 2}));

  // An event cleared again is empty, the others stay.
  c.SetBeforeRemoveItem([](int, bool& AAllow) { AAllow = false; });
  c.SetOnAfterAddItem(nullptr);
  EXPECT_FALSE(c.OnAfterAddItem());
  // The refusing handler still applies after the add handler is cleared, because each event is
  // kept separately.
  EXPECT_FALSE(c.RemoveItem(&b));
  c.SetBeforeRemoveItem(nullptr);
  EXPECT_TRUE(c.RemoveItem(&b));
}

TEST(ItemsContainerCollection, ClearFreesOnlyOwnedItemsAndKeepsCapacity)
{
  for (const bool owns : {true, false}) {
    int destroyed = 0;
    std::vector<std::unique_ptr<TsxIntObject>> keep;
    {
      TsxTreadSafeItemsContainer c;
      c.SetOwnsObjects(owns);
      for (int i = 0; i < 70; ++i) {
        auto* o = new TsxIntObject(i, &destroyed);
        if (!owns)
          keep.emplace_back(o);
        c.Add(o);
      }
      const int capacity = c.Capacity();
      c.Clear();
      EXPECT_EQ(c.Count(), 0);
      // Clear leaves both the capacity and the ownership flag unchanged.
      EXPECT_EQ(c.Capacity(), capacity);
      EXPECT_EQ(c.OwnsObjects(), owns);
      EXPECT_EQ(destroyed, owns ? 70 : 0);
    }
    EXPECT_EQ(destroyed, owns ? 70 : 0) << "owns=" << owns;
  }
}

TEST(ItemsContainerCollection, SortExchangesEntries)
{
  TsxTreadSafeItemsContainer c;
  c.SetOwnsObjects(true);
  TsxIntObjectSorter sorter;
  c.SetSorter(&sorter);
  for (int v : RandomValues(300, 20, 7))
    c.Add(new TsxIntObject(v));
  // The 300 values lie between 0 and 20, so the sort must cope with many equal keys.
  c.Sort();
  for (int i = 1; i < c.Count(); ++i)
    EXPECT_LE(static_cast<TsxIntObject*>(c.GetItem(i - 1))->Value, static_cast<TsxIntObject*>(c.GetItem(i))->Value);
}

TEST(ItemsContainerCollection, TryLockItemsFailsWhileAnotherThreadHoldsTheLock)
{
  TsxTreadSafeItemsContainer c;
  std::promise<void> locked, release;
  std::thread holder([&] {
    c.LockItems();
    locked.set_value();
    release.get_future().wait();
    c.UnlockItems();
  });
  locked.get_future().wait();
  // TryLockItems gives up at once instead of waiting while another thread holds the lock.
  EXPECT_FALSE(c.TryLockItems());
  release.set_value();
  holder.join();
  ASSERT_TRUE(c.TryLockItems());
  EXPECT_TRUE(c.TryLockItems()); // re-entrant for the holder
  c.UnlockItems();
  c.UnlockItems();
}

TEST(UpdLockerCollection, ExtraEndUpdateNeverDrivesTheCounterBelowZero)
{
  TsxUpdLocker locker;
  int begins = 0, ends = 0, afterEnds = 0;
  // OnBeginUpdate fires on every Begin, and OnEndUpdate fires on every End, including the extra
  // one. OnAfterEndUpdate fires only when the count reaches zero and again on the extra End, which
  // gives totals of 2, 3 and 2.
  locker.OnBeginUpdate = [&] { ++begins; };
  locker.OnEndUpdate = [&] { ++ends; };
  locker.OnAfterEndUpdate = [&] { ++afterEnds; };
  locker.BeginUpdate();
  locker.BeginUpdate();
  EXPECT_EQ(locker.UpdateCount(), 2);
  locker.EndUpdate();
  EXPECT_EQ(afterEnds, 0);
  locker.EndUpdate();
  EXPECT_EQ(afterEnds, 1);
  locker.EndUpdate();
  EXPECT_EQ(locker.UpdateCount(), 0);
  EXPECT_FALSE(locker.IsUpdated());
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(afterEnds, 2);
}

TEST(UpdLockerCollection, ContainerRunsItsHooksThroughTheLocker)
{
  TsxRecordingContainer c;
  IsxThreadUpdLock& lock = c;
  lock.BeginUpdate();
  lock.BeginUpdate();
  // The begin hook runs once for each Begin, not only for the outermost one. The after-end hook
  // runs when the outermost bracket closes and again when AfterEndUpdate is called directly.
  EXPECT_EQ(c.BeginHooks, 2);
  EXPECT_EQ(lock.UpdateCount(), 2);
  lock.EndUpdate();
  EXPECT_EQ(c.AfterEndHooks, 0);
  lock.EndUpdate();
  EXPECT_EQ(c.AfterEndHooks, 1);
  EXPECT_FALSE(lock.IsUpdated());
  lock.AfterEndUpdate();
  EXPECT_EQ(c.AfterEndHooks, 2);
  // The update lock is not the items lock.
  std::lock_guard guard(lock.GetUpdateLockObject());
  // The try runs on another thread because the items lock is re-entrant and would succeed
  // trivially on this one. Its success shows that the held update lock and the items lock are
  // separate.
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                bool got = c.TryLockItems();
                if (got)
                  c.UnlockItems();
                return got;
              }).get());
}

TEST(CollectionConcurrency, EightThreadsAddingAndRemovingLeaveAConsistentCount)
{
  TsxRecordingContainer container;
  // Clearing the logging handlers keeps the threads from writing to the shared Log vector. The
  // vector itself is not guarded.
  container.SetOnAfterAddItem(nullptr);
  container.SetBeforeRemoveItem(nullptr);
  container.SetOwnsObjects(true);
  TsxCountingCollection collection;
  std::atomic<int> added{0};

  constexpr int Threads = 8, Rounds = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      std::vector<TsxIntObject*> mine;
      for (int r = 0; r < Rounds; ++r) {
        auto* o = new TsxIntObject(t * Rounds + r);
        container.Add(o);
        mine.push_back(o);
        // Each thread removes its own oldest object, so the removal always finds it. This happens
        // on rounds 2, 5, and so on up to 398, which is 133 = Rounds / 3 removals per thread.
        if (r % 3 == 2) { // remove one of the own items again
          EXPECT_TRUE(container.RemoveItem(mine.front()));
          mine.erase(mine.begin());
        }
        {
          // Holding the items lock makes Add and the Delete of the last entry one step. The
          // deleted entry is therefore the one this thread has just added, and each thread keeps
          // one item per two rounds.
          TsxItemsLockGuard guard(collection);
          collection.Add();
          if (r % 2 == 1)
            collection.Delete(collection.Count() - 1);
        }
        container.BeginUpdate();
        container.EndUpdate();
        added.fetch_add(1);
      }
    });
  for (auto& t : threads)
    t.join();

  EXPECT_EQ(added.load(), Threads * Rounds);
  // Each of the 8 threads keeps 400 - 133 = 267 objects, for 2136 in all.
  EXPECT_EQ(container.Count(), Threads * (Rounds - Rounds / 3));
  // Deletes happen on odd rounds, so 200 items remain per thread and 1600 in all.
  EXPECT_EQ(collection.Count(), Threads * Rounds / 2);
  EXPECT_EQ(container.UpdateCount(), 0);
  for (int i = 0; i < collection.Count(); ++i)
    EXPECT_EQ(collection.At(i)->Index(), i);
}
