// The portfolio's rows in the real program, one start over a data file with a consumer loan, a
// mutual fund and an expense fifteen years back: the loan's row menu opens its burndown tab and
// the fund's its cash-flow tab ("Показать на отдельной закладке"), each with its chart filled;
// the fund hidden from its row's menu ("Скрыть") is shown again by "Показать в портфеле" in its
// tab's balance menu: the portfolio page comes forward with the fund's row shown and focused;
// the year list (Ctrl+U) reaches back to the year of the earliest operation.

#include <QDate>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"

#include <algorithm>
#include <functional>

namespace {

using namespace sxTabsHarness;

const QString cLoan = QStringLiteral("Кредит на ремонт");
const QString cFund = QStringLiteral("Фонд Омега");

class TsxRowsWalk
{
public:
  TsxRowsWalk() : Screen(QStringLiteral("pfrows")) {}

  TsxScreen Screen;
  std::unique_ptr<TsxProgram> Program;

  // The portfolio row titled ATitle (its index in the grid) and what the grid says of it.
  int RowTitled(const TsxReply& ARows, const QString& ATitle) const
  {
    for (auto it = ARows.begin(); it != ARows.end(); ++it)
      if (it.key().startsWith(QStringLiteral("row.")) && it.value() == ATitle)
        return it.key().mid(4).toInt();
    return -1;
  }
  TsxReply Rows() { return Program->Ask(QStringLiteral("rows portfolio")); }

  // The page the main window shows, reached with Ctrl+Tab as a user would: the portfolio
  // (APage "portfolio") or the tab titled ATabTitle.
  bool Bring(const std::function<bool()>& AShown)
  {
    for (int i = 0; i < 20; ++i) {
      if (AShown())
        return true;
      Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
      QThread::msleep(300);
    }
    return AShown();
  }
  bool BringPortfolio()
  {
    return Bring([this] { return Program->Ask(QStringLiteral("state")).value(QStringLiteral("page")) == "portfolio"; });
  }
  bool BringTab(const QString& ATitle)
  {
    return Bring([&] { return Program->Ask(QStringLiteral("tab")).value(QStringLiteral("tab.title")) == ATitle; });
  }

  // Clicks the menu item titled AItem of the menu that shows (a row's or a link's).
  void ChooseMenuItem(const QString& AItem)
  {
    const TsxReply menu = Program->WaitFor(
      QStringLiteral("menu"), [&](const TsxReply& R) { return R.values().contains(AItem); }, 5000);
    QRect itemRect;
    for (auto it = menu.begin(); it != menu.end(); ++it)
      if (it.key().startsWith(QStringLiteral("item.")) && it.value() == AItem)
        itemRect = RectOf(menu.value(QStringLiteral("rect.") + it.key().mid(5)));
    ASSERT_FALSE(itemRect.isEmpty()) << "no item \"" << AItem.toStdString() << "\" in the menu: " << Describe(menu);
    ASSERT_TRUE(Screen.ClickAt(itemRect.center()));
  }

