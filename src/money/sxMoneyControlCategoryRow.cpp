#include "money/sxMoneyControlCategoryRow.h"

#include "core/sxObjectList.h"
#include "core/sxStringRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "money/sxMoneyControlGroups.h"

using CFP = TsxCategoryRowConfigProperty;

TsxMoneyControlCategoryRow::~TsxMoneyControlCategoryRow()
{
  ReleaseInstance();
}

void TsxMoneyControlCategoryRow::ReleaseInstance()
{
  // The repository keeps the instance until its entity goes: it must not call back into a
  // row that is no longer there.
  if (FEntityInstance) {
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

std::unique_ptr<IsxMoneyControlCategoryValues> TsxMoneyControlCategoryRow::Values() const
{
  return std::make_unique<TsxMoneyControlCategoryValues>(GetIndex(), OwnerGrid());
}

// --- the entity ----------------------------------------------------------------------------

std::shared_ptr<IsxEntityInstance>
TsxMoneyControlCategoryRow::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return nullptr;
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { InstancePropertiesChanged(ASender); };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { InstanceRemoved(ASender); };
  return FEntityInstance;
}

std::shared_ptr<IsxEntity> TsxMoneyControlCategoryRow::GetEntity()
{
  return FEntityInstance ? FEntityInstance->Entity() : nullptr;
}

void TsxMoneyControlCategoryRow::EntityPropertiesChanged()
{
  if (IsGridReloaded() || !FEntityInstance)
    return;
  const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity();
  if (entity && StoredTitle() != entity->GetTitle())
    entity->SetEntityPropertiesChanged(this);
}

void TsxMoneyControlCategoryRow::InstancePropertiesChanged(const void* ASender)
{
  if (ASender == static_cast<const void*>(this) || !FEntityInstance)
    return;
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetToGridRow();
  if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
    SetUserDefinedTitle(entity->GetTitle());
  SetTitle(UserDefinedTitle());
  SetChanged();
}

void TsxMoneyControlCategoryRow::InstanceRemoved(const void* ASender)
{
  if (ASender == static_cast<const void*>(this))
    return;
  if (auto* owner = dynamic_cast<IsxEntityInstanceOwner*>(OwnerGrid()))
    owner->EntityDeleted(ID());
}

// --- row hooks -----------------------------------------------------------------------------

void TsxMoneyControlCategoryRow::InitDefaults()
{
  TsxConfigurableMoneyCategoryRow::InitDefaults();
  ReleaseInstance();
}

bool TsxMoneyControlCategoryRow::IsHidden() const
{
  if (TsxConfigurableMoneyCategoryRow::IsHidden())
    return true;
  const auto* group = dynamic_cast<const TsxMoneyCategoryListGroup*>(ParentRow());
  return group && group->ListedCategories() == TsxListedCategories::lcatTag;
}

void TsxMoneyControlCategoryRow::TitleChanged()
{
  TsxConfigurableMoneyCategoryRow::TitleChanged();
  EntityPropertiesChanged();
}

void TsxMoneyControlCategoryRow::InitConfigurableProperties()
{
  TsxConfigurableMoneyCategoryRow::InitConfigurableProperties();
  SetConfigurableProperties(ConfigurableProperties() +
                            TsxCategoryRowConfigProperties{CFP::cfpTitle, CFP::cfpHidden, CFP::cfpDescr});
}

// --- TsxMoneyControlCategorySorter ---------------------------------------------------------

int TsxMoneyControlCategorySorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  auto* a = const_cast<TsxMoneyCategoryRow*>(dynamic_cast<const TsxMoneyCategoryRow*>(AObj1));
  auto* b = const_cast<TsxMoneyCategoryRow*>(dynamic_cast<const TsxMoneyCategoryRow*>(AObj2));
  if (!a || !b)
    return (a ? 0 : 1) - (b ? 0 : 1);
  // Compared, not subtracted: the catch-all row's key is the largest int.
  if (a->InternalIndex() != b->InternalIndex())
    return a->InternalIndex() < b->InternalIndex() ? -1 : 1;
  if (const int byTitle = sxStringRoutines::CompareTextIgnoreCase(a->UserDefinedTitle(), b->UserDefinedTitle()))
    return byTitle;
  return sxStringRoutines::CompareTextIgnoreCase(a->IDtext(), b->IDtext());
}
