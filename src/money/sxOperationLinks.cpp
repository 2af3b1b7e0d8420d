/*
 * Works out, for one money operation, every grid cell its values feed. Each link names a grid, a
 * row there, a column of that row, the operations-grid column the value comes from, and how it
 * aggregates. Flags first reduces the operation and its context to booleans such as cheque, loan
 * and asset-like. TsxLinkCollector then runs the category, account, holding and tag rules in that
 * order, each picking columns by the plan flag, the date's place against the shown range, and the
 * currencies. Add drops repeats, so a cell reached by two rules keeps the first link. The
 * remaining static methods compare records, name columns and print a link as text.
 */
#include "money/sxOperationLinks.h"

#include "core/sxConstants.h"

#include <optional>

namespace {

using Col = TsxMoneyOperationsColumn;
using LC = TsxLinkColumn;
using Row = TsxLinkRow;
using Place = TsxPortfolioPlace;
using Type = TsxMoneyOperationType;
using VA = TsxValueAggregation;

// What a portfolio link stands for; the column follows from the plan flag and the date.
enum class TsxPortfolioRole : std::uint8_t
{
  prBringIn,
  prBringInAmount,
  prBringOut,
  prBringOutAmount,
  prInterest,
  prInterestSum,
  prFee,
  prCapitalized,
  prStatedResult,
  prRests // P: the position at the end of the date's period
};
using Role = TsxPortfolioRole;

// Chooses one of six columns by where the date falls and by the plan flag: dpBefore with a plan
// gives ABeforePlan.
LC Pick(TsxDatePlace APlace, bool AIsPlan, LC AFact, LC APlan, LC ABefore, LC ABeforePlan, LC AAfter, LC AAfterPlan)
{
  switch (APlace) {
  case TsxDatePlace::dpBefore: return AIsPlan ? ABeforePlan : ABefore;
  case TsxDatePlace::dpAfter: return AIsPlan ? AAfterPlan : AAfter;
  case TsxDatePlace::dpInside: break;
  }
  // dpInside, and any place not listed, take the in-range pair, AFact or APlan.
  return AIsPlan ? APlan : AFact;
}

// The portfolio column of a role; none where the portfolio keeps no such column (the interest
// in money outside the shown range, a stated result of a plan).
std::optional<LC> PortfolioColumnOf(Role ARole, bool AIsPlan, TsxDatePlace APlace)
{
  const bool inside = APlace == TsxDatePlace::dpInside;
  switch (ARole) {
  case Role::prBringIn:
    return Pick(APlace, AIsPlan, LC::lcBringIn, LC::lcBringInPlan, LC::lcIncoming_BringIn, LC::lcIncoming_BringInPlan,
                LC::lcFollowing_BringIn, LC::lcFollowing_BringInPlan);
  case Role::prBringInAmount:
    return Pick(APlace, AIsPlan, LC::lcBringInAmount, LC::lcBringInAmountPlan, LC::lcIncoming_BringInAmount,
                LC::lcIncoming_BringInAmountPlan, LC::lcFollowing_BringInAmount, LC::lcFollowing_BringInAmountPlan);
  case Role::prBringOut:
    return Pick(APlace, AIsPlan, LC::lcBringOut, LC::lcBringOutPlan, LC::lcIncoming_BringOut,
                LC::lcIncoming_BringOutPlan, LC::lcFollowing_BringOut, LC::lcFollowing_BringOutPlan);
  case Role::prBringOutAmount:
    return Pick(APlace, AIsPlan, LC::lcBringOutAmount, LC::lcBringOutAmountPlan, LC::lcIncoming_BringOutAmount,
                LC::lcIncoming_BringOutAmountPlan, LC::lcFollowing_BringOutAmount, LC::lcFollowing_BringOutAmountPlan);
  case Role::prInterest:
    return Pick(APlace, AIsPlan, LC::lcAccumulatedInterest, LC::lcAccumulatedInterestPlan, LC::lcIncoming_Interest,
                LC::lcIncoming_InterestPlan, LC::lcFollowing_Interest, LC::lcFollowing_InterestPlan);
  case Role::prInterestSum:
    // Before or after the range there is no interest-sum column, so this role makes no link there.
    if (!inside)
      return std::nullopt;
    return AIsPlan ? LC::lcAccumulatedInterestSumPlan : LC::lcAccumulatedInterestSum;
  case Role::prFee:
    return Pick(APlace, AIsPlan, LC::lcAccumulatedFee, LC::lcAccumulatedFeePlan, LC::lcIncoming_Fee,
                LC::lcIncoming_FeePlan, LC::lcFollowing_Fee, LC::lcFollowing_FeePlan);
  case Role::prCapitalized:
    return Pick(APlace, AIsPlan, LC::lcCapitalizedAmount, LC::lcCapitalizedAmountPlan, LC::lcIncoming_CapitalizedAmount,
                LC::lcIncoming_CapitalizedAmountPlan, LC::lcFollowing_CapitalizedAmount,
                LC::lcFollowing_CapitalizedAmountPlan);
  case Role::prStatedResult:
    // Realised results count in the stated profit, which sums Incoming_StatedResultSum but
    // no Following_ column: a result dated after the range is still a realised one.
    if (AIsPlan)
      return std::nullopt;
    // A fact result dated before or after the range goes to lcIncoming_StatedResultSum either way.
    return inside ? LC::lcStatedResultSum : LC::lcIncoming_StatedResultSum;
  case Role::prRests:
    return Pick(APlace, AIsPlan, LC::lcPeriodFact, LC::lcPeriodPlan, LC::lcIncoming_Rests, LC::lcIncoming_RestsPlan,
                LC::lcFollowing_Rests, LC::lcFollowing_RestsPlan);
  }
  // Reached only for a role value outside the enumerators.
  return std::nullopt;
}

bool IsCurrentPlace(Place APlace)
{
  return APlace == Place::ppCash || APlace == Place::ppAccountCurrent;
}

// Builds the list of one operation, rule by rule.
class TsxLinkCollector
{
public:
  // The flags and the other-holding-amount test are computed once here and read by every rule.
  TsxLinkCollector(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                   TsxOperationLinkList& AOut)
    : FInfo(AInfo),
      FContext(AContext),
      FOut(AOut),
      FFlags(TsxOperationLinks::Flags(AInfo, AContext)),
      FPlan(AInfo.IsPlan),
      FType(AInfo.OperationType),
      FOtherHoldingAmount(TsxOperationLinks::KeepsOtherHoldingAmount(AInfo, AContext.HoldingCurrencyID))
  {
    // FS, FAccS and FTrS pick the plan or the fact sum columns once, so no rule tests the plan
    // flag again to name them.
    FS = FPlan ? Col::PlanSumms : Col::FactSumms;
    FAccS = FPlan ? Col::AccPlanSumms : Col::AccFactSumms;
    FTrS = FPlan ? Col::TransferPlanSums : Col::TransferFactSums;
  }

