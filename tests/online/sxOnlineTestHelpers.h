#pragma once
// Waiting in online tests: the main thread keeps its event loop turning so that workers
// can hand their events over.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace sxOnlineTest {

// Pumps events until the condition holds or the time is up; answers the condition.
inline bool WaitUntil(const std::function<bool()>& ACondition, int AMilliseconds = 3000)
{
  QElapsedTimer timer;
  timer.start();
  while (!ACondition()) {
    if (timer.elapsed() > AMilliseconds)
      return ACondition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

} // namespace sxOnlineTest
