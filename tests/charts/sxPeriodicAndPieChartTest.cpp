// The periodic and burndown charts over a period controller, and the pie and pyramid
// charts: ring, slices, hit tests, hints and the values their rows keep.

#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxPieChart.h"
#include "core/sxFloatRoutines.h"
#include "grid/sxGridDrawSamplesHolder.h"
#include "grid/sxPlanController.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using sxChartRect::Bottom;
using sxChartRect::Right;

// Appends a row to the chart, names it R followed by its zero-based position, and gives it one
// fact value per entry of AFacts, each paired with a zero plan value so both lists keep the same
// length.
TsxChartDataRow* AddRow(TsxCustomGraphChart& AChart, TsxGraphType AType, std::initializer_list<double> AFacts)
{
  TsxChartDataRow* row = AChart.DataRows()->Add();
  // Count() already includes the new row, so the first row is R0 and the second R1; the pie hint
  // below expects that name.
  row->SetRowName(QStringLiteral("R%1").arg(AChart.DataRows()->Count() - 1));
  row->SetGraphType(AType);
  for (double v : AFacts) {
    row->FactValues()->AddNew(v);
    row->PlanValues()->AddNew(0);
  }
  return row;
}

// Resizes the chart, forces a repaint and checks that painting cleared the repaint flag and filled
// a cache image of exactly the requested size; a failed ASSERT returns from this helper only, not
// from the calling test.
void PaintAt(TsxCustomChart& AChart, QSize ASize)
{
  AChart.resize(ASize);
  AChart.SetNeedRepaint(true);
  AChart.Paint();
  ASSERT_FALSE(AChart.NeedRepaint());
  ASSERT_EQ(AChart.CacheImage().size(), ASize);
}

} // namespace

TEST(PeriodicChart, TheXAxisHoldsAPlanAndAFactSlotPerPeriodAfterTheHeaderPair)
{
  // The chart is a Qt child of parent, which deletes it, so the raw new needs no delete.
  QWidget parent;
  parent.resize(800, 600);
  auto* chart = new TsxCustom2DPeriodicChart(&parent);
  TsxChartDataRow* row = AddRow(*chart, TsxGraphType::gphBarGraph, {1, 2, 3});

  chart->RecreateDataRows();
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  EXPECT_EQ(points->Count(), 2) << "without a period controller: the header pair only";
  // With no period controller the rebuild leaves the row one fact value instead of the three
  // AddRow gave.
  EXPECT_EQ(row->FactValues()->Count(), 1);

  TsxPeriodController periods;
  ASSERT_EQ(periods.PeriodValuesCount(), 12);
  chart->SetPeriodController(&periods);
  chart->RecreateDataRows();
  // The 12 periods give the two header points plus a plan and a fact slot each, 2 + 2 × 12 = 26,
  // and every row is resized to 12 + 1 = 13 values.
  ASSERT_EQ(points->Count(), 26);
  EXPECT_EQ(points->GetPoints(0)->Text(), QStringLiteral("0"));
  EXPECT_EQ(points->GetPoints(2)->Text(), QStringLiteral("Январь"));
  EXPECT_EQ(points->GetPoints(3)->Text(), QStringLiteral("Январь"));
  EXPECT_EQ(points->GetPoints(25)->Text(), QStringLiteral("Декабрь"));
  // The last slot carries the period number 12 as its value, while its index 25 sets the axis
  // maximum.
  EXPECT_EQ(points->GetPoints(25)->Value(), 12);
  EXPECT_EQ(row->FactValues()->Count(), 13);
  EXPECT_EQ(row->PlanValues()->Count(), 13);
  EXPECT_DOUBLE_EQ(chart->AxisX()->MaxValue(), 25);
  // Even slots from index 2 on are plan slots; with no plan controller they start disabled.
  EXPECT_FALSE(points->GetPoints(2)->Enabled()) << "plans are hidden";

  TsxPlanController plans;
  plans.SetShowPlan(true);
  chart->SetPlanController(&plans);
  for (int i = 0; i < 26; ++i)
    EXPECT_TRUE(points->GetPoints(i)->Enabled()) << i;
  plans.SetShowPlan(false);
  chart->ShowPlanChanged(); // what the relay of "ShowPlanChanged" calls
  // Once plans are hidden and the chart is told, only the odd (fact) slots stay enabled.
  for (int i = 2; i < 26; ++i)
    EXPECT_EQ(points->GetPoints(i)->Enabled(), i % 2 == 1) << i;

  // Hidden plan slots take no width.
  PaintAt(*chart, QSize(600, 300));
  // Slots 3 and 5 are neighbouring fact slots with plan slot 4 between them; their distance is one
  // rounded X step, so slot 4 takes no width.
  EXPECT_EQ(points->GetPoints(5)->Coordinate() - points->GetPoints(3)->Coordinate(),
            sxFloatRoutines::RoundToInteger(chart->X_MPLYR()));

  // The slot titles follow the period.
  periods.SetPeriodWidth(periods.MinDate() + 31, periods.MaxDate()); // no longer January 1st
  // Moving the start by 31 days makes the first slot show the name of period 1 once PeriodChanged
  // runs.
  chart->PeriodChanged(&periods);
  EXPECT_EQ(points->GetPoints(2)->Text(), periods.PeriodName(1));
  chart->SetPlanController(nullptr);
}

