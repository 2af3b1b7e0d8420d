// The Gantt grid: its day rows in both modes, the flows and balances the formula graph keeps
// for the examples of an account's day, the day counter and its events, and a seeded random
// sequence of operations whose every day is checked against a recomputation from scratch.

#include "pages/sxGanttGrid.h"

#include "core/sxDateRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTestDate.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using C = TsxGanttGridColumn;
using MOT = TsxMoneyOperationType;
using sxTest::Date;

// Builds a UUID whose last group is AIndex in decimal, zero-padded to twelve digits: Fixed(2)
// gives a last group of 000000000002. Stable IDs let every test name the same holdings and
// category.
QUuid Fixed(int AIndex)
{
  return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(AIndex, 12, 10, QLatin1Char('0')));
}

// The rows of the portfolio the operations name.
const QUuid Cash = Fixed(1);   // the subject: a current account
const QUuid Bank = Fixed(2);   // another current account: transfers
const QUuid Loan = Fixed(3);   // a consumer loan
const QUuid Shares = Fixed(4); // securities
// No holding is ever added with this ID, so the portfolio has no row for it. An operation booked
// on it is expected to put nothing into the shares columns.
const QUuid Stranger = Fixed(99); // an account of nobody's portfolio

// Builds a 2024 portfolio with four holdings, a list of operations and a Gantt grid for the Cash
// account. It records every day event the grid raises so tests can check what was announced.
class GanttGridTest : public testing::Test
{
protected:
  // The period is set before any grid exists, because each grid calls ClearGrid right after
  // SetPeriodController. The rows test shows that ClearGrid sizes the rows from the period.
  void SetUp() override
  {
    Period.SetCurrentPeriodValue(2024);
    Portfolio = Make<TsxPortfolioControl>();
    // The two config calls run in this order, with an empty name, before any holding is added.
    Portfolio->DoBeforeLoadConfig(Portfolio, QString());
    Portfolio->DoConfigLoaded(Portfolio, QString());
    AddHolding(Portfolio->AccountCurrents()->Cash(), Cash);
    AddHolding(Portfolio->AccountCurrents()->BankAccount(), Bank);
    AddHolding(Portfolio->Credits()->Consumer(), Loan);
    AddHolding(Portfolio->Investments()->Securities(), Shares);
    // The linker is static. TearDown resets it together with the bind manager and the relays, so
    // one test's portfolio does not leak into the next.
    TsxPortfolioLinker::SetPortfolio(Portfolio);
    Source = Make<TsxMoneyOperations>();
    Source->SetPlanController(&Plans);
    // The Gantt grid is created with a null ID and Cash as its account. It is not in Grids, so
    // TearDown tears it down and deletes it on its own.
    Gantt = TsxGanttGrid::Create(&Parent, QUuid(), Cash);
    Gantt->SetPeriodController(&Period);
    Gantt->ClearGrid();
    // Shown holds the titles currently announced as used. Gone erases the title, so after a
    // matching became/gone pair the title is absent again.
    Gantt->SetOnDateBecameUsed([this](QObject*, int ARow, const QString& ATitle) {
      Became.push_back({ARow, ATitle});
      Shown.insert(ATitle);
    });
    Gantt->SetOnDateGoneUnUsed([this](QObject*, int ARow, const QString& ATitle) {
      Gone.push_back({ARow, ATitle});
      Shown.erase(ATitle);
    });
    Gantt->SetOnDateValuesUpdated([this](QObject*, int ARow) { Updated.push_back(ARow); });
  }
  // Each grid is torn down before it is deleted. The static registries are reset only after every
  // grid is gone.
  void TearDown() override
  {
    Gantt->teardown();
    delete Gantt;
    for (TsxCustomGrid* grid : Grids) {
      grid->teardown();
      delete grid;
    }
    TsxPortfolioLinker::Reset();
    TsxBindManager::Reset();
    sxEventRelays::Reset();
  }

