// The first five minutes of a user, end to end: the built program itself in a real X server
// (Xvfb), a sandboxed home, a pinned Russian locale and no network, driven by real key and
// mouse events (xdotool) and closed the way a window manager closes a window. What the
// program shows is read through its test probe (TALLYRA_TEST_PROBE) and, for one cell, from
// the screen's pixels; what it stored is read from its data file (inflated and parsed here).

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zlib.h>

#include "sxProbedProgram.h"
#include "sxWindowClose.h"
#include "sxMoneyModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// QString in the failure messages.
void PrintTo(const QString& AText, std::ostream* AOut)
{
  *AOut << '"' << AText.toStdString() << '"';
}

namespace {

using sxE2e::TsxReply;

const QString cVegetables = QStringLiteral("Овощи, зелень");

QString WorkFolder()
{
  return QStringLiteral(TALLYRA_E2E_WORK);
}

// A tool the test needs, or a failure that says how to get it.
QString Tool(const QString& AName)
{
  const QString path = QStandardPaths::findExecutable(AName);
  if (path.isEmpty())
    ADD_FAILURE() << AName.toStdString() << " is missing: the end-to-end test needs Xvfb, xdotool and imagemagick "
                  << "(make test installs them: apt-get install xvfb xdotool imagemagick)";
  return path;
}

struct TsxRunResult
{
  int ExitCode = -1;
  QByteArray Output;
};

TsxRunResult RunTool(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv,
                 int ATimeoutMs = 30000)
{
  QProcess process;
  process.setProcessEnvironment(AEnv);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(AProgram, AArgs);
  TsxRunResult result;
  if (!process.waitForFinished(ATimeoutMs)) {
    process.kill();
    process.waitForFinished();
    result.Output = "timed out: " + process.readAll();
    return result;
  }
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Output = process.readAll();
  return result;
}

// The locale the program runs in, once LocaleEnvironment has chosen it ("ru_RU.UTF-8" or
// "C.UTF-8"): the painted figures are read in it.
QString& ChosenLocale()
{
  static QString name = QStringLiteral("ru_RU.UTF-8");
  return name;
}

// The Russian UTF-8 locale compiled into AFolder, once for every walk of the build: walks run side
// by side, so one compiles under a lock into a private folder and renames it into place, and
// the others wait for it and take the finished one. False when it could not be made.
bool CompileRussianLocale(const QString& AFolder, const QProcessEnvironment& AEnv)
{
  const QString compiled = AFolder + QStringLiteral("/ru_RU.UTF-8");
  auto made = [&compiled] { return QFileInfo::exists(compiled + QStringLiteral("/LC_CTYPE")); };
  if (made())
    return true;
  QDir().mkpath(AFolder);
  QLockFile lock(AFolder + QStringLiteral("/.compiling.lock"));
  lock.setStaleLockTime(0); // a run killed mid-way is found by its process, not by the lock's age
  if (!lock.tryLock(300000))
    return made();
  if (made())
    return true;
  const QString draft = compiled + QStringLiteral(".draft-%1").arg(QCoreApplication::applicationPid());
  QDir(draft).removeRecursively();
  const TsxRunResult result =
    RunTool(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"), QStringLiteral("UTF-8"), draft}, AEnv,
            120000);
  if (!QFileInfo::exists(draft + QStringLiteral("/LC_CTYPE"))) {
    std::fprintf(stderr, "localedef failed (exit %d): %s\n", result.ExitCode, result.Output.constData());
    QDir(draft).removeRecursively();
    return false;
  }
  QDir(compiled).removeRecursively(); // a folder left half made by a run that was killed
  const bool renamed = QDir().rename(draft, compiled);
  if (!renamed)
    QDir(draft).removeRecursively();
  return made();
}

// The Russian UTF-8 locale: the system's when it has one (make test makes it), else compiled
// once into the build folder (LOCPATH), else C.UTF-8, whose figures the walks then read in it
// (the program's texts are Russian in any locale). Decided once.
QProcessEnvironment LocaleEnvironment(QProcessEnvironment AEnv)
{
  static const std::pair<QString, QString> choice = [&AEnv] {
    const QByteArray known = RunTool(QStringLiteral("locale"), {QStringLiteral("-a")}, AEnv).Output.toLower();
    if (known.contains("ru_ru.utf8"))
      return std::pair<QString, QString>(QString(), QStringLiteral("ru_RU.UTF-8"));
    const QString folder = WorkFolder() + QStringLiteral("/locale");
    if (!CompileRussianLocale(folder, AEnv)) {
      std::fprintf(stderr, "no ru_RU.UTF-8 locale could be made (the locales package is missing): the walks run "
                           "in C.UTF-8 and read its figures\n");
      return std::pair<QString, QString>(QString(), QStringLiteral("C.UTF-8"));
    }
    return std::pair<QString, QString>(folder, QStringLiteral("ru_RU.UTF-8"));
  }();
  ChosenLocale() = choice.second;
  if (!choice.first.isEmpty())
    AEnv.insert(QStringLiteral("LOCPATH"), choice.first);
  AEnv.insert(QStringLiteral("LANG"), choice.second);
  AEnv.insert(QStringLiteral("LC_ALL"), choice.second);
  return AEnv;
}

// Xvfb on a display number of its own choosing, for the whole run.
class TsxXServer
{
public:
  TsxXServer()
  {
    const QString xvfb = Tool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return;
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    // Its errors go to a file: a pipe nobody reads would hold the server, and every program on
    // the screen, once full (the keyboard maps' warnings add up over the run).
    FErrors = QDir(WorkFolder()).filePath(QStringLiteral("xvfb-errors-%1.txt").arg(QCoreApplication::applicationPid()));
    FProcess.setStandardErrorFile(FErrors);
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
    if (number.trimmed().isEmpty()) {
      QFile errors(FErrors);
      ADD_FAILURE() << "Xvfb did not start: "
                    << (errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : std::string());
      return;
    }
    FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~TsxXServer()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished();
      }
    }
    QFile::remove(FErrors);
  }
  TsxXServer(const TsxXServer&) = delete;
  TsxXServer& operator=(const TsxXServer&) = delete;

  const QString& Display() const { return FDisplay; }

private:
  QProcess FProcess;
  QString FDisplay;
  QString FErrors;
};

TsxXServer* XServer = nullptr;

// A sandboxed home: the user's data folder, log and backups land in it.
class TsxHome
{
public:
  TsxHome() : FDir(WorkFolder() + QStringLiteral("/home-XXXXXX")) {}
  // After a failure the home stays, with the screenshots, the log and the data file.
  ~TsxHome()
  {
    if (::testing::Test::HasFailure()) {
      FDir.setAutoRemove(false);
      std::fprintf(stderr, "kept for a look: %s\n", qPrintable(FDir.path()));
    }
  }
  TsxHome(const TsxHome&) = delete;
  TsxHome& operator=(const TsxHome&) = delete;
  QString Path() const { return FDir.path(); }
  QString DataFolder() const { return FDir.path() + QStringLiteral("/Documents/TallyraFiles"); }
  QString DataFile() const { return DataFolder() + QStringLiteral("/iCurrentUserData.idt"); }
  QString ProbeFolder() const { return FDir.path() + QStringLiteral("/probe"); }

  QProcessEnvironment Environment() const
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), Path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path() + QStringLiteral("/run"));
    QDir().mkpath(Path() + QStringLiteral("/run"));
    QFile::setPermissions(Path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
    if (XServer)
      env.insert(QStringLiteral("DISPLAY"), XServer->Display());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No network: every download goes to a closed local port and fails at once.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
    env.remove(QStringLiteral("no_proxy"));
    env.remove(QStringLiteral("NO_PROXY"));
    env.insert(QStringLiteral("TALLYRA_TEST_PROBE"), ProbeFolder());
    return LocaleEnvironment(env);
  }

private:
  QTemporaryDir FDir;
};

// The running program and its probe.
bool XDoTool(const TsxHome& AHome, const QStringList& AArgs);

class TsxProgram : public sxE2e::TsxProbedProgram
{
public:
  explicit TsxProgram(const TsxHome& AHome)
    : TsxProbedProgram(AHome.Environment(), QDir(AHome.Path()).filePath(QStringLiteral("program-output.txt")),
                       QStringLiteral(TALLYRA_PROGRAM_PATH)),
      FHome(AHome)
  {
  }

