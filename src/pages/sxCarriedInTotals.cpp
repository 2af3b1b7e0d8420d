/*
 * Keeps the figures of each past operation and works them into the incoming-total cells of the
 * money-control grid. TsxPastFigures files each operation's figures under its ID in an
 * open-addressing index, adds them into per-year, per-row sums as they are set or removed, and
 * hands out totals by row and year on demand, summing everything again after a load. WorkOut first
 * takes back what the previous work-out added to the incoming cells. It then compares the
 * carried-in years' operation totals with the stored ones through FollowOperations, adds the
 * difference to the cells and returns it together with the stored entries that differ.
 */
#include "pages/sxCarriedInTotals.h"

#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <cstdint>
#include <utility>
#include <cmath>
#include <limits>
#include <vector>

namespace sxCarriedInTotals {

bool SameUpToRounding(const TsxYearFigures& A, const TsxYearFigures& B)
{
  // A double holds a decimal amount only to within a few units of its last place: half a
  // hundredth apart in the file may come out a hair more.
  const auto same = [](double AX, double AY) {
    // Example: 10.004 and 10.009 differ by 0.005 and count as the same, while 10.00 and 10.01 do
    // not; the slack adds 16 relative epsilons of the larger value on top.
    constexpr double rounding = 0.005;
    const double slack = 16 * std::numeric_limits<double>::epsilon() * std::max(std::abs(AX), std::abs(AY));
    return std::abs(AX - AY) <= rounding + slack;
  };
  return same(A.Fact, B.Fact) && same(A.Plan, B.Plan);
}

// Added is keyed by row and plan flag, summed over all years, so there is one change per incoming
// cell; Replaced is keyed by row and year. Example: stored (R, 2022) fact 100 and operations fact
// 120 give Added[R, fact] = 20 and Replaced[(R, 2022)] = fact 120.
TsxFollowed FollowOperations(const TsxYearTotals& AStored, const TsxYearTotals& AOperations,
                             const std::set<int>& AYearsWithOperations)
{
  TsxFollowed result;
  // A zero side makes no entry, so a fact-only total never creates a plan entry.
  const auto add = [&](const QUuid& AID, const TsxYearFigures& AFigures, double ASign) {
    if (AFigures.Fact != 0)
      result.Added[{AID, false}] += ASign * AFigures.Fact;
    if (AFigures.Plan != 0)
      result.Added[{AID, true}] += ASign * AFigures.Plan;
  };
  for (const auto& [key, operations] : AOperations) {
    const auto stored = AStored.find(key);
    add(key.first, operations, 1);
    // A key with no stored total only adds its operations' figures.
    if (stored == AStored.end())
      continue;
    add(key.first, stored->second, -1);
    if (!SameUpToRounding(stored->second, operations))
      result.Replaced[key] = operations;
  }
  // A stored total whose row has no operations left is taken out and reset to zero, but only in a
  // year that still has operations; years without any keep their stored totals untouched.
  for (const auto& [key, stored] : AStored) {
    if (!AYearsWithOperations.count(key.second) || AOperations.count(key))
      continue;
    add(key.first, stored, -1);
    if (!SameUpToRounding(stored, {}))
      result.Replaced[key] = {};
  }
  // Contributions that cancelled, such as equal stored and operation figures, are dropped so the
  // caller changes no cell for them.
  std::erase_if(result.Added, [](const auto& AEntry) { return AEntry.second == 0; });
  return result;
}

namespace {

// wordsOf copies the ID's bytes raw, which needs a 16-byte trivially copyable QUuid.
static_assert(sizeof(QUuid) == 16 && std::is_trivially_copyable_v<QUuid>);

// An ID as two words: compared and mixed without QUuid's field by field.
struct TsxIDWords
{
  std::uint64_t Low;
  std::uint64_t High;
};

TsxIDWords wordsOf(const QUuid& AID)
{
  TsxIDWords words;
  std::memcpy(&words, &AID, sizeof words);
  return words;
}

bool sameID(const QUuid& A, const QUuid& B)
{
  const TsxIDWords a = wordsOf(A), b = wordsOf(B);
  return ((a.Low ^ b.Low) | (a.High ^ b.High)) == 0;
}

} // namespace

std::size_t TsxPastFigures::HomeOf(const QUuid& AID) const
{
  // Most IDs are random, but some are written by hand: both words are mixed, the high bits
  // taken.
  const TsxIDWords words = wordsOf(AID);
  // Multiplying by odd constants spreads both words into the high bits, and shifting by
  // FIndexShift (64 minus the log2 of the index size) keeps just enough of them: with 4096 places,
  // the top 12 bits give a place from 0 to 4095.
  return static_cast<std::size_t>(((words.Low ^ (words.High * 0x9E3779B97F4A7C15ULL)) * 0xC2B2AE3D27D4EB4FULL) >>
                                  FIndexShift);
}

// Linear probing: FIndex holds an operation's position plus one, with 0 marking a free place. The
// search stops at the ID's place or at the first free one, which exists because the index is kept
// at most half full.
std::size_t TsxPastFigures::PlaceOf(const QUuid& AID) const
{
  const std::size_t mask = FIndex.size() - 1;
  std::size_t place = HomeOf(AID);
  while (FIndex[place] != 0 && !sameID(FOperations[FIndex[place] - 1].ID, AID))
    place = (place + 1) & mask;
  return place;
}

void TsxPastFigures::GrowIndex()
{
  // Sizes stay powers of two, starting at 4096, so the mask and the shift both work.
  const std::size_t size = FIndex.empty() ? 4096 : FIndex.size() * 2;
  FIndex.assign(size, 0);
  FIndexShift = 64 - std::countr_zero(size);
  // Every ID is held once: each takes the first free place from its own.
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < FOperations.size(); ++i) {
    std::size_t place = HomeOf(FOperations[i].ID);
    while (FIndex[place] != 0)
      place = (place + 1) & mask;
    FIndex[place] = static_cast<std::uint32_t>(i + 1);
  }
}

