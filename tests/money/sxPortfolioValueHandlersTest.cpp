// The portfolio's value handlers on a grid: a holding's figures read from the operations
// registered into its columns, recomputed from them whatever is read first.

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsNodeSorter.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxPortfolioValueHandlers.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"
#include "sxTestPortfolioGrid.h"

#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;

const QString RoubleID = QStringLiteral("{1D4A0F4E-7C1B-4B55-9E53-6B4C2B9E0001}");
const QString DollarID = QStringLiteral("{1D4A0F4E-7C1B-4B55-9E53-6B4C2B9E0002}");

// A portfolio-like grid with the fixed and period columns and a currency list of its own:
// roubles (the main currency) and dollars at 90.
class HandlersGrid : public sxTest::TsxTestPortfolioGrid, public IsxGridCurrencyList
{
public:
  using TsxTestPortfolioGrid::TsxTestPortfolioGrid;

  void init() override
  {
    TsxTestPortfolioGrid::init();
    FCurrencies = TsxCurrencyList::CreateList();
    FCurrencies->AddCurrency("RUB", QStringLiteral("Рубль"), RoubleID, 1);
    FCurrencies->AddCurrency("USD", QStringLiteral("Доллар США"), DollarID, 90);
  }
  const TsxCurrencyList* GridCurrencyList() const override { return FCurrencies.get(); }

  template <typename T>
  T* Add(const QByteArray& ACode, TsxCustomRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return dynamic_cast<T*>(GetRow(AddNewCustomRow(&sxNewRow<T>, &appointment, AParent)));
  }

private:
  std::unique_ptr<TsxCurrencyList> FCurrencies;
};

class HandlersFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FGrid = TsxCustomGrid::Create<HandlersGrid>(FParent.get());
    FGrid->SetPeriodController(&FController); // 2024
    FGrid->ClearGrid();
    sxPortfolioValueHandlers::Install(Cols());
    Cols()->SetupColumns();
    FGrid->SetRowClass(&sxNewRow<TsxPortfolioCategoryRow>); // the kinds of a group
    FInvestments = FGrid->Add<TsxPortfolioGroupInvestments>("INVESTMENTS");
    ASSERT_NE(FInvestments, nullptr);
    FShare = FGrid->Add<TsxPortfolioCategoryRow>("SHARE", FInvestments->Securities());
    ASSERT_NE(FShare, nullptr);
    Cols()->SetOnInvestResultComputed([this](int ARow, double AValue) { Results.emplace_back(ARow, AValue); });
  }
  void TearDown() override { FGrid->teardown(); }

  Columns* Cols() const { return FGrid->PortfolioColumns(); }
  TsxCustomNode* Node(TsxCustomRow* ARow, ColGetter AColumn) const
  {
    return ARow->GetNode(FGrid->ColIndexOf((Cols()->*AColumn)()));
  }
  void Set(ColGetter AColumn, double AValue) { Node(FShare, AColumn)->SetValue(AValue); }
  // The step the control runs after a recalculation.
  void Publish() { sxPortfolioValueHandlers::PublishStatedFigures(FShare, Cols()); }
  // What the column's handler gives for the holding.
  double Computed(ColGetter AColumn)
  {
    double value = 0;
    (Cols()->*AColumn)()->OnGetNodeValue()(Node(FShare, AColumn), value);
    return value;
  }
  // An operation of the holding, registered into its column.
  TsxMoneyOperationRow* Operation(ColGetter AColumn, double AQuantity, double ASum, int AYear, int AMonth, int ADay)
  {
    auto* row = FGrid->Add<TsxMoneyOperationRow>("OPERATION");
    row->SetYear(AYear);
    row->SetMonth(AMonth);
    row->SetDay(ADay);
    row->SetSum(ASum);
    TsxCustomNode* node = Node(row, AColumn);
    node->SetValue(AQuantity);
    node->AsTreeNode()->RegisterAtSummaryNode(Node(FShare, AColumn), TsxValueAggregation::vaAdd, true);
    return row;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  HandlersGrid* FGrid = nullptr;
  TsxPortfolioGroupInvestments* FInvestments = nullptr;
  TsxPortfolioCategoryRow* FShare = nullptr;
  std::vector<std::pair<int, double>> Results;
};

} // namespace

// Bought 10 for 1000 and sold 4 for 600 last year; the price is now 160.
TEST_F(HandlersFixture, PurchasesAndSalesBeforeTheRangeCloseCost)
{
  Operation(&Columns::Incoming_BringInAmount, 10, 1000, 2023, 3, 1);
  Operation(&Columns::Incoming_BringOutAmount, 4, 600, 2023, 9, 1);
  Set(&Columns::Incoming_BringIn, 1000);
  Set(&Columns::CurrentAmount, 6);
  Set(&Columns::Rate, 160);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentSum), 960);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentYield), 360);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentPercentage), 60);
  // 60 % in the 478 days from 1 March 2023 to today, 20 June 2024.
  EXPECT_NEAR(Computed(&Columns::CurrentPercentageAnnual), 60 * 365.0 / 478, 1E-9);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 0);
  Publish();
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringIn)->Value(), 400);
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringInAmount)->Value(), 4);
  EXPECT_TRUE(Results.empty());
}

TEST_F(HandlersFixture, YieldReadBeforeTheStatedProfitFollowsANewSale)
{
  Operation(&Columns::Incoming_BringInAmount, 10, 1000, 2023, 3, 1);
  Set(&Columns::Incoming_BringIn, 1000);
  Set(&Columns::CurrentAmount, 10);
  Set(&Columns::Rate, 200);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 0);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentYield), 1000);
  TsxMoneyOperationRow* sale = Operation(&Columns::BringOutAmount, 2, 400, 2024, 3, 1);
  Set(&Columns::CurrentAmount, 8);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentYield), 1600 - 800);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 200);
  Publish();
  EXPECT_EQ(Results, (std::vector<std::pair<int, double>>{{Node(sale, &Columns::BringOutAmount)->RowIndex(), 200.0}}));
}

