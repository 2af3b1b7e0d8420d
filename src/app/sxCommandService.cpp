/*
 * Builds and shows the grids' context menus and long-press menus and wires the action repositories
 * to the application services. Creating makes one repository per menu kind, wraps each in the
 * governor's confirm and permit middleware, and binds the repository events to the services before
 * any menu is built. For a click, sxCommandRules picks the repository from the subject's class and
 * its entity's owning grid. GetMenuBuilderFor picks the builder, and BuildMenu joins the two.
 * Shown keeps the single shown menu, together with its context, subject and wrappers, alive
 * through the menu itself, while the service holds only a weak reference.
 */
#include "app/sxCommandService.h"

#include "app/sxActionContext.h"
#include "app/sxAppManager.h"
#include "app/sxBackupsControl.h"
#include "app/sxCategoryActions.h"
#include "app/sxDisplaySettingsService.h"
#include "app/sxEditDialogService.h"
#include "app/sxEntitySetup.h"
#include "app/sxGovernorService.h"
#include "app/sxOperationsPopupList.h"
#include "app/sxOperationsService.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxContextMenuPlacement.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxNavigatedGrid.h"
#include "grid/sxVisualGrid.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagRepository.h"
#include "money/sxTagsControl.h"
#include "platform/sxMessageEvent.h"

#include <QCursor>

namespace {

// Answers the service only when the manager reports having it. The pointer starts null, so a
// manager without the service yields nullptr either way.
template <typename I>
I* ServiceOf(const TsxAppManagerEx& AManager)
{
  I* service = nullptr;
  return AManager.HasServiceFor(service) ? service : nullptr;
}

std::shared_ptr<IsxEntity> EntityOfSubject(IsxActionSubject* ASubj)
{
  // A null subject gives a null entity, so the callers' entity checks also cover a missing
  // subject.
  return ASubj ? ASubj->GetEntity() : nullptr;
}

bool IsPopupListGrid(QObject* ASender)
{
  // Only a flat operations list counts as a pop-up list grid; any other sender, or a null one,
  // does not.
  return dynamic_cast<TsxFlatOperationsList*>(ASender) != nullptr;
}

QObject* SenderOf(IsxActionContext* AContext)
{
  // A null context gives a null sender, so the helpers accept menus built without a context.
  return AContext ? AContext->Sender() : nullptr;
}

// A node that sums other nodes: a cell whose value is the total of cells elsewhere.
bool SumsOtherNodes(TsxCustomNode* ANode)
{
  // A null node counts as summing nothing, so a long press on a missing node opens no menu.
  return ANode && ANode->HasNodesToSum();
}

} // namespace

// ---------------------------------------------------------------------------------------
// sxCommandRules

bool sxCommandRules::IsCategory(IsxActionSubject* ASubj)
{
  // Portfolio category rows are excluded even though they are configurable instances, so they
  // never reach the money-control or tags repositories through this test.
  return dynamic_cast<IsxConfigurableEntityInstance*>(ASubj) && !dynamic_cast<TsxPortfolioCategoryRow*>(ASubj);
}

// The order of the tests decides the kind. Tags and tag repositories are tested first, then
// categories, which go to the tags repository only when the tags control owns the entity. For
// example, a category owned by the portfolio or by no grid (eokOther) still gets arkMoneyControl.
// Any node subject, and any subject from a pop-up list, gets arkOperationsPopupList before the
// column test runs.
TsxActionRepositoryKind sxCommandRules::RepositoryFor(IsxActionSubject* ASubj, TsxEntityOwnerKind AEntityOwner,
                                                      bool AFromPopupList)
{
  using K = TsxActionRepositoryKind;
  if (dynamic_cast<IsxTagRepository*>(ASubj) || dynamic_cast<IsxTag*>(ASubj))
    return K::arkTags;
  if (IsCategory(ASubj))
    return AEntityOwner == TsxEntityOwnerKind::eokTags ? K::arkTags : K::arkMoneyControl;
  if (dynamic_cast<IsxAccount*>(ASubj))
    return K::arkPortfolio;
  if (dynamic_cast<IsxBackup*>(ASubj))
    return K::arkBackups;
  if (TsxActionSubjectNode::AsNode(ASubj) || AFromPopupList)
    return K::arkOperationsPopupList;
  if (TsxActionSubjectColumn::AsCol(ASubj))
    return K::arkPeriodColumns;
  return K::arkNone;
}

