// The binder of the money grids and its linked-category table, the bind manager, and the
// portfolio linker: grids joining, the configuration load (links, hidden rows), a failed
// load, singletons that forget grids that are gone.

#include "pages/sxBinderMoneyCoOps.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxExceptions.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxLinkedCategoryTable.h"
#include "pages/sxPortfolioLinker.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using MOT = TsxMoneyOperationType;
using PRK = TsxPortfolioRowKind;

class BinderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Control = NewGrid<TsxMoneyControl>();
    Operations = NewGrid<TsxMoneyOperations>();
    Portfolio = NewGrid<TsxPortfolioControl>();
  }
  // The order matters: the bind manager and linker singletons are reset before any grid is torn
  // down, and the event relays only after the parent widget is gone.
  void TearDown() override
  {
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    // A grid deleted inside a test leaves a null QPointer here and is skipped, as with the
    // portfolio in the singletons test.
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid)
        grid->teardown();
    FParent.reset();
    sxEventRelays::Reset();
  }
  template <typename T>
  T* NewGrid()
  {
    // Each grid goes into FGrids so that TearDown reaches it, and all of them share the fixture's
    // one period controller.
    auto* grid = TsxCustomGrid::Create<T>(FParent.get());
    FGrids.emplace_back(grid);
    grid->SetPeriodController(&FPeriod);
    grid->ClearGrid();
    return grid;
  }
  // The binder is looked up through the operations grid. It is null before BindTo succeeds and
  // after UnBindFrom or Reset, so callers dereference it only after a successful bind.
  TsxBinderMoneyCoOps* Binder() const { return dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Operations)); }

  // Every link entry of both grids.
  int LinkEntries() const
  {
    // Each link is counted on both of its rows, so 81 mutual links give 162 entries. Every
    // category row met is also checked as valid, and its appointment is printed if the check
    // fails.
    int count = 0;
    for (TsxCustomGrid* grid : {static_cast<TsxCustomGrid*>(Control), static_cast<TsxCustomGrid*>(Portfolio)})
      for (int i = 0; i < grid->RowCount(); ++i)
        if (auto* row = dynamic_cast<TsxCategoryRow*>(grid->GetRow(i))) {
          count += row->LinkedCategoryCount();
          EXPECT_TRUE(row->valid()) << row->Appointment().constData();
        }
    return count;
  }
  static std::vector<TsxCategoryRow*> Links(const TsxCategoryRow* ARow)
  {
    std::vector<TsxCategoryRow*> result;
    for (int i = 0; i < ARow->LinkedCategoryCount(); ++i)
      result.push_back(ARow->GetLinkedCategoryByIndex(i));
    return result;
  }
  TsxPortfolioCategoryRow* AddHolding(TsxCustomRow* AKind)
  {
    // A running counter gives every holding a distinct code (H1, H2, …). The random ID is what the
    // linker later looks the holding up by.
    const TsxAppointment appointment{"H" + QByteArray::number(++FHoldings), QStringLiteral("Счёт")};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Portfolio->GetRow(Portfolio->AddNewRow(&appointment, AKind)));
    row->SetID(QUuid::createUuid());
    return row;
  }
  void LoadConfig(TsxTreeGrid* AGrid)
  {
    // Simulates a configuration load with no file name: the before-load step and then the loaded
    // step, in that order.
    AGrid->DoBeforeLoadConfig(AGrid, QString());
    AGrid->DoConfigLoaded(AGrid, QString());
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  std::vector<QPointer<TsxCustomGrid>> FGrids;
  int FHoldings = 0;
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Operations = nullptr;
  TsxPortfolioControl* Portfolio = nullptr;
};

// --- the link table ---

