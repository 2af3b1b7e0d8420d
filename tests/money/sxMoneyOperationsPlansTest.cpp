// The operations list: facts nested under the earliest covering plan of their category or
// its parent, else under "Вне плана"; plans hidden and shown again; a plan turned into a
// fact and a plan deleted; cheque items under their head; look-up by operation GUID and
// external ID; filter values applied; the order of rows by date.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxVisualNode.h"
#include "money/sxMoneyOperations.h"
#include "sxTestPlanRelay.h"
#include "sxTestDate.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MT = TsxMoneyOperationType;
const TsxAppointment NoAppointment{};

using sxTest::Date;

class MoneyOperationsPlansFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FGrid = TsxCustomGrid::Create<TsxMoneyOperations>(FParent.get());
    FGrid->SetPeriodController(FController.get());
    FGrid->ClearGrid();
    FGrid->SetShowPlan(true);
    // A small category tree: Food with Bread under it.
    FCategories = TsxCustomGrid::Create<TsxMoneyOperations>(FParent.get());
    FCategories->ClearGrid();
    auto* food = dynamic_cast<TsxTreeRow*>(FCategories->GetRow(FCategories->AddNewRow(&NoAppointment, nullptr)));
    food->SetID(FFood);
    auto* bread = FCategories->GetRow(FCategories->AddNewRow(&NoAppointment, food));
    bread->SetID(FBread);
    FGrid->SetOnGetCategoryRow([this](const QUuid& AID) -> TsxCustomRow* {
      for (int i = 0; i < FCategories->RowCount(); ++i)
        if (TsxCustomRow* row = FCategories->GetRow(i); row && row->ID() == AID)
          return row;
      return nullptr;
    });
  }
  void TearDown() override
  {
    FGrid->teardown();
    FCategories->teardown();
    FParent.reset();
  }

  TsxMoneyOperationInfo Op(TDateTime ADate, const QUuid& ACategory, bool AIsPlan = false) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory;
    info.AccountID = FAccount;
    info.OperationType = MT::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = 100;
    info.IsPlan = AIsPlan;
    return info;
  }
  TsxMoneyOperationRow* Add(const TsxMoneyOperationInfo& AInfo)
  {
    TsxMoneyOperationRow* row = FGrid->AddOperation(AInfo);
    EXPECT_NE(row, nullptr);
    return row;
  }
  TsxTreeRow* March() const { return FGrid->PeriodGroupRows()[2]; }
  TsxMoneyOperationRow* OutOfPlan() const { return FGrid->OutOfPlanRow(2); }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TsxMoneyOperations* FGrid = nullptr;
  TsxMoneyOperations* FCategories = nullptr;
  const QUuid FFood = QUuid::createUuid();
  const QUuid FBread = QUuid::createUuid();
  const QUuid FAccount = QUuid::createUuid();
};

TEST_F(MoneyOperationsPlansFixture, EveryPeriodHasAHiddenOutOfPlanRow)
{
  ASSERT_EQ(FGrid->PeriodGroupRows().size(), 12u);
  TsxMoneyOperationRow* row = OutOfPlan();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ParentRow(), March());
  EXPECT_EQ(row->Title(), QStringLiteral("Вне плана"));
  EXPECT_TRUE(row->IsPlan());
  EXPECT_FALSE(row->OperationID().isNull());
  EXPECT_EQ(row->Year(), 2024);
  EXPECT_EQ(row->Month(), 3);
  EXPECT_EQ(row->Day(), 1);
  EXPECT_FALSE(row->Visible());
  EXPECT_EQ(row->ChildRowsCount(), 1); // its empty sub-row
  EXPECT_EQ(FGrid->OperationCount(), 0);
}

TEST_F(MoneyOperationsPlansFixture, AFactNestsUnderTheEarliestCoveringPlan)
{
  struct Case
  {
    const char* name;
    int factDay;
    QUuid factCategory;
    int expectedPlan; // index into the plans below; -1: "Вне плана"
  };
  // Plans: Bread on 15 March, Bread on 20 March, Food on 12 March.
  FGrid->SetOnGetCategoryRow(nullptr);
  const Case cases[] = {
    {"the plan of the 15th covers the 10th", 10, FBread, 0},
    {"the plan of the 20th covers the 18th, the 15th does not", 18, FBread, 1},
    {"nothing covers the 25th", 25, FBread, -1},
    {"another category has no plan", 10, QUuid::createUuid(), -1},
  };
  const TsxMoneyOperationInfo plans[] = {Op(Date(2024, 3, 15), FBread, true), Op(Date(2024, 3, 20), FBread, true)};
  TsxMoneyOperationRow* planRows[2];
  for (int i = 0; i < 2; ++i)
    planRows[i] = Add(plans[i]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, c.factDay), c.factCategory));
    TsxTreeRow* expected = c.expectedPlan < 0 ? static_cast<TsxTreeRow*>(OutOfPlan()) : planRows[c.expectedPlan];
    EXPECT_EQ(fact->ParentRow(), expected);
  }
  // A fact landed under "Вне плана": it is shown now.
  EXPECT_TRUE(OutOfPlan()->Visible());
  for (TsxMoneyOperationRow* plan : planRows)
    EXPECT_EQ(plan->ParentRow(), March());
}

