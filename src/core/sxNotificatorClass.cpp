/*
 * Carries out every report through two private writers. Each writer sends a line to the error log
 * and, if the log throws, keeps the failure under a mutex for LogFailure and writes the line to
 * stderr instead; the next line that reaches the log clears it. Raise logs, clones the exception
 * so it keeps its type, swaps in a new message when one is given, and throws the clone again, or
 * ends the process for a fatal one. Per-thread bracket counts let only the outermost bracket log,
 * and soft checks log without raising.
 */
#include "core/sxNotificatorClass.h"

#include "core/sxErrorLogger.h"
#include "core/sxOwned.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxMessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

namespace {

// Caption of the message box shown on the fatal path.
const QString cFatalCaption = QStringLiteral("Фатальная ошибка");

// Flushes at once so the line is not left in a buffer if the process ends soon after.
void toStderr(const QString& ALine)
{
  std::fprintf(stderr, "%s\n", ALine.toUtf8().constData());
  std::fflush(stderr);
}

// Function-local statics exist from their first call, so they are ready even when a report comes
// during static initialisation.
std::mutex& logFailureLock()
{
  static std::mutex lock;
  return lock;
}

QString& logFailureText()
{
  static QString text;
  return text;
}

// Lets logWritten skip the lock on the common path where no failure is pending.
std::atomic<bool> gLogFailed{false};

// A line reached the log: a failure noted before is over.
void logWritten()
{
  if (!gLogFailed.load())
    return;
  const std::lock_guard guard(logFailureLock());
  logFailureText().clear();
  gLogFailed.store(false);
}

} // namespace

// Must run inside a catch block: the bare throw rethrows the exception being handled to read its
// message. The outer try keeps any failure while building the text inside this noexcept function,
// since an escape would end the process.
void sxNotificator::NoteLogFailure() noexcept
{
  try {
    QString message = TsxErrorLogger::LogFileName();
    try {
      throw;
    } catch (const std::exception& E) {
      message += QStringLiteral("\r\n") + sxExceptionMessage(E);
    } catch (...) {
      // The file is all there is to say.
    }
    // The text and the flag change under the lock, so LogFailure never reads a half-written
    // string.
    const std::lock_guard guard(logFailureLock());
    logFailureText() = message;
    gLogFailed.store(true);
  } catch (...) {
    // Nothing is left to note it with.
  }
}

QString sxNotificator::LogFailure()
{
  const std::lock_guard guard(logFailureLock());
  return logFailureText();
}

void sxNotificator::SafeLogError(const QString& AClass, const QString& AMsg)
{
  // A log that cannot be written never replaces the report itself.
  try {
    TsxErrorLogger::LogError(AClass, AMsg);
    logWritten();
  } catch (...) {
    NoteLogFailure();
    toStderr(TsxErrorLogger::FormatLine(AClass, AMsg));
  }
}

void sxNotificator::SafeLogEvent(const QString& AEvent, bool AStartOnNewLine)
{
  try {
    TsxErrorLogger::LogEvent(AEvent, AStartOnNewLine);
    logWritten();
  } catch (...) {
    NoteLogFailure();
    toStderr(TsxErrorLogger::FormatLine(AEvent, QString()));
  }
}

// Logs first, with AMsg when given, else the exception's own message. Example: a message "Disk
// full" with AMsg "disk full" keeps its message, because the case-insensitive compare finds them
// equal; AMsg "Saving failed" replaces it.
void sxNotificator::Raise(const EsxException& E, const QString& AMsg)
{
  SafeLogError(QString::fromLatin1(E.className()), AMsg.isEmpty() ? E.Message() : AMsg);
  std::unique_ptr<EsxException> raised = E.clone();
  if (!AMsg.isEmpty() && AMsg.compare(E.Message(), Qt::CaseInsensitive) != 0)
    raised->SetMessage(AMsg);
  if (dynamic_cast<const EsxFatalError*>(raised.get()))
    FatalPath(*raised);
  // The clone is thrown with its own dynamic type, so handlers for the derived class still catch
  // it.
  raised->raise();
  std::abort(); // raise() never returns; this only tells the compiler so
}

// The box comes before the log line. fflush(nullptr) flushes every C stream, since _Exit flushes
// nothing and runs no atexit handler or destructor.
void sxNotificator::FatalPath(const EsxException& E)
{
  sxMessageBox::Show(E.Message(), cFatalCaption, sxMB::OK | sxMB::ICONERROR);
  SafeLogEvent(QStringLiteral("FATAL ERROR"));
  std::fflush(nullptr);
  // No finalisation and no handler runs after a fatal error.
  std::_Exit(FatalExitCode);
}

void sxNotificator::Error(const QString& AMsg)
{
  Raise(EsxException(AMsg), QString());
}

void sxNotificator::Error(EsxExceptionClass AClass, const QString& AMsg)
{
  // A null class falls back to the base exception; otherwise AClass is called as the factory of
  // the exception.
  const std::unique_ptr<EsxException> e = AClass ? AClass(AMsg) : std::make_unique<EsxException>(AMsg);
  Raise(*e, QString());
}

void sxNotificator::Warn(const QString& AMsg)
{
  Error(AMsg);
}

void sxNotificator::FatalError(const QString& AMsg)
{
  Raise(EsxFatalError(AMsg), QString());
}

void sxNotificator::ReRaise(const EsxException& E, const QString& AMsg)
{
  Raise(E, AMsg);
}

