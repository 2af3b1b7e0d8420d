// The one list of modules: a program starts the modules of the libraries it links, in the
// list's order whatever order they registered in, and ends them in reverse.

#include "core/sxModules.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList gSteps;

TEST(Modules, ATestProgramStartsOnlyTheModulesOfTheLibrariesItLinks)
{
  // This program links the core and the platform alone.
  EXPECT_TRUE(sxModules::Registered(TsxModuleSlot::msCore));
  EXPECT_FALSE(sxModules::Registered(TsxModuleSlot::msGrid));
  EXPECT_FALSE(sxModules::Registered(TsxModuleSlot::msMoney));
  EXPECT_FALSE(sxModules::Registered(TsxModuleSlot::msPersistence));
}

TEST(Modules, ModulesStartInTheListsOrderAndEndInReverse)
{
  gSteps.clear();
  // The test main started the core; the slots above it are free in this program.
  sxModules::FinaliseAll();
  sxModules::Register(
    TsxModuleSlot::msMoney, [] { gSteps << "money up"; }, [] { gSteps << "money down"; });
  sxModules::Register(
    TsxModuleSlot::msGrid, [] { gSteps << "grid up"; }, [] { gSteps << "grid down"; });
  sxModules::InitialiseAll();
  sxModules::InitialiseAll(); // started modules are not started twice
  sxModules::FinaliseAll();
  sxModules::Register(TsxModuleSlot::msMoney, nullptr, nullptr);
  sxModules::Register(TsxModuleSlot::msGrid, nullptr, nullptr);
  sxModules::InitialiseAll(); // the core again, for the test main to end
  EXPECT_EQ(gSteps, (QStringList{"grid up", "money up", "money down", "grid down"}));
}

} // namespace
