// The grid's count of nodes holding span data: moving a row or column skips the span walk
// while it is zero, so it must never miss a node that covers or is covered.

#include "grid/sxNodeSpanInfo.h"
#include "grid/sxTreeGrid.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SpanCountFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->resize(300, 200);
    for (int c = 0; c < 5; ++c)
      FGrid->AddNewCol(nullptr);
    while (FGrid->RowCount() < 5)
      FGrid->AddNewRow(nullptr, nullptr);
    Layout();
    FGrid->RefreshGridState();
    ASSERT_FALSE(FGrid->IsNonInteractive());
  }
  void TearDown() override { FParent.reset(); }

  void Layout()
  {
    for (int c = 0; c < FGrid->ColCount(); ++c)
      FGrid->GetCol(c)->SetVisualIndex(c);
    for (int r = 0; r < FGrid->RowCount(); ++r)
      FGrid->GetRow(r)->SetVisualIndex(r);
  }
  TsxCustomNode* N(int ACol, int ARow) { return FGrid->GetGridNode(ACol, ARow); }
  // The nodes that hold span data, counted by hand.
  int Holders()
  {
    int result = 0;
    for (int r = 0; r < FGrid->RowCount(); ++r)
      for (int c = 0; c < FGrid->ColCount(); ++c)
        if (N(c, r) && N(c, r)->NodeSpanInfo())
          ++result;
    return result;
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
};

TEST_F(SpanCountFixture, CountFollowsEveryNodeThatHoldsSpanData)
{
  EXPECT_EQ(FGrid->SpanInfoCount(), 0);
  N(1, 1)->SetColSpan(2);
  N(0, 2)->SetRowSpan(2);
  EXPECT_GT(FGrid->SpanInfoCount(), 0);
  EXPECT_EQ(FGrid->SpanInfoCount(), Holders());
  N(1, 1)->SetColSpan(1); // shrink
  EXPECT_EQ(FGrid->SpanInfoCount(), Holders());
  ASSERT_TRUE(FGrid->DeleteRow(3)); // a covered node goes with its row
  EXPECT_EQ(FGrid->SpanInfoCount(), Holders());
  ASSERT_TRUE(FGrid->DeleteCol(2));
  EXPECT_EQ(FGrid->SpanInfoCount(), Holders());
  N(1, 1)->SetColSpan(0);
  N(0, 2)->SetRowSpan(0);
  EXPECT_EQ(FGrid->SpanInfoCount(), Holders());
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->SpanInfoCount(), 0);
}

} // namespace
