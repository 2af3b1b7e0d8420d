// Category rows: codes that start with the parent's, name paths and their cache, links
// between the rows of two grids, the internal-links counter, the user configuration and its
// change events, configuration mode, the origin flags, availability, last-used values and
// the group rows bound to entities.

#include "core/sxGlobalInstruments.h"
#include "grid/sxTreeGrid.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyGroup.h"
#include "sxTestEntity.h"

#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace sxTest;

namespace {

using CFP = TsxCategoryRowConfigProperty;
using MOT = TsxMoneyOperationType;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// Counts the links each row was told about.
class TsxLinkCountingRow : public TsxConfigurableMoneyCategoryRow
{
public:
  int Linked = 0;

protected:
  void CategoryLinked(TsxCategoryRow* /*ALinkedRow*/) override { ++Linked; }
};

// A grid of category rows with a title column and a number column.
class TestGrid
{
public:
  // Builds the grid inside the widget held by FParent. Rows added without a type become
  // configurable money category rows. It then adds two columns: the first is bound to the "title"
  // appointment and the second has no appointment.
  TestGrid()
  {
    // FParent is declared before FGrid, so its default initializer has already made the widget
    // before this constructor body runs.
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->SetRowClass(&sxNewRow<TsxConfigurableMoneyCategoryRow>);
    const TsxAppointment title{"title", QStringLiteral("Название")};
    FGrid->AddNewCol(&title);
    FGrid->AddNewCol(nullptr);
  }
  // The destructor body runs before the members are destroyed, so the grid is torn down while the
  // parent widget held by FParent still exists.
  ~TestGrid() { FGrid->teardown(); }

  // Adds a row of type T with the given code and title, under AParent or at the top level when
  // AParent is null. It returns the new row cast to T, which is nullptr if the grid made a row of
  // another type.
  template <typename T = TsxConfigurableMoneyCategoryRow>
  T* Add(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, ATitle};
    const int index = FGrid->AddNewCustomRow(&sxNewRow<T>, &appointment, AParent);
    // GetRow looks the row up by the index that AddNewCustomRow returned, so the index must be
    // read before any other row is added or deleted.
    return dynamic_cast<T*>(FGrid->GetRow(index));
  }

  // Gives direct access to the grid's members, as in grid->DeleteRow(...).
  TsxTreeGrid* operator->() const { return FGrid; }
  TsxTreeGrid* Grid() const { return FGrid; }

private:
  // Declared before FGrid, so the widget is made first and destroyed last, after the destructor
  // body has torn the grid down.
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxTreeGrid* FGrid = nullptr;
};

using Row = TsxConfigurableMoneyCategoryRow;

// --- appointment codes ---------------------------------------------------------------------

TEST(CategoryRowCodeTest, ChildCodeStartsWithTheParentCodeIgnoringCase)
{
  // One table entry per case: a label for failure messages, the parent's code, the child's own
  // code and the code the child is expected to end up with.
  struct Case
  {
    const char* name;
    QByteArray parentCode;
    QByteArray code;
    QByteArray expected;
  };
  // "AccountsCash" does not start with "Accounts:", so the parent's code is still put in front,
  // giving "Accounts:AccountsCash". "accounts:Cash" passes the check in any letter case and is
  // kept unchanged.
  const std::vector<Case> cases{
    {"code gets the parent's in front", "Accounts", "Cash", "Accounts:Cash"},
    {"code that starts with it in other case stays", "Accounts", "accounts:Cash", "accounts:Cash"},
    {"code that starts with it stays", "Accounts", "Accounts:Cash", "Accounts:Cash"},
    {"a mere prefix without the colon is not enough", "Accounts", "AccountsCash", "Accounts:AccountsCash"},
    {"parent without a code adds nothing", "", "Cash", "Cash"},
  };
  // Each case gets a new grid, so rows and codes from one case cannot affect the next.
  for (const Case& c : cases) {
    TestGrid grid;
    Row* parent = grid.Add(c.parentCode, QStringLiteral("Счета"));
    Row* row = grid.Add(c.code, QStringLiteral("Наличные"), parent);
    EXPECT_EQ(row->ChildAppointmentsCode(), c.expected) << c.name;
    EXPECT_EQ(row->ParentRow(), parent) << c.name;
  }
}

// ParentAppointmentCode cuts the code at its last colon: "A:B:C" gives "A:B". A code without a
// colon, "ABC", is returned whole, and an empty code stays empty.
TEST(CategoryRowCodeTest, ParentCodeIsTheCodeBeforeTheLastColon)
{
  TestGrid grid;
  Row* row = grid.Add("X", QStringLiteral("Икс"));
  const std::vector<std::pair<QByteArray, QByteArray>> cases{{"A:B:C", "A:B"}, {"ABC", "ABC"}, {"", ""}};
  for (const auto& [code, parentCode] : cases) {
    // The row has no parent row, so SetAppointment stores the code exactly as given and
    // ChildAppointmentsCode returns it unchanged.
    row->SetAppointment(code);
    EXPECT_EQ(row->ChildAppointmentsCode(), code);
    EXPECT_EQ(row->ParentAppointmentCode(), parentCode) << code.constData();
  }
}

// initUnder takes a parent appointment instead of a parent row: the codes are joined as for a
// parent row, but no parent row is set.
TEST(CategoryRowCodeTest, RowUnderAnAppointmentJoinsBothCodesAndKeepsItsTitle)
{
  TestGrid grid;
  auto* row = new TsxConfigurableMoneyCategoryRow();
  const TsxAppointment own{"Cash", QStringLiteral("Наличные")};
  const TsxAppointment parent{"Accounts", QStringLiteral("Счета")};
  // The appointments are locals, and the checks that follow read the code and title from the row,
  // not from these structs.
  row->initUnder(grid.Grid(), &own, &parent);
  // endCreating is called after initUnder, in that order, to finish building the row before it is
  // queried.
  row->endCreating();
  EXPECT_EQ(row->ChildAppointmentsCode(), QByteArray("Accounts:Cash"));
  EXPECT_EQ(row->StoredTitle(), QStringLiteral("Наличные"));
  // Joining the parent appointment's code does not make a parent row, so HasParentRow stays false.
  EXPECT_FALSE(row->HasParentRow());
}

