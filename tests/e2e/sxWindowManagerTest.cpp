// What a window manager changes, walked in the real program twice: on a bare X server and under
// openbox with its default settings (which, like most desktops, takes Alt+Space for its own
// window menu and stacks a full-screen window above the windows kept on top). The window menu
// of years and views opens by Alt+Space where the key reaches the program, by F10 and from the
// main menu's "Меню окна" everywhere, and a year chosen in it is the year shown; Ctrl+U drops the
// year list down and the arrows and Enter choose in it; in full screen the strip at the top
// slides in above the window, its " Меню " opens the main menu with "На весь экран" checked,
// and its year list, by the mouse or by Ctrl+U, changes the year shown; under openbox, a window
// maximised from its title bar keeps its size and its pages' layout through a restore of a
// backup. On the bare server the same program start also walks F1 (the about window), F9 (the
// settings, which open again at their top after a scroll), the main menu's "Закладки" (the
// analytics and the tags), Ctrl+1/2/3 (the main table's levels) and the tool buttons down the
// left edge (the levels, the plan and the zoom).

#include "sxWalkSupport.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace sxWalk;

QString ThisYear()
{
  return QString::number(QDate::currentDate().year());
}

QString LastYear()
{
  return QString::number(QDate::currentDate().year() - 1);
}

// What the steps share: the screen, whether a window manager runs on it, the program.
class TsxWalk
{
public:
  explicit TsxWalk(bool AManaged)
    : Screen(AManaged ? QStringLiteral("wm-openbox") : QStringLiteral("wm-none")),
      Managed(AManaged)
  {}

  TsxScreen Screen;
  const bool Managed;
  std::unique_ptr<TsxProgram> Program;
  QString Window;

  bool Key(const QString& AKey) const { return Screen.XDo({QStringLiteral("key"), AKey}); }

  // The main window gets the keyboard: from the window manager when one runs, else directly.
  void Focus() const
  {
    if (Managed)
      Screen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Window});
    else
      Screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window});
    QThread::msleep(200);
  }

  // The year shown: the year list's item, the window's caption and (out of full screen) the
  // year link.
  void ExpectYear(const QString& AText, bool AFullScreen = false)
  {
    const TsxReply year = Program->WaitFor(
      QStringLiteral("year"), [&AText](const TsxReply& R) { return R.value(QStringLiteral("combo")) == AText; });
    EXPECT_EQ(year.value("combo"), AText) << Describe(year);
    EXPECT_TRUE(year.value("caption").endsWith(QStringLiteral(" ") + AText)) << Describe(year);
    if (!AFullScreen) {
      EXPECT_EQ(year.value("link"), QStringLiteral(" ") + AText + QStringLiteral("  ")) << Describe(year);
    }
  }

  // The year shown now, and the other one of this year and last year.
  QString ShownYear() { return Program->Ask(QStringLiteral("year")).value(QStringLiteral("combo")); }
  QString OtherYear() { return ShownYear() == ThisYear() ? LastYear() : ThisYear(); }

  // The menus that show, until ACondition holds for them; the last answer.
  TsxReply Menus(const std::function<bool(const TsxReply&)>& ACondition)
  {
    return Program->WaitFor(QStringLiteral("menu"), ACondition, 10000);
  }
  // The check mark of the item titled AItem of the menus that show: "1", "0" or empty for
  // an item with none or no such item.
  static QString Checked(const TsxReply& AMenus, const QString& AItem)
  {
    for (auto it = AMenus.begin(); it != AMenus.end(); ++it)
      if (it.key().startsWith(QStringLiteral("item.")) && it.value() == AItem)
        return AMenus.value(QStringLiteral("checked.") + it.key().mid(5));
    return {};
  }
  void ExpectNoMenu()
  {
    const TsxReply none = Menus([](const TsxReply& R) { return R.value(QStringLiteral("menus")) == "0"; });
    EXPECT_EQ(none.value("menus"), "0") << Describe(none);
  }

  // The year drop-down that shows; clicks its item AItem ("  2025", "  Все").
  bool ChooseListItem(const QString& AItem)
  {
    const TsxReply list =
      Program->WaitFor(QStringLiteral("list"), [&AItem](const TsxReply& R) { return R.values().contains(AItem); });
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it.key().startsWith(QStringLiteral("item.")) && it.value() == AItem)
        return Screen.ClickAt(RectOf(list.value(QStringLiteral("rect.") + it.key().mid(5))).center());
    ADD_FAILURE() << "no item \"" << AItem.toStdString() << "\" in the year list: " << Describe(list);
    return false;
  }
  // The year drop-down dropped down (by Ctrl+U), its current item moved by AArrow and taken by
  // Enter.
  void ChooseListItemByKeys(const QString& AArrow)
  {
    const TsxReply list = Program->WaitFor(QStringLiteral("list"),
                                           [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "1"; });
    ASSERT_EQ(list.value("lists"), "1") << "no year list dropped down: " << Describe(list);
    ASSERT_TRUE(Key(AArrow));
    ASSERT_TRUE(Key(QStringLiteral("Return")));
    const TsxReply closed = Program->WaitFor(QStringLiteral("list"),
                                             [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "0"; });
    EXPECT_EQ(closed.value("lists"), "0") << Describe(closed);
  }

  // The strip at the top has slid away: 2 pixels high, the table's headers free (the first
  // showing ends after 2 s, the slide-out takes under 0.4 s).
  void ExpectStripAway()
  {
    const TsxReply away = Program->WaitFor(
      QStringLiteral("toolbar"), [](const TsxReply& R) { return RectOf(R.value(QStringLiteral("rect"))).height() <= 2; },
      8000);
    EXPECT_LE(RectOf(away.value(QStringLiteral("rect"))).height(), 2)
      << "the strip stays over the table: " << Describe(away);
  }

  // The toolbar at the top of the screen, slid in by the pointer resting on the screen's top
  // edge; the last answer about it.
  TsxReply SlideToolbarIn()
  {
    Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("0")});
    return Program->WaitFor(QStringLiteral("toolbar"), [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && RectOf(R.value(QStringLiteral("rect"))).height() == 115 &&
             !RectOf(R.value(QStringLiteral("lnkMainMenu"))).isEmpty();
    });
  }
};

struct TsxStep
{
  const char* Name;
  std::function<void(TsxWalk&)> Run;
  // Walked under the window manager as well: the steps it changes (its keys, the stacking of
  // the windows, the focus among them).
  bool Managed = true;
  // Walked on the bare server as well: not the steps that need the window manager's frame.
  bool Bare = true;
};

void Started(TsxWalk& W)
{
  if (W.Managed) {
    ASSERT_TRUE(W.Screen.StartWindowManager());
  }
  W.Program = std::make_unique<TsxProgram>(W.Screen);
  const TsxReply state = W.Program->WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  W.Window = state.value(QStringLiteral("window"));
  ASSERT_FALSE(W.Window.isEmpty());
  W.Focus();
  W.ExpectYear(ThisYear());
}