TEST_F(HandlersFixture, FiguresOutsideTheInvestmentsShowZero)
{
  auto* outside = FGrid->Add<TsxPortfolioCategoryRow>("OUTSIDE");
  Node(outside, &Columns::CurrentAmount)->SetValue(5);
  Node(outside, &Columns::Rate)->SetValue(3);
  double value = -1;
  Cols()->CurrentYield()->OnGetNodeValue()(Node(outside, &Columns::CurrentYield), value);
  EXPECT_EQ(value, 0);
  Cols()->CurrentSum()->OnGetNodeValue()(Node(outside, &Columns::CurrentSum), value);
  EXPECT_EQ(value, 15);
}

// Reading a group's amount in money answers the sum of its holdings and leaves the node as it
// was: a read never changes the grid.
TEST_F(HandlersFixture, GroupNodeAnswersItsSumAndKeepsItsHandler)
{
  TsxCustomNode* group = Node(FInvestments, &Columns::CurrentSum);
  group->FollowColumnValueHandler(true); // as a node that was given the column's handler
  ASSERT_TRUE(group->HasValueHandler());
  double value = -1;
  Cols()->CurrentSum()->OnGetNodeValue()(group, value);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(group->HasValueHandler());
  EXPECT_TRUE(group->FollowsColumnValueHandler());
}

// Reading the stated figures writes nothing and reports nothing; the step after the
// recalculation writes the closed position and reports each sale once.
TEST_F(HandlersFixture, ReadingTheStatedProfitChangesNoOtherFigure)
{
  Operation(&Columns::BringInAmount, 10, 1000, 2024, 1, 1);
  TsxMoneyOperationRow* sale = Operation(&Columns::BringOutAmount, 4, 600, 2024, 12, 30);
  Set(&Columns::BringIn, 1000);
  Set(&Columns::CurrentAmount, 6);
  Set(&Columns::Rate, 150);
  const ColGetter written[] = {&Columns::ClosedBringIn, &Columns::ClosedBringInAmount,
                               &Columns::ComputedStatedPercentageAnnual};
  for (ColGetter col : written)
    ASSERT_EQ(Node(FShare, col)->Value(), 0);
  for (int read = 0; read < 2; ++read) {
    EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 200);
    EXPECT_DOUBLE_EQ(Node(FShare, &Columns::StatedProfit)->Value(), 200);
    EXPECT_DOUBLE_EQ(Computed(&Columns::StatedPercentageAnnual), 50);
  }
  for (ColGetter col : written)
    EXPECT_EQ(Node(FShare, col)->Value(), 0);
  EXPECT_TRUE(Results.empty());

  Publish();
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringIn)->Value(), 400);
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringInAmount)->Value(), 4);
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ComputedStatedPercentageAnnual)->Value(), 50);
  EXPECT_EQ(Results, (std::vector<std::pair<int, double>>{{Node(sale, &Columns::BringOutAmount)->RowIndex(), 200.0}}));
}

// An overflow of an amount in money is logged once, under the step of the column that computes
// it, and shows 0.
TEST_F(HandlersFixture, OverflowOfAnAmountInMoneyIsLoggedUnderItsColumnsStep)
{
  struct Case
  {
    const char* Step;
    ColGetter Amount;
    ColGetter InMoney;
  };
  const Case cases[] = {
    {"CalcCurrentSum", &Columns::CurrentAmount, &Columns::CurrentSum},
    {"CalcIncomingRestsSum", &Columns::Incoming_Rests, &Columns::Incoming_RestsSum},
    {"CalcIncomingRestsPlanSum", &Columns::Incoming_RestsPlan, &Columns::Incoming_RestsSumPlan},
  };
  const auto count = [](const char* AStep) {
    const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
    return static_cast<int>(
      log.count(QStringLiteral("\tEOverflow (%1): Floating point overflow").arg(QLatin1String(AStep))));
  };
  Set(&Columns::Rate, 1E300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    Set(c.Amount, 1E300);
    std::map<QString, int> before;
    for (const Case& other : cases)
      before[QLatin1String(other.Step)] = count(other.Step);
    EXPECT_EQ(Computed(c.InMoney), 0);
    for (const Case& other : cases)
      EXPECT_EQ(count(other.Step), before[QLatin1String(other.Step)] + (other.Step == c.Step ? 1 : 0)) << other.Step;
    Set(c.Amount, 0);
  }
}

// 10 bought at 100, 4 sold at 150 364 days later.
TEST_F(HandlersFixture, StatedFiguresOfAPartialSale)
{
  Operation(&Columns::BringInAmount, 10, 1000, 2024, 1, 1);
  TsxMoneyOperationRow* sale = Operation(&Columns::BringOutAmount, 4, 600, 2024, 12, 30);
  Set(&Columns::BringIn, 1000);
  Set(&Columns::CurrentAmount, 6);
  Set(&Columns::Rate, 150);
  // The percentages are read first: each computes what it rests on.
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedPercentage), 50);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedPercentageAnnual), 50);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 200);
  Publish();
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringIn)->Value(), 400);
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ComputedStatedPercentageAnnual)->Value(), 50);
  // The sale is dated after today (the clock stands at 20 June): today the 10 bought are
  // still held, worth 1 500 against their cost of 1 000.
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentYield), 1500 - 1000);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentPercentage), 50);
  const int saleRow = Node(sale, &Columns::BringOutAmount)->RowIndex();
  ASSERT_FALSE(Results.empty());
  EXPECT_EQ(Results.back(), std::make_pair(saleRow, 200.0));

  // A second sale of 2 at 175: profit 350 on a cost of 600.
  Operation(&Columns::BringOutAmount, 2, 350, 2024, 12, 30);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedPercentage), 350 * 100.0 / 600);
}

