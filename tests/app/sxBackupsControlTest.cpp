// The backups list: the seven age groups cut from today, the order inside a group, the file
// entities of the rows, and the watch on the backup folder.

#include "app/sxBackupsControl.h"

#include "core/sxFileSystemRoutines.h"
#include "grid/sxTreeRow.h"
#include "platform/sxClock.h"

#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Day zero for dayOf, so 1899-12-30 maps to 0 and 1899-12-31 to 1.
const QDate cDayZero(1899, 12, 30);

// Whole days between day zero and ADate; for example, 2024-05-15 gives 45427.
TDateTime dayOf(const QDate& ADate)
{
  return static_cast<TDateTime>(cDayZero.daysTo(ADate));
}

// Folders named "yyyy-MM-dd hh.mm.ss" are backups; the reload lists them as the tab does.
QDateTime folderMoment(const QString& AName)
{
  // Only the first 19 characters are parsed, which is exactly the length of the pattern. Any other
  // name gives an invalid moment, and the reload skips it.
  return QDateTime::fromString(AName.left(19), QStringLiteral("yyyy-MM-dd hh.mm.ss"));
}

class BackupsControlFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FRoot = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Backup"));
    ASSERT_TRUE(QDir().mkpath(FRoot));
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxBackupsControl>(FParent.get());
    // Stands in for the tab's reload. It clears the grid first so repeated reloads don't duplicate
    // rows, and it counts each call in FReloads so tests can tell whether a reload ran.
    FGrid->SetOnReloadBackupsList([this](QObject*) {
      ++FReloads;
      FGrid->ClearGridData();
      const QDir root(FRoot);
      for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDateTime moment = folderMoment(name);
        if (!moment.isValid())
          continue;
        AddBackup(name, moment);
      }
    });
  }
  void TearDown() override
  {
    // Runs while the parent and grid still exist. Resetting the clock keeps a fixed time from
    // leaking into later tests.
    FGrid->teardown();
    FParent.reset();
    sxClock::Reset();
  }

  TsxBackupFileInfoRow* AddBackup(const QString& ATitle, const QDateTime& AMoment)
  {
    // Adds a top-level row and then sets its title and date. The time becomes a day fraction, so
    // 12:00 adds 0.5. Loaded is called last, after both are set.
    const int index = FGrid->AddNewRow(nullptr, nullptr);
    TsxBackupFileInfoRow* row = FGrid->GetFiles(index);
    row->SetTitle(ATitle);
    const QTime t = AMoment.time();
    row->SetFileDate(dayOf(AMoment.date()) + t.msecsSinceStartOfDay() / 86400000.0);
    row->Loaded();
    return row;
  }

  // Title of the group row a backup was placed under; empty at the top level.
  QString GroupOf(const QString& ATitle)
  {
    // Returns "<missing>" when no backup row has the title, so an absent row can't pass as an
    // empty top-level group title.
    for (int r = 0; r < FGrid->RowCount(); ++r)
      if (TsxBackupFileInfoRow* row = FGrid->GetFiles(r); row && row->Title() == ATitle)
        return row->ParentRow() ? row->ParentRow()->Title() : QString();
    return QStringLiteral("<missing>");
  }

  int BackupCount()
  {
    int count = 0;
    // Counts only rows for which GetFiles gives non-null, which leaves out the header and group
    // rows.
    for (int r = 0; r < FGrid->RowCount(); ++r)
      count += FGrid->GetFiles(r) ? 1 : 0;
    return count;
  }

  // An ASSERT inside a void helper only returns from the helper, so the calling test carries on
  // after a failure.
  void MakeFolder(const QString& AName) { ASSERT_TRUE(QDir(FRoot).mkpath(AName)); }

  QString FRoot;
  std::unique_ptr<QWidget> FParent;
  TsxBackupsControl* FGrid = nullptr;
  // Number of times the reload handler has run.
  int FReloads = 0;
};

