// The visual node as a grid cell: colour rules, own bounds, the cache rectangle table,
// buttons through the side record, and a side record that follows a node to another row.

#include "grid/sxTreeGrid.h"
#include "grid/sxVisualNode.h"

#include <QPainter>
#include <QImage>
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <random>

namespace {

using NBN = TsxVisualNodeButton;
using NBS = TsxVisualNodeButtonState;

// A renderer that "draws" a node as a 20 x 10 rectangle at the point asked for and
// records the steps it ran.
class TsxBoxRenderer : public TsxCustomNodeRenderer
{
public:
  using TsxCustomNodeRenderer::TsxCustomNodeRenderer;
  void DoCalcRects(TsxCustomNode*, int X, int Y, QPainter*, PsxNodeRenderContentInternalInfo AInfo) override
  {
    Steps += QStringLiteral("rects ");
    AInfo->PaintRect = QRect(X, Y, 20, 10);
    AInfo->PaintedTextWidth = 12;
    AInfo->PaintedTextHeight = 7;
  }
  void DoRenderArea(TsxCustomNode*, int, int, QPainter*, PsxNodeRenderContentInternalInfo) override
  {
    Steps += QStringLiteral("area ");
  }
  void DoRenderButtons(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override
  {
    Steps += QStringLiteral("buttons ");
  }
  void DoRenderContent(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override
  {
    Steps += QStringLiteral("content ");
  }
  void DoRenderBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override
  {
    Steps += QStringLiteral("border ");
  }
  void DoRenderSimpleBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo) override
  {
    Steps += QStringLiteral("simple ");
  }
  QString Steps;
};

class TsxDrawingGrid : public TsxTreeGrid, public IsxVisualNodeRenderHost
{
public:
  using TsxTreeGrid::TsxTreeGrid;
  TsxCustomNodeRenderer* NodeRenderer() override { return &Box; }
  TsxBoxRenderer Box{this};
};

class VisualNodeFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxDrawingGrid>(FParent.get());
    FGrid->AddNewCol(nullptr); // with the first row
    FGrid->AddNewCol(nullptr);
    FGrid->AddNewRow(nullptr, nullptr);
  }
  void TearDown() override { FParent.reset(); }
  TsxVisualNode* Node(int ACol, int ARow) { return dynamic_cast<TsxVisualNode*>(FGrid->GetGridNode(ACol, ARow)); }

  std::unique_ptr<QWidget> FParent;
  TsxDrawingGrid* FGrid = nullptr;
};

TEST_F(VisualNodeFixture, TreeGridMakesVisualNodesOfTwentyFourBytes)
{
  EXPECT_EQ(sizeof(TsxVisualNode), 24u);
  ASSERT_NE(Node(1, 1), nullptr);
}

// A node names its row through a word shared by its row's block, or through one of its own
// when it is made alone (a row too wide for a block, a node made outside the grid). Each
// node of every row must find its own row and column, also once a row left in between goes
// and a node made alone moves to another row.
TEST_F(VisualNodeFixture, EveryNodeFindsItsRowWhereverItWasMade)
{
  for (const int columns : {3, 700}) {
    SCOPED_TRACE(columns);
    while (FGrid->ColCount() < columns)
      FGrid->AddNewCol(nullptr);
    for (int i = 0; i < 3; ++i)
      FGrid->AddNewRow(nullptr, nullptr);
    FGrid->DeleteRow(FGrid->RowCount() - 2);
    for (int r = 0; r < FGrid->RowCount(); ++r)
      for (int c = 0; c < FGrid->ColCount(); ++c) {
        TsxCustomNode* node = FGrid->GetGridNode(c, r);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->Row(), FGrid->GetRow(r)) << c << " " << r;
        ASSERT_EQ(node->Col(), FGrid->GetCol(c)) << c << " " << r;
      }
  }
  // The grid's first row was made with the grid: its nodes lie in its block and stay there.
  TsxCustomNode* inBlock = FGrid->GetGridNode(0, 1);
  ASSERT_TRUE(inBlock->InBlock());
  inBlock->SetRow(FGrid->GetRow(2));
  EXPECT_EQ(inBlock->Row(), FGrid->GetRow(1));
  auto* alone = new TsxVisualNode();
  EXPECT_EQ(alone->Row(), nullptr);
  alone->init(FGrid->GetCol(1), FGrid->GetRow(1));
  EXPECT_EQ(alone->Row(), FGrid->GetRow(1));
  alone->SetRow(FGrid->GetRow(2));
  EXPECT_EQ(alone->Row(), FGrid->GetRow(2));
  EXPECT_EQ(inBlock->Row(), FGrid->GetRow(1));
  alone->Free();
}

