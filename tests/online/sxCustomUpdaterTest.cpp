#include "core/sxErrorLogger.h"
#include "core/sxFileVersionInfo.h"
#include "online/sxCustomUpdater.h"
#include "online/sxHashingRoutines.h"
#include "online/sxWebDownloader.h"
#include "platform/sxClock.h"
#include "sxOnlineTestHelpers.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using sxOnlineTest::WaitUntil;
using sxTest::TsxTestHttpServer;
using Fault = TsxTestHttpServer::Fault;

namespace {

const QByteArray cProbe = "/download/latest/Tallyra.exe.version.txt";
const QByteArray cFile = "/download/latest/crqt.qdt";

// Reads the published version, updates when it is newer than the local one, and checks
// the downloaded file against its published digest.
class TsxTestUpdateThread : public TsxCustomUpdateThread
{
public:
  explicit TsxTestUpdateThread(QString AAddress) : FAddress(std::move(AAddress)) {}
  const char* className() const override { return "TsxTestUpdateThread"; }

protected:
  bool IsUpdateNeeded(QByteArray& ALatestVersion) override
  {
    const QByteArray remote = GetLatestVersion().trimmed();
    if (remote.isEmpty() || remote.startsWith('<'))
      return false; // an unreadable version: nothing known, nothing to do
    ALatestVersion = remote;
    const auto current = TsxFileVersionNumber::CreateFromString(CurrentVersion());
    const auto published = TsxFileVersionNumber::CreateFromString(remote);
    return !current || !published || current->Compare(*published) < 0; // no local version yet: update
  }

  QByteArray GetLatestVersion() override
  {
    QString error, text;
    // The file's version text lives at the file address plus ".version.txt"; the error string is
    // not inspected here.
    TsxWebDownloader::DownloadText(FAddress + QStringLiteral(".version.txt"), error, text);
    return text.toUtf8();
  }

  bool DoUpdate(const QByteArray&) override
  {
    // The file is downloaded into memory, then VerifyMD5 checks the stream's digest against the
    // published one; a mismatch ends the session as a failure naming the computed digest.
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    QString error;
    TsxWebDownloader::DownloadStream(FAddress, stream, error);
    TsxWebDownloader::VerifyMD5(FAddress, sxHashingRoutines::MD5OfStream(stream));
    return true;
  }

private:
  QString FAddress;
};

class TsxTestUpdater : public TsxCustomUpdater
{
public:
  explicit TsxTestUpdater(QString AAddress) : FAddress(std::move(AAddress))
  {
    setObjectName(QStringLiteral("QuoteUpdater"));
  }

  using TsxCustomUpdater::Thread;
  QDateTime StoredLast; // when valid, the stored date of the last update
  // Counts StartThread calls, showing whether a session got past the due check.
  std::atomic<int> ThreadsStarted{0};

protected:
  QByteArray GetCurrentVersion() const override { return StoredCurrentVersion(); }
  QDateTime GetLastUpdate() const override
  {
    // A valid StoredLast replaces the base class's stored date; an invalid one falls back to it.
    return StoredLast.isValid() ? StoredLast : TsxCustomUpdater::GetLastUpdate();
  }
  void StartThread() override
  {
    // The base step runs before the counter is raised and a fresh worker is started on FAddress.
    TsxCustomUpdater::StartThread();
    ++ThreadsStarted;
    RunThread(TsxCustomThreadedClass::Create<TsxTestUpdateThread>(FAddress));
  }

private:
  QString FAddress;
};

QStringList LogLines()
{
  // Reads the whole log, splits it on CRLF and drops empty pieces.
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()))
    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The log lines that hold the text, in order.
QStringList LogLinesWith(const QString& AText)
{
  return LogLines().filter(AText);
}

class Updater : public testing::Test
{
protected:
  void SetUp() override
  {
    // Only the address is set: this server speaks plain HTTP and needs no CA file.
    TsxWebDownloader::SetServerAddress(Server.BaseUrl());
    Server.SetBody(cProbe, "1.0.0.1");
    Publish("1.0.0.5", "rates");
    // The updater's address is the full URL of cFile; the worker derives the version and digest
    // URLs from it.
    U = std::make_unique<TsxTestUpdater>(Server.Url(QString::fromLatin1(cFile)));
    U->init();
    U->SetCurrentVersion("1.0.0.5");
    U->SetOnUpToDate([this](TsxCustomUpdater*) {
      // Records the raising thread for the main-thread check in the first test.
      UpToDateThread = std::this_thread::get_id();
      ++UpToDate;
    });
    U->SetOnUpdateSuccess([this](TsxCustomUpdater*) { ++Succeeded; });
    U->SetOnUpdateFailed([this](TsxCustomUpdater*, const EsxException& E) {
      FailedClass = QString::fromLatin1(E.className());
      FailedMessage = E.Message();
      ++Failed;
    });
  }

