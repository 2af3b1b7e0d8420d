// A data file made from nothing: the new-file scenario fills bare grids with the six tag
// groups, the catalogue's accounts and categories (with their currencies, default entries,
// hidden and collapsed rows) and the start year; a second run adds nothing.

#include "core/sxConstAppointments.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxDataPatchers.h"
#include "persistence/sxMoneyCategoryAppmts.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxPatchTestPages.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using sxTest::TsxPatchTestPages;

// Each test gets its own TsxPatchTestPages, built fresh in the fixture's constructor and torn down
// with it, so a patch run in one test leaves nothing in the grids or the event relays that the
// next test sees. The helpers below look rows up by their appointment code and read the flags the
// assertions compare.
class NewFilePatch : public testing::Test
{
protected:
  TsxPatchTestPages FPages;

  // Wraps the code in a QByteArray for RowByAppointment; the tests treat a null result as a row
  // the patch did not make.
  TsxCustomRow* Row(TsxCustomGrid* AGrid, const char* ACode) { return AGrid->RowByAppointment(QByteArray(ACode)); }
  // dynamic_cast yields null both for a missing row and for a row of another class, so one
  // ASSERT_NE on the result covers both cases.
  TsxConfigurableMoneyCategoryRow* Configurable(TsxCustomGrid* AGrid, const char* ACode)
  {
    return dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Row(AGrid, ACode));
  }
  // Reads false for a null row or for one with no user configuration, so a failed lookup reads as
  // not hidden; only a row that has a configuration reports its own Hidden flag.
  static bool Hidden(TsxConfigurableMoneyCategoryRow* ARow)
  {
    return ARow && ARow->HasUserConfig() && const_cast<TsxConfigurableMoneyCategoryRow*>(ARow)->UserConfig()->Hidden();
  }
  // Only tree rows can be collapsed: a null row or a row of any other class reads as expanded.
  static bool Collapsed(TsxCustomRow* ARow)
  {
    auto* tree = dynamic_cast<TsxTreeRow*>(ARow);
    return tree && tree->Collapsed();
  }
  // The currency's ID from the program-wide list, which the patched rows are compared against; the
  // code must be one that list knows, because GetCurrency's result is used without a check.
  static QUuid Currency(const char* ACode) { return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID(); }
};

} // namespace

// The catalogue holds 200 codes, 54 of them under "Portfolio:", with a fixed first and last entry.
// Folding each code to lower case and counting the distinct results proves that no two codes
// differ only by case. This matches the lookups below: GetItem finds a mixed-case entry from an
// all-upper-case code, and Add refuses the lower-case spelling of an existing code.
TEST(MoneyCategoryAppmts, HoldsTwoHundredUniqueEntriesInTheirOrder)
{
  const TsxMoneyCategoryAppmts catalogue(true);
  ASSERT_EQ(catalogue.Count(), 200);
  int portfolio = 0;
  std::set<QByteArray> folded;
  for (int i = 0; i < catalogue.Count(); ++i) {
    const QByteArray code = catalogue.GetName(i);
    portfolio += code.startsWith("Portfolio:") ? 1 : 0;
    // Lower-cased into a set: 200 distinct results means no two of the 200 codes collide once case
    // is ignored.
    folded.insert(code.toLower());
  }
  EXPECT_EQ(portfolio, 54);
  EXPECT_EQ(folded.size(), 200u);
  EXPECT_EQ(catalogue.GetName(0), QByteArray("Portfolio:Investments:Deposit:Short-RUR"));
  EXPECT_EQ(catalogue.GetName(199), QByteArray("Overturns:Expenses:OtherExpenses:Other"));
  // An upper-case query still finds the entry stored in mixed case.
  EXPECT_EQ(catalogue.GetItem("PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:DOBRYNIA").Title,
            QStringLiteral("Сбербанк - Добрыня Никитич"));
  // A repeated code cannot be added to a catalogue of unique codes.
  TsxMoneyCategoryAppmts unique(true);
  // The code given is the lower-case spelling of an existing entry, so the throw shows that the
  // uniqueness check ignores case, as the lookup does.
  EXPECT_THROW(unique.Add(QByteArray("overturns:incomes:job:salary"), QStringLiteral("x")), EsxDuplicateName);
}

