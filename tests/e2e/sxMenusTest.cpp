// The context menus in the real program: a right click on the title of a category row of the
// main table opens the row's menu (a small window of its own, pictured), choosing "Скрыть"
// hides the row (the row below moves into its place) and the menu closes. The category is a
// built-in one: its "Удалить" shows disabled, and a click on it only closes the menu. The program runs in an X server of this test's own
// (Xvfb), over a sandboxed home, driven by xdotool and read through its test probe.

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"

#include <optional>

namespace {

using namespace sxTabsHarness;

const QString cMenuRow = QStringLiteral("Овощи, зелень");
// The row right below it.
const QString cNextRow = QStringLiteral("Приправы, специи");

} // namespace

TEST(Menus, ARightClickOnACategoryRowOpensItsMenuAndChoosingHideRunsItAndClosesTheMenu)
{
  TsxScreen screen(QStringLiteral("menus"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_FALSE(Tool(QStringLiteral("xdotool")).isEmpty());
  TsxProgram program(screen);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << program.Output().toStdString();
  // A new file opens on the settings page; the main table is brought to the front as a user would.
  for (int i = 0; i < 10 && program.Ask(QStringLiteral("state")).value(QStringLiteral("page")) != "money"; ++i) {
    screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(200);
  }
  ASSERT_EQ(program.Ask(QStringLiteral("state")).value(QStringLiteral("page")), "money");
  const QString cell = QStringLiteral("cell fact:") + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char(' ') + cMenuRow;
  program.WaitFor(cell, [](const TsxReply& R) { return R.value("found") == "1"; }, 10000);
  // The row is scrolled onto the screen with the wheel.
  TsxReply before = program.Ask(cell);
  for (int i = 0; i < 40 && before.value("found") == "1" && before.value("visible") != "1"; ++i) {
    const QRect rect = RectOf(before.value(QStringLiteral("rect")));
    const QRect area = RectOf(before.value(QStringLiteral("area")));
    if (area.isEmpty())
      break;
    screen.XDo({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y()),
                QStringLiteral("click"), rect.center().y() > area.center().y() ? QStringLiteral("5") : QStringLiteral("4")});
    QThread::msleep(100);
    before = program.Ask(cell);
  }
  ASSERT_EQ(before.value("visible"), "1") << "the row is not on the screen";
  const TsxReply grid = program.Ask(QStringLiteral("painted money"));
  const QRect gridRect = RectOf(grid.value(QStringLiteral("rect")));
  const QRect cellRect = RectOf(before.value(QStringLiteral("rect")));
  ASSERT_FALSE(gridRect.isEmpty());
  // The row's title, at the left of the table: well inside it, past the indent of a child row
  // (whose width follows the table's width).
  const QPoint title(gridRect.left() + 80, cellRect.center().y());
  ASSERT_TRUE(screen.XDo({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                          QStringLiteral("click"), QStringLiteral("3")}));
  std::optional<QRect> menu;
  QElapsedTimer clock;
  clock.start();
  while (!menu && clock.elapsed() < 5000) {
    QThread::msleep(100);
    if (const QRect shown = screen.VisibleWindow(QStringLiteral("Меню")); !shown.isEmpty())
      menu = shown;
  }
  ASSERT_TRUE(menu) << "no menu opened";
  EXPECT_NEAR(menu->top(), cellRect.top(), cellRect.height() + 4) << "the menu stands at its row";
  // A picture of the menu for the documentation.
  screen.Screenshot(screen.Home() + QStringLiteral("/menu.png"));
  QFile::remove(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-menu.png"));
  QFile::copy(screen.Home() + QStringLiteral("/menu.png"), QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-menu.png"));

  // A built-in category cannot be deleted: its "Удалить" is painted as disabled (not in the
  // warning colour), and a click on it runs nothing but closes the menu.
  const TsxReply items = program.Ask(QStringLiteral("menu"));
  QString removeIndex;
  for (auto it = items.begin(); it != items.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value() == QStringLiteral("Удалить"))
      removeIndex = it.key().mid(5);
  ASSERT_FALSE(removeIndex.isEmpty()) << "no \"Удалить\" in the menu";
  EXPECT_EQ(items.value(QStringLiteral("enabled.") + removeIndex), QStringLiteral("0"))
    << "a built-in category deleted";
  if (items.value(QStringLiteral("enabled.") + removeIndex) == QStringLiteral("0")) {
    EXPECT_NE(items.value(QStringLiteral("color.") + removeIndex), QStringLiteral("#de1217"))
      << "a disabled item in the warning colour";
    ASSERT_TRUE(screen.ClickAt(RectOf(items.value(QStringLiteral("rect.") + removeIndex)).center()));
    QElapsedTimer closing;
    closing.start();
    while (!screen.VisibleWindow(QStringLiteral("Меню")).isEmpty() && closing.elapsed() < 5000)
      QThread::msleep(100);
    EXPECT_TRUE(screen.VisibleWindow(QStringLiteral("Меню")).isEmpty())
      << "a click on a disabled item left the menu open";
    EXPECT_EQ(program.Ask(cell).value("rect"), before.value("rect")) << "the row went";
    ASSERT_TRUE(screen.XDo({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                            QStringLiteral("click"), QStringLiteral("3")}));
    menu.reset();
    clock.restart();
    while (!menu && clock.elapsed() < 5000) {
      QThread::msleep(100);
      if (const QRect shown = screen.VisibleWindow(QStringLiteral("Меню")); !shown.isEmpty())
        menu = shown;
    }
    ASSERT_TRUE(menu) << "the menu did not open again";
  }

  // Top to bottom: "Удалить", "Скрыть", "Показать на отдельной закладке", "Свойства...".
  const int itemHeight = (menu->height() - 4) / 4;
  const QPoint hide(menu->center().x(), menu->top() + 2 + itemHeight + itemHeight / 2);
  ASSERT_TRUE(screen.ClickAt(hide));
  // The row is gone from the table: the row below it moves up into its place.
  const QString next = QStringLiteral("cell fact:") + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char(' ') + cNextRow;
  const TsxReply after = program.WaitFor(
    next, [&](const TsxReply& R) { return RectOf(R.value(QStringLiteral("rect"))).top() == cellRect.top(); }, 5000);
  EXPECT_EQ(RectOf(after.value(QStringLiteral("rect"))).top(), cellRect.top()) << "the row was not hidden";
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/after.png"));
  QThread::msleep(300);
  EXPECT_TRUE(screen.VisibleWindow(QStringLiteral("Меню")).isEmpty()) << "the menu stayed open";
  EXPECT_TRUE(program.Running()) << program.Output().toStdString();
}
