#include "money/sxMoneyControlTagRow.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"

TsxMoneyControlTagRow::~TsxMoneyControlTagRow()
{
  ReleaseInstance();
}

void TsxMoneyControlTagRow::ReleaseInstance()
{
  // The repository keeps the instance until the entity goes: it must not call back into a
  // row that is gone.
  if (FEntityInstance) {
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

void TsxMoneyControlTagRow::InitDefaults()
{
  TsxConfigurableMoneyCategoryRow::InitDefaults();
  SetUserbyAdded(true);
  SetColor(DefaultColor);
  ReleaseInstance();
}

void TsxMoneyControlInvestTagRow::InitDefaults()
{
  TsxMoneyControlTagRow::InitDefaults();
  SetColor(DefaultColor);
}

bool TsxMoneyControlTagRow::IsHidden() const
{
  if (TsxConfigurableMoneyCategoryRow::IsHidden())
    return true;
  const auto* group = dynamic_cast<const TsxMoneyCategoryListGroup*>(ParentRow());
  return group && group->ListedCategories() != TsxListedCategories::lcatTag;
}

bool TsxMoneyControlTagRow::GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState ANodeState,
                                             TsxVisualNodeDrawStyle& ADrawStyle)
{
  const bool result = TsxConfigurableMoneyCategoryRow::GetNodeDrawStyle(ANodeType, ANodeState, ADrawStyle);
  if (ANodeType.Contains(TsxNodeTypes::ndtHeader))
    ADrawStyle.FontColor = HeaderFontColor();
  return result;
}

// --- the entity ----------------------------------------------------------------------------

std::shared_ptr<IsxEntityInstance>
TsxMoneyControlTagRow::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return nullptr;
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { InstancePropertiesChanged(ASender); };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { InstanceRemoved(ASender); };
  return FEntityInstance;
}

std::shared_ptr<IsxEntity> TsxMoneyControlTagRow::GetEntity()
{
  return FEntityInstance ? FEntityInstance->Entity() : nullptr;
}

void TsxMoneyControlTagRow::CategoryLinked(TsxCategoryRow* ALinkedRow)
{
  TsxConfigurableMoneyCategoryRow::CategoryLinked(ALinkedRow);
  const std::shared_ptr<IsxEntity> entity = TsxMoneyEntity::EntityOfRow(ALinkedRow);
  if (!entity)
    return;
  if (const std::shared_ptr<IsxEntityRepository> repository = entity->GetRepository())
    repository->CreateInstanceFor(entity, this);
}

void TsxMoneyControlTagRow::InstancePropertiesChanged(const void* ASender)
{
  if (ASender == static_cast<const void*>(this) || !FEntityInstance)
    return;
  if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
    SetTitle(entity->GetTitle());
}

void TsxMoneyControlTagRow::InstanceRemoved(const void* ASender)
{
  if (ASender == static_cast<const void*>(this))
    return;
  SetOfficiallyRemoved(true);
  SetUserbyRemoved(true);
  ReleaseInstance();
}

// --- new operations ------------------------------------------------------------------------

QUuid TsxMoneyControlTagRow::LastUsedCategoryOf(const TsxConfigurableMoneyCategoryRow* ARow) const
{
  if (!ARow)
    return {};
  const QUuid id = ARow->LastUsed().SubCategoryID;
  IsxVisualGrid* grid = OwnerGrid();
  if (id.isNull() || !grid)
    return id;
  return dynamic_cast<TsxMoneyControlTagRow*>(grid->GetRowByID(id)) ? QUuid() : id;
}

void TsxMoneyControlTagRow::GetNewOperationInfo(TsxMoneyOperationInfo& AInfo) const
{
  auto* parent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ParentRow());
  QUuid category = LastUsedCategoryOf(this);
  if (category.isNull() && parent)
    category = LastUsedCategoryOf(parent);
  IsxVisualGrid* grid = OwnerGrid();
  if (category.isNull() || !grid || !grid->GetRowByID(category)) {
    TsxCustomRow* up = GetParentRow();
    category = up ? up->ID() : QUuid();
  }
  AInfo.CategoryID = category;
  if (FEntityInstance)
    if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
      AInfo.TagList = AInfo.TagList + ';' + sxGUIDRoutines::GUIDToAnsiString(entity->GetID());
}
