#include "core/sxCoreModule.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFloatRoutines.h"

namespace sxCoreModule {

void Initialise()
{
  // Order matters: folders before anything that logs.
  sxFolders::InitialiseFolders();
  sxFloatRoutines::InitialiseFormatSettings();
  // The date forms follow the locale of this moment and never change afterwards.
  sxDateFormats::Initialise();
  TsxCustomEventSubscriber::InitialisePublisherList();
}

void Finalise()
{
  TsxCustomEventSubscriber::FinalisePublisherList();
  TsxErrorLogger::Dispose();
}

} // namespace sxCoreModule
