#pragma once
// Opens the settings page and the backups page of the money pages and wires them to the
// application's services: what the main window and the tabs service call to show either page.

#include <QByteArray>

class TsxMoneyAppManager;
class TsxAppSettingsTab;
class TsxBackupsTab;

namespace sxSettingsPages {

// The page's tab index, the page made and wired when it is not there yet; -1 without pages.
// Neither activates the page.
int ShowSettingsTab(TsxMoneyAppManager& AManager);
int ShowBackupsTab(TsxMoneyAppManager& AManager);

// Wires a settings page to the manager's accounting, display-settings and main-currency
// services and to its pickers; the getters go first, so the first answers are not reported.
void WireSettingsTab(TsxAppSettingsTab& ATab, TsxMoneyAppManager& AManager);
// An open settings page shows the settings as they are now: after a load of the data file,
// which may have brought others (a restore from a backup).
void ShowSettingsAgain(TsxMoneyAppManager& AManager);
// Gives a backups page the data file's name and the backup service.
void WireBackupsTab(TsxBackupsTab& ATab, TsxMoneyAppManager& AManager);

} // namespace sxSettingsPages