// --- name paths ----------------------------------------------------------------------------

class CategoryTreeTest : public testing::Test
{
protected:
  // Builds the chain A > B > C > D, each row under the one before it. The later tests rename and
  // move rows in this chain.
  void SetUp() override
  {
    A = FGrid.Add("A", QStringLiteral("Расходы"));
    B = FGrid.Add("B", QStringLiteral("Еда"), A);
    C = FGrid.Add("C", QStringLiteral("Молочное"), B);
    D = FGrid.Add("D", QStringLiteral("Сыр"), C);
  }

  // The TestGrid is declared before the row pointers and owns every row they point to. Each row
  // lives only as long as the fixture.
  TestGrid FGrid;
  Row* A = nullptr;
  Row* B = nullptr;
  Row* C = nullptr;
  Row* D = nullptr;
};

// NamePath joins titles with ": ", starting at the row just below the top and ending at the row
// itself, so the top row's own path is empty. NamePathTillTopMost also includes the top row's
// title.
TEST_F(CategoryTreeTest, NamePathsLeaveOutTheTopRow)
{
  EXPECT_EQ(A->NamePath(), QString());
  EXPECT_EQ(B->NamePath(), QStringLiteral("Еда"));
  EXPECT_EQ(D->NamePath(), QStringLiteral("Еда: Молочное: Сыр"));
  EXPECT_EQ(D->NamePathTillTopMost(), QStringLiteral("Расходы: Еда: Молочное: Сыр"));
  EXPECT_EQ(A->NamePathTillTopMost(), QStringLiteral("Расходы"));
}

TEST_F(CategoryTreeTest, NamePathsFollowARenameAbove)
{
  // Only the deepest row was asked: a rename two levels up must still reach it.
  EXPECT_EQ(D->NamePath(), QStringLiteral("Еда: Молочное: Сыр"));
  // Renaming B must change D's cached path, even though B is two levels above D.
  B->SetTitle(QStringLiteral("Продукты"));
  EXPECT_EQ(D->NamePath(), QStringLiteral("Продукты: Молочное: Сыр"));
  // A user title counts as the title.
  C->SetUserDefinedTitle(QStringLiteral("Молоко"));
  EXPECT_EQ(D->NamePath(), QStringLiteral("Продукты: Молоко: Сыр"));
  // After SetUserDefinedTitle, StoredTitle returns the user title instead of the original
  // "Молочное".
  EXPECT_EQ(C->StoredTitle(), QStringLiteral("Молоко"));
  // The top title is not part of the path, but of the path till the top.
  A->SetTitle(QStringLiteral("Траты"));
  // Renaming A changes only the path till the top. D's NamePath never contained A's title.
  EXPECT_EQ(D->NamePathTillTopMost(), QStringLiteral("Траты: Продукты: Молоко: Сыр"));
}

// Clearing the user title leaves no user title, not an empty name: the stored title stays.
TEST_F(CategoryTreeTest, ClearingTheUserTitleKeepsTheStoredTitle)
{
  // Sets a user title first, so that clearing it afterwards has something to keep.
  C->SetUserDefinedTitle(QStringLiteral("Молоко"));
  ASSERT_EQ(C->StoredTitle(), QStringLiteral("Молоко"));
  // An empty user title empties only the configuration's Title. StoredTitle, UserDefinedTitle and
  // D's path all keep "Молоко".
  C->SetUserDefinedTitle(QString());
  EXPECT_EQ(C->UserConfig()->Title(), QString());
  EXPECT_EQ(C->StoredTitle(), QStringLiteral("Молоко"));
  EXPECT_EQ(C->UserDefinedTitle(), QStringLiteral("Молоко"));
  EXPECT_EQ(D->NamePath(), QStringLiteral("Еда: Молоко: Сыр"));
  // A row that never had a user title keeps its own through an empty one.
  B->SetUserDefinedTitle(QString());
  // B has no user title, so an empty one leaves its own stored title "Еда" in place.
  EXPECT_EQ(B->StoredTitle(), QStringLiteral("Еда"));
}

// Moving a row changes the cached paths of every row below it as well as its own.
TEST_F(CategoryTreeTest, NamePathsFollowAMove)
{
  EXPECT_EQ(D->NamePath(), QStringLiteral("Еда: Молочное: Сыр"));
  Row* other = FGrid.Add("E", QStringLiteral("Напитки"), A);
  // C is moved under E, a sibling of B. D's path now runs through E instead of B.
  C->SetParentRow(other);
  EXPECT_EQ(D->NamePath(), QStringLiteral("Напитки: Молочное: Сыр"));
  // With no parent, C becomes a top row, so its NamePath is empty and D's path is only its own
  // title. NamePathTillTopMost then starts at C, giving "Молочное: Сыр".
  C->SetParentRow(nullptr);
  EXPECT_EQ(C->NamePath(), QString());
  EXPECT_EQ(D->NamePath(), QStringLiteral("Сыр"));
  EXPECT_EQ(D->NamePathTillTopMost(), QStringLiteral("Молочное: Сыр"));
}

// OperationsType is taken from the nearest row up the chain that has a type set. C's type covers D
// but not B, which still gets A's type.
TEST_F(CategoryTreeTest, OperationsTypeComesFromTheNearestParentThatHasOne)
{
  A->SetOperationsType(MOT::mtpExpenses);
  EXPECT_EQ(D->OperationsType(), MOT::mtpExpenses);
  C->SetOperationsType(MOT::mtpIncomes);
  EXPECT_EQ(D->OperationsType(), MOT::mtpIncomes);
  EXPECT_EQ(B->OperationsType(), MOT::mtpExpenses);
}

