// The operations grid: a record written into a row and read back (amounts, commission,
// charge, plan over fact), the dates a row reads, the limit of operations per period and
// its message, requests with and without handlers, rows that handlers move or delete while
// an operation is being added, look-up by operation GUID, the tag cell, and the record's
// wrapper.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxVisualNode.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxEntityRepository.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxTags.h"
#include "sxTestEntity.h"
#include "sxTestOperationRecord.h"
#include "sxTestPeriodRelay.h"
#include "sxTestDate.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using sxTest::TsxTestPeriodRelay;
using sxTest::TsxTestPeriodRelayClass;

using Col = TsxMoneyOperationsColumn;
using MT = TsxMoneyOperationType;

class TestOperations : public TsxCustomMoneyOperations
{
public:
  using TsxCustomMoneyOperations::TsxCustomMoneyOperations;
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(TsxValueAggregation::vaAdd); }
};

using sxTest::Date;

class MoneyOperationsFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterRelay(FRelayClass);
    FGrid = NewGrid();
  }
  void TearDown() override
  {
    FGrid->teardown();
    FParent.reset();
    UnregisterRelay(FRelayClass);
  }

  TestOperations* NewGrid()
  {
    auto* grid = TsxCustomGrid::Create<TestOperations>(FParent.get());
    grid->SetPeriodController(FController.get());
    grid->ClearGrid(); // builds the header, the columns and the group rows
    return grid;
  }

  // An expense of the category on the day, paid from an account.
  TsxMoneyOperationInfo Expense(TDateTime ADate, double ASum = 100) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = FCategory;
    info.AccountID = FAccount;
    info.OperationType = MT::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = ASum;
    return info;
  }

  double NodeValue(TsxCustomRow* ARow, Col AColumn) const { return FGrid->OperationNode(ARow, AColumn)->Value(); }

  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TestOperations* FGrid = nullptr;
  const QUuid FCategory = QUuid::createUuid();
  const QUuid FAccount = QUuid::createUuid();
};

// --- record and row ------------------------------------------------------------------------

TEST_F(MoneyOperationsFixture, AFactWithCommissionAndChargeWritesEveryNodeAndReadsBackTheSame)
{
  ASSERT_EQ(FGrid->PeriodGroupRows().size(), 12u);
  TsxMoneyOperationInfo info = Expense(Date(2024, 3, 15), 900);
  info.CurrencySum = 10;
  info.CurrencyRate = 90;
  info.AccRate = 1;
  info.TransferRate = 2;
  info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
  info.CommissCurrencySum = 2;
  info.CommissPercent = 0.5;
  info.ChargeCurrencySum = 3;
  info.Comment = QStringLiteral("Обед");
  info.ExternalIDInfo = QStringLiteral("bank-17");
  info.UnitQuantity = 2;
  info.UnitPrice = 450;
  info.InvestResult = 7;
  TsxMoneyOperationRow* row = FGrid->AddOperation(info);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ParentRow(), FGrid->PeriodGroupRows()[2]);
  EXPECT_EQ(row->PeriodIndex(), 2);
  EXPECT_EQ(NodeValue(row, Col::FactSumms), 900);
  EXPECT_EQ(NodeValue(row, Col::CommissSums), 180);
  EXPECT_EQ(NodeValue(row, Col::CommissCurrencySums), 2);
  EXPECT_EQ(NodeValue(row, Col::AccCommissSums), 2);
  EXPECT_EQ(NodeValue(row, Col::TransferCommissSums), 4);
  EXPECT_EQ(NodeValue(row, Col::ChargeSums), 270);
  EXPECT_EQ(NodeValue(row, Col::AccChargeSums), 3);
  EXPECT_EQ(NodeValue(row, Col::PlanSumms), 0);
  EXPECT_EQ(row->ChargeSum(), 270);
  EXPECT_EQ(FGrid->OperationNode(row, Col::Dates)->Text(), TsxDateRoutines::MonthDayToStr(info.OperationDate));
  EXPECT_EQ(FGrid->OperationCount(), 1);

  TsxMoneyOperationInfo back;
  FGrid->GetOperations(FGrid->RowIndexOf(row), back);
  sxTest::ExpectSameRecord(back, info);
  EXPECT_FALSE(back.Result);

  // Without a commission every commission cell is 0 and the row keeps no commission record.
  TsxMoneyOperationInfo plain = Expense(Date(2024, 3, 16), 50);
  plain.CurrencyRate = 90;
  plain.AccRate = 1;
  plain.TransferRate = 2;
  TsxMoneyOperationRow* other = FGrid->AddOperation(plain);
  ASSERT_NE(other, nullptr);
  for (Col col : {Col::CommissSums, Col::CommissCurrencySums, Col::AccCommissSums, Col::TransferCommissSums,
                  Col::ChargeSums, Col::AccChargeSums})
    EXPECT_EQ(NodeValue(other, col), 0) << static_cast<int>(col);
  EXPECT_FALSE(other->HasCommissInfo());
  EXPECT_EQ(other->CommissPercent(), 0);
  other->SetCommissCalcType(TsxCommissCalcType::cmtNone);
  EXPECT_FALSE(other->HasCommissInfo());

  // The first operation loses its commission: the record goes with it.
  info.CommissCalcType = TsxCommissCalcType::cmtNone;
  FGrid->SetOperations(FGrid->RowIndexOf(row), info);
  EXPECT_EQ(NodeValue(row, Col::CommissSums), 0);
  EXPECT_EQ(row->CommissSum(), 0);

  // A plan written over the fact clears the fact cells.
  info.IsPlan = true;
  info.Sum = 40;
  FGrid->SetOperations(FGrid->RowIndexOf(row), info);
  EXPECT_EQ(NodeValue(row, Col::FactSumms), 0);
  EXPECT_EQ(NodeValue(row, Col::PlanSumms), 40);
}

