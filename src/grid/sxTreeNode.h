#pragma once
// The tree node: a node that takes part in the formula graph. Its formula is made on first
// use and lives in the node's side record, so that nodes which are never summed carry none.
// A summand is linked into its summary's formula; the summary's value is recalculated when
// it is next read, and a node never reads a total older than what its parents see.

#include "grid/sxCustomNode.h"
#include "grid/sxFormula.h"

#include <functional>
#include <optional>
#include <vector>

class TsxListOfNodes;

// The rare parts of a tree node: its formula and the buttons its first cell shows.
class TsxTreeNodeSideRecord : public TsxNodeSideRecord
{
public:
  ~TsxTreeNodeSideRecord() override;

  // Made only for nodes with summands, several summaries or a formula of their own: a
  // group summand needs none, so most records exist for something else.
  std::unique_ptr<TsxGridFormula> Formula;
  // The node's own buttons and states (else those in its expand mark, else its column's, see
  // TsxTreeNode::Buttons and TsxCustomCol::NodesButtons).
  bool OwnButtons = false;
  bool OwnButtonStates = false;
  TsxVisualNodeButtons Buttons;
  std::uint8_t ButtonStates[6] = {};
};

class TsxTreeNode : public TsxCustomNode
{
public:
  ~TsxTreeNode() override;

  // --- the formula ---
  // Made on first use; a non-zero stored number becomes its stored value.
  TsxGridFormula* Formula();
  TsxGridFormula* FormulaOrNull() const
  {
    TsxTreeNodeSideRecord* side = TreeSide();
    return side ? side->Formula.get() : nullptr;
  }
  bool HasFormula() const { return FormulaOrNull() != nullptr; }
  bool HasNodesToSum() const override;
  bool HasSummaryNodes() const;
  TsxListOfNodes* NodesToSum();
  TsxListOfNodes* NodesToSum_Add();
  TsxListOfNodes* NodesToSum_Substract();
  TsxListOfNodes* NodesToSum_Multiply();
  TsxListOfNodes* SummaryNodes();
  // The node of the same column in the parent row, or null.
  TsxCustomNode* ParentNode() const;
  bool HasChildNodes() const;

  // --- summation links ---
  using TsxCustomNode::RegisterAtSummaryNode;
  using TsxCustomNode::UnRegisterFromSummaryNode;
  void RegisterAtSummaryNode(bool AImmediateRecalc) override;
  // The same for a caller that knows the node's ParentNode() already (a row joining its
  // parent links all its nodes at once).
  void RegisterAtParentNode(TsxCustomNode* AParentNode, bool AImmediateRecalc);
  void RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind,
                             bool AImmediateRecalcSummary) override;
  void UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode, bool AImmediateRecalcSummary) override;
  void UnRegisterFromSummaryNode(bool AImmediateRecalc);
  // One link of RegisterAtSummaryNodes.
  struct TsxSummaryLink
  {
    TsxCustomNode* Summand;
    TsxCustomNode* Summary;
    TsxValueAggregation Kind;
  };
  // Registers every summand at its summary, in the order given, as RegisterAtSummaryNode one
  // by one does. Fresh summands of another grid's totals (a row's cells just loaded) are filed
  // with all their summaries at once; anything else takes the links one by one.
  static void RegisterAtSummaryNodes(const std::vector<TsxSummaryLink>& ALinks);

  // --- links deferred while a grid loads ---
  // A load links the cells of every operation to totals of other grids. Filed one row at a
  // time, each link seeks its total's formula and list afresh among thousands; deferred, the
  // links of many rows are filed together, each total's in one go and in the order given.
  // DeferSummaryLinks files ALinks as RegisterAtSummaryNodes does, except that the links it
  // would file the fast way wait: the others are filed at once, or after everything deferred
  // when they may become light themselves. What waits is filed when enough has gathered, when
  // FileDeferredLinks is called, when a tree grid's outermost loading bracket closes, and before
  // any tree node goes. Until then nothing shows the deferred links: whoever defers files them
  // before anything reads or changes the nodes they join (ForEachDeferredSummand excepted).
  static void DeferSummaryLinks(const std::vector<TsxSummaryLink>& ALinks);
  static void FileDeferredLinks();
  static bool HasDeferredLinks();
  // Calls AVisit for every deferred link into ASummary, with its summand and kind, in the
  // order deferred.
  static void ForEachDeferredSummand(const TsxTreeNode* ASummary,
                                     const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit);
  void UnRegisterNodeToSum(TsxCustomNode* ANode) override;
  double RecalcNodesToSum() override;
  void ClearNodesToSum() override;
  void ClearSummaryNodes();
  void FastClearNodesToSumUnSafe();

  // --- hooks ---
  bool NeedRecalc() const override;
  void RecalcRequested() override;
  void MarkStaleForFullRecalc() override;
  void DisplayTextChanged() override;
  void CalcTypeChanged(TsxNodeValueCalcType AOld, TsxNodeValueCalcType ANew) override;
  void TextChanged() override;
  void ValueChanged() override;
  void ValueHandlerChanged() override;
  void StoredNumberChanged(double AOld) override;
  std::unique_ptr<TsxNodeSideRecord> NewSideRecord() const override;
  TsxTreeNode* AsTreeNode() override { return this; }

  // --- buttons (the visual layers draw and click them) ---
  TsxVisualNodeButtons Buttons() const override;
  void SetButtons(TsxVisualNodeButtons AValue) override;
  TsxVisualNodeButtonState GetButtonStates(TsxVisualNodeButton AButton) const override;
  void SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue) override;

  // --- group summands without a formula ---
  // A node of a child row summed into this column's node of the parent row, and nothing
  // else, needs no formula: the mark says so, and the summary finds such summands by
  // walking its row's children. The operations grid holds a row per operation summed into
  // its period row, so this keeps the many leaf cells small. The node takes a formula of its
  // own (and an ordinary link) once it needs one: summands, a second summary, or a query of
  // its lists.
  bool GroupLinked() const { return GroupLinkedMark(); }
  bool HasGroupSummands() const;
  double GroupSummandsSum();
  // Lets every group summand go (the summary clears its summands or is cleared fast); the
  // summary marks itself stale unless ASilently (its clearing failed and it is going).
  void UnlinkGroupSummands(bool ASilently = false);
  // The node's row leaves its parent: the summary is told; or the parent goes: nobody is.
  void LeaveGroupSummary();
  void DropGroupLink() { SetGroupLinkedMark(false); }
  // Every summand with its kind, and every summary, without making formulas or lists.
  void ForEachSummand(const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit) const;
  void ForEachSummary(const std::function<void(TsxTreeNode*)>& AVisit) const;
  // What a node without a formula answers as a summand: its own number, through its value
  // handler when it has one.
  double OwnFormulaValue() const;

  // --- light summands ---
  // A node summed (adding or subtracting) into nodes of other grids, and nothing else that
  // needs a formula, keeps only the list of those summaries, outside the node; each summary
  // lists it among its light summands (TsxGridFormula::AddLightSummand). The node takes a
  // formula of its own, and ordinary links, once it needs one. The money control's cells sum
  // every operation of the operations grid this way.
  bool LightSummand() const { return LightSummandMark(); }
  // Whether the node is a light summand of ASummary.
  bool HasLightSummary(const TsxTreeNode* ASummary) const;
  // The summary lets go of the node: the node's side only (the summary's lists are its own).
  void ForgetLightSummary(TsxTreeNode* ASummary);
  // The summaries this node is a light summand of, in the order linked.
  std::vector<TsxTreeNode*> LightSummaries() const;

  // Called by the node's formula.
  void CalcValueFromFormula();
  void FormulaStale();
  // The stored number the formula starts from when its summands are cleared.
  double FormulaStoredNumber() const { return StoredNumber(); }

