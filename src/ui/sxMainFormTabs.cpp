/*
 * Creates the tab-list menu owned by AOwner and, when the app-menus service is a
 * TsxTabListMenuService, hands the menu over and fills its items; otherwise the menu returned
 * stays empty.
 */
#include "ui/sxMainFormTabs.h"

#include "app/sxMoneyAppManager.h"
#include "app/sxTabListMenuService.h"

#include <QMenu>

QMenu* sxMainFormTabs::Install(QWidget* AOwner, TsxMoneyAppManager* AApp)
{
  auto* menu = new QMenu(AOwner);
  if (auto* service = dynamic_cast<TsxTabListMenuService*>(AApp->Service(TsxAppServiceKind::askAppMenus))) {
    service->SetTabListMenu(menu);
    service->InitTabListMenuItems();
  }
  return menu;
}
