// The tree grid: parents and children, levels, hiding under collapsed rows, appointment
// paths, expand buttons, group sums following moves, and removal of rows.

#include "grid/sxTreeGrid.h"
#include "grid/sxTreeNode.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

class TreeFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->resize(300, 200);
    const TsxAppointment title{"title", QStringLiteral("Название")};
    FGrid->AddNewCol(&title); // with the first (blank) row
    FGrid->AddNewCol(nullptr);
    FGrid->AddNewCol(nullptr);
    FGrid->GetCol(1)->SetNodesValueType(NVT::ndvNumeric);
    FGrid->GetCol(2)->SetNodesValueType(NVT::ndvNumeric);
  }
  void TearDown() override { FParent.reset(); }

  TsxTreeRow* Add(const char* ACode, TsxTreeRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return FGrid->GetTreeRow(FGrid->AddNewRow(&appointment, AParent));
  }
  double Value(TsxTreeRow* ARow, int ACol) { return ARow->GetNode(ACol)->Value(); }
  bool AllValid()
  {
    for (int r = 0; r < FGrid->RowCount(); ++r)
      if (!FGrid->GetTreeRow(r)->valid())
        return false;
    return true;
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
};

TEST_F(TreeFixture, ParentChildrenLevelAndIndent)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B", a);
  TsxTreeRow* c = Add("C", b);
  EXPECT_EQ(b->ParentRow(), a);
  EXPECT_EQ(a->ChildRowsCount(), 1);
  EXPECT_EQ(a->ChildRowsDeepCount(), 2);
  EXPECT_EQ(a->Level(), 1);
  EXPECT_EQ(c->Level(), 3);
  EXPECT_EQ(c->RowIndent(), a->RowIndent() + 24);
  EXPECT_EQ(c->TopmostParentRow(), a);
  EXPECT_TRUE(c->BelongsToRow(a));
  EXPECT_FALSE(a->BelongsToRow(c));
  EXPECT_TRUE(a->NodesType().Contains(TsxNodeTypes::ndtGroupNode));
  EXPECT_FALSE(c->NodesType().Contains(TsxNodeTypes::ndtGroupNode));
  // Font sizes of rows with children follow their level.
  EXPECT_EQ(a->FontSize(), 12);
  EXPECT_EQ(b->FontSize(), 9);
  EXPECT_EQ(c->FontSize(), 8);
  // A row never moves into its own branch, nor under itself.
  a->SetParentRow(c);
  a->SetParentRow(a);
  EXPECT_EQ(a->ParentRow(), nullptr);
  EXPECT_TRUE(AllValid());
}

struct PathCase
{
  const char* Name;
  const char* Parent; // null: a top-level row
  const char* Own;
  const char* Path;
};

class InheritedAppointmentsTest : public TreeFixture, public testing::WithParamInterface<PathCase>
{};

TEST_P(InheritedAppointmentsTest, PathJoinsCodesOnce)
{
  TsxTreeRow* parent = GetParam().Parent ? Add(GetParam().Parent) : nullptr;
  TsxTreeRow* row = Add(GetParam().Own, parent);
  EXPECT_EQ(row->InheritedAppointments(), QByteArray(GetParam().Path));
}

INSTANTIATE_TEST_SUITE_P(Cases, InheritedAppointmentsTest,
                         testing::Values(PathCase{"TopLevel", nullptr, "A", "A"}, PathCase{"Child", "A", "B", "A:B"},
                                         PathCase{"CompoundCode", "A", "A:B", "A:B"},
                                         PathCase{"CompoundOtherCase", "a", "A:B", "A:B"}),
                         [](const testing::TestParamInfo<PathCase>& I) { return std::string(I.param.Name); });

TEST_F(TreeFixture, CollapsedAncestorHidesTheWholeBranch)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B", a);
  TsxTreeRow* c = Add("C", b);
  EXPECT_FALSE(c->IsHidden());
  a->SetCollapsed(true);
  EXPECT_FALSE(b->Collapsed());
  EXPECT_TRUE(b->IsHidden());
  EXPECT_TRUE(c->IsHidden()); // grandchild of a collapsed row, parent expanded
  FGrid->ExpandTillTop(c->GetIndex());
  EXPECT_FALSE(a->Collapsed());
  EXPECT_FALSE(c->IsHidden());
}

