/*
 * Keeps money operations as rows under one group row per period of the period controller, and
 * sends insert, edit and delete requests through handlers before rows change. FPeriodGroupRows
 * holds the group rows in period order, slot i for period i + 1; SetDefaultStruct and
 * PeriodWidthChanged refill it, DoDeleteRow and ClearGridStep prune it. AddOperation checks an
 * operation, adds a row under its period's group, writes it and runs the after-edit handlers,
 * while a thread-local list lets DoDeleteRow report that the row went during that time.
 * DoAfterEdit installs an edited record so that RefreshRowDisplay can hand the record it read to
 * ReadEditedOperation. FOperationCount goes up in AddOperation, down in DoDeleteRow, and to zero
 * on clearing.
 */
#include "money/sxCustomMoneyOperations.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxVisualNode.h"
#include "money/sxOperationGroupCells.h"

#include <algorithm>

namespace {

using Col = TsxMoneyOperationsColumn;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// The empty appointment given to every row this grid adds, group rows and operation rows alike.
const TsxAppointment NoAppointment{};

// The columns of a group row that show the row's own value rather than the sum of its
// operations.
constexpr Col GroupOwnValueColumns[] = {
  Col::FactSumms,     Col::PlanSumms,      Col::CurrencySums,  Col::AccPlanSumms,        Col::AccFactSumms,
  Col::AccRates,      Col::AccCommissSums, Col::AccChargeSums, Col::TransferPlanSums,    Col::TransferCommissSums,
  Col::TransferRates, Col::CurPlanSumms,   Col::CurFactSumms,  Col::CurPlanSummsMainCur, Col::CurFactSummsMainCur};

// Keeps a row on the list of rows being added while its after-edit handlers run.
class TsxAddedRowWatch
{
public:
  // Pushes the row at the list's end and keeps its slot. Watches nest (an added row's handlers may
  // add another): with an empty list the outer row takes slot 0 and an inner one slot 1; the inner
  // destructor cuts the list to 1, the outer to 0.
  TsxAddedRowWatch(std::vector<TsxCustomRow*>& AList, TsxCustomRow* ARow) : FList(AList), FSlot(AList.size())
  {
    FList.push_back(ARow);
  }
  ~TsxAddedRowWatch() { FList.resize(FSlot); }
  TsxAddedRowWatch(const TsxAddedRowWatch&) = delete;
  TsxAddedRowWatch& operator=(const TsxAddedRowWatch&) = delete;
  // Null once the row was deleted.
  TsxCustomRow* Row() const { return FList[FSlot]; }

private:
  std::vector<TsxCustomRow*>& FList;
  std::size_t FSlot;
};

// thread_local: each thread has one list, shared by every grid on it.
std::vector<TsxCustomRow*>& RowsBeingAdded(const TsxCustomMoneyOperations* AGrid)
{
  // One list per grid would do; rows of different grids never compare equal.
  static thread_local std::vector<TsxCustomRow*> list;
  (void)AGrid;
  return list;
}

} // namespace

TsxCustomMoneyOperations::TsxCustomMoneyOperations(QWidget* AParent) : TsxCustomMoneyOperationsGrid(AParent)
{
  // Room for 24 group rows up front; more periods grow the vector.
  FPeriodGroupRows.reserve(24);
}

TsxCustomMoneyOperations::~TsxCustomMoneyOperations() = default;

// --- requests ------------------------------------------------------------------------------

void TsxCustomMoneyOperations::NewOperationRequest(TsxMoneyOperationInfo& AOperationInfo)
{
  // DoInsertRequest sets Result before the handler runs, so without an insert handler every
  // request adds the operation; a handler refuses by clearing Result.
  DoInsertRequest(this, AOperationInfo);
  if (AOperationInfo.Result)
    AddOperation(AOperationInfo);
}

TsxMoneyOperationInfo TsxCustomMoneyOperations::NewOperationRequest(const TsxNewOperationRequest& ARequest)
{
  // Fields the request does not carry keep the empty record's values.
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  info.CategoryID = ARequest.CategoryID;
  info.PortfolioCategoryID = ARequest.PortfolioCategoryID;
  info.AccountID = ARequest.AccountID;
  info.CurrencyID = ARequest.CurrencyID;
  info.CurrencySum = ARequest.FactValue;
  info.UnitQuantity = ARequest.Quantity;
  info.ExternalIDInfo = ARequest.ExternalID;
  info.OperationType = ARequest.OperationType;
  // The date is chosen for the requesting sender when there is one, else for this grid.
  info.OperationDate = DateForNewOperation(ARequest.Sender ? ARequest.Sender : this, &info);
  NewOperationRequest(info);
  // A refused request answers the empty record, not the one filled in above.
  return info.Result ? info : EmptyMoneyOperationInfo;
}