// The interest part at the holding's rate: its share of the payment in the holding's currency,
// so principal and interest add up to that payment; at the rate for a payment of interest
// alone; none made for an operation without a holding or without interest; never part of the
// record read back.
TEST_F(MoneyOperationsFixture, TheInterestAtTheHoldingsRateIsItsShareOfThePaymentThere)
{
  const QUuid loan = QUuid::createUuid();
  struct Case
  {
    const char* Name;
    std::function<void(TsxMoneyOperationInfo&)> Set;
    bool Made;
    double Expected;
  };
  const Case cases[] = {
    // 8 000 roubles, 800 of them interest, are 100 $ of a dollar loan
    {"a repayment in roubles of a dollar loan",
     [&](TsxMoneyOperationInfo& I) {
       I.CurrencySum = I.Sum = I.AccSum = -8000;
       I.TransferSum = -100;
       I.TransferRate = 0.0125;
       I.ChargeCurrencySum = 800;
     },
     true, 10},
    // The payment at the holding's rate decides, not a rate that disagrees with it
    {"a holding's amount apart from the rate",
     [&](TsxMoneyOperationInfo& I) {
       I.CurrencySum = I.Sum = -110;
       I.TransferSum = -8800;
       I.TransferRate = 81;
       I.ChargeCurrencySum = 10;
     },
     true, 800},
    {"a plan",
     [&](TsxMoneyOperationInfo& I) {
       I.IsPlan = true;
       I.CurrencySum = I.Sum = -110;
       I.TransferSum = -8800;
       I.TransferRate = 80;
       I.ChargeCurrencySum = 10;
     },
     true, 800},
    {"interest alone",
     [&](TsxMoneyOperationInfo& I) {
       I.TransferRate = 80;
       I.ChargeCurrencySum = 10;
     },
     true, 800},
    {"no interest",
     [&](TsxMoneyOperationInfo& I) {
       I.CurrencySum = I.Sum = -110;
       I.TransferSum = -8800;
       I.TransferRate = 80;
     },
     false, 0},
    {"no holding",
     [&](TsxMoneyOperationInfo& I) {
       I.PortfolioCategoryID = QUuid();
       I.CurrencySum = I.Sum = -110;
       I.TransferSum = -8800;
       I.TransferRate = 80;
       I.ChargeCurrencySum = 10;
     },
     false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info = Expense(Date(2024, 3, 15));
    info.OperationType = MT::mtpPortfolioDecPos;
    info.PortfolioCategoryID = loan;
    c.Set(info);
    TsxMoneyOperationRow* row = FGrid->AddOperation(info);
    ASSERT_NE(row, nullptr);
    TsxCustomNode* cell = FGrid->MadeOperationNode(row, Col::TransferChargeSums);
    EXPECT_EQ(cell != nullptr, c.Made);
    if (cell) {
      EXPECT_DOUBLE_EQ(cell->Value(), c.Expected);
    }
    TsxMoneyOperationInfo back;
    FGrid->GetOperations(FGrid->RowIndexOf(row), back);
    sxTest::ExpectSameRecord(back, info);
    // The interest paid off, the cell holds none.
    info.ChargeCurrencySum = 0;
    FGrid->SetOperations(FGrid->RowIndexOf(row), info);
    if (TsxCustomNode* after = FGrid->MadeOperationNode(row, Col::TransferChargeSums)) {
      EXPECT_EQ(after->Value(), 0);
    }
  }
}

TEST_F(MoneyOperationsFixture, RowDatesReadFromYearMonthAndDay)
{
  TsxMoneyOperationRow* row = FGrid->AddOperation(Expense(Date(2024, 5, 5)));
  ASSERT_NE(row, nullptr);
  struct Case
  {
    const char* Name;
    int Year, Month, Day;
    TDateTime Expected;
  };
  const Case cases[] = {
    {"day 0 is the 1st", 2024, 2, 0, Date(2024, 2, 1)},
    {"month 0 and day 0 is 31 December", 2024, 0, 0, Date(2024, 12, 31)},
    {"a plain day", 2024, 2, 29, Date(2024, 2, 29)},
    {"a day before the zero date", 1800, 3, 1, Date(1800, 3, 1)},
    {"the empty sub-row's day 99 is no date", 2024, 2, 99, 0},
    {"a month no byte holds is no date", 2024, 300, 1, 0},
    {"nothing stored", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    row->SetYear(static_cast<std::uint16_t>(c.Year));
    row->SetMonth(static_cast<std::uint16_t>(c.Month));
    row->SetDay(static_cast<std::uint16_t>(c.Day));
    EXPECT_EQ(row->OperationDate(), c.Expected) << c.Name;
  }
  // A day past the end of its month reads back as the month's last.
  row->SetYear(2023);
  row->SetMonth(4);
  row->SetDay(31);
  TsxMoneyOperationInfo info;
  FGrid->GetOperations(FGrid->RowIndexOf(row), info);
  EXPECT_EQ(info.OperationDate, Date(2023, 4, 30));

  // The header and a group row read as a fresh record on the default date: today's day in
  // the active period (January while nothing is focused).
  TsxMoneyOperationInfo fresh, again;
  FGrid->GetOperations(0, fresh);
  FGrid->GetOperations(FGrid->RowIndexOf(FGrid->PeriodGroupRows()[4]), again);
  EXPECT_FALSE(fresh.OperationID.isNull());
  EXPECT_NE(fresh.OperationID, again.OperationID);
  EXPECT_TRUE(fresh.CategoryID.isNull());
  EXPECT_EQ(fresh.OperationDate, Date(2024, 1, 20));
}

// --- what is accepted, and the limit per period ---------------------------------------------

// A big history holds 150,000 operation rows, each taken from the row pool in 16-byte steps.
TEST(MoneyOperationRowClass, AnOperationRowTakesNoMoreThanSixteenOfTheRowPoolsSteps)
{
  EXPECT_LE(sizeof(TsxMoneyOperationRow), 256u);
}

TEST_F(MoneyOperationsFixture, RecordsWithoutCategoryAccountOrYearAreRefusedSilently)
{
  TsxMoneyOperationInfo income = Expense(Date(2024, 4, 1));
  income.OperationType = MT::mtpIncomes;
  income.AccountID = QUuid();
  income.PortfolioCategoryID = QUuid::createUuid();
  EXPECT_NE(FGrid->AddOperation(income), nullptr) << "a holding stands in for the account";
  income.OperationType = MT::mtpPortfolioIncPos;
  EXPECT_EQ(FGrid->AddOperation(income), nullptr);
  TsxMoneyOperationInfo noCategory = Expense(Date(2024, 4, 1));
  noCategory.CategoryID = QUuid();
  EXPECT_EQ(FGrid->AddOperation(noCategory), nullptr);
  EXPECT_EQ(FGrid->AddOperation(Expense(Date(2023, 4, 1))), nullptr) << "another year";
  EXPECT_EQ(FGrid->AddOperation(Expense(0)), nullptr) << "no date";
  EXPECT_EQ(FGrid->OperationCount(), 1);
}

TEST_F(MoneyOperationsFixture, AFullMonthRefusesTheNextOperationWithTheLimitInTheMessage)
{
  TsxCustomRow* march = FGrid->PeriodGroupRows()[2];
  FGrid->BeginLoading();
  for (int i = 0; i < 1199; ++i)
    ASSERT_NE(FGrid->AddOperation(Expense(Date(2024, 3, 1 + i % 28))), nullptr);
  FGrid->EndLoading();
  ASSERT_EQ(march->ChildRowsDeepCount(), 1199);
  ASSERT_NE(FGrid->AddOperation(Expense(Date(2024, 3, 10))), nullptr) << "the 1200th fits";
  const int rows = FGrid->RowCount();
  const int count = FGrid->OperationCount();
  ASSERT_EQ(count, 1200);
  try {
    FGrid->AddOperation(Expense(Date(2024, 3, 11)));
    FAIL() << "the 1201st was accepted";
  } catch (const EsxException& E) {
    EXPECT_TRUE(E.Message().startsWith(
      QStringLiteral("За период \"Март\" введено максимально возможное количество операций равное 1200.")))
      << E.Message().toStdString();
  }
  EXPECT_EQ(FGrid->RowCount(), rows);
  EXPECT_EQ(FGrid->OperationCount(), count);
  bool locked = false;
  std::thread other([&] {
    locked = FGrid->TryLockItems();
    if (locked)
      FGrid->UnLockItems();
  });
  other.join();
  EXPECT_TRUE(locked) << "the items lock was left held";
  // Another month still has room; a loading grid is not limited.
  EXPECT_NE(FGrid->AddOperation(Expense(Date(2024, 4, 1))), nullptr);
  FGrid->BeginLoading();
  EXPECT_NE(FGrid->AddOperation(Expense(Date(2024, 3, 12))), nullptr);
  FGrid->EndLoading();
}

TEST_F(MoneyOperationsFixture, InTheAllYearsModeTheMessageNamesTheLimitThatApplies)
{
  FGrid->teardown();
  FController = std::make_unique<TsxPeriodController>();
  FController->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(2020), TsxDateRoutines::LastDateOfAYear(2024));
  ASSERT_TRUE(FController->AllYearsMode());
  FGrid = NewGrid();
  ASSERT_EQ(FGrid->PeriodGroupRows().size(), 5u);
  EXPECT_EQ(FGrid->PeriodOperationsLimit(), 6000);
  FGrid->BeginLoading();
  for (int i = 0; i < 6000; ++i)
    FGrid->AddOperation(Expense(Date(2022, 1 + i % 12, 1 + i % 28)));
  FGrid->EndLoading();
  ASSERT_EQ(FGrid->OperationCount(), 6000);
  try {
    FGrid->AddOperation(Expense(Date(2022, 5, 5)));
    FAIL() << "the 6001st was accepted";
  } catch (const EsxException& E) {
    EXPECT_TRUE(E.Message().startsWith(
      QStringLiteral("За период \"2022\" введено максимально возможное количество операций равное 6000.")))
      << E.Message().toStdString();
  }
  EXPECT_NE(FGrid->AddOperation(Expense(Date(2023, 5, 5))), nullptr);
}

// An operation's amounts are its cells. Whether it was written as a record, cell by cell (as
// the user edits cells), through the row's accessors, or by a loader inside the load
// bracket, the row's amounts (what the portfolio reads), the record, and a total the amount
// cell is summed into (as the money control sums it) all tell the same; a change through one
// door is seen through the others.
TEST_F(MoneyOperationsFixture, AnOperationsAmountsReadTheSameThroughTheRowTheRecordAndATotal)
{
  using Write = std::function<TsxMoneyOperationRow*(TsxMoneyOperationInfo)>;
  // 120 in the main currency; a charge of 3 and a commission of 4 in a currency at 2.
  auto amounts = [](TsxMoneyOperationInfo& AInfo) {
    AInfo.Sum = 120;
    AInfo.CurrencyRate = 2;
    AInfo.ChargeCurrencySum = 3;
    AInfo.CommissCurrencySum = 4;
  };
  auto cells = [this](TsxMoneyOperationRow* ARow, bool APlan) {
    FGrid->OperationNode(ARow, APlan ? Col::PlanSumms : Col::FactSumms)->SetValue(120);
    FGrid->OperationNode(ARow, Col::ChargeCurrencySums)->SetValue(3);
    FGrid->OperationNode(ARow, Col::ChargeSums)->SetValue(6);
    FGrid->OperationNode(ARow, Col::CommissCurrencySums)->SetValue(4);
    FGrid->OperationNode(ARow, Col::CommissSums)->SetValue(8);
  };
  const struct Case
  {
    const char* name;
    bool plan;
    Write write;
  } cases[] = {
    {"a fact by record", false,
     [&](TsxMoneyOperationInfo AInfo) {
       amounts(AInfo);
       return FGrid->AddOperation(AInfo);
     }},
    {"a plan by record", true,
     [&](TsxMoneyOperationInfo AInfo) {
       amounts(AInfo);
       return FGrid->AddOperation(AInfo);
     }},
    {"a fact cell by cell", false,
     [&](TsxMoneyOperationInfo AInfo) {
       TsxMoneyOperationRow* row = FGrid->AddOperation(AInfo);
       cells(row, false);
       return row;
     }},
    {"a plan cell by cell", true,
     [&](TsxMoneyOperationInfo AInfo) {
       TsxMoneyOperationRow* row = FGrid->AddOperation(AInfo);
       cells(row, true);
       return row;
     }},
    {"a fact through the row", false,
     [&](TsxMoneyOperationInfo AInfo) {
       TsxMoneyOperationRow* row = FGrid->AddOperation(AInfo);
       row->SetSum(120);
       row->SetChargeCurrencySum(3);
       row->SetChargeSum(6);
       row->SetCommissCurrencySum(4);
       row->SetCommissSum(8);
       return row;
     }},
    {"a fact loaded in bulk", false,
     [&](TsxMoneyOperationInfo AInfo) {
       amounts(AInfo);
       FGrid->DoBeforeLoadData(FGrid, QString());
       TsxMoneyOperationRow* row = FGrid->AddOperation(AInfo);
       FGrid->DoDataLoaded(FGrid, QString());
       return row;
     }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FGrid->ClearGridData();
    TsxMoneyOperationInfo info = Expense(Date(2024, 4, 4), 0);
    info.IsPlan = c.plan;
    info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
    TsxMoneyOperationRow* row = c.write(info);
    ASSERT_NE(row, nullptr);
    const Col sumColumn = c.plan ? Col::PlanSumms : Col::FactSumms;
    // A total of another grid that sums the amount cell, as a category cell does.
    TsxCustomNode* total = FGrid->OperationNode(FGrid->PeriodGroupRows()[0], Col::InvestResults);
    total->SetCalcType(TsxNodeValueCalcType::ndcCustomSummary);
    FGrid->OperationNode(row, sumColumn)->RegisterAtSummaryNode(total, TsxValueAggregation::vaAdd, false);

    TsxMoneyOperationInfo read;
    FGrid->GetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(read.Sum, 120);
    EXPECT_EQ(row->Sum(), 120);
    EXPECT_EQ(total->Value(), 120);
    EXPECT_EQ(read.ChargeCurrencySum, 3);
    EXPECT_EQ(row->ChargeCurrencySum(), 3);
    EXPECT_EQ(row->ChargeSum(), 6);
    EXPECT_EQ(NodeValue(row, Col::ChargeSums), 6);
    EXPECT_EQ(read.CommissCurrencySum, 4);
    EXPECT_EQ(row->CommissCurrencySum(), 4);
    EXPECT_EQ(row->CommissSum(), 8);
    EXPECT_EQ(NodeValue(row, Col::CommissSums), 8);

    // One door in, every door out.
    row->SetSum(50);
    EXPECT_EQ(NodeValue(row, sumColumn), 50);
    EXPECT_EQ(total->Value(), 50);
    FGrid->OperationNode(row, sumColumn)->SetValue(70);
    EXPECT_EQ(row->Sum(), 70);
    read.Sum = 90;
    FGrid->SetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(row->Sum(), 90);
    EXPECT_EQ(total->Value(), 90);
  }
}

// The record reads a cell that keeps its value or text itself straight, and any other as the
// cell's Value() and Text() work it out: a handler of its own or of its column, a formula, a
// span over it, a text in a number's column, a number in the comment's.
TEST_F(MoneyOperationsFixture, TheRecordReadsEachCellAsItsValueAndItsTextGiveIt)
{
  using NVT = TsxNodeValueType;
  using NCT = TsxNodeValueCalcType;
  using Info = TsxMoneyOperationInfo;
  const struct Field
  {
    Col fact, plan; // the column the field comes from, in a fact and in a plan
    double Info::*value;
  } numbers[] = {
    {Col::FactSumms, Col::PlanSumms, &Info::Sum},
    {Col::AccFactSumms, Col::AccPlanSumms, &Info::AccSum},
    {Col::TransferFactSums, Col::TransferPlanSums, &Info::TransferSum},
    {Col::Quantities, Col::Quantities, &Info::UnitQuantity},
    {Col::Prices, Col::Prices, &Info::UnitPrice},
    {Col::CurrencySums, Col::CurrencySums, &Info::CurrencySum},
    {Col::CurrencyRates, Col::CurrencyRates, &Info::CurrencyRate},
    {Col::InvestResults, Col::InvestResults, &Info::InvestResult},
    {Col::AccRates, Col::AccRates, &Info::AccRate},
    {Col::TransferRates, Col::TransferRates, &Info::TransferRate},
    {Col::CommissCurrencySums, Col::CommissCurrencySums, &Info::CommissCurrencySum},
    {Col::ChargeCurrencySums, Col::ChargeCurrencySums, &Info::ChargeCurrencySum},
  };
  const auto left = [](TsxCustomNode* ANode) { return ANode->Row()->GetNode(ANode->Col()->GetIndex() - 1); };
  const struct Kind
  {
    const char* name;
    std::function<void(TsxCustomNode*)> make;
  } kinds[] = {
    {"kept by the cell", [](TsxCustomNode*) {}},
    {"a value handler of its own", [](TsxCustomNode* N) { N->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2 + 1; }); }},
    {"its column's value handler",
     [](TsxCustomNode* N) { N->Col()->SetOnGetNodeValue([](TsxCustomNode*, double& V) { V = V * 10 - 3; }); }},
    {"a text handler of its own", [](TsxCustomNode* N) { N->SetOnGetText([](TsxCustomNode*, QString& T) { T += "!"; }); }},
    {"its column's text handler",
     [](TsxCustomNode* N) { N->Col()->SetOnGetNodeText([](TsxCustomNode*, QString& T) { T = "(" + T + ")"; }); }},
    {"a sum of registered cells", [](TsxCustomNode* N) { N->SetCalcType(NCT::ndcCustomSummary); }},
    {"a sum of the cells to its left", [](TsxCustomNode* N) { N->SetCalcType(NCT::ndcRowSummary); }},
    {"a text", [](TsxCustomNode* N) { N->SetValueType(NVT::ndvText); N->SetText(QStringLiteral("12,5")); }},
    {"a number", [](TsxCustomNode* N) { N->SetValue(7.25); }},
    {"covered by the cell to its left", [&left](TsxCustomNode* N) { left(N)->SetColSpan(1); }},
    {"covering the cell to its right", [](TsxCustomNode* N) { N->SetColSpan(1); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto* grid = TsxCustomGrid::Create<TestOperations>(FParent.get());
    grid->SetPeriodController(FController.get());
    grid->ClearGrid();
    // Every field of the operation holds something of its own.
    const auto add = [&](bool APlan) {
      TsxMoneyOperationInfo info = Expense(Date(2024, 6, 9), 100);
      info.IsPlan = APlan;
      double next = 1.5;
      for (const Field& field : numbers)
        info.*field.value = next += 1.25;
      info.CommissCalcType = TsxCommissCalcType::cmtAdditional;
      info.CommissPercent = 1;
      info.Comment = QStringLiteral("Обед");
      return grid->AddOperation(info);
    };
    for (const bool plan : {false, true}) {
      for (const Field& field : numbers) {
        TsxMoneyOperationRow* row = add(plan);
        ASSERT_NE(row, nullptr);
        TsxCustomNode* node = grid->OperationNode(row, plan ? field.plan : field.fact);
        kind.make(node);
        TsxMoneyOperationInfo read;
        grid->GetOperations(grid->RowIndexOf(row), read);
        EXPECT_EQ(read.*field.value, node->Value()) << "column " << static_cast<int>(plan ? field.plan : field.fact);
      }
      TsxMoneyOperationRow* row = add(plan);
      ASSERT_NE(row, nullptr);
      TsxCustomNode* node = grid->OperationNode(row, Col::Comments);
      kind.make(node);
      TsxMoneyOperationInfo read;
      grid->GetOperations(grid->RowIndexOf(row), read);
      EXPECT_EQ(read.Comment, node->Text()) << "the comment";
    }
    grid->teardown();
  }
}

// The record as the grid read it before the record kept a reader of its own: each field from
// the row's field or from its made cell's Value() and Text(). Kept here as the reference the
// reader must give the same record as.
void ReferenceRecord(TsxCustomMoneyOperationsGrid& AGrid, int AIndex, TsxMoneyOperationInfo& AInfo)
{
  const auto value = [&](const TsxCustomRow* ARow, Col AColumn) {
    TsxCustomNode* node = AGrid.MadeOperationNode(ARow, AColumn);
    return node ? node->Value() : 0.0;
  };
  AInfo = EmptyMoneyOperationInfo;
  TsxMoneyOperationRow* row = AIndex >= 1 && AIndex < AGrid.RowCount() ? AGrid.GetOperationRows(AIndex) : nullptr;
  if (!row || row->HasZeroID()) {
    AInfo.OperationID = QUuid::createUuid();
    AInfo.OperationDate = AGrid.DefaultOperationDate();
    return;
  }
  AInfo.OperationID = row->OperationID();
  AInfo.CategoryID = row->ID();
  AInfo.AccountID = row->AccountID();
  AInfo.CurrencyID = row->CurrencyID();
  AInfo.PortfolioCategoryID = row->PortfolioCategoryID();
  AInfo.ExternalIDInfo = row->ExternalID();
  AInfo.CommissCalcType = row->CommissCalcType();
  if (AInfo.CommissCalcType != TsxCommissCalcType::cmtNone) {
    AInfo.CommissCurrencySum = row->CommissCurrencySum();
    AInfo.CommissPercent = row->CommissPercent();
  }
  AInfo.ChargeCurrencySum = row->ChargeCurrencySum();
  AInfo.ChequeID = row->ChequeID();
  AInfo.InternalIndex = row->InternalIndex();
  AInfo.OperationType = row->OperationType();
  AInfo.IsPlan = row->IsPlan();
  AInfo.Sum = value(row, AInfo.IsPlan ? Col::PlanSumms : Col::FactSumms);
  AInfo.AccSum = value(row, AInfo.IsPlan ? Col::AccPlanSumms : Col::AccFactSumms);
  AInfo.TransferSum = value(row, AInfo.IsPlan ? Col::TransferPlanSums : Col::TransferFactSums);
  if (TsxCustomNode* node = AGrid.MadeOperationNode(row, Col::Comments))
    AInfo.Comment = node->Text();
  AInfo.UnitQuantity = value(row, Col::Quantities);
  AInfo.UnitPrice = value(row, Col::Prices);
  AInfo.CurrencySum = value(row, Col::CurrencySums);
  AInfo.CurrencyRate = value(row, Col::CurrencyRates);
  AInfo.InvestResult = value(row, Col::InvestResults);
  AInfo.AccRate = value(row, Col::AccRates);
  AInfo.TransferRate = value(row, Col::TransferRates);
  AInfo.TagList = GetOperationRowTagIDs(row);
  AInfo.OperationDate = TsxCustomMoneyOperationsGrid::RecordDate(*row);
}

// Over a seeded mix of operations (plans and facts, commissions with and without their type,
// tags the repository knows and does not, cells with handlers, formulas and texts, rows
// without an ID) in the current year's grid and in the history grid, in use and while
// cleared, the record gives every field as the reference reader does, row by row.
TEST_F(MoneyOperationsFixture, TheRecordGivesEveryFieldAsTheReferenceReaderDoesOverAMixOfRows)
{
  sxTest::TsxTestEntityFactory factory;
  const std::shared_ptr<TsxEntityRepository> repository = TsxEntityRepository::Create(&factory);
  const QUuid known = QUuid::createUuid(), unknown = QUuid::createUuid();
  sxTest::AsTestEntity(repository->Add(known))->Title = QStringLiteral("Отпуск");
  const QByteArray tagLists[] = {
    QByteArray(), sxGUIDRoutines::GUIDToAnsiString(known), sxGUIDRoutines::GUIDToAnsiString(unknown),
    sxGUIDRoutines::GUIDToAnsiString(known) + ';' + sxGUIDRoutines::GUIDToAnsiString(unknown)};
  const Col cellColumns[] = {Col::FactSumms, Col::PlanSumms, Col::AccFactSumms, Col::TransferPlanSums,
                             Col::CommissCurrencySums, Col::ChargeCurrencySums, Col::Prices, Col::Comments};
  const std::function<void(TsxCustomNode*)> cellKinds[] = {
    [](TsxCustomNode*) {},
    [](TsxCustomNode* N) { N->SetOnGetValue([](TsxCustomNode*, double& V) { V = V * 2 + 1; }); },
    [](TsxCustomNode* N) { N->SetOnGetText([](TsxCustomNode*, QString& T) { T += "!"; }); },
    [](TsxCustomNode* N) { N->SetCalcType(TsxNodeValueCalcType::ndcRowSummary); },
    [](TsxCustomNode* N) { N->SetValueType(TsxNodeValueType::ndvText); N->SetText(QStringLiteral("3,5")); },
    [](TsxCustomNode* N) { N->SetColSpan(1); },
  };

  auto* history = TsxCustomGrid::Create<TsxHistoryOperations>(FParent.get());
  history->SetYear(2025);
  history->ClearGrid();
  const struct Grid
  {
    const char* name;
    TsxCustomMoneyOperations* grid;
    int firstYear, years;
  } grids[] = {{"the current year", FGrid, 2024, 1}, {"the history of past years", history, 2016, 8}};
  std::mt19937 random(20261216);
  const auto pick = [&random](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.name);
    g.grid->SetTagRepository(repository);
    for (int i = 0; i < 120; ++i) {
      TsxMoneyOperationInfo info = Expense(Date(g.firstYear + pick(g.years), 1 + pick(12), 1 + pick(28)), pick(5000) / 4.0);
      info.IsPlan = pick(3) == 0;
      info.OperationType = pick(2) ? MT::mtpExpenses : MT::mtpIncomes;
      info.CommissCalcType = static_cast<TsxCommissCalcType>(pick(3));
      // A commission without its type keeps its amount and percent in the record it was given.
      info.CommissCurrencySum = pick(2) ? pick(40) / 2.0 : 0;
      info.CommissPercent = pick(2) ? pick(10) / 4.0 : 0;
      info.ChargeCurrencySum = pick(2) ? pick(30) / 2.0 : 0;
      info.CurrencySum = pick(2) ? pick(900) / 8.0 : 0;
      info.CurrencyRate = pick(2) ? 90.5 : 0;
      info.AccRate = pick(2) ? 1.25 : 0;
      info.TransferRate = pick(2) ? 2 : 0;
      info.UnitQuantity = pick(2) ? pick(9) : 0;
      info.UnitPrice = pick(2) ? pick(700) / 4.0 : 0;
      info.InvestResult = pick(4) == 0 ? pick(100) - 50 : 0;
      info.Comment = pick(2) ? QStringLiteral("Обед %1").arg(i) : QString();
      info.ExternalIDInfo = pick(4) == 0 ? QStringLiteral("bank-%1").arg(i) : QString();
      info.ChequeID = pick(5) == 0 ? QUuid::createUuid() : QUuid();
      info.TagList = tagLists[pick(4)];
      TsxMoneyOperationRow* row = g.grid->AddOperation(info);
      ASSERT_NE(row, nullptr) << i;
      if (pick(3) == 0)
        cellKinds[pick(6)](g.grid->OperationNode(row, cellColumns[pick(8)]));
    }
    // A new row without an ID, as a dialog's grid has one.
    const TsxAppointment plain{};
    g.grid->AddNewRow(&plain, nullptr);
    for (const bool cleared : {false, true}) {
      SCOPED_TRACE(cleared ? "cleared" : "in use");
      std::optional<TsxGridStateGuard> cleaning;
      if (cleared)
        cleaning.emplace(*g.grid, TsxGridStates::gsCleaning);
      ASSERT_EQ(g.grid->IsCleared(), cleared);
      int operations = 0;
      for (int r = -1; r <= g.grid->RowCount(); ++r) {
        SCOPED_TRACE(r);
        TsxMoneyOperationInfo read, reference;
        g.grid->GetOperations(r, read);
        ReferenceRecord(*g.grid, r, reference);
        TsxMoneyOperationRow* row = r >= 1 && r < g.grid->RowCount() ? g.grid->GetOperationRows(r) : nullptr;
        if (row && !row->HasZeroID()) {
          ++operations;
        } else {
          // A record with nothing to read takes a new GUID each time.
          EXPECT_FALSE(read.OperationID.isNull());
          read.OperationID = reference.OperationID;
        }
        sxTest::ExpectSameRecord(read, reference);
      }
      EXPECT_EQ(operations, 120);
    }
    g.grid->SetTagRepository(nullptr);
  }
  history->teardown();
}

// A grid with a currency list of its own, as the portfolio keeps one.
class OwnCurrencyOperations : public TestOperations, public IsxGridCurrencyList
{
public:
  using TestOperations::TestOperations;
  const TsxCurrencyList* GridCurrencyList() const override { return &Currencies; }
  TsxCurrencyList Currencies;
};

TEST_F(MoneyOperationsFixture, ALoadedOperationTakesItsCurrencysCodeAsAnAddedOneDoes)
{
  auto* grid = TsxCustomGrid::Create<OwnCurrencyOperations>(FParent.get());
  grid->SetPeriodController(FController.get());
  grid->ClearGrid();
  const auto newID = [] { return QUuid::createUuid(); };
  const QUuid rub = newID(), usd = newID(), later = newID();
  const auto text = [](const QUuid& AID) { return AID.toString(QUuid::WithBraces).toUpper(); };
  grid->Currencies.AddCurrency("RUB", QStringLiteral("Рубль"), text(rub), 1);
  grid->Currencies.AddCurrency("USD", QStringLiteral("Доллар"), text(usd), 75);
  const auto add = [&](const QUuid& ACurrency) {
    TsxMoneyOperationInfo info = Expense(Date(2024, 5, 6));
    info.CurrencyID = ACurrency;
    TsxMoneyOperationRow* row = grid->AddOperation(info);
    return row ? row->CurrencyCode() : QByteArray("no row");
  };
  const struct
  {
    const char* name;
    QUuid currency;
    QByteArray code;
  } cases[] = {
    {"the main currency", rub, "RUB"},     {"another", usd, "USD"},   {"the main one again", rub, "RUB"},
    {"one the list does not know", later, ""}, {"none", QUuid(), ""}, {"another again", usd, "USD"},
  };
  grid->DoBeforeLoadData(grid, QString());
  for (const auto& c : cases)
    EXPECT_EQ(add(c.currency), c.code) << "loaded: " << c.name;
  grid->DoDataLoaded(grid, QString());
  for (const auto& c : cases)
    EXPECT_EQ(add(c.currency), c.code) << "added: " << c.name;

  // The list learns a currency between two loads: the next load finds it.
  grid->Currencies.AddCurrency("EUR", QStringLiteral("Евро"), text(later), 82);
  grid->DoBeforeLoadData(grid, QString());
  EXPECT_EQ(add(later), QByteArray("EUR"));
  EXPECT_EQ(add(usd), QByteArray("USD"));
  grid->DoDataLoaded(grid, QString());
  EXPECT_EQ(add(later), QByteArray("EUR"));
  grid->teardown();
}

// --- requests ------------------------------------------------------------------------------

TEST_F(MoneyOperationsFixture, WithoutHandlersNewAddsEditRefusesDeleteDeletesAndTheFacadeDeletesNothing)
{
  TsxMoneyOperationInfo info = Expense(Date(2024, 6, 1), 10);
  FGrid->NewOperationRequest(info);
  EXPECT_TRUE(info.Result);
  ASSERT_EQ(FGrid->OperationCount(), 1);
  const int index = FGrid->OperationByID(info.OperationID);
  ASSERT_GT(index, 0);

  EXPECT_FALSE(FGrid->EditOperationRequest(info.OperationID, 500.0));
  EXPECT_FALSE(FGrid->EditOperationRequest(index, QStringLiteral("new")));
  EXPECT_EQ(NodeValue(FGrid->GetRow(index), Col::FactSumms), 10);
  EXPECT_EQ(FGrid->OperationNode(FGrid->GetRow(index), Col::Comments)->Text(), QString());

  bool result = true;
  FGrid->DeleteOperation(info.OperationID, result);
  EXPECT_FALSE(result);
  EXPECT_EQ(FGrid->OperationByID(info.OperationID), index);

  EXPECT_FALSE(FGrid->DeleteOperationRequest(-1));
  EXPECT_FALSE(FGrid->DeleteOperationRequest(0)) << "the header holds no operation";
  TsxMoneyOperationInfo deleted;
  FGrid->SetOnAfterDelete([&](QObject*, TsxMoneyOperationInfo* AInfo) { deleted = *AInfo; });
  EXPECT_TRUE(FGrid->DeleteOperationRequest(info.OperationID));
  EXPECT_EQ(FGrid->OperationByID(info.OperationID), -1);
  EXPECT_EQ(FGrid->OperationCount(), 0);
  EXPECT_EQ(deleted.OperationID, info.OperationID);
  EXPECT_EQ(deleted.Sum, 10);
}

TEST_F(MoneyOperationsFixture, HandlersAnswerTheRequests)
{
  FGrid->SetOnInsertRequest([](QObject*, TsxMoneyOperationInfo& AInfo) { AInfo.Result = AInfo.CurrencySum < 100; });
  std::vector<bool> typedAmounts;
  FGrid->SetOnEditRequest([&typedAmounts](QObject*, TsxMoneyOperationInfo& AInfo) {
    typedAmounts.push_back(AInfo.AmountTyped);
    AInfo.Comment = QStringLiteral("правка");
    AInfo.Result = true;
  });
  FGrid->SetOnDeleteRequest([](QObject*, TsxMoneyOperationInfo* AInfo) { AInfo->Result = false; });
  FGrid->SetOnGetDateForNewOperation([](QObject*, TsxMoneyOperationInfo*) { return Date(2024, 7, 7); });

  TsxNewOperationRequest request500;
  request500.Sender = FGrid;
  request500.OperationType = MT::mtpExpenses;
  request500.CategoryID = FCategory;
  request500.FactValue = 500;
  const TsxMoneyOperationInfo refused = FGrid->NewOperationRequest(request500);
  EXPECT_TRUE(refused.OperationID.isNull() && refused.CategoryID.isNull()) << "a refusal hands back the empty record";
  EXPECT_EQ(FGrid->OperationCount(), 0);
  TsxMoneyOperationInfo request = Expense(Date(2024, 7, 1));
  request.CurrencySum = 5;
  FGrid->NewOperationRequest(request);
  ASSERT_EQ(FGrid->OperationCount(), 1);

  EXPECT_TRUE(FGrid->EditOperationRequest(request.OperationID, 77.0));
  const int index = FGrid->OperationByID(request.OperationID);
  EXPECT_EQ(NodeValue(FGrid->GetRow(index), Col::FactSumms), 77);
  EXPECT_EQ(FGrid->OperationNode(FGrid->GetRow(index), Col::Comments)->Text(), QStringLiteral("правка"));
  // The dialog is told a typed amount from one opened as it is: the typed one is gone on with.
  EXPECT_TRUE(FGrid->EditOperationRequest(request.OperationID, 0.0));
  EXPECT_EQ(typedAmounts, (std::vector<bool>{true, false}));
  EXPECT_FALSE(FGrid->DeleteOperationRequest(index));
  EXPECT_EQ(FGrid->OperationCount(), 1);
}

// A request names the values a new operation starts with; whatever it leaves out stays empty.
TEST_F(MoneyOperationsFixture, ANewOperationRequestStartsTheRecordWithTheValuesItNames)
{
  FGrid->SetOnGetDateForNewOperation([](QObject*, TsxMoneyOperationInfo*) { return Date(2024, 7, 7); });
  const QUuid holding = QUuid::createUuid(), currency = QUuid::createUuid();
  TsxMoneyOperationInfo asked;
  FGrid->SetOnInsertRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) { asked = AInfo; });
  const TsxMoneyOperationInfo added = FGrid->NewOperationRequest({.OperationType = MT::mtpIncomes,
                                                                  .CategoryID = FCategory,
                                                                  .PortfolioCategoryID = holding,
                                                                  .AccountID = FAccount,
                                                                  .CurrencyID = currency,
                                                                  .FactValue = 12.5,
                                                                  .Quantity = 3,
                                                                  .ExternalID = QStringLiteral("BANK-1")});
  EXPECT_TRUE(asked.Result) << "the owner is asked with the answer preset to yes";
  EXPECT_EQ(added.OperationType, MT::mtpIncomes);
  EXPECT_EQ(added.CategoryID, FCategory);
  EXPECT_EQ(added.PortfolioCategoryID, holding);
  EXPECT_EQ(added.AccountID, FAccount);
  EXPECT_EQ(added.CurrencyID, currency);
  EXPECT_EQ(added.CurrencySum, 12.5);
  EXPECT_EQ(added.UnitQuantity, 3);
  EXPECT_EQ(added.ExternalIDInfo, QStringLiteral("BANK-1"));
  EXPECT_EQ(added.OperationDate, Date(2024, 7, 7));
  EXPECT_EQ(added.Sum, 0) << "the fact value is the currency sum";
  EXPECT_TRUE(added.ChequeID.isNull() && added.Comment.isEmpty() && added.TagList.isEmpty());
  EXPECT_EQ(FGrid->OperationCount(), 1);
}

