// The 2D chart and its graphs: the Y step, the plot rectangle, the plan-versus-fact hint,
// bars, lines and areas painted into the chart's cache image.

#include "charts/sxCustom2DChart.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "core/sxFloatRoutines.h"
#include "grid/sxPlanController.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>

namespace {

using sxChartRect::Bottom;
using sxChartRect::Right;

// A chart that exposes its drawing for the tests.
class TsxTest2DChart : public TsxCustom2DChart
{
public:
  using TsxCustom2DChart::DrawChart;
  using TsxCustom2DChart::TsxCustom2DChart;
};

class Custom2DChart : public testing::Test
{
protected:
  void SetUp() override
  {
    Parent.resize(800, 600);
    Chart = new TsxTest2DChart(&Parent);
    Chart->resize(400, 300);
  }

  // The header pair and APeriods plan/fact pairs; every row then holds APeriods + 1 values.
  void AddPeriods(int APeriods)
  {
    TsxChartAxisPoints* points = Chart->AxisX()->Points();
    points->Add(QStringLiteral("0"), 0);
    points->Add(QStringLiteral("0"), 0);
    for (int i = 1; i <= APeriods; ++i) {
      points->Add(QStringLiteral("P%1").arg(i), i);
      points->Add(QStringLiteral("P%1").arg(i), i);
    }
  }

  TsxChartDataRow* AddRow(TsxGraphType AType, std::initializer_list<double> AFacts,
                          std::initializer_list<double> APlans = {})
  {
    TsxChartDataRow* row = Chart->DataRows()->Add();
    row->SetRowName(QStringLiteral("R%1").arg(Chart->DataRows()->Count() - 1));
    row->SetGraphType(AType);
    const int count = Chart->AxisX()->Points()->Count() / 2;
    row->FactValues()->SetValuesCount(count);
    row->PlanValues()->SetValuesCount(count);
    int i = 0;
    for (double v : AFacts)
      row->FactValues()->GetValues(i++)->SetValue(v);
    i = 0;
    for (double v : APlans)
      row->PlanValues()->GetValues(i++)->SetValue(v);
    return row;
  }

  void Paint()
  {
    Chart->RebuildAxisYPoints();
    Chart->SetNeedRepaint(true);
    Chart->Paint();
    ASSERT_FALSE(Chart->NeedRepaint());
  }

  static QRect BoundsOf(const TsxPolygon& APolygon)
  {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const QPoint& p : APolygon) {
      left = std::min(left, p.x());
      top = std::min(top, p.y());
      right = std::max(right, p.x());
      bottom = std::max(bottom, p.y());
    }
    return sxChartRect::FromEdges(left, top, right, bottom);
  }

  QWidget Parent;
  TsxTest2DChart* Chart = nullptr; // owned by Parent
};

} // namespace

TEST(Custom2DChartStep, TheYStepFollowsTheMaximumTheScaleAndTheLabelHeight)
{
  struct Case
  {
    std::int64_t Max;
    double YMultiplier;
    std::int64_t Step;
  };
  for (const Case& c : {Case{7, 1.0, 1}, Case{7, 100.0, 1}, Case{10, 0.01, 1}, Case{1234, 1.0, 100}, Case{300, 1.0, 50},
                        Case{2600, 1.0, 500}, Case{99, 10.0, 15}, Case{1234, 0.15, 200}, Case{1234, 0.05, 500},
                        Case{1000, 0.3, 100}, Case{1000, 0.2, 200}})
    EXPECT_EQ(TsxCustom2DChart::AxisYStep(c.Max, c.YMultiplier, 14), c.Step) << c.Max << " at " << c.YMultiplier;
  // Whatever the scale, the step never stops the bands from advancing.
  for (double scale : {-5.0, 0.0, 1e-9, 1e9})
    EXPECT_GE(TsxCustom2DChart::AxisYStep(123456789, scale, 14), 1);
}

TEST_F(Custom2DChart, ThePlotLeavesRoomForTheYLabelsOrTheHostsFirstColumn)
{
  const QRect chartRect(0, 0, 400, 300);
  QRect plot = Chart->PlotRect(chartRect);
  EXPECT_EQ(plot.left(), 61);
  EXPECT_EQ(Right(plot), 400);
  EXPECT_EQ(plot.top(), 0);
  EXPECT_EQ(Bottom(plot), 290);

  AddPeriods(1);
  EXPECT_EQ(Chart->PlotRect(chartRect).left(), 61); // point 1 has no fixed size
  Chart->AxisX()->Points()->GetPoints(1)->SetFixedSize(120);
  EXPECT_EQ(Chart->PlotRect(chartRect.translated(-10, 0)).left(), 110);
}

