/*
 * Keeps a chart's drawing in a cache image that is redrawn only while a repaint is pending outside
 * update brackets, and copies it to the canvas on paint. Row changes, colour, offset, zoom, plan
 * and display-settings events all end in SetNeedRepaint. Mouse moves hit-test the drawn graphs to
 * pick the highlighted row. Each highlight change prepares a hint text and starts a delay timer
 * that shows it under the cursor. Controllers are held weakly, and the chart subscribes to and
 * unsubscribes from their named events as they are set.
 */
#include "charts/sxCustomChart.h"

#include "charts/sxCustom2DChart.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxGanttChart.h"
#include "charts/sxPieChart.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxIZoomControllerEventsPublisher.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridUtilClasses.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Event name the chart subscribes to on its display-settings controller.
const QString DisplaySettingsChangedEvent = QStringLiteral("DisplaySettingsChanged");
const QString CRLF = QStringLiteral("\r\n");

// Hit testing tries the graph types in this order; horizontal bars are never reported.
constexpr TsxGraphType HitTestOrder[] = {TsxGraphType::gphLineGraph,    TsxGraphType::gphBarGraph,
                                         TsxGraphType::gphAreaGraph,    TsxGraphType::gphPieGraph,
                                         TsxGraphType::gphPyramidGraph, TsxGraphType::gphGanttGraph};

// Wrap width of the hint text in pixels. The measured rectangle grows in height, not width, beyond
// it.
constexpr int HintMaxWidth = 500;
// Pixels between the cursor and the top of the shown hint.
constexpr int HintCursorOffset = 24;

} // namespace

TsxCustomChart::TsxCustomChart(QWidget* AParent)
  : TsxWinGraphicControl(AParent),
    FDataRows(std::make_unique<TsxChartDataRows>()),
    FUpdLocker(std::make_unique<TsxUpdLocker>())
{
  // Mouse tracking makes mouseMoveEvent fire without a pressed button, which the row highlight
  // needs.
  setMouseTracking(true);
  FUpdLocker->OnAfterEndUpdate = [this] { AfterEndUpdate(); };
  FDataRows->OnRowValuesChanged = [this](TsxChartDataRows* ASender, int ARow) { RowValuesChanged(ASender, ARow); };
  FDataRows->OnRowGraphicsChanged = [this](TsxChartDataRows* ASender, int ARow) { RowGraphicsChanged(ASender, ARow); };
  FDataRows->OnChanged = [this](TsxObject*) { SetNeedRepaint(true); };

  // The hint is a parentless tool-tip window, so it floats above other windows at global
  // coordinates. It takes the tool-tip colours and a font two points larger.
  FDataRowHint = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
  FDataRowHint->setAutoFillBackground(true);
  QPalette palette = FDataRowHint->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
  FDataRowHint->setPalette(palette);
  QFont font = FDataRowHint->font();
  font.setPointSizeF(font.pointSizeF() + 2);
  FDataRowHint->setFont(font);
  FDataRowHint->setWordWrap(true);
  FDataRowHint->setMargin(2);
  // Both timers are children of the label, and the label is the context of their connections, so
  // resetting the label in the destructor also stops their callbacks. The show timer delays the
  // hint by 700 ms after a highlight change.
  FHintTimer = new QTimer(FDataRowHint.get());
  FHintTimer->setInterval(3000);
  QObject::connect(FHintTimer, &QTimer::timeout, FDataRowHint.get(), [this] { HideHint(); });
  FHintShowTimer = new QTimer(FDataRowHint.get());
  FHintShowTimer->setInterval(700);
  QObject::connect(FHintShowTimer, &QTimer::timeout, FDataRowHint.get(), [this] { ShowHint(); });
}

std::unique_ptr<TsxCustomChart> TsxCustomChart::CreateNew(QWidget* AParent, TsxChartType AChartType)
{
  // chtUnknown and chtMapChart fall to the default and give null.
  switch (AChartType) {
  case TsxChartType::chtPieChart: return std::make_unique<TsxPieChart>(AParent);
  case TsxChartType::cht2DChart: return std::make_unique<TsxCustom2DChart>(AParent);
  case TsxChartType::chtPyramidChart: return std::make_unique<TsxPyramidChart>(AParent);
  case TsxChartType::chtBurndownChart: return std::make_unique<TsxBurndownChart>(AParent);
  case TsxChartType::cht2DPeriodicChart: return std::make_unique<TsxCustom2DPeriodicChart>(AParent);
  case TsxChartType::chtRadarChart: return std::make_unique<TsxRadarChart>(AParent);
  case TsxChartType::chtGanttChart: return std::make_unique<TsxGanttChart>(AParent);
  default: return nullptr;
  }
}

