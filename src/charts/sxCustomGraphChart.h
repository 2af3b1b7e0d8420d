#pragma once
// The chart with two axes and one graph per data row. It keeps the X axis in step with the
// number of values per row (two X points per value index), keeps the Y points equal to the
// distinct values the rows hold, gives the Y axis 5 % headroom over the largest value, and
// offers the per-type drawing loop of the chart types.

#include "charts/sxChartAxis.h"
#include "charts/sxCustomChart.h"

#include <memory>

class TsxCustomGraphChart : public TsxCustomChart
{
public:
  explicit TsxCustomGraphChart(QWidget* AParent = nullptr);
  ~TsxCustomGraphChart() override;
  const char* className() const override { return "TsxCustomGraphChart"; }

  TsxChartAxis* AxisX() const { return FAxisX.get(); }
  TsxChartAxis* AxisY() const { return FAxisY.get(); }
  // A different axis replaces (and frees) the current one.
  void SetAxisX(std::unique_ptr<TsxChartAxis> AValue);
  void SetAxisY(std::unique_ptr<TsxChartAxis> AValue);
  // Pixels per unit on each axis, set by the drawing (the pie keeps radians per unit in X).
  double X_MPLYR() const { return FXMultiplyer; }
  double Y_MPLYR() const { return FYMultiplyer; }
  void SetX_MPLYR(double AValue) { FXMultiplyer = AValue; }
  void SetY_MPLYR(double AValue) { FYMultiplyer = AValue; }

  // Every point of the axis gets value 0, in one update of the axis. Graphs use the X
  // points' values as running offsets, so each drawing pass starts by clearing them.
  virtual void ResetAxisPointValues(TsxChartAxis* AAxis);
  virtual void DrawGraphs(QPainter&, const QRect&) {}
  // The X axis spans its points and every row gets one value per two X points; any axis
  // change repaints.
  virtual void AxisChanged(TsxObject* ASender);
  // Builds the fixed rows and X points of a chart type; nothing here.
  virtual void SetupDataRows() {}
  // A Y point stands for the value while some row holds it (fact or plan), else goes;
  // then, unless ANoCheckMax, the Y maximum is fitted.
  virtual void UpdateAxisYPoint(double APointValue, bool ANoCheckMax);

  // Empties both axes (extent 0..1), the rows, the offset and the painted extent, then
  // sets the rows up again.
  void Clear() override;
  void RecreateDataRows() { SetupDataRows(); }
  // Takes the flag from the plan controller and, outside updates, refreshes the Y points.
  void ShowPlanChanged() override;

  // The Y points of one row's values, then the maximum fitted.
  void UpdateAxisYPoints(int ADataRowIndex);
  // Every Y point checked against the data: points whose value left the data go.
  void UpdateAxisYPoints();
  void RebuildAxisYPoints();
  // The Y maximum: 1.05 times the largest fact value, or plan value while plans show. A chart
  // whose values may fall below zero fits its minimum the same way (0 while none does), and
  // its maximum holds the highest running sum too.
  void FitAxisYMaximum();
  bool AxisYBelowZero() const { return FAxisYBelowZero; }
  // The lowest value the graphs draw (running sums where a row rolls its values up), facts,
  // and plans while they show; 0 when none is below zero.
  double LowestDrawnValue() const { return DrawnValueBeyondZero(false); }
  // The highest value the graphs draw the same way; 0 when none is above zero. A running sum
  // may rise above every single value.
  double HighestDrawnValue() const { return DrawnValueBeyondZero(true); }
  void SetAxisYBelowZero(bool AValue);
  // Draws the rows of one graph type, first to last; the painted extent becomes the
  // widest and tallest drawn rectangle plus 32.
  void DrawGraphsOfType(TsxGraphType AGraphType, QPainter& ACanvas, const QRect& ARect);
  // The X point whose slot holds the client point's X; -1 when none.
  int XPointAt(QPoint APoint) const { return FAxisX->Points()->IndexOfPoint(APoint.x()); }

  void AssignTo(TsxCustomChart& ADest) const override;

private:
  void WireAxis(TsxChartAxis* AAxis);

  double DrawnValueBeyondZero(bool AHighest) const;

  std::unique_ptr<TsxChartAxis> FAxisX;
  std::unique_ptr<TsxChartAxis> FAxisY;
  bool FAxisYBelowZero = false;
  double FXMultiplyer = 0;
  double FYMultiplyer = 0;
};
