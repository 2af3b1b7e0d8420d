#include "ui/frmMain.h"

#include "app/sxAppManager.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxNotificatorClass.h"
#include "online/sxAppUpdater.h"
#include "platform/sxMessageEvent.h"
#include "ui/frmErrMsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

TfrmMain::TfrmMain(QWidget* AParent) : QMainWindow(AParent)
{
  setWindowTitle(QStringLiteral("Tallyra"));
  resize(1024, 700);
  TfrmErrMsg::SetMainForm(this);
  FRestartSteps.ReleaseSingleInstance = [] { sxAppSingleInstance::ReleaseSingleInstance(); };
  FRestartSteps.StartProcess = [](const QString& AExecutable) { return QProcess::startDetached(AExecutable, {}); };
  FRestartSteps.Exit = [](int ACode) {
    // The close handlers must not run on a restart: end here, with what was logged on disk.
    std::fflush(nullptr);
    std::_Exit(ACode);
  };
}

TfrmMain::~TfrmMain()
{
  TfrmErrMsg::SetShuttingDown(true);
  try {
    sxNotificator::LogAppClosed();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Shutdown error: "));
  }
  TfrmErrMsg::SetMainForm(nullptr);
}

QString TfrmMain::RestartExecutable()
{
  return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(TsxAppUpdateThread::cExecutableName));
}

bool TfrmMain::event(QEvent* AEvent)
{
  if (AEvent->type() == TsxMessageEvent::eventType()) {
    auto* message = static_cast<TsxMessageEvent*>(AEvent);
    if (message->Msg() == TsxCustomAppManager::cRestartMessage) {
      message->SetResult(0);
      sxMainFormSteps::RestartAfterUpdate(FRestartSteps, RestartExecutable());
      return true;
    }
  }
  return QMainWindow::event(AEvent);
}
