#include "app/sxAppModule.h"

#include "app/sxEntityConfig.h"
#include "core/sxModules.h"
#include "money/sxCategoryRowConfig.h"

void sxAppModule::Initialise()
{
  sxCategoryRowConfigFactory::Install(std::make_unique<TsxEntityConfigFactory>());
}

void sxAppModule::Finalise()
{
  sxCategoryRowConfigFactory::reset();
}

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msApp, &sxAppModule::Initialise, &sxAppModule::Finalise);
} // namespace
