// The chart base and the graph chart: the paint cache and its pending repaint, failures
// while drawing, controllers, hints, axes and the Y extent.

#include "charts/sxCustomGraphChart.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// A chart that fills a 10-pixel square with the first row's colour, or fails on demand.
class TsxTestChart : public TsxCustomGraphChart
{
public:
  using TsxCustomGraphChart::TsxCustomGraphChart;
  // The class name becomes the prefix of the paint error message that the failure test checks
  // ("TsxTestChart: boom").
  const char* className() const override { return "TsxTestChart"; }
  // Counts calls so the X-axis test can check that Clear runs the row setup exactly once.
  void SetupDataRows() override { ++Setups; }

  int Draws = 0;
  int Setups = 0;
  bool Fail = false;

protected:
  // Draws is counted before the throw, so a failed draw still counts: one failure plus one success
  // gives 2 in the failure test.
  void DrawChart(QPainter& ACanvas) override
  {
    ++Draws;
    if (Fail)
      throw std::runtime_error("boom");
    // The row count is checked first so that GetDataRowColor(0) is never asked for a row that does
    // not exist.
    if (DataRows()->Count() > 0)
      ACanvas.fillRect(QRect(0, 0, 10, 10), sxColor::ToQColor(GetDataRowColor(0)));
  }
};

class CustomChart : public testing::Test
{
protected:
  void SetUp() override
  {
    // The parent is 200x200 so the cache test can see a 300-pixel-wide chart cut back to the
    // parent's width.
    Parent.resize(200, 200);
    Chart = new TsxTestChart(&Parent);
    Chart->resize(100, 80);
  }

  // Appends one row to the chart, with its fact and plan values in the given order, so tests reach
  // them by index 0, 1 and so on.
  TsxChartDataRow* AddRow(std::initializer_list<double> AFacts, std::initializer_list<double> APlans = {})
  {
    TsxChartDataRow* row = Chart->DataRows()->Add();
    for (double v : AFacts)
      row->FactValues()->AddNew(v);
    for (double v : APlans)
      row->PlanValues()->AddNew(v);
    return row;
  }

  QWidget Parent;
  TsxTestChart* Chart = nullptr; // owned by Parent
};

} // namespace

// A new row leaves a repaint pending. Paint draws once, clears the flag and fills a 100x80 cache.
// (5,5) falls inside DrawChart's 10-pixel square and (50,50) keeps the white background.
TEST_F(CustomChart, TheCacheIsDrawnOnlyWhileARepaintIsPendingAndOutsideUpdates)
{
  TsxChartDataRow* row = AddRow({1});
  ASSERT_TRUE(Chart->NeedRepaint());
  Chart->Paint();
  EXPECT_EQ(Chart->Draws, 1);
  EXPECT_FALSE(Chart->NeedRepaint());
  EXPECT_EQ(Chart->CacheImage().size(), QSize(100, 80));
  EXPECT_EQ(sxColor::FromQColor(Chart->CacheImage().pixelColor(5, 5)), row->RowColor());
  EXPECT_EQ(sxColor::FromQColor(Chart->CacheImage().pixelColor(50, 50)), clWhite);

  // Nothing is pending now, so a second Paint must not call DrawChart again.
  Chart->Paint();
  EXPECT_EQ(Chart->Draws, 1);

  // Inside BeginUpdate a change still marks the repaint as pending, but Paint does not draw until
  // EndUpdate closes the bracket.
  Chart->BeginUpdate();
  row->FactValues()->GetValues(0)->SetValue(2);
  EXPECT_TRUE(Chart->NeedRepaint());
  Chart->Paint();
  EXPECT_EQ(Chart->Draws, 1);
  Chart->EndUpdate();
  Chart->Paint();
  EXPECT_EQ(Chart->Draws, 2);
  EXPECT_FALSE(Chart->NeedRepaint());

  // the cache never outgrows the parent
  Chart->resize(300, 50);
  Chart->Changed(); // a hidden control hears of its new size only when it shows
  Chart->Paint();
  // The width of 300 exceeds the parent's 200 and the height of 50 fits, so the cache becomes
  // 200x50.
  EXPECT_EQ(Chart->CacheImage().size(), QSize(200, 50));
}

