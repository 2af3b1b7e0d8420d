// The operations' context menu in the real program: a right click on a deposit's figures in the
// portfolio opens the deposits' menu under its heading, "Пополнение" opens the dialog
// "Пополнение депозита", and its OK raises the deposit's figures by the amount typed. Runs its
// own X server over a data file with deposits; the screen with the menu open is kept as
// deposit-menu.png in the build's end-to-end folder (docs/deposit-menu.png is a copy). Then, on
// the main table, a long press on the expenses of a month lists the operations behind the
// figure (operations-list.png), a double click on one changes it in its dialog, "Удалить" of the
// list's own menu deletes another, and the painted figure follows each step.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"
#include "sxWalkSupport.h"

#include <algorithm>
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

// The figure a painted text shows; false when the text is no figure (a date, a title).
// A painted figure in the English or the Russian way ("1,234.50" or "1 234,50"): a comma
// before the last one or two digits is the decimal one, any other separates thousands.
bool FigureOf(QString AText, double& AValue)
{
  AText.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
  if (!AText.contains(QLatin1Char('.')) && QRegularExpression(QStringLiteral(",\\d{1,2}$")).match(AText).hasMatch())
    AText.replace(QLatin1Char(','), QLatin1Char('.'));
  AText.remove(QLatin1Char(','));
  bool ok = false;
  AValue = AText.toDouble(&ok);
  return ok && !AText.isEmpty();
}

// The operations the list of a long press shows: each row's operation and the figure painted
// in it, with where that figure stands.
struct TsxListedOperation
{
  int Row = -1;
  int Col = -1;
  double Sum = 0;
};

