#pragma once
// The tree node: a node that takes part in the formula graph. Its formula is made on first
// use and lives in the node's side record, so that nodes which are never summed carry none.
// A summand is linked into its summary's formula; the summary's value is recalculated when
// it is next read, and a node never reads a total older than what its parents see.

#include "grid/sxCustomNode.h"
#include "grid/sxFormula.h"

#include <optional>

class TsxListOfNodes;

// The rare parts of a tree node: its formula and the buttons its first cell shows.
class TsxTreeNodeSideRecord : public TsxNodeSideRecord
{
public:
  ~TsxTreeNodeSideRecord() override;

  // Held in place: a record of a tree node mostly exists for its formula.
  std::optional<TsxGridFormula> Formula;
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
  TsxGridFormula* FormulaOrNull() const;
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
  void RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind,
                             bool AImmediateRecalcSummary) override;
  void UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode, bool AImmediateRecalcSummary) override;
  void UnRegisterFromSummaryNode(bool AImmediateRecalc);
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
  std::unique_ptr<TsxNodeSideRecord> NewSideRecord() const override;

  // --- buttons (the visual layers draw and click them) ---
  TsxVisualNodeButtons Buttons() const override;
  void SetButtons(TsxVisualNodeButtons AValue) override;
  TsxVisualNodeButtonState GetButtonStates(TsxVisualNodeButton AButton) const override;
  void SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue) override;

  // Called by the node's formula.
  void CalcValueFromFormula();
  void FormulaStale();
  // The stored number the formula starts from when its summands are cleared.
  double FormulaStoredNumber() const { return StoredNumber(); }

private:
  TsxTreeNodeSideRecord* TreeSide() const { return static_cast<TsxTreeNodeSideRecord*>(Side()); }
  bool GridReloaded() const;
  bool IsHeaderNode() const;
};
