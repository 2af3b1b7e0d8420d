#include "core/sxAppSingleInstance.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "platform/sxKillPoint.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <limits>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

QString DataFolder()
{
  return sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles");
}

// Sets an environment variable (or unsets it: a null value) until the object goes.
class TsxEnvironment
{
public:
  TsxEnvironment(const char* AName, const QByteArray& AValue)
    : FName(AName),
      FOld(qgetenv(AName)),
      FHad(qEnvironmentVariableIsSet(AName))
  {
    if (AValue.isNull())
      qunsetenv(AName);
    else
      qputenv(AName, AValue);
  }
  ~TsxEnvironment()
  {
    if (FHad)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
  }
  TsxEnvironment(const TsxEnvironment&) = delete;
  TsxEnvironment& operator=(const TsxEnvironment&) = delete;

private:
  const char* FName;
  QByteArray FOld;
  bool FHad;
};

} // namespace

// The lock is the data folder's, whatever the environment of the start: no runtime folder, one
// the system refuses (open to others), another home. Every start on the data folder meets the
// same file; nothing of it depends on the session.
TEST(SingleInstance, TheLockLivesInTheDataFolderWhateverTheEnvironment)
{
  const QByteArray home = QFile::encodeName(sxTest::HomeFolder());
  QDir().mkpath(sxTest::HomeFolder() + QStringLiteral("/open"));
  QFile::setPermissions(sxTest::HomeFolder() + QStringLiteral("/open"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther);
  struct Case
  {
    const char* Name;
    const char* Variable;
    QByteArray Value;
    QString Folder;
    QString Lock;
  };
  const QString folder = DataFolder();
  const Case cases[] = {
    {"the session's environment", "XDG_RUNTIME_DIR", home + "/.runtime", folder,
     folder + QStringLiteral("/.Tallyra.lock")},
    {"a folder named with its closing slash", "XDG_RUNTIME_DIR", home + "/.runtime", folder + QLatin1Char('/'),
     folder + QStringLiteral("/.Tallyra.lock")},
    {"no runtime folder", "XDG_RUNTIME_DIR", QByteArray(), folder, folder + QStringLiteral("/.Tallyra.lock")},
    {"a runtime folder open to others", "XDG_RUNTIME_DIR", home + "/open", folder,
     folder + QStringLiteral("/.Tallyra.lock")},
    {"another home", "HOME", home + "/open", folder, folder + QStringLiteral("/.Tallyra.lock")},
    {"a data folder beside the program", "XDG_RUNTIME_DIR", home + "/.runtime", QStringLiteral("/media/usb/Tallyra/"),
     QStringLiteral("/media/usb/Tallyra/.Tallyra.lock")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TsxEnvironment environment(c.Variable, c.Value);
    EXPECT_EQ(sxAppSingleInstance::LockFilePath(c.Folder), c.Lock);
  }
}

// What a start does with its try for the data folder's lock: a lock that stands is another
// program's; a folder nothing can be made in is one the program cannot write either; a folder
// that can be written but not locked leaves open whether another program works there.
TEST(SingleInstance, TheStartsDecisionFollowsItsTryForTheLock)
{
  using sxAppSingleInstance::TsxStartDecision;
  using sxPlatformFiles::TsxLockVerdict;
  struct Case
  {
    const char* Name;
    TsxLockVerdict Verdict;
    int Error;
    bool FileDenied;
    TsxStartDecision Decision;
  };
  const Case cases[] = {
    {"taken", TsxLockVerdict::lvTaken, 0, false, TsxStartDecision::sdGoOn},
    {"held by another program", TsxLockVerdict::lvHeldElsewhere, EWOULDBLOCK, false, TsxStartDecision::sdSecondStart},
    {"a folder without write permission", TsxLockVerdict::lvCannotLock, EACCES, false, TsxStartDecision::sdUnguarded},
    {"a folder on a read-only disk", TsxLockVerdict::lvCannotLock, EROFS, false, TsxStartDecision::sdUnguarded},
    {"a folder that cannot be made", TsxLockVerdict::lvCannotLock, ENOENT, false, TsxStartDecision::sdUnguarded},
    {"a file where the folder should be", TsxLockVerdict::lvCannotLock, ENOTDIR, false, TsxStartDecision::sdUnguarded},
    {"another account's lock file", TsxLockVerdict::lvCannotLock, EACCES, true, TsxStartDecision::sdCannotTell},
    {"a full disk", TsxLockVerdict::lvCannotLock, ENOSPC, false, TsxStartDecision::sdCannotTell},
    {"a quota used up", TsxLockVerdict::lvCannotLock, EDQUOT, false, TsxStartDecision::sdCannotTell},
    {"a network folder without locks", TsxLockVerdict::lvCannotLock, ENOLCK, false, TsxStartDecision::sdCannotTell},
    {"a lock file opened for reading on a network folder", TsxLockVerdict::lvCannotLock, EBADF, false,
     TsxStartDecision::sdCannotTell},
    {"a folder where the lock file should be", TsxLockVerdict::lvCannotLock, EISDIR, false,
     TsxStartDecision::sdCannotTell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxAppSingleInstance::DecideStart(c.Verdict, c.Error, c.FileDenied), c.Decision);
  }
}

// Before a write: the lock of the data folder is taken where nobody holds it and refused,
// naming the folder, where another program does; a folder that is missing (a stick pulled out)
// is nobody's and is not made by the question.
TEST(SingleInstance, AWriteMeetsTheLockOfAnotherProgramAndMakesNoMissingFolder)
{
  const QString folder = sxTest::HomeFolder() + QStringLiteral("/write/TallyraFiles");
  QDir().mkpath(folder);
  sxPlatformFiles::TsxLockAttempt other = sxPlatformFiles::TryLockExclusive(sxAppSingleInstance::LockFilePath(folder));
  ASSERT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken);
  const QString refusal = sxAppSingleInstance::WriteRefusal(folder);
  EXPECT_TRUE(refusal.contains(QStringLiteral("Изменения не сохранены"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QLatin1Char('"') + folder + QLatin1Char('"'))) << refusal.toStdString();
  sxPlatformFiles::CloseHandle(other.Handle);
  EXPECT_EQ(sxAppSingleInstance::WriteRefusal(folder), QString());
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), folder);

  const QString missing = sxTest::HomeFolder() + QStringLiteral("/pulled-out/TallyraFiles");
  EXPECT_EQ(sxAppSingleInstance::WriteRefusal(missing), QString());
  EXPECT_FALSE(QFileInfo::exists(sxTest::HomeFolder() + QStringLiteral("/pulled-out")));
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), folder);
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance()) << "the default data folder held again";
}