// --- a portfolio fed with operations as the linking code feeds it ----------------------------

namespace {

using VA = TsxValueAggregation;
using MTP = TsxMoneyOperationType;

enum class Kind
{
  Buy,        // a purchase or a payment into a deposit
  Sell,       // a sale or a withdrawal
  Capitalise, // interest booked back into the holding: units that cost nothing
  Interest,   // interest or dividends paid out
  Fee
};

// The holding's columns that an operation of a kind feeds: its quantity and its money, in the
// shown range or before it.
struct KindLink
{
  std::vector<ColGetter> Quantity;
  std::vector<ColGetter> IncomingQuantity;
  ColGetter Money;
  ColGetter IncomingMoney;
  MTP Type;
};

KindLink LinkOf(Kind AKind)
{
  switch (AKind) {
  case Kind::Buy:
    return {{&Columns::BringInAmount},
            {&Columns::Incoming_BringInAmount},
            &Columns::BringIn,
            &Columns::Incoming_BringIn,
            MTP::mtpPortfolioIncPos};
  case Kind::Sell:
    return {{&Columns::BringOutAmount},
            {&Columns::Incoming_BringOutAmount},
            &Columns::BringOut,
            &Columns::Incoming_BringOut,
            MTP::mtpPortfolioDecPos};
  case Kind::Capitalise:
    return {{&Columns::CapitalizedAmount, &Columns::AccumulatedInterest},
            {&Columns::Incoming_CapitalizedAmount, &Columns::Incoming_Interest},
            nullptr,
            nullptr,
            MTP::mtpIncomes};
  case Kind::Interest:
    return {{&Columns::AccumulatedInterest},
            {&Columns::Incoming_Interest},
            &Columns::AccumulatedInterestSum,
            nullptr,
            MTP::mtpIncomes};
  case Kind::Fee:
    return {
      {&Columns::AccumulatedFee}, {&Columns::Incoming_Fee}, &Columns::AccumulatedFeeSum, nullptr, MTP::mtpExpenses};
  }
  return {};
}

// One operation as the test knows it.
struct TestOp
{
  int Id = 0;
  int Holding = 0; // index into the portfolio's holdings
  Kind K = Kind::Buy;
  double Quantity = 0;
  double Sum = 0;
  QDate Date;
};

// A portfolio grid with its groups, a few holdings and their operations.
class TestPortfolio
{
public:
  TestPortfolio(QWidget* AParent, TsxPeriodController* AController)
  {
    FGrid = TsxCustomGrid::Create<HandlersGrid>(AParent);
    FGrid->SetPeriodController(AController);
    FGrid->ClearGrid();
    sxPortfolioValueHandlers::Install(Cols());
    Cols()->SetupColumns();
    FGrid->SetRowClass(&sxNewRow<TsxPortfolioCategoryRow>);
    Investments = FGrid->Add<TsxPortfolioGroupInvestments>("INVESTMENTS");
    Assets = FGrid->Add<TsxPortfolioGroupAssets>("ASSETS");
    Accounts = FGrid->Add<TsxPortfolioGroupAccounts>("ACCOUNTS");
    Cols()->SetOnInvestResultComputed([this](int ARow, double AValue) { Results.emplace_back(ARow, AValue); });
  }
  ~TestPortfolio() { FGrid->teardown(); }
  TestPortfolio(const TestPortfolio&) = delete;
  TestPortfolio& operator=(const TestPortfolio&) = delete;

  Columns* Cols() const { return FGrid->PortfolioColumns(); }
  HandlersGrid* Grid() const { return FGrid; }
  TsxCustomNode* Node(TsxCustomRow* ARow, ColGetter AColumn) const
  {
    return ARow->GetNode(FGrid->ColIndexOf((Cols()->*AColumn)()));
  }
  double Value(TsxCustomRow* ARow, ColGetter AColumn) const { return Node(ARow, AColumn)->Value(); }
  // The step the control runs after a recalculation.
  void Publish() const { sxPortfolioValueHandlers::PublishStatedFigures(FGrid, Cols()); }
  TsxPortfolioCategoryRow* AddHolding(TsxCustomRow* AParent, double ARate)
  {
    auto* row = FGrid->Add<TsxPortfolioCategoryRow>("HOLDING", AParent);
    LinkFormulaNetwork(row);
    Node(row, &Columns::Rate)->SetValue(ARate);
    Holdings.push_back(row);
    return row;
  }

  // Adds the operation as a row of its own whose nodes are registered into the holding's.
  TsxMoneyOperationRow* Add(const TestOp& AOp)
  {
    auto* row = FGrid->Add<TsxMoneyOperationRow>("OPERATION");
    row->SetOperationType(LinkOf(AOp.K).Type);
    if (AOp.K == Kind::Capitalise)
      row->SetAccountID(sxConstants::CapitalizationAccountID);
    Rows[AOp.Id] = row;
    Ops[AOp.Id] = AOp;
    SetDate(row, AOp.Date);
    row->SetSum(AOp.Sum);
    Link(AOp, true);
    return row;
  }
  // The quantity or the sum changes in place: the holding's sums follow their sources.
  void SetQuantity(int AId, double AQuantity)
  {
    TestOp& op = Ops.at(AId);
    op.Quantity = AQuantity;
    for (ColGetter col : LinkedQuantityColumns(op))
      Node(Rows.at(AId), col)->SetValue(AQuantity);
  }
  void SetSum(int AId, double ASum)
  {
    TestOp& op = Ops.at(AId);
    op.Sum = ASum;
    Rows.at(AId)->SetSum(ASum);
    if (ColGetter col = MoneyColumn(op))
      Node(Rows.at(AId), col)->SetValue(ASum);
  }
  // A new date moves the operation between the shown range's columns and the opening ones.
  void SetDate(int AId, const QDate& ADate)
  {
    TestOp& op = Ops.at(AId);
    const bool moves = Incoming(op.Date) != Incoming(ADate);
    if (moves)
      Link(op, false);
    op.Date = ADate;
    SetDate(Rows.at(AId), ADate);
    if (moves)
      Link(op, true);
  }
  void Delete(int AId)
  {
    FGrid->DeleteRow(Rows.at(AId)->GetIndex());
    Rows.erase(AId);
    Ops.erase(AId);
  }

