#pragma once
// What a grid or chart that shows plans offers to a plan controller: the controller it
// follows, and its reaction to "ShowPlanChanged" (the relay of that event calls it on every
// subscriber). One interface for grids and charts alike, so that a diagram handing its
// controller on reaches either through the same functions.

class QObject;
class TsxPlanController;

class IsxPlannable
{
public:
  virtual ~IsxPlannable() = default;
  // The controller's plan display flag changed.
  virtual void PlanDisplayChanged(QObject* ASender) = 0;
  virtual void SetPlanController(TsxPlanController* AValue) = 0;
  virtual TsxPlanController* GetPlanController() const = 0;
};