std::uint32_t TsxPastFigures::YearIndex(int AYear)
{
  // Consecutive operations mostly share a year, so the year found last is tried first.
  if (FRecentYear < FYearOf.size() && FYearOf[FRecentYear] == AYear)
    return FRecentYear;
  return NewYearIndex(AYear);
}

std::uint32_t TsxPastFigures::NewYearIndex(int AYear)
{
  // Years are few and searched linearly; a new one starts with an operation count of zero and no
  // sums.
  const auto found = std::find(FYearOf.begin(), FYearOf.end(), AYear);
  FRecentYear = static_cast<std::uint32_t>(found - FYearOf.begin());
  if (found == FYearOf.end()) {
    FYearOf.push_back(AYear);
    FYears.push_back(0);
    FSums.emplace_back();
  }
  return FRecentYear;
}

void TsxPastFigures::Count(const TsxOperation& AOperation, int ASign)
{
  // While the sums are stale after a load nothing is counted; SumAgain rebuilds everything once
  // totals or years are asked for.
  if (FSumsStale)
    return;
  FYears[AOperation.Year] += ASign;
  FTotalsStale = true;
  std::vector<TsxSum>& sums = FSums[AOperation.Year];
  // Rows may have been named since this year's sums were sized.
  if (sums.size() < FRows.size())
    sums.resize(FRows.size());
  for (std::uint32_t i = AOperation.First; i < AOperation.First + AOperation.Count; ++i) {
    const TsxStored& figure = FFigures[i];
    TsxSum& sum = sums[figure.Row];
    sum.Count += ASign;
    if (sum.Count <= 0) {
      // The last figure of a row and year goes: nothing is left of it, not even a rounding.
      sum = {};
      continue;
    }
    (figure.Plan ? sum.Plan : sum.Fact) += ASign * figure.Value;
  }
}

// Rebuilds the per-year operation counts and row sums from zero, out of every operation's figures.
void TsxPastFigures::SumAgain()
{
  FSumsStale = false;
  FTotalsStale = true;
  for (std::vector<TsxSum>& sums : FSums)
    sums.assign(FRows.size(), TsxSum{});
  std::fill(FYears.begin(), FYears.end(), 0);
  for (std::size_t at = 0; at < FOperations.size(); ++at) {
    const TsxOperation& operation = FOperations[at];
    ++FYears[operation.Year];
    std::vector<TsxSum>& sums = FSums[operation.Year];
    for (std::uint32_t i = operation.First; i < operation.First + operation.Count; ++i) {
      const TsxStored& figure = FFigures[i];
      TsxSum& sum = sums[figure.Row];
      ++sum.Count;
      (figure.Plan ? sum.Plan : sum.Fact) += figure.Value;
    }
  }
}

void TsxPastFigures::Set(const QUuid& AOperation, int AYear, const std::vector<TsxFigure>& AFigures, bool ALoading)
{
  // FPlaced is reused scratch space that turns row IDs into row indexes before SetPlaced.
  FPlaced.clear();
  for (const TsxFigure& figure : AFigures)
    FPlaced.push_back({RowIndex(figure.Row), figure.Plan, figure.Value});
  SetPlaced(AOperation, AYear, FPlaced, ALoading);
}

