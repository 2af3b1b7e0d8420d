#pragma once

// The totals the main table carries in from the years it does not show. The data file keeps
// them per category and year; a category and year it keeps no total for (a hand-made file, the
// movement rows of an older one, a total lost to a change) are worked out from that year's
// operations, as the all-years view sums them, so that both views show the same figures.

class TsxBinderMoneyCoOps;
class TsxCustomMoneyOperations;
class TsxMoneyControl;

namespace sxCarriedInTotals {

// Adds to the incoming totals of AControl's category rows what the operations of AHistory make
// in each year the main table carries in and the file keeps no total of for that row. Run once
// the past years are read, after every data read.
void WorkOutMissing(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory, const TsxBinderMoneyCoOps& ABinder);

} // namespace sxCarriedInTotals
