#pragma once
// The registry of named-event subscriptions. Controllers and grids publish named events
// ("PeriodChanged", "ZoomChanged", ...); grids, charts and pages subscribe by name without
// holding the publisher's handlers. One relay per publisher class keeps the subscriptions
// of its publishers, hooks their events and calls the subscribers, newest first.
//
// Publishers and subscribers are QObjects, compared by identity. A subscription ends when
// it is unsubscribed, when its subscriber or publisher is destroyed, or when its relay is
// disposed. Main thread only.

#include "core/sxSingleton.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TsxCustomEventSubscriber;

// A relay class: answers the relay's one instance, created on first use.
using TsxEventSubscriberClass = TsxCustomEventSubscriber* (*)();
// Picks the relay class that serves a publisher's class; nullptr when none does.
using TsxSubscriberClassFor = TsxEventSubscriberClass (*)(QObject* APublisher);

struct TsxSubscription
{
  QObject* Publisher = nullptr;  // borrowed
  QObject* Subscriber = nullptr; // borrowed
  QString EventName;
};

class TsxCustomEventSubscriber
{
public:
  TsxCustomEventSubscriber();
  virtual ~TsxCustomEventSubscriber();
  TsxCustomEventSubscriber(const TsxCustomEventSubscriber&) = delete;
  TsxCustomEventSubscriber& operator=(const TsxCustomEventSubscriber&) = delete;

  // Records the publisher in the publisher list and appends the subscription unless the
  // same one (event names compared case-sensitively) is there already.
  virtual void AddSubscription(QObject* ASubscriber, QObject* APublisher, const QString& AEventName);

  // In the order they were added.
  const std::vector<std::unique_ptr<TsxSubscription>>& Subscriptions() const { return FSubscriptions; }
  bool HasSubscription(const QObject* ASubscriber, const QObject* APublisher, const QString& AEventName) const;
  // Removes every subscription of the subscriber, to any publisher; last to first.
  void RemoveSubscriber(const QObject* ASubscriber);
  void RemoveAllSubscriptions();

  // Class-level: the base serves no publisher and has no instance.
  static TsxEventSubscriberClass SubscriberClassFor(QObject*) { return nullptr; }
  static TsxCustomEventSubscriber* Instance() { return nullptr; }

  // The class-level operations, called on the subscriber class that AClassFor stands for
  // (see TsxEventSubscriptions for the short form).
  static void Subscribe(TsxSubscriberClassFor AClassFor, QObject* ASubscriber, QObject* APublisher,
                        const QString& AEventName);
  // Removes the subscriber's subscriptions to every publisher served by the same relay.
  static void UnSubscribeFrom(TsxSubscriberClassFor AClassFor, QObject* ASubscriber, QObject* APublisher);
  // Empties the relay that serves the publisher's class.
  static void UnSubscribeAllFrom(TsxSubscriberClassFor AClassFor, QObject* APublisher);
  static void UnSubscribeFromAll(TsxSubscriberClassFor AClassFor, QObject* ASubscriber);

  // The process-wide list of publishers that ever received a subscription. Destroyed
  // publishers drop out of it.
  static bool IsKnownPublisher(const QObject* APublisher);
  static void InitialisePublisherList();
  static void FinalisePublisherList();

protected:
  // Calls ACall for every subscriber of that publisher's event, newest subscription first.
  // The walk works on a snapshot: a subscriber added meanwhile waits for the next firing,
  // one removed meanwhile (or destroyed) is no longer called.
  void RelayEvent(QObject* APublisher, const QString& AEventName, const std::function<void(QObject*)>& ACall);

private:
  void Watch(QObject* AObject);
  void Forget(QObject* AObject);

  std::vector<std::unique_ptr<TsxSubscription>> FSubscriptions;
  // objects whose destruction ends their subscriptions; FWatcher carries the connections
  QSet<QObject*> FWatched;
  std::unique_ptr<QObject> FWatcher;
};

// The short form of the class-level operations for a subscriber class C that declares
// static SubscriberClassFor.
template <typename C>
struct TsxEventSubscriptions
{
  static void Subscribe(QObject* ASubscriber, QObject* APublisher, const QString& AEventName)
  {
    TsxCustomEventSubscriber::Subscribe(&C::SubscriberClassFor, ASubscriber, APublisher, AEventName);
  }
  static void UnSubscribeFrom(QObject* ASubscriber, QObject* APublisher)
  {
    TsxCustomEventSubscriber::UnSubscribeFrom(&C::SubscriberClassFor, ASubscriber, APublisher);
  }
  static void UnSubscribeAllFrom(QObject* APublisher)
  {
    TsxCustomEventSubscriber::UnSubscribeAllFrom(&C::SubscriberClassFor, APublisher);
  }
  static void UnSubscribeFromAll(QObject* ASubscriber)
  {
    TsxCustomEventSubscriber::UnSubscribeFromAll(&C::SubscriberClassFor, ASubscriber);
  }
};

// The base of an event relay: one instance per relay class, serving publishers that offer
// TPublisherIntf and calling subscribers that offer TSubscriberIntf.
//
// TRelay provides
//   void InstallHandler(TPublisherIntf& APublisher, const QString& AEventName);
// which sets the publisher's handler for the named event to one that calls
//   Relay(Sender, "EventName", [&](TSubscriberIntf& S) { S.TheOperation(Sender, ...); });
// and is constructible by TsxSingleton (a public or befriended default constructor).
template <typename TRelay, typename TPublisherIntf, typename TSubscriberIntf>
class TsxEventRelay : public TsxCustomEventSubscriber, public TsxSingleton<TRelay>
{
public:
  // The relay class reference: its one instance, created on first use.
  static TsxCustomEventSubscriber* Instance() { return &TsxSingleton<TRelay>::Instance(); }
  using TsxSingleton<TRelay>::Dispose;
  using TsxSingleton<TRelay>::Exists;

  // Nothing for a publisher without the publisher interface of this relay.
  void AddSubscription(QObject* ASubscriber, QObject* APublisher, const QString& AEventName) override
  {
    auto* publisher = dynamic_cast<TPublisherIntf*>(APublisher);
    if (!publisher)
      return;
    TsxCustomEventSubscriber::AddSubscription(ASubscriber, APublisher, AEventName);
    static_cast<TRelay*>(this)->InstallHandler(*publisher, AEventName);
  }

protected:
  // Passes one firing of ASender's event to its subscribers, newest first; a subscriber
  // without the subscriber interface is skipped. Nothing once the relay is disposed.
  template <typename F>
  static void Relay(QObject* ASender, const QString& AEventName, F&& ACall)
  {
    if (!Exists())
      return;
    TRelay& relay = TsxSingleton<TRelay>::Instance();
    relay.RelayEvent(ASender, AEventName, [&](QObject* ASubscriber) {
      if (auto* target = dynamic_cast<TSubscriberIntf*>(ASubscriber))
        ACall(*target);
    });
  }
};