TEST_F(TreeFixture, ExpandToLevelCollapsesThatLevelAndKeepsDeeperStates)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B", a);
  Add("C", b);
  TsxTreeRow* d = Add("D");
  b->SetCollapsed(true);
  FGrid->ExpandToLevel(1);
  EXPECT_TRUE(a->Collapsed());
  EXPECT_TRUE(d->Collapsed());
  EXPECT_TRUE(b->Collapsed()); // deeper rows keep their state
  b->SetCollapsed(false);
  FGrid->ExpandToLevel(2);
  EXPECT_FALSE(a->Collapsed());
  EXPECT_TRUE(b->Collapsed());
}

TEST_F(TreeFixture, ExpandButtonFollowsTheChildren)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B");
  TsxTreeRow* child = Add("X", a);
  TsxCustomNode* aFirst = a->GetNode(0);
  TsxCustomNode* bFirst = b->GetNode(0);
  ASSERT_TRUE(aFirst->HasButton(VB::nbnExpand));
  EXPECT_EQ(aFirst->GetButtonStates(VB::nbnExpand), VBS::nbsOn);
  b->SetCollapsed(true);
  int removed = 0, inserted = 0;
  a->SetOnChildRowRemoved([&](TsxTreeRow* R) { removed += R == child; });
  b->SetOnChildRowInserted([&](TsxTreeRow* R) { inserted += R == child; });
  // Moving the last child out removes the button; the new parent gets it, collapsed.
  child->SetParentRow(b);
  EXPECT_FALSE(aFirst->HasButton(VB::nbnExpand));
  ASSERT_TRUE(bFirst->HasButton(VB::nbnExpand));
  EXPECT_EQ(bFirst->GetButtonStates(VB::nbnExpand), VBS::nbsOff);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(inserted, 1);
  b->SetCollapsed(false);
  EXPECT_EQ(bFirst->GetButtonStates(VB::nbnExpand), VBS::nbsOn);
  EXPECT_TRUE(AllValid());
}

TEST_F(TreeFixture, MovingABranchResetsTheTopmostAncestorOfEveryRowInIt)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B", a);
  TsxTreeRow* c = Add("C", b);
  TsxTreeRow* d = Add("D", c);
  TsxTreeRow* other = Add("O");
  ASSERT_EQ(d->TopmostParentRow(), a);
  ASSERT_EQ(c->TopmostParentRow(), a);
  b->SetParentRow(other);
  EXPECT_EQ(b->TopmostParentRow(), other);
  EXPECT_EQ(c->TopmostParentRow(), other);
  EXPECT_EQ(d->TopmostParentRow(), other);
  EXPECT_TRUE(d->BelongsToRow(other));
  EXPECT_FALSE(d->BelongsToRow(a));
  EXPECT_TRUE(AllValid());
}

// The number of rows in a branch is kept as rows come, move and go; after every step of a
// seeded sequence it equals a count of the branch.
TEST_F(TreeFixture, BranchCountsFollowEveryAddMoveAndDelete)
{
  std::mt19937 random(2024);
  const std::function<int(TsxTreeRow*)> recount = [&](TsxTreeRow* ARow) {
    int result = 0;
    for (int i = 0; i < ARow->ChildRowsCount(); ++i)
      result += 1 + recount(ARow->ChildRow(i));
    return result;
  };
  for (int step = 0; step < 400; ++step) {
    const int rows = FGrid->RowCount();
    auto anyRow = [&] { return rows > 0 ? FGrid->GetTreeRow(static_cast<int>(random() % rows)) : nullptr; };
    switch (rows < 3 ? 0 : random() % 4) {
    case 0:
    case 1: Add("R", random() % 4 ? anyRow() : nullptr); break;
    case 2:
      anyRow()->SetParentRow(random() % 5 ? anyRow() : nullptr); // into its own branch: refused
      break;
    default: FGrid->DeleteRow(static_cast<int>(random() % rows));
    }
    for (int r = 0; r < FGrid->RowCount(); ++r) {
      TsxTreeRow* row = FGrid->GetTreeRow(r);
      ASSERT_EQ(row->ChildRowsDeepCount(), recount(row)) << "step " << step << ", row " << r;
    }
  }
  EXPECT_TRUE(AllValid());
}

