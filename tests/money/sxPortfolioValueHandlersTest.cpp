// The portfolio's value handlers on a grid: a holding's figures read from the operations
// registered into its columns, recomputed from them whatever is read first.

#include "core/sxConstants.h"
#include "core/sxErrorLogger.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxPortfolioValueHandlers.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;

class HandlersGrid : public TsxOwnedMoneyDataEditGrid, public IsxPeriodical
{
public:
  using TsxOwnedMoneyDataEditGrid::TsxOwnedMoneyDataEditGrid;

  void init() override
  {
    TsxOwnedMoneyDataEditGrid::init();
    FColumns = std::make_unique<Columns>(this);
  }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  Columns* PortfolioColumns() const { return FColumns.get(); }
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  void PeriodChanged(QObject*) override {}
  void PeriodWidthChanged(QObject*, int) override {}
  void SetPeriodController(TsxPeriodController* AValue) override { FController = AValue; }
  TsxPeriodController* PeriodController() const override { return FController; }

  void SetDefaultStruct() override
  {
    TsxOwnedMoneyDataEditGrid::SetDefaultStruct();
    FColumns->Reset();
    SetRowCount(0);
    SetRowCount(2);
    GetRow(0)->SetAsHeader();
    GetRow(1)->SetAsHeader();
    SetColCount(Columns::FixedColCount);
    GetCol(0)->SetAsHeader();
    FColumns->SetupColumns();
  }

  template <typename T>
  T* Add(const QByteArray& ACode, TsxCustomRow* AParent = nullptr)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    return dynamic_cast<T*>(GetRow(AddNewCustomRow(&sxNewRow<T>, &appointment, AParent)));
  }

private:
  std::unique_ptr<Columns> FColumns;
  TsxPeriodController* FController = nullptr;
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
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedProfit), 0);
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

TEST_F(HandlersFixture, GroupNodeDropsTheCurrentSumHandler)
{
  TsxCustomNode* group = Node(FInvestments, &Columns::CurrentSum);
  group->FollowColumnValueHandler(true); // as a node that was given the column's handler
  ASSERT_TRUE(group->HasValueHandler());
  double value = -1;
  Cols()->CurrentSum()->OnGetNodeValue()(group, value);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(group->HasValueHandler());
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
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ClosedBringIn)->Value(), 400);
  EXPECT_DOUBLE_EQ(Node(FShare, &Columns::ComputedStatedPercentageAnnual)->Value(), 50);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentYield), 900 - 600);
  EXPECT_DOUBLE_EQ(Computed(&Columns::CurrentPercentage), 50);
  const int saleRow = Node(sale, &Columns::BringOutAmount)->RowIndex();
  ASSERT_FALSE(Results.empty());
  EXPECT_EQ(Results.back(), std::make_pair(saleRow, 200.0));

  // A second sale of 2 at 175: profit 350 on a cost of 600.
  Operation(&Columns::BringOutAmount, 2, 350, 2024, 12, 30);
  EXPECT_DOUBLE_EQ(Computed(&Columns::StatedPercentage), 350 * 100.0 / 600);
}
