/*
 * Draws the pie, radar and pyramid charts and their per-row graphs. Each chart's DrawChart fixes
 * its drawing area and the X and Y multipliers. DrawGraphs then resets the X point values and lets
 * the graphs of its type draw. Each graph reads the running total from the value of X point 0,
 * draws its slice from there and stores the total plus its own fact sum back. In this way slices
 * follow one another in row order. Each graph keeps the polygon it drew in DrawnAreas.
 */
#include "charts/sxPieChart.h"

#include "charts/sxGradient.h"
#include "core/sxFloatRoutines.h"
#include "grid/sxGridDrawSamplesHolder.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The background of the ring.
constexpr TColor RingColor = 0xFAFAFA;
// The share of the pie's diameter that the ring's hole leaves as the ring's width.
constexpr double RingWidthDivisor = 5.95;
// The pyramid's slices sit inside the chart less this margin on every side.
constexpr int PyramidMargin = 20;
// The width of the pyramid's top, in pixels before scaling.
constexpr int PyramidTopWidth = 80;

int RoundToInteger(double AValue)
{
  return sxFloatRoutines::RoundToInteger(AValue);
}

// Sets the X extent of a chart whose single X point only carries the running total;
// true when that was the case.
bool SingleXPointChanged(TsxCustomGraphChart& AChart, TsxObject* ASender)
{
  // Only a change of the X axis itself is handled here; any other sender goes on to the base
  // AxisChanged.
  if (ASender != AChart.AxisX())
    return false;
  const int count = AChart.AxisX()->Points()->Count();
  // With two or more points the base handling applies. With one point the range becomes 0 to 0,
  // and with none it becomes 0 to -1.
  if (count >= 2)
    return false;
  AChart.AxisX()->SetMinValue(0);
  AChart.AxisX()->SetMaxValue(count - 1);
  AChart.Changed();
  return true;
}

// The sum of the row's fact values.
double FactSum(const TsxCustomDataRow& ARow)
{
  return ARow.FactValues()->Sum();
}

TColor SliceBrushColor(const TsxChartDataRow& ARow)
{
  return ARow.HighLighted() ? LightenColor(ARow.RowColor(), 30) : ARow.RowColor();
}

} // namespace

// --- pie chart ---

TsxPieChart::TsxPieChart(QWidget* AParent) : TsxCustomGraphChart(AParent) {}

TsxPieChart::~TsxPieChart() = default;

void TsxPieChart::AxisChanged(TsxObject* ASender)
{
  if (!SingleXPointChanged(*this, ASender))
    TsxCustomGraphChart::AxisChanged(ASender);
}

void TsxPieChart::GetDataRowHint(int ARowIndex, QString& AText)
{
  TsxCustomGraphChart::GetDataRowHint(ARowIndex, AText);
  // The total covers only the pie rows' fact values. A zero total is taken as 1, so the share
  // below never divides by zero.
  double total = DataRows()->TotalValue(TsxGraphType::gphPieGraph, false);
  if (total == 0)
    total = 1.0;
  // Example: a fact sum of 25 out of a total of 200 gives 12.5. It is formatted by the display
  // settings and followed by a percent sign, after a blank line.
  const double share = FactSum(*DataRows()->GetDataRows(ARowIndex)) * 100 / total;
  AText += CRLF + CRLF + TsxDisplaySettingsController::FormatValue(DisplaySettings(), share) + QStringLiteral("%");
}

