/*
 * Turns one history operation into the full list of cells its amount nodes must be registered at.
 * Each call makes a TsxHistoryLinkCollector, which reads the operation's flags, plan mark, type
 * and date place once; Run then fills the output from scratch. Account and holding links go
 * through Portfolio, which turns a role into the Incoming_ or Following_ column (plan or fact) and
 * hands it to Add. Tag links go to Add directly or through Money. Add keeps the list free of a
 * second link to the same cell from the same source, so the first registration wins.
 */
#include "pages/sxHistoryOperationLinks.h"

#include <optional>

namespace {

using Col = TsxMoneyOperationsColumn;
using LC = TsxLinkColumn;
using Row = TsxLinkRow;
using Place = TsxPortfolioPlace;
using Type = TsxMoneyOperationType;
using VA = TsxValueAggregation;

// The portfolio figures a history operation can move; ColumnOf turns each one into a concrete link
// column for the plan flag and the date place.
enum class TsxHistoryRole : std::uint8_t
{
  hrBringIn,
  hrBringInAmount,
  hrBringOut,
  hrBringOutAmount,
  hrInterest,
  hrFee,
  hrCapitalized,
  hrStatedResult,
  hrRests
};
using Role = TsxHistoryRole;

// Chooses among four twin columns: ABefore picks the Incoming_ pair over the Following_ one, and
// APlan picks the plan member of the pair. Example: ABefore false and APlan true give AFolPlan.
LC Pick(bool ABefore, bool APlan, LC AIn, LC AInPlan, LC AFol, LC AFolPlan)
{
  if (ABefore)
    return APlan ? AInPlan : AIn;
  return APlan ? AFolPlan : AFol;
}

// Returns no column for a planned realised result, and for a role outside the switch; Portfolio
// then registers nothing for it.
std::optional<LC> ColumnOf(Role ARole, bool APlan, bool ABefore)
{
  switch (ARole) {
  case Role::hrBringIn:
    return Pick(ABefore, APlan, LC::lcIncoming_BringIn, LC::lcIncoming_BringInPlan, LC::lcFollowing_BringIn,
                LC::lcFollowing_BringInPlan);
  case Role::hrBringInAmount:
    return Pick(ABefore, APlan, LC::lcIncoming_BringInAmount, LC::lcIncoming_BringInAmountPlan,
                LC::lcFollowing_BringInAmount, LC::lcFollowing_BringInAmountPlan);
  case Role::hrBringOut:
    return Pick(ABefore, APlan, LC::lcIncoming_BringOut, LC::lcIncoming_BringOutPlan, LC::lcFollowing_BringOut,
                LC::lcFollowing_BringOutPlan);
  case Role::hrBringOutAmount:
    return Pick(ABefore, APlan, LC::lcIncoming_BringOutAmount, LC::lcIncoming_BringOutAmountPlan,
                LC::lcFollowing_BringOutAmount, LC::lcFollowing_BringOutAmountPlan);
  case Role::hrInterest:
    return Pick(ABefore, APlan, LC::lcIncoming_Interest, LC::lcIncoming_InterestPlan, LC::lcFollowing_Interest,
                LC::lcFollowing_InterestPlan);
  case Role::hrFee:
    return Pick(ABefore, APlan, LC::lcIncoming_Fee, LC::lcIncoming_FeePlan, LC::lcFollowing_Fee,
                LC::lcFollowing_FeePlan);
  case Role::hrCapitalized:
    return Pick(ABefore, APlan, LC::lcIncoming_CapitalizedAmount, LC::lcIncoming_CapitalizedAmountPlan,
                LC::lcFollowing_CapitalizedAmount, LC::lcFollowing_CapitalizedAmountPlan);
  case Role::hrStatedResult:
    // A realised result of any other year is a result already stated.
    if (APlan)
      return std::nullopt;
    // A fact result goes to the Incoming_ column even when the date lies after the range, since no
    // Following_ twin is used here.
    return LC::lcIncoming_StatedResultSum;
  case Role::hrRests:
    return Pick(ABefore, APlan, LC::lcIncoming_Rests, LC::lcIncoming_RestsPlan, LC::lcFollowing_Rests,
                LC::lcFollowing_RestsPlan);
  }
  return std::nullopt;
}

class TsxHistoryLinkCollector
{
public:
  // FS, FAccS and FTrS are the plan or fact variants of the operation's sum, account sum and
  // transfer sum sources. They are chosen once from IsPlan, so every link below draws from the
  // same side.
  TsxHistoryLinkCollector(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                          bool AAllYears, TsxOperationLinkList& AOut)
    : FInfo(AInfo),
      FContext(AContext),
      FOut(AOut),
      FFlags(TsxOperationLinks::Flags(AInfo, AContext)),
      FPlan(AInfo.IsPlan),
      FBefore(AContext.PortfolioDatePlace == TsxDatePlace::dpBefore),
      FAllYears(AAllYears),
      FType(AInfo.OperationType),
      FS(FPlan ? Col::PlanSumms : Col::FactSumms),
      FAccS(FPlan ? Col::AccPlanSumms : Col::AccFactSumms),
      FTrS(FPlan ? Col::TransferPlanSums : Col::TransferFactSums)
  {}

