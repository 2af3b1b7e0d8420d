/*
 * Registers the money row classes when the money module slot starts and removes them when it
 * finishes, through a static registration object.
 */
#include "money/sxMoneyModule.h"

#include "core/sxModules.h"
#include "money/sxMoneyRowClasses.h"

void sxMoneyModule::Initialise()
{
  sxMoneyRowClasses::Register();
}

void sxMoneyModule::Finalise()
{
  sxMoneyRowClasses::UnRegister();
}

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msMoney, &sxMoneyModule::Initialise, &sxMoneyModule::Finalise);
} // namespace