void TsxPieChart::DrawChart(QPainter& ACanvas)
{
  const int w = ACanvas.device()->width();
  const int h = ACanvas.device()->height();
  // The pie takes the largest centred square and is then inset by half a percent of its side.
  // Example: a 400×300 canvas gives d 300, left 50 and top 0. The inset is trunc(1.5)=1, which
  // gives edges 51, 1, 349, 299.
  const int d = std::min(w, h);
  int left = static_cast<int>(std::floor((w - d) / 2.0));
  int right = left + d;
  int top = static_cast<int>(std::floor((h - d) / 2.0));
  int bottom = top + d;
  const int dx = static_cast<int>(std::trunc(0.005 * (right - left)));
  const int dy = static_cast<int>(std::trunc(0.005 * (bottom - top)));
  left += dx;
  right -= dx;
  top += dy;
  bottom -= dy;
  FPieRect = sxChartRect::FromEdges(left, top, right, bottom);
  const int d2 = std::min(right - left, bottom - top);

  // The ring: the pie's ellipse less an inner one.
  const int k = RoundToInteger(d2 / RingWidthDivisor);
  // k is the ring's width. With d2 298 it is about 50, so the hole's ellipse is inset 50 pixels on
  // each side.
  const QRegion outer(FPieRect, QRegion::Ellipse);
  const QRegion inner(sxChartRect::FromEdges(left + k, top + k, right - k - 1, bottom - k - 1), QRegion::Ellipse);
  // xored keeps the outer ellipse less the hole. This region becomes the chart region, which later
  // clips every slice.
  const QRegion ring = outer.xored(inner);
  SetChartRegion(ring);
  ACanvas.save();
  ACanvas.setClipRegion(ring);
  // The ring's background is painted before the row check, so a pie with no rows still shows its
  // empty ring.
  ACanvas.fillRect(FPieRect, sxColor::ToQColor(RingColor));
  ACanvas.restore();

  if (DataRows()->Count() == 0)
    return;
  FTotalValue = DataRows()->TotalValue(TsxGraphType::gphPieGraph, false);
  // One unit of value turns 2π/total radians, so the whole total closes the circle; a total of 400
  // gives π/200 per unit. A zero or negative total uses a multiplier of 1.
  double xMplyr = FTotalValue > 0 ? 2 * std::numbers::pi / FTotalValue : 0;
  if (xMplyr == 0)
    xMplyr = 1;
  SetX_MPLYR(xMplyr);
  SetY_MPLYR(1);
  DrawGraphs(ACanvas, FPieRect);
}

void TsxPieChart::DrawGraphs(QPainter& ACanvas, const QRect& ARect)
{
  // The values are reset before every pass, because each pie graph reads and advances the running
  // total kept in X point 0.
  ResetAxisPointValues(AxisX());
  DrawGraphsOfType(TsxGraphType::gphPieGraph, ACanvas, ARect);
}

// --- pyramid chart ---

TsxPyramidChart::TsxPyramidChart(QWidget* AParent) : TsxCustomGraphChart(AParent) {}

void TsxPyramidChart::AxisChanged(TsxObject* ASender)
{
  if (!SingleXPointChanged(*this, ASender))
    TsxCustomGraphChart::AxisChanged(ASender);
}

void TsxPyramidChart::DrawChart(QPainter& ACanvas)
{
  // The pyramid uses the canvas less PyramidMargin on every side; a 400×300 canvas leaves a
  // 360×260 rectangle.
  const QRect r = QRect(0, 0, ACanvas.device()->width(), ACanvas.device()->height())
                    .adjusted(PyramidMargin, PyramidMargin, -PyramidMargin, -PyramidMargin);
  if (DataRows()->Count() == 0)
    return;
  // Unlike the pie, this total sums the fact values of every row, whatever its graph type.
  FTotalValue = 0;
  for (int i = 0; i < DataRows()->Count(); ++i)
    FTotalValue += FactSum(*DataRows()->GetDataRows(i));
  const int height = sxChartRect::Bottom(r) - r.top();
  // Pixels per unit of value, chosen so that the total fills the height. A zero total gives 1.
  double yMplyr = FTotalValue > 0 ? height / FTotalValue : 0;
  if (yMplyr == 0)
    yMplyr = 1;
  SetY_MPLYR(yMplyr);

  double t = std::tan(PyramidAngle);
  if (t == 0)
    t = 1;
  const double d = 2.0 * height;
  const double width = sxChartRect::Right(r) - r.left() - PyramidTopWidth;
  // Fitting the pyramid's base takes the top width plus 2·height/tan(angle). When that run does
  // not fit the width, X is scaled down by the ratio; otherwise the multiplier stays 1.
  SetX_MPLYR(width >= d / t ? 1 : width / (d / t));
  DrawGraphs(ACanvas, r);
}

void TsxPyramidChart::DrawGraphs(QPainter& ACanvas, const QRect& ARect)
{
  ResetAxisPointValues(AxisX());
  DrawGraphsOfType(TsxGraphType::gphPyramidGraph, ACanvas, ARect);
}

// --- pie graph ---

