#include "app/sxBackupService.h"

#include "app/sxBackupStorageOrganizer.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxMessageBox.h"
#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString cFileOperationError = QStringLiteral("Ошибка при выполнении операции с файлом\r\n%1\r\nОшибка: %2");
const QString cFolderOperationError = QStringLiteral("Ошибка при выполнении операции с папкой\r\n%1\r\nОшибка: %2");

// Raises the exception being handled again with a message made from its own.
template <typename TMessage>
[[noreturn]] void reRaiseCurrent(TMessage AMessage)
{
  try {
    throw;
  } catch (const EsxException& e) {
    sxNotificator::ReRaise(e, AMessage(e.Message()));
  } catch (const std::exception& e) {
    sxNotificator::Error(AMessage(sxExceptionMessage(e)));
  }
}

// Copies a file, replacing the target; raises EOSError when that fails.
void copyFile(const QString& ASource, const QString& ATarget)
{
  if (!sxFileSystemRoutines::CopyFileEx(ASource, ATarget))
    throw EOSError(QStringLiteral("Не удалось заменить файл \"%1\"").arg(ATarget));
}

// "dd.mm.yyyy hh:nn:ss", the time shown also at midnight.
QString listedDateTime(TDateTime AValue)
{
  const double days = std::floor(AValue);
  const QDateTime moment = QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0))
                             .addMSecs(std::llround((AValue - days) * 86400000.0));
  return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool lessIgnoringCase(const QString& A, const QString& B)
{
  return A.compare(B, Qt::CaseInsensitive) < 0;
}

// Ends the restore stage whatever happens; a failing handler is logged, never thrown.
class TsxRestoreStage
{
public:
  TsxRestoreStage(const TsxRestoreEvent& AEvent, QObject* ASender) : FEvent(AEvent), FSender(ASender)
  {
    if (FEvent)
      FEvent(FSender, true);
  }
  ~TsxRestoreStage()
  {
    try {
      if (FEvent)
        FEvent(FSender, false);
    } catch (const std::exception& e) {
      sxNotificator::LogException(e, QStringLiteral("Restore end error: "));
    } catch (...) {
    }
  }
  TsxRestoreStage(const TsxRestoreStage&) = delete;
  TsxRestoreStage& operator=(const TsxRestoreStage&) = delete;

private:
  const TsxRestoreEvent& FEvent;
  QObject* FSender;
};

// "folder/name.idt" gives "folder/name.~tlrakeep": the data file kept during a restore.
QString keptFileName(const QString& ATarget)
{
  const QString temp = TsxSafeFileSaver::TempFileName(ATarget);
  return temp.left(temp.size() - TsxSafeFileSaver::TempExtension.size()) + QStringLiteral(".~tlrakeep");
}

// The data file as it was before a restore, kept in a copy beside it until the restored file
// has loaded: a backup that reads but does not load gives way to it again. The copy goes when
// this ends, unless putting it back failed (then it is the only whole copy of the data).
class TsxKeptDataFile
{
public:
  explicit TsxKeptDataFile(const QString& ATarget)
    : FTarget(ATarget),
      FCopy(keptFileName(ATarget)),
      FExisted(QFileInfo::exists(ATarget))
  {
    if (!FExisted)
      return;
    try {
      TsxSafeFileSaver::SaveCopyOf(FCopy, FTarget);
    } catch (...) {
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(FTarget, AMsg); });
    }
  }
  ~TsxKeptDataFile()
  {
    if (!FExisted || FHeld)
      return;
    if (!sxPlatformFiles::RemoveFile(FCopy) && QFileInfo::exists(FCopy))
      sxNotificator::LogEvent(QStringLiteral("Removing backup-restore tmp file error: ") + FCopy);
  }
  TsxKeptDataFile(const TsxKeptDataFile&) = delete;
  TsxKeptDataFile& operator=(const TsxKeptDataFile&) = delete;

  // The target becomes again what it was: the kept bytes, or no file when there was none.
  void PutBack()
  {
    try {
      if (FExisted)
        TsxSafeFileSaver::SaveCopyOf(FTarget, FCopy);
      else if (!sxFileSystemRoutines::RemoveFile(FTarget))
        throw EOSError(QStringLiteral("Не удалось удалить файл \"%1\"").arg(FTarget));
    } catch (...) {
      FHeld = FExisted;
      if (FHeld)
        sxNotificator::LogEvent(QStringLiteral("RESTORE put-back failed, the data file kept as ") + FCopy);
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(FTarget, AMsg); });
    }
  }

private:
  const QString FTarget;
  const QString FCopy;
  const bool FExisted;
  bool FHeld = false;
};