void TsxPastFigures::SetPlaced(const QUuid& AOperation, int AYear, const std::vector<TsxPlacedFigure>& AFigures,
                               bool ALoading)
{
  if (ALoading && !FSumsStale)
    FSumsStale = true;
  // Growing before the insert keeps the index at most half full: adding the 2049th operation to
  // 4096 places grows it to 8192.
  if (2 * (FOperations.size() + 1) > FIndex.size())
    GrowIndex();
  const std::size_t place = PlaceOf(AOperation);
  if (FIndex[place] == 0) {
    FOperations.push_back({AOperation});
    FIndex[place] = static_cast<std::uint32_t>(FOperations.size());
  } else {
    // An operation that is set again first takes its old figures back out of the sums.
    Count(FOperations[FIndex[place] - 1], -1);
  }
  TsxOperation& operation = FOperations[FIndex[place] - 1];
  // Negative years are filed as year 0, which WorkOut never carries in.
  operation.Year = YearIndex(std::max(AYear, 0));
  // In its own places while they hold the figures, else after every other's.
  const std::size_t count = std::min<std::size_t>(AFigures.size(), UINT16_MAX);
  operation.Count = static_cast<std::uint16_t>(count);
  // Figures that outgrow their old room get a new block at the end of FFigures, and the old block
  // is left unused.
  if (count > operation.Room) {
    operation.First = static_cast<std::uint32_t>(FFigures.size());
    operation.Room = static_cast<std::uint16_t>(count);
    for (std::size_t i = 0; i < count; ++i)
      FFigures.push_back(AFigures[i]);
  } else {
    for (std::size_t i = 0; i < count; ++i)
      FFigures[operation.First + i] = AFigures[i];
  }
  Count(operation, 1);
}

std::uint32_t TsxPastFigures::RowIndex(const QUuid& ARow)
{
  // The row named last, most often, or one of the few before it.
  if (FLastRow < FRows.size() && sameID(FRows[FLastRow], ARow))
    return FLastRow;
  for (std::uint32_t index : FRecent)
    if (index < FRows.size() && sameID(FRows[index], ARow))
      return FLastRow = index;
  return NewRowIndex(ARow);
}

std::uint32_t TsxPastFigures::NewRowIndex(const QUuid& ARow)
{
  auto [row, added] = FRowIndexes.try_emplace(ARow, static_cast<std::uint32_t>(FRows.size()));
  if (added)
    FRows.push_back(ARow);
  // The ring keeps the last RecentRows indexes looked up through the map, overwriting the oldest
  // first.
  FRecent[FRecentNext] = row->second;
  FRecentNext = (FRecentNext + 1) % RecentRows;
  return FLastRow = row->second;
}

void TsxPastFigures::Remove(const QUuid& AOperation)
{
  if (FIndex.empty())
    return;
  std::size_t place = PlaceOf(AOperation);
  if (FIndex[place] == 0)
    return;
  const std::uint32_t removed = FIndex[place] - 1;
  Count(FOperations[removed], -1);
  // The operations placed after it, up to a free place, move back where a search still finds
  // them.
  const std::size_t mask = FIndex.size() - 1;
  // Backward-shift deletion: an entry further on moves into the hole only when the hole lies
  // between its home and its place, so a probe from its home still reaches it. Example: home 5,
  // hole 6, entry at 7 gives 2 ≥ 1, so it moves to 6.
  for (std::size_t next = (place + 1) & mask; FIndex[next] != 0; next = (next + 1) & mask) {
    const std::size_t home = HomeOf(FOperations[FIndex[next] - 1].ID);
    if (((next - home) & mask) >= ((next - place) & mask)) {
      FIndex[place] = FIndex[next];
      place = next;
    }
  }
  FIndex[place] = 0;
  // The last record takes its place (its figures stay where they are).
  const std::uint32_t last = static_cast<std::uint32_t>(FOperations.size() - 1);
  if (removed != last) {
    FOperations[removed] = FOperations[last];
    FIndex[PlaceOf(FOperations[removed].ID)] = removed + 1;
  }
  FOperations.pop_back();
}

void TsxPastFigures::Clear()
{
  ++FClears;
  // Row names and year slots go too, so any row or year index held from before means nothing
  // afterwards.
  FRows.clear();
  FRowIndexes.clear();
  FRecentNext = 0;
  FLastRow = 0;
  FYearOf.clear();
  FRecentYear = 0;
  FOperations.clear();
  FIndex.clear();
  FIndexShift = 64;
  FFigures.clear();
  FSums.clear();
  FYears.clear();
  FSumsStale = false;
  FTotals.clear();
  FTotalsStale = false;
}