TEST_F(VisualNodeFixture, ColourFollowsColumnRowAndOwnValueAndGreysOutWhenDisabled)
{
  FGrid->GetCol(1)->SetColor(0x0000FF);
  FGrid->GetRow(1)->SetColor(0x00FF00);
  FGrid->GetRow(0)->SetColor(0x00FF00);
  TsxVisualNode* cell = Node(1, 1);
  EXPECT_EQ(cell->Color(), 0x0000FFu); // plain cell: the column's colour
  FGrid->GetRow(1)->SetIsHeader(true);
  EXPECT_EQ(cell->Color(), 0x00FF00u); // header row: the row's colour
  FGrid->GetRow(1)->SetIsHeader(false);
  FGrid->GetCol(1)->SetIsHeader(true);
  EXPECT_EQ(cell->Color(), 0x00FF00u); // header column: the row's colour
  FGrid->GetCol(1)->SetIsHeader(false);

  EXPECT_TRUE(cell->ParentColor());
  cell->SetColor(0x123456);
  EXPECT_FALSE(cell->ParentColor());
  EXPECT_EQ(cell->Color(), 0x123456u);
  EXPECT_EQ(Node(0, 1)->Color(), FGrid->GetCol(0)->Color()) << "other nodes keep following their containers";

  cell->SetEnabled(false);
  EXPECT_EQ(cell->Color(), TsxVisualNode::DisabledColor);
  cell->SetEnabled(true);
  FGrid->GetRow(1)->SetEnabled(false);
  EXPECT_EQ(cell->Color(), 0xEFEFEFu);
}

TEST_F(VisualNodeFixture, ParentRowTakesTheRowColour)
{
  TsxTreeRow* parent = FGrid->GetTreeRow(1);
  FGrid->AddNewRow(nullptr, parent);
  FGrid->GetCol(1)->SetColor(0x0000FF);
  parent->SetColor(0x00FF00);
  EXPECT_EQ(Node(1, 1)->Color(), parent->Color());
  EXPECT_NE(Node(1, 1)->Color(), 0x0000FFu);
}

TEST_F(VisualNodeFixture, PaintToARectangleKeepsItAsTheNodesOwnBounds)
{
  TsxVisualNode* cell = Node(1, 1);
  EXPECT_TRUE(cell->ParentBounds());
  QImage image(100, 100, QImage::Format_ARGB32);
  QPainter painter(&image);
  cell->PaintTo(&painter, QRect(QPoint(10, 10), QPoint(49, 29)), 0, 0);
  EXPECT_FALSE(cell->ParentBounds());
  EXPECT_EQ(cell->OuterRect(), QRect(QPoint(10, 10), QPoint(49, 29)));
  EXPECT_EQ(cell->InnerRect(), QRect(QPoint(12, 12), QPoint(47, 27)));
  EXPECT_EQ(cell->CacheRect(), QRect()) << "PaintTo draws without remembering where";
  EXPECT_FALSE(cell->Rendered());
}

