#pragma once
// The update protocol shared by everything fetched from the update server: check that the
// internet is reachable, read the published version, compare it with the local one and,
// when the published one is newer, download and apply it.
//
// TsxCustomUpdateThread runs the protocol on a worker; TsxCustomUpdater lives on the main
// thread, owns the timer, decides whether a check is due, runs one session at a time,
// logs each step and reports the outcome. Descendants supply the version source and the
// update step.

#include "online/sxThreadedClass.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

class TsxCustomUpdateThread : public TsxThreadedClass
{
public:
  using TsxVersionEvent = std::function<void(TsxThreadedClass* ASender, const QByteArray& AVersion)>;

  const char* className() const override { return "TsxCustomUpdateThread"; }

  // The local version, set by the updater before the start.
  QByteArray CurrentVersion() const;
  void SetCurrentVersion(const QByteArray& AVersion);
  // The published version found by the check.
  QByteArray LatestVersion() const;

  // Lifecycle events: handed to the main thread by a blocking call made with no lock held,
  // only while the worker has not been told to stop and the application is not terminating.
  void SetOnCheckForInternetStarted(TsxThreadEvent AHandler);
  void SetOnNoInternet(TsxThreadEvent AHandler);
  void SetOnCheckForUpdateStarted(TsxThreadEvent AHandler);
  void SetOnUpdateStarted(TsxVersionEvent AHandler);
  void SetOnNoUpdateNeeded(TsxThreadEvent AHandler);
  void SetOnUpdateFinished(TsxThreadEvent AHandler);
  // Raised on the worker as its very last step, however the run ended.
  void SetOnWorkerEnded(TsxThreadEvent AHandler);

  // Drops the handlers that must not run once the owner has asked the worker to stop.
  void ClearHandlersForStop();
  // Drops every handler: the owner is going away. Waits for a handler that is running.
  void ClearAllHandlers();

protected:
  void Execute() override;
  bool DoExecute() override;

  // Out: the published version (empty when none is known); result: whether to update.
  virtual bool IsUpdateNeeded(QByteArray& ALatestVersion) = 0;
  virtual QByteArray GetLatestVersion() = 0;
  // Performs the update to the version; true for success.
  virtual bool DoUpdate(const QByteArray& ALatestVersion) = 0;
  // Raises OnUpdateFinished on the main thread.
  virtual void DoUpdateFinished();

  // Hands a lifecycle event to the main thread: AIsSet tells (under the event lock) whether
  // a handler is there, ARun runs it on the main thread (under the event lock).
  void Synchronize(const std::function<bool()>& AIsSet, const std::function<void()>& ARun);

private:
  bool CanDeliver() const;

  // versions, guarded by FVersionLock
  mutable std::mutex FVersionLock;
  QByteArray FCurrentVersion;
  QByteArray FLatestVersion;

  // lifecycle handlers, guarded by FEventLock
  TsxThreadEvent FOnNoUpdateNeeded;
  TsxVersionEvent FOnUpdateStarted;
  TsxThreadEvent FOnNoInternet;
  TsxThreadEvent FOnCheckForUpdateStarted;
  TsxThreadEvent FOnUpdateFinished;
  TsxThreadEvent FOnCheckForInternetStarted;
  TsxThreadEvent FOnWorkerEnded;
};

class TsxCustomUpdater : public QObject
{
public:
  using TsxUpdaterEvent = std::function<void(TsxCustomUpdater* ASender)>;
  using TsxUpdaterErrorEvent = std::function<void(TsxCustomUpdater* ASender, const EsxException& AError)>;

  // The timer's interval: four hours.
  static constexpr int cDefaultUpdateInterval = 14400000;

  explicit TsxCustomUpdater(QObject* AOwner = nullptr);
  ~TsxCustomUpdater() override;

  // The second construction step: stores GetCurrentVersion as the current version.
  virtual void init();
  // Stops the worker and lets go of it; call before deleting a descendant. Idempotent.
  // Descendants that hand the worker more handlers drop them first, then call this.
  virtual void teardown();

  int OneUpdatePerDays() const { return FOneUpdatePerDays.load(); }
  void SetOneUpdatePerDays(int ADays) { FOneUpdatePerDays.store(ADays); }
  QByteArray CurrentVersion() const { return GetCurrentVersion(); }
  QString CurrentVersionText() const { return QString::fromUtf8(GetCurrentVersion()); }
  virtual void SetCurrentVersion(const QByteArray& AVersion);
  QDateTime LastUpdate() const { return GetLastUpdate(); }
  int UpdateInterval() const;
  void SetUpdateInterval(int AMilliseconds);