TEST_F(TreeFixture, GroupSumsFollowTheTreeWhenRowsMove)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B");
  TsxTreeRow* x = Add("X", a);
  TsxTreeRow* y = Add("Y", a);
  x->GetNode(1)->SetValue(10);
  y->GetNode(1)->SetValue(5);
  EXPECT_EQ(a->GetNode(1)->CalcType(), NCT::ndcGroupSummary);
  EXPECT_DOUBLE_EQ(Value(a, 1), 15);
  EXPECT_EQ(a->GetNode(0)->CalcType(), NCT::ndcNone); // the title column is never summed
  y->SetParentRow(b);
  EXPECT_DOUBLE_EQ(Value(a, 1), 10);
  EXPECT_DOUBLE_EQ(Value(b, 1), 5);
  y->GetNode(1)->SetValue(7);
  EXPECT_DOUBLE_EQ(Value(b, 1), 7);
  EXPECT_DOUBLE_EQ(Value(a, 1), 10);
}

// A row whose summing node stands for something else than its children's sum (the month row
// of the operations list shows the month's saldo) says so: its children neither join that node
// nor take from it what was registered there, as they come, move and go.
class TsxOwnFiguresRow : public TsxTreeRow
{
public:
  bool TakesGroupSummandsAt(const TsxCustomNode*) const override { return false; }
};

TEST_F(TreeFixture, ARowThatTakesNoGroupSummandsKeepsWhatWasRegisteredAtIt)
{
  TsxTreeRow* source = Add("S");
  source->GetNode(1)->SetValue(-40);
  auto* own = FGrid->GetTreeRow(FGrid->AddNewCustomRow(&sxNewRow<TsxOwnFiguresRow>, nullptr, nullptr));
  ASSERT_NE(own, nullptr);
  source->GetNode(1)->RegisterAtSummaryNode(own->GetNode(1), TsxValueAggregation::vaAdd, false);
  ASSERT_EQ(own->GetNode(1)->CalcType(), NCT::ndcCustomSummary);
  TsxTreeRow* child = Add("X", own);
  child->GetNode(1)->SetValue(10);
  EXPECT_EQ(own->GetNode(1)->CalcType(), NCT::ndcCustomSummary);
  EXPECT_DOUBLE_EQ(Value(own, 1), -40);
  TsxTreeRow* other = Add("Y");
  child->SetParentRow(other);
  EXPECT_DOUBLE_EQ(Value(other, 1), 10);
  child->SetParentRow(own);
  source->GetNode(1)->SetValue(-50);
  EXPECT_DOUBLE_EQ(Value(own, 1), -50);
  // A column whose node sums nothing registered still sums the children.
  child->GetNode(2)->SetValue(3);
  EXPECT_DOUBLE_EQ(Value(own, 2), 3);
  EXPECT_TRUE(AllValid());
}

TEST_F(TreeFixture, DeletingARowTakesItOutOfTheTotalsAndOrphansNoChild)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B", a);
  TsxTreeRow* c = Add("C", b);
  TsxTreeRow* x = Add("X", a);
  c->GetNode(1)->SetValue(4);
  x->GetNode(1)->SetValue(6);
  EXPECT_DOUBLE_EQ(Value(a, 1), 10);
  int removed = 0;
  a->SetOnChildRowRemoved([&](TsxTreeRow*) { ++removed; });
  ASSERT_TRUE(FGrid->DeleteRow(x->GetIndex()));
  EXPECT_EQ(removed, 1);
  EXPECT_DOUBLE_EQ(Value(a, 1), 4);
  // The middle row goes: its child stays in the grid as a top-level row.
  ASSERT_TRUE(FGrid->DeleteRow(b->GetIndex()));
  EXPECT_EQ(c->ParentRow(), nullptr);
  EXPECT_EQ(c->Level(), 1);
  EXPECT_EQ(c->TopmostParentRow(), c);
  EXPECT_DOUBLE_EQ(Value(a, 1), 0);
  EXPECT_EQ(a->ChildRowsCount(), 0);
  EXPECT_TRUE(AllValid());
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->RowCount(), 0);
}

