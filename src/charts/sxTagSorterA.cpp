/*
 * Compares two tags by name, ignoring case, for the sorter; anything that is not a pair of
 * distinct tags compares as equal.
 */
#include "charts/sxTagSorterA.h"

#include "core/sxStringRoutines.h"
#include "money/sxTags.h"

int TsxTagSorterA::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2 || !AObj1 || !AObj2)
    return 0;
  const auto* tag1 = dynamic_cast<const TsxCustomTag*>(AObj1);
  const auto* tag2 = dynamic_cast<const TsxCustomTag*>(AObj2);
  if (!tag1 || !tag2)
    return 0;
  return sxStringRoutines::CompareTextIgnoreCase(tag1->TagName(), tag2->TagName());
}
