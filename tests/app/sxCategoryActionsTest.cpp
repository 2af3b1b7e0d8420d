/*
 * Tests the menus that category rows get from their action repositories. It covers the money
 * control's menu for a category, the tags control's add, rename and delete of groups and tags, and
 * the tag-operation actions refusing a non-tag. On the service grids' money control it covers
 * which rows may be deleted, what a delete takes with it, renaming through properties and the
 * saldo switch. Small subject classes implement only the interfaces the repositories query, and
 * MenuTitles and ActionOf read a subject's list through GetActionsFor. Every test calls
 * SetupActionList on a repository before it asks that repository for a list.
 */
#include "app/sxActionContext.h"
#include "app/sxActionCommands.h"
#include "app/sxCategoryActions.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyEntity.h"

#include "core/sxExceptions.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

#include "sxServiceGrids.h"
#include "sxTestEntityGrids.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// An expense category under a parent entity when it has one.
class TsxExpenseCategory : public TsxExpenseItem
{
public:
  using TsxExpenseItem::TsxExpenseItem;
  // Gives whatever Parent holds. Parent stays null unless a test sets it, as the add test does to
  // make a group entity.
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return Parent; }
  // Set by hand after the entity is made, because the factory always passes a null parent.
  std::shared_ptr<IsxEntity> Parent;
};

// Makes expense categories.
class TsxExpenseFactory : public TsxCustomEntityFactory
{
public:
  // Every entity this factory makes is a TsxExpenseCategory, which is what makes the
  // static_pointer_cast in the add test valid.
  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository) override
  {
    // The third constructor argument is null for every entity made here.
    return std::make_shared<TsxExpenseCategory>(AID, ARepository, nullptr);
  }
};

// A category row of the money control, as far as the menus look at it.
class TsxFakeCategoryRow : public IsxActionSubject, public IsxConfigurableEntityInstance
{
public:
  // The row holds the entity it was given and returns it unchanged from GetEntity.
  explicit TsxFakeCategoryRow(std::shared_ptr<IsxEntity> AEntity) : FEntity(std::move(AEntity)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }
  bool IsConfigurated() const override { return false; }
  void InitConfigurator() override {}
  void SaveConfigurator() override {}
  void InitGroupConfigurator() override {}
  void SaveGroupConfigurator() override {}
  // Fixed answers for a removable, shown and available leaf that is officially added, with no
  // parent or child entities and no user properties.
  bool IsRemovable() const override { return true; }
  bool IsShown() const override { return true; }
  bool IsAvailable() const override { return true; }
  bool HasParentEntity() const override { return false; }
  bool HasChildEntities() const override { return false; }
  bool OfficiallyAdded() const override { return true; }
  bool UserbyAdded() const override { return false; }
  IsxEntityProperties* GetUserConfigProperties() override { return nullptr; }

private:
  // May belong to the repository under test or to none, which is how the delete test tells its own
  // entities from foreign ones.
  std::shared_ptr<IsxEntity> FEntity;
};

// A category group row of the money control.
class TsxFakeGroupRow : public TsxFakeCategoryRow, public IsxGroup
{
public:
  using TsxFakeCategoryRow::TsxFakeCategoryRow;
};

// A subject that is no configurable row and carries no entity; the money control's actions give it
// no list at all.
class TsxPlainSubject : public IsxActionSubject
{
public:
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

// The money control's repository with its entities in a repository of the test.
class TsxTestMoneyActions : public TsxMoneyControlActions
{
public:
  // No control is passed to the base; everything the actions need from a repository comes through
  // the OwnRepository override below.
  TsxTestMoneyActions(std::shared_ptr<IsxEntityRepository> ARepository)
    : TsxMoneyControlActions(nullptr), FRepository(std::move(ARepository))
  {
  }

protected:
  // Points the money control's actions at the test's repository, so entities added to it count as
  // the control's own.
  std::shared_ptr<IsxEntityRepository> OwnRepository() const override { return FRepository; }

private:
  std::shared_ptr<IsxEntityRepository> FRepository;
};

// The titles of a list's menu, top to bottom.
QStringList MenuTitles(const std::shared_ptr<IsxActionList>& AList, IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  // GetActions fills the ids as strings, which are parsed back with QUuid::fromString below.
  QStringList ids;
  AList->GetActions(ids);
  QStringList titles;
  // GetAction is dereferenced without a check, so each listed id must resolve to an action of the
  // same list.
  for (const QString& id : ids)
    titles.append(AList->GetAction(QUuid::fromString(id))->GetTitle(AContext, ASubj));
  return titles;
}

// Members are initialised in declaration order, so factory must stay above categories, whose
// Create takes its address.
class CategoryActionsTest : public sxTest::TsxEntityGridsTest
{
protected:
  TsxExpenseFactory factory;
  std::shared_ptr<TsxEntityRepository> categories = TsxEntityRepository::Create(&factory);
  // A context with no owner, enough for GetActionsFor and GetTitle in these tests.
  TsxActionContext context{nullptr};
};

} // namespace