TsxCustomChart::~TsxCustomChart()
{
  // Set first so that a Paint reached during teardown returns at once.
  SetLoadingOrDestroying(true);
  FDataRowHint.reset();
  // The row handlers are cleared before the rows are freed, so freeing them cannot call back into
  // this chart.
  FDataRows->OnChanged = nullptr;
  FDataRows->OnRowValuesChanged = nullptr;
  FDataRows->OnRowGraphicsChanged = nullptr;
  FDataRows.reset();
  FUpdLocker->OnAfterEndUpdate = nullptr;
  // Detaching also ends the subscriptions.
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  if (FDisplaySettings)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FDisplaySettings);
}

// --- painting ---

void TsxCustomChart::Paint()
{
  if (IsLoadingOrDestroying())
    return;
  try {
    // Inside an update bracket, or with nothing pending, the old cache is copied as is.
    if (FNeedRepaint && !IsUpdated()) {
      QSize cacheSize = size();
      // The cache is limited to the parent's size. A chart of 800×600 in a 500×700 parent gets a
      // 500×600 cache.
      if (QWidget* parent = parentWidget())
        cacheSize = cacheSize.boundedTo(parent->size());
      // An empty size draws nothing and leaves the repaint pending for the next paint.
      if (!cacheSize.isEmpty()) {
        // The image is reallocated only when its size changes, then filled with the chart colour
        // before drawing.
        if (FCacheImage.size() != cacheSize)
          FCacheImage = QImage(cacheSize, QImage::Format_RGB32);
        FCacheImage.fill(sxColor::ToQColor(FColor));
        QPainter painter(&FCacheImage);
        DrawChart(painter);
        painter.end();
        FNeedRepaint = false;
      }
    }
    // Canvas() can be null, and then nothing is copied.
    if (QPainter* canvas = Canvas())
      canvas->drawImage(0, 0, FCacheImage);
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxPaintError>(QString::fromLatin1(className()) + QStringLiteral(": ") +
                                        sxExceptionMessage(E));
  }
}

void TsxCustomChart::SetNeedRepaint(bool AValue)
{
  if (AValue == FNeedRepaint)
    return;
  FNeedRepaint = AValue;
  // Inside an update the paint request is left to AfterEndUpdate.
  if (AValue && !IsUpdated() && parentWidget())
    update();
}

void TsxCustomChart::SetColor(TColor AValue)
{
  if (AValue == FColor)
    return;
  FColor = AValue;
  Changed();
}

void TsxCustomChart::SetDrawOffset(QPoint AValue)
{
  if (AValue == FDrawOffset)
    return;
  FDrawOffset = AValue;
  SetNeedRepaint(true);
}

void TsxCustomChart::SetPaintedWidth(int AValue)
{
  if (AValue == FPaintedWidth)
    return;
  FPaintedWidth = AValue;
  PaintedRectChanged();
}

void TsxCustomChart::SetPaintedHeight(int AValue)
{
  if (AValue == FPaintedHeight)
    return;
  FPaintedHeight = AValue;
  PaintedRectChanged();
}

// The extent only grows: a width of 300 with ARight 250 stays 300. No PaintedRectChanged follows,
// so hosts are not told.
void TsxCustomChart::GrowPaintedExtent(int ARight, int ABottom)
{
  FPaintedWidth = std::max(FPaintedWidth, ARight);
  FPaintedHeight = std::max(FPaintedHeight, ABottom);
}

void TsxCustomChart::PaintedRectChanged()
{
  // A cache that differs from the new extent is redrawn.
  if (FCacheImage.width() != FPaintedWidth || FCacheImage.height() != FPaintedHeight)
    SetNeedRepaint(true);
  if (OnPaintedRectChanged)
    OnPaintedRectChanged(this);
}

void TsxCustomChart::AfterEndUpdate()
{
  // The paint is asked for, not done here: an update may end inside another control's paint
  // (a grid laid out while it paints), and painting the chart from there ends the window's
  // painting.
  if (FNeedRepaint && OwnVisible() && parentWidget())
    update();
}

