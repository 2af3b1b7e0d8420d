// The data diagram: the fixed placement of its parts, the chart's X slots following the
// grid's columns, grid edits reaching the chart, the check button of a grid row and the
// scroll bars when the data is hidden.

#include "charts/sxCustom2DChart.h"
#include "charts/sxDataDiagram.h"
#include "charts/sxGanttChart.h"
#include "grid/sxPlanController.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "grid/sxVisualNode.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using NBN = TsxVisualNodeButton;
using NBS = TsxVisualNodeButtonState;
using sxDataDiagramLayout::Place;

// A data diagram over a visual grid of a title column and five value columns, with a
// group row "A" over the rows "X" and "Y", and a 2D chart with rows for "X" and "Y" and
// one X slot per grid column (the title column's slot is point 1).
class DataDiagramTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FParent->resize(900, 800);
    FDiagram = TsxDataDiagram::Create(FParent.get(),
                                      [](QWidget* AParent) { return TsxCustomGrid::Create<TsxVisualGrid>(AParent); });
    FDiagram->resize(900, 800);
    FGrid = FDiagram->DataGrid();
    const TsxAppointment title{"title", QStringLiteral("Название")};
    FGrid->AddNewCol(&title);
    for (int c = 1; c < 6; ++c) {
      FGrid->AddNewCol(nullptr);
      FGrid->GetCol(c)->SetNodesValueType(TsxNodeValueType::ndvNumeric);
    }
    FA = AddRow("A");
    FX = AddRow("X", FA);
    FY = AddRow("Y", FA);
    FX->GetNode(1)->SetValue(10);
    FY->GetNode(1)->SetValue(5);

    FChart = dynamic_cast<TsxCustom2DChart*>(FDiagram->Diagram()->Chart());
    for (int i = 0; i < 6; ++i)
      FChart->AxisX()->Points()->Add(QString::number(i / 2), i / 2);
    for (const char* code : {"X", "Y"}) {
      TsxChartDataRow* row = FChart->DataRows()->Add();
      row->SetRowName(QString::fromLatin1(code));
      row->SetRowAppointment(code);
      row->SetGraphType(TsxGraphType::gphBarGraph);
    }
    FChart->DataRows()->SetRowValuesCount(3);
    FParent->show();
  }
  void TearDown() override { FParent.reset(); }

  TsxTreeRow* AddRow(const char* ACode, TsxTreeRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return dynamic_cast<TsxTreeRow*>(FGrid->GetRow(FGrid->AddNewRow(&appointment, AParent)));
  }
  int Slot(int APoint) const { return FChart->AxisX()->Points()->GetPoints(APoint)->FixedSize(); }
  void ClickCheck(TsxTreeRow* ARow)
  {
    FGrid->SetColOrderChanged();
    FGrid->SetRowOrderChanged();
    FGrid->UpdateColAndRowPositions();
    auto* node = dynamic_cast<TsxVisualNode*>(ARow->GetNode(0));
    ASSERT_NE(node, nullptr);
    const QRect display = FGrid->NodeDisplayRect(node);
    ASSERT_FALSE(display.isEmpty());
    node->SetButtonRects(NBN::nbnCheck, QRect(display.left() + 2, display.top() + 2, 8, 8));
    const QPoint at = display.topLeft() + QPoint(4, 4);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(FGrid->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(FGrid, &event);
    }
  }

  std::unique_ptr<QWidget> FParent;
  TsxDataDiagram* FDiagram = nullptr;
  TsxVisualGrid* FGrid = nullptr;
  TsxCustom2DChart* FChart = nullptr;
  TsxTreeRow* FA = nullptr;
  TsxTreeRow* FX = nullptr;
  TsxTreeRow* FY = nullptr;
};

} // namespace

TEST(DataDiagramLayout, PlacesContainerSplitterAndGridByFixedRules)
{
  using sxDataDiagramLayout::TsxInputs;
  const QRect client(0, -30, 800, 1000);
  const auto vert = Place(TsxInputs{client, TsxAlignKind::sxaVert, true, 200});
  EXPECT_EQ(vert.Container, QRect(0, -30, 800, 200));
  EXPECT_EQ(vert.Splitter, QRect(50, 170, 700, 3)) << "50 pixels in from both sides, right below the container";
  EXPECT_EQ(vert.Grid, QRect(0, 181, 800, 970 - 8 - 181)) << "8 pixels below the splitter and above the bottom";

  const auto horz = Place(TsxInputs{QRect(0, 0, 1000, 600), TsxAlignKind::sxaHorz, true, 300});
  EXPECT_EQ(horz.Container, QRect(0, 0, 300, 600));
  EXPECT_EQ(horz.Splitter, QRect(308, 8, 3, 584));
  EXPECT_EQ(horz.Grid, QRect(319, 0, 1000 - 319, 592));

  const auto hidden = Place(TsxInputs{client, TsxAlignKind::sxaVert, false, 200});
  EXPECT_EQ(hidden.Container, client) << "without the data the diagram fills the control";
  EXPECT_TRUE(hidden.Grid.isNull());
}

