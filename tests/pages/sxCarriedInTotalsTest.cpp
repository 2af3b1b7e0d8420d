// The rule the carried-in totals follow: once a past year's operations are read they are the
// records, and a total the file keeps of that year stands only where the year holds no operation.

#include "pages/sxCarriedInTotals.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <vector>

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

// The past operations' figures summed by row and year: an operation bound again replaces what
// it added, a deleted one takes it away, and a load's figures are summed once when asked for;
// whichever way they came, the sums are those of the figures held, a row and year without any
// gone (not a rounding left).
TEST(CarriedInTotals, ThePastOperationsFiguresSumByRowAndYearAsTheyStandNow)
{
  using sxCarriedInTotals::TsxPastFigures;
  using TsxFigures = std::vector<TsxPastFigures::TsxFigure>;
  const QUuid first = QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-0000000000A1}"));
  const QUuid second = QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-0000000000A2}"));
  struct TsxStep
  {
    const char* Name;
    std::function<void(TsxPastFigures&)> Do;
    TsxYearTotals Totals;
    std::set<int> Years;
  };
  const TsxStep steps[] = {
    {"a load tells two operations",
     [&](TsxPastFigures& APast) {
       APast.Set(first, 2022, TsxFigures{{cOwn, false, 0.1}, {cBuiltIn, false, -0.1}}, true);
       APast.Set(second, 2022, TsxFigures{{cOwn, false, 0.2}, {cOwn, true, 5}}, true);
     },
     {{{cOwn, 2022}, {0.1 + 0.2, 5}}, {{cBuiltIn, 2022}, {-0.1, 0}}},
     {2022}},
    {"one bound again into another year",
     [&](TsxPastFigures& APast) { APast.Set(first, 2021, TsxFigures{{cOwn, false, 0.1}}, false); },
     {{{cOwn, 2022}, {0.2, 5}}, {{cOwn, 2021}, {0.1, 0}}},
     {2021, 2022}},
    {"the other bound again with another amount",
     [&](TsxPastFigures& APast) { APast.Set(second, 2022, TsxFigures{{cOwn, false, 0.7}}, false); },
     {{{cOwn, 2022}, {0.7, 0}}, {{cOwn, 2021}, {0.1, 0}}},
     {2021, 2022}},
    {"an operation without figures holds its year",
     [&](TsxPastFigures& APast) { APast.Set(second, 2022, {}, false); },
     {{{cOwn, 2021}, {0.1, 0}}},
     {2021, 2022}},
    {"deleted", [&](TsxPastFigures& APast) { APast.Remove(second); }, {{{cOwn, 2021}, {0.1, 0}}}, {2021}},
    {"a delete of what is not held", [&](TsxPastFigures& APast) { APast.Remove(cOwn); }, {{{cOwn, 2021}, {0.1, 0}}},
     {2021}},
    {"cleared", [&](TsxPastFigures& APast) { APast.Clear(); }, {}, {}},
  };
  TsxPastFigures past;
  for (const TsxStep& step : steps) {
    step.Do(past);
    EXPECT_EQ(past.Years(), step.Years) << step.Name;
    const TsxYearTotals& totals = past.Totals();
    ASSERT_EQ(totals.size(), step.Totals.size()) << step.Name;
    for (const auto& [key, expected] : step.Totals) {
      const auto found = totals.find(key);
      ASSERT_NE(found, totals.end()) << step.Name;
      EXPECT_NEAR(found->second.Fact, expected.Fact, 1e-9) << step.Name;
      EXPECT_NEAR(found->second.Plan, expected.Plan, 1e-9) << step.Name;
    }
  }
}

// A load's hundred thousand operations are found by ID again: edited, deleted and told anew in
// any order, among IDs written by hand that differ in a few bytes only, every operation keeps
// its own figures and the sums stay those of the operations held (counted against a plain
// record of each operation's figures).
TEST(CarriedInTotals, ManyPastOperationsEditedAndDeletedKeepTheirOwnFigures)
{
  using sxCarriedInTotals::TsxPastFigures;
  using TsxFigures = std::vector<TsxPastFigures::TsxFigure>;
  const auto idOf = [](int AIndex) {
    // IDs that share all but their last bytes, as hand-made ones do
    return QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-%1}").arg(AIndex, 12, 16, QLatin1Char('0')));
  };
  const QUuid rows[] = {cOwn, cBuiltIn, QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000003}"))};
  struct TsxHeld
  {
    int Year;
    TsxFigures Figures;
  };
  std::map<int, TsxHeld> held;
  TsxPastFigures past;
  unsigned seed = 12345;
  const auto next = [&seed](unsigned AModulo) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % AModulo;
  };
  const auto figuresOf = [&](int AIndex) {
    TsxFigures figures;
    for (unsigned i = next(3); i > 0; --i)
      figures.push_back({rows[next(3)], next(2) == 0, double(AIndex % 97) + 0.25 * i});
    return figures;
  };
  // More than a few thousand: the records fill several blocks.
  constexpr int loaded = 10000;
  for (int i = 0; i < loaded; ++i) {
    held[i] = {2015 + i % 7, figuresOf(i)};
    past.Set(idOf(i), held[i].Year, held[i].Figures, true);
  }
  for (int step = 0; step < 20000; ++step) {
    const int index = static_cast<int>(next(loaded + 500));
    if (next(3) == 0) {
      past.Remove(idOf(index));
      held.erase(index);
    } else {
      held[index] = {2014 + static_cast<int>(next(9)), figuresOf(index)};
      past.Set(idOf(index), held[index].Year, held[index].Figures, false);
    }
  }
  TsxYearTotals expected;
  std::set<int> years;
  for (const auto& [index, operation] : held) {
    years.insert(operation.Year);
    for (const auto& figure : operation.Figures) {
      TsxYearFigures& total = expected[{figure.Row, operation.Year}];
      (figure.Plan ? total.Plan : total.Fact) += figure.Value;
    }
  }
  ASSERT_EQ(past.Count(), held.size());
  for (int i = 0; i < loaded + 500; ++i)
    ASSERT_EQ(past.Holds(idOf(i)), held.count(i) == 1) << i;
  EXPECT_EQ(past.Years(), years);
  const TsxYearTotals& totals = past.Totals();
  ASSERT_EQ(totals.size(), expected.size());
  for (const auto& [key, total] : expected) {
    const auto found = totals.find(key);
    ASSERT_NE(found, totals.end());
    EXPECT_NEAR(found->second.Fact, total.Fact, 1e-6);
    EXPECT_NEAR(found->second.Plan, total.Plan, 1e-6);
  }
}

