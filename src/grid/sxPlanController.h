#pragma once
// Whether plan values are shown, shared by the period-bound grids of the money pages and
// announced as "ShowPlanChanged". What a grid does with the flag is its own business.

#include "core/sxCustomValueController.h"
#include "grid/sxIPlanControllerEventsPublisher.h"

class TsxPlanController : public TsxCustomValueController, public IsxPlanControllerEventsPublisher
{
public:
  explicit TsxPlanController(QObject* AParent = nullptr) : TsxCustomValueController(AParent) {}
  const char* className() const override { return "TsxPlanController"; }

  bool ShowPlan() const { return FShowPlan; }
  // Stores a different flag and announces it; an equal flag does nothing.
  void SetShowPlan(bool AValue);
  void SetOnShowPlanChanged(const TsxOnShowPlanChangedEvent& AValue) override { FOnShowPlanChanged = AValue; }

protected:
  // Fires OnShowPlanChanged with the controller as sender.
  virtual void ShowPlanChanged();

private:
  TsxOnShowPlanChangedEvent FOnShowPlanChanged;
  bool FShowPlan = false;
};
