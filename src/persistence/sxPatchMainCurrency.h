#pragma once
// The conversion of one operation to a new main currency at a rate (units of the new main
// currency per unit of the old one): the amount in the main currency and its rate follow the
// account or the holding when that already holds the new main currency, else the old rate
// times the rate. Rates keep 10 decimals and amounts 2, halves to the even neighbour.

#include <QUuid>

struct TsxMoneyOperationInfo;

struct TsxMainCurrencyConversion
{
  QUuid NewMainCurrencyID;
  // Units of the new main currency per unit of the old one; above 0.
  double Rate = 1;
  // The currencies of the operation's account and holding rows; null when there is no row.
  bool HasAccount = false;
  QUuid AccountCurrencyID;
  bool HasHolding = false;
  QUuid HoldingCurrencyID;
};

// Converts the record; true when it changed and is to be written back. An operation without
// currency, or whose amount in the main currency is zero in a currency other than the new
// main one, stays as it is.
bool sxConvertOperationToMainCurrency(TsxMoneyOperationInfo& AInfo, const TsxMainCurrencyConversion& AConversion);
