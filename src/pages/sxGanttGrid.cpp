/*
 * A cash-flow grid with a fixed header row. In all-years mode each later row is one month of the
 * controller's year range; otherwise each is one day of the controller's year. UpdGantt links an
 * operation's amount node from a money-operations grid to one of eight flow nodes on the
 * operation's row. Each row's rests-after column sums rests-before and the incoming flows minus
 * the outgoing flows, and it feeds the next row's rests-before. The per-row counter FDatesUsage
 * and the sorted title list FUsedDates track how many counted operations sit on each row, and
 * callbacks report rows becoming used, unused or changed. Clearing the grid rebuilds the rows, and
 * FFullRecalcNeeded defers a FullRecalc until an update or loading bracket ends.
 */
#include "pages/sxGanttGrid.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "pages/sxPortfolioLinker.h"

#include <QDate>
#include <algorithm>
#include <exception>

namespace {

using C = TsxGanttGridColumn;
using VA = TsxValueAggregation;
using MOT = TsxMoneyOperationType;
using GS = TsxGridStates;

// The eight flow columns, in grid order.
constexpr C FlowColumns[] = {C::Incomes, C::TransferInc, C::PFSell, C::CreditInc,
                             C::Expenses, C::TransferDec, C::PFBuy, C::CreditDec};

// True while the grid is being cleaned or destroyed; update handlers use it to ignore operations
// arriving in that window.
bool Gone(TsxCustomGrid* AGrid)
{
  const TsxGridState state = AGrid->RefreshGridState();
  return state.Contains(GS::gsCleaning) || state.Contains(GS::gsDestroying);
}

// Gives -1, 0 or 1; for example, 5.0 gives 1, -0.5 gives -1 and 0 gives 0. UpdGantt uses it to
// detect a sum changing direction.
int Sign(double AValue)
{
  return (AValue > 0) - (AValue < 0);
}

} // namespace

TsxGanttGrid::TsxGanttGrid(QWidget* AParent) : TsxTemporalGrid(AParent)
{
  // Day rows are plain rows: they stand for no category.
  SetRowClass(&sxNewRow<TsxVisualRow>);
}

TsxGanttGrid::~TsxGanttGrid() = default;

// The subject IDs are stored before init, so anything init reaches already sees them; AttachToRow
// compares against FSubjID.
TsxGanttGrid* TsxGanttGrid::Create(QWidget* AOwner, const QUuid& ASubjCurrencyID, const QUuid& ASubjID)
{
  auto* grid = new TsxGanttGrid(AOwner);
  grid->FSubjCurrencyID = ASubjCurrencyID;
  grid->FSubjID = ASubjID;
  grid->init();
  grid->endCreating();
  return grid;
}

void TsxGanttGrid::init()
{
  // FColumns must exist before any structure setup, because SetDefaultStruct and
  // RegisterClosingFormula dereference it without a check.
  FColumns = std::make_unique<TsxGanttGridColumns>(this);
  TsxTemporalGrid::init();
}

// --- structure -----------------------------------------------------------------------------

void TsxGanttGrid::SetDefaultStruct()
{
  TsxTemporalGrid::SetDefaultStruct();
  {
    // During column reset the gsCleaning state makes Gone report true for this grid, so UpdGantt
    // ignores operations until the guard ends.
    const TsxGridStateGuard cleaning(*this, GS::gsCleaning);
    FColumns->Reset();
    // Dropping every row before changing the column count leaves exactly one row, the header, once
    // the count is set back to 1.
    SetRowCount(0);
    SetColCount(TsxGanttGridColumns::ColumnCount);
    SetRowCount(1);
    FUsedDates.clear();
  }
  if (TsxCustomRow* header = GetRow(0)) {
    header->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    header->SetIsHeader(true);
  }
  FColumns->SetupColumns();
  for (int c = 0; c < ColCount(); ++c)
    if (TsxCustomCol* col = GetCol(c))
      col->SetNodesValueType(TsxNodeValueType::ndvNumeric);
  // The title column holds each day's date and shows the day's title.
  if (TsxCustomCol* titles = GetCol(0))
    titles->SetOnGetNodeText([this](TsxCustomNode* ANode, QString& AText) {
      // A null node gives row -1, which HasDayRow rejects, so the text becomes empty.
      const int row = ANode ? ANode->RowIndex() : -1;
      AText = HasDayRow(row) ? RowTitle(row) : QString();
    });
  // Here RowCount is 1, the header alone, so there is no day to count until RebuildDayRows resizes
  // this.
  FDatesUsage.assign(static_cast<std::size_t>(RowCount()), 0);
  RegisterClosingFormula();
}