  // Every grid made here shares Parent and Period and is kept in Grids, so TearDown frees it.
  template <typename T>
  T* Make()
  {
    auto* grid = TsxCustomGrid::Create<T>(&Parent);
    Grids.push_back(grid);
    grid->SetPeriodController(&Period);
    grid->ClearGrid();
    return grid;
  }
  // The appointment code is "H" plus the last four hex digits of the ID: Fixed(2) gives "H0002".
  // SetID then replaces the new row's ID, so operations whose PortfolioCategoryID is AID resolve
  // to this row.
  void AddHolding(TsxCustomRow* AKind, const QUuid& AID)
  {
    const TsxAppointment appointment{"H" + AID.toByteArray(QUuid::Id128).right(4), AID.toString()};
    TsxCustomRow* row = Portfolio->GetRow(Portfolio->AddNewRow(&appointment, AKind));
    ASSERT_NE(row, nullptr);
    row->SetID(AID);
  }
  // The subject's incoming balance: a node of another grid summed into the first day.
  void SetIncoming(double AValue)
  {
    TsxCustomRow* row = Portfolio->RowByID(Cash);
    Incoming = Portfolio->NodeIn(row, Portfolio->PortfolioColumns()->Incoming_Rests());
    ASSERT_NE(Incoming, nullptr);
    Incoming->SetValue(AValue);
    Incoming->RegisterAtSummaryNode(Gantt->ValueAt(C::RestsBefore, 1), TsxValueAggregation::vaAdd, true);
    IncomingValue = AValue;
  }

  // Every operation is booked on Cash under category Fixed(50), gets a fresh random OperationID,
  // and has equal Sum and CurrencySum. Income and expense operations keep a null holding.
  static TsxMoneyOperationInfo Op(MOT AType, TDateTime ADate, double AAmount, const QUuid& AHolding = QUuid())
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Fixed(50);
    info.OperationType = AType;
    info.OperationDate = ADate;
    info.AccountID = Cash;
    info.PortfolioCategoryID = AHolding;
    info.Sum = info.CurrencySum = AAmount;
    return info;
  }
  // The amount as the account's list shows it: what the binder writes for a fact.
  void WriteAmount(const TsxMoneyOperationInfo& AInfo)
  {
    const int index = Source->OperationByID(AInfo.OperationID);
    ASSERT_GE(index, 0);
    if (!AInfo.IsPlan)
      Source->OperationNode(Source->GetRow(index), TsxMoneyOperationsColumn::CurFactSumms)->SetValue(AInfo.CurrencySum);
  }
  // The three ways the account tab hands operations to the grid.
  void Add(const TsxMoneyOperationInfo& AInfo)
  {
    ASSERT_NE(Source->AddOperation(AInfo), nullptr);
    WriteAmount(AInfo);
    Gantt->UpdGantt(Source, Source->OperationByID(AInfo.OperationID), TsxMoneyOperationInfo());
  }
  // The old info must be read before SetOperations overwrites the row. UpdGantt receives the new
  // row index and that old info together.
  void Edit(const TsxMoneyOperationInfo& AInfo)
  {
    const int index = Source->OperationByID(AInfo.OperationID);
    ASSERT_GE(index, 0);
    TsxMoneyOperationInfo old;
    Source->GetOperations(index, old);
    Source->SetOperations(index, AInfo);
    WriteAmount(AInfo);
    Gantt->UpdGantt(Source, Source->OperationByID(AInfo.OperationID), old);
  }
  // The old info is taken before DeleteRow. Once the row is gone, the old info is all
  // UpdGanttOnDel gets.
  void Delete(const QUuid& AID)
  {
    const int index = Source->OperationByID(AID);
    ASSERT_GE(index, 0);
    TsxMoneyOperationInfo old;
    Source->GetOperations(index, old);
    Source->DeleteRow(index);
    Gantt->UpdGanttOnDel(Source, old);
  }
  // A non-void function cannot use ASSERT, so a missing node is reported with EXPECT. The function
  // then returns NAN, which makes any EXPECT_DOUBLE_EQ on the result fail.
  double At(C AColumn, TDateTime ADate) const
  {
    TsxCustomNode* node = Gantt->ValueAt(AColumn, Gantt->DateRowIndex(ADate));
    EXPECT_NE(node, nullptr);
    return node ? node->Value() : NAN;
  }

  QWidget Parent;
  TsxPeriodController Period;
  TsxPlanController Plans;
  std::vector<TsxCustomGrid*> Grids;
  TsxPortfolioControl* Portfolio = nullptr;
  TsxMoneyOperations* Source = nullptr;
  TsxGanttGrid* Gantt = nullptr;
  TsxCustomNode* Incoming = nullptr;
  double IncomingValue = 0;
  // What the grid told
  std::vector<std::pair<int, QString>> Became;
  std::vector<std::pair<int, QString>> Gone;
  std::vector<int> Updated;
  std::set<QString> Shown;
};

