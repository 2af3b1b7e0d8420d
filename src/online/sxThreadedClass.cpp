/*
 * Runs each worker on a detached thread that holds a shared pointer to its own object. Run drives
 * the lifecycle: it records the worker id, runs Execute under an abort scope, raises the stop
 * flag, marks the worker finished under the finish lock, and only then hands OnTerminate to the
 * main thread. WaitFor and RunOnMainThread share that lock and condition variable, so a
 * main-thread waiter wakes either on finish or when the worker blocks on it. TsxThreadedClass
 * splits Execute into DoExecute and its success, abort or error events, all raised on the worker.
 */
#include "online/sxThreadedClass.h"

#include "core/sxNotificatorClass.h"
#include "platform/sxMainThread.h"
#include "platform/sxWeb.h"

#include <QCoreApplication>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sxApplicationState {

namespace {
std::atomic<bool> gTerminating{false};
}

bool Terminating()
{
  // The flag alone is not enough: with no application object, or one closing down, no event loop
  // is left to run a handed call, so these count as terminating too.
  return gTerminating.load() || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

void SetTerminating(bool ATerminating)
{
  gTerminating.store(ATerminating);
}

} // namespace sxApplicationState

// ---------------------------------------------------------------------------------------
// TsxCustomThreadedClass

TsxCustomThreadedClass::TsxCustomThreadedClass() = default;

TsxCustomThreadedClass::~TsxCustomThreadedClass() = default;

void TsxCustomThreadedClass::init()
{
  SetName(QString::fromLatin1(className()));
}

QString TsxCustomThreadedClass::Name() const
{
  std::lock_guard guard(FNameLock);
  return FName;
}

void TsxCustomThreadedClass::SetName(const QString& AName)
{
  {
    std::lock_guard guard(FNameLock);
    FName = AName;
  }
  // Before Run stores the worker id, and on any other thread, only the stored name changes,
  // because the system name is set for the calling thread.
  if (std::this_thread::get_id() != FWorkerId.load())
    return;
  // The system takes at most 15 bytes.
  QString shortName = AName;
  // Whole characters are chopped until the UTF-8 form fits, so no multi-byte sequence is cut. A
  // 20-byte ASCII name loses 5 characters; a name of 8 two-byte characters (16 bytes) loses one
  // and ends at 14 bytes.
  while (shortName.toUtf8().size() > 15)
    shortName.chop(1);
  const QByteArray name = shortName.toUtf8();
  pthread_setname_np(pthread_self(), name.constData());
}

void TsxCustomThreadedClass::Start()
{
  // exchange checks and sets the mark in one step, so two racing calls start one thread.
  // shared_from_this needs the object to be owned by a shared_ptr, which Create provides.
  if (FStarted.exchange(true))
    return;
  // The worker holds itself until it ends, so whoever started it may let go at any time.
  std::shared_ptr<TsxCustomThreadedClass> self = shared_from_this();
  std::thread([self] { self->Run(); }).detach();
}

void TsxCustomThreadedClass::Terminate()
{
  FTerminated.store(true);
}

bool TsxCustomThreadedClass::WaitFor(int AMilliseconds)
{
  if (!FStarted.load())
    return true;
  // The main thread that waits here cannot run the call a worker hands it meanwhile: the
  // worker cannot finish before this wait ends, so the wait ends as soon as it hands one.
  const bool mainThread = sxMainThread::IsMainThread();
  std::unique_lock lock(FFinishLock);
  FFinishSignal.wait_for(lock, std::chrono::milliseconds(AMilliseconds),
                         [this, mainThread] { return FFinished.load() || (mainThread && FWaitsForMainThread.load()); });
  // The result comes from the flag, not from the wait. A timeout, or a wake because the worker is
  // handing a call to the main thread, gives false while the worker still runs.
  return FFinished.load();
}

