// The binding of operations: after any add, edit or delete every total of the money control,
// the portfolio and the tags control is right. Examples pin the behaviour (an expense reaches
// its category, account and movement row and moves with its date; a plan made a fact; the
// errors; cheques; inferred types; the load); a random sequence of edits is checked after
// every step against the same grids rebuilt from the surviving operations by a bulk load;
// operations of other years live in the history grid and count in the portfolio's incoming
// and following columns and in the tags' all-years totals.

#include "sxBoundGrids.h"

#include "core/sxFloatRoutines.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

namespace {

using namespace sxBindingTest;

// --- examples ------------------------------------------------------------------------------

TEST_F(OperationBindingTest, AFactExpenseReachesItsCategoryAccountAndMovementAndMovesWithItsDate)
{
  TsxBoundGrids& g = *Grids;
  TsxMoneyCategoryGroup* food = g.Control->Expenses()->Kind(0);
  TsxCustomRow* unknown = food->Unknown();
  TsxCustomRow* movementCash = g.Control->Movement()->Accounts()->Cash();
  TsxCustomRow* cash = g.Row(trCash);
  const int count = g.Operations->OperationCount();
  TsxMoneyOperationInfo info = Expense(100, Date(2025, 3, 15));
  ASSERT_NE(Add(info), nullptr);
  EXPECT_EQ(g.Operations->OperationCount(), count + 1);

  struct Where
  {
    TDateTime Date;
    TDateTime Other;
  };
  for (const Where& where : {Where{Date(2025, 3, 15), Date(2025, 4, 10)}, Where{Date(2025, 4, 10), Date(2025, 3, 15)}}) {
    SCOPED_TRACE(testing::Message() << "day " << where.Date);
    EXPECT_EQ(g.Money(unknown, false, where.Date), 100);
    EXPECT_EQ(g.Money(food, false, where.Date), 100);
    EXPECT_EQ(g.Money(g.Control->Expenses(), false, where.Date), 100);
    EXPECT_EQ(g.Money(g.Control->Saldo(), false, where.Date), -100);
    EXPECT_EQ(g.Money(movementCash, false, where.Date), -100);
    for (TsxCustomRow* row : {unknown, static_cast<TsxCustomRow*>(food), movementCash}) {
      EXPECT_EQ(g.Money(row, true, where.Date), 0);
      EXPECT_EQ(g.Money(row, false, where.Other), 0);
    }
    EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 100);
    EXPECT_EQ(g.Folio(cash, &PCols::BringOutAmount), 100);
    EXPECT_EQ(g.Folio(cash, &PCols::BringOutPlan), 0);
    // Moved into April.
    info.OperationDate = Date(2025, 4, 10);
    g.Edit(info);
  }

  g.Delete(info.OperationID);
  EXPECT_EQ(g.Operations->OperationCount(), count);
  for (TDateTime date : {Date(2025, 3, 15), Date(2025, 4, 10)}) {
    EXPECT_EQ(g.Money(unknown, false, date), 0);
    EXPECT_EQ(g.Money(g.Control->Saldo(), false, date), 0);
    EXPECT_EQ(g.Money(movementCash, false, date), 0);
  }
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::BringOutAmount), 0);
}

TEST_F(OperationBindingTest, APlanMadeAFactMovesFromThePlanColumnToTheFactColumn)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* food = g.Control->Expenses()->Kind(0);
  TsxMoneyOperationInfo info = Expense(50, Date(2025, 5, 20));
  info.IsPlan = true;
  ASSERT_NE(Add(info), nullptr);
  EXPECT_EQ(g.Money(food, true, info.OperationDate), 50);
  EXPECT_EQ(g.Money(food, false, info.OperationDate), 0);

  info.IsPlan = false;
  g.Edit(info);
  EXPECT_EQ(g.Money(food, true, info.OperationDate), 0);
  EXPECT_EQ(g.Money(food, false, info.OperationDate), 50);
  EXPECT_EQ(g.Operations->OperationNode(g.Operation(info.OperationID), Col::FactSumms)->Value(), 50);
  EXPECT_EQ(g.Operations->OperationNode(g.Operation(info.OperationID), Col::PlanSumms)->Value(), 0);
}

