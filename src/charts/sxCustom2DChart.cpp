/*
 * Lays out and paints a 2D chart. DrawChart works out the plot rectangle and the pixels-per-unit
 * multipliers for X and Y. It then draws the Y bands, the X slots, the graphs and finally the Y
 * labels, running each stage so that a failure carries that stage's prefix. DrawAxisY only queues
 * its labels in FAxisLabels, and DrawAxisYLabels paints them after the graphs. DrawAxisX walks the
 * X points from index 2 and stores each slot's left coordinate. Mouse moves set the highlighted
 * point, which drives the hint text and the marks around the highlighted slot.
 */
#include "charts/sxCustom2DChart.h"

#include "core/sxConstAppointments.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Left margin of the plot while X point 1 sets none, and the room below it for the labels.
constexpr int DefaultLeftMargin = 61;
constexpr int BottomMargin = 10;
// The light grey of the bands, the grid lines and the highlighted period's title.
constexpr TColor BandColor = 0xF0F0F0;
// Plan labels are blue, fact labels black.
constexpr TColor PlanTextColor = 0xFF0000;

// Graph types in drawing order: areas below, lines on top.
constexpr TsxGraphType DrawOrder[] = {TsxGraphType::gphAreaGraph, TsxGraphType::gphBarGraph,
                                      TsxGraphType::gphHorzBarGraph, TsxGraphType::gphLineGraph};

int Round(double AValue)
{
  return sxFloatRoutines::RoundToInteger(AValue);
}

// Only Qt::NoPen counts as invisible; a zero-width or transparent pen still counts as visible
// here.
bool PenVisible(const QPen& APen)
{
  return APen.style() != Qt::NoPen;
}

// The pen is taken by value, so the caller's pen keeps its colour.
QPen PenOfColor(QPen APen, TColor AColor)
{
  APen.setColor(sxColor::ToQColor(AColor));
  return APen;
}

// Runs one drawing stage; a failure is raised again with the stage's prefix, and logged
// unless an outer bracket logs it.
template <typename TStage>
void GuardedStage(const QString& APrefix, TStage&& AStage)
{
  try {
    const TsxReRaiseBracket bracket;
    AStage();
  } catch (const std::exception& E) {
    // Only std::exception is caught; anything else passes through without the prefix.
    TsxReRaiseBracket::ReRaiseCurrent(APrefix + sxExceptionMessage(E));
  }
}

using sxChartRect::Bottom;
using sxChartRect::FromEdges;
using sxChartRect::Right;

} // namespace

TsxCustom2DChart::TsxCustom2DChart(QWidget* AParent) : TsxCustomGraphChart(AParent) {}

void TsxCustom2DChart::SetHighlightedAxisXPointIndex(int AValue)
{
  // -1 clears the highlight. An equal index neither rebuilds the hint nor repaints.
  if (AValue == FHighlightedAxisXPointIndex)
    return;
  FHighlightedAxisXPointIndex = AValue;
  PrepareHint();
  SetNeedRepaint(true);
}

QRect TsxCustom2DChart::PlotRect(const QRect& AChartRect) const
{
  int left = AChartRect.left() + DefaultLeftMargin;
  TsxChartAxisPoints* points = AxisX()->Points();
  // Point 1 is consulted only when at least two points exist. A fixed size of 0 or less keeps the
  // default margin.
  if (points->Count() >= 2 && points->GetPoints(1)->FixedSize() > 0)
    left = AChartRect.left() + points->GetPoints(1)->FixedSize();
  return FromEdges(left, AChartRect.top(), Right(AChartRect), Bottom(AChartRect) - BottomMargin);
}

