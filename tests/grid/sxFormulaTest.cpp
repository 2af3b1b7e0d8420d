// The formula graph: results, kinds, staleness, cycles, node-level lists, row summaries,
// accumulation targets and unlinking when rows go.

#include "grid/sxFormula.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeNode.h"

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "support/sxTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using VA = TsxValueAggregation;

// A grid of numeric nodes: column 0 holds titles, columns 1..3 numbers.
class FormulaFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->resize(300, 200);
    const TsxAppointment title{"title", QStringLiteral("Название")};
    FGrid->AddNewCol(&title);
    for (int c = 1; c < 4; ++c) {
      FGrid->AddNewCol(nullptr);
      FGrid->GetCol(c)->SetNodesValueType(NVT::ndvNumeric);
    }
  }
  void TearDown() override { FParent.reset(); }

  TsxTreeRow* Add(const char* ACode, TsxTreeRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return FGrid->GetTreeRow(FGrid->AddNewRow(&appointment, AParent));
  }
  TsxTreeNode* Node(TsxTreeRow* ARow, int ACol) { return static_cast<TsxTreeNode*>(ARow->GetNode(ACol)); }
  // A fresh top-level row's node in column 1 holding AValue.
  TsxTreeNode* Leaf(double AValue)
  {
    TsxTreeNode* node = Node(Add("leaf"), 1);
    node->SetValue(AValue);
    return node;
  }
  bool GraphValid()
  {
    for (int r = 0; r < FGrid->RowCount(); ++r)
      for (int c = 0; c < FGrid->ColCount(); ++c)
        if (auto* formula = static_cast<TsxTreeNode*>(FGrid->GetGridNode(c, r))->FormulaOrNull();
            formula && !formula->valid())
          return false;
    return true;
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
};

TEST_F(FormulaFixture, AddsMinusSubtractsTimesMultipliers)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  Leaf(10)->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  Leaf(5)->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  Leaf(3)->RegisterAtSummaryNode(sum, VA::vaSubstract, false);
  Leaf(2)->RegisterAtSummaryNode(sum, VA::vaMultiplier, false);
  EXPECT_EQ(sum->CalcType(), NCT::ndcCustomSummary);
  EXPECT_DOUBLE_EQ(sum->Value(), 24);
  EXPECT_EQ(sum->NodesToSum()->Count(), 4);
  EXPECT_EQ(sum->NodesToSum_Add()->Count(), 2);
  EXPECT_TRUE(GraphValid());
}

TEST_F(FormulaFixture, OnlyAMultiplierGivesZeroAndNoChildTheStoredValue)
{
  TsxFormula product(nullptr);
  TsxFormula factor(nullptr);
  factor.SetStoredValue(7);
  product.SetStoredValue(3);
  EXPECT_DOUBLE_EQ(product.FormulaResult(), 3);
  product.RegisterChildFormula(&factor, VA::vaMultiplier);
  EXPECT_DOUBLE_EQ(product.FormulaResult(), 0);
  // A child linked without a kind contributes nothing: the stored value stays the answer.
  TsxFormula watcher(nullptr);
  watcher.SetStoredValue(4);
  watcher.RegisterChildFormula(&factor, VA::vaNone);
  EXPECT_DOUBLE_EQ(watcher.FormulaResult(), 4);
  EXPECT_TRUE(product.valid() && factor.valid() && watcher.valid());
}

TEST_F(FormulaFixture, ASummandKeepsItsFirstKindAndNoneOnlyCounts)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  TsxTreeNode* leaf = Leaf(8);
  leaf->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  leaf->RegisterAtSummaryNode(sum, VA::vaSubstract, false);
  EXPECT_DOUBLE_EQ(sum->Value(), 8);
  EXPECT_EQ(sum->NodesToSum()->Count(), 1);
  EXPECT_EQ(sum->NodesToSum_Substract()->Count(), 0);
  Leaf(100)->RegisterAtSummaryNode(sum, VA::vaNone, false);
  EXPECT_EQ(sum->NodesToSum()->Count(), 2);
  EXPECT_DOUBLE_EQ(sum->Value(), 8);
  // A node that takes no summands is left alone.
  TsxTreeNode* closed = Leaf(1);
  closed->SetCalcType(NCT::ndcNoSubValues);
  Leaf(5)->RegisterAtSummaryNode(closed, VA::vaAdd, false);
  EXPECT_FALSE(closed->HasNodesToSum());
  EXPECT_DOUBLE_EQ(closed->Value(), 1);
}

TEST_F(FormulaFixture, AMutualCycleTerminates)
{
  TsxFormula a(nullptr);
  TsxFormula b(nullptr);
  TsxFormula c(nullptr);
  c.SetStoredValue(5);
  a.RegisterChildFormula(&b, VA::vaAdd);
  a.RegisterChildFormula(&c, VA::vaAdd);
  b.RegisterChildFormula(&a, VA::vaAdd);
  a.RegisterChildFormula(&a, VA::vaAdd); // never linked to itself
  EXPECT_EQ(a.ChildCount(), 2);
  // b meets a again while a is being computed: a counts 0 for that pass.
  EXPECT_DOUBLE_EQ(a.FormulaResult(), 5);
  EXPECT_DOUBLE_EQ(b.FormulaResult(), 0);
  EXPECT_TRUE(a.valid() && b.valid() && c.valid());
}

TEST_F(FormulaFixture, ASummandOfManySummariesLeavesEachOneAlone)
{
  // A formula keeps its first summary in place and more in storage of their own: going up
  // to five and back down in any order keeps every link mirrored.
  TsxFormula leaf(nullptr);
  leaf.SetStoredValue(2);
  std::vector<std::unique_ptr<TsxFormula>> sums;
  for (int i = 0; i < 5; ++i) {
    sums.push_back(std::make_unique<TsxFormula>(nullptr));
    leaf.RegisterAtFormula(sums.back().get(), i == 3 ? VA::vaSubstract : VA::vaAdd);
  }
  ASSERT_EQ(leaf.ParentCount(), 5);
  EXPECT_DOUBLE_EQ(sums[3]->FormulaResult(), -2);
  leaf.UnRegisterFromFormula(sums[0].get());
  sums[2]->UnRegisterChildFormula(&leaf);
  ASSERT_EQ(leaf.ParentCount(), 3);
  EXPECT_EQ(leaf.GetParent(0), sums[1].get());
  EXPECT_EQ(leaf.GetParent(2), sums[4].get());
  leaf.SetStoredValue(7);
  EXPECT_DOUBLE_EQ(sums[0]->FormulaResult(), 0);
  EXPECT_DOUBLE_EQ(sums[1]->FormulaResult(), 7);
  EXPECT_DOUBLE_EQ(sums[2]->FormulaResult(), 0);
  EXPECT_DOUBLE_EQ(sums[3]->FormulaResult(), -7);
  EXPECT_TRUE(leaf.valid());
  for (const auto& sum : sums)
    EXPECT_TRUE(sum->valid());
  leaf.ClearParentLinks();
  EXPECT_EQ(leaf.ParentCount(), 0);
  leaf.RegisterAtFormula(sums[4].get(), VA::vaAdd); // back to the place inside
  EXPECT_DOUBLE_EQ(sums[4]->FormulaResult(), 7);
  EXPECT_TRUE(leaf.valid() && sums[4]->valid());
}

