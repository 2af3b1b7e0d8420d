#pragma once
// How money values show their decimals, shared by the grids and charts of the money
// pages, and the formatting of values by that setting.

#include "core/sxCommonTypes.h"
#include "core/sxCustomValueController.h"
#include "core/sxIDisplaySettingsEventsPublisher.h"

#include <QString>

class TsxDisplaySettingsController : public TsxCustomValueController, public IsxDisplaySettingsEventsPublisher
{
public:
  explicit TsxDisplaySettingsController(QObject* AParent = nullptr) : TsxCustomValueController(AParent) {}

  const char* className() const override { return "TsxDisplaySettingsController"; }

  TsxCurrencyDisplayMode CurrencyDisplayMode() const { return FCurrencyDisplayMode; }
  // Stores a different mode and announces it; an equal mode does nothing.
  void SetCurrencyDisplayMode(TsxCurrencyDisplayMode AValue);

  void SetOnDisplaySettingsChanged(const TsxOnDisplaySettingsChangedEvent& AValue) override
  {
    FOnDisplaySettingsChanged = AValue;
  }

  // The value as money in the controller's mode; without a controller, the automatic form
  // (whole when there are no cents, else two decimals).
  static QString FormatValue(const TsxDisplaySettingsController* AController, double AValue);

protected:
  // Fires OnDisplaySettingsChanged with the controller as sender.
  virtual void DoDisplaySettingsChanged();

private:
  TsxOnDisplaySettingsChangedEvent FOnDisplaySettingsChanged;
  TsxCurrencyDisplayMode FCurrencyDisplayMode = TsxCurrencyDisplayMode::cudmWhenNeeded;
};
