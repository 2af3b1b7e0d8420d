// What the screen shows after a change, as the event loop delivers it (offscreen platform):
// every changed node is drawn by the paint that follows, whether it changed alone, inside an
// update, as a total of a changed summand, or while a paint was under way; a zoom asked for
// during a paint never paints inside it; a larger window is drawn whole. What was painted is
// read from the record of painted texts, which follows the pixels through the caches.

#include "grid/sxVisualGrid.h"

#include "grid/sxPaintedTexts.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "grid/sxZoomController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using FP = TsxNodeContainerFixedPos;

// Counts paints inside paints, and runs one action in the middle of a paint when asked.
class CountingGrid : public TsxVisualGrid
{
public:
  using TsxVisualGrid::NavigateByKey;
  using TsxVisualGrid::TsxVisualGrid;
  int Paints = 0;
  int Depth = 0;
  int MaxDepth = 0;
  std::function<void()> DuringPaint;

protected:
  void Paint() override
  {
    ++Paints;
    ++Depth;
    MaxDepth = std::max(MaxDepth, Depth);
    TsxVisualGrid::Paint();
    --Depth;
  }
  void PaintGridArea() override
  {
    TsxVisualGrid::PaintGridArea();
    if (DuringPaint) {
      auto action = std::move(DuringPaint);
      DuringPaint = nullptr;
      action();
    }
  }
};

// Qt's warning when a widget is asked to repaint at once while it paints.
std::vector<QString>* GWarnings = nullptr;
void CollectWarnings(QtMsgType, const QMessageLogContext&, const QString& AText)
{
  if (GWarnings)
    GWarnings->push_back(AText);
}

class GridRepaintFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    sxPaintedTexts::SetRecording(true);
    FParent = std::make_unique<QWidget>();
    FParent->resize(500, 400);
    FGrid = TsxCustomGrid::Create<CountingGrid>(FParent.get());
    FGrid->setGeometry(0, 0, 400, 300);
    FHorz = new QScrollBar(Qt::Horizontal, FParent.get());
    FVert = new QScrollBar(Qt::Vertical, FParent.get());
    FGrid->SetHorzScroller(FHorz);
    FGrid->SetVertScroller(FVert);
    FGrid->BeginUpdate();
    for (int c = 0; c < 4; ++c) {
      FGrid->AddNewCol(nullptr);
      FGrid->GetCol(c)->SetWidth(90);
      FGrid->GetCol(c)->SetNodesValueType(c == 0 ? NVT::ndvText : NVT::ndvNumeric);
    }
    // A group with two rows under it, then plain rows.
    FGroup = AddRow(nullptr, QStringLiteral("Группа"));
    FFirst = AddRow(FGroup, QStringLiteral("Первая"));
    FSecond = AddRow(FGroup, QStringLiteral("Вторая"));
    for (int r = 0; r < 30; ++r)
      AddRow(nullptr, QStringLiteral("Строка %1").arg(r));
    FGrid->EndUpdate();
    FParent->show();
    Settle();
  }
  void TearDown() override
  {
    FGrid->teardown();
    FParent.reset();
    sxPaintedTexts::SetRecording(false);
  }
  TsxCustomRow* AddRow(TsxCustomRow* AParent, const QString& ATitle)
  {
    TsxCustomRow* row = FGrid->GetRow(FGrid->AddNewRow(nullptr, AParent));
    row->SetHeight(20);
    row->GetNode(0)->SetText(ATitle);
    return row;
  }
  // Lets the event loop deliver what was asked for, as it does between two user actions (the
  // platform may hold a paint back for a frame's time).
  void Settle()
  {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60 || (FGrid->RepaintRequested() && clock.elapsed() < 2000)) {
      QCoreApplication::processEvents();
      QThread::msleep(2);
    }
  }
  // The text the screen shows in the node's text area ("|" between texts over each other,
  // "<nothing>" where nothing was drawn).
  QString Shown(TsxCustomNode* ANode)
  {
    const QRect area = FGrid->NodeRectToDisplayRect(ANode->InnerRect(), ANode->Col()->FixedPosition() != FP::nfpNone,
                                                     ANode->Row()->FixedPosition() != FP::nfpNone);
    const auto texts = sxPaintedTexts::TextsIn(FGrid, area);
    if (texts.empty())
      return QStringLiteral("<nothing>");
    QStringList parts;
    for (const auto& text : texts)
      parts << text.Text;
    return parts.join(QLatin1Char('|'));
  }
  // Every cell lying whole in the grid's visible part whose shown text is not its text now.
  std::vector<QString> StaleCells()
  {
    std::vector<QString> stale;
    const QRect visible(0, 0, FGrid->width() - (FVert->isVisible() ? FVert->width() : 0),
                        FGrid->height() - (FHorz->isVisible() ? FHorz->height() : 0));
    for (int v = 0; v < static_cast<int>(FGrid->VisualRowIndexes().size()); ++v) {
      TsxCustomRow* row = FGrid->GetVisualRow(v);
      for (int c = 0; row && c < FGrid->ColCount(); ++c) {
        TsxCustomNode* node = row->GetNode(c);
        const QRect outer = FGrid->NodeRectToDisplayRect(node);
        if (node->Hidden() || !visible.contains(outer))
          continue;
        if (Shown(node) != node->Text())
          stale.push_back(QStringLiteral("%1/%2: shows %3, is %4").arg(row->GetIndex()).arg(c).arg(Shown(node),
                                                                                                  node->Text()));
      }
    }
    return stale;
  }

  TsxZoomController FZoom; // outlives the grid's teardown
  std::unique_ptr<QWidget> FParent;
  CountingGrid* FGrid = nullptr;
  QScrollBar* FHorz = nullptr;
  QScrollBar* FVert = nullptr;
  TsxCustomRow* FGroup = nullptr;
  TsxCustomRow* FFirst = nullptr;
  TsxCustomRow* FSecond = nullptr;
};