TEST_F(OperationBindingTest, WhatDoesNotExistIsReportedAndLeavesNoRow)
{
  TsxBoundGrids& g = *Grids;
  const QUuid missing("{11111111-1111-1111-1111-111111111111}");
  struct Case
  {
    const char* Name;
    void (*Change)(TsxMoneyOperationInfo&, const QUuid&);
    QString Message;
  };
  const Case cases[] = {
    {"category", [](TsxMoneyOperationInfo& I, const QUuid& M) { I.CategoryID = M; },
     QStringLiteral("Категория не найдена:\r\n{11111111-1111-1111-1111-111111111111}")},
    {"holding of a portfolio operation",
     [](TsxMoneyOperationInfo& I, const QUuid& M) {
       I.OperationType = MOT::mtpPortfolioIncPos;
       I.PortfolioCategoryID = M;
     },
     QStringLiteral("Категория не найдена:\r\n{11111111-1111-1111-1111-111111111111}")},
    {"currency", [](TsxMoneyOperationInfo& I, const QUuid& M) { I.CurrencyID = M; },
     QStringLiteral("Валюта не найдена:\r\n{11111111-1111-1111-1111-111111111111}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int count = g.Operations->OperationCount();
    const int rows = g.Operations->RowCount();
    TsxMoneyOperationInfo info = Expense(10, Date(2025, 2, 2));
    c.Change(info, missing);
    try {
      Add(info);
      ADD_FAILURE() << "no failure raised";
    } catch (const EsxDataModificationError& E) {
      EXPECT_EQ(E.Message(), c.Message);
    }
    EXPECT_EQ(g.Operations->OperationByID(info.OperationID), -1);
    EXPECT_EQ(g.Operations->RowCount(), rows);
    // Deleted inside its own add: never counted.
    EXPECT_EQ(g.Operations->OperationCount(), count);
  }
  EXPECT_EQ(g.Binder()->DroppedOperationCount(), 0); // none of them while loading
}

TEST_F(OperationBindingTest, OperationsOfRemovedRowsGoSilentlyAndUncounted)
{
  TsxBoundGrids& g = *Grids;
  g.Portfolio->RemByUserCategories().insert(Fixed(trBank), "H4");
  const int count = g.Operations->OperationCount();
  TsxMoneyOperationInfo info = Expense(10, Date(2025, 2, 2), trBank);
  EXPECT_EQ(Add(info), nullptr);
  EXPECT_EQ(g.Operations->OperationByID(info.OperationID), -1);
  EXPECT_EQ(g.Operations->OperationCount(), count);
}

TEST_F(OperationBindingTest, AChequeHeadAddsNothingToItsCategoryAndIsTitledCheque)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* food = g.Control->Expenses()->Kind(0);
  TsxMoneyOperationInfo head = Expense(300, Date(2025, 6, 1));
  head.ChequeID = head.OperationID;
  ASSERT_NE(Add(head), nullptr);
  EXPECT_EQ(g.Money(food, false, head.OperationDate), 0);
  EXPECT_EQ(g.Folio(g.Row(trCash), &PCols::BringOut), 0);
  TsxMoneyOperationRow* row = g.Operation(head.OperationID);
  EXPECT_EQ(row->GetNode(g.Operations->CategoryTitles()->GetIndex())->Text(), QStringLiteral("Чек"));
  EXPECT_TRUE(row->Visible()); // plans hidden
}

TEST_F(OperationBindingTest, AnUnknownTypeIsInferredAndWrittenBack)
{
  TsxBoundGrids& g = *Grids;
  struct Case
  {
    const char* Name;
    QUuid Category;
    QUuid Holding;
    double Sum;
    MOT Expected;
  };
  const Case cases[] = {
    {"under incomes", Fixed(trJob), QUuid(), 5, MOT::mtpIncomes},
    {"under expenses", Fixed(trFood), QUuid(), 5, MOT::mtpExpenses},
    {"a holding and a negative sum", g.Control->Movement()->Accounts()->Cash()->ID(), Fixed(trDeposit), -5,
     MOT::mtpPortfolioDecPos},
    {"a holding and a positive sum", g.Control->Movement()->Accounts()->Cash()->ID(), Fixed(trDeposit), 5,
     MOT::mtpPortfolioIncPos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Category.isNull()) {
      ADD_FAILURE() << "the movement row has no ID";
      continue;
    }
    TsxMoneyOperationInfo info = Expense(c.Sum, Date(2025, 7, 7));
    info.OperationType = MOT::mtpUnknown;
    info.CategoryID = c.Category;
    info.PortfolioCategoryID = c.Holding;
    ASSERT_NE(Add(info), nullptr);
    EXPECT_EQ(g.Read(info.OperationID).OperationType, c.Expected);
  }
}

// --- sound behaviour where a literal reading goes wrong ---------------------------------------

// Read literally, the account and the movement row are let go only when the plan flag, the
// account, the day or the commission type changes: an expense turned into an income would
// stay in the account's bring-out and subtract from the movement row.
TEST_F(OperationBindingTest, ATypeChangeTurnsTheAccountAndTheMovementRowAround)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* movementCash = g.Control->Movement()->Accounts()->Cash();
  TsxCustomRow* cash = g.Row(trCash);
  TsxMoneyOperationInfo info = Expense(100, Date(2025, 3, 15));
  ASSERT_NE(Add(info), nullptr);
  info.CategoryID = Fixed(trJob);
  info.OperationType = MOT::mtpIncomes;
  g.Edit(info);
  EXPECT_EQ(g.Money(movementCash, false, info.OperationDate), 100);
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::BringIn), 100);
  EXPECT_EQ(g.Money(g.Control->Saldo(), false, info.OperationDate), 100);
}

// Read literally, a tag kept across a change of type stays in its old counter row too.
TEST_F(OperationBindingTest, ATagKeptAcrossATypeChangeCountsOnce)
{
  TsxBoundGrids& g = *Grids;
  TsxTagsControlCategoryRow* tag = g.Tags->TagByID(g.TagIDs[0]);
  ASSERT_NE(tag, nullptr);
  TsxMoneyOperationInfo info = Expense(40, Date(2025, 8, 8));
  info.TagList = sxGUIDRoutines::GUIDToAnsiString(g.TagIDs[0]);
  ASSERT_NE(Add(info), nullptr);
  EXPECT_EQ(tag->Expenses()->Counter(), 1);
  EXPECT_TRUE(tag->Expenses()->Visible());
  EXPECT_FALSE(tag->NoOps()->Visible());

  info.CategoryID = Fixed(trJob);
  info.OperationType = MOT::mtpIncomes;
  g.Edit(info);
  EXPECT_EQ(tag->Expenses()->Counter(), 0);
  EXPECT_FALSE(tag->Expenses()->Visible());
  EXPECT_EQ(tag->Incomes()->Counter(), 1);

  g.Delete(info.OperationID);
  EXPECT_EQ(tag->Incomes()->Counter(), 0);
  EXPECT_FALSE(tag->Incomes()->Visible());
  EXPECT_TRUE(tag->NoOps()->Visible());
}

// Read literally, a portfolio operation whose sign or holding changes keeps its category
// cell but the holding follows only some changes; here every change of a deposit top-up
// leaves the totals as a fresh add would.
TEST_F(OperationBindingTest, APortfolioOperationMovedToALoanLeavesNothingBehind)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* deposit = g.Row(trDeposit);
  TsxCustomRow* loan = g.Row(trLoan);
  TsxMoneyOperationInfo info = Expense(70, Date(2025, 9, 9));
  info.OperationType = MOT::mtpPortfolioIncPos;
  info.CategoryID = g.Control->Movement()->Investments()->ID();
  info.PortfolioCategoryID = Fixed(trDeposit);
  ASSERT_FALSE(info.CategoryID.isNull());
  ASSERT_NE(Add(info), nullptr);
  EXPECT_EQ(g.Folio(deposit, &PCols::BringIn), 70);
  info.OperationType = MOT::mtpPortfolioDecPos;
  info.PortfolioCategoryID = Fixed(trLoan);
  info.ChargeCurrencySum = 1;
  g.Edit(info);
  EXPECT_EQ(g.Folio(deposit, &PCols::BringIn), 0);
  EXPECT_EQ(g.Folio(deposit, &PCols::BringInAmount), 0);
  // The repayment names no currency and keeps no rate: its interest of 1 counts at the rate 1.
  EXPECT_EQ(g.Folio(loan, &PCols::BringOut), -71);
}

