/*
 * Implements the past-years grid. EnsureYearGroup makes one group row per year on demand, and
 * FMinYear and FMaxYear cut short lookups for years never met. Edits and deletions of stored
 * operations set the DataChanged flag of their topmost group. ForceChangesApplyed clears those
 * flags once saved. A changed date on a stored operation is refused with an error both before the
 * write and after the edit.
 */
#include "money/sxHistoryOperations.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"

namespace {

// The appointment given to every new year group row. Being at namespace scope, its address stays
// valid.
const TsxAppointment NoAppointment{};

int YearOf(TDateTime ADate)
{
  int year = 0, month = 0, day = 0;
  // A zero date or one that cannot be decoded gives -1. The year range and the group search treat
  // -1 as no year.
  if (ADate == 0 || !TsxDateRoutines::TryDecodeDate(ADate, year, month, day))
    return -1;
  return year;
}

} // namespace

const QString TsxHistoryOperations::DateChangeRefusedMessage =
  QStringLiteral("В исторических данных дату менять нельзя. Для редактирования загрузите нужный год.");

void TsxHistoryGroup::SetYear(std::int32_t AValue)
{
  FYear = AValue;
  SetTitle(QString::number(AValue));
}

TsxHistoryOperations::TsxHistoryOperations(QWidget* AParent) : TsxCustomMoneyOperations(AParent) {}

int TsxHistoryOperations::FindYearGroup(int AYear) const
{
  // Years outside the range met so far are rejected without a search. With groups for 2019 and
  // 2021, 2025 fails here, while 2020 passes and the search returns -1.
  if (AYear < 0 || FMinYear < 0 || AYear < FMinYear || AYear > FMaxYear)
    return -1;
  // A handful of years: the groups are searched, the last made first.
  const auto& groups = PeriodGroupRows();
  // The value returned is the position in PeriodGroupRows, not a row index of the grid.
  for (int i = static_cast<int>(groups.size()) - 1; i >= 0; --i)
    if (const auto* group = sxCachedCast<const TsxHistoryGroup>(groups[static_cast<std::size_t>(i)]);
        group && group->Year() == AYear)
      return i;
  return -1;
}

int TsxHistoryOperations::PeriodGroupIndex(TDateTime ADate) const
{
  return FindYearGroup(YearOf(ADate));
}

int TsxHistoryOperations::EnsureYearGroup(TDateTime ADate)
{
  const int year = YearOf(ADate);
  if (year < 0)
    return -1;
  if (const int found = FindYearGroup(year); found >= 0)
    return found;
  // The range only widens. Years 2020 then 2018 give 2018 to 2020.
  FMinYear = FMinYear < 0 ? year : std::min(FMinYear, year);
  FMaxYear = FMaxYear < 0 ? year : std::max(FMaxYear, year);
  TsxItemsLockGuard lock(*this);
  auto* group =
    dynamic_cast<TsxHistoryGroup*>(GetRow(AddNewCustomRow(&sxNewRow<TsxHistoryGroup>, &NoAppointment, nullptr)));
  if (!group)
    return -1;
  AppendPeriodGroupRow(group);
  // The new group is last, so the first group gets position 0, internal index 1 and period index
  // 0.
  const int position = static_cast<int>(PeriodGroupRows().size()) - 1;
  // The base grid knows its group rows by their position.
  group->SetInternalIndex(position + 1);
  group->SetPeriodIndex(position);
  // SetYear also sets the row's title to the year's digits.
  group->SetYear(year);
  return position;
}

TsxHistoryGroup* TsxHistoryOperations::YearGroup(int AYear) const
{
  const int position = FindYearGroup(AYear);
  return position < 0 ? nullptr : dynamic_cast<TsxHistoryGroup*>(PeriodGroupRows()[static_cast<std::size_t>(position)]);
}

