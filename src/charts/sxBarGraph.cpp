// The bar and area graphs of the 2D charts (declared with the other graphs in
// sxCustomGraph.h). Both work on an X axis of the header pair and one plan point (even
// index) and one fact point (odd index) per period, with the slots' coordinates set by the
// chart's X axis, and use the X points' values as the running offsets of a drawing pass.

#include "charts/sxChartDataRows.h"
#include "charts/sxCustom2DChart.h"
#include "charts/sxCustomGraph.h"
#include "charts/sxGradient.h"
#include "core/sxFloatRoutines.h"
#include "grid/sxGridDrawSamplesHolder.h"

#include <QPainter>

#include <cmath>

namespace {

// Plans are hatched in blue.
constexpr TColor PlanHatchColor = 0xFF0000;

int RoundToInteger(double AValue)
{
  return sxFloatRoutines::RoundToInteger(AValue);
}

// The value at the index, 0 where the row has none.
double ValueOrZero(const TsxCustomGraph& AGraph, int AIndex, bool APlan)
{
  const TsxCustomDataRow* row = AGraph.DataRow();
  if (!row || AIndex < 0 || AIndex >= row->GetValues(APlan)->Count())
    return 0;
  return AGraph.GetPointValue(AIndex, APlan);
}

TsxPolygon CornersOf(const QRect& ARect)
{
  const int right = sxChartRect::Right(ARect);
  const int bottom = sxChartRect::Bottom(ARect);
  return {{ARect.left(), ARect.top()}, {right, ARect.top()}, {right, bottom}, {ARect.left(), bottom}};
}

// The rectangle of a bar from ABottomValue up to ATopValue, normalised.
QRect BarRect(const TsxCustomGraphChart& AChart, const QRect& APlot, double ALeft, double AWidth, double ATopValue,
              double ABottomValue)
{
  const int plotBottom = sxChartRect::Bottom(APlot);
  const int left = RoundToInteger(ALeft);
  const int right = left + RoundToInteger(AWidth);
  const int top = plotBottom - RoundToInteger(ATopValue * AChart.Y_MPLYR());
  const int bottom = plotBottom - RoundToInteger(ABottomValue * AChart.Y_MPLYR()) + 1;
  return sxChartRect::FromEdges(left, top, right, bottom).normalized();
}

// The pixel row of a value.
int YOf(const TsxCustomGraphChart& AChart, const QRect& APlot, double AValue)
{
  return sxChartRect::Bottom(APlot) - RoundToInteger(AValue * AChart.Y_MPLYR());
}

// The width an X point's slot took at the last drawing.
int SlotWidth(const TsxCustomGraphChart& AChart, const TsxChartAxisPoint& APoint)
{
  return APoint.FixedSize() >= 1 ? APoint.FixedSize() : RoundToInteger(AChart.X_MPLYR());
}

} // namespace

// --- bar graph ---

void TsxBarGraph::SetDrawPlanAsSeparateDataRow(bool AValue)
{
  if (AValue == FDrawPlanAsSeparateDataRow)
    return;
  FDrawPlanAsSeparateDataRow = AValue;
  SettingsChanged();
}

QRect TsxBarGraph::DrawBar(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& APlot, double ALeft, double AWidth,
                           double ATopValue, double ABottomValue, bool AIsPlan)
{
  const auto& chart = static_cast<const TsxCustomGraphChart&>(*AChart);
  const QRect bar = BarRect(chart, APlot, ALeft, AWidth, ATopValue, ABottomValue);
  if (bar.isEmpty())
    return bar;
  const TColor color = DataRow()->RowColor();
  TColor brushColor = color;
  ACanvas.save();
  ACanvas.setPen(GraphBorderStyle());
  ACanvas.setBrush(sxColor::ToQColor(color));
  TsxGradient::GradientFillRect(ACanvas, color, ScaleColor(color, 0.8), bar, true);
  if (AIsPlan || DataRow()->DrawAsPlan()) {
    ACanvas.fillRect(bar, Qt::white);
    ACanvas.fillRect(bar, QBrush(sxColor::ToQColor(PlanHatchColor), Qt::BDiagPattern));
    brushColor = PlanHatchColor;
  }
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.setPen(QPen(sxColor::ToQColor(ScaleColor(brushColor, 0.8)), 1));
  const int right = sxChartRect::Right(bar) - 1;
  const int bottom = sxChartRect::Bottom(bar) - 1;
  ACanvas.drawLine(bar.left(), bottom, bar.left(), bar.top());
  ACanvas.drawLine(bar.left(), bar.top(), right, bar.top());
  ACanvas.restore();
  return bar;
}