TEST_F(FormulaFixture, AChangeMarksStaleUpwardAndTheReadComputesEachOnce)
{
  TsxFormula leaf(nullptr), mid(nullptr), upper(nullptr), top(nullptr);
  upper.RegisterChildFormula(&mid, VA::vaAdd);
  top.RegisterChildFormula(&upper, VA::vaAdd);
  mid.RegisterChildFormula(&leaf, VA::vaAdd);
  leaf.SetStoredValue(1);
  EXPECT_DOUBLE_EQ(top.FormulaResult(), 1);
  int changed = 0;
  for (TsxFormula* f : {&mid, &upper, &top})
    f->SetOnFormulaResultChanged([&](void*) { ++changed; });
  leaf.SetStoredValue(2);
  EXPECT_TRUE(mid.NeedRecalc() && upper.NeedRecalc() && top.NeedRecalc());
  EXPECT_EQ(changed, 0);
  EXPECT_DOUBLE_EQ(top.FormulaResult(), 2);
  EXPECT_EQ(changed, 3);
  EXPECT_FALSE(mid.NeedRecalc() || upper.NeedRecalc() || top.NeedRecalc());
  // The same value again changes no result.
  leaf.SetStoredValue(3);
  leaf.SetStoredValue(2);
  EXPECT_DOUBLE_EQ(top.FormulaResult(), 2);
  EXPECT_EQ(changed, 3);
}

TEST_F(FormulaFixture, RowSummaryFollowsColumnsOneAndTwoNeverColumnZero)
{
  TsxTreeRow* row = Add("row");
  row->GetNode(0)->SetValueType(NVT::ndvNumeric); // even a number in column 0 is not summed
  row->GetNode(0)->SetValue(1000);
  row->GetNode(1)->SetValue(2);
  row->GetNode(2)->SetValue(3);
  TsxTreeNode* total = Node(row, 3);
  total->SetCalcType(NCT::ndcRowSummary);
  EXPECT_DOUBLE_EQ(total->Value(), 5);
  row->GetNode(2)->SetValue(30);
  EXPECT_DOUBLE_EQ(total->Value(), 32);
  EXPECT_EQ(total->NodesToSum()->Count(), 2);
}

TEST_F(FormulaFixture, AccumulationTargetsSumAndDeletingARowDropsItsNodes)
{
  TsxTreeRow* incomes = Add("in");
  TsxTreeRow* expenses = Add("out");
  TsxTreeRow* saldo = Add("saldo");
  auto* in = static_cast<TsxVisualRow*>(incomes);
  auto* out = static_cast<TsxVisualRow*>(expenses);
  in->AccumulateNodeValuesAt(static_cast<TsxVisualRow*>(saldo), VA::vaAdd, false);
  out->AccumulateNodeValuesAt(static_cast<TsxVisualRow*>(saldo), VA::vaSubstract, false);
  incomes->GetNode(2)->SetValue(100);
  expenses->GetNode(2)->SetValue(30);
  EXPECT_DOUBLE_EQ(saldo->GetNode(2)->Value(), 70);
  EXPECT_EQ(saldo->GetNode(0)->CalcType(), NCT::ndcNone); // header column: not summed
  ASSERT_TRUE(FGrid->DeleteRow(incomes->GetIndex()));
  EXPECT_DOUBLE_EQ(saldo->GetNode(2)->Value(), -30);
  EXPECT_EQ(static_cast<TsxTreeNode*>(saldo->GetNode(2))->NodesToSum()->Count(), 1);
  EXPECT_TRUE(GraphValid());
}

TEST_F(FormulaFixture, ClearingSummandsUnlinksBothSidesAndTheNodeReadsWhatItsParentsSee)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  TsxTreeNode* top = Node(Add("top"), 1);
  TsxTreeNode* a = Leaf(4);
  TsxTreeNode* b = Leaf(6);
  a->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  b->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  sum->RegisterAtSummaryNode(top, VA::vaAdd, false);
  EXPECT_DOUBLE_EQ(top->Value(), 10);
  EXPECT_DOUBLE_EQ(sum->Value(), 10);
  sum->ClearNodesToSum();
  EXPECT_EQ(a->SummaryNodes()->Count(), 0);
  EXPECT_EQ(b->SummaryNodes()->Count(), 0);
  EXPECT_DOUBLE_EQ(top->Value(), 0);
  EXPECT_DOUBLE_EQ(sum->Value(), 0); // no old total left showing
  EXPECT_TRUE(GraphValid());
}

// A child summed into its parent by the group mark alone has no formula to clear: clearing
// its summaries must take it out of the parent's total all the same, and keep it out.
TEST_F(FormulaFixture, ClearingAGroupSummandsSummariesTakesItOutOfItsParentsTotal)
{
  TsxTreeRow* parent = Add("parent");
  TsxTreeNode* child = Node(Add("child", parent), 1);
  child->SetValue(5);
  TsxTreeNode* total = Node(parent, 1);
  ASSERT_DOUBLE_EQ(total->Value(), 5);
  ASSERT_TRUE(child->GroupLinked());
  child->ClearSummaryNodes();
  EXPECT_FALSE(child->HasSummaryNodes());
  EXPECT_DOUBLE_EQ(total->Value(), 0);
  child->SetValue(7);
  EXPECT_DOUBLE_EQ(total->Value(), 0) << "a later edit of the child reaches the total no more";
  EXPECT_TRUE(GraphValid());
}