// --- rows ------------------------------------------------------------------------------------

TEST_F(GanttGridTest, OneRowPerDayOfTheYearOrPerMonthOfAllYearsBelowTheHeader)
{
  // Row 0 is the header, so 2024 has 366 days plus 1 rows, and 2023 has 365 plus 1. 1 March 2024
  // is day 31+29+1 = 61. Three years give 36 month rows plus the header. January 2020 is the
  // thirteenth month, so it is row 13.
  const struct
  {
    const char* Name;
    int FirstYear;
    int LastYear;
    int Rows;
    int Row;
    const char* Title;
    TDateTime Date;
  } cases[] = {
    {"leap year", 2024, 2024, 367, 61, "01 мар", Date(2024, 3, 1)},
    {"common year", 2023, 2023, 366, 365, "31 дек", Date(2023, 12, 31)},
    {"three years", 2019, 2021, 37, 13, "Янв 2020", Date(2020, 1, 1)},
    {"last month of three years", 2019, 2021, 37, 36, "Дек 2021", Date(2021, 12, 1)},
  };
  for (const auto& c : cases) {
    Period.SetPeriodWidth(Date(c.FirstYear, 1, 1), Date(c.LastYear, 12, 31));
    Gantt->ClearGrid();
    EXPECT_EQ(Gantt->RowCount(), c.Rows) << c.Name;
    EXPECT_EQ(Gantt->ColCount(), TsxGanttGridColumns::ColumnCount) << c.Name;
    EXPECT_EQ(Gantt->RowTitle(c.Row), QString::fromUtf8(c.Title)) << c.Name;
    EXPECT_EQ(Gantt->GetGridNode(0, c.Row)->Text(), QString::fromUtf8(c.Title)) << c.Name;
    EXPECT_EQ(Gantt->DateRowIndex(c.Date), c.Row) << c.Name;
    EXPECT_EQ(Gantt->DateByRowIndex(c.Row), c.Date) << c.Name;
    EXPECT_EQ(Gantt->GetGridNode(0, c.Row)->Value(), c.Date) << c.Name;
  }
}

// Column 0 holds the date titles. The ten value columns follow at indices 1 to 10, each with its
// appointment code.
TEST_F(GanttGridTest, TheColumnsCarryTheirCodesInOrder)
{
  IsxGanttGridColumns* cols = Gantt->GanttColumns();
  const struct
  {
    TsxVisualCol* Col;
    int Index;
    const char* Code;
  } cases[] = {{cols->Incomes(), 1, "Incomes"},         {cols->Expenses(), 2, "Expenses"},
               {cols->TransferInc(), 3, "TransferInc"}, {cols->TransferDec(), 4, "TransferDec"},
               {cols->PFSell(), 5, "PFSell"},           {cols->PFBuy(), 6, "PFBuy"},
               {cols->CreditInc(), 7, "CreditInc"},     {cols->CreditDec(), 8, "CreditDec"},
               {cols->RestsBefore(), 9, "RestsBefore"}, {cols->RestsAfter(), 10, "RestsAfter"}};
  for (const auto& c : cases) {
    ASSERT_NE(c.Col, nullptr) << c.Code;
    EXPECT_EQ(c.Col->GetIndex(), c.Index) << c.Code;
    EXPECT_EQ(c.Col->Appointment(), QByteArray(c.Code));
  }
}

