#include "app/sxBackupService.h"

#include "app/sxBackupStorageOrganizer.h"
#include "app/sxCopyTrial.h"
#include "app/sxRestoreRefusal.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxClock.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxMessageBox.h"
#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>
#include <QCryptographicHash>
#include <QStorageInfo>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// Ends the restore stage whatever happens; a failing handler is logged, never thrown. The end
// tells whether the data file was replaced (AReplaced, asked as the stage ends; none: it was).
class TsxRestoreStage
{
public:
  TsxRestoreStage(const TsxRestoreEvent& AEvent, QObject* ASender, std::function<bool()> AReplaced = {})
    : FEvent(AEvent),
      FSender(ASender),
      FReplaced(std::move(AReplaced))
  {
    if (!FEvent)
      return;
    // A start that raises part way has still begun what the end undoes (the pages held, the
    // wait cursor): the end follows it.
    try {
      FEvent(FSender, true, false);
    } catch (...) {
      End();
      throw;
    }
  }
  ~TsxRestoreStage() { End(); }
  TsxRestoreStage(const TsxRestoreStage&) = delete;
  TsxRestoreStage& operator=(const TsxRestoreStage&) = delete;

private:
  void End() const
  {
    try {
      if (FEvent)
        FEvent(FSender, false, !FReplaced || FReplaced());
    } catch (const std::exception& e) {
      sxNotificator::LogException(e, QStringLiteral("Restore end error: "));
    } catch (...) {
    }
  }

  const TsxRestoreEvent& FEvent;
  QObject* FSender;
  const std::function<bool()> FReplaced;
};

// "folder/name.idt" and AExtension ".~x" give "folder/name.~x", a file the restore keeps
// beside the data file.
QString besideTarget(const QString& ATarget, QLatin1StringView AExtension)
{
  const QString temp = TsxSafeFileSaver::TempFileName(ATarget);
  return temp.left(temp.size() - TsxSafeFileSaver::TempExtension.size()) + AExtension;
}

// "folder/name.~tlrakeep": the data file kept during a restore.
QString keptFileName(const QString& ATarget)
{
  return besideTarget(ATarget, QLatin1StringView(".~tlrakeep"));
}

// "folder/name.~tlraproof": what the restored copy was (its size and hash), written beside the
// kept data file. A kept file is put back only over that very copy.
QString proofFileName(const QString& ATarget)
{
  return besideTarget(ATarget, QLatin1StringView(".~tlraproof"));
}

// Whatever stands at a name the restore writes beside the data file (its kept copy, the proof,
// the temporary file of each write) and is no plain file: a folder, a link, a pipe. No write
// of the restore could ever go there.
bool isNoFile(const QString& APath)
{
  struct stat entry
  {};
  return ::lstat(QFile::encodeName(APath).constData(), &entry) == 0 && !S_ISREG(entry.st_mode);
}

// Clears the names the restore writes beside ATarget of what is no file: what holds nothing (an
// empty folder, a link, a pipe) goes; a folder with contents is renamed beside, kept for the
// user. Raises EOSError naming the place and the reason when that cannot be done.
void clearRestoreNames(const QString& ATarget)
{
  for (const QString& name : {keptFileName(ATarget), proofFileName(ATarget), TsxSafeFileSaver::TempFileName(ATarget)}) {
    if (!isNoFile(name))
      continue;
    const QByteArray path = QFile::encodeName(name);
    struct stat entry
    {};
    ::lstat(path.constData(), &entry);
    errno = 0;
    if (S_ISDIR(entry.st_mode) ? ::rmdir(path.constData()) == 0 : ::unlink(path.constData()) == 0) {
      sxNotificator::LogEvent(QStringLiteral("RESTORE name cleared of what was no file: ") + name);
      continue;
    }
    int code = errno;
    if (S_ISDIR(entry.st_mode) && (code == ENOTEMPTY || code == EEXIST)) {
      const QString aside =
        name + QStringLiteral(" (убрано %1)").arg(sxClock::Now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
      errno = 0;
      if (!QFileInfo::exists(aside) && ::rename(path.constData(), QFile::encodeName(aside).constData()) == 0) {
        sxNotificator::LogEvent(QStringLiteral("RESTORE name cleared, the folder there set aside as ") + aside);
        continue;
      }
      code = errno != 0 ? errno : EEXIST;
    }
    throw EOSError(QStringLiteral("на месте служебного файла восстановления «%1» находится не файл, а %2, и убрать "
                                  "это не удалось (%3): уберите это вручную")
                     .arg(name,
                          S_ISDIR(entry.st_mode) ? QStringLiteral("папка") : QStringLiteral("ссылка или другой объект"),
                          sxErrorTexts::SystemErrorText(code)));
  }
}

// A file's size and SHA-256 as one line; empty when it cannot be read.
QByteArray fileProof(const QString& AFile)
{
  QFile file(AFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file))
    return {};
  return QByteArray::number(file.size()) + ' ' + hash.result().toHex() + '\n';
}