// --- links ---------------------------------------------------------------------------------

TEST(CategoryRowLinkTest, LinksAreMutualAndNeverDoubled)
{
  // Links are made between rows of two separate grids.
  TestGrid money;
  TestGrid operations;
  auto* a = money.Add<TsxLinkCountingRow>("Food", QStringLiteral("Еда"));
  auto* b = operations.Add<TsxLinkCountingRow>("Food", QStringLiteral("Еда"));
  // The same link is written three times: twice from a and once from b. The checks below show that
  // the count still ends at one link on each side.
  a->LinkedCategory(b);
  a->LinkedCategory(b);
  b->LinkedCategory(a);
  EXPECT_EQ(a->LinkedCategoryCount(), 1);
  EXPECT_EQ(b->LinkedCategoryCount(), 1);
  EXPECT_EQ(a->GetLinkedCategoryByIndex(0), b);
  EXPECT_EQ(b->GetLinkedCategoryByID(a->ID()), a);
  // An index past the last link returns nullptr, not an error.
  EXPECT_EQ(a->GetLinkedCategoryByIndex(1), nullptr);
  // Every write tells the written row, the write of the other half included: a was
  // written three times (twice here, once by b's half of the first link), b twice.
  EXPECT_EQ(a->Linked, 3);
  // b was written twice: once as the other half of a's first call, and once by its own call at the
  // third write.
  EXPECT_EQ(b->Linked, 2);
  EXPECT_TRUE(a->valid());
  EXPECT_TRUE(b->valid());
  // A self-link is ignored, so a keeps only its link to b.
  a->LinkedCategory(a); // a row is not its own link
  EXPECT_EQ(a->LinkedCategoryCount(), 1);
}

// When a row is deleted, or its whole grid is destroyed, the rows linked to it drop the link.
TEST(CategoryRowLinkTest, ARowThatGoesLeavesNoLinkBehind)
{
  TestGrid money;
  // This grid is held in a unique_ptr so that it can be destroyed in the middle of the test.
  auto operations = std::make_unique<TestGrid>();
  Row* a = money.Add("Food", QStringLiteral("Еда"));
  Row* b = operations->Add("Food", QStringLiteral("Еда"));
  Row* c = operations->Add("Rent", QStringLiteral("Аренда"));
  a->LinkedCategory(b);
  a->LinkedCategory(c);
  // DeleteRow takes the row's current index and returns true when the row was deleted.
  ASSERT_TRUE((*operations)->DeleteRow(b->GetIndex()));
  EXPECT_EQ(a->LinkedCategoryCount(), 1);
  EXPECT_EQ(a->GetLinkedCategoryByIndex(0), c);
  // The whole other grid goes (as at closing): nothing dangles.
  operations.reset();
  // Destroying the operations grid removed c, the last link, so a's link count is 0.
  EXPECT_EQ(a->LinkedCategoryCount(), 0);
  EXPECT_TRUE(a->valid());
}

// The money grid's rows have no operations type of their own. The lookups match on the type set on
// the linked row.
TEST(CategoryRowLinkTest, LookUpsByOperationsTypeOwnerAndLinkedID)
{
  TestGrid money;
  TestGrid operations;
  TestGrid portfolio;
  Row* expenses = money.Add("Expenses", QStringLiteral("Расходы"));
  Row* food = money.Add("Food", QStringLiteral("Еда"), expenses);
  Row* opFood = operations.Add("Food", QStringLiteral("Еда"));
  // Both operations rows get mtpExpenses, so the lookups below must choose between them by link
  // and by grid.
  opFood->SetOperationsType(MOT::mtpExpenses);
  Row* opExpenses = operations.Add("Expenses", QStringLiteral("Расходы"));
  opExpenses->SetOperationsType(MOT::mtpExpenses);
  Row* account = portfolio.Add("Cash", QStringLiteral("Наличные"));
  account->SetOperationsType(MOT::mtpPortfolioIncPos);
  expenses->LinkedCategory(opExpenses);
  food->LinkedCategory(account);

  // The child has no expense link of its own: the parent answers.
  EXPECT_EQ(food->GetLinkedCategoryByOpType(MOT::mtpPortfolioIncPos), account);
  // food has no mtpExpenses link of its own, so the lookup falls back to its parent's link,
  // opExpenses.
  EXPECT_EQ(food->GetLinkedCategoryByOpType(MOT::mtpExpenses), opExpenses);
  food->LinkedCategory(opFood);
  // Once food has its own mtpExpenses link, that link comes before the parent's.
  EXPECT_EQ(food->GetLinkedCategoryByOpType(MOT::mtpExpenses), opFood);
  // Neither food nor its parent has an mtpIncomes link, so the result is nullptr.
  EXPECT_EQ(food->GetLinkedCategoryByOpType(MOT::mtpIncomes), nullptr);
  // The owner argument keeps only linked rows in the given grid. portfolio holds no mtpExpenses
  // row, so that lookup gives nullptr.
  EXPECT_EQ(food->GetLinkedCategoryByOpTypeAndOwner(MOT::mtpExpenses, operations.Grid()), opFood);
  EXPECT_EQ(food->GetLinkedCategoryByOpTypeAndOwner(MOT::mtpExpenses, portfolio.Grid()), nullptr);
  // The test expects the search to find the child food through its link to opFood.
  EXPECT_EQ(expenses->RowByLinkedCategoryID(opFood->ID()), food);
  // The test expects nullptr even though expenses itself links to opExpenses, so the row being
  // asked is not part of the search.
  EXPECT_EQ(expenses->RowByLinkedCategoryID(opExpenses->ID()), nullptr);
}

