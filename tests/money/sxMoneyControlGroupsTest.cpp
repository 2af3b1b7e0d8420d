// The built-in groups: the accounting groups with their kinds of holding and what the user
// may change of them, their portfolio twins with the "Dummy" placeholders (which never
// count as holdings), and the money control's tree of incomes, expenses, movement and saldo
// with the hidden catch-all child of every category group sorted last.

#include "money/sxMoneyControlGroups.h"
#include "sxMoneyControlTestGrid.h"

#include <gtest/gtest.h>
#include <climits>
#include <vector>

using namespace sxTest;

namespace {

using CFP = TsxCategoryRowConfigProperty;
using CFPS = TsxCategoryRowConfigProperties;
using MOT = TsxMoneyOperationType;
using REQ = TsxRequiredAttribute;
using Row = TsxConfigurableMoneyCategoryRow;

// One expected kind of holding: its code, its stored title and the quantitative-accounting
// requirement of the kind's own config.
struct Kind
{
  QByteArray code;
  QString title;
  REQ quantitative;
};

// Returns nullptr when the child is not a configurable money category row.
Row* Child(TsxTreeRow* AParent, int AIndex)
{
  return dynamic_cast<Row*>(AParent->ChildRow(AIndex));
}

// The children of a row in the order the grid's sorter shows them.
std::vector<TsxCustomRow*> SortedChildren(TsxTestMoneyControlGrid* AGrid, TsxTreeRow* AParent)
{
  // Child order as the grid holds it, before sorting.
  std::vector<TsxCustomRow*> rows;
  for (int i = 0; i < AParent->ChildRowsCount(); ++i)
    rows.push_back(AParent->ChildRow(i));
  const TsxCustomSorter* sorter = AGrid->CategorySorter();
  // Stable, so rows the sorter ties keep their child order.
  std::stable_sort(rows.begin(), rows.end(),
                   [sorter](TsxCustomRow* A, TsxCustomRow* B) { return sorter->Compare(A, B) < 0; });
  return rows;
}

// --- accounting and portfolio groups -------------------------------------------------------

const std::vector<Kind> InvestmentKinds{
  {"Deposit", QStringLiteral("Депозиты"), REQ::reqForbidden},
  {"UnitTrust", QStringLiteral("Паевые фонды"), REQ::reqRequired},
  {"Securities", QStringLiteral("Ценные бумаги"), REQ::reqRequired},
  {"PreciousMetals", QStringLiteral("Драгметаллы"), REQ::reqRequired},
  {"Realty", QStringLiteral("Недвижимость"), REQ::reqRequired},
};
// Vehicles, equipment and other assets require quantities; welfare forbids them.
const std::vector<Kind> AssetKinds{
  {"Welfare", QStringLiteral("Социальные гарантии"), REQ::reqForbidden},
  {"Vehicles", QStringLiteral("Транспортные средства"), REQ::reqRequired},
  {"Equipment", QStringLiteral("Оборудование, спецтехника"), REQ::reqRequired},
  {"MiscAssets", QStringLiteral("Прочее имущество"), REQ::reqRequired},
};
// Account kinds leave quantitative accounting unknown, as do the loan kinds below.
const std::vector<Kind> AccountKinds{
  {"Cash", QStringLiteral("Наличные"), REQ::reqUnknown},
  {"BankAccounts", QStringLiteral("Банковские счета"), REQ::reqUnknown},
  {"DebitCards", QStringLiteral("Пластиковые карты"), REQ::reqUnknown},
  {"EMoney", QStringLiteral("Интернет-деньги"), REQ::reqUnknown},
  {"Subscriber", QStringLiteral("Абонентские счета"), REQ::reqUnknown},
};
const std::vector<Kind> LoanKinds{
  {"TargetedCredits", QStringLiteral("Целевые"), REQ::reqUnknown},
  {"ConsumerCredit", QStringLiteral("Текущие"), REQ::reqUnknown},
};

// One accounting group or its portfolio twin, with everything the group and each of its kinds must
// show.
struct GroupCase
{
  const char* name;
  // Builds the group as a top row coded "Group", which prefixes every kind's code.
  std::function<TsxCustomAccountingGroup*(TsxTestMoneyControlGrid*)> make;
  // Points at one of the shared kind lists; twins share their list with their accounting group.
  const std::vector<Kind>* kinds;
  // True for the twins, whose every kind holds one "Dummy" child.
  bool portfolio;
  // Type of the group row; kindType is that of each kind. Only portfolio accounts differ, taking
  // mtpUnknown on the group and mtpPortfolioUnknown on its kinds.
  MOT groupType;
  MOT kindType;
  TColor groupColor;
};

template <typename T>
std::function<TsxCustomAccountingGroup*(TsxTestMoneyControlGrid*)> Maker()
{
  // Each call adds a new top group to the grid given to it.
  return [](TsxTestMoneyControlGrid* AGrid) { return AGrid->AddTop<T>("Group", QStringLiteral("Группа")); };
}

// Accounting groups and their twins use the same kinds and colours; only the twins carry
// placeholders.
const std::vector<GroupCase> GroupCases{
  {"investments", Maker<TsxAccountingGroupInvestments>(), &InvestmentKinds, false, MOT::mtpPortfolioUnknown,
   MOT::mtpPortfolioUnknown, 0x00CFFF},
  {"assets", Maker<TsxAccountingGroupAssets>(), &AssetKinds, false, MOT::mtpPortfolioUnknown, MOT::mtpPortfolioUnknown,
   0x00CFFF},
  {"accounts", Maker<TsxAccountingGroupAccounts>(), &AccountKinds, false, MOT::mtpUnknown, MOT::mtpUnknown, 0x4EF0F8},
  {"loans", Maker<TsxAccountingGroupLoans>(), &LoanKinds, false, MOT::mtpPortfolioUnknown, MOT::mtpPortfolioUnknown,
   0xA5A5A5},
  {"portfolio investments", Maker<TsxPortfolioGroupInvestments>(), &InvestmentKinds, true, MOT::mtpPortfolioUnknown,
   MOT::mtpPortfolioUnknown, 0x00CFFF},
  {"portfolio assets", Maker<TsxPortfolioGroupAssets>(), &AssetKinds, true, MOT::mtpPortfolioUnknown,
   MOT::mtpPortfolioUnknown, 0x00CFFF},
  {"portfolio accounts", Maker<TsxPortfolioGroupAccounts>(), &AccountKinds, true, MOT::mtpUnknown,
   MOT::mtpPortfolioUnknown, 0x4EF0F8},
  {"portfolio loans", Maker<TsxPortfolioGroupLoans>(), &LoanKinds, true, MOT::mtpPortfolioUnknown,
   MOT::mtpPortfolioUnknown, 0xA5A5A5},
};

TEST(AccountingGroupsTest, EachGroupBuildsItsKindsOfHolding)
{
  for (const GroupCase& c : GroupCases) {
    MoneyControlGridFixture grid;
    // A fresh grid per case, so each group is built alone.
    TsxCustomAccountingGroup* group = c.make(grid.Grid());
    ASSERT_NE(group, nullptr) << c.name;
    EXPECT_TRUE(group->valid()) << c.name;
    EXPECT_EQ(group->Color(), c.groupColor) << c.name;
    EXPECT_EQ(group->OperationsType(), c.groupType) << c.name;
    // The group itself forbids quantities even where its kinds require them.
    EXPECT_EQ(group->UserConfig()->QuantitativeAccounting(), REQ::reqForbidden) << c.name;
    // The group may be renamed and described everywhere; only the accounting group may be hidden.
    const CFPS groupProperties =
      c.portfolio ? CFPS{CFP::cfpTitle, CFP::cfpDescr} : CFPS{CFP::cfpTitle, CFP::cfpHidden, CFP::cfpDescr};
    EXPECT_EQ(group->ConfigurableProperties(), groupProperties) << c.name;

    // Children come out in the order of the kind list, which drives the per-index checks below.
    ASSERT_EQ(group->ChildRowsCount(), static_cast<int>(c.kinds->size())) << c.name;
    for (int i = 0; i < group->ChildRowsCount(); ++i) {
      const Kind& expected = (*c.kinds)[static_cast<std::size_t>(i)];
      Row* kind = Child(group, i);
      ASSERT_NE(kind, nullptr) << c.name;
      // The kind's code is the group's code "Group" joined with ":" and the kind's code.
      EXPECT_EQ(kind->Appointment(), "Group:" + expected.code) << c.name;
      EXPECT_EQ(kind->StoredTitle(), expected.title) << c.name;
      // Kinds are numbered from 1 in creation order, which gives their sort keys.
      EXPECT_EQ(kind->InternalIndex(), i + 1) << c.name << " " << expected.code.constData();
      // The kind's own setting, which may differ from the group's forbidden one.
      EXPECT_EQ(kind->UserConfig()->OwnQuantitativeAccounting(), expected.quantitative) << expected.code.constData();
      // Renaming is taken away from the kinds, describing added.
      EXPECT_EQ(kind->ConfigurableProperties(), (CFPS{CFP::cfpHidden, CFP::cfpDescr})) << expected.code.constData();
      // Built-in kinds count as officially added, unlike the dummies.
      EXPECT_TRUE(kind->OfficiallyAdded()) << expected.code.constData();
      EXPECT_EQ(kind->OperationsType(), c.kindType) << c.name << " " << expected.code.constData();
      // One child, the Dummy, under each portfolio kind; none under accounting kinds.
      EXPECT_EQ(kind->ChildRowsCount(), c.portfolio ? 1 : 0) << expected.code.constData();
    }
  }
}

TEST(AccountingGroupsTest, PortfolioPlaceholdersNeverCountAsHoldings)
{
  for (const GroupCase& c : GroupCases) {
    if (!c.portfolio)
      continue;
    MoneyControlGridFixture grid;
    TsxCustomAccountingGroup* group = c.make(grid.Grid());
    // Checks every kind of the group, not just the first.
    for (int i = 0; i < group->ChildRowsCount(); ++i) {
      Row* kind = Child(group, i);
      ASSERT_EQ(kind->ChildRowsCount(), 1) << c.name;
      Row* dummy = Child(kind, 0);
      ASSERT_NE(dummy, nullptr) << c.name;
      // Only the last code part is checked; the leading parts come from the kind.
      EXPECT_EQ(TsxAppointmentsList::LastPart(dummy->Appointment()), QByteArray("Dummy")) << c.name;
      EXPECT_TRUE(dummy->StoredTitle().isEmpty());
      EXPECT_FALSE(dummy->Visible());
      EXPECT_TRUE(dummy->Readonly());
      EXPECT_FALSE(dummy->Enabled());
      // The dummy is hidden, invisible, disabled and unavailable all at once, so no view of the
      // tree can reach it.
      EXPECT_TRUE(dummy->IsHidden());
      EXPECT_FALSE(dummy->IsAvailable());
      // Nothing about the dummy can be configured.
      EXPECT_TRUE(dummy->ConfigurableProperties().IsEmpty());
      EXPECT_FALSE(dummy->OfficiallyAdded());
      // The kind shows no holding: nothing available, nothing added by the user.
      EXPECT_FALSE(kind->HasAvailableChildren()) << c.name;
      EXPECT_EQ(kind->UserbyAddedChildRowsCount(), 0) << c.name;
    }
    // A holding added by the user is the one that counts.
    Row* kind = Child(group, 0);
    // Added under the first kind, which for every portfolio group is its first kind list entry.
    TsxMoneyControlCategoryRow* holding = grid->AddCategory("Mine", QStringLiteral("Мой вклад"), kind);
    holding->SetUserbyAdded(true);
    // A child marked as added by the user both counts as available and raises the user-added count
    // to 1.
    EXPECT_TRUE(kind->HasAvailableChildren()) << c.name;
    EXPECT_EQ(kind->UserbyAddedChildRowsCount(), 1) << c.name;
  }
}

TEST(AccountingGroupsTest, DefaultKindsAndColoursOfKinds)
{
  MoneyControlGridFixture grid;
  auto* assets = grid->AddTop<TsxAccountingGroupAssets>("Assets", QStringLiteral("Активы"));
  // Assets' default kind is Vehicles, not the first kind, Welfare.
  EXPECT_EQ(assets->DefaultItem(), assets->Vehicles());
  auto* loans = grid->AddTop<TsxPortfolioGroupLoans>("Loans", QStringLiteral("Кредиты"));
  // Loans' kinds get their own colour, distinct from the group's.
  EXPECT_EQ(loans->Targeted()->Color(), 0xBCBCBCu);
  EXPECT_EQ(loans->Consumer()->Color(), 0xBCBCBCu);
  // The other groups leave their kinds' colours alone (a kind shows its group's).
  auto* accounts = grid->AddTop<TsxPortfolioGroupAccounts>("Accounts", QStringLiteral("Счета"));
  EXPECT_EQ(accounts->Cash()->Color(), accounts->Color());
}

// --- the money control's tree --------------------------------------------------------------

class MoneyControlTreeTest : public testing::Test
{
protected:
  // All four top groups are built for every test; the movement group carries the code "Accounts".
  void SetUp() override
  {
    FIncomes = FGrid->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
    FExpenses = FGrid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
    FSaldo = FGrid->AddTop<TsxMoneyGroupSaldo>("Saldo", QStringLiteral("Сальдо"));
    // Built last, after saldo, though its codes are checked separately.
    FMovement = FGrid->AddTop<TsxMoneyGroupPortfolioGroups>("Accounts", QStringLiteral("Движение по счетам"));
  }

