/*
 * Keeps a start step, an end step and a started flag for each module slot, in storage built on
 * first call so registrations from any unit before main find it. InitialiseAll walks the slots
 * upward and FinaliseAll walks them downward.
 */
#include "core/sxModules.h"

#include <array>
#include <cstddef>

namespace sxModules {

namespace {

struct TsxModuleSteps
{
  TsxModuleStep Initialise = nullptr;
  TsxModuleStep Finalise = nullptr;
  bool Started = false;
};

// Made on first use: the registrations run before main, in no order of their own.
std::array<TsxModuleSteps, static_cast<std::size_t>(TsxModuleSlot::Count)>& Slots()
{
  static std::array<TsxModuleSteps, static_cast<std::size_t>(TsxModuleSlot::Count)> moduleSlots;
  return moduleSlots;
}

} // namespace

void Register(TsxModuleSlot ASlot, TsxModuleStep AInitialise, TsxModuleStep AFinalise) noexcept
{
  const auto index = static_cast<std::size_t>(ASlot);
  if (index >= Slots().size())
    return;
  TsxModuleSteps& slot = Slots()[index];
  slot.Initialise = AInitialise;
  slot.Finalise = AFinalise;
}

bool Registered(TsxModuleSlot ASlot)
{
  const auto index = static_cast<std::size_t>(ASlot);
  return index < Slots().size() && Slots()[index].Initialise != nullptr;
}

void InitialiseAll()
{
  for (TsxModuleSteps& slot : Slots())
    if (slot.Initialise && !slot.Started) {
      slot.Initialise();
      // Set only after the step returns, so a start that throws is not ended by FinaliseAll, and a
      // later InitialiseAll tries it again.
      slot.Started = true;
    }
}

void FinaliseAll()
{
  for (auto it = Slots().rbegin(); it != Slots().rend(); ++it)
    if (it->Started) {
      // Cleared before the step runs, so an end that throws is not run again by a later
      // FinaliseAll.
      it->Started = false;
      if (it->Finalise)
        it->Finalise();
    }
}

} // namespace sxModules
