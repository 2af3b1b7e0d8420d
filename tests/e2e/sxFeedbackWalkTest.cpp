// What a user meets every day, walked under openbox in one program start over a file of 9,000
// operations: the menus open where the pointer is (a row of the list a long press shows, the
// funds group's title), or under the focused title when asked for from the keyboard (Shift+F10,
// the menu key), the rows of that list tell apart by their category, a backup made by
// Ctrl+Shift+B says so, a second start brings the running window forward (and says why not when
// the running one does not answer); then, started maximised and restored by a double click on
// the title, the window's frame stands on the screen at its normal size.

#include "sxWalkSupport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace sxWalk;

// The geometry the X server gives the window AWindow (its client area on the root window).
QRect XGeometry(const TsxScreen& AScreen, const QString& AWindow)
{
  QByteArray shell;
  sxTabsHarness::RunTool(QStringLiteral("xdotool"),
                         {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), AWindow},
                         AScreen.Environment(), 30000, &shell);
  QMap<QString, int> values;
  for (const QByteArray& line : shell.split('\n'))
    if (const qsizetype eq = line.indexOf('='); eq > 0)
      values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).trimmed().toInt());
  return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
               values.value(QStringLiteral("HEIGHT")));
}

// The visible windows titled "Меню" (the list a long press shows and the menus the program
// draws itself), as the X server places them.
QList<QRect> MenuWindows(const TsxScreen& AScreen)
{
  QByteArray ids;
  sxTabsHarness::RunTool(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Меню$")},
                         AScreen.Environment(), 30000, &ids);
  QList<QRect> rects;
  for (const QByteArray& id : ids.split('\n'))
    if (!id.trimmed().isEmpty())
      rects << XGeometry(AScreen, QString::fromLatin1(id.trimmed()));
  return rects;
}

QString ActiveWindow(const TsxScreen& AScreen)
{
  QByteArray id;
  sxTabsHarness::RunTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, AScreen.Environment(), 30000,
                         &id);
  return QString::fromLatin1(id.trimmed());
}

bool Near(const QPoint& A, const QPoint& B, int APixels = 6)
{
  return std::abs(A.x() - B.x()) <= APixels && std::abs(A.y() - B.y()) <= APixels;
}

QString Text(const QPoint& APoint)
{
  return QStringLiteral("(%1,%2)").arg(APoint.x()).arg(APoint.y());
}

} // namespace

