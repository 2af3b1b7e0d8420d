#include "ui/frmMain.h"

#include "app/sxAppManager.h"
#include "app/sxAccountingService.h"
#include "app/sxActionCommands.h"
#include "app/sxActionIntf.h"
#include "app/sxBackupsControl.h"
#include "app/sxCustomAppService.h"
#include "app/sxDataExportService.h"
#include "app/sxGovernorService.h"
#include "app/sxOperationsPopupList.h"
#include "app/sxDataFileService.h"
#include "app/sxEditDialogService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxOperationsService.h"
#include "app/sxPickerItemExporters.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxOperationsPopupList.h"
#include "app/sxScreenPlacement.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxHyperlink.h"
#include "grid/sxPeriodController.h"
#include "money/sxCategoryRow.h"
#include "persistence/sxSafeFileSaver.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxTags.h"
#include "money/sxTagsControl.h"
#include "online/sxAppUpdater.h"
#include "pages/sxCategoryRoutines.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"
#include "platform/sxMessageBox.h"
#include "platform/sxWindowMove.h"
#include "platform/sxMessageEvent.h"
#include "ui/frmAbout.h"
#include "ui/frmErrMsg.h"
#include "ui/frmFullScreenTopToolbar.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxEntityEditDialogs.h"
#include "ui/sxExportFileDialog.h"
#include "ui/sxAppSysMenu.h"
#include "ui/sxKeyPreview.h"
#include "ui/sxMainActions.h"
#include "ui/sxMainHotLinks.h"
#include "ui/sxMenuCarousel.h"
#include "ui/sxOperationMenus.h"
#include "ui/sxMainFormHandlers.h"
#include "ui/sxMainFormTabs.h"
#include "ui/sxOperationEditingHost.h"
#include "ui/sxPatchCleanupPortfolio.h"
#include "ui/sxShadeForm.h"
#include "ui/sxToolFormFactory.h"
#include "ui/sxYearSelection.h"
#include "ui/sxWndDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const QString cDataFileName = QStringLiteral("iCurrentUserData.idt");
// The full-screen toolbar's requests: leave full screen, choose a year, and a window-menu
// command posted to the window.
constexpr quint32 cSwitchFullScreenRequest = 1924;
constexpr quint32 cSelectYearByIndexMessage = 1925;
constexpr quint32 cSysCommandMessage = 0x0112;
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

// The window as the manager and its services size, maximise and make it full screen.
class TfrmMain::TsxMainWindowAdapter : public IsxAppMainWindow
{
public:
  explicit TsxMainWindowAdapter(QMainWindow& AWindow) : FWindow(AWindow) {}

  // The bounds are the client area's, read and put alike: a window put back where its
  // bounds were read stands there under any window manager and on a bare server. The frame's
  // corner would not do: before the window manager has framed the window at a start its frame
  // is not known, so a place read as the frame's would be taken as the client area's and the
  // window would come back higher and further left by the frame.
  // A maximised window's bounds are those it goes back to: the maximised size is never taken
  // for the normal one.
  QRect Bounds() const override
  {
    if (FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) {
      const QRect normal = FWindow.normalGeometry();
      if (normal.isValid())
        return normal;
    }
    return FWindow.geometry();
  }
  void SetBounds(const QRect& ABounds) override
  {
    if (ABounds.isValid())
      FWindow.setGeometry(ABounds);
  }
  TsxWindowState WindowState() const override
  {
    const Qt::WindowStates state = FWindow.windowState();
    if (state & Qt::WindowMaximized)
      return TsxWindowState::wsMaximized;
    if (state & Qt::WindowMinimized)
      return TsxWindowState::wsMinimized;
    return TsxWindowState::wsNormal;
  }
  void SetWindowState(TsxWindowState AState) override
  {
    Qt::WindowStates state = FWindow.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (AState == TsxWindowState::wsMaximized)
      state |= Qt::WindowMaximized;
    else if (AState == TsxWindowState::wsMinimized)
      state |= Qt::WindowMinimized;
    FWindow.setWindowState(state);
  }
  bool Borderless() const override { return FWindow.windowFlags().testFlag(Qt::FramelessWindowHint); }
  void SetBorderless(bool AValue) override
  {
    if (Borderless() == AValue)
      return;
    // A window whose flags change is hidden by Qt: it is shown again as it was.
    const bool shown = FWindow.isVisible();
    FWindow.setWindowFlag(Qt::FramelessWindowHint, AValue);
    if (shown)
      FWindow.show();
  }
  QMargins Paddings() const override { return FWindow.contentsMargins(); }
  void SetPaddings(const QMargins& AValue) override { FWindow.setContentsMargins(AValue); }
  QSize ScreenSize() const override
  {
    const QScreen* screen = FWindow.screen() ? FWindow.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
  }
  void RepaintNow() override { FWindow.repaint(); }
  QObject* MessageReceiver() override { return &FWindow; }

private:
  QMainWindow& FWindow;
};

// The window-menu items as the main window shows and runs them.
class TfrmMain::TsxSysMenuForm : public IsxAppSysMenuForm
{
public:
  explicit TsxSysMenuForm(TfrmMain& AForm) : FForm(AForm) {}

  void SetSysMenuItems(const std::vector<sxAppSysMenu::TsxSysMenuItem>& AItems) override
  {
    sxAppSysMenu::FillMenu(FForm.FSysMenuPopup, AItems, [this](int ACommand) {
      FForm.FSysMenu->WMSysCommand(ACommand);
      // A checkable item toggles itself when chosen; the marks go back where they belong.
      SyncCommandChecks();
    });
    SyncCommandChecks();
  }
  void SetSysMenuItemChecked(int ACommand, bool AChecked) override
  {
    sxAppSysMenu::SetMenuItemChecked(FForm.FSysMenuPopup, ACommand, AChecked);
  }
  void RunSysMenuAction(int ACommand) override
  {
    using namespace sxAppSysMenu;
    IsxAppMainFormService* mainForm = FForm.FApp->Supports<IsxAppMainFormService>();
    IsxAccountingService* accounting = FForm.FApp->Supports<IsxAccountingService>();
    switch (ACommand) {
    case cmdSwitchCompactView:
      if (mainForm)
        mainForm->SetCompactView(!mainForm->GetCompactView());
      break;
    case cmdSwitchShowPlan:
      if (accounting)
        accounting->SetShowPlan(!accounting->GetShowPlan());
      break;
    case cmdSwitchFullscreen:
      if (mainForm)
        mainForm->SetFullScreen(!mainForm->GetFullScreen());
      break;
    case cmdSave: {
      TsxWaitCursorGuard wait;
      FForm.FApp->StartSave(cAllParts);
      break;
    }
    case cmdAbout:
      if (QAction* about = FForm.FActions->Action(QStringLiteral("acAbout")))
        about->trigger();
      break;
    default:
      break;
    }
    SyncCommandChecks();
  }
  int SelectYearByIndex(int AIndex) override { return FForm.SelectYearByIndex(AIndex); }

