// The defaults a new entity gets before its dialog opens, and the setup chosen for it.

#include "app/sxEntityConfig.h"
#include "app/sxEntitySetup.h"
#include "grid/sxCustomNode.h"
#include "sxTestEntityGrids.h"

#include <gtest/gtest.h>

using namespace sxTest;

namespace {

// The main currency's ID from the global currency list, which new entities must take as their
// default.
class EntitySetupFixture : public TsxEntityGridsTest
{
protected:
  static QUuid MainCurrency() { return sxConstants::GlobalCurrencyList().MainCurrency()->ID(); }
};

} // namespace

TEST_F(EntitySetupFixture, ANewCashAccountIsTitledCashInTheMainCurrency)
{
  TsxPortfolioCategoryRow* cash =
    FPortfolio->AddHolding(QStringLiteral("Кошелёк"), FPortfolio->AccountCurrents()->Cash());
  auto* config = dynamic_cast<TsxAccountConfig*>(cash->UserConfig());
  ASSERT_NE(config, nullptr);
  // The account type is set before the setup is chosen, and the factory then picks the cash setup
  // for this entity.
  config->SetAccountType(TsxAccountType::actCashAccount);
  const std::shared_ptr<IsxEntity> entity = PortfolioEntity(cash);

  std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(nullptr, entity.get());
  ASSERT_STREQ(setup->className(), "TsxAccount_Cash_Setup");
  std::unique_ptr<TsxEntityValueObject> valueObject = setup->GetEntityValueObject(entity);
  // InitValues fills the value object the dialog shows, here its title for a new cash account.
  setup->InitValues(entity.get(), *valueObject);
  EXPECT_EQ(valueObject->FDialogTitle, QStringLiteral("Новый наличный счет"));

  // SetEntityDefaults replaces the holding's own title Кошелёк with Наличные on both row and
  // entity, and gives config and row the main currency with a yield of 0.
  setup->SetEntityDefaults(entity);
  EXPECT_EQ(cash->StoredTitle(), QStringLiteral("Наличные"));
  EXPECT_EQ(entity->GetTitle(), QStringLiteral("Наличные"));
  EXPECT_EQ(config->CurrencyID(), MainCurrency());
  EXPECT_EQ(cash->CurrencyID(), MainCurrency());
  EXPECT_DOUBLE_EQ(config->Yield(), 0);
}

TEST_F(EntitySetupFixture, ANewDepositYieldsTenPercent)
{
  TsxPortfolioCategoryRow* deposit =
    FPortfolio->AddHolding(QStringLiteral("Вклад"), FPortfolio->Investments()->Deposits());
  const std::shared_ptr<IsxEntity> entity = PortfolioEntity(deposit);
  std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(nullptr, entity.get());
  ASSERT_STREQ(setup->className(), "TsxDepositSetup");
  setup->SetEntityDefaults(entity);
  // A new deposit gets a yield of 10 in its yield node, a placeholder title and the main currency.
  EXPECT_DOUBLE_EQ(deposit->Yield()->Value(), 10);
  EXPECT_EQ(deposit->StoredTitle(), QStringLiteral("Банк - Название депозита"));
  EXPECT_EQ(deposit->CurrencyID(), MainCurrency());
}

TEST_F(EntitySetupFixture, ANewLoanCostsTenPercent)
{
  TsxPortfolioCategoryRow* loan = FPortfolio->AddHolding(QStringLiteral("Кредит"), FPortfolio->Credits()->Consumer());
  const std::shared_ptr<IsxEntity> entity = PortfolioEntity(loan);
  std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(nullptr, entity.get());
  ASSERT_STREQ(setup->className(), "TsxLoan_Unknown_Setup");
  setup->SetEntityDefaults(entity);
  // The loan default shows the same sign flip as the DTO: an interest of 10 in the configuration
  // reads as -10 in the yield node.
  EXPECT_DOUBLE_EQ(loan->Yield()->Value(), -10);
  EXPECT_DOUBLE_EQ(dynamic_cast<TsxLoanConfig*>(loan->UserConfig())->CreditInterest(), 10);
}

TEST_F(EntitySetupFixture, TheSetupFollowsTheKindOfTheEntity)
{
  struct Case
  {
    const char* Name;
    TsxCustomRow* Parent;
    const char* Setup;
  };
  // Realty and vehicles share one assets setup, and an account under EMoney falls to the setup for
  // an unknown account type.
  const Case cases[] = {
    {"realty", FPortfolio->Investments()->Realty(), "TsxAssets_Unknown_Setup"},
    {"security", FPortfolio->Investments()->Securities(), "TsxStockSetup"},
    {"vehicle", FPortfolio->Actives()->Vehicles(), "TsxAssets_Unknown_Setup"},
    {"account of no known type", FPortfolio->AccountCurrents()->EMoney(), "TsxAccount_Unknown_Setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPortfolioCategoryRow* row = FPortfolio->AddHolding(QStringLiteral("Позиция"), c.Parent);
    EXPECT_STREQ(sxEntitySetupFactory::Get().GetEntitySetup(nullptr, PortfolioEntity(row).get())->className(), c.Setup);
  }
  // A null entity gets the expense category setup.
  EXPECT_STREQ(sxEntitySetupFactory::Get().GetEntitySetup(nullptr, nullptr)->className(), "TsxCategory_Expense_Setup");
}

TEST_F(EntitySetupFixture, ANewTagTakesThePrefixOfItsGroupsKind)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Кто-то"), QString(), FTagGroup->ID());
  ASSERT_NE(tag, nullptr);
  const std::shared_ptr<IsxEntity> entity = TagEntity(tag);
  std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(nullptr, entity.get());
  ASSERT_STREQ(setup->className(), "TsxTagSetup");
  // The group's kind changes after the setup was chosen, yet InitValues still sees it: a group of
  // kind tgIdentity gives the new tag the title @Новая метка, so the prefix is read from the group
  // when the values are filled.
  dynamic_cast<TsxTagGroupConfig*>(FTagGroup->UserConfig())->SetGroupType(TsxTagSemanticGroup::tgIdentity);
  std::unique_ptr<TsxEntityValueObject> valueObject = setup->GetEntityValueObject(entity);
  setup->InitValues(entity.get(), *valueObject);
  EXPECT_EQ(valueObject->Dto()->FTitle, QStringLiteral("@Новая метка"));

  std::unique_ptr<TsxCustomSetup> groupSetup =
    sxEntitySetupFactory::Get().GetEntitySetup(nullptr, TagEntity(FTagGroup).get());
  // The group row itself gets the tag group setup, not the tag one.
  EXPECT_STREQ(groupSetup->className(), "TsxTagGroupSetup");
}