  // Right-clicks the title of the portfolio row titled ATitle and chooses AItem in its menu.
  void RowMenu(const QString& ATitle, const QString& AItem)
  {
    ASSERT_TRUE(BringPortfolio()) << Describe(Program->Ask(QStringLiteral("state")));
    const int row = RowTitled(Rows(), ATitle);
    ASSERT_GE(row, 0) << "no row " << ATitle.toStdString() << ": " << Describe(Rows());
    auto onScreen = [](const TsxReply& R) { return !RectOf(R.value(QStringLiteral("rect"))).isEmpty(); };
    TsxReply at = Program->WaitFor(QStringLiteral("at portfolio %1 0").arg(row), onScreen, 3000);
    // A row below the grid's end is brought up by the wheel, as a user scrolls to it.
    for (int turn = 0; turn < 30 && !onScreen(at); ++turn) {
      Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("click"),
                  QStringLiteral("5")});
      at = Program->WaitFor(QStringLiteral("at portfolio %1 0").arg(row), onScreen, 300);
    }
    const QRect title = RectOf(at.value(QStringLiteral("rect")));
    if (title.isEmpty())
      Screen.Screenshot(Screen.Home() + QStringLiteral("/portfolio.png"));
    ASSERT_FALSE(title.isEmpty()) << "the row " << ATitle.toStdString() << " is not on the screen: " << Describe(at)
                                  << Describe(Rows());
    ASSERT_TRUE(Screen.ClickAt(QPoint(title.left() + std::min(40, title.width() / 2), title.center().y()), 3));
    ChooseMenuItem(AItem);
  }

  // The row titled ATitle opens the tab of class ATabClass, whose chart (brought forward by its
  // switch when another view shows) holds figures and is on the screen.
  void OpensItsTabWithTheChart(const QString& ATitle, const QString& ATabClass)
  {
    SCOPED_TRACE(ATitle.toStdString());
    RowMenu(ATitle, QStringLiteral("Показать на отдельной закладке"));
    if (::testing::Test::HasFatalFailure())
      return;
    TsxReply tab = Program->WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == ATabClass && R.value(QStringLiteral("tab.title")) == ATitle;
    });
    ASSERT_EQ(tab.value("tab"), ATabClass) << Describe(tab);
    if (tab.value(QStringLiteral("tab.view")) != QStringLiteral("DIAGRAM")) {
      const QRect toggle = RectOf(tab.value(QStringLiteral("switch.DIAGRAM")));
      ASSERT_FALSE(toggle.isEmpty()) << "no switch to the chart: " << Describe(tab);
      ASSERT_TRUE(Screen.ClickAt(toggle.center()));
    }
    tab = Program->WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == ATabClass && R.value(QStringLiteral("tab.points")).toInt() > 0 &&
             R.value(QStringLiteral("tab.chart.shown")) == QStringLiteral("1");
    });
    EXPECT_GT(tab.value("tab.points").toInt(), 0) << "the chart stayed empty: " << Describe(tab);
    EXPECT_EQ(tab.value("tab.chart.shown"), "1") << "the chart is not on the screen: " << Describe(tab);
  }
};

