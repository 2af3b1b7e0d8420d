// The deposit-list tab on the bound grids: the review of the group's deposits, its grouping
// and set-up mode from the balance link's menu, the interest total, the holdings that leave
// the group, and the new operation started from a cell of the review.

#include "pages/sxDepositListTab.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxTreeRow.h"
#include "pages/sxCustomPages.h"
#include "pages/sxEventRelays.h"
#include "pages/sxMoneyLink.h"
#include "pages/sxToggleView.h"
#include "sxBoundGrids.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>

#include <map>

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
  // An operation of holding AHolding: money brought in (a positive sum) or taken out (a
  // negative one), or interest earned.
  TsxMoneyOperationInfo Moved(int AHolding, double ASum, TDateTime ADate, bool APlan = false) const
  {
    TsxMoneyOperationInfo info = Expense(std::abs(ASum), ADate);
    info.OperationType = ASum >= 0 ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
    info.CategoryID = Fixed(trMovementInvestments);
    info.PortfolioCategoryID = Holdings[static_cast<std::size_t>(AHolding)]->ID();
    info.CurrencyID = Holdings[static_cast<std::size_t>(AHolding)]->CurrencyID();
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.IsPlan = APlan;
    return info;
  }
  TsxMoneyOperationInfo Interest(int AHolding, double ASum, TDateTime ADate, bool APlan = false) const
  {
    TsxMoneyOperationInfo info = Moved(AHolding, ASum, ADate, APlan);
    info.OperationType = MOT::mtpIncomes;
    info.CategoryID = Fixed(trJob);
    info.AccountID = sxConstants::CapitalizationAccountID;
    return info;
  }
  // The tab active and its chart's switch on: the chart filled.
  TsxDepositListTab* OpenChart()
  {
    TsxDepositListTab* tab = Open();
    tab->SetIsTabActive(true);
    tab->Toggles()->SetActiveToggle(TsxDepositListTab::DiagramView);
    Deliver();
    return tab;
  }
  // A new deposit of the group, as the portfolio makes one: the row first, its ID and
  // currency after.
  TsxPortfolioCategoryRow* NewDeposit(const char* ATitle, int AID, int ACurrencyOf)
  {
    const TsxAppointment appointment{"DLNEW" + QByteArray::number(AID), QString::fromUtf8(ATitle)};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(
      Grids->Portfolio->GetRow(Grids->Portfolio->AddNewRow(&appointment, dynamic_cast<TsxTreeRow*>(Kind))));
    if (!row)
      return nullptr;
    row->SetID(Fixed(AID));
    row->SetCurrencyID(Holdings[static_cast<std::size_t>(ACurrencyOf)]->CurrencyID());
    Holdings.push_back(row);
    return row;
  }
  static TsxChartDataRow* Series(TsxDepositListTab* ATab, int AIndex)
  {
    return ATab->PeriodicChart()->DataRows()->GetDataRows(AIndex);
  }
  static double Fact(TsxDepositListTab* ATab, int ASeries, int AIndex)
  {
    return Series(ATab, ASeries)->FactValues()->GetValues(AIndex)->Value();
  }
  static double Plan(TsxDepositListTab* ATab, int ASeries, int AIndex)
  {
    return Series(ATab, ASeries)->PlanValues()->GetValues(AIndex)->Value();
  }
  // AHolding's own money in the main currency, as the portfolio converts its balance for the
  // header.
  double InMain(int AHolding, double ASum) const
  {
    TsxPortfolioCategoryRow* holding = Holdings[static_cast<std::size_t>(AHolding)];
    return ASum * holding->CurrentSum()->Value() / holding->CurrentAmount()->Value();
  }
  // The five deposits of March in the main currency.
  double Opened() const
  {
    return InMain(0, 1000) + InMain(1, 100) + InMain(2, 500) + InMain(3, 50) + InMain(4, 70);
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

// A bank the user collapsed in the review folds its deposits away, but they are still shown:
// leaving the set-up mode keeps the bank and its deposits.
TEST_F(DepositListTabTest, ACollapsedBankStaysWithItsDepositsWhenTheSetupModeIsTurnedOff)
{
  TsxDepositListTab* tab = Open();
  auto* gamma = dynamic_cast<TsxTreeRow*>(Review(tab, 4)->GetParentRow());
  ASSERT_NE(gamma, nullptr);
  gamma->SetCollapsed(true);
  tab->SwitchSetupModeItem()->trigger();
  ASSERT_FALSE(tab->SetupMode());
  EXPECT_TRUE(gamma->Visible());
  gamma->SetCollapsed(false);
  EXPECT_FALSE(Review(tab, 4)->IsHidden());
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

// A deposit made while the group's tab is open joins its review at once, under its bank,
// with its figures; grouped by currency it goes under its currency with the others.
TEST_F(DepositListTabTest, ADepositMadeWhileTheTabIsOpenJoinsTheReviewAtOnce)
{
  TsxDepositListTab* tab = Open();
  tab->SetSetupMode(false);
  TsxInvestReviewGrid* grid = tab->AccGrid();
  const std::size_t banks = grid->GroupRows().size();
  ASSERT_NE(NewDeposit("Дельта - Вклад 6", 210, 1), nullptr);
  ASSERT_NE(Add(Moved(static_cast<int>(Holdings.size()) - 1, 25, Date(2025, 5, 3))), nullptr);
  Deliver();
  TsxCustomRow* row = Review(tab, static_cast<int>(Holdings.size()) - 1);
  ASSERT_NE(row, nullptr) << "the new deposit is not in the review";
  EXPECT_EQ(row->Title(), QStringLiteral("Вклад 6"));
  ASSERT_NE(row->GetParentRow(), nullptr);
  EXPECT_EQ(row->GetParentRow()->Title(), QStringLiteral("Дельта"));
  EXPECT_TRUE(row->GetParentRow()->Visible());
  EXPECT_EQ(grid->GroupRows().size(), banks + 1);
  EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->BalanceFact())->Value(), 25);
  EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->BalanceFactSum())->Value(), Holdings.back()->CurrentSum()->Value());
  EXPECT_DOUBLE_EQ(sxNodeIn(row, grid->TopBalance())->Value(), 25);
  EXPECT_EQ(sxNodeIn(row, grid->Currency())->Text(), QStringLiteral("USD"));
  // Once: the review holds one row for it.
  int copies = 0;
  for (int i = 0; i < grid->RowCount(); ++i)
    copies += grid->GetRow(i) && grid->GetRow(i)->ID() == Fixed(210) ? 1 : 0;
  EXPECT_EQ(copies, 1);
  tab->GroupByCurrencyItem()->trigger();
  EXPECT_EQ(Review(tab, static_cast<int>(Holdings.size()) - 1)->GetParentRow()->Title(), QStringLiteral("USD"));
}

