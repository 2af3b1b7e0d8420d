/*
 * Creates the graph object for a graph type and holds the hit-testing that all graphs share. Each
 * DrawGraph refills the drawn-area list with polygons in client pixels, and
 * GetDrawnAreaIndexForPoint later tests a point against those polygons with the even-odd rule.
 * Values come from the borrowed data row, either as stored values or as rollup values, as the row
 * chooses. The line graph and the horizontal bar graph are drawn here. The horizontal bar reads
 * its start from the value of the first X axis point and writes its end back there, so the bars of
 * one pass follow one another.
 */
#include "charts/sxCustomGraph.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxCustom2DChart.h"
#include "charts/sxGradient.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridDrawSamplesHolder.h"

#include <QPainter>

namespace {

// The width of the line graph's band.
constexpr int LineBandWidth = 5;

} // namespace

// Each graph type that has a class gets a new instance; any other type goes to the error
// notification. The row is passed through SetDataRow, so the new graph's DataRowChanged runs.
std::unique_ptr<TsxCustomGraph> TsxCustomGraph::CreateGraph(TsxGraphType AGraphType, TsxCustomDataRow* ADataRow)
{
  std::unique_ptr<TsxCustomGraph> graph;
  switch (AGraphType) {
  case TsxGraphType::gphLineGraph: graph = std::make_unique<TsxLineGraph>(); break;
  case TsxGraphType::gphBarGraph: graph = std::make_unique<TsxBarGraph>(); break;
  case TsxGraphType::gphHorzBarGraph: graph = std::make_unique<TsxHorzBarGraph>(); break;
  case TsxGraphType::gphAreaGraph: graph = std::make_unique<TsxAreaGraph>(); break;
  case TsxGraphType::gphPieGraph: graph = std::make_unique<TsxPieGraph>(); break;
  case TsxGraphType::gphPyramidGraph: graph = std::make_unique<TsxPyramidGraph>(); break;
  case TsxGraphType::gphGanttGraph: graph = std::make_unique<TsxGanttGraph>(); break;
  default: sxNotificator::Error(QStringLiteral("unknown graph type"));
  }
  graph->SetDataRow(ADataRow);
  return graph;
}

bool TsxCustomGraph::IsPointInPolygon(const TsxPolygon& APolygon, QPoint APoint)
{
  bool inside = false;
  const size_t n = APolygon.size();
  if (n == 0)
    return false;
  const double px = APoint.x();
  const double py = APoint.y();
  // j trails i by one and starts at the last vertex, so the pair walks every edge, including the
  // closing edge from the last corner to the first. Example: for the square
  // (0,0),(10,0),(10,10),(0,10) and the point (5,5), only the two vertical edges span y 5. The
  // crossing at x 0 is not right of 5, but the one at x 10 is and toggles once, so the point is
  // inside.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = APolygon[i].x();
    const double yi = APolygon[i].y();
    const double xj = APolygon[j].x();
    const double yj = APolygon[j].y();
    // The half-open span skips horizontal edges, so the division below never has yj equal to yi. A
    // vertex level with the point also counts for only one of its two edges.
    if ((yi <= py && py < yj) || (yj <= py && py < yi)) {
      const double crossX = (xj - xi) * (py - yi) / (yj - yi) + xi;
      if (px < crossX)
        inside = !inside;
    }
  }
  return inside;
}

void TsxCustomGraph::SetDataRow(TsxCustomDataRow* AValue)
{
  // Setting the same row again does nothing, so DataRowChanged runs only when the row really
  // changes.
  if (AValue == FDataRow)
    return;
  FDataRow = AValue;
  DataRowChanged();
}

double TsxCustomGraph::GetPointValue(int AIndex, bool AIsPlan) const
{
  if (!FDataRow)
    return 0;
  TsxRealValuesCollection* values = FDataRow->GetValues(AIsPlan);
  // A rollup row is read through the collection's rollup accessor instead of the stored value at
  // the index.
  if (FDataRow->UseRollupValues())
    return values->GetRollUpValues(AIndex);
  return values->GetValues(AIndex)->Value();
}

QPen TsxCustomGraph::GraphBorderStyle() const
{
  // With no row, the border takes the shadow shade of black.
  const TColor rowColor = FDataRow ? FDataRow->RowColor() : clBlack;
  QPen pen(sxColor::ToQColor(DefaultShadowColor(rowColor)));
  pen.setWidth(1);
  pen.setStyle(Qt::SolidLine);
  return pen;
}

TsxPolygon TsxCustomGraph::GetDrawnAreas(int AIndex) const
{
  // An index outside 0..count-1 goes to the list index error handler before the read.
  if (AIndex < 0 || AIndex >= DrawnAreasCount())
    sxListIndexError(AIndex);
  return FDrawnAreas[static_cast<size_t>(AIndex)];
}

int TsxCustomGraph::GetDrawnAreaIndexForPoint(QPoint APoint) const
{
  // The search runs from the last area backwards, so where polygons overlap, the one drawn last
  // wins.
  for (int i = DrawnAreasCount() - 1; i >= 0; --i)
    if (IsPointInPolygon(FDrawnAreas[static_cast<size_t>(i)], APoint))
      return i;
  return -1;
}

