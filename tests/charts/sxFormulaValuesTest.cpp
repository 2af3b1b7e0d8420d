// Formula values: a chart value bound to a formula, or to a grid node's formula, follows it
// and tells its list once per real change; running sums and extents over such values; and
// nothing is left linked when either side goes first.

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeNode.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;

struct Notice
{
  int Index;
  double OldValue;
  double NewValue;
};

// A tree grid with a title column and one numeric column, and a list of formula values that
// records every change notice.
class FormulaValues : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
    FGrid->resize(300, 200);
    const TsxAppointment title{"title", QStringLiteral("Название")};
    FGrid->AddNewCol(&title);
    FGrid->AddNewCol(nullptr);
    FGrid->GetCol(1)->SetNodesValueType(NVT::ndvNumeric);
    Values = std::make_unique<TsxFormulaValuesCollection>();
    Values->OnValueChanged = [this](TsxRealValuesCollection* ASender, int AIndex, double AOld) {
      Notices.push_back({AIndex, AOld, ASender->GetValues(AIndex)->Value()});
    };
  }
  void TearDown() override
  {
    Values.reset();
    FParent.reset();
  }

  TsxTreeRow* Add(const char* ACode, TsxTreeRow* AParent = nullptr, double AValue = 0)
  {
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    TsxTreeRow* row = FGrid->GetTreeRow(FGrid->AddNewRow(&appointment, AParent));
    if (AValue != 0)
      row->GetNode(1)->SetValue(AValue);
    return row;
  }
  // Runs the refreshes posted by values whose formulas went stale.
  static void Settle() { QCoreApplication::sendPostedEvents(); }
  static TsxTreeNode* Node(TsxTreeRow* ARow) { return static_cast<TsxTreeNode*>(ARow->GetNode(1)); }
  // A new value of the list, bound to the node's formula.
  TsxFormulaValue* BoundTo(TsxTreeNode* ANode)
  {
    TsxFormulaValue* value = Values->GetFormulas(Values->AddNew(0));
    value->RegisterChildFormula(ANode->Formula(), VA::vaAdd);
    return value;
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
  std::unique_ptr<TsxFormulaValuesCollection> Values;
  std::vector<Notice> Notices;
};

} // namespace

TEST_F(FormulaValues, AValueFollowsItsFormulaAndIsToldOncePerRealChange)
{
  TsxFormula income(nullptr);
  TsxFormula expense(nullptr);
  income.SetStoredValue(100);
  expense.SetStoredValue(30);
  TsxFormulaValue* value = Values->GetFormulas(Values->AddNew(5));
  EXPECT_FALSE(value->HasFormula()); // a value that is only read needs none
  EXPECT_EQ(value->Value(), 5);

  value->RegisterChildFormula(&income, VA::vaAdd);
  value->RegisterChildFormula(&expense, VA::vaSubstract);
  Settle();
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].OldValue, 5);
  EXPECT_EQ(Notices[0].NewValue, 70);
  EXPECT_EQ(value->Value(), 70);

  // A summand that changes: the value takes the new total and its list hears the old one,
  // once, whether the value is read before the refresh runs or not.
  for (bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst);
    Notices.clear();
    expense.SetStoredValue(readFirst ? 30 : 50);
    if (readFirst) {
      EXPECT_EQ(value->Value(), 70);
    }
    Settle();
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].NewValue, readFirst ? 70 : 50);
  }
  Notices.clear();
  expense.SetStoredValue(50);
  Settle();
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].Index, 0);
  EXPECT_EQ(Notices[0].OldValue, 70);
  EXPECT_EQ(Notices[0].NewValue, 50);
  EXPECT_EQ(value->OldValue(), 70);

  // A result equal within the float tolerance changes nothing.
  income.SetStoredValue(100 * (1 + 1e-14));
  Settle();
  EXPECT_EQ(Notices.size(), 1u);

  // Let go of every summand: the formula answers 0 from then on, and the list is told.
  value->ClearChildLinks();
  Settle();
  EXPECT_EQ(value->Value(), 0);
  ASSERT_EQ(Notices.size(), 2u);
  EXPECT_EQ(Notices[1].OldValue, 50);
  EXPECT_EQ(income.ParentCount(), 0);
  EXPECT_TRUE(income.valid() && expense.valid() && value->Formula()->valid());
}