// A row that was added and written is answered and counted even when an after-edit handler
// moved it; a row that a handler deleted is not answered and not counted.
TEST_F(MoneyOperationsFixture, AnAddedRowIsAnsweredAndCountedWhereverTheHandlersMovedIt)
{
  TsxMoneyOperationRow* first = FGrid->AddOperation(Expense(Date(2024, 2, 1)));
  ASSERT_NE(first, nullptr);
  const TsxMoneyOperationInfo second = Expense(Date(2024, 2, 2));
  FGrid->SetOnAfterEdit([&](QObject*, int ARow, const TsxMoneyOperationInfo*) {
    if (FGrid->GetOperationRows(ARow)->OperationID() == second.OperationID && first) {
      TsxCustomRow* gone = first;
      first = nullptr;
      FGrid->DeleteRow(FGrid->RowIndexOf(gone)); // every later row moves up by one
    }
  });
  TsxMoneyOperationRow* row = FGrid->AddOperation(second);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->OperationID(), second.OperationID);
  EXPECT_EQ(FGrid->OperationCount(), 1);

  const TsxMoneyOperationInfo third = Expense(Date(2024, 2, 3));
  FGrid->SetOnAfterEdit([&](QObject*, int ARow, const TsxMoneyOperationInfo*) {
    if (FGrid->GetOperationRows(ARow)->OperationID() == third.OperationID)
      FGrid->DeleteRow(ARow);
  });
  EXPECT_EQ(FGrid->AddOperation(third), nullptr);
  EXPECT_EQ(FGrid->OperationCount(), 1);
}

