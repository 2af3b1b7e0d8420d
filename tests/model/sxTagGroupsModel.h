#pragma once
// The independent model's tag groups: a group the user makes on the tags page and puts tags
// into shows, from the moment it is made, what its tags show together: how many operations
// carry them and for how much, in the year shown. Plain sums over the model's tags.

#include "sxMoneyModel.h"

#include <QUuid>

#include <vector>

namespace sxModel {

// The figures of a group holding the tags AGroupTags, from the tags' figures ATags (a tag
// without figures adds nothing).
TsxModelTag FoldTagGroup(const std::map<QUuid, TsxModelTag>& ATags, const std::vector<QUuid>& AGroupTags);

} // namespace sxModel
