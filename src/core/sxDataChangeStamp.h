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

inline std::uint64_t Value()
{
  return Counter.load(std::memory_order_relaxed);
}

// The grids live on the window's thread: a plain load and store (no locked instruction)
// keeps the count cheap on paths as hot as a cell's change.
inline void Bump()
{
  Counter.store(Counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace sxDataChangeStamp