  bool UpdateInProgress() const { return FUpdateInProgress.load(); }
  bool CheckingForUpdate() const { return FCheckingForUpdate.load(); }
  // True while a session holds the session lock.
  bool UpdateSessionActive() const { return FUpdateSession.load() != 0; }

  // Starts a session unless one is active; runs the check when forced or due.
  virtual void StartUpdate(bool AForceUpdate);
  // Tells a running worker to stop; the session ends when the worker has ended.
  void Stop();
  // Waits up to AMilliseconds for the running worker to end; true when none runs any more.
  bool WaitForComplete(int AMilliseconds);

  // Outcome events: they run on the worker thread.
  void SetOnUpdateSuccess(TsxUpdaterEvent AHandler);
  void SetOnUpdateFailed(TsxUpdaterErrorEvent AHandler);
  // Runs on the main thread.
  void SetOnUpToDate(TsxUpdaterEvent AHandler);
  // Runs on the main thread: the probe found no connection to the update server.
  void SetOnNoInternet(TsxUpdaterEvent AHandler);
  // Runs on the main thread: a newer version was found and its download starts (NextVersion).
  void SetOnUpdateStarted(TsxUpdaterEvent AHandler);
  // Runs on the worker thread: the session ended with none of the outcomes above (the
  // published version did not read as one, the download failed quietly); not when the
  // worker was told to stop.
  void SetOnEndedWithoutOutcome(TsxUpdaterEvent AHandler);

  // The version whose download the running session started; empty before that.
  QByteArray NextVersion() const;

protected:
  virtual void MarkUpdated();
  // Base: a date always far enough back for a check to be due.
  virtual QDateTime GetLastUpdate() const;
  // Base: the date of GetLastUpdate in the locale's short form.
  virtual QByteArray GetCurrentVersion() const;
  // Base: clears the run flags. Descendants then create their worker and call RunThread.
  virtual void StartThread();
  // Drops the worker's handlers that touch the session and tells it to stop.
  virtual void StopThread();

  // Due when today (at midnight) minus OneUpdatePerDays is later than the last update.
  bool IsDue();
  // The version stored by SetCurrentVersion.
  QByteArray StoredCurrentVersion() const;
  // The last update stored by MarkUpdated.
  QDateTime StoredLastUpdate() const;

  // Hands the worker the current version, wires its events to this updater's handlers,
  // keeps it as the running worker and starts it.
  void RunThread(const std::shared_ptr<TsxCustomUpdateThread>& AThread);
  std::shared_ptr<TsxCustomUpdateThread> Thread() const;

  // Handlers of the worker's events ("N: text" log lines).
  void HandleCheckForInternetStarted();
  void HandleCheckForUpdateStarted();
  void HandleNoInternet(quint64 ASession);
  void HandleUpdateStarted(const QByteArray& AVersion);
  void HandleNoUpdateNeeded(quint64 ASession);
  void HandleSuccess(quint64 ASession);
  void HandleError(quint64 ASession, const EsxException& AError);
  void HandleTerminate();

  void LogStep(const QString& AText) const;

private:
  // Ends the session when it is still the active one: flags cleared, lock released, timer on.
  // True when this call ended it.
  bool EndSession(quint64 ASession);
  TsxUpdaterEvent TakeHandler(const TsxUpdaterEvent& AHandler) const;
  void ArmTimer();

  // settings and state
  std::atomic<int> FOneUpdatePerDays{0};
  mutable std::mutex FDataLock;
  QByteArray FCurrentVersion;
  QByteArray FNextVersion;
  QDateTime FLastUpdate;

  // outcome events
  mutable std::mutex FEventsLock;
  TsxUpdaterEvent FOnRefreshed;
  TsxUpdaterErrorEvent FOnRefreshFailed;
  TsxUpdaterEvent FOnUpToDate;
  TsxUpdaterEvent FOnNoInternet;
  TsxUpdaterEvent FOnUpdateStarted;
  TsxUpdaterEvent FOnEndedWithoutOutcome;

  // The session lock: the number of the active session, 0 when free. It is tried, never
  // waited for, and whichever thread delivers the ending releases it.
  std::atomic<quint64> FUpdateSession{0};
  std::atomic<quint64> FSessionCounter{0};

  QTimer* FTimer = nullptr;
  std::atomic<bool> FUpdateInProgress{false};
  std::atomic<bool> FCheckingForUpdate{false};
  std::atomic<bool> FWaiting{false};

  // the running worker; read and replaced under FThreadTerminating
  mutable std::recursive_mutex FThreadTerminating;
  std::shared_ptr<TsxCustomUpdateThread> FThread;
  std::atomic<bool> FThreadTerminated{false};
  bool FTornDown = false;
};
