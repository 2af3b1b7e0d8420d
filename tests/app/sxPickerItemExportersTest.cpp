// The picker item lists: the exact text of each item form, the tree walk (hidden, required and
// excluded rows), and the portfolio's fixed pairs and account lines.

#include "app/sxPickerItemExporters.h"

#include "core/sxConstants.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualGrid.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "money/sxTestPortfolioFixture.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The text an item carries for a null QUuid, as the CategoryItem check below shows.
const QString Z = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// The fields of an item joined the way the pickers read them.
QString item(std::initializer_list<QString> AFields)
{
  // Every field is followed by the separator, the last one too: item({"a", "b"}) is "a\t\bb\t\b",
  // and splitting it gives three parts, the last empty.
  QString result;
  for (const QString& field : AFields)
    result += field + QStringLiteral("\t\b");
  return result;
}

TEST(PickerItems, TagGroupKindsAreListedInTheirOrderWithTheirPrefixes)
{
  // A null grid is enough, so the kind list does not depend on any grid content.
  TsxTagsControlCategoryExporter exporter(nullptr);
  QStringList list;
  ASSERT_TRUE(exporter.GetTagGroupTypeList(&list));
  // Six kinds, each with its index as its second field; kind 0 has an empty prefix field, kind 1
  // "#" and kind 5 "*".
  ASSERT_EQ(list.size(), 6);
  EXPECT_EQ(list.at(1), QStringLiteral("Мероприятие\t\b1\t\b4095\t\b#\t\b"));
  // Written out in full and through item, to show the two forms agree.
  EXPECT_EQ(list.at(0), QStringLiteral("Прочее\t\b0\t\b4095\t\b\t\b"));
  EXPECT_EQ(list.at(5), item({QStringLiteral("Цель"), "5", "4095", "*"}));
}

TEST(PickerItems, TheBudgetPairGoesToTheTopOfTheList)
{
  TsxPortfolioControlCategoryExporter exporter(nullptr);
  // The list starts with an old line to show the pair is inserted at the top and the old line is
  // pushed after it.
  QStringList list{QStringLiteral("старая строка")};
  ASSERT_TRUE(exporter.DoAppendBudgetaryAccountsToList(&list, true));
  ASSERT_EQ(list.size(), 3);
  // The group line has null IDs and level 1, the account line under it level 2; field 6 is the
  // level throughout this file.
  EXPECT_EQ(list.at(0), QStringLiteral("Бюджет\t\b{00000000-0000-0000-0000-000000000000}\t\b"
                                       "{00000000-0000-0000-0000-000000000000}\t\b\t\b0\t\b5173496\t\b1\t\b"));
  EXPECT_EQ(list.at(1), QStringLiteral("Поступление бюджетных средств\t\b{778DAD7A-F3A9-4461-A459-E4F764942FDD}\t\b"
                                       "{0CFB9B39-43F0-4064-B2C3-3BBDF97F1FD2}\t\b\t\b0\t\b5173496\t\b2\t\b"));
  EXPECT_EQ(list.at(2), QStringLiteral("старая строка"));

  QStringList back;
  // With false only the title of the account line changes, so only its start is checked.
  exporter.DoAppendBudgetaryAccountsToList(&back, false);
  EXPECT_TRUE(back.at(1).startsWith(QStringLiteral("Возврат бюджетных средств\t\b")));
  QStringList capitalization;
  // The capitalization pair has the same shape: a group line at level 1, then its account at level
  // 2.
  exporter.DoAppendCapitalizationAccountsToList(&capitalization);
  EXPECT_EQ(capitalization.at(0), item({QStringLiteral("Капитализация"), Z, Z, "", "0", "53247", "1"}));
  EXPECT_EQ(capitalization.at(1), item({QStringLiteral("Причислить к сумме депозита"),
                                        QStringLiteral("{52D93477-EA25-4F6B-BDAE-8E16609F6C20}"),
                                        QStringLiteral("{0CFB9B39-43F0-4064-B2C3-3BBDF97F1FD2}"), "", "0", "53247",
                                        "2"}));
}

