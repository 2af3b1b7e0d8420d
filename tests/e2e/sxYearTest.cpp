// The year choice through the real window's keys: Ctrl+Shift+U switches to all years (the
// settings written first, since nothing is unsaved) and the same key on a Russian layout (Г)
// switches back; the caption ends with the year shown. The program runs in an X server of its
// own with a sandboxed home and is read from its caption and its log.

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
    FProgram.setProcessEnvironment(FEnv);
    FProgram.setProcessChannelMode(QProcess::MergedChannels);
    FProgram.start(QStringLiteral(TALLYRA_PROGRAM_PATH), {});
    FReady = true;
  }
  ~TsxYearSession()
  {
    for (QProcess* process : {&FProgram, &FServer})
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished();
      }
  }
  TsxYearSession(const TsxYearSession&) = delete;
  TsxYearSession& operator=(const TsxYearSession&) = delete;

  bool Ready() const { return FReady; }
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
  QString ProgramOutput() { return QString::fromUtf8(FProgram.readAll()); }

private:
  QTemporaryDir FHome;
  QProcess FServer;
  QProcess FProgram;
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
  WaitUntil([&] { return session.Log().mid(from).contains(QStringLiteral("Load data")); }, 10000);
  const QString log = session.Log().mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  EXPECT_GE(saved, 0) << log.toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Load data"), saved), saved) << log.toStdString();

  ASSERT_EQ(session.XDoTool({QStringLiteral("key"), QStringLiteral("ctrl+shift+Cyrillic_ghe")}).ExitCode, 0);
  EXPECT_TRUE(WaitUntil([&] { return session.Caption().endsWith(QStringLiteral(" ") + year); }, 10000))
    << session.Caption().toStdString();
}