// The window menu by its keys: the years and the views, the year shown checked; Escape closes
// it. Alt+Space reaches the program only where no window manager takes it.
void TheWindowMenuByItsKeys(TsxWalk& W)
{
  QStringList keys{QStringLiteral("F10")};
  if (!W.Managed)
    keys.prepend(QStringLiteral("alt+space"));
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    ASSERT_TRUE(W.Key(key));
    const TsxReply menu = W.Menus([](const TsxReply& R) { return R.values().contains(QStringLiteral("Все года")); });
    EXPECT_TRUE(menu.values().contains(QStringLiteral("На весь экран\tF11"))) << Describe(menu);
    EXPECT_TRUE(menu.values().contains(LastYear())) << Describe(menu);
    EXPECT_EQ(TsxWalk::Checked(menu, ThisYear()), "1") << Describe(menu);
    EXPECT_EQ(TsxWalk::Checked(menu, QStringLiteral("Все года")), "0") << Describe(menu);
    ASSERT_TRUE(W.Key(QStringLiteral("Escape")));
    W.ExpectNoMenu();
  }
}

void LastYearFromTheWindowMenu(TsxWalk& W)
{
  ASSERT_TRUE(W.Key(QStringLiteral("F10")));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, LastYear()));
  W.ExpectYear(LastYear());
  W.ExpectNoMenu();
}

// " Меню " at the top left, "Меню окна", this year.
void ThisYearFromTheMainMenusWindowMenu(TsxWalk& W)
{
  const TsxReply link = W.Program->Ask(QStringLiteral("label Меню"));
  ASSERT_EQ(link.value("labels"), "1") << Describe(link);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(link.value("rect.0")).center()));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Меню окна")));
  const TsxReply menus = W.Menus([](const TsxReply& R) { return R.values().contains(QStringLiteral("Все года")); });
  EXPECT_EQ(TsxWalk::Checked(menus, LastYear()), "1") << Describe(menus);
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, ThisYear()));
  W.ExpectYear(ThisYear());
  W.ExpectNoMenu();
}

// Ctrl+U drops the year link's list down; Down and Enter take the year below (last year).
void LastYearByCtrlUAndTheKeys(TsxWalk& W)
{
  W.Focus();
  ASSERT_TRUE(W.Key(QStringLiteral("ctrl+u")));
  W.ChooseListItemByKeys(QStringLiteral("Down"));
  W.ExpectYear(LastYear());
}

// F1: the about window; Escape closes it.
void TheAboutWindowByF1(TsxWalk& W)
{
  W.Focus();
  ASSERT_TRUE(W.Key(QStringLiteral("F1")));
  const TsxReply about = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("О программе");
  });
  ASSERT_EQ(about.value("modal"), QStringLiteral("О программе")) << Describe(about);
  ASSERT_TRUE(W.Key(QStringLiteral("Escape")));
  const TsxReply closed = W.Program->WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  EXPECT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
}

// F9 shows the settings page; the main menu's "Закладки" open the analytics and the tags, each
// with no other page's control over it. The settings page, scrolled down by the wheel before it
// was left, opens again with F9 at its top: its first option link stands where it stood at the
// first F9.
void TheSettingsByF9AndThePagesFromTheMainMenusTabList(TsxWalk& W)
{
  const QString firstLink = QStringLiteral("button Простой учет");
  const auto showSettings = [&W] {
    W.Focus();
    EXPECT_TRUE(W.Key(QStringLiteral("F9")));
    const TsxReply settings = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("page")) == QStringLiteral("settings");
    });
    EXPECT_EQ(settings.value("page"), "settings") << Describe(settings);
  };
  showSettings();
  ASSERT_FALSE(::testing::Test::HasFailure());
  const TsxReply top = W.Program->WaitFor(firstLink, [](const TsxReply& R) { return R.value("buttons") == "1"; });
  ASSERT_EQ(top.value("buttons"), "1") << Describe(top);
  const QRect atTop = RectOf(top.value("rect.0"));
  ASSERT_TRUE(W.Screen.ClickAt(atTop.center(), 5));
  const TsxReply scrolled = W.Program->WaitFor(firstLink, [&atTop](const TsxReply& R) {
    return R.value("buttons") == "0" || RectOf(R.value("rect.0")).top() < atTop.top();
  });
  ASSERT_TRUE(scrolled.value("buttons") == "0" || RectOf(scrolled.value("rect.0")).top() < atTop.top())
    << "the wheel did not scroll the settings page: " << Describe(scrolled);
  for (const auto& [item, page] : {std::pair{QStringLiteral("Аналитика"), QStringLiteral("analytics")},
                                   std::pair{QStringLiteral("Метки"), QStringLiteral("tags")}}) {
    SCOPED_TRACE(page.toStdString());
    const TsxReply link = W.Program->Ask(QStringLiteral("label Меню"));
    ASSERT_EQ(link.value("labels"), "1") << Describe(link);
    ASSERT_TRUE(W.Screen.ClickAt(RectOf(link.value("rect.0")).center()));
    ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Закладки")));
    ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, item));
    const TsxReply shown = W.Program->WaitFor(
      QStringLiteral("state"), [&page](const TsxReply& R) { return R.value(QStringLiteral("page")) == page; });
    EXPECT_EQ(shown.value("page"), page) << Describe(shown);
    // No other page's control stands over the page (over the analytics chart's axis label).
    EXPECT_EQ(shown.value("strays"), QString()) << Describe(shown);
    W.ExpectNoMenu();
  }
  showSettings();
  const TsxReply again =
    W.Program->WaitFor(firstLink, [&top](const TsxReply& R) { return R.value("rect.0") == top.value("rect.0"); });
  EXPECT_EQ(again.value("rect.0"), top.value("rect.0"))
    << "the settings page opened again with its controls moved by the old scroll: " << Describe(again);
}

// Ctrl+1, Ctrl+2 and Ctrl+3 fold the main table's tree to its first, second and third level: a
// category shows, its cell in view, only at the third.
void TheTreesLevelsByCtrl123(TsxWalk& W)
{
  PlaceWindow(W.Screen, W.Program->Ask(QStringLiteral("state")));
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const QString category = QStringLiteral("Овощи, зелень");
  const QString group = W.Program->Ask(QStringLiteral("cell year ") + category).value(QStringLiteral("parent"));
  ASSERT_FALSE(group.isEmpty());
  struct TsxLevel
  {
    const char* Key;
    const char* Group;
    const char* Category;
  };
  for (const TsxLevel& level :
       {TsxLevel{"ctrl+1", "0", "0"}, TsxLevel{"ctrl+2", "1", "0"}, TsxLevel{"ctrl+3", "1", "1"}}) {
    SCOPED_TRACE(level.Key);
    ASSERT_TRUE(W.Key(QString::fromLatin1(level.Key)));
    const TsxReply shown = W.Program->WaitFor(QStringLiteral("cell year ") + category, [&level](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == QLatin1String(level.Category);
    });
    EXPECT_EQ(shown.value("shown"), level.Category) << Describe(shown);
    const TsxReply parent = W.Program->Ask(QStringLiteral("cell year ") + group);
    EXPECT_EQ(parent.value("shown"), level.Group) << Describe(parent);
    EXPECT_EQ(W.Program->Ask(QStringLiteral("cell year #expenses")).value("shown"), "1");
  }
  const TsxReply painted =
    CellInView(*W.Program, W.Screen,
               QStringLiteral("cell fact:") + QDate(W.ShownYear().toInt(), 1, 1).toString(Qt::ISODate) +
                 QLatin1Char(' ') + category);
  EXPECT_EQ(painted.value("visible"), "1") << Describe(painted);
}