// The result and the commission of a portfolio operation reach the money control's incomes
// and expenses: every row's year and all-years totals are the sums of its months, and so are
// those of the groups, the incomes, the expenses and the saldo.
TEST_F(OperationBindingTest, APortfolioOperationsResultAndCommissionCountInEveryTotalOfTheMoneyControl)
{
  TsxBoundGrids& g = *Grids;
  struct Case
  {
    const char* Name;
    MOT Type;
    double Sum;
    CMT Commission;
    double CommissionSum;
    double Result;
  };
  const Case cases[] = {
    {"a deposit topped up with a result", MOT::mtpPortfolioIncPos, 263, static_cast<CMT>(0), 0, 1},
    {"a deposit topped up with a result and a commission", MOT::mtpPortfolioIncPos, 263, static_cast<CMT>(2), 4, 1},
    {"a deposit drawn with a result", MOT::mtpPortfolioDecPos, -120, static_cast<CMT>(0), 0, 30},
    {"a deposit drawn with a result and a commission", MOT::mtpPortfolioDecPos, -120, static_cast<CMT>(1), 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo topUp = Expense(500, Date(2025, 2, 3));
    topUp.OperationType = MOT::mtpPortfolioIncPos;
    topUp.CategoryID = Fixed(trMovementInvestments);
    topUp.PortfolioCategoryID = Fixed(trDeposit);
    ASSERT_NE(Add(topUp), nullptr);
    TsxMoneyOperationInfo info = Expense(c.Sum, Date(2025, 11, 19));
    info.OperationType = c.Type;
    info.CategoryID = Fixed(trMovementInvestments);
    info.PortfolioCategoryID = Fixed(trDeposit);
    info.CommissCalcType = c.Commission;
    info.CommissCurrencySum = c.CommissionSum;
    info.InvestResult = c.Result;
    ASSERT_NE(Add(info), nullptr);
    QString fault;
    EXPECT_TRUE(g.Control->valid(&fault)) << fault.toStdString();
    // The invariant leaves the movement out (its top row does not take its accounts' totals);
    // its investments group and the result's rows are checked here.
    const int year = g.Control->Columns()->YearTotals()->GetIndex();
    const int allYears = g.Control->Columns()->AllYearsTotals()->GetIndex();
    for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(g.Control->Incomes()),
                              static_cast<TsxCustomRow*>(g.Control->Incomes()->Investment()),
                              static_cast<TsxCustomRow*>(g.Control->Movement()->Investments())}) {
      double months = 0;
      for (int m = 1; m <= 12; ++m)
        months += g.Money(row, false, Date(2025, m, 1));
      EXPECT_EQ(row->GetNode(year)->Value(), months) << row->Appointment().constData();
      EXPECT_EQ(row->GetNode(allYears)->Value(), months) << row->Appointment().constData();
    }
    // A withdrawal's result is the portfolio's own figure, not the one written in.
    EXPECT_EQ(g.Control->Incomes()->GetNode(year)->Value(), g.Read(info.OperationID).InvestResult);
    EXPECT_EQ(g.Control->Movement()->Investments()->GetNode(year)->Value(), 500 + c.Sum);
    g.Delete(info.OperationID);
    g.Delete(topUp.OperationID);
    EXPECT_TRUE(g.Control->valid(&fault)) << "after the deletes: " << fault.toStdString();
  }
}

// Three units bought for 10,00 and sold one at a time at 5,00: each sale's result is a third
// of a kopeck over 1,66, and the main table's incomes read 5,00 as the portfolio's stated
// profit does, not three results rounded on their own (5,01).
TEST_F(OperationBindingTest, SaleResultsInTheMainTableAddUpToTheStatedProfitToTheKopeck)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* shares = g.Row(trShares);
  TsxMoneyOperationInfo bought = Expense(10, Date(2025, 2, 3));
  bought.OperationType = MOT::mtpPortfolioIncPos;
  bought.CategoryID = Fixed(trMovementInvestments);
  bought.PortfolioCategoryID = Fixed(trShares);
  bought.UnitQuantity = 3;
  ASSERT_NE(Add(bought), nullptr);
  std::vector<QUuid> sales;
  for (int month = 4; month <= 6; ++month) {
    TsxMoneyOperationInfo sold = bought;
    sold.OperationID = QUuid::createUuid();
    sold.OperationType = MOT::mtpPortfolioDecPos;
    sold.OperationDate = Date(2025, month, 10);
    sold.Sum = sold.AccSum = sold.CurrencySum = sold.TransferSum = -5;
    sold.UnitQuantity = -1;
    ASSERT_NE(Add(sold), nullptr);
    sales.push_back(sold.OperationID);
  }
  ASSERT_EQ(g.Folio(shares, &PCols::ClosedBringInAmount), 3);
  const double stated = g.Folio(shares, &PCols::StatedProfit);
  EXPECT_NEAR(stated, 5, 1E-9);
  const int year = g.Control->Columns()->YearTotals()->GetIndex();
  EXPECT_DOUBLE_EQ(g.Control->Incomes()->GetNode(year)->Value(), sxFloatRoutines::RoundTo(stated, 2));
  double results = 0;
  for (const QUuid& sale : sales) {
    const double result = g.Read(sale).InvestResult;
    EXPECT_NEAR(result, 5 - 10.0 / 3, 0.01 + 1E-9);
    results += result;
  }
  EXPECT_DOUBLE_EQ(results, 5);
}

