#include "money/sxCategoryEditVisualGrid.h"

#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxTreeNode.h"
#include "money/sxMoneyCategoryRow.h"

#include <unordered_set>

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
  // The handler writes an operation again and may delete rows summed here, and with them
  // their nodes: a copy of the summands made before it ran may name nodes that are gone. So
  // the rows to ask for are noted first (pointers kept only to recognise them, never
  // followed), and the next one is taken from the summands as they are after each call, last
  // first as listed: a row that went is not among them any more. Each row is asked for once
  // however many of its nodes the sum holds, and a row the handler adds is not asked for.
  std::unordered_set<const TsxCustomRow*> pending;
  node->ForEachSummand([&](TsxTreeNode* ASummand, TsxValueAggregation) {
    if (TsxCustomRow* owner = ASummand->Row(); owner && owner != ARow)
      pending.insert(owner);
  });
  while (!pending.empty()) {
    TsxCustomRow* next = nullptr;
    node->ForEachSummand([&](TsxTreeNode* ASummand, TsxValueAggregation) {
      if (TsxCustomRow* owner = ASummand->Row(); pending.count(owner))
        next = owner;
    });
    if (!next)
      return;
    pending.erase(next);
    FOnRenewLinkedOperationNeeded(this, next);
  }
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
