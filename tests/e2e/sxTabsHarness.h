#pragma once
// What the end-to-end tests of the tabs share: an X server of their own with a sandboxed home,
// the real program started in it with the test probe on, the probe's answers, and the tools
// (xdotool, import) run against that display; a window manager (openbox) on that display for
// the steps a window manager changes.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "sxProbedProgram.h"
#include "sxWindowClose.h"

#include <cstdio>
#include <functional>
#include <string>

namespace sxTabsHarness {

using sxE2e::TsxReply;

inline QString Tool(const QString& AName)
{
  const QString path = QStandardPaths::findExecutable(AName);
  if (path.isEmpty())
    ADD_FAILURE() << AName.toStdString() << " is missing (apt-get install xvfb xdotool imagemagick)";
  return path;
}

inline std::string WrittenText(const QString& APath)
{
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

inline int RunTool(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv,
            int ATimeoutMs = 30000, QByteArray* AOutput = nullptr)
{
  QProcess process;
  process.setProcessEnvironment(AEnv);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(AProgram, AArgs);
  if (!process.waitForFinished(ATimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  if (AOutput)
    *AOutput = process.readAll();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Xvfb on a display of its own choosing, and a sandboxed home under it.
class TsxScreen
{
public:
  // ASize: the screen's size in pixels, 1280 × 1024 unless given.
  explicit TsxScreen(const QString& AName, const QString& ASize = QStringLiteral("1280x1024"))
    : FHome(QStringLiteral(TALLYRA_E2E_WORK) + QLatin1Char('/') + AName + QStringLiteral("-XXXXXX"))
  {
    const QString xvfb = Tool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return;
    // Its errors (warnings of the keyboard maps each setxkbmap loads) go to a file: a pipe nobody
    // reads would hold the server, and every program on the screen, once full.
    FServer.setStandardErrorFile(QDir(Home()).filePath(QStringLiteral("xvfb-errors.txt")));
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), ASize + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (clock.elapsed() < 20000 && !number.contains('\n') && FServer.state() != QProcess::NotRunning) {
      FServer.waitForReadyRead(200);
      number += FServer.readAllStandardOutput();
    }
    if (!number.trimmed().isEmpty())
      FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~TsxScreen()
  {
    if (::testing::Test::HasFailure()) {
      FHome.setAutoRemove(false);
      std::fprintf(stderr, "kept for a look: %s\n", qPrintable(FHome.path()));
    }
    for (QProcess* process : {&FWindowManager, &FServer})
      if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
          process->kill();
          process->waitForFinished();
        }
      }
  }
  TsxScreen(const TsxScreen&) = delete;
  TsxScreen& operator=(const TsxScreen&) = delete;

  const QString& Display() const { return FDisplay; }
  QString Home() const { return FHome.path(); }

  // Puts openbox, with its default settings, in charge of this screen, as on a user's desktop:
  // it decorates, places, stacks and focuses the windows and takes its own keys (Alt+Space
  // among them). A walk calls it for the steps a window manager changes, before or after the
  // program starts; it ends with the screen. False (and a failure that says why) when openbox
  // is missing or has not taken the screen within 20 seconds.
  bool StartWindowManager()
  {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
      ADD_FAILURE() << "openbox is missing (make deps installs it: apt-get install openbox)";
      return false;
    }
    if (FDisplay.isEmpty())
      return false;
    FWindowManager.setProcessEnvironment(Environment());
    FWindowManager.setProcessChannelMode(QProcess::MergedChannels);
    FWindowManager.setStandardOutputFile(QDir(Home()).filePath(QStringLiteral("openbox-output.txt")));
    // The sandboxed home holds no settings of its own: the ones openbox comes with apply.
    FWindowManager.start(openbox, {QStringLiteral("--sm-disable")});
    const std::string name = sxWindowClose::WaitForWindowManager(FDisplay.toLatin1().constData(), 20000, [this] {
      return !FWindowManager.waitForFinished(0) && FWindowManager.state() != QProcess::NotRunning;
    });
    if (!name.empty())
      return true;
    ADD_FAILURE() << "openbox did not take the screen " << FDisplay.toStdString() << " ("
                  << (FWindowManager.state() == QProcess::NotRunning
                        ? "it ended with " + std::to_string(FWindowManager.exitCode())
                        : std::string("it runs"))
                  << "): " << WrittenText(QDir(Home()).filePath(QStringLiteral("openbox-output.txt")));
    return false;
  }
  // The process of the window manager StartWindowManager started; 0 without one.
  qint64 WindowManagerPid() const { return FWindowManager.processId(); }
  QString DataFolder() const { return Home() + QStringLiteral("/Documents/TallyraFiles"); }
  QString ProbeFolder() const { return Home() + QStringLiteral("/probe"); }

  QProcessEnvironment Environment() const
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), Home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home() + QStringLiteral("/run"));
    QDir().mkpath(Home() + QStringLiteral("/run"));
    QFile::setPermissions(Home() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("TALLYRA_TEST_PROBE"), ProbeFolder());
    // The pictures for the documentation are taken in the locale their caller names (the
    // user's figures and dates as a Russian user sees them); the checks run in C.UTF-8.
    const QString locale = qEnvironmentVariable("TALLYRA_E2E_LOCALE", QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
  }

