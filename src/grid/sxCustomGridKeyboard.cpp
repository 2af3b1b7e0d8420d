// Keyboard navigation of a grid: moving the focus by key, activating the focused node.
#include "grid/sxCustomGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>

// --- keyboard ------------------------------------------------------------------------------

bool TsxCustomGrid::KeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
  // The Windows key codes from VK_PRIOR to VK_DOWN form one run: page up, page down, end, home and
  // the four arrows. These are exactly the keys NavigateByKey handles. The items lock is held for
  // the whole move, so the row and column lists cannot change while the target is searched.
  if (AKey >= VK_PRIOR && AKey <= VK_DOWN) {
    TsxItemsLockGuard lock(*this);
    NavigateByKey(AKey, AShift);
    return true;
  }
  // With no focused node, Enter returns false, so keyPressEvent passes it on to the base control.
  if (AKey == VK_RETURN && FFocusedNode) {
    DoNodeDblClick(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
    return true;
  }
  return false;
}

void TsxCustomGrid::NavigateByKey(int AKey, Qt::KeyboardModifiers AShift)
{
  // With no focused node, every move starts from cell 0,0.
  int col = FFocusedNode ? FFocusedNode->ColIndex() : 0;
  int row = FFocusedNode ? FFocusedNode->RowIndex() : 0;
  const bool ctrl = AShift.testFlag(Qt::ControlModifier);
  switch (AKey) {
  case VK_PRIOR:
    // With Ctrl, Page Up scans rows from the first one down, and Page Down scans from the last one
    // up. Both stay in the current column.
    if (ctrl)
      FindEdgeNode(col, row, 0, 1);
    else
      FindPageNode(col, row, 1);
    break;
  case VK_NEXT:
    if (ctrl)
      FindEdgeNode(col, row, 0, -1);
    else
      FindPageNode(col, row, -1);
    break;
  // Home always scans columns from the first; with Ctrl it also scans rows from the first. End
  // does the same from the last column and row.
  case VK_HOME: FindEdgeNode(col, row, 1, ctrl ? 1 : 0); break;
  case VK_END: FindEdgeNode(col, row, -1, ctrl ? -1 : 0); break;
  case VK_LEFT: FindNextNode(col, row, -1, 0); break;
  case VK_RIGHT: FindNextNode(col, row, 1, 0); break;
  case VK_UP: FindNextNode(col, row, 0, -1); break;
  case VK_DOWN: FindNextNode(col, row, 0, 1); break;
  default: return;
  }
  // Focus is set only when the search landed on another node, so a key pressed at an edge causes
  // no focus change.
  if (GetGridNode(col, row) != FFocusedNode)
    SetFocusedNode(col, row);
}

// Scans from the edge in the given direction and stops at the first visible node, or at the
// current position if nothing visible comes first. For example, with 5 columns, ACol 2 and AColDir
// -1, it checks 4 and 3, then stops at 2. The row scan uses the column already chosen.
void TsxCustomGrid::FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir)
{
  const int cols = ColCount();
  const int rows = RowCount();
  if (rows == 0 || cols == 0) {
    ACol = ARow = 0;
    return;
  }
  if (AColDir != 0) {
    for (int c = AColDir > 0 ? 0 : cols - 1; c >= 0 && c < cols; c += AColDir) {
      TsxCustomNode* node = GetGridNode(c, ARow);
      if ((node && !node->Hidden()) || c == ACol) {
        ACol = c;
        break;
      }
    }
  }
  if (ARowDir != 0) {
    for (int r = ARowDir > 0 ? 0 : rows - 1; r >= 0 && r < rows; r += ARowDir) {
      TsxCustomNode* node = GetGridNode(ACol, r);
      if ((node && !node->Hidden()) || r == ARow) {
        ARow = r;
        break;
      }
    }
  }
}

// Steps outward from the current cell and skips missing, hidden and spanned nodes. If the edge is
// reached without a match, the position stays. For example, ACol 1 with step 1 and 4 columns
// checks only 2 and 3.
void TsxCustomGrid::FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep)
{
  const int cols = ColCount();
  const int rows = RowCount();
  if (rows == 0 || cols == 0) {
    ACol = ARow = 0;
    return;
  }
  if (AColStep != 0) {
    for (int c = ACol + AColStep; c >= 0 && c < cols; c += AColStep) {
      TsxCustomNode* node = GetGridNode(c, ARow);
      if (node && !node->Hidden() && !node->Spanned()) {
        ACol = c;
        break;
      }
    }
  }
  if (ARowStep != 0) {
    for (int r = ARow + ARowStep; r >= 0 && r < rows; r += ARowStep) {
      TsxCustomNode* node = GetGridNode(ACol, r);
      if (node && !node->Hidden() && !node->Spanned()) {
        ARow = r;
        break;
      }
    }
  }
}

void TsxCustomGrid::ActivateFocusedNode()
{
  if (!FFocusedNode)
    return;
  DoNodeDblClick(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
}

void TsxCustomGrid::DoNodeDblClick(int ACol, int ARow)
{
  if (FOnNodeDblClick)
    FOnNodeDblClick(this, ACol, ARow);
}

void TsxCustomGrid::keyPressEvent(QKeyEvent* AEvent)
{
  int key = 0;
  switch (AEvent->key()) {
  case Qt::Key_PageUp: key = VK_PRIOR; break;
  case Qt::Key_PageDown: key = VK_NEXT; break;
  case Qt::Key_End: key = VK_END; break;
  case Qt::Key_Home: key = VK_HOME; break;
  case Qt::Key_Left: key = VK_LEFT; break;
  case Qt::Key_Up: key = VK_UP; break;
  case Qt::Key_Right: key = VK_RIGHT; break;
  case Qt::Key_Down: key = VK_DOWN; break;
  // The main Return key and the keypad Enter both activate the focused node.
  case Qt::Key_Return:
  case Qt::Key_Enter: key = VK_RETURN; break;
  default: break;
  }
  // Unmapped keys, and keys KeyDown declines, go to the base control unaccepted.
  if (key && KeyDown(key, AEvent->modifiers()))
    AEvent->accept();
  else
    TsxWinGraphicControl::keyPressEvent(AEvent);
}

void TsxCustomGrid::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  // Raises the grid-wide double click, not the node one; DoNodeDblClick is reached only through
  // Enter or ActivateFocusedNode.
  DoDblClick(this);
  TsxWinGraphicControl::mouseDoubleClickEvent(AEvent);
}
