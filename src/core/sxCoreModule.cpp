#include "core/sxCoreModule.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxErrorLogger.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFloatRoutines.h"

namespace sxCoreModule {

void Initialise()
{
  // Order matters: folders before anything that logs.
  sxFolders::InitialiseFolders();
  sxFloatRoutines::InitialiseFormatSettings();
  TsxCustomEventSubscriber::InitialisePublisherList();
}

void Finalise()
{
  TsxCustomEventSubscriber::FinalisePublisherList();
  TsxErrorLogger::Dispose();
}

} // namespace sxCoreModule
