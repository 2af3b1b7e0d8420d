#include "app/sxBackupStorageOrganizer.h"
#include "core/sxErrorLogger.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "persistence/sxBackupFolderNamer.h"
#include "platform/sxPlatformFiles.h"

#include "support/sxTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <map>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// A backup folder of a scenario; a leading "!" marks an empty one.
struct TsxThinningCase
{
  const char* Name;
  QDate Today;
  QStringList Folders;
  QStringList Survivors;
};

void PrintTo(const TsxThinningCase& ACase, std::ostream* AOut)
{
  *AOut << ACase.Name;
}

QString rootFolder()
{
  return sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Backup"));
}

void makeFolders(const QStringList& AFolders)
{
  for (QString name : AFolders) {
    const bool empty = name.startsWith(QLatin1Char('!'));
    if (empty)
      name.remove(0, 1);
    const QString folder = sxFileSystemRoutines::ConcatPath(rootFolder(), name);
    ASSERT_TRUE(QDir().mkpath(folder));
    if (!empty)
      sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("iCurrentUserData.idt")), "data");
  }
}

// The entries of the root, sorted, one per line (readable when a test fails).
std::string lines(QStringList ANames)
{
  ANames.sort();
  return ANames.join(QLatin1Char('\n')).toStdString();
}

