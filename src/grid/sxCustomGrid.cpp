/*
 * Keeps the grid's rows, columns and the nodes at their crossings in step. Rows and columns live
 * in two owning lists whose after-add events give each newcomer its nodes, while the code indexes
 * and the fixed and scrollable sublists follow every add and delete. Adding the first row or
 * column makes its partner on the other axis, and emptying either axis empties the other. Counted
 * update and loading brackets, also opened and closed by loading messages, make the grid
 * non-interactive: resize notices wait as a pending mark until AfterEndUpdate or RequestAlign runs
 * them. Change marks (data stamp bumps, order flags, one repaint request per paint) gather what
 * the next paint needs, and teardown empties every list once, logging failures instead of
 * throwing.
 */
#include "grid/sxCustomGrid.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "core/sxAppointments.h"
#include "core/sxDataChangeStamp.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColConfig.h"
#include "grid/sxGridGeometry.h"
#include "grid/sxNodeBlockPool.h"
#include "platform/sxColor.h"
#include "platform/sxMessageEvent.h"

#include <QPainter>
#include <utility>

namespace {

using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using NDT = TsxNodeTypes;
using GS = TsxGridStates;

// One shared empty appointment serves every row or column added without one, such as the partner
// of a first row or column and the rows that SetRowCount and SetColCount add.
const TsxAppointment EmptyAppointment{};

// The key a row or column is indexed under by its code: most rows of a big grid have none,
// and those are answered without making a key (each made key is an allocation).
QByteArray CodeKeyOf(const TsxVisualNodeContainer* AContainer)
{
  const QByteArray code = AContainer->Appointment();
  return code.isEmpty() ? QByteArray() : sxCodeKey(code);
}

// The calc types whose nodes can serve as accumulation targets and whose values ClearRowValues
// resets; nodes of any other calc type are skipped by both.
bool IsDataCalcType(NCT AType)
{
  return AType == NCT::ndcNone || AType == NCT::ndcCustomSummary || AType == NCT::ndcNoSubValues;
}

// Detaches a list's after-add event for one scope.
class TsxAfterAddDetach
{
public:
  // When inactive the guard does nothing: the list keeps its event and Restore has no effect.
  TsxAfterAddDetach(TsxTreadSafeEvtItemsContainer& AList, bool AActive) : FList(AList), FActive(AActive)
  {
    // ExchangeOnAfterAddItem hands back the current event and leaves nullptr in its place, so
    // items added in this scope skip their after-add step.
    if (FActive)
      FSaved = FList.ExchangeOnAfterAddItem(nullptr);
  }
  // Restoring on destruction puts the event back also when Add throws inside ListOnAxis.
  ~TsxAfterAddDetach() { Restore(); }
  void Restore()
  {
    if (FActive) {
      FList.SetOnAfterAddItem(std::move(FSaved));
      // Cleared so that a later Restore (an explicit call, then the destructor) does not set the
      // moved-from, empty event over the restored one.
      FActive = false;
    }
  }

private:
  TsxTreadSafeEvtItemsContainer& FList;
  bool FActive;
  TAfterAddItemEvent FSaved;
};

// Lists a row or a column at the end of its list; -1 when it is listed already. The first
// container of a grid has no partner on the other axis yet, so its after-add step (which
// gives it nodes) waits until that partner exists. It is indexed before its after-add step,
// so that a key it changes there is followed.
template <typename TItem, typename TIndex, typename TUnindex>
int ListOnAxis(TsxTreadSafeEvtItemsContainer& AList, TItem* AItem, bool AOtherAxisEmpty, TIndex AIndex,
               TUnindex AUnindex)
{
  // Detached only while the other axis is empty; in every other case the list's after-add event
  // runs inside Add.
  TsxAfterAddDetach detach(AList, AOtherAxisEmpty);
  // A container that was never listed has no index hint: no need to search for it.
  if (AItem->FIndexHint >= 0 && sxContainerIndexOf(AList, AItem) >= 0)
    return -1;
  AItem->FIndexHint = AList.Count(); // where it lands, known already to its after-add step
  // Indexed before Add, so the catch below must take the entries back out if Add fails.
  AIndex(AItem);
  int result;
  try {
    result = AList.Add(AItem);
  } catch (...) {
    // Unindexed only if the item did not get into the list before the throw, so index and list
    // stay in agreement either way.
    if (sxContainerIndexOf(AList, AItem) < 0)
      AUnindex(AItem);
    throw;
  }
  // Taken from the index Add returned rather than from the Count read before the call.
  AItem->FIndexHint = result;
  return result;
}

// Takes a row or a column out of its list and deletes it. ARelease lets the rest of the
// grid go of it (not while the whole grid is cleared); AUnindex drops it from the look-ups.
template <typename TItem, typename TRelease, typename TUnindex>
void DeleteFromAxis(TsxTreadSafeEvtItemsContainer& AList, int AIndex, TItem* AItem, const char* ALogText,
                    bool AGridCleared, TRelease ARelease, TUnindex AUnindex)
{
  // Without an item there is nothing to release or unindex: only the list slot is deleted.
  if (!AItem) {
    AList.Delete(AIndex);
    return;
  }
  // An owning list frees the item inside Delete, so the hook set here only logs that; a non-owning
  // list gets no such hook and frees the item at the end of this function.
  if (AList.OwnsObjects())
    AItem->SetOnDestroy(
      [ALogText](TsxCustomNodeContainer*) { sxNotificator::LogEvent(QString::fromLatin1(ALogText)); });
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    if (!AGridCleared)
      ARelease(AItem);
    // Unindexed before Delete, while the item is still alive and its key can still be read.
    AUnindex(AItem);
    AList.Delete(AIndex);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
  // A non-owning list leaves the deletion to this function; any destroy hook is cleared first so
  // that it does not fire for this delete.
  if (!AList.OwnsObjects()) {
    AItem->SetOnDestroy(nullptr);
    delete AItem;
  }
}

} // namespace

// The factories for rows, columns and nodes start as the base classes; the lists themselves are
// made only by init, not here.
TsxCustomGrid::TsxCustomGrid(QWidget* AParent)
  : TsxWinGraphicControl(AParent),
    FRowClass(&sxNewRow<TsxCustomRow>),
    FColClass(&sxNewCol<TsxVisualCol>),
    FNodeClass(sxNodeClassOf<TsxCustomNode>())
{
  // DoPaint fills the whole area itself, so Qt is not asked to fill the background first.
  setAutoFillBackground(false);
}

TsxCustomGrid::~TsxCustomGrid()
{
  // teardown guards itself with FTornDown, so a call before destruction and this one together run
  // it only once.
  teardown();
}

void TsxCustomGrid::init()
{
  // Must run before any row or column is added: it makes the lists, their after-add events and the
  // indexes.
  ResetItemLists();
  RefreshGridState();
}

