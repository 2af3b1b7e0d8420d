#include "grid/sxCustomGrid.h"

#include <QHideEvent>
#include <QShowEvent>

#include "core/sxAppointments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColConfig.h"
#include "platform/sxColor.h"
#include "platform/sxMessageEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using NDT = TsxNodeTypes;
using GS = TsxGridStates;

const TsxAppointment EmptyAppointment{};

bool IsDataCalcType(NCT AType)
{
  return AType == NCT::ndcNone || AType == NCT::ndcCustomSummary || AType == NCT::ndcNoSubValues;
}

int RightOf(const QRect& R)
{
  return R.x() + R.width();
}
int BottomOf(const QRect& R)
{
  return R.y() + R.height();
}

// Detaches a list's after-add event for one scope.
class TsxAfterAddDetach
{
public:
  TsxAfterAddDetach(TsxTreadSafeEvtItemsContainer& AList, bool AActive) : FList(AList), FActive(AActive)
  {
    if (FActive)
      FSaved = std::exchange(FList.OnAfterAddItem, nullptr);
  }
  ~TsxAfterAddDetach() { Restore(); }
  void Restore()
  {
    if (FActive) {
      FList.OnAfterAddItem = FSaved;
      FActive = false;
    }
  }

private:
  TsxTreadSafeEvtItemsContainer& FList;
  bool FActive;
  TAfterAddItemEvent FSaved;
};

} // namespace

TsxCustomGrid::TsxCustomGrid(QWidget* AParent)
  : TsxWinGraphicControl(AParent),
    FRowClass(&sxNewRow<TsxCustomRow>),
    FColClass(&sxNewCol<TsxVisualCol>),
    FNodeClass(sxNodeClassOf<TsxCustomNode>())
{
  setAutoFillBackground(false);
}

TsxCustomGrid::~TsxCustomGrid()
{
  teardown();
}

void TsxCustomGrid::init()
{
  ResetItemLists();
  RefreshGridState();
}

void TsxCustomGrid::teardown()
{
  if (FTornDown)
    return;
  FTornDown = true;
  SetLoadingOrDestroying(true);
  FGridIsCleaned = FGridIsNonInteractive = FGridIsReloaded = true;
  FGridState.Include(GS::gsCleaning).Include(GS::gsDestroying);
  const QString name = QString::fromLatin1(className());
  try {
    ResetItemLists();
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(name + QStringLiteral("1 grid clear error: ") + QString::fromUtf8(E.what()));
  }
  FGridState.Include(GS::gsCleaning).Include(GS::gsDestroying);
  FLeftFixedCols.reset();
  FTopFixedRows.reset();
  FScrollableRows.reset();
  FScrollableCols.reset();
  if (FRows) {
    try {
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
      SetRowCount(0);
    } catch (...) {
      FRowIndexesOff = false;
      RebuildRowIndexes();
      throw;
    }
    FRowIndexesOff = false;
    FRows->SetOwnsObjects(true);
    FRows->Clear();
    FRows.reset();
  }
  ClearRowIndexes();
  if (FCols) {
    if (FColCodeIndex)
      FColCodeIndex->Clear();
    FCols->SetOwnsObjects(true);
    FCols->Clear();
    FCols.reset();
  }
  if (FGridState.Contains(GS::gsDestroying))
    return;
  FCols = std::make_unique<TsxListOfCols>(100);
  FCols->OnAfterAddItem = [this](int AIndex) { AfterAddCol(AIndex); };
  FRows = std::make_unique<TsxListOfRows>(5000);
  FRows->OnAfterAddItem = [this](int AIndex) { AfterAddRow(AIndex); };
  if (!FColCodeIndex)
    FColCodeIndex =
      std::make_unique<TsxColCodeIndex>([](const TsxCustomCol* ACol) { return sxCodeKey(ACol->Appointment()); },
                                        [this](const TsxCustomCol* ACol) { return ColIndexOf(ACol); });
  if (!FRowCodeIndex) {
    const auto indexOf = [this](const TsxCustomRow* ARow) { return RowIndexOf(ARow); };
    FRowCodeIndex = std::make_unique<TsxRowIndex<QByteArray>>(
      [](const TsxCustomRow* ARow) { return sxCodeKey(ARow->Appointment()); }, indexOf);
    FRowKeyIndexes.push_back(
      std::make_unique<TsxRowIndex<QUuid>>([](const TsxCustomRow* ARow) { return ARow->ID(); }, indexOf));
  }
  FLeftFixedCols = std::make_unique<TsxListOfCols>();
  FTopFixedRows = std::make_unique<TsxListOfRows>();
  FScrollableRows = std::make_unique<TsxListOfRows>(FRows->Capacity());
  FScrollableCols = std::make_unique<TsxListOfCols>(FCols->Capacity());
}

