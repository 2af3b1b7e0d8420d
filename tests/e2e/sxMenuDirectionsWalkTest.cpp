// The menus of the portfolio go the way of the cell clicked: "Перевод" from the menu of the
// "Списание / продажа" cell of "Наличные" opens a transfer out of "Наличные", from its
// "Поступление / покупка" cell one into it. The strip's "Кредиты" → "Получение кредита" opens
// on a loan, where a fact can be recorded, not on a group of loans that takes plans only.

#include "sxWalkSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sxWalk;

// The dialog "Перевод" opens from the menu of the cell of "Наличные" in the portfolio's column
// ACode: what the dialog shows, once it is up.
TsxReply TransferFromTheCell(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& ACode)
{
  const int row = LeafRowTitled(AProgram, QStringLiteral("portfolio"), QStringLiteral("Наличные"));
  EXPECT_GE(row, 0) << "no row \"Наличные\"";
  if (row < 0 || !PortfolioRowInView(AProgram, AScreen, row))
    return {};
  const int column = PortfolioColumn(AProgram, ACode);
  EXPECT_GE(column, 0) << "the portfolio shows no column " << ACode.toStdString();
  const QRect cell =
    RectOf(AProgram.Ask(QStringLiteral("at portfolio %1 %2").arg(row).arg(column)).value(QStringLiteral("rect")));
  if (cell.isEmpty())
    return {};
  AScreen.ClickAt(cell.center());
  AScreen.ClickAt(cell.center(), 3);
  if (!ChooseMenuItem(AProgram, AScreen, QStringLiteral("Перевод")))
    return {};
  return AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return !R.value(QStringLiteral("modal")).isEmpty() && R.contains(QStringLiteral("dialog.account"));
  });
}

void CloseTheDialog(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
  AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
}

} // namespace

TEST(MenuDirections, ATransferFromACellOfAnAccountGoesTheWayOfItsColumn)
{
  TsxScreen screen(QStringLiteral("menu-directions"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("20")}));
  TsxProgram program(screen);
  ASSERT_TRUE(StartedOnPage(program, screen, QStringLiteral("portfolio")));

  const TsxReply out = TransferFromTheCell(program, screen, QStringLiteral("BringOut"));
  ASSERT_FALSE(out.value("modal").isEmpty()) << Describe(out);
  EXPECT_EQ(out.value("modal"), QStringLiteral("Перевод со счета")) << "from \"Списание / продажа\": " << Describe(out);
  EXPECT_EQ(out.value("dialog.category"), QStringLiteral("Наличные")) << Describe(out);
  CloseTheDialog(program, screen);
  const TsxReply in = TransferFromTheCell(program, screen, QStringLiteral("BringIn"));
  ASSERT_FALSE(in.value("modal").isEmpty()) << Describe(in);
  EXPECT_EQ(in.value("modal"), QStringLiteral("Перевод на счет")) << "from \"Поступление / покупка\": " << Describe(in);
  EXPECT_EQ(in.value("dialog.category"), QStringLiteral("Наличные")) << Describe(in);
  CloseTheDialog(program, screen);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-menu-directions.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}

// "Кредиты" → "Получение кредита" chosen in the strip of the portfolio, the focus first on the
// portfolio's row AFocus (none when empty): the dialog opens on a loan the portfolio shows, with
// a fact to record.
static void ALoanReceivedFromTheStrip(const QString& AFocus)
{
  TsxScreen screen(QStringLiteral("strip-credit"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("20"), QStringLiteral("--loans-funds")}));
  TsxProgram program(screen);
  ASSERT_TRUE(StartedOnPage(program, screen, QStringLiteral("portfolio")));
  if (!AFocus.isEmpty()) {
    const int group = RowTitled(program, QStringLiteral("portfolio"), AFocus);
    ASSERT_GE(group, 0) << "no row " << AFocus.toStdString();
    ASSERT_TRUE(PortfolioRowInView(program, screen, group));
    const QRect cell =
      RectOf(program.Ask(QStringLiteral("at portfolio %1 0").arg(group)).value(QStringLiteral("rect")));
    ASSERT_TRUE(screen.ClickAt(QPoint(cell.left() + std::min(40, cell.width() / 2), cell.center().y())));
    const TsxReply focused = program.WaitFor(QStringLiteral("rows portfolio"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("focused")) == QString::number(group);
    }, 5000);
    ASSERT_EQ(focused.value("focused"), QString::number(group)) << Describe(focused);
  }
  const TsxReply links = program.WaitFor(QStringLiteral("label Кредиты"), [](const TsxReply& R) {
    return !RectOf(R.value(QStringLiteral("rect.0"))).isEmpty();
  }, 10000);
  const QRect link = RectOf(links.value(QStringLiteral("rect.0")));
  ASSERT_FALSE(link.isEmpty()) << "no link \"Кредиты\" in the strip: " << Describe(links);
  ASSERT_TRUE(screen.ClickAt(link.center()));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Получение кредита")));
  const TsxReply dialog = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Получение кредита") && R.contains(QStringLiteral("dialog.plan"));
  });
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Получение кредита")) << Describe(dialog);
  // A loan the portfolio shows, not a group of them.
  const TsxReply rows = program.Ask(QStringLiteral("rows portfolio"));
  const int loan = LeafRowTitled(program, QStringLiteral("portfolio"), dialog.value(QStringLiteral("dialog.category")));
  EXPECT_GE(loan, 0) << "the dialog opens on no loan of the portfolio: " << Describe(dialog);
  EXPECT_EQ(rows.value(QStringLiteral("shown.%1").arg(loan)), "1") << Describe(rows);
  EXPECT_EQ(dialog.value("dialog.plan"), "0") << "only a plan can be recorded: " << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.plan.enabled"), "1") << Describe(dialog);
  CloseTheDialog(program, screen);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-strip-credit.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}

TEST(MenuDirections, ALoanReceivedFromTheStripOpensOnALoanThatTakesAFact)
{
  ALoanReceivedFromTheStrip(QString());
}

// A group of loans with the focus is no loan at hand either.
TEST(MenuDirections, ALoanReceivedFromTheStripWithAGroupOfLoansFocusedOpensOnALoanOfIt)
{
  ALoanReceivedFromTheStrip(QStringLiteral("Целевые"));
}