// The proof beside a kept data file: the restored copy's size and hash, then the backup it came
// from.
QByteArray restoreProof(const QString& ARestoredCopy)
{
  const QByteArray proof = fileProof(ARestoredCopy);
  return proof.isEmpty() ? proof : proof + QFile::encodeName(ARestoredCopy) + '\n';
}

// The file is still the restored copy the proof beside it was written for.
bool provenRestoredCopy(const QString& ADataFile)
{
  QFile proof(proofFileName(ADataFile));
  if (!proof.open(QIODevice::ReadOnly))
    return false;
  const QByteArray recorded = proof.readLine(256);
  return !recorded.isEmpty() && recorded == fileProof(ADataFile);
}

// The backup the proof beside the data file names, when it still holds the copy the proof
// records: asked of a data file proven to be that copy, whose bytes are not read again.
bool restoredCopyStillInItsBackup(const QString& ADataFile)
{
  QFile proof(proofFileName(ADataFile));
  if (!proof.open(QIODevice::ReadOnly))
    return false;
  const QByteArray recorded = proof.readLine(256);
  const QString source = QFile::decodeName(proof.readLine(4096).trimmed());
  return !recorded.isEmpty() && !source.isEmpty() && fileProof(source) == recorded;
}

bool removeFile(const QString& AFile)
{
  if (sxPlatformFiles::RemoveFile(AFile) || !QFileInfo::exists(AFile))
    return true;
  sxNotificator::LogEvent(QStringLiteral("Removing backup-restore tmp file error: ") + AFile);
  return false;
}

