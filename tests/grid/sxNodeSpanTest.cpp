// Cell spans: covering displayed columns and rows, skipping hidden ones, 8-bit counts,
// shrinking, refused writes, realignment, and covered nodes that never outlive their
// covering node (nor the other way round).

#include "grid/sxCustomNodeRenderer.h"
#include "grid/sxNodeSpanInfo.h"
#include "grid/sxTreeGrid.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SpanFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->resize(300, 200);
    for (int c = 0; c < 5; ++c)
      FGrid->AddNewCol(nullptr);
    while (FGrid->RowCount() < 4)
      FGrid->AddNewRow(nullptr, nullptr);
    Layout();
    FGrid->RefreshGridState();
    ASSERT_FALSE(FGrid->IsNonInteractive());
  }
  void TearDown() override { FParent.reset(); }

  // Displayed positions in list order (what the visual grid's layout gives).
  void Layout()
  {
    for (int c = 0; c < FGrid->ColCount(); ++c)
      FGrid->GetCol(c)->SetVisualIndex(c);
    for (int r = 0; r < FGrid->RowCount(); ++r)
      FGrid->GetRow(r)->SetVisualIndex(r);
  }
  TsxCustomNode* N(int ACol, int ARow) { return FGrid->GetGridNode(ACol, ARow); }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
};

TEST_F(SpanFixture, ColSpanSkipsHiddenColumnAndCoversDisplayedOnes)
{
  FGrid->GetCol(2)->SetVisible(false); // hidden, still in display order
  N(1, 1)->SetColSpan(2);
  EXPECT_EQ(N(3, 1)->SpannedByNode(), N(1, 1));
  EXPECT_EQ(N(4, 1)->SpannedByNode(), N(1, 1));
  EXPECT_TRUE(N(3, 1)->Spanned());
  EXPECT_TRUE(N(4, 1)->SpannedHorz());
  EXPECT_FALSE(N(4, 1)->SpannedVert());
  EXPECT_EQ(N(2, 1)->NodeSpanInfo(), nullptr); // the hidden column's node is not touched
  EXPECT_EQ(N(1, 1)->SpanHorzTillNode(), N(4, 1));
  EXPECT_EQ(N(4, 1)->FocusOnNode(), N(1, 1));
  EXPECT_FALSE(N(1, 1)->Spanned());
  EXPECT_FALSE(N(1, 0)->Spanned()); // other rows untouched
}

struct CountCase
{
  const char* Name;
  int Write;
  int Stored;
};

TEST_F(SpanFixture, CountsAreEightBit)
{
  const CountCase cases[] = {{"256 is 0", 256, 0}, {"257 is 1", 257, 1}, {"255 stays", 255, 255}, {"0", 0, 0}};
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.Name);
    N(0, 0)->SetColSpan(c.Write);
    EXPECT_EQ(N(0, 0)->ColSpan(), c.Stored);
    N(0, 0)->SetColSpan(0);
  }
  EXPECT_EQ(N(0, 0)->NodeSpanInfo(), nullptr);
}

TEST_F(SpanFixture, SpanStopsAtTheLastDisplayedColumn)
{
  N(3, 2)->SetColSpan(3);
  EXPECT_EQ(N(3, 2)->SpanHorzTillNode(), N(4, 2));
  EXPECT_EQ(N(4, 2)->SpannedByNode(), N(3, 2));
  // Writing the same count again walks nothing: a released node stays released.
  N(4, 2)->SetSpannedByNode(nullptr);
  N(3, 2)->SetColSpan(3);
  EXPECT_FALSE(N(4, 2)->Spanned());
}

TEST_F(SpanFixture, ShrinkReleasesTheFarNodesAndRealignRestoresTheTill)
{
  N(0, 1)->SetColSpan(3);
  N(0, 1)->SetColSpan(1);
  EXPECT_EQ(N(1, 1)->SpannedByNode(), N(0, 1));
  EXPECT_FALSE(N(2, 1)->Spanned());
  EXPECT_FALSE(N(3, 1)->Spanned());
  EXPECT_EQ(N(0, 1)->SpanHorzTillNode(), N(0, 1));
  N(0, 1)->Realign();
  EXPECT_EQ(N(0, 1)->SpanHorzTillNode(), N(1, 1));
}

TEST_F(SpanFixture, CoveredNodeRefusesItsOwnSpanAndForgetsItsCoverer)
{
  N(0, 1)->SetColSpan(2);
  N(1, 1)->SetColSpan(1);
  EXPECT_EQ(N(1, 1)->ColSpan(), 0);
  EXPECT_FALSE(N(1, 1)->Spanned()); // until the covering node realigns
  N(0, 1)->Realign();
  EXPECT_TRUE(N(1, 1)->Spanned());
}

