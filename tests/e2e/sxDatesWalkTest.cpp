// The dates of new operations in the real program: after midnight a new operation opens on the
// new day once one was made before it, and a date of another year typed into the expense
// dialog stays as typed and is refused with the reason. Each walk runs its own X server.

#include "sxWalkSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sxWalk;
using sxTabsHarness::RunTool;

TsxReply WaitModal(TsxProgram& AProgram, const QString& ATitle)
{
  return AProgram.WaitFor(QStringLiteral("state"),
                          [&](const TsxReply& R) { return R.value(QStringLiteral("modal")) == ATitle; });
}

// Escape closes the operation dialog on top; false when it stays.
bool CancelDialog(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
  return AProgram
    .WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); })
    .value(QStringLiteral("modal"))
    .isEmpty();
}

// The program started over a new data file without operations, its window focused.
struct TsxStarted
{
  explicit TsxStarted(const QString& AName) : Screen(AName) {}
  // The start; false (with a failure) when the program did not come.
  bool Start()
  {
    if (Screen.Display().isEmpty()) {
      ADD_FAILURE() << "no X server";
      return false;
    }
    QByteArray made;
    if (RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {Screen.DataFolder(), QStringLiteral("0")},
                Screen.Environment(), 120000, &made) != 0) {
      ADD_FAILURE() << made.toStdString();
      return false;
    }
    Program = std::make_unique<TsxProgram>(Screen);
    const TsxReply started = Program->WaitStarted();
    if (started.value(QStringLiteral("starting")) != QLatin1String("0")) {
      ADD_FAILURE() << Describe(started);
      return false;
    }
    PlaceWindow(Screen, started);
    return true;
  }
  TsxScreen Screen;
  std::unique_ptr<TsxProgram> Program;
};

// A day whose next day lies in the same year (the year the program shows).
QDate DayBeforeAMidnight()
{
  const QDate today = QDate::currentDate();
  return today.month() == 12 && today.day() == 31 ? today.addDays(-1) : today;
}

} // namespace

// Started at 23:56, "5" typed into a cell of today's month and Enter: the operation is dated
// that day. After midnight a digit in a cell, Insert and F8 opened on that day still; they open
// on the new day.
TEST(DatesWalk, AfterMidnightNewOperationsOpenOnTheNewDay)
{
  TsxStarted w(QStringLiteral("midnight"));
  ASSERT_TRUE(w.Start());
  TsxProgram& program = *w.Program;
  const QDate day = DayBeforeAMidnight();
  const TsxReply pinned = program.Ask(QStringLiteral("clock ") + QDateTime(day, QTime(23, 56)).toString(Qt::ISODate));
  ASSERT_FALSE(pinned.value("clock").isEmpty()) << Describe(pinned);
  ASSERT_TRUE(BringPage(program, w.Screen, QStringLiteral("money")));

  const QString request = QStringLiteral("cell fact:") + day.toString(Qt::ISODate) + QStringLiteral(" Зарплата");
  const TsxReply cell = CellInView(program, w.Screen, request);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  const QPoint at = RectOf(cell.value("rect")).center();
  ASSERT_TRUE(w.Screen.ClickAt(at));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), QStringLiteral("5")}));
  TsxReply dialog = WaitModal(program, QStringLiteral("Доходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Доходы")) << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.date"), day.toString(Qt::ISODate)) << Describe(dialog);
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
  const TsxReply made =
    program.WaitFor(request, [](const TsxReply& R) { return R.value(QStringLiteral("value")).toDouble() == 5; });
  ASSERT_EQ(made.value("value").toDouble(), 5) << Describe(made);

  // Five minutes on: past midnight.
  program.Ask(QStringLiteral("clock ") + QDateTime(day.addDays(1), QTime(0, 1)).toString(Qt::ISODate));
  const QString next = day.addDays(1).toString(Qt::ISODate);
  const QString nextCell = QStringLiteral("cell fact:") + next + QStringLiteral(" Зарплата");
  const QPoint nextAt = RectOf(CellInView(program, w.Screen, nextCell).value("rect")).center();
  struct TsxWay
  {
    const char* Name;
    QStringList Keys;
    QStringList Titles;
  };
  const QString incomes = QStringLiteral("Доходы"), expenses = QStringLiteral("Расходы");
  const TsxWay ways[] = {
    {"a digit in the cell", {QStringLiteral("type"), QStringLiteral("7")}, {incomes}},
    {"Insert", {QStringLiteral("key"), QStringLiteral("Insert")}, {incomes}},
    {"F8", {QStringLiteral("key"), QStringLiteral("F8")}, {expenses, incomes}},
  };
  for (const TsxWay& way : ways) {
    SCOPED_TRACE(way.Name);
    ASSERT_TRUE(w.Screen.ClickAt(nextAt));
    ASSERT_TRUE(w.Screen.XDo(way.Keys));
    // F8 opens an expense, or an income where the focused cell takes one.
    const TsxReply opened = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return !R.value(QStringLiteral("dialog.date")).isEmpty();
    });
    ASSERT_TRUE(way.Titles.contains(opened.value("modal"))) << Describe(opened);
    EXPECT_EQ(opened.value("dialog.date"), next) << Describe(opened);
    ASSERT_TRUE(CancelDialog(program, w.Screen));
  }
}