int TsxCustomGrid::RowIndexOf(const TsxCustomRow* ARow) const
{
  return FRows ? sxContainerIndexOf(*FRows, ARow) : -1;
}

int TsxCustomGrid::ColIndexOf(const TsxCustomCol* ACol) const
{
  return FCols ? sxContainerIndexOf(*FCols, ACol) : -1;
}

TsxCustomNode* TsxCustomGrid::GetGridNode(int ACol, int ARow) const
{
  if (ACol < 0 || ACol >= ColCount())
    return nullptr;
  TsxCustomRow* row = GetRow(ARow);
  return row ? row->GetNode(ACol) : nullptr;
}

// --- structure -----------------------------------------------------------------------------

int TsxCustomGrid::AddNewCustomRow(TsxRowClass ACustomRowClass, const TsxAppointment* AAppointment,
                                   TsxCustomRow* AParentRow)
{
  TsxCustomRow* row = ACustomRowClass();
  row->init(this, AAppointment, AParentRow);
  row->endCreating();
  return row->GetIndex();
}

int TsxCustomGrid::AddNewRow(const TsxAppointment* AAppointment, TsxCustomRow* AParentRow)
{
  const int index = AddNewCustomRow(FRowClass, AAppointment, AParentRow);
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
  if (ACol && ACol->ValueAccumulationTargetsCount() > 0)
    FColTargetsUsed = true;
  // The first column and the first row of a grid come into being together.
  const bool noRows = RowListCount() == 0;
  int result;
  {
    TsxAfterAddDetach detach(*FCols, noRows);
    // A container that was never listed has no index hint: no need to search for it.
    const bool listed = ACol->FIndexHint >= 0 && sxContainerIndexOf(*FCols, ACol) >= 0;
    if (!listed) {
      ACol->FIndexHint = FCols->Count(); // where it lands, known already to its after-add step
      FColCodeIndex->Append(ACol);
    }
    try {
      result = listed ? -1 : FCols->Add(ACol);
    } catch (...) {
      if (ColIndexOf(ACol) < 0)
        FColCodeIndex->Remove(ACol);
      throw;
    }
    if (result >= 0)
      ACol->FIndexHint = result;
  }
  if (noRows && !IsLoadingOrDestroying())
    AddNewRow(&EmptyAppointment, nullptr);
  return result;
}

int TsxCustomGrid::AddRow(TsxCustomRow* ARow)
{
  if (ARow && ARow->ValueAccumulationTargetsCount() > 0)
    FRowTargetsUsed = true;
  const bool noCols = ColListCount() == 0;
  int result;
  {
    TsxAfterAddDetach detach(*FRows, noCols);
    const bool listed = ARow->FIndexHint >= 0 && sxContainerIndexOf(*FRows, ARow) >= 0;
    if (!listed) {
      ARow->FIndexHint = FRows->Count(); // where it lands, known already to its after-add step
      // Indexed before its after-add step, so that a key it changes there is followed.
      AppendToRowIndexes(ARow);
    }
    try {
      result = listed ? -1 : FRows->Add(ARow);
    } catch (...) {
      if (RowIndexOf(ARow) < 0)
        RemoveFromRowIndexes(ARow);
      throw;
    }
    if (result >= 0)
      ARow->FIndexHint = result;
  }
  if (noCols && !IsLoadingOrDestroying())
    AddNewCol(&EmptyAppointment);
  return result;
}

void TsxCustomGrid::AfterAddCol(int AIndex)
{
  if (RowListCount() == 0)
    return;
  TsxCustomCol* col = GetCol(AIndex);
  {
    TsxItemsLockGuard lock(*FRows);
    const int rows = RowListCount();
    for (int r = 0; r < rows; ++r) {
      TsxCustomRow* row = GetRow(r);
      TsxCustomNode* node = row->NewNode(FNodeClass);
      node->init(col, row);
      node->endCreating();
    }
    for (int r = 0; r < rows; ++r)
      SetupNewNode(col->GetNode(r), col, GetRow(r));
  }
  if (col->FixedPosition() == TsxNodeContainerFixedPos::nfpNone)
    FScrollableCols->Add(col);
  GridResized();
}

void TsxCustomGrid::AfterAddRow(int AIndex)
{
  if (ColListCount() == 0)
    return;
  TsxCustomRow* row = GetRow(AIndex);
  {
    TsxItemsLockGuard lock(*FCols);
    const int cols = ColListCount();
    // Both passes need the columns: the first ones are looked up once.
    constexpr int Remembered = 64;
    TsxCustomCol* remembered[Remembered];
    for (int c = 0; c < cols && c < Remembered; ++c)
      remembered[c] = GetCol(c);
    auto colAt = [&](int c) { return c < Remembered ? remembered[c] : GetCol(c); };
    row->PrepareNodeBlock(cols, FNodeClass);
    for (int c = 0; c < cols; ++c) {
      TsxCustomNode* node = row->NewNode(FNodeClass);
      node->init(colAt(c), row);
      node->endCreating();
    }
    for (int c = 0; c < cols; ++c)
      SetupNewNode(row->GetNode(c), colAt(c), row);
  }
  if (row->FixedPosition() == TsxNodeContainerFixedPos::nfpNone)
    FScrollableRows->Add(row);
  GridResized();
}

