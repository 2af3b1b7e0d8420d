/*
 * Sets up and tears down the persistence library through a module registration made during static
 * initialisation. Initialise prepares the cipher, the file loaders, one grid loader class per grid
 * class name, the data patchers and the main-currency patcher, in that order. Finalise unregisters
 * the same grid loaders and clears the patcher factory as a whole. It closes the cipher last, the
 * reverse of Initialise, which opens it first.
 */
#include "persistence/sxPersistenceModule.h"

#include "core/sxModules.h"
#include "grid/sxGridUtilClasses.h"
#include "persistence/sxCrypt.h"
#include "persistence/sxCustomFilePatcher.h"
#include "persistence/sxDataPatchers.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxMoneyAnalyticsLoader.h"
#include "persistence/sxMoneyControlLoader.h"
#include "persistence/sxMoneyOperationsLoader.h"
#include "persistence/sxPortfolioControlLoader.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxTagsControlLoader.h"

#include <vector>

namespace sxPersistenceModule {

namespace {

// The grid loaders by the exact class name of their grid.
struct TsxLoaderRegistration
{
  const char* GridClassName;
  const TsxGridLoaderClass* LoaderClass;
};

// Built once on first call and shared by Initialise and Finalise, so the class objects
// unregistered are exactly the ones that were registered.
const std::vector<TsxLoaderRegistration>& LoaderRegistrations()
{
  static const std::vector<TsxLoaderRegistration> registrations = {
    {"TsxMoneyControl", &TsxMoneyControlLoaderClass::Instance()},
    {"TsxMoneyOperations", &TsxMoneyOperationsLoaderClass::Instance()},
    {"TsxHistoryOperations", &TsxHistoryOperationsLoaderClass::Instance()},
    {"TsxPortfolioControl", &TsxPortfolioControlLoaderClass::Instance()},
    {"TsxMoneyAnalytics", &TsxMoneyAnalyticsLoaderClass::Instance()},
    {"TsxTagsControl", &TsxTagsControlLoaderClass::Instance()},
  };
  return registrations;
}

} // namespace

void Initialise()
{
  TsxCrypt::Initialise();
  sxFileLoaders::RegisterFileLoaders();
  for (const TsxLoaderRegistration& registration : LoaderRegistrations())
    TsxGridUtilClassesManager::RegisterUtilClass(QString::fromLatin1(registration.GridClassName),
                                                 *registration.LoaderClass, TsxUtilClassType::uctLoader);
  sxDataPatchers::RegisterDataPatchers();
  TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxPatcher_ConvertMainCurrency>());
}

void Finalise()
{
  for (const TsxLoaderRegistration& registration : LoaderRegistrations())
    TsxGridUtilClassesManager::UnRegisterUtilClass(*registration.LoaderClass, TsxUtilClassType::uctLoader);
  TsxFilePatcherFactory::Clear();
  TsxCrypt::Finalise();
}

} // namespace sxPersistenceModule

namespace {
// Hands both functions to the persistence slot of the module list when this translation unit's
// statics are initialised.
const TsxModuleRegistration gRegistration(TsxModuleSlot::msPersistence, &sxPersistenceModule::Initialise,
                                          &sxPersistenceModule::Finalise);
} // namespace
