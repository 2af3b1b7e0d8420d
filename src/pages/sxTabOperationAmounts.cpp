/*
 * Works out what one money operation shows in a tab's operations list: its amount, the commission
 * taken off it, its rate into the main currency, and how it counts in its period's total. Of finds
 * the tab by testing the context's FilterID against the operation's account, then its holding
 * category; otherwise the tab is a category's and the amount is CurrencySum. Where the row keeps
 * another currency, InForeignRow picks the amount and rate. The operation type, the commission
 * calculation and the loan flag then set the signs and the commission, and a rate still zero at
 * the end becomes the main-currency rate.
 */
#include "pages/sxTabOperationAmounts.h"

#include "core/sxMoneyOperationRate.h"

namespace {

using Type = TsxMoneyOperationType;
using CMT = TsxCommissCalcType;
using VA = TsxValueAggregation;

// The amount in a row's currency and its rate into the main currency, where the row (an
// account or a holding) keeps another currency than the operation's.
void InForeignRow(const TsxMoneyOperationInfo& AInfo, double AMainRate, bool AMainCurrency, double AOwnSum,
                  double& AAmount, double& ARate)
{
  // A row kept in the main currency needs no conversion: its own sum (AccSum or Sum) is already in
  // main terms, so the rate is 1.
  if (AMainCurrency) {
    AAmount = AOwnSum;
    ARate = 1;
  } else if (AInfo.TransferRate != 0) {
    AAmount = AInfo.TransferSum;
    ARate = AMainRate / AInfo.TransferRate;
  } else {
    // With no transfer rate the operation's currency sum is shown and ARate stays 0, so the last
    // step of Of gives it the main-currency rate.
    AAmount = AInfo.CurrencySum;
  }
}

} // namespace

TsxTabOperationAmounts TsxTabOperationAmounts::Of(const TsxMoneyOperationInfo& AInfo,
                                                  const TsxTabOperationContext& AContext)
{
  TsxTabOperationAmounts r;
  const Type type = AInfo.OperationType;
  const bool moves = type == Type::mtpPortfolioIncPos || type == Type::mtpPortfolioDecPos;
  // Opening or closing a position always counts as added, whatever the category says; the expense
  // cases below force vaAdd as well.
  r.Kind = moves ? VA::vaAdd : AContext.CategoryKind;
  const bool loan = AContext.Loan;
  const CMT commission = AInfo.CommissCalcType;
  // A record kept without a rate counts in the main currency as the grid's figures count it.
  const double mainRate = sxMainCurrencyRate(AInfo, AContext.MainCurrencyID);

  if (!AContext.FilterID.isNull() && AInfo.AccountID == AContext.FilterID) {
    // The account's tab.
    if (AContext.HasAccount && AContext.AccountCurrencyID != AInfo.CurrencyID)
      InForeignRow(AInfo, mainRate, AContext.AccountCurrencyID == AContext.MainCurrencyID, AInfo.AccSum, r.Amount,
                   r.Rate);
    else {
      r.Amount = AInfo.AccSum;
      if (AInfo.AccRate != 0)
        r.Rate = mainRate / AInfo.AccRate;
    }
    if (AContext.HasAccount) {
      // The commission is kept in the operation's currency and AccRate brings it into the
      // account's currency; with AccRate 0 it comes out as 0.
      const double commissionHere = AInfo.CommissCurrencySum * AInfo.AccRate;
      if (type == Type::mtpExpenses) {
        r.Amount = -AInfo.AccSum;
        r.Kind = VA::vaAdd;
      } else if (type == Type::mtpPortfolioDecPos) {
        if (!loan)
          r.Amount = -AInfo.AccSum;
        if ((commission == CMT::cmtIncluded && !loan) || (commission == CMT::cmtAdditional && loan))
          r.Commission = commissionHere;
      } else if (type == Type::mtpPortfolioIncPos) {
        if (!loan)
          r.Amount = -AInfo.AccSum;
        if (commission == CMT::cmtAdditional || (commission == CMT::cmtIncluded && loan))
          r.Commission = commissionHere;
      }
    }
  } else if (!AContext.FilterID.isNull() && AInfo.PortfolioCategoryID == AContext.FilterID) {
    // The holding's tab.
    if (AContext.HasHolding && AContext.HoldingCurrencyID != AInfo.CurrencyID)
      InForeignRow(AInfo, mainRate, AContext.HoldingCurrencyID == AContext.MainCurrencyID, AInfo.Sum, r.Amount, r.Rate);
    else {
      r.Amount = AInfo.TransferSum;
      if (AInfo.TransferRate != 0)
        r.Rate = mainRate / AInfo.TransferRate;
    }
    if (AContext.HasHolding) {
      if (type == Type::mtpExpenses) {
        r.Amount = -AInfo.AccSum;
        r.Kind = VA::vaAdd;
      } else if (type == Type::mtpPortfolioDecPos) {
        if (commission == CMT::cmtAdditional && !loan)
          r.Commission = AInfo.CommissCurrencySum;
        else if (commission == CMT::cmtIncluded && loan)
          r.Commission = -AInfo.CommissCurrencySum;
        // Example for a loan with an included commission of 5 and a charge of 2: Commission = -5 -
        // 2 = -7, so Shown() adds 7 to the amount.
        if (loan)
          r.Commission -= AInfo.ChargeCurrencySum;
      } else if (type == Type::mtpPortfolioIncPos) {
        if (commission == CMT::cmtIncluded || (commission == CMT::cmtAdditional && loan))
          r.Commission = AInfo.CommissCurrencySum;
      }
    }
  } else {
    r.Amount = AInfo.CurrencySum;
  }
  if (r.Rate == 0)
    r.Rate = mainRate;
  return r;
}
