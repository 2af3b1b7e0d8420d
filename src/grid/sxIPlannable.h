#pragma once
// What a grid or chart that follows a plan controller's "show plans" flag offers: the relay
// of "ShowPlanChanged" calls PlanDisplayChanged on every subscriber, and a data diagram
// hands its plan controller on to its grid and its chart through it.

class QObject;
class TsxPlanController;

class IsxPlannable
{
public:
  virtual ~IsxPlannable() = default;
  virtual void PlanDisplayChanged(QObject* ASender) = 0;
  virtual void SetPlanController(TsxPlanController* AValue) = 0;
  virtual TsxPlanController* GetPlanController() const = 0;
};