  void TearDown() override
  {
    U->teardown();
    U.reset();
    // Reset because one test sets the terminating flag, which would otherwise silence later tests'
    // events.
    sxApplicationState::SetTerminating(false);
    TsxWebDownloader::SetServerAddress(QString());
  }

  void Publish(const QByteArray& AVersion, const QByteArray& ABody)
  {
    Server.SetBody(cFile, ABody);
    Server.SetBody(cFile + ".version.txt", AVersion + "\r\n");
    Server.SetBody(cFile + ".md5.txt", sxHashingRoutines::MD5OfBytes(ABody));
  }

  // Waits until the session is over and the worker has ended.
  bool WaitForSessionEnd(int AMilliseconds = 3000)
  {
    return WaitUntil(
      [this] {
        const auto thread = U->Thread();
        return !U->UpdateSessionActive() && (!thread || thread->Finished());
      },
      AMilliseconds);
  }

  // Builds the QStringList form that Server.Paths() returns, for an ordered comparison.
  QStringList Paths(std::initializer_list<QByteArray> AList)
  {
    QStringList paths;
    for (const QByteArray& p : AList)
      paths << QString::fromLatin1(p);
    return paths;
  }

  TsxTestHttpServer Server;
  std::unique_ptr<TsxTestUpdater> U;
  std::atomic<int> UpToDate{0};
  std::atomic<int> Succeeded{0};
  std::atomic<int> Failed{0};
  std::thread::id UpToDateThread;
  QString FailedClass;
  QString FailedMessage;
};

} // namespace

TEST_F(Updater, SameVersionAsksOnlyTheProbeAndTheVersionAndRearmsTheTimer)
{
  // findChild returns the first QTimer child of the updater.
  auto* timer = U->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive()) << "idle until the first session ends";
  // 14400000 ms is four hours.
  EXPECT_EQ(U->UpdateInterval(), 14400000);

  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  // An equal version makes only the probe and version-text requests; neither the file nor its
  // digest is fetched.
  EXPECT_EQ(Server.Paths(), Paths({cProbe, cFile + ".version.txt"}));
  EXPECT_EQ(LogLinesWith(QStringLiteral("QuoteUpdater: ")).size(), 2);
  EXPECT_EQ(LogLinesWith(QStringLiteral("QuoteUpdater: CheckForUpdate")).size(), 1);
  EXPECT_EQ(LogLinesWith(QStringLiteral("QuoteUpdater: UpToDate")).size(), 1);
  EXPECT_EQ(UpToDate.load(), 1);
  EXPECT_EQ(UpToDateThread, std::this_thread::get_id()) << "lifecycle events run on the main thread";
  EXPECT_EQ(U->CurrentVersion(), QByteArray("1.0.0.5"));
  // The timer is armed again after the session ends, with the same four-hour interval.
  EXPECT_TRUE(WaitUntil([timer] { return timer->isActive(); }));
  EXPECT_EQ(timer->interval(), 14400000);
  EXPECT_FALSE(U->CheckingForUpdate());
  EXPECT_FALSE(U->UpdateInProgress());
}

TEST_F(Updater, NewerVersionDownloadsFileThenDigestAndBecomesCurrent)
{
  Publish("1.0.0.6", "new rates");
  sxClock::Advance(3600 * 1000);
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  // Requests come in order: probe, version text, file, digest.
  EXPECT_EQ(Server.Paths(), Paths({cProbe, cFile + ".version.txt", cFile, cFile + ".md5.txt"}));
  const QStringList steps = LogLinesWith(QStringLiteral("QuoteUpdater: "));
  ASSERT_EQ(steps.size(), 3);
  EXPECT_TRUE(steps[0].contains(QStringLiteral("QuoteUpdater: CheckForUpdate")));
  EXPECT_TRUE(steps[1].contains(QStringLiteral("QuoteUpdater: Update started - 1.0.0.6")));
  EXPECT_TRUE(steps[2].contains(QStringLiteral("QuoteUpdater: Updated")));
  EXPECT_EQ(Succeeded.load(), 1);
  EXPECT_EQ(Failed.load(), 0);
  EXPECT_EQ(U->CurrentVersion(), QByteArray("1.0.0.6"));
}

TEST_F(Updater, PublishedZeroVersionNeverBecomesCurrent)
{
  U->SetCurrentVersion("");
  Publish("0.0.0.0", "rates");
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  EXPECT_EQ(Succeeded.load(), 1);
  EXPECT_EQ(U->CurrentVersion(), QByteArray());
}