TEST(FeedbackWalk, MenusAtThePointerListRowsThatTellApartABackupSaidAndASecondStartShowsTheWindow)
{
  QElapsedTimer took;
  took.start();
  TsxScreen screen(QStringLiteral("feedback"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("9000")}));
  TsxProgram program(screen);
  TsxReply started;
  ASSERT_TRUE(StartedWhole(program, started));
  const QString window = started.value(QStringLiteral("window"));
  // The program's own check of its frame, due just after the window came on the screen, may
  // put back the size it last saw after ours: the walk goes on once the program tells ours.
  PlaceWindowAndWait(program, screen, window, true);

  // 1. A long press on this month's expenses: the rows name their categories (the figure sums
  //    many); a right click on a row opens its menu at the pointer.
  {
    SCOPED_TRACE("the list of a figure and its rows' menu");
    const QString cell = QStringLiteral("cell fact:%1 #expenses")
                           .arg(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString(Qt::ISODate));
    const TsxReply expenses = program.WaitFor(cell, [](const TsxReply& R) {
      return R.value(QStringLiteral("visible")) == "1" && !R.value(QStringLiteral("painted")).isEmpty();
    });
    ASSERT_EQ(expenses.value("visible"), "1") << Describe(expenses);
    const QRect figure = RectOf(expenses.value(QStringLiteral("rect")));
    screen.XDo({QStringLiteral("mousemove"), QString::number(figure.center().x()), QString::number(figure.center().y())});
    QThread::msleep(100);
    screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    const TsxReply list = program.WaitFor(
      QStringLiteral("painted list"),
      [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("cells")).toInt() > 0; },
      6000);
    screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_GT(list.value("cells").toInt(), 0) << "no list: " << Describe(list);
    // Each row shown: its date, its sum and its category's title.
    QMap<QString, QStringList> rowTexts;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it.key().startsWith(QStringLiteral("cell.")))
        rowTexts[it.key().section(QLatin1Char('.'), 1, 1)] << it.value();
    ASSERT_FALSE(rowTexts.isEmpty()) << Describe(list);
    int told = 0;
    for (auto it = rowTexts.begin(); it != rowTexts.end(); ++it)
      told += it.value().size() >= 3 && !it.value().last().isEmpty() ? 1 : 0;
    EXPECT_EQ(told, rowTexts.size()) << "rows without their category: " << Describe(list);

    QElapsedTimer wait;
    wait.start();
    QList<QRect> before = MenuWindows(screen);
    while (before.isEmpty() && wait.elapsed() < 5000) {
      QThread::msleep(100);
      before = MenuWindows(screen);
    }
    ASSERT_EQ(before.size(), 1) << "the list's window is not on the screen";
    const QRect listRect = before.front();
    const QPoint pointer(listRect.center().x(), listRect.top() + std::min(40, listRect.height() / 2));
    ASSERT_TRUE(screen.ClickAt(pointer, 3));
    QRect menuRect;
    wait.restart();
    while (menuRect.isEmpty() && wait.elapsed() < 5000) {
      for (const QRect& rect : MenuWindows(screen))
        if (rect != listRect)
          menuRect = rect;
      if (menuRect.isEmpty())
        QThread::msleep(100);
    }
    ASSERT_FALSE(menuRect.isEmpty()) << "no menu for the row";
    EXPECT_TRUE(Near(menuRect.topLeft(), pointer))
      << "the row's menu opened at " << Text(menuRect.topLeft()).toStdString() << ", the pointer at "
      << Text(pointer).toStdString();
    // The first Escape closes the row's menu, the second the list: the second is pressed once
    // the menu is gone, or it would fall on the menu too.
    screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    wait.restart();
    while (MenuWindows(screen).contains(menuRect) && wait.elapsed() < 5000)
      QThread::msleep(100);
    ASSERT_FALSE(MenuWindows(screen).contains(menuRect)) << "Escape left the row's menu open";
    screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    program.WaitFor(QStringLiteral("painted list"), [](const TsxReply& R) { return R.contains(QStringLiteral("error")); },
                    3000);
  }

  // 2. The keyboard's menu: a category's title focused by a click, the pointer then taken far
  //    off over the table, Shift+F10 and the menu key open the row's menu under the title, not
  //    at the pointer.
  {
    SCOPED_TRACE("the keyboard's menu on the main table");
    const QString category = QStringLiteral("Овощи, зелень");
    const TsxReply cell =
      CellInView(program, screen, QStringLiteral("cell fact:%1 %2").arg(QDate::currentDate().toString(Qt::ISODate), category));
    ASSERT_EQ(cell.value("visible"), "1") << "the row is not on the screen: " << Describe(cell);
    const int row = RowTitled(program, QStringLiteral("money"), category);
    ASSERT_GE(row, 0);
    const QRect gridRect = RectOf(program.Ask(QStringLiteral("painted money")).value(QStringLiteral("rect")));
    const QRect title = RectOf(program.Ask(QStringLiteral("at money %1 0").arg(row)).value(QStringLiteral("rect")));
    ASSERT_FALSE(gridRect.isEmpty());
    ASSERT_FALSE(title.isEmpty());
    ASSERT_TRUE(screen.ClickAt(QPoint(gridRect.left() + 80, title.center().y())));
    const TsxReply focused = program.WaitFor(QStringLiteral("rows money"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("focused")) == QString::number(row) && R.value(QStringLiteral("grid.focus")) == "1";
    }, 5000);
    ASSERT_EQ(focused.value(QStringLiteral("focused")), QString::number(row)) << "the title took no focus";
    const QPoint far(gridRect.right() - 40, gridRect.bottom() - 40);
    ASSERT_GT((far - title.bottomLeft()).manhattanLength(), 300) << "the pointer is not far from the title";
    const QPoint under(title.left(), title.bottom() + 1);
    for (const QString& key : {QStringLiteral("shift+F10"), QStringLiteral("Menu")}) {
      SCOPED_TRACE(key.toStdString());
      screen.XDo({QStringLiteral("mousemove"), QString::number(far.x()), QString::number(far.y())});
      QThread::msleep(200);
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), key}));
      QElapsedTimer wait;
      wait.start();
      QList<QRect> menus = MenuWindows(screen);
      while (menus.isEmpty() && wait.elapsed() < 5000) {
        QThread::msleep(100);
        menus = MenuWindows(screen);
      }
      ASSERT_EQ(menus.size(), 1) << "no menu for the focused title";
      EXPECT_TRUE(Near(menus.front().topLeft(), under))
        << "the menu opened at " << Text(menus.front().topLeft()).toStdString() << ", the focused title's corner at "
        << Text(under).toStdString() << ", the pointer at " << Text(far).toStdString();
      screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
      wait.restart();
      while (!MenuWindows(screen).isEmpty() && wait.elapsed() < 3000)
        QThread::msleep(100);
    }
  }

  // 3. The funds group's title on the portfolio: its menu opens at the pointer.
  {
    SCOPED_TRACE("the funds group's menu");
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio")));
    const int row = RowTitled(program, QStringLiteral("portfolio"), QStringLiteral("Паевые фонды"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(PortfolioRowInView(program, screen, row));
    const QRect title = RectOf(program.Ask(QStringLiteral("at portfolio %1 0").arg(row)).value(QStringLiteral("rect")));
    ASSERT_FALSE(title.isEmpty());
    const QPoint pointer(title.left() + std::min(40, title.width() / 2), title.center().y());
    ASSERT_TRUE(screen.ClickAt(pointer, 3));
    const TsxReply menu = program.WaitFor(QStringLiteral("menu"), [](const TsxReply& R) {
      return R.value(QStringLiteral("menus")).toInt() > 0 && R.contains(QStringLiteral("rect.0"));
    }, 5000);
    ASSERT_TRUE(menu.contains(QStringLiteral("rect.0"))) << Describe(menu);
    QRect items;
    for (auto it = menu.begin(); it != menu.end(); ++it)
      if (it.key().startsWith(QStringLiteral("rect.")))
        items |= RectOf(it.value());
    // A menu's first item stands a few pixels inside its corner.
    EXPECT_TRUE(Near(items.topLeft(), pointer, 10))
      << "the group's menu opened at " << Text(items.topLeft()).toStdString() << ", the pointer at "
      << Text(pointer).toStdString() << ": " << Describe(menu);
    screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    QThread::msleep(300);
  }

  // 4. Ctrl+Shift+B, a comment, OK: the program says the copy is made.
  {
    SCOPED_TRACE("a backup by its keys");
    screen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+b")}));
    const TsxReply ask = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("modal")) == QStringLiteral("Резервная копия");
    });
    ASSERT_EQ(ask.value("modal"), QStringLiteral("Резервная копия")) << Describe(ask);
    screen.XDo({QStringLiteral("type"), QStringLiteral("before the trip")});
    screen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
    const TsxReply said = WaitMessage(program);
    EXPECT_TRUE(said.value(QStringLiteral("modal.text")).startsWith(QStringLiteral("Резервная копия создана.")))
      << Describe(said);
    if (!said.isEmpty()) {
      EXPECT_TRUE(PressButtonUntilGone(program, screen, said)) << "the backup's word stayed";
    }
  }

  // 5. A second start: it ends, and the running window, minimised before, comes forward.
  {
    SCOPED_TRACE("a second start");
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); },
                    5000);
    screen.XDo({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    QThread::msleep(300);
    ASSERT_NE(ActiveWindow(screen), window);
    TsxProgram second(screen);
    EXPECT_TRUE(second.WaitExit(20000)) << "the second start did not end";
    QElapsedTimer wait;
    wait.start();
    while (ActiveWindow(screen) != window && wait.elapsed() < 5000)
      QThread::msleep(100);
    EXPECT_EQ(ActiveWindow(screen), window) << "the running window did not come forward";
    EXPECT_TRUE(program.Running());
  }

  // 5. The running program stopped, so that it answers nothing: a second start says why after
  //    its 3 s of waiting, and ends at the user's OK. The second start's probe answers in the
  //    same folder while the first one stands still.
  {
    SCOPED_TRACE("a second start beside a program that does not answer");
    ASSERT_EQ(::kill(static_cast<pid_t>(program.Pid()), SIGSTOP), 0);
    const std::unique_ptr<void, std::function<void(void*)>> goOn(
      &program, [&program](void*) { ::kill(static_cast<pid_t>(program.Pid()), SIGCONT); });
    QElapsedTimer clock;
    clock.start();
    TsxProgram second(screen);
    const TsxReply said = WaitMessage(second, 30000);
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(said.value(QStringLiteral("modal.text")).startsWith(QStringLiteral("Программа уже запущена")))
      << Describe(said);
    EXPECT_GE(waited, 2900) << "the second start did not wait for the running one";
    if (!said.isEmpty()) {
      EXPECT_TRUE(PressButtonUntilGone(second, screen, said)) << "the word stayed";
    }
    EXPECT_TRUE(second.WaitExit(20000)) << "the second start did not end";
  }
  EXPECT_TRUE(program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("starting")) == "0";
  }, 10000).value("starting") == "0") << "the first program does not answer again";
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-feedback.png"));
  std::printf("the feedback walk took %lld ms\n", static_cast<long long>(took.elapsed()));
}