// The reason of a failed write as the system gave it: the last line of the saver's message.
QString systemReason(const std::exception& AError)
{
  const QString message = sxExceptionMessage(AError);
  return message.mid(message.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
}

// The data file as it was before a restore, kept in a copy beside it until the restored file
// has loaded: a backup that reads but does not load gives way to it again. Beside it, the proof
// of the copy that replaces the data file: a start after a stop puts the kept file back only
// while the data file is still that copy (a restore cut short), never over anything saved
// since. Unless put back, the kept file goes before the restore is called a success.
class TsxKeptDataFile
{
public:
  TsxKeptDataFile(const QString& ATarget, const QString& ARestoredCopy, const QString& ABackupFolder)
    : FTarget(ATarget),
      FRestoredCopy(ARestoredCopy),
      FCopy(keptFileName(ATarget)),
      FProof(proofFileName(ATarget)),
      FExisted(QFileInfo::exists(ATarget))
  {
    if (!FExisted)
      return;
    const auto refuse = [&](const QString& AReason, const std::exception* ACause = nullptr) {
      removeFile(FProof);
      removeFile(FCopy);
      TsxCustomBackupService::RefuseRestore(ABackupFolder, AReason, ACause);
    };
    // The data file, its copy and the restored copy meet in the data folder at once.
    const QStorageInfo disk(QFileInfo(FTarget).absolutePath());
    const qint64 needed = QFileInfo(FTarget).size() + QFileInfo(ARestoredCopy).size();
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed)
      refuse(QStringLiteral("в папке данных недостаточно места на диске (нужно %1 КБ, свободно %2 КБ)")
               .arg((needed + 1023) / 1024)
               .arg(disk.bytesAvailable() / 1024));
    const QByteArray proof = restoreProof(ARestoredCopy);
    if (proof.isEmpty())
      refuse(QStringLiteral("файл резервной копии не читается"));
    try {
      TsxSafeFileSaver::SaveCopyOf(FCopy, FTarget);
      TsxSafeFileSaver::Save(FProof, proof);
    } catch (const std::exception& E) {
      refuse(QStringLiteral("не удалось сохранить копию текущих данных в папке данных"), &E);
    }
  }
  TsxKeptDataFile(const TsxKeptDataFile&) = delete;
  TsxKeptDataFile& operator=(const TsxKeptDataFile&) = delete;

  // There was a data file to keep.
  bool Existed() const { return FExisted; }

  // The restored copy has replaced the data file (or taken the place of none).
  bool RestoredCopyInPlace() const
  {
    return FExisted ? provenRestoredCopy(FTarget) : TsxBackupStorageOrganizer::SameContent(FTarget, FRestoredCopy);
  }

  // The restored copy stays: the kept file goes, then its proof, so that no stop from here on
  // brings the old data back (a proof alone proves nothing). False when neither could go (the
  // next start would put the kept file back).
  bool LetGo() const
  {
    if (!FExisted)
      return true;
    const bool copyGone = removeFile(FCopy);
    const bool proofGone = removeFile(FProof);
    return copyGone || proofGone;
  }

  // The target becomes again what it was: the kept bytes, or no file when there was none.
  void PutBack() const
  {
    try {
      if (FExisted)
        TsxSafeFileSaver::SaveCopyOf(FTarget, FCopy);
      else if (!sxFileSystemRoutines::RemoveFile(FTarget))
        throw EOSError(QStringLiteral("Не удалось удалить файл \"%1\"").arg(FTarget));
    } catch (...) {
      if (FExisted)
        sxNotificator::LogEvent(QStringLiteral("RESTORE put-back failed, the data file kept as ") + FCopy);
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(FTarget, AMsg); });
    }
    LetGo();
  }

private:
  const QString FTarget;
  const QString FRestoredCopy;
  const QString FCopy;
  const QString FProof;
  const bool FExisted;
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

void TsxCustomBackupService::RefuseRestore(const QString& ABackupFolder, const QString& AReason,
                                           const std::exception* ACause)
{
  const QString reason = ACause ? QStringLiteral("%1 (%2)").arg(AReason, systemReason(*ACause)) : AReason;
  sxNotificator::Error<EsxFileOperationError>(
    QStringLiteral("Резервная копия «%1» не восстановлена: %2.\r\n\r\nДанные остались прежними.")
      .arg(ABackupFolder, reason));
}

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
    ThinBackups();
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

void TsxCustomBackupService::ThinBackups()
{
  TsxBackupStorageOrganizer().OrganizeTemporalStorage(*this);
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
  WriteNewBackup(AFileName, AComment, AWrite);
  addFile(FBackedupFiles, AFileName);
  addFile(FFilesInBackupFolder, AFileName);
}

void TsxCustomBackupService::WriteNewBackup(const QString& AFileName, const QString& AComment,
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
      throw EOSError(sxErrorTexts::FileErrorText(log, errno));
    const QByteArray tail = log.read(LogTailSize);
    if (tail.size() != LogTailSize)
      throw EOSError(sxErrorTexts::FileErrorText(log, errno));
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
  ReplaceDataFile(ABackupFolder, ABackupFileName, ADstFolder, nullptr);
  return true;
}

