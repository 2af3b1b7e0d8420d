// The account tab on the bound grids: the currency choice of the balance link's menu, the
// Gantt grid fed by the tab's operations through the binder, the chart's pairs of points
// per day with movements, the bar hints, and a random sequence after which the grid kept
// step by step equals the grid the tab builds afresh.

#include "pages/sxAccountTab.h"

#include "charts/sxChartAxis.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustomDiagram.h"
#include "core/sxDateRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxGanttGrid.h"
#include "sxBoundGrids.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>

#include <map>

namespace {

using namespace sxBindingTest;
using G = TsxGanttGridColumn;
using ACR = TsxAccountingCurrency;

// Fixture: a hidden parent widget holds bound grids, whose Operations and Portfolio feed the tab,
// and a page control. Tabs are opened on these the way the money pages open them.
class AccountTabTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // Every date in these tests lies in 2024, the period set here.
    FPeriod.SetCurrentPeriodValue(2024);
    Grids = std::make_unique<TsxBoundGrids>(FParent.get(), &FPeriod, &FPlans);
    // The page control is a child of FParent, but TearDown deletes it explicitly before anything
    // else.
    Pages = new TsxCustomPages(FParent.get());
  }
  void TearDown() override
  {
    // The pages, whose tabs were bound to Grids->Operations, go before the grids. The bind
    // manager, portfolio linker and event relays are then reset, so the state they keep does not
    // carry into the next test.
    delete Pages;
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }

  // Returns nullptr when the test row is not a money category row.
  TsxMoneyCategoryRow* Account(TsxTestRow AID) const
  {
    return dynamic_cast<TsxMoneyCategoryRow*>(Grids->Row(AID));
  }
  TsxAccountTab* Open(TsxTestRow AID)
  {
    // As the money pages open it (TsxAccountTab::OpenTab).
    TsxMoneyCategoryRow* row = Account(AID);
    // The factory returns the base type. The static_cast relies on TabClass producing a
    // TsxAccountTab.
    auto* tab = static_cast<TsxAccountTab*>(TsxAccountTab::TabClass()(Pages, Grids->Operations, row));
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    // Binding and filter are set between BeginLoading and EndLoading, so the operations list takes
    // them in as one load.
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Grids->Operations);
    tab->Binded();
    tab->SetupFilter(TsxAccountTab::FilterClass(), TsxAccountTab::FilterConditions(row));
    tab->Operations()->EndLoading();
    // Runs the events the binding queued, so the tab is filled before a test reads it.
    Deliver();
    return tab;
  }
  static void Show(TsxCustomSmartTab* ATab)
  {
    // Switches the tab to its diagram view, as a user would: the tab is made active and the
    // diagram toggle is turned on.
    ATab->SetIsTabActive(true);
    ATab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    Deliver();
  }
  static void Deliver()
  {
    // Fifty rounds let events that were posted while earlier events were handled run too.
    for (int i = 0; i < 50; ++i)
      QCoreApplication::processEvents();
  }
  TsxMoneyOperationInfo Income(double ASum, TDateTime ADate, TsxTestRow AAccount = trCash) const
  {
    TsxMoneyOperationInfo info;
    // A fresh id for each call, so every operation is distinct even with equal sums and dates.
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Fixed(trJob);
    info.AccountID = Fixed(AAccount);
    info.OperationType = MOT::mtpIncomes;
    info.OperationDate = ADate;
    // All four sums equal ASum, so whichever one a column reads, the figure is the same.
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    return info;
  }
  TsxMoneyOperationInfo Expense(double ASum, TDateTime ADate, TsxTestRow AAccount = trCash) const
  {
    // Same id, date, account and sums as the income; only the category and type differ.
    TsxMoneyOperationInfo info = Income(ASum, ADate, AAccount);
    info.CategoryID = Fixed(trFood);
    info.OperationType = MOT::mtpExpenses;
    return info;
  }
  TsxCustomNode* PortfolioNode(TsxTestRow AID, TsxVisualCol* (PCols::*AColumn)() const) const
  {
    // AColumn picks one of the portfolio's column getters, for example &PCols::Rate. The node
    // returned is the account row's cell in that column.
    return Grids->Portfolio->NodeIn(Account(AID), (Grids->Portfolio->PortfolioColumns()->*AColumn)());
  }
  static double GanttAt(TsxAccountTab* ATab, G AColumn, TDateTime ADate)
  {
    TsxGanttGrid* grid = ATab->GanttGrid();
    // DateRowIndex maps the date to the Gantt grid's row.
    TsxCustomNode* node = grid ? grid->ValueAt(AColumn, grid->DateRowIndex(ADate)) : nullptr;
    EXPECT_NE(node, nullptr);
    // NAN for a missing node fails the caller's comparison, after the EXPECT above has recorded
    // why.
    return node ? node->Value() : NAN;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxBoundGrids> Grids;
  TsxCustomPages* Pages = nullptr;
};