  // Every category group below ARow holds exactly one catch-all child, hidden, sorted last.
  void ExpectCatchAllChildren(TsxTreeRow* ARow, int& ACount)
  {
    // Children are visited first, so a nested group is checked before its parent.
    for (int i = 0; i < ARow->ChildRowsCount(); ++i)
      ExpectCatchAllChildren(ARow->ChildRow(i), ACount);
    // Rows that are not category groups are walked through but not counted or checked.
    auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(ARow);
    if (!group)
      return;
    // Counts every category group met, including ARow itself when it is one.
    ++ACount;
    // Counted by code so that a second catch-all would show up even though Unknown returns one
    // row.
    int unknowns = 0;
    for (int i = 0; i < group->ChildRowsCount(); ++i)
      if (TsxAppointmentsList::LastPart(group->ChildRow(i)->Appointment()) == "Unknown")
        ++unknowns;
    EXPECT_EQ(unknowns, 1) << group->Appointment().constData();
    // Must be the same row the code scan found, with this group as parent.
    Row* unknown = group->Unknown();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->ParentRow(), group);
    EXPECT_EQ(unknown->StoredTitle(), QStringLiteral("Прочее"));
    // Hidden through the user config while Visible stays true, so IsHidden reflects the config,
    // not visibility.
    EXPECT_TRUE(unknown->UserConfig()->Hidden());
    EXPECT_TRUE(unknown->Visible());
    EXPECT_TRUE(unknown->IsHidden());
    EXPECT_TRUE(unknown->OfficiallyAdded());
    // The highest sort key, which puts the catch-all row after every other child.
    EXPECT_EQ(unknown->InternalIndex(), INT_MAX);
    // The sorter, not the child order, places it last; in child order it can come first, as the
    // side incomes show.
    EXPECT_EQ(SortedChildren(FGrid.Grid(), group).back(), unknown) << group->Appointment().constData();
  }

