// Seeded random sequences through the real money pages with a deposit's, a loan's and an
// account's own tab open, and the tab of the deposits' group: the deposit is opened, increased,
// paid interest (kept in it or paid to the wallet) and drawn from, the
// loan received and repaid (with and without an interest part, on the day it came too),
// operations are moved to other months, turned into plans and back, and deleted; after every
// step the figures of the three tabs (the deposit's balance at each month's end, its money
// brought in and its interest; the loan's money received, charged and repaid and its debt by
// month; the account's balance day by day) equal the independent model's; so they do after a
// save and a fresh load of the saved file. TALLYRA_MODEL_STEPS lengthens each sequence.

#include "sxSequencePages.h"
#include "sxHoldingTabsModel.h"
#include "sxTabComparisons.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxGanttChart.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxAccountTab.h"
#include "pages/sxBindManager.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCreditTab.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxDepositListTab.h"
#include "pages/sxDepositTab.h"
#include "pages/sxGanttGrid.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace sxModel;
using MOT = TsxMoneyOperationType;
using Move = TsxHoldingMove;

using sxTest::Date;

struct TsxHoldingRows
{
  QUuid Food, Job, MovementCash, MovementInvestments; // categories
  QUuid Cash, Deposit, Loan;                          // holdings
  QUuid Deposits;                                     // the deposits' group
};

class HoldingTabsSequenceTest : public testing::Test
{
protected:
  void SetUp() override { Open(); }
  void TearDown() override { sxSequencePages::Close(Pages); }

  void Open()
  {
    Pages = sxSequencePages::Make(QStringLiteral("holdings.xml"), 1000, 700, FDialog);
    Pages->LoadConfig(File());
    Pages->LoadData(File());
    ASSERT_TRUE(Pages->DataLoadOK());
    Year = Pages->GetPeriodController()->Year();
  }
  void SaveAndReopen()
  {
    sxSequencePages::SaveAndClose(Pages);
    Open();
    OpenTabs();
  }
  QString File() const { return Pages->DataFilePathName(); }