TEST_F(FormulaFixture, ACalculatedNodeWithoutSummandsFollowsItsStoredValue)
{
  TsxTreeNode* node = Leaf(3);
  TsxTreeNode* top = Node(Add("top"), 1);
  node->RegisterAtSummaryNode(top, VA::vaAdd, false);
  node->SetCalcType(NCT::ndcCustomSummary);
  EXPECT_DOUBLE_EQ(node->Value(), top->Value());
  node->Formula()->SetStoredValue(9);
  EXPECT_DOUBLE_EQ(top->Value(), 9);
  EXPECT_DOUBLE_EQ(node->Value(), 9);
  // Back to a stored number: the node and the formulas above it agree on it.
  node->SetCalcType(NCT::ndcNone);
  EXPECT_DOUBLE_EQ(node->Value(), top->Value());
}

TEST_F(FormulaFixture, ForcedStoredValueWinsOverSummands)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  Leaf(4)->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  EXPECT_DOUBLE_EQ(sum->Value(), 4);
  sum->Formula()->SetStoredValue(11);
  sum->Formula()->SetForceStoredValue(true);
  EXPECT_DOUBLE_EQ(sum->Value(), 11);
  sum->Formula()->SetForceStoredValue(false);
  EXPECT_DOUBLE_EQ(sum->Value(), 4);
}

TEST_F(FormulaFixture, FullRecalcReadsEverySummaryAndAFilterTriggersIt)
{
  TsxTreeRow* group = Add("g");
  TsxTreeRow* child = Add("c", group);
  child->GetNode(1)->SetValue(5);
  int calls = 0;
  group->GetNode(2)->SetOnGetValue([&](TsxCustomNode*, double& V) {
    ++calls;
    V = 42;
  });
  FGrid->FullRecalc();
  EXPECT_GE(calls, 1);
  EXPECT_DOUBLE_EQ(group->GetNode(1)->Value(), 5);
  struct Filter : TsxCustomFormulaFilter
  {
    bool DoFilter(TsxCustomNode*) override { return true; }
  } filter;
  const int before = calls;
  FGrid->SetFormulaFilter(&filter);
  EXPECT_GT(calls, before);
  FGrid->SetFormulaFilter(nullptr);
}

TEST_F(FormulaFixture, FastClearLeavesTheOwnerOnItsStoredValue)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  TsxTreeNode* leaf = Leaf(4);
  leaf->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  EXPECT_DOUBLE_EQ(sum->Value(), 4);
  sum->FastClearNodesToSumUnSafe();
  EXPECT_FALSE(sum->HasNodesToSum());
  EXPECT_EQ(leaf->SummaryNodes()->Count(), 1); // the summand still points at the owner
  EXPECT_DOUBLE_EQ(sum->Value(), 0);
  leaf->SetValue(9);
  EXPECT_TRUE(sum->NeedRecalc());
  EXPECT_DOUBLE_EQ(sum->Value(), 0);
}

TEST_F(FormulaFixture, ABulkLoadComputesNothingUntilItIsOver)
{
  TsxTreeRow* group = Add("g");
  TsxTreeRow* child = Add("c", group);
  FGrid->BeginLoading();
  child->GetNode(1)->SetValue(5);
  TsxTreeRow* second = Add("d", group);
  second->GetNode(1)->SetValue(6);
  auto* total = static_cast<TsxTreeNode*>(group->GetNode(1));
  EXPECT_TRUE(total->Formula()->NeedRecalc());
  total->Value();
  EXPECT_TRUE(total->Formula()->NeedRecalc()); // nothing computed while loading
  FGrid->EndLoading();
  EXPECT_DOUBLE_EQ(total->Value(), 11);
}

// Unregistering one summand of a row summary and then deleting the row: the summand forgot the
// summary on both sides, so its own teardown never reaches the freed summary.
TEST_F(FormulaFixture, AnUnregisteredSummandForgetsItsSummaryOnBothSides)
{
  TsxTreeRow* a = Add("a");
  TsxTreeRow* b = Add("b", a);
  b->GetNode(1)->SetValue(2);
  b->GetNode(2)->SetValue(3);
  TsxTreeNode* total = Node(b, 3);
  total->SetCalcType(NCT::ndcRowSummary);
  EXPECT_DOUBLE_EQ(total->Value(), 5);
  total->UnRegisterNodeToSum(b->GetNode(2));
  EXPECT_EQ(Node(b, 2)->SummaryNodes()->IndexOf(total), -1);
  EXPECT_DOUBLE_EQ(total->Value(), 2);
  EXPECT_TRUE(GraphValid());
  ASSERT_TRUE(FGrid->DeleteRow(b->GetIndex()));
  EXPECT_DOUBLE_EQ(a->GetNode(3)->Value(), 0);
  EXPECT_TRUE(GraphValid());
}

// A value handler computes from the stored value: a new stored value reaches every total above.
TEST_F(FormulaFixture, AStoredWriteUnderAValueHandlerReachesTheTotalsAbove)
{
  TsxTreeRow* group = Add("g");
  TsxTreeRow* child = Add("c", group);
  TsxCustomNode* leaf = child->GetNode(1);
  leaf->SetValue(2);
  TsxTreeNode* total = Node(group, 1);
  EXPECT_DOUBLE_EQ(total->Value(), 2);
  leaf->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2; });
  EXPECT_DOUBLE_EQ(leaf->Value(), 4);
  EXPECT_DOUBLE_EQ(total->Value(), 4);
  leaf->SetValue(6);
  // The total is read first: it must not take the child's raw stored value.
  EXPECT_DOUBLE_EQ(total->Value(), 12);
  EXPECT_DOUBLE_EQ(leaf->Value(), 12);
  leaf->SetValue(7);
  FGrid->FullRecalc();
  EXPECT_DOUBLE_EQ(total->Value(), 14);
}

// Whatever was read before, a full recalculation computes every formula from its summands:
// here a handler reads a figure from outside the grid, and the group row lies below its child.
TEST_F(FormulaFixture, AFullRecalcComputesEveryFormulaAgain)
{
  TsxTreeRow* child = Add("c");
  TsxTreeRow* group = Add("g");
  child->SetParentRow(group);
  double rate = 2;
  child->GetNode(1)->SetValue(3);
  child->GetNode(1)->SetOnGetValue([&](TsxCustomNode*, double& V) { V = V * rate; });
  TsxTreeNode* total = Node(group, 1);
  EXPECT_DOUBLE_EQ(total->Value(), 6);
  rate = 5;
  FGrid->FullRecalc();
  EXPECT_DOUBLE_EQ(total->Value(), 15);
  EXPECT_TRUE(GraphValid());
}

