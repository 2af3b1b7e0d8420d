#pragma once
// The span data of one node: how many displayed columns to its right and rows below it
// the node covers, the last node covered each way, and, for a covered node, the node that
// covers it. It exists only while the node takes part in a span and lives in the node's
// side record.
//
// The link between a covering node and the nodes it covers is kept on both ends, so that
// neither end can outlive the other: when either side's span data goes (the node is
// destroyed, or its span is dropped), the other side forgets it at once.

#include <cstdint>
#include <vector>

class IsxGridChangeReports;
class TsxCustomNode;

class TsxNodeSpanInfo
{
public:
  // The owner's grid counts the span data of its nodes.
  explicit TsxNodeSpanInfo(TsxCustomNode* AOwner);
  ~TsxNodeSpanInfo();
  TsxNodeSpanInfo(const TsxNodeSpanInfo&) = delete;
  TsxNodeSpanInfo& operator=(const TsxNodeSpanInfo&) = delete;

  std::uint8_t FColSpan = 0;                  // displayed columns covered to the right
  std::uint8_t FRowSpan = 0;                  // displayed rows covered below
  TsxCustomNode* FSpanHorzTillNode = nullptr; // last node covered to the right (not owned)
  TsxCustomNode* FSpanVertTillNode = nullptr; // last node covered below (not owned)

  TsxCustomNode* SpannedBy() const { return FSpannedByNode; }
  // Points the owner at its covering node (nil: none), keeping both ends of the link.
  void SetSpannedBy(TsxCustomNode* ANode);
  // Makes every node this one covers forget it.
  void ReleaseCovered();
  int CoveredCount() const { return static_cast<int>(FCovered.size()); }
  // The owner's record moved to a row of another grid: the count moves with it.
  void MoveToGrid(IsxGridChangeReports* AGrid);

private:
  TsxCustomNode* FOwner;
  IsxGridChangeReports* FGrid = nullptr;   // the grid that counts this record
  TsxCustomNode* FSpannedByNode = nullptr; // the node that covers this one (not owned)
  std::vector<TsxCustomNode*> FCovered;    // nodes that name this one as their coverer
};
