// The program entry: initialise the core in its fixed order, log the start, show the main
// window and run the event loop.

#include "app/sxAppModule.h"
#include "core/sxCoreModule.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridModule.h"
#include "money/sxMoneyModule.h"
#include "persistence/sxPersistenceModule.h"
#include "ui/frmMain.h"
#include "ui/sxApplication.h"

#include <memory>

int main(int argc, char** argv)
{
  TsxApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QApplication::setOrganizationName(QStringLiteral("Orvanel"));

  // Before anything is logged: a second instance ends inside, silently, with exit code 0.
  sxCoreModule::Initialise();
  sxGridModule::Initialise();
  sxMoneyModule::Initialise();
  sxPersistenceModule::Initialise();
  sxAppModule::Initialise();
  try {
    sxNotificator::LogAppStarted();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Start error: "));
  }

  int exitCode = 0;
  {
    auto mainForm = std::make_unique<TfrmMain>();
    mainForm->show();
    exitCode = TsxApplication::exec();
  }
  sxAppModule::Finalise();
  sxPersistenceModule::Finalise();
  sxMoneyModule::Finalise();
  sxGridModule::Finalise();
  sxCoreModule::Finalise();
  return exitCode;
}
