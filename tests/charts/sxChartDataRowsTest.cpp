// Chart rows: colours handed out from the table, graph types, and the extents and totals
// the charts scale by.

#include "charts/sxChartDataRows.h"
#include "core/sxExceptions.h"

#include <QColor>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// The table's distinct colours in the order of their first appearance.
std::vector<TColor> DistinctTableColors()
{
  // A linear search keeps only the first occurrence of each colour, so the order matches the order
  // in which the manager hands colours out.
  std::vector<TColor> result;
  for (const TsxChartTableColor& entry : TsxChartColorsManager::ColorTable())
    if (std::find(result.begin(), result.end(), entry.Color) == result.end())
      result.push_back(entry.Color);
  return result;
}

// Facts and plans are appended in the order given; without APlans the row has no plan values at
// all.
TsxChartDataRow* AddRow(TsxChartDataRows& ARows, std::initializer_list<double> AFacts,
                        std::initializer_list<double> APlans = {})
{
  TsxChartDataRow* row = ARows.Add();
  for (double v : AFacts)
    row->FactValues()->AddNew(v);
  for (double v : APlans)
    row->PlanValues()->AddNew(v);
  return row;
}

} // namespace

TEST(ChartColors, TheTableHoldsTheNamedColoursAs_BBGGRR)
{
  const auto table = TsxChartColorsManager::ColorTable();
  // 145 named entries hold only 135 distinct colours, because some names share one value.
  ASSERT_EQ(table.size(), 145u);
  for (const TsxChartTableColor& entry : table) {
    const QColor named = QColor::fromString(QLatin1String(entry.Name));
    ASSERT_TRUE(named.isValid()) << entry.Name;
    // Each entry must equal its name parsed by QColor and converted with sxColor::FromQColor.
    EXPECT_EQ(entry.Color, sxColor::FromQColor(named)) << entry.Name;
  }
  EXPECT_EQ(DistinctTableColors().size(), 135u);
}

TEST(ChartColors, RowsTakeTheTableColoursInOrderThenTheFallbackWhichNobodyHolds)
{
  TsxChartDataRows rows;
  const std::vector<TColor> distinct = DistinctTableColors();
  // 137 rows exhaust the 135 distinct colours and leave two rows without one.
  for (int i = 0; i < 137; ++i)
    rows.Add();
  EXPECT_EQ(rows.GetDataRows(0)->RowColor(), 0xFFF8F0u);
  EXPECT_EQ(rows.GetDataRows(1)->RowColor(), 0x00D7FFu);
  EXPECT_EQ(rows.GetDataRows(2)->RowColor(), 0x228B22u);
  std::set<TColor> seen;
  for (int i = 0; i < 135; ++i) {
    EXPECT_EQ(rows.GetDataRows(i)->RowColor(), distinct[static_cast<size_t>(i)]) << "row " << i;
    EXPECT_TRUE(rows.GetDataRows(i)->ColorAcquired());
    seen.insert(rows.GetDataRows(i)->RowColor());
  }
  EXPECT_EQ(seen.size(), 135u);
  // The last two rows show the fallback 0xFF0000 but hold nothing in the manager.
  for (int i : {135, 136}) {
    EXPECT_EQ(rows.GetDataRows(i)->RowColor(), 0xFF0000u);
    EXPECT_FALSE(rows.GetDataRows(i)->ColorAcquired());
  }
}

TEST(ChartColors, DeletingARowWithTheFallbackKeepsBlueHeldByItsOwner)
{
  // The fallback is pure blue, also a table colour held by another row: a row that only
  // got the fallback must not free it, or the next new row would share blue.
  TsxChartDataRows rows;
  for (int i = 0; i < 137; ++i)
    rows.Add();
  // Deleting the two fallback rows must not release 0xFF0000, which the table row that took it
  // still holds, so 135 colours stay locked.
  rows.Delete(136);
  rows.Delete(135);
  EXPECT_TRUE(rows.RowColors()->IsLocked(0xFF0000));
  EXPECT_EQ(rows.RowColors()->LockedColors().size(), 135u);
  // Row 0's colour becomes free and is the first free one in table order, so the next new row gets
  // it back.
  rows.Delete(0);
  EXPECT_EQ(rows.Add()->RowColor(), 0xFFF8F0u);
  // With the table full again, the row after that gets only the fallback.
  TsxChartDataRow* extra = rows.Add();
  EXPECT_EQ(extra->RowColor(), 0xFF0000u);
  EXPECT_FALSE(extra->ColorAcquired());
}