TEST(CategoryRowLinkTest, InternalLinksCounterNeverGoesBelowZero)
{
  TestGrid grid;
  Row* row = grid.Add("Food", QStringLiteral("Еда"));
  // Decrementing at zero leaves the count at 0, not -1.
  row->InternalLinksDec();
  EXPECT_EQ(row->InternalLinksCount(), 0);
  row->InternalLinksInc();
  row->InternalLinksInc();
  // Two increments and one decrement leave 1.
  row->InternalLinksDec();
  EXPECT_EQ(row->InternalLinksCount(), 1);
  // A nonzero internal links count makes the row count as in use.
  EXPECT_TRUE(row->IsInUse());
  row->InternalLinksCounterClear();
  EXPECT_EQ(row->InternalLinksCount(), 0);
}

// Deleting a row that is a group's default item clears that default, so DefaultItem returns
// nullptr instead of a pointer to a deleted row.
TEST(CategoryRowTest, DeletedChildIsNoLongerTheDefaultItem)
{
  TestGrid grid;
  Row* accounts = grid.Add("Accounts", QStringLiteral("Счета"));
  Row* cash = grid.Add("Cash", QStringLiteral("Наличные"), accounts);
  accounts->SetDefaultItem(cash);
  ASSERT_TRUE(grid->DeleteRow(cash->GetIndex()));
  EXPECT_EQ(accounts->DefaultItem(), nullptr);
}

// A group's default item may lie deeper than its children (the current accounts' cash account
// in the main currency lies under the cash kind): no group keeps a row that is gone.
TEST(CategoryRowTest, DeletedRowIsNoLongerTheDefaultItemOfAnyGroupAboveIt)
{
  TestGrid grid;
  Row* accounts = grid.Add("Accounts", QStringLiteral("Счета"));
  Row* cash = grid.Add("Cash", QStringLiteral("Наличные"), accounts);
  Row* roubles = grid.Add("RUB", QStringLiteral("Наличные RUB"), cash);
  // The grandchild roubles is the default item of both its parent cash and its grandparent
  // accounts. Deleting it must clear the default in both rows.
  accounts->SetDefaultItem(roubles);
  cash->SetDefaultItem(roubles);
  ASSERT_TRUE(grid->DeleteRow(roubles->GetIndex()));
  EXPECT_EQ(accounts->DefaultItem(), nullptr);
  EXPECT_EQ(cash->DefaultItem(), nullptr);
}

// --- configuration -------------------------------------------------------------------------

TEST(CategoryRowConfigTest, SettersFireOnlyOnARealChange)
{
  // The configuration is built with a null owner, so it can be tested without a row.
  TsxCategoryRowConfig config(nullptr);
  std::vector<CFP> fired;
  // The handler checks that the sender is this configuration and records each property reported.
  config.SetOnConfigChanged([&](TsxCategoryRowConfig* ASender, CFP AProperty) {
    EXPECT_EQ(ASender, &config);
    fired.push_back(AProperty);
  });
  struct Case
  {
    const char* name;
    std::function<void()> change;
    CFP property;
  };
  // The UUID is made once, so the second call of the parent case sets an equal value.
  const QUuid parent = QUuid::createUuid();
  const std::vector<Case> cases{
    {"title", [&] { config.SetTitle(QStringLiteral("Еда")); }, CFP::cfpTitle},
    {"hidden", [&] { config.SetHidden(true); }, CFP::cfpHidden},
    {"quantitative accounting", [&] { config.SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired); },
     CFP::cfpQuantitativeAccounting},
    {"sort index", [&] { config.SetSortIndex(3); }, CFP::cfpSortIndex},
    {"description", [&] { config.SetDescr(QStringLiteral("на каждый день")); }, CFP::cfpDescr},
    {"parent", [&] { config.SetParentID(parent); }, CFP::cfpParent},
    {"configurable properties", [&] { config.SetConfigurableProperties({CFP::cfpHidden}); }, CFP::cfpUnknown},
  };
  // Each setter runs twice. The first call must fire exactly its own property, and the repeated
  // call with the same value must fire nothing.
  for (const Case& c : cases) {
    fired.clear();
    c.change();
    EXPECT_EQ(fired, std::vector<CFP>{c.property}) << c.name;
    fired.clear();
    c.change(); // the same value again
    EXPECT_TRUE(fired.empty()) << c.name;
  }
  // Titles compare exactly: another letter case is a change.
  config.SetTitle(QStringLiteral("еда"));
  // Title comparison is case-sensitive: "еда" after "Еда" fires cfpTitle.
  EXPECT_EQ(fired, std::vector<CFP>{CFP::cfpTitle});
  fired.clear();
  // SetExternalIDInfo stores the value without firing a change event.
  config.SetExternalIDInfo(QStringLiteral("bank:42"));
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(config.ExternalIDInfo(), QStringLiteral("bank:42"));
}

TEST(CategoryRowConfigTest, AssignToCopiesEveryValue)
{
  // Eight values are set on the source so that AssignTo has every field to copy.
  TsxCategoryRowConfig source(nullptr);
  source.SetTitle(QStringLiteral("Еда"));
  source.SetDescr(QStringLiteral("описание"));
  source.SetHidden(true);
  source.SetSortIndex(7);
  source.SetParentID(QUuid::createUuid());
  source.SetExternalIDInfo(QStringLiteral("ext"));
  source.SetQuantitativeAccounting(TsxRequiredAttribute::reqAvailable);
  source.SetConfigurableProperties({CFP::cfpTitle, CFP::cfpDescr});
  TsxCategoryRowConfig dest(nullptr);
  std::vector<CFP> fired;
  // Records the events that AssignTo fires on the destination.
  dest.SetOnConfigChanged([&](TsxCategoryRowConfig*, CFP AProperty) { fired.push_back(AProperty); });
  source.AssignTo(dest);
  EXPECT_EQ(dest.Title(), source.Title());
  EXPECT_EQ(dest.Descr(), source.Descr());
  EXPECT_TRUE(dest.Hidden());
  EXPECT_EQ(dest.SortIndex(), 7);
  EXPECT_EQ(dest.ParentID(), source.ParentID());
  EXPECT_EQ(dest.ExternalIDInfo(), source.ExternalIDInfo());
  EXPECT_EQ(dest.QuantitativeAccounting(), TsxRequiredAttribute::reqAvailable);
  EXPECT_EQ(dest.ConfigurableProperties(), source.ConfigurableProperties());
  // The parent ID is copied without an event.
  EXPECT_EQ(std::count(fired.begin(), fired.end(), CFP::cfpParent), 0);
  // Of the eight values copied, neither the parent ID nor the external ID info fires an event.
  // That leaves six: title, descr, hidden, sort index, quantitative accounting and configurable
  // properties.
  EXPECT_EQ(fired.size(), 6u);
}

