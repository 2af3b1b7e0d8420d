#pragma once
// The view-side handle on an entity and the factory through which a repository makes its
// entities.

#include "money/sxIEntity.h"

#include <functional>
#include <memory>

using TsxOnEntityPropertiesChangedEvent = std::function<void(const void* ASender)>;
using TsxOnEntityRemovedEvent = std::function<void(const void* ASender)>;

// What a view holds of an entity. It registers with the entity's repository as it is made,
// and the repository keeps it (and tells it of changes and deletion) until the entity is
// deleted, the repository is cleared, or it is unregistered: a holder that lets go of its
// handle does not end it earlier, so a holder clears both events before it lets go.
// Made only through Create.
class TsxEntityInstance : public IsxEntityInstance,
                          public IsxActionSubject,
                          public std::enable_shared_from_this<TsxEntityInstance>
{
protected:
  struct TsxKey
  {
    explicit TsxKey() = default;
  };

public:
  // A new instance of AEntity (which may be empty), registered with its repository.
  static std::shared_ptr<TsxEntityInstance> Create(const std::shared_ptr<IsxEntity>& AEntity);
  TsxEntityInstance(TsxKey, std::shared_ptr<IsxEntity> AEntity) : FEntity(std::move(AEntity)) {}
  // Nothing to unregister: while registered, the repository keeps the instance alive, so by
  // the time it goes it is registered nowhere.
  ~TsxEntityInstance() override = default;
  TsxEntityInstance(const TsxEntityInstance&) = delete;
  TsxEntityInstance& operator=(const TsxEntityInstance&) = delete;

  // IsxEntityInstance
  std::shared_ptr<IsxEntity> Entity() const override { return FEntity; }
  // The hook, then OnEntityPropertiesChanged.
  void EntityPropertiesChanged(const void* ASender) override;
  void EntityRemoved(const void* ASender) override;
  // Moves the instance to AEntity (its registration moves with it, so the former entity's
  // changes and deletion no longer reach it), then reports a change with itself as sender.
  void SetEntity(const std::shared_ptr<IsxEntity>& AEntity) override;

  // IsxActionSubject
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }

  TsxOnEntityPropertiesChangedEvent OnEntityPropertiesChanged;
  TsxOnEntityRemovedEvent OnEntityRemoved;

  // Drops both events (a holder does this before it lets go of the instance).
  void ClearEvents();

protected:
  // Runs before OnEntityPropertiesChanged; empty here.
  virtual void DoEntityPropertiesChanged(const void* /*ASender*/) {}
  // The second step of making an instance, once it is shared: registers it with its
  // entity's repository. A descendant's own Create calls it too.
  void AfterConstruction() { RegisterWithRepository(); }

private:
  // Registers with, or unregisters from, the current entity's repository, when both exist.
  void RegisterWithRepository();
  void UnRegisterFromRepository();

  std::shared_ptr<IsxEntity> FEntity;
};

// Makes the entities of a repository. Not owned by the repository: its creator keeps it and
// frees it after the repository.
class TsxCustomEntityFactory
{
public:
  virtual ~TsxCustomEntityFactory() = default;
  // A new entity with the ID for ARepository.
  virtual std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                               const std::shared_ptr<IsxEntityRepository>& ARepository) = 0;
};
