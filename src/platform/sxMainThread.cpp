/*
 * Routes work to the thread that owns the application object: run-and-wait, queue-and-return, and
 * a bounded wait for a condition. When no application exists, every caller counts as the main
 * thread, so functions run directly on the caller.
 */
#include "platform/sxMainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace sxMainThread {

bool HasApplication()
{
  return QCoreApplication::instance() != nullptr;
}

bool IsMainThread()
{
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void RunSynchronized(const std::function<void()>& AFunction)
{
  if (IsMainThread()) {
    AFunction();
    return;
  }
  // The blocking connection keeps this call waiting until the lambda has run, which is why
  // capturing AFunction by reference is enough.
  QMetaObject::invokeMethod(
    QCoreApplication::instance(), [&AFunction] { AFunction(); }, Qt::BlockingQueuedConnection);
}

void Queue(std::function<void()> AFunction)
{
  auto* app = QCoreApplication::instance();
  if (!app) {
    AFunction();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(AFunction), Qt::QueuedConnection);
}

bool WaitUntil(const std::function<bool()>& ADone, int ATimeoutMs, int APollMs)
{
  if (ADone())
    return true;
  const QDeadlineTimer deadline(ATimeoutMs);
  // Off the main thread, a plain sleep loop polls ADone, as no event loop runs there.
  if (!HasApplication() || !IsMainThread()) {
    while (!deadline.hasExpired()) {
      QThread::msleep(static_cast<unsigned long>(APollMs));
      if (ADone())
        return true;
    }
    return ADone();
  }
  QEventLoop loop;
  bool done = false;
  QTimer poll;
  poll.setInterval(APollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (ADone()) {
      done = true;
      loop.quit();
    } else if (deadline.hasExpired())
      loop.quit();
  });
  poll.start();
  loop.exec();
  return done || ADone();
}

} // namespace sxMainThread