  // The marks of compact view, plan and full screen follow the states.
  void SyncCommandChecks()
  {
    using namespace sxAppSysMenu;
    const IsxAppMainFormService* mainForm = FForm.FApp->Supports<IsxAppMainFormService>();
    const IsxAccountingService* accounting = FForm.FApp->Supports<IsxAccountingService>();
    SetSysMenuItemChecked(cmdSwitchCompactView, mainForm && mainForm->GetCompactView());
    SetSysMenuItemChecked(cmdSwitchShowPlan, accounting && accounting->GetShowPlan());
    SetSysMenuItemChecked(cmdSwitchFullscreen, mainForm && mainForm->GetFullScreen());
    for (QAction* action : FForm.FSysMenuPopup->actions())
      if (const int command = action->data().toInt();
          command == cmdAllYears || (command >= cmdMinYear && command <= cmdMaxYear))
        action->setChecked(command == FForm.FSysMenu->LastYearCheckedSysMenuItem());
  }

private:
  TfrmMain& FForm;
};

class TfrmMain::TsxQuestionOpen
{
public:
  explicit TsxQuestionOpen(TfrmMain& AForm) : FForm(AForm) { ++FForm.FQuestionsOpen; }
  ~TsxQuestionOpen() { --FForm.FQuestionsOpen; }
  TsxQuestionOpen(const TsxQuestionOpen&) = delete;
  TsxQuestionOpen& operator=(const TsxQuestionOpen&) = delete;

private:
  TfrmMain& FForm;
};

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
  // What the form resource sets on the manager.
  FApp->SetImmediateRestartAfterUpdate(false);
  FApp->SetUpdateRetryInterval(14400000);
  FApp->SetOneUpdatePerDays(5);
  FWindowAdapter = std::make_unique<TsxMainWindowAdapter>(*this);
  FApp->SetMainForm(FWindowAdapter.get());
  WatchShowRequests();
  FRestartWait = new QTimer(this);
  FRestartWait->setInterval(250);
  connect(FRestartWait, &QTimer::timeout, this, [this] { FApp->RestartTimerElapsed(); });
  FApp->SetOnRestartAfterUpdate([this](bool& ACanRestart) { ACanRestart = RestartComesDue(); });
  if (TsxDataFileService* dataFile = FApp->DataFileService()) {
    dataFile->SetOnLoadFailed([this](TsxDataFileService*, const QString& AMessage) { AppLoadFailed(AMessage); });
    // A Ctrl+S whose file could not be written says so as when the write was made in its handler.
    dataFile->SetOnSaveFailed([](const std::exception& AError) { TfrmErrMsg::ShowError(AError); });
    dataFile->SetOnSaveWarning([](const QString& ANote) {
      sxMessageBox::Show(ANote, QStringLiteral("Предупреждение"), sxMB::OK | sxMB::ICONWARNING);
    });
  }
  WirePages();
  WireManager();
  FActions = new TsxMainActions(*this);
  if (QAction* about = FActions->Action(QStringLiteral("acAbout")))
    connect(about, &QAction::triggered, this, [this] { TfrmAbout::Execute(this, *FApp); });
  FOperationMenus = new TsxOperationMenus(*this, *FActions);
  FHotLinks = new TsxMainHotLinks(*this);
  FActions->BuildMainMenu(sxMainFormTabs::Install(this, FApp.get()));
  FBaseCaption = windowTitle();
  FcbSelectedYear = new QComboBox(this);
  FcbSelectedYear->hide();
  connect(FcbSelectedYear, &QComboBox::currentIndexChanged, this, [this] {
    if (FYearChangeAttached)
      cbYearsChange();
  });
  FSysMenuPopup = new QMenu(this);
  FSysMenuForm = std::make_unique<TsxSysMenuForm>(*this);
  FSysMenu = std::make_unique<TsxAppSysMenu>(*FSysMenuForm);
  // The window manager keeps its own window menu: the program's items open with Alt+Space.
  // Most desktops take Alt+Space for their own menu, so F10, which none of them takes, opens
  // it as well, and so does "Меню окна" of the main menu.
  FSysMenuPopup->setTitle(QStringLiteral("Меню окна"));
  FSysMenuPopup->menuAction()->setObjectName(QStringLiteral("miWindowMenu"));
  for (const QKeySequence& key : {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::Key_F10)}) {
    auto* sysMenuKey = new QShortcut(key, this);
    connect(sysMenuKey, &QShortcut::activated, this, [this] { PopupSysMenu(); });
  }
  if (QMenu* mainMenu = FActions->MainMenu())
    mainMenu->addMenu(FSysMenuPopup);
  // The window's keys, the year keys among them, before any control sees them.
  FActions->SetOnYearKey([this](bool ASwitchAllYears) { YearKey(ASwitchAllYears); });
  new TsxKeyPreview(this, [this](QKeyEvent* AEvent) { return FActions->PreviewKey(AEvent); });
  FApp->SetOnFullScreenChanged([this](IsxAppMainFormService*) { AppFullScreenChanged(); });
  FlnkYear = new TsxYearLink(FHotLinks->Carousel());
  FlnkYear->SetOnSelect([this](int AIndex) { SelectYearByIndex(AIndex); });
  FillYearList(true);
  ConstructSysMenu();
  // A data folder that cannot be written, or a backup folder that cannot be made, is told
  // after the start-up; the window opens whatever happens here.
  try {
    FApp->AppStarted();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Start-up error: "));
  }

  // The restart leaves the file and the backups as the close does.
  FRestartSteps.SaveConfig = [this] { SaveConfigFiles(); };
  FRestartSteps.FlushDataCache = [this] { FApp->DataFileService()->FlushDataCacheOnClose(); };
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
    if (FApp)
      FApp->FinishSaveInFlight();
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
  FWindowAdapter.reset();
  // The dialogs' sources point into this window.
  TfrmMoneyOperation::SetUserTagsSource({});
  TfrmMoneyOperation::SetNewTagMaker({});
  TfrmMoneyOperation::SetTagSelectorSizeStore({});
  TfrmErrMsg::SetMainForm(nullptr);
}