void TsxCustomGrid::SetupNewNode(TsxCustomNode* ANode, TsxCustomCol* ACol, TsxCustomRow* ARow)
{
  if (!ANode)
    return;
  ANode->SetValueDisplayOptions(ACol->NodesValueDisplayOptions() + ARow->NodesValueDisplayOptions());
  ANode->SetValueType(ACol->NodesValueType() != NVT::ndvUnknown ? ACol->NodesValueType() : ARow->NodesValueType());
  ANode->SetCalcType(ACol->NodesCalcType() != NCT::ndcNone ? ACol->NodesCalcType() : ARow->NodesCalcType());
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
  if (FOnCanDeleteRow)
    FOnCanDeleteRow(this, ARow, result);
  return result;
}

bool TsxCustomGrid::CanDeleteCol(int ACol)
{
  bool result = true;
  if (FOnCanDeleteCol && FUpdateCount.load() <= 0)
    FOnCanDeleteCol(this, ACol, result);
  return result;
}

bool TsxCustomGrid::DeleteRow(int AIndex)
{
  bool result = CanDeleteRow(AIndex);
  if (result)
    result = DoDeleteRow(AIndex);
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
  SetColOrderChanged();
  return result;
}

bool TsxCustomGrid::DoDeleteRow(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  if (!row) {
    FRows->Delete(AIndex);
    return true;
  }
  if (FRows->OwnsObjects())
    row->SetOnDestroy([](TsxCustomNodeContainer*) { sxNotificator::LogEvent(QStringLiteral("row del")); });
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    if (!IsCleared()) {
      ReleaseFocusFromVisualRow(row->VisualIndex());
      if (FMouseOverNode && FMouseOverNode->Row() == row)
        FMouseOverNode = nullptr;
      RowRemoving(AIndex);
      FScrollableRows->RemoveItem(row);
      FTopFixedRows->RemoveItem(row);
      RowDeleted(AIndex);
      // The columns read their nodes from the rows: the row's nodes leave them with it.
      for (int c = row->NodesCount() - 1; c >= 0; --c)
        if (TsxCustomNode* node = row->GetNode(c))
          node->DetachColUnsafe();
    }
    RemoveFromRowIndexes(row);
    FRows->Delete(AIndex);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
  if (!FRows->OwnsObjects()) {
    row->SetOnDestroy(nullptr);
    delete row;
  }
  return true;
}

bool TsxCustomGrid::DoDeleteCol(int AIndex)
{
  TsxCustomCol* col = GetCol(AIndex);
  if (!col) {
    FCols->Delete(AIndex);
    return true;
  }
  if (FCols->OwnsObjects())
    col->SetOnDestroy([](TsxCustomNodeContainer*) { sxNotificator::LogEvent(QStringLiteral("col del")); });
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    if (!IsCleared()) {
      ColRemoving(AIndex);
      FScrollableCols->RemoveItem(col);
      FLeftFixedCols->RemoveItem(col);
      // The column lets go of its nodes, each row deletes its own, and the nodes after
      // it move one column to the left.
      col->ReleaseAllNodes();
      TsxItemsLockGuard lock(*FRows);
      for (int r = RowListCount() - 1; r >= 0; --r) {
        TsxCustomRow* row = GetRow(r);
        if (TsxCustomNode* node = row->GetNode(AIndex))
          node->DetachColUnsafe();
        row->DeleteNode(AIndex);
        for (int c = AIndex; c < row->NodesCount(); ++c)
          row->GetNode(c)->SetColIndexUnsafe(c);
      }
    }
    FColCodeIndex->Remove(col);
    FCols->Delete(AIndex);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
  if (!FCols->OwnsObjects()) {
    col->SetOnDestroy(nullptr);
    delete col;
  }
  return true;
}

void TsxCustomGrid::RowDeleted(int AIndex)
{
  if (TsxCustomRow* row = GetRow(AIndex))
    row->SetVisualIndex(-1);
}