// A new deposit is made and then edited in its dialog, which may still drop it: it joins once
// the dialog is closed.
TEST_F(DepositListTabTest, ADepositStillInItsDialogJoinsTheReviewOnceTheDialogCloses)
{
  TsxDepositListTab* tab = Open();
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  ASSERT_NE(NewDeposit("Дельта - Вклад 6", 210, 0), nullptr);
  Deliver();
  EXPECT_EQ(tab->AccGrid()->RowByID(Fixed(210)), nullptr);
  dialog.close();
  QElapsedTimer clock;
  clock.start();
  while (!tab->AccGrid()->RowByID(Fixed(210)) && clock.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_NE(tab->AccGrid()->RowByID(Fixed(210)), nullptr);
}

// The group's chart is the tab's third view, as a single deposit's is its second.
TEST_F(DepositListTabTest, TheChartIsShownByItsOwnSwitch)
{
  TsxDepositListTab* tab = Open();
  tab->SetIsTabActive(true);
  TsxToggleView* toggles = tab->Toggles();
  ASSERT_EQ(toggles->Count(), 3);
  const std::pair<QByteArray, QWidget*> views[] = {
    {TsxDepositListTab::OpsView, tab->Operations()},
    {TsxDepositListTab::PortfolioView, tab->AccGrid()},
    {TsxDepositListTab::DiagramView, tab->DataDiagram()},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(toggles->GetItemByIndex(i)->Name(), views[i].first) << i;
    EXPECT_EQ(toggles->GetItemByIndex(i)->View(), views[i].second) << i;
  }
  EXPECT_EQ(toggles->GetItemByIndex(2)->MenuItem()->text(), QStringLiteral("диаграмма"));
  EXPECT_TRUE(tab->DataDiagram()->isHidden());
  toggles->SetActiveToggle(TsxDepositListTab::DiagramView);
  Deliver();
  EXPECT_FALSE(tab->DataDiagram()->isHidden());
  EXPECT_TRUE(tab->AccGrid()->isHidden());
  ASSERT_NE(tab->FiguresRow(), nullptr) << "the chart was not filled when its view came";
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 3), Opened());
}