void TfrmMain::WirePages()
{
  FOperationHost = std::make_unique<TsxMoneyPagesOperationHost>(FPages);
  FPages->SetOnNewOperationRequest([this](QObject*, TsxMoneyOperationInfo& AInfo) {
    sxOperationEditing::NewOperationRequest(*FOperationHost, AInfo);
  });
  FPages->SetOnEditOperationRequest([this](QObject*, TsxMoneyOperationInfo& AInfo) {
    sxOperationEditing::EditOperationRequest(*FOperationHost, AInfo);
  });
  FPages->SetOnDeleteOperationRequest([](QObject*, TsxMoneyOperationInfo* AInfo) {
    if (AInfo)
      AInfo->Result = sxWndDialogs::ConfirmDeleteOperation();
  });
  FPages->SetOnDeleteOperationsByCategoryRequest(
    [this](QObject* ASender, const QUuid&, const QString& ATitle, int AActivePeriod, bool& ACanDelete) {
      DeleteOperationsByCategoryRequest(ASender, ATitle, AActivePeriod, ACanDelete);
    });
  FPages->SetOnPeriodChanged([this](QObject*) { PeriodChanged(); });

  TfrmMoneyOperation::SetUserTagsSource([this](TsxCloudTagList& AList) {
    if (FPages->Tags())
      TsxCategoryRoutines::AppendAllTagsTo(FPages->Tags(), AList);
  });
  TfrmMoneyOperation::SetNewTagMaker([this](const QString& AName, TsxCloudTagList& AList) {
    return FOperationHost->AddNewTag(AName, AList);
  });
  TsxTagSelectorSizeStore sizes;
  sizes.Read = [this](const QString& AName) { return FApp->ConfigVariables().Values(AName); };
  sizes.Write = [this](const QString& AName, const QString& AValue) { FApp->ConfigVariables().SetValue(AName, AValue); };
  TfrmMoneyOperation::SetTagSelectorSizeStore(sizes);
}

void TfrmMain::WireManager()
{
  // The tool windows the services ask for (the select dialog of the main-currency and
  // start-year pickers among them) are this window's.
  FApp->SetOnToolFormNeeded([this](TsxToolFormType AFormType, QObject*& AForm) {
    AForm = sxToolFormFactory::CreateToolForm(AFormType, this);
  });
  if (auto* editing = FApp->Supports<TsxEditDialogService>())
    sxEntityEditDialogs::Install(
      *editing, this,
      [this] {
        QStringList list;
        if (FPages->Portfolio())
          TsxPortfolioControlCategoryExporter(FPages->Portfolio()).GetCurrenciesFullList(&list);
        return list;
      },
      [this]() -> TsxTagsControlGrid* { return FPages->Tags(); });

  FApp->SetOnConfirmBackupBeforeAction([](TsxDataFileService*, const QString& AAction, int& AAnswer) {
    AAnswer = sxWndDialogs::AskBackupBeforeAction(AAction);
  });
  if (auto* currency = FApp->Supports<TsxMainCurrencyService>()) {
    currency->SetOnCurrencyChangeRequest([currency](QObject*, const QByteArray& ACurrency, int& AResult) {
      AResult = sxWndDialogs::ConfirmMainCurrencyChange(QString::fromLatin1(currency->GetMainCurrency()),
                                                        QString::fromLatin1(ACurrency));
    });
    currency->SetOnCurrencyChangeInOpsRequest(
      [currency](QObject*, const QByteArray& ACurrency, int& AResult, double& AConversionRate) {
        const QString current = QString::fromLatin1(currency->GetMainCurrency());
        const QString next = QString::fromLatin1(ACurrency);
        AResult = sxWndDialogs::AskCurrencyInOperations(current, next);
        // The rates the file holds (each in the current main currency) suggest the conversion.
        const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
        const double from = current.isEmpty() ? 0 : currencies.GetRateEx(currencies.DefaultOwner(), current.toLatin1());
        const double to = currencies.GetRateEx(currencies.DefaultOwner(), ACurrency);
        const double held = from > 0 && to > 0 ? from / to : 0;
        if (AResult == IDNO && !sxWndDialogs::AskConversionRate(current, next, held, AConversionRate))
          AResult = IDCANCEL;
      });
  }
  FApp->SetOnStartYearChangeRequest([this](TsxAccountingService* ASender, TsxYear AStartYear, int& AResult) {
    auto* operations = FApp->Supports<IsxOperationsService>();
    const double earliest = operations && operations->OperationCount() > 0 ? operations->MinOperationDate() : 0;
    AResult = sxWndDialogs::StartYearChangeRequest(AStartYear, ASender ? ASender->GetStartYear() : AStartYear, earliest);
  });
  FApp->SetOnCopyOperationsConfirm([this](TsxMoneyAppManager*, TsxCustomNode* ASrcNode, bool& AAllow, bool AToPlan,
                                           int ACount, int AOption, TsxCustomNode* ADstNode) {
    AAllow = CopyOperationsConfirm(ASrcNode, AToPlan, ACount, AOption, ADstNode);
  });
  // The notices of finished steps stay silent at start-up, where applying the settings
  // fires the same events.
  FApp->SetAfterNewDataFile([this](TsxDataFileService*) {
    if (!FStarting)
      sxWndDialogs::NotifyNewDataFile();
  });
  FApp->SetAfterMainCurrencyChangeCompleted([this](QObject*, const QString& ACode) {
    if (FStarting)
      return;
    const auto* currency = dynamic_cast<const TsxMainCurrencyService*>(FApp->Supports<IsxMainCurrencyService>());
    sxWndDialogs::NotifyMainCurrencyChanged(ACode, currency ? currency->RatesNotFromTheFile() : QByteArrayList(),
                                            currency ? currency->RatesUnknown() : QByteArrayList());
  });
  FApp->SetOnAccountingModeChanged([this](TsxMoneyAppManager*) {
    const auto* accounting = FApp->Supports<IsxAccountingService>();
    if (FStarting || !accounting)
      return;
    sxWndDialogs::NotifyAccountingModeChanged(accounting->GetAccountingMode() == TsxMoneyAccountingMode::macmSimple
                                                ? QStringLiteral("Простой")
                                                : QStringLiteral("Расширенный"));
  });
  FApp->SetOnBackupRestoreConfirm([](QObject*, const QString& AFileName, bool& AAllow) {
    AAllow = sxWndDialogs::ConfirmBackupRestore(AFileName);
  });
  // What the restored file's load found (every year is read by then) is told as the restore
  // ends, as a start tells it, before the success.
  FApp->SetOnBackupRestored([this](QObject*, const QString& AFileName) {
    ReportStartupProblems();
    sxWndDialogs::NotifyBackupRestored(AFileName);
  });
  // A restored file is taken up as at the start of the program.
  FApp->SetOnBackupRestoreStarted([this](QObject*) {
    // The past years still to come are read from the file in use now: once the backup is in
    // its place they would be read from that one, into the data of this one.
    try {
      FPages->EnsureHistoryLoaded();
      // What that read keeps cached is of the file about to be replaced.
      TsxFiles::Clear();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Load history before restore error: "));
    }
  });
  // Called only when the data file was replaced: a refused restore leaves the window as it was.
  FApp->SetOnBackupRestoreFinished([this](QObject*) {
    RemoveCustomTabs();
    RunStartup();
  });
  FExportFileDialog = std::make_unique<TsxExportFileDialog>(this);
  if (auto* exporter = FApp->Supports<TsxDataExportService>())
    exporter->SetExportFileDialog(FExportFileDialog.get());
  FApp->SetOnExportSuccess([](TsxDataExportService*, const QString& AFileName) {
    sxFileSystemRoutines::LocateFile(AFileName);
    sxWndDialogs::NotifyExportSuccess(AFileName);
  });
  FApp->SetOnConfirmAppCommand(
    [this](IsxActionContext* AContext, IsxAction* AAction, bool& AResult, IsxActionSubject* ASubj) {
      AResult = ConfirmAppCommand(AContext, AAction, ASubj);
    });
  // New period options would reload the data: unsaved changes are asked about first.
  FApp->SetOnPeriodWidthChangeRequest([this](const TsxPeriodControllerOptions&, bool& AAllow) {
    AAllow = AskSaveChanges();
  });
  FApp->SetOnPeriodWidthChanged([this] { PeriodWidthChanged(); });
  FApp->SetAfterConfigLoad([this](TsxDataFileService*) { AppAfterConfigLoad(); });
  FApp->SetOnBackupRestoreFailed([](QObject*, const QString& AFileName, const QString& AReason) {
    sxWndDialogs::NotifyBackupRestoreFailed(AFileName, AReason);
  });
}

