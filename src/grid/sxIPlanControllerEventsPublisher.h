#pragma once
// What the relay of "ShowPlanChanged" needs of a plan publisher.

#include <QObject>
#include <functional>

using TsxOnShowPlanChangedEvent = std::function<void(QObject* Sender)>;

class IsxPlanControllerEventsPublisher
{
public:
  virtual ~IsxPlanControllerEventsPublisher() = default;
  virtual void SetOnShowPlanChanged(const TsxOnShowPlanChangedEvent& AValue) = 0;
};