// A rebuild lays the chart's grid out itself: left to the grid's next paint, the new layout
// moved and repainted the chart from inside that paint, which ended the window's painting
// under the grid's feet (the program crashed when a deposit joined a group shown as a chart).
TEST_F(DepositListTabTest, ARebuildLeavesTheChartsGridLaidOut)
{
  TsxDepositListTab* tab = OpenChart();
  ASSERT_NE(NewDeposit("Дельта - Вклад 6", 210, 0), nullptr);
  ASSERT_NE(Add(Moved(static_cast<int>(Holdings.size()) - 1, 25, Date(2025, 5, 3))), nullptr);
  Deliver();
  TsxMoneyAnalyticsGrid* grid = tab->FiguresGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(tab->RebuildCount(), 1);
  EXPECT_FALSE(grid->RowOrderChanged());
  EXPECT_FALSE(grid->ColOrderChanged());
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

// The review's own columns are laid out afresh when the periods change; the tab hears the
// change from the review's period controller and its deposits come back linked once the
// change is over.
TEST_F(DepositListTabTest, TheReviewKeepsItsFiguresWhenThePeriodsChange)
{
  TsxDepositListTab* tab = Open();
  TsxInvestReviewGrid* grid = tab->AccGrid();
  ASSERT_EQ(grid->PeriodController(), &FPeriod);
  EXPECT_EQ(tab->PeriodController(), &FPeriod);
  EXPECT_TRUE(TsxPeriodControllerEventsSubscriber::Instance()->HasSubscription(tab, &FPeriod,
                                                                               sxPeriodEvents::PeriodWidthChanged));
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

// The chart of the group: the balance ("Остаток") and the interest of all its deposits by
// period, plan and fact apart, from the deposits' opening balances.
TEST_F(DepositListTabTest, TheChartSumsTheBalanceAndTheInterestOfTheGroupsDepositsByPeriod)
{
  // Besides the five deposits of March (1,000 + 100 + 500 + 50 + 70).
  const struct
  {
    const char* Name;
    bool IsInterest;
    int Holding;
    double Sum;
    int Year, Month, Day;
    bool Plan;
  } operations[] = {
    {"opened the year before", false, 1, 400, 2024, 11, 5, false},
    {"brought in", false, 2, 2000, 2025, 2, 10, false},
    {"taken out", false, 0, -300, 2025, 6, 20, false},
    {"interest of one bank", true, 0, 12, 2025, 4, 30, false},
    {"interest of another", true, 3, 3, 2025, 4, 30, false},
    {"interest in June", true, 4, 7, 2025, 6, 30, false},
    {"planned", false, 1, 250, 2025, 9, 1, true},
    {"planned interest", true, 2, 20, 2025, 9, 30, true},
  };
  // The group counts in the main currency: a deposit in dollars or euros at today's rate; its
  // interest, income of its day, at the rate it was booked at (each interest here is booked at
  // 1 in the main currency), as the header counts it.
  std::map<int, double> balance = {{3, Opened()}};
  std::map<int, double> interest;
  std::map<int, double> balancePlan;
  std::map<int, double> interestPlan;
  for (const auto& o : operations) {
    const TDateTime date = Date(o.Year, o.Month, o.Day);
    ASSERT_NE(Grids->Add(o.IsInterest ? Interest(o.Holding, o.Sum, date, o.Plan) : Moved(o.Holding, o.Sum, date, o.Plan)),
              nullptr)
      << o.Name;
    if (o.Year != 2025)
      continue;
    const int month = o.Month;
    const double sum = InMain(o.Holding, o.Sum);
    (o.Plan ? balancePlan : balance)[month] += sum;
    if (o.IsInterest)
      (o.Plan ? interestPlan : interest)[month] += o.Sum;
  }
  // Dollars brought in at the rate of their day (700 roubles for 10): the group counts the
  // dollars, at today's rate.
  TsxMoneyOperationInfo dollars = Moved(1, 10, Date(2025, 7, 7));
  dollars.Sum = 700;
  ASSERT_NE(Grids->Add(dollars), nullptr);
  balance[7] += InMain(1, 10);
  TsxDepositListTab* tab = OpenChart();
  ASSERT_NE(tab->PeriodicChart(), nullptr);
  ASSERT_NE(tab->FiguresRow(), nullptr);
  ASSERT_EQ(tab->PeriodicChart()->DataRows()->Count(), 2);
  EXPECT_EQ(Series(tab, 0)->GraphType(), TsxGraphType::gphAreaGraph);
  EXPECT_EQ(Series(tab, 0)->RowName(), QStringLiteral("Остаток"));
  EXPECT_EQ(Series(tab, 1)->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_EQ(Series(tab, 1)->RowAppointment(), QByteArray("DEPOSIT:INTEREST"));
  // Both series of the balance start at the group's opening balance.
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 0), InMain(1, 400));
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 0), 0);
  const auto at = [](const std::map<int, double>& AValues, int AMonth) {
    const auto found = AValues.find(AMonth);
    return found == AValues.end() ? 0.0 : found->second;
  };
  // Each month shows the group's balance at its end: the opening balance and every movement
  // up to it; the interest bars the month's interest.
  double rests = Fact(tab, 0, 0);
  double restsPlan = Plan(tab, 0, 0);
  std::map<int, double> restsAt;
  for (int month = 1; month <= 12; ++month) {
    rests += at(balance, month);
    restsPlan += at(balancePlan, month);
    restsAt[month] = rests;
    EXPECT_DOUBLE_EQ(Fact(tab, 0, month), rests) << month;
    EXPECT_DOUBLE_EQ(Fact(tab, 1, month), at(interest, month)) << month;
    EXPECT_DOUBLE_EQ(Plan(tab, 0, month), restsPlan) << month;
    EXPECT_DOUBLE_EQ(Plan(tab, 1, month), at(interestPlan, month)) << month;
  }
  EXPECT_DOUBLE_EQ(restsAt[12],
                   InMain(1, 400) + Opened() + 2000 - 300 + InMain(1, 10) + 12 + InMain(3, 3) + InMain(4, 7));
  // The grid beside the chart shows the year's totals and no averages.
  TsxMoneyAnalyticsGrid* grid = tab->FiguresGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->Columns()->YearTotals()->Visible());
  EXPECT_FALSE(grid->AvgColFact()->Visible());
  EXPECT_DOUBLE_EQ(sxNodeIn(tab->InterestRow(), grid->Columns()->YearTotals())->Value(), 12 + 3 + 7);
  // The header's interest total is the grid's.
  EXPECT_DOUBLE_EQ(tab->IncomeTotalLabel()->FactValue(), 12 + 3 + 7);
  // The year ends where the header stands: the group's balance in the main currency.
  EXPECT_DOUBLE_EQ(sxNodeIn(tab->FiguresRow(), grid->Columns()->YearTotals())->Value(), restsAt[12]);
  EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), restsAt[12]);
  // The rows that convert the dollar and euro deposits stay out of sight: the grid shows its
  // header and the group's three rows.
  int shown = 0;
  for (int i = 0; i < grid->RowCount(); ++i)
    if (grid->GetRow(i)->Visible())
      ++shown;
  EXPECT_EQ(shown, 4);

  // Unticking the interest row switches the bars off; ticking it, on.
  tab->RowExcludedFromDiagram(grid, tab->InterestRow()->GetIndex());
  EXPECT_FALSE(Series(tab, 1)->Enabled());
  EXPECT_TRUE(Series(tab, 0)->Enabled());
  tab->RowIncludedToDiagram(grid, tab->InterestRow()->GetIndex());
  EXPECT_TRUE(Series(tab, 1)->Enabled());

  // A new payment of interest reaches the chart.
  const TsxMoneyOperationInfo late = Interest(2, 40, Date(2025, 8, 31));
  ASSERT_NE(Add(late), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 8), 40);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 7), restsAt[7]);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), restsAt[8] + 40);
  EXPECT_DOUBLE_EQ(sxNodeIn(tab->FiguresRow(), grid->Columns()->YearTotals())->Value(), restsAt[12] + 40);

  // A payment deleted leaves the chart too.
  Grids->Delete(late.OperationID);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 8), 0);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 8), restsAt[8]);
}