bool TfrmMain::CopyOperationsConfirm(TsxCustomNode* ASrcNode, bool AToPlan, int ACount, int AOption,
                                     TsxCustomNode* ADstNode)
{
  TsxMoneyControl* control = FPages->MoneyControl();
  TsxPeriodController* periods = FPages->GetPeriodController();
  if (!control || !control->Columns() || !periods || !ASrcNode || !ASrcNode->Row())
    return false;
  const int col = ASrcNode->ColIndex();
  const int period = control->Columns()->PeriodIndex(col);
  sxMainFormHandlers::TsxCopyQuestion question;
  question.Count = ACount;
  question.SourceIsPlan = control->Columns()->IsPlanCol(col);
  question.SourcePeriodName = periods->PeriodName(period);
  question.SourcePeriodValue = periods->PeriodValue(period);
  question.Option = AOption;
  question.CurrentMonth = sxClock::Today().month();
  question.ToPlan = AToPlan;
  if (AOption >= 1)
    question.DestPeriodName = periods->PeriodNameByValue(AOption);
  TsxCustomRow* source = ASrcNode->Row();
  if (ADstNode && ADstNode->Row() && ADstNode->Row() != source)
    question.OtherRowTitle = ADstNode->Row()->UserDefinedTitle();
  auto* category = dynamic_cast<TsxCategoryRow*>(source);
  question.SourcePath =
    category && source->GetParentRow() ? category->NamePathTillTopMost() : source->UserDefinedTitle();
  question.SourceHasChildren = source->HasChildRows();
  const std::optional<QString> text = sxMainFormHandlers::CopyOperationsQuestion(question);
  return !text || sxWndDialogs::AskOkCancel(*text);
}

void TfrmMain::PeriodChanged()
{
  TsxWaitCursorGuard wait;
  // The settings name the year shown, which every later start opens: they are written once
  // that year has loaded, so that a year that does not load leaves the file opening on the
  // year it opened on.
  FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  if (FPages->DataLoadOK())
    SaveConfigFiles();
}

void TfrmMain::DeleteOperationsByCategoryRequest(QObject* ASender, const QString& ACategoryTitle, int AActivePeriod,
                                                 bool& ACanDelete)
{
  using namespace sxMainFormHandlers;
  TsxPeriodController* periods = FPages->GetPeriodController();
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  if (portfolio && ASender == portfolio) {
    TsxPortfolioColumnKind column = TsxPortfolioColumnKind::pckOther;
    const TsxCustomCol* focused = portfolio->FocusedCol();
    if (const IsxPortfolioControlGridColumns* cols = portfolio->PortfolioColumns(); cols && focused) {
      if (focused == cols->BringIn() || focused == cols->BringInAmount())
        column = TsxPortfolioColumnKind::pckBringIn;
      else if (focused == cols->BringOut() || focused == cols->BringOutAmount())
        column = TsxPortfolioColumnKind::pckBringOut;
      else if (focused == cols->AccumulatedInterest())
        column = TsxPortfolioColumnKind::pckAccumulatedInterest;
      else if (focused == cols->AccumulatedFee())
        column = TsxPortfolioColumnKind::pckAccumulatedFee;
    }
    // No one year in the all-years mode.
    const QString year = periods && !periods->AllYearsMode() ? QString::number(periods->Year()) : QString();
    ACanDelete = sxWndDialogs::AskYesNo(DeleteOperationsByCategoryText(TsxDeleteSource::dsPortfolio, column,
                                                                       ACategoryTitle, year));
    return;
  }
  TsxMoneyControl* control = FPages->MoneyControl();
  const TsxCustomCol* focused = control ? control->FocusedCol() : nullptr;
  const bool plan = control && control->ShowPlan() && focused && control->Columns() &&
                    control->Columns()->IsPlanCol(focused->GetIndex());
  const QString period = periods ? periods->PeriodName(AActivePeriod) : QString();
  ACanDelete = sxWndDialogs::AskYesNo(
    DeleteOperationsByCategoryText(plan ? TsxDeleteSource::dsMoneyControlPlan : TsxDeleteSource::dsMoneyControl,
                                   TsxPortfolioColumnKind::pckOther, ACategoryTitle, period));
}

bool TfrmMain::ConfirmAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj)
{
  if (!AAction)
    return true;
  const QUuid command = AAction->ID();
  if (command != cmdDelete && command != cmdDeleteTagOps && command != cmdRemoveTagFromOps)
    return true;
  const std::shared_ptr<IsxEntity> entity = ASubj ? ASubj->GetEntity() : nullptr;
  const QString title = entity ? entity->GetTitle() : QString();
  if (command != cmdDelete) {
    // The tag's operations of the year shown, or of every year in the all-years mode (which
    // is what the command then acts on).
    TsxTagsControl* tags = FPages->Tags();
    const int year = !tags || tags->AllYearsMode() ? -1 : tags->Year();
    return command == cmdDeleteTagOps ? sxWndDialogs::ConfirmDeleteTagOperations(title, year)
                                      : sxWndDialogs::ConfirmRemoveTagFromOperations(title, year);
  }

  using sxWndDialogs::TsxDeleteEntityGrid;
  QObject* sender = AContext ? AContext->Sender() : nullptr;
  // A backup is no entity: it is named by its folder.
  if (const auto* backup = dynamic_cast<const IsxBackup*>(ASubj); backup && dynamic_cast<TsxBackupsControl*>(sender))
    return sxWndDialogs::ConfirmDeleteEntity(TsxDeleteEntityGrid::degBackups, true, backup->BackupName(), 0);
  // An operation of the list behind a figure is deleted through the operations' own delete
  // request, which asks about the operation itself.
  if (dynamic_cast<TsxFlatOperationsList*>(sender))
    return true;
  auto* grid = dynamic_cast<TsxCustomGrid*>(sender);
  TsxCustomRow* row = grid && entity ? grid->RowByID(entity->GetID()) : nullptr;
  TsxDeleteEntityGrid kind = TsxDeleteEntityGrid::degOther;
  QString rowTitle = title;
  if (sender && sender == FPages->Portfolio()) {
    kind = TsxDeleteEntityGrid::degPortfolio;
    if (row)
      rowTitle = row->UserDefinedTitle();
  } else if (sender && sender == FPages->MoneyControl())
    kind = TsxDeleteEntityGrid::degMoneyControl;
  else if (sender && sender == FPages->Tags())
    kind = TsxDeleteEntityGrid::degTags;
  else if (dynamic_cast<TsxBackupsControl*>(sender))
    kind = TsxDeleteEntityGrid::degBackups;
  const auto* category = dynamic_cast<TsxCategoryRow*>(row);
  return sxWndDialogs::ConfirmDeleteEntity(kind, row != nullptr, rowTitle,
                                           category ? category->InternalLinksCount() : 0);
}

