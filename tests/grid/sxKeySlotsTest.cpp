// The key table under the row indexes answers as a plain map after every step of a random
// sequence of filings, refused second filings, removals and clears, with keys chosen from a
// small pool so that probes run into each other and removals move entries up.

#include "grid/sxRowKeyIndex.h"

#include <QByteArray>
#include <QUuid>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

struct TsxItem
{
  int Tag = 0;
};

template <typename TKey>
void RunSequence(const std::vector<TKey>& APool, unsigned ASeed)
{
  std::mt19937 random(ASeed);
  std::vector<TsxItem> items(64);
  TsxKeySlots<TKey, TsxItem> table;
  std::map<TKey, TsxItem*> expected;
  for (int step = 0; step < 3000; ++step) {
    const TKey& key = APool[random() % APool.size()];
    TsxItem* item = &items[random() % items.size()];
    switch (random() % 10) {
    case 0:
      if (random() % 20 == 0) {
        table.Clear();
        expected.clear();
      }
      break;
    case 1:
    case 2:
    case 3: {
      const bool had = expected.count(key) != 0;
      ASSERT_EQ(table.Remove(key), had) << "step " << step;
      expected.erase(key);
      break;
    }
    default: {
      TsxItem* before = expected.count(key) ? expected[key] : nullptr;
      ASSERT_EQ(table.Emplace(key, item), before) << "step " << step;
      if (!before)
        expected[key] = item;
    }
    }
    ASSERT_EQ(table.Size(), static_cast<int>(expected.size())) << "step " << step;
    for (const TKey& probe : APool) {
      const auto it = expected.find(probe);
      ASSERT_EQ(table.Value(probe), it == expected.end() ? nullptr : it->second) << "step " << step;
    }
    int visited = 0;
    table.ForEach([&](const TKey& AKey, TsxItem* AItem) {
      ++visited;
      EXPECT_EQ(expected[AKey], AItem);
    });
    ASSERT_EQ(visited, static_cast<int>(expected.size()));
  }
}

TEST(KeySlots, AnswersAsAMapAfterEveryStepWithGuidKeys)
{
  std::vector<QUuid> pool;
  for (int i = 0; i < 200; ++i)
    pool.push_back(QUuid::createUuid());
  for (unsigned seed : {1u, 7u, 2024u})
    ASSERT_NO_FATAL_FAILURE(RunSequence(pool, seed)) << "seed " << seed;
}

TEST(KeySlots, AnswersAsAMapAfterEveryStepWithCodeKeys)
{
  std::vector<QByteArray> pool;
  for (int i = 0; i < 60; ++i)
    pool.push_back("code" + QByteArray::number(i));
  for (unsigned seed : {3u, 11u})
    ASSERT_NO_FATAL_FAILURE(RunSequence(pool, seed)) << "seed " << seed;
}

// A table past the size that takes large pages grows, answers, shrinks by removals and is
// cleared and filled again like a small one (and gives its memory back: AddressSanitizer).
TEST(KeySlots, ALargeTableAnswersLikeASmallOne)
{
  constexpr int Count = 200000; // entries of 24 bytes: the table passes 2 MB twice
  std::vector<QUuid> keys;
  keys.reserve(Count);
  for (int i = 0; i < Count; ++i)
    keys.push_back(QUuid::createUuid());
  std::vector<TsxItem> items(Count);
  TsxKeySlots<QUuid, TsxItem> table;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < Count; ++i)
      ASSERT_EQ(table.Emplace(keys[static_cast<std::size_t>(i)], &items[static_cast<std::size_t>(i)]), nullptr);
    ASSERT_EQ(table.Size(), Count);
    for (int i = 0; i < Count; i += 2)
      ASSERT_TRUE(table.Remove(keys[static_cast<std::size_t>(i)]));
    for (int i = 0; i < Count; ++i)
      ASSERT_EQ(table.Value(keys[static_cast<std::size_t>(i)]), i % 2 ? &items[static_cast<std::size_t>(i)] : nullptr)
        << "entry " << i;
    table.Clear();
    ASSERT_TRUE(table.IsEmpty());
  }
}