std::int64_t TsxCustom2DChart::AxisYStep(std::int64_t AMax, double AYMultiplier, int ATextHeight)
{
  // Every maximum of 10 or less, zero and negatives included, gets step 1.
  if (AMax <= 10)
    return 1;
  // e is one below the maximum's count of decimal digits; for AMax 1000 it is 2. The shares are
  // rounded at that digit.
  const int e = static_cast<int>(std::floor(std::log10(static_cast<double>(AMax)))) - 1;
  auto roundedShare = [&](double ADivisor) {
    return static_cast<std::int64_t>(
      std::floor(sxFloatRoutines::RoundToDigit(static_cast<double>(AMax) / ADivisor, e)));
  };
  auto bandTooLow = [&](std::int64_t AStep) {
    // A band is too low when its pixel height divided by 1.5 falls under the text height. Example:
    // a step of 100 at 0.2 pixels per unit gives 20 / 1.5 ≈ 13, which is below a 16-pixel text, so
    // the step of a sixth is tried next.
    return Round(static_cast<double>(AStep) * AYMultiplier / 1.5) < ATextHeight;
  };
  std::int64_t s = roundedShare(10);
  if (bandTooLow(s))
    s = roundedShare(6);
  if (bandTooLow(s))
    s = roundedShare(4);
  // Example: 130 becomes 150. 260 first becomes 300, then exceeds 250 and becomes 500.
  if (s > 25 && s % 50 > 0)
    s += 50 - s % 50;
  if (s > 250 && s % 500 > 0)
    s += 500 - s % 500;
  const auto half = static_cast<std::int64_t>(std::floor(std::pow(10.0, e + 1))) / 2;
  // half is half of 10^(e+1), which is 500 for e = 2. A step above half is moved to the next
  // multiple of half when it lies below s + half/2 rounded at digit e.
  if (half > 0 && s > half &&
      static_cast<double>(s) < sxFloatRoutines::RoundToDigit(static_cast<double>(s + half / 2), e))
    s = s - s % half + half;
  // The step is never below 1, so the band loops in DrawAxisY always advance.
  return std::max<std::int64_t>(s, 1);
}

void TsxCustom2DChart::ClearHighlight()
{
  TsxCustomGraphChart::ClearHighlight();
  SetHighlightedAxisXPointIndex(-1);
}

void TsxCustom2DChart::ShowPlanChanged()
{
  TsxCustomGraphChart::ShowPlanChanged();
  TsxChartAxisPoints* points = AxisX()->Points();
  // Every even point, header point 0 included, is enabled exactly while plans show. The odd (fact)
  // points are left alone.
  for (int i = 0; i < points->Count(); i += 2)
    points->GetPoints(i)->SetEnabled(ShowPlan());
}

void TsxCustom2DChart::GetDataRowHint(int ARowIndex, QString& AText)
{
  const int pointIndex = FHighlightedAxisXPointIndex;
  TsxChartAxisPoints* points = AxisX()->Points();
  // With no valid highlighted point, the base class writes the hint.
  if (pointIndex < 0 || pointIndex >= points->Count()) {
    TsxCustomGraphChart::GetDataRowHint(ARowIndex, AText);
    return;
  }
  TsxChartDataRows* rows = DataRows();
  TsxChartDataRow* row = rows->GetDataRows(ARowIndex);
  // Both points of a pair share one value index: points 4 and 5 both read value 2.
  const int k = pointIndex / 2;
  auto valueAt = [&](bool APlan) {
    // A row with fewer values than the index reads 0.
    return k < row->GetValues(APlan)->Count() ? rows->GetDataRowValues(ARowIndex, k, APlan) : 0.0;
  };
  auto format = [&](double AValue) { return TsxDisplaySettingsController::FormatValue(DisplaySettings(), AValue); };

  AText = row->RowName() + CRLF + CRLF + points->GetPoints(pointIndex)->Text() + CRLF + CRLF;
  const double fact = valueAt(false);
  // Plan and fact are both shown only when a plan controller exists and shows plans; otherwise
  // only the fact value is shown.
  if (PlanController() && PlanController()->ShowPlan()) {
    const double plan = valueAt(true);
    AText += sxAppointments::appMC_PLAN.Title + QStringLiteral(": ") + format(plan) + CRLF +
             sxAppointments::appMC_FACT.Title + QStringLiteral(": ") + format(fact);
    // The comparison lines appear only when both values are positive, and equal values add none.
    // Example: plan 200 and fact 150 give 75 % of plan and 50 to go; fact 250 gives 25 % more and
    // 50 over the plan.
    if (plan > 0 && fact > 0) {
      if (fact < plan)
        AText += CRLF + CRLF + format(fact / plan * 100) + QStringLiteral(" % плана") + CRLF + CRLF +
                 format(plan - fact) + QStringLiteral(" до плана");
      else if (fact > plan)
        AText += CRLF + CRLF + QStringLiteral("на ") + format((fact / plan - 1) * 100) +
                 QStringLiteral(" % больше плана") + CRLF + CRLF + format(fact - plan) + QStringLiteral(" сверх плана");
    }
  } else {
    AText += format(fact);
  }
}

