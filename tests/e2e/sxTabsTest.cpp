// A category tab in the real program: opened from the main table with the mouse, it shows
// the category's operations and, on its diagram view, a bar for each period; after a restart
// it is open again and active. Runs its own X server (the other end-to-end tests keep theirs
// to themselves); the screen with the tab's bars is kept as category-tab.png in the build's
// end-to-end folder.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"
#include "sxWalkSupport.h"

#include "sxWindowClose.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace sxTabsHarness;

// A kind of expenses that the data file maker gives operations.
const QString cCategory = QStringLiteral("Питание");

// Closes the window; a question about unsaved changes is answered "Да".
void CloseWithSaving(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  const unsigned long window = AProgram.Ask(QStringLiteral("state")).value("window").toULong();
  ASSERT_TRUE(sxWindowClose::RequestClose(AScreen.Display().toLatin1().constData(), window));
  QElapsedTimer clock;
  clock.start();
  while (AProgram.Running() && clock.elapsed() < 30000) {
    const TsxReply state = AProgram.Ask(QStringLiteral("state"));
    const QRect yes = RectOf(state.value(QStringLiteral("button.Да")));
    if (!yes.isEmpty())
      AScreen.ClickAt(yes.center());
    AProgram.WaitExit(300);
  }
  ASSERT_FALSE(AProgram.Running()) << "the program did not end";
}

TEST(Tabs, ACategoryTabOpenedFromTheMainTableShowsItsOperationsAndBarsAndComesBackAfterARestart)
{
  TsxScreen screen(QStringLiteral("tabs"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("3000")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_EQ(started.value("page"), "money") << Describe(started);

    // Wide enough for the year's total to show beside the months.
    const QString window = started.value(QStringLiteral("window"));
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1270"), QStringLiteral("1000")}));
    QThread::msleep(500);
    // A right click on the category group's title opens the row's menu; from the top: "Удалить",
    // "Скрыть", "Метки вместо категорий", "Настроить список", "Добавить", "Показать на отдельной
    // закладке", "Свойства...".
    const TsxReply cell = sxWalk::CellInView(program, screen, QStringLiteral("cell year ") + cCategory);
    ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
    const QRect gridRect = RectOf(program.Ask(QStringLiteral("painted money")).value(QStringLiteral("rect")));
    ASSERT_FALSE(gridRect.isEmpty());
    ASSERT_TRUE(screen.ClickAt(QPoint(gridRect.left() + 40, RectOf(cell.value("rect")).center().y()), 3));
    QRect menu;
    QElapsedTimer menuClock;
    menuClock.start();
    while (menu.isEmpty() && menuClock.elapsed() < 5000) {
      QThread::msleep(100);
      menu = screen.VisibleWindow(QStringLiteral("Меню"));
    }
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened";
    const int itemHeight = (menu.height() - 4) / 7;
    ASSERT_TRUE(screen.ClickAt(QPoint(menu.center().x(), menu.top() + 2 + 5 * itemHeight + itemHeight / 2)));

    const TsxReply tab = program.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == QStringLiteral("TsxMoneyCategoryTab");
    });
    ASSERT_EQ(tab.value("tab"), "TsxMoneyCategoryTab") << Describe(tab);
    EXPECT_EQ(tab.value("tab.title"), cCategory);
    EXPECT_GT(tab.value("tab.operations").toInt(), 0) << Describe(tab);

    // The diagram's switch shows the bars, one per period with expenses.
    const QRect diagram = RectOf(tab.value(QStringLiteral("switch.DIAGRAM")));
    ASSERT_FALSE(diagram.isEmpty()) << Describe(tab);
    ASSERT_TRUE(screen.ClickAt(diagram.center()));
    const TsxReply bars = program.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
      return R.value(QStringLiteral("tab.view")) == QStringLiteral("DIAGRAM") && R.value("tab.bars").toInt() > 0;
    });
    EXPECT_EQ(bars.value("tab.view"), "DIAGRAM") << Describe(bars);
    EXPECT_GT(bars.value("tab.bars").toInt(), 0) << Describe(bars);
    QThread::msleep(500);
    EXPECT_FALSE(screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-tab.png")).isNull());

    CloseWithSaving(program, screen);
  }
  // Started again: the tab is back, and it is the active page.
  TsxProgram again(screen);
  const TsxReply started = again.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const TsxReply tab = again.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == QStringLiteral("TsxMoneyCategoryTab") &&
           R.value(QStringLiteral("tab.operations")).toInt() > 0;
  });
  EXPECT_EQ(tab.value("tab"), "TsxMoneyCategoryTab") << Describe(tab);
  EXPECT_EQ(tab.value("tab.title"), cCategory);
  EXPECT_GT(tab.value("tab.operations").toInt(), 0) << Describe(tab);
}

} // namespace
