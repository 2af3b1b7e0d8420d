/*
 * Runs the shared update protocol. A timer tick or a caller starts a session through StartUpdate,
 * which takes the session lock (a compare-and-swap from 0 to a fresh number) and, when the check
 * is forced or due, calls StartThread; a descendant's StartThread creates a worker and hands it to
 * RunThread. The worker's DoExecute probes the internet, asks IsUpdateNeeded and then calls
 * DoUpdate, passing each step to the main thread through Synchronize. Each handler that ends a
 * session carries the number it was wired with, so EndSession releases the lock and rearms the
 * timer only for that session. teardown must run before a descendant's members go, since every
 * handler captures this updater.
 */
#include "online/sxCustomUpdater.h"

#include "core/sxNotificatorClass.h"
#include "online/sxWebDownloader.h"
#include "platform/sxClock.h"

#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

// How long the program waits, while it closes, for a stopped worker before letting go of it.
constexpr int cExitWaitMilliseconds = 2000;

// A next version equal to this all-zero text is never taken as the new current version after a
// success, so the stored version stays as it was.
const QByteArray cZeroVersion = QByteArrayLiteral("0.0.0.0");

} // namespace

// ---------------------------------------------------------------------------------------
// TsxCustomUpdateThread

QByteArray TsxCustomUpdateThread::CurrentVersion() const
{
  std::lock_guard guard(FVersionLock);
  return FCurrentVersion;
}

void TsxCustomUpdateThread::SetCurrentVersion(const QByteArray& AVersion)
{
  std::lock_guard guard(FVersionLock);
  FCurrentVersion = AVersion;
}

QByteArray TsxCustomUpdateThread::LatestVersion() const
{
  std::lock_guard guard(FVersionLock);
  return FLatestVersion;
}

