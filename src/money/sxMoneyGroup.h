#pragma once
// A built-in group row (incomes, expenses, current accounts, a tag group ...), bound to the
// entity that stands for it: a rename of the entity renames the group, and a rename of the
// group reaches the entity and every other view of it.

#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"

#include <memory>

class IsxMoneyCategoryValues;

class TsxMoneyGroup : public TsxConfigurableMoneyCategoryRow, public IsxEntityInstanceFactory
{
public:
  ~TsxMoneyGroup() override;
  const char* className() const override { return "TsxMoneyGroup"; }

  // IsxEntityInstanceFactory: binds the group to AEntity (nothing for none).
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }

  // The group's total nodes in its grid, read through a new values object.
  virtual std::unique_ptr<IsxMoneyCategoryValues> Values() const;

  void InitDefaults() override;
  void TitleChanged() override;

protected:
  // The user may describe a group but not rename it.
  void InitConfigurableProperties() override;
  // The entity changed elsewhere: the group takes its title.
  virtual void EntityPropertiesChanged(const void* ASender);

private:
  void ReleaseInstance();

  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};