TEST_F(Custom2DChart, TheHintComparesThePlanWithTheFactOfTheHighlightedPeriod)
{
  TsxPlanController plans;
  AddPeriods(3);
  AddRow(TsxGraphType::gphBarGraph, {0, 50, 150, 100}, {0, 100, 100, 100});
  Chart->AxisX()->Points()->GetPoints(3)->SetText(QStringLiteral("Январь"));

  QString text;
  Chart->GetDataRowHint(0, text);
  EXPECT_EQ(text, QStringLiteral("R0\r\n\r\nВсего: 300")) << "without a highlighted period: the base text";

  Chart->SetHighlightedAxisXPointIndex(3);
  Chart->GetDataRowHint(0, text);
  EXPECT_EQ(text, QStringLiteral("R0\r\n\r\nЯнварь\r\n\r\n50")) << "without plans: the fact alone";

  plans.SetShowPlan(true);
  Chart->SetPlanController(&plans);
  Chart->GetDataRowHint(0, text);
  EXPECT_EQ(text, QStringLiteral("R0\r\n\r\nЯнварь\r\n\r\nПлан: 100\r\nФакт: 50\r\n\r\n50 % плана\r\n\r\n50 до плана"));
  Chart->SetHighlightedAxisXPointIndex(5);
  Chart->GetDataRowHint(0, text);
  EXPECT_TRUE(text.endsWith(QStringLiteral("Факт: 150\r\n\r\nна 50 % больше плана\r\n\r\n50 сверх плана")))
    << text.toStdString();
  Chart->SetHighlightedAxisXPointIndex(7);
  Chart->GetDataRowHint(0, text);
  EXPECT_TRUE(text.endsWith(QStringLiteral("План: 100\r\nФакт: 100"))) << text.toStdString();
  Chart->SetPlanController(nullptr);
}

TEST_F(Custom2DChart, FurtherBarRowsMoveOneBarWidthRightAndStayInTheirSlot)
{
  AddPeriods(2);
  AddRow(TsxGraphType::gphBarGraph, {0, 100, 200});
  AddRow(TsxGraphType::gphBarGraph, {0, 150, 50});
  Paint();

  // 5 X units over 339 pixels; each row gets (slot - 2 gaps) / 2 of a slot.
  const double slot = Chart->X_MPLYR();
  const double barWidth = static_cast<TsxBarGraph*>(Chart->DataRows()->GetDataRows(0)->Graph())->BarWidth();
  EXPECT_NEAR(barWidth, (slot - 0.2 * slot) / 2, 1e-9);
  for (int fact : {3, 5}) {
    const QRect first = BoundsOf(Chart->DataRows()->GetDataRows(0)->Graph()->GetDrawnAreas(fact));
    const QRect second = BoundsOf(Chart->DataRows()->GetDataRows(1)->Graph()->GetDrawnAreas(fact));
    EXPECT_NEAR(second.left() - first.left(), barWidth, 1.0) << fact;
    const int slotStart = Chart->AxisX()->Points()->GetPoints(fact - 1)->Coordinate();
    EXPECT_GE(first.left(), slotStart);
    EXPECT_LE(Right(second), slotStart + 2 * sxFloatRoutines::RoundToInteger(slot)) << "the bars leave their slot";
  }
  // Taller values, taller bars; the hit test finds each row over its own bar.
  const QRect tall = BoundsOf(Chart->DataRows()->GetDataRows(0)->Graph()->GetDrawnAreas(5));
  const QRect low = BoundsOf(Chart->DataRows()->GetDataRows(1)->Graph()->GetDrawnAreas(5));
  EXPECT_LT(tall.top(), low.top());
  EXPECT_EQ(Chart->DataRowIndexAtPoint(tall.center()), 0);
  EXPECT_EQ(Chart->DataRowIndexAtPoint(low.center()), 1);
}

