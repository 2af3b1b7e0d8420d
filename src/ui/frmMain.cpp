#include "ui/frmMain.h"

#include "app/sxAppManager.h"
#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "online/sxAppUpdater.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"
#include "platform/sxMessageEvent.h"
#include "ui/frmErrMsg.h"
#include "ui/sxPatchCleanupPortfolio.h"
#include "ui/sxWndDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace {

const QString cDataFileName = QStringLiteral("iCurrentUserData.idt");
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

// The hourglass from the start of the loading to its end, also after a failure.
class TsxWaitCursorGuard
{
public:
  TsxWaitCursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TsxWaitCursorGuard() { QApplication::restoreOverrideCursor(); }
  TsxWaitCursorGuard(const TsxWaitCursorGuard&) = delete;
  TsxWaitCursorGuard& operator=(const TsxWaitCursorGuard&) = delete;
};

} // namespace

TfrmMain::TfrmMain(QWidget* AParent) : QMainWindow(AParent)
{
  FStarting = true;
  FAppStarted = false;
  setWindowTitle(QStringLiteral("Tallyra"));
  setMinimumSize(800, 462);
  resize(1024, 700);
  TfrmErrMsg::SetMainForm(this);

  FPages = new TsxMoneyPages(this);
  FPages->SetConfigFileName(cDataFileName);
  FPages->SetDataFileName(cDataFileName);
  setCentralWidget(FPages);
  FApp = std::make_unique<TsxMoneyAppManager>(nullptr, FPages);
  FApp->init();
  FApp->SetOnRestartAfterUpdate([this](bool& ACanRestart) {
    ACanRestart = sxWndDialogs::ConfirmRestartAfterUpdate() && AskSaveChanges();
  });
  if (TsxDataFileService* dataFile = FApp->DataFileService())
    dataFile->SetOnLoadFailed([this](TsxDataFileService*, const QString& AMessage) { AppLoadFailed(AMessage); });
  FApp->AppStarted();

  FRestartSteps.SaveConfig = [this] { SaveConfigFiles(); };
  FRestartSteps.FlushDataCache = [] { TsxFiles::Clear(); };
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
  } catch (...) {
    // Nothing is left to report with.
  }
  try {
    TsxFiles::Clear();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Shutdown error: "));
  }
  try {
    if (FApp) {
      FApp->SetTerminating(true);
      FApp->teardown();
    }
    FApp.reset();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Shutdown error: "));
  }
  TfrmErrMsg::SetMainForm(nullptr);
}

