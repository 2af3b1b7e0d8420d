// The analytics page in a window of 1280 × 800 under openbox, over ten years of incomes and
// expenses: opened from the main menu's "Закладки", its chart takes the room the grid's rows
// leave, down to the page's bottom (no empty grey below the rows), and every label of the
// chart's Y axis, left and right, shows whole inside the window; zoomed in by Ctrl and the
// wheel until the chart, as wide as the grid, is wider than the window, and then in all years,
// the same holds. Zoomed out to the least zoom (where the chart's height shows as the least a
// chart gets) and in again, then closed: the close asks nothing and the file keeps the chart's
// height as it was.

#include "sxWalkSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using namespace sxWalk;

// The window at the screen's corner, 1280 × 800, focused; its inside once it has settled. On a
// busy machine the size the program gives its window as it shows it may come after ours and
// undo it: the move and the size are then asked again, as a user would.
QRect Place(const TsxScreen& AScreen, const QString& AWindow)
{
  QRect client;
  for (int attempt = 0; attempt < 3 && client.size() != QSize(1280, 800); ++attempt) {
    AScreen.XDo({QStringLiteral("windowmove"), AWindow, QStringLiteral("0"), QStringLiteral("0")});
    AScreen.XDo({QStringLiteral("windowsize"), AWindow, QStringLiteral("1280"), QStringLiteral("800")});
    AScreen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), AWindow});
    client = SettledClientArea(AScreen, AWindow);
  }
  return client;
}

// The empty room between the bottom of the grid's rows and the bottom of the page: 0 when the
// rows need more than the grid shows.
int RoomBelowTheRows(const TsxReply& R)
{
  const QRect view = RectOf(R.value(QStringLiteral("view.rect")));
  const QRect grid = RectOf(R.value(QStringLiteral("grid.rect")));
  const int rows = R.value(QStringLiteral("grid.rows")).toInt();
  return std::max(0, view.bottom() - (grid.top() + rows - 1));
}

// The labels of the chart's Y axis that do not show whole inside AWindow, with where they are.
QStringList CutLabels(const TsxReply& R, const QRect& AWindow)
{
  QStringList cut;
  for (int i = 0; i < R.value(QStringLiteral("labels")).toInt(); ++i) {
    const QRect rect = RectOf(R.value(QStringLiteral("labelrect.%1").arg(i)));
    if (R.value(QStringLiteral("labelwhole.%1").arg(i)) != QStringLiteral("1") || !AWindow.contains(rect))
      cut << QStringLiteral("\"%1\" at %2").arg(R.value(QStringLiteral("label.%1").arg(i)),
                                               R.value(QStringLiteral("labelrect.%1").arg(i)));
  }
  return cut;
}

// The grid's rows are 8 pixels above the content's reserve and the grid's own margin.
constexpr int AllowedRoomBelowTheRows = 24;

// The analytics page as painted once its chart has settled: painted after its last change,
// with labels, its parts placed for the rows the grid holds, and what APredicate asks.
TsxReply SettledAnalytics(TsxProgram& AProgram, const std::function<bool(const TsxReply&)>& APredicate)
{
  return AProgram.WaitFor(QStringLiteral("analytics"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("analytics")) == "1" && R.value(QStringLiteral("chart.stale")) == "0" &&
           R.value(QStringLiteral("labels")).toInt() > 2 && RoomBelowTheRows(R) <= AllowedRoomBelowTheRows &&
           APredicate(R);
  }, 30000);
}

// The chart fills the page above the grid's rows, and every label shows whole in AWindow.
void ExpectTheChartFillsTheRoomWithEveryLabelWhole(const TsxReply& R, const QRect& AWindow)
{
  EXPECT_LE(RoomBelowTheRows(R), AllowedRoomBelowTheRows)
    << "empty room below the grid's rows: the chart does not take it. " << Describe(R);
  const QRect view = RectOf(R.value(QStringLiteral("view.rect")));
  const QRect chart = RectOf(R.value(QStringLiteral("chart.rect")));
  EXPECT_GT(chart.height(), view.height() / 2) << "the chart is " << chart.height() << " pixels high in a page of "
                                               << view.height() << ": " << Describe(R);
  const QStringList cut = CutLabels(R, AWindow);
  EXPECT_TRUE(cut.isEmpty()) << "labels not whole in the window " << AWindow.x() << "," << AWindow.y() << ","
                             << AWindow.width() << "," << AWindow.height() << ": "
                             << cut.join(QStringLiteral("; ")).toStdString();
}

