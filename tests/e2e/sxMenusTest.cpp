// The context menus in the real program: a right click on the title of a category row of the
// main table opens the row's menu (a small window of its own, pictured), choosing "Скрыть"
// hides the row (the row below moves into its place) and the menu closes. The program runs in an X server of this test's own
// (Xvfb), over a sandboxed home, driven by xdotool and read through its test probe.

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using TsxMenuReply = QMap<QString, QString>;

const QString cMenuRow = QStringLiteral("Овощи, зелень");
// The row right below it.
const QString cNextRow = QStringLiteral("Приправы, специи");

QString MenuTool(const QString& AName)
{
  const QString path = QStandardPaths::findExecutable(AName);
  if (path.isEmpty())
    ADD_FAILURE() << AName.toStdString() << " is missing: the end-to-end test needs Xvfb, xdotool and imagemagick";
  return path;
}

struct TsxMenuRun
{
  int ExitCode = -1;
  QByteArray Output;
};

TsxMenuRun RunMenuTool(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv)
{
  QProcess process;
  process.setProcessEnvironment(AEnv);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(AProgram, AArgs);
  TsxMenuRun result;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Output = process.readAll();
  return result;
}

// Xvfb on a display number of its own choosing, for one test.
class TsxMenuXServer
{
public:
  TsxMenuXServer()
  {
    const QString xvfb = MenuTool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return;
    FProcess.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (clock.elapsed() < 20000 && !number.contains('\n') && FProcess.state() != QProcess::NotRunning) {
      FProcess.waitForReadyRead(200);
      number += FProcess.readAllStandardOutput();
    }
    if (!number.trimmed().isEmpty())
      FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~TsxMenuXServer()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished();
      }
    }
  }
  TsxMenuXServer(const TsxMenuXServer&) = delete;
  TsxMenuXServer& operator=(const TsxMenuXServer&) = delete;
  const QString& Display() const { return FDisplay; }

private:
  QProcess FProcess;
  QString FDisplay;
};

// A sandboxed home and the program running in it, with its probe.
class TsxMenuProgram
{
public:
  explicit TsxMenuProgram(const QString& ADisplay) : FDir(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/menus-XXXXXX"))
  {
    FEnv = QProcessEnvironment::systemEnvironment();
    const QString home = FDir.path();
    FEnv.insert(QStringLiteral("HOME"), home);
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    FEnv.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FEnv.insert(QStringLiteral("DISPLAY"), ADisplay);
    FEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      FEnv.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
    FEnv.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    FEnv.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    FEnv.insert(QStringLiteral("TALLYRA_TEST_PROBE"), Probe());
    QDir().mkpath(Probe());
    FProcess.setProcessEnvironment(FEnv);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QStringLiteral(TALLYRA_PROGRAM_PATH), {});
  }
  ~TsxMenuProgram()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
    if (::testing::Test::HasFailure()) {
      FDir.setAutoRemove(false);
      std::fprintf(stderr, "kept for a look: %s\n", qPrintable(FDir.path()));
    }
  }
  TsxMenuProgram(const TsxMenuProgram&) = delete;
  TsxMenuProgram& operator=(const TsxMenuProgram&) = delete;

  const QProcessEnvironment& Environment() const { return FEnv; }
  QString Home() const { return FDir.path(); }
  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  QString Output() { return QString::fromUtf8(FProcess.readAll()); }

  TsxMenuReply Ask(const QString& ARequest)
  {
    const QString reply = Probe() + QStringLiteral("/reply");
    QFile::remove(reply);
    {
      QFile request(Probe() + QStringLiteral("/request.tmp"));
      if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
      request.write(ARequest.toUtf8());
    }
    QFile::rename(Probe() + QStringLiteral("/request.tmp"), Probe() + QStringLiteral("/request"));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(reply)) {
      if (clock.elapsed() > 10000 || !Running())
        return {};
      QThread::msleep(20);
    }
    QFile file(reply);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    TsxMenuReply result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
        result.insert(line.left(eq), line.mid(eq + 1));
    return result;
  }

  TsxMenuReply WaitFor(const QString& ARequest, const std::function<bool(const TsxMenuReply&)>& APredicate,
                       int ATimeoutMs)
  {
    QElapsedTimer clock;
    clock.start();
    TsxMenuReply reply;
    do {
      reply = Ask(ARequest);
      if (!reply.isEmpty() && APredicate(reply))
        return reply;
      QThread::msleep(50);
    } while (clock.elapsed() < ATimeoutMs && Running());
    return reply;
  }

  // The tool's output; null when it failed.
  QString XDo(const QStringList& AArgs)
  {
    const QString tool = MenuTool(QStringLiteral("xdotool"));
    if (tool.isEmpty())
      return {};
    const TsxMenuRun run = RunMenuTool(tool, AArgs, FEnv);
    if (run.ExitCode != 0)
      return QString();
    // Empty but not null: the tool ran.
    return run.Output.isEmpty() ? QStringLiteral("") : QString::fromUtf8(run.Output);
  }

  // The visible windows titled ATitle, as "x,y,w,h".
  std::optional<QRect> VisibleWindow(const QString& ATitle)
  {
    const QString ids = XDo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^") + ATitle + QStringLiteral("$")});
    const QStringList list = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (list.isEmpty())
      return std::nullopt;
    const QString shell = XDo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), list.first()});
    QMap<QString, int> values;
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
        values.insert(line.left(eq), line.mid(eq + 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                 values.value(QStringLiteral("HEIGHT")));
  }

