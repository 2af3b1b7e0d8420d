#pragma once
// What owns a formula: a node of a grid, or a value outside the grids (a chart value) that
// sums grid nodes through a formula of its own. The owner is the default sender of the
// formula's recalculation; a value handler is handed the owner's node.

class TsxCustomNode;

class IsxFormulaOwner
{
public:
  virtual ~IsxFormulaOwner() = default;

  // The grid node that owns the formula; null for an owner outside the grids.
  virtual TsxCustomNode* FormulaNode() = 0;
};
