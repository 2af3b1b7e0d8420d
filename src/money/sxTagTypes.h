#pragma once
// The vocabulary of tags: the kind of a tag or tag group, and the small records that carry a
// tag's use and its rank.

#include "core/sxCommonTypes.h"

#include <QString>
#include <cstdint>

// The kind of a tag or tag group. Files store the value: keep the order.
enum class TsxTagSemanticGroup : std::uint8_t
{
  tgUnknown,
  tgEvent,
  tgIdentity,
  tgContractor,
  tgMap,
  tgGoal
};

// One use of a tag: when, with which value, under which (cleaned) name.
struct TsxTagInfo
{
  TDateTime TagUseDate = 0;
  double AssociatedValue = 0;
  QString TagName;
};

// The totals of a ranked tag as they were at its last rank notice.
struct TsxTagRankOldValues
{
  std::uint32_t Count = 0;
  double Value = 0;
  double Abs = 0;
};
