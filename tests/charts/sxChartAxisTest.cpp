// Chart axes: the hit test of drawn slots, point searches and when the axis tells others.

#include "charts/sxChartAxis.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh axis with no owner, and every OnChanged notice it raises is counted in
// Changes, which starts at zero.
class ChartAxis : public testing::Test
{
protected:
  void SetUp() override
  {
    Axis.OnChanged = [this](TsxObject*) { ++Changes; };
  }

  TsxChartAxis Axis{nullptr};
  int Changes = 0;
};

} // namespace

// Point 0 covers pixels 0 to 10 and point 1 covers 10 to 20, so pixel 10 lies in both slots.
TEST_F(ChartAxis, PointSlotsIncludeBothEndsAndTheLaterPointWinsWhereTheyTouch)
{
  TsxChartAxisPoints* points = Axis.Points();
  points->Add(QStringLiteral("a"), 0);
  points->Add(QStringLiteral("b"), 0);
  points->GetPoints(0)->SetCoordinate(0);
  points->GetPoints(0)->SetFixedSize(10);
  points->GetPoints(1)->SetCoordinate(10);
  points->GetPoints(1)->SetFixedSize(10);

  struct Case
  {
    int Pixel;
    int Point;
  };
  // Both ends count: pixel 0 and pixel 20 still hit, while -1 and 21 miss. Pixel 10 gives 1, the
  // later point, and pixel 9 stays with point 0.
  for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{20, 1}, Case{21, -1}})
    EXPECT_EQ(points->IndexOfPoint(c.Pixel), c.Point) << "pixel " << c.Pixel;

  // A disabled point loses its slot. Pixel 10 then falls back to point 0, whose slot ends there,
  // and 15 hits nothing.
  points->GetPoints(1)->SetEnabled(false);
  EXPECT_EQ(points->IndexOfPoint(10), 0);
  EXPECT_EQ(points->IndexOfPoint(15), -1);
  EXPECT_EQ(points->EnabledCount(), 1);

  // A fixed size of 0 still reports Size 1, so point 0 covers pixels 0 and 1 only.
  points->GetPoints(0)->SetFixedSize(0);
  EXPECT_EQ(points->GetPoints(0)->Size(), 1);
  EXPECT_EQ(points->IndexOfPoint(1), 0);
  EXPECT_EQ(points->IndexOfPoint(2), -1);
}

TEST_F(ChartAxis, AddingAPointTellsOnceForItselfAndOnceForEachNonDefaultField)
{
  struct Case
  {
    const char* Text;
    double Value;
    int Changes;
  };
  // Empty text with value 0 gives one notice for the new point. A non-empty text or a non-zero
  // value each adds one more, so "x" with 3 gives three.
  for (const Case& c : {Case{"", 0, 1}, Case{"x", 0, 2}, Case{"", 3, 2}, Case{"x", 3, 3}}) {
    Changes = 0;
    Axis.Points()->Add(QString::fromLatin1(c.Text), c.Value);
    EXPECT_EQ(Changes, c.Changes) << c.Text << " " << c.Value;
  }
}

TEST_F(ChartAxis, ExtentWritesAreSilentTextVisibilityAndClosingAnUpdateAreTold)
{
  // Writing the extents raises no notice, while a visibility change does.
  Axis.SetMaxValue(50);
  Axis.SetMinValue(-5);
  EXPECT_EQ(Changes, 0);
  Axis.SetTextVisible(false);
  EXPECT_EQ(Changes, 1);
  // Writing the same visibility again is not a change and tells nobody.
  Axis.SetTextVisible(false);
  EXPECT_EQ(Changes, 1);

  // Between BeginUpdate and EndUpdate notices are held back, and closing the update raises one.
  Axis.BeginUpdate();
  Axis.SetTextVisible(true);
  Axis.Points()->Add(QStringLiteral("p"), 1);
  EXPECT_EQ(Changes, 1);
  Axis.EndUpdate();
  EXPECT_EQ(Changes, 2);

  // closing an update tells even when nothing changed inside it
  Axis.BeginUpdate();
  Axis.EndUpdate();
  EXPECT_EQ(Changes, 3);
}

TEST_F(ChartAxis, SearchesExtentsAndCopies)
{
  TsxChartAxisPoints* points = Axis.Points();
  EXPECT_EQ(points->MaxValue(), 0);
  // The name search ignores case in Cyrillic too. Both "Январь" and "январь" match, and the later
  // one, index 2, is returned.
  points->Add(QStringLiteral("Январь"), 4);
  points->Add(QStringLiteral("Февраль"), -2);
  points->Add(QStringLiteral("январь"), 9);
  EXPECT_EQ(points->IndexOf(QStringLiteral("ЯНВАРЬ")), 2);
  EXPECT_EQ(points->IndexOf(QStringLiteral("Март")), -1);
  EXPECT_EQ(points->IndexOfValue(-2), 1);
  EXPECT_EQ(points->IndexOfValue(5), -1);
  EXPECT_EQ(points->MaxValue(), 9);
  EXPECT_EQ(points->MinValue(), -2);

  // Moving point 2 to position 0 shifts the other points down by one.
  points->GetPoints(2)->SetPosition(0);
  EXPECT_EQ(points->GetPoints(0)->Value(), 9);
  EXPECT_EQ(points->GetPoints(1)->Value(), 4);

  Axis.SetMaxValue(12);
  points->GetPoints(0)->SetCoordinate(77);
  TsxChartAxis copy(nullptr);
  // The copy takes the points and the axis maximum but not the drawn coordinate, which reads 0 in
  // the copy.
  Axis.AssignTo(copy);
  EXPECT_EQ(copy.MaxValue(), 12);
  ASSERT_EQ(copy.Points()->Count(), 3);
  EXPECT_EQ(copy.Points()->GetPoints(0)->Text(), QStringLiteral("январь"));
  EXPECT_EQ(copy.Points()->GetPoints(0)->Coordinate(), 0);
  EXPECT_EQ(copy.ChartLines().style(), Qt::DashLine);
}