// The system's own exceptions go through Raise, which throws a clone, so the final rethrow is
// never reached for them. Standard exceptions are logged with their class name, and unknown ones
// under "Exception" with AMsg only; then the original object is rethrown unchanged.
void sxNotificator::ReRaiseCurrent(const QString& AMsg)
{
  const std::exception_ptr current = std::current_exception();
  try {
    std::rethrow_exception(current);
  } catch (const EsxException& e) {
    Raise(e, AMsg);
  } catch (const std::exception& e) {
    SafeLogError(sxExceptionClassName(e), AMsg.isEmpty() ? sxExceptionMessage(e) : AMsg);
  } catch (...) {
    SafeLogError(QStringLiteral("Exception"), AMsg);
  }
  std::rethrow_exception(current);
}

void sxNotificator::LogEvent(const QString& AEventName)
{
  SafeLogEvent(AEventName);
}

void sxNotificator::LogAppStarted()
{
  SafeLogEvent(QStringLiteral("START"), true);
}

void sxNotificator::LogAppClosed()
{
  SafeLogEvent(QStringLiteral("SHUTDOWN"));
}

void sxNotificator::RaiseLastOSError()
{
  // errno is read before anything else, since building the message could change it.
  const int code = errno;
  const EOSError error(
    QStringLiteral("Системная ошибка.  Код: %1.\n%2").arg(code).arg(sxErrorTexts::SystemErrorText(code)));
  SafeLogEvent(QStringLiteral("RaiseLastOSError: ") + error.Message());
  error.raise();
}

// The error is logged once as a RaiseLastOSError event, then again here as class name and message.
void sxNotificator::LogLastOSError()
{
  try {
    RaiseLastOSError();
  } catch (const EsxException& e) {
    TsxErrorLogger::LogEvent(QString::fromLatin1(e.className()) + QStringLiteral(": ") + e.Message());
  }
}

void sxNotificator::FeautureUnderConstruction(const QString& ACaller)
{
  TsxErrorLogger::LogEvent(QStringLiteral("Функция находится в разработке. ") + ACaller);
  sxMessageBox::Show(QStringLiteral("Функция находится в разработке."), QStringLiteral("Tallyra"),
                     sxMB::OK | sxMB::ICONWARNING);
}

void sxNotificator::LogException(const std::exception& E, const QString& APrefix)
{
  SafeLogError(sxExceptionClassName(E), APrefix + sxExceptionMessage(E));
}

// Any failure while logging stays inside this noexcept function; an exception that is not a
// std::exception is logged as "unknown failure" after the prefix.
void sxNotificator::LogCurrentException(const QString& APrefix) noexcept
{
  try {
    try {
      throw;
    } catch (const std::exception& E) {
      LogException(E, APrefix);
    } catch (...) {
      SafeLogError(QStringLiteral("Exception"), APrefix + QStringLiteral("unknown failure"));
    }
  } catch (...) {
    // Nothing is left to report with.
  }
}

// --- brackets ------------------------------------------------------------------------------

namespace {

// Brackets alive on this thread.
thread_local int tReRaiseBrackets = 0;

} // namespace

// The count is per thread, so brackets open on other threads never affect this one.
TsxReRaiseBracket::TsxReRaiseBracket() noexcept
{
  ++tReRaiseBrackets;
}

TsxReRaiseBracket::~TsxReRaiseBracket()
{
  --tReRaiseBrackets;
}

int TsxReRaiseBracket::Open()
{
  return tReRaiseBrackets;
}

// The bracket of the try block has already been destroyed when its catch block runs, so the count
// holds only the brackets outside it. Example: with two nested brackets, the inner catch sees 1
// and rethrows without a log line, and the outer catch sees 0 and logs. sxNotificator::ReRaise
// never returns, so the lines below run only inside a bracket.
void TsxReRaiseBracket::ReRaise(const EsxException& E, const QString& AMsg)
{
  if (tReRaiseBrackets == 0 || dynamic_cast<const EsxFatalError*>(&E))
    sxNotificator::ReRaise(E, AMsg);
  std::unique_ptr<EsxException> raised = E.clone();
  if (!AMsg.isEmpty() && AMsg.compare(E.Message(), Qt::CaseInsensitive) != 0)
    raised->SetMessage(AMsg);
  raised->raise();
  std::abort(); // raise() never returns; this only tells the compiler so
}

void TsxReRaiseBracket::ReRaiseCurrent(const QString& AMsg)
{
  if (tReRaiseBrackets == 0)
    sxNotificator::ReRaiseCurrent(AMsg);
  // An exception that is not an EsxException is not caught here and leaves the block as it was.
  try {
    throw;
  } catch (const EsxException& E) {
    ReRaise(E, AMsg);
  }
}

// --- soft checks ---------------------------------------------------------------------------

void sxSoftCheckFailed(const char* AWhere) noexcept
{
  // Writes straight to the logger rather than through the safe writers, so a failure here is not
  // kept for LogFailure. The outer try keeps a failing conversion or stderr line inside this
  // noexcept function.
  try {
    const QString where = QString::fromUtf8(AWhere);
    try {
      TsxErrorLogger::LogError(QStringLiteral("SoftCheck"), where);
    } catch (...) {
      toStderr(TsxErrorLogger::FormatLine(QStringLiteral("SoftCheck"), where));
    }
  } catch (...) {
    // Nothing is left to report with.
  }
}

// --- two-step destruction ------------------------------------------------------------------

void sxOwnedDetail::LogTeardownFailure() noexcept
{
  // Runs inside the deleter's catch block, so the exception logged is the one teardown() threw.
  sxNotificator::LogCurrentException(QStringLiteral("Teardown error: "));
}
