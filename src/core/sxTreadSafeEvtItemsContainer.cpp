/*
 * Keeps the three event handlers in one record that EventsFor makes only for a non-empty value.
 * Getters fall back to a shared static empty function, and each Do hook runs the base hook before
 * the handler. The update container makes its locker on first use and wires it to its own virtual
 * hooks.
 */
#include "core/sxTreadSafeEvtItemsContainer.h"

#include <utility>

namespace {
// What an event answers while its container has no record of events.
template <typename TEvent>
const TEvent& EmptyEvent()
{
  // The local static is built once, on first use, so each getter can return a const reference
  // whether or not a record exists.
  static const TEvent empty;
  return empty;
}
} // namespace

TsxTreadSafeEvtItemsContainer::TsxTreadSafeEvtItemsContainer() = default;

TsxTreadSafeEvtItemsContainer::~TsxTreadSafeEvtItemsContainer() = default;

TsxTreadSafeEvtItemsContainer::TsxEvents* TsxTreadSafeEvtItemsContainer::EventsFor(bool ANonEmpty)
{
  // An empty event needs no record: clearing one that was never set makes none.
  if (!FEvents && ANonEmpty)
    FEvents = std::make_unique<TsxEvents>();
  return FEvents.get();
}

const TsxNotifyEvent& TsxTreadSafeEvtItemsContainer::OnChanged() const
{
  return FEvents ? FEvents->OnChanged : EmptyEvent<TsxNotifyEvent>();
}

void TsxTreadSafeEvtItemsContainer::SetOnChanged(TsxNotifyEvent AValue)
{
  if (TsxEvents* events = EventsFor(static_cast<bool>(AValue)))
    events->OnChanged = std::move(AValue);
}

const TBeforeRemoveItemEvent& TsxTreadSafeEvtItemsContainer::BeforeRemoveItem() const
{
  return FEvents ? FEvents->BeforeRemoveItem : EmptyEvent<TBeforeRemoveItemEvent>();
}

void TsxTreadSafeEvtItemsContainer::SetBeforeRemoveItem(TBeforeRemoveItemEvent AValue)
{
  if (TsxEvents* events = EventsFor(static_cast<bool>(AValue)))
    events->BeforeRemoveItem = std::move(AValue);
}

const TAfterAddItemEvent& TsxTreadSafeEvtItemsContainer::OnAfterAddItem() const
{
  return FEvents ? FEvents->OnAfterAddItem : EmptyEvent<TAfterAddItemEvent>();
}

void TsxTreadSafeEvtItemsContainer::SetOnAfterAddItem(TAfterAddItemEvent AValue)
{
  if (TsxEvents* events = EventsFor(static_cast<bool>(AValue)))
    events->OnAfterAddItem = std::move(AValue);
}

TAfterAddItemEvent TsxTreadSafeEvtItemsContainer::ExchangeOnAfterAddItem(TAfterAddItemEvent AValue)
{
  TsxEvents* events = EventsFor(static_cast<bool>(AValue));
  // With no record and an empty value there is nothing to replace, so an empty event comes back.
  return events ? std::exchange(events->OnAfterAddItem, std::move(AValue)) : TAfterAddItemEvent();
}

void TsxTreadSafeEvtItemsContainer::DoChanged()
{
  TsxTreadSafeItemsContainer::DoChanged();
  if (FEvents && FEvents->OnChanged)
    FEvents->OnChanged(this);
}

void TsxTreadSafeEvtItemsContainer::DoAfterAddItem(int AIndex)
{
  TsxTreadSafeItemsContainer::DoAfterAddItem(AIndex);
  if (FEvents && FEvents->OnAfterAddItem)
    FEvents->OnAfterAddItem(AIndex);
}

void TsxTreadSafeEvtItemsContainer::DoBeforeRemoveItem(int AIndex, bool& ACanRemove)
{
  TsxTreadSafeItemsContainer::DoBeforeRemoveItem(AIndex, ACanRemove);
  // The handler is asked only while the base hook still allows the removal, so it can veto a
  // removal but never undo a veto.
  if (ACanRemove && FEvents && FEvents->BeforeRemoveItem)
    FEvents->BeforeRemoveItem(AIndex, ACanRemove);
}

TsxTreadSafeUpdItemsContainer::TsxTreadSafeUpdItemsContainer() = default;

TsxTreadSafeUpdItemsContainer::~TsxTreadSafeUpdItemsContainer()
{
  // The pointer is swapped for null before the locker is freed.
  delete FUpdLocker.exchange(nullptr);
}

TsxUpdLocker& TsxTreadSafeUpdItemsContainer::Locker()
{
  // Acquire pairs with the acq_rel exchange below, so a locker seen here is fully built, handlers
  // included.
  TsxUpdLocker* locker = FUpdLocker.load(std::memory_order_acquire);
  if (locker)
    return *locker;
  auto made = std::make_unique<TsxUpdLocker>();
  // The handlers dispatch at call time, so descendants' overrides run.
  made->OnBeginUpdate = [this] { DoBeginUpdate(); };
  made->OnAfterEndUpdate = [this] { DoAfterEndUpdate(); };
  // Two threads making one at once: the first stored wins, the other's goes.
  if (FUpdLocker.compare_exchange_strong(locker, made.get(), std::memory_order_acq_rel))
    return *made.release();
  // On a lost race compare_exchange_strong has written the winning pointer into locker, and made
  // frees its own locker on return.
  return *locker;
}
