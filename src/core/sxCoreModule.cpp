#include "core/sxCoreModule.h"

#include "core/sxErrorLogger.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFloatRoutines.h"

namespace sxCoreModule {

void Initialise()
{
  // Order matters: folders before anything that logs.
  sxFolders::InitialiseFolders();
  sxFloatRoutines::InitialiseFormatSettings();
}

void Finalise()
{
  TsxErrorLogger::Dispose();
}

} // namespace sxCoreModule