// Rows and columns that accumulate into others: a target that goes is taken out of every
// list that holds it, and a source that goes leaves its target's total.
TEST_F(TreeFixture, AnAccumulationTargetThatGoesLeavesNoRowOrColumnPointingAtIt)
{
  TsxTreeRow* a = Add("A");
  TsxTreeRow* b = Add("B");
  TsxTreeRow* total = Add("T");
  a->GetNode(1)->SetValue(5);
  b->GetNode(1)->SetValue(7);
  // Deleting rows while no row accumulates anywhere.
  ASSERT_TRUE(FGrid->DeleteRow(Add("spare")->GetIndex()));
  ASSERT_TRUE(a->AccumulateValuesAt(total, TsxValueAggregation::vaAdd, true));
  ASSERT_TRUE(b->AccumulateValuesAt(total, TsxValueAggregation::vaAdd, true));
  EXPECT_DOUBLE_EQ(Value(total, 1), 12);
  ASSERT_TRUE(FGrid->DeleteRow(b->GetIndex())); // a source goes
  EXPECT_DOUBLE_EQ(Value(total, 1), 5);
  ASSERT_TRUE(FGrid->DeleteRow(total->GetIndex())); // the target goes
  EXPECT_EQ(a->ValueAccumulationTargetsCount(), 0);
  a->GetNode(1)->SetValue(6); // would reach the deleted row if it were still listed
  EXPECT_DOUBLE_EQ(Value(a, 1), 6);

  // Columns the same way.
  const int extra = FGrid->AddNewCol(nullptr);
  FGrid->GetCol(extra)->SetNodesValueType(NVT::ndvNumeric);
  ASSERT_TRUE(FGrid->GetCol(1)->AccumulateValuesAt(FGrid->GetCol(extra), TsxValueAggregation::vaAdd, true));
  EXPECT_DOUBLE_EQ(a->GetNode(extra)->Value(), 6);
  ASSERT_TRUE(FGrid->DeleteCol(extra));
  EXPECT_EQ(FGrid->GetCol(1)->ValueAccumulationTargetsCount(), 0);
  a->GetNode(1)->SetValue(8);
  EXPECT_DOUBLE_EQ(Value(a, 1), 8);
}

// A row added after its columns were linked sums into the target column whichever side of
// the source it lies on (a total to the right of its periods once stayed 0).
TEST_F(TreeFixture, RowsAddedLaterSumIntoColumnsOnEitherSide)
{
  ASSERT_TRUE(FGrid->GetCol(1)->AccumulateValuesAt(FGrid->GetCol(2), TsxValueAggregation::vaAdd, true));
  const int extra = FGrid->AddNewCol(nullptr);
  FGrid->GetCol(extra)->SetNodesValueType(NVT::ndvNumeric);
  ASSERT_TRUE(FGrid->GetCol(extra)->AccumulateValuesAt(FGrid->GetCol(1), TsxValueAggregation::vaAdd, true));
  TsxTreeRow* row = Add("R");
  row->GetNode(extra)->SetValue(3);
  EXPECT_DOUBLE_EQ(Value(row, 1), 3);
  EXPECT_DOUBLE_EQ(Value(row, 2), 3);
}

