#pragma once
// A manager that records its event lines, money pages that also hand out the money
// control's controllers, and a service started on that manager for one test.

#include "app/sxAppServicesIntf.h"
#include "app/sxAppTestFakes.h"
#include "core/sxDisplaySettingsController.h"
#include "grid/sxPeriodController.h"
#include "grid/sxZoomController.h"

#include <QStringList>

namespace sxAppTest {

class TsxLoggingAppManager : public TsxTestAppManager
{
public:
  void LogEvent(const QString& AText) const override { Events.append(AText); }
  mutable QStringList Events;
};

class TsxControlledMoneyPages : public TsxFakeMoneyPages, public IsxMoneyControlControllers
{
public:
  TsxPeriodController* PeriodController() const override { return &Period; }
  TsxZoomController* ZoomController() const override { return &ZoomCtl; }
  TsxDisplaySettingsController* DisplaySettingsController() const override { return &Display; }

  mutable TsxPeriodController Period;
  mutable TsxZoomController ZoomCtl;
  mutable TsxDisplaySettingsController Display;
};

// The service of type T on AManager, registered for its life.
template <typename T>
class TsxStarted
{
public:
  explicit TsxStarted(TsxAppManagerEx& AManager) : FService(AManager) { FService.init(); }
  ~TsxStarted() { FService.teardown(); }
  TsxStarted(const TsxStarted&) = delete;
  TsxStarted& operator=(const TsxStarted&) = delete;
  T* operator->() { return &FService; }
  T& operator*() { return FService; }

private:
  T FService;
};

} // namespace sxAppTest
