#pragma once
// A tag as a row of the money control: shown under the groups that list the tags used with
// their categories, bound to the tag's entity (it follows the tag's renames and goes when
// the tag goes), and the source of a new operation that carries the tag.

#include "core/sxCommonTypes.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"

#include <memory>

class TsxMoneyControlTagRow : public TsxConfigurableMoneyCategoryRow,
                              public IsxEntityInstanceFactory,
                              public IsxActionSubject
{
public:
  static constexpr TColor DefaultColor = 0xC4794D;

  ~TsxMoneyControlTagRow() override;
  const char* className() const override { return "TsxMoneyControlTagRow"; }

  // --- the entity ---
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  std::shared_ptr<IsxEntity> GetEntity() override;
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }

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

private:
  // The last-used category of ARow, unless it names a tag row of the grid.
  QUuid LastUsedCategoryOf(const TsxConfigurableMoneyCategoryRow* ARow) const;
  void InstancePropertiesChanged(const void* ASender);
  void InstanceRemoved(const void* ASender);
  void ReleaseInstance();

  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};

// A tag row under an investment group.
class TsxMoneyControlInvestTagRow : public TsxMoneyControlTagRow
{
public:
  static constexpr TColor DefaultColor = 0x00CFFF;

  const char* className() const override { return "TsxMoneyControlInvestTagRow"; }
  TColor HeaderFontColor() const override { return 0; }
  void InitDefaults() override;
};
