#pragma once
// A plain entity and its factory for the tests of the entity layer: an ID, a title that a
// test may change, optional properties, and the repository it was made for.

#include "money/sxEntity.h"

#include <QString>
#include <QUuid>
#include <atomic>
#include <memory>

namespace sxTest {

// Properties that can hide an entity.
class TsxTestProperties : public IsxConfigurableEntityProperties
{
public:
  bool Hidden() const override { return FHidden; }
  void SetHidden(bool AValue) override { FHidden = AValue; }

private:
  bool FHidden = false;
};

class TsxTestEntity : public IsxEntity
{
public:
  TsxTestEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository)
    : FID(AID),
      FRepository(ARepository)
  {}

  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return Title; }
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return Properties.get(); }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return FRepository.lock(); }
  // Passes the change on to every view, as the money entity does.
  void SetEntityPropertiesChanged(const void* ASender) override
  {
    if (auto repository = GetRepository())
      repository->EntityPropertiesChanged(ASender, repository->Get(FID));
  }

  QString Title;
  std::shared_ptr<TsxTestProperties> Properties;

private:
  QUuid FID;
  std::weak_ptr<IsxEntityRepository> FRepository;
};

// Makes test entities and counts how many it made.
class TsxTestEntityFactory : public TsxCustomEntityFactory
{
public:
  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                       const std::shared_ptr<IsxEntityRepository>& ARepository) override
  {
    ++Made;
    return std::make_shared<TsxTestEntity>(AID, ARepository);
  }

  std::atomic<int> Made{0};
};

// The test entity behind a repository's answer.
inline TsxTestEntity* AsTestEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  return dynamic_cast<TsxTestEntity*>(AEntity.get());
}

} // namespace sxTest
