/*
 * Carries out the tree grid's loading, saving and tree upkeep. LoadConfig, LoadData, SaveConfig
 * and SaveData hand their work to a loader that is made on first use from the registry entry for
 * className(). The Do* hooks run around that work: they enter or leave the loading or saving
 * state, fire the matching event and clear the change marks. TsxGridLoadGuard pairs each
 * before-hook with exactly one loaded hook or DoLoadAborted per scope. Reparenting and removing
 * rows keep each parent's child list and its first node's expand button in step.
 */
#include "grid/sxTreeGrid.h"
#include "grid/sxVisualNode.h"

#include "core/sxCachedCast.h"
#include "grid/sxCustomGridLoader.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxTreeNode.h"

#include "core/sxIThreadSafe.h"

namespace {
using GS = TsxGridStates;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;
} // namespace

TsxTreeGrid::TsxTreeGrid(QWidget* AParent) : TsxCustomGrid(AParent)
{
  SetRowClass(&sxNewRow<TsxVisualRow>);
  SetNodeClass(sxNodeClassOf<TsxVisualNode>());
}

TsxTreeGrid::~TsxTreeGrid()
{
  // The loader is released before the base class tears the grid down.
  teardown();
}

void TsxTreeGrid::teardown()
{
  FGridLoader.reset();
  TsxCustomGrid::teardown();
}

// --- loader --------------------------------------------------------------------------------

TsxCustomGridLoader* TsxTreeGrid::CreateGridLoader()
{
  // The lookup uses the exact string className() returns, so a subclass that overrides it needs
  // its own registration. Without one the result is null, and the load and save methods below then
  // fall back or do nothing.
  const TsxGridLoaderClass* loaderClass = sxGridUtilClasses::GetLoaderClass(QString::fromLatin1(className()));
  return loaderClass ? loaderClass->CreateLoader(this) : nullptr;
}

TsxCustomGridLoader* TsxTreeGrid::GridLoader()
{
  // The unlocked test spares the lock on every later call. The second test under the lock keeps
  // two callers from each creating a loader.
  if (!FGridLoader) {
    TsxDataLockGuard<TsxTreeGrid> lock(*this);
    if (!FGridLoader)
      FGridLoader.reset(CreateGridLoader());
  }
  return FGridLoader.get();
}

void TsxTreeGrid::LoadConfig(const QString& AFileName)
{
  // Without a loader, a configuration load falls back to the default layout. A data load and both
  // saves do nothing.
  if (TsxCustomGridLoader* loader = GridLoader())
    loader->LoadGridConfig(AFileName);
  else
    SetDefaultConfig();
}

void TsxTreeGrid::LoadData(const QString& AFileName)
{
  if (TsxCustomGridLoader* loader = GridLoader())
    loader->LoadGridData(AFileName);
}

void TsxTreeGrid::SaveConfig(const QString& AFileName)
{
  if (TsxCustomGridLoader* loader = GridLoader())
    loader->SaveGridConfig(AFileName);
}

void TsxTreeGrid::SaveData(const QString& AFileName)
{
  if (TsxCustomGridLoader* loader = GridLoader())
    loader->SaveGridData(AFileName);
}

// --- the loader's hooks --------------------------------------------------------------------

void TsxTreeGrid::SetSaving(bool AValue)
{
  // Only the gsSaving flag is added or removed; the other flags of the current state stay as they
  // are.
  SetGridState(AValue ? RefreshGridState() + TsxGridState{GS::gsSaving}
                      : RefreshGridState() - TsxGridState{GS::gsSaving});
}

void TsxTreeGrid::DoBeforeLoadConfig(QObject*, const QString& AFileName)
{
  // The flag is cleared first, so ConfigLoaded reads false for the whole load and stays false if
  // the load is aborted.
  FConfigLoaded = false;
  BeginLoading();
  if (FOnBeforeLoadConfig)
    FOnBeforeLoadConfig(this, AFileName);
}

void TsxTreeGrid::DoBeforeLoadData(QObject*, const QString& AFileName)
{
  // This stays true unless SetDataWasEmptyOnLoad(false) is called before the load ends.
  FDataWasEmptyOnLoad = true;
  BeginLoading();
  if (FOnBeforeLoadData)
    FOnBeforeLoadData(this, AFileName);
}