// Today is Wednesday 2024-05-15. Daily from Monday 2024-04-29 (the week of 05-05), weekly
// from 2024-04-01 (the month of 04-20), monthly from 2024-01-01 (the year of 03-31).
struct TsxAgeCase
{
  const char* Name;
  QDate Date;
  // Expected group index from 1 to 7, or -1 when the date falls in no group.
  int Period;
};

// Here 05-05, 04-20 and 03-31 are 10, 25 and 45 days before today. Each boundary is paired with
// its neighbour on the other side, and the last case is one day in the future.
const TsxAgeCase cAgeCases[] = {
  {"today", {2024, 5, 15}, 1},
  {"yesterday", {2024, 5, 14}, 2},
  {"the day before", {2024, 5, 13}, 3},
  {"three days ago", {2024, 5, 12}, 4},
  {"first day of the daily week", {2024, 4, 29}, 4},
  {"the Sunday before it", {2024, 4, 28}, 5},
  {"first day of the weekly month", {2024, 4, 1}, 5},
  {"the day before that month", {2024, 3, 31}, 6},
  {"first day of the monthly year", {2024, 1, 1}, 6},
  {"last year", {2023, 12, 31}, 7},
  {"long ago", {1999, 6, 1}, 7},
  {"tomorrow", {2024, 5, 16}, -1},
};

TEST(BackupsPeriodController, AgeGroupsReadAsTheStartOfThePeriodThatHoldsTodayMinusNDays)
{
  const TsxBackupsPeriodController periods(QDate(2024, 5, 15));
  EXPECT_EQ(periods.PeriodValuesCount(), 7);
  for (const TsxAgeCase& c : cAgeCases) {
    EXPECT_EQ(periods.PeriodIndex(dayOf(c.Date)), c.Period) << c.Name;
    // Adding 0.99 keeps the date but moves it near midnight, so the group must depend only on the
    // whole day.
    EXPECT_EQ(periods.PeriodIndex(dayOf(c.Date) + 0.99), c.Period) << c.Name << " late in the day";
  }
  EXPECT_EQ(periods.PeriodName(4), QStringLiteral("Дневные"));
  EXPECT_EQ(periods.PeriodName(8), QString());
  EXPECT_EQ(periods.DaysInPeriod(1), 1);
  // April 29 and 30 plus May 1 to 12 make 14 days. May 13 already belongs to group 3.
  EXPECT_EQ(periods.DaysInPeriod(4), 14); // 04-29 .. 05-12
  EXPECT_EQ(periods.PeriodIndex(7), 7);
  EXPECT_EQ(periods.PeriodIndex(0), -1);
  EXPECT_EQ(periods.PeriodValue(0), -1);
  EXPECT_EQ(periods.MaxDate(), dayOf(QDate(2024, 5, 15)));
}

TEST(BackupsPeriodController, ElevenDaysAgoIsDailyUnlessTodayMinusTenIsAMonday)
{
  // The daily group reaches back to the Monday of the week of today - 10, so nine days ago
  // is always daily; eleven days ago is weekly only when today - 10 is itself a Monday.
  const TsxBackupsPeriodController thursday(QDate(2024, 5, 16)); // today - 10 = Monday 05-06
  // May 7 is nine days before Thursday and inside the daily week. May 5 is the Sunday before
  // Monday May 6.
  EXPECT_EQ(thursday.PeriodIndex(dayOf(QDate(2024, 5, 7))), 4);
  EXPECT_EQ(thursday.PeriodIndex(dayOf(QDate(2024, 5, 5))), 5);
  const TsxBackupsPeriodController friday(QDate(2024, 5, 17));
  EXPECT_EQ(friday.PeriodIndex(dayOf(QDate(2024, 5, 8))), 4);
  // Today - 10 is Tuesday May 7, so its Monday, May 6, which is eleven days back, is still daily.
  EXPECT_EQ(friday.PeriodIndex(dayOf(QDate(2024, 5, 6))), 4);
}