TEST(DataDiagramLayout, TheSplitterStopsAtTheMinimumAndLeavesTheGridItsMinimum)
{
  using sxDataDiagramLayout::SplitterDragSize;
  using sxDataDiagramLayout::SplitterMaxSize;
  // Below the splitter: 3 pixels of splitter, 8 below it (or 8 + 8 beside it) and 8 below
  // the grid; the grid keeps 100.
  EXPECT_EQ(SplitterMaxSize(TsxAlignKind::sxaVert, 800), 800 - 100 - 3 - 8 - 8);
  EXPECT_EQ(SplitterMaxSize(TsxAlignKind::sxaHorz, 900), 900 - 100 - 3 - 8 - 8);

  struct Case
  {
    const char* name;
    int start, delta, max, expected;
  };
  const Case cases[] = {
    {"within the range follows the mouse", 300, 45, 681, 345},
    {"dragged up to the minimum exactly", 300, -200, 681, 100},
    {"dragged below the minimum stops there, never snaps shut", 300, -290, 681, 100},
    {"dragged past zero stops at the minimum too", 300, -900, 681, 100},
    {"dragged beyond the grid's share stops at the maximum", 300, 900, 681, 681},
    {"a maximum below the minimum leaves the minimum", 300, 50, 60, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitterDragSize(c.start, c.delta, c.max), c.expected) << c.name;
}

TEST_F(DataDiagramTest, ColumnWidthsAndAResizeDriveTheXSlots)
{
  const int widths[] = {120, 70, 80, 90, 60, 50};
  for (int c = 0; c < 6; ++c)
    FGrid->GetCol(c)->SetWidth(widths[c]);
  FDiagram->FitAxisXToGrid();
  EXPECT_EQ(Slot(0), 0);
  EXPECT_EQ(Slot(1), 119) << "the title column is the chart's left margin";
  for (int i = 2; i < 6; ++i)
    EXPECT_EQ(Slot(i), widths[i - 1] - 1) << i;

  // One column resized by the user: its slot follows at once (the grid's new width then
  // fits the whole axis again, which leaves the other slots as they are).
  FGrid->GetCol(3)->SetWidth(150);
  EXPECT_EQ(Slot(4), 149);
  EXPECT_EQ(Slot(3), 79);
  EXPECT_EQ(Slot(5), 59);

  // The zoom of the grid scales the slots with the columns.
  TsxZoomController zoom;
  FDiagram->SetZoomController(&zoom);
  FDiagram->SetContainerSize(300);
  zoom.SetZoom(2.0);
  FDiagram->GridZoomed(FGrid);
  EXPECT_EQ(FDiagram->ContainerSize(), 600) << "the diagram grows with the zoom";
  EXPECT_EQ(Slot(4), FGrid->GetRenderSize(150) - 1);
  EXPECT_GT(Slot(4), 149);
  FDiagram->SetZoomController(nullptr);
}

TEST_F(DataDiagramTest, AGridEditReachesTheChartRowOfTheSameAppointment)
{
  std::vector<int> told;
  FDiagram->OnDiagramValueChanged = [&](QObject* ASender, int ACol, int ARow, int APeriod, bool) {
    EXPECT_EQ(ASender, FDiagram);
    told.push_back(ACol * 100 + ARow * 10 + APeriod);
  };
  const int x = FX->GetIndex();
  FX->GetNode(2)->SetValue(42);
  FDiagram->GridDataNodeValueChanged(FGrid, 2, x, 1, false);
  TsxChartDataRow* chartRow = FChart->DataRows()->GetDataRows(0);
  EXPECT_DOUBLE_EQ(chartRow->FactValues()->GetValues(1)->Value(), 42);
  EXPECT_DOUBLE_EQ(chartRow->PlanValues()->GetValues(1)->Value(), 0);
  EXPECT_GE(FChart->AxisY()->Points()->IndexOfValue(42), 0) << "the Y points follow";

  // An edit replaces the old value's Y point.
  FX->GetNode(2)->SetValue(7);
  FDiagram->GridDataNodeValueChanged(FGrid, 2, x, 1, false);
  EXPECT_LT(FChart->AxisY()->Points()->IndexOfValue(42), 0);
  EXPECT_GE(FChart->AxisY()->Points()->IndexOfValue(7), 0);

  // A row without a chart row, and a period beyond the values: nothing changes in the
  // chart, but the host still hears of the edit.
  FDiagram->GridDataNodeValueChanged(FGrid, 2, FA->GetIndex(), 1, false);
  FDiagram->GridDataNodeValueChanged(FGrid, 2, x, 9, false);
  EXPECT_DOUBLE_EQ(chartRow->FactValues()->GetValues(1)->Value(), 7);
  // The grid reports its own edits too (a plain visual grid knows no period: -1).
  const int edit = 2 * 100 + x * 10 - 1;
  EXPECT_EQ(told, (std::vector<int>{edit, edit + 2, edit, edit + 2, 2 * 100 + FA->GetIndex() * 10 + 1, edit + 10}));
}

TEST_F(DataDiagramTest, CheckingARowShowsItApartAndUncheckingPutsItBackIntoItsParent)
{
  FX->GetNode(0)->SetButtons(TsxVisualNodeButtons{NBN::nbnCheck});
  FX->GetNode(0)->SetButtonStates(NBN::nbnCheck, NBS::nbsOff);
  TsxChartDataRow* chartRow = FChart->DataRows()->GetDataRows(0);
  chartRow->SetEnabled(false);
  ASSERT_DOUBLE_EQ(FA->GetNode(1)->Value(), 15);
  std::vector<QString> told;
  FDiagram->OnRowIncludedToDiagram = [&](QObject*, int ARow) { told.push_back(QStringLiteral("in %1").arg(ARow)); };
  FDiagram->OnRowExcludedFromDiagram = [&](QObject*, int ARow) { told.push_back(QStringLiteral("out %1").arg(ARow)); };

  for (int round = 0; round < 2; ++round) {
    ClickCheck(FX);
    EXPECT_EQ(FX->GetNode(0)->GetButtonStates(NBN::nbnCheck), NBS::nbsOn);
    EXPECT_TRUE(chartRow->Enabled());
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 5) << "the parent leaves the checked row out, round " << round;
    FX->GetNode(1)->SetValue(12);
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 5) << round;

    ClickCheck(FX);
    EXPECT_EQ(FX->GetNode(0)->GetButtonStates(NBN::nbnCheck), NBS::nbsOff);
    EXPECT_FALSE(chartRow->Enabled());
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 17) << "the parent's total is whole again, round " << round;
    FX->GetNode(1)->SetValue(10);
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 15) << round;
  }
  const int x = FX->GetIndex();
  EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("in %1").arg(x), QStringLiteral("out %1").arg(x),
                                        QStringLiteral("in %1").arg(x), QStringLiteral("out %1").arg(x)}));
}