void TsxCustom2DChart::DrawGraphs(QPainter& ACanvas, const QRect& APlotRect)
{
  // Both axes stay inside update guards until every graph type has been drawn.
  TsxUpdateGuard updateX(*AxisX());
  TsxUpdateGuard updateY(*AxisY());
  for (TsxGraphType type : DrawOrder) {
    // The X points' values are reset for each type, so graphs of different types never stack on
    // one another.
    ResetAxisPointValues(AxisX());
    for (int i = 0; i < DataRows()->Count(); ++i) {
      TsxChartDataRow* row = DataRows()->GetDataRows(i);
      if (row->GraphType() != type || !row->Graph())
        continue;
      const QRect drawn = row->Graph()->DrawGraph(this, ACanvas, APlotRect);
      // The right and bottom edges of each graph feed the painted extent.
      GrowPaintedExtent(Right(drawn), Bottom(drawn));
    }
  }
}

int TsxCustom2DChart::TextHeight(QPainter& ACanvas) const
{
  return QFontMetrics(ACanvas.font()).height();
}

void TsxCustom2DChart::DrawAxisText(QPainter& ACanvas, QPoint APoint, const QString& AText)
{
  // The point is the text's top left corner.
  ACanvas.drawText(APoint.x(), APoint.y() + QFontMetrics(ACanvas.font()).ascent(), AText);
}

void TsxCustom2DChart::DrawAxisTextInChartFont(QPainter& ACanvas, QPoint APoint, const QString& AText)
{
  ACanvas.setFont(font());
  DrawAxisText(ACanvas, APoint, AText);
}

void TsxCustom2DChart::DrawChart(QPainter& ACanvas)
{
  const QPaintDevice* device = ACanvas.device();
  // The chart rectangle is the whole paint device, shifted by the draw offset.
  const QRect chartRect = QRect(0, 0, device->width(), device->height()).translated(DrawOffset());
  const QRect plot = PlotRect(chartRect);
  // The labels are cleared on each paint, so PaintedAxisLabels only ever holds the last paint's
  // labels.
  FAxisLabels.clear();

  const double xRange = AxisX()->MaxValue() - AxisX()->MinValue();
  // Example: a plot 600 pixels wide over an X range of 12 gives 50 pixels per unit. An empty range
  // gives 0.
  SetX_MPLYR(xRange != 0 ? (Right(plot) - plot.left()) / xRange : 0);

  GuardedStage(QStringLiteral("Diagram X Y multipliers compute error: "), [&] {
    const double yRange = AxisY()->MaxValue() - AxisY()->MinValue();
    if (yRange != 0 && AxisY()->Points()->Count() > 0) {
      ACanvas.setFont(font());
      // 1.2 text heights are kept free at the top. Without a Y range or Y points the height is
      // spread over 1000 units, the same 1000 that DrawAxisY uses for an empty maximum.
      SetY_MPLYR((Bottom(plot) - plot.top() - TextHeight(ACanvas) * 1.2) / yRange);
    } else {
      SetY_MPLYR((Bottom(plot) - plot.top() - TextHeight(ACanvas) * 1.2) / 1000);
    }
  });

  // With no X multiplier nothing is drawn, although the Y multiplier has already been set.
  if (X_MPLYR() == 0)
    return;
  // Values below zero take the room under the zero line: the Y axis and the graphs stand on
  // it, the X axis stays at the bottom.
  QRect zeroPlot = plot;
  if (AxisY()->MinValue() < 0)
    zeroPlot.setBottom(plot.bottom() - Round(-AxisY()->MinValue() * Y_MPLYR()));
  // The font is set again before each stage, because a stage may change it.
  ACanvas.setFont(font());
  GuardedStage(QStringLiteral("Diagram AxisY draw error: "), [&] { DrawAxisY(ACanvas, chartRect, zeroPlot); });
  ACanvas.setFont(font());
  GuardedStage(QStringLiteral("Diagram AxisX draw error: "), [&] { DrawAxisX(ACanvas, chartRect, plot); });
  if (DataRows()->Count() > 0)
    GuardedStage(QStringLiteral("Diagram graphs draw error: "), [&] { DrawGraphs(ACanvas, zeroPlot); });
  // The labels come last, so they sit over the bars.
  GuardedStage(QStringLiteral("Diagram AxisY draw error: "), [&] { DrawAxisYLabels(ACanvas); });
}