// A new rate of the dollar (typed in the portfolio or downloaded) moves the group's rows, year
// column and chart with the header at once: every figure is what a tab opened afresh shows.
TEST_F(DepositListTabTest, ANewRateOfADepositsCurrencyMovesTheChartWithTheHeader)
{
  ASSERT_NE(Grids->Add(Moved(1, 30, Date(2025, 5, 12))), nullptr);
  ASSERT_NE(Grids->Add(Interest(4, 2, Date(2025, 6, 30))), nullptr);
  // The dollar deposits and their rate in the portfolio.
  std::vector<TsxCustomNode*> rates;
  for (int holding : {1, 4})
    rates.push_back(Holdings[static_cast<std::size_t>(holding)]->Rate());
  ASSERT_NE(rates[0], nullptr);
  ASSERT_NE(rates[1], nullptr);
  const double oldRate = rates[0]->Value();
  ASSERT_GT(oldRate, 0);
  TsxDepositListTab* tab = OpenChart();
  ASSERT_NE(tab->FiguresRow(), nullptr);
  TsxMoneyAnalyticsGrid* grid = tab->FiguresGrid();
  const int periods = grid->Columns()->PeriodCount();
  const double before = tab->BalanceLabel()->FactValue();
  ASSERT_DOUBLE_EQ(Fact(tab, 0, periods), before);
  // A recalculation that leaves the rates as they were fills nothing again.
  const int rebuilds = tab->RebuildCount();
  Grids->Portfolio->FullRecalc();
  for (TsxCustomNode* rate : rates)
    rate->SetValue(oldRate);
  Deliver();
  EXPECT_EQ(tab->RebuildCount(), rebuilds);

  // The rate changes as the portfolio writes a typed or downloaded one: into every row in
  // that currency.
  for (TsxCustomNode* rate : rates)
    rate->SetValue(oldRate * 1.5);
  Deliver();
  const double header = tab->BalanceLabel()->FactValue();
  ASSERT_NE(header, before);
  EXPECT_DOUBLE_EQ(sxNodeIn(tab->FiguresRow(), grid->Columns()->YearTotals())->Value(), header);
  EXPECT_DOUBLE_EQ(tab->FiguresRow()->GetNode(grid->Columns()->PeriodFactCol(periods))->Value(), header);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, periods), header);

  // A tab opened now shows the same figures everywhere.
  struct TsxFigures
  {
    std::vector<double> Chart;
    std::vector<double> Rows;
  };
  const auto figures = [](TsxDepositListTab* ATab) {
    TsxFigures result;
    TsxMoneyAnalyticsGrid* g = ATab->FiguresGrid();
    for (int series = 0; series < 2; ++series)
      for (int i = 0; i <= g->Columns()->PeriodCount(); ++i)
        result.Chart.push_back(Fact(ATab, series, i));
    for (TsxMoneyCategoryRow* row : {ATab->FiguresRow(), ATab->InterestRow()}) {
      for (int i = 1; i <= g->Columns()->PeriodCount(); ++i)
        result.Rows.push_back(row->GetNode(g->Columns()->PeriodFactCol(i))->Value());
      result.Rows.push_back(sxNodeIn(row, g->Columns()->YearTotals())->Value());
    }
    return result;
  };
  const TsxFigures shown = figures(tab);
  TsxDepositListTab* fresh = OpenChart();
  ASSERT_NE(fresh->FiguresRow(), nullptr);
  const TsxFigures opened = figures(fresh);
  EXPECT_EQ(shown.Chart, opened.Chart);
  EXPECT_EQ(shown.Rows, opened.Rows);
}

