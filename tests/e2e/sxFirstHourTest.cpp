// A user's first hour in the real program, as a list of named steps over one X server, one
// sandboxed home and the program started by the first step: each step is a function that
// drives the window by real keys and mouse (xdotool) and reads it through the test probe; the
// walk stops at the first step that fails and names it. The last steps save, close, start the
// program again and compare the main table's figures with those the independent model folds
// from the saved file.

#include "sxWalkSupport.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace sxWalk;

const QString cVegetables = QStringLiteral("Овощи, зелень");

QString Today()
{
  return QDate::currentDate().toString(Qt::ISODate);
}

// What the steps share: the screen, the running program and what earlier steps left.
class TsxFirstHour
{
public:
  TsxFirstHour() : Screen(QStringLiteral("first-hour")) {}

  TsxScreen Screen;
  std::unique_ptr<TsxProgram> Program;

  QString DataFile() const { return QDir(Screen.DataFolder()).filePath(QStringLiteral("iCurrentUserData.idt")); }

  // Starts the program and waits until the start-up is over.
  TsxReply Start()
  {
    Program = std::make_unique<TsxProgram>(Screen);
    const TsxReply state = Program->WaitStarted();
    if (state.value(QStringLiteral("starting")) == QStringLiteral("0"))
      PlaceWindow(Screen, state);
    return state;
  }

  // The program's log.
  QString Log() const
  {
    QFile file(QDir(Screen.DataFolder()).filePath(QStringLiteral("AppLog.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // The window's caption, as the window manager reads it.
  QString Caption()
  {
    QByteArray name;
    const QString window = Program->Ask(QStringLiteral("state")).value(QStringLiteral("window"));
    sxTabsHarness::RunTool(sxTabsHarness::Tool(QStringLiteral("xdotool")), {QStringLiteral("getwindowname"), window},
                           Screen.Environment(), 10000, &name);
    return QString::fromUtf8(name).trimmed();
  }

  // Closes the window, answering a question about unsaved changes with AAnswer (with none: no
  // question may come); the program ends.
  void CloseAnswering(const QString& AAnswer)
  {
    ASSERT_TRUE(CloseWindow(Screen, *Program));
    QElapsedTimer clock;
    clock.start();
    while (Program->Running() && clock.elapsed() < 30000) {
      const TsxReply state = Program->Ask(QStringLiteral("state"));
      const QRect button = AAnswer.isEmpty() ? QRect() : RectOf(state.value(QStringLiteral("button.") + AAnswer));
      if (!button.isEmpty())
        Screen.ClickAt(button.center());
      else
        ASSERT_TRUE(state.value(QStringLiteral("modal.text")).isEmpty())
          << "an unexpected message on closing: " << Describe(state);
      Program->WaitExit(300);
    }
    ASSERT_FALSE(Program->Running()) << "the program did not end";
  }

  // Opens the tab of a row of the grid AGrid from its menu ("Показать на отдельной закладке"),
  // checks its class and closes it with Ctrl+W.
  void OpenAndCloseTab(const QString& AGrid, int ARow, const QString& ATabClass)
  {
    ASSERT_GE(ARow, 0) << "no such row in " << AGrid.toStdString();
    ASSERT_TRUE(RightClickRow(*Program, Screen, AGrid, ARow));
    ASSERT_TRUE(ChooseMenuItem(*Program, Screen, QStringLiteral("Показать на отдельной закладке")));
    const TsxReply tab = Program->WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == ATabClass;
    });
    ASSERT_EQ(tab.value("tab"), ATabClass) << Describe(tab);
    Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+w")});
    const TsxReply closed = Program->WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) != ATabClass;
    });
    EXPECT_NE(closed.value("tab"), ATabClass) << "Ctrl+W left the tab open: " << Describe(closed);
    EXPECT_TRUE(Program->Ask(QStringLiteral("state")).value(QStringLiteral("modal")).isEmpty());
  }

  // The main table's figures of this year equal those the model folds from the data file.
  void ExpectTheFilesFigures()
  {
    ASSERT_GT(StoredOperationCount(DataFile()), 0u) << "the data file holds no operation";
    QStringList differences;
    Program->WaitFor(QStringLiteral("state"), [&](const TsxReply&) {
      differences = FiguresDifferFromTheFile(*Program, DataFile(), QDate::currentDate().year());
      return differences.isEmpty();
    });
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 12).join(QStringLiteral("; ")).toStdString();
  }

  // What the steps leave for later ones: the operations the closed program left in the file.
  QStringList SavedOperations;
  // What the steps have put into today's month of "Овощи, зелень".
  double Vegetables = 0;
  // The tag the operation dialog made and the sum of the expense that carries it.
  QString Tag;
  double TaggedSum = 0;
  // The year and month of the plan of "Овощи, зелень" copied to the year's later months (none
  // when the year's last month holds it).
  std::pair<int, int> PlanCopies{0, 0};
  // The car an expense was spent on (its ID as the portfolio names it) and that expense's sum.
  QString Car;
  double CarExpense = 0;
};

struct TsxStep
{
  const char* Name;
  std::function<void(TsxFirstHour&)> Run;
};

// --- the steps ------------------------------------------------------------------------------

void FirstStartOnTheSettingsPage(TsxFirstHour& W)
{
  ASSERT_FALSE(W.Screen.Display().isEmpty()) << "no X server: the test needs Xvfb";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty()) << "the test needs xdotool";
  ASSERT_FALSE(QFileInfo::exists(W.DataFile()));
  const TsxReply state = W.Start();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  EXPECT_TRUE(state.value("modal").isEmpty()) << Describe(state);
  EXPECT_EQ(state.value("page"), "settings") << "a new file opens on the settings page: " << Describe(state);
  EXPECT_TRUE(QFileInfo::exists(W.DataFile()));
}

// Where the label reading AText shows (the first from the top); empty when none shows.
QRect LabelRect(TsxFirstHour& W, const QString& AText)
{
  return RectOf(W.Program->Ask(QStringLiteral("label ") + AText).value(QStringLiteral("rect.0")));
}

// Picks the row of the select-item list whose painted text starts with ACode: a click on it,
// then Enter. Every row must show its item's name.
bool PickByName(TsxFirstHour& W, const QString& ACode)
{
  const TsxReply painted = W.Program->WaitFor(
    QStringLiteral("painted select"),
    [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.value(QStringLiteral("cells")).toInt() > 0 &&
             R.value(QStringLiteral("stale")) == QStringLiteral("0");
    },
    5000);
  int row = -1;
  for (auto it = painted.begin(); it != painted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")))
      continue;
    // A row that shows nothing, or a bare "0", cannot be found by its name.
    EXPECT_FALSE(it.value().trimmed().isEmpty() || it.value().trimmed() == QStringLiteral("0"))
      << "a row of the list shows \"" << it.value().toStdString() << "\"";
    if (it.value().startsWith(ACode + QLatin1Char(' ')))
      row = it.key().section(QLatin1Char('.'), 1, 1).toInt();
  }
  if (row < 0) {
    ADD_FAILURE() << "the list shows no " << ACode.toStdString() << ": " << Describe(painted);
    return false;
  }
  const QRect rect = RectOf(W.Program->Ask(QStringLiteral("at select %1 0").arg(row)).value(QStringLiteral("rect")));
  if (rect.isEmpty()) {
    ADD_FAILURE() << "the row of " << ACode.toStdString() << " is not on the screen";
    return false;
  }
  W.Screen.ClickAt(rect.center());
  QThread::msleep(200);
  return W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
}