// --- look-ups -------------------------------------------------------------------------------

// The layout's top-level rows are the period group rows: every period in order, each with
// its operations under it, after the fixed header; nothing else is left out or added.
TEST_F(MoneyOperationsFixture, TheLayoutShowsEveryPeriodWithItsOperations)
{
  TsxMoneyOperationRow* march = FGrid->AddOperation(Expense(Date(2024, 3, 15)));
  TsxMoneyOperationRow* january = FGrid->AddOperation(Expense(Date(2024, 1, 2)));
  TsxMoneyOperationRow* march2 = FGrid->AddOperation(Expense(Date(2024, 3, 1)));
  ASSERT_TRUE(march && january && march2);
  FGrid->SetRowOrderChanged();
  FGrid->UpdateColAndRowPositions();
  std::vector<TsxCustomRow*> expected{FGrid->GetRow(0)};
  for (TsxMoneyOperationRow* period : FGrid->PeriodGroupRows()) {
    expected.push_back(period);
    for (int i = 0; i < period->ChildRowsCount(); ++i)
      expected.push_back(period->ChildRow(i));
  }
  ASSERT_EQ(expected.size(), std::size_t{1 + 12 + 3});
  std::vector<TsxCustomRow*> shown;
  for (int v = 0; TsxCustomRow* row = FGrid->GetVisualRow(v); ++v)
    shown.push_back(row);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(january->ParentRow(), FGrid->PeriodGroupRows()[0]);
  EXPECT_EQ(march->ParentRow(), FGrid->PeriodGroupRows()[2]);
}

