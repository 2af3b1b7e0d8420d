/*
 * Keeps a group row and its entity instance in step in both directions. The instance's change
 * event sets the group's title. A title change of the group is pushed to the entity with the group
 * as sender, and the event handler ignores that sender, so the change does not come back to the
 * group.
 */
#include "money/sxMoneyGroup.h"

#include "grid/sxIVisualGrid.h"
#include "grid/sxVisualGridColumns.h"

using CFP = TsxCategoryRowConfigProperty;

TsxMoneyGroup::~TsxMoneyGroup()
{
  ReleaseInstance();
}

void TsxMoneyGroup::ReleaseInstance()
{
  // The repository keeps the instance until its entity goes: it must not call back into a
  // group that is no longer there.
  if (FEntityInstance) {
    // The event handler captures this; clearing it first means an instance still held elsewhere
    // never calls into a destroyed group.
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

void TsxMoneyGroup::InitDefaults()
{
  TsxConfigurableMoneyCategoryRow::InitDefaults();
  // Resetting the row also drops any earlier binding to an entity.
  ReleaseInstance();
  SetOfficiallyAdded(true);
  BorderWidths().Top = 2;
}

void TsxMoneyGroup::InitConfigurableProperties()
{
  TsxConfigurableMoneyCategoryRow::InitConfigurableProperties();
  TsxCategoryRowConfigProperties properties = ConfigurableProperties();
  properties.Exclude(CFP::cfpTitle);
  properties.Include(CFP::cfpDescr);
  SetConfigurableProperties(properties);
}

std::shared_ptr<IsxEntityInstance> TsxMoneyGroup::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return nullptr;
  // A second binding replaces the first, and the old instance's events are cleared before it goes.
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { EntityPropertiesChanged(ASender); };
  return FEntityInstance;
}

void TsxMoneyGroup::EntityPropertiesChanged(const void* ASender)
{
  if (ASender == static_cast<const void*>(this) || !FEntityInstance)
    return;
  if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
    SetTitle(entity->GetTitle());
}

void TsxMoneyGroup::TitleChanged()
{
  TsxConfigurableMoneyCategoryRow::TitleChanged();
  IsxVisualGrid* grid = OwnerGrid();
  // While the grid is being cleared, title changes are not passed on to the entity.
  if (grid && grid->IsCleared())
    return;
  if (FEntityInstance)
    if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
      entity->SetEntityPropertiesChanged(this);
}

std::unique_ptr<IsxMoneyCategoryValues> TsxMoneyGroup::Values() const
{
  return std::make_unique<TsxMoneyCategoryValues>(GetIndex(), OwnerGrid());
}
