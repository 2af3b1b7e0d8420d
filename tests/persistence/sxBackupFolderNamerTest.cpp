/*
 * Checks the backup folder namer in both directions. It formats a moment as a folder name for a
 * backup made now, for a daily backup or for a corrupt-file copy, and it picks the postfix for
 * each corruption reason. It also parses folder names back into TDateTime values, giving 0 for any
 * name it does not accept.
 */
#include "persistence/sxBackupFolderNamer.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Builds a TDateTime as whole days since 1899-12-30 plus the fraction of the day. For example,
// 14:03:59 is 50639 seconds and adds 50639 / 86400 ≈ 0.58610 to the day count.
TDateTime moment(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0)
{
  return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(AYear, AMonth, ADay))) +
         (AHour * 3600 + AMinute * 60 + ASecond) / 86400.0;
}

} // namespace

TEST(BackupFolderNamer, NamesFolderFromDates)
{
  const TsxBackupFolderNamer namer;
  EXPECT_EQ(namer.BackupDateToNowBackupFolder(), QStringLiteral("2024-06-20 12.00.00")); // the pinned clock
  EXPECT_EQ(namer.BackupDateToDailyBackupFolder(moment(2023, 5, 7, 23, 59, 59)), QStringLiteral("2023-05-07"));
  // The corrupt-file name keeps only the digits of the date, with no separators. Both it and the
  // daily name drop the time of day.
  EXPECT_EQ(namer.CorruptDateToBackupFolder(moment(2023, 5, 17, 14, 3, 59)), QStringLiteral("20230517"));
  EXPECT_EQ(TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason::crptVersionMismatch),
            QStringLiteral("VersionMismatch"));
  EXPECT_EQ(TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason::crptBroken), QStringLiteral("Corrupt"));
  // A broken file and an unknown reason share one postfix; only a version mismatch gets a postfix
  // of its own.
  EXPECT_EQ(TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason::crptUnknown), QStringLiteral("Corrupt"));
}

TEST(BackupFolderNamer, ReadsDatesBackFromFolderNames)
{
  const TsxBackupFolderNamer namer;
  // Accepted names are a date and time, optionally followed by " - " and any comment; a day; a
  // month, read as its first day; and a year, read as January 1. Anything else reads as 0,
  // including trailing words without the dash, an impossible date or time, and digits glued
  // together.
  const struct
  {
    const char* name;
    QString folder;
    TDateTime expected;
  } cases[] = {
    {"backup made now", QStringLiteral("2023-05-17 14.03.59"), moment(2023, 5, 17, 14, 3, 59)},
    {"with a comment", QStringLiteral("2023-05-17 14.03.59 - При закрытии"), moment(2023, 5, 17, 14, 3, 59)},
    {"daily", QStringLiteral("2023-05-17"), moment(2023, 5, 17)},
    {"monthly", QStringLiteral("2023-05"), moment(2023, 5, 1)},
    {"yearly", QStringLiteral("2023"), moment(2023, 1, 1)},
    {"not a date", QStringLiteral("holiday"), 0},
    {"empty", QString(), 0},
    {"impossible day", QStringLiteral("2023-02-30"), 0},
    {"digits glued to the year", QStringLiteral("20230517"), 0},
    {"a day and words of the user", QStringLiteral("2023-05-17 моя копия"), 0},
    {"a day and an impossible time", QStringLiteral("2023-05-17 25.00.00"), 0},
    {"a day and a comment without a time", QStringLiteral("2023-05-17 - ab"), 0},
    {"a month and more", QStringLiteral("2023-05 отпуск"), 0},
    {"a short comment", QStringLiteral("2023-05-17 14.03.59 - ab"), moment(2023, 5, 17, 14, 3, 59)},
    {"a time and words without the dash", QStringLiteral("2023-05-17 14.03.59 копия"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared with a tolerance because the time of day is a floating-point fraction.
    EXPECT_NEAR(namer.BackupFolderNameToDateTime(c.folder), c.expected, 1e-9);
  }
  // A name it made reads back as the same moment.
  EXPECT_NEAR(namer.BackupFolderNameToDateTime(namer.BackupDateToNowBackupFolder()), moment(2024, 6, 20, 12), 1e-9);
}
