#pragma once
// The graph of one chart row: draws the row into the chart's canvas and remembers the
// polygons it covered, so that the chart can tell which row lies under the mouse. The
// factory makes the graph of a graph type.

#include "core/sxObjectList.h"
#include "platform/sxColor.h"

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TsxCustomChart;
class TsxCustomDataRow;
class TsxDisplaySettingsController;

// Stored in files by value: keep the order.
enum class TsxGraphType : std::uint8_t
{
  gphUnknown,
  gphLineGraph,
  gphBarGraph,
  gphHorzBarGraph,
  gphAreaGraph,
  gphPieGraph,
  gphPyramidGraph,
  gphGanttGraph,
  gphRadarGraph,
  gphPieWithLedend
};

// The corners of a drawn area, in client pixels.
using TsxPolygon = std::vector<QPoint>;

// The charts measure rectangles by their edges: a rectangle runs from (left, top) up to,
// not including, (right, bottom).
namespace sxChartRect {
inline int Right(const QRect& ARect)
{
  return ARect.x() + ARect.width();
}
inline int Bottom(const QRect& ARect)
{
  return ARect.y() + ARect.height();
}
inline QRect FromEdges(int ALeft, int ATop, int ARight, int ABottom)
{
  return QRect(ALeft, ATop, ARight - ALeft, ABottom - ATop);
}
} // namespace sxChartRect

class TsxCustomGraph : public TsxObject
{
public:
  TsxCustomGraph() = default;
  ~TsxCustomGraph() override = default;
  TsxCustomGraph(const TsxCustomGraph&) = delete;
  TsxCustomGraph& operator=(const TsxCustomGraph&) = delete;

  // The graph of the type for the row. Types without a graph (unknown, radar, pie with
  // legend) raise "unknown graph type".
  static std::unique_ptr<TsxCustomGraph> CreateGraph(TsxGraphType AGraphType, TsxCustomDataRow* ADataRow);

  // Even-odd rule over the edges; an edge counts for the point's y in [y1, y2) and the
  // point toggles when it lies left of the crossing, so the left and top edges are inside
  // and the right and bottom edges outside.
  static bool IsPointInPolygon(const TsxPolygon& APolygon, QPoint APoint);

  TsxCustomDataRow* DataRow() const { return FDataRow; }
  // A different row runs DataRowChanged.
  void SetDataRow(TsxCustomDataRow* AValue);

  // The row's value at the index: its running sum when the row uses rollup values.
  virtual double GetPointValue(int AIndex, bool AIsPlan) const;
  // Draws the row on the chart's canvas inside ARect; the rectangle it covered, or an
  // empty one.
  virtual QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) = 0;

  // The border pen: one pixel, solid, in the shadow shade of the row colour.
  QPen GraphBorderStyle() const;

  int DrawnAreasCount() const { return static_cast<int>(FDrawnAreas.size()); }
  TsxPolygon GetDrawnAreas(int AIndex) const;
  // The last drawn polygon that holds the point; -1 when none does.
  int GetDrawnAreaIndexForPoint(QPoint APoint) const;
  bool IsPointInDrawnAreas(QPoint APoint) const { return GetDrawnAreaIndexForPoint(APoint) >= 0; }

protected:
  virtual void DataRowChanged() {}
  virtual void SettingsChanged() {}

  std::vector<TsxPolygon>& DrawnAreas() { return FDrawnAreas; }

private:
  TsxCustomDataRow* FDataRow = nullptr; // borrowed
  std::vector<TsxPolygon> FDrawnAreas;
};

// The base of the graphs of the 2D and related charts; draws nothing by itself.
class TsxCustom2DGraph : public TsxCustomGraph
{
public:
  QRect DrawGraph(TsxCustomChart*, QPainter&, const QRect&) override { return QRect(); }
};

// The fact values as a line through the fact slots of the periods, drawn as a band five
// pixels wide; each period's vertex stands in the middle of its fact slot.
class TsxLineGraph : public TsxCustom2DGraph
{
public:
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;
};

// Bars per period (sxBarGraph.cpp): the fact bar with the plan as a hatched bar beside it,
// or as a hatched part over or inside it. Further bar rows of one pass move one step right.
class TsxBarGraph : public TsxCustom2DGraph
{
public:
  double BarWidth() const { return FBarWidth; }
  bool DrawPlanAsSeparateDataRow() const { return FDrawPlanAsSeparateDataRow; }
  void SetDrawPlanAsSeparateDataRow(bool AValue);
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;

private:
  // One bar from ABottomValue up to ATopValue; its rectangle (left, top, right, bottom
  // edges, the top above the bottom for values above 0).
  QRect DrawBar(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& APlot, double ALeft, double AWidth,
                double ATopValue, double ABottomValue, bool AIsPlan);

  double FBarWidth = 1.0;
  bool FDrawPlanAsSeparateDataRow = false;
};

// One bar across the plot, continuing where the previous row of the pass ended.
class TsxHorzBarGraph : public TsxCustom2DGraph
{
public:
  double BarWidth() const { return FBarWidth; }
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;

private:
  double FBarWidth = 100.0;
};

// The running sums as a filled area piled on the areas drawn before it in the pass, with
// the plan as a hatched area above the fact line (sxBarGraph.cpp).
class TsxAreaGraph : public TsxCustom2DGraph
{
public:
  // 0 beyond the row's list: areas of rows with fewer values stop adding.
  double GetPointValue(int AIndex, bool AIsPlan) const override;
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;
};

// One slice of the pie chart's ring, continuing where the previous row ended
// (sxPieChart.cpp).
class TsxPieGraph : public TsxCustom2DGraph
{
public:
  double Radius() const { return FRadius; }
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;

private:
  // Fills the slice from value ABegin to AEnd and returns its polygon.
  TsxPolygon DrawSlice(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& APieRect, double ABegin, double AEnd,
                       TColor ABrushColor);

  double FRadius = 1.0;
};

// One horizontal slice of the pyramid, above the slices drawn before it (sxPieChart.cpp).
class TsxPyramidGraph : public TsxCustom2DGraph
{
public:
  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;
};

// One kind of account movement per row, as a rounded box with the signed amount at every
// date; the first row writes the dates above their boxes and the last row draws the arrows
// from date to date (sxGanttChart.cpp).
class TsxGanttGraph : public TsxCustom2DGraph
{
public:
  // The amount as the box shows it: the first four rows (money coming in) prefix "+" for a
  // value above 0 and "-" below 0, the other four the other way round; 0 has no sign.
  static QString ValueText(int ARowIndex, double AValue, const TsxDisplaySettingsController* ADisplaySettings);

  int ValueFontSize() const { return FValueFontSize; }
  int DateFontSize() const { return FDateFontSize; }
  TColor MainBrush() const { return FMainBrush; }
  TColor ArrowPenColor() const { return FArrowPenColor; }
  TColor BorderPen() const { return FBorderPen; }

  QRect DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect& ARect) override;

private:
  void DrawArrows(TsxCustomChart* AChart, QPainter& ACanvas, int AValueHeight);

  // set at the start of every drawing
  int FValueFontSize = 0;
  int FDateFontSize = 0;
  TColor FMainBrush = 0;
  TColor FArrowPenColor = 0;
  TColor FBorderPen = 0;
};