// A deleted operation's registrations go with its row: the stated figures of its own account
// and holding are published again, and no other holding's (each may read thousands of
// operations).
TEST_F(OperationBindingTest, ADeletedOperationRepublishesTheStatedFiguresOfItsOwnHoldingAlone)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* deposit = g.Row(trDeposit);
  std::vector<int> published;
  g.Portfolio->PortfolioColumns()->SetOnInvestResultComputed([&published](int ARow, double) { published.push_back(ARow); });
  TsxMoneyOperationInfo topUp = Expense(1000, Date(2025, 2, 3));
  topUp.OperationType = MOT::mtpPortfolioIncPos;
  topUp.CategoryID = g.Control->Movement()->Investments()->ID();
  topUp.PortfolioCategoryID = Fixed(trDeposit);
  TsxMoneyOperationInfo drawn = topUp;
  drawn.OperationID = QUuid::createUuid();
  drawn.OperationType = MOT::mtpPortfolioDecPos;
  drawn.OperationDate = Date(2025, 6, 3);
  drawn.Sum = drawn.AccSum = drawn.CurrencySum = drawn.TransferSum = -400;
  ASSERT_NE(Add(topUp), nullptr);
  ASSERT_NE(Add(drawn), nullptr);
  EXPECT_EQ(g.Folio(deposit, &PCols::ClosedBringIn), 400);
  EXPECT_FALSE(published.empty()); // the withdrawal's result

  const TsxMoneyOperationInfo food = Expense(30, Date(2025, 4, 1), trBank);
  ASSERT_NE(Add(food), nullptr);
  published.clear();
  g.Delete(food.OperationID);
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(g.Folio(deposit, &PCols::ClosedBringIn), 400);

  g.Delete(drawn.OperationID);
  EXPECT_EQ(g.Folio(deposit, &PCols::ClosedBringIn), 0);
  EXPECT_EQ(g.Folio(deposit, &PCols::BringIn), 1000);
}

// --- the data load ---------------------------------------------------------------------------

TEST_F(OperationBindingTest, ALoadBindsEveryOperationShowsTheSaldoOnPeriodRowsAndCountsTheDropped)
{
  TsxBoundGrids& g = *Grids;
  std::vector<TsxMoneyOperationInfo> infos{Expense(100, Date(2025, 3, 15)), Expense(20, Date(2025, 3, 16)),
                                           Expense(5, Date(2025, 4, 1))};
  TsxMoneyOperationInfo lost = Expense(1, Date(2025, 3, 1));
  lost.CategoryID = QUuid("{11111111-1111-1111-1111-111111111111}");
  g.Operations->ClearGridData();
  {
    TsxGridLoadGuard load(*g.Operations, TsxGridLoadGuard::glpData, g.Operations, QString());
    for (const TsxMoneyOperationInfo& info : infos)
      ASSERT_NE(g.Operations->AddOperation(info), nullptr);
    EXPECT_THROW(g.Operations->AddOperation(lost), EsxDataModificationError);
    load.Commit();
  }
  EXPECT_EQ(g.Binder()->DroppedOperationCount(), 1);
  EXPECT_EQ(g.Operations->OperationCount(), 3);
  EXPECT_EQ(g.Money(g.Control->Saldo(), false, Date(2025, 3, 1)), -120);
  EXPECT_EQ(g.Money(g.Control->Saldo(), false, Date(2025, 4, 1)), -5);
  TsxMoneyOperationRow* march = g.Operations->PeriodGroupRows()[2];
  EXPECT_EQ(g.Operations->OperationNode(march, Col::FactSumms)->Value(), -120);
}

// --- the history ---------------------------------------------------------------------------

TEST_F(OperationBindingTest, AHistoryOperationCountsInTheIncomingOrFollowingColumnsAndTheTagsAllYears)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* cash = g.Row(trCash);
  TsxCustomRow* food = g.Control->Expenses()->Kind(0);
  TsxTagsControlCategoryRow* tag = g.Tags->TagByID(g.TagIDs[0]);
  ASSERT_NE(tag, nullptr);
  auto tagTotal = [&](TsxVisualCol* AColumn) { return tag->Expenses()->GetNode(AColumn->GetIndex())->Value(); };
  TsxMoneyOperationInfo info = Expense(100, Date(2023, 5, 10));
  info.TagList = sxGUIDRoutines::GUIDToAnsiString(g.TagIDs[0]);
  ASSERT_NE(g.Add(info), nullptr);
  ASSERT_GE(g.History->OperationByID(info.OperationID), 0);

  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 100);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOutAmount), 100);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_Rests), -100);
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOut), 0);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->AllYearsTotals()), 100);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->OpsTotals()), 0);
  EXPECT_TRUE(tag->Expenses()->Visible());
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(g.Money(food, false, Date(2025, month, 1)), 0) << month;
    EXPECT_EQ(g.Money(g.Control->Saldo(), false, Date(2025, month, 1)), 0) << month;
  }

  // Into the year after the one shown: it follows the range, and no position is carried in.
  info.OperationDate = Date(2026, 2, 3);
  g.Edit(info);
  ASSERT_GE(g.History->OperationByID(info.OperationID), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_Rests), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOut), 100);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOutAmount), 100);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_Rests), 0);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->AllYearsTotals()), 100);

  // A plan counts in the plan twins.
  info.IsPlan = true;
  g.Edit(info);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOutPlan), 100);

  // Into the year shown: the history lets go of it.
  info.IsPlan = false;
  info.OperationDate = Date(2025, 3, 1);
  g.Edit(info);
  ASSERT_GE(g.Operations->OperationByID(info.OperationID), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOutPlan), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 100);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->OpsTotals()), 100);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->AllYearsTotals()), 100); // the all-years sum takes the year's

  g.Delete(info.OperationID);
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 0);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->OpsTotals()), 0);
  EXPECT_EQ(tagTotal(g.Tags->Columns()->AllYearsTotals()), 0);
  EXPECT_FALSE(tag->Expenses()->Visible());
}

