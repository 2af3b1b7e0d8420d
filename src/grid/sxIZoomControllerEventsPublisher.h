#pragma once
// What the relay of "ZoomChanged" needs of a zoom publisher.

#include <QObject>
#include <QString>
#include <functional>

// The name under which a zoom controller announces a change of the zoom.
namespace sxZoomEvents {
inline const QString ZoomChanged = QStringLiteral("ZoomChanged");
} // namespace sxZoomEvents

using TsxOnZoomChangedEvent = std::function<void(QObject* Sender)>;

class IsxZoomControllerEventsPublisher
{
public:
  virtual ~IsxZoomControllerEventsPublisher() = default;
  virtual void SetOnZoomChanged(const TsxOnZoomChangedEvent& AValue) = 0;
};