  HandlersGrid* FGrid = nullptr;
  TsxPortfolioGroupInvestments* Investments = nullptr;
  TsxPortfolioGroupAssets* Assets = nullptr;
  TsxPortfolioGroupAccounts* Accounts = nullptr;
  std::vector<TsxPortfolioCategoryRow*> Holdings;
  std::map<int, TsxMoneyOperationRow*> Rows;
  std::map<int, TestOp> Ops;
  std::vector<std::pair<int, double>> Results;

private:
  static void SetDate(TsxMoneyOperationRow* ARow, const QDate& ADate)
  {
    ARow->SetYear(static_cast<std::uint16_t>(ADate.year()));
    ARow->SetMonth(static_cast<std::uint16_t>(ADate.month()));
    ARow->SetDay(static_cast<std::uint16_t>(ADate.day()));
  }
  bool Incoming(const QDate& ADate) const
  {
    TDateTime date = 0;
    TsxDateRoutines::TryEncodeDate(ADate.year(), ADate.month(), ADate.day(), date);
    return date < FGrid->PeriodController()->MinDate();
  }
  std::vector<ColGetter> LinkedQuantityColumns(const TestOp& AOp) const
  {
    const KindLink link = LinkOf(AOp.K);
    return Incoming(AOp.Date) ? link.IncomingQuantity : link.Quantity;
  }
  ColGetter MoneyColumn(const TestOp& AOp) const
  {
    const KindLink link = LinkOf(AOp.K);
    return Incoming(AOp.Date) ? link.IncomingMoney : link.Money;
  }
  void Link(const TestOp& AOp, bool ALink)
  {
    TsxMoneyOperationRow* row = Rows.at(AOp.Id);
    TsxCustomRow* holding = Holdings.at(static_cast<std::size_t>(AOp.Holding));
    const auto link = [&](ColGetter ACol, double AValue, VA AKind) {
      TsxCustomNode* node = Node(row, ACol);
      if (ALink) {
        node->SetValue(AValue);
        node->AsTreeNode()->RegisterAtSummaryNode(Node(holding, ACol), AKind, true);
      } else {
        node->AsTreeNode()->UnRegisterFromSummaryNode(Node(holding, ACol), true);
      }
    };
    for (ColGetter col : LinkedQuantityColumns(AOp))
      link(col, AOp.Quantity, VA::vaAdd);
    if (ColGetter col = MoneyColumn(AOp))
      link(col, AOp.Sum, VA::vaAdd);
  }
  // The sums inside a holding's row that the portfolio links: the position from the quantities,
  // and the computed columns recomputed when what they rest on changes.
  void LinkFormulaNetwork(TsxCustomRow* AHolding)
  {
    using C = Columns;
    const struct
    {
      ColGetter Target;
      std::vector<std::pair<ColGetter, VA>> Sources;
    } network[] = {
      {&C::CurrentAmount,
       {{&C::Incoming_BringInAmount, VA::vaAdd},
        {&C::BringInAmount, VA::vaAdd},
        {&C::CapitalizedAmount, VA::vaAdd},
        {&C::Incoming_CapitalizedAmount, VA::vaAdd},
        {&C::Incoming_BringOutAmount, VA::vaSubstract},
        {&C::BringOutAmount, VA::vaSubstract}}},
      {&C::CurrentSum,
       {{&C::Incoming_BringIn, VA::vaAdd},
        {&C::AccumulatedFee, VA::vaAdd},
        {&C::AccumulatedInterest, VA::vaAdd},
        {&C::CurrentAmount, VA::vaAdd},
        {&C::Incoming_BringOut, VA::vaSubstract},
        {&C::Rate, VA::vaNone}}},
      {&C::Incoming_RestsSum, {{&C::Incoming_Rests, VA::vaNone}}},
      {&C::CurrentYield,
       {{&C::CurrentAmount, VA::vaAdd}, {&C::CurrentSum, VA::vaAdd}, {&C::ClosedBringInAmount, VA::vaAdd}}},
      {&C::CurrentPercentage, {{&C::CurrentYield, VA::vaAdd}}},
      {&C::CurrentPercentageAnnual, {{&C::CurrentYield, VA::vaAdd}}},
      {&C::StatedProfit,
       {{&C::ClosedBringInAmount, VA::vaAdd},
        {&C::StatedResultSum, VA::vaAdd},
        {&C::Incoming_StatedResultSum, VA::vaAdd},
        {&C::CurrentAmount, VA::vaAdd},
        {&C::CurrentSum, VA::vaAdd}}},
      {&C::StatedPercentage, {{&C::StatedProfit, VA::vaAdd}}},
      {&C::StatedPercentageAnnual, {{&C::StatedProfit, VA::vaAdd}, {&C::ComputedStatedPercentageAnnual, VA::vaAdd}}},
    };
    for (const auto& n : network)
      for (const auto& [source, kind] : n.Sources)
        Node(AHolding, source)->AsTreeNode()->RegisterAtSummaryNode(Node(AHolding, n.Target), kind, false);
  }
};

// Pins today for one test.
class TodayGuard
{
public:
  explicit TodayGuard(const QDate& ADate) { sxClock::SetFixed(QDateTime(ADate, QTime(12, 0))); }
  ~TodayGuard() { sxClock::SetFixed(sxTest::PinnedNow()); }
  TodayGuard(const TodayGuard&) = delete;
  TodayGuard& operator=(const TodayGuard&) = delete;
};

class PortfolioFigures : public testing::Test
{
protected:
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController; // 2024
};

const ColGetter PercentageColumns[] = {&Columns::CurrentPercentage,   &Columns::CurrentPercentageAnnual,
                                       &Columns::StatedPercentage,    &Columns::StatedPercentageAnnual,
                                       &Columns::PotentialPercentage, &Columns::PotentialPercentageAnnual};

} // namespace

