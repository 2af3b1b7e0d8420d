// The deposit-list tab on the bound grids: the review of the group's deposits, its grouping
// and set-up mode from the balance link's menu, the interest total, the holdings that leave
// the group, and the new operation started from a cell of the review.

#include "pages/sxDepositListTab.h"

#include "core/sxGlobalInstruments.h"
#include "grid/sxTreeRow.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyLink.h"
#include "sxBoundGrids.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

using namespace sxBindingTest;
using GB = TsxPortfolioCategoriesGroupBy;

class DepositListTabTest : public OperationBindingTest
{
protected:
  void SetUp() override
  {
    OperationBindingTest::SetUp();
    Pages = new TsxCustomPages(FParent.get());
    Kind = dynamic_cast<TsxMoneyCategoryRow*>(Grids->Portfolio->Investments()->Deposits());
    ASSERT_NE(Kind, nullptr);
    const struct
    {
      const char* Title;
      const char* Currency;
      double Sum;
    } deposits[] = {
      {"Альфа - Вклад 1", "RUB", 1000}, {"Альфа - Вклад 2", "USD", 100}, {"Бета - Вклад 3", "RUB", 500},
      {"Бета - Вклад 4", "EUR", 50},    {"Гамма - Вклад 5", "USD", 70},
    };
    int index = 0;
    for (const auto& d : deposits) {
      const TsxAppointment appointment{"DL" + QByteArray::number(index), QString::fromUtf8(d.Title)};
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(
        Grids->Portfolio->GetRow(Grids->Portfolio->AddNewRow(&appointment, dynamic_cast<TsxTreeRow*>(Kind))));
      ASSERT_NE(row, nullptr);
      row->SetID(Fixed(200 + index));
      row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(d.Currency)->ID());
      TsxMoneyOperationInfo info = Expense(d.Sum, Date(2025, 3, 1 + index));
      info.OperationType = MOT::mtpPortfolioIncPos;
      info.CategoryID = Fixed(trMovementInvestments);
      info.PortfolioCategoryID = row->ID();
      info.CurrencyID = row->CurrencyID();
      ASSERT_NE(Add(info), nullptr);
      Holdings.push_back(row);
      ++index;
    }
  }
  void TearDown() override
  {
    delete Pages;
    OperationBindingTest::TearDown();
  }
  TsxDepositListTab* Open()
  {
    // As the money pages open it (TsxDepositListTab::OpenTab).
    auto* tab = static_cast<TsxDepositListTab*>(TsxDepositListTab::TabClass()(Pages, Grids->Operations, Kind));
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Grids->Operations);
    tab->Binded();
    tab->SetupFilter(TsxDepositListTab::FilterClass(), TsxDepositListTab::FilterConditions(Kind));
    tab->Operations()->EndLoading();
    Deliver();
    return tab;
  }
  static void Deliver()
  {
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents();
  }
  static QStringList MenuTexts(QMenu* AMenu)
  {
    QStringList result;
    for (QAction* action : AMenu->actions())
      result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
  }
  TsxCustomRow* Review(TsxDepositListTab* ATab, int AHolding) const
  {
    return ATab->AccGrid()->RowByID(Holdings[static_cast<std::size_t>(AHolding)]->ID());
  }

  TsxCustomPages* Pages = nullptr;
  TsxMoneyCategoryRow* Kind = nullptr;
  std::vector<TsxPortfolioCategoryRow*> Holdings;
};

TEST_F(DepositListTabTest, TheBalanceMenuReadsInItsOrder)
{
  TsxDepositListTab* tab = Open();
  EXPECT_EQ(MenuTexts(tab->BalancePopupMenu()),
            QStringList({"Группировать по банку", "Группировать по валюте", "-", "В основной валюте", "В валюте счета", "-",
                         "Отображать скрытые", "Показать в портфеле"}));
  EXPECT_TRUE(tab->SwitchSetupModeItem()->isChecked());
  EXPECT_TRUE(tab->GroupByOwnerItem()->isChecked());
  EXPECT_FALSE(tab->GroupByCurrencyItem()->isChecked());
}

TEST_F(DepositListTabTest, TheReviewShowsEveryDepositUnderItsBankWithThePortfoliosBalance)
{
  TsxDepositListTab* tab = Open();
  TsxInvestReviewGrid* grid = tab->AccGrid();
  ASSERT_NE(grid, nullptr);
  for (std::size_t i = 0; i < Holdings.size(); ++i) {
    TsxCustomRow* row = Review(tab, static_cast<int>(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->BalanceFact())->Value(), Holdings[i]->CurrentAmount()->Value()) << i;
    EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->BalanceFactSum())->Value(), Holdings[i]->CurrentSum()->Value()) << i;
  }
  EXPECT_EQ(Review(tab, 2)->GetParentRow()->Title(), QStringLiteral("Бета"));
  // The balance is the group's total in the main currency.
  auto* group = dynamic_cast<TsxPortfolioCategoryRow*>(Kind);
  ASSERT_NE(group, nullptr);
  EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), group->CurrentSum()->Value());
}