// --- the currency choice ----------------------------------------------------------------------

TEST_F(AccountTabTest, ARoubleAccountOpensInTheMainCurrencyAndSwitchingChangesNoValue)
{
  // An income on the rouble cash account.
  Grids->Add(Income(300, Date(2024, 2, 1)));
  TsxAccountTab* tab = Open(trCash);
  // The main currency item is checked and the account item is not: the two act as a single choice.
  EXPECT_EQ(tab->AccCurrency(), ACR::acrMainCurrency);
  ASSERT_NE(tab->SwitchToMainCurrencyItem(), nullptr);
  EXPECT_TRUE(tab->SwitchToMainCurrencyItem()->isChecked());
  EXPECT_FALSE(tab->SwitchToAccountCurrencyItem()->isChecked());
  const double before = tab->BalanceLabel()->FactValue();
  tab->SwitchToAccountCurrencyItem()->trigger();
  EXPECT_EQ(tab->AccCurrency(), ACR::acrAccountCurrency);
  EXPECT_TRUE(tab->SwitchToAccountCurrencyItem()->isChecked());
  // The cash account's currency is the main one, so the balance does not change.
  EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), before);
}

TEST_F(AccountTabTest, AForeignAccountOpensInItsCurrencyAndTheMainCurrencyAppliesItsRate)
{
  const TsxCurrency* usd = sxConstants::GlobalCurrencyList().GetCurrency("USD");
  ASSERT_NE(usd, nullptr);
  // With a zero rate, the main-currency balance equals the account's own balance (factor 1)
  // instead of dropping to zero.
  const struct
  {
    const char* Name;
    double Rate;
    double Factor;
  } cases[] = {{"rate 90", 90, 90}, {"zero rate", 0, 1}};
  for (const auto& c : cases) {
    // Each case adds another income and opens another tab on the same account, so own is compared
    // only within its own case.
    Account(trBank)->SetCurrencyID(usd->ID());
    Grids->Add(Income(100, Date(2024, 2, 1), trBank));
    TsxAccountTab* tab = Open(trBank);
    // The rate is set after the tab has opened, so the balance must follow a change made in the
    // portfolio.
    PortfolioNode(trBank, &PCols::Rate)->SetValue(c.Rate);
    EXPECT_EQ(tab->AccCurrency(), ACR::acrAccountCurrency) << c.Name;
    EXPECT_TRUE(tab->SwitchToAccountCurrencyItem()->isChecked()) << c.Name;
    EXPECT_EQ(tab->BalanceLabel()->CurrencyCode(), QByteArray("USD")) << c.Name;
    const double own = tab->BalanceLabel()->FactValue();
    EXPECT_NE(own, 0) << c.Name;
    tab->SwitchToMainCurrencyItem()->trigger();
    EXPECT_TRUE(tab->SwitchToMainCurrencyItem()->isChecked()) << c.Name;
    EXPECT_EQ(tab->BalanceLabel()->CurrencyCode(), QByteArray("RUB")) << c.Name;
    // At rate 90, the rouble balance is 90 times the dollar balance.
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), own * c.Factor) << c.Name;
    // The same item again changes nothing.
    tab->SwitchToMainCurrencyItem()->trigger();
    EXPECT_DOUBLE_EQ(tab->BalanceLabel()->FactValue(), own * c.Factor) << c.Name;
  }
}