// The lock goes with the data folder: held once by this program (asked again, it keeps it), a
// folder another holder has is refused and the folder held stays held; moved to a free folder,
// the program lets go of the old one, which the next program then has.
TEST(SingleInstance, TheLockMovesWithTheDataFolderAndIsRefusedWhereAnotherHoldsIt)
{
  using sxAppSingleInstance::TsxStartDecision;
  const QString first = DataFolder();
  const QString second = sxTest::HomeFolder() + QStringLiteral("/usb/TallyraFiles");
  EXPECT_EQ(sxAppSingleInstance::HoldDataFolder(first), TsxStartDecision::sdGoOn);
  EXPECT_EQ(sxAppSingleInstance::HoldDataFolder(first + QLatin1Char('/')), TsxStartDecision::sdGoOn);
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance()) << "the program's own folder";
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), first);

  sxPlatformFiles::TsxLockAttempt other = sxPlatformFiles::TryLockExclusive(sxAppSingleInstance::LockFilePath(second));
  ASSERT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken);
  EXPECT_EQ(sxAppSingleInstance::HoldDataFolder(second), TsxStartDecision::sdSecondStart);
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), first);
  sxPlatformFiles::CloseHandle(other.Handle);

  EXPECT_EQ(sxAppSingleInstance::HoldDataFolder(second), TsxStartDecision::sdGoOn);
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), second);
  other = sxPlatformFiles::TryLockExclusive(sxAppSingleInstance::LockFilePath(first));
  EXPECT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken) << "the old folder stays held";
  EXPECT_EQ(sxAppSingleInstance::HoldDataFolder(first), TsxStartDecision::sdSecondStart);
  sxPlatformFiles::CloseHandle(other.Handle);

  sxAppSingleInstance::ReleaseSingleInstance();
  EXPECT_FALSE(sxAppSingleInstance::HoldsSingleInstance());
  EXPECT_EQ(sxAppSingleInstance::HeldDataFolder(), QString());
}