bool TsxCustomMoneyOperations::EditRequest(int ARow, const std::function<void(TsxMoneyOperationInfo&)>& AChange)
{
  if (ARow < 0)
    return false;
  TsxCustomRow* row = GetRow(ARow);
  TsxMoneyOperationInfo info;
  GetOperations(ARow, info);
  // Out-of-range rows and rows whose record has no category (headers, group rows) fail before
  // AChange or the handler runs.
  if (!row || info.CategoryID.isNull())
    return false;
  AChange(info);
  // Unlike DoInsertRequest, no Result is set here: the outcome is whatever Result holds after
  // GetOperations and the handler.
  DoEditRequest(this, info);
  if (info.Result)
    // The handler may have moved rows: the row is found again by object.
    if (const int index = RowIndexOf(row); index >= 0)
      SetOperations(index, info);
  return info.Result;
}

bool TsxCustomMoneyOperations::EditOperationRequest(int ARow, double ANewFactValue)
{
  return EditRequest(ARow, [ANewFactValue](TsxMoneyOperationInfo& AInfo) {
    // Zero leaves the record as stored, so the dialog shows the operation unchanged.
    if (ANewFactValue == 0)
      return;
    // The value typed over the amount replaces the amount the dialog shows, which is the one
    // in the operation's currency; the sum in the main currency follows at the operation's
    // rate. Left in the sum alone, the dialog would show the old amount and the typed digit
    // would be lost.
    AInfo.CurrencySum = ANewFactValue;
    // Typing 100 at rate 92.5 gives Sum 9250; a zero or negative rate leaves Sum at 100.
    AInfo.Sum = AInfo.CurrencyRate > 0 ? ANewFactValue * AInfo.CurrencyRate : ANewFactValue;
    AInfo.AmountTyped = true;
  });
}

bool TsxCustomMoneyOperations::EditOperationRequest(const QUuid& AOperationID, double ANewFactValue)
{
  // An unknown GUID gives row -1, which EditRequest answers with false.
  return EditOperationRequest(OperationByID(AOperationID), ANewFactValue);
}

bool TsxCustomMoneyOperations::EditOperationRequest(int ARow, const QString& ANewComment)
{
  // The reference stays valid: the lambda runs only inside EditRequest.
  return EditRequest(ARow, [&ANewComment](TsxMoneyOperationInfo& AInfo) {
    AInfo.Comment = ANewComment;
    AInfo.ActiveAttributes = TsxOperationAttributes{TsxOperationAttribute::atrComment};
  });
}

bool TsxCustomMoneyOperations::EditOperationRequest(const QUuid& AOperationID, const QString& ANewComment)
{
  return EditOperationRequest(OperationByID(AOperationID), ANewComment);
}

bool TsxCustomMoneyOperations::DeleteOperationRequest(int ARow)
{
  if (ARow < 0)
    return false;
  TsxCustomRow* row = GetRow(ARow);
  // The header and the group rows hold no operation: they are never deleted on request.
  if (!row || row->HasZeroID())
    return false;
  TsxMoneyOperationInfo info;
  GetOperations(ARow, info);
  // As with inserts, a missing delete handler lets every deletion go through; a handler refuses by
  // clearing Result.
  info.Result = true;
  if (OnDeleteRequest())
    OnDeleteRequest()(this, &info);
  if (info.Result) {
    TsxUpdateGuard update(*this);
    // The handler may have moved rows, so the row is found again by object; one no longer found is
    // not deleted.
    if (const int index = RowIndexOf(row); index >= 0)
      DeleteRow(index);
  }
  return info.Result;
}

bool TsxCustomMoneyOperations::DeleteOperationRequest(const QUuid& AOperationID)
{
  return DeleteOperationRequest(OperationByID(AOperationID));
}

// --- operations ----------------------------------------------------------------------------