// Every figure of a foreign account's list follows the currency shown: the operations, the
// plans (rows that hold their facts) and the months' totals, whichever way the plans show and
// however often the currency is switched. The figures expected are folded from the operations
// by hand.
TEST_F(AccountTabTest, EveryFigureOfTheListFollowsTheCurrencyShown)
{
  const TsxCurrency* usd = sxConstants::GlobalCurrencyList().GetCurrency("USD");
  ASSERT_NE(usd, nullptr);
  constexpr double Rate = 90;
  Account(trBank)->SetCurrencyID(usd->ID());
  // Model of what each row must show: Shown is AccSum, with expenses negated.
  struct TsxModelOperation
  {
    TsxMoneyOperationInfo Info;
    double Shown; // in the account's currency, signed as the account sees it
  };
  std::vector<TsxModelOperation> model;
  const auto add = [&](TsxMoneyOperationInfo AInfo, bool APlan) {
    AInfo.CurrencyID = usd->ID();
    AInfo.CurrencyRate = Rate;
    AInfo.AccRate = 1;
    AInfo.IsPlan = APlan;
    Grids->Add(AInfo);
    model.push_back({AInfo, AInfo.OperationType == MOT::mtpExpenses ? -AInfo.AccSum : AInfo.AccSum});
  };
  // February: plan -50, facts 100 - 10 = 90. March: plan +30, fact -4. In the main currency each
  // is times 90, so February's facts become 8100.
  add(Expense(50, Date(2024, 2, 20), trBank), true);
  add(Expense(10, Date(2024, 2, 10), trBank), false);
  add(Income(100, Date(2024, 2, 1), trBank), false);
  add(Income(30, Date(2024, 3, 31), trBank), true);
  add(Expense(4, Date(2024, 3, 2), trBank), false);
  TsxAccountTab* tab = Open(trBank);
  PortfolioNode(trBank, &PCols::Rate)->SetValue(Rate);
  TsxFilteredMoneyOperations* grid = tab->Operations();
  using C = TsxMoneyOperationsColumn;

  const struct
  {
    const char* Name;
    bool Main;
    bool ShowPlan;
  } steps[] = {
    {"the account's currency", false, true},    {"the main currency", true, true},
    {"back to the account's", false, true},      {"the main currency, plans hidden", true, false},
    {"the account's, plans hidden", false, false}, {"the main currency, plans shown again", true, true},
  };
  for (const auto& step : steps) {
    // The plan setting changes before the currency switch, and Deliver lets both take effect
    // before anything is read.
    FPlans.SetShowPlan(step.ShowPlan);
    (step.Main ? tab->SwitchToMainCurrencyItem() : tab->SwitchToAccountCurrencyItem())->trigger();
    Deliver();
    const double factor = step.Main ? Rate : 1;
    // Rebuilt from the model at every step, so each step's expectation does not depend on the one
    // before.
    std::map<int, std::pair<double, double>> months; // month: plans, facts
    for (const TsxModelOperation& op : model) {
      int year = 0, month = 0, day = 0;
      // The month decoded from the date keys the totals: plans add to the first sum, facts to the
      // second.
      TsxDateRoutines::TryDecodeDate(op.Info.OperationDate, year, month, day);
      (op.Info.IsPlan ? months[month].first : months[month].second) += op.Shown * factor;
      TsxMoneyOperationRow* row = nullptr;
      // The operation's row is found by id among all rows. Group rows fail the cast and are passed
      // over.
      for (int r = 0; r < grid->RowCount() && !row; ++r)
        if (auto* candidate = dynamic_cast<TsxMoneyOperationRow*>(grid->GetRow(r));
            candidate && candidate->OperationID() == op.Info.OperationID)
          row = candidate;
      ASSERT_NE(row, nullptr) << step.Name;
      // Plans are read from the plan column and facts from the fact column.
      EXPECT_DOUBLE_EQ(grid->OperationNode(row, op.Info.IsPlan ? C::CurPlanSumms : C::CurFactSumms)->Value(),
                       op.Shown * factor)
        << step.Name << ": " << row->Title().toStdString() << " of " << day << '.' << month;
    }
    for (const auto& [month, sums] : months) {
      // PeriodGroupRows is indexed by month minus one, so 0 is January.
      TsxMoneyOperationRow* period = grid->PeriodGroupRows()[static_cast<std::size_t>(month - 1)];
      EXPECT_DOUBLE_EQ(grid->OperationNode(period, C::CurPlanSumms)->Value(), sums.first)
        << step.Name << ": the plans of month " << month;
      EXPECT_DOUBLE_EQ(grid->OperationNode(period, C::CurFactSumms)->Value(), sums.second)
        << step.Name << ": the facts of month " << month;
    }
  }
}