TEST(PeriodicChart, TheBurndownChartHoldsOneRowOfTheRemainingCredit)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* chart = new TsxBurndownChart(&parent);
  TsxPeriodController periods;
  chart->SetPeriodController(&periods);
  AddRow(*chart, TsxGraphType::gphLineGraph, {5});
  chart->RecreateDataRows();

  // After the rebuild the chart holds exactly one row, of bar type whatever line type AddRow gave,
  // that sums values up and draws plans as a separate row.
  ASSERT_EQ(chart->DataRows()->Count(), 1);
  TsxChartDataRow* row = chart->DataRows()->GetDataRows(0);
  EXPECT_EQ(row->RowName(), QStringLiteral("Остаток кредита"));
  EXPECT_EQ(row->RowAppointment(), QStringLiteral("Остаток кредита").toUtf8());
  EXPECT_EQ(row->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_TRUE(row->UseRollupValues());
  EXPECT_TRUE(static_cast<TsxBarGraph*>(row->Graph())->DrawPlanAsSeparateDataRow());
  EXPECT_EQ(row->RowColor(), ScaleColor(0xBCBCBC, 0.8));
  for (TsxRealValuesCollection* values : {row->PlanValues(), row->FactValues()}) {
    // Both lists hold 12 + 1 = 13 zeros; the 5 that AddRow gave is gone.
    ASSERT_EQ(values->Count(), 13);
    for (int i = 0; i < 13; ++i)
      EXPECT_EQ(values->GetValues(i)->Value(), 0);
  }

  // The bars are the running sums; the painted extent is that of the bars' pass.
  row->FactValues()->GetValues(0)->SetValue(1000);
  // With 1000 at index 0 and -400 at index 3 the running sum is 1000 for indices 0 to 2 and 600
  // from index 3 on.
  row->FactValues()->GetValues(3)->SetValue(-400);
  // The Y points are rebuilt so the scale covers the new values before the paint.
  chart->RebuildAxisYPoints();
  PaintAt(*chart, QSize(600, 300));
  EXPECT_EQ(chart->PaintedWidth(), 32);
  EXPECT_EQ(chart->PaintedHeight(), 32);
  // Areas 5 and 7 lie before and after the drop; the smaller sum draws a shorter bar whose top
  // lies lower, at a greater y.
  const TsxPolygon march = row->Graph()->GetDrawnAreas(7);
  const TsxPolygon february = row->Graph()->GetDrawnAreas(5);
  EXPECT_LT(february[0].y(), march[0].y()) << "1000 before March, 600 from March on";
}

TEST(PieChart, TheSlicesShareTheRingByTheRowsTotals)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* chart = new TsxPieChart(&parent);
  chart->AxisX()->Points()->Add(QStringLiteral("0"), 0);
  TsxChartDataRow* big = AddRow(*chart, TsxGraphType::gphPieGraph, {30, 6});
  TsxChartDataRow* small = AddRow(*chart, TsxGraphType::gphPieGraph, {4});
  PaintAt(*chart, QSize(400, 300));
  // read literally, the single X point empties every row on the first drawing
  EXPECT_EQ(big->FactValues()->Count(), 2);
  EXPECT_EQ(small->FactValues()->Count(), 1);

  // On the 400 × 300 cache the ring is a 298-pixel square spanning 51 to 349 across and 1 to 299
  // down, centred with 51 pixels free at each side.
  const QRect ring = chart->PieRect();
  EXPECT_EQ(ring.left(), 51);
  EXPECT_EQ(ring.top(), 1);
  EXPECT_EQ(Right(ring), 349);
  EXPECT_EQ(Bottom(ring), 299);
  // The total is every fact of every row, 30 + 6 + 4 = 40, so big takes 36/40 = 90 % of the turn
  // and small 4/40 = 10 %.
  EXPECT_DOUBLE_EQ(chart->TotalValue(), 40);
  // A slice wider than a quarter turn is bounded by six points, a narrower one by three.
  EXPECT_EQ(big->Graph()->GetDrawnAreas(0).size(), 6u);
  EXPECT_EQ(small->Graph()->GetDrawnAreas(0).size(), 3u);

  // From the left of the centre, clockwise through the top: 90 % above the left, the
  // last 10 % just below it.
  EXPECT_EQ(chart->DataRowIndexAtPoint(QPoint(60, 140)), 0);
  EXPECT_EQ(chart->DataRowIndexAtPoint(QPoint(60, 160)), 1);
  EXPECT_EQ(chart->DataRowIndexAtPoint(QPoint(340, 150)), 0);
  // The centre lies in the hole and (20, 150) lies left of the ring's edge at 51; both miss every
  // row and give -1.
  EXPECT_EQ(chart->DataRowIndexAtPoint(QPoint(200, 150)), -1) << "the hole of the ring";
  EXPECT_EQ(chart->DataRowIndexAtPoint(QPoint(20, 150)), -1) << "outside the ring";
  // The hole stays white while the ring's top near (200, 10) is painted.
  EXPECT_EQ(sxColor::FromQColor(chart->CacheImage().pixelColor(200, 150)), clWhite);
  EXPECT_NE(sxColor::FromQColor(chart->CacheImage().pixelColor(200, 10)), clWhite);

  QString text;
  // The hint joins the row name, its total and its share of the grand total, 4 of 40 = 10%, with
  // blank CR-LF lines between them.
  chart->GetDataRowHint(1, text);
  EXPECT_EQ(text, QStringLiteral("R1\r\n\r\nВсего: 4\r\n\r\n10%"));
}

