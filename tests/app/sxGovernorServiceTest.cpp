/*
 * Checks the governor's rules: when a predefined category may be deleted, added to or retitled,
 * which config values stay editable, the cap on user subcategories in a group, and the confirm
 * event's veto. Rows are faked by small classes that answer only what the rules ask. The fixture
 * starts the service on a logging manager and gives it facts whose operation count reads the
 * operations field at each call, so a test changes the count by assigning it; one test swaps in
 * its own facts.
 */
#include "app/sxAction.h"
#include "app/sxActionCommands.h"
#include "app/sxGovernorService.h"
#include "core/sxExceptions.h"
#include "money/sxMoneyEntity.h"

#include "sxAppServiceFixture.h"

#include <gtest/gtest.h>
#include <optional>

using namespace sxAppTest;

namespace {

// A category row as far as the rules look at it.
class TsxFakeCategoryRow : public IsxActionSubject, public IsxConfigurableEntityInstance
{
public:
  // OfficiallyAdded and UserbyAdded come from one flag, so exactly one of them holds; the role set
  // on the entity decides whether the row counts as a category.
  TsxFakeCategoryRow(bool AOfficial, TsxAccountingRole ARole)
    : FOfficial(AOfficial), FEntity(std::make_shared<TsxAccountingEntity>(QUuid::createUuid(), nullptr, nullptr))
  {
    FEntity->SetAccountingRole(ARole);
  }
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }
  bool IsConfigurated() const override { return false; }
  void InitConfigurator() override {}
  void SaveConfigurator() override {}
  void InitGroupConfigurator() override {}
  void SaveGroupConfigurator() override {}
  bool IsRemovable() const override { return true; }
  bool IsShown() const override { return true; }
  bool IsAvailable() const override { return true; }
  bool HasParentEntity() const override { return true; }
  bool HasChildEntities() const override { return false; }
  bool OfficiallyAdded() const override { return FOfficial; }
  bool UserbyAdded() const override { return !FOfficial; }
  IsxEntityProperties* GetUserConfigProperties() override { return nullptr; }

private:
  bool FOfficial;
  std::shared_ptr<TsxAccountingEntity> FEntity;
};

// Something that is no row at all.
class TsxPlainSubject : public IsxActionSubject
{
public:
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

std::shared_ptr<TsxAction> Action(const QUuid& AID)
{
  return std::make_shared<TsxAction>(AID, nullptr, QStringLiteral("x"));
}

// Each check starts from a copy of this set, because ConfirmEditableValues removes from the set it
// is given whatever may not be edited.
const TsxCategoryRowConfigProperties cTitleAndDescr =
  TsxCategoryRowConfigProperties{}.Include(TsxCategoryRowConfigProperty::cfpTitle).Include(TsxCategoryRowConfigProperty::cfpDescr);

class GovernorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    governor->SetFacts({{}, {}, [this] { return operations; }});
  }

  TsxLoggingAppManager manager;
  TsxStarted<TsxGovernorService> governor{manager};
  // nullopt stands for a missing operations service; 0 is a real count of none.
  std::optional<int> operations = 0;
};

} // namespace