void TsxCustomGrid::teardown()
{
  if (FTornDown)
    return;
  FTornDown = true;
  EndBulkGrowth(); // a grid dying inside its loading bracket still closes the pools' one
  // The flags and gsDestroying are set before the lists are emptied, so ResetItemLists stops
  // without making new lists.
  SetLoadingOrDestroying(true);
  FGridIsCleaned = FGridIsNonInteractive = FGridIsReloaded = true;
  FGridState.Include(GS::gsCleaning).Include(GS::gsDestroying);
  // The class name is read before the lists go, for the log lines below.
  const QString name = QString::fromLatin1(className());
  try {
    // A failure while emptying is logged and teardown goes on, since it runs from the destructor.
    ResetItemLists();
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(name + QStringLiteral("1 grid clear error: ") + QString::fromUtf8(E.what()));
  }
  FGridState.Include(GS::gsCleaning).Include(GS::gsDestroying);
  // The sublists go before the main lists, which own the rows and columns that the sublists point
  // to.
  FLeftFixedCols.reset();
  FTopFixedRows.reset();
  FScrollableRows.reset();
  FScrollableCols.reset();
  if (FRows) {
    try {
      // Ownership is switched on so that the reset frees any rows still listed.
      FRows->SetOwnsObjects(true);
      FRows.reset();
    } catch (const std::exception& E) {
      sxNotificator::LogEvent(name + QStringLiteral("2 rows clear error: ") + QString::fromUtf8(E.what()));
    }
  }
  if (FCols) {
    try {
      FCols->SetOwnsObjects(true);
      FCols.reset();
    } catch (const std::exception& E) {
      sxNotificator::LogEvent(name + QStringLiteral("3 cols clear error: ") + QString::fromUtf8(E.what()));
    }
  }
}

// --- lists ---------------------------------------------------------------------------------

void TsxCustomGrid::ResetItemLists()
{
  // Hover and focus are dropped first: they point at nodes that are about to be freed.
  FMouseOverNode = nullptr;
  FFocusedNode = nullptr;
  FLeftFixedCols.reset();
  FTopFixedRows.reset();
  FScrollableRows.reset();
  FScrollableCols.reset();
  if (FRows) {
    // Every row goes: the row indexes are emptied at once rather than row by row, and
    // look-ups meanwhile scan what is left.
    ClearRowIndexes();
    FRowIndexesOff = true;
    try {
      // Deletes the rows one by one with their release steps; once no rows are left, SetRowCount
      // also empties the columns.
      SetRowCount(0);
    } catch (...) {
      // On failure the indexes are rebuilt from the rows still listed, so they match the list
      // again before the exception goes on.
      FRowIndexesOff = false;
      RebuildRowIndexes();
      throw;
    }
    FRowIndexesOff = false;
    // With ownership on, Clear and reset free whatever is still listed.
    FRows->SetOwnsObjects(true);
    FRows->Clear();
    FRows.reset();
  }
  // The row indexes end empty also when there was no row list at all.
  ClearRowIndexes();
  if (FCols) {
    if (FColCodeIndex)
      FColCodeIndex->Clear();
    FCols->SetOwnsObjects(true);
    FCols->Clear();
    FCols.reset();
  }
  // A destroying grid stops here with no lists, which teardown relies on.
  if (FGridState.Contains(GS::gsDestroying))
    return;
  // Fresh lists start with room for 100 columns and 5000 rows; their after-add events give each
  // added column or row its nodes.
  FCols = std::make_unique<TsxListOfCols>(100);
  FCols->SetOnAfterAddItem([this](int AIndex) { AfterAddCol(AIndex); });
  FRows = std::make_unique<TsxListOfRows>(5000);
  FRows->SetOnAfterAddItem([this](int AIndex) { AfterAddRow(AIndex); });
  // The indexes are made once and kept across resets, having been emptied above.
  if (!FColCodeIndex)
    FColCodeIndex =
      std::make_unique<TsxColCodeIndex>([](const TsxCustomCol* ACol) { return CodeKeyOf(ACol); },
                                        [this](const TsxCustomCol* ACol) { return ColIndexOf(ACol); });
  // The code index and the ID index are made together on the first pass only, so later resets add
  // no second ID index to FRowKeyIndexes.
  if (!FRowCodeIndex) {
    const auto indexOf = [this](const TsxCustomRow* ARow) { return RowIndexOf(ARow); };
    FRowCodeIndex = std::make_unique<TsxRowIndex<QByteArray>>(
      [](const TsxCustomRow* ARow) { return CodeKeyOf(ARow); }, indexOf);
    FRowKeyIndexes.push_back(
      std::make_unique<TsxRowIndex<QUuid>>([](const TsxCustomRow* ARow) { return ARow->IDIfMade(); }, indexOf));
  }
  FLeftFixedCols = std::make_unique<TsxListOfCols>();
  FTopFixedRows = std::make_unique<TsxListOfRows>();
  // The scrollable lists take the main lists' capacities, since every row or column without a
  // fixed position is added to them.
  FScrollableRows = std::make_unique<TsxListOfRows>(FRows->Capacity());
  FScrollableCols = std::make_unique<TsxListOfCols>(FCols->Capacity());
}

int TsxCustomGrid::RowIndexOf(const TsxCustomRow* ARow) const
{
  // -1 when the grid has no row list, as during teardown.
  return FRows ? sxContainerIndexOf(*FRows, ARow) : -1;
}

int TsxCustomGrid::ColIndexOf(const TsxCustomCol* ACol) const
{
  return FCols ? sxContainerIndexOf(*FCols, ACol) : -1;
}

TsxCustomNode* TsxCustomGrid::NodeIn(const TsxCustomRow* ARow, const TsxCustomCol* ACol) const
{
  return ARow && ACol ? ARow->GetNode(NodeIndexOf(ACol)) : nullptr;
}

int TsxCustomGrid::NodeIndexOf(const TsxCustomCol* ACol) const
{
  if (!ACol)
    return -1;
  // A column of this grid that is not being destroyed is found by its place in the list; a column
  // of another grid, or one being destroyed, answers with its own GetIndex.
  return ACol->OwnerGrid() == this && !ACol->IsDestroying() ? TsxCustomGrid::ColIndexOf(ACol) : ACol->GetIndex();
}

TsxCustomNode* TsxCustomGrid::GetGridNode(int ACol, int ARow) const
{
  // An out-of-range column gives nullptr before any row is read; a missing row gives nullptr as
  // well.
  if (ACol < 0 || ACol >= ColCount())
    return nullptr;
  TsxCustomRow* row = GetRow(ARow);
  return row ? row->GetNode(ACol) : nullptr;
}

// --- structure -----------------------------------------------------------------------------

int TsxCustomGrid::AddNewCustomRow(TsxRowClass ACustomRowClass, const TsxAppointment* AAppointment,
                                   TsxCustomRow* AParentRow)
{
  // The row gets its grid and parent through init and is finished by endCreating; its index is
  // read from the row afterwards.
  TsxCustomRow* row = ACustomRowClass();
  row->init(this, AAppointment, AParentRow);
  row->endCreating();
  return row->GetIndex();
}

int TsxCustomGrid::AddNewRow(const TsxAppointment* AAppointment, TsxCustomRow* AParentRow)
{
  const int index = AddNewCustomRow(FRowClass, AAppointment, AParentRow);
  // AddNewRow marks the row order changed; AddNewCustomRow alone does not.
  SetRowOrderChanged();
  return index;
}