TEST_F(DepositListTabTest, GroupingByCurrencyFromTheMenuMovesTheTickAndRegroupsOnce)
{
  TsxDepositListTab* tab = Open();
  tab->GroupByCurrencyItem()->trigger();
  EXPECT_EQ(tab->GroupBy(), GB::pcgbCurrency);
  EXPECT_TRUE(tab->GroupByCurrencyItem()->isChecked());
  EXPECT_FALSE(tab->GroupByOwnerItem()->isChecked());
  EXPECT_EQ(Review(tab, 1)->GetParentRow()->Title(), QStringLiteral("USD"));
  // Again: nothing changes, the tick stays.
  tab->GroupByCurrencyItem()->trigger();
  EXPECT_EQ(tab->GroupBy(), GB::pcgbCurrency);
  EXPECT_TRUE(tab->GroupByCurrencyItem()->isChecked());
  EXPECT_EQ(Review(tab, 1)->GetParentRow()->Title(), QStringLiteral("USD"));
}

TEST_F(DepositListTabTest, TheMainCurrencySwitchesTheReviewToItsMainCurrencyColumns)
{
  TsxDepositListTab* tab = Open();
  tab->SwitchToAccountCurrencyItem()->trigger();
  EXPECT_FALSE(tab->AccGrid()->MainCurrencyDataMode());
  tab->SwitchToMainCurrencyItem()->trigger();
  EXPECT_TRUE(tab->AccGrid()->MainCurrencyDataMode());
  EXPECT_TRUE(tab->AccGrid()->BalanceFactSum()->Visible());
  EXPECT_FALSE(tab->AccGrid()->BalanceFact()->Visible());
}

TEST_F(DepositListTabTest, SetupModeShowsABankWhoseDepositsAreAllHiddenUntilItIsTurnedOff)
{
  Holdings[4]->UserConfig()->SetHidden(true);
  TsxDepositListTab* tab = Open();
  TsxCustomRow* gamma = Review(tab, 4)->GetParentRow();
  ASSERT_EQ(gamma->Title(), QStringLiteral("Гамма"));
  EXPECT_TRUE(tab->SetupMode());
  EXPECT_TRUE(gamma->Visible());
  // The user unticks the bank's only deposit in the review.
  auto* copy = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(Review(tab, 4));
  ASSERT_NE(copy, nullptr);
  copy->UserConfig()->SetHidden(true);
  tab->SwitchSetupModeItem()->trigger();
  EXPECT_FALSE(tab->SetupMode());
  EXPECT_FALSE(tab->SwitchSetupModeItem()->isChecked());
  EXPECT_FALSE(gamma->Visible());
  EXPECT_TRUE(Review(tab, 2)->GetParentRow()->Visible());
}

TEST_F(DepositListTabTest, ADepositThatLeavesTheGroupLeavesTheReviewAndItsEmptyBankHides)
{
  TsxDepositListTab* tab = Open();
  TsxCustomRow* gamma = Review(tab, 4)->GetParentRow();
  tab->SetSetupMode(false);
  ASSERT_TRUE(gamma->Visible());
  Grids->Portfolio->DeleteRow(Grids->Portfolio->RowIndexOf(Holdings[4]));
  Holdings.pop_back();
  EXPECT_EQ(tab->AccGrid()->RowByID(Fixed(204)), nullptr);
  EXPECT_FALSE(gamma->Visible());
}

TEST_F(DepositListTabTest, ANewOperationFromAnInterestCellIsAnIncomeOfThatDeposit)
{
  TsxDepositListTab* tab = Open();
  TsxInvestReviewGrid* grid = tab->AccGrid();
  TsxCustomRow* row = Review(tab, 1);
  struct Case
  {
    const char* Name;
    TsxVisualCol* Column;
    MOT Expected;
  };
  const Case cases[] = {
    {"interest", grid->InterestFact(), MOT::mtpIncomes},
    {"interest in the main currency", grid->InterestPlanSum(), MOT::mtpIncomes},
    {"balance", grid->BalanceFact(), MOT::mtpPortfolioIncPos},
    {"deposits", grid->BringInFact(), MOT::mtpPortfolioIncPos},
  };
  for (const Case& c : cases) {
    TsxMoneyOperationInfo info;
    grid->GetCategoryInfoByNode(sxNodeIn(row, c.Column), info);
    EXPECT_EQ(info.OperationType, c.Expected) << c.Name;
    EXPECT_EQ(info.PortfolioCategoryID, Holdings[1]->ID()) << c.Name;
    EXPECT_EQ(info.CurrencyID, Holdings[1]->CurrencyID()) << c.Name;
    EXPECT_TRUE(info.AccountID.isNull()) << c.Name;
  }
}

// The review's own columns are laid out afresh when the periods change; its deposits come
// back linked once the change is over.
TEST_F(DepositListTabTest, TheReviewKeepsItsFiguresWhenThePeriodsChange)
{
  TsxDepositListTab* tab = Open();
  TsxInvestReviewGrid* grid = tab->AccGrid();
  FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2025, 12, 31));
  Deliver();
  for (std::size_t i = 0; i < Holdings.size(); ++i) {
    TsxCustomRow* row = Review(tab, static_cast<int>(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->BalanceFact())->Value(), Holdings[i]->CurrentAmount()->Value()) << i;
    EXPECT_GT(sxNodeIn(row, grid->TopBalance())->Value(), 0) << i;
  }
  // Three banks and the fixture's own deposit, without a bank.
  EXPECT_EQ(grid->GroupRows().size(), 4u);
}

} // namespace
