#pragma once
// Tests only: the file-system calls that change the data file, its copies and their folders
// (create, write, flush, rename, remove a file, make or remove a folder, take or let go of the
// data folder's lock) pass two points each, one right before the call and one right after it.
// A test that arms point N in a process of its own sees that process end at once at the Nth
// point, as a kill would end it (no clean-up, no buffers written), and so can stop a write path
// at every step it takes. Unarmed, which is all the program ever is, a point only counts.

#include <utility>

namespace sxKillPoint {

// The exit code of a process ended at its armed point.
constexpr int cKilledExitCode = 86;

// Points from now on are counted from 1; the process ends at point APoint (0: never).
void Arm(int APoint);
// The points passed since the last Arm.
int Passed();
// One point: ends the process when it is the armed one.
void Pass();

// Runs the call between two points and answers its result (errno as the call left it).
template <typename TCall>
auto Counted(TCall&& ACall)
{
  Pass();
  auto result = std::forward<TCall>(ACall)();
  Pass();
  return result;
}

} // namespace sxKillPoint
