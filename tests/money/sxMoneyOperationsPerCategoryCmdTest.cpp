// Money entities and the per-category operation commands: the entity class the factory picks
// for a row, the entity as a view of its row, and the commands that delete or touch every
// operation summed into a category, a node or a tag's counters. Operations are linked to the
// category cells the way the binder links them: the operation's fact node is summed into the
// category's fact node of its period.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyOperationsPerCategoryCmd.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTags.h"
#include "sxMoneyControlTestGrid.h"
#include "sxTestDate.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace sxTest;

namespace {

using Col = TsxMoneyOperationsColumn;
using MT = TsxMoneyOperationType;
using VA = TsxValueAggregation;

// The operations grid of the fixture; for every row it answers vaAdd as the category aggregation
// kind, while the money-control grid of the shared header answers 0.
class TestOperations : public TsxCustomMoneyOperations
{
public:
  using TsxCustomMoneyOperations::TsxCustomMoneyOperations;
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(VA::vaAdd); }
};

using sxTest::Date;

// A money-control grid of categories and an operations grid on one period controller.
class PerCategoryFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    // The relay class is registered before either grid is created and unregistered only in
    // TearDown, so it stays registered for the whole life of both grids.
    RegisterRelay(FRelayClass);
    FCategories = TsxCustomGrid::Create<TsxTestMoneyControlGrid>(FParent.get());
    // Both grids are bound to the one controller the fixture owns, and each grid is cleared only
    // after it has been bound.
    FCategories->SetPeriodController(FController.get());
    FCategories->ClearGrid();
    FOperations = TsxCustomGrid::Create<TestOperations>(FParent.get());
    FOperations->SetPeriodController(FController.get());
    FOperations->ClearGrid();
  }
  void TearDown() override
  {
    // Teardown runs in the reverse order of SetUp: first the operations grid, whose fact nodes are
    // registered at category cells, then the category grid. The parent widget is reset only after
    // both, and the relay is unregistered last.
    FOperations->teardown();
    FCategories->teardown();
    FParent.reset();
    UnregisterRelay(FRelayClass);
  }

  // An expense of the category in March, its fact node summed into the category's March
  // fact node with the kind given.
  TsxMoneyOperationRow* LinkedExpense(TsxCustomRow* ACategory, double ASum, VA AKind = VA::vaAdd, int ADay = 10)
  {
    // Every call gives a fresh operation ID and the fixture's one account, so several expenses of
    // one category and day stay distinct rows.
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory->ID();
    info.AccountID = FAccount;
    info.OperationType = MT::mtpExpenses;
    info.OperationDate = Date(2024, 3, ADay);
    info.Sum = ASum;
    TsxMoneyOperationRow* row = FOperations->AddOperation(info);
    // Only a row that was added is linked; a null result is handed back as it is, and the tests
    // stop on it with ASSERT_NE. With AKind vaSubstract the sum counts against the cell: in the
    // delete test 100, 50 subtracted, 25 and a linked 7 give 100 - 50 + 25 + 7 = 82.
    if (row)
      FOperations->OperationNode(row, Col::FactSumms)->RegisterAtSummaryNode(MarchFact(ACategory), AKind, true);
    return row;
  }
  TsxCustomNode* MarchFact(TsxCustomRow* ACategory) const
  {
    // The tests pair period index 3 with March dates and index 4 with April ones.
    return ACategory->GetNode(FCategories->Columns()->PeriodFactCol(3));
  }

  // Declared first, so it is built before SetUp registers it and destroyed after every other
  // member.
  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  // Owned here and destroyed only after TearDown has torn down the grids that use it.
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  // Not owned here: each grid is created with FParent as its parent and torn down in TearDown
  // before FParent is reset.
  TsxTestMoneyControlGrid* FCategories = nullptr;
  TestOperations* FOperations = nullptr;
  const QUuid FAccount = QUuid::createUuid();
};

// --- entities ------------------------------------------------------------------------------

