/*
 * Binds a money category row to its entity in both directions and orders such rows. A rename of
 * the row reaches the entity through TitleChanged and EntityPropertiesChanged. A change the entity
 * reports from elsewhere comes back through InstancePropertiesChanged, which applies the row's
 * configuration and then the entity's title. The row's visibility also depends on its parent
 * group, and the sorter ranks rows by internal index, then title, then ID.
 */
#include "money/sxMoneyControlCategoryRow.h"

#include "core/sxObjectList.h"
#include "core/sxStringRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "money/sxMoneyControlGroups.h"

using CFP = TsxCategoryRowConfigProperty;

std::unique_ptr<IsxMoneyControlCategoryValues> TsxMoneyControlCategoryRow::Values() const
{
  return std::make_unique<TsxMoneyControlCategoryValues>(GetIndex(), OwnerGrid());
}

// --- the entity ----------------------------------------------------------------------------

void TsxMoneyControlCategoryRow::EntityPropertiesChanged()
{
  if (!IsGridReloaded())
    ShareTitleChange();
}

void TsxMoneyControlCategoryRow::InstancePropertiesChanged(const void* ASender)
{
  // A notice this row sent itself is ignored, and so is one that reaches a row holding no
  // instance.
  if (SentByThisRow(ASender) || !EntityInstance())
    return;
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetToGridRow();
  // The entity's title overrides whatever the configuration just set as the user's title.
  if (const std::shared_ptr<IsxEntity> entity = GetEntity())
    SetUserDefinedTitle(entity->GetTitle());
  SetTitle(UserDefinedTitle());
  SetChanged();
}

// --- row hooks -----------------------------------------------------------------------------

void TsxMoneyControlCategoryRow::InitDefaults()
{
  TsxEntityCategoryRow::InitDefaults();
  // Any instance the row held is released after the base defaults are set.
  ReleaseInstance();
}

bool TsxMoneyControlCategoryRow::IsHidden() const
{
  if (TsxEntityCategoryRow::IsHidden())
    return true;
  const auto* group = dynamic_cast<const TsxMoneyCategoryListGroup*>(ParentRow());
  return group && group->ListedCategories() == TsxListedCategories::lcatTag;
}

void TsxMoneyControlCategoryRow::TitleChanged()
{
  TsxEntityCategoryRow::TitleChanged();
  EntityPropertiesChanged();
}

void TsxMoneyControlCategoryRow::InitConfigurableProperties()
{
  TsxEntityCategoryRow::InitConfigurableProperties();
  SetConfigurableProperties(ConfigurableProperties() +
                            TsxCategoryRowConfigProperties{CFP::cfpTitle, CFP::cfpHidden, CFP::cfpDescr});
}

// --- TsxMoneyControlCategorySorter ---------------------------------------------------------

int TsxMoneyControlCategorySorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  auto* a = const_cast<TsxMoneyCategoryRow*>(dynamic_cast<const TsxMoneyCategoryRow*>(AObj1));
  auto* b = const_cast<TsxMoneyCategoryRow*>(dynamic_cast<const TsxMoneyCategoryRow*>(AObj2));
  // A row that is not a money category sorts after one that is; two such rows compare equal.
  if (!a || !b)
    return (a ? 0 : 1) - (b ? 0 : 1);
  // Compared, not subtracted: the catch-all row's key is the largest int.
  if (a->InternalIndex() != b->InternalIndex())
    return a->InternalIndex() < b->InternalIndex() ? -1 : 1;
  if (const int byTitle = sxStringRoutines::CompareTextIgnoreCase(a->UserDefinedTitle(), b->UserDefinedTitle()))
    return byTitle;
  return sxStringRoutines::CompareTextIgnoreCase(a->IDtext(), b->IDtext());
}