TEST_F(CategoryTreeTest, QuantitativeAccountingIsInheritedWhileUnknown)
{
  // D has no value of its own, so the value is looked up through C and B and found on A.
  A->UserConfig()->SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired);
  EXPECT_EQ(D->UserConfig()->QuantitativeAccounting(), TsxRequiredAttribute::reqRequired);
  C->UserConfig()->SetQuantitativeAccounting(TsxRequiredAttribute::reqForbidden);
  // C's value now comes first for D, because C is the nearest row up the chain that has one.
  EXPECT_EQ(D->UserConfig()->QuantitativeAccounting(), TsxRequiredAttribute::reqForbidden);
  // The inherited value is not written into D: its own value stays reqUnknown.
  EXPECT_EQ(D->UserConfig()->OwnQuantitativeAccounting(), TsxRequiredAttribute::reqUnknown);
}

TEST_F(CategoryTreeTest, ConfigurationIsMadeOnlyWhenNeeded)
{
  // A row starts without a user configuration.
  EXPECT_FALSE(D->HasUserConfig());
  // Reading the flags and setting an empty set make no configuration.
  EXPECT_TRUE(D->IsAvailable());
  EXPECT_FALSE(D->IsHidden());
  // Setting an empty configurable set still creates no configuration.
  D->SetConfigurableProperties({});
  EXPECT_FALSE(D->HasUserConfig());
  // A non-empty set creates the configuration and stores the set in it.
  D->SetConfigurableProperties({CFP::cfpHidden});
  EXPECT_TRUE(D->HasUserConfig());
  EXPECT_EQ(D->ConfigurableProperties(), TsxCategoryRowConfigProperties{CFP::cfpHidden});
}

// Setting the parent ID in the configuration moves the row under the row with that ID. A null ID
// moves it to the top.
TEST_F(CategoryTreeTest, ConfiguredParentMovesTheRow)
{
  Row* other = FGrid.Add("E", QStringLiteral("Напитки"), A);
  D->UserConfig()->SetParentID(other->ID());
  // D is now under E, so its path runs "Напитки: Сыр" and C is no longer part of it.
  EXPECT_EQ(D->ParentRow(), other);
  EXPECT_EQ(D->NamePath(), QStringLiteral("Напитки: Сыр"));
  D->UserConfig()->SetParentID(QUuid());
  EXPECT_EQ(D->ParentRow(), nullptr);
}

TEST_F(CategoryTreeTest, UserTitleShowsAndTheDescriptionOnlyInConfigurationMode)
{
  // cfpDescr is made configurable on C so that the description can be shown next to the title.
  C->SetConfigurableProperties({CFP::cfpHidden, CFP::cfpDescr});
  C->UserConfig()->SetDescr(QStringLiteral("молоко и сыр"));
  EXPECT_EQ(C->Title(), QStringLiteral("Молочное"));
  // Outside configuration mode Title shows only the title. After InitConfigurator it appends the
  // description in parentheses.
  C->InitConfigurator();
  EXPECT_EQ(C->Title(), QStringLiteral("Молочное (молоко и сыр)"));
  // A description equal to the title (in any case), or "Dummy", adds nothing.
  C->UserConfig()->SetDescr(QStringLiteral("МОЛОЧНОЕ"));
  // A description equal to the title in any letter case is left out.
  EXPECT_EQ(C->Title(), QStringLiteral("Молочное"));
  C->UserConfig()->SetDescr(QStringLiteral("Dummy"));
  EXPECT_EQ(C->Title(), QStringLiteral("Молочное"));
  // SaveConfigurator closes the mode opened by InitConfigurator.
  C->SaveConfigurator();
}

