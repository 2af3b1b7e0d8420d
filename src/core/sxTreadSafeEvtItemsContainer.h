#pragma once
// Item containers that tell others about their changes: the event container turns the
// add, remove and change hooks into events; the update container adds nesting update
// brackets (the grid's row and column lists stand on it).

#include "core/sxTreadSafeItemsContainer.h"
#include "core/sxUpdLocker.h"

#include <atomic>
#include <functional>
#include <memory>

using TsxNotifyEvent = std::function<void(TsxObject* Sender)>;
using TBeforeRemoveItemEvent = std::function<void(int ANewItemIndex, bool& ACanRemove)>;
using TAfterAddItemEvent = std::function<void(int ANewItemIndex)>;

class TsxTreadSafeEvtItemsContainer : public TsxTreadSafeItemsContainer
{
public:
  TsxTreadSafeEvtItemsContainer();
  ~TsxTreadSafeEvtItemsContainer() override;

  // The events; an unset one is an empty function. Set them before other threads use the
  // container: setting is not guarded by the items lock.
  // Fired with the container by DoChanged.
  const TsxNotifyEvent& OnChanged() const;
  void SetOnChanged(TsxNotifyEvent AValue);
  // May veto a removal by RemoveItem (Delete by index is not subject to it).
  const TBeforeRemoveItemEvent& BeforeRemoveItem() const;
  void SetBeforeRemoveItem(TBeforeRemoveItemEvent AValue);
  // Told the index of a new item; runs inside the items lock.
  const TAfterAddItemEvent& OnAfterAddItem() const;
  void SetOnAfterAddItem(TAfterAddItemEvent AValue);
  // Sets the event and hands back the one it replaces.
  TAfterAddItemEvent ExchangeOnAfterAddItem(TAfterAddItemEvent AValue);

protected:
  void DoChanged() override;
  void DoAfterAddItem(int AIndex) override;
  void DoBeforeRemoveItem(int AIndex, bool& ACanRemove) override;

private:
  struct TsxEvents
  {
    TsxNotifyEvent OnChanged;
    TBeforeRemoveItemEvent BeforeRemoveItem;
    TAfterAddItemEvent OnAfterAddItem;
  };
  // The record for a non-empty event; without one every event is empty.
  TsxEvents* EventsFor(bool ANonEmpty);

  // Made when an event is first set: every plan row of a big operations list has a list of
  // child rows, and nobody sets events on those.
  std::unique_ptr<TsxEvents> FEvents;
};

class TsxTreadSafeUpdItemsContainer : public TsxTreadSafeEvtItemsContainer, public IsxThreadUpdLock
{
public:
  TsxTreadSafeUpdItemsContainer();
  ~TsxTreadSafeUpdItemsContainer() override;

  // The locker's lock; independent of the items lock.
  std::recursive_mutex& GetUpdateLockObject() override { return Locker().GetUpdateLockObject(); }
  void BeginUpdate() override { Locker().BeginUpdate(); }
  void EndUpdate() override { Locker().EndUpdate(); }
  void AfterEndUpdate() override { DoAfterEndUpdate(); }
  bool IsUpdated() const override
  {
    const TsxUpdLocker* locker = FUpdLocker.load(std::memory_order_acquire);
    return locker && locker->IsUpdated();
  }
  int UpdateCount() const override
  {
    const TsxUpdLocker* locker = FUpdLocker.load(std::memory_order_acquire);
    return locker ? locker->UpdateCount() : 0;
  }

protected:
  // Run by the locker under its lock: after a bracket opens, and when the last one closes.
  virtual void DoBeginUpdate() {}
  virtual void DoAfterEndUpdate() {}

private:
  TsxUpdLocker& Locker();

  // Made on first need: every plan row of a big operations list has a list of child rows,
  // and few of those lists ever see an update bracket.
  std::atomic<TsxUpdLocker*> FUpdLocker{nullptr};
};