QRect TsxPieGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  // Nothing is drawn without a graph chart, a chart data row and an X point, since the running
  // total lives in X point 0.
  auto* chart = dynamic_cast<TsxCustomGraphChart*>(AChart);
  auto* row = dynamic_cast<TsxChartDataRow*>(DataRow());
  if (!chart || !row || chart->AxisX()->Points()->Count() == 0)
    return {};
  FRadius = (sxChartRect::Bottom(ARect) - ARect.top()) / 2;
  TsxChartAxisPoint* origin = chart->AxisX()->Points()->GetPoints(0);
  const double s = origin->Value();
  const double v = FactSum(*row);
  // The slice spans from the running total to that total plus the row's fact sum. With rows of 100
  // and 300, the second slice covers 100 to 400.
  DrawnAreas() = {DrawSlice(AChart, ACanvas, ARect, s, s + v, SliceBrushColor(*row))};
  // The advanced total is what makes the next graph start where this one ends.
  origin->SetValue(s + v);
  return {};
}

TsxPolygon TsxPieGraph::DrawSlice(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& APieRect, double ABegin,
                                  double AEnd, TColor ABrushColor)
{
  auto* chart = static_cast<TsxCustomGraphChart*>(AChart);
  const double xMplyr = chart->X_MPLYR();
  const int r = RoundToInteger(FRadius);
  const QPoint centre(APieRect.left() + r, APieRect.top() + r);
  // Angles start at the left of the centre and turn clockwise through the top; the
  // polygon's corners lie five radii out, so that its edges pass outside the ring.
  auto farPoint = [&](double AValue) {
    const double theta = AValue * xMplyr;
    return QPoint(APieRect.left() + RoundToInteger(FRadius - std::cos(theta) * 5 * FRadius),
                  APieRect.top() + RoundToInteger(FRadius - std::sin(theta) * 5 * FRadius));
  };
  TsxPolygon polygon{centre, farPoint(ABegin)};
  // A slice up to a quarter turn needs only its two far corners. A wider one gets four equal
  // steps, each at most a quarter turn. A chord between corners five radii out then stays at least
  // 5R·cos(π/4) ≈ 3.5R from the centre, outside the ring.
  if ((AEnd - ABegin) * xMplyr <= std::numbers::pi / 2)
    polygon.push_back(farPoint(AEnd));
  else
    for (int j = 1; j <= 4; ++j)
      polygon.push_back(farPoint(ABegin + (AEnd - ABegin) * j / 4));

  ACanvas.save();
  QRegion clip(QPolygon(QList<QPoint>(polygon.begin(), polygon.end())));
  // The polygon clip is narrowed to the ring region when there is one, so only this slice's part
  // of the ring is filled.
  if (AChart->ChartRegion())
    clip = clip.intersected(*AChart->ChartRegion());
  ACanvas.setClipRegion(clip);

  // Darker near the centre, lighter at the outer side.
  int minX = centre.x() + r, maxX = centre.x() - r, minY = centre.y() + r, maxY = centre.y() - r;
  // Each corner is clamped into the pie's square. minX starts at the right edge and maxX at the
  // left, so the points alone set the box.
  for (const QPoint& p : polygon) {
    minX = std::min(minX, std::clamp(p.x(), centre.x() - r, centre.x() + r));
    maxX = std::max(maxX, std::clamp(p.x(), centre.x() - r, centre.x() + r));
    minY = std::min(minY, std::clamp(p.y(), centre.y() - r, centre.y() + r));
    maxY = std::max(maxY, std::clamp(p.y(), centre.y() - r, centre.y() + r));
  }
  const QRect box = sxChartRect::FromEdges(minX, minY, maxX, maxY);
  const TColor dark = ScaleColor(ABrushColor, 0.9);
  const TColor light = LightenColor(ABrushColor, 30);
  // A box wider than tall gets a horizontal gradient, otherwise a vertical one. Example: a slice
  // lying right of the centre reaches further right, so its dark end is on the left.
  if (box.width() >= box.height()) {
    const bool darkLeft = maxX - centre.x() > centre.x() - minX;
    TsxGradient::GradientFillRect(ACanvas, darkLeft ? dark : light, darkLeft ? light : dark, box, true);
  } else {
    const bool darkTop = maxY - centre.y() > centre.y() - minY;
    TsxGradient::GradientFillRect(ACanvas, darkTop ? dark : light, darkTop ? light : dark, box, false);
  }

  // A single row fills the whole ring, so it gets no outline. With two or more rows, each slice is
  // outlined along its sector.
  if (AChart->DataRows()->Count() >= 2) {
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(QPen(sxColor::ToQColor(LightenColor(ABrushColor, 20)), 2));
    // QPainter measures angles counter-clockwise from three o'clock in sixteenths of a degree.
    // Starting from 180° less the turned angle with a negative span gives the same clockwise sweep
    // as farPoint.
    const double startDegrees = 180.0 - ABegin * xMplyr * 180.0 / std::numbers::pi;
    const double spanDegrees = -(AEnd - ABegin) * xMplyr * 180.0 / std::numbers::pi;
    ACanvas.drawPie(APieRect, RoundToInteger(startDegrees * 16), RoundToInteger(spanDegrees * 16));
  }
  ACanvas.restore();
  return polygon;
}