// After a fast clear the summands still mark the cleared node stale, and whichever side goes
// first leaves nothing behind on the other.
TEST_F(FormulaFixture, AFastClearedSummaryLeavesNoHalfLinkBehind)
{
  for (bool summaryGoesFirst : {true, false}) {
    SCOPED_TRACE(summaryGoesFirst ? "summary deleted first" : "summand deleted first");
    TsxTreeRow* sumRow = Add("sum");
    TsxTreeRow* leafRow = Add("leaf");
    TsxTreeNode* sum = Node(sumRow, 1);
    TsxTreeNode* leaf = Node(leafRow, 1);
    leaf->SetValue(4);
    leaf->RegisterAtSummaryNode(sum, VA::vaAdd, false);
    EXPECT_DOUBLE_EQ(sum->Value(), 4);
    sum->FastClearNodesToSumUnSafe();
    EXPECT_TRUE(GraphValid());
    if (summaryGoesFirst) {
      ASSERT_TRUE(FGrid->DeleteRow(sumRow->GetIndex()));
      EXPECT_EQ(leaf->SummaryNodes()->Count(), 0);
      leaf->SetValue(9);
      EXPECT_DOUBLE_EQ(leaf->Value(), 9);
      EXPECT_TRUE(GraphValid());
      ASSERT_TRUE(FGrid->DeleteRow(leafRow->GetIndex()));
    } else {
      ASSERT_TRUE(FGrid->DeleteRow(leafRow->GetIndex()));
      EXPECT_DOUBLE_EQ(sum->Value(), 0);
      EXPECT_TRUE(GraphValid());
      ASSERT_TRUE(FGrid->DeleteRow(sumRow->GetIndex()));
    }
  }
}

// A summand registered again after a fast clear counts again, with the kind it is given now.
TEST_F(FormulaFixture, ASummandRegisteredAgainAfterAFastClearCountsAgain)
{
  TsxTreeNode* sum = Node(Add("sum"), 1);
  TsxTreeNode* leaf = Leaf(4);
  leaf->RegisterAtSummaryNode(sum, VA::vaAdd, false);
  sum->FastClearNodesToSumUnSafe();
  EXPECT_DOUBLE_EQ(sum->Value(), 0);
  leaf->RegisterAtSummaryNode(sum, VA::vaSubstract, false);
  EXPECT_DOUBLE_EQ(sum->Value(), -4);
  EXPECT_EQ(sum->NodesToSum()->Count(), 1);
  EXPECT_TRUE(GraphValid());
}

} // namespace

namespace {

// A formula that goes tells its summary, whose handler may fail: the destructor goes on
// and the failure reaches the log instead of vanishing.
TEST(FormulaDestruction, AFailureCaughtWhileAFormulaGoesReachesTheLog)
{
  TsxFormula summary(nullptr);
  auto summand = std::make_unique<TsxFormula>(nullptr);
  summand->RegisterAtFormula(&summary, TsxValueAggregation::vaAdd);
  summary.Recalc();
  summary.SetOnRequestRecalc(
    [](void*) { sxNotificator::Error<EsxDataModificationError>(QStringLiteral("Итог занят")); });
  summand.reset();
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains(QStringLiteral("Formula destroy error: Итог занят"))) << log.toStdString();
  EXPECT_EQ(summary.ChildCount(), 0);
  summary.SetOnRequestRecalc(nullptr);
}

} // namespace

namespace {

// A grid that is cleared drops its nodes' links without unlinking them one by one, except
// the links to formulas outside it (a chart value, a node of another grid), which are let
// go, so that nothing outside keeps pointing at a formula that is gone.
TEST(FormulaForeignLinks, ClearingAGridLetsGoOfFormulasOutsideIt)
{
  auto parent = std::make_unique<QWidget>();
  auto makeGrid = [&] {
    auto* grid = TsxCustomGrid::Create<TsxTreeGrid>(parent.get());
    grid->AddNewCol(nullptr);
    grid->AddNewCol(nullptr);
    grid->GetCol(1)->SetNodesValueType(TsxNodeValueType::ndvNumeric);
    grid->AddNewRow(nullptr, nullptr);
    grid->AddNewRow(nullptr, nullptr);
    return grid;
  };
  TsxTreeGrid* cleared = makeGrid();
  TsxTreeGrid* other = makeGrid();
  auto* summand = static_cast<TsxTreeNode*>(cleared->GetGridNode(1, 1));
  auto* summary = static_cast<TsxTreeNode*>(other->GetGridNode(1, 1));
  summand->SetValue(7);
  // A node of another grid sums it, and a free formula (a chart value) reads it.
  summand->RegisterAtSummaryNode(summary, TsxValueAggregation::vaAdd, false);
  auto value = std::make_unique<TsxFormula>(nullptr);
  value->RegisterChildFormula(summand->Formula(), TsxValueAggregation::vaAdd);
  // And it sums a free formula itself.
  auto input = std::make_unique<TsxFormula>(nullptr);
  input->SetStoredValue(3);
  input->RegisterAtFormula(static_cast<TsxTreeNode*>(cleared->GetGridNode(1, 2))->Formula(),
                           TsxValueAggregation::vaAdd);
  EXPECT_EQ(summary->Value(), 7);
  EXPECT_EQ(value->FormulaResult(), 7);

  cleared->ClearGrid();
  EXPECT_EQ(value->ChildCount(), 0);
  EXPECT_EQ(input->ParentCount(), 0);
  EXPECT_EQ(summary->HasNodesToSum(), false);
  EXPECT_TRUE(summary->Formula()->valid());
  EXPECT_EQ(summary->Value(), 0);
  // Both free formulas go afterwards without touching what is gone (AddressSanitizer).
  value.reset();
  input.reset();
}

} // namespace

