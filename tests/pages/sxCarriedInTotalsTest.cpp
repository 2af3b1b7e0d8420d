// The rule the carried-in totals follow: once a past year's operations are read they are the
// records, and a total the file keeps of that year stands only where the year holds no operation.

#include "pages/sxCarriedInTotals.h"

#include <gtest/gtest.h>

namespace {

using sxCarriedInTotals::TsxYearFigures;
using sxCarriedInTotals::TsxYearTotals;

const QUuid cOwn = QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-000000000001}"));
const QUuid cBuiltIn = QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-000000000002}"));

struct TsxCase
{
  const char* Name;
  TsxYearTotals Stored;
  TsxYearTotals Operations;
  std::set<int> YearsWithOperations;
  sxCarriedInTotals::TsxWorkedOut Added;
  TsxYearTotals Replaced;
};

} // namespace

TEST(CarriedInTotals, TheOperationsOfAYearWinOverTheTotalsTheFileKeeps)
{
  const TsxCase cases[] = {
    {"the file keeps what the operations make", {{{cOwn, 2022}, {100, 50}}}, {{{cOwn, 2022}, {100, 50}}}, {2022}, {}, {}},
    {"equal up to rounding",
     {{{cOwn, 2022}, {100.004, 49.996}}},
     {{{cOwn, 2022}, {100, 50}}},
     {2022},
     {{{cOwn, false}, -0.004}, {{cOwn, true}, 0.004}},
     {}},
    // The edge of rounding, where a double holds the decimal a little above it.
    {"exactly half a hundredth apart", {{{cOwn, 2022}, {88352.675, 0}}}, {{{cOwn, 2022}, {88352.67, 0}}}, {2022},
     {{{cOwn, false}, -0.005}}, {}},
    {"just past half a hundredth",
     {{{cOwn, 2022}, {88352.676, 0}}},
     {{{cOwn, 2022}, {88352.67, 0}}},
     {2022},
     {{{cOwn, false}, -0.006}},
     {{{cOwn, 2022}, {88352.67, 0}}}},
    {"a fact the file keeps wrong",
     {{{cOwn, 2022}, {600, 0}}},
     {{{cOwn, 2022}, {100, 0}}},
     {2022},
     {{{cOwn, false}, -500}},
     {{{cOwn, 2022}, {100, 0}}}},
    {"a plan the file keeps wrong",
     {{{cBuiltIn, 2021}, {10, 90}}},
     {{{cBuiltIn, 2021}, {10, 30}}},
     {2021},
     {{{cBuiltIn, true}, -60}},
     {{{cBuiltIn, 2021}, {10, 30}}}},
    {"a total of a row without operations in a year that has some",
     {{{cBuiltIn, 2022}, {70, 5}}},
     {{{cOwn, 2022}, {100, 0}}},
     {2022},
     {{{cOwn, false}, 100}, {{cBuiltIn, false}, -70}, {{cBuiltIn, true}, -5}},
     {{{cBuiltIn, 2022}, {0, 0}}}},
    {"a year without operations keeps its totals", {{{cOwn, 2015}, {700, 20}}}, {}, {2022}, {}, {}},
    {"a total the file does not keep is worked out", {}, {{{cOwn, 2022}, {40, 0}}}, {2022}, {{{cOwn, false}, 40}}, {}},
    {"a year whose operations all went since the read",
     {{{cOwn, 2020}, {300, 0}}},
     {},
     {2020},
     {{{cOwn, false}, -300}},
     {{{cOwn, 2020}, {0, 0}}}},
  };
  for (const TsxCase& c : cases) {
    const sxCarriedInTotals::TsxFollowed followed =
      sxCarriedInTotals::FollowOperations(c.Stored, c.Operations, c.YearsWithOperations);
    EXPECT_EQ(followed.Replaced, c.Replaced) << c.Name;
    ASSERT_EQ(followed.Added.size(), c.Added.size()) << c.Name;
    for (const auto& [key, value] : c.Added) {
      const auto found = followed.Added.find(key);
      ASSERT_NE(found, followed.Added.end()) << c.Name;
      EXPECT_NEAR(found->second, value, 1e-9) << c.Name;
    }
  }
}
