#pragma once
// The main window: it owns the money pages and the application manager, loads everything on
// its first showing, asks about unsaved data on closing and restarts after a self-update.

#include "pages/sxMoneyPages.h"
#include "ui/sxMainFormSteps.h"

#include <QMainWindow>
#include <memory>

class QComboBox;
class QFileSystemWatcher;
class QKeyEvent;
class QMenu;
class QTimer;
class TsxAppSysMenu;
class TfrmFullScreenTopToolbar;
class TsxYearLink;
class IsxAction;
class IsxActionContext;
class IsxActionSubject;
class TsxMoneyAppManager;
class TsxMainActions;
class TsxMainHotLinks;
class TsxOperationMenus;
class TsxMoneyPagesOperationHost;
class TsxExportFileDialog;
class TsxCustomNode;

class TfrmMain : public QMainWindow
{
  Q_OBJECT

public:
  explicit TfrmMain(QWidget* AParent = nullptr);
  ~TfrmMain() override;

  TsxMoneyPages* Pages() const { return FPages; }
  TsxMoneyAppManager* App() const { return FApp.get(); }
  // What the operation dialogs see of the pages.
  TsxMoneyPagesOperationHost* OperationHost() const { return FOperationHost.get(); }
  bool Starting() const { return FStarting; }
  // Whether the window has stood on the screen: the window manager has taken it in with the
  // size and place it was shown with (a size asked for before then may be undone by them).
  bool HasBeenOnScreen() const { return FHasBeenOnScreen; }
  // The page the start-up asked for last (the settings for a new file, the backups after a
  // failed load); mpgUnknown when none. The page is activated when the pages hold it.
  TsxMoneyPage RequestedPage() const { return FRequestedPage; }

  // The whole start-up: load behind the wait cursor, then choose the active period. Runs on
  // the first showing and again after a backup was restored.
  void RunStartup();
  // The year choice: "Все года", then the years newest first (hidden; it holds the list and
  // fires the change).
  QComboBox* YearCombo() const { return FcbSelectedYear; }
  // Rebuilds the year list: the first range at creation, later the one the settings and the
  // operations give.
  void FillYearList(bool AInitial);
  // Selects the item of the accounting service's choice and refreshes the caption.
  void SyncYearControls();
  // Message 1925: the year list selects item AIndex and its change runs when it is another
  // item; the item selected afterwards (the old one when the change was cancelled).
  int SelectYearByIndex(int AIndex);
  // The program's own window-menu items (Alt+Space) and the menu that shows them.
  TsxAppSysMenu* SysMenu() const { return FSysMenu.get(); }
  QMenu* SysMenuPopup() const { return FSysMenuPopup; }
  // Opens that menu at the window's top-left corner (Alt+Space, F10).
  void PopupSysMenu();
  // The toolbar at the top of the screen while the window is full screen; null otherwise.
  TfrmFullScreenTopToolbar* FullScreenToolbar() const { return FToolbar.get(); }
  // The year link at the top right, hidden in full screen.
  TsxYearLink* YearLink() const { return FlnkYear; }
  // The window's commands (actions by name, new income and expense, tags).
  TsxMainActions* Actions() const { return FActions; }
  // The operations' context menu and its group menus.
  TsxOperationMenus* OperationMenus() const { return FOperationMenus; }
  // The carousel of hot links at the top, the tool buttons on the left, the diagram menu.
  TsxMainHotLinks* HotLinks() const { return FHotLinks; }

  // The unsaved-changes question; false when the user cancelled. A save that does not reach
  // the disk raises.
  bool AskSaveChanges(const std::function<void(bool)>& AOnCancel = {});
  // The configuration and header parts of the data file.
  void SaveConfigFiles();
  // What the start-up (or a new file that could not be made) could not do with the folders,
  // the data file, the backups and the log, in one warning; the data are open all the same.
  void ReportStartupProblems();