void TfrmMain::RemoveCustomTabs()
{
  struct TsxUpdateSection
  {
    TsxMoneyPages* Pages;
    ~TsxUpdateSection() { Pages->EndUpdate(); }
  };
  FPages->BeginUpdate();
  const TsxUpdateSection section{FPages};
  for (int i = FPages->PageCount() - 1; i >= 0; --i)
    if (FPages->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgUnknown && FPages->CanCloseTab(i))
      FPages->RemoveTab(i);
}

void TfrmMain::PeriodWidthChanged()
{
  FillYearList(false);
  SyncYearControls();
  // While starting, the settings being applied fire this; the start-up loads the data itself
  // right after.
  if (FStarting)
    return;
  TsxPeriodController* periods = FPages->GetPeriodController();
  if (periods && periods->AllYearsMode())
    FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
}

void TfrmMain::FillYearList(bool AInitial)
{
  sxYearSelection::TsxYearListFacts facts;
  facts.CurrentYear = sxClock::Today().year();
  facts.Initial = AInitial;
  if (const auto* accounting = FApp->Supports<TsxAccountingService>()) {
    facts.StartYear = accounting->GetStartYear();
    facts.PastYearsMax = accounting->GetPeriodOptions().PastYears == TsxDisplayAdditionalPeriodsChoice::dapercMax;
    facts.PastYearsValue = accounting->GetPastYearsValue();
    facts.FutureYearsValue = accounting->GetFutureYearsValue();
  }
  if (!AInitial && facts.StartYear <= 1900)
    if (auto* operations = FApp->Supports<IsxOperationsService>()) {
      int year = 0, month = 0, day = 0;
      if (TsxDateRoutines::TryDecodeDate(operations->MinOperationDate(), year, month, day))
        facts.EarliestOperationYear = year;
    }
  const QSignalBlocker blocker(FcbSelectedYear);
  FcbSelectedYear->clear();
  FcbSelectedYear->addItems(sxYearSelection::YearListItems(facts));
}

void TfrmMain::SyncYearControls()
{
  const auto* accounting = FApp->Supports<TsxAccountingService>();
  QStringList items;
  for (int i = 0; i < FcbSelectedYear->count(); ++i)
    items.append(FcbSelectedYear->itemText(i));
  const int before = static_cast<int>(items.size());
  const int index = sxYearSelection::SyncYearItems(items, !accounting || accounting->GetAllYearsMode(),
                                                   accounting ? accounting->GetSelectedYear() : 0);
  {
    const QSignalBlocker blocker(FcbSelectedYear);
    if (items.size() != before) {
      FcbSelectedYear->clear();
      FcbSelectedYear->addItems(items);
    }
    FcbSelectedYear->setCurrentIndex(index);
  }
  FYearChangeAttached = true;
  ConstructSysMenu();
  UpdateYearCaption();
  if (FToolbar)
    FToolbar->SyncYears(FcbSelectedYear);
}

void TfrmMain::AppFullScreenChanged()
{
  const auto* mainForm = FApp->Supports<IsxAppMainFormService>();
  if (mainForm && mainForm->GetFullScreen()) {
    if (!FToolbar) {
      FToolbar = std::make_unique<TfrmFullScreenTopToolbar>(this);
      FToolbar->SetMainMenu([this] { return FActions->MainMenu(); });
    }
    FToolbar->InitToolbar(FStarting, FcbSelectedYear);
    activateWindow();
  } else {
    ConstructSysMenu();
    FToolbar.reset();
  }
  FlnkYear->setVisible(!mainForm || !mainForm->GetFullScreen());
  FHotLinks->MenuLink()->setVisible(!mainForm || !mainForm->GetFullScreen());
  FSysMenuForm->SyncCommandChecks();
  FActions->UpdateActions();
}

void TfrmMain::ConstructSysMenu()
{
  QStringList items;
  for (int i = 0; i < FcbSelectedYear->count(); ++i)
    items.append(FcbSelectedYear->itemText(i));
  FSysMenu->ConstructSysMenu(items);
  FSysMenu->CheckSysMenuYear(FcbSelectedYear->currentIndex());
}

int TfrmMain::SelectYearByIndex(int AIndex)
{
  if (AIndex >= 0 && AIndex < FcbSelectedYear->count() && FcbSelectedYear->currentIndex() != AIndex)
    FcbSelectedYear->setCurrentIndex(AIndex); // its change runs
  return FcbSelectedYear->currentIndex();
}

void TfrmMain::PopupSysMenu()
{
  FSysMenuPopup->popup(mapToGlobal(QPoint(0, 0)));
}

void TfrmMain::YearKey(bool ASwitchAllYears)
{
  if (!ASwitchAllYears) {
    // The year list the user sees takes the keys: the toolbar's in full screen, else the
    // year link's.
    if (FToolbar)
      FToolbar->ShowYears();
    else if (FlnkYear->isVisible())
      FlnkYear->DropDown();
    return;
  }
  QStringList items;
  for (int i = 0; i < FcbSelectedYear->count(); ++i)
    items.append(FcbSelectedYear->itemText(i));
  const int index =
    sxYearSelection::SwitchAllYearsIndex(items, FcbSelectedYear->currentIndex(), sxClock::Today().year());
  if (index >= 0)
    SelectYearByIndex(index);
}