// The plan columns the main table paints ("Month:PLAN:" in the probe's columns).
int PaintedPlanColumns(const TsxReply& APainted)
{
  int count = 0;
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("col.")) && it.value().startsWith(QStringLiteral("Month:PLAN:")))
      ++count;
  return count;
}

// The buttons down the left edge, clicked with the mouse: "1", "2" and "3" fold the tree as
// Ctrl+1/2/3 do, "П" shows the plan columns and hides them again, "+" and "−" zoom the main
// table in and back out, painting it again each time.
void TheToolButtonsDownTheLeftEdge(TsxWalk& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const auto click = [&W](const QString& AText) {
    const TsxReply button = W.Program->WaitFor(
      QStringLiteral("button ") + AText,
      [](const TsxReply& R) { return R.value(QStringLiteral("buttons")) == QLatin1String("1"); }, 5000);
    const QRect rect = RectOf(button.value(QStringLiteral("rect.0")));
    if (rect.isEmpty() || rect.left() > 40) {
      ADD_FAILURE() << "no button \"" << AText.toStdString() << "\" at the left edge: " << Describe(button);
      return false;
    }
    return W.Screen.ClickAt(rect.center());
  };
  const QString category = QStringLiteral("Овощи, зелень");
  const QString group = W.Program->Ask(QStringLiteral("cell year ") + category).value(QStringLiteral("parent"));
  ASSERT_FALSE(group.isEmpty());
  struct TsxLevel
  {
    const char* Button;
    const char* Group;
    const char* Category;
  };
  // From the third level the keys left: down to the first, then up again.
  for (const TsxLevel& level : {TsxLevel{"1", "0", "0"}, TsxLevel{"2", "1", "0"}, TsxLevel{"3", "1", "1"}}) {
    SCOPED_TRACE(level.Button);
    ASSERT_TRUE(click(QString::fromLatin1(level.Button)));
    const TsxReply shown = W.Program->WaitFor(QStringLiteral("cell year ") + category, [&](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == QLatin1String(level.Category) &&
             W.Program->Ask(QStringLiteral("cell year ") + group).value(QStringLiteral("shown")) ==
               QLatin1String(level.Group);
    });
    EXPECT_EQ(shown.value("shown"), level.Category) << Describe(shown);
    EXPECT_EQ(W.Program->Ask(QStringLiteral("cell year ") + group).value("shown"), level.Group);
  }

  const auto planColumns = [&W](int AExpected) {
    return PaintedPlanColumns(W.Program->WaitFor(QStringLiteral("painted money"), [AExpected](const TsxReply& R) {
      return PaintedPlanColumns(R) == AExpected && R.value(QStringLiteral("stale")) == QLatin1String("0");
    }));
  };
  const int plans = PaintedPlanColumns(W.Program->Ask(QStringLiteral("painted money")));
  ASSERT_EQ(plans, 0) << "the plan shows before \"П\"";
  ASSERT_TRUE(click(QStringLiteral("П")));
  EXPECT_EQ(planColumns(12), 12) << "\"П\" did not show the months' plans";
  ASSERT_TRUE(click(QStringLiteral("П")));
  EXPECT_EQ(planColumns(0), 0) << "\"П\" did not hide the plans again";

  const QString zoom = W.Program->Ask(QStringLiteral("painted money")).value(QStringLiteral("zoom"));
  for (const QString& button : {QStringLiteral("+"), QStringLiteral("−")}) {
    SCOPED_TRACE(button.toStdString());
    const QString before = W.Program->Ask(QStringLiteral("painted money")).value(QStringLiteral("zoom"));
    ASSERT_TRUE(click(button));
    const TsxReply zoomed = W.Program->WaitFor(QStringLiteral("painted money"), [&before](const TsxReply& R) {
      return R.value(QStringLiteral("zoom")) != before && R.value(QStringLiteral("stale")) == QLatin1String("0");
    });
    const double now = zoomed.value(QStringLiteral("zoom")).toDouble();
    EXPECT_TRUE(button == QStringLiteral("+") ? now > before.toDouble() : now < before.toDouble())
      << before.toStdString() << " -> " << Describe(zoomed);
    EXPECT_EQ(zoomed.value("stale"), "0") << "not painted again at the new zoom";
  }
  EXPECT_EQ(W.Program->Ask(QStringLiteral("painted money")).value(QStringLiteral("zoom")), zoom)
    << "\"−\" did not undo \"+\"";
}

// F11: the window fills the screen, the year link gives way to the strip at the top, which
// slides in above the window when the pointer reaches the top edge; its " Меню " opens the main
// menu with "На весь экран" checked.
void FullScreenAndTheStripsMenu(TsxWalk& W)
{
  W.Focus();
  ASSERT_TRUE(W.Key(QStringLiteral("F11")));
  const TsxReply full = W.Program->WaitFor(QStringLiteral("toolbar"), [](const TsxReply& R) {
    return R.value(QStringLiteral("fullscreen")) == "1" && R.value(QStringLiteral("window.rect")) == "0,0,1280,1024";
  });
  ASSERT_EQ(full.value("fullscreen"), "1") << Describe(full);
  EXPECT_EQ(full.value("window.rect"), "0,0,1280,1024") << Describe(full);
  // With the pointer in the table the strip slides away after its first showing, off the
  // column headers.
  W.Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("600")});
  W.ExpectStripAway();

  const QString year = W.ShownYear();
  const TsxReply toolbar = W.SlideToolbarIn();
  ASSERT_EQ(RectOf(toolbar.value("rect")).height(), 115) << "the strip did not slide in: " << Describe(toolbar);
  EXPECT_EQ(toolbar.value("year"), year) << Describe(toolbar);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(toolbar.value("lnkMainMenu")).center()));
  const TsxReply menu = W.Menus([](const TsxReply& R) { return R.values().contains(QStringLiteral("Меню окна")); });
  ASSERT_TRUE(menu.values().contains(QStringLiteral("Меню окна")))
    << "the strip's menu did not open (the strip lies under the window?): " << Describe(menu);
  EXPECT_EQ(TsxWalk::Checked(menu, QStringLiteral("На весь экран")), "1") << Describe(menu);
  ASSERT_TRUE(W.Key(QStringLiteral("Escape")));
  W.ExpectNoMenu();
  // The pointer goes from the top edge down into the table: the strip slides away again.
  W.Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("0")});
  W.Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("600")});
  W.ExpectStripAway();
}

// The strip's year: its list, the other year clicked; the strip and the window show it.
void TheOtherYearFromTheStrip(TsxWalk& W)
{
  const QString year = W.OtherYear();
  const TsxReply toolbar = W.SlideToolbarIn();
  ASSERT_FALSE(RectOf(toolbar.value("lnkSelectYear")).isEmpty()) << Describe(toolbar);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(toolbar.value("lnkSelectYear")).center()));
  ASSERT_TRUE(W.ChooseListItem(QStringLiteral("  ") + year));
  W.ExpectYear(year, true);
  const TsxReply after = W.Program->WaitFor(
    QStringLiteral("toolbar"), [&year](const TsxReply& R) { return R.value(QStringLiteral("year")) == year; });
  EXPECT_EQ(after.value("year"), year) << Describe(after);
}

