// The look-ups of a grid: rows and columns by appointment code, ID, key and title, and the
// indexes that answer them.
#include "grid/sxCustomGrid.h"

#include "core/sxCachedCast.h"

// --- lookups -------------------------------------------------------------------------------

TsxCustomRow* TsxCustomGrid::RowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow)
{
  // An empty grid answers null without taking the lock.
  if (RowCount() == 0)
    return nullptr;
  TsxItemsLockGuard lock(*this);
  // The code index answers for a non-empty code while indexing is on. A null AParentRow accepts
  // any parent. Both this path and the scan return the last matching row.
  if (!AAppmt.isEmpty() && !FRowIndexesOff)
    return FRowCodeIndex->FindLast(sxCodeKey(AAppmt), [AParentRow](const TsxCustomRow* ARow) {
      return !AParentRow || ARow->GetParentRow() == AParentRow;
    });
  // Rows without a code are not indexed.
  return ScanRowByAppointment(AAppmt, AParentRow);
}

TsxCustomRow* TsxCustomGrid::ScanRowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow)
{
  // Walks the whole row list from its end and skips empty entries.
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
  // A child code that already starts with the parent's code and ':' is used as it stands;
  // otherwise the two codes are joined by Concat. With no parent the prefix is just ":".
  if (AChildAppmt.size() >= prefix.size() && sxSameCode(AChildAppmt.left(prefix.size()), prefix))
    return RowByAppointment(AChildAppmt, AParentRow);
  return RowByAppointment(TsxAppointmentsList::Concat(parentCode, AChildAppmt), AParentRow);
}

TsxCustomCol* TsxCustomGrid::ColByAppointment(const QByteArray& AAppmt)
{
  TsxItemsLockGuard lock(*this);
  // Unlike rows, columns answer with the first match, and a grid without a column list answers
  // null.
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
  // -1 means no row has that code.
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
  // A null ID or switched-off indexes fall back to the row list's own search. Only the row list is
  // locked here, not the whole grid.
  if (AID.isNull() || FRowIndexesOff)
    return FRows->FindByID(AID); // rows with the null identity are not indexed
  TsxItemsLockGuard lock(*FRows);
  return FRowKeyIndexes[RowIDKeySlot]->Find(AID);
}

TsxCustomRow* TsxCustomGrid::RowByID(const QUuid& AID, TsxCustomRow* AParentRow)
{
  if (RowCount() == 0)
    return nullptr;
  // Here the parent must match exactly: a null AParentRow finds top-level rows only, not rows of
  // any parent.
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
  // Builds the index with the given key function, plus a position function that asks the grid for
  // the row's index. It is then filled with the existing rows under the row lock. The returned
  // slot is the index's place in FRowKeyIndexes, which RowByKey and RowKeyChanged take.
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
  // An unknown slot answers null rather than failing.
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
  // The caller must pass both keys so the index can move the row from the old key to the new one.
  // While indexing is off the change is dropped.
  if (ARow && FRows && !FRowIndexesOff && ASlot >= 0 && ASlot < static_cast<int>(FRowKeyIndexes.size()))
    FRowKeyIndexes[static_cast<std::size_t>(ASlot)]->KeyChanged(ARow, AOldKey, ANewKey);
}

void TsxCustomGrid::ContainerIDChanged(TsxCustomNodeContainer* AContainer, const QUuid& AOldID)
{
  // Only rows are indexed by ID; an ID change on a column does nothing here.
  if (auto* row = sxCachedCast<TsxCustomRow>(AContainer))
    RowKeyChanged(RowIDKeySlot, row, AOldID, row->ID());
}

void TsxCustomGrid::ContainerCodeChanged(TsxVisualNodeContainer* AContainer, const QByteArray& AOldCode)
{
  if (auto* row = sxCachedCast<TsxCustomRow>(AContainer)) {
    // Row codes are re-keyed only while row indexing is on; column codes are re-keyed regardless.
    if (FRows && FRowCodeIndex && !FRowIndexesOff)
      FRowCodeIndex->KeyChanged(row, sxCodeKey(AOldCode), sxCodeKey(row->Appointment()));
  } else if (auto* col = dynamic_cast<TsxCustomCol*>(AContainer)) {
    if (FCols && FColCodeIndex)
      FColCodeIndex->KeyChanged(col, sxCodeKey(AOldCode), sxCodeKey(col->Appointment()));
  }
}

void TsxCustomGrid::AppendToRowIndexes(TsxCustomRow* ARow)
{
  // A row added while indexing is off stays out of every index until RebuildRowIndexes runs with
  // indexing on.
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
  // Clears first and then appends each row in list order. With indexing off the appends do
  // nothing, so the indexes end up empty.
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
    // AExceptRow lets a caller look for a different row with the same title. The comparison
    // ignores case, and the last match wins.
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
  // Columns answer with the first case-insensitive title match.
  for (int c = 0; c < ColCount(); ++c)
    if (TsxCustomCol* col = GetCol(c); col && QString::compare(col->Title(), ATitle, Qt::CaseInsensitive) == 0)
      return col;
  return nullptr;
}