void TsxCustomGrid::RowRemoving(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  if (FMouseOverNode && FMouseOverNode->Row() == row)
    FMouseOverNode = nullptr;
  if (FFocusedNode && FFocusedNode->Row() == row)
    FFocusedNode = nullptr;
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
  if (IsReloaded() || AVisualIndex < 0 || !FFocusedNode)
    return;
  TsxCustomRow* row = FFocusedNode->Row();
  if (row && row->VisualIndex() == AVisualIndex)
    MoveFocusFromRow(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
}

void TsxCustomGrid::SetRowCount(int ACount)
{
  if (!FRows || RowListCount() == ACount)
    return;
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    while (RowListCount() < ACount)
      AddNewRow(&EmptyAppointment, nullptr);
    for (int i = RowListCount() - 1; i >= ACount && i >= 0; --i)
      DoDeleteRow(i);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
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
    while (ColListCount() < ACount)
      AddNewCol(&EmptyAppointment);
    // One pass from the end: a column whose deletion is refused stays, and the pass goes on.
    for (int i = ColListCount() - 1; i >= ACount && i >= 0; --i)
      DeleteCol(i);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E);
  }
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
  if (ACapacity > FRows->Capacity())
    FRows->SetCapacity(ACapacity);
  if (ACapacity > FScrollableRows->Capacity())
    FScrollableRows->SetCapacity(ACapacity);
}

void TsxCustomGrid::ClearGrid()
{
  SetGridState(RefreshGridState() + TsxGridState{GS::gsCleaning});
  try {
    BeforeClearGrid();
    ClearGridStep();
  } catch (...) {
    SetGridState(RefreshGridState() - TsxGridState{GS::gsCleaning});
    throw;
  }
  SetGridState(RefreshGridState() - TsxGridState{GS::gsCleaning});
  AfterClearGrid();
}

void TsxCustomGrid::ClearGridStep()
{
  FGridIsCleaned = true;
  FMouseOverNode = nullptr;
  FFocusedNode = nullptr;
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
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    SetGridState(RefreshGridState() + TsxGridState{GS::gsCleaning});
    try {
      BeforeClearGrid();
      DoClearGridData();
    } catch (...) {
      SetGridState(RefreshGridState() - TsxGridState{GS::gsCleaning});
      throw;
    }
    SetGridState(RefreshGridState() - TsxGridState{GS::gsCleaning});
  }
  AfterClearGrid();
}

void TsxCustomGrid::DoClearGridData()
{
  // The values go, the widths the user gave the columns stay.
  const std::unique_ptr<TsxColConfig> config = TsxColConfigFactory::SaveColConfigs(this);
  for (int r = RowListCount() - 1; r >= 0; --r)
    ClearRowValues(r);
  config->RestoreColConfigs();
}

void TsxCustomGrid::ClearRowValues(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  if (!row || row->NodesType().Contains(NDT::ndtHeader))
    return;
  for (int c = row->NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = row->GetNode(c);
    if (!IsDataCalcType(node->CalcType()) || node->NodeType().Contains(NDT::ndtHeader))
      continue;
    if (node->ValueType() == NVT::ndvText)
      node->SetText(QString());
    else
      node->SetValue(0);
  }
}

// --- lookups -------------------------------------------------------------------------------

TsxCustomRow* TsxCustomGrid::RowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow)
{
  if (RowCount() == 0)
    return nullptr;
  TsxItemsLockGuard lock(*this);
  if (!AAppmt.isEmpty() && !FRowIndexesOff)
    return FRowCodeIndex->FindLast(sxCodeKey(AAppmt), [AParentRow](const TsxCustomRow* ARow) {
      return !AParentRow || ARow->GetParentRow() == AParentRow;
    });
  // Rows without a code are not indexed.
  return ScanRowByAppointment(AAppmt, AParentRow);
}

TsxCustomRow* TsxCustomGrid::ScanRowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow)
{
  for (int r = RowListCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (row && (!AParentRow || row->GetParentRow() == AParentRow) && sxSameCode(row->Appointment(), AAppmt))
      return row;
  }
  return nullptr;
}

TsxCustomRow* TsxCustomGrid::ChildRowByAppointment(const QByteArray& AChildAppmt, TsxCustomRow* AParentRow)
{
  const QByteArray parentCode = AParentRow ? AParentRow->Appointment() : QByteArray();
  const QByteArray prefix = parentCode + ':';
  if (AChildAppmt.size() >= prefix.size() && sxSameCode(AChildAppmt.left(prefix.size()), prefix))
    return RowByAppointment(AChildAppmt, AParentRow);
  return RowByAppointment(TsxAppointmentsList::Concat(parentCode, AChildAppmt), AParentRow);
}

TsxCustomCol* TsxCustomGrid::ColByAppointment(const QByteArray& AAppmt)
{
  TsxItemsLockGuard lock(*this);
  if (!AAppmt.isEmpty())
    return FCols ? FColCodeIndex->FindFirst(sxCodeKey(AAppmt)) : nullptr;
  // Columns without a code are not indexed.
  for (int c = 0; c < ColCount(); ++c)
    if (TsxCustomCol* col = GetCol(c); col && sxSameCode(col->Appointment(), AAppmt))
      return col;
  return nullptr;
}