// The main currency chosen through the settings page's " изменить " link beside it: the list
// of currencies opens on the current one, AKey moves to another (or the row showing AByName is
// clicked), Enter chooses it and what the program asks is confirmed. The code the log names
// as set. Every window on the way speaks Russian.
QString ChangeMainCurrency(TsxFirstHour& W, const QString& ACurrent, const QString& AKey,
                           const QString& AByName = QString())
{
  const QRect current = LabelRect(W, ACurrent);
  if (current.isEmpty()) {
    ADD_FAILURE() << "the main currency " << ACurrent.toStdString() << " is not on the settings page";
    return {};
  }
  const TsxReply links = W.Program->Ask(QStringLiteral("label изменить"));
  QRect change;
  for (int i = 0; i < links.value(QStringLiteral("labels")).toInt(); ++i)
    if (const QRect link = RectOf(links.value(QStringLiteral("rect.%1").arg(i)));
        std::abs(link.center().y() - current.center().y()) < std::max(12, current.height()))
      change = link;
  if (change.isEmpty()) {
    ADD_FAILURE() << "no link \"изменить\" beside the currency: " << Describe(links);
    return {};
  }
  const qsizetype logFrom = W.Log().size();
  W.Screen.ClickAt(change.center());
  const TsxReply dialog = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return !R.value(QStringLiteral("modal")).isEmpty() && R.value(QStringLiteral("modal.text")).isEmpty();
  }, 5000);
  if (dialog.value(QStringLiteral("modal")).isEmpty()) {
    ADD_FAILURE() << "the list of currencies did not open: " << Describe(dialog);
    return {};
  }
  EXPECT_EQ(EnglishCaptions(*W.Program), QStringList()) << "the list of currencies";
  if (!AByName.isEmpty()) {
    if (!PickByName(W, AByName))
      return {};
  } else {
    W.Screen.XDo({QStringLiteral("key"), AKey});
    QThread::msleep(200);
    W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
  }
  // The questions that follow (the rate of the conversion among them) are looked at as they
  // come, before each is answered.
  if (!AByName.isEmpty()) {
    const TsxReply first = WaitMessage(*W.Program, 3000);
    if (!first.isEmpty()) {
      EXPECT_EQ(EnglishCaptions(*W.Program), QStringList()) << first.value("modal.text").toStdString();
    }
  }
  const QStringList asked = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("OK"), QStringLiteral("Да")});
  std::fprintf(stderr, "changing the main currency: %s\n", qPrintable(asked.join(QStringLiteral(" | "))));
  QString code;
  QElapsedTimer clock;
  clock.start();
  while (code.isEmpty() && clock.elapsed() < 10000) {
    const QString log = W.Log().mid(logFrom);
    if (const qsizetype at = log.indexOf(QStringLiteral("Set MainCurrency ")); at >= 0)
      code = log.mid(at + 17, 3);
    else
      QThread::msleep(100);
  }
  if (code.isEmpty())
    ADD_FAILURE() << "no main currency was set: " << W.Log().mid(logFrom).toStdString();
  return code;
}

void TheMainCurrencyChangedAndChangedBack(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("settings")));
  const QString chosen = ChangeMainCurrency(W, QStringLiteral("RUB"), QStringLiteral("Down"));
  ASSERT_FALSE(chosen.isEmpty());
  EXPECT_NE(chosen, QStringLiteral("RUB"));
  const TsxReply shown = W.Program->WaitFor(QStringLiteral("label ") + chosen, [](const TsxReply& R) {
    return R.value(QStringLiteral("labels")).toInt() > 0;
  }, 5000);
  ASSERT_GT(shown.value("labels").toInt(), 0) << "the settings page does not show " << chosen.toStdString();
  EXPECT_EQ(ChangeMainCurrency(W, chosen, QStringLiteral("Up")), QStringLiteral("RUB"));
  const TsxReply back = W.Program->WaitFor(QStringLiteral("label RUB"), [](const TsxReply& R) {
    return R.value(QStringLiteral("labels")).toInt() > 0;
  }, 5000);
  EXPECT_GT(back.value("labels").toInt(), 0) << "the settings page does not show RUB again";
}

// The list of currencies shows each one's code and name: the user finds the dollar by its
// name, and the rouble again the same way.
void TheMainCurrencyChosenByItsNameInTheList(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("settings")));
  EXPECT_EQ(ChangeMainCurrency(W, QStringLiteral("RUB"), QString(), QStringLiteral("USD")), QStringLiteral("USD"));
  const TsxReply shown = W.Program->WaitFor(
    QStringLiteral("label USD"), [](const TsxReply& R) { return R.value(QStringLiteral("labels")).toInt() > 0; }, 5000);
  ASSERT_GT(shown.value("labels").toInt(), 0) << "the settings page does not show USD";
  EXPECT_EQ(ChangeMainCurrency(W, QStringLiteral("USD"), QString(), QStringLiteral("RUB")), QStringLiteral("RUB"));
  const TsxReply back = W.Program->WaitFor(
    QStringLiteral("label RUB"), [](const TsxReply& R) { return R.value(QStringLiteral("labels")).toInt() > 0; }, 5000);
  EXPECT_GT(back.value("labels").toInt(), 0) << "the settings page does not show RUB again";
}

void AnExpenseTypedIntoTodaysMonth(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const QString request = QStringLiteral("cell fact:") + Today() + QLatin1Char(' ') + cVegetables;
  const TsxReply cell = CellInView(*W.Program, W.Screen, request);
  ASSERT_EQ(cell.value("visible"), "1") << "the cell is not on the screen: " << Describe(cell);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(cell.value("rect")).center()));
  QThread::msleep(200);
  // The first digit opens the expense dialog; the next ones wait for it.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("1")}));
  const TsxReply opened = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("1.00");
  });
  ASSERT_EQ(opened.value("dialog.value"), "1.00") << "the expense dialog did not open: " << Describe(opened);
  EXPECT_EQ(opened.value("modal"), QStringLiteral("Расходы")) << Describe(opened);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("50")}));
  const TsxReply typed = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply after =
    W.Program->WaitFor(request, [](const TsxReply& R) { return R.value(QStringLiteral("value")).toDouble() == 150.0; });
  EXPECT_EQ(after.value("value").toDouble(), 150.0) << Describe(after);
  W.Vegetables = after.value("value").toDouble();
  EXPECT_TRUE(W.Program->Ask(QStringLiteral("state")).value(QStringLiteral("modal")).isEmpty());
}

// A figure of today's month in the main table (0 when the cell shows none).
double TodaysFigure(TsxFirstHour& W, const QString& ARow, const QString& AColumn = QStringLiteral("fact"))
{
  return W.Program->Ask(QStringLiteral("cell ") + AColumn + QLatin1Char(':') + Today() + QLatin1Char(' ') + ARow)
    .value(QStringLiteral("value"))
    .toDouble();
}

// The dialog a key opens, its title ATitle; the state that shows it.
TsxReply DialogByKey(TsxFirstHour& W, const QString& AKey, const QString& ATitle)
{
  W.Screen.XDo({QStringLiteral("key"), AKey});
  return W.Program->WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == ATitle;
  });
}

// AKeys typed into the operation dialog that shows, its amount then AAmount (AKeys when none
// is given), then Enter: the dialog closes.
void TypeAmountAndEnter(TsxFirstHour& W, const QString& AKeys, const QString& AAmount = QString())
{
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), AKeys}));
  const QString expected = QString::number((AAmount.isEmpty() ? AKeys : AAmount).toDouble(), 'f', 2);
  const TsxReply typed = W.Program->WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == expected;
  });
  ASSERT_EQ(typed.value("dialog.value"), expected) << Describe(typed);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << "Enter left the dialog open: " << Describe(closed);
}

// Waits until the figure of today's month of ARow is AExpected; whether it came.
bool TodaysFigureBecomes(TsxFirstHour& W, const QString& ARow, double AExpected)
{
  const TsxReply cell = W.Program->WaitFor(
    QStringLiteral("cell fact:") + Today() + QLatin1Char(' ') + ARow,
    [&](const TsxReply& R) { return std::abs(R.value(QStringLiteral("value")).toDouble() - AExpected) < 0.005; });
  return std::abs(cell.value(QStringLiteral("value")).toDouble() - AExpected) < 0.005;
}

