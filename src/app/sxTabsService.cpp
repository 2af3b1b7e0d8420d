/*
 * Opens and tracks the tabs of the money pages. It covers the fixed tags, settings and backups
 * pages, separate tabs for rows of the money-control, portfolio and tags grids, and the lock held
 * during a backup restore. For a row, a Show*Tab method gathers TsxTabRowFacts and sxTabChoice
 * decides. MakeTab or MakeBudgetaryTab then turns that decision into tab and filter classes
 * through the factory and adds the tab, reusing a tab already open under the row's appointment.
 * FTabsDisabledBeforeRestore, set by LockTabsForRestore and cleared by
 * UnlockTabsAfterBackupRestore, makes ShowTab refuse while it is set.
 */
#include "app/sxTabsService.h"

#include "app/sxDataExportService.h"
#include "app/sxAppManager.h"
#include "app/sxAppManagerAggregated.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxSettingsPages.h"
#include "core/sxConstants.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "money/sxAccountingGroups.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntityCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxAccountTab.h"
#include "pages/sxCreditTab.h"
#include "pages/sxDepositListTab.h"
#include "pages/sxDepositTab.h"
#include "pages/sxMoneyCategoryTabs.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxSmartTabs.h"

#include <QStringList>

namespace {

const QByteArray cTagsPage = QByteArrayLiteral("Tags");
const QByteArray cMoneyControlPage = QByteArrayLiteral("MoneyControl");
const QByteArray cPortfolioPage = QByteArrayLiteral("Portfolio");

// The budgetary pseudo-account has no row: its tab is made from these.
const QByteArray cBudgetaryAppointment = QByteArrayLiteral("Portfolio:Budgetary");
constexpr TColor cBudgetaryColor = 0x00CFFF;

// The group a portfolio row lies in: the nearest of the groups that decide its tab.
TsxPortfolioRowGroup PortfolioGroupOf(TsxTreeRow* ARow)
{
  // The walk starts at the row itself and climbs parents. Example: for a targeted loan, its parent
  // is the targeted group, not the loans group, so the walk climbs. At the targeted group the
  // parent is the loans group and the row equals Targeted(), which gives prgTargetedLoans.
  for (TsxTreeRow* row = ARow; row; row = row->ParentRow()) {
    // The group rows themselves are tested before the parent tests, so the accounts or loans group
    // row maps to its own group.
    if (dynamic_cast<TsxAccountingGroupAccounts*>(row))
      return TsxPortfolioRowGroup::prgAccounts;
    if (dynamic_cast<TsxAccountingGroupLoans*>(row))
      return TsxPortfolioRowGroup::prgLoans;
    TsxTreeRow* parent = row->ParentRow();
    if (auto* investments = dynamic_cast<TsxAccountingGroupInvestments*>(parent)) {
      if (row == investments->Deposits())
        return TsxPortfolioRowGroup::prgDeposits;
      if (row == investments->MutualFunds())
        return TsxPortfolioRowGroup::prgMutualFunds;
    }
    // Any direct child of the loans group other than the targeted group counts as a consumer loan.
    if (auto* loans = dynamic_cast<TsxAccountingGroupLoans*>(parent))
      return row == loans->Targeted() ? TsxPortfolioRowGroup::prgTargetedLoans : TsxPortfolioRowGroup::prgLoans;
  }
  return TsxPortfolioRowGroup::prgOther;
}

// The ID of the entity a money-control tag row stands for (the tag, or the holding).
QUuid EntityIDOf(TsxMoneyCategoryRow* ARow)
{
  if (auto* entityRow = dynamic_cast<TsxEntityCategoryRow*>(ARow))
    if (const std::shared_ptr<IsxEntity> entity = entityRow->GetEntity())
      return entity->GetID();
  // The row's own ID is used when the row is not an entity row or has no entity.
  return ARow->ID();
}

bool SameRepository(const IsxEntityRepository* A, const IsxEntityRepository* B)
{
  // Null never matches, so an entity without a repository matches no grid.
  return A && A == B;
}

} // namespace

void TsxTabsService::Creating()
{
  TsxCustomAppService::Creating();
  FTabsDisabledBeforeRestore = false;
  FAfterShowTab = nullptr;
  FOnGetBackupsController = nullptr;
}

TsxMoneyPages* TsxTabsService::Pages() const
{
  auto* adapter = dynamic_cast<TsxMoneyPagesAdapter*>(MoneyPages());
  return adapter ? adapter->Pages() : nullptr;
}

// --- the factory --------------------------------------------------------------------------------

