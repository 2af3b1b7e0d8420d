#include "grid/sxTreeNode.h"

#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"

namespace {
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;
} // namespace

TsxTreeNodeSideRecord::~TsxTreeNodeSideRecord() = default;

std::unique_ptr<TsxNodeSideRecord> TsxTreeNode::NewSideRecord() const
{
  return std::make_unique<TsxTreeNodeSideRecord>();
}

TsxTreeNode::~TsxTreeNode()
{
  // The node leaves the graph while it can still be found: its summaries recalculate
  // without it. While the whole grid is cleared its neighbours go too: nothing to tell.
  MarkDestroying();
  TsxTreeNodeSideRecord* side = TreeSide();
  if (!side || !side->Formula)
    return;
  TsxGridFormula* formula = &*side->Formula;
  IsxVisualGrid* grid = OwnerGrid();
  try {
    if (grid && grid->IsCleared())
      formula->DropLinksUnsafe();
    else
      formula->Clear();
  } catch (...) {
  }
  formula->DropLinksUnsafe();
  side->Formula.reset();
}

bool TsxTreeNode::GridReloaded() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid && grid->IsReloaded();
}

bool TsxTreeNode::IsHeaderNode() const
{
  return NodeType().Contains(TsxNodeTypes::ndtHeader);
}

// --- the formula ---------------------------------------------------------------------------

TsxGridFormula* TsxTreeNode::FormulaOrNull() const
{
  TsxTreeNodeSideRecord* side = TreeSide();
  return side && side->Formula ? &*side->Formula : nullptr;
}

TsxGridFormula* TsxTreeNode::Formula()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    return formula;
  TsxGridFormula* formula = &static_cast<TsxTreeNodeSideRecord&>(EnsureSide()).Formula.emplace(this);
  if (StoredNumber() != 0)
    formula->SetStoredValue(StoredNumber());
  if (HasValueHandler())
    formula->SetOnCalcFormula(OnGetValue());
  return formula;
}

bool TsxTreeNode::HasNodesToSum() const
{
  TsxGridFormula* formula = FormulaOrNull();
  return formula && formula->HasNodesToSum();
}

bool TsxTreeNode::HasSummaryNodes() const
{
  TsxGridFormula* formula = FormulaOrNull();
  return formula && formula->HasSummaryNodes();
}

TsxListOfNodes* TsxTreeNode::NodesToSum() { return Formula()->FormulaNodes()->NodesToSum(); }
TsxListOfNodes* TsxTreeNode::NodesToSum_Add() { return Formula()->FormulaNodes()->NodesToSum_Add(); }
TsxListOfNodes* TsxTreeNode::NodesToSum_Substract() { return Formula()->FormulaNodes()->NodesToSum_Substract(); }
TsxListOfNodes* TsxTreeNode::NodesToSum_Multiply() { return Formula()->FormulaNodes()->NodesToSum_Multiply(); }
TsxListOfNodes* TsxTreeNode::SummaryNodes() { return Formula()->SummaryNodes(); }

TsxCustomNode* TsxTreeNode::ParentNode() const
{
  TsxCustomRow* row = Row();
  TsxCustomRow* parent = row ? row->GetParentRow() : nullptr;
  return parent ? parent->GetNode(ColIndex()) : nullptr;
}

bool TsxTreeNode::HasChildNodes() const
{
  TsxCustomRow* row = Row();
  return row && row->HasChildRows();
}

// --- links ---------------------------------------------------------------------------------

void TsxTreeNode::RegisterAtSummaryNode(bool AImmediateRecalc)
{
  if (IsHeaderNode())
    return;
  TsxCustomNode* summary = ParentNode();
  if (!summary || summary->CalcType() == NCT::ndcNoSubValues)
    return;
  summary->SetCalcType(NCT::ndcGroupSummary);
  RegisterAtSummaryNode(summary, VA::vaAdd, AImmediateRecalc);
}

void TsxTreeNode::RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind,
                                       bool AImmediateRecalcSummary)
{
  if (!ASummaryNode || ASummaryNode == this || ASummaryNode->CalcType() == NCT::ndcNoSubValues)
    return;
  Formula()->RegisterAtSummaryNode(ASummaryNode, AAggregateKind);
  ASummaryNode->SetNeedRecalc(true);
}

void TsxTreeNode::UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode, bool AImmediateRecalcSummary)
{
  TsxGridFormula* formula = FormulaOrNull();
  if (formula && formula->HasSummaryNodes() && ASummaryNode)
    formula->UnRegisterFromSummaryNode(ASummaryNode);
}

void TsxTreeNode::UnRegisterFromSummaryNode(bool AImmediateRecalc)
{
  if (IsHeaderNode())
    return;
  UnRegisterFromSummaryNode(ParentNode(), AImmediateRecalc);
}

void TsxTreeNode::UnRegisterNodeToSum(TsxCustomNode* ANode)
{
  TsxGridFormula* formula = FormulaOrNull();
  if (formula && formula->HasNodesToSum())
    formula->UnRegisterNodeToSum(ANode);
  if (!IsCreated() && !IsDestroyed() && !GridReloaded())
    SetNeedRecalc(true);
}

