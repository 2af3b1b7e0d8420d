#pragma once
// What the relay of "DisplaySettingsChanged" needs of a display-settings publisher.

#include <QObject>
#include <functional>

using TsxOnDisplaySettingsChangedEvent = std::function<void(QObject* Sender)>;

class IsxDisplaySettingsEventsPublisher
{
public:
  virtual ~IsxDisplaySettingsEventsPublisher() = default;
  virtual void SetOnDisplaySettingsChanged(const TsxOnDisplaySettingsChangedEvent& AValue) = 0;
};