TEST_F(MoneyOperationsFixture, OperationsAreFoundByGuidUnderTheirPeriodOrParent)
{
  TsxMoneyOperationInfo plan = Expense(Date(2024, 8, 1));
  plan.IsPlan = true;
  TsxMoneyOperationRow* head = FGrid->AddOperation(plan);
  TsxMoneyOperationInfo fact = Expense(Date(2024, 8, 2));
  fact.ChequeID = plan.OperationID; // kept under its plan, not moved to the month
  TsxMoneyOperationRow* nested = FGrid->AddOperation(fact);
  ASSERT_TRUE(head && nested);
  nested->SetParentRow(head);
  EXPECT_EQ(FGrid->GetOperationRow(fact.OperationID), FGrid->RowIndexOf(nested));
  EXPECT_EQ(FGrid->GetOperationRow(fact.OperationID, head), FGrid->RowIndexOf(nested));
  EXPECT_EQ(FGrid->GetOperationRow(fact.OperationID, FGrid->PeriodGroupRows()[0]), -1);
  EXPECT_EQ(FGrid->GetOperationRow(QUuid::createUuid()), -1);
  // A new GUID written into the row moves it in the index.
  TsxMoneyOperationInfo changed = fact;
  changed.OperationID = QUuid::createUuid();
  FGrid->SetOperations(FGrid->RowIndexOf(nested), changed);
  EXPECT_EQ(FGrid->OperationByID(fact.OperationID), -1);
  EXPECT_EQ(FGrid->OperationByID(changed.OperationID), FGrid->RowIndexOf(nested));
  // Clearing forgets every operation.
  FGrid->ClearGridData();
  EXPECT_EQ(FGrid->OperationByID(plan.OperationID), -1);
  EXPECT_EQ(FGrid->OperationCount(), 0);
  EXPECT_EQ(FGrid->PeriodGroupRows().size(), 12u);
}

