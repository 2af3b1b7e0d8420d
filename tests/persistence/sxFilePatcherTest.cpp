/*
 * Tests the patcher factory: patchers are registered by kind, each registration returning its
 * position within that kind, or -1 for an unknown kind. A lookup by version makes a fresh patcher
 * from the first registered one whose half-open range holds the version. The template patcher
 * writes its id to gLastMade when constructed, so each case resets it and then reads which patcher
 * the factory built.
 */
#include "persistence/sxCustomFilePatcher.h"

#include <gtest/gtest.h>

namespace {

// Two data patchers with overlapping ranges [10, 20) and [15, 30), one scenario patcher
// and one of a kind that does not exist. Each reports which one was made.
int gLastMade = 0;

// From and To are static values the factory reads as the range, and Patch returns To so a caller
// can tell which patcher it got.
template <int Id, std::uint32_t From, std::uint32_t To, TsxFilePatcherKind Kind>
class TsxTestPatcher : public TsxCustomFilePatcher
{
public:
  TsxTestPatcher() { gLastMade = Id; }
  std::uint32_t Patch(TsxMoneyPages*, IsxAppManagerFacade*) override { return To; }
  static std::uint32_t FromVersion() { return From; }
  static std::uint32_t ToVersion() { return To; }
  static TsxFilePatcherKind PatcherKind() { return Kind; }
};

using TsxFirst = TsxTestPatcher<1, 10, 20, TsxFilePatcherKind::fpkData>;
using TsxSecond = TsxTestPatcher<2, 15, 30, TsxFilePatcherKind::fpkData>;
using TsxScenario = TsxTestPatcher<3, 1, 2, TsxFilePatcherKind::fpkScenario>;
using TsxNoKind = TsxTestPatcher<4, 0, 100, static_cast<TsxFilePatcherKind>(3)>;

} // namespace

TEST(FilePatcherFactory, FirstRegisteredPatcherWhoseRangeHoldsTheVersionWins)
{
  TsxFilePatcherFactory::Clear(); // the module registered its own at start-up
  EXPECT_EQ(TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxFirst>()), 0);
  EXPECT_EQ(TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxSecond>()), 1);
  // Scenario patchers are counted apart from data ones, so this first scenario patcher gets 0.
  EXPECT_EQ(TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxScenario>()), 0);
  EXPECT_EQ(TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxNoKind>()), -1);

  const struct
  {
    std::uint32_t version;
    int made; // 0: none applies
  } cases[] = {{9, 0}, {10, 1}, {15, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    gLastMade = 0;
    std::unique_ptr<TsxCustomFilePatcher> patcher;
    EXPECT_EQ(TsxFilePatcherFactory::GetDataPatcherFor(c.version, patcher), c.made != 0);
    EXPECT_EQ(patcher != nullptr, c.made != 0);
    EXPECT_EQ(gLastMade, c.made);
  }

  std::unique_ptr<TsxCustomFilePatcher> patcher;
  ASSERT_TRUE(TsxFilePatcherFactory::GetScenarioPatcherFor(1, patcher));
  EXPECT_EQ(patcher->Patch(nullptr, nullptr), 2u);
  // No configuration patcher was ever registered: nothing is made.
  gLastMade = 0;
  EXPECT_FALSE(TsxFilePatcherFactory::GetConfigPatcherFor(0, patcher));
  EXPECT_EQ(patcher, nullptr);
  EXPECT_EQ(gLastMade, 0);
}

TEST(FilePatcherFactory, ClearForgetsEveryRegistration)
{
  TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxFirst>());
  TsxFilePatcherFactory::Clear();
  std::unique_ptr<TsxCustomFilePatcher> patcher;
  EXPECT_FALSE(TsxFilePatcherFactory::GetDataPatcherFor(10, patcher));
  // After Clear the data list is empty again, so a new registration is back at position 0.
  EXPECT_EQ(TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxFirst>()), 0);
}