// Ctrl+U in full screen: the strip stands shown with its year list down; an arrow and Enter
// take the other year. F11 again: the window as it was, the year link back.
void TheOtherYearByCtrlUInFullScreenAndBack(TsxWalk& W)
{
  const QString year = W.OtherYear();
  W.Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("600")});
  W.Focus();
  ASSERT_TRUE(W.Key(QStringLiteral("ctrl+u")));
  W.ChooseListItemByKeys(year == LastYear() ? QStringLiteral("Down") : QStringLiteral("Up"));
  W.ExpectYear(year, true);
  const TsxReply after = W.Program->WaitFor(
    QStringLiteral("toolbar"), [&year](const TsxReply& R) { return R.value(QStringLiteral("year")) == year; });
  EXPECT_EQ(after.value("year"), year) << Describe(after);

  W.Focus();
  ASSERT_TRUE(W.Key(QStringLiteral("F11")));
  const TsxReply back = W.Program->WaitFor(QStringLiteral("toolbar"), [](const TsxReply& R) {
    return R.value(QStringLiteral("fullscreen")) == "0" && R.value(QStringLiteral("shown")) == "0";
  });
  EXPECT_EQ(back.value("fullscreen"), "0") << Describe(back);
  W.ExpectYear(year);
  EXPECT_EQ(W.Program->Ask(QStringLiteral("label Меню")).value("labels"), "1");
}

// The window's client area as the X server has it (not as the program believes it to be).
QRect ClientOnScreen(const TsxScreen& AScreen, const QString& AWindow)
{
  int x = 0, y = 0, width = 0, height = 0;
  if (!sxWindowClose::ClientArea(AScreen.Display().toLatin1().constData(), AWindow.toULong(), x, y, width, height))
    return {};
  return QRect(x, y, width, height);
}

// Maximised by a double click on its title bar (the window manager's own way), the window keeps
// its size through a restore of a backup, and the pages and the page shown are laid out over the
// whole of it, as before the restore, not at the size of a window that is not maximised.
void ARestoreWhileMaximised(TsxWalk& W)
{
  // The window as full screen left it, settled: not maximised, where the X server shows it.
  const QByteArray displayName = W.Screen.Display().toLatin1();
  const char* display = displayName.constData();
  const TsxReply settled = W.Program->WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
    return !client.isEmpty() && !sxWindowClose::Maximised(display, W.Window.toULong()) &&
           client == SettledClientArea(W.Screen, W.Window);
  });
  const QRect normal = RectOf(settled.value(QStringLiteral("client.rect")));
  ASSERT_EQ(normal, ClientOnScreen(W.Screen, W.Window)) << "the window did not settle: " << Describe(settled);
  const QRect frame = RectOf(W.Program->Ask(QStringLiteral("toolbar")).value(QStringLiteral("window.rect")));
  ASSERT_GT(normal.top(), frame.top()) << "the window has no title bar";
  const QPoint title(normal.center().x(), (frame.top() + normal.top()) / 2);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y())}));
  // Maximised is the window manager's answer, not a moment: openbox marks the window maximised,
  // and the window stands settled at its new place and size, the program seeing it where the X
  // server shows it (on a busy machine openbox sizes the window first and moves it later).
  const auto wide = [&](const TsxReply& R) {
    const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
    return client.width() > normal.width() && client.height() > normal.height() &&
           sxWindowClose::Maximised(display, W.Window.toULong()) && client == SettledClientArea(W.Screen, W.Window);
  };
  // On a machine busy with other builds the window manager may take the two clicks for two
  // single ones (a click on the title bar only raises the window): the user clicks again, but
  // only while the window manager does not say the window is maximised (a click more would
  // restore it).
  TsxReply maximised;
  for (int attempt = 0; attempt < 4 && !wide(maximised); ++attempt) {
    if (!sxWindowClose::Maximised(display, W.Window.toULong())) {
      ASSERT_TRUE(W.Screen.XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    }
    maximised = W.Program->WaitFor(QStringLiteral("state"), wide, 10000);
  }
  ASSERT_TRUE(wide(maximised)) << "the window was not maximised: " << Describe(maximised);

  // Ctrl+S: the file keeps the settings of the maximised window (a backup copies the file as
  // last written, and the walk's full screen, left by now, was written with it).
  W.Focus();
  const QString file = W.Screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QDateTime written = QFileInfo(file).lastModified();
  ASSERT_TRUE(W.Key(QStringLiteral("ctrl+s")));
  QElapsedTimer clock;
  clock.start();
  while (QFileInfo(file).lastModified() == written && clock.elapsed() < 15000)
    QThread::msleep(100);
  ASSERT_NE(QFileInfo(file).lastModified(), written) << "Ctrl+S wrote nothing";

  // Ctrl+B: the backups page.
  ASSERT_TRUE(W.Key(QStringLiteral("ctrl+b")));
  // A backup made now, of the settings of a maximised window: the row titled by the latest date
  // and time.
  const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d "));
  const auto latest = [&dated](const TsxReply& R, QString& ATitle) {
    int at = -1;
    for (auto it = R.begin(); it != R.end(); ++it)
      if (it.key().startsWith(QStringLiteral("row.")) && dated.match(it.value()).hasMatch() && it.value() > ATitle) {
        ATitle = it.value();
        at = it.key().mid(4).toInt();
      }
    return at;
  };
  QString first;
  W.Program->WaitFor(QStringLiteral("rows backups"), [&](const TsxReply& R) { return latest(R, first) >= 0; });
  const TsxReply make = W.Program->Ask(QStringLiteral("label Создать резервную копию"));
  ASSERT_EQ(make.value("labels"), "1") << Describe(make);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(make.value("rect.0")).center()));
  // Its comment left empty.
  const TsxReply comment = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Резервная копия");
  });
  ASSERT_EQ(comment.value("modal"), QStringLiteral("Резервная копия")) << Describe(comment);
  ASSERT_TRUE(W.Key(QStringLiteral("Return")));
  // The program says the copy is made.
  const TsxReply made = WaitMessage(*W.Program);
  ASSERT_TRUE(made.value(QStringLiteral("modal.text")).startsWith(QStringLiteral("Резервная копия создана.")))
    << Describe(made);
  ASSERT_TRUE(PressButtonUntilGone(*W.Program, W.Screen, made));
  int row = -1;
  const TsxReply rows = W.Program->WaitFor(QStringLiteral("rows backups"), [&](const TsxReply& R) {
    QString title = first;
    row = latest(R, title);
    return row >= 0;
  });
  ASSERT_GE(row, 0) << "no backup made: " << Describe(rows);
  const TsxReply onBackups = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("page")) == "backups" && !R.value(QStringLiteral("page.rect")).isEmpty();
  });
  const QRect pages = RectOf(onBackups.value(QStringLiteral("pages.rect")));
  ASSERT_GT(pages.width(), normal.width()) << Describe(onBackups);
  ASSERT_TRUE(RightClickRow(*W.Program, W.Screen, QStringLiteral("backups"), row));
  // The row's menu: its item clicked where the X server shows the menu's window (under openbox
  // Qt may place a frameless tool window's items as if the window stood at the screen's corner).
  const QString restore = QStringLiteral("Восстановить");
  const TsxReply menu =
    W.Program->WaitFor(QStringLiteral("menu"), [&restore](const TsxReply& R) { return R.values().contains(restore); });
  const QString item = menu.key(restore);
  ASSERT_TRUE(item.startsWith(QStringLiteral("item."))) << Describe(menu);
  const QRect inWindow = RectOf(menu.value(QStringLiteral("inwindow.") + item.mid(5)));
  QElapsedTimer wait;
  wait.start();
  QRect shown = W.Screen.VisibleWindow(QStringLiteral("Меню"));
  while (shown.isEmpty() && wait.elapsed() < 5000) {
    QThread::msleep(100);
    shown = W.Screen.VisibleWindow(QStringLiteral("Меню"));
  }
  ASSERT_FALSE(shown.isEmpty() || inWindow.isEmpty()) << Describe(menu);
  ASSERT_TRUE(W.Screen.ClickAt(shown.topLeft() + inWindow.center()));
  const QStringList texts = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_TRUE(texts.last().contains(QStringLiteral("Резервная копия успешно восстановлена")))
    << texts.join(QStringLiteral(" | ")).toStdString();

  // The restore shows the page the backup names: laid out as that page was in the maximised
  // window (a page with a scroll bar beside it is narrower by the bar).
  const QMap<QString, QString> pageRects{
    {maximised.value(QStringLiteral("page")), maximised.value(QStringLiteral("page.rect"))},
    {onBackups.value(QStringLiteral("page")), onBackups.value(QStringLiteral("page.rect"))}};
  const auto laidOut = [&](const TsxReply& R) {
    return R.value(QStringLiteral("client.rect")) == maximised.value(QStringLiteral("client.rect")) &&
           RectOf(R.value(QStringLiteral("pages.rect"))) == pages &&
           pageRects.contains(R.value(QStringLiteral("page"))) &&
           R.value(QStringLiteral("page.rect")) == pageRects.value(R.value(QStringLiteral("page")));
  };
  const TsxReply after = W.Program->WaitFor(QStringLiteral("state"), laidOut);
  EXPECT_TRUE(laidOut(after)) << "maximised: " << Describe(maximised) << "\nbefore the restore: " << Describe(onBackups)
                              << "\nafter: " << Describe(after);
}