int TsxCustomMoneyOperations::PeriodOperationsLimit() const
{
  TsxPeriodController* controller = PeriodController();
  // In all-years mode with 5 period values the limit is 5 times MaxOperationsPerPeriod; zero
  // values still give one period's limit.
  if (AllYearsMode() && controller)
    return MaxOperationsPerPeriod * std::max(1, controller->PeriodValuesCount());
  return MaxOperationsPerPeriod;
}

// Capped at ALimit, since the caller only compares the count with the limit.
int TsxCustomMoneyOperations::CountRowsBelow(TsxCustomRow* ARow, int ALimit)
{
  // Every row of the branch counts (a cheque's lines too); the tree keeps that number.
  return ARow ? std::min(ARow->ChildRowsDeepCount(), ALimit) : 0;
}

bool TsxCustomMoneyOperations::PeriodRowHasRoom(TsxCustomRow* ARow)
{
  if (!ARow)
    return false;
  const int limit = PeriodOperationsLimit();
  // Room only below the limit: with limit 100, 99 rows leave room and 100 do not. A missing group
  // row has none.
  return CountRowsBelow(ARow, limit) < limit;
}

int TsxCustomMoneyOperations::NewOperationRowNodes(const TsxMoneyOperationInfo& AOperationInfo) const
{
  // -1 when the operation columns are out of their order; else the larger of the count up to and
  // including TransferRates and the count the operation needs.
  if (!OperationColumnsInOrder())
    return -1;
  return std::max(static_cast<int>(Col::TransferRates) + 1, sxOperationColumnsNeeded(AOperationInfo));
}

bool TsxCustomMoneyOperations::CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo)
{
  if (AOperationInfo.CategoryID.isNull())
    return false;
  // Without an account, only an income or expense with a portfolio category is accepted.
  if (AOperationInfo.AccountID.isNull()) {
    const bool incomeOrExpense = AOperationInfo.OperationType == TsxMoneyOperationType::mtpIncomes ||
                                 AOperationInfo.OperationType == TsxMoneyOperationType::mtpExpenses;
    if (!incomeOrExpense || AOperationInfo.PortfolioCategoryID.isNull())
      return false;
  }
  // In single-year mode the date must decode and fall in the shown year; all-years mode skips this
  // test.
  if (!AllYearsMode()) {
    int year = 0, month = 0, day = 0;
    if (!TsxDateRoutines::TryDecodeDate(AOperationInfo.OperationDate, year, month, day) || year != Year())
      return false;
  }
  // Last, the date must map to a period whose group row exists.
  return PeriodGroupRow(AOperationInfo.OperationDate) != -1;
}

TsxMoneyOperationRow* TsxCustomMoneyOperations::AddOperation(const TsxMoneyOperationInfo& AOperationInfo)
{
  if (!CanAddOperation(AOperationInfo))
    return nullptr;
  TsxItemsLockGuard lock(*this);
  TsxCustomRow* parent = GetRow(PeriodGroupRow(AOperationInfo.OperationDate));
  // No room check during a reload; outside one, a full period makes the notifier show an error
  // naming the period's title and the limit.
  if (!IsReloaded() && !PeriodRowHasRoom(parent))
    // The number named is the limit that applies to this grid's mode.
    sxNotificator::Error(
      QStringLiteral("За период \"%1\" введено максимально возможное количество операций равное %2.\r\n"
                     "Удалите лишние операции или добавьте сумму новой операции к сумме уже имеющейся.\r\n\r\n"
                     "Рекомендуется пересмотреть подход к учету операций - \r\n"
                     "излишнее внимание к мелочам часто мешает видеть общую картину.")
        .arg(parent ? parent->Title() : QString())
        .arg(PeriodOperationsLimit()));
  // The lambda scopes the node-count guard to this one AddNewRow.
  const int index = [&] {
    const TsxNewRowNodesGuard nodes(*this, NewOperationRowNodes(AOperationInfo));
    return AddNewRow(&NoAppointment, parent);
  }();
  TsxMoneyOperationRow* row = GetOperationRows(index);
  if (!row)
    return nullptr;
  // Operation rows carry the category ID as their ID; DoDeleteRow and DeleteOperationRequest tell
  // them from group rows by HasZeroID.
  row->SetID(AOperationInfo.CategoryID);
  if (!IsReloaded())
    row->SetDateCreate(TsxDateRoutines::NowSystem().Ticks);
  // Counted before the handlers run, so that a handler that deletes the row takes it off
  // the count again.
  ++FOperationCount;
  // The watch starts before writing, so a deletion during WriteOperationToRow or the handlers
  // nulls its slot.
  const TsxAddedRowWatch watch(RowsBeingAdded(this), row);
  WriteOperationToRow(index, row, AOperationInfo);
  AfterOperationWritten(index, row, EmptyMoneyOperationInfo);
  // The handlers may have moved the row (it is answered wherever it is now) or deleted it.
  return watch.Row() ? row : nullptr;
}

