#pragma once
// A tag as a row of the money control: shown under the groups that list the tags used with
// their categories, bound to the tag's entity (it follows the tag's renames and goes when
// the tag goes), and the source of a new operation that carries the tag.

#include "core/sxCommonTypes.h"
#include "money/sxEntityCategoryRow.h"

#include <memory>

class TsxMoneyControlTagRow : public TsxEntityCategoryRow
{
public:
  static constexpr TColor DefaultColor = 0xC4794D;

  const char* className() const override { return "TsxMoneyControlTagRow"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkCategoryTag; }

  // A new operation made from one of the row's cells: the category is the one last used
  // with the row (or with its parent), else the parent category; the tag is appended to the
  // record's tag list.
  void GetNewOperationInfo(TsxMoneyOperationInfo& AInfo) const;

  // The colour its header nodes are drawn with.
  virtual TColor HeaderFontColor() const { return 0xFFFFFF; }
  // Header nodes take the row's header font colour.
  bool GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState ANodeState,
                        TsxVisualNodeDrawStyle& ADrawStyle) override;

  // --- row hooks ---
  // Added by the user, its own colour, no entity.
  void InitDefaults() override;
  // Also hidden under a group that lists categories.
  bool IsHidden() const override;

protected:
  // Linked to the tags grid's row of the tag: the row takes that tag's entity.
  void CategoryLinked(TsxCategoryRow* ALinkedRow) override;
  // The tag was renamed: the row takes its title.
  void InstancePropertiesChanged(const void* ASender) override;
  // The tag was deleted: the row counts as removed and lets go of the entity.
  void InstanceRemoved(const void* ASender) override;

private:
  // The last-used category of ARow, unless it names a tag row of the grid.
  QUuid LastUsedCategoryOf(const TsxConfigurableMoneyCategoryRow* ARow) const;
};

// A tag row under an investment group.
class TsxMoneyControlInvestTagRow : public TsxMoneyControlTagRow
{
public:
  static constexpr TColor DefaultColor = 0x00CFFF;

  const char* className() const override { return "TsxMoneyControlInvestTagRow"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkInvestTag; }
  TColor HeaderFontColor() const override { return 0; }
  void InitDefaults() override;
};