void Walk(bool AManaged)
{
  const std::vector<TsxStep> steps = {
    {"started", Started},
    {"the window menu by its keys", TheWindowMenuByItsKeys},
    {"last year from the window menu", LastYearFromTheWindowMenu},
    {"this year from the main menu's \"Меню окна\"", ThisYearFromTheMainMenusWindowMenu},
    {"last year by Ctrl+U and the keys", LastYearByCtrlUAndTheKeys, false},
    {"F1: the about window", TheAboutWindowByF1, false},
    {"F9: the settings; the analytics and the tags from \"Закладки\"",
     TheSettingsByF9AndThePagesFromTheMainMenusTabList, false},
    {"Ctrl+1, Ctrl+2, Ctrl+3: the tree's levels", TheTreesLevelsByCtrl123, false},
    {"the tool buttons down the left edge: the levels, the plan and the zoom", TheToolButtonsDownTheLeftEdge, false},
    {"full screen and the strip's menu", FullScreenAndTheStripsMenu},
    {"the other year from the strip", TheOtherYearFromTheStrip},
    {"the other year by Ctrl+U in full screen, and back", TheOtherYearByCtrlUInFullScreenAndBack},
    {"a restore while maximised", ARestoreWhileMaximised, true, false},
  };
  TsxWalk walk(AManaged);
  ASSERT_FALSE(walk.Screen.Display().isEmpty()) << "no X server";
  for (const TsxStep& step : steps) {
    if ((AManaged && !step.Managed) || (!AManaged && !step.Bare))
      continue;
    SCOPED_TRACE(step.Name);
    step.Run(walk);
    if (::testing::Test::HasFailure()) {
      walk.Screen.Screenshot(walk.Screen.Home() + QStringLiteral("/failed-step.png"));
      FAIL() << "the walk stopped at the step \"" << step.Name << "\"";
    }
  }
}

} // namespace

// ---- the window's place across a restart

namespace {

std::string Text(const QRect& ARect)
{
  return QStringLiteral("%1,%2 %3x%4").arg(ARect.x()).arg(ARect.y()).arg(ARect.width()).arg(ARect.height()).toStdString();
}

// The window is moved and sized (under openbox by the window manager, as a
// user's drag would, on the bare server by the program's own X window); the program is closed
// and started again: the window's client area stands where it stood, at its size.
void TheWindowComesBackWhereItWasLeft(bool AManaged)
{
  TsxScreen screen(AManaged ? QStringLiteral("place-openbox") : QStringLiteral("place-none"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  if (AManaged) {
    ASSERT_TRUE(screen.StartWindowManager());
  }
  QRect left;
  {
    TsxProgram program(screen);
    const TsxReply state = program.WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state);
    const QString window = state.value(QStringLiteral("window"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("900"), QStringLiteral("620")}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("130"), QStringLiteral("170")}));
    // Settled: the program sees the client area the X server shows, away from the corner.
    const TsxReply moved = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
      return client.size() == QSize(900, 620) && client.top() > 100 && client == ClientOnScreen(screen, window);
    });
    left = ClientOnScreen(screen, window);
    ASSERT_EQ(Text(RectOf(moved.value(QStringLiteral("client.rect")))), Text(left)) << Describe(moved);
    ASSERT_TRUE(CloseWindow(screen, program));
    ASSERT_TRUE(program.WaitExit(20000)) << "the program did not end when its window was closed";
  }
  TsxProgram again(screen);
  const TsxReply state = again.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  const QString window = state.value(QStringLiteral("window"));
  const TsxReply back = again.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return RectOf(R.value(QStringLiteral("client.rect"))) == left && ClientOnScreen(screen, window) == left;
  });
  EXPECT_EQ(Text(ClientOnScreen(screen, window)), Text(left)) << "on the screen";
  EXPECT_EQ(Text(RectOf(back.value(QStringLiteral("client.rect")))), Text(left)) << Describe(back);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-step.png"));
}

} // namespace

TEST(WindowManager, TheWindowComesBackWhereItWasLeftWithoutAWindowManager)
{
  TheWindowComesBackWhereItWasLeft(false);
}

TEST(WindowManager, TheWindowComesBackWhereItWasLeftUnderOpenbox)
{
  TheWindowComesBackWhereItWasLeft(true);
}

TEST(WindowManager, TheWindowMenuTheYearListAndFullScreenWithoutAWindowManager)
{
  Walk(false);
}

TEST(WindowManager, TheWindowMenuTheYearListAndFullScreenUnderOpenbox)
{
  Walk(true);
}

// ---- Under openbox, over a file of 9 000 operations: "Автоширина" of a month's column, the long
// list of the operations behind a month's expenses, and the main table's rows, none painted over
// another. A program start of its own, apart from the walk above.

