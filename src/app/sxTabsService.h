#pragma once
// The service through which the rest of the program opens pages beside the fixed ones: the
// tags page, the backups and settings tabs, and a separate tab for a category, a holding,
// an account or a tag. It chooses the tab class and the operations filter of a row (the
// choice itself is sxTabChoice), builds the filter argument from the row and its
// descendants, reopens the tabs saved with the settings, and keeps every tab change locked
// while a backup is being restored.
//
// Every tab is made in one place, MakeTab, through one factory function per tab class. A
// class that this program does not have yet answers no tab: the row then opens nothing,
// and the first such request of each class is logged.

#include "app/sxAppServicesIntf.h"
#include "app/sxCustomAppService.h"
#include "app/sxTabChoice.h"
#include "pages/sxCustomCategoryTab.h"

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <memory>
#include <set>

class IsxEntity;
class QObject;
class TsxCustomGrid;
class TsxMoneyCategoryRow;
class TsxMoneyPages;
enum class TsxMoneyPage : std::uint8_t;

class TsxTabsService : public TsxCustomAppService, public IsxTabsService
{
public:
  using TsxAfterShowTabEvent = std::function<void(TsxTabsService* ASender, int ATabIndex)>;

  using TsxCustomAppService::TsxCustomAppService;

  // IsxTabsService
  int ShowTab(TsxMoneyPage ATabType) override;
  bool ActivateTab(int ATabIndex) override;
  int ShowEntityInSeparateTab(QObject* ASender, const std::shared_ptr<IsxEntity>& AEntity) override;
  void RestoreTabPageFromConfig(const QByteArray& ATabAppmt) override;
  bool TabsLocked() const override { return FTabsDisabledBeforeRestore; }
  void SetOnBackupsControllerNeeded(TsxBackupsControllerRequest AEvent) override
  {
    FOnGetBackupsController = std::move(AEvent);
  }

  // The separate tab of a row of the money control, the portfolio (or the budgetary
  // pseudo-account) and the tags control, by the row's ID; -1 when none opens. A portfolio ID
  // that no row holds raises "Ошибка - счет не определен: ".
  int ShowMoneyControlCategoryTab(const QUuid& AID);
  int ShowPortfolioTab(const QUuid& AID);
  int ShowTagTab(const QUuid& AID);

  // Opens the backups tab; when it opened, the tabs are locked for the restore.
  void ShowBackupsTabAndDisableOthers();
  // Locks the tabs for a restore (once): the backups tab, when there is one, is made active
  // and not closable, and the page container refuses tab changes.
  void LockTabsForRestore();
  void UnlockTabsAfterBackupRestore();
  // Closes every closable category tab, from the last to the first, in one update section.
  void RemoveCustomTabs();
  // Every smart tab rebuilds its diagram (a tab not shown only marks it for later).
  void UpdateSmartTabs();

  void SetAfterShowTab(TsxAfterShowTabEvent AEvent) { FAfterShowTab = std::move(AEvent); }
  const TsxAfterShowTabEvent& AfterShowTab() const { return FAfterShowTab; }

  // --- the factory: one function per tab class; an empty class for a kind not built yet ---
  static TsxCustomCategoryTabClass TabClassOf(TsxTabClassKind AKind);
  static TsxCustomFilterClass FilterClassOf(TsxTabFilterKind AKind);

  // The kinds that asked for a tab class this program does not have (each logged once).
  const std::set<TsxTabClassKind>& MissingTabClasses() const { return FMissingTabClasses; }

protected:
  void Creating() override;

private:
  TsxMoneyPages* Pages() const;
  // Makes (or finds) the tab of the row as chosen; -1 when the class is not there.
  int MakeTab(const TsxTabChoice& AChoice, TsxCustomGrid* AGrid, TsxMoneyCategoryRow* ARow, bool AMoneyControl);
  // The account tab of the budgetary pseudo-account, which has no row.
  int MakeBudgetaryTab(const TsxTabChoice& AChoice);
  // The IDs of the row and its descendants in the grid, one per line; empty without the
  // export service.
  QString RowIDsArgument(TsxCustomGrid* AGrid, TsxMoneyCategoryRow* ARow);
  // Shows the row in its grid and activates that grid's page; a hidden row raises.
  void ShowAtControlBoard(TsxCustomCategoryTab* ATab, bool AMoneyControl);
  int ShowTagsPage();
  void RaiseAfterShowTab(int ATabIndex);
  void NoteMissingClass(TsxTabClassKind AKind);

  bool FTabsDisabledBeforeRestore = false;
  TsxAfterShowTabEvent FAfterShowTab;
  TsxBackupsControllerRequest FOnGetBackupsController;
  std::set<TsxTabClassKind> FMissingTabClasses;
};
