#include "pages/sxMoneyOperationsFilters.h"

#include "core/sxGUIDRoutines.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxMoneyOperationInfo.h"
#include "money/sxMoneyOperationRow.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// The operation a value carries; null for a value of any other kind.
const TsxMoneyOperationInfo* OperationOf(const TsxCustomFilteredValue& AValue)
{
  const auto* info = dynamic_cast<const TsxMoneyOperationInfoClass*>(AValue.Value());
  return info ? &info->Info : nullptr;
}

} // namespace

// --- judging a source row ---

bool TsxMoneyOperationsRowFilter::SkipsRow(QObject* ASourceGrid, int ARow)
{
  // Values still on their way could bring the destination a row this one would have to
  // take away again: only a quiet filter judges.
  if (Writer()->QueueCount() > 0 || Reader()->QueueCount() > 0)
    return false;
  auto* source = dynamic_cast<TsxCustomMoneyOperationsGrid*>(ASourceGrid);
  const TsxMoneyOperationRow* row = source ? source->GetOperationRows(ARow) : nullptr;
  if (!row)
    return false;
  // A row without an operation, the placeholder row, and a hidden fact make no value.
  if (row->OperationID().isNull() || row->HasZeroID() || !(row->Visible() || row->IsPlan()))
    return true;
  const std::optional<bool> accepted = AcceptsRow(*row);
  if (!accepted || *accepted)
    return false;
  // A refused value removes the operation from the destination: needed only when it is there.
  auto* destination = dynamic_cast<TsxCustomMoneyOperationsGrid*>(GridHandle());
  return destination && destination->OperationByID(row->OperationID()) < 0;
}

// --- by category ---

TsxMoneyOperationsFilterByCategory::TsxMoneyOperationsFilterByCategory(QObject* AGridHandle,
                                                                       IsxFilterWriterDispatcher* ASource,
                                                                       IsxFilterReaderDispatcher* ADst,
                                                                       const QString& AFilterArgument)
  : TsxMoneyOperationsRowFilter(AGridHandle, ASource, ADst, AFilterArgument)
{
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  for (const QString& line : AFilterArgument.split(lineBreak, Qt::SkipEmptyParts))
    FCategoryIDs.push_back(sxGUIDRoutines::TextToGUID(line));
  std::sort(FCategoryIDs.begin(), FCategoryIDs.end());
  FCategoryIDs.erase(std::unique(FCategoryIDs.begin(), FCategoryIDs.end()), FCategoryIDs.end());
}

bool TsxMoneyOperationsFilterByCategory::HasCategory(const QUuid& AID) const
{
  return std::binary_search(FCategoryIDs.begin(), FCategoryIDs.end(), AID);
}

bool TsxMoneyOperationsFilterByCategory::Accepts(const TsxCustomFilteredValue& AValue)
{
  const TsxMoneyOperationInfo* info = OperationOf(AValue);
  return info && HasCategory(info->CategoryID);
}

std::optional<bool> TsxMoneyOperationsFilterByCategory::AcceptsRow(const TsxMoneyOperationRow& ARow) const
{
  // An operation row's ID is its category's (the record's CategoryID).
  return HasCategory(ARow.ID());
}

// --- by portfolio category ---

bool TsxMoneyOperationsFilterByPFCategory::Accepts(const TsxCustomFilteredValue& AValue)
{
  const TsxMoneyOperationInfo* info = OperationOf(AValue);
  return info && (HasCategory(info->PortfolioCategoryID) || HasCategory(info->AccountID));
}

std::optional<bool> TsxMoneyOperationsFilterByPFCategory::AcceptsRow(const TsxMoneyOperationRow& ARow) const
{
  return HasCategory(ARow.PortfolioCategoryID()) || HasCategory(ARow.AccountID());
}

// --- by tag ---

TsxMoneyOperationsFilterByTagID::TsxMoneyOperationsFilterByTagID(QObject* AGridHandle,
                                                                 IsxFilterWriterDispatcher* ASource,
                                                                 IsxFilterReaderDispatcher* ADst,
                                                                 const QString& AFilterArgument)
  : TsxCustomFilter(AGridHandle, ASource, ADst, AFilterArgument)
{
  // Wrapped in separators, the tag matches whole elements of a list only.
  SetFilterArgument(QLatin1Char(';') + AFilterArgument + QLatin1Char(';'));
}

bool TsxMoneyOperationsFilterByTagID::Accepts(const TsxCustomFilteredValue& AValue)
{
  const TsxMoneyOperationInfo* info = OperationOf(AValue);
  if (!info)
    return false;
  const QString list = QLatin1Char(';') + QString::fromLatin1(info->TagList) + QLatin1Char(';');
  return list.contains(FilterArgument(), Qt::CaseInsensitive);
}

// --- by account ---

TsxMoneyOperationsFilterByAccount::TsxMoneyOperationsFilterByAccount(QObject* AGridHandle,
                                                                     IsxFilterWriterDispatcher* ASource,
                                                                     IsxFilterReaderDispatcher* ADst,
                                                                     const QString& AFilterArgument)
  : TsxMoneyOperationsRowFilter(AGridHandle, ASource, ADst, AFilterArgument)
{
  QString argument = AFilterArgument;
  argument.remove(QStringLiteral("\r\n"), Qt::CaseInsensitive);
  FFilterArgumentID = sxGUIDRoutines::TextToGUID(argument);
}

bool TsxMoneyOperationsFilterByAccount::Accepts(const TsxCustomFilteredValue& AValue)
{
  const TsxMoneyOperationInfo* info = OperationOf(AValue);
  return info && (info->AccountID == FFilterArgumentID || info->PortfolioCategoryID == FFilterArgumentID);
}

std::optional<bool> TsxMoneyOperationsFilterByAccount::AcceptsRow(const TsxMoneyOperationRow& ARow) const
{
  return ARow.AccountID() == FFilterArgumentID || ARow.PortfolioCategoryID() == FFilterArgumentID;
}
