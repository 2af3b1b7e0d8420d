#include "grid/sxTreeRow.h"
#include "grid/sxTreeRowFolds.h"

#include "core/sxCachedCast.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxFormula.h"
#include "grid/sxTreeNode.h"

#include <algorithm>

namespace {
using NDT = TsxNodeTypes;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;
} // namespace

// --- TsxTreeRow ----------------------------------------------------------------------------

TsxTreeRow::TsxTreeRow() = default;

TsxTreeRow::~TsxTreeRow()
{
  IsxVisualGrid* grid = OwnerGrid();
  const bool cleared = !grid || grid->IsCleared();
  if (!cleared)
    LeaveGroupSummaries();
  // (A cleared grid may have freed the parent already: it is not asked then.)
  if (TsxListOfRows* siblings = !cleared && FParentRow ? FParentRow->ChildList() : nullptr) {
    siblings->RemoveItem(this);
    // The children become top-level rows: the whole branch leaves the rows above.
    AddToAncestorsCount(FParentRow, -(1 + DescendantCount()));
  }
  FParentRow = nullptr;
  // Children that stay (the grid deletes one row) must not point at a row that is gone:
  // they become top-level rows.
  if (TsxListOfRows* children = !cleared ? ChildList() : nullptr)
    for (int i = children->Count() - 1; i >= 0; --i)
      if (auto* child = static_cast<TsxTreeRow*>(children->GetRow(i))) {
        for (int c = child->NodesCount() - 1; c >= 0; --c)
          if (TsxTreeNode* node = child->GetNode(c) ? child->GetNode(c)->AsTreeNode() : nullptr)
            node->DropGroupLink();
        child->FParentRow = nullptr;
      }
  FBranch.reset();
}

TsxTreeRow::TsxBranch& TsxTreeRow::Branch()
{
  if (!FBranch)
    FBranch = std::make_unique<TsxBranch>();
  return *FBranch;
}

void TsxTreeRow::LeaveGroupSummaries()
{
  if (!FParentRow)
    return;
  // By position: a row being deleted has already left its columns.
  for (int c = NodesCount() - 1; c >= 0; --c)
    if (TsxTreeNode* node = GetNode(c) ? GetNode(c)->AsTreeNode() : nullptr; node && node->GroupLinked()) {
      node->DropGroupLink();
      if (TsxTreeNode* summary = FParentRow->GetNode(c) ? FParentRow->GetNode(c)->AsTreeNode() : nullptr)
        if (TsxGridFormula* formula = summary->FormulaOrNull()) {
          formula->ForgetGroupSum();
          formula->RequestRecalc();
        }
    }
}

void TsxTreeRow::AddToAncestorsCount(TsxTreeRow* AFrom, int ADelta)
{
  for (TsxTreeRow* up = AFrom; up; up = up->FParentRow)
    up->Branch().DescendantCount += ADelta;
}

void TsxTreeRow::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow)
{
  FBranch.reset();
  TsxCustomRow::init(AOwnerGrid, AAppointment, nullptr);
  SetParentRow(sxCachedCast<TsxTreeRow>(AParentRow));
}

void TsxTreeRow::InitDefaults()
{
  if (FBranch)
    FBranch->Events.reset();
  FCollapsed = false;
  TsxCustomRow::InitDefaults();
}

bool TsxTreeRow::HasChildRows() const
{
  const TsxListOfRows* children = ChildList();
  return children && children->Count() > 0;
}

int TsxTreeRow::ChildRowsCount() const
{
  const TsxListOfRows* children = ChildList();
  return children ? children->Count() : 0;
}

int TsxTreeRow::ChildRowsDeepCount() const
{
  return DescendantCount();
}

TsxListOfRows* TsxTreeRow::ChildRows()
{
  // Room for a few rows, doubling when full: a plan or cheque of a big operations list holds
  // a few rows, and 150,000 operations make thousands of such lists.
  TsxBranch& branch = Branch();
  if (!branch.ChildRows)
    branch.ChildRows = std::make_unique<TsxListOfRows>(4);
  return branch.ChildRows.get();
}

TsxTreeRow* TsxTreeRow::ChildRow(int AIndex) const
{
  const TsxListOfRows* children = ChildList();
  return children ? static_cast<TsxTreeRow*>(children->GetRow(AIndex)) : nullptr;
}

bool TsxTreeRow::JoinsGroupSummands(const TsxCustomNode* ASummary)
{
  // Only a node that sums registered nodes can lose them: the test stays off the common path.
  if (!ASummary || ASummary->CalcType() != TsxNodeValueCalcType::ndcCustomSummary)
    return true;
  const auto* row = dynamic_cast<const TsxTreeRow*>(ASummary->Row());
  return !row || row->TakesGroupSummandsAt(ASummary);
}