// A cheque's head row "Чек" shows the cheque's sum, signed as its purchases are, in the
// account's currency and in the main one; the month's total counts the purchases once.
TEST_F(AccountTabTest, AChequesRowShowsTheChequesSumAndTheMonthCountsItsPurchasesOnce)
{
  using C = TsxMoneyOperationsColumn;
  // All rates are 1, so the shown column and the main-currency column hold the same figures.
  const auto expense = [this](double ASum, TDateTime ADate) {
    TsxMoneyOperationInfo info = Expense(ASum, ADate);
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    return info;
  };
  TsxMoneyOperationInfo head = expense(300, Date(2024, 5, 10));
  // The head's ChequeID is its own id; the purchases point at it.
  head.ChequeID = head.OperationID;
  const TsxMoneyOperationInfo other = expense(45, Date(2024, 5, 2));
  ASSERT_NE(Grids->Add(head), nullptr);
  std::vector<TsxMoneyOperationInfo> items;
  // The purchases, 120 + 180, make exactly the head's 300.
  for (const double sum : {120.0, 180.0}) {
    TsxMoneyOperationInfo item = expense(sum, head.OperationDate);
    item.ChequeID = head.OperationID;
    ASSERT_NE(Grids->Add(item), nullptr);
    items.push_back(item);
  }
  ASSERT_NE(Grids->Add(other), nullptr);
  TsxAccountTab* tab = Open(trCash);
  TsxFilteredMoneyOperations* grid = tab->Operations();
  const auto rowOf = [&](const QUuid& AID) -> TsxMoneyOperationRow* {
    for (int r = 0; r < grid->RowCount(); ++r)
      if (auto* row = dynamic_cast<TsxMoneyOperationRow*>(grid->GetRow(r)); row && row->OperationID() == AID)
        return row;
    return nullptr;
  };
  // The account currency is checked first, then the main one.
  for (QAction* currency : {tab->SwitchToAccountCurrencyItem(), tab->SwitchToMainCurrencyItem()}) {
    currency->trigger();
    Deliver();
    SCOPED_TRACE(currency->text().toStdString());
    TsxMoneyOperationRow* row = rowOf(head.OperationID);
    ASSERT_NE(row, nullptr);
    // Index 4 is May, the month of the cheque and of the 45 expense.
    TsxMoneyOperationRow* period = grid->PeriodGroupRows()[4];
    for (const C col : {C::CurFactSumms, C::CurFactSummsMainCur}) {
      SCOPED_TRACE(col == C::CurFactSumms ? "the shown column" : "the main currency column");
      EXPECT_DOUBLE_EQ(grid->OperationNode(row, col)->Value(), -300);
      EXPECT_DOUBLE_EQ(grid->OperationNode(rowOf(items[0].OperationID), col)->Value(), -120);
    }
    // -345 is the purchases 120 and 180 plus the 45. The head's 300 is not added again.
    EXPECT_DOUBLE_EQ(grid->OperationNode(period, C::CurFactSumms)->Value(), -300 - 45);
    // The head row's cell also shows text, not only a value.
    EXPECT_FALSE(grid->OperationNode(row, C::CurFactSumms)->Text().isEmpty());
  }
  // The cheque edited to another sum shows the new one; the month still counts the purchases.
  head.Sum = head.AccSum = head.CurrencySum = head.TransferSum = 350;
  // The head is now 350 while its purchases still sum to 300. The head row shows -350, but the
  // month stays at -345.
  Grids->Edit(head);
  Deliver();
  EXPECT_DOUBLE_EQ(grid->OperationNode(rowOf(head.OperationID), C::CurFactSumms)->Value(), -350);
  EXPECT_DOUBLE_EQ(grid->OperationNode(grid->PeriodGroupRows()[4], C::CurFactSumms)->Value(), -300 - 45);
}