  void Run()
  {
    // The list is cleared first, so it ends up holding only this operation's links.
    FOut.clear();
    // An operation that is its own cheque feeds only tag rows; the account and holding rules also
    // need the binder to have resolved those rows.
    if (!FFlags.Cheque) {
      LinkCategory();
      if (FContext.Account)
        LinkAccount();
      if (FContext.Holding)
        LinkHolding();
    }
    LinkTags();
  }

private:
  // --- emitting ---

  void Add(TsxLinkRow ARow, TsxLinkColumn AColumn, Col ASource, VA AKind, int ATag = 0)
  {
    // Rows before lrInvestTagRow must resolve to a context row; IdentityOf gives null for
    // lrInvestTagRow and the tag rows after it, which go by row and tag index instead.
    const TsxLinkGrid grid = TsxOperationLinks::GridOf(ARow);
    const TsxLinkRowIdentity identity = TsxOperationLinks::IdentityOf(ARow, FContext);
    if (!identity && ARow < Row::lrInvestTagRow)
      return; // a row the binder did not resolve
    for (const TsxOperationLink& link : FOut) {
      if (link.Grid != grid || link.Column != AColumn || link.Source != ASource)
        continue;
      // Two links are one cell when row and tag match, or when their rows resolve to the same
      // context node, for instance two row roles bound to one node.
      const bool sameRow = (link.Row == ARow && link.Tag == ATag) ||
                           (identity && TsxOperationLinks::IdentityOf(link.Row, FContext) == identity);
      if (sameRow)
        return; // registered already: the first registration stays
    }
    TsxOperationLink link;
    link.Grid = grid;
    link.Row = ARow;
    link.Column = AColumn;
    link.Kind = AKind;
    link.Tag = static_cast<std::uint16_t>(ATag);
    link.Source = ASource;
    FOut.push_back(link);
  }

  // M(row): the money-control node of the date's period, in the plan or the fact column.
  void Money(TsxLinkRow ARow, Col ASource, VA AKind, int ATag = 0) { MoneyIn(ARow, FPlan, ASource, AKind, ATag); }
  void MoneyIn(TsxLinkRow ARow, bool AIsPlan, Col ASource, VA AKind, int ATag = 0)
  {
    // A money date inside the range feeds the period column; a date before or after it feeds the
    // incoming totals.
    const bool inside = FContext.MoneyDatePlace == TsxDatePlace::dpInside;
    const LC column = inside ? (AIsPlan ? LC::lcPeriodPlan : LC::lcPeriodFact)
                             : (AIsPlan ? LC::lcIncomingTotalsPlan : LC::lcIncomingTotals);
    Add(ARow, column, ASource, AKind, ATag);
  }

  void Portfolio(TsxLinkRow ARow, Role ARole, Col ASource, VA AKind)
  {
    // A role that has no column for this plan flag and date place adds nothing.
    if (std::optional<LC> column = PortfolioColumnOf(ARole, FPlan, FContext.PortfolioDatePlace))
      Add(ARow, *column, ASource, AKind);
  }

