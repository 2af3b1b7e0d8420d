/*
 * Counts kill points in two atomics: Arm clears the count and then sets the target, and Pass ends
 * the process with _exit when its count equals a positive target.
 */
#include "platform/sxKillPoint.h"

#include <atomic>
#include <unistd.h>

namespace sxKillPoint {

namespace {

std::atomic<int> gArmed{0};
std::atomic<int> gPassed{0};

} // namespace

void Arm(int APoint)
{
  gPassed.store(0);
  gArmed.store(APoint);
}

int Passed()
{
  return gPassed.load();
}

void Pass()
{
  const int passed = gPassed.fetch_add(1, std::memory_order_relaxed) + 1;
  const int armed = gArmed.load(std::memory_order_relaxed);
  if (armed > 0 && passed == armed)
    ::_exit(cKilledExitCode);
}

} // namespace sxKillPoint