void TsxCustom2DChart::DrawAxisYLabels(QPainter& ACanvas)
{
  ACanvas.setPen(QPen(Qt::black));
  for (const TsxAxisLabel& label : FAxisLabels)
    DrawAxisTextInChartFont(ACanvas, label.Rect.topLeft(), label.Text);
}

void TsxCustom2DChart::SetShownWidth(int AValue)
{
  // Negative widths are stored as 0, which means the whole chart shows.
  AValue = std::max(AValue, 0);
  if (AValue == FShownWidth)
    return;
  FShownWidth = AValue;
  SetNeedRepaint(true);
}

void TsxCustom2DChart::DrawAxisY(QPainter& ACanvas, const QRect& A, const QRect& P)
{
  const double yMplyr = Y_MPLYR();
  const int plotBottom = Bottom(P);
  const int plotRight = Right(P);
  // The labels' sides: the chart's edges, or the edges of the part that shows when the chart
  // is scrolled sideways or wider than its host's room.
  const int labelsLeft = std::max(A.left(), 0);
  const int labelsRight = FShownWidth > 0 ? std::min(Right(A), FShownWidth) : Right(A);
  const QPen& axisLine = AxisY()->AxisLine();
  if (PenVisible(axisLine)) {
    ACanvas.setPen(axisLine);
    // Short ticks across the zero line, at the chart's left edge and at the right edge of the
    // labels.
    ACanvas.drawLine(A.left(), plotBottom - 4, A.left(), plotBottom + 3);
    ACanvas.drawLine(labelsRight - 1, plotBottom - 4, labelsRight - 1, plotBottom + 3);
  }

  ACanvas.setPen(AxisY()->ChartLines());
  // The maximum covers the facts, the plans while shown, and the highest drawn value while the
  // axis reaches below zero.
  double m = DataRows()->MaxValue(false);
  if (ShowPlan())
    m = std::max(m, DataRows()->MaxValue(true));
  if (AxisYBelowZero())
    m = std::max(m, HighestDrawnValue());
  const bool hasPoints = AxisY()->Points()->Count() > 0;
  // The rounded maximum, kept inside the integer range.
  std::int64_t M = static_cast<std::int64_t>(std::nearbyint(std::min(m, 1e15)));
  const double lowest = LowestDrawnValue();
  const bool below = AxisY()->MinValue() < 0 && lowest < 0;
  // An empty maximum with nothing below zero, or an axis without points, falls back to 1000.
  if ((M == 0 && !below) || !hasPoints)
    M = 1000;

  ACanvas.setFont(font());
  const int h = TextHeight(ACanvas);
  const std::int64_t s = AxisYStep(M, yMplyr, h);
  auto yOf = [&](double AValue) { return plotBottom - Round(AValue * yMplyr); };

  // Bands of one step, alternately white and grey, starting with a line at the first step.
  const QColor band = sxColor::ToQColor(BandColor);
  auto fillBand = [&](int AFrom, int ATo) {
    ACanvas.fillRect(FromEdges(A.left() + 1, std::min(AFrom, ATo), plotRight, std::max(AFrom, ATo) + 1), band);
  };
  bool toggle = false;
  int yPrev = plotBottom - 1;
  std::int64_t v = s;
  int y = yOf(static_cast<double>(s));
  // Steps alternate between a grey line and a filled band. Example: with s = 100 and M = 350 this
  // gives a line at 100, a band 100–200, a line at 300, and then the closing fill 300–400, which
  // reaches past the maximum.
  while (v < M) {
    if (toggle) {
      fillBand(yPrev, y);
    } else {
      ACanvas.setPen(QPen(band));
      ACanvas.drawLine(A.left() + 1, y, plotRight - 1, y);
    }
    yPrev = y;
    toggle = !toggle;
    v += s;
    y = yOf(static_cast<double>(v));
  }
  if (toggle)
    fillBand(yPrev, y);

  auto format = [&](double AValue) { return TsxDisplaySettingsController::FormatValue(DisplaySettings(), AValue); };
  // Each label is measured in the font that draws it, after the graphs (DrawAxisYLabels).
  auto drawLabels = [&](int AY, const QString& AText) {
    // Labels are measured in the chart font, which DrawAxisYLabels also uses to draw them.
    const QFontMetrics metrics(font());
    // top sits one text height above the y, so each label stands just above its line.
    const int top = AY - metrics.height() - 1;
    const int width = metrics.horizontalAdvance(AText);
    // Each label is queued twice, once at the left and once at the right side of the part that
    // shows.
    for (const int left : {labelsLeft + 2, labelsRight - width - 3})
      FAxisLabels.push_back({AText, QRect(left, top, width, metrics.height())});
  };
  ACanvas.setPen(QPen(Qt::black));
  if (AxisY()->TextVisible())
    drawLabels(plotBottom, QStringLiteral("0"));

  if (!hasPoints)
    return;
  // Labels at every second step line, but none that would touch the maximum's label.
  toggle = false;
  v = s;
  y = yOf(static_cast<double>(s));
  while (v < M) {
    // Only every second step gets a label, starting with 2s. The last step is skipped when its gap
    // to M is at most 1.1 text heights: with M = 450, s = 100, 0.2 pixels per unit and 16-pixel
    // text, 400 is 10 pixels away and is skipped.
    if (toggle && !(v + s >= M && static_cast<double>(M - v) * yMplyr <= h * 1.1))
      drawLabels(y, format(static_cast<double>(v)));
    toggle = !toggle;
    v += s;
    y = yOf(static_cast<double>(v));
  }

  // The maximum itself, with its line.
  const int yMax = yOf(m);
  QPen maxPen = AxisY()->ChartLines();
  // The label loop ends with the same parity as the band loop. When that loop ended on a filled
  // band, the maximum lies in grey, so its line is drawn white.
  if (toggle)
    maxPen = PenOfColor(maxPen, clWhite);
  // The maximum's line is drawn only when it lies more than 5 pixels above the zero line. Its
  // label, in unrounded form, is always queued.
  if (PenVisible(maxPen) && yMax < plotBottom - 5) {
    ACanvas.setPen(maxPen);
    ACanvas.drawLine(A.left(), yMax, plotRight - 1, yMax);
  }
  ACanvas.setPen(QPen(Qt::black));
  drawLabels(yMax, format(m));
  // The part below zero is drawn only when the axis minimum and some drawn value are both
  // negative.
  if (!below)
    return;

  // Below zero the same bands, downwards, and the lowest value with its line.
  const std::int64_t N = static_cast<std::int64_t>(std::nearbyint(std::min(-lowest, 1e15)));
  // The step for the lower part comes from the rounded magnitude of the lowest value, taken as at
  // least 1.
  const std::int64_t sn = AxisYStep(std::max<std::int64_t>(N, 1), yMplyr, h);
  toggle = false;
  yPrev = plotBottom;
  v = sn;
  y = yOf(-static_cast<double>(sn));
  while (v < N) {
    if (toggle) {
      fillBand(yPrev, y);
    } else {
      ACanvas.setPen(QPen(band));
      ACanvas.drawLine(A.left() + 1, y, plotRight - 1, y);
    }
    ACanvas.setPen(QPen(Qt::black));
    if (toggle && !(v + sn >= N && static_cast<double>(N - v) * yMplyr <= h * 1.1))
      drawLabels(y, format(-static_cast<double>(v)));
    yPrev = y;
    toggle = !toggle;
    v += sn;
    y = yOf(-static_cast<double>(v));
  }
  const int yMin = yOf(lowest);
  // The band sequence is closed down to the lowest value itself, not to the next step.
  if (toggle)
    fillBand(yPrev, yMin);
  ACanvas.setPen(AxisY()->ChartLines());
  if (PenVisible(AxisY()->ChartLines()))
    ACanvas.drawLine(A.left(), yMin, plotRight - 1, yMin);
  ACanvas.setPen(QPen(Qt::black));
  drawLabels(yMin, format(lowest));
}

