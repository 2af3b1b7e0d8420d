/*
 * Holds the currency display mode, passes each change to the money control's display settings
 * controller and then to the switched event, and moves the money control's zoom by fixed steps.
 * Both controllers come from MoneyPages() cast to IsxMoneyControlControllers, so either part does
 * nothing when that cast or the controller gives null.
 */
#include "app/sxDisplaySettingsService.h"

#include "core/sxDisplaySettingsController.h"
#include "grid/sxZoomController.h"

void TsxDisplaySettingsService::Creating()
{
  FCurrencyDisplayMode = TsxCurrencyDisplayMode::cudmWhenNeeded;
  FOnCurrencyDisplayModeSwitched = nullptr;
}

const IsxMoneyControlControllers* TsxDisplaySettingsService::Controllers() const
{
  return dynamic_cast<const IsxMoneyControlControllers*>(MoneyPages());
}

void TsxDisplaySettingsService::SetCurrencyDisplayMode(TsxCurrencyDisplayMode AValue)
{
  // Same mode: nothing is forwarded or fired, which also ends an echo from a handler that sets the
  // mode it was just given.
  if (AValue == FCurrencyDisplayMode)
    return;
  FCurrencyDisplayMode = AValue;
  if (const IsxMoneyControlControllers* controllers = Controllers())
    if (TsxDisplaySettingsController* settings = controllers->DisplaySettingsController())
      settings->SetCurrencyDisplayMode(AValue);
  if (FOnCurrencyDisplayModeSwitched)
    FOnCurrencyDisplayModeSwitched(this, AValue);
}

void TsxDisplaySettingsService::CurrencyDisplayModeSwitched(void*, TsxCurrencyDisplayMode AMode)
{
  SetCurrencyDisplayMode(AMode);
}

TsxZoomController* TsxDisplaySettingsService::GetZoomController() const
{
  const IsxMoneyControlControllers* controllers = Controllers();
  return controllers ? controllers->ZoomController() : nullptr;
}

void TsxDisplaySettingsService::ZoomBy(double ADelta)
{
  if (TsxZoomController* zoom = GetZoomController())
    zoom->SetZoom(zoom->Zoom() + ADelta);
}

void TsxDisplaySettingsService::ZoomIn()
{
  ZoomBy(cZoomStep);
}

void TsxDisplaySettingsService::ZoomOut()
{
  ZoomBy(-cZoomStep);
}
