// The entity repository: get-or-create by GUID, look-up by title, and the notices that reach
// the instances views hold (newest first), including from several threads.

#include "money/sxEntityRepository.h"
#include "sxTestEntity.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

using namespace sxTest;

namespace {

class EntityRepositoryTest : public ::testing::Test
{
protected:
  std::shared_ptr<IsxEntity> AddTitled(const QString& ATitle, const QUuid& AID = QUuid::createUuid())
  {
    std::shared_ptr<IsxEntity> entity = FRepository->Add(AID);
    AsTestEntity(entity)->Title = ATitle;
    return entity;
  }

  // An instance of AEntity that writes "<name>:removed" and "<name>:changed" to FLog and
  // remembers the last sender.
  std::shared_ptr<TsxEntityInstance> Watch(const std::shared_ptr<IsxEntity>& AEntity, const QString& AName)
  {
    auto instance = TsxEntityInstance::Create(AEntity);
    instance->OnEntityRemoved = [this, AName](const void* ASender) {
      FLog << AName + QStringLiteral(":removed");
      FLastSender = ASender;
    };
    instance->OnEntityPropertiesChanged = [this, AName](const void* ASender) {
      FLog << AName + QStringLiteral(":changed");
      FLastSender = ASender;
    };
    return instance;
  }

  // The factory outlives the repository, as its creator must see to.
  TsxTestEntityFactory FFactory;
  std::shared_ptr<TsxEntityRepository> FRepository = TsxEntityRepository::Create(&FFactory);
  QStringList FLog;
  const void* FLastSender = nullptr;
  const int FSender = 0; // any object will do as a sender
};

TEST_F(EntityRepositoryTest, AddGetsOrCreatesOneEntityPerID)
{
  const QUuid id = QUuid::createUuid();
  EXPECT_TRUE(FRepository->IsEmpty());
  EXPECT_EQ(FRepository->Get(id), nullptr);

  const std::shared_ptr<IsxEntity> first = FRepository->Add(id);
  const std::shared_ptr<IsxEntity> again = FRepository->Add(id);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(FFactory.Made, 1);
  EXPECT_EQ(first->GetID(), id);
  EXPECT_EQ(FRepository->Get(id), first);
  EXPECT_EQ(FRepository->Count(), 1);
  EXPECT_FALSE(FRepository->IsEmpty());
  // the entity knows its repository, but does not keep it alive
  EXPECT_EQ(first->GetRepository(), FRepository);

  FRepository->Add(QUuid::createUuid());
  EXPECT_EQ(FFactory.Made, 2);
  EXPECT_EQ(FRepository->Count(), 2);
  EXPECT_EQ(FRepository->GetEnumerator().size(), 2u);

  FRepository.reset();
  EXPECT_EQ(first->GetRepository(), nullptr);
}

TEST_F(EntityRepositoryTest, DelTellsEveryInstanceNewestFirstWithTheSender)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  const std::shared_ptr<IsxEntity> other = AddTitled(QStringLiteral("Транспорт"));
  const auto first = Watch(food, QStringLiteral("first"));
  const auto second = Watch(food, QStringLiteral("second"));
  const auto third = Watch(food, QStringLiteral("third"));
  const auto bystander = Watch(other, QStringLiteral("other"));

  // an ID that no entity has: false, and nobody hears of it
  EXPECT_FALSE(FRepository->Del(QUuid::createUuid(), &FSender));
  EXPECT_TRUE(FLog.isEmpty());

  EXPECT_TRUE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_EQ(FLog, QStringList({"third:removed", "second:removed", "first:removed"}));
  EXPECT_EQ(FLastSender, &FSender);
  EXPECT_EQ(FRepository->Get(food->GetID()), nullptr);
  EXPECT_EQ(FRepository->Count(), 1);

