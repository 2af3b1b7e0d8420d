#pragma once
// The money grid of periods: it follows a period controller (the year shown, the all-years
// mode, the periods) and hears its "PeriodChanged" and "PeriodWidthChanged". Without a
// controller it keeps a year of its own, 999 until one is written. The operations, money
// control, tags and analytics grids stand on it.

#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "money/sxOwnedMoneyDataEditGrid.h"

#include <QPointer>

class TsxTemporalGrid : public TsxOwnedMoneyDataEditGrid, public IsxPeriodical
{
public:
  explicit TsxTemporalGrid(QWidget* AParent = nullptr);
  // Unbinds the controller, so that it publishes to no grid that is gone.
  ~TsxTemporalGrid() override;
  void teardown() override;
  const char* className() const override { return "TsxTemporalGrid"; }

  // --- year ---
  // The controller's year, else the grid's own (999 before one is written; -1 in the
  // all-years mode).
  int Year() const;
  // With a controller the controller shows the year; without, a year of 0 or less is the
  // all-years mode. Unless the grid reloads or has no columns, PeriodChanged follows.
  void SetYear(int AValue);
  bool AllYearsMode() const;

  // --- periods (they need a controller; -1 or nothing without one) ---
  virtual int ActivePeriodIndex() const = 0;
  virtual void SetActivePeriodIndex(int AValue) = 0;
  int ActivePeriodValue() const;
  void SetActivePeriodValue(int AValue);

  // --- IsxPeriodical ---
  // Binds the controller (not owned) and subscribes to its two events; the controller bound
  // before is left first.
  void SetPeriodController(TsxPeriodController* AValue) override;
  TsxPeriodController* PeriodController() const override { return FPeriodController.data(); }
  // The grid takes the controller's year; concrete grids rebuild their period columns and
  // data.
  void PeriodChanged(QObject* Sender) override;
  // Empty here; concrete grids rebuild their period columns.
  void PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/) override {}

private:
  void UnbindPeriodController();

  int FYear = 999;
  QPointer<TsxPeriodController> FPeriodController; // not owned
};