  // The state once the start-up is over. A new file opens on the settings page (StartPage
  // tells); the main table, where the tests work, is then brought to the front as a user
  // would, with Ctrl+Tab.
  TsxReply WaitStarted()
  {
    TsxReply state = WaitStartUpOver();
    FStartPage = state.value(QStringLiteral("page"));
    for (int i = 0; i < 12 && state.value(QStringLiteral("page")) == QLatin1String("settings"); ++i) {
      XDoTool(FHome, {QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
      state = WaitFor(QStringLiteral("state"),
                      [](const TsxReply& R) { return R.value(QStringLiteral("page")) != QLatin1String("settings"); }, 1500);
    }
    return state;
  }
  QString StartPage() const { return FStartPage; }

  std::optional<int> WaitExit(int ATimeoutMs) { return WaitFinished(ATimeoutMs) ? ExitCode() : std::nullopt; }

private:
  const TsxHome& FHome;
  QString FStartPage;
};

// Real input through xdotool.
bool XDoTool(const TsxHome& AHome, const QStringList& AArgs)
{
  const QString tool = Tool(QStringLiteral("xdotool"));
  if (tool.isEmpty())
    return false;
  const TsxRunResult result = RunTool(tool, AArgs, AHome.Environment());
  EXPECT_EQ(result.ExitCode, 0) << "xdotool " << AArgs.join(' ').toStdString() << ": " << result.Output.toStdString();
  return result.ExitCode == 0;
}

QRect RectOf(const QString& AText)
{
  const QStringList parts = AText.split(QLatin1Char(','));
  if (parts.size() != 4)
    return {};
  return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

bool Click(const TsxHome& AHome, const QRect& ARect)
{
  const QPoint center = ARect.center();
  return XDoTool(AHome, {QStringLiteral("mousemove"), QString::number(center.x()), QString::number(center.y()),
                         QStringLiteral("click"), QStringLiteral("1")});
}

// The whole screen as the X server shows it.
QImage Screenshot(const TsxHome& AHome, const QString& AName)
{
  const QString import = Tool(QStringLiteral("import"));
  if (import.isEmpty())
    return {};
  const QString file = AHome.Path() + QLatin1Char('/') + AName + QStringLiteral(".png");
  const TsxRunResult result =
    RunTool(import, {QStringLiteral("-window"), QStringLiteral("root"), file}, AHome.Environment());
  EXPECT_EQ(result.ExitCode, 0) << "import: " << result.Output.toStdString();
  return QImage(file);
}

int DifferingPixels(const QImage& ABefore, const QImage& AAfter, const QRect& ARect)
{
  int count = 0;
  const QRect area = ARect.intersected(ABefore.rect()).intersected(AAfter.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      count += ABefore.pixel(x, y) != AAfter.pixel(x, y) ? 1 : 0;
  return count;
}

// What a window manager sends when the user closes a window.
bool CloseWindow(unsigned long AWindow)
{
  return XServer && sxWindowClose::RequestClose(XServer->Display().toLatin1().constData(), AWindow);
}

QString LogOf(const TsxHome& AHome)
{
  QFile file(AHome.DataFolder() + QStringLiteral("/AppLog.txt"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

QString LastLine(const QString& AText)
{
  const QStringList lines = AText.trimmed().split(QLatin1Char('\n'));
  return lines.isEmpty() ? QString() : lines.last().trimmed();
}

bool HasBackupNamed(const TsxHome& AHome, const QString& APart)
{
  QDirIterator it(AHome.DataFolder() + QStringLiteral("/Backup"), QDir::AllEntries | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (it.next().contains(APart))
      return true;
  return false;
}

// Scrolls the main table with the mouse wheel, as a user would, until the cell of ARequest
// lies whole in view; the last answer about it.
TsxReply ScrollIntoView(TsxProgram& AProgram, const TsxHome& AHome, const QString& ARequest)
{
  TsxReply cell = AProgram.Ask(ARequest);
  for (int i = 0; i < 40 && cell.value(QStringLiteral("found")) == "1" && cell.value(QStringLiteral("visible")) != "1";
       ++i) {
    const QRect rect = RectOf(cell.value(QStringLiteral("rect")));
    const QRect area = RectOf(cell.value(QStringLiteral("area")));
    if (area.isEmpty())
      break;
    // A column beside the area (a table that fitted its window at the start, and the window
    // made narrower since) comes in with Shift + wheel; the rows with the wheel alone.
    const bool across = rect.left() < area.left() || rect.right() > area.right();
    const QString button = (across ? rect.center().x() > area.center().x() : rect.center().y() > area.center().y())
                             ? QStringLiteral("5")
                             : QStringLiteral("4");
    QStringList args = {QStringLiteral("mousemove"), QString::number(area.center().x()),
                        QString::number(area.center().y())};
    if (across)
      args << QStringLiteral("keydown") << QStringLiteral("shift");
    args << QStringLiteral("click") << button;
    if (across)
      args << QStringLiteral("keyup") << QStringLiteral("shift");
    XDoTool(AHome, args);
    QThread::msleep(100);
    cell = AProgram.Ask(ARequest);
  }
  return cell;
}

double ValueOf(const TsxReply& AReply)
{
  return AReply.value(QStringLiteral("value")).toDouble();
}

std::string Describe(const TsxReply& AReply)
{
  QString text;
  for (auto it = AReply.begin(); it != AReply.end(); ++it)
    text += it.key() + QLatin1Char('=') + it.value() + QStringLiteral("; ");
  return text.isEmpty() ? std::string("(no answer)") : text.toStdString();
}

QString Today()
{
  return QDate::currentDate().toString(Qt::ISODate);
}

// The data file's XML: 18 header bytes, then one zlib stream.
bool ParseDataFile(const QString& APath, pugi::xml_document& ADocument)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray encoded = file.readAll();
  if (encoded.size() <= 18)
    return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.constData() + 18));
  stream.avail_in = static_cast<uInt>(encoded.size() - 18);
  QByteArray plain;
  int code = Z_OK;
  char buffer[1 << 16];
  while (code == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    code = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer, static_cast<qsizetype>(sizeof(buffer) - stream.avail_out));
  }
  inflateEnd(&stream);
  if (code != Z_STREAM_END)
    return false;
  return static_cast<bool>(ADocument.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
}

} // namespace

// Steps 1 to 5: a first start, one expense typed into the main table, the close with saving,
// and a second start over what was saved.
TEST(Program, FirstStartOneExpenseCloseAndStartAgain)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  ASSERT_FALSE(Tool(QStringLiteral("xdotool")).isEmpty());
  ASSERT_FALSE(Tool(QStringLiteral("import")).isEmpty());
  TsxHome home;
  const QString vegetables = QStringLiteral("fact:") + Today() + QLatin1Char(' ') + cVegetables;
  const QString today = QStringLiteral("fact:") + Today();

  {
    SCOPED_TRACE("first start");
    TsxProgram program(home);
    const TsxReply state = program.WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state) << program.Output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.DataFile()));
    EXPECT_TRUE(QFileInfo(home.DataFolder() + QStringLiteral("/Backup")).isDir());
    EXPECT_EQ(state.value("requested"), "settings");
    EXPECT_EQ(program.StartPage(), "settings") << "a new file opens on the settings page";
    EXPECT_TRUE(state.value("modal").isEmpty()) << Describe(state);
    ASSERT_EQ(state.value("page"), "money") << "the main table is not the active page: " << Describe(state);

    // The figures before the expense.
    const TsxReply cell = ScrollIntoView(program, home, QStringLiteral("cell ") + vegetables);
    ASSERT_EQ(cell.value("found"), "1") << Describe(cell);
    ASSERT_EQ(cell.value("visible"), "1") << "the cell is not on the screen: " << Describe(cell);
    const QString group = cell.value("parent");
    ASSERT_FALSE(group.isEmpty()) << "the category stands under a group";
    const double groupBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QLatin1Char(' ') + group));
    const double expensesBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #expenses")));
    const double saldoBefore = ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #saldo")));
    EXPECT_EQ(ValueOf(cell), 0.0);
    const QRect rect = RectOf(cell.value("rect"));
    ASSERT_FALSE(rect.isEmpty()) << Describe(cell);

    // Typed into the cell: the first digit opens the expense dialog with the category, the
    // main currency and the cash account, and the next ones go on the amount there. The
    // pointer leaves the focused cell, so that the screenshots differ by its figure alone.
    ASSERT_TRUE(Click(home, rect));
    XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QThread::msleep(300);
    const QImage before = Screenshot(home, QStringLiteral("before"));
    ASSERT_FALSE(before.isNull());
    // The keys after the first wait for the dialog: sent earlier, they would reach the main
    // window, which the dialog blocks, on a slow machine.
    ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("1")}));
    const TsxReply opened = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("dialog.value")) == QLatin1String("1.00");
    });
    ASSERT_EQ(opened.value("dialog.value"), "1.00") << "the expense dialog did not open: " << Describe(opened);
    ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                               QStringLiteral("50")}));
    const TsxReply dialog = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
    });
    ASSERT_TRUE(dialog.contains("dialog.category")) << "the expense dialog did not open: " << Describe(dialog);
    EXPECT_TRUE(dialog.value("dialog.category").contains(cVegetables)) << Describe(dialog);
    EXPECT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
    EXPECT_EQ(dialog.value("dialog.currency"), QStringLiteral("RUB")) << Describe(dialog);
    EXPECT_TRUE(dialog.value("dialog.account").contains(QStringLiteral("Наличные"))) << Describe(dialog);
    EXPECT_EQ(dialog.value("dialog.value"), "150.00") << Describe(dialog);
    ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
    const TsxReply closed =
      program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
    ASSERT_TRUE(closed.value("modal").isEmpty()) << "the dialog stays open: " << Describe(closed);

    // The new figures: in the cell, its group, the expenses and the saldo, and on the screen.
    const TsxReply after = program.WaitFor(QStringLiteral("cell ") + vegetables,
                                           [](const TsxReply& R) { return ValueOf(R) == 150.0; });
    EXPECT_EQ(ValueOf(after), 150.0) << Describe(after);
    EXPECT_TRUE(after.value("text").contains(QStringLiteral("150"))) << Describe(after);
    EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QLatin1Char(' ') + group)), groupBefore + 150);
    EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #expenses"))),
              expensesBefore + 150);
    EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + today + QStringLiteral(" #saldo"))), saldoBefore - 150);
    QThread::msleep(300);
    const QImage shown = Screenshot(home, QStringLiteral("after"));
    EXPECT_GT(DifferingPixels(before, shown, rect), 0) << "the cell looks the same on the screen";

    // Closed as a window manager closes it: "Сохранить изменения?" → "Да".
    const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
    ASSERT_TRUE(CloseWindow(window));
    const TsxReply question = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return !R.value(QStringLiteral("modal.text")).isEmpty();
    });
    ASSERT_EQ(question.value("modal.text"), QStringLiteral("Сохранить изменения?")) << Describe(question);
    const QRect yes = RectOf(question.value(QStringLiteral("button.Да")));
    ASSERT_FALSE(yes.isEmpty()) << Describe(question);
    ASSERT_TRUE(Click(home, yes));
    const std::optional<int> code = program.WaitExit(30000);
    ASSERT_TRUE(code.has_value()) << "the program did not end: " << program.Output().toStdString();
    EXPECT_EQ(*code, 0) << program.Output().toStdString();
  }
  EXPECT_TRUE(LastLine(LogOf(home)).endsWith(QStringLiteral("SHUTDOWN"))) << LogOf(home).toStdString();
  EXPECT_TRUE(HasBackupNamed(home, QStringLiteral("При закрытии")));

  {
    SCOPED_TRACE("second start");
    const QDateTime written = QFileInfo(home.DataFile()).lastModified();
    const qsizetype logBefore = LogOf(home).size();
    TsxProgram program(home);
    const TsxReply state = program.WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state) << program.Output().toStdString();
    EXPECT_NE(state.value("requested"), "settings");
    EXPECT_EQ(state.value("page"), "money");
    EXPECT_FALSE(LogOf(home).mid(logBefore).contains(QStringLiteral("NewFile"))) << "a new file was made";
    EXPECT_EQ(QFileInfo(home.DataFile()).lastModified(), written);
    const TsxReply cell = program.Ask(QStringLiteral("cell ") + vegetables);
    EXPECT_EQ(ValueOf(cell), 150.0) << Describe(cell);
    EXPECT_TRUE(cell.value("text").contains(QStringLiteral("150"))) << Describe(cell);
    // Nothing was changed, so the close asks nothing.
    ASSERT_TRUE(CloseWindow(state.value("window").toULong()));
    const std::optional<int> code = program.WaitExit(30000);
    ASSERT_TRUE(code.has_value()) << "the program did not end after an unchanged session: "
                                  << Describe(program.Ask(QStringLiteral("state")));
    EXPECT_EQ(*code, 0);
  }
}

// One operation as the data file stores it.
struct TsxStoredOperation
{
  QString CategoryID;
  int Year = 0;
  int Month = 0;
  int Type = 0; // 1 incomes, 2 expenses
  bool Plan = false;
  double Sum = 0;
};

std::vector<TsxStoredOperation> StoredOperations(const pugi::xml_document& ADocument)
{
  std::vector<TsxStoredOperation> result;
  for (const pugi::xpath_node& period : ADocument.select_nodes("//OperationsDetails/TemporalData/Period")) {
    const int year = period.node().attribute("Year").as_int();
    for (const pugi::xml_node category : period.node().children("Category"))
      for (const pugi::xml_node operation : category.children("Operation"))
        result.push_back({QString::fromUtf8(category.attribute("ID").as_string()), year,
                          operation.attribute("Month").as_int(), operation.attribute("OperationType").as_int(),
                          operation.attribute("IsPlan").as_bool(), operation.attribute("Fact").as_double()});
  }
  return result;
}

// Step 6: a data file of 15,000 operations over ten years, made by the system's own API; the
// main table's totals of the shown year (per category, per kind, per month; facts and plans)
// equal the sums of that year's operations in the file. (The all-years column adds the
// earlier years' totals, which the program keeps in the file's summary; the maker writes
// operations only, so that column is not compared here.)
TEST(Program, TotalsOfTheMainTableEqualTheOperationsOfTheFile)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  const TsxRunResult made = RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {home.DataFolder(), QStringLiteral("15000")},
                                    home.Environment(), 120000);
  ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
  // The maker's own log lines are not the program's.
  QFile::remove(home.DataFolder() + QStringLiteral("/AppLog.txt"));

  pugi::xml_document document;
  ASSERT_TRUE(ParseDataFile(home.DataFile(), document));
  const std::vector<TsxStoredOperation> stored = StoredOperations(document);
  EXPECT_EQ(stored.size(), 15000u);
  const int year = QDate::currentDate().year();
  auto sumOf = [&](const std::function<bool(const TsxStoredOperation&)>& AWhich) {
    double total = 0;
    for (const TsxStoredOperation& op : stored)
      if (AWhich(op))
        total += op.Sum;
    return total;
  };
  std::vector<QString> categories;
  for (const TsxStoredOperation& op : stored)
    if (std::find(categories.begin(), categories.end(), op.CategoryID) == categories.end())
      categories.push_back(op.CategoryID);
  EXPECT_EQ(categories.size(), 6u) << "five expense categories and the job incomes";

  TsxProgram program(home);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state) << program.Output().toStdString();
  EXPECT_NE(state.value("requested"), "settings");
  auto expectCell = [&](const QString& AColumn, const QString& ARow, double AExpected) {
    const TsxReply cell = program.Ask(QStringLiteral("cell ") + AColumn + QLatin1Char(' ') + ARow);
    ASSERT_EQ(cell.value("found"), "1") << AColumn.toStdString() << ' ' << ARow.toStdString() << ": " << Describe(cell);
    EXPECT_NEAR(ValueOf(cell), AExpected, 0.005) << AColumn.toStdString() << ' ' << ARow.toStdString() << ": "
                                                 << Describe(cell);
  };
  for (const QString& id : categories) {
    SCOPED_TRACE(id.toStdString());
    const auto ofCategory = [&](bool APlan) {
      return [&, APlan](const TsxStoredOperation& O) { return O.CategoryID == id && O.Year == year && O.Plan == APlan; };
    };
    const double facts = sumOf(ofCategory(false));
    EXPECT_GT(facts, 0) << "the shown year has operations";
    expectCell(QStringLiteral("year"), id, facts);
    expectCell(QStringLiteral("yearplan"), id, sumOf(ofCategory(true)));
  }
  for (const auto& [row, type] : {std::pair<QString, int>{QStringLiteral("#expenses"), 2},
                                  std::pair<QString, int>{QStringLiteral("#incomes"), 1}}) {
    SCOPED_TRACE(row.toStdString());
    const int kind = type;
    expectCell(QStringLiteral("year"), row,
               sumOf([&](const TsxStoredOperation& O) { return O.Type == kind && O.Year == year && !O.Plan; }));
    expectCell(QStringLiteral("yearplan"), row,
               sumOf([&](const TsxStoredOperation& O) { return O.Type == kind && O.Year == year && O.Plan; }));
    for (int month = 1; month <= 12; ++month)
      expectCell(QStringLiteral("fact:") + QDate(year, month, 1).toString(Qt::ISODate), row,
                 sumOf([&](const TsxStoredOperation& O) {
                   return O.Type == kind && O.Year == year && O.Month == month && !O.Plan;
                 }));
  }
  ASSERT_TRUE(CloseWindow(state.value("window").toULong()));
  const std::optional<int> code = program.WaitExit(30000);
  ASSERT_TRUE(code.has_value()) << "the program did not end: " << Describe(program.Ask(QStringLiteral("state")));
  EXPECT_EQ(*code, 0);
}

// Keys typed at full speed into a cell all reach the dialog the first one opens, in order;
// Alt+2 in its amount opens the comment panel and types nothing into the amount.
TEST(Program, KeysTypedAheadOfTheDialogAndAltDigitReachTheDialog)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  ASSERT_FALSE(Tool(QStringLiteral("xdotool")).isEmpty());
  TsxHome home;
  TsxProgram program(home);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state) << program.Output().toStdString();
  const QString vegetables = QStringLiteral("fact:") + Today() + QLatin1Char(' ') + cVegetables;
  const TsxReply cell = ScrollIntoView(program, home, QStringLiteral("cell ") + vegetables);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  ASSERT_TRUE(Click(home, RectOf(cell.value("rect"))));
  QThread::msleep(300);

  // Five milliseconds a key: the dialog opens well after the last one was typed.
  ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                             QStringLiteral("1500")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("1500.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "1500.00") << "the keys typed ahead were lost: " << Describe(typed);
  EXPECT_EQ(typed.value("modal"), QStringLiteral("Расходы")) << Describe(typed);
  ASSERT_EQ(typed.value("dialog.comment"), "0") << Describe(typed);

  ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("alt+2")}));
  const TsxReply comment = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.comment")) == QLatin1String("1");
  });
  EXPECT_EQ(comment.value("dialog.comment"), "1") << "Alt+2 did not open the comment: " << Describe(comment);
  EXPECT_EQ(comment.value("dialog.value"), "1500.00") << "Alt+2 changed the amount: " << Describe(comment);
}

namespace {

// The data file's form of a plain XML text: zlib's stream, after 18 header bytes (the
// stream's first four bytes, then "velmora" in UTF-16LE).
QByteArray EncodeDataFile(const QByteArray& AXml)
{
  uLongf size = compressBound(static_cast<uLong>(AXml.size()));
  QByteArray stream(static_cast<qsizetype>(size), '\0');
  if (compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(AXml.constData()),
               static_cast<uLong>(AXml.size())) != Z_OK)
    return {};
  stream.resize(static_cast<qsizetype>(size));
  const char text[] = {'v', 0, 'e', 0, 'l', 0, 'm', 0, 'o', 0, 'r', 0, 'a', 0};
  return stream.left(4) + QByteArray(text, sizeof text) + stream;
}

