/*
 * Checks for, downloads and installs a newer executable on a worker thread, and records when that
 * was last done. Each StartThread builds a fresh TsxAppUpdateThread and copies into it the
 * application path, the backup folder and the handlers. The thread compares the local version with
 * the published one, downloads the file into the backup folder and passes its MD5 to VerifyMD5. It
 * then moves the running executable aside and the new one into its place, and reports the leftover
 * file through a synchronized handler. FSwitchingFile marks the window between the two moves, in
 * which RollBack restores the old executable. Names shared across threads are guarded by
 * FNamesLock or FAppDataLock.
 */
#include "online/sxAppUpdater.h"

#include "core/sxAppSingleInstance.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "online/sxHashingRoutines.h"
#include "online/sxWebDownloader.h"
#include "platform/sxPlatformFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

const QString cUpdateSuffix = QStringLiteral(".update");
const QString cBakSuffix = QStringLiteral(".bak");

QString FolderOf(const QString& AFileName)
{
  // The trailing slash lets a bare file name be appended directly, as FolderOf("/x/prog") gives
  // "/x/".
  QString folder = QFileInfo(AFileName).absolutePath();
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return folder;
}

// Frees the name for a new file: the name itself when an old file there can be removed,
// else the name with "." and a fresh GUID appended.
QString FreeFileName(const QString& AFileName, int AAttempts)
{
  // DownloadUpdate allows two removal attempts for its target and DoUpdate one for its backup
  // name, before the GUID fallback.
  for (int i = 0; i < AAttempts; ++i)
    if (sxFileSystemRoutines::RemoveFile(AFileName))
      return AFileName;
  // Callers must use the returned name, not the one they passed, since the name they passed may
  // still be taken.
  const QString other = AFileName + QLatin1Char('.') + sxGUIDRoutines::NewGUIDHex();
  sxFileSystemRoutines::RemoveFile(other);
  return other;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxAppUpdateThread

TsxAppUpdateThread::~TsxAppUpdateThread()
{
  // A thread destroyed between the two moves of DoUpdate moves the old executable back.
  if (FSwitchingFile.load())
    RollBack();
}

QString TsxAppUpdateThread::AppFileName() const
{
  std::lock_guard guard(FNamesLock);
  return FAppFileName;
}

void TsxAppUpdateThread::SetAppFileName(const QString& AFileName)
{
  std::lock_guard guard(FNamesLock);
  FAppFileName = AFileName;
}

QString TsxAppUpdateThread::BackupFolder() const
{
  std::lock_guard guard(FNamesLock);
  return FBackupFolder;
}

void TsxAppUpdateThread::SetBackupFolder(const QString& AFolder)
{
  std::lock_guard guard(FNamesLock);
  FBackupFolder = AFolder;
  // An empty folder stays empty; any other folder gets a trailing slash so file names can be
  // appended to it.
  if (!FBackupFolder.isEmpty() && !FBackupFolder.endsWith(QLatin1Char('/')))
    FBackupFolder += QLatin1Char('/');
}

void TsxAppUpdateThread::SetOnTmpFileToRemoveRegistered(TsxFileNameEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnTmpFileToRemoveRegistered = std::move(AHandler);
}

QString TsxAppUpdateThread::ExecutableAddress() const
{
  return TsxWebDownloader::LatestFileAddress(QString::fromLatin1(cExecutableName));
}

QByteArray TsxAppUpdateThread::GetLatestVersion()
{
  QString error;
  QString text;
  // The version is published beside the executable under the same address plus ".version.txt"; the
  // error text is not looked at.
  TsxWebDownloader::DownloadText(ExecutableAddress() + QStringLiteral(".version.txt"), error, text);
  return text.trimmed().toUtf8();
}

bool TsxAppUpdateThread::IsUpdateNeeded(QByteArray& ALatestVersion)
{
  ALatestVersion.clear();
  try {
    TsxWebDownloader::RequireSecureAddress(ExecutableAddress());
    const auto current = TsxFileVersionNumber::CreateFromString(CurrentVersion().trimmed());
    const auto remote = TsxFileVersionNumber::CreateFromString(GetLatestVersion());
    // A published version that cannot be parsed means no update and leaves ALatestVersion empty.
    if (!remote)
      return false;
    ALatestVersion = remote->AsString().toLatin1();
    // A local version that cannot be parsed counts as outdated, so any parsable published version
    // makes an update due.
    return !current || current->Compare(*remote) < 0;
  } catch (const std::exception& e) {
    // Any std::exception from the check is rethrown as EsxException with the "AppVer error: "
    // prefix.
    throw EsxException(QStringLiteral("AppVer error: ") + sxExceptionMessage(e));
  }
}

QString TsxAppUpdateThread::DownloadUpdate()
{
  const QString address = ExecutableAddress();
  TsxWebDownloader::RequireSecureAddress(address);
  const QString folder = BackupFolder();
  sxFileSystemRoutines::ForceDirectories(folder);
  // The download goes into the backup folder as the executable name plus ".update", never straight
  // over the running file.
  const QString target = FreeFileName(folder + QString::fromLatin1(cExecutableName) + cUpdateSuffix, 2);

  QString error;
  bool downloaded = TsxWebDownloader::DownloadToFile(address, target, error);
  // The second download method runs only when the first reports failure.
  if (!downloaded)
    downloaded = TsxWebDownloader::DownloadFile(address, target, error);
  if (!downloaded)
    return QString();
  TsxWebDownloader::VerifyMD5(address, sxHashingRoutines::MD5OfFile(target));
  // A download that reports success but leaves no file still yields an empty name, which DoUpdate
  // treats as no update.
  return sxFileSystemRoutines::FileExists(target) ? target : QString();
}

bool TsxAppUpdateThread::DoUpdate(const QByteArray& ALatestVersion)
{
  const QString update = DownloadUpdate();
  if (update.isEmpty())
    return false;
  // Told to stop while downloading: the running program stays as it is.
  if (Terminated())
    return false;

  const QString appFileName = AppFileName();
  // The new file takes the cExecutableName name in the running file's folder, whatever the running
  // file itself is called.
  const QString target = FolderOf(appFileName) + QString::fromLatin1(cExecutableName);
  QString bakFileName = FreeFileName(appFileName + cBakSuffix, 1);
  const QString bakFinal = BackupFolder() + QFileInfo(appFileName + cBakSuffix).fileName();
  {
    std::lock_guard guard(FNamesLock);
    // Stored under the lock so that RollBack, including the one from the destructor, can find
    // where the old executable went.
    BakFileName = bakFileName;
  }

  // The moves below keep each file's mode bits; across file systems they copy, flush and
  // then remove the source.
  struct stat appInfo
  {};
  // The mode is read before the first move, while the name still points at the running file.
  const bool haveMode = ::stat(QFile::encodeName(appFileName).constData(), &appInfo) == 0;

  // Set before the first move so that RollBack covers the window; when that move fails nothing has
  // moved, and the flag is cleared again.
  FSwitchingFile.store(true);
  if (!sxPlatformFiles::MoveNoReplace(appFileName, bakFileName)) {
    FSwitchingFile.store(false);
    sxNotificator::LogLastOSError();
    return false;
  }

  try {
    // The new executable runs like the old one.
    if (haveMode && ::chmod(QFile::encodeName(update).constData(), appInfo.st_mode & 07777) != 0)
      sxNotificator::LogLastOSError();
    try {
      // A failed flush is logged and the swap goes on.
      sxFileSystemRoutines::FlushFileBuffers(update);
    } catch (const std::exception& e) {
      sxNotificator::LogEvent(sxExceptionClassName(e) + QStringLiteral(" ") + sxExceptionMessage(e));
    }
    if (!sxPlatformFiles::MoveNoReplace(update, target))
      sxNotificator::Error<EsxAppUpdateFailed>(QStringLiteral("Не удалось заменить exe-файл на обновленный."));
    // Cleared only once the new executable is in place, so RollBack no longer applies.
    FSwitchingFile.store(false);
  } catch (const std::exception& e) {
    RollBack();
    throw EsxAppUpdateFailed(QStringLiteral("Не удалось обновить программу!\r\nНовая версия: %1\r\nОшибка: %2")
                               .arg(QString::fromUtf8(ALatestVersion), sxExceptionMessage(e)));
  }

  // The new executable is in place: what follows only tidies up and never undoes the swap.
  // The old one goes to the backup folder; where that fails it stays beside the new one.
  QString oldFile = bakFileName;
  // The final backup name is cleared first; only when both the removal and the move succeed does
  // the old file's reported name change.
  if (sxFileSystemRoutines::RemoveFile(bakFinal) && sxPlatformFiles::MoveNoReplace(bakFileName, bakFinal))
    oldFile = bakFinal;
  else
    sxNotificator::LogEvent(QStringLiteral("Old executable stays at ") + bakFileName);
  // The first lambda checks that a handler is still set, because the updater's teardown clears it.
  Synchronize([this] { return bool(FOnTmpFileToRemoveRegistered); },
              [this, &oldFile] { FOnTmpFileToRemoveRegistered(oldFile); });
  return true;
}

void TsxAppUpdateThread::RollBack()
{
  QString appFileName;
  QString bakFileName;
  {
    std::lock_guard guard(FNamesLock);
    appFileName = FAppFileName;
    bakFileName = BakFileName;
  }
  // With either name empty there is nothing to move back, and only the flag is cleared; a failed
  // move back is logged.
  if (!appFileName.isEmpty() && !bakFileName.isEmpty() && !sxPlatformFiles::MoveNoReplace(bakFileName, appFileName))
    sxNotificator::LogLastOSError();
  FSwitchingFile.store(false);
}

// ---------------------------------------------------------------------------------------
// TsxAppUpdater

TsxAppUpdater::TsxAppUpdater(QObject* AOwner) : TsxCustomUpdater(AOwner)
{
  setObjectName(QStringLiteral("AppUpdater"));
  // Three days is the interval until StartUpdate takes the one from the settings.
  SetOneUpdatePerDays(3);
}

TsxAppUpdater::~TsxAppUpdater()
{
  teardown();
}

void TsxAppUpdater::teardown()
{
  // waits for a running handler: it points at this updater
  if (std::shared_ptr<TsxCustomUpdateThread> thread = Thread())
    if (auto* app = dynamic_cast<TsxAppUpdateThread*>(thread.get()))
      app->SetOnTmpFileToRemoveRegistered(nullptr);
  TsxCustomUpdater::teardown();
}

void TsxAppUpdater::init()
{
  {
    std::lock_guard guard(FAppDataLock);
    // The running application's path is filled in only when no path was set and a QCoreApplication
    // exists.
    if (FAppFileName.isEmpty() && QCoreApplication::instance())
      FAppFileName = QCoreApplication::applicationFilePath();
  }
  TsxCustomUpdater::init();
}

QString TsxAppUpdater::AppFileName() const
{
  std::lock_guard guard(FAppDataLock);
  return FAppFileName;
}

void TsxAppUpdater::SetAppFileName(const QString& AFileName)
{
  std::lock_guard guard(FAppDataLock);
  FAppFileName = AFileName;
}

void TsxAppUpdater::SetLastUpdate(const QDateTime& ADate)
{
  std::lock_guard guard(FAppDataLock);
  FAppLastUpdate = ADate;
}

void TsxAppUpdater::SetOnTmpFileToRemoveRegistered(TsxFileNameEvent AHandler)
{
  std::lock_guard guard(FAppDataLock);
  FOnTmpFileToRemoveRegistered = std::move(AHandler);
}

void TsxAppUpdater::StartUpdate(bool AForceUpdate)
{
  // The settings' interval and last date are applied only when no update session is active.
  if (FSettings && !UpdateSessionActive()) {
    SetOneUpdatePerDays(FSettings->AppUpdateDays());
    SetLastUpdate(FSettings->LatestUpdateDate());
  }
  TsxCustomUpdater::StartUpdate(AForceUpdate);
}

void TsxAppUpdater::MarkUpdated()
{
  TsxCustomUpdater::MarkUpdated();
  // The date is read back after the base call, so the copy kept here and the one sent to the
  // settings equal what the base stored.
  const QDateTime now = StoredLastUpdate();
  SetLastUpdate(now);
  if (!FSettings)
    return;
  // This runs on the worker; the settings belong to the main thread.
  QMetaObject::invokeMethod(
    this,
    [this, now] {
      // The settings pointer is checked again when the queued call runs on the main thread.
      if (FSettings)
        FSettings->SetLatestUpdateDate(now);
    },
    Qt::QueuedConnection);
}

QDateTime TsxAppUpdater::GetLastUpdate() const
{
  QDateTime last;
  {
    std::lock_guard guard(FAppDataLock);
    last = FAppLastUpdate;
  }
  // never updated: a check is due
  return last.isValid() ? last : TsxCustomUpdater::GetLastUpdate();
}

QByteArray TsxAppUpdater::GetCurrentVersion() const
{
  return sxAppSingleInstance::GetAppVersion().toLatin1();
}

void TsxAppUpdater::StartThread()
{
  TsxCustomUpdater::StartThread();
  // A new thread object on each start, carrying the path as it stands at this moment.
  auto thread = TsxCustomThreadedClass::Create<TsxAppUpdateThread>();
  thread->SetAppFileName(AppFileName());
  thread->SetBackupFolder(sxFolders::BackupFolder());
  thread->SetOnCheckForInternetStarted([this](TsxThreadedClass*) { HandleCheckForInternetStarted(); });
  thread->SetOnTmpFileToRemoveRegistered(
    [this](const QString& AFileName) { HandleTmpFileToRemoveRegistered(AFileName); });
  RunThread(thread);
}

void TsxAppUpdater::HandleTmpFileToRemoveRegistered(const QString& AFileName)
{
  if (FSettings)
    FSettings->SetFileToRemove(AFileName);
  TsxFileNameEvent handler;
  {
    std::lock_guard guard(FAppDataLock);
    // The handler is copied under the lock and called after it is released, so the lock is not
    // held while the handler runs.
    handler = FOnTmpFileToRemoveRegistered;
  }
  if (handler)
    handler(this, AFileName);
}