int TsxCustomGrid::AddNewCustomCol(TsxColClass ACustomColClass, const TsxAppointment* AAppointment)
{
  TsxCustomCol* col = ACustomColClass();
  col->init(this, AAppointment);
  col->endCreating();
  return col->GetIndex();
}

int TsxCustomGrid::AddNewCol(const TsxAppointment* AAppointment)
{
  const int index = AddNewCustomCol(FColClass, AAppointment);
  SetColOrderChanged();
  return index;
}

int TsxCustomGrid::AppendRow(const TsxAppointment* AAppointment, TsxCustomRow* AParent)
{
  return AddNewRow(AAppointment, AParent);
}

int TsxCustomGrid::AppendCol(const TsxAppointment* AAppointment, QObject*)
{
  return AddNewCol(AAppointment);
}

int TsxCustomGrid::AddCol(TsxCustomCol* ACol)
{
  // Once any added column has targets this stays set, and only then does ColRemoving walk the
  // columns to undo accumulations.
  if (ACol && ACol->ValueAccumulationTargetsCount() > 0)
    FColTargetsUsed = true;
  // The first column and the first row of a grid come into being together.
  const bool noRows = RowListCount() == 0;
  const int result = ListOnAxis(
    *FCols, ACol, noRows, [this](TsxCustomCol* A) { FColCodeIndex->Append(A); },
    [this](TsxCustomCol* A) { FColCodeIndex->Remove(A); });
  // Not while loading or destroying. Example: on an empty grid the column is listed with its
  // after-add detached, then AddNewRow adds a row whose AfterAddRow makes the node for this
  // column.
  if (noRows && !IsLoadingOrDestroying())
    AddNewRow(&EmptyAppointment, nullptr);
  return result;
}

int TsxCustomGrid::AddRow(TsxCustomRow* ARow)
{
  // Every call moves the data change stamp, even for a row that turns out to be listed already.
  sxDataChangeStamp::Bump();
  if (ARow && ARow->ValueAccumulationTargetsCount() > 0)
    FRowTargetsUsed = true;
  const bool noCols = ColListCount() == 0;
  const int result = ListOnAxis(
    *FRows, ARow, noCols, [this](TsxCustomRow* A) { AppendToRowIndexes(A); },
    [this](TsxCustomRow* A) { RemoveFromRowIndexes(A); });
  if (noCols && !IsLoadingOrDestroying())
    AddNewCol(&EmptyAppointment);
  return result;
}

void TsxCustomGrid::AfterAddCol(int AIndex)
{
  // Without rows there is nothing to give the new column.
  if (RowListCount() == 0)
    return;
  TsxCustomCol* col = GetCol(AIndex);
  {
    // The row list stays locked while every row gets its node for this column.
    TsxItemsLockGuard lock(*FRows);
    const int rows = RowListCount();
    for (int r = 0; r < rows; ++r) {
      TsxCustomRow* row = GetRow(r);
      // A row with nodes still unmade makes this one with them, when asked for.
      if (row->NodesPending())
        continue;
      // Each node is appended at the end of its row, matching the new column's place at the end of
      // the column list.
      TsxCustomNode* node = row->NewNode(FNodeClass);
      node->init(col, row);
      node->endCreating();
    }
    // Set-up runs in a second pass, after the whole column's nodes exist.
    for (int r = 0; r < rows; ++r)
      SetupNewNode(col->GetNode(r), col, GetRow(r));
  }
  // Only columns without a fixed position join the scrollable list.
  if (col->FixedPosition() == TsxNodeContainerFixedPos::nfpNone)
    FScrollableCols->Add(col);
  // GridResized only marks itself pending while the grid is non-interactive.
  GridResized();
}

void TsxCustomGrid::AfterAddRow(int AIndex)
{
  if (ColListCount() == 0)
    return;
  TsxCustomRow* row = GetRow(AIndex);
  {
    // The column list stays locked while the row's nodes are made.
    TsxItemsLockGuard lock(*FCols);
    const int cols = ColListCount();
    // Both passes need the columns: the first ones are looked up once.
    constexpr int Remembered = 64;
    // Up to 64 column pointers are cached on the stack; columns beyond that are looked up again in
    // each pass.
    TsxCustomCol* remembered[Remembered];
    for (int c = 0; c < cols && c < Remembered; ++c)
      remembered[c] = GetCol(c);
    auto colAt = [&](int c) { return c < Remembered ? remembered[c] : GetCol(c); };
    // (Only this row: rows its set-up may add make all their nodes.)
    const int wanted = std::exchange(FNewRowNodes, -1);
    // Example: with 10 columns and FNewRowNodes at 3, three nodes are made and the row is marked
    // pending; with -1 or with 12, all 10 are made and nothing is pending.
    const int made = wanted >= 0 && wanted < cols ? wanted : cols;
    // The row's block is prepared for exactly the nodes made now.
    row->PrepareNodeBlock(made, FNodeClass);
    for (int c = 0; c < made; ++c) {
      TsxCustomNode* node = row->NewNode(FNodeClass);
      node->init(colAt(c), row);
      node->endCreating();
    }
    for (int c = 0; c < made; ++c)
      SetupNewNode(row->MadeNode(c), colAt(c), row);
    row->SetNodesPending(made < cols);
  }
  if (row->FixedPosition() == TsxNodeContainerFixedPos::nfpNone)
    FScrollableRows->Add(row);
  GridResized();
}

void TsxCustomGrid::MakePendingNodes(TsxCustomRow* ARow, int ACount)
{
  // Nothing happens for a row that has all its nodes, a row of another grid, or a grid without a
  // column list.
  if (!ARow || !ARow->NodesPending() || ARow->OwnerGrid() != this || !FCols)
    return;
  TsxItemsLockGuard lock(*FCols);
  const int cols = ColListCount();
  // Example: a row with 3 nodes in a 10-column grid makes nodes 3 to 5 for ACount 6 and stays
  // pending; for ACount 20 it makes nodes 3 to 9 and is no longer pending.
  const int first = ARow->NodesCount();
  const int last = std::min(ACount, cols);
  if (first >= last)
    return;
  // Asked for again while they are made (a node's set-up reads its row): the list answers.
  ARow->SetNodesPending(false);
  // Made on their own (the row's block has room for the first ones only), each with its
  // row's word in front of it, and set up as a new row's nodes are.
  for (int c = first; c < last; ++c) {
    TsxCustomNode* node = ARow->NewNode(FNodeClass);
    node->init(GetCol(c), ARow);
    node->endCreating();
  }
  for (int c = first; c < last; ++c)
    SetupNewNode(ARow->MadeNode(c), GetCol(c), ARow);
  ARow->SetNodesPending(last < cols);
}