TEST_F(AccountTabTest, TheMenuOffersBothCurrenciesAndThePortfolio)
{
  TsxAccountTab* tab = Open(trCash);
  TsxCustomCategoryTab* shown = nullptr;
  tab->OnShowAtControlBoard = [&](TsxCustomCategoryTab* ASender) { shown = ASender; };
  QMenu* menu = tab->BalancePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(tab->BalanceLabel()->PopupMenu(), menu);
  const QList<QAction*> items = menu->actions();
  // Exactly four entries: the two currency choices, a separator at index 2, and the portfolio
  // entry.
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), QStringLiteral("В основной валюте"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("В валюте счета"));
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Показать в портфеле"));
  // The portfolio entry raises OnShowAtControlBoard with the tab itself as the sender.
  items[3]->trigger();
  EXPECT_EQ(shown, tab);
}

TEST_F(AccountTabTest, TheAmountsOfTheListShowASignBeforePositiveValues)
{
  TsxAccountTab* tab = Open(trCash);
  TsxMoneyOperationsGridColumns* cols = tab->Operations()->Columns();
  // Positive amounts in the current-currency fact column are shown with a plus sign.
  EXPECT_TRUE(cols->CurFactSumms()->NodesValueDisplayOptions().Contains(
    TsxDecimalValueDisplayOption::ndoShowPositiveSign));
  EXPECT_TRUE(cols->CurFactSumms()->Visible());
  // The list shows the current-currency fact column in place of the plain fact column.
  EXPECT_FALSE(cols->FactSumms()->Visible());
}

// The amount's header takes the currency shown ("Факт, сумма RUB"): the column is wide enough
// for it, at the font the list paints its header with, in either currency.
TEST_F(AccountTabTest, TheAmountsHeaderWithItsCurrencyShowsWhole)
{
  Account(trBank)->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID());
  TsxAccountTab* tab = Open(trBank);
  TsxFilteredMoneyOperations* grid = tab->Operations();
  TsxVisualCol* fact = grid->Columns()->CurFactSumms();
  for (const bool main : {false, true}) {
    (main ? tab->SwitchToMainCurrencyItem() : tab->SwitchToAccountCurrencyItem())->trigger();
    // Row 0 of the grid is the header row.
    const QString header = grid->GetGridNode(fact->GetIndex(), 0)->Text();
    EXPECT_EQ(header, main ? QStringLiteral("Факт, сумма RUB") : QStringLiteral("Факт, сумма USD"));
    QFont font(grid->font().family());
    font.setPointSize(8);
    // Column positions are refreshed, so the inner rect takes in the header text the switch has
    // just set.
    grid->UpdateColPositions();
    // The usable width is the node's inner rect minus the horizontal padding on both sides.
    const int area = grid->GetNodeInnerRect(fact->GetIndex(), 0).width() - 2 * grid->NodeInnerOffsetX();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(header), area)
      << header.toStdString() << " at the width " << fact->Width();
  }
}

// --- the chart -----------------------------------------------------------------------------------

