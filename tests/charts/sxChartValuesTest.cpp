// Chart values: stored values, change notices with the value before, running sums and the
// list's extents.

#include "charts/sxChartValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each Notice records one OnValueChanged call: the index written and the value it held before the
// write.
struct Notice
{
  int Index;
  double OldValue;
};

class ChartValues : public testing::Test
{
protected:
  void SetUp() override
  {
    for (double v : {5.0, -1.0, 3.0})
      Values.AddNew(v);
    // Value notices go to Notices, and the collection's general change notices are counted in
    // Changes.
    Values.OnValueChanged = [this](TsxRealValuesCollection*, int AIndex, double AOld) {
      Notices.push_back({AIndex, AOld});
    };
    Values.SetOnChanged([this](TsxObject*) { ++Changes; });
  }

  TsxRealValuesCollection Values;
  std::vector<Notice> Notices;
  int Changes = 0;
};

} // namespace

TEST_F(ChartValues, ExtentsWithAndWithoutRunningSums)
{
  EXPECT_EQ(Values.MaxValue(true), 7); // running sums 5, 4, 7
  EXPECT_EQ(Values.MaxValue(false), 5);
  EXPECT_EQ(Values.MinValue(false), -1);
  EXPECT_EQ(Values.MinValue(true), -1);
  EXPECT_EQ(Values.Sum(), 7);
  EXPECT_EQ(Values.GetRollUpValues(0), 5);
  EXPECT_EQ(Values.GetRollUpValues(1), 4);
  EXPECT_EQ(Values.GetRollUpValues(2), 7);
  // An index outside the list gives a running sum of 0.
  EXPECT_EQ(Values.GetRollUpValues(-1), 0);
  EXPECT_EQ(Values.GetRollUpValues(3), 0);

  // An empty list reports 0 for its extents and its sums.
  TsxRealValuesCollection empty;
  EXPECT_EQ(empty.MaxValue(true), 0);
  EXPECT_EQ(empty.MinValue(false), 0);
  EXPECT_EQ(empty.GetRollUpValues(0), 0);
}

TEST_F(ChartValues, WritingTheSameValueTwiceNotifiesOnceWithTheValueBefore)
{
  // The second write of the same value raises neither notice, and OldValue still holds -1 from the
  // first write.
  Values.GetValues(1)->SetValue(10);
  Values.GetValues(1)->SetValue(10);
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].Index, 1);
  EXPECT_EQ(Notices[0].OldValue, -1);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Values.GetValues(1)->OldValue(), -1);
  EXPECT_EQ(Values.GetValues(1)->Value(), 10);
}

TEST_F(ChartValues, RunningSumsFollowEveryChangeAndEveryNewValue)
{
  EXPECT_EQ(Values.GetRollUpValues(2), 7);
  // The sums are recomputed from the new first value: 1 - 1 + 3 = 3.
  Values.GetValues(0)->SetValue(1);
  EXPECT_EQ(Values.GetRollUpValues(2), 3);
  Values.AddNew(4);
  EXPECT_EQ(Values.GetRollUpValues(3), 7);
  // dropping a value and adding another keeps the count but not the sums
  Values.SetValuesCount(3);
  Values.AddNew(10);
  EXPECT_EQ(Values.GetRollUpValues(3), 13);
  EXPECT_EQ(Values.GetValues(3)->Index(), 3);
}

TEST_F(ChartValues, SetValuesCountGrowsWithZerosShrinksFromTheEndAndIgnoresNegativeCounts)
{
  // A negative count is ignored and the three values stay.
  Values.SetValuesCount(-1);
  EXPECT_EQ(Values.Count(), 3);
  // Growing appends zeros whose indexes continue the sequence.
  Values.SetValuesCount(5);
  ASSERT_EQ(Values.Count(), 5);
  EXPECT_EQ(Values.GetValues(4)->Value(), 0);
  EXPECT_EQ(Values.GetValues(4)->Index(), 4);
  Values.SetValuesCount(2);
  ASSERT_EQ(Values.Count(), 2);
  EXPECT_EQ(Values.GetValues(1)->Value(), -1);
  Values.SetValuesCount(0);
  EXPECT_EQ(Values.Count(), 0);
}

TEST_F(ChartValues, SearchAndAssignment)
{
  Values.AddNew(5);
  // 5 is stored at indexes 0 and 3, and the search from the end finds 3 first.
  EXPECT_EQ(Values.IndexOfValue(5), 3); // searched from the last
  EXPECT_EQ(Values.IndexOfValue(4), -1);

  TsxRealValuesCollection copy;
  copy.AddNew(100);
  // AssignTo replaces the copy's 100 with the four values, giving a last running sum of 5 - 1 + 3
  // + 5 = 12.
  Values.AssignTo(copy);
  ASSERT_EQ(copy.Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(copy.GetValues(i)->Value(), Values.GetValues(i)->Value());
  EXPECT_EQ(copy.GetRollUpValues(3), 12);

  // A single value with no owner can receive a copy of one value.
  TsxRealValue single(nullptr, 0);
  Values.GetValues(0)->AssignTo(single);
  EXPECT_EQ(single.Value(), 5);
}