TEST_F(VisualNodeFixture, CacheRectangleTableHoldsOnlyDrawnNodes)
{
  const int before = TsxVisualNode::CachedRectCount();
  TsxVisualNode* cell = Node(1, 1);
  QImage image(100, 100, QImage::Format_ARGB32);
  QPainter painter(&image);
  cell->RenderTo(&painter, 5, 7, TsxNodeBorderPaintKind::bpkInheritedStyle);
  EXPECT_EQ(FGrid->Box.Steps, QStringLiteral("rects area buttons content border "));
  EXPECT_EQ(cell->CacheRect(), QRect(5, 7, 20, 10));
  EXPECT_TRUE(cell->Rendered());
  EXPECT_EQ(cell->PaintedTextWidth(), 12);
  EXPECT_EQ(cell->Side(), nullptr) << "drawing gives a node no side record";
  // An unchanged node drawn at the same place again is not drawn.
  FGrid->Box.Steps.clear();
  cell->SetChangesApplyed();
  FGrid->GetCol(1)->SetChangesApplyed();
  FGrid->GetRow(1)->SetChangesApplyed();
  cell->RenderTo(&painter, 5, 7, TsxNodeBorderPaintKind::bpkInheritedStyle);
  EXPECT_EQ(FGrid->Box.Steps, QString());
  // A disabled node gets neither buttons nor content; a simple border on request.
  cell->SetEnabled(false);
  cell->PaintTo(&painter, 5, 30, TsxNodeBorderPaintKind::bpkSimpleRect);
  EXPECT_EQ(FGrid->Box.Steps, QStringLiteral("rects area simple "));
  EXPECT_EQ(cell->CacheRect(), QRect(5, 7, 20, 10)) << "PaintTo leaves the cache rectangle";
  cell->SetEnabled(true);
  EXPECT_EQ(TsxVisualNode::CachedRectCount(), before + 1);

  cell->SetChangesApplyed();
  EXPECT_FALSE(cell->Changed());
  cell->CacheRectDispose();
  EXPECT_TRUE(cell->Changed());
  EXPECT_FALSE(cell->Rendered());
  EXPECT_EQ(TsxVisualNode::CachedRectCount(), before);

  // A node that dies leaves the table.
  Node(0, 1)->RenderTo(&painter, 0, 0, TsxNodeBorderPaintKind::bpkNoBorder);
  EXPECT_EQ(TsxVisualNode::CachedRectCount(), before + 1);
  painter.end();
  FGrid->DeleteRow(1);
  EXPECT_EQ(TsxVisualNode::CachedRectCount(), before);
}

TEST_F(VisualNodeFixture, ButtonsLiveInTheListAndReadNeutrallyWithoutOne)
{
  TsxVisualNode* cell = Node(1, 1);
  EXPECT_FALSE(cell->HasButtons());
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnCheck), NBS::nbsUnknown);
  EXPECT_EQ(cell->GetButtonRects(NBN::nbnCheck), QRect());
  EXPECT_EQ(cell->ButtonAtPos(QPoint(1, 1)), NBN::nbnUnknown);
  EXPECT_EQ(cell->Side(), nullptr) << "reads make no list";

  cell->SetChangesApplyed();
  cell->SetButtons(TsxVisualNodeButtons{NBN::nbnUnknown, NBN::nbnCheck, NBN::nbnExpand});
  EXPECT_EQ(cell->Buttons(), (TsxVisualNodeButtons{NBN::nbnCheck, NBN::nbnExpand}));
  EXPECT_TRUE(cell->Changed());
  cell->SetButtonRects(NBN::nbnCheck, QRect(0, 0, 10, 10));
  cell->SetButtonRects(NBN::nbnExpand, QRect(5, 0, 10, 10));
  EXPECT_EQ(cell->ButtonAtPos(QPoint(7, 5)), NBN::nbnCheck);
  EXPECT_EQ(cell->ButtonAtPos(QPoint(12, 5)), NBN::nbnExpand);
  cell->SetChangesApplyed();
  cell->SetButtonStates(NBN::nbnExpand, NBS::nbsOn);
  EXPECT_TRUE(cell->Changed());
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnExpand), NBS::nbsOn);
  EXPECT_TRUE(cell->HasButton(NBN::nbnExpand));
}

