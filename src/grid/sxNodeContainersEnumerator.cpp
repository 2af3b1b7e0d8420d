/*
 * Walks a grid's columns and rows for navigation. A factory picks the enumerator by kind, and the
 * lock calls pass straight to the owner grid. The column enumerator moves by each column's visual
 * index through a navigated grid. The fixed, focusable and scroll-area steps all build on that
 * plain step, so each gives null where the plain step leaves the grid or its filter fails.
 */
#include "grid/sxNodeContainersEnumerator.h"

#include "grid/sxCustomGrid.h"
#include "grid/sxNavigatedGrid.h"
#include "grid/sxNodeContainers.h"

namespace {
using NFP = TsxNodeContainerFixedPos;
} // namespace

std::unique_ptr<TsxCustomNodeContainersEnumerator>
TsxCustomNodeContainersEnumerator::CreateNew(TsxCustomGrid* AOwnerGrid, TsxNCEnumeratorType AEnumType)
{
  // Rows come only from a navigated grid, which makes its own row enumerator; any other grid, or
  // an unknown kind, gives null.
  switch (AEnumType) {
  case TsxNCEnumeratorType::nceCols: return std::make_unique<TsxVisualGridColsEnumerator>(AOwnerGrid);
  case TsxNCEnumeratorType::nceRows:
    if (auto* grid = dynamic_cast<TsxNavigatedGrid*>(AOwnerGrid))
      return grid->CreateRowEnumerator();
    return nullptr;
  }
  return nullptr;
}

void TsxCustomNodeContainersEnumerator::LockItems()
{
  FOwnerGrid->LockItems();
}

void TsxCustomNodeContainersEnumerator::UnlockItems()
{
  FOwnerGrid->UnlockItems();
}

void TsxCustomNodeContainersEnumerator::LockData()
{
  FOwnerGrid->LockData();
}

void TsxCustomNodeContainersEnumerator::UnlockData()
{
  FOwnerGrid->UnlockData();
}

// --- columns -------------------------------------------------------------------------------

TsxVisualCol* TsxVisualGridColsEnumerator::Current(TsxCustomCol* ACurrent) const
{
  // Reads the column from the owner grid again at its index and keeps it only if it is a visual
  // column; a null input gives null.
  return ACurrent ? dynamic_cast<TsxVisualCol*>(OwnerGrid()->GetCol(ACurrent->GetIndex())) : nullptr;
}

TsxVisualCol* TsxVisualGridColsEnumerator::FirstFixed() const
{
  // The column at position 0 counts as the first fixed one only when it has a fixed position;
  // otherwise the grid has none at that edge.
  auto* col = dynamic_cast<TsxVisualCol*>(OwnerGrid()->ColAtPos(0));
  return col && col->FixedPosition() != NFP::nfpNone ? col : nullptr;
}

TsxVisualCol* TsxVisualGridColsEnumerator::FirstFocusable() const
{
  // The first focusable column lies one past the left fixed size: with a fixed size of 2, it is
  // the column at position 3.
  return dynamic_cast<TsxVisualCol*>(OwnerGrid()->ColAtPos(OwnerGrid()->FixedSize(Qt::LeftEdge) + 1));
}

TsxVisualCol* TsxVisualGridColsEnumerator::FirstInScrollArea() const
{
  return FirstFocusable();
}

TsxVisualCol* TsxVisualGridColsEnumerator::LastInScrollArea() const
{
  return dynamic_cast<TsxVisualCol*>(OwnerGrid()->ColAtPos(OwnerGrid()->GetWidth() - 1));
}

TsxVisualCol* TsxVisualGridColsEnumerator::Step(TsxCustomCol* ACurrent, int ADelta) const
{
  auto* grid = dynamic_cast<TsxNavigatedGrid*>(OwnerGrid());
  // A column with no visual index (below 0) has no neighbours, and neither does any column of a
  // grid that is not navigated.
  if (!grid || !ACurrent || ACurrent->VisualIndex() < 0)
    return nullptr;
  return grid->GetVisualCol(ACurrent->VisualIndex() + ADelta);
}

TsxVisualCol* TsxVisualGridColsEnumerator::StepFixed(TsxCustomCol* ACurrent, int ADelta) const
{
  TsxVisualCol* col = Step(ACurrent, ADelta);
  // The walk stays among columns fixed at the same position. Moving into a scrolled column, or
  // into one fixed elsewhere, ends it with null.
  if (!col || col->FixedPosition() == NFP::nfpNone || col->FixedPosition() != ACurrent->FixedPosition())
    return nullptr;
  return col;
}

TsxVisualCol* TsxVisualGridColsEnumerator::StepFocusable(TsxCustomCol* ACurrent, int ADelta) const
{
  TsxVisualCol* col = Step(ACurrent, ADelta);
  // Hidden columns are skipped in the same direction until a shown one is found or the walk runs
  // out.
  while (col && col->IsHidden())
    col = Step(col, ADelta);
  return col;
}

TsxVisualCol* TsxVisualGridColsEnumerator::StepInScrollArea(TsxCustomCol* ACurrent, int ADelta) const
{
  TsxVisualCol* col = StepFocusable(ACurrent, ADelta);
  // Stops with null at the first focusable column outside the painted area instead of skipping
  // past it.
  return col && col->IsInPaintedArea() ? col : nullptr;
}

TsxVisualCol* TsxVisualGridColsEnumerator::Next(TsxCustomCol* ACurrent) const
{
  return Step(ACurrent, 1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::Prior(TsxCustomCol* ACurrent) const
{
  return Step(ACurrent, -1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::NextFixed(TsxCustomCol* ACurrent) const
{
  return StepFixed(ACurrent, 1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::PriorFixed(TsxCustomCol* ACurrent) const
{
  return StepFixed(ACurrent, -1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::NextFocusable(TsxCustomCol* ACurrent) const
{
  return StepFocusable(ACurrent, 1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::PriorFocusable(TsxCustomCol* ACurrent) const
{
  return StepFocusable(ACurrent, -1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::NextInScrollArea(TsxCustomCol* ACurrent) const
{
  return StepInScrollArea(ACurrent, 1);
}
TsxVisualCol* TsxVisualGridColsEnumerator::PriorInScrollArea(TsxCustomCol* ACurrent) const
{
  return StepInScrollArea(ACurrent, -1);
}

TsxCustomNodeContainer* TsxVisualGridColsEnumerator::NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const
{
  // Anything that is not a column becomes null before the step, so the result is null too.
  return NextFocusable(dynamic_cast<TsxCustomCol*>(ACurrent));
}