// The data folder taken away with a file in its place: nothing can be written into it, also
// for root, under whom CI runs and for whom a folder without write permission is still
// writable (and a full disk cannot be had there).
class TsxDataFolderTakenAway
{
public:
  explicit TsxDataFolderTakenAway(const TsxHome& AHome) : FFolder(AHome.DataFolder())
  {
    EXPECT_TRUE(QDir().rename(FFolder, FFolder + QStringLiteral(".away")));
    QFile file(FFolder);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ~TsxDataFolderTakenAway() { GiveBack(); }
  TsxDataFolderTakenAway(const TsxDataFolderTakenAway&) = delete;
  TsxDataFolderTakenAway& operator=(const TsxDataFolderTakenAway&) = delete;
  void GiveBack()
  {
    if (FGivenBack)
      return;
    FGivenBack = true;
    QFile::remove(FFolder);
    EXPECT_TRUE(QDir().rename(FFolder + QStringLiteral(".away"), FFolder));
  }

private:
  QString FFolder;
  bool FGivenBack = false;
};

// Presses the one button of the message box the reply shows (its OK).
bool PressTheButton(const TsxHome& AHome, const TsxReply& AReply)
{
  for (auto it = AReply.begin(); it != AReply.end(); ++it)
    if (it.key().startsWith(QStringLiteral("button.")))
      return Click(AHome, RectOf(it.value()));
  ADD_FAILURE() << "no button: " << Describe(AReply);
  return false;
}

// Closes the window and answers "Сохранить изменения?" with "Да".
void CloseAndSave(TsxProgram& AProgram, const TsxHome& AHome)
{
  const unsigned long window = AProgram.Ask(QStringLiteral("state")).value("window").toULong();
  ASSERT_TRUE(CloseWindow(window));
  const TsxReply question = AProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return !R.value(QStringLiteral("modal.text")).isEmpty();
  });
  ASSERT_EQ(question.value("modal.text"), QStringLiteral("Сохранить изменения?")) << Describe(question);
  const QRect yes = RectOf(question.value(QStringLiteral("button.Да")));
  ASSERT_FALSE(yes.isEmpty()) << Describe(question);
  ASSERT_TRUE(Click(AHome, yes));
}

} // namespace

// A save that cannot reach the disk (the data folder gone, with a file in its place) on
// closing with "Да": the message, the window stays open with the change unsaved; once the
// folder is back, closing with "Да" saves it.
TEST(Program, ASaveOnClosingThatCannotReachTheDiskKeepsTheWindowUntilItCan)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  const QString vegetables = QStringLiteral("fact:") + Today() + QLatin1Char(' ') + cVegetables;
  TsxProgram program(home);
  const TsxReply state = program.WaitStarted();
  ASSERT_EQ(state.value("starting"), "0") << Describe(state) << program.Output().toStdString();
  const TsxReply cell = ScrollIntoView(program, home, QStringLiteral("cell ") + vegetables);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  ASSERT_TRUE(Click(home, RectOf(cell.value("rect"))));
  ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("7")}));
  const TsxReply dialog = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("7.00");
  });
  ASSERT_EQ(dialog.value("dialog.value"), "7.00") << Describe(dialog);
  ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply typed =
    program.WaitFor(QStringLiteral("cell ") + vegetables, [](const TsxReply& R) { return ValueOf(R) == 7.0; });
  ASSERT_EQ(ValueOf(typed), 7.0) << Describe(typed);
  const QByteArray before = [&] {
    QFile file(home.DataFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();

  {
    TsxDataFolderTakenAway away(home);
    CloseAndSave(program, home);
    const TsxReply error = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      const QString text = R.value(QStringLiteral("modal.text"));
      return !text.isEmpty() && text != QStringLiteral("Сохранить изменения?");
    });
    EXPECT_TRUE(error.value("modal.text").contains(QStringLiteral("iCurrentUserData.idt"))) << Describe(error);
    ASSERT_TRUE(PressTheButton(home, error));
    const TsxReply open =
      program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
    ASSERT_TRUE(program.Running()) << "the window closed with the change unsaved";
    EXPECT_TRUE(open.value("modal").isEmpty()) << Describe(open);
    EXPECT_EQ(ValueOf(program.Ask(QStringLiteral("cell ") + vegetables)), 7.0);
  }
  {
    QFile file(home.DataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the folder came back as it was";
  }

  CloseAndSave(program, home);
  const std::optional<int> code = program.WaitExit(30000);
  ASSERT_TRUE(code.has_value()) << "the program did not end: " << program.Output().toStdString();
  EXPECT_EQ(*code, 0);
  pugi::xml_document document;
  ASSERT_TRUE(ParseDataFile(home.DataFile(), document));
  const std::vector<TsxStoredOperation> stored = StoredOperations(document);
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const TsxStoredOperation& O) {
    return O.Sum == 7.0 && O.Year == QDate::currentDate().year() && O.Month == QDate::currentDate().month();
  })) << "the change was not saved";
}

// A data file written by a newer program: no network, so no update comes; the program says
// so and ends with exit code 1 within 10 seconds, leaving the file as it was.
TEST(Program, AFileOfANewerProgramEndsWithTheMessageAndLeavesTheFile)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  QDir().mkpath(home.DataFolder());
  const QByteArray newer = EncodeDataFile("<TallyraFile AppVersionNumber=\"999.0.0.1\"><Header><FileFormat "
                                          "FormatVersion=\"2020377\"/></Header></TallyraFile>");
  ASSERT_FALSE(newer.isEmpty());
  {
    QFile file(home.DataFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(newer);
  }
  QElapsedTimer clock;
  clock.start();
  TsxProgram program(home);
  const TsxReply fatal = program.WaitFor(
    QStringLiteral("state"),
    [](const TsxReply& R) { return R.value(QStringLiteral("modal.text")).contains(QStringLiteral("Необходимо обновить")); },
    10000);
  const QString text = fatal.value("modal.text");
  EXPECT_TRUE(text.contains(QStringLiteral("Необходимо обновить программу."))) << Describe(fatal);
  EXPECT_TRUE(text.contains(QStringLiteral("Программа завершает работу."))) << Describe(fatal);
  ASSERT_TRUE(PressTheButton(home, fatal));
  const std::optional<int> code = program.WaitExit(std::max<qint64>(1000, 10000 - clock.elapsed()));
  ASSERT_TRUE(code.has_value()) << "the program did not end within 10 s: " << program.Output().toStdString();
  EXPECT_EQ(*code, 1);
  EXPECT_LT(clock.elapsed(), 10000);
  QFile file(home.DataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), newer) << "the file of the newer program was changed";
}

// --- what the screen shows: the texts the renderer painted, read through the probe ---------

namespace {

// The painted texts of a grid ("money", "operations" or "portfolio").
TsxReply PaintedOf(TsxProgram& AProgram, const QString& AGrid)
{
  return AProgram.Ask(QStringLiteral("painted ") + AGrid);
}

// Waits until every cell of the grid that lies whole on the screen shows what it holds; the
// last answer.
TsxReply WaitPaintedFresh(TsxProgram& AProgram, const QString& AGrid, int ATimeoutMs = 5000)
{
  return AProgram.WaitFor(
    QStringLiteral("painted ") + AGrid,
    [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("cells")).toInt() > 0 &&
             R.value(QStringLiteral("stale")) == "0";
    },
    ATimeoutMs);
}

// The stale cells of a painted-texts answer, for a failure message.
std::string StaleCells(const TsxReply& AReply)
{
  QString text = QStringLiteral("stale=") + AReply.value(QStringLiteral("stale")) + QStringLiteral(" of ") +
                 AReply.value(QStringLiteral("cells")) + QStringLiteral(": ");
  int shown = 0;
  for (auto it = AReply.begin(); it != AReply.end() && shown < 12; ++it)
    if (it.key().startsWith(QStringLiteral("now."))) {
      const QString cell = it.key().mid(4);
      text += cell + QStringLiteral(" painted \"") + AReply.value(QStringLiteral("cell.") + cell) +
              QStringLiteral("\" is \"") + it.value() + QStringLiteral("\"; ");
      ++shown;
    }
  return text.toStdString();
}

// Ctrl+Tab, as the user moves between the pages, until APage is the active one.
bool SwitchToPage(TsxProgram& AProgram, const TsxHome& AHome, const QString& APage)
{
  for (int i = 0; i < 12; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage)
      return true;
    XDoTool(AHome, {QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    AProgram.WaitFor(QStringLiteral("state"),
                     [&](const TsxReply& R) { return R.value(QStringLiteral("page")) == APage; }, 1500);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage;
}

// Turns the wheel by ANotches (up when positive) with Ctrl held, over the middle of ARect.
bool CtrlWheel(const TsxHome& AHome, const QRect& ARect, int ANotches)
{
  const QPoint center = ARect.center();
  QStringList args = {QStringLiteral("mousemove"), QString::number(center.x()), QString::number(center.y()),
                      QStringLiteral("keydown"), QStringLiteral("ctrl")};
  for (int i = 0; i < std::abs(ANotches); ++i)
    args << QStringLiteral("click") << (ANotches > 0 ? QStringLiteral("4") : QStringLiteral("5"));
  args << QStringLiteral("keyup") << QStringLiteral("ctrl");
  return XDoTool(AHome, args);
}

// Starts the program over a fresh home and waits for the main table.
bool StartedOnTheMainTable(TsxProgram& AProgram)
{
  const TsxReply state = AProgram.WaitStarted();
  EXPECT_EQ(state.value("starting"), "0") << Describe(state) << AProgram.Output().toStdString();
  EXPECT_EQ(state.value("page"), "money") << Describe(state);
  return state.value("starting") == "0" && state.value("page") == "money";
}

} // namespace

// Ctrl + wheel zooms the main table, the operations list and the portfolio: the program lives
// on, and each grid is painted again at the new zoom, every cell on the screen showing what it
// holds.
TEST(Program, CtrlWheelZoomsEachPageAndRepaintsIt)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  // The keys go to the pages once a cell of the main table has the focus.
  const TsxReply first = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_TRUE(Click(home, RectOf(first.value("rect"))));
  for (const QString& page : {QStringLiteral("money"), QStringLiteral("operations"), QStringLiteral("portfolio")}) {
    SCOPED_TRACE(page.toStdString());
    ASSERT_TRUE(SwitchToPage(program, home, page)) << Describe(program.Ask(QStringLiteral("state")));
    const TsxReply before = WaitPaintedFresh(program, page);
    ASSERT_EQ(before.value("stale"), "0") << StaleCells(before);
    const QRect rect = RectOf(before.value("rect"));
    ASSERT_FALSE(rect.isEmpty()) << Describe(before);
    ASSERT_TRUE(CtrlWheel(home, rect, 2));
    const TsxReply zoomed = program.WaitFor(
      QStringLiteral("painted ") + page,
      [&](const TsxReply& R) {
        return R.value(QStringLiteral("zoom")) != before.value(QStringLiteral("zoom")) &&
               R.value(QStringLiteral("stale")) == "0";
      },
      5000);
    ASSERT_TRUE(program.Running()) << "the program died: " << program.Output().toStdString();
    EXPECT_NE(zoomed.value("zoom"), before.value("zoom")) << Describe(zoomed);
    EXPECT_EQ(zoomed.value("stale"), "0") << "not painted again at the new zoom: " << StaleCells(zoomed);
    ASSERT_TRUE(CtrlWheel(home, rect, -3));
    const TsxReply back = program.WaitFor(
      QStringLiteral("painted ") + page,
      [&](const TsxReply& R) {
        return R.value(QStringLiteral("zoom")) != zoomed.value(QStringLiteral("zoom")) &&
               R.value(QStringLiteral("stale")) == "0";
      },
      5000);
    ASSERT_TRUE(program.Running()) << "the program died: " << program.Output().toStdString();
    EXPECT_NE(back.value("zoom"), zoomed.value("zoom")) << Describe(back);
    EXPECT_EQ(back.value("stale"), "0") << StaleCells(back);
    // Nothing changes any more: the grid stops painting.
    QThread::msleep(500);
    const int settled = PaintedOf(program, page).value("paints").toInt();
    QThread::msleep(1000);
    EXPECT_LE(PaintedOf(program, page).value("paints").toInt() - settled, 2) << "the grid paints on and on";
  }
  EXPECT_FALSE(program.Output().contains(QStringLiteral("Recursive repaint")));
}

// An amount typed into a cell of the main table: with the pointer kept still, the cell, its
// group, "Расходы" and the saldo are painted with their new figures, and every other cell on
// the screen still shows what it holds.
TEST(Program, AnAmountTypedIntoTheMainTableIsPaintedWithItsTotals)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  const QString vegetables = QStringLiteral("fact:") + Today() + QLatin1Char(' ') + cVegetables;
  const QString today = QStringLiteral("fact:") + Today();
  // The whole screen, zoomed out as far as it goes: the category, its group, "Расходы" and
  // the saldo all stand on the screen at once.
  const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
  XDoTool(home, {QStringLiteral("windowmove"), QString::number(window), QStringLiteral("0"), QStringLiteral("0")});
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), QStringLiteral("100%"), QStringLiteral("100%")});
  const TsxReply whole = WaitPaintedFresh(program, QStringLiteral("money"));
  // The zoom a start chooses follows the screen: notches until the smallest.
  TsxReply zoomed;
  for (int notch = 0; notch < 20 && zoomed.value(QStringLiteral("zoom")) != QLatin1String("0.50"); ++notch) {
    ASSERT_TRUE(CtrlWheel(home, RectOf(whole.value("rect")), -1));
    const QString before = zoomed.value(QStringLiteral("zoom"));
    zoomed = program.WaitFor(QStringLiteral("painted money"), [&before](const TsxReply& R) {
      return R.value(QStringLiteral("zoom")) != before && R.value(QStringLiteral("stale")) == "0";
    });
  }
  ASSERT_EQ(zoomed.value("zoom"), "0.50") << Describe(zoomed);
  const TsxReply cell = ScrollIntoView(program, home, QStringLiteral("cell ") + vegetables);
  ASSERT_EQ(cell.value("visible"), "1") << Describe(cell);
  const QString group = cell.value("parent");
  ASSERT_FALSE(group.isEmpty());
  const QStringList watched = {QStringLiteral("cell ") + vegetables,
                               QStringLiteral("cell ") + today + QLatin1Char(' ') + group,
                               QStringLiteral("cell ") + today + QStringLiteral(" #expenses"),
                               QStringLiteral("cell ") + today + QStringLiteral(" #saldo")};
  ASSERT_TRUE(Click(home, RectOf(cell.value("rect"))));
  XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  const TsxReply fresh = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_EQ(fresh.value("stale"), "0") << StaleCells(fresh);
  std::vector<TsxReply> before;
  for (const QString& request : watched) {
    before.push_back(program.Ask(request));
    ASSERT_TRUE(before.back().contains("painted")) << request.toStdString() << ": " << Describe(before.back());
  }

  ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("1")}));
  const TsxReply opened = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("1.00");
  });
  ASSERT_EQ(opened.value("dialog.value"), "1.00") << Describe(opened);
  ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                             QStringLiteral("50")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed =
    program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);

  // No pointer move, no key: the event loop alone brings the new figures to the screen.
  for (int i = 0; i < watched.size(); ++i) {
    SCOPED_TRACE(watched[i].toStdString());
    const TsxReply after = program.WaitFor(
      watched[i],
      [](const TsxReply& R) {
        return R.contains(QStringLiteral("painted")) && R.value(QStringLiteral("painted")) == R.value(QStringLiteral("text"));
      },
      3000);
    EXPECT_EQ(after.value("painted"), after.value("text")) << Describe(after);
    EXPECT_NE(after.value("painted"), before[static_cast<size_t>(i)].value("painted")) << Describe(after);
  }
  EXPECT_TRUE(program.Ask(QStringLiteral("cell ") + vegetables).value("painted").contains(QStringLiteral("150")));
  const TsxReply all = WaitPaintedFresh(program, QStringLiteral("money"), 3000);
  EXPECT_EQ(all.value("stale"), "0") << StaleCells(all);
}

