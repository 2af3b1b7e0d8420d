// What a tag adds to the figures. A tag row of the money control (and the row of an asset
// under a category group) is another breakdown of its group: a tagged expense counts once in
// its group, in the expenses and in the saldo, at every moment. In the tags control a fact
// counts once in a tag, also when it hangs under a plan that carries the same tag; and after
// a load each tag shows the counter rows of its operations.

#include "sxBoundGrids.h"

#include "core/sxGUIDRoutines.h"

#include <QString>
#include <string>

namespace {

using namespace sxBindingTest;

class TagFiguresTest : public OperationBindingTest
{
protected:
  TsxMoneyControlGridColumns* Columns() const { return Grids->Control->Columns(); }
  double At(TsxCustomRow* ARow, int ACol) const { return ARow->GetNode(ACol)->Value(); }
  double Fact(TsxCustomRow* ARow, TDateTime ADate) const { return Grids->Money(ARow, false, ADate); }
  double Year(TsxCustomRow* ARow) const { return At(ARow, Columns()->YearTotals()->GetIndex()); }
  double AllYears(TsxCustomRow* ARow) const { return At(ARow, Columns()->AllYearsTotals()->GetIndex()); }
  QByteArray TagList(int ACount) const
  {
    QByteArray result;
    for (int i = 0; i < ACount; ++i)
      result += (i > 0 ? ";" : "") + sxGUIDRoutines::GUIDToAnsiString(Grids->TagIDs[static_cast<std::size_t>(i)]);
    return result;
  }
  // "Питание", the expenses and the saldo in the operation's month, the year and all years
  // show the operation's amount once.
  void ExpectCountedOnce(double AAmount, TDateTime ADate, const std::string& AWhen) const
  {
    TsxMoneyControl* control = Grids->Control;
    TsxCustomRow* food = control->Expenses()->Kind(0);
    for (TsxCustomRow* row : {food, static_cast<TsxCustomRow*>(control->Expenses())}) {
      EXPECT_EQ(Fact(row, ADate), AAmount) << AWhen << ": " << row->Title().toStdString();
      EXPECT_EQ(Year(row), AAmount) << AWhen << ": " << row->Title().toStdString();
      EXPECT_EQ(AllYears(row), AAmount) << AWhen << ": " << row->Title().toStdString();
    }
    EXPECT_EQ(Fact(control->Saldo(), ADate), -AAmount) << AWhen;
    EXPECT_EQ(Year(control->Saldo()), -AAmount) << AWhen;
    QString fault;
    EXPECT_TRUE(control->valid(&fault)) << AWhen << ": " << fault.toStdString();
  }
  // The rows of "Питание" that are no category of its own: its tag and asset rows.
  std::vector<TsxCustomRow*> BreakdownRows() const
  {
    std::vector<TsxCustomRow*> rows;
    auto* food = dynamic_cast<TsxTreeRow*>(Grids->Control->Expenses()->Kind(0));
    for (int i = 0; food && i < food->ChildRowsCount(); ++i)
      if (TsxMoneyControl::IsTagRow(food->ChildRow(i)))
        rows.push_back(food->ChildRow(i));
    return rows;
  }
};

// A tagged expense of 100 in "Питание" shows 100 in the group, the expenses and the year,
// -100 in the saldo; each tag row (and the asset's row) shows its own 100 beside them.
TEST_F(TagFiguresTest, ATaggedOrAssetExpenseCountsOnceInItsGroupTheExpensesAndTheSaldo)
{
  struct TsxCase
  {
    const char* Name;
    int Tags;
    bool Realty;
  };
  const TsxCase cases[] = {{"one tag", 1, false},
                           {"two tags", 2, false},
                           {"an expense of a realty holding", 0, true},
                           {"a tagged expense of a realty holding", 1, true}};
  for (const TsxCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUp();
    const TDateTime date = Date(2025, 3, 10);
    TsxMoneyOperationInfo info = Expense(100, date);
    info.TagList = TagList(test.Tags);
    if (test.Realty)
      info.PortfolioCategoryID = Fixed(trRealty);
    ASSERT_NE(Add(info), nullptr);
    ExpectCountedOnce(100, date, "added");
    const std::vector<TsxCustomRow*> breakdown = BreakdownRows();
    EXPECT_EQ(breakdown.size(), static_cast<std::size_t>(test.Tags + (test.Realty ? 1 : 0)));
    for (TsxCustomRow* row : breakdown) {
      EXPECT_EQ(Fact(row, date), 100) << row->Title().toStdString();
      EXPECT_EQ(Year(row), 100) << row->Title().toStdString();
    }

    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 150;
    Grids->Edit(info);
    ExpectCountedOnce(150, date, "edited");

    // The columns made anew (the all-years mode and back) change nothing.
    FPeriod.SetPeriodWidth(Date(2023, 1, 1), Date(2025, 12, 31));
    FPeriod.SetPeriodWidth(Date(2025, 1, 1), Date(2025, 12, 31));
    ExpectCountedOnce(150, date, "after all years and back");

    // A load binds every operation again into rows that are there already.
    Grids->Reload({info});
    ExpectCountedOnce(150, date, "reloaded");

    Grids->Delete(info.OperationID);
    ExpectCountedOnce(0, date, "deleted");
  }
}

// A plan tagged like the fact under it: the plan's fact sum holds the fact already, so the
// tag takes the fact's amount once, whether the plans are shown (the fact hangs under the
// plan) or not; both operations count.
TEST_F(TagFiguresTest, AFactUnderAPlanOfTheSameTagCountsOnceInTheTag)
{
  TsxBoundGrids& g = *Grids;
  TsxTagsControlCategoryRow* tag = g.Tags->TagByID(g.TagIDs[0]);
  ASSERT_NE(tag, nullptr);
  TsxTagsControlGridColumns* columns = g.Tags->Columns();
  const auto value = [](TsxCustomRow* ARow, TsxVisualCol* ACol) { return ARow->GetNode(ACol->GetIndex())->Value(); };
  TsxMoneyOperationInfo plan = Expense(100, Date(2025, 3, 31));
  plan.IsPlan = true;
  plan.TagList = TagList(1);
  TsxMoneyOperationInfo fact = Expense(80, Date(2025, 3, 10));
  fact.TagList = TagList(1);
  FPlans.SetShowPlan(true);
  ASSERT_NE(Add(plan), nullptr);
  ASSERT_NE(Add(fact), nullptr);
  ASSERT_EQ(g.Operation(fact.OperationID)->ParentRow(), g.Operation(plan.OperationID)) << "the fact hangs under the plan";

  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "plans shown" : "plans hidden");
    FPlans.SetShowPlan(shown);
    for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(tag->Expenses()), static_cast<TsxCustomRow*>(tag)}) {
      EXPECT_EQ(value(row, columns->OpsTotals()), 80) << row->Title().toStdString();
      EXPECT_EQ(value(row, columns->AllYearsTotals()), 80) << row->Title().toStdString();
      EXPECT_EQ(value(row, columns->OpsCount()), 2) << row->Title().toStdString();
      EXPECT_EQ(value(row, columns->AllYearsCount()), 2) << row->Title().toStdString();
    }
    EXPECT_EQ(tag->Expenses()->Counter(), 2);
  }

  // The fact leaves the tag: a tag sums the facts that carry it, so the plan's fact sum adds
  // nothing, whether plans are shown or not.
  fact.TagList.clear();
  g.Edit(fact);
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "plans shown" : "plans hidden");
    FPlans.SetShowPlan(shown);
    EXPECT_EQ(value(tag->Expenses(), columns->OpsTotals()), 0);
    EXPECT_EQ(value(tag->Expenses(), columns->AllYearsTotals()), 0);
    EXPECT_EQ(tag->Expenses()->Counter(), 1);
  }
}