// --- flows and balances ------------------------------------------------------------------------

TEST_F(GanttGridTest, AnIncomeAndAnExpenseMoveTheBalanceOfTheirDayAndOfEveryLaterDay)
{
  // Worked example: the incoming balance is 100, plus 50 income, and the expense of -20 is shown
  // as 20. RestsAfter is 100+50-20 = 130, and every later day opens and closes at 130. 3 March
  // 2024 is row 31+29+3 = 63.
  SetIncoming(100);
  Add(Op(MOT::mtpIncomes, Date(2024, 3, 3), 50));
  Add(Op(MOT::mtpExpenses, Date(2024, 3, 3), -20));
  const TDateTime day = Date(2024, 3, 3);
  EXPECT_DOUBLE_EQ(At(C::Incomes, day), 50);
  EXPECT_DOUBLE_EQ(At(C::Expenses, day), 20);
  EXPECT_DOUBLE_EQ(At(C::RestsBefore, day), 100);
  EXPECT_DOUBLE_EQ(At(C::RestsAfter, day), 130);
  EXPECT_DOUBLE_EQ(At(C::RestsBefore, Date(2024, 3, 2)), 100);
  for (TDateTime later : {Date(2024, 3, 4), Date(2024, 7, 1), Date(2024, 12, 31)}) {
    EXPECT_DOUBLE_EQ(At(C::RestsBefore, later), 130);
    EXPECT_DOUBLE_EQ(At(C::RestsAfter, later), 130);
  }
  EXPECT_EQ(Gantt->GetRestsAfterValue(day), Gantt->ValueAt(C::RestsAfter, 63));
}

TEST_F(GanttGridTest, EachKindOfOperationLandsInItsColumn)
{
  // Amounts carry the sign the operation was booked with, while flow columns show magnitudes.
  // Balance is the year-end RestsAfter with no incoming set. For example, shares sold as a DecPos
  // of +90 land in PFSell as 90 and add 90. The last case books on Stranger, so nothing shows.
  const TDateTime day = Date(2024, 5, 10);
  const struct
  {
    const char* Name;
    MOT Type;
    double Amount;
    QUuid Holding;
    QUuid Account;
    C Column;
    double Shown;
    double Balance;
  } cases[] = {
    {"transfer out", MOT::mtpPortfolioDecPos, -30, Bank, Cash, C::TransferDec, 30, -30},
    {"transfer in", MOT::mtpPortfolioIncPos, 40, Bank, Cash, C::TransferInc, 40, 40},
    {"loan taken", MOT::mtpPortfolioIncPos, 500, Loan, Cash, C::CreditInc, 500, 500},
    {"loan repaid", MOT::mtpPortfolioDecPos, -70, Loan, Cash, C::CreditDec, 70, -70},
    {"shares sold", MOT::mtpPortfolioDecPos, 90, Shares, Cash, C::PFSell, 90, 90},
    {"shares bought", MOT::mtpPortfolioIncPos, -60, Shares, Cash, C::PFBuy, 60, 60 * -1},
    {"shares bought by another account", MOT::mtpPortfolioIncPos, -60, Shares, Stranger, C::PFBuy, 0, 0},
  };
  // Both grids are cleared per case, so each case starts from empty days and a zero balance.
  for (const auto& c : cases) {
    Gantt->ClearGrid();
    Source->ClearGrid();
    TsxMoneyOperationInfo info = Op(c.Type, day, c.Amount, c.Holding);
    info.AccountID = c.Account;
    Add(info);
    EXPECT_DOUBLE_EQ(At(c.Column, day), c.Shown) << c.Name;
    EXPECT_DOUBLE_EQ(At(C::RestsAfter, Date(2024, 12, 31)), c.Balance) << c.Name;
  }
}