// Interest paid to an account shows among the group's interest but leaves its balance: only
// the interest kept in a deposit adds to it, as in the portfolio's balance of each deposit.
// Fees paid out of a deposit (booked on it without an account or on its own interest, or a
// commission on money taken out of it) lower the group's balance as they lower that deposit's;
// one paid from cash leaves it whole.
TEST_F(DepositListTabTest, TheGroupsBalanceCountsOnlyTheInterestKeptInItsDeposits)
{
  const auto fee = [this](int AHolding, double ASum, TDateTime ADate, const QUuid& AAccount) {
    TsxMoneyOperationInfo info = Expense(ASum, ADate);
    info.AccountID = AAccount;
    info.PortfolioCategoryID = Holdings[static_cast<std::size_t>(AHolding)]->ID();
    info.CurrencyID = Holdings[static_cast<std::size_t>(AHolding)]->CurrencyID();
    return info;
  };
  const auto commission = [this](int AHolding, double ASum, double ACommission, TDateTime ADate) {
    TsxMoneyOperationInfo info = Moved(AHolding, ASum, ADate);
    info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    info.CommissCurrencySum = ACommission;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    return info;
  };
  struct TsxChange
  {
    TsxMoneyOperationInfo Info;
    int Month; // the month whose end it first counts at
    double Change;
  };
  const struct
  {
    const char* Name;
    std::vector<TsxChange> Fees;
  } cases[] = {
    {"no fees", {}},
    {"fees booked on two deposits", {{fee(0, 12, Date(2025, 6, 3), QUuid()), 6, -12}, {fee(2, 7, Date(2025, 10, 9), QUuid()), 10, -7}}},
    {"a fee paid out of the interest kept",
     {{fee(0, 4, Date(2025, 4, 30), sxConstants::CapitalizationAccountID), 4, -4}}},
    {"a fee paid from cash", {{fee(2, 9, Date(2025, 7, 1), Fixed(trCash)), 7, 0}}},
    {"a commission on money taken out", {{commission(2, -100, 3, Date(2025, 8, 12)), 8, -100 - 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    FParent = std::make_unique<QWidget>();
    Holdings.clear();
    SetUp();
    const TsxMoneyOperationInfo kept = Interest(0, 30, Date(2025, 4, 30));
    TsxMoneyOperationInfo paid = Interest(2, 500, Date(2025, 5, 31));
    paid.AccountID = Fixed(trCash);
    TsxMoneyOperationInfo paidPlan = Interest(2, 60, Date(2025, 9, 30), true);
    paidPlan.AccountID = Fixed(trCash);
    for (const TsxMoneyOperationInfo& info : {kept, paid, paidPlan})
      ASSERT_NE(Add(info), nullptr);
    for (const TsxChange& change : c.Fees)
      ASSERT_NE(Add(change.Info), nullptr);
    const auto feesUntil = [&c](int AMonth) {
      double result = 0;
      for (const TsxChange& change : c.Fees)
        if (change.Month <= AMonth)
          result += change.Change;
      return result;
    };
    TsxDepositListTab* tab = OpenChart();
    TsxMoneyAnalyticsGrid* grid = tab->FiguresGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tab->FiguresRow(), nullptr);
    ASSERT_EQ(tab->PeriodicChart()->DataRows()->Count(), 2);
    const double opened = Opened();
    const TsxPortfolioControlGridColumns* folio = Grids->Portfolio->PortfolioColumns();
    const double planOpening = Plan(tab, 0, 0);
    for (int month = 1; month <= 12; ++month) {
      const double expected = (month >= 3 ? opened : 0) + (month >= 4 ? 30 : 0) + feesUntil(month);
      EXPECT_DOUBLE_EQ(Fact(tab, 0, month), expected) << month;
      EXPECT_DOUBLE_EQ(tab->FiguresRow()->GetNode(grid->Columns()->PeriodFactCol(month))->Value(), expected) << month;
      EXPECT_DOUBLE_EQ(Plan(tab, 0, month), planOpening) << month;
      // The sum of the portfolio's balances of the deposits at the month's end, in the main
      // currency.
      double folioSum = 0;
      for (std::size_t i = 0; i < Holdings.size(); ++i)
        folioSum += InMain(static_cast<int>(i), Holdings[i]->GetNode(folio->PeriodFactCol(month))->Value());
      EXPECT_DOUBLE_EQ(folioSum, expected) << month;
    }
    const double yearEnd = opened + 30 + feesUntil(12);
    EXPECT_DOUBLE_EQ(sxNodeIn(tab->FiguresRow(), grid->Columns()->YearTotals())->Value(), yearEnd);
    EXPECT_DOUBLE_EQ(sxNodeIn(tab->FiguresRow(), grid->Columns()->YearTotalsPlan())->Value(), planOpening);
    // The group's tab reads what its header reads.
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), yearEnd);
    // Every payment shows under "Проценты".
    EXPECT_DOUBLE_EQ(Fact(tab, 1, 4), 30);
    EXPECT_DOUBLE_EQ(Fact(tab, 1, 5), 500);
    EXPECT_DOUBLE_EQ(Plan(tab, 1, 9), 60);
    EXPECT_DOUBLE_EQ(sxNodeIn(tab->InterestRow(), grid->Columns()->YearTotals())->Value(), 530);
  }
}

