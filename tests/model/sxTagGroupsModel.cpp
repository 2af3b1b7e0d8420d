/*
 * Folds a tag group's figures by adding up its tags' counts and sums, for the year and for all
 * years; an id listed twice counts twice.
 */
#include "sxTagGroupsModel.h"

namespace sxModel {

TsxModelTag FoldTagGroup(const std::map<QUuid, TsxModelTag>& ATags, const std::vector<QUuid>& AGroupTags)
{
  TsxModelTag result;
  for (const QUuid& id : AGroupTags) {
    const auto tag = ATags.find(id);
    // An id the map doesn't hold is skipped, not an error.
    if (tag == ATags.end())
      continue;
    result.Count += tag->second.Count;
    result.Sum += tag->second.Sum;
    result.AllYearsCount += tag->second.AllYearsCount;
    result.AllYearsSum += tag->second.AllYearsSum;
  }
  return result;
}

} // namespace sxModel