// A cheque head is an operation whose ChequeID equals its own OperationID. Neither it nor a plan
// announces a day, is counted or moves a value.
TEST_F(GanttGridTest, APlanAndTheHeadOfAChequeChangeNothing)
{
  TsxMoneyOperationInfo plan = Op(MOT::mtpExpenses, Date(2024, 2, 2), -10);
  plan.IsPlan = true;
  TsxMoneyOperationInfo head = Op(MOT::mtpExpenses, Date(2024, 2, 3), -15);
  head.ChequeID = head.OperationID;
  Add(plan);
  Add(head);
  EXPECT_TRUE(Became.empty());
  EXPECT_TRUE(Gantt->UsedDates().isEmpty());
  EXPECT_DOUBLE_EQ(At(C::Expenses, Date(2024, 2, 2)), 0);
  EXPECT_DOUBLE_EQ(At(C::Expenses, Date(2024, 2, 3)), 0);
  EXPECT_DOUBLE_EQ(At(C::RestsAfter, Date(2024, 12, 31)), 0);
}

// --- the day counter ---------------------------------------------------------------------------

TEST_F(GanttGridTest, TwoOperationsOnOneDayAreAnnouncedOnceAndGoOnce)
{
  // 1 April 2024 is row 31+29+31+1 = 92. The second operation only raises the count to 2. Deleting
  // the first leaves 1, so no day is announced as gone until the second is deleted.
  const TsxMoneyOperationInfo first = Op(MOT::mtpIncomes, Date(2024, 4, 1), 10);
  const TsxMoneyOperationInfo second = Op(MOT::mtpExpenses, Date(2024, 4, 1), -5);
  Add(first);
  Add(second);
  ASSERT_EQ(Became.size(), 1U);
  EXPECT_EQ(Became[0].first, 92);
  EXPECT_EQ(Became[0].second, QStringLiteral("01 апр"));
  EXPECT_EQ(Gantt->DateUsage(92), 2);
  Delete(first.OperationID);
  EXPECT_TRUE(Gone.empty());
  Delete(second.OperationID);
  ASSERT_EQ(Gone.size(), 1U);
  EXPECT_EQ(Gone[0].second, QStringLiteral("01 апр"));
  EXPECT_TRUE(Gantt->UsedDates().isEmpty());
}

// An edit that keeps the date, amount and flags raises only a values update. Changing the date
// makes the old day gone and the new one used. With no incoming balance, 4 June closes at 0 and 5
// June at -25.
TEST_F(GanttGridTest, ACommentStaysOnItsDayAndANewDateMovesTheOperation)
{
  TsxMoneyOperationInfo info = Op(MOT::mtpExpenses, Date(2024, 6, 1), -25);
  Add(info);
  Updated.clear();
  info.Comment = QStringLiteral("хлеб");
  Edit(info);
  EXPECT_EQ(Became.size(), 1U);
  EXPECT_TRUE(Gone.empty());
  EXPECT_FALSE(Updated.empty());
  EXPECT_DOUBLE_EQ(At(C::Expenses, Date(2024, 6, 1)), 25);

  info.OperationDate = Date(2024, 6, 5);
  Edit(info);
  ASSERT_EQ(Gone.size(), 1U);
  EXPECT_EQ(Gone[0].second, QStringLiteral("01 июн"));
  ASSERT_EQ(Became.size(), 2U);
  EXPECT_EQ(Became[1].second, QStringLiteral("05 июн"));
  EXPECT_DOUBLE_EQ(At(C::Expenses, Date(2024, 6, 1)), 0);
  EXPECT_DOUBLE_EQ(At(C::Expenses, Date(2024, 6, 5)), 25);
  EXPECT_DOUBLE_EQ(At(C::RestsAfter, Date(2024, 6, 4)), 0);
  EXPECT_DOUBLE_EQ(At(C::RestsAfter, Date(2024, 6, 5)), -25);
}

