// The portfolio's separate tabs in the real program: from the portfolio page, the menu of the
// cash account, of a loan, of a deposit and of the deposits group opens the row's tab ("Показать
// на отдельной закладке"), and each tab shows its chart filled: the account's movements, the
// loan's debt going down, the deposit's balance and interest, the group's deposits. Runs its own
// X server over a data file with a loan and two deposits; the screen of each tab is kept in the
// build's end-to-end folder (account-tab.png, credit-tab.png, deposit-tab.png,
// deposit-list-tab.png).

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

#include <cstdio>
#include <functional>

namespace {

using namespace sxTabsHarness;

// The page the main window shows, reached with Ctrl+Tab as a user would.
bool BringPage(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& APage)
{
  for (int i = 0; i < 20; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage)
      return true;
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(300);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage;
}

struct TsxPortfolioRows
{
  QMap<QString, int> Index;  // by the row's key (its ID, or its title without one)
  QMap<int, QString> Title;
  QMap<int, QString> Parent; // the parent's key
  QMap<int, QString> Key;
};

TsxPortfolioRows ReadRows(TsxProgram& AProgram)
{
  const TsxReply reply = AProgram.Ask(QStringLiteral("rows portfolio"));
  TsxPortfolioRows rows;
  for (auto it = reply.begin(); it != reply.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row."))) {
      const int index = it.key().mid(4).toInt();
      rows.Title.insert(index, it.value());
      const QString key = reply.value(QStringLiteral("id.%1").arg(index));
      rows.Key.insert(index, key);
      rows.Index.insert(key, index);
      rows.Parent.insert(index, reply.value(QStringLiteral("parent.%1").arg(index)));
    }
  return rows;
}

// The index of the row titled ATitle that is the parent of no other row (an account, not the
// group it shares its title with); -1 when there is none.
int LeafTitled(const TsxPortfolioRows& ARows, const QString& ATitle)
{
  for (auto it = ARows.Title.begin(); it != ARows.Title.end(); ++it)
    if (it.value() == ATitle) {
      const QString key = ARows.Key.value(it.key());
      bool parent = false;
      for (const QString& p : ARows.Parent)
        parent = parent || p == key;
      if (!parent)
        return it.key();
    }
  return -1;
}

struct TsxTabCase
{
  const char* Name;
  const char* TabClass;
  const char* Picture;
  // The view to bring forward: the chart's ("DIAGRAM"), or the review of the holdings
  // ("PORTFOLIO") for a list of them.
  const char* View;
};

// Right-clicks the title of the portfolio row ARow, chooses "Показать на отдельной закладке"
// in its menu, and checks that the tab of class ACase.TabClass opened with its chart filled;
// the screen of it goes to ACase.Picture.
void OpenTabFromMenu(TsxProgram& AProgram, const TsxScreen& AScreen, int ARow, const TsxTabCase& ACase)
{
  SCOPED_TRACE(ACase.Name);
  ASSERT_TRUE(BringPage(AProgram, AScreen, QStringLiteral("portfolio"))) << Describe(AProgram.Ask(QStringLiteral("state")));
  ASSERT_GE(ARow, 0) << "no row for " << ACase.Name;
  const TsxReply at = AProgram.WaitFor(QStringLiteral("at portfolio %1 0").arg(ARow), [](const TsxReply& R) {
    return !RectOf(R.value(QStringLiteral("rect"))).isEmpty();
  }, 5000);
  const QRect title = RectOf(at.value(QStringLiteral("rect")));
  if (title.isEmpty())
    AScreen.Screenshot(AScreen.Home() + QStringLiteral("/portfolio.png"));
  ASSERT_FALSE(title.isEmpty()) << "the row's title is not on the screen: " << Describe(at)
                                << Describe(AProgram.Ask(QStringLiteral("rows portfolio")));
  ASSERT_TRUE(AScreen.ClickAt(QPoint(title.left() + std::min(40, title.width() / 2), title.center().y()), 3));
  const QString item = QStringLiteral("Показать на отдельной закладке");
  const TsxReply menu = AProgram.WaitFor(QStringLiteral("menu"), [&](const TsxReply& R) {
    return R.values().contains(item);
  }, 5000);
  QRect itemRect;
  for (auto it = menu.begin(); it != menu.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value() == item)
      itemRect = RectOf(menu.value(QStringLiteral("rect.") + it.key().mid(5)));
  ASSERT_FALSE(itemRect.isEmpty()) << "no such item in the row's menu: " << Describe(menu);
  ASSERT_TRUE(AScreen.ClickAt(itemRect.center()));
  const QString tabClass = QString::fromLatin1(ACase.TabClass);
  TsxReply tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == tabClass;
  });
  ASSERT_EQ(tab.value("tab"), tabClass) << Describe(tab);
  const QString view = QString::fromLatin1(ACase.View);
  const QRect toggle = RectOf(tab.value(QStringLiteral("switch.") + view));
  ASSERT_FALSE(toggle.isEmpty()) << "no switch " << ACase.View << ": " << Describe(tab);
  if (tab.value(QStringLiteral("tab.view")) != view) {
    ASSERT_TRUE(AScreen.ClickAt(toggle.center()));
  }
  if (view == QStringLiteral("DIAGRAM")) {
    tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == tabClass && R.value(QStringLiteral("tab.points")).toInt() > 0 &&
             R.value(QStringLiteral("tab.chart.shown")) == QStringLiteral("1");
    });
    EXPECT_GT(tab.value("tab.points").toInt(), 0) << "the chart stayed empty: " << Describe(tab);
    EXPECT_EQ(tab.value("tab.chart.shown"), "1") << "the chart is not on the screen: " << Describe(tab);
  } else {
    // The review holds the group's two deposits (and the rows grouping them).
    tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == tabClass && R.value(QStringLiteral("tab.review.rows")).toInt() >= 2 &&
             R.value(QStringLiteral("tab.review.shown")) == QStringLiteral("1");
    });
    EXPECT_GE(tab.value("tab.review.rows").toInt(), 2) << "the review stayed empty: " << Describe(tab);
    EXPECT_EQ(tab.value("tab.review.shown"), "1") << "the review is not on the screen: " << Describe(tab);
  }
  QThread::msleep(500);
  EXPECT_FALSE(AScreen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QLatin1Char('/') + QString::fromLatin1(ACase.Picture))
                 .isNull());
}