std::vector<TsxListedOperation> Listed(const TsxReply& APainted)
{
  std::vector<TsxListedOperation> listed;
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("operation.")))
      continue;
    TsxListedOperation operation;
    operation.Row = it.key().mid(10).toInt();
    const QString prefix = QStringLiteral("cell.%1.").arg(operation.Row);
    for (auto cell = APainted.begin(); cell != APainted.end(); ++cell)
      if (cell.key().startsWith(prefix) && FigureOf(cell.value(), operation.Sum)) {
        operation.Col = cell.key().mid(prefix.size()).toInt();
        break;
      }
    listed.push_back(operation);
  }
  return listed;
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

  // The operations behind a figure: a long press on the expenses of a month lists them in a
  // window under the figure; a double click on one changes it in its dialog, and "Удалить" of
  // the list's own menu deletes another. The figure follows each step on the screen.
  ASSERT_TRUE(ShowPage(program, screen, QStringLiteral("money")));
  const QDate today = QDate::currentDate();
  QString cell;
  TsxReply list;
  const auto longPress = [&](const QRect& ARect) {
    const QPoint at = ARect.center();
    screen.XDo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(100);
    screen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    list = program.WaitFor(
      QStringLiteral("painted list"),
      [](const TsxReply& R) {
        return R.value(QStringLiteral("shown")) == QStringLiteral("1") &&
               R.value(QStringLiteral("stale")) == QStringLiteral("0") && R.value(QStringLiteral("cells")).toInt() > 0;
      },
      6000);
    screen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    return list.value(QStringLiteral("shown")) == QStringLiteral("1");
  };
  const auto closeList = [&] {
    screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    program.WaitFor(
      QStringLiteral("painted list"), [](const TsxReply& R) { return R.contains(QStringLiteral("error")); }, 3000);
  };
  const auto figure = [&](const TsxReply& ACell) {
    double value = -1;
    return FigureOf(ACell.value(QStringLiteral("painted")), value) ? value : -1.0;
  };
  std::vector<TsxListedOperation> operations;
  for (int month = today.month(); month >= 1 && operations.size() < 2; --month) {
    cell = QStringLiteral("cell fact:%1 #expenses").arg(QDate(today.year(), month, 1).toString(Qt::ISODate));
    const TsxReply expenses = program.Ask(cell);
    if (expenses.value(QStringLiteral("visible")) != QStringLiteral("1") || figure(expenses) <= 0)
      continue;
    ASSERT_TRUE(longPress(RectOf(expenses.value(QStringLiteral("rect")))))
      << "no list under the expenses of month " << month << ": " << Describe(list);
    operations = Listed(list);
    if (operations.size() < 2)
      closeList();
  }
  ASSERT_GE(operations.size(), 2u) << "no month with two expenses on the screen: " << Describe(list);
  const QRect listRect = RectOf(list.value(QStringLiteral("rect")));
  EXPECT_GT(listRect.width(), 60) << Describe(list);
  EXPECT_GT(listRect.height(), 3 * 16) << Describe(list);
  double listed = 0;
  for (const TsxListedOperation& operation : operations) {
    EXPECT_GE(operation.Col, 0) << "a row without its sum: " << Describe(list);
    listed += operation.Sum;
  }
  const double expensesBefore = figure(program.Ask(cell));
  EXPECT_NEAR(listed, expensesBefore, 0.005) << "the list holds other operations than the figure: " << Describe(list);
  screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/operations-list.png"));

  // A double click on the first changes it to 1234.
  const TsxListedOperation changed = operations[0];
  const QRect changedRect = RectOf(
    program.Ask(QStringLiteral("at list %1 %2").arg(changed.Row).arg(changed.Col)).value(QStringLiteral("rect")));
  ASSERT_FALSE(changedRect.isEmpty());
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("mousemove"), QString::number(changedRect.center().x()),
                QString::number(changedRect.center().y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
  const TsxReply dialog = program.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return !R.value(QStringLiteral("dialog.value")).isEmpty(); });
  ASSERT_EQ(dialog.value(QStringLiteral("dialog.value")), QString::number(changed.Sum, 'f', 2)) << Describe(dialog);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1234")}));
  const TsxReply retyped = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QStringLiteral("1234.00");
  });
  ASSERT_EQ(retyped.value("dialog.value"), "1234.00") << Describe(retyped);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(
    program
      .WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); })
      .value(QStringLiteral("modal"))
      .isEmpty());
  ASSERT_TRUE(ShowPage(program, screen, QStringLiteral("money")));
  const double afterChange = expensesBefore - changed.Sum + 1234;
  TsxReply shown = program.WaitFor(cell, [&](const TsxReply& R) { return std::abs(figure(R) - afterChange) < 0.005; });
  EXPECT_NEAR(figure(shown), afterChange, 0.005) << Describe(shown);

  // "Удалить" of the list's own menu on another row deletes it, after the question.
  ASSERT_TRUE(longPress(RectOf(shown.value(QStringLiteral("rect"))))) << Describe(list);
  operations = Listed(list);
  const auto other = std::find_if(operations.begin(), operations.end(),
                                  [&](const TsxListedOperation& O) { return std::abs(O.Sum - 1234) > 0.005; });
  ASSERT_NE(other, operations.end()) << Describe(list);
  const TsxListedOperation deleted = *other;
  const QRect deletedRect = RectOf(
    program.Ask(QStringLiteral("at list %1 %2").arg(deleted.Row).arg(deleted.Col)).value(QStringLiteral("rect")));
  ASSERT_TRUE(screen.ClickAt(deletedRect.center(), 3));
  const QString remove = QStringLiteral("Удалить");
  const TsxReply rowMenu = program.WaitFor(
    QStringLiteral("menu"), [&](const TsxReply& R) { return R.values().contains(remove); }, 5000);
  ASSERT_TRUE(rowMenu.values().contains(QStringLiteral("Изменить"))) << Describe(rowMenu);
  EXPECT_FALSE(program.Ask(QStringLiteral("painted list")).contains(QStringLiteral("error"))) << "the list closed";
  ASSERT_TRUE(screen.ClickAt(ItemRect(rowMenu, remove).center()));
  const TsxReply question =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.contains(QStringLiteral("button.OK")); });
  ASSERT_TRUE(question.contains(QStringLiteral("button.OK"))) << Describe(question);
  ASSERT_TRUE(screen.ClickAt(RectOf(question.value(QStringLiteral("button.OK"))).center()));
  const double afterDelete = afterChange - deleted.Sum;
  shown = program.WaitFor(cell, [&](const TsxReply& R) { return std::abs(figure(R) - afterDelete) < 0.005; });
  EXPECT_NEAR(figure(shown), afterDelete, 0.005) << Describe(shown);
  EXPECT_TRUE(program.Ask(QStringLiteral("painted list")).contains(QStringLiteral("error"))) << "the list stayed open";

  // The interest of last month's loan repayment counts in the expenses of its month: the group of
  // "Обслуживание кредитов" ("Финансовые издержки", folded as a new file keeps it) paints it,
  // and so a list under an expenses figure of that month paints its part instead of an empty cell.
  if (today.month() >= 3) {
    const TsxReply interest = sxWalk::CellInView(
      program, screen,
      QStringLiteral("cell fact:%1 Финансовые издержки")
        .arg(QDate(today.year(), today.month() - 1, 1).toString(Qt::ISODate)));
    EXPECT_EQ(interest.value(QStringLiteral("visible")), QStringLiteral("1")) << Describe(interest);
    EXPECT_NEAR(figure(interest), 2000, 0.005) << Describe(interest);
  }
  EXPECT_TRUE(program.Running());
}

} // namespace