void TsxCustomGrid::SetupNewNode(TsxCustomNode* ANode, TsxCustomCol* ACol, TsxCustomRow* ARow)
{
  if (!ANode)
    return;
  ANode->SetValueDisplayOptions(ACol->NodesValueDisplayOptions() + ARow->NodesValueDisplayOptions());
  // The column's value type wins unless it is ndvUnknown: an ndvUnknown column in an ndvText row
  // gives an ndvText node.
  ANode->SetValueType(ACol->NodesValueType() != NVT::ndvUnknown ? ACol->NodesValueType() : ARow->NodesValueType());
  // A fresh node is a stored value already; setting that again would drop the summands that
  // nodes of its row set up before it (in columns to its left) have just registered at it.
  if (const NCT calcType = ACol->NodesCalcType() != NCT::ndcNone ? ACol->NodesCalcType() : ARow->NodesCalcType();
      calcType != NCT::ndcNone)
    ANode->SetCalcType(calcType);
  if (ARow->HasParentRow())
    ANode->RegisterAtSummaryNode(false);
  if (ACol->HasNodeValueHandler())
    ANode->FollowColumnValueHandler(true);
  if (ACol->HasNodeTextHandler())
    ANode->FollowColumnTextHandler(true);
  // Index look-ups only when there is a target to reach.
  if (!ARow->IsHeader() && ARow->ValueAccumulationTargetsCount() > 0)
    RegisterNodeAtTargets(ANode, ARow, ACol->GetIndex());
  if (!ACol->IsHeader() && ACol->ValueAccumulationTargetsCount() > 0)
    RegisterNodeAtTargets(ANode, ACol, ARow->GetIndex());
}

void TsxCustomGrid::RegisterNodeAtTargets(TsxCustomNode* ANode, TsxCustomNodeContainer* AContainer, int AIndex)
{
  // Targets are walked from last to first; a target node that is missing, is this node itself, has
  // a non-data calc type or is a header is skipped.
  for (int i = AContainer->ValueAccumulationTargetsCount() - 1; i >= 0; --i) {
    TsxCustomNode* target = AContainer->GetValueAccumulationTargets(i)->GetNode(AIndex);
    if (!target || target == ANode || !IsDataCalcType(target->CalcType()) ||
        target->NodeType().Contains(NDT::ndtHeader))
      continue;
    ANode->RegisterAtSummaryNode(target, AContainer->GetValueAggregationKinds(i), false);
  }
}

bool TsxCustomGrid::CanDeleteRow(int ARow)
{
  bool result = true;
  // The handler may set the result to false to refuse; without a handler every row deletion is
  // allowed.
  if (FOnCanDeleteRow)
    FOnCanDeleteRow(this, ARow, result);
  return result;
}

bool TsxCustomGrid::CanDeleteCol(int ACol)
{
  bool result = true;
  // Inside an update bracket the handler is not asked, so every column deletion goes through.
  if (FOnCanDeleteCol && FUpdateCount.load() <= 0)
    FOnCanDeleteCol(this, ACol, result);
  return result;
}

bool TsxCustomGrid::DeleteRow(int AIndex)
{
  bool result = CanDeleteRow(AIndex);
  if (result)
    result = DoDeleteRow(AIndex);
  // The order mark and resize run whether or not the row was deleted, but not while the grid is
  // being cleared.
  if (!IsCleared()) {
    SetRowOrderChanged();
    GridResized();
  }
  return result;
}

bool TsxCustomGrid::DeleteCol(int AIndex)
{
  bool result = CanDeleteCol(AIndex);
  if (result)
    result = DoDeleteCol(AIndex);
  // DeleteCol has no IsCleared check of its own, unlike DeleteRow.
  SetColOrderChanged();
  return result;
}

bool TsxCustomGrid::DoDeleteRow(int AIndex)
{
  // The release step moves focus off the row's visual line, drops hover, undoes accumulations from
  // the row (RowRemoving), takes it out of the sublists and resets its visual index (RowDeleted)
  // before the list deletes it.
  DeleteFromAxis(
    *FRows, AIndex, GetRow(AIndex), "row del", IsCleared(),
    [this, AIndex](TsxCustomRow* ARow) {
      ReleaseFocusFromVisualRow(ARow->VisualIndex());
      if (FMouseOverNode && FMouseOverNode->Row() == ARow)
        FMouseOverNode = nullptr;
      RowRemoving(AIndex);
      FScrollableRows->RemoveItem(ARow);
      FTopFixedRows->RemoveItem(ARow);
      RowDeleted(AIndex);
      // The columns read their nodes from the rows: the row's nodes leave them with it.
      for (int c = ARow->NodesCount() - 1; c >= 0; --c)
        if (TsxCustomNode* node = ARow->MadeNode(c))
          node->DetachColUnsafe();
    },
    [this](TsxCustomRow* ARow) { RemoveFromRowIndexes(ARow); });
  return true;
}

bool TsxCustomGrid::DoDeleteCol(int AIndex)
{
  DeleteFromAxis(
    *FCols, AIndex, GetCol(AIndex), "col del", IsCleared(),
    [this, AIndex](TsxCustomCol* ACol) {
      ColRemoving(AIndex);
      FScrollableCols->RemoveItem(ACol);
      FLeftFixedCols->RemoveItem(ACol);
      // The column lets go of its nodes, each row deletes its own, and the nodes after
      // it move one column to the left.
      ACol->ReleaseAllNodes();
      // Rows are walked from the last; deleting node AIndex shifts the later nodes left, and each
      // gets its new column index. Example: deleting column 2 of 5 moves nodes 3 and 4 to indexes
      // 2 and 3.
      TsxItemsLockGuard lock(*FRows);
      for (int r = RowListCount() - 1; r >= 0; --r) {
        TsxCustomRow* row = GetRow(r);
        if (TsxCustomNode* node = row->MadeNode(AIndex))
          node->DetachColUnsafe();
        row->DeleteNode(AIndex);
        for (int c = AIndex; c < row->NodesCount(); ++c)
          row->MadeNode(c)->SetColIndexUnsafe(c);
        // A row whose unmade nodes were of the columns from this one on has them all now.
        if (row->NodesPending() && row->NodesCount() >= ColListCount() - 1)
          row->SetNodesPending(false);
      }
    },
    [this](TsxCustomCol* ACol) { FColCodeIndex->Remove(ACol); });
  return true;
}

void TsxCustomGrid::RowDeleted(int AIndex)
{
  // Runs while the row is still listed at AIndex.
  if (TsxCustomRow* row = GetRow(AIndex))
    row->SetVisualIndex(-1);
}

void TsxCustomGrid::RowRemoving(int AIndex)
{
  // Each row removal moves the data change stamp.
  sxDataChangeStamp::Bump();
  TsxCustomRow* row = GetRow(AIndex);
  if (FMouseOverNode && FMouseOverNode->Row() == row)
    FMouseOverNode = nullptr;
  if (FFocusedNode && FFocusedNode->Row() == row)
    FFocusedNode = nullptr;
  // Only when some row has targets are the other rows asked to drop what they accumulated from
  // this one.
  if (FRowTargetsUsed)
    for (int r = 0; r < RowListCount(); ++r) {
      TsxCustomRow* other = GetRow(r);
      if (other && other != row && other->ValueAccumulationTargetsCount() > 0)
        other->UnAccumulateValuesFrom(row, false);
    }
}

void TsxCustomGrid::AccumulationTargetAdded(TsxCustomNodeContainer* AContainer)
{
  if (dynamic_cast<TsxCustomRow*>(AContainer))
    FRowTargetsUsed = true;
  else if (AContainer)
    FColTargetsUsed = true;
}