TEST(ChartColors, AFreedColourIsHandedOutAgainAndAHeldOneIsNeverShared)
{
  TsxChartDataRows rows;
  for (int i = 0; i < 3; ++i)
    rows.Add();
  // Deleting a row frees its colour, and the next row added takes it again.
  rows.Delete(0);
  EXPECT_EQ(rows.Add()->RowColor(), 0xFFF8F0u);

  // asking for a colour another row holds gives the first free table colour
  TsxChartDataRow* first = rows.GetDataRows(0);
  TsxChartDataRow* second = rows.GetDataRows(1);
  int told = 0;
  second->OnGraphicsChanged = [&](TsxObject*) { ++told; };
  // Asking for a colour held by another row frees this row's own colour first. That colour is then
  // the first free one, so the row ends up where it started and raises one graphics notice.
  second->SetRowColor(first->RowColor());
  // its own colour was freed first, so it is the first free one again
  EXPECT_EQ(second->RowColor(), 0x228B22u);
  EXPECT_EQ(first->RowColor(), 0x00D7FFu);
  EXPECT_EQ(told, 1);

  // black, the table's last colour, is held like any other
  first->SetRowColor(clBlack);
  second->SetRowColor(clBlack);
  EXPECT_EQ(first->RowColor(), clBlack);
  EXPECT_NE(second->RowColor(), clBlack);

  // a changed colour frees the old one
  const TColor old = second->RowColor();
  // A colour outside the table can be held too, and holding it frees the previous one.
  second->SetRowColor(0x123456);
  EXPECT_FALSE(rows.RowColors()->IsLocked(old));
  EXPECT_TRUE(rows.RowColors()->IsLocked(0x123456));
}

TEST(ChartColors, ManagerAcquireReleaseAndCopy)
{
  TsxChartColorsManager manager;
  // A free colour is returned as asked. If it is already held, the first free table colour is
  // returned instead.
  EXPECT_EQ(manager.AcquireColor(0x010203), 0x010203u);
  EXPECT_EQ(manager.AcquireColor(0x010203), 0xFFF8F0u);
  // Releasing a colour nobody holds changes nothing.
  manager.ReleaseColor(0x999999); // not held: ignored
  manager.ReleaseColor(0x010203);
  EXPECT_EQ(manager.LockedColors(), TsxChartColorsManager::TsxColorList{0xFFF8F0});
  // Without an argument the next free table colour is taken.
  manager.AcquireColor();
  TsxChartColorsManager copy;
  copy.AcquireColor(0x777777);
  // AssignTo replaces the destination's list, so its own 0x777777 is dropped.
  manager.AssignTo(copy);
  EXPECT_EQ(copy.LockedColors(), manager.LockedColors());
}

TEST(ChartDataRows, GraphTypes)
{
  TsxChartDataRows rows;
  TsxChartDataRow* row = rows.Add();
  EXPECT_EQ(row->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_NE(dynamic_cast<TsxBarGraph*>(row->Graph()), nullptr);
  EXPECT_EQ(row->Graph()->DataRow(), row);

  // Area and line graphs switch rolled-up values on.
  row->SetGraphType(TsxGraphType::gphAreaGraph);
  EXPECT_NE(dynamic_cast<TsxAreaGraph*>(row->Graph()), nullptr);
  EXPECT_TRUE(row->UseRollupValues());
  row->SetGraphType(TsxGraphType::gphLineGraph);
  EXPECT_TRUE(row->UseRollupValues());

  // Switching back to a line first makes each write a real change. Radar and pie types store the
  // type, leave no graph and throw.
  for (TsxGraphType type : {TsxGraphType::gphRadarGraph, TsxGraphType::gphPieWithLedend}) {
    row->SetGraphType(TsxGraphType::gphLineGraph);
    try {
      row->SetGraphType(type);
      ADD_FAILURE() << "no exception";
    } catch (const EsxException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("unknown graph type"));
    }
    EXPECT_EQ(row->GraphType(), type);
    EXPECT_EQ(row->Graph(), nullptr);
  }

  row->SetGraphType(TsxGraphType::gphLineGraph);
  // A disabled row reports gphUnknown and is counted only under that type.
  row->SetEnabled(false);
  EXPECT_EQ(row->GraphType(), TsxGraphType::gphUnknown);
  EXPECT_EQ(rows.CountOf(TsxGraphType::gphLineGraph), 0);
  EXPECT_EQ(rows.CountOf(TsxGraphType::gphUnknown), 1);
}

