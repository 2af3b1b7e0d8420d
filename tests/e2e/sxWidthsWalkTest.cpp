// Widths in a window 1280 pixels wide under openbox, over the file a first start makes (the
// program chooses its zoom for the screen, 1.71 here): the tags page shows its figures' columns
// whole, "Ближайшая" too; the year list is as large as its items, each of them whole on the
// screen; the portfolio cuts no title or figure it shows, and after a close and a fresh start
// every one of its columns has the width it had. All years shown and the year again leave the
// portfolio's widths as they were, on the screen and in the file.

#include "sxWalkSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

using namespace sxWalk;

// The window at the screen's left edge, 1280 pixels wide, focused.
void Place(const TsxScreen& AScreen, const QString& AWindow)
{
  AScreen.XDo({QStringLiteral("windowmove"), AWindow, QStringLiteral("0"), QStringLiteral("0")});
  AScreen.XDo({QStringLiteral("windowsize"), AWindow, QStringLiteral("1280"), QStringLiteral("1000")});
  AScreen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), AWindow});
  QThread::msleep(500);
}

// The portfolio's columns (code → width) and the columns in view that cut a text they show.
std::map<QString, int> PortfolioWidths(TsxProgram& AProgram, const TsxScreen& AScreen, QStringList& ACut)
{
  if (!BringPage(AProgram, AScreen, QStringLiteral("portfolio"))) {
    ADD_FAILURE() << "the portfolio does not come forward";
    return {};
  }
  const TsxReply painted = AProgram.WaitFor(QStringLiteral("painted portfolio"), [](const TsxReply& R) {
    return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("cells")).toInt() > 0;
  });
  std::map<QString, int> widths;
  for (auto it = painted.begin(); it != painted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("col."))) {
      const QString key = it.key().mid(4);
      widths[it.value()] = painted.value(QStringLiteral("width.") + key).toInt();
      for (const char* what : {"cut.", "squeezed."})
        if (const QString count = painted.value(QString::fromLatin1(what) + key); !count.isEmpty() && count != "0")
          ACut << QStringLiteral("%1: %2 %3").arg(it.value(), count, QString::fromLatin1(what));
    }
  return widths;
}

bool Close(const TsxScreen& AScreen, TsxProgram& AProgram)
{
  if (!CloseWindow(AScreen, AProgram))
    return false;
  AnswerMessages(AProgram, AScreen, {QStringLiteral("Да"), QStringLiteral("OK")});
  return AProgram.WaitExit(60000);
}

} // namespace

TEST(WidthsWalk, TheTagsFiguresTheYearListAndThePortfolioWidthsHoldInAWindow1280Wide)
{
  TsxScreen screen(QStringLiteral("widths"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  std::map<QString, int> before;
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    const QString window = started.value(QStringLiteral("window"));
    Place(screen, window);

    // 1. The tags page from the main menu's "Закладки": every figure's column inside the page.
    {
      SCOPED_TRACE("the tags page");
      const TsxReply menu = program.Ask(QStringLiteral("label Меню"));
      ASSERT_EQ(menu.value("labels"), "1") << Describe(menu);
      ASSERT_TRUE(screen.ClickAt(RectOf(menu.value("rect.0")).center()));
      ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Закладки")));
      ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Метки")));
      const TsxReply tags = program.WaitFor(QStringLiteral("painted tags"), [](const TsxReply& R) {
        return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("stale")) == "0" &&
               R.values().contains(QStringLiteral("На сумму"));
      });
      EXPECT_TRUE(tags.values().contains(QStringLiteral("Ближайшая")))
        << "the dates' column does not show whole: " << Describe(tags);
      const QRect area = RectOf(tags.value(QStringLiteral("rect")));
      int figures = 0;
      for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().startsWith(QStringLiteral("col.")) && it.key() != QStringLiteral("col.0")) {
          ++figures;
          const QString key = it.key().mid(4);
          const QRect column = RectOf(tags.value(QStringLiteral("colrect.") + key));
          EXPECT_LE(column.right(), area.right())
            << it.value().toStdString() << " ends at " << column.right() << ", the page at " << area.right()
            << " (zoom " << tags.value(QStringLiteral("zoom")).toStdString() << ")";
          EXPECT_EQ(tags.value(QStringLiteral("cut.") + key), "0") << it.value().toStdString();
        }
      EXPECT_EQ(figures, 3) << Describe(tags);
    }

    // 2. The year list by Ctrl+U: each item whole inside the list, the list on the screen and
    //    as tall as its items.
    {
      SCOPED_TRACE("the year list");
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+u")}));
      const TsxReply list = program.WaitFor(QStringLiteral("list"),
                                            [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "1"; });
      ASSERT_EQ(list.value("lists"), "1") << Describe(list);
      const QRect frame = RectOf(list.value(QStringLiteral("window")));
      EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(frame)) << "the list stands off the screen: " << Describe(list);
      int items = 0, itemsHeight = 0;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it.key().startsWith(QStringLiteral("item."))) {
          const QString key = it.key().mid(5);
          const QRect whole = RectOf(list.value(QStringLiteral("full.") + key));
          ++items;
          itemsHeight += whole.height();
          EXPECT_EQ(RectOf(list.value(QStringLiteral("rect.") + key)), whole)
            << "\"" << it.value().toStdString() << "\" shows cut: " << Describe(list);
          EXPECT_TRUE(frame.contains(whole)) << "\"" << it.value().toStdString() << "\" stands past the list's edge";
          EXPECT_LE(list.value(QStringLiteral("textwidth.") + key).toInt(), whole.width())
            << "\"" << it.value().toStdString() << "\" is wider than its item";
        }
      EXPECT_GE(items, 2) << Describe(list);
      EXPECT_TRUE(list.values().contains(QStringLiteral("  Все"))) << Describe(list);
      // No empty room below the last item beyond the list's frame.
      EXPECT_LE(frame.height(), itemsHeight + 16) << Describe(list);
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
      program.WaitFor(QStringLiteral("list"), [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "0"; });
    }

    // 3. The portfolio: no title or figure in view cut; its widths as the file keeps them.
    {
      SCOPED_TRACE("the portfolio");
      QStringList cut;
      before = PortfolioWidths(program, screen, cut);
      EXPECT_GE(before.size(), 5u);
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    }
    if (::testing::Test::HasFailure())
      screen.Screenshot(screen.Home() + QStringLiteral("/failed-widths.png"));
    ASSERT_TRUE(Close(screen, program)) << "the program did not end";
  }

  // 4. Started again: every column of the portfolio as wide as before.
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  Place(screen, started.value(QStringLiteral("window")));
  QStringList cut;
  const std::map<QString, int> after = PortfolioWidths(program, screen, cut);
  EXPECT_EQ(after, before) << "the portfolio's widths changed with the restart";
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-widths-restart.png"));
}