TEST_F(FormulaValues, WritingAValueStoresItInItsFormulaAndTheSameValueTwiceNotifiesOnce)
{
  TsxFormula total(nullptr);
  TsxFormulaValue* value = Values->GetFormulas(Values->AddNew(1));
  value->RegisterAtFormula(&total, VA::vaAdd);
  EXPECT_EQ(total.FormulaResult(), 1);

  value->SetValue(10);
  value->SetValue(10);
  Settle();
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].OldValue, 1);
  EXPECT_EQ(value->OldValue(), 1);
  EXPECT_EQ(value->StoredValue(), 10);
  EXPECT_EQ(total.FormulaResult(), 10); // the summary above the value follows the write

  // Written through the formula side: the list is told just the same.
  value->SetStoredValue(12);
  Settle();
  EXPECT_EQ(value->Value(), 12);
  ASSERT_EQ(Notices.size(), 2u);
  EXPECT_EQ(Notices[1].OldValue, 10);
  EXPECT_EQ(total.FormulaResult(), 12);

  // A value with summands answers their total: a write is told, then taken back.
  TsxFormula summand(nullptr);
  summand.SetStoredValue(40);
  value->RegisterChildFormula(&summand, VA::vaAdd);
  Notices.clear();
  value->SetValue(3);
  Settle();
  EXPECT_EQ(value->Value(), 40);
  ASSERT_FALSE(Notices.empty());
  EXPECT_EQ(Notices.back().NewValue, 40);
  EXPECT_EQ(total.FormulaResult(), 40);
}

TEST_F(FormulaValues, AValueBoundToAGridTotalFollowsItsSummandsWithoutGivingThemFormulas)
{
  TsxTreeRow* food = Add("food");
  TsxTreeRow* bread = Add("bread", food, 10);
  TsxTreeRow* milk = Add("milk", food, 5);
  TsxTreeRow* other = Add("other");
  TsxFormulaValue* value = BoundTo(Node(food));
  Settle();
  EXPECT_EQ(value->Value(), 15);
  // The rows summed only into their parent row keep carrying no formula.
  EXPECT_FALSE(Node(bread)->HasFormula());
  EXPECT_TRUE(Node(bread)->GroupLinked());

  struct Step
  {
    const char* What;
    std::function<void()> Do;
    double Expected;
  };
  const std::vector<Step> steps = {
    {"a summand's new number", [&] { Node(bread)->SetValue(20); }, 25},
    {"a new summand", [&] { Add("tea", food, 7); }, 32},
    {"a summand moves away", [&] { milk->SetParentRow(other); }, 27},
    {"a summand is deleted", [&] { ASSERT_TRUE(FGrid->DeleteRow(bread->GetIndex())); }, 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    const double before = value->Value();
    Notices.clear();
    step.Do();
    Settle();
    EXPECT_EQ(value->Value(), step.Expected);
    EXPECT_EQ(Node(food)->Value(), step.Expected);
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].OldValue, before);
    EXPECT_EQ(Notices[0].NewValue, step.Expected);
  }

  // A value bound to a summand itself: the summand takes a formula, and both values follow.
  TsxTreeRow* tea = food->ChildRow(food->ChildRowsCount() - 1);
  TsxFormulaValue* teaValue = BoundTo(Node(tea));
  Node(tea)->SetValue(9);
  Settle();
  EXPECT_EQ(teaValue->Value(), 9);
  EXPECT_EQ(value->Value(), 9);
  EXPECT_TRUE(Node(food)->Formula()->valid() && Node(tea)->Formula()->valid());
}

TEST_F(FormulaValues, RunningSumsAndExtentsFollowTheGrid)
{
  std::vector<TsxTreeRow*> rows;
  for (double v : {5.0, -1.0, 3.0}) {
    rows.push_back(Add("row", nullptr, v));
    BoundTo(Node(rows.back()));
  }
  Settle();
  EXPECT_EQ(Values->MaxValue(true), 7); // running sums 5, 4, 7
  EXPECT_EQ(Values->MaxValue(false), 5);
  EXPECT_EQ(Values->MinValue(true), -1);
  EXPECT_EQ(Values->Sum(), 7);
  EXPECT_EQ(Values->GetRollUpValues(1), 4);

  Node(rows[1])->SetValue(2);
  Settle();
  EXPECT_EQ(Values->GetRollUpValues(1), 7);
  EXPECT_EQ(Values->GetRollUpValues(2), 10);
  EXPECT_EQ(Values->MaxValue(true), 10);
  EXPECT_EQ(Values->MinValue(false), 2);
  EXPECT_EQ(Values->Sum(), 10);
  EXPECT_EQ(Values->IndexOfValue(2), 1);
}