bool sxCommandRules::UsesOperationsListBuilder(IsxActionSubject* ASubj, bool AFromPopupList)
{
  // Inside a pop-up list even a node subject uses the other builder, so the list does not open a
  // second operations list over itself.
  return !AFromPopupList && TsxActionSubjectNode::AsNode(ASubj);
}

// ---------------------------------------------------------------------------------------
// TsxCommandService

TsxCommandService::TsxCommandService(TsxAppManagerEx& AManager) : TsxCustomAppService(AManager) {}

TsxCommandService::~TsxCommandService()
{
  // Only a menu that still lives and is a TsxActionsMenu is released; the weak pointer expires
  // without effect for anything else.
  if (const std::shared_ptr<IsxActionMenu> menu = FShownMenu.lock())
    if (auto* actionsMenu = dynamic_cast<TsxActionsMenu*>(menu.get()))
      actionsMenu->Release();
}

void TsxCommandService::Creating()
{
  TsxCustomAppService::Creating();
  // The governor is looked up before the repositories are set up, because SetupRepository hands
  // FConfirm and FPermit to each repository and captures gv for the enabled answer.
  gv = ServiceOf<IsxGovernorService>(AppManager());
  if (gv) {
    IsxGovernorService* governor = gv;
    // A refused confirmation ends the chain: the next handler, and with it the action, never runs.
    FConfirm = std::make_shared<TsxActionMiddlewareAdapter>(
      [governor](IsxActionContext* C, IsxAction* A, const TsxActionMethodType& ANext, IsxActionSubject* S) {
        if (governor->ConfirmAppCommand(C, A, S) && ANext)
          ANext(C, A, S);
      });
    // The permit check uses the same governor test that decides whether the action is shown
    // enabled.
    FPermit = std::make_shared<TsxActionMiddlewareAdapter>(
      [governor](IsxActionContext* C, IsxAction* A, const TsxActionMethodType& ANext, IsxActionSubject* S) {
        if (governor->CanPerformAppCommand(C, A, S) && ANext)
          ANext(C, A, S);
      });
  }
  // When the money pages do not offer the grids, every repository is made with a null owner. The
  // period-columns repository shares the money control grid as its owner.
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  FMoneyControlActions = TsxCustomActions::Make<TsxMoneyControlActions>(grids ? grids->MoneyControlGrid() : nullptr);
  FPortfolioActions = TsxCustomActions::Make<TsxPortfolioControlActions>(grids ? grids->PortfolioControlGrid() : nullptr);
  FTagsActions = TsxCustomActions::Make<TsxTagsControlActions>(grids ? grids->TagsControlGrid() : nullptr);
  FBackupActions = TsxCustomActions::Make<TsxBackupActions>(nullptr);
  FOperationsPopupListActions =
    TsxCustomActions::Make<TsxOperationsPopupListActions>(grids ? grids->OperationsGrid() : nullptr);
  FPeriodColumnsPopupListActions =
    TsxCustomActions::Make<TsxPeriodColumnsPopupListActions>(grids ? grids->MoneyControlGrid() : nullptr);
  // Each repository receives its middleware and enabled hook through SetupRepository before that
  // repository's SetupActionList builds its actions.
  for (TsxCustomActions* repository :
       {static_cast<TsxCustomActions*>(FMoneyControlActions.get()), static_cast<TsxCustomActions*>(FPortfolioActions.get()),
        static_cast<TsxCustomActions*>(FTagsActions.get()), static_cast<TsxCustomActions*>(FBackupActions.get()),
        static_cast<TsxCustomActions*>(FOperationsPopupListActions.get()),
        static_cast<TsxCustomActions*>(FPeriodColumnsPopupListActions.get())})
    SetupRepository(*repository);
  FTagMenuBuilder = std::make_unique<TsxCustomMenuBuilder>();
  FOperationsListMenuBuilder = std::make_unique<TsxCustomMenuBuilder>(
    [](IsxActionContext* AContext, IsxActionSubject* ASubj) -> std::shared_ptr<TsxActionsMenu> {
      return std::make_shared<TsxOperationsPopupList>(AContext, ASubj);
    });
  // Runs last, because the events are set on the repositories made above.
  WireEvents();
}