TEST(PickerItems, NumbersAndIDsOfTheForms)
{
  const QUuid id = QUuid::fromString(QStringLiteral("{a1b2c3d4-0000-4000-8000-00000000000f}"));
  // The test locale is Russian: a decimal comma, and no grouping in a fixed-point field.
  EXPECT_EQ(sxPickerItems::CurrencyItem(QStringLiteral("Доллар США"), id, QStringLiteral("USD"), 91234.5),
            item({QStringLiteral("Доллар США"), QStringLiteral("{A1B2C3D4-0000-4000-8000-00000000000F}"),
                  QStringLiteral("{A1B2C3D4-0000-4000-8000-00000000000F}"), "USD", QStringLiteral("91234,5000000000"),
                  "-1"}));
  // A colour of 0xFFFFFFFF read as a signed int is -1, hence "-1"; the null ID gives Z, the empty
  // texts give empty fields, the rate is zero, 3 is the level and the closing field is "0".
  EXPECT_EQ(sxPickerItems::CategoryItem(QStringLiteral("Зарплата"), QUuid(), QString(), QString(), 0xFFFFFFFF, 3),
            item({QStringLiteral("Зарплата"), Z, "", "", QStringLiteral("0,0000000000"), "-1", "3", "0"}));
}

TEST(PickerItems, TagGroupsAreListedUnlessHidden)
{
  QWidget parent;
  // The tags grid is created on a stack parent and deleted by hand after its teardown, before the
  // parent goes.
  auto* tags = TsxCustomGrid::Create<TsxTagsControl>(&parent);
  tags->ClearGrid();
  TsxTagGroup* trips = tags->CreateTagGroup(QStringLiteral("Поездки"), QString(), TsxTagSemanticGroup::tgEvent);
  TsxTagGroup* people = tags->CreateTagGroup(QStringLiteral("Люди"), QString(), TsxTagSemanticGroup::tgIdentity);
  ASSERT_TRUE(trips && people);
  trips->SetPrefix(QStringLiteral("#"));
  // The hidden group must be missing from the list; the visible one is listed with its ID, colour
  // and prefix.
  people->SetVisible(false);
  TsxTagsControlCategoryExporter exporter(tags);
  QStringList list;
  ASSERT_TRUE(exporter.GetTagGroupList(&list));
  const QString expected = item({QStringLiteral("Поездки"), sxPickerItems::IDText(trips->ID()),
                                 sxPickerItems::ColorText(trips->Color()), QStringLiteral("#")});
  EXPECT_TRUE(list.contains(expected)) << qPrintable(list.join(QLatin1Char('|')));
  for (const QString& line : list)
    EXPECT_FALSE(line.startsWith(QStringLiteral("Люди\t\b")));
  tags->teardown();
  delete tags;
}

// --- the tree walk over any visual grid ----------------------------------------------------

class TreeWalkFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxVisualGrid>(FParent.get());
    // One column is added before any row is made.
    FGrid->AddNewCol(nullptr);
    // Доходы { Зарплата, Премии (hidden) { Годовая }, Прочие }
    FIncomes = Add("Incomes", "Доходы", nullptr);
    FSalary = Add("Salary", "Зарплата", FIncomes);
    FBonus = Add("Bonus", "Премии", FIncomes);
    FYearly = Add("Yearly", "Годовая", FBonus);
    FOther = Add("Other", "Прочие", FIncomes);
    // Premii is hidden only after its child is added, so Godovaya is visible itself but lies under
    // a hidden row.
    FBonus->SetVisible(false);
  }
  void TearDown() override
  {
    FGrid->teardown();
    FParent.reset();
  }
  // Makes a row from an appointment with the given code and title, and sets the title on the row
  // as well.
  TsxTreeRow* Add(const char* ACode, const char* ATitle, TsxTreeRow* AParent)
  {
    const TsxAppointment appointment{ACode, QString::fromUtf8(ATitle)};
    auto* row = FGrid->GetTreeRow(FGrid->AddNewRow(&appointment, AParent));
    row->SetTitle(QString::fromUtf8(ATitle));
    return row;
  }
  // Reduces each line to title/level, such as "Zarplata/1", so the expectations stay short.
  QStringList Titles(const QStringList& AList)
  {
    QStringList result;
    for (const QString& line : AList) {
      const QStringList fields = line.split(QStringLiteral("\t\b"));
      result << fields.at(0) + QLatin1Char('/') + fields.at(6);
    }
    return result;
  }

  std::unique_ptr<QWidget> FParent;
  TsxVisualGrid* FGrid = nullptr;
  // Owned by the grid, not by the fixture.
  TsxTreeRow *FIncomes, *FSalary, *FBonus, *FYearly, *FOther;
};