void TsxCustomGrid::ColRemoving(int AIndex)
{
  TsxCustomCol* col = GetCol(AIndex);
  // Hover and focus are matched by column index here, not by the node's row.
  if (FMouseOverNode && FMouseOverNode->ColIndex() == AIndex)
    FMouseOverNode = nullptr;
  if (FFocusedNode && FFocusedNode->ColIndex() == AIndex)
    FFocusedNode = nullptr;
  if (FColTargetsUsed)
    for (int c = 0; c < ColListCount(); ++c) {
      TsxCustomCol* other = GetCol(c);
      if (other && other != col && other->ValueAccumulationTargetsCount() > 0)
        other->UnAccumulateValuesFrom(col, false);
    }
}

void TsxCustomGrid::ReleaseFocusFromVisualRow(int AVisualIndex)
{
  // Skipped while reloading, for rows without a visual place, and when nothing has focus.
  if (IsReloaded() || AVisualIndex < 0 || !FFocusedNode)
    return;
  TsxCustomRow* row = FFocusedNode->Row();
  // Focus moves away only when it sits on the row at this visual index.
  if (row && row->VisualIndex() == AVisualIndex)
    MoveFocusFromRow(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
}

void TsxCustomGrid::SetRowCount(int ACount)
{
  if (!FRows || RowListCount() == ACount)
    return;
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    // Grows by adding empty rows at the end; shrinking uses DoDeleteRow, which does not ask
    // CanDeleteRow.
    while (RowListCount() < ACount)
      AddNewRow(&EmptyAppointment, nullptr);
    // The i >= 0 check keeps a negative ACount from reading before the start of the list.
    for (int i = RowListCount() - 1; i >= ACount && i >= 0; --i)
      DoDeleteRow(i);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
  // A grid left with no rows loses its columns too; SetColCount(0) then finds no rows and does not
  // call back here.
  if (RowListCount() == 0 && ColListCount() > 0)
    SetColCount(0);
  if (!IsLoadingOrDestroying()) {
    SetRowOrderChanged();
    update();
  }
}

void TsxCustomGrid::SetColCount(int ACount)
{
  if (!FCols || ColListCount() == ACount)
    return;
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    // Unlike rows, columns are removed through DeleteCol, so CanDeleteCol may refuse and leave the
    // count above ACount.
    while (ColListCount() < ACount)
      AddNewCol(&EmptyAppointment);
    // One pass from the end: a column whose deletion is refused stays, and the pass goes on.
    for (int i = ColListCount() - 1; i >= ACount && i >= 0; --i)
      DeleteCol(i);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
  // A grid left with no columns loses its rows; SetRowCount(0) then finds no columns and does not
  // call back.
  if (ColListCount() == 0 && RowListCount() > 0)
    SetRowCount(0);
  if (!IsLoadingOrDestroying()) {
    SetColOrderChanged();
    update();
  }
}

void TsxCustomGrid::SetRowCapacity(int ACapacity)
{
  if (!FRows)
    return;
  // Capacities only grow; a smaller request leaves both lists as they are.
  if (ACapacity > FRows->Capacity())
    FRows->SetCapacity(ACapacity);
  if (ACapacity > FScrollableRows->Capacity())
    FScrollableRows->SetCapacity(ACapacity);
}

void TsxCustomGrid::ClearGrid()
{
  {
    // gsCleaning holds for BeforeClearGrid and the clear step only; AfterClearGrid's order marks
    // run after the guard has taken it off.
    const TsxGridStateGuard cleaning(*this, GS::gsCleaning);
    BeforeClearGrid();
    ClearGridStep();
  }
  AfterClearGrid();
}

void TsxCustomGrid::ClearGridStep()
{
  sxDataChangeStamp::Bump();
  FGridIsCleaned = true;
  FMouseOverNode = nullptr;
  FFocusedNode = nullptr;
  // Frees every row and column and makes fresh empty lists, since the grid is not destroying.
  ResetItemLists();
}

void TsxCustomGrid::AfterClearGrid()
{
  SetColOrderChanged();
  SetRowOrderChanged();
}

void TsxCustomGrid::ClearGridData()
{
  {
    // The update bracket, the item locks and gsCleaning are all released before AfterClearGrid
    // runs.
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    const TsxGridStateGuard cleaning(*this, GS::gsCleaning);
    BeforeClearGrid();
    DoClearGridData();
  }
  AfterClearGrid();
}

void TsxCustomGrid::DoClearGridData()
{
  sxDataChangeStamp::Bump();
  // The values go, the widths the user gave the columns stay.
  const std::unique_ptr<TsxColConfig> config = TsxColConfigFactory::SaveColConfigs(this);
  // Rows and columns stay; only each row's data nodes are reset, walking from the last row.
  for (int r = RowListCount() - 1; r >= 0; --r)
    ClearRowValues(r);
  config->RestoreColConfigs();
}

void TsxCustomGrid::ClearRowValues(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  // Header rows keep their values.
  if (!row || row->NodesType().Contains(NDT::ndtHeader))
    return;
  for (int c = row->NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = row->GetNode(c);
    // Nodes with a non-data calc type or a header type keep their values.
    if (!IsDataCalcType(node->CalcType()) || node->NodeType().Contains(NDT::ndtHeader))
      continue;
    // Text nodes get an empty string, all other nodes the value 0.
    if (node->ValueType() == NVT::ndvText)
      node->SetText(QString());
    else
      node->SetValue(0);
  }
}

// --- geometry and hit testing --------------------------------------------------------------

QRect TsxCustomGrid::GetOuterRectOf(TsxAbstractNodeContainer* ASender)
{
  if (auto* row = dynamic_cast<TsxCustomRow*>(ASender))
    return GetRowOuterRect(row);
  if (auto* col = dynamic_cast<TsxCustomCol*>(ASender))
    return GetColOuterRect(col);
  // An empty rect for a sender that is neither a row nor a column.
  return QRect();
}

QRect TsxCustomGrid::GetRowOuterRect(TsxCustomRow* ARow)
{
  return ARow->BoundsRect().Outer;
}
QRect TsxCustomGrid::GetRowInnerRect(TsxCustomRow* ARow)
{
  return ARow->BoundsRect().Inner;
}
QRect TsxCustomGrid::GetColOuterRect(TsxCustomCol* ACol)
{
  return ACol->BoundsRect().Outer;
}
QRect TsxCustomGrid::GetColInnerRect(TsxCustomCol* ACol)
{
  return ACol->BoundsRect().Inner;
}

int TsxCustomGrid::GetColIndentLeft(int ACol)
{
  TsxCustomCol* col = GetCol(ACol);
  return col ? col->FixedIndentX() : 0;
}

int TsxCustomGrid::FixedSize(Qt::Edge AFixedPos) const
{
  // Only the left and top edges have fixed areas; any other edge reads 0, and SetFixedSize ignores
  // it.
  if (AFixedPos == Qt::LeftEdge)
    return FLeftFixedColsWidth;
  if (AFixedPos == Qt::TopEdge)
    return FTopFixedRowsHeight;
  return 0;
}

void TsxCustomGrid::SetFixedSize(Qt::Edge AFixedPos, int AValue)
{
  if (AFixedPos == Qt::LeftEdge)
    FLeftFixedColsWidth = AValue;
  else if (AFixedPos == Qt::TopEdge)
    FTopFixedRowsHeight = AValue;
}

void TsxCustomGrid::SetGridWidth(int AValue)
{
  if (AValue == FGridWidth)
    return;
  FGridWidth = AValue;
  // Inside an update bracket only the size is stored; no resize notice is sent for it.
  if (FUpdateCount.load() < 1)
    GridResized();
}

void TsxCustomGrid::SetGridHeight(int AValue)
{
  if (AValue == FGridHeight)
    return;
  FGridHeight = AValue;
  if (FUpdateCount.load() < 1)
    GridResized();
}

TsxCustomCol* TsxCustomGrid::ColAtPos(int X)
{
  // With no rows there are no nodes, so no column is hit.
  if (RowCount() == 0)
    return nullptr;
  // Positions past the fixed width are moved into scrollable coordinates. Example: with a fixed
  // width of 100 and client left 0, X 150 becomes 50 while X 80 is kept.
  if (X > FLeftFixedColsWidth)
    X -= FLeftFixedColsWidth + GetClientRect().left();
  for (int c = 0; c < ColCount(); ++c) {
    TsxCustomCol* col = GetCol(c);
    if (!col || !col->Visible() || col->IsHidden())
      continue;
    const QRect R = GetColOuterRect(col);
    // The hit range starts at the column's left minus its indent, so the indent counts as part of
    // the column.
    if (X >= R.left() - GetColIndentLeft(c) && X < sxGridRect::Right(R))
      return col;
  }
  return nullptr;
}

TsxCustomRow* TsxCustomGrid::RowAtPos(int Y)
{
  if (RowCount() == 0)
    return nullptr;
  if (Y > FTopFixedRowsHeight)
    Y -= FTopFixedRowsHeight + GetClientRect().top();
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || !row->Visible() || row->IsHidden())
      continue;
    const QRect R = GetRowOuterRect(row);
    // The row's vertical indent is scaled by GetRenderSize before it widens the hit range upwards.
    if (Y >= R.top() - GetRenderSize(row->FixedIndentY()) && Y < sxGridRect::Bottom(R))
      return row;
  }
  return nullptr;
}

