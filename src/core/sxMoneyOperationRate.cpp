/*
 * Works out an operation's rate into the main currency, deriving one from its two amounts when
 * none is stored.
 */
#include "core/sxMoneyOperationRate.h"

#include <cmath>

double sxMainCurrencyRate(const TsxMoneyOperationInfo& AInfo, const QUuid& AMainCurrencyID)
{
  if (AInfo.CurrencyRate > 0)
    return AInfo.CurrencyRate;
  if (AInfo.CurrencyID.isNull() || AInfo.CurrencyID == AMainCurrencyID)
    return 1;
  if (AInfo.CurrencySum == 0)
    return 0;
  const double rate = AInfo.Sum / AInfo.CurrencySum;
  // A negative, infinite or not-a-number quotient reads as 0, the same as no rate.
  return rate > 0 && std::isfinite(rate) ? rate : 0;
}
