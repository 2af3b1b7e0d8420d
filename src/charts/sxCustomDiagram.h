#pragma once
// The control that hosts one chart and can switch the chart's kind at run time: a new
// type builds a chart of that kind, moves the rows, handlers and controllers of the old
// chart into it and frees the old one, so hosts read Chart() again after every change.
// The diagram scrolls its chart through a scroll controller and zooms it with Ctrl and
// the mouse wheel.

#include "charts/sxCustomChart.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxIThreadSafe.h"
#include "core/sxUpdLocker.h"
#include "grid/sxCustomControlScrollController.h"
#include "grid/sxWinGraphicControl.h"

#include <QPointer>
#include <memory>

class TsxCustomDiagram;

// The full content of a diagram: a Gantt chart scrolls over the extent it painted; any
// other chart fits the diagram.
class TsxDiagramScrollController : public TsxCustomControlScrollController
{
public:
  explicit TsxDiagramScrollController(TsxCustomDiagram* ADiagram);
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;

private:
  TsxCustomDiagram* FDiagram; // borrowed: the owner
};

class TsxCustomDiagram : public TsxWinGraphicControl, public IsxScrollable, public IsxThreadUpdLock
{
public:
  // Hosts a 2D chart from the start.
  explicit TsxCustomDiagram(QWidget* AParent = nullptr);
  ~TsxCustomDiagram() override;
  virtual const char* className() const { return "TsxCustomDiagram"; }

  TsxChartType ChartType() const { return FChartType; }
  // A different type replaces the chart by one of the new kind that takes the old one's
  // rows, handlers, controllers and axes. A type without a chart raises and changes nothing.
  void SetChartType(TsxChartType AValue);
  TsxCustomChart* Chart() const { return FChart.get(); }

  bool DetailMode() const { return FDetailMode; }
  void SetDetailMode(bool AValue);
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue);
  void Clear();

  TsxDiagramScrollController* ScrollController() const { return FScrollController.get(); }
  int ScrollWidth() const override { return FScrollWidth; }
  int ScrollHeight() const override { return FScrollHeight; }
  // The scroll controller first; otherwise Ctrl zooms the chart by a thousandth per unit
  // of wheel delta.
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;

  // IsxThreadUpdLock: every bracket of the diagram is a bracket of its chart.
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker->GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker->BeginUpdate(); }
  void EndUpdate() override { FUpdLocker->EndUpdate(); }
  void AfterEndUpdate() override { FUpdLocker->AfterEndUpdate(); }
  bool IsUpdated() const override { return FUpdLocker->IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker->UpdateCount(); }

  // IsxScrollable: the scroll controller's.
  void ScrollHorz(int AdX) override { FScrollController->ScrollHorz(AdX); }
  void ScrollVert(int AdY) override { FScrollController->ScrollVert(AdY); }
  void VertPosChanged(QObject* ASender) override { FScrollController->VertPosChanged(ASender); }
  void HorzPosChanged(QObject* ASender) override { FScrollController->HorzPosChanged(ASender); }
  QScrollBar* GetHorzScroller() const override { return FScrollController->GetHorzScroller(); }
  QScrollBar* GetVertScroller() const override { return FScrollController->GetVertScroller(); }
  void SetHorzScroller(QScrollBar* AValue) override { FScrollController->SetHorzScroller(AValue); }
  void SetVertScroller(QScrollBar* AValue) override { FScrollController->SetVertScroller(AValue); }
  int HorzPosition() const override { return FScrollController->HorzPosition(); }
  int VertPosition() const override { return FScrollController->VertPosition(); }
  void UpdateScrollers(bool AForceUpdate = false) override { FScrollController->UpdateScrollers(AForceUpdate); }
  int VertScrollDelta() const override { return FScrollController->VertScrollDelta(); }
  int HorzScrollDelta() const override { return FScrollController->HorzScrollDelta(); }
  int GetScrollControlFullHeight() const override { return FScrollController->GetScrollControlFullHeight(); }
  int GetScrollControlFullWidth() const override { return FScrollController->GetScrollControlFullWidth(); }

protected:
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void PaintedRectChanged();

  TsxChartType FChartType = TsxChartType::chtUnknown;
  std::unique_ptr<TsxCustomChart> FChart;
  bool FDetailMode = true;
  std::unique_ptr<TsxUpdLocker> FUpdLocker;
  std::unique_ptr<TsxDiagramScrollController> FScrollController;
  int FScrollWidth = 0;
  int FScrollHeight = 0;
  QPointer<TsxDisplaySettingsController> FDisplaySettings;
};

// The diagram of the pages.
class TsxDiagram : public TsxCustomDiagram
{
public:
  using TsxCustomDiagram::TsxCustomDiagram;
  const char* className() const override { return "TsxDiagram"; }
};
