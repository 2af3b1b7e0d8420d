/*
 * Keeps the program's standard folders and wraps file-system operations with waits, read-only
 * clearing and error reporting. The folder paths live in one lock-guarded record that
 * InitialiseFolders fills from the system's locations and SetUserFilesFolder can move; the log and
 * backup folders follow the user-files folder whenever either sets it. A second lock-guarded set
 * names the files the program holds itself, so IsFileLocked ignores them and asks the platform
 * only about other holders. Copy, move, rename and remove first wait a fixed time per operation
 * for other holders to let go, and MoveFileE and SetFileReadonlyE raise the last OS error where
 * their plain forms answer false.
 */
#include "core/sxFileSystemRoutines.h"

#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"
#include "platform/sxDesktopServices.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxKillPoint.h"
#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sxFolders {
namespace {

const QString cUserFilesFolderName = QStringLiteral("TallyraFiles");
const QString cBackupFolderName = QStringLiteral("Backup");

// Every stored path ends with '/' unless it is empty; the lock guards both the readers and the two
// setters, which may run on different threads.
struct Folders
{
  std::mutex lock;
  QString documents;
  QString desktop;
  QString userFiles;
  QString appLog;
  QString backup;
};

// A function-local static is built on first use, so the record exists before any code that asks
// for a folder, whatever the order of static initialisation.
Folders& folders()
{
  static Folders f;
  return f;
}

// An empty folder stays empty, so a location the system does not know (the desktop may be one)
// never becomes the root '/'.
QString withSlash(const QString& AFolder)
{
  if (AFolder.isEmpty() || AFolder.endsWith(QLatin1Char('/')))
    return AFolder;
  return AFolder + QLatin1Char('/');
}

// Takes a pointer to a member, e.g. read(&Folders::backup), and returns a copy made under the
// lock, so no caller keeps a reference into the shared record.
QString read(QString Folders::*AMember)
{
  auto& f = folders();
  std::lock_guard guard(f.lock);
  return f.*AMember;
}

} // namespace

// The system locations are asked for before the lock is taken; documents falls back to the home
// folder, then to the temporary folder, while the desktop has no fallback.
void InitialiseFolders()
{
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty())
    documents = QDir::homePath();
  if (documents.isEmpty())
    documents = QDir::tempPath();
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

  auto& f = folders();
  std::lock_guard guard(f.lock);
  f.documents = withSlash(documents);
  f.desktop = withSlash(desktop);
  // With documents '/home/u/Documents/', user files go to '/home/u/Documents/TallyraFiles/' and
  // backups to '/home/u/Documents/TallyraFiles/Backup/'.
  f.userFiles = f.documents + cUserFilesFolderName + QLatin1Char('/');
  f.appLog = f.userFiles;
  f.backup = f.userFiles + cBackupFolderName + QLatin1Char('/');
}

QString DocumentsFolder()
{
  return read(&Folders::documents);
}
QString DesktopFolder()
{
  return read(&Folders::desktop);
}
QString UserFilesFolder()
{
  return read(&Folders::userFiles);
}
QString AppLogFolder()
{
  return read(&Folders::appLog);
}
QString BackupFolder()
{
  return read(&Folders::backup);
}

void SetUserFilesFolder(const QString& AFolder)
{
  auto& f = folders();
  std::lock_guard guard(f.lock);
  // The stored value ends with '/', so 'X/' returns here while 'X' passes on and stores 'X/'
  // again, which leaves the same result.
  if (AFolder == f.userFiles)
    return;
  f.userFiles = withSlash(AFolder);
  f.appLog = f.userFiles;
  f.backup = f.userFiles + cBackupFolderName + QLatin1Char('/');
}

} // namespace sxFolders

// One slash is dropped when both sides have one, and one is added when neither has: ('a/', '/b')
// and ('a', 'b') both give 'a/b'. An empty part returns the other unchanged.
QString sxFileSystemRoutines::ConcatPath(const QString& A, const QString& B)
{
  if (A.isEmpty())
    return B;
  if (B.isEmpty())
    return A;
  const bool leftSlash = A.endsWith(QLatin1Char('/'));
  const bool rightSlash = B.startsWith(QLatin1Char('/'));
  if (leftSlash && rightSlash)
    return A + B.mid(1);
  if (leftSlash || rightSlash)
    return A + B;
  return A + QLatin1Char('/') + B;
}