// A double click on the window's title bar (between its frame's top and its client area's), as
// often as a busy machine needs (the window manager may take two slow clicks for two single
// ones), until AChanged holds for the window's client area; the last one the probe gave.
QRect ToggleByTitle(TsxProgram& AProgram, const TsxScreen& AScreen, const std::function<bool(const QRect&)>& AChanged)
{
  QRect client;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const QRect frame = RectOf(AProgram.Ask(QStringLiteral("toolbar")).value(QStringLiteral("window.rect")));
    client = RectOf(AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("client.rect")));
    if (client.top() <= frame.top()) {
      ADD_FAILURE() << "the window has no title bar";
      return client;
    }
    const QPoint title(client.center().x(), (frame.top() + client.top()) / 2);
    AScreen.XDo({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y())});
    AScreen.XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                 QStringLiteral("80"), QStringLiteral("1")});
    const TsxReply state = AProgram.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      return AChanged(RectOf(R.value(QStringLiteral("client.rect"))));
    }, 5000);
    client = RectOf(state.value(QStringLiteral("client.rect")));
    if (AChanged(client))
      break;
  }
  return client;
}

// Whether AHolds holds within ATimeoutMs, asked every 50 ms.
bool Within(int ATimeoutMs, const std::function<bool()>& AHolds)
{
  QElapsedTimer clock;
  clock.start();
  while (!AHolds()) {
    if (clock.elapsed() > ATimeoutMs)
      return false;
    QThread::msleep(50);
  }
  return true;
}