// With the group's tab in front (on its chart), the strip's " Новый депозит " makes a deposit of
// the group in its dialog; once that is closed, the deposit joins the tab's review and chart.
void ANewDepositJoinsTheOpenGroupsReview(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  SCOPED_TRACE("a new deposit made while the group's tab is open");
  const TsxReply before = AProgram.Ask(QStringLiteral("tab"));
  ASSERT_EQ(before.value("tab"), "TsxDepositListTab") << Describe(before);
  const int rows = before.value(QStringLiteral("tab.review.rows")).toInt();
  const TsxReply links = AProgram.Ask(QStringLiteral("label Новый депозит"));
  const QRect link = RectOf(links.value(QStringLiteral("rect.0")));
  ASSERT_FALSE(link.isEmpty()) << "no link \"Новый депозит\" in the strip: " << Describe(links);
  ASSERT_TRUE(AScreen.ClickAt(link.center()));
  const TsxReply dialog = AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return !R.value(QStringLiteral("modal")).isEmpty();
  }, 5000);
  ASSERT_FALSE(dialog.value("modal").isEmpty()) << "the new deposit's dialog did not open: " << Describe(dialog);
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
  AScreen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Gamma - Vklad")});
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
  const TsxReply after = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab.review.rows")).toInt() > rows;
  }, 5000);
  EXPECT_GT(after.value("tab.review.rows").toInt(), rows)
    << "the new deposit is not in the open tab's review: " << Describe(after)
    << Describe(AProgram.Ask(QStringLiteral("state")));
  // The chart in front stays there, rebuilt with the group's new member.
  EXPECT_EQ(after.value("tab.chart.shown"), "1") << Describe(after);
  EXPECT_GT(after.value("tab.rebuilds").toInt(), before.value("tab.rebuilds").toInt()) << Describe(after);
  EXPECT_TRUE(AProgram.Running());
}

TEST(PortfolioTabs, EachPortfolioRowsMenuOpensItsTabWithTheChartFilled)
{
  TsxScreen screen(QStringLiteral("pftabs"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                    {screen.DataFolder(), QStringLiteral("300"), QStringLiteral("--portfolio")}, screen.Environment(),
                    120000, &made),
            0)
    << made.toStdString();
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1270"), QStringLiteral("1000")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), window}));
  QThread::msleep(500);
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio"))) << Describe(program.Ask(QStringLiteral("state")));

  const TsxPortfolioRows rows = ReadRows(program);
  const int deposit = LeafTitled(rows, QStringLiteral("Вклад Альфа"));
  const int group = deposit >= 0 ? rows.Index.value(rows.Parent.value(deposit), -1) : -1;
  const struct
  {
    int Row;
    TsxTabCase Case;
  } cases[] = {
    {LeafTitled(rows, QStringLiteral("Наличные")), {"the cash account", "TsxAccountTab", "account-tab.png", "DIAGRAM"}},
    {LeafTitled(rows, QStringLiteral("Кредит на машину")), {"the loan", "TsxCreditTab", "credit-tab.png", "DIAGRAM"}},
    {deposit, {"a deposit", "TsxDepositTab", "deposit-tab.png", "DIAGRAM"}},
    {group, {"the deposits group", "TsxDepositListTab", "deposit-list-tab.png", "PORTFOLIO"}},
    // Opened again, the group's tab comes forward; its chart is behind its third switch.
    {group, {"the deposits group's chart", "TsxDepositListTab", "deposit-list-chart.png", "DIAGRAM"}},
  };
  for (const auto& c : cases)
    OpenTabFromMenu(program, screen, c.Row, c.Case);
  ANewDepositJoinsTheOpenGroupsReview(program, screen);
  EXPECT_TRUE(program.Running());
}

} // namespace
