#pragma once
// The scroll controller of the analytics view's data diagram.

#include "charts/sxDataDiagram.h"

class TsxMoneyAnalytics;

// The scroll controller of the view's data diagram: the tag panel may need more height than
// the diagram, and nothing scrolls while the view is inside an update section.
class TsxMoneyAnalyticsScrollController : public TsxDataDiagramScrollController
{
public:
  using TsxDataDiagramScrollController::TsxDataDiagramScrollController;
  int GetScrollControlFullHeight() const override;
  TsxMoneyAnalytics* MoneyAnalytics() const { return FMoneyAnalytics; }
  void SetMoneyAnalytics(TsxMoneyAnalytics* AValue) { FMoneyAnalytics = AValue; }

protected:
  bool IsUpdateLocked() const override;

private:
  TsxMoneyAnalytics* FMoneyAnalytics = nullptr; // borrowed: the view owns the diagram
};