  void MakeRows()
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto id = [](TsxCustomRow* ARow) {
      if (ARow->ID().isNull())
        ARow->SetID(QUuid::createUuid());
      return ARow->ID();
    };
    Rows.Food = id(control->Expenses()->Kind(0));
    Rows.Job = id(control->Incomes()->JobIncomes());
    Rows.MovementCash = id(control->Movement()->Accounts()->Cash());
    Rows.MovementInvestments = id(control->Movement()->Investments());
    Rows.Cash = sxSequencePages::UserRow(portfolio, portfolio->AccountCurrents()->Cash(), QStringLiteral("Кошелёк"));
    Rows.Deposit = sxSequencePages::UserRow(portfolio, portfolio->Investments()->Deposits(), QStringLiteral("Вклад"));
    Rows.Loan = sxSequencePages::UserRow(portfolio, portfolio->Credits()->Consumer(), QStringLiteral("Кредит"));
    Rows.Deposits = id(portfolio->Investments()->Deposits());
  }

  // --- the tabs -------------------------------------------------------------------------------

  template <typename TTab>
  TTab* TabOf(const QUuid& AID)
  {
    const int index = Pages->IndexOfCategoryTabByID(AID);
    return index < 0 ? nullptr : dynamic_cast<TTab*>(Pages->GetTabInfo(index).PageContainer.data());
  }
  // The three tabs open, each on its chart; the first page in front.
  void OpenTabs()
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto row = [&](const QUuid& AID) { return dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(AID)); };
    ASSERT_GE(TsxDepositTab::OpenTab(Pages.get(), row(Rows.Deposit)), 0);
    ASSERT_GE(TsxCreditTab::OpenTab(Pages.get(), row(Rows.Loan)), 0);
    ASSERT_GE(TsxAccountTab::OpenTab(Pages.get(), row(Rows.Cash)), 0);
    ASSERT_GE(TsxDepositListTab::OpenTab(Pages.get(), row(Rows.Deposits)), 0);
    for (const QUuid& id : {Rows.Deposit, Rows.Loan, Rows.Cash, Rows.Deposits}) {
      Show(id);
      auto* tab = TabOf<TsxCustomSmartTab>(id);
      ASSERT_NE(tab, nullptr);
      tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    }
    Pages->SetActivePage(0);
    Deliver();
  }
  void Show(const QUuid& AID)
  {
    Pages->SetActivePage(Pages->IndexOfCategoryTabByID(AID));
    Deliver();
  }
  static void Deliver()
  {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  // --- the figures --------------------------------------------------------------------------

  // Every figure of the three tabs that differs from the model's, one a line. Each tab is
  // brought forward first, as the user looks at it.
  std::string Differences()
  {
    std::ostringstream out;
    // The first differences of each tab tell the fault; the rest would only repeat it.
    int shown = 0;
    auto check = [&](const std::string& AWhat, double AActual, double AExpected) {
      if (std::fabs(AActual - AExpected) <= 1e-6 * (1 + std::fabs(AExpected)))
        return;
      if (++shown <= 8)
        out << "  " << AWhat << ": expected " << AExpected << ", shown " << AActual << "\n";
      else if (shown == 9)
        out << "  ...\n";
    };
    auto row = [&](const std::string& AName, TsxMoneyAnalyticsGrid* AGrid, TsxCustomRow* ARow,
                   const TsxMonthRow& AExpected) { sxTabComparisons::Row(check, out, AName, AGrid, ARow, AExpected); };

    Show(Rows.Deposit);
    const TsxDepositTabFigures deposit = FoldDeposit(Operations, Rows.Deposit, Year);
    auto* depositTab = TabOf<TsxDepositTab>(Rows.Deposit);
    // The header's balance is the year's: the year shown is the current one.
    if (sxTabComparisons::DepositTab(check, out, depositTab, deposit, "", true) && depositTab->BalanceLabel())
      check("the header's balance", depositTab->BalanceLabel()->FactValue(), deposit.Rests.Year);

    shown = 0;
    Show(Rows.Deposits);
    GroupDifferences(check, row, deposit, out);

    shown = 0;
    Show(Rows.Loan);
    sxTabComparisons::LoanTab(check, out, TabOf<TsxCreditTab>(Rows.Loan), FoldLoan(Operations, Rows.Loan, Year), "");

    shown = 0;
    Show(Rows.Cash);
    if (auto* tab = TabOf<TsxAccountTab>(Rows.Cash); tab && tab->GanttGrid()) {
      const std::vector<double> model = FoldAccountDays(Operations, Rows.Cash, Year);
      TsxGanttGrid* grid = tab->GanttGrid();
      for (std::size_t d = 0; d < model.size(); ++d) {
        const TDateTime day = Date(Year, 1, 1) + static_cast<double>(d);
        TsxCustomNode* node = grid->GetRestsAfterValue(day);
        if (!node) {
          out << "  the account has no row for day " << d + 1 << "\n";
          break;
        }
        check("account balance after day " + std::to_string(d + 1), node->Value(), model[d]);
      }
    } else
      out << "  no account tab\n";
    return out.str();
  }

  // The deposits' group holds the one deposit: its tab shows the deposit's figures.
  template <typename TCheck, typename TRow>
  void GroupDifferences(TCheck& ACheck, TRow& ARow, const TsxDepositTabFigures& AModel, std::ostringstream& AOut)
  {
    auto* tab = TabOf<TsxDepositListTab>(Rows.Deposits);
    if (!tab || !tab->FiguresGrid() || !tab->PeriodicChart()) {
      AOut << "  no deposits' group tab\n";
      return;
    }
    ARow("group's Остаток", tab->FiguresGrid(), tab->FiguresRow(), AModel.Rests);
    ARow("group's Проценты", tab->FiguresGrid(), tab->InterestRow(), AModel.Interest);
    TsxChartDataRows* series = tab->PeriodicChart()->DataRows();
    if (series->Count() == 2)
      for (int m = 1; m <= 12; ++m)
        ACheck("group's balance line at month " + std::to_string(m),
               series->GetDataRows(0)->FactValues()->GetValues(m)->Value(),
               AModel.Rests.Fact[static_cast<std::size_t>(m - 1)]);
    if (tab->BalanceLabel())
      ACheck("the group's header", tab->BalanceLabel()->FactValue(), AModel.Rests.Year);
    // The header's interest total is the year's interest the grid shows.
    if (tab->IncomeTotalLabel())
      ACheck("the group's interest in the header", tab->IncomeTotalLabel()->FactValue(), AModel.Interest.Year);
  }

  // --- the steps ------------------------------------------------------------------------------

  TsxMoneyOperationInfo InfoOf(const TsxHoldingOperation& AOp) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = AOp.ID;
    info.AccountID = AOp.Account;
    info.PortfolioCategoryID = AOp.Holding;
    switch (AOp.Move) {
    case Move::Income:
    case Move::Interest:
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = Rows.Job;
      break;
    case Move::Expense:
      info.OperationType = MOT::mtpExpenses;
      info.CategoryID = Rows.Food;
      break;
    case Move::BringIn:
    case Move::TakeOut:
      info.OperationType = AOp.Move == Move::BringIn ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      info.CategoryID = Rows.MovementInvestments;
      break;
    case Move::Receive:
    case Move::Repay:
      info.OperationType = AOp.Move == Move::Receive ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      info.CategoryID = Rows.MovementCash;
      break;
    }
    info.OperationDate = Date(AOp.Year, AOp.Month, AOp.Day);
    info.IsPlan = AOp.Plan;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = AOp.Sum;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    info.ChargeCurrencySum = AOp.Charge;
    return info;
  }
  void Add(const TsxHoldingOperation& AOp)
  {
    TsxMoneyOperationInfo info = InfoOf(AOp);
    Pages->Operations()->NewOperationRequest(info);
    Operations.push_back(AOp);
  }
  void Edit(const TsxHoldingOperation& AOp)
  {
    const TsxMoneyOperationInfo info = InfoOf(AOp);
    sxSequencePages::EditAnswered(*Pages, FDialog, AOp.ID, info);
    for (TsxHoldingOperation& op : Operations)
      if (op.ID == AOp.ID)
        op = AOp;
  }
  void Delete(const QUuid& AID)
  {
    Pages->Operations()->DeleteOperationRequest(AID);
    std::erase_if(Operations, [&](const TsxHoldingOperation& AOp) { return AOp.ID == AID; });
  }
  static std::string Describe(const TsxHoldingOperation& AOp)
  {
    static const char* moves[] = {"income",   "expense",       "deposit in", "deposit out",
                                  "interest", "loan received", "repayment"};
    std::ostringstream out;
    out << (AOp.Plan ? "plan " : "") << moves[static_cast<int>(AOp.Move)] << " of " << AOp.Sum;
    if (AOp.Move == Move::Interest && !InterestKept(AOp))
      out << " paid to the wallet";
    if (AOp.Charge != 0)
      out << " (interest " << AOp.Charge << ")";
    out << " on " << AOp.Day << "." << AOp.Month << "." << AOp.Year;
    return out.str();
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  int Year = 0;
  TsxHoldingRows Rows;
  std::vector<TsxHoldingOperation> Operations;

private:
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

// Random operations of the three holdings: amounts in roubles and kopecks, a zero payment now
// and then, a repayment on a day money came, a move to another month, plan and fact swapped.
class TsxHoldingSteps
{
public:
  TsxHoldingSteps(unsigned ASeed, const TsxHoldingRows& ARows, int AYear) : FRandom(ASeed), FRows(ARows), FYear(AYear)
  {}

  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }

  TsxHoldingOperation New(const std::vector<TsxHoldingOperation>& AExisting)
  {
    TsxHoldingOperation op;
    op.ID = QUuid::createUuid();
    op.Move = static_cast<Move>(Pick(7));
    op.Account = FRows.Cash;
    // Interest kept in the deposit, or now and then paid to the wallet.
    if (op.Move == Move::Interest && Pick(3) != 0)
      op.Account = sxConstants::CapitalizationAccountID;
    op.Holding = op.Move == Move::Income || op.Move == Move::Expense  ? QUuid()
                 : op.Move == Move::Receive || op.Move == Move::Repay ? FRows.Loan
                                                                      : FRows.Deposit;
    Day(op);
    op.Plan = Pick(4) == 0;
    Amount(op);
    // Now and then a repayment on the day of a receipt, without interest.
    if (op.Move == Move::Repay && Pick(3) == 0)
      for (const TsxHoldingOperation& other : AExisting)
        if (other.Move == Move::Receive && other.Year == FYear) {
          op.Month = other.Month;
          op.Day = other.Day;
          op.Plan = other.Plan;
          op.Charge = 0;
          break;
        }
    return op;
  }
  TsxHoldingOperation Changed(TsxHoldingOperation AOld, std::string& AWhat)
  {
    if (AOld.Move == Move::Interest && Pick(4) == 0) {
      AWhat = InterestKept(AOld) ? "interest paid out instead" : "interest kept instead";
      AOld.Account = InterestKept(AOld) ? FRows.Cash : sxConstants::CapitalizationAccountID;
      return AOld;
    }
    switch (Pick(4)) {
    case 0:
      AWhat = "date";
      Day(AOld);
      break;
    case 1:
      AWhat = "month";
      AOld.Month = 1 + (AOld.Month + Pick(11)) % 12;
      break;
    case 2:
      AWhat = "amount";
      Amount(AOld);
      break;
    default:
      AWhat = AOld.Plan ? "plan made a fact" : "fact made a plan";
      AOld.Plan = !AOld.Plan;
      break;
    }
    return AOld;
  }
  void Day(TsxHoldingOperation& AOp)
  {
    AOp.Year = FYear;
    AOp.Month = 1 + Pick(12);
    AOp.Day = 1 + Pick(28);
  }

private:
  void Amount(TsxHoldingOperation& AOp)
  {
    const double sum = Pick(12) == 0 ? 0.0 : (1 + Pick(1000)) * (Pick(3) ? 10.0 : 0.25);
    AOp.Charge = 0;
    switch (AOp.Move) {
    case Move::TakeOut: AOp.Sum = -sum; break;
    case Move::Repay:
      AOp.Sum = -sum;
      if (Pick(2))
        AOp.Charge = std::floor(sum / 4);
      break;
    default: AOp.Sum = sum; break;
    }
  }

  std::mt19937 FRandom;
  TsxHoldingRows FRows;
  int FYear;
};

