#pragma once
// What the relay of "ShowPlanChanged" calls on a subscriber that follows a plan controller.

class TsxPlanController;

class IsxPlannable
{
public:
  virtual ~IsxPlannable() = default;
  virtual void ShowPlanChanged() = 0;
  virtual TsxPlanController* PlanController() const = 0;
  virtual void SetPlanController(TsxPlanController* AValue) = 0;
};
