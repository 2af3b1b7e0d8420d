// The operations' context menu in the real program: a right click on a deposit's figures in the
// portfolio opens the deposits' menu under its heading, "Пополнение" opens the dialog
// "Пополнение депозита", and its OK raises the deposit's figures by the amount typed. Runs its
// own X server over a data file with deposits; the screen with the menu open is kept as
// deposit-menu.png in the build's end-to-end folder (docs/deposit-menu.png is a copy).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"

#include <cmath>
#include <optional>

namespace {

using namespace sxTabsHarness;

bool ShowPage(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& APage)
{
  for (int i = 0; i < 20; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage)
      return true;
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(300);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage;
}

// The row index of the painted portfolio row titled ATitle that is no other row's parent.
int PaintedLeaf(const TsxReply& APainted, const QString& ATitle)
{
  QStringList parents;
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("parent.")))
      parents << it.value();
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("title.")) && it.value() == ATitle) {
      const QString index = it.key().mid(6);
      if (!parents.contains(APainted.value(QStringLiteral("row.") + index)))
        return index.toInt();
    }
  return -1;
}

// The figures painted in the row, by column index.
QMap<int, double> RowFigures(const TsxReply& APainted, int ARow)
{
  QMap<int, double> figures;
  const QString prefix = QStringLiteral("cell.%1.").arg(ARow);
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (!it.key().startsWith(prefix))
      continue;
    QString text = it.value();
    // The program runs in the C locale here: "," groups the digits, "." is the decimal point.
    text.remove(QRegularExpression(QStringLiteral("[\\s,\\x{00A0}\\x{202F}]")));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
      figures.insert(it.key().mid(prefix.size()).toInt(), value);
  }
  return figures;
}

QRect ItemRect(const TsxReply& AMenu, const QString& AItem)
{
  for (auto it = AMenu.begin(); it != AMenu.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value() == AItem)
      return RectOf(AMenu.value(QStringLiteral("rect.") + it.key().mid(5)));
  return {};
}

TEST(OperationMenus, ADepositsMenuOpensTheIncreaseDialogAndItsOkRaisesTheDeposit)
{
  TsxScreen screen(QStringLiteral("opmenus"));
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
  ASSERT_TRUE(ShowPage(program, screen, QStringLiteral("portfolio"))) << Describe(program.Ask(QStringLiteral("state")));

  const QString deposit = QStringLiteral("Вклад Альфа");
  TsxReply before = program.WaitFor(QStringLiteral("painted portfolio"), [&](const TsxReply& R) {
    return PaintedLeaf(R, deposit) >= 0 && R.value(QStringLiteral("stale")) == QStringLiteral("0");
  });
  const int row = PaintedLeaf(before, deposit);
  ASSERT_GE(row, 0) << "the deposit is not on the screen: " << Describe(before);
  const QMap<int, double> figuresBefore = RowFigures(before, row);

  // The deposit's title holds the row's own menu; the cell right of it is one of its figures.
  const TsxReply title = program.Ask(QStringLiteral("at portfolio %1 0").arg(row));
  const QRect titleRect = RectOf(title.value(QStringLiteral("rect")));
  ASSERT_FALSE(titleRect.isEmpty()) << Describe(title);
  ASSERT_TRUE(screen.ClickAt(QPoint(titleRect.right() + 25, titleRect.center().y()), 1));
  ASSERT_TRUE(screen.ClickAt(QPoint(titleRect.right() + 25, titleRect.center().y()), 3));
  const QString item = QStringLiteral("Пополнение");
  const TsxReply menu = program.WaitFor(QStringLiteral("menu"), [&](const TsxReply& R) {
    return R.values().contains(item);
  }, 5000);
  ASSERT_TRUE(menu.values().contains(item)) << "no deposits' menu: " << Describe(menu);
  for (const char* expected : {"Добавить операцию:", "Начисление %", "Снятие денег", "Удалить"})
    EXPECT_TRUE(menu.values().contains(QString::fromUtf8(expected))) << expected << ": " << Describe(menu);
  EXPECT_FALSE(menu.values().contains(QStringLiteral("Копировать операции в..."))) << Describe(menu);
  QThread::msleep(300);
  const QString picture = QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/deposit-menu.png");
  EXPECT_FALSE(screen.Screenshot(picture).isNull());

  const QRect itemRect = ItemRect(menu, item);
  ASSERT_FALSE(itemRect.isEmpty()) << Describe(menu);
  ASSERT_TRUE(screen.ClickAt(itemRect.center()));
  const TsxReply opened = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Пополнение депозита");
  });
  ASSERT_EQ(opened.value("modal"), "Пополнение депозита") << Describe(opened);

  ASSERT_TRUE(screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("5000")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QStringLiteral("5000.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "5000.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);

  // Some figure of the deposit rose by the 5000 brought in.
  const TsxReply after = program.WaitFor(QStringLiteral("painted portfolio"), [&](const TsxReply& R) {
    const QMap<int, double> now = RowFigures(R, PaintedLeaf(R, deposit));
    for (auto it = now.begin(); it != now.end(); ++it)
      if (std::abs(it.value() - figuresBefore.value(it.key(), 0) - 5000) < 0.005)
        return true;
    return false;
  });
  const QMap<int, double> figuresAfter = RowFigures(after, PaintedLeaf(after, deposit));
  bool raised = false;
  for (auto it = figuresAfter.begin(); it != figuresAfter.end(); ++it)
    raised = raised || std::abs(it.value() - figuresBefore.value(it.key(), 0) - 5000) < 0.005;
  QString figures;
  for (auto it = figuresAfter.begin(); it != figuresAfter.end(); ++it)
    figures += QStringLiteral("%1: %2 -> %3; ").arg(it.key()).arg(figuresBefore.value(it.key())).arg(it.value());
  EXPECT_TRUE(raised) << "the deposit's figures: " << figures.toStdString()
                      << "\nstate: " << Describe(program.Ask(QStringLiteral("state")));
  EXPECT_TRUE(program.Running());
}

} // namespace