// The outside links of a formula: one held in place, more in a list, back to one and none;
// what is taken comes in the order given, and links to one formula go one at a time.
TEST(ForeignLinks, OneInPlaceMoreInAListInTheOrderGiven)
{
  TsxFormula a(nullptr), b(nullptr), c(nullptr);
  TsxForeignLinks links;
  EXPECT_TRUE(links.empty());
  links.push_back(&a);
  EXPECT_FALSE(links.empty());
  links.remove(&b); // not there: nothing
  EXPECT_EQ(links.take(), (std::vector<TsxFormula*>{&a}));
  EXPECT_TRUE(links.empty());

  for (TsxFormula* f : {&a, &b, &a, &c})
    links.push_back(f);
  links.remove(&a);
  links.remove(&c);
  EXPECT_EQ(links.take(), (std::vector<TsxFormula*>{&b, &a}));
  links.push_back(&b);
  links.push_back(&c);
  links.remove(&b);
  links.remove(&c);
  EXPECT_TRUE(links.empty()) << "a list emptied goes";
  links.push_back(&c);
  links.clear();
  EXPECT_TRUE(links.empty());

  // A long list grows in steps and keeps its order; a copy is a list of its own.
  std::vector<std::unique_ptr<TsxFormula>> owned;
  std::vector<TsxFormula*> formulas, kept;
  for (int i = 0; i < 20; ++i)
    formulas.push_back(owned.emplace_back(std::make_unique<TsxFormula>(nullptr)).get());
  for (TsxFormula* f : formulas)
    links.push_back(f);
  const TsxForeignLinks copy = links;
  for (std::size_t i = 0; i < formulas.size(); ++i)
    if (i % 3 == 0)
      links.remove(formulas[i]);
    else
      kept.push_back(formulas[i]);
  EXPECT_TRUE(copy.contains(formulas[0]) && !links.contains(formulas[0]));
  EXPECT_EQ(copy.items().size(), formulas.size());
  EXPECT_EQ(links.take(), kept);
}

namespace {

// Two grids: the summands in one, their totals in the other, as the operations grid feeds the
// money control.
struct TsxLightLinkFixture
{
  std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
  TsxTreeGrid* Summands = MakeGrid(3);
  TsxTreeGrid* Totals = MakeGrid(2);

  TsxTreeGrid* MakeGrid(int ARows)
  {
    auto* grid = TsxCustomGrid::Create<TsxTreeGrid>(Parent.get());
    grid->AddNewCol(nullptr);
    grid->AddNewCol(nullptr);
    grid->GetCol(1)->SetNodesValueType(TsxNodeValueType::ndvNumeric);
    for (int r = 0; r < ARows; ++r)
      grid->AddNewRow(nullptr, nullptr);
    return grid;
  }
  static TsxTreeNode* Node(TsxTreeGrid* AGrid, int ARow)
  {
    return static_cast<TsxTreeNode*>(AGrid->GetGridNode(1, ARow));
  }
  TsxTreeNode* Summand(int ARow) const { return Node(Summands, ARow); }
  TsxTreeNode* Total(int ARow) const { return Node(Totals, ARow); }
  static std::vector<std::pair<TsxTreeNode*, TsxValueAggregation>> SummandsOf(TsxTreeNode* ANode)
  {
    std::vector<std::pair<TsxTreeNode*, TsxValueAggregation>> list;
    ANode->ForEachSummand([&list](TsxTreeNode* S, TsxValueAggregation K) { list.emplace_back(S, K); });
    return list;
  }
};

// A summand of another grid's total keeps no formula: the total reads its number, every
// change of it (a new number, a handler) reaches the total, and it takes a formula and an
// ordinary link only when its lists are asked for.
TEST(LightSummands, ASummandOfAnotherGridKeepsNoFormulaYetEveryChangeReachesItsTotal)
{
  using VA = TsxValueAggregation;
  TsxLightLinkFixture f;
  TsxTreeNode* a = f.Summand(0);
  TsxTreeNode* b = f.Summand(1);
  TsxTreeNode* total = f.Total(0);
  a->SetValue(5);
  b->SetValue(3);
  a->RegisterAtSummaryNode(total, VA::vaAdd, false);
  b->RegisterAtSummaryNode(total, VA::vaSubstract, false);
  a->RegisterAtSummaryNode(total, VA::vaAdd, false); // a second time changes nothing
  EXPECT_EQ(total->Value(), 2);
  EXPECT_FALSE(a->HasFormula());
  EXPECT_TRUE(a->LightSummand() && a->HasSummaryNodes());
  EXPECT_EQ(a->LightSummaries(), std::vector<TsxTreeNode*>{total});
  EXPECT_EQ(f.SummandsOf(total), (std::vector<std::pair<TsxTreeNode*, VA>>{{a, VA::vaAdd}, {b, VA::vaSubstract}}));
  EXPECT_TRUE(total->Formula()->valid());

  a->SetValue(10);
  EXPECT_EQ(total->Value(), 7);
  b->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2; });
  EXPECT_EQ(total->Value(), 4);
  b->SetValue(4);
  EXPECT_EQ(total->Value(), 2);

  // Let go from either side.
  a->UnRegisterFromSummaryNode(total, false);
  EXPECT_EQ(total->Value(), -8);
  EXPECT_FALSE(a->LightSummand());
  a->RegisterAtSummaryNode(total, VA::vaAdd, false);
  total->UnRegisterNodeToSum(a);
  EXPECT_EQ(total->Value(), -8);
  EXPECT_FALSE(a->LightSummand());

  // A summand that goes leaves its total.
  a->RegisterAtSummaryNode(total, VA::vaAdd, false);
  EXPECT_EQ(total->Value(), 2);
  f.Summands->DeleteRow(0);
  EXPECT_EQ(total->Value(), -8);
  EXPECT_TRUE(total->Formula()->valid());

  // Asking for the lists makes the summand an ordinary one, with the same kind and sum.
  TsxListOfNodes* subtracted = total->NodesToSum_Substract();
  ASSERT_EQ(subtracted->Count(), 1);
  EXPECT_EQ((*subtracted)[0], b);
  EXPECT_TRUE(b->HasFormula());
  EXPECT_FALSE(b->LightSummand());
  EXPECT_EQ(total->Value(), -8);
  b->SetValue(1);
  EXPECT_EQ(total->Value(), -2);
  EXPECT_TRUE(total->Formula()->valid() && b->Formula()->valid());
}

