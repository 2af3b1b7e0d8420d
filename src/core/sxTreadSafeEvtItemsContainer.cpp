#include "core/sxTreadSafeEvtItemsContainer.h"

void TsxTreadSafeEvtItemsContainer::DoChanged()
{
  TsxTreadSafeItemsContainer::DoChanged();
  if (OnChanged)
    OnChanged(this);
}

void TsxTreadSafeEvtItemsContainer::DoAfterAddItem(int AIndex)
{
  TsxTreadSafeItemsContainer::DoAfterAddItem(AIndex);
  if (OnAfterAddItem)
    OnAfterAddItem(AIndex);
}

void TsxTreadSafeEvtItemsContainer::DoBeforeRemoveItem(int AIndex, bool& ACanRemove)
{
  TsxTreadSafeItemsContainer::DoBeforeRemoveItem(AIndex, ACanRemove);
  if (ACanRemove && BeforeRemoveItem)
    BeforeRemoveItem(AIndex, ACanRemove);
}

TsxTreadSafeUpdItemsContainer::TsxTreadSafeUpdItemsContainer() = default;

TsxTreadSafeUpdItemsContainer::~TsxTreadSafeUpdItemsContainer()
{
  delete FUpdLocker.exchange(nullptr);
}

TsxUpdLocker& TsxTreadSafeUpdItemsContainer::Locker()
{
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
  return *locker;
}
