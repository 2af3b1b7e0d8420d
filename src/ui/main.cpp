// The program entry: start the modules in their one order (core/sxModules.h), log the start,
// show the main window and run the event loop.

#include "core/sxModules.h"
#include "core/sxNotificatorClass.h"
#include "ui/frmMain.h"
#include "ui/sxApplication.h"

#include <memory>

int main(int argc, char** argv)
{
  TsxApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QApplication::setOrganizationName(QStringLiteral("Orvanel"));

  // Before anything is logged: a second instance ends inside, silently, with exit code 0.
  sxModules::InitialiseAll();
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
  sxModules::FinaliseAll();
  return exitCode;
}