// The arrow keys walk the focus into the columns scrolled out of view, and back: after each
// key the headers and figures on the screen are those of the cells that stand there.
TEST(Program, ArrowKeysIntoScrolledColumnsPaintTheFiguresThatStandThere)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  const TsxRunResult made = RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {home.DataFolder(), QStringLiteral("2000")},
                                    home.Environment(), 120000);
  ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
  QFile::remove(home.DataFolder() + QStringLiteral("/AppLog.txt"));
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  // Narrow enough that the year's columns do not all fit.
  const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), QStringLiteral("700"), QStringLiteral("500")});
  const TsxReply fresh = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_EQ(fresh.value("stale"), "0") << StaleCells(fresh);
  const QString first = QStringLiteral("cell fact:") + QDate(QDate::currentDate().year(), 1, 15).toString(Qt::ISODate) +
                        QStringLiteral(" #expenses");
  // The table opens on this month: January is brought in as a user brings it.
  const TsxReply january = ScrollIntoView(program, home, first);
  ASSERT_EQ(january.value("visible"), "1") << Describe(january);
  ASSERT_TRUE(Click(home, RectOf(january.value("rect"))));
  XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  auto stepAndCheck = [&](const QString& AKey, int ATimes) {
    for (int i = 0; i < ATimes; ++i) {
      SCOPED_TRACE((AKey + QLatin1Char(' ') + QString::number(i)).toStdString());
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), AKey}));
      const TsxReply painted = WaitPaintedFresh(program, QStringLiteral("money"), 3000);
      ASSERT_EQ(painted.value("stale"), "0") << StaleCells(painted);
    }
  };
  stepAndCheck(QStringLiteral("Right"), 16);
  EXPECT_EQ(program.Ask(first).value("visible"), "0") << "January was scrolled out of view";
  stepAndCheck(QStringLiteral("Down"), 3);
  stepAndCheck(QStringLiteral("Left"), 16);
  stepAndCheck(QStringLiteral("Up"), 3);
  ASSERT_TRUE(program.Running()) << program.Output().toStdString();
}

// Maximised, the window shows every cell that comes into view, drawn.
TEST(Program, AMaximisedWindowIsPaintedWhole)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  TsxHome home;
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), QStringLiteral("640"), QStringLiteral("480")});
  const TsxReply small = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_EQ(small.value("stale"), "0") << StaleCells(small);
  // What a window manager does on "maximise": the whole screen.
  XDoTool(home, {QStringLiteral("windowmove"), QString::number(window), QStringLiteral("0"), QStringLiteral("0")});
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), QStringLiteral("100%"), QStringLiteral("100%")});
  const TsxReply large = program.WaitFor(
    QStringLiteral("painted money"),
    [&](const TsxReply& R) {
      return R.value(QStringLiteral("cells")).toInt() > small.value(QStringLiteral("cells")).toInt() &&
             R.value(QStringLiteral("stale")) == "0";
    },
    5000);
  EXPECT_GT(large.value("cells").toInt(), small.value("cells").toInt()) << Describe(large);
  EXPECT_EQ(large.value("stale"), "0") << StaleCells(large);
  EXPECT_EQ(large.value("unpainted"), "0") << StaleCells(large);
}

// --- a seeded sequence of user actions against the independent model ------------------------

namespace {

// A name the user sees, as the model's key.
QUuid KeyOf(const QString& ATitle)
{
  return QUuid::createUuidV5(QUuid(), ATitle);
}

// The figure a painted or shown text stands for: digit groups and signs as the screen writes
// them; an empty cell is 0. Empty when the text is no figure.
std::optional<double> FigureOf(QString AText)
{
  // Read in the locale the program was started in: "1 032,50" in Russian, "1,032.50" in C.
  const QLocale locale(ChosenLocale().section(QLatin1Char('.'), 0, 0));
  AText.remove(QLatin1Char(' '));
  AText.remove(QChar(0x00A0));
  AText.remove(QChar(0x202F));
  if (locale.groupSeparator() != locale.decimalPoint())
    AText.remove(locale.groupSeparator());
  AText.replace(QChar(0x2212), QLatin1Char('-'));
  AText.replace(locale.decimalPoint(), QStringLiteral("."));
  AText.replace(QLatin1Char(','), QLatin1Char('.'));
  if (AText.isEmpty())
    return 0.0;
  bool ok = false;
  const double value = AText.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// A category the sequence types into: its row, its group and its kind.
struct TsxTypedCategory
{
  QString Title;
  QString Group;
  bool Income = false;
};

} // namespace

// A seeded sequence of user actions in the real window: amounts typed into today's month of
// the main table through the operation dialog, page switches, Ctrl + wheel zooms, wheel scrolls
// and maximising and restoring the window. After each, every cell of the main table on the
// screen shows what it holds (none stale or unpainted), and the figures of the typed
// categories, their groups, "Доходы", "Расходы" and the saldo, in today's month and the year,
// shown and painted where they stand on the screen, equal the figures an independent model
// folds from the operations the test entered.
TEST(Program, ASeededSequenceOfUserActionsPaintsTheModelsFigures)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  constexpr unsigned cSeed = 73;
  constexpr int cActions = 20;
  TsxHome home;
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
  XDoTool(home, {QStringLiteral("windowmove"), QString::number(window), QStringLiteral("0"), QStringLiteral("0")});
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), QStringLiteral("900"), QStringLiteral("650")});
  const TsxReply first = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_EQ(first.value("stale"), "0") << StaleCells(first);

  const int year = QDate::currentDate().year();
  const int thisMonth = QDate::currentDate().month();
  // The month a start scrolls the table to: the wheel scrolls the rows only.
  const std::vector<int> months = {thisMonth};
  auto factColumn = [year](int AMonth) {
    return QStringLiteral("fact:") + QDate(year, AMonth, 1).toString(Qt::ISODate);
  };

  // The chart as the screen shows it: each typed category under its group, under "Расходы" or
  // "Доходы".
  std::vector<TsxTypedCategory> categories = {{cVegetables, {}, false},
                                              {QStringLiteral("Такси"), {}, false},
                                              {QStringLiteral("Зарплата"), {}, true}};
  sxModel::TsxModelChart chart;
  chart.Incomes = KeyOf(QStringLiteral("#incomes"));
  chart.Expenses = KeyOf(QStringLiteral("#expenses"));
  for (TsxTypedCategory& category : categories) {
    const TsxReply cell = program.Ask(QStringLiteral("cell year ") + category.Title);
    ASSERT_EQ(cell.value("found"), "1") << category.Title.toStdString() << ": " << Describe(cell);
    category.Group = cell.value("parent");
    ASSERT_FALSE(category.Group.isEmpty()) << Describe(cell);
    const TsxReply group = program.Ask(QStringLiteral("cell year ") + category.Group);
    ASSERT_EQ(group.value("found"), "1") << Describe(group);
    EXPECT_EQ(group.value("parent"), category.Income ? QStringLiteral("Доходы") : QStringLiteral("Расходы"))
      << Describe(group);
    chart.Parents[KeyOf(category.Title)] = KeyOf(category.Group);
    chart.Parents[KeyOf(category.Group)] = category.Income ? chart.Incomes : chart.Expenses;
  }
  // The rows and columns compared, with the model's figure of each.
  struct TsxWatched
  {
    QString Row;
    QUuid Key;
  };
  std::vector<TsxWatched> rows;
  for (const TsxTypedCategory& category : categories) {
    rows.push_back({category.Title, KeyOf(category.Title)});
    if (std::none_of(rows.begin(), rows.end(), [&](const TsxWatched& W) { return W.Row == category.Group; }))
      rows.push_back({category.Group, KeyOf(category.Group)});
  }
  rows.push_back({QStringLiteral("#incomes"), chart.Incomes});
  rows.push_back({QStringLiteral("#expenses"), chart.Expenses});
  rows.push_back({QStringLiteral("#saldo"), QUuid()});

  std::vector<sxModel::TsxModelOperation> entered;
  std::mt19937 random(cSeed);
  auto pick = [&random](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  bool maximised = false;
  int zoomSteps = 0;
  QElapsedTimer clock;
  clock.start();

  for (int step = 0; step < cActions; ++step) {
    const int kind = step == 0 ? 0 : pick(0, 9);
    QString action;
    if (kind <= 3) {
      // An amount typed into a cell: the first digit opens the dialog, the others go on its amount.
      const int which = pick(0, static_cast<int>(categories.size()) - 1);
      const TsxTypedCategory& category = categories[static_cast<size_t>(which)];
      const int month = months[static_cast<size_t>(pick(0, static_cast<int>(months.size()) - 1))];
      const int amount = pick(1, 999);
      action = QStringLiteral("type %1 into %2 %3").arg(amount).arg(category.Title, factColumn(month));
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      const QString request = QStringLiteral("cell ") + factColumn(month) + QLatin1Char(' ') + category.Title;
      // The wheel scrolls the rows; a zoom may leave the column's edge out of view, and the user
      // clicks the part that shows.
      const TsxReply cell = ScrollIntoView(program, home, request);
      const QRect shown = RectOf(cell.value("rect")).intersected(RectOf(cell.value("area")));
      ASSERT_GE(shown.width(), 8) << Describe(cell);
      ASSERT_EQ(shown.height(), RectOf(cell.value("rect")).height()) << Describe(cell);
      ASSERT_TRUE(Click(home, shown));
      XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
      const QString digits = QString::number(amount);
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), digits.left(1)}));
      const TsxReply opened = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
        return R.value(QStringLiteral("dialog.value")) == digits.left(1) + QStringLiteral(".00");
      });
      ASSERT_EQ(opened.value("dialog.value"), digits.left(1) + QStringLiteral(".00")) << Describe(opened);
      if (digits.size() > 1) {
        ASSERT_TRUE(
          XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), digits.mid(1)}));
      }
      const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
        return R.value(QStringLiteral("dialog.value")) == digits + QStringLiteral(".00");
      });
      ASSERT_EQ(typed.value("dialog.value"), digits + QStringLiteral(".00")) << Describe(typed);
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
      const TsxReply closed = program.WaitFor(
        QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
      ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
      sxModel::TsxModelOperation op;
      op.ID = QUuid::createUuid();
      op.Category = KeyOf(category.Title);
      op.Type = category.Income ? sxModel::TsxModelType::Income : sxModel::TsxModelType::Expense;
      op.Year = year;
      op.Month = month;
      op.Day = 1;
      op.Sum = amount;
      entered.push_back(op);
    } else if (kind == 4 || kind == 5) {
      const QString page = kind == 4 ? QStringLiteral("operations") : QStringLiteral("portfolio");
      action = QStringLiteral("to the page ") + page + QStringLiteral(" and back");
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      ASSERT_TRUE(SwitchToPage(program, home, page)) << Describe(program.Ask(QStringLiteral("state")));
      const TsxReply there = WaitPaintedFresh(program, page);
      EXPECT_EQ(there.value("stale"), "0") << StaleCells(there);
      ASSERT_TRUE(SwitchToPage(program, home, QStringLiteral("money")))
        << Describe(program.Ask(QStringLiteral("state")));
    } else if (kind == 6) {
      // Never more than one notch above the start's zoom, so that today's column stays in view.
      const int notches = pick(0, 1) == 0 || zoomSteps > 0 ? -1 : 1;
      zoomSteps = std::max(zoomSteps + notches, -6);
      action = QStringLiteral("Ctrl + wheel %1").arg(notches);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      ASSERT_TRUE(CtrlWheel(home, RectOf(PaintedOf(program, QStringLiteral("money")).value("rect")), notches));
      QThread::msleep(150);
    } else if (kind == 7 || kind == 8) {
      const int notches = pick(1, 3);
      const QString button = pick(0, 1) == 0 ? QStringLiteral("4") : QStringLiteral("5");
      action = QStringLiteral("wheel %1 x%2").arg(button).arg(notches);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      const QPoint center = RectOf(PaintedOf(program, QStringLiteral("money")).value("rect")).center();
      QStringList args = {QStringLiteral("mousemove"), QString::number(center.x()), QString::number(center.y())};
      for (int i = 0; i < notches; ++i)
        args << QStringLiteral("click") << button;
      ASSERT_TRUE(XDoTool(home, args));
      QThread::msleep(150);
    } else {
      maximised = !maximised;
      action = maximised ? QStringLiteral("maximise") : QStringLiteral("restore");
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      XDoTool(home, {QStringLiteral("windowsize"), QString::number(window),
                     maximised ? QStringLiteral("100%") : QStringLiteral("900"),
                     maximised ? QStringLiteral("100%") : QStringLiteral("650")});
      QThread::msleep(300);
    }
    SCOPED_TRACE(QStringLiteral("after step %1: %2").arg(step).arg(action).toStdString());
    ASSERT_TRUE(program.Running()) << "the program died: " << program.Output().toStdString();

    // Every cell on the screen shows what it holds...
    const TsxReply painted = WaitPaintedFresh(program, QStringLiteral("money"));
    ASSERT_EQ(painted.value("stale"), "0") << StaleCells(painted);
    EXPECT_EQ(painted.value("unpainted"), "0") << StaleCells(painted);
    // ...and what it holds is the model's figure.
    const sxModel::TsxModelFigures figures = sxModel::Fold(chart, entered, year);
    for (const TsxWatched& row : rows) {
      const sxModel::TsxModelRow& expected =
        row.Key.isNull() ? figures.Saldo : figures.Categories.at(row.Key);
      std::vector<std::pair<QString, double>> columns;
      for (const int month : months)
        columns.emplace_back(factColumn(month), expected.Fact[static_cast<size_t>(month - 1)]);
      columns.emplace_back(QStringLiteral("year"), expected.YearFact);
      for (const auto& [column, figure] : columns) {
        const QString request = QStringLiteral("cell ") + column + QLatin1Char(' ') + row.Row;
        const double want = figure;
        auto right = [want](const TsxReply& R) {
          const std::optional<double> text = FigureOf(R.value(QStringLiteral("text")));
          const bool painted = !R.contains(QStringLiteral("painted")) ||
                               FigureOf(R.value(QStringLiteral("painted"))) == std::optional<double>(want);
          return text && std::abs(*text - want) < 0.005 && painted;
        };
        const TsxReply cell = program.WaitFor(request, right, 3000);
        EXPECT_TRUE(right(cell)) << request.toStdString() << " should show " << want << ": " << Describe(cell);
      }
    }
    if (HasFailure()) {
      Screenshot(home, QStringLiteral("step-%1").arg(step));
      FAIL() << "the screen differs from the model after step " << step << ": " << action.toStdString();
    }
  }
  std::fprintf(stderr, "%d actions, %zu operations entered, %lld ms\n", cActions, entered.size(),
               static_cast<long long>(clock.elapsed()));
  EXPECT_FALSE(program.Output().contains(QStringLiteral("Recursive repaint")));
}

