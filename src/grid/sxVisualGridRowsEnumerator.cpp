// The visual grid's walk over its rows in display order.

#include "grid/sxVisualGrid.h"

#include "grid/sxTreeRow.h"

namespace {

using FP = TsxNodeContainerFixedPos;

} // namespace

// --- TsxVisualGridRowsEnumerator ------------------------------------------------------------

TsxVisualGridRowsEnumerator::TsxVisualGridRowsEnumerator(TsxVisualGrid* AOwnerGrid)
  : TsxCustomNodeContainersEnumerator(AOwnerGrid),
    FOwnerGrid(AOwnerGrid)
{}

// Swaps a row for the owner grid's row with the same GetIndex, not the same display position; a
// null row gives null.
TsxCustomRow* TsxVisualGridRowsEnumerator::Current(TsxCustomRow* ACurrent) const
{
  return ACurrent ? FOwnerGrid->GetRow(ACurrent->GetIndex()) : nullptr;
}

// Only display position 0 is checked: that row is returned when it has any fixed position,
// otherwise null.
TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFixed() const
{
  TsxCustomRow* row = FOwnerGrid->RowAtPos(0);
  return row && row->FixedPosition() != FP::nfpNone ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFocusable() const
{
  // Asks for the position one past TopFixedHeight; with a top fixed height of 2 that is the row at
  // position 3.
  return FOwnerGrid->RowAtPos(FOwnerGrid->TopFixedHeight() + 1);
}

TsxCustomRow* TsxVisualGridRowsEnumerator::LastInScrollArea() const
{
  return FOwnerGrid->RowAtPos(FOwnerGrid->height() - 1);
}

TsxCustomRow* TsxVisualGridRowsEnumerator::Next(TsxCustomRow* ACurrent) const
{
  // Steps by VisualIndex, the display position, not by GetIndex as Current does.
  return ACurrent ? FOwnerGrid->GetVisualRow(ACurrent->VisualIndex() + 1) : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::Prior(TsxCustomRow* ACurrent) const
{
  // At visual index 0 there is nothing before, so null is returned without asking the grid for
  // index -1.
  return ACurrent && ACurrent->VisualIndex() > 0 ? FOwnerGrid->GetVisualRow(ACurrent->VisualIndex() - 1) : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextFixed(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Next(ACurrent);
  // ACurrent is only read once Next found a row, which needs ACurrent to be non-null; the walk
  // stays in one fixed band, so a non-fixed current row or a step into another band gives null.
  return row && ACurrent->FixedPosition() != FP::nfpNone && row->FixedPosition() == ACurrent->FixedPosition() ? row
                                                                                                              : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorFixed(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Prior(ACurrent);
  return row && ACurrent->FixedPosition() != FP::nfpNone && row->FixedPosition() == ACurrent->FixedPosition() ? row
                                                                                                              : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextFocusable(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Next(ACurrent);
  // Hidden rows are skipped one at a time until a shown row or the end (null) is reached.
  while (row && row->IsHidden())
    row = Next(row);
  return row;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorFocusable(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Prior(ACurrent);
  while (row && row->IsHidden())
    row = Prior(row);
  return row;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextInScrollArea(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = NextFocusable(ACurrent);
  // Only the first focusable row is tested: if it lies outside the painted area the walk stops
  // with null instead of searching further.
  return row && row->IsInPaintedArea() ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorInScrollArea(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = PriorFocusable(ACurrent);
  return row && row->IsInPaintedArea() ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFocusableParent(TsxCustomRow* ACurrent) const
{
  // Starts at the parent, so ACurrent itself is never returned, and climbs past hidden ancestors;
  // null when no shown ancestor exists.
  TsxCustomRow* row = ACurrent ? ACurrent->GetParentRow() : nullptr;
  while (row && row->IsHidden())
    row = row->GetParentRow();
  return row;
}

TsxCustomNodeContainer* TsxVisualGridRowsEnumerator::NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const
{
  // A container that is not a row casts to null, and NextFocusable then returns null.
  return NextFocusable(dynamic_cast<TsxCustomRow*>(ACurrent));
}
