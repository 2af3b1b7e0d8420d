#pragma once
// A configurable money category row bound to an entity of its grid's repository: it holds
// the entity's instance, lets go of it before it takes another and as it goes, and hears
// through it of the entity's changes and deletion elsewhere. The category rows of the money
// control, its tag rows, and the tags grid's tags and tag groups are such rows.

#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"

#include <memory>

class TsxEntityCategoryRow : public TsxConfigurableMoneyCategoryRow,
                             public IsxEntityInstanceFactory,
                             public IsxActionSubject
{
public:
  ~TsxEntityCategoryRow() override;
  const char* className() const override { return "TsxEntityCategoryRow"; }

  // Binds the row to AEntity: the instance held before lets go first. Nothing for none.
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }
  // IsxActionSubject: the entity behind the row; empty without an instance.
  std::shared_ptr<IsxEntity> GetEntity() override;

protected:
  // The entity changed elsewhere (ASender is who changed it; the row itself when it did).
  virtual void InstancePropertiesChanged(const void* ASender) = 0;
  // The entity was deleted elsewhere: a grid that shows entities drops the row's.
  virtual void InstanceRemoved(const void* ASender);
  void ReleaseInstance();
  // Whether a change came from this row itself: the row sends its changes under one address,
  // whatever class of row it is.
  bool SentByThisRow(const void* ASender) const { return ASender == static_cast<const void*>(this); }
  // Every other holder of the entity refreshes (the row itself is the sender).
  void ShareEntityChange();
  // The row's title differs from its entity's (exactly): the entity reads the row again.
  void ShareTitleChange();

private:
  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};