void TsxCommandService::SetupRepository(TsxCustomActions& ARepository)
{
  ARepository.UseMiddleware(FConfirm);
  ARepository.UseMiddleware(FPermit);
  IsxGovernorService* governor = gv;
  // Without a governor the hook leaves AEnabled as it came in, so the repository's own answer
  // stands.
  ARepository.SetOnGetActionIsEnabled([governor](IsxActionContext* C, IsxAction* A, IsxActionSubject* S, bool& AEnabled) {
    if (governor)
      AEnabled = governor->CanPerformAppCommand(C, A, S);
  });
  ARepository.SetupActionList();
}

void TsxCommandService::WireEvents()
{
  TsxAppManagerEx& manager = AppManager();
  // Data changes made by the repositories are bracketed by the money pages' BeginUpdate and
  // EndUpdate; without pages nothing is bracketed.
  const auto beginUpdate = [this](TsxCustomActions*) {
    if (IsxAppMoneyPages* pages = MoneyPages())
      pages->BeginUpdate();
  };
  const auto endUpdate = [this](TsxCustomActions*) {
    if (IsxAppMoneyPages* pages = MoneyPages())
      pages->EndUpdate();
  };
  // The period-columns repository is not part of this list, so it gets no update events.
  for (TsxCustomActions* repository :
       {static_cast<TsxCustomActions*>(FMoneyControlActions.get()), static_cast<TsxCustomActions*>(FPortfolioActions.get()),
        static_cast<TsxCustomActions*>(FTagsActions.get()), static_cast<TsxCustomActions*>(FBackupActions.get()),
        static_cast<TsxCustomActions*>(FOperationsPopupListActions.get())}) {
    repository->SetOnBeginUpdateData(beginUpdate);
    repository->SetOnEndUpdateData(endUpdate);
  }
  for (TsxCustomCategoryActions* repository :
       {static_cast<TsxCustomCategoryActions*>(FMoneyControlActions.get()),
        static_cast<TsxCustomCategoryActions*>(FPortfolioActions.get()),
        static_cast<TsxCustomCategoryActions*>(FTagsActions.get())}) {
    // ARes stays as it came in when there is no edit dialog service.
    repository->SetOnEditProperties([&manager](IsxActionContext* C, IsxActionSubject* S, bool& ARes) {
      if (auto* editing = ServiceOf<IsxEditDialogService>(manager))
        ARes = editing->EditEntityProperties(C, S);
    });
    repository->SetOnShowInSeparateTab([&manager](IsxActionContext* C, IsxActionSubject* S) {
      auto* tabs = ServiceOf<IsxTabsService>(manager);
      const std::shared_ptr<IsxEntity> entity = EntityOfSubject(S);
      if (!tabs || !entity)
        return;
      // An index of -1 means no tab was shown, so only a real tab is activated.
      if (const int index = tabs->ShowEntityInSeparateTab(SenderOf(C), entity); index != -1)
        tabs->ActivateTab(index);
    });
    // The factory chooses the setup from the sender and the entity; when it returns none, the new
    // entity keeps whatever defaults it already had.
    repository->SetOnSetupNewEntity([](IsxActionContext* C, IsxActionSubject* S) {
      const std::shared_ptr<IsxEntity> entity = EntityOfSubject(S);
      if (!entity)
        return;
      if (std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(SenderOf(C), entity.get()))
        setup->SetEntityDefaults(entity);
    });
  }
  // The saldo mode and the accounts-overturn display both go straight to the accounting service,
  // and nothing happens when that service is absent.
  FMoneyControlActions->SetOnSetSaldoMode([&manager](IsxActionContext*, TsxMoneySaldoMode AMode) {
    if (auto* accounting = ServiceOf<IsxAccountingService>(manager))
      accounting->SetSaldoMode(AMode);
  });
  FMoneyControlActions->SetOnSetAccountsOverturnDisplayMode([&manager](IsxActionContext*, TsxAccountsOverturnDisplay AMode) {
    if (auto* accounting = ServiceOf<IsxAccountingService>(manager))
      accounting->SetAccountsOverturnDisplay(AMode);
  });
  FBackupActions->SetOnRestoreBackup([&manager](QObject* ASender, const QString& AName) {
    if (auto* dataFile = ServiceOf<IsxDataFileService>(manager))
      dataFile->DoRestoreBackup(ASender, AName);
  });
  FBackupActions->SetOnRemoveBackup([&manager](QObject* ASender, const QString& AName) {
    if (auto* dataFile = ServiceOf<IsxDataFileService>(manager))
      dataFile->DoRemoveBackup(ASender, AName);
  });
  // The pop-up list's own menu edits and deletes the row's operation as a double click on the
  // row and its stop button do.
  FOperationsPopupListActions->SetOnEditOp([](IsxActionContext*, IsxActionSubject* S, bool& ARes) {
    // Only a node on a flat operations list can be edited this way; for any other subject ARes is
    // left untouched.
    if (const TsxGridActionNode* node = TsxGridActionNode::Of(S))
      if (auto* list = dynamic_cast<TsxFlatOperationsList*>(node->Grid()))
        ARes = list->OpenOperationAt(node->RowIndex());
  });
  FOperationsPopupListActions->SetOnDeleteOp([](IsxActionContext*, IsxActionSubject* S, bool& ARes) {
    if (const TsxGridActionNode* node = TsxGridActionNode::Of(S))
      if (auto* list = dynamic_cast<TsxFlatOperationsList*>(node->Grid()))
        ARes = list->DeleteOperationAt(node->RowIndex(), Qt::LeftButton);
  });
}

