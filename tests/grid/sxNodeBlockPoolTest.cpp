// Rows' node blocks come from a pool of large chunks shared by every grid. These tests run
// the pool through what can go wrong: blocks freed and taken again in another order, rows of
// another size, clearing and rebuilding, and grids of different node classes living and
// dying side by side. Every node must keep its value, and the memory must go back.

#include "grid/sxCustomGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxTreeGrid.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using NVT = TsxNodeValueType;

// The value a node at (column, row-tag) is given, so that any mix-up of blocks shows.
double Tagged(int ATag, int ACol)
{
  return ATag * 100.0 + ACol;
}

struct TsxPoolGrid
{
  std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
  TsxCustomGrid* Grid = nullptr;
  std::vector<int> Tags; // per row: the tag its values were written with

  explicit TsxPoolGrid(bool ATree)
  {
    Grid =
      ATree ? TsxCustomGrid::Create<TsxTreeGrid>(Parent.get()) : TsxCustomGrid::Create<TsxCustomGrid>(Parent.get());
  }
  void AddCols(int ACount)
  {
    for (int c = 0; c < ACount; ++c)
      Grid->GetCol(Grid->AddNewCol(nullptr))->SetNodesValueType(NVT::ndvNumeric);
  }
  void AddRows(int ACount, int AFirstTag)
  {
    // AddNewCol on an empty grid brings a first row: give it a tag as well.
    while (static_cast<int>(Tags.size()) < Grid->RowCount())
      Write(static_cast<int>(Tags.size()), -1 - static_cast<int>(Tags.size()));
    for (int i = 0; i < ACount; ++i)
      Write(Grid->AddNewRow(nullptr, nullptr), AFirstTag + i);
  }
  void Write(int ARow, int ATag)
  {
    if (static_cast<int>(Tags.size()) <= ARow)
      Tags.resize(static_cast<std::size_t>(ARow) + 1);
    Tags[static_cast<std::size_t>(ARow)] = ATag;
    TsxCustomRow* row = Grid->GetRow(ARow);
    for (int c = 0; c < row->NodesCount(); ++c)
      row->GetNode(c)->SetValue(Tagged(ATag, c));
  }
  void DeleteEvery(int AStep)
  {
    for (int r = Grid->RowCount() - 1; r >= 0; r -= AStep) {
      ASSERT_TRUE(Grid->DeleteRow(r));
      Tags.erase(Tags.begin() + r);
    }
  }
  // Every crossing holds its node, reachable from row and column, with its row's values.
  void Check() const
  {
    ASSERT_EQ(Grid->RowCount(), static_cast<int>(Tags.size()));
    for (int r = 0; r < Grid->RowCount(); ++r) {
      TsxCustomRow* row = Grid->GetRow(r);
      ASSERT_EQ(row->NodesCount(), Grid->ColCount()) << "row " << r;
      for (int c = 0; c < Grid->ColCount(); ++c) {
        TsxCustomNode* node = row->GetNode(c);
        ASSERT_EQ(Grid->GetCol(c)->GetNode(r), node) << r << "," << c;
        ASSERT_EQ(node->Row(), row);
        ASSERT_EQ(node->ColIndex(), c);
        ASSERT_DOUBLE_EQ(node->Value(), Tagged(Tags[static_cast<std::size_t>(r)], c)) << r << "," << c;
      }
    }
  }
};

TEST(NodeBlockPool, DeletedRowsMakeRoomForNewRowsOfAnySize)
{
  const std::size_t before = TsxNodeBlockPool::Instance().MappedBytes();
  {
    TsxPoolGrid grid(false);
    grid.AddCols(29);
    grid.AddRows(5000, 0);
    grid.Check();
    const std::size_t built = TsxNodeBlockPool::Instance().MappedBytes();
    EXPECT_GT(built, before);
    // Holes all over the chunks, then new rows of the same size take them again.
    grid.DeleteEvery(3);
    grid.AddRows(1700, 10000);
    grid.Check();
    EXPECT_EQ(TsxNodeBlockPool::Instance().MappedBytes(), built) << "freed blocks are taken again";
    // A column added and one deleted: rows keep a block of the old size, nodes beyond it
    // live on their own, and rows made afterwards have blocks of the new size.
    grid.AddCols(1);
    grid.AddRows(10, 20000);
    ASSERT_TRUE(grid.Grid->DeleteCol(0));
    for (int r = 0; r < grid.Grid->RowCount(); ++r)
      grid.Write(r, grid.Tags[static_cast<std::size_t>(r)]);
    grid.AddRows(10, 30000);
    grid.DeleteEvery(2);
    grid.Check();
    // Cleared and rebuilt, first with the shape whose blocks were freed, then another.
    for (const int cols : {29, 5}) {
      grid.Grid->ClearGrid();
      grid.Tags.clear();
      EXPECT_EQ(grid.Grid->RowCount(), 0);
      EXPECT_LE(TsxNodeBlockPool::Instance().MappedBytes(), before + TsxNodeBlockPool::ChunkBytes)
        << "a cleared grid gives its chunks back";
      grid.AddCols(cols);
      grid.AddRows(3000, 40000);
      grid.Check();
    }
  }
  EXPECT_LE(TsxNodeBlockPool::Instance().MappedBytes(), before + TsxNodeBlockPool::ChunkBytes)
    << "a destroyed grid gives its chunks back";
}

