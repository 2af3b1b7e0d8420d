/*
 * Keeps each row's currency as a pointer to a shared record of ID, code and name, looked up by all
 * three together. Setters never edit a record, because other rows may point to it; each one swaps
 * the pointer for the record that matches the new values. Setting an ID looks up its code in the
 * row's currency list, and a changed code empties the name-path cache.
 */
#include "money/sxMoneyCategoryRow.h"

#include "core/sxCachedCast.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxVisualGridColumns.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

const TsxMoneyCategoryRow::TsxCurrencyRecord* TsxMoneyCategoryRow::SharedCurrency(const QUuid& AID,
                                                                                  const QByteArray& ACode,
                                                                                  const QString& AName)
{
  // All three null leaves the row without a record, so the getters answer null values.
  if (AID.isNull() && ACode.isNull() && AName.isNull())
    return nullptr;
  // Never destroyed: rows of grids that live until exit may still point into it.
  using TsxKey = std::tuple<QUuid, QByteArray, QString>;
  static auto* records = new std::map<TsxKey, std::unique_ptr<TsxCurrencyRecord>>();
  static std::mutex lock;
  // The lock makes look-up and insertion on the shared map one step for concurrent callers.
  const std::lock_guard<std::mutex> guard(lock);
  // operator[] inserts an empty pointer for a new combination, which the next line fills.
  std::unique_ptr<TsxCurrencyRecord>& record = (*records)[TsxKey(AID, ACode, AName)];
  if (!record)
    record = std::make_unique<TsxCurrencyRecord>(TsxCurrencyRecord{AID, ACode, AName});
  return record.get();
}

void TsxMoneyCategoryRow::InitDefaults()
{
  TsxCategoryRow::InitDefaults();
  // The ID goes, the code and name stay.
  if (FCurrency && !FCurrency->ID.isNull())
    FCurrency = SharedCurrency(QUuid(), CurrencyCode(), CurrencyName());
}

void TsxMoneyCategoryRow::SetCurrencyID(const QUuid& AValue)
{
  // An unchanged ID returns early, so neither CurrencyIDChanged nor SetChanged runs.
  if (AValue == CurrencyID())
    return;
  FCurrency = SharedCurrency(AValue, CurrencyCode(), CurrencyName());
  CurrencyIDChanged();
}

const TsxCurrencyList* TsxMoneyCategoryRow::CurrencyList() const
{
  // Asked for every operation a file loads: the cast is remembered per grid class.
  if (auto* owner = sxCachedCast<IsxGridCurrencyList>(OwnerGrid()))
    return owner->GridCurrencyList();
  return &sxConstants::GlobalCurrencyList();
}

void TsxMoneyCategoryRow::CurrencyIDChanged()
{
  QByteArray code;
  // A null ID, or one the list does not know, leaves the code empty, and SetCurrencyCode then
  // clears the stored one.
  if (const QUuid id = CurrencyID(); !id.isNull())
    if (const TsxCurrencyList* list = CurrencyList())
      if (const TsxCurrency* currency = list->GetCurrencyByID(id))
        code = currency->Code();
  SetCurrencyCode(code);
  SetChanged();
}

void TsxMoneyCategoryRow::SetCurrencyIDWithCode(const QUuid& AValue, const QByteArray& ACode)
{
  if (AValue == CurrencyID())
    return;
  // One look-up for the ID and the code together; the name stays.
  const QByteArray code = AValue.isNull() ? QByteArray() : ACode;
  const bool codeChanged = code != CurrencyCode();
  FCurrency = SharedCurrency(AValue, codeChanged ? code : CurrencyCode(), CurrencyName());
  if (codeChanged)
    ResetNamePath();
  SetChanged();
}

void TsxMoneyCategoryRow::SetCurrencyCode(const QByteArray& AValue)
{
  if (AValue == CurrencyCode())
    return;
  FCurrency = SharedCurrency(CurrencyID(), AValue, CurrencyName());
  ResetNamePath();
}

void TsxMoneyCategoryRow::SetCurrencyName(const QString& AValue)
{
  // A row without a record answers the null name already.
  if (!FCurrency && AValue.isNull())
    return;
  FCurrency = SharedCurrency(CurrencyID(), CurrencyCode(), AValue);
}

IsxTemporalGridColumns* TsxMoneyCategoryRow::Columns() const
{
  IsxVisualGrid* grid = OwnerGrid();
  // The dynamic_cast gives null when the grid's column set has no period columns.
  return grid ? dynamic_cast<IsxTemporalGridColumns*>(grid->GetColumns()) : nullptr;
}