  MoneyControlGridFixture FGrid;
  TsxMoneyGroupIncomes* FIncomes = nullptr;
  TsxMoneyGroupExpenses* FExpenses = nullptr;
  TsxMoneyGroupSaldo* FSaldo = nullptr;
  TsxMoneyGroupPortfolioGroups* FMovement = nullptr;
};

// Child codes in the order the grid holds the children.
std::vector<QByteArray> Codes(TsxTreeRow* AParent)
{
  std::vector<QByteArray> codes;
  for (int i = 0; i < AParent->ChildRowsCount(); ++i)
    codes.push_back(AParent->ChildRow(i)->Appointment());
  return codes;
}

TEST_F(MoneyControlTreeTest, IncomesHoldTheirSourcesInOrder)
{
  const std::vector<QByteArray> expected{"Incomes:Job", "Incomes:JobOnSide", "Incomes:Investments",
                                         "Incomes:OtherIncomes"};
  // Sources appear in creation order.
  EXPECT_EQ(Codes(FIncomes), expected);
  EXPECT_EQ(FIncomes->Investment()->StoredTitle(), QStringLiteral("Инвестиционный доход"));
  EXPECT_EQ(FIncomes->Accounts()->StoredTitle(), QStringLiteral("За остаток на текущих счетах"));
  // The current-accounts income sits inside the investment income group, not directly under
  // incomes.
  EXPECT_EQ(FIncomes->Accounts()->ParentRow(), FIncomes->Investment());
  // In child order the catch-all Unknown comes first; only the sorter moves it last.
  const std::vector<QByteArray> side{"Incomes:JobOnSide:Unknown", "Incomes:JobOnSide:FreeLance",
                                     "Incomes:JobOnSide:Cargo", "Incomes:JobOnSide:Lease",
                                     "Incomes:JobOnSide:Farmland"};
  EXPECT_EQ(Codes(FIncomes->OnTheSide()), side);
  EXPECT_EQ(FIncomes->OnTheSide()->Freelance()->StoredTitle(), QStringLiteral("Фриланс, самозанятость"));
  // Side incomes are typed as incomes and allow quantitative accounting.
  EXPECT_EQ(FIncomes->OnTheSide()->OperationsType(), MOT::mtpIncomes);
  EXPECT_EQ(FIncomes->OnTheSide()->UserConfig()->QuantitativeAccounting(), REQ::reqAvailable);
  EXPECT_EQ(FIncomes->Color(), 0x9CFFFFu);
  EXPECT_EQ(FIncomes->Investment()->Color(), 0x9CFFFFu);
  EXPECT_EQ(FIncomes->Investment()->OperationsType(), MOT::mtpIncomes);
  EXPECT_EQ(FIncomes->Accounts()->OperationsType(), MOT::mtpIncomes);
  // Filled by ExpectCatchAllChildren with the number of category groups it checked.
  int groups = 0;
  ExpectCatchAllChildren(FIncomes, groups);
  // Three category groups in the incomes subtree each hold one catch-all child.
  EXPECT_EQ(groups, 3);
}