std::string remainingEntries()
{
  return lines(QDir(rootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

class BackupThinningTest : public testing::TestWithParam<TsxThinningCase>
{};

TEST_P(BackupThinningTest, KeepsTheExpectedFolders)
{
  const TsxThinningCase& c = GetParam();
  makeFolders(c.Folders);
  const TsxBackupFolderNamer namer;
  TsxBackupStorageOrganizer().OrganizeTemporalStorage(rootFolder(), namer, c.Today);
  EXPECT_EQ(remainingEntries(), lines(c.Survivors));
}

const QDate cThursday(2024, 6, 20);

INSTANTIATE_TEST_SUITE_P(
  Scenarios, BackupThinningTest,
  testing::Values(
    // Borders on Thursday 2024-06-20: daily 2024-06-18, weekly 2024-06-10, monthly 2024-05-01,
    // yearly 2024-01-01.
    TsxThinningCase{"twenty folders of a year of use",
                    cThursday,
                    {"2023-03-05 10.00.00 - Перед обновлением",
                     "2023-06-20 10.00.00",
                     "2023-10-15 10.00.00",
                     "2024-02-03 09.00.00",
                     "2024-02-17 09.00.00",
                     "2024-02-28 09.00.00",
                     "2024-03-04 09.00.00 - При закрытии",
                     "2024-03-29 09.00.00",
                     "!2024-04-01 12.00.00",
                     "2024-05-06 09.00.00",
                     "2024-05-09 09.00.00",
                     "2024-05-20 09.00.00",
                     "2024-06-11 09.00.00",
                     "2024-06-11 18.00.00",
                     "2024-06-12 09.00.00",
                     "2024-06-17 08.00.00",
                     "2024-06-17 20.00.00",
                     "2024-06-19 09.00.00",
                     "2024-06-19 10.00.00",
                     "2024-06-20 08.00.00"},
                    {"2023-03-05 10.00.00 - Перед обновлением", "2023-10-15 10.00.00", "2024-02-28 09.00.00",
                     "2024-03-29 09.00.00", "2024-05-09 09.00.00", "2024-05-20 09.00.00", "2024-06-11 18.00.00",
                     "2024-06-12 09.00.00", "2024-06-17 20.00.00", "2024-06-19 09.00.00", "2024-06-19 10.00.00",
                     "2024-06-20 08.00.00"}},
    TsxThinningCase{"three backups of one day before yesterday keep the latest",
                    cThursday,
                    {"2024-06-15 08.00.00", "2024-06-15 12.00.00", "2024-06-15 18.00.00", "2024-06-19 10.00.00"},
                    {"2024-06-15 18.00.00", "2024-06-19 10.00.00"}},
    TsxThinningCase{"a closing backup is thinned like any other",
                    cThursday,
                    {"2024-06-15 08.00.00 - При закрытии", "2024-06-15 18.00.00", "2024-06-19 10.00.00"},
                    {"2024-06-15 18.00.00", "2024-06-19 10.00.00"}},
    // An empty folder keeps nothing, whatever its comment says.
    TsxThinningCase{"a user comment survives every pass but the empty-folder pass",
                    cThursday,
                    {"!2022-01-01 10.00.00 - Моя копия", "2022-02-01 10.00.00 - ab", "2022-03-01 10.00.00 - Dummy",
                     "2022-04-01 10.00.00", "!2024-06-01 10.00.00 - Перед обновлением", "!2024-06-02 10.00.00",
                     "2024-06-15 08.00.00 - Перед заменой валюты", "2024-06-15 18.00.00", "2024-06-19 10.00.00"},
                    {"2022-04-01 10.00.00", "2024-06-15 08.00.00 - Перед заменой валюты", "2024-06-15 18.00.00",
                     "2024-06-19 10.00.00"}},
    TsxThinningCase{"two month keepers in one ISO week both stay",
                    cThursday,
                    {"2023-12-01 10.00.00", "2024-01-05 10.00.00", "2024-01-31 10.00.00", "2024-02-01 10.00.00",
                     "2024-06-19 10.00.00"},
                    {"2023-12-01 10.00.00", "2024-01-31 10.00.00", "2024-02-01 10.00.00", "2024-06-19 10.00.00"}},
    // On 2024-12-31 the 30th already lies in ISO week 1 of 2025; it must not take the place
    // of the backup of week 1 of January 2024.
    TsxThinningCase{
      "late December does not meet week 1 of its own January",
      QDate(2024, 12, 31),
      {"2023-06-01 10.00.00", "2024-01-01 10.00.00 - Моя копия", "2024-01-02 10.00.00", "2024-12-30 10.00.00"},
      {"2023-06-01 10.00.00", "2024-01-01 10.00.00 - Моя копия", "2024-01-02 10.00.00", "2024-12-30 10.00.00"}},
    // 2021-01-03 is in ISO week 53 of 2020 and counts as week 1 of 2021 (weekly border 2021-01-04).
    TsxThinningCase{"early January days of last year's final week count as week 1",
                    QDate(2021, 1, 20),
                    {"2020-06-01 10.00.00", "2021-01-01 10.00.00", "2021-01-03 10.00.00", "2021-01-04 10.00.00"},
                    {"2020-06-01 10.00.00", "2021-01-01 10.00.00", "2021-01-04 10.00.00"}},
    // The last backup before today is 2024-06-17, before the daily border: the border moves
    // to 2024-06-14, so the last days of use keep all their backups.
    TsxThinningCase{"after a pause the last days of use keep everything",
                    cThursday,
                    {"2024-06-01 10.00.00", "2024-06-12 08.00.00", "2024-06-12 18.00.00", "2024-06-15 08.00.00",
                     "2024-06-15 18.00.00", "2024-06-17 08.00.00", "2024-06-17 18.00.00"},
                    {"2024-06-01 10.00.00", "2024-06-12 18.00.00", "2024-06-15 08.00.00", "2024-06-15 18.00.00",
                     "2024-06-17 08.00.00", "2024-06-17 18.00.00"}},
    TsxThinningCase{"entries that are no backup folders stay untouched",
                    cThursday,
                    {"!holiday", "2019-01-01 10.00.00", "2019-05-01 10.00.00", "2024-06-20 08.00.00"},
                    {"holiday", "2019-05-01 10.00.00", "2024-06-20 08.00.00"}},
    // Names that only start with a date are the user's folders, though backups of the same day
    // beside them are thinned (a comment shorter than three characters protects nothing).
    TsxThinningCase{"folders of the user that start with a date stay beside thinned backups",
                    QDate(2024, 6, 30),
                    {"2024-06-14 моя копия", "!2024-06-14 25.00.00", "2024-06-14 - ab", "2024-06-14 10.00.00",
                     "2024-06-14 12.00.00 - ab", "2024-06-14 18.00.00", "2024-06-29 10.00.00"},
                    {"2024-06-14 моя копия", "2024-06-14 25.00.00", "2024-06-14 - ab", "2024-06-14 18.00.00",
                     "2024-06-29 10.00.00"}}),
  [](const testing::TestParamInfo<TsxThinningCase>& AInfo) { return "case" + std::to_string(AInfo.index); });

TEST(BackupThinningFiles, FilesInTheRootAreNeverDeleted)
{
  sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(rootFolder(), QStringLiteral("2019-01-01 10.00.00")), "file");
  sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(rootFolder(), QStringLiteral("x.txt")), "file");
  makeFolders({"2019-02-01 10.00.00"});
  TsxBackupStorageOrganizer().OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), cThursday);
  EXPECT_EQ(remainingEntries(), lines({"2019-01-01 10.00.00", "2019-02-01 10.00.00", "x.txt"}));
}