int TsxCustomGrid::IndexOfRow(const QByteArray& ACode)
{
  TsxCustomRow* row = RowByAppointment(ACode, nullptr);
  return row ? row->GetIndex() : -1;
}

int TsxCustomGrid::IndexOfCol(const QByteArray& ACode)
{
  TsxCustomCol* col = ColByAppointment(ACode);
  return col ? col->GetIndex() : -1;
}

TsxCustomRow* TsxCustomGrid::RowByID(const QUuid& AID)
{
  if (RowCount() == 0)
    return nullptr;
  if (AID.isNull() || FRowIndexesOff)
    return FRows->FindByID(AID); // rows with the null identity are not indexed
  TsxItemsLockGuard lock(*FRows);
  return FRowKeyIndexes[RowIDKeySlot]->Find(AID);
}

TsxCustomRow* TsxCustomGrid::RowByID(const QUuid& AID, TsxCustomRow* AParentRow)
{
  if (RowCount() == 0)
    return nullptr;
  if (!AID.isNull() && !FRowIndexesOff)
    return FRowKeyIndexes[RowIDKeySlot]->FindLast(
      AID, [AParentRow](const TsxCustomRow* ARow) { return ARow->GetParentRow() == AParentRow; });
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (row && row->GetParentRow() == AParentRow && row->ID() == AID)
      return row;
  }
  return nullptr;
}

int TsxCustomGrid::AddRowKeyIndex(TsxRowIndex<QUuid>::TsxKeyOf AKeyOf)
{
  auto index = std::make_unique<TsxRowIndex<QUuid>>(std::move(AKeyOf),
                                                    [this](const TsxCustomRow* ARow) { return RowIndexOf(ARow); });
  if (FRows) {
    TsxItemsLockGuard lock(*FRows);
    for (int r = 0; r < RowListCount(); ++r)
      if (TsxCustomRow* row = GetRow(r))
        index->Append(row);
  }
  FRowKeyIndexes.push_back(std::move(index));
  return static_cast<int>(FRowKeyIndexes.size()) - 1;
}

TsxCustomRow* TsxCustomGrid::RowByKey(int ASlot, const QUuid& AKey)
{
  if (ASlot < 0 || ASlot >= static_cast<int>(FRowKeyIndexes.size()) || RowCount() == 0)
    return nullptr;
  const TsxRowIndex<QUuid>& index = *FRowKeyIndexes[static_cast<std::size_t>(ASlot)];
  TsxItemsLockGuard lock(*FRows);
  if (!AKey.isNull() && !FRowIndexesOff)
    return index.Find(AKey);
  // Rows with the null key are not indexed.
  for (int r = RowListCount() - 1; r >= 0; --r)
    if (TsxCustomRow* row = GetRow(r); row && index.KeyOf(row) == AKey)
      return row;
  return nullptr;
}

void TsxCustomGrid::RowKeyChanged(int ASlot, TsxCustomRow* ARow, const QUuid& AOldKey, const QUuid& ANewKey)
{
  if (ARow && FRows && !FRowIndexesOff && ASlot >= 0 && ASlot < static_cast<int>(FRowKeyIndexes.size()))
    FRowKeyIndexes[static_cast<std::size_t>(ASlot)]->KeyChanged(ARow, AOldKey, ANewKey);
}

void TsxCustomGrid::ContainerIDChanged(TsxCustomNodeContainer* AContainer, const QUuid& AOldID)
{
  if (auto* row = dynamic_cast<TsxCustomRow*>(AContainer))
    RowKeyChanged(RowIDKeySlot, row, AOldID, row->ID());
}

void TsxCustomGrid::ContainerCodeChanged(TsxVisualNodeContainer* AContainer, const QByteArray& AOldCode)
{
  if (auto* row = dynamic_cast<TsxCustomRow*>(AContainer)) {
    if (FRows && FRowCodeIndex && !FRowIndexesOff)
      FRowCodeIndex->KeyChanged(row, sxCodeKey(AOldCode), sxCodeKey(row->Appointment()));
  } else if (auto* col = dynamic_cast<TsxCustomCol*>(AContainer)) {
    if (FCols && FColCodeIndex)
      FColCodeIndex->KeyChanged(col, sxCodeKey(AOldCode), sxCodeKey(col->Appointment()));
  }
}

void TsxCustomGrid::AppendToRowIndexes(TsxCustomRow* ARow)
{
  if (FRowIndexesOff)
    return;
  FRowCodeIndex->Append(ARow);
  for (const auto& index : FRowKeyIndexes)
    index->Append(ARow);
}