QString TfrmMain::RestartExecutable()
{
  return QDir(QCoreApplication::applicationDirPath())
    .filePath(QString::fromLatin1(TsxAppUpdateThread::cExecutableName));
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

void TfrmMain::showEvent(QShowEvent* AEvent)
{
  QMainWindow::showEvent(AEvent);
  if (FAppStarted)
    return;
  FAppStarted = true;
  RunStartup();
}

void TfrmMain::RunStartup()
{
  BeginStartup();
  {
    TsxWaitCursorGuard wait;
    struct TsxEnd
    {
      TfrmMain* Form;
      ~TsxEnd()
      {
        try {
          Form->EndStartup();
          Form->SelectStartPeriod();
        } catch (...) {
          sxNotificator::LogCurrentException(QStringLiteral("Start-up error: "));
        }
      }
    } end{this};
    DoStartup();
  }
  if (FApp->DataFileService() && FApp->DataFileService()->IsNewFile())
    ShowMoneyPage(TsxMoneyPage::mpgSettings);
}

void TfrmMain::BeginStartup()
{
  FStarting = true;
  FPages->setEnabled(false);
}

void TfrmMain::DoStartup()
{
  if (!sxFileSystemRoutines::FileExists(FPages->DataFilePathName()))
    FApp->CreateNewFile();
  setUpdatesEnabled(false);
  try {
    FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    FApp->LoadAppConfig();
  } catch (...) {
    setUpdatesEnabled(true);
    throw;
  }
  setUpdatesEnabled(true);
  repaint();

  struct TsxAfterData
  {
    TfrmMain* Form;
    ~TsxAfterData()
    {
      try {
        Form->FApp->DataFileService()->ConvertDataFilesToLatestFormat();
      } catch (...) {
        sxNotificator::LogCurrentException(QStringLiteral("File conversion failed: "));
      }
      try {
        Form->FPages->StartUpdate();
        Form->FApp->FlushDataCache();
        if (!Form->FPages->ConfigLoadOK() || !Form->FPages->DataLoadOK())
          Form->ShowMoneyPage(TsxMoneyPage::mpgBackups);
      } catch (...) {
        sxNotificator::LogCurrentException(QStringLiteral("Start-up error: "));
      }
    }
  } after{this};
  FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  if (TsxPortfolioControl* portfolio = FPages->Portfolio()) {
    TsxLoadingGuard loading(*portfolio);
    sxPatchCleanupPortfolio::CleanupPortfolio(*portfolio);
  }
}

void TfrmMain::EndStartup()
{
  FPages->setEnabled(true);
  FStarting = false;
}

void TfrmMain::SelectStartPeriod()
{
  TsxPeriodController* periods = FPages->GetPeriodController();
  if (!periods)
    return;
  const std::optional<int> period =
    sxMainFormSteps::SelectStartPeriod(periods->Year(), periods->AllYearsMode(), sxClock::Today());
  if (!period)
    return;
  if (FPages->MoneyControl())
    FPages->MoneyControl()->SetActivePeriodValue(*period);
  if (FPages->Operations())
    FPages->Operations()->SetActivePeriodValue(*period);
}

void TfrmMain::AppLoadFailed(const QString& AMessage)
{
  ShowMoneyPage(TsxMoneyPage::mpgBackups);
  // The report is shown here rather than raised on: the start-up goes on to its end with
  // the backups page open, so the user can restore a copy.
  try {
    sxWndDialogs::ReportLoadFailure(AMessage);
  } catch (const std::exception& E) {
    TfrmErrMsg::ShowError(E);
  }
}

void TfrmMain::ShowMoneyPage(TsxMoneyPage APage)
{
  FRequestedPage = APage;
  for (int i = 0; i < FPages->PageCount(); ++i)
    if (FPages->GetMoneyPageByIndex(i) == APage) {
      FPages->SetActivePage(i);
      return;
    }
}

bool TfrmMain::AskSaveChanges(const std::function<void(bool)>& AOnCancel)
{
  sxMainFormSteps::TsxSaveChangesTarget target{[this] { return FPages->DataChanged(); },
                                               [this] { return FPages->DataLoadOK(); },
                                               [this] { FApp->Save(cAllParts); }, [this] { SaveConfigFiles(); }};
  return sxMainFormSteps::AskSaveChanges(target, AOnCancel);
}

void TfrmMain::SaveConfigFiles()
{
  TsxWaitCursorGuard wait;
  FApp->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
}

void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
  if (!AskSaveChanges()) {
    AEvent->ignore();
    return;
  }
  if (QWidget* focused = QApplication::focusWidget())
    focused->clearFocus();
  sxMainFormSteps::TsxClosingSteps steps;
  steps.StopUpdating = [this] {
    if (FPages->PortfolioDataUpdater())
      FPages->PortfolioDataUpdater()->Stop();
  };
  steps.SaveConfigFiles = [this] { SaveConfigFiles(); };
  steps.FlushDataCacheOnClose = [this] { FApp->DataFileService()->FlushDataCacheOnClose(); };
  steps.UpdateInProgress = [this] { return FApp->AppUpdateInProgress(); };
  steps.WaitForUpdate = [this] { FApp->WaitForAppUpdateComplete(); };
  sxMainFormSteps::RunClosingSteps(steps);
  AEvent->accept();
}
