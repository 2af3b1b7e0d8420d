#include "ui/frmMain.h"

#include "core/sxNotificatorClass.h"

TfrmMain::TfrmMain(QWidget* AParent) : QMainWindow(AParent)
{
  setWindowTitle(QStringLiteral("Tallyra"));
  resize(1024, 700);
}

TfrmMain::~TfrmMain()
{
  try {
    sxNotificator::LogAppClosed();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Shutdown error: "));
  }
}
