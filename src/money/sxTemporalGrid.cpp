/*
 * Keeps the grid's year either in step with a bound period controller or as a value of its own.
 * SetPeriodController leaves the old controller before subscribing the grid to the new one's two
 * events, and the destructor and teardown leave it too, so the subscription ends with the grid.
 * With a controller, FYear is read back from the controller after each write and on each
 * PeriodChanged. Without one, SetYear folds every year of 0 or less into -1.
 */
#include "money/sxTemporalGrid.h"

#include "core/sxCustomEventSubscriber.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"

TsxTemporalGrid::TsxTemporalGrid(QWidget* AParent) : TsxOwnedMoneyDataEditGrid(AParent) {}

TsxTemporalGrid::~TsxTemporalGrid()
{
  UnbindPeriodController();
}

void TsxTemporalGrid::teardown()
{
  UnbindPeriodController();
  TsxOwnedMoneyDataEditGrid::teardown();
}

void TsxTemporalGrid::UnbindPeriodController()
{
  // QPointer reads null once the controller is destroyed, so a controller that is already gone is
  // not unsubscribed from.
  if (FPeriodController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPeriodController);
  FPeriodController = nullptr;
}

// --- year ----------------------------------------------------------------------------------

int TsxTemporalGrid::Year() const
{
  return FPeriodController ? FPeriodController->Year() : FYear;
}

void TsxTemporalGrid::SetYear(int AValue)
{
  if (FPeriodController) {
    if (AValue == FYear)
      return;
    FPeriodController->SetCurrentPeriodValue(AValue);
    // FYear is read back from the controller rather than set to AValue, so it holds the year the
    // controller reports after the write.
    FYear = FPeriodController->Year();
  } else {
    // Every year of 0 or less is the one all-years mode.
    const int year = AValue <= 0 ? -1 : AValue;
    // SetYear(-5) stores -1, and a later SetYear(0) also maps to -1, equals FYear and returns with
    // no second PeriodChanged.
    if (year == FYear)
      return;
    FYear = year;
  }
  // While the grid reloads or has no columns, only the year is stored and no rebuild is triggered.
  if (!IsReloaded() && ColCount() > 0)
    PeriodChanged(this);
}

bool TsxTemporalGrid::AllYearsMode() const
{
  return FPeriodController ? FPeriodController->AllYearsMode() : FYear == -1;
}

int TsxTemporalGrid::ActivePeriodValue() const
{
  return FPeriodController ? FPeriodController->PeriodValue(ActivePeriodIndex()) : -1;
}

void TsxTemporalGrid::SetActivePeriodValue(int AValue)
{
  if (FPeriodController)
    SetActivePeriodIndex(FPeriodController->PeriodIndex(AValue));
}

// --- IsxPeriodical -------------------------------------------------------------------------

void TsxTemporalGrid::SetPeriodController(TsxPeriodController* AValue)
{
  if (AValue == FPeriodController)
    return;
  UnbindPeriodController();
  FPeriodController = AValue;
  if (AValue) {
    FYear = AValue->Year();
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPeriodEvents::PeriodChanged);
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPeriodEvents::PeriodWidthChanged);
  }
  SetChanged();
}

void TsxTemporalGrid::PeriodChanged(QObject* /*Sender*/)
{
  if (FPeriodController)
    FYear = FPeriodController->Year();
}