namespace {

using namespace sxWalk;

// Clicks the item AItem of the menu that shows where the X server shows the menu's window
// (under openbox Qt may place a frameless tool window's items as if it stood at the corner).
bool ClickShownMenuItem(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AItem)
{
  const TsxReply menu =
    AProgram.WaitFor(QStringLiteral("menu"), [&AItem](const TsxReply& R) { return R.values().contains(AItem); });
  const QString item = menu.key(AItem);
  if (!item.startsWith(QStringLiteral("item."))) {
    ADD_FAILURE() << "no item \"" << AItem.toStdString() << "\": " << Describe(menu);
    return false;
  }
  const QRect inWindow = RectOf(menu.value(QStringLiteral("inwindow.") + item.mid(5)));
  QElapsedTimer wait;
  wait.start();
  QRect shown = AScreen.VisibleWindow(QStringLiteral("Меню"));
  while (shown.isEmpty() && wait.elapsed() < 5000) {
    QThread::msleep(100);
    shown = AScreen.VisibleWindow(QStringLiteral("Меню"));
  }
  return !shown.isEmpty() && !inWindow.isEmpty() && AScreen.ClickAt(shown.topLeft() + inWindow.center());
}

// The index of the shown column whose cells stand across X on the screen; -1 when none.
int ColumnAt(const TsxReply& APainted, int X)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("colrect."))) {
      const QRect rect = RectOf(it.value());
      if (X >= rect.left() && X <= rect.right())
        return it.key().mid(8).toInt();
    }
  return -1;
}

// Rows whose painted rectangles overlap by more than the line two neighbours share.
QStringList OverlappingRows(const TsxReply& APainted)
{
  std::vector<std::pair<QRect, QString>> rows;
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("rowrect.")))
      rows.emplace_back(RectOf(it.value()), APainted.value(QStringLiteral("title.") + it.key().mid(8)));
  std::sort(rows.begin(), rows.end(), [](const auto& A, const auto& B) { return A.first.top() < B.first.top(); });
  QStringList overlaps;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].first.top() < rows[i - 1].first.bottom())
      overlaps << QStringLiteral("\"%1\" (%2-%3) over \"%4\" (from %5)")
                    .arg(rows[i - 1].second)
                    .arg(rows[i - 1].first.top())
                    .arg(rows[i - 1].first.bottom())
                    .arg(rows[i].second)
                    .arg(rows[i].first.top());
  return overlaps;
}

} // namespace