// Builds rests-after as rests-before plus incomes, incoming transfers, portfolio sells and
// incoming credit, minus the four outgoing flows. For example, before 100, incomes 30 and expenses
// 20 give 110. Nothing is registered when the rests-after column is missing.
void TsxGanttGrid::RegisterClosingFormula()
{
  TsxVisualCol* restsAfter = FColumns->RestsAfter();
  if (!restsAfter)
    return;
  for (C column : {C::RestsBefore, C::Incomes, C::TransferInc, C::PFSell, C::CreditInc})
    if (TsxVisualCol* col = FColumns->Column(column))
      col->AccumulateNodeValuesAt(restsAfter, VA::vaAdd);
  for (C column : {C::Expenses, C::TransferDec, C::PFBuy, C::CreditDec})
    if (TsxVisualCol* col = FColumns->Column(column))
      col->AccumulateNodeValuesAt(restsAfter, VA::vaSubstract);
}

void TsxGanttGrid::RebuildDayRows()
{
  TsxPeriodController* controller = PeriodController();
  // Rows are not rebuilt without a controller, while loading or destroying, or before
  // SetDefaultStruct has created all the columns.
  if (!controller || IsLoadingOrDestroying() || ColCount() < TsxGanttGridColumns::ColumnCount)
    return;
  TsxUpdateGuard update(*this);
  // The rows of the days before go with every link into them.
  SetRowCount(1);
  // With 3 period values in all-years mode, count is 12*3+1 = 37: the header plus 36 months. A
  // negative value count is clamped, giving the header alone. In year mode, first and last dates
  // 364 days apart give 364+2 = 366 rows: the header plus 365 days.
  const int count = controller->AllYearsMode()
                      ? 12 * std::max(0, controller->PeriodValuesCount()) + 1
                      : static_cast<int>(TsxDateRoutines::LastDateOfAYear(controller->Year()) -
                                         TsxDateRoutines::FirstDateOfAYear(controller->Year())) +
                          2;
  SetRowCapacity(count);
  SetRowCount(count);
  // In all-years mode the header's rests-before feeds the first month's rests-before, carrying an
  // opening balance into the chain.
  if (controller->AllYearsMode() && count > 1)
    if (TsxCustomNode* first = ValueAt(C::RestsBefore, 1))
      if (TsxCustomNode* header = ValueAt(C::RestsBefore, 0))
        header->RegisterAtSummaryNode(first, VA::vaAdd, true);
  // Each row gets its date in column 0. Every row except the last passes its rests-after into the
  // next row's rests-before; the last row's closing feeds nothing.
  for (int k = 1; k < count; ++k) {
    if (TsxCustomNode* date = GetGridNode(0, k))
      date->SetValue(DateByRowIndex(k));
    if (k + 1 < count)
      if (TsxCustomNode* closing = ValueAt(C::RestsAfter, k))
        closing->RegisterAtSummaryNode(ValueAt(C::RestsBefore, k + 1), VA::vaAdd, true);
  }
  RegisterClosingFormula();
  // New rows start with a count of zero, whatever the old row count was.
  FDatesUsage.assign(static_cast<std::size_t>(RowCount()), 0);
  // The counts start again from nothing, and so do the days in use: a title kept here would
  // never be announced again.
  FUsedDates.clear();
}