bool TsxCustomMoneyOperations::IsBeingAdded(const TsxCustomRow* ARow) const
{
  const std::vector<TsxCustomRow*>& added = RowsBeingAdded(this);
  // Searched from the end, newest entry first.
  return ARow && std::find(added.rbegin(), added.rend(), ARow) != added.rend();
}

void TsxCustomMoneyOperations::CollectScrollableRows(std::vector<TsxCustomRow*>& AList)
{
  TsxItemsLockGuard rows(*ScrollableRows());
  // Only top-level group rows that are not fixed scroll.
  for (TsxMoneyOperationRow* row : FPeriodGroupRows)
    if (row && !row->HasParentRow() && row->FixedPosition() == TsxNodeContainerFixedPos::nfpNone)
      AList.push_back(row);
}

bool TsxCustomMoneyOperations::IsPeriodGroupRow(const TsxCustomRow* ARow) const
{
  // Group row i has InternalIndex i + 1, so InternalIndex 3 must match slot 2; a row with a stray
  // InternalIndex fails the identity test.
  const auto* row = sxCachedCast<const TsxMoneyOperationRow>(ARow);
  if (!row)
    return false;
  const int period = row->InternalIndex() - 1;
  return period >= 0 && period < static_cast<int>(FPeriodGroupRows.size()) &&
         FPeriodGroupRows[static_cast<std::size_t>(period)] == row;
}

int TsxCustomMoneyOperations::SearchOperationRow(TsxCustomRow* AParentRow, const QUuid& AOperationID) const
{
  auto* parent = sxCachedCast<TsxTreeRow>(AParentRow);
  if (!parent)
    return -1;
  // Children are searched last to first, depth first; the first match answers.
  for (int i = parent->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = parent->ChildRow(i);
    if (!child)
      continue;
    if (const auto* row = sxCachedCast<const TsxMoneyOperationRow>(child); row && row->OperationID() == AOperationID)
      return RowIndexOf(child);
    if (child->HasChildRows())
      if (const int found = SearchOperationRow(child, AOperationID); found >= 0)
        return found;
  }
  return -1;
}

int TsxCustomMoneyOperations::GetOperationRow(const QUuid& AOperationID, TsxCustomRow* AParentRow)
{
  // The index gives the last listed row with the GUID; as long as that row lies where the
  // search would look, it is the search's answer (GUIDs are unique). Anything else (the
  // null GUID, a row elsewhere) is searched for.
  if (!AOperationID.isNull()) {
    // A GUID not found in the index answers -1 at once, with or without a parent.
    TsxCustomRow* row = RowByKey(OperationIDKeySlot(), AOperationID);
    if (!row)
      return -1;
    auto* tree = sxCachedCast<TsxTreeRow>(row);
    // A row that is AParentRow itself, or lies out of scope, falls through to the search below.
    if (tree && tree != AParentRow) {
      // With a parent the row must lie in that branch; without one it must hang under a period
      // group row.
      const bool inScope = AParentRow ? tree->BelongsToRow(sxCachedCast<TsxTreeRow>(AParentRow))
                                      : tree->ParentRow() && IsPeriodGroupRow(tree->TopmostParentRow());
      if (inScope)
        return RowIndexOf(row);
    }
  }
  if (AParentRow)
    return SearchOperationRow(AParentRow, AOperationID);
  // Without a parent, the group rows are searched from the last period back.
  for (auto it = FPeriodGroupRows.rbegin(); it != FPeriodGroupRows.rend(); ++it)
    if (const int found = SearchOperationRow(*it, AOperationID); found >= 0)
      return found;
  return -1;
}

