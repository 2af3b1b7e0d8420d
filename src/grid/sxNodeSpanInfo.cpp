#include "grid/sxNodeSpanInfo.h"

#include "grid/sxCustomNode.h"

#include <algorithm>
#include <utility>

TsxNodeSpanInfo::~TsxNodeSpanInfo()
{
  SetSpannedBy(nullptr);
  ReleaseCovered();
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