void TsxCustomBackupService::ReplaceDataFile(const QString& ABackupFolder, const QString& ABackupFileName,
                                             const QString& ADstFolder, const TsxTakeBack& ATakeBack)
{
  sxNotificator::LogEvent(QStringLiteral("RESTORE ") + ABackupFolder);

  const QString target = sxFileSystemRoutines::ConcatPath(ADstFolder, ABackupFileName);
  const QString source = BackupFilePath(ABackupFolder, ABackupFileName);
  try {
    clearRestoreNames(target);
  } catch (const std::exception& E) {
    RefuseRestore(ABackupFolder, sxExceptionMessage(E));
  }
  // The backup is copied beside the data file and renamed over it in one step: whenever the
  // program stops, the data file is the old one or the restored one, never missing or half
  // written. The restore's stage (where the program lets the data file go and takes it up
  // again) begins only once the whole copy is on disk: a copy that cannot be made (no room, a
  // read-only disk, an unreadable backup) changes nothing, not even what the program shows.
  // Whether the copy is in the data file's place is decided here alone, and the stage's end
  // follows it: a data file not replaced in the end is not taken up again, so the program
  // keeps showing what it showed, the work not yet saved included.
  bool inPlace = false;
  const auto copyInPlace = [&] { return TsxBackupStorageOrganizer::SameContent(target, source); };
  std::optional<TsxRestoreStage> stage;
  bool copied = false;
  try {
    const bool confirmed = TsxSafeFileSaver::SaveCopyOf(target, source, [&] {
      copied = true;
      stage.emplace(FOnRestore, this, [&inPlace] { return inPlace; });
    });
    // In place, but its folder not confirmed on the disk: a caller that kept the data file
    // takes the copy back rather than rely on it (the note of the write is its own then).
    if (!confirmed && ATakeBack) {
      TsxSafeFileSaver::TakeUnconfirmedNote();
      throw EOSError(QStringLiteral("система не подтвердила запись папки данных на диск"));
    }
    inPlace = true;
  } catch (const std::exception& E) {
    if (!copied)
      RefuseRestore(ABackupFolder, QStringLiteral("её файл не удалось скопировать в папку данных"), &E);
    // The whole copy was on disk but did not take the data file's place (the program could
    // not let the data file go, or the rename failed): the data file is the one it was.
    inPlace = copyInPlace();
    if (!inPlace)
      RefuseRestore(ABackupFolder, QStringLiteral("её копию не удалось поставить на место файла данных"), &E);
    // The copy took it, but its folder could not be flushed (the replacement may not even be
    // on the disk): the caller that kept the data file takes the copy back within this stage.
    if (!ATakeBack)
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(source, AMsg); });
    ATakeBack(E);
    // The old data written back are what the refusal tells of.
    TsxSafeFileSaver::TakeUnconfirmedNote();
    inPlace = copyInPlace();
    if (inPlace)
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(source, AMsg); });
    RefuseRestore(ABackupFolder,
                  QStringLiteral("восстановление отменено, так как её копию в папке данных не удалось надёжно записать "
                                 "на диск"),
                  &E);
  }
  sxNotificator::LogEvent(QStringLiteral("RESTORE success"));
}