int TsxCustomMoneyOperations::OperationByID(const QUuid& AOperationID, TsxCustomRow* AParentRow)
{
  return GetOperationRow(AOperationID, AParentRow);
}

TsxVisualRow* TsxCustomMoneyOperations::CategoryRowByID(const QUuid& AID)
{
  // A null ID or no handler gives null; the handler's answer must be a visual row to be passed on.
  if (AID.isNull() || !FOnGetCategoryRow)
    return nullptr;
  return dynamic_cast<TsxVisualRow*>(FOnGetCategoryRow(AID));
}

TsxMoneyCategoryRow* TsxCustomMoneyOperations::PFCategoryRowByID(const QUuid& AID)
{
  if (AID.isNull() || !FOnGetPFCategoryRow)
    return nullptr;
  return dynamic_cast<TsxMoneyCategoryRow*>(FOnGetPFCategoryRow(AID));
}

// --- periods -------------------------------------------------------------------------------

int TsxCustomMoneyOperations::PeriodGroupIndex(TDateTime ADate) const
{
  TsxPeriodController* controller = PeriodController();
  // A zero date or no controller gives -1.
  if (ADate == 0 || !controller)
    return -1;
  const int index = controller->PeriodIndex(ADate);
  // The controller's period index is 1-based: period 3 gives slot 2, and 0 or less gives -1.
  return index > 0 ? index - 1 : -1;
}

int TsxCustomMoneyOperations::PeriodGroupRow(TDateTime ADate) const
{
  if (ADate == 0)
    return -1;
  const int period = PeriodGroupIndex(ADate);
  // A slot beyond the list (group rows not made yet) gives -1.
  if (period < 0 || period >= static_cast<int>(FPeriodGroupRows.size()))
    return -1;
  return RowIndexOf(FPeriodGroupRows[static_cast<std::size_t>(period)]);
}

int TsxCustomMoneyOperations::ActivePeriodIndex() const
{
  auto* row = sxCachedCast<TsxTreeRow>(FocusedRow());
  // No focus or a header row answers period 1; a row outside every group row answers 0.
  if (!row || row->IsHeader())
    return 1;
  TsxTreeRow* top = row->TopmostParentRow();
  const auto it = std::find(FPeriodGroupRows.begin(), FPeriodGroupRows.end(), top);
  return it == FPeriodGroupRows.end() ? 0 : static_cast<int>(it - FPeriodGroupRows.begin()) + 1;
}

void TsxCustomMoneyOperations::SetActivePeriodIndex(int AValue)
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    TsxPeriodController* controller = PeriodController();
    if (!controller)
      return;
    // The period's group row is found through its first date.
    const int index = PeriodGroupRow(controller->PeriodMinDate(AValue));
    TsxCustomRow* group = GetRow(index);
    if (!group)
      return;
    TsxCustomCol* focusedCol = FocusedCol();
    int col = focusedCol ? ColIndexOf(focusedCol) : -1;
    // Without a focused column, the category titles column takes the focus.
    if (col < 0)
      if (TsxVisualCol* titles = CategoryTitles())
        col = ColIndexOf(titles);
    SetFocusedNode(col, index);
    // Scrolls so that the group row is the first visible one.
    SetFirstVisibleRow(group->VisualIndex());
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Set active period row error: ") + E.Message());
  }
}

void TsxCustomMoneyOperations::PeriodChanged(QObject* Sender)
{
  TsxVisualGridNavigatePos& pos = LastUsedNavigatePos();
  // The stored position is reset so the new period opens at the top left without focus.
  pos.LeftCol = pos.TopRow = pos.HorzScrollPos = pos.VertScrollPos = 0;
  pos.FocusedCol = pos.FocusedRow = -1;
  TsxCustomMoneyOperationsGrid::PeriodChanged(Sender);
}

void TsxCustomMoneyOperations::PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta)
{
  TsxCustomMoneyOperationsGrid::PeriodWidthChanged(Sender, APeriodItemsDelta);
  TsxUpdateGuard update(*this);
  // The former group rows stay in the grid; new ones are made for the new periods.
  FPeriodGroupRows.clear();
  CreatePeriodGroupRows();
  UpdatePeriodGroupTitles();
  SetRowOrderChanged();
  SetColOrderChanged();
}