TsxCustomCategoryTabClass TsxTabsService::TabClassOf(TsxTabClassKind AKind)
{
  switch (AKind) {
  case TsxTabClassKind::tckExpenses:
    return TsxCustomCategoryTab::CategoryClassOf<TsxExpensesTab>();
  case TsxTabClassKind::tckIncomes:
    return TsxCustomCategoryTab::CategoryClassOf<TsxIncomesTab>();
  case TsxTabClassKind::tckMoneyCategory:
    // The factory has one tab class per kind; tckNone, and any kind with no class, gives null.
    return TsxCustomCategoryTab::CategoryClassOf<TsxMoneyCategoryTab>();
  case TsxTabClassKind::tckCustomCategory:
    return TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>();
  case TsxTabClassKind::tckTag:
    return TsxCustomCategoryTab::CategoryClassOf<TsxTagTab>();
  case TsxTabClassKind::tckCredit:
    return TsxCreditTab::TabClass();
  case TsxTabClassKind::tckDeposit:
    return TsxDepositTab::TabClass();
  case TsxTabClassKind::tckDepositList:
    return TsxDepositListTab::TabClass();
  case TsxTabClassKind::tckAccount:
  case TsxTabClassKind::tckBudgetaryAccount:
    // The budgetary kind maps to the account tab here, but MakeBudgetaryTab uses the row-less
    // class instead.
    return TsxAccountTab::TabClass();
  case TsxTabClassKind::tckNone:
    break;
  }
  return nullptr;
}

TsxCustomFilterClass TsxTabsService::FilterClassOf(TsxTabFilterKind AKind)
{
  switch (AKind) {
  case TsxTabFilterKind::tfkByCategory:
    return sxFilterClassOf<TsxMoneyOperationsFilterByCategory>();
  case TsxTabFilterKind::tfkByPFCategory:
    return sxFilterClassOf<TsxMoneyOperationsFilterByPFCategory>();
  case TsxTabFilterKind::tfkByAccount:
    return sxFilterClassOf<TsxMoneyOperationsFilterByAccount>();
  case TsxTabFilterKind::tfkByTagID:
    return sxFilterClassOf<TsxMoneyOperationsFilterByTagID>();
  case TsxTabFilterKind::tfkNone:
    break;
  }
  return nullptr;
}

void TsxTabsService::NoteMissingClass(TsxTabClassKind AKind)
{
  // Each missing kind is logged once for the life of the service.
  if (FMissingTabClasses.insert(AKind).second)
    LogEvent(QStringLiteral("AddTab: no tab class of kind %1 yet").arg(static_cast<int>(AKind)));
}

// --- fixed pages --------------------------------------------------------------------------------

int TsxTabsService::ShowTab(TsxMoneyPage ATabType)
{
  // While the restore lock is on, no fixed page opens and no after-show event fires.
  if (FTabsDisabledBeforeRestore)
    return -1;
  int index = -1;
  switch (ATabType) {
  case TsxMoneyPage::mpgTags:
    index = ShowTagsPage();
    break;
  case TsxMoneyPage::mpgBackups:
  case TsxMoneyPage::mpgSettings: {
    // Settings and backups need the money app manager; any other manager gives -1.
    auto* manager = dynamic_cast<TsxMoneyAppManager*>(&AppManager());
    if (!manager)
      return -1;
    index = ATabType == TsxMoneyPage::mpgSettings ? sxSettingsPages::ShowSettingsTab(*manager)
                                                  : sxSettingsPages::ShowBackupsTab(*manager);
    break;
  }
  default:
    // Other page kinds are not opened here: -1 and no event.
    return -1;
  }
  if (index >= 0)
    RaiseAfterShowTab(index);
  return index;
}

int TsxTabsService::ShowTagsPage()
{
  TsxMoneyPages* pages = Pages();
  if (!pages || !pages->Tags())
    return -1;
  int index = pages->IndexOf(cTagsPage);
  if (index < 0) {
    LogEvent(QStringLiteral("AddTab %1").arg(QString::fromLatin1(cTagsPage)));
    // The tags page is added once, with the tags grid passed in both control positions.
    index = pages->AddPage(QStringLiteral("Метки"), cTagsPage, pages->Tags(), pages->Tags());
  }
  // Visibility is set each time, so a hidden but existing tags page shows again.
  if (index >= 0)
    pages->SetTabVisible(index, true);
  return index;
}

void TsxTabsService::RaiseAfterShowTab(int ATabIndex)
{
  if (FAfterShowTab)
    FAfterShowTab(this, ATabIndex);
}

