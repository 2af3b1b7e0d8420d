#pragma once
// What the relay of "ZoomChanged" needs of a zoom publisher.

#include <QObject>
#include <functional>

using TsxOnZoomChangedEvent = std::function<void(QObject* Sender)>;

class IsxZoomControllerEventsPublisher
{
public:
  virtual ~IsxZoomControllerEventsPublisher() = default;
  virtual void SetOnZoomChanged(const TsxOnZoomChangedEvent& AValue) = 0;
};
