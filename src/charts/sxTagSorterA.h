#pragma once
// Orders tags alphabetically by name, ignoring case, in the user's language.

#include "core/sxCustomSorter.h"

class TsxTagSorterA : public TsxCustomSorter
{
public:
  // 0 for the same object, a missing one or one that is no tag.
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};
