// Typing over an amount in the operations list of the real program: the digits typed at
// typing speed on an operation's amount all reach the operation's dialog, replacing the old
// amount, and Enter makes them the operation's amount; the month's figure follows. Runs its
// own X server.

#include "sxTabsHarness.h"
#include "sxWalkSupport.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace sxTabsHarness;
using sxWalk::FreshOperationsList;
using sxWalk::PaintedColumnOf;
using sxWalk::PaintedRowOfOperation;

// The figure a cell paints ("1 234", "+75", "−1 500,00"); none for an empty text.
std::optional<double> FigureOf(QString AText)
{
  AText.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}+]")));
  AText.replace(QChar(0x2212), QLatin1Char('-'));
  AText.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = AText.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

bool SwitchToOperations(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  for (int i = 0; i < 12; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == QLatin1String("operations"))
      return true;
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    AProgram.WaitFor(QStringLiteral("state"),
                     [](const TsxReply& R) { return R.value(QStringLiteral("page")) == QLatin1String("operations"); },
                     1500);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == QLatin1String("operations");
}

// The row whose key (row.N) is AKey.
QString RowWithKey(const TsxReply& APainted, const QString& AKey)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value() == AKey)
      return it.key().mid(4);
  return {};
}

TEST(OperationsTyping, TwoDigitsTypedOnAnAmountInTheListBecomeTheOperationsAmount)
{
  TsxScreen screen(QStringLiteral("typing"));
  ASSERT_TRUE(sxWalk::ReadyScreen(screen, {QStringLiteral("3000")}, false));
  TsxProgram program(screen);
  TsxReply started;
  ASSERT_TRUE(sxWalk::StartedWhole(program, started));
  // The keys go to the program's window.
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), started.value(QStringLiteral("window"))}));
  ASSERT_TRUE(SwitchToOperations(program, screen)) << Describe(program.Ask(QStringLiteral("state")));

  // An operation on the screen with a fact amount other than 75, under its month row.
  const TsxReply before = FreshOperationsList(program);
  const QString fact = PaintedColumnOf(before, QStringLiteral("FactSumms"));
  ASSERT_FALSE(fact.isEmpty()) << Describe(before);
  QString row, id, monthKey;
  double old = 0;
  for (auto it = before.begin(); it != before.end() && id.isEmpty(); ++it) {
    if (!it.key().startsWith(QStringLiteral("operation.")))
      continue;
    const QString r = it.key().mid(10);
    const std::optional<double> sum = FigureOf(before.value(QStringLiteral("cell.%1.%2").arg(r, fact)));
    const QString parent = before.value(QStringLiteral("parent.") + r);
    if (!sum || *sum == 0 || std::abs(*sum - 75) < 0.005 || RowWithKey(before, parent).isEmpty())
      continue;
    row = r;
    id = it.value();
    old = *sum;
    monthKey = parent;
  }
  ASSERT_FALSE(id.isEmpty()) << "no operation with an amount on the screen";
  const QString monthRow = RowWithKey(before, monthKey);
  const std::optional<double> monthBefore = FigureOf(before.value(QStringLiteral("cell.%1.%2").arg(monthRow, fact)));

  const TsxReply where = program.Ask(QStringLiteral("at operations %1 %2").arg(row, fact));
  const QRect rect = RectOf(where.value(QStringLiteral("rect")));
  ASSERT_FALSE(rect.isEmpty()) << Describe(where);
  ASSERT_TRUE(screen.ClickAt(rect.center()));
  ASSERT_TRUE(screen.XDo({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
  // "7" and "5" at typing speed: the first opens the dialog, the second comes before it shows.
  ASSERT_TRUE(screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("75")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("75.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "75.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);

  // The operation shows 75, and its month's figure moved by as much as the amount did.
  TsxReply after;
  QString rowAfter;
  std::optional<double> amount;
  QElapsedTimer clock;
  clock.start();
  do {
    after = FreshOperationsList(program);
    rowAfter = PaintedRowOfOperation(after, id);
    amount = FigureOf(after.value(QStringLiteral("cell.%1.%2").arg(rowAfter, fact)));
    if (amount && std::abs(*amount - 75) < 0.005)
      break;
    QThread::msleep(100);
  } while (clock.elapsed() < 10000);
  ASSERT_FALSE(rowAfter.isEmpty()) << Describe(after);
  ASSERT_TRUE(amount.has_value()) << Describe(after);
  EXPECT_DOUBLE_EQ(*amount, 75);
  if (monthBefore) {
    const std::optional<double> monthAfter =
      FigureOf(after.value(QStringLiteral("cell.%1.%2").arg(RowWithKey(after, monthKey), fact)));
    ASSERT_TRUE(monthAfter.has_value()) << Describe(after);
    EXPECT_NEAR(std::abs(*monthAfter - *monthBefore), std::abs(75 - old), 0.5);
  }
}

} // namespace