void TsxCustomMoneyOperations::CreatePeriodGroupRows()
{
  TsxPeriodController* controller = PeriodController();
  if (!controller)
    return;
  // One top-level group row per period value, in period order.
  for (int i = 0; i < controller->PeriodValuesCount(); ++i) {
    TsxMoneyOperationRow* row = GetOperationRows(AddNewRow(&NoAppointment, nullptr));
    if (!row)
      continue;
    FPeriodGroupRows.push_back(row);
    row->SetColor(HeaderColor);
    row->SetReadonly(true);
    // These columns show the group row's own value rather than the sum of its operations.
    for (Col col : GroupOwnValueColumns)
      if (TsxCustomNode* node = OperationNode(row, col))
        node->SetCalcType(TsxNodeValueCalcType::ndcNoSubValues);
    // The date, comment, account and tag cells take no values from the operations either.
    sxOperationGroupCells::KeepTextCells(*this, row);
    // The codes cell spans two columns on group rows.
    if (TsxCustomNode* node = OperationNode(row, Col::CategoryCodes))
      node->SetColSpan(2);
    row->SetNodesValueDisplayOptions(row->NodesValueDisplayOptions() +
                                     TsxDecimalValueDisplayOptions{TsxDecimalValueDisplayOption::ndoShowPositiveSign});
    // PeriodIndex is the 0-based slot; InternalIndex, one more, is what IsPeriodGroupRow checks.
    row->SetPeriodIndex(i);
    row->SetInternalIndex(i + 1);
    GetPeriodDefaultParentRow(i);
  }
}

void sxOperationGroupCells::KeepTextCells(const TsxCustomMoneyOperationsGrid& AGrid, TsxMoneyOperationRow* ARow)
{
  for (Col col : {Col::Dates, Col::Comments, Col::AccountNames, Col::Tags})
    if (TsxCustomNode* node = AGrid.OperationNode(ARow, col))
      node->SetCalcType(TsxNodeValueCalcType::ndcNoSubValues);
}

void TsxCustomMoneyOperations::UpdatePeriodGroupTitles()
{
  TsxPeriodController* controller = PeriodController();
  if (!controller)
    return;
  // Slot i is titled with the name of period i + 1.
  for (std::size_t i = 0; i < FPeriodGroupRows.size(); ++i)
    FPeriodGroupRows[i]->SetTitle(controller->PeriodName(static_cast<int>(i) + 1));
}

// --- display -------------------------------------------------------------------------------

void TsxCustomMoneyOperations::GetOperationDisplayInfo(const TsxMoneyOperationInfo& AOperationInfo,
                                                       TsxMoneyOperationDisplayInfo& ADisplayInfo)
{
  // Reset first, so without a handler every field is empty.
  ADisplayInfo = TsxMoneyOperationDisplayInfo();
  if (FOnGetOperationDisplayInfo)
    FOnGetOperationDisplayInfo(this, &AOperationInfo, &ADisplayInfo);
}

void TsxCustomMoneyOperations::RefreshRowDisplay(int AIndex)
{
  if (!FOnGetOperationDisplayInfo)
    return;
  TsxCustomRow* row = GetRow(AIndex);
  if (!row)
    return;
  TsxMoneyOperationInfo info;
  GetOperations(AIndex, info);
  TsxMoneyOperationDisplayInfo display;
  GetOperationDisplayInfo(info, display);
  // Kept for the after-edit handlers that follow (see ReadEditedOperation).
  if (FEditedRecord && FEditedRecord->Row == row) {
    FEditedRecord->Info = std::move(info);
    FEditedRecord->Kept = true;
  }
  // Texts are written only when they differ.
  if (TsxVisualCol* titles = CategoryTitles())
    if (TsxCustomNode* node = row->GetNode(titles->GetIndex()); node && node->Text() != display.CategoryTitle)
      node->SetText(display.CategoryTitle);
  if (TsxCustomNode* node = OperationNode(row, Col::AccountNames); node && node->Text() != display.AccountTitle)
    node->SetText(display.AccountTitle);
  // The account menu is the column's: operation rows carry no button record of their own.
  if (TsxVisualCol* accounts = Columns()->AccountNames()) {
    // Makes sure the account column shows its menu button, switched on.
    if (!accounts->NodesButtons().Contains(VB::nbnMenu))
      accounts->SetNodesButtons(accounts->NodesButtons() + TsxVisualNodeButtons{VB::nbnMenu});
    if (accounts->NodesButtonStates(VB::nbnMenu) != VBS::nbsOn)
      accounts->SetNodesButtonStates(VB::nbnMenu, VBS::nbsOn);
  }
}