// The expand button of a group row's first cell, and its state, are the node's own without
// a side record; anything more of its own takes one.
TEST_F(VisualNodeFixture, AnExpandButtonAndItsStateTakeNoSideRecord)
{
  TsxVisualNode* cell = Node(1, 1);
  cell->SetButtons(TsxVisualNodeButtons{NBN::nbnExpand});
  cell->SetButtonStates(NBN::nbnExpand, NBS::nbsOff);
  cell->SetButtonStates(NBN::nbnExpand, NBS::nbsOn);
  EXPECT_EQ(cell->Side(), nullptr);
  EXPECT_EQ(cell->Buttons(), TsxVisualNodeButtons{NBN::nbnExpand});
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnExpand), NBS::nbsOn);
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnCheck), NBS::nbsUnknown);
  // The column's states no longer show through, as for states kept in a record.
  FGrid->GetCol(1)->SetNodesButtonStates(NBN::nbnCheck, NBS::nbsOn);
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnCheck), NBS::nbsUnknown);

  cell->SetButtonStates(NBN::nbnCheck, NBS::nbsOff);
  ASSERT_NE(cell->Side(), nullptr);
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnExpand), NBS::nbsOn);
  EXPECT_EQ(cell->GetButtonStates(NBN::nbnCheck), NBS::nbsOff);
  EXPECT_EQ(cell->Buttons(), TsxVisualNodeButtons{NBN::nbnExpand});
}