TEST(BackupThinningFiles, ProtectionNeedsAUserComment)
{
  const TsxBackupFolderNamer namer;
  EXPECT_TRUE(TsxBackupStorageOrganizer::IsProtectedFolder(QStringLiteral("2024-03-04 09.00.00 - Моя"), namer));
  EXPECT_TRUE(TsxBackupStorageOrganizer::IsProtectedFolder(QString(), namer));
  for (const char* name : {"2024-03-04 09.00.00", "2024-03-04 09.00.00 - ab", "2024-03-04 09.00.00 - при ЗАКРЫТИИ",
                           "2024-03-04 09.00.00 - dummy", "holiday - Моя копия"})
    EXPECT_FALSE(TsxBackupStorageOrganizer::IsProtectedFolder(QString::fromUtf8(name), namer)) << name;
}

// What a backup folder of a day holds, for the thinning to tell good copies from bad ones.
enum class TsxCopyKind
{
  ckGood,     // a data file that loads, with an operation of a past year
  ckPastYear, // a data file that reads, but a past year's amount is "12abc": it does not load
  ckNewer,    // a data file of a newer major program version: this one does not load it
  ckDamaged,  // a data file of bytes that do not read
  ckZero,     // a data file of no bytes
  ckSetAside, // only a damaged file set aside under its marked name
  ckSetAsideTwin, // a copy of the very bytes set aside beside it (made of a file that failed)
  ckLeftover, // only the temporary file of a copy cut short
  ckNothing   // an empty folder
};

struct TsxDayFolder
{
  const char* Name;
  TsxCopyKind Kind;
};

struct TsxDayCase
{
  const char* Name;
  std::vector<TsxDayFolder> Folders;
  QStringList Survivors;
  const char* InUse = "";
};

// A data file holding one expense of May 2023 of the amount AFact, written by a program of
// AAppVersion.
void writeDataCopy(const QString& APath, const char* AFact, const char* AAppVersion = "1.0.0.1")
{
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("TallyraFile");
  root.append_attribute("AppVersionNumber") = AAppVersion;
  root.append_child("Header").append_child("FileFormat").append_attribute("FormatVersion") = 2020377;
  root.append_child("MoneyControlConfig");
  pugi::xml_node period =
    root.append_child("MoneyControlData").append_child("OperationsDetails").append_child("TemporalData").append_child("Period");
  period.append_attribute("Year") = 2023;
  pugi::xml_node category = period.append_child("Category");
  category.append_attribute("ID") = "{6F1C1A4E-2C3B-4D5E-8F60-718293A4B5C6}";
  pugi::xml_node operation = category.append_child("Operation");
  operation.append_attribute("OperationID") = "{0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}";
  operation.append_attribute("OperationType") = 1;
  operation.append_attribute("Month") = 5;
  operation.append_attribute("Day") = 10;
  operation.append_attribute("Fact") = AFact;
  TsxCustomDataFileLoader::SaveTo(document, APath);
}

// The one verdict on a copy, as the restore asks it: the real program's trial load.
TsxCopyVerdictFunc programVerdict()
{
  return [](const QString& AFile) {
    return sxCopyTrial::Judge(QStringLiteral(TALLYRA_PROGRAM_PATH), AFile, sxTest::HomeFolder());
  };
}

void makeDayFolder(const TsxDayFolder& AFolder)
{
  const QString folder = sxFileSystemRoutines::ConcatPath(rootFolder(), QString::fromUtf8(AFolder.Name));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString data = sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("iCurrentUserData.idt"));
  switch (AFolder.Kind) {
    case TsxCopyKind::ckGood:
      writeDataCopy(data, "1530.4");
      break;
    case TsxCopyKind::ckPastYear:
      writeDataCopy(data, "12abc");
      break;
    case TsxCopyKind::ckNewer:
      writeDataCopy(data, "1530.4", "99.0.0.0");
      break;
    case TsxCopyKind::ckDamaged:
      sxTest::WriteFile(data, "not a data file at all");
      break;
    case TsxCopyKind::ckZero:
      sxTest::WriteFile(data, QByteArray());
      break;
    case TsxCopyKind::ckSetAside:
      sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("iCurrentUserData.Corrupt.20240613.idt")),
                        "not a data file at all");
      break;
    case TsxCopyKind::ckSetAsideTwin:
      writeDataCopy(data, "1530.4");
      ASSERT_TRUE(
        QFile::copy(data, sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("iCurrentUserData.Corrupt.20240615.idt"))));
      break;
    case TsxCopyKind::ckLeftover:
      sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(folder, QStringLiteral("iCurrentUserData.~tlratemp")), "half");
      break;
    case TsxCopyKind::ckNothing:
      break;
  }
}