void TsxCustomMoneyOperations::ReadEditedOperation(int ARow, TsxMoneyOperationInfo& AInfo)
{
  // A kept record serves one read: it is moved out and Kept cleared, so the next read goes to the
  // row. It must belong to the same row object as ARow.
  if (FEditedRecord && FEditedRecord->Kept && FEditedRecord->Row && FEditedRecord->Row == GetRow(ARow)) {
    AInfo = std::move(FEditedRecord->Info);
    FEditedRecord->Kept = false;
    return;
  }
  GetOperations(ARow, AInfo);
}

void TsxCustomMoneyOperations::ForgetEditedRecord(const TsxCustomRow* ARow)
{
  if (FEditedRecord && FEditedRecord->Row == ARow)
    FEditedRecord->Kept = false;
}

void TsxCustomMoneyOperations::SetRowDataChanged(int AIndex, const TsxMoneyOperationInfo& AOldInfo)
{
  // This overload runs the after-edit handlers; the other only refreshes the display and the
  // filter.
  SetDataChanged();
  SetRowChanged(AIndex);
  DoAfterEdit(this, AIndex, &AOldInfo);
}

void TsxCustomMoneyOperations::SetRowDataChanged(int AIndex)
{
  SetDataChanged();
  SetRowChanged(AIndex);
  if (FOnGetOperationDisplayInfo)
    RefreshRowDisplay(AIndex);
  WriteRowToFilter(AIndex);
}

void TsxCustomMoneyOperations::OperationRowChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  // Without old info no after-edit handlers run.
  if (AOldInfo)
    SetRowDataChanged(RowIndexOf(ARow), *AOldInfo);
  else
    SetRowDataChanged(RowIndexOf(ARow));
}

bool TsxCustomMoneyOperations::IsPeriodGroupRow(const TsxMoneyOperationRow* ARow) const
{
  // A plain search of the list, unlike the InternalIndex test of the other overload.
  return ARow && std::find(FPeriodGroupRows.begin(), FPeriodGroupRows.end(), ARow) != FPeriodGroupRows.end();
}

// --- IsxMoneyOperationsEvents --------------------------------------------------------------

// The edited record of one after-edit, in place while its handlers run (an edit made by a
// handler has its own, and the outer one is back when it ends).
class TsxCustomMoneyOperations::TsxEditedRecordScope
{
public:
  // Saves the outer record and installs this one; the destructor puts the outer one back, so the
  // pointer never outlives the local record.
  TsxEditedRecordScope(TsxCustomMoneyOperations& AGrid, TsxEditedRecord& ARecord)
    : FGrid(AGrid), FOuter(AGrid.FEditedRecord)
  {
    FGrid.FEditedRecord = &ARecord;
  }
  ~TsxEditedRecordScope() { FGrid.FEditedRecord = FOuter; }
  TsxEditedRecordScope(const TsxEditedRecordScope&) = delete;
  TsxEditedRecordScope& operator=(const TsxEditedRecordScope&) = delete;

private:
  TsxCustomMoneyOperations& FGrid;
  TsxEditedRecord* FOuter;
};

void TsxCustomMoneyOperations::DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  // During a reload the grid is not marked changed.
  if (!IsReloaded())
    SetDataChanged();
  TsxEditedRecord edited;
  edited.Row = GetRow(ARow);
  {
    const TsxEditedRecordScope scope(*this, edited);
    if (FOnGetOperationDisplayInfo)
      RefreshRowDisplay(ARow);
    if (FOnAfterEdit)
      FOnAfterEdit(ASender, ARow, AOldInfo);
  }
  // The filter is written after the handlers, with the outer record back in place.
  WriteRowToFilter(ARow);
}

void TsxCustomMoneyOperations::DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  AOperationInfo.Result = true;
  if (OnInsertRequest())
    OnInsertRequest()(ASender, AOperationInfo);
}

void TsxCustomMoneyOperations::DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)
{
  if (OnEditRequest())
    OnEditRequest()(ASender, AOperationInfo);
}

// --- record and row ------------------------------------------------------------------------