TEST_F(SpanFixture, RowSpanAndContainersOutOfDisplay)
{
  N(2, 0)->SetRowSpan(2);
  EXPECT_EQ(N(2, 1)->SpannedByNode(), N(2, 0));
  EXPECT_EQ(N(2, 2)->SpannedByNode(), N(2, 0));
  EXPECT_TRUE(N(2, 2)->SpannedVert());
  EXPECT_EQ(N(2, 0)->SpanVertTillNode(), N(2, 2));
  // A row taken out of display releases the spans that touch it.
  FGrid->GetRow(1)->SetVisualIndex(-1);
  EXPECT_FALSE(N(2, 1)->Spanned());
  EXPECT_EQ(N(2, 1)->SpannedByNode(), N(2, 1));
  // An invisible covering node stands for nobody.
  N(2, 0)->SetVisible(false);
  EXPECT_EQ(N(2, 2)->SpannedByNode(), N(2, 2));
}

// The covered nodes forget a covering node that goes away or gives its span up, whatever
// the road (the grid may not walk over them then).
TEST_F(SpanFixture, CoveredNodesForgetADestroyedOrDroppedSpan)
{
  N(0, 1)->SetColSpan(3);
  N(2, 0)->SetRowSpan(2);
  ASSERT_TRUE(N(3, 1)->Spanned());
  ASSERT_TRUE(N(2, 2)->Spanned());
  // Both counts to 0: released at once.
  N(2, 0)->SetRowSpan(0);
  EXPECT_FALSE(N(2, 1)->Spanned());
  EXPECT_EQ(N(2, 2)->NodeSpanInfo()->SpannedBy(), nullptr);
  // The covering node's column is deleted: the nodes it covered keep no pointer to it.
  TsxCustomNode* covered = N(3, 1);
  EXPECT_TRUE(FGrid->DeleteCol(0));
  EXPECT_EQ(covered->NodeSpanInfo()->SpannedBy(), nullptr);
  EXPECT_FALSE(covered->Spanned());
}

TEST_F(SpanFixture, ShrinkWhileNonInteractiveLetsGoAndRealignCoversAgain)
{
  N(0, 1)->SetColSpan(3);
  FGrid->BeginUpdate();
  ASSERT_TRUE(FGrid->IsNonInteractive());
  N(0, 1)->SetColSpan(1);
  EXPECT_EQ(N(3, 1)->NodeSpanInfo()->SpannedBy(), nullptr);
  FGrid->EndUpdate();
  FGrid->RefreshGridState();
  N(0, 1)->Realign();
  EXPECT_EQ(N(1, 1)->SpannedByNode(), N(0, 1));
  EXPECT_FALSE(N(2, 1)->Spanned());
}

TEST_F(SpanFixture, ACoveredNodeGoingFirstLeavesNothingBehind)
{
  N(0, 2)->SetColSpan(2);
  FGrid->DeleteRow(1);              // unrelated row
  EXPECT_TRUE(FGrid->DeleteCol(1)); // a covered node goes
  N(0, 1)->SetColSpan(0);           // then the span is dropped (row 1 now holds the old row 2)
  EXPECT_EQ(N(0, 1)->NodeSpanInfo(), nullptr);
}

class StubRenderer : public TsxCustomNodeRenderer
{
public:
  using TsxCustomNodeRenderer::TsxCustomNodeRenderer;
  int GetRenderSize(int ASize) override { return ASize * 2; }
};

TEST(NodeRenderer, StepsThatAreNotProvidedRaise)
{
  StubRenderer renderer(nullptr);
  EXPECT_EQ(renderer.GetRenderSize(3), 6);
  EXPECT_THROW(renderer.GetRealSize(3), EAbstractError);
  TsxNodeRenderContentInternalInfo info;
  EXPECT_THROW(renderer.DoRenderArea(nullptr, 0, 0, nullptr, &info), EAbstractError);
}

// The grid's count of nodes holding span data: moving a row or column skips the span walk
// while it is zero, so it must never miss a node that covers or is covered.
TEST_F(SpanFixture, CountFollowsEveryNodeThatHoldsSpanData)
{
  const auto holders = [this]() {
    int result = 0;
    for (int r = 0; r < FGrid->RowCount(); ++r)
      for (int c = 0; c < FGrid->ColCount(); ++c)
        if (N(c, r) && N(c, r)->NodeSpanInfo())
          ++result;
    return result;
  };
  EXPECT_EQ(FGrid->SpanInfoCount(), 0);
  N(1, 1)->SetColSpan(2);
  N(0, 2)->SetRowSpan(2);
  EXPECT_GT(FGrid->SpanInfoCount(), 0);
  EXPECT_EQ(FGrid->SpanInfoCount(), holders());
  N(1, 1)->SetColSpan(1); // shrink
  EXPECT_EQ(FGrid->SpanInfoCount(), holders());
  ASSERT_TRUE(FGrid->DeleteRow(3)); // a covered node goes with its row
  EXPECT_EQ(FGrid->SpanInfoCount(), holders());
  ASSERT_TRUE(FGrid->DeleteCol(2));
  EXPECT_EQ(FGrid->SpanInfoCount(), holders());
  N(1, 1)->SetColSpan(0);
  N(0, 2)->SetRowSpan(0);
  EXPECT_EQ(FGrid->SpanInfoCount(), holders());
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->SpanInfoCount(), 0);
}

