// The key table under the row indexes answers as a plain map after every step of a random
// sequence of filings, refused second filings, removals and clears, with keys chosen from a
// small pool so that probes run into each other and removals move entries up.

#include "grid/sxRowKeyIndex.h"

#include <QByteArray>
#include <QUuid>
#include <gtest/gtest.h>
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

} // namespace