double TsxTreeNode::RecalcNodesToSum()
{
  if (IsCreated() || IsDestroyed() || !OwnerGrid() || GridReloaded())
    return 0;
  TsxGridFormula* formula = FormulaOrNull();
  if (!formula) {
    if (HasValueHandler())
      return TsxCustomNode::RecalcNodesToSum();
    // No summand and no handler: the node answers what its formula would, once made: its
    // stored number. A value left by a handler that has gone must not stay visible.
    SetCalcValue(StoredNumber());
    MarkNeedRecalc(false);
    return StoredNumber();
  }
  // Whatever the result, the node takes it: a total that fell to 0 must not stay visible.
  const double result = formula->GetCalcFormulaResult();
  SetCalcValue(result);
  MarkNeedRecalc(false);
  return result;
}

void TsxTreeNode::ClearNodesToSum()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearNodesToSum();
}

void TsxTreeNode::ClearSummaryNodes()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearSummaryNodes();
}

void TsxTreeNode::FastClearNodesToSumUnSafe()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->FastClearNodesToSumUnSafe();
  ResetCalcValue();
}

// --- hooks ---------------------------------------------------------------------------------

bool TsxTreeNode::NeedRecalc() const
{
  if (TsxCustomNode::NeedRecalc())
    return true;
  if (IsDestroyed())
    return false;
  TsxGridFormula* formula = FormulaOrNull();
  return formula && formula->NeedRecalc();
}

void TsxTreeNode::RecalcRequested()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->RequestRecalc();
}

void TsxTreeNode::MarkStaleForFullRecalc()
{
  TsxCustomNode::MarkStaleForFullRecalc();
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->MarkStale();
}

void TsxTreeNode::DisplayTextChanged()
{
  TsxCustomNode::DisplayTextChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsNonInteractive())
    if (TsxGridFormula* formula = FormulaOrNull())
      formula->RequestRecalcFormulas();
}

void TsxTreeNode::CalcTypeChanged(TsxNodeValueCalcType AOld, TsxNodeValueCalcType ANew)
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearNodesToSum();
  if (ANew == NCT::ndcRowSummary) {
    // Column 0 holds the titles and is never summed.
    if (TsxCustomRow* row = Row())
      for (int c = ColIndex() - 1; c >= 1; --c)
        if (TsxCustomNode* node = row->GetNode(c))
          node->RegisterAtSummaryNode(this, VA::vaAdd, false);
  }
  if ((ANew == NCT::ndcGroupSummary || ANew == NCT::ndcRowSummary) && HasValueHandler()) {
    FollowColumnValueHandler(false);
    SetOnGetValue(nullptr);
  }
  if ((ANew == NCT::ndcGroupSummary || ANew == NCT::ndcRowSummary || ANew == NCT::ndcCustomSummary) &&
      (ValueType() == NVT::ndvUnknown || ValueType() == NVT::ndvText))
    SetValueType(NVT::ndvNumeric);
  // The node reads its own result again, never the one from before the change.
  MarkNeedRecalc(true);
}

void TsxTreeNode::TextChanged()
{
  TsxCustomNode::TextChanged();
  if (!IsCreated() && !IsDestroyed() && !GridReloaded())
    if (TsxGridFormula* formula = FormulaOrNull())
      formula->RequestRecalcFormulas();
}

void TsxTreeNode::ValueChanged()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->SetStoredValue(StoredNumber());
  else if (ValueIsCalculated())
    MarkNeedRecalc(true); // the node computes from its stored number itself
  TsxCustomNode::ValueChanged();
}

void TsxTreeNode::ValueHandlerChanged()
{
  // A node without a formula computes its handler itself; a formula takes the handler over.
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->SetOnCalcFormula(OnGetValue());
  MarkNeedRecalc(true);
}

void TsxTreeNode::CalcValueFromFormula()
{
  if (IsDestroyed())
    return;
  if (TsxGridFormula* formula = FormulaOrNull())
    SetCalcValue(formula->FormulaResultValue());
}

void TsxTreeNode::FormulaStale()
{
  if (!IsDestroyed())
    MarkNeedRecalc(true);
}

// --- buttons -------------------------------------------------------------------------------

TsxVisualNodeButtons TsxTreeNode::Buttons() const
{
  TsxTreeNodeSideRecord* side = TreeSide();
  return side ? side->Buttons : TsxVisualNodeButtons();
}

void TsxTreeNode::SetButtons(TsxVisualNodeButtons AValue)
{
  AValue.Exclude(TsxVisualNodeButton::nbnUnknown);
  if (AValue == Buttons())
    return;
  static_cast<TsxTreeNodeSideRecord&>(EnsureSide()).Buttons = AValue;
  SetChanged();
}

TsxVisualNodeButtonState TsxTreeNode::GetButtonStates(TsxVisualNodeButton AButton) const
{
  TsxTreeNodeSideRecord* side = TreeSide();
  return side ? static_cast<TsxVisualNodeButtonState>(side->ButtonStates[static_cast<int>(AButton)])
              : TsxVisualNodeButtonState::nbsUnknown;
}

void TsxTreeNode::SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  if (AValue == GetButtonStates(AButton))
    return;
  static_cast<TsxTreeNodeSideRecord&>(EnsureSide()).ButtonStates[static_cast<int>(AButton)] =
      static_cast<std::uint8_t>(AValue);
  SetChanged();
}