void AnExpenseByF8(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const TsxReply cell = W.Program->Ask(QStringLiteral("cell fact:") + Today() + QLatin1Char(' ') + cVegetables);
  ASSERT_EQ(cell.value("found"), "1") << Describe(cell);
  const QString group = cell.value("parent");
  const double before = cell.value("value").toDouble(), groupBefore = TodaysFigure(W, group),
               expensesBefore = TodaysFigure(W, QStringLiteral("#expenses")),
               saldoBefore = TodaysFigure(W, QStringLiteral("#saldo"));
  const TsxReply dialog = DialogByKey(W, QStringLiteral("F8"), QStringLiteral("Расходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  EXPECT_TRUE(dialog.value("dialog.category").contains(cVegetables)) << Describe(dialog);
  TypeAmountAndEnter(W, QStringLiteral("150"));
  if (::testing::Test::HasFatalFailure())
    return;
  EXPECT_TRUE(TodaysFigureBecomes(W, cVegetables, before + 150));
  W.Vegetables = TodaysFigure(W, cVegetables);
  EXPECT_DOUBLE_EQ(TodaysFigure(W, group), groupBefore + 150);
  EXPECT_DOUBLE_EQ(TodaysFigure(W, QStringLiteral("#expenses")), expensesBefore + 150);
  EXPECT_DOUBLE_EQ(TodaysFigure(W, QStringLiteral("#saldo")), saldoBefore - 150);
}

void AnIncomeByF7(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const double incomesBefore = TodaysFigure(W, QStringLiteral("#incomes")),
               saldoBefore = TodaysFigure(W, QStringLiteral("#saldo"));
  const TsxReply dialog = DialogByKey(W, QStringLiteral("F7"), QStringLiteral("Доходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Доходы")) << Describe(dialog);
  EXPECT_FALSE(dialog.value("dialog.category").isEmpty()) << Describe(dialog);
  TypeAmountAndEnter(W, QStringLiteral("5000"));
  if (::testing::Test::HasFatalFailure())
    return;
  EXPECT_TRUE(TodaysFigureBecomes(W, QStringLiteral("#incomes"), incomesBefore + 5000));
  EXPECT_DOUBLE_EQ(TodaysFigure(W, QStringLiteral("#saldo")), saldoBefore + 5000);
}

void AChequeOfThreeRowsByShiftF8(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const double expensesBefore = TodaysFigure(W, QStringLiteral("#expenses")),
               saldoBefore = TodaysFigure(W, QStringLiteral("#saldo"));
  // The cheque editor keeps its own caption.
  const QString title = QStringLiteral("Расходы одним чеком");
  const TsxReply dialog = DialogByKey(W, QStringLiteral("shift+F8"), title);
  ASSERT_EQ(dialog.value("modal"), title) << Describe(dialog);
  // A new cheque offers three rows of categories, the first one's description focused: Tab
  // goes to its sum, Down to the next row's sum, Enter takes a sum; Ctrl+Enter is the OK.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Tab")}));
  for (const char* sum : {"1200", "20", "3"}) {
    QThread::msleep(150);
    ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QString::fromLatin1(sum)}));
    ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Return"), QStringLiteral("Down")}));
  }
  // The sums show whole, 1 200 with its thousands separator (the locale's) once the focus has
  // left it, and the descriptions as wide as the categories beside them.
  const TsxReply rows = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    QString sum = R.value(QStringLiteral("cheque.0.sum"));
    return sum.size() == 5 && sum.remove(QRegularExpression(QStringLiteral("\\D"))) == QLatin1String("1200");
  });
  ASSERT_EQ(rows.value("cheque.0.sum").size(), 5) << Describe(rows);
  for (int row = 0; row < 3; ++row) {
    const QString key = QStringLiteral("cheque.%1.").arg(row);
    EXPECT_GE(rows.value(key + QStringLiteral("sum.room")).toInt(),
              rows.value(key + QStringLiteral("sum.textwidth")).toInt())
      << "row " << row << ": " << Describe(rows);
    if (rows.contains(key + QStringLiteral("comment.width"))) {
      EXPECT_GE(rows.value(key + QStringLiteral("comment.width")).toInt() + 1,
                rows.value(key + QStringLiteral("category.width")).toInt())
        << "row " << row << ": " << Describe(rows);
    }
  }
  QThread::msleep(200);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Return")}));
  const TsxReply closed =
    W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << "the cheque stayed open: " << Describe(closed);
  EXPECT_TRUE(TodaysFigureBecomes(W, QStringLiteral("#expenses"), expensesBefore + 1223))
    << "the expenses: " << TodaysFigure(W, QStringLiteral("#expenses")) << ", before " << expensesBefore;
  EXPECT_DOUBLE_EQ(TodaysFigure(W, QStringLiteral("#saldo")), saldoBefore - 1223);
  W.Vegetables = TodaysFigure(W, cVegetables);
}

// The year AYear chosen from the list the year link drops down; unsaved data are saved when the
// program asks.
void ChooseYear(TsxFirstHour& W, int AYear)
{
  const QString year = QString::number(AYear);
  const QString current = W.Program->Ask(QStringLiteral("year")).value(QStringLiteral("combo"));
  const QRect link = LabelRect(W, current);
  ASSERT_FALSE(link.isEmpty()) << "no year link " << current.toStdString();
  ASSERT_TRUE(W.Screen.ClickAt(link.center()));
  const TsxReply list = W.Program->WaitFor(QStringLiteral("list"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("lists")).toInt() > 0;
  }, 5000);
  QRect item;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value().trimmed() == year)
      item = RectOf(list.value(QStringLiteral("rect.") + it.key().mid(5)));
  ASSERT_FALSE(item.isEmpty()) << "the year link offers no " << AYear << ": " << Describe(list);
  ASSERT_TRUE(W.Screen.ClickAt(item.center()));
  AnswerMessages(*W.Program, W.Screen, {QStringLiteral("Да")}, 1500);
  const TsxReply shown = W.Program->WaitFor(QStringLiteral("year"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("combo")) == year && R.value(QStringLiteral("caption")).endsWith(QLatin1Char(' ') + year);
  });
  ASSERT_EQ(shown.value("combo"), year) << Describe(shown);
}

void APlanForNextMonth(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const QDate today = QDate::currentDate();
  const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
  // In December the next month lies in the next year: that year is chosen first.
  if (next.year() != today.year())
    ChooseYear(W, next.year());
  if (::testing::Test::HasFatalFailure())
    return;
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+p")}));
  const QString request = QStringLiteral("cell plan:") + next.toString(Qt::ISODate) + QLatin1Char(' ') + cVegetables;
  const TsxReply plans = W.Program->WaitFor(request, [](const TsxReply& R) {
    return R.value(QStringLiteral("found")) == QStringLiteral("1") && !RectOf(R.value(QStringLiteral("rect"))).isEmpty();
  });
  ASSERT_FALSE(RectOf(plans.value("rect")).isEmpty()) << "Ctrl+Shift+P showed no plan column: " << Describe(plans);
  const TsxReply cell = CellInView(*W.Program, W.Screen, request);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(cell.value("rect")).center()));
  QThread::msleep(200);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("7")}));
  const TsxReply opened = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("7.00");
  });
  ASSERT_EQ(opened.value("dialog.value"), "7.00") << "no dialog on the plan cell: " << Describe(opened);
  EXPECT_EQ(opened.value("dialog.plan"), "1") << "the operation is no plan: " << Describe(opened);
  // The first digit opened the dialog; the rest of the amount and Enter.
  TypeAmountAndEnter(W, QStringLiteral("00"), QStringLiteral("700"));
  if (::testing::Test::HasFatalFailure())
    return;
  const TsxReply planned = W.Program->WaitFor(request, [](const TsxReply& R) {
    return R.value(QStringLiteral("value")).toDouble() == 700.0;
  });
  EXPECT_EQ(planned.value("value").toDouble(), 700.0) << Describe(planned);
  EXPECT_EQ(W.Program->Ask(QStringLiteral("cell fact:") + next.toString(Qt::ISODate) + QLatin1Char(' ') + cVegetables)
              .value(QStringLiteral("value"))
              .toDouble(),
            0.0);
  // "Копировать планы в..." of the plan's menu, "До конца года": once the question is answered,
  // every later month of the year paints the plan too (in November there is no later month).
  if (next.month() < 12) {
    const TsxReply shown = CellInView(*W.Program, W.Screen, request);
    ASSERT_EQ(shown.value("visible"), "1") << Describe(shown);
    ASSERT_TRUE(W.Screen.ClickAt(RectOf(shown.value("rect")).center(), 3));
    ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Копировать планы в...")));
    ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("До конца года")));
    const QStringList asked = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("OK")});
    EXPECT_TRUE(asked.size() == 1 && asked.first().contains(QStringLiteral("до конца года")))
      << asked.join(QStringLiteral(" | ")).toStdString();
    for (int month = next.month() + 1; month <= 12; ++month) {
      const QString later = QStringLiteral("cell plan:") + QDate(next.year(), month, 1).toString(Qt::ISODate) +
                            QLatin1Char(' ') + cVegetables;
      const TsxReply copied = W.Program->WaitFor(
        later, [](const TsxReply& R) { return R.value(QStringLiteral("value")).toDouble() == 700.0; });
      EXPECT_EQ(copied.value("value").toDouble(), 700.0) << "month " << month << ": " << Describe(copied);
    }
    // The month after the plan's, on the screen beside it, paints the copy.
    const TsxReply painted = CellInView(*W.Program, W.Screen,
                                        QStringLiteral("cell plan:") + next.addMonths(1).toString(Qt::ISODate) +
                                          QLatin1Char(' ') + cVegetables);
    EXPECT_EQ(painted.value("painted"), QStringLiteral("700")) << Describe(painted);
    EXPECT_EQ(W.Program->Ask(QStringLiteral("cell yearplan ") + cVegetables).value(QStringLiteral("value")).toDouble(),
              700.0 * (13 - next.month()));
    W.PlanCopies = {next.year(), next.month()};
  }
  // The plans hidden again, and back to this year.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+p")}));
  QThread::msleep(300);
  if (next.year() != today.year())
    ChooseYear(W, today.year());
}

