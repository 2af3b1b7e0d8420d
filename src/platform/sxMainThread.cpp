#include "platform/sxMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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

} // namespace sxMainThread