// Only facts that are not cheque heads sit on a day: whatever turns an operation into one
// or out of one counts it or uncounts it, so that a day with movements always shows and a
// day without never does.
TEST_F(GanttGridTest, ThePlanFlagAndTheChequeHeadCountAsMoves)
{
  // StartsAttached false means the operation starts as a plan. Each case ends by deleting the
  // operation and expects the day to be uncounted and no title left shown.
  const TDateTime day = Date(2024, 8, 8);
  const QString title = QStringLiteral("08 авг");
  const struct
  {
    const char* Name;
    bool StartsAttached;
    std::function<void(TsxMoneyOperationInfo&)> Change;
    int Usage;
    double Expenses;
  } cases[] = {
    {"plan turned into a fact", false, [](TsxMoneyOperationInfo& A) { A.IsPlan = false; }, 1, 40},
    {"fact turned into a plan", true, [](TsxMoneyOperationInfo& A) { A.IsPlan = true; }, 0, 0},
    {"item turned into a cheque head", true, [](TsxMoneyOperationInfo& A) { A.ChequeID = A.OperationID; }, 0, 0},
  };
  for (const auto& c : cases) {
    Gantt->ClearGrid();
    Source->ClearGrid();
    Shown.clear();
    TsxMoneyOperationInfo info = Op(MOT::mtpExpenses, day, -40);
    info.IsPlan = !c.StartsAttached;
    Add(info);
    c.Change(info);
    Edit(info);
    EXPECT_EQ(Gantt->DateUsage(Gantt->DateRowIndex(day)), c.Usage) << c.Name;
    EXPECT_EQ(Shown.count(title), static_cast<std::size_t>(c.Usage)) << c.Name;
    EXPECT_DOUBLE_EQ(At(C::Expenses, day), c.Expenses) << c.Name;
    Delete(info.OperationID);
    EXPECT_EQ(Gantt->DateUsage(Gantt->DateRowIndex(day)), 0) << c.Name;
    EXPECT_TRUE(Shown.empty()) << c.Name;
  }
}

// Removing a plan must not decrement the count the fact on the same day holds.
TEST_F(GanttGridTest, DeletingAPlanLeavesTheFactOfItsDayCounted)
{
  const TDateTime day = Date(2024, 9, 9);
  TsxMoneyOperationInfo plan = Op(MOT::mtpExpenses, day, -10);
  plan.IsPlan = true;
  Add(plan);
  Add(Op(MOT::mtpExpenses, day, -5));
  Delete(plan.OperationID);
  EXPECT_EQ(Gantt->DateUsage(Gantt->DateRowIndex(day)), 1);
  EXPECT_TRUE(Gone.empty());
}

// After ClearGridData the same fact is announced a second time. The year-end balance of 10, not
// 20, shows its flow is counted once after re-sending.
TEST_F(GanttGridTest, ClearingTheDataForgetsTheDaysInUseSoThatTheyAreAnnouncedAgain)
{
  const TsxMoneyOperationInfo info = Op(MOT::mtpIncomes, Date(2024, 1, 2), 10);
  Add(info);
  Gantt->ClearGridData();
  EXPECT_TRUE(Gantt->UsedDates().isEmpty());
  Gantt->UpdGantt(Source, Source->OperationByID(info.OperationID), TsxMoneyOperationInfo());
  EXPECT_EQ(Became.size(), 2U);
  EXPECT_DOUBLE_EQ(At(C::RestsAfter, Date(2024, 12, 31)), 10);
}

// --- a random sequence against a recomputation -------------------------------------------------------

struct TsxModelOp
{
  TsxMoneyOperationInfo Info;
};

// The flows of a day from the operations alone, as the account sees them.
struct TsxDayFlows
{
  // Flow is indexed by the column's integer value, so slots 0 to 10 cover every column and slot 0
  // stays unused. Count is the number of facts on the day.
  double Flow[11] = {};
  int Count = 0;
};