TEST_F(Custom2DChart, PlansAreHatchedOverTheFactBarOrHiddenWithTheirSlots)
{
  TsxPlanController plans;
  plans.SetShowPlan(true);
  Chart->SetPlanController(&plans);
  AddPeriods(2);
  TsxChartDataRow* row = AddRow(TsxGraphType::gphBarGraph, {0, 100, 200}, {0, 150, 100});
  Paint();
  TsxCustomGraph* graph = row->Graph();
  // Plan above the fact: the overlay spans from the fact's top to the plan's top.
  const QRect factBar = BoundsOf(graph->GetDrawnAreas(3));
  const QRect planPart = BoundsOf(graph->GetDrawnAreas(2));
  const int plotBottom = Bottom(Chart->PlotRect(QRect(0, 0, 400, 300)));
  EXPECT_EQ(planPart.top(), plotBottom - sxFloatRoutines::RoundToInteger(150 * Chart->Y_MPLYR()));
  EXPECT_EQ(Bottom(planPart), factBar.top() + 1);
  const QColor hatch = Chart->CacheImage().pixelColor(planPart.center());
  EXPECT_TRUE(hatch == Qt::white || hatch == QColor(Qt::blue)) << hatch.name().toStdString();
  // Plan below the fact: a narrower overlay inside the bar.
  const QRect inner = BoundsOf(graph->GetDrawnAreas(4));
  const QRect outer = BoundsOf(graph->GetDrawnAreas(5));
  EXPECT_GT(inner.left(), outer.left());
  EXPECT_LT(Right(inner), Right(outer));
  EXPECT_GT(inner.top(), outer.top());

  plans.SetShowPlan(false);
  Chart->ShowPlanChanged(); // what the relay of "ShowPlanChanged" calls
  EXPECT_FALSE(Chart->AxisX()->Points()->GetPoints(2)->Enabled());
  Paint();
  for (int planPoint : {2, 4})
    EXPECT_EQ(graph->GetDrawnAreas(planPoint), TsxPolygon(4, QPoint(-1, -1)));
  EXPECT_EQ(Chart->DataRowIndexAtPoint(QPoint(-1, -1)), -1);
  Chart->SetPlanController(nullptr);
}

TEST_F(Custom2DChart, ALineReadsEachPeriodAtItsFactSlotAndNeverPastItsValues)
{
  AddPeriods(3);
  TsxChartDataRow* row = AddRow(TsxGraphType::gphLineGraph, {0, 100, 300, 200});
  Paint(); // read literally, the line reads values 4 to 6 and raises here
  TsxCustomGraph* graph = row->Graph();
  ASSERT_EQ(graph->DrawnAreasCount(), 8);
  const int plotBottom = Bottom(Chart->PlotRect(QRect(0, 0, 400, 300)));
  auto yOf = [&](double AValue) { return plotBottom - sxFloatRoutines::RoundToInteger(AValue * Chart->Y_MPLYR()); };
  const TsxPolygon first = graph->GetDrawnAreas(3);
  const TsxPolygon second = graph->GetDrawnAreas(5);
  EXPECT_EQ(first[0].y(), yOf(100));
  EXPECT_EQ(first[1].y(), yOf(300));
  EXPECT_EQ(second[0], first[1]);
  EXPECT_EQ(second[1].y(), yOf(200));
  const int slot = Chart->AxisX()->Points()->GetPoints(3)->Coordinate();
  EXPECT_EQ(first[0].x(), slot + sxFloatRoutines::RoundToInteger(Chart->X_MPLYR()) / 2);
  EXPECT_EQ(graph->GetDrawnAreas(7), TsxPolygon(4, QPoint(0, 0))) << "the last period starts no band";

  // A row with fewer values than periods stops at its last value.
  row->FactValues()->SetValuesCount(2);
  Paint();
  EXPECT_EQ(graph->GetDrawnAreas(3), TsxPolygon(4, QPoint(0, 0)));
}