TEST_F(TreeWalkFixture, HiddenRowsAreListedOnlyWhenTheyHoldTheRequiredRow)
{
  struct TsxCase
  {
    const char* Name;
    QUuid Required;
    bool AddSelf;
    QStringList Expected;
  };
  // Without AddSelf the children of the root get level 1; with it the root is level 1 and its
  // children level 2; a required row brings in the hidden branch down to it, and requiring the
  // hidden row itself brings in that row but not its child.
  const TsxCase cases[] = {
    {"visible rows only", QUuid(), false, {"Зарплата/1", "Прочие/1"}},
    {"with the parent", QUuid(), true, {"Доходы/1", "Зарплата/2", "Прочие/2"}},
    {"hidden branch holding the required row", FYearly->ID(), false,
     {"Зарплата/1", "Премии/1", "Годовая/2", "Прочие/1"}},
    // The child of a hidden row is no more available than its parent.
    {"the hidden row itself required", FBonus->ID(), false, {"Зарплата/1", "Премии/1", "Прочие/1"}},
  };
  for (const TsxCase& c : cases) {
    TsxSimpleCategoryExporter exporter(FGrid);
    // The kept line has "x" as its level, so it is told apart from any line the exporter writes.
    QStringList list{QStringLiteral("kept\t\b\t\b\t\b\t\b\t\b\t\bx\t\b")};
    ASSERT_TRUE(exporter.GetCategoriesList(&list, "Incomes", c.Required, c.AddSelf)) << c.Name;
    // The list is appended to, not cleared.
    EXPECT_EQ(Titles(list), QStringList{"kept/x"} + c.Expected) << c.Name;
  }
  TsxSimpleCategoryExporter exporter(FGrid);
  QStringList list;
  // An unknown appointment gives false and adds nothing.
  EXPECT_FALSE(exporter.GetCategoriesList(&list, "NoSuchRow", QUuid(), true));
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(TreeWalkFixture, CategoryItemAndIDs)
{
  TsxSimpleCategoryExporter exporter(FGrid);
  QStringList list;
  // The colour is written as a signed int, the rate as zero, and 2 as the level.
  exporter.AddInfoToCategoryList(list, FSalary, 2);
  EXPECT_EQ(list.at(0), item({QStringLiteral("Зарплата"), sxPickerItems::IDText(FSalary->ID()), "", "",
                              QStringLiteral("0,0000000000"), QString::number(static_cast<int>(FSalary->Color())), "2",
                              "0"}));
  QStringList ids;
  // With true the root's ID comes first, then the visible children; the hidden Premii and its
  // child are left out.
  ASSERT_TRUE(exporter.GetRowIDs(&ids, "Incomes", true));
  EXPECT_EQ(ids, (QStringList{sxPickerItems::IDText(FIncomes->ID()), sxPickerItems::IDText(FSalary->ID()),
                              sxPickerItems::IDText(FOther->ID())}));
}

// --- the money control ---------------------------------------------------------------------

TEST(MoneyControlExport, AListByKindStartsFreshFromItsGroupWithoutInvestmentGroups)
{
  QWidget parent;
  auto* control = TsxCustomGrid::Create<TsxMoneyControl>(&parent);
  control->ClearGrid();
  ASSERT_NE(control->Incomes(), nullptr);
  TsxMoneyControlCategoryExporter exporter(control);
  // Unlike the tree walk, a list by kind drops what was in the list before, so "old" must be gone.
  QStringList list{QStringLiteral("old")};
  ASSERT_TRUE(exporter.GetCategoriesList(&list, TsxCategoryListKind::clkIncomes, nullptr, QUuid(), true));
  ASSERT_GT(list.size(), 1);
  const QStringList first = list.at(0).split(QStringLiteral("\t\b"));
  EXPECT_EQ(first.at(0), control->Incomes()->UserDefinedTitle());
  EXPECT_EQ(first.at(6), QStringLiteral("1"));
  for (const QString& line : list) {
    EXPECT_NE(line, QStringLiteral("old"));
    EXPECT_FALSE(line.startsWith(control->Incomes()->Investment()->UserDefinedTitle() + QStringLiteral("\t\b") +
                                 sxPickerItems::IDText(control->Incomes()->Investment()->ID())));
  }
  // The money control has no loans list, so that kind gives false.
  EXPECT_FALSE(exporter.GetCategoriesList(&list, TsxCategoryListKind::clkLoans, nullptr, QUuid(), true));

  // The built-in categories only, by their stored titles; none under an investment group.
  const TsxAppointment mine{"Mine", QStringLiteral("Моя категория")};
  // A category the user adds under Incomes must not appear in the official list.
  auto* own = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(
    control->GetRow(control->AddNewRow(&mine, control->Incomes())));
  ASSERT_NE(own, nullptr);
  own->SetUserbyAdded(true);
  QStringList official;
  // After the group line at level 1, every line's ID names a row whose stored title is the line's
  // title.
  ASSERT_TRUE(exporter.GetOfficialCategoriesList(&official, control->Incomes()->Appointment(), true, true));
  ASSERT_GT(official.size(), 1);
  EXPECT_EQ(official.at(0).split(QStringLiteral("\t\b")).at(6), QStringLiteral("1"));
  for (qsizetype i = 1; i < official.size(); ++i) {
    const QStringList fields = official.at(i).split(QStringLiteral("\t\b"));
    auto* row = control->RowByID(QUuid::fromString(fields.at(1)));
    ASSERT_NE(row, nullptr) << qPrintable(official.at(i));
    EXPECT_EQ(fields.at(0), row->StoredTitle());
    EXPECT_NE(row, own);
  }
  QStringList investments;
  ASSERT_TRUE(exporter.GetOfficialCategoriesList(&investments, control->Incomes()->Investment()->Appointment(), true,
                                                 true));
  // Under the investment group the official list holds its header line alone.
  EXPECT_EQ(investments.size(), 1);
  QStringList none;
  // An appointment no row has gives false.
  EXPECT_FALSE(exporter.GetOfficialCategoriesList(&none, QUuid::createUuid(), true, true));
  control->teardown();
  delete control;
}

// --- the portfolio -------------------------------------------------------------------------

class TestControl : public TsxPortfolioControl
{
public:
  using TsxPortfolioControl::TsxPortfolioControl;
  // Adds a row under AParent and takes its currency from the global list by code; when the new row
  // is not a portfolio category row, nothing is set and null is returned.
  TsxPortfolioCategoryRow* AddHolding(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent,
                                      const QByteArray& ACurrency)
  {
    const TsxAppointment appointment{ACode, ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, AParent)));
    if (row)
      row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->ID());
    return row;
  }
};

class PortfolioExportFixture : public sxTest::TsxPortfolioGridTest<TestControl>
{
};