// A save reads every cell of a big list through OwnValue and OwnText, and through Value and
// Text only where they do not answer: where they answer, they give what Value and Text give;
// they do answer for a cell that only keeps what was put in it; and they change nothing.
TEST_F(SpanFixture, TheOwnReadersAnswerOnlyWhereValueAndTextWorkNothingOutAndAsTheyDo)
{
  using NVT = TsxNodeValueType;
  using NCT = TsxNodeValueCalcType;
  struct TsxOwnCase
  {
    const char* Name;
    std::function<void(TsxCustomNode*)> Make; // the node of column 2 of a fresh row
    bool OwnValue, OwnText;
  };
  const TsxOwnCase cases[] = {
    {"a number", [](TsxCustomNode* N) { N->SetValue(5.5); }, true, false},
    {"a whole number", [](TsxCustomNode* N) { N->SetValueType(NVT::ndvInteger); N->SetValue(5.7); }, true, false},
    {"a text", [](TsxCustomNode* N) { N->SetValueType(NVT::ndvText); N->SetText(QStringLiteral("Обед & <чай>")); },
     false, true},
    {"a text of digits", [](TsxCustomNode* N) { N->SetValueType(NVT::ndvText); N->SetText(QStringLiteral("12,5")); },
     false, true},
    {"an empty text", [](TsxCustomNode* N) { N->SetValueType(NVT::ndvText); }, false, true},
    {"a stored value that takes no summands", [](TsxCustomNode* N) { N->SetCalcType(NCT::ndcNoSubValues); N->SetValue(3); },
     true, false},
    {"a sum of the cells to its left",
     [](TsxCustomNode* N) {
       N->Row()->GetNode(0)->SetValue(4);
       N->Row()->GetNode(1)->SetValue(2);
       N->SetValue(9);
       N->SetCalcType(NCT::ndcRowSummary);
     },
     false, false},
    {"a sum of registered cells", [](TsxCustomNode* N) { N->SetValue(9); N->SetCalcType(NCT::ndcCustomSummary); }, false, false},
    {"a value handler of its own",
     [](TsxCustomNode* N) {
       N->SetValue(2);
       N->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2 + 1; });
     },
     false, false},
    {"its column's value handler",
     [](TsxCustomNode* N) {
       N->SetValue(2);
       N->Col()->SetOnGetNodeValue([](TsxCustomNode*, double& V) { V = V * 10; });
     },
     false, false},
    {"its column's text handler on a text",
     [](TsxCustomNode* N) {
       N->SetValueType(NVT::ndvText);
       N->SetText(QStringLiteral("a"));
       N->Col()->SetOnGetNodeText([](TsxCustomNode*, QString& T) { T += QStringLiteral("!"); });
     },
     false, false},
    {"its column's value handler on a text",
     [](TsxCustomNode* N) {
       N->SetValueType(NVT::ndvText);
       N->SetText(QStringLiteral("a"));
       N->Col()->SetOnGetNodeValue([](TsxCustomNode*, double& V) { V = 1; });
     },
     false, false},
    {"a number covered by the cell to its left",
     [](TsxCustomNode* N) {
       N->SetValue(5);
       N->Row()->GetNode(1)->SetColSpan(1);
     },
     false, false},
    {"a text covered by the cell to its left",
     [](TsxCustomNode* N) {
       N->SetValueType(NVT::ndvText);
       N->SetText(QStringLiteral("скрыт"));
       N->Row()->GetNode(1)->SetColSpan(1);
     },
     false, false},
    {"a number once covered", [](TsxCustomNode* N) {
       N->SetValue(5);
       N->Row()->GetNode(1)->SetColSpan(1);
       N->Row()->GetNode(1)->SetColSpan(0);
     },
     false, false},
    {"a number covering the cell to its right", [](TsxCustomNode* N) { N->SetValue(5); N->SetColSpan(1); }, false, false},
  };
  for (const TsxOwnCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget parent;
    TsxTreeGrid* grid = TsxCustomGrid::Create<TsxTreeGrid>(&parent);
    for (int col = 0; col < 4; ++col) {
      grid->AddNewCol(nullptr);
      grid->GetCol(col)->SetNodesValueType(NVT::ndvNumeric);
      grid->GetCol(col)->SetVisualIndex(col);
    }
    grid->GetRow(grid->AddNewRow(nullptr, nullptr))->SetVisualIndex(0);
    grid->RefreshGridState();
    TsxCustomNode* node = grid->GetGridNode(2, 0);
    c.Make(node);
    double own = -1;
    QString ownText = QStringLiteral("-");
    const bool value = node->OwnValue(own);
    const bool text = node->OwnText(ownText);
    EXPECT_EQ(value, c.OwnValue);
    EXPECT_EQ(text, c.OwnText);
    if (value)
      EXPECT_EQ(own, node->Value());
    else
      EXPECT_EQ(own, -1) << "an unanswered read wrote its answer";
    if (text)
      EXPECT_EQ(ownText, node->Text());
    else
      EXPECT_EQ(ownText, QStringLiteral("-")) << "an unanswered read wrote its answer";
  }
}

} // namespace
