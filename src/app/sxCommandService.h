#pragma once
// The command service: owns every action repository and both menu builders, wires the
// repositories to the other services, and turns a right click or a long press on a grid
// node into a context menu. The rest of the system reaches it through its interfaces.

#include "app/sxActionsMenu.h"
#include "app/sxAppManagerAggregated.h"
#include "app/sxCustomAppService.h"

#include <memory>

class IsxGovernorService;
class TsxBackupActions;
class TsxCustomActions;
class TsxMoneyControlActions;
class TsxOperationsPopupListActions;
class TsxPeriodColumnsPopupListActions;
class TsxPortfolioControlActions;
class TsxTagsControlActions;

class IsxCommandService
{
public:
  virtual ~IsxCommandService() = default;
  // The menu of the subject, its builder and repository chosen for the context; empty when
  // no repository or list claims the subject. The context holds the menu.
  virtual std::shared_ptr<IsxActionMenu> BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
};

// Which repository a subject's menu comes from, by what the subject is; a pure rule.
enum class TsxActionRepositoryKind
{
  arkNone,
  arkMoneyControl,
  arkPortfolio,
  arkTags,
  arkBackups,
  arkOperationsPopupList,
  arkPeriodColumns
};

// The main window's own menus of two portfolio groups, asked for instead of an actions menu;
// the message's wParam and lParam carry the screen point where the menu stands.
namespace sxCommandMessages {
inline constexpr quint32 WM_SX_MUTUAL_FUNDS_MENU = 1628;
inline constexpr quint32 WM_SX_SECURITIES_MENU = 1629;
} // namespace sxCommandMessages

// Which pages' repository a subject's entity belongs to.
enum class TsxEntityOwnerKind
{
  eokOther,
  eokPortfolio,
  eokMoneyControl,
  eokTags
};

namespace sxCommandRules {
// The repository for a subject: AFromPopupList when the context's sender is an operations
// pop-up list grid; AEntityOwner, whose repository the subject's entity is in.
TsxActionRepositoryKind RepositoryFor(IsxActionSubject* ASubj, TsxEntityOwnerKind AEntityOwner, bool AFromPopupList);
// A category row: a configurable row of the category grids other than the portfolio's own
// account rows.
bool IsCategory(IsxActionSubject* ASubj);
// The operations pop-up list's builder for a node outside a pop-up list; the plain one else.
bool UsesOperationsListBuilder(IsxActionSubject* ASubj, bool AFromPopupList);
} // namespace sxCommandRules

class TsxCommandService : public TsxCustomAppService,
                          public IsxActionMenuBuilderFactory,
                          public IsxActionRepositoryFactory,
                          public IsxCommandService,
                          public IsxGridMenusService
{
public:
  explicit TsxCommandService(TsxAppManagerEx& AManager);
  ~TsxCommandService() override;

  std::shared_ptr<IsxActionMenu> BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  IsxActionMenuBuilder* GetMenuBuilderFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  IsxActionRepository* GetActionRepositoryFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  void AttachPopupMenusToGrid(TsxCustomGrid* AGrid) override;
  void AttachPressureMenusToGrid(TsxCustomGrid* AGrid) override;

  // The grid's right click on a node; answers whether a menu (or a shortcut) was shown.
  bool NodeContextMenu(QObject* ASender, int ACol, int ARow);
  // The grid's long press on a node: the operations behind a summed cell.
  void NodeLongPressure(QObject* ASender, int ACol, int ARow);

  // The menu shown last; empty once it closed.
  std::shared_ptr<IsxActionMenu> ShownMenu() const;

  TsxMoneyControlActions* MoneyControlActions() const { return FMoneyControlActions.get(); }
  TsxPortfolioControlActions* PortfolioActions() const { return FPortfolioActions.get(); }
  TsxTagsControlActions* TagsActions() const { return FTagsActions.get(); }
  TsxBackupActions* BackupActions() const { return FBackupActions.get(); }
  TsxOperationsPopupListActions* OperationsPopupListActions() const { return FOperationsPopupListActions.get(); }
  TsxPeriodColumnsPopupListActions* PeriodColumnsPopupListActions() const { return FPeriodColumnsPopupListActions.get(); }
  IsxActionMenuBuilder* TagMenuBuilder() const { return FTagMenuBuilder.get(); }
  IsxActionMenuBuilder* OperationsListMenuBuilder() const { return FOperationsListMenuBuilder.get(); }

protected:
  void Creating() override;

private:
  void SetupRepository(TsxCustomActions& ARepository);
  void WireEvents();
  TsxEntityOwnerKind EntityOwnerOf(IsxActionSubject* ASubj) const;
  bool ShowContextMenu(TsxCustomGrid& AGrid, std::shared_ptr<IsxActionSubject> ASubj, std::shared_ptr<void> AKeep,
                       int ACol, int ARow);
  // Where a context menu of the node painted at ANode (grid pixels) of AGrid opens on the screen.
  static QPoint ContextMenuPlace(const QWidget& AGrid, const QRect& ANode);
  // The portfolio's mutual-funds and securities rows ask the main window for its menu of the
  // group; 0 for any other subject.
  quint32 PortfolioShortcutOf(TsxCustomGrid& AGrid, IsxActionSubject* ASubj) const;
  void ShowLongPressMenu(TsxCustomGrid& AGrid, std::shared_ptr<IsxActionSubject> ASubj, std::shared_ptr<void> AKeep,
                         int ACol, int ARow);
  void Shown(const std::shared_ptr<IsxActionMenu>& AMenu, std::shared_ptr<IsxActionContext> AContext,
             std::shared_ptr<IsxActionSubject> ASubj, std::shared_ptr<void> AKeep);

  IsxGovernorService* gv = nullptr;
  std::shared_ptr<IsxActionMiddleware> FConfirm;
  std::shared_ptr<IsxActionMiddleware> FPermit;
  // the repositories and builders, made in Creating, living as long as the service
  std::unique_ptr<TsxMoneyControlActions> FMoneyControlActions;
  std::unique_ptr<TsxPortfolioControlActions> FPortfolioActions;
  std::unique_ptr<TsxTagsControlActions> FTagsActions;
  std::unique_ptr<TsxBackupActions> FBackupActions;
  std::unique_ptr<TsxOperationsPopupListActions> FOperationsPopupListActions;
  std::unique_ptr<TsxPeriodColumnsPopupListActions> FPeriodColumnsPopupListActions;
  std::unique_ptr<TsxCustomMenuBuilder> FTagMenuBuilder;
  std::unique_ptr<TsxCustomMenuBuilder> FOperationsListMenuBuilder;
  // the menu shown last: a new one lets it go
  std::weak_ptr<IsxActionMenu> FShownMenu;
};