TEST_F(TreeFixture, DeletingOneOfManyChildrenKeepsTheGroupTotalsRight)
{
  // A long group: its summand lists are long, and the child that goes may sit anywhere.
  TsxTreeRow* group = Add("G");
  std::vector<TsxTreeRow*> children;
  double total = 0;
  for (int i = 0; i < 300; ++i) {
    children.push_back(Add("C", group));
    children.back()->GetNode(1)->SetValue(i + 1);
    children.back()->GetNode(2)->SetValue(1);
    total += i + 1;
  }
  EXPECT_DOUBLE_EQ(Value(group, 1), total);
  for (const int at : {0, 150, 297}) { // first, middle, last of the remaining
    TsxTreeRow* child = children[static_cast<std::size_t>(at)];
    total -= child->GetNode(1)->Value();
    children.erase(children.begin() + at);
    ASSERT_TRUE(FGrid->DeleteRow(child->GetIndex()));
    EXPECT_DOUBLE_EQ(Value(group, 1), total) << "after deleting child " << at;
  }
  EXPECT_DOUBLE_EQ(Value(group, 2), 297);
  auto* node = static_cast<TsxTreeNode*>(group->GetNode(1));
  EXPECT_EQ(node->NodesToSum()->Count(), 297);
  EXPECT_EQ(node->NodesToSum_Add()->Count(), 297);
  EXPECT_TRUE(node->Formula()->valid());
  // A remaining child still counts once.
  children[10]->GetNode(1)->SetValue(children[10]->GetNode(1)->Value() + 1000);
  EXPECT_DOUBLE_EQ(Value(group, 1), total + 1000);
  EXPECT_EQ(group->ChildRowsCount(), 297);
  EXPECT_TRUE(AllValid());
}

} // namespace

namespace {

// A node summed only into its parent row holds no formula; when it needs one (a second
// summary, summands of its own, a handler, a listing) and gives it up again, every total
// reads as before at each step.
TEST_F(TreeFixture, AGroupSummandReadsTheSameThroughEveryChangeOfItsLinks)
{
  TsxTreeRow* group = Add("group");
  TsxTreeRow* a = Add("a", group);
  TsxTreeRow* b = Add("b", group);
  TsxTreeRow* other = Add("other");
  auto* node = static_cast<TsxTreeNode*>(a->GetNode(1));
  auto* total = static_cast<TsxTreeNode*>(group->GetNode(1));
  auto* second = static_cast<TsxTreeNode*>(other->GetNode(1));
  node->SetValue(5);
  b->GetNode(1)->SetValue(7);
  EXPECT_TRUE(node->GroupLinked());
  EXPECT_FALSE(node->HasFormula());
  EXPECT_EQ(Value(group, 1), 12);

  struct TsxStep
  {
    const char* Name;
    std::function<void()> Do;
    double Group, Other;
  };
  TsxTreeRow* child = nullptr;
  const std::vector<TsxStep> steps = {
    {"a second summary", [&] { node->RegisterAtSummaryNode(second, TsxValueAggregation::vaAdd, false); }, 12, 5},
    {"the value changes under two summaries", [&] { node->SetValue(6); }, 13, 6},
    {"the second summary let go", [&] { node->UnRegisterFromSummaryNode(second, false); }, 13, 0},
    {"a value handler", [&] { node->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2 + 1; }); }, 20, 0},
    {"the handler gone", [&] { node->SetOnGetValue(nullptr); }, 13, 0},
    {"a multiplier of its own",
     [&] {
       second->SetValue(3);
       second->RegisterAtSummaryNode(node, TsxValueAggregation::vaMultiplier, false);
     },
     7, 3},
    {"the multiplier gone", [&] { node->UnRegisterNodeToSum(second); }, 13, 3},
    {"a child row: summand and summary at once",
     [&] {
       child = Add("child", a);
       child->GetNode(1)->SetValue(4);
     },
     11, 3},
    {"the child deleted", [&] { FGrid->DeleteRow(FGrid->RowIndexOf(child)); }, 13, 3},
    {"the group's lists asked for", [&] { EXPECT_EQ(total->NodesToSum()->Count(), 2); }, 13, 3},
  };
  for (const TsxStep& step : steps) {
    step.Do();
    EXPECT_EQ(Value(group, 1), step.Group) << step.Name;
    EXPECT_EQ(Value(other, 1), step.Other) << step.Name;
    EXPECT_TRUE(AllValid()) << step.Name;
  }
}

