#pragma once
// A calendar date as the money grids keep it (days since 1899-12-30); 0 for a date that does
// not exist.

#include "core/sxDateRoutines.h"

namespace sxTest {

inline TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

} // namespace sxTest