TEST(NodeBlockPool, GridsOfDifferentNodesShareChunksAndDieInAnyOrder)
{
  const std::size_t before = TsxNodeBlockPool::Instance().MappedBytes();
  auto plain = std::make_unique<TsxPoolGrid>(false);
  auto tree = std::make_unique<TsxPoolGrid>(true);
  plain->AddCols(7);
  tree->AddCols(7);
  // Interleaved so that both grids' blocks sit in the same chunks.
  for (int i = 0; i < 40; ++i) {
    plain->AddRows(100, i * 1000);
    tree->AddRows(100, i * 1000 + 500);
  }
  plain->DeleteEvery(5);
  tree->DeleteEvery(4);
  plain->Check();
  tree->Check();
  plain.reset();
  tree->AddRows(2000, 90000); // may take the plain grid's old blocks when of one size
  tree->Check();
  auto again = std::make_unique<TsxPoolGrid>(false);
  again->AddCols(3);
  again->AddRows(3000, 70000);
  tree.reset();
  again->Check();
  again->Grid->ClearGrid();
  again->Tags.clear();
  again.reset();
  EXPECT_LE(TsxNodeBlockPool::Instance().MappedBytes(), before + TsxNodeBlockPool::ChunkBytes);
}

// The helper prepares chunks only where the system gives no large pages; its tests ask for
// it on any system.
struct TsxPreparingAhead
{
  TsxPreparingAhead() { TsxNodeBlockPool::SetPrepareAheadAlways(true); }
  ~TsxPreparingAhead() { TsxNodeBlockPool::SetPrepareAheadAlways(false); }
};

// Waits (up to a generous limit) until the helper of an open bulk bracket has AChunks ready.
bool SpareChunksReach(std::size_t AChunks)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (TsxNodeBlockPool::SpareChunks() < AChunks)
    if (std::chrono::steady_clock::now() > until)
      return false;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return true;
}

// Blocks of the largest size, each marked with its number at both ends.
struct TsxMarkedBlocks
{
  static constexpr std::size_t Bytes = TsxNodeBlockPool::MaxBlockBytes;
  std::vector<char*> Blocks;

  void Take(int ACount)
  {
    for (int i = 0; i < ACount; ++i) {
      auto* block = static_cast<char*>(TsxNodeBlockPool::Instance().Allocate(Bytes));
      ASSERT_NE(block, nullptr);
      const int mark = static_cast<int>(Blocks.size());
      std::memcpy(block, &mark, sizeof mark);
      std::memcpy(block + Bytes - sizeof mark, &mark, sizeof mark);
      Blocks.push_back(block);
    }
  }
  void CheckAndRelease()
  {
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      int head = -1, tail = -1;
      std::memcpy(&head, Blocks[i], sizeof head);
      std::memcpy(&tail, Blocks[i] + Bytes - sizeof tail, sizeof tail);
      EXPECT_EQ(head, static_cast<int>(i));
      EXPECT_EQ(tail, static_cast<int>(i));
    }
    for (char* block : Blocks)
      TsxNodeBlockPool::Instance().Release(block, Bytes);
    Blocks.clear();
  }
};

constexpr int BlocksPerChunk = static_cast<int>(TsxNodeBlockPool::ChunkBytes / TsxNodeBlockPool::MaxBlockBytes) - 1;

} // namespace

// While a big build is under way, fresh chunks are prepared ahead of need by a helper; the
// build takes them like any other, and the ones nobody took are given back when the last
// bracket closes, nested or not.
TEST(NodeBlockPool, ABulkBracketPreparesChunksAheadAndGivesBackTheOnesNotTaken)
{
  const TsxPreparingAhead preparing;
  const std::size_t before = TsxNodeBlockPool::Instance().MappedBytes();
  TsxMarkedBlocks blocks;
  TsxNodeBlockPool::BeginBulkGrowth();
  TsxNodeBlockPool::BeginBulkGrowth();
  blocks.Take(BlocksPerChunk * 3); // the helper starts once the build has mapped a few chunks
  ASSERT_TRUE(SpareChunksReach(TsxNodeBlockPool::BulkChunksAhead));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), TsxNodeBlockPool::BulkChunksAhead) << "no more than a few ahead";
  blocks.Take(BlocksPerChunk * 12); // more than were ready: the helper keeps up or the build maps its own
  TsxNodeBlockPool::EndBulkGrowth();
  EXPECT_TRUE(SpareChunksReach(1)) << "an inner bracket closing stops nothing";
  TsxNodeBlockPool::EndBulkGrowth();
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), 0u);
  TsxNodeBlockPool::EndBulkGrowth(); // an end without a begin changes nothing
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), 0u);
  blocks.CheckAndRelease();
  EXPECT_LE(TsxNodeBlockPool::Instance().MappedBytes(), before + TsxNodeBlockPool::ChunkBytes);
}

