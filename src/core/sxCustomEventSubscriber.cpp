/*
 * Keeps each relay's subscriptions in a vector in the order added, plus a process-wide list of
 * publishers that ever had one. AddSubscription appends without duplicates and watches both ends,
 * so a destroyed object's subscriptions are dropped at once. RelayEvent walks them newest first
 * when a derived relay passes on a firing. The static operations reach a relay only through the
 * class-picking function they are given.
 */
#include "core/sxCustomEventSubscriber.h"

#include <algorithm>

namespace {

// A function-local static holding QPointers, so a destroyed publisher reads as null instead of a
// dangling address.
std::vector<QPointer<QObject>>& PublisherList()
{
  static std::vector<QPointer<QObject>> list;
  return list;
}

void AddPublisher(QObject* APublisher)
{
  auto& list = PublisherList();
  if (std::find(list.begin(), list.end(), APublisher) == list.end())
    list.emplace_back(APublisher);
}

} // namespace

TsxCustomEventSubscriber::TsxCustomEventSubscriber() : FWatcher(std::make_unique<QObject>()) {}

TsxCustomEventSubscriber::~TsxCustomEventSubscriber() = default;

void TsxCustomEventSubscriber::AddSubscription(QObject* ASubscriber, QObject* APublisher, const QString& AEventName)
{
  AddPublisher(APublisher);
  // An identical subscription already present ends the call with nothing added or watched.
  for (auto it = FSubscriptions.rbegin(); it != FSubscriptions.rend(); ++it) {
    const TsxSubscription& s = **it;
    if (s.Subscriber == ASubscriber && s.Publisher == APublisher && s.EventName == AEventName)
      return;
  }
  FSubscriptions.push_back(std::make_unique<TsxSubscription>(TsxSubscription{APublisher, ASubscriber, AEventName}));
  Watch(ASubscriber);
  Watch(APublisher);
}

bool TsxCustomEventSubscriber::HasSubscription(const QObject* ASubscriber, const QObject* APublisher,
                                               const QString& AEventName) const
{
  return std::any_of(FSubscriptions.begin(), FSubscriptions.end(), [&](const auto& s) {
    return s->Subscriber == ASubscriber && s->Publisher == APublisher && s->EventName == AEventName;
  });
}

void TsxCustomEventSubscriber::RemoveSubscriber(const QObject* ASubscriber)
{
  // Walks by index from the end so an erase never shifts an entry not yet visited; the int index
  // stops at -1 on an empty vector.
  for (int i = static_cast<int>(FSubscriptions.size()) - 1; i >= 0; --i)
    if (FSubscriptions[static_cast<size_t>(i)]->Subscriber == ASubscriber)
      FSubscriptions.erase(FSubscriptions.begin() + i);
}

void TsxCustomEventSubscriber::RemoveAllSubscriptions()
{
  while (!FSubscriptions.empty())
    FSubscriptions.pop_back();
}

void TsxCustomEventSubscriber::Watch(QObject* AObject)
{
  if (!AObject || FWatched.contains(AObject))
    return;
  FWatched.insert(AObject);
  // FWatcher as the connection's context ends the connection when the relay is destroyed, so the
  // captured this is never used afterwards; the direct connection runs Forget inside the destroyed
  // signal itself.
  QObject::connect(
    AObject, &QObject::destroyed, FWatcher.get(), [this, AObject] { Forget(AObject); }, Qt::DirectConnection);
}

void TsxCustomEventSubscriber::Forget(QObject* AObject)
{
  FWatched.remove(AObject);
  for (int i = static_cast<int>(FSubscriptions.size()) - 1; i >= 0; --i) {
    const TsxSubscription& s = *FSubscriptions[static_cast<size_t>(i)];
    if (s.Subscriber == AObject || s.Publisher == AObject)
      FSubscriptions.erase(FSubscriptions.begin() + i);
  }
}

void TsxCustomEventSubscriber::RelayEvent(QObject* APublisher, const QString& AEventName,
                                          const std::function<void(QObject*)>& ACall)
{
  std::vector<QObject*> targets;
  // Targets are collected first, so calls that add or remove subscriptions cannot disturb this
  // iteration.
  for (auto it = FSubscriptions.rbegin(); it != FSubscriptions.rend(); ++it)
    if ((*it)->Publisher == APublisher && (*it)->EventName == AEventName)
      targets.push_back((*it)->Subscriber);
  // Rechecked before each call: a subscription removed by an earlier call, or erased by Forget
  // when an object died, is skipped.
  for (QObject* subscriber : targets)
    if (HasSubscription(subscriber, APublisher, AEventName))
      ACall(subscriber);
}

void TsxCustomEventSubscriber::Subscribe(TsxSubscriberClassFor AClassFor, QObject* ASubscriber, QObject* APublisher,
                                         const QString& AEventName)
{
  const TsxEventSubscriberClass s = AClassFor(APublisher);
  if (!s)
    return;
  if (TsxCustomEventSubscriber* relay = s())
    relay->AddSubscription(ASubscriber, APublisher, AEventName);
}

void TsxCustomEventSubscriber::UnSubscribeFrom(TsxSubscriberClassFor AClassFor, QObject* ASubscriber,
                                               QObject* APublisher)
{
  // A publisher never subscribed to has nothing to remove; returning here avoids asking the relay
  // class for its instance, which would create one.
  if (!APublisher || !IsKnownPublisher(APublisher))
    return;
  const TsxEventSubscriberClass s = AClassFor(APublisher);
  if (!s)
    return;
  if (TsxCustomEventSubscriber* relay = s())
    relay->RemoveSubscriber(ASubscriber);
}

void TsxCustomEventSubscriber::UnSubscribeAllFrom(TsxSubscriberClassFor AClassFor, QObject* APublisher)
{
  if (!APublisher)
    return;
  const TsxEventSubscriberClass s = AClassFor(APublisher);
  if (!s)
    return;
  if (TsxCustomEventSubscriber* relay = s())
    relay->RemoveAllSubscriptions();
}

void TsxCustomEventSubscriber::UnSubscribeFromAll(TsxSubscriberClassFor AClassFor, QObject* ASubscriber)
{
  // A copy: destroyed publishers are null here and are skipped, never looked into.
  const std::vector<QPointer<QObject>> publishers = PublisherList();
  // Newest publishers first; publishers sharing a relay repeat RemoveSubscriber on it, and the
  // repeats find nothing.
  for (auto it = publishers.rbegin(); it != publishers.rend(); ++it)
    if (QObject* publisher = it->data())
      UnSubscribeFrom(AClassFor, ASubscriber, publisher);
}

bool TsxCustomEventSubscriber::IsKnownPublisher(const QObject* APublisher)
{
  const auto& list = PublisherList();
  // Destroyed entries read as null and never match a live address.
  return APublisher && std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.data() == APublisher; });
}

void TsxCustomEventSubscriber::InitialisePublisherList()
{
  PublisherList().clear();
}

void TsxCustomEventSubscriber::FinalisePublisherList()
{
  PublisherList().clear();
}