// Each row is a day (or a few) of backups on Thursday 2024-06-20 (daily border 2024-06-18),
// beside yesterday's good copy, thinned on its own; what stays is the day's newest copy that reads, every folder holding a
// damaged file set aside, and no empty folder but the one in use.
TEST(BackupThinningDays, KeepsACopyThatReadsAndWhatWasSetAside)
{
  using K = TsxCopyKind;
  const TsxDayCase cases[] = {
    {"a damaged copy after a good morning and a good closing copy",
     {{"2024-06-14 08.00.00", K::ckGood},
      {"2024-06-14 18.00.00 - При закрытии", K::ckGood},
      {"2024-06-14 21.00.00", K::ckDamaged}},
     {"2024-06-14 18.00.00 - При закрытии"}},
    {"an empty copy after a good one",
     {{"2024-06-14 08.00.00", K::ckGood}, {"2024-06-14 21.00.00", K::ckZero}},
     {"2024-06-14 08.00.00"}},
    {"a set-aside copy in an uncommented folder stays beside the day's good copy",
     {{"2024-06-13 08.00.00", K::ckGood},
      {"2024-06-13 09.00.00", K::ckSetAside},
      {"2024-06-13 10.00.00", K::ckDamaged}},
     {"2024-06-13 08.00.00", "2024-06-13 09.00.00"}},
    {"a set-aside copy before the yearly border stays beside the year's keeper",
     {{"2023-03-01 10.00.00", K::ckSetAside}, {"2023-05-01 10.00.00", K::ckGood}, {"2023-06-01 10.00.00", K::ckDamaged}},
     {"2023-03-01 10.00.00", "2023-05-01 10.00.00"}},
    {"only damaged copies: the newest stays",
     {{"2024-06-12 08.00.00", K::ckDamaged}, {"2024-06-12 18.00.00", K::ckDamaged}},
     {"2024-06-12 18.00.00"}},
    {"only good copies: the newest stays",
     {{"2024-06-11 08.00.00", K::ckGood}, {"2024-06-11 18.00.00", K::ckGood}},
     {"2024-06-11 18.00.00"}},
    {"empty folders go, commented or of today, but the one in use",
     {{"2024-06-20 07.00.00 - Моя копия", K::ckNothing},
      {"2024-06-20 08.00.00", K::ckNothing},
      {"2024-06-20 09.00.00", K::ckNothing}},
     {"2024-06-20 09.00.00"},
     "2024-06-20 09.00.00"},
    {"a start's own copy and what a restore left, made in the same second: both stay",
     {{"2024-06-14 08.00.00", K::ckGood}, {"2024-06-14 08.00.00 - Прерванное восстановление", K::ckGood}},
     {"2024-06-14 08.00.00", "2024-06-14 08.00.00 - Прерванное восстановление"}},
    {"a copy cut short leaves no folder, commented or not",
     {{"2024-06-19 11.00.00 - Перед восстановлением 2024-06-01 10.00.00", K::ckLeftover},
      {"2024-06-20 08.00.00", K::ckLeftover}},
     {}},
  };
  for (const TsxDayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(QDir(rootFolder()).removeRecursively());
    // Yesterday's backup: the days before are no last days of use, which keep everything.
    const TsxDayFolder yesterday{"2024-06-19 10.00.00", TsxCopyKind::ckGood};
    makeDayFolder(yesterday);
    for (const TsxDayFolder& folder : c.Folders)
      makeDayFolder(folder);
    TsxBackupStorageOrganizer(programVerdict())
      .OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), cThursday, QString::fromUtf8(c.InUse));
    EXPECT_EQ(remainingEntries(), lines(c.Survivors + QStringList{QString::fromUtf8(yesterday.Name)}));
  }
}