QString sxFileSystemRoutines::ConcatPath(const QString& A, const QString& B, const QString& C)
{
  return ConcatPath(ConcatPath(A, B), C);
}

// A directory of that name does not count as a file.
bool sxFileSystemRoutines::FileExists(const QString& APath)
{
  const QFileInfo info(APath);
  return info.exists() && !info.isDir();
}

bool sxFileSystemRoutines::PathExists(const QString& AFolder)
{
  return QFileInfo(AFolder).isDir();
}

namespace {

// Why a folder could not be made: the system's answer to making the first folder of the path
// that is missing (a read-only disk, no rights, a file on the way).
int folderNotMadeCode(const QString& AFolder)
{
  // Walks up the absolute path to the first folder that is missing: for '/data/a/b' where only
  // '/data' exists, the loop ends with '/data/a'.
  QString missing = QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
  for (QString parent = QFileInfo(missing).path(); parent != missing && !QFileInfo::exists(parent);
       parent = QFileInfo(missing).path())
    missing = parent;
  const QByteArray path = QFile::encodeName(missing);
  // Cleared so that the code read after a failed mkdir is that call's own.
  errno = 0;
  if (::mkdir(path.constData(), 0777) != 0)
    return errno;
  // Made now after all: the failure was for a moment only, and nothing of this try stays.
  ::rmdir(path.constData());
  return 0;
}

} // namespace

// An empty path or an existing folder returns at once. A fault injected for the make-folder step
// skips the attempt and raises with its code. Otherwise mkpath is tried once through
// sxKillPoint::Counted, and on failure the cause is found by making the first missing folder
// again. When that retry succeeds (code 0), the error is still raised, with a text saying the
// system named no cause.
void sxFileSystemRoutines::ForceDirectories(const QString& AFolder)
{
  if (AFolder.isEmpty() || PathExists(AFolder))
    return;
  int code = sxPlatformFiles::InjectedFault(sxPlatformFiles::TsxFileStep::fsMakeFolder, AFolder);
  if (code == 0) {
    if (sxKillPoint::Counted([&] { return QDir().mkpath(AFolder); }))
      return;
    code = folderNotMadeCode(AFolder);
  }
  throw EOSError(QStringLiteral("Не удалось создать папку \"%1\": %2")
                   .arg(AFolder, code != 0 ? sxErrorTexts::SystemErrorText(code)
                                           : QStringLiteral("система не назвала причину")));
}

// Append mode keeps a file that appeared between the check and the open from being truncated; the
// file is closed when the QFile goes out of scope.
void sxFileSystemRoutines::CreateFileIfNotExists(const QString& APath)
{
  if (FileExists(APath))
    return;
  QFile file(APath);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    // Taken straight after the failed open, before building the message can change errno.
    const int code = errno;
    throw EOSError(
      QStringLiteral("Не удалось создать файл \"%1\": %2").arg(APath, sxErrorTexts::FileErrorText(file, code)));
  }
}

namespace {

// Makes the in-use set ignore case: 'A.txt' and 'a.TXT' are one entry.
struct CaseInsensitiveLess
{
  bool operator()(const QString& A, const QString& B) const { return A.compare(B, Qt::CaseInsensitive) < 0; }
};

// The files the program holds open itself. Registered and released on the main thread, but
// probed from any thread that moves files, hence the lock.
struct InUseList
{
  std::mutex lock;
  std::set<QString, CaseInsensitiveLess> paths;
};

InUseList& inUseList()
{
  static InUseList list;
  return list;
}

bool isInUse(const QString& APath)
{
  auto& list = inUseList();
  std::lock_guard guard(list.lock);
  return list.paths.count(APath) != 0;
}

// How long a patient routine waits for another program to release a file.
constexpr int cCopyWaitMs = 100;
// Times in milliseconds, measured with sxClock::TickCount: a copy waits 100 ms, a move 5 s, a
// rename 1 s and a removal 15 s.
constexpr int cMoveWaitMs = 5000;
constexpr int cRenameWaitMs = 1000;
constexpr int cRemoveWaitMs = 15000;

} // namespace

void sxFileSystemRoutines::InitialiseInUseList()
{
  auto& list = inUseList();
  std::lock_guard guard(list.lock);
  list.paths.clear();
}