// "Аналитика" from the main menu's "Закладки", once its chart has settled. A busy program may
// miss the first click on "Меню" (it still lays out the file it opened): the link is clicked
// again while no menu shows.
TsxReply OpenAnalytics(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  if (!ChooseFromMainMenu(AProgram, AScreen, {QStringLiteral("Закладки"), QStringLiteral("Аналитика")}, 4))
    return {};
  return SettledAnalytics(AProgram, [](const TsxReply&) { return true; });
}

// The chart's height the data file keeps ("Height" of the analytics view's "AnalyticsClouds"),
// as written; empty when it keeps none.
QString StoredChartHeight(const QString& AFile)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return QString();
  const pugi::xpath_node clouds =
    document.select_node("//GridConfig[@ConfigName='TsxMoneyAnalyticsGrid']/AnalyticsClouds");
  return QString::fromUtf8(clouds.node().attribute("Height").value());
}

// The analytics view's layout as the data file keeps it ("AnalyticsClouds": the panel's width,
// the chart's height, the clouds), as written; empty when it keeps none.
std::string StoredAnalyticsLayout(const QString& AFile)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return std::string();
  const pugi::xpath_node config = document.select_node("//GridConfig[@ConfigName='TsxMoneyAnalyticsGrid']/AnalyticsClouds");
  std::ostringstream text;
  config.node().print(text);
  return text.str();
}

// One notch of the wheel (AButton 4 up, 5 down) with Ctrl held over the grid's top rows; the
// page once its zoom changed and its chart settled.
TsxReply ZoomByANotch(TsxProgram& AProgram, const TsxScreen& AScreen, const TsxReply& ABefore, const QString& AButton)
{
  const QRect grid = RectOf(ABefore.value(QStringLiteral("grid.rect")));
  AScreen.XDo({QStringLiteral("mousemove"), QString::number(grid.center().x()), QString::number(grid.top() + 10)});
  AScreen.XDo({QStringLiteral("keydown"), QStringLiteral("ctrl")});
  AScreen.XDo({QStringLiteral("click"), AButton});
  AScreen.XDo({QStringLiteral("keyup"), QStringLiteral("ctrl")});
  const QString zoom = ABefore.value(QStringLiteral("zoom"));
  return SettledAnalytics(AProgram, [&](const TsxReply& R) { return R.value(QStringLiteral("zoom")) != zoom; });
}

} // namespace

