#include "money/sxCategoryEditVisualGrid.h"

#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxTreeNode.h"
#include "money/sxMoneyCategoryRow.h"

#include <vector>

TsxCategoryEditVisualGrid::TsxCategoryEditVisualGrid(QWidget* AParent) : TsxConfigurableCategoryGrid(AParent) {}

TsxCategoryEditVisualGrid::~TsxCategoryEditVisualGrid() = default;

// --- new operations ------------------------------------------------------------------------

TDateTime TsxCategoryEditVisualGrid::DateForNewOperation(QObject* Sender, TsxMoneyOperationInfo* AOpInfo)
{
  if (FOnGetDateForNewOperation)
    return FOnGetDateForNewOperation(Sender, AOpInfo);
  return TsxDateRoutines::Today();
}

void TsxCategoryEditVisualGrid::GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo)
{
  if (!ANode)
    return;
  if (const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(ANode->Row()); row && !row->CurrencyID().isNull())
    AInfo.CurrencyID = row->CurrencyID();
  AInfo.OperationDate = DateForNewOperation(this, &AInfo);
}

void TsxCategoryEditVisualGrid::AddNewOperationByCategoryNode(int ACol, int ARow)
{
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  GetCategoryInfoByNode(GetGridNode(ACol, ARow), info);
  if (FOnInsertRequest)
    FOnInsertRequest(this, info);
}

void TsxCategoryEditVisualGrid::RenewLinkedOperations(TsxCustomRow* ARow, TsxCustomNode* ANode)
{
  if (IsReloaded() || !ANode || !ARow || !FOnRenewLinkedOperationNeeded || !ANode->HasNodesToSum())
    return;
  TsxTreeNode* node = ANode->AsTreeNode();
  if (!node)
    return;
  TsxUpdateGuard update(*this);
  TsxItemsLockGuard lock(*this);
  std::vector<TsxTreeNode*> summands;
  node->ForEachSummand([&summands](TsxTreeNode* ASummand, TsxValueAggregation) { summands.push_back(ASummand); });
  for (auto it = summands.rbegin(); it != summands.rend(); ++it)
    if (TsxCustomRow* owner = (*it)->Row(); owner && owner != ARow)
      FOnRenewLinkedOperationNeeded(this, owner);
}

// --- hooks ---------------------------------------------------------------------------------

void TsxCategoryEditVisualGrid::ClearGridStep()
{
  TsxConfigurableCategoryGrid::ClearGridStep();
  if (IsLoadingOrDestroying())
    return;
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  SetDefaultStruct();
  AfterSetDefaultStruct();
}

void TsxCategoryEditVisualGrid::DoNodeDblClick(int ACol, int ARow)
{
  const TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (node && node->IsEditable() && FOnInsertRequest) {
    AddNewOperationByCategoryNode(ACol, ARow);
    return;
  }
  TsxConfigurableCategoryGrid::DoNodeDblClick(ACol, ARow);
}

void TsxCategoryEditVisualGrid::RowRemoving(int AIndex)
{
  TsxConfigurableCategoryGrid::RowRemoving(AIndex);
  if (!IsReloaded() && FOnDeleteCategory)
    FOnDeleteCategory(this, AIndex);
}