void sxFileSystemRoutines::FinaliseInUseList()
{
  InitialiseInUseList();
}

// Only records the path; nothing is opened or locked on disk. The set holds one entry per path, so
// a path recorded twice goes with one AppUnLockFile.
void sxFileSystemRoutines::AppLockFile(const QString& APath)
{
  auto& list = inUseList();
  std::lock_guard guard(list.lock);
  list.paths.insert(APath);
}

void sxFileSystemRoutines::AppUnLockFile(const QString& APath)
{
  auto& list = inUseList();
  std::lock_guard guard(list.lock);
  list.paths.erase(APath);
}

// False for a missing file and for one the program holds itself; only holders the platform reports
// count.
bool sxFileSystemRoutines::IsFileLocked(const QString& APath)
{
  if (!FileExists(APath) || isInUse(APath))
    return false;
  return sxPlatformFiles::IsLockedByOther(APath);
}

// Polls every 10 ms until the file is free or the timeout passes, and checks once even with a zero
// timeout. A file that does not exist counts as free.
bool sxFileSystemRoutines::WaitForFileUnlocked(const QString& APath, int ATimeoutMs)
{
  const qint64 start = sxClock::TickCount();
  bool locked = IsFileLocked(APath);
  while (locked && sxClock::TickCount() - start < ATimeoutMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    locked = IsFileLocked(APath);
  }
  return !locked;
}

bool sxFileSystemRoutines::CanLoadFile(const QString& APath)
{
  return FileExists(APath) && !IsFileLocked(APath);
}

qint64 sxFileSystemRoutines::FileSize(const QString& APath)
{
  const QFileInfo info(APath);
  return info.exists() && !info.isDir() ? info.size() : 0;
}

QString sxFileSystemRoutines::FileSizeName(const QString& APath)
{
  return FileSizeName(FileSize(APath));
}

// Divides by 1024 while the size is above 920, up to the sixth unit. So 1000 bytes show as about
// 0.98 in the next unit, and 900 stay in bytes.
QString sxFileSystemRoutines::FileSizeName(qint64 ASize)
{
  static const QString units[] = {QStringLiteral("Б"),  QStringLiteral("КБ"), QStringLiteral("МБ"),
                                  QStringLiteral("ГБ"), QStringLiteral("ТБ"), QStringLiteral("ПБ")};
  double size = static_cast<double>(ASize);
  int step = 0;
  while (size > 920 && step < 5) {
    size /= 1024;
    ++step;
  }
  return sxFloatRoutines::FormatMoneyAuto(size) + units[step];
}

void sxFileSystemRoutines::FlushFileBuffers(THandle AHandle)
{
  sxPlatformFiles::FlushHandle(AHandle);
}

// A missing file is skipped silently; a file that exists but cannot be opened raises the last OS
// error.
void sxFileSystemRoutines::FlushFileBuffers(const QString& APath)
{
  if (!FileExists(APath))
    return;
  // fsync needs no write access on Linux, so a read-only file can be flushed as well.
  const THandle handle = sxPlatformFiles::OpenForReading(APath);
  if (handle == sxPlatformFiles::sxInvalidHandle)
    sxNotificator::RaiseLastOSError();
  sxPlatformFiles::FlushHandle(handle);
  sxPlatformFiles::CloseHandle(handle);
}

bool sxFileSystemRoutines::TryFlushFileBuffers(const QString& APath)
{
  if (!FileExists(APath))
    return false;
  const THandle handle = sxPlatformFiles::OpenForReading(APath);
  if (handle == sxPlatformFiles::sxInvalidHandle)
    return false;
  sxPlatformFiles::FlushHandle(handle);
  sxPlatformFiles::CloseHandle(handle);
  return true;
}

bool sxFileSystemRoutines::TryFlushFileBuffers(THandle AHandle)
{
  sxPlatformFiles::FlushHandle(AHandle);
  return true;
}

bool sxFileSystemRoutines::SetFileReadonly(const QString& APath, bool AReadOnly)
{
  return sxPlatformFiles::SetReadOnly(APath, AReadOnly);
}

void sxFileSystemRoutines::SetFileReadonlyE(const QString& APath, bool AReadOnly)
{
  if (!sxPlatformFiles::SetReadOnly(APath, AReadOnly))
    sxNotificator::RaiseLastOSError();
}