TEST_F(DataDiagramTest, HidingTheDataLetsTheDiagramFillTheControl)
{
  FDiagram->SetDiagramsDataVisible(false);
  EXPECT_TRUE(FGrid->isHidden());
  EXPECT_TRUE(FDiagram->Splitter()->isHidden());
  EXPECT_EQ(FDiagram->DiagramContainer()->geometry(), FDiagram->rect());
  EXPECT_EQ(FDiagram->Diagram()->geometry(), FDiagram->DiagramContainer()->rect());

  QScrollBar bar(Qt::Horizontal);
  FDiagram->SetHorzScroller(&bar);
  EXPECT_EQ(FDiagram->Diagram()->ScrollController()->GetHorzScroller(), &bar);
  EXPECT_EQ(FDiagram->GetHorzScroller(), &bar);
  EXPECT_EQ(FGrid->GetHorzScroller(), nullptr);

  FDiagram->SetDiagramsDataVisible(true);
  EXPECT_FALSE(FGrid->isHidden());
  const QRect container = FDiagram->DiagramContainer()->geometry();
  EXPECT_EQ(container.height(), FDiagram->ContainerSize());
  EXPECT_EQ(FDiagram->Splitter()->geometry().top(), container.top() + container.height());
  EXPECT_GT(FGrid->geometry().top(), FDiagram->Splitter()->geometry().bottom());
}

TEST_F(DataDiagramTest, ADetachedGridNoLongerReachesTheDiagram)
{
  FDiagram->FitAxisXToGrid();
  const int slot = Slot(4);
  int told = 0;
  FDiagram->OnDiagramValueChanged = [&](QObject*, int, int, int, bool) { ++told; };
  FDiagram->SetDataGrid(nullptr);
  FGrid->GetCol(3)->SetWidth(FGrid->GetCol(3)->Width() + 40);
  FX->GetNode(2)->SetValue(3);
  EXPECT_EQ(Slot(4), slot);
  EXPECT_EQ(told, 0);
}

