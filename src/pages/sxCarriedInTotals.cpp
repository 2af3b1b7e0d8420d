#include "pages/sxCarriedInTotals.h"

#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"

#include <algorithm>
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
    constexpr double rounding = 0.005;
    const double slack = 16 * std::numeric_limits<double>::epsilon() * std::max(std::abs(AX), std::abs(AY));
    return std::abs(AX - AY) <= rounding + slack;
  };
  return same(A.Fact, B.Fact) && same(A.Plan, B.Plan);
}

TsxFollowed FollowOperations(const TsxYearTotals& AStored, const TsxYearTotals& AOperations,
                             const std::set<int>& AYearsWithOperations)
{
  TsxFollowed result;
  const auto add = [&](const QUuid& AID, const TsxYearFigures& AFigures, double ASign) {
    if (AFigures.Fact != 0)
      result.Added[{AID, false}] += ASign * AFigures.Fact;
    if (AFigures.Plan != 0)
      result.Added[{AID, true}] += ASign * AFigures.Plan;
  };
  for (const auto& [key, operations] : AOperations) {
    const auto stored = AStored.find(key);
    add(key.first, operations, 1);
    if (stored == AStored.end())
      continue;
    add(key.first, stored->second, -1);
    if (!SameUpToRounding(stored->second, operations))
      result.Replaced[key] = operations;
  }
  for (const auto& [key, stored] : AStored) {
    if (!AYearsWithOperations.count(key.second) || AOperations.count(key))
      continue;
    add(key.first, stored, -1);
    if (!SameUpToRounding(stored, {}))
      result.Replaced[key] = {};
  }
  std::erase_if(result.Added, [](const auto& AEntry) { return AEntry.second == 0; });
  return result;
}

namespace {

std::uint64_t SumKey(std::uint32_t ARow, int AYear)
{
  return (std::uint64_t(ARow) << 32) | std::uint32_t(AYear);
}

} // namespace

void TsxPastFigures::Count(const TsxOperation& AOperation, double ASign)
{
  if (FSumsStale)
    return;
  const bool adding = ASign > 0;
  int& years = FYears[AOperation.Year];
  years += adding ? 1 : -1;
  if (years <= 0)
    FYears.erase(AOperation.Year);
  FTotalsStale = true;
  for (std::uint32_t i = AOperation.First; i < AOperation.First + AOperation.Count; ++i) {
    const TsxStored& figure = FFigures[i];
    const std::uint64_t key = SumKey(figure.Row, AOperation.Year);
    TsxSum& sum = FSums[key];
    sum.Count += adding ? 1 : -1;
    if (sum.Count <= 0) {
      // The last figure of a row and year goes: nothing is left of it, not even a rounding.
      FSums.erase(key);
      continue;
    }
    (figure.Plan ? sum.Plan : sum.Fact) += ASign * figure.Value;
  }
}

void TsxPastFigures::SumAgain()
{
  FSumsStale = false;
  FTotalsStale = true;
  FSums.clear();
  FYears.clear();
  for (const TsxOperation& operation : std::as_const(FOperations)) {
    ++FYears[operation.Year];
    for (std::uint32_t i = operation.First; i < operation.First + operation.Count; ++i) {
      const TsxStored& figure = FFigures[i];
      TsxSum& sum = FSums[SumKey(figure.Row, operation.Year)];
      ++sum.Count;
      (figure.Plan ? sum.Plan : sum.Fact) += figure.Value;
    }
  }
}

void TsxPastFigures::Set(const QUuid& AOperation, int AYear, const std::vector<TsxFigure>& AFigures, bool ALoading)
{
  if (ALoading && !FSumsStale) {
    FSumsStale = true;
    FSums.clear();
    FYears.clear();
  }
  TsxOperation& operation = FOperations[AOperation];
  if (operation.Year >= 0)
    Count(operation, -1);
  operation.Year = std::max(AYear, 0);
  // In its own places while they hold the figures, else after every other's.
  const std::size_t count = std::min<std::size_t>(AFigures.size(), UINT16_MAX);
  if (count > operation.Room) {
    operation.First = static_cast<std::uint32_t>(FFigures.size());
    operation.Room = static_cast<std::uint16_t>(count);
    FFigures.resize(FFigures.size() + count);
  }
  operation.Count = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TsxFigure& figure = AFigures[i];
    FFigures[operation.First + i] = {RowIndex(figure.Row), figure.Plan, figure.Value};
  }
  Count(operation, 1);
}

std::uint32_t TsxPastFigures::RowIndex(const QUuid& ARow)
{
  for (std::uint32_t index : FRecent)
    if (index < FRows.size() && FRows[index] == ARow)
      return index;
  auto [row, added] = FRowIndexes.try_emplace(ARow, static_cast<std::uint32_t>(FRows.size()));
  if (added)
    FRows.push_back(ARow);
  FRecent[FRecentNext] = row->second;
  FRecentNext = (FRecentNext + 1) % RecentRows;
  return row->second;
}

void TsxPastFigures::Remove(const QUuid& AOperation)
{
  const auto found = FOperations.find(AOperation);
  if (found == FOperations.end())
    return;
  Count(*found, -1);
  FOperations.erase(found);
}

void TsxPastFigures::Clear()
{
  FRows.clear();
  FRowIndexes.clear();
  FRecentNext = 0;
  FOperations.clear();
  FFigures.clear();
  FSums.clear();
  FYears.clear();
  FSumsStale = false;
  FTotals.clear();
  FTotalsStale = false;
}

const TsxYearTotals& TsxPastFigures::Totals()
{
  if (FSumsStale)
    SumAgain();
  if (FTotalsStale) {
    FTotalsStale = false;
    FTotals.clear();
    for (const auto& [key, sum] : FSums)
      FTotals.emplace(std::pair<QUuid, int>{FRows[key >> 32], static_cast<int>(std::uint32_t(key))},
                      TsxYearFigures{sum.Fact, sum.Plan});
  }
  return FTotals;
}

std::set<int> TsxPastFigures::Years()
{
  if (FSumsStale)
    SumAgain();
  std::set<int> years;
  for (const auto& [year, count] : FYears)
    years.insert(year);
  return years;
}

TsxWorkOut WorkOut(TsxMoneyControl& AControl, TsxPastFigures& APast, const TsxWorkOut& AEarlier)
{
  TsxMoneyControlGridColumns* columns = AControl.Columns();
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
  const auto carried = [&](int AYear) { return AYear > 0 && (AYear < first || AYear > last); };
  TsxWorkOut result;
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
  for (const auto& [key, kept] : AControl.StoredTotals())
    if (carried(key.second) && follows(AControl.RowByID(key.first)))
      stored.emplace(key, kept);
  TsxFollowed followed = FollowOperations(stored, operations, result.YearsWithOperations);
  for (const auto& [key, value] : followed.Added)
    if (TsxCustomNode* node = incoming(AControl.RowByID(key.first), key.second))
      node->SetValue(node->Value() + value);
  result.Added = std::move(followed.Added);
  result.Replaced = std::move(followed.Replaced);
  return result;
}

} // namespace sxCarriedInTotals