// A category of the repository gets four items in this order, and a foreign entity loses only the
// delete.
TEST_F(CategoryActionsTest, AMoneyControlCategoryOffersDeleteHideTabAndProperties)
{
  auto actions = TsxCustomActions::Make<TsxTestMoneyActions>(categories);
  actions->SetupActionList();
  // Added through categories, the repository OwnRepository returns, so this leaf belongs to the
  // control and may be deleted.
  TsxFakeCategoryRow leaf(categories->Add(QUuid::createUuid()));
  const std::shared_ptr<IsxActionList> list = actions->GetActionsFor(&context, &leaf);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(MenuTitles(list, &context, &leaf),
            QStringList({"Удалить", "Скрыть", "Показать на отдельной закладке", "Свойства..."}));

  // an entity shown from another grid gets no delete
  TsxFakeCategoryRow foreign(std::make_shared<TsxExpenseItem>(QUuid::createUuid(), nullptr, nullptr));
  // This entity was made with a null repository and was never added to categories, so it gets the
  // same menu without "Удалить".
  EXPECT_EQ(MenuTitles(actions->GetActionsFor(&context, &foreign), &context, &foreign),
            QStringList({"Скрыть", "Показать на отдельной закладке", "Свойства..."}));
  // nothing that is no configurable row gets a menu
  TsxPlainSubject plain;
  // GetActionsFor gives no list, not an empty one, for a subject that is no configurable row.
  EXPECT_EQ(actions->GetActionsFor(&context, &plain), nullptr);
}

