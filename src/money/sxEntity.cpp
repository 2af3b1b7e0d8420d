/*
 * Implements the instance that ties a view to one entity. Create builds it shared and then
 * registers it with its entity's repository, SetEntity moves that registration to another entity,
 * and the repository's notices pass on to the holder's callbacks.
 */
#include "money/sxEntity.h"

std::shared_ptr<TsxEntityInstance> TsxEntityInstance::Create(const std::shared_ptr<IsxEntity>& AEntity)
{
  auto instance = std::make_shared<TsxEntityInstance>(TsxKey(), AEntity);
  // Registering uses shared_from_this, which works only once a shared_ptr owns the object, so it
  // cannot happen in the constructor.
  instance->AfterConstruction();
  return instance;
}

void TsxEntityInstance::EntityPropertiesChanged(const void* ASender)
{
  DoEntityPropertiesChanged(ASender);
  if (OnEntityPropertiesChanged)
    OnEntityPropertiesChanged(ASender);
}

void TsxEntityInstance::EntityRemoved(const void* ASender)
{
  if (OnEntityRemoved)
    OnEntityRemoved(ASender);
}

void TsxEntityInstance::SetEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  // The repository may hold the only other reference; keep this one alive meanwhile.
  const std::shared_ptr<TsxEntityInstance> self = shared_from_this();
  // The repository finds the list by the instance's current entity ID, so unregistering must come
  // before FEntity changes. Registering again must come after. The same entity keeps its
  // registration and only reports a change.
  if (AEntity != FEntity) {
    UnRegisterFromRepository();
    FEntity = AEntity;
    RegisterWithRepository();
  }
  EntityPropertiesChanged(this);
}

void TsxEntityInstance::ClearEvents()
{
  OnEntityPropertiesChanged = nullptr;
  OnEntityRemoved = nullptr;
}

void TsxEntityInstance::RegisterWithRepository()
{
  if (!FEntity)
    return;
  if (const std::shared_ptr<IsxEntityRepository> repository = FEntity->GetRepository())
    repository->RegisterInstance(shared_from_this());
}

void TsxEntityInstance::UnRegisterFromRepository()
{
  if (!FEntity)
    return;
  if (const std::shared_ptr<IsxEntityRepository> repository = FEntity->GetRepository())
    repository->UnRegisterInstance(shared_from_this());
}
