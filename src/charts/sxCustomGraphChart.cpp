/*
 * Keeps the two axes of a graph chart in step with its data rows. A change of the X axis resets
 * the X range and resizes every row's value list, while Y points are added or removed as values
 * enter or leave the rows. FitAxisYMaximum turns the row maxima, and for charts that allow
 * negatives the drawn extremes, into the Y range. The chart owns both axes and wires each one's
 * change event to AxisChanged, so an adopted axis must be wired again. DrawGraphsOfType runs the
 * graphs of one type in row order and records the painted extent.
 */
#include "charts/sxCustomGraphChart.h"

#include "core/sxDisplaySettingsController.h"

#include <algorithm>

namespace {

// Headroom above the largest value.
constexpr double AxisYHeadroom = 1.05;
// Margin added to the drawn extent.
constexpr int PaintedMargin = 32;

} // namespace

TsxCustomGraphChart::TsxCustomGraphChart(QWidget* AParent)
  : TsxCustomChart(AParent),
    FAxisX(std::make_unique<TsxChartAxis>(this)),
    FAxisY(std::make_unique<TsxChartAxis>(this))
{
  WireAxis(FAxisX.get());
  WireAxis(FAxisY.get());
}

TsxCustomGraphChart::~TsxCustomGraphChart()
{
  FAxisY.reset();
  FAxisX.reset();
}

void TsxCustomGraphChart::WireAxis(TsxChartAxis* AAxis)
{
  // The callback captures this, so every axis the chart adopts is wired again.
  AAxis->OnChanged = [this](TsxObject* ASender) { AxisChanged(ASender); };
}

void TsxCustomGraphChart::SetAxisX(std::unique_ptr<TsxChartAxis> AValue)
{
  // A null axis or the current one is ignored. A new axis replaces and frees the old one, is
  // wired, and runs AxisChanged as if it had changed.
  if (!AValue || AValue.get() == FAxisX.get())
    return;
  FAxisX = std::move(AValue);
  WireAxis(FAxisX.get());
  AxisChanged(FAxisX.get());
}

void TsxCustomGraphChart::SetAxisY(std::unique_ptr<TsxChartAxis> AValue)
{
  if (!AValue || AValue.get() == FAxisY.get())
    return;
  FAxisY = std::move(AValue);
  WireAxis(FAxisY.get());
  AxisChanged(FAxisY.get());
}

void TsxCustomGraphChart::ResetAxisPointValues(TsxChartAxis* AAxis)
{
  // The guard groups all the resets into one update of the axis.
  TsxUpdateGuard update(*AAxis);
  TsxChartAxisPoints* points = AAxis->Points();
  for (int i = points->Count() - 1; i >= 0; --i)
    points->GetPoints(i)->SetValue(0);
}

void TsxCustomGraphChart::AxisChanged(TsxObject* ASender)
{
  // Example: 9 X points give the X range 0..8 and 4 values per row. A change of the Y axis only
  // repaints.
  if (FAxisX && ASender == FAxisX.get()) {
    const int count = FAxisX->Points()->Count();
    FAxisX->SetMinValue(0);
    FAxisX->SetMaxValue(count - 1);
    DataRows()->SetRowValuesCount(count / 2);
  }
  Changed();
}

void TsxCustomGraphChart::Clear()
{
  FAxisX->Points()->Clear();
  FAxisY->Points()->Clear();
  // Both axes return to the range 0..1 before the base clear runs.
  for (TsxChartAxis* axis : {FAxisX.get(), FAxisY.get()}) {
    axis->SetMinValue(0);
    axis->SetMaxValue(1.0);
  }
  TsxCustomChart::Clear();
  // SetupDataRows runs last, so a chart type rebuilds its fixed rows and X points on the emptied
  // state.
  SetupDataRows();
}

void TsxCustomGraphChart::ShowPlanChanged()
{
  TsxCustomChart::ShowPlanChanged();
  // During an update of the chart the Y points are left as they are.
  if (!IsUpdated())
    UpdateAxisYPoints();
}

void TsxCustomGraphChart::UpdateAxisYPoint(double APointValue, bool ANoCheckMax)
{
  TsxChartAxisPoints* points = FAxisY->Points();
  // A value that any fact or plan holds keeps or gains its point, labelled in the display
  // settings' format, and IndexOfValue keeps it from being added twice. A value that no row holds
  // loses its point.
  if (DataRows()->ValueExists(false, APointValue) || DataRows()->ValueExists(true, APointValue)) {
    if (points->IndexOfValue(APointValue) < 0)
      points->Add(TsxDisplaySettingsController::FormatValue(DisplaySettings(), APointValue), APointValue);
  } else {
    const int index = points->IndexOfValue(APointValue);
    if (index >= 0)
      points->Delete(index);
  }
  if (!ANoCheckMax)
    FitAxisYMaximum();
}