// Bought 10 at 100 on 1 January, sold 4 at 150 on 30 December; the price is now 160.
TEST_F(PortfolioFigures, PartlySoldSecurityInsideAndOutsideTheInvestments)
{
  const TodayGuard today(QDate(2024, 12, 30));
  struct Expected
  {
    ColGetter Column;
    double Securities;
    double OtherAssets;
  };
  // The percentages first: none rests on a column read before it. The closed position is what
  // the step after the recalculation wrote.
  const Expected expected[] = {
    {&Columns::StatedPercentageAnnual, 50, 0},
    {&Columns::StatedPercentage, 50, 0},
    {&Columns::CurrentPercentageAnnual, 60, 0},
    {&Columns::CurrentPercentage, 60, 0},
    {&Columns::PotentialPercentage, 0, 0},
    {&Columns::PotentialPercentageAnnual, 0, 0},
    {&Columns::CurrentYield, 360, 0},
    {&Columns::CurrentSum, 960, 960},
    {&Columns::CurrentAmount, 6, 6},
    {&Columns::StatedProfit, 200, 0},
    {&Columns::ClosedBringIn, 400, 0},
    {&Columns::ClosedBringInAmount, 4, 0},
  };
  for (const bool investments : {true, false}) {
    SCOPED_TRACE(investments ? "under securities" : "under other assets");
    TestPortfolio p(FParent.get(), &FController);
    TsxPortfolioCategoryRow* share =
      p.AddHolding(investments ? p.Investments->Securities() : static_cast<TsxCustomRow*>(p.Assets), 160);
    p.Add({1, 0, Kind::Buy, 10, 1000, QDate(2024, 1, 1)});
    TsxMoneyOperationRow* sale = p.Add({2, 0, Kind::Sell, 4, 600, QDate(2024, 12, 30)});
    p.Publish();
    for (const Expected& e : expected)
      EXPECT_DOUBLE_EQ(p.Value(share, e.Column), investments ? e.Securities : e.OtherAssets);
    if (investments)
      EXPECT_EQ(p.Results, (std::vector<std::pair<int, double>>{{sale->GetIndex(), 200.0}}));
    else
      EXPECT_TRUE(p.Results.empty());
  }
}

// Moved out of the investments, a holding shows none of the figures computed there.
TEST_F(PortfolioFigures, HoldingMovedOutOfTheInvestmentsShowsNoStatedFigures)
{
  TestPortfolio p(FParent.get(), &FController);
  TsxPortfolioCategoryRow* share = p.AddHolding(p.Investments->Securities(), 160);
  p.Add({1, 0, Kind::Buy, 10, 1000, QDate(2024, 1, 1)});
  p.Add({2, 0, Kind::Sell, 4, 600, QDate(2024, 6, 1)});
  ASSERT_DOUBLE_EQ(p.Value(share, &Columns::StatedProfit), 200);
  p.Publish();
  ASSERT_GT(p.Value(share, &Columns::ComputedStatedPercentageAnnual), 0);
  share->SetParentRow(p.Assets);
  EXPECT_EQ(p.Value(share, &Columns::StatedProfit), 0);
  p.Publish();
  for (ColGetter col : {&Columns::ClosedBringIn, &Columns::ClosedBringInAmount,
                        &Columns::ComputedStatedPercentageAnnual, &Columns::CurrentYield})
    EXPECT_EQ(p.Value(share, col), 0);
  for (ColGetter col : PercentageColumns)
    EXPECT_EQ(p.Value(share, col), 0);
}

TEST_F(PortfolioFigures, ForeignCurrencyCountsOnceInTheCurrentSum)
{
  struct Case
  {
    const char* Name;
    const QString* Currency;
    bool CountedInUnits;
    double Rate; // the control gives a currency account its currency's rate
    double Amount;
    double Sum;
  };
  const Case cases[] = {
    {"dollar security: units at their dollar price, times the dollar", &DollarID, true, 150, 6, 81000},
    {"dollar account: the rate is the dollar's already", &DollarID, false, 90, 100, 9000},
    {"rouble security", &RoubleID, true, 150, 6, 900},
    {"no currency", nullptr, true, 150, 6, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPortfolio p(FParent.get(), &FController);
    TsxPortfolioCategoryRow* row =
      p.AddHolding(c.CountedInUnits ? p.Investments->Securities() : static_cast<TsxCustomRow*>(p.Accounts), c.Rate);
    if (c.Currency)
      row->SetCurrencyID(QUuid::fromString(*c.Currency));
    if (c.CountedInUnits)
      row->UserConfig()->SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired);
    p.Add({1, 0, Kind::Buy, c.Amount, c.Amount * c.Rate, QDate(2024, 1, 1)});
    p.Node(row, &Columns::Incoming_Rests)->SetValue(c.Amount);
    EXPECT_DOUBLE_EQ(p.Value(row, &Columns::CurrentSum), c.Sum);
    EXPECT_DOUBLE_EQ(p.Value(row, &Columns::Incoming_RestsSum), c.Sum);
  }
}