TEST_F(MoneyOperationsPlansFixture, APlanOfTheParentCategoryCoversAndTheEarlierPlanWins)
{
  TsxMoneyOperationRow* food = Add(Op(Date(2024, 3, 12), FFood, true));
  TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, 10), FBread));
  EXPECT_EQ(fact->ParentRow(), food);
  // A plan of the fact's own category, later than the parent's: the earlier one stays.
  TsxMoneyOperationRow* bread = Add(Op(Date(2024, 3, 14), FBread, true));
  EXPECT_EQ(fact->ParentRow(), food);
  // An earlier plan of its own category wins.
  TsxMoneyOperationRow* early = Add(Op(Date(2024, 3, 11), FBread, true));
  EXPECT_EQ(fact->ParentRow(), early);
  (void)bread;
  // A whole-year plan covers every day of its year.
  FGrid->SetOnGetCategoryRow(nullptr);
  TsxMoneyOperationRow* late = Add(Op(Date(2024, 3, 28), QUuid::createUuid()));
  EXPECT_EQ(late->ParentRow(), OutOfPlan());
  TsxMoneyOperationInfo yearPlan = Op(Date(2024, 3, 1), late->ID(), true);
  TsxMoneyOperationRow* year = Add(yearPlan);
  year->SetMonth(0);
  FGrid->ApplyShowPlan();
  EXPECT_EQ(late->ParentRow(), year);
}

// One fact written alone and a whole period nested again choose a plan the same way.
TEST_F(MoneyOperationsPlansFixture, AFactWrittenAloneAndAPeriodNestedAgainChooseTheSamePlan)
{
  // Two plans of one date in the fact's category and one of its parent on that date: the
  // plan met first in the period's look-up order stays, whichever way the fact is nested.
  TsxMoneyOperationRow* first = Add(Op(Date(2024, 3, 15), FBread, true));
  TsxMoneyOperationRow* second = Add(Op(Date(2024, 3, 15), FBread, true));
  TsxMoneyOperationRow* parent = Add(Op(Date(2024, 3, 15), FFood, true));
  TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, 10), FBread));
  TsxTreeRow* alone = fact->ParentRow();
  EXPECT_TRUE(alone == first || alone == second || alone == parent);
  FGrid->ApplyShowPlan();
  EXPECT_EQ(fact->ParentRow(), alone);
  // A plan dated without a day (0) is looked at as any other and comes first.
  TsxMoneyOperationInfo undated = Op(Date(2024, 3, 20), FBread, true);
  TsxMoneyOperationRow* zero = Add(undated);
  zero->SetMonth(0);
  TsxMoneyOperationRow* other = Add(Op(Date(2024, 3, 11), FBread));
  TsxTreeRow* otherAlone = other->ParentRow();
  FGrid->ApplyShowPlan();
  EXPECT_EQ(other->ParentRow(), otherAlone);
}

TEST_F(MoneyOperationsPlansFixture, HidingPlansBringsFactsToThePeriodAndShowingNestsThemAgain)
{
  TsxMoneyOperationRow* plan = Add(Op(Date(2024, 3, 15), FBread, true));
  TsxMoneyOperationRow* covered = Add(Op(Date(2024, 3, 10), FBread));
  TsxMoneyOperationRow* outside = Add(Op(Date(2024, 3, 20), FBread));
  ASSERT_EQ(covered->ParentRow(), plan);
  ASSERT_EQ(outside->ParentRow(), OutOfPlan());

  FGrid->SetShowPlan(false);
  EXPECT_FALSE(FGrid->Columns()->PlanSumms()->Visible());
  EXPECT_FALSE(plan->Visible());
  EXPECT_FALSE(OutOfPlan()->Visible());
  EXPECT_EQ(covered->ParentRow(), March());
  EXPECT_EQ(outside->ParentRow(), March());
  // A fact added while plans are hidden stays at the period.
  TsxMoneyOperationRow* added = Add(Op(Date(2024, 3, 9), FBread));
  EXPECT_EQ(added->ParentRow(), March());

  FGrid->SetShowPlan(true);
  EXPECT_TRUE(plan->Visible());
  EXPECT_TRUE(OutOfPlan()->Visible());
  EXPECT_EQ(covered->ParentRow(), plan);
  EXPECT_EQ(added->ParentRow(), plan);
  EXPECT_EQ(outside->ParentRow(), OutOfPlan());
}