TsxHistoryGroup* TsxHistoryOperations::YearGroupOf(TsxCustomRow* ARow) const
{
  auto* row = sxCachedCast<TsxTreeRow>(ARow);
  return row ? sxCachedCast<TsxHistoryGroup>(row->TopmostParentRow()) : nullptr;
}

bool TsxHistoryOperations::CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo)
{
  if (AOperationInfo.CategoryID.isNull())
    return false;
  const int year = YearOf(AOperationInfo.OperationDate);
  // Operations of the grid's own year are refused. With Year() 2024, a 2023 operation is accepted
  // and gets a 2023 group.
  if (year < 0 || year == Year())
    return false;
  return EnsureYearGroup(AOperationInfo.OperationDate) >= 0;
}

int TsxHistoryOperations::NewOperationRowNodes(const TsxMoneyOperationInfo& AOperationInfo) const
{
  return OperationColumnsInOrder() ? sxOperationColumnsNeeded(AOperationInfo) : -1;
}

void TsxHistoryOperations::BeforeOperationWritten(const TsxMoneyOperationRow& ARow, const TsxMoneyOperationInfo& AInfo)
{
  // Checked before writing: a refused date must not move the row to another year.
  if (!ARow.OperationID().isNull() && !TsxDateRoutines::IsSameDay(ARow.OperationDate(), AInfo.OperationDate))
    sxNotificator::Error(DateChangeRefusedMessage);
}

void TsxHistoryOperations::DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  // A date changed by another way than SetOperations is still refused here; the row has
  // been written by then, so its year is marked changed first to keep the write saved.
  TsxCustomRow* row = GetRow(ARow);
  // Nothing is checked during a reload, without old info, or for an operation that was not yet
  // stored.
  if (!IsReloaded() && AOldInfo && !AOldInfo->OperationID.isNull())
    if (const auto* operation = dynamic_cast<const TsxMoneyOperationRow*>(row);
        operation && !TsxDateRoutines::IsSameDay(operation->OperationDate(), AOldInfo->OperationDate)) {
      MarkYearChanged(row);
      sxNotificator::Error(DateChangeRefusedMessage);
    }
  // The owner's handler runs between the date check and the final mark.
  if (OnAfterEdit())
    OnAfterEdit()(ASender, ARow, AOldInfo);
  // Any edit outside a reload marks its year, even when no date changed.
  if (!IsReloaded())
    MarkYearChanged(row);
}

void TsxHistoryOperations::MarkYearChanged(TsxCustomRow* ARow)
{
  if (TsxHistoryGroup* group = YearGroupOf(ARow))
    group->SetDataChanged(true);
}

bool TsxHistoryOperations::DoDeleteRow(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  // The decision is made before the base deletes the row. Reloads, clears and zero-ID rows mark
  // nothing.
  const bool operation = !IsReloaded() && !IsCleared() && row && !row->HasZeroID();
  // The group is found while the row still exists.
  TsxHistoryGroup* group = operation ? YearGroupOf(row) : nullptr;
  const bool deleted = TsxCustomMoneyOperations::DoDeleteRow(AIndex);
  if (deleted && group)
    group->SetDataChanged(true);
  return deleted;
}

void TsxHistoryOperations::ForceChangesApplyed()
{
  // Only the period group rows that are history groups are reset.
  for (TsxMoneyOperationRow* row : PeriodGroupRows())
    if (auto* group = dynamic_cast<TsxHistoryGroup*>(row))
      group->SetDataChanged(false);
}

int TsxHistoryOperations::GetCategoryAggregationKind(TsxCustomRow* /*ACategory*/)
{
  // Every category aggregates by adding, whatever the row.
  return static_cast<int>(TsxValueAggregation::vaAdd);
}

void TsxHistoryOperations::SetDefaultStruct()
{
  TsxCustomMoneyOperations::SetDefaultStruct();
  // After the base reset, the year range starts empty, so the next EnsureYearGroup begins a new
  // range.
  FMinYear = -1;
  FMaxYear = -1;
}