  // What the restart after a self-update does (the real process start and exit unless
  // replaced, e.g. by tests).
  sxMainFormSteps::TsxRestartSteps& RestartSteps() { return FRestartSteps; }
  // The new executable started on a restart: the updater's name in the program's folder.
  static QString RestartExecutable();

protected:
  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void moveEvent(QMoveEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  class TsxMainWindowAdapter;
  // The bounds of a window that is neither maximised nor full screen are kept for the
  // settings.
  void KeepWindowBounds();
  // A normal window whose frame the window manager put (partly) off the available screen, the
  // title bar above it after a restore from the maximised state, comes back inside; ATries
  // more checks follow while the frame is not known yet.
  void KeepFrameOnScreen(int ATries);
  // A second start of the program asks this one to bring its window forward.
  void WatchShowRequests();
  void BringForward();
  // What the unsaved-changes question saves: everything for "Да", the configuration and
  // the header for "Нет".
  sxMainFormSteps::TsxSaveChangesTarget SaveChangesTarget();
  // The question before the program is left (closed, or restarted after an update): the past
  // years still to be read come first, and a file they show damaged, or a save that fails, is
  // told and keeps the program where it is (GoesOn answers false), the changes still unsaved.
  sxMainFormSteps::TsxSaveChangesOutcome AskSaveChangesBeforeLeaving();
  // Counts a question open, with the steps its answer leads to, while it lasts.
  class TsxQuestionOpen;
  // A question of the close, the year switch or the restore, the restart's own, or any modal
  // window is open.
  bool QuestionOpen() const;
  // The restart after an update came due: whether it goes now, after its own questions. While
  // another question is open it is asked again once that one is answered.
  bool RestartComesDue();
  void BeginStartup();
  void DoStartup();
  void EndStartup();
  void SelectStartPeriod();
  void ShowMoneyPage(TsxMoneyPage APage);
  // The data file did not load: the backups page, then the report.
  void AppLoadFailed(const QString& AMessage);
  // The answers to the pages' and the manager's requests.
  void WirePages();
  void WireManager();
  void PeriodChanged();
  // The question before a money cell's operations are copied; true when they may be.
  bool CopyOperationsConfirm(TsxCustomNode* ASrcNode, bool AToPlan, int ACount, int AOption, TsxCustomNode* ADstNode);
  void DeleteOperationsByCategoryRequest(QObject* ASender, const QString& ACategoryTitle, int AActivePeriod,
                                         bool& ACanDelete);
  // The question before a command runs, by the command: deleting an entity, deleting a tag's
  // operations or taking the tag off them; no question for any other command.
  bool ConfirmAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj);
  // A restore is about to replace the data file: the user tabs are closed.
  void RemoveCustomTabs();
  // The period options changed: the year list follows, and in the all-years mode the data
  // are loaded again.
  void PeriodWidthChanged();
  // The caption shows the year chosen.
  void UpdateYearCaption();
  // Puts the year list back on the accounting service's choice (the change is cancelled).
  void RevertYearSelection();
  // Another item of the year list: asks about unsaved changes, then shows that year.
  void cbYearsChange();
  // The window-menu items again, for the year list as it is now.
  void ConstructSysMenu();
  // Ctrl+U / Ctrl+Y (false: the year list drops down with the keys in it) and Ctrl+Shift+U /
  // Ctrl+Shift+Y (true: between all years and the current year).
  void YearKey(bool ASwitchAllYears);
  // Full screen on: the toolbar slides in; off: the toolbar goes and the menu is built again.
  void AppFullScreenChanged();
  // The settings are applied (the window's size among them): the window lays itself out
  // again and a shade over it takes its new bounds.
  void AppAfterConfigLoad();
  // A modal window blocks this one: the shade is laid over it (never while starting);
  // unblocked, the shade goes.
  void ShadeFollowsBlocking(bool ABlocked);
  // A shade that shows takes the window's bounds.
  void ShadeTakesWindowBounds();

  // Owned parts
  TsxMoneyPages* FPages = nullptr; // a child widget
  std::unique_ptr<TsxMoneyAppManager> FApp;
  std::unique_ptr<TsxMoneyPagesOperationHost> FOperationHost;
  std::unique_ptr<TsxMainWindowAdapter> FWindowAdapter;
  std::unique_ptr<TsxExportFileDialog> FExportFileDialog; // the export service's save dialog
  // Start-up state
  bool FStarting = true;
  bool FHasBeenOnScreen = false;
  bool FAppStarted = false;
  QString FBaseCaption;
  QComboBox* FcbSelectedYear = nullptr; // a child widget
  bool FYearChangeAttached = false;
  // The window menu
  class TsxSysMenuForm;
  std::unique_ptr<TsxSysMenuForm> FSysMenuForm;
  std::unique_ptr<TsxAppSysMenu> FSysMenu;
  QMenu* FSysMenuPopup = nullptr; // a child widget
  std::unique_ptr<TfrmFullScreenTopToolbar> FToolbar; // a window of its own
  TsxYearLink* FlnkYear = nullptr; // a child widget
  TsxMainActions* FActions = nullptr;           // a child object
  TsxOperationMenus* FOperationMenus = nullptr; // a child object
  TsxMainHotLinks* FHotLinks = nullptr;         // a child object
  void PlaceYearLink();
  bool FLogFailureReported = false;
  TsxMoneyPage FRequestedPage = TsxMoneyPage::mpgUnknown;
  sxMainFormSteps::TsxRestartSteps FRestartSteps;
  int FQuestionsOpen = 0;
  // The close went on: the window goes, and a restart that comes due is dropped.
  bool FClosing = false;
  // What the restart's save question came to: the restart writes what a close with that answer
  // would.
  sxMainFormSteps::TsxSaveChangesOutcome FRestartOutcome = sxMainFormSteps::TsxSaveChangesOutcome::scoNothingAsked;
  QTimer* FRestartWait = nullptr; // a child object: looks again at a restart that waits
  QFileSystemWatcher* FShowRequests = nullptr; // a child object
};
