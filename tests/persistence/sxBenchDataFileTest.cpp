// The operations the benchmarks and the open-time measurement write into their data files:
// a file of 150,000 spreads over as many years as keep every month below what a user may enter,
// so that the figures describe a file the user can keep working in; the 15,000 file keeps its
// ten years.

#include "money/sxCustomMoneyOperations.h"
#include "sxBenchOperations.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

// Operations per (year, month).
std::map<std::pair<int, int>, int> PerMonth(const std::vector<TsxMoneyOperationInfo>& AInfos)
{
  std::map<std::pair<int, int>, int> result;
  for (const TsxMoneyOperationInfo& info : AInfos) {
    int year = 0, month = 0, day = 0;
    TsxDateRoutines::TryDecodeDate(info.OperationDate, year, month, day);
    ++result[{year, month}];
  }
  return result;
}

} // namespace

TEST(BenchDataFile, EveryMonthOfTheLargeFileTakesNewOperationsAndTheSmallOneKeepsItsYears)
{
  const sxBench::TsxOperationTargets targets{{QUuid::createUuid()},
                                            {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
                                             QUuid::createUuid(), QUuid::createUuid()},
                                            {QUuid::createUuid(), QUuid::createUuid()}};
  const struct
  {
    const char* Name;
    int Count;
    int Years;
  } cases[] = {{"150,000 operations", 150000, 11}, {"15,000 operations", 15000, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto months = PerMonth(sxBench::MakeOperations(2024, 10, c.Count, static_cast<unsigned>(c.Count), targets));
    EXPECT_EQ(months.begin()->first.first, 2024 - c.Years + 1);
    EXPECT_EQ(months.rbegin()->first.first, 2024);
    int most = 0;
    for (const auto& [month, count] : months)
      most = std::max(most, count);
    EXPECT_LE(most, sxBench::MaxOperationsPerMonth);
    EXPECT_LT(most, TsxCustomMoneyOperations::MaxOperationsPerPeriod);
  }
}