TEST_F(MoneyControlTreeTest, ExpensesHoldTwentyFourKindsThenInvestmentsThenOthers)
{
  // Codes in creation order, matching Kind(i) for i from 0 to 23.
  const char* kinds[] = {"Food",     "Flat",      "Transfer",  "Communications", "Medicine",  "Baby",     "Interests",
                         "Pets",     "Education", "Fun",       "Vehicles",       "Cosmetics", "Clothes",  "Jewelry",
                         "Security", "Household", "Equipment", "Building",       "Farmland",  "Computer", "Office",
                         "Payments", "Services",  "Support"};
  // The grid keeps the children in its sorter's order; Kind gives the order of creation.
  ASSERT_EQ(FExpenses->ChildRowsCount(), TsxMoneyGroupExpenses::KindCount + 2);
  for (int i = 0; i < TsxMoneyGroupExpenses::KindCount; ++i) {
    TsxMoneyCategoryGroup* kind = FExpenses->Kind(i);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->ParentRow(), FExpenses);
    EXPECT_EQ(kind->Appointment(), QByteArray("Expenses:") + kinds[i]);
    EXPECT_EQ(kind->ConfigurableProperties(), (CFPS{CFP::cfpTitle, CFP::cfpHidden, CFP::cfpDescr})) << kinds[i];
    EXPECT_EQ(kind->OperationsType(), MOT::mtpExpenses);
  }
  EXPECT_EQ(FExpenses->Kind(1)->StoredTitle(), QStringLiteral("Коммунальные"));
  // An index past the last kind gives nullptr.
  EXPECT_EQ(FExpenses->Kind(TsxMoneyGroupExpenses::KindCount), nullptr);
  // Investment and Others are the two children beyond the kinds, hence KindCount + 2 above.
  EXPECT_EQ(FExpenses->Investment()->ParentRow(), FExpenses);
  EXPECT_EQ(FExpenses->Investment()->StoredTitle(), QStringLiteral("Финансовые издержки"));
  EXPECT_EQ(FExpenses->Accounts()->StoredTitle(), QStringLiteral("Содержание текущих счетов"));
  EXPECT_EQ(FExpenses->Loans()->StoredTitle(), QStringLiteral("Обслуживание кредитов"));
  EXPECT_EQ(FExpenses->Others()->ParentRow(), FExpenses);
  EXPECT_EQ(FExpenses->Others()->Appointment(), QByteArray("Expenses:OtherExpenses"));
  EXPECT_EQ(FExpenses->Color(), 0xFFFFCEu);
  // Expenses allow quantitative accounting, unlike their investment group below.
  EXPECT_EQ(FExpenses->UserConfig()->QuantitativeAccounting(), REQ::reqAvailable);
  int groups = 0;
  ExpectCatchAllChildren(FExpenses, groups);
  // Twenty-five category groups in the expenses subtree, each with its catch-all.
  EXPECT_EQ(groups, 25);
}

