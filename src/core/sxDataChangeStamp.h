#pragma once
// A number that moves on with every change of the grids' data: values of their cells, rows
// added, taken away or put in another order, a grid cleared or loaded, an operation written.
// Work spread over several turns of the event loop (a save copying the grid's rows a slice at
// a time) reads it before and after: the same number means that nothing it copied changed
// in between. It only ever tells "changed", never what changed.

#include <atomic>
#include <cstdint>

namespace sxDataChangeStamp {

inline std::atomic<std::uint64_t> Counter{0};
// Scopes of derived values open (the window's thread only): see TsxDerived.
inline int Derived = 0;

inline std::uint64_t Value()
{
  return Counter.load(std::memory_order_relaxed);
}

// The grids live on the window's thread: a plain load and store (no locked instruction)
// keeps the count cheap on paths as hot as a cell's change.
inline void Bump()
{
  if (Derived == 0)
    Counter.store(Counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// While one lives, what changes is a value worked out again from data that told their own
// change (a total, a value a handler computes as it is read): the number stays. Reading a
// grid (a save printing it) thus never moves it.
class TsxDerived
{
public:
  TsxDerived() { ++Derived; }
  ~TsxDerived() { --Derived; }
  TsxDerived(const TsxDerived&) = delete;
  TsxDerived& operator=(const TsxDerived&) = delete;
};

} // namespace sxDataChangeStamp
