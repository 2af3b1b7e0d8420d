// The portfolio's separate tabs in the real program: from the portfolio page, the menu of the
// cash account, of a loan, of a deposit and of the deposits group opens the row's tab ("Показать
// на отдельной закладке"), and each tab shows its chart filled: the account's movements, the
// loan's debt going down, the deposit's balance and interest, the group's deposits; the loan's
// debt by month and in the header and the deposit's painted balance at each month's end equal
// the model's for the file's operations, for a deposit that keeps its interest and for one that
// pays it to the cash account. Runs its own X server over a data file with a loan and two
// deposits; the screen of each tab is kept in the build's end-to-end folder (account-tab.png,
// credit-tab.png, deposit-tab.png, deposit-paid-out-tab.png, deposit-list-tab.png).

#include <QDate>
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

#include "sxHoldingTabsModel.h"
#include "sxTabsHarness.h"

#include <cmath>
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

// The loan's and the first deposit's operations as the data file maker writes them (see
// e2e_data_file.cpp), for the model: the loan of 300,000 received on 15 January and repaid with
// 25,000 (2,000 of it interest) on the 10th of every month before the current one (planned for
// every month after January); 100,000 brought into the first deposit on 5 January and 1,000 of
// interest kept in it on the 5th of every month since, up to the current one; 50,000 brought
// into the second on 5 February and 500 of interest paid from it to the cash account on the 5th
// of every month since.
std::vector<sxModel::TsxHoldingOperation> MadeOperations(const QUuid& ALoan, const QUuid& ADeposit,
                                                         const QUuid& APaidOut, int AYear)
{
  using Move = sxModel::TsxHoldingMove;
  const QDate today = QDate::currentDate();
  const int thisMonth = today.year() == AYear ? today.month() : 12;
  std::vector<sxModel::TsxHoldingOperation> result;
  const QUuid cash = QUuid::createUuid();
  auto add = [&](Move AMove, const QUuid& AHolding, int AMonth, int ADay, double ASum, bool APlan, double ACharge) {
    sxModel::TsxHoldingOperation op;
    op.Move = AMove;
    op.Account = AHolding == APaidOut && AMove == Move::Interest ? cash : QUuid();
    op.Holding = AHolding;
    op.Year = AYear;
    op.Month = AMonth;
    op.Day = ADay;
    op.Sum = ASum;
    op.Plan = APlan;
    op.Charge = ACharge;
    result.push_back(op);
  };
  add(Move::Receive, ALoan, 1, 15, 300000, false, 0);
  for (int month = 2; month <= 12; ++month) {
    add(Move::Repay, ALoan, month, 10, -25000, true, 2000);
    if (month < thisMonth)
      add(Move::Repay, ALoan, month, 10, -25000, false, 2000);
  }
  add(Move::BringIn, ADeposit, 1, 5, 100000, false, 0);
  for (int month = 2; month <= thisMonth; ++month)
    add(Move::Interest, ADeposit, month, 5, 1000, false, 0);
  add(Move::BringIn, APaidOut, 2, 5, 50000, false, 0);
  for (int month = 3; month <= thisMonth; ++month)
    add(Move::Interest, APaidOut, month, 5, 500, false, 0);
  return result;
}

// A money text as painted ("−1 234,50 ₽", "+250", "101,000.00"): its number; 0 for an empty
// cell. A comma or a point followed by exactly two digits at the end is the decimal one; any
// other separates thousands (the locale decides which the program paints).
double MoneyOf(const QString& AText)
{
  QString digits;
  bool negative = false;
  int decimals = -1;
  for (const QChar c : AText) {
    if (c.isDigit()) {
      digits += c;
      if (decimals >= 0)
        ++decimals;
    } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
      digits += QLatin1Char('|');
      decimals = 0;
    } else if (c == QLatin1Char('-') || c == QChar(0x2212))
      negative = true;
  }
  const qsizetype last = digits.lastIndexOf(QLatin1Char('|'));
  if (last >= 0 && decimals == 2)
    digits[last] = QLatin1Char('.');
  digits.remove(QLatin1Char('|'));
  return (negative ? -1 : 1) * digits.toDouble();
}

