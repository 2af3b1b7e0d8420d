#include "persistence/sxPersistenceModule.h"

#include "core/sxModules.h"
#include "persistence/sxCrypt.h"
#include "persistence/sxCustomFilePatcher.h"
#include "persistence/sxSimpleXMLFileLoader.h"

namespace sxPersistenceModule {

void Initialise()
{
  TsxCrypt::Initialise();
  sxFileLoaders::RegisterFileLoaders();
}

void Finalise()
{
  TsxFilePatcherFactory::Clear();
  TsxCrypt::Finalise();
}

} // namespace sxPersistenceModule

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msPersistence, &sxPersistenceModule::Initialise,
                                          &sxPersistenceModule::Finalise);
} // namespace