TEST_F(BinderTest, TheLinkTableBuiltTwiceHoldsEightyOneMutualLinks)
{
  TsxLinkedCategoryTable::Build(Control, Portfolio);
  // The second build must add no duplicates: the total stays at 162 rather than 324.
  TsxLinkedCategoryTable::Build(Control, Portfolio);

  EXPECT_EQ(LinkEntries(), 162);
  TsxCategoryRow* incAccounts = Control->Incomes()->Accounts();
  TsxCategoryRow* expAccounts = Control->Expenses()->Accounts();
  EXPECT_EQ(incAccounts->LinkedCategoryCount(), 11);
  EXPECT_EQ(expAccounts->LinkedCategoryCount(), 11);

  TsxCategoryRow* cash = Portfolio->AccountCurrents()->Cash();
  TsxCategoryRow* movementCash = Control->Movement()->Accounts()->Cash();
  // The order of the links is part of the expectation: the movement cash row first, then the
  // income accounts, then the expense accounts.
  EXPECT_EQ(Links(cash), (std::vector<TsxCategoryRow*>{movementCash, incAccounts, expAccounts}));
  EXPECT_EQ(Links(movementCash), (std::vector<TsxCategoryRow*>{cash}));

  // The expense kinds without a field of their own are found under the expenses group.
  const std::vector<TsxCategoryRow*> misc = Links(Portfolio->Actives()->Misc());
  // The five links are, in order: the income "on the side" row, three kinds under the expenses
  // group, and the movement assets' Misc row.
  ASSERT_EQ(misc.size(), 5U);
  EXPECT_EQ(misc[0], Control->Incomes()->OnTheSide());
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(misc[static_cast<size_t>(i)]->GetParentRow(), Control->Expenses());
  EXPECT_EQ(misc[4], Control->Movement()->Assets()->Misc());
}

// --- the bind manager ---

TEST_F(BinderTest, BindingNeedsBothGridsAndJoiningNeedsABinding)
{
  // BindTo fails when either grid is null, and BindMore fails while the operations grid has no
  // binding yet. Until then the linker has no portfolio.
  EXPECT_FALSE(TsxBindManager::BindTo(Control, nullptr));
  EXPECT_FALSE(TsxBindManager::BindTo(nullptr, Operations));
  EXPECT_FALSE(TsxBindManager::BindMore(Portfolio, Operations));
  EXPECT_EQ(TsxBindManager::BinderOf(Operations), nullptr);
  EXPECT_EQ(TsxPortfolioLinker::Portfolio(), nullptr);

  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  auto* second = NewGrid<TsxPortfolioControl>();
  EXPECT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
  // A second portfolio may join, but the first one bound stays the binder's portfolio and the
  // linker's.
  EXPECT_TRUE(TsxBindManager::BindMore(second, Operations));
  EXPECT_EQ(Binder()->PortfolioControl(), Portfolio);
  EXPECT_EQ(TsxPortfolioLinker::Portfolio(), Portfolio);
  EXPECT_EQ(Binder()->Parent(), Control);

  // Unbinding the control with a null partner drops the whole binding, so the operations grid has
  // no binder afterwards.
  EXPECT_TRUE(TsxBindManager::UnBindFrom(Control, nullptr));
  EXPECT_EQ(TsxBindManager::BinderOf(Operations), nullptr);
}