TEST_F(CategoryTreeTest, ConfigurationModeShowsCheckBoxesAndCommitsThem)
{
  // Every row in the chain gets cfpHidden in its configurable set before the mode starts.
  for (Row* row : {A, B, C, D})
    row->SetConfigurableProperties({CFP::cfpHidden});
  C->UserConfig()->SetHidden(true);
  A->SetCollapsed(true);
  // Starting group configuration on A expands A, which was collapsed, and puts A and every row
  // below it into configuration mode with check and menu buttons.
  A->InitGroupConfigurator();
  EXPECT_FALSE(A->Collapsed());
  for (Row* row : {A, B, C, D}) {
    EXPECT_TRUE(row->IsConfigurated());
    EXPECT_TRUE(row->GetNode(0)->HasButton(VB::nbnCheck));
    EXPECT_TRUE(row->GetNode(0)->HasButton(VB::nbnMenu));
  }
  // Each row's box shows the opposite of its Hidden value: C is hidden and shows nbsOff, B is not
  // hidden and shows nbsOn.
  EXPECT_EQ(C->GetNode(0)->GetButtonStates(VB::nbnCheck), VBS::nbsOff);
  EXPECT_EQ(B->GetNode(0)->GetButtonStates(VB::nbnCheck), VBS::nbsOn);
  // In configuration mode a hidden category stays in view, with its box unchecked.
  EXPECT_TRUE(C->IsAvailable());
  EXPECT_FALSE(C->IsHidden());
  // A change of Hidden in the mode moves the box.
  B->UserConfig()->SetHidden(true);
  // Changing Hidden while in the mode updates B's box to nbsOff right away.
  EXPECT_EQ(B->GetNode(0)->GetButtonStates(VB::nbnCheck), VBS::nbsOff);

  // The user ticks C and unticks D and A.
  C->GetNode(0)->SetButtonStates(VB::nbnCheck, VBS::nbsOn);
  // D is unticked and A is unticked. C was ticked just before this.
  D->GetNode(0)->SetButtonStates(VB::nbnCheck, VBS::nbsOff);
  A->GetNode(0)->SetButtonStates(VB::nbnCheck, VBS::nbsOff);
  // Saving leaves the mode on every row and writes each row's box into its configuration: an
  // unticked box sets Hidden, a ticked one clears it.
  A->SaveGroupConfigurator();
  for (Row* row : {A, B, C, D}) {
    EXPECT_FALSE(row->IsConfigurated());
    EXPECT_FALSE(row->GetNode(0)->HasButton(VB::nbnCheck));
  }
  EXPECT_FALSE(C->UserConfig()->Hidden());
  EXPECT_TRUE(D->UserConfig()->Hidden());
  EXPECT_TRUE(B->UserConfig()->Hidden());
  // A top-level row commits nothing.
  EXPECT_FALSE(A->UserConfig()->Hidden());
  // B was hidden during the mode and was not ticked again, so it stays hidden and is not
  // available.
  EXPECT_FALSE(B->IsAvailable());
  EXPECT_FALSE(C->IsAvailable()); // its parent is not
}

// --- availability --------------------------------------------------------------------------

TEST(CategoryRowAvailabilityTest, RemovableShownAndAvailable)
{
  // One table entry per case: a preparation step and the expected IsRemovable, IsShown and
  // IsAvailable results.
  struct Case
  {
    const char* name;
    std::function<void(TestGrid&, Row*)> prepare;
    bool removable;
    bool shown;
    bool available;
  };
  // In these cases a row is removable only when it is hidden, unused and childless, or when it is
  // hidden in configuration mode. Officially removed rows, rows removed by the user and invisible
  // rows stay unremovable.
  const std::vector<Case> cases{
    {"plain category", [](TestGrid&, Row*) {}, false, true, true},
    {"hidden by the user", [](TestGrid&, Row* R) { R->UserConfig()->SetHidden(true); }, true, false, false},
    {"hidden but in use",
     [](TestGrid&, Row* R) {
       R->UserConfig()->SetHidden(true);
       R->InternalLinksInc();
     },
     false, false, false},
    {"hidden but with a child",
     [](TestGrid& G, Row* R) {
       R->UserConfig()->SetHidden(true);
       G.Add("Child", QStringLiteral("Дочерняя"), R);
     },
     false, false, false},
    {"hidden, in configuration mode",
     [](TestGrid&, Row* R) {
       R->UserConfig()->SetHidden(true);
       R->InitConfigurator();
     },
     true, true, true},
    {"removed from the catalogue", [](TestGrid&, Row* R) { R->SetOfficiallyRemoved(true); }, false, true, false},
    {"removed by the user", [](TestGrid&, Row* R) { R->SetUserbyRemoved(true); }, false, true, false},
    {"not visible", [](TestGrid&, Row* R) { R->SetVisible(false); }, false, false, false},
    {"parent not available", [](TestGrid&, Row* R) { dynamic_cast<Row*>(R->ParentRow())->SetOfficiallyRemoved(true); },
     false, true, false},
  };
  // Each case gets a new grid with Food under Expenses, so the last case has a parent it can mark
  // as removed.
  for (const Case& c : cases) {
    TestGrid grid;
    Row* parent = grid.Add("Expenses", QStringLiteral("Расходы"));
    Row* row = grid.Add("Food", QStringLiteral("Еда"), parent);
    // The preparation step may change the row, its parent or the grid before the three checks.
    c.prepare(grid, row);
    EXPECT_EQ(row->IsRemovable(), c.removable) << c.name;
    EXPECT_EQ(row->IsShown(), c.shown) << c.name;
    EXPECT_EQ(row->IsAvailable(), c.available) << c.name;
  }
}

TEST(CategoryRowAvailabilityTest, RemovedAndDummyRowsAreHidden)
{
  // The code "Dummy" hides its row. The code "dummy" does not, because the comparison is
  // case-sensitive.
  TestGrid grid;
  Row* dummy = grid.Add("Dummy", QStringLiteral("Заглушка"));
  Row* other = grid.Add("dummy", QStringLiteral("Не заглушка"));
  Row* removed = grid.Add("Old", QStringLiteral("Старая"));
  // An officially removed row counts as hidden.
  removed->SetOfficiallyRemoved(true);
  EXPECT_TRUE(dummy->IsHidden());
  EXPECT_FALSE(other->IsHidden());
  EXPECT_TRUE(removed->IsHidden());
}

TEST(CategoryRowAvailabilityTest, UserRemovalNeedsTheGridsConsent)
{
  TestGrid grid;
  Row* parent = grid.Add("Expenses", QStringLiteral("Расходы"));
  Row* food = grid.Add("Food", QStringLiteral("Еда"), parent);
  Row* rent = grid.Add("Rent", QStringLiteral("Аренда"), parent);
  food->SetUserbyAdded(true);
  rent->SetUserbyAdded(true);
  // Counts the children marked as added by the user.
  EXPECT_EQ(parent->UserbyAddedChildRowsCount(), 2);
  bool allow = false;
  // The grid's delete handler decides whether a user removal is allowed. Here it answers with
  // whatever allow holds at the time of the call.
  grid->SetOnCanDeleteRow([&](QObject*, int, bool& ACanDelete) { ACanDelete = allow; });
  // The handler refuses, so the removal is dropped and UserbyRemoved stays false.
  food->SetUserbyRemoved(true);
  EXPECT_FALSE(food->UserbyRemoved());
  allow = true;
  food->SetUserbyRemoved(true);
  EXPECT_TRUE(food->UserbyRemoved());
  // After the allowed removal, the user-added child count drops from 2 to 1.
  EXPECT_EQ(parent->UserbyAddedChildRowsCount(), 1);
  // Taking the removal back needs no consent.
  allow = false;
  // The handler still refuses, but clearing the flag does not ask it.
  food->SetUserbyRemoved(false);
  EXPECT_FALSE(food->UserbyRemoved());
}