TEST_F(BackupsControlFixture, ReloadListsEveryBackupUnderItsAgeGroup)
{
  // A fixed clock at noon makes Today() 2024-05-15, matching the age table. Each folder is stamped
  // 09:30.
  sxClock::SetFixed(QDateTime(QDate(2024, 5, 15), QTime(12, 0)));
  FGrid->ResetPeriods(sxClock::Today());
  FGrid->SetDefaultConfig();
  for (const TsxAgeCase& c : cAgeCases)
    MakeFolder(QDateTime(c.Date, QTime(9, 30)).toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
  MakeFolder(QStringLiteral("Мои документы")); // not a backup
  FGrid->ReloadBackupsList();

  // The tomorrow folder is still listed, so a future backup is kept but placed at the top level
  // rather than dropped.
  EXPECT_EQ(BackupCount(), static_cast<int>(std::size(cAgeCases)));

  for (const TsxAgeCase& c : cAgeCases) {
    const QString title = QDateTime(c.Date, QTime(9, 30)).toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    const QString expected = c.Period > 0 ? FGrid->PeriodController()->PeriodName(c.Period) : QString();
    EXPECT_EQ(GroupOf(title), expected) << c.Name;
  }
  // Seven group rows in period order.
  for (int p = 1; p <= 7; ++p) {
    auto* group = dynamic_cast<TsxTreeRow*>(FGrid->GroupRow(p));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ParentRow(), nullptr);
    EXPECT_TRUE(group->Readonly());
    EXPECT_EQ(group->Color(), TsxBackupsControl::GroupColor);
  }
  // Group rows sort by period index, so group 2 comes before group 5.
  EXPECT_LT(FGrid->RowSorter()->Compare(FGrid->GroupRow(2), FGrid->GroupRow(5)), 0);
}

TEST_F(BackupsControlFixture, GroupsHoldNoEmptyRowsAndColumnTitlesShowWhole)
{
  FGrid->SetDefaultConfig();
  // With no backups the grid still holds all seven groups.
  EXPECT_EQ(FGrid->RowCount(), 1 + 7); // the header and the seven groups, nothing under them
  int shown = 0;
  for (int c = 0; c < FGrid->ColCount(); ++c)
    if (TsxCustomCol* col = FGrid->GetCol(c); col && col->Visible()) {
      ++shown;
      // Each visible column must be at least as wide as its header text needs.
      EXPECT_GE(col->Width(), FGrid->WidthToShowHeaders(col)) << c;
    }
  EXPECT_EQ(shown, 2);
}

TEST_F(BackupsControlFixture, BackupsSortByMomentThenTitleAfterOtherRows)
{
  FGrid->SetDefaultConfig();
  const QDateTime noon(QDate(2020, 2, 3), QTime(12, 0));
  TsxBackupFileInfoRow* later = AddBackup(QStringLiteral("b"), noon.addSecs(60));
  TsxBackupFileInfoRow* lowerB = AddBackup(QStringLiteral("B"), noon);
  TsxBackupFileInfoRow* a = AddBackup(QStringLiteral("a"), noon);
  const TsxCustomSorter* sorter = FGrid->RowSorter();
  // B is earlier by a minute, so the moment decides before the title does.
  EXPECT_LT(sorter->Compare(lowerB, later), 0);
  // At the same moment "a" sorts before "B", which plain code-point order would reverse.
  EXPECT_LT(sorter->Compare(a, lowerB), 0);
  EXPECT_EQ(sorter->Compare(a, a), 0);
  // Group rows always sort before backup rows, whichever side they are on.
  EXPECT_GT(sorter->Compare(a, FGrid->GroupRow(7)), 0);
  EXPECT_LT(sorter->Compare(FGrid->GroupRow(7), a), 0);
}