TEST_F(DataDiagramTest, UnderAParentThatAccumulatesElsewhereACheckedRowCountsInIt)
{
  TsxTreeRow* total = AddRow("T");
  ASSERT_TRUE(FA->AccumulateValuesAt(total, TsxValueAggregation::vaAdd, true));
  FX->GetNode(0)->SetButtons(TsxVisualNodeButtons{NBN::nbnCheck});
  FX->GetNode(0)->SetButtonStates(NBN::nbnCheck, NBS::nbsOn);
  ASSERT_DOUBLE_EQ(total->GetNode(1)->Value(), 15);
  for (int round = 0; round < 2; ++round) {
    ClickCheck(FX); // off: out of the parent and its target
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 5) << round;
    EXPECT_DOUBLE_EQ(total->GetNode(1)->Value(), 5) << round;
    ClickCheck(FX); // on: back in, once
    EXPECT_DOUBLE_EQ(FA->GetNode(1)->Value(), 15) << round;
    EXPECT_DOUBLE_EQ(total->GetNode(1)->Value(), 15) << round;
  }
}

TEST_F(DataDiagramTest, TheWholeContentScrollsAsOne)
{
  FDiagram->SetContainerSize(400);
  FDiagram->resize(900, 300);
  const int gridHeight = FGrid->GetGridFullHeight();
  // Grid, its bottom margin, the splitter with its margins, the container and the reserve.
  const int content = gridHeight + 8 + 3 + 8 + 400 + 8;
  EXPECT_EQ(FDiagram->GetScrollControlFullHeight(), std::max(content, FChart->PaintedHeight() + 8));
  int asked = 0;
  FDiagram->OnCalcDataDiagramClientRect = [&](QObject*, QRect& ARect) {
    ++asked;
    ARect.setHeight(ARect.height() + 10);
  };
  EXPECT_EQ(FDiagram->GetDataDiagramFullHeight(), FDiagram->GetScrollControlFullHeight() + 10);
  EXPECT_EQ(asked, 1);
  FDiagram->OnCalcDataDiagramClientRect = nullptr;

  QScrollBar bar(Qt::Vertical, FParent.get());
  FDiagram->SetVertScroller(&bar);
  FDiagram->UpdateScrollers(true);
  ASSERT_EQ(bar.maximum(), FDiagram->GetScrollControlFullHeight() - 300);
  bar.setValue(50);
  EXPECT_EQ(FDiagram->DiagramContainer()->geometry().top(), -50);
  EXPECT_EQ(FDiagram->Splitter()->geometry().top(), 350);

  // Without the data only the chart's painted extent counts, and never less than the control.
  FDiagram->SetDiagramsDataVisible(false);
  EXPECT_EQ(FDiagram->GetScrollControlFullHeight(), std::max(FChart->PaintedHeight(), 300));
}

TEST_F(DataDiagramTest, AHostedGanttChartTakesTheControllersAndTheContainersWidth)
{
  TsxZoomController zoom;
  TsxPeriodController periods;
  FDiagram->SetZoomController(&zoom);
  FDiagram->SetPeriodController(&periods);
  FDiagram->Diagram()->SetChartType(TsxChartType::chtGanttChart);
  FDiagram->HandOnControllers();
  auto* gantt = dynamic_cast<TsxGanttChart*>(FDiagram->Diagram()->Chart());
  ASSERT_NE(gantt, nullptr);
  EXPECT_EQ(gantt->ZoomController(), &zoom);
  EXPECT_EQ(gantt->PeriodController(), &periods);
  EXPECT_EQ(FGrid->ZoomController(), &zoom);
  FDiagram->Realign();
  EXPECT_EQ(FDiagram->Diagram()->width(), FDiagram->DiagramContainer()->width());
  FDiagram->SetZoomController(nullptr);
  FDiagram->SetPeriodController(nullptr);
}

TEST_F(DataDiagramTest, TheChartFollowsTheGridSideways)
{
  for (int c = 0; c < 6; ++c)
    FGrid->GetCol(c)->SetWidth(300);
  QScrollBar bar(Qt::Horizontal, FParent.get());
  FDiagram->SetHorzScroller(&bar);
  EXPECT_EQ(FGrid->GetHorzScroller(), &bar);
  FGrid->UpdateScrollers(true);
  ASSERT_GT(bar.maximum(), 100);
  bar.setValue(100);
  EXPECT_EQ(FChart->DrawOffset().x(), -100);
  // Updating the bars keeps the chart where the grid is.
  FDiagram->UpdateScrollers(true);
  EXPECT_EQ(FChart->DrawOffset().x(), -100);
}