// Adding shows up under a title that depends on the subject: categories, tags, the tags repository
// and each portfolio kind.
TEST_F(CategoryActionsTest, TheAddActionIsTitledForItsSubject)
{
  auto money = TsxCustomActions::Make<TsxTestMoneyActions>(categories);
  money->SetupActionList();
  auto tags = TsxCustomActions::Make<TsxTagsControlActions>(FTags);
  tags->SetupActionList();

  TsxFakeCategoryRow category(categories->Add(QUuid::createUuid()));
  // Returns an empty string when there is no list or no add action, so a missing item fails as a
  // wrong title instead of a null dereference.
  auto addTitle = [this](TsxCustomCategoryActions& AActions, IsxActionSubject* ASubj) {
    const std::shared_ptr<IsxActionList> list = AActions.GetActionsFor(&context, ASubj);
    return list && list->GetAction(cmdAdd) ? list->GetAction(cmdAdd)->GetTitle(&context, ASubj) : QString();
  };
  // the money control offers adding on its category groups, not on single categories
  EXPECT_EQ(money->GetActionsFor(&context, &category)->GetAction(cmdAdd), nullptr);
  // The group's entity gets a parent entity of the same repository, and its row also implements
  // IsxGroup.
  const std::shared_ptr<IsxEntity> groupEntity = categories->Add(QUuid::createUuid());
  std::static_pointer_cast<TsxExpenseCategory>(groupEntity)->Parent = categories->Add(QUuid::createUuid());
  TsxFakeGroupRow group(groupEntity);
  EXPECT_EQ(addTitle(*money, &group), "Добавить категорию");
  // On the tags control a tag group offers to add a tag, and the tags repository itself as subject
  // gets a plain "Добавить".
  EXPECT_EQ(addTitle(*tags, FTagGroup), "Добавить метку");
  EXPECT_EQ(addTitle(*tags, FTags->EntityRepository().get()), "Добавить");

  struct Case
  {
    const char* Code;
    const char* Suffix;
  };
  // The codes mix letter case and one has a trailing segment after the kind, so AddSuffixFor must
  // find the suffix from the leading segments whatever their case.
  const Case cases[] = {
    {"Portfolio:Investments:Deposit:x", " депозит"},
    {"portfolio:otheractives", " актив"},
    {"Portfolio:Credits:Holding", " кредит"},
    {"Portfolio:Accounts", " счет"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxPortfolioControlActions::AddSuffixFor(c.Code), QString::fromUtf8(c.Suffix)) << c.Code;
}

namespace {

// Looks up an action in the subject's list; null when the subject gets no list or the list lacks
// that id.
IsxAction* ActionOf(TsxCustomCategoryActions& AActions, IsxActionContext* AContext, IsxActionSubject* ASubj, const QUuid& AID)
{
  const std::shared_ptr<IsxActionList> list = AActions.GetActionsFor(AContext, ASubj);
  return list ? list->GetAction(AID).get() : nullptr;
}

// What a confirmed properties dialog does to the title.
void Retitle(IsxActionSubject* ASubj, const QString& ATitle)
{
  // Gives up quietly when there is no subject, no entity, no properties, or properties without a
  // settable title.
  const std::shared_ptr<IsxEntity> entity = ASubj ? ASubj->GetEntity() : nullptr;
  if (!entity || !entity->GetProperties())
    return;
  auto* properties = dynamic_cast<IsxConfigurableEntityPropertiesEx*>(entity->GetProperties());
  if (!properties)
    return;
  properties->SetTitle(ATitle);
  // After the title is set, the entity is told its properties changed; the rename tests expect the
  // new title to reach the row this way.
  entity->SetEntityPropertiesChanged(nullptr);
}

} // namespace

TEST_F(CategoryActionsTest, TagsAreAddedRenamedAndDeletedThroughTheirActions)
{
  auto tags = TsxCustomActions::Make<TsxTagsControlActions>(FTags);
  tags->SetupActionList();
  IsxActionSubject* newSubject = nullptr;
  QString newTitle = QStringLiteral("Коллеги");
  // Acts as a confirmed properties dialog: it records the subject it was opened for, retitles it
  // with newTitle and reports success through AOk.
  tags->SetOnEditProperties([&](IsxActionContext*, IsxActionSubject* ASubj, bool& AOk) {
    newSubject = ASubj;
    Retitle(ASubj, newTitle);
    AOk = true;
  });

  // the repository's add makes a tag group, named as the dialog confirmed
  TsxTagGroup* misc = FTags->CreateTagGroup(QStringLiteral("Прочее"), QString(), TsxTagSemanticGroup::tgUnknown);
  ASSERT_EQ(FTags->MiscTags(), misc);
  IsxActionSubject* repository = FTags->EntityRepository().get();
  // With the repository as subject, add makes a top-level group and opens its properties, which
  // the callback answers with "Коллеги".
  ASSERT_TRUE(ActionOf(*tags, &context, repository, cmdAdd)->Perform(&context, repository));
  ASSERT_NE(newSubject, nullptr);
  auto* group = dynamic_cast<TsxTagGroup*>(newSubject);
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group, misc);
  EXPECT_EQ(group->GetParentRow(), nullptr);
  EXPECT_EQ(group->Title(), "Коллеги");

  // a group's add makes a row under it with a code of the user's own, focused
  newSubject = nullptr;
  newTitle = QStringLiteral("Иван");
  // With a group as subject, add makes a tag under that group and opens its properties, which the
  // callback answers with "Иван".
  ASSERT_TRUE(ActionOf(*tags, &context, FTagGroup, cmdAdd)->Perform(&context, FTagGroup));
  auto* tag = dynamic_cast<TsxCustomRow*>(newSubject);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetParentRow(), FTagGroup);
  // The tag's code must be the group's code, then ":UserDefined:", then 32 lower-case hex digits;
  // escape keeps any special characters in the group's code literal.
  const QRegularExpression code(QStringLiteral("^%1:UserDefined:[0-9a-f]{32}$")
                                  .arg(QRegularExpression::escape(QString::fromLatin1(FTagGroup->Appointment()))));
  EXPECT_TRUE(code.match(QString::fromLatin1(tag->Appointment())).hasMatch()) << tag->Appointment().constData();
  // The new tag's row is focused in column 0.
  EXPECT_EQ(FTags->GetFocusedNode(), QPoint(0, FTags->RowIndexOf(tag)));

  // deleting: the tag, then the group it was in
  const QUuid tagID = tag->ID();
  // Deleting is asked on the tag just made, the subject the add handed to the properties callback.
  IsxAction* remove = ActionOf(*tags, &context, newSubject, cmdDelete);
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->GetEnabled(&context, newSubject));
  remove->Perform(&context, newSubject);
  EXPECT_EQ(FTags->TagByID(tagID), nullptr);
  const QUuid groupID = group->ID();
  // The group is deleted only after its tag has gone; this ActionOf result is used without a null
  // check.
  ActionOf(*tags, &context, group, cmdDelete)->Perform(&context, group);
  EXPECT_EQ(FTags->RowByID(groupID), nullptr);
}