// The binder colours an operation row after the edit has placed it, and a colour equal to the
// one the row already shows changes nothing: a fact nested under a plan (or an item under its
// cheque head) of its own colour must still keep that colour once it moves elsewhere, not
// take the period row's.
TEST_F(MoneyOperationsPlansFixture, ANestedRowKeepsItsOwnColourWhenItMovesOut)
{
  const TColor expenses = 0xFFFFCE;
  TsxMoneyOperationRow* plan = Add(Op(Date(2024, 3, 15), FBread, true));
  plan->SetColor(expenses);
  TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, 10), FBread));
  ASSERT_EQ(fact->ParentRow(), plan);
  fact->SetColor(expenses);
  FGrid->SetShowPlan(false);
  ASSERT_EQ(fact->ParentRow(), March());
  EXPECT_EQ(fact->Color(), expenses) << "a fact out of its hidden plan";
  EXPECT_NE(March()->Color(), expenses);

  TsxMoneyOperationInfo headInfo = Op(Date(2024, 3, 5), FFood);
  headInfo.ChequeID = headInfo.OperationID;
  TsxMoneyOperationRow* head = Add(headInfo);
  head->SetColor(expenses);
  TsxMoneyOperationInfo itemInfo = Op(Date(2024, 3, 5), FFood); // no plan covers it
  itemInfo.ChequeID = headInfo.ChequeID;
  TsxMoneyOperationRow* item = Add(itemInfo);
  ASSERT_EQ(item->ParentRow(), head);
  item->SetColor(expenses);
  FGrid->SetShowPlan(true);
  ASSERT_EQ(item->ParentRow(), OutOfPlan());
  EXPECT_EQ(item->Color(), expenses) << "a cheque item out of its hidden head";
}

// A cheque written while plans are shown is no head yet; hiding the plans brings its items
// under it, and it must keep showing its own date, comment, account and tags, not the sum of
// its items' texts (the number 0), as a head written while plans are hidden does.
TEST_F(MoneyOperationsPlansFixture, AChequeHeadKeepsItsOwnTextsWhicheverWayItsItemsCameUnderIt)
{
  using Col = TsxMoneyOperationsColumn;
  for (const bool shownFirst : {true, false}) {
    SCOPED_TRACE(shownFirst ? "written with plans shown, then hidden" : "written with plans hidden");
    FGrid->SetShowPlan(shownFirst);
    TsxMoneyOperationInfo headInfo = Op(Date(2024, 3, 5), FFood);
    headInfo.ChequeID = headInfo.OperationID;
    headInfo.Comment = QStringLiteral("Рынок");
    TsxMoneyOperationRow* head = Add(headInfo);
    FGrid->OperationNode(head, Col::AccountNames)->SetText(QStringLiteral("Кошелёк"));
    FGrid->OperationNode(head, Col::Tags)->SetText(QStringLiteral("отпуск"));
    TsxMoneyOperationInfo itemInfo = Op(Date(2024, 3, 5), FBread);
    itemInfo.ChequeID = headInfo.ChequeID;
    itemInfo.Comment = QStringLiteral("батон");
    Add(itemInfo);
    FGrid->SetShowPlan(false);
    ASSERT_TRUE(head->HasChildRows());
    const QString date = FGrid->OperationNode(head, Col::Dates)->Text();
    EXPECT_FALSE(date.isEmpty());
    EXPECT_NE(date, QStringLiteral("0"));
    EXPECT_EQ(FGrid->OperationNode(head, Col::Comments)->Text(), QStringLiteral("Рынок"));
    EXPECT_EQ(FGrid->OperationNode(head, Col::AccountNames)->Text(), QStringLiteral("Кошелёк"));
    EXPECT_EQ(FGrid->OperationNode(head, Col::Tags)->Text(), QStringLiteral("отпуск"));
    EXPECT_DOUBLE_EQ(FGrid->OperationNode(head, Col::FactSumms)->Value(), 100) << "the items' sum";
    FGrid->ClearGrid();
  }
}