// --- tags -----------------------------------------------------------------------------------

TEST_F(MoneyOperationsFixture, TheTagCellShowsNamedTagsAsLinks)
{
  TsxMoneyOperationRow* row = FGrid->AddOperation(Expense(Date(2024, 9, 9)));
  ASSERT_NE(row, nullptr);
  TsxTrivialTagList& list = row->EnsureTagList();
  for (const char* name : {"a", " ", "b"}) {
    TsxCustomTag* tag = list.GetTagByIndex(list.Add(QString::fromLatin1(name)));
    tag->SetTagName(QString::fromLatin1(name));
    tag->SetTagID(QUuid::createUuid());
  }
  row->SetHasTags(true);
  RefreshOperationRowTagsText(row);
  auto* node = dynamic_cast<TsxVisualNode*>(FGrid->OperationNode(row, Col::Tags));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Text(), QStringLiteral("a; b"));
  ASSERT_EQ(node->TextLinks()->TextLinksCount(), 2);
  EXPECT_EQ(node->TextLinks()->GetTextLink(1)->LinkID, list.GetTagByIndex(2)->TagID());
  // Old files keep tag names in the stored text: it is kept as it is.
  SetOperationRowTagIDs(row, QByteArray("Отпуск;Море"), nullptr);
  EXPECT_EQ(GetOperationRowStoredTagIDs(row), QByteArray("Отпуск;Море"));
  EXPECT_FALSE(OperationRowHasTags(row));
  SetOperationRowTagIDs(row, QByteArray(), nullptr);
  EXPECT_EQ(row->TagList(), nullptr);
  EXPECT_EQ(node->Text(), QString());
}

