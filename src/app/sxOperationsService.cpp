/*
 * Serves the operations interface over the money pages' grids. Single inserts, deletes and edits
 * go to the operations grid found through IsxMoneyPagesGrids, and the statistics read both the
 * operations grid and the history grid. Copying a money-control cell first gathers the records of
 * the operation rows summed into the cell and, recursively, into its sub-rows' cells. It then
 * re-dates each record into every target period and adds it as a new operation under a fresh GUID.
 * MinOperationDate also keeps its result in FMinOperationDate, which ResetStats sets back to 0.
 */
#include "app/sxOperationsService.h"

#include "core/sxDateRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxTreeRow.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>

namespace {

using VA = TsxValueAggregation;

// The operation rows summed into the node, adding ones first, each list from its last term.
std::vector<TsxMoneyOperationRow*> operationTerms(TsxCustomNode* ANode)
{
  // Terms are split by their aggregation kind. Summands of any other kind are dropped, and so are
  // summands whose row is not an operation row.
  std::vector<TsxMoneyOperationRow*> added;
  std::vector<TsxMoneyOperationRow*> subtracted;
  if (TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr)
    node->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
      auto* row = dynamic_cast<TsxMoneyOperationRow*>(ASummand->Row());
      if (!row)
        return;
      if (AKind == VA::vaAdd)
        added.push_back(row);
      else if (AKind == VA::vaSubstract)
        subtracted.push_back(row);
    });
  // Both lists are reversed before they are joined: with adding terms a, b and subtracting term c
  // met in that order, the result is b, a, c.
  std::vector<TsxMoneyOperationRow*> result(added.rbegin(), added.rend());
  result.insert(result.end(), subtracted.rbegin(), subtracted.rend());
  return result;
}

// The cells of the same column in the node's sub-rows that are not tag rows, from the last.
std::vector<TsxCustomNode*> childCells(TsxCustomNode* ANode)
{
  std::vector<TsxCustomNode*> result;
  // A node whose row is not a tree row has no sub-rows, so the result stays empty.
  auto* row = ANode ? dynamic_cast<TsxTreeRow*>(ANode->Row()) : nullptr;
  if (!row)
    return result;
  const int col = ANode->ColIndex();
  // Walks the sub-rows from the last one and takes each one's node in the parent cell's own
  // column. Tag rows and sub-rows without a node in that column add nothing.
  for (int c = row->ChildRowsCount() - 1; c >= 0; --c) {
    TsxTreeRow* child = row->ChildRow(c);
    if (!child || TsxMoneyControl::IsTagRow(child))
      continue;
    if (TsxCustomNode* node = child->GetNode(col))
      result.push_back(node);
  }
  return result;
}

} // namespace

IsxMoneyPagesGrids* TsxOperationsService::Grids() const
{
  // Null when the money pages do not also answer IsxMoneyPagesGrids.
  return dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
}

TsxCustomMoneyOperations* TsxOperationsService::Operations() const
{
  IsxMoneyPagesGrids* grids = Grids();
  TsxCustomMoneyOperations* operations = grids ? grids->OperationsGrid() : nullptr;
  // Reports an error through the notificator when the pages or their operations grid are missing.
  if (!operations)
    sxNotificator::Error(QStringLiteral("Список операций недоступен"));
  return operations;
}

// --- single operations -------------------------------------------------------------------

void TsxOperationsService::InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult)
{
  Operations()->NewOperationRequest(AOperationInfo);
  // The grid's insert request sets the record's Result, which is handed back to the caller.
  AResult = AOperationInfo.Result;
}

void TsxOperationsService::EditOperation(const QUuid& AOperationID, bool& /*AResult*/)
{
  // The operations page is activated first, so the row that gets focus is on the page the user
  // sees.
  if (IsxAppMoneyPages* pages = MoneyPages())
    pages->ActivatePageByName(QString::fromLatin1(cOperationsPageName));
  TsxCustomMoneyOperations* operations = Operations();
  const int row = operations->GetOperationRow(AOperationID);
  // An unknown ID leaves the page active but moves no focus.
  if (row < 0)
    return; // nothing to show
  // Every parent of the row is expanded up to the top before focusing, so that the focused cell,
  // in the fact-sum column, is visible.
  operations->ExpandTillTop(row);
  operations->SetFocusedNode(operations->Columns()->FactSumms()->GetIndex(), row);
}