TEST_F(DataDiagramTest, TheGridBesideTheDiagramTakesTheHorizontalController)
{
  FDiagram->SetDataAlign(TsxAlignKind::sxaHorz);
  EXPECT_NE(dynamic_cast<TsxHorzDataDiagramScrollController*>(FDiagram->ScrollController()), nullptr);
  FDiagram->SetContainerSize(300);
  const QRect container = FDiagram->DiagramContainer()->geometry();
  EXPECT_EQ(container.left(), 0);
  EXPECT_EQ(container.width(), 300);
  EXPECT_EQ(FDiagram->Splitter()->geometry().left(), 308);
  EXPECT_EQ(FGrid->geometry().left(), 319);
  FDiagram->SetDataAlign(TsxAlignKind::sxaVert);
  EXPECT_EQ(dynamic_cast<TsxHorzDataDiagramScrollController*>(FDiagram->ScrollController()), nullptr);
  EXPECT_EQ(FDiagram->DiagramContainer()->geometry().height(), 300);
}

// Dragging the splitter resizes the diagram at every move (not only at the release), stops
// at the minimum instead of closing the diagram, and leaves the grid its minimum; in both
// arrangements.
TEST_F(DataDiagramTest, DraggingTheSplitterResizesTheDiagramAsTheMouseMovesWithinItsLimits)
{
  struct Arrangement
  {
    const char* name;
    TsxAlignKind align;
  };
  for (const Arrangement& a :
       {Arrangement{"grid below", TsxAlignKind::sxaVert}, Arrangement{"grid beside", TsxAlignKind::sxaHorz}}) {
    SCOPED_TRACE(a.name);
    const bool vert = a.align == TsxAlignKind::sxaVert;
    FDiagram->SetDataAlign(a.align);
    FDiagram->SetContainerSize(300);
    QWidget* splitter = FDiagram->Splitter();
    auto size = [&](const QWidget* AWidget) { return vert ? AWidget->height() : AWidget->width(); };
    const QRect aligned = FDiagram->AlignRect();
    const int extent = vert ? aligned.height() : aligned.width();
    // The splitter moves under the mouse: positions count from where it was pressed.
    const QPoint press = splitter->mapToGlobal(splitter->rect().center());
    auto send = [&](QEvent::Type AType, int AOffset) {
      const QPoint at = press + (vert ? QPoint(0, AOffset) : QPoint(AOffset, 0));
      const Qt::MouseButtons held = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(AType, QPointF(splitter->mapFromGlobal(at)), QPointF(at), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(splitter, &event);
    };

    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseMove, 60);
    EXPECT_EQ(size(FDiagram->DiagramContainer()), 360) << "the diagram follows the mouse before the release";
    const int splitterAt = vert ? splitter->geometry().top() : splitter->geometry().left();
    EXPECT_EQ(splitterAt, vert ? 360 : 360 + 8) << "and the splitter with it";

    send(QEvent::MouseMove, -290);
    EXPECT_EQ(size(FDiagram->DiagramContainer()), 100) << "the diagram never snaps shut";
    send(QEvent::MouseMove, -1000);
    EXPECT_EQ(size(FDiagram->DiagramContainer()), 100);

    send(QEvent::MouseMove, 5000);
    EXPECT_EQ(FDiagram->ContainerSize(), extent - 100 - 3 - 8 - 8) << "the grid keeps its share";
    EXPECT_GE(size(FGrid), 100);
    send(QEvent::MouseButtonRelease, 5000);

    // After the release the mouse moves the diagram no more.
    const int dropped = FDiagram->ContainerSize();
    send(QEvent::MouseMove, 0);
    EXPECT_EQ(FDiagram->ContainerSize(), dropped);
  }
}

// A host's padding keeps the diagram, the splitter and the grid off the edges it pads.
TEST_F(DataDiagramTest, ThePaddingKeepsThePartsOffThePaddedEdges)
{
  FDiagram->SetContainerSize(300);
  FDiagram->setContentsMargins(8, 8, 8, 0);
  FDiagram->Realign();
  EXPECT_EQ(FDiagram->DiagramContainer()->geometry(), QRect(8, 8, 900 - 16, 300));
  EXPECT_EQ(FDiagram->Splitter()->geometry(), QRect(8 + 50, 308, 900 - 16 - 100, 3));
  EXPECT_EQ(FGrid->geometry().left(), 8);
  EXPECT_EQ(FGrid->geometry().right(), 900 - 8 - 1);

  FDiagram->SetDiagramsDataVisible(false);
  EXPECT_EQ(FDiagram->DiagramContainer()->geometry(), QRect(8, 8, 900 - 16, 800 - 8));
}