// Whichever grid is cleared, no light link outlives either side, and the totals that stay
// let go of the summands that went (AddressSanitizer checks the rest).
TEST(LightSummands, EitherGridClearedOrATotalClearedFastLeavesNoLinkBehind)
{
  using VA = TsxValueAggregation;
  TsxLightLinkFixture f;
  f.Summand(0)->SetValue(4);
  f.Summand(1)->SetValue(6);
  for (int r = 0; r < 2; ++r) {
    f.Summand(r)->RegisterAtSummaryNode(f.Total(0), VA::vaAdd, false);
    f.Summand(r)->RegisterAtSummaryNode(f.Total(1), VA::vaSubstract, false);
  }
  EXPECT_EQ(f.Total(0)->Value(), 10);
  EXPECT_EQ(f.Total(1)->Value(), -10);

  f.Total(0)->FastClearNodesToSumUnSafe();
  EXPECT_EQ(f.Summand(0)->LightSummaries(), std::vector<TsxTreeNode*>{f.Total(1)});
  f.Summand(0)->SetValue(5);
  EXPECT_EQ(f.Total(1)->Value(), -11);

  f.Summand(1)->ClearSummaryNodes();
  EXPECT_EQ(f.Total(1)->Value(), -5);
  EXPECT_FALSE(f.Summand(1)->LightSummand());
  f.Summand(1)->RegisterAtSummaryNode(f.Total(1), VA::vaSubstract, false);

  f.Totals->ClearGrid();
  EXPECT_FALSE(f.Summand(0)->LightSummand() || f.Summand(1)->LightSummand());
  f.Summand(1)->SetValue(7); // reaches nothing that is gone

  f.Totals->AddNewCol(nullptr);
  f.Totals->AddNewCol(nullptr);
  f.Totals->AddNewRow(nullptr, nullptr);
  f.Summand(0)->RegisterAtSummaryNode(f.Total(0), VA::vaAdd, false);
  f.Summand(1)->RegisterAtSummaryNode(f.Total(0), VA::vaAdd, false);
  EXPECT_EQ(f.Total(0)->Value(), 12);
  f.Summands->ClearGrid();
  EXPECT_EQ(f.Total(0)->Value(), 0);
  EXPECT_FALSE(f.Total(0)->HasNodesToSum());
  EXPECT_TRUE(f.Total(0)->Formula()->valid());
}

// Many summands, each in one to four of twelve totals (many summands in the same totals, many
// in totals of their own), let go one link or one row at a time in a mixed order: every
// summand that stays names exactly its remaining totals in the order linked, and each total is
// the sum of the summands it still holds (the links are kept by summand, and the lists that
// summands share once, in tables that grow and close up as entries go).
TEST(LightSummands, ManySummandsLetGoInAnyOrderKeepTheirOtherLinks)
{
  using VA = TsxValueAggregation;
  constexpr int Rows = 300;
  constexpr int Totals = 12;
  TsxLightLinkFixture f;
  for (int r = 0; r < Rows; ++r)
    f.Summands->AddNewRow(nullptr, nullptr);
  for (int r = f.Totals->RowCount(); r < Totals; ++r)
    f.Totals->AddNewRow(nullptr, nullptr);
  struct TsxLink
  {
    int Row;
    int Total;
  };
  // The links each summand (by its first value, unique) holds, in order.
  std::map<int, std::vector<int>> expected;
  std::vector<TsxLink> links;
  for (int r = 0; r < Rows; ++r) {
    f.Summand(r)->SetValue(r + 1);
    // Every third summand shares its list with others; the rest mostly have their own.
    const int step = r % 3 == 0 ? 1 : r % 2 ? 5 : 7;
    for (int t = 0; t <= r % 4; ++t) {
      const int total = ((r % 3 == 0 ? r % 4 : r * 7) + t * step) % Totals;
      f.Summand(r)->RegisterAtSummaryNode(f.Total(total), total % 2 ? VA::vaSubstract : VA::vaAdd, false);
      expected[r + 1].push_back(total);
      links.push_back({r + 1, total});
    }
  }
  std::mt19937 random(7);
  std::shuffle(links.begin(), links.end(), random);
  auto rowOf = [&f](int AValue) {
    for (int r = 0; r < f.Summands->RowCount(); ++r)
      if (f.Summand(r) && f.Summand(r)->Value() == AValue)
        return r;
    return -1;
  };
  for (std::size_t step = 0; step < links.size(); ++step) {
    const TsxLink link = links[step];
    std::vector<int>& held = expected[link.Row];
    const auto at = std::find(held.begin(), held.end(), link.Total);
    if (at == held.end())
      continue; // its row went already
    const int row = rowOf(link.Row);
    ASSERT_GE(row, 0);
    if (step % 7 == 0) {
      f.Summands->DeleteRow(row);
      held.clear();
    } else {
      f.Summand(row)->UnRegisterFromSummaryNode(f.Total(link.Total), false);
      held.erase(at);
    }
    if (step % 25 != 0 && step + 1 != links.size())
      continue;
    double sums[Totals] = {};
    for (int r = 0; r < f.Summands->RowCount(); ++r) {
      TsxTreeNode* node = f.Summand(r);
      const std::vector<int>& want = expected[static_cast<int>(node->Value())];
      std::vector<TsxTreeNode*> totals;
      for (int total : want) {
        totals.push_back(f.Total(total));
        sums[total] += total % 2 ? -node->Value() : node->Value();
      }
      ASSERT_EQ(node->LightSummaries(), totals) << "summand " << node->Value() << " at step " << step;
      ASSERT_EQ(node->LightSummand(), !want.empty());
    }
    for (int t = 0; t < Totals; ++t)
      ASSERT_EQ(f.Total(t)->Value(), sums[t]) << "total " << t << " at step " << step;
  }
}

