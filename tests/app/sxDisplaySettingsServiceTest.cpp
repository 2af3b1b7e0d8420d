/*
 * Checks the display settings service over a logging manager and controlled money pages. It starts
 * in the when-needed currency mode, passes a new mode on to the pages' display and fires its
 * switched callback only for a real change. It steps the zoom control's zoom, and leaves the zoom
 * alone once the manager has no money pages.
 */
#include "app/sxDisplaySettingsService.h"

#include "sxAppServiceFixture.h"

#include <gtest/gtest.h>

using namespace sxAppTest;

TEST(DisplaySettingsService, PassesTheCurrencyModeOnAndStepsTheZoom)
{
  TsxLoggingAppManager manager;
  TsxControlledMoneyPages pages;
  manager.SetMoneyPages(&pages);
  TsxStarted<TsxDisplaySettingsService> display(manager);
  EXPECT_EQ(display->GetCurrencyDisplayMode(), TsxCurrencyDisplayMode::cudmWhenNeeded);
  int switches = 0;
  display->SetOnCurrencyDisplayModeSwitched([&](TsxDisplaySettingsService*, TsxCurrencyDisplayMode) { ++switches; });
  display->SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmFull);
  // Reporting the mode that is already set must not fire the callback again, so the count stays at
  // one.
  display->CurrencyDisplayModeSwitched(nullptr, TsxCurrencyDisplayMode::cudmFull); // unchanged
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(pages.Display.CurrencyDisplayMode(), TsxCurrencyDisplayMode::cudmFull);

  pages.ZoomCtl.SetZoom(1.0);
  display->ZoomIn();
  display->ZoomIn();
  display->ZoomIn();
  // Three steps in from 1.0 reach 1.6 and one step out returns to 1.4, which fits a step of 0.2
  // each way.
  EXPECT_NEAR(pages.ZoomCtl.Zoom(), 1.6, 1e-9);
  display->ZoomOut();
  EXPECT_NEAR(pages.ZoomCtl.Zoom(), 1.4, 1e-9);

  manager.SetMoneyPages(nullptr);
  display->ZoomIn(); // no money control: nothing to zoom
  EXPECT_NEAR(pages.ZoomCtl.Zoom(), 1.4, 1e-9);
}
