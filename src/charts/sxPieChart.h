#pragma once
// The pie chart shows each row's share of the total of the fact values as a slice of a
// ring; the radar chart is the same chart under another type; the pyramid chart stacks the
// rows' totals as horizontal slices of a pyramid with rounded corners. The running total
// of a drawing pass lies in the value of X point 0, so these charts draw slices only when
// their host gave them an X point.

#include "charts/sxCustomGraphChart.h"

class TsxPieChart : public TsxCustomGraphChart
{
public:
  explicit TsxPieChart(QWidget* AParent = nullptr);
  ~TsxPieChart() override;
  const char* className() const override { return "TsxPieChart"; }

  // The sum of the pie rows' fact values at the last drawing.
  double TotalValue() const { return FTotalValue; }
  // The square that held the ring at the last drawing.
  QRect PieRect() const { return FPieRect; }

  // The row's share of the pie rows' total, in percent, after the base text.
  void GetDataRowHint(int ARowIndex, QString& AText) override;
  void DrawGraphs(QPainter& ACanvas, const QRect& ARect) override;
  // A single X point carries only the running total: the rows keep their values.
  void AxisChanged(TsxObject* ASender) override;

protected:
  void DrawChart(QPainter& ACanvas) override;

private:
  double FTotalValue = 0;
  QRect FPieRect;
};

class TsxRadarChart : public TsxPieChart
{
public:
  using TsxPieChart::TsxPieChart;
  const char* className() const override { return "TsxRadarChart"; }
};

class TsxPyramidChart : public TsxCustomGraphChart
{
public:
  explicit TsxPyramidChart(QWidget* AParent = nullptr);
  const char* className() const override { return "TsxPyramidChart"; }

  // The angle of the pyramid's sides: 80 degrees.
  static constexpr double PyramidAngle = 1.3962634015954636;

  // The sum of every row's fact values at the last drawing.
  double TotalValue() const { return FTotalValue; }

  void DrawGraphs(QPainter& ACanvas, const QRect& ARect) override;
  // A single X point carries only the running total: the rows keep their values.
  void AxisChanged(TsxObject* ASender) override;

protected:
  void DrawChart(QPainter& ACanvas) override;

private:
  double FTotalValue = 0;
};