// --- a long seeded sequence over the three money pages ------------------------------------

namespace {

// How a figure reads on the screen in the locale the program runs in: whole amounts, digits in
// groups of three.
class TsxFigureTexts
{
public:
  explicit TsxFigureTexts(const QProcessEnvironment& AEnv)
  {
    const QLocale locale(AEnv.value(QStringLiteral("LC_ALL")).section(QLatin1Char('.'), 0, 0));
    FGroup = locale.groupSeparator();
    FMinus = locale.negativeSign();
  }

  // The main table: every amount, 0 too; the saldo with its sign.
  QString Table(double AValue, bool ASigned) const { return Whole(AValue, ASigned); }
  // The month rows of the operations list: the saldo with its sign, nothing for 0.
  QString Month(double AValue) const { return Rounded(AValue) == 0 ? QString() : Whole(AValue, true); }
  // The portfolio: nothing for 0.
  QString Portfolio(double AValue) const { return Rounded(AValue) == 0 ? QString() : Whole(AValue, false); }

private:
  static long long Rounded(double AValue) { return std::llround(AValue); }
  QString Whole(double AValue, bool APlus) const
  {
    const long long value = Rounded(AValue);
    const QString digits = QString::number(value < 0 ? -value : value);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0)
        text += FGroup;
      text += digits[i];
    }
    if (value < 0)
      return FMinus + text;
    return APlus && value > 0 ? QStringLiteral("+") + text : text;
  }

  QString FGroup, FMinus;
};

// The month of a date as the operations list writes it ("12 дек").
int MonthOfListDate(const QString& AText)
{
  static const QStringList prefixes = {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"),
                                       QStringLiteral("апр"), QStringLiteral("ма"),  QStringLiteral("июн"),
                                       QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"),
                                       QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
  const QString word = AText.section(QLatin1Char(' '), 1, 1).toLower();
  for (int m = 0; m < 12; ++m)
    if (word.startsWith(prefixes[m]))
      return m + 1;
  return 0;
}

const QStringList cMonthNames = {QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                                 QStringLiteral("Апрель"), QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                 QStringLiteral("Июль"),   QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                 QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};

// The rows of the main table as the probe lists them: each row's parent and title by its key.
struct TsxTableRows
{
  QMap<QString, QString> Parent, Title;

  bool Under(QString AKey, const QString& AAncestor) const
  {
    for (int depth = 0; depth < 32 && !AKey.isEmpty(); ++depth) {
      if (AKey == AAncestor)
        return true;
      AKey = Parent.value(AKey);
    }
    return false;
  }
  QString TopRow(const QString& ATitle) const
  {
    for (auto it = Title.begin(); it != Title.end(); ++it)
      if (it.value() == ATitle && Parent.value(it.key()).isEmpty())
        return it.key();
    return {};
  }
};

TsxTableRows TableRows(const TsxReply& AReply)
{
  TsxTableRows rows;
  for (auto it = AReply.begin(); it != AReply.end(); ++it)
    if (it.key().startsWith(QStringLiteral("id."))) {
      const QString index = it.key().mid(3);
      rows.Parent.insert(it.value(), AReply.value(QStringLiteral("parent.") + index));
      rows.Title.insert(it.value(), AReply.value(QStringLiteral("row.") + index));
    }
  return rows;
}

// One cell of a painted-texts answer.
struct TsxPaintedCell
{
  QString Key;   // "R.C"
  QString Row;   // the row's key (row.R)
  QString Col;   // the column's code (col.C)
  QString Text;  // what was painted
};

std::vector<TsxPaintedCell> PaintedCells(const TsxReply& AReply)
{
  std::vector<TsxPaintedCell> cells;
  for (auto it = AReply.begin(); it != AReply.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("cell.")))
      continue;
    const QString key = it.key().mid(5);
    cells.push_back({key, AReply.value(QStringLiteral("row.") + key.section(QLatin1Char('.'), 0, 0)),
                     AReply.value(QStringLiteral("col.") + key.section(QLatin1Char('.'), 1, 1)), it.value()});
  }
  return cells;
}

// An operation row of the operations list on the screen: its operation as the model knows it
// (the category, the month and the amount) and where its amount is painted.
struct TsxListedOperation
{
  QString Row; // its index in the grid
  QUuid Category;
  int Month = 0;
  double Sum = 0;
};

} // namespace