void TfrmMain::UpdateYearCaption()
{
  QStringList items;
  for (int i = 0; i < FcbSelectedYear->count(); ++i)
    items.append(FcbSelectedYear->itemText(i));
  FlnkYear->SetItems(items, FcbSelectedYear->currentIndex());
  PlaceYearLink();
  bool isYear = false;
  FcbSelectedYear->currentText().toInt(&isYear);
  FSysMenu->CheckSysMenuYear(isYear ? FcbSelectedYear->currentIndex() : 0);
  setWindowTitle(FBaseCaption + QStringLiteral(" ") + FcbSelectedYear->currentText());
}

void TfrmMain::PlaceYearLink()
{
  // On the carousel, with the cheque and transfer links.
  FHotLinks->ArrangeHotLinks();
}

void TfrmMain::RevertYearSelection()
{
  const auto* accounting = FApp->Supports<TsxAccountingService>();
  const QSignalBlocker blocker(FcbSelectedYear);
  if (!accounting || accounting->GetAllYearsMode())
    FcbSelectedYear->setCurrentIndex(0);
  else
    FcbSelectedYear->setCurrentIndex(FcbSelectedYear->findText(QString::number(accounting->GetSelectedYear())));
}

void TfrmMain::cbYearsChange()
{
  const TsxQuestionOpen open(*this);
  auto* accounting = FApp->Supports<TsxAccountingService>();
  if (!accounting)
    return;
  // The marks tell what is unsaved once no save is in flight.
  FApp->FinishSaveInFlight();
  const bool loaded = FPages->DataLoadOK();
  const bool unsaved = FPages->DataChanged() && loaded;
  // The settings written with the answer (or before the switch) read the past years first. Once
  // in, they fill the year list again on the year shown: the item the user chose is chosen again.
  // One found damaged has been reported there, with the backups page in front: the switch stops,
  // as a close does, rather than read the damaged file again and report it a second time.
  const QString chosen = FcbSelectedYear->currentText();
  const auto pastYearsRead = [this, loaded, &chosen] {
    if (loaded && !FPages->DataLoadOK()) {
      RevertYearSelection();
      UpdateYearCaption();
      return false;
    }
    const QSignalBlocker blocker(FcbSelectedYear);
    if (const int index = FcbSelectedYear->findText(chosen); index >= 0)
      FcbSelectedYear->setCurrentIndex(index);
    return true;
  };
  bool proceed = false;
  try {
    proceed = AskSaveChanges([this](bool) { RevertYearSelection(); });
  } catch (...) {
    // A save that failed switched nothing: the list goes back to the year shown, or choosing
    // the same item again would not even ask.
    RevertYearSelection();
    throw;
  }
  if (!proceed || !pastYearsRead())
    return;
  try {
    UpdateYearCaption();
    // Between one year and all years the settings change shape: they are written first.
    if (!unsaved && (FcbSelectedYear->currentIndex() == 0) == !accounting->GetAllYearsMode()) {
      try {
        SaveConfigFiles();
      } catch (...) {
        // Settings not written switch nothing: the list goes back to what is shown, or choosing
        // the same item again would not even ask.
        RevertYearSelection();
        throw;
      }
      if (!pastYearsRead())
        return;
      UpdateYearCaption();
    }
    const int index = FcbSelectedYear->currentIndex();
    QStringList items;
    for (int i = 0; i < FcbSelectedYear->count(); ++i)
      items.append(FcbSelectedYear->itemText(i));
    const sxYearSelection::TsxMoneyFocusKeeper focus(FPages->MoneyControl());
    accounting->SetSelectedYear(sxYearSelection::SelectedYearOf(items, index));
    focus.Restore(sxClock::Today());
    // The hot links make room for the all-years caption only once the mode is on.
    PlaceYearLink();
  } catch (...) {
    UpdateYearCaption();
    throw;
  }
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
      sxMainFormSteps::TsxRestartSteps steps = FRestartSteps;
      // The answer counts for this restart only: one that comes without a question (the forced
      // update) after a restart that failed writes the settings itself.
      if (!sxMainFormSteps::StepsSaveConfig(
            std::exchange(FRestartOutcome, sxMainFormSteps::TsxSaveChangesOutcome::scoNothingAsked)))
        steps.SaveConfig = nullptr;
      sxMainFormSteps::RestartAfterUpdate(steps, RestartExecutable());
      return true;
    }
    if (message->Msg() == cSwitchFullScreenRequest) {
      if (auto* mainForm = FApp->Supports<IsxAppMainFormService>())
        mainForm->SetFullScreen(!mainForm->GetFullScreen());
      message->SetResult(0);
      return true;
    }
    if (message->Msg() == cSelectYearByIndexMessage) {
      message->SetResult(SelectYearByIndex(static_cast<int>(message->WParam())));
      return true;
    }
    // The command service's shortcut to the portfolio's menus of funds and securities.
    if (FOperationMenus && FOperationMenus->MessageReceived(message->Msg(), message->WParam(), message->LParam())) {
      message->SetResult(0);
      return true;
    }
    if (message->Msg() == cSysCommandMessage) {
      // The toolbar's commands; any other one has no default handling here.
      FSysMenu->WMSysCommand(static_cast<int>(message->WParam()));
      message->SetResult(0);
      return true;
    }
  }
  if (AEvent->type() == QEvent::WindowBlocked || AEvent->type() == QEvent::WindowUnblocked) {
    const bool handled = QMainWindow::event(AEvent);
    ShadeFollowsBlocking(AEvent->type() == QEvent::WindowBlocked);
    return handled;
  }
  return QMainWindow::event(AEvent);
}