TEST_F(GovernorTest, PredefinedCategoriesOpenUpAtThreeHundredOperations)
{
  struct Case
  {
    const char* Name;
    bool Official;
    TsxAccountingRole Role;
    std::optional<int> Operations;
    bool CanDelete;
    bool TitleEditable;
  };
  // The threshold is 300: a predefined category with 299 operations stays locked and one with 300
  // opens up; user categories and the account role are never locked.
  const Case cases[] = {
    {"predefined expense, 299 operations", true, TsxAccountingRole::acroExpense, 299, false, false},
    {"predefined expense, 300 operations", true, TsxAccountingRole::acroExpense, 300, true, true},
    {"predefined income, none", true, TsxAccountingRole::acroIncome, 0, false, false},
    {"predefined income, 5000 operations", true, TsxAccountingRole::acroIncome, 5000, true, true},
    {"predefined, no operations service", true, TsxAccountingRole::acroIncome, std::nullopt, false, false},
    {"user category, 0 operations", false, TsxAccountingRole::acroExpense, 0, true, true},
    {"predefined account (no category)", true, TsxAccountingRole::acroAccount, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    operations = c.Operations;
    TsxFakeCategoryRow row(c.Official, c.Role);
    EXPECT_EQ(governor->CanPerformAppCommand(nullptr, Action(cmdDelete).get(), &row), c.CanDelete);
    // Adding under a row follows the same rule as deleting it.
    EXPECT_EQ(governor->CanPerformAppCommand(nullptr, Action(cmdAdd).get(), &row), c.CanDelete);
    // other commands are never vetoed
    EXPECT_TRUE(governor->CanPerformAppCommand(nullptr, Action(cmdHide).get(), &row));

    TsxCategoryRowConfigProperties values = cTitleAndDescr;
    governor->ConfirmEditableValues(nullptr, &row, values);
    EXPECT_EQ(values.Contains(TsxCategoryRowConfigProperty::cfpTitle), c.TitleEditable);
    // without an operations service a predefined category cannot be edited at all
    const bool nothingEditable = c.Official && !c.Operations && c.Role != TsxAccountingRole::acroAccount;
    EXPECT_EQ(values.Contains(TsxCategoryRowConfigProperty::cfpDescr), !nothingEditable);
  }
}

TEST_F(GovernorTest, NothingIsEditableOnASubjectThatIsNoConfigurableRow)
{
  TsxPlainSubject subject;
  TsxCategoryRowConfigProperties values = cTitleAndDescr;
  governor->ConfirmEditableValues(nullptr, &subject, values);
  EXPECT_TRUE(values.IsEmpty());
}

TEST_F(GovernorTest, TheThirteenthUserSubcategoryOfAGroupIsRefusedWithTheWarning)
{
  int userSubcategories = 0;
  bool isGroup = true;
  // The lambdas read isGroup and userSubcategories by reference, so the assignments below change
  // what the governor sees; the operation count is fixed at 0.
  governor->SetFacts({[&](IsxActionContext*, IsxActionSubject*) { return isGroup; },
                      [&](IsxActionSubject*) { return userSubcategories; }, [] { return 0; }});
  TsxFakeCategoryRow group(false, TsxAccountingRole::acroExpense);
  const auto add = Action(cmdAdd);

  userSubcategories = 11; // adding the 12th
  EXPECT_TRUE(governor->ConfirmAppCommand(nullptr, add.get(), &group));
  EXPECT_FALSE(manager.Events.contains(QStringLiteral("User defined subcategories limit warn")));

  userSubcategories = 12; // adding the 13th
  // The refusal comes as an EsxException carrying the warning, not as a false return, and the
  // manager logs the warning event.
  try {
    governor->ConfirmAppCommand(nullptr, add.get(), &group);
    FAIL() << "the 13th subcategory was allowed";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), sxGovernor::cSubcategoriesLimitWarning);
  }
  EXPECT_TRUE(manager.Events.contains(QStringLiteral("User defined subcategories limit warn")));
  EXPECT_TRUE(sxGovernor::cSubcategoriesLimitWarning.startsWith(
    QStringLiteral("Превышено ограничение на количество подкатегорий.\r\n\r\n")));

  // the limit is only for adding under a money-control group
  EXPECT_TRUE(governor->ConfirmAppCommand(nullptr, Action(cmdDelete).get(), &group));
  isGroup = false;
  // With isGroup false the same row passes even at 12 subcategories.
  EXPECT_TRUE(governor->ConfirmAppCommand(nullptr, add.get(), &group));
}

TEST_F(GovernorTest, TheConfirmEventMayRefuseACommand)
{
  TsxFakeCategoryRow row(false, TsxAccountingRole::acroExpense);
  IsxAction* asked = nullptr;
  governor->SetOnConfirmAppCommand([&](IsxActionContext*, IsxAction* AAction, bool& AAllow, IsxActionSubject*) {
    asked = AAction;
    AAllow = false;
  });
  const auto hide = Action(cmdHide);
  // Hide is a command the rules never refuse, so the false comes from the handler alone, which
  // also receives the very action asked about.
  EXPECT_FALSE(governor->ConfirmAppCommand(nullptr, hide.get(), &row));
  EXPECT_EQ(asked, hide.get());
}
