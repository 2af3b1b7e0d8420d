#pragma once
// The main window's part in the tabs: the tab-list menu it hands to the tab-list menu
// service, and, while no command service gives the main table its context menus, the one
// command of a category row that opens its separate tab.

class QMenu;
class QWidget;
class TsxMoneyAppManager;
class TsxMoneyPages;

namespace sxMainFormTabs {

// Makes the tab-list menu (owned by AOwner), fills it with the pages' items and answers
// the main table's context-menu request when nothing else answers it. Returns the menu.
QMenu* Install(QWidget* AOwner, TsxMoneyPages* APages, TsxMoneyAppManager* AApp);

} // namespace sxMainFormTabs