void TsxCustomThreadedClass::RunOnMainThread(const std::function<void()>& AFunction)
{
  // Said under the lock a waiter checks its condition under, so no wait misses it.
  class TsxWaitsForMainThread
  {
  public:
    explicit TsxWaitsForMainThread(TsxCustomThreadedClass& AThread) : FThread(AThread) { Say(true); }
    ~TsxWaitsForMainThread() { Say(false); }
    TsxWaitsForMainThread(const TsxWaitsForMainThread&) = delete;
    TsxWaitsForMainThread& operator=(const TsxWaitsForMainThread&) = delete;

  private:
    void Say(bool AWaits)
    {
      {
        std::lock_guard lock(FThread.FFinishLock);
        FThread.FWaitsForMainThread.store(AWaits);
      }
      FThread.FFinishSignal.notify_all();
    }
    TsxCustomThreadedClass& FThread;
  };
  // The guard's destructor clears the mark even when the call throws, so a later WaitFor on the
  // main thread waits normally again.
  const TsxWaitsForMainThread waits(*this);
  sxMainThread::RunSynchronized(AFunction);
}

TsxCustomThreadedClass::TsxThreadNotify TsxCustomThreadedClass::OnTerminate() const
{
  std::lock_guard guard(FEventLock);
  return FOnTerminate;
}

void TsxCustomThreadedClass::SetOnTerminate(TsxThreadNotify AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnTerminate = std::move(AHandler);
}

void TsxCustomThreadedClass::Run()
{
  // Stored first so that SetName calls made by Execute on this thread also reach the system.
  FWorkerId.store(std::this_thread::get_id());
  {
    // every download made by this worker honours its stop flag
    sxWeb::TsxAbortScope abortScope(&FTerminated);
    try {
      Execute();
    } catch (const std::exception& e) {
      sxNotificator::LogException(e, Name() + QStringLiteral(": "));
    } catch (...) {
      sxNotificator::LogEvent(Name() + QStringLiteral(": unknown exception"));
    }
    FTerminated.store(true);
  }
  {
    std::lock_guard lock(FFinishLock);
    // Set under the finish lock and notified after it, so a waiter between its check and its sleep
    // cannot miss the change. WaitFor can therefore return true before OnTerminate has run.
    FFinished.store(true);
  }
  FFinishSignal.notify_all();
  try {
    DoTerminate();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, Name() + QStringLiteral(": "));
  }
}

void TsxCustomThreadedClass::DoTerminate()
{
  if (sxApplicationState::Terminating() || !OnTerminate())
    return;
  // no lock is held across the wait for the main thread
  RunOnMainThread([this] {
    // Checked again on the main thread, because the program may start closing while the call waits
    // there.
    if (sxApplicationState::Terminating())
      return;
    // The event lock is recursive, so the handler can replace handlers on this same thread while
    // the lock is held.
    std::lock_guard guard(FEventLock);
    if (FOnTerminate)
      FOnTerminate(this);
  });
}

// ---------------------------------------------------------------------------------------
// TsxThreadedClass

void TsxThreadedClass::SetOnSuccess(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnSuccess = std::move(AHandler);
}

void TsxThreadedClass::SetOnAbort(TsxThreadEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnAbort = std::move(AHandler);
}

void TsxThreadedClass::SetOnError(TsxThreadErrorEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnError = std::move(AHandler);
}

void TsxThreadedClass::Execute()
{
  try {
    NameThread();
    // Only EsxException becomes the error event; any other exception leaves Execute and is logged
    // by Run.
    if (DoExecute())
      DoSuccess();
    else
      DoAbort();
  } catch (const EsxException& e) {
    DoError(e);
  }
}

void TsxThreadedClass::NameThread()
{
  SetName(Name());
}

void TsxThreadedClass::DoSuccess()
{
  std::lock_guard guard(FEventLock);
  if (FOnSuccess)
    FOnSuccess(this);
}

void TsxThreadedClass::DoAbort()
{
  std::lock_guard guard(FEventLock);
  if (FOnAbort)
    FOnAbort(this);
}

void TsxThreadedClass::DoError(const EsxException& AError)
{
  std::lock_guard guard(FEventLock);
  if (FOnError)
    FOnError(this, AError);
}

void TsxThreadedClass::LowerPriority()
{
  // per-thread niceness on Linux; a refusal changes nothing else
  const id_t tid = static_cast<id_t>(gettid());
  // getpriority can return -1 as a real niceness, so errno is cleared first to tell a failure
  // apart. A thread at niceness 0 moves to 1.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0)
    setpriority(PRIO_PROCESS, tid, current + 1);
}
