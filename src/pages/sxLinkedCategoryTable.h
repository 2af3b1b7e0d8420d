#pragma once
// The table of mutual links between the rows of the money control and of the portfolio
// that stand for the same money: the movement rows mirror the portfolio's groups, and the
// income and expense categories of holdings (interest, fees, investment costs) belong to
// them. Operations are summed along these links, and the row commands find an operation's
// related categories through them. Certain money-control rows also share the entity of
// their portfolio counterpart (its title, renames and deletion).
//
// Rows are found through the groups' own fields, the expense kinds that have none by their
// code under the expenses group. Building again changes nothing: a linked pair is never
// linked twice. A row the grids do not have (a trimmed test grid) is skipped.

class TsxMoneyControl;
class TsxPortfolioControl;

class TsxLinkedCategoryTable
{
public:
  // Makes the 81 links, block by block, each block with its shared entities.
  static void Build(TsxMoneyControl* AMoneyControl, TsxPortfolioControl* APortfolio);
};
