/*
 * Implements the row's handle on its entity. Each new binding first releases the old instance and
 * then hooks the row's handlers to the new one. A deletion made elsewhere goes to the owning grid.
 * The row's own edits go out through the entity, marked with the row's address as the sender.
 */
#include "money/sxEntityCategoryRow.h"

#include "grid/sxIVisualGrid.h"

TsxEntityCategoryRow::~TsxEntityCategoryRow()
{
  ReleaseInstance();
}

void TsxEntityCategoryRow::ReleaseInstance()
{
  // The repository keeps the instance until its entity goes: it must not call back into a
  // row that is no longer there.
  if (FEntityInstance) {
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

std::shared_ptr<IsxEntityInstance> TsxEntityCategoryRow::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return nullptr;
  // The old instance stays registered with its repository, but once its events are cleared it no
  // longer calls into this row.
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  // The handlers capture the raw row pointer, which is why ReleaseInstance clears them before the
  // row lets go.
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { InstancePropertiesChanged(ASender); };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { InstanceRemoved(ASender); };
  return FEntityInstance;
}

std::shared_ptr<IsxEntity> TsxEntityCategoryRow::GetEntity()
{
  return FEntityInstance ? FEntityInstance->Entity() : nullptr;
}

void TsxEntityCategoryRow::InstanceRemoved(const void* ASender)
{
  // A deletion this row sent itself goes no further.
  if (SentByThisRow(ASender))
    return;
  // Only a grid that is an IsxEntityInstanceOwner hears of the deletion; with any other grid
  // nothing happens.
  if (auto* owner = dynamic_cast<IsxEntityInstanceOwner*>(OwnerGrid()))
    owner->EntityDeleted(ID());
}

void TsxEntityCategoryRow::ShareEntityChange()
{
  if (const std::shared_ptr<IsxEntity> entity = GetEntity())
    entity->SetEntityPropertiesChanged(this);
}

void TsxEntityCategoryRow::ShareTitleChange()
{
  // An unchanged title sends nothing, so no round of notices goes out.
  if (const std::shared_ptr<IsxEntity> entity = GetEntity(); entity && entity->GetTitle() != StoredTitle())
    entity->SetEntityPropertiesChanged(this);
}
