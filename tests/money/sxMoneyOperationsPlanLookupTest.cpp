// The plan a fact written alone hangs under is found through a look-up of its period's plans
// by category. Seeded random sequences of adds, edits and deletions of plans and facts,
// plans shown and hidden, disabled, re-dated and re-categorised, the rows of the periods
// sorted: after every step the look-up's choice is compared with a plain reading of every
// child of the period, for facts of the list and for made-up queries.
//
// TALLYRA_PLAN_LOOKUP_STEPS sets the number of steps per seed (longer sweeps).

#include "grid/sxPeriodController.h"
#include "money/sxMoneyOperations.h"
#include "sxTestDate.h"

#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using MT = TsxMoneyOperationType;
using sxTest::Date;
const TsxAppointment NoAppointment{};

class TsxLookupOperations : public TsxMoneyOperations
{
public:
  using TsxMoneyOperations::TsxMoneyOperations;
  using TsxMoneyOperations::FindPlanForFact;
  using TsxMoneyOperations::FindPlanForFactByScan;
};

class PlanLookupSequence
{
public:
  explicit PlanLookupSequence(unsigned ASeed) : FRandom(ASeed)
  {
    FGrid = TsxCustomGrid::Create<TsxLookupOperations>(FParent.get());
    FGrid->SetPeriodController(FController.get());
    FGrid->ClearGrid();
    FGrid->SetShowPlan(true);
    // Two groups with children and a category on its own.
    FCategories = TsxCustomGrid::Create<TsxMoneyOperations>(FParent.get());
    FCategories->ClearGrid();
    for (int g = 0; g < 2; ++g) {
      auto* group = dynamic_cast<TsxTreeRow*>(FCategories->GetRow(FCategories->AddNewRow(&NoAppointment, nullptr)));
      group->SetID(QUuid::createUuid());
      FTree.push_back({group->ID(), QUuid()});
      for (int c = 0; c < 2; ++c) {
        TsxCustomRow* child = FCategories->GetRow(FCategories->AddNewRow(&NoAppointment, group));
        child->SetID(QUuid::createUuid());
        FTree.push_back({child->ID(), group->ID()});
      }
    }
    FTree.push_back({QUuid::createUuid(), QUuid()});
    FGrid->SetOnGetCategoryRow([this](const QUuid& AID) -> TsxCustomRow* {
      for (int i = 0; i < FCategories->RowCount(); ++i)
        if (TsxCustomRow* row = FCategories->GetRow(i); row && row->ID() == AID)
          return row;
      return nullptr;
    });
  }
  ~PlanLookupSequence()
  {
    FGrid->teardown();
    FCategories->teardown();
    FParent.reset();
  }

  // One random step; its name for the trace.
  const char* Step()
  {
    // Long sequences stay below the number of operations a month may hold.
    const int kind = FOperations.size() < 500 ? Pick(100) : 37 + Pick(63);
    if (kind < 25 || FOperations.empty()) {
      Add(false);
      return "add a fact";
    }
    if (kind < 37) {
      Add(true);
      return "add a plan";
    }
    TsxMoneyOperationRow* row = AnyOperation();
    if (kind < 67) {
      TsxMoneyOperationInfo info;
      FGrid->GetOperations(FGrid->RowIndexOf(row), info);
      switch (Pick(5)) {
      case 0:
        info.CategoryID = Category();
        break;
      case 1:
        info.OperationDate = AnyDate();
        break;
      case 2:
        info.IsPlan = !info.IsPlan;
        break;
      case 3:
        info.CategoryID = Category();
        info.OperationDate = AnyDate();
        info.IsPlan = Pick(2) == 0;
        break;
      default:
        info.Sum = 1 + Pick(500);
        break;
      }
      FGrid->SetOperations(FGrid->RowIndexOf(row), info);
      return "edit an operation";
    }
    if (kind < 77) {
      Delete(row);
      return "delete an operation";
    }
    if (kind < 80) {
      FGrid->SetShowPlan(!FGrid->ShowPlan());
      return "show or hide plans";
    }
    if (kind < 81) {
      FGrid->ApplyShowPlan();
      return "nest every period again";
    }
    if (kind < 82) {
      // As the layout does before painting: plans added out of date order change places.
      TsxMoneyOperationsSorterByDate sorter;
      for (TsxMoneyOperationRow* period : FGrid->PeriodGroupRows())
        if (period->HasChildRows()) {
          period->ChildRows()->SetSorter(&sorter);
          period->ChildRows()->Sort();
          period->ChildRows()->SetSorter(nullptr);
        }
      return "sort the rows of every period";
    }
    TsxMoneyOperationRow* plan = AnyPlan();
    if (!plan)
      return "no plan to change";
    if (kind < 84) {
      // The row that goes may come back as the next row made: a fact of the plan's
      // category on its date, asked for at once.
      FAsk = {plan->ID(), ParentOf(plan->ID()), plan->OperationDate()};
      Delete(plan);
      Add(false, &FAsk);
      return "replace a plan with a fact";
    }
    if (kind < 86) {
      plan->SetVisible(!plan->Visible());
      return "hide or show a plan row";
    }
    if (kind < 90) {
      plan->SetEnabled(!plan->Enabled());
      return "disable or enable a plan row";
    }
    if (kind < 95) {
      plan->SetID(Category());
      return "give a plan row another category";
    }
    if (Pick(2) == 0)
      plan->SetMonth(0);
    else
      plan->SetDay(static_cast<std::uint16_t>(Day()));
    return "re-date a plan row within its period";
  }