TEST(PortfolioRows, LoanAndFundTabsAHiddenHoldingShownAgainAndTheYearsBackToTheFirstOperation)
{
  TsxRowsWalk W;
  ASSERT_FALSE(W.Screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                    {W.Screen.DataFolder(), QStringLiteral("60"), QStringLiteral("--loans-funds")},
                    W.Screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  W.Program = std::make_unique<TsxProgram>(W.Screen);
  const TsxReply started = W.Program->WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1270"), QStringLiteral("1000")}));
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));

  // The year list, dropped down by Ctrl+U and run to its end, ends with the year of the
  // earliest operation (fifteen years back), once the past years have loaded.
  {
    SCOPED_TRACE("the year list");
    const QString earliest = QStringLiteral("  ") + QString::number(QDate::currentDate().year() - 15);
    // The list is filled again once the past years are in; on a busy machine that may come
    // after the window shows, so the walk waits for it before it drops the list down.
    const TsxReply years = W.Program->WaitFor(
      QStringLiteral("year"),
      [&](const TsxReply& R) { return R.value(QStringLiteral("items")).endsWith(earliest.trimmed()); }, 60000);
    EXPECT_TRUE(years.value(QStringLiteral("items")).endsWith(earliest.trimmed()))
      << "the year list never reached the earliest operation: " << Describe(years);
    TsxReply list;
    for (int attempt = 0; attempt < 3 && list.value(QStringLiteral("lists")) != "1"; ++attempt) {
      ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+u")}));
      list = W.Program->WaitFor(
        QStringLiteral("list"), [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "1"; }, 5000);
    }
    ASSERT_EQ(list.value("lists"), "1") << "no year list dropped down: " << Describe(list);
    // The arrow keys run the list down to its last year.
    auto lastItem = [](const TsxReply& R) {
      QString last;
      int lastIndex = -1;
      for (auto it = R.begin(); it != R.end(); ++it)
        if (it.key().startsWith(QStringLiteral("item.")) && it.key().mid(5).toInt() > lastIndex) {
          lastIndex = it.key().mid(5).toInt();
          last = it.value();
        }
      return last;
    };
    for (int turn = 0; turn < 40 && lastItem(list) != earliest; ++turn) {
      W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Down")});
      list = W.Program->WaitFor(
        QStringLiteral("list"), [&](const TsxReply& R) { return lastItem(R) == earliest; }, 300);
    }
    EXPECT_EQ(lastItem(list), earliest) << "the year list ends elsewhere: " << Describe(list)
                                        << Describe(W.Program->Ask(QStringLiteral("year")));
    ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    const TsxReply closed = W.Program->WaitFor(
      QStringLiteral("list"), [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "0"; });
    ASSERT_EQ(closed.value("lists"), "0") << Describe(closed);
  }

  // A consumer loan opens its burndown tab, a mutual fund its cash-flow tab.
  W.OpensItsTabWithTheChart(cLoan, QStringLiteral("TsxCreditTab"));
  W.OpensItsTabWithTheChart(cFund, QStringLiteral("TsxAccountTab"));

  // The fund hidden from its row's menu; its tab's balance menu shows it in the portfolio again.
  {
    SCOPED_TRACE("a hidden fund shown in the portfolio");
    W.RowMenu(cFund, QStringLiteral("Скрыть"));
    const TsxReply hidden = W.Program->WaitFor(QStringLiteral("rows portfolio"), [&](const TsxReply& R) {
      const int row = W.RowTitled(R, cFund);
      return row < 0 || R.value(QStringLiteral("shown.%1").arg(row)) == "0";
    });
    const int hiddenRow = W.RowTitled(hidden, cFund);
    ASSERT_TRUE(hiddenRow < 0 || hidden.value(QStringLiteral("shown.%1").arg(hiddenRow)) == "0")
      << "the fund still shows: " << Describe(hidden);
    ASSERT_TRUE(W.BringTab(cFund)) << "the fund's tab is gone: " << Describe(W.Program->Ask(QStringLiteral("tab")));
    const TsxReply tab = W.Program->WaitFor(
      QStringLiteral("tab"),
      [](const TsxReply& R) { return !RectOf(R.value(QStringLiteral("tab.balance.rect"))).isEmpty(); }, 5000);
    const QRect balance = RectOf(tab.value(QStringLiteral("tab.balance.rect")));
    ASSERT_FALSE(balance.isEmpty()) << "no balance link in the fund's tab: " << Describe(tab);
    ASSERT_TRUE(W.Screen.ClickAt(balance.center()));
    W.ChooseMenuItem(QStringLiteral("Показать в портфеле"));
    const TsxReply shown = W.Program->WaitFor(QStringLiteral("rows portfolio"), [&](const TsxReply& R) {
      const int row = W.RowTitled(R, cFund);
      return row >= 0 && R.value(QStringLiteral("shown.%1").arg(row)) == "1" &&
             R.value(QStringLiteral("focused")) == QString::number(row);
    });
    const int row = W.RowTitled(shown, cFund);
    ASSERT_GE(row, 0) << Describe(shown);
    EXPECT_EQ(shown.value(QStringLiteral("shown.%1").arg(row)), "1") << "the fund is not shown: " << Describe(shown);
    EXPECT_EQ(shown.value("focused"), QString::number(row)) << "the fund has not the focus: " << Describe(shown);
    const TsxReply state = W.Program->Ask(QStringLiteral("state"));
    EXPECT_EQ(state.value("page"), "portfolio") << Describe(state);
    EXPECT_EQ(state.value("modal"), "") << "a message instead: " << Describe(state);
    const TsxReply at = W.Program->WaitFor(
      QStringLiteral("at portfolio %1 0").arg(row),
      [](const TsxReply& R) { return !RectOf(R.value(QStringLiteral("rect"))).isEmpty(); }, 5000);
    EXPECT_FALSE(RectOf(at.value(QStringLiteral("rect"))).isEmpty())
      << "the fund's row is off the screen: " << Describe(at);
    EXPECT_FALSE(
      W.Screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/hidden-fund-shown.png")).isNull());
  }
  EXPECT_TRUE(W.Program->Running());
}

} // namespace
