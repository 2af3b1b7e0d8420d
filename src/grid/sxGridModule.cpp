/*
 * Ties the grid library's start and end to its util-class registry through a static registration
 * in the grid's module slot.
 */
#include "grid/sxGridModule.h"

#include "core/sxModules.h"
#include "grid/sxGridUtilClasses.h"

namespace sxGridModule {

void Initialise()
{
  TsxGridUtilClassesManager::Initialise();
}

void Finalise()
{
  TsxGridUtilClassesManager::Finalise();
}

} // namespace sxGridModule

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msGrid, &sxGridModule::Initialise, &sxGridModule::Finalise);
} // namespace
