#include "grid/sxColumnAutosize.h"

#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxVisualNode.h"

#include <algorithm>

namespace sxColumnAutosize {

int FittedRenderWidth(int AWidestText, int AInnerOffsetX, int ARenderedPadding, int AFittingWidth, int AGridWidth)
{
  // Borders and padding wider than the padding allowed for would still cut the text.
  const int width = std::max(AWidestText + 2 * AInnerOffsetX + ARenderedPadding, AFittingWidth);
  // A text wider than the grid would push everything else out of view.
  return AGridWidth > 0 && width > AGridWidth ? AGridWidth - 40 : width;
}

void Fit(TsxCustomCol* ACol, bool AWithFixed)
{
  IsxVisualGrid* grid = ACol ? ACol->OwnerGrid() : nullptr;
  if (!grid || ACol->VisualIndex() < 0)
    return;
  const bool first = ACol->VisualIndex() == 0;
  const bool inPaintedCols = ACol->IsInPaintedArea();
  int widest = 0;
  int fitting = 0;
  bool inView = false;
  bool measured = false;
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
    // The text as it reads at its own size, not as it was last squeezed into the cell: a
    // number drawn smaller or as "###" in a narrow column would keep the column narrow.
    const int indent = first ? grid->GetRenderSize(row->RowIndent()) : 0;
    int whole = node->WholeTextWidth();
    int fits = node->FittingWidth();
    // A node of a column out of view (as the totals are at the right of many months) is
    // measured now: never painted, its column would shrink to nothing; painted before, its
    // text may have grown since, and would show as "###".
    if (!inPaintedCols || (whole == 0 && fits == 0))
      node->MeasureText(whole, fits);
    widest = std::max(widest, whole + indent);
    fitting = std::max(fitting, fits + indent);
    measured = true;
  }
  // No row to measure (none laid out in view yet): the column keeps the width it has rather
  // than shrink to nothing.
  if (!measured)
    return;
  const int render = FittedRenderWidth(widest, grid->NodeInnerOffsetX(), grid->GetRenderSize(4), fitting,
                                       grid->GetWidth());
  // Back in the model's pixels, rounded up: the zoomed width is never short of the text.
  int width = grid->GetRealSize(render);
  while (grid->GetRenderSize(width) < render)
    ++width;
  ACol->SetWidth(std::max(16, width));
}

} // namespace sxColumnAutosize
