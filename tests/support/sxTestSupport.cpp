/*
 * Implements the shared test helpers: a fixed clock moment, dates, clipboard-style rows, GUID
 * text, file reading and writing, a message-box presenter that records boxes and answers from a
 * queue, and a kill-test driver. KillChildMidStep re-runs this same executable as a child with one
 * extra environment variable and a gtest filter. It reads the child's standard output until a
 * marker appears, waits by round parity, then kills the child with SIGKILL and reaps it.
 * InstallRecordingMessageBox puts a fresh recorder in place for one test and hands it back, so the
 * test can script answers and read the boxes.
 */
#include "sxTestSupport.h"

#include "core/sxDateRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace sxTest {

QDateTime PinnedNow()
{
  // Built with a date and a time and no zone, so this is local time: the pinned clock reads noon
  // in whatever zone the tests run.
  return QDateTime(QDate(2024, 6, 20), QTime(12, 0, 0));
}

TDateTime Date(int AYear, int AMonth, int ADay)
{
  // Seeded with 0, the value the header promises for a day the calendar lacks, such as Date(2023,
  // 2, 30); the bool TryEncodeDate returns is not checked.
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

QString Line(const QStringList& AFields)
{
  QString s;
  // Every field is followed by a tab and a backspace, the last one included: Line({"a", "b"})
  // gives "a\t\bb\t\b", and an empty list gives an empty string.
  for (const QString& f : AFields)
    s += f + QStringLiteral("\t\b");
  return s;
}

QString Guid(const QUuid& AID)
{
  // QUuid writes its braced form in lower case; toUpper turns the hex digits into capitals and
  // leaves the braces and dashes as they are.
  return AID.toString(QUuid::WithBraces).toUpper();
}

QString HomeFolder()
{
  return qEnvironmentVariable("HOME");
}

QByteArray ReadFile(const QString& APath)
{
  QFile file(APath);
  // A file that is missing or cannot be opened gives an empty array, which a caller cannot tell
  // apart from an empty file.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

void WriteFile(const QString& APath, const QByteArray& ABytes)
{
  // Missing parent folders are made first; a failed open writes nothing and reports nothing, so a
  // failure shows up only when the file is read back.
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile file(APath);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(ABytes);
}

int TsxRecordingMessageBox::Show(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  // Each call is recorded before it is answered, so Boxes also lists the boxes that got the
  // default answer.
  Boxes.push_back({AText, ACaption, AFlags});
  // With the script used up, sxMessageBox gives its default answer for these flags; otherwise the
  // front answer is taken and removed, so answers go out in the order they were pushed.
  if (Answers.empty())
    return sxMessageBox::DefaultAnswer(AFlags);
  const int answer = Answers.front();
  Answers.erase(Answers.begin());
  return answer;
}

std::shared_ptr<TsxRecordingMessageBox> InstallRecordingMessageBox()
{
  auto presenter = std::make_shared<TsxRecordingMessageBox>();
  sxMessageBox::SetPresenter(presenter);
  return presenter;
}

} // namespace sxTest

bool sxTest::KillChildMidStep(const QString& AChildTest, const char* AVariable, const QString& AValue,
                              const QByteArray& AMarker, const QString& ATempFile, int ARound, std::mt19937& ARandom,
                              int AMaxDelayMs)
{
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(AVariable), AValue);
  // A parent run as one shard of several would make the child run its own share of the one
  // test it names: nothing, mostly.
  env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
  env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + AChildTest});
  if (!child.waitForStarted(10000)) {
    ADD_FAILURE() << "round " << ARound << ": the child did not start";
    return false;
  }
  QByteArray output;
  // Output piles up across reads because the marker can arrive split over two chunks; each wait
  // allows 30 seconds of silence before the round fails.
  while (!output.contains(AMarker)) {
    if (!child.waitForReadyRead(30000)) {
      ADD_FAILURE() << "round " << ARound << ": the child never reached its step";
      child.kill();
      child.waitForFinished(10000);
      return false;
    }
    output += child.readAllStandardOutput();
  }
  // Even rounds spin until ATempFile exists, capped at 5 seconds; when it never appears, the kill
  // still follows once the cap is reached.
  if (ARound % 2 == 0) {
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(ATempFile) && waited.elapsed() < 5000) {
    }
  } else {
    // Draws from the caller's generator, so a generator seeded the same way repeats the same
    // delays.
    std::uniform_int_distribution<int> delay(0, AMaxDelayMs);
    QThread::msleep(static_cast<unsigned long>(delay(ARandom)));
  }
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  // Reaps the killed child; one that does not end within 10 seconds fails the round.
  if (!child.waitForFinished(10000)) {
    ADD_FAILURE() << "round " << ARound << ": the killed child did not end";
    return false;
  }
  return true;
}