const TsxYearTotals& TsxPastFigures::Totals()
{
  // Totals are rebuilt only when they were marked stale; a row and year whose figures have all
  // gone has Count 0 and is left out.
  if (FSumsStale)
    SumAgain();
  if (FTotalsStale) {
    FTotalsStale = false;
    FTotals.clear();
    for (std::size_t year = 0; year < FSums.size(); ++year)
      for (std::size_t row = 0; row < FSums[year].size(); ++row)
        if (const TsxSum& sum = FSums[year][row]; sum.Count > 0)
          FTotals.emplace(std::pair<QUuid, int>{FRows[row], FYearOf[year]}, TsxYearFigures{sum.Fact, sum.Plan});
  }
  return FTotals;
}

// The years that hold at least one operation, whatever its figures.
std::set<int> TsxPastFigures::Years()
{
  if (FSumsStale)
    SumAgain();
  std::set<int> years;
  for (std::size_t year = 0; year < FYears.size(); ++year)
    if (FYears[year] > 0)
      years.insert(FYearOf[year]);
  return years;
}

TsxWorkOut WorkOut(TsxMoneyControl& AControl, TsxPastFigures& APast, const TsxWorkOut& AEarlier)
{
  TsxMoneyControlGridColumns* columns = AControl.Columns();
  // Without both incoming-total columns it returns an empty result and leaves AEarlier's additions
  // in the cells.
  if (!columns || !columns->IncomingTotals() || !columns->IncomingTotalsPlan())
    return {};
  const auto incoming = [&](TsxCustomRow* ARow, bool APlan) {
    return ARow ? sxNodeIn(ARow, APlan ? columns->IncomingTotalsPlan() : columns->IncomingTotals()) : nullptr;
  };
  // What the last work-out added goes first: the operations may have changed since.
  for (const auto& [key, value] : AEarlier.Added)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() - value);
  // A row follows here when its incoming totals are its own: a row with rows under it sums
  // theirs, and a node the operations are linked into counts them already.
  const auto follows = [&](TsxCustomRow* ARow) {
    if (!ARow || ARow->HasChildRows() || ARow->HasZeroID())
      return false;
    const TsxCustomNode* fact = incoming(ARow, false);
    const TsxCustomNode* plan = incoming(ARow, true);
    return fact && plan && !fact->HasNodesToSum() && !plan->HasNodesToSum();
  };
  // The years carried in: all but the year shown, or in the all-years view those outside it.
  const TsxPeriodController* periods = AControl.PeriodController();
  const bool allYears = periods && periods->AllYearsMode();
  const int first = allYears ? periods->MinPeriodValue() : AControl.Year();
  const int last = allYears ? periods->MaxPeriodValue() : AControl.Year();
  // Years of 0 or below are never carried: in 2024's view, 2023 is carried and 2024 is not.
  const auto carried = [&](int AYear) { return AYear > 0 && (AYear < first || AYear > last); };
  TsxWorkOut result;
  // Years that had operations at the last work-out stay in the set, so when a year's last
  // operation goes, its stored totals are still followed and reset to zero.
  for (int year : AEarlier.YearsWithOperations)
    if (carried(year))
      result.YearsWithOperations.insert(year);
  for (int year : APast.Years())
    if (carried(year))
      result.YearsWithOperations.insert(year);
  TsxYearTotals operations;
  // The rows that follow, each looked up once.
  std::map<QUuid, bool> following;
  for (const auto& [key, total] : APast.Totals()) {
    if (!carried(key.second) || (total.Fact == 0 && total.Plan == 0))
      continue;
    auto [found, added] = following.try_emplace(key.first, false);
    if (added)
      found->second = follows(AControl.RowByID(key.first));
    if (found->second)
      operations.emplace(key, total);
  }
  TsxYearTotals stored;
  // Stored totals go through the same filter as the operations (carried years, following rows), so
  // FollowOperations compares like with like.
  for (const auto& [key, kept] : AControl.StoredTotals())
    if (carried(key.second) && follows(AControl.RowByID(key.first)))
      stored.emplace(key, kept);
  TsxFollowed followed = FollowOperations(stored, operations, result.YearsWithOperations);
  for (const auto& [key, value] : followed.Added)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() + value);
  // The returned Added is what the next call takes back first, when it is passed in as AEarlier.
  result.Added = std::move(followed.Added);
  result.Replaced = std::move(followed.Replaced);
  return result;
}

} // namespace sxCarriedInTotals