TsxEntityOwnerKind TsxCommandService::EntityOwnerOf(IsxActionSubject* ASubj) const
{
  // Compares the entity's repository with each grid's repository by pointer, in this order:
  // portfolio, money control, tags. An entity with no repository, or money pages without grids,
  // gives eokOther.
  const std::shared_ptr<IsxEntity> entity = EntityOfSubject(ASubj);
  const std::shared_ptr<IsxEntityRepository> repository = entity ? entity->GetRepository() : nullptr;
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  if (!repository || !grids)
    return TsxEntityOwnerKind::eokOther;
  if (TsxPortfolioControl* portfolio = grids->PortfolioControlGrid();
      portfolio && repository == std::static_pointer_cast<IsxEntityRepository>(portfolio->EntityRepository()))
    return TsxEntityOwnerKind::eokPortfolio;
  if (TsxMoneyControl* control = grids->MoneyControlGrid(); control && repository == control->EntityRepository())
    return TsxEntityOwnerKind::eokMoneyControl;
  if (TsxTagsControl* tags = grids->TagsControlGrid();
      tags && repository == std::static_pointer_cast<IsxEntityRepository>(tags->EntityRepository()))
    return TsxEntityOwnerKind::eokTags;
  return TsxEntityOwnerKind::eokOther;
}

IsxActionRepository* TsxCommandService::GetActionRepositoryFor(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  using K = TsxActionRepositoryKind;
  // Whether the sender is a pop-up list decides between the operations and the period-columns
  // repositories for node subjects.
  switch (sxCommandRules::RepositoryFor(ASubj, EntityOwnerOf(ASubj), IsPopupListGrid(SenderOf(AContext)))) {
  case K::arkMoneyControl:
    return FMoneyControlActions.get();
  case K::arkPortfolio:
    return FPortfolioActions.get();
  case K::arkTags:
    return FTagsActions.get();
  case K::arkBackups:
    return FBackupActions.get();
  case K::arkOperationsPopupList:
    return FOperationsPopupListActions.get();
  case K::arkPeriodColumns:
    return FPeriodColumnsPopupListActions.get();
  case K::arkNone:
    break;
  }
  // arkNone yields no repository, and the builder still receives that null.
  return nullptr;
}

IsxActionMenuBuilder* TsxCommandService::GetMenuBuilderFor(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  // The operations list builder makes TsxOperationsPopupList menus; every other subject goes
  // through the default builder.
  return sxCommandRules::UsesOperationsListBuilder(ASubj, IsPopupListGrid(SenderOf(AContext)))
           ? static_cast<IsxActionMenuBuilder*>(FOperationsListMenuBuilder.get())
           : static_cast<IsxActionMenuBuilder*>(FTagMenuBuilder.get());
}