TEST_F(PortfolioExportFixture, AnAccountLineStaysUnderItsOwnGroup)
{
  TsxPortfolioCategoryRow* card =
    FGrid->AddHolding("Card", QStringLiteral("Карта"), FGrid->AccountCurrents()->DebitCard(), "USD");
  ASSERT_NE(card, nullptr);
  TsxPortfolioControlCategoryExporter exporter(FGrid);
  // A list that already starts with another group and its account.
  QStringList list{item({QStringLiteral("Вклады"), Z, Z, "", "0", "1", "1"}),
                   item({QStringLiteral("Вклад"), Z, Z, "", "0", "1", "2"})};
  // The card's group and the card go to the top, the group line first, and the existing pair
  // follows, so each account stays right under its own group.
  ASSERT_TRUE(exporter.DoAppendAccountToList(&list, FGrid->AccountCurrents()->DebitCard(), card));
  ASSERT_EQ(list.size(), 4);
  EXPECT_TRUE(list.at(0).startsWith(FGrid->AccountCurrents()->DebitCard()->UserDefinedTitle() + "\t\b" + Z));
  const QStringList account = list.at(1).split(QStringLiteral("\t\b"));
  EXPECT_EQ(account.at(0), QStringLiteral("Карта"));
  EXPECT_EQ(account.at(1), sxPickerItems::IDText(card->ID()));
  EXPECT_EQ(account.at(3), QStringLiteral("USD"));
  EXPECT_EQ(account.at(6), QStringLiteral("2"));
  EXPECT_TRUE(list.at(2).startsWith(QStringLiteral("Вклады\t\b")));
  EXPECT_TRUE(list.at(3).startsWith(QStringLiteral("Вклад\t\b")));
}

TEST_F(PortfolioExportFixture, PortfolioItemsCarryTheirCurrencyAndPiecesWhenCounted)
{
  TsxPortfolioCategoryRow* wallet =
    FGrid->AddHolding("Wallet", QStringLiteral("Кошелёк"), FGrid->AccountCurrents()->Cash(), "EUR");
  TsxPortfolioCategoryRow* flat =
    FGrid->AddHolding("Flat", QStringLiteral("Квартира"), FGrid->Investments()->Realty(), "RUB");
  ASSERT_TRUE(wallet && flat);
  flat->UserConfig()->SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired);
  TsxPortfolioControlCategoryExporter exporter(FGrid);
  QStringList list;
  exporter.AddInfoToCategoryList(list, wallet, 3);
  exporter.AddInfoToCategoryList(list, flat, 3);
  // A group line is also written, at level 1, with no currency.
  exporter.AddInfoToCategoryList(list, FGrid->AccountCurrents(), 1);

  const QStringList walletFields = list.at(0).split(QStringLiteral("\t\b"));
  // The walletFields check reads the title, the currency ID and code, and the level 3.
  ASSERT_EQ(walletFields.size(), 8); // seven fields and the empty rest after the last pair
  EXPECT_EQ(walletFields.at(0), wallet->AccountTitle());
  EXPECT_EQ(walletFields.at(2), sxPickerItems::IDText(wallet->CurrencyID()));
  EXPECT_EQ(walletFields.at(3), QStringLiteral("EUR"));
  EXPECT_EQ(walletFields.at(6), QStringLiteral("3"));
  // Because quantitative accounting is required for the flat, its line ends with an extra pair,
  // the count and its unit.
  EXPECT_TRUE(list.at(1).endsWith(QStringLiteral("\t\b3\t\bшт.\t\b")));
  const QStringList groupFields = list.at(2).split(QStringLiteral("\t\b"));
  // A group has no currency, so its currency ID is Z and its code is empty.
  EXPECT_EQ(groupFields.at(2), Z);
  EXPECT_EQ(groupFields.at(3), QString());
}