// The deposit's tab in front: its grid paints "Остаток" at each month's end as the model
// folds it, and the chart's balance line holds the same figures.
void TheDepositTabPaintsItsBalanceByMonth(TsxProgram& AProgram, const sxModel::TsxDepositTabFigures& AModel)
{
  SCOPED_TRACE("the deposit's balance");
  const TsxReply painted = AProgram.WaitFor(QStringLiteral("painted tabgrid"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.value(QStringLiteral("cells")).toInt() > 0 &&
           R.value(QStringLiteral("stale")) == QStringLiteral("0");
  });
  ASSERT_EQ(painted.value("shown"), "1") << Describe(painted);
  EXPECT_EQ(painted.value("stale"), "0") << Describe(painted);
  int compared = 0;
  for (auto it = painted.begin(); it != painted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")))
      continue;
    const QString key = it.key().mid(5);
    if (painted.value(QStringLiteral("title.") + key.section(QLatin1Char('.'), 0, 0)) != QStringLiteral("Остаток"))
      continue;
    const QString col = painted.value(QStringLiteral("col.") + key.section(QLatin1Char('.'), 1, 1));
    if (!col.startsWith(QStringLiteral("Month:FACT:")))
      continue;
    const int month = col.mid(11).trimmed().toInt();
    ASSERT_TRUE(month >= 1 && month <= 12) << col.toStdString();
    EXPECT_DOUBLE_EQ(MoneyOf(it.value()), AModel.Rests.Fact[static_cast<std::size_t>(month - 1)])
      << "month " << month << " painted \"" << it.value().toStdString() << "\"";
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no month of \"Остаток\" on the screen: " << Describe(painted);
  const TsxReply tab = AProgram.Ask(QStringLiteral("tab"));
  for (int month = 1; month <= 12; ++month)
    EXPECT_DOUBLE_EQ(tab.value(QStringLiteral("tab.fact.%1").arg(month)).toDouble(),
                     AModel.Rests.Fact[static_cast<std::size_t>(month - 1)])
      << "the chart's balance at month " << month;
  // The header paints the balance the year ends with.
  EXPECT_DOUBLE_EQ(MoneyOf(tab.value(QStringLiteral("tab.balance"))), AModel.Rests.Year)
    << "the header reads \"" << tab.value(QStringLiteral("tab.balance")).toStdString() << "\"";
}

// The loan's tab in front: its chart's line ends at the debt the model folds, month by month,
// and the header paints that debt.
void TheLoanTabPaintsItsDebt(TsxProgram& AProgram, const sxModel::TsxLoanTabFigures& AModel)
{
  SCOPED_TRACE("the loan's debt");
  const TsxReply tab = AProgram.Ask(QStringLiteral("tab"));
  EXPECT_DOUBLE_EQ(tab.value(QStringLiteral("tab.fact.0")).toDouble(), AModel.Opening) << Describe(tab);
  for (int month = 1; month <= 12; ++month)
    EXPECT_DOUBLE_EQ(tab.value(QStringLiteral("tab.fact.%1").arg(month)).toDouble(),
                     AModel.Debt[static_cast<std::size_t>(month - 1)])
      << "the debt at month " << month;
  EXPECT_DOUBLE_EQ(std::abs(MoneyOf(tab.value(QStringLiteral("tab.balance")))), AModel.Debt[11])
    << "the header reads \"" << tab.value(QStringLiteral("tab.balance")).toStdString() << "\"";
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
  const int paidOut = LeafTitled(rows, QStringLiteral("Вклад Бета"));
  const int group = deposit >= 0 ? rows.Index.value(rows.Parent.value(deposit), -1) : -1;
  const struct
  {
    int Row;
    TsxTabCase Case;
  } cases[] = {
    {LeafTitled(rows, QStringLiteral("Наличные")), {"the cash account", "TsxAccountTab", "account-tab.png", "DIAGRAM"}},
    {LeafTitled(rows, QStringLiteral("Кредит на машину")), {"the loan", "TsxCreditTab", "credit-tab.png", "DIAGRAM"}},
    {deposit, {"a deposit", "TsxDepositTab", "deposit-tab.png", "DIAGRAM"}},
    {paidOut, {"a deposit paying its interest to cash", "TsxDepositTab", "deposit-paid-out-tab.png", "DIAGRAM"}},
    {group, {"the deposits group", "TsxDepositListTab", "deposit-list-tab.png", "PORTFOLIO"}},
    // Opened again, the group's tab comes forward; its chart is behind its third switch.
    {group, {"the deposits group's chart", "TsxDepositListTab", "deposit-list-chart.png", "DIAGRAM"}},
  };
  // The figures of the loan's and the deposit's tabs, as the model folds the file's operations.
  const int year = program.Ask(QStringLiteral("year")).value(QStringLiteral("combo")).toInt();
  const QUuid loan = QUuid::createUuid();
  const QUuid alpha = QUuid::createUuid();
  const QUuid beta = QUuid::createUuid();
  const std::vector<sxModel::TsxHoldingOperation> fileOperations = MadeOperations(loan, alpha, beta, year);
  for (const auto& c : cases) {
    OpenTabFromMenu(program, screen, c.Row, c.Case);
    if (c.Case.Picture == std::string("credit-tab.png"))
      TheLoanTabPaintsItsDebt(program, sxModel::FoldLoan(fileOperations, loan, year));
    else if (c.Case.Picture == std::string("deposit-tab.png"))
      TheDepositTabPaintsItsBalanceByMonth(program, sxModel::FoldDeposit(fileOperations, alpha, year));
    else if (c.Case.Picture == std::string("deposit-paid-out-tab.png"))
      TheDepositTabPaintsItsBalanceByMonth(program, sxModel::FoldDeposit(fileOperations, beta, year));
  }
  ANewDepositJoinsTheOpenGroupsReview(program, screen);
  EXPECT_TRUE(program.Running());
}

} // namespace