std::shared_ptr<IsxActionMenu> TsxCommandService::BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  IsxActionMenuBuilder* builder = GetMenuBuilderFor(AContext, ASubj);
  IsxActionRepository* repository = GetActionRepositoryFor(AContext, ASubj);
  // A builder that also creates forms gets the manager's tool-form hook before it builds, so any
  // form it needs comes from the manager.
  if (auto* factory = dynamic_cast<IsxAppFormFactory*>(builder))
    factory->SetOnCreateFormNeededMethod(AppManager().OnToolFormNeeded());
  std::shared_ptr<IsxActionMenu> menu = builder ? builder->BuildMenu(AContext, ASubj, repository) : nullptr;
  // The context records the menu even when it is null.
  if (AContext)
    AContext->SetMenu(menu);
  return menu;
}

void TsxCommandService::AttachPopupMenusToGrid(TsxCustomGrid* AGrid)
{
  // Only navigated grids get the hook; any other grid passed in is left as it is.
  if (auto* grid = dynamic_cast<TsxNavigatedGrid*>(AGrid))
    grid->SetOnNodeContextMenuPopup([this](QObject* ASender, int ACol, int ARow, bool& AProcessed) {
      // AProcessed is true only when a menu was shown or a group's menu message was posted.
      AProcessed = NodeContextMenu(ASender, ACol, ARow);
    });
}

void TsxCommandService::AttachPressureMenusToGrid(TsxCustomGrid* AGrid)
{
  if (auto* grid = dynamic_cast<TsxNavigatedGrid*>(AGrid))
    grid->SetOnNodeLongPressure([this](QObject* ASender, int ACol, int ARow) { NodeLongPressure(ASender, ACol, ARow); });
}

std::shared_ptr<IsxActionMenu> TsxCommandService::ShownMenu() const
{
  return FShownMenu.lock();
}

// Tries the subjects in order: a period column header with a menu button, a row of a pop-up list,
// a backup row with a folder, then any row that is itself an action subject and has a menu button.
// Example: a header row in a non-header column of a periodical grid with a menu button opens the
// column menu.
bool TsxCommandService::NodeContextMenu(QObject* ASender, int ACol, int ARow)
{
  auto* grid = dynamic_cast<TsxCustomGrid*>(ASender);
  TsxCustomNode* node = grid ? grid->GetGridNode(ACol, ARow) : nullptr;
  if (!node || !node->Row())
    return false;
  const bool menuButton = node->HasButton(TsxVisualNodeButton::nbnMenu);
  TsxCustomCol* col = node->Col();
  if (node->Row()->IsHeader() && col && !col->IsHeader() && dynamic_cast<IsxPeriodical*>(grid) && menuButton) {
    // The subject column holds only a raw pointer to the column wrapper, so the wrapper travels as
    // AKeep and lives as long as the menu.
    auto column = std::make_shared<TsxActionGridCol>(col);
    return ShowContextMenu(*grid, std::make_shared<TsxActionSubjectColumn>(column.get()), column, ACol, ARow);
  }
  if (IsPopupListGrid(grid)) {
    auto actionNode = std::make_shared<TsxGridActionNode>(grid, node, ACol, ARow);
    IsxActionRow* row = actionNode->Row();
    // A pop-up list row opens a menu only when the row or its parent row is an action subject.
    if (!dynamic_cast<IsxActionSubject*>(row) && !dynamic_cast<IsxActionSubject*>(row->GetParentRow()))
      return false;
    return ShowContextMenu(*grid, std::make_shared<TsxActionSubjectNode>(actionNode.get()), actionNode, ACol, ARow);
  }
  // A backup of the backups page, named by its folder.
  if (auto* backup = dynamic_cast<TsxBackupFileInfoRow*>(node->Row());
      backup && !backup->IsHeader() && !backup->Folder().isEmpty())
    return ShowContextMenu(*grid, std::make_shared<TsxBackupSubject>(backup->Folder()), nullptr, ACol, ARow);
  if (menuButton)
    if (auto* subject = dynamic_cast<IsxActionSubject*>(node->Row()))
      // The row belongs to the grid: the shared pointer does not own it.
      return ShowContextMenu(*grid, std::shared_ptr<IsxActionSubject>(std::shared_ptr<void>(), subject), nullptr, ACol,
                             ARow);
  return false;
}

