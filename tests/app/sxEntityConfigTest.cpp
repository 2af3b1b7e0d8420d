// The entity row configurations: which class a row gets, their change events, their XML form,
// how they follow their row, and a targeted loan's terms through the portfolio's file.

#include "app/sxEntityConfig.h"
#include "app/sxEntityDto.h"
#include "core/sxFile.h"
#include "grid/sxCustomNode.h"
#include "money/sxPortfolioControl.h"
#include "support/sxTestSupport.h"
#include "sxTestEntityGrids.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <vector>

using namespace sxTest;

namespace {

using CFP = TsxCategoryRowConfigProperty;

// Reports the class name of a row's user configuration. It gives "none" when the row is null or
// its configuration is not a TsxCustomConfig, so a wrong or missing configuration shows in the
// failure text.
const char* ConfigClass(TsxConfigurableMoneyCategoryRow* ARow)
{
  auto* config = dynamic_cast<TsxCustomConfig*>(ARow ? ARow->UserConfig() : nullptr);
  return config ? config->className() : "none";
}

class EntityConfigFixture : public TsxEntityGridsTest
{
protected:
  // Adds a holding titled "Позиция" under AParent; the configuration it gets depends on that
  // parent.
  TsxPortfolioCategoryRow* Holding(TsxCustomRow* AParent)
  {
    return FPortfolio->AddHolding(QStringLiteral("Позиция"), AParent);
  }
};

} // namespace

