#pragma once
// The program's modules in the one order they start; they end in reverse. Each library with
// start-up work has a module unit (src/<folder>/sx<Folder>Module.cpp) that registers its two
// steps in its slot here before main runs. The build compiles a library's module unit into
// every program that links the library (a static library would leave the unit out, since
// nothing names it), so a program starts exactly the modules of the libraries it holds: the
// program all of them, a test program those of its own layer and below.

enum class TsxModuleSlot
{
  msCore,
  msGrid,
  msMoney,
  msPages,
  msPersistence,
  msApp,
  Count
};

namespace sxModules {

using TsxModuleStep = void (*)();

// Fills a slot (null steps empty it again).
void Register(TsxModuleSlot ASlot, TsxModuleStep AInitialise, TsxModuleStep AFinalise) noexcept;
bool Registered(TsxModuleSlot ASlot);
// Starts every registered module in slot order. A start that fails leaves the modules
// started before it started (FinaliseAll ends them) and raises its failure.
void InitialiseAll();
// Ends the started modules, last first.
void FinaliseAll();

} // namespace sxModules

// One in each module unit: registers the module while the program is being set up.
class TsxModuleRegistration
{
public:
  TsxModuleRegistration(TsxModuleSlot ASlot, sxModules::TsxModuleStep AInitialise,
                        sxModules::TsxModuleStep AFinalise) noexcept
  {
    sxModules::Register(ASlot, AInitialise, AFinalise);
  }
};
