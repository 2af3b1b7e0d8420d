#include "platform/sxClock.h"

#include <QElapsedTimer>
#include <mutex>

namespace sxClock {
namespace {

struct ClockState
{
  std::mutex lock;
  bool fixed = false;
  QDateTime fixedMoment;
  std::function<QDateTime()> source;
};

ClockState& state()
{
  static ClockState s;
  return s;
}

} // namespace

QDateTime Now()
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (s.fixed)
    return s.fixedMoment;
  if (s.source)
    return s.source();
  return QDateTime::currentDateTime();
}

QDate Today()
{
  return Now().date();
}

qint64 TickCount()
{
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

void SetFixed(const QDateTime& AMoment)
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  s.fixed = true;
  s.fixedMoment = AMoment;
}

void Advance(qint64 AMilliseconds)
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (s.fixed)
    s.fixedMoment = s.fixedMoment.addMSecs(AMilliseconds);
}

void SetSource(std::function<QDateTime()> ASource)
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  s.fixed = false;
  s.source = std::move(ASource);
}

void Reset()
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  s.fixed = false;
  s.source = nullptr;
}

} // namespace sxClock
