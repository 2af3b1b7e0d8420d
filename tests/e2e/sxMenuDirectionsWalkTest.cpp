// The menus of the portfolio go the way of the cell clicked: "Перевод" from the menu of the
// "Списание / продажа" cell of "Наличные" opens a transfer out of "Наличные", from its
// "Поступление / покупка" cell one into it.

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
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("20")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(screen.StartWindowManager());
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  PlaceWindow(screen, started);
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio")));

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
