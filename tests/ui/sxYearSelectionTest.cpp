// The year list's range and the item that stands for the accounting service's choice.

#include "ui/sxYearSelection.h"

#include <gtest/gtest.h>

using namespace sxYearSelection;

namespace {

// "Все года", then AFrom down to ATo.
QStringList Years(int AFrom, int ATo)
{
  // The list always begins with the all-years item; when AFrom is below ATo the loop adds nothing
  // and only that item remains.
  QStringList items{cAllYears};
  for (int year = AFrom; year >= ATo; --year)
    items.append(QString::number(year));
  return items;
}

} // namespace

TEST(sxYearSelection, TheListRunsFromTheFutureYearsDownToTheStart)
{
  struct TsxCase
  {
    const char* Name;
    TsxYearListFacts Facts;
    QStringList Items;
  };
  // CurrentYear is fixed at 2024, so every expected range below is read against 2024; for example,
  // FutureYearsValue 2 gives a top year of 2026.
  const auto facts = [](bool AInitial, int AStart, int AEarliest, bool AMax, int APast, int AFuture) {
    TsxYearListFacts f;
    f.CurrentYear = 2024;
    f.Initial = AInitial;
    f.StartYear = AStart;
    f.EarliestOperationYear = AEarliest;
    f.PastYearsMax = AMax;
    f.PastYearsValue = APast;
    f.FutureYearsValue = AFuture;
    return f;
  };
  // Cases whose names say there is no start use StartYear 1900. With a start of 2019 and no future
  // years, the list runs from 2024 down to 2019. A start of 2030 lies above every year shown, so
  // only the all-years item is left.
  const TsxCase cases[] = {
    {"at creation: two ahead, ten back", facts(true, 2015, 2010, false, 3, 5), Years(2026, 2015)},
    {"no start, no operations, past as far as data: ten back", facts(false, 1900, 0, true, 3, 1), Years(2025, 2015)},
    {"the start year bounds it", facts(false, 2019, 2012, false, 3, 0), Years(2024, 2019)},
    {"no start: the earliest operation", facts(false, 1900, 2012, false, 3, 2), Years(2026, 2012)},
    {"no start, no operations: the past years", facts(false, 1900, 0, false, 3, 1), Years(2025, 2021)},
    {"a start after the last year shown: no year", facts(false, 2030, 0, false, 3, 1), QStringList{cAllYears}},
  };
  for (const TsxCase& c : cases)
    EXPECT_EQ(YearListItems(c.Facts), c.Items) << c.Name;
}

TEST(sxYearSelection, TheChoiceSelectsItsItem)
{
  struct TsxCase
  {
    const char* Name;
    bool AllYears;
    int Year;
    int Index;
    QStringList Items; // afterwards
  };
  // In this list the all-years item sits at index 0, and 2024 down to 2020 fill indices 1 to 5, so
  // 2022 is at index 3.
  const QStringList list = Years(2024, 2020);
  QStringList inserted = list;
  // Expected state after syncing to 2011, which the list lacks: it is inserted at index 1, just
  // after the all-years item.
  inserted.insert(1, QStringLiteral("2011"));
  const TsxCase cases[] = {
    {"all years", true, 2022, 0, list},
    {"a year of the list", false, 2022, 3, list},
    {"a year the list lacks goes right after all years", false, 2011, 1, inserted},
    {"a year before 1980", false, 1979, 0, list},
    {"the unset year", false, 999, 0, list},
  };
  for (const TsxCase& c : cases) {
    // SyncYearItems can insert into the list, so each case starts from a fresh copy.
    QStringList items = list;
    EXPECT_EQ(SyncYearItems(items, c.AllYears, c.Year), c.Index) << c.Name;
    EXPECT_EQ(items, c.Items) << c.Name;
    // Index 0 stands for all years, and SelectedYearOf then yields -1; otherwise it yields the
    // year at that index.
    EXPECT_EQ(SelectedYearOf(items, c.Index), c.Index == 0 ? -1 : c.Year) << c.Name;
  }
}

TEST(sxYearSelection, TheLinkAndTheDropDownShowTheItems)
{
  // The caption pads the item with one leading space and two trailing spaces.
  EXPECT_EQ(YearLinkCaption(QStringLiteral("2024")), QStringLiteral(" 2024  "));
  EXPECT_EQ(YearLinkCaption(cAllYears), QStringLiteral(" Все года  "));
  // In the drop-down the all-years item is shortened to "Все", and each item gets two leading
  // spaces.
  EXPECT_EQ(DropDownItems(Years(2024, 2023)),
            (QStringList{QStringLiteral("  Все"), QStringLiteral("  2024"), QStringLiteral("  2023")}));
}

TEST(sxYearSelection, TheYearKeys)
{
  struct TsxCase
  {
    const char* Name;
    int Key;
    bool Ctrl, Shift, Alt;
    TsxYearKey Result;
  };
  // Ctrl alone on U or Y focuses, and adding Shift switches all years. Alt, a missing Ctrl, Shift
  // without Ctrl or another letter gives ykNone. Two cases pass raw key codes that the case names
  // tie to a Russian layout.
  const TsxCase cases[] = {
    {"Ctrl+U", Qt::Key_U, true, false, false, TsxYearKey::ykFocus},
    {"Ctrl+Y", Qt::Key_Y, true, false, false, TsxYearKey::ykFocus},
    {"Ctrl+Shift+U", Qt::Key_U, true, true, false, TsxYearKey::ykSwitchAllYears},
    {"Ctrl+Shift+Y", Qt::Key_Y, true, true, false, TsxYearKey::ykSwitchAllYears},
    {"Ctrl+Shift+Г on a Russian layout", 0x0413, true, true, false, TsxYearKey::ykSwitchAllYears},
    {"Ctrl+Н on a Russian layout", 0x041D, true, false, false, TsxYearKey::ykFocus},
    {"U alone", Qt::Key_U, false, false, false, TsxYearKey::ykNone},
    {"Shift+U", Qt::Key_U, false, true, false, TsxYearKey::ykNone},
    {"Ctrl+Alt+U", Qt::Key_U, true, false, true, TsxYearKey::ykNone},
    {"Ctrl+Shift+X", Qt::Key_X, true, true, false, TsxYearKey::ykNone},
  };
  for (const TsxCase& c : cases)
    EXPECT_EQ(YearKeyOf(c.Key, c.Ctrl, c.Shift, c.Alt), c.Result) << c.Name;

  // In these items 2026 is at index 1, so 2024 is at index 3.
  const QStringList items = Years(2026, 2020);
  EXPECT_EQ(SwitchAllYearsIndex(items, 0, 2024), 3) << "all years: the current year";
  EXPECT_EQ(SwitchAllYearsIndex(items, 3, 2024), 0) << "a year: all years";
  // When the current year is not in the list there is nothing to switch to, and -1 is returned.
  EXPECT_EQ(SwitchAllYearsIndex(items, 0, 2030), -1) << "all years, the current year missing";
}
