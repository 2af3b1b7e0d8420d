/*
 * Holds the currency display mode and announces each real change through one settings-changed
 * handler. It formats money in a controller's mode, or in the automatic form when no controller is
 * given.
 */
#include "core/sxDisplaySettingsController.h"

#include "core/sxFloatRoutines.h"

void TsxDisplaySettingsController::SetCurrencyDisplayMode(TsxCurrencyDisplayMode AValue)
{
  if (AValue == FCurrencyDisplayMode)
    return;
  FCurrencyDisplayMode = AValue;
  DoDisplaySettingsChanged();
}

void TsxDisplaySettingsController::DoDisplaySettingsChanged()
{
  // With no handler set, a change is stored without any announcement.
  if (FOnDisplaySettingsChanged)
    FOnDisplaySettingsChanged(this);
}

QString TsxDisplaySettingsController::FormatValue(const TsxDisplaySettingsController* AController, double AValue)
{
  if (AController)
    return sxFloatRoutines::FormatMoney(AValue, AController->CurrencyDisplayMode());
  return sxFloatRoutines::FormatMoneyAuto(AValue);
}