// The diagram's container takes the data diagram's colour; the splitter keeps the button
// face, also after the data diagram took a colour of its own.
TEST_F(DataDiagramTest, TheContainerTakesTheDataDiagramsColourAndTheSplitterTheButtonFace)
{
  const QColor own(0x20, 0x80, 0x40);
  const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
  ASSERT_NE(own, buttonFace);
  QPalette palette = FDiagram->palette();
  palette.setColor(QPalette::Window, own);
  palette.setColor(QPalette::Button, QColor(0xC0, 0x10, 0x10));
  FDiagram->setPalette(palette);
  FDiagram->SetContainerSize(300);

  const QImage picture = FDiagram->grab().toImage();
  // The container's lowest 8 pixels are free of the diagram.
  const QRect container = FDiagram->DiagramContainer()->geometry();
  EXPECT_EQ(picture.pixelColor(container.center().x(), container.bottom() - 2), own);
  const QRect splitter = FDiagram->Splitter()->geometry();
  EXPECT_EQ(picture.pixelColor(splitter.center()), buttonFace);
  EXPECT_EQ(FDiagram->Splitter()->Color(), buttonFace);
  // Left of the splitter (its margin) the data diagram itself shows.
  EXPECT_EQ(picture.pixelColor(splitter.left() - 20, splitter.center().y()), own);
}

// Grids and charts follow a plan controller through one interface: a diagram over the
// analytics grid hands its controller to both, and each answers with the controller it
// was given.
TEST(DataDiagramPlans, TheGridAndTheChartBothTakeThePlanController)
{
  QWidget parent;
  TsxDataDiagram* diagram = TsxDataDiagram::Create(
    &parent, [](QWidget* AParent) { return TsxCustomGrid::Create<TsxMoneyAnalyticsGrid>(AParent); });
  TsxPlanController plans;
  diagram->SetPlanController(&plans);
  diagram->HandOnControllers();
  auto* grid = dynamic_cast<IsxPlannable*>(static_cast<QWidget*>(diagram->DataGrid()));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetPlanController(), &plans);
  TsxCustomChart* chart = diagram->Diagram()->Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetPlanController(), &plans);
  plans.SetShowPlan(!plans.ShowPlan());
  static_cast<IsxPlannable*>(chart)->PlanDisplayChanged(&plans);
  EXPECT_EQ(chart->ShowPlan(), plans.ShowPlan());
  diagram->SetPlanController(nullptr);
  diagram->HandOnControllers();
}

// A container that fills the room takes the height the grid's rows leave below it, so that no
// empty room stays under the rows; its set size (the user's, the stored one) stays and is the
// least it gets: larger, it pushes the rows down and the content scrolls. Rows that come make
// the room smaller.
TEST_F(DataDiagramTest, AContainerThatFillsTheRoomTakesWhatTheRowsLeaveAndKeepsItsSetSizeAsTheLeast)
{
  FDiagram->SetContainerSize(120);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), 120) << "no filling unless switched on";
  FDiagram->SetContainerFillsRoom(true);
  FGrid->SetRowOrderChanged();
  FGrid->UpdateColAndRowPositions();
  const int rows = FGrid->GetGridFullHeight();
  ASSERT_GT(rows, 0);
  // The rows, the grid's margin, the splitter with its margins and the reserve below.
  const int room = 800 - rows - 8 - 3 - 8 - 8;
  EXPECT_EQ(sxDataDiagramLayout::RoomLeftByGrid(800, rows), room);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), room);
  EXPECT_EQ(FDiagram->ContainerSize(), 120) << "the set size is kept (and stored)";
  EXPECT_EQ(FDiagram->GetScrollControlFullHeight(), 800) << "the content just fills the control";
  EXPECT_EQ(FGrid->height(), rows + 8) << "the grid holds its rows and the reserve below them";

  struct TsxCase
  {
    const char* Name;
    int Set;
    int Shown;
  };
  for (const TsxCase& c : {TsxCase{"a set size below the room", 300, room}, TsxCase{"a set size above it", 750, 750},
                           TsxCase{"the least size", 100, room}}) {
    SCOPED_TRACE(c.Name);
    FDiagram->SetContainerSize(c.Set);
    EXPECT_EQ(FDiagram->DiagramContainer()->height(), c.Shown);
    EXPECT_EQ(FDiagram->ShownContainerSize(), c.Shown);
    EXPECT_EQ(FDiagram->ContainerSize(), c.Set);
  }

  // A drag of the splitter starts where it stands: a container larger than the grid's minimum
  // leaves it is not made smaller by a drag down; a drag up takes the set size along, down to
  // the room it fills.
  FDiagram->SetContainerSize(750);
  const int before = FDiagram->DiagramContainer()->height();
  ASSERT_GT(before, sxDataDiagramLayout::SplitterMaxSize(TsxAlignKind::sxaVert, 800));
  TsxDataDiagramSplitter* splitter = FDiagram->Splitter();
  const auto drag = [&](int ADelta) {
    const QPoint from = splitter->mapToGlobal(splitter->rect().center());
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                   std::pair{QEvent::MouseMove, from + QPoint(0, ADelta)},
                                   std::pair{QEvent::MouseButtonRelease, from + QPoint(0, ADelta)}}) {
      const QPoint local = splitter->mapFromGlobal(at);
      QMouseEvent event(type, QPointF(local), QPointF(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(splitter, &event);
    }
  };
  drag(40);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), before);
  drag(-20);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), before - 20);
  drag(-100);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), room);
  EXPECT_EQ(FDiagram->ContainerSize(), before - 120);

  // Rows added: less room for the container.
  AddRow("Z", FA);
  FGrid->SetRowOrderChanged();
  FGrid->UpdateColAndRowPositions();
  ASSERT_GT(FGrid->GetGridFullHeight(), rows);
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), sxDataDiagramLayout::RoomLeftByGrid(800, FGrid->GetGridFullHeight()));
}