namespace {

// Denies this process the lock file until the object goes, the data folder itself open to
// pass through. Root may open anything, so as root file access runs as an unprivileged user
// (the file and the folders are root's, opened for passing through); otherwise the file loses
// its permissions.
class TsxLockFileDenied
{
public:
  explicit TsxLockFileDenied(const QString& ALockFile)
    : FLockFile(QFile::encodeName(ALockFile)),
      FAsRoot(::geteuid() == 0)
  {
    if (FAsRoot) {
      QString folder = QFileInfo(ALockFile).absolutePath();
      while (folder.size() >= sxTest::HomeFolder().size()) {
        FFolders.push_back(QFile::encodeName(folder));
        ::chmod(FFolders.back().constData(), 0711);
        folder = QFileInfo(folder).absolutePath();
      }
      ::setfsuid(65534);
    } else {
      ::chmod(FLockFile.constData(), 0);
    }
  }

  ~TsxLockFileDenied()
  {
    if (FAsRoot) {
      ::setfsuid(0);
      for (const QByteArray& folder : FFolders)
        ::chmod(folder.constData(), 0700);
    } else {
      ::chmod(FLockFile.constData(), 0600);
    }
  }

  TsxLockFileDenied(const TsxLockFileDenied&) = delete;
  TsxLockFileDenied& operator=(const TsxLockFileDenied&) = delete;

  // Whether opening the file fails for lack of permission.
  bool Denied() const
  {
    const int fd = ::open(FLockFile.constData(), O_RDWR);
    if (fd >= 0)
      ::close(fd);
    return fd < 0 && errno == EACCES;
  }

private:
  QByteArray FLockFile;
  std::vector<QByteArray> FFolders;
  bool FAsRoot;
};

} // namespace