void TsxTreeGrid::DoBeforeSaveConfig(QObject*, const QString& AFileName)
{
  SetSaving(true);
  if (FOnBeforeSaveConfig)
    FOnBeforeSaveConfig(this, AFileName);
}

void TsxTreeGrid::DoBeforeSaveData(QObject*, const QString& AFileName)
{
  SetSaving(true);
  if (FOnBeforeSaveData)
    FOnBeforeSaveData(this, AFileName);
}

void TsxTreeGrid::DoConfigLoaded(QObject*, const QString& AFileName)
{
  // The loading state ends before the handler runs, so the handler sees a grid that is no longer
  // loading. SetConfigLoaded follows it, then resizes the grid.
  EndLoading();
  if (FOnConfigLoaded)
    FOnConfigLoaded(this, AFileName);
  SetConfigLoaded();
  // A configuration load precedes a data load: whatever was marked belongs to the old data.
  SetChangesApplyed();
}

void TsxTreeGrid::DoDataLoaded(QObject*, const QString& AFileName)
{
  EndLoading();
  if (FOnDataLoaded)
    FOnDataLoaded(this, AFileName);
  SetChangesApplyed();
}

void TsxTreeGrid::DoConfigSaved(QObject*, const QString& AFileName)
{
  SetSaving(false);
  if (FOnConfigSaved)
    FOnConfigSaved(this, AFileName);
  // Saving the layout saves no data: unsaved edits stay marked, so the question about
  // unsaved changes is still asked.
}

void TsxTreeGrid::DoDataSaved(QObject*, const QString& AFileName)
{
  SetSaving(false);
  if (FOnDataSaved)
    FOnDataSaved(this, AFileName);
  SetChangesApplyed();
}

void TsxTreeGrid::DoLoadAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E)
{
  // The loading state is left first, so a rethrown failure does not leave the grid stuck loading.
  // With a null E and no handler, nothing is raised here.
  EndLoading();
  if (FOnLoadAborted)
    FOnLoadAborted(ASender, AFileName, E);
  else if (E)
    std::rethrow_exception(E);
}

void TsxTreeGrid::DoSaveAborted(QObject*, const QString& AFileName, std::exception_ptr E)
{
  SetSaving(false);
  if (FOnSaveAborted)
    FOnSaveAborted(this, AFileName, E);
  else if (E)
    std::rethrow_exception(E);
}

// --- the load bracket ----------------------------------------------------------------------

TsxGridLoadGuard::TsxGridLoadGuard(IsxLoadableEventsPublisher& AGrid, TsxGridLoadPart APart, QObject* ASender,
                                   const QString& AFileName)
  : FGrid(AGrid), FPart(APart), FSender(ASender), FFileName(AFileName), FUncaught(std::uncaught_exceptions())
{
  // The before-hook runs during construction. If it throws, the object is never built, no
  // destructor runs, and no closing hook follows.
  if (FPart == glpConfig)
    FGrid.DoBeforeLoadConfig(FSender, FFileName);
  else
    FGrid.DoBeforeLoadData(FSender, FFileName);
}

TsxGridLoadGuard::~TsxGridLoadGuard() noexcept
{
  if (!FOpen)
    return;
  // More uncaught exceptions than at construction means this scope is being left by a new failure.
  if (std::uncaught_exceptions() > FUncaught) {
    // The bracket is marked closed before the hook runs, so a failing hook cannot lead to a second
    // closing call.
    FOpen = false;
    sxCloseBracketQuietly([this] { FGrid.DoLoadAborted(FSender, FFileName, std::current_exception()); },
                          "DoLoadAborted: ");
  } else
    sxCloseBracketQuietly([this] { Commit(); }, FPart == glpConfig ? "DoConfigLoaded: " : "DoDataLoaded: ");
}

void TsxGridLoadGuard::Commit()
{
  if (!FOpen)
    return;
  // Marking the bracket closed first means a DoConfigLoaded or DoDataLoaded that throws is not
  // called again by the destructor.
  FOpen = false;
  if (FPart == glpConfig)
    FGrid.DoConfigLoaded(FSender, FFileName);
  else
    FGrid.DoDataLoaded(FSender, FFileName);
}

void TsxGridLoadGuard::Abort()
{
  if (!FOpen)
    return;
  FOpen = false;
  FGrid.DoLoadAborted(FSender, FFileName, std::current_exception());
}

