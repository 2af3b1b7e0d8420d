// A category tab in the real program: opened from the main table with the mouse, it shows
// the category's operations and, on its diagram view, a bar for each period; after a restart
// it is open again and active. Runs its own X server (the other end-to-end tests keep theirs
// to themselves); the screen with the tab's bars is kept as category-tab.png in the build's
// end-to-end folder.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "sxWindowClose.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using TsxReply = QMap<QString, QString>;

// A kind of expenses that the data file maker gives operations.
const QString cCategory = QStringLiteral("Питание");

QString Tool(const QString& AName)
{
  const QString path = QStandardPaths::findExecutable(AName);
  if (path.isEmpty())
    ADD_FAILURE() << AName.toStdString() << " is missing (apt-get install xvfb xdotool imagemagick)";
  return path;
}

int RunTool(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv,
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
  TsxScreen() : FHome(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/tabs-XXXXXX"))
  {
    const QString xvfb = Tool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return;
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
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
    if (FServer.state() != QProcess::NotRunning) {
      FServer.terminate();
      if (!FServer.waitForFinished(5000)) {
        FServer.kill();
        FServer.waitForFinished();
      }
    }
  }
  TsxScreen(const TsxScreen&) = delete;
  TsxScreen& operator=(const TsxScreen&) = delete;

  const QString& Display() const { return FDisplay; }
  QString Home() const { return FHome.path(); }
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
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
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
};

// The running program and its probe.
class TsxProgram
{
public:
  explicit TsxProgram(const TsxScreen& AScreen) : FScreen(AScreen)
  {
    QDir().mkpath(AScreen.ProbeFolder());
    FProcess.setProcessEnvironment(AScreen.Environment());
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QStringLiteral(TALLYRA_PROGRAM_PATH), {});
  }
  ~TsxProgram()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
  }
  TsxProgram(const TsxProgram&) = delete;
  TsxProgram& operator=(const TsxProgram&) = delete;

  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  bool WaitExit(int ATimeoutMs) { return FProcess.waitForFinished(ATimeoutMs); }

  TsxReply Ask(const QString& ARequest)
  {
    const QString reply = File(QStringLiteral("reply"));
    QFile::remove(reply);
    {
      QFile request(File(QStringLiteral("request.tmp")));
      if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
      request.write(ARequest.toUtf8());
    }
    QFile::rename(File(QStringLiteral("request.tmp")), File(QStringLiteral("request")));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(reply)) {
      if (clock.elapsed() > 10000 || !Running()) {
        QFile::remove(File(QStringLiteral("request")));
        return {};
      }
      QThread::msleep(20);
    }
    QFile file(reply);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    TsxReply result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq > 0)
        result.insert(line.left(eq), line.mid(eq + 1));
    }
    file.close();
    QFile::remove(reply);
    return result;
  }
  TsxReply WaitFor(const QString& ARequest, const std::function<bool(const TsxReply&)>& APredicate,
                   int ATimeoutMs = 15000)
  {
    QElapsedTimer clock;
    clock.start();
    TsxReply reply;
    do {
      reply = Ask(ARequest);
      if (!reply.isEmpty() && APredicate(reply))
        return reply;
      QThread::msleep(50);
    } while (clock.elapsed() < ATimeoutMs && Running());
    return reply;
  }
  TsxReply WaitStarted()
  {
    return WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("starting")) == "0"; },
                   60000);
  }

private:
  QString File(const QString& AName) const { return QDir(FScreen.ProbeFolder()).filePath(AName); }

  const TsxScreen& FScreen;
  QProcess FProcess;
};

QRect RectOf(const QString& AText)
{
  const QStringList parts = AText.split(QLatin1Char(','));
  return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()) : QRect();
}

std::string Describe(const TsxReply& AReply)
{
  QString text;
  for (auto it = AReply.begin(); it != AReply.end(); ++it)
    text += it.key() + QLatin1Char('=') + it.value() + QStringLiteral("; ");
  return text.isEmpty() ? std::string("(no answer)") : text.toStdString();
}

// The year cell of the row, scrolled into view with the wheel as a user would.
TsxReply YearCellInView(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& ARow)
{
  const QString request = QStringLiteral("cell year ") + ARow;
  TsxReply cell = AProgram.Ask(request);
  for (int i = 0; i < 40 && cell.value(QStringLiteral("found")) == "1" && cell.value(QStringLiteral("visible")) != "1";
       ++i) {
    const QRect rect = RectOf(cell.value(QStringLiteral("rect")));
    const QRect area = RectOf(cell.value(QStringLiteral("area")));
    if (area.isEmpty())
      break;
    AScreen.ClickAt(area.center(), rect.center().y() > area.center().y() ? 5 : 4);
    QThread::msleep(100);
    cell = AProgram.Ask(request);
  }
  return cell;
}

