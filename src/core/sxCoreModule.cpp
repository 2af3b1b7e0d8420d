#include "core/sxCoreModule.h"

#include "core/sxErrorLogger.h"
#include "core/sxFileSystemRoutines.h"

namespace sxCoreModule {

void Initialise()
{
  // Order matters: folders before anything that logs.
  sxFolders::InitialiseFolders();
}

void Finalise()
{
  TsxErrorLogger::Dispose();
}

} // namespace sxCoreModule