// An operation keeps its tag IDs whatever the tag repository knows: written into a grid
// without a repository, or with one that does not know a tag yet, it reads back with every
// tag, and an edit or the removal of another tag keeps them.
TEST_F(MoneyOperationsFixture, AnOperationKeepsItsTagIDsWhateverTheRepositoryKnows)
{
  sxTest::TsxTestEntityFactory factory;
  const std::shared_ptr<TsxEntityRepository> knowsOne = TsxEntityRepository::Create(&factory);
  const QUuid known = QUuid::createUuid(), unknown = QUuid::createUuid();
  sxTest::AsTestEntity(knowsOne->Add(known))->Title = QStringLiteral("Отпуск");
  const QByteArray ids = sxGUIDRoutines::GUIDToAnsiString(known) + ';' + sxGUIDRoutines::GUIDToAnsiString(unknown);

  const struct Case
  {
    const char* name;
    std::shared_ptr<IsxEntityRepository> repository;
    QString cell;
  } cases[] = {
    {"no repository", nullptr, QString()},
    {"a repository that knows one tag", knowsOne, QStringLiteral("Отпуск")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FGrid->ClearGridData();
    FGrid->SetTagRepository(c.repository);
    TsxMoneyOperationInfo info = Expense(Date(2024, 9, 9));
    info.TagList = ids;
    TsxMoneyOperationRow* row = FGrid->AddOperation(info);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(OperationRowHasTags(row));
    EXPECT_EQ(FGrid->OperationNode(row, Col::Tags)->Text(), c.cell);

    TsxMoneyOperationInfo read;
    FGrid->GetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(read.TagList, ids);
    // An edit writes the record it read back: the tags stay.
    read.Comment = QStringLiteral("правка");
    FGrid->SetOperations(FGrid->RowIndexOf(row), read);
    FGrid->GetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(read.TagList, ids);
    // Removing the tag it knows leaves the one it does not.
    RemoveTagFromOperationRow(row, known);
    FGrid->GetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(read.TagList, sxGUIDRoutines::GUIDToAnsiString(unknown));
    EXPECT_EQ(FGrid->OperationNode(row, Col::Tags)->Text(), QString());
    RemoveTagFromOperationRow(row, unknown);
    FGrid->GetOperations(FGrid->RowIndexOf(row), read);
    EXPECT_EQ(read.TagList, QByteArray());
    EXPECT_FALSE(OperationRowHasTags(row));
  }
  FGrid->SetTagRepository(nullptr);
}

// --- the record's wrapper ---------------------------------------------------------------------

TEST(MoneyOperationInfoClass, WrappersCopyIntoEachOtherAndStayIndependent)
{
  TsxMoneyOperationInfoClass empty;
  EXPECT_EQ(empty.Color(), 0xFFFFFFu);
  EXPECT_TRUE(empty.Info.OperationID.isNull());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.Comment = QStringLiteral("чек");
  info.ActiveAttributes = TsxOperationAttributes::FromBits(0x1FF);
  auto source =
    TsxMoneyOperationInfoClass::GetInfoObject(info, QStringLiteral("Еда"), QStringLiteral("Наличные"), 0x123456);
  TsxMoneyOperationInfoClass copy;
  copy.Assign(*source);
  source->Info.Comment = QStringLiteral("другой");
  EXPECT_EQ(copy.Info.Comment, QStringLiteral("чек"));
  EXPECT_EQ(copy.Info.ActiveAttributes.ToBits(), 0x1FFu);
  EXPECT_EQ(copy.CategoryTitle(), QStringLiteral("Еда"));
  EXPECT_EQ(copy.AccountTitle(), QStringLiteral("Наличные"));
  EXPECT_EQ(copy.Color(), 0x123456u);
  auto made = copy.NewInstance();
  made->Assign(copy);
  EXPECT_EQ(dynamic_cast<TsxMoneyOperationInfoClass&>(*made).Info.OperationID, info.OperationID);
}

} // namespace