TEST_F(GridRepaintFixture, TheFirstPaintShowsEveryVisibleCell)
{
  EXPECT_GT(FGrid->Paints, 0);
  EXPECT_EQ(Shown(FFirst->GetNode(0)), QStringLiteral("Первая"));
  EXPECT_TRUE(StaleCells().empty()) << StaleCells().front().toStdString();
}

// A node changed in any of these ways shows its new text, and so does every total over it,
// once the event loop has run, with no other event (no mouse move, no scroll).
TEST_F(GridRepaintFixture, AChangedNodeAndItsTotalsAreShownByThePaintThatFollows)
{
  struct TsxCase
  {
    const char* Name;
    std::function<void(CountingGrid*, TsxCustomRow*, TsxCustomRow*)> Change;
  };
  const std::vector<TsxCase> cases = {
    {"a value set alone", [](CountingGrid*, TsxCustomRow* A, TsxCustomRow*) { A->GetNode(1)->SetValue(150); }},
    {"a value set inside an update",
     [](CountingGrid* G, TsxCustomRow* A, TsxCustomRow*) {
       G->BeginUpdate();
       A->GetNode(2)->SetValue(270);
       G->EndUpdate();
     }},
    {"values set inside nested updates",
     [](CountingGrid* G, TsxCustomRow* A, TsxCustomRow* B) {
       G->BeginUpdate();
       G->BeginUpdate();
       A->GetNode(3)->SetValue(12);
       G->EndUpdate();
       B->GetNode(3)->SetValue(30);
       G->EndUpdate();
     }},
    {"a value set right after an update",
     [](CountingGrid* G, TsxCustomRow* A, TsxCustomRow*) {
       G->BeginUpdate();
       A->GetNode(1)->SetValue(4321);
       G->EndUpdate();
       A->GetNode(1)->SetValue(4322);
     }},
    {"a value set while another page hides the grid",
     [](CountingGrid* G, TsxCustomRow* A, TsxCustomRow*) {
       G->hide();
       QCoreApplication::processEvents();
       A->GetNode(2)->SetValue(5150);
       QCoreApplication::processEvents();
       G->show();
     }},
    {"a text set alone", [](CountingGrid*, TsxCustomRow* A, TsxCustomRow*) {
       A->GetNode(0)->SetText(QStringLiteral("Другая"));
     }},
  };
  for (const TsxCase& test : cases) {
    SCOPED_TRACE(test.Name);
    test.Change(FGrid, FFirst, FSecond);
    Settle();
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(Shown(FFirst->GetNode(c)), FFirst->GetNode(c)->Text()) << "column " << c;
      EXPECT_EQ(Shown(FGroup->GetNode(c)), FGroup->GetNode(c)->Text()) << "the group, column " << c;
    }
    const std::vector<QString> stale = StaleCells();
    EXPECT_TRUE(stale.empty()) << stale.front().toStdString();
  }
  EXPECT_EQ(FGroup->GetNode(1)->Text(), FFirst->GetNode(1)->Text()) << "the group sums its rows";
  EXPECT_EQ(FGrid->MaxDepth, 1);
}