TEST_F(MoneyControlTreeTest, InvestmentGroupsRefuseQuantitiesAndRenaming)
{
  // Checks the investment groups of both incomes and expenses.
  for (TsxMoneyControlFinancialGroup* group : {FIncomes->Investment(), FExpenses->Investment()}) {
    const QByteArray code = group->Appointment();
    // Quantities forbidden and no renaming, on the group and on each child.
    EXPECT_EQ(group->UserConfig()->QuantitativeAccounting(), REQ::reqForbidden) << code.constData();
    EXPECT_FALSE(group->ConfigurableProperties().Contains(CFP::cfpTitle)) << code.constData();
    EXPECT_FALSE(group->ConfigurableProperties().Contains(CFP::cfpQuantitativeAccounting)) << code.constData();
    // Top border 1, which the movement groups share.
    EXPECT_EQ(group->BorderWidthsValue().Top, 1);
    ASSERT_GT(group->ChildRowsCount(), 0);
    // Every child is checked, so a later addition with different rules would fail here.
    for (int i = 0; i < group->ChildRowsCount(); ++i) {
      Row* child = Child(group, i);
      EXPECT_EQ(child->UserConfig()->QuantitativeAccounting(), REQ::reqForbidden) << child->Appointment().constData();
      EXPECT_FALSE(child->ConfigurableProperties().Contains(CFP::cfpTitle)) << child->Appointment().constData();
      EXPECT_FALSE(child->ConfigurableProperties().Contains(CFP::cfpQuantitativeAccounting));
    }
  }
}