// Maximised by a double click on its title, closed, started twice again: maximised; a double
// click on its title gives back the normal window, its frame inside the screen and smaller than
// the maximised one.
TEST(FeedbackWalk, AWindowStartedMaximisedComesBackToItsNormalSizeOnTheScreen)
{
  TsxScreen screen(QStringLiteral("maximised"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  const QByteArray display = screen.Display().toLatin1();
  const auto wide = [](const QRect& R) { return R.width() >= 1200; };
  const auto narrow = [](const QRect& R) { return !R.isEmpty() && R.width() < 1200; };
  // Maximised as both the window manager and the program have it (the state a close saves).
  const auto maximised = [&](TsxProgram& AProgram, const QString& AWindow, bool AMaximised) {
    const TsxReply state = AProgram.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
      return R.value(QStringLiteral("maximised")) == (AMaximised ? "1" : "0") &&
             sxWindowClose::Maximised(display.constData(), AWindow.toULong()) == AMaximised &&
             (AMaximised ? wide(client) : narrow(client));
    }, 10000);
    return ::testing::AssertionResult(state.value(QStringLiteral("maximised")) == (AMaximised ? "1" : "0") &&
                                      sxWindowClose::Maximised(display.constData(), AWindow.toULong()) == AMaximised)
           << (AMaximised ? "not maximised" : "still maximised") << " in 10 s: the window manager says "
           << (sxWindowClose::Maximised(display.constData(), AWindow.toULong()) ? "maximised" : "not maximised")
           << ", the program " << Describe(state);
  };
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    const QString window = started.value(QStringLiteral("window"));
    PlaceWindowAndWait(program, screen, window, true, QRect(100, 120, 900, 650));
    ASSERT_TRUE(wide(ToggleByTitle(program, screen, wide))) << "the double click did not maximise the window";
    ASSERT_TRUE(maximised(program, window, true));
    ASSERT_TRUE(CloseWindow(screen, program));
    AnswerMessages(program, screen, {QStringLiteral("Да"), QStringLiteral("OK")});
    ASSERT_TRUE(program.WaitExit(30000));
  }
  // Started maximised and closed so: the file keeps the normal size it had.
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_TRUE(maximised(program, started.value(QStringLiteral("window")), true)) << "started";
    ASSERT_TRUE(CloseWindow(screen, program));
    AnswerMessages(program, screen, {QStringLiteral("Да"), QStringLiteral("OK")});
    ASSERT_TRUE(program.WaitExit(30000));
  }
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  ASSERT_TRUE(maximised(program, window, true)) << "the window did not start maximised";
  screen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  ASSERT_TRUE(Within(5000, [&] { return ActiveWindow(screen) == window; })) << "the window did not become active";
  ASSERT_TRUE(narrow(ToggleByTitle(program, screen, narrow))) << "the double click did not restore the window";
  ASSERT_TRUE(maximised(program, window, false));
  // The window manager and the program settle the place: the program tells the client area the
  // X server has, which stands still, with the title bar on the screen.
  const auto settled = [&] {
    const TsxReply state = program.Ask(QStringLiteral("state"));
    const QRect frame = RectOf(program.Ask(QStringLiteral("toolbar")).value(QStringLiteral("window.rect")));
    const QRect client = RectOf(state.value(QStringLiteral("client.rect")));
    return !client.isEmpty() && frame.top() >= 0 && client == SettledClientArea(screen, window, 3000);
  };
  EXPECT_TRUE(Within(10000, settled)) << "the restored window did not settle with its title bar on the screen in 10 s";
  const QRect frame = RectOf(program.Ask(QStringLiteral("toolbar")).value(QStringLiteral("window.rect")));
  const QRect client = XGeometry(screen, window);
  EXPECT_LT(client.width(), 1200) << "the normal size is the maximised one";
  EXPECT_GT(client.top(), frame.top()) << "no title bar";
  EXPECT_GE(frame.top(), 0) << "the title bar stands above the screen: the frame at " << Text(frame.topLeft()).toStdString();
  EXPECT_GE(client.top(), 15) << "the title bar stands above the screen: the client area at "
                              << Text(client.topLeft()).toStdString();
  EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(client))
    << Text(client.topLeft()).toStdString() << " " << client.width() << "x" << client.height();
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-maximised.png"));
}

