/*
 * Implements the repository. Entities live in an ID-ordered map and are made on demand by the
 * borrowed factory. Instances register under their entity's ID, and Del and
 * EntityPropertiesChanged walk those lists to notify them. Each public call takes one recursive
 * lock. Notices run while that lock is held, so a handler may call back into the repository on the
 * same thread.
 */
#include "money/sxEntityRepository.h"

#include "core/sxStringRoutines.h"

#include <algorithm>

std::shared_ptr<TsxEntityRepository> TsxEntityRepository::Create(TsxCustomEntityFactory* AEntityFactory)
{
  return std::make_shared<TsxEntityRepository>(TsxKey(), AEntityFactory);
}

TsxEntityRepository::~TsxEntityRepository()
{
  // The factory is forgotten first: nothing may make an entity while the rest goes.
  FEntityFactory = nullptr;
  FInstances.clear();
  FEntities.clear();
}

std::shared_ptr<IsxEntity> TsxEntityRepository::Add(const QUuid& AID)
{
  std::lock_guard guard(FItemsLock);
  // A known ID is answered without asking the factory, so two Adds of one ID return the same
  // entity.
  if (auto it = FEntities.find(AID); it != FEntities.end())
    return it->second;
  if (!FEntityFactory)
    return nullptr;
  // The factory receives the shared repository, which is why a repository exists only through
  // Create. The lock is recursive, so the factory may call back in.
  std::shared_ptr<IsxEntity> entity = FEntityFactory->NewEntity(AID, shared_from_this());
  // A null entity is returned without being stored, so a later Add of that ID asks the factory
  // again.
  if (entity)
    FEntities.emplace(AID, entity);
  return entity;
}

bool TsxEntityRepository::Del(const QUuid& AID, const void* ASender)
{
  std::lock_guard guard(FItemsLock);
  auto it = FEntities.find(AID);
  if (it == FEntities.end())
    return false;
  // Kept until every holder has heard of the deletion.
  const std::shared_ptr<IsxEntity> entity = std::move(it->second);
  FEntities.erase(it);
  auto instances = FInstances.find(AID);
  // An entity that no instance holds is still reported as deleted.
  if (instances == FInstances.end())
    return true;
  // The list empties before anybody is told, so a handler that unregisters, registers or
  // clears works on the repository's own state, not on the list being walked.
  TsxInstanceList told;
  // The ID's key stays in FInstances with an empty list. The local list keeps every instance alive
  // until the loop ends.
  told.swap(instances->second);
  // Registration appends, so walking backwards tells the newest first. If A registers before B, B
  // hears first, then A.
  for (auto instance = told.rbegin(); instance != told.rend(); ++instance)
    (*instance)->EntityRemoved(ASender);
  return true;
}

std::shared_ptr<IsxEntity> TsxEntityRepository::Get(const QUuid& AID) const
{
  std::lock_guard guard(FItemsLock);
  auto it = FEntities.find(AID);
  return it == FEntities.end() ? nullptr : it->second;
}

std::shared_ptr<IsxEntity> TsxEntityRepository::FindByTitle(const QString& ATitle) const
{
  return FindByTitle(ATitle, nullptr);
}

std::shared_ptr<IsxEntity> TsxEntityRepository::FindByTitle(const QString& ATitle,
                                                            const std::shared_ptr<IsxEntity>& AExceptEntity) const
{
  std::lock_guard guard(FItemsLock);
  if (ATitle.isEmpty())
    return nullptr;
  // The walk goes in ID order, so when several titles match, the entity with the smallest ID wins.
  for (const auto& [id, entity] : FEntities) {
    // Add never stores a null entity, so a null AExceptEntity skips nothing.
    if (entity == AExceptEntity)
      continue;
    if (sxStringRoutines::IsSameText(entity->GetTitle(), ATitle))
      return entity;
  }
  return nullptr;
}

int TsxEntityRepository::Count() const
{
  std::lock_guard guard(FItemsLock);
  return static_cast<int>(FEntities.size());
}

bool TsxEntityRepository::IsEmpty() const
{
  std::lock_guard guard(FItemsLock);
  return FEntities.empty();
}

void TsxEntityRepository::Clear()
{
  std::lock_guard guard(FItemsLock);
  // Moved out first: an entity or instance that goes with its last reference may call
  // back into the repository.
  std::map<QUuid, TsxInstanceList> instances;
  instances.swap(FInstances);
  TsxEntityDictionary entities;
  entities.swap(FEntities);
  // Both are released while the lock is still held. Being recursive, the lock lets a destructor
  // that calls back in go on, on this thread.
  instances.clear();
  entities.clear();
}

std::shared_ptr<IsxEntityInstance> TsxEntityRepository::CreateInstanceFor(const std::shared_ptr<IsxEntity>& AEntity,
                                                                          IsxEntityInstanceFactory* AFactory)
{
  std::lock_guard guard(FItemsLock);
  if (!AFactory)
    return nullptr;
  // This runs under the lock, so a factory whose new instance registers itself (as
  // TsxEntityInstance::Create does) re-enters the same lock.
  return AFactory->CreateEntityInstance(AEntity);
}

void TsxEntityRepository::RegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance)
{
  std::lock_guard guard(FItemsLock);
  if (!AInstance)
    return;
  // The list is chosen by the instance's current entity, so an instance must unregister before its
  // entity changes.
  const std::shared_ptr<IsxEntity> entity = AInstance->Entity();
  if (!entity)
    return;
  // operator[] makes the ID's list on first use. Registering one instance twice stores it twice.
  FInstances[entity->GetID()].push_back(AInstance);
}

void TsxEntityRepository::UnRegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance)
{
  std::lock_guard guard(FItemsLock);
  if (!AInstance)
    return;
  const std::shared_ptr<IsxEntity> entity = AInstance->Entity();
  if (!entity)
    return;
  auto instances = FInstances.find(entity->GetID());
  if (instances == FInstances.end())
    return;
  TsxInstanceList& list = instances->second;
  // Only the first match is erased, so one call removes one of two duplicate registrations. An
  // unknown instance changes nothing, and an emptied list stays in the map.
  if (auto it = std::find(list.begin(), list.end(), AInstance); it != list.end())
    list.erase(it);
}

void TsxEntityRepository::EntityPropertiesChanged(const void* ASender, const std::shared_ptr<IsxEntity>& AEntity)
{
  std::lock_guard guard(FItemsLock);
  if (!AEntity)
    return;
  auto instances = FInstances.find(AEntity->GetID());
  if (instances == FInstances.end())
    return;
  // A copy: a handler may register or unregister instances of this entity meanwhile.
  const TsxInstanceList told = instances->second;
  // Same order as Del: the newest registration hears first.
  for (auto instance = told.rbegin(); instance != told.rend(); ++instance)
    (*instance)->EntityPropertiesChanged(ASender);
}
