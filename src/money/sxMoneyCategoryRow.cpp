#include "money/sxMoneyCategoryRow.h"

#include "core/sxCachedCast.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxVisualGridColumns.h"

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

void TsxMoneyCategoryRow::CurrencyIDChanged()
{
  QByteArray code;
  if (!FCurrencyID.isNull()) {
    const TsxCurrencyList* list = nullptr;
    // Asked for every operation a file loads: the cast is remembered per grid class.
    if (auto* owner = sxCachedCast<IsxGridCurrencyList>(OwnerGrid()))
      list = owner->GridCurrencyList();
    else
      list = &sxConstants::GlobalCurrencyList();
    if (list)
      if (const TsxCurrency* currency = list->GetCurrencyByID(FCurrencyID))
        code = currency->Code();
  }
  SetCurrencyCode(code);
  SetChanged();
}

void TsxMoneyCategoryRow::SetCurrencyCode(const QByteArray& AValue)
{
  if (AValue == CurrencyCode())
    return;
  if (!FCurrencyTexts)
    FCurrencyTexts = std::make_unique<TsxCurrencyTexts>();
  FCurrencyTexts->Code = AValue;
  ResetNamePath();
}

void TsxMoneyCategoryRow::SetCurrencyName(const QString& AValue)
{
  // A row without texts answers the null name already.
  if (!FCurrencyTexts && AValue.isNull())
    return;
  if (!FCurrencyTexts)
    FCurrencyTexts = std::make_unique<TsxCurrencyTexts>();
  FCurrencyTexts->Name = AValue;
}

IsxTemporalGridColumns* TsxMoneyCategoryRow::Columns() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? dynamic_cast<IsxTemporalGridColumns*>(grid->GetColumns()) : nullptr;
}
