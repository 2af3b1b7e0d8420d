// Look-ups by identity, by code, by a keyed row index and by position give what a scan over
// every row gives, after every step of a random sequence of adds, deletes, moves between
// parents, identity and code changes, clears and loading brackets; and the row and node
// under a point match the scan at several scroll positions with hidden, collapsed, fixed
// and indented rows and hidden columns.

#include "core/sxAppointments.h"
#include "grid/sxNavigatedGrid.h"
#include "grid/sxRowKeyIndex.h"
#include "grid/sxScrollableGrid.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeRow.h"

#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using FP = TsxNodeContainerFixedPos;

// --- the scans the indexes stand in for -----------------------------------------------------

TsxCustomRow* ScanByID(TsxCustomGrid* AGrid, const QUuid& AID, bool AAnyParent, TsxCustomRow* AParent)
{
  for (int r = AGrid->RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    if (row->ID() == AID && (AAnyParent || row->GetParentRow() == AParent))
      return row;
  }
  return nullptr;
}

TsxCustomRow* ScanByCode(TsxCustomGrid* AGrid, const QByteArray& ACode, TsxCustomRow* AParent)
{
  for (int r = AGrid->RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    if ((!AParent || row->GetParentRow() == AParent) && sxSameCode(row->Appointment(), ACode))
      return row;
  }
  return nullptr;
}

TsxCustomCol* ScanColByCode(TsxCustomGrid* AGrid, const QByteArray& ACode)
{
  for (int c = 0; c < AGrid->ColCount(); ++c)
    if (sxSameCode(AGrid->GetCol(c)->Appointment(), ACode))
      return AGrid->GetCol(c);
  return nullptr;
}

TEST(RowCodeKey, CodesTheComparisonTakesForEqualShareOneKey)
{
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const QByteArray A(1, static_cast<char>(a));
      const QByteArray B(1, static_cast<char>(b));
      ASSERT_EQ(sxSameCode(A, B), sxCodeKey(A) == sxCodeKey(B)) << a << " " << b;
    }
  EXPECT_EQ(sxCodeKey("Month:Acc1"), sxCodeKey("mONTH:aCC1"));
  EXPECT_NE(sxCodeKey("month"), sxCodeKey("month:"));
}

