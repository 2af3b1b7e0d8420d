#pragma once

// The totals the main table carries in from the years it does not show. The data file keeps
// them per category and year, a summary of that year's operations. Once a past year's
// operations are read they are the records: every figure carried in from that year follows
// them, a total the file keeps that says otherwise is replaced (and written so with the next
// save of the data), and a total the file does not keep is worked out from them. A year the
// file keeps totals of but no operation of at all keeps its totals: nothing tells otherwise.

#include "money/sxMoneyControl.h"

#include <QUuid>

#include <map>
#include <set>
#include <utility>

class TsxBinderMoneyCoOps;
class TsxCustomMoneyOperations;

namespace sxCarriedInTotals {

// What a work-out added to the incoming totals: by category row ID and plan (true) or fact.
using TsxWorkedOut = std::map<std::pair<QUuid, bool>, double>;

// A category's fact and plan totals of a year, by category row ID and year.
using TsxYearFigures = TsxMoneyControl::TsxYearFigures;
using TsxYearTotals = TsxMoneyControl::TsxStoredTotals;

// Two totals of one year that differ by no more than rounding (half a hundredth) are the same.
bool SameUpToRounding(const TsxYearFigures& A, const TsxYearFigures& B);

// What following the operations does to the carried-in totals.
struct TsxFollowed
{
  // What to add to each row's incoming totals read from the file
  TsxWorkedOut Added;
  // The stored totals that differ from their operations by more than rounding: the
  // operations' totals, to be written in their place
  TsxYearTotals Replaced;
};

// The one rule, pure: AStored are the totals the file keeps for the years carried in,
// AOperations what the operations of those years make, AYearsWithOperations the years that
// hold operations. In a year with operations every row follows them (a row without any has
// 0); in a year without, the stored totals stand.
TsxFollowed FollowOperations(const TsxYearTotals& AStored, const TsxYearTotals& AOperations,
                             const std::set<int>& AYearsWithOperations);

// The result of a work-out over the grids.
struct TsxWorkOut
{
  TsxWorkedOut Added;
  TsxYearTotals Replaced;
  // The years the past operations' read has filled (kept for the next work-out: a year whose
  // operations were all deleted since still follows them)
  std::set<int> YearsWithOperations;
};

// Takes AEarlier.Added (what the last work-out since the data read added) back from the
// incoming totals of AControl's category rows, then adds what following the operations of
// AHistory makes of the totals the file keeps (AControl.StoredTotals()); answers what it
// added and which stored totals it replaced. Rows whose incoming totals sum links of their
// own (groups, rows the past operations are linked into) are left as they count. Run once the
// past years are read, and again whenever one of their operations changes, so that the
// figures follow it as a fresh open shows them.
TsxWorkOut WorkOut(TsxMoneyControl& AControl, TsxCustomMoneyOperations& AHistory, const TsxBinderMoneyCoOps& ABinder,
                   const TsxWorkOut& AEarlier);

} // namespace sxCarriedInTotals
