#include "grid/sxGridModule.h"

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
