#include "money/sxMoneyCategoryRow.h"

#include "core/sxCachedCast.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxVisualGridColumns.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

const TsxMoneyCategoryRow::TsxCurrencyTexts* TsxMoneyCategoryRow::SharedCurrencyTexts(const QByteArray& ACode,
                                                                                      const QString& AName)
{
  if (ACode.isNull() && AName.isNull())
    return nullptr;
  // Never destroyed: rows of grids that live until exit may still point into it.
  using TsxKey = std::pair<QByteArray, QString>;
  static auto* records = new std::map<TsxKey, std::unique_ptr<TsxCurrencyTexts>>();
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<TsxCurrencyTexts>& record = (*records)[TsxKey(ACode, AName)];
  if (!record)
    record = std::make_unique<TsxCurrencyTexts>(TsxCurrencyTexts{ACode, AName});
  return record.get();
}

void TsxMoneyCategoryRow::InitDefaults()
{
  TsxCategoryRow::InitDefaults();
  FCurrencyID = QUuid();
}

void TsxMoneyCategoryRow::SetCurrencyID(const QUuid& AValue)
{
  if (AValue == FCurrencyID)
    return;
  FCurrencyID = AValue;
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
  if (!FCurrencyID.isNull())
    if (const TsxCurrencyList* list = CurrencyList())
      if (const TsxCurrency* currency = list->GetCurrencyByID(FCurrencyID))
        code = currency->Code();
  SetCurrencyCode(code);
  SetChanged();
}

void TsxMoneyCategoryRow::SetCurrencyIDWithCode(const QUuid& AValue, const QByteArray& ACode)
{
  if (AValue == FCurrencyID)
    return;
  FCurrencyID = AValue;
  SetCurrencyCode(AValue.isNull() ? QByteArray() : ACode);
  SetChanged();
}

void TsxMoneyCategoryRow::SetCurrencyCode(const QByteArray& AValue)
{
  if (AValue == CurrencyCode())
    return;
  FCurrencyTexts = SharedCurrencyTexts(AValue, CurrencyName());
  ResetNamePath();
}

void TsxMoneyCategoryRow::SetCurrencyName(const QString& AValue)
{
  // A row without texts answers the null name already.
  if (!FCurrencyTexts && AValue.isNull())
    return;
  FCurrencyTexts = SharedCurrencyTexts(CurrencyCode(), AValue);
}

IsxTemporalGridColumns* TsxMoneyCategoryRow::Columns() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? dynamic_cast<IsxTemporalGridColumns*>(grid->GetColumns()) : nullptr;
}