// Each row is a week or a month of backups on Thursday 2024-06-20 (weekly border 2024-06-10,
// monthly border 2024-05-01), thinned on its own beside a good copy of last year (the keeper of
// the years before), one of January (where the months start) and yesterday's: what stays of a
// thinned week or month is its newest copy that reads, and every folder holding a file set aside.
TEST(BackupThinningWeeksAndMonths, KeepTheNewestCopyThatReadsAndWhatWasSetAside)
{
  using K = TsxCopyKind;
  const TsxDayCase cases[] = {
    {"a week: a damaged copy after a good one",
     {{"2024-05-13 10.00.00", K::ckGood}, {"2024-05-15 10.00.00", K::ckDamaged}},
     {"2024-05-13 10.00.00"}},
    {"a week: an empty copy after two good ones",
     {{"2024-06-03 10.00.00", K::ckGood}, {"2024-06-04 10.00.00", K::ckGood}, {"2024-06-05 10.00.00", K::ckZero}},
     {"2024-06-04 10.00.00"}},
    {"a week of good copies keeps its newest",
     {{"2024-05-20 10.00.00", K::ckGood}, {"2024-05-22 10.00.00", K::ckGood}},
     {"2024-05-22 10.00.00"}},
    {"a month: a damaged copy after a good one",
     {{"2024-03-04 10.00.00", K::ckGood}, {"2024-03-20 10.00.00", K::ckDamaged}},
     {"2024-03-04 10.00.00"}},
    {"a month: an empty copy after two good ones",
     {{"2024-02-05 10.00.00", K::ckGood}, {"2024-02-12 10.00.00", K::ckGood}, {"2024-02-26 10.00.00", K::ckZero}},
     {"2024-02-12 10.00.00"}},
    {"a month of damaged copies keeps its newest",
     {{"2024-04-02 10.00.00", K::ckDamaged}, {"2024-04-22 10.00.00", K::ckDamaged}},
     {"2024-04-22 10.00.00"}},
    {"a month's good copy stays beside a set-aside copy of its week",
     {{"2024-03-04 10.00.00", K::ckGood}, {"2024-03-10 10.00.00", K::ckSetAside}, {"2024-03-20 10.00.00", K::ckDamaged}},
     {"2024-03-04 10.00.00", "2024-03-10 10.00.00"}},
  };
  const TsxDayFolder anchors[] = {
    {"2023-06-01 10.00.00", TsxCopyKind::ckGood},
    {"2024-01-10 10.00.00", TsxCopyKind::ckGood},
    {"2024-06-19 10.00.00", TsxCopyKind::ckGood},
  };
  for (const TsxDayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(QDir(rootFolder()).removeRecursively());
    QStringList survivors = c.Survivors;
    for (const TsxDayFolder& anchor : anchors) {
      makeDayFolder(anchor);
      survivors << QString::fromUtf8(anchor.Name);
    }
    for (const TsxDayFolder& folder : c.Folders)
      makeDayFolder(folder);
    TsxBackupStorageOrganizer(programVerdict()).OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), cThursday);
    EXPECT_EQ(remainingEntries(), lines(survivors));
  }
}

