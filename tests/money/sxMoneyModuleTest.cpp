// The money test program starts the modules of its own layer and those below, and no other.

#include "core/sxModules.h"

#include <gtest/gtest.h>

namespace {

TEST(MoneyModule, TheMoneyTestProgramStartsTheModulesUpToItsOwn)
{
  EXPECT_TRUE(sxModules::Registered(TsxModuleSlot::msCore));
  EXPECT_TRUE(sxModules::Registered(TsxModuleSlot::msGrid));
  EXPECT_TRUE(sxModules::Registered(TsxModuleSlot::msMoney));
  EXPECT_FALSE(sxModules::Registered(TsxModuleSlot::msPersistence));
}

} // namespace
