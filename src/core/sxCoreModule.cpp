#include "core/sxCoreModule.h"

#include "core/sxAppSingleInstance.h"
#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxModules.h"
#include "core/sxNotificatorClass.h"

#include <QFileInfo>

namespace sxCoreModule {

void Initialise()
{
  // Order matters: folders before anything that logs.
  sxFolders::InitialiseFolders();
  sxFloatRoutines::InitialiseFormatSettings();
  sxFileSystemRoutines::InitialiseInUseList();
  // The date forms follow the locale of this moment and never change afterwards.
  sxDateFormats::Initialise();
  sxConstants::InitialiseInstrumentLists();
  // A second program on the data file ends here, before it writes anything (the running one
  // brings its window forward, or, when it does not answer, the user is told); so does a start
  // that cannot tell whether another program works there (the user is told why). The lock is
  // that of the default data folder; the search for the data file, when it settles on another
  // folder, takes that folder's lock before it writes there. A missing folder is nobody's: a
  // program working in it would hold its lock file there.
  if (QFileInfo(sxFolders::UserFilesFolder()).isDir())
    sxAppSingleInstance::HoldDataFolderOrEnd(sxFolders::UserFilesFolder());
  TsxCustomDataFileLoader::ResetFileLoaders();
  TsxFiles::Instance();
  TsxCustomEventSubscriber::InitialisePublisherList();
}

void Finalise()
{
  TsxCustomEventSubscriber::FinalisePublisherList();
  // Pending documents are written before the loaders are forgotten.
  TsxFiles::Dispose();
  TsxCustomDataFileLoader::ResetFileLoaders();
  try {
    sxAppSingleInstance::ReleaseSingleInstance();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Single instance release error: "));
  }
  sxConstants::FinaliseInstrumentLists();
  sxFileSystemRoutines::FinaliseInUseList();
  TsxErrorLogger::Dispose();
}

} // namespace sxCoreModule

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msCore, &sxCoreModule::Initialise, &sxCoreModule::Finalise);
} // namespace
