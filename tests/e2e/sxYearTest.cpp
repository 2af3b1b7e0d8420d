// The year choice through the real window's keys: Ctrl+Shift+U switches to all years (the
// settings written first, since nothing is unsaved) and, once the all-years data are loaded,
// the same key on a Russian layout (Г) switches back; the caption ends with the year shown.
// The program runs in an X server of its own with a sandboxed home and is read from its
// caption and its log.
//
// Then with unsaved data: Ctrl+Shift+U asks "Сохранить изменения?" and Cancel keeps the year
// in the caption and the year link; on a Russian keyboard layout (setxkbmap in the test's own
// X server) the physical U key (Г) switches the same way, and a key pressed while the year is
// being loaded again is not lost. Read through the test probe and the log.

#include "sxProbedProgram.h"
#include "sxTabsHarness.h"
#include "sxWalkSupport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct TsxYearRun
{
  int ExitCode = -1;
  QString Output;
};

TsxYearRun RunIn(const QProcessEnvironment& AEnv, const QString& AProgram, const QStringList& AArgs)
{
  QProcess process;
  process.setProcessEnvironment(AEnv);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(AProgram, AArgs);
  TsxYearRun result;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  return result;
}

// Asks until APredicate holds or the time is out; whether it held.
bool WaitUntil(const std::function<bool()>& APredicate, int ATimeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  do {
    if (APredicate())
      return true;
    QThread::msleep(100);
  } while (clock.elapsed() < ATimeoutMs);
  return APredicate();
}

