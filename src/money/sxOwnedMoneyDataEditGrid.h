#pragma once
// The category-edit grid whose money data belong to an owner (the portfolio grid and every
// temporal grid): it keeps the owner's GUID, the zero GUID until one is set.

#include "money/sxCategoryEditVisualGrid.h"

#include <QUuid>

class TsxOwnedMoneyDataEditGrid : public TsxCategoryEditVisualGrid
{
public:
  using TsxCategoryEditVisualGrid::TsxCategoryEditVisualGrid;
  const char* className() const override { return "TsxOwnedMoneyDataEditGrid"; }

  QUuid DataOwnerID() const { return FDataOwnerID; }
  void SetDataOwnerID(const QUuid& AValue) { FDataOwnerID = AValue; }

private:
  QUuid FDataOwnerID;
};