// A group row with a thousand children that goes leaves them whole, as top rows that no
// longer count anywhere, and its own parent's total without them.
TEST_F(TreeFixture, DeletingAGroupOfAThousandSummandsLeavesTheChildrenWhole)
{
  TsxTreeRow* top = Add("top");
  TsxTreeRow* group = Add("group", top);
  std::vector<TsxTreeRow*> children;
  for (int i = 1; i <= 1000; ++i) {
    children.push_back(Add("child", group));
    children.back()->GetNode(1)->SetValue(i);
  }
  EXPECT_EQ(Value(top, 1), 500500);
  ASSERT_TRUE(FGrid->DeleteRow(FGrid->RowIndexOf(group)));
  EXPECT_EQ(Value(top, 1), 0);
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto* node = static_cast<TsxTreeNode*>(children[i]->GetNode(1));
    ASSERT_EQ(children[i]->ParentRow(), nullptr);
    EXPECT_FALSE(node->HasSummaryNodes());
    EXPECT_EQ(node->Value(), static_cast<double>(i + 1));
  }
  // A child written to afterwards reaches nobody.
  children.front()->GetNode(1)->SetValue(100);
  EXPECT_EQ(Value(top, 1), 0);
  EXPECT_TRUE(AllValid());
}

// Many rows moved in one pass end as the same moves one by one leave them: the same children
// in the same order, the same counts and the same totals, also for totals read (and kept)
// before the moves, a row moved twice, a move into the row's own branch (refused) and rows
// leaving several parents.
TEST_F(TreeFixture, RowsMovedInOnePassEndAsRowsMovedOneByOne)
{
  // Two grids built alike: one takes the moves one by one, the other in one pass.
  const auto makeGrid = [](QWidget* AParent) {
    auto* grid = TsxCustomGrid::Create<TsxTreeGrid>(AParent);
    const TsxAppointment title{"title", QStringLiteral("Название")};
    grid->AddNewCol(&title);
    grid->AddNewCol(nullptr);
    grid->AddNewCol(nullptr);
    grid->GetCol(1)->SetNodesValueType(NVT::ndvNumeric);
    grid->GetCol(2)->SetNodesValueType(NVT::ndvNumeric);
    return grid;
  };
  const TsxAppointment code{"R", QStringLiteral("R")};
  for (const unsigned seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(seed);
    QWidget owner;
    TsxTreeGrid* first = makeGrid(&owner);
    TsxTreeGrid* other = makeGrid(&owner);
    std::mt19937 random(seed);
    std::vector<TsxTreeRow*> one, batch;
    for (int i = 0; i < 60; ++i) {
      const int parent = i < 4 ? -1 : static_cast<int>(random() % static_cast<unsigned>(i));
      one.push_back(first->GetTreeRow(first->AddNewRow(&code, parent < 0 ? nullptr : one[static_cast<std::size_t>(parent)])));
      batch.push_back(other->GetTreeRow(other->AddNewRow(&code, parent < 0 ? nullptr : batch[static_cast<std::size_t>(parent)])));
      const double value = static_cast<double>(random() % 100);
      one.back()->GetNode(1)->SetValue(value);
      batch.back()->GetNode(1)->SetValue(value);
      batch.back()->GetNode(2)->SetValue(value * 2);
      one.back()->GetNode(2)->SetValue(value * 2);
    }
    // Totals read before the moves: what the summaries keep must not outlive them.
    for (std::size_t i = 0; i < one.size(); ++i)
      ASSERT_EQ(one[i]->GetNode(1)->Value(), batch[i]->GetNode(1)->Value());
    std::vector<std::pair<TsxTreeRow*, TsxTreeRow*>> moves;
    for (int m = 0; m < 80; ++m) {
      const auto row = static_cast<std::size_t>(random() % one.size());
      const int to = random() % 6 ? static_cast<int>(random() % one.size()) : -1;
      one[row]->SetParentRow(to < 0 ? nullptr : one[static_cast<std::size_t>(to)]);
      moves.emplace_back(batch[row], to < 0 ? nullptr : batch[static_cast<std::size_t>(to)]);
    }
    TsxTreeRow::SetParentRows(moves);
    for (std::size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(one[i]->ChildRowsCount(), batch[i]->ChildRowsCount());
      for (int k = 0; k < one[i]->ChildRowsCount(); ++k)
        EXPECT_EQ(first->RowIndexOf(one[i]->ChildRow(k)), other->RowIndexOf(batch[i]->ChildRow(k)));
      EXPECT_EQ(one[i]->ChildRowsDeepCount(), batch[i]->ChildRowsDeepCount());
      EXPECT_EQ(one[i]->GetNode(1)->Value(), batch[i]->GetNode(1)->Value());
      EXPECT_EQ(one[i]->GetNode(2)->Value(), batch[i]->GetNode(2)->Value());
      EXPECT_TRUE(batch[i]->valid());
    }
    // And the totals follow later edits alike.
    one[10]->GetNode(1)->SetValue(1000);
    batch[10]->GetNode(1)->SetValue(1000);
    for (std::size_t i = 0; i < one.size(); ++i)
      EXPECT_EQ(one[i]->GetNode(1)->Value(), batch[i]->GetNode(1)->Value()) << i;
  }
}

} // namespace

