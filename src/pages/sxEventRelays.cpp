/*
 * Implements the five event relays declared in the header and their registration with the grid
 * util-class manager. Each relay is represented by a function-local TsxRelayClass object that
 * supplies the class name and the relay's Instance accessor. When a relay's InstallHandler is
 * given a publisher and an event name, it puts a handler into the matching slot. That handler
 * later passes the sender, the event name and a per-subscriber call to Relay or RelayEvent. The
 * money-operations relay installs plain functions instead of lambdas so that IsRelayAfterEdit can
 * recognise its own after-edit dispatcher. Register, UnRegister and Reset walk the five relays in
 * one fixed order.
 */
#include "pages/sxEventRelays.h"

#include "charts/sxIZoomable.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxZoomableGrid.h"

namespace {

// --- the class objects under which the relays are registered ---

template <typename TRelay>
class TsxRelayClass : public TsxEventSubscriberClassObject
{
public:
  // Only the pointer is kept, so the name must outlive this object; every caller passes a string
  // literal.
  explicit TsxRelayClass(const char* AName) : FName(AName) {}
  const char* className() const override { return FName; }
  // Hands the manager the address of the relay's static Instance member, which is how the
  // registered class reaches the relay singleton.
  TsxEventSubscriberClass SubscriberClass() const override { return &TRelay::Instance; }

private:
  const char* FName;
};

TsxRelayClass<TsxPeriodControllerEventsSubscriber>& PeriodRelayClass()
{
  // A function-local static is built on first use, so Register and UnRegister get the same object
  // whatever the order of static initialisation across files.
  static TsxRelayClass<TsxPeriodControllerEventsSubscriber> c("TsxPeriodControllerEventsSubscriber");
  return c;
}
TsxRelayClass<TsxZoomControllerEventsSubscriber>& ZoomRelayClass()
{
  static TsxRelayClass<TsxZoomControllerEventsSubscriber> c("TsxZoomControllerEventsSubscriber");
  return c;
}
TsxRelayClass<TsxPlanControllerEventsSubscriber>& PlanRelayClass()
{
  static TsxRelayClass<TsxPlanControllerEventsSubscriber> c("TsxPlanControllerEventsSubscriber");
  return c;
}
TsxRelayClass<TsxDisplaySettingsEventsSubscriber>& DisplaySettingsRelayClass()
{
  static TsxRelayClass<TsxDisplaySettingsEventsSubscriber> c("TsxDisplaySettingsEventsSubscriber");
  return c;
}
TsxRelayClass<TsxMoneyOperationsEventsSubscriber>& MoneyOperationsRelayClass()
{
  static TsxRelayClass<TsxMoneyOperationsEventsSubscriber> c("TsxMoneyOperationsEventsSubscriber");
  return c;
}

// --- the operations grid's dispatchers: plain functions, so that the grid's slot can tell
// whether it holds one of them ---

using TsxAfterEditFn = void (*)(QObject*, int, const TsxMoneyOperationInfo*);

// The publisher's slot keeps this function after the relay is disposed, so the call is dropped
// whenever Exists reports no relay.
void AfterEditDispatcher(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  if (TsxMoneyOperationsEventsSubscriber::Exists())
    static_cast<TsxMoneyOperationsEventsSubscriber&>(*TsxMoneyOperationsEventsSubscriber::Instance())
      .DoAfterEdit(ASender, ARow, AOldInfo);
}

void NewOpRequestDispatcher(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  if (TsxMoneyOperationsEventsSubscriber::Exists())
    static_cast<TsxMoneyOperationsEventsSubscriber&>(*TsxMoneyOperationsEventsSubscriber::Instance())
      .DoInsertRequest(ASender, AOperationInfo);
}

void EditOpRequestDispatcher(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  if (TsxMoneyOperationsEventsSubscriber::Exists())
    static_cast<TsxMoneyOperationsEventsSubscriber&>(*TsxMoneyOperationsEventsSubscriber::Instance())
      .DoEditRequest(ASender, AOperationInfo);
}

} // namespace

// --- period ---