TEST_F(Custom2DChart, AreasPileUpAndTheFirstPeriodOpensAtTheHeaderValue)
{
  AddPeriods(3);
  TsxChartDataRow* lower = AddRow(TsxGraphType::gphAreaGraph, {50, 10, 20, 30});
  TsxChartDataRow* upper = AddRow(TsxGraphType::gphAreaGraph, {5, 5, 5, 5});
  Paint();
  const TsxPolygon low = lower->Graph()->GetDrawnAreas(1);
  const TsxPolygon high = upper->Graph()->GetDrawnAreas(1);
  ASSERT_EQ(low.size(), 8u); // 7 X points: n = 6, N = 3
  const int plotBottom = Bottom(Chart->PlotRect(QRect(0, 0, 400, 300)));
  auto yOf = [&](double AValue) { return plotBottom - sxFloatRoutines::RoundToInteger(AValue * Chart->Y_MPLYR()); };
  // Running sums 50, 60, 80, 110 on the upper edge, the plot's bottom on the lower one.
  EXPECT_EQ(low[0].y(), yOf(50));
  EXPECT_EQ(low[3].y(), yOf(110));
  EXPECT_EQ(low[4].y(), plotBottom);
  EXPECT_EQ(low[7].y(), plotBottom);
  // The second area's lower edge is the first one's upper edge, walked back.
  for (int j = 0; j <= 3; ++j)
    EXPECT_EQ(high[static_cast<size_t>(7 - j)].y(), low[static_cast<size_t>(j)].y()) << j;
  EXPECT_EQ(high[3].y(), yOf(110 + 20));
  EXPECT_EQ(low[3].x(), high[3].x());
  EXPECT_GT(low[3].x(), low[0].x());
  // The running maximum of the stacked areas sets the Y extent.
  EXPECT_DOUBLE_EQ(Chart->DataRows()->MaxValue(false), 130);
}

TEST_F(Custom2DChart, AnAreaOverOnePeriodDrawsNoFactArea)
{
  AddPeriods(1);
  TsxChartDataRow* row = AddRow(TsxGraphType::gphAreaGraph, {0, 100});
  Paint();
  const TsxPolygon fact = row->Graph()->GetDrawnAreas(1);
  const QPoint inside(fact[0].x() + 3, (fact[0].y() + Bottom(Chart->PlotRect(QRect(0, 0, 400, 300)))) / 2);
  EXPECT_NE(sxColor::FromQColor(Chart->CacheImage().pixelColor(inside)), row->RowColor());
}

TEST_F(Custom2DChart, HorizontalBarsContinueWhereThePreviousRowEndedAndAreNeverHit)
{
  AddPeriods(1);
  TsxChartDataRow* first = AddRow(TsxGraphType::gphHorzBarGraph, {4, 6});
  TsxChartDataRow* second = AddRow(TsxGraphType::gphHorzBarGraph, {0, 20});
  Paint();
  const QRect plot = Chart->PlotRect(QRect(0, 0, 400, 300));
  const double x = Chart->X_MPLYR();
  const QRect a = BoundsOf(first->Graph()->GetDrawnAreas(0));
  const QRect b = BoundsOf(second->Graph()->GetDrawnAreas(0));
  EXPECT_EQ(a.left(), plot.left());
  EXPECT_EQ(a.top(), plot.top());
  EXPECT_EQ(Right(a), plot.left() + sxFloatRoutines::RoundToInteger(10 * x));
  EXPECT_EQ(Bottom(a), plot.top() + 100);
  EXPECT_EQ(b.top(), plot.top() + sxFloatRoutines::RoundToInteger(10 * x));
  EXPECT_EQ(Right(b), plot.left() + sxFloatRoutines::RoundToInteger(30 * x));
  EXPECT_EQ(Chart->DataRowIndexAtPoint(a.center()), -1);
}

