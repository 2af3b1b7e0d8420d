#pragma once
// Whether a tree row is hidden apart from the folds of its tree.

class TsxTreeRow;

// Hidden for any reason but a collapsed row above it: hidden by the user, under a hidden
// group, deleted. Lists that offer rows whatever the tree's expansion ask this instead of
// IsHidden, for which a row folded away under a collapsed row is hidden.
bool sxIsHiddenWhateverFolds(const TsxTreeRow& ARow);
