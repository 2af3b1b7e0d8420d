#pragma once
// The base of every chart: a custom-drawn control that owns the data rows, draws itself
// into a cache image only when something changed, highlights the row under the mouse and
// shows a hint for it, follows the plan, zoom and display-settings controllers through
// named events, and reports the extent it painted so that a hosting diagram can scroll.
// Descendants do the drawing (DrawChart).

#include "charts/sxChartDataRows.h"
#include "grid/sxIPlannable.h"
#include "charts/sxIZoomable.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxIThreadSafe.h"
#include "core/sxUpdLocker.h"
#include "grid/sxPaintableGrid.h"
#include "grid/sxPlanController.h"
#include "grid/sxWinGraphicControl.h"
#include "grid/sxZoomController.h"
#include "platform/sxColor.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;

// Stored by value: keep the order.
enum class TsxChartType : std::uint8_t
{
  chtUnknown,
  chtPieChart,
  cht2DChart,
  chtPyramidChart,
  chtMapChart,
  chtGanttChart,
  chtBurndownChart,
  cht2DPeriodicChart,
  chtRadarChart
};

// The pending hint: where (client rectangle of its text, before it is moved under the
// cursor) and what.
struct TsxHintInfo
{
  QRect Rect{QPoint(-1, -1), QPoint(-1, -1)};
  QString Text;
};

using TsxChartNotifyEvent = std::function<void(QObject* Sender)>;

class TsxCustomChart : public TsxWinGraphicControl,
                       public IsxDisplaySettingsConfigurable,
                       public IsxZoomable,
                       public IsxPlannable,
                       public IsxThreadUpdLock
{
public:
  explicit TsxCustomChart(QWidget* AParent = nullptr);
  ~TsxCustomChart() override;

  // The chart of a chart type; null for types without a chart (unknown and map).
  static std::unique_ptr<TsxCustomChart> CreateNew(QWidget* AParent, TsxChartType AChartType);

  virtual const char* className() const { return "TsxCustomChart"; }

  // --- painting ---
  // Draws the cache when a repaint is pending (outside updates), then copies it to the
  // canvas when painting. A failing draw raises EsxPaintError "<class>: <message>" and
  // leaves the repaint pending.
  void Paint() override;
  bool NeedRepaint() const { return FNeedRepaint; }
  // A different flag is stored; a repaint that becomes pending outside updates asks the
  // control to paint when it has a parent.
  void SetNeedRepaint(bool AValue);
  // The chart changed: a repaint is pending.
  virtual void Changed() { SetNeedRepaint(true); }
  const QImage& CacheImage() const { return FCacheImage; }
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  QPoint DrawOffset() const { return FDrawOffset; }
  void SetDrawOffset(QPoint AValue);
  int PaintedWidth() const { return FPaintedWidth; }
  int PaintedHeight() const { return FPaintedHeight; }
  // Fired when the painted extent changed.
  TsxChartNotifyEvent OnPaintedRectChanged;
  // Shapes that are not rectangles (rings, pyramids) limit hit testing to this region.
  const std::optional<QRegion>& ChartRegion() const { return FChartRegion; }
  void SetChartRegion(const std::optional<QRegion>& AValue) { FChartRegion = AValue; }

  // --- rows ---
  TsxChartDataRows* DataRows() const { return FDataRows.get(); }
  TColor GetDataRowColor(int AIndex) const { return FDataRows->GetDataRows(AIndex)->RowColor(); }
  // The row the mouse is over; -1 when none.
  int HighlightDataRowIndex() const { return FDataRows ? FDataRows->HighlightDataRowIndex() : -1; }
  // A different index is stored, a repaint is pending and the hint is prepared.
  void SetHighlightDataRowIndex(int AValue);
  virtual void RowValuesChanged(TsxChartDataRows* ASender, int ARowIndex);
  virtual void RowGraphicsChanged(TsxChartDataRows* ASender, int ARowIndex);
  // The hint of a row: its name, then its total, or its first and last running sums.
  virtual void GetDataRowHint(int ARowIndex, QString& AText);
  // The row whose drawn areas hold the client point; -1 when none (or outside the chart
  // region).
  virtual int DataRowIndexAtPoint(QPoint APoint);
  virtual void ClearHighlight() { SetHighlightDataRowIndex(-1); }
  // Empties the rows and resets the offset and the painted extent.
  virtual void Clear();
  const TsxHintInfo& HintInfo() const { return FHintInfo; }

  // --- controllers ---
  bool ShowPlan() const { return FShowPlan; }
  // A different flag is stored, handed to the plan controller and repainted.
  void SetShowPlan(bool AValue);
  double Zoom() const { return FZoom; }
  void SetZoom(double AValue);
  int GetRenderSize(int ASize) const;
  double GetRenderSize(double ASize) const;
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }

  // Takes the plan controller's flag.
  virtual void ShowPlanChanged();
  TsxPlanController* PlanController() const { return FPlanController; }
  // IsxPlannable
  void PlanDisplayChanged(QObject* /*ASender*/) override { ShowPlanChanged(); }
  void SetPlanController(TsxPlanController* AValue) override;
  TsxPlanController* GetPlanController() const override { return FPlanController; }
  // IsxZoomable
  void ZoomChanged(QObject* ASender) override;
  TsxZoomController* ZoomController() const override { return FZoomController; }
  void SetZoomController(TsxZoomController* AValue) override;
  // IsxDisplaySettingsConfigurable
  void SetDisplaySettings(TsxDisplaySettingsController* AValue) override;
  void DisplaySettingsChanged() override { SetNeedRepaint(true); }

  // IsxThreadUpdLock: the outermost EndUpdate asks for a paint when a repaint is pending.
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker->GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker->BeginUpdate(); }
  void EndUpdate() override { FUpdLocker->EndUpdate(); }
  void AfterEndUpdate() override;
  bool IsUpdated() const override { return FUpdLocker->IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker->UpdateCount(); }

  // The destination takes the rows and the controllers.
  virtual void AssignTo(TsxCustomChart& ADest) const;

protected:
  // Draws the whole chart onto the cache.
  virtual void DrawChart(QPainter& ACanvas) = 0;
  void SetPaintedWidth(int AValue);
  void SetPaintedHeight(int AValue);
  // Grows the painted extent to the edges given, without telling anybody.
  void GrowPaintedExtent(int ARight, int ABottom);
  // Prepares the hint of the highlighted row (after a highlight change).
  void PrepareHint();

  void resizeEvent(QResizeEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  void PaintedRectChanged();
  void ShowHint();
  void HideHint();

  // drawing state
  bool FNeedRepaint = false;
  QImage FCacheImage;
  TColor FColor = clWhite;
  QPoint FDrawOffset;
  int FPaintedWidth = 0;
  int FPaintedHeight = 0;
  std::optional<QRegion> FChartRegion;
  // rows and update brackets, owned
  std::unique_ptr<TsxChartDataRows> FDataRows;
  std::unique_ptr<TsxUpdLocker> FUpdLocker;
  // the hint window (owns the two timers) and the pending hint
  std::unique_ptr<QLabel> FDataRowHint;
  QTimer* FHintTimer = nullptr;
  QTimer* FHintShowTimer = nullptr;
  TsxHintInfo FHintInfo;
  // controllers, not owned
  QPointer<TsxPlanController> FPlanController;
  QPointer<TsxZoomController> FZoomController;
  QPointer<TsxDisplaySettingsController> FDisplaySettings;
  bool FShowPlan = false;
  double FZoom = 1.0;
};
