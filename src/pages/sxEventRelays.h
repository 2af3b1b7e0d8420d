#pragma once
// The event relays: a publisher (a controller, the operations grid) has one handler slot per
// named event, while many grids, charts and pages want each event. One relay per publisher
// class puts its own dispatcher into the publisher's slot on the first subscription and then
// calls every subscriber of that publisher and event, newest subscription first. The pages
// module registers each relay as the event subscriber of its publisher's exact class name at
// start-up and unregisters it (dropping its subscriptions) at the end.
//
// Main thread only. A subscriber's exception ends the dispatch and reaches the publisher.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxIDisplaySettingsEventsPublisher.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxIPlannable.h"
#include "grid/sxIZoomControllerEventsPublisher.h"
#include "grid/sxPaintableGrid.h"
#include "money/sxIMoneyOperationsEventsPublisher.h"

#include <QString>

// The names under which the operations grid announces its edits and requests.
namespace sxMoneyOperationsEvents {
inline const QString AfterEdit = QStringLiteral("AfterEdit");
inline const QString NewOpRequest = QStringLiteral("NewOpRequest");
inline const QString EditOpRequest = QStringLiteral("EditOpRequest");
} // namespace sxMoneyOperationsEvents

inline const QString DisplaySettingsChangedEventName = QStringLiteral("DisplaySettingsChanged");

// "PeriodChanged" and "PeriodWidthChanged" of a period controller, to IsxPeriodical.
class TsxPeriodControllerEventsSubscriber
  : public TsxEventRelay<TsxPeriodControllerEventsSubscriber, IsxPeriodControllerEventsPublisher, IsxPeriodical>
{
public:
  void InstallHandler(IsxPeriodControllerEventsPublisher& APublisher, const QString& AEventName);
};

// "ZoomChanged" of a zoom controller, to IsxZoomable (charts, the analytics view) and to the
// zoom layer of every grid.
class TsxZoomControllerEventsSubscriber
  : public TsxEventRelay<TsxZoomControllerEventsSubscriber, IsxZoomControllerEventsPublisher, QObject>
{
public:
  void InstallHandler(IsxZoomControllerEventsPublisher& APublisher, const QString& AEventName);
};

// "ShowPlanChanged" of a plan controller, to IsxPlannable.
class TsxPlanControllerEventsSubscriber
  : public TsxEventRelay<TsxPlanControllerEventsSubscriber, IsxPlanControllerEventsPublisher, IsxPlannable>
{
public:
  void InstallHandler(IsxPlanControllerEventsPublisher& APublisher, const QString& AEventName);
};

// "DisplaySettingsChanged" of the display-settings controller, to IsxDisplaySettingsConfigurable.
class TsxDisplaySettingsEventsSubscriber
  : public TsxEventRelay<TsxDisplaySettingsEventsSubscriber, IsxDisplaySettingsEventsPublisher,
                         IsxDisplaySettingsConfigurable>
{
public:
  void InstallHandler(IsxDisplaySettingsEventsPublisher& APublisher, const QString& AEventName);
};

// "AfterEdit", "NewOpRequest" and "EditOpRequest" of the operations grid, to
// IsxMoneyOperationsEvents. The request record travels by reference: what one subscriber
// writes into it, the later ones and the grid see.
//
// The grid has one after-edit slot, which the binder fills: subscribing to "AfterEdit" of a
// grid whose slot holds another handler is refused with an internal error rather than
// silently cutting the binder off.
class TsxMoneyOperationsEventsSubscriber
  : public TsxEventRelay<TsxMoneyOperationsEventsSubscriber, IsxMoneyOperationsEventsPublisher,
                         IsxMoneyOperationsEvents>,
    public IsxMoneyOperationsEvents
{
public:
  void AddSubscription(QObject* ASubscriber, QObject* APublisher, const QString& AEventName) override;
  void InstallHandler(IsxMoneyOperationsEventsPublisher& APublisher, const QString& AEventName);

  // The dispatchers, in the order after-edit, new-operation request, edit-operation request.
  void DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) override;
  void DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;
  void DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;

  // Whether the publisher's after-edit slot holds this relay's dispatcher.
  static bool IsRelayAfterEdit(const IsxMoneyOperationsEventsPublisher& APublisher);
};

namespace sxEventRelays {

// Registers the five relays for their publishers' class names (period, zoom, plan, display
// settings, then the operations grid).
void Register();
// Unregisters them in the same order and frees every relay with its subscriptions.
void UnRegister();
// Frees every relay with its subscriptions and leaves the registrations (a test fixture
// that ends with grids gone).
void Reset();

} // namespace sxEventRelays