  // The look-up and the plain reading agree for facts of the list and for made-up queries.
  void Check(const std::string& ATrace)
  {
    for (int f = 0; f < 6 && !FOperations.empty(); ++f) {
      const QUuid id = FOperations[static_cast<std::size_t>(Pick(static_cast<int>(FOperations.size())))];
      TsxMoneyOperationRow* row = Row(id);
      ASSERT_NE(row, nullptr) << ATrace;
      if (row->IsPlan())
        continue;
      const QUuid parent = ParentOf(row->ID());
      ASSERT_EQ(FGrid->FindPlanForFact(row->ID(), parent, row->OperationDate(), id),
                FGrid->FindPlanForFactByScan(row->ID(), parent, row->OperationDate(), id))
        << ATrace << ", a fact on day " << row->OperationDate();
    }
    for (int q = 0; q < 4; ++q) {
      TsxQuery ask{Category(), QUuid(), AnyDate()};
      ask.Parent = Pick(3) == 0 ? Category() : ParentOf(ask.Category);
      // Now and then a date in a year the list does not show.
      if (Pick(20) == 0)
        ask.Date = Date(2023 + 2 * Pick(2), 1 + Pick(12), Day());
      if (q == 0 && !FAsk.Category.isNull())
        ask = std::exchange(FAsk, TsxQuery{});
      const QUuid& category = ask.Category;
      const QUuid& parent = ask.Parent;
      const TDateTime date = ask.Date;
      TsxMoneyOperationRow* plan = AnyPlan();
      const QUuid self = plan && Pick(2) == 0 ? plan->OperationID() : QUuid();
      ASSERT_EQ(FGrid->FindPlanForFact(category, parent, date, self),
                FGrid->FindPlanForFactByScan(category, parent, date, self))
        << ATrace << ", a query on day " << date;
    }
  }

private:
  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }
  // Few days, so that plans often share a date.
  int Day()
  {
    static const int days[] = {3, 10, 10, 15, 20, 28};
    return days[Pick(6)];
  }
  // Three months, so that periods fill up.
  TDateTime AnyDate() { return Date(2024, 3 + Pick(3), Day()); }
  QUuid Category() { return FTree[static_cast<std::size_t>(Pick(static_cast<int>(FTree.size())))].first; }
  QUuid ParentOf(const QUuid& ACategory) const
  {
    for (const auto& [id, parent] : FTree)
      if (id == ACategory)
        return parent;
    return QUuid();
  }
  TsxMoneyOperationRow* Row(const QUuid& AID) { return FGrid->GetOperationRows(FGrid->GetOperationRow(AID)); }
  TsxMoneyOperationRow* AnyOperation()
  {
    return Row(FOperations[static_cast<std::size_t>(Pick(static_cast<int>(FOperations.size())))]);
  }
  TsxMoneyOperationRow* AnyPlan()
  {
    std::vector<TsxMoneyOperationRow*> plans;
    for (const QUuid& id : FOperations)
      if (TsxMoneyOperationRow* row = Row(id); row && row->IsPlan())
        plans.push_back(row);
    return plans.empty() ? nullptr : plans[static_cast<std::size_t>(Pick(static_cast<int>(plans.size())))];
  }
  struct TsxQuery
  {
    QUuid Category;
    QUuid Parent;
    TDateTime Date = 0;
  };
  void Delete(TsxMoneyOperationRow* ARow)
  {
    const QUuid id = ARow->OperationID();
    FGrid->DeleteRow(FGrid->RowIndexOf(ARow));
    std::erase(FOperations, id);
  }
  // A random operation, or one of the category and date given.
  void Add(bool AIsPlan, const TsxQuery* AAt = nullptr)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = AAt ? AAt->Category : Category();
    info.AccountID = FAccount;
    info.OperationType = MT::mtpExpenses;
    info.OperationDate = AAt ? AAt->Date : AnyDate();
    info.Sum = 1 + Pick(500);
    info.IsPlan = AIsPlan;
    if (FGrid->AddOperation(info))
      FOperations.push_back(info.OperationID);
  }

  std::mt19937 FRandom;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TsxLookupOperations* FGrid = nullptr;
  TsxMoneyOperations* FCategories = nullptr;
  // Each category with its parent (none for a group or a category on its own)
  std::vector<std::pair<QUuid, QUuid>> FTree;
  std::vector<QUuid> FOperations;
  // Asked first at the next check
  TsxQuery FAsk;
  const QUuid FAccount = QUuid::createUuid();
};

int StepsPerSeed()
{
  if (const char* text = std::getenv("TALLYRA_PLAN_LOOKUP_STEPS"))
    if (const int steps = std::atoi(text); steps > 0)
      return steps;
  return 2500;
}

TEST(MoneyOperationsPlanLookup, TheLookUpChoosesAsAReadingOfEveryChildAfterEveryStep)
{
  const unsigned seeds[] = {1, 7, 42, 2024, 31337};
  const int steps = StepsPerSeed();
  for (const unsigned seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    PlanLookupSequence sequence(seed);
    for (int step = 0; step < steps; ++step) {
      const char* what = sequence.Step();
      sequence.Check("step " + std::to_string(step) + " (" + what + ")");
      if (testing::Test::HasFatalFailure())
        return;
    }
  }
}

} // namespace