// A past year's row makes only the cells its operation holds something in: binding it, editing
// it in place and letting it go make none of the others, and it counts as before.
TEST_F(OperationBindingTest, APastYearsOperationCountsWithoutTheCellsItLeavesUnmadeThroughEditsAndDeletion)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* cash = g.Row(trCash);
  TsxMoneyOperationInfo info = Expense(100, Date(2023, 5, 10));
  info.TransferSum = 0;
  TsxMoneyOperationRow* row = g.Add(info);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(g.History->OperationByID(info.OperationID), g.History->RowIndexOf(row));
  EXPECT_TRUE(row->NodesPending());
  const int made = row->NodesCount();
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 100);

  info.Sum = info.AccSum = info.CurrencySum = 120;
  g.Edit(info);
  ASSERT_EQ(g.History->OperationByID(info.OperationID), g.History->RowIndexOf(row));
  EXPECT_EQ(row->NodesCount(), made);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 120);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_Rests), -120);

  g.Delete(info.OperationID);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 0);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_Rests), 0);
}

TEST_F(OperationBindingTest, AHistoryResultOfAHoldingIsStatedOrCapitalisedByItsAccount)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* deposit = g.Row(trDeposit);
  using Getter = TsxVisualCol* (PCols::*)() const;
  struct Case
  {
    const char* Name;
    MOT Type;
    bool Plan;
    QUuid Account;
    std::vector<std::pair<Getter, double>> Expected; // every other column listed here stays 0
  };
  const Case cases[] = {
    {"a fact income on an account is a stated result", MOT::mtpIncomes, false, Fixed(trCash),
     {{&PCols::Incoming_StatedResultSum, 40}, {&PCols::Incoming_Interest, 40}}},
    {"a planned income is no stated result", MOT::mtpIncomes, true, Fixed(trCash),
     {{&PCols::Incoming_InterestPlan, 40}}},
    // As in the shown years: the balance carried over is the one the fee's year ends with.
    {"a fact expense on the budget's pseudo account takes capital", MOT::mtpExpenses, false,
     sxConstants::BudgetAccountID,
     {{&PCols::Incoming_CapitalizedAmount, -40}, {&PCols::Incoming_Rests, -40}, {&PCols::Incoming_Fee, 40}}},
    {"a fact expense paid from an account is a stated result", MOT::mtpExpenses, false, Fixed(trCash),
     {{&PCols::Incoming_StatedResultSum, -40}, {&PCols::Incoming_Fee, 40}}},
    {"a fact expense on the capitalisation account takes capital", MOT::mtpExpenses, false,
     sxConstants::CapitalizationAccountID,
     {{&PCols::Incoming_CapitalizedAmount, -40}, {&PCols::Incoming_Rests, -40}, {&PCols::Incoming_Fee, 40}}},
    {"a fact income on the capitalisation account adds capital", MOT::mtpIncomes, false,
     sxConstants::CapitalizationAccountID,
     {{&PCols::Incoming_CapitalizedAmount, 40}, {&PCols::Incoming_Rests, 40}, {&PCols::Incoming_Interest, 40}}},
  };
  const Getter watched[] = {&PCols::Incoming_StatedResultSum, &PCols::Incoming_Interest, &PCols::Incoming_InterestPlan,
                            &PCols::Incoming_Fee, &PCols::Incoming_CapitalizedAmount, &PCols::Incoming_Rests,
                            &PCols::StatedResultSum, &PCols::CapitalizedAmount};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info = Expense(40, Date(2024, 7, 1));
    info.OperationType = c.Type;
    info.CategoryID = c.Type == MOT::mtpIncomes ? Fixed(trJob) : Fixed(trFood);
    info.PortfolioCategoryID = Fixed(trDeposit);
    info.AccountID = c.Account;
    info.IsPlan = c.Plan;
    ASSERT_NE(g.Add(info), nullptr);
    for (Getter column : watched) {
      double expected = 0;
      for (const auto& [getter, value] : c.Expected)
        if (getter == column)
          expected = value;
      EXPECT_EQ(g.Folio(deposit, column), expected) << (g.Portfolio->PortfolioColumns()->*column)()->Appointment().constData();
    }
    g.Delete(info.OperationID);
    for (Getter column : watched)
      EXPECT_EQ(g.Folio(deposit, column), 0) << "after the delete";
  }
}

TEST_F(OperationBindingTest, AHistoryLoadBindsItsOperationsAndReportsAnUnknownCategory)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* cash = g.Row(trCash);
  TsxMoneyOperationInfo kept = Expense(30, Date(2024, 1, 5));
  TsxMoneyOperationInfo lost = Expense(70, Date(2024, 1, 6));
  lost.CategoryID = QUuid("{11111111-1111-1111-1111-111111111111}");
  {
    TsxGridLoadGuard load(*g.History, TsxGridLoadGuard::glpData, g.History, QString());
    g.History->AddOperation(kept);
    try {
      g.History->AddOperation(lost);
      ADD_FAILURE() << "no failure raised";
    } catch (const EsxDataModificationError& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Категория не найдена:\r\n{11111111-1111-1111-1111-111111111111}"));
    }
    load.Commit();
  }
  EXPECT_EQ(g.History->OperationCount(), 1);
  EXPECT_EQ(g.History->OperationByID(lost.OperationID), -1);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 30);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_Rests), -30);
}

