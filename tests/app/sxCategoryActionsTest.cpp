#include "app/sxActionContext.h"
#include "app/sxActionCommands.h"
#include "app/sxCategoryActions.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyEntity.h"

#include "sxTestEntityGrids.h"

#include <gtest/gtest.h>

namespace {

// An expense category under a parent entity when it has one.
class TsxExpenseCategory : public TsxExpenseItem
{
public:
  using TsxExpenseItem::TsxExpenseItem;
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return Parent; }
  std::shared_ptr<IsxEntity> Parent;
};

// Makes expense categories.
class TsxExpenseFactory : public TsxCustomEntityFactory
{
public:
  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository) override
  {
    return std::make_shared<TsxExpenseCategory>(AID, ARepository, nullptr);
  }
};

// A category row of the money control, as far as the menus look at it.
class TsxFakeCategoryRow : public IsxActionSubject, public IsxConfigurableEntityInstance
{
public:
  explicit TsxFakeCategoryRow(std::shared_ptr<IsxEntity> AEntity) : FEntity(std::move(AEntity)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }
  bool IsConfigurated() const override { return false; }
  void InitConfigurator() override {}
  void SaveConfigurator() override {}
  void InitGroupConfigurator() override {}
  void SaveGroupConfigurator() override {}
  bool IsRemovable() const override { return true; }
  bool IsShown() const override { return true; }
  bool IsAvailable() const override { return true; }
  bool HasParentEntity() const override { return false; }
  bool HasChildEntities() const override { return false; }
  bool OfficiallyAdded() const override { return true; }
  bool UserbyAdded() const override { return false; }
  IsxEntityProperties* GetUserConfigProperties() override { return nullptr; }

private:
  std::shared_ptr<IsxEntity> FEntity;
};

// A category group row of the money control.
class TsxFakeGroupRow : public TsxFakeCategoryRow, public IsxGroup
{
public:
  using TsxFakeCategoryRow::TsxFakeCategoryRow;
};

class TsxPlainSubject : public IsxActionSubject
{
public:
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

// The money control's repository with its entities in a repository of the test.
class TsxTestMoneyActions : public TsxMoneyControlActions
{
public:
  TsxTestMoneyActions(std::shared_ptr<IsxEntityRepository> ARepository)
    : TsxMoneyControlActions(nullptr), FRepository(std::move(ARepository))
  {
  }

protected:
  std::shared_ptr<IsxEntityRepository> OwnRepository() const override { return FRepository; }

private:
  std::shared_ptr<IsxEntityRepository> FRepository;
};

// The titles of a list's menu, top to bottom.
QStringList MenuTitles(const std::shared_ptr<IsxActionList>& AList, IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  QStringList ids;
  AList->GetActions(ids);
  QStringList titles;
  for (const QString& id : ids)
    titles.append(AList->GetAction(QUuid::fromString(id))->GetTitle(AContext, ASubj));
  return titles;
}

class CategoryActionsTest : public sxTest::TsxEntityGridsTest
{
protected:
  TsxExpenseFactory factory;
  std::shared_ptr<TsxEntityRepository> categories = TsxEntityRepository::Create(&factory);
  TsxActionContext context{nullptr};
};

} // namespace

TEST_F(CategoryActionsTest, AMoneyControlCategoryOffersDeleteHideTabAndProperties)
{
  auto actions = TsxCustomActions::Make<TsxTestMoneyActions>(categories);
  actions->SetupActionList();
  TsxFakeCategoryRow leaf(categories->Add(QUuid::createUuid()));
  const std::shared_ptr<IsxActionList> list = actions->GetActionsFor(&context, &leaf);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(MenuTitles(list, &context, &leaf),
            QStringList({"Удалить", "Скрыть", "Показать на отдельной закладке", "Свойства..."}));

  // an entity shown from another grid gets no delete
  TsxFakeCategoryRow foreign(std::make_shared<TsxExpenseItem>(QUuid::createUuid(), nullptr, nullptr));
  EXPECT_EQ(MenuTitles(actions->GetActionsFor(&context, &foreign), &context, &foreign),
            QStringList({"Скрыть", "Показать на отдельной закладке", "Свойства..."}));
  // nothing that is no configurable row gets a menu
  TsxPlainSubject plain;
  EXPECT_EQ(actions->GetActionsFor(&context, &plain), nullptr);
}

TEST_F(CategoryActionsTest, TheAddActionIsTitledForItsSubject)
{
  auto money = TsxCustomActions::Make<TsxTestMoneyActions>(categories);
  money->SetupActionList();
  auto tags = TsxCustomActions::Make<TsxTagsControlActions>(FTags);
  tags->SetupActionList();

  TsxFakeCategoryRow category(categories->Add(QUuid::createUuid()));
  auto addTitle = [this](TsxCustomCategoryActions& AActions, IsxActionSubject* ASubj) {
    const std::shared_ptr<IsxActionList> list = AActions.GetActionsFor(&context, ASubj);
    return list && list->GetAction(cmdAdd) ? list->GetAction(cmdAdd)->GetTitle(&context, ASubj) : QString();
  };
  // the money control offers adding on its category groups, not on single categories
  EXPECT_EQ(money->GetActionsFor(&context, &category)->GetAction(cmdAdd), nullptr);
  const std::shared_ptr<IsxEntity> groupEntity = categories->Add(QUuid::createUuid());
  std::static_pointer_cast<TsxExpenseCategory>(groupEntity)->Parent = categories->Add(QUuid::createUuid());
  TsxFakeGroupRow group(groupEntity);
  EXPECT_EQ(addTitle(*money, &group), "Добавить категорию");
  EXPECT_EQ(addTitle(*tags, FTagGroup), "Добавить метку");
  EXPECT_EQ(addTitle(*tags, FTags->EntityRepository().get()), "Добавить");

  struct Case
  {
    const char* Code;
    const char* Suffix;
  };
  const Case cases[] = {
    {"Portfolio:Investments:Deposit:x", " депозит"},
    {"portfolio:otheractives", " актив"},
    {"Portfolio:Credits:Holding", " кредит"},
    {"Portfolio:Accounts", " счет"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxPortfolioControlActions::AddSuffixFor(c.Code), QString::fromUtf8(c.Suffix)) << c.Code;
}