// Where the button (or link) reading AText shows in the window on top; empty when none does.
QRect ButtonRect(TsxFirstHour& W, const QString& AText)
{
  const TsxReply buttons = W.Program->WaitFor(QStringLiteral("button ") + AText, [](const TsxReply& R) {
    return R.value(QStringLiteral("buttons")).toInt() > 0;
  }, 5000);
  return RectOf(buttons.value(QStringLiteral("rect.0")));
}

void ATagMadeInTheDialogAndGivenToAnExpense(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const double expenses = W.Program->Ask(QStringLiteral("cell year #expenses")).value(QStringLiteral("value")).toDouble();
  const TsxReply dialog = DialogByKey(W, QStringLiteral("F8"), QStringLiteral("Расходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  ASSERT_NE(dialog.value("dialog.plan"), "1") << "F8 opened a plan: " << Describe(dialog);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("75")}));
  const TsxReply typed = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("75.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "75.00") << Describe(typed);
  // Alt+4 shows the tags; " Добавить метку " offers the groups of tags a new file has, and
  // "Создать новую метку" under them asks for a new one's name.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("alt+4")}));
  const QRect add = ButtonRect(W, QStringLiteral("Добавить метку"));
  ASSERT_FALSE(add.isEmpty()) << "Alt+4 showed no link \"Добавить метку\"";
  ASSERT_TRUE(W.Screen.ClickAt(add.center()));
  const QRect create = ButtonRect(W, QStringLiteral("Создать новую метку"));
  ASSERT_FALSE(create.isEmpty()) << "the tags on offer show no \"Создать новую метку\"";
  ASSERT_TRUE(W.Screen.ClickAt(create.center()));
  const TsxReply query = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Добавить метку");
  });
  ASSERT_EQ(query.value("modal"), QStringLiteral("Добавить метку")) << "no question for the tag's name: " << Describe(query);
  // The box is wide enough for its whole title beside the buttons of the window's frame.
  const QRect box = W.Screen.VisibleWindow(QStringLiteral("Добавить метку"));
  const int titleWidth = query.value(QStringLiteral("modal.titlewidth")).toInt();
  EXPECT_GT(titleWidth, 0) << Describe(query);
  EXPECT_GE(box.width(), titleWidth + 100) << "the question for the tag's name is " << box.width() << " wide";
  EXPECT_EQ(EnglishCaptions(*W.Program), QStringList()) << "the question for the tag's name";
  W.Tag = QStringLiteral("walktag");
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), W.Tag}));
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply back = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Расходы");
  });
  ASSERT_EQ(back.value("modal"), QStringLiteral("Расходы")) << Describe(back);
  EXPECT_EQ(back.value("dialog.value"), "75.00") << Describe(back);
  const QRect ok = ButtonRect(W, QStringLiteral("Ok"));
  ASSERT_FALSE(ok.isEmpty()) << "the dialog shows no \"Ok\"";
  // The first click may only close the tags on offer.
  TsxReply closed;
  for (int click = 0; click < 3 && (click == 0 || !closed.value(QStringLiteral("modal")).isEmpty()); ++click) {
    ASSERT_TRUE(W.Screen.ClickAt(ok.center()));
    closed = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("modal")).isEmpty();
    }, 3000);
  }
  ASSERT_TRUE(closed.value("modal").isEmpty()) << "Ok left the dialog open: " << Describe(closed);
  const TsxReply after = W.Program->WaitFor(QStringLiteral("cell year #expenses"), [&](const TsxReply& R) {
    return std::abs(R.value(QStringLiteral("value")).toDouble() - expenses - 75) < 0.005;
  });
  EXPECT_DOUBLE_EQ(after.value("value").toDouble(), expenses + 75) << Describe(after);
  W.TaggedSum = 75;
  W.Vegetables = TodaysFigure(W, cVegetables);
}

// The figures the portfolio paints, by the row's title and the column's code.
QMap<QString, double> PortfolioFigures(TsxFirstHour& W)
{
  const TsxReply painted = W.Program->WaitFor(QStringLiteral("painted portfolio"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.value(QStringLiteral("stale")) == QStringLiteral("0");
  });
  QMap<QString, double> figures;
  for (auto it = painted.begin(); it != painted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")))
      continue;
    const QString row = it.key().section(QLatin1Char('.'), 1, 1), column = it.key().section(QLatin1Char('.'), 2, 2);
    QString text = it.value();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
      figures.insert(painted.value(QStringLiteral("row.") + row) + QLatin1Char(' ') +
                       painted.value(QStringLiteral("col.") + column),
                     value);
  }
  return figures;
}

void ATransferBetweenTwoAccounts(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  // The cash account's menu (not the group's of the same title): "Перевод".
  const int account = LeafRowTitled(*W.Program, QStringLiteral("portfolio"), QStringLiteral("Наличные"));
  ASSERT_GE(account, 0) << "no cash account on the portfolio";
  // The portfolio of a new file holds more rows than the window shows (its funds among them):
  // the accounts stand at its end, the transfer's two accounts among them.
  const QRect area = RectOf(W.Program->Ask(QStringLiteral("painted portfolio")).value(QStringLiteral("rect")));
  for (int i = 0; i < 30; ++i)
    W.Screen.ClickAt(area.isEmpty() ? QPoint(640, 500) : area.center(), 5);
  QThread::msleep(300);
  ASSERT_TRUE(PortfolioRowInView(*W.Program, W.Screen, account)) << "the cash account cannot be scrolled into view";
  const QMap<QString, double> before = PortfolioFigures(W);
  const double saldo = TodaysFigure(W, QStringLiteral("#saldo"));
  // The title holds the row's own menu; a figure right of it the accounts' operations.
  const QRect title = RectOf(W.Program->Ask(QStringLiteral("at portfolio %1 0").arg(account)).value(QStringLiteral("rect")));
  ASSERT_FALSE(title.isEmpty()) << "the cash account is not on the screen";
  ASSERT_TRUE(W.Screen.ClickAt(QPoint(title.right() + 25, title.center().y()), 1));
  ASSERT_TRUE(W.Screen.ClickAt(QPoint(title.right() + 25, title.center().y()), 3));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Перевод")));
  const TsxReply dialog = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return !R.value(QStringLiteral("modal")).isEmpty();
  });
  ASSERT_FALSE(dialog.value("modal").isEmpty()) << "\"Перевод\" opened no dialog: " << Describe(dialog);
  EXPECT_EQ(dialog.value("modal"), QStringLiteral("Перевод на счет")) << Describe(dialog);
  EXPECT_NE(dialog.value("dialog.account"), dialog.value("dialog.category")) << Describe(dialog);
  TypeAmountAndEnter(W, QStringLiteral("1000"));
  if (::testing::Test::HasFatalFailure())
    return;
  EXPECT_DOUBLE_EQ(TodaysFigure(W, QStringLiteral("#saldo")), saldo) << "a transfer changed the saldo";
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  // One account brings the 1000 in, another one brings it out.
  QString in, out;
  QElapsedTimer clock;
  clock.start();
  while ((in.isEmpty() || out.isEmpty()) && clock.elapsed() < 10000) {
    in.clear();
    out.clear();
    const QMap<QString, double> after = PortfolioFigures(W);
    for (auto it = after.begin(); it != after.end(); ++it)
      if (std::abs(it.value() - before.value(it.key()) - 1000) < 0.005) {
        if (it.key().endsWith(QStringLiteral(" BringInAmount")))
          in = it.key().section(QLatin1Char(' '), 0, 0);
        else if (it.key().endsWith(QStringLiteral(" BringOutAmount")))
          out = it.key().section(QLatin1Char(' '), 0, 0);
      }
    if (in.isEmpty() || out.isEmpty())
      QThread::msleep(200);
  }
  EXPECT_FALSE(in.isEmpty()) << "no account brought the 1000 in";
  EXPECT_FALSE(out.isEmpty()) << "no account brought the 1000 out";
  EXPECT_NE(in, out);
}

