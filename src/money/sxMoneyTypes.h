#pragma once
// Small vocabularies of the money pages that several units share.

#include <cstdint>

// How the holdings of a portfolio view are grouped. Views build group rows only for the kinds
// they support; the rest leave the holdings ungrouped.
enum class TsxPortfolioCategoriesGroupBy : std::uint8_t
{
  pcgbNone,
  pcgbOwner,
  pcgbCurrency,
  pcgbResourceType,
  pcgbRiskLevel,
  pcgbLiquidity
};