TsxCustomNode* TsxCustomGrid::NodeAtPos(int X, int Y)
{
  TsxItemsLockGuard lock(*this);
  TsxCustomCol* col = ColAtPos(X);
  // The items stay locked across both look-ups; a row is looked for only when a column was hit.
  TsxCustomRow* row = col ? RowAtPos(Y) : nullptr;
  if (!col || !row)
    return nullptr;
  TsxCustomNode* node = row->GetNode(col->GetIndex());
  // The answer is the node that FocusOnNode gives for the node hit.
  return node ? node->FocusOnNode() : nullptr;
}

int TsxCustomGrid::FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition)
{
  // Returns the container's index in the list it joined, its index when it was already fixed, or
  // -1 when nothing was added. Example: a scrollable column fixed for the first time gets the next
  // index in FLeftFixedCols; unfixing a column already scrollable gives -1.
  const bool fixed = AFixedPosition != TsxNodeContainerFixedPos::nfpNone;
  if (auto* col = dynamic_cast<TsxCustomCol*>(AContainer)) {
    // Group-node columns are never moved between the lists.
    if (col->NodesType().Contains(NDT::ndtGroupNode))
      return -1;
    if (fixed) {
      FScrollableCols->RemoveItem(col);
      const int index = FLeftFixedCols->GetItemIndex(col);
      return index >= 0 ? index : FLeftFixedCols->Add(col);
    }
    FLeftFixedCols->RemoveItem(col);
    return FScrollableCols->GetItemIndex(col) >= 0 ? -1 : FScrollableCols->Add(col);
  }
  if (auto* row = dynamic_cast<TsxCustomRow*>(AContainer)) {
    if (fixed) {
      // Child rows are never fixed.
      if (row->HasParentRow())
        return -1;
      FScrollableRows->RemoveItem(row);
      const int index = FTopFixedRows->GetItemIndex(row);
      return index >= 0 ? index : FTopFixedRows->Add(row);
    }
    FTopFixedRows->RemoveItem(row);
    return FScrollableRows->GetItemIndex(row) >= 0 ? -1 : FScrollableRows->Add(row);
  }
  return -1;
}

void TsxCustomGrid::AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow)
{
  if (IsCleared())
    return;
  if (AOldParentRow) {
    // The old parent is invalidated even while the grid is non-interactive; the new parent only
    // when it is interactive.
    AOldParentRow->SetPositionInvalidated();
    AOldParentRow->SetVisualIndex(-1);
  }
  RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  if (!IsNonInteractive()) {
    if (AParentRow) {
      AParentRow->SetPositionInvalidated();
      AParentRow->SetVisualIndex(-1);
    }
    SetRowOrderChanged();
  }
}

QString TsxCustomGrid::GetNodeText(int ACol, int ARow)
{
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  return node ? node->Text() : QString();
}

TsxNodeType TsxCustomGrid::GetNodesType(int ACol, int ARow)
{
  // The union of the column's and the row's node types; a missing column or row adds nothing.
  TsxNodeType result;
  if (TsxCustomCol* col = GetCol(ACol))
    result = result + col->NodesType();
  if (TsxCustomRow* row = GetRow(ARow))
    result = result + row->NodesType();
  return result;
}

// --- focus ---------------------------------------------------------------------------------

QPoint TsxCustomGrid::GetFocusedNode() const
{
  // Without focus the answer is (0, 0), the same as for the first node.
  return FFocusedNode ? QPoint(FFocusedNode->ColIndex(), FFocusedNode->RowIndex()) : QPoint(0, 0);
}

void TsxCustomGrid::SetFocusedNode(int ACol, int ARow)
{
  const TsxNodeInteractiveState focused{TsxNodeInteractiveStates::nisFocused};
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  // The old node loses the focused flag only while it still has a row and a column and is not the
  // node taking focus again.
  if (FFocusedNode && FFocusedNode->Row() && FFocusedNode->Col())
    if (!node || node->FocusOnNode() != FFocusedNode)
      FFocusedNode->SetState(FFocusedNode->State() - focused);
  if (node) {
    // Focus goes to the node that FocusOnNode gives for the target.
    FFocusedNode = node->FocusOnNode();
    FFocusedNode->SetState(FFocusedNode->State() + focused);
  } else
    FFocusedNode = nullptr;
}

void TsxCustomGrid::SetMouseOverNode(int ACol, int ARow)
{
  const TsxNodeInteractiveState over{TsxNodeInteractiveStates::nisMouseOver};
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (FMouseOverNode && FMouseOverNode->Row() && FMouseOverNode->Col())
    if (!node || node->FocusOnNode() != FMouseOverNode)
      FMouseOverNode->SetState(FMouseOverNode->State() - over);
  // The flag is only taken off the old node here; this method sets it on no node.
  FMouseOverNode = node ? node->FocusOnNode() : nullptr;
}

// --- brackets ------------------------------------------------------------------------------

void TsxCustomGrid::BeginUpdate()
{
  // Counted, so nested brackets each need their own EndUpdate.
  ++FUpdateCount;
  FGridState.Include(GS::gsIsUpdated);
  FGridIsNonInteractive = true;
}

