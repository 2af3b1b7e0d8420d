#include "persistence/sxMainCurrencyRule.h"

#include "core/sxCommonTypes.h"
#include "core/sxFloatRoutines.h"
#include "persistence/sxXMLValues.h"

#include <cmath>

QUuid TsxMainCurrencyRule::RowCurrency(const QUuid& ARowCurrency, const QUuid& AOldMain, const QUuid& ANewMain,
                                       bool AKeptInMain) const
{
  // A metal's amounts are the main currency's, whichever it is.
  if (AKeptInMain)
    return ANewMain;
  // Relabelled, whatever was kept in the old main currency was kept in the new one all along:
  // no row stays behind, whatever its kind, its count in units or its neighbours.
  if (Relabels() && ARowCurrency == AOldMain)
    return ANewMain;
  return ARowCurrency;
}

std::optional<double> TsxMainCurrencyRule::CurrencyRate(TsxCurrencyRole ARole, double AOldRate,
                                                        double AOldRateOfNewMain) const
{
  const auto known = [](double A) { return std::isfinite(A) && A > 0; };
  switch (ARole) {
    case TsxCurrencyRole::crlNewMain:
      return 1.0;
    case TsxCurrencyRole::crlOldMain:
      // Converted, the old main currency is worth what the user typed. Relabelled, it is worth
      // what the new one was worth in it, turned round: a dollar at 80 makes the rouble 0,0125,
      // and "Да" back makes the dollar 80 again.
      if (!Relabels())
        return FRate;
      // A rate too small to turn round into one a file may hold is no rate to carry.
      if (known(AOldRateOfNewMain) && sxXMLValues::IsStorableNumber(1 / AOldRateOfNewMain))
        return 1 / AOldRateOfNewMain;
      return std::nullopt;
    case TsxCurrencyRole::crlThird:
      if (known(AOldRate))
        return AOldRate * FRate;
      return std::nullopt;
  }
  return std::nullopt;
}

bool TsxMainCurrencyRule::RelabelOperation(TsxMoneyOperationInfo& AInfo, const QUuid& AOldMain,
                                           const QUuid& ANewMain, const QUuid& AAccountCurrency,
                                           const QUuid& AHoldingCurrency) const
{
  // One naming no currency was in the old main one, as every amount of its file.
  const bool named = !AInfo.CurrencyID.isNull();
  if (AOldMain.isNull() || (named && AInfo.CurrencyID != AOldMain) || AOldMain == ANewMain)
    return false;
  // Paid by an account in the new main currency all along. One the account took nothing of has
  // nothing of it to count and is relabelled with the file, or it would stay in the old main
  // currency at the rate 1, one of it worth one of the new.
  const bool paidInNew = !ANewMain.isNull() && AAccountCurrency == ANewMain &&
                         !sxFloatRoutines::IsZeroFloat(AInfo.AccSum) && !sxFloatRoutines::IsZeroFloat(AInfo.Sum);
  // What the account paid is what the operation counts, in its own currency at the rate the
  // account paid. Naming none it would read as the new main currency from now on: it names the
  // old one.
  if (paidInNew && AHoldingCurrency != AOldMain) {
    if (named)
      return false;
    AInfo.CurrencyID = AOldMain;
    return true;
  }
  // Naming none, it means the main currency whichever it is, the new one now; but one relabelled
  // with its holding names it, or it would be read by the account that paid it.
  if (!named && !paidInNew)
    return false;
  AInfo.CurrencyID = ANewMain;
  return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

bool NoAmount(double A)
{
  return sxFloatRoutines::IsZeroFloat(A);
}

// The rate of the amount AAmount (in the new main currency) per unit of the operation's
// currency; AStoredRate when it is known.
double RateOfAmounts(double AStoredRate, double AAmount, double ACurrencySum)
{
  if (!NoAmount(AStoredRate) || NoAmount(ACurrencySum))
    return AStoredRate;
  return AAmount / ACurrencySum;
}

} // namespace

bool sxHoldingKeepsMainAmount(TsxMoneyOperationInfo& AInfo)
{
  if (NoAmount(AInfo.TransferSum) || (AInfo.TransferSum == AInfo.Sum && AInfo.TransferRate == AInfo.CurrencyRate))
    return false;
  AInfo.TransferSum = AInfo.Sum;
  AInfo.TransferRate = AInfo.CurrencyRate;
  return true;
}

bool sxCountInNewMainCurrency(TsxMoneyOperationInfo& AInfo, const QUuid& ANewMainCurrencyID)
{
  if (ANewMainCurrencyID.isNull() || AInfo.CurrencyID != ANewMainCurrencyID)
    return false;
  if (AInfo.CurrencyRate == 1 && AInfo.Sum == AInfo.CurrencySum)
    return false;
  AInfo.CurrencyRate = 1;
  AInfo.Sum = AInfo.CurrencySum;
  return true;
}

