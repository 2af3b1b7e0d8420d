// A deposit's tab opened by hand from its row of the portfolio, the program closed with it open
// and started again: the tab it brings back shows in its header every figure it showed when
// opened by hand ("Проценты: +…" beside the balance), each whole.

#include "sxWalkSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sxWalk;

// The header's figures of the tab in front once it is a deposit's tab showing its interest.
TsxReply DepositTabShown(TsxProgram& AProgram, const QString& AWanted = QString())
{
  return AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == QLatin1String("TsxDepositTab") &&
           (AWanted.isEmpty() ? R.value(QStringLiteral("tab.figures")).contains(QStringLiteral("Проценты"))
                              : R.value(QStringLiteral("tab.figures")) == AWanted);
  }, 60000);
}

} // namespace

TEST(RestoredTabs, ADepositsTabBroughtBackAtAStartShowsWhatItShowedOpenedByHand)
{
  TsxScreen screen(QStringLiteral("restored-tabs"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("300"), QStringLiteral("--portfolio")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  QString byHand;
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    PlaceWindow(screen, started);
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio")));
    const int deposit = LeafRowTitled(program, QStringLiteral("portfolio"), QStringLiteral("Вклад Альфа"));
    ASSERT_GE(deposit, 0);
    ASSERT_TRUE(PortfolioRowInView(program, screen, deposit));
    ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("portfolio"), deposit));
    ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Показать на отдельной закладке")));
    const TsxReply opened = DepositTabShown(program);
    byHand = opened.value(QStringLiteral("tab.figures"));
    ASSERT_TRUE(byHand.contains(QStringLiteral("Проценты: +"))) << Describe(opened);
    EXPECT_FALSE(byHand.contains(QStringLiteral("cut ")) || byHand.contains(QStringLiteral("hidden ")))
      << byHand.toStdString();
    ASSERT_TRUE(CloseWindow(screen, program));
    AnswerMessages(program, screen, {QStringLiteral("Да"), QStringLiteral("OK")});
    ASSERT_TRUE(program.WaitExit(60000)) << "the program did not end";
  }
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  PlaceWindow(screen, started);
  const TsxReply back = DepositTabShown(program, byHand);
  EXPECT_EQ(back.value("tab.figures"), byHand) << "the tab brought back at the start: " << Describe(back);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-restored-tab.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}