// A load binds its operations in bulk: afterwards each tag shows the counter rows of its
// operations (and "Нет операций с меткой" only without any), and counts them all.
TEST_F(TagFiguresTest, AfterALoadEveryTagShowsItsCountersAndCountsItsOperations)
{
  TsxBoundGrids& g = *Grids;
  TsxTagsControlCategoryRow* used = g.Tags->TagByID(g.TagIDs[0]);
  TsxTagsControlCategoryRow* unused = g.Tags->TagByID(g.TagIDs[1]);
  ASSERT_TRUE(used && unused);
  TsxTagsControlGridColumns* columns = g.Tags->Columns();
  const auto value = [](TsxCustomRow* ARow, TsxVisualCol* ACol) { return ARow->GetNode(ACol->GetIndex())->Value(); };
  std::vector<TsxMoneyOperationInfo> infos;
  for (const TDateTime date : {Date(2025, 2, 1), Date(2025, 6, 1), Date(2023, 4, 1)}) {
    infos.push_back(Expense(30, date));
    infos.back().TagList = TagList(1);
  }
  infos.push_back(Expense(5, Date(2025, 7, 1)));
  TsxMoneyOperationInfo income = Expense(200, Date(2025, 8, 1));
  income.CategoryID = Fixed(trJob);
  income.OperationType = MOT::mtpIncomes;
  income.TagList = TagList(1);
  infos.push_back(income);
  TsxTagGroup* group = g.Tags->CreateTagGroup(QStringLiteral("Поездки"), QString(), TsxTagSemanticGroup::tgEvent);
  ASSERT_NE(group, nullptr);
  used->SetParentRow(group);
  g.Reload(infos);

  EXPECT_TRUE(used->Expenses()->Visible());
  EXPECT_TRUE(used->Incomes()->Visible());
  EXPECT_FALSE(used->Loans()->Visible());
  EXPECT_FALSE(used->NoOps()->Visible());
  EXPECT_TRUE(unused->NoOps()->Visible());
  EXPECT_FALSE(unused->Expenses()->Visible());
  // Three of the shown year (an income among them), one of 2023.
  EXPECT_EQ(value(used, columns->OpsCount()), 3);
  EXPECT_EQ(value(used, columns->OpsTotals()), 260);
  EXPECT_EQ(value(used, columns->AllYearsCount()), 4);
  EXPECT_EQ(value(used, columns->AllYearsTotals()), 290);
  EXPECT_EQ(value(used->Expenses(), columns->AllYearsCount()), 3);
  EXPECT_EQ(value(unused, columns->AllYearsCount()), 0);
  // The tag's group shows its latest date, the load's last.
  ASSERT_EQ(used->GetParentRow(), group);
  EXPECT_EQ(value(used, columns->LastDate()), Date(2025, 8, 1));
  EXPECT_EQ(value(group, columns->LastDate()), Date(2025, 8, 1));
  EXPECT_EQ(value(group, columns->AllYearsLastDate()), Date(2025, 8, 1));
}