QRect TsxBarGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  auto* chart = dynamic_cast<TsxCustom2DChart*>(AChart);
  if (!chart || !DataRow())
    return {};
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  int b = chart->DataRows()->CountOf(TsxGraphType::gphBarGraph);
  if (b == 0)
    return {};
  const int n = points->Count();
  if (FDrawPlanAsSeparateDataRow && n > 2 && points->GetPoints(2)->Enabled())
    ++b;
  const double xMplyr = chart->X_MPLYR();
  const double xRange = chart->AxisX()->MaxValue() - chart->AxisX()->MinValue();
  if (xRange * xMplyr == 0)
    return {};

  // The bar width in value units of the X axis, then the gap and the bar in pixels.
  FBarWidth = (sxChartRect::Right(ARect) - ARect.left()) / (xRange * xMplyr);
  const double g = FBarWidth * 0.1 * xMplyr;
  FBarWidth = (FBarWidth * xMplyr - 2 * g) / b;
  // A further bar row of the pass moves one bar width to the right.
  const double defaultStep = FBarWidth;

  std::vector<TsxPolygon>& areas = DrawnAreas();
  areas.assign(static_cast<size_t>(n), TsxPolygon());
  for (int h = 3; h < n; h += 2) {
    TsxChartAxisPoint* planPoint = points->GetPoints(h - 1);
    TsxChartAxisPoint* factPoint = points->GetPoints(h);
    const int k = h / 2;
    const double base = 0;
    double o = FBarWidth;
    double t = defaultStep;
    if (factPoint->FixedSize() >= 1) {
      const int slot = factPoint->FixedSize() + (planPoint->Enabled() ? planPoint->FixedSize() : 0);
      const double v = (slot - 2 * g) / b;
      o = v;
      t = v;
      if (b > 1) {
        // wider bars that overlap their neighbours
        o = 1.2 * v;
        t = 0.8 * o;
      }
    }
    double x0 = planPoint->Enabled() ? planPoint->Coordinate() : factPoint->Coordinate();
    const double offset = factPoint->Value();
    if (planPoint->Enabled() && FDrawPlanAsSeparateDataRow) {
      const QRect plan =
        DrawBar(AChart, ACanvas, ARect, x0 + g + offset, o, base + ValueOrZero(*this, k, true), base, true);
      areas[static_cast<size_t>(h - 1)] = CornersOf(plan);
      x0 += std::trunc(0.8 * t);
    }
    const double fact = ValueOrZero(*this, k, false);
    const QRect factBar = DrawBar(AChart, ACanvas, ARect, x0 + g + offset, o, base + fact, base, false);
    areas[static_cast<size_t>(h)] = CornersOf(factBar);

    if (!planPoint->Enabled()) {
      areas[static_cast<size_t>(h - 1)] = TsxPolygon(4, QPoint(-1, -1));
    } else if (!FDrawPlanAsSeparateDataRow) {
      // The plan over the fact bar: the hatched part above it, or a narrower hatched bar
      // inside it.
      const double plan = ValueOrZero(*this, k, true);
      const QColor hatchColor = sxColor::ToQColor(PlanHatchColor);
      ACanvas.save();
      QRect overlay;
      if (plan >= fact) {
        overlay = BarRect(*chart, ARect, x0 + g + offset, o, plan, fact);
        const QRect span = sxChartRect::FromEdges(overlay.left() + 1, overlay.top() + 1, sxChartRect::Right(overlay),
                                                  sxChartRect::Bottom(overlay) + 1);
        if (!span.isEmpty()) {
          ACanvas.fillRect(span, Qt::white);
          ACanvas.fillRect(span, QBrush(hatchColor, Qt::BDiagPattern));
          ACanvas.setPen(QPen(hatchColor, 1));
          ACanvas.setBrush(Qt::NoBrush);
          ACanvas.drawRect(span.adjusted(0, 0, -1, -1));
        }
      } else {
        overlay = BarRect(*chart, ARect, x0 + g + offset + RoundToInteger(0.1 * o), 0.8 * o, plan, 0);
        // Only the hatch lines: the fact bar shows between them.
        const QRect inner = overlay.adjusted(1, 1, -1, -1);
        if (!inner.isEmpty())
          ACanvas.fillRect(inner, QBrush(hatchColor, Qt::BDiagPattern));
      }
      ACanvas.restore();
      areas[static_cast<size_t>(h - 1)] = CornersOf(overlay);
    }
    factPoint->SetValue(factPoint->Value() + t);
  }
  return {};
}

// --- area graph ---

