#pragma once
// Rows of a tree grid: a row with a parent row, child rows, a level, an indent, a collapsed
// state and a path of appointment codes; the row that paints itself; and the row that
// renders its nodes onto any canvas (the base of every row class of the money grids).
//
// The nodes of a row are summed into the nodes of its parent row (group summaries), and
// follow the row when it moves to another parent.

#include "grid/sxNodeContainers.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class TsxTreeRow;

using TsxTreeRowNotifyEvent = std::function<void(TsxTreeRow* ARow)>;

class TsxTreeRow : public TsxCustomRow
{
public:
  TsxTreeRow();
  ~TsxTreeRow() override;

  // Second construction step: the row gets its nodes first, then its parent.
  void init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow) override;

  // --- the tree ---
  bool HasChildRows() const override;
  int ChildRowsCount() const override;
  int ChildRowsDeepCount() const override;
  TsxCustomRow* GetParentRow() const override { return FParentRow; }
  bool HasParentRow() const override { return FParentRow != nullptr; }
  virtual void CollapsedChanged(bool /*ACollapsed*/) {}
  virtual void ParentRowChanged(TsxTreeRow* AOldParentRow);
  // Whether a child row's node joins ASummary, this row's node summing the nodes registered
  // at it (ndcCustomSummary), as a group summand. Joining turns it into a group summary and
  // drops what was registered: a row whose such nodes stand for something else than the
  // sum of its children answers no, and then its children neither join nor leave them.
  virtual bool TakesGroupSummandsAt(const TsxCustomNode* /*ASummary*/) const { return true; }
  // Whether child rows' nodes join ASummary (a parent row's node) as group summands: false
  // for such a node of a row that answers no above.
  static bool JoinsGroupSummands(const TsxCustomNode* ASummary);

  TsxTreeRow* ParentRow() const { return FParentRow; }
  // The row's nodes summed into the parent row without formulas of their own let go of it.
  void LeaveGroupSummaries();
  // Moves the row under AValue (null: to the top level). The row itself, or a row inside
  // its own branch, is refused.
  void SetParentRow(TsxTreeRow* AValue);
  // Moves each row under its new parent, in the order given, as SetParentRow one by one
  // would; a parent that many rows leave is told once per column, not once per row and
  // column (the nesting of a whole period moves thousands of rows out of one parent).
  static void SetParentRows(const std::vector<std::pair<TsxTreeRow*, TsxTreeRow*>>& AMoves);
  // The list of direct children, made on first use.
  TsxListOfRows* ChildRows();
  TsxTreeRow* ChildRow(int AIndex) const;
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool AValue);
  int Level() const;
  bool BelongsToRow(const TsxTreeRow* AOwnerRow) const;
  TsxTreeRow* TopmostParentRow();
  bool HasAvailableChildren() const;
  QByteArray InheritedAppointments() const;
  void SetOnChildRowRemoved(const TsxTreeRowNotifyEvent& AValue);
  void SetOnChildRowInserted(const TsxTreeRowNotifyEvent& AValue);
  void DoChildRowRemoved(TsxTreeRow* AChild);
  void DoChildRowInserted(TsxTreeRow* AChild);

  // --- overrides ---
  void InitDefaults() override;
  void TitleChanging() override;
  bool IsHidden() const override;
  TColor Color() const override;
  int RowIndent() const override;
  int FontSize() const override;
  TsxNodeType NodesType() const override;
  void SetValuesChanged() override;
  void SetNodesCalcType(TsxNodeValueCalcType AValue) override;

  // The tree's invariants: parent and child lists agree, no cycle, cache consistent.
  bool valid() const;

private:
  static void AddToAncestorsCount(TsxTreeRow* AFrom, int ADelta);
  void LinkNodesToParent(bool ALink);
  // SetParentRow after its checks; ALeft, when given, marks the parent's columns whose
  // summaries the row left without telling them (see SetParentRows).
  void MoveToParent(TsxTreeRow* AValue, std::vector<char>* ALeft);
  // The row lets go of its parent's nodes; the summaries of the columns marked in ALeft
  // (one flag per column) are not told (the caller tells each once).
  void UnlinkNodesFromParent(std::vector<char>* ALeft);

  struct TsxTreeRowEvents
  {
    TsxTreeRowNotifyEvent OnChildRowRemoved;
    TsxTreeRowNotifyEvent OnChildRowInserted;
  };
  // What only a row with children (or with child events) needs: most rows of a big
  // operations list are leaves, and each carries one pointer for it instead of the parts.
  // From the node block pool, as the rows' other rare parts.
  struct TsxBranch : TsxPoolAllocated
  {
    std::unique_ptr<TsxListOfRows> ChildRows;
    // Rows in this row's branch, kept as rows come and go: a period of the operations grid
    // asks it on every added operation.
    int DescendantCount = 0;
    // Events, made on first assignment
    std::unique_ptr<TsxTreeRowEvents> Events;
  };
  TsxBranch& Branch();
  TsxListOfRows* ChildList() const { return FBranch ? FBranch->ChildRows.get() : nullptr; }
  int DescendantCount() const { return FBranch ? FBranch->DescendantCount : 0; }

  // The tree (the top-most ancestor is found by walking up: trees are a few levels deep)
  std::unique_ptr<TsxBranch> FBranch;
  TsxTreeRow* FParentRow = nullptr;
  bool FCollapsed = false;
};

class TsxVisualRow : public TsxTreeRow
{
public:
  // Marks the row changed and paints it.
  void RePaint();
  void InvalidateRect(const QRect& /*ARect*/) {}
  // The node shown at visual column AVisualIndex in this row's visual position.
  TsxCustomNode* GetVisualNodes(int AVisualIndex);
  bool AccumulateNodeValuesAt(TsxVisualRow* ADstRow, TsxValueAggregation AAggregateKind, bool AImmediateRecalcSummary)
  {
    return AccumulateValuesAt(ADstRow, AAggregateKind, AImmediateRecalcSummary);
  }
  void UnAccumulateNodeValuesFrom(TsxVisualRow* ADstRow, bool AImmediateRecalcSummary)
  {
    UnAccumulateValuesFrom(ADstRow, AImmediateRecalcSummary);
  }
  void CollapsedChanged(bool ACollapsed) override;
};

class TsxVariableRenderRow : public TsxVisualRow
{
public:
  // Paints the row's visible, unspanned nodes onto ACanvas, shifted by the offsets.
  virtual void RenderTo(QPainter* ACanvas, int AOffsetX, int AOffsetY);
};
