// The graph base: the factory, the half-open polygon rule, drawn areas and point values.

#include "charts/sxChartDataRows.h"
#include "charts/sxCustomGraph.h"
#include "core/sxExceptions.h"
#include "grid/sxGridDrawSamplesHolder.h"

#include <gtest/gtest.h>

namespace {

// A graph whose drawn areas the test sets.
class TsxTestGraph : public TsxCustom2DGraph
{
public:
  // Exposes the protected drawn-area list so tests can place areas without drawing anything.
  void SetAreas(std::vector<TsxPolygon> AAreas) { DrawnAreas() = std::move(AAreas); }
};

// The four corners run clockwise from the top-left, each ASize pixels apart.
TsxPolygon Square(int ALeft, int ATop, int ASize)
{
  return {{ALeft, ATop}, {ALeft + ASize, ATop}, {ALeft + ASize, ATop + ASize}, {ALeft, ATop + ASize}};
}

} // namespace

TEST(CustomGraph, PolygonsHoldTheirLeftAndTopEdgesButNotTheirRightAndBottomEdges)
{
  const TsxPolygon square = Square(0, 0, 10);
  struct Case
  {
    QPoint Point;
    bool Inside;
  };
  // The left and top edges count as inside and the right and bottom edges do not: (0,0) and (9,9)
  // are in, while (10,5) and (5,10) are out.
  for (const Case& c :
       {Case{{5, 5}, true}, Case{{0, 5}, true}, Case{{5, 0}, true}, Case{{0, 0}, true}, Case{{10, 5}, false},
        Case{{5, 10}, false}, Case{{10, 10}, false}, Case{{-1, 5}, false}, Case{{9, 9}, true}})
    EXPECT_EQ(TsxCustomGraph::IsPointInPolygon(square, c.Point), c.Inside) << c.Point.x() << "," << c.Point.y();

  // The triangle lies below the diagonal from (0,0) to (10,10). (2,8) is below it and (8,2) is
  // above it.
  const TsxPolygon triangle{{0, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(TsxCustomGraph::IsPointInPolygon(triangle, {2, 8}));
  EXPECT_FALSE(TsxCustomGraph::IsPointInPolygon(triangle, {8, 2}));
  // A polygon with no vertices holds no point.
  EXPECT_FALSE(TsxCustomGraph::IsPointInPolygon({}, {0, 0}));
}

TEST(CustomGraph, TheLastDrawnAreaThatHoldsThePointWins)
{
  TsxTestGraph graph;
  // The first two squares overlap over 5..9. The third polygon has zero area and so holds nothing.
  graph.SetAreas({Square(0, 0, 10), Square(5, 5, 10), {{0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  EXPECT_EQ(graph.DrawnAreasCount(), 3);
  EXPECT_EQ(graph.GetDrawnAreaIndexForPoint({1, 1}), 0);
  // (7,7) lies in both squares, and the later one, index 1, is returned.
  EXPECT_EQ(graph.GetDrawnAreaIndexForPoint({7, 7}), 1);
  EXPECT_EQ(graph.GetDrawnAreaIndexForPoint({20, 20}), -1);
  // (12,12) lies only in the second square.
  EXPECT_TRUE(graph.IsPointInDrawnAreas({12, 12}));
  EXPECT_EQ(graph.GetDrawnAreas(1), Square(5, 5, 10));
  // Index 3 is past the three areas and throws EListError.
  EXPECT_THROW(graph.GetDrawnAreas(3), EListError);
}

TEST(CustomGraph, TheFactoryMakesTheGraphOfEachTypeAndRefusesTheOthers)
{
  TsxChartDataRows rows;
  TsxChartDataRow* row = rows.Add();
  struct Case
  {
    TsxGraphType Type;
    // A plain function pointer is enough because none of the lambdas capture anything.
    bool (*IsRightClass)(TsxCustomGraph*);
  };
  const Case cases[] = {
    {TsxGraphType::gphLineGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxLineGraph*>(G) != nullptr; }},
    {TsxGraphType::gphBarGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxBarGraph*>(G) != nullptr; }},
    {TsxGraphType::gphHorzBarGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxHorzBarGraph*>(G) != nullptr; }},
    {TsxGraphType::gphAreaGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxAreaGraph*>(G) != nullptr; }},
    {TsxGraphType::gphPieGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxPieGraph*>(G) != nullptr; }},
    {TsxGraphType::gphPyramidGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxPyramidGraph*>(G) != nullptr; }},
    {TsxGraphType::gphGanttGraph, [](TsxCustomGraph* G) { return dynamic_cast<TsxGanttGraph*>(G) != nullptr; }},
  };
  for (const Case& c : cases) {
    // The factory returns an owning pointer to a graph that keeps the row it was made for.
    auto graph = TsxCustomGraph::CreateGraph(c.Type, row);
    EXPECT_TRUE(c.IsRightClass(graph.get())) << static_cast<int>(c.Type);
    EXPECT_EQ(graph->DataRow(), row);
  }
  // None of these types has a graph, including the out-of-range value 42. Each one throws the same
  // message.
  for (TsxGraphType type : {TsxGraphType::gphUnknown, TsxGraphType::gphRadarGraph, TsxGraphType::gphPieWithLedend,
                            static_cast<TsxGraphType>(42)}) {
    try {
      TsxCustomGraph::CreateGraph(type, row);
      ADD_FAILURE() << "no exception for " << static_cast<int>(type);
    } catch (const EsxException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("unknown graph type"));
    }
  }
}

TEST(CustomGraph, PointValuesAreRunningSumsForRollupRowsAndAreasStopAtTheirLastValue)
{
  TsxChartDataRows rows;
  TsxChartDataRow* row = rows.Add();
  // Facts 2, 3 and -1, plus one plan value of 7.
  for (double v : {2.0, 3.0, -1.0})
    row->FactValues()->AddNew(v);
  row->PlanValues()->AddNew(7);
  // Without rollup the point value is the stored value. The second argument picks the plan values
  // instead of the facts.
  EXPECT_EQ(row->Graph()->GetPointValue(1, false), 3);
  EXPECT_EQ(row->Graph()->GetPointValue(0, true), 7);
  row->SetUseRollupValues(true);
  // With rollup the point values are the running sums 2, 5 and 4.
  EXPECT_EQ(row->Graph()->GetPointValue(1, false), 5);
  EXPECT_EQ(row->Graph()->GetPointValue(2, false), 4);

  row->SetGraphType(TsxGraphType::gphAreaGraph);
  EXPECT_EQ(row->Graph()->GetPointValue(2, false), 4);
  // For an area graph, index 3 lies past the last fact and gives 0 rather than repeating the last
  // sum. Plan index 1 likewise gives 0.
  EXPECT_EQ(row->Graph()->GetPointValue(3, false), 0);
  EXPECT_EQ(row->Graph()->GetPointValue(1, true), 0);
}

TEST(CustomGraph, TheBorderIsTheShadowOfTheRowColour)
{
  TsxChartDataRows rows;
  TsxChartDataRow* row = rows.Add();
  row->SetRowColor(0x4080C0);
  const QPen pen = row->Graph()->GraphBorderStyle();
  // The pen's colour is DefaultShadowColor of the row colour, with a width of 1 and a solid style.
  EXPECT_EQ(sxColor::FromQColor(pen.color()), DefaultShadowColor(0x4080C0));
  EXPECT_EQ(pen.width(), 1);
  EXPECT_EQ(pen.style(), Qt::SolidLine);
}