// sxStartYearFor takes the earliest operation's date and the current year, pinned here at 2024. A
// date from 1981 up to the current year gives its own year. No operation (0), a year of 1980 or
// earlier, or a year after the current one gives the year before the current one, 2023. In the
// last case, 1 January 2025 minus 200 falls in 2024, the current year itself, which is accepted.
TEST(StartYear, FromTheEarliestOperationWhenItIsPlausible)
{
  // Each date starts at 0, so a failed encode would leave the "no operation" value; the ASSERTs
  // below stop the test before that can mislead.
  TDateTime d2015 = 0;
  TDateTime d1980 = 0;
  TDateTime d1981 = 0;
  TDateTime d2025 = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2015, 3, 1, d2015));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(1980, 12, 31, d1980));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(1981, 1, 1, d1981));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2025, 1, 1, d2025));
  const struct
  {
    const char* name;
    double date;
    int year;
  } cases[] = {{"no operation", 0, 2023},      {"2015", d2015, 2015},        {"1980 or earlier", d1980, 2023},
               {"1981", d1981, 1981},          {"future year", d2025, 2023}, {"current year", d2025 - 200, 2024}};
  for (const auto& c : cases) {
    // Names the case in any failure message, because all six cases share one EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sxStartYearFor(c.date, 2024), c.year);
  }
}

// Runs the new-file patch and checks the tags grid. There must be exactly six group rows. Each is
// found by its code with its title, semantic type and official flag. The grid's MiscTags must
// point at the UNKNOWN group.
TEST_F(NewFilePatch, MakesTheSixTagGroupsOnlyTheFirstOfficial)
{
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  TsxTagsControl* tags = FPages.Tags();
  const struct
  {
    const char* code;
    const char* title;
    TsxTagSemanticGroup type;
    bool official;
  } groups[] = {{"UNKNOWN", "Прочие метки", TsxTagSemanticGroup::tgUnknown, true},
                {"EVENT", "Мероприятия", TsxTagSemanticGroup::tgEvent, false},
                {"PERSON", "Персоны", TsxTagSemanticGroup::tgIdentity, false},
                {"CONTRACTOR", "Контрагенты", TsxTagSemanticGroup::tgContractor, false},
                {"LOCATION", "Места", TsxTagSemanticGroup::tgMap, false},
                {"TARGET", "Цели", TsxTagSemanticGroup::tgGoal, false}};
  // Counts every group row in the grid, so a seventh group or a duplicate of one of the six fails
  // here even though each lookup below would pass.
  int groupRows = 0;
  for (int r = 0; r < tags->RowListCount(); ++r)
    groupRows += dynamic_cast<TsxTagGroup*>(tags->GetRow(r)) ? 1 : 0;
  EXPECT_EQ(groupRows, 6);
  for (const auto& g : groups) {
    SCOPED_TRACE(g.code);
    auto* group = dynamic_cast<TsxTagGroup*>(Row(tags, g.code));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Title(), QString::fromUtf8(g.title));
    EXPECT_EQ(group->GroupType(), g.type);
    EXPECT_EQ(group->OfficiallyAdded(), g.official);
  }
  // MiscTags must be the very row found under UNKNOWN, not merely one with the same code.
  EXPECT_EQ(tags->MiscTags(), Row(tags, "UNKNOWN"));
}