TEST(PieChart, WithoutXPointsOrValuesOnlyTheRingIsDrawn)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* chart = new TsxRadarChart(&parent);
  TsxChartDataRow* row = AddRow(*chart, TsxGraphType::gphPieGraph, {});
  PaintAt(*chart, QSize(300, 300));
  // With no X points and no values nothing is sliced, and the pixel at (150, 5) shows only the
  // ring's background colour.
  EXPECT_EQ(row->Graph()->DrawnAreasCount(), 0);
  EXPECT_EQ(chart->CacheImage().pixelColor(150, 5), QColor(0xFA, 0xFA, 0xFA));

  // Rows that sum to nothing turn one radian per unit.
  chart->AxisX()->Points()->Add(QStringLiteral("0"), 0);
  // With one X point the row still sums to zero; the multiplier is then 1 instead of a division by
  // the zero total, and the hint shows a 0 total and 0%.
  PaintAt(*chart, QSize(300, 300));
  EXPECT_DOUBLE_EQ(chart->X_MPLYR(), 1);
  QString text;
  chart->GetDataRowHint(0, text);
  EXPECT_EQ(text, QStringLiteral("R0\r\n\r\nВсего: 0\r\n\r\n0%"));
}

TEST(PyramidChart, TheRowsStackAsSlicesFromTheBottom)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* chart = new TsxPyramidChart(&parent);
  chart->AxisX()->Points()->Add(QStringLiteral("0"), 0);
  TsxChartDataRow* base = AddRow(*chart, TsxGraphType::gphPyramidGraph, {60});
  TsxChartDataRow* top = AddRow(*chart, TsxGraphType::gphPyramidGraph, {40});
  PaintAt(*chart, QSize(400, 300));
  EXPECT_EQ(base->FactValues()->Count(), 1);
  // 60 + 40 = 100 units over 260 of the 300 pixels gives 2.6 pixels per unit, so base is 156
  // pixels tall and top 104.
  EXPECT_DOUBLE_EQ(chart->TotalValue(), 100);
  EXPECT_DOUBLE_EQ(chart->Y_MPLYR(), 260.0 / 100);

  const TsxPolygon lower = base->Graph()->GetDrawnAreas(0);
  const TsxPolygon upper = top->Graph()->GetDrawnAreas(0);
  // Point 0 is the slice's lower left corner and points 1 and 2 its top edge, left then right, as
  // the checks below use them.
  EXPECT_EQ(lower[0].y(), 280) << "the bottom of the chart less its margin";
  // Slices stack with a one-pixel step: the upper one starts one pixel above the lower one's top
  // edge.
  EXPECT_EQ(upper[0].y(), lower[1].y() - 1) << "the next slice starts on the one below";
  EXPECT_GT(upper[0].x(), lower[0].x());
  EXPECT_LT(upper[2].x() - upper[1].x(), lower[2].x() - lower[1].x()) << "narrower upwards";
  // Halfway across the lower slice's top edge and halfway up its height lies inside that slice, so
  // the hit test and the fill both find row 0 there.
  const QPoint middle((lower[1].x() + lower[2].x()) / 2, (lower[0].y() + lower[1].y()) / 2);
  EXPECT_EQ(chart->DataRowIndexAtPoint(middle), 0);
  EXPECT_NE(sxColor::FromQColor(chart->CacheImage().pixelColor(middle)), clWhite);
  // The rounded corner leaves the trapezoid's very corner white.
  EXPECT_EQ(sxColor::FromQColor(chart->CacheImage().pixelColor(lower[0] + QPoint(0, -1))), clWhite);
}