  bool XDo(const QStringList& AArgs) const
  {
    const QString tool = Tool(QStringLiteral("xdotool"));
    return !tool.isEmpty() && RunTool(tool, AArgs, Environment()) == 0;
  }
  // The geometry of the visible window titled exactly ATitle; empty while there is none.
  QRect VisibleWindow(const QString& ATitle) const
  {
    const QString tool = Tool(QStringLiteral("xdotool"));
    QByteArray ids;
    if (tool.isEmpty() || RunTool(tool,
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^") + ATitle + QStringLiteral("$")},
                                  Environment(), 30000, &ids) != 0)
      return {};
    const QList<QByteArray> list = ids.split('\n');
    if (list.isEmpty() || list.first().trimmed().isEmpty())
      return {};
    QByteArray shell;
    RunTool(tool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(list.first().trimmed())},
            Environment(), 30000, &shell);
    QMap<QString, int> values;
    for (const QByteArray& line : shell.split('\n'))
      if (const qsizetype eq = line.indexOf('='); eq > 0)
        values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).trimmed().toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                 values.value(QStringLiteral("HEIGHT")));
  }
  bool ClickAt(const QPoint& APoint, int AButton = 1) const
  {
    return XDo({QStringLiteral("mousemove"), QString::number(APoint.x()), QString::number(APoint.y()),
                QStringLiteral("click"), QString::number(AButton)});
  }
  QImage Screenshot(const QString& AFile) const
  {
    const QString import = Tool(QStringLiteral("import"));
    if (import.isEmpty() || RunTool(import, {QStringLiteral("-window"), QStringLiteral("root"), AFile}, Environment()))
      return {};
    return QImage(AFile);
  }

private:
  QTemporaryDir FHome;
  QProcess FServer;
  QString FDisplay;
  QProcess FWindowManager;
};

// The running program and its probe, its output in the screen's home.
class TsxProgram : public sxE2e::TsxProbedProgram
{
public:
  // AProgram: the program's file, the built one unless given.
  explicit TsxProgram(const TsxScreen& AScreen, const QString& AProgram = QStringLiteral(TALLYRA_PROGRAM_PATH))
    : TsxProbedProgram(AScreen.Environment(), QDir(AScreen.Home()).filePath(QStringLiteral("program-output.txt")),
                       AProgram)
  {
  }

  bool WaitExit(int ATimeoutMs) { return WaitFinished(ATimeoutMs); }
  TsxReply WaitStarted() { return WaitStartUpOver(); }
};

inline QRect RectOf(const QString& AText)
{
  const QStringList parts = AText.split(QLatin1Char(','));
  return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()) : QRect();
}

inline std::string Describe(const TsxReply& AReply)
{
  QString text;
  for (auto it = AReply.begin(); it != AReply.end(); ++it)
    text += it.key() + QLatin1Char('=') + it.value() + QStringLiteral("; ");
  return text.isEmpty() ? std::string("(no answer)") : text.toStdString();
}

} // namespace sxTabsHarness