bool TsxCommandService::ShowContextMenu(TsxCustomGrid& AGrid, std::shared_ptr<IsxActionSubject> ASubj,
                                        std::shared_ptr<void> AKeep, int ACol, int ARow)
{
  // The mutual-funds and securities groups get no action menu here. A message carrying the
  // shortcut and the point goes to the main window, and the call answers true even when there is
  // no main window.
  if (const quint32 shortcut = PortfolioShortcutOf(AGrid, ASubj.get())) {
    QRect title;
    {
      // The grid lock is held only while the title node is read.
      const TsxItemsLockGuard<TsxCustomGrid> lock(AGrid);
      if (auto* visual = dynamic_cast<TsxVisualGrid*>(&AGrid))
        title = visual->NodeRectToDisplayRect(AGrid.GetGridNode(0, ARow));
    }
    // The group's menu opens where any context menu does: at the pointer, or under its title.
    const QPoint at = ContextMenuPlace(AGrid, title);
    if (IsxAppMainWindow* window = AppManager().MainForm())
      sxMessages::PostMessage(window->MessageReceiver(), shortcut, at.x(), at.y());
    return true;
  }
  std::shared_ptr<IsxActionMenu> menu;
  // The context is created shared so that Shown can hand it to the menu, which keeps it alive
  // after this call.
  auto context = std::make_shared<TsxActionContext>(&AGrid);
  QRect nodeRect;
  {
    // Building, binding and reading the node happen under the grid lock; the guard also unlocks on
    // the early return.
    const TsxItemsLockGuard<TsxCustomGrid> lock(AGrid);
    menu = BuildMenu(context.get(), ASubj.get());
    if (!menu)
      return false;
    menu->BindToNode(&AGrid, ACol, ARow);
    if (auto* zoomable = dynamic_cast<IsxZoomable*>(menu.get()))
      if (auto* display = ServiceOf<TsxDisplaySettingsService>(AppManager()))
        zoomable->SetZoomController(display->GetZoomController());
    if (auto* visual = dynamic_cast<TsxVisualGrid*>(&AGrid))
      nodeRect = visual->NodeRectToDisplayRect(AGrid.GetGridNode(ACol, ARow));
  }
  // Placement and showing run after the lock is released.
  const QPoint at = ContextMenuPlace(AGrid, nodeRect);
  Shown(menu, std::move(context), std::move(ASubj), std::move(AKeep));
  menu->ShowAt(at.x(), at.y());
  return true;
}

QPoint TsxCommandService::ContextMenuPlace(const QWidget& AGrid, const QRect& ANode)
{
  // A context menu asked for with the mouse opens at the pointer, as everywhere else on the
  // desktop; one asked for from the keyboard opens under the focused node. The pointer is over
  // the grid when the window system says so (Qt's idea of where a tool window stands may be its
  // corner under a window manager) or when it lies where Qt has the grid.
  const QPoint pointer = QCursor::pos();
  // Example: a grid whose origin maps to (100, 200) on screen with size 300×400 covers x 100–399
  // and y 200–599, so a pointer at (150, 250) counts as on the grid.
  const bool onGrid = AGrid.underMouse() || QRect(AGrid.mapToGlobal(QPoint(0, 0)), AGrid.size()).contains(pointer);
  const auto* navigated = dynamic_cast<const TsxNavigatedGrid*>(&AGrid);
  // The node rectangle is converted to global coordinates; an empty rectangle stays empty, so the
  // placement has no node to fall back on.
  return sxContextMenuPlacement::ContextMenuPoint(
    navigated ? navigated->ContextMenuSource() : TsxContextMenuSource::Unknown,
    ANode.isEmpty() ? QRect() : QRect(AGrid.mapToGlobal(ANode.topLeft()), ANode.size()), onGrid, pointer);
}

quint32 TsxCommandService::PortfolioShortcutOf(TsxCustomGrid& AGrid, IsxActionSubject* ASubj) const
{
  auto* portfolio = dynamic_cast<TsxPortfolioControl*>(&AGrid);
  TsxPortfolioGroupInvestments* investments = portfolio ? portfolio->Investments() : nullptr;
  const auto* row = dynamic_cast<const TsxCustomRow*>(ASubj);
  // 0 means no group message; only the two investment group rows of a portfolio grid give a
  // shortcut.
  if (!investments || !row)
    return 0;
  if (row == investments->MutualFunds())
    return sxCommandMessages::WM_SX_MUTUAL_FUNDS_MENU;
  if (row == investments->Securities())
    return sxCommandMessages::WM_SX_SECURITIES_MENU;
  return 0;
}

