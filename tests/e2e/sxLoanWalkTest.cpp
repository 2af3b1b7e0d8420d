// A consumer loan's tab in the real program: its receipt deleted from the tab's own list of
// operations (a click on it, Delete, "OK"), the repayments alone remain. The header then reads
// no debt below zero, and the chart's Y axis reaches down to the lowest bar: every bar the
// chart paints lies inside the chart.

#include "sxWalkSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sxWalk;

const QString cLoan = QStringLiteral("Кредит на ремонт");

// A money text as painted ("-11 800 RUB", "120,000", "1 234,50"): its number. A comma or a
// point followed by exactly two digits at the end is the decimal one; any other separates
// thousands.
double MoneyOf(const QString& AText)
{
  QString digits;
  int decimals = -1;
  bool negative = false;
  for (const QChar c : AText)
    if (c.isDigit()) {
      digits += c;
      if (decimals >= 0)
        ++decimals;
    } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
      decimals = 0;
      digits += QLatin1Char('|');
    } else if ((c == QLatin1Char('-') || c == QChar(0x2212)) && digits.isEmpty()) {
      negative = true;
    }
  const qsizetype mark = digits.lastIndexOf(QLatin1Char('|'));
  QString number = digits;
  if (mark >= 0 && decimals == 2)
    number = digits.left(mark).remove(QLatin1Char('|')) + QLatin1Char('.') + digits.mid(mark + 1);
  else
    number.remove(QLatin1Char('|'));
  return (negative ? -1 : 1) * number.toDouble();
}

// The tab's view switch AView pressed, unless it shows already.
bool ShowView(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AView)
{
  TsxReply tab = AProgram.Ask(QStringLiteral("tab"));
  if (tab.value(QStringLiteral("tab.view")) == AView)
    return true;
  const QRect toggle = RectOf(tab.value(QStringLiteral("switch.") + AView));
  if (toggle.isEmpty() || !AScreen.ClickAt(toggle.center()))
    return false;
  tab = AProgram.WaitFor(QStringLiteral("tab"),
                         [&](const TsxReply& R) { return R.value(QStringLiteral("tab.view")) == AView; }, 10000);
  return tab.value(QStringLiteral("tab.view")) == AView;
}

} // namespace

TEST(LoanWalk, ALoanWithoutItsReceiptShowsNoDebtBelowZeroAndEveryBarOfItsChart)
{
  TsxScreen screen(QStringLiteral("loan-receipt"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("20"), QStringLiteral("--loans-funds")}));
  TsxProgram program(screen);
  ASSERT_TRUE(StartedOnPage(program, screen, QStringLiteral("portfolio")));
  const int loan = LeafRowTitled(program, QStringLiteral("portfolio"), cLoan);
  ASSERT_GE(loan, 0);
  ASSERT_TRUE(PortfolioRowInView(program, screen, loan));
  ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("portfolio"), loan));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Показать на отдельной закладке")));
  const TsxReply opened = program.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == QLatin1String("TsxCreditTab") &&
           R.value(QStringLiteral("tab.operations")).toInt() > 1;
  }, 30000);
  ASSERT_EQ(opened.value("tab"), "TsxCreditTab") << Describe(opened);
  const int operations = opened.value(QStringLiteral("tab.operations")).toInt();

  // The receipt, the one figure of 120 000 in the tab's list, clicked and deleted.
  ASSERT_TRUE(ShowView(program, screen, QStringLiteral("OPS"))) << Describe(program.Ask(QStringLiteral("tab")));
  const TsxReply list = program.WaitFor(QStringLiteral("painted tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.value(QStringLiteral("cells")).toInt() > 0;
  });
  QString receipt;
  for (auto it = list.begin(); it != list.end() && receipt.isEmpty(); ++it)
    if (it.key().startsWith(QStringLiteral("cell.")) && std::abs(MoneyOf(it.value()) - 120000) < 0.005 &&
        list.contains(QStringLiteral("operation.") + it.key().section(QLatin1Char('.'), 1, 1)))
      receipt = it.key().mid(5);
  ASSERT_FALSE(receipt.isEmpty()) << "no receipt of 120 000 in the list: " << Describe(list);
  const QRect cell = RectOf(program.Ask(QStringLiteral("at tab %1 %2").arg(receipt.section(QLatin1Char('.'), 0, 0),
                                                                           receipt.section(QLatin1Char('.'), 1, 1)))
                              .value(QStringLiteral("rect")));
  ASSERT_FALSE(cell.isEmpty()) << receipt.toStdString();
  ASSERT_TRUE(screen.ClickAt(cell.center()));
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Delete")}));
  const TsxReply asked =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.contains(QStringLiteral("button.OK")); });
  ASSERT_EQ(asked.value("modal.text"), QStringLiteral("Удалить выделенную операцию?")) << Describe(asked);
  ASSERT_TRUE(screen.ClickAt(RectOf(asked.value(QStringLiteral("button.OK"))).center()));

  // The chart of the repayments alone.
  const TsxReply left = program.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab.operations")).toInt() == operations - 1;
  }, 15000);
  ASSERT_EQ(left.value("tab.operations").toInt(), operations - 1) << Describe(left);
  ASSERT_TRUE(ShowView(program, screen, QStringLiteral("DIAGRAM")));
  // The chart is rebuilt without the receipt: its last month holds the repayments alone.
  const auto lowestOf = [](const TsxReply& R) {
    double lowest = 0;
    for (int i = 0; i <= 12; ++i)
      lowest = std::min(lowest, R.value(QStringLiteral("tab.fact.%1").arg(i)).toDouble());
    return lowest;
  };
  const TsxReply tab = program.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab.chart.shown")) == QStringLiteral("1") &&
           R.value(QStringLiteral("tab.figures")).contains(QStringLiteral("RUB")) && lowestOf(R) < 0 &&
           R.value(QStringLiteral("tab.axis")).section(QLatin1Char(' '), 0, 0).toDouble() <= lowestOf(R) &&
           R.value(QStringLiteral("tab.bars.outside")) == QStringLiteral("0") &&
           MoneyOf(R.value(QStringLiteral("tab.balance"))) >= 0;
  }, 30000);
  const double lowest = lowestOf(tab);
  ASSERT_LT(lowest, 0) << "the repayments alone leave no bar below zero: " << Describe(tab);
  // The axis reaches the lowest bar, and no bar is painted outside the chart.
  EXPECT_LE(tab.value(QStringLiteral("tab.axis")).section(QLatin1Char(' '), 0, 0).toDouble(), lowest)
    << Describe(tab);
  EXPECT_EQ(tab.value("tab.bars.outside"), "0") << Describe(tab);
  // The header tells no debt below zero: nothing is owed of a loan never received.
  EXPECT_GE(MoneyOf(tab.value(QStringLiteral("tab.balance"))), 0)
    << "the header reads \"" << tab.value(QStringLiteral("tab.balance")).toStdString() << "\"";
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-loan-tab.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}
