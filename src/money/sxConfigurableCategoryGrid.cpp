/*
 * Runs configuration mode over the grid's configurable rows by recursing through their subtrees,
 * turns a check-box click into the hidden flag of the row's configuration, and keeps a row key
 * index by external ID. Entering and leaving the mode go in pairs: InitCategoryConfigurator adds
 * the check boxes and SaveCategoryConfigurator commits and removes them. A row moved under a
 * parent that is in the mode joins it by itself. Rows report a changed external ID through
 * CategoryExternalIDChanged, which keeps the index in step with their configurations.
 */
#include "money/sxConfigurableCategoryGrid.h"

#include "core/sxCachedCast.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxCustomNode.h"

using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;
using Row = TsxConfigurableMoneyCategoryRow;

TsxConfigurableCategoryGrid::TsxConfigurableCategoryGrid(QWidget* AParent) : TsxCategorizedVisualGrid(AParent) {}

TsxConfigurableCategoryGrid::~TsxConfigurableCategoryGrid() = default;

void TsxConfigurableCategoryGrid::init()
{
  TsxCategorizedVisualGrid::init();
  FRemByUserCategories.reserve(24);
  // Until init runs the slot is -1, so the index is never updated or consulted. The key comes from
  // the row's configuration: non-configurable rows and rows without a parseable ID key to the null
  // GUID.
  FExternalIDSlot = AddRowKeyIndex([](const TsxCustomRow* ARow) {
    const auto* row = sxCachedCast<const Row>(ARow);
    return row ? row->ExternalID() : QUuid();
  });
}

// --- configuration mode --------------------------------------------------------------------

void TsxConfigurableCategoryGrid::ConfiguratorStep(Row* ARow)
{
  // The row enters the mode before its children, and the children are re-sorted only after all of
  // them have entered it, since each entry invalidates its row's position.
  ARow->InitConfigurator();
  if (!ARow->HasChildRows())
    return;
  TsxListOfRows* children = ARow->ChildRows();
  for (int i = children->Count() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<Row*>(children->GetRow(i)))
      ConfiguratorStep(child);
  children->Sort();
}

void TsxConfigurableCategoryGrid::SaveConfiguratorStep(Row* ARow)
{
  // Only children that are themselves in the mode are descended into, so a subtree that never
  // entered it is left as it is.
  if (ARow->IsConfigurated())
    ARow->SaveConfigurator();
  if (!ARow->HasChildRows())
    return;
  TsxListOfRows* children = ARow->ChildRows();
  for (int i = children->Count() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<Row*>(children->GetRow(i)); child && child->IsConfigurated())
      SaveConfiguratorStep(child);
}

void TsxConfigurableCategoryGrid::InitCategoryConfigurator(Row* AConfiguredCategory)
{
  if (AConfiguredCategory) {
    ConfiguratorStep(AConfiguredCategory);
    return;
  }
  for (int r = RowListCount() - 1; r >= 0; --r) {
    auto* row = dynamic_cast<Row*>(GetRow(r));
    if (!row)
      continue;
    // Fixed-position headers are never configured; a top-level row only when FTopRowsConfigurable
    // is set.
    const bool fixedHeader = row->IsHeader() && row->FixedPosition() != TsxNodeContainerFixedPos::nfpNone;
    if (!fixedHeader && (row->HasParentRow() || FTopRowsConfigurable))
      ConfiguratorStep(row);
  }
}

void TsxConfigurableCategoryGrid::SaveCategoryConfigurator(Row* AConfiguredCategory)
{
  if (AConfiguredCategory) {
    SaveConfiguratorStep(AConfiguredCategory);
    return;
  }
  // Leaving the mode skips every header, fixed or not.
  for (int r = RowListCount() - 1; r >= 0; --r)
    if (auto* row = dynamic_cast<Row*>(GetRow(r)); row && !row->IsHeader())
      SaveConfiguratorStep(row);
}

void TsxConfigurableCategoryGrid::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                                   TsxCustomRow* AChildRow)
{
  auto* parent = sxCachedCast<Row>(AParentRow);
  // The moved row and its subtree join the mode only when the new parent is in it and the grid is
  // not cleared; the base handling runs afterwards in every case.
  if (parent && parent->IsConfigurated() && !IsCleared())
    if (auto* child = dynamic_cast<Row*>(AChildRow))
      InitCategoryConfigurator(child);
  TsxCategorizedVisualGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
}

void TsxConfigurableCategoryGrid::NodeButtonClick(int ACol, int ARow, Qt::MouseButton AMouseButton,
                                                  TsxVisualNodeButton AButton)
{
  // The base class handles the click first; only then is it filtered down to left clicks on the
  // check button in the title column.
  TsxCategorizedVisualGrid::NodeButtonClick(ACol, ARow, AMouseButton, AButton);
  if (ACol < 0 || ARow < 0 || AButton != VB::nbnCheck || AMouseButton != Qt::LeftButton)
    return;
  const TsxVisualCol* titles = CategoryTitles();
  if (!titles || ACol != titles->GetIndex())
    return;
  auto* row = dynamic_cast<Row*>(GetRow(ARow));
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (!row || !node || !row->IsConfigurated())
    return;
  // Unchecked means hidden. The setter fires cfpHidden, and the row, still in the mode, only syncs
  // its check box back from the configuration.
  if (TsxCategoryRowConfig* config = row->UserConfig())
    config->SetHidden(node->GetButtonStates(VB::nbnCheck) == VBS::nbsOff);
}

// --- external IDs --------------------------------------------------------------------------

Row* TsxConfigurableCategoryGrid::RowByExternalID(const QUuid& AExternalID, TsxCustomRow* AParentCategory)
{
  // The null GUID is the key of every row without an external ID, so it never names a category.
  if (AExternalID.isNull())
    return nullptr;
  // The index lookup and the scan of the children both run under the grid's items lock.
  TsxItemsLockGuard lock(*this);
  auto* found = dynamic_cast<Row*>(RowByKey(FExternalIDSlot, AExternalID));
  // Without a parent the index hit is the answer; with one it is accepted only when it sits
  // directly under that parent.
  if (!AParentCategory || (found && found->GetParentRow() == AParentCategory))
    return found;
  // Another category elsewhere may carry the same ID last: look among the parent's children.
  auto* parent = dynamic_cast<TsxTreeRow*>(AParentCategory);
  // No index hit means no row carries the ID, so the children are not scanned.
  if (!found || !parent || !parent->HasChildRows())
    return nullptr;
  Row* result = nullptr;
  int resultIndex = -1;
  TsxListOfRows* children = parent->ChildRows();
  // Among the children with the ID, the one with the highest row index wins: children at rows 12
  // and 30 give row 30.
  for (int i = children->Count() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<Row*>(children->GetRow(i)); child && child->ExternalID() == AExternalID)
      if (const int index = RowIndexOf(child); index > resultIndex) {
        result = child;
        resultIndex = index;
      }
  return result;
}

void TsxConfigurableCategoryGrid::CategoryExternalIDChanged(Row* ARow, const QUuid& AOldID, const QUuid& ANewID)
{
  // Before init the slot is -1 and the change is not recorded.
  if (FExternalIDSlot >= 0)
    RowKeyChanged(FExternalIDSlot, ARow, AOldID, ANewID);
}