void ACategoryTabOpenedAndClosed(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const TsxReply cell = CellInView(*W.Program, W.Screen, QStringLiteral("cell year ") + cVegetables);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  W.OpenAndCloseTab(QStringLiteral("money"), RowTitled(*W.Program, QStringLiteral("money"), cVegetables),
                    QStringLiteral("TsxMoneyCategoryTab"));
}

void AnAccountTabOpenedAndClosed(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  // The cash account, not the group of the same title above it.
  const int account = LeafRowTitled(*W.Program, QStringLiteral("portfolio"), QStringLiteral("Наличные"));
  W.OpenAndCloseTab(QStringLiteral("portfolio"), account, QStringLiteral("TsxAccountTab"));
}

void ADepositTabOpenedAndClosed(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  W.OpenAndCloseTab(QStringLiteral("portfolio"),
                    RowTitled(*W.Program, QStringLiteral("portfolio"), QStringLiteral("Долгосрочный вклад")),
                    QStringLiteral("TsxDepositTab"));
}

void TheDepositsGroupsTabOpenedAndClosed(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  W.OpenAndCloseTab(QStringLiteral("portfolio"), RowTitled(*W.Program, QStringLiteral("portfolio"), QStringLiteral("Депозиты")),
                    QStringLiteral("TsxDepositListTab"));
}

// The accounting mode chosen on the settings page by its link ATitle; what the program says
// about it.
QStringList AccountingModeChosen(TsxFirstHour& W, const QString& ATitle)
{
  if (!BringPage(*W.Program, W.Screen, QStringLiteral("settings"))) {
    ADD_FAILURE() << "the settings page did not come";
    return {};
  }
  const QRect link = LabelRect(W, ATitle);
  if (link.isEmpty()) {
    ADD_FAILURE() << "no link \"" << ATitle.toStdString() << "\" on the settings page";
    return {};
  }
  W.Screen.ClickAt(link.center());
  return AnswerMessages(*W.Program, W.Screen, {QStringLiteral("OK")});
}

// The row ARow of the portfolio scrolled into view with the wheel, as a user would; whether it
// shows whole.
bool PortfolioRowInView(TsxFirstHour& W, int ARow)
{
  return sxWalk::PortfolioRowInView(*W.Program, W.Screen, ARow);
}

// The portfolio's column whose code is ACode, as the painted portfolio names it; -1 when none
// shows.
int PortfolioColumn(TsxFirstHour& W, const QString& ACode)
{
  return sxWalk::PortfolioColumn(*W.Program, ACode);
}

// A loan taken through the portfolio in the advanced accounting mode, its credit tab opened
// (its chart and its list painting the loan) and closed.
void ACreditTabOpenedAndClosed(TsxFirstHour& W)
{
  const QString loan = QStringLiteral("Автокредит");
  const double amount = 50000;
  // A new file keeps the loans out of sight until the accounting is the advanced one.
  const QStringList said = AccountingModeChosen(W, QStringLiteral("Расширенный учет"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_TRUE(said.join(QLatin1Char(' ')).contains(QStringLiteral("Расширенный"))) << said.join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  // The loans' group comes collapsed: the third level opens it.
  const QRect level3 = ButtonRect(W, QStringLiteral("3"));
  ASSERT_FALSE(level3.isEmpty()) << "no tool button \"3\"";
  ASSERT_TRUE(W.Screen.ClickAt(level3.center()));
  const int row = RowTitled(*W.Program, QStringLiteral("portfolio"), loan);
  ASSERT_GE(row, 0) << "no loan " << loan.toStdString() << " in the portfolio";
  ASSERT_TRUE(PortfolioRowInView(W, row)) << "the loan's row does not show";
  const QString loanID = W.Program->Ask(QStringLiteral("rows portfolio")).value(QStringLiteral("id.%1").arg(row));

  // "Получение кредита" from the menu of the loan's figure.
  const int column = PortfolioColumn(W, QStringLiteral("BringInAmount"));
  ASSERT_GE(column, 0) << "the portfolio shows no column BringInAmount";
  const QRect cell = RectOf(W.Program->Ask(QStringLiteral("at portfolio %1 %2").arg(row).arg(column)).value(QStringLiteral("rect")));
  ASSERT_FALSE(cell.isEmpty());
  ASSERT_TRUE(W.Screen.ClickAt(cell.center(), 3));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Получение кредита")));
  const TsxReply dialog = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Получение кредита");
  });
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Получение кредита")) << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.category"), loan) << Describe(dialog);
  // The amount takes the digits typed at once.
  TypeAmountAndEnter(W, QStringLiteral("50000"));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  double received = 0;
  QElapsedTimer clock;
  clock.start();
  // The portfolio may have moved under the dialog: the row is brought back before it is read.
  while ((received = PortfolioRowInView(W, row) ? PortfolioFigures(W).value(loanID + QStringLiteral(" BringInAmount")) : 0) !=
           amount &&
         clock.elapsed() < 10000)
    QThread::msleep(200);
  EXPECT_EQ(received, amount) << "the loan's row does not paint the amount received";

  // Its credit tab: the burndown chart holds the debt, the list paints the loan's amount.
  ASSERT_TRUE(PortfolioRowInView(W, row));
  ASSERT_TRUE(RightClickRow(*W.Program, W.Screen, QStringLiteral("portfolio"), row));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Показать на отдельной закладке")));
  const TsxReply tab = W.Program->WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == QStringLiteral("TsxCreditTab");
  });
  ASSERT_EQ(tab.value("tab"), "TsxCreditTab") << Describe(tab);
  EXPECT_EQ(tab.value("tab.title"), loan) << Describe(tab);
  EXPECT_EQ(tab.value("tab.operations"), "1") << Describe(tab);
  const TsxReply list = W.Program->WaitFor(QStringLiteral("painted tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.values().contains(QStringLiteral("50,000"));
  });
  EXPECT_TRUE(list.values().contains(QStringLiteral("50,000"))) << "the tab's list paints no 50,000: " << Describe(list);
  // Its chart, by the switch in the tab's header.
  const QRect toggle = RectOf(tab.value(QStringLiteral("switch.DIAGRAM")));
  ASSERT_FALSE(toggle.isEmpty()) << "the tab has no chart switch: " << Describe(tab);
  if (tab.value(QStringLiteral("tab.view")) != QStringLiteral("DIAGRAM")) {
    ASSERT_TRUE(W.Screen.ClickAt(toggle.center()));
  }
  const TsxReply chart = W.Program->WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab.points")).toInt() > 0 && R.value(QStringLiteral("tab.chart.shown")) == QStringLiteral("1");
  });
  EXPECT_EQ(chart.value("tab.chart.shown"), "1") << "the chart is not on the screen: " << Describe(chart);
  EXPECT_GT(chart.value("tab.points").toInt(), 0) << "the burndown chart holds no value: " << Describe(chart);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+w")}));
  const TsxReply closed = W.Program->WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) != QStringLiteral("TsxCreditTab");
  });
  EXPECT_NE(closed.value("tab"), "TsxCreditTab") << "Ctrl+W left the tab open: " << Describe(closed);
}

