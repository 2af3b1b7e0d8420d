#pragma once
// The main window: it owns the money pages and the application manager, loads everything on
// its first showing, asks about unsaved data on closing and restarts after a self-update.

#include "pages/sxMoneyPages.h"
#include "ui/sxMainFormSteps.h"

#include <QMainWindow>
#include <memory>

class IsxAction;
class IsxActionContext;
class IsxActionSubject;
class TsxMoneyAppManager;
class TsxMoneyPagesOperationHost;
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
  // The page the start-up asked for last (the settings for a new file, the backups after a
  // failed load); mpgUnknown when none. The page is activated when the pages hold it.
  TsxMoneyPage RequestedPage() const { return FRequestedPage; }

  // The whole start-up: load behind the wait cursor, then choose the active period. Runs on
  // the first showing and again after a backup was restored.
  void RunStartup();
  // The unsaved-changes question; false when the user cancelled.
  bool AskSaveChanges(const std::function<void(bool)>& AOnCancel = {});
  // The configuration and header parts of the data file.
  void SaveConfigFiles();

  // What the restart after a self-update does (the real process start and exit unless
  // replaced, e.g. by tests).
  sxMainFormSteps::TsxRestartSteps& RestartSteps() { return FRestartSteps; }
  // The new executable started on a restart: the updater's name in the program's folder.
  static QString RestartExecutable();

protected:
  bool event(QEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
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
  // The period options changed: in the all-years mode the data are loaded again.
  void PeriodWidthChanged();

  // Owned parts
  TsxMoneyPages* FPages = nullptr; // a child widget
  std::unique_ptr<TsxMoneyAppManager> FApp;
  std::unique_ptr<TsxMoneyPagesOperationHost> FOperationHost;
  // Start-up state
  bool FStarting = true;
  bool FAppStarted = false;
  TsxMoneyPage FRequestedPage = TsxMoneyPage::mpgUnknown;
  sxMainFormSteps::TsxRestartSteps FRestartSteps;
};