bool sxCountWhatTheAccountTook(TsxMoneyOperationInfo& AInfo)
{
  if (NoAmount(AInfo.Sum) || NoAmount(AInfo.AccSum))
    return false;
  const double rate = RateOfAmounts(AInfo.AccRate, AInfo.AccSum, AInfo.CurrencySum);
  if (AInfo.Sum == AInfo.AccSum && AInfo.CurrencyRate == rate)
    return false;
  AInfo.CurrencyRate = rate;
  AInfo.Sum = AInfo.AccSum;
  return true;
}

bool sxConvertOperationToMainCurrency(TsxMoneyOperationInfo& AInfo, const TsxMainCurrencyConversion& AConversion)
{
  if (AInfo.CurrencyID.isNull()) {
    if (AConversion.OldMainCurrencyID.isNull())
      return false;
    AInfo.CurrencyID = AConversion.OldMainCurrencyID;
    if (NoAmount(AInfo.CurrencySum)) {
      AInfo.CurrencySum = AInfo.Sum;
      AInfo.CurrencyRate = 1;
    }
  } else if (AInfo.CurrencyID == AConversion.OldMainCurrencyID && NoAmount(AInfo.CurrencySum) &&
             !NoAmount(AInfo.Sum) && !(AInfo.CurrencyRate > 0)) {
    // Kept in the old main currency without a rate or an amount of its own, it counted its
    // interest and commission there at the rate 1 (as one naming none): converted, it counts
    // them at the conversion's rate, not at none.
    AInfo.CurrencySum = AInfo.Sum;
    AInfo.CurrencyRate = 1;
  }
  const double rate = AConversion.Rate;
  const bool holdingFollowsMain = AInfo.TransferSum == AInfo.Sum && AInfo.TransferRate == AInfo.CurrencyRate;
  if (AInfo.CurrencyID == AConversion.NewMainCurrencyID)
    sxCountInNewMainCurrency(AInfo, AConversion.NewMainCurrencyID);
  else if (NoAmount(AInfo.Sum))
    return false;
  else if (AConversion.HasAccount && AConversion.AccountCurrencyID == AConversion.NewMainCurrencyID) {
    AInfo.CurrencyRate = RateOfAmounts(AInfo.AccRate, AInfo.AccSum, AInfo.CurrencySum);
    AInfo.Sum = AInfo.AccSum;
  } else if (AConversion.HasHolding && AConversion.HoldingCurrencyID == AConversion.NewMainCurrencyID) {
    AInfo.CurrencyRate = RateOfAmounts(AInfo.TransferRate, AInfo.TransferSum, AInfo.CurrencySum);
    AInfo.Sum = AInfo.TransferSum;
  } else {
    const double converted = AInfo.Sum * rate;
    AInfo.CurrencyRate = sxFloatRoutines::RoundTo(RateOfAmounts(AInfo.CurrencyRate, AInfo.Sum, AInfo.CurrencySum) * rate, 10);
    // Without an amount in its own currency the operation keeps its converted amount
    // instead of losing it to a product with zero.
    AInfo.Sum = NoAmount(AInfo.CurrencySum) ? sxFloatRoutines::RoundTo(converted, 2)
                                        : sxFloatRoutines::RoundTo(AInfo.CurrencySum * AInfo.CurrencyRate, 2);
  }
  if (NoAmount(AInfo.CurrencyRate) && !NoAmount(AInfo.CurrencySum))
    AInfo.CurrencyRate = AInfo.Sum / AInfo.CurrencySum;
  else if (NoAmount(AInfo.Sum) && !NoAmount(AInfo.CurrencySum)) {
    const double product = AInfo.CurrencySum * AInfo.CurrencyRate;
    const double rounded = sxFloatRoutines::RoundTo(product, 4);
    AInfo.Sum = NoAmount(rounded) ? product : rounded;
  }
  // A holding kept in the main currency (a metal) keeps its cost there. While the cost is what
  // the operation counts in the main currency it follows that amount; once a "Да" has left the
  // two apart (the cost keeping its number, the account side counting its own amount), the cost
  // is converted from its own kept number, never taken from what the account side counts.
  if (AConversion.HasHolding && AConversion.HoldingTakesNewMain) {
    if (holdingFollowsMain)
      sxHoldingKeepsMainAmount(AInfo);
    else if (!NoAmount(AInfo.TransferSum)) {
      AInfo.TransferSum = sxFloatRoutines::RoundTo(AInfo.TransferSum * rate, 2);
      AInfo.TransferRate = sxFloatRoutines::RoundTo(AInfo.TransferRate * rate, 10);
    }
  }
  AInfo.InvestResult *= rate;
  return true;
}