TEST(AnalyticsWalk, TheChartTakesTheRoomTheGridLeavesAndShowsEveryAxisLabelWhole)
{
  TsxScreen screen(QStringLiteral("analytics"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("3000")}));
  const QString file = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString storedHeight = StoredChartHeight(file);
  ASSERT_FALSE(storedHeight.isEmpty()) << "the file keeps no chart height";
  const std::string storedLayout = StoredAnalyticsLayout(file);
  TsxProgram program(screen);
  TsxReply started;
  ASSERT_TRUE(StartedWhole(program, started));
  const QRect client = Place(screen, started.value(QStringLiteral("window")));
  ASSERT_EQ(client.size(), QSize(1280, 800)) << "the window manager did not size the window";

  // 1. "Аналитика" from the main menu's "Закладки".
  const TsxReply shown = OpenAnalytics(program, screen);
  ASSERT_EQ(shown.value("analytics"), "1") << Describe(shown);
  const QRect window = RectOf(program.Ask(QStringLiteral("state")).value(QStringLiteral("client.rect")));
  {
    SCOPED_TRACE("as the page first shows");
    ExpectTheChartFillsTheRoomWithEveryLabelWhole(shown, window);
  }

  // 2. Zoomed in with Ctrl and the wheel over the grid, a notch at a time, until the chart, as
  //    wide as the grid, is wider than the page.
  const QRect grid = RectOf(shown.value(QStringLiteral("grid.rect")));
  const auto wider = [](const TsxReply& R) {
    return R.value(QStringLiteral("chart.width")).toInt() > RectOf(R.value(QStringLiteral("container.rect"))).width();
  };
  TsxReply zoomed = shown;
  for (int notch = 0; notch < 6 && !wider(zoomed); ++notch) {
    const QString before = zoomed.value(QStringLiteral("zoom"));
    ASSERT_TRUE(screen.XDo({QStringLiteral("mousemove"), QString::number(grid.center().x()),
                            QString::number(grid.top() + 10)}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
    screen.XDo({QStringLiteral("click"), QStringLiteral("4")});
    ASSERT_TRUE(screen.XDo({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    zoomed = program.WaitFor(QStringLiteral("analytics"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("zoom")) != before && R.value(QStringLiteral("chart.stale")) == "0";
    }, 30000);
  }
  zoomed = SettledAnalytics(program, wider);
  ASSERT_TRUE(wider(zoomed)) << "the zoom did not make the chart wider than the page: " << Describe(zoomed);
  {
    SCOPED_TRACE("zoomed in, the chart wider than the page");
    ExpectTheChartFillsTheRoomWithEveryLabelWhole(zoomed, window);
  }

  // 3. All years by Ctrl+Shift+U: a column a year; the same holds.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  const TsxReply years = program.WaitFor(QStringLiteral("year"), [](const TsxReply& R) {
    return R.value(QStringLiteral("caption")).endsWith(QStringLiteral(" Все года"));
  }, 30000);
  ASSERT_TRUE(years.value(QStringLiteral("caption")).endsWith(QStringLiteral(" Все года"))) << Describe(years);
  const QString monthsWidth = zoomed.value(QStringLiteral("chart.width"));
  const TsxReply allYears = SettledAnalytics(
    program, [&](const TsxReply& R) { return R.value(QStringLiteral("chart.width")) != monthsWidth; });
  ASSERT_NE(allYears.value("chart.width"), monthsWidth) << Describe(allYears);
  {
    SCOPED_TRACE("all years");
    ExpectTheChartFillsTheRoomWithEveryLabelWhole(allYears, window);
  }

  // 4. Zoomed out a notch at a time to the least zoom, where the stored height shows as the
  //    least height a chart gets, and in again to the zoom of step 2 at least.
  TsxReply out = allYears;
  for (int notch = 0; notch < 12 && out.value(QStringLiteral("zoom")) != QStringLiteral("0.50"); ++notch)
    out = ZoomByANotch(program, screen, out, QStringLiteral("5"));
  ASSERT_EQ(out.value(QStringLiteral("zoom")), QStringLiteral("0.50")) << Describe(out);
  const double zoomedIn = zoomed.value(QStringLiteral("zoom")).toDouble();
  for (int notch = 0; notch < 12 && out.value(QStringLiteral("zoom")).toDouble() < zoomedIn; ++notch)
    out = ZoomByANotch(program, screen, out, QStringLiteral("4"));
  ASSERT_GE(out.value(QStringLiteral("zoom")).toDouble(), zoomedIn) << Describe(out);

  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-analytics.png"));
  // Nothing of the data changed: the close asks nothing, and the file keeps the chart's height.
  ASSERT_TRUE(CloseWindow(screen, program));
  const QStringList asked = AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  EXPECT_TRUE(asked.isEmpty()) << "the close asked: " << asked.join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(program.WaitExit(60000));
  EXPECT_EQ(StoredChartHeight(file).toStdString(), storedHeight.toStdString())
    << "the chart's height changed in the file";
  EXPECT_EQ(StoredAnalyticsLayout(file), storedLayout) << "the analytics layout changed in the file";
}

// The height of the chart's container as it shows; 0 when it does not.
int ChartHeight(const TsxReply& R)
{
  return RectOf(R.value(QStringLiteral("container.rect"))).height();
}

// The user drags the line below the chart down at a zoom, zooms out to the least
// zoom and in again to that zoom, closes the program and starts it again: each time the chart
// shows the height he dragged it to, at the zoom he left it at.
TEST(AnalyticsWalk, AHeightDraggedAtAZoomComesBackAfterZoomsAndASecondStart)
{
  TsxScreen screen(QStringLiteral("analytics-drag"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("3000")}));
  const QString file = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString storedHeight = StoredChartHeight(file);
  QString zoomAt;
  int dragged = 0;
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_EQ(Place(screen, started.value(QStringLiteral("window"))).size(), QSize(1280, 800));
    const TsxReply shown = OpenAnalytics(program, screen);
    ASSERT_EQ(shown.value("analytics"), "1") << Describe(shown);

    // 1. A notch in, then the line below the chart down.
    const TsxReply zoomed = ZoomByANotch(program, screen, shown, QStringLiteral("4"));
    zoomAt = zoomed.value(QStringLiteral("zoom"));
    ASSERT_NE(zoomAt, shown.value(QStringLiteral("zoom"))) << Describe(zoomed);
    const QPoint line = RectOf(zoomed.value(QStringLiteral("splitter.rect"))).center();
    ASSERT_FALSE(line.isNull()) << Describe(zoomed);
    const auto at = [](QPoint P) { return QStringList{QString::number(P.x()), QString::number(P.y())}; };
    screen.XDo(QStringList{QStringLiteral("mousemove")} + at(line));
    screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    screen.XDo(QStringList{QStringLiteral("mousemove")} + at(line + QPoint(0, 20)));
    screen.XDo(QStringList{QStringLiteral("mousemove")} + at(line + QPoint(0, 60)));
    screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    const int before = ChartHeight(zoomed);
    // The chart already takes the room the rows leave: the drag takes it as far as the grid's
    // least height lets it.
    const TsxReply drop = SettledAnalytics(program, [&](const TsxReply& R) { return ChartHeight(R) > before; });
    ASSERT_GT(ChartHeight(drop), before) << Describe(drop);
    dragged = ChartHeight(drop);

    // 2. Out to the least zoom and in again to the zoom of the drag.
    TsxReply out = drop;
    for (int notch = 0; notch < 12 && out.value(QStringLiteral("zoom")) != QStringLiteral("0.50"); ++notch)
      out = ZoomByANotch(program, screen, out, QStringLiteral("5"));
    ASSERT_EQ(out.value(QStringLiteral("zoom")), QStringLiteral("0.50")) << Describe(out);
    for (int notch = 0; notch < 12 && out.value(QStringLiteral("zoom")) != zoomAt; ++notch)
      out = ZoomByANotch(program, screen, out, QStringLiteral("4"));
    ASSERT_EQ(out.value(QStringLiteral("zoom")), zoomAt) << Describe(out);
    out = SettledAnalytics(program, [&](const TsxReply& R) { return ChartHeight(R) == dragged; });
    EXPECT_EQ(ChartHeight(out), dragged) << "after the zooms: " << Describe(out);

    if (::testing::Test::HasFailure())
      screen.Screenshot(screen.Home() + QStringLiteral("/failed-analytics-drag.png"));
    ASSERT_TRUE(CloseWindow(screen, program));
    const QStringList asked = AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
    EXPECT_TRUE(asked.isEmpty()) << "the close asked: " << asked.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(program.WaitExit(60000));
  }
  EXPECT_NE(StoredChartHeight(file).toStdString(), storedHeight.toStdString()) << "the drag was not stored";

  // 3. Started again: the zoom of the drag, the height dragged.
  TsxProgram again(screen);
  const TsxReply started = again.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_EQ(Place(screen, started.value(QStringLiteral("window"))).size(), QSize(1280, 800));
  const TsxReply reopened = OpenAnalytics(again, screen);
  ASSERT_EQ(reopened.value("analytics"), "1") << Describe(reopened);
  const TsxReply back = SettledAnalytics(again, [&](const TsxReply& R) {
    return R.value(QStringLiteral("zoom")) == zoomAt && ChartHeight(R) == dragged;
  });
  EXPECT_EQ(back.value(QStringLiteral("zoom")), zoomAt) << Describe(back);
  EXPECT_EQ(ChartHeight(back), dragged) << "after a second start: " << Describe(back);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-analytics-drag-again.png"));
  ASSERT_TRUE(CloseWindow(screen, again));
  AnswerMessages(again, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  again.WaitExit(60000);
}

// The first start over a new file, at the zoom the program chooses for the screen: the chart
// takes the room the grid's rows leave once the rows are laid out at that zoom, and its labels
// show whole.
TEST(AnalyticsWalk, OnAFirstStartTheChartTakesTheRoomAtTheChosenZoom)
{
  TsxScreen screen(QStringLiteral("analytics-first"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  TsxReply started;
  ASSERT_TRUE(StartedWhole(program, started));
  const QRect client = Place(screen, started.value(QStringLiteral("window")));
  ASSERT_EQ(client.size(), QSize(1280, 800)) << "the window manager did not size the window";
  const TsxReply shown = OpenAnalytics(program, screen);
  ASSERT_EQ(shown.value("analytics"), "1") << Describe(shown);
  ExpectTheChartFillsTheRoomWithEveryLabelWhole(
    shown, RectOf(program.Ask(QStringLiteral("state")).value(QStringLiteral("client.rect"))));
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-analytics-first.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}