void TsxOperationsService::DeleteOperation(const QUuid& AOperationID, bool& AResult)
{
  AResult = Operations()->DeleteOperationRequest(AOperationID);
}

void TsxOperationsService::DoInsertOperation(QObject* /*ASender*/, TsxMoneyOperationInfo& AOperationInfo)
{
  // The result is local and dropped, as the editor handlers have no way to return it.
  bool result = false;
  InsertOperation(AOperationInfo, result);
}

void TsxOperationsService::DoEditOperation(QObject* /*ASender*/, TsxMoneyOperationInfo& AOperationInfo)
{
  bool result = false;
  EditOperation(AOperationInfo.OperationID, result);
  // An editor asks to change the operation, not only to see it: its dialog opens over the
  // operations page, as Enter on the focused row opens it.
  Operations()->EditOperationRequest(AOperationInfo.OperationID, 0.0);
}

void TsxOperationsService::DoDeleteOperation(QObject* /*ASender*/, TsxMoneyOperationInfo& AOperationInfo)
{
  bool result = false;
  DeleteOperation(AOperationInfo.OperationID, result);
}

void TsxOperationsService::CopyOperation(const TsxMoneyOperationInfo& AOperationInfo)
{
  // The copy keeps every field of the record except its ID, so the grid adds it as a new operation
  // beside the source.
  TsxMoneyOperationInfo copy = AOperationInfo;
  copy.OperationID = QUuid::createUuid();
  Operations()->AddOperation(copy);
}

// --- statistics --------------------------------------------------------------------------

int TsxOperationsService::OperationCount()
{
  IsxMoneyPagesGrids* grids = Grids();
  // If either grid is missing the count is 0, even when the other grid holds operations.
  if (!grids || !grids->OperationsGrid() || !grids->HistoryOperationsGrid())
    return 0;
  return grids->OperationsGrid()->OperationCount() + grids->HistoryOperationsGrid()->OperationCount();
}

TDateTime TsxOperationsService::MinOperationDate()
{
  // 0 stands for "no date found yet" and is also the result when no operation counts.
  TDateTime result = 0;
  if (IsxMoneyPagesGrids* grids = Grids())
    for (TsxCustomMoneyOperations* grid : {grids->OperationsGrid(), grids->HistoryOperationsGrid()}) {
      if (!grid || grid->OperationCount() == 0)
        continue;
      for (int r = 0; r < grid->RowCount(); ++r) {
        TsxMoneyOperationRow* row = grid->GetOperationRows(r);
        // Rows of unknown type or without an operation ID are not taken as operations.
        if (!row || row->OperationType() == TsxMoneyOperationType::mtpUnknown || row->OperationID().isNull())
          continue;
        const TDateTime date = row->OperationDate();
        if (result == 0 || date < result)
          result = date;
      }
    }
  // The value stays cached in FMinOperationDate until ResetStats sets it back to 0.
  FMinOperationDate = result;
  return result;
}

int TsxOperationsService::GetMCNodeOperationsCount(TsxCustomNode* ACategoryNode)
{
  // Counts the cell's own operation terms, then adds the count of every non-tag sub-row cell,
  // recursing down the tree.
  int count = static_cast<int>(operationTerms(ACategoryNode).size());
  for (TsxCustomNode* child : childCells(ACategoryNode))
    count += GetMCNodeOperationsCount(child);
  return count;
}

// --- copying a cell ----------------------------------------------------------------------