// With the year shown, 28.12 of the year before typed into the expense dialog showed 01.01 of
// the year shown and was stored there; the year's first digits did not show as typed. The box
// shows each digit and keeps the date, OK says why it is refused, and the year mended is taken.
TEST(DatesWalk, ADateOfAnotherYearTypedIntoTheExpenseDialogIsKeptAndRefused)
{
  TsxStarted w(QStringLiteral("otheryear"));
  ASSERT_TRUE(w.Start());
  TsxProgram& program = *w.Program;
  ASSERT_TRUE(BringPage(program, w.Screen, QStringLiteral("money")));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply dialog = WaitModal(program, QStringLiteral("Расходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  const QDate opened = QDate::fromString(dialog.value(QStringLiteral("dialog.date")), Qt::ISODate);
  ASSERT_TRUE(opened.isValid()) << Describe(dialog);
  const QString format = dialog.value(QStringLiteral("dialog.date.format"));
  ASSERT_TRUE(format.contains(QStringLiteral("yyyy"))) << format.toStdString();
  const QDate wanted(opened.year() - 1, 12, 28);

  // The year part of the box, by a click at its right end; its digits one by one.
  const QRect box = RectOf(dialog.value(QStringLiteral("dialog.date.rect")));
  ASSERT_FALSE(box.isEmpty()) << Describe(dialog);
  ASSERT_TRUE(w.Screen.ClickAt(QPoint(box.left() + 6, box.center().y())));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("Home")}));
  // Day, month and year in this order (as the locales of the walks write a date).
  const qsizetype d = format.indexOf(QLatin1Char('d')), m = format.indexOf(QLatin1Char('M')),
                  y = format.indexOf(QLatin1Char('y'));
  ASSERT_TRUE(d < m && m < y) << format.toStdString();
  const QString year = QString::number(wanted.year());
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("28.12.")}));
  for (int digits = 1; digits <= 3; ++digits) {
    ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), year.mid(digits - 1, 1)}));
    const QString shown = year.left(digits);
    const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("dialog.date.text")).endsWith(shown);
    }, 5000);
    EXPECT_TRUE(typed.value("dialog.date.text").endsWith(shown))
      << "after " << shown.toStdString() << " the box reads " << typed.value("dialog.date.text").toStdString();
  }
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), year.right(1)}));
  const TsxReply whole = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.date")) == wanted.toString(Qt::ISODate);
  });
  ASSERT_EQ(whole.value("dialog.date"), wanted.toString(Qt::ISODate)) << Describe(whole);

  // OK: refused with the reason; the box keeps the date.
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply message = WaitMessage(program);
  ASSERT_FALSE(message.isEmpty()) << "OK said nothing";
  const QString text = message.value(QStringLiteral("modal.text"));
  EXPECT_TRUE(text.contains(wanted.toString(QStringLiteral("dd.MM.yyyy"))) && text.contains(QStringLiteral("вне")))
    << text.toStdString();
  ASSERT_TRUE(PressButton(w.Screen, message));
  const TsxReply kept = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Расходы");
  });
  ASSERT_EQ(kept.value("modal"), QStringLiteral("Расходы")) << Describe(kept);
  EXPECT_EQ(kept.value("dialog.date"), wanted.toString(Qt::ISODate)) << Describe(kept);

  // The year mended (End goes to the year part): the operation is taken on 28.12 of the year
  // shown.
  ASSERT_TRUE(w.Screen.ClickAt(QPoint(box.right() - 30, box.center().y())));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("End")}));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                            QString::number(opened.year())}));
  const QDate mended(opened.year(), 12, 28);
  const TsxReply fixed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.date")) == mended.toString(Qt::ISODate);
  });
  ASSERT_EQ(fixed.value("dialog.date"), mended.toString(Qt::ISODate)) << Describe(fixed);
  const QRect amount = RectOf(fixed.value(QStringLiteral("dialog.value.rect")));
  ASSERT_FALSE(amount.isEmpty()) << Describe(fixed);
  ASSERT_TRUE(w.Screen.ClickAt(amount.center()));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("250")}));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  EXPECT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
}