// An update may end inside another control's paint (a grid laid out while it paints): the
// chart is drawn at its own paint afterwards, never from inside that one.
TEST_F(CustomChart, AnUpdateEndedInsideAnotherControlsPaintDrawsTheChartAfterIt)
{
  class TsxPaintingSibling : public QWidget
  {
  public:
    using QWidget::QWidget;
    std::function<void()> OnPaint;

  protected:
    void paintEvent(QPaintEvent*) override
    {
      if (OnPaint)
        OnPaint();
    }
  };
  // The sibling shares the chart's parent but sits at (100,100), outside the chart's 100x80 area.
  auto* sibling = new TsxPaintingSibling(&Parent); // owned by Parent
  sibling->setGeometry(100, 100, 50, 50);
  TsxChartDataRow* row = AddRow({1});
  Parent.show();
  // Ten rounds of processEvents let events that are posted while earlier ones are handled run as
  // well.
  const auto settle = [] {
    for (int i = 0; i < 10; ++i)
      QCoreApplication::processEvents();
  };
  settle();
  ASSERT_FALSE(Chart->NeedRepaint());
  int drawsInside = -1;
  // The whole update bracket runs inside the sibling's paintEvent. drawsInside records how many
  // DrawChart calls happened during it, and that must be 0.
  sibling->OnPaint = [&] {
    const int before = Chart->Draws;
    Chart->BeginUpdate();
    row->FactValues()->GetValues(0)->SetValue(2);
    Chart->EndUpdate();
    drawsInside = Chart->Draws - before;
  };
  // repaint() paints at once, so OnPaint has run by the next line and can then be cleared.
  sibling->repaint();
  sibling->OnPaint = nullptr;
  EXPECT_EQ(drawsInside, 0);
  // The drawing is only put off: the repaint stays pending until the event loop reaches the
  // chart's own paint.
  EXPECT_TRUE(Chart->NeedRepaint());
  const int before = Chart->Draws;
  settle();
  EXPECT_FALSE(Chart->NeedRepaint());
  EXPECT_GT(Chart->Draws, before);
}

TEST_F(CustomChart, AFailingDrawRaisesAPaintErrorAndLeavesTheRepaintPending)
{
  // Changed marks a repaint as pending, so Paint really reaches the throwing DrawChart.
  Chart->Fail = true;
  Chart->Changed();
  try {
    Chart->Paint();
    ADD_FAILURE() << "no exception";
  } catch (const EsxPaintError& E) {
    // The message is the chart's class name, a colon and a space, then the text of the original
    // exception.
    EXPECT_EQ(E.Message(), QStringLiteral("TsxTestChart: boom"));
  }
  // The error logger also writes the failure to its log file as the exception type, a tab, then
  // the message.
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains(QStringLiteral("EsxPaintError\tTsxTestChart: boom"))) << log.toStdString();
  // The failed draw leaves the pending flag set. Once Fail is cleared, the next Paint draws again,
  // and Draws reaches 2.
  EXPECT_TRUE(Chart->NeedRepaint());
  Chart->Fail = false;
  Chart->Paint();
  EXPECT_FALSE(Chart->NeedRepaint());
  EXPECT_EQ(Chart->Draws, 2);
}

TEST_F(CustomChart, TheYExtentHasHeadroomAndCountsPlansOnlyWhileTheyShow)
{
  // The facts peak at 100. The plans peaking at 200 are hidden while no controller shows them, so
  // the maximum is 100 plus 5% headroom: 105.
  AddRow({100, 50}, {200, 10});
  Chart->RebuildAxisYPoints();
  EXPECT_DOUBLE_EQ(Chart->AxisY()->MaxValue(), 105);
  // Four Y points are expected while the plans are hidden.
  EXPECT_EQ(Chart->AxisY()->Points()->Count(), 4);

  TsxPlanController plans;
  plans.SetShowPlan(true);
  // Attaching a controller that shows plans rebuilds the extent at once: 200 × 1.05 = 210.
  Chart->SetPlanController(&plans);
  EXPECT_TRUE(Chart->ShowPlan());
  EXPECT_DOUBLE_EQ(Chart->AxisY()->MaxValue(), 210);

  Chart->SetShowPlan(false);
  // The call goes through to the controller, and the extent only changes once ShowPlanChanged
  // runs.
  EXPECT_FALSE(plans.ShowPlan()); // handed to the controller
  Chart->ShowPlanChanged();       // as the controller's relay calls it
  EXPECT_DOUBLE_EQ(Chart->AxisY()->MaxValue(), 105);
  // Detached here because plans is a local that is destroyed before the fixture's Parent and the
  // chart it owns.
  Chart->SetPlanController(nullptr);
}

