#pragma once
// The GUID-keyed store of entities: it makes them through its factory, keeps the instances
// that views hold of each, and tells those instances about changes and deletions.
//
// One re-entrant lock guards every call but GetEnumerator, so the repository may be asked
// from any thread. Notices run on the calling thread with the lock held: a handler may call
// the repository again, but must not wait for another thread that needs it.

#include "core/sxIThreadSafe.h"
#include "core/sxUpdLocker.h"
#include "money/sxEntity.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TsxEntityRepository : public virtual IsxEntityRepository,
                            public IsxThreadItemsLock,
                            public IsxThreadUpdLock,
                            public std::enable_shared_from_this<TsxEntityRepository>
{
protected:
  struct TsxKey
  {
    explicit TsxKey() = default;
  };

public:
  // Entities hold their repository weakly, so a repository is always shared: made only
  // through Create. AEntityFactory is borrowed and must outlive the repository.
  static std::shared_ptr<TsxEntityRepository> Create(TsxCustomEntityFactory* AEntityFactory);
  TsxEntityRepository(TsxKey, TsxCustomEntityFactory* AEntityFactory) : FEntityFactory(AEntityFactory) {}
  ~TsxEntityRepository() override;
  TsxEntityRepository(const TsxEntityRepository&) = delete;
  TsxEntityRepository& operator=(const TsxEntityRepository&) = delete;

  // IsxEntityRepository
  // Gets or creates: a known ID answers its entity, an unknown one a new entity from the
  // factory (nothing is stored when the factory makes none).
  std::shared_ptr<IsxEntity> Add(const QUuid& AID) override;
  // Removes the entity, then every instance registered for it gets EntityRemoved(ASender),
  // the newest first, and the ID's instance list empties. False, and nobody told, for an
  // unknown ID.
  bool Del(const QUuid& AID, const void* ASender) override;
  std::shared_ptr<IsxEntity> Get(const QUuid& AID) const override;
  std::shared_ptr<IsxEntity> FindByTitle(const QString& ATitle) const override;
  std::shared_ptr<IsxEntity> FindByTitle(const QString& ATitle,
                                         const std::shared_ptr<IsxEntity>& AExceptEntity) const override;
  int Count() const override;
  bool IsEmpty() const override;
  const TsxEntityDictionary& GetEnumerator() const override { return FEntities; }
  void Clear() override;
  std::shared_ptr<IsxEntityInstance> CreateInstanceFor(const std::shared_ptr<IsxEntity>& AEntity,
                                                       IsxEntityInstanceFactory* AFactory) override;
  // Appends the instance to the list of its entity's ID; an instance without an entity is
  // not registered.
  void RegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance) override;
  void UnRegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance) override;
  void EntityPropertiesChanged(const void* ASender, const std::shared_ptr<IsxEntity>& AEntity) override;

  // IsxThreadItemsLock: the repository's one lock (re-entrant on the same thread).
  void LockItems() override { FItemsLock.lock(); }
  void UnLockItems() override { FItemsLock.unlock(); }

  // IsxThreadUpdLock, served by the repository's update locker.
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker.GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker.BeginUpdate(); }
  void EndUpdate() override { FUpdLocker.EndUpdate(); }
  void AfterEndUpdate() override { FUpdLocker.AfterEndUpdate(); }
  bool IsUpdated() const override { return FUpdLocker.IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker.UpdateCount(); }

private:
  using TsxInstanceList = std::vector<std::shared_ptr<IsxEntityInstance>>;

  // the stored entities and, per entity ID, the instances registered for it (oldest first)
  TsxEntityDictionary FEntities;
  std::map<QUuid, TsxInstanceList> FInstances;
  // the update brackets and the one lock around every call
  TsxUpdLocker FUpdLocker;
  mutable std::recursive_mutex FItemsLock;
  // borrowed
  TsxCustomEntityFactory* FEntityFactory;
};
