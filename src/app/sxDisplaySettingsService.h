#pragma once
// How currencies are shown beside the values, and the money control's zoom steps.

#include "app/sxAppServicesIntf.h"
#include "app/sxCustomAppService.h"

#include <functional>

class TsxDisplaySettingsService : public TsxCustomAppService, public IsxDisplaySettingsService
{
public:
  using TsxCurrencyDisplayModeEvent = std::function<void(TsxDisplaySettingsService* ASender, TsxCurrencyDisplayMode AMode)>;

  // One zoom step.
  static constexpr double cZoomStep = 0.2;

  explicit TsxDisplaySettingsService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

  TsxCurrencyDisplayMode GetCurrencyDisplayMode() const override { return FCurrencyDisplayMode; }
  // On a change: stores the mode, hands it to the money control's display settings and
  // fires OnCurrencyDisplayModeSwitched.
  void SetCurrencyDisplayMode(TsxCurrencyDisplayMode AValue) override;
  // The same, as a handler of another's switch.
  void CurrencyDisplayModeSwitched(void* ASender, TsxCurrencyDisplayMode AMode);

  // The money control's zoom controller; null without one.
  TsxZoomController* GetZoomController() const;
  // One step up or down (only with a zoom controller).
  void ZoomIn();
  void ZoomOut();

  void SetOnCurrencyDisplayModeSwitched(TsxCurrencyDisplayModeEvent AEvent)
  {
    FOnCurrencyDisplayModeSwitched = std::move(AEvent);
  }

protected:
  void Creating() override;

private:
  const IsxMoneyControlControllers* Controllers() const;
  void ZoomBy(double ADelta);

  TsxCurrencyDisplayMode FCurrencyDisplayMode = TsxCurrencyDisplayMode::cudmWhenNeeded;
  TsxCurrencyDisplayModeEvent FOnCurrencyDisplayModeSwitched;
};
