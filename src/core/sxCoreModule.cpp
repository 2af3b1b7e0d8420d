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
#include "platform/sxMessageBox.h"

#include <cstdio>
#include <cstdlib>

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
  // A second instance ends here, before it writes anything, with exit code 0: the running
  // instance brings its window forward, or, when it does not answer, the user is told. Where
  // the lock cannot be had at all, the program does not start either: nothing would keep a
  // second start from writing the same data file. The user is told why (the failure is logged
  // where raised) and the start ends with 1.
  bool first = false;
  try {
    first = sxAppSingleInstance::AcquireSingleInstance();
  } catch (const EOSError& E) {
    sxMessageBox::Show(E.Message(), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
    std::fflush(nullptr);
    std::_Exit(1);
  }
  if (!first) {
    if (!sxAppSingleInstance::AskRunningInstanceToShow(3000))
      sxMessageBox::Show(QStringLiteral("Программа уже запущена, но её окно не удалось показать.\r\n\r\n"
                                        "Найдите окно Tallyra на панели задач или закройте программу и запустите её "
                                        "снова."),
                         QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONWARNING);
    std::fflush(nullptr);
    std::_Exit(0);
  }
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