TEST(WindowManager, AutosizeTheLongListOfAFigureAndRowsThatDoNotOverlapUnderOpenbox)
{
  QElapsedTimer took;
  took.start();
  TsxScreen screen(QStringLiteral("wm-texts"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("9000")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  const TsxReply placed = PlaceWindowAndWait(program, screen, window, true);
  ASSERT_EQ(RectOf(placed.value(QStringLiteral("client.rect"))), SettledClientArea(screen, window)) << Describe(placed);
  // The last month, widened, stands whole in the window only at the size asked for.
  ASSERT_EQ(RectOf(placed.value(QStringLiteral("client.rect"))).width(), 1270) << "not sized: " << Describe(placed);
  const QRect screenRect(0, 0, 1280, 1024);

  // The expenses of this month: some 60 operations, more than the room under the figure.
  const QString cell =
    QStringLiteral("cell fact:%1 #expenses").arg(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1)
                                                   .toString(Qt::ISODate));
  const TsxReply expenses = program.WaitFor(cell, [](const TsxReply& R) {
    return R.value(QStringLiteral("visible")) == "1" && !R.value(QStringLiteral("painted")).isEmpty();
  });
  ASSERT_EQ(expenses.value("visible"), "1") << Describe(expenses);
  const QRect figure = RectOf(expenses.value(QStringLiteral("rect")));

  // 1. A long press on it: the list hangs under the figure inside the screen, and the wheel
  //    over it brings its last row into view.
  {
    SCOPED_TRACE("the long list of a figure");
    screen.XDo({QStringLiteral("mousemove"), QString::number(figure.center().x()), QString::number(figure.center().y())});
    QThread::msleep(100);
    screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    const TsxReply list = program.WaitFor(
      QStringLiteral("painted list"),
      [](const TsxReply& R) { return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("cells")).toInt() > 0; },
      6000);
    screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_EQ(list.value("shown"), "1") << "no list: " << Describe(list);
    // Where the X server shows the list's window (under openbox Qt's own idea of a frameless
    // tool window's place may be the screen's corner).
    QElapsedTimer wait;
    wait.start();
    QRect listRect = screen.VisibleWindow(QStringLiteral("Меню"));
    while (listRect.isEmpty() && wait.elapsed() < 5000) {
      QThread::msleep(100);
      listRect = screen.VisibleWindow(QStringLiteral("Меню"));
    }
    ASSERT_FALSE(listRect.isEmpty()) << Describe(list);
    EXPECT_TRUE(screenRect.contains(listRect)) << "the list's window " << listRect.x() << "," << listRect.y() << " "
                                               << listRect.width() << "x" << listRect.height();
    EXPECT_GE(listRect.top(), figure.bottom()) << "the list stands over its figure: " << listRect.top();
    const QString last = QStringLiteral("row.") + list.value(QStringLiteral("lastrow"));
    ASSERT_FALSE(list.contains(last)) << "the list is not longer than the room under the figure: " << Describe(list);
    screen.XDo({QStringLiteral("mousemove"), QString::number(listRect.center().x()), QString::number(listRect.center().y())});
    TsxReply scrolled;
    for (int turn = 0; turn < 12 && !scrolled.contains(last); ++turn) {
      screen.XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("5"), QStringLiteral("5")});
      scrolled = program.WaitFor(QStringLiteral("painted list"),
                                 [&last](const TsxReply& R) { return R.contains(last) && R.value("stale") == "0"; }, 1000);
    }
    EXPECT_TRUE(scrolled.contains(last)) << "the wheel did not reach the last row: " << Describe(scrolled);
    screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    program.WaitFor(QStringLiteral("painted list"), [](const TsxReply& R) { return R.contains(QStringLiteral("error")); },
                    3000);
  }

  // 2. "Автоширина" from the month's header: the column as wide as its widest text and the
  //    inner offsets.
  {
    SCOPED_TRACE("Автоширина");
    const TsxReply before = program.WaitFor(QStringLiteral("painted money"),
                                            [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    const int col = ColumnAt(before, figure.center().x());
    ASSERT_GE(col, 0) << Describe(before);
    const QString key = QString::number(col);
    const QRect header = RectOf(program.Ask(QStringLiteral("at money 0 %1").arg(col)).value(QStringLiteral("rect")));
    ASSERT_FALSE(header.isEmpty()) << Describe(before);
    ASSERT_TRUE(screen.ClickAt(QPoint(figure.center().x(), header.center().y()), 3));
    ASSERT_TRUE(ClickShownMenuItem(program, screen, QStringLiteral("Автоширина")));
    const int oldWidth = before.value(QStringLiteral("width.") + key).toInt();
    const auto sized = [&](const TsxReply& R) {
      return R.value(QStringLiteral("width.") + key).toInt() ==
             R.value(QStringLiteral("widest.") + key).toInt() + 2 * R.value(QStringLiteral("inneroffset")).toInt() + 4;
    };
    TsxReply after = program.WaitFor(QStringLiteral("painted money"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("width.") + key).toInt() != oldWidth;
    });
    // The widest text is read from what the column painted whole, so the column has to stand
    // whole in view: in a narrower window the last month's column, widened, reaches past the
    // window's edge. The user brings it into view by the keys: a step right from its figure, to
    // the totals, and back.
    const auto shownWhole = [](const TsxReply& R) {
      return R.value(QStringLiteral("visible")) == "1" && !R.value(QStringLiteral("painted")).isEmpty();
    };
    if (!shownWhole(program.Ask(cell))) {
      ASSERT_TRUE(screen.ClickAt(figure.center()));
      screen.XDo({QStringLiteral("key"), QStringLiteral("Right")});
      screen.XDo({QStringLiteral("key"), QStringLiteral("Left")});
      const TsxReply shown = program.WaitFor(cell, shownWhole, 10000);
      ASSERT_TRUE(shownWhole(shown)) << "the widened column did not come whole into view: " << Describe(shown);
      after = program.WaitFor(QStringLiteral("painted money"), [&](const TsxReply& R) {
        return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("widest.") + key).toInt() > 0;
      });
    }
    ASSERT_GT(after.value(QStringLiteral("widest.") + key).toInt(), 0)
      << "no text of the column painted whole: " << Describe(after);
    EXPECT_EQ(after.value("zoom"), "1.00");
    EXPECT_NE(after.value(QStringLiteral("width.") + key).toInt(), oldWidth) << "the column kept its width";
    EXPECT_TRUE(sized(after)) << "width " << after.value(QStringLiteral("width.") + key).toStdString() << ", widest text "
                              << after.value(QStringLiteral("widest.") + key).toStdString();
  }

  // 3. No row of the main table painted over another, down to "Движение по счетам" scrolled
  //    into view.
  {
    SCOPED_TRACE("rows that overlap");
    TsxReply painted = program.WaitFor(QStringLiteral("painted money"),
                                       [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    const QRect area = RectOf(painted.value(QStringLiteral("rect")));
    screen.XDo({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y())});
    for (int turn = 0; turn < 10 && !painted.values().contains(QStringLiteral("Движение по счетам")); ++turn) {
      EXPECT_TRUE(OverlappingRows(painted).isEmpty()) << OverlappingRows(painted).join(QStringLiteral("; ")).toStdString();
      screen.XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")});
      QThread::msleep(150);
      painted = program.WaitFor(QStringLiteral("painted money"),
                                [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    }
    ASSERT_TRUE(painted.values().contains(QStringLiteral("Движение по счетам"))) << Describe(painted);
    EXPECT_TRUE(OverlappingRows(painted).isEmpty()) << OverlappingRows(painted).join(QStringLiteral("; ")).toStdString();
    if (::testing::Test::HasFailure())
      screen.Screenshot(screen.Home() + QStringLiteral("/failed-texts.png"));
  }
  std::printf("the texts' walk under openbox took %lld ms\n", static_cast<long long>(took.elapsed()));
}

// ---- Under openbox, over the file of 150,000 operations: "Автоширина для всех" left the month
// columns at the width of their figures as they were last drawn, smaller or as "###", and cut
// the months' titles. Every month then shows each figure at its own size and its title whole.
// The file is the one the open-time benchmark keeps (bench/program_open.sh), made here when it
// is not there.

TEST(LargeFile, AutosizeForAllShowsEveryMonthsFiguresAndTitleWhole)
{
  QElapsedTimer took;
  took.start();
  TsxScreen screen(QStringLiteral("large-autosize"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  const QString kept = QStringLiteral(TALLYRA_BENCH_OPEN_DATA) + QStringLiteral("/150000/iCurrentUserData.idt");
  const QString target = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QDir().mkpath(screen.DataFolder());
  if (!QFile::exists(kept) || !QFile::copy(kept, target)) {
    QByteArray made;
    ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                     {screen.DataFolder(), QStringLiteral("150000")}, screen.Environment(), 600000, &made),
              0)
      << made.toStdString();
  }
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  const TsxReply placed = PlaceWindowAndWait(program, screen, window, true);
  ASSERT_EQ(RectOf(placed.value(QStringLiteral("client.rect"))), SettledClientArea(screen, window)) << Describe(placed);

  const auto months = [](const TsxReply& R) {
    QStringList cols;
    for (auto it = R.begin(); it != R.end(); ++it)
      if (it.key().startsWith(QStringLiteral("col.")) && it.value().startsWith(QStringLiteral("Month:")))
        cols << it.key().mid(4);
    return cols;
  };
  // The table opens on this month: the walk along the months starts from January, brought in
  // as a user brings it.
  const QString january =
    QStringLiteral("cell fact:%1 #expenses").arg(QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate));
  ASSERT_EQ(CellInView(program, screen, january).value(QStringLiteral("visible")), "1");
  const TsxReply before = program.WaitFor(QStringLiteral("painted money"), [&months](const TsxReply& R) {
    return R.value(QStringLiteral("stale")) == "0" && !months(R).isEmpty();
  });
  ASSERT_FALSE(months(before).isEmpty()) << Describe(before);
  const QString col = months(before).front();
  const QRect header = RectOf(program.Ask(QStringLiteral("at money 0 %1").arg(col)).value(QStringLiteral("rect")));
  ASSERT_FALSE(header.isEmpty()) << Describe(before);
  ASSERT_TRUE(screen.ClickAt(header.center(), 3));
  ASSERT_TRUE(ClickShownMenuItem(program, screen, QStringLiteral("Автоширина для всех")));

  // Every month in view: its title painted, no figure drawn smaller than its size or as "###",
  // no text cut. The months past the window's right edge come into view as the focus moves
  // right along a row.
  const QStringList names = {QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                             QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                             QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                             QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
  std::set<QString> seen;
  QStringList faults;
  const auto look = [&](const TsxReply& R) {
    for (const QString& month : months(R)) {
      QString title;
      for (auto it = R.begin(); it != R.end(); ++it)
        if (it.key().startsWith(QStringLiteral("cell.")) && it.key().endsWith(QLatin1Char('.') + month) &&
            names.contains(it.value()))
          title = it.value();
      if (title.isEmpty())
        continue; // not in view
      seen.insert(title);
      for (const char* what : {"squeezed.", "cut."})
        if (const QString count = R.value(QString::fromLatin1(what) + month); count != "0")
          faults << QStringLiteral("%1: %2 %3").arg(title, count, QString::fromLatin1(what));
    }
  };
  TsxReply after = program.WaitFor(QStringLiteral("painted money"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("width.") + col) != before.value(QStringLiteral("width.") + col);
  });
  look(after);
  const QRect area = RectOf(after.value(QStringLiteral("rect")));
  ASSERT_TRUE(screen.ClickAt(QPoint(header.center().x(), area.top() + area.height() / 2)));
  for (int turn = 0; turn < 6 && seen.size() < 12; ++turn) {
    for (int step = 0; step < 4; ++step)
      screen.XDo({QStringLiteral("key"), QStringLiteral("Right")});
    QThread::msleep(150);
    after = program.WaitFor(QStringLiteral("painted money"),
                            [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    look(after);
  }
  EXPECT_EQ(seen.size(), 12u) << "months seen whole: " << QStringList(seen.begin(), seen.end()).join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-large-autosize.png"));
  std::printf("the large file's autosize walk took %lld ms\n", static_cast<long long>(took.elapsed()));
}

// ---- the frame kept on the screen, the size the user gave the window kept with it

// The window, its normal place with the title bar above the screen, is maximised and given back
// its normal size; the program then moves the frame down onto the screen. A size the user gives
// the window meanwhile, before the program has heard of it, stays: the program puts the place
// right, not the size it last knew. The window manager is held still (stopped) while the user's
// size and the program's move wait for it, so that both reach it in that order.
TEST(WindowManager, TheFrameBroughtOnTheScreenKeepsTheSizeTheUserGaveMeanwhile)
{
  TsxScreen screen(QStringLiteral("frame-size"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  const QByteArray displayName = screen.Display().toLatin1();
  const char* display = displayName.constData();
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  const unsigned long id = window.toULong();
  // The client area at the screen's top: the title bar above it.
  const TsxReply placed = PlaceWindowAndWait(program, screen, window, true, QRect(100, 0, 900, 650));
  ASSERT_EQ(RectOf(placed.value(QStringLiteral("client.rect"))), QRect(100, 0, 900, 650))
    << "the window manager did not leave the title bar above the screen: " << Describe(placed);
  ASSERT_TRUE(sxWindowClose::AskMaximised(display, id, true));
  const TsxReply maximised = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("maximised")) == "1" && sxWindowClose::Maximised(display, id);
  }, 10000);
  ASSERT_EQ(maximised.value(QStringLiteral("maximised")), "1") << Describe(maximised);

  const auto windowManager = static_cast<pid_t>(screen.WindowManagerPid());
  ASSERT_GT(windowManager, 0);
  {
    const std::unique_ptr<void, std::function<void(void*)>> goOn(
      &screen, [windowManager](void*) { ::kill(windowManager, SIGCONT); });
    ASSERT_TRUE(sxWindowClose::AskMaximised(display, id, false));
    // The window manager has given the normal size back (the program's check is due 100 ms after
    // it hears of it): held still, it takes the user's size next, and then what the program asks.
    QElapsedTimer clock;
    clock.start();
    const auto normal = [&] {
      int x = 0, y = 0, width = 0, height = 0;
      return !sxWindowClose::Maximised(display, id) && sxWindowClose::ClientArea(display, id, x, y, width, height) &&
             QSize(width, height) == QSize(900, 650);
    };
    while (!normal() && clock.elapsed() < 10000)
      QThread::usleep(2000);
    ASSERT_TRUE(normal()) << "the window did not come back to its normal size: " << Text(ClientOnScreen(screen, window));
    ASSERT_EQ(::kill(windowManager, SIGSTOP), 0);
    ASSERT_TRUE(sxWindowClose::AskSize(display, id, 1000, 560));
    // The program's check has had its turn.
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("maximised")) == "0"; },
                    5000);
    QThread::msleep(500);
  }
  // Settled: the program tells the client area the X server has, the title bar on the screen.
  int left = 0, top = 0;
  ASSERT_TRUE(sxWindowClose::Framed(display, id, left, top));
  const TsxReply after = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
    return client.top() >= top && client == SettledClientArea(screen, window, 3000);
  }, 10000);
  const QRect client = ClientOnScreen(screen, window);
  EXPECT_EQ(client.size(), QSize(1000, 560)) << "the size the user gave the window was put back: " << Text(client);
  // Moved down just so far that the title bar shows whole, not across.
  EXPECT_EQ(client.topLeft(), QPoint(100, top)) << "the frame is not at the screen's top: " << Text(client);
  EXPECT_EQ(RectOf(after.value(QStringLiteral("client.rect"))), client) << Describe(after);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-frame-size.png"));
}

