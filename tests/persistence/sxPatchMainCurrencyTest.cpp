// One operation converted to a new main currency: the rules in their order, the rounding of
// rates to 10 decimals and of amounts to 2 (halves to even), and what stays untouched.

#include "core/sxCommonTypes.h"
#include "persistence/sxPatchMainCurrency.h"

#include <gtest/gtest.h>

namespace {

const QUuid Usd = QUuid::createUuid();
const QUuid Eur = QUuid::createUuid();
const QUuid Rub = QUuid::createUuid();

TsxMoneyOperationInfo Op(const QUuid& ACurrency, double ACurrencySum, double ARate, double ASum)
{
  TsxMoneyOperationInfo info;
  info.CurrencyID = ACurrency;
  info.CurrencySum = ACurrencySum;
  info.CurrencyRate = ARate;
  info.Sum = ASum;
  return info;
}

} // namespace

TEST(MainCurrencyConversion, RulesInOrderWithHalfToEvenRounding)
{
  struct Case
  {
    const char* name;
    TsxMoneyOperationInfo before;
    double rate;
    QUuid account; // null: no account row
    QUuid holding;
    bool changed;
    double currencyRate;
    double sum;
  };
  TsxMoneyOperationInfo onUsdAccount = Op(Eur, 100, 90, 9000);
  onUsdAccount.AccSum = 110;
  onUsdAccount.AccRate = 1.1;
  TsxMoneyOperationInfo onUsdHolding = Op(Eur, 100, 90, 9000);
  onUsdHolding.TransferSum = 108;
  TsxMoneyOperationInfo noCurrency = Op(QUuid(), 100, 90, 9000);
  const Case cases[] = {
    {"third currency by the rate", Op(Eur, 100, 90, 9000), 0.0125, {}, {}, true, 1.125, 112.5},
    {"already the new main currency", Op(Usd, 50, 70, 3500), 0.0125, {}, {}, true, 1, 50},
    {"account in the new currency", onUsdAccount, 0.0125, Usd, Rub, true, 1.1, 110},
    {"holding in the new currency, its rate from the amounts", onUsdHolding, 0.0125, Rub, Usd, true, 1.08, 108},
    {"no amount in a third currency", Op(Eur, 100, 90, 0), 0.0125, {}, {}, false, 90, 0},
    {"no currency", noCurrency, 0.0125, {}, {}, false, 90, 9000},
    {"halves: 6.25 hundredths go down", Op(Eur, 0.125, 1, 0.125), 0.5, {}, {}, true, 0.5, 0.06},
    {"halves: 18.75 hundredths go up", Op(Eur, 0.375, 1, 0.375), 0.5, {}, {}, true, 0.5, 0.19},
    {"rate to ten decimals", Op(Eur, 1000, 0.123456789012345, 123.46), 0.5, {}, {}, true, 0.0617283945, 61.73},
    {"no rate: taken from the amounts", Op(Eur, 10, 0, 900), 0.5, {}, {}, true, 45, 450},
    {"no amount of its own keeps the converted one", Op(Eur, 0, 0, 900), 0.5, {}, {}, true, 0, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info = c.before;
    info.InvestResult = 40;
    TsxMainCurrencyConversion conversion;
    conversion.NewMainCurrencyID = Usd;
    conversion.Rate = c.rate;
    conversion.HasAccount = !c.account.isNull();
    conversion.AccountCurrencyID = c.account;
    conversion.HasHolding = !c.holding.isNull();
    conversion.HoldingCurrencyID = c.holding;
    EXPECT_EQ(sxConvertOperationToMainCurrency(info, conversion), c.changed);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.currencyRate);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.InvestResult, c.changed ? 40 * c.rate : 40);
  }
}