TEST_F(DepositListTabTest, ADepositThatLeavesOrJoinsTheGroupLeavesOrJoinsTheChart)
{
  ASSERT_NE(Add(Interest(4, 9, Date(2025, 5, 31))), nullptr);
  TsxDepositListTab* tab = OpenChart();
  const double opened = Opened();
  const double fifth = InMain(4, 70);
  ASSERT_DOUBLE_EQ(Fact(tab, 0, 3), opened);
  // The interest at the rate it was booked at; the balance takes it at today's.
  ASSERT_DOUBLE_EQ(Fact(tab, 1, 5), 9);
  ASSERT_DOUBLE_EQ(Fact(tab, 0, 5), opened + InMain(4, 9));
  // The deposit of 70 and its interest leave.
  Grids->Portfolio->DeleteRow(Grids->Portfolio->RowIndexOf(Holdings[4]));
  Holdings.pop_back();
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 3), opened - fifth);
  EXPECT_DOUBLE_EQ(Fact(tab, 1, 5), 0);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 5), opened - fifth);

  // A new deposit of the group, with 25 brought in in May.
  ASSERT_NE(NewDeposit("Дельта - Вклад 6", 210, 0), nullptr);
  ASSERT_NE(Add(Moved(static_cast<int>(Holdings.size()) - 1, 25, Date(2025, 5, 3))), nullptr);
  Deliver();
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 5), opened - fifth + 25);
  EXPECT_DOUBLE_EQ(Fact(tab, 0, 3), opened - fifth);
}

} // namespace

// The header's second figure (the balance the plans make) is in the main currency as the first:
// money carried in from an earlier year counts there at each deposit's rate, not in the units
// of its own currency ("625 USD / 50 000 USD" for 50 000 roubles at 0,0125).
TEST_F(DepositListTabTest, TheHeadersPlannedBalanceCountsMoneyCarriedInInTheMainCurrency)
{
  // Brought in the year before the one shown, in roubles, dollars and euros; no plans.
  for (const auto& [holding, sum] : std::vector<std::pair<int, double>>{{0, 50000}, {1, 400}, {3, 250}})
    ASSERT_NE(Grids->Add(Moved(holding, sum, Date(2024, 6, 1))), nullptr);
  TsxDepositListTab* tab = OpenChart();
  auto* group = dynamic_cast<TsxPortfolioCategoryRow*>(Kind);
  ASSERT_NE(group, nullptr);
  const double carriedIn = InMain(0, 50000) + InMain(1, 400) + InMain(3, 250);
  ASSERT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), carriedIn + Opened());
  // Without plans of the year shown, the planned balance is what was carried in.
  EXPECT_DOUBLE_EQ(tab->BalanceLabel()->PlanValue(), carriedIn);
}
