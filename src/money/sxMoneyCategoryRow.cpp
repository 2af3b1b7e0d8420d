#include "money/sxMoneyCategoryRow.h"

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
    if (auto* owner = dynamic_cast<IsxGridCurrencyList*>(OwnerGrid()))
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
  if (AValue == FCurrencyCode)
    return;
  FCurrencyCode = AValue;
  ResetNamePath();
}

IsxTemporalGridColumns* TsxMoneyCategoryRow::Columns() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? dynamic_cast<IsxTemporalGridColumns*>(grid->GetColumns()) : nullptr;
}
