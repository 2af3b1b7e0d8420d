// The portfolio's separate tabs in the real program: from the portfolio page, the menu of the
// cash account, of a loan, of a deposit and of the deposits group opens the row's tab ("Показать
// на отдельной закладке"), and each tab shows its chart filled: the account's movements, the
// loan's debt going down, the deposit's balance and interest, the group's deposits. Runs its own
// X server over a data file with a loan and two deposits; the screen of each tab is kept in the
// build's end-to-end folder (account-tab.png, credit-tab.png, deposit-tab.png,
// deposit-list-tab.png).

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

#include <cstdio>
#include <functional>

namespace {

using TsxReply = QMap<QString, QString>;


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
  TsxScreen() : FHome(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/pftabs-XXXXXX"))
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

// The page the main window shows, reached with Ctrl+Tab as a user would.
bool BringPage(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& APage)
{
  for (int i = 0; i < 20; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage)
      return true;
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    QThread::msleep(300);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage;
}

struct TsxPortfolioRows
{
  QMap<QString, int> Index;  // by the row's key (its ID, or its title without one)
  QMap<int, QString> Title;
  QMap<int, QString> Parent; // the parent's key
  QMap<int, QString> Key;
};

TsxPortfolioRows ReadRows(TsxProgram& AProgram)
{
  const TsxReply reply = AProgram.Ask(QStringLiteral("rows portfolio"));
  TsxPortfolioRows rows;
  for (auto it = reply.begin(); it != reply.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row."))) {
      const int index = it.key().mid(4).toInt();
      rows.Title.insert(index, it.value());
      const QString key = reply.value(QStringLiteral("id.%1").arg(index));
      rows.Key.insert(index, key);
      rows.Index.insert(key, index);
      rows.Parent.insert(index, reply.value(QStringLiteral("parent.%1").arg(index)));
    }
  return rows;
}

// The index of the row titled ATitle that is the parent of no other row (an account, not the
// group it shares its title with); -1 when there is none.
int LeafTitled(const TsxPortfolioRows& ARows, const QString& ATitle)
{
  for (auto it = ARows.Title.begin(); it != ARows.Title.end(); ++it)
    if (it.value() == ATitle) {
      const QString key = ARows.Key.value(it.key());
      bool parent = false;
      for (const QString& p : ARows.Parent)
        parent = parent || p == key;
      if (!parent)
        return it.key();
    }
  return -1;
}

struct TsxTabCase
{
  const char* Name;
  const char* TabClass;
  const char* Picture;
  // The view to bring forward: the chart's ("DIAGRAM"), or the review of the holdings
  // ("PORTFOLIO") for a list of them, whose chart is in none of its views.
  const char* View;
};

// Right-clicks the title of the portfolio row ARow, chooses "Показать на отдельной закладке"
// in its menu, and checks that the tab of class ACase.TabClass opened with its chart filled;
// the screen of it goes to ACase.Picture.
void OpenTabFromMenu(TsxProgram& AProgram, const TsxScreen& AScreen, int ARow, const TsxTabCase& ACase)
{
  SCOPED_TRACE(ACase.Name);
  ASSERT_TRUE(BringPage(AProgram, AScreen, QStringLiteral("portfolio"))) << Describe(AProgram.Ask(QStringLiteral("state")));
  ASSERT_GE(ARow, 0) << "no row for " << ACase.Name;
  const TsxReply at = AProgram.WaitFor(QStringLiteral("at portfolio %1 0").arg(ARow), [](const TsxReply& R) {
    return !RectOf(R.value(QStringLiteral("rect"))).isEmpty();
  }, 5000);
  const QRect title = RectOf(at.value(QStringLiteral("rect")));
  if (title.isEmpty())
    AScreen.Screenshot(AScreen.Home() + QStringLiteral("/portfolio.png"));
  ASSERT_FALSE(title.isEmpty()) << "the row's title is not on the screen: " << Describe(at)
                                << Describe(AProgram.Ask(QStringLiteral("rows portfolio")));
  ASSERT_TRUE(AScreen.ClickAt(QPoint(title.left() + std::min(40, title.width() / 2), title.center().y()), 3));
  const QString item = QStringLiteral("Показать на отдельной закладке");
  const TsxReply menu = AProgram.WaitFor(QStringLiteral("menu"), [&](const TsxReply& R) {
    return R.values().contains(item);
  }, 5000);
  QRect itemRect;
  for (auto it = menu.begin(); it != menu.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value() == item)
      itemRect = RectOf(menu.value(QStringLiteral("rect.") + it.key().mid(5)));
  ASSERT_FALSE(itemRect.isEmpty()) << "no such item in the row's menu: " << Describe(menu);
  ASSERT_TRUE(AScreen.ClickAt(itemRect.center()));
  const QString tabClass = QString::fromLatin1(ACase.TabClass);
  TsxReply tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("tab")) == tabClass;
  });
  ASSERT_EQ(tab.value("tab"), tabClass) << Describe(tab);
  const QString view = QString::fromLatin1(ACase.View);
  const QRect toggle = RectOf(tab.value(QStringLiteral("switch.") + view));
  ASSERT_FALSE(toggle.isEmpty()) << "no switch " << ACase.View << ": " << Describe(tab);
  if (tab.value(QStringLiteral("tab.view")) != view) {
    ASSERT_TRUE(AScreen.ClickAt(toggle.center()));
  }
  if (view == QStringLiteral("DIAGRAM")) {
    tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == tabClass && R.value(QStringLiteral("tab.points")).toInt() > 0 &&
             R.value(QStringLiteral("tab.chart.shown")) == QStringLiteral("1");
    });
    EXPECT_GT(tab.value("tab.points").toInt(), 0) << "the chart stayed empty: " << Describe(tab);
    EXPECT_EQ(tab.value("tab.chart.shown"), "1") << "the chart is not on the screen: " << Describe(tab);
  } else {
    // The review holds the group's two deposits (and the rows grouping them).
    tab = AProgram.WaitFor(QStringLiteral("tab"), [&](const TsxReply& R) {
      return R.value(QStringLiteral("tab")) == tabClass && R.value(QStringLiteral("tab.review.rows")).toInt() >= 2 &&
             R.value(QStringLiteral("tab.review.shown")) == QStringLiteral("1");
    });
    EXPECT_GE(tab.value("tab.review.rows").toInt(), 2) << "the review stayed empty: " << Describe(tab);
    EXPECT_EQ(tab.value("tab.review.shown"), "1") << "the review is not on the screen: " << Describe(tab);
  }
  QThread::msleep(500);
  EXPECT_FALSE(AScreen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QLatin1Char('/') + QString::fromLatin1(ACase.Picture))
                 .isNull());
}

