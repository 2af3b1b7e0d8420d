#pragma once
// A portfolio-like grid for the tests of the portfolio's pieces: two header rows, the title
// column, the portfolio's fixed columns and a plan and a fact column per period of its
// period controller. The rows are added by each test.

#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioControlGridColumns.h"

#include <QByteArray>
#include <memory>
#include <set>

namespace sxTest {

class TsxTestPortfolioGrid : public TsxOwnedMoneyDataEditGrid, public IsxPeriodical
{
public:
  using TsxOwnedMoneyDataEditGrid::TsxOwnedMoneyDataEditGrid;

  void init() override
  {
    TsxOwnedMoneyDataEditGrid::init();
    FColumns = std::make_unique<TsxPortfolioControlGridColumns>(this);
  }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TsxPortfolioControlGridColumns* PortfolioColumns() const { return FColumns.get(); }
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }

  void PeriodChanged(QObject*) override {}
  void PeriodWidthChanged(QObject*, int) override {}
  void SetPeriodController(TsxPeriodController* AValue) override { FController = AValue; }
  TsxPeriodController* PeriodController() const override { return FController; }

  void SetDefaultStruct() override
  {
    TsxOwnedMoneyDataEditGrid::SetDefaultStruct();
    FColumns->Reset();
    SetRowCount(0);
    SetRowCount(2);
    GetRow(0)->SetAsHeader();
    GetRow(1)->SetAsHeader();
    SetColCount(PeriodColCount());
    GetCol(0)->SetAsHeader();
    FColumns->SetupColumns();
  }

protected:
  // The fixed columns and two per period of the controller (none without one).
  virtual int PeriodColCount() const
  {
    return TsxPortfolioControlGridColumns::FixedColCount + (FController ? 2 * FController->PeriodValuesCount() : 0);
  }

  std::unique_ptr<TsxPortfolioControlGridColumns> FColumns;
  TsxPeriodController* FController = nullptr;
};

// The columns a portfolio shows after its setup, besides the title column.
inline const std::set<QByteArray>& PortfolioMainColumns()
{
  static const std::set<QByteArray> columns = {"Yield",
                                               "Rate",
                                               "BringInAmount",
                                               "BringIn",
                                               "AccumulatedInterest",
                                               "BringOutAmount",
                                               "BringOut",
                                               "AccumulatedFee",
                                               "CurrentAmount",
                                               "CurrentSum",
                                               "CurrentYield",
                                               "CurrentPercentage",
                                               "CurrentPercentageAnnual",
                                               "StatedProfit",
                                               "StatedPercentage",
                                               "StatedPercentageAnnual"};
  return columns;
}

} // namespace sxTest
