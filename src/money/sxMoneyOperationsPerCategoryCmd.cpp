/*
 * Runs one command on the operation rows summed into a category, a single node or a tag's counter
 * rows. A processor's Execute calls its CollectNodes, which walks nodes through WalkNode. WalkNode
 * gathers each operation row into FRows once, and only afterwards is the command run on each
 * gathered row its grid still lists. The free routines build a command and a processor on the
 * stack and run them. The portfolio routines first look the row up by ID and raise any failure
 * again under their own message prefix.
 */
#include "money/sxMoneyOperationsPerCategoryCmd.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxTreeNode.h"
#include "money/sxCategorizedVisualGrid.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsTags.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTagsControl.h"

#include <memory>

using VA = TsxValueAggregation;

// --- commands ------------------------------------------------------------------------------

void TsxMOCmd_DeleteOps::Execute(TsxMoneyOperationRow* ARow)
{
  // A null row, or a row without a grid, does nothing; otherwise the grid deletes the row at its
  // own index for it.
  if (IsxVisualGrid* grid = ARow ? ARow->OwnerGrid() : nullptr)
    grid->DeleteRow(grid->RowIndexOf(ARow));
}

void TsxMOCmd_RenameCat::Execute(TsxMoneyOperationRow* ARow)
{
  // No title is written here; reporting the change is what makes the row show the new one.
  if (ARow)
    OperationRowChanged(ARow);
}

void TsxMOCmd_RenameTag::Execute(TsxMoneyOperationRow* ARow)
{
  if (ARow)
    RenameTagInOperationRow(ARow, FCategoryID, FNewTitle);
}

void TsxMOCmd_RemoveTagFromTagList::Execute(TsxMoneyOperationRow* ARow)
{
  if (ARow)
    RemoveTagFromOperationRow(ARow, FCategoryID);
}

// --- TsxCustomCategoryLinkedOpsProcessor ---------------------------------------------------

int TsxCustomCategoryLinkedOpsProcessor::Execute()
{
  // State left from an earlier run is dropped first, so the same processor can run again.
  FRows.clear();
  FSeenRows.clear();
  FWalkedNodes.clear();
  if (!FCmd)
    return 0;
  CollectNodes();
  int done = 0;
  for (const TsxCollectedRow& item : FRows) {
    // An earlier step may have taken the row away (a deleted plan takes its sub-rows, a
    // handler may delete more): only a row its grid still lists is acted on.
    if (!StillListed(item))
      continue;
    // The count covers only rows the command ran on; five collected rows of which an earlier
    // deletion took two give 3.
    FCmd->Execute(item.Row);
    ++done;
  }
  FRows.clear();
  FSeenRows.clear();
  return done;
}

void TsxCustomCategoryLinkedOpsProcessor::CollectNodes()
{
  if (!FCategory)
    return;
  // The category's nodes are walked from last to first.
  for (int i = FCategory->NodesCount() - 1; i >= 0; --i)
    WalkNode(FCategory->GetNode(i));
}

// The grid and operation ID are copied while the row is still alive, because StillListed must not
// read a row that a later step may have freed.
void TsxCustomCategoryLinkedOpsProcessor::Collect(TsxMoneyOperationRow* ARow)
{
  // A row summed into several walked cells is acted on once.
  if (FSeenRows.insert(ARow).second)
    FRows.push_back({ARow, ARow->OwnerGrid(), ARow->OperationID()});
}

bool TsxCustomCategoryLinkedOpsProcessor::StillListed(const TsxCollectedRow& AItem)
{
  // A row that had no grid when collected is never acted on.
  if (!AItem.Grid)
    return false;
  // The operation's index finds it at once; a row without an operation GUID, or one the
  // index does not answer with, is looked for in the grid's list.
  if (auto* operations = dynamic_cast<TsxCustomMoneyOperationsGrid*>(AItem.Grid);
      operations && !AItem.OperationID.isNull()) {
    // The fast path only counts when the index's row is the very same pointer.
    const int index = operations->OperationByID(AItem.OperationID);
    if (index >= 0 && operations->RowByIndex(index) == AItem.Row)
      return true;
  }
  // The fallback scans the grid's list from the end, comparing pointers only.
  for (int r = AItem.Grid->RowCount() - 1; r >= 0; --r)
    if (AItem.Grid->RowByIndex(r) == AItem.Row)
      return true;
  return false;
}

void TsxCustomCategoryLinkedOpsProcessor::WalkNode(TsxCustomNode* ANode)
{
  TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
  // Non-tree nodes and nodes already walked in this run are skipped, so a node reached through two
  // parents, or through a link loop, is walked once.
  if (!node || !FWalkedNodes.insert(node).second)
    return;
  // Summands are copied into two lists and visited only after ForEachSummand returns, so
  // collecting and recursing never happen inside that enumeration.
  std::vector<TsxTreeNode*> added;
  std::vector<TsxTreeNode*> subtracted;
  node->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
    if (AKind == VA::vaAdd)
      added.push_back(ASummand);
    else if (AKind == VA::vaSubstract)
      subtracted.push_back(ASummand);
  });
  const auto visit = [&](TsxTreeNode* ASummand) {
    // The summand of an operation row is collected, and a summand whose parent is this node is
    // walked in turn; any other summand is passed over.
    if (auto* operation = dynamic_cast<TsxMoneyOperationRow*>(ASummand->Row()))
      Collect(operation);
    else if (ASummand->ParentNode() == node)
      WalkNode(ASummand);
  };
  // Subtracting summands are visited before adding ones, each list from last to first, and this
  // sets the order in which FRows is acted on.
  for (auto it = subtracted.rbegin(); it != subtracted.rend(); ++it)
    visit(*it);
  for (auto it = added.rbegin(); it != added.rend(); ++it)
    visit(*it);
}