// A data folder whose lock this process cannot have is not taken for another program's: where
// the folder can be written (another account's lock file in it, a folder at the lock file's
// name), the start is told why, naming the folder and the reason, and holds nothing; where the
// folder cannot be made (a file in its place), the program could not write there either: it
// goes on and holds nothing.
TEST(SingleInstance, ALockThatCannotBeHadIsNotTakenForAnotherInstanceAndTellsWhy)
{
  const QString folder = DataFolder();
  const QString lockFile = sxAppSingleInstance::LockFilePath(folder);
  ASSERT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
  sxAppSingleInstance::ReleaseSingleInstance();
  struct Case
  {
    const char* Name;
    std::function<std::unique_ptr<TsxLockFileDenied>()> Deny;
    // Empty: the start goes on.
    QString Reason;
  };
  const QString moved = folder + QStringLiteral(".moved");
  const QString linkTarget = sxTest::HomeFolder() + QStringLiteral("/elsewhere");
  const Case cases[] = {
    {"another account's lock file closed for reading",
     [&] {
       QFile::setPermissions(lockFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
       return std::make_unique<TsxLockFileDenied>(lockFile);
     },
     QStringLiteral("в ней лежит файл блокировки, который нельзя открыть")},
    {"a folder at the lock file's name",
     [&]() -> std::unique_ptr<TsxLockFileDenied> {
       QFile::remove(lockFile);
       QDir().mkpath(lockFile);
       return nullptr;
     },
     QStringLiteral("(")},
    // A link is no lock file of this program's: followed, one that leads nowhere (into a
    // folder that is missing) would let every start go on unguarded in a folder it writes, and
    // one that leads elsewhere would have the program make a file wherever it points.
    {"a link at the lock file's name that leads nowhere",
     [&]() -> std::unique_ptr<TsxLockFileDenied> {
       QFile::remove(lockFile);
       EXPECT_TRUE(QFile::link(folder + QStringLiteral("/missing/lock"), lockFile));
       return nullptr;
     },
     QStringLiteral("на месте файла блокировки лежит ссылка")},
    {"a link at the lock file's name to a file elsewhere",
     [&]() -> std::unique_ptr<TsxLockFileDenied> {
       QFile::remove(lockFile);
       EXPECT_TRUE(QFile::link(linkTarget, lockFile));
       return nullptr;
     },
     QStringLiteral("на месте файла блокировки лежит ссылка")},
    {"a file where the data folder should be",
     [&]() -> std::unique_ptr<TsxLockFileDenied> {
       EXPECT_TRUE(QDir().rename(folder, moved));
       sxTest::WriteFile(folder, "not a folder");
       return nullptr;
     },
     QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      const std::unique_ptr<TsxLockFileDenied> denied = c.Deny();
      if (denied && !denied->Denied()) {
        ADD_FAILURE() << "this system lets the test open the lock file whatever it does";
        continue;
      }
      try {
        const bool first = sxAppSingleInstance::AcquireSingleInstance();
        EXPECT_TRUE(c.Reason.isEmpty()) << "taken for the first or a second instance: " << first;
        EXPECT_TRUE(first);
      } catch (const EOSError& E) {
        EXPECT_FALSE(c.Reason.isEmpty()) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QLatin1Char('"') + folder + QLatin1Char('"'))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(c.Reason)) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Программа не запущена"))) << E.Message().toStdString();
      }
      EXPECT_FALSE(sxAppSingleInstance::HoldsSingleInstance());
    }
    if (QFileInfo(lockFile).isDir())
      QDir().rmdir(lockFile);
    if (QFileInfo(lockFile).isSymLink()) {
      EXPECT_FALSE(QFileInfo::exists(linkTarget)) << "the program made a file where the link points";
      QFile::remove(lockFile);
    }
    if (QFileInfo(moved).isDir()) {
      QFile::remove(folder);
      QDir().rename(moved, folder);
    }
  }
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
  EXPECT_TRUE(sxAppSingleInstance::HoldsSingleInstance());
}

// A lock file another account left (a start under sudo, two accounts sharing the data folder)
// can be read by this one: it is locked as it is, so that the other account's program neither
// keeps this one out once it has ended nor lets it write while it works.
TEST(SingleInstance, AnotherAccountsLockFileIsLockedAsItIs)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can leave a lock file of another account";
  const QString lockFile = sxAppSingleInstance::LockFilePath(DataFolder());
  sxAppSingleInstance::ReleaseSingleInstance();
  QFile::remove(lockFile);
  ASSERT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
  sxAppSingleInstance::ReleaseSingleInstance();
  {
    // This process as an account without rights to root's files (as the denial above makes it).
    const TsxLockFileDenied anotherAccount(lockFile);
    EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
    EXPECT_TRUE(sxAppSingleInstance::HoldsSingleInstance());
    sxPlatformFiles::TsxLockAttempt other = sxPlatformFiles::TryLockExclusive(lockFile);
    EXPECT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvHeldElsewhere);
    sxPlatformFiles::CloseHandle(other.Handle);
    sxAppSingleInstance::ReleaseSingleInstance();
  }
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
  EXPECT_TRUE(sxAppSingleInstance::HoldsSingleInstance());
}