bool TfrmMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // A window is exposed once the window manager has mapped it, after it took the size and
  // place the window was shown with.
  if (QWindow* window = windowHandle();
      !FHasBeenOnScreen && window && AWatched == window && AEvent->type() == QEvent::Expose && window->isExposed()) {
    FHasBeenOnScreen = true;
    window->removeEventFilter(this);
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

void TfrmMain::showEvent(QShowEvent* AEvent)
{
  QMainWindow::showEvent(AEvent);
  if (QWindow* window = windowHandle(); window && !FHasBeenOnScreen) {
    if (window->isExposed())
      FHasBeenOnScreen = true;
    else
      window->installEventFilter(this);
  }
  if (windowState() == Qt::WindowNoState)
    KeepFrameOnScreen(10);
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
  // A new file opens the settings; a file that failed (a new one that could not be made
  // among them) keeps the backups page in front.
  if (FApp->DataFileService() && FApp->DataFileService()->IsNewFile() && !FApp->DataFileService()->LoadFailedOnFile())
    ShowMoneyPage(TsxMoneyPage::mpgSettings);
  ReportStartupProblems();
}

void TfrmMain::ReportStartupProblems()
{
  QStringList problems;
  if (TsxDataFileService* dataFile = FApp->DataFileService())
    problems = dataFile->TakeStartupProblems();
  const QString unconfirmed = TsxSafeFileSaver::TakeUnconfirmedNote();
  if (!unconfirmed.isEmpty())
    problems.append(unconfirmed);
  const QString logFailure = sxNotificator::LogFailure();
  if (!logFailure.isEmpty() && !FLogFailureReported) {
    FLogFailureReported = true;
    problems.append(QStringLiteral("Журнал программы не записывается.\r\n") + logFailure);
  }
  if (!problems.isEmpty())
    sxMessageBox::Show(problems.join(QStringLiteral("\r\n\r\n")), QStringLiteral("Предупреждение"),
                       sxMB::OK | sxMB::ICONWARNING);
}

void TfrmMain::BeginStartup()
{
  FStarting = true;
  FPages->setEnabled(false);
  if (FToolbar)
    FToolbar->HoldStill();
}

void TfrmMain::DoStartup()
{
  if (!sxFileSystemRoutines::FileExists(FPages->DataFilePathName()))
    FApp->CreateNewFile();
  setUpdatesEnabled(false);
  // The year list follows the settings read, also after a failure; redrawing resumes.
  const auto afterConfig = [this] {
    struct TsxRedraw
    {
      TfrmMain* Form;
      ~TsxRedraw() { Form->setUpdatesEnabled(true); }
    } redraw{this};
    FillYearList(false);
    SyncYearControls();
  };
  // A file whose header cannot be read has been set aside and reported: its settings and
  // data are not read (each would report it again, and an empty file would read as a blank
  // data set, later saved over it).
  const auto headerRead = [this] { return !FApp->DataFileService() || FApp->DataFileService()->HeaderLoadOK(); };
  try {
    FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    if (headerRead()) {
      FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
      FApp->LoadAppConfig();
    }
  } catch (...) {
    try {
      afterConfig();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Start-up error: "));
    }
    throw;
  }
  afterConfig();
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
        Form->FApp->StartQuoteUpdates();
        Form->FApp->FlushDataCache();
        if (!Form->FPages->ConfigLoadOK() || !Form->FPages->DataLoadOK())
          Form->ShowMoneyPage(TsxMoneyPage::mpgBackups);
      } catch (...) {
        sxNotificator::LogCurrentException(QStringLiteral("Start-up error: "));
      }
    }
  } after{this};
  if (!headerRead())
    return;
  // The past years follow the first paint of the main table.
  FPages->DeferHistoryLoad();
  FApp->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  // Which holdings are in use is known once every year is bound.
  FPages->WhenHistoryLoaded([pages = QPointer<TsxMoneyPages>(FPages)] {
    if (TsxPortfolioControl* portfolio = pages ? pages->Portfolio() : nullptr) {
      TsxLoadingGuard loading(*portfolio);
      sxPatchCleanupPortfolio::CleanupPortfolio(*portfolio);
    }
  });
  // What reading the past years found (operations given an ID of their own) is told once they
  // are in; read after the first paint, they come after the start's own report.
  FPages->WhenHistoryLoaded([form = QPointer<TfrmMain>(this)] {
    if (form && !form->FStarting)
      QTimer::singleShot(0, form, [form] {
        if (form)
          form->ReportStartupProblems();
      });
  });
  // The list of years reaches back to the earliest operation, which is known only once the
  // past years are in: it was filled from the settings alone.
  FPages->WhenHistoryLoaded([form = QPointer<TfrmMain>(this)] {
    if (!form)
      return;
    form->FillYearList(false);
    form->SyncYearControls();
  });
}

