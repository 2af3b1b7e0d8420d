#pragma once
// Walks over a grid's rows or columns in display order rather than list order, telling
// fixed containers, containers that can take the focus and containers inside the visible
// scroll area apart. Every navigated grid owns one enumerator for its columns and one for
// its rows; the row enumerator comes with the visual grid.

#include <memory>

class TsxCustomGrid;
class TsxCustomCol;
class TsxCustomNodeContainer;
class TsxVisualCol;

enum class TsxNCEnumeratorType
{
  nceRows,
  nceCols
};

class TsxCustomNodeContainersEnumerator
{
public:
  explicit TsxCustomNodeContainersEnumerator(TsxCustomGrid* AOwnerGrid) : FOwnerGrid(AOwnerGrid) {}
  virtual ~TsxCustomNodeContainersEnumerator() = default;

  // A row enumerator for nceRows (when the grid's class provides one), a column
  // enumerator for nceCols.
  static std::unique_ptr<TsxCustomNodeContainersEnumerator> CreateNew(TsxCustomGrid* AOwnerGrid,
                                                                      TsxNCEnumeratorType AEnumType);

  TsxCustomGrid* OwnerGrid() const { return FOwnerGrid; }
  // The owner grid's locks, for walks while other threads may change the grid.
  void LockItems();
  void UnlockItems();
  void LockData();
  void UnlockData();

  // NextFocusable for a caller that holds only a container (a node walking its span): the
  // next container in display order that is not hidden, or null.
  virtual TsxCustomNodeContainer* NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const = 0;

private:
  TsxCustomGrid* FOwnerGrid; // not owned
};

// Columns in display order: positions are display positions, the order is the columns'
// visual indexes. A walk over the visible scroll area starts at FirstInScrollArea and
// follows NextInScrollArea until null.
class TsxVisualGridColsEnumerator : public TsxCustomNodeContainersEnumerator
{
public:
  using TsxCustomNodeContainersEnumerator::TsxCustomNodeContainersEnumerator;

  // The grid's column at ACurrent's list index.
  TsxVisualCol* Current(TsxCustomCol* ACurrent) const;
  // The column at position 0 when it has a fixed position.
  TsxVisualCol* FirstFixed() const;
  // The first column right of the left fixed area.
  TsxVisualCol* FirstFocusable() const;
  TsxVisualCol* FirstInScrollArea() const;
  // The column at the control's right edge.
  TsxVisualCol* LastInScrollArea() const;
  // The column one visual index further (or back).
  TsxVisualCol* Next(TsxCustomCol* ACurrent) const;
  TsxVisualCol* Prior(TsxCustomCol* ACurrent) const;
  // Next (Prior) while it is fixed at the same, non-empty, position as ACurrent.
  TsxVisualCol* NextFixed(TsxCustomCol* ACurrent) const;
  TsxVisualCol* PriorFixed(TsxCustomCol* ACurrent) const;
  // Next (Prior), skipping hidden columns.
  TsxVisualCol* NextFocusable(TsxCustomCol* ACurrent) const;
  TsxVisualCol* PriorFocusable(TsxCustomCol* ACurrent) const;
  // NextFocusable (PriorFocusable) while it lies in the painted area.
  TsxVisualCol* NextInScrollArea(TsxCustomCol* ACurrent) const;
  TsxVisualCol* PriorInScrollArea(TsxCustomCol* ACurrent) const;
  TsxCustomNodeContainer* NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const override;

private:
  TsxVisualCol* Step(TsxCustomCol* ACurrent, int ADelta) const;
  TsxVisualCol* StepFixed(TsxCustomCol* ACurrent, int ADelta) const;
  TsxVisualCol* StepFocusable(TsxCustomCol* ACurrent, int ADelta) const;
  TsxVisualCol* StepInScrollArea(TsxCustomCol* ACurrent, int ADelta) const;
};
