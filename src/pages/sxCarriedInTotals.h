#pragma once

// The totals the main table carries in from the years it does not show. The data file keeps
// them per category and year, a summary of that year's operations. Once a past year's
// operations are read they are the records: every figure carried in from that year follows
// them, a total the file keeps that says otherwise is replaced (and written so with the next
// save of the data), and a total the file does not keep is worked out from them. A year the
// file keeps totals of but no operation of at all keeps its totals: nothing tells otherwise.

#include "money/sxMoneyControl.h"

#include <QHash>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Records side by side in blocks of a fixed size, found by their index: growing never moves
// them, so a load that adds a hundred thousand leaves no outgrown copies behind in the heap.
template <typename T>
class TsxBlocks
{
public:
  std::size_t size() const { return FSize; }
  T& operator[](std::size_t AIndex) { return FBlocks[AIndex >> Shift][AIndex & Mask]; }
  const T& operator[](std::size_t AIndex) const { return FBlocks[AIndex >> Shift][AIndex & Mask]; }
  void push_back(const T& AItem)
  {
    if ((FSize >> Shift) == FBlocks.size())
      FBlocks.push_back(std::make_unique<T[]>(std::size_t(1) << Shift));
    (*this)[FSize++] = AItem;
  }
  // The last record goes; its place stays for the next.
  void pop_back() { --FSize; }
  void clear()
  {
    FBlocks.clear();
    FSize = 0;
  }

private:
  static constexpr int Shift = 12;
  static constexpr std::size_t Mask = (std::size_t(1) << Shift) - 1;
  std::vector<std::unique_ptr<T[]>> FBlocks;
  std::size_t FSize = 0;
};

// What every operation of the years not shown adds to the money control's own rows, as the
// all-years view counts it, and its sums by row and year. The binding of each such operation
// tells it once (the operation's figures replace those it had); a deleted operation goes. The
// sums follow each change at once, except while a load tells many operations: they are summed
// again, once, when next asked for.
class TsxPastFigures
{
public:
  // One figure: the row (by ID), whether into its plan, and the signed amount.
  struct TsxFigure
  {
    QUuid Row;
    bool Plan = false;
    double Value = 0;
  };

  // A figure whose row is named by its place (RowPlace), as a load that meets the same rows
  // again and again names them.
  struct TsxPlacedFigure
  {
    std::uint32_t Row;
    bool Plan;
    double Value;
  };

  // The operation AOperation of the year AYear adds AFigures (its earlier figures go). With
  // ALoading the sums are left to be made again when next asked for.
  void Set(const QUuid& AOperation, int AYear, const std::vector<TsxFigure>& AFigures, bool ALoading);
  void SetPlaced(const QUuid& AOperation, int AYear, const std::vector<TsxPlacedFigure>& AFigures, bool ALoading);
  // The place of the row of AID among the rows figures name; it holds until Clear, which
  // counts one more of Clears.
  std::uint32_t RowPlace(const QUuid& AID) { return RowIndex(AID); }
  std::uint64_t Clears() const { return FClears; }
  void Remove(const QUuid& AOperation);
  void Clear();
  bool Holds(const QUuid& AOperation) const { return !FIndex.empty() && FIndex[PlaceOf(AOperation)] != 0; }
  std::size_t Count() const { return FOperations.size(); }

  // The figures summed by row ID and year.
  const TsxYearTotals& Totals();
  // The years that hold an operation, with or without figures.
  std::set<int> Years();

private:
  using TsxStored = TsxPlacedFigure; // the row in FRows
  // An operation's figures lie in FFigures from First on: Count of them, in Room places.
  struct TsxOperation
  {
    QUuid ID;
    std::uint32_t First = 0;
    std::uint16_t Count = 0;
    std::uint16_t Room = 0;
    std::uint32_t Year = 0; // its year's place in FYearOf
  };
  struct TsxIDHash
  {
    std::size_t operator()(const QUuid& AID) const noexcept { return qHash(AID); }
  };
  void Count(const TsxOperation& AOperation, int ASign);
  // The sums made again from every operation's figures, when a load left them.
  void SumAgain();

  // The index of a row's ID in FRows, made when first named.
  std::uint32_t RowIndex(const QUuid& ARow);
  std::uint32_t NewRowIndex(const QUuid& ARow);
  // The place of a year in FYearOf, made when first named.
  std::uint32_t YearIndex(int AYear);
  std::uint32_t NewYearIndex(int AYear);
  // Where the operation of AID stands in FIndex, or the free place it would take.
  std::size_t PlaceOf(const QUuid& AID) const;
  std::size_t HomeOf(const QUuid& AID) const;
  // FIndex twice as large, every operation placed again.
  void GrowIndex();

  // The rows figures name, each once (an operation keeps an index, not the ID), and the last
  // few named (a file keeps a category's operations together)
  std::vector<QUuid> FRows;
  std::unordered_map<QUuid, std::uint32_t, TsxIDHash> FRowIndexes;
  static constexpr std::size_t RecentRows = 4;
  std::uint32_t FRecent[RecentRows] = {};
  std::size_t FRecentNext = 0;
  std::uint32_t FLastRow = 0;
  // The years named, each once, and the last one named
  std::vector<int> FYearOf;
  std::uint32_t FRecentYear = 0;
  // A hundred thousand operations and more, each told once in a load: one small record each,
  // side by side, and their figures side by side. FIndex finds an operation by its ID: open
  // places (0 empty, else the record's index + 1), a power of two of them, at most half taken.
  TsxBlocks<TsxOperation> FOperations;
  std::vector<std::uint32_t> FIndex;
  int FIndexShift = 64;
  TsxBlocks<TsxStored> FFigures;
  // The sums by year (its place in FYearOf) and row index, each with how many figures it holds
  // (one without any is gone: exactly 0); stale while a load sets figures
  struct TsxSum
  {
    double Fact = 0;
    double Plan = 0;
    int Count = 0;
  };
  std::vector<std::vector<TsxSum>> FSums;
  // The operations of each year (by its place in FYearOf)
  std::vector<int> FYears;
  bool FSumsStale = false;
  // The sums by row ID, made from FSums when asked for after a change
  TsxYearTotals FTotals;
  bool FTotalsStale = false;
  std::uint64_t FClears = 0;
  std::vector<TsxStored> FPlaced; // the figures of Set by row ID, placed
};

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
// incoming totals of AControl's category rows, then adds what following the past operations
// (APast) makes of the totals the file keeps (AControl.StoredTotals()); answers what it added
// and which stored totals it replaced. Rows whose incoming totals sum links of their own
// (groups, rows the past operations are linked into) are left as they count. Run once the
// past years are read, and again whenever one of their operations changes, so that the
// figures follow it as a fresh open shows them.
TsxWorkOut WorkOut(TsxMoneyControl& AControl, TsxPastFigures& APast, const TsxWorkOut& AEarlier);

} // namespace sxCarriedInTotals