// 100 000 from 1 January, 1 000 of interest booked back on 1 July, everything taken out on
// 1 December: one rate whether the money went in whole or in two halves.
TEST_F(PortfolioFigures, DepositInOneOrTwoTranchesStatesOneRate)
{
  const TodayGuard today(QDate(2024, 12, 30));
  std::vector<double> rates;
  for (const std::vector<double>& tranches : {std::vector<double>{100000}, std::vector<double>{50000, 50000}}) {
    SCOPED_TRACE(tranches.size());
    TestPortfolio p(FParent.get(), &FController);
    TsxPortfolioCategoryRow* deposit = p.AddHolding(p.Investments->Deposits(), 1);
    int id = 0;
    for (double t : tranches)
      p.Add({++id, 0, Kind::Buy, t, t, QDate(2024, 1, 1)});
    p.Add({++id, 0, Kind::Capitalise, 1000, 1000, QDate(2024, 7, 1)});
    p.Add({++id, 0, Kind::Sell, 101000, 101000, QDate(2024, 12, 1)});
    EXPECT_EQ(p.Value(deposit, &Columns::StatedProfit), 0);
    rates.push_back(p.Value(deposit, &Columns::StatedPercentageAnnual));
  }
  // 1 % on the money paid in, over the 183 days from 1 January to 1 July.
  EXPECT_NEAR(rates[0], 365.0 / 183, 1E-12);
  EXPECT_NEAR(rates[1], rates[0], 1E-12);
}

// A kind's period rests are its holdings' rests in money: opening 1000, +200 in January and
// -50 in February.
TEST_F(PortfolioFigures, GroupPeriodRestsFollowTheHoldings)
{
  TestPortfolio p(FParent.get(), &FController);
  TsxCustomRow* kind = p.Investments->Securities();
  TsxPortfolioCategoryRow* holding = p.AddHolding(kind, 1);
  const auto period = [&](TsxCustomRow* ARow, int APeriod) { return ARow->GetNode(p.Cols()->PeriodFactCol(APeriod)); };
  p.Node(holding, &Columns::Incoming_Rests)->SetValue(1000);
  auto* january = p.Grid()->Add<TsxMoneyOperationRow>("OPERATION");
  auto* february = p.Grid()->Add<TsxMoneyOperationRow>("OPERATION");
  january->GetNode(p.Cols()->PeriodFactCol(1))->SetValue(200);
  february->GetNode(p.Cols()->PeriodFactCol(2))->SetValue(50);
  p.Node(holding, &Columns::Incoming_Rests)->AsTreeNode()->RegisterAtSummaryNode(period(holding, 1), VA::vaAdd, true);
  period(january, 1)->AsTreeNode()->RegisterAtSummaryNode(period(holding, 1), VA::vaAdd, true);
  period(holding, 1)->AsTreeNode()->RegisterAtSummaryNode(period(holding, 2), VA::vaAdd, true);
  period(february, 2)->AsTreeNode()->RegisterAtSummaryNode(period(holding, 2), VA::vaSubstract, true);
  for (int i : {1, 2})
    period(kind, i)->SetOnGetValue(p.Cols()->CalcPeriodicGroupRestsSum());
  EXPECT_DOUBLE_EQ(period(kind, 1)->Value(), 1200);
  EXPECT_DOUBLE_EQ(period(kind, 2)->Value(), 1150);
  // At a price of 3 the rests are three times the units.
  p.Node(holding, &Columns::Rate)->SetValue(3);
  EXPECT_DOUBLE_EQ(period(kind, 1)->Value(), 3600);
  EXPECT_DOUBLE_EQ(period(kind, 2)->Value(), 3450);
}

TEST_F(PortfolioFigures, GroupCurrentSumIsTheSumOfItsHoldings)
{
  TestPortfolio p(FParent.get(), &FController);
  TsxCustomRow* kind = p.Investments->Securities();
  TsxPortfolioCategoryRow* first = p.AddHolding(kind, 160);
  TsxPortfolioCategoryRow* second = p.AddHolding(kind, 25);
  p.Add({1, 0, Kind::Buy, 10, 1000, QDate(2024, 1, 1)});
  p.Add({2, 1, Kind::Buy, 4, 100, QDate(2024, 2, 1)});
  EXPECT_DOUBLE_EQ(p.Value(first, &Columns::CurrentSum), 1600);
  EXPECT_DOUBLE_EQ(p.Value(kind, &Columns::CurrentSum), 1600 + 100);
  EXPECT_DOUBLE_EQ(p.Value(p.Investments, &Columns::CurrentSum), 1700);
  p.Add({3, 1, Kind::Sell, 2, 60, QDate(2024, 3, 1)});
  EXPECT_DOUBLE_EQ(p.Value(second, &Columns::CurrentSum), 50);
  EXPECT_DOUBLE_EQ(p.Value(kind, &Columns::CurrentSum), 1650);
  EXPECT_DOUBLE_EQ(p.Value(p.Investments, &Columns::CurrentSum), 1650);
}