// A tag group made on the page sums its tags at once, as a group read from the file does: an
// expense of 400 carrying a tag of the new group shows 1 and 400 in the tag and in the group,
// in the year and over all years; the tag shows its date and the group its tags' latest.
TEST_F(TagFiguresTest, AGroupMadeOnThePageSumsItsTagsAtOnce)
{
  TsxBoundGrids& g = *Grids;
  TsxTagsControlGridColumns* columns = g.Tags->Columns();
  const auto value = [](TsxCustomRow* ARow, TsxVisualCol* ACol) { return ARow->GetNode(ACol->GetIndex())->Value(); };
  TsxTagGroup* group = g.Tags->CreateTagGroup(QStringLiteral("Поездки"), QString(), TsxTagSemanticGroup::tgEvent);
  ASSERT_NE(group, nullptr);
  TsxTagsControlCategoryRow* tag = g.Tags->AddTag(QStringLiteral("море"), QString(), group->ID());
  ASSERT_NE(tag, nullptr);
  ASSERT_EQ(tag->GetParentRow(), group);
  const TDateTime date = Date(2025, 7, 14);
  TsxMoneyOperationInfo expense = Expense(400, date);
  expense.TagList = sxGUIDRoutines::GUIDToAnsiString(tag->ID());
  ASSERT_NE(Add(expense), nullptr);
  TsxMoneyOperationInfo older = Expense(50, Date(2024, 3, 1));
  older.TagList = expense.TagList;
  ASSERT_NE(g.Add(older), nullptr);
  for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(tag), static_cast<TsxCustomRow*>(group)}) {
    SCOPED_TRACE(row->Title().toStdString());
    EXPECT_EQ(value(row, columns->OpsCount()), 1);
    EXPECT_EQ(value(row, columns->OpsTotals()), 400);
    EXPECT_EQ(value(row, columns->LastDate()), date);
    EXPECT_EQ(value(row, columns->AllYearsLastDate()), date);
    EXPECT_EQ(value(row, columns->AllYearsCount()), 2);
    EXPECT_EQ(value(row, columns->AllYearsTotals()), 450);
  }
  // A second tag of the group adds to the group alone.
  TsxTagsControlCategoryRow* second = g.Tags->AddTag(QStringLiteral("горы"), QString(), group->ID());
  ASSERT_NE(second, nullptr);
  TsxMoneyOperationInfo later = Expense(25, Date(2025, 9, 2));
  later.TagList = sxGUIDRoutines::GUIDToAnsiString(second->ID());
  ASSERT_NE(Add(later), nullptr);
  EXPECT_EQ(value(tag, columns->OpsTotals()), 400);
  EXPECT_EQ(value(group, columns->OpsCount()), 2);
  EXPECT_EQ(value(group, columns->OpsTotals()), 425);
  // The group's date is its tags' latest, not their dates added together.
  EXPECT_EQ(value(tag, columns->LastDate()), date);
  EXPECT_EQ(value(group, columns->LastDate()), Date(2025, 9, 2));
  EXPECT_EQ(value(group, columns->AllYearsLastDate()), Date(2025, 9, 2));
  // The operation deleted leaves the group.
  g.Delete(expense.OperationID);
  EXPECT_EQ(value(group, columns->OpsCount()), 1);
  EXPECT_EQ(value(group, columns->OpsTotals()), 25);
  // The later operation deleted, the group's date falls back to what its tags still hold.
  g.Delete(later.OperationID);
  EXPECT_EQ(value(group, columns->LastDate()), 0);
  EXPECT_EQ(value(group, columns->AllYearsLastDate()), Date(2024, 3, 1));
  // A tag that moves to another group takes its date along.
  TsxTagGroup* other = g.Tags->CreateTagGroup(QStringLiteral("Работа"), QString(), TsxTagSemanticGroup::tgEvent);
  ASSERT_NE(other, nullptr);
  tag->SetParentRow(other);
  ASSERT_EQ(tag->GetParentRow(), other);
  EXPECT_EQ(value(other, columns->AllYearsLastDate()), Date(2024, 3, 1));
  EXPECT_EQ(value(group, columns->AllYearsLastDate()), 0);
}

} // namespace