void TsxCustomGrid::EndUpdate()
{
  // Compare-exchange keeps the count from going below 0, so an extra EndUpdate leaves it at 0.
  int count = FUpdateCount.load();
  while (count > 0 && !FUpdateCount.compare_exchange_weak(count, count - 1)) {
  }
  if (!IsUpdated())
    AfterEndUpdate();
}

void TsxCustomGrid::RequestAlign()
{
  // Showing and hiding both come here, since visibility feeds the non-interactive flag that held
  // the resize back.
  RefreshGridState();
  if (FPendingGridResize && !IsNonInteractive() && !IsLoadingOrDestroying())
    GridResized();
}

void TsxCustomGrid::showEvent(QShowEvent* AEvent)
{
  TsxWinGraphicControl::showEvent(AEvent);
  RequestAlign();
}

void TsxCustomGrid::hideEvent(QHideEvent* AEvent)
{
  TsxWinGraphicControl::hideEvent(AEvent);
  RequestAlign();
}

void TsxCustomGrid::AfterEndUpdate()
{
  // State is refreshed first, so IsNonInteractive reflects the bracket that just closed.
  RefreshGridState();
  // What changed inside the update is drawn by the next paint: asked for, never started
  // here, since an update may end while a paint is under way.
  if (!IsLoadingOrDestroying() && parentWidget() && !IsNonInteractive()) {
    FRepaintRequested = true;
    update();
  }
  if (FPendingGridResize && !IsNonInteractive())
    GridResized();
}

void TsxCustomGrid::BeginLoading()
{
  // gsLoading is added to the refreshed state, and SetGridState derives the flags from it again.
  SetGridState(RefreshGridState() + TsxGridState{GS::gsLoading});
  FGridIsReloaded = true;
  int expected = 0;
  // Only the outermost of nested BeginLoading calls (count 0 to 1) sets the wait cursor and starts
  // bulk growth; later ones only count.
  if (FLoadingStateCount.compare_exchange_strong(expected, 1)) {
    setCursor(Qt::WaitCursor);
    // A load adds rows in bulk: fresh memory for their nodes is prepared ahead of need.
    if (!FBulkGrowth.exchange(true))
      TsxNodeBlockPool::BeginBulkGrowth();
  } else
    ++FLoadingStateCount;
}

void TsxCustomGrid::EndLoading()
{
  int expected = 1;
  // Only the outermost bracket's close (count 1 to 0) runs AfterEndLoading, ends bulk growth and
  // restores the cursor.
  if (FLoadingStateCount.compare_exchange_strong(expected, 0)) {
    AfterEndLoading();
    EndBulkGrowth();
    unsetCursor();
    return;
  }
  // An end without a begin leaves the counter at 0.
  int count = FLoadingStateCount.load();
  // Example: after two BeginLoading calls, the first EndLoading moves the count from 2 to 1 here,
  // and the second one closes the bracket above.
  while (count > 0 && !FLoadingStateCount.compare_exchange_weak(count, count - 1)) {
  }
}

void TsxCustomGrid::EndBulkGrowth()
{
  // The exchange makes the pool's end run once per begin, whether reached from EndLoading or from
  // teardown.
  if (FBulkGrowth.exchange(false))
    TsxNodeBlockPool::EndBulkGrowth();
}

void TsxCustomGrid::AfterEndLoading()
{
  SetGridState(RefreshGridState() - TsxGridState{GS::gsLoading});
  SetColOrderChanged();
  SetRowOrderChanged();
  if (FOnAfterEndLoading)
    FOnAfterEndLoading(this);
}

void TsxCustomGrid::HandleLoadingMessage(quint32 AMsg)
{
  if (AMsg == sxGridMessages::WM_SX_LOADING_STARTED) {
    // A second start message while a start-opened load is running is ignored, so the brackets are
    // not opened twice.
    if (!(FWMLoadingStarted && FGridState.Contains(GS::gsLoading))) {
      // A start message opens an update and a loading bracket; the finish message closes them in
      // reverse order.
      BeginUpdate();
      BeginLoading();
      FWMLoadingStarted = true;
    }
  } else if (AMsg == sxGridMessages::WM_SX_LOADING_FINISHED) {
    // Only the end of a bracket that a start message opened closes anything.
    if (!FWMLoadingStarted)
      return;
    FWMLoadingStarted = false;
    EndLoading();
    EndUpdate();
  }
}

bool TsxCustomGrid::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent)) {
    if (message->Msg() == sxGridMessages::WM_SX_LOADING_STARTED ||
        message->Msg() == sxGridMessages::WM_SX_LOADING_FINISHED) {
      // Loading messages are answered with result 0 and consumed here.
      const_cast<TsxMessageEvent*>(message)->SetResult(0);
      HandleLoadingMessage(message->Msg());
      return true;
    }
  }
  // Qt would take Tab for focus navigation before the key reaches the grid; Ctrl+Tab and
  // Alt+Tab stay with the window.
  if (FWantTabs && AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // Shift and keypad are allowed; any other modifier leaves the key to the window.
    const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
      const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
      // Tab moves right, while Backtab or Shift+Tab moves left, as if an arrow key had been
      // pressed.
      KeyDown(back ? VK_LEFT : VK_RIGHT, Qt::NoModifier);
      key->accept();
      return true;
    }
  }
  return TsxWinGraphicControl::event(AEvent);
}

// --- locks ---------------------------------------------------------------------------------

void TsxCustomGrid::LockItems()
{
  // Rows are locked before columns; UnLockItems releases them in the same order.
  FRows->LockItems();
  FCols->LockItems();
}

void TsxCustomGrid::UnLockItems()
{
  FRows->UnLockItems();
  FCols->UnLockItems();
}

bool TsxCustomGrid::TryLockItems()
{
  if (!FRows->TryLockItems())
    return false;
  // When the column lock fails the row lock is released, so a failed try holds nothing.
  if (!FCols->TryLockItems()) {
    FRows->UnLockItems();
    return false;
  }
  return true;
}

// --- state ---------------------------------------------------------------------------------

TsxGridState TsxCustomGrid::RefreshGridState()
{
  // The answer may carry gsDestroying and gsIsUpdated without FGridState having them; only the
  // removal of gsIsUpdated is stored back.
  TsxGridState result = FGridState;
  if (IsLoadingOrDestroying())
    result.Include(GS::gsDestroying);
  if (FUpdateCount.load() > 0)
    result.Include(GS::gsIsUpdated);
  else {
    result.Exclude(GS::gsIsUpdated);
    FGridState.Exclude(GS::gsIsUpdated);
  }
  // The derived flags come from the stored state, not from the answer. Example: a stored state
  // with gsLoading alone on a visible grid gives cleaned false, reloaded true and non-interactive
  // true.
  const TsxGridState s = FGridState;
  FGridIsCleaned = s.Contains(GS::gsCleaning) || s.Contains(GS::gsDestroying);
  FGridIsReloaded = FGridIsCleaned || s.Contains(GS::gsLoading);
  FGridIsNonInteractive = FGridIsReloaded || s.Contains(GS::gsIsUpdated) || !OwnVisible();
  return result;
}

