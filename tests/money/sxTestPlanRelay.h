#pragma once
// The relay of the plan controller's "show plans" event to the grids that follow it,
// registered by the money tests as the pages register theirs.

#include "core/sxCustomEventSubscriber.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "money/sxMoneyOperations.h"

namespace sxTest {

class TsxTestPlanRelay : public TsxEventRelay<TsxTestPlanRelay, IsxPlanControllerEventsPublisher, IsxPlannable>
{
public:
  void InstallHandler(IsxPlanControllerEventsPublisher& APublisher, const QString& AEventName)
  {
    if (AEventName == QLatin1String("ShowPlanChanged"))
      APublisher.SetOnShowPlanChanged([](QObject* Sender) {
        Relay(Sender, QStringLiteral("ShowPlanChanged"), [&](IsxPlannable& S) { S.PlanDisplayChanged(Sender); });
      });
  }
};

class TsxTestPlanRelayClass : public TsxEventSubscriberClassObject
{
public:
  const char* className() const override { return "TsxTestPlanControllerEventsSubscriber"; }
  TsxEventSubscriberClass SubscriberClass() const override { return &TsxTestPlanRelay::Instance; }
};

// Lets the plan controller's events reach the grids while a test runs; UnregisterRelay also drops
// the subscriptions left.
inline void RegisterRelay(TsxTestPlanRelayClass& AClass)
{
  TsxGridUtilClassesManager::RegisterUtilClass("TsxPlanController", AClass, TsxUtilClassType::uctEventSubscriber);
}
inline void UnregisterRelay(TsxTestPlanRelayClass& AClass)
{
  TsxTestPlanRelay::Dispose();
  TsxGridUtilClassesManager::UnRegisterUtilClass(AClass, TsxUtilClassType::uctEventSubscriber);
}

} // namespace sxTest