// A drag that leaves a container filling the room where it stands (up, within the room; a click
// that moves a pixel) keeps the least size the user set.
TEST_F(DataDiagramTest, ADragWithinTheRoomAContainerFillsKeepsItsSetSize)
{
  FDiagram->SetContainerSize(120);
  FDiagram->SetContainerFillsRoom(true);
  FGrid->SetRowOrderChanged();
  FGrid->UpdateColAndRowPositions();
  const int room = sxDataDiagramLayout::RoomLeftByGrid(800, FGrid->GetGridFullHeight());
  ASSERT_EQ(FDiagram->DiagramContainer()->height(), room);
  TsxDataDiagramSplitter* splitter = FDiagram->Splitter();
  const auto drag = [&](int ADelta) {
    const QPoint from = splitter->mapToGlobal(splitter->rect().center());
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                   std::pair{QEvent::MouseMove, from + QPoint(0, ADelta)},
                                   std::pair{QEvent::MouseButtonRelease, from + QPoint(0, ADelta)}}) {
      const QPoint local = splitter->mapFromGlobal(at);
      QMouseEvent event(type, QPointF(local), QPointF(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(splitter, &event);
    }
  };
  struct TsxCase
  {
    const char* Name;
    int Delta;
    int Set;
    int Shown;
  };
  for (const TsxCase& c : {TsxCase{"a pixel up", -1, 120, room}, TsxCase{"up within the room", -200, 120, room},
                           TsxCase{"no move", 0, 120, room}, TsxCase{"a pixel down", 1, 120, room}}) {
    SCOPED_TRACE(c.Name);
    drag(c.Delta);
    EXPECT_EQ(FDiagram->ContainerSize(), c.Set);
    EXPECT_EQ(FDiagram->DiagramContainer()->height(), c.Shown);
  }
}

