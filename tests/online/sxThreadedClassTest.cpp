/*
 * Tests the worker-thread base class through a probe subclass whose DoExecute runs a lambda the
 * test sets, with a helper that counts the success, abort and error events into an Outcome. Each
 * test creates the worker with Create, sets Body and callbacks, calls Start, and then waits with
 * WaitFor or WaitUntil before reading results. The cases cover one outcome event per run, the
 * thread name the system sees, a worker that keeps itself alive after its owner lets go, a
 * main-thread wait that ends early when the worker queues a main-thread call, and Terminate
 * cutting short a hanging download.
 */
#include "online/sxThreadedClass.h"
#include "online/sxWebDownloader.h"
#include "sxOnlineTestHelpers.h"
#include "support/sxTestHttpServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

using sxOnlineTest::WaitUntil;

namespace {

// A worker whose main step is given by the test.
class TsxProbeThread : public TsxThreadedClass
{
public:
  // The name that Name() reports before any SetName, as the naming test checks.
  const char* className() const override { return "TsxProbeThread"; }
  using TsxCustomThreadedClass::RunOnMainThread;
  std::function<bool(TsxProbeThread&)> Body;
  // Optional flag that the destructor raises. It lets a test see the worker freed after every
  // shared owner is gone, without holding a pointer to it.
  std::atomic<bool>* Destroyed = nullptr;
  ~TsxProbeThread() override
  {
    if (Destroyed)
      Destroyed->store(true);
  }

protected:
  // With no Body set, the step reports success by returning true.
  bool DoExecute() override { return Body ? Body(*this) : true; }
};

// The counters are atomics because the test thread reads them while the events may be raised on
// another thread. The strings are read only after the worker has ended.
struct Outcome
{
  std::atomic<int> Success{0};
  std::atomic<int> Abort{0};
  std::atomic<int> Error{0};
  QString ErrorClass;
  QString ErrorMessage;
};

// The callbacks capture AOutcome by reference, so it must outlive every event the worker can still
// raise.
void Wire(TsxThreadedClass& AThread, Outcome& AOutcome)
{
  AThread.SetOnSuccess([&AOutcome](TsxThreadedClass*) { ++AOutcome.Success; });
  AThread.SetOnAbort([&AOutcome](TsxThreadedClass*) { ++AOutcome.Abort; });
  AThread.SetOnError([&AOutcome](TsxThreadedClass*, const EsxException& E) {
    AOutcome.ErrorClass = QString::fromLatin1(E.className());
    AOutcome.ErrorMessage = E.Message();
    ++AOutcome.Error;
  });
}

} // namespace