void TsxCustom2DChart::DrawAxisX(QPainter& ACanvas, const QRect& A, const QRect& P)
{
  // Any std::exception in this stage is reported through the notificator and never reaches the
  // stage guard in DrawChart.
  try {
    const int base = Bottom(P) + 1;
    const QPen& axisLine = AxisX()->AxisLine();
    if (PenVisible(axisLine)) {
      ACanvas.setPen(axisLine);
      ACanvas.drawLine(A.left(), base, Right(A) - 1, base);
    }
    TsxChartAxisPoints* points = AxisX()->Points();
    // Point 2, the first plan slot, tells whether plans are showing.
    const bool plansShown = points->Count() > 2 && points->GetPoints(2)->Enabled();
    int x = P.left();
    // The header pair, points 0 and 1, is skipped; disabled points take no width.
    for (int i = 2; i < points->Count(); ++i) {
      TsxChartAxisPoint* point = points->GetPoints(i);
      if (!point->Enabled())
        continue;
      // A point with a fixed size of at least 1 uses it; otherwise the slot is one X unit wide.
      const int w = point->FixedSize() >= 1 ? point->FixedSize() : Round(X_MPLYR());
      const bool highlighted = i == FHighlightedAxisXPointIndex;
      // The left edges of the highlighted point and of the following point get grey lines, which
      // frame the highlighted slot.
      if (highlighted || i == FHighlightedAxisXPointIndex + 1) {
        const QPen& chartLines = AxisX()->ChartLines();
        if (PenVisible(chartLines)) {
          ACanvas.setPen(PenOfColor(chartLines, BandColor));
          ACanvas.drawLine(x, P.top(), x, Bottom(P) - 1);
        }
      }
      // No tick between the plan and the fact slot of one period while plans show.
      if (PenVisible(axisLine) && !(i % 2 == 1 && plansShown)) {
        ACanvas.setPen(axisLine);
        ACanvas.drawLine(x, base, x, base + 2);
      }
      if (AxisX()->TextVisible()) {
        const QString& text = point->Text();
        ACanvas.setPen(sxColor::ToQColor(i % 2 == 1 ? clBlack : PlanTextColor));
        const int tw = QFontMetrics(ACanvas.font()).horizontalAdvance(text);
        // Text narrower than the slot is centred: with w = 50 and tw = 30, d = 10.
        const int d = tw < w ? Round((w - tw) / 2.0) : 0;
        ACanvas.save();
        // The text is clipped to the slot's width and to 100 pixels below the axis.
        ACanvas.setClipRect(FromEdges(x + d, base + 5, x + d + w - 1, base + 100));
        DrawAxisText(ACanvas, QPoint(x + d, base + 5), text);
        ACanvas.restore();
        if (highlighted) {
          ACanvas.save();
          ACanvas.setPen(sxColor::ToQColor(BandColor));
          // The highlighted slot repeats its text at the top of the plot in band grey, clipped to
          // 20 pixels.
          ACanvas.setClipRect(FromEdges(x, P.top(), x + w - 1, P.top() + 20));
          DrawAxisText(ACanvas, QPoint(x, P.top()), text);
          ACanvas.restore();
        }
        ACanvas.setPen(QPen(Qt::black));
      }
      // The slot's left x is stored on the point.
      point->SetCoordinate(x);
      x += w;
    }
    // A closing tick marks the right edge of the last slot.
    if (PenVisible(axisLine) && x > 0) {
      ACanvas.setPen(axisLine);
      ACanvas.drawLine(x, base, x, base + 2);
    }
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxPaintError>(QString::fromLatin1(className()) + QLatin1Char(' ') + sxExceptionClassName(E) +
                                        QLatin1Char(' ') + sxExceptionMessage(E));
  }
}

void TsxCustom2DChart::mouseMoveEvent(QMouseEvent* AEvent)
{
  TsxCustomGraphChart::mouseMoveEvent(AEvent);
  // The highlight changes only when X points exist, and it takes whatever XPointAt returns.
  if (AxisX()->Points()->Count() > 0)
    SetHighlightedAxisXPointIndex(XPointAt(AEvent->position().toPoint()));
}