  // --- commission rules ---

  // Cash accounts and loans: the commission leaves with the money.
  void C1(TsxLinkRow ARow)
  {
    // The commission's column follows the row's currency (CommissionNode); here it raises what
    // left and lowers the balance.
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::prBringOutAmount, node, VA::vaAdd);
    Portfolio(ARow, Role::prBringOut, node, VA::vaAdd);
    Portfolio(ARow, Role::prRests, node, VA::vaSubstract);
  }
  // The commission comes off what was brought in.
  void C2(TsxLinkRow ARow)
  {
    // Here the commission lowers what was brought in and lowers the balance.
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::prBringInAmount, node, VA::vaSubstract);
    Portfolio(ARow, Role::prBringIn, node, VA::vaSubstract);
    Portfolio(ARow, Role::prRests, node, VA::vaSubstract);
  }
  // A fee, and the capital it takes.
  void C3(TsxLinkRow ARow, bool AFee, bool ACapital)
  {
    // AFee adds to the fee column; ACapital takes the same amount off the capitalised amount and
    // the balance.
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    if (AFee)
      Portfolio(ARow, Role::prFee, node, VA::vaAdd);
    if (ACapital) {
      Portfolio(ARow, Role::prCapitalized, node, VA::vaSubstract);
      Portfolio(ARow, Role::prRests, node, VA::vaSubstract);
    }
  }
  // Loan repayments: a fee, and with an included commission the debt it adds.
  void C4(TsxLinkRow ARow, bool AIncluded)
  {
    // The fee always counts; an included commission also raises the capitalised debt and the
    // balance.
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::prFee, node, VA::vaAdd);
    if (AIncluded) {
      Portfolio(ARow, Role::prCapitalized, node, VA::vaAdd);
      Portfolio(ARow, Role::prRests, node, VA::vaAdd);
    }
  }

  // --- the rows ---

  void LinkCategory()
  {
    // A deposit that forces income still counts its capitalised interest here.
    if (FFlags.OnCapitalization && !FFlags.ForceIncome)
      return; // interest kept in the holding is no income of the budget
    Money(Row::lrCategory, FS, VA::vaAdd);
  }

  void LinkAccount()
  {
    const bool loan = FFlags.Loan;
    const TsxCommissCalcType commission = FInfo.CommissCalcType;
    const bool accountIsCash = FContext.AccountPlace == Place::ppCash;
    VA k;
    enum
    {
      None,
      DecPosLoan,
      DecPosIncluded,
      OtherAdditional
    } commissionRule = None;
    // Incomes without the loan flag, and expenses or position increases with it, are brought into
    // the account; k, the sign of the balance link, is then vaAdd.
    if ((FType == Type::mtpIncomes && !loan) || (FType == Type::mtpExpenses && loan) ||
        (FType == Type::mtpPortfolioIncPos && loan)) {
      Portfolio(Row::lrAccount, Role::prBringIn, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::prBringInAmount, FAccS, VA::vaAdd);
      k = VA::vaAdd;
    } else if (FType == Type::mtpExpenses) {
      Portfolio(Row::lrAccount, Role::prBringOut, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::prBringOutAmount, FAccS, VA::vaAdd);
      k = VA::vaSubstract;
    } else if (FType == Type::mtpPortfolioDecPos && loan) {
      Portfolio(Row::lrAccount, Role::prBringOut, FS, VA::vaSubstract);
      Portfolio(Row::lrAccount, Role::prBringOutAmount, FAccS, VA::vaSubstract);
      k = VA::vaAdd;
      commissionRule = DecPosLoan;
    } else if (FType == Type::mtpPortfolioDecPos) {
      Portfolio(Row::lrAccount, Role::prBringIn, FS, VA::vaSubstract);
      Portfolio(Row::lrAccount, Role::prBringInAmount, FAccS, VA::vaSubstract);
      k = VA::vaSubstract;
      if (commission == TsxCommissCalcType::cmtIncluded)
        commissionRule = DecPosIncluded;
    } else {
      // Any other type, position increases without the loan flag among them, is brought out of the
      // account.
      Portfolio(Row::lrAccount, Role::prBringOut, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::prBringOutAmount, FAccS, VA::vaAdd);
      k = VA::vaSubstract;
      if (commission == TsxCommissCalcType::cmtAdditional && !loan)
        commissionRule = OtherAdditional;
    }
    // The balance link uses the sign k chosen by the branch above, in the account's currency.
    Portfolio(Row::lrAccount, Role::prRests, FAccS, k);
    // The account's group category adds for loans and incomes and subtracts for everything else.
    Money(Row::lrAccountGroupCategory, FS, (loan || FType == Type::mtpIncomes) ? VA::vaAdd : VA::vaSubstract);

    // Commission links apply to a loan repayment with any commission, to an additional commission
    // on other non-loan types, and to an included one on a non-loan position decrease.
    switch (commissionRule) {
    case DecPosLoan:
      if (commission == TsxCommissCalcType::cmtNone)
        break;
      Money(Row::lrExpensesLoans, Col::CommissSums, VA::vaAdd);
      if (FContext.Holding)
        C4(Row::lrHolding, commission == TsxCommissCalcType::cmtIncluded);
      if (commission == TsxCommissCalcType::cmtAdditional)
        C1(Row::lrAccount);
      break;
    case OtherAdditional:
      Money(Row::lrExpensesAccounts, Col::CommissSums, VA::vaAdd);
      // A cash account loses the commission with the money; any other account books it as a fee
      // taken from its capital.
      if (accountIsCash)
        C1(Row::lrAccount);
      else
        C3(Row::lrAccount, true, true);
      break;
    case DecPosIncluded:
      Money(Row::lrExpensesAccounts, Col::CommissSums, VA::vaAdd);
      // With a cash account the holding bears the fee when there is one.
      if (accountIsCash && FContext.Holding)
        C3(Row::lrHolding, true, true);
      else
        C3(Row::lrAccount, true, true);
      break;
    case None: break;
    }

    // A loan repayment with a charge: the charge is interest paid on the loan.
    if (FType == Type::mtpPortfolioDecPos && loan && FContext.Holding && FInfo.ChargeCurrencySum != 0) {
      Money(Row::lrExpensesLoans, Col::ChargeSums, VA::vaAdd);
      // The charge's column follows the loan's currency against the operation's, main and account
      // currencies.
      const Col charge = TsxOperationLinks::LoanChargeNode(FInfo, FContext.HoldingCurrencyID, FContext.MainCurrencyID,
                                                           FContext.AccountCurrencyID);
      // The interest and the amount brought out go down by the charge and the balance goes up; the
      // main-currency charge lowers the money brought out and the interest sum.
      Portfolio(Row::lrHolding, Role::prInterest, charge, VA::vaSubstract);
      Portfolio(Row::lrHolding, Role::prBringOutAmount, charge, VA::vaSubstract);
      Portfolio(Row::lrHolding, Role::prRests, charge, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::prBringOut, Col::ChargeSums, VA::vaSubstract);
      Portfolio(Row::lrHolding, Role::prInterestSum, Col::ChargeSums, VA::vaSubstract);
    }
  }

  void LinkHolding()
  {
    const TsxOperationLinkContext& c = FContext;
    const bool loan = FFlags.Loan;
    // V, the holding's amount; HS, its money.
    const Col v = TsxOperationLinks::HoldingAmountNode(FInfo, c);
    // The holding's money is the transfer sum for an asset-like holding, for one in the main
    // currency, or for one keeping its own amount; otherwise it is the operation's currency sum.
    const Col hs =
      (FFlags.AssetLike || c.HoldingCurrencyID == c.MainCurrencyID || FOtherHoldingAmount) ? FTrS : Col::CurrencySums;
    // What an asset earned and cost counts in the main currency, as its current value does:
    // kept in another currency, its own amount is not the figure.
    const Col paid = FFlags.AssetLike && c.HoldingCurrencyID != c.MainCurrencyID ? FS : hs;
    // The "сумма" columns count in the main currency: a holding in another one takes the
    // operation's amount in the main currency, not its own.
    const bool foreign = !c.HoldingCurrencyID.isNull() && c.HoldingCurrencyID != c.MainCurrencyID;
    const Col hsum = foreign ? FS : FTrS;

    // A current holding whose category sits under movement also counts the amount in the category
    // and in its balance; a loan subtracts it from the category.
    if (FFlags.Current && c.CategoryUnderMovement) {
      Money(Row::lrCategory, FS, loan ? VA::vaSubstract : VA::vaAdd);
      Portfolio(Row::lrHolding, Role::prRests, Col::CurrencySums, VA::vaAdd);
    }
    // Investment results are fact-only and go to the fact period or incoming totals column.
    if (c.InvestResultCategory && !FPlan && !FFlags.ForceIncome)
      MoneyIn(Row::lrInvestResultCategory, false, Col::InvestResults, VA::vaAdd);

    const TsxCommissCalcType commission = FInfo.CommissCalcType;
    switch (FType) {
    case Type::mtpIncomes:
      // An income adds to the holding's interest and interest sum; as a fact it becomes
      // capitalised balance on a pseudo account, or a stated result otherwise.
      Portfolio(Row::lrHolding, Role::prInterest, paid, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::prInterestSum, hsum, VA::vaAdd);
      if (FPlan) {
        // A planned income on a pseudo account raises the planned balance in the operation's
        // currency.
        if (FFlags.PseudoAccount)
          Portfolio(Row::lrHolding, Role::prRests, Col::CurrencySums, VA::vaAdd);
      } else {
        if (FFlags.AssetLike)
          LinkInvestTagRow();
        if (FFlags.PseudoAccount) {
          Portfolio(Row::lrHolding, Role::prCapitalized, hs, VA::vaAdd);
          Portfolio(Row::lrHolding, Role::prRests, hs, VA::vaAdd);
        } else {
          Portfolio(Row::lrHolding, Role::prStatedResult, hsum, VA::vaAdd);
        }
      }
      break;
    case Type::mtpExpenses:
      Portfolio(Row::lrHolding, Role::prFee, paid, VA::vaAdd);
      if (FPlan) {
        if (FFlags.PseudoAccount)
          Portfolio(Row::lrHolding, Role::prRests, Col::CurrencySums, VA::vaSubstract);
      } else {
        if (FFlags.AssetLike)
          LinkInvestTagRow();
        if (FFlags.PseudoAccount) {
          // Paid out of the holding itself: its balance goes down by it from the fee's day on,
          // as its current amount does.
          Portfolio(Row::lrHolding, Role::prCapitalized, hs, VA::vaSubstract);
          Portfolio(Row::lrHolding, Role::prRests, hs, VA::vaSubstract);
        } else
          Portfolio(Row::lrHolding, Role::prStatedResult, Col::FactSumms, VA::vaSubstract);
      }
      break;
    case Type::mtpPortfolioDecPos:
      if (loan && FInfo.ChargeCurrencySum == 0 && c.SameDayBringIn) {
        // Paid back the day it was taken: the money counts as not brought in at all.
        Portfolio(Row::lrHolding, Role::prBringIn, hsum, VA::vaAdd);
        Portfolio(Row::lrHolding, Role::prBringInAmount, v, VA::vaAdd);
        // The bring-out cells are still linked, with vaNone.
        Portfolio(Row::lrHolding, Role::prBringOut, hsum, VA::vaNone);
        Portfolio(Row::lrHolding, Role::prBringOutAmount, v, VA::vaNone);
      } else {
        Portfolio(Row::lrHolding, Role::prBringOut, hsum, VA::vaSubstract);
        Portfolio(Row::lrHolding, Role::prBringOutAmount, v, VA::vaSubstract);
      }
      // The holding's balance is linked with vaAdd whichever branch ran.
      Portfolio(Row::lrHolding, Role::prRests, v, VA::vaAdd);
      // An additional commission counts as an account expense for a current holding and as a loan
      // expense for a loan holding. A cash holding loses it with the money, a loan holding gets no
      // portfolio link, and other holdings book it as a fee taken from capital.
      if (commission == TsxCommissCalcType::cmtAdditional) {
        const bool holdingIsLoan = c.HoldingPlace == Place::ppLoan;
        if (FFlags.Current)
          Money(Row::lrExpensesAccounts, Col::CommissSums, VA::vaAdd);
        else if (holdingIsLoan)
          Money(Row::lrExpensesLoans, Col::CommissSums, VA::vaAdd);
        if (c.HoldingPlace == Place::ppCash)
          C1(Row::lrHolding);
        else if (!holdingIsLoan)
          C3(Row::lrHolding, true, true);
      }
      break;
    // Position increases, and any other type, bring the amount into the holding.
    default:
      Portfolio(Row::lrHolding, Role::prBringIn, hsum, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::prBringInAmount, v, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::prRests, v, VA::vaAdd);
      // An included commission is an account expense. A cash holding takes it off what was brought
      // in, with the fee on the account when there is one; other holdings book it as a fee taken
      // from capital.
      if (commission == TsxCommissCalcType::cmtIncluded) {
        Money(Row::lrExpensesAccounts, Col::CommissSums, VA::vaAdd);
        if (c.HoldingPlace == Place::ppCash) {
          C2(Row::lrHolding);
          if (c.Account)
            C3(Row::lrAccount, true, false);
        } else {
          C3(Row::lrHolding, true, true);
        }
      }
      break;
    }
  }

  // A fact income or expense of an asset: also shown under its category group, per asset.
  void LinkInvestTagRow()
  {
    if (!FContext.InvestTagRowAllowed)
      return;
    const bool counts = FType == Type::mtpIncomes || FType == Type::mtpExpenses;
    Money(Row::lrInvestTagRow, FS, counts ? VA::vaAdd : VA::vaNone);
  }

  void LinkTags()
  {
    // TagCount is the number of the operation's tags; zero or less makes no link.
    if (FContext.TagCount <= 0)
      return;
    // Only incomes and expenses outside a cheque add to tag sums; other types are still linked,
    // with vaNone.
    const bool counts = (FType == Type::mtpIncomes || FType == Type::mtpExpenses) && !FFlags.Cheque;
    const VA kind = counts ? VA::vaAdd : VA::vaNone;
    const std::optional<TsxLinkRow> counter = TsxOperationLinks::TagCounterRow(FType, FFlags);
    // Each tag index gets its own link in the tags grid's counter row and, when allowed, in the
    // money control's tag row; Add matches these rows by index, not by identity.
    for (int tag = 0; tag < FContext.TagCount; ++tag) {
      if (counter)
        Add(*counter, LC::lcOpsTotals, Col::FactSumms, kind, tag);
      if (FContext.CategoryTagRowsAllowed)
        Money(Row::lrMoneyControlTagRow, FS, kind, tag);
    }
  }

  const TsxMoneyOperationInfo& FInfo;
  const TsxOperationLinkContext& FContext;
  TsxOperationLinkList& FOut;
  const TsxOperationFlags FFlags;
  const bool FPlan;
  const Type FType;
  const bool FOtherHoldingAmount;
  // S, AccS and TrS: the amount, in the account's and in the holding's currency, of the plan
  // flag's kind
  Col FS;
  Col FAccS;
  Col FTrS;
};

} // namespace