void TsxCustomGrid::RemoveFromRowIndexes(TsxCustomRow* ARow)
{
  if (FRowIndexesOff)
    return;
  if (FRowCodeIndex)
    FRowCodeIndex->Remove(ARow);
  for (const auto& index : FRowKeyIndexes)
    index->Remove(ARow);
}

void TsxCustomGrid::RebuildRowIndexes()
{
  ClearRowIndexes();
  if (FRows)
    for (int r = 0; r < RowListCount(); ++r)
      if (TsxCustomRow* row = GetRow(r))
        AppendToRowIndexes(row);
}

void TsxCustomGrid::ClearRowIndexes()
{
  if (FRowCodeIndex)
    FRowCodeIndex->Clear();
  for (const auto& index : FRowKeyIndexes)
    index->Clear();
}

TsxCustomCol* TsxCustomGrid::ColByID(const QUuid& AID)
{
  return FCols ? FCols->FindByID(AID) : nullptr;
}

TsxCustomRow* TsxCustomGrid::RowByTitle(const QString& ATitle, TsxCustomRow* AParentRow, TsxCustomRow* AExceptRow)
{
  TsxItemsLockGuard lock(*this);
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row == AExceptRow || (AParentRow && row->GetParentRow() != AParentRow))
      continue;
    if (QString::compare(row->Title(), ATitle, Qt::CaseInsensitive) == 0)
      return row;
  }
  return nullptr;
}

TsxCustomCol* TsxCustomGrid::ColByTitle(const QString& ATitle)
{
  TsxItemsLockGuard lock(*this);
  for (int c = 0; c < ColCount(); ++c)
    if (TsxCustomCol* col = GetCol(c); col && QString::compare(col->Title(), ATitle, Qt::CaseInsensitive) == 0)
      return col;
  return nullptr;
}

// --- geometry and hit testing --------------------------------------------------------------

QRect TsxCustomGrid::GetOuterRectOf(TsxAbstractNodeContainer* ASender)
{
  if (auto* row = dynamic_cast<TsxCustomRow*>(ASender))
    return GetRowOuterRect(row);
  if (auto* col = dynamic_cast<TsxCustomCol*>(ASender))
    return GetColOuterRect(col);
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
  if (RowCount() == 0)
    return nullptr;
  if (X > FLeftFixedColsWidth)
    X -= FLeftFixedColsWidth + GetClientRect().left();
  for (int c = 0; c < ColCount(); ++c) {
    TsxCustomCol* col = GetCol(c);
    if (!col || !col->Visible() || col->IsHidden())
      continue;
    const QRect R = GetColOuterRect(col);
    if (X >= R.left() - GetColIndentLeft(c) && X < RightOf(R))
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
    if (Y >= R.top() - GetRenderSize(row->FixedIndentY()) && Y < BottomOf(R))
      return row;
  }
  return nullptr;
}

TsxCustomNode* TsxCustomGrid::NodeAtPos(int X, int Y)
{
  TsxItemsLockGuard lock(*this);
  TsxCustomCol* col = ColAtPos(X);
  TsxCustomRow* row = col ? RowAtPos(Y) : nullptr;
  if (!col || !row)
    return nullptr;
  TsxCustomNode* node = row->GetNode(col->GetIndex());
  return node ? node->FocusOnNode() : nullptr;
}