int StepsPerSeed()
{
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("TALLYRA_MODEL_STEPS", &ok);
  return ok && steps > 0 ? steps / 3 : 120;
}

} // namespace

// The example a user checks by hand: 7,000 carried in, 10,000 in February, 100 of interest in
// March, 3,000 out and 150 of interest in June; a loan of 120,000 received on 10 May, repaid
// with 11,000 (1,000 of it interest) in June; the wallet's own income.
TEST_F(HoldingTabsSequenceTest, AHandCheckedYearShowsTheBalancesAndTheDebtByMonth)
{
  MakeRows();
  auto op = [](Move AMove, const QUuid& AAccount, const QUuid& AHolding, int AYear, int AMonth, int ADay, double ASum,
               double ACharge = 0) {
    TsxHoldingOperation result;
    result.ID = QUuid::createUuid();
    result.Move = AMove;
    result.Account = AAccount;
    result.Holding = AHolding;
    result.Year = AYear;
    result.Month = AMonth;
    result.Day = ADay;
    result.Sum = ASum;
    result.Charge = ACharge;
    return result;
  };
  const QUuid interest = sxConstants::CapitalizationAccountID;
  const TsxHoldingOperation past = op(Move::BringIn, Rows.Cash, Rows.Deposit, Year - 1, 11, 5, 7000);
  ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(past)), nullptr);
  Operations.push_back(past);
  OpenTabs();
  for (const TsxHoldingOperation& o : {op(Move::Income, Rows.Cash, QUuid(), Year, 1, 15, 200000),
                                       op(Move::BringIn, Rows.Cash, Rows.Deposit, Year, 2, 1, 10000),
                                       op(Move::Interest, interest, Rows.Deposit, Year, 3, 31, 100),
                                       op(Move::TakeOut, Rows.Cash, Rows.Deposit, Year, 6, 20, -3000),
                                       op(Move::Interest, interest, Rows.Deposit, Year, 6, 30, 150),
                                       op(Move::Receive, Rows.Cash, Rows.Loan, Year, 5, 10, 120000),
                                       op(Move::Repay, Rows.Cash, Rows.Loan, Year, 6, 10, -11000, 1000)})
    Add(o);
  const TsxDepositTabFigures deposit = FoldDeposit(Operations, Rows.Deposit, Year);
  const std::array<double, 12> balances = {7000,  17000, 17100, 17100, 17100, 14250,
                                           14250, 14250, 14250, 14250, 14250, 14250};
  EXPECT_EQ(deposit.Rests.Fact, balances);
  EXPECT_DOUBLE_EQ(deposit.Rests.Year, 14250);
  const TsxLoanTabFigures loan = FoldLoan(Operations, Rows.Loan, Year);
  EXPECT_DOUBLE_EQ(loan.Debt[3], 0);
  EXPECT_DOUBLE_EQ(loan.Debt[4], 120000);
  EXPECT_DOUBLE_EQ(loan.Debt[11], 110000);
  const std::vector<double> days = FoldAccountDays(Operations, Rows.Cash, Year);
  EXPECT_DOUBLE_EQ(days[0], -7000);
  EXPECT_DOUBLE_EQ(days.back(), -7000 + 200000 - 10000 + 3000 + 120000 - 11000);
  const std::string differences = Differences();
  EXPECT_TRUE(differences.empty()) << differences;
}