bool TsxCustomBackupService::PutBackInterruptedRestore(const QString& ADataFile)
{
  // No trial runs yet: what is left of one was cut short.
  sxCopyTrial::RemoveLeftoverHomes(QFileInfo(ADataFile).absolutePath());
  // A folder (or a link) at a name the restore writes would block every restore for good.
  try {
    clearRestoreNames(ADataFile);
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Восстановление резервных копий невозможно: %1.").arg(sxExceptionMessage(E)));
  }
  const QString kept = keptFileName(ADataFile);
  const QString proof = proofFileName(ADataFile);
  if (!QFileInfo::exists(kept)) {
    removeFile(proof);
    return false;
  }
  // What a restore left is kept in folders of its own: they never become the run's backup
  // folder, where the data as opened would be copied over the copy kept here.
  const QScopedValueRollback<QString> runFolder(FBackupFolder);
  const QScopedValueRollback<QStringList> runFolderFiles(FFilesInBackupFolder);
  if (!provenRestoredCopy(ADataFile)) {
    // Not the leftover of a restore cut short: the data file was saved since, or the kept
    // file is not of the copy in place. Nothing is put back.
    try {
      SetAsideLeftoverOfRestore(ADataFile);
    } catch (const std::exception& E) {
      sxNotificator::Error<EsxFileOperationError>(
        QStringLiteral("Рядом с файлом данных найдена копия прежних данных, оставленная прерванным восстановлением "
                       "резервной копии. Файл данных не изменён: копия не возвращалась на его место. Сохранить её в "
                       "папку резервных копий не удалось (%1), поэтому она оставлена, где была:\r\n%2\r\n\r\n"
                       "Программа попробует сохранить её снова при следующем запуске.")
          .arg(systemReason(E), kept));
    }
    return false;
  }
  // The restored copy beside it was never judged: the data that were there come first. What
  // the put-back replaces is kept in the backups before, unless its backup still holds it (the
  // data file this run opens is the one put back, and gets its own copy as it is opened).
  try {
    if (!restoredCopyStillInItsBackup(ADataFile))
      WriteNewBackup(ADataFile, QStringLiteral("Прерванное восстановление"),
                     [&ADataFile](const QString& ATarget) { TsxSafeFileSaver::SaveCopyOf(ATarget, ADataFile); });
    try {
      TsxSafeFileSaver::SaveCopyOf(ADataFile, kept);
    } catch (...) {
      reRaiseCurrent([&](const QString& AMsg) { return cFileOperationError.arg(ADataFile, AMsg); });
    }
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Восстановление резервной копии было прервано, и прежний файл данных не удалось вернуть на "
                     "место.\r\n") +
      sxExceptionMessage(E));
  }
  sxNotificator::LogEvent(QStringLiteral("RESTORE interrupted, the data file put back from ") + kept);
  removeFile(kept);
  removeFile(proof);
  return true;
}

void TsxCustomBackupService::SetAsideLeftoverOfRestore(const QString& ADataFile)
{
  const QString kept = keptFileName(ADataFile);
  // Kept data the data file does not hold go to the backups (as no copy of the data file this
  // run opens), in a folder of their own.
  if (QFileInfo::exists(kept) && !TsxBackupStorageOrganizer::SameContent(kept, ADataFile)) {
    const QScopedValueRollback<QString> runFolder(FBackupFolder);
    const QScopedValueRollback<QStringList> runFolderFiles(FFilesInBackupFolder);
    WriteNewBackup(ADataFile, QStringLiteral("Оставлено восстановлением"),
                   [&kept](const QString& ATarget) { TsxSafeFileSaver::SaveCopyOf(ATarget, kept); });
    sxNotificator::LogEvent(QStringLiteral("RESTORE leftover kept in the backups, not put back: ") + kept);
  }
  removeFile(kept);
  removeFile(proofFileName(ADataFile));
}

QString TsxCustomBackupService::BackupFilePath(const QString& ABackupFolder, const QString& ABackupFileName) const
{
  return sxFileSystemRoutines::ConcatPath(FBackupRootFolder, ABackupFolder, ABackupFileName);
}

bool TsxCustomBackupService::RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName,
                                              const QString& ADstFolder, const TsxBeforeReplace& ABeforeReplace,
                                              const std::function<bool()>& /*ALoaded*/)
{
  return RefusedBeforeReplace(ABackupFolder, ABackupFileName, ABeforeReplace).isNull() &&
         TsxCustomBackupService::Restore(ABackupFolder, ABackupFileName, ADstFolder);
}

QString TsxCustomBackupService::RefusedBeforeReplace(const QString& ABackupFolder, const QString& ABackupFileName,
                                                     const TsxBeforeReplace& ABeforeReplace) const
{
  if (!ABeforeReplace)
    return QString();
  const QString refusal = ABeforeReplace(BackupFilePath(ABackupFolder, ABackupFileName));
  if (refusal.isEmpty())
    return QString();
  sxNotificator::LogEvent(QStringLiteral("RESTORE refused ") + ABackupFolder);
  return refusal;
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
  FTrial.reset();
}

