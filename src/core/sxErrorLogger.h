#pragma once
// The text log "AppLog.txt" in the log folder. One line per entry:
//   dd.mm.yyyy hh:nn:ss <TAB> class or event name <TAB> message <CR LF>
// Any thread may log; writes are serialised and each line is on disk when the call returns.

#include "core/sxIThreadSafe.h"
#include "core/sxSingleton.h"

#include <QString>
#include <mutex>

class TsxErrorLogger : public TsxSingleton<TsxErrorLogger>, public IsxThreadSafe
{
public:
  static QString LogFileName();
  // Writes an error line: the exception's class name and its message.
  static void LogError(const QString& AErrorClass, const QString& AMsg);
  // Writes an event line, after an empty line when AStartOnNewLine.
  static void LogEvent(const QString& AEventName, bool AStartOnNewLine = false);

  // The line as it is written (without CR LF), for the given moment.
  static QString FormatLine(const QString& AField2, const QString& AField3);

  void LockItems() override { FLockItems.lock(); }
  void UnLockItems() override { FLockItems.unlock(); }
  void LockData() override { FFileLock.lock(); }
  void UnLockData() override { FFileLock.unlock(); }

private:
  friend class TsxSingleton<TsxErrorLogger>;
  TsxErrorLogger() = default;

  void WriteLine(const QString& AField2, const QString& AField3, bool AStartOnNewLine);
  void Append(const QByteArray& ABytes);

  // serialises every write of the log file
  std::recursive_mutex FFileLock;
  // handed out through IsxThreadSafe only
  std::recursive_mutex FLockItems;
};