void TsxPeriodControllerEventsSubscriber::InstallHandler(IsxPeriodControllerEventsPublisher& APublisher,
                                                         const QString& AEventName)
{
  if (AEventName == sxPeriodEvents::PeriodChanged)
    APublisher.SetOnPeriodChanged([](QObject* Sender) {
      // The outer lambda captures nothing and so does not depend on any relay object. Each
      // IsxPeriodical subscriber receives the publisher's sender unchanged.
      Relay(Sender, sxPeriodEvents::PeriodChanged, [&](IsxPeriodical& S) { S.PeriodChanged(Sender); });
    });
  else if (AEventName == sxPeriodEvents::PeriodWidthChanged)
    APublisher.SetOnPeriodWidthChanged([](QObject* Sender, int ADelta) {
      // The width delta is forwarded to every subscriber exactly as the publisher reported it.
      Relay(Sender, sxPeriodEvents::PeriodWidthChanged,
            [&](IsxPeriodical& S) { S.PeriodWidthChanged(Sender, ADelta); });
    });
}

// --- zoom ---

void TsxZoomControllerEventsSubscriber::InstallHandler(IsxZoomControllerEventsPublisher& APublisher,
                                                       const QString& AEventName)
{
  // Every other event name installs nothing and leaves the publisher's slot as it was.
  if (AEventName != sxZoomEvents::ZoomChanged)
    return;
  APublisher.SetOnZoomChanged([](QObject* Sender) {
    // A chart answers as IsxZoomable; a grid's zoom layer follows the controller itself.
    Relay(Sender, sxZoomEvents::ZoomChanged, [&](QObject& S) {
      // The relay's subscriber type is QObject, so each subscriber is tested here. IsxZoomable is
      // tried first, so an object of both kinds gets only that call, and an object of neither kind
      // is skipped.
      if (auto* zoomable = dynamic_cast<IsxZoomable*>(&S))
        zoomable->ZoomChanged(Sender);
      else if (auto* grid = dynamic_cast<TsxZoomableGrid*>(&S))
        grid->ZoomChanged(Sender);
    });
  });
}

// --- plan ---

void TsxPlanControllerEventsSubscriber::InstallHandler(IsxPlanControllerEventsPublisher& APublisher,
                                                       const QString& AEventName)
{
  // Only this event is handled, and any other name leaves the slot untouched; the display-settings
  // relay below works the same way.
  if (AEventName == sxPlanEvents::ShowPlanChanged)
    APublisher.SetOnShowPlanChanged([](QObject* Sender) {
      Relay(Sender, sxPlanEvents::ShowPlanChanged, [&](IsxPlannable& S) { S.PlanDisplayChanged(Sender); });
    });
}

// --- display settings ---

void TsxDisplaySettingsEventsSubscriber::InstallHandler(IsxDisplaySettingsEventsPublisher& APublisher,
                                                        const QString& AEventName)
{
  if (AEventName == DisplaySettingsChangedEventName)
    APublisher.SetOnDisplaySettingsChanged([](QObject* Sender) {
      Relay(Sender, DisplaySettingsChangedEventName,
            [&](IsxDisplaySettingsConfigurable& S) { S.DisplaySettingsChanged(); });
    });
}

// --- money operations ---

void TsxMoneyOperationsEventsSubscriber::AddSubscription(QObject* ASubscriber, QObject* APublisher,
                                                         const QString& AEventName)
{
  // Yields null for a publisher without the money-operations interface; the check is then skipped
  // and the base subscription still runs.
  auto* publisher = dynamic_cast<IsxMoneyOperationsEventsPublisher*>(APublisher);
  // The error fires only when the slot is filled and holds something other than
  // AfterEditDispatcher. A second subscription to the same grid therefore passes, because its slot
  // already holds the relay's own dispatcher.
  if (publisher && AEventName == sxMoneyOperationsEvents::AfterEdit && publisher->OnAfterEdit() &&
      !IsRelayAfterEdit(*publisher))
    sxNotificator::Error(QStringLiteral("Internal error: the after-edit event of %1 already has its handler; "
                                        "a subscription to \"AfterEdit\" would replace it")
                           .arg(sxGridUtilClasses::PublisherClassName(APublisher)));
  TsxEventRelay::AddSubscription(ASubscriber, APublisher, AEventName);
}

