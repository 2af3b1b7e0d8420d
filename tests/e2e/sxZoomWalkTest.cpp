// The main table's zoom and figures on a screen of 1280 by 800 under openbox: a first start
// chooses a zoom at which the table fits its window across; at zoom 1 over a file of ten years,
// in the months and in all years, every figure shows whole in its row's font on its row's line,
// and a column the user narrows by its border shows "###" there, in that same font and line;
// the table opens on this month, though its figures run the year past the window.

#include "sxWalkSupport.h"

#include <QDate>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace sxWalk;

// The window at the screen's corner, 1280 by 800, focused; the program's answer once it sees
// the window where the X server shows it.
TsxReply Place(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AWindow)
{
  AScreen.XDo({QStringLiteral("windowmove"), AWindow, QStringLiteral("0"), QStringLiteral("0")});
  AScreen.XDo({QStringLiteral("windowsize"), AWindow, QStringLiteral("1280"), QStringLiteral("800")});
  AScreen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), AWindow});
  return AProgram.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
    return !client.isEmpty() && client == SettledClientArea(AScreen, AWindow);
  });
}

// The main table painted afresh (every cell in view showing what it holds).
TsxReply PaintedMoney(TsxProgram& AProgram, const std::function<bool(const TsxReply&)>& AAlso = {})
{
  return AProgram.WaitFor(QStringLiteral("painted money"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("stale")) == "0" &&
           R.value(QStringLiteral("cells")).toInt() > 0 && (!AAlso || AAlso(R));
  });
}

// Turns the wheel by ANotches (up when positive) with Ctrl held, over the middle of ARect.
bool CtrlWheel(const TsxScreen& AScreen, const QRect& ARect, int ANotches)
{
  const QPoint center = ARect.center();
  QStringList args = {QStringLiteral("mousemove"), QString::number(center.x()), QString::number(center.y()),
                      QStringLiteral("keydown"), QStringLiteral("ctrl")};
  for (int i = 0; i < std::abs(ANotches); ++i)
    args << QStringLiteral("click") << (ANotches > 0 ? QStringLiteral("4") : QStringLiteral("5"));
  args << QStringLiteral("keyup") << QStringLiteral("ctrl");
  return AScreen.XDo(args);
}

// What the painted table shows against the rule: the rows whose figures were drawn in more than
// one size of font or on more than one line ("row (title): size,line and size,line"), and the
// cells drawn otherwise than whole ("row.col: shown of text"); AFigures counts the figures.
struct TsxFiguresLook
{
  QStringList Mixed;
  QStringList NotWhole;
  std::map<QString, QString> LookOfRow;
  int Figures = 0;
};

TsxFiguresLook FiguresLook(const TsxReply& APainted)
{
  TsxFiguresLook result;
  std::map<QString, std::set<QString>> looks;
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (it.key().startsWith(QStringLiteral("look."))) {
      const QStringList key = it.key().mid(5).split(QLatin1Char('.'));
      // Column 0 holds the rows' titles, drawn in the row's font but not figures.
      if (key.size() == 2 && key[1] != QLatin1String("0")) {
        looks[key[0]].insert(it.value());
        ++result.Figures;
      }
    } else if (it.key().startsWith(QStringLiteral("drawn."))) {
      const QString cell = it.key().mid(6);
      result.NotWhole << cell + QStringLiteral(": ") + it.value() + QStringLiteral(" of ") +
                           APainted.value(QStringLiteral("cell.") + cell);
    }
  }
  for (const auto& [row, kinds] : looks) {
    result.LookOfRow[row] = *kinds.begin();
    if (kinds.size() > 1)
      result.Mixed << QStringLiteral("row %1 (%2): %3")
                        .arg(row, APainted.value(QStringLiteral("title.") + row),
                             QStringList(kinds.begin(), kinds.end()).join(QStringLiteral(" and ")));
  }
  return result;
}

