/*
 * Turns a list of items into the actions of a QMenu, and builds that list from the year list,
 * mapping year-list positions to year commands and back. ConstructSysMenu has to run first: it
 * sets the range of year commands that YearCommand and YearIndexOf use, and it clears the check
 * mark. FLastYearCheckedSysMenuItem holds the year command that carries the mark, or -1. A chosen
 * command reaches WMSysCommand, which either passes it to the form or selects a year and moves the
 * mark to the year the list shows afterwards.
 */
#include "ui/sxAppSysMenu.h"

#include <QKeySequence>
#include <QMenu>
#include <algorithm>

using namespace sxAppSysMenu;

QString sxAppSysMenu::ItemText(const QString& ACaption, const QString& AKeys)
{
  // Written as a menu writes an action's shortcut, so that a key reads the same in the window
  // menu as in the main menu.
  return ACaption + QLatin1Char('\t') + QKeySequence(AKeys).toString(QKeySequence::NativeText);
}

void sxAppSysMenu::FillMenu(QMenu* AMenu, const std::vector<TsxSysMenuItem>& AItems,
                            const std::function<void(int)>& ARun)
{
  // Clearing first means repeated fills never duplicate items.
  AMenu->clear();
  for (const TsxSysMenuItem& item : AItems) {
    if (item.Command == 0) {
      AMenu->addSeparator();
      continue;
    }
    QAction* action = AMenu->addAction(item.Text);
    const int command = item.Command;
    // The command is stored on the action so that SetMenuItemChecked can find it later.
    action->setData(command);
    action->setCheckable(command != cmdAbout && command != cmdSave);
    // The run is queued so that it happens after the trigger returns; a year change that clears
    // this menu then deletes no action while its signal is running.
    QObject::connect(action, &QAction::triggered, AMenu, [AMenu, ARun, command] {
      QMetaObject::invokeMethod(AMenu, [ARun, command] { ARun(command); }, Qt::QueuedConnection);
    });
  }
}

void sxAppSysMenu::SetMenuItemChecked(QMenu* AMenu, int ACommand, bool AChecked)
{
  // Every action carrying that command is changed, and separators carry no data.
  for (QAction* action : AMenu->actions())
    if (action->data().toInt() == ACommand)
      action->setChecked(AChecked);
}

void TsxAppSysMenu::ConstructSysMenu(const QStringList& AYearItems)
{
  FItems = {
    {cmdAbout, ItemText(QStringLiteral("О программе"), QStringLiteral("F1"))},
    {0, {}},
    {cmdSave, ItemText(QStringLiteral("Сохранить изменения"), QStringLiteral("Ctrl+S"))},
    {0, {}},
    {cmdSwitchShowPlan, ItemText(QStringLiteral("Показать план"), QStringLiteral("Shift+Ctrl+P"))},
    {cmdSwitchCompactView, ItemText(QStringLiteral("Компактный вид"), QStringLiteral("Shift+Ctrl+X"))},
    {cmdSwitchFullscreen, ItemText(QStringLiteral("На весь экран"), QStringLiteral("F11"))},
    {0, {}},
    {cmdAllYears, QStringLiteral("Все года")},
  };
  // The newest years of the list, as many as the command range holds.
  const int years = std::clamp(static_cast<int>(AYearItems.size()) - 1, 0, cmdMaxYear - cmdMinYear + 1);
  // Take 4 list entries (the all-years entry and three years): years = 3, so the range is 1222 to
  // 1224, and list items 1, 2 and 3 get 1224, 1223 and 1222. At most 12 years fit, and extra
  // entries are dropped. An empty list gives 0 years, and min becomes 1225, above max.
  FMaxYearSysMenuCommand = cmdMaxYear;
  FMinYearSysMenuCommand = cmdMaxYear - years + 1;
  for (int i = 1; i <= years; ++i)
    FItems.push_back({cmdMaxYear - (i - 1), AYearItems[i]});
  FItems.push_back({0, {}});
  // The rebuilt items carry no mark, so none is remembered.
  FLastYearCheckedSysMenuItem = -1;
  FForm.SetSysMenuItems(FItems);
}

int TsxAppSysMenu::YearCommand(int AYearIndex) const
{
  if (AYearIndex == 0)
    return cmdAllYears;
  // List item 3 gives 1224 − 2 = 1222; it counts only while it is not below the range's low end.
  const int command = FMaxYearSysMenuCommand - (AYearIndex - 1);
  return AYearIndex > 0 && command >= FMinYearSysMenuCommand ? command : -1;
}

int TsxAppSysMenu::YearIndexOf(int ACommand) const
{
  if (ACommand == cmdAllYears)
    return 0;
  if (ACommand < FMinYearSysMenuCommand || ACommand > FMaxYearSysMenuCommand)
    return -1;
  // This is the inverse of YearCommand: 1222 gives 1224 − 1222 + 1 = 3.
  return FMaxYearSysMenuCommand - ACommand + 1;
}

bool TsxAppSysMenu::WMSysCommand(int ACommand)
{
  switch (ACommand) {
  case cmdAbout:
  case cmdSwitchCompactView:
  case cmdSwitchShowPlan:
  case cmdSwitchFullscreen:
  case cmdSave:
    FForm.RunSysMenuAction(ACommand);
    return true;
  default:
    break;
  }
  const int index = YearIndexOf(ACommand);
  // A year that already carries the mark is left to the default handling, but "all years" is
  // always run again.
  if (index < 0 || (ACommand != cmdAllYears && ACommand == FLastYearCheckedSysMenuItem))
    return false;
  // The mark follows what the list shows afterwards: a change the user cancelled leaves it
  // on the year still shown.
  CheckSysMenuYear(FForm.SelectYearByIndex(index));
  return true;
}

void TsxAppSysMenu::CheckSysMenuCommand(int ACmd, bool AChecked)
{
  FForm.SetSysMenuItemChecked(ACmd, AChecked);
}

void TsxAppSysMenu::CheckSysMenuYear(int AYearIndex)
{
  const int command = YearCommand(AYearIndex);
  // A list item with no command removes the mark from whichever year had it.
  if (command < 0) {
    if (FLastYearCheckedSysMenuItem >= 0)
      FForm.SetSysMenuItemChecked(FLastYearCheckedSysMenuItem, false);
    FLastYearCheckedSysMenuItem = -1;
    return;
  }
  CheckSysMenuYearItem(command, true);
}

void TsxAppSysMenu::CheckSysMenuYearItem(int AYearItem, bool AChecked)
{
  Q_UNUSED(AChecked);
  // The same item again sends nothing to the form; otherwise the previous item loses the mark
  // before the new one gets it.
  if (AYearItem == FLastYearCheckedSysMenuItem)
    return;
  if (FLastYearCheckedSysMenuItem >= 0)
    FForm.SetSysMenuItemChecked(FLastYearCheckedSysMenuItem, false);
  FForm.SetSysMenuItemChecked(AYearItem, true);
  FLastYearCheckedSysMenuItem = AYearItem;
}
