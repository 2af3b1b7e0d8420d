/*
 * Tag rows of the money control: user-added rows that show only while their parent list group
 * lists tags. They link to the entity of a category row, follow that entity's title and removal,
 * and fill in a new operation's category and tag list. InitDefaults drops any instance the base
 * made; CategoryLinked asks the entity's repository for a new instance bound to this row.
 */
#include "money/sxMoneyControlTagRow.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"

void TsxMoneyControlTagRow::InitDefaults()
{
  TsxEntityCategoryRow::InitDefaults();
  SetUserbyAdded(true);
  SetColor(DefaultColor);
  ReleaseInstance();
}

void TsxMoneyControlInvestTagRow::InitDefaults()
{
  TsxMoneyControlTagRow::InitDefaults();
  // Runs after the base step, so this class's DefaultColor replaces the one the base set.
  SetColor(DefaultColor);
}

bool TsxMoneyControlTagRow::IsHidden() const
{
  if (TsxEntityCategoryRow::IsHidden())
    return true;
  // Under a parent that is not a list group the row is shown; under a list group, only while that
  // group lists tags.
  const auto* group = dynamic_cast<const TsxMoneyCategoryListGroup*>(ParentRow());
  return group && group->ListedCategories() != TsxListedCategories::lcatTag;
}

bool TsxMoneyControlTagRow::GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState ANodeState,
                                             TsxVisualNodeDrawStyle& ADrawStyle)
{
  const bool result = TsxEntityCategoryRow::GetNodeDrawStyle(ANodeType, ANodeState, ADrawStyle);
  // Header nodes take the header font colour whatever the base chose; the base's result is
  // returned unchanged.
  if (ANodeType.Contains(TsxNodeTypes::ndtHeader))
    ADrawStyle.FontColor = HeaderFontColor();
  return result;
}

// --- the entity ----------------------------------------------------------------------------

void TsxMoneyControlTagRow::CategoryLinked(TsxCategoryRow* ALinkedRow)
{
  TsxEntityCategoryRow::CategoryLinked(ALinkedRow);
  const std::shared_ptr<IsxEntity> entity = TsxMoneyEntity::EntityOfRow(ALinkedRow);
  if (!entity)
    return;
  if (const std::shared_ptr<IsxEntityRepository> repository = entity->GetRepository())
    repository->CreateInstanceFor(entity, this);
}

void TsxMoneyControlTagRow::InstancePropertiesChanged(const void* ASender)
{
  // Changes this row sent itself are ignored, so the title it set is not written back to it.
  if (SentByThisRow(ASender) || !EntityInstance())
    return;
  if (const std::shared_ptr<IsxEntity> entity = GetEntity())
    SetTitle(entity->GetTitle());
}

void TsxMoneyControlTagRow::InstanceRemoved(const void* ASender)
{
  if (SentByThisRow(ASender))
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
  // Without a grid the id is returned as is; an id that names a tag row becomes null, so a tag is
  // never taken as a category.
  if (id.isNull() || !grid)
    return id;
  return sxIsCategoryTagKind(sxMoneyRowKindOf(grid->GetRowByID(id))) ? QUuid() : id;
}

void TsxMoneyControlTagRow::GetNewOperationInfo(TsxMoneyOperationInfo& AInfo) const
{
  auto* parent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ParentRow());
  QUuid category = LastUsedCategoryOf(this);
  // Fallback order: this row's last category, then the parent's, then the parent row's own ID when
  // none is found or the grid no longer holds it.
  if (category.isNull() && parent)
    category = LastUsedCategoryOf(parent);
  IsxVisualGrid* grid = OwnerGrid();
  if (category.isNull() || !grid || !grid->GetRowByID(category)) {
    TsxCustomRow* up = GetParentRow();
    category = up ? up->ID() : QUuid();
  }
  AInfo.CategoryID = category;
  if (const std::shared_ptr<TsxEntityInstance>& instance = EntityInstance())
    if (const std::shared_ptr<IsxEntity> entity = instance->Entity())
      AInfo.TagList = AInfo.TagList + ';' + sxGUIDRoutines::GUIDToAnsiString(entity->GetID());
}