TEST_F(BinderTest, AConfigurationLoadLinksTheGridsAndHidesDeprecatedAndRemovedRows)
{
  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  ASSERT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
  TsxCustomRow* food = Control->Expenses()->Kind(0);
  const TsxAppointment other{"Other", QStringLiteral("Другое")};
  // Both new rows hang under the first expense kind. One is marked deprecated by its appointment
  // path, the other is marked as removed by the user through its ID.
  auto* deprecated = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Control->GetRow(Control->AddNewRow(&other, food)));
  const TsxAppointment mine{"Mine", QStringLiteral("Моё")};
  auto* removed = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Control->GetRow(Control->AddNewRow(&mine, food)));
  ASSERT_TRUE(deprecated && removed);
  removed->SetID(QUuid::createUuid());
  // The list holds the appointment paths; the row is recognised by its own.
  Control->DeprecatedCategories().Add(QString::fromLatin1(deprecated->Appointment()));
  Control->RemByUserCategories().insert(removed->ID(), removed->Appointment());
  // A tag row whose tag the tags grid does not hold goes.
  const TsxAppointment tag{"Tag", QStringLiteral("Метка")};
  auto* tagRow = dynamic_cast<TsxMoneyControlTagRow*>(
    Control->GetRow(Control->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &tag, food)));
  ASSERT_NE(tagRow, nullptr);
  tagRow->SetID(QUuid::createUuid());
  const QUuid tagRowID = tagRow->ID();
  // Exactly one row is expected to leave the grid, the tag row. The deprecated and removed rows
  // stay in the grid, only hidden.
  const int rows = Control->RowCount() - 1;

  LoadConfig(Control);

  EXPECT_EQ(Control->Incomes()->Accounts()->LinkedCategoryCount(), 11);
  EXPECT_FALSE(deprecated->IsShown());
  EXPECT_FALSE(removed->IsShown());
  EXPECT_EQ(Control->RowCount(), rows);
  // The hidden removed row can still be found by its ID.
  EXPECT_EQ(Control->RowByID(removed->ID()), removed);
  EXPECT_EQ(Control->RowByID(tagRowID), nullptr);

  // The portfolio's own load finds the links in place.
  LoadConfig(Portfolio);
  // Loading the portfolio's configuration after the control's must not add links a second time.
  EXPECT_EQ(LinkEntries(), 162);
}

TEST_F(BinderTest, AFailedLoadIsReportedWithTheFileAndTheCause)
{
  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  try {
    // DoLoadAborted is expected to throw an EsxException carrying the file name and the cause.
    // Reaching FAIL means nothing was thrown.
    Control->DoLoadAborted(Control, QStringLiteral("data.idt"), std::make_exception_ptr(EsxException("сбой")));
    FAIL() << "the failure was swallowed";
  } catch (const EsxException& E) {
    const QString message = QString::fromUtf8(E.what());
    // The message puts the file name on a line of its own, between CRLF pairs, ahead of the cause.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось загрузить файл \r\ndata.idt\r\nОшибка: "))) << E.what();
    EXPECT_TRUE(message.contains(QStringLiteral("сбой")));
  }
}

TEST_F(BinderTest, ADataLoadLeavesTheAnalyticsViewAsItFoundItWhetherItEndsOrFails)
{
  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  auto* view = new TsxMoneyAnalytics(FParent.get());
  view->init();
  ASSERT_TRUE(TsxBindManager::BindMore(view, Operations));
  // DoBeforeLoadData opens two update sections on the view (before + 2), and DoDataLoaded closes
  // both again.
  const int before = view->UpdateCount();

  Control->DoBeforeLoadData(Control, QString());
  EXPECT_EQ(view->UpdateCount(), before + 2);
  Control->DoDataLoaded(Control, QString());
  EXPECT_EQ(view->UpdateCount(), before);

  // Both sections close on a failure too: a view left updating would never paint again.
  Control->DoBeforeLoadData(Control, QString());
  // The abort still throws, yet the update count must return to its baseline.
  EXPECT_THROW(Control->DoLoadAborted(Control, QStringLiteral("data.idt"), std::make_exception_ptr(EsxException("x"))),
               EsxException);
  EXPECT_EQ(view->UpdateCount(), before);

  // The view is not in FGrids, so this test drops the binding and frees the view itself. Reset
  // comes first so the binding is dropped before the view is deleted.
  TsxBindManager::Reset();
  view->teardown();
  delete view;
}