// Operations are matched by date; on one day sales and withdrawals first, then other kinds,
// then purchases, then incomes; otherwise in the order of their rows.
TEST_F(PortfolioFigures, OperationsAreMatchedByDateThenKindThenRow)
{
  struct Case
  {
    const char* Name;
    QDate Date1;
    MTP Type1;
    QDate Date2;
    MTP Type2;
    int Expected; // of the first row against the second, added after it
  };
  const QDate day(2024, 3, 10);
  const Case cases[] = {
    {"an earlier day first, whatever the kind", day.addDays(-1), MTP::mtpIncomes, day, MTP::mtpPortfolioDecPos, -1},
    {"an earlier month first", day.addMonths(-1).addDays(5), MTP::mtpIncomes, day, MTP::mtpExpenses, -1},
    {"an earlier year first", day.addYears(-1).addMonths(5), MTP::mtpIncomes, day, MTP::mtpExpenses, -1},
    {"a sale before a purchase of the day", day, MTP::mtpPortfolioIncPos, day, MTP::mtpPortfolioDecPos, 1},
    {"a sale before another kind", day, MTP::mtpExpenses, day, MTP::mtpPortfolioDecPos, 1},
    {"another kind before a purchase", day, MTP::mtpPortfolioIncPos, day, MTP::mtpExpenses, 1},
    {"a purchase before an income", day, MTP::mtpIncomes, day, MTP::mtpPortfolioIncPos, 1},
    {"a sale before an income", day, MTP::mtpIncomes, day, MTP::mtpPortfolioDecPos, 1},
    {"one kind: the row decides", day, MTP::mtpPortfolioIncPos, day, MTP::mtpPortfolioIncPos, -1},
    {"two other kinds: the row decides", day, MTP::mtpExpenses, day, MTP::mtpUnknown, -1},
  };
  TestPortfolio p(FParent.get(), &FController);
  const TsxMoneyOperationsNodeSorter sorter;
  const auto operation = [&](const QDate& ADate, MTP AType) {
    auto* row = p.Grid()->Add<TsxMoneyOperationRow>("OPERATION");
    row->SetYear(static_cast<std::uint16_t>(ADate.year()));
    row->SetMonth(static_cast<std::uint16_t>(ADate.month()));
    row->SetDay(static_cast<std::uint16_t>(ADate.day()));
    row->SetOperationType(AType);
    return p.Node(row, &Columns::BringInAmount);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TsxCustomNode* first = operation(c.Date1, c.Type1);
    const TsxCustomNode* second = operation(c.Date2, c.Type2);
    EXPECT_EQ(sorter.Compare(first, second), c.Expected);
    EXPECT_EQ(sorter.Compare(second, first), -c.Expected);
    EXPECT_EQ(sorter.Compare(first, first), 0);
  }
  // A node of another row comes before every operation's.
  TsxPortfolioCategoryRow* holding = p.AddHolding(p.Investments->Securities(), 1);
  const TsxCustomNode* op = operation(QDate(2020, 1, 1), MTP::mtpPortfolioIncPos);
  EXPECT_LT(sorter.Compare(p.Node(holding, &Columns::BringInAmount), op), 0);
  EXPECT_GT(sorter.Compare(op, p.Node(holding, &Columns::BringInAmount)), 0);
}

// --- what is kept edit by edit never differs from a reload ---------------------------------