// "Расходы на" in the menu of a vehicle's expense in the main table offers the portfolio's
// vehicles: the expense on the car opens in a dialog titled by the car, the main table's
// figures of the category and its kind take it, the car's row of the portfolio paints it among
// its costs, and the closed file ties it to the car.
void AnExpenseOnTheCarTiedToIt(TsxFirstHour& W)
{
  const QString fuel = QStringLiteral("Топливо");
  const double amount = 2500;
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  const TsxReply holdings = W.Program->Ask(QStringLiteral("rows portfolio"));
  int car = -1;
  for (auto it = holdings.begin(); it != holdings.end() && car < 0; ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value().startsWith(QStringLiteral("Машина")))
      car = it.key().mid(4).toInt();
  ASSERT_GE(car, 0) << "no car in the portfolio: " << Describe(holdings);
  const QString carTitle = holdings.value(QStringLiteral("row.%1").arg(car));
  W.Car = holdings.value(QStringLiteral("id.%1").arg(car));

  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const QString request = QStringLiteral("cell fact:") + Today() + QLatin1Char(' ') + fuel;
  const TsxReply before = W.Program->Ask(request);
  ASSERT_EQ(before.value("found"), "1") << Describe(before);
  const QString kind = before.value(QStringLiteral("parent"));
  const double fuelBefore = before.value(QStringLiteral("value")).toDouble(), kindBefore = TodaysFigure(W, kind);
  const TsxReply cell = CellInView(*W.Program, W.Screen, request);
  ASSERT_EQ(cell.value("visible"), "1") << "the fuel's cell is not on the screen: " << Describe(cell);
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(cell.value("rect")).center()));
  ASSERT_TRUE(W.Screen.ClickAt(RectOf(cell.value("rect")).center(), 3));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Расходы на")));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, carTitle));
  const QString title = carTitle + QStringLiteral(": расходы");
  const TsxReply dialog = W.Program->WaitFor(
    QStringLiteral("state"), [&title](const TsxReply& R) { return R.value(QStringLiteral("modal")) == title; });
  ASSERT_EQ(dialog.value("modal"), title) << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.category"), fuel) << Describe(dialog);
  // The car's long title is the dialog's: the dialog is wide enough for its frame to show it.
  // The window is found by a pattern of its title: the title's brackets are no pattern's.
  QString pattern;
  for (const QChar c : title)
    pattern += QStringLiteral("\\^$.|?*+()[]{}").contains(c) ? QStringLiteral("\\") + c : QString(c);
  const QRect box = W.Screen.VisibleWindow(pattern);
  EXPECT_GE(box.width(), dialog.value(QStringLiteral("modal.titlewidth")).toInt() + 100)
    << "the dialog titled by the car is " << box.width() << " wide";
  TypeAmountAndEnter(W, QStringLiteral("2500"));
  if (::testing::Test::HasFatalFailure())
    return;
  EXPECT_TRUE(TodaysFigureBecomes(W, fuel, fuelBefore + amount));
  EXPECT_DOUBLE_EQ(TodaysFigure(W, kind), kindBefore + amount);
  const TsxReply painted = CellInView(*W.Program, W.Screen, request);
  EXPECT_EQ(painted.value("painted"), QStringLiteral("2,500")) << Describe(painted);
  W.CarExpense = amount;

  // The car's row: its costs ("AccumulatedFee") paint the expense, scrolled into view with
  // Shift and the wheel.
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  ASSERT_TRUE(PortfolioRowInView(W, car)) << "the car's row does not show";
  // Its title, wider than the titles' column, ends in "…" where the column ends, never cut
  // mid-word as if it were whole.
  {
    const TsxReply painted = W.Program->Ask(QStringLiteral("painted portfolio"));
    const QString drawn = painted.value(QStringLiteral("drawn.%1.0").arg(car));
    if (drawn.isEmpty()) {
      EXPECT_EQ(painted.value(QStringLiteral("cell.%1.0").arg(car)), carTitle) << Describe(painted);
      EXPECT_EQ(painted.value(QStringLiteral("cut.0")), QStringLiteral("0")) << "the car's title is cut without a mark";
    } else {
      EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
      EXPECT_TRUE(carTitle.startsWith(drawn.chopped(1))) << drawn.toStdString();
    }
  }
  const QString feeKey = W.Car + QStringLiteral(" AccumulatedFee");
  QMap<QString, double> figures = PortfolioFigures(W);
  const QRect area = RectOf(W.Program->Ask(QStringLiteral("painted portfolio")).value(QStringLiteral("rect")));
  for (int notch = 0; notch < 12 && figures.value(feeKey) != amount; ++notch) {
    W.Screen.XDo({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y()),
                  QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("5"),
                  QStringLiteral("keyup"), QStringLiteral("shift")});
    QThread::msleep(150);
    figures = PortfolioFigures(W);
  }
  EXPECT_EQ(figures.value(feeKey), amount) << "the car's row paints no cost of " << amount;
}

// Back to the simple accounting: the loans and the funds go out of the portfolio's sight, the
// car's expense stays in the main table.
void TheSimpleAccountingHidesTheLoansAndTheFunds(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  const auto shown = [&W](const QString& ATitle) {
    const int row = RowTitled(*W.Program, QStringLiteral("portfolio"), ATitle);
    return row < 0 ? QStringLiteral("no row")
                   : W.Program->Ask(QStringLiteral("rows portfolio")).value(QStringLiteral("shown.%1").arg(row));
  };
  EXPECT_EQ(shown(QStringLiteral("Кредиты")), "1") << "the advanced accounting hides the loans";
  const QStringList back = AccountingModeChosen(W, QStringLiteral("Простой учет"));
  EXPECT_TRUE(back.join(QLatin1Char(' ')).contains(QStringLiteral("Простой")))
    << back.join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("portfolio")));
  EXPECT_EQ(shown(QStringLiteral("Кредиты")), "0") << "the simple accounting shows the loans";
  EXPECT_EQ(shown(QStringLiteral("Паевые фонды")), "0") << "the simple accounting shows the funds";
  EXPECT_EQ(TodaysFigure(W, QStringLiteral("Топливо")), W.CarExpense);
}

// The option link ATitle of the settings page (the AIndex-th of that title from the top),
// scrolled into view with the wheel and clicked.
bool ChooseSetting(TsxFirstHour& W, const QString& ATitle, int AIndex = 0)
{
  // The window stands at the screen's corner, 1000 high: the page ends above its tabs.
  QRect link;
  for (int notch = 0; notch < 30; ++notch) {
    link = RectOf(W.Program->Ask(QStringLiteral("button ") + ATitle).value(QStringLiteral("rect.%1").arg(AIndex)));
    if (!link.isEmpty() && link.bottom() < 940)
      break;
    W.Screen.XDo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("500"), QStringLiteral("click"),
                  QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")});
    QThread::msleep(100);
  }
  if (link.isEmpty()) {
    ADD_FAILURE() << "no link \"" << ATitle.toStdString() << "\" on the settings page";
    return false;
  }
  return W.Screen.ClickAt(link.center());
}

// The last year of the year list.
int LastListedYear(TsxFirstHour& W)
{
  int last = 0;
  for (const QString& item :
       W.Program->Ask(QStringLiteral("year")).value(QStringLiteral("items")).split(QLatin1Char(',')))
    last = std::max(last, item.trimmed().toInt());
  return last;
}

// The future years of the settings page lengthen and shorten the year list; the past years
// chosen there are walked with all the years; the fractions of the sums: "Всегда" paints
// kopecks on whole sums, "Никогда" and "По значению" paint them whole.
void TheYearsAndTheKopecksOnTheSettingsPage(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("settings")));
  const int last = LastListedYear(W);
  ASSERT_GT(last, 0);
  // A change of the years reloads the data: the program first asks to save the changes, and
  // the user says so.
  const auto listEndsAt = [&W](int AYear) {
    QElapsedTimer clock;
    clock.start();
    while (LastListedYear(W) != AYear && clock.elapsed() < 10000) {
      const TsxReply state = W.Program->Ask(QStringLiteral("state"));
      if (state.value(QStringLiteral("modal.text")) == QStringLiteral("Сохранить изменения?"))
        PressButton(W.Screen, state, QStringLiteral("Да"));
      QThread::msleep(100);
    }
    return LastListedYear(W);
  };
  // The future's "3 года" is the lower of the two links of that title.
  ASSERT_TRUE(ChooseSetting(W, QStringLiteral("3 года"), 1));
  EXPECT_EQ(listEndsAt(last + 2), last + 2) << "three future years instead of one";
  ASSERT_TRUE(ChooseSetting(W, QStringLiteral("Не отображать")));
  EXPECT_EQ(listEndsAt(last - 1), last - 1) << "no future year";
  ASSERT_TRUE(ChooseSetting(W, QStringLiteral("1 год")));
  EXPECT_EQ(listEndsAt(last), last);
  // Three past years for all the years (walked with them).
  ASSERT_TRUE(ChooseSetting(W, QStringLiteral("3 года"), 0));
  AnswerMessages(*W.Program, W.Screen, {QStringLiteral("Да")}, 1000);

  // The car's expense of today, whole roubles.
  ASSERT_EQ(W.CarExpense, 2500);
  const QString request = QStringLiteral("cell fact:") + Today() + QStringLiteral(" Топливо");
  for (const auto& [setting, text] : {std::pair{QStringLiteral("Всегда"), QStringLiteral("2,500.00")},
                                      std::pair{QStringLiteral("Никогда"), QStringLiteral("2,500")},
                                      std::pair{QStringLiteral("По значению"), QStringLiteral("2,500")}}) {
    SCOPED_TRACE(setting.toStdString());
    // F9 brings the settings page, Ctrl+Tab the main table after it.
    ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("F9")}));
    ASSERT_EQ(W.Program
                ->WaitFor(QStringLiteral("state"),
                          [](const TsxReply& R) { return R.value(QStringLiteral("page")) == QLatin1String("settings"); })
                .value(QStringLiteral("page")),
              QStringLiteral("settings"));
    ASSERT_TRUE(ChooseSetting(W, setting));
    ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
    ASSERT_EQ(CellInView(*W.Program, W.Screen, request).value("visible"), "1");
    const TsxReply cell =
      W.Program->WaitFor(request, [&text](const TsxReply& R) { return R.value(QStringLiteral("painted")) == text; });
    EXPECT_EQ(cell.value("painted"), text) << Describe(cell);
  }
}