void TsxGanttGrid::DoClearGridData()
{
  TsxTemporalGrid::DoClearGridData();
  RebuildDayRows();
  // If AfterClearGrid runs after this, the flag tells it the rows are already fresh, so they are
  // not rebuilt twice.
  FRowsJustRebuilt = true;
}

void TsxGanttGrid::AfterClearGrid()
{
  TsxTemporalGrid::AfterClearGrid();
  if (FRowsJustRebuilt) {
    FRowsJustRebuilt = false;
    return;
  }
  // Reached when the clear did not pass through DoClearGridData, so the rows are rebuilt here.
  RebuildDayRows();
}

// --- days and rows -------------------------------------------------------------------------

int TsxGanttGrid::DateRowIndex(TDateTime ADate) const
{
  // Invalid dates map to -1, which ValueAt and HasDayRow reject.
  const QDate date = TsxDateRoutines::DateOf(ADate);
  if (!date.isValid())
    return -1;
  if (!AllYearsMode())
    return date.dayOfYear();
  TsxPeriodController* controller = PeriodController();
  if (!controller)
    return -1;
  // A date in March two years after MinPeriodValue gives 2*12+3 = 27.
  return (date.year() - controller->MinPeriodValue()) * 12 + date.month();
}

// This is the inverse of DateRowIndex. Row 27 gives year MinPeriodValue + 26/12 = +2 and month
// 26%12+1 = 3. Row 0, the header, or a missing controller gives 0.
TDateTime TsxGanttGrid::DateByRowIndex(int ARowIndex) const
{
  TsxPeriodController* controller = PeriodController();
  if (!controller || ARowIndex < 1)
    return 0;
  if (!controller->AllYearsMode())
    return TsxDateRoutines::FirstDateOfAYear(controller->Year()) + (ARowIndex - 1);
  return TsxDateRoutines::FirstDateOfAMonth(controller->MinPeriodValue() + (ARowIndex - 1) / 12,
                                            (ARowIndex - 1) % 12 + 1);
}

QString TsxGanttGrid::RowTitle(int ARowIndex) const
{
  TsxPeriodController* controller = PeriodController();
  if (!controller || ARowIndex < 1)
    return {};
  if (!controller->AllYearsMode())
    return TsxDateRoutines::MonthDayToStr(controller->DateByOffset(ARowIndex - 1));
  // MonthNames is indexed from 0, so rows 1, 13, 25 and so on all give January's three-letter
  // name.
  const int month = (ARowIndex - 1) % 12;
  const int year = controller->MinPeriodValue() + (ARowIndex - 1) / 12;
  return sxConstants::MonthNames.at(month).left(3) + QLatin1Char(' ') + controller->PeriodNameByValue(year);
}

// Gives null for a missing column, a negative row such as DateRowIndex's -1, or a missing row, so
// the Get*Value accessors return null for dates outside the grid.
TsxCustomNode* TsxGanttGrid::ValueAt(TsxGanttGridColumn AColumn, int ARowIndex) const
{
  TsxVisualCol* col = FColumns ? FColumns->Column(AColumn) : nullptr;
  TsxCustomRow* row = ARowIndex >= 0 ? GetRow(ARowIndex) : nullptr;
  return col && row ? NodeIn(row, col) : nullptr;
}