TEST_F(AccountTabTest, TheFirstOperationAddsTwoPointsToEachAxisAndRebuildsTheChart)
{
  TsxAccountTab* tab = Open(trCash);
  Show(tab);
  TsxGanttChart* chart = tab->GanttChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(tab->GanttGrid(), nullptr);
  EXPECT_EQ(chart->DataRows()->Count(), GanttDataRowCount);
  // An account with no operations gives an empty X axis.
  EXPECT_EQ(chart->AxisX()->Points()->Count(), 0);
  const int rebuilds = tab->RebuildCount();
  // A single expense, on 3 March 2024.
  Grids->Add(Expense(20, Date(2024, 3, 3)));
  Deliver();
  // A single day with movements adds a pair of points to each axis.
  EXPECT_EQ(chart->AxisX()->Points()->Count(), 2);
  EXPECT_EQ(chart->AxisY()->Points()->Count(), 2);
  EXPECT_EQ(chart->AxisX()->Points()->GetPoints(0)->Value(), 63);
  EXPECT_GT(tab->RebuildCount(), rebuilds);
  EXPECT_DOUBLE_EQ(GanttAt(tab, G::Expenses, Date(2024, 3, 3)), 20);
  // The first fact value of the expense bar row carries the same 20.
  EXPECT_DOUBLE_EQ(
    chart->GetGanttRow(TsxAccountGanttDataRow::_idxdr_Expenses)->FactValues()->GetValues(0)->Value(), 20);
}

TEST_F(AccountTabTest, TheHintOfABarTellsTheBalanceBeforeAndAfterIt)
{
  // An opening balance of 100, set in the portfolio.
  PortfolioNode(trCash, &PCols::Incoming_Rests)->SetValue(100);
  Grids->Add(Income(50, Date(2024, 3, 3)));
  Grids->Add(Expense(20, Date(2024, 3, 3)));
  TsxAccountTab* tab = Open(trCash);
  Show(tab);
  EXPECT_DOUBLE_EQ(GanttAt(tab, G::RestsBefore, Date(2024, 3, 3)), 100);
  // 100 + 50 - 20 = 130 after the day, and the next day starts from 130.
  EXPECT_DOUBLE_EQ(GanttAt(tab, G::RestsAfter, Date(2024, 3, 3)), 130);
  EXPECT_DOUBLE_EQ(GanttAt(tab, G::RestsBefore, Date(2024, 3, 4)), 130);
  ASSERT_EQ(tab->GanttChart()->AxisX()->Points()->Count(), 2);
  const QString hint = tab->BarHint(static_cast<int>(TsxAccountGanttDataRow::_idxdr_Expenses), 0);
  // The expense bar's hint counts the same day's income first: 100 + 50 = 150 before the expense,
  // and 150 - 20 = 130 after it.
  EXPECT_TRUE(hint.contains(QStringLiteral("Остаток до: 150"))) << hint.toStdString();
  EXPECT_TRUE(hint.contains(QStringLiteral("Остаток после: 130"))) << hint.toStdString();
  // Point index -1 gives an empty hint.
  EXPECT_TRUE(tab->BarHint(0, -1).isEmpty());
}

// A rebuild clears the chart's points before the days announce themselves again: each day
// keeps exactly its pair, however often the tab rebuilds.
TEST_F(AccountTabTest, RebuildsKeepOnePairOfPointsPerDay)
{
  // Two days with movements, 3 March and 4 April, so a pair each makes four points.
  Grids->Add(Income(50, Date(2024, 3, 3)));
  Grids->Add(Expense(20, Date(2024, 4, 4)));
  TsxAccountTab* tab = Open(trCash);
  Show(tab);
  for (int i = 0; i < 3; ++i) {
    tab->MarkDiagramRebuildNeeded();
    tab->RebuildDiagram();
    Deliver();
    EXPECT_EQ(tab->GanttChart()->AxisX()->Points()->Count(), 4);
  }
}

// --- a random sequence --------------------------------------------------------------------------