bool TsxTabsService::ActivateTab(int ATabIndex)
{
  TsxMoneyPages* pages = Pages();
  // Disabled or hidden tabs are refused without trying.
  if (!pages || !pages->GetTabEnabled(ATabIndex) || !pages->GetTabVisible(ATabIndex))
    return false;
  pages->SetActivePage(ATabIndex);
  // A locked container refuses the change: that is no success.
  return pages->ActivePage() == ATabIndex;
}

// --- separate tabs of rows ----------------------------------------------------------------------

int TsxTabsService::ShowEntityInSeparateTab(QObject* /*ASender*/, const std::shared_ptr<IsxEntity>& AEntity)
{
  TsxMoneyPages* pages = Pages();
  if (!pages || !AEntity)
    return -1;
  // The entity's repository, compared by address, picks the grid. Money control is tried first,
  // then the portfolio, then tags.
  const std::shared_ptr<IsxEntityRepository> repository = AEntity->GetRepository();
  const IsxEntityRepository* owner = repository.get();
  if (pages->MoneyControl() && SameRepository(owner, pages->MoneyControl()->EntityRepository().get()))
    return ShowMoneyControlCategoryTab(AEntity->GetID());
  if (pages->Portfolio() && SameRepository(owner, pages->Portfolio()->EntityRepository().get()))
    return ShowPortfolioTab(AEntity->GetID());
  if (pages->Tags() && SameRepository(owner, pages->Tags()->EntityRepository().get()))
    return ShowTagTab(AEntity->GetID());
  return -1;
}

int TsxTabsService::ShowMoneyControlCategoryTab(const QUuid& AID)
{
  TsxMoneyPages* pages = Pages();
  TsxMoneyControl* grid = pages ? pages->MoneyControl() : nullptr;
  auto* row = grid ? dynamic_cast<TsxMoneyCategoryRow*>(grid->RowByID(AID)) : nullptr;
  if (!row)
    return -1;
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgMoneyControl;
  facts.Kind = row->RowKind();
  // Both category rows and category list groups count as category rows.
  facts.IsCategoryRow = dynamic_cast<TsxMoneyControlCategoryRow*>(row) || dynamic_cast<TsxMoneyCategoryListGroup*>(row);
  facts.HasChildRows = row->HasChildRows();
  const TsxTabChoice choice = sxTabChoice::Choose(facts);
  // Investment tags jump to the portfolio row, and category tags to the tag tab, both by the
  // entity ID the row stands for.
  switch (choice.Redirect) {
  case TsxTabRedirect::trPortfolioRow:
    return ShowPortfolioTab(EntityIDOf(row));
  case TsxTabRedirect::trTag:
    return ShowTagTab(EntityIDOf(row));
  default:
    break;
  }
  return MakeTab(choice, grid, row, true);
}

int TsxTabsService::ShowPortfolioTab(const QUuid& AID)
{
  TsxMoneyPages* pages = Pages();
  TsxPortfolioControl* grid = pages ? pages->Portfolio() : nullptr;
  if (!grid)
    return -1;
  // The row may be null: the budgetary ID still gets its tab, and any other ID gets the error
  // below.
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(grid->RowByID(AID));
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgPortfolio;
  facts.HasRow = row != nullptr;
  facts.IsBudgetary = AID == sxConstants::BudgetAccountID;
  if (row) {
    facts.Kind = row->RowKind();
    facts.Group = PortfolioGroupOf(row);
    facts.HasChildRows = row->HasChildRows();
  }
  const TsxTabChoice choice = sxTabChoice::Choose(facts);
  if (choice.Redirect == TsxTabRedirect::trUnknownAccount)
    sxNotificator::Error(QStringLiteral("Ошибка - счет не определен: ") + sxGUIDRoutines::GUIDToText(AID));
  if (choice.TabClass == TsxTabClassKind::tckBudgetaryAccount)
    return MakeBudgetaryTab(choice);
  return MakeTab(choice, grid, row, false);
}

int TsxTabsService::ShowTagTab(const QUuid& AID)
{
  TsxMoneyPages* pages = Pages();
  TsxTagsControl* grid = pages ? pages->Tags() : nullptr;
  auto* row = grid ? dynamic_cast<TsxMoneyCategoryRow*>(grid->RowByID(AID)) : nullptr;
  if (!row)
    return -1;
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgTags;
  facts.Kind = row->RowKind();
  return MakeTab(sxTabChoice::Choose(facts), grid, row, false);
}