TEST(ChartDataRows, MaximumStacksAreasAndNeverGoesBelowZero)
{
  TsxChartDataRows rows;
  AddRow(rows, {-5, -2});
  AddRow(rows, {-1, -7});
  // With every value negative, the maximum still stays at zero while the minimum reaches -7.
  EXPECT_EQ(rows.MaxValue(false), 0);
  EXPECT_EQ(rows.MinValue(false), -7);
  EXPECT_EQ(rows.MaxValue(true), 0); // the first row has no plan values

  TsxChartDataRows stacked;
  AddRow(stacked, {5, 1});
  // The first row's bars add to nothing. The areas' running sums are added per index of the first
  // row's two values, so index 2 of the third row is never reached: 3 + 7 = 10 beats the bar's 5.
  AddRow(stacked, {1, 2})->SetGraphType(TsxGraphType::gphAreaGraph);    // running sums 1, 3
  AddRow(stacked, {3, 4, 9})->SetGraphType(TsxGraphType::gphAreaGraph); // 3, 7, 16
  // areas are summed per value index of the first row: 3 + 7 at index 1
  EXPECT_EQ(stacked.MaxValue(false), 10);
  // With the middle area disabled only 3 and 7 remain, so the maximum is 7. A bar value of 12 then
  // exceeds every area.
  stacked.GetDataRows(1)->SetEnabled(false);
  EXPECT_EQ(stacked.MaxValue(false), 7);
  stacked.GetDataRows(0)->FactValues()->GetValues(1)->SetValue(12);
  EXPECT_EQ(stacked.MaxValue(false), 12);
}

TEST(ChartDataRows, TotalsCountsAndSearches)
{
  TsxChartDataRows rows;
  TsxChartDataRow* a = AddRow(rows, {1, 2}, {10});
  TsxChartDataRow* b = AddRow(rows, {3}, {20});
  TsxChartDataRow* c = AddRow(rows, {4, 4}, {40});
  a->SetRowName(QStringLiteral("Еда"));
  a->SetRowAppointment("food");
  b->SetGraphType(TsxGraphType::gphLineGraph);
  b->SetRowName(QStringLiteral("еда"));
  c->SetEnabled(false);

  // Row c is disabled and left out. gphUnknown sums the facts of every other row, 1 + 2 + 3 = 6,
  // bars with plans give a's 10, and the line row gives 3.
  EXPECT_EQ(rows.TotalValue(TsxGraphType::gphUnknown, false), 6);
  EXPECT_EQ(rows.TotalValue(TsxGraphType::gphBarGraph, true), 10);
  EXPECT_EQ(rows.TotalValue(TsxGraphType::gphLineGraph, false), 3);
  EXPECT_EQ(rows.CountOf(TsxGraphType::gphBarGraph), 1);

  // Both "Еда" and "еда" match while case is ignored, and the later row, 1, is returned.
  EXPECT_EQ(rows.IndexOf(QStringLiteral("ЕДА")), 1);
  EXPECT_EQ(rows.IndexOfAppmt("FOOD"), 0);
  EXPECT_EQ(rows.IndexOfAppmt("rent"), -1);
  // 40 exists only as a plan value of the disabled row c, and it is still found.
  EXPECT_TRUE(rows.ValueExists(true, 40));
  EXPECT_FALSE(rows.ValueExists(false, 40));

  a->SetUseRollupValues(true);
  // With rollup on, row 0's value at index 1 is its running sum, 1 + 2 = 3.
  EXPECT_EQ(rows.GetDataRowValues(0, 1, false), 3);
  EXPECT_EQ(rows.GetDataRowValues(1, 0, true), 20);

  // Every row, disabled or not, gets three fact and three plan values.
  rows.SetRowValuesCount(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.GetDataRows(i)->FactValues()->Count(), 3);
    EXPECT_EQ(rows.GetDataRows(i)->PlanValues()->Count(), 3);
  }
}

