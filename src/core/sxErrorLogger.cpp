/*
 * Appends log entries as UTF-8 lines to AppLog.txt in the log folder. LogError and LogEvent reach
 * WriteLine through the singleton, which builds the tab-separated line with FormatLine and passes
 * its bytes to Append. Append holds the recursive file lock, creates the folder and opens the file
 * for appending. It takes an exclusive flock and writes until every byte is out. A failure
 * surfaces as EOSError carrying the system's error text.
 */
#include "core/sxErrorLogger.h"

#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "platform/sxClock.h"
#include "platform/sxErrorTexts.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString cLogFileName = QStringLiteral("AppLog.txt");
// CR LF ends every line and also forms the empty separator line, on any platform.
const QByteArray cLineBreak = QByteArrayLiteral("\r\n");
} // namespace

QString TsxErrorLogger::LogFileName()
{
  return sxFolders::AppLogFolder() + cLogFileName;
}

void TsxErrorLogger::LogError(const QString& AErrorClass, const QString& AMsg)
{
  Instance().WriteLine(AErrorClass, AMsg, false);
}

void TsxErrorLogger::LogEvent(const QString& AEventName, bool AStartOnNewLine)
{
  Instance().WriteLine(AEventName, QString(), AStartOnNewLine);
}

QString TsxErrorLogger::FormatLine(const QString& AField2, const QString& AField3)
{
  // The time separator is always ":", whatever the locale.
  const QString moment = sxClock::Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  return moment + QLatin1Char('\t') + AField2 + QLatin1Char('\t') + AField3;
}

void TsxErrorLogger::WriteLine(const QString& AField2, const QString& AField3, bool AStartOnNewLine)
{
  try {
    // If the separator or the entry fails, the catch writes the entry line once more. If the
    // separator had already gone out, the log then shows the blank line with no partial entry
    // after it.
    if (AStartOnNewLine)
      Append(cLineBreak);
    Append(FormatLine(AField2, AField3).toUtf8() + cLineBreak);
  } catch (const EsxException&) {
    // One more attempt, without the empty line; a second failure reaches the caller.
    Append(FormatLine(AField2, AField3).toUtf8() + cLineBreak);
  }
}

void TsxErrorLogger::Append(const QByteArray& ABytes)
{
  std::lock_guard guard(FFileLock);
  const QString path = LogFileName();
  sxFileSystemRoutines::ForceDirectories(QFileInfo(path).absolutePath());

  const QByteArray nativePath = QFile::encodeName(path);
  const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EOSError(
      QStringLiteral("Не удалось открыть журнал \"%1\": %2").arg(path, sxErrorTexts::SystemErrorText(errno)));
  // Other processes that honour advisory locks do not write in the middle of a line.
  ::flock(fd, LOCK_EX);
  qsizetype written = 0;
  int error = 0;
  // A short write continues from the first unwritten byte, and EINTR repeats the call. Any other
  // error stops the loop, and its code is kept for the throw that follows the unlock and close.
  while (written < ABytes.size()) {
    const ssize_t n = ::write(fd, ABytes.constData() + written, static_cast<size_t>(ABytes.size() - written));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      error = errno;
      break;
    }
    written += n;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (error != 0)
    throw EOSError(
      QStringLiteral("Не удалось записать журнал \"%1\": %2").arg(path, sxErrorTexts::SystemErrorText(error)));
}
