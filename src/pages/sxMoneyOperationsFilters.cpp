#include "pages/sxMoneyOperationsFilters.h"

#include "core/sxGUIDRoutines.h"
#include "money/sxMoneyOperationInfo.h"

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

// --- by category ---

TsxMoneyOperationsFilterByCategory::TsxMoneyOperationsFilterByCategory(QObject* AGridHandle,
                                                                       IsxFilterWriterDispatcher* ASource,
                                                                       IsxFilterReaderDispatcher* ADst,
                                                                       const QString& AFilterArgument)
  : TsxCustomFilter(AGridHandle, ASource, ADst, AFilterArgument)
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

// --- by portfolio category ---

bool TsxMoneyOperationsFilterByPFCategory::Accepts(const TsxCustomFilteredValue& AValue)
{
  const TsxMoneyOperationInfo* info = OperationOf(AValue);
  return info && (HasCategory(info->PortfolioCategoryID) || HasCategory(info->AccountID));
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
  : TsxCustomFilter(AGridHandle, ASource, ADst, AFilterArgument)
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