int TsxTabsService::MakeTab(const TsxTabChoice& AChoice, TsxCustomGrid* AGrid, TsxMoneyCategoryRow* ARow,
                            bool AMoneyControl)
{
  TsxMoneyPages* pages = Pages();
  const TsxCustomCategoryTabClass tabClass = TabClassOf(AChoice.TabClass);
  // A real kind without a factory class is noted; tckNone, the redirect case, is not.
  if (!tabClass && AChoice.TabClass != TsxTabClassKind::tckNone)
    NoteMissingClass(AChoice.TabClass);
  if (!pages || !tabClass || !ARow)
    return -1;
  // The log line is written before the open tab is looked up, so it appears even when an existing
  // tab is returned.
  LogEvent(QString::fromLatin1(sxTabChoice::LogText(AChoice.Log)));
  // An open tab of the row is found by its appointment before anything is built.
  const int existing = pages->IndexOf(ARow->Appointment());
  if (existing >= 0)
    return existing;
  const QString argument =
    AChoice.TabClass == TsxTabClassKind::tckTag ? QString() : RowIDsArgument(AGrid, ARow);
  const int index = pages->AddCategoryTab(tabClass, FilterClassOf(AChoice.Filter), ARow, argument);
  if (index < 0)
    return index;
  QWidget* page = pages->GetTabInfo(index).PageContainer.data();
  // Only a newly built, non-tag tab gets the jump to the control board. The lambda holds this, so
  // the service must outlive the tab. AMoneyControl chooses which grid the jump targets.
  if (auto* tab = dynamic_cast<TsxCustomCategoryTab*>(page); tab && AChoice.TabClass != TsxTabClassKind::tckTag) {
    tab->OnShowAtControlBoard = [this, AMoneyControl](TsxCustomCategoryTab* ATab) {
      ShowAtControlBoard(ATab, AMoneyControl);
    };
  }
  // The deposits listed in a deposit-list tab offer the menus they have on the portfolio.
  if (auto* list = dynamic_cast<TsxDepositListTab*>(page); list && list->AccGrid())
    if (auto* facade = dynamic_cast<IsxAppManagerFacade*>(&AppManager()))
      facade->AttachPopupMenusToGrid(list->AccGrid());
  return index;
}

int TsxTabsService::MakeBudgetaryTab(const TsxTabChoice& AChoice)
{
  TsxMoneyPages* pages = Pages();
  if (!pages)
    return -1;
  // The log line is written even when a tab with this appointment is already open.
  LogEvent(QString::fromLatin1(sxTabChoice::LogText(AChoice.Log)));
  // The pages find an open tab by its appointment; the filter takes the tab's ID, which is
  // the account's.
  return pages->AddCategoryTab(TsxAccountTab::RowLessTabClass(), FilterClassOf(AChoice.Filter), cBudgetaryColor,
                               cBudgetaryAppointment, QStringLiteral("Бюджетные средства"),
                               sxConstants::BudgetAccountID);
}

QString TsxTabsService::RowIDsArgument(TsxCustomGrid* AGrid, TsxMoneyCategoryRow* ARow)
{
  IsxGridDataExportService* exporter = nullptr;
  // HasServiceFor fills exporter in; it stays null when no export service exists.
  AppManager().HasServiceFor(exporter);
  QStringList ids;
  // The result is empty when there is no exporter, the export fails or no IDs come back; otherwise
  // it holds the IDs one per line.
  if (!exporter || !exporter->GetRowIDsList(AGrid, &ids, true, ARow->Appointment()) || ids.isEmpty())
    return QString();
  return ids.join(QLatin1Char('\n'));
}

void TsxTabsService::ShowAtControlBoard(TsxCustomCategoryTab* ATab, bool AMoneyControl)
{
  TsxMoneyPages* pages = Pages();
  TsxMoneyCategoryRow* row = ATab ? ATab->Category() : nullptr;
  if (!pages || !row)
    return;
  TsxCustomGrid* grid = AMoneyControl ? static_cast<TsxCustomGrid*>(pages->MoneyControl())
                                      : static_cast<TsxCustomGrid*>(pages->Portfolio());
  if (!grid)
    return;
  auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
  // A row the user hid is shown through its group's set-up mode, which expands the group and
  // lists its hidden members with their check boxes; a row that even then stays out of sight
  // cannot be shown.
  if (configurable && !configurable->IsShown() && configurable->HasUserConfig() &&
      configurable->UserConfig()->Hidden())
    if (auto* parent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(configurable->ParentRow()))
      parent->InitGroupConfigurator();
  // The check is repeated after the configurator step. A row that is still not shown raises an
  // EsxException naming its title.
  if (configurable && !configurable->IsShown())
    throw EsxException((AMoneyControl ? QStringLiteral("Категория сводной ") : QStringLiteral("Категория портфеля ")) +
                       QLatin1Char('"') + row->Title() + QLatin1Char('"') + QStringLiteral(" скрыта."));
  // The grid's focus moves to the row before the control-board page is activated.
  grid->SetFocusedNode(0, grid->RowIndexOf(row));
  pages->SetActivePageName(AMoneyControl ? cMoneyControlPage : cPortfolioPage);
}