// A seeded sequence of user actions (TALLYRA_E2E_ACTIONS of them, 200 unless it says otherwise;
// TALLYRA_E2E_SEED picks another sequence) in the real window: amounts typed into the months of
// the main table, amounts typed over and operations deleted in the operations list, page
// switches, Ctrl + wheel zooms, wheel scrolls, maximising and restoring. After each, what the
// page on the screen last painted equals the independent model's figures for every cell on the
// screen, none stale or unpainted: in the main table every category, group, "Доходы",
// "Расходы" and the saldo in every month, the year and all years; in the operations list the
// month rows; in the portfolio the money brought in, taken out and the balance of the current
// accounts. The pages not on the screen are checked when they show again.
TEST(Program, ASeededSequenceOfUserActionsPaintsTheModelsFiguresOnEveryPage)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  const unsigned seed = qEnvironmentVariableIsSet("TALLYRA_E2E_SEED")
                          ? static_cast<unsigned>(qEnvironmentVariableIntValue("TALLYRA_E2E_SEED"))
                          : 200u;
  const int actions =
    qEnvironmentVariableIsSet("TALLYRA_E2E_ACTIONS") ? qEnvironmentVariableIntValue("TALLYRA_E2E_ACTIONS") : 200;
  SCOPED_TRACE(QStringLiteral("seed %1 (TALLYRA_E2E_SEED), %2 actions").arg(seed).arg(actions).toStdString());
  TsxHome home;
  const TsxFigureTexts texts(home.Environment());
  TsxProgram program(home);
  ASSERT_TRUE(StartedOnTheMainTable(program));
  const unsigned long window = program.Ask(QStringLiteral("state")).value("window").toULong();
  const QString restoredWidth = QStringLiteral("1100");
  const QString restoredHeight = QStringLiteral("800");
  XDoTool(home, {QStringLiteral("windowmove"), QString::number(window), QStringLiteral("0"), QStringLiteral("0")});
  XDoTool(home, {QStringLiteral("windowsize"), QString::number(window), restoredWidth, restoredHeight});
  const TsxReply first = WaitPaintedFresh(program, QStringLiteral("money"));
  ASSERT_EQ(first.value("stale"), "0") << StaleCells(first);
  // The keys go to the pages once a cell of the main table has the focus.
  ASSERT_TRUE(Click(home, RectOf(first.value("rect"))));

  const int year = QDate::currentDate().year();
  const TsxTableRows table = TableRows(program.Ask(QStringLiteral("rows")));
  sxModel::TsxModelChart chart;
  const QString incomes = table.TopRow(QStringLiteral("Доходы"));
  const QString expenses = table.TopRow(QStringLiteral("Расходы"));
  const QString saldo = table.TopRow(QStringLiteral("Сальдо"));
  ASSERT_FALSE(incomes.isEmpty() || expenses.isEmpty() || saldo.isEmpty());
  chart.Incomes = QUuid::fromString(incomes);
  chart.Expenses = QUuid::fromString(expenses);
  for (auto it = table.Parent.begin(); it != table.Parent.end(); ++it)
    if (it.key() != incomes && it.key() != expenses && (table.Under(it.key(), incomes) || table.Under(it.key(), expenses)))
      chart.Parents[QUuid::fromString(it.key())] = QUuid::fromString(it.value());
  // The categories typed into, found by their titles under "Доходы" or "Расходы".
  struct TsxCategory
  {
    QString Title;
    QUuid ID;
    bool Income = false;
  };
  std::vector<TsxCategory> categories;
  for (const QString& title : {cVegetables, QStringLiteral("Такси"), QStringLiteral("Зарплата"),
                               QStringLiteral("Бонус"), QStringLiteral("Книги"), QStringLiteral("Газеты, журналы")}) {
    for (auto it = table.Title.begin(); it != table.Title.end(); ++it)
      if (it.value() == title && chart.Parents.count(QUuid::fromString(it.key()))) {
        categories.push_back({title, QUuid::fromString(it.key()), table.Under(it.key(), incomes)});
        break;
      }
  }
  ASSERT_EQ(categories.size(), 6u);

  // The current accounts of the portfolio: the rows with no rows under them below "Текущие
  // счета"; the cash account is the one the operation dialog offers ("Наличные" under
  // "Наличные").
  const TsxTableRows portfolio = TableRows(program.Ask(QStringLiteral("rows portfolio")));
  const QString accountsGroup = [&portfolio] {
    for (auto it = portfolio.Title.begin(); it != portfolio.Title.end(); ++it)
      if (it.value() == QStringLiteral("Текущие счета"))
        return it.key();
    return QString();
  }();
  ASSERT_FALSE(accountsGroup.isEmpty());
  QStringList accounts;
  for (auto it = portfolio.Parent.begin(); it != portfolio.Parent.end(); ++it)
    if (it.key() != accountsGroup && portfolio.Under(it.key(), accountsGroup) &&
        !portfolio.Parent.values().contains(it.key()))
      accounts << it.key();
  QString cash;
  for (const QString& account : accounts)
    if (portfolio.Title.value(account) == QStringLiteral("Наличные") &&
        portfolio.Title.value(portfolio.Parent.value(account)) == QStringLiteral("Наличные"))
      cash = account;
  ASSERT_FALSE(cash.isEmpty()) << accounts.join(' ').toStdString();
  for (const QString& account : accounts)
    chart.Accounts.insert(QUuid::fromString(account));

  std::vector<sxModel::TsxModelOperation> entered;
  std::mt19937 random(seed);
  auto pick = [&random](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  bool maximised = false;
  QElapsedTimer clock;
  clock.start();

  // How many painted figures of each page were compared with the model's, and how many actions
  // of each kind ran: the sequence proves nothing where these stay 0.
  QMap<QString, int> compared;
  QMap<QString, int> done;
  // The differences between what the page on the screen painted and the model's figures.
  auto differences = [&](const QString& APage, const TsxReply& APainted) {
    QStringList found;
    if (APainted.value(QStringLiteral("shown")) != "1" || APainted.value(QStringLiteral("cells")).toInt() == 0)
      found << QStringLiteral("nothing painted");
    if (APainted.value(QStringLiteral("stale")) != "0")
      found << QString::fromStdString(StaleCells(APainted));
    const sxModel::TsxModelFigures figures = sxModel::Fold(chart, entered, year);
    for (const TsxPaintedCell& cell : PaintedCells(APainted)) {
      std::optional<QString> want;
      if (APage == QLatin1String("money")) {
        const sxModel::TsxModelRow* row = nullptr;
        if (cell.Row == saldo)
          row = &figures.Saldo;
        else if (auto it = figures.Categories.find(QUuid::fromString(cell.Row)); it != figures.Categories.end())
          row = &it->second;
        if (!row)
          continue;
        std::optional<double> value;
        if (cell.Col.startsWith(QStringLiteral("Month:FACT:")))
          value = row->Fact[static_cast<size_t>(cell.Col.mid(11).trimmed().toInt() - 1)];
        else if (cell.Col.startsWith(QStringLiteral("Month:PLAN:")))
          value = row->Plan[static_cast<size_t>(cell.Col.mid(11).trimmed().toInt() - 1)];
        else if (cell.Col == QLatin1String("YearTotals"))
          value = row->YearFact;
        else if (cell.Col == QLatin1String("YearTotalsPlan"))
          value = row->YearPlan;
        else if (cell.Col == QLatin1String("AllYearsTotals"))
          value = row->AllYearsFact;
        else if (cell.Col == QLatin1String("AllYearsTotalsPlan"))
          value = row->AllYearsPlan;
        if (value)
          want = texts.Table(*value, row == &figures.Saldo);
      } else if (APage == QLatin1String("operations")) {
        const int month = static_cast<int>(cMonthNames.indexOf(cell.Row)) + 1;
        if (month <= 0)
          continue;
        if (cell.Col == QLatin1String("FactSumms"))
          want = texts.Month(figures.MonthFact[static_cast<size_t>(month - 1)]);
        else if (cell.Col == QLatin1String("PlanSumms"))
          want = texts.Month(figures.MonthPlan[static_cast<size_t>(month - 1)]);
      } else {
        // The current accounts, and each row above them with the sum of the accounts under it.
        if (!portfolio.Under(cell.Row, accountsGroup))
          continue;
        sxModel::TsxModelAccount account;
        for (const QString& leaf : accounts)
          if (portfolio.Under(leaf, cell.Row)) {
            const sxModel::TsxModelAccount& one = figures.Accounts.at(QUuid::fromString(leaf));
            account.In += one.In;
            account.Out += one.Out;
            account.Balance += one.Balance;
          }
        if (cell.Col == QLatin1String("BringIn"))
          want = texts.Portfolio(account.In);
        else if (cell.Col == QLatin1String("BringOut"))
          want = texts.Portfolio(account.Out);
        else if (cell.Col == QLatin1String("CurrentSum"))
          want = texts.Portfolio(account.Balance);
      }
      if (want)
        ++compared[APage];
      if (want && *want != cell.Text)
        found << QStringLiteral("%1 (%2, %3) painted \"%4\", the model says \"%5\"")
                   .arg(cell.Key, table.Title.value(cell.Row, cell.Row), cell.Col, cell.Text, *want);
    }
    return found;
  };

  // The operations of the list on the screen, with their amounts painted.
  auto listedOperations = [&](const TsxReply& APainted) {
    std::vector<TsxListedOperation> listed;
    QString factCol, dateCol;
    for (auto it = APainted.begin(); it != APainted.end(); ++it) {
      if (it.value() == QLatin1String("FactSumms") && it.key().startsWith(QStringLiteral("col.")))
        factCol = it.key().mid(4);
      if (it.value() == QLatin1String("Dates") && it.key().startsWith(QStringLiteral("col.")))
        dateCol = it.key().mid(4);
    }
    for (auto it = APainted.begin(); it != APainted.end(); ++it) {
      if (!it.key().startsWith(QStringLiteral("operation.")))
        continue;
      const QString row = it.key().mid(10);
      const std::optional<double> sum = FigureOf(APainted.value(QStringLiteral("cell.%1.%2").arg(row, factCol)));
      const int month = MonthOfListDate(APainted.value(QStringLiteral("cell.%1.%2").arg(row, dateCol)));
      if (!APainted.contains(QStringLiteral("cell.%1.%2").arg(row, factCol)) || !sum || *sum == 0 || month == 0)
        continue;
      listed.push_back({row, QUuid::fromString(APainted.value(QStringLiteral("row.") + row)), month, *sum});
    }
    return listed;
  };
  auto findEntered = [&](const TsxListedOperation& AListed) {
    return std::find_if(entered.begin(), entered.end(), [&](const sxModel::TsxModelOperation& O) {
      return O.Category == AListed.Category && O.Month == AListed.Month && !O.Plan && std::abs(O.Sum - AListed.Sum) < 0.005;
    });
  };
  // Types AAmount where the pointer clicked: the first digit opens the dialog, the others go on
  // its amount, Return closes it.
  auto typeAmount = [&](int AAmount) {
    const QString digits = QString::number(AAmount);
    EXPECT_TRUE(XDoTool(home, {QStringLiteral("type"), digits.left(1)}));
    const TsxReply opened = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("dialog.value")) == digits.left(1) + QStringLiteral(".00");
    });
    if (opened.value("dialog.value") != digits.left(1) + QStringLiteral(".00")) {
      ADD_FAILURE() << "no dialog: " << Describe(opened);
      return;
    }
    if (digits.size() > 1) {
      EXPECT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), digits.mid(1)}));
    }
    const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("dialog.value")) == digits + QStringLiteral(".00");
    });
    EXPECT_EQ(typed.value("dialog.value"), digits + QStringLiteral(".00")) << Describe(typed);
    EXPECT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
    const TsxReply closed =
      program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
    EXPECT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
  };

  for (int step = 0; step < actions; ++step) {
    QString page = program.Ask(QStringLiteral("state")).value(QStringLiteral("page"));
    int kind = step == 0 ? 0 : pick(0, 13);
    // An amount is typed into the main table, or a cell's operations deleted there: the user
    // goes there first.
    if ((kind <= 3 || kind == 12) && page != QLatin1String("money")) {
      ASSERT_TRUE(SwitchToPage(program, home, QStringLiteral("money"))) << Describe(program.Ask(QStringLiteral("state")));
      page = QStringLiteral("money");
    }
    const TsxReply before = page == QLatin1String("money") && (kind <= 3 || kind == 12)
                              ? WaitPaintedFresh(program, page)
                              : PaintedOf(program, page);
    // The cells of the main table on the screen that hold facts the test entered: a category
    // and a month.
    std::vector<std::pair<QUuid, int>> filled;
    if (kind == 12) {
      for (const TsxPaintedCell& cell : PaintedCells(before))
        if (cell.Col.startsWith(QStringLiteral("Month:FACT:"))) {
          const QUuid category = QUuid::fromString(cell.Row);
          const int month = cell.Col.mid(11).trimmed().toInt();
          if (std::any_of(entered.begin(), entered.end(), [&](const sxModel::TsxModelOperation& O) {
                return O.Category == category && O.Month == month && !O.Plan;
              }))
            filled.emplace_back(category, month);
        }
      if (filled.empty())
        kind = 9; // nothing to delete on the screen: a scroll instead
    }
    const QRect grid = RectOf(before.value(QStringLiteral("rect")));
    // An edit in the list goes to the list first and zooms it out until an amount shows;
    // with none there, the action is the page switch alone.
    TsxReply list = before;
    std::vector<TsxListedOperation> listed;
    if ((kind == 4 || kind == 5) && !entered.empty()) {
      ASSERT_TRUE(SwitchToPage(program, home, QStringLiteral("operations")))
        << Describe(program.Ask(QStringLiteral("state")));
      list = WaitPaintedFresh(program, QStringLiteral("operations"));
      listed = listedOperations(list);
      for (int notch = 0; notch < 4 && listed.empty() && list.value(QStringLiteral("zoom")).toDouble() > 0.6; ++notch) {
        ASSERT_TRUE(CtrlWheel(home, RectOf(list.value(QStringLiteral("rect"))), -1));
        const QString zoom = list.value(QStringLiteral("zoom"));
        list = program.WaitFor(QStringLiteral("painted operations"), [&zoom](const TsxReply& R) {
          return R.value(QStringLiteral("zoom")) != zoom && R.value(QStringLiteral("stale")) == "0";
        });
        listed = listedOperations(list);
      }
    }
    if ((kind == 4 || kind == 5) && listed.empty())
      kind = 6; // nothing to edit on the screen: another page instead
    QString action;
    if (kind <= 3) {
      // An amount typed into a month of a category that shows on the screen.
      std::vector<int> months;
      for (const TsxPaintedCell& cell : PaintedCells(before))
        if (cell.Col.startsWith(QStringLiteral("Month:FACT:")))
          months.push_back(cell.Col.mid(11).trimmed().toInt());
      std::sort(months.begin(), months.end());
      months.erase(std::unique(months.begin(), months.end()), months.end());
      ASSERT_FALSE(months.empty()) << Describe(before);
      const TsxCategory& category = categories[static_cast<size_t>(pick(0, static_cast<int>(categories.size()) - 1))];
      const int month = months[static_cast<size_t>(pick(0, static_cast<int>(months.size()) - 1))];
      const int amount = pick(1, 99999);
      action = QStringLiteral("type %1 into %2, month %3").arg(amount).arg(category.Title).arg(month);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      const TsxReply cell = ScrollIntoView(program, home,
                                           QStringLiteral("cell fact:%1 ").arg(QDate(year, month, 1).toString(Qt::ISODate)) +
                                             category.ID.toString(QUuid::WithBraces).toUpper());
      const QRect shown = RectOf(cell.value("rect")).intersected(RectOf(cell.value("area")));
      ASSERT_GE(shown.width(), 8) << Describe(cell);
      ASSERT_EQ(shown.height(), RectOf(cell.value("rect")).height()) << Describe(cell);
      ASSERT_TRUE(Click(home, shown));
      XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
      typeAmount(amount);
      sxModel::TsxModelOperation op;
      op.ID = QUuid::createUuid();
      op.Category = category.ID;
      op.Account = QUuid::fromString(cash);
      op.Type = category.Income ? sxModel::TsxModelType::Income : sxModel::TsxModelType::Expense;
      op.Year = year;
      op.Month = month;
      op.Day = 1;
      op.Sum = amount;
      entered.push_back(op);
    } else if (kind == 4 || kind == 5) {
      const TsxListedOperation& target = listed[static_cast<size_t>(pick(0, static_cast<int>(listed.size()) - 1))];
      const auto model = findEntered(target);
      ASSERT_NE(model, entered.end()) << "the list shows an operation the test did not enter: "
                                      << target.Category.toString().toStdString() << ' ' << target.Month << ' '
                                      << target.Sum;
      QString factCol;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it.key().startsWith(QStringLiteral("col.")) && it.value() == QLatin1String("FactSumms"))
          factCol = it.key().mid(4);
      const TsxReply where = program.Ask(QStringLiteral("at operations %1 %2").arg(target.Row, factCol));
      const QRect rect = RectOf(where.value(QStringLiteral("rect")));
      ASSERT_FALSE(rect.isEmpty()) << Describe(where);
      ASSERT_TRUE(Click(home, rect));
      XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
      if (kind == 4) {
        // The first digit opens the operation's dialog with that digit as its amount, as typing
        // over a cell does; there the user types a new amount over it, or keeps it and gives
        // another date in the year shown, or turns the fact into a plan.
        int what = pick(0, 3);
        const int amount = pick(1, 99999);
        const QString digit = QString::number(amount).left(1);
        ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), digit}));
        const TsxReply opened = program.WaitFor(
          QStringLiteral("state"), [](const TsxReply& R) { return R.contains(QStringLiteral("dialog.value")); });
        ASSERT_TRUE(opened.contains("dialog.value")) << Describe(opened);
        ASSERT_EQ(opened.value("dialog.value"), digit + QStringLiteral(".00")) << Describe(opened);
        model->Sum = digit.toInt();
        // Another month of the year shown, up to today, where the operation's day exists.
        const QDate today = QDate::currentDate();
        const QDate was = QDate::fromString(opened.value(QStringLiteral("dialog.date")), Qt::ISODate);
        std::vector<QDate> dates;
        for (int m = 1; was.isValid() && m <= today.month(); ++m)
          if (const QDate date(year, m, was.day()); date.isValid() && date <= today && m != was.month())
            dates.push_back(date);
        if (what == 2 && dates.empty())
          what = 0;
        const QDate date = dates.empty() ? QDate() : dates[static_cast<size_t>(pick(0, static_cast<int>(dates.size()) - 1))];
        action = what <= 1   ? QStringLiteral("edit %2 to %1 in the list").arg(amount).arg(target.Sum)
                 : what == 2 ? QStringLiteral("edit %1 to %2 in the list").arg(target.Sum).arg(date.toString(Qt::ISODate))
                             : QStringLiteral("edit %1 to a plan in the list").arg(target.Sum);
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
        if (what <= 1) {
          ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("ctrl+a")}));
          ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                                     QString::number(amount)}));
          const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
            return R.value(QStringLiteral("dialog.value")) == QString::number(amount) + QStringLiteral(".00");
          });
          ASSERT_EQ(typed.value("dialog.value"), QString::number(amount) + QStringLiteral(".00")) << Describe(typed);
          model->Sum = amount;
        } else if (what == 2) {
          // The month's section of the date: Home, then Tab to the section after the day.
          ASSERT_EQ(opened.value("dialog.date.format"), QStringLiteral("dd.MM.yyyy")) << Describe(opened);
          const QRect field = RectOf(opened.value("dialog.date.rect"));
          ASSERT_TRUE(XDoTool(home, {QStringLiteral("mousemove"), QString::number(field.left() + 8),
                                     QString::number(field.center().y()), QStringLiteral("click"), QStringLiteral("1")}));
          ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Tab")}));
          ASSERT_TRUE(XDoTool(home, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                                     date.toString(QStringLiteral("MM"))}));
          const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
            return R.value(QStringLiteral("dialog.date")) == date.toString(Qt::ISODate);
          });
          ASSERT_EQ(typed.value("dialog.date"), date.toString(Qt::ISODate)) << Describe(typed);
          model->Month = date.month();
          model->Day = date.day();
        } else {
          ASSERT_EQ(opened.value("dialog.plan"), "0") << Describe(opened);
          if (opened.value("dialog.plan.enabled") == QLatin1String("1")) {
            ASSERT_TRUE(Click(home, RectOf(opened.value("dialog.plan.rect"))));
            const TsxReply checked = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
              return R.value(QStringLiteral("dialog.plan")) == QLatin1String("1");
            });
            ASSERT_EQ(checked.value("dialog.plan"), "1") << Describe(checked);
            model->Plan = true;
          }
        }
        // The state the dialog shows when it closes with OK is what the operation becomes.
        const TsxReply shown = program.Ask(QStringLiteral("state"));
        model->Plan = shown.value(QStringLiteral("dialog.plan")) == QLatin1String("1");
        ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Return")}));
        const TsxReply closed = program.WaitFor(
          QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
        ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
      } else {
        action = QStringLiteral("delete %1 in the list").arg(target.Sum);
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
        ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Delete")}));
        // "Удалить выделенную операцию?" → "OK".
        const TsxReply asked = program.WaitFor(
          QStringLiteral("state"), [](const TsxReply& R) { return R.contains(QStringLiteral("button.OK")); });
        ASSERT_EQ(asked.value("modal.text"), QStringLiteral("Удалить выделенную операцию?")) << Describe(asked);
        ASSERT_TRUE(Click(home, RectOf(asked.value(QStringLiteral("button.OK")))));
        const TsxReply closed = program.WaitFor(
          QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
        ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
        entered.erase(model);
      }
    } else if (kind == 12) {
      // Delete on a cell of the main table: its operations go, once the user says yes.
      const auto [category, month] = filled[static_cast<size_t>(pick(0, static_cast<int>(filled.size()) - 1))];
      action = QStringLiteral("delete the cell %1, month %2").arg(table.Title.value(category.toString(QUuid::WithBraces).toUpper())).arg(month);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      const TsxReply cell = ScrollIntoView(program, home,
                                           QStringLiteral("cell fact:%1 ").arg(QDate(year, month, 1).toString(Qt::ISODate)) +
                                             category.toString(QUuid::WithBraces).toUpper());
      const QRect shown = RectOf(cell.value("rect")).intersected(RectOf(cell.value("area")));
      ASSERT_GE(shown.width(), 8) << Describe(cell);
      ASSERT_TRUE(Click(home, shown));
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Delete")}));
      const TsxReply asked = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
        return R.contains(QStringLiteral("button.OK")) || R.contains(QStringLiteral("button.Да"));
      });
      const QString yes = asked.contains(QStringLiteral("button.Да")) ? QStringLiteral("button.Да")
                                                                      : QStringLiteral("button.OK");
      ASSERT_TRUE(asked.contains(yes)) << "no question: " << Describe(asked);
      ASSERT_TRUE(Click(home, RectOf(asked.value(yes))));
      const TsxReply closed = program.WaitFor(
        QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
      ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
      XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
      entered.erase(std::remove_if(entered.begin(), entered.end(),
                                   [&, category = category, month = month](const sxModel::TsxModelOperation& O) {
                                     return O.Category == category && O.Month == month && !O.Plan;
                                   }),
                    entered.end());
    } else if (kind == 6 || kind == 7) {
      static const QStringList pages = {QStringLiteral("money"), QStringLiteral("operations"),
                                        QStringLiteral("portfolio")};
      const QString to = pages[pick(0, 2)];
      action = QStringLiteral("to the page ") + to;
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      ASSERT_TRUE(SwitchToPage(program, home, to)) << Describe(program.Ask(QStringLiteral("state")));
    } else if (kind == 8) {
      const double zoom = before.value(QStringLiteral("zoom")).toDouble();
      const int notches = zoom >= 1.9 ? -1 : zoom <= 0.6 ? 1 : (pick(0, 1) == 0 ? -1 : 1);
      action = QStringLiteral("Ctrl + wheel %1 on %2").arg(notches).arg(page);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      ASSERT_TRUE(CtrlWheel(home, grid, notches));
      program.WaitFor(QStringLiteral("painted ") + page,
                      [&](const TsxReply& R) { return R.value(QStringLiteral("zoom")) != before.value("zoom"); }, 2000);
    } else if (kind == 9 || kind == 10) {
      const int notches = pick(1, 4);
      const QString button = pick(0, 1) == 0 ? QStringLiteral("4") : QStringLiteral("5");
      action = QStringLiteral("wheel %1 x%2 on %3").arg(button).arg(notches).arg(page);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      QStringList args = {QStringLiteral("mousemove"), QString::number(grid.center().x()),
                          QString::number(grid.center().y())};
      for (int i = 0; i < notches; ++i)
        args << QStringLiteral("click") << button;
      ASSERT_TRUE(XDoTool(home, args));
    } else if (kind == 13) {
      // A figure of the page dragged with the left button onto another cell and let go. On
      // the main table the target lies in another month (or no month), so a drop the table
      // accepts asks before it copies; a question or a dialog the drop opens is answered
      // with Escape, and the figures stay the model's.
      std::vector<TsxPaintedCell> cells = PaintedCells(before);
      const auto monthOf = [](const TsxPaintedCell& ACell) {
        return ACell.Col.startsWith(QStringLiteral("Month:")) ? ACell.Col.mid(11).trimmed().toInt() : 0;
      };
      const TsxReply rest = program.Ask(QStringLiteral("pointer ") + page);
      ASSERT_GE(cells.size(), 3u) << Describe(before);
      const TsxPaintedCell from = cells[static_cast<size_t>(pick(0, static_cast<int>(cells.size()) - 1))];
      std::vector<TsxPaintedCell> targets;
      for (const TsxPaintedCell& cell : cells)
        if (cell.Key != from.Key && (page != QLatin1String("money") || monthOf(cell) == 0 || monthOf(cell) != monthOf(from)))
          targets.push_back(cell);
      ASSERT_FALSE(targets.empty()) << Describe(before);
      const TsxPaintedCell to = targets[static_cast<size_t>(pick(0, static_cast<int>(targets.size()) - 1))];
      // Where the pointer rests afterwards: a cell with a figure, neither end of the drag nor the
      // cell it hovered before, so that the grid marking it tells that the drag's events are
      // handled.
      const TsxPaintedCell* mark = nullptr;
      for (const TsxPaintedCell& cell : cells)
        if (!mark && cell.Key != from.Key && cell.Key != to.Key && cell.Key != rest.value(QStringLiteral("hover")) &&
            FigureOf(cell.Text))
          mark = &cell;
      ASSERT_NE(mark, nullptr) << Describe(before);
      action = QStringLiteral("drag %1 (%2) onto %3 (%4) on %5").arg(from.Key, from.Col, to.Key, to.Col, page);
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      const auto centerOf = [&](const TsxPaintedCell& ACell) {
        return RectOf(program.Ask(QStringLiteral("at %1 %2 %3").arg(page, ACell.Key.section(QLatin1Char('.'), 0, 0),
                                                                 ACell.Key.section(QLatin1Char('.'), 1, 1)))
                        .value(QStringLiteral("rect")))
          .center();
      };
      const QPoint a = centerOf(from), b = centerOf(to), m = centerOf(*mark);
      const auto move = [&](QPoint P) {
        return XDoTool(home, {QStringLiteral("mousemove"), QString::number(P.x()), QString::number(P.y())});
      };
      ASSERT_TRUE(move(a));
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("mousedown"), QStringLiteral("1")}));
      ASSERT_TRUE(move(a + QPoint(8, 4)));
      ASSERT_TRUE(move((a + b) / 2));
      ASSERT_TRUE(move(b));
      ASSERT_TRUE(XDoTool(home, {QStringLiteral("mouseup"), QStringLiteral("1")}));
      ASSERT_TRUE(move(m));
      const QString markKey = mark->Key;
      TsxReply after;
      // A drag near the grid's edge scrolls it: the cell is then looked up again.
      for (int attempt = 0; attempt < 3; ++attempt) {
        after = program.WaitFor(QStringLiteral("pointer ") + page, [&](const TsxReply& R) {
          return R.value(QStringLiteral("hover")) == markKey || !R.value(QStringLiteral("modal")).isEmpty();
        }, 10000);
        if (after.value(QStringLiteral("hover")) == markKey || !after.value(QStringLiteral("modal")).isEmpty())
          break;
        const QPoint again = centerOf(*mark);
        ASSERT_TRUE(move(again + QPoint(0, 40)));
        ASSERT_TRUE(move(again));
      }
      if (!after.value(QStringLiteral("modal")).isEmpty()) {
        ASSERT_TRUE(XDoTool(home, {QStringLiteral("key"), QStringLiteral("Escape")}));
        after = program.WaitFor(QStringLiteral("state"),
                                [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
        ASSERT_TRUE(after.value("modal").isEmpty()) << Describe(after);
      } else {
        ASSERT_EQ(after.value("hover"), markKey) << "the drag's events are not handled: " << Describe(after);
      }
      XDoTool(home, {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    } else {
      maximised = !maximised;
      action = maximised ? QStringLiteral("maximise") : QStringLiteral("restore");
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());
      XDoTool(home, {QStringLiteral("windowsize"), QString::number(window),
                     maximised ? QStringLiteral("100%") : restoredWidth, maximised ? QStringLiteral("100%") : restoredHeight});
      program.WaitFor(QStringLiteral("painted ") + page,
                      [&](const TsxReply& R) { return R.value(QStringLiteral("rect")) != before.value("rect"); }, 2000);
    }
    done[action.startsWith(QStringLiteral("delete the cell")) ? QStringLiteral("delete-cell")
         : !action.startsWith(QStringLiteral("edit"))         ? action.section(QLatin1Char(' '), 0, 0)
         : action.contains(QStringLiteral("plan"))   ? QStringLiteral("edit-plan")
         : action.contains(QLatin1Char('-'))         ? QStringLiteral("edit-date")
                                                     : QStringLiteral("edit-amount")] += 1;
    SCOPED_TRACE(QStringLiteral("after step %1: %2").arg(step).arg(action).toStdString());
    ASSERT_TRUE(program.Running()) << "the program died: " << program.Output().toStdString();

    // What the page on the screen painted is the model's, every cell on the screen fresh.
    const QString shown = program.Ask(QStringLiteral("state")).value(QStringLiteral("page"));
    QStringList found;
    const TsxReply painted = program.WaitFor(
      QStringLiteral("painted ") + shown,
      [&](const TsxReply& R) {
        found = differences(shown, R);
        return found.isEmpty();
      },
      5000);
    if (!found.isEmpty() || HasFailure()) {
      Screenshot(home, QStringLiteral("step-%1").arg(step));
      FAIL() << "seed " << seed << ", step " << step << " (" << action.toStdString() << "), page "
             << shown.toStdString() << ": " << found.mid(0, 12).join(QStringLiteral("; ")).toStdString();
    }
  }
  QStringList tally;
  for (auto it = done.begin(); it != done.end(); ++it)
    tally << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
  for (auto it = compared.begin(); it != compared.end(); ++it)
    tally << QStringLiteral("%1 figures compared on %2").arg(it.value()).arg(it.key());
  std::fprintf(stderr, "seed %u: %d actions, %zu operations standing, %lld ms: %s\n", seed, actions, entered.size(),
               static_cast<long long>(clock.elapsed()), qPrintable(tally.join(QStringLiteral(", "))));
  if (actions >= 100) {
    for (const QString& page : {QStringLiteral("money"), QStringLiteral("operations"), QStringLiteral("portfolio")})
      EXPECT_GT(compared.value(page), 0) << "no figure of " << page.toStdString() << " was compared";
    for (const QString& kind : {QStringLiteral("type"), QStringLiteral("delete"), QStringLiteral("delete-cell"),
                                QStringLiteral("edit-amount"), QStringLiteral("drag")})
      EXPECT_GT(done.value(kind), 0) << "no action " << kind.toStdString();
  }
  EXPECT_FALSE(program.Output().contains(QStringLiteral("Recursive repaint")));
}

