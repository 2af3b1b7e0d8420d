#pragma once
// The category row of the money control and the analytics grid: a configurable money
// category bound to an entity of the grid's repository (a rename on either side reaches
// the other), hidden while its parent group lists tags instead of categories; and the
// sorter that orders such rows by their sort key, then by title, then by ID.

#include "core/sxCustomSorter.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"
#include "money/sxMoneyControlGridColumns.h"

#include <memory>

class TsxMoneyControlCategoryRow : public TsxConfigurableMoneyCategoryRow,
                                   public IsxEntityInstanceFactory,
                                   public IsxActionSubject
{
public:
  ~TsxMoneyControlCategoryRow() override;
  const char* className() const override { return "TsxMoneyControlCategoryRow"; }

  // The row's totals nodes, read through a new values object for the row's current index.
  std::unique_ptr<IsxMoneyControlCategoryValues> Values() const;

  // --- the entity ---
  // Binds the row to AEntity: the instance held before lets go first. Nothing for none.
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }
  // IsxActionSubject: the entity behind the row; empty without an instance.
  std::shared_ptr<IsxEntity> GetEntity() override;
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

private:
  // The entity changed elsewhere: the row takes its configuration and title.
  void InstancePropertiesChanged(const void* ASender);
  // The entity was deleted elsewhere: a grid that shows entities drops the row's.
  void InstanceRemoved(const void* ASender);
  void ReleaseInstance();

  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};

// Orders the rows under a group: money category rows by their sort key (internal index),
// before any other row; ties by the user's title ignoring case, then by the ID text.
class TsxMoneyControlCategorySorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};