// An explicit type wins; otherwise the category's top decides, and with a holding the sign does:
// Sum -5 or a negative quantity gives a position decrease, and 0 or above gives an increase.
TsxMoneyOperationType TsxOperationLinks::InferType(const TsxMoneyOperationInfo& AInfo, TsxCategoryTop ACategoryTop,
                                                   bool AHasHolding)
{
  if (AInfo.OperationType != Type::mtpUnknown)
    return AInfo.OperationType;
  if (ACategoryTop == TsxCategoryTop::ctIncomes)
    return Type::mtpIncomes;
  if (ACategoryTop == TsxCategoryTop::ctExpenses)
    return Type::mtpExpenses;
  if (AHasHolding)
    return (AInfo.Sum < 0 || AInfo.UnitQuantity < 0) ? Type::mtpPortfolioDecPos : Type::mtpPortfolioIncPos;
  return Type::mtpUnknown;
}

TsxOperationFlags TsxOperationLinks::Flags(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext)
{
  // Without a bound account or holding, its place counts as ppOther, so no loan, current or asset
  // flag comes from it.
  const Place account = AContext.Account ? AContext.AccountPlace : Place::ppOther;
  const Place holding = AContext.Holding ? AContext.HoldingPlace : Place::ppOther;
  const bool moved = AInfo.OperationType == Type::mtpPortfolioIncPos || AInfo.OperationType == Type::mtpPortfolioDecPos;
  TsxOperationFlags result;
  // A cheque is the operation whose ChequeID is its own ID; a null ChequeID never makes one.
  result.Cheque = !AInfo.ChequeID.isNull() && AInfo.ChequeID == AInfo.OperationID;
  // A cheque never counts as a loan; a position move also counts as one when its holding is a
  // loan.
  result.Loan = !result.Cheque && (account == Place::ppLoan || (moved && holding == Place::ppLoan));
  result.Current = IsCurrentPlace(holding);
  result.AssetLike = holding == Place::ppAsset || holding == Place::ppRealty;
  result.Invest = result.AssetLike || holding == Place::ppDeposit || holding == Place::ppInvestment;
  // Only a deposit can force income.
  result.ForceIncome = holding == Place::ppDeposit && AContext.HoldingForcesIncome;
  result.OnCapitalization = AInfo.AccountID == sxConstants::CapitalizationAccountID;
  result.PseudoAccount = IsPseudoAccount(AInfo.AccountID);
  return result;
}