TEST_F(MoneyOperationsPlansFixture, APlanTurnedIntoAFactOrDeletedLetsItsFactsGo)
{
  const TsxMoneyOperationInfo planInfo = Op(Date(2024, 3, 15), FBread, true);
  TsxMoneyOperationRow* plan = Add(planInfo);
  TsxMoneyOperationRow* later = Add(Op(Date(2024, 3, 20), FBread, true));
  TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, 10), FBread));
  ASSERT_EQ(fact->ParentRow(), plan);

  TsxMoneyOperationInfo asFact = planInfo;
  asFact.IsPlan = false;
  FGrid->SetOperations(FGrid->RowIndexOf(plan), asFact);
  EXPECT_EQ(fact->ParentRow(), later);
  // The former plan is a fact now: no empty sub-row, nested itself under the plan that
  // covers its day.
  EXPECT_EQ(plan->ChildRowsCount(), 0);
  EXPECT_EQ(plan->ParentRow(), later);

  const QUuid laterID = later->OperationID();
  EXPECT_TRUE(FGrid->DeleteOperationRequest(laterID));
  EXPECT_EQ(FGrid->OperationByID(laterID), -1);
  EXPECT_EQ(fact->ParentRow(), OutOfPlan());
  EXPECT_EQ(plan->ParentRow(), OutOfPlan());
  EXPECT_EQ(FGrid->OperationByID(fact->OperationID()), FGrid->RowIndexOf(fact));
}

// A plan keeps its own values, and a plan made a fact every value the edit writes: the plan's
// cells summed its empty sub-row (and the facts nested under it), and a value or text written
// into such a cell was lost.
TEST_F(MoneyOperationsPlansFixture, APlanMadeAFactKeepsTheAmountsWrittenWithIt)
{
  using Col = TsxMoneyOperationsColumn;
  struct Case
  {
    const char* name;
    bool showPlan;
    bool nestedFact; // a fact of 100 hangs under the plan before the edit
  };
  const Case cases[] = {
    {"plans shown, nothing under the plan", true, false},
    {"plans shown, a fact under the plan", true, true},
    {"plans hidden", false, false},
    {"plans hidden, a fact of the plan's category beside it", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FGrid->ClearGrid();
    FGrid->SetShowPlan(c.showPlan);
    TsxMoneyOperationInfo planInfo = Op(Date(2024, 3, 15), FBread, true);
    planInfo.Sum = 50;
    planInfo.AccSum = 50;
    planInfo.CurrencySum = 50;
    planInfo.CurrencyRate = 1;
    planInfo.AccRate = 1;
    planInfo.UnitQuantity = 2;
    planInfo.UnitPrice = 25;
    planInfo.Comment = QStringLiteral("молоко");
    TsxMoneyOperationRow* plan = Add(planInfo);
    if (c.nestedFact) {
      TsxMoneyOperationRow* fact = Add(Op(Date(2024, 3, 10), FBread));
      if (c.showPlan) {
        ASSERT_EQ(fact->ParentRow(), plan);
      }
    }

    // The plan itself keeps its own values: its empty sub-row is summed into none of them.
    TsxMoneyOperationInfo stored;
    FGrid->GetOperations(FGrid->RowIndexOf(plan), stored);
    EXPECT_TRUE(stored.IsPlan);
    EXPECT_EQ(stored.Sum, 50);
    EXPECT_EQ(stored.CurrencyRate, 1);
    EXPECT_EQ(stored.UnitQuantity, 2);
    EXPECT_EQ(stored.UnitPrice, 25);
    EXPECT_EQ(stored.Comment, QStringLiteral("молоко"));

    TsxMoneyOperationInfo asFact = planInfo;
    asFact.IsPlan = false;
    FGrid->SetOperations(FGrid->RowIndexOf(plan), asFact);
    FGrid->GetOperations(FGrid->RowIndexOf(plan), stored);
    EXPECT_FALSE(stored.IsPlan);
    EXPECT_EQ(stored.Sum, 50);
    EXPECT_EQ(stored.AccSum, 50);
    EXPECT_EQ(stored.CurrencySum, 50);
    EXPECT_EQ(stored.CurrencyRate, 1);
    EXPECT_EQ(stored.UnitQuantity, 2);
    EXPECT_EQ(stored.UnitPrice, 25);
    EXPECT_EQ(stored.Comment, QStringLiteral("молоко"));
    EXPECT_EQ(FGrid->OperationNode(plan, Col::FactSumms)->Value(), 50);
    EXPECT_EQ(FGrid->OperationNode(plan, Col::PlanSumms)->Value(), 0);
    EXPECT_EQ(plan->ChildRowsCount(), 0);

    // A later edit of the fact's amount is kept too.
    asFact.Sum = 70;
    FGrid->SetOperations(FGrid->RowIndexOf(plan), asFact);
    EXPECT_EQ(FGrid->OperationNode(plan, Col::FactSumms)->Value(), 70);
  }
}

// A plan made a fact is shown whether plans are or not, and a fact made a plan goes with the
// plans: a fact left hidden vanished from the list and, since the tabs take no hidden fact,
// stayed a plan in every open tab.
TEST_F(MoneyOperationsPlansFixture, APlanMadeAFactIsShownAndAFactMadeAPlanGoesWithThePlans)
{
  for (const bool showPlan : {true, false}) {
    SCOPED_TRACE(showPlan ? "plans shown" : "plans hidden");
    FGrid->ClearGrid();
    FGrid->SetShowPlan(showPlan);
    TsxMoneyOperationInfo info = Op(Date(2024, 3, 15), FBread, true);
    TsxMoneyOperationRow* row = Add(info);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Visible(), showPlan);
    for (const bool plan : {false, true, false}) {
      info.IsPlan = plan;
      FGrid->SetOperations(FGrid->RowIndexOf(row), info);
      ASSERT_EQ(row->IsPlan(), plan);
      EXPECT_EQ(row->Visible(), !plan || showPlan) << (plan ? "made a plan" : "made a fact");
    }
  }
}