// Each setter takes FEventLock, so replacing a handler waits for one that Synchronize or Execute
// is running under the same lock.
void TsxCustomUpdateThread::SetOnCheckForInternetStarted(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnCheckForInternetStarted = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnNoInternet(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnNoInternet = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnCheckForUpdateStarted(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnCheckForUpdateStarted = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnUpdateStarted(TsxVersionEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnUpdateStarted = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnNoUpdateNeeded(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnNoUpdateNeeded = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnUpdateFinished(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnUpdateFinished = std::move(AHandler);
}

void TsxCustomUpdateThread::SetOnWorkerEnded(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnWorkerEnded = std::move(AHandler);
}

// Keeps FOnWorkerEnded, FOnNoUpdateNeeded and FOnUpdateFinished, so the session can still end once
// the stopped worker returns.
void TsxCustomUpdateThread::ClearHandlersForStop()
{
  std::lock_guard guard(FEventLock);
  FOnCheckForUpdateStarted = nullptr;
  FOnNoInternet = nullptr;
  FOnUpdateStarted = nullptr;
  FOnSuccess = nullptr;
  FOnError = nullptr;
}

// Clears the stop set, then everything else, including the terminate handler, so no callback into
// the owner is left.
void TsxCustomUpdateThread::ClearAllHandlers()
{
  std::lock_guard guard(FEventLock);
  ClearHandlersForStop();
  FOnNoUpdateNeeded = nullptr;
  FOnUpdateFinished = nullptr;
  FOnCheckForInternetStarted = nullptr;
  FOnWorkerEnded = nullptr;
  FOnAbort = nullptr;
  SetOnTerminate(nullptr);
}

bool TsxCustomUpdateThread::CanDeliver() const
{
  return !Terminated() && !sxApplicationState::Terminating();
}

// The guards are checked three times: before any work, under the lock for a handler, and again on
// the main thread. Between these checks the worker may be told to stop or its handler may be
// cleared, and calling an emptied std::function would throw.
void TsxCustomUpdateThread::Synchronize(const std::function<bool()>& AIsSet, const std::function<void()>& ARun)
{
  if (!CanDeliver())
    return;
  {
    std::lock_guard guard(FEventLock);
    if (!AIsSet())
      return;
  }
  // The wait for the main thread is made with no lock held; the guards are checked again
  // there, since the owner may have stopped the worker or gone away in the meantime.
  RunOnMainThread([&] {
    if (!CanDeliver())
      return;
    std::lock_guard guard(FEventLock);
    if (AIsSet())
      ARun();
  });
}

void TsxCustomUpdateThread::DoUpdateFinished()
{
  Synchronize([this] { return bool(FOnUpdateFinished); }, [this] { FOnUpdateFinished(this); });
}

void TsxCustomUpdateThread::Execute()
{
  // FOnWorkerEnded runs after the base run, so it is the last thing the worker does however
  // DoExecute returned.
  TsxThreadedClass::Execute();
  std::lock_guard guard(FEventLock);
  if (FOnWorkerEnded)
    FOnWorkerEnded(this);
}

bool TsxCustomUpdateThread::DoExecute()
{
  bool result = false;
  try {
    LowerPriority();
    Synchronize([this] { return bool(FOnCheckForInternetStarted); }, [this] { FOnCheckForInternetStarted(this); });
    // With no internet the run ends with false before any version is read; the owner's
    // HandleNoInternet ends the session.
    if (!TsxWebDownloader::InternetAvailable()) {
      Synchronize([this] { return bool(FOnNoInternet); }, [this] { FOnNoInternet(this); });
      return false;
    }
    // A stop during the probe skips the check; the session then ends through FOnWorkerEnded.
    if (Terminated())
      return false;
    Synchronize([this] { return bool(FOnCheckForUpdateStarted); }, [this] { FOnCheckForUpdateStarted(this); });

    QByteArray latest;
    // The published version is stored even when no update is needed, so LatestVersion always gives
    // the result of the last check.
    const bool needed = IsUpdateNeeded(latest);
    {
      std::lock_guard guard(FVersionLock);
      FLatestVersion = latest;
    }
    if (needed) {
      Synchronize([this] { return bool(FOnUpdateStarted); }, [this, &latest] { FOnUpdateStarted(this, latest); });
      if (!Terminated())
        result = DoUpdate(latest);
    } else if (!latest.isEmpty()) {
      Synchronize([this] { return bool(FOnNoUpdateNeeded); }, [this] { FOnNoUpdateNeeded(this); });
    }
  } catch (const EsxNoInternet&) {
    result = false;
  } catch (const EsxAppUpdateFailed&) {
    // Caught before the general clause, so it passes up as it is and is not rewrapped as a check
    // failure.
    throw;
  } catch (const std::exception& e) {
    const QString message = Name() + QStringLiteral(". ") +
                            QStringLiteral("Ошибка при запросе на наличие обновления:\r\n%1")
                              .arg(sxExceptionClassName(e) + QStringLiteral(": ") + sxExceptionMessage(e));
    // Any other failure becomes a check failure whose text starts with the worker's name and ends
    // with the exception's class and message.
    throw EsxCheckForUpdateFailed(message);
  }
  if (sxApplicationState::Terminating()) {
    // nobody is left to hear how it ended
    std::lock_guard guard(FEventLock);
    SetOnTerminate(nullptr);
    FOnAbort = nullptr;
    FOnSuccess = nullptr;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// TsxCustomUpdater

TsxCustomUpdater::TsxCustomUpdater(QObject* AOwner) : QObject(AOwner)
{
  // The timer is a child of this object, so Qt deletes it with the updater; ArmTimer starts it
  // when a session ends.
  FTimer = new QTimer(this);
  FTimer->setInterval(cDefaultUpdateInterval);
  QObject::connect(FTimer, &QTimer::timeout, this, [this] {
    // no exception leaves a timer tick
    try {
      StartUpdate(false);
    } catch (const std::exception& e) {
      sxNotificator::LogException(e);
    }
  });
}

TsxCustomUpdater::~TsxCustomUpdater()
{
  // teardown returns at once once FTornDown is set, so after a descendant's destructor has called
  // it this call does nothing.
  teardown();
}

void TsxCustomUpdater::init()
{
  // This runs as a separate step, not in the constructor, so that a descendant's GetCurrentVersion
  // override is the one that is called.
  SetCurrentVersion(GetCurrentVersion());
}

void TsxCustomUpdater::teardown()
{
  if (FTornDown)
    return;
  FTornDown = true;
  std::shared_ptr<TsxCustomUpdateThread> thread = Thread();
  // A running worker is told to stop and loses every handler. On application exit the wait is
  // bounded by cExitWaitMilliseconds; otherwise the worker finishes on its own.
  if (thread && !thread->Finished()) {
    StopThread();
    // Every handler points at this updater: drop them all (waiting for one that runs).
    thread->ClearAllHandlers();
    if (sxApplicationState::Terminating())
      thread->WaitFor(cExitWaitMilliseconds);
  } else if (thread) {
    thread->ClearAllHandlers();
  }
  // The worker, if it still runs, owns itself and touches nothing of this updater.
  std::lock_guard guard(FThreadTerminating);
  // The worker is reset under the same recursive lock that Thread and RunThread use, so a reader
  // gets either the worker or null.
  FThread.reset();
}

int TsxCustomUpdater::UpdateInterval() const
{
  return FTimer ? FTimer->interval() : 0;
}

void TsxCustomUpdater::SetUpdateInterval(int AMilliseconds)
{
  if (FTimer)
    FTimer->setInterval(AMilliseconds);
}

void TsxCustomUpdater::SetOnUpdateSuccess(TsxUpdaterEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnRefreshed = std::move(AHandler);
}

void TsxCustomUpdater::SetOnUpdateFailed(TsxUpdaterErrorEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnRefreshFailed = std::move(AHandler);
}

void TsxCustomUpdater::SetOnUpToDate(TsxUpdaterEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnUpToDate = std::move(AHandler);
}

void TsxCustomUpdater::SetOnNoInternet(TsxUpdaterEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnNoInternet = std::move(AHandler);
}

void TsxCustomUpdater::SetOnUpdateStarted(TsxUpdaterEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnUpdateStarted = std::move(AHandler);
}

void TsxCustomUpdater::SetOnEndedWithoutOutcome(TsxUpdaterEvent AHandler)
{
  std::lock_guard guard(FEventsLock);
  FOnEndedWithoutOutcome = std::move(AHandler);
}

TsxCustomUpdater::TsxUpdaterEvent TsxCustomUpdater::TakeHandler(const TsxUpdaterEvent& AHandler) const
{
  // a copy, so that the handler runs with no lock held
  std::lock_guard guard(FEventsLock);
  return AHandler;
}

QByteArray TsxCustomUpdater::NextVersion() const
{
  std::lock_guard guard(FDataLock);
  return FNextVersion;
}

void TsxCustomUpdater::MarkUpdated()
{
  std::lock_guard guard(FDataLock);
  FLastUpdate = sxClock::Now();
}

QDateTime TsxCustomUpdater::GetLastUpdate() const
{
  // For N = OneUpdatePerDays this is today minus N+1 days at 00:00, while IsDue's threshold is
  // today minus N days. For example, N = 1 gives a last update two days back against a threshold
  // one day back, so a check is always due.
  return QDateTime(sxClock::Today().addDays(-OneUpdatePerDays() - 1), QTime(0, 0));
}

QByteArray TsxCustomUpdater::GetCurrentVersion() const
{
  // The base version is that date in the user's short date format, so it changes from day to day.
  return QLocale().toString(GetLastUpdate().date(), QLocale::ShortFormat).toUtf8();
}

void TsxCustomUpdater::SetCurrentVersion(const QByteArray& AVersion)
{
  std::lock_guard guard(FDataLock);
  FCurrentVersion = AVersion;
}

QByteArray TsxCustomUpdater::StoredCurrentVersion() const
{
  std::lock_guard guard(FDataLock);
  return FCurrentVersion;
}

QDateTime TsxCustomUpdater::StoredLastUpdate() const
{
  std::lock_guard guard(FDataLock);
  return FLastUpdate;
}

void TsxCustomUpdater::StartThread()
{
  // Clears the flags of the previous session before a descendant starts the new worker.
  FUpdateInProgress.store(false);
  FThreadTerminated.store(false);
  FWaiting.store(false);
}

void TsxCustomUpdater::StopThread()
{
  std::shared_ptr<TsxCustomUpdateThread> thread = Thread();
  if (!thread || thread->Finished())
    return;
  // Its "worker ended" notice stays: it ends the session once the worker has stopped.
  thread->ClearHandlersForStop();
  thread->Terminate();
}

bool TsxCustomUpdater::IsDue()
{
  // Marks the check as running before the due test; when the check is not due, StartUpdate clears
  // the flag through EndSession.
  FCheckingForUpdate.store(true);
  const QDateTime midnight(sxClock::Today(), QTime(0, 0));
  // The comparison is strict. With N = 3 and today the 10th, the threshold is the 7th at 00:00: a
  // last update at exactly that time is not due, one at 23:59 on the 6th is.
  return midnight.addDays(-OneUpdatePerDays()) > GetLastUpdate();
}

std::shared_ptr<TsxCustomUpdateThread> TsxCustomUpdater::Thread() const
{
  std::lock_guard guard(FThreadTerminating);
  return FThread;
}

void TsxCustomUpdater::RunThread(const std::shared_ptr<TsxCustomUpdateThread>& AThread)
{
  // The session number is captured by value in every handler that may end the session, so a late
  // event from an older worker cannot release a newer session's lock.
  const quint64 session = FUpdateSession.load();
  AThread->SetCurrentVersion(CurrentVersion());
  AThread->SetOnCheckForUpdateStarted([this](TsxThreadedClass*) { HandleCheckForUpdateStarted(); });
  AThread->SetOnNoInternet([this, session](TsxThreadedClass*) { HandleNoInternet(session); });
  AThread->SetOnUpdateStarted([this](TsxThreadedClass*, const QByteArray& AVersion) { HandleUpdateStarted(AVersion); });
  AThread->SetOnNoUpdateNeeded([this, session](TsxThreadedClass*) { HandleNoUpdateNeeded(session); });
  AThread->SetOnSuccess([this, session](TsxThreadedClass*) { HandleSuccess(session); });
  AThread->SetOnError([this, session](TsxThreadedClass*, const EsxException& E) { HandleError(session, E); });
  AThread->SetOnTerminate([this](TsxCustomThreadedClass*) { HandleTerminate(); });
  // However the worker ends (an unreadable version, a stop, a dropped event), the
  // session ends with it; an ending already delivered makes this a no-op.
  AThread->SetOnWorkerEnded([this, session](TsxThreadedClass* AWorker) {
    // a worker told to stop ends as it was asked: that is no outcome to report
    if (!EndSession(session) || AWorker->Terminated() || sxApplicationState::Terminating())
      return;
    if (const TsxUpdaterEvent handler = TakeHandler(FOnEndedWithoutOutcome))
      handler(this);
  });
  std::shared_ptr<TsxCustomUpdateThread> previous;
  {
    std::lock_guard guard(FThreadTerminating);
    // The old worker is swapped out under the lock, and its handlers are cleared outside it, so
    // FThreadTerminating is not held while ClearAllHandlers waits for a handler that is running.
    previous = std::move(FThread);
    FThread = AThread;
  }
  if (previous)
    previous->ClearAllHandlers();
  // The worker is started last, after every handler is wired, so no early event finds its handler
  // missing.
  AThread->Start();
}

void TsxCustomUpdater::StartUpdate(bool AForceUpdate)
{
  // The counter gives every attempt a fresh nonzero number, and the swap succeeds only while the
  // lock reads 0. For example, with the counter at 4 and the lock at 0 the lock becomes 5; a
  // second call takes 6, finds 5 and returns.
  quint64 free = 0;
  const quint64 session = ++FSessionCounter;
  if (!FUpdateSession.compare_exchange_strong(free, session))
    return;
  {
    std::lock_guard guard(FDataLock);
    // Cleared so that NextVersion stays empty until this session's HandleUpdateStarted runs.
    FNextVersion.clear();
  }
  FCheckingForUpdate.store(true);
  if (!AForceUpdate && !IsDue()) {
    EndSession(session);
    return;
  }
  try {
    // A descendant's StartThread may raise. No internet ends the session silently and any other
    // EsxException is logged; in both cases the lock is released so the next tick can try again.
    StartThread();
  } catch (const EsxNoInternet&) {
    EndSession(session);
  } catch (const EsxException& e) {
    sxNotificator::LogException(e);
    EndSession(session);
  }
}

void TsxCustomUpdater::Stop()
{
  // A running check is stopped too, not only a download: both may wait on the network.
  if (FUpdateInProgress.load() || FCheckingForUpdate.load())
    StopThread();
}

bool TsxCustomUpdater::WaitForComplete(int AMilliseconds)
{
  std::shared_ptr<TsxCustomUpdateThread> thread = Thread();
  // No worker, or a finished one, counts as complete at once.
  if (!thread || thread->Finished())
    return true;
  FWaiting.store(true);
  return thread->WaitFor(AMilliseconds);
}

bool TsxCustomUpdater::EndSession(quint64 ASession)
{
  // 0 is never a session number, and the number held by an older worker fails this test.
  if (ASession == 0 || FUpdateSession.load() != ASession)
    return false;
  // flags first, so that a session started right after the release keeps its own
  FUpdateInProgress.store(false);
  FCheckingForUpdate.store(false);
  quint64 expected = ASession;
  // The swap fails when another thread ended the same session between the load and this point.
  // Only the caller that wins rearms the timer and gets true, which is what the worker-ended
  // handler relies on.
  if (!FUpdateSession.compare_exchange_strong(expected, 0))
    return false;
  ArmTimer();
  return true;
}

void TsxCustomUpdater::ArmTimer()
{
  QTimer* timer = FTimer;
  if (!timer)
    return;
  // On the timer's own thread the timer is started directly; from the worker the start is queued.
  if (QThread::currentThread() == timer->thread()) {
    // A running timer is left alone, since calling start again would restart its interval.
    if (!timer->isActive())
      timer->start();
    return;
  }
  // a timer is started only on its own thread; dropped if the timer is gone by then
  QMetaObject::invokeMethod(
    timer,
    [timer] {
      if (!timer->isActive())
        timer->start();
    },
    Qt::QueuedConnection);
}

void TsxCustomUpdater::LogStep(const QString& AText) const
{
  sxNotificator::LogEvent(objectName() + QStringLiteral(": ") + AText);
}

void TsxCustomUpdater::HandleCheckForInternetStarted()
{
  FCheckingForUpdate.store(true);
}

void TsxCustomUpdater::HandleCheckForUpdateStarted()
{
  FCheckingForUpdate.store(true);
  LogStep(QStringLiteral("CheckForUpdate"));
}

void TsxCustomUpdater::HandleNoInternet(quint64 ASession)
{
  LogStep(QStringLiteral("No internet"));
  EndSession(ASession);
  // The lock is released before the handler runs, so a handler that calls StartUpdate can open a
  // new session.
  if (const TsxUpdaterEvent handler = TakeHandler(FOnNoInternet))
    handler(this);
}

void TsxCustomUpdater::HandleUpdateStarted(const QByteArray& AVersion)
{
  {
    std::lock_guard guard(FDataLock);
    // Stored here for HandleSuccess, which takes it as the new current version.
    FNextVersion = AVersion;
  }
  LogStep(QStringLiteral("Update started") + QStringLiteral(" - ") + QString::fromUtf8(AVersion));
  // From here on, Stop reaches the worker through FUpdateInProgress instead of the check flag.
  FCheckingForUpdate.store(false);
  FUpdateInProgress.store(true);
  if (const TsxUpdaterEvent handler = TakeHandler(FOnUpdateStarted))
    handler(this);
}

void TsxCustomUpdater::HandleNoUpdateNeeded(quint64 ASession)
{
  LogStep(QStringLiteral("UpToDate"));
  EndSession(ASession);
  TsxUpdaterEvent handler;
  {
    std::lock_guard guard(FEventsLock);
    handler = FOnUpToDate;
  }
  if (handler)
    handler(this);
}

void TsxCustomUpdater::HandleSuccess(quint64 ASession)
{
  LogStep(QStringLiteral("Updated"));
  // A descendant's MarkUpdated runs here, before the version and the lock change.
  MarkUpdated();
  QByteArray next;
  {
    std::lock_guard guard(FDataLock);
    next = FNextVersion;
  }
  // An empty next version means the published one was unreadable; the old version then stays, so
  // the next check reads the data again.
  if (!next.isEmpty() && next != cZeroVersion)
    SetCurrentVersion(next);
  EndSession(ASession);
  TsxUpdaterEvent handler;
  {
    std::lock_guard guard(FEventsLock);
    handler = FOnRefreshed;
  }
  if (handler)
    handler(this);
}

void TsxCustomUpdater::HandleError(quint64 ASession, const EsxException& AError)
{
  // The error is logged first, and the lock is released before the handler runs, as in the other
  // outcomes.
  sxNotificator::LogException(AError);
  EndSession(ASession);
  TsxUpdaterErrorEvent handler;
  {
    std::lock_guard guard(FEventsLock);
    handler = FOnRefreshFailed;
  }
  if (handler)
    handler(this, AError);
}

void TsxCustomUpdater::HandleTerminate()
{
  // Only recorded here; the session is ended by FOnWorkerEnded.
  FThreadTerminated.store(true);
}
