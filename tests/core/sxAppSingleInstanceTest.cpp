#include "core/sxAppSingleInstance.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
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
#include <thread>
#include <vector>
#include <unistd.h>

TEST(SingleInstance, LockFileInTheRuntimeFolderIsHeldOnce)
{
  EXPECT_EQ(sxAppSingleInstance::LockFilePath(),
            sxTest::HomeFolder() + QStringLiteral("/.runtime/Orvanel/software/Tallyra"));
  // Module initialisation took the lock: a second claim fails, even from this process.
  EXPECT_TRUE(sxAppSingleInstance::HoldsSingleInstance());
  EXPECT_FALSE(sxAppSingleInstance::AcquireSingleInstance());
  EXPECT_TRUE(sxAppSingleInstance::HoldsSingleInstance());

  sxAppSingleInstance::ReleaseSingleInstance();
  EXPECT_FALSE(sxAppSingleInstance::HoldsSingleInstance());
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
}

namespace {

// Denies this process the lock file until the object goes. Root may open anything, so as
// root file access runs as an unprivileged user (the file and its runtime folder are root's,
// and the home is opened for passing through, so the runtime folder itself still checks out);
// otherwise the file loses its permissions.
class TsxLockFileDenied
{
public:
  explicit TsxLockFileDenied(const QString& ALockFile)
    : FLockFile(QFile::encodeName(ALockFile)),
      FHome(QFile::encodeName(sxTest::HomeFolder())),
      FAsRoot(::geteuid() == 0)
  {
    if (FAsRoot) {
      ::chmod(FHome.constData(), 0711);
      ::setfsuid(65534);
    } else {
      ::chmod(FLockFile.constData(), 0);
    }
  }

  ~TsxLockFileDenied()
  {
    if (FAsRoot) {
      ::setfsuid(0);
      ::chmod(FHome.constData(), 0700);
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
  QByteArray FHome;
  bool FAsRoot;
};

} // namespace

// A lock this process cannot have at all is not taken for another instance: the start is told
// why, naming the folder and the reason, and holds nothing. Denied: the lock file and its folder
// may not be opened (another account's, or a folder without permission); a file stands where
// the lock's folder should be.
TEST(SingleInstance, ALockThatCannotBeHadIsNotTakenForAnotherInstanceAndTellsWhy)
{
  const QString lockFile = sxAppSingleInstance::LockFilePath();
  const QString folder = QFileInfo(lockFile).absolutePath();
  sxAppSingleInstance::ReleaseSingleInstance();
  struct Case
  {
    const char* Name;
    std::function<std::unique_ptr<TsxLockFileDenied>()> Deny;
    QString Reason;
  };
  const QString moved = folder + QStringLiteral(".moved");
  const Case cases[] = {
    {"the lock file and its folder may not be opened",
     [&] { return std::make_unique<TsxLockFileDenied>(lockFile); }, QStringLiteral("нет прав на запись в эту папку")},
    {"a file where the lock's folder should be",
     [&]() -> std::unique_ptr<TsxLockFileDenied> {
       EXPECT_TRUE(QDir().rename(folder, moved));
       sxTest::WriteFile(folder, "not a folder");
       return nullptr;
     },
     QStringLiteral("на месте этой папки или одной из папок её пути лежит файл")},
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
        sxAppSingleInstance::AcquireSingleInstance();
        ADD_FAILURE() << "taken for the first or a second instance";
      } catch (const EOSError& E) {
        EXPECT_TRUE(E.Message().contains(QLatin1Char('"') + folder + QLatin1Char('"'))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(c.Reason)) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Программа не запущена"))) << E.Message().toStdString();
      }
      EXPECT_FALSE(sxAppSingleInstance::HoldsSingleInstance());
    }
    if (QFileInfo(moved).isDir()) {
      QFile::remove(folder);
      QDir().rename(moved, folder);
    }
  }
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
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

// The real program where the lock cannot be had (a file stands where its folder should be): it
// does not take that for a running instance nor end without a word, but tells why, naming the
// folder, and starts nothing (no start line; its box waits for the user).
TEST(SingleInstance, AStartThatCannotHaveTheLockTellsWhyAndStartsNothing)
{
  TsxProgramHome home;
  sxTest::WriteFile(home.Path() + QStringLiteral("/run/Orvanel"), "not a folder");
  QProcess start;
  home.Start(start);
  const QByteArray told = QStringLiteral("в папке \"%1/run/Orvanel/software\" нельзя создать файл блокировки")
                            .arg(home.Path())
                            .toUtf8();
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
