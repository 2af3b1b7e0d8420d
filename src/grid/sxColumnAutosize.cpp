#include "grid/sxColumnAutosize.h"

#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxVisualNode.h"

#include <algorithm>

namespace sxColumnAutosize {

int FittedRenderWidth(int AWidestText, int AInnerOffsetX, int ARenderedPadding, int AGridWidth)
{
  const int width = AWidestText + 2 * AInnerOffsetX + ARenderedPadding;
  // A text wider than the grid would push everything else out of view.
  return AGridWidth > 0 && width > AGridWidth ? AGridWidth - 40 : width;
}

void Fit(TsxCustomCol* ACol, bool AWithFixed)
{
  IsxVisualGrid* grid = ACol ? ACol->OwnerGrid() : nullptr;
  if (!grid || ACol->VisualIndex() < 0)
    return;
  const bool first = ACol->VisualIndex() == 0;
  int widest = 0;
  bool inView = false;
  // Rows in display order: the fixed ones first, then the scroll area; the walk stops at the
  // first row below the rows in view.
  for (int visualRow = 0;; ++visualRow) {
    auto* node = dynamic_cast<TsxVisualNode*>(grid->GetVisualNode(ACol->VisualIndex(), visualRow));
    if (!node)
      break;
    TsxCustomRow* row = node->Row();
    if (!row || row->IsHidden())
      continue;
    if (row->FixedPosition() != TsxNodeContainerFixedPos::nfpNone) {
      if (!AWithFixed)
        continue;
    } else if (!row->IsInPaintedArea()) {
      if (inView)
        break;
      continue;
    } else {
      inView = true;
    }
    if (node->Hidden() || node->Spanned())
      continue;
    int text = node->PaintedTextWidth();
    if (first)
      text += grid->GetRenderSize(row->RowIndent());
    widest = std::max(widest, text);
  }
  const int render = FittedRenderWidth(widest, grid->NodeInnerOffsetX(), grid->GetRenderSize(4), grid->GetWidth());
  ACol->SetWidth(std::max(16, grid->GetRealSize(render)));
}

} // namespace sxColumnAutosize