TEST_F(PerCategoryFixture, TheFactoryGivesEachRowTheEntityOfItsRole)
{
  auto* incomes = FCategories->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  auto* investments = FCategories->AddTop<TsxPortfolioGroupInvestments>("Investments", QStringLiteral("Вложения"));
  auto* assets = FCategories->AddTop<TsxPortfolioGroupAssets>("Assets", QStringLiteral("Имущество"));
  auto* accounts = FCategories->AddTop<TsxPortfolioGroupAccounts>("Accounts", QStringLiteral("Счета"));
  auto* loans = FCategories->AddTop<TsxPortfolioGroupLoans>("Loans", QStringLiteral("Кредиты"));
  auto* plain = FCategories->AddTop<TsxMoneyGroupSaldo>("Saldo", QStringLiteral("Сальдо"));
  ASSERT_TRUE(incomes && expenses && investments && assets && accounts && loans && plain);
  // AddTop sets no ID, unlike AddCategory, so the saldo row is given one here for the repository
  // to find it by.
  plain->SetID(QUuid::createUuid());

  const auto under = [this](TsxCustomRow* AParent, const QString& ATitle) {
    // Every category gets the code "Cat"; AddCategory gives each its own UUID, so the IDs still
    // differ.
    return FCategories->AddCategory("Cat", ATitle, AParent);
  };
  struct Case
  {
    const char* name;
    TsxCustomRow* row;
    bool accounting;
    TsxAccountingRole role;
  };
  // One category under a subgroup of each of the six role groups, each expected to get an
  // accounting entity of that role, and the saldo top row, expected to get none.
  const std::vector<Case> cases{
    {"salary", under(incomes->JobIncomes(), QStringLiteral("Зарплата")), true, TsxAccountingRole::acroIncome},
    {"food", under(expenses->Kind(0), QStringLiteral("Молоко")), true, TsxAccountingRole::acroExpense},
    {"deposit", under(investments->Deposits(), QStringLiteral("Вклад")), true, TsxAccountingRole::acroInvestment},
    {"car", under(assets->Vehicles(), QStringLiteral("Машина")), true, TsxAccountingRole::acroAsset},
    {"card", under(accounts->DebitCard(), QStringLiteral("Карта")), true, TsxAccountingRole::acroAccount},
    {"mortgage", under(loans->Targeted(), QStringLiteral("Ипотека")), true, TsxAccountingRole::acroLoan},
    {"a top-level row is no category of a role", plain, false, TsxAccountingRole::acroUnknown},
  };
  TsxMoneyEntityFactory factory(FCategories);
  // The repository makes each entity through the factory, which is bound to the category grid.
  auto repository = TsxEntityRepository::Create(&factory);
  for (const Case& c : cases) {
    ASSERT_NE(c.row, nullptr) << c.name;
    const std::shared_ptr<IsxEntity> entity = repository->Add(c.row->ID());
    ASSERT_NE(entity, nullptr) << c.name;
    EXPECT_EQ(entity->GetTitle(), c.row->StoredTitle()) << c.name;
    auto* accounting = dynamic_cast<TsxAccountingEntity*>(entity.get());
    EXPECT_EQ(accounting != nullptr, c.accounting) << c.name;
    if (accounting) {
      EXPECT_EQ(accounting->AccountingRole(), c.role) << c.name;
      // No row here sets a scenario, so every accounting entity is expected to report acsoUnknown.
      EXPECT_EQ(accounting->AccountingScenario(), TsxAccountingScenario::acsoUnknown) << c.name;
    }
  }
  // An ID that names no row: the factory's own class.
  const std::shared_ptr<IsxEntity> stray = repository->Add(QUuid::createUuid());
  // Add still returns an entity for an ID that names no row, and the lines below use it without a
  // null check; it is no accounting entity and has neither properties nor a parent.
  EXPECT_EQ(dynamic_cast<TsxAccountingEntity*>(stray.get()), nullptr);
  EXPECT_EQ(stray->GetProperties(), nullptr);
  EXPECT_EQ(stray->GetParentEntity(), nullptr);
}