// Holds the log's write lock.
class TsxLogFileLock
{
public:
  TsxLogFileLock() : FLogger(TsxErrorLogger::Instance()) { FLogger.LockData(); }
  ~TsxLogFileLock() { FLogger.UnLockData(); }
  TsxLogFileLock(const TsxLogFileLock&) = delete;
  TsxLogFileLock& operator=(const TsxLogFileLock&) = delete;

private:
  TsxErrorLogger& FLogger;
};

} // namespace

// TsxCustomBackupService

TsxCustomBackupService::TsxCustomBackupService(QObject* AParent)
  : QObject(AParent),
    FBackupRootFolder(sxFolders::BackupFolder()),
    FCorruptFileFolder(sxFolders::UserFilesFolder())
{}

TsxCustomBackupService::~TsxCustomBackupService() = default;

void TsxCustomBackupService::SetBackupRootFolder(const QString& AValue)
{
  if (AValue != FBackupRootFolder)
    FBackupRootFolder = AValue;
}

namespace {

bool containsFile(const QStringList& AFiles, const QString& AFileName)
{
  return std::binary_search(AFiles.cbegin(), AFiles.cend(), AFileName, lessIgnoringCase);
}

void addFile(QStringList& AFiles, const QString& AFileName)
{
  const auto at = std::lower_bound(AFiles.begin(), AFiles.end(), AFileName, lessIgnoringCase);
  if (at == AFiles.end() || at->compare(AFileName, Qt::CaseInsensitive) != 0)
    AFiles.insert(at, AFileName);
}

} // namespace

void TsxCustomBackupService::NewBackupFolder(const QString& AComment)
{
  QString name = FBackupFolderNamer.BackupDateToNowBackupFolder();
  if (!AComment.isEmpty()) {
    // A comment names one folder: a path separator in it would make a folder inside a folder.
    QString comment = AComment;
    comment.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    name += QStringLiteral(" - ") + comment;
  }
  const QString folder = sxFileSystemRoutines::ConcatPath(FBackupRootFolder, name) + QLatin1Char('/');
  try {
    sxFileSystemRoutines::ForceDirectories(folder);
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFolderOperationError.arg(folder, AMsg); });
  }
  FBackupFolder = folder;
  FFilesInBackupFolder.clear();
}

QString TsxCustomBackupService::CurrentBackupFolder()
{
  if (FBackupFolder.isEmpty())
    NewBackupFolder(QString());
  return FBackupFolder;
}

QString TsxCustomBackupService::InitBackup()
{
  try {
    NewBackupFolder(QString());
  } catch (...) {
    reRaiseCurrent(
      [](const QString& AMsg) { return QStringLiteral("Ошибка при инициализации менеджера бэкапов: ") + AMsg; });
  }
  try {
    TsxBackupStorageOrganizer().OrganizeTemporalStorage(*this);
  } catch (...) {
    reRaiseCurrent(
      [](const QString& AMsg) { return QStringLiteral("Ошибка при реорганизации хранилища бэкапов: ") + AMsg; });
  }
  try {
    TrimLogFile();
  } catch (...) {
    reRaiseCurrent([](const QString& AMsg) { return QStringLiteral("Ошибка при урезании файла лога: ") + AMsg; });
  }
  return FBackupFolder;
}

void TsxCustomBackupService::BackupAllFiles()
{
  InitBackup();
  // Cutting the log copies it into the new folder first; copying the cut log over that copy
  // would lose everything that was cut away.
  const QStringList files = FBackedupFiles;
  for (auto it = files.crbegin(); it != files.crend(); ++it)
    if (!containsFile(FFilesInBackupFolder, *it))
      BackupOneFile(*it, true);
}

void TsxCustomBackupService::BackupOneFile(const QString& AFileName, bool AForce)
{
  if (!AForce && containsFile(FBackedupFiles, AFileName))
    return;
  sxNotificator::LogEvent(QStringLiteral("Backup"));
  const QString folder = CurrentBackupFolder();
  try {
    sxFileSystemRoutines::ForceDirectories(folder);
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFolderOperationError.arg(folder, AMsg); });
  }
  try {
    copyFile(AFileName, sxFileSystemRoutines::ConcatPath(folder, QFileInfo(AFileName).fileName()));
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(AFileName, AMsg); });
  }
  addFile(FBackedupFiles, AFileName);
  addFile(FFilesInBackupFolder, AFileName);
}

void TsxCustomBackupService::RemoveEmptyBackupFolder() const
{
  // rmdir removes only an empty folder; anything else stays as it is.
  if (!FBackupFolder.isEmpty())
    sxPlatformFiles::RemoveEmptyFolder(FBackupFolder);
}

void TsxCustomBackupService::NewBackupForFileEx(const QString& AFileName, const QString& AComment)
{
  NewBackupFolder(AComment);
  try {
    BackupOneFile(AFileName, true);
  } catch (...) {
    RemoveEmptyBackupFolder();
    throw;
  }
}