// --- pyramid graph ---

namespace {

// The trapezoid with its corners rounded: each corner is cut at the diameter's half along
// both edges (at most half an edge) and replaced by a curve inside the corner.
QPainterPath RoundedPolygon(const TsxPolygon& ACorners, double ADiameter)
{
  QPainterPath path;
  const size_t n = ACorners.size();
  auto towards = [](QPointF AFrom, QPointF ATo, double ADistance) {
    const QPointF delta = ATo - AFrom;
    const double length = std::hypot(delta.x(), delta.y());
    if (length == 0)
      return AFrom;
    // The cut is at most half the edge, so the cuts from both ends of an edge never cross. A
    // zero-length edge leaves the point at the corner.
    return AFrom + delta * (std::min(ADistance, length / 2) / length);
  };
  for (size_t i = 0; i < n; ++i) {
    const QPointF corner = ACorners[i];
    const QPointF before = towards(corner, ACorners[(i + n - 1) % n], ADiameter / 2);
    const QPointF after = towards(corner, ACorners[(i + 1) % n], ADiameter / 2);
    if (i == 0)
      path.moveTo(before);
    else
      path.lineTo(before);
    // Each corner becomes a quadratic curve with the corner as its control point. A straight line
    // joins it to the next corner's first cut.
    path.quadTo(corner, after);
  }
  path.closeSubpath();
  return path;
}

} // namespace

QRect TsxPyramidGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  auto* chart = dynamic_cast<TsxPyramidChart*>(AChart);
  auto* row = dynamic_cast<TsxChartDataRow*>(DataRow());
  if (!chart || !row || chart->AxisX()->Points()->Count() == 0)
    return {};
  TsxChartAxisPoint* origin = chart->AxisX()->Points()->GetPoints(0);
  const double b = origin->Value();
  const double e = b + FactSum(*row);
  const TColor brush = SliceBrushColor(*row);

  const double alpha = TsxPyramidChart::PyramidAngle;
  const double mx = chart->X_MPLYR();
  const double my = chart->Y_MPLYR();
  const double total = chart->TotalValue();
  auto floorInt = [](double AValue) { return static_cast<int>(std::floor(AValue)); };
  // The bottom-left corner lies the running total b along the left side at the pyramid's angle.
  // The top-left corner lies the row's fact sum further up.
  const QPoint bl(ARect.left() + floorInt(std::cos(alpha) * mx * my * b),
                  sxChartRect::Bottom(ARect) - floorInt(std::sin(alpha) * b * my));
  const QPoint tl(bl.x() + floorInt(std::cos(alpha) * mx * my * (e - b)),
                  bl.y() - floorInt(std::sin(alpha) * (e - b) * my) + 1);
  // The top edge is the top width plus twice the horizontal run of the value still above this
  // slice, scaled by the X multiplier. The bottom-right corner mirrors the left side, so each
  // slice is symmetric.
  const QPoint tr(tl.x() + floorInt((my * 2 * (total - e) / std::tan(alpha) + PyramidTopWidth) * mx), tl.y());
  const QPoint br(tl.x() + tr.x() - bl.x(), bl.y());
  const TsxPolygon corners{bl, tl, tr, br};

  const int sliceHeight = bl.y() - tl.y();
  // The rounding depends on the slice height: 35 pixels or more gives 30, under 15 gives 12, and
  // anything between gives 20. A 20-pixel slice is cut 10 pixels along each edge.
  const double diameter = sliceHeight >= 35 ? 30 : (sliceHeight < 15 ? 12 : 20);
  ACanvas.save();
  ACanvas.setClipPath(RoundedPolygon(corners, diameter));
  if (AChart->ChartRegion())
    ACanvas.setClipRegion(*AChart->ChartRegion(), Qt::IntersectClip);
  const QRect box = sxChartRect::FromEdges(bl.x(), tr.y(), br.x(), bl.y()).normalized();
  TsxGradient::GradientFillRect(ACanvas, ScaleColor(brush, 0.8), LightenColor(brush, 30), box, true);
  ACanvas.restore();

  DrawnAreas() = {corners};
  // As with the pie, the advanced total places the next slice above this one.
  origin->SetValue(e);
  return {};
}