// A chart whose values may fall below zero reaches down to the lowest value with the same
// headroom; one that may not keeps its minimum at 0, whatever the values.
TEST_F(CustomChart, TheYExtentReachesBelowZeroOnlyForAChartThatAllowsIt)
{
  struct TsxCase
  {
    const char* Name;
    std::initializer_list<double> Facts;
    std::initializer_list<double> Plans;
    bool BelowZero;
    bool ShowPlans;
    bool RolledUp;
    double Min;
    double Max;
  };
  // Worked values. The running sums of {0,60000,-10000,60000} are 0, 60000, 50000 and 110000, so
  // the maximum is 110000 × 1.05 = 115500. The running sums of {0,-9000,-9000} reach -18000, so
  // the minimum is -18900. When going below zero is not allowed, {0,-9000} gives a minimum of 0
  // and a maximum of 0 × 1.05 = 0.
  const TsxCase cases[] = {
    {"all below zero", {0, -9000, -18000}, {}, true, false, false, -18900, 0},
    {"running sums below zero", {0, -9000, -9000}, {}, true, false, true, -18900, 0},
    {"running sums above the largest value", {0, 60000, -10000, 60000}, {}, true, false, true, 0, 115500},
    {"both sides", {300, -100}, {}, true, false, false, -105, 315},
    {"none below zero", {100, 50}, {}, true, false, false, 0, 105},
    {"a plan below zero, plans hidden", {100}, {-500}, true, false, false, 0, 105},
    {"a plan below zero, plans shown", {100}, {-500}, true, true, false, -525, 105},
    {"not allowed", {0, -9000}, {}, false, false, false, 0, 0},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from an empty row list with its own controller, so nothing from the
    // previous case affects the extent.
    Chart->DataRows()->Clear();
    TsxPlanController plans;
    plans.SetShowPlan(c.ShowPlans);
    Chart->SetPlanController(&plans);
    Chart->SetAxisYBelowZero(c.BelowZero);
    AddRow(c.Facts, c.Plans)->SetUseRollupValues(c.RolledUp);
    Chart->RebuildAxisYPoints();
    EXPECT_DOUBLE_EQ(Chart->AxisY()->MinValue(), c.Min);
    EXPECT_DOUBLE_EQ(Chart->AxisY()->MaxValue(), c.Max);
    // Detached on every pass because plans is destroyed at the end of the loop body.
    Chart->SetPlanController(nullptr);
  }
}

TEST_F(CustomChart, YPointsFollowTheValuesTheRowsHold)
{
  TsxChartDataRow* row = AddRow({100, 50}, {200});
  Chart->RebuildAxisYPoints();
  TsxChartAxisPoints* points = Chart->AxisY()->Points();
  // After a rebuild each fact value has a Y point whose text is the number itself.
  ASSERT_GE(points->IndexOfValue(50), 0);
  EXPECT_EQ(points->GetPoints(points->IndexOfValue(50))->Text(), QStringLiteral("50"));

  // Changing a value does not move the points by itself. UpdateAxisYPoint on the old value drops
  // 50, now unused, and on the new value adds 60.
  row->FactValues()->GetValues(1)->SetValue(60);
  Chart->UpdateAxisYPoint(50, false);
  Chart->UpdateAxisYPoint(60, false);
  EXPECT_EQ(points->IndexOfValue(50), -1);
  EXPECT_GE(points->IndexOfValue(60), 0);
  Chart->UpdateAxisYPoint(200, false); // held only among the plans
  EXPECT_GE(points->IndexOfValue(200), 0);

  // all values negative: no headroom above zero
  Chart->Clear();
  AddRow({-3, -8});
  Chart->RebuildAxisYPoints();
  // The largest value is below zero, so the maximum stays at 0 and gains no headroom.
  EXPECT_EQ(Chart->AxisY()->MaxValue(), 0);
}