TsxCustomNode* TsxGanttGrid::GetIncomesValue(TDateTime ADate) const
{
  return ValueAt(C::Incomes, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetExpensesValue(TDateTime ADate) const
{
  return ValueAt(C::Expenses, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetTransferIncValue(TDateTime ADate) const
{
  return ValueAt(C::TransferInc, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetTransferDecValue(TDateTime ADate) const
{
  return ValueAt(C::TransferDec, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetPFSellValue(TDateTime ADate) const
{
  return ValueAt(C::PFSell, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetPFBuyValue(TDateTime ADate) const
{
  return ValueAt(C::PFBuy, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetCreditIncValue(TDateTime ADate) const
{
  return ValueAt(C::CreditInc, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetCreditDecValue(TDateTime ADate) const
{
  return ValueAt(C::CreditDec, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetRestsBeforeValue(TDateTime ADate) const
{
  return ValueAt(C::RestsBefore, DateRowIndex(ADate));
}
TsxCustomNode* TsxGanttGrid::GetRestsAfterValue(TDateTime ADate) const
{
  return ValueAt(C::RestsAfter, DateRowIndex(ADate));
}

// Every category aggregates by addition, whatever row is asked about.
int TsxGanttGrid::GetCategoryAggregationKind(TsxCustomRow*)
{
  return static_cast<int>(VA::vaAdd);
}

// --- operations ----------------------------------------------------------------------------

bool TsxGanttGrid::IsAttachedOperation(const TsxMoneyOperationInfo& AInfo)
{
  // An operation counts on a day only if it has an ID, is a fact rather than a plan, and is not a
  // cheque head whose own ID equals its cheque ID.
  return !AInfo.OperationID.isNull() && !AInfo.IsPlan && AInfo.OperationID != AInfo.ChequeID;
}

void TsxGanttGrid::DetachFromRow(TsxCustomNode* AAmount, int ARowIndex)
{
  if (!AAmount || !HasDayRow(ARowIndex))
    return;
  // The column the amount was linked to is not recorded, so the amount is unlinked from all eight
  // flow nodes and missing nodes are skipped.
  for (C column : FlowColumns)
    if (TsxCustomNode* flow = ValueAt(column, ARowIndex))
      AAmount->UnRegisterFromSummaryNode(flow, true);
}

// Returns whether a link was made. Incomes and expenses go by type. Transfers go by the amount's
// sign, with zero counted as outgoing. Credit goes only for loan rows. Portfolio moves go only for
// the subject account: a position decrease is a sell and anything else is a buy.
bool TsxGanttGrid::AttachToRow(const TsxMoneyOperationInfo& AInfo, TsxCustomNode* AAmount, int ARowIndex, bool ANow)
{
  const auto attach = [&](C AColumn, VA AKind) {
    TsxCustomNode* flow = ValueAt(AColumn, ARowIndex);
    if (!flow)
      return false;
    AAmount->RegisterAtSummaryNode(flow, AKind, ANow);
    return true;
  };
  switch (AInfo.OperationType) {
  case MOT::mtpIncomes: return attach(C::Incomes, VA::vaAdd);
  case MOT::mtpExpenses: return attach(C::Expenses, VA::vaSubstract);
  default: break;
  }
  if (TsxPortfolioLinker::IsTransferOperation(AInfo))
    return AAmount->Value() <= 0 ? attach(C::TransferDec, VA::vaSubstract) : attach(C::TransferInc, VA::vaAdd);
  if (TsxPortfolioLinker::IsCreditOperation(AInfo)) {
    // The category ID picks the row kind when it is set; otherwise the account ID is used.
    const QUuid kindOf = AInfo.PortfolioCategoryID.isNull() ? AInfo.AccountID : AInfo.PortfolioCategoryID;
    if (TsxPortfolioLinker::RowKind(kindOf) != TsxPortfolioRowKind::prkLoans)
      return false;
    const VA kind = AAmount->Value() > 0 ? VA::vaAdd : VA::vaSubstract;
    // The column follows the operation type, but the aggregation follows the amount's sign: a
    // positive amount adds and anything else subtracts.
    return attach(AInfo.OperationType == MOT::mtpPortfolioIncPos ? C::CreditInc : C::CreditDec, kind);
  }
  switch (AInfo.OperationType) {
  case MOT::mtpPortfolioUnknown:
  case MOT::mtpPortfolioIncPos:
  case MOT::mtpPortfolioDecPos:
    if (AInfo.AccountID != FSubjID)
      return false;
    return AInfo.OperationType == MOT::mtpPortfolioDecPos ? attach(C::PFSell, VA::vaAdd)
                                                          : attach(C::PFBuy, VA::vaSubstract);
  default: return false;
  }
}

void TsxGanttGrid::UpdGantt(TsxCustomMoneyOperationsGrid* ASender, int AOperationIndex,
                            const TsxMoneyOperationInfo& AOldValues)
{
  // Nothing happens without a sender, while either grid is being cleaned or destroyed, or while
  // this grid is loading.
  if (!ASender || Gone(this) || Gone(ASender) || IsLoadingOrDestroying())
    return;
  // Links recalculate at once only in interactive mode and when the sender is not reloading;
  // otherwise the pending full recalculation covers them.
  const bool now = !IsNonInteractive() && !ASender->IsReloaded();
  try {
    // This is set before any early return, so the end of the surrounding update bracket
    // recalculates even when nothing was linked.
    FFullRecalcNeeded = true;
    TsxMoneyOperationInfo info;
    ASender->GetOperations(AOperationIndex, info);
    TsxMoneyOperationRow* row = ASender->GetOperationRows(AOperationIndex);
    TsxCustomNode* amount = row ? ASender->OperationNode(row, TsxMoneyOperationsColumn::CurFactSumms) : nullptr;
    // Only facts that are not cheque heads sit on a day. A plan that turns into a fact (or
    // back), or an item that becomes a cheque head, arrives on (or leaves) its day.
    const bool isEdit = !AOldValues.OperationID.isNull();
    const bool wasAttached = isEdit && IsAttachedOperation(AOldValues);
    const bool attached = IsAttachedOperation(info);
    if (!wasAttached && !attached)
      return;
    bool moved = true;
    // Any of these fields differing counts as a move. For example, a sum going from 50 to 80 keeps
    // sign 1, so the link stays and only the day's values are announced. A sum going from 50 to
    // -20 is a move.
    if (isEdit && wasAttached && attached)
      moved = static_cast<int>(TsxDateRoutines::TruncTime(AOldValues.OperationDate)) !=
                static_cast<int>(TsxDateRoutines::TruncTime(info.OperationDate)) ||
              AOldValues.CommissCalcType != info.CommissCalcType || AOldValues.OperationType != info.OperationType ||
              Sign(AOldValues.CurrencySum) != Sign(info.CurrencySum) || AOldValues.AccountID != info.AccountID ||
              AOldValues.PortfolioCategoryID != info.PortfolioCategoryID;
    if (wasAttached) {
      if (moved) {
        // A move unlinks the old row, uncounts its day and then announces the old day's values
        // only if it is still in use. A day that became unused has already fired its gone callback
        // in DecDateUse.
        DetachFromRow(amount, DateRowIndex(AOldValues.OperationDate));
        DecDateUse(AOldValues.OperationDate);
        // The old day lost an amount: its figures changed.
        if (DateInUse(AOldValues.OperationDate))
          UpdDateValues(AOldValues.OperationDate);
      } else
        UpdDateValues(info.OperationDate);
    }
    if (!attached)
      return;
    const int r = DateRowIndex(info.OperationDate);
    // A zero sum, a missing amount node or a missing row gives no link, but the move is still
    // counted below.
    if (amount && info.CurrencySum != 0 && HasDayRow(r))
      AttachToRow(info, amount, r, now);
    // An edit that did not move keeps its count, so the same operation is never counted twice on
    // one day.
    if (moved)
      IncDateUse(info.OperationDate);
    UpdDateValues(info.OperationDate);
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Gantt grid update error: %1").arg(QString::fromUtf8(E.what())));
  }
}

void TsxGanttGrid::UpdGanttOnDel(TsxCustomMoneyOperationsGrid*, const TsxMoneyOperationInfo& AOldValues)
{
  // Only what was counted is uncounted: a plan or a cheque head never sat on its day.
  if (!IsAttachedOperation(AOldValues))
    return;
  // Deleting the last counted operation of a day fires the gone callback inside DecDateUse, so
  // values are announced only for a day that is still in use.
  DecDateUse(AOldValues.OperationDate);
  if (DateInUse(AOldValues.OperationDate))
    UpdDateValues(AOldValues.OperationDate);
}

// --- the day counter -----------------------------------------------------------------------

void TsxGanttGrid::IncDateUse(TDateTime ADate)
{
  // Only the step from 0 to 1 announces anything. With two operations on one day, the first fires
  // FOnDateBecameUsed and the second just raises the count to 2.
  const int r = DateRowIndex(ADate);
  if (!HasDayRow(r) || r >= static_cast<int>(FDatesUsage.size()))
    return;
  if (++FDatesUsage[static_cast<std::size_t>(r)] != 1)
    return;
  const QString title = RowTitle(r);
  // FUsedDates stays sorted, and a title already present is not inserted or announced again.
  const auto at = std::lower_bound(FUsedDates.begin(), FUsedDates.end(), title);
  if (at != FUsedDates.end() && *at == title)
    return;
  FUsedDates.insert(at, title);
  if (FOnDateBecameUsed)
    FOnDateBecameUsed(this, r, title);
}

void TsxGanttGrid::DecDateUse(TDateTime ADate)
{
  const int r = DateRowIndex(ADate);
  // The count never drops below zero; a row already at 0 is left alone.
  if (!HasDayRow(r) || r >= static_cast<int>(FDatesUsage.size()) || FDatesUsage[static_cast<std::size_t>(r)] <= 0)
    return;
  // Only the step from 1 to 0 removes the title and fires FOnDateGoneUnUsed.
  if (--FDatesUsage[static_cast<std::size_t>(r)] != 0)
    return;
  const QString title = RowTitle(r);
  const auto at = std::lower_bound(FUsedDates.begin(), FUsedDates.end(), title);
  if (at == FUsedDates.end() || *at != title)
    return;
  FUsedDates.erase(at);
  if (FOnDateGoneUnUsed)
    FOnDateGoneUnUsed(this, r, title);
}

bool TsxGanttGrid::DateInUse(TDateTime ADate) const
{
  return DateUsage(DateRowIndex(ADate)) >= 1;
}

int TsxGanttGrid::DateUsage(int ARowIndex) const
{
  // Rows outside the counter, including -1, report zero use.
  return ARowIndex >= 0 && ARowIndex < static_cast<int>(FDatesUsage.size())
           ? FDatesUsage[static_cast<std::size_t>(ARowIndex)]
           : 0;
}

void TsxGanttGrid::UpdDateValues(TDateTime ADate)
{
  const int r = DateRowIndex(ADate);
  // Only negative rows are filtered out here, and the callback receives the row index, not the
  // date.
  if (r >= 0 && FOnDateValuesUpdated)
    FOnDateValuesUpdated(this, r);
}

// --- recalculation -------------------------------------------------------------------------

void TsxGanttGrid::AfterEndUpdate()
{
  TsxTemporalGrid::AfterEndUpdate();
  // The recalculation waits until the outermost update ends and no loading is in progress.
  if (FFullRecalcNeeded && !IsUpdated() && LoadingCount() == 0 && !IsLoadingOrDestroying()) {
    // Cleared first: the recalculation's own update bracket ends here again.
    FFullRecalcNeeded = false;
    FullRecalc();
  }
}

void TsxGanttGrid::AfterEndLoading()
{
  TsxTemporalGrid::AfterEndLoading();
  // When loading ends, a recalculation that was held back while loading now runs, provided no
  // update bracket is still open.
  if (FFullRecalcNeeded && !IsUpdated() && !IsLoadingOrDestroying()) {
    FFullRecalcNeeded = false;
    FullRecalc();
  }
}

void TsxGanttGrid::AfterFullRecalc()
{
  TsxTemporalGrid::AfterFullRecalc();
  // A full recalculation from any path clears the pending flag, so a later end of update does not
  // repeat it.
  FFullRecalcNeeded = false;
}
