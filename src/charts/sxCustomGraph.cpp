#include "charts/sxCustomGraph.h"

#include "charts/sxChartDataRows.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridDrawSamplesHolder.h"

std::unique_ptr<TsxCustomGraph> TsxCustomGraph::CreateGraph(TsxGraphType AGraphType, TsxCustomDataRow* ADataRow)
{
  std::unique_ptr<TsxCustomGraph> graph;
  switch (AGraphType) {
  case TsxGraphType::gphLineGraph:
    graph = std::make_unique<TsxLineGraph>();
    break;
  case TsxGraphType::gphBarGraph:
    graph = std::make_unique<TsxBarGraph>();
    break;
  case TsxGraphType::gphHorzBarGraph:
    graph = std::make_unique<TsxHorzBarGraph>();
    break;
  case TsxGraphType::gphAreaGraph:
    graph = std::make_unique<TsxAreaGraph>();
    break;
  case TsxGraphType::gphPieGraph:
    graph = std::make_unique<TsxPieGraph>();
    break;
  case TsxGraphType::gphPyramidGraph:
    graph = std::make_unique<TsxPyramidGraph>();
    break;
  case TsxGraphType::gphGanttGraph:
    graph = std::make_unique<TsxGanttGraph>();
    break;
  default:
    sxNotificator::Error(QStringLiteral("unknown graph type"));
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
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = APolygon[i].x();
    const double yi = APolygon[i].y();
    const double xj = APolygon[j].x();
    const double yj = APolygon[j].y();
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
  if (FDataRow->UseRollupValues())
    return values->GetRollUpValues(AIndex);
  return values->GetValues(AIndex)->Value();
}

QPen TsxCustomGraph::GraphBorderStyle() const
{
  const TColor rowColor = FDataRow ? FDataRow->RowColor() : clBlack;
  QPen pen(sxColor::ToQColor(DefaultShadowColor(rowColor)));
  pen.setWidth(1);
  pen.setStyle(Qt::SolidLine);
  return pen;
}

TsxPolygon TsxCustomGraph::GetDrawnAreas(int AIndex) const
{
  if (AIndex < 0 || AIndex >= DrawnAreasCount())
    sxListIndexError(AIndex);
  return FDrawnAreas[static_cast<size_t>(AIndex)];
}

int TsxCustomGraph::GetDrawnAreaIndexForPoint(QPoint APoint) const
{
  for (int i = DrawnAreasCount() - 1; i >= 0; --i)
    if (IsPointInPolygon(FDrawnAreas[static_cast<size_t>(i)], APoint))
      return i;
  return -1;
}

void TsxBarGraph::SetDrawPlanAsSeparateDataRow(bool AValue)
{
  if (AValue == FDrawPlanAsSeparateDataRow)
    return;
  FDrawPlanAsSeparateDataRow = AValue;
  SettingsChanged();
}

double TsxAreaGraph::GetPointValue(int AIndex, bool AIsPlan) const
{
  if (!DataRow() || AIndex < 0 || AIndex >= DataRow()->GetValues(AIsPlan)->Count())
    return 0;
  return TsxCustomGraph::GetPointValue(AIndex, AIsPlan);
}