void TsxCustomGrid::SetGridState(TsxGridState AState)
{
  FGridState = AState;
  RefreshGridState();
}

// --- change marks --------------------------------------------------------------------------

void TsxCustomGrid::NodeValueChanged(int ACol, int ARow)
{
  sxDataChangeStamp::Bump();
  // The stamp moves on every value change, but no marks are set while non-interactive, hidden,
  // loading or calculating, or while a data change and a repaint are both pending.
  if (FGridIsNonInteractive || !OwnVisible() || IsLoadingOrDestroying() || FGridState.Contains(GS::gsCalculating) ||
      (FDataChanged && FRepaintRequested))
    return;
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* row = GetRow(ARow);
  // An unknown column or row asks only for a plain repaint.
  if (!col || !row) {
    SetChanged();
    return;
  }
  if (!FRowOrderChanged)
    SetRowOrderChanged();
  FColOrderChanged = true;
  // Row and column value marks are set only while no repaint is pending.
  if (!FRepaintRequested) {
    row->SetValuesChanged();
    col->SetValuesChanged();
  }
  TsxCustomNode* node = row->GetNode(ACol);
  // The first change of a writable stored-value node marks the data changed and fires
  // FOnDataChanged; while FDataChanged stays set, later changes only ask for a repaint.
  if (!FDataChanged && node && !node->Readonly() &&
      (node->CalcType() == NCT::ndcNone || node->CalcType() == NCT::ndcNoSubValues)) {
    FDataChanged = true;
    SetChanged();
    if (!IsReloaded() && FOnDataChanged)
      FOnDataChanged(this);
  } else
    SetChanged();
}

void TsxCustomGrid::SetDataChanged()
{
  sxDataChangeStamp::Bump();
  FDataChanged = true;
  SetChanged();
  if (!IsReloaded() && FOnDataChanged)
    FOnDataChanged(this);
}

void TsxCustomGrid::SetChanged()
{
  // One request per paint: FRepaintRequested stays set until Paint clears it, so later changes add
  // no further update calls.
  if (IsReloaded() || FRepaintRequested || RowCount() == 0 || ColCount() == 0)
    return;
  FRepaintRequested = true;
  if (parentWidget() && OwnVisible())
    update();
}

void TsxCustomGrid::SetRowChangesApplyed()
{
  FRowChanged = false;
  for (int r = 0; r < RowCount(); ++r)
    GetRow(r)->SetChangesApplyed();
}

void TsxCustomGrid::SetColChangesApplyed()
{
  FColChanged = false;
  for (int c = 0; c < ColCount(); ++c)
    GetCol(c)->SetChangesApplyed();
}

void TsxCustomGrid::SetRowOrderChanged()
{
  sxDataChangeStamp::Bump();
  if (IsCleared())
    return;
  // FullRepaint sets FRepaintMarksOrder, so its own order mark does not move FRowLayoutStamp.
  if (!FRepaintMarksOrder)
    ++FRowLayoutStamp;
  FRowOrderChanged = true;
  FRowVisualPositionChanged = true;
  if (!IsNonInteractive() && parentWidget())
    update();
}

void TsxCustomGrid::UpdateColAndRowPositions()
{
  // When the items are held elsewhere, positions are not updated this time.
  if (!TryLockItems())
    return;
  struct TsxUnlock
  {
    TsxCustomGrid* Grid;
    // Unlocks on every way out, including exceptions from the position updates.
    ~TsxUnlock() { Grid->UnLockItems(); }
  } unlock{this};
  TsxPositionsUpdateGuard placing(*this);
  UpdateRowPositions();
  UpdateColPositions();
}

void TsxCustomGrid::GridResized()
{
  // While non-interactive the resize is only marked; AfterEndUpdate and RequestAlign run it later.
  if (IsNonInteractive()) {
    FPendingGridResize = true;
    return;
  }
  FPendingGridResize = false;
  if (FOnGridResized)
    FOnGridResized(this);
}

void TsxCustomGrid::DoRowResized(int AIndex)
{
  if (FOnRowResized)
    if (TsxCustomRow* row = GetRow(AIndex))
      FOnRowResized(row);
}

void TsxCustomGrid::DoColResized(int AIndex)
{
  if (FOnColResized)
    if (TsxCustomCol* col = GetCol(AIndex))
      FOnColResized(col);
}

// --- recalculation and painting ------------------------------------------------------------

void TsxCustomGrid::FullRecalc()
{
  {
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    FGridState.Include(GS::gsCalculating);
    try {
      // Every formula is stale before the first is read, so each computes once from its
      // summands, whatever was read before and in whatever order the rows lie.
      for (int r = RowListCount() - 1; r >= 0; --r) {
        TsxCustomRow* row = GetRow(r);
        for (int c = row->NodesCount() - 1; c >= 0; --c)
          row->GetNode(c)->MarkStaleForFullRecalc();
      }
      for (int r = RowListCount() - 1; r >= 0; --r) {
        TsxCustomRow* row = GetRow(r);
        for (int c = row->NodesCount() - 1; c >= 0; --c) {
          TsxCustomNode* node = row->GetNode(c);
          // Only nodes with a value handler or summands are read, and reading Value is what
          // recomputes them.
          if (node->HasValueHandler() || node->HasNodesToSum())
            node->Value();
        }
      }
    } catch (...) {
      // gsCalculating is taken off on failure too, before the exception goes on, so
      // NodeValueChanged no longer skips its marks.
      FGridState.Exclude(GS::gsCalculating);
      throw;
    }
    FGridState.Exclude(GS::gsCalculating);
  }
  // Runs after the update bracket and the locks are released.
  AfterFullRecalc();
}

void TsxCustomGrid::FullRepaint()
{
  FFullRepaint = true;
  SetColOrderChanged();
  FRepaintMarksOrder = true;
  SetRowOrderChanged();
  FRepaintMarksOrder = false;
  update();
  AfterFullRepaint();
}

void TsxCustomGrid::Paint()
{
  // Cleared before painting, so a change made during the paint asks for another one.
  FRepaintRequested = false;
  // A failure travels to the control's paint entry, which logs and reports it once.
  DoPaint();
}

void TsxCustomGrid::PaintFailed()
{
  // A failed paint asks for a full repaint next time.
  FFullRepaint = true;
  FRepaintRequested = true;
  update();
}

void TsxCustomGrid::DoPaint()
{
  QPainter* canvas = Canvas();
  // No painting while loading or destroying, while hidden, without a parent or without a canvas.
  if (IsLoadingOrDestroying() || !OwnVisible() || !parentWidget() || !canvas)
    return;
  // The base grid fills its whole area with one fixed colour.
  canvas->fillRect(QRect(0, 0, width(), height()), sxColor::ToQColor(0xA4A0A0));
}

TColor TsxCustomGrid::GetBgColor() const
{
  return sxColor::FromQColor(palette().color(QPalette::Window));
}

void TsxCustomGrid::SetBorderLinesColor(TColor AValue)
{
  if (AValue == FBorderLinesColor)
    return;
  // An unchanged colour causes no repaint.
  FBorderLinesColor = AValue;
  update();
}