int TsxCustomGrid::FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition)
{
  const bool fixed = AFixedPosition != TsxNodeContainerFixedPos::nfpNone;
  if (auto* col = dynamic_cast<TsxCustomCol*>(AContainer)) {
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
  return FFocusedNode ? QPoint(FFocusedNode->ColIndex(), FFocusedNode->RowIndex()) : QPoint(0, 0);
}

void TsxCustomGrid::SetFocusedNode(int ACol, int ARow)
{
  const TsxNodeInteractiveState focused{TsxNodeInteractiveStates::nisFocused};
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (FFocusedNode && FFocusedNode->Row() && FFocusedNode->Col())
    if (!node || node->FocusOnNode() != FFocusedNode)
      FFocusedNode->SetState(FFocusedNode->State() - focused);
  if (node) {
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
  FMouseOverNode = node ? node->FocusOnNode() : nullptr;
}

// --- brackets ------------------------------------------------------------------------------

void TsxCustomGrid::BeginUpdate()
{
  ++FUpdateCount;
  FGridState.Include(GS::gsIsUpdated);
  FGridIsNonInteractive = true;
}

void TsxCustomGrid::EndUpdate()
{
  int count = FUpdateCount.load();
  while (count > 0 && !FUpdateCount.compare_exchange_weak(count, count - 1)) {
  }
  if (!IsUpdated())
    AfterEndUpdate();
}

void TsxCustomGrid::RequestAlign()
{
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
  RefreshGridState();
  if (!IsLoadingOrDestroying() && parentWidget() && !IsNonInteractive())
    repaint();
  if (FPendingGridResize && !IsNonInteractive())
    GridResized();
}

void TsxCustomGrid::BeginLoading()
{
  SetGridState(RefreshGridState() + TsxGridState{GS::gsLoading});
  FGridIsReloaded = true;
  int expected = 0;
  if (FLoadingStateCount.compare_exchange_strong(expected, 1))
    setCursor(Qt::WaitCursor);
  else
    ++FLoadingStateCount;
}

void TsxCustomGrid::EndLoading()
{
  int expected = 1;
  if (FLoadingStateCount.compare_exchange_strong(expected, 0)) {
    AfterEndLoading();
    unsetCursor();
    return;
  }
  // An end without a begin leaves the counter at 0.
  int count = FLoadingStateCount.load();
  while (count > 0 && !FLoadingStateCount.compare_exchange_weak(count, count - 1)) {
  }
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
    if (!(FWMLoadingStarted && FGridState.Contains(GS::gsLoading))) {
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
      const_cast<TsxMessageEvent*>(message)->SetResult(0);
      HandleLoadingMessage(message->Msg());
      return true;
    }
  }
  return TsxWinGraphicControl::event(AEvent);
}

// --- locks ---------------------------------------------------------------------------------

void TsxCustomGrid::LockItems()
{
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
  if (!FCols->TryLockItems()) {
    FRows->UnLockItems();
    return false;
  }
  return true;
}

// --- state ---------------------------------------------------------------------------------

TsxGridState TsxCustomGrid::RefreshGridState()
{
  TsxGridState result = FGridState;
  if (IsLoadingOrDestroying())
    result.Include(GS::gsDestroying);
  if (FUpdateCount.load() > 0)
    result.Include(GS::gsIsUpdated);
  else {
    result.Exclude(GS::gsIsUpdated);
    FGridState.Exclude(GS::gsIsUpdated);
  }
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
  if (FGridIsNonInteractive || !OwnVisible() || IsLoadingOrDestroying() || FGridState.Contains(GS::gsCalculating) ||
      (FDataChanged && FRepaintRequested))
    return;
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* row = GetRow(ARow);
  if (!col || !row) {
    SetChanged();
    return;
  }
  if (!FRowOrderChanged)
    SetRowOrderChanged();
  FColOrderChanged = true;
  if (!FRepaintRequested) {
    row->SetValuesChanged();
    col->SetValuesChanged();
  }
  TsxCustomNode* node = row->GetNode(ACol);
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
  FDataChanged = true;
  SetChanged();
  if (!IsReloaded() && FOnDataChanged)
    FOnDataChanged(this);
}

void TsxCustomGrid::SetChanged()
{
  if (IsReloaded() || FRepaintRequested || RowCount() == 0 || ColCount() == 0)
    return;
  FRepaintRequested = true;
  if (parentWidget() && OwnVisible())
    repaint();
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
  if (IsCleared())
    return;
  if (!FRepaintMarksOrder)
    ++FRowLayoutStamp;
  FRowOrderChanged = true;
  FRowVisualPositionChanged = true;
  if (!IsNonInteractive() && parentWidget())
    update();
}

void TsxCustomGrid::UpdateColAndRowPositions()
{
  if (!TryLockItems())
    return;
  struct TsxUnlock
  {
    TsxCustomGrid* Grid;
    ~TsxUnlock() { Grid->UnLockItems(); }
  } unlock{this};
  TsxPositionsUpdateGuard placing(*this);
  UpdateRowPositions();
  UpdateColPositions();
}

void TsxCustomGrid::GridResized()
{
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
          if (node->HasValueHandler() || node->HasNodesToSum())
            node->Value();
        }
      }
    } catch (...) {
      FGridState.Exclude(GS::gsCalculating);
      throw;
    }
    FGridState.Exclude(GS::gsCalculating);
  }
  AfterFullRecalc();
}

void TsxCustomGrid::FullRepaint()
{
  FFullRepaint = true;
  SetColOrderChanged();
  FRepaintMarksOrder = true;
  SetRowOrderChanged();
  FRepaintMarksOrder = false;
  if (CanPaint())
    repaint();
  else
    update();
  AfterFullRepaint();
}

void TsxCustomGrid::Paint()
{
  FRepaintRequested = false;
  // A failure travels to the control's paint entry, which logs and reports it once.
  DoPaint();
}

void TsxCustomGrid::PaintFailed()
{
  FFullRepaint = true;
  FRepaintRequested = true;
  update();
}

void TsxCustomGrid::DoPaint()
{
  QPainter* canvas = Canvas();
  if (IsLoadingOrDestroying() || !OwnVisible() || !parentWidget() || !canvas)
    return;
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
  FBorderLinesColor = AValue;
  update();
}

// --- keyboard ------------------------------------------------------------------------------

