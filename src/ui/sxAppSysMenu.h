#pragma once
// The program's own items of the window menu: about, save, plan, compact view, full screen and
// one item per year of the year list, with a check mark on the year shown. The window manager
// on Linux takes no items from a program, so the main window offers them from its own menu
// (Alt+Space); the command numbers behind the items are those the toolbar and the rest of the
// program post to the window.
//
// The year items follow the year list itself, position by position, so that every item
// selects exactly the year it shows and the check mark sits on the year shown, whatever the
// start year and the past and future years make of the list.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QMenu;

namespace sxAppSysMenu {

// The commands behind the items.
constexpr int cmdAbout = 1125;
constexpr int cmdSwitchCompactView = 1126;
constexpr int cmdSwitchShowPlan = 1127;
constexpr int cmdSwitchFullscreen = 1128;
constexpr int cmdSave = 1130;
constexpr int cmdMinYear = 1213;
constexpr int cmdMaxYear = 1224;
constexpr int cmdAllYears = 1225;

// One item; command 0 is a separator.
struct TsxSysMenuItem
{
  int Command = 0;
  QString Text;
  bool operator==(const TsxSysMenuItem&) const = default;
};

// An item's text: the caption, a tab and the keys (in QKeySequence's portable form) as the
// menus write a shortcut.
QString ItemText(const QString& ACaption, const QString& AKeys);

// Puts the items in AMenu (the ones it had go). A chosen item runs ARun with its command
// after the menu has closed, as a posted command would: a year change rebuilds the items,
// the chosen one among them. About and save carry no check mark.
void FillMenu(QMenu* AMenu, const std::vector<TsxSysMenuItem>& AItems, const std::function<void(int)>& ARun);
void SetMenuItemChecked(QMenu* AMenu, int ACommand, bool AChecked);

} // namespace sxAppSysMenu

// The window the menu works for.
class IsxAppSysMenuForm
{
public:
  virtual ~IsxAppSysMenuForm() = default;
  // Puts the items in the window's menu in place of the ones it had.
  virtual void SetSysMenuItems(const std::vector<sxAppSysMenu::TsxSysMenuItem>& AItems) = 0;
  virtual void SetSysMenuItemChecked(int ACommand, bool AChecked) = 0;
  // Runs the action behind about, save, plan, compact view or full screen.
  virtual void RunSysMenuAction(int ACommand) = 0;
  // The year list selects item AIndex (0: all years) and its change runs; returns the item
  // selected afterwards (the old one when the user cancelled the change).
  virtual int SelectYearByIndex(int AIndex) = 0;
};

class TsxAppSysMenu
{
public:
  explicit TsxAppSysMenu(IsxAppSysMenuForm& AForm) : FForm(AForm) {}

  // Builds the items for the year list AYearItems ("Все года", then the years newest first);
  // no year carries the check mark until CheckSysMenuYear.
  void ConstructSysMenu(const QStringList& AYearItems);
  // True when the command was the menu's own and has been carried out; false for any other
  // command and for the year that already carries the check mark (the window's default
  // handling follows).
  bool WMSysCommand(int ACommand);
  void CheckSysMenuCommand(int ACmd, bool AChecked);
  // Moves the year check mark to the item of year-list item AYearIndex (0: "Все года"); no
  // item carries it when the list's item has none.
  void CheckSysMenuYear(int AYearIndex);
  // Moves the check mark to AYearItem when it is not there yet.
  void CheckSysMenuYearItem(int AYearItem, bool AChecked);

  int LastYearCheckedSysMenuItem() const { return FLastYearCheckedSysMenuItem; }
  // The command of year-list item AYearIndex; -1 when it has no item.
  int YearCommand(int AYearIndex) const;
  const std::vector<sxAppSysMenu::TsxSysMenuItem>& Items() const { return FItems; }

private:
  // The year-list item a year command selects; -1 for none.
  int YearIndexOf(int ACommand) const;

  IsxAppSysMenuForm& FForm;
  // the items and the year commands (cmdMaxYear for list item 1, one less for each next one)
  std::vector<sxAppSysMenu::TsxSysMenuItem> FItems;
  int FMinYearSysMenuCommand = sxAppSysMenu::cmdMaxYear + 1;
  int FMaxYearSysMenuCommand = sxAppSysMenu::cmdMaxYear;
  int FLastYearCheckedSysMenuItem = -1;
};