void TsxBackupService::ThinBackups()
{
  if (sxCopyTrial::Program().isEmpty()) {
    TsxCustomBackupService::ThinBackups();
    return;
  }
  // No backup folder goes while a restore reads from one: the thinning waits for its end.
  if (FRestoring) {
    FThinPending = true;
    return;
  }
  FThinPending = false;
  TsxBackupStorageOrganizer([this](const QString& AFile) { return KnownVerdict(AFile); })
    .OrganizeTemporalStorage(*this);
  JudgeNextWantedCopy();
}

namespace {

// "<copy>.~tlraverdict": the verdict on a backup's copy, kept beside it, so that no later start
// tries the copy again. It holds the verdict, the version of the program that gave it, the
// copy's time and its size and hash: a copy changed since, or a verdict another version gave
// (another version loads other files), is tried again.
QString verdictFileName(const QString& ACopy)
{
  return TsxBackupStorageOrganizer::VerdictFileName(ACopy);
}

const std::pair<TsxCopyVerdict, QByteArray> cVerdictWords[] = {{TsxCopyVerdict::cvLoads, "loads"},
                                                               {TsxCopyVerdict::cvDoesNotLoad, "does not load"},
                                                               {TsxCopyVerdict::cvNewerProgram, "newer program"}};

const QByteArray& ownVersion()
{
  static const QByteArray version = TsxFileVersionInfo::Own().Version().AsString().toLatin1();
  return version;
}

QByteArray copyStamp(const QFileInfo& ACopy)
{
  return QByteArray::number(ACopy.lastModified().toMSecsSinceEpoch()) + '\n' + fileProof(ACopy.filePath());
}

std::optional<TsxCopyVerdict> rememberedVerdict(const QString& ACopy)
{
  // Only a file of its own: a link says nothing of this copy.
  QFile remembered(verdictFileName(ACopy));
  if (isNoFile(remembered.fileName()) || !remembered.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray word = remembered.readLine(64).trimmed();
  if (remembered.readLine(64).trimmed() != ownVersion())
    return std::nullopt;
  const QByteArray stamp = remembered.readAll();
  const QFileInfo copy(ACopy);
  // The cheap checks first: the copy's time and size, then its hash.
  if (!stamp.startsWith(QByteArray::number(copy.lastModified().toMSecsSinceEpoch()) + '\n' +
                        QByteArray::number(copy.size()) + ' ') ||
      stamp != copyStamp(copy))
    return std::nullopt;
  for (const auto& [verdict, text] : cVerdictWords)
    if (word == text)
      return verdict;
  return std::nullopt;
}

void rememberVerdict(const QString& ACopy, TsxCopyVerdict AVerdict)
{
  for (const auto& [verdict, text] : cVerdictWords)
    if (verdict == AVerdict) {
      // Only a help for the next start: a failure costs another trial then.
      try {
        // What stands there and is no file of its own goes first: a save writes through a
        // link, to wherever it points.
        const QString name = verdictFileName(ACopy);
        if (isNoFile(name) && !sxPlatformFiles::RemoveFile(name) && !sxPlatformFiles::RemoveEmptyFolder(name))
          throw EOSError(QStringLiteral("на месте файла «%1» находится не файл").arg(name));
        TsxSafeFileSaver::Save(name, text + '\n' + ownVersion() + '\n' + copyStamp(QFileInfo(ACopy)));
      } catch (const std::exception& E) {
        sxNotificator::LogException(E, QStringLiteral("Copy verdict not kept: "));
      }
    }
}

} // namespace

TsxCopyVerdict TsxBackupService::KnownVerdict(const QString& AFile)
{
  const QFileInfo file(AFile);
  const auto known = FVerdicts.find(AFile);
  if (known != FVerdicts.end() && known->second.Size == file.size() && known->second.Modified == file.lastModified())
    return known->second.Verdict;
  if (const std::optional<TsxCopyVerdict> remembered = rememberedVerdict(AFile)) {
    FVerdicts[AFile] = TsxKnownVerdict{file.size(), file.lastModified(), *remembered};
    return *remembered;
  }
  if (!FWanted.contains(AFile))
    FWanted.append(AFile);
  return TsxCopyVerdict::cvNoVerdict;
}

void TsxBackupService::Judged(const QString& AFile, TsxCopyVerdict AVerdict)
{
  const QFileInfo file(AFile);
  // A copy without a verdict is not tried again in this run: its period stays as it is.
  FVerdicts[AFile] = TsxKnownVerdict{file.size(), file.lastModified(), AVerdict};
  if (AVerdict != TsxCopyVerdict::cvNoVerdict)
    rememberVerdict(AFile, AVerdict);
}

void TsxBackupService::JudgeNextWantedCopy()
{
  if (FTrial || FWanted.isEmpty())
    return;
  // A newer program's copy says so in its header: no trial is needed to know it.
  bool judgedByHeader = false;
  while (!FWanted.isEmpty() && sxCopyTrial::WrittenByNewerProgram(FWanted.first())) {
    Judged(FWanted.takeFirst(), TsxCopyVerdict::cvNewerProgram);
    judgedByHeader = true;
  }
  if (FWanted.isEmpty()) {
    // Those verdicts may decide a period: it is thinned now, and may want other copies tried.
    if (judgedByHeader)
      ThinAgain();
    return;
  }
  const QString file = FWanted.takeFirst();
  FTrial = std::make_unique<TsxCopyTrialRun>(sxCopyTrial::Program(), file, sxFolders::UserFilesFolder());
  FTrial->SetOnVerdict([this, file](TsxCopyVerdict AVerdict) {
    // The run is freed once its signal has returned.
    QTimer::singleShot(0, this, [this, file, AVerdict] { CopyJudged(file, AVerdict); });
  });
  if (!FTrial->Start())
    QTimer::singleShot(0, this, [this, file] { CopyJudged(file, TsxCopyVerdict::cvNoVerdict); });
}

void TsxBackupService::CopyJudged(const QString& AFile, TsxCopyVerdict AVerdict)
{
  FTrial.reset();
  Judged(AFile, AVerdict);
  if (!FWanted.isEmpty())
    JudgeNextWantedCopy();
  else
    ThinAgain();
}

void TsxBackupService::ThinAgain()
{
  if (FRestoring) {
    FThinPending = true;
    return;
  }
  // No exception crosses the event loop: a failed thinning is only logged, as at the start.
  try {
    ThinBackups();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Ошибка при реорганизации хранилища бэкапов: "));
  }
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
  // No backup folder goes while a restore reads from one; a thinning that came meanwhile
  // runs after it.
  struct TsxRestoring
  {
    TsxBackupService& Service;
    explicit TsxRestoring(TsxBackupService& AService) : Service(AService) { Service.FRestoring = true; }
    ~TsxRestoring()
    {
      Service.FRestoring = false;
      if (Service.FThinPending)
        QTimer::singleShot(0, &Service, [service = &Service] { service->ThinAgain(); });
    }
    TsxRestoring(const TsxRestoring&) = delete;
    TsxRestoring& operator=(const TsxRestoring&) = delete;
  } restoring(*this);
  // What blocks a name the restore writes refuses it before anything is tried or written (no
  // copy of the data is made for a restore that cannot happen).
  try {
    clearRestoreNames(sxFileSystemRoutines::ConcatPath(ADstFolder, ABackupFileName));
  } catch (const std::exception& E) {
    RefuseRestore(ABackupFolder, sxExceptionMessage(E));
  }
  // A backup refused before it replaces anything (its file does not load, say) leaves the data
  // file as it is; the user is told the restore failed.
  if (const QString refusal = RefusedBeforeReplace(ABackupFolder, ABackupFileName, ABeforeReplace);
      !refusal.isNull()) {
    if (const TsxBackupRestoreFailedEvent failedEvent = GetOnBackupRestoreFailed())
      failedEvent(this, ABackupFolder, refusal);
    return false;
  }
  // Only a restore whose load is checked can give way: the file in place is kept until then.
  const QString target = sxFileSystemRoutines::ConcatPath(ADstFolder, ABackupFileName);
  std::optional<TsxKeptDataFile> kept;
  if (ALoaded) {
    // The kept file of an earlier restore that the start could not deal with holds data that
    // may exist nowhere else: it is never written over.
    try {
      SetAsideLeftoverOfRestore(target);
    } catch (const std::exception& E) {
      RefuseRestore(ABackupFolder,
                    QStringLiteral("рядом с файлом данных осталась копия прежних данных от прерванного восстановления, "
                                   "и её не удалось сохранить в папку резервных копий"),
                    &E);
    }
    kept.emplace(target, BackupFilePath(ABackupFolder, ABackupFileName), ABackupFolder);
  }
  // A copy that failed once in place (its folder not flushed, so that the replacement may not
  // even be on the disk) is taken back at once, in the restore's own stage, also where there
  // was no data file: the failure told is what the file holds, now and at the next start.
  const TsxTakeBack takeBack = [&](const std::exception& E) {
    try {
      kept->PutBack();
      sxNotificator::LogEvent(QStringLiteral("RESTORE undone"));
    } catch (const std::exception& U) {
      // The old data written back in place, only not flushed, are the refusal's.
      if (!kept->RestoredCopyInPlace())
        return;
      // The restored copy stays in place, and the program takes it up: that is what the user
      // is told, with what a later start makes of the old data still kept beside it.
      sxNotificator::Error<EsxFileOperationError>(
        QStringLiteral("Резервная копия «%1» восстановлена не полностью: её копию в папке данных не удалось надёжно "
                       "записать на диск (%2), а вернуть прежний файл данных не удалось (%3).\r\n\r\nПрограмма "
                       "показывает восстановленные данные.%4")
          .arg(ABackupFolder, systemReason(E), systemReason(U),
               kept->Existed() ? QStringLiteral(" Прежние данные не потеряны: следующий запуск вернёт их на место, а "
                                                "если файл данных будет сохранён раньше, поместит их в папку "
                                                "резервных копий.")
                               : QString()));
    }
  };
  try {
    ReplaceDataFile(ABackupFolder, ABackupFileName, ADstFolder, kept ? takeBack : TsxTakeBack());
  } catch (const std::exception&) {
    // Unless the copy stays in place, the data file is the old one: nothing is kept for it any
    // more.
    if (kept && !kept->RestoredCopyInPlace())
      kept->LetGo();
    throw;
  }
  // The restored file is read as the restore ends: a copy that does not load is no success,
  // whatever the copying did. The data file that was there goes back in its place, in a stage
  // of its own, so that the program takes it up again as it took up the restored one. A
  // restore whose kept file cannot be let go would be undone by the next start: it is undone
  // now instead.
  const bool loaded = !ALoaded || ALoaded();
  if (!loaded)
    sxNotificator::LogEvent(QStringLiteral("RESTORE not loaded"));
  if (!loaded || (kept && !kept->LetGo())) {
    {
      // The program holds the restored copy: whatever the put-back leaves, it takes the file up again.
      const TsxRestoreStage stage(RestoreStageEvent(), this);
      kept->PutBack();
      sxNotificator::LogEvent(QStringLiteral("RESTORE undone"));
    }
    if (const TsxBackupRestoreFailedEvent failedEvent = GetOnBackupRestoreFailed())
      failedEvent(this, ABackupFolder,
                  sxRestoreRefusal::Reason(loaded ? TsxRestoreRefusal::rrKeptNotRemoved
                                                  : TsxRestoreRefusal::rrDoesNotLoad));
    return false;
  }
  if (const TsxBackupFolderEvent restoredEvent = GetOnBackupRestored())
    restoredEvent(this, ABackupFolder);
  return true;
}