void TsxTreeRow::LinkNodesToParent(bool ALink)
{
  // The row's nodes are summed into the parent row's nodes of the same columns.
  IsxVisualGrid* grid = OwnerGrid();
  if (!FParentRow || !grid || grid->IsCleared())
    return;
  if (!ALink) {
    UnlinkNodesFromParent(nullptr);
    return;
  }
  // Each node's summary is its ParentNode(), found here without asking the node: a column
  // whose parent node takes no summands (most columns of a group row) costs one look.
  for (int c = NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = GetNode(c);
    TsxCustomRow* row = node->Row();
    TsxCustomRow* parentRow = row == this ? FParentRow : row ? row->GetParentRow() : nullptr;
    TsxCustomNode* summary = parentRow ? parentRow->GetNode(node->ColIndex()) : nullptr;
    if (!summary || summary->CalcType() == TsxNodeValueCalcType::ndcNoSubValues || !JoinsGroupSummands(summary))
      continue;
    if (TsxTreeNode* tree = node->AsTreeNode())
      tree->RegisterAtParentNode(summary, false);
    else
      node->RegisterAtSummaryNode(false);
  }
}

void TsxTreeRow::UnlinkNodesFromParent(std::vector<char>* ALeft)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!FParentRow || !grid || grid->IsCleared())
    return;
  for (int c = NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = GetNode(c);
    TsxCustomNode* summary = FParentRow->GetNode(c);
    // A summary that took no group summands keeps what was registered at it.
    if (!JoinsGroupSummands(summary))
      continue;
    // A node summed into the parent's node by the group mark alone only drops the mark; its
    // summary learns it once for all the rows that leave (see SetParentRows).
    // (The node in its own row's column is summed into the parent's node of that column,
    // known without asking.)
    if (TsxTreeNode* tree = ALeft ? node->AsTreeNode() : nullptr;
        tree && tree->GroupLinked() && summary &&
        ((tree->Row() == this && tree->ColIndex() == c) || summary == tree->ParentNode()) &&
        !(tree->LightSummand() && summary->AsTreeNode() && tree->HasLightSummary(summary->AsTreeNode()))) {
      tree->DropGroupLink();
      if (ALeft->size() <= static_cast<std::size_t>(c))
        ALeft->resize(static_cast<std::size_t>(c) + 1, 0);
      (*ALeft)[static_cast<std::size_t>(c)] = 1;
      continue;
    }
    node->UnRegisterFromSummaryNode(summary, false);
  }
}

void TsxTreeRow::SetParentRow(TsxTreeRow* AValue)
{
  if (AValue == FParentRow || AValue == this)
    return;
  // A row cannot move into its own branch: the tree would become a ring.
  for (const TsxTreeRow* up = AValue; up; up = up->FParentRow)
    if (up == this)
      return;
  MoveToParent(AValue, nullptr);
}

void TsxTreeRow::SetParentRows(const std::vector<std::pair<TsxTreeRow*, TsxTreeRow*>>& AMoves)
{
  // The parents left, each with a flag per column whose summary lost group summands.
  struct TsxLeft
  {
    TsxTreeRow* Parent;
    std::vector<char> Columns;
  };
  struct TsxTell
  {
    std::vector<TsxLeft> Left;
    void Run()
    {
      std::vector<TsxLeft> left;
      left.swap(Left);
      for (const TsxLeft& parent : left)
        for (std::size_t c = 0; c < parent.Columns.size(); ++c)
          if (TsxCustomNode* summary = parent.Columns[c] ? parent.Parent->GetNode(static_cast<int>(c)) : nullptr) {
            if (TsxTreeNode* tree = summary->AsTreeNode())
              if (TsxGridFormula* formula = tree->FormulaOrNull()) {
                formula->ForgetGroupSum();
                formula->RequestRecalc();
              }
            summary->SetNeedRecalc(true);
          }
    }
    // Told also when a move fails half-way: a summary that kept counting rows gone would
    // read wrong.
    ~TsxTell() { sxCloseBracketQuietly([this] { Run(); }, "SetParentRows: "); }
  } tell;
  for (const auto& [row, parent] : AMoves) {
    if (!row || parent == row->FParentRow || parent == row)
      continue;
    bool ring = false;
    for (const TsxTreeRow* up = parent; up && !ring; up = up->FParentRow)
      ring = up == row;
    if (ring)
      continue;
    std::vector<char>* columns = nullptr;
    if (TsxTreeRow* old = row->FParentRow) {
      // Rows mostly leave one parent after another: the last one is looked at first.
      auto it = !tell.Left.empty() && tell.Left.back().Parent == old
                  ? tell.Left.end() - 1
                  : std::find_if(tell.Left.begin(), tell.Left.end(), [old](const TsxLeft& L) { return L.Parent == old; });
      if (it == tell.Left.end())
        it = tell.Left.insert(tell.Left.end(), TsxLeft{old, {}});
      columns = &it->Columns;
    }
    row->MoveToParent(parent, columns);
  }
  tell.Run();
}