// Interest paid to the wallet over a year's end: 50,000 brought in on 1 August of the year
// before, then 500 of interest at the end of every month from September to June, kept in the
// deposit in October, December, February, April and June and paid to the wallet in the other
// months. The balance counts the kept interest alone: 51,000 at the end of the year before,
// where the year shown starts; the wallet gets the rest.
TEST_F(HoldingTabsSequenceTest, InterestPaidToTheWalletStaysOutOfTheDepositsBalanceOverTheYearsEnd)
{
  MakeRows();
  std::vector<TsxHoldingOperation> before, shown;
  auto op = [&](Move AMove, const QUuid& AAccount, int AYear, int AMonth, double ASum) {
    TsxHoldingOperation result;
    result.ID = QUuid::createUuid();
    result.Move = AMove;
    result.Account = AAccount;
    result.Holding = Rows.Deposit;
    result.Year = AYear;
    result.Month = AMonth;
    result.Day = AMove == Move::BringIn ? 1 : 28;
    result.Sum = ASum;
    (AYear < Year ? before : shown).push_back(result);
  };
  op(Move::BringIn, Rows.Cash, Year - 1, 8, 50000);
  for (int i = 0; i < 10; ++i) {
    const int month = 1 + (8 + i) % 12;
    const bool kept = month % 2 == 0;
    op(Move::Interest, kept ? sxConstants::CapitalizationAccountID : Rows.Cash, month >= 9 ? Year - 1 : Year, month,
       500);
  }
  for (const TsxHoldingOperation& o : before) {
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(o)), nullptr);
    Operations.push_back(o);
  }
  OpenTabs();
  for (const TsxHoldingOperation& o : shown)
    Add(o);
  Deliver();
  const TsxDepositTabFigures model = FoldDeposit(Operations, Rows.Deposit, Year);
  EXPECT_DOUBLE_EQ(model.Rests.Opening, 51000);
  const std::array<double, 12> balances = {51000, 51500, 51500, 52000, 52000, 52500,
                                           52500, 52500, 52500, 52500, 52500, 52500};
  EXPECT_EQ(model.Rests.Fact, balances);
  EXPECT_DOUBLE_EQ(model.Interest.Year, 3000);
  EXPECT_EQ(FoldDepositYears(Operations, Rows.Deposit, Year - 1, Year), (std::vector<double>{51000, 52500}));
  EXPECT_DOUBLE_EQ(FoldAccountDays(Operations, Rows.Cash, Year).back(), -50000 + 5 * 500);
  const std::string differences = Differences();
  EXPECT_TRUE(differences.empty()) << differences;
  SaveAndReopen();
  const std::string loaded = Differences();
  EXPECT_TRUE(loaded.empty()) << "after a save and a load:\n" << loaded;
}