bool TsxOperationLinks::SameRecord(const TsxMoneyOperationInfo& A, const TsxMoneyOperationInfo& B)
{
  // SameStoredRecord plus the category tags.
  return A.CategoryTags == B.CategoryTags && SameStoredRecord(A, B);
}

bool TsxOperationLinks::SameStoredRecord(const TsxMoneyOperationInfo& A, const TsxMoneyOperationInfo& B)
{
  return A.OperationID == B.OperationID && A.ChequeID == B.ChequeID && A.CategoryID == B.CategoryID &&
         A.PortfolioCategoryID == B.PortfolioCategoryID && A.CurrencyID == B.CurrencyID && A.AccountID == B.AccountID &&
         A.OperationType == B.OperationType && A.OperationDate == B.OperationDate &&
         A.ExternalIDInfo == B.ExternalIDInfo && A.Comment == B.Comment && A.TagList == B.TagList && A.Sum == B.Sum &&
         A.UnitQuantity == B.UnitQuantity && A.UnitPrice == B.UnitPrice && A.CurrencySum == B.CurrencySum &&
         A.CurrencyRate == B.CurrencyRate && A.AccSum == B.AccSum && A.AccRate == B.AccRate &&
         A.TransferSum == B.TransferSum && A.TransferRate == B.TransferRate && A.InvestResult == B.InvestResult &&
         A.CommissCurrencySum == B.CommissCurrencySum && A.CommissPercent == B.CommissPercent &&
         A.CommissCalcType == B.CommissCalcType && A.ChargeCurrencySum == B.ChargeCurrencySum &&
         A.InternalIndex == B.InternalIndex && A.IsPlan == B.IsPlan;
}

