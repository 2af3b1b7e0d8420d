#pragma once
// Worker threads. A worker is made through Create<T>() (construction, then init()), started
// once, and keeps itself alive while it runs: its owner may let go of it at any time, and
// the thread then ends on its own, touching only what it owns.
//
// Workers are never killed. Terminate() raises the stop flag; the worker checks it between
// steps, and every download made on the worker ends soon after it is raised.

#include "core/sxExceptions.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sxApplicationState {

// True when there is no application object, it is closing down, or the program has said
// that it is ending. Workers then stop handing events to the main thread.
bool Terminating();
// Said by the program when it starts to close (and cleared by tests).
void SetTerminating(bool ATerminating);

} // namespace sxApplicationState

class TsxCustomThreadedClass : public std::enable_shared_from_this<TsxCustomThreadedClass>
{
public:
  using TsxThreadNotify = std::function<void(TsxCustomThreadedClass* ASender)>;

  template <typename T, typename... Args>
  static std::shared_ptr<T> Create(Args&&... AArgs)
  {
    auto thread = std::make_shared<T>(std::forward<Args>(AArgs)...);
    thread->init();
    return thread;
  }

  virtual ~TsxCustomThreadedClass();
  TsxCustomThreadedClass(const TsxCustomThreadedClass&) = delete;
  TsxCustomThreadedClass& operator=(const TsxCustomThreadedClass&) = delete;

  // The second construction step: the name becomes the class name.
  virtual void init();
  virtual const char* className() const { return "TsxCustomThreadedClass"; }

  QString Name() const;
  // On the worker the name also goes to the operating system (cut to 15 bytes there).
  void SetName(const QString& AName);

  // Starts the worker; a second call does nothing.
  void Start();
  // Tells the worker to stop; it never waits.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // The stop flag itself, for code that watches it.
  const std::atomic<bool>& TerminatedFlag() const { return FTerminated; }
  bool Started() const { return FStarted.load(); }
  // True once the main step and its outcome events are over.
  bool Finished() const { return FFinished.load(); }
  // Waits up to AMilliseconds for the worker to finish; true when it has (or never started).
  // On the main thread the wait also ends (false) once the worker is handing an event to the
  // main thread: it cannot finish until the main thread runs its event loop again.
  bool WaitFor(int AMilliseconds);

  // Raised on the main thread (a blocking call) after the worker has finished; dropped once
  // the application is terminating.
  TsxThreadNotify OnTerminate() const;
  void SetOnTerminate(TsxThreadNotify AHandler);

  TsxCustomThreadedClass();

protected:
  // The worker's body.
  virtual void Execute() = 0;
  // Raises OnTerminate on the main thread.
  virtual void DoTerminate();
  // Runs AFunction on the main thread and waits for it (a worker's event handed over).
  void RunOnMainThread(const std::function<void()>& AFunction);

  // Guards the event handlers: they are read and cleared from other threads.
  mutable std::recursive_mutex FEventLock;

private:
  void Run();

  // the name and its guard
  mutable std::mutex FNameLock;
  QString FName;

  // the worker's state
  std::atomic<std::thread::id> FWorkerId{};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  // the worker waits for the main thread to run a call of its
  std::atomic<bool> FWaitsForMainThread{false};
  std::mutex FFinishLock;
  std::condition_variable FFinishSignal;

  TsxThreadNotify FOnTerminate;
};

class TsxThreadedClass : public TsxCustomThreadedClass
{
public:
  using TsxThreadErrorEvent = std::function<void(TsxThreadedClass* ASender, const EsxException& AError)>;
  using TsxThreadEvent = std::function<void(TsxThreadedClass* ASender)>;

  const char* className() const override { return "TsxThreadedClass"; }

  // The outcome events run on the worker itself, under the event lock: a handler must not
  // wait for the main thread (queue the work there instead).
  void SetOnSuccess(TsxThreadEvent AHandler);
  void SetOnAbort(TsxThreadEvent AHandler);
  void SetOnError(TsxThreadErrorEvent AHandler);

protected:
  // Names the worker, runs DoExecute and reports success (true), abort (false) or error.
  void Execute() override;
  // Passes the name to the operating system from the worker itself.
  virtual void NameThread();
  // The main step: true for success.
  virtual bool DoExecute() = 0;
  virtual void DoSuccess();
  virtual void DoAbort();
  virtual void DoError(const EsxException& AError);

  // Lowers the worker's scheduling priority one step.
  static void LowerPriority();

  TsxThreadEvent FOnSuccess;
  TsxThreadErrorEvent FOnError;
  TsxThreadEvent FOnAbort;
};