TEST_F(PerCategoryFixture, AnEntityReadsItsRowAndWritesAnEditBack)
{
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* row = FCategories->AddCategory("Milk", QStringLiteral("Молоко"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* child = FCategories->AddCategory("Kefir", QStringLiteral("Кефир"), row);
  ASSERT_TRUE(row && child);
  TsxMoneyEntityFactory factory(FCategories);
  auto repository = TsxEntityRepository::Create(&factory);
  const std::shared_ptr<IsxEntity> entity = repository->Add(row->ID());
  // The row is tied to its entity before the child's entity is made; the child's entity is then
  // expected to report that same shared entity as its parent.
  row->CreateEntityInstance(entity);
  const std::shared_ptr<IsxEntity> childEntity = repository->Add(child->ID());
  EXPECT_EQ(childEntity->GetParentEntity(), entity);
  EXPECT_EQ(entity->GetProperties(), static_cast<IsxEntityProperties*>(row->UserConfig()));

  // Another view hears of an edit made through the entity.
  std::vector<const void*> heard;
  auto view = TsxEntityInstance::Create(entity);
  // The handler records the sender pointer it is given, so the check below can tell this notice
  // from any other.
  view->OnEntityPropertiesChanged = [&heard](const void* ASender) { heard.push_back(ASender); };
  row->SetStoredTitle(QStringLiteral("Сливки"));
  int sender = 0;
  // The title is changed on the row alone; only after this notice is the entity's title checked,
  // and the view is expected to have heard &sender as the sender.
  entity->SetEntityPropertiesChanged(&sender);
  EXPECT_EQ(entity->GetTitle(), QStringLiteral("Сливки"));
  EXPECT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), &sender);
  view->ClearEvents();

  // The row goes: the entity no longer reaches it.
  auto* money = dynamic_cast<TsxMoneyEntity*>(childEntity.get());
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->SourceRow(), child);
  FCategories->DeleteRow(FCategories->RowIndexOf(child));
  // Deleting the row cuts the entity from it: the source row and the parent entity both read null.
  EXPECT_EQ(money->SourceRow(), nullptr);
  EXPECT_EQ(childEntity->GetParentEntity(), nullptr);
  childEntity->SetEntityPropertiesChanged(nullptr); // nothing to read: no crash
  // With the row gone, the entity still gives the title the row had before it was deleted.
  EXPECT_EQ(childEntity->GetTitle(), QStringLiteral("Кефир"));
}

// --- commands ------------------------------------------------------------------------------

TEST_F(PerCategoryFixture, DeletingACategorysOperationsDeletesEveryLinkedRowAndKeepsTheCategory)
{
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = FCategories->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* milk = FCategories->AddCategory("Milk", QStringLiteral("Молоко"), food);
  TsxMoneyControlCategoryRow* other = FCategories->AddCategory("Car", QStringLiteral("Машина"), expenses->Kind(1));
  ASSERT_TRUE(food && milk && other);
  // The sub-category's cell is summed into the category's: its operations belong to both.
  MarchFact(milk)->RegisterAtSummaryNode(MarchFact(food), VA::vaAdd, true);
  // Three operations in one cell (one of them subtracted), one of the sub-category, one of
  // another category.
  for (auto [sum, kind] : {std::pair{100.0, VA::vaAdd}, {50.0, VA::vaSubstract}, {25.0, VA::vaAdd}})
    ASSERT_NE(LinkedExpense(food, sum, kind), nullptr);
  // The milk operation is linked only to milk's own cell and reaches food's cell through the link
  // between the two cells.
  ASSERT_NE(LinkedExpense(milk, 7), nullptr);
  TsxMoneyOperationRow* kept = LinkedExpense(other, 1000);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(MarchFact(food)->Value(), 100 - 50 + 25 + 7);
  ASSERT_EQ(FOperations->OperationCount(), 5);

  // The command is expected to reach all four rows linked to food, milk's included through the
  // cell link, and delete them; both category rows remain, food's March cell drops to 0, and the
  // other category keeps its 1000.
  DeleteCategoryRowOperations(FCategories, food);
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_GE(FOperations->RowIndexOf(kept), 0);
  EXPECT_GE(FCategories->RowIndexOf(food), 0);
  EXPECT_GE(FCategories->RowIndexOf(milk), 0);
  EXPECT_EQ(MarchFact(food)->Value(), 0);
  EXPECT_EQ(MarchFact(other)->Value(), 1000);
}