void TsxTreeRow::MoveToParent(TsxTreeRow* AValue, std::vector<char>* ALeft)
{
  TsxTreeRow* old = FParentRow;
  if (ALeft)
    UnlinkNodesFromParent(ALeft);
  else
    LinkNodesToParent(false);
  if (TsxListOfRows* siblings = old ? old->ChildList() : nullptr) {
    siblings->RemoveItem(this);
    AddToAncestorsCount(old, -(1 + DescendantCount()));
  }
  FParentRow = AValue;
  if (AValue) {
    AValue->ChildRows()->Add(this);
    AddToAncestorsCount(AValue, 1 + DescendantCount());
  }
  LinkNodesToParent(true);
  ParentRowChanged(old);
}

void TsxTreeRow::ParentRowChanged(TsxTreeRow* AOldParentRow)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsCleared())
    return;
  SetPositionInvalidated();
  grid->AfterSetRowParent(AOldParentRow, FParentRow, this);
}

void TsxTreeRow::SetCollapsed(bool AValue)
{
  if (AValue == FCollapsed)
    return;
  FCollapsed = AValue;
  CollapsedChanged(AValue);
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsReloaded())
    return;
  // Children depth-first from the last, each row after its own children.
  std::function<void(TsxTreeRow*)> invalidate = [&](TsxTreeRow* ARow) {
    for (int i = ARow->ChildRowsCount() - 1; i >= 0; --i)
      if (TsxTreeRow* child = ARow->ChildRow(i))
        invalidate(child);
    ARow->SetPositionInvalidated();
  };
  invalidate(this);
  grid->GridResized();
}

int TsxTreeRow::Level() const
{
  int level = 1;
  for (const TsxTreeRow* up = FParentRow; up; up = up->FParentRow)
    ++level;
  return level;
}

bool TsxTreeRow::BelongsToRow(const TsxTreeRow* AOwnerRow) const
{
  if (!AOwnerRow)
    return false;
  if (AOwnerRow == this || FParentRow == AOwnerRow)
    return true;
  if (!AOwnerRow->FParentRow && const_cast<TsxTreeRow*>(this)->TopmostParentRow() == AOwnerRow)
    return true;
  if (AOwnerRow->Level() < Level() && FParentRow)
    return FParentRow->BelongsToRow(AOwnerRow);
  return false;
}

TsxTreeRow* TsxTreeRow::TopmostParentRow()
{
  TsxTreeRow* top = this;
  while (top->FParentRow)
    top = top->FParentRow;
  return top;
}

bool TsxTreeRow::HasAvailableChildren() const
{
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (TsxTreeRow* child = ChildRow(i); child && child->Available())
      return true;
  return false;
}

QByteArray TsxTreeRow::InheritedAppointments() const
{
  QByteArray path = FParentRow ? FParentRow->InheritedAppointments() : QByteArray();
  if (!path.isEmpty())
    path += ':';
  const QByteArray own = Appointment();
  // A code that already carries the path (a compound code) stands for itself.
  if (!path.isEmpty() && own.size() >= path.size() && sxSameCode(own.left(path.size()), path))
    path.clear();
  return path + own;
}

void TsxTreeRow::SetOnChildRowRemoved(const TsxTreeRowNotifyEvent& AValue)
{
  if (AValue || (FBranch && FBranch->Events)) {
    TsxBranch& branch = Branch();
    if (!branch.Events)
      branch.Events = std::make_unique<TsxTreeRowEvents>();
    branch.Events->OnChildRowRemoved = AValue;
  }
}

void TsxTreeRow::SetOnChildRowInserted(const TsxTreeRowNotifyEvent& AValue)
{
  if (AValue || (FBranch && FBranch->Events)) {
    TsxBranch& branch = Branch();
    if (!branch.Events)
      branch.Events = std::make_unique<TsxTreeRowEvents>();
    branch.Events->OnChildRowInserted = AValue;
  }
}

void TsxTreeRow::DoChildRowRemoved(TsxTreeRow* AChild)
{
  if (FBranch && FBranch->Events && FBranch->Events->OnChildRowRemoved)
    FBranch->Events->OnChildRowRemoved(AChild);
}