namespace {

// The expenses of this year's January in the main table.
QString JanuaryExpenses()
{
  return QStringLiteral("cell fact:%1 #expenses").arg(QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate));
}

// The money table's figure columns (months and totals) in view: code → width; AFaults gets
// each column that draws a figure smaller than its size or cuts a text.
std::map<QString, int> FigureColumns(const TsxReply& APainted, QStringList& AFaults)
{
  std::map<QString, int> widths;
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("col.")))
      continue;
    const QString code = it.value();
    if (!code.startsWith(QStringLiteral("Month:")) && !code.contains(QStringLiteral("Totals")))
      continue;
    const QString key = it.key().mid(4);
    widths[code] = APainted.value(QStringLiteral("width.") + key).toInt();
    for (const char* what : {"squeezed.", "cut."})
      if (const QString count = APainted.value(QString::fromLatin1(what) + key); !count.isEmpty() && count != "0")
        AFaults << QStringLiteral("%1: %2 %3").arg(code, count, QString::fromLatin1(what));
  }
  return widths;
}

// Every figure column of the money table, brought into view by the focus moving right along a
// row from the first month; the widths of all of them.
std::map<QString, int> WalkFigureColumns(TsxProgram& AProgram, const TsxScreen& AScreen, QStringList& AFaults)
{
  std::map<QString, int> all;
  // The table opens on this month: January is brought in first.
  CellInView(AProgram, AScreen, JanuaryExpenses());
  TsxReply painted = AProgram.WaitFor(QStringLiteral("painted money"),
                                      [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
  const QRect area = RectOf(painted.value(QStringLiteral("rect")));
  // A figure of the first month in the middle of the table, clicked.
  for (auto it = painted.begin(); it != painted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("col.")) && it.value().startsWith(QStringLiteral("Month:"))) {
      const QRect col = RectOf(painted.value(QStringLiteral("colrect.") + it.key().mid(4)));
      AScreen.ClickAt(QPoint(col.center().x(), area.top() + area.height() / 2));
      break;
    }
  for (int turn = 0; turn < 12; ++turn) {
    QThread::msleep(150);
    painted = AProgram.WaitFor(QStringLiteral("painted money"),
                               [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    const std::map<QString, int> seen = FigureColumns(painted, AFaults);
    all.insert(seen.begin(), seen.end());
    for (int step = 0; step < 4; ++step)
      AScreen.XDo({QStringLiteral("key"), QStringLiteral("Right")});
  }
  AFaults.removeDuplicates();
  return all;
}

} // namespace

// "Автоширина для всех" from a month's header of a window narrower than the table: every figure
// of the table, the totals' out of view too, at its own size, every title whole; closed and
// started again, every column has the width it had.
TEST(FeedbackWalk, AutosizeForAllFitsEveryFigureAndTheWidthsHoldAfterARestart)
{
  TsxScreen screen(QStringLiteral("autosize-all"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("9000")}));
  // Narrower than the table: the totals stand out of view, never painted, when the months are
  // fitted.
  const auto place = [&screen](TsxProgram& AProgram, const QString& AWindow) {
    PlaceWindowAndWait(AProgram, screen, AWindow, true, QRect(0, 0, 900, 1000));
  };
  std::map<QString, int> fitted;
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    place(program, started.value(QStringLiteral("window")));
    CellInView(program, screen, JanuaryExpenses());
    const TsxReply before = program.WaitFor(QStringLiteral("painted money"), [](const TsxReply& R) {
      return R.value(QStringLiteral("stale")) == "0" && R.values().contains(QStringLiteral("Январь"));
    });
    QString month;
    for (auto it = before.begin(); it != before.end(); ++it)
      if (it.key().startsWith(QStringLiteral("col.")) && it.value().startsWith(QStringLiteral("Month:"))) {
        month = it.key().mid(4);
        break;
      }
    ASSERT_FALSE(month.isEmpty()) << Describe(before);
    const QRect header = RectOf(program.Ask(QStringLiteral("at money 0 %1").arg(month)).value(QStringLiteral("rect")));
    ASSERT_FALSE(header.isEmpty());
    ASSERT_TRUE(screen.ClickAt(header.center(), 3));
    // The item of the menu the program draws itself, where the X server shows its window.
    const TsxReply menu = program.WaitFor(QStringLiteral("menu"), [](const TsxReply& R) {
      return R.values().contains(QStringLiteral("Автоширина для всех"));
    });
    const QString item = menu.key(QStringLiteral("Автоширина для всех"));
    ASSERT_TRUE(item.startsWith(QStringLiteral("item."))) << Describe(menu);
    QElapsedTimer wait;
    wait.start();
    QList<QRect> shown = MenuWindows(screen);
    while (shown.isEmpty() && wait.elapsed() < 5000) {
      QThread::msleep(100);
      shown = MenuWindows(screen);
    }
    ASSERT_EQ(shown.size(), 1);
    ASSERT_TRUE(screen.ClickAt(shown.front().topLeft() +
                               RectOf(menu.value(QStringLiteral("inwindow.") + item.mid(5))).center()));
    program.WaitFor(QStringLiteral("painted money"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("stale")) == "0" &&
             R.value(QStringLiteral("width.") + month) != before.value(QStringLiteral("width.") + month);
    });
    QStringList faults;
    fitted = WalkFigureColumns(program, screen, faults);
    EXPECT_TRUE(fitted.count(QStringLiteral("YearTotals"))) << "no \"Итого\" seen";
    EXPECT_GE(fitted.size(), 13u);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    if (::testing::Test::HasFailure())
      screen.Screenshot(screen.Home() + QStringLiteral("/failed-autosize-all.png"));
    ASSERT_TRUE(CloseWindow(screen, program));
    AnswerMessages(program, screen, {QStringLiteral("Да"), QStringLiteral("OK")});
    ASSERT_TRUE(program.WaitExit(30000));
  }
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  place(program, started.value(QStringLiteral("window")));
  QStringList faults;
  const std::map<QString, int> again = WalkFigureColumns(program, screen, faults);
  EXPECT_EQ(again, fitted) << "the widths changed with the restart";
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-autosize-restart.png"));
}