TEST_F(CustomChart, TheXAxisSpansItsPointsAndGivesRowsOneValuePerTwoPoints)
{
  // One row with three facts and one row with none, to see both cut down and filled up.
  AddRow({1, 2, 3});
  AddRow({});
  for (int i = 0; i < 5; ++i)
    Chart->AxisX()->Points()->Add(QString::number(i), i + 1);
  // MaxValue is the index of the last point, not its value: five points valued 1 to 5 give 4.
  EXPECT_EQ(Chart->AxisX()->MaxValue(), 4);
  EXPECT_EQ(Chart->AxisX()->MinValue(), 0);
  for (int i = 0; i < 2; ++i) {
    // Five points give 5 / 2 = 2 values per row. The three facts are cut to two, the empty row is
    // filled to two, and the plans follow the same rule.
    EXPECT_EQ(Chart->DataRows()->GetDataRows(i)->FactValues()->Count(), 2);
    EXPECT_EQ(Chart->DataRows()->GetDataRows(i)->PlanValues()->Count(), 2);
  }

  // Resetting sets every point value to 0, so the points' minimum and maximum both become 0.
  Chart->ResetAxisPointValues(Chart->AxisX());
  EXPECT_EQ(Chart->AxisX()->Points()->MaxValue(), 0);
  EXPECT_EQ(Chart->AxisX()->Points()->MinValue(), 0);

  // Clear empties the points and rows, puts both axis maximums back to 1.0, and calls
  // SetupDataRows once.
  Chart->Clear();
  EXPECT_EQ(Chart->AxisX()->Points()->Count(), 0);
  EXPECT_EQ(Chart->AxisX()->MaxValue(), 1.0);
  EXPECT_EQ(Chart->AxisY()->MaxValue(), 1.0);
  EXPECT_EQ(Chart->DataRows()->Count(), 0);
  EXPECT_EQ(Chart->Setups, 1);
}

TEST_F(CustomChart, DrawingATypeWithoutRowsPaintsTheMarginOnly)
{
  int told = 0;
  // The handler is told which chart changed its painted size and counts how often that happens.
  Chart->OnPaintedRectChanged = [&](QObject* ASender) {
    EXPECT_EQ(ASender, Chart);
    ++told;
  };
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  // With no rows of this type only the margin is painted: 32x32, even though the image is only
  // 10x10.
  Chart->DrawGraphsOfType(TsxGraphType::gphLineGraph, painter, image.rect());
  EXPECT_EQ(Chart->PaintedWidth(), 32);
  EXPECT_EQ(Chart->PaintedHeight(), 32);
  // There is one notification for width and one for height, as each changes from its earlier
  // value. Drawing again at the same size notifies nothing.
  EXPECT_EQ(told, 2);
  Chart->DrawGraphsOfType(TsxGraphType::gphLineGraph, painter, image.rect());
  EXPECT_EQ(told, 2);
}