namespace {

// The widths the data file stores for the portfolio's columns, by code: every "DataCol" of the
// portfolio's configuration.
std::map<QString, int> StoredPortfolioWidths(const QString& AFile)
{
  pugi::xml_document document;
  std::map<QString, int> widths;
  if (!ParseDataFile(AFile, document))
    return widths;
  for (const pugi::xpath_node& found : document.select_nodes("//GridConfig[@ConfigName='TsxPortfolioControl']//DataCol"))
    widths[QString::fromUtf8(found.node().attribute("Appointment").as_string())] = found.node().attribute("Width").as_int();
  return widths;
}

// Widths by code as one line, "code width; ...".
std::string WidthsText(const std::map<QString, int>& AWidths)
{
  QStringList parts;
  for (const auto& [code, width] : AWidths)
    parts << QStringLiteral("%1 %2").arg(code).arg(width);
  return parts.join(QStringLiteral("; ")).toStdString();
}

// The year link's caption once it ends with AEnd.
bool CaptionEnds(TsxProgram& AProgram, const QString& AEnd)
{
  return AProgram
    .WaitFor(QStringLiteral("year"), [&](const TsxReply& R) { return R.value(QStringLiteral("caption")).endsWith(AEnd); },
             60000)
    .value(QStringLiteral("caption"))
    .endsWith(AEnd);
}

} // namespace

TEST(WidthsWalk, AllYearsAndBackLeaveThePortfoliosWidthsOnTheScreenAndInTheFile)
{
  TsxScreen screen(QStringLiteral("widths-views"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("300"), QStringLiteral("--portfolio")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  const QString file = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const std::map<QString, int> stored = StoredPortfolioWidths(file);
  ASSERT_FALSE(stored.empty()) << "no portfolio columns in the file";
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  Place(screen, started.value(QStringLiteral("window")));
  const QString year = QString::number(QDate::currentDate().year());
  ASSERT_TRUE(CaptionEnds(program, QLatin1Char(' ') + year));
  QStringList cut;
  const std::map<QString, int> before = PortfolioWidths(program, screen, cut);
  ASSERT_GE(before.size(), 5u);
  const QStringList cutBefore = cut;

  // Ctrl+Shift+U shows all years, and again the year: the portfolio's columns as they were.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  AnswerMessages(program, screen, {QStringLiteral("Нет")}, 3000);
  ASSERT_TRUE(CaptionEnds(program, QStringLiteral(" Все года")));
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  AnswerMessages(program, screen, {QStringLiteral("Нет")}, 3000);
  ASSERT_TRUE(CaptionEnds(program, QLatin1Char(' ') + year));
  cut.clear();
  const std::map<QString, int> after = PortfolioWidths(program, screen, cut);
  EXPECT_EQ(WidthsText(after), WidthsText(before)) << "the portfolio's widths changed with the views";
  EXPECT_EQ(cut.join(QStringLiteral("; ")).toStdString(), cutBefore.join(QStringLiteral("; ")).toStdString())
    << "the views cut other texts";
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-widths-views.png"));

  // Closed (saved when asked): the file keeps the widths it had.
  ASSERT_TRUE(Close(screen, program)) << "the program did not end";
  const std::map<QString, int> saved = StoredPortfolioWidths(file);
  EXPECT_EQ(WidthsText(saved), WidthsText(stored)) << "the file's widths of the portfolio changed (\"%\" is Yield)";
}
