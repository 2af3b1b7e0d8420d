#pragma once
// The main window's part in the tabs: the tab-list menu it hands to the tab-list menu service.

class QMenu;
class QWidget;
class TsxMoneyAppManager;

namespace sxMainFormTabs {

// Makes the tab-list menu (owned by AOwner) and fills it with the pages' items. Returns the menu.
QMenu* Install(QWidget* AOwner, TsxMoneyAppManager* AApp);

} // namespace sxMainFormTabs