// --- descendants ---------------------------------------------------------------------------

void TsxCustomNodeLinkedOpsProcessor::CollectNodes()
{
  WalkNode(FNode);
}

void TsxTagLinkedOpsProcessor::CollectNodes()
{
  if (!FCategory)
    return;
  // The tag's child rows are walked from last to first, skipping null ones, and every node of each
  // child is walked.
  for (int c = FCategory->ChildRowsCount() - 1; c >= 0; --c) {
    TsxTreeRow* child = FCategory->ChildRow(c);
    if (!child)
      continue;
    for (int i = child->NodesCount() - 1; i >= 0; --i)
      WalkNode(child->GetNode(i));
  }
}

void TsxTagLinkedOpsCurrentPeriodProcessor::CollectNodes()
{
  // Without a tags control or its OpsTotals column nothing is collected; otherwise only the node
  // at that column's index in each child is walked.
  TsxVisualCol* totals = FTagsControl ? FTagsControl->Columns()->OpsTotals() : nullptr;
  if (!FCategory || !totals)
    return;
  for (int c = FCategory->ChildRowsCount() - 1; c >= 0; --c)
    if (TsxTreeRow* child = FCategory->ChildRow(c))
      WalkNode(child->GetNode(totals->GetIndex()));
}

// --- routines ------------------------------------------------------------------------------

namespace {

void RunOn(TsxMoneyCategoryRow* ACategory, TsxMOCustomCMD& ACmd)
{
  // Collects from every node of the category.
  TsxCustomCategoryLinkedOpsProcessor processor(ACategory, &ACmd);
  processor.Execute();
}

// Runs AAction on the grid's portfolio category row of ACategoryID, if there is one; an error
// is raised again after AFailure.
template <typename TAction>
void WithPortfolioRow(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID, const QString& AFailure,
                      TAction AAction)
{
  // A null grid runs nothing and raises nothing.
  if (!AGrid)
    return;
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    // A row of another type, or no row with that ID, runs nothing.
    if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(AGrid->RowByID(ACategoryID)))
      AAction(row);
  } catch (const EsxException& E) {
    // The failure is raised again with AFailure placed before its message.
    TsxReRaiseBracket::ReRaise(E, AFailure + E.Message());
  }
}

} // namespace

// AGrid is not used: the rows are reached from the category's own nodes.
void DeleteCategoryRowOperations(TsxCategorizedVisualGrid* /*AGrid*/, TsxMoneyCategoryRow* ACategory)
{
  if (!ACategory)
    return;
  TsxMOCmd_DeleteOps cmd(ACategory->ID());
  RunOn(ACategory, cmd);
}

void DeleteNodeOperations(TsxCategorizedVisualGrid* /*AGrid*/, TsxCustomNode* ANode)
{
  // Only a node whose row is a money category is handled, and the command carries that category's
  // ID.
  auto* category = ANode ? dynamic_cast<TsxMoneyCategoryRow*>(ANode->Row()) : nullptr;
  if (!category)
    return;
  TsxMOCmd_DeleteOps cmd(category->ID());
  TsxCustomNodeLinkedOpsProcessor processor(category, &cmd, ANode);
  processor.Execute();
}

void DeleteCellOperations(TsxCategorizedVisualGrid* APortfolioGrid, TsxCustomNode* ANode)
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    DeleteNodeOperations(APortfolioGrid, ANode);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Ошибка удаления операций ячейки: ") + E.Message());
  }
}

void RenameCategoryRowOperations(TsxCategorizedVisualGrid* /*AGrid*/, TsxMoneyCategoryRow* ACategory,
                                 const QString& ANewTitle)
{
  if (!ACategory)
    return;
  TsxMOCmd_RenameCat cmd(ACategory->ID(), ANewTitle);
  RunOn(ACategory, cmd);
}

void DeleteAllCategoryOperations(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID)
{
  WithPortfolioRow(AGrid, ACategoryID, QStringLiteral("Ошибка при удалении всех операций категории: "),
                   [AGrid](TsxPortfolioCategoryRow* ARow) {
                     DeleteCategoryRowOperations(AGrid, ARow);
                     // The holding's row is deleted only after all its operations have been
                     // processed through its nodes.
                     AGrid->DeleteRow(AGrid->RowIndexOf(ARow));
                   });
}

void RenameCategory(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID, const QString& ANewTitle)
{
  WithPortfolioRow(AGrid, ACategoryID, QStringLiteral("Ошибка переименования категории: "),
                   [&](TsxPortfolioCategoryRow* ARow) {
                     // The shown title changes only for a user-added row. The user-defined title
                     // is set on every portfolio row, and then the row's operations are told to
                     // show it.
                     if (ARow->UserbyAdded())
                       ARow->SetTitle(ANewTitle);
                     ARow->SetUserDefinedTitle(ANewTitle);
                     RenameCategoryRowOperations(AGrid, ARow, ANewTitle);
                   });
}