TEST_F(MoneyControlTreeTest, MovementAndSaldo)
{
  const std::vector<QByteArray> expected{"Accounts:Investments", "Accounts:OtherActives", "Accounts:AccountCurrent",
                                         "Accounts:Credits"};
  // Investments, other assets, current accounts, then credits.
  EXPECT_EQ(Codes(FMovement), expected);
  EXPECT_EQ(FMovement->Color(), 0x00CFFFu);
  EXPECT_EQ(FMovement->Accounts()->Color(), 0x4EF0F8u);
  EXPECT_EQ(FMovement->Loans()->Color(), 0xBCBCBCu);
  // The counts match the kind lists: 5 investments, 4 assets, 5 accounts, 2 loans.
  EXPECT_EQ(FMovement->Investments()->ChildRowsCount(), 5);
  EXPECT_EQ(FMovement->Assets()->ChildRowsCount(), 4);
  EXPECT_EQ(FMovement->Accounts()->ChildRowsCount(), 5);
  EXPECT_EQ(FMovement->Loans()->ChildRowsCount(), 2);
  // Every movement group is built in, may only be hidden or described, and has the portfolio type.
  for (int i = 0; i < FMovement->ChildRowsCount(); ++i) {
    Row* group = Child(FMovement, i);
    EXPECT_EQ(group->BorderWidthsValue().Top, 1);
    EXPECT_TRUE(group->OfficiallyAdded());
    EXPECT_EQ(group->ConfigurableProperties(), (CFPS{CFP::cfpHidden, CFP::cfpDescr}));
    EXPECT_EQ(group->OperationsType(), MOT::mtpPortfolioUnknown);
  }
  // Neither the top groups nor the saldo may be configured.
  for (Row* top : std::initializer_list<Row*>{FIncomes, FExpenses, FMovement, FSaldo})
    EXPECT_TRUE(top->ConfigurableProperties().IsEmpty()) << top->Appointment().constData();
  // The saldo's first node carries a menu button.
  EXPECT_TRUE(FSaldo->GetNode(0)->HasButton(TsxVisualNodeButton::nbnMenu));
  EXPECT_TRUE(FSaldo->NodesValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoShowPositiveSign));
  // The saldo is not calculated from its children, and shows a positive sign on its values.
  EXPECT_EQ(FSaldo->NodesCalcType(), TsxNodeValueCalcType::ndcNone);
  EXPECT_EQ(FSaldo->BorderWidthsValue().Bottom, 2);
  EXPECT_EQ(FSaldo->Color(), 0xD9FFFFu);
  // A single invisible text row sits under the saldo, holding one invisible child.
  ASSERT_EQ(FSaldo->ChildRowsCount(), 1);
  TsxTreeRow* first = FSaldo->ChildRow(0);
  EXPECT_FALSE(first->Visible());
  EXPECT_EQ(first->NodesValueType(), TsxNodeValueType::ndvText);
  ASSERT_EQ(first->ChildRowsCount(), 1);
  EXPECT_FALSE(first->ChildRow(0)->Visible());
}