TEST_F(FormulaValues, AValueWhoseNodeIsDeletedKeepsItsLastNumberAndNoLink)
{
  TsxTreeRow* food = Add("food");
  TsxTreeRow* bread = Add("bread", food, 10);
  Add("milk", food, 5);
  TsxFormulaValue* total = BoundTo(Node(food));
  TsxFormulaValue* single = BoundTo(Node(bread));
  Settle();
  EXPECT_EQ(total->Value(), 15);
  EXPECT_EQ(single->Value(), 10);

  // The rows go (a child row of a row that goes stays, as a top-level row).
  Notices.clear();
  ASSERT_TRUE(FGrid->DeleteRow(food->GetIndex()));
  ASSERT_TRUE(FGrid->DeleteRow(bread->GetIndex()));
  Settle();
  EXPECT_TRUE(Notices.empty());
  EXPECT_EQ(total->Formula()->ChildCount(), 0);
  EXPECT_EQ(single->Formula()->ChildCount(), 0);
  EXPECT_EQ(total->Value(), 15);
  EXPECT_EQ(single->Value(), 10);

  // The values go on as plain ones.
  Notices.clear();
  total->SetValue(1);
  single->SetValue(2);
  Settle();
  EXPECT_EQ(total->Value(), 1);
  EXPECT_EQ(single->Value(), 2);
  EXPECT_EQ(Notices.size(), 2u);
}

TEST_F(FormulaValues, AListThatGoesFirstLeavesNoLinkInTheGrid)
{
  TsxTreeRow* food = Add("food");
  TsxTreeRow* bread = Add("bread", food, 10);
  TsxTreeRow* extra = Add("extra");
  TsxTreeNode* extraNode = Node(extra);

  // One value sums a grid total; another is summed into a grid node, linked from the grid's
  // side (the node holds the value itself, not the value's formula).
  BoundTo(Node(food));
  TsxFormulaValue* feeder = Values->GetFormulas(Values->AddNew(0));
  extraNode->SetCalcType(TsxNodeValueCalcType::ndcCustomSummary);
  extraNode->Formula()->RegisterChildFormula(feeder, VA::vaAdd);
  feeder->SetValue(8);
  EXPECT_EQ(extraNode->Value(), 8);

  Values.reset();
  Settle();
  EXPECT_EQ(Node(food)->Formula()->ParentCount(), 0);
  EXPECT_EQ(extraNode->Formula()->ChildCount(), 0);
  EXPECT_TRUE(Node(food)->Formula()->valid() && extraNode->Formula()->valid());
  // The grid goes on without reaching the values that went.
  Node(bread)->SetValue(11);
  EXPECT_EQ(Node(food)->Value(), 11);
  extraNode->SetValue(4);
  EXPECT_EQ(extraNode->Value(), 4);

  // Dropping values from the end of a list unlinks them just the same.
  TsxFormulaValuesCollection list;
  list.AddNew(0);
  list.GetFormulas(0)->RegisterChildFormula(Node(food)->Formula(), VA::vaAdd);
  list.SetValuesCount(0);
  EXPECT_EQ(Node(food)->Formula()->ParentCount(), 0);
}

TEST_F(FormulaValues, GetFormulasAnswersOnlyFormulaValuesInsideTheList)
{
  Values->AddNew(1);
  EXPECT_NE(Values->GetFormulas(0), nullptr);
  EXPECT_EQ(Values->GetFormulas(1), nullptr);
  EXPECT_EQ(Values->GetFormulas(-1), nullptr);

  // A list that took a plain list's items holds plain values: none is handed out as a
  // formula value.
  TsxRealValuesCollection plain;
  plain.AddNew(3);
  plain.AssignTo(*Values);
  ASSERT_EQ(Values->Count(), 1);
  EXPECT_EQ(Values->GetValues(0)->Value(), 3);
  EXPECT_EQ(Values->GetFormulas(0), nullptr);

  // A chart row's plan and fact values are formula values.
  TsxChartDataRows rows;
  auto* row = rows.Add();
  row->PlanValues()->AddNew(2);
  row->FactValues()->AddNew(4);
  ASSERT_NE(row->GetValues(true)->GetFormulas(0), nullptr);
  ASSERT_NE(row->GetValues(false)->GetFormulas(0), nullptr);
  // Assigning one row to another copies the numbers as formula values.
  auto* copy = rows.Add();
  row->AssignTo(*copy);
  ASSERT_NE(copy->PlanValues()->GetFormulas(0), nullptr);
  EXPECT_EQ(copy->PlanValues()->GetFormulas(0)->Value(), 2);
}