namespace {

// A column's buttons show on every node of its data rows without a record per node; a node
// that differs keeps its own, and header rows show none of the column's.
TEST_F(TreeFixture, AColumnsButtonsShowOnItsDataRowsWithoutARecordPerNode)
{
  TsxTreeRow* header = Add("header");
  header->SetIsHeader(true);
  TsxTreeRow* a = Add("a");
  TsxTreeRow* b = Add("b");
  TsxCustomCol* col = FGrid->GetCol(2);
  col->SetNodesButtons(TsxVisualNodeButtons{VB::nbnMenu});
  col->SetNodesButtonStates(VB::nbnMenu, VBS::nbsOn);
  TsxCustomNode* na = a->GetNode(2);
  TsxCustomNode* nb = b->GetNode(2);
  EXPECT_EQ(na->Buttons(), TsxVisualNodeButtons{VB::nbnMenu});
  EXPECT_EQ(na->GetButtonStates(VB::nbnMenu), VBS::nbsOn);
  EXPECT_TRUE(header->GetNode(2)->Buttons().IsEmpty());
  // Writing what the column gives stores nothing.
  na->SetButtons(TsxVisualNodeButtons{VB::nbnMenu});
  na->SetButtonStates(VB::nbnMenu, VBS::nbsOn);
  EXPECT_EQ(na->Side(), nullptr);
  // One node's own state and set; the other follows the column still.
  na->SetButtonStates(VB::nbnMenu, VBS::nbsOff);
  nb->SetButtons(TsxVisualNodeButtons{VB::nbnCheck});
  EXPECT_EQ(na->GetButtonStates(VB::nbnMenu), VBS::nbsOff);
  EXPECT_EQ(na->Buttons(), TsxVisualNodeButtons{VB::nbnMenu});
  EXPECT_EQ(nb->Buttons(), TsxVisualNodeButtons{VB::nbnCheck});
  EXPECT_EQ(nb->GetButtonStates(VB::nbnMenu), VBS::nbsOn);
  col->SetNodesButtonStates(VB::nbnMenu, VBS::nbsOff);
  EXPECT_EQ(nb->GetButtonStates(VB::nbnMenu), VBS::nbsOff);
  EXPECT_EQ(a->GetNode(1)->Buttons(), TsxVisualNodeButtons());
}

} // namespace

namespace {

// A node of the row in the column, not made when the row has not made it yet.
TsxCustomNode* Made(TsxCustomRow* ARow, int ACol)
{
  return ARow->MadeNode(ACol);
}

} // namespace

