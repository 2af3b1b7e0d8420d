#pragma once
// What an entity edit dialog works on: the entity, its DTO, which of its values the user may
// change and the dialog's title.

#include "app/sxEntityDto.h"
#include "core/sxCommonTypes.h"
#include "money/sxIEntity.h"

#include <QString>
#include <memory>

class TsxCustomRow;

class TsxEntityValueObject
{
public:
  // The DTO of the entity's kind, filled from the entity's properties.
  explicit TsxEntityValueObject(std::shared_ptr<IsxEntity> AEntity);
  TsxEntityValueObject(const TsxEntityValueObject&) = delete;
  TsxEntityValueObject& operator=(const TsxEntityValueObject&) = delete;

  // Fills the DTO from the properties; the editable values become their configurable set.
  void GetFromProperties(IsxEntityProperties* AProperties);
  // Writes the DTO into the properties.
  void SetToProperties(IsxEntityProperties* AProperties);
  // The dialog title, the editable values and the DTO's contents.
  void AssignTo(TsxEntityValueObject& ADest) const;

  const std::shared_ptr<IsxEntity>& Entity() const { return FEntity; }
  TsxEntityDto* Dto() const { return FDto.get(); }

  TsxCategoryRowConfigProperties FEditableValues;
  QString FDialogTitle;
  // The grid row the entity came from; null when none was given.
  TsxCustomRow* FSourceRow = nullptr;

private:
  std::shared_ptr<IsxEntity> FEntity;
  std::unique_ptr<TsxEntityDto> FDto;
};

class TsxEntityValueObjectFactory
{
public:
  static std::unique_ptr<TsxEntityValueObject> CreateFor(const std::shared_ptr<IsxEntity>& AEntity);
};
