#pragma once
// Which cells an operation of the history grid goes into. The history grid holds the
// operations of the years the money control does not show: they count in the portfolio's
// opening and closing figures (its Incoming_ and Following_ columns) and in the tags, never in
// the money control's periods. The rows, flags and values are those of the main operations
// list (TsxOperationLinks); what differs is listed here:
// - the portfolio column is the Incoming_ twin when the date lies before the portfolio's
//   shown range, the Following_ twin otherwise (the context's PortfolioDatePlace: dpBefore or
//   anything else); a realised result goes to Incoming_StatedResultSum either way;
// - the account's position (its Rests) moves only for an operation before the range;
// - nothing goes to the category, the account group's row, the fee rows of Expenses or the
//   investment results; the holding's own amount V stands for its money HS as well;
// - the holding's income and expense change its capitalised amount on a pseudo account
//   whatever the plan flag (the same pseudo accounts as the main list's);
// - an additional commission of a withdrawal counts only on a current account;
// - the tags' counter rows take the operation in the column the binder picks for history
//   (lcOpsTotals in the list); in the all-years mode the money-control tag rows take it too.
// The list is complete by itself, as the main list is: the binder removes what an operation
// registered and registers the new list.

#include "money/sxOperationLinks.h"

class TsxHistoryOperationLinks
{
public:
  // The links of a history operation (its type already inferred); AOut is cleared first.
  // AAllYears: the tags control shows all years, so a tagged operation counts as the main
  // list's operations do.
  static void Collect(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext, bool AAllYears,
                      TsxOperationLinkList& AOut);
  static TsxOperationLinkList Links(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                                    bool AAllYears);
};