// A tree grid under a random sequence of edits, with a keyed index fed by the test the way
// an operation row would feed its operation's GUID.
class RowIndexSequence : public testing::TestWithParam<unsigned>
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->AddNewCol(nullptr);
    FGrid->AddNewCol(nullptr);
    FKeySlot = FGrid->AddRowKeyIndex([this](const TsxCustomRow* ARow) {
      const auto it = FKeys.find(ARow);
      return it == FKeys.end() ? QUuid() : it->second;
    });
  }
  void TearDown() override { FParent.reset(); }

  TsxTreeRow* RandomRow() { return FGrid->RowCount() == 0 ? nullptr : FGrid->GetTreeRow(Pick(FGrid->RowCount())); }
  int Pick(int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(FRandom); }
  // A GUID from a small pool (so that rows share them), or a fresh one, or the null GUID.
  QUuid SomeID()
  {
    const int k = Pick(10);
    if (k == 0)
      return QUuid();
    if (k < 6 || FPool.empty()) {
      FPool.push_back(QUuid::createUuid());
      return FPool.back();
    }
    return FPool[static_cast<std::size_t>(Pick(static_cast<int>(FPool.size())))];
  }
  QByteArray SomeCode()
  {
    static const char* const codes[] = {"", "acc", "ACC", "Acc:1", "acc:1", "month0", "Month0", "x\xC4", "x\xE4"};
    return codes[Pick(static_cast<int>(std::size(codes)))];
  }
  void SetKey(TsxCustomRow* ARow, const QUuid& AKey)
  {
    const QUuid old = FKeys.count(ARow) ? FKeys[ARow] : QUuid();
    FKeys[ARow] = AKey;
    FGrid->RowKeyChanged(FKeySlot, ARow, old, AKey);
  }

  void Step()
  {
    const int action = Pick(100);
    TsxTreeRow* row = RandomRow();
    if (action < 30 || !row) {
      const TsxAppointment appointment{SomeCode(), QString()};
      TsxCustomRow* parent = Pick(3) == 0 ? RandomRow() : nullptr;
      TsxCustomRow* added = FGrid->GetRow(FGrid->AddNewRow(&appointment, parent));
      if (Pick(2) == 0)
        added->SetID(SomeID());
      if (Pick(2) == 0)
        SetKey(added, SomeID());
    } else if (action < 45) {
      // The row keeps its key until it is gone (the index drops it under that key).
      FGrid->DeleteRow(row->GetIndex());
    } else if (action < 60) {
      row->SetParentRow(Pick(4) == 0 ? nullptr : RandomRow());
    } else if (action < 72) {
      row->SetID(SomeID());
    } else if (action < 84) {
      row->SetAppointment(SomeCode());
    } else if (action < 90) {
      SetKey(row, SomeID());
    } else if (action < 94) {
      // Columns come, go and change their codes.
      const int kind = Pick(3);
      if (kind == 0 || FGrid->ColCount() < 2) {
        const TsxAppointment appointment{SomeCode(), QString()};
        FGrid->AddNewCol(&appointment);
      } else if (kind == 1) {
        FGrid->DeleteCol(Pick(FGrid->ColCount()));
      } else {
        FGrid->GetCol(Pick(FGrid->ColCount()))->SetAppointment(SomeCode());
      }
    } else if (action < 96) {
      FKeys.clear();
      FGrid->ClearGrid();
    } else {
      // A few rows added and changed inside a loading bracket.
      FGrid->BeginUpdate();
      FGrid->BeginLoading();
      for (int i = 0; i < 5; ++i) {
        TsxCustomRow* added = FGrid->GetRow(FGrid->AddNewRow(nullptr, RandomRow()));
        added->SetID(SomeID());
        SetKey(added, SomeID());
        if (TsxTreeRow* other = RandomRow())
          other->SetAppointment(SomeCode());
      }
      FGrid->EndLoading();
      FGrid->EndUpdate();
    }
    // Rows deleted with their parent take their keys along.
    std::map<const TsxCustomRow*, QUuid> listed;
    for (int r = 0; r < FGrid->RowCount(); ++r)
      if (const auto it = FKeys.find(FGrid->GetRow(r)); it != FKeys.end())
        listed.insert(*it);
    FKeys = listed;
  }

  void CheckEveryLookup()
  {
    std::vector<QUuid> ids = FPool;
    ids.push_back(QUuid());
    ids.push_back(QUuid::createUuid()); // absent
    for (int r = 0; r < FGrid->RowCount(); ++r)
      ids.push_back(FGrid->GetRow(r)->ID());
    std::vector<TsxCustomRow*> parents{nullptr};
    for (int i = 0; i < 3 && FGrid->RowCount() > 0; ++i)
      parents.push_back(RandomRow());
    for (const QUuid& id : ids) {
      ASSERT_EQ(FGrid->RowByID(id), ScanByID(FGrid, id, true, nullptr));
      for (TsxCustomRow* parent : parents)
        ASSERT_EQ(FGrid->RowByID(id, parent), ScanByID(FGrid, id, false, parent));
      TsxCustomRow* keyed = nullptr;
      for (int r = FGrid->RowCount() - 1; r >= 0 && !keyed; --r) {
        const auto it = FKeys.find(FGrid->GetRow(r));
        if ((it == FKeys.end() ? QUuid() : it->second) == id)
          keyed = FGrid->GetRow(r);
      }
      ASSERT_EQ(FGrid->RowByKey(FKeySlot, id), keyed);
    }
    for (const QByteArray code : {"", "acc", "aCC", "acc:1", "ACC:1", "month0", "x\xC4", "x\xE4", "none"}) {
      TsxCustomRow* expected = ScanByCode(FGrid, code, nullptr);
      ASSERT_EQ(FGrid->RowByAppointment(code), expected) << code.constData();
      ASSERT_EQ(FGrid->IndexOfRow(code), expected ? expected->GetIndex() : -1);
      TsxCustomCol* col = ScanColByCode(FGrid, code);
      ASSERT_EQ(FGrid->ColByAppointment(code), col) << code.constData();
      ASSERT_EQ(FGrid->IndexOfCol(code), col ? col->GetIndex() : -1);
      for (TsxCustomRow* parent : parents) {
        if (!parent)
          continue;
        ASSERT_EQ(FGrid->RowByAppointment(code, parent), ScanByCode(FGrid, code, parent));
      }
    }
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
  int FKeySlot = -1;
  std::map<const TsxCustomRow*, QUuid> FKeys;
  std::vector<QUuid> FPool;
  std::mt19937 FRandom{GetParam()};
};

