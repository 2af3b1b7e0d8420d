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

TsxTreadSafeUpdItemsContainer::TsxTreadSafeUpdItemsContainer() : FUpdLocker(std::make_unique<TsxUpdLocker>())
{
  // The handlers dispatch at call time, so descendants' overrides run.
  FUpdLocker->OnBeginUpdate = [this] { DoBeginUpdate(); };
  FUpdLocker->OnAfterEndUpdate = [this] { DoAfterEndUpdate(); };
}

TsxTreadSafeUpdItemsContainer::~TsxTreadSafeUpdItemsContainer()
{
  FUpdLocker.reset();
}
