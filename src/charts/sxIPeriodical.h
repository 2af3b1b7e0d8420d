#pragma once
// What a host that follows a period controller calls on a chart whose X axis shows the
// controller's periods.

class TsxPeriodController;

class IsxPeriodical
{
public:
  virtual ~IsxPeriodical() = default;
  // The period moved: the slot titles follow.
  virtual void PeriodChanged() = 0;
  // The number of periods changed: the slots and rows are built again.
  virtual void PeriodWidthChanged() = 0;
  virtual TsxPeriodController* PeriodController() const = 0;
  virtual void SetPeriodController(TsxPeriodController* AValue) = 0;
};