// A long list of light summands taken out and put back in the orders the program takes them
// (every summand in the order it came and back at the end, as a migration binds each operation
// anew; from the last; in a mixed order; a new number while it is out): after every step the
// total lists exactly its summands, in the order they came, each with its kind, and is their
// sum; each summand is found with its kind however many have gone before it.
TEST(LightSummands, ALongListTakenOutAndPutBackInAnyOrderKeepsItsSummandsInOrder)
{
  using VA = TsxValueAggregation;
  constexpr int Rows = 400;
  struct TsxOrder
  {
    const char* Name;
    std::vector<int> Rows;
    bool Back; // put back after each is taken out
    int Rounds;
  };
  std::vector<int> first(Rows), last(Rows), mixed(Rows);
  for (int r = 0; r < Rows; ++r) {
    first[static_cast<std::size_t>(r)] = r;
    last[static_cast<std::size_t>(r)] = Rows - 1 - r;
    mixed[static_cast<std::size_t>(r)] = r;
  }
  std::mt19937 random(11);
  std::shuffle(mixed.begin(), mixed.end(), random);
  const TsxOrder orders[] = {
    {"each in the order it came, put back", first, true, 1},
    {"each in the order it came, put back, twice", first, true, 2},
    {"from the last, put back", last, true, 1},
    {"mixed, put back", mixed, true, 1},
    {"each in the order it came, for good", first, false, 1},
    {"from the last, for good", last, false, 1},
    {"mixed, for good", mixed, false, 1},
  };
  for (const TsxOrder& order : orders) {
    SCOPED_TRACE(order.Name);
    TsxLightLinkFixture f;
    for (int r = f.Summands->RowCount(); r < Rows; ++r)
      f.Summands->AddNewRow(nullptr, nullptr);
    TsxTreeNode* total = f.Total(0);
    const auto kindOf = [](int ARow) { return ARow % 3 == 2 ? VA::vaSubstract : VA::vaAdd; };
    // The summands the total should list, in order, with the number each was given.
    std::vector<int> listed;
    std::vector<double> values(Rows);
    for (int r = 0; r < Rows; ++r) {
      values[static_cast<std::size_t>(r)] = r + 1;
      f.Summand(r)->SetValue(r + 1);
      f.Summand(r)->RegisterAtSummaryNode(total, kindOf(r), false);
      listed.push_back(r);
    }
    const int rounds = order.Rounds;
    int step = 0;
    for (int round = 0; round < rounds; ++round)
      for (const int r : order.Rows) {
        TsxTreeNode* node = f.Summand(r);
        node->UnRegisterFromSummaryNode(total, false);
        listed.erase(std::find(listed.begin(), listed.end(), r));
        // Read in between now and then, as a paint would.
        if (++step % 37 == 0)
          total->Value();
        if (order.Back) {
          values[static_cast<std::size_t>(r)] += 1000;
          node->SetValue(values[static_cast<std::size_t>(r)]);
          node->RegisterAtSummaryNode(total, kindOf(r), false);
          listed.push_back(r);
        }
        if (step % 13 != 0 && step != static_cast<int>(order.Rows.size()) * rounds)
          continue;
        std::vector<std::pair<TsxTreeNode*, VA>> want;
        double sum = 0;
        for (const int l : listed) {
          want.emplace_back(f.Summand(l), kindOf(l));
          sum += kindOf(l) == VA::vaAdd ? values[static_cast<std::size_t>(l)] : -values[static_cast<std::size_t>(l)];
        }
        ASSERT_EQ(TsxLightLinkFixture::SummandsOf(total), want) << "at step " << step;
        ASSERT_EQ(total->Value(), sum) << "at step " << step;
        TsxGridFormula* formula = total->FormulaOrNull();
        ASSERT_NE(formula, nullptr);
        for (int l = 0; l < Rows; l += 7) {
          const bool in = std::find(listed.begin(), listed.end(), l) != listed.end();
          ASSERT_EQ(formula->LightSummandKind(f.Summand(l)), in ? kindOf(l) : VA::vaNone) << "summand " << l;
        }
        ASSERT_TRUE(formula->valid()) << "at step " << step;
      }
  }
}