// Both tag-operation actions throw for a subject that is no tag, before any update begins. For a
// tag they run inside one begin/end pair each.
TEST_F(CategoryActionsTest, TheTagOperationActionsRefuseAnUnknownTagAndStillCloseTheUpdate)
{
  auto tags = TsxCustomActions::Make<TsxTagsControlActions>(FTags);
  tags->SetupActionList();
  int begun = 0;
  int ended = 0;
  tags->SetOnBeginUpdateData([&](TsxCustomActions*) { ++begun; });
  tags->SetOnEndUpdateData([&](TsxCustomActions*) { ++ended; });
  // The tag-operation actions sit in their own list, apart from the list GetActionsFor returns.
  const std::shared_ptr<IsxActionList> list = tags->TagOperationsActions();
  ASSERT_NE(list, nullptr);

  // a group is no tag
  for (const QUuid& id : {cmdRemoveTagFromOps, cmdDeleteTagOps}) {
    const std::shared_ptr<IsxAction> action = list->GetAction(id);
    ASSERT_NE(action, nullptr);
    // The throw comes before the begin event, so begun stays 0 and no end is owed.
    EXPECT_THROW(action->Perform(&context, FTagGroup), EsxException);
  }
  EXPECT_EQ(begun, 0);

  // a tag without operations: both run between the update events
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Пётр"), QString(), FTagGroup->ID());
  for (const QUuid& id : {cmdRemoveTagFromOps, cmdDeleteTagOps})
    list->GetAction(id)->Perform(&context, tag);
  // Two performs give two begins and two ends, one pair for each action.
  EXPECT_EQ(begun, 2);
  EXPECT_EQ(ended, 2);
  // Neither action deletes the tag itself when it has no operations, so the tag is still found by
  // its id.
  EXPECT_NE(FTags->TagByID(tag->ID()), nullptr);
}

namespace {

// Runs the money control's actions on the service grids, whose categories include a food group
// with bread under it.
class MoneyCategoryActionsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The year must be set before the grids are built, because they take the period controller at
    // construction.
    FPeriod.SetPeriodWidth(sxAppTest::Date(2024, 1, 1), sxAppTest::Date(2024, 12, 31));
    Grids = std::make_unique<sxAppTest::TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    // the rows made after the configuration get their entities as a load would give them
    auto* food = dynamic_cast<TsxMoneyCategoryGroup*>(Grids->Control->RowByID(sxAppTest::cFood));
    ASSERT_NE(food, nullptr);
    // The food group, its catch-all Unknown row and bread are loaded as a load would load them, so
    // each has an entity for GetEntity to return.
    for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(food), static_cast<TsxCustomRow*>(food->Unknown()),
                              Grids->Control->RowByID(sxAppTest::cBread)})
      Grids->Control->RowLoaded(row);
    Actions = TsxCustomActions::Make<TsxMoneyControlActions>(Grids->Control);
    Actions->SetupActionList();
  }
  // Frees the actions before the grids they act on, then clears the static bind, linker and relay
  // registries so the next test starts empty.
  void TearDown() override
  {
    Actions.reset();
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }

  // The dynamic_cast gives null for an id that has no row or for a row that is no action subject.
  IsxActionSubject* Row(const QUuid& AID) const { return dynamic_cast<IsxActionSubject*>(Grids->Control->RowByID(AID)); }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<sxAppTest::TsxServiceGrids> Grids;
  std::shared_ptr<TsxMoneyControlActions> Actions;
  TsxActionContext context{nullptr};
};

} // namespace