TEST_P(RowIndexSequence, EveryLookupAnswersAsTheScanAfterEachStep)
{
  for (int step = 0; step < 400; ++step) {
    Step();
    ASSERT_NO_FATAL_FAILURE(CheckEveryLookup()) << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RowIndexSequence, testing::Values(1u, 7u, 2024u));

TEST(RowIndex, DuplicatesAnswerWithTheLastRowInListOrder)
{
  QWidget parent;
  TsxTreeGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(&parent);
  grid->AddNewCol(nullptr);
  while (grid->RowCount() < 6)
    grid->AddNewRow(nullptr, nullptr);
  const QUuid id = QUuid::createUuid();
  // Given out from the last row to the first: the order of the changes must not matter.
  grid->GetRow(4)->SetID(id);
  grid->GetRow(1)->SetID(id);
  grid->GetRow(2)->SetID(id);
  EXPECT_EQ(grid->RowByID(id), grid->GetRow(4));
  // Columns: the first with the code wins.
  grid->AddNewCol(nullptr);
  grid->AddNewCol(nullptr);
  grid->GetCol(2)->SetAppointment("Plan");
  grid->GetCol(1)->SetAppointment("pLAN");
  EXPECT_EQ(grid->IndexOfCol("PLAN"), 1);
  grid->DeleteCol(1);
  EXPECT_EQ(grid->IndexOfCol("plan"), 1);
  grid->GetRow(4)->SetAppointment("Acc");
  grid->GetRow(2)->SetAppointment("aCC");
  EXPECT_EQ(grid->IndexOfRow("ACC"), 4);
  grid->DeleteRow(4);
  EXPECT_EQ(grid->RowByID(id), grid->GetRow(2));
  EXPECT_EQ(grid->IndexOfRow("acc"), 2);
  grid->GetRow(2)->SetID(QUuid::createUuid());
  EXPECT_EQ(grid->RowByID(id), grid->GetRow(1));
  // A row moved under another keeps its place in the list, and so its rank.
  grid->GetTreeRow(1)->SetParentRow(grid->GetTreeRow(3));
  EXPECT_EQ(grid->RowByID(id), grid->GetRow(1));
  EXPECT_EQ(grid->RowByID(id, grid->GetRow(3)), grid->GetRow(1));
  EXPECT_EQ(grid->RowByID(id, nullptr), nullptr);
  grid->ClearGrid();
  EXPECT_EQ(grid->RowByID(id), nullptr);
  EXPECT_EQ(grid->IndexOfRow("acc"), -1);
  delete grid;
}

TEST(RowIndex, AKeyedIndexMadeLateTakesTheListedRowsAndOutlivesAClear)
{
  QWidget parent;
  TsxTreeGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(&parent);
  grid->AddNewCol(nullptr);
  while (grid->RowCount() < 4)
    grid->AddNewRow(nullptr, nullptr);
  std::map<const TsxCustomRow*, QUuid> keys;
  const QUuid shared = QUuid::createUuid();
  keys[grid->GetRow(1)] = shared;
  keys[grid->GetRow(3)] = shared;
  const int slot = grid->AddRowKeyIndex([&keys](const TsxCustomRow* ARow) {
    const auto it = keys.find(ARow);
    return it == keys.end() ? QUuid() : it->second;
  });
  EXPECT_NE(slot, TsxCustomGrid::RowIDKeySlot);
  EXPECT_EQ(grid->RowByKey(slot, shared), grid->GetRow(3));
  EXPECT_EQ(grid->RowByKey(slot, QUuid()), grid->GetRow(2)); // the null key: the last row without one
  keys.clear();
  grid->ClearGrid();
  EXPECT_EQ(grid->RowByKey(slot, shared), nullptr);
  grid->AddNewCol(nullptr);
  TsxCustomRow* row = grid->GetRow(grid->AddNewRow(nullptr, nullptr));
  keys[row] = shared;
  grid->RowKeyChanged(slot, row, QUuid(), shared);
  EXPECT_EQ(grid->RowByKey(slot, shared), row);
  delete grid;
}

// --- the row and node under a point --------------------------------------------------------

class HitGrid : public TsxScrollableGrid
{
public:
  using TsxScrollableGrid::TsxScrollableGrid;
  TsxCustomRow* ScanRowAtPos(int Y) { return TsxCustomGrid::RowAtPos(Y); }
};

class PlainHitGrid : public TsxNavigatedGrid
{
public:
  using TsxNavigatedGrid::TsxNavigatedGrid;
  TsxCustomRow* ScanRowAtPos(int Y) { return TsxCustomGrid::RowAtPos(Y); }
};

// Some hundred rows of mixed heights and indents under a few parents, some hidden, some
// collapsed away, two fixed at the top and one at the bottom; a hidden column.
template <typename TGrid>
void BuildMixed(TGrid* AGrid, std::mt19937& ARandom)
{
  auto pick = [&](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(ARandom); };
  AGrid->BeginUpdate();
  for (int c = 0; c < 6; ++c)
    AGrid->GetCol(AGrid->AddNewCol(nullptr))->SetWidth(60 + 10 * c);
  AGrid->GetCol(3)->SetVisible(false);
  std::vector<TsxTreeRow*> parents;
  while (AGrid->RowCount() < 300) {
    TsxTreeRow* parent = !parents.empty() && pick(3) > 0
                           ? parents[static_cast<std::size_t>(pick(static_cast<int>(parents.size())))]
                           : nullptr;
    auto* row = dynamic_cast<TsxTreeRow*>(AGrid->GetRow(AGrid->AddNewRow(nullptr, parent)));
    if (pick(8) == 0)
      parents.push_back(row);
    if (pick(3) == 0)
      row->SetHeight(17 + pick(30));
    if (pick(10) == 0)
      row->SetFixedIndentY(pick(40));
    if (pick(15) == 0)
      row->SetVisible(false);
  }
  parents[1]->SetCollapsed(true);
  AGrid->GetRow(0)->SetFixedPosition(FP::nfpFirst);
  AGrid->GetRow(5)->SetFixedPosition(FP::nfpFirst);
  AGrid->GetRow(9)->SetFixedPosition(FP::nfpLast);
  AGrid->EndUpdate();
}

TEST(RowUnderPoint, AnswersAsTheScanAtEveryScrollPosition)
{
  QWidget parent;
  parent.resize(700, 500);
  HitGrid* grid = TsxCustomGrid::Create<HitGrid>(&parent);
  grid->resize(600, 400);
  auto* vert = new QScrollBar(Qt::Vertical, &parent);
  grid->SetVertScroller(vert);
  parent.show();
  std::mt19937 random(5);
  BuildMixed(grid, random);
  grid->RefreshGridState();
  grid->UpdateColAndRowPositions();
  grid->UpdateScrollers(true);
  ASSERT_GT(vert->maximum(), 1000);
  for (const int scroll : {0, 1, 250, 1000, vert->maximum()}) {
    vert->setValue(scroll);
    for (int y = -5; y < grid->height() + 5; ++y)
      ASSERT_EQ(grid->RowAtPos(y), grid->ScanRowAtPos(y)) << "scroll " << scroll << ", y " << y;
  }
  // Changes after the layout: rows that come, go, hide or show are found as the scan finds them.
  grid->GetRow(40)->SetVisible(false);
  grid->DeleteRow(3);
  grid->AddNewRow(nullptr, nullptr);
  for (int y = -5; y < grid->height() + 5; ++y)
    ASSERT_EQ(grid->RowAtPos(y), grid->ScanRowAtPos(y)) << "y " << y;
  grid->UpdateColAndRowPositions();
  for (int y = -5; y < grid->height() + 5; ++y)
    ASSERT_EQ(grid->RowAtPos(y), grid->ScanRowAtPos(y)) << "after layout, y " << y;
  grid->teardown();
}

TEST(NodeUnderPoint, AnswersAsTheScanOverRowsAndColumns)
{
  QWidget parent;
  PlainHitGrid* grid = TsxCustomGrid::Create<PlainHitGrid>(&parent);
  grid->resize(600, 400);
  std::mt19937 random(11);
  BuildMixed(grid, random);
  grid->RefreshGridState();
  grid->UpdateColAndRowPositions();
  for (int y = -3; y < grid->GetGridHeight() + 3; y += 2)
    for (int x = -3; x < grid->GetGridWidth() + 3; x += 7) {
      TsxCustomCol* col = grid->ColAtPos(x);
      TsxCustomRow* row = col ? grid->ScanRowAtPos(y) : nullptr;
      TsxCustomNode* expected = col && row ? row->GetNode(col->GetIndex())->FocusOnNode() : nullptr;
      ASSERT_EQ(grid->NodeAtPos(x, y), expected) << x << ", " << y;
    }
  grid->teardown();
}

} // namespace