// --- last-used values ----------------------------------------------------------------------

TEST(CategoryRowLastUsedTest, AChangeOfDaysAloneIsNotStored)
{
  TestGrid grid;
  Row* row = grid.Add("Food", QStringLiteral("Еда"));
  // A new row's last-used data has a null account ID.
  EXPECT_TRUE(row->LastUsed().AccountID.isNull());
  TsxOperationEditLastUsedData data;
  data.FactDay = 12;
  row->SetLastUsed(data); // all keys zero as before: nothing stored
  // Nothing was stored, so FactDay is still 0.
  EXPECT_EQ(row->LastUsed().FactDay, 0);
  data.AccountID = QUuid::createUuid();
  data.Attributes.Include(TsxOperationAttribute::atrComment);
  // The account ID and attributes now differ from the stored ones, so the whole data is stored,
  // day 12 included.
  row->SetLastUsed(data);
  EXPECT_EQ(row->LastUsed().AccountID, data.AccountID);
  EXPECT_EQ(row->LastUsed().FactDay, 12);
  data.FactDay = 20;
  data.PlanDay = 3;
  // Only the days differ from the stored data, so nothing is stored: FactDay stays 12 and PlanDay
  // stays 0.
  row->SetLastUsed(data);
  EXPECT_EQ(row->LastUsed().FactDay, 12);
  EXPECT_EQ(row->LastUsed().PlanDay, 0);
  data.Attributes.Include(TsxOperationAttribute::atrTags);
  // The added attribute makes the data differ again, so days 20 and 3 are stored with it.
  row->SetLastUsed(data);
  EXPECT_EQ(row->LastUsed().FactDay, 20);
  EXPECT_EQ(row->LastUsed().PlanDay, 3);
}

// --- currency ------------------------------------------------------------------------------

TEST(MoneyCategoryRowTest, CurrencyCodeFollowsTheCurrencyID)
{
  TestGrid grid;
  Row* row = grid.Add("Cash", QStringLiteral("Наличные"));
  int told = 0;
  // The handler checks the sender and that the row number given is the row's own index.
  row->SetOnCurrencyIDChanged([&](TsxConfigurableMoneyCategoryRow* ASender, int ARow) {
    EXPECT_EQ(ASender, row);
    EXPECT_EQ(ARow, row->GetIndex());
    ++told;
  });
  // The test needs RUB in the global currency list and stops if it is missing.
  const TsxCurrency* rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB");
  ASSERT_NE(rub, nullptr);
  row->SetCurrencyID(rub->ID());
  EXPECT_EQ(row->CurrencyCode(), QByteArray("RUB"));
  EXPECT_EQ(row->CurrencyAbbr(), QStringLiteral("RUB"));
  // Setting the same ID again fires nothing, so the count stays 1.
  row->SetCurrencyID(rub->ID());
  EXPECT_EQ(told, 1);
  // An unknown ID still counts as a change, making 2, and leaves the code empty.
  row->SetCurrencyID(QUuid::createUuid()); // unknown
  EXPECT_EQ(row->CurrencyCode(), QByteArray());
  row->SetCurrencyID(QUuid());
  // The null ID is the third change.
  EXPECT_EQ(told, 3);
}

// Rows in one currency share what they keep of it: a write to one row's ID, code or name
// changes that value of that row alone.
TEST(MoneyCategoryRowTest, CurrencyIDCodeAndNameAreEachTheRowsOwn)
{
  struct TsxExpected
  {
    QUuid ID;
    QByteArray Code;
    QString Name;
  };
  // Both currencies are looked up without a null check, so the global list must contain RUB and
  // USD.
  const QUuid rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  TestGrid grid;
  Row* row = grid.Add("Cash", QStringLiteral("Наличные"));
  Row* other = grid.Add("Card", QStringLiteral("Карта"));
  // other is given its values first. After every step it is checked to be unchanged.
  other->SetCurrencyID(rub);
  other->SetCurrencyName(QStringLiteral("Рубль"));
  // The steps run in order on the same row, and each expectation includes what the earlier steps
  // left.
  const struct
  {
    const char* Name;
    std::function<void()> Write;
    TsxExpected Expected;
  } steps[] = {
      {"a new row has none", [] {}, {QUuid(), QByteArray(), QString()}},
      {"the ID brings its code", [&] { row->SetCurrencyID(rub); }, {rub, "RUB", QString()}},
      {"a name of its own", [&] { row->SetCurrencyName(QStringLiteral("Рубль")); }, {rub, "RUB", QStringLiteral("Рубль")}},
      {"another code, same ID and name", [&] { row->SetCurrencyCode("RUR"); }, {rub, "RUR", QStringLiteral("Рубль")}},
      {"an ID with a known code keeps the name", [&] { row->SetCurrencyIDWithCode(usd, "USD"); },
       {usd, "USD", QStringLiteral("Рубль")}},
      {"the zero ID with a code takes no code", [&] { row->SetCurrencyIDWithCode(QUuid(), "USD"); },
       {QUuid(), QByteArray(), QStringLiteral("Рубль")}},
      {"defaults drop the ID only", [&] { row->SetCurrencyID(usd); row->InitDefaults(); },
       {QUuid(), "USD", QStringLiteral("Рубль")}},
      {"a null name", [&] { row->SetCurrencyName(QString()); }, {QUuid(), "USD", QString()}},
  };
  // SCOPED_TRACE adds the step's name to any failure inside the loop body.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Write();
    EXPECT_EQ(row->CurrencyID(), step.Expected.ID);
    EXPECT_EQ(row->CurrencyCode(), step.Expected.Code);
    EXPECT_EQ(row->CurrencyName(), step.Expected.Name);
    // The writes to row must leave every currency value of other as it was.
    EXPECT_EQ(other->CurrencyID(), rub);
    EXPECT_EQ(other->CurrencyCode(), QByteArray("RUB"));
    EXPECT_EQ(other->CurrencyName(), QStringLiteral("Рубль"));
  }
}