void TsxCustomBackupService::NewBackupWrittenBy(const QString& AFileName, const QString& AComment,
                                                const TsxFileWriter& AWrite)
{
  NewBackupFolder(AComment);
  sxNotificator::LogEvent(QStringLiteral("Backup"));
  try {
    AWrite(sxFileSystemRoutines::ConcatPath(FBackupFolder, QFileInfo(AFileName).fileName()));
  } catch (...) {
    RemoveEmptyBackupFolder();
    reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(AFileName, AMsg); });
  }
  addFile(FBackedupFiles, AFileName);
  addFile(FFilesInBackupFolder, AFileName);
}

void TsxCustomBackupService::TrimLogFile()
{
  const QString logFile = TsxErrorLogger::LogFileName();
  try {
    // No line may be appended between reading the tail and replacing the file.
    const TsxLogFileLock lock;
    if (!sxFileSystemRoutines::FileExists(logFile) || QFileInfo(logFile).size() <= MaxLogSize)
      return;
    // Always a copy of its own, also when the log was backed up earlier in this run:
    // otherwise the part cut away would be lost.
    BackupOneFile(logFile, true);
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(log.size() - LogTailSize))
      throw EOSError(log.errorString());
    const QByteArray tail = log.read(LogTailSize);
    if (tail.size() != LogTailSize)
      throw EOSError(log.errorString());
    log.close();
    TsxSafeFileSaver::Save(logFile, tail);
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, cFileOperationError.arg(logFile, QString()));
  }
}

bool TsxCustomBackupService::IsSetAsideAlready(const QString& AFileName, const QString& AMarkedPrefix,
                                               const QString& ASuffix) const
{
  const qint64 size = QFileInfo(AFileName).size();
  for (const TsxBackupOrganizeInfo& info :
       TsxBackupStorageOrganizer::ListBackupFolders(FBackupRootFolder, FBackupFolderNamer)) {
    const QDir folder(sxFileSystemRoutines::ConcatPath(FBackupRootFolder, info.Folder));
    for (const QFileInfo& copy : folder.entryInfoList({AMarkedPrefix + QStringLiteral("*") + ASuffix}, QDir::Files))
      if (copy.size() == size && TsxBackupStorageOrganizer::SameContent(AFileName, copy.filePath()))
        return true;
  }
  return false;
}

void TsxCustomBackupService::LogCorruptFile(const QString& AFileName, TsxFileCorruptReason AReason)
{
  try {
    const QFileInfo info(AFileName);
    const QString prefix =
      info.completeBaseName() + QLatin1Char('.') + TsxBackupFolderNamer::CorruptPostfix(AReason) + QLatin1Char('.');
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // A file that stays damaged is met at every start: one copy of it is enough.
    if (IsSetAsideAlready(AFileName, prefix, suffix))
      return;
    const QString name = prefix + FBackupFolderNamer.CorruptDateToBackupFolder(TsxDateRoutines::Today()) + suffix;
    const QString folder = CurrentBackupFolder();
    sxFileSystemRoutines::ForceDirectories(folder);
    copyFile(AFileName, sxFileSystemRoutines::ConcatPath(folder, name));
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(AFileName, AMsg); });
  }
}

void TsxCustomBackupService::ListRestorableBackups(QStringList& AList) const
{
  AList.clear();
  for (const TsxBackupOrganizeInfo& info :
       TsxBackupStorageOrganizer::ListBackupFolders(FBackupRootFolder, FBackupFolderNamer))
    AList.append(listedDateTime(info.Date) + QLatin1Char('=') + info.Folder);
}

bool TsxCustomBackupService::Restore(const QString& ABackupFolder, const QString& ABackupFileName,
                                     const QString& ADstFolder)
{
  const TsxRestoreStage stage(FOnRestore, this);
  sxNotificator::LogEvent(QStringLiteral("RESTORE ") + ABackupFolder);

  const QString target = sxFileSystemRoutines::ConcatPath(ADstFolder, ABackupFileName);
  const QString source = BackupFilePath(ABackupFolder, ABackupFileName);
  // The backup is copied beside the data file and renamed over it in one step: whenever the
  // program stops, the data file is the old one or the restored one, never missing or half
  // written.
  try {
    TsxSafeFileSaver::SaveCopyOf(target, source);
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(source, AMsg); });
  }
  sxNotificator::LogEvent(QStringLiteral("RESTORE success"));
  return true;
}