  // A cheque gets no account or holding links, only tag links. The account and the holding are
  // linked only when the context names them.
  void Run()
  {
    // The output is cleared because the result is the operation's whole list, not an addition to
    // an earlier one.
    FOut.clear();
    if (!FFlags.Cheque) {
      if (FContext.Account)
        LinkAccount();
      if (FContext.Holding)
        LinkHolding();
    }
    LinkTags();
  }

private:
  void Add(TsxLinkRow ARow, TsxLinkColumn AColumn, Col ASource, VA AKind, int ATag = 0)
  {
    const TsxLinkGrid grid = TsxOperationLinks::GridOf(ARow);
    const TsxLinkRowIdentity identity = TsxOperationLinks::IdentityOf(ARow, FContext);
    // A row before lrInvestTagRow whose identity the context cannot supply gets no link. From
    // lrInvestTagRow on, rows are kept even without an identity, since the tag is what tells them
    // apart.
    if (!identity && ARow < Row::lrInvestTagRow)
      return;
    // A link counts as a duplicate when grid, column and source match, and either the row and tag
    // are the same, or a different row enum resolves to the same row identity in this context.
    for (const TsxOperationLink& link : FOut) {
      if (link.Grid != grid || link.Column != AColumn || link.Source != ASource)
        continue;
      if ((link.Row == ARow && link.Tag == ATag) ||
          (identity && TsxOperationLinks::IdentityOf(link.Row, FContext) == identity))
        return; // the first registration of a pair stays
    }
    TsxOperationLink link;
    link.Grid = grid;
    link.Row = ARow;
    link.Column = AColumn;
    link.Kind = AKind;
    // The tag is stored in 16 bits; the tag values come from the loop over the context's TagCount.
    link.Tag = static_cast<std::uint16_t>(ATag);
    link.Source = ASource;
    FOut.push_back(link);
  }

  // Does nothing when ColumnOf gives no column, for example for a planned realised result.
  void Portfolio(TsxLinkRow ARow, Role ARole, Col ASource, VA AKind)
  {
    if (std::optional<LC> column = ColumnOf(ARole, FPlan, FBefore))
      Add(ARow, *column, ASource, AKind);
  }

  // A money-control row (the investment tag row, a tag row): its period column, or the
  // incoming totals for a date outside the shown periods.
  void Money(TsxLinkRow ARow, VA AKind, int ATag = 0)
  {
    // Only dpInside gets a period column (plan or fact). A date before or after the shown periods
    // counts in the incoming totals instead.
    const bool inside = FContext.MoneyDatePlace == TsxDatePlace::dpInside;
    Add(ARow, inside ? (FPlan ? LC::lcPeriodPlan : LC::lcPeriodFact) : (FPlan ? LC::lcIncomingTotalsPlan : LC::lcIncomingTotals),
        FS, AKind, ATag);
  }

