// The review boards: their layout, the yield board's header and switches, and the deferred
// rebuild of the chart.

#include "pages/sxReviewBoards.h"

#include "charts/sxCustomDiagram.h"
#include "pages/sxToggleView.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A yield board that counts its fills and the rebuild messages it receives.
class TsxCountingBoard : public TsxInvestReviewBoard
{
public:
  using TsxInvestReviewBoard::TsxInvestReviewBoard;
  void FillBoard() override { ++Fills; }
  int Fills = 0;
  int Messages = 0;

protected:
  bool event(QEvent* AEvent) override
  {
    if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
        message && message->Msg() == sxReviewBoard::WM_SXREBUILDBOARD)
      ++Messages;
    return TsxInvestReviewBoard::event(AEvent);
  }
};

class ReviewBoardTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FWindow.resize(800, 600);
    Board = new TsxCountingBoard(&FWindow, QStringLiteral("Остаток"), "DEPOSIT_REVIEW:BALANCE", 0xFFFFFF);
    Board->Setup();
    // What the setup posted is delivered before each test starts counting.
    Deliver();
    Board->Messages = 0;
  }
  void Deliver() { QCoreApplication::sendPostedEvents(Board, 0); }
  void UpdateBracket()
  {
    Board->BeginUpdate();
    Board->EndUpdate();
  }

  QWidget FWindow;
  TsxCountingBoard* Board = nullptr;
};

TEST_F(ReviewBoardTest, TheYieldBoardsHeaderSwitchesAndChart)
{
  EXPECT_EQ(Board->Header()->height(), 48);
  EXPECT_EQ(Board->HeaderLabel()->text(), QStringLiteral("Доходность"));
  EXPECT_EQ(Board->HeaderLabel()->font().pointSize(), 12);
  ASSERT_EQ(Board->Toggles()->Count(), 2);
  EXPECT_EQ(Board->Toggles()->GetItemByIndex(0)->Name(), QByteArray("BALANCE:PERCENT"));
  EXPECT_EQ(Board->Toggles()->GetItemByIndex(1)->Name(), QByteArray("BALANCE:SUMMARY"));
  EXPECT_EQ(Board->Toggles()->ToggleCollection()->HighlightMode(), TsxToggleHighlighMode::tghmFillBackground);
  EXPECT_EQ(Board->Toggles()->UnderlineColor(), 0x00CFFFu);
  ASSERT_NE(Board->Diagram(), nullptr);
  EXPECT_EQ(Board->Diagram()->ChartType(), TsxChartType::chtPieChart);
}

// The board lays its controls out itself: the margins and the padding it keeps do not move
// them.
TEST_F(ReviewBoardTest, ASquareChartAtTheLeftAndTheLegendBesideIt)
{
  Board->setGeometry(0, 0, 600, 300);
  Board->ArrangeControls();
  EXPECT_EQ(Board->Header()->geometry(), QRect(0, 0, 600, 48));
  EXPECT_EQ(Board->Diagram()->geometry(), QRect(0, 49, 252, 252));
  EXPECT_EQ(Board->Legend()->geometry(), QRect(253, 49, 348, 252));
  EXPECT_EQ(Board->Toggles()->x(), 303);
  // The room kept around the board and inside it, at the chart's right and the legend's top left.
  EXPECT_EQ(Board->Margins(), QMargins(8, 8, 8, 8));
  EXPECT_EQ(Board->contentsMargins(), QMargins(8, 8, 8, 0));
  EXPECT_EQ(Board->DiagramMargins(), QMargins(0, 0, 8, 0));
  EXPECT_EQ(Board->LegendMargins(), QMargins(8, 8, 0, 0));
}

TEST_F(ReviewBoardTest, ARebuildOfAHiddenBoardIsOnlyMarkedAndTheNextBracketPostsItOnce)
{
  Board->RebuildDiagram();
  EXPECT_TRUE(Board->DiagramRebuildNeeded());
  EXPECT_EQ(Board->Fills, 0);
  // Several requests before the message arrives post it once.
  UpdateBracket();
  UpdateBracket();
  Board->RequestRebuild();
  EXPECT_TRUE(Board->DiagramRebuildRequested());
  Deliver();
  EXPECT_EQ(Board->Messages, 1);
}

// The message is spent when it arrives: a board that could not rebuild then (it was not the
// active tab) posts again at its next bracket, and rebuilds once it can.
TEST_F(ReviewBoardTest, ARebuildMessageThatFindsTheBoardInactiveDoesNotBlockTheNextOne)
{
  Board->RequestRebuild();
  Deliver();
  EXPECT_EQ(Board->Messages, 1);
  EXPECT_EQ(Board->Fills, 0);
  EXPECT_FALSE(Board->DiagramRebuildRequested());
  EXPECT_TRUE(Board->DiagramRebuildNeeded());

  Board->SetIsTabActive(true);
  Board->show();
  UpdateBracket();
  Deliver();
  EXPECT_EQ(Board->Messages, 2);
  EXPECT_EQ(Board->Fills, 1);
  EXPECT_FALSE(Board->DiagramRebuildNeeded());
  EXPECT_FALSE(Board->DiagramRebuildRequested());
}

} // namespace
