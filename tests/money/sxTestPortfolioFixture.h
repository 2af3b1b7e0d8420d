#pragma once
// A test of portfolio grids of type TGrid: each is made under one parent widget, follows a
// period controller (by default the test's own, 2024 in twelve months) through the
// registered period relay, and is freed as the test ends. FGrid is the first one.

#include "grid/sxCustomGrid.h"
#include "grid/sxPeriodController.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "sxTestPeriodRelay.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace sxTest {

template <typename TGrid>
class TsxPortfolioGridTest : public testing::Test
{
protected:
  using ColGetter = TsxVisualCol* (TsxPortfolioControlGridColumns::*)() const;

  void SetUp() override
  {
    RegisterRelay(FRelayClass);
    FGrid = NewGrid(&FController);
  }
  void TearDown() override
  {
    for (TGrid* grid : FGrids) {
      grid->teardown();
      delete grid;
    }
    UnregisterRelay(FRelayClass);
  }
  TGrid* NewGrid(TsxPeriodController* AController)
  {
    auto* grid = TsxCustomGrid::Create<TGrid>(FParent.get());
    FGrids.push_back(grid);
    grid->SetPeriodController(AController);
    grid->ClearGrid();
    return grid;
  }
  TsxPortfolioControlGridColumns* Cols() const { return FGrid->PortfolioColumns(); }
  TsxCustomNode* Node(TsxCustomRow* ARow, ColGetter AColumn) const { return FGrid->NodeOf(ARow, (Cols()->*AColumn)()); }

  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController; // 2024, twelve months
  std::vector<TGrid*> FGrids;
  TGrid* FGrid = nullptr;
};

} // namespace sxTest