void TsxCustomChart::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  SetNeedRepaint(true);
}

void TsxCustomChart::mouseMoveEvent(QMouseEvent* AEvent)
{
  TsxWinGraphicControl::mouseMoveEvent(AEvent);
  // With no rows there is nothing to hit-test, and the highlight is left as it is.
  if (FDataRows && FDataRows->Count() > 0)
    SetHighlightDataRowIndex(DataRowIndexAtPoint(AEvent->position().toPoint()));
}

void TsxCustomChart::leaveEvent(QEvent* AEvent)
{
  TsxWinGraphicControl::leaveEvent(AEvent);
  ClearHighlight();
}

// --- rows ---

void TsxCustomChart::SetHighlightDataRowIndex(int AValue)
{
  // The same index does nothing, so moving within one row does not restart the hint delay.
  if (!FDataRows || AValue == FDataRows->HighlightDataRowIndex())
    return;
  FDataRows->SetHighlightDataRowIndex(AValue);
  SetNeedRepaint(true);
  PrepareHint();
}

void TsxCustomChart::RowValuesChanged(TsxChartDataRows*, int)
{
  Changed();
  SetNeedRepaint(true);
}

void TsxCustomChart::RowGraphicsChanged(TsxChartDataRows*, int)
{
  Changed();
  SetNeedRepaint(true);
}

void TsxCustomChart::GetDataRowHint(int ARowIndex, QString& AText)
{
  TsxChartDataRow* row = FDataRows->GetDataRows(ARowIndex);
  TsxRealValuesCollection* facts = row->FactValues();
  AText = row->RowName();
  // Running-sum rows show the sums at the first and last value index. Other rows show the sum of
  // their fact values.
  if (row->UseRollupValues()) {
    AText += CRLF + CRLF + QStringLiteral("На начало") + QStringLiteral(": ") +
             TsxDisplaySettingsController::FormatValue(FDisplaySettings, facts->GetRollUpValues(0)) + CRLF +
             QStringLiteral("На конец") + QStringLiteral(": ") +
             TsxDisplaySettingsController::FormatValue(FDisplaySettings, facts->GetRollUpValues(facts->Count() - 1));
  } else {
    AText += CRLF + CRLF + QStringLiteral("Всего") + QStringLiteral(": ") +
             TsxDisplaySettingsController::FormatValue(FDisplaySettings, facts->Sum());
  }
}

int TsxCustomChart::DataRowIndexAtPoint(QPoint APoint)
{
  // Outside the region no graph is tested at all.
  if (FChartRegion && !FChartRegion->contains(APoint))
    return -1;
  // The graph type order decides first, and within a type rows are tried from last to first. Where
  // a line and a bar overlap the line wins, and between two bars the later row wins.
  for (TsxGraphType type : HitTestOrder)
    for (int i = FDataRows->Count() - 1; i >= 0; --i) {
      TsxChartDataRow* row = FDataRows->GetDataRows(i);
      if (row->GraphType() == type && row->Graph() && row->Graph()->IsPointInDrawnAreas(APoint))
        return i;
    }
  return -1;
}

void TsxCustomChart::Clear()
{
  FDataRows->Clear();
  // The fields are set directly: Changed repaints once, and OnPaintedRectChanged is not fired.
  FDrawOffset = QPoint(0, 0);
  FPaintedWidth = 0;
  FPaintedHeight = 0;
  Changed();
}

// --- hint ---

void TsxCustomChart::HideHint()
{
  FHintTimer->stop();
  FHintShowTimer->stop();
  FDataRowHint->hide();
}

void TsxCustomChart::PrepareHint()
{
  HideHint();
  const int row = HighlightDataRowIndex();
  // An index of -1 (mouse left) or one past the rows prepares no hint.
  if (row < 0 || row >= FDataRows->Count())
    return;
  // The cursor must still be over the cached image in client coordinates, so a highlight set from
  // outside the chart shows no hint.
  if (!FCacheImage.rect().contains(mapFromGlobal(QCursor::pos())))
    return;
  QString text;
  GetDataRowHint(row, text);
  FHintInfo.Text = text;
  // Measured once here with the hint's font, so ShowHint only moves the rectangle.
  FHintInfo.Rect =
    FDataRowHint->fontMetrics().boundingRect(QRect(0, 0, HintMaxWidth, 0), Qt::TextWordWrap | Qt::AlignLeft, text);
  FHintShowTimer->start();
}