// --- saved tabs, the restore lock ----------------------------------------------------------------

void TsxTabsService::RestoreTabPageFromConfig(const QByteArray& ATabAppmt)
{
  QUuid id;
  // An appointment that parses as a GUID is a row tab. It is tried in the portfolio (or as the
  // budgetary ID), then in money control, then in tags. An ID that no grid holds restores nothing.
  if (sxGUIDRoutines::TryAnsiTextToGUID(ATabAppmt.trimmed(), id)) {
    TsxMoneyPages* pages = Pages();
    if (!pages)
      return;
    if ((pages->Portfolio() && pages->Portfolio()->RowByID(id)) || id == sxConstants::BudgetAccountID)
      ShowPortfolioTab(id);
    else if (pages->MoneyControl() && pages->MoneyControl()->RowByID(id))
      ShowMoneyControlCategoryTab(id);
    else if (pages->Tags() && pages->Tags()->RowByID(id))
      ShowTagTab(id);
    return;
  }
  // Of the named pages, only the tags page is restored here.
  if (ATabAppmt.trimmed().compare(cTagsPage, Qt::CaseInsensitive) == 0)
    ShowTab(TsxMoneyPage::mpgTags);
}

void TsxTabsService::ShowBackupsTabAndDisableOthers()
{
  // The lock follows only a successful show. When the lock is already on, ShowTab refuses and
  // nothing happens.
  if (ShowTab(TsxMoneyPage::mpgBackups) >= 0)
    LockTabsForRestore();
}

void TsxTabsService::LockTabsForRestore()
{
  // Locking twice does nothing.
  if (FTabsDisabledBeforeRestore)
    return;
  TsxMoneyPages* pages = Pages();
  if (pages) {
    const int backups = pages->IndexOf(QByteArrayLiteral("Backups"));
    if (backups >= 0) {
      // The backups tab is made unremovable and active before the change lock, so the lock holds
      // it in front.
      pages->SetTabRemovable(backups, false);
      pages->SetActivePage(backups);
    }
    pages->LockTabChange();
  }
  // The flag is set even without pages, which still blocks ShowTab.
  FTabsDisabledBeforeRestore = true;
}

void TsxTabsService::UnlockTabsAfterBackupRestore()
{
  if (!FTabsDisabledBeforeRestore)
    return;
  TsxMoneyPages* pages = Pages();
  // The tab change is unlocked before the flag is cleared, and only then is the backups tab made
  // removable again.
  if (pages)
    pages->UnLockTabChange();
  FTabsDisabledBeforeRestore = false;
  if (pages) {
    const int backups = pages->IndexOf(QByteArrayLiteral("Backups"));
    if (backups >= 0)
      pages->SetTabRemovable(backups, true);
  }
}

void TsxTabsService::RemoveCustomTabs()
{
  TsxMoneyPages* pages = Pages();
  if (!pages)
    return;
  // The guard calls EndUpdate on every exit, including an exception from RemoveTab.
  struct TsxUpdateSection
  {
    TsxMoneyPages* Pages;
    ~TsxUpdateSection() { Pages->EndUpdate(); }
  };
  pages->BeginUpdate();
  const TsxUpdateSection section{pages};
  // The loop counts down so that removals do not shift indices not yet visited. Only removable
  // tabs of unknown page kind, the category tabs, are removed.
  for (int i = pages->PageCount() - 1; i >= 0; --i)
    if (pages->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgUnknown && pages->GetTabRemovable(i))
      pages->RemoveTab(i);
}

void TsxTabsService::UpdateSmartTabs()
{
  TsxMoneyPages* pages = Pages();
  if (!pages)
    return;
  // Each smart tab rebuilds its diagram and repaints at once.
  for (int i = pages->PageCount() - 1; i >= 0; --i)
    if (auto* tab = dynamic_cast<TsxCustomSmartTab*>(pages->GetTabInfo(i).PageContainer.data())) {
      tab->RebuildDiagram();
      tab->repaint();
    }
}
