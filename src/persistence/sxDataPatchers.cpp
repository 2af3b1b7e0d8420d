#include "persistence/sxDataPatchers.h"

#include "core/sxDateRoutines.h"
#include "platform/sxClock.h"

int sxStartYearFor(double AMinOperationDate, int ACurrentYear)
{
  int year = 0;
  int month = 0;
  int day = 0;
  if (AMinOperationDate != 0 && TsxDateRoutines::TryDecodeDate(AMinOperationDate, year, month, day) && year >= 1981 &&
      year <= ACurrentYear)
    return year;
  return ACurrentYear - 1;
}

std::uint32_t TsxPatchInitStartYear::PatchTarget(const TsxPatchTarget& ATarget)
{
  if (!ATarget.Accounting)
    return ToVersion();
  ATarget.Accounting->SetStartYear(sxStartYearFor(ATarget.Accounting->MinOperationDate(), sxClock::Today().year()));
  return ToVersion();
}