// A chart whose bars may fall below zero holds every bar it paints, the running sums of a
// rolled-up row included, above the largest single value as below zero.
TEST_F(Custom2DChart, EveryBarOfAChartThatGoesBelowZeroIsPaintedInsideIt)
{
  struct TsxCase
  {
    const char* Name;
    std::initializer_list<double> Facts;
    bool RolledUp;
  };
  const TsxCase cases[] = {
    {"every value below zero", {0, -9000, -18000}, false},
    {"running sums below zero", {0, -9000, -9000}, true},
    {"both sides of zero", {0, 300, -100}, false},
    {"every value zero", {0, 0, 0}, false},
    {"running sums back to exactly zero", {0, 500, -500}, true},
    {"running sums above the largest value", {0, 60000, -10000, 60000}, true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->Clear();
    Chart->SetAxisYBelowZero(true);
    AddPeriods(static_cast<int>(c.Facts.size()) - 1);
    TsxChartDataRow* row = AddRow(TsxGraphType::gphBarGraph, c.Facts);
    row->SetUseRollupValues(c.RolledUp);
    Paint();
    for (int i = 0; i < row->Graph()->DrawnAreasCount(); ++i) {
      const TsxPolygon bar = row->Graph()->GetDrawnAreas(i);
      if (bar.empty() || bar == TsxPolygon(4, QPoint(-1, -1)))
        continue;
      const QRect bounds = BoundsOf(bar);
      EXPECT_TRUE(QRect(0, 0, 401, 301).contains(bounds))
        << "bar " << i << " from " << bounds.top() << " to " << Bottom(bounds) << ", axis "
        << Chart->AxisY()->MinValue() << " to " << Chart->AxisY()->MaxValue();
    }
  }
}

// The Y labels stand inside the part of the chart that shows: a host that shows only the left
// ShownWidth pixels gets its right-hand labels there, a chart scrolled sideways keeps its
// left-hand labels at its left edge; and they are drawn over the bars, which never hide them.
TEST_F(Custom2DChart, TheYLabelsStandInsideThePartThatShowsAndOverTheBars)
{
  AddPeriods(4);
  AddRow(TsxGraphType::gphBarGraph, {0, 90000, 95000, 99000, 100000});
  struct TsxCase
  {
    const char* Name;
    int ShownWidth;
    int Scrolled;
    int Left;  // where the labels' side lies, left
    int Right; // and right
  };
  for (const TsxCase& c : {TsxCase{"all of it shows", 0, 0, 0, 400}, TsxCase{"the left 250 pixels show", 250, 0, 0, 250},
                           TsxCase{"scrolled by 100 pixels", 250, 100, 0, 250},
                           TsxCase{"scrolled to its end", 250, 200, 0, 200}}) {
    SCOPED_TRACE(c.Name);
    Chart->SetShownWidth(c.ShownWidth);
    Chart->SetDrawOffset(QPoint(-c.Scrolled, 0));
    Paint();
    const QImage& image = Chart->CacheImage();
    const auto& labels = Chart->PaintedAxisLabels();
    ASSERT_GE(labels.size(), 4u);
    for (size_t i = 0; i < labels.size(); ++i) {
      const QRect& rect = labels[i].Rect;
      SCOPED_TRACE(labels[i].Text.toStdString());
      EXPECT_TRUE(QRect(c.Left, 0, c.Right - c.Left, 300).contains(rect)) << rect.x() << "," << rect.width();
      EXPECT_EQ(i % 2 == 0 ? rect.left() - 2 : Right(rect) + 3, i % 2 == 0 ? c.Left : c.Right);
      // Black text inside the label's rectangle, whatever bar stands under it.
      bool black = false;
      for (int y = rect.top(); y <= rect.bottom() && !black; ++y)
        for (int x = rect.left(); x <= rect.right() && !black; ++x)
          black = image.rect().contains(x, y) && image.pixel(x, y) == qRgb(0, 0, 0);
      EXPECT_TRUE(black) << "the label's text does not show";
    }
  }
}

// Labels of values far below and far above zero, and of fractions, stand whole inside the part
// that shows, top and bottom as well as left and right, in a chart no taller than a short page.
TEST_F(Custom2DChart, LabelsOfLargeNegativeAndFractionalValuesStandWholeInsideThePartThatShows)
{
  struct TsxCase
  {
    const char* Name;
    std::initializer_list<double> Facts;
  };
  for (const TsxCase& c : {TsxCase{"large fractions", {0, 77450.5, 1234567.89, 40000, 12}},
                           TsxCase{"below zero", {0, -1234567.89, 77450.5, -40000, 12}},
                           TsxCase{"only below zero", {0, -1234567.89, -77450.5, -40000, -12}}}) {
    SCOPED_TRACE(c.Name);
    Chart->DataRows()->Clear();
    Chart->AxisX()->Points()->Clear();
    AddPeriods(4);
    AddRow(TsxGraphType::gphBarGraph, c.Facts);
    for (const QSize size : {QSize(400, 300), QSize(400, 120)}) {
      Chart->resize(size);
      Chart->SetShownWidth(250);
      Paint();
      const auto& labels = Chart->PaintedAxisLabels();
      ASSERT_GE(labels.size(), 2u);
      for (const auto& label : labels)
        EXPECT_TRUE(QRect(0, 0, 250, size.height()).contains(label.Rect))
          << label.Text.toStdString() << " at " << label.Rect.x() << "," << label.Rect.y() << " "
          << label.Rect.width() << "x" << label.Rect.height() << " in a chart of " << size.height();
    }
  }
}
