#pragma once
// The category row of the money control and the analytics grid: a configurable money
// category bound to an entity of the grid's repository (a rename on either side reaches
// the other), hidden while its parent group lists tags instead of categories; and the
// sorter that orders such rows by their sort key, then by title, then by ID.

#include "core/sxCustomSorter.h"
#include "money/sxEntityCategoryRow.h"
#include "money/sxMoneyControlGridColumns.h"

#include <memory>

class TsxMoneyControlCategoryRow : public TsxEntityCategoryRow
{
public:
  const char* className() const override { return "TsxMoneyControlCategoryRow"; }

  // The row's totals nodes, read through a new values object for the row's current index.
  std::unique_ptr<IsxMoneyControlCategoryValues> Values() const;

  // --- the entity ---
  // The row's title differs from its entity's (exactly): the entity reads the row again.
  // Nothing while the grid reloads.
  void EntityPropertiesChanged();

  // --- row hooks ---
  void InitDefaults() override;
  // Also hidden while the parent group lists tags.
  bool IsHidden() const override;
  void TitleChanged() override;

protected:
  // The user may rename, hide and describe the category.
  void InitConfigurableProperties() override;
  // The entity changed elsewhere: the row takes its configuration and title.
  void InstancePropertiesChanged(const void* ASender) override;
};

// Orders the rows under a group: money category rows by their sort key (internal index),
// before any other row; ties by the user's title ignoring case, then by the ID text.
class TsxMoneyControlCategorySorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};