// The keeper of every period is a copy that loads as the program loads it: a copy whose past
// year holds an amount that does not read ("12abc") is passed over, and so are empty copies, damaged files set aside (whose folders stay all the same) and
// copies of the very bytes set aside beside them. A copy of a newer program is never deleted.
// Each row is thinned on its own on Thursday 2024-06-20 (borders: daily 2024-06-18, weekly
// 2024-06-10, monthly 2024-05-01, yearly 2024-01-01); every row starts from the same three
// good backups: last year's, January's and yesterday's.
TEST(BackupThinning, EachPeriodKeepsItsNewestCopyThatLoads)
{
  using K = TsxCopyKind;
  const TsxDayCase cases[] = {
    {"a day: a good morning copy, a good closing copy and a damaged past year at night",
     {{"2024-06-14 08.00.00", K::ckGood},
      {"2024-06-14 18.00.00 - При закрытии", K::ckGood},
      {"2024-06-14 21.00.00", K::ckPastYear}},
     {"2023-06-01 10.00.00", "2024-06-14 18.00.00 - При закрытии"}},
    {"a day: a damaged past year beside its set-aside copy, after a good copy",
     {{"2024-06-13 08.00.00", K::ckGood}, {"2024-06-13 09.00.00", K::ckSetAside}, {"2024-06-13 09.00.00", K::ckPastYear}},
     {"2023-06-01 10.00.00", "2024-06-13 08.00.00", "2024-06-13 09.00.00"}},
    {"a day: a copy of a newer program (kept: this program cannot judge it) and an empty copy after a good one",
     {{"2024-06-12 08.00.00", K::ckGood}, {"2024-06-12 12.00.00", K::ckNewer}, {"2024-06-12 18.00.00", K::ckZero}},
     {"2023-06-01 10.00.00", "2024-06-12 08.00.00", "2024-06-12 12.00.00"}},
    {"a day: the copy of a file set aside as damaged after a good copy",
     {{"2024-06-15 08.00.00", K::ckGood}, {"2024-06-15 18.00.00", K::ckSetAsideTwin}},
     {"2023-06-01 10.00.00", "2024-06-15 08.00.00", "2024-06-15 18.00.00"}},
    {"a day of damaged past years only keeps its newest",
     {{"2024-06-11 08.00.00", K::ckPastYear}, {"2024-06-11 18.00.00", K::ckPastYear}},
     {"2023-06-01 10.00.00", "2024-06-11 18.00.00"}},
    {"a week: a damaged past year after a good copy",
     {{"2024-05-13 10.00.00", K::ckGood}, {"2024-05-15 10.00.00", K::ckPastYear}},
     {"2023-06-01 10.00.00", "2024-05-13 10.00.00"}},
    {"a month: a damaged past year and an empty folder after a good copy",
     {{"2024-03-04 10.00.00", K::ckGood}, {"2024-03-20 10.00.00", K::ckPastYear}, {"2024-03-27 10.00.00", K::ckNothing}},
     {"2023-06-01 10.00.00", "2024-03-04 10.00.00"}},
    {"the years before: a damaged past year after a good closing copy",
     {{"2023-08-01 10.00.00 - При закрытии", K::ckGood}, {"2023-09-01 10.00.00", K::ckPastYear}},
     {"2023-08-01 10.00.00 - При закрытии"}},
    {"the years before: a set-aside copy stays beside the keeper",
     {{"2023-07-01 10.00.00", K::ckSetAside}, {"2023-09-01 10.00.00", K::ckPastYear}},
     {"2023-06-01 10.00.00", "2023-07-01 10.00.00"}},
  };
  for (const TsxDayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(QDir(rootFolder()).removeRecursively());
    for (const TsxDayFolder& folder : {TsxDayFolder{"2023-06-01 10.00.00", K::ckGood},
                                       TsxDayFolder{"2024-01-10 10.00.00", K::ckGood},
                                       TsxDayFolder{"2024-06-19 10.00.00", K::ckGood}})
      makeDayFolder(folder);
    for (const TsxDayFolder& folder : c.Folders)
      makeDayFolder(folder);
    TsxBackupStorageOrganizer(programVerdict()).OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), cThursday);
    EXPECT_EQ(remainingEntries(),
              lines(c.Survivors + QStringList{QStringLiteral("2024-01-10 10.00.00"), QStringLiteral("2024-06-19 10.00.00")}));
  }
}

TEST(BackupThinningDays, SetAsideNamesAreTold)
{
  for (const char* name : {"iCurrentUserData.Corrupt.20240131.idt", "iCurrentUserData.VersionMismatch.20240131.idt",
                           "tallyra.Corrupt.20240131"})
    EXPECT_TRUE(TsxBackupStorageOrganizer::IsSetAsideCopy(QString::fromUtf8(name))) << name;
  for (const char* name : {"iCurrentUserData.idt", "Corrupt.idt", "iCurrentUserData.Corrupt.2024.idt"})
    EXPECT_FALSE(TsxBackupStorageOrganizer::IsSetAsideCopy(QString::fromUtf8(name))) << name;
}

// A good copy of a past year's expense, changed at one place a load checks.
struct TsxDamageCase
{
  const char* Name;
  std::function<void(pugi::xml_node ARoot)> Damage;
  // what the program's load makes of it today, where that is pinned (the table's point is that
  // the thinning and the restore agree on whatever the load decides)
  std::optional<TsxCopyVerdict> Verdict;
};

void writeDamagedCopy(const QString& APath, const TsxDamageCase& ACase)
{
  writeDataCopy(APath, "1530.4");
  pugi::xml_document document;
  ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, APath));
  ACase.Damage(document.document_element());
  TsxCustomDataFileLoader::SaveTo(document, APath);
}

pugi::xml_node periodOf(pugi::xml_node ARoot)
{
  return ARoot.child("MoneyControlData").child("OperationsDetails").child("TemporalData").child("Period");
}