// What the user reads when the lock cannot be had: the folder, the reason in Russian for each
// way a folder fails, and that the program does not start; no word of the system's English.
TEST(SingleInstance, TheMessageOfALockThatCannotBeHadNamesTheFolderAndTheReason)
{
  struct Case
  {
    int Error;
    const char* Reason;
    bool FileDenied = false;
  };
  const Case cases[] = {
    {EACCES, "нет прав на запись в эту папку"},
    {EPERM, "нет прав на запись в эту папку"},
    {EROFS, "диск с этой папкой доступен только для чтения"},
    {ENOSPC, "на диске нет свободного места"},
    {EDQUOT, "исчерпана дисковая квота пользователя"},
    {ENOENT, "папки нет и её не удалось создать"},
    {ENOTDIR, "на месте этой папки или одной из папок её пути лежит файл"},
    {ENOLCK, "файловая система этой папки не поддерживает блокировку файлов"},
    {ELOOP, "на месте файла блокировки лежит ссылка: удалите её"},
    {EIO, "ошибка ввода-вывода: диск или носитель неисправен или отключён"},
    {ECONNRESET, "системная ошибка 104"},
    {EACCES,
     "в ней лежит файл блокировки, который нельзя открыть: он принадлежит другому пользователю или закрыт для "
     "чтения",
     true},
  };
  const QString folder = QStringLiteral("/run/user/1000/Orvanel/software");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    const QString message = sxAppSingleInstance::CannotLockMessage(folder, c.Error, c.FileDenied);
    EXPECT_TRUE(message.contains(QStringLiteral("в папке \"%1\"").arg(folder))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("(%1)").arg(QString::fromUtf8(c.Reason)))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Программа не запущена"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("уже запущена"))) << message.toStdString();
    QString words = message;
    words.remove(folder);
    EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << message.toStdString();
  }
}

// Starts that ask the running instance to show its window at the same time: each hears its own
// answer. With a running instance that answers, all are answered; with one that hangs, each is
// told that nobody answered (one that gives up must not take away another's request and so
// seem to be the answer), and no request is left behind for the next start.
TEST(SingleInstance, ShowRequestsOfStartsAtOnceAreAnsweredEachOnItsOwn)
{
  struct Case
  {
    const char* Name;
    bool Answering;
  };
  for (const Case& c : {Case{"a running instance that answers", true}, Case{"a hung running instance", false}}) {
    SCOPED_TRACE(c.Name);
    std::atomic<bool> asking{true};
    std::thread running([&] {
      while (c.Answering && asking)
        if (!sxAppSingleInstance::TakeShowRequest())
          QThread::msleep(5);
    });
    bool answered[3] = {};
    std::vector<std::thread> starts;
    for (bool& answer : answered)
      starts.emplace_back([&answer] { answer = sxAppSingleInstance::AskRunningInstanceToShow(300); });
    for (std::thread& start : starts)
      start.join();
    asking = false;
    running.join();
    for (const bool answer : answered)
      EXPECT_EQ(answer, c.Answering);
    EXPECT_FALSE(sxAppSingleInstance::TakeShowRequest()) << "a request was left behind";
  }
}

#ifdef TALLYRA_PROGRAM_PATH