TEST_F(Updater, EveryEndingEndsTheSessionSoTheNextCheckRuns)
{
  struct Case
  {
    const char* name;
    std::function<void(TsxTestHttpServer&)> setup;
    QString logLine; // empty: no step line expected beyond CheckForUpdate
    int failed;
    int upToDate;
  };
  // Per case: an empty probe logs "No internet" with no other outcome; an unreadable version ends
  // silently; a missing version file fails; a bad digest and a short body log the start and then
  // fail.
  const Case cases[] = {
    {"no internet: empty program version", [](TsxTestHttpServer& S) { S.SetFault(cProbe, Fault::EmptyText); },
     QStringLiteral("QuoteUpdater: No internet"), 0, 0},
    {"unreadable published version",
     [](TsxTestHttpServer& S) { S.SetBody(cFile + ".version.txt", "<html>oops</html>"); }, QString(), 0, 0},
    {"version file missing", [](TsxTestHttpServer& S) { S.SetFault(cFile + ".version.txt", Fault::NotFound); },
     QString(), 1, 0},
    {"digest mismatch",
     [](TsxTestHttpServer& S) {
       S.SetBody(cFile + ".version.txt", "1.0.0.9");
       S.SetBody(cFile + ".md5.txt", sxHashingRoutines::MD5OfBytes("something else"));
     },
     QStringLiteral("QuoteUpdater: Update started - 1.0.0.9"), 1, 0},
    {"short file",
     [](TsxTestHttpServer& S) {
       S.SetBody(cFile + ".version.txt", "1.0.0.9");
       S.SetFault(cFile, Fault::ShortBody);
     },
     QStringLiteral("QuoteUpdater: Update started - 1.0.0.9"), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first restores the default publication and clears the three faults, so only its
    // own setup applies.
    Publish("1.0.0.5", "rates");
    Server.SetBody(cProbe, "1.0.0.1");
    Server.ClearFault(cProbe);
    Server.ClearFault(cFile);
    Server.ClearFault(cFile + ".version.txt");
    c.setup(Server);
    Failed = 0;
    UpToDate = 0;
    // The log is removed so LogLinesWith counts only this case's lines.
    QFile::remove(TsxErrorLogger::LogFileName());

    U->StartUpdate(true);
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_EQ(Failed.load(), c.failed);
    EXPECT_EQ(UpToDate.load(), c.upToDate);
    EXPECT_EQ(Succeeded.load(), 0);
    if (!c.logLine.isEmpty()) {
      EXPECT_EQ(LogLinesWith(c.logLine).size(), 1);
    }
    EXPECT_TRUE(LogLinesWith(QStringLiteral("QuoteUpdater: Updated")).isEmpty());
    // No ending in this table changes the current version.
    EXPECT_EQ(U->CurrentVersion(), QByteArray("1.0.0.5"));
    if (c.failed) {
      EXPECT_EQ(FailedClass, QStringLiteral("EsxCheckForUpdateFailed"));
      // The message starts with the worker's className followed by a fixed text.
      EXPECT_TRUE(
        FailedMessage.startsWith(QStringLiteral("TsxTestUpdateThread. Ошибка при запросе на наличие обновления:\r\n")))
        << FailedMessage.toStdString();
    }
  }
  // after all that the updater still checks
  Publish("1.0.0.5", "rates");
  Server.ClearFault(cFile);
  Server.ClearLog();
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  EXPECT_EQ(UpToDate.load(), 1);
}

TEST_F(Updater, MismatchedDigestFailsWithTheComputedDigest)
{
  Server.SetBody(cFile + ".version.txt", "1.0.0.9");
  Server.SetBody(cFile + ".md5.txt", sxHashingRoutines::MD5OfBytes("something else"));
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  ASSERT_EQ(Failed.load(), 1);
  // The message ends with the digest of the downloaded "rates", the computed value, not the
  // published one.
  EXPECT_TRUE(FailedMessage.endsWith(QStringLiteral("EsxMD5Mismatch: ") +
                                     QString::fromLatin1(sxHashingRoutines::MD5OfBytes("rates"))))
    << FailedMessage.toStdString();
}

TEST_F(Updater, SecondStartDuringASessionMakesNoRequest)
{
  // The 300 ms delay keeps the first session active while the second and third starts arrive.
  Server.SetFault(cProbe, Fault::Delay, 300);
  U->StartUpdate(true);
  ASSERT_TRUE(WaitUntil([this] { return Server.RequestCount() == 1; }));
  U->StartUpdate(true);
  U->StartUpdate(false);
  ASSERT_TRUE(WaitForSessionEnd());
  // Only one worker ran, and the server saw just that session's two requests.
  EXPECT_EQ(U->ThreadsStarted.load(), 1);
  EXPECT_EQ(Server.Paths(), Paths({cProbe, cFile + ".version.txt"}));
}

TEST_F(Updater, StopEndsAHangingDownloadWithinASecond)
{
  Publish("1.0.0.6", "new rates");
  Server.SetFault(cFile, Fault::Hang);
  U->StartUpdate(true);
  // Three requests means probe, version text and the hanging file download.
  ASSERT_TRUE(WaitUntil([this] { return U->UpdateInProgress() && Server.RequestCount() == 3; }));
  QElapsedTimer timer;
  timer.start();
  U->Stop();
  // Stop must end the session within a second, with no success and no failure reported.
  ASSERT_TRUE(WaitForSessionEnd(1000));
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(Succeeded.load(), 0);
  EXPECT_EQ(Failed.load(), 0) << "a stopped worker reports nothing";
  EXPECT_EQ(U->CurrentVersion(), QByteArray("1.0.0.5"));

  // the session is over: the next start checks again
  Server.ClearFault(cFile);
  // With the fault cleared, the next forced start completes the download and moves to 1.0.0.6.
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  EXPECT_EQ(Succeeded.load(), 1);
  EXPECT_EQ(U->CurrentVersion(), QByteArray("1.0.0.6"));
}

TEST_F(Updater, DueOnlyOnceTheIntervalOfDaysHasPassed)
{
  const QDate d(2024, 6, 20);
  // Last update at 10:00 on d, one check every five days.
  U->StoredLast = QDateTime(d, QTime(10, 0));
  U->SetOneUpdatePerDays(5);
  for (int day = 1; day <= 6; ++day) {
    SCOPED_TRACE(day);
    // Each day is checked at 12:00: day 5 is five days and two hours after the stored date yet not
    // due; only day 6 starts a worker.
    sxClock::SetFixed(QDateTime(d.addDays(day), QTime(12, 0)));
    Server.ClearLog();
    U->StartUpdate(false);
    ASSERT_TRUE(WaitForSessionEnd());
    const bool due = day == 6;
    EXPECT_EQ(U->ThreadsStarted.load(), due ? 1 : 0);
    // A due session asks for the probe and the version text; the version is equal, so nothing
    // more.
    EXPECT_EQ(Server.RequestCount(), due ? 2 : 0);
  }
  // a forced check is always due
  sxClock::SetFixed(QDateTime(d.addDays(1), QTime(12, 0)));
  // On day 1, not due by days, a forced start still runs a worker.
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  EXPECT_EQ(U->ThreadsStarted.load(), 2);

  // with no stored date every check is due
  U->StoredLast = QDateTime();
  U->StartUpdate(false);
  ASSERT_TRUE(WaitForSessionEnd());
  EXPECT_EQ(U->ThreadsStarted.load(), 3);
}

TEST_F(Updater, LifecycleEventsAreDroppedOnceTheApplicationIsTerminating)
{
  sxApplicationState::SetTerminating(true);
  U->StartUpdate(true);
  ASSERT_TRUE(WaitForSessionEnd());
  // Requests are still made; only the up-to-date event and the step log lines are absent.
  EXPECT_EQ(Server.Paths(), Paths({cProbe, cFile + ".version.txt"}));
  EXPECT_EQ(UpToDate.load(), 0);
  EXPECT_TRUE(LogLinesWith(QStringLiteral("QuoteUpdater: ")).isEmpty());
}

TEST_F(Updater, DestroyingTheUpdaterLetsGoOfARunningWorker)
{
  Publish("1.0.0.6", "new rates");
  Server.SetFault(cFile, Fault::Hang);
  U->StartUpdate(true);
  // Three requests: the file download is now hanging.
  ASSERT_TRUE(WaitUntil([this] { return Server.RequestCount() == 3; }));
  // A weak_ptr observes the worker without keeping it alive.
  std::weak_ptr<TsxCustomUpdateThread> worker = U->Thread();
  QElapsedTimer timer;
  timer.start();
  U->teardown();
  U.reset();
  // teardown and reset must return in under half a second while the download still hangs.
  EXPECT_LT(timer.elapsed(), 500) << "nobody waits for the worker";
  EXPECT_TRUE(WaitUntil([&] { return worker.expired(); }, 1000)) << "the stopped worker ends and frees itself";
  EXPECT_EQ(Succeeded.load() + Failed.load(), 0);
  // A fresh updater with an empty address gives TearDown one to tear down.
  U = std::make_unique<TsxTestUpdater>(QString());
}