namespace {

// The figures of a holding as the grid shows them, each read through its node, in the order
// given; then the columns the step after a recalculation writes, after it ran.
std::vector<double> Figures(const TestPortfolio& P, TsxCustomRow* ARow, std::mt19937* AShuffle)
{
  std::vector<ColGetter> computed = {&Columns::CurrentAmount,
                                     &Columns::BringIn,
                                     &Columns::Incoming_BringIn,
                                     &Columns::CurrentSum,
                                     &Columns::CurrentYield,
                                     &Columns::CurrentPercentage,
                                     &Columns::CurrentPercentageAnnual,
                                     &Columns::StatedProfit,
                                     &Columns::StatedPercentage,
                                     &Columns::StatedPercentageAnnual,
                                     &Columns::AccumulatedInterest,
                                     &Columns::AccumulatedFee};
  std::vector<std::size_t> order(computed.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (AShuffle)
    std::shuffle(order.begin(), order.end(), *AShuffle);
  std::vector<double> result(computed.size());
  for (std::size_t i : order)
    result[i] = P.Value(ARow, computed[i]);
  P.Publish();
  for (ColGetter col :
       {&Columns::ClosedBringIn, &Columns::ClosedBringInAmount, &Columns::ComputedStatedPercentageAnnual})
    result.push_back(P.Value(ARow, col));
  return result;
}

struct PortfolioShape
{
  TsxCustomRow* (*Parent)(const TestPortfolio&);
  double Rate;
  double UnitPrice; // of the operations' sums
};

// Two securities and a deposit, so that the kinds sum more than one holding.
const PortfolioShape Shapes[] = {
  {[](const TestPortfolio& P) -> TsxCustomRow* { return P.Investments->Securities(); }, 150, 100},
  {[](const TestPortfolio& P) -> TsxCustomRow* { return P.Investments->Deposits(); }, 1, 1},
  {[](const TestPortfolio& P) -> TsxCustomRow* { return P.Investments->Securities(); }, 40, 30},
};

void AddHoldings(TestPortfolio& P, const std::vector<double>& ARates)
{
  for (std::size_t i = 0; i < std::size(Shapes); ++i)
    P.AddHolding(Shapes[i].Parent(P), ARates[i]);
}

} // namespace

// Purchases, sales, interest, capitalisations and fees are added, edited and deleted in any
// order, some before the shown range, some after today, among them withdrawals from the deposit
// before interest is booked back into it and free units dated before a security's first
// purchase; after every step each holding and each group shows what a portfolio loaded afresh
// with the surviving operations shows.
TEST_F(PortfolioFigures, FiguresKeptEditByEditEqualThoseOfAReload)
{
  for (const unsigned seed : {7u, 1234u, 99991u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
    const auto randomDate = [&] { return QDate(2023, 7, 1).addDays(pick(0, 548)); }; // to 31 Dec 2024
    const auto randomSum = [&](int AHolding, double AQuantity) {
      return AQuantity * Shapes[AHolding].UnitPrice * pick(8, 13) / 10;
    };

    TestPortfolio live(FParent.get(), &FController);
    std::vector<double> rates;
    for (const PortfolioShape& s : Shapes)
      rates.push_back(s.Rate);
    AddHoldings(live, rates);
    int nextId = 0;
    for (int step = 0; step < 70; ++step) {
      SCOPED_TRACE(step);
      const int action = live.Ops.empty() ? 0 : pick(0, 109);
      // The first (or last) day an operation of the kind was booked to the holding.
      const auto datedOf = [&](int AHolding, Kind AKind, bool AFirst) {
        QDate result;
        for (const auto& [id, op] : live.Ops)
          if (op.Holding == AHolding && op.K == AKind &&
              (!result.isValid() || (AFirst ? op.Date < result : op.Date > result)))
            result = op.Date;
        return result;
      };
      const auto someOp = [&] {
        auto it = live.Ops.begin();
        std::advance(it, pick(0, static_cast<int>(live.Ops.size()) - 1));
        return it->first;
      };
      if (action < 40) {
        TestOp op;
        op.Id = ++nextId;
        op.Holding = pick(0, static_cast<int>(std::size(Shapes)) - 1);
        const int kind = pick(0, 99);
        op.K = kind < 35   ? Kind::Buy
               : kind < 60 ? Kind::Sell
               : kind < 75 ? Kind::Capitalise
               : kind < 90 ? Kind::Interest
                           : Kind::Fee;
        op.Quantity = pick(1, 20) * (op.Holding == 1 ? 1000 : 1);
        op.Sum = op.K == Kind::Capitalise && op.Holding != 1 ? 0 : randomSum(op.Holding, op.Quantity);
        op.Date = randomDate();
        live.Add(op);
      } else if (action < 52) {
        const int id = someOp();
        live.SetQuantity(id, pick(1, 20) * (live.Ops.at(id).Holding == 1 ? 1000 : 1));
      } else if (action < 64) {
        const int id = someOp();
        live.SetSum(id, randomSum(live.Ops.at(id).Holding, live.Ops.at(id).Quantity));
      } else if (action < 76) {
        live.SetDate(someOp(), randomDate());
      } else if (action < 88) {
        live.Delete(someOp());
      } else if (action < 93) {
        const int h = pick(0, 2);
        if (h != 1) {
          rates[h] = pick(10, 300);
          live.Node(live.Holdings[h], &Columns::Rate)->SetValue(rates[h]);
        }
      } else if (action < 100) {
        // Some figures read between the changes, as painting reads them.
        for (int i = 0; i < 3; ++i)
          Figures(live, live.Holdings[pick(0, 2)], &random);
      } else if (action < 105) {
        // A withdrawal from the deposit between the money paid into it and the interest booked
        // back into it, so that payments come after withdrawals.
        QDate from = datedOf(1, Kind::Buy, true);
        QDate to = datedOf(1, Kind::Capitalise, false);
        if (!from.isValid() || !to.isValid() || from > to) {
          from = QDate(2023, 7, 1);
          to = QDate(2024, 12, 31);
        }
        TestOp op;
        op.Id = ++nextId;
        op.Holding = 1;
        op.K = Kind::Sell;
        op.Quantity = pick(1, 8) * 1000;
        op.Sum = op.Quantity;
        op.Date = from.addDays(pick(0, static_cast<int>(from.daysTo(to))));
        live.Add(op);
      } else {
        // Free units of a security dated before its first purchase.
        TestOp op;
        op.Id = ++nextId;
        op.Holding = pick(0, 1) == 0 ? 0 : 2;
        op.K = Kind::Capitalise;
        op.Quantity = pick(1, 20);
        const QDate first = datedOf(op.Holding, Kind::Buy, true);
        op.Date = (first.isValid() ? first : randomDate()).addDays(-pick(1, 300));
        live.Add(op);
      }
      // After every step: what the edits kept equals what a load computes.
      TestPortfolio fresh(FParent.get(), &FController);
      AddHoldings(fresh, rates);
      for (const auto& [id, op] : live.Ops)
        fresh.Add(op);
      for (std::size_t h = 0; h < live.Holdings.size(); ++h) {
        SCOPED_TRACE(h);
        const std::vector<double> kept = Figures(live, live.Holdings[h], &random);
        const std::vector<double> loaded = Figures(fresh, fresh.Holdings[h], nullptr);
        for (std::size_t i = 0; i < kept.size(); ++i)
          ASSERT_DOUBLE_EQ(kept[i], loaded[i]) << "figure " << i;
      }
      for (ColGetter col : {&Columns::CurrentSum, &Columns::CurrentAmount, &Columns::BringIn})
        for (const auto group : {+[](const TestPortfolio& P) -> TsxCustomRow* { return P.Investments->Securities(); },
                                 +[](const TestPortfolio& P) -> TsxCustomRow* { return P.Investments; }})
          ASSERT_DOUBLE_EQ(live.Value(group(live), col), fresh.Value(group(fresh), col));
    }
  }
}

// A group's node that was given the current-sum handler lets it go and sums its holdings from
// the first read on, and after they change.
TEST_F(PortfolioFigures, GroupNodeGivenTheCurrentSumHandlerShowsItsHoldingsSum)
{
  TestPortfolio p(FParent.get(), &FController);
  TsxCustomRow* kind = p.Investments->Securities();
  p.AddHolding(kind, 160);
  p.Add({1, 0, Kind::Buy, 10, 1000, QDate(2024, 1, 1)});
  TsxCustomNode* group = p.Node(kind, &Columns::CurrentSum);
  group->FollowColumnValueHandler(true);
  ASSERT_TRUE(group->HasValueHandler());
  EXPECT_DOUBLE_EQ(group->Value(), 1600);
  EXPECT_TRUE(group->HasValueHandler()); // the read leaves the node as it was
  EXPECT_DOUBLE_EQ(group->Value(), 1600);
  p.Add({2, 0, Kind::Sell, 4, 600, QDate(2024, 2, 1)});
  EXPECT_DOUBLE_EQ(group->Value(), 960);
}