// The callback fires only when the listing mode actually changes.
TEST_F(MoneyControlTreeTest, ListingTagsHidesTheCategoriesOfAGroup)
{
  TsxMoneyCategoryGroup* food = FExpenses->Kind(0);
  TsxMoneyControlCategoryRow* dairy = FGrid->AddCategory("Dairy", QStringLiteral("Молочное"), food);
  std::vector<TsxMoneyCategoryListGroup*> senders;
  food->SetOnListedCategoriesChanged([&](TsxMoneyCategoryListGroup* ASender) { senders.push_back(ASender); });
  EXPECT_FALSE(dairy->IsHidden());
  // Already the current mode, so the callback does not fire.
  food->SetListedCategories(TsxListedCategories::lcatCategory);
  EXPECT_TRUE(senders.empty());
  // Switching to tags fires once, with the group as sender, and hides its categories.
  food->SetListedCategories(TsxListedCategories::lcatTag);
  EXPECT_EQ(senders, std::vector<TsxMoneyCategoryListGroup*>{food});
  EXPECT_TRUE(dairy->IsHidden());
  // The group itself stays expanded while its categories are hidden.
  EXPECT_FALSE(food->Collapsed());
  // Repeating the same mode fires nothing more.
  food->SetListedCategories(TsxListedCategories::lcatTag);
  EXPECT_EQ(senders.size(), 1u);
  // Switching back shows the categories again and fires a second time.
  food->SetListedCategories(TsxListedCategories::lcatCategory);
  EXPECT_FALSE(dairy->IsHidden());
  EXPECT_EQ(senders.size(), 2u);
}

} // namespace
