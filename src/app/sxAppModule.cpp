#include "app/sxAppModule.h"

#include "app/sxEntityConfig.h"
#include "money/sxCategoryRowConfig.h"

void sxAppModule::Initialise()
{
  sxCategoryRowConfigFactory::Install(std::make_unique<TsxEntityConfigFactory>());
}

void sxAppModule::Finalise()
{
  sxCategoryRowConfigFactory::reset();
}