// A value read during a paint may change nodes painted before it: the paint that follows
// draws them.
TEST_F(GridRepaintFixture, ANodeChangedWhileAPaintIsUnderWayIsShownByTheNextPaint)
{
  FGrid->DuringPaint = [this] { FSecond->GetNode(2)->SetValue(77); };
  FGrid->InvalidateRect(QRect());
  Settle();
  EXPECT_FALSE(FGrid->DuringPaint) << "the change was made during a paint";
  EXPECT_EQ(Shown(FSecond->GetNode(2)), QStringLiteral("77"));
  EXPECT_EQ(Shown(FGroup->GetNode(2)), FGroup->GetNode(2)->Text());
  EXPECT_TRUE(StaleCells().empty()) << StaleCells().front().toStdString();
  EXPECT_EQ(FGrid->MaxDepth, 1);
}

// The zoom ends an update; when that happens during a paint, no paint starts inside it (Qt
// would warn "Recursive repaint detected" and paint over a painter still at work), and the
// zoomed picture follows.
TEST_F(GridRepaintFixture, AZoomDuringAPaintDoesNotPaintInsideItAndIsShownAfter)
{
  std::vector<QString> warnings;
  GWarnings = &warnings;
  const QtMessageHandler old = qInstallMessageHandler(CollectWarnings);
  FGrid->SetZoomController(&FZoom); // as on a page: sizes follow the shared factor
  Settle();
  const double before = FGrid->Zoom();
  FGrid->DuringPaint = [this] { FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint(10, 10)); };
  FGrid->InvalidateRect(QRect());
  Settle();
  FGrid->DuringPaint = [this] { FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint(10, 10)); };
  FGrid->InvalidateRect(QRect());
  Settle();
  qInstallMessageHandler(old);
  GWarnings = nullptr;
  EXPECT_FALSE(FGrid->DuringPaint) << "the zoom was asked for during a paint";
  EXPECT_NEAR(FGrid->Zoom(), before + 0.24, 1e-9);
  EXPECT_EQ(FGrid->MaxDepth, 1);
  for (const QString& warning : warnings)
    EXPECT_FALSE(warning.contains(QStringLiteral("Recursive repaint"))) << warning.toStdString();
  EXPECT_FALSE(FGrid->RepaintRequested()) << "the zoomed picture was painted";
  EXPECT_TRUE(StaleCells().empty()) << StaleCells().front().toStdString();
  // Drawn at the new zoom: the rows are taller on the screen.
  EXPECT_GT(FGrid->NodeRectToDisplayRect(FFirst->GetNode(1)).height(), 20);
}

// Ctrl + wheel, as the user turns it, repaints the grid at the new zoom with nothing else.
TEST_F(GridRepaintFixture, CtrlWheelRepaintsAtTheNewZoom)
{
  FGrid->SetZoomController(&FZoom);
  Settle();
  const int paints = FGrid->Paints;
  FGrid->DoMouseWheel(Qt::ControlModifier, 120, QPoint(10, 10));
  Settle();
  EXPECT_GT(FGrid->Paints, paints);
  EXPECT_EQ(FGrid->MaxDepth, 1);
  EXPECT_TRUE(StaleCells().empty()) << StaleCells().front().toStdString();
  FGrid->DoMouseWheel(Qt::ControlModifier, -240, QPoint(10, 10));
  Settle();
  EXPECT_TRUE(StaleCells().empty()) << StaleCells().front().toStdString();
}

// A window made larger shows every cell that comes into view, drawn.
TEST_F(GridRepaintFixture, AGridMadeLargerIsPaintedWhole)
{
  FParent->resize(1200, 1000);
  FGrid->setGeometry(0, 0, 1100, 900);
  Settle();
  const std::vector<QString> stale = StaleCells();
  EXPECT_TRUE(stale.empty()) << stale.size() << " cells, first " << stale.front().toStdString();
  TsxCustomNode* last = FGrid->GetRow(FGrid->RowCount() - 1)->GetNode(3);
  EXPECT_EQ(Shown(last), last->Text()) << "the last row is in view and drawn";
  const QImage screen = FGrid->grab().toImage();
  EXPECT_EQ(screen.size(), FGrid->size());
}