TEST_F(EntityConfigFixture, TheConfigurationOfARowFollowsItsParentsAppointment)
{
  struct Case
  {
    const char* Name;
    std::function<TsxConfigurableMoneyCategoryRow*()> Row;
    const char* ConfigClass;
  };
  const TsxPortfolioGroupInvestments* investments = FPortfolio->Investments();
  // Each row is made inside its lambda, so rows are added one by one while the loop runs. Mutual
  // funds, securities and precious metals share the stock class. Every kind of credit gets the
  // loan class, as does a holding placed straight under credits, while one straight under
  // investments gets the account class. Group rows, tag groups and tags each have a class of their
  // own.
  const std::vector<Case> cases = {
    {"deposit", [&] { return Holding(investments->Deposits()); }, "TsxDepositConfig"},
    {"mutual fund", [&] { return Holding(investments->MutualFunds()); }, "TsxStockConfig"},
    {"security", [&] { return Holding(investments->Securities()); }, "TsxStockConfig"},
    {"precious metal", [&] { return Holding(investments->PreciousMetals()); }, "TsxStockConfig"},
    {"realty", [&] { return Holding(investments->Realty()); }, "TsxRealtyConfig"},
    {"directly under investments", [&] { return Holding(FPortfolio->Investments()); }, "TsxAccountConfig"},
    {"targeted loan", [&] { return Holding(FPortfolio->Credits()->Targeted()); }, "TsxLoanConfig"},
    {"consumer loan", [&] { return Holding(FPortfolio->Credits()->Consumer()); }, "TsxLoanConfig"},
    {"directly under credits", [&] { return Holding(FPortfolio->Credits()); }, "TsxLoanConfig"},
    {"vehicle", [&] { return Holding(FPortfolio->Actives()->Vehicles()); }, "TsxAssetConfig"},
    {"other property", [&] { return Holding(FPortfolio->Actives()->Misc()); }, "TsxAssetConfig"},
    {"cash", [&] { return Holding(FPortfolio->AccountCurrents()->Cash()); }, "TsxAccountConfig"},
    {"bank account", [&] { return Holding(FPortfolio->AccountCurrents()->BankAccount()); }, "TsxAccountConfig"},
    {"a group row", [&] { return FPortfolio->Investments(); }, "TsxCategoryConfig"},
    {"tag group", [&] { return FTagGroup; }, "TsxTagGroupConfig"},
    {"tag", [&] { return FTags->AddTag(QStringLiteral("Папа"), QString(), FTagGroup->ID()); }, "TsxTagConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_STREQ(ConfigClass(c.Row()), c.ConfigClass);
  }
}

TEST_F(EntityConfigFixture, ASetterTellsTheRowOnlyOfARealChange)
{
  // A configuration without a row still reports changes through its callback.
  TsxAccountConfig config(nullptr);
  std::vector<CFP> changes;
  config.SetOnConfigChanged([&](TsxCategoryRowConfig*, CFP AProperty) { changes.push_back(AProperty); });
  const QUuid rub = CurrencyID("RUB");
  config.SetCurrencyID(rub);
  config.SetCurrencyID(rub);
  config.SetYield(5);
  config.SetYield(5);
  config.SetAccountType(TsxAccountType::actCashAccount);
  config.SetAccountType(TsxAccountType::actCashAccount);
  // Each repeated call with the same value adds nothing, so three changes remain. A currency
  // change is reported as cfpCurrency, while yield and account type both come through as
  // cfpUnknown.
  EXPECT_EQ(changes, (std::vector<CFP>{CFP::cfpCurrency, CFP::cfpUnknown, CFP::cfpUnknown}));
}

TEST_F(EntityConfigFixture, AssignToCopiesTheKindsValuesAndTheCategorysOnes)
{
  TsxLoanConfig source(nullptr);
  source.SetTitle(QStringLiteral("Ипотека"));
  source.SetCreditSum(3000000);
  source.SetPeriodLength(240);
  TsxLoanConfig dest(nullptr);
  // The copy carries both the title, held by the category part, and the loan's own sum and period.
  source.AssignTo(dest);
  EXPECT_EQ(dest.Title(), QStringLiteral("Ипотека"));
  EXPECT_DOUBLE_EQ(dest.CreditSum(), 3000000);
  EXPECT_EQ(dest.PeriodLength(), 240);
}

TEST_F(EntityConfigFixture, OnlyThePortfolioKindsHaveAnXmlFormAndReadingItKeepsTheRest)
{
  TsxPortfolioCategoryRow* loan = Holding(FPortfolio->Credits()->Consumer());
  auto* config = dynamic_cast<TsxLoanConfig*>(loan->UserConfig());
  ASSERT_NE(config, nullptr);
  config->SetDescr(QStringLiteral("под залог"));
  config->SetCurrencyID(CurrencyID("USD"));
  config->SetCreditSum(50000);

  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Category");
  // Writes the loan's values as attributes of the node, with the credit sum as plain text such as
  // "50000".
  config->Serialize(node);
  EXPECT_STREQ(node.attribute("CreditSum").value(), "50000");

  TsxPortfolioCategoryRow* other = Holding(FPortfolio->Credits()->Consumer());
  auto* read = dynamic_cast<TsxLoanConfig*>(other->UserConfig());
  ASSERT_NE(read, nullptr);
  read->SetDescr(QStringLiteral("своё"));
  read->SetCurrencyID(CurrencyID("EUR"));
  // Reading back takes the credit sum from the node but keeps the description and currency set on
  // this configuration before.
  read->DeSerialize(node);
  EXPECT_DOUBLE_EQ(read->CreditSum(), 50000);
  EXPECT_EQ(read->Descr(), QStringLiteral("своё"));
  EXPECT_EQ(read->CurrencyID(), CurrencyID("EUR"));

  // A category configuration has no XML form: nothing is written.
  EXPECT_EQ(dynamic_cast<IsxSerializableXML*>(FPortfolio->Investments()->UserConfig()), nullptr);
  pugi::xml_node category = document.append_child("Category");
  // Given a configuration without an XML form, the DTO serializer leaves the node without
  // attributes.
  TsxDtoXmlSerializer(FPortfolio->Investments()->UserConfig()).Serialize(category);
  EXPECT_TRUE(category.attributes().empty());
}

TEST_F(EntityConfigFixture, AConfigurationTakesItsKindsValuesFromTheRowAndGivesThemBack)
{
  TsxPortfolioCategoryRow* deposit = Holding(FPortfolio->Investments()->Deposits());
  auto* config = dynamic_cast<TsxDepositConfig*>(deposit->UserConfig());
  ASSERT_NE(config, nullptr);
  config->SetTitle(QStringLiteral("Мой вклад"));
  deposit->SetIncomeCapitalized(true);
  deposit->Yield()->SetValue(8);
  // Pulls the capitalization flag and the yield from the row. The title set on the configuration
  // just before is kept.
  config->GetFromGridRow();
  EXPECT_TRUE(config->IncomeCapitalized());
  EXPECT_DOUBLE_EQ(config->Yield(), 8);
  EXPECT_EQ(config->Title(), QStringLiteral("Мой вклад"));

  config->SetYield(9.5);
  config->SetForceIncomeToIncomes(true);
  // Pushes the yield, the force-to-incomes flag and the title back into the row, where the title
  // becomes its stored title.
  config->SetToGridRow();
  EXPECT_DOUBLE_EQ(deposit->Yield()->Value(), 9.5);
  EXPECT_TRUE(deposit->ForceIncomeToIncomes());
  EXPECT_EQ(deposit->StoredTitle(), QStringLiteral("Мой вклад"));
}

TEST_F(EntityConfigFixture, ATargetedLoansTermsTravelThroughThePortfoliosFile)
{
  // The portfolio control itself, whose file the persistence module's loader writes.
  const QString file = HomeFolder() + QStringLiteral("/data.xml");
  // Deleter that tears a portfolio control down before deleting it, so each control goes through
  // teardown even when an ASSERT leaves the test early.
  struct TsxTornDown
  {
    void operator()(TsxPortfolioControl* AGrid) const
    {
      AGrid->teardown();
      delete AGrid;
    }
  };
  std::vector<std::unique_ptr<TsxPortfolioControl, TsxTornDown>> grids;
  // Makes a fresh, cleared portfolio control bound to the fixture's period controller. The vector
  // keeps each control alive until the end of the test.
  const auto portfolio = [&] {
    grids.emplace_back(TsxCustomGrid::Create<TsxPortfolioControl>(FParent.get()));
    grids.back()->SetPeriodController(&FController);
    grids.back()->ClearGrid();
    return grids.back().get();
  };
  TsxPortfolioControl* saved = portfolio();
  // A new appointment under the targeted credits, named by appending ":CAR" to that group's
  // appointment, so the loaded control can find the row by this name.
  const TsxAppointment car{saved->Credits()->Targeted()->Appointment() + ":CAR", QStringLiteral("Автокредит")};
  auto* loan = dynamic_cast<TsxPortfolioCategoryRow*>(saved->GetRow(saved->AddNewRow(&car, saved->Credits()->Targeted())));
  ASSERT_NE(loan, nullptr);
  loan->SetUserbyAdded(true);
  auto* terms = dynamic_cast<TsxLoanConfig*>(loan->UserConfig());
  ASSERT_NE(terms, nullptr);
  terms->SetCreditSum(750000);
  terms->SetCreditInterest(12.5);
  terms->SetPeriodLength(36);
  terms->SetToGridRow(); // as the editor does: the interest lives in the row's yield
  saved->SaveConfig(file);
  TsxFiles::Clear();

  TsxPortfolioControl* loaded = portfolio();
  // A second control reads the file written by the first, and the row is then looked up by the
  // appointment name alone.
  loaded->LoadConfig(file);
  auto* back = dynamic_cast<TsxPortfolioCategoryRow*>(loaded->RowByAppointment(car.Name));
  ASSERT_NE(back, nullptr);
  auto* read = dynamic_cast<TsxLoanConfig*>(back->UserConfig());
  ASSERT_NE(read, nullptr);
  EXPECT_DOUBLE_EQ(read->CreditSum(), 750000);
  EXPECT_DOUBLE_EQ(read->CreditInterest(), 12.5);
  EXPECT_EQ(read->PeriodLength(), 36);
  // The controls are torn down before the files are cleared at the end.
  grids.clear();
  TsxFiles::Clear();
}
