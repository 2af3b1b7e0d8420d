#pragma once
// The main window's menu of pages: one item per fixed page of the money pages and one per
// open category tab. A check mark shows which pages are open, a click opens or
// activates the page, and an item can be made the menu's default. The service also copies
// the items of one menu into another (the manager merges generated menus with it).
//
// An item's tag (QAction::data) is the page kind of a fixed page (1 to 8), 0 for a category
// tab or the separator, and -1 for a copy made by an import.

#include "app/sxAppManagerAggregated.h"
#include "app/sxCustomAppService.h"
#include "pages/sxCustomPages.h"

#include <QAction>
#include <QByteArray>
#include <QPointer>
#include <functional>

class QMenu;

// A menu item that knows the internal name of the page it stands for.
class TsxMenuItem : public QAction
{
public:
  explicit TsxMenuItem(QObject* AOwner) : QAction(AOwner) {}

  const QByteArray& Appointment() const { return FAppointment; }
  void SetAppointment(const QByteArray& AValue) { FAppointment = AValue; }
  int Tag() const { return data().toInt(); }
  void SetTag(int AValue) { setData(AValue); }

private:
  QByteArray FAppointment;
};

// The tag of any item (0 for an item without one).
int sxMenuItemTag(const QAction* AItem);

class TsxTabListMenuService : public TsxCustomAppService, public IsxTabListMenuService
{
public:
  using TsxCustomAppService::TsxCustomAppService;
  ~TsxTabListMenuService() override;
  TsxTabListMenuService(const TsxTabListMenuService&) = delete;
  TsxTabListMenuService& operator=(const TsxTabListMenuService&) = delete;

  // The menu whose items form the list (not owned); set by the main window.
  QMenu* TabListMenu() const { return FTabListMenu; }
  void SetTabListMenu(QMenu* AValue);
  // The pages the items stand for; by default the manager's money pages.
  void SetPages(TsxCustomPages* APages) { FPages = APages; }

  // The standard items of the page kinds 1 to 6 in that order, then the separator.
  void InitTabListMenuItems();
  TsxMenuItem* InitTabListStdMenuItem(QMenu* ASender, TsxMoneyPage ATab);
  // A checked item for a category tab (it is open), at the end.
  void AddTabMenuItemByTabIndex(int ATabIndex);
  void CheckTabMenuItem(int ATabIndex);
  void SetMenuItemByAppointmentAsDetault(const QByteArray& AMenuItemAppmt);
  // The tab index OnAddTab answers for the page kind; -1 without it.
  int AddTab(TsxMoneyPage AMoneyPage);
  // The click handler: opens (a fixed page) or activates the item's page.
  void SelectTabByMenuItem(QObject* ASender);
  // The item of the tab index, from the last; none when no item stands for it.
  TsxMenuItem* FindMenuItemByTabIndex(int ATabIndex) const;
  // The items show the pages as they are: an open page's item checked, a category tab's item
  // with the caption its tab shows now (a renamed category or account renames its tab), the
  // separator only above category tabs; run whenever the menu is about to show.
  void RefreshTabMenuItems();

  // IsxTabListMenuService
  void SetOnAddTab(TsxAddTabEvent AEvent) override { FOnAddTab = std::move(AEvent); }
  void DelTabMenuItemByTabIndex(int ATabIndex) override;
  bool ImportPopupMenuItems(QMenu* ADstMenu, QMenu* ASrcMenu, bool ACopyDefaults) override;

protected:
  void Creating() override;

private:
  TsxCustomPages* Pages() const;
  TsxMenuItem* NewItem(QMenu* AParent);
  void ConnectClick(TsxMenuItem* AItem);

  QPointer<QMenu> FTabListMenu;
  QMetaObject::Connection FAboutToShow;
  QPointer<TsxCustomPages> FPages;
  TsxAddTabEvent FOnAddTab;
};