// Wherever the node keeps its own buttons and states (its expand mark, its side record), they
// read as the rules say: the node's own set and states once it was given any, else its
// column's; the first state given makes every state it showed its own. A seeded sequence of
// changes to nodes and their column is checked against those rules after every step.
TEST_F(VisualNodeFixture, OwnButtonsAndStatesReadAsTheRulesSayWhereverTheyAreKept)
{
  struct TsxModel
  {
    bool OwnButtons = false;
    TsxVisualNodeButtons Buttons;
    bool OwnStates = false;
    std::array<NBS, 6> States{};
  };
  TsxCustomCol* col = FGrid->GetCol(1);
  std::mt19937 random(43);
  const auto pick = [&random](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
  const auto someButtons = [&] {
    // Mostly the expand button alone or nothing, as in a tree grid.
    switch (pick(4)) {
    case 0: return TsxVisualNodeButtons{NBN::nbnExpand};
    case 1: return TsxVisualNodeButtons();
    default:
      TsxVisualNodeButtons set;
      for (int b = 0; b < 6; ++b)
        if (pick(3) == 0)
          set.Include(static_cast<NBN>(b));
      return set;
    }
  };
  const auto someButton = [&] { return pick(2) == 0 ? NBN::nbnExpand : static_cast<NBN>(pick(6)); };
  const auto someState = [&] { return static_cast<NBS>(pick(3)); };
  for (int round = 0; round < 60; ++round) {
    const int r = FGrid->AddNewRow(nullptr, nullptr);
    TsxVisualNode* cell = Node(1, r);
    ASSERT_NE(cell, nullptr);
    TsxModel model;
    const auto buttons = [&] { return model.OwnButtons ? model.Buttons : col->NodesButtons(); };
    const auto state = [&](int AButton) {
      return model.OwnStates ? model.States[static_cast<std::size_t>(AButton)]
                             : col->NodesButtonStates(static_cast<NBN>(AButton));
    };
    for (int step = 0; step < 40; ++step) {
      cell->SetChangesApplyed();
      bool changes = false;
      switch (pick(6)) {
      case 0:
      case 1: {
        TsxVisualNodeButtons set = someButtons();
        cell->SetButtons(set);
        set.Exclude(NBN::nbnUnknown);
        changes = set != buttons();
        if (changes) {
          model.OwnButtons = true;
          model.Buttons = set;
        }
        break;
      }
      case 2:
      case 3: {
        const NBN button = someButton();
        const NBS value = someState();
        cell->SetButtonStates(button, value);
        changes = value != state(static_cast<int>(button));
        if (changes) {
          if (!model.OwnStates)
            for (int b = 0; b < 6; ++b)
              model.States[static_cast<std::size_t>(b)] = state(b);
          model.OwnStates = true;
          model.States[static_cast<std::size_t>(button)] = value;
        }
        break;
      }
      case 4:
        if (pick(2) == 0)
          col->SetNodesButtons(someButtons());
        else
          col->SetNodesButtonStates(someButton(), someState());
        break;
      default:
        // A side record made for something else.
        cell->SetColor(static_cast<TColor>(0x100000 + pick(1000)));
        cell->SetChangesApplyed();
        break;
      }
      ASSERT_EQ(cell->Changed(), changes) << "round " << round << ", step " << step;
      ASSERT_EQ(cell->Buttons(), buttons()) << "round " << round << ", step " << step;
      for (int b = 0; b < 6; ++b)
        ASSERT_EQ(cell->GetButtonStates(static_cast<NBN>(b)), state(b))
          << "round " << round << ", step " << step << ", button " << b;
    }
    col->SetNodesButtons(TsxVisualNodeButtons());
    for (int b = 0; b < 6; ++b)
      col->SetNodesButtonStates(static_cast<NBN>(b), NBS::nbsUnknown);
  }
}

TEST_F(VisualNodeFixture, ACoveredNodeShowsAndChangesTheButtonsOfItsCoveringNode)
{
  for (int c = 0; c < FGrid->ColCount(); ++c)
    FGrid->GetCol(c)->SetVisualIndex(c);
  for (int r = 0; r < FGrid->RowCount(); ++r)
    FGrid->GetRow(r)->SetVisualIndex(r);
  TsxVisualNode* cover = Node(0, 1);
  TsxVisualNode* covered = Node(1, 1);
  cover->SetButtons(TsxVisualNodeButtons{NBN::nbnCheck});
  cover->SetButtonRects(NBN::nbnCheck, QRect(0, 0, 10, 10));
  cover->SetColSpan(1);
  ASSERT_TRUE(covered->Spanned());
  EXPECT_TRUE(covered->HasButton(NBN::nbnCheck));
  EXPECT_EQ(covered->ButtonAtPos(QPoint(5, 5)), NBN::nbnCheck);
  covered->SetButtonStates(NBN::nbnCheck, NBS::nbsOn);
  EXPECT_EQ(cover->GetButtonStates(NBN::nbnCheck), NBS::nbsOn);
  EXPECT_EQ(covered->GetButtonStates(NBN::nbnCheck), NBS::nbsOn);

  // A node covered from above is not drawn itself.
  cover->SetColSpan(0);
  Node(1, 0)->SetRowSpan(1);
  ASSERT_TRUE(covered->SpannedVert());
  QImage image(100, 100, QImage::Format_ARGB32);
  QPainter painter(&image);
  FGrid->Box.Steps.clear();
  covered->RenderTo(&painter, 0, 40, TsxNodeBorderPaintKind::bpkInheritedStyle);
  EXPECT_EQ(FGrid->Box.Steps, QString());
  Node(1, 0)->RenderTo(&painter, 0, 20, TsxNodeBorderPaintKind::bpkInheritedStyle);
  EXPECT_FALSE(FGrid->Box.Steps.isEmpty());
}

TEST_F(VisualNodeFixture, TextLinksAreMadeOnFirstReadAndCountOnlyWithLinks)
{
  TsxVisualNode* cell = Node(1, 1);
  EXPECT_FALSE(cell->HasTextLinks());
  ASSERT_NE(cell->TextLinks(), nullptr);
  EXPECT_FALSE(cell->HasTextLinks());
  EXPECT_EQ(cell->TextLinks()->Owner(), cell);
  cell->TextLinks()->AddTextLink(QStringLiteral("Счёт"));
  EXPECT_TRUE(cell->HasTextLinks());
}

// A node moving to another row took only the base part of its side record along: its
// colour, buttons and links were lost.
TEST_F(VisualNodeFixture, SideRecordFollowsANodeToAnotherRowWhole)
{
  FGrid->AddNewRow(nullptr, nullptr);
  auto* node = new TsxVisualNode();
  node->init(FGrid->GetCol(1), FGrid->GetRow(1));
  node->SetColor(0x123456);
  node->SetButtons(TsxVisualNodeButtons{NBN::nbnMenu});
  node->TextLinks()->AddTextLink(QStringLiteral("link"));
  node->SetRow(FGrid->GetRow(2));
  EXPECT_EQ(node->Color(), 0x123456u);
  EXPECT_TRUE(node->HasButton(NBN::nbnMenu));
  EXPECT_TRUE(node->HasTextLinks());
  EXPECT_EQ(FGrid->GetRow(1)->FindNodeSide(node), nullptr);
  node->Free();
}

} // namespace