TEST_F(PortfolioExportFixture, LoansWithoutAHoldingAddNoCreditLine)
{
  TsxPortfolioControlCategoryExporter exporter(FGrid);
  QStringList list;
  // With no loan holding there is no credit line: false, and the list stays empty.
  EXPECT_FALSE(exporter.DoAppendCreditAccountsToList(&list, TsxMoneyOperationType::mtpExpenses, QUuid()));
  EXPECT_TRUE(list.isEmpty());
  FGrid->AddHolding("Loan", QStringLiteral("Кредит"), FGrid->Credits()->Consumer(), "RUB");
  // One consumer loan brings the header line at level 1, then the loan line.
  EXPECT_TRUE(exporter.DoAppendCreditAccountsToList(&list, TsxMoneyOperationType::mtpExpenses, QUuid()));
  ASSERT_GE(list.size(), 2);
  EXPECT_EQ(list.at(0), item({QStringLiteral("В кредит"), Z, Z, "", "0", "12369084", "1"}));
  EXPECT_TRUE(list.at(1).startsWith(QStringLiteral("Кредит\t\b")));
}

// A row folded away under a collapsed group is not a row the user hid: the pickers offer it
// whatever the tree's expansion, and leave out only what the user, the accounting mode or a
// deletion hid (a required row excepted).
TEST_F(PortfolioExportFixture, APickerOffersTheRowsOfACollapsedGroupButNotTheHiddenOrDeletedOnes)
{
  // The states that can keep the loan from view, set one at a time below.
  enum class TsxState : std::uint8_t
  {
    Shown,
    FoldedUnderTheLoans,
    FoldedUnderItsGroup,
    HiddenByTheUser,
    HiddenByTheAccountingMode,
    Deleted,
    HiddenByTheUserAndFolded,
  };
  struct TsxCase
  {
    const char* Name;
    TsxState State;
    bool Required;
    bool Offered;
    // The list of all loans leaves out a kind without an available loan, even when the loan
    // under it is required.
    bool OfferedInAllLoans;
  };
  const TsxCase cases[] = {
    {"shown", TsxState::Shown, false, true, true},
    {"under the collapsed loans group", TsxState::FoldedUnderTheLoans, false, true, true},
    {"under its collapsed kind", TsxState::FoldedUnderItsGroup, false, true, true},
    {"hidden by the user", TsxState::HiddenByTheUser, false, false, false},
    {"hidden by the user but required", TsxState::HiddenByTheUser, true, true, false},
    {"its group hidden by the accounting mode", TsxState::HiddenByTheAccountingMode, false, false, false},
    {"deleted", TsxState::Deleted, false, false, false},
    {"hidden by the user and folded", TsxState::HiddenByTheUserAndFolded, false, false, false},
  };
  TsxPortfolioGroupLoans* loans = FGrid->Credits();
  TsxTreeRow* consumer = loans->Consumer();
  TsxPortfolioCategoryRow* loan = FGrid->AddHolding("Loan", QStringLiteral("Кредит"), consumer, "RUB");
  ASSERT_NE(loan, nullptr);
  for (const TsxCase& c : cases) {
    // Each switch is set on every pass, so no case inherits the state of the one before.
    loans->SetCollapsed(c.State == TsxState::FoldedUnderTheLoans || c.State == TsxState::HiddenByTheUserAndFolded);
    consumer->SetCollapsed(c.State == TsxState::FoldedUnderItsGroup);
    loan->UserConfig()->SetHidden(c.State == TsxState::HiddenByTheUser ||
                                  c.State == TsxState::HiddenByTheUserAndFolded);
    // Hiding the whole loans group stands for the accounting mode.
    loans->SetVisible(c.State != TsxState::HiddenByTheAccountingMode);
    loan->SetUserbyRemoved(c.State == TsxState::Deleted);
    // Only the cases marked Required name the loan as the required row.
    const QUuid required = c.Required ? loan->ID() : QUuid();

    TsxPortfolioControlCategoryExporter exporter(FGrid);
    QStringList credit;
    // The return value matches whether the loan is offered: false when nothing can be offered.
    EXPECT_EQ(exporter.DoAppendCreditAccountsToList(&credit, TsxMoneyOperationType::mtpExpenses, required),
              c.Offered)
      << c.Name;
    QStringList byKind;
    // The list by kind returns true even when the loan is left out of it.
    ASSERT_TRUE(exporter.GetCategoriesList(&byKind, TsxCategoryListKind::clkLoans, nullptr, required, false));
    // Title, ID and separator, so only the loan's own line matches.
    const QString line = QStringLiteral("Кредит\t\b") + sxPickerItems::IDText(loan->ID()) + QStringLiteral("\t\b");
    const auto holds = [&line](const QStringList& AList) {
      return std::any_of(AList.begin(), AList.end(), [&line](const QString& L) { return L.startsWith(line); });
    };
    EXPECT_EQ(holds(credit), c.Offered) << c.Name << ": " << qPrintable(credit.join(QLatin1Char('|')));
    EXPECT_EQ(holds(byKind), c.OfferedInAllLoans) << c.Name << ": " << qPrintable(byKind.join(QLatin1Char('|')));
    QStringList ids;
    ASSERT_TRUE(exporter.GetRowIDs(&ids, consumer->Appointment(), false));
    // The IDs hold the loan only when it is offered and not merely offered as the required row.
    EXPECT_EQ(ids.contains(sxPickerItems::IDText(loan->ID())), c.Offered && !c.Required) << c.Name;
  }
}

