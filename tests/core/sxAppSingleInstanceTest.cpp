#include "core/sxAppSingleInstance.h"
#include "core/sxErrorLogger.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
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

// Another account's lock file, or one the user may not open: not the first instance, and no
// error on the way out.
TEST(SingleInstance, ALockFileThatMayNotBeOpenedMeansAnotherInstance)
{
  const QString lockFile = sxAppSingleInstance::LockFilePath();
  sxAppSingleInstance::ReleaseSingleInstance();
  {
    const TsxLockFileDenied denied(lockFile);
    if (!denied.Denied())
      GTEST_SKIP() << "this system lets the test open the lock file whatever it does";
    ASSERT_EQ(sxAppSingleInstance::LockFilePath(), lockFile);
    bool acquired = true;
    EXPECT_NO_THROW(acquired = sxAppSingleInstance::AcquireSingleInstance());
    EXPECT_FALSE(acquired);
    EXPECT_FALSE(sxAppSingleInstance::HoldsSingleInstance());
  }
  EXPECT_TRUE(sxAppSingleInstance::AcquireSingleInstance());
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

#endif
