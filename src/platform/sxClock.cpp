#include "platform/sxClock.h"

#include <QElapsedTimer>
#include <ctime>
#include <mutex>
#include <optional>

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

// The pinned moment or the custom source's, if either is set.
std::optional<QDateTime> Given()
{
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (s.fixed)
    return s.fixedMoment;
  if (s.source)
    return s.source();
  return std::nullopt;
}

} // namespace

QDateTime Now()
{
  if (std::optional<QDateTime> given = Given())
    return *given;
  return QDateTime::currentDateTime();
}

QDate Today()
{
  if (const std::optional<QDateTime> given = Given())
    return given->date();
  // The date alone, by the zone rules as last read: Qt's local time has the C library look the
  // zone file up again on every call, and some totals ask for today once per row.
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (localtime_r(&now, &parts))
    return QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return QDateTime::currentDateTime().date();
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