// Xvfb, a home and the program, for one test.
class TsxYearSession
{
public:
  TsxYearSession() : FHome(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/year-XXXXXX"))
  {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    FXDoTool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || FXDoTool.isEmpty())
      return;
    // Its errors (the keyboard map's warnings) go to a file: a pipe nobody reads would hold the
    // server, and the program on it, once full.
    FServer.setStandardErrorFile(QDir(FHome.path()).filePath(QStringLiteral("xvfb-errors.txt")));
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && !number.contains('\n') && FServer.state() != QProcess::NotRunning) {
      FServer.waitForReadyRead(200);
      number += FServer.readAllStandardOutput();
    }
    if (number.trimmed().isEmpty())
      return;
    const QString home = FHome.path();
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    FEnv.insert(QStringLiteral("HOME"), home);
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    FEnv.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      FEnv.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
    FEnv.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    FProgram = std::make_unique<sxE2e::TsxProbedProgram>(
      FEnv, QDir(home).filePath(QStringLiteral("program-output.txt")), QStringLiteral(TALLYRA_PROGRAM_PATH));
    FReady = true;
  }
  ~TsxYearSession()
  {
    FProgram.reset();
    if (FServer.state() != QProcess::NotRunning) {
      FServer.kill();
      FServer.waitForFinished();
    }
  }
  TsxYearSession(const TsxYearSession&) = delete;
  TsxYearSession& operator=(const TsxYearSession&) = delete;

  bool Ready() const { return FReady; }
  const QProcessEnvironment& Environment() const { return FEnv; }
  TsxYearRun XDoTool(const QStringList& AArgs) const { return RunIn(FEnv, FXDoTool, AArgs); }
  // The main window, once it shows.
  QString Window()
  {
    if (FWindow.isEmpty())
      WaitUntil(
        [this] {
          const TsxYearRun found =
            XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Tallyra ")});
          FWindow = found.ExitCode == 0 ? found.Output.split(QLatin1Char('\n')).value(0) : QString();
          return !FWindow.isEmpty();
        },
        60000);
    return FWindow;
  }
  QString Caption() { return XDoTool({QStringLiteral("getwindowname"), Window()}).Output; }
  QString Log() const
  {
    QFile file(FHome.path() + QStringLiteral("/Documents/TallyraFiles/AppLog.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QString ProgramOutput() { return FProgram ? FProgram->Output() : QString(); }

private:
  QTemporaryDir FHome;
  QProcess FServer;
  // Without the probe: this walk reads the caption and the log.
  std::unique_ptr<sxE2e::TsxProbedProgram> FProgram;
  QProcessEnvironment FEnv;
  QString FXDoTool;
  QString FWindow;
  bool FReady = false;
};

} // namespace

TEST(Year, CtrlShiftUAndTheRussianGheSwitchBetweenAllYearsAndTheYear)
{
  TsxYearSession session;
  ASSERT_TRUE(session.Ready()) << "the test needs Xvfb and xdotool";
  const QString window = session.Window();
  ASSERT_FALSE(window.isEmpty()) << session.ProgramOutput().toStdString();
  const QString year = QString::number(QDate::currentDate().year());
  ASSERT_TRUE(WaitUntil([&] { return session.Caption().endsWith(QStringLiteral(" ") + year); }, 30000))
    << session.Caption().toStdString();
  // The start-up is over once the year is shown and the log says so; the keys go to the
  // window under the pointer.
  ASSERT_TRUE(WaitUntil([&] { return session.Log().contains(QStringLiteral("Load data")); }, 30000));
  const TsxYearRun geometry = session.XDoTool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  ASSERT_EQ(geometry.ExitCode, 0);
  ASSERT_EQ(session.XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("400"),
                             QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1")})
              .ExitCode,
            0);
  QThread::msleep(300);

  const qsizetype from = session.Log().size();
  ASSERT_EQ(session.XDoTool({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}).ExitCode, 0);
  EXPECT_TRUE(WaitUntil([&] { return session.Caption().endsWith(QStringLiteral(" Все года")); }, 10000))
    << session.Caption().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return session.Log().mid(from).contains(QStringLiteral("Load data")); }, 30000))
    << session.Log().mid(from).toStdString();
  const QString log = session.Log().mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  EXPECT_GE(saved, 0) << log.toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Load data"), saved), saved) << log.toStdString();

  // The Russian layout is put in place for good before the key is pressed. Typed on the
  // English layout, xdotool would lend a spare key code to Г for the moment and take it back
  // right after the key: a program slow to read the changed key map then reads the key with
  // the map already taken back, and the key is lost.
  ASSERT_EQ(RunIn(session.Environment(), QStringLiteral("setxkbmap"), {QStringLiteral("ru")}).ExitCode, 0);
  ASSERT_TRUE(RunIn(session.Environment(), QStringLiteral("setxkbmap"), {QStringLiteral("-query")})
                .Output.contains(QStringLiteral("layout:     ru")));
  ASSERT_EQ(session.XDoTool({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_ghe")}).ExitCode, 0);
  EXPECT_TRUE(WaitUntil([&] { return session.Caption().endsWith(QStringLiteral(" ") + year); }, 10000))
    << session.Caption().toStdString();
}

using namespace sxTabsHarness;

namespace {

const QString cVegetables = QStringLiteral("Овощи, зелень");

QString Log(const TsxScreen& AScreen)
{
  QFile file(AScreen.DataFolder() + QStringLiteral("/AppLog.txt"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The year the window shows in its caption and its year link, and the list's item.
void ExpectYearShown(TsxProgram& AProgram, const QString& AText, const char* AWhere)
{
  const TsxReply year = AProgram.WaitFor(QStringLiteral("year"), [&AText](const TsxReply& R) {
    return R.value(QStringLiteral("combo")) == AText;
  });
  EXPECT_EQ(year.value("combo"), AText) << AWhere << ": " << Describe(year);
  EXPECT_TRUE(year.value("caption").endsWith(QStringLiteral(" ") + AText)) << AWhere << ": " << Describe(year);
  EXPECT_EQ(year.value("link"), QStringLiteral(" ") + AText + QStringLiteral("  ")) << AWhere << ": " << Describe(year);
}

// The question on the screen, answered by a click on its button.
bool Answer(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AButton)
{
  const TsxReply asked = AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal.text")) == QStringLiteral("Сохранить изменения?");
  });
  EXPECT_EQ(asked.value("modal.text"), QStringLiteral("Сохранить изменения?")) << Describe(asked);
  const QRect button = RectOf(asked.value(QStringLiteral("button.") + AButton));
  if (button.isEmpty())
    return false;
  AScreen.ClickAt(button.center());
  const TsxReply closed =
    AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  return closed.value(QStringLiteral("modal")).isEmpty();
}

// The number of times AText stands in the log after AFrom.
qsizetype CountSince(const QString& ALog, qsizetype AFrom, const QString& AText)
{
  return ALog.mid(AFrom).count(AText);
}

} // namespace

TEST(Year, TheYearKeysAskAboutUnsavedDataKeepACancelledYearAndLoseNoKeyOnARussianLayout)
{
  TsxScreen screen(QStringLiteral("year"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  TsxProgram program(screen);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state);
  const QString year = QString::number(QDate::currentDate().year());
  const QString allYears = QStringLiteral("Все года");
  ExpectYearShown(program, year, "at the start");

  // A new file opens on the settings page: the main table is brought forward as a user would.
  for (int i = 0; i < 10 && program.Ask(QStringLiteral("state")).value(QStringLiteral("page")) != "money"; ++i) {
    screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(200);
  }
  ASSERT_EQ(program.Ask(QStringLiteral("state")).value(QStringLiteral("page")), "money");

  // Unsaved data: an amount typed into a category's cell of this month.
  const TsxReply cell = sxWalk::CellInView(program, screen,
                                       QStringLiteral("cell fact:") + QDate::currentDate().toString(Qt::ISODate) +
                                         QLatin1Char(' ') + cVegetables);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  ASSERT_TRUE(screen.ClickAt(RectOf(cell.value("rect")).center()));
  QThread::msleep(300);
  ASSERT_TRUE(screen.XDo({QStringLiteral("type"), QStringLiteral("7")}));
  const TsxReply opened = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("7.00");
  });
  ASSERT_EQ(opened.value("dialog.value"), "7.00") << Describe(opened);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
                       return R.value(QStringLiteral("modal")).isEmpty();
                     }).value("modal").isEmpty());

  // Ctrl+Shift+U with unsaved data asks; Cancel keeps the year everywhere.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  ASSERT_TRUE(Answer(program, screen, QStringLiteral("Отмена")));
  ExpectYearShown(program, year, "cancelled");

  // Again, saved this time: all years.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  ASSERT_TRUE(Answer(program, screen, QStringLiteral("Да")));
  ExpectYearShown(program, allYears, "saved, all years");

  // A Russian layout: Ctrl+Shift and the physical U key (Г) go back to the year, asking
  // nothing since nothing is unsaved.
  QProcess setxkbmap;
  setxkbmap.setProcessEnvironment(screen.Environment());
  setxkbmap.start(QStringLiteral("setxkbmap"), {QStringLiteral("ru")});
  ASSERT_TRUE(setxkbmap.waitForFinished(10000) && setxkbmap.exitCode() == 0)
    << "setxkbmap ru: " << setxkbmap.readAllStandardError().toStdString();
  QThread::msleep(300);
  {
    QProcess query;
    query.setProcessEnvironment(screen.Environment());
    query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    query.waitForFinished(10000);
    ASSERT_TRUE(QString::fromUtf8(query.readAllStandardOutput()).contains(QStringLiteral("layout:     ru")));
  }
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_ghe")}));
  ExpectYearShown(program, year, "Г, back to the year");
  EXPECT_TRUE(program.Ask(QStringLiteral("state")).value("modal").isEmpty());

  // From the year to all years with nothing unsaved: the settings are written before the data
  // are loaded again.
  qsizetype from = Log(screen).size();
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_ghe")}));
  ExpectYearShown(program, allYears, "Г, all years");
  QElapsedTimer clock;
  clock.start();
  while (CountSince(Log(screen), from, QStringLiteral("Load data")) < 1 && clock.elapsed() < 10000)
    QThread::msleep(100);
  QString log = Log(screen).mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  EXPECT_GE(saved, 0) << log.toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Load data"), saved), saved) << log.toStdString();

  // Two switches typed at once: the second key arrives while the first one's year is being
  // loaded, and is carried out after it.
  from = Log(screen).size();
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"),
                          QStringLiteral("ctrl+shift+Cyrillic_ghe"), QStringLiteral("ctrl+shift+Cyrillic_ghe"),
                          QStringLiteral("ctrl+shift+Cyrillic_ghe")}));
  clock.restart();
  while (CountSince(Log(screen), from, QStringLiteral("Load data")) < 3 && clock.elapsed() < 15000)
    QThread::msleep(100);
  log = Log(screen).mid(from);
  EXPECT_EQ(CountSince(log, 0, QStringLiteral("Load data")), 3) << "a key was lost: " << log.toStdString();
  ExpectYearShown(program, year, "three switches");

  // A digit typed while the year is loaded again still opens the amount's dialog on the cell.
  from = Log(screen).size();
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"),
                          QStringLiteral("ctrl+shift+Cyrillic_ghe"), QStringLiteral("ctrl+shift+Cyrillic_ghe"),
                          QStringLiteral("5")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("5.00");
  });
  EXPECT_EQ(typed.value("dialog.value"), "5.00") << "the digit was lost: " << Describe(typed)
                                                 << Log(screen).mid(from).toStdString();
  ExpectYearShown(program, year, "two switches and a digit");
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
  EXPECT_TRUE(program.Running());
}
