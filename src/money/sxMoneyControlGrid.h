#pragma once
// The money control's grid with its four top rows: incomes, expenses, the saldo and the
// movement of the portfolio, each with the tree of built-in groups below it. The category
// paths of expense groups that are no longer shown are kept as deprecated, so that stored
// data naming them is recognised.

#include "money/sxCustomMoneyControlGrid.h"
#include "money/sxMoneyControlGroups.h"

class TsxMoneyControlGrid : public TsxCustomMoneyControlGrid
{
public:
  // The colour of the text links in the title column.
  static constexpr TColor TitleLinkColor = 0xFFFFFF;
  // The vertical indent that sets the movement row apart from the saldo.
  static constexpr int MovementIndentY = 8;

  using TsxCustomMoneyControlGrid::TsxCustomMoneyControlGrid;
  // Also fills the deprecated category paths.
  void init() override;
  const char* className() const override { return "TsxMoneyControlGrid"; }

  // The four top rows; null while the grid is being cleared.
  TsxMoneyGroupIncomes* Incomes() const { return FIncomes; }
  TsxMoneyGroupExpenses* Expenses() const { return FExpenses; }
  TsxMoneyGroupSaldo* Saldo() const { return FSaldo; }
  TsxMoneyGroupPortfolioGroups* Movement() const { return FMovement; }

  // The header rows and columns, then the four top rows and what may be edited of them.
  void SetDefaultStruct() override;
  // Clears the grid, applies the default column configuration, shows the current year and
  // tells every row it finished loading.
  void SetDefaultConfig() override;

private:
  TsxMoneyGroupIncomes* FIncomes = nullptr;
  TsxMoneyGroupExpenses* FExpenses = nullptr;
  TsxMoneyGroupSaldo* FSaldo = nullptr;
  TsxMoneyGroupPortfolioGroups* FMovement = nullptr;
};