// The records of a load lie in blocks of a few thousand: the first and the last record of a
// block deleted, the last record of all (alone in its block) too, new ones added in the places
// left, moved records edited with more figures than they had; then everything cleared and a
// second load naming the rows in another order, by the places it is told anew. The sums are
// those of a plain record of each operation's figures, every time.
TEST(CarriedInTotals, PastOperationsAtTheEdgesOfTheirBlocksAndASecondLoadKeepTheirOwnFigures)
{
  using sxCarriedInTotals::TsxPastFigures;
  const auto idOf = [](int AIndex) {
    return QUuid::fromString(QStringLiteral("{6B0C8F6E-1B7E-4E0B-9C1D-%1}").arg(AIndex, 12, 16, QLatin1Char('0')));
  };
  const QUuid rows[] = {cOwn, cBuiltIn, QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000003}"))};
  struct TsxHeld
  {
    int Year;
    std::vector<std::pair<int, double>> Figures; // the row's index in rows (negative: a plan), the value
  };
  std::map<int, TsxHeld> held;
  TsxPastFigures past;
  const auto heldOf = [](int AIndex, int AFigures) {
    TsxHeld operation{2015 + AIndex % 5, {}};
    for (int i = 0; i < AFigures; ++i)
      operation.Figures.push_back({(AIndex + i) % 3 * (i % 2 == 0 ? 1 : -1) - (i % 2), 0.5 * (AIndex % 89) + i});
    return operation;
  };
  const auto rowOf = [&](int AFigureRow) { return rows[AFigureRow < 0 ? -AFigureRow - 1 : AFigureRow]; };
  const auto set = [&](int AIndex, const TsxHeld& AOperation, bool ALoading) {
    std::vector<TsxPastFigures::TsxPlacedFigure> placed;
    for (const auto& [row, value] : AOperation.Figures)
      placed.push_back({past.RowPlace(rowOf(row)), row < 0, value});
    past.SetPlaced(idOf(AIndex), AOperation.Year, placed, ALoading);
    held[AIndex] = AOperation;
  };
  const auto check = [&](const std::string& AWhen) {
    SCOPED_TRACE(AWhen);
    TsxYearTotals expected;
    for (const auto& [index, operation] : held)
      for (const auto& [row, value] : operation.Figures) {
        TsxYearFigures& total = expected[{rowOf(row), operation.Year}];
        (row < 0 ? total.Plan : total.Fact) += value;
      }
    ASSERT_EQ(past.Count(), held.size());
    for (const auto& [index, operation] : held)
      ASSERT_TRUE(past.Holds(idOf(index))) << index;
    const TsxYearTotals& totals = past.Totals();
    ASSERT_EQ(totals.size(), expected.size());
    for (const auto& [key, total] : expected) {
      const auto found = totals.find(key);
      ASSERT_NE(found, totals.end());
      EXPECT_NEAR(found->second.Fact, total.Fact, 1e-6);
      EXPECT_NEAR(found->second.Plan, total.Plan, 1e-6);
    }
  };
  constexpr int block = 4096, loaded = 2 * block + 1;
  for (int i = 0; i < loaded; ++i)
    set(i, heldOf(i, 1 + i % 3), true);
  check("loaded");
  for (const int index : {0, block - 1, block, 2 * block - 1, loaded - 1}) {
    past.Remove(idOf(index));
    held.erase(index);
    EXPECT_FALSE(past.Holds(idOf(index))) << index;
    check("deleted " + std::to_string(index));
  }
  for (int i = loaded; i < loaded + 7; ++i)
    set(i, heldOf(i, 2), false);
  check("added");
  // The records moved into the places of those deleted, given more figures than they had room for.
  for (const int index : {loaded - 2, loaded - 3, 2 * block - 2, 1})
    set(index, heldOf(index + 1, 7), false);
  check("edited");
  const std::uint64_t clears = past.Clears();
  past.Clear();
  held.clear();
  EXPECT_EQ(past.Clears(), clears + 1);
  check("cleared");
  for (int i = loaded + 6; i >= 0; i -= 3)
    set(i, heldOf(i + 2, 1 + i % 4), true);
  check("loaded again");
}