void TsxCustomGraphChart::UpdateAxisYPoints(int ADataRowIndex)
{
  {
    // The inner scope closes the guard before FitAxisYMaximum, so the points are updated with
    // ANoCheckMax and the fit runs only once, at the end.
    TsxUpdateGuard update(*FAxisY);
    TsxChartDataRow* row = DataRows()->GetDataRows(ADataRowIndex);
    TsxRealValuesCollection* facts = row->FactValues();
    TsxRealValuesCollection* plans = row->PlanValues();
    // Runs over the longer of the two lists; each index updates whichever of fact and plan exists
    // there.
    for (int i = std::max(facts->Count(), plans->Count()) - 1; i >= 0; --i) {
      if (i < facts->Count())
        UpdateAxisYPoint(facts->GetValues(i)->Value(), true);
      if (i < plans->Count())
        UpdateAxisYPoint(plans->GetValues(i)->Value(), true);
    }
  }
  FitAxisYMaximum();
}

void TsxCustomGraphChart::UpdateAxisYPoints()
{
  TsxUpdateGuard update(*FAxisY);
  TsxChartAxisPoints* points = FAxisY->Points();
  for (int i = points->Count() - 1; i >= 0; --i)
    if (i < points->Count())
      UpdateAxisYPoint(points->GetPoints(i)->Value(), false);
}

void TsxCustomGraphChart::RebuildAxisYPoints()
{
  TsxUpdateGuard update(*FAxisY);
  // Only the rows' own values are visited, so this adds points but removes none whose value has
  // left every row.
  for (int i = DataRows()->Count() - 1; i >= 0; --i)
    UpdateAxisYPoints(i);
}

void TsxCustomGraphChart::FitAxisYMaximum()
{
  // Example: a largest fact of 40 and a largest plan of 60, with plans shown, give a maximum of
  // 63.
  double maximum = DataRows()->MaxValue(false);
  if (ShowPlan())
    maximum = std::max(maximum, DataRows()->MaxValue(true));
  // Only a chart that allows values below zero also looks at the drawn values, since a running sum
  // may rise above every single value.
  if (FAxisYBelowZero)
    maximum = std::max(maximum, HighestDrawnValue());
  FAxisY->SetMaxValue(maximum * AxisYHeadroom);
  if (!FAxisYBelowZero)
    return;
  // LowestDrawnValue is never above 0, so the minimum is 0 or 1.05 times the lowest drawn value.
  FAxisY->SetMinValue(LowestDrawnValue() * AxisYHeadroom);
}

double TsxCustomGraphChart::DrawnValueBeyondZero(bool AHighest) const
{
  // Starting from 0 keeps the highest at or above 0 and the lowest at or below 0.
  double result = 0;
  TsxChartDataRows* rows = DataRows();
  for (int r = 0; r < rows->Count(); ++r) {
    // Disabled rows draw nothing and are left out.
    if (!rows->GetDataRows(r)->Enabled())
      continue;
    for (const bool plan : {false, true}) {
      if (plan && !ShowPlan())
        continue;
      for (int i = rows->GetDataRows(r)->GetValues(plan)->Count() - 1; i >= 0; --i) {
        // GetDataRowValues gives the value the graph draws, which is the running sum for a rollup
        // row.
        const double value = rows->GetDataRowValues(r, i, plan);
        result = AHighest ? std::max(result, value) : std::min(result, value);
      }
    }
  }
  return result;
}

void TsxCustomGraphChart::SetAxisYBelowZero(bool AValue)
{
  if (AValue == FAxisYBelowZero)
    return;
  FAxisYBelowZero = AValue;
  // Turning the option off pins the minimum back to 0 before the maximum is fitted again.
  if (!AValue)
    FAxisY->SetMinValue(0);
  FitAxisYMaximum();
}

void TsxCustomGraphChart::DrawGraphsOfType(TsxGraphType AGraphType, QPainter& ACanvas, const QRect& ARect)
{
  int width = 0;
  int height = 0;
  for (int i = 0; i < DataRows()->Count(); ++i) {
    TsxChartDataRow* row = DataRows()->GetDataRows(i);
    // Rows without a graph, or with a graph of another type, are skipped; the others draw in row
    // order, so later rows paint over earlier ones.
    if (!row->Graph() || row->GraphType() != AGraphType)
      continue;
    const QRect drawn = row->Graph()->DrawGraph(this, ACanvas, ARect);
    width = std::max(width, drawn.width());
    height = std::max(height, drawn.height());
  }
  // The painted extent is the widest and tallest drawn rectangle plus PaintedMargin.
  SetPaintedWidth(width + PaintedMargin);
  SetPaintedHeight(height + PaintedMargin);
}

void TsxCustomGraphChart::AssignTo(TsxCustomChart& ADest) const
{
  // Axes are copied only between two different graph charts; the base part is copied in any case.
  if (auto* dest = dynamic_cast<TsxCustomGraphChart*>(&ADest); dest && dest != this) {
    FAxisX->AssignTo(*dest->FAxisX);
    FAxisY->AssignTo(*dest->FAxisY);
  }
  TsxCustomChart::AssignTo(ADest);
}
