#include "persistence/sxPatchMainCurrency.h"

#include "core/sxCommonTypes.h"
#include "core/sxFloatRoutines.h"

namespace {

bool Zero(double A)
{
  return sxFloatRoutines::IsZeroFloat(A);
}

// The rate of the amount AAmount (in the new main currency) per unit of the operation's
// currency; AStoredRate when it is known.
double RateOf(double AStoredRate, double AAmount, double ACurrencySum)
{
  if (!Zero(AStoredRate) || Zero(ACurrencySum))
    return AStoredRate;
  return AAmount / ACurrencySum;
}

} // namespace

bool sxConvertOperationToMainCurrency(TsxMoneyOperationInfo& AInfo, const TsxMainCurrencyConversion& AConversion)
{
  if (AInfo.CurrencyID.isNull())
    return false;
  const double rate = AConversion.Rate;
  if (AInfo.CurrencyID == AConversion.NewMainCurrencyID) {
    AInfo.CurrencyRate = 1;
    AInfo.Sum = AInfo.CurrencySum;
  } else if (Zero(AInfo.Sum))
    return false;
  else if (AConversion.HasAccount && AConversion.AccountCurrencyID == AConversion.NewMainCurrencyID) {
    AInfo.CurrencyRate = RateOf(AInfo.AccRate, AInfo.AccSum, AInfo.CurrencySum);
    AInfo.Sum = AInfo.AccSum;
  } else if (AConversion.HasHolding && AConversion.HoldingCurrencyID == AConversion.NewMainCurrencyID) {
    AInfo.CurrencyRate = RateOf(AInfo.TransferRate, AInfo.TransferSum, AInfo.CurrencySum);
    AInfo.Sum = AInfo.TransferSum;
  } else {
    const double converted = AInfo.Sum * rate;
    AInfo.CurrencyRate =
      sxFloatRoutines::RoundTo(RateOf(AInfo.CurrencyRate, AInfo.Sum, AInfo.CurrencySum) * rate, 10);
    // Without an amount in its own currency the operation keeps its converted amount
    // instead of losing it to a product with zero.
    AInfo.Sum = Zero(AInfo.CurrencySum) ? sxFloatRoutines::RoundTo(converted, 2)
                                        : sxFloatRoutines::RoundTo(AInfo.CurrencySum * AInfo.CurrencyRate, 2);
  }
  if (Zero(AInfo.CurrencyRate) && !Zero(AInfo.CurrencySum))
    AInfo.CurrencyRate = AInfo.Sum / AInfo.CurrencySum;
  else if (Zero(AInfo.Sum) && !Zero(AInfo.CurrencySum)) {
    const double product = AInfo.CurrencySum * AInfo.CurrencyRate;
    const double rounded = sxFloatRoutines::RoundTo(product, 4);
    AInfo.Sum = Zero(rounded) ? product : rounded;
  }
  AInfo.InvestResult *= rate;
  return true;
}