bool TsxOperationLinks::KeepsLinks(const TsxMoneyOperationInfo& AOld, const TsxMoneyOperationInfo& ANew)
{
  // Differences in AccSum and AccRate alone keep the links: the old record takes the new values
  // before the comparison, so old AccSum 100 against new 120, with all else equal, gives true.
  TsxMoneyOperationInfo old = AOld;
  old.AccSum = ANew.AccSum;
  old.AccRate = ANew.AccRate;
  return SameRecord(old, ANew);
}

bool TsxOperationLinks::IsPseudoAccount(const QUuid& AAccountID)
{
  // A null account counts as a pseudo account too.
  return AAccountID.isNull() || AAccountID == sxConstants::CapitalizationAccountID ||
         AAccountID == sxConstants::BudgetAccountID;
}

void TsxOperationLinks::Collect(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                                TsxOperationLinkList& AOut)
{
  TsxLinkCollector(AInfo, AContext, AOut).Run();
}

bool TsxOperationLinks::KeepsOtherHoldingAmount(const TsxMoneyOperationInfo& AInfo, const QUuid& AHoldingCurrencyID)
{
  // An older file keeps no amount for the holding: its own amount stands for it.
  return !AHoldingCurrencyID.isNull() && AHoldingCurrencyID == AInfo.CurrencyID && AInfo.TransferSum != 0 &&
         AInfo.TransferSum != AInfo.CurrencySum;
}