class GanttGridRandomTest : public GanttGridTest
{
protected:
  // Rebuilds every day from the model map alone, then walks the rows comparing flows, balances,
  // day counts and the shown titles.
  void Expect(const std::map<QUuid, TsxMoneyOperationInfo>& AOps, int AStep)
  {
    std::vector<TsxDayFlows> days(static_cast<std::size_t>(Gantt->RowCount()));
    for (const auto& [id, info] : AOps) {
      if (info.IsPlan || info.ChequeID == info.OperationID)
        continue;
      const int r = Gantt->DateRowIndex(info.OperationDate);
      ASSERT_TRUE(r >= 1 && r < Gantt->RowCount());
      TsxDayFlows& day = days[static_cast<std::size_t>(r)];
      ++day.Count;
      const double a = info.CurrencySum;
      const bool moves = info.OperationType == MOT::mtpPortfolioIncPos || info.OperationType == MOT::mtpPortfolioDecPos;
      auto flow = [&](C AColumn) -> double& { return day.Flow[static_cast<int>(AColumn)]; };
      // Classification: income adds its amount, and an expense subtracts its negative amount. Bank
      // moves split by sign, and Loan moves split by type whatever the account. Other moves count
      // only when booked on Cash, where a DecPos adds to PFSell and an IncPos subtracts from
      // PFBuy: -60 bought gives 60. A Stranger share move is still counted but adds no flow.
      if (info.OperationType == MOT::mtpIncomes)
        flow(C::Incomes) += a;
      else if (info.OperationType == MOT::mtpExpenses)
        flow(C::Expenses) -= a;
      else if (moves && info.PortfolioCategoryID == Bank)
        (a <= 0 ? flow(C::TransferDec) : flow(C::TransferInc)) += std::fabs(a);
      else if (moves && info.PortfolioCategoryID == Loan)
        (info.OperationType == MOT::mtpPortfolioIncPos ? flow(C::CreditInc) : flow(C::CreditDec)) += std::fabs(a);
      else if (moves && info.AccountID == Cash)
        (info.OperationType == MOT::mtpPortfolioDecPos ? flow(C::PFSell) += a : flow(C::PFBuy) -= a);
    }
    // The running balance starts at the incoming value. Each row must open at it and close at it
    // plus the day's net flow, with a tolerance of 1e-6.
    double balance = IncomingValue;
    std::set<QString> used;
    for (int r = 1; r < Gantt->RowCount(); ++r) {
      TsxDayFlows& day = days[static_cast<std::size_t>(r)];
      const double* f = day.Flow;
      auto v = [&](C AColumn) { return f[static_cast<int>(AColumn)]; };
      ASSERT_NEAR(Gantt->ValueAt(C::RestsBefore, r)->Value(), balance, 1e-6) << "step " << AStep << " row " << r;
      balance += v(C::Incomes) - v(C::Expenses) + v(C::TransferInc) - v(C::TransferDec) + v(C::PFSell) - v(C::PFBuy) +
                 v(C::CreditInc) - v(C::CreditDec);
      for (C column : {C::Incomes, C::Expenses, C::TransferInc, C::TransferDec, C::PFSell, C::PFBuy, C::CreditInc,
                       C::CreditDec})
        ASSERT_NEAR(Gantt->ValueAt(column, r)->Value(), v(column), 1e-6)
          << "step " << AStep << " row " << r << " column " << static_cast<int>(column);
      ASSERT_NEAR(Gantt->ValueAt(C::RestsAfter, r)->Value(), balance, 1e-6) << "step " << AStep << " row " << r;
      // The grid's count must equal the number of facts on the day. A day with any fact must be
      // the one whose title is shown.
      ASSERT_EQ(Gantt->DateUsage(r), day.Count) << "step " << AStep << " row " << r;
      if (day.Count > 0)
        used.insert(Gantt->RowTitle(r));
    }
    ASSERT_EQ(Shown, used) << "step " << AStep;
    ASSERT_EQ(static_cast<std::size_t>(Gantt->UsedDates().size()), used.size()) << "step " << AStep;
  }
};

