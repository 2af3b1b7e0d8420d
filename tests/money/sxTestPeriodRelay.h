#pragma once
// The relay of the period controller's events to the grids that follow it, registered by the
// money tests as the pages register theirs.

#include "core/sxCustomEventSubscriber.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxIPeriodical.h"

namespace sxTest {

class TsxTestPeriodRelay : public TsxEventRelay<TsxTestPeriodRelay, IsxPeriodControllerEventsPublisher, IsxPeriodical>
{
public:
  void InstallHandler(IsxPeriodControllerEventsPublisher& APublisher, const QString& AEventName)
  {
    if (AEventName == QLatin1String("PeriodChanged"))
      APublisher.SetOnPeriodChanged([](QObject* Sender) {
        Relay(Sender, QStringLiteral("PeriodChanged"), [&](IsxPeriodical& S) { S.PeriodChanged(Sender); });
      });
    else if (AEventName == QLatin1String("PeriodWidthChanged"))
      APublisher.SetOnPeriodWidthChanged([](QObject* Sender, int ADelta) {
        Relay(Sender, QStringLiteral("PeriodWidthChanged"),
              [&](IsxPeriodical& S) { S.PeriodWidthChanged(Sender, ADelta); });
      });
  }
};

class TsxTestPeriodRelayClass : public TsxEventSubscriberClassObject
{
public:
  const char* className() const override { return "TsxTestPeriodControllerEventsSubscriber"; }
  TsxEventSubscriberClass SubscriberClass() const override { return &TsxTestPeriodRelay::Instance; }
};

// Lets the period controller's events reach the grids while a test runs; UnregisterRelay also drops
// the subscriptions left.
inline void RegisterRelay(TsxTestPeriodRelayClass& AClass)
{
  TsxGridUtilClassesManager::RegisterUtilClass("TsxPeriodController", AClass, TsxUtilClassType::uctEventSubscriber);
}
inline void UnregisterRelay(TsxTestPeriodRelayClass& AClass)
{
  TsxTestPeriodRelay::Dispose();
  TsxGridUtilClassesManager::UnRegisterUtilClass(AClass, TsxUtilClassType::uctEventSubscriber);
}

} // namespace sxTest