TEST_F(PortfolioExportFixture, CurrenciesListTheMainOneFirstAndTheUsedOnesOfTheirOwn)
{
  TsxPortfolioControlCategoryExporter exporter(FGrid);
  QStringList list;
  // False until the grid has a currency list of its own.
  EXPECT_FALSE(exporter.GetCurrenciesList(&list)); // no currency list of its own yet

  std::unique_ptr<TsxCurrencyList> own = TsxCurrencyList::CreateList();
  FGrid->SetCurrencies(own.get());
  const QString btcID = QStringLiteral("{5C0E5C0E-0000-4000-8000-000000000B7C}");
  own->AddCurrency("BTC", QStringLiteral("Биткоин"), btcID, 5000000);
  const TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  const TsxCurrency* main = global.MainCurrency();
  ASSERT_NE(main, nullptr);

  ASSERT_TRUE(exporter.GetCurrenciesList(&list));
  // The short list has as many lines as the global list, the main currency first with the rate
  // from the grid's own list.
  ASSERT_EQ(list.size(), global.Count());
  EXPECT_EQ(list.at(0), item({main->Title(), sxPickerItems::IDText(main->ID()), sxPickerItems::IDText(main->ID()),
                              QString::fromLatin1(main->Code()),
                              sxPickerItems::FixedPoint(own->GetCurrency(main->Code())->Rate()), "-1"}));

  QStringList full;
  ASSERT_TRUE(exporter.GetCurrenciesFullList(&full));
  // The full list also holds the added currency, one line more, placed last.
  ASSERT_EQ(full.size(), global.Count() + 1);
  EXPECT_TRUE(full.last().startsWith(QStringLiteral("Биткоин\t\b") + btcID));

  // A holding in the currency brings it into the short list too.
  TsxPortfolioCategoryRow* wallet =
    FGrid->AddHolding("Cold", QStringLiteral("Кошелёк"), FGrid->AccountCurrents()->EMoney(), "RUB");
  // The wallet is made in RUB and then moved to the added currency, which puts that currency into
  // the short list.
  wallet->SetCurrencyID(QUuid::fromString(btcID));
  QStringList used;
  exporter.GetCurrenciesList(&used);
  EXPECT_EQ(used, full);
  // Clears the grid's pointer before the own list is freed at the end of the scope.
  FGrid->SetCurrencies(nullptr);
}

} // namespace