// The grid the tab keeps edit by edit against the grid the tab builds afresh from its list.
TEST_F(AccountTabTest, TheGridKeptStepByStepEqualsTheGridBuiltAfresh)
{
  // An opening balance of 40 gives the balance columns a non-zero start.
  PortfolioNode(trCash, &PCols::Incoming_Rests)->SetValue(40);
  TsxAccountTab* tab = Open(trCash);
  Show(tab);
  TsxGanttGrid* grid = tab->GanttGrid();
  ASSERT_NE(grid, nullptr);
  // The fixed seed 141 makes the 120 steps repeat identically on every run, so a failing step
  // number can be reproduced.
  std::mt19937 random(141);
  auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  std::vector<QUuid> ids;
  for (int step = 0; step < 120; ++step) {
    // Actions 0-2 add, 3-4 edit and 5 deletes. While there are no ids, the step always adds.
    const int action = ids.empty() ? 0 : pick(0, 5);
    // Days 1-3 of January or February give six dates, so operations often share a day.
    const TDateTime date = Date(2024, pick(1, 2), pick(1, 3));
    if (action <= 2) {
      TsxMoneyOperationInfo info = pick(0, 1) ? Income(pick(1, 90), date) : Expense(pick(1, 90), date);
      // About one in five added operations is a plan.
      info.IsPlan = pick(0, 4) == 0;
      Grids->Add(info);
      ids.push_back(info.OperationID);
    } else if (action <= 4) {
      // Read returns the stored operation by id; one of its fields is changed below.
      TsxMoneyOperationInfo info = Grids->Read(ids[static_cast<std::size_t>(pick(0, static_cast<int>(ids.size()) - 1))]);
      switch (pick(0, 2)) {
      case 0: info.OperationDate = date; break;
      // Doubling all four sums keeps them equal to each other.
      case 1: info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = info.Sum * 2; break;
      default: info.IsPlan = !info.IsPlan; break;
      }
      Grids->Edit(info);
    } else {
      const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(ids.size()) - 1));
      Grids->Delete(ids[at]);
      // ids stays in step with the grids, so a later pick never names a deleted operation.
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Deliver();
    // What the grid holds now, then what the tab builds from nothing.
    std::vector<double> kept;
    std::vector<int> usage;
    // Row 0 and column 0 are skipped. Every other cell's value and each row's date usage are
    // recorded in row-then-column order.
    for (int r = 1; r < grid->RowCount(); ++r) {
      for (int c = 1; c < grid->ColCount(); ++c)
        kept.push_back(grid->GetGridNode(c, r)->Value());
      usage.push_back(grid->DateUsage(r));
    }
    // The point count from before the rebuild must come through the rebuild unchanged.
    const int points = tab->GanttChart()->AxisX()->Points()->Count();
    tab->MarkDiagramRebuildNeeded();
    // The rebuild recomputes the grid from the tab's list. kept is then walked in the same row and
    // column order.
    tab->RebuildDiagram();
    std::size_t i = 0;
    for (int r = 1; r < grid->RowCount(); ++r) {
      for (int c = 1; c < grid->ColCount(); ++c, ++i)
        ASSERT_NEAR(grid->GetGridNode(c, r)->Value(), kept[i], 1e-6) << "step " << step << " row " << r << " col " << c;
      ASSERT_EQ(grid->DateUsage(r), usage[static_cast<std::size_t>(r - 1)]) << "step " << step << " row " << r;
    }
    ASSERT_EQ(tab->GanttChart()->AxisX()->Points()->Count(), points) << "step " << step;
  }
}