namespace {

// The program in a home of its own, on the offscreen platform.
class TsxProgramHome
{
public:
  TsxProgramHome()
  {
    const QString home = FHome.path();
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FEnvironment = QProcessEnvironment::systemEnvironment();
    FEnvironment.insert(QStringLiteral("HOME"), home);
    FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    FEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  void Start(QProcess& AProcess) const
  {
    AProcess.setProcessEnvironment(FEnvironment);
    AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AProcess.start(QStringLiteral(TALLYRA_PROGRAM_PATH), QStringList());
    ASSERT_TRUE(AProcess.waitForStarted(10000));
  }

  QString Path() const { return FHome.path(); }

  QByteArray Log() const
  {
    return sxTest::ReadFile(FHome.path() + QStringLiteral("/Documents/TallyraFiles/AppLog.txt"));
  }

  // Waits until the log holds the given number of start lines.
  bool WaitForStarts(int ACount) const
  {
    QElapsedTimer timer;
    timer.start();
    while (Log().count("\tSTART\t") < ACount) {
      if (timer.elapsed() > 20000)
        return false;
      QThread::msleep(20);
    }
    return true;
  }

private:
  QTemporaryDir FHome;
  QProcessEnvironment FEnvironment;
};

void stop(QProcess& AProcess)
{
  AProcess.kill();
  AProcess.waitForFinished(10000);
}

} // namespace

TEST(SingleInstance, SecondStartEndsAtOnceSilentlyAndAKilledFirstLeavesNoLock)
{
  TsxProgramHome home;
  QProcess first;
  QElapsedTimer firstStart;
  firstStart.start();
  home.Start(first);
  ASSERT_TRUE(home.WaitForStarts(1)) << "the first instance did not start";
  // The time this machine takes, now, from the start of the program to its check for a running
  // one (the line START follows it): a second start that ends there takes about as long.
  const qint64 limit = std::max<qint64>(1000, 2 * firstStart.elapsed());

  // Every second start ends with 0 and writes nothing; on a busy machine a start may be slow,
  // so one of three tries has to end within a second, or within twice the first's way to its
  // check where the machine is slower than that.
  qint64 fastest = std::numeric_limits<qint64>::max();
  for (int attempt = 0; attempt < 3 && fastest >= limit; ++attempt) {
    QProcess second;
    QElapsedTimer timer;
    timer.start();
    home.Start(second);
    const bool ended = second.waitForFinished(10000);
    fastest = std::min(fastest, timer.elapsed());
    EXPECT_TRUE(ended);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first goes on loading and logging; a second start would add a start line of its own.
    EXPECT_EQ(home.Log().count("\tSTART\t"), 1) << "the second instance wrote to the log";
    if (!ended)
      stop(second);
  }
  EXPECT_LT(fastest, limit);

  // SIGKILL: no finalisation runs, yet the system drops the lock with the process.
  stop(first);
  QProcess third;
  home.Start(third);
  EXPECT_TRUE(home.WaitForStarts(2)) << "a new start after the kill did not run";
  EXPECT_EQ(third.state(), QProcess::Running);
  stop(third);
}

// The real program where the data folder's lock cannot be had though the folder can be written
// (a folder stands at the lock file's name): it does not take that for a running instance nor
// end without a word, but tells why, naming the folder, and starts nothing (no start line; its
// box waits for the user).
TEST(SingleInstance, AStartThatCannotHaveTheLockTellsWhyAndStartsNothing)
{
  TsxProgramHome home;
  const QString folder = home.Path() + QStringLiteral("/Documents/TallyraFiles");
  QDir().mkpath(folder + QStringLiteral("/.Tallyra.lock"));
  QProcess start;
  home.Start(start);
  const QByteArray told = QStringLiteral("в папке \"%1\" нельзя создать файл блокировки").arg(folder).toUtf8();
  QElapsedTimer timer;
  timer.start();
  while (!home.Log().contains(told) && timer.elapsed() < 20000)
    QThread::msleep(20);
  EXPECT_TRUE(home.Log().contains(told)) << home.Log().toStdString();
  // The box shows until the user answers it.
  EXPECT_FALSE(start.waitForFinished(1500)) << "ended with " << start.exitCode();
  EXPECT_EQ(home.Log().count("\tSTART\t"), 0);
  stop(start);
}

#endif

// The lock stopped at every step

namespace {

// How a start on the data folder ended, as its process's exit code tells it.
enum TsxStartEnd
{
  seHolds = 0,        // it holds the lock and goes on
  seUnguarded = 1,    // it goes on without a lock (nothing can be written there)
  seCannotTell = 2,   // it is told why it does not start (the message kept outside the folder)
  seSecondStart = 3,  // another program holds the lock: it ends before it writes
  seWritesBeside = 4, // another program holds the lock, yet a write of this one would go on
  seFailed = 5
};

// One way a program takes the lock of a data folder, holds it and lets it go, and what the
// folder is like: its own, another's who died, missing, closed to writing, blocked.
struct TsxLockPath
{
  const char* Name;
  std::function<void(const QString& AFolder)> Prepare;
  // the folders the program moves to in turn (relative to the data folder's parent), its last
  // one held until the test lets it go
  QStringList Folders;
  // the folder can be written by nobody but root: the starts run as an unprivileged user
  bool ReadOnly;
  // how the next start ends, once nobody holds the lock
  TsxStartEnd Next;
};

QString MessageFile()
{
  return sxTest::HomeFolder() + QStringLiteral("/start-message.txt");
}

// A start's file access as an unprivileged user (root may write anything).
void DropToUnprivileged()
{
  if (::geteuid() == 0)
    ::setfsuid(65534);
}

// A start of the program on AFolder in a process of its own: how it ended. A start that cannot
// tell whether another program works there leaves what it tells the user in MessageFile.
TsxStartEnd StartOn(const QString& AFolder, bool AReadOnly)
{
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (AReadOnly)
      DropToUnprivileged();
    int code = seFailed;
    try {
      sxFolders::SetUserFilesFolder(AFolder);
      if (sxAppSingleInstance::AcquireSingleInstance())
        code = sxAppSingleInstance::HoldsSingleInstance() ? seHolds : seUnguarded;
      else
        code = sxAppSingleInstance::WriteRefusal(AFolder).isEmpty() ? seWritesBeside : seSecondStart;
    } catch (const EOSError& E) {
      ::setfsuid(::geteuid());
      sxTest::WriteFile(MessageFile(), E.Message().toUtf8());
      code = seCannotTell;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return seFailed;
  return static_cast<TsxStartEnd>(WEXITSTATUS(status));
}

} // namespace

// A program stopped at every step of taking its data folder's lock, holding it and letting it
// go (and of moving to another folder): the next start starts (a dead program's lock blocks
// nobody), a second program started while the first holds the lock ends before it writes, the
// data file keeps its bytes and nothing is left beside it but the lock file; where the lock
// cannot be had, every start is told why, naming the folder, in Russian.
TEST(SingleInstance, AProgramStoppedAtEveryStepOfItsLockLeavesTheNextStartRight)
{
  const QString parent = sxTest::HomeFolder() + QStringLiteral("/Documents");
  const QString folder = DataFolder();
  const QString other = parent + QStringLiteral("/Другие данные");
  const QString data = folder + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray bytes("the data file, never to be written by the lock");
  const auto lockLeft = [](const QString& AFolder) {
    sxTest::WriteFile(sxAppSingleInstance::LockFilePath(AFolder), "");
    QFile::setPermissions(sxAppSingleInstance::LockFilePath(AFolder),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
  };
  const TsxLockPath paths[] = {
    {"a folder of its own", [](const QString&) {}, {folder}, false, seHolds},
    {"a dead program's lock", lockLeft, {folder}, false, seHolds},
    {"a missing folder", [](const QString& AFolder) { QDir(AFolder).removeRecursively(); }, {folder}, false, seHolds},
    {"a move to another folder", lockLeft, {folder, other}, false, seHolds},
    {"a folder closed to writing with a dead program's lock", lockLeft, {folder}, true, seHolds},
    {"a folder closed to writing without a lock file", [](const QString&) {}, {folder}, true, seUnguarded},
    {"a folder at the lock file's name",
     [](const QString& AFolder) { QDir().mkpath(sxAppSingleInstance::LockFilePath(AFolder)); }, {folder}, false,
     seCannotTell},
  };
  sxAppSingleInstance::ReleaseSingleInstance();
  for (const TsxLockPath& path : paths) {
    SCOPED_TRACE(path.Name);
    int point = 1;
    for (;; ++point) {
      ASSERT_LT(point, 100) << "the path never ran to its end";
      SCOPED_TRACE(testing::Message() << "stopped at point " << point);
      QDir(parent).removeRecursively();
      sxTest::WriteFile(data, bytes);
      QDir().mkpath(other);
      path.Prepare(folder);
      const bool hadData = QFileInfo::exists(data);
      QFile::remove(MessageFile());
      // Closed to writing: the folders can only be passed through by another user.
      std::vector<QByteArray> closed;
      if (path.ReadOnly)
        for (QString up = folder; up.size() >= sxTest::HomeFolder().size(); up = QFileInfo(up).absolutePath()) {
          closed.push_back(QFile::encodeName(up));
          ::chmod(closed.back().constData(), 0711);
        }
      int held[2];
      int letGo[2];
      ASSERT_EQ(::pipe(held), 0);
      ASSERT_EQ(::pipe(letGo), 0);
      std::fflush(nullptr);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(held[0]);
        ::close(letGo[1]);
        if (path.ReadOnly)
          DropToUnprivileged();
        sxKillPoint::Arm(point);
        for (const QString& to : path.Folders)
          sxAppSingleInstance::HoldDataFolder(to);
        // Holding: the test starts a second program meanwhile, then lets this one go on.
        if (sxAppSingleInstance::HoldsSingleInstance()) {
          char c = 'H';
          (void)!::write(held[1], &c, 1);
          (void)!::read(letGo[0], &c, 1);
        }
        try {
          sxAppSingleInstance::ReleaseSingleInstance();
        } catch (...) {
          ::_exit(seFailed);
        }
        sxKillPoint::Arm(0);
        ::_exit(0);
      }
      ::close(held[1]);
      ::close(letGo[0]);
      char c = 0;
      if (::read(held[0], &c, 1) == 1) {
        EXPECT_EQ(StartOn(path.Folders.back(), path.ReadOnly), seSecondStart)
          << "a second program started beside the one that holds the lock";
        (void)!::write(letGo[1], &c, 1);
      }
      ::close(held[0]);
      ::close(letGo[1]);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      EXPECT_TRUE(code == 0 || code == sxKillPoint::cKilledExitCode) << "exit code " << code;
      const bool ended = code == 0;
      for (const QString& at : path.Folders) {
        EXPECT_EQ(StartOn(at, path.ReadOnly), path.Next) << "the next start on " << at.toStdString();
        if (path.Next == seCannotTell) {
          const QString message = QString::fromUtf8(sxTest::ReadFile(MessageFile()));
          EXPECT_TRUE(message.contains(QLatin1Char('"') + at + QLatin1Char('"')) &&
                      message.contains(QStringLiteral("Программа не запущена")))
            << message.toStdString();
        }
      }
      for (const QByteArray& up : closed)
        ::chmod(up.constData(), 0700);
      // the data file as it was (none where the folder was missing), and nothing beside it
      // but the lock
      EXPECT_EQ(QFileInfo::exists(data), hadData);
      if (hadData) {
        EXPECT_EQ(sxTest::ReadFile(data), bytes);
      }
      for (const QString& at : {folder, other}) {
        QStringList left = QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        left.removeAll(sxAppSingleInstance::LockFileName);
        left.removeAll(QStringLiteral("iCurrentUserData.idt"));
        // a start that does not start says why in the log too
        if (path.Next == seCannotTell)
          left.removeAll(QFileInfo(TsxErrorLogger::LogFileName()).fileName());
        EXPECT_EQ(left.join(QLatin1Char(',')).toStdString(), "") << "left in " << at.toStdString();
      }
      if (ended)
        break;
    }
    EXPECT_GE(point, 3) << "the path made fewer steps than it takes";
  }
  QDir(parent).removeRecursively();
}