// Delete is enabled only on a user-added leaf. Deleting bread removes its row, records it as
// removed by the user and takes its operations, leaving food's.
TEST_F(MoneyCategoryActionsTest, DeleteIsOfferedForLeavesOnlyAndTakesTheOperations)
{
  TsxMoneyControl* control = Grids->Control;
  struct Case
  {
    const char* Name;
    IsxActionSubject* Subject;
    bool Deletable;
  };
  auto* food = dynamic_cast<TsxMoneyCategoryGroup*>(control->RowByID(sxAppTest::cFood));
  const Case cases[] = {
    {"a leaf the user added", Row(sxAppTest::cBread), true},
    {"a row with children", Row(sxAppTest::cFood), false},
    {"the group's catch-all row", food ? dynamic_cast<IsxActionSubject*>(food->Unknown()) : nullptr, false},
  };
  // Each case asserts that its subject has an entity first, so a disabled delete cannot come from
  // a row that was never loaded.
  for (const Case& c : cases) {
    ASSERT_NE(c.Subject, nullptr) << c.Name;
    ASSERT_NE(c.Subject->GetEntity(), nullptr) << c.Name;
    IsxAction* remove = ActionOf(*Actions, &context, c.Subject, cmdDelete);
    // A missing action counts as not deletable.
    const bool enabled = remove && remove->GetEnabled(&context, c.Subject);
    EXPECT_EQ(enabled, c.Deletable) << c.Name;
  }

  // one operation on bread, one on food: only bread's goes, with its row
  auto expense = [](const QUuid& ACategory) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory;
    info.AccountID = sxAppTest::cCash;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = sxAppTest::Date(2024, 3, 5);
    // The same 40 goes into every sum field, so no currency or account conversion changes it.
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 40;
    return info;
  };
  const TsxMoneyOperationInfo onFood = expense(sxAppTest::cFood);
  ASSERT_NE(Grids->Operations->AddOperation(expense(sxAppTest::cBread)), nullptr);
  ASSERT_NE(Grids->Operations->AddOperation(onFood), nullptr);
  IsxActionSubject* bread = Row(sxAppTest::cBread);
  ActionOf(*Actions, &context, bread, cmdDelete)->Perform(&context, bread);
  EXPECT_EQ(control->RowByID(sxAppTest::cBread), nullptr);
  // Bread is recorded once among the categories the user removed.
  EXPECT_EQ(control->RemByUserCategories().count(sxAppTest::cBread), 1);
  const std::vector<TsxMoneyOperationInfo> left = Grids->All();
  // Only the food operation remains, so the delete took exactly the deleted category's operations.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].OperationID, onFood.OperationID);
}

TEST_F(MoneyCategoryActionsTest, ConfirmedPropertiesRenameTheCategory)
{
  // A properties dialog that is always confirmed and sets the title to "Булки".
  Actions->SetOnEditProperties([](IsxActionContext*, IsxActionSubject* ASubj, bool& AOk) {
    Retitle(ASubj, QStringLiteral("Булки"));
    AOk = true;
  });
  IsxActionSubject* bread = Row(sxAppTest::cBread);
  ActionOf(*Actions, &context, bread, cmdProperties)->Perform(&context, bread);
  // The row is looked up again by id after the rename, and it must show the new title.
  EXPECT_EQ(Grids->Control->RowByID(sxAppTest::cBread)->Title(), "Булки");

}

// The saldo row's menu holds only the two saldo modes, and each item passes its mode to the
// OnSetSaldoMode callback.
TEST_F(MoneyCategoryActionsTest, TheSaldoRowSwitchesTheSaldoBetweenCumulativeAndDiscrete)
{
  auto* saldo = dynamic_cast<IsxActionSubject*>(Grids->Control->Saldo());
  ASSERT_NE(saldo, nullptr);
  const std::shared_ptr<IsxActionList> list = Actions->GetActionsFor(&context, saldo);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(MenuTitles(list, &context, saldo), QStringList({"Накопительное сальдо", "Дискретное сальдо"}));
  std::vector<TsxMoneySaldoMode> asked;
  Actions->SetOnSetSaldoMode([&](IsxActionContext*, TsxMoneySaldoMode AMode) { asked.push_back(AMode); });
  EXPECT_TRUE(list->PerformAction(&context, cmdCumulativeSaldo, saldo));
  EXPECT_TRUE(list->PerformAction(&context, cmdDiscreteSaldo, saldo));
  // The modes arrive in the order the items were performed, one call for each.
  EXPECT_EQ(asked, (std::vector<TsxMoneySaldoMode>{TsxMoneySaldoMode::mscmCumulative, TsxMoneySaldoMode::mscmDiscrete}));
}