TEST(PortfolioTabs, EachPortfolioRowsMenuOpensItsTabWithTheChartFilled)
{
  TsxScreen screen;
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
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio"))) << Describe(program.Ask(QStringLiteral("state")));

  const TsxPortfolioRows rows = ReadRows(program);
  const int deposit = LeafTitled(rows, QStringLiteral("Вклад Альфа"));
  const int group = deposit >= 0 ? rows.Index.value(rows.Parent.value(deposit), -1) : -1;
  const struct
  {
    int Row;
    TsxTabCase Case;
  } cases[] = {
    {LeafTitled(rows, QStringLiteral("Наличные")), {"the cash account", "TsxAccountTab", "account-tab.png", "DIAGRAM"}},
    {LeafTitled(rows, QStringLiteral("Кредит на машину")), {"the loan", "TsxCreditTab", "credit-tab.png", "DIAGRAM"}},
    {deposit, {"a deposit", "TsxDepositTab", "deposit-tab.png", "DIAGRAM"}},
    {group, {"the deposits group", "TsxDepositListTab", "deposit-list-tab.png", "PORTFOLIO"}},
  };
  for (const auto& c : cases)
    OpenTabFromMenu(program, screen, c.Row, c.Case);
  EXPECT_TRUE(program.Running());
}

} // namespace