// Links given all at once (a loaded row's cells) end as the same links given one by one: the
// same totals, each summand naming its totals in the order given, each total listing its
// summands in that order with their kinds, and formulas only where one-by-one makes them;
// and they let go as any other link does.
TEST(LightSummands, LinksGivenAllAtOnceEndAsLinksGivenOneByOne)
{
  using VA = TsxValueAggregation;
  using NCT = TsxNodeValueCalcType;
  struct TsxLink
  {
    int Summand; // a row of the summands' grid
    int Total;   // a row of the totals' grid; negative: row -1 - Total of the summands' own grid
    VA Kind;
  };
  struct TsxCase
  {
    const char* Name;
    std::vector<TsxLink> Links;
    bool SummandHasFormula = false; // summand 0 has a formula before
    bool SummandLinkedBefore = false; // summand 0 is a light summand of total 1 before
    bool TotalTakesNone = false;      // total 0 takes no summands
  };
  const TsxCase cases[] = {
    {"fresh summands, each in one or several totals",
     {{0, 0, VA::vaAdd}, {1, 0, VA::vaSubstract}, {0, 1, VA::vaSubstract}, {2, 1, VA::vaAdd}, {0, 2, VA::vaAdd},
      {1, 2, VA::vaAdd}}},
    {"the same link twice counts once", {{0, 0, VA::vaAdd}, {1, 0, VA::vaAdd}, {0, 0, VA::vaAdd}}},
    {"a summand with a formula of its own", {{0, 0, VA::vaAdd}, {1, 0, VA::vaAdd}}, true},
    {"a summand linked before", {{0, 0, VA::vaAdd}, {1, 1, VA::vaAdd}}, false, true},
    {"a total that takes no summands", {{0, 0, VA::vaAdd}, {1, 1, VA::vaAdd}, {2, 0, VA::vaSubstract}}, false, false,
     true},
    {"a kind that neither adds nor subtracts", {{0, 0, VA::vaAdd}, {1, 1, VA::vaMultiplier}}},
    {"such a summand among fresh ones in the same totals",
     {{0, 0, VA::vaAdd}, {1, 0, VA::vaAdd}, {2, 1, VA::vaAdd}, {1, 1, VA::vaMultiplier}, {2, 0, VA::vaSubstract},
      {0, 1, VA::vaSubstract}, {1, 2, VA::vaSubstract}}},
    {"a total in the summands' own grid", {{0, 0, VA::vaAdd}, {1, -3, VA::vaAdd}}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxLightLinkFixture once;
    TsxLightLinkFixture each;
    for (TsxLightLinkFixture* f : {&once, &each}) {
      f->Totals->AddNewRow(nullptr, nullptr);
      for (int r = 0; r < 3; ++r)
        f->Summand(r)->SetValue(10 * (r + 1));
      if (c.SummandHasFormula)
        f->Summand(0)->Formula();
      if (c.SummandLinkedBefore)
        f->Summand(0)->RegisterAtSummaryNode(f->Total(1), VA::vaAdd, false);
      if (c.TotalTakesNone)
        f->Total(0)->SetCalcType(NCT::ndcNoSubValues);
    }
    const auto target = [](TsxLightLinkFixture& AFixture, int ATotal) {
      return ATotal >= 0 ? AFixture.Total(ATotal) : AFixture.Summand(-1 - ATotal);
    };
    std::vector<TsxTreeNode::TsxSummaryLink> batch;
    for (const TsxLink& link : c.Links) {
      batch.push_back({once.Summand(link.Summand), target(once, link.Total), link.Kind});
      each.Summand(link.Summand)->RegisterAtSummaryNode(target(each, link.Total), link.Kind, false);
    }
    TsxTreeNode::RegisterAtSummaryNodes(batch);

    // Nodes compared by their place: (grid, row).
    const auto place = [](TsxLightLinkFixture& AFixture, TsxTreeNode* ANode) {
      for (int r = 0; r < AFixture.Totals->RowCount(); ++r)
        if (AFixture.Total(r) == ANode)
          return r;
      for (int r = 0; r < AFixture.Summands->RowCount(); ++r)
        if (AFixture.Summand(r) == ANode)
          return -1 - r;
      return 1000;
    };
    const auto picture = [&place](TsxLightLinkFixture& AFixture) {
      std::vector<std::string> lines;
      for (int r = 0; r < AFixture.Totals->RowCount(); ++r) {
        std::string line = "total " + std::to_string(r) + " = " + std::to_string(AFixture.Total(r)->Value()) + ":";
        for (const auto& [summand, kind] : TsxLightLinkFixture::SummandsOf(AFixture.Total(r)))
          line += " " + std::to_string(place(AFixture, summand)) + "/" + std::to_string(static_cast<int>(kind));
        lines.push_back(line);
      }
      for (int r = 0; r < AFixture.Summands->RowCount(); ++r) {
        TsxTreeNode* node = AFixture.Summand(r);
        std::string line = "summand " + std::to_string(r) + " = " + std::to_string(node->Value()) +
                           (node->HasFormula() ? " formula" : "") + (node->LightSummand() ? " light:" : ":");
        for (TsxTreeNode* total : node->LightSummaries())
          line += " " + std::to_string(place(AFixture, total));
        lines.push_back(line);
      }
      return lines;
    };
    EXPECT_EQ(picture(once), picture(each));
    EXPECT_EQ(once.Total(2)->Value(), each.Total(2)->Value());
    for (int r = 0; r < once.Totals->RowCount(); ++r)
      EXPECT_TRUE(!once.Total(r)->HasFormula() || once.Total(r)->Formula()->valid());
    // A new number reaches the totals, and a summand that goes leaves them.
    for (TsxLightLinkFixture* f : {&once, &each}) {
      f->Summand(1)->SetValue(7);
      f->Summands->DeleteRow(0);
    }
    EXPECT_EQ(picture(once), picture(each)) << "after a change and a delete";
  }
}

// A total keeps the sums of its light summands between reads and takes each change in by
// its difference: however the numbers go (through infinity, not a number, a sum that
// overflows, a summand leaving and coming back with another number), the total is what its
// summands give as they are now.
TEST(LightSummands, AKeptSumFollowsEveryChangeEvenThroughNumbersThatAreNotFinite)
{
  using VA = TsxValueAggregation;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double max = std::numeric_limits<double>::max();
  enum class TsxAct { Write, Leave, Join };
  struct TsxStep
  {
    TsxAct Act;
    int Summand;
    double Value;
  };
  struct TsxCase
  {
    const char* Name;
    std::vector<TsxStep> Steps;
  };
  // Summands 0 and 2 add, 1 subtracts; they start at 1, 3 and 10.
  const TsxCase cases[] = {
    {"finite numbers", {{TsxAct::Write, 0, 5}, {TsxAct::Write, 1, -2.5}, {TsxAct::Write, 2, 1e15}, {TsxAct::Write, 0, 0.1}}},
    {"through infinity", {{TsxAct::Write, 0, inf}, {TsxAct::Write, 0, 5}}},
    {"through minus infinity, subtracted", {{TsxAct::Write, 1, -inf}, {TsxAct::Write, 1, 2}}},
    {"through not a number", {{TsxAct::Write, 2, nan}, {TsxAct::Write, 2, 4}}},
    {"infinity on both sides", {{TsxAct::Write, 0, inf}, {TsxAct::Write, 1, inf}, {TsxAct::Write, 0, 1}}},
    {"a sum that overflows", {{TsxAct::Write, 0, max}, {TsxAct::Write, 2, max}, {TsxAct::Write, 2, 1}}},
    {"leaving, changed, coming back",
     {{TsxAct::Leave, 0, 0}, {TsxAct::Write, 0, 7}, {TsxAct::Join, 0, 0}, {TsxAct::Write, 0, 8}}},
    {"leaving as infinity", {{TsxAct::Write, 2, inf}, {TsxAct::Leave, 2, 0}, {TsxAct::Write, 0, 2}}},
  };
  const VA kinds[] = {VA::vaAdd, VA::vaSubstract, VA::vaAdd};
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxLightLinkFixture f;
    TsxTreeNode* total = f.Total(0);
    double values[] = {1, 3, 10};
    bool linked[] = {true, true, true};
    for (int i = 0; i < 3; ++i) {
      f.Summand(i)->SetValue(values[i]);
      f.Summand(i)->RegisterAtSummaryNode(total, kinds[i], false);
    }
    const auto expected = [&] {
      double add = 0;
      double subtract = 0;
      for (int i = 0; i < 3; ++i)
        if (linked[i])
          (kinds[i] == VA::vaAdd ? add : subtract) += values[i];
      return add - subtract;
    };
    const auto same = [](double A, double B) {
      if (std::isnan(A) || std::isnan(B))
        return std::isnan(A) && std::isnan(B);
      if (std::isinf(A) || std::isinf(B))
        return A == B;
      return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(B));
    };
    ASSERT_EQ(total->Value(), 8);
    int n = 0;
    for (const TsxStep& step : c.Steps) {
      TsxTreeNode* summand = f.Summand(step.Summand);
      const auto i = static_cast<std::size_t>(step.Summand);
      switch (step.Act) {
      case TsxAct::Write:
        summand->SetValue(step.Value);
        values[i] = step.Value;
        break;
      case TsxAct::Leave:
        summand->UnRegisterFromSummaryNode(total, false);
        linked[i] = false;
        break;
      case TsxAct::Join:
        summand->RegisterAtSummaryNode(total, kinds[i], false);
        linked[i] = true;
        break;
      }
      EXPECT_TRUE(same(total->Value(), expected())) << "step " << n << ": " << total->Value() << " vs " << expected();
      ++n;
    }
  }
}

} // namespace
