/*
 * Hosts one chart as a child filling the diagram and replaces it with a chart of another kind on
 * request. The replacement takes the old chart's rows and controllers and keeps the same number of
 * open update brackets. The diagram's update brackets are forwarded to the chart. The chart's
 * painted extent becomes the scroll size, and scroll positions become the chart's draw offset.
 * Ctrl with the mouse wheel changes the chart's zoom when the scroll controller does not take the
 * wheel.
 */
#include "charts/sxCustomDiagram.h"

#include "core/sxNotificatorClass.h"

#include <QResizeEvent>

// --- scroll controller ---

TsxDiagramScrollController::TsxDiagramScrollController(TsxCustomDiagram* ADiagram)
  : TsxCustomControlScrollController(ADiagram),
    FDiagram(ADiagram)
{}

int TsxDiagramScrollController::GetScrollControlFullHeight() const
{
  // Only a Gantt chart scrolls over its painted extent. Every other type uses the base
  // controller's size.
  if (FDiagram->ChartType() == TsxChartType::chtGanttChart && FDiagram->Chart())
    return FDiagram->Chart()->PaintedHeight();
  return TsxCustomControlScrollController::GetScrollControlFullHeight();
}

int TsxDiagramScrollController::GetScrollControlFullWidth() const
{
  if (FDiagram->ChartType() == TsxChartType::chtGanttChart && FDiagram->Chart())
    return FDiagram->Chart()->PaintedWidth();
  return TsxCustomControlScrollController::GetScrollControlFullWidth();
}

// --- diagram ---

TsxCustomDiagram::TsxCustomDiagram(QWidget* AParent)
  : TsxWinGraphicControl(AParent),
    FUpdLocker(std::make_unique<TsxUpdLocker>()),
    FScrollController(std::make_unique<TsxDiagramScrollController>(this))
{
  // Positions turn into negative offsets: a horizontal position of 120 draws the chart at x = −120
  // and keeps its y offset.
  FScrollController->SetOnHorzPosChanged([this](QObject*) {
    if (FChart)
      FChart->SetDrawOffset(QPoint(-FScrollController->HorzPosition(), FChart->DrawOffset().y()));
  });
  FScrollController->SetOnVertPosChanged([this](QObject*) {
    if (FChart)
      FChart->SetDrawOffset(QPoint(FChart->DrawOffset().x(), -FScrollController->VertPosition()));
  });
  // Each begin and end is passed to the chart, so its bracket count follows the diagram's.
  FUpdLocker->OnBeginUpdate = [this] {
    if (FChart)
      FChart->BeginUpdate();
  };
  FUpdLocker->OnEndUpdate = [this] {
    if (FChart)
      FChart->EndUpdate();
  };
  FUpdLocker->OnAfterEndUpdate = [this] {
    if (OwnVisible() && parentWidget() && !IsLoadingOrDestroying())
      update();
  };
  // FChartType starts as chtUnknown, so this call builds the first chart.
  SetChartType(TsxChartType::cht2DChart);
}

TsxCustomDiagram::~TsxCustomDiagram()
{
  SetLoadingOrDestroying(true);
  // Handlers are cleared first so the teardown below cannot call back into the diagram.
  FUpdLocker->OnBeginUpdate = nullptr;
  FUpdLocker->OnEndUpdate = nullptr;
  FUpdLocker->OnAfterEndUpdate = nullptr;
  if (FChart) {
    FChart->SetDisplaySettings(nullptr);
    FChart->OnPaintedRectChanged = nullptr;
    FChart->setParent(nullptr);
    FChart.reset();
  }
  FScrollController->SetOnHorzPosChanged(nullptr);
  FScrollController->SetOnVertPosChanged(nullptr);
}

void TsxCustomDiagram::SetChartType(TsxChartType AValue)
{
  if (AValue == FChartType)
    return;
  std::unique_ptr<TsxCustomChart> chart = TsxCustomChart::CreateNew(nullptr, AValue);
  if (!chart)
    sxNotificator::Error(QStringLiteral("%1: no chart for the chart type %2")
                           .arg(QString::fromLatin1(className()))
                           .arg(static_cast<int>(AValue)));
  FChartType = AValue;
  chart->BeginUpdate();
  chart->setFont(font());
  // The new chart stays inside an update as long as the diagram (or the old chart) is.
  int updates = UpdateCount();
  if (FChart) {
    // Rows and controllers are copied before the old chart is freed.
    FChart->AssignTo(*chart);
    if (updates == 0 && FChart->IsUpdated())
      updates = 1;
    // The old chart's handler is cleared before it is freed, so its teardown cannot reach the
    // diagram.
    FChart->OnPaintedRectChanged = nullptr;
    FChart->setParent(nullptr);
    FChart.reset();
  }
  for (int i = 0; i < updates; ++i)
    chart->BeginUpdate();

  FChart = std::move(chart);
  // Painted-extent changes of the new chart reach the scroll size.
  FChart->OnPaintedRectChanged = [this](QObject*) { PaintedRectChanged(); };
  FChart->SetDisplaySettings(FDisplaySettings);
  FChart->setParent(this);
  FChart->setGeometry(rect());
  FChart->SetNeedRepaint(true);
  FChart->show();
  // This ends the bracket opened at creation, leaving the count computed above.
  FChart->EndUpdate();
}

void TsxCustomDiagram::PaintedRectChanged()
{
  // The scroll size follows the chart's painted extent. The scrollers are refreshed only outside
  // updates.
  FScrollWidth = FChart->PaintedWidth();
  FScrollHeight = FChart->PaintedHeight();
  if (!IsUpdated())
    FScrollController->UpdateScrollers();
}

void TsxCustomDiagram::SetDetailMode(bool AValue)
{
  if (AValue == FDetailMode)
    return;
  FDetailMode = AValue;
  if (FChart)
    FChart->SetNeedRepaint(true);
}

void TsxCustomDiagram::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  FDisplaySettings = AValue;
  if (FChart)
    FChart->SetDisplaySettings(AValue);
}

void TsxCustomDiagram::Clear()
{
  if (FChart)
    FChart->Clear();
}

void TsxCustomDiagram::WheelRoll(QObject*, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                                 bool& AHandled)
{
  AHandled = FScrollController->Wheel(AShift, AWheelDelta, AMousePos);
  if (!AHandled && AShift.testFlag(Qt::ControlModifier) && FChart) {
    // A wheel delta of 120 raises the zoom by 0.12, and −120 lowers it by as much.
    FChart->SetZoom(FChart->Zoom() + AWheelDelta / 1000.0);
    AHandled = true;
  }
}

void TsxCustomDiagram::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  // The chart keeps filling the diagram, and the scrollers are refreshed for the new size.
  if (FChart)
    FChart->setGeometry(rect());
  FScrollController->UpdateScrollers();
}