void TsxMoneyOperationsEventsSubscriber::InstallHandler(IsxMoneyOperationsEventsPublisher& APublisher,
                                                        const QString& AEventName)
{
  // Plain function pointers are stored rather than lambdas, which lets IsRelayAfterEdit compare
  // the stored target by address.
  if (AEventName == sxMoneyOperationsEvents::AfterEdit)
    APublisher.SetOnAfterEdit(&AfterEditDispatcher);
  else if (AEventName == sxMoneyOperationsEvents::NewOpRequest)
    APublisher.SetOnInsertRequest(&NewOpRequestDispatcher);
  else if (AEventName == sxMoneyOperationsEvents::EditOpRequest)
    APublisher.SetOnEditRequest(&EditOpRequestDispatcher);
}

void TsxMoneyOperationsEventsSubscriber::DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  // The relay itself implements IsxMoneyOperationsEvents, and the three dispatchers above enter
  // through these overrides. Any subscriber that lacks the interface is skipped.
  RelayEvent(ASender, sxMoneyOperationsEvents::AfterEdit, [&](QObject* S) {
    if (auto* target = dynamic_cast<IsxMoneyOperationsEvents*>(S))
      target->DoAfterEdit(ASender, ARow, AOldInfo);
  });
}

void TsxMoneyOperationsEventsSubscriber::DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  // AOperationInfo is captured by reference, so the same record object is handed to each
  // subscriber in turn.
  RelayEvent(ASender, sxMoneyOperationsEvents::NewOpRequest, [&](QObject* S) {
    if (auto* target = dynamic_cast<IsxMoneyOperationsEvents*>(S))
      target->DoInsertRequest(ASender, AOperationInfo);
  });
}

void TsxMoneyOperationsEventsSubscriber::DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  RelayEvent(ASender, sxMoneyOperationsEvents::EditOpRequest, [&](QObject* S) {
    if (auto* target = dynamic_cast<IsxMoneyOperationsEvents*>(S))
      target->DoEditRequest(ASender, AOperationInfo);
  });
}

bool TsxMoneyOperationsEventsSubscriber::IsRelayAfterEdit(const IsxMoneyOperationsEventsPublisher& APublisher)
{
  // target yields a pointer only when the slot holds a plain function pointer of exactly
  // TsxAfterEditFn's type. An empty slot or a lambda gives null, and the result is then false.
  const TsxAfterEditFn* fn = APublisher.OnAfterEdit().target<TsxAfterEditFn>();
  return fn && *fn == &AfterEditDispatcher;
}

// --- registration ---

namespace {

template <typename TRelay>
void RegisterRelay(const char* APublisherClass, TsxRelayClass<TRelay>& AClass)
{
  // The Latin-1 class name is the key under which the manager files AClass as the event subscriber
  // for that publisher class.
  TsxGridUtilClassesManager::RegisterUtilClass(QString::fromLatin1(APublisherClass), AClass,
                                               TsxUtilClassType::uctEventSubscriber);
}

template <typename TRelay>
void UnRegisterRelay(TsxRelayClass<TRelay>& AClass)
{
  TsxGridUtilClassesManager::UnRegisterUtilClass(AClass, TsxUtilClassType::uctEventSubscriber);
  // The relay singleton is disposed only after its registration is removed.
  TRelay::Dispose();
}

} // namespace

void sxEventRelays::Register()
{
  // These names must match the publishers' class names exactly, because they are the keys the
  // manager registers under.
  RegisterRelay("TsxPeriodController", PeriodRelayClass());
  RegisterRelay("TsxZoomController", ZoomRelayClass());
  RegisterRelay("TsxPlanController", PlanRelayClass());
  RegisterRelay("TsxDisplaySettingsController", DisplaySettingsRelayClass());
  RegisterRelay("TsxMoneyOperations", MoneyOperationsRelayClass());
}

void sxEventRelays::UnRegister()
{
  UnRegisterRelay(PeriodRelayClass());
  UnRegisterRelay(ZoomRelayClass());
  UnRegisterRelay(PlanRelayClass());
  UnRegisterRelay(DisplaySettingsRelayClass());
  UnRegisterRelay(MoneyOperationsRelayClass());
}

void sxEventRelays::Reset()
{
  // Only the singletons go here; the registrations made by Register stay in place.
  TsxPeriodControllerEventsSubscriber::Dispose();
  TsxZoomControllerEventsSubscriber::Dispose();
  TsxPlanControllerEventsSubscriber::Dispose();
  TsxDisplaySettingsEventsSubscriber::Dispose();
  TsxMoneyOperationsEventsSubscriber::Dispose();
}
