// The visual grid's keyboard targets: the node a key moves the focus to, by edges, steps and
// pages, in display order.

#include "grid/sxVisualGrid.h"

#include "grid/sxTreeRow.h"

namespace {

using FP = TsxNodeContainerFixedPos;

} // namespace

// --- keyboard targets --------------------------------------------------------------------------

void TsxVisualGrid::FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir)
{
  // A positive direction scans display positions from the first, a negative one from the last, so
  // the result is the first or last column that can take the focus; reaching the current column
  // first leaves ACol unchanged.
  if (AColDir != 0) {
    const int count = static_cast<int>(VisualColIndexes().size());
    int p = AColDir > 0 ? 0 : count - 1;
    // Positions holding a negative entry have no column and are passed over before the scan
    // starts.
    while (p >= 0 && p < count && VisualColIndexes()[p] < 0)
      p += AColDir > 0 ? 1 : -1;
    for (; p >= 0 && p < count; p += AColDir) {
      const int entry = VisualColIndexes()[p];
      if (entry == ACol)
        break;
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(entry, ARow);
      if (!node || node->FocusOnNode()->Hidden())
        continue;
      // Fixed columns qualify only while the grid is not scrolled sideways or has no horizontal
      // scroller; once scrolled, the first non-fixed column with a shown node wins.
      if (!GetHorzScroller() || HorzPosition() == 0 || GetCol(entry)->FixedPosition() == FP::nfpNone) {
        ACol = entry;
        break;
      }
    }
  }
  if (ARowDir != 0) {
    const int count = static_cast<int>(VisualRowIndexes().size());
    int p = ARowDir > 0 ? 0 : count - 1;
    while (p >= 0 && p < count && VisualRowIndexes()[p] < 0)
      p += ARowDir > 0 ? 1 : -1;
    for (; p >= 0 && p < count; p += ARowDir) {
      const int entry = VisualRowIndexes()[p];
      if (entry == ARow)
        break;
      if (entry < 0)
        continue;
      // Row 0 is passed over when it is not fixed and its display position is at or past the count
      // of top-fixed rows.
      if (entry == 0 && GetRow(0)->FixedPosition() == FP::nfpNone && p >= TopFixedRows()->Count())
        continue;
      TsxCustomNode* node = GetGridNode(ACol, entry);
      if (!node || node->FocusOnNode()->Hidden())
        continue;
      ARow = entry;
      break;
    }
  }
}

void TsxVisualGrid::FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep)
{
  if (AColStep != 0 && GetCol(ACol)) {
    for (int p = GetCol(ACol)->VisualIndex() + AColStep; p >= 0 && p < static_cast<int>(VisualColIndexes().size());
         p += AColStep) {
      const int entry = VisualColIndexes()[p];
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(entry, ARow);
      // Only a cell whose focus node lies in this very column counts, so cells covered by a span
      // from another column are stepped over; if nothing qualifies, ACol keeps its value.
      if (node && !node->FocusOnNode()->Hidden() && node->FocusOnNode()->ColIndex() == entry) {
        ACol = entry;
        break;
      }
    }
  }
  if (ARowStep != 0 && GetRow(ARow)) {
    for (int p = GetRow(ARow)->VisualIndex() + ARowStep; p >= 0 && p < static_cast<int>(VisualRowIndexes().size());
         p += ARowStep) {
      const int entry = VisualRowIndexes()[p];
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(ACol, entry);
      if (node && !node->FocusOnNode()->Hidden() && node->FocusOnNode()->RowIndex() == entry) {
        ARow = entry;
        break;
      }
    }
  }
}

void TsxVisualGrid::FindPageNode(int& ACol, int& ARow, int ARowDir)
{
  TsxCustomRow* focused = GetRow(ARow);
  TsxCustomRow* first = GetVisualRow(FirstPaintedRow());
  // k counts focusable steps from the first painted row to the focused one: first painted at
  // visual 10 and focus at 13, all rows focusable, gives k = 3.
  int k = 0;
  if (focused && first && focused != first && ColCount() > 0) {
    int r = first->GetIndex();
    int c = ACol;
    while (r != ARow && k < RowCount()) {
      const int before = r;
      FindNextNode(c, r, 0, focused->VisualIndex() > first->VisualIndex() ? 1 : -1);
      // No progress means no further focusable row, which ends the count.
      if (r == before)
        break;
      ++k;
    }
  }
  int target = -1;
  if (ARowDir < 0) {
    int c = ACol;
    int last = ARow;
    FindEdgeNode(c, last, 0, -1);
    TsxCustomRow* lastRow = GetRow(last);
    // The edge row lies beyond the painted rows, so the view is moved and the target becomes the
    // first painted row; otherwise the edge row itself is the target and k is cleared so no offset
    // is added.
    if (lastRow && lastRow->VisualIndex() > LastPaintedRow()) {
      TsxCustomRow* row = GetVisualRow(LastPaintedRow());
      row = FRowEnumerator->PriorFocusable(FRowEnumerator->PriorFocusable(row));
      if (row)
        SetFirstVisibleRow(row->VisualIndex());
      target = FirstPaintedRow();
    } else {
      target = lastRow ? lastRow->VisualIndex() : -1;
      k = 0;
    }
  } else {
    // Past the third display position the view is moved by setting the last visible row; otherwise
    // the target is the first focusable row.
    if (FirstPaintedRow() > 2) {
      TsxCustomRow* row = GetVisualRow(FirstPaintedRow());
      row = FRowEnumerator->NextFocusable(FRowEnumerator->NextFocusable(row));
      if (row)
        SetLastVisibleRow(row->VisualIndex());
      target = FirstPaintedRow();
    } else {
      int c = ACol;
      int firstRow = ARow;
      FindEdgeNode(c, firstRow, 0, 1);
      target = GetRow(firstRow) ? GetRow(firstRow)->VisualIndex() : -1;
      k = 0;
    }
  }
  TsxCustomRow* row = nullptr;
  // The focus keeps its offset k in the new window: in the example, a first painted row at 30
  // gives visual 33. The two steps settle r on a focusable row; below visual 2 their order is
  // swapped so the first step has rows to cross.
  if (k >= 1 && target + k < RowCount() && GetVisualRow(target + k)) {
    int r = GetVisualRow(target + k)->GetIndex();
    int c = ACol;
    if (target + k >= 2) {
      FindNextNode(c, r, 0, -1);
      FindNextNode(c, r, 0, 1);
    } else {
      FindNextNode(c, r, 0, 1);
      FindNextNode(c, r, 0, -1);
    }
    row = GetRow(r);
  } else {
    row = GetVisualRow(target);
  }
  if (row)
    ARow = row->GetIndex();
}