TsxMoneyOperationsColumn TsxOperationLinks::HoldingAmountNode(const TsxMoneyOperationInfo& AInfo,
                                                              const TsxOperationLinkContext& AContext)
{
  const Col transfer = AInfo.IsPlan ? Col::TransferPlanSums : Col::TransferFactSums;
  // A holding counted in units takes the quantity, before any currency test.
  if (AContext.HoldingCountsUnits)
    return Col::Quantities;
  // In the operation's currency the holding takes its own sum, unless a distinct transfer sum is
  // kept.
  if (AContext.HoldingCurrencyID == AInfo.CurrencyID)
    return KeepsOtherHoldingAmount(AInfo, AContext.HoldingCurrencyID) ? transfer : Col::CurrencySums;
  // Otherwise it takes the account's sum when the account shares the holding's currency, and the
  // transfer sum when it does not.
  if (AContext.Account && AContext.AccountCurrencyID == AContext.HoldingCurrencyID)
    return AInfo.IsPlan ? Col::AccPlanSumms : Col::AccFactSumms;
  return transfer;
}

TsxMoneyOperationsColumn TsxOperationLinks::CommissionNode(const TsxMoneyOperationInfo& AInfo,
                                                           const TsxOperationLinkContext& AContext, TsxLinkRow ARow)
{
  // The account row is judged by the account's currency, every other row by the holding's.
  const QUuid& currency = ARow == Row::lrAccount ? AContext.AccountCurrencyID : AContext.HoldingCurrencyID;
  // Example: a holding in the operation's currency takes CommissCurrencySums, unless it keeps a
  // distinct transfer sum; then it falls through to TransferCommissSums.
  if (currency == AInfo.CurrencyID &&
      !(ARow == Row::lrHolding && KeepsOtherHoldingAmount(AInfo, AContext.HoldingCurrencyID)))
    return Col::CommissCurrencySums;
  // For the account row this matches only when the account shares the holding's currency.
  if (currency == AContext.HoldingCurrencyID)
    return Col::TransferCommissSums;
  return Col::AccCommissSums;
}

TsxMoneyOperationsColumn TsxOperationLinks::LoanChargeNode(const TsxMoneyOperationInfo& AInfo,
                                                           const QUuid& ALoanCurrencyID, const QUuid& AMainCurrencyID,
                                                           const QUuid& AAccountCurrencyID)
{
  // The tests run in order: a kept transfer sum wins, then an unknown or matching currency takes
  // the charge's own sum.
  if (KeepsOtherHoldingAmount(AInfo, ALoanCurrencyID))
    return Col::TransferChargeSums;
  if (AInfo.CurrencyID.isNull() || ALoanCurrencyID.isNull() || ALoanCurrencyID == AInfo.CurrencyID)
    return Col::ChargeCurrencySums;
  // A loan in the main currency repaid in another keeps its debt in the main one.
  if (ALoanCurrencyID == AMainCurrencyID)
    return Col::ChargeSums;
  // A loan in the account's currency takes the account's charge sum.
  if (ALoanCurrencyID == AAccountCurrencyID)
    return Col::AccChargeSums;
  return Col::TransferChargeSums;
}

std::optional<TsxLinkRow> TsxOperationLinks::TagCounterRow(TsxMoneyOperationType AType, const TsxOperationFlags& AFlags)
{
  // The order matters: an income or expense goes to its own row even on a loan, and a loan goes to
  // Loans before the current and invest tests.
  if (AType == TsxMoneyOperationType::mtpIncomes)
    return TsxLinkRow::lrTagIncomes;
  if (AType == TsxMoneyOperationType::mtpExpenses)
    return TsxLinkRow::lrTagExpenses;
  if (AFlags.Loan)
    return TsxLinkRow::lrTagLoans;
  if (AFlags.Current)
    return TsxLinkRow::lrTagTransfers;
  if (AFlags.Invest)
    return TsxLinkRow::lrTagInvestments;
  // Other operations get no counter row; LinkTags then links only the category tag rows.
  return std::nullopt;
}

