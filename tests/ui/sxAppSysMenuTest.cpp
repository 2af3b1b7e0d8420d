// The window menu's items and what its commands do: the year items follow the year list, and
// the check mark follows the year the list shows.

#include "ui/frmMain.h"
#include "ui/sxAppSysMenu.h"
#include "ui/sxMainActions.h"
#include "ui/sxYearSelection.h"
#include "support/sxTestSupport.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <gtest/gtest.h>
#include <map>

using namespace sxAppSysMenu;

namespace {

// A window whose year list accepts a change or, like a cancelled save question, keeps the old
// item.
class TsxFakeForm : public IsxAppSysMenuForm
{
public:
  // Replaces the whole item list and forgets every check mark, so after a rebuild CheckedCommand
  // reads -1 until the menu checks an item again.
  void SetSysMenuItems(const std::vector<TsxSysMenuItem>& AItems) override
  {
    Items = AItems;
    Checked.clear();
  }
  // Keeps the latest state per command; a mark that was cleared stays in the map as false, and
  // CheckedCommand skips it.
  void SetSysMenuItemChecked(int ACommand, bool AChecked) override { Checked[ACommand] = AChecked; }
  void RunSysMenuAction(int ACommand) override { Action = ACommand; }
  // Records the index asked for. With Cancel set it keeps the old Index and returns it, so the
  // menu learns which item the list still shows and must put the mark there.
  int SelectYearByIndex(int AIndex) override
  {
    Asked = AIndex;
    if (!Cancel)
      Index = AIndex;
    return Index;
  }
  // The one item with a check mark; -1 for none.
  int CheckedCommand() const
  {
    // A second set mark turns the result into -2. No command has that number, so TextOf gives an
    // empty text and a test that expects one marked year fails.
    int found = -1;
    for (const auto& [command, checked] : Checked)
      if (checked)
        found = found == -1 ? command : -2;
    return found;
  }
  // Gives an empty text for a command with no item, including -1 and -2, so "no mark" compares as
  // an empty string.
  QString TextOf(int ACommand) const
  {
    for (const TsxSysMenuItem& item : Items)
      if (item.Command == ACommand)
        return item.Text;
    return {};
  }

  std::vector<TsxSysMenuItem> Items;
  std::map<int, bool> Checked;
  // 0 means no action was run; the item commands shown here are all nonzero.
  int Action = 0;
  // -1 means no year was asked for.
  int Asked = -1;
  // The list item the window shows; SelectYearByIndex changes it unless Cancel is set.
  int Index = 0;
  bool Cancel = false;
};

// Builds the year list with the real sxYearSelection, fixing the current year at 2026 and the
// past-years value at 9, so only the start year and the future-years value vary between tests.
// YearList(2025, 1) gives the all-years item, then 2027, 2026 and 2025, as the first test expects.
QStringList YearList(int AStartYear, int AFutureYears)
{
  sxYearSelection::TsxYearListFacts facts;
  facts.CurrentYear = 2026;
  facts.StartYear = AStartYear;
  facts.PastYearsValue = 9;
  facts.FutureYearsValue = AFutureYears;
  return sxYearSelection::YearListItems(facts);
}

} // namespace

TEST(sxAppSysMenu, TheItemsComeFirstThenTheYearsOfTheList)
{
  TsxFakeForm form;
  TsxAppSysMenu menu(form);
  menu.ConstructSysMenu(YearList(2025, 1));
  // Each year item's command counts down by one from 1225 (the all-years item) as the list index
  // rises, so command = 1225 - index. Command 0 with no text is a separator, and one also closes
  // the year block.
  const std::vector<TsxSysMenuItem> expected = {
    {1125, QStringLiteral("О программе\tF1")},
    {0, {}},
    {1130, QStringLiteral("Сохранить изменения\tCtrl+S")},
    {0, {}},
    {1127, QStringLiteral("Показать план\tCtrl+Shift+P")},
    {1126, QStringLiteral("Компактный вид\tCtrl+Shift+X")},
    {1128, QStringLiteral("На весь экран\tF11")},
    {0, {}},
    {1225, QStringLiteral("Все года")},
    {1224, QStringLiteral("2027")},
    {1223, QStringLiteral("2026")},
    {1222, QStringLiteral("2025")},
    {0, {}},
  };
  EXPECT_EQ(form.Items, expected);
  // Building the menu marks no year; only CheckSysMenuYear or a handled year command sets the
  // mark.
  EXPECT_EQ(menu.LastYearCheckedSysMenuItem(), -1);
}

// The window menu writes an action's keys as the main menu does (a menu writes a shortcut in
// the desktop's own spelling): one spelling of a key everywhere.
TEST(sxAppSysMenu, TheWindowMenuWritesTheKeysAsTheMainMenuDoes)
{
  // Message boxes are recorded, not shown; the answer set before close replies to any question the
  // window asks while it closes.
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  const std::pair<int, const char*> items[] = {{cmdAbout, "acAbout"},
                                               {cmdSave, "acSave"},
                                               {cmdSwitchShowPlan, "acSwitchShowPlan"},
                                               {cmdSwitchCompactView, "acSwitchCompactView"},
                                               {cmdSwitchFullscreen, "acSwitchFullscreen"}};
  for (const auto& [command, name] : items) {
    SCOPED_TRACE(name);
    // Looks the action up by object name. The ASSERT stops the case if no action has that name,
    // instead of comparing against nothing.
    const QAction* action = form.Actions()->Action(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr);
    // Without keys the expected text would end in a bare tab, so each of these actions must have a
    // shortcut.
    ASSERT_FALSE(action->shortcut().isEmpty());
    QString text;
    // Finds the window-menu item whose data holds the command. If none matches, text stays empty
    // and the comparison fails.
    for (const QAction* item : form.SysMenuPopup()->actions())
      if (item->data().toInt() == command)
        text = item->text();
    // Expected text: the action's text, a tab, and the keys in NativeText form, the spelling that
    // menus on this platform use.
    EXPECT_EQ(text.toStdString(),
              (action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText)).toStdString());
  }
  boxes->Answers = {IDNO};
  form.close();
}

