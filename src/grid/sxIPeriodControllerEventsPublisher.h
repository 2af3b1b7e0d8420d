#pragma once
// What the relays of "PeriodChanged" and "PeriodWidthChanged" need of a period publisher.

#include <QObject>
#include <QString>
#include <functional>

// The names under which a period controller announces its changes.
namespace sxPeriodEvents {
inline const QString PeriodChanged = QStringLiteral("PeriodChanged");
inline const QString PeriodWidthChanged = QStringLiteral("PeriodWidthChanged");
} // namespace sxPeriodEvents

using TsxOnPeriodChangedEvent = std::function<void(QObject* Sender)>;
// APeriodItemsDelta: the new number of periods less the old one.
using TsxOnPeriodWidthChangedEvent = std::function<void(QObject* Sender, int APeriodItemsDelta)>;

class IsxPeriodControllerEventsPublisher
{
public:
  virtual ~IsxPeriodControllerEventsPublisher() = default;
  virtual void SetOnPeriodChanged(const TsxOnPeriodChangedEvent& AValue) = 0;
  virtual void SetOnPeriodWidthChanged(const TsxOnPeriodWidthChangedEvent& AValue) = 0;
};