double TsxAreaGraph::GetPointValue(int AIndex, bool AIsPlan) const
{
  if (!DataRow() || AIndex < 0 || AIndex >= DataRow()->GetValues(AIsPlan)->Count())
    return 0;
  return TsxCustomGraph::GetPointValue(AIndex, AIsPlan);
}

QRect TsxAreaGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect)
{
  auto* chart = dynamic_cast<TsxCustom2DChart*>(AChart);
  std::vector<TsxPolygon>& areas = DrawnAreas();
  if (!chart || !DataRow()) {
    areas.clear();
    return {};
  }
  TsxChartAxisPoints* points = chart->AxisX()->Points();
  const int count = points->Count();
  const int n = count - 1;
  const int N = n / 2;
  const int q = N - 1;
  if (N < 1) {
    areas.clear();
    return {};
  }
  TsxPolygon plan(static_cast<size_t>(n + 1), QPoint(0, 0));
  TsxPolygon fact(static_cast<size_t>(n + 1), QPoint(0, 0));
  auto at = [](TsxPolygon& APolygon, int AVertex) -> QPoint& { return APolygon[static_cast<size_t>(AVertex)]; };

  // X: the upper edge at the start of each period, the lower edge back along the same places.
  for (int i = 0; i <= q; ++i) {
    TsxChartAxisPoint* planPoint = points->GetPoints(2 * i + 2);
    if (planPoint->Enabled()) {
      const int x = planPoint->Coordinate();
      for (TsxPolygon* polygon : {&plan, &fact}) {
        at(*polygon, i).setX(x);
        at(*polygon, n - i).setX(x);
      }
    } else if (2 * i + 3 < count) {
      const int x = points->GetPoints(2 * i + 3)->Coordinate();
      at(fact, i).setX(x);
      at(fact, n - i).setX(x);
    }
  }
  // The right end: the end of the last period's slots.
  int right = at(fact, q).x() + SlotWidth(*chart, *points->GetPoints(count - 1));
  const int lastPlan = (count - 1) % 2 == 0 ? count - 1 : count - 2;
  if (lastPlan != count - 1 && points->GetPoints(lastPlan)->Enabled() && chart->ShowPlan())
    right += SlotWidth(*chart, *points->GetPoints(lastPlan));
  for (TsxPolygon* polygon : {&plan, &fact}) {
    at(*polygon, N).setX(right);
    at(*polygon, N + 1).setX(right);
  }

  // Y: the lower edge on the stack so far, then the stack grows by this row and the upper
  // edge follows it. Plans stack on the even points, facts on the odd ones.
  for (const bool isPlan : {true, false}) {
    TsxPolygon& polygon = isPlan ? plan : fact;
    const int first = isPlan ? 0 : 1;
    int last = count - 1;
    if ((last - first) % 2 != 0)
      --last;
    int vertex = N + 1;
    for (int p = last; p >= first && vertex <= n; p -= 2) {
      TsxChartAxisPoint* point = points->GetPoints(p);
      if (point->Enabled())
        at(polygon, vertex++).setY(YOf(*chart, ARect, point->Value()));
    }
    vertex = 0;
    for (int p = first; p <= last && vertex <= N; p += 2) {
      TsxChartAxisPoint* point = points->GetPoints(p);
      if (!point->Enabled())
        continue;
      point->SetValue(point->Value() + GetPointValue(p / 2, isPlan));
      at(polygon, vertex++).setY(YOf(*chart, ARect, point->Value()));
    }
  }
  // The plan area spans from the fact line up to the plan line.
  for (int j = 0; j <= N; ++j)
    at(plan, n - j).setY(at(fact, j).y());

  const bool plansShown = chart->ShowPlan() && count > 2 && points->GetPoints(2)->Enabled();
  ACanvas.save();
  ACanvas.setPen(GraphBorderStyle());
  ACanvas.setBrush(sxColor::ToQColor(DataRow()->RowColor()));
  ACanvas.setBackgroundMode(Qt::OpaqueMode);
  if (at(fact, q).x() > at(fact, 0).x())
    ACanvas.drawPolygon(fact.data(), static_cast<int>(fact.size()));
  if (chart->ShowPlan()) {
    ACanvas.setBackgroundMode(Qt::TransparentMode);
    ACanvas.setBrush(QBrush(sxColor::ToQColor(PlanHatchColor), Qt::FDiagPattern));
    ACanvas.drawPolygon(plan.data(), static_cast<int>(plan.size()));
  }
  ACanvas.restore();
  // A plan area that is not shown cannot be hit.
  if (!plansShown)
    plan.assign(plan.size(), QPoint(-1, -1));
  areas = {plan, fact};
  return {};
}