// A plan of the account made a fact in the main list shows on the account's tab as a fact
// while plans are hidden: the main list kept the row hidden as it had the plan, and a hidden
// fact never reaches a tab, so the tab's list held the plan until the tab was opened again.
TEST_F(HoldingTabsSequenceTest, ATabsListFollowsAPlanMadeAFact)
{
  MakeRows();
  OpenTabs();
  TsxHoldingOperation income;
  income.ID = QUuid::createUuid();
  income.Move = Move::Income;
  income.Account = Rows.Cash;
  income.Year = Year;
  income.Month = 6;
  income.Day = 20;
  income.Plan = true;
  income.Sum = 4570;
  Add(income);
  income.Plan = false;
  Edit(income);
  Deliver();
  const std::string differences = Differences();
  EXPECT_TRUE(differences.empty()) << differences;
}

class HoldingTabsSequence : public HoldingTabsSequenceTest, public testing::WithParamInterface<unsigned>
{};

TEST_P(HoldingTabsSequence, TheTabsFiguresEqualTheModelAfterEveryStepAndAfterASaveAndALoad)
{
  MakeRows();
  TsxHoldingSteps random(GetParam(), Rows, Year);
  // The years before: the deposit opened, the loan received and partly repaid.
  for (TsxHoldingOperation op : {random.New({}), random.New({}), random.New({})}) {
    op.Year = Year - 1;
    op.Plan = false;
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    Operations.push_back(op);
  }
  OpenTabs();
  const std::string before = Differences();
  ASSERT_TRUE(before.empty()) << "before the first step:\n" << before;
  const int steps = StepsPerSeed();
  for (int step = 1; step <= steps; ++step) {
    std::string what;
    const std::vector<TsxHoldingOperation> picks = Operations;
    std::vector<TsxHoldingOperation> ofYear;
    for (const TsxHoldingOperation& op : picks)
      if (op.Year == Year)
        ofYear.push_back(op);
    const int kind = ofYear.empty() ? 0 : random.Pick(10);
    if (kind < 5) {
      const TsxHoldingOperation op = random.New(ofYear);
      what = "add " + Describe(op);
      Add(op);
    } else if (kind < 8) {
      const TsxHoldingOperation old = ofYear[static_cast<std::size_t>(random.Pick(static_cast<int>(ofYear.size())))];
      const TsxHoldingOperation changed = random.Changed(old, what);
      what = "edit the " + what + " of " + Describe(old) + " into " + Describe(changed);
      Edit(changed);
    } else {
      const TsxHoldingOperation old = ofYear[static_cast<std::size_t>(random.Pick(static_cast<int>(ofYear.size())))];
      what = "delete " + Describe(old);
      Delete(old.ID);
    }
    Deliver();
    const std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << GetParam() << ", step " << step << " (" << what << "):\n"
                                     << differences;
    if (step == steps / 2 || step == steps) {
      SaveAndReopen();
      const std::string loaded = Differences();
      ASSERT_TRUE(loaded.empty()) << "seed " << GetParam() << ", after a save and a load at step " << step << ":\n"
                                  << loaded;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HoldingTabsSequence, testing::Values(1u, 2u, 3u));
