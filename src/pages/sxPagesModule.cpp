/*
 * Hooks the pages library into the module registry: its start registers the event relays, and its
 * end frees the bind manager and portfolio linker, then unregisters the relays.
 */
#include "pages/sxPagesModule.h"

#include "core/sxModules.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

void sxPagesModule::Initialise()
{
  sxEventRelays::Register();
}

void sxPagesModule::Finalise()
{
  TsxBindManager::Reset();
  TsxPortfolioLinker::Reset();
  sxEventRelays::UnRegister();
}

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msPages, &sxPagesModule::Initialise, &sxPagesModule::Finalise);
} // namespace