void AllYearsAndBackToTheYear(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const QString year = QString::number(QDate::currentDate().year());
  const auto captionEnds = [&](const QString& AEnd) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      if (W.Caption().endsWith(AEnd))
        return true;
      QThread::msleep(200);
    }
    return false;
  };
  ASSERT_TRUE(captionEnds(QLatin1Char(' ') + year)) << W.Caption().toStdString();
  // The switch reloads the data: the unsaved expense is saved first, when the user says so.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  const QStringList questions = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("Да")});
  EXPECT_EQ(questions, QStringList{QStringLiteral("Сохранить изменения?")});
  EXPECT_TRUE(captionEnds(QStringLiteral(" Все года"))) << W.Caption().toStdString();
  // The years' columns: the three past years the settings page chose, up to the year list's last.
  const int thisYear = year.toInt(), last = LastListedYear(W);
  for (const auto& [shown, found] :
       {std::pair{thisYear - 3, "1"}, std::pair{thisYear - 4, "0"}, std::pair{last, "1"}, std::pair{last + 1, "0"}}) {
    const TsxReply column = W.Program->WaitFor(
      QStringLiteral("cell fact:%1-01-01 #expenses").arg(shown),
      [found](const TsxReply& R) { return R.value(QStringLiteral("found")) == QLatin1String(found); }, 5000);
    EXPECT_EQ(column.value("found"), found) << "the column of " << shown << ": " << Describe(column);
  }
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  EXPECT_TRUE(captionEnds(QLatin1Char(' ') + year)) << W.Caption().toStdString();
  const TsxReply cell = W.Program->WaitFor(QStringLiteral("cell year ") + cVegetables, [&](const TsxReply& R) {
    return R.value(QStringLiteral("value")).toDouble() == W.Vegetables;
  });
  EXPECT_EQ(cell.value("value").toDouble(), W.Vegetables) << "the year's figure after the year came back: " << Describe(cell);
}

// The row of the operations list, painted on the screen, of the operation whose fact sum is
// ASum; -1 when none shows.
int PaintedOperationOf(const TsxReply& APainted, double ASum)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")))
      continue;
    const QString row = it.key().section(QLatin1Char('.'), 1, 1), column = it.key().section(QLatin1Char('.'), 2, 2);
    QString text = it.value();
    text.remove(QLatin1Char(','));
    bool ok = false;
    if (APainted.value(QStringLiteral("col.") + column) == QStringLiteral("FactSumms") &&
        !APainted.value(QStringLiteral("operation.") + row).isEmpty() && std::abs(text.toDouble(&ok) - ASum) < 0.005 && ok)
      return row.toInt();
  }
  return -1;
}

void ACopyOfAnOperationFromTheOperationsListsMenu(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("operations")));
  // The income of 5000 made by F7, the one operation of that amount.
  const TsxReply painted = W.Program->WaitFor(QStringLiteral("painted operations"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == QStringLiteral("1") && PaintedOperationOf(R, 5000) >= 0;
  });
  const int row = PaintedOperationOf(painted, 5000);
  ASSERT_GE(row, 0) << "the income is not in the operations list: " << Describe(painted);
  const double incomes = W.Program->Ask(QStringLiteral("cell year #incomes")).value(QStringLiteral("value")).toDouble();
  ASSERT_TRUE(RightClickRow(*W.Program, W.Screen, QStringLiteral("operations"), row));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Добавить копию")));
  const TsxReply dialog = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QStringLiteral("5000.00");
  });
  ASSERT_EQ(dialog.value("dialog.value"), "5000.00") << "the copy's dialog: " << Describe(dialog);
  EXPECT_EQ(dialog.value("modal"), QStringLiteral("Доходы")) << Describe(dialog);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
  const TsxReply after = W.Program->WaitFor(QStringLiteral("cell year #incomes"), [&](const TsxReply& R) {
    return std::abs(R.value(QStringLiteral("value")).toDouble() - incomes - 5000) < 0.005;
  });
  EXPECT_DOUBLE_EQ(after.value("value").toDouble(), incomes + 5000) << Describe(after);
}

void TheBackupsPageByCtrlBAndARestore(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  // Work not saved: an expense of 333 by F8.
  const auto bytesOf = [](const QString& APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QString backupRoot = QDir(W.Screen.DataFolder()).filePath(QStringLiteral("Backup"));
  const auto backupFolders = [&] { return QDir(backupRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };
  const QByteArray saved = bytesOf(W.DataFile());
  const size_t savedCount = StoredOperationCount(W.DataFile());
  ASSERT_EQ(DialogByKey(W, QStringLiteral("F8"), QStringLiteral("Расходы")).value("modal"), QStringLiteral("Расходы"));
  TypeAmountAndEnter(W, QStringLiteral("333"));
  if (::testing::Test::HasFatalFailure())
    return;
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+b")}));
  const TsxReply page = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("page")) == QStringLiteral("backups");
  });
  ASSERT_EQ(page.value("page"), "backups") << Describe(page);
  // A backup is a titled row under one of the headings ("Сегодня", ...).
  const auto backups = [](const TsxReply& R) {
    QMap<QString, int> found;
    for (auto it = R.begin(); it != R.end(); ++it)
      if (it.key().startsWith(QStringLiteral("row.")) && !it.value().isEmpty() &&
          !R.value(QStringLiteral("parent.") + it.key().mid(4)).isEmpty())
        found.insert(it.value(), it.key().mid(4).toInt());
    return found;
  };
  const QMap<QString, int> before = backups(W.Program->Ask(QStringLiteral("rows backups")));
  // Shift+Ctrl+B backs up the data as they are; the restore brings that backup back.
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("shift+ctrl+b")}));
  const TsxReply query = W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Резервная копия");
  });
  ASSERT_EQ(query.value("modal"), QStringLiteral("Резервная копия")) << "no question for the comment: " << Describe(query);
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("walk")}));
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const QStringList made = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("OK"), QStringLiteral("Да")}, 1500);
  if (!made.isEmpty())
    std::fprintf(stderr, "backing up: %s\n", qPrintable(made.join(QStringLiteral(" | "))));
  QString folder;
  const TsxReply rows = W.Program->WaitFor(QStringLiteral("rows backups"), [&](const TsxReply& R) {
    const QMap<QString, int> now = backups(R);
    for (auto it = now.begin(); it != now.end(); ++it)
      if (!before.contains(it.key()))
        folder = it.key();
    return !folder.isEmpty();
  });
  ASSERT_FALSE(folder.isEmpty()) << "Shift+Ctrl+B made no backup: " << Describe(rows);
  // The copy holds the expense not saved; the data file stays as it was saved.
  EXPECT_EQ(StoredOperationCount(QDir(backupRoot).filePath(folder + QStringLiteral("/iCurrentUserData.idt"))),
            savedCount + 1);
  EXPECT_TRUE(bytesOf(W.DataFile()) == saved) << "Shift+Ctrl+B wrote the data file";
  // Closing still asks about the work not saved ("Отмена" keeps the program).
  ASSERT_TRUE(CloseWindow(W.Screen, *W.Program));
  const TsxReply onClosing = WaitMessage(*W.Program, 5000);
  EXPECT_EQ(onClosing.value("modal.text"), QStringLiteral("Сохранить изменения?")) << Describe(onClosing);
  ASSERT_TRUE(PressButton(W.Screen, onClosing, QStringLiteral("Отмена")));
  W.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(W.Program->Running());
  // A restore cancelled at its last question, after "Да" to a copy first: nothing is written,
  // nothing is left.
  const QStringList foldersBefore = backupFolders();
  ASSERT_TRUE(RightClickRow(*W.Program, W.Screen, QStringLiteral("backups"), backups(rows).value(folder)));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Восстановить")));
  const QStringList cancelled = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("Да"), QStringLiteral("Отмена")});
  EXPECT_TRUE(!cancelled.isEmpty() && cancelled.last().contains(QStringLiteral("Заменить имеющиеся данные")))
    << cancelled.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(bytesOf(W.DataFile()) == saved) << "a cancelled restore wrote the data file";
  EXPECT_EQ(backupFolders(), foldersBefore) << "a cancelled restore left a backup";

  ASSERT_TRUE(RightClickRow(*W.Program, W.Screen, QStringLiteral("backups"), backups(rows).value(folder)));
  ASSERT_TRUE(ChooseMenuItem(*W.Program, W.Screen, QStringLiteral("Восстановить")));
  const QStringList asked = AnswerMessages(*W.Program, W.Screen, {QStringLiteral("OK"), QStringLiteral("Да")});
  const QString questions = asked.join(QStringLiteral(" | "));
  EXPECT_TRUE(questions.contains(QStringLiteral("Заменить имеющиеся данные резервной копией"))) << questions.toStdString();
  EXPECT_TRUE(questions.contains(folder)) << questions.toStdString();
  EXPECT_TRUE(!asked.isEmpty() && asked.last().contains(QStringLiteral("Резервная копия успешно восстановлена")))
    << questions.toStdString();
  // The data now are the backup's: the main table shows the figures of the file.
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  W.ExpectTheFilesFigures();
  W.Vegetables = TodaysFigure(W, cVegetables);
}