bool TsxCustomGrid::KeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
  if (AKey >= VK_PRIOR && AKey <= VK_DOWN) {
    TsxItemsLockGuard lock(*this);
    NavigateByKey(AKey, AShift);
    return true;
  }
  if (AKey == VK_RETURN && FFocusedNode) {
    DoNodeDblClick(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
    return true;
  }
  return false;
}

void TsxCustomGrid::NavigateByKey(int AKey, Qt::KeyboardModifiers AShift)
{
  int col = FFocusedNode ? FFocusedNode->ColIndex() : 0;
  int row = FFocusedNode ? FFocusedNode->RowIndex() : 0;
  const bool ctrl = AShift.testFlag(Qt::ControlModifier);
  switch (AKey) {
  case VK_PRIOR:
    if (ctrl)
      FindEdgeNode(col, row, 0, 1);
    else
      FindPageNode(col, row, 1);
    break;
  case VK_NEXT:
    if (ctrl)
      FindEdgeNode(col, row, 0, -1);
    else
      FindPageNode(col, row, -1);
    break;
  case VK_HOME: FindEdgeNode(col, row, 1, ctrl ? 1 : 0); break;
  case VK_END: FindEdgeNode(col, row, -1, ctrl ? -1 : 0); break;
  case VK_LEFT: FindNextNode(col, row, -1, 0); break;
  case VK_RIGHT: FindNextNode(col, row, 1, 0); break;
  case VK_UP: FindNextNode(col, row, 0, -1); break;
  case VK_DOWN: FindNextNode(col, row, 0, 1); break;
  default: return;
  }
  if (GetGridNode(col, row) != FFocusedNode)
    SetFocusedNode(col, row);
}

void TsxCustomGrid::FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir)
{
  const int cols = ColCount();
  const int rows = RowCount();
  if (rows == 0 || cols == 0) {
    ACol = ARow = 0;
    return;
  }
  if (AColDir != 0) {
    for (int c = AColDir > 0 ? 0 : cols - 1; c >= 0 && c < cols; c += AColDir) {
      TsxCustomNode* node = GetGridNode(c, ARow);
      if ((node && !node->Hidden()) || c == ACol) {
        ACol = c;
        break;
      }
    }
  }
  if (ARowDir != 0) {
    for (int r = ARowDir > 0 ? 0 : rows - 1; r >= 0 && r < rows; r += ARowDir) {
      TsxCustomNode* node = GetGridNode(ACol, r);
      if ((node && !node->Hidden()) || r == ARow) {
        ARow = r;
        break;
      }
    }
  }
}

void TsxCustomGrid::FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep)
{
  const int cols = ColCount();
  const int rows = RowCount();
  if (rows == 0 || cols == 0) {
    ACol = ARow = 0;
    return;
  }
  if (AColStep != 0) {
    for (int c = ACol + AColStep; c >= 0 && c < cols; c += AColStep) {
      TsxCustomNode* node = GetGridNode(c, ARow);
      if (node && !node->Hidden() && !node->Spanned()) {
        ACol = c;
        break;
      }
    }
  }
  if (ARowStep != 0) {
    for (int r = ARow + ARowStep; r >= 0 && r < rows; r += ARowStep) {
      TsxCustomNode* node = GetGridNode(ACol, r);
      if (node && !node->Hidden() && !node->Spanned()) {
        ARow = r;
        break;
      }
    }
  }
}

void TsxCustomGrid::ActivateFocusedNode()
{
  if (!FFocusedNode)
    return;
  DoNodeDblClick(FFocusedNode->ColIndex(), FFocusedNode->RowIndex());
}

void TsxCustomGrid::DoNodeDblClick(int ACol, int ARow)
{
  if (FOnNodeDblClick)
    FOnNodeDblClick(this, ACol, ARow);
}

void TsxCustomGrid::keyPressEvent(QKeyEvent* AEvent)
{
  int key = 0;
  switch (AEvent->key()) {
  case Qt::Key_PageUp: key = VK_PRIOR; break;
  case Qt::Key_PageDown: key = VK_NEXT; break;
  case Qt::Key_End: key = VK_END; break;
  case Qt::Key_Home: key = VK_HOME; break;
  case Qt::Key_Left: key = VK_LEFT; break;
  case Qt::Key_Up: key = VK_UP; break;
  case Qt::Key_Right: key = VK_RIGHT; break;
  case Qt::Key_Down: key = VK_DOWN; break;
  case Qt::Key_Return:
  case Qt::Key_Enter: key = VK_RETURN; break;
  default: break;
  }
  if (key && KeyDown(key, AEvent->modifiers()))
    AEvent->accept();
  else
    TsxWinGraphicControl::keyPressEvent(AEvent);
}

void TsxCustomGrid::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  DoDblClick(this);
  TsxWinGraphicControl::mouseDoubleClickEvent(AEvent);
}