  // Adds the commission node to the row's bring-out amount and bring-out, and subtracts it from
  // the row's rests.
  void C1(TsxLinkRow ARow)
  {
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::hrBringOutAmount, node, VA::vaAdd);
    Portfolio(ARow, Role::hrBringOut, node, VA::vaAdd);
    Portfolio(ARow, Role::hrRests, node, VA::vaSubstract);
  }
  // Subtracts the commission node from the row's bring-in amount, bring-in and rests.
  void C2(TsxLinkRow ARow)
  {
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::hrBringInAmount, node, VA::vaSubstract);
    Portfolio(ARow, Role::hrBringIn, node, VA::vaSubstract);
    Portfolio(ARow, Role::hrRests, node, VA::vaSubstract);
  }
  // Adds the commission to the fee when AFee is set. When ACapital is set, it also subtracts the
  // commission from the capitalised amount and the rests.
  void C3(TsxLinkRow ARow, bool AFee, bool ACapital)
  {
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    if (AFee)
      Portfolio(ARow, Role::hrFee, node, VA::vaAdd);
    if (ACapital) {
      Portfolio(ARow, Role::hrCapitalized, node, VA::vaSubstract);
      Portfolio(ARow, Role::hrRests, node, VA::vaSubstract);
    }
  }
  // Always adds the commission to the fee. With AIncluded it is also added to the capitalised
  // amount and the rests, the opposite sign of C3's capital part.
  void C4(TsxLinkRow ARow, bool AIncluded)
  {
    const Col node = TsxOperationLinks::CommissionNode(FInfo, FContext, ARow);
    Portfolio(ARow, Role::hrFee, node, VA::vaAdd);
    if (AIncluded) {
      Portfolio(ARow, Role::hrCapitalized, node, VA::vaAdd);
      Portfolio(ARow, Role::hrRests, node, VA::vaAdd);
    }
  }

  // Picks the account's bring-in or bring-out pair by operation type and loan flag, and sets k,
  // the sign the account's rests take; that sign is used only before the range. Example: an
  // expense on a loan takes the first branch (bring-in, k add), while an expense on any other
  // account takes the second (bring-out, k subtract).
  void LinkAccount()
  {
    const bool loan = FFlags.Loan;
    const TsxCommissCalcType commission = FInfo.CommissCalcType;
    VA k;
    // Money entering the account: an income not on a loan, or an expense or a position increase on
    // a loan.
    if ((FType == Type::mtpIncomes && !loan) || (FType == Type::mtpExpenses && loan) ||
        (FType == Type::mtpPortfolioIncPos && loan)) {
      Portfolio(Row::lrAccount, Role::hrBringIn, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::hrBringInAmount, FAccS, VA::vaAdd);
      k = VA::vaAdd;
    } else if (FType == Type::mtpExpenses) {
      Portfolio(Row::lrAccount, Role::hrBringOut, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::hrBringOutAmount, FAccS, VA::vaAdd);
      k = VA::vaSubstract;
    } else if (FType == Type::mtpPortfolioDecPos && loan) {
      Portfolio(Row::lrAccount, Role::hrBringOut, FS, VA::vaSubstract);
      Portfolio(Row::lrAccount, Role::hrBringOutAmount, FAccS, VA::vaSubstract);
      k = VA::vaAdd;
      // cmtNone adds nothing. With a holding, cmtIncluded gives C4 with the capital part and
      // cmtAdditional gives C4 without it; cmtAdditional also adds C1 on the account.
      if (commission != TsxCommissCalcType::cmtNone) {
        if (FContext.Holding)
          C4(Row::lrHolding, commission == TsxCommissCalcType::cmtIncluded);
        if (commission == TsxCommissCalcType::cmtAdditional)
          C1(Row::lrAccount);
      }
    } else if (FType == Type::mtpPortfolioDecPos) {
      Portfolio(Row::lrAccount, Role::hrBringIn, FS, VA::vaSubstract);
      Portfolio(Row::lrAccount, Role::hrBringInAmount, FAccS, VA::vaSubstract);
      k = VA::vaSubstract;
      // An included commission goes to the holding when the account is in cash and a holding
      // exists, and to the account otherwise; in both cases as fee and capital.
      if (commission == TsxCommissCalcType::cmtIncluded) {
        if (FContext.AccountPlace == Place::ppCash && FContext.Holding)
          C3(Row::lrHolding, true, true);
        else
          C3(Row::lrAccount, true, true);
      }
    } else {
      // Any other type, such as a position increase not on a loan, counts as a bring-out from the
      // account.
      Portfolio(Row::lrAccount, Role::hrBringOut, FS, VA::vaAdd);
      Portfolio(Row::lrAccount, Role::hrBringOutAmount, FAccS, VA::vaAdd);
      k = VA::vaSubstract;
      // An additional commission counts only when the account is not a loan. A cash account takes
      // it as a bring-out (C1); any other place takes it as fee and capital (C3).
      if (commission == TsxCommissCalcType::cmtAdditional && !loan) {
        if (FContext.AccountPlace == Place::ppCash)
          C1(Row::lrAccount);
        else
          C3(Row::lrAccount, true, true);
      }
    }
    // The account's position is carried into the range only by what came before it.
    if (FBefore)
      Portfolio(Row::lrAccount, Role::hrRests, FAccS, k);

    // Only a loan's position decrease with a non-zero charge sum and a holding in the context
    // moves the holding's interest, bring-out amount and rests by the charge.
    if (FType == Type::mtpPortfolioDecPos && loan && FContext.Holding && FInfo.ChargeCurrencySum != 0) {
      // The debt carried in or out is the loan's, in its currency, as in the shown years.
      const Col charge = TsxOperationLinks::LoanChargeNode(FInfo, FContext.HoldingCurrencyID, FContext.MainCurrencyID,
                                                           FContext.AccountCurrencyID);
      Portfolio(Row::lrHolding, Role::hrInterest, charge, VA::vaSubstract);
      Portfolio(Row::lrHolding, Role::hrBringOutAmount, charge, VA::vaSubstract);
      Portfolio(Row::lrHolding, Role::hrRests, charge, VA::vaAdd);
      // The holding's bring-out takes ChargeSums itself rather than the converted charge node
      // picked above.
      Portfolio(Row::lrHolding, Role::hrBringOut, Col::ChargeSums, VA::vaSubstract);
    }
  }

  // v is the holding's own amount node. For an asset-like holding in a foreign currency, paid
  // switches to the operation's sum FS; for any holding in a foreign currency, hsum switches to
  // FS.
  void LinkHolding()
  {
    const TsxOperationLinkContext& c = FContext;
    const Col v = TsxOperationLinks::HoldingAmountNode(FInfo, c);
    // What an asset earned and cost counts in the main currency, as its current value does.
    const Col paid = FFlags.AssetLike && c.HoldingCurrencyID != c.MainCurrencyID ? FS : v;
    // The "сумма" columns count in the main currency, a holding in another one too.
    const bool foreign = !c.HoldingCurrencyID.isNull() && c.HoldingCurrencyID != c.MainCurrencyID;
    // Example: a holding in the main currency, or one with no currency ID, gives FTrS; a holding
    // in another currency gives FS.
    const Col hsum = foreign ? FS : FTrS;
    const TsxCommissCalcType commission = FInfo.CommissCalcType;
    switch (FType) {
    // An income adds to the holding's interest. A pseudo-account holding capitalises it (and its
    // rests rise before the range). Any other holding books it as a stated result and raises the
    // account's rests before the range.
    case Type::mtpIncomes:
      Portfolio(Row::lrHolding, Role::hrInterest, paid, VA::vaAdd);
      // Only fact income of an asset-like holding reaches the investment tag row, and only when
      // the context allows that row.
      if (FFlags.AssetLike && !FPlan)
        LinkInvestTagRow();
      if (FFlags.PseudoAccount) {
        Portfolio(Row::lrHolding, Role::hrCapitalized, v, VA::vaAdd);
        if (FBefore)
          Portfolio(Row::lrHolding, Role::hrRests, v, VA::vaAdd);
      } else {
        Portfolio(Row::lrHolding, Role::hrStatedResult, hsum, VA::vaAdd);
        if (FBefore)
          Portfolio(Row::lrAccount, Role::hrRests, FAccS, VA::vaAdd);
      }
      break;
    case Type::mtpExpenses:
      Portfolio(Row::lrHolding, Role::hrFee, paid, VA::vaAdd);
      if (FFlags.AssetLike && !FPlan)
        LinkInvestTagRow();
      // Booked on no real account, the fee is paid out of the holding itself, as in the shown
      // years: the balance carried over is the one the year it was paid in ends with.
      if (FFlags.PseudoAccount) {
        Portfolio(Row::lrHolding, Role::hrCapitalized, v, VA::vaSubstract);
        if (FBefore)
          Portfolio(Row::lrHolding, Role::hrRests, v, VA::vaSubstract);
      } else {
        Portfolio(Row::lrHolding, Role::hrStatedResult, hsum, VA::vaSubstract);
        if (FBefore)
          Portfolio(Row::lrAccount, Role::hrRests, FAccS, VA::vaSubstract);
      }
      break;
    // A loan decrease with no charge, when the context reports a bring-in on the same day, counts
    // as a bring-in. Its bring-out columns are still registered, but with vaNone instead of a
    // subtraction.
    case Type::mtpPortfolioDecPos:
      if (FFlags.Loan && FInfo.ChargeCurrencySum == 0 && c.SameDayBringIn) {
        Portfolio(Row::lrHolding, Role::hrBringIn, hsum, VA::vaAdd);
        Portfolio(Row::lrHolding, Role::hrBringInAmount, v, VA::vaAdd);
        Portfolio(Row::lrHolding, Role::hrBringOut, hsum, VA::vaNone);
        Portfolio(Row::lrHolding, Role::hrBringOutAmount, v, VA::vaNone);
      } else {
        Portfolio(Row::lrHolding, Role::hrBringOut, hsum, VA::vaSubstract);
        Portfolio(Row::lrHolding, Role::hrBringOutAmount, v, VA::vaSubstract);
      }
      // On either branch the holding's rests rise by v.
      Portfolio(Row::lrHolding, Role::hrRests, v, VA::vaAdd);
      // An additional commission on a withdrawal counts only on a current account: as a bring-out
      // on a cash holding, and as fee and capital elsewhere.
      if (commission == TsxCommissCalcType::cmtAdditional && FFlags.Current) {
        if (c.HoldingPlace == Place::ppCash)
          C1(Row::lrHolding);
        else
          C3(Row::lrHolding, true, true);
      }
      break;
    // Every other type, such as a position increase, brings money into the holding and raises its
    // rests.
    default:
      Portfolio(Row::lrHolding, Role::hrBringIn, hsum, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::hrBringInAmount, v, VA::vaAdd);
      Portfolio(Row::lrHolding, Role::hrRests, v, VA::vaAdd);
      // An included commission on a cash holding lowers the bring-in (C2). If an account is
      // present, it also adds a fee there without the capital part. On any other holding it counts
      // as fee and capital.
      if (commission == TsxCommissCalcType::cmtIncluded) {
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

  void LinkInvestTagRow()
  {
    // Needs the context's permission. Money then chooses between the period column and the
    // incoming totals.
    if (FContext.InvestTagRowAllowed)
      Money(Row::lrInvestTagRow, VA::vaAdd);
  }

  // Only incomes and expenses that are not cheques count in the tags (vaAdd). Other operations are
  // still registered, but with vaNone.
  void LinkTags()
  {
    if (FContext.TagCount <= 0)
      return;
    const bool counts = (FType == Type::mtpIncomes || FType == Type::mtpExpenses) && !FFlags.Cheque;
    const VA kind = counts ? VA::vaAdd : VA::vaNone;
    // The counter row depends on the type and the flags. Without one, only the money-control tag
    // rows are linked, and only in the all-years mode.
    const std::optional<TsxLinkRow> counter = TsxOperationLinks::TagCounterRow(FType, FFlags);
    // One link per tag index. Add's duplicate check includes the tag, so every tag keeps its own
    // link.
    for (int tag = 0; tag < FContext.TagCount; ++tag) {
      if (counter)
        Add(*counter, LC::lcOpsTotals, Col::FactSumms, kind, tag);
      if (FAllYears && FContext.CategoryTagRowsAllowed)
        Money(Row::lrMoneyControlTagRow, kind, tag);
    }
  }

  const TsxMoneyOperationInfo& FInfo;
  const TsxOperationLinkContext& FContext;
  TsxOperationLinkList& FOut;
  // Worked out once from the info and the context; the collector's methods read no flags from
  // anywhere else.
  const TsxOperationFlags FFlags;
  const bool FPlan;
  const bool FBefore;
  const bool FAllYears;
  const Type FType;
  const Col FS;
  const Col FAccS;
  const Col FTrS;
};

} // namespace

// The collector holds references to AInfo, AContext and AOut, so it lives only for the length of
// this call.
void TsxHistoryOperationLinks::Collect(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                                       bool AAllYears, TsxOperationLinkList& AOut)
{
  TsxHistoryLinkCollector(AInfo, AContext, AAllYears, AOut).Run();
}

// Runs Collect into a fresh list and returns that list.
TsxOperationLinkList TsxHistoryOperationLinks::Links(const TsxMoneyOperationInfo& AInfo,
                                                     const TsxOperationLinkContext& AContext, bool AAllYears)
{
  TsxOperationLinkList result;
  Collect(AInfo, AContext, AAllYears, result);
  return result;
}