private:
  QString Probe() const { return FDir.path() + QStringLiteral("/probe"); }

  QTemporaryDir FDir;
  QProcessEnvironment FEnv;
  QProcess FProcess;
};

QRect MenuRectOf(const QString& AText)
{
  const QStringList parts = AText.split(QLatin1Char(','));
  return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()) : QRect();
}

} // namespace

TEST(Menus, ARightClickOnACategoryRowOpensItsMenuAndChoosingHideRunsItAndClosesTheMenu)
{
  TsxMenuXServer server;
  ASSERT_FALSE(server.Display().isEmpty()) << "no X server";
  ASSERT_FALSE(MenuTool(QStringLiteral("xdotool")).isEmpty());
  TsxMenuProgram program(server.Display());
  const TsxMenuReply state = program.WaitFor(
    QStringLiteral("state"), [](const TsxMenuReply& R) { return R.value(QStringLiteral("starting")) == "0"; }, 60000);
  ASSERT_EQ(state.value("starting"), "0") << program.Output().toStdString();
  // A new file opens on the settings page; the main table is brought to the front as a user would.
  for (int i = 0; i < 10 && program.Ask(QStringLiteral("state")).value(QStringLiteral("page")) != "money"; ++i) {
    program.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(200);
  }
  ASSERT_EQ(program.Ask(QStringLiteral("state")).value(QStringLiteral("page")), "money");
  const QString cell = QStringLiteral("cell fact:") + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char(' ') + cMenuRow;
  program.WaitFor(cell, [](const TsxMenuReply& R) { return R.value("found") == "1"; }, 10000);
  // The row is scrolled onto the screen with the wheel.
  TsxMenuReply before = program.Ask(cell);
  for (int i = 0; i < 40 && before.value("found") == "1" && before.value("visible") != "1"; ++i) {
    const QRect rect = MenuRectOf(before.value(QStringLiteral("rect")));
    const QRect area = MenuRectOf(before.value(QStringLiteral("area")));
    if (area.isEmpty())
      break;
    program.XDo({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y()),
                 QStringLiteral("click"), rect.center().y() > area.center().y() ? QStringLiteral("5") : QStringLiteral("4")});
    QThread::msleep(100);
    before = program.Ask(cell);
  }
  ASSERT_EQ(before.value("visible"), "1") << "the row is not on the screen";
  const TsxMenuReply grid = program.Ask(QStringLiteral("painted money"));
  const QRect gridRect = MenuRectOf(grid.value(QStringLiteral("rect")));
  const QRect cellRect = MenuRectOf(before.value(QStringLiteral("rect")));
  ASSERT_FALSE(gridRect.isEmpty());
  // The row's title, at the left of the table: well inside it, past the indent of a child row
  // (whose width follows the table's width).
  const QPoint title(gridRect.left() + 80, cellRect.center().y());
  ASSERT_FALSE(program.XDo({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                            QStringLiteral("click"), QStringLiteral("3")})
                 .isNull());
  std::optional<QRect> menu;
  QElapsedTimer clock;
  clock.start();
  while (!menu && clock.elapsed() < 5000) {
    QThread::msleep(100);
    menu = program.VisibleWindow(QStringLiteral("Меню"));
  }
  ASSERT_TRUE(menu) << "no menu opened";
  EXPECT_NEAR(menu->top(), cellRect.top(), cellRect.height() + 4) << "the menu stands at its row";
  // A picture of the menu for the documentation.
  if (const QString import = MenuTool(QStringLiteral("import")); !import.isEmpty())
    RunMenuTool(import, {QStringLiteral("-window"), QStringLiteral("root"), program.Home() + QStringLiteral("/menu.png")},
                program.Environment());
  QFile::remove(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-menu.png"));
  QFile::copy(program.Home() + QStringLiteral("/menu.png"), QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/category-menu.png"));

  // Top to bottom: "Удалить", "Скрыть", "Показать на отдельной закладке", "Свойства...".
  const int itemHeight = (menu->height() - 4) / 4;
  const QPoint hide(menu->center().x(), menu->top() + 2 + itemHeight + itemHeight / 2);
  ASSERT_FALSE(program.XDo({QStringLiteral("mousemove"), QString::number(hide.x()), QString::number(hide.y()),
                            QStringLiteral("click"), QStringLiteral("1")})
                 .isNull());
  // The row is gone from the table: the row below it moves up into its place.
  const QString next = QStringLiteral("cell fact:") + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char(' ') + cNextRow;
  const TsxMenuReply after = program.WaitFor(
    next, [&](const TsxMenuReply& R) { return MenuRectOf(R.value(QStringLiteral("rect"))).top() == cellRect.top(); }, 5000);
  EXPECT_EQ(MenuRectOf(after.value(QStringLiteral("rect"))).top(), cellRect.top()) << "the row was not hidden";
  if (::testing::Test::HasFailure())
    if (const QString import = MenuTool(QStringLiteral("import")); !import.isEmpty())
      RunMenuTool(import, {QStringLiteral("-window"), QStringLiteral("root"), program.Home() + QStringLiteral("/after.png")},
                  program.Environment());
  QThread::msleep(300);
  EXPECT_FALSE(program.VisibleWindow(QStringLiteral("Меню"))) << "the menu stayed open";
  EXPECT_TRUE(program.Running()) << program.Output().toStdString();
}