namespace {

// The saved file holds a fact (not a plan) of ASum, of either sign.
bool StoredFactOf(const QString& AFile, double ASum)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return false;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation"))
    if (std::abs(std::abs(operation.node().attribute("Fact").as_double()) - ASum) < 0.005 &&
        !operation.node().attribute("IsPlan").as_bool())
      return true;
  return false;
}

} // namespace

// A new file in the advanced accounting showed no "Паевые фонды": the start-up clean-up ran
// while the simple accounting hid the group and hid it for good. The new file's funds show, the
// funds of a company are added from the program's own list by the group's menu, and units of one
// are bought as a fact from the menu of its row.
TEST(DatesWalk, AFundOfANewFileIsBoughtAsAFact)
{
  TsxScreen screen(QStringLiteral("fund"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  PlaceWindow(screen, started);
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("settings")));
  const QRect link = RectOf(program.Ask(QStringLiteral("label Расширенный учет")).value(QStringLiteral("rect.0")));
  ASSERT_FALSE(link.isEmpty()) << "no link \"Расширенный учет\" on the settings page";
  ASSERT_TRUE(screen.ClickAt(link.center()));
  AnswerMessages(program, screen, {QStringLiteral("OK")});
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio")));

  const int group = RowTitled(program, QStringLiteral("portfolio"), QStringLiteral("Паевые фонды"));
  ASSERT_GE(group, 0);
  const int known = RowTitled(program, QStringLiteral("portfolio"), QStringLiteral("Сбербанк - Добрыня Никитич"));
  ASSERT_GE(known, 0) << "no fund of the new file in the portfolio";
  const TsxReply rows = program.Ask(QStringLiteral("rows portfolio"));
  ASSERT_EQ(rows.value(QStringLiteral("shown.%1").arg(group)), "1") << "the funds' group does not show";
  ASSERT_EQ(rows.value(QStringLiteral("shown.%1").arg(known)), "1") << "the new file's fund does not show";

  // The funds of a company from the program's own list, by the group's menu.
  ASSERT_TRUE(PortfolioRowInView(program, screen, group)) << "the funds' group does not show";
  ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("portfolio"), group));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Добавить ПИФы компании...")));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Россия")));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Банк Москвы")));
  const QString fund = QStringLiteral("Банк Москвы - Серебряный бор");
  int row = -1;
  QElapsedTimer added;
  added.start();
  while ((row = RowTitled(program, QStringLiteral("portfolio"), fund)) < 0 && added.elapsed() < 5000)
    QThread::msleep(100);
  ASSERT_GE(row, 0) << "no fund " << fund.toStdString() << " added to the portfolio";
  ASSERT_TRUE(PortfolioRowInView(program, screen, row)) << "the fund's row does not show";

  const int column = PortfolioColumn(program, QStringLiteral("BringIn"));
  ASSERT_GE(column, 0) << "the portfolio shows no column BringIn";
  const QRect cell =
    RectOf(program.Ask(QStringLiteral("at portfolio %1 %2").arg(row).arg(column)).value(QStringLiteral("rect")));
  ASSERT_FALSE(cell.isEmpty());
  ASSERT_TRUE(screen.ClickAt(cell.center()));
  ASSERT_TRUE(screen.ClickAt(cell.center(), 3));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Покупка паев")));
  const TsxReply dialog = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Покупка паев ПИФ");
  });
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Покупка паев ПИФ")) << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.category"), fund) << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.plan"), "0") << "the purchase opens as a plan: " << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.plan.enabled"), "1") << Describe(dialog);
  const QRect amount = RectOf(dialog.value(QStringLiteral("dialog.value.rect")));
  ASSERT_FALSE(amount.isEmpty()) << Describe(dialog);
  ASSERT_TRUE(screen.ClickAt(amount.center()));
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1000")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QStringLiteral("1000.00");
  }, 5000);
  ASSERT_EQ(typed.value("dialog.value"), "1000.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QElapsedTimer clock;
  clock.start();
  while (!StoredFactOf(data, 1000) && clock.elapsed() < 10000)
    QThread::msleep(200);
  EXPECT_TRUE(StoredFactOf(data, 1000)) << "the saved file holds no fact of 1000";
}