// With the screen scaled (a desktop of high density: Qt's coordinates are the X server's halved
// here) the frame is still brought down just so far that its title bar shows whole, and the
// window stays across where it stood: the place the program asks for is in the X server's pixels.
TEST(WindowManager, TheFrameBroughtOnAScaledScreenStandsWhereTheServerShowsIt)
{
  TsxScreen screen(QStringLiteral("frame-scaled"), QStringLiteral("2560x1600"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  const QByteArray displayName = screen.Display().toLatin1();
  const char* display = displayName.constData();
  const QByteArray scaleWas = qgetenv("QT_SCALE_FACTOR");
  qputenv("QT_SCALE_FACTOR", "2");
  TsxProgram program(screen);
  if (scaleWas.isEmpty())
    qunsetenv("QT_SCALE_FACTOR");
  else
    qputenv("QT_SCALE_FACTOR", scaleWas);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const unsigned long id = started.value(QStringLiteral("window")).toULong();
  int left = 0, top = 0;
  QElapsedTimer framing;
  framing.start();
  while (!sxWindowClose::Framed(display, id, left, top) && framing.elapsed() < 20000)
    QThread::msleep(50);
  ASSERT_GT(top, 0) << "the window manager did not frame the window";
  // The client area at the screen's top, the title bar above it, in the server's pixels.
  const auto area = [&] {
    int x = 0, y = 0, width = 0, height = 0;
    return sxWindowClose::ClientArea(display, id, x, y, width, height) ? QRect(x, y, width, height) : QRect();
  };
  QElapsedTimer clock;
  clock.start();
  while (area().topLeft() != QPoint(200, 0) && clock.elapsed() < 10000) {
    screen.XDo({QStringLiteral("windowmove"), QString::number(id), QStringLiteral("200"), QStringLiteral("0")});
    screen.XDo({QStringLiteral("windowsize"), QString::number(id), QStringLiteral("1800"), QStringLiteral("1100")});
    QThread::msleep(300);
  }
  ASSERT_EQ(area().topLeft(), QPoint(200, 0)) << "the window manager did not leave the title bar above the screen";
  // Maximised and back: the program's check looks at the frame once the normal state is back.
  ASSERT_TRUE(sxWindowClose::AskMaximised(display, id, true));
  clock.restart();
  while (!sxWindowClose::Maximised(display, id) && clock.elapsed() < 10000)
    QThread::msleep(20);
  program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("maximised")) == "1"; },
                  10000);
  ASSERT_TRUE(sxWindowClose::AskMaximised(display, id, false));
  program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("maximised")) == "0"; },
                  10000);
  clock.restart();
  QRect client = SettledClientArea(screen, QString::number(id), 3000);
  while (client.top() < top && clock.elapsed() < 5000)
    client = SettledClientArea(screen, QString::number(id), 3000);
  // The title bar whole on the screen and no further down than a pixel's rounding; across as it was.
  EXPECT_GE(client.top(), top) << "the title bar is still above the screen: " << Text(client);
  EXPECT_LE(client.top(), top + 2) << "the frame was moved further than onto the screen: " << Text(client);
  EXPECT_EQ(client.left(), 200) << "the window was moved across: " << Text(client);
  EXPECT_EQ(client.size(), QSize(1800, 1100)) << Text(client);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-frame-scaled.png"));
}