  // the instances were let go: a later change of the same ID reaches nobody
  FLog.clear();
  FRepository->EntityPropertiesChanged(&FSender, food);
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_FALSE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(EntityRepositoryTest, PropertiesChangedReachesRegisteredInstancesNewestFirst)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  const std::shared_ptr<IsxEntity> lonely = AddTitled(QStringLiteral("Никто не смотрит"));
  const auto first = Watch(food, QStringLiteral("first"));
  const auto second = Watch(food, QStringLiteral("second"));
  const auto gone = Watch(food, QStringLiteral("gone"));
  FRepository->UnRegisterInstance(gone);

  // a rename goes through the entity, which passes it to the repository
  food->SetEntityPropertiesChanged(&FSender);
  EXPECT_EQ(FLog, QStringList({"second:changed", "first:changed"}));
  EXPECT_EQ(FLastSender, &FSender);

  FLog.clear();
  FRepository->EntityPropertiesChanged(&FSender, lonely);
  FRepository->EntityPropertiesChanged(&FSender, nullptr);
  EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(EntityRepositoryTest, FindByTitleIgnoresCaseAndSkipsEmptyTitles)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("еда"));
  const std::shared_ptr<IsxEntity> car = AddTitled(QStringLiteral("Car"));
  AddTitled(QString());

  struct Case
  {
    const char* name;
    QString title;
    std::shared_ptr<IsxEntity> expected;
  };
  const Case cases[] = {
    {"Cyrillic in another case", QStringLiteral("ЕДА"), food},
    {"Latin in another case", QStringLiteral("cAR"), car},
    {"exact", QStringLiteral("еда"), food},
    {"empty title, though an entity has one", QString(), nullptr},
    {"no such title", QStringLiteral("Одежда"), nullptr},
    {"part of a title", QStringLiteral("ед"), nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FRepository->FindByTitle(c.title), c.expected) << c.name;
}

TEST_F(EntityRepositoryTest, FindByTitleCanPassOverTheEntityBeingRenamed)
{
  const std::shared_ptr<IsxEntity> first = AddTitled(QStringLiteral("Отпуск"));
  EXPECT_EQ(FRepository->FindByTitle(QStringLiteral("ОТПУСК"), first), nullptr);

  const std::shared_ptr<IsxEntity> second = AddTitled(QStringLiteral("отпуск"));
  EXPECT_EQ(FRepository->FindByTitle(QStringLiteral("Отпуск"), first), second);
  EXPECT_EQ(FRepository->FindByTitle(QStringLiteral("Отпуск"), second), first);
  EXPECT_EQ(FRepository->FindByTitle(QString(), second), nullptr);
}

TEST_F(EntityRepositoryTest, ClearForgetsEverythingAndTellsNobody)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  const auto view = Watch(food, QStringLiteral("view"));

  FRepository->Clear();
  EXPECT_EQ(FRepository->Count(), 0);
  EXPECT_TRUE(FRepository->IsEmpty());
  EXPECT_EQ(FRepository->Get(food->GetID()), nullptr);
  EXPECT_TRUE(FLog.isEmpty());

  // the instance made before is no longer registered: a new entity with the same ID, its
  // change and its deletion do not reach it
  const std::shared_ptr<IsxEntity> again = FRepository->Add(food->GetID());
  EXPECT_NE(again, food);
  FRepository->EntityPropertiesChanged(&FSender, again);
  EXPECT_TRUE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_TRUE(FLog.isEmpty());
  // the view still holds its entity
  EXPECT_EQ(view->Entity(), food);
}

TEST_F(EntityRepositoryTest, InstanceMovedToAnotherEntityHearsOnlyOfItsNewEntity)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  const std::shared_ptr<IsxEntity> rent = AddTitled(QStringLiteral("Аренда"));
  const auto view = Watch(food, QStringLiteral("view"));

  view->SetEntity(rent);
  EXPECT_EQ(view->Entity(), rent);
  EXPECT_EQ(view->GetEntity(), rent);
  EXPECT_EQ(FLog, QStringList({"view:changed"}));
  EXPECT_EQ(FLastSender, view.get());

  // deleting the former entity must not make the view drop what it now shows
  FLog.clear();
  EXPECT_TRUE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_TRUE(FLog.isEmpty());

  EXPECT_TRUE(FRepository->Del(rent->GetID(), &FSender));
  EXPECT_EQ(FLog, QStringList({"view:removed"}));
}