void SavedByCtrlS(TsxFirstHour& W)
{
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const qsizetype logFrom = W.Log().size();
  ASSERT_TRUE(W.Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  QElapsedTimer clock;
  clock.start();
  while (!W.Log().mid(logFrom).contains(QStringLiteral("Save data")) && clock.elapsed() < 10000)
    QThread::msleep(100);
  EXPECT_TRUE(W.Log().mid(logFrom).contains(QStringLiteral("Save data"))) << "Ctrl+S wrote nothing: " << W.Log().mid(logFrom).toStdString();
  EXPECT_TRUE(W.Program->Ask(QStringLiteral("state")).value(QStringLiteral("modal")).isEmpty());
}

// Whether the file stores an expense of ASum spent on the holding AHolding (its ID).
bool StoredExpenseOn(const QString& AFile, const QString& AHolding, double ASum)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return false;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation[@PortfolioCategoryID]"))
    if (operation.node().attribute("OperationType").as_int() == 2 &&
        std::abs(operation.node().attribute("Fact").as_double() - ASum) < 0.005 &&
        QUuid(QString::fromUtf8(operation.node().attribute("PortfolioCategoryID").as_string())) == QUuid(AHolding))
      return true;
  return false;
}

// The months of the year AYear whose plans of ASum the file stores, in order.
QList<int> PlanMonths(const QString& AFile, int AYear, double ASum)
{
  pugi::xml_document document;
  QList<int> months;
  if (!ParseDataFile(AFile, document))
    return months;
  for (const sxModel::TsxModelOperation& op : StoredOperations(document))
    if (op.Plan && op.Year == AYear && std::abs(op.Sum - ASum) < 0.005)
      months << op.Month;
  std::sort(months.begin(), months.end());
  return months;
}

void ClosedWithoutAQuestionAfterTheSave(TsxFirstHour& W)
{
  ASSERT_GT(StoredOperationCount(W.DataFile()), 0u) << "the expense was not saved";
  W.CloseAnswering(QString());
  W.SavedOperations = OperationLines(W.DataFile());
  EXPECT_TRUE(W.Tag.isEmpty() || StoredOperationTagged(W.DataFile(), W.Tag, W.TaggedSum))
    << "the saved file holds no expense of " << W.TaggedSum << " tagged \"" << W.Tag.toStdString() << "\"";
  EXPECT_TRUE(W.Car.isEmpty() || StoredExpenseOn(W.DataFile(), W.Car, W.CarExpense))
    << "the saved file ties no expense of " << W.CarExpense << " to the car " << W.Car.toStdString();
  EXPECT_EQ(PlanMonths(W.DataFile(), W.PlanCopies.first, 700), W.PlanCopies.first == 0 ? QList<int>{} : [&W] {
    QList<int> months;
    for (int month = W.PlanCopies.second; month <= 12; ++month)
      months << month;
    return months;
  }()) << "the plan's copies in the saved file";
  QDirIterator backups(QDir(W.Screen.DataFolder()).filePath(QStringLiteral("Backup")), QDir::Dirs | QDir::NoDotAndDotDot);
  QStringList folders;
  while (backups.hasNext())
    folders << QFileInfo(backups.next()).fileName();
  EXPECT_FALSE(folders.filter(QStringLiteral("При закрытии")).isEmpty())
    << "no backup \"При закрытии\": " << folders.join(QStringLiteral(", ")).toStdString();
}

void StartedAgainEverythingAsItWas(TsxFirstHour& W)
{
  const TsxReply state = W.Start();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  EXPECT_TRUE(state.value("modal").isEmpty()) << Describe(state);
  EXPECT_EQ(OperationLines(W.DataFile()), W.SavedOperations) << "the start changed the saved operations";
  ASSERT_TRUE(BringPage(*W.Program, W.Screen, QStringLiteral("money")));
  const TsxReply cell = W.Program->WaitFor(QStringLiteral("cell fact:") + Today() + QLatin1Char(' ') + cVegetables,
                                           [&](const TsxReply& R) { return R.value(QStringLiteral("value")).toDouble() == W.Vegetables; });
  EXPECT_EQ(cell.value("value").toDouble(), W.Vegetables) << Describe(cell);
  W.ExpectTheFilesFigures();
}

void ClosedWithoutAQuestion(TsxFirstHour& W)
{
  // Nothing was changed in this run: no question, the program ends.
  W.CloseAnswering(QString());
}

TEST(FirstHour, TheStepsOfAUsersFirstHourByKeysAndMouse)
{
  const std::vector<TsxStep> steps = {
    {"first start on the settings page", FirstStartOnTheSettingsPage},
    {"the main currency changed on the settings page and changed back", TheMainCurrencyChangedAndChangedBack},
    {"the main currency chosen by its name in the list and back", TheMainCurrencyChosenByItsNameInTheList},
    {"an expense typed into today's month of the main table", AnExpenseTypedIntoTodaysMonth},
    {"F8: an expense of \"Овощи, зелень\"", AnExpenseByF8},
    {"F7: an income", AnIncomeByF7},
    {"Shift+F8: a cheque of three rows", AChequeOfThreeRowsByShiftF8},
    {"a transfer between two accounts", ATransferBetweenTwoAccounts},
    {"a plan for next month, shown by Ctrl+Shift+P", APlanForNextMonth},
    {"a tag made in the expense dialog and given to the expense", ATagMadeInTheDialogAndGivenToAnExpense},
    {"a category tab opened and closed", ACategoryTabOpenedAndClosed},
    {"an account tab opened and closed", AnAccountTabOpenedAndClosed},
    {"a deposit tab opened and closed", ADepositTabOpenedAndClosed},
    {"the deposits group's tab opened and closed", TheDepositsGroupsTabOpenedAndClosed},
    {"a loan taken in the portfolio, its credit tab opened and closed", ACreditTabOpenedAndClosed},
    {"an expense on the car from the main table's menu, tied to it", AnExpenseOnTheCarTiedToIt},
    {"the simple accounting hides the loans and the funds", TheSimpleAccountingHidesTheLoansAndTheFunds},
    {"the future and past years and the kopecks on the settings page", TheYearsAndTheKopecksOnTheSettingsPage},
    {"a right click on the operations list: \"Добавить копию\"", ACopyOfAnOperationFromTheOperationsListsMenu},
    {"all years and back to the year", AllYearsAndBackToTheYear},
    {"Ctrl+B: the backups page and a restore", TheBackupsPageByCtrlBAndARestore},
    {"Ctrl+S: the data written", SavedByCtrlS},
    {"closed without a question: a backup \"При закрытии\"", ClosedWithoutAQuestionAfterTheSave},
    {"started again: everything as it was", StartedAgainEverythingAsItWas},
    {"closed without a question", ClosedWithoutAQuestion},
  };
  QElapsedTimer clock;
  clock.start();
  TsxFirstHour walk;
  for (const TsxStep& step : steps) {
    SCOPED_TRACE(step.Name);
    const qint64 from = clock.elapsed();
    step.Run(walk);
    std::fprintf(stderr, "step \"%s\": %lld ms\n", step.Name, static_cast<long long>(clock.elapsed() - from));
    if (HasFatalFailure() || HasFailure()) {
      walk.Screen.Screenshot(walk.Screen.Home() + QStringLiteral("/failed-step.png"));
      FAIL() << "the walk stopped at the step \"" << step.Name << "\"";
    }
  }
  EXPECT_FALSE(walk.Program && walk.Program->Running()) << "the program is left running";
}

} // namespace
