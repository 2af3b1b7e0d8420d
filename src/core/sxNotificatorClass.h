#pragma once
// The one way to report: log a failure and raise it, log a caught exception and let it
// travel on, write event lines, or end the process on a fatal error.

#include "core/sxExceptions.h"

#include <QString>
#include <exception>

class sxNotificator
{
public:
  // Creates EsxException with the message, logs it and raises it.
  [[noreturn]] static void Error(const QString& AMsg);
  // Creates an exception of the given class, logs and raises it; a fatal class ends the process.
  [[noreturn]] static void Error(EsxExceptionClass AClass, const QString& AMsg);
  template <typename E>
  [[noreturn]] static void Error(const QString& AMsg)
  {
    Error(sxExceptionClass<E>(), AMsg);
  }
  // Identical to Error(AMsg).
  [[noreturn]] static void Warn(const QString& AMsg);
  // Logs, shows the box "Фатальная ошибка", logs "FATAL ERROR" and ends the process.
  [[noreturn]] static void FatalError(const QString& AMsg);

  // Logs a caught exception (with AMsg when given), makes AMsg its message and raises it
  // again with its own type; a fatal exception takes the fatal path.
  [[noreturn]] static void ReRaise(const EsxException& E, const QString& AMsg = QString());
  // The same for the exception being handled (call inside a catch block). Exceptions that
  // are not the system's own keep their message and are rethrown as they are.
  [[noreturn]] static void ReRaiseCurrent(const QString& AMsg = QString());

  // Event lines. A log that cannot be written (a full disk, a folder that cannot be
  // written) never stops the caller: the line goes to stderr and the failure is kept for
  // LogFailure.
  static void LogEvent(const QString& AEventName);
  static void LogAppStarted();
  static void LogAppClosed();
  // The log file and why the last line could not be written to it; empty when the last
  // line reached it.
  static QString LogFailure();

  // Raises EOSError for the calling thread's last system error (errno), logging the event
  // "RaiseLastOSError: " with its message on the way out.
  [[noreturn]] static void RaiseLastOSError();
  // The same without letting the error out: two event lines result.
  static void LogLastOSError();

  // Logs the caller and tells the user that the function is not there yet.
  static void FeautureUnderConstruction(const QString& ACaller);
  static void OutputDebugStr(const QString&) {}

  // Logs the exception as an error line, never raising: a log that cannot be written
  // sends the line to stderr instead. Used by steps that must not stop the others.
  static void LogException(const std::exception& E, const QString& APrefix = QString());
  // The same for the exception being handled, whatever its type; only inside a catch block
  // (destructors and teardown steps that must go on log what they caught this way).
  static void LogCurrentException(const QString& APrefix) noexcept;

  // The exit code of the fatal path.
  static constexpr int FatalExitCode = 1;

private:
  [[noreturn]] static void Raise(const EsxException& E, const QString& AMsg);
  [[noreturn]] static void FatalPath(const EsxException& E);
  static void SafeLogError(const QString& AClass, const QString& AMsg);
  static void SafeLogEvent(const QString& AEvent, bool AStartOnNewLine = false);
  // Keeps the failure of the log being handled.
  static void NoteLogFailure() noexcept;
};

// A bracket around work whose failures go to the notificator's re-raise. Brackets nest (one
// grid operation calls another that has a bracket of its own): only the outermost bracket
// logs and re-raises; an inner one lets the exception travel on without a log line, so one
// failure is logged once however many brackets it passes. An inner bracket given a message
// still raises the exception with that message (without logging), so the outermost one
// logs the message the failure carries by then.
//
// The bracket object lives exactly as long as the try block; the catch block asks whether
// a bracket around it is still open:
//
//   try {
//     const TsxReRaiseBracket bracket;
//     ...
//   } catch (const EsxException& E) {
//     TsxReRaiseBracket::ReRaise(E);
//   }
class TsxReRaiseBracket
{
public:
  TsxReRaiseBracket() noexcept;
  ~TsxReRaiseBracket();
  TsxReRaiseBracket(const TsxReRaiseBracket&) = delete;
  TsxReRaiseBracket& operator=(const TsxReRaiseBracket&) = delete;

  // Brackets open on this thread.
  static int Open();
  // Call inside the catch block of a bracket's work. With no bracket open around it, this
  // is sxNotificator::ReRaise; otherwise E is raised again, with AMsg when given, and left
  // to the outer bracket to log. A fatal exception takes the fatal path at once.
  [[noreturn]] static void ReRaise(const EsxException& E, const QString& AMsg = QString());
  // The same for the exception being handled, whatever its type: sxNotificator::ReRaiseCurrent
  // when no bracket is open around it; otherwise an exception that is not the system's own
  // is rethrown as it is.
  [[noreturn]] static void ReRaiseCurrent(const QString& AMsg = QString());
};

// A state that cannot happen in interface code (a row asked to join a second grid, a hook
// called without its object): when ACondition is false, AWhere is written to the log as an
// error line and the answer is false, so that the caller returns instead of ending the
// user's session. The data layer raises instead.
//
//   if (!sxSoftCheck(ARow != nullptr, "TsxCustomGrid::AddRow: no row"))
//     return -1;
void sxSoftCheckFailed(const char* AWhere) noexcept;
inline bool sxSoftCheck(bool ACondition, const char* AWhere) noexcept
{
  if (!ACondition)
    sxSoftCheckFailed(AWhere);
  return ACondition;
}