// Every copy goes through the restore's question and through the thinning of a day where it
// is the newest of two backups: the thinning keeps it over the older good copy exactly when
// the restore would take it, and keeps a newer program's copy beside the good one.
TEST(BackupThinning, TheThinningAndTheRestoreShareOneVerdictOnEveryDamage)
{
  using V = TsxCopyVerdict;
  const auto operation = [](pugi::xml_node ARoot) { return periodOf(ARoot).child("Category").child("Operation"); };
  const TsxDamageCase cases[] = {
    {"good", [](pugi::xml_node) {}, V::cvLoads},
    {"amount", [&](pugi::xml_node R) { operation(R).attribute("Fact") = "12abc"; }, V::cvDoesNotLoad},
    {"nesting: an operation inside an operation",
     [&](pugi::xml_node R) { operation(R).append_copy(operation(R)).attribute("OperationID") = "{0A1B2C3D-4E5F-4061-8273-8495A6B7C8DA}"; },
     V::cvDoesNotLoad},
    {"placement: an operation right under its period",
     [&](pugi::xml_node R) {
       periodOf(R).append_copy(operation(R)).attribute("OperationID") = "{0A1B2C3D-4E5F-4061-8273-8495A6B7C8DB}";
     },
     V::cvDoesNotLoad},
    {"stored totals: a past year's total is NaN",
     [](pugi::xml_node R) {
       pugi::xml_node total = R.child("MoneyControlData")
                                .append_child("OperationsSummary")
                                .append_child("TemporalData")
                                .append_child("Category");
       total.parent().append_attribute("ParserVersion") = "mc 1.0.0.1";
       total.append_attribute("ID") = "{6F1C1A4E-2C3B-4D5E-8F60-718293A4B5C6}";
       pugi::xml_node year = total.append_child("TotalsOfYear");
       year.append_attribute("Year") = 2022;
       year.append_attribute("FactValue") = "NaN";
       year.append_attribute("PlanValue") = "0";
     },
     std::nullopt},
    {"header: the format version is no number",
     [](pugi::xml_node R) { R.child("Header").child("FileFormat").attribute("FormatVersion") = "20x20377"; },
     std::nullopt},
    {"encoding: a comment that is no UTF-8",
     [&](pugi::xml_node R) { operation(R).append_attribute("Comment") = "\xC3\x28\xFF"; }, V::cvDoesNotLoad},
    {"a newer program", [](pugi::xml_node R) { R.attribute("AppVersionNumber") = "99.0.0.0"; }, V::cvNewerProgram},
    {"an attribute written twice: an operation's amount",
     [&](pugi::xml_node R) { operation(R).append_attribute("Fact") = operation(R).attribute("Fact").value(); },
     V::cvDoesNotLoad},
    {"an attribute written twice: the program's version, the newer last",
     [](pugi::xml_node R) { R.append_attribute("AppVersionNumber") = "99.0.0.0"; }, V::cvDoesNotLoad},
  };
  const TsxCopyVerdictFunc verdict = programVerdict();
  for (const TsxDamageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(QDir(rootFolder()).removeRecursively());
    for (const TsxDayFolder& folder :
         {TsxDayFolder{"2024-06-14 08.00.00", TsxCopyKind::ckGood}, TsxDayFolder{"2024-06-19 10.00.00", TsxCopyKind::ckGood}})
      makeDayFolder(folder);
    const QString copy = sxFileSystemRoutines::ConcatPath(rootFolder(), QStringLiteral("2024-06-14 18.00.00/iCurrentUserData.idt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    writeDamagedCopy(copy, c);

    // the restore's question, asked before the copy replaces anything
    const TsxCopyVerdict restore = verdict(copy);
    EXPECT_NE(restore, TsxCopyVerdict::cvNoVerdict);
    if (c.Verdict) {
      EXPECT_EQ(restore, *c.Verdict);
    }

    QStringList asked;
    TsxBackupStorageOrganizer([&](const QString& AFile) {
      asked << QFileInfo(AFile).dir().dirName();
      return verdict(AFile);
    }).OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), cThursday);
    EXPECT_TRUE(asked.contains(QStringLiteral("2024-06-14 18.00.00"))) << "the thinning did not ask";
    QStringList survivors{QStringLiteral("2024-06-19 10.00.00")};
    if (restore != TsxCopyVerdict::cvDoesNotLoad)
      survivors << QStringLiteral("2024-06-14 18.00.00");
    if (restore != TsxCopyVerdict::cvLoads)
      survivors << QStringLiteral("2024-06-14 08.00.00");
    EXPECT_EQ(remainingEntries(), lines(survivors));
  }
}

// The starts of the program as the backup service runs them: each thinning wants the verdicts
// it does not know; they are tried (each copy answers AVerdictOf its folder), and the thinning
// runs again, until it wants none. Answers the folders tried, in order.
QStringList triedUntilSettled(const QDate& AToday,
                              const std::function<TsxCopyVerdict(const QString& AFolder)>& AVerdictOf)
{
  std::map<QString, TsxCopyVerdict> known;
  QStringList tried;
  for (int round = 0; round < 100; ++round) {
    QStringList wanted;
    TsxBackupStorageOrganizer([&](const QString& AFile) {
      const QString folder = QFileInfo(AFile).dir().dirName();
      if (const auto it = known.find(folder); it != known.end())
        return it->second;
      if (!wanted.contains(folder))
        wanted << folder;
      return TsxCopyVerdict::cvNoVerdict;
    }).OrganizeTemporalStorage(rootFolder(), TsxBackupFolderNamer(), AToday);
    if (wanted.isEmpty())
      break;
    for (const QString& folder : std::as_const(wanted)) {
      known[folder] = AVerdictOf(folder);
      tried << folder;
    }
  }
  return tried;
}