// A dollar account in a rouble file: under either choice of the header's balance menu the
// header and the chart's balance after the last day show one balance in one currency: the
// account's in dollars, or the portfolio's rate times it in roubles; and so again after
// switching back. The operations are booked at the portfolio's rate: in the main currency the
// chart counts each at its own rate and the header at the current one, and the hint of the last
// bar tells the balance at the current rate beside it. (The tab shows no grid under its chart.)
TEST_F(AccountTabTest, HeaderAndChartShowTheBalanceInTheCurrencyChosen)
{
  const TsxCurrency* usd = sxConstants::GlobalCurrencyList().GetCurrency("USD");
  ASSERT_NE(usd, nullptr);
  constexpr double Rate = 90;
  Account(trBank)->SetCurrencyID(usd->ID());
  // An income of 50 on 3 March and an expense of 20 on 4 May, booked at rate 90 with an account
  // rate of 1.
  for (TsxMoneyOperationInfo info : {Income(50, Date(2024, 3, 3), trBank), Expense(20, Date(2024, 5, 4), trBank)}) {
    info.CurrencyID = usd->ID();
    info.CurrencyRate = Rate;
    info.AccRate = 1;
    Grids->Add(info);
  }
  TsxAccountTab* tab = Open(trBank);
  // The portfolio's current rate equals the booking rate, so in roubles the chart and the header
  // agree.
  PortfolioNode(trBank, &PCols::Rate)->SetValue(Rate);
  Show(tab);
  // The balance read on opening, in dollars, is the reference for every case.
  const double balance = tab->BalanceLabel()->FactValue();
  ASSERT_NE(balance, 0);
  const struct
  {
    const char* Name;
    ACR Choice;
    const char* Currency;
    double Balance;
  } cases[] = {
    {"opened, in the account's currency", ACR::acrAccountCurrency, "USD", balance},
    {"in the main currency", ACR::acrMainCurrency, "RUB", balance * Rate},
    {"back in the account's currency", ACR::acrAccountCurrency, "USD", balance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetAccCurrency is called directly, not through the menu items.
    tab->SetAccCurrency(c.Choice);
    Deliver();
    EXPECT_EQ(tab->BalanceLabel()->CurrencyCode(), QByteArray(c.Currency));
    EXPECT_NEAR(tab->BalanceLabel()->FactValue(), c.Balance, 1e-6);
    // RestsAfter on 4 May, the last day with movements, is the chart's closing balance.
    EXPECT_NEAR(GanttAt(tab, G::RestsAfter, Date(2024, 5, 4)), c.Balance, 1e-6);
  }
}

} // namespace

namespace {

// The money pages open the tab of a holding of their portfolio once: a second call finds it.
TEST(AccountTabOpening, TheMoneyPagesOpenTheTabOfAHoldingOnce)
{
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->resize(800, 600);
  TsxPortfolioControl* portfolio = pages->Portfolio();
  ASSERT_NE(portfolio, nullptr);
  portfolio->ClearGrid();
  // The config load steps are run by hand with an empty name, after which AccountCurrents must be
  // present, as the ASSERT checks.
  portfolio->DoBeforeLoadConfig(portfolio, QString());
  portfolio->DoConfigLoaded(portfolio, QString());
  ASSERT_NE(portfolio->AccountCurrents(), nullptr);
  const TsxAppointment appointment{"HCASH", QStringLiteral("Кошелёк")};
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->AccountCurrents()->Cash())));
  ASSERT_NE(row, nullptr);
  // The row gets a fresh id.
  row->SetID(QUuid::createUuid());
  const int pagesBefore = pages->PageCount();
  const int index = TsxAccountTab::OpenTab(pages.get(), row);
  ASSERT_GE(index, 0);
  EXPECT_EQ(pages->PageCount(), pagesBefore + 1);
  auto* tab = dynamic_cast<TsxAccountTab*>(pages->GetTabInfo(index).PageContainer.data());
  ASSERT_NE(tab, nullptr);
  EXPECT_NE(tab->GanttGrid(), nullptr);
  EXPECT_EQ(tab->Category(), row);
  // The second call returns the same index and adds no page.
  EXPECT_EQ(TsxAccountTab::OpenTab(pages.get(), row), index);
  // A null row opens nothing and returns -1.
  EXPECT_EQ(TsxAccountTab::OpenTab(pages.get(), nullptr), -1);
  // The pages are destroyed first, then the globals are reset in the same order as the fixture's
  // TearDown.
  pages.reset();
  TsxBindManager::Reset();
  TsxPortfolioLinker::Reset();
  sxEventRelays::Reset();
}

} // namespace