// A row made without an ID gets one when first asked: the same one every time, unlike any
// other row's, and found by it. A row given the empty ID keeps it.
TEST(RowIndex, ARowWithoutAGivenIDGetsItsOwnWhenAsked)
{
  QWidget parent;
  TsxTreeGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(&parent);
  grid->AddNewCol(nullptr);
  while (grid->RowCount() < 3)
    grid->AddNewRow(nullptr, nullptr);
  TsxCustomRow* first = grid->GetRow(0);
  TsxCustomRow* second = grid->GetRow(1);
  EXPECT_FALSE(first->HasZeroID());
  const QUuid id = first->ID();
  EXPECT_FALSE(id.isNull());
  EXPECT_EQ(first->ID(), id);
  EXPECT_NE(second->ID(), id);
  EXPECT_EQ(grid->RowByID(id), first);
  EXPECT_EQ(grid->RowByID(second->ID()), second);
  grid->GetRow(2)->SetID(QUuid());
  EXPECT_TRUE(grid->GetRow(2)->HasZeroID());
  EXPECT_TRUE(grid->GetRow(2)->ID().isNull());
  first->SetID(second->ID());
  EXPECT_EQ(grid->RowByID(id), nullptr);
  EXPECT_EQ(grid->RowByID(second->ID()), second) << "the last row in list order wins";
}