// Brackets opened and closed by several threads at once, each building in between: every
// block stays whole and nothing prepared is left behind.
TEST(NodeBlockPool, BulkBracketsFromSeveralThreadsLeaveNothingBehind)
{
  const TsxPreparingAhead preparing;
  const std::size_t before = TsxNodeBlockPool::Instance().MappedBytes();
  std::vector<TsxMarkedBlocks> blocks(4);
  std::vector<std::thread> threads;
  for (TsxMarkedBlocks& mine : blocks)
    threads.emplace_back([&mine] {
      for (int round = 0; round < 6; ++round) {
        TsxNodeBlockPool::BeginBulkGrowth();
        mine.Take(BlocksPerChunk * 2 + round);
        TsxNodeBlockPool::EndBulkGrowth();
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), 0u);
  for (TsxMarkedBlocks& mine : blocks)
    mine.CheckAndRelease();
  EXPECT_LE(TsxNodeBlockPool::Instance().MappedBytes(), before + TsxNodeBlockPool::ChunkBytes);
}

// Where the system gives large pages a fresh chunk is a single fault: a bulk bracket
// prepares none ahead, and the build maps its own.
TEST(NodeBlockPool, NothingIsPreparedAheadWhereLargePagesAreGiven)
{
  if (!sxLargeMemory::LargePagesGiven())
    GTEST_SKIP() << "the system gives no large pages";
  TsxMarkedBlocks blocks;
  TsxNodeBlockPool::BeginBulkGrowth();
  blocks.Take(BlocksPerChunk * 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), 0u);
  TsxNodeBlockPool::EndBulkGrowth();
  blocks.CheckAndRelease();
}

// A grid's loading bracket is such a bracket; a grid destroyed before its load ends still
// closes it.
TEST(NodeBlockPool, AGridDestroyedInsideItsLoadClosesTheBulkBracket)
{
  const TsxPreparingAhead preparing;
  auto grid = std::make_unique<TsxPoolGrid>(false);
  grid->AddCols(60);
  grid->Grid->BeginLoading();
  grid->AddRows(4000, 0); // a few chunks of nodes: the helper starts
  EXPECT_TRUE(SpareChunksReach(1));
  grid.reset();
  EXPECT_EQ(TsxNodeBlockPool::SpareChunks(), 0u);
}

// A row's list finds its nodes by their block while they stay in column order; whatever
// breaks the order writes the pointers out, and the list answers the same before and after.
// (Only addresses are compared here: no node is made.)
TEST(NodeBlockPool, ANodeListBySlotsAnswersLikeAListOfPointers)
{
  constexpr std::uint32_t slot = 32;
  alignas(16) static char block[slot * 8];
  auto at = [](int AIndex) { return reinterpret_cast<TsxCustomNode*>(block + AIndex * slot); };
  alignas(16) static char elsewhere[slot];
  auto* foreign = reinterpret_cast<TsxCustomNode*>(elsewhere);

  TsxListOfNodes list;
  list.UseSlots(block, slot);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(list.Add(at(i)), i);
  EXPECT_TRUE(list.ListsBySlots());
  EXPECT_EQ(list.GetNode(3), at(3));
  EXPECT_EQ(list.GetNode(5), nullptr);
  EXPECT_EQ(list.IndexOf(at(4)), 4);
  EXPECT_EQ(list.IndexOf(at(5)), -1) << "a slot not yet listed";
  EXPECT_EQ(list.IndexOf(reinterpret_cast<TsxCustomNode*>(block + 8)), -1) << "inside a slot";
  EXPECT_EQ(list.IndexOf(foreign), -1);
  list.Delete(4);
  EXPECT_TRUE(list.ListsBySlots()) << "the last one goes without breaking the order";
  EXPECT_EQ(list.Count(), 4);

  // A node from elsewhere, then one out of the middle.
  EXPECT_EQ(list.Add(foreign), 4);
  EXPECT_FALSE(list.ListsBySlots());
  EXPECT_TRUE(list.Remove(at(1)));
  const std::vector<TsxCustomNode*> expected{at(0), at(2), at(3), foreign};
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.GetNode(i), expected[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list.IndexOf(expected[static_cast<std::size_t>(i)]), i);
  }

  TsxListOfNodes middle;
  middle.UseSlots(block, slot);
  for (int i = 0; i < 3; ++i)
    middle.Add(at(i));
  middle.Delete(0);
  EXPECT_FALSE(middle.ListsBySlots());
  EXPECT_EQ(middle.GetNode(0), at(1));
  EXPECT_EQ(middle.GetNode(1), at(2));
}