void TsxTreeGrid::SetConfigLoaded()
{
  FConfigLoaded = true;
  GridResized();
}

void TsxTreeGrid::SetDefaultConfig()
{
  ClearGrid();
}

void TsxTreeGrid::SetDefaultStruct()
{
  // Any of the four lists may be missing, so each is checked before it is cleared.
  if (ScrollableRows())
    ScrollableRows()->Clear();
  if (TopFixedRows())
    TopFixedRows()->Clear();
  if (LeftFixedCols())
    LeftFixedCols()->Clear();
  if (ScrollableCols())
    ScrollableCols()->Clear();
}

// --- tree ----------------------------------------------------------------------------------

void TsxTreeGrid::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow)
{
  TsxCustomGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  // The base class has already been told; no tree bookkeeping is needed when the parent stays the
  // same.
  if (AOldParentRow == AParentRow)
    return;
  auto* child = sxCachedCast<TsxTreeRow>(AChildRow);
  if (auto* old = sxCachedCast<TsxTreeRow>(AOldParentRow)) {
    old->DoChildRowRemoved(child);
    if (!old->HasAvailableChildren())
      if (TsxCustomNode* node = old->GetNode(0))
        node->SetButtons(node->Buttons() - TsxVisualNodeButtons{VB::nbnExpand});
  }
  if (auto* parent = sxCachedCast<TsxTreeRow>(AParentRow)) {
    parent->DoChildRowInserted(child);
    if (parent->HasAvailableChildren())
      if (TsxCustomNode* node = parent->GetNode(0); node && !node->HasButton(VB::nbnExpand)) {
        node->SetButtons(node->Buttons() + TsxVisualNodeButtons{VB::nbnExpand});
        // The button shows the parent's collapsed state: nbsOff when collapsed, nbsOn when
        // expanded.
        node->SetButtonStates(VB::nbnExpand, parent->Collapsed() ? VBS::nbsOff : VBS::nbsOn);
      }
  }
}

void TsxTreeGrid::RowRemoving(int AIndex)
{
  TsxCustomGrid::RowRemoving(AIndex);
  // While the grid is being cleared, parents' child lists are not updated row by row.
  if (IsCleared())
    return;
  if (TsxTreeRow* row = GetTreeRow(AIndex))
    if (TsxTreeRow* parent = row->ParentRow())
      parent->DoChildRowRemoved(row);
}

void TsxTreeGrid::BeforeClearGrid()
{
  TsxCustomGrid::BeforeClearGrid();
  if (FOnBeforeClearGrid)
    FOnBeforeClearGrid(this);
}

void TsxTreeGrid::AfterEndLoading()
{
  // Deferred links are filed before the base class's end-of-load work, which may read or change
  // them.
  TsxTreeNode::FileDeferredLinks();
  TsxCustomGrid::AfterEndLoading();
}

void TsxTreeGrid::AfterClearGrid()
{
  TsxCustomGrid::AfterClearGrid();
  if (FOnAfterClearGrid)
    FOnAfterClearGrid(this);
}

void TsxTreeGrid::ExpandTillTop(int ARow)
{
  TsxTreeRow* row = GetTreeRow(ARow);
  if (!row)
    return;
  TsxUpdateGuard update(*this);
  // The call recurses upward: a row at level 3 expands its level-2 parent, then the level-1
  // grandparent. The row itself keeps its own state.
  if (TsxTreeRow* parent = row->ParentRow()) {
    parent->SetCollapsed(false);
    ExpandTillTop(parent->GetIndex());
  }
  SetRowOrderChanged();
}

void TsxTreeGrid::ExpandToLevel(int ALevel)
{
  TsxUpdateGuard update(*this);
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxTreeRow* row = GetTreeRow(r);
    if (!row || row->IsHeader())
      continue;
    const int level = row->Level();
    // With ALevel 1, level-1 rows collapse, level-0 rows expand and deeper rows keep their state.
    // Header rows are skipped.
    if (level == ALevel)
      row->SetCollapsed(true);
    else if (level < ALevel)
      row->SetCollapsed(false);
  }
}

void TsxTreeGrid::SetFormulaFilter(TsxCustomFormulaFilter* AValue)
{
  // Setting the same filter again returns early, so it does not cost a full recalculation.
  if (AValue == FFormulaFilter)
    return;
  FFormulaFilter = AValue;
  FullRecalc();
}