TEST(sxAppSysMenu, CommandsRunTheirActionOrSelectTheYearTheyShow)
{
  struct TsxCase
  {
    const char* Name;
    QStringList Years;
    int ShownIndex; // the list's item before the command
    bool Cancel;
    int Command;
    bool Handled;
    int Action;        // 0: none
    int Asked;         // the list item asked for; -1: none
    QString CheckedText; // the text of the item with the mark afterwards
  };
  const QStringList newFile = YearList(2025, 0);    // Все года, 2026, 2025
  const QStringList fourAhead = YearList(1900, 4);  // Все года, 2030 ... 2017
  // Year commands map as 1225 - index. For newFile: 1225 is "all years" (index 0), 1224 is 2026
  // (index 1) and 1223 is 2025 (index 2), so 1222 would be index 3, which does not exist: the
  // command is not handled and Asked stays -1. Re-choosing the year already marked is not handled
  // either. For fourAhead, 1224 is index 1 (2030), 1220 is index 5 (2026) and 1213 is index 12
  // (2019); 1226 and 1212 fall outside. In the cancel cases the request is still recorded, but the
  // mark stays on index 5.
  const TsxCase cases[] = {
    {"about", newFile, 1, false, 1125, true, 1125, -1, "2026"},
    {"compact view", newFile, 1, false, 1126, true, 1126, -1, "2026"},
    {"plan", newFile, 1, false, 1127, true, 1127, -1, "2026"},
    {"full screen", newFile, 1, false, 1128, true, 1128, -1, "2026"},
    {"save", newFile, 1, false, 1130, true, 1130, -1, "2026"},
    {"new file started last year: last year", newFile, 1, false, 1223, true, 0, 2, "2025"},
    {"new file started last year: no third year item", newFile, 1, false, 1222, false, 0, -1, "2026"},
    {"the year with the mark falls through", newFile, 2, false, 1223, false, 0, -1, "2025"},
    {"all years", newFile, 2, false, 1225, true, 0, 0, "Все года"},
    {"four years ahead: the newest", fourAhead, 0, false, 1224, true, 0, 1, "2030"},
    {"four years ahead: the current year", fourAhead, 0, false, 1220, true, 0, 5, "2026"},
    {"four years ahead: the oldest item", fourAhead, 1, false, 1213, true, 0, 12, "2019"},
    {"above the year range", fourAhead, 1, false, 1226, false, 0, -1, "2030"},
    {"below the year range", fourAhead, 1, false, 1212, false, 0, -1, "2030"},
    {"a cancelled change keeps the mark", fourAhead, 5, true, 1224, true, 0, 1, "2026"},
    {"a cancelled all years keeps the mark", fourAhead, 5, true, 1225, true, 0, 0, "2026"},
  };
  // Each case gets a fresh form and menu, so no mark or recorded call carries over.
  for (const TsxCase& c : cases) {
    TsxFakeForm form;
    TsxAppSysMenu menu(form);
    menu.ConstructSysMenu(c.Years);
    // The fake's shown item and the menu's mark are set to agree before the command, as they are
    // in a window that has just listed its year.
    form.Index = c.ShownIndex;
    menu.CheckSysMenuYear(c.ShownIndex);
    form.Cancel = c.Cancel;
    EXPECT_EQ(menu.WMSysCommand(c.Command), c.Handled) << c.Name;
    EXPECT_EQ(form.Action, c.Action) << c.Name;
    EXPECT_EQ(form.Asked, c.Asked) << c.Name;
    EXPECT_EQ(form.TextOf(form.CheckedCommand()), c.CheckedText) << c.Name;
    // The menu's memory of its marked item must match what it told the form, or the next command
    // would clear or re-mark the wrong item.
    EXPECT_EQ(menu.LastYearCheckedSysMenuItem(), form.CheckedCommand()) << c.Name;
  }
}

TEST(sxAppSysMenu, AListItemBeyondTheMenuCarriesNoMark)
{
  TsxFakeForm form;
  TsxAppSysMenu menu(form);
  // Item 3 is 2028 (2030 is 1, 2029 is 2). Item 13 lies past the menu's last year item, so
  // checking it clears the mark and YearCommand gives -1; item 12 is the last one with a command,
  // 1225 - 12 = 1213.
  menu.ConstructSysMenu(YearList(1900, 4)); // 14 years, 12 items
  menu.CheckSysMenuYear(3);
  ASSERT_EQ(form.TextOf(form.CheckedCommand()), QStringLiteral("2028"));
  menu.CheckSysMenuYear(13);
  EXPECT_EQ(form.CheckedCommand(), -1);
  EXPECT_EQ(menu.YearCommand(13), -1);
  EXPECT_EQ(menu.YearCommand(12), 1213);
}