// --- a change of the main currency on the settings page, with a dollar account ---------------

namespace {

// The message box on top (its text and buttons) once one shows; empty after ATimeoutMs.
TsxReply WaitBox(TsxProgram& AProgram, int ATimeoutMs = 5000)
{
  const TsxReply state = AProgram.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return !R.value(QStringLiteral("modal.text")).isEmpty(); },
    ATimeoutMs);
  return state.value(QStringLiteral("modal.text")).isEmpty() ? TsxReply{} : state;
}

// Clicks the button titled AButton of the box on top.
bool Answer(const TsxHome& AHome, const TsxReply& ABox, const QString& AButton)
{
  const QRect rect = RectOf(ABox.value(QStringLiteral("button.") + AButton));
  EXPECT_FALSE(rect.isEmpty()) << "no button " << AButton.toStdString() << ": " << Describe(ABox);
  return !rect.isEmpty() && Click(AHome, rect);
}

// The main currency changed on the settings page as a user changes it: the link "изменить"
// beside the current code, the new one picked by its name in the list, the change confirmed,
// "Нет" to the question about the operations and ARate typed as the rate of the conversion
// ("Да" instead when ARate is empty: the amounts keep their numbers).
void ChangeMainCurrency(TsxProgram& AProgram, const TsxHome& AHome, const QString& AFrom, const QString& ATo,
                        const QString& ARate)
{
  const QRect current = RectOf(AProgram.Ask(QStringLiteral("label ") + AFrom).value(QStringLiteral("rect.0")));
  ASSERT_FALSE(current.isEmpty()) << "the settings page does not show " << AFrom.toStdString();
  const TsxReply links = AProgram.Ask(QStringLiteral("label изменить"));
  QRect change;
  for (int i = 0; i < links.value(QStringLiteral("labels")).toInt(); ++i)
    if (const QRect link = RectOf(links.value(QStringLiteral("rect.%1").arg(i)));
        std::abs(link.center().y() - current.center().y()) < std::max(12, current.height()))
      change = link;
  ASSERT_FALSE(change.isEmpty()) << "no link \"изменить\" beside the currency: " << Describe(links);
  ASSERT_TRUE(Click(AHome, change));
  const TsxReply list = AProgram.WaitFor(
    QStringLiteral("painted select"),
    [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("cells")).toInt() > 0 &&
             R.value(QStringLiteral("stale")) == "0";
    },
    5000);
  int row = -1;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it.key().startsWith(QStringLiteral("cell.")) && it.value().startsWith(ATo + QLatin1Char(' ')))
      row = it.key().section(QLatin1Char('.'), 1, 1).toInt();
  ASSERT_GE(row, 0) << "the list shows no " << ATo.toStdString() << ": " << Describe(list);
  const QRect pick = RectOf(AProgram.Ask(QStringLiteral("at select %1 0").arg(row)).value(QStringLiteral("rect")));
  ASSERT_FALSE(pick.isEmpty());
  ASSERT_TRUE(Click(AHome, pick));
  QThread::msleep(200);
  ASSERT_TRUE(XDoTool(AHome, {QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply sure = WaitBox(AProgram);
  ASSERT_TRUE(sure.value(QStringLiteral("modal.text")).contains(QStringLiteral("сменить основную валюту")))
    << Describe(sure);
  ASSERT_TRUE(Answer(AHome, sure, QStringLiteral("OK")));
  const TsxReply operations = AProgram.WaitFor(
    QStringLiteral("state"),
    [](const TsxReply& R) { return R.value(QStringLiteral("modal.text")).contains(QStringLiteral("оставить")); }, 5000);
  ASSERT_TRUE(operations.value(QStringLiteral("modal.text")).contains(QStringLiteral("оставить"))) << Describe(operations);
  ASSERT_TRUE(Answer(AHome, operations, ARate.isEmpty() ? QStringLiteral("Да") : QStringLiteral("Нет")));
  if (!ARate.isEmpty()) {
    // The rate is asked in a box of its own with an input line.
    const TsxReply rate = AProgram.WaitFor(
      QStringLiteral("state"),
      [](const TsxReply& R) {
        return !R.value(QStringLiteral("modal")).isEmpty() && R.value(QStringLiteral("modal.text")).isEmpty();
      },
      5000);
    ASSERT_FALSE(rate.value(QStringLiteral("modal")).isEmpty()) << Describe(rate);
    ASSERT_TRUE(XDoTool(AHome, {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), ARate}));
    ASSERT_TRUE(XDoTool(AHome, {QStringLiteral("key"), QStringLiteral("Return")}));
  }
  // The offer of a backup first is declined.
  const TsxReply backup = WaitBox(AProgram);
  if (backup.value(QStringLiteral("modal.text")).contains(QStringLiteral("резервную копию"))) {
    ASSERT_TRUE(Answer(AHome, backup, QStringLiteral("Нет")));
  }
  const TsxReply shown = AProgram.WaitFor(
    QStringLiteral("label ") + ATo, [](const TsxReply& R) { return R.value(QStringLiteral("labels")).toInt() > 0; },
    15000);
  ASSERT_GT(shown.value(QStringLiteral("labels")).toInt(), 0)
    << "the settings page does not show " << ATo.toStdString() << ": " << Describe(AProgram.Ask(QStringLiteral("state")));
  // "Теперь основная валюта учета - ..." is taken note of.
  const TsxReply done = WaitBox(AProgram, 10000);
  ASSERT_TRUE(done.value(QStringLiteral("modal.text")).contains(QStringLiteral("Теперь основная валюта")))
    << Describe(done);
  ASSERT_TRUE(Answer(AHome, done, QStringLiteral("OK")));
  AProgram.WaitFor(QStringLiteral("state"),
                   [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); }, 10000);
}

} // namespace

