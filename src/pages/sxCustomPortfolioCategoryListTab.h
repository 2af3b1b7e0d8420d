#pragma once
// The base of the tabs of a portfolio row that groups several holdings: a portfolio tab with
// nothing of its own yet.

#include "pages/sxCustomPortfolioCategoryTab.h"

class TsxCustomPortfolioCategoryListTab : public TsxCustomPortfolioCategoryTab
{
public:
  using TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab;
  const char* className() const override { return "TsxCustomPortfolioCategoryListTab"; }
};