void TsxTreeRow::DoChildRowInserted(TsxTreeRow* AChild)
{
  if (FBranch && FBranch->Events && FBranch->Events->OnChildRowInserted)
    FBranch->Events->OnChildRowInserted(AChild);
}

void TsxTreeRow::TitleChanging()
{
  TsxCustomRow::TitleChanging();
  if (TsxCustomNode* node = GetNode(0))
    if (TsxCustomCol* col = node->Col())
      col->SetAsHeader();
}

namespace {

// Above zero while a row is asked whether it is hidden whatever the folds of the tree: the
// question runs through every override of IsHidden, so the fold test is turned off around it.
thread_local int FoldsIgnored = 0;

struct TsxFoldsIgnoredScope
{
  TsxFoldsIgnoredScope() { ++FoldsIgnored; }
  ~TsxFoldsIgnoredScope() { --FoldsIgnored; }
  TsxFoldsIgnoredScope(const TsxFoldsIgnoredScope&) = delete;
  TsxFoldsIgnoredScope& operator=(const TsxFoldsIgnoredScope&) = delete;
};

} // namespace

bool TsxTreeRow::IsHidden() const
{
  return TsxCustomRow::IsHidden() ||
         (FParentRow && (FParentRow->IsHidden() || (FParentRow->FCollapsed && FoldsIgnored == 0)));
}

bool sxIsHiddenWhateverFolds(const TsxTreeRow& ARow)
{
  const TsxFoldsIgnoredScope scope;
  return ARow.IsHidden();
}

TColor TsxTreeRow::Color() const
{
  return ParentColor() && FParentRow ? FParentRow->Color() : TsxCustomRow::Color();
}

int TsxTreeRow::RowIndent() const
{
  return FParentRow ? FParentRow->RowIndent() + 12 : TsxCustomRow::RowIndent();
}

int TsxTreeRow::FontSize() const
{
  if (HasChildRows())
    switch (Level()) {
    case 1: return 12;
    case 2: return 9;
    case 3: return 8;
    default: break;
    }
  return TsxCustomRow::FontSize();
}

TsxNodeType TsxTreeRow::NodesType() const
{
  TsxNodeType result = TsxCustomRow::NodesType();
  if (HasChildRows())
    result.Include(NDT::ndtGroupNode);
  return result;
}

void TsxTreeRow::SetValuesChanged()
{
  TsxCustomRow::SetValuesChanged();
  if (FParentRow)
    FParentRow->SetValuesChanged();
}

void TsxTreeRow::SetNodesCalcType(TsxNodeValueCalcType AValue)
{
  if (AValue != NodesCalcType())
    for (int c = NodesCount() - 1; c >= 0; --c)
      if (auto* node = GetNode(c); node && node->HasNodesToSum())
        node->ClearNodesToSum();
  TsxCustomRow::SetNodesCalcType(AValue);
}

bool TsxTreeRow::valid() const
{
  if (FParentRow) {
    if (!FParentRow->ChildList() || FParentRow->ChildList()->GetItemIndex(this) < 0)
      return false;
    for (const TsxTreeRow* up = FParentRow; up; up = up->FParentRow)
      if (up == this)
        return false;
  }
  for (int i = 0; i < ChildRowsCount(); ++i) {
    TsxTreeRow* child = ChildRow(i);
    if (!child || child->FParentRow != this)
      return false;
  }
  return true;
}

// --- TsxVisualRow --------------------------------------------------------------------------

void TsxVisualRow::RePaint()
{
  SetChanged();
  DoPaint();
}

TsxCustomNode* TsxVisualRow::GetVisualNodes(int AVisualIndex)
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? grid->GetVisualNode(AVisualIndex, VisualIndex()) : nullptr;
}

void TsxVisualRow::CollapsedChanged(bool ACollapsed)
{
  TsxCustomNode* node = GetNode(0);
  if (!node || node->Hidden() || !node->HasButton(VB::nbnExpand))
    return;
  node->SetButtonStates(VB::nbnExpand, ACollapsed ? VBS::nbsOff : VBS::nbsOn);
}

// --- TsxVariableRenderRow ------------------------------------------------------------------

void TsxVariableRenderRow::RenderTo(QPainter* ACanvas, int AOffsetX, int AOffsetY)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsCleared())
    return;
  const int row = GetIndex();
  for (int c = NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = GetNode(c);
    if (!node || node->Hidden() || node->Spanned())
      continue;
    const QRect rect = grid->GetNodeOuterRect(c, row);
    node->RenderTo(ACanvas, rect.left() + AOffsetX, rect.top() + AOffsetY);
  }
}