// Every figure of the table in view whole, in its row's font on its row's line.
void ExpectEveryFigureWholeInItsRowsLook(const TsxReply& APainted, const char* AWhere)
{
  SCOPED_TRACE(AWhere);
  const TsxFiguresLook look = FiguresLook(APainted);
  EXPECT_GT(look.Figures, 30) << Describe(APainted);
  EXPECT_TRUE(look.Mixed.isEmpty()) << "figures drawn in another size or on another line than their row's (size,line): "
                                    << look.Mixed.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(look.NotWhole.isEmpty()) << "figures not drawn whole where the user set no width: "
                                       << look.NotWhole.join(QStringLiteral("; ")).toStdString();
}

} // namespace

// A first start over a fresh home: the main table, as the window comes and in a window of 1280
// by 800, shows all its columns across its area (it took 1.71 and ran half as wide again as
// the window), and is enlarged for the screen where its window leaves room for that.
TEST(ZoomWalk, AFirstStartShowsTheWholeMainTableAcrossItsWindow)
{
  TsxScreen screen(QStringLiteral("zoom-first"), QStringLiteral("1280x800"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
  // As the window comes, the zoom follows the screen's rule (the screen / (the table at 1 - 100)
  // × 1.2), held to the window's room, and never below 1: a table that fits its room at 1 fits
  // it at the zoom chosen, and a clear margin above 1 shows as a zoom above 1.
  {
    SCOPED_TRACE("as the window comes");
    const TsxReply painted = PaintedMoney(program);
    const QRect area = RectOf(painted.value(QStringLiteral("rect")));
    const int width = painted.value(QStringLiteral("gridwidth")).toInt();
    const double zoom = painted.value(QStringLiteral("zoom")).toDouble();
    ASSERT_FALSE(area.isEmpty()) << Describe(painted);
    ASSERT_GT(width, 0) << Describe(painted);
    EXPECT_GE(zoom, 1.0) << "a first start made the table smaller";
    const double atOne = width / zoom;
    if (atOne <= area.width()) {
      EXPECT_LE(width, area.width()) << "the table runs past its area at zoom " << zoom;
    }
    const double rule = std::min(1280.0 / (atOne - 100) * 1.2, area.width() / atOne);
    if (rule > 1.1) {
      EXPECT_GT(zoom, 1.0) << "the rule gives " << rule << " for a table " << atOne << " wide at 1 in " << area.width();
    }
  }
  // In a window of 1280 by 800 the whole table shows across its area.
  {
    SCOPED_TRACE("in a window of 1280 by 800");
    Place(program, screen, started.value(QStringLiteral("window")));
    const TsxReply painted = PaintedMoney(program, [](const TsxReply& R) {
      return RectOf(R.value(QStringLiteral("rect"))).right() > 1200;
    });
    const QRect area = RectOf(painted.value(QStringLiteral("rect")));
    const int width = painted.value(QStringLiteral("gridwidth")).toInt();
    EXPECT_GT(area.right(), 1200) << Describe(painted);
    ASSERT_GT(width, 0) << Describe(painted);
    EXPECT_LE(width, area.width()) << "the table runs past its area at zoom "
                                   << painted.value(QStringLiteral("zoom")).toStdString();
  }
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-first-start.png"));
}

// At zoom 1 over a file of ten years: in the months and in all years every figure of the table
// in view shows whole, in its row's font and on its row's line (a figure too wide for its column
// was drawn smaller and higher than its neighbours; "###" in a column the user never sized is
// no better). Narrowed by the user at its border, a column shows "###" where a figure does not
// fit, in the row's font on the row's line, and keeps the width he gave it.
TEST(ZoomWalk, AtZoomOneEveryFigureShowsWholeInItsRowsFontUntilTheUserNarrowsItsColumn)
{
  TsxScreen screen(QStringLiteral("zoom-years"), QStringLiteral("1280x800"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("20000")}, screen.Environment(), 240000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  Place(program, screen, started.value(QStringLiteral("window")));
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));

  // Zoom 1 by Ctrl + wheel, whatever the start chose.
  TsxReply painted = PaintedMoney(program);
  for (int i = 0; i < 16 && painted.value(QStringLiteral("zoom")) != QLatin1String("1.00"); ++i) {
    const QString before = painted.value(QStringLiteral("zoom"));
    ASSERT_TRUE(CtrlWheel(screen, RectOf(painted.value(QStringLiteral("rect"))), before.toDouble() > 1 ? -1 : 1));
    painted = PaintedMoney(program, [&](const TsxReply& R) { return R.value(QStringLiteral("zoom")) != before; });
  }
  ASSERT_EQ(painted.value("zoom"), "1.00") << Describe(painted);
  ExpectEveryFigureWholeInItsRowsLook(painted, "the months at zoom 1");

  // The widest figure of "Доходы" in view, its column narrowed by its right border to far less
  // than that figure needs.
  QString key;
  QString text;
  for (auto it = painted.begin(); it != painted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")) || it.value().size() <= text.size())
      continue;
    const QString cell = it.key().mid(5);
    if (painted.value(QStringLiteral("title.") + cell.section(QLatin1Char('.'), 0, 0)) == QStringLiteral("Доходы") &&
        painted.value(QStringLiteral("col.") + cell.section(QLatin1Char('.'), 1, 1)).startsWith(QStringLiteral("Month:FACT"))) {
      key = cell;
      text = it.value();
    }
  }
  ASSERT_GE(text.size(), 3) << "no figure of \"Доходы\" in view to narrow: " << Describe(painted);
  const QString row = key.section(QLatin1Char('.'), 0, 0);
  const QString col = key.section(QLatin1Char('.'), 1, 1);
  const int before = painted.value(QStringLiteral("width.") + col).toInt();
  const QString rowLook = FiguresLook(painted).LookOfRow[row];
  const QRect across = RectOf(painted.value(QStringLiteral("colrect.") + col));
  const QRect down = RectOf(painted.value(QStringLiteral("rowrect.") + row));
  ASSERT_FALSE(across.isEmpty() || down.isEmpty()) << Describe(painted);
  const int y = down.center().y();
  // Just inside the column, by its right border (the next column begins on the border).
  const int from = across.left() + across.width() - 2;
  const int to = across.left() + 20;
  screen.XDo({QStringLiteral("mousemove"), QString::number(from - 10), QString::number(y)});
  screen.XDo({QStringLiteral("mousemove"), QString::number(from), QString::number(y)});
  QThread::msleep(200);
  screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int x = from - 10; x > to; x -= 10) {
    screen.XDo({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    QThread::msleep(30);
  }
  screen.XDo({QStringLiteral("mousemove"), QString::number(to), QString::number(y)});
  QThread::msleep(100);
  screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
  painted = PaintedMoney(program, [&](const TsxReply& R) {
    return R.value(QStringLiteral("width.") + col).toInt() < before - 10 &&
           R.value(QStringLiteral("drawn.") + key) == QLatin1String("###");
  });
  EXPECT_LT(painted.value(QStringLiteral("width.") + col).toInt(), before - 10) << "the border's drag did not narrow";
  EXPECT_EQ(painted.value(QStringLiteral("drawn.") + key), "###")
    << "the narrowed column shows " << painted.value(QStringLiteral("drawn.") + key).toStdString() << " for "
    << text.toStdString();
  EXPECT_EQ(painted.value(QStringLiteral("look.") + key), rowLook) << "\"###\" not in the row's font on its line";
  const TsxFiguresLook look = FiguresLook(painted);
  EXPECT_TRUE(look.Mixed.isEmpty()) << "figures drawn in another size or on another line than their row's: "
                                    << look.Mixed.join(QStringLiteral("; ")).toStdString();

  // All years by Ctrl+Shift+U: the years' columns painted.
  const auto yearColumns = [](const TsxReply& R) {
    int years = 0;
    for (auto it = R.begin(); it != R.end(); ++it)
      years += it.key().startsWith(QStringLiteral("col.")) && it.value().startsWith(QStringLiteral("Year:"));
    return years;
  };
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  AnswerMessages(program, screen, {QStringLiteral("Нет")}, 3000);
  painted = PaintedMoney(program, [&](const TsxReply& R) { return yearColumns(R) >= 3; });
  ASSERT_GE(yearColumns(painted), 3) << Describe(painted);
  ASSERT_EQ(painted.value("zoom"), "1.00") << Describe(painted);
  ExpectEveryFigureWholeInItsRowsLook(painted, "all years at zoom 1");

  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-zoom-one.png"));
}

// The other grids at 1280 by 800 over a file of ten years, as a start shows them: no figure of
// the portfolio, the operations or the analytics grid reads "###" (their widths are their own,
// and a figure there showed whole), in the year and in all years.
TEST(ZoomWalk, TheOtherGridsShowEveryFigureOfTenYears)
{
  TsxScreen screen(QStringLiteral("zoom-others"), QStringLiteral("1280x800"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("20000"), QStringLiteral("--portfolio")},
                                   screen.Environment(), 240000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  Place(program, screen, started.value(QStringLiteral("window")));
  const auto hashes = [&](const QString& AGrid) {
    const TsxReply painted = program.WaitFor(QStringLiteral("painted ") + AGrid, [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("stale")) == "0" &&
             R.value(QStringLiteral("cells")).toInt() > 0;
    });
    EXPECT_GT(painted.value(QStringLiteral("cells")).toInt(), 0) << AGrid.toStdString() << ": " << Describe(painted);
    QStringList found;
    for (auto it = painted.begin(); it != painted.end(); ++it)
      if (it.key().startsWith(QStringLiteral("drawn.")) && it.value().contains(QStringLiteral("###")))
        found << it.key().mid(6) + QStringLiteral(" (") + painted.value(QStringLiteral("col.") + it.key().section(QLatin1Char('.'), 2, 2)) +
                   QStringLiteral("): ") + painted.value(QStringLiteral("cell.") + it.key().mid(6));
    return found;
  };
  const QString year = QString::number(QDate::currentDate().year());
  for (const char* view : {"the year", "all years"}) {
    for (const QString& page : {QStringLiteral("portfolio"), QStringLiteral("operations"), QStringLiteral("analytics")}) {
      if (page == QLatin1String("operations") && QLatin1String(view) == QLatin1String("all years"))
        continue;
      ASSERT_TRUE(BringPage(program, screen, page)) << page.toStdString();
      const QStringList found = hashes(page);
      EXPECT_TRUE(found.isEmpty()) << view << ", " << page.toStdString() << " shows \"###\" for: "
                                   << found.join(QStringLiteral("; ")).toStdString();
    }
    if (QLatin1String(view) == QLatin1String("the year")) {
      ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
      AnswerMessages(program, screen, {QStringLiteral("Нет")}, 15000);
      ASSERT_TRUE(program
                    .WaitFor(QStringLiteral("year"),
                             [&](const TsxReply& R) { return R.value(QStringLiteral("caption")).endsWith(QStringLiteral(" Все года")); }, 60000)
                    .value(QStringLiteral("caption"))
                    .endsWith(QStringLiteral(" Все года")));
    }
  }
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-others.png"));
}

namespace {

// Every "DataCol" the data file keeps, one line each: its configuration, code and attributes.
QStringList StoredColumns(const QString& AFile)
{
  pugi::xml_document document;
  QStringList lines;
  if (!ParseDataFile(AFile, document))
    return {QStringLiteral("the data file cannot be read")};
  for (const pugi::xpath_node& found : document.select_nodes("//GridConfig//DataCol")) {
    // By grid and code: a column made anew (a view's) takes a new ID, and the width is what counts.
    lines << QStringLiteral("%1 Appointment=%2 Width=%3 ")
               .arg(QString::fromUtf8(found.node().parent().parent().attribute("ConfigName").as_string()),
                    QString::fromUtf8(found.node().attribute("Appointment").as_string()),
                    QString::fromUtf8(found.node().attribute("Width").as_string()));
  }
  lines.sort();
  return lines;
}

// Closes the window as a window manager does; the texts of the boxes it asked (answered with
// AButton), and whether the program ended.
bool CloseProgram(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AButton, QStringList& AAsked)
{
  if (!CloseWindow(AScreen, AProgram))
    return false;
  AAsked = AnswerMessages(AProgram, AScreen, {AButton, QStringLiteral("OK")}, 5000);
  return AProgram.WaitExit(60000);
}

} // namespace

// Over a file of ten years saved once: a start, the widths the screen shows for the figures, a
// zoom, all years and the year again, and a close change no width the file keeps and ask
// nothing. A column the user narrows by its border keeps his width through a close and a start,
// and shows "###" where its figure does not fit.
TEST(ZoomWalk, WidthsShownForTheFiguresNeverReachTheFileButTheUsersOwnDo)
{
  TsxScreen screen(QStringLiteral("zoom-file"), QStringLiteral("1280x800"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("20000")}, screen.Environment(), 240000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  const QString file = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QStringList asked;
  {
    SCOPED_TRACE("the first start: saved at the close");
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    Place(program, screen, started.value(QStringLiteral("window")));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    PaintedMoney(program);
    // the past years in (their totals are what the first close saves)
    QThread::msleep(3000);
    ASSERT_TRUE(CloseProgram(program, screen, QStringLiteral("Да"), asked));
  }
  const QStringList kept = StoredColumns(file);
  ASSERT_GT(kept.size(), 20) << kept.join(QLatin1Char('\n')).toStdString();

  QString key;
  QString col;
  int narrowed = 0;
  {
    SCOPED_TRACE("the second start: views, a zoom, a narrowed column");
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    Place(program, screen, started.value(QStringLiteral("window")));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    TsxReply painted = PaintedMoney(program);
    const QString zoom = painted.value(QStringLiteral("zoom"));
    ASSERT_TRUE(CtrlWheel(screen, RectOf(painted.value(QStringLiteral("rect"))), zoom.toDouble() > 1 ? -1 : 1));
    painted = PaintedMoney(program, [&](const TsxReply& R) { return R.value(QStringLiteral("zoom")) != zoom; });
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
    QStringList switched = AnswerMessages(program, screen, {QStringLiteral("Нет")}, 5000);
    ASSERT_TRUE(program
                  .WaitFor(QStringLiteral("year"),
                           [](const TsxReply& R) { return R.value(QStringLiteral("caption")).endsWith(QStringLiteral(" Все года")); }, 60000)
                  .value(QStringLiteral("caption"))
                  .endsWith(QStringLiteral(" Все года")));
    PaintedMoney(program);
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
    switched << AnswerMessages(program, screen, {QStringLiteral("Нет")}, 5000);
    EXPECT_TRUE(switched.isEmpty()) << "a view switch over a saved file asked: " << switched.join(QStringLiteral("; ")).toStdString();
    const QString year = QString::number(QDate::currentDate().year());
    ASSERT_TRUE(program
                  .WaitFor(QStringLiteral("year"),
                           [&](const TsxReply& R) { return R.value(QStringLiteral("caption")).endsWith(QLatin1Char(' ') + year); }, 60000)
                  .value(QStringLiteral("caption"))
                  .endsWith(QLatin1Char(' ') + year));
    painted = PaintedMoney(program);
    ASSERT_TRUE(CloseProgram(program, screen, QStringLiteral("Нет"), asked));
    EXPECT_TRUE(asked.isEmpty()) << "the close asked: " << asked.join(QStringLiteral("; ")).toStdString();
    // The columns the file kept before, each with the width it had (the views add their own).
    QStringList changed;
    const QStringList after = StoredColumns(file);
    for (const QString& line : kept)
      if (!after.contains(line))
        changed << line;
    EXPECT_TRUE(changed.isEmpty()) << "the file's widths changed with views, a zoom and a close: "
                                   << changed.join(QStringLiteral("; ")).toStdString();
  }
  {
    SCOPED_TRACE("the third start: a column narrowed by its border");
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    Place(program, screen, started.value(QStringLiteral("window")));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    TsxReply painted = PaintedMoney(program);
    // the widest figure of "Доходы" in view, in a month's fact
    QString text;
    for (auto it = painted.begin(); it != painted.end(); ++it) {
      if (!it.key().startsWith(QStringLiteral("cell.")) || it.value().size() <= text.size())
        continue;
      const QString cell = it.key().mid(5);
      if (painted.value(QStringLiteral("title.") + cell.section(QLatin1Char('.'), 0, 0)) == QStringLiteral("Доходы") &&
          painted.value(QStringLiteral("col.") + cell.section(QLatin1Char('.'), 1, 1)).startsWith(QStringLiteral("Month:FACT"))) {
        key = cell;
        text = it.value();
      }
    }
    ASSERT_GE(text.size(), 3) << Describe(painted);
    col = key.section(QLatin1Char('.'), 1, 1);
    const int before = painted.value(QStringLiteral("width.") + col).toInt();
    const QRect across = RectOf(painted.value(QStringLiteral("colrect.") + col));
    const QRect down = RectOf(painted.value(QStringLiteral("rowrect.") + key.section(QLatin1Char('.'), 0, 0)));
    const int y = down.center().y();
    const int from = across.left() + across.width() - 2;
    const int to = across.left() + 20;
    screen.XDo({QStringLiteral("mousemove"), QString::number(from - 10), QString::number(y)});
    screen.XDo({QStringLiteral("mousemove"), QString::number(from), QString::number(y)});
    QThread::msleep(200);
    screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int x = from - 10; x > to; x -= 10) {
      screen.XDo({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
      QThread::msleep(30);
    }
    screen.XDo({QStringLiteral("mousemove"), QString::number(to), QString::number(y)});
    QThread::msleep(100);
    screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    painted = PaintedMoney(program, [&](const TsxReply& R) { return R.value(QStringLiteral("width.") + col).toInt() < before - 10; });
    narrowed = painted.value(QStringLiteral("width.") + col).toInt();
    ASSERT_LT(narrowed, before - 10) << "the border's drag did not narrow";
    ASSERT_TRUE(CloseProgram(program, screen, QStringLiteral("Нет"), asked));
  }
  {
    SCOPED_TRACE("the fourth start: the user's width kept");
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    Place(program, screen, started.value(QStringLiteral("window")));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    const TsxReply painted = PaintedMoney(program, [&](const TsxReply& R) { return R.contains(QStringLiteral("cell.") + key); });
    EXPECT_EQ(painted.value(QStringLiteral("width.") + col).toInt(), narrowed) << Describe(painted);
    EXPECT_EQ(painted.value(QStringLiteral("drawn.") + key), "###") << Describe(painted);
    ASSERT_TRUE(CloseProgram(program, screen, QStringLiteral("Нет"), asked));
    const QString code = painted.value(QStringLiteral("col.") + col);
    const QStringList stored =
      StoredColumns(file).filter(QStringLiteral("TsxMoneyControl Appointment=") + code + QLatin1Char(' '));
    EXPECT_TRUE(stored.size() == 1 && stored.front().contains(QStringLiteral(" Width=%1 ").arg(narrowed)))
      << code.toStdString() << ": " << stored.join(QStringLiteral("; ")).toStdString();
  }
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-file.png"));
}

namespace {

// The main table's cell of the expenses in the period of ADay ("fact:<date>").
QString ExpensesOf(const QDate& ADay)
{
  return QStringLiteral("cell fact:%1 #expenses").arg(ADay.toString(Qt::ISODate));
}

// A cell in view and painted.
bool CellShown(const TsxReply& ACell)
{
  return ACell.value(QStringLiteral("visible")) == "1" && !ACell.value(QStringLiteral("painted")).isEmpty();
}

// This month's expenses and, after January, the previous month's in view, as the table shows them;
// every figure in view whole in its row's look.
void ExpectThisMonthInView(TsxProgram& AProgram, const char* AWhere)
{
  SCOPED_TRACE(AWhere);
  const QDate today = QDate::currentDate();
  ExpectEveryFigureWholeInItsRowsLook(PaintedMoney(AProgram), AWhere);
  const TsxReply cell = AProgram.WaitFor(ExpensesOf(QDate(today.year(), today.month(), 1)), CellShown);
  EXPECT_TRUE(CellShown(cell)) << "this month: " << Describe(cell)
                               << Describe(AProgram.Ask(QStringLiteral("painted money")));
  if (today.month() > 1) {
    const TsxReply before = AProgram.Ask(ExpensesOf(QDate(today.year(), today.month() - 1, 1)));
    EXPECT_TRUE(CellShown(before)) << "the month before: " << Describe(before);
  }
}

// Ctrl+Shift+U (all years and back), answered "Нет" where it asks; the year caption once it ends
// in AEnd.
bool SwitchAllYears(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AEnd)
{
  if (!AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}))
    return false;
  AnswerMessages(AProgram, AScreen, {QStringLiteral("Нет")}, 3000);
  return AProgram
    .WaitFor(QStringLiteral("year"), [&](const TsxReply& R) { return R.value(QStringLiteral("caption")).endsWith(AEnd); },
             60000)
    .value(QStringLiteral("caption"))
    .endsWith(AEnd);
}

} // namespace

// Over a file of ten years, its columns as wide as their figures running the year past the
// window: the table opens on this month beside the previous one at 1280 by 800, all years on
// this year, the year again on this month, in a narrow window too, and so does the next start.
TEST(ZoomWalk, TheTableOpensOnThisMonthWhereverItsFiguresRunTheYearPastTheWindow)
{
  TsxScreen screen(QStringLiteral("zoom-month"), QStringLiteral("1280x800"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("20000")}, screen.Environment(), 240000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  const QDate today = QDate::currentDate();
  const QString thisYear = QString::number(today.year());
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    Place(program, screen, started.value(QStringLiteral("window")));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    ExpectThisMonthInView(program, "at the start");

    ASSERT_TRUE(SwitchAllYears(program, screen, QStringLiteral(" Все года")));
    PaintedMoney(program);
    const TsxReply year = program.WaitFor(ExpensesOf(QDate(today.year(), 1, 1)), CellShown);
    EXPECT_TRUE(CellShown(year)) << "in all years: " << Describe(year)
                                 << Describe(program.Ask(QStringLiteral("painted money")));

    ASSERT_TRUE(SwitchAllYears(program, screen, QLatin1Char(' ') + thisYear));
    ExpectThisMonthInView(program, "back in the year");

    // In a window as narrow as the program lets it be, all years and the year again.
    const QString window = started.value(QStringLiteral("window"));
    screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("760"), QStringLiteral("800")});
    program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
      return !client.isEmpty() && client == SettledClientArea(screen, window);
    });
    ASSERT_TRUE(SwitchAllYears(program, screen, QStringLiteral(" Все года")));
    PaintedMoney(program);
    ASSERT_TRUE(SwitchAllYears(program, screen, QLatin1Char(' ') + thisYear));
    const TsxReply narrow = PaintedMoney(program);
    EXPECT_LT(RectOf(narrow.value(QStringLiteral("rect"))).width(), 800) << Describe(narrow);
    ExpectThisMonthInView(program, "back in the year in a narrow window");

    QStringList asked;
    ASSERT_TRUE(CloseWindow(screen, program));
    asked = AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")}, 5000);
    ASSERT_TRUE(program.WaitExit(60000)) << asked.join(QStringLiteral("; ")).toStdString();
  }
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    ExpectThisMonthInView(program, "the next start");
  }
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-month.png"));
}