TEST_F(EntityRepositoryTest, RepositoryKeepsInstancesAliveUntilTheirEntityGoes)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  std::weak_ptr<TsxEntityInstance> watched = Watch(food, QStringLiteral("view"));
  // the holder let go, the repository still keeps the instance and tells it
  ASSERT_FALSE(watched.expired());
  food->SetEntityPropertiesChanged(&FSender);
  EXPECT_EQ(FLog, QStringList({"view:changed"}));

  EXPECT_TRUE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_TRUE(watched.expired());
}

TEST_F(EntityRepositoryTest, HandlersMayCallTheRepositoryAgain)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  const std::shared_ptr<IsxEntity> rent = AddTitled(QStringLiteral("Аренда"));
  std::shared_ptr<TsxEntityInstance> late;
  const auto first = Watch(food, QStringLiteral("first"));
  const auto second = TsxEntityInstance::Create(food);
  second->OnEntityRemoved = [&](const void*) {
    // on the same thread the lock is re-entrant; the walk is not disturbed
    FLog << QStringLiteral("second:removed");
    FRepository->UnRegisterInstance(second);
    FRepository->Del(rent->GetID(), &FSender);
    late = Watch(food, QStringLiteral("late"));
    FLog << QString::number(FRepository->Count());
  };

  EXPECT_TRUE(FRepository->Del(food->GetID(), &FSender));
  EXPECT_EQ(FLog, QStringList({"second:removed", "0", "first:removed"}));
  // an instance registered while the deletion was told is kept
  FLog.clear();
  FRepository->EntityPropertiesChanged(&FSender, food);
  EXPECT_EQ(FLog, QStringList({"late:changed"}));
}

TEST_F(EntityRepositoryTest, ConcurrentCallsMakeOneEntityPerID)
{
  std::vector<QUuid> ids;
  for (int i = 0; i < 50; ++i)
    ids.push_back(QUuid::createUuid());

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (const QUuid& id : ids) {
          const std::shared_ptr<IsxEntity> entity = FRepository->Add(id);
          const auto instance = TsxEntityInstance::Create(entity);
          if ((round + t) % 3 == 0)
            FRepository->UnRegisterInstance(instance);
          FRepository->FindByTitle(QStringLiteral("нет"));
        }
    });
  for (std::thread& thread : threads)
    thread.join();

  EXPECT_EQ(FFactory.Made, 50);
  EXPECT_EQ(FRepository->Count(), 50);
  for (const QUuid& id : ids)
    EXPECT_TRUE(FRepository->Del(id, &FSender));
  EXPECT_TRUE(FRepository->IsEmpty());
}

// A factory of instances, as a row or tag is: it keeps what it makes.
class TsxKeepingFactory : public IsxEntityInstanceFactory
{
public:
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override
  {
    if (!AEntity)
      return nullptr;
    Kept = TsxEntityInstance::Create(AEntity);
    return Kept;
  }
  std::shared_ptr<TsxEntityInstance> Kept;
};

TEST_F(EntityRepositoryTest, CreateInstanceForAsksTheGivenFactory)
{
  const std::shared_ptr<IsxEntity> food = AddTitled(QStringLiteral("Еда"));
  TsxKeepingFactory factory;

  const std::shared_ptr<IsxEntityInstance> instance = FRepository->CreateInstanceFor(food, &factory);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance, factory.Kept);
  EXPECT_EQ(instance->Entity(), food);
  EXPECT_EQ(FRepository->CreateInstanceFor(nullptr, &factory), nullptr);
  EXPECT_EQ(FRepository->CreateInstanceFor(food, nullptr), nullptr);
}

} // namespace