TEST(ThreadedClass, MainStepEndsInExactlyOneOutcomeEvent)
{
  struct Case
  {
    const char* name;
    std::function<bool(TsxProbeThread&)> body;
    int success, abort, error;
  };
  // Returning true ends in the success event and false in the abort event. A thrown
  // EsxInternetError ends in the error event, which carries the exception's class name and
  // message.
  const Case cases[] = {
    {"success", [](TsxProbeThread&) { return true; }, 1, 0, 0},
    {"no success", [](TsxProbeThread&) { return false; }, 0, 1, 0},
    {"raises", [](TsxProbeThread&) -> bool { throw EsxInternetError(QStringLiteral("сбой")); }, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    auto thread = TsxCustomThreadedClass::Create<TsxProbeThread>();
    thread->Body = c.body;
    Wire(*thread, outcome);
    thread->Start();
    // ASSERT stops the case if the worker has not ended within 2000 ms, so the counts below are
    // read only from a finished worker.
    ASSERT_TRUE(thread->WaitFor(2000));
    EXPECT_EQ(outcome.Success.load(), c.success);
    EXPECT_EQ(outcome.Abort.load(), c.abort);
    EXPECT_EQ(outcome.Error.load(), c.error);
    EXPECT_TRUE(thread->Terminated()) << "an ended worker is marked terminated";
    if (c.error) {
      EXPECT_EQ(outcome.ErrorClass, QStringLiteral("EsxInternetError"));
      EXPECT_EQ(outcome.ErrorMessage, QStringLiteral("сбой"));
    }
  }

  // no events set: the step runs and the worker ends silently
  std::atomic<bool> ran{false};
  // Wire is not called here, so with no callbacks set the worker must still run its step and end.
  auto silent = TsxCustomThreadedClass::Create<TsxProbeThread>();
  silent->Body = [&ran](TsxProbeThread&) {
    ran = true;
    return true;
  };
  silent->Start();
  ASSERT_TRUE(silent->WaitFor(2000));
  EXPECT_TRUE(ran.load());
}

TEST(ThreadedClass, NameIsTheClassNameAndReachesTheSystemCut)
{
  auto thread = TsxCustomThreadedClass::Create<TsxProbeThread>();
  EXPECT_EQ(thread->Name(), QStringLiteral("TsxProbeThread"));
  thread->SetName(QStringLiteral("QuoteFeedCurrencyRates")); // on the main thread: only the field
  EXPECT_EQ(thread->Name(), QStringLiteral("QuoteFeedCurrencyRates"));
  // SetName called outside the worker must leave the calling thread's own system name alone. The
  // 32-byte buffer is larger than the system's limit.
  char mainName[32] = {};
  pthread_getname_np(pthread_self(), mainName, sizeof mainName);
  EXPECT_STRNE(mainName, "QuoteFeedCurren");

  QByteArray seen;
  thread->Body = [&seen](TsxProbeThread&) {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen = name;
    return true;
  };
  thread->Start();
  ASSERT_TRUE(thread->WaitFor(2000));
  // The system keeps at most 15 characters plus the terminator, so only "QuoteFeedCurren" of the
  // set name reaches the worker's thread.
  EXPECT_EQ(seen, QByteArray("QuoteFeedCurren"));
}

TEST(ThreadedClass, TerminateEventsReachTheMainThreadAndOwnerMayLetGo)
{
  std::atomic<bool> destroyed{false};
  std::atomic<bool> release{false};
  std::thread::id terminateThread;
  std::weak_ptr<TsxProbeThread> watch;
  {
    // The only shared_ptr the test holds lives in this block. watch is a weak_ptr and does not
    // keep the worker alive.
    auto thread = TsxCustomThreadedClass::Create<TsxProbeThread>();
    thread->Destroyed = &destroyed;
    // The step spins until release is set, so the worker is still running when the block ends.
    thread->Body = [&release](TsxProbeThread&) {
      while (!release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    };
    thread->SetOnTerminate(
      [&terminateThread](TsxCustomThreadedClass*) { terminateThread = std::this_thread::get_id(); });
    watch = thread;
    thread->Start();
  } // the owner lets go while the worker runs
  EXPECT_FALSE(destroyed.load()) << "a running worker keeps itself";
  release = true;
  EXPECT_TRUE(WaitUntil([&] { return destroyed.load(); }, 2000)) << "and frees itself when it ends";
  // The terminate event ran on the test's own thread, not on the worker.
  EXPECT_EQ(terminateThread, std::this_thread::get_id());
  EXPECT_TRUE(watch.expired());
}

// A wait on the main thread for a worker that hands the main thread a call ends as soon as it
// does, not at the wait's limit: the worker cannot finish before the main thread runs that
// call (a program closing, or its quotes stopped, would stand still for nothing). Once the
// main thread's events run, the call runs and the worker finishes.
TEST(ThreadedClass, AWaitOnTheMainThreadEndsOnceTheWorkerHandsItACall)
{
  auto thread = TsxCustomThreadedClass::Create<TsxProbeThread>();
  std::atomic<bool> ran{false};
  thread->Body = [&ran](TsxProbeThread& AThread) {
    // The call is only queued. It runs once the main thread processes its events.
    AThread.RunOnMainThread([&ran] { ran.store(true); });
    return true;
  };
  thread->Start();
  QElapsedTimer timer;
  timer.start();
  // Expected to return false well before its 20000 ms limit, with the queued call still not run.
  EXPECT_FALSE(thread->WaitFor(20000));
  EXPECT_LT(timer.elapsed(), 10000) << "the wait stood out its limit";
  EXPECT_FALSE(ran.load());
  // WaitUntil lets the main thread's events run, so the queued call runs and the worker can
  // finish. WaitFor(0) then reports the ended worker at once.
  EXPECT_TRUE(WaitUntil([&thread] { return thread->Finished(); }, 10000));
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(thread->WaitFor(0));
}

TEST(ThreadedClass, TerminateEndsAHangingDownloadWithinASecond)
{
  sxTest::TsxTestHttpServer server;
  // The server takes the request and never answers, so DownloadText blocks inside the step.
  server.SetFault("/hang.txt", sxTest::TsxTestHttpServer::Fault::Hang);
  Outcome outcome;
  auto thread = TsxCustomThreadedClass::Create<TsxProbeThread>();
  const QString url = server.Url("/hang.txt");
  thread->Body = [url](TsxProbeThread&) {
    QString error, text;
    TsxWebDownloader::DownloadText(url, error, text);
    return true;
  };
  Wire(*thread, outcome);
  thread->Start();
  // Terminate is called only after the request has reached the server, so it interrupts a download
  // in progress rather than one not yet started.
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 1; }));
  QElapsedTimer timer;
  timer.start();
  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(1000));
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(outcome.Error.load(), 1) << "a stopped download is a failure, not a body";
  // The step's return true is never reached, because the interrupted download raises out of it.
  EXPECT_EQ(outcome.Success.load(), 0);
}
