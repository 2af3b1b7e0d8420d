#pragma once
// What one operation shows in the operations list of a tab (a category's, an account's or a
// holding's): its amount in the tab's own terms (the account's or the holding's currency,
// signs from its point of view), the commission that comes off it, the rate into the main
// currency, and how it counts in its period's total. A pure decision: the binder resolves
// the rows and writes the values.

#include "core/sxCommonTypes.h"
#include "money/sxMoneyOperationInfo.h"

#include <QUuid>

// What the binder resolved for the operation.
struct TsxTabOperationContext
{
  QUuid FilterID;            // the tab's category, account or holding
  bool HasAccount = false;   // the account's row exists
  QUuid AccountCurrencyID;
  bool HasHolding = false;   // the holding's row exists
  QUuid HoldingCurrencyID;
  QUuid MainCurrencyID;
  bool Loan = false;
  // How the operation's category counts (vaSubstract under Expenses, vaAdd under Incomes,
  // vaNone elsewhere and without a category).
  TsxValueAggregation CategoryKind = TsxValueAggregation::vaNone;
};

struct TsxTabOperationAmounts
{
  double Amount = 0;     // a
  double Commission = 0; // c: shown is a - c
  double Rate = 0;       // into the main currency
  TsxValueAggregation Kind = TsxValueAggregation::vaNone;

  double Shown() const { return Amount - Commission; }
  double ShownMainCurrency() const { return (Amount - Commission) * Rate; }

  static TsxTabOperationAmounts Of(const TsxMoneyOperationInfo& AInfo, const TsxTabOperationContext& AContext);
};