TEST_F(BackupsControlFixture, EveryBackupRowHasAFileEntityUntilItGoes)
{
  FGrid->SetDefaultConfig();
  const auto repository = FGrid->EntityRepository();
  EXPECT_EQ(repository->Count(), 0); // group rows carry none
  TsxBackupFileInfoRow* row = AddBackup(QStringLiteral("2024-01-01 10.00.00"), QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
  ASSERT_TRUE(row->EntityInstance());
  const auto entity = row->EntityInstance()->Entity();
  ASSERT_TRUE(entity);
  // The entity shares the row's ID and takes its title from the row.
  EXPECT_EQ(entity->GetID(), row->ID());
  EXPECT_EQ(entity->GetTitle(), QStringLiteral("2024-01-01 10.00.00"));
  EXPECT_EQ(repository->Get(row->ID()), entity);

  const QUuid id = row->ID();
  // Deleting the row takes its entity out of the repository. The entity object is still held here,
  // but its title comes back empty.
  FGrid->DeleteRow(FGrid->RowIndexOf(row));
  EXPECT_FALSE(repository->Get(id));
  EXPECT_EQ(entity->GetTitle(), QString()); // the entity no longer reaches the row

  AddBackup(QStringLiteral("x"), QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
  // Clearing the grid empties the repository as well as the rows.
  FGrid->ClearGridData();
  EXPECT_EQ(repository->Count(), 0);
  EXPECT_EQ(BackupCount(), 0);
}

TEST_F(BackupsControlFixture, ReloadKeepsTheUsersColumnWidths)
{
  FGrid->SetDefaultConfig();
  TsxBackupsControlGridColumns* columns = FGrid->Columns();
  ASSERT_NE(columns->FileNames(), nullptr);
  EXPECT_EQ(columns->FileNames()->Title(), QStringLiteral("Резервные копии"));
  EXPECT_FALSE(columns->Commands()->Visible());
  // The width is set by hand, and the reload must leave it in place.
  columns->FileNames()->SetWidth(300);
  FGrid->ReloadBackupsList();
  EXPECT_EQ(FGrid->Columns()->FileNames()->Width(), 300);
}

TEST_F(BackupsControlFixture, AFolderMadeWhileTheListIsShownAppearsWithoutAReloadCall)
{
  sxClock::SetFixed(QDateTime(QDate(2024, 5, 15), QTime(12, 0)));
  FGrid->ResetPeriods(sxClock::Today());
  FGrid->SetDefaultConfig();
  FGrid->SetBackupFolder(FRoot);
  TsxFolderMonitor* monitor = FGrid->BackupFolderMonitor();
  ASSERT_NE(monitor, nullptr);
  // Setting the same folder again must not replace the monitor.
  FGrid->SetBackupFolder(FRoot); // the same folder keeps its watch
  EXPECT_EQ(FGrid->BackupFolderMonitor(), monitor);

  // The monitor reports changes through the event loop. So this pumps events in 50 ms slices for
  // up to 5 s until the count matches.
  const auto waitFor = [this](int ACount) {
    QDeadlineTimer deadline(5000);
    while (BackupCount() != ACount && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return BackupCount() == ACount;
  };
  MakeFolder(QStringLiteral("2024-05-15 11.00.00"));
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(GroupOf(QStringLiteral("2024-05-15 11.00.00")), QStringLiteral("Сегодня"));

  // Removing the folder must trigger a reload that leaves no backups.
  ASSERT_TRUE(QDir(FRoot).rmdir(QStringLiteral("2024-05-15 11.00.00")));
  EXPECT_TRUE(waitFor(0));

  // Inside an update section the grid is not reloaded under the caller's feet.
  {
    const int reloads = FReloads;
    FGrid->BeginUpdate();
    MakeFolder(QStringLiteral("2024-05-15 11.15.00"));
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    FGrid->EndUpdate();
    // FReloads is checked right after EndUpdate, with no further events processed, so only reloads
    // made during the section would count.
    EXPECT_EQ(FReloads, reloads);
  }

  // No folder, no watch: changes no longer reload.
  FGrid->SetBackupFolder(QString());
  // An empty folder removes the watch entirely.
  EXPECT_EQ(FGrid->BackupFolderMonitor(), nullptr);
  const int reloads = FReloads;
  MakeFolder(QStringLiteral("2024-05-15 11.30.00"));
  // This gives any change notice up to 200 ms to arrive. None should come, because nothing is
  // watching.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(FReloads, reloads);
}

} // namespace