// The past years load on their own after the year shown was loaded and edited: the portfolio
// keeps the year's figures and adds the history's, and the edits made before stay unsaved.
TEST_F(OperationBindingTest, AHistoryLoadAfterAnEditKeepsTheYearsFiguresAndTheUnsavedMarks)
{
  TsxBoundGrids& g = *Grids;
  TsxCustomRow* cash = g.Row(trCash);
  TsxCustomRow* food = g.Control->Expenses()->Kind(0);
  ASSERT_NE(g.Add(Expense(100, Date(2025, 3, 1))), nullptr);
  g.Control->SetChangesApplyed();
  g.Portfolio->SetChangesApplyed();
  // An edit before the past years are there.
  ASSERT_NE(g.Add(Expense(5, Date(2025, 4, 1))), nullptr);
  g.Control->SetDataChanged();
  g.Portfolio->SetDataChanged();
  {
    TsxGridLoadGuard load(*g.History, TsxGridLoadGuard::glpData, g.History, QString());
    g.History->AddOperation(Expense(30, Date(2024, 1, 5)));
    g.History->AddOperation(Expense(40, Date(2026, 2, 1)));
    load.Commit();
  }
  EXPECT_TRUE(g.Control->DataChanged());
  EXPECT_TRUE(g.Portfolio->DataChanged());
  EXPECT_EQ(g.Folio(cash, &PCols::BringOut), 105);
  EXPECT_EQ(g.Folio(cash, &PCols::Incoming_BringOut), 30);
  EXPECT_EQ(g.Folio(cash, &PCols::Following_BringOut), 40);
  EXPECT_EQ(g.Money(food, false, Date(2025, 3, 1)), 100);
  EXPECT_EQ(g.Money(food, false, Date(2025, 4, 1)), 5);

  // Without unsaved edits the load leaves nothing to save.
  g.Control->SetChangesApplyed();
  g.Portfolio->SetChangesApplyed();
  {
    TsxGridLoadGuard load(*g.History, TsxGridLoadGuard::glpData, g.History, QString());
    g.History->AddOperation(Expense(1, Date(2023, 1, 5)));
    load.Commit();
  }
  EXPECT_FALSE(g.Control->DataChanged());
  EXPECT_FALSE(g.Portfolio->DataChanged());
}

// --- the property ----------------------------------------------------------------------------

// A random operation over the test's rows: incomes, expenses, transfers, deposits, loans,
// cheques and tagged operations, plans and facts across the year shown and the history around it.
class TsxRandomOperations
{
public:
  TsxRandomOperations(unsigned ASeed, const TsxBoundGrids& AGrids) : FRandom(ASeed)
  {
    FMovementCash = AGrids.Control->Movement()->Accounts()->Cash()->ID();
    FMovementInvestments = AGrids.Control->Movement()->Investments()->ID();
    FTags = AGrids.TagIDs;
  }

  // A new operation of a random kind, or a random change of AOld.
  TsxMoneyOperationInfo Next(const TsxMoneyOperationInfo* AOld)
  {
    TsxMoneyOperationInfo info;
    if (AOld)
      info = *AOld;
    else
      info.OperationID = QUuid::createUuid();
    // Any change, a cheque head's kind and plan flag included.
    const int what = !AOld ? -1 : Pick(8);
    if (what < 0 || what == 0)
      Kind(info);
    if (what < 0 || what == 1)
      Amounts(info, Pick(2) ? 1 : -1);
    if (what < 0 || what == 2)
      info.OperationDate = Date(Year(), 1 + Pick(12), 1 + Pick(28));
    if (what < 0 || what == 3)
      info.IsPlan = Pick(4) == 0;
    if (what < 0 || what == 4)
      info.TagList = Tags();
    if (what == 5)
      info.AccountID = Fixed(Pick(2) ? trCash : trBank);
    if (what == 6)
      info.CommissCalcType = static_cast<CMT>(Pick(3));
    if (what == 7)
      Amounts(info, info.Sum < 0 ? 1 : -1); // the sign turns
    if (info.ChequeID == info.OperationID && info.IsPlan)
      info.ChequeID = QUuid();
    // Paid back the day it was taken counts on the order operations came in: every loan
    // repayment here is a fact that pays a charge, which the rule leaves alone.
    if (info.OperationType == MOT::mtpPortfolioDecPos && info.PortfolioCategoryID == Fixed(trLoan)) {
      info.IsPlan = false;
      if (info.ChargeCurrencySum == 0)
        info.ChargeCurrencySum = 1;
    }
    return info;
  }
  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }

private:
  // Mostly the year shown (the list's); else a year of the history before or after it.
  int Year()
  {
    static const int others[] = {2023, 2024, 2026};
    return Pick(4) ? 2025 : others[Pick(3)];
  }
  void Kind(TsxMoneyOperationInfo& AInfo)
  {
    AInfo.AccountID = Fixed(Pick(3) ? trCash : trBank);
    AInfo.PortfolioCategoryID = QUuid();
    AInfo.ChequeID = QUuid();
    AInfo.ChargeCurrencySum = 0;
    AInfo.CommissCalcType = static_cast<CMT>(Pick(3));
    switch (Pick(8)) {
    case 0:
      AInfo.OperationType = MOT::mtpIncomes;
      AInfo.CategoryID = Fixed(trJob);
      break;
    case 1: // a cheque head
      AInfo.OperationType = MOT::mtpExpenses;
      AInfo.CategoryID = Fixed(trFood);
      AInfo.ChequeID = AInfo.OperationID;
      break;
    case 2: // a transfer to the bank account
      AInfo.OperationType = MOT::mtpPortfolioIncPos;
      AInfo.CategoryID = FMovementCash;
      AInfo.PortfolioCategoryID = Fixed(trBank);
      break;
    case 3: // a deposit topped up or drawn
      AInfo.OperationType = Pick(2) ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      AInfo.CategoryID = FMovementInvestments;
      AInfo.PortfolioCategoryID = Fixed(trDeposit);
      break;
    case 4: // a loan taken or paid back
      AInfo.OperationType = Pick(2) ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      AInfo.CategoryID = FMovementCash;
      AInfo.PortfolioCategoryID = Fixed(trLoan);
      AInfo.ChargeCurrencySum = Pick(2) ? 3 : 0;
      break;
    case 5: // an expense on the realty (an investment tag row)
      AInfo.OperationType = MOT::mtpExpenses;
      AInfo.CategoryID = Fixed(trFood);
      AInfo.PortfolioCategoryID = Fixed(trRealty);
      break;
    case 6: // an expense paid from the loan
      AInfo.OperationType = MOT::mtpExpenses;
      AInfo.CategoryID = Fixed(trFood);
      AInfo.AccountID = Fixed(trLoan);
      break;
    default: // of unknown type
      AInfo.OperationType = MOT::mtpUnknown;
      AInfo.CategoryID = Pick(2) ? Fixed(trFood) : Fixed(trJob);
      break;
    }
  }
  void Amounts(TsxMoneyOperationInfo& AInfo, int ASign)
  {
    const double sum = ASign * (1 + Pick(500));
    AInfo.Sum = sum;
    AInfo.AccSum = sum * (Pick(2) ? 1 : 0.5);
    AInfo.CurrencySum = sum;
    AInfo.TransferSum = sum * (Pick(2) ? 1 : 2);
    AInfo.UnitQuantity = Pick(3) ? 0 : ASign * (1 + Pick(5));
    AInfo.InvestResult = Pick(3) ? 0 : Pick(50);
    AInfo.CommissCurrencySum = Pick(2) ? 0 : 1 + Pick(9);
  }
  QByteArray Tags()
  {
    QByteArray result;
    for (const QUuid& tag : FTags)
      if (Pick(3) == 0)
        result += (result.isEmpty() ? "" : ";") + sxGUIDRoutines::GUIDToAnsiString(tag);
    return result;
  }

  std::mt19937 FRandom;
  QUuid FMovementCash;
  QUuid FMovementInvestments;
  std::vector<QUuid> FTags;
};

