#pragma once

// The totals the main table carries in from the years it does not show. The data file keeps
// them per category and year; a category and year it keeps no total for (a hand-made file, the
// movement rows of an older one, a total lost to a change) are worked out from that year's
// operations, as the all-years view sums them, so that both views show the same figures.

#include <QUuid>

#include <map>
#include <utility>

class TsxBinderMoneyCoOps;
class TsxCustomMoneyOperations;
class TsxMoneyControl;

namespace sxCarriedInTotals {

// What a work-out added to the incoming totals: by category row ID and plan (true) or fact.
using TsxWorkedOut = std::map<std::pair<QUuid, bool>, double>;

// Takes AEarlier (what the last work-out since the data read added) back from the incoming
// totals of AControl's category rows, then adds what the operations of AHistory make now in
// each year the main table carries in and the file keeps no total of for that row; answers
// what it added. Run once the past years are read, and again whenever one of their operations
// changes, so that the figures follow it as a fresh open shows them.
TsxWorkedOut WorkOutMissing(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory,
                            const TsxBinderMoneyCoOps& ABinder, const TsxWorkedOut& AEarlier);

} // namespace sxCarriedInTotals
