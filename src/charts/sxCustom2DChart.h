#pragma once
// The chart of line, bar, horizontal bar and area graphs over an X axis of labelled slots
// and a Y axis of value bands. Its X axis comes in pairs of points per value index: the
// even point of a pair is the plan slot, the odd point the fact slot of one period. Points
// 0 and 1 are the header pair and are not drawn, but the fixed size of point 1 sets the
// left margin, so that a host can align the plot with a column of its own.

#include "charts/sxCustomGraphChart.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class TsxCustom2DChart : public TsxCustomGraphChart
{
public:
  explicit TsxCustom2DChart(QWidget* AParent = nullptr);
  const char* className() const override { return "TsxCustom2DChart"; }

  // The X point under the mouse; -1 when none. A different index prepares the hint again
  // and repaints.
  int HighlightedAxisXPointIndex() const { return FHighlightedAxisXPointIndex; }
  void SetHighlightedAxisXPointIndex(int AValue);

  // The plot inside the chart rectangle: the left margin is the fixed size of X point 1
  // when it has one, else 61 pixels; 10 pixels below stay for the X labels.
  QRect PlotRect(const QRect& AChartRect) const;

  // The step between the Y bands for the rounded maximum AMax (1000 stands for an empty
  // chart), AYMultiplier pixels per unit and labels ATextHeight pixels high: about a tenth
  // of the maximum, coarser while its bands would be lower than the labels, rounded up to
  // a multiple of 50 or 500 when large.
  static std::int64_t AxisYStep(std::int64_t AMax, double AYMultiplier, int ATextHeight);

  void ClearHighlight() override;
  // Plan slots take space only while plans are shown.
  void ShowPlanChanged() override;
  // With a highlighted X point: the row, the period, and its plan against its fact.
  void GetDataRowHint(int ARowIndex, QString& AText) override;
  // Areas, then bars, horizontal bars and lines, each type from a cleared set of offsets.
  void DrawGraphs(QPainter& ACanvas, const QRect& APlotRect) override;

  // How much of the chart shows, from its left edge, in a host that makes it wider than the
  // room it gives (a data diagram as wide as its grid); 0 when all of it shows. The Y labels
  // of the right-hand side stand at the right edge of what shows.
  int ShownWidth() const { return FShownWidth; }
  void SetShownWidth(int AValue);

  // A Y-axis label as the last paint drew it: its text and the rectangle its text covers,
  // in the chart's own coordinates.
  struct TsxAxisLabel
  {
    QString Text;
    QRect Rect;
  };
  const std::vector<TsxAxisLabel>& PaintedAxisLabels() const { return FAxisLabels; }

protected:
  virtual void DrawAxisText(QPainter& ACanvas, QPoint APoint, const QString& AText);
  virtual void DrawAxisTextInChartFont(QPainter& ACanvas, QPoint APoint, const QString& AText);
  virtual void DrawAxisX(QPainter& ACanvas, const QRect& AChartRect, const QRect& APlotRect);
  // The bands and ticks of the Y axis; its labels are placed (inside the part of the chart
  // that shows, left and right) and drawn by DrawAxisYLabels.
  virtual void DrawAxisY(QPainter& ACanvas, const QRect& AChartRect, const QRect& APlotRect);
  // The Y labels DrawAxisY placed, drawn over the graphs: a bar under a label never hides it.
  void DrawAxisYLabels(QPainter& ACanvas);

  void DrawChart(QPainter& ACanvas) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;

  // The height of a line of text in the canvas's font.
  int TextHeight(QPainter& ACanvas) const;

private:
  int FHighlightedAxisXPointIndex = -1;
  int FShownWidth = 0;
  std::vector<TsxAxisLabel> FAxisLabels;
};