// The first row is registered at two of food's cells, March and April, and the custom command
// deletes both rows on its first call; the processor must call it once and pass over the row
// already gone and the second link of the first row.
TEST_F(PerCategoryFixture, ARowSummedIntoSeveralCellsOrDeletedByAnEarlierStepIsActedOnOnce)
{
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = FCategories->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  ASSERT_NE(food, nullptr);
  TsxMoneyOperationRow* first = LinkedExpense(food, 10);
  TsxMoneyOperationRow* second = LinkedExpense(food, 20, VA::vaAdd, 11);
  ASSERT_TRUE(first && second);
  // The first operation is summed into the category's total too.
  FOperations->OperationNode(first, Col::FactSumms)
    ->RegisterAtSummaryNode(food->GetNode(FCategories->Columns()->PeriodFactCol(4)), VA::vaAdd, true);

  // A command that deletes the row it is given and, on its first call, the other one too:
  // the processor must pass over the row that went.
  struct DeleteBoth : TsxMOCmd_DeleteOps
  {
    using TsxMOCmd_DeleteOps::TsxMOCmd_DeleteOps;
    void Execute(TsxMoneyOperationRow* ARow) override
    {
      // Each call is counted before anything is deleted, so Calls shows how often the processor
      // invoked the command.
      ++Calls;
      if (Other) {
        // std::exchange clears Other, so the extra deletion happens on the first call only.
        TsxMoneyOperationRow* other = std::exchange(Other, nullptr);
        // If the processor hands over the very row kept in Other, its partner is deleted instead;
        // so the call below never deletes one row twice, and both rows go whichever comes first.
        TsxMOCmd_DeleteOps::Execute(other == ARow ? Partner : other);
      }
      TsxMOCmd_DeleteOps::Execute(ARow);
    }
    TsxMoneyOperationRow* Other = nullptr;
    TsxMoneyOperationRow* Partner = nullptr;
    int Calls = 0;
  } cmd(food->ID());
  cmd.Other = first;
  cmd.Partner = second;
  TsxCustomCategoryLinkedOpsProcessor processor(food, &cmd);
  // Execute is expected to return the number of command calls: one, though both rows were deleted.
  EXPECT_EQ(processor.Execute(), 1);
  EXPECT_EQ(cmd.Calls, 1);
  EXPECT_EQ(FOperations->OperationCount(), 0);
}

TEST_F(PerCategoryFixture, ANodesOperationsAndTheRenameCommandReachOnlyTheirRows)
{
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = FCategories->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  ASSERT_NE(food, nullptr);
  ASSERT_NE(LinkedExpense(food, 10), nullptr);
  ASSERT_NE(LinkedExpense(food, 20), nullptr);
  // An operation of April, summed into the April cell.
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = food->ID();
  info.AccountID = FAccount;
  info.OperationType = MT::mtpExpenses;
  info.OperationDate = Date(2024, 4, 2);
  info.Sum = 5;
  TsxMoneyOperationRow* april = FOperations->AddOperation(info);
  ASSERT_NE(april, nullptr);
  TsxCustomNode* aprilFact = food->GetNode(FCategories->Columns()->PeriodFactCol(4));
  FOperations->OperationNode(april, Col::FactSumms)->RegisterAtSummaryNode(aprilFact, VA::vaAdd, true);

  // Renaming touches every row and deletes nothing.
  struct Counting : TsxMOCmd_RenameCat
  {
    using TsxMOCmd_RenameCat::TsxMOCmd_RenameCat;
    void Execute(TsxMoneyOperationRow* ARow) override
    {
      Rows.push_back(ARow);
      TsxMOCmd_RenameCat::Execute(ARow);
    }
    std::vector<TsxMoneyOperationRow*> Rows;
  } rename(food->ID(), QStringLiteral("Продукты"));
  // The processor is expected to walk every cell of food, the April cell too; the rename command
  // deletes nothing, so all three rows stay.
  TsxCustomCategoryLinkedOpsProcessor all(food, &rename);
  EXPECT_EQ(all.Execute(), 3);
  EXPECT_EQ(rename.Rows.front(), april); // the last node first
  EXPECT_EQ(FOperations->OperationCount(), 3);

  // Only the two March rows are linked to the March fact node, so the April row stays.
  DeleteNodeOperations(FCategories, MarchFact(food));
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_GE(FOperations->RowIndexOf(april), 0);
  DeleteCellOperations(FCategories, nullptr);                            // nothing to do
  DeleteNodeOperations(FCategories, FCategories->GetRow(0)->GetNode(1)); // a header cell: no category
  EXPECT_EQ(FOperations->OperationCount(), 1);
}

