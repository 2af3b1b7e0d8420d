// The main window's keys in the real program: F8 on a new file opens the expense of the
// expenses' default category, the amount typed there lands in the month's cell, its group,
// the expenses and the saldo; Ctrl+S writes the file, so the close that follows asks nothing
// and leaves its backup; Ctrl+Shift+Ч on a Russian layout switches the compact view as
// Ctrl+Shift+X does.

#include "sxTabsHarness.h"
#include "sxWindowClose.h"

#include <QDate>
#include <QDirIterator>

using namespace sxTabsHarness;

namespace {

const QString cVegetables = QStringLiteral("Овощи, зелень");

double ValueOf(const TsxReply& AReply)
{
  return AReply.value(QStringLiteral("value")).toDouble();
}

bool HasBackupNamed(const TsxScreen& AScreen, const QString& APart)
{
  QDirIterator it(AScreen.DataFolder() + QStringLiteral("/Backup"), QDir::AllEntries | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (it.next().contains(APart))
      return true;
  return false;
}

} // namespace

TEST(Keys, F8OnANewFileCtrlShiftCheOnARussianLayoutAndCtrlSBeforeACloseThatAsksNothing)
{
  TsxScreen screen(QStringLiteral("keys"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  TsxProgram program(screen);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  const QString window = state.value("window");
  ASSERT_FALSE(window.isEmpty()) << Describe(state);
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));

  const QString today = QStringLiteral("fact:") + QDate::currentDate().toString(Qt::ISODate);
  const TsxReply cell = program.Ask(QStringLiteral("cell ") + today + QLatin1Char(' ') + cVegetables);
  ASSERT_EQ(cell.value("found"), "1") << Describe(cell);
  const QString group = cell.value("parent");
  const double groupBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QLatin1Char(' ') + group));
  const double expensesBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #expenses")));
  const double saldoBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #saldo")));

  // F8: the expense of the expenses' default category.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply dialog = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QLatin1String("Расходы");
  });
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  EXPECT_TRUE(dialog.value("dialog.category").contains(cVegetables)) << Describe(dialog);

  // "150", Enter: the month's cell, its group, the expenses and the saldo.
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("150")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply after = program.WaitFor(QStringLiteral("cell ") + today + QLatin1Char(' ') + cVegetables,
                                         [](const TsxReply& R) { return ValueOf(R) == 150.0; });
  EXPECT_EQ(ValueOf(after), 150.0) << Describe(after);
  EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QLatin1Char(' ') + group)), groupBefore + 150);
  EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #expenses"))), expensesBefore + 150);
  EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #saldo"))), saldoBefore - 150);

  // On a Russian layout Ctrl+Shift+Ч (the X key) switches the compact view on and off;
  // with Alt as well it does nothing.
  ASSERT_EQ(RunTool(Tool(QStringLiteral("setxkbmap")), {QStringLiteral("ru")}, screen.Environment()), 0);
  const auto compactSwitches = [&screen] {
    QFile log(screen.DataFolder() + QStringLiteral("/AppLog.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(QStringLiteral("CompactView O")) : -1;
  };
  const auto waitSwitches = [&](qsizetype ACount) {
    QElapsedTimer waited;
    waited.start();
    while (compactSwitches() < ACount && waited.elapsed() < 10000)
      QThread::msleep(100);
    return compactSwitches();
  };
  const qsizetype switches = compactSwitches();
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+alt+Cyrillic_che")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_che")}));
  EXPECT_EQ(waitSwitches(switches + 1), switches + 1) << "Ctrl+Shift+Ч did not switch the compact view once";
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_che")}));
  EXPECT_EQ(waitSwitches(switches + 2), switches + 2);
  QFile log(screen.DataFolder() + QStringLiteral("/AppLog.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_GT(text.lastIndexOf(QStringLiteral("CompactView OFF")), text.lastIndexOf(QStringLiteral("CompactView ON")))
    << "the compact view is not off again";

  // Ctrl+S writes the file: the close asks nothing, ends the program and leaves the backup
  // made on closing. Back on the Latin layout first: with Russian alone xdotool has to remap a
  // spare key for "s", and on a busy machine the program may read the key before the new map.
  ASSERT_EQ(RunTool(Tool(QStringLiteral("setxkbmap")), {QStringLiteral("us")}, screen.Environment()), 0);
  const QDateTime written = QFileInfo(screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt")).lastModified();
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  QElapsedTimer clock;
  clock.start();
  while (QFileInfo(screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt")).lastModified() == written &&
         clock.elapsed() < 15000)
    QThread::msleep(100);
  EXPECT_NE(QFileInfo(screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt")).lastModified(), written)
    << "Ctrl+S wrote nothing";
  ASSERT_TRUE(sxWindowClose::RequestClose(screen.Display().toLatin1().constData(), window.toULong()));
  EXPECT_TRUE(program.WaitExit(30000)) << "the close asked something: "
                                       << Describe(program.Ask(QStringLiteral("state")));
  EXPECT_TRUE(HasBackupNamed(screen, QStringLiteral("При закрытии")));
}
