#include "persistence/sxPersistenceModule.h"

#include "persistence/sxCrypt.h"
#include "persistence/sxCustomFilePatcher.h"

namespace sxPersistenceModule {

void Initialise()
{
  TsxCrypt::Initialise();
}

void Finalise()
{
  TsxFilePatcherFactory::Clear();
  TsxCrypt::Finalise();
}

} // namespace sxPersistenceModule