TEST_F(MoneyOperationsPlansFixture, ChequeItemsHangUnderTheirHeadOnItsDayWhilePlansAreHidden)
{
  FGrid->SetShowPlan(false);
  TsxMoneyOperationInfo headInfo = Op(Date(2024, 3, 5), FFood);
  headInfo.ChequeID = headInfo.OperationID;
  headInfo.CurrencyRate = 1;
  headInfo.AccRate = 1;
  TsxMoneyOperationRow* head = Add(headInfo);
  ASSERT_TRUE(head->IsCheque());
  EXPECT_EQ(head->ParentRow(), March());
  ASSERT_EQ(head->ChildRowsCount(), 1); // the empty sub-row keeps it expandable

  TsxChequeRows rows(3);
  for (int i = 0; i < 3; ++i) {
    rows[static_cast<std::size_t>(i)].CategoryID = FBread;
    rows[static_cast<std::size_t>(i)].CurrencySum = 10 * (i + 1);
    rows[static_cast<std::size_t>(i)].Comment = QStringLiteral("r%1").arg(i + 1);
  }
  FGrid->SetChequeRows(headInfo, rows);
  TsxChequeRows stored;
  FGrid->GetChequeRows(headInfo, stored);
  ASSERT_EQ(stored.size(), 3u);
  for (const TsxChequeRowData& item : stored) {
    TsxMoneyOperationRow* row = FGrid->GetOperationRows(FGrid->OperationByID(item.OperationID));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ParentRow(), head);
    EXPECT_EQ(QStringLiteral("r%1").arg(item.RowOrder), item.Comment);
    EXPECT_EQ(item.CurrencySum, 10 * item.RowOrder);
  }

  // r2 is no longer given, r1 changes, a new r4 comes.
  TsxChequeRows next;
  for (const TsxChequeRowData& item : stored)
    if (item.Comment != QLatin1String("r2"))
      next.push_back(item);
  std::sort(next.begin(), next.end(), [](auto& A, auto& B) { return A.RowOrder < B.RowOrder; });
  next[0].CurrencySum = 15;
  TsxChequeRowData added;
  added.CategoryID = FBread;
  added.CurrencySum = 40;
  added.Comment = QStringLiteral("r4");
  next.push_back(added);
  FGrid->SetChequeRows(headInfo, next);
  FGrid->GetChequeRows(headInfo, stored);
  ASSERT_EQ(stored.size(), 3u);
  std::sort(stored.begin(), stored.end(), [](auto& A, auto& B) { return A.RowOrder < B.RowOrder; });
  EXPECT_EQ(stored[0].Comment, QStringLiteral("r1"));
  EXPECT_EQ(stored[0].CurrencySum, 15);
  EXPECT_EQ(stored[1].Comment, QStringLiteral("r3"));
  EXPECT_EQ(stored[2].Comment, QStringLiteral("r4"));

  // An item of the next day stays beside the head.
  TsxMoneyOperationInfo otherDay = Op(Date(2024, 3, 6), FBread);
  otherDay.ChequeID = headInfo.ChequeID;
  TsxMoneyOperationRow* beside = Add(otherDay);
  EXPECT_EQ(beside->ParentRow(), March());

  // With plans shown the head hides and its items go to the period (and nest there).
  FGrid->SetShowPlan(true);
  EXPECT_FALSE(head->Visible());
  TsxMoneyOperationRow* first = FGrid->GetOperationRows(FGrid->OperationByID(stored[0].OperationID));
  EXPECT_EQ(first->ParentRow(), OutOfPlan());
  FGrid->SetShowPlan(false);
  EXPECT_TRUE(head->Visible());
  EXPECT_EQ(first->ParentRow(), head);
  EXPECT_EQ(beside->ParentRow(), March());
}