// --- line graph ---

QRect TsxLineGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  auto* chart = dynamic_cast<TsxCustom2DChart*>(AChart);
  if (!chart || !DataRow())
    return {};
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  const int n = points->Count();
  const int valueCount = DataRow()->FactValues()->Count();
  std::vector<TsxPolygon>& areas = DrawnAreas();
  // Every X point gets an area, reset to four corners at the origin, so an area index equals its X
  // point index. The flat polygons of points without a segment contain no point.
  areas.assign(static_cast<size_t>(n), TsxPolygon(4, QPoint(0, 0)));

  // One vertex per period, in the middle of its fact slot, at the period's value (index
  // h div 2 for fact point h); the header pair is not drawn, and a row with fewer values
  // than periods stops at its last value.
  struct TsxVertex
  {
    int Point;
    QPoint At;
  };
  std::vector<TsxVertex> vertices;
  // Example: with 9 X points and 3 values, h takes 3 and 5 only, because 7 / 2 = 3 is not below
  // the value count.
  for (int h = 3; h < n && h / 2 < valueCount; h += 2) {
    TsxChartAxisPoint* point = points->GetPoints(h);
    if (!point->Enabled())
      continue;
    // A fixed slot width set from the grid wins; otherwise the slot is the chart's X pixels per
    // unit, rounded.
    const int w = point->FixedSize() >= 1 ? point->FixedSize() : sxFloatRoutines::RoundToInteger(chart->X_MPLYR());
    // The value is scaled by the Y pixels per unit and measured upwards from the bottom edge of
    // ARect.
    const int y =
      sxChartRect::Bottom(ARect) - sxFloatRoutines::RoundToInteger(GetPointValue(h / 2, false) * chart->Y_MPLYR());
    vertices.push_back({h, QPoint(point->Coordinate() + w / 2, y)});
  }

  ACanvas.save();
  ACanvas.setPen(GraphBorderStyle());
  ACanvas.setBrush(sxColor::ToQColor(DataRow()->RowColor()));
  const QPoint band(LineBandWidth, 0);
  // Each pair of neighbouring vertices becomes a parallelogram shifted LineBandWidth pixels right
  // and is stored under the X point of its left vertex. Disabled points add no vertex, so a
  // segment spans across them.
  for (size_t i = 0; i + 1 < vertices.size(); ++i) {
    const QPoint a = vertices[i].At;
    const QPoint b = vertices[i + 1].At;
    TsxPolygon& polygon = areas[static_cast<size_t>(vertices[i].Point)];
    polygon = {a, b, b + band, a + band};
    ACanvas.drawPolygon(polygon.data(), static_cast<int>(polygon.size()));
  }
  ACanvas.restore();
  // An empty rectangle adds nothing to the painted extent that DrawGraphsOfType takes from the
  // graphs.
  return {};
}

// --- horizontal bar graph ---

QRect TsxHorzBarGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  auto* chart = dynamic_cast<TsxCustom2DChart*>(AChart);
  if (!chart || !DataRow() || chart->AxisX()->Points()->Count() == 0)
    return {};
  // The value of X point 0 is the running offset: the chart clears it at the start of a pass, and
  // each horizontal bar row adds its sum.
  TsxChartAxisPoint* origin = chart->AxisX()->Points()->GetPoints(0);
  const double s = origin->Value();
  const double a = DataRow()->FactValues()->Sum();
  const double xMplyr = chart->X_MPLYR();
  const int left = ARect.left();
  // The bar runs from the left edge over offset plus sum, and its top moves down by the offset,
  // both scaled by X_MPLYR. Example: offset 10, sum 5 and scale 2 give right = left + 30 and top =
  // ARect.top + 20, with bottom 100 below top.
  const int right = ARect.left() + sxFloatRoutines::RoundToInteger((s + a) * xMplyr);
  const int top = ARect.top() + sxFloatRoutines::RoundToInteger(s * xMplyr);
  const int bottom = top + sxFloatRoutines::RoundToInteger(FBarWidth);
  // normalized() turns a negative sum, which ends left of the start, into a rectangle with a
  // positive width.
  const QRect bar = sxChartRect::FromEdges(left, top, right, bottom).normalized();

  const TColor color = DataRow()->RowColor();
  const TColor edge = ScaleColor(color, 0.8);
  ACanvas.save();
  TsxGradient::GradientFillRect(ACanvas, color, edge, bar, false);
  ACanvas.setPen(QPen(sxColor::ToQColor(edge), 1));
  ACanvas.setBrush(Qt::NoBrush);
  // Only the top and right edges get the darker line. The right line is one pixel in, because the
  // rectangle stops before its right edge.
  ACanvas.drawLine(left, top, right - 1, top);
  ACanvas.drawLine(right - 1, top, right - 1, bottom - 1);
  ACanvas.restore();

  // The bar's rectangle becomes the only drawn area and replaces any earlier ones.
  DrawnAreas() = {TsxPolygon{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  // Storing the new end lets the next horizontal bar row of the pass start where this one stops.
  origin->SetValue(s + a);
  return {};
}