// A copy is tried only when its verdict decides what is kept: never one that a longer period's
// keeper deletes anyway, never where the one other backup is the user's (which stays whatever
// is kept beside it).
TEST(BackupThinning, TriesOnlyCopiesWhoseVerdictDecidesWhatIsKept)
{
  const auto threeADay = [](int AFirstDay) {
    QStringList folders;
    for (int day = AFirstDay; day < AFirstDay + 10; ++day)
      for (const char* hour : {"08", "13", "18"})
        folders << QStringLiteral("2024-06-%1 %2.00.00").arg(day, 2, 10, QLatin1Char('0')).arg(QLatin1String(hour));
    return folders;
  };
  QStringList monthsWithTheUsersCopy;
  for (int month = 1; month <= 6; ++month)
    monthsWithTheUsersCopy << QStringLiteral("2024-%1-15 10.00.00").arg(month, 2, 10, QLatin1Char('0'))
                           << QStringLiteral("2024-%1-15 10.00.00 - Перед заменой валюты").arg(month, 2, 10, QLatin1Char('0'));
  const struct
  {
    const char* Name;
    QDate Today;
    QStringList Folders;
    QStringList Damaged; // the copies that do not load; every other one loads
    int MostTrials;
  } cases[] = {
    {"thirty copies, three a day over the last ten days: each day's newest", QDate(2024, 6, 20), threeADay(10), {}, 8},
    {"thirty copies, three a day over ten days two weeks ago: each week's newest", QDate(2024, 6, 27), threeADay(6), {},
     2},
    {"the same, a week's newest damaged", QDate(2024, 6, 27), threeADay(6), {QStringLiteral("2024-06-15 18.00.00")}, 3},
    {"six months, each with a copy of the user's beside a plain one", QDate(2024, 7, 20), monthsWithTheUsersCopy, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(QDir(rootFolder()).removeRecursively());
    makeFolders(c.Folders);
    const QStringList tried = triedUntilSettled(
      c.Today, [&](const QString& AFolder) {
        return c.Damaged.contains(AFolder) ? TsxCopyVerdict::cvDoesNotLoad : TsxCopyVerdict::cvLoads;
      });
    const QStringList left = QDir(rootFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : tried) {
      if (!c.Damaged.contains(folder)) {
        EXPECT_TRUE(left.contains(folder)) << folder.toStdString() << " was tried, then deleted";
      }
    }
    EXPECT_LE(tried.size(), c.MostTrials) << lines(tried);
    // Settled: the next start tries nothing more.
    EXPECT_EQ(triedUntilSettled(c.Today, [](const QString&) { return TsxCopyVerdict::cvLoads; }).size(), 0)
      << "a start after the verdicts are in";
  }
}

} // namespace

// A backup folder's leftover is a name the program's own copy makes, of a data file or the log,
// and nothing of the same shape that another program or the user made.
TEST(BackupThinningLeftovers, AreTheProgramsOwnTemporaryNamesOnly)
{
  const QString log = QFileInfo(TsxErrorLogger::LogFileName()).fileName();
  const struct
  {
    QString Name;
    bool Leftover;
  } cases[] = {
    {QStringLiteral("iCurrentUserData.~tlratemp"), true},
    {sxPlatformFiles::TemporaryCopyName(QStringLiteral("iCurrentUserData.idt"), QStringLiteral("Ab12C")), true},
    {sxPlatformFiles::TemporaryCopyName(log, QStringLiteral("x9Y8z")), true},
    {sxPlatformFiles::TemporaryCopyName(QStringLiteral("notes.txt"), QStringLiteral("Ab12C")), false},
    {QStringLiteral(".iCurrentUserData.idt.Ab12Cd"), false},
    {QStringLiteral(".iCurrentUserData.idt.backup"), false},
    {QStringLiteral(".iCurrentUserData.idt.~Ab12"), false},
    {QStringLiteral(".iCurrentUserData.idt.~Ab12C6"), false},
    {QStringLiteral("iCurrentUserData.idt"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TsxBackupStorageOrganizer::IsLeftoverCopy(c.Name), c.Leftover) << c.Name.toStdString();
}
