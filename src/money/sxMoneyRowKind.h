#pragma once
// What a money row stands for. Every category row answers its own kind (RowKind), so that
// the entity factory and the checks of the grids ask the row instead of trying a cast to
// every row class they know, and so that a unit that only asks needs none of those classes.
// The row classes the loaders find by name carry their kind in their registration too
// (sxMoneyRowClasses).

#include <cstdint>

enum class TsxMoneyRowKind : std::uint8_t
{
  mrkNone,                  // not a category row
  mrkCategory,              // any other category, group or operation row
  mrkTag,                   // a tag of the tags grid
  mrkTagGroup,              // a tag group of the tags grid
  mrkCategoryTag,           // a tag row under a category of the money control
  mrkInvestTag,             // the same under an investment group (a kind of category tag)
  mrkIncomes,               // the incomes group of the money control
  mrkExpenses,              // the expenses group of the money control
  mrkPortfolioInvestments,  // the portfolio's groups of holdings
  mrkPortfolioAssets,
  mrkPortfolioAccounts,
  mrkPortfolioLoans
};

// A tag row of the money control, under a category or under an investment group.
constexpr bool sxIsCategoryTagKind(TsxMoneyRowKind AKind)
{
  return AKind == TsxMoneyRowKind::mrkCategoryTag || AKind == TsxMoneyRowKind::mrkInvestTag;
}

// A row of the tags grid's own tree: a tag or a tag group.
constexpr bool sxIsTagsGridKind(TsxMoneyRowKind AKind)
{
  return AKind == TsxMoneyRowKind::mrkTag || AKind == TsxMoneyRowKind::mrkTagGroup;
}