// Closes the window; a question about unsaved changes is answered "Да".
void CloseWithSaving(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  const unsigned long window = AProgram.Ask(QStringLiteral("state")).value("window").toULong();
  ASSERT_TRUE(sxWindowClose::RequestClose(AScreen.Display().toLatin1().constData(), window));
  QElapsedTimer clock;
  clock.start();
  while (AProgram.Running() && clock.elapsed() < 30000) {
    const TsxReply state = AProgram.Ask(QStringLiteral("state"));
    const QRect yes = RectOf(state.value(QStringLiteral("button.Да")));
    if (!yes.isEmpty())
      AScreen.ClickAt(yes.center());
    AProgram.WaitExit(300);
  }
  ASSERT_FALSE(AProgram.Running()) << "the program did not end";
}

TEST(Tabs, ACategoryTabOpenedFromTheMainTableShowsItsOperationsAndBarsAndComesBackAfterARestart)
{
  TsxScreen screen;
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("3000")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  {
    TsxProgram program(screen);
    const TsxReply started = program.WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_EQ(started.value("page"), "money") << Describe(started);

    // Wide enough for the year's total to show beside the months.
    const QString window = started.value(QStringLiteral("window"));
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1270"), QStringLiteral("1000")}));
    QThread::msleep(500);
    // A right click on the category group's title opens the row's menu; from the top: "Удалить",
    // "Скрыть", "Метки вместо категорий", "Настроить список", "Добавить", "Показать на отдельной
    // закладке", "Свойства...".
    const TsxReply cell = YearCellInView(program, screen, cCategory);
    ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
    const QRect gridRect = RectOf(program.Ask(QStringLiteral("painted money")).value(QStringLiteral("rect")));
    ASSERT_FALSE(gridRect.isEmpty());
    ASSERT_TRUE(screen.ClickAt(QPoint(gridRect.left() + 40, RectOf(cell.value("rect")).center().y()), 3));
    QRect menu;
    QElapsedTimer menuClock;
    menuClock.start();
    while (menu.isEmpty() && menuClock.elapsed() < 5000) {
      QThread::msleep(100);
      menu = screen.VisibleWindow(QStringLiteral("Меню"));
    }
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened";
    const int itemHeight = (menu.height() - 4) / 7;
    ASSERT_TRUE(screen.ClickAt(QPoint(menu.center().x(), menu.top() + 2 + 5 * itemHeight + itemHeight / 2)));

    const TsxReply tab = program.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == QStringLiteral("TsxMoneyCategoryTab");
    });
    ASSERT_EQ(tab.value("tab"), "TsxMoneyCategoryTab") << Describe(tab);
    EXPECT_EQ(tab.value("tab.title"), cCategory);
    EXPECT_GT(tab.value("tab.operations").toInt(), 0) << Describe(tab);

    // The diagram's switch shows the bars, one per period with expenses.
    const QRect diagram = RectOf(tab.value(QStringLiteral("switch.DIAGRAM")));
    ASSERT_FALSE(diagram.isEmpty()) << Describe(tab);
    ASSERT_TRUE(screen.ClickAt(diagram.center()));
    const TsxReply bars = program.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
      return R.value(QStringLiteral("tab.view")) == QStringLiteral("DIAGRAM") && R.value("tab.bars").toInt() > 0;
    });
    EXPECT_EQ(bars.value("tab.view"), "DIAGRAM") << Describe(bars);
    EXPECT_GT(bars.value("tab.bars").toInt(), 0) << Describe(bars);
    QThread::msleep(500);
    EXPECT_FALSE(screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-tab.png")).isNull());

    CloseWithSaving(program, screen);
  }
  // Started again: the tab is back, and it is the active page.
  TsxProgram again(screen);
  const TsxReply started = again.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const TsxReply tab = again.WaitFor(QStringLiteral("tab"), [](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == QStringLiteral("TsxMoneyCategoryTab") &&
           R.value(QStringLiteral("tab.operations")).toInt() > 0;
  });
  EXPECT_EQ(tab.value("tab"), "TsxMoneyCategoryTab") << Describe(tab);
  EXPECT_EQ(tab.value("tab.title"), cCategory);
  EXPECT_GT(tab.value("tab.operations").toInt(), 0) << Describe(tab);
}

} // namespace