TEST_F(GanttGridRandomTest, EveryDayEqualsARecomputationAfterEachStep)
{
  // The same random walk runs twice. The second pass widens the period to 2023–2024 and uses a
  // different seed and incoming balance.
  for (const bool allYears : {false, true}) {
    SCOPED_TRACE(allYears ? "all years" : "one year");
    if (allYears)
      Period.SetPeriodWidth(Date(2023, 1, 1), Date(2024, 12, 31));
    Source->ClearGrid();
    Gantt->ClearGrid();
    Shown.clear();
    SetIncoming(allYears ? 250 : 100);
    const int firstYear = allYears ? 2023 : 2024;
    // Fixed seeds make any failing step reproducible with the same operations.
    std::mt19937 random(allYears ? 4242 : 79);
    auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
    auto randomDate = [&] {
      // Few days, so that days share operations and lose them.
      return Date(pick(firstYear, 2024), pick(1, 3), pick(1, 4));
    };
    auto randomAmount = [&](MOT AType) {
      const double a = pick(1, 500);
      if (AType == MOT::mtpIncomes)
        return a;
      if (AType == MOT::mtpExpenses)
        return -a;
      // Portfolio moves get a random sign, so both directions of each kind occur.
      return pick(0, 1) ? a : -a;
    };
    auto randomOp = [&] {
      static const MOT types[] = {MOT::mtpIncomes, MOT::mtpExpenses, MOT::mtpPortfolioIncPos, MOT::mtpPortfolioDecPos};
      static const QUuid holdings[] = {Bank, Loan, Shares};
      const MOT type = types[pick(0, 3)];
      TsxMoneyOperationInfo info = Op(type, randomDate(), randomAmount(type));
      if (type != MOT::mtpIncomes && type != MOT::mtpExpenses)
        info.PortfolioCategoryID = holdings[pick(0, 2)];
      // About one operation in six starts as a plan.
      info.IsPlan = pick(0, 5) == 0;
      return info;
    };
    std::map<QUuid, TsxMoneyOperationInfo> ops;
    for (int step = 0; step < 400; ++step) {
      // An empty map forces an add. Otherwise four actions in ten add, four edit and two delete.
      const int action = ops.empty() ? 0 : pick(0, 9);
      if (action <= 3) {
        const TsxMoneyOperationInfo info = randomOp();
        Add(info);
        ops[info.OperationID] = info;
      } else if (action <= 7) {
        auto it = std::next(ops.begin(), pick(0, static_cast<int>(ops.size()) - 1));
        TsxMoneyOperationInfo info = it->second;
        // Each edit changes one thing. It may move the date, swap the account between Cash and
        // Stranger, redraw the amount, flip the plan flag, or toggle the cheque head. The last
        // case changes only the comment.
        switch (pick(0, 5)) {
        case 0: info.OperationDate = randomDate(); break;
        case 1: info.AccountID = info.AccountID == Cash ? Stranger : Cash; break;
        case 2: info.Sum = info.CurrencySum = randomAmount(info.OperationType); break;
        case 3: info.IsPlan = !info.IsPlan; break;
        case 4: info.ChequeID = info.ChequeID == info.OperationID ? QUuid() : info.OperationID; break;
        default: info.Comment = QString::number(step); break;
        }
        Edit(info);
        // The model copy is updated only after the grid has been told, so Expect compares against
        // the state the grid just received.
        it->second = info;
      } else {
        auto it = std::next(ops.begin(), pick(0, static_cast<int>(ops.size()) - 1));
        Delete(it->first);
        ops.erase(it);
      }
      Expect(ops, step);
      // An ASSERT failure inside Expect returns only from Expect. This check stops the walk at the
      // first broken step.
      if (HasFatalFailure())
        return;
    }
  }
}

} // namespace
