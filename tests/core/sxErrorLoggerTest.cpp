/*
 * Checks the application log: where it lives, and its tab-separated line of a day.month.year time,
 * a class and a message ending in CRLF. It also covers the start and shutdown lines from
 * sxNotificator, the colon time separator under any locale, and whole lines from concurrent
 * writers. Finally, a log that cannot be written is reported through LogFailure instead of
 * raising.
 */
#include "core/sxErrorLogger.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QString logText()
{
  // Reads the whole log as UTF-8, so Cyrillic messages compare as text.
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

} // namespace

TEST(ErrorLogger, LogLivesInTheDataFolder)
{
  EXPECT_EQ(TsxErrorLogger::LogFileName(), sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles/AppLog.txt"));
}

TEST(ErrorLogger, ErrorLineFormWithCyrillicAndMissingFolderCreated)
{
  // The log must not exist yet, so this also checks that the first write creates the missing
  // folder.
  ASSERT_FALSE(QFile::exists(TsxErrorLogger::LogFileName()));
  sxClock::SetFixed(QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9)));
  TsxErrorLogger::LogError(QStringLiteral("EsxException"), QStringLiteral("Ошибка чтения"));
  EXPECT_EQ(logText(), QStringLiteral("05.01.2024 07:08:09\tEsxException\tОшибка чтения\r\n"));
}

TEST(ErrorLogger, StartFollowsExactlyOneEmptyLineAndShutdownHasAnEmptyMessage)
{
  sxNotificator::LogAppStarted();
  sxNotificator::LogAppClosed();
  // A start line is preceded by one empty line, and the empty shutdown message still leaves its
  // tab before the line end.
  EXPECT_EQ(logText(), QStringLiteral("\r\n"
                                      "20.06.2024 12:00:00\tSTART\t\r\n"
                                      "20.06.2024 12:00:00\tSHUTDOWN\t\r\n"));
}

TEST(ErrorLogger, TimeSeparatorIsAColonWhateverTheLocale)
{
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland)); // uses "." in times
  sxNotificator::LogEvent(QStringLiteral("X"));
  // The default locale is put back before the check, so a failing expectation cannot leave Finnish
  // for later tests.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_TRUE(logText().startsWith(QStringLiteral("20.06.2024 12:00:00\tX\t")));
}

TEST(ErrorLoggerConcurrency, EightThreadsWriteWholeLines)
{
  constexpr int threads = 8;
  constexpr int lines = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < lines; ++i)
        TsxErrorLogger::LogError(QStringLiteral("Worker%1").arg(t), QStringLiteral("строка %1").arg(i));
    });
  for (auto& w : workers)
    w.join();

  const QStringList all = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // 8 threads of 200 lines give 1600 lines after splitting on CRLF. Three tab fields in each line
  // show that no write was cut into by another thread.
  ASSERT_EQ(all.size(), threads * lines);
  for (const QString& line : all) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    EXPECT_TRUE(fields[1].startsWith(QStringLiteral("Worker")));
    EXPECT_TRUE(fields[2].startsWith(QStringLiteral("строка ")));
  }
}

// A log that cannot be written (here its folder is a file; a full disk or a read-only file
// system fail the same way, also for root) never stops the caller: the line goes to stderr
// and the failure is there to be told, until a line reaches the log again.
TEST(ErrorLogger, AnUnwritableLogNeverStopsTheCallerAndIsToldUntilItWorksAgain)
{
  const QString folder = QFileInfo(TsxErrorLogger::LogFileName()).absolutePath();
  QDir(folder).removeRecursively();
  QDir().mkpath(QFileInfo(folder).absolutePath());
  sxTest::WriteFile(folder, "a file where the folder should be");
  EXPECT_NO_THROW(sxNotificator::LogAppStarted());
  EXPECT_NO_THROW(sxNotificator::LogEvent(QStringLiteral("Backup")));
  EXPECT_NO_THROW(sxNotificator::LogAppClosed());
  EXPECT_TRUE(sxNotificator::LogFailure().contains(TsxErrorLogger::LogFileName())) << qPrintable(sxNotificator::LogFailure());

  // Removing the file lets the folder be made again, and one successful line clears the stored
  // failure.
  QFile::remove(folder);
  sxNotificator::LogEvent(QStringLiteral("again"));
  EXPECT_TRUE(sxNotificator::LogFailure().isEmpty());
  EXPECT_TRUE(logText().contains(QStringLiteral("\tagain\t")));
}