void TsxCommandService::NodeLongPressure(QObject* ASender, int ACol, int ARow)
{
  auto* grid = dynamic_cast<TsxCustomGrid*>(ASender);
  TsxCustomNode* node = grid ? grid->GetGridNode(ACol, ARow) : nullptr;
  // A long press needs a real data cell: a row and column that are not headers, and a node that is
  // editable, enabled, visible and not hidden.
  if (!node || !node->Row() || !node->Col())
    return;
  if (node->Row()->IsHeader() || node->Col()->IsHeader() || node->Readonly() || !node->Enabled() || !node->Visible() ||
      node->Hidden())
    return;
  TsxCustomRow* row = node->Row();
  // As with pop-up list rows, the row or its parent must be an action subject.
  if (!dynamic_cast<IsxActionSubject*>(row) && !dynamic_cast<IsxActionSubject*>(row->GetParentRow()))
    return;
  auto actionNode = std::make_shared<TsxGridActionNode>(grid, node, ACol, ARow);
  ShowLongPressMenu(*grid, std::make_shared<TsxActionSubjectNode>(actionNode.get()), actionNode, ACol, ARow);
}

void TsxCommandService::ShowLongPressMenu(TsxCustomGrid& AGrid, std::shared_ptr<IsxActionSubject> ASubj,
                                          std::shared_ptr<void> AKeep, int ACol, int ARow)
{
  {
    const TsxItemsLockGuard<TsxCustomGrid> lock(AGrid);
    // Only a node that sums other nodes opens this menu.
    if (!SumsOtherNodes(AGrid.GetGridNode(ACol, ARow)))
      return;
  }
  // This context also carries the manager as a facade; the cast gives null when the manager does
  // not offer one.
  auto context = std::make_shared<TsxAppActionContext>(&AGrid, dynamic_cast<IsxAppManagerFacade*>(&AppManager()));
  std::shared_ptr<IsxActionMenu> menu = BuildMenu(context.get(), ASubj.get());
  if (!menu)
    return;
  menu->BindToNode(&AGrid, ACol, ARow);
  QRect nodeRect;
  if (auto* visual = dynamic_cast<TsxVisualGrid*>(&AGrid))
    nodeRect = visual->NodeRectToDisplayRect(AGrid.GetGridNode(ACol, ARow));
  // The menu opens at the node's bottom-right corner rather than through ContextMenuPlace. For a
  // grid that is not visual, the rectangle stays empty and its bottom-right is (-1, -1) in grid
  // coordinates.
  const QPoint at = AGrid.mapToGlobal(nodeRect.bottomRight());
  Shown(menu, std::move(context), std::move(ASubj), std::move(AKeep));
  menu->ShowAt(at.x(), at.y());
}

void TsxCommandService::Shown(const std::shared_ptr<IsxActionMenu>& AMenu, std::shared_ptr<IsxActionContext> AContext,
                              std::shared_ptr<IsxActionSubject> ASubj, std::shared_ptr<void> AKeep)
{
  // One menu at a time: the one shown before goes for good. Only the menu of a row of a
  // pop-up list leaves the list open: its actions work on that list's grid, which the new menu
  // keeps as long as it lives.
  std::shared_ptr<void> heldList;
  // A menu shown again over itself is neither released nor held.
  if (const std::shared_ptr<IsxActionMenu> previous = FShownMenu.lock(); previous && previous != AMenu) {
    auto* list = dynamic_cast<TsxOperationsPopupList*>(previous.get());
    // The previous pop-up list stays open only when its operations grid is the grid the new menu
    // was opened on.
    if (list && list->OperationsGrid() && list->OperationsGrid() == SenderOf(AContext.get()))
      heldList = list->HoldWindow();
    else if (auto* actionsMenu = dynamic_cast<TsxActionsMenu*>(previous.get()))
      actionsMenu->Release();
  }
  if (auto* actionsMenu = dynamic_cast<TsxActionsMenu*>(AMenu.get())) {
    // An empty holder is passed when no list is held.
    actionsMenu->KeepAlive(std::move(heldList));
    // The menu outlives this call: it keeps its context, subject and their wrappers.
    actionsMenu->KeepAlive(std::move(AKeep));
    actionsMenu->KeepAlive(std::move(ASubj));
    actionsMenu->KeepAlive(std::move(AContext));
  }
  // The reference is weak, so ShownMenu answers null once the menu is gone, and the destructor
  // releases only a menu that still lives.
  FShownMenu = AMenu;
}