private:
  // The group summary of a linked node marks itself stale, and forgets its group sum unless
  // the change was already counted in (ACounted).
  void TellGroupSummary(bool ACounted = false);
  // Walks the group summands once and keeps their sum in the formula.
  void RefreshGroupSum(TsxGridFormula* AFormula) const;
  // Calls AVisit for every node of this column in the child rows that is summed here by
  // mark alone.
  template <typename TVisit>
  void ForEachGroupSummand(TVisit AVisit) const;
  // Gives every group summand a formula and an ordinary link, so that the node lists name
  // them all (they are asked for rarely; the summands stay linked as before).
  TsxGridFormula* WithListedSummands();
  // The formula of the node this one is summed into by mark; null when there is none.
  TsxGridFormula* GroupSummaryFormula() const;
  // Turns the mark into an ordinary formula link (the node has just got its formula).
  void LinkGroupSummaryByFormula();
  // Links the node as a light summand of ASummary when it can be one (no formula, a summary
  // in another grid, adding or subtracting); false when an ordinary link is needed.
  bool LinkLightSummary(TsxTreeNode* ASummary, TsxValueAggregation AKind);
  // Both sides of one light link, or of all of them, let go; the summaries go stale.
  void UnlinkLightSummary(TsxTreeNode* ASummary);
  void UnlinkLightSummaries();
  // Every light summary goes stale, and forgets the sums it keeps unless the change was
  // already counted in (ACounted).
  void TellLightSummaries(bool ACounted = false);
  // The stored number went from AOld to the one the node has now: every light summary takes
  // the difference in.
  void TellLightSummariesOfNumber(double AOld);
  // Turns every light link into an ordinary formula link (the node has just got its formula).
  void LinkLightSummariesByFormula();
  // The summaries reached without a formula (the group summary, the light ones) go stale;
  // with AGroupCounted the change was already counted in the sums they keep.
  void TellSummariesWithoutFormula(bool AGroupCounted);
  void LeavingRow() override;
  TsxTreeNodeSideRecord* TreeSide() const { return static_cast<TsxTreeNodeSideRecord*>(Side()); }
  bool GridReloaded() const;
  // The column whose buttons the node shows when it has none of its own (none in a header row).
  const TsxCustomCol* ButtonsColumn() const;
};