// If the target is still held after 100 ms, it is copied over without clearing its read-only flag.
// The answer is false only when an unheld target's flag cannot be cleared; a failed copy raises.
bool sxFileSystemRoutines::CopyFile(const QString& ASource, const QString& ATarget)
{
  if (FileExists(ATarget) && WaitForFileUnlocked(ATarget, cCopyWaitMs) && !SetFileReadonly(ATarget, false))
    return false;
  if (!sxPlatformFiles::CopyReplace(ASource, ATarget))
    sxNotificator::RaiseLastOSError();
  return true;
}

// The source is flushed before the copy and the target after it; a target the copy did not make is
// skipped by the flush.
bool sxFileSystemRoutines::CopyFileEx(const QString& ASource, const QString& ATarget)
{
  FlushFileBuffers(ASource);
  const bool copied = CopyFile(ASource, ATarget);
  FlushFileBuffers(ATarget);
  return copied;
}

// The read-only flag is cleared on an existing target only once it is free, but always on the
// source; the answer is the platform move's.
bool sxFileSystemRoutines::MoveFile(const QString& ASource, const QString& ATarget)
{
  if (FileExists(ATarget) && WaitForFileUnlocked(ATarget, cMoveWaitMs))
    SetFileReadonly(ATarget, false);
  SetFileReadonly(ASource, false);
  return sxPlatformFiles::MoveNoReplace(ASource, ATarget);
}

void sxFileSystemRoutines::MoveFileE(const QString& ASource, const QString& ATarget)
{
  if (!MoveFile(ASource, ATarget))
    sxNotificator::RaiseLastOSError();
}

bool sxFileSystemRoutines::MoveFileEx(const QString& ASource, const QString& ATarget)
{
  FlushFileBuffers(ASource);
  return MoveFile(ASource, ATarget);
}

// False when the source is missing or still held after 1 s; a failed move then raises instead of
// answering false.
bool sxFileSystemRoutines::RenameFile(const QString& ASource, const QString& ATarget)
{
  if (!FileExists(ASource) || !WaitForFileUnlocked(ASource, cRenameWaitMs))
    return false;
  SetFileReadonly(ASource, false);
  if (!sxPlatformFiles::MoveNoReplace(ASource, ATarget))
    sxNotificator::RaiseLastOSError();
  return true;
}

// A missing file counts as removed. After the wait, a failed flag clear or a failed removal falls
// through to one more plain removal.
bool sxFileSystemRoutines::RemoveFile(const QString& APath)
{
  if (!FileExists(APath))
    return true;
  if (WaitForFileUnlocked(APath, cRemoveWaitMs) && SetFileReadonly(APath, false) && sxPlatformFiles::RemoveFile(APath))
    return true;
  // Still held by someone else: a lock does not prevent deletion here, so delete anyway.
  return sxPlatformFiles::RemoveFile(APath);
}

// Trailing slashes are cut, keeping a lone '/', so that a trailing '/' does not make the link
// check look through a link.
bool sxFileSystemRoutines::ForceRemoveDir(const QString& AFolder)
{
  if (!PathExists(AFolder))
    return true;
  QString folder = AFolder;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  // A link to a folder goes, never what it points at.
  if (QFileInfo(folder).isSymLink())
    return sxPlatformFiles::RemoveFile(folder);
  if (sxKillPoint::Counted([&] { return QDir(folder).removeRecursively(); }))
    return true;

  // Something would not go: remove what can be removed, one level deep.
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System);
  // Each file goes through RemoveFile, so a held file can cost up to 15 s of waiting.
  while (files.hasNext())
    RemoveFile(files.next());
  // A subfolder goes only if it is empty; one that still holds anything keeps the top folder, and
  // the answer is then false.
  QDirIterator folders(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  while (folders.hasNext())
    sxPlatformFiles::RemoveEmptyFolder(folders.next());
  sxPlatformFiles::RemoveEmptyFolder(folder);
  return !PathExists(folder);
}

bool sxFileSystemRoutines::RunFile(const QString& APath)
{
  return sxDesktopServices::Services().OpenFile(APath);
}

bool sxFileSystemRoutines::LocateFile(const QString& APath)
{
  return sxDesktopServices::Services().ShowInFileManager(APath);
}
