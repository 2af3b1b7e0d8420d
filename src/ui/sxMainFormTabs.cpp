#include "ui/sxMainFormTabs.h"

#include "app/sxMoneyAppManager.h"
#include "app/sxTabListMenuService.h"
#include "app/sxTabsService.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "pages/sxMoneyPages.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace {

const QString cShowInSeparateTab = QStringLiteral("Показать на отдельной закладке");

// The separate tab of the row, made active.
void ShowInSeparateTab(TsxMoneyAppManager* AApp, const QUuid& AID)
{
  auto* tabs = dynamic_cast<TsxTabsService*>(AApp->Service(TsxAppServiceKind::askTabs));
  if (!tabs)
    return;
  const int index = tabs->ShowMoneyControlCategoryTab(AID);
  if (index != -1)
    tabs->ActivateTab(index);
}

// A popup that frees itself once closed; the click runs after the grid's handler returned.
bool PopupRowMenu(QWidget* AOwner, TsxMoneyControl* AControl, TsxMoneyAppManager* AApp, int ARow)
{
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(AControl->GetRow(ARow));
  if (!row || row->ID().isNull())
    return false;
  auto* menu = new QMenu(AOwner);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QUuid id = row->ID();
  QObject::connect(menu->addAction(cShowInSeparateTab), &QAction::triggered, menu,
                   [AApp, id] { ShowInSeparateTab(AApp, id); });
  menu->popup(QCursor::pos());
  return true;
}

} // namespace

QMenu* sxMainFormTabs::Install(QWidget* AOwner, TsxMoneyPages* APages, TsxMoneyAppManager* AApp)
{
  auto* menu = new QMenu(AOwner);
  if (auto* service = dynamic_cast<TsxTabListMenuService*>(AApp->Service(TsxAppServiceKind::askAppMenus))) {
    service->SetTabListMenu(menu);
    service->InitTabListMenuItems();
  }
  TsxMoneyControl* control = APages ? APages->MoneyControl() : nullptr;
  if (control && !control->OnNodeContextMenuPopup()) {
    const QPointer<QWidget> owner(AOwner);
    control->SetOnNodeContextMenuPopup([owner, control, AApp](QObject*, int, int ARow, bool& AProcessed) {
      AProcessed = owner && PopupRowMenu(owner, control, AApp, ARow);
    });
  }
  return menu;
}