void TsxCustomChart::ShowHint()
{
  // Stopping the show timer here makes each prepared hint appear once.
  HideHint();
  if (FHintInfo.Text.isEmpty())
    return;
  const QPoint cursor = QCursor::pos();
  // A 200×30 text with the cursor at (1000, 400) is placed at (1000, 424), and the margins on both
  // sides grow it to 204×34.
  QRect rect = FHintInfo.Rect.translated(cursor.x(), cursor.y() + HintCursorOffset);
  FDataRowHint->setText(FHintInfo.Text);
  FDataRowHint->setGeometry(rect.adjusted(0, 0, 2 * FDataRowHint->margin(), 2 * FDataRowHint->margin()));
  FDataRowHint->show();
}

// --- controllers ---

void TsxCustomChart::SetShowPlan(bool AValue)
{
  if (AValue == FShowPlan)
    return;
  FShowPlan = AValue;
  // The controller is written only when its flag differs, so its ShowPlanChanged echo reaches
  // SetShowPlan with the same value and stops there.
  if (FPlanController && FPlanController->ShowPlan() != AValue)
    FPlanController->SetShowPlan(AValue);
  Changed();
}

void TsxCustomChart::ShowPlanChanged()
{
  if (FPlanController)
    SetShowPlan(FPlanController->ShowPlan());
}

void TsxCustomChart::SetPlanController(TsxPlanController* AValue)
{
  if (AValue == FPlanController)
    return;
  // The old controller's subscription ends before the new one is stored.
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  FPlanController = AValue;
  if (AValue) {
    SetShowPlan(AValue->ShowPlan());
    ShowPlanChanged();
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPlanEvents::ShowPlanChanged);
  }
}

void TsxCustomChart::SetZoom(double AValue)
{
  if (FZoomController)
    TsxZoomController::ControlZoomValue(AValue);
  // SameFloat keeps values that differ only by rounding from repainting.
  if (sxFloatRoutines::SameFloat(AValue, FZoom))
    return;
  FZoom = AValue;
  if (FZoomController) {
    // The controller takes the zoom first, so that the font follows the new zoom rather
    // than the one before.
    if (FZoomController->Zoom() != FZoom)
      FZoomController->SetZoom(FZoom);
    QFont chartFont = font();
    // The chart font is 8 points scaled by the controller's zoom.
    chartFont.setPointSize(FZoomController->ZoomValue(8));
    setFont(chartFont);
  }
  Changed();
}

void TsxCustomChart::ZoomChanged(QObject*)
{
  if (FZoomController)
    SetZoom(FZoomController->Zoom());
  // A repaint is asked for even when the zoom itself did not change.
  SetNeedRepaint(true);
}

void TsxCustomChart::SetZoomController(TsxZoomController* AValue)
{
  if (AValue == FZoomController)
    return;
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  FZoomController = AValue;
  if (AValue) {
    SetZoom(AValue->Zoom());
    ZoomChanged(AValue);
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxZoomEvents::ZoomChanged);
  } else {
    // Without a controller the zoom returns to 1.0 without a repaint.
    FZoom = 1.0;
  }
}

int TsxCustomChart::GetRenderSize(int ASize) const
{
  // Without a zoom controller sizes are used unscaled.
  return FZoomController ? FZoomController->ZoomValue(ASize) : ASize;
}

double TsxCustomChart::GetRenderSize(double ASize) const
{
  return FZoomController ? FZoomController->ZoomValue(ASize) : ASize;
}

void TsxCustomChart::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  if (FDisplaySettings)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FDisplaySettings);
  FDisplaySettings = AValue;
  if (AValue) {
    DisplaySettingsChanged();
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        DisplaySettingsChangedEvent);
  }
}

void TsxCustomChart::AssignTo(TsxCustomChart& ADest) const
{
  if (&ADest == this)
    return;
  // The destination's setters subscribe it to the same controllers. The source keeps its own
  // subscriptions.
  FDataRows->AssignTo(*ADest.FDataRows);
  ADest.SetZoomController(FZoomController);
  ADest.SetPlanController(FPlanController);
  ADest.SetDisplaySettings(FDisplaySettings);
}