void TsxCustomMoneyOperations::WriteOperationToRow(int AIndex, TsxMoneyOperationRow* ARow,
                                                   const TsxMoneyOperationInfo& AInfo)
{
  // A kept record from earlier must not outlive the new values.
  ForgetEditedRecord(ARow);
  TsxCustomMoneyOperationsGrid::WriteOperationToRow(AIndex, ARow, AInfo);
  if (!ARow)
    return;
  // The 0-based slot of the operation's period, -1 outside every period.
  ARow->SetPeriodIndex(PeriodGroupIndex(AInfo.OperationDate));
  // A nonempty tag list sets the tags; an empty one clears existing tags, outside a reload only.
  if (!AInfo.TagList.trimmed().isEmpty())
    SetOperationRowTagIDs(ARow, AInfo.TagList, FTagRepository.get());
  else if (!IsReloaded() && (ARow->HasTags() || ARow->TagList()))
    SetOperationRowTagIDs(ARow, QByteArray(), FTagRepository.get());
  // Rows of a cheque keep their parent; others move under the group row of their date.
  if (AInfo.ChequeID.isNull())
    // A date outside every period leaves the row where it is.
    if (auto* group = sxCachedCast<TsxTreeRow>(GetRow(PeriodGroupRow(AInfo.OperationDate)));
        group && ARow->ParentRow() != group)
      ARow->SetParentRow(group);
}

void TsxCustomMoneyOperations::AfterOperationWritten(int AIndex, TsxMoneyOperationRow* ARow,
                                                     const TsxMoneyOperationInfo& AOldInfo)
{
  // The row is marked first: the after-edit handlers may delete it.
  TsxCustomMoneyOperationsGrid::AfterOperationWritten(AIndex, ARow, AOldInfo);
  DoAfterEdit(this, AIndex, &AOldInfo);
}

// --- layout and hooks ----------------------------------------------------------------------

void TsxCustomMoneyOperations::SetDefaultStruct()
{
  FPeriodGroupRows.clear();
  TsxCustomMoneyOperationsGrid::SetDefaultStruct();
  CreatePeriodGroupRows();
  UpdatePeriodGroupTitles();
}

bool TsxCustomMoneyOperations::DoDeleteRow(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  // An operation row takes the count down however it goes (also one dropped while loading);
  // only outside a load is its going announced.
  const bool operation = row && !row->HasZeroID();
  // Only operation rows (non-zero ID) count; group and header rows have a zero ID.
  const bool announce = !IsReloaded() && operation;
  TsxMoneyOperationInfo info;
  // The record is read before the row goes, for the after-delete handler.
  if (announce)
    GetOperations(AIndex, info);
  // Any watch on this row now answers null, so AddOperation returns null for it.
  for (TsxCustomRow*& added : RowsBeingAdded(this))
    if (added == row)
      added = nullptr;
  ForgetEditedRecord(row);
  // A group row that goes leaves the list (operation rows, with their IDs, are no group rows).
  if (row && row->HasZeroID() && !row->HasParentRow())
    if (auto it = std::find(FPeriodGroupRows.begin(), FPeriodGroupRows.end(), row); it != FPeriodGroupRows.end())
      FPeriodGroupRows.erase(it);
  // The count and the handler follow only a deletion that succeeded.
  const bool deleted = TsxCustomMoneyOperationsGrid::DoDeleteRow(AIndex);
  if (deleted && operation)
    FOperationCount = std::max(0, FOperationCount - 1);
  if (deleted && announce) {
    SetDataChanged();
    if (FOnAfterDelete)
      FOnAfterDelete(this, &info);
  }
  return deleted;
}

void TsxCustomMoneyOperations::DoClearGridData()
{
  TsxCustomMoneyOperationsGrid::DoClearGridData();
  // Every operation row went with the data.
  FOperationCount = 0;
}

void TsxCustomMoneyOperations::ClearGridStep()
{
  // The group rows go with every other row (and come back with the default structure).
  FPeriodGroupRows.clear();
  // Cleared before the base step so no stale group row is used while rows go.
  FOperationCount = 0;
  TsxCustomMoneyOperationsGrid::ClearGridStep();
}

void TsxCustomMoneyOperations::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                                TsxCustomRow* AChildRow)
{
  // While the grid is cleared, parent changes are not passed on.
  if (IsCleared())
    return;
  TsxCustomMoneyOperationsGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
}