bool TsxCustomBackupService::PutBackInterruptedRestore(const QString& ADataFile)
{
  const QString kept = keptFileName(ADataFile);
  if (!QFileInfo::exists(kept))
    return false;
  // The restored copy beside it was never judged: the data that were there come first.
  try {
    TsxSafeFileSaver::SaveCopyOf(ADataFile, kept);
  } catch (...) {
    reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(ADataFile, AMsg); });
  }
  sxNotificator::LogEvent(QStringLiteral("RESTORE interrupted, the data file put back from ") + kept);
  if (!sxPlatformFiles::RemoveFile(kept) && QFileInfo::exists(kept))
    sxNotificator::LogEvent(QStringLiteral("Removing backup-restore tmp file error: ") + kept);
  return true;
}

QString TsxCustomBackupService::BackupFilePath(const QString& ABackupFolder, const QString& ABackupFileName) const
{
  return sxFileSystemRoutines::ConcatPath(FBackupRootFolder, ABackupFolder, ABackupFileName);
}

bool TsxCustomBackupService::RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName,
                                              const QString& ADstFolder, const TsxBeforeReplace& ABeforeReplace,
                                              const std::function<bool()>& /*ALoaded*/)
{
  return !RefusedBeforeReplace(ABackupFolder, ABackupFileName, ABeforeReplace) &&
         TsxCustomBackupService::Restore(ABackupFolder, ABackupFileName, ADstFolder);
}

bool TsxCustomBackupService::RefusedBeforeReplace(const QString& ABackupFolder, const QString& ABackupFileName,
                                                  const TsxBeforeReplace& ABeforeReplace) const
{
  if (!ABeforeReplace || ABeforeReplace(BackupFilePath(ABackupFolder, ABackupFileName)))
    return false;
  sxNotificator::LogEvent(QStringLiteral("RESTORE refused ") + ABackupFolder);
  return true;
}

// TsxBackupService

TsxBackupService::TsxBackupService(QObject* AParent)
  : TsxCustomBackupService(AParent),
    FBackupTimer(std::make_unique<QTimer>())
{
  FBackupTimer->setInterval(BackupInterval);
  QObject::connect(FBackupTimer.get(), &QTimer::timeout, this, [this] { BackupTimerTick(); });
  FBackupTimer->start();
}

TsxBackupService::~TsxBackupService()
{
  FBackupTimer->stop();
}

void TsxBackupService::BackupTimerTick()
{
  // No exception crosses the event loop: a failed hourly backup is reported like any other.
  try {
    BackupAllFiles();
  } catch (const std::exception& e) {
    sxMessageBox::Show(sxExceptionMessage(e), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
  }
}

bool TsxBackupService::Restore(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder)
{
  return ConfirmRestore(ABackupFolder) &&
         RestoreConfirmed(ABackupFolder, ABackupFileName, ADstFolder, nullptr, nullptr);
}

bool TsxBackupService::ConfirmRestore(const QString& ABackupFolder)
{
  bool allow = true;
  if (const TsxBackupRestoreConfirmEvent confirm = GetOnBackupRestoreConfirm())
    confirm(this, ABackupFolder, allow);
  return allow;
}

bool TsxBackupService::RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName,
                                        const QString& ADstFolder, const TsxBeforeReplace& ABeforeReplace,
                                        const std::function<bool()>& ALoaded)
{
  // A backup refused before it replaces anything (its file does not load, say) leaves the data
  // file as it is; the user is told the restore failed.
  if (RefusedBeforeReplace(ABackupFolder, ABackupFileName, ABeforeReplace)) {
    if (const TsxBackupFolderEvent failedEvent = GetOnBackupRestoreFailed())
      failedEvent(this, ABackupFolder);
    return false;
  }
  // Only a restore whose load is checked can give way: the file in place is kept until then.
  std::optional<TsxKeptDataFile> kept;
  if (ALoaded)
    kept.emplace(sxFileSystemRoutines::ConcatPath(ADstFolder, ABackupFileName));
  if (!TsxCustomBackupService::Restore(ABackupFolder, ABackupFileName, ADstFolder))
    return false;
  // The restored file is read as the restore ends: a copy that does not load is no success,
  // whatever the copying did. The data file that was there goes back in its place, in a stage
  // of its own, so that the program takes it up again as it took up the restored one.
  if (ALoaded && !ALoaded()) {
    sxNotificator::LogEvent(QStringLiteral("RESTORE not loaded"));
    {
      const TsxRestoreStage stage(RestoreStageEvent(), this);
      kept->PutBack();
      sxNotificator::LogEvent(QStringLiteral("RESTORE undone"));
    }
    if (const TsxBackupFolderEvent failedEvent = GetOnBackupRestoreFailed())
      failedEvent(this, ABackupFolder);
    return false;
  }
  if (const TsxBackupFolderEvent restoredEvent = GetOnBackupRestored())
    restoredEvent(this, ABackupFolder);
  return true;
}