void TfrmMain::EndStartup()
{
  FPages->setEnabled(true);
  TsxFadeIn::CancelShadeForm();
  FStarting = false;
  if (FToolbar)
    FToolbar->StartupEnded();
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

void TfrmMain::AppAfterConfigLoad()
{
  // The settings may have resized the window and shown or hidden parts of it; the layout
  // follows now rather than at the next turn of the event loop.
  if (QLayout* layout = this->layout())
    layout->activate();
  update();
  ShadeTakesWindowBounds();
}

void TfrmMain::ShadeFollowsBlocking(bool ABlocked)
{
  if (FStarting)
    return;
  if (!ABlocked) {
    TsxFadeIn::CancelShadeForm();
    return;
  }
  // One shade at a time: the one there stays.
  if (TsxFadeIn::Instance() || QCoreApplication::closingDown() || (FApp && FApp->Terminating()))
    return;
  TsxFadeIn::ShowShadeForm(this, false);
}

void TfrmMain::ShadeTakesWindowBounds()
{
  if (TsxFadeIn* fade = TsxFadeIn::Instance())
    if (TShadeForm* shade = fade->Shader(); shade && !shade->isHidden() && shade->parentWidget() == this)
      shade->setGeometry(rect());
}

void TfrmMain::AppLoadFailed(const QString& AMessage)
{
  // Until a restore loads a file, the backups page is the only one shown.
  ShowMoneyPage(TsxMoneyPage::mpgBackups);
  FApp->ShowBackupsTabAndDisableOthers();
  const TsxDataFileService* dataFile = FApp->DataFileService();
  // A data error (of the year shown or of a past year) is not a matter of the settings.
  using sxWndDialogs::TsxLoadFailurePart;
  const TsxLoadFailurePart part = dataFile && dataFile->HeaderReadFailed() ? TsxLoadFailurePart::lfpFile
                                  : FPages->ConfigLoadOK()                 ? TsxLoadFailurePart::lfpData
                                                                           : TsxLoadFailurePart::lfpConfig;
  // The report is shown here rather than raised on: the start-up goes on to its end with
  // the backups page open, so the user can restore a copy.
  try {
    sxWndDialogs::ReportLoadFailure(AMessage, part);
  } catch (const std::exception& E) {
    TfrmErrMsg::ShowError(E);
  }
}

void TfrmMain::ShowMoneyPage(TsxMoneyPage APage)
{
  FRequestedPage = APage;
  // The tabs service opens the pages it makes (settings, backups) when they are not there.
  if (IsxTabsService* tabs = FApp->Supports<IsxTabsService>())
    if (const int index = tabs->ShowTab(APage); index >= 0) {
      FPages->SetActivePage(index);
      return;
    }
  for (int i = 0; i < FPages->PageCount(); ++i)
    if (FPages->GetMoneyPageByIndex(i) == APage) {
      FPages->SetActivePage(i);
      return;
    }
}

sxMainFormSteps::TsxSaveChangesTarget TfrmMain::SaveChangesTarget()
{
  // Over data that did not load only the work made before the load turned out failed counts:
  // grids a failed load left behind hold nothing the user typed.
  return {[this] { return FPages->DataLoadOK() ? FPages->DataChanged() : FPages->ChangesMadeBeforeLoadFailed(); },
          [this] { return FPages->DataLoadOK(); },
          [this] {
            TsxWaitCursorGuard wait;
            FApp->Save(cAllParts);
          },
          [this] { SaveConfigFiles(); },
          {}};
}

bool TfrmMain::QuestionOpen() const
{
  const TsxDataFileService* dataFile = FApp->DataFileService();
  return FQuestionsOpen > 0 || QApplication::activeModalWidget() || (dataFile && dataFile->Restoring());
}

bool TfrmMain::RestartComesDue()
{
  switch (sxMainFormSteps::RestartTurn(QuestionOpen(), FClosing)) {
  case sxMainFormSteps::TsxRestartTurn::rtDrop:
    FRestartWait->stop();
    return false;
  case sxMainFormSteps::TsxRestartTurn::rtWait:
    if (!FRestartWait->isActive())
      FRestartWait->start();
    return false;
  case sxMainFormSteps::TsxRestartTurn::rtAsk:
    break;
  }
  FRestartWait->stop();
  const TsxQuestionOpen open(*this);
  if (!sxWndDialogs::ConfirmRestartAfterUpdate())
    return false;
  const sxMainFormSteps::TsxSaveChangesOutcome outcome = AskSaveChangesBeforeLeaving();
  if (!sxMainFormSteps::GoesOn(outcome))
    return false;
  FRestartOutcome = outcome;
  return true;
}

bool TfrmMain::AskSaveChanges(const std::function<void(bool)>& AOnCancel)
{
  const TsxQuestionOpen open(*this);
  FApp->FinishSaveInFlight();
  return sxMainFormSteps::AskSaveChanges(SaveChangesTarget(), AOnCancel);
}

void TfrmMain::SaveConfigFiles()
{
  TsxWaitCursorGuard wait;
  FApp->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
}

sxMainFormSteps::TsxSaveChangesOutcome TfrmMain::AskSaveChangesBeforeLeaving()
{
  // A save still in flight ends first: its failure is told, and the question below asks about
  // the work it could not write.
  FApp->FinishSaveInFlight();
  // The past years not read yet are read first: a damaged one is reported as at any other
  // time, and the window stays open on the backups page, where the user sees what became of
  // the file before anything is asked or closed.
  if (FPages->HistoryPending()) {
    const bool loaded = FPages->DataLoadOK();
    try {
      FPages->EnsureHistoryLoaded();
    } catch (const std::exception& E) {
      TfrmErrMsg::ShowError(E);
    }
    if (loaded && !FPages->DataLoadOK())
      return sxMainFormSteps::TsxSaveChangesOutcome::scoSaveFailed;
  }
  // A file not on disk keeps the window open and the data marked unsaved, so the user can make
  // room (or give the folder back) and try again; leaving now would lose the work.
  sxMainFormSteps::TsxSaveChangesTarget target = SaveChangesTarget();
  target.TellSaveFailed = [](const std::exception& E) { TfrmErrMsg::ShowError(E); };
  return sxMainFormSteps::AskSaveChangesOutcome(target);
}

void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
  const TsxQuestionOpen open(*this);
  sxMainFormSteps::TsxSaveChangesOutcome outcome = sxMainFormSteps::TsxSaveChangesOutcome::scoCancelled;
  try {
    outcome = AskSaveChangesBeforeLeaving();
  } catch (const std::exception& E) {
    // Whatever went wrong on the way to the answer, the window stays open with the work in it:
    // a close that cannot tell what became of the changes must not drop them.
    AEvent->ignore();
    TfrmErrMsg::ShowError(E);
    return;
  }
  if (!sxMainFormSteps::GoesOn(outcome)) {
    AEvent->ignore();
    return;
  }
  FClosing = true;
  if (QWidget* focused = QApplication::focusWidget())
    focused->clearFocus();
  sxMainFormSteps::TsxClosingSteps steps;
  steps.StopUpdating = [this] {
    if (FPages->PortfolioDataUpdater())
      FPages->PortfolioDataUpdater()->Stop();
  };
  if (sxMainFormSteps::StepsSaveConfig(outcome))
    steps.SaveConfigFiles = [this] { SaveConfigFiles(); };
  steps.FlushDataCacheOnClose = [this] { FApp->DataFileService()->FlushDataCacheOnClose(); };
  steps.UpdateInProgress = [this] { return FApp->AppUpdateInProgress(); };
  steps.WaitForUpdate = [this] { FApp->WaitForAppUpdateComplete(); };
  sxMainFormSteps::RunClosingSteps(steps);
  AEvent->accept();
}

void TfrmMain::moveEvent(QMoveEvent* AEvent)
{
  QMainWindow::moveEvent(AEvent);
  KeepWindowBounds();
}

void TfrmMain::resizeEvent(QResizeEvent* AEvent)
{
  QMainWindow::resizeEvent(AEvent);
  if (FlnkYear)
    PlaceYearLink();
  ShadeTakesWindowBounds();
  KeepWindowBounds();
}

void TfrmMain::changeEvent(QEvent* AEvent)
{
  QMainWindow::changeEvent(AEvent);
  if (AEvent->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState)
    KeepFrameOnScreen(10);
}

void TfrmMain::KeepFrameOnScreen(int ATries)
{
  // The window manager frames and places the window after the state changed: the frame is
  // looked at once it is there.
  QTimer::singleShot(100, this, [this, ATries] {
    if (!FApp || FApp->Terminating() || windowState() != Qt::WindowNoState || !FWindowAdapter ||
        FWindowAdapter->Borderless())
      return;
    const QRect client = geometry();
    const QRect frame = frameGeometry();
    if (frame == client) {
      // Not framed (yet): no window manager, or it has not got to the window.
      if (ATries > 1)
        KeepFrameOnScreen(ATries - 1);
      return;
    }
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect inside = sxScreenPlacement::FrameInside(client, margins, shown ? shown->availableGeometry() : QRect());
    // Only the place is put right: the size is the window's, whatever the user or the window
    // manager gave it since the program last heard of it.
    if (inside.topLeft() != client.topLeft() && windowHandle())
      sxWindowMove::MoveClientArea(*windowHandle(), inside.topLeft());
  });
}

void TfrmMain::WatchShowRequests()
{
  FShowRequests = new QFileSystemWatcher(this);
  FShowRequests->addPath(sxAppSingleInstance::MakeShowRequestFolder());
  connect(FShowRequests, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (sxAppSingleInstance::TakeShowRequest())
      BringForward();
  });
  // A request left from before this start is no one's.
  sxAppSingleInstance::TakeShowRequest();
}

void TfrmMain::BringForward()
{
  if (windowState() & Qt::WindowMinimized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void TfrmMain::KeepWindowBounds()
{
  if (!FApp || !FWindowAdapter || FApp->Terminating())
    return;
  const IsxAppMainFormService* mainForm = FApp->Supports<IsxAppMainFormService>();
  // Full screen makes the window borderless before it takes the screen's bounds.
  if (FWindowAdapter->WindowState() != TsxWindowState::wsNormal || FWindowAdapter->Borderless() ||
      (mainForm && mainForm->GetFullScreen()))
    return;
  FApp->SaveLastWindowBounds();
}