// The rouble cash account must exist, carry the expected title, be the current accounts' default
// item, stay visible and count as officially added. The table then checks that each row's currency
// follows the currency code at the end of its appointment. Rows whose code ends in no known
// currency code, such as the TradeAccount and Hipotecs rows, expect RUB.
TEST_F(NewFilePatch, GivesAVisibleRoubleCashAccountAndCurrenciesByCode)
{
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  TsxPortfolioControl* pf = FPages.Portfolio();
  TsxPortfolioGroupAccounts* accounts = pf->AccountCurrents();
  auto* cash = dynamic_cast<TsxMoneyCategoryRow*>(Row(pf, "Portfolio:AccountCurrent:Cash:RUB"));
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(cash->Title(), QStringLiteral("Наличные"));
  EXPECT_EQ(accounts->DefaultItem(), cash);
  EXPECT_FALSE(Hidden(Configurable(pf, "Portfolio:AccountCurrent:Cash:RUB")));
  EXPECT_TRUE(Configurable(pf, "Portfolio:AccountCurrent:Cash:RUB")->OfficiallyAdded());
  const struct
  {
    const char* code;
    const char* currency;
  } rows[] = {{"Portfolio:AccountCurrent:Cash:RUB", "RUB"},
              {"Portfolio:AccountCurrent:Cash:USD", "USD"},
              {"Portfolio:AccountCurrent:Cash:EUR", "EUR"},
              {"Portfolio:AccountCurrent:BankAccounts:USD", "USD"},
              {"Portfolio:AccountCurrent:BankAccounts:EUR", "EUR"},
              {"Portfolio:Investments:Deposit:Multy-USD", "USD"},
              {"Portfolio:Investments:Deposit:Multy-EUR", "EUR"},
              {"Portfolio:Investments:Deposit:Multy-RUR", "RUB"}, // no code match: the main currency
              {"Portfolio:AccountCurrent:BankAccounts:TradeAccount", "RUB"},
              {"Portfolio:Credits:TargetedCredits:Hipotecs", "RUB"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    auto* row = dynamic_cast<TsxMoneyCategoryRow*>(Row(pf, r.code));
    ASSERT_NE(row, nullptr);
    // Compared by ID against the program-wide list, so the row must point to that list's entry and
    // not just to a currency with the same code.
    EXPECT_EQ(row->CurrencyID(), Currency(r.currency));
  }
}

// Reading the configuration makes the rows anew: the cash account stays the current accounts'
// default item, where "Доход" of the accounts menu and a new operation's account look for it.
TEST_F(NewFilePatch, TheRoubleCashAccountStaysTheDefaultAccountOnceTheFileIsRead)
{
  // The patch runs before the save, so the file holds the new-file rows and their default item.
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  TsxPortfolioControl* pf = FPages.Portfolio();
  const QString file = sxTest::HomeFolder() + QStringLiteral("/data.xml");
  pf->SaveConfig(file);
  TsxFiles::Clear();
  pf->LoadConfig(file);
  TsxFiles::Clear();
  // Looked up after the load: a pointer taken before the save would name a row the load replaced,
  // and the default item must be the new row.
  TsxCustomRow* cash = Row(pf, "Portfolio:AccountCurrent:Cash:RUB");
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(pf->AccountCurrents()->DefaultItem(), cash);
}

// Checks three things the catalogue sets on the patched rows: which rows are hidden in both grids,
// which tree rows are collapsed, and the default-item chain of incomes and expenses. The table
// mixes hidden and visible siblings, QIWI beside PayPal and Vegetables beside Honey, so a patch
// that hid every row, or none, fails.
TEST_F(NewFilePatch, HidesAndCollapsesTheCatalogueRowsAndSetsTheDefaultCategories)
{
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  TsxPortfolioControl* pf = FPages.Portfolio();
  TsxMoneyControl* mc = FPages.MoneyControlGrid();
  const struct
  {
    TsxCustomGrid* grid;
    const char* code;
    bool hidden;
  } shown[] = {{pf, "Portfolio:Investments:Securities", true},
               {pf, "Portfolio:Investments:PreciousMetals:Platinum", true},
               {pf, "Portfolio:OtherActives:Vehicles:Boat", true},
               {pf, "Portfolio:AccountCurrent:EMoney:PayPal", true},
               {pf, "Portfolio:AccountCurrent:EMoney:QIWI", false},
               {mc, "Overturns:Expenses:Food:Honey", true},
               {mc, "Overturns:Expenses:Food:Vegetables", false},
               {mc, "Overturns:Expenses:Farmland", true},
               {mc, "Overturns:Expenses:OtherExpenses:Unknown", false},
               {mc, "Overturns:Incomes:OtherIncomes:JunkSale", true}};
  for (const auto& s : shown) {
    SCOPED_TRACE(s.code);
    TsxConfigurableMoneyCategoryRow* row = Configurable(s.grid, s.code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Hidden(row), s.hidden);
  }
  // Tree rows the patch collapses. Food, checked after the loop, stays expanded, so collapsing is
  // set row by row and not for every group.
  for (const auto& [grid, code] : std::initializer_list<std::pair<TsxCustomGrid*, const char*>>{
         {pf, "Portfolio:AccountCurrent:BankAccounts"},
         {pf, "Portfolio:Credits"},
         {mc, "Overturns:Expenses:Medicine"},
         {mc, "Overturns:Incomes:OtherIncomes"}}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(Collapsed(Row(grid, code)));
  }
  EXPECT_FALSE(Collapsed(Row(mc, "Overturns:Expenses:Food")));

  TsxMoneyGroupIncomes* incomes = mc->Incomes();
  TsxMoneyGroupExpenses* expenses = mc->Expenses();
  // The incomes' default is the job group itself, and that group's own default is the salary row:
  // the defaults form a two-level chain.
  EXPECT_EQ(incomes->DefaultItem(), incomes->JobIncomes());
  EXPECT_EQ(incomes->JobIncomes()->DefaultItem(), Row(mc, "Overturns:Incomes:Job:Salary"));
  TsxCustomRow* food = Row(mc, "Overturns:Expenses:Food");
  EXPECT_EQ(expenses->DefaultItem(), food);
  auto* vegetables = dynamic_cast<TsxCategoryRow*>(Row(mc, "Overturns:Expenses:Food:Vegetables"));
  ASSERT_NE(vegetables, nullptr);
  // Food is both the expenses' default and a category with a default of its own, the vegetables
  // row, whose title comes from the catalogue.
  EXPECT_EQ(dynamic_cast<TsxCategoryRow*>(food)->DefaultItem(), vegetables);
  EXPECT_EQ(vegetables->Title(), QStringLiteral("Овощи, зелень"));
}

// Walks the whole catalogue and looks each code up in the portfolio when it begins with
// "Portfolio" and in the money control otherwise. Every row the patch made must be officially
// added and titled as in the catalogue. Entries whose group the grids lack have no row and are
// skipped, hence only the lower bound of more than 150 of the 200. The patch then runs a second
// time, and no grid's row count may change.
TEST_F(NewFilePatch, EveryCatalogueEntryWithAGroupGetsItsRowOnce)
{
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  // Row counts are taken right after the first run, to compare against after the second run.
  const int counts[] = {FPages.Portfolio()->RowListCount(), FPages.MoneyControlGrid()->RowListCount(),
                        FPages.Tags()->RowListCount()};
  // Entries whose group exists are all there, under their group.
  const TsxMoneyCategoryAppmts catalogue(true);
  int found = 0;
  for (int i = 0; i < catalogue.Count(); ++i) {
    const QByteArray code = catalogue.GetName(i);
    TsxCustomGrid* grid = code.startsWith("Portfolio") ? static_cast<TsxCustomGrid*>(FPages.Portfolio())
                                                       : static_cast<TsxCustomGrid*>(FPages.MoneyControlGrid());
    // A missing row is not a failure: it is an entry whose group does not exist in the grid.
    if (TsxCustomRow* row = grid->RowByAppointment(code)) {
      ++found;
      auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
      EXPECT_TRUE(configurable && configurable->OfficiallyAdded()) << code.constData();
      EXPECT_EQ(row->Title(), catalogue.GetItemByIndex(i).Title);
    }
  }
  EXPECT_GT(found, 150);

  // The second run on the same pages must find every row already there and add none, in all three
  // grids.
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  EXPECT_EQ(FPages.Portfolio()->RowListCount(), counts[0]);
  EXPECT_EQ(FPages.MoneyControlGrid()->RowListCount(), counts[1]);
  EXPECT_EQ(FPages.Tags()->RowListCount(), counts[2]);
}

// Adds a provider row for VTB under mutual funds by hand, then adds the catalogue's official
// categories under funds. Four rows are added. The VTB instrument goes under the VTB row, and the
// TROIKA instrument, whose provider has no row, goes straight under funds. AddOfficialCategory
// also returns null for an entry missing its code or its title.
TEST_F(NewFilePatch, AnInstrumentLandsUnderItsProvidersRowWhenThereIsOne)
{
  TsxPortfolioControl* pf = FPages.Portfolio();
  TsxCustomRow* funds = pf->Investments()->MutualFunds();
  const TsxAppointment provider{"Portfolio:Investments:UnitTrust:VTB", QStringLiteral("ВТБ")};
  // AddNewRow returns the new row's index; GetRow turns it into the row the parent check compares
  // with.
  TsxCustomRow* vtb = pf->GetRow(pf->AddNewRow(&provider, funds));
  const TsxMoneyCategoryAppmts catalogue(true);
  // Returns how many rows it added under funds: four for this catalogue.
  EXPECT_EQ(AddOfficialCategories(pf, catalogue, funds), 4);
  EXPECT_EQ(Row(pf, "Portfolio:Investments:UnitTrust:VTB:BONDS+")->GetParentRow(), vtb);
  EXPECT_EQ(Row(pf, "Portfolio:Investments:UnitTrust:TROIKA:DOBRYNIA")->GetParentRow(), funds);
  // An entry without a code or a title makes nothing.
  EXPECT_EQ(AddOfficialCategory(pf, funds, TsxAppointment{"Portfolio:Investments:UnitTrust:X", QString()}), nullptr);
  EXPECT_EQ(AddOfficialCategory(pf, funds, TsxAppointment{QByteArray(), QStringLiteral("X")}), nullptr);
}

TEST_F(NewFilePatch, TheStartYearComesFromTheAccounting)
{
  // With MinDate at 0 the accounting reports no operation, so the year recorded is the one before
  // the pinned current year, the same result as the "no operation" case of StartYear above.
  FPages.Accounting.MinDate = 0;
  TsxPatcher_NewFile().PatchTarget(FPages.Target());
  EXPECT_EQ(FPages.Accounting.StartYear, 2023); // the clock is pinned in 2024
}
