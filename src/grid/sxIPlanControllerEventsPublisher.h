#pragma once
// What the relay of "ShowPlanChanged" needs of a plan publisher.

#include <QObject>
#include <QString>
#include <functional>

// The name under which a plan controller announces a change of its flag.
namespace sxPlanEvents {
inline const QString ShowPlanChanged = QStringLiteral("ShowPlanChanged");
} // namespace sxPlanEvents

using TsxOnShowPlanChangedEvent = std::function<void(QObject* Sender)>;

class IsxPlanControllerEventsPublisher
{
public:
  virtual ~IsxPlanControllerEventsPublisher() = default;
  virtual void SetOnShowPlanChanged(const TsxOnShowPlanChangedEvent& AValue) = 0;
};