TEST_F(BinderTest, SingletonsForgetGridsThatAreGoneAndGridsOutliveTheirBinder)
{
  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  ASSERT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
  Portfolio->teardown();
  delete Portfolio;
  // Cleared so that nothing later in the test can reach the deleted grid; TearDown skips it
  // through its null QPointer.
  Portfolio = nullptr;
  EXPECT_EQ(Binder()->PortfolioControl(), nullptr);
  EXPECT_EQ(TsxPortfolioLinker::Portfolio(), nullptr);
  TsxMoneyOperationInfo info;
  info.PortfolioCategoryID = QUuid::createUuid();
  // Once the portfolio is gone, a holding ID cannot be resolved, and the operation is not reported
  // as a credit.
  EXPECT_FALSE(TsxPortfolioLinker::IsCreditOperation(info));

  // The handlers left in the grids call nothing once the binder is gone.
  TsxBindManager::Reset();
  LoadConfig(Control);
  // Row 0 with null old info: the edit handler must return without using the missing binder.
  Operations->OnAfterEdit()(Operations, 0, nullptr);
  // Without a binder, the configuration load builds no links, so the count stays at zero.
  EXPECT_EQ(Control->Incomes()->Accounts()->LinkedCategoryCount(), 0);
}

// --- the portfolio linker ---

TEST_F(BinderTest, TheLinkerTellsCreditsTransfersAndKindsByThePortfolioGroups)
{
  ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
  ASSERT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
  const QUuid cash = AddHolding(Portfolio->AccountCurrents()->Cash())->ID();
  const QUuid loan = AddHolding(Portfolio->Credits()->Consumer())->ID();
  const QUuid deposit = AddHolding(Portfolio->Investments()->Deposits())->ID();
  const QUuid car = AddHolding(Portfolio->Actives()->Vehicles())->ID();
  const QUuid unknown = QUuid::createUuid();

  struct Case
  {
    const char* Name;
    MOT Type;
    QUuid Holding;
    QUuid Account;
    bool Credit;
    bool Transfer;
  };
  // Across these cases, credit is true when either the holding or the account is the loan.
  // Transfer is true only for a portfolio operation whose holding is the cash current account.
  const Case cases[] = {
    {"into a current account from a loan", MOT::mtpPortfolioIncPos, cash, loan, true, true},
    {"repaying a loan from cash", MOT::mtpPortfolioDecPos, loan, cash, true, false},
    {"out of a current account", MOT::mtpPortfolioDecPos, cash, unknown, false, true},
    {"an expense is never a transfer", MOT::mtpExpenses, cash, cash, false, false},
    {"an income is never a transfer", MOT::mtpIncomes, cash, {}, false, false},
    {"a deposit", MOT::mtpPortfolioIncPos, deposit, cash, false, false},
    {"no holding and no account", MOT::mtpPortfolioIncPos, {}, {}, false, false},
  };
  for (const Case& c : cases) {
    // Tags any failure with the case's name, since all cases share one loop.
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    info.OperationType = c.Type;
    info.PortfolioCategoryID = c.Holding;
    info.AccountID = c.Account;
    EXPECT_EQ(TsxPortfolioLinker::IsCreditOperation(info), c.Credit);
    EXPECT_EQ(TsxPortfolioLinker::IsTransferOperation(info), c.Transfer);
  }

  EXPECT_EQ(TsxPortfolioLinker::RowKind(cash), PRK::prkAccCurrents);
  EXPECT_EQ(TsxPortfolioLinker::RowKind(loan), PRK::prkLoans);
  EXPECT_EQ(TsxPortfolioLinker::RowKind(deposit), PRK::prkInvestments);
  EXPECT_EQ(TsxPortfolioLinker::RowKind(car), PRK::prkAssets);
  // A random ID that matches no holding, like the null ID on the next line, yields prkUnknown
  // rather than a failure.
  EXPECT_EQ(TsxPortfolioLinker::RowKind(unknown), PRK::prkUnknown);
  EXPECT_EQ(TsxPortfolioLinker::RowKind(QUuid()), PRK::prkUnknown);
}

} // namespace