TDateTime TsxOperationsService::DateInPeriod(TDateTime ADate, int APeriod, bool AAllYearsMode, int AYear)
{
  int year = 0;
  int month = 0;
  int day = 0;
  // From the decoded source date only the day survives, and in the all-years mode the month as
  // well. The year, and outside that mode the month too, come from the target period.
  TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
  if (AAllYearsMode)
    year = APeriod;
  else {
    year = AYear;
    month = APeriod;
  }
  TDateTime result = 0;
  const QDate first(year, month, 1);
  // The day is clamped to the target month: 31 January copied to month 2 of the year 2024 becomes
  // 29 February 2024. A year or month that forms no date reports an error naming the period.
  if (!first.isValid() || !TsxDateRoutines::TryEncodeDate(year, month, std::min(day, first.daysInMonth()), result))
    sxNotificator::Error(QStringLiteral("Неверный период для копирования операций: %1").arg(APeriod));
  // the time of day stays
  return result + (ADate - static_cast<double>(static_cast<long long>(ADate)));
}

void TsxOperationsService::CollectCell(TsxCustomNode* ANode, const QUuid& ATargetCategory,
                                       std::vector<TsxMoneyOperationInfo>& ARecords)
{
  for (TsxMoneyOperationRow* row : operationTerms(ANode)) {
    // The record is read back through the row's owner grid; a row whose grid cannot read
    // operations is skipped.
    auto* owner = dynamic_cast<IsxMoneyOperationRowOwner*>(row->OwnerGrid());
    if (!owner)
      continue;
    TsxMoneyOperationInfo info;
    owner->ReadOperation(row, info);
    // A null target keeps the category read from the row.
    if (!ATargetCategory.isNull())
      info.CategoryID = ATargetCategory;
    ARecords.push_back(info);
  }
  // sub-categories keep their own categories
  for (TsxCustomNode* child : childCells(ANode))
    CollectCell(child, QUuid(), ARecords);
}

void TsxOperationsService::CopyNodeOperations(TsxCustomNode* SrcNode, TsxCustomNode* DstNode, bool AIsPlan,
                                              int APeriodCode)
{
  if (!SrcNode)
    return;
  IsxMoneyPagesGrids* grids = Grids();
  TsxMoneyControl* control = grids ? grids->MoneyControlGrid() : nullptr;
  TsxPeriodController* periods = control ? control->PeriodController() : nullptr;
  if (!periods)
    sxNotificator::Error(QStringLiteral("Таблица категорий недоступна"));
  const bool allYears = periods->AllYearsMode();

  int first = APeriodCode;
  int last = APeriodCode;
  // Codes from -100 to 0 run from period |code| + 1 to the controller's last period value, so -3
  // starts at 4. Codes below -100 run from |code + 100| up to today's period, so -105 starts at 5.
  if (APeriodCode <= 0 && APeriodCode >= -100) {
    first = std::abs(APeriodCode) + 1;
    last = periods->PeriodValue(periods->PeriodValuesCount());
  } else if (APeriodCode < -100) {
    first = std::abs(APeriodCode + 100);
    last = periods->PeriodValue(TsxDateRoutines::Today());
  }
  // A negative code counts months; over several years the periods are years, and a month
  // number read as a year would copy into every year from the first one shown.
  if (allYears && APeriodCode <= 0 && periods->PeriodIndex(first) < 0)
    sxNotificator::Error(
      QStringLiteral("Копирование операций по месяцам (код периода %1) возможно только при показе одного года")
        .arg(APeriodCode));
  // An empty range copies nothing, for example a start already past today's period.
  if (first > last)
    return;

  // The destination category only for one period and a destination in another row.
  QUuid target;
  // A single-period copy into a cell of the source's own row, or with no destination, keeps the
  // source categories.
  if (APeriodCode > 0 && DstNode && DstNode->Row() && DstNode->Row() != SrcNode->Row())
    target = DstNode->Row()->ID();

  // The operations are read once, before any copy: a copy into the source's own period
  // lands in the same cell and must not be copied again.
  std::vector<TsxMoneyOperationInfo> records;
  CollectCell(SrcNode, target, records);
  const int year = control->Year();
  // Each record is copied once for every period from first to last. info is taken by value, so the
  // stored records keep their source dates for the next period.
  for (int period = first; period <= last; ++period)
    for (TsxMoneyOperationInfo info : records) {
      info.OperationDate = DateInPeriod(info.OperationDate, period, allYears, year);
      info.IsPlan = AIsPlan;
      CopyOperation(info);
    }
}
