// A second program started on the data file a running program works on, in the real program on
// a real X server: under the environment of the first, without a runtime folder (su, sudo -u, a
// login over ssh, a launcher that clears the environment), with a runtime folder the system
// refuses (open to others), and from another home whose documents are the first's. Each ends
// without a write: the data file keeps its bytes and its time, the data folder holds what it
// held, the log has no start of its own. A program killed while it holds the data folder does
// not keep the next start out.

#include "sxTabsHarness.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace sxTabsHarness;

// Every entry under the data folder (hidden ones too) by its path inside it; a file with its
// size and time of change.
QMap<QString, QString> Listing(const QString& AFolder)
{
  QMap<QString, QString> listing;
  QDirIterator it(AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const QString name = QDir(AFolder).relativeFilePath(info.filePath());
    // The log is the running program's; what a second start would add is its start line.
    if (info.isDir() || name == QStringLiteral("AppLog.txt"))
      listing.insert(name, QString());
    else
      listing.insert(
        name, QStringLiteral("%1 bytes, changed %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
  }
  return listing;
}

QByteArray Digest(const QString& AFile)
{
  QFile file(AFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

std::string Lines(const QMap<QString, QString>& AListing)
{
  std::string text;
  for (auto it = AListing.begin(); it != AListing.end(); ++it)
    text += "\n  " + (it.key() + QLatin1Char(' ') + it.value()).toStdString();
  return text;
}

int StartLines(const QString& ADataFolder)
{
  QFile log(ADataFolder + QStringLiteral("/AppLog.txt"));
  return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count("\tSTART\t")) : 0;
}

// The second starts' temporary folder, in the walk's home: there go their temporary files and
// the runtime folder a start without XDG_RUNTIME_DIR falls back to ("runtime-" and the user's
// name in the temporary folder), and they go with the home, instead of staying behind in a
// temporary folder of the machine's that other programs share.
QString TemporaryFolder(const TsxScreen& AScreen)
{
  const QString folder = AScreen.Home() + QStringLiteral("/tmp");
  QDir().mkpath(folder);
  return folder;
}

struct TsxSecondStart
{
  const char* Name;
  // The second start's environment made from the first's.
  std::function<QProcessEnvironment(const TsxScreen&, const QString& AOther)> Environment;
};

// Starts the program AProgram a second time under AEnvironment while AFirst works on the data
// folder ADataFolder: it ends with 0 (its box, where it shows one, answered) and writes nothing.
void SecondStartWritesNothing(const TsxScreen& AScreen, QProcessEnvironment AEnvironment, const QString& AProgram,
                              const QString& ADataFolder, TsxProgram& AFirst)
{
  const QString dataFile = ADataFolder + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray bytes = Digest(dataFile);
  const QDateTime changed = QFileInfo(dataFile).lastModified();
  const QMap<QString, QString> before = Listing(ADataFolder);
  const int starts = StartLines(ADataFolder);
  // The running program's probe is not the second start's.
  AEnvironment.remove(QStringLiteral("TALLYRA_TEST_PROBE"));
  AEnvironment.insert(QStringLiteral("TMPDIR"), TemporaryFolder(AScreen));
  QProcess second;
  second.setProcessEnvironment(AEnvironment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(AProgram, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // The running program is asked to show its window; where it cannot hear (another runtime
  // folder), the second start says that the program runs already: its box is answered.
  QElapsedTimer clock;
  clock.start();
  bool told = false;
  while (second.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
    if (!AScreen.VisibleWindow(QStringLiteral("Tallyra")).isEmpty()) {
      told = true;
      AScreen.XDo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QStringLiteral("^Tallyra$"), QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                   QStringLiteral("key"), QStringLiteral("Return")});
    }
    second.waitForFinished(300);
  }
  const bool ended = second.state() == QProcess::NotRunning;
  if (!ended) {
    second.kill();
    second.waitForFinished(10000);
  }
  EXPECT_TRUE(ended) << "the second start runs on: " << second.readAll().toStdString();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << (told ? "told" : "not told");
  EXPECT_TRUE(AFirst.Running());

  EXPECT_EQ(Digest(dataFile), bytes) << "the data file was written";
  EXPECT_EQ(QFileInfo(dataFile).lastModified(), changed) << "the data file was written";
  const QMap<QString, QString> after = Listing(ADataFolder);
  EXPECT_TRUE(after == before) << "before:" << Lines(before) << "\nafter:" << Lines(after);
  EXPECT_EQ(StartLines(ADataFolder), starts) << "the second start logged its start";
}

} // namespace

TEST(SecondStart, ASecondProgramOnTheDataFileNeverWritesWhateverItsEnvironment)
{
  TsxScreen screen(QStringLiteral("second-start"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  // The window manager gives the box of a second start the keyboard, as on a desktop.
  ASSERT_TRUE(screen.StartWindowManager());
  const QString dataFile = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  auto first = std::make_unique<TsxProgram>(screen);
  ASSERT_EQ(first->WaitStarted().value(QStringLiteral("starting")), "0");
  QElapsedTimer made;
  made.start();
  while (!QFileInfo::exists(dataFile) && made.elapsed() < 30000)
    QThread::msleep(100);
  ASSERT_TRUE(QFileInfo::exists(dataFile)) << "the first program made no data file";
  ASSERT_EQ(StartLines(screen.DataFolder()), 1);

  const QString otherHome = screen.Home() + QStringLiteral("/other-home");
  const TsxSecondStart cases[] = {
    {"the first's environment", [](const TsxScreen& S, const QString&) { return S.Environment(); }},
    {"no runtime folder",
     [](const TsxScreen& S, const QString&) {
       QProcessEnvironment env = S.Environment();
       env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
       return env;
     }},
    {"a runtime folder open to others",
     [](const TsxScreen& S, const QString&) {
       const QString open = S.Home() + QStringLiteral("/open-run");
       QDir().mkpath(open);
       QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
       QProcessEnvironment env = S.Environment();
       env.insert(QStringLiteral("XDG_RUNTIME_DIR"), open);
       return env;
     }},
    {"another home whose documents are the first's",
     [](const TsxScreen& S, const QString& AOther) {
       QDir().mkpath(AOther + QStringLiteral("/run"));
       QFile::setPermissions(AOther + QStringLiteral("/run"),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
       QFile::link(S.Home() + QStringLiteral("/Documents"), AOther + QStringLiteral("/Documents"));
       QProcessEnvironment env = S.Environment();
       env.insert(QStringLiteral("HOME"), AOther);
       env.insert(QStringLiteral("XDG_CONFIG_HOME"), AOther + QStringLiteral("/.config"));
       env.insert(QStringLiteral("XDG_DATA_HOME"), AOther + QStringLiteral("/.local/share"));
       env.insert(QStringLiteral("XDG_CACHE_HOME"), AOther + QStringLiteral("/.cache"));
       env.insert(QStringLiteral("XDG_RUNTIME_DIR"), AOther + QStringLiteral("/run"));
       return env;
     }},
  };
  for (const TsxSecondStart& c : cases) {
    SCOPED_TRACE(c.Name);
    SecondStartWritesNothing(screen, c.Environment(screen, otherHome), QStringLiteral(TALLYRA_PROGRAM_PATH),
                             screen.DataFolder(), *first);
  }
  EXPECT_FALSE(QDir(TemporaryFolder(screen)).entryList({QStringLiteral("runtime-*")}, QDir::Dirs).isEmpty())
    << "the start without a runtime folder made its own outside the walk's home";

  // SIGKILL: no end of the program runs, yet its hold on the data folder goes with it.
  first.reset();
  TsxProgram next(screen);
  const TsxReply started = next.WaitStarted();
  EXPECT_EQ(started.value("starting"), "0") << Describe(started);
  EXPECT_TRUE(next.Running());
  EXPECT_EQ(StartLines(screen.DataFolder()), 2) << "the start after the kill did not run";
}

// The data file beside the program (a copy of the program carried on a stick with its data):
// the folder is the one the search for the data file settles on, after the start has begun. A
// second start of that program from another home, without a runtime folder, writes nothing
// there either.
TEST(SecondStart, ASecondProgramOnADataFileBesideTheProgramNeverWrites)
{
  TsxScreen screen(QStringLiteral("second-start-beside"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  ASSERT_TRUE(screen.StartWindowManager());
  const QString folder = screen.Home() + QStringLiteral("/stick");
  const QString program = folder + QStringLiteral("/tallyra");
  QDir().mkpath(folder);
  ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_PROGRAM_PATH), program));
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {folder, QStringLiteral("50")}, screen.Environment(),
                    120000, &made),
            0)
    << made.toStdString();
  TsxProgram first(screen, program);
  ASSERT_EQ(first.WaitStarted().value(QStringLiteral("starting")), "0");
  ASSERT_EQ(StartLines(folder), 1) << "the first program did not take the data file beside it";
  // The first program's copy of the file as it opened it, made once the file has loaded: what
  // the folder holds is the first program's before the second starts.
  const auto openCopy = [&folder] { return Listing(folder).keys().filter(QStringLiteral("/iCurrentUserData.idt")); };
  QElapsedTimer copied;
  copied.start();
  while (openCopy().isEmpty() && copied.elapsed() < 30000)
    QThread::msleep(100);
  ASSERT_FALSE(openCopy().isEmpty()) << "the first program made no copy of the file it opened"
                                     << Lines(Listing(folder));

  const QString otherHome = screen.Home() + QStringLiteral("/other-home");
  QDir().mkpath(otherHome);
  QProcessEnvironment env = screen.Environment();
  env.insert(QStringLiteral("HOME"), otherHome);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), otherHome + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), otherHome + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), otherHome + QStringLiteral("/.cache"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  SecondStartWritesNothing(screen, env, program, folder, first);
}