// Keys into columns scrolled out of view: the headers and the figures that show are those of
// the cells that stand there.
TEST_F(GridRepaintFixture, AScrollByKeysShowsTheCellsThatStandThere)
{
  FGrid->BeginUpdate();
  for (int c = 4; c < 14; ++c) {
    FGrid->AddNewCol(nullptr);
    FGrid->GetCol(c)->SetWidth(90);
    FGrid->GetCol(c)->SetNodesValueType(NVT::ndvNumeric);
  }
  for (int r = 0; r < FGrid->RowCount(); ++r)
    for (int c = 1; c < FGrid->ColCount(); ++c)
      FGrid->GetRow(r)->GetNode(c)->SetValue(r * 100 + c);
  FGrid->EndUpdate();
  Settle();
  ASSERT_TRUE(FHorz->isVisible());
  FGrid->SetFocusedNode(1, FFirst->GetIndex());
  Settle();
  for (int step = 0; step < 14; ++step) {
    FGrid->NavigateByKey(TsxCustomGrid::VK_RIGHT, Qt::NoModifier);
    Settle();
    const std::vector<QString> stale = StaleCells();
    ASSERT_TRUE(stale.empty()) << "step " << step << ": " << stale.size() << " cells, first "
                               << stale.front().toStdString();
  }
  EXPECT_GT(FHorz->value(), 0);
  for (int step = 0; step < 30; ++step) {
    FGrid->NavigateByKey(step % 3 ? TsxCustomGrid::VK_DOWN : TsxCustomGrid::VK_LEFT, Qt::NoModifier);
    Settle();
    const std::vector<QString> stale = StaleCells();
    ASSERT_TRUE(stale.empty()) << "step " << step << ": " << stale.size() << " cells, first "
                               << stale.front().toStdString();
  }
}

// The record follows the pixels: a drawing leaves its text, a copy carries the texts of the
// copied area, a fill or another drawing over them wipes them.
TEST(PaintedTexts, FollowDrawingsCopiesAndFills)
{
  sxPaintedTexts::SetRecording(true);
  QImage column(100, 100, QImage::Format_RGB32);
  QImage cache(300, 100, QImage::Format_RGB32);
  QImage screen(300, 100, QImage::Format_RGB32);
  auto textsAt = [](const QImage& AImage, const QRect& ARect) {
    QStringList result;
    for (const auto& text : sxPaintedTexts::TextsIn(&AImage, ARect))
      result << text.Text;
    return result.join(QLatin1Char('|'));
  };
  sxPaintedTexts::Drawn(&column, QRect(0, 0, 50, 20), QRect(3, 3, 44, 14), QStringLiteral("150"));
  sxPaintedTexts::Drawn(&column, QRect(0, 19, 50, 20), QRect(3, 22, 44, 14), QStringLiteral("7"));
  EXPECT_EQ(textsAt(column, column.rect()), QStringLiteral("150|7")) << "the border line they share wipes neither";
  EXPECT_EQ(textsAt(column, QRect(3, 3, 44, 14)), QStringLiteral("150"));
  sxPaintedTexts::Copied(&column, QRect(0, 0, 50, 39), &cache, QPoint(100, 40));
  EXPECT_EQ(textsAt(cache, QRect(103, 43, 44, 14)), QStringLiteral("150"));
  EXPECT_EQ(textsAt(cache, QRect(103, 62, 44, 14)), QStringLiteral("7"));
  sxPaintedTexts::Drawn(&column, QRect(0, 0, 50, 20), QRect(3, 3, 44, 14), QStringLiteral("300"));
  EXPECT_EQ(textsAt(cache, QRect(103, 43, 44, 14)), QStringLiteral("150")) << "not copied yet";
  sxPaintedTexts::Copied(&cache, QRect(0, 0, 300, 100), &screen, QPoint(0, 0));
  EXPECT_EQ(textsAt(screen, QRect(103, 43, 44, 14)), QStringLiteral("150"));
  sxPaintedTexts::Drawn(&column, QRect(0, 0, 50, 20), QRect(3, 3, 44, 14), QString());
  sxPaintedTexts::Copied(&column, QRect(0, 0, 50, 20), &screen, QPoint(100, 40));
  EXPECT_EQ(textsAt(screen, QRect(103, 43, 44, 14)), QString()) << "an empty cell over the old text";
  EXPECT_EQ(textsAt(screen, QRect(103, 62, 44, 14)), QStringLiteral("7"));
  sxPaintedTexts::Filled(&screen, QRect(0, 50, 300, 50));
  EXPECT_TRUE(sxPaintedTexts::TextsIn(&screen, QRect(103, 62, 44, 14)).empty()) << "filled over";
  sxPaintedTexts::Forget(&column);
  EXPECT_TRUE(sxPaintedTexts::TextsIn(&column, column.rect()).empty());
  sxPaintedTexts::SetRecording(false);
  EXPECT_TRUE(sxPaintedTexts::TextsIn(&screen, screen.rect()).empty()) << "off forgets";
  sxPaintedTexts::Drawn(&screen, QRect(0, 0, 50, 20), QRect(3, 3, 44, 14), QStringLiteral("1"));
  EXPECT_TRUE(sxPaintedTexts::TextsIn(&screen, screen.rect()).empty()) << "nothing is recorded while off";
}

} // namespace