TsxOperationLinkList TsxOperationLinks::Links(const TsxMoneyOperationInfo& AInfo,
                                              const TsxOperationLinkContext& AContext)
{
  TsxOperationLinkList result;
  Collect(AInfo, AContext, result);
  return result;
}

TsxLinkGrid TsxOperationLinks::GridOf(TsxLinkRow ARow)
{
  // Account and holding rows are portfolio rows, the tag counter rows belong to the tags grid, and
  // every other row belongs to the money control.
  switch (ARow) {
  case Row::lrAccount:
  case Row::lrHolding: return TsxLinkGrid::lgPortfolio;
  case Row::lrTagIncomes:
  case Row::lrTagExpenses:
  case Row::lrTagLoans:
  case Row::lrTagTransfers:
  case Row::lrTagInvestments: return TsxLinkGrid::lgTagsControl;
  default: return TsxLinkGrid::lgMoneyControl;
  }
}

TsxLinkRowIdentity TsxOperationLinks::IdentityOf(TsxLinkRow ARow, const TsxOperationLinkContext& AContext)
{
  switch (ARow) {
  case Row::lrCategory: return AContext.Category;
  case Row::lrAccountGroupCategory: return AContext.AccountGroupCategory;
  case Row::lrAccount: return AContext.Account;
  case Row::lrHolding: return AContext.Holding;
  case Row::lrExpensesAccounts: return AContext.ExpensesAccounts;
  case Row::lrExpensesLoans: return AContext.ExpensesLoans;
  case Row::lrInvestResultCategory: return AContext.InvestResultCategory;
  // Rows told apart by tag index have no context identity.
  default: return nullptr;
  }
}

TsxOperationLinks::ColGetter TsxOperationLinks::PortfolioColumn(TsxLinkColumn AColumn)
{
  switch (AColumn) {
// The portfolio-column list expands into one case per column, returning the member pointer of that
// name; the period, totals and ops columns give null.
#define SX_OPERATION_LINK_GETTER(Name)                                                                                 \
  case LC::lc##Name: return &TsxPortfolioControlGridColumns::Name;
    SX_OPERATION_LINK_PORTFOLIO_COLUMNS(SX_OPERATION_LINK_GETTER)
#undef SX_OPERATION_LINK_GETTER
  default: return nullptr;
  }
}

const char* TsxOperationLinks::ColumnCode(TsxLinkColumn AColumn)
{
  switch (AColumn) {
  case LC::lcPeriodPlan: return "PeriodPlan";
  case LC::lcPeriodFact: return "PeriodFact";
  case LC::lcIncomingTotalsPlan: return "IncomingTotalsPlan";
  case LC::lcIncomingTotals: return "IncomingTotals";
  case LC::lcOpsTotals: return "OpsTotals";
// The same list gives each portfolio column its own name as its code.
#define SX_OPERATION_LINK_CODE(Name)                                                                                   \
  case LC::lc##Name: return #Name;
    SX_OPERATION_LINK_PORTFOLIO_COLUMNS(SX_OPERATION_LINK_CODE)
#undef SX_OPERATION_LINK_CODE
  }
  // Reached for a value that is in neither the cases nor the list.
  return "?";
}

std::string TsxOperationLinks::ToString(const TsxOperationLink& ALink)
{
  // Indexed by the row's enum value, so the entries must follow the order of TsxLinkRow.
  static const char* const rows[] = {"K",
                                     "G",
                                     "A",
                                     "H",
                                     "Expenses.Accounts",
                                     "Expenses.Loans",
                                     "InvestResultCategory",
                                     "InvestTagRow",
                                     "MoneyControlTagRow",
                                     "Tag.Incomes",
                                     "Tag.Expenses",
                                     "Tag.Loans",
                                     "Tag.Transfers",
                                     "Tag.Investments"};
  // Indexed by the aggregation kind's value in the same way.
  static const char* const kinds[] = {"count", "+", "-", "*"};
  std::string result = rows[static_cast<int>(ALink.Row)];
  // Rows from lrMoneyControlTagRow on carry a tag index, so the first tag on the incomes counter
  // prints as "Tag.Incomes#0.OpsTotals", followed by the source and the kind.
  if (ALink.Row >= Row::lrMoneyControlTagRow)
    result += "#" + std::to_string(ALink.Tag);
  result += std::string(".") + ColumnCode(ALink.Column) + " <- " +
            TsxMoneyOperationsGridColumns::ColumnCode(static_cast<int>(ALink.Source)).toStdString() + " (" +
            kinds[static_cast<int>(ALink.Kind)] + ")";
  return result;
}
