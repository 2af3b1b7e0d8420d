#pragma once
// The grid's two axes, so that what rows and columns do alike is written once: rows stack
// downwards, columns run across (the traits per axis: sxGridAxisTraits.h).

#include <cstddef>
#include <cstdint>

enum class TsxGridAxis : std::uint8_t
{
  Rows,
  Cols
};

// The slot of an axis in a two-entry array of per-axis state.
constexpr std::size_t sxAxisSlot(TsxGridAxis AAxis)
{
  return static_cast<std::size_t>(AAxis);
}