TEST_F(PerCategoryFixture, TheWholeCategoryRoutinesTouchOnlyHoldingsOfThePortfolio)
{
  auto* expenses = FCategories->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = FCategories->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  ASSERT_NE(food, nullptr);
  ASSERT_NE(LinkedExpense(food, 10), nullptr);
  // Food is a plain money category, no portfolio holding, so both routines are expected to change
  // nothing: the operation, the row and the user title all stay.
  DeleteAllCategoryOperations(FCategories, food->ID());
  RenameCategory(FCategories, food->ID(), QStringLiteral("Продукты"));
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_GE(FCategories->RowIndexOf(food), 0);
  EXPECT_EQ(food->UserDefinedTitle(), QStringLiteral("Еда"));
  // A null grid is passed too; the test only needs the call to return.
  DeleteAllCategoryOperations(nullptr, food->ID());
}

TEST_F(PerCategoryFixture, AHoldingGoesWithItsOperationsAndIsRenamedInThem)
{
  auto* accounts = FCategories->AddTop<TsxPortfolioGroupAccounts>("Accounts", QStringLiteral("Счета"));
  ASSERT_NE(accounts, nullptr);
  // Each holding is a portfolio category row under the debit-card subgroup with its own UUID;
  // AUserbyAdded marks the card as added by the user and the official account as not.
  const auto addHolding = [&](const QString& ATitle, bool AUserbyAdded) {
    const TsxAppointment appointment{"Card", ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(FCategories->GetRow(
      FCategories->AddNewCustomRow(&sxNewRow<TsxPortfolioCategoryRow>, &appointment, accounts->DebitCard())));
    if (row) {
      row->SetID(QUuid::createUuid());
      row->SetUserbyAdded(AUserbyAdded);
    }
    return row;
  };
  TsxPortfolioCategoryRow* card = addHolding(QStringLiteral("Карта"), true);
  TsxPortfolioCategoryRow* official = addHolding(QStringLiteral("Счёт"), false);
  ASSERT_TRUE(card && official);
  for (double sum : {10.0, 20.0, 30.0})
    ASSERT_NE(LinkedExpense(card, sum), nullptr);
  ASSERT_NE(LinkedExpense(official, 5), nullptr);

  // Renaming the card sets both its stored and its user title; for the official account only the
  // user title is checked.
  RenameCategory(FCategories, card->ID(), QStringLiteral("Зарплатная карта"));
  EXPECT_EQ(card->StoredTitle(), QStringLiteral("Зарплатная карта"));
  EXPECT_EQ(card->UserDefinedTitle(), QStringLiteral("Зарплатная карта"));
  RenameCategory(FCategories, official->ID(), QStringLiteral("Мой счёт"));
  EXPECT_EQ(official->UserDefinedTitle(), QStringLiteral("Мой счёт"));

  // The ID is kept before the deletion, since the card row goes with its operations and the
  // pointer is not used afterwards.
  const QUuid id = card->ID();
  DeleteAllCategoryOperations(FCategories, id);
  // The card row and its three operations are gone, while the official holding keeps its one
  // operation and its March cell keeps 5.
  EXPECT_EQ(FCategories->RowByID(id), nullptr);
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_EQ(MarchFact(official)->Value(), 5);
}

} // namespace