// A zoom shows the size the user set at that zoom, never less than the least size; it does not
// make what it shows the user's size. Zoomed in and out and back to where it started, the
// diagram shows the user's size again, whether a zoom on the way showed the least size instead
// (a size below it there) or not. A drag at a zoom is the user's size at that zoom.
TEST_F(DataDiagramTest, ZoomsInAndOutShowTheSetSizeAgainAtTheZoomItWasSetAt)
{
  TsxZoomController zoom;
  FDiagram->SetZoomController(&zoom);
  const auto zoomTo = [&](double AZoom) {
    zoom.SetZoom(AZoom);
    FDiagram->GridZoomed(FGrid);
  };
  struct TsxStep
  {
    double Zoom;
    int Shown;
  };
  struct TsxCase
  {
    const char* Name;
    double StartZoom;
    int Set; // at the start zoom
    std::vector<TsxStep> Steps;
  };
  // The least size: 100 up to zoom 1, 125 at 1,5 (the easy zoom of 100).
  const TsxCase cases[] = {
    {"below the least at 0,64", 1, 128, {{0.64, 100}, {1, 128}}},
    {"above the least at 0,64", 1, 300, {{0.64, 192}, {1, 300}}},
    {"below the least at 0,5", 1, 128, {{1.5, 192}, {0.5, 100}, {1, 128}}},
    {"above the least all the way", 1, 400, {{1.5, 600}, {0.5, 200}, {1, 400}}},
    {"set at 1,5, below the least at 0,5 and at 1", 1.5, 130, {{0.5, 100}, {1, 100}, {1.5, 130}}},
    {"a pixel that does not divide evenly", 1, 101, {{1.5, 152}, {0.5, 100}, {0.64, 100}, {1, 101}}},
    {"many times over", 1, 128, {{0.64, 100}, {1.5, 192}, {0.5, 100}, {1.5, 192}, {0.64, 100}, {1, 128}}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    zoomTo(c.StartZoom);
    FDiagram->SetContainerSize(c.Set);
    ASSERT_EQ(FDiagram->ContainerSize(), c.Set);
    for (const TsxStep& step : c.Steps) {
      SCOPED_TRACE(step.Zoom);
      zoomTo(step.Zoom);
      EXPECT_EQ(FDiagram->ContainerSize(), step.Shown);
      EXPECT_EQ(FDiagram->DiagramContainer()->height(), step.Shown);
    }
  }

  // A drag at zoom 2 is the user's: 40 pixels more there are 20 more at zoom 1.
  zoomTo(1);
  FDiagram->SetContainerSize(200);
  zoomTo(2);
  TsxDataDiagramSplitter* splitter = FDiagram->Splitter();
  const QPoint from = splitter->mapToGlobal(splitter->rect().center());
  for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                 std::pair{QEvent::MouseMove, from + QPoint(0, 40)},
                                 std::pair{QEvent::MouseButtonRelease, from + QPoint(0, 40)}}) {
    QMouseEvent event(type, QPointF(splitter->mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(splitter, &event);
  }
  EXPECT_EQ(FDiagram->DiagramContainer()->height(), 440);
  zoomTo(1);
  EXPECT_EQ(FDiagram->ContainerSize(), 220);
  FDiagram->SetZoomController(nullptr);
}

// Beside the grid the width follows the easy zoom, below it the height the zoom; in both, the
// least and the greatest zoom and a stored size around the least show the size set at the
// zoom shown, and coming back leaves the size set (what a layout keeps) as it was. A drag at
// a zoom beside the grid is the user's width at that zoom too.
TEST_F(DataDiagramTest, ZoomsToTheirLimitsLeaveTheSetSizeInBothArrangements)
{
  TsxZoomController zoom;
  FDiagram->SetZoomController(&zoom);
  const auto zoomTo = [&](double AZoom) {
    zoom.SetZoom(AZoom);
    FDiagram->GridZoomed(FGrid);
  };
  struct TsxCase
  {
    TsxAlignKind Align;
    double Set; // at zoom 1, as a layout gives it
    std::vector<std::pair<double, int>> Steps;
  };
  const auto vert = TsxAlignKind::sxaVert, horz = TsxAlignKind::sxaHorz;
  // The least size: 100 up to zoom 1, 300 at 5 (its easy zoom 3).
  const TsxCase cases[] = {
    {vert, 100, {{0.5, 100}, {5, 500}, {1, 100}}},
    {vert, 99, {{5, 495}, {0.5, 100}, {1, 100}, {5, 495}}},
    {vert, 101, {{0.5, 100}, {5, 505}, {1, 101}}},
    {vert, 59.5, {{5, 300}, {0.5, 100}, {1, 100}}},
    {horz, 300, {{2, 450}, {5, 900}, {0.5, 225}, {1, 300}}},
    {horz, 101, {{0.5, 100}, {5, 303}, {2, 152}, {1, 101}}},
    {horz, 90, {{5, 300}, {1, 100}, {2, 150}}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Set) + (c.Align == vert ? " below" : " beside"));
    zoomTo(1);
    FDiagram->SetDataAlign(c.Align);
    FDiagram->SetUnzoomedContainerSize(c.Set);
    for (const auto& [at, shown] : c.Steps) {
      SCOPED_TRACE(at);
      zoomTo(at);
      EXPECT_EQ(FDiagram->ContainerSize(), shown);
      const QWidget* container = FDiagram->DiagramContainer();
      EXPECT_EQ(c.Align == vert ? container->height() : container->width(), shown);
      EXPECT_EQ(FDiagram->UnzoomedContainerSize(), c.Set);
    }
  }

  // Beside the grid at zoom 2 (easy zoom 1,5): 30 pixels more there are 20 more at zoom 1.
  zoomTo(1);
  FDiagram->SetDataAlign(horz);
  FDiagram->SetContainerSize(200);
  zoomTo(2);
  TsxDataDiagramSplitter* splitter = FDiagram->Splitter();
  const QPoint from = splitter->mapToGlobal(splitter->rect().center());
  for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                 std::pair{QEvent::MouseMove, from + QPoint(30, 0)},
                                 std::pair{QEvent::MouseButtonRelease, from + QPoint(30, 0)}}) {
    QMouseEvent event(type, QPointF(splitter->mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(splitter, &event);
  }
  EXPECT_EQ(FDiagram->DiagramContainer()->width(), 330);
  zoomTo(1);
  EXPECT_EQ(FDiagram->ContainerSize(), 220);
  FDiagram->SetDataAlign(vert);
  FDiagram->SetZoomController(nullptr);
}