// --- the load's batches ----------------------------------------------------------------------

// A load defers the links of the rows it adds and files them in batches, each total's in one
// go. What it leaves must be what filing each operation's links right after its binding left:
// every value to the last bit, and every total's summands in the same order (the order they
// are added up in). The operations are the random kinds of the property below, with tags,
// cheques, plans, loans paid back the day they were taken and the history.
class TsxLoadSnapshot
{
public:
  // The value, the calculation and the summands of every node of the grids, by row and column.
  explicit TsxLoadSnapshot(const TsxBoundGrids& AGrids)
  {
    for (TsxCustomGrid* grid : std::initializer_list<TsxCustomGrid*>{AGrids.Control, AGrids.Portfolio, AGrids.Tags,
                                                                      AGrids.Operations, AGrids.History})
      for (int r = 0; r < grid->RowCount(); ++r)
        if (TsxCustomRow* row = grid->GetRow(r); row && !row->IsHeader())
          for (int c = 1; c < grid->ColCount(); ++c)
            if (TsxCustomNode* node = row->GetNode(c))
              Nodes[Where(node)] = State(node);
  }
  std::map<std::string, std::string> Nodes;

private:
  // An operation's row by its operation; any other row by its class, code (tag GUIDs left
  // out: each set of grids has its own) and title, under its parent's key.
  static std::string RowKey(TsxCustomRow* ARow)
  {
    if (auto* operation = dynamic_cast<TsxMoneyOperationRow*>(ARow);
        operation && ARow->Appointment().isEmpty() && !operation->OperationID().isNull())
      return operation->OperationID().toString().toStdString();
    static const QRegularExpression guid(QStringLiteral("\\{[0-9A-Fa-f-]{36}\\}"));
    std::string key = std::string(typeid(*ARow).name()) + "|" +
                      QString::fromLatin1(ARow->Appointment()).replace(guid, QStringLiteral("{}")).toStdString() + "|" +
                      ARow->Title().toStdString();
    if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow); tree && tree->ParentRow())
      key += "<" + RowKey(tree->ParentRow());
    return key;
  }
  static std::string Where(TsxCustomNode* ANode)
  {
    return std::string(dynamic_cast<TsxCustomGrid*>(ANode->OwnerGrid())->className()) + "|" + RowKey(ANode->Row()) +
           "|" + std::to_string(ANode->ColIndex());
  }
  static std::string State(TsxCustomNode* ANode)
  {
    const double value = ANode->Value();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string state = std::to_string(bits) + " calc " + std::to_string(static_cast<int>(ANode->CalcType()));
    if (TsxTreeNode* node = ANode->AsTreeNode()) {
      node->ForEachSummand([&state](TsxTreeNode* ASummand, TsxValueAggregation AKind) {
        state += " +" + std::to_string(static_cast<int>(AKind)) + "@" + Where(ASummand);
      });
      for (TsxTreeNode* summary : node->LightSummaries())
        state += " ->" + Where(summary);
    }
    return state;
  }
};

TEST_F(OperationBindingTest, ALoadFilingItsLinksInBatchesLeavesWhatFilingThemOperationByOperationLeft)
{
  // The history as it comes, then the list's load (AFileEach: every operation's links filed
  // before the next one comes).
  const auto load = [](TsxBoundGrids& AGrids, const std::vector<TsxMoneyOperationInfo>& AInfos, bool AFileEach) {
    for (const TsxMoneyOperationInfo& info : AInfos)
      if (AGrids.GridFor(info.OperationDate) == AGrids.History)
        AGrids.History->AddOperation(info);
    TsxGridLoadGuard guard(*AGrids.Operations, TsxGridLoadGuard::glpData, AGrids.Operations, QString());
    for (const TsxMoneyOperationInfo& info : AInfos)
      if (AGrids.GridFor(info.OperationDate) == AGrids.Operations) {
        AGrids.Operations->AddOperation(info);
        if (AFileEach)
          TsxTreeNode::FileDeferredLinks();
      }
    guard.Commit();
  };
  // With the plans shown the end of the load moves the facts under their plans.
  for (const bool showPlan : {false, true}) {
    SCOPED_TRACE(testing::Message() << "plans shown " << showPlan);
    FPlans.SetShowPlan(showPlan);
    TsxBoundGrids batched(FParent.get(), &FPeriod, &FPlans);
    TsxBoundGrids oneByOne(FParent.get(), &FPeriod, &FPlans);
    TsxRandomOperations random(7, batched);
    std::vector<TsxMoneyOperationInfo> infos;
    for (int i = 0; i < 1500; ++i)
      infos.push_back(random.Next(nullptr));
    // More operations of one day, and loans paid back without a charge the day they were
    // taken (the repayment asks what its loan took in that day, some of it still waiting).
    for (std::size_t i = 0; i + 1 < infos.size(); i += 37)
      infos[i + 1].OperationDate = infos[i].OperationDate;
    for (std::size_t i = 0; i < 6; ++i) {
      TsxMoneyOperationInfo taken;
      taken.OperationID = QUuid::createUuid();
      taken.OperationType = MOT::mtpPortfolioIncPos;
      taken.CategoryID = Fixed(trMovementCash);
      taken.AccountID = Fixed(trCash);
      taken.PortfolioCategoryID = Fixed(trLoan);
      taken.OperationDate = Date(2025, 2 + static_cast<int>(i), 10);
      taken.Sum = taken.AccSum = taken.CurrencySum = taken.TransferSum = 100.0 + static_cast<double>(i);
      TsxMoneyOperationInfo repaid = taken;
      repaid.OperationID = QUuid::createUuid();
      repaid.OperationType = MOT::mtpPortfolioDecPos;
      // Right after, or some operations later.
      const std::size_t at = 200 * i + 10;
      infos.insert(infos.begin() + static_cast<std::ptrdiff_t>(at + i * 3), repaid);
      infos.insert(infos.begin() + static_cast<std::ptrdiff_t>(at), taken);
    }
    load(batched, infos, false);
    // The other grids know the tags by their own IDs.
    for (TsxMoneyOperationInfo& info : infos)
      for (std::size_t t = 0; t < batched.TagIDs.size(); ++t)
        info.TagList.replace(sxGUIDRoutines::GUIDToAnsiString(batched.TagIDs[t]),
                             sxGUIDRoutines::GUIDToAnsiString(oneByOne.TagIDs[t]));
    load(oneByOne, infos, true);
    EXPECT_FALSE(TsxTreeNode::HasDeferredLinks());
    EXPECT_GT(batched.Operations->OperationCount(), 1000);
    const TsxLoadSnapshot expected(oneByOne);
    const TsxLoadSnapshot actual(batched);
    ASSERT_EQ(actual.Nodes.size(), expected.Nodes.size());
    for (const auto& [where, state] : expected.Nodes) {
      const auto found = actual.Nodes.find(where);
      ASSERT_NE(found, actual.Nodes.end()) << where;
      ASSERT_EQ(found->second, state) << where;
    }
  }
}

