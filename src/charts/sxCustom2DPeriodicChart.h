#pragma once
// The 2D chart whose X axis follows a period controller: after the header pair, one plan
// slot and one fact slot per period, named after the period, so every row holds one value
// per period plus the header value at index 0. The burndown chart is a periodic chart with
// one fixed row, the remaining credit, drawn as bars of running sums.

#include "charts/sxCustom2DChart.h"
#include "charts/sxIPeriodical.h"
#include "grid/sxPeriodController.h"

#include <QPointer>

class TsxCustom2DPeriodicChart : public TsxCustom2DChart, public IsxPeriodical
{
public:
  explicit TsxCustom2DPeriodicChart(QWidget* AParent = nullptr);
  const char* className() const override { return "TsxCustom2DPeriodicChart"; }

  // IsxPeriodical. The chart does not follow the controller's events by itself: its host
  // passes them on.
  void PeriodChanged(QObject* /*Sender*/) override { UpdatePointTitles(); }
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;
  TsxPeriodController* PeriodController() const override { return FPeriodController; }
  void SetPeriodController(TsxPeriodController* AValue) override { FPeriodController = AValue; }

  // Both axes emptied, the header pair, then a plan and a fact point per period (plans
  // enabled while shown); the rows get one value per period plus one.
  void SetupDataRows() override;
  // The slots take the controller's period names again.
  void UpdatePointTitles();

private:
  QPointer<TsxPeriodController> FPeriodController;
};

class TsxBurndownChart : public TsxCustom2DPeriodicChart
{
public:
  // The debt falls below zero when more was repaid than received: the axis shows it.
  explicit TsxBurndownChart(QWidget* AParent = nullptr);
  const char* className() const override { return "TsxBurndownChart"; }

  // The periodic set-up, then the one row "Остаток кредита" with a zero per value index.
  // The period controller is set first; without one the row holds the header value only.
  void SetupDataRows() override;
  // The 2D pass, then the bars once more: the painted extent becomes that of the bars.
  void DrawGraphs(QPainter& ACanvas, const QRect& APlotRect) override;
};