TEST_F(CustomChart, ZoomIsKeptInRangeByTheControllerAndResetWhenItGoes)
{
  TsxZoomController zoom;
  Chart->SetZoomController(&zoom);
  // With the controller attached, 1.05 is turned into 1.0.
  Chart->SetZoom(1.05);
  EXPECT_EQ(Chart->Zoom(), 1.0);
  Chart->SetZoom(2.0);
  EXPECT_EQ(Chart->Zoom(), 2.0);
  EXPECT_EQ(zoom.Zoom(), 2.0);
  // A zoom of 2 doubles the font to 16 points and turns a render size of 10 into 20.
  EXPECT_EQ(Chart->font().pointSize(), 16);
  EXPECT_EQ(Chart->GetRenderSize(10), 20);
  // 9.0 is clamped to the upper limit of 5.0.
  Chart->SetZoom(9.0);
  EXPECT_EQ(Chart->Zoom(), 5.0);

  Chart->Paint();
  ASSERT_FALSE(Chart->NeedRepaint());
  // Detaching the controller resets the zoom to 1.0 without leaving a repaint pending.
  Chart->SetZoomController(nullptr);
  EXPECT_EQ(Chart->Zoom(), 1.0);
  EXPECT_FALSE(Chart->NeedRepaint());
  EXPECT_EQ(Chart->GetRenderSize(10), 10);

  // a controller that goes away is let go
  auto shortLived = std::make_unique<TsxZoomController>();
  Chart->SetZoomController(shortLived.get());
  shortLived.reset();
  // Destroying the controller clears the chart's pointer to it, so the chart holds no dangling
  // controller.
  EXPECT_EQ(Chart->ZoomController(), nullptr);
}

TEST_F(CustomChart, HintsNameTheRowAndItsTotalOrItsFirstAndLastRunningSums)
{
  // The facts 5, -1 and 3 total 7. Their running sums are 5, 4 and 7, so the first is 5 and the
  // last is 7.
  TsxChartDataRow* row = AddRow({5, -1, 3});
  row->SetRowName(QStringLiteral("Еда"));
  QString text;
  Chart->GetDataRowHint(0, text);
  // The row name, a blank line, then the total; the lines are joined by CRLF.
  EXPECT_EQ(text, QStringLiteral("Еда\r\n\r\nВсего: 7"));
  row->SetUseRollupValues(true);
  Chart->GetDataRowHint(0, text);
  EXPECT_EQ(text, QStringLiteral("Еда\r\n\r\nНа начало: 5\r\nНа конец: 7"));
}

TEST_F(CustomChart, HighlightingAnotherRowRepaintsAndTheSameRowDoesNothing)
{
  AddRow({1});
  AddRow({2});
  Chart->Paint();
  // Highlighting row 1 shades the other row and marks the chart for repaint.
  Chart->SetHighlightDataRowIndex(1);
  EXPECT_EQ(Chart->HighlightDataRowIndex(), 1);
  EXPECT_TRUE(Chart->DataRows()->GetDataRows(0)->Shaded());
  EXPECT_TRUE(Chart->NeedRepaint());
  Chart->Paint();
  // Setting the index that is already highlighted leaves nothing pending.
  Chart->SetHighlightDataRowIndex(1);
  EXPECT_FALSE(Chart->NeedRepaint());
  Chart->ClearHighlight();
  EXPECT_EQ(Chart->HighlightDataRowIndex(), -1);

  // nothing is under a point without drawn areas, nor outside the chart region
  EXPECT_EQ(Chart->DataRowIndexAtPoint({5, 5}), -1);
  Chart->SetChartRegion(QRegion(0, 0, 10, 10));
  EXPECT_EQ(Chart->DataRowIndexAtPoint({50, 50}), -1);
}

TEST_F(CustomChart, AHintIsPreparedOnlyWhileTheCursorIsOverTheDrawnArea)
{
  AddRow({4})->SetRowName(QStringLiteral("Кафе"));
  AddRow({6});
  Chart->Paint();
  // (150,150) lies outside the 100x80 chart, so highlighting prepares no hint text.
  QCursor::setPos(Chart->mapToGlobal(QPoint(150, 150)));
  Chart->SetHighlightDataRowIndex(0);
  EXPECT_TRUE(Chart->HintInfo().Text.isEmpty());

  QCursor::setPos(Chart->mapToGlobal(QPoint(5, 5)));
  // Cleared first, because setting the same index again changes nothing and would prepare no hint.
  Chart->SetHighlightDataRowIndex(-1);
  Chart->SetHighlightDataRowIndex(0);
  EXPECT_EQ(Chart->HintInfo().Text, QStringLiteral("Кафе\r\n\r\nВсего: 4"));
  // The hint rectangle is at most 500 pixels wide.
  EXPECT_LE(Chart->HintInfo().Rect.width(), 500);
}
