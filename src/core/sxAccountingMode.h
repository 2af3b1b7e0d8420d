#pragma once
// How much of the accounting the user works with.

#include <cstdint>

// Simple accounting, or the full one with accounts and transfers.
enum class TsxMoneyAccountingMode : std::uint8_t
{
  macmSimple,
  macmAdvanced
};
