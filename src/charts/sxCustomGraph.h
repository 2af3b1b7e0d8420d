#pragma once
// The graph of one chart row: draws the row into the chart's canvas and remembers the
// polygons it covered, so that the chart can tell which row lies under the mouse. The
// factory makes the graph of a graph type.

#include "core/sxObjectList.h"

#include <QPen>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TsxCustomChart;
class TsxCustomDataRow;

// Stored in files by value: keep the order.
enum class TsxGraphType : std::uint8_t {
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

class TsxLineGraph : public TsxCustom2DGraph
{
};

class TsxBarGraph : public TsxCustom2DGraph
{
public:
  double BarWidth() const { return FBarWidth; }
  bool DrawPlanAsSeparateDataRow() const { return FDrawPlanAsSeparateDataRow; }
  void SetDrawPlanAsSeparateDataRow(bool AValue);

private:
  double FBarWidth = 1.0;
  bool FDrawPlanAsSeparateDataRow = false;
};

class TsxHorzBarGraph : public TsxCustom2DGraph
{
public:
  double BarWidth() const { return FBarWidth; }

private:
  double FBarWidth = 100.0;
};

class TsxAreaGraph : public TsxCustom2DGraph
{
public:
  // 0 beyond the row's list: areas of rows with fewer values stop adding.
  double GetPointValue(int AIndex, bool AIsPlan) const override;
};

class TsxPieGraph : public TsxCustom2DGraph
{
public:
  double Radius() const { return FRadius; }

private:
  double FRadius = 1.0;
};

class TsxPyramidGraph : public TsxCustom2DGraph
{
};

class TsxGanttGraph : public TsxCustom2DGraph
{
};
