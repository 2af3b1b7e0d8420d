/*
 * Holds the state an entity edit dialog works on and moves data between the entity's properties
 * and a DTO of the entity's kind, which the global DTO factory creates and fills.
 */
#include "app/sxEntityValueObject.h"

// FEntity is declared before FDto, so it is already set when the DTO factory reads it. A null
// entity still gets a DTO but no data.
TsxEntityValueObject::TsxEntityValueObject(std::shared_ptr<IsxEntity> AEntity)
  : FEntity(std::move(AEntity)),
    FDto(sxEntityDtoFactory::Get().CreateDtoFor(FEntity.get()))
{
  if (FEntity)
    sxEntityDtoFactory::Get().GetDataFrom(FDto.get(), FEntity->GetProperties());
}

void TsxEntityValueObject::GetFromProperties(IsxEntityProperties* AProperties)
{
  sxEntityDtoFactory::Get().GetDataFrom(FDto.get(), AProperties);
  if (auto* configurable = dynamic_cast<IsxConfigurableEntityPropertiesEx*>(AProperties))
    FEditableValues = configurable->ConfigurableProperties();
}

void TsxEntityValueObject::SetToProperties(IsxEntityProperties* AProperties)
{
  sxEntityDtoFactory::Get().SetDataTo(FDto.get(), AProperties);
}

void TsxEntityValueObject::AssignTo(TsxEntityValueObject& ADest) const
{
  if (&ADest == this)
    return;
  ADest.FDialogTitle = FDialogTitle;
  ADest.FEditableValues = FEditableValues;
  FDto->AssignTo(*ADest.FDto);
}

std::unique_ptr<TsxEntityValueObject> TsxEntityValueObjectFactory::CreateFor(const std::shared_ptr<IsxEntity>& AEntity)
{
  return std::make_unique<TsxEntityValueObject>(AEntity);
}