// The table that reads the keys back from its items answers as the map as well, each item
// holding the key it is filed under, with items taken out from under their old key after the
// key changed (as a row whose GUID was just rewritten), and a removal naming another item of
// the key refused. The large variant passes the size that takes large pages.
struct TsxKeyedItem
{
  QUuid Key;
  bool Filed = false;
};

// AClearEvery: a clear comes on one step in that many on average (0: never).
void RunItemSequence(int AKeys, int AItems, int ASteps, unsigned ASeed, int AClearEvery, int* ALargest = nullptr)
{
  std::mt19937 random(ASeed);
  std::vector<QUuid> pool;
  for (int i = 0; i < AKeys; ++i)
    pool.push_back(QUuid::createUuid());
  std::vector<TsxKeyedItem> items(static_cast<std::size_t>(AItems));
  const TsxItemSlots<QUuid, TsxKeyedItem>::TsxKeyOf keyOf = [](const TsxKeyedItem* AItem) { return AItem->Key; };
  TsxItemSlots<QUuid, TsxKeyedItem> table;
  table.SetKeyOf(&keyOf);
  std::map<QUuid, TsxKeyedItem*> expected;
  for (int step = 0; step < ASteps; ++step) {
    TsxKeyedItem* item = &items[random() % items.size()];
    const QUuid& key = pool[random() % pool.size()];
    switch (random() % 10) {
    case 0:
      if (AClearEvery > 0 && random() % static_cast<unsigned>(AClearEvery / 10 + 1) == 0) {
        table.Clear();
        expected.clear();
        for (TsxKeyedItem& each : items)
          each.Filed = false;
      }
      break;
    case 1:
    case 2:
    case 3:
      if (item->Filed) {
        const QUuid filedUnder = item->Key;
        if (random() % 2)
          item->Key = QUuid::createUuid(); // the key changed before the index heard of it
        ASSERT_TRUE(table.Remove(filedUnder, item)) << "step " << step;
        expected.erase(filedUnder);
        item->Filed = false;
      } else if (expected.count(key) != 0) {
        // Another item is filed under the key: this one is not taken out in its place.
        ASSERT_FALSE(table.Remove(key, item)) << "step " << step;
      }
      break;
    default:
      if (!item->Filed) {
        item->Key = key;
        const auto it = expected.find(key);
        ASSERT_EQ(table.Emplace(key, item), it == expected.end() ? nullptr : it->second) << "step " << step;
        if (it == expected.end()) {
          expected[key] = item;
          item->Filed = true;
        }
      }
    }
    ASSERT_EQ(table.Size(), static_cast<int>(expected.size())) << "step " << step;
    if (ALargest)
      *ALargest = std::max(*ALargest, table.Size());
    if (step % (ASteps / 10 + 1) == 0 || ASteps <= 5000)
      for (const QUuid& probe : pool) {
        const auto it = expected.find(probe);
        ASSERT_EQ(table.Value(probe), it == expected.end() ? nullptr : it->second) << "step " << step;
      }
  }
}

TEST(ItemSlots, AnswersAsAMapAfterEveryStepAndLetsARowGoFromUnderItsOldKey)
{
  for (unsigned seed : {1u, 7u, 2024u})
    ASSERT_NO_FATAL_FAILURE(RunItemSequence(200, 64, 3000, seed, 500)) << "seed " << seed;
}

TEST(ItemSlots, ALargeTableAnswersLikeASmallOne)
{
  // Over 100,000 items filed at once: the array of 8-byte entries passes 2 MB.
  int largest = 0;
  ASSERT_NO_FATAL_FAILURE(RunItemSequence(300000, 300000, 900000, 5u, 0, &largest));
  EXPECT_GT(largest, 98304); // three quarters of 131,072 entries: the table grew to 262,144
}

} // namespace