// One seeded sequence of adds, edits and deletes; after every step every total of the bound
// grids equals that of grids rebuilt from the surviving operations alone. Each seed is a test
// of its own, so that the sequences run side by side.
class OperationBindingSequence : public OperationBindingTest, public testing::WithParamInterface<unsigned>
{
};

TEST_P(OperationBindingSequence, RandomEditsMatchTheGridsRebuiltFromTheSurvivingOperations)
{
  const unsigned seed = GetParam();
  const char* longSweep = std::getenv("TALLYRA_LONG_SWEEP");
  // Unoptimised sanitizer builds run a shorter sequence of the same seeds; the full length
  // runs in the normal build and the long sweep anywhere. Six seeds of 1,000 steps rather than
  // three of 2,000: as much work, and each test half as long on a slow machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  const int steps = longSweep ? 20000 : 250;
#else
  const int steps = longSweep ? 20000 : 1000;
#endif
  TsxBoundGrids& bound = *Grids;
  TsxBoundGrids rebuilt(FParent.get(), &FPeriod, &FPlans);
  // The rebuilt grids know the tags by their own IDs.
  auto translated = [&](TsxMoneyOperationInfo AInfo) {
    for (std::size_t t = 0; t < bound.TagIDs.size(); ++t)
      AInfo.TagList.replace(sxGUIDRoutines::GUIDToAnsiString(bound.TagIDs[t]),
                            sxGUIDRoutines::GUIDToAnsiString(rebuilt.TagIDs[t]));
    return AInfo;
  };
  {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    bound.Reload({});
    TsxRandomOperations random(seed, bound);
    std::vector<QUuid> alive;
    for (int step = 0; step < steps; ++step) {
      const int action = alive.size() < 5 ? 0 : random.Pick(alive.size() > 25 ? 3 : 5);
      std::string what;
      auto describe = [](const TsxMoneyOperationInfo& AInfo) {
        return " type " + std::to_string(static_cast<int>(AInfo.OperationType)) + " category " +
               AInfo.CategoryID.toString().toStdString() + " holding " +
               AInfo.PortfolioCategoryID.toString().toStdString() + " account " +
               AInfo.AccountID.toString().toStdString() + " plan " + std::to_string(AInfo.IsPlan) + " cheque " +
               std::to_string(AInfo.ChequeID == AInfo.OperationID) + " sum " + std::to_string(AInfo.Sum) +
               " commission " + std::to_string(static_cast<int>(AInfo.CommissCalcType)) + " tags " +
               AInfo.TagList.toStdString() + " date " + std::to_string(AInfo.OperationDate);
      };
      if (action == 0 || action >= 3) {
        const TsxMoneyOperationInfo info = random.Next(nullptr);
        what = "add" + describe(info);
        ASSERT_NO_THROW(bound.Add(info)) << "step " << step;
        if (bound.Holder(info.OperationID))
          alive.push_back(info.OperationID);
      } else {
        const std::size_t pick = static_cast<std::size_t>(random.Pick(static_cast<int>(alive.size())));
        if (action == 1) {
          what = "edit";
          const TsxMoneyOperationInfo old = bound.Read(alive[pick]);
          const TsxMoneyOperationInfo info = random.Next(&old);
          what = "edit of" + describe(old) + " into" + describe(info);
          ASSERT_NO_THROW(bound.Edit(info)) << "step " << step;
        } else {
          what = "delete";
          bound.Delete(alive[pick]);
        }
        if (!bound.Holder(alive[pick]))
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      ASSERT_EQ(bound.OperationCount(), static_cast<int>(alive.size())) << "step " << step;
      QString fault;
      ASSERT_TRUE(bound.Control->valid(&fault)) << "step " << step << " (" << what << "): " << fault.toStdString();
      std::vector<TsxMoneyOperationInfo> survivors;
      for (const QUuid& id : alive)
        survivors.push_back(translated(bound.Read(id)));
      rebuilt.Reload(survivors);
      ASSERT_TRUE(SameValues(bound.Control, rebuilt.Control)) << "step " << step << " (" << what << ")";
      ASSERT_TRUE(SameValues(bound.Portfolio, rebuilt.Portfolio)) << "step " << step << " (" << what << ")";
      ASSERT_TRUE(SameValues(bound.Tags, rebuilt.Tags)) << "step " << step << " (" << what << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OperationBindingSequence, testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