TEST(ChartDataRows, ChangesReachTheCollectionsEvents)
{
  TsxChartDataRows rows;
  int changed = 0;
  std::vector<int> valueRows;
  rows.OnChanged = [&](TsxObject*) { ++changed; };
  rows.OnRowValuesChanged = [&](TsxChartDataRows*, int ARow) { valueRows.push_back(ARow); };

  AddRow(rows, {1});
  TsxChartDataRow* row = AddRow(rows, {1});
  // Each Add raises at least one notice, though the exact count is not pinned.
  EXPECT_GE(changed, 2);
  changed = 0;
  row->SetRowName(QStringLiteral("x"));
  // A second write of the same name raises nothing, so the count stays at one.
  row->SetRowName(QStringLiteral("x"));
  EXPECT_EQ(changed, 1);
  // A value change reports the index of its row, here 1.
  row->FactValues()->GetValues(0)->SetValue(8);
  EXPECT_EQ(valueRows, std::vector<int>{1});

  // Within the update the count stays at 1 from the rename, and EndUpdate adds exactly one.
  rows.BeginUpdate();
  row->SetDrawAsPlan(true);
  rows.Delete(0);
  EXPECT_EQ(changed, 1);
  rows.EndUpdate();
  EXPECT_EQ(changed, 2);

  // After Delete(0), row is index 0. Highlighting it shades every other row, including rows added
  // later.
  rows.SetHighlightDataRowIndex(0);
  EXPECT_TRUE(row->HighLighted());
  EXPECT_FALSE(row->Shaded());
  TsxChartDataRow* other = rows.Add();
  EXPECT_TRUE(other->Shaded());
}

TEST(ChartDataRows, AssignmentCopiesRowsWithTheirData)
{
  TsxChartDataRows source;
  TsxChartDataRow* row = AddRow(source, {1, 2}, {3});
  row->SetRowName(QStringLiteral("Доходы"));
  row->SetRowAppointment("inc");
  row->SetRowColor(0x00FF00);
  row->SetDrawAsPlan(true);

  TsxChartDataRows dest;
  // The destination keeps its own row and appends the copy. The copy's colour is already held
  // there, so it gets another one, and DrawAsPlan is not copied.
  dest.Add()->SetRowColor(0x00FF00); // the colour is already held in the destination
  source.AssignTo(dest);
  ASSERT_EQ(dest.Count(), 2);
  TsxChartDataRow* copy = dest.GetDataRows(1);
  EXPECT_EQ(copy->RowName(), QStringLiteral("Доходы"));
  EXPECT_EQ(copy->RowAppointment(), QByteArray("inc"));
  EXPECT_NE(copy->RowColor(), 0x00FF00u);
  EXPECT_FALSE(copy->DrawAsPlan());
  ASSERT_EQ(copy->FactValues()->Count(), 2);
  EXPECT_EQ(copy->FactValues()->GetValues(1)->Value(), 2);
  EXPECT_EQ(copy->PlanValues()->GetValues(0)->Value(), 3);
}

TEST(ChartColors, RandomAddsDeletesAndColourWritesNeverLetTwoRowsShareAHeldColour)
{
  // After every step: the manager holds exactly the colours of the rows that hold one,
  // each once, and a row that holds none shows the fallback colour.
  std::mt19937 random(20240620);
  TsxChartDataRows rows;
  const auto table = TsxChartColorsManager::ColorTable();
  for (int step = 0; step < 3000; ++step) {
    // Half the steps add a row, or always add one when there are no rows, three in ten delete one,
    // and two in ten write a colour.
    const int action = static_cast<int>(random() % 10);
    if (action < 5 || rows.Count() == 0) {
      rows.Add();
    } else if (action < 8) {
      rows.Delete(static_cast<int>(random() % static_cast<unsigned>(rows.Count())));
    } else {
      TsxChartDataRow* row = rows.GetDataRows(static_cast<int>(random() % static_cast<unsigned>(rows.Count())));
      const bool fromTable = random() % 2 == 0;
      // The colour comes either from the table or is a small value below 8.
      row->SetRowColor(fromTable ? table[random() % table.size()].Color : static_cast<TColor>(random() % 8));
    }

    std::multiset<TColor> held;
    for (int i = 0; i < rows.Count(); ++i) {
      TsxChartDataRow* row = rows.GetDataRows(i);
      if (row->ColorAcquired())
        held.insert(row->RowColor());
      else
        ASSERT_EQ(row->RowColor(), TsxChartColorsManager::FallbackColor) << "step " << step;
    }
    const auto& locked = rows.RowColors()->LockedColors();
    // The locked list must equal the held colours exactly, and the set check below shows that no
    // colour is held twice.
    ASSERT_EQ(std::multiset<TColor>(locked.begin(), locked.end()), held) << "step " << step;
    ASSERT_EQ(std::set<TColor>(held.begin(), held.end()).size(), held.size()) << "step " << step;
  }
}
