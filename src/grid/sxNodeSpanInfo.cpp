/*
 * Keeps the two ends of a span link in step: a covered node's record names its coverer, and the
 * coverer's record lists the covered node in FCovered. SetSpannedBy edits both ends together,
 * ReleaseCovered clears the back pointers of the nodes this record covers, and MoveToGrid keeps
 * the grid's count of span records in step with the record's life.
 */
#include "grid/sxNodeSpanInfo.h"

#include "grid/sxCustomNode.h"
#include "grid/sxIVisualGrid.h"

#include <algorithm>
#include <utility>

TsxNodeSpanInfo::TsxNodeSpanInfo(TsxCustomNode* AOwner) : FOwner(AOwner)
{
  MoveToGrid(AOwner ? AOwner->OwnerGrid() : nullptr);
}

TsxNodeSpanInfo::~TsxNodeSpanInfo()
{
  // Teardown order: leave the coverer's list, free the covered nodes, then give the grid's count
  // back, since MoveToGrid(nullptr) lowers it by one.
  SetSpannedBy(nullptr);
  ReleaseCovered();
  MoveToGrid(nullptr);
}

void TsxNodeSpanInfo::MoveToGrid(IsxGridChangeReports* AGrid)
{
  if (AGrid == FGrid)
    return;
  if (FGrid)
    FGrid->SpanInfoCountChanged(-1);
  FGrid = AGrid;
  if (FGrid)
    FGrid->SpanInfoCountChanged(1);
}

void TsxNodeSpanInfo::SetSpannedBy(TsxCustomNode* ANode)
{
  if (ANode == FSpannedByNode)
    return;
  if (FSpannedByNode)
    if (TsxNodeSpanInfo* old = FSpannedByNode->NodeSpanInfo()) {
      auto& list = old->FCovered;
      list.erase(std::remove(list.begin(), list.end(), FOwner), list.end());
    }
  FSpannedByNode = ANode;
  if (ANode)
    ANode->EnsureSpanInfo().FCovered.push_back(FOwner);
}

void TsxNodeSpanInfo::ReleaseCovered()
{
  std::vector<TsxCustomNode*> covered;
  // Swapping first leaves FCovered empty and lets the loop run on its own copy; only nodes still
  // naming this owner as coverer are cleared and marked changed.
  covered.swap(FCovered);
  for (TsxCustomNode* node : covered) {
    TsxNodeSpanInfo* info = node->NodeSpanInfo();
    if (info && info->FSpannedByNode == FOwner) {
      info->FSpannedByNode = nullptr;
      node->SetChangedBySpan();
    }
  }
  FSpanHorzTillNode = nullptr;
  FSpanVertTillNode = nullptr;
}
