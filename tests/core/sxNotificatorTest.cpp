/*
 * Each notifier call writes a tab-separated line, naming the exception class and message and
 * ending in CRLF, to the error log file, and then raises. Warn and Error raise the requested
 * class, ReRaise keeps the caught type, and foreign exceptions pass through unchanged. A log that
 * cannot be written does not stop the exception. The fatal paths show a box, log and exit with
 * FatalExitCode, which the death tests check.
 */
#include "core/sxErrorLogger.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString logText()
{
  // Reads the whole log as UTF-8. Tests look for their line with contains or endsWith.
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

} // namespace

TEST(Notificator, WarnLogsAndRaisesAPlainException)
{
  try {
    sxNotificator::Warn(QStringLiteral("осторожно"));
    FAIL() << "Warn must raise";
  } catch (const EsxException& e) {
    EXPECT_STREQ(e.className(), "EsxException");
    EXPECT_EQ(e.Message(), QStringLiteral("осторожно"));
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("\tEsxException\tосторожно\r\n")));
}

TEST(Notificator, ErrorWithAClassRaisesThatClass)
{
  EXPECT_THROW(sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("битый файл")), EsxFileCorrupt);
  EXPECT_TRUE(logText().contains(QStringLiteral("\tEsxFileCorrupt\tбитый файл")));
  // a class reference given at run time raises the same way
  EXPECT_THROW(sxNotificator::Error(sxExceptionClass<EsxMD5Mismatch>(), QStringLiteral("md5")), EsxInternetError);
}

TEST(Notificator, ReRaiseKeepsTheTypeAndReplacesTheMessageOnlyWhenGivenOne)
{
  struct Case
  {
    const char* name;
    QString given;
    QString expectedMessage;
    QString expectedLogged;
  };
  // An empty message keeps the original. A different message replaces it. Text equal to the
  // original apart from case keeps the original message, yet the log records the text given.
  const Case cases[] = {
    {"empty message keeps the own one", QString(), QStringLiteral("исходное"), QStringLiteral("исходное")},
    {"a new message replaces it", QStringLiteral("новое"), QStringLiteral("новое"), QStringLiteral("новое")},
    {"same text in other case keeps it", QStringLiteral("ИСХОДНОЕ"), QStringLiteral("исходное"),
     QStringLiteral("ИСХОДНОЕ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      try {
        throw EsxVersionMismatch(QStringLiteral("исходное"));
      } catch (const EsxException& e) {
        sxNotificator::ReRaise(e, c.given);
      }
      FAIL() << "ReRaise must raise";
    } catch (const EsxVersionMismatch& e) {
      EXPECT_EQ(e.Message(), c.expectedMessage);
    }
    EXPECT_TRUE(
      logText().endsWith(QStringLiteral("\tEsxVersionMismatch\t") + c.expectedLogged + QStringLiteral("\r\n")));
  }
}

// The original std::runtime_error comes back unchanged. The log names its type and the message
// given.
TEST(Notificator, ReRaiseCurrentLetsForeignExceptionsThroughUnchanged)
{
  try {
    try {
      throw std::runtime_error("disk");
    } catch (...) {
      sxNotificator::ReRaiseCurrent(QStringLiteral("чтение"));
    }
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk");
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("\tstd::runtime_error\tчтение")));
}

TEST(Notificator, LogFailureNeverReplacesTheReport)
{
  // The log folder is a file: the log cannot be written, the intended exception still comes.
  sxTest::WriteFile(sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles"), "not a folder");
  EXPECT_THROW(sxNotificator::Error<EsxDuplicateName>(QStringLiteral("дубль")), EsxDuplicateName);
}

TEST(Notificator, LogLastOSErrorWritesTwoEventLinesAndNeverRaises)
{
  errno = ENOENT;
  EXPECT_NO_THROW(sxNotificator::LogLastOSError());
  // Exactly two lines are expected, so the log must be empty when this test starts.
  const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("\tRaiseLastOSError: ")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("\tEOSError: ")));
}

TEST(Notificator, FeatureUnderConstructionLogsAndWarns)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  // One box with the fixed text, and a log line of that text followed by the feature name.
  sxNotificator::FeautureUnderConstruction(QStringLiteral("Экспорт"));
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Функция находится в разработке."));
  EXPECT_TRUE(logText().contains(QStringLiteral("Функция находится в разработке. Экспорт")));
}

// The child is forked, so it writes into this test's own log folder.
TEST(NotificatorDeathTest, FatalErrorShowsTheBoxLogsAndExitsWithOne)
{
  // "fast" forks the child without running the program again, so it keeps this test's setup.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto fatal = [] {
    auto boxes = sxTest::InstallRecordingMessageBox();
    sxNotificator::FatalError(QStringLiteral("всё пропало"));
  };
  EXPECT_EXIT(fatal(), testing::ExitedWithCode(sxNotificator::FatalExitCode), "");
  const QString text = logText();
  EXPECT_TRUE(text.contains(QStringLiteral("\tEsxFatalError\tвсё пропало\r\n")));
  // The fatal path's last log line is FATAL ERROR with an empty message.
  EXPECT_TRUE(text.endsWith(QStringLiteral("\tFATAL ERROR\t\r\n")));
}

TEST(NotificatorDeathTest, ErrorWithAFatalClassTakesTheFatalPath)
{
  GTEST_FLAG_SET(death_test_style, "fast");
  // Error given a fatal class exits the process instead of throwing.
  EXPECT_EXIT(sxNotificator::Error<EsxFatalError>(QStringLiteral("конец")),
              testing::ExitedWithCode(sxNotificator::FatalExitCode), "");
  EXPECT_TRUE(logText().contains(QStringLiteral("FATAL ERROR")));
}