// A cheque head made a plan, or made an ordinary operation, lets its items go (while plans
// are hidden a plan row is hidden, and so would be every row under it), keeps the amount
// written with it and has no fact amount of its own as a plan.
TEST_F(MoneyOperationsPlansFixture, AChequeHeadMadeSomethingElseLetsItsItemsGo)
{
  using Col = TsxMoneyOperationsColumn;
  struct Case
  {
    const char* name;
    bool showPlan;
    bool isPlan;
    bool staysHead;
  };
  const Case cases[] = {
    {"plans hidden, made a plan", false, true, false},
    {"plans shown, made a plan", true, true, false},
    {"plans hidden, made an ordinary fact", false, false, false},
    {"plans hidden, made a plan and still a head", false, true, true},
    {"plans shown, made a plan and still a head", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FGrid->ClearGrid();
    FGrid->SetShowPlan(c.showPlan);
    TsxMoneyOperationInfo headInfo = Op(Date(2024, 3, 5), FFood);
    headInfo.ChequeID = headInfo.OperationID;
    headInfo.Sum = 300;
    headInfo.AccSum = 300;
    headInfo.CurrencyRate = 1;
    headInfo.AccRate = 1;
    TsxMoneyOperationRow* head = Add(headInfo);
    TsxChequeRows rows(2);
    for (int i = 0; i < 2; ++i) {
      rows[static_cast<std::size_t>(i)].CategoryID = FBread;
      rows[static_cast<std::size_t>(i)].CurrencySum = 10 * (i + 1);
    }
    FGrid->SetChequeRows(headInfo, rows);
    TsxChequeRows items;
    FGrid->GetChequeRows(headInfo, items);
    ASSERT_EQ(items.size(), 2u);

    TsxMoneyOperationInfo changed = headInfo;
    changed.IsPlan = c.isPlan;
    if (!c.staysHead)
      changed.ChequeID = QUuid();
    FGrid->SetOperations(FGrid->RowIndexOf(head), changed);
    TsxMoneyOperationInfo stored;
    FGrid->GetOperations(FGrid->RowIndexOf(head), stored);
    EXPECT_EQ(stored.IsPlan, c.isPlan);
    EXPECT_EQ(stored.Sum, 300);
    EXPECT_EQ(head->IsCheque(), c.staysHead);
    if (c.isPlan) {
      EXPECT_EQ(FGrid->OperationNode(head, Col::AccFactSumms)->Value(), 0);
      // Its fact cell sums the facts under it and nothing else.
      double under = 0;
      for (int i = 0; i < head->ChildRowsCount(); ++i)
        under += FGrid->OperationNode(head->ChildRow(i), Col::FactSumms)->Value();
      EXPECT_EQ(FGrid->OperationNode(head, Col::FactSumms)->Value(), under);
    }
    for (const TsxChequeRowData& item : items) {
      TsxMoneyOperationRow* row = FGrid->GetOperationRows(FGrid->OperationByID(item.OperationID));
      ASSERT_NE(row, nullptr);
      if (!c.showPlan) {
        EXPECT_EQ(row->ParentRow(), c.staysHead ? static_cast<TsxTreeRow*>(head) : March());
      }
    }
  }
}

// The lines of a cheque take the head's rate and their place in the cheque; a line no longer
// given goes.
TEST_F(MoneyOperationsPlansFixture, ChequeLinesTakeTheHeadsRateAndTheirPlaces)
{
  FGrid->SetShowPlan(false);
  TsxMoneyOperationInfo headInfo = Op(Date(2024, 3, 5), FFood);
  headInfo.ChequeID = headInfo.OperationID;
  headInfo.CurrencyRate = 90;
  headInfo.AccRate = 1;
  TsxMoneyOperationRow* head = Add(headInfo);
  TsxChequeRows lines(3);
  for (int i = 0; i < 3; ++i) {
    lines[static_cast<std::size_t>(i)].CategoryID = FBread;
    lines[static_cast<std::size_t>(i)].CurrencySum = 10 * (i + 1);
    lines[static_cast<std::size_t>(i)].Comment = QStringLiteral("r%1").arg(i + 1);
  }
  FGrid->SetChequeRows(headInfo, lines);
  TsxChequeRows stored;
  FGrid->GetChequeRows(headInfo, stored);
  ASSERT_EQ(stored.size(), 3u);
  std::sort(stored.begin(), stored.end(), [](auto& A, auto& B) { return A.RowOrder < B.RowOrder; });
  for (int i = 0; i < 3; ++i) {
    TsxMoneyOperationRow* row =
      FGrid->GetOperationRows(FGrid->OperationByID(stored[static_cast<std::size_t>(i)].OperationID));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ParentRow(), head);
    EXPECT_EQ(row->InternalIndex(), i + 1);
    EXPECT_DOUBLE_EQ(row->Sum(), 900.0 * (i + 1));
  }
  // r1 and r3 given again: r2 goes.
  const QUuid r2 = stored[1].OperationID;
  TsxChequeRows again{stored[0], stored[2]};
  FGrid->SetChequeRows(headInfo, again);
  FGrid->GetChequeRows(headInfo, stored);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_LT(FGrid->OperationByID(r2), 0);
}

