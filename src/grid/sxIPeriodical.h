#pragma once
// What a grid, chart or page that shows the periods of a period controller offers: the
// controller it follows, and its reactions to "PeriodChanged" and "PeriodWidthChanged" (the
// relay of those events calls them on every subscriber).

class QObject;
class TsxPeriodController;

class IsxPeriodical
{
public:
  virtual ~IsxPeriodical() = default;
  // The period moved (another year, or another range of years).
  virtual void PeriodChanged(QObject* Sender) = 0;
  // The number of periods changed; APeriodItemsDelta is the new number less the old one.
  virtual void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) = 0;
  virtual void SetPeriodController(TsxPeriodController* AValue) = 0;
  virtual TsxPeriodController* PeriodController() const = 0;
};