// A row may make the nodes of its first columns only: the others are made the first time
// one of them is asked for, with what a new row's nodes get (their column's type and
// handlers, their place in the group sums), while passes over a column leave them unmade.
TEST_F(TreeFixture, ARowMadeWithItsFirstNodesMakesTheOthersWhenAskedAndTheyJoinTheTotals)
{
  const int handled = FGrid->AddNewCol(nullptr);
  FGrid->GetCol(handled)->SetOnGetNodeValue([](TsxCustomNode*, double& AValue) { AValue = 42; });
  TsxTreeRow* group = Add("G");
  TsxTreeRow* full = Add("F", group);
  full->GetNode(2)->SetValue(5);
  TsxTreeRow* sparse = nullptr;
  {
    const TsxCustomGrid::TsxNewRowNodesGuard nodes(*FGrid, 1);
    sparse = Add("S", group);
  }
  // Only the row added inside the guard is sparse.
  TsxTreeRow* after = Add("A", group);
  EXPECT_EQ(after->NodesCount(), FGrid->ColCount());
  EXPECT_FALSE(after->NodesPending());
  ASSERT_EQ(sparse->NodesCount(), 1);
  EXPECT_TRUE(sparse->NodesPending());
  EXPECT_EQ(Made(sparse, 2), nullptr);
  // A column's pass reads no node there and makes none; the totals count the row as empty.
  EXPECT_EQ(FGrid->GetCol(2)->GetNode(FGrid->RowIndexOf(sparse)), nullptr);
  EXPECT_DOUBLE_EQ(Value(group, 2), 5);
  EXPECT_EQ(sparse->NodesCount(), 1);

  // Asking for column 2 makes columns 1 and 2, each knowing its row and column.
  TsxCustomNode* asked = sparse->GetNode(2);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(sparse->NodesCount(), 3);
  EXPECT_TRUE(sparse->NodesPending());
  for (int c = 0; c < 3; ++c) {
    ASSERT_NE(Made(sparse, c), nullptr) << c;
    EXPECT_EQ(Made(sparse, c)->Row(), sparse) << c;
    EXPECT_EQ(Made(sparse, c)->Col(), FGrid->GetCol(c)) << c;
  }
  EXPECT_EQ(asked->ValueType(), NVT::ndvNumeric);
  asked->SetValue(7);
  EXPECT_DOUBLE_EQ(Value(group, 2), 12);
  EXPECT_EQ(FGrid->GetCol(2)->GetNode(FGrid->RowIndexOf(sparse)), asked);
  // The last column follows its column's value handler.
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(handled, FGrid->RowIndexOf(sparse))->Value(), 42);
  EXPECT_FALSE(sparse->NodesPending());
  EXPECT_EQ(sparse->NodesCount(), FGrid->ColCount());

  // A column added while a row waits: the row makes its node with the others it left.
  TsxTreeRow* waiting = nullptr;
  {
    const TsxCustomGrid::TsxNewRowNodesGuard nodes(*FGrid, 2);
    waiting = Add("W", group);
  }
  const int added = FGrid->AddNewCol(nullptr);
  FGrid->GetCol(added)->SetNodesValueType(NVT::ndvNumeric);
  EXPECT_EQ(waiting->NodesCount(), 2);
  EXPECT_EQ(full->NodesCount(), FGrid->ColCount());
  TsxCustomNode* last = waiting->GetNode(added);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Col(), FGrid->GetCol(added));
  EXPECT_EQ(waiting->NodesCount(), FGrid->ColCount());
  last->SetValue(4);
  EXPECT_DOUBLE_EQ(Value(group, added), 4);

  // A column deleted while a row waits: the nodes it made keep their columns; the rest
  // come at their new places.
  TsxTreeRow* third = nullptr;
  {
    const TsxCustomGrid::TsxNewRowNodesGuard nodes(*FGrid, 3);
    third = Add("T", group);
  }
  third->GetNode(2)->SetValue(1);
  EXPECT_DOUBLE_EQ(Value(group, 2), 13);
  ASSERT_TRUE(FGrid->DeleteCol(1));
  EXPECT_EQ(third->NodesCount(), 2);
  EXPECT_DOUBLE_EQ(Value(group, 1), 13) << "column 2 moved to 1 with its sums";
  TsxCustomNode* moved = third->GetNode(FGrid->ColCount() - 1);
  ASSERT_NE(moved, nullptr);
  for (int c = 0; c < FGrid->ColCount(); ++c)
    EXPECT_EQ(Made(third, c)->Col(), FGrid->GetCol(c)) << c;
  // A row going takes its values out of the totals.
  ASSERT_TRUE(FGrid->DeleteRow(FGrid->RowIndexOf(sparse)));
  EXPECT_DOUBLE_EQ(Value(group, 1), 6);
  EXPECT_TRUE(AllValid());
}