TEST_F(MoneyOperationsPlansFixture, OperationsAreFoundByGuidAnywhereOrByExternalIDInTheirPeriod)
{
  TsxMoneyOperationRow* plan = Add(Op(Date(2024, 3, 15), FBread, true));
  TsxMoneyOperationInfo factInfo = Op(Date(2024, 3, 10), FBread);
  factInfo.ExternalIDInfo = QStringLiteral("Bank-42");
  TsxMoneyOperationRow* fact = Add(factInfo);
  ASSERT_EQ(fact->ParentRow(), plan);

  struct Case
  {
    const char* name;
    QUuid id;
    QString external;
    TDateTime date;
    TsxMoneyOperationRow* expected;
  };
  const Case cases[] = {
    {"by GUID in its period, nested under a plan", factInfo.OperationID, {}, Date(2024, 3, 1), fact},
    {"by GUID with a date of another period", factInfo.OperationID, {}, Date(2024, 7, 1), fact},
    {"by external ID ignoring case", {}, QStringLiteral("bank-42"), Date(2024, 3, 1), fact},
    {"by external ID in another period", {}, QStringLiteral("Bank-42"), Date(2024, 4, 1), nullptr},
    {"an unknown GUID", QUuid::createUuid(), {}, Date(2024, 3, 1), nullptr},
    {"neither GUID nor external ID", {}, QStringLiteral("  "), Date(2024, 3, 1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info;
    info.OperationID = c.id;
    info.ExternalIDInfo = c.external;
    info.OperationDate = c.date;
    EXPECT_EQ(FGrid->FindOperationByInfo(info), c.expected);
  }
}

// --- filters and the plan controller ---------------------------------------------------------

// The filter steps of both lists, reachable from the test.
class TestSourceOperations : public TsxMoneyOperations
{
public:
  using TsxMoneyOperations::CreateFilteredValue;
  using TsxMoneyOperations::TsxMoneyOperations;
};

class TestFilteredOperations : public TsxFilteredMoneyOperations
{
public:
  using TsxFilteredMoneyOperations::FilterValueAccepted;
  using TsxFilteredMoneyOperations::FilterValueDeleted;
  using TsxFilteredMoneyOperations::TsxFilteredMoneyOperations;
};

TEST_F(MoneyOperationsPlansFixture, FilterValuesAreAddedUpdatedAndDeletedInTheFilteredList)
{
  auto* source = TsxCustomGrid::Create<TestSourceOperations>(FParent.get());
  source->SetPeriodController(FController.get());
  source->ClearGrid();
  const QUuid tab = QUuid::createUuid();
  auto* filtered = new TestFilteredOperations(tab, FParent.get());
  filtered->init();
  filtered->endCreating();
  filtered->SetPeriodController(FController.get());
  filtered->ClearGrid();
  EXPECT_EQ(filtered->FilterID(), tab);

  TsxMoneyOperationInfo info = Op(Date(2024, 3, 10), FBread);
  TsxMoneyOperationRow* row = source->AddOperation(info);
  ASSERT_NE(row, nullptr);
  source->OperationNode(row, TsxMoneyOperationsColumn::CategoryCodes)->SetText(QStringLiteral("Хлеб"));
  source->OperationNode(row, TsxMoneyOperationsColumn::AccountNames)->SetText(QStringLiteral("Кошелёк"));
  row->SetColor(0x00FF00);

  TsxFilteredValuePtr value = source->CreateFilteredValue(source->RowIndexOf(row), TsxDataChangeAction::dcaInsert);
  ASSERT_NE(value, nullptr);
  filtered->FilterValueAccepted(value->Value());
  filtered->FilterValueAccepted(value->Value()); // the same operation again: no second row
  EXPECT_EQ(filtered->OperationCount(), 1);
  TsxMoneyOperationRow* copy = filtered->FindOperationByInfo(info);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(filtered->OperationNode(copy, TsxMoneyOperationsColumn::CategoryCodes)->Text(), QStringLiteral("Хлеб"));
  auto* accounts = dynamic_cast<TsxVisualNode*>(filtered->OperationNode(copy, TsxMoneyOperationsColumn::AccountNames));
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(accounts->Text(), QStringLiteral("Кошелёк"));
  EXPECT_TRUE(accounts->HasTextLinks());
  EXPECT_EQ(copy->Color(), 0x00FF00u);

  TsxMoneyOperationInfo changed = info;
  changed.Sum = 321;
  source->SetOperations(source->RowIndexOf(row), changed);
  value = source->CreateFilteredValue(source->RowIndexOf(row), TsxDataChangeAction::dcaUpdate);
  filtered->FilterValueAccepted(value->Value());
  TsxMoneyOperationInfo read;
  filtered->GetOperations(filtered->RowIndexOf(copy), read);
  EXPECT_EQ(read.Sum, 321);

  filtered->FilterValueDeleted(value->Value());
  EXPECT_EQ(filtered->FindOperationByInfo(info), nullptr);
  EXPECT_EQ(filtered->OperationCount(), 0);

  // Rows that hold no operation, and hidden facts, do not travel.
  EXPECT_EQ(source->CreateFilteredValue(-1, TsxDataChangeAction::dcaInsert), nullptr);
  EXPECT_EQ(
    source->CreateFilteredValue(source->RowIndexOf(source->PeriodGroupRows()[2]), TsxDataChangeAction::dcaInsert),
    nullptr);
  row->SetVisible(false);
  EXPECT_EQ(source->CreateFilteredValue(source->RowIndexOf(row), TsxDataChangeAction::dcaInsert), nullptr);

  filtered->teardown();
  source->teardown();
}

TEST_F(MoneyOperationsPlansFixture, TheListFollowsItsPlanControllerBothWays)
{
  sxTest::TsxTestPlanRelayClass relayClass;
  RegisterRelay(relayClass);
  {
    TsxPlanController controller;
    TsxMoneyOperationRow* plan = Add(Op(Date(2024, 3, 15), FBread, true));
    FGrid->SetPlanController(&controller); // the controller hides plans
    EXPECT_FALSE(FGrid->ShowPlan());
    EXPECT_FALSE(plan->Visible());
    controller.SetShowPlan(true);
    EXPECT_TRUE(FGrid->ShowPlan());
    EXPECT_TRUE(plan->Visible());
    FGrid->SetShowPlan(false);
    EXPECT_FALSE(controller.ShowPlan());
    FGrid->SetPlanController(nullptr);
  }
  UnregisterRelay(relayClass);
}

TEST(MoneyOperationsSorterByDate, OrdersByPeriodDateAndThenTheTieBreakers)
{
  auto make = [](int APeriod, int AMonth, int ADay, int AIndex, bool AWithID) {
    auto row = std::make_unique<TsxMoneyOperationRow>();
    row->SetPeriodIndex(APeriod);
    row->SetMonth(static_cast<std::uint16_t>(AMonth));
    row->SetDay(static_cast<std::uint16_t>(ADay));
    row->SetInternalIndex(AIndex);
    if (AWithID)
      row->SetID(QUuid::createUuid());
    return row;
  };
  TsxMoneyOperationsSorterByDate sorter;
  struct Case
  {
    const char* name;
    std::unique_ptr<TsxMoneyOperationRow> a, b;
  };
  Case cases[] = {
    {"an earlier period first", make(0, 5, 20, 0, true), make(1, 1, 1, 0, true)},
    {"the empty sub-row last", make(2, 3, 31, 0, true), make(2, 3, 99, 0, false)},
    {"a row without ID first", make(2, 3, 5, 0, false), make(2, 3, 1, 0, true)},
    {"an earlier day first", make(2, 3, 4, 9, true), make(2, 3, 5, 1, true)},
    {"the internal index on one day", make(2, 3, 4, 1, true), make(2, 3, 4, 2, true)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(sorter.Compare(c.a.get(), c.b.get()), 0);
    EXPECT_GT(sorter.Compare(c.b.get(), c.a.get()), 0);
    EXPECT_EQ(sorter.Compare(c.a.get(), c.a.get()), 0);
  }
}

} // namespace