namespace {

// The painted cells of the portfolio's rows, by row title and column: "Наличные" is the rouble
// cash under the group of that name.
using TsxPaintedRows = QMap<QString, QMap<QString, QString>>;

TsxPaintedRows PaintedPortfolioOnce(TsxProgram& AProgram)
{
  TsxPaintedRows result;
  const TsxTableRows rows = TableRows(AProgram.Ask(QStringLiteral("rows portfolio")));
  QMap<QString, QString> titles; // row -> title
  for (auto it = rows.Title.begin(); it != rows.Title.end(); ++it) {
    const bool roubleCash = it.value() == QStringLiteral("Наличные") &&
                            rows.Title.value(rows.Parent.value(it.key())) == QStringLiteral("Наличные");
    if (roubleCash || it.value() != QStringLiteral("Наличные"))
      titles[it.key()] = it.value();
  }
  const TsxReply painted = WaitPaintedFresh(AProgram, QStringLiteral("portfolio"));
  EXPECT_EQ(painted.value("stale"), "0") << StaleCells(painted);
  for (const TsxPaintedCell& cell : PaintedCells(painted))
    if (titles.contains(cell.Row))
      result[titles.value(cell.Row)][cell.Col] = cell.Text;
  return result;
}

// Whether each cell AWant names (a column and its text; an empty text: any figure but 0) is
// painted so.
bool PaintedAsWanted(const TsxPaintedRows& ARows, const QMap<QString, QMap<QString, QString>>& AWant)
{
  for (auto row = AWant.begin(); row != AWant.end(); ++row)
    for (auto it = row.value().begin(); it != row.value().end(); ++it) {
      const QString text = ARows.value(row.key()).value(it.key()).trimmed();
      if (it.value().isEmpty() ? text.isEmpty() || text == "0" : text != it.value())
        return false;
    }
  return true;
}

// The portfolio as painted once it paints AWant (the past years are read after the first paint
// of a file taken up again), or as it stands after ten seconds.
TsxPaintedRows PaintedPortfolio(TsxProgram& AProgram, const TsxHome& AHome, const QString& AWhen,
                                const QMap<QString, QMap<QString, QString>>& AWant)
{
  if (!SwitchToPage(AProgram, AHome, QStringLiteral("portfolio"))) {
    Screenshot(AHome, QStringLiteral("no-portfolio-") + AWhen);
    ADD_FAILURE() << "the portfolio did not come: " << Describe(AProgram.Ask(QStringLiteral("state")));
    return {};
  }
  TsxPaintedRows rows = PaintedPortfolioOnce(AProgram);
  QElapsedTimer clock;
  clock.start();
  while (!PaintedAsWanted(rows, AWant) && clock.elapsed() < 10000) {
    QThread::msleep(200);
    rows = PaintedPortfolioOnce(AProgram);
  }
  return rows;
}

// The year list between the year and "Все года", as Ctrl+Shift+U switches it.
void SwitchAllYears(TsxProgram& AProgram, const TsxHome& AHome, const QString& AWindow, bool AAllYears)
{
  XDoTool(AHome, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), AWindow});
  ASSERT_TRUE(XDoTool(AHome, {QStringLiteral("key"), QStringLiteral("ctrl+shift+u")}));
  const QString year = QString::number(QDate::currentDate().year());
  const TsxReply shown = AProgram.WaitFor(
    QStringLiteral("year"),
    [&](const TsxReply& R) {
      return R.value(QStringLiteral("caption")).endsWith(AAllYears ? QStringLiteral(" Все года") : QLatin1Char(' ') + year);
    },
    15000);
  ASSERT_TRUE(shown.value(QStringLiteral("caption"))
                .endsWith(AAllYears ? QStringLiteral(" Все года") : QLatin1Char(' ') + year))
    << Describe(shown);
}

// A program over a file the data file maker wrote with --dollars, its window placed.
struct TsxDollarsFile
{
  TsxHome Home;
  std::unique_ptr<TsxProgram> Program;
  QString Window;

  void Start()
  {
    const TsxRunResult made = RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                      {Home.DataFolder(), QStringLiteral("0"), QStringLiteral("--dollars")},
                                      Home.Environment(), 120000);
    ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
    QFile::remove(Home.DataFolder() + QStringLiteral("/AppLog.txt"));
    Program = std::make_unique<TsxProgram>(Home);
    const TsxReply state = Program->WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state) << Program->Output().toStdString();
    Window = state.value(QStringLiteral("window"));
    XDoTool(Home, {QStringLiteral("windowmove"), Window, QStringLiteral("0"), QStringLiteral("0")});
    XDoTool(Home, {QStringLiteral("windowsize"), Window, QStringLiteral("1270"), QStringLiteral("1000")});
    XDoTool(Home, {QStringLiteral("windowfocus"), Window});
  }
  // The main currency changed on the settings page (F9), ARate as ChangeMainCurrency takes it.
  void Change(const QString& AFrom, const QString& ATo, const QString& ARate)
  {
    XDoTool(Home, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window});
    ASSERT_TRUE(XDoTool(Home, {QStringLiteral("key"), QStringLiteral("F9")}));
    const TsxReply settings = Program->WaitFor(
      QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("page")) == "settings"; }, 5000);
    ASSERT_EQ(settings.value("page"), "settings") << Describe(settings);
    ChangeMainCurrency(*Program, Home, AFrom, ATo, ARate);
    if (::testing::Test::HasFatalFailure())
      Screenshot(Home, QStringLiteral("currency-") + ATo);
    // The keys go to the main window again once the boxes are gone.
    XDoTool(Home, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window});
  }
  void Close()
  {
    ASSERT_TRUE(CloseWindow(Window.toULong()));
    const std::optional<int> code = Program->WaitExit(30000);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0);
  }
};

// Each painted cell AWant names (a column and its text; an empty text: any figure but 0).
void ExpectPainted(const TsxPaintedRows& ARows, const QString& ARow, const QMap<QString, QString>& AWant)
{
  ASSERT_TRUE(ARows.contains(ARow)) << "no row " << ARow.toStdString() << " painted";
  const QMap<QString, QString>& cells = ARows[ARow];
  for (auto it = AWant.begin(); it != AWant.end(); ++it) {
    ASSERT_TRUE(cells.contains(it.key())) << ARow.toStdString() << ": no " << it.key().toStdString() << " painted";
    if (it.value().isEmpty())
      EXPECT_FALSE(cells.value(it.key()).trimmed().isEmpty() || cells.value(it.key()).trimmed() == "0")
        << ARow.toStdString() << " " << it.key().toStdString() << " painted \"" << cells.value(it.key()).toStdString()
        << "\"";
    else
      EXPECT_EQ(cells.value(it.key()), it.value()) << ARow.toStdString() << " " << it.key().toStdString();
  }
}

} // namespace

// A file with a dollar account ("Наличные USD", 100 $), a rouble one ("Наличные", 10 000 ₽) and a
// rouble deposit ("Вклад на пять лет": 50 000 ₽ brought in last year, 4 000 ₽ of interest kept)
// beside a dollar one: the main currency changed on the settings page RUB → USD at 0,0125, then
// "Все года" shown, then back at 80 there, "Нет" both times. Right after each change and after
// each switch of the view the portfolio paints every figure a user computes by hand: the dollar
// account stays "Наличные USD" with its 100 $, the roubles count 125 $ in and 125 $ left, the
// deposit 54 000 ₽ worth 675 $ with a yield of 50 $, and all in roubles again back. A copy of the
// file changed to the dollar with "Да" keeps every number: the deposit, a dollar one now like
// every row that was in roubles (the dollar one beside it changes nothing), holds 54 000 worth
// 54 000 with its 4 000 earned.
TEST(Program, AChangeOfTheMainCurrencyOnTheSettingsPageKeepsEachAccountInItsCurrency)
{
  ASSERT_TRUE(XServer && !XServer->Display().isEmpty()) << "no X server";
  ASSERT_FALSE(Tool(QStringLiteral("xdotool")).isEmpty());
  const QString cash = QStringLiteral("Наличные");
  const QString dollars = QStringLiteral("Наличные USD");
  const QString deposit = QStringLiteral("Вклад на пять лет");
  {
    TsxDollarsFile file;
    ASSERT_NO_FATAL_FAILURE(file.Start());
    const TsxFigureTexts texts(file.Home.Environment());
    const auto money = [&](double AValue) { return texts.Portfolio(AValue); };
    ASSERT_NO_FATAL_FAILURE(file.Change(QStringLiteral("RUB"), QStringLiteral("USD"), QStringLiteral("0,0125")));
    const QMap<QString, QString> dollarsThere = {
      {"BringIn", money(100)}, {"CurrentAmount", money(100)}, {"CurrentSum", money(100)}};
    const QMap<QString, QString> roublesThere = {
      {"BringIn", money(125)}, {"CurrentAmount", money(10000)}, {"CurrentSum", money(125)}};
    const QMap<QString, QString> depositThere = {
      {"CurrentAmount", money(54000)}, {"CurrentSum", money(675)}, {"CurrentYield", money(50)}};
    for (const bool allYears : {false, true}) {
      SCOPED_TRACE(allYears ? "RUB → USD, then all years" : "RUB → USD");
      if (allYears) {
        ASSERT_NO_FATAL_FAILURE(SwitchAllYears(*file.Program, file.Home, file.Window, true));
      }
      const TsxPaintedRows rows = PaintedPortfolio(*file.Program, file.Home, allYears ? "usd-all" : "usd",
                                                   {{dollars, dollarsThere}, {cash, roublesThere}, {deposit, depositThere}});
      ExpectPainted(rows, dollars, dollarsThere);
      ExpectPainted(rows, cash, roublesThere);
      ExpectPainted(rows, deposit, depositThere);
      if (::testing::Test::HasFailure())
        Screenshot(file.Home, allYears ? QStringLiteral("portfolio-usd-all") : QStringLiteral("portfolio-usd"));
    }
    ASSERT_NO_FATAL_FAILURE(file.Change(QStringLiteral("USD"), QStringLiteral("RUB"), QStringLiteral("80")));
    const QMap<QString, QString> dollarsBack = {
      {"BringIn", money(8000)}, {"CurrentAmount", money(100)}, {"CurrentSum", QString()}};
    const QMap<QString, QString> roublesBack = {
      {"BringIn", money(10000)}, {"CurrentAmount", money(10000)}, {"CurrentSum", money(10000)}};
    const QMap<QString, QString> depositBack = {
      {"CurrentAmount", money(54000)}, {"CurrentSum", money(54000)}, {"CurrentYield", money(4000)}};
    for (const bool allYears : {true, false}) {
      SCOPED_TRACE(allYears ? "USD → RUB in all years" : "USD → RUB, then the year");
      if (!allYears) {
        ASSERT_NO_FATAL_FAILURE(SwitchAllYears(*file.Program, file.Home, file.Window, false));
      }
      const TsxPaintedRows rows = PaintedPortfolio(*file.Program, file.Home, allYears ? "rub-all" : "rub",
                                                   {{dollars, dollarsBack}, {cash, roublesBack}, {deposit, depositBack}});
      ExpectPainted(rows, dollars, dollarsBack);
      ExpectPainted(rows, cash, roublesBack);
      ExpectPainted(rows, deposit, depositBack);
      if (::testing::Test::HasFailure())
        Screenshot(file.Home, allYears ? QStringLiteral("portfolio-rub-all") : QStringLiteral("portfolio-rub"));
    }
    ASSERT_NO_FATAL_FAILURE(file.Close());
  }
  {
    SCOPED_TRACE("a copy, RUB → USD with \"Да\"");
    TsxDollarsFile copy;
    ASSERT_NO_FATAL_FAILURE(copy.Start());
    const TsxFigureTexts texts(copy.Home.Environment());
    ASSERT_NO_FATAL_FAILURE(copy.Change(QStringLiteral("RUB"), QStringLiteral("USD"), QString()));
    const QMap<QString, QString> depositKept = {{"CurrentAmount", texts.Portfolio(54000)},
                                                {"CurrentSum", texts.Portfolio(54000)},
                                                {"CurrentYield", texts.Portfolio(4000)}};
    const QMap<QString, QString> dollarsKept = {{"CurrentAmount", texts.Portfolio(100)},
                                                {"CurrentSum", texts.Portfolio(100)}};
    const TsxPaintedRows rows =
      PaintedPortfolio(*copy.Program, copy.Home, "usd-yes", {{deposit, depositKept}, {dollars, dollarsKept}});
    ExpectPainted(rows, deposit, depositKept);
    ExpectPainted(rows, dollars, dollarsKept);
    if (::testing::Test::HasFailure())
      Screenshot(copy.Home, QStringLiteral("portfolio-usd-yes"));
    ASSERT_NO_FATAL_FAILURE(copy.Close());
  }
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  int result = 1;
  {
    TsxXServer server;
    XServer = &server;
    result = RUN_ALL_TESTS();
    XServer = nullptr;
  }
  return result;
}