// --- factory slot --------------------------------------------------------------------------

class TsxMarkedConfig : public TsxCategoryRowConfig
{
public:
  using TsxCategoryRowConfig::TsxCategoryRowConfig;
  // Counts the calls to GetFromGridRow, so the test can check when the row calls it.
  int FromRow = 0;
  void GetFromGridRow() override { ++FromRow; }
};

class TsxMarkedFactory : public TsxCategoryRowConfigFactory
{
public:
  // Each row gets a marked configuration owned by that row.
  std::unique_ptr<TsxCategoryRowConfig> CreateFor(IsxCategoryRowConfigOwner* ARow) override
  {
    return std::make_unique<TsxMarkedConfig>(ARow);
  }
};

TEST(CategoryRowConfigFactoryTest, RowsUseTheInstalledFactory)
{
  // The installed factory applies to rows made afterwards, until reset is called.
  sxCategoryRowConfigFactory::Install(std::make_unique<TsxMarkedFactory>());
  {
    TestGrid grid;
    Row* row = grid.Add("Food", QStringLiteral("Еда"));
    // The row's configuration must be the one the installed factory made.
    auto* config = dynamic_cast<TsxMarkedConfig*>(row->UserConfig());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Owner(), row);
    // The test expects Loaded to call GetFromGridRow exactly once.
    row->Loaded();
    EXPECT_EQ(config->FromRow, 1);
    // The configuration drives the row as a plain one does.
    config->SetTitle(QStringLiteral("Продукты"));
    // A title set through the configuration changes the row's stored title.
    EXPECT_EQ(row->StoredTitle(), QStringLiteral("Продукты"));
  }
  // After reset, new rows get the default configuration again, not the marked one.
  sxCategoryRowConfigFactory::reset();
  TestGrid grid;
  Row* row = grid.Add("Food", QStringLiteral("Еда"));
  EXPECT_EQ(dynamic_cast<TsxMarkedConfig*>(row->UserConfig()), nullptr);
}

// --- groups --------------------------------------------------------------------------------

TEST(MoneyGroupTest, GroupIsBuiltInAndMayBeDescribedButNotRenamed)
{
  // A group row is added through Add with the group type instead of the grid's default row class.
  TestGrid grid;
  auto* group = grid.Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  EXPECT_TRUE(group->OfficiallyAdded());
  EXPECT_FALSE(group->UserbyAdded());
  // The test expects a top border width of 2 on a group row.
  EXPECT_EQ(group->BorderWidthsValue().Top, 2);
  // A group's description is configurable, but its title is not.
  EXPECT_TRUE(group->ConfigurableProperties().Contains(CFP::cfpDescr));
  EXPECT_FALSE(group->ConfigurableProperties().Contains(CFP::cfpTitle));
  EXPECT_TRUE(group->GetNode(0)->HasButton(VB::nbnMenu));
}

TEST(MoneyGroupTest, GroupAndEntityFollowEachOthersTitle)
{
  TsxTestEntityFactory factory;
  std::shared_ptr<TsxEntityRepository> repository = TsxEntityRepository::Create(&factory);
  TestGrid grid;
  auto* group = grid.Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  const QUuid id = QUuid::createUuid();
  std::shared_ptr<IsxEntity> entity = repository->Add(id);
  AsTestEntity(entity)->Title = QStringLiteral("Траты");
  // With no entity, no instance is made.
  EXPECT_EQ(group->CreateEntityInstance(nullptr), nullptr);
  // The repository binds the entity to the group through a new instance.
  ASSERT_NE(repository->CreateInstanceFor(entity, group), nullptr);

  // Renamed elsewhere: the group takes the title.
  repository->EntityPropertiesChanged(nullptr, entity);
  // After the repository reports a change, the group takes the entity's title.
  EXPECT_EQ(group->StoredTitle(), QStringLiteral("Траты"));

  // A second view of the same entity hears of a rename of the group.
  std::shared_ptr<TsxEntityInstance> other = TsxEntityInstance::Create(entity);
  // Records the sender of each change that reaches the second instance.
  std::vector<const void*> senders;
  other->OnEntityPropertiesChanged = [&](const void* ASender) { senders.push_back(ASender); };
  // Renaming the group reaches the second instance, with the group as the sender.
  group->SetTitle(QStringLiteral("Все расходы"));
  EXPECT_EQ(senders, std::vector<const void*>{group});
  // The handler captures senders by reference. Clearing it means nothing can call it after senders
  // is destroyed.
  other->ClearEvents();
}

TEST(MoneyGroupTest, GroupThatGoesIsNoLongerCalled)
{
  TsxTestEntityFactory factory;
  std::shared_ptr<TsxEntityRepository> repository = TsxEntityRepository::Create(&factory);
  std::shared_ptr<IsxEntity> entity = repository->Add(QUuid::createUuid());
  {
    TestGrid grid;
    auto* group = grid.Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
    // The group's instance stays in the repository after the grid, and the group with it, is
    // destroyed at the end of this block.
    group->CreateEntityInstance(entity);
  }
  // The repository still holds the instance; telling it must not reach the freed group.
  repository->EntityPropertiesChanged(nullptr, entity);
  // The test passes if the notification above finishes without reaching the destroyed group.
  SUCCEED();
}

} // namespace
