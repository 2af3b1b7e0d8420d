#include "platform/sxPlatformFiles.h"

#include "platform/sxKillPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sxPlatformFiles {
namespace {

QByteArray native(const QString& APath)
{
  return QFile::encodeName(APath);
}

// Keeps errno across clean-up calls that may change it.
class TsxErrnoKeeper
{
public:
  TsxErrnoKeeper() : FErrno(errno) {}
  ~TsxErrnoKeeper() { errno = FErrno; }

private:
  int FErrno;
};

bool writeAll(int AFd, const char* AData, ssize_t ASize)
{
  while (ASize > 0) {
    const ssize_t written = ::write(AFd, AData, static_cast<size_t>(ASize));
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    AData += written;
    ASize -= written;
  }
  return true;
}

bool copyContent(int ASource, int ATarget)
{
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(ASource, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (got == 0)
      return true;
    if (!writeAll(ATarget, buffer.data(), got))
      return false;
  }
}

std::mutex& faultLock()
{
  static std::mutex lock;
  return lock;
}

TsxFileFaultFunc& faultFunc()
{
  static TsxFileFaultFunc func;
  return func;
}

// A write stopped by a fault: the first half of the content is written, then the step fails.
bool copyContentFailing(int ASource, int ATarget, int ACode)
{
  struct stat info
  {};
  if (::fstat(ASource, &info) == 0 && info.st_size > 1) {
    std::vector<char> buffer(static_cast<size_t>(info.st_size / 2));
    const ssize_t got = ::read(ASource, buffer.data(), buffer.size());
    if (got > 0)
      writeAll(ATarget, buffer.data(), got);
  }
  errno = ACode;
  return false;
}

constexpr qsizetype cRandomLength = 5;
const QLatin1StringView cTemporaryMark(".~");

bool isLetterOrDigit(char16_t AChar)
{
  return (AChar >= u'a' && AChar <= u'z') || (AChar >= u'A' && AChar <= u'Z') || (AChar >= u'0' && AChar <= u'9');
}

QString randomSuffix()
{
  static const char cChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString result;
  for (qsizetype i = 0; i < cRandomLength; ++i)
    result += QLatin1Char(cChars[QRandomGenerator::global()->bounded(static_cast<int>(sizeof cChars) - 1)]);
  return result;
}

// Copies the source into a new temporary file in the target's folder and answers its path
// (empty on failure, errno set). The copy has the source's permissions and is on disk.
QByteArray copyToTemporary(const QString& ASource, const QString& ATarget)
{
  const QByteArray source = native(ASource);
  const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return {};
  struct stat info
  {};
  if (::fstat(in, &info) != 0) {
    TsxErrnoKeeper keep;
    ::close(in);
    return {};
  }
  QString temporaryPath;
  const int createFault = InjectedFault(TsxFileStep::fsCreateTemporary, ATarget);
  const int out = createFault != 0 ? -1 : CreateTemporaryCopy(ATarget, temporaryPath);
  const QByteArray temporary = native(temporaryPath);
  if (out < 0) {
    if (createFault != 0)
      errno = createFault;
    TsxErrnoKeeper keep;
    ::close(in);
    return {};
  }
  const int writeFault = InjectedFault(TsxFileStep::fsWrite, ATarget);
  const bool copied = sxKillPoint::Counted([&] {
                        return writeFault != 0 ? copyContentFailing(in, out, writeFault) : copyContent(in, out);
                      }) &&
                      ::fchmod(out, info.st_mode & 07777) == 0 &&
                      sxKillPoint::Counted([&] { return ::fsync(out); }) == 0;
  TsxErrnoKeeper keep;
  ::close(in);
  if (::close(out) != 0 || !copied) {
    sxKillPoint::Counted([&] { return ::unlink(temporary.constData()); });
    return {};
  }
  return temporary;
}

// rename(2) that refuses an existing target; link + unlink where the file system has no
// RENAME_NOREPLACE.
bool renameNoReplace(const QByteArray& ASource, const QByteArray& ATarget)
{
  if (sxKillPoint::Counted([&] {
        return ::renameat2(AT_FDCWD, ASource.constData(), AT_FDCWD, ATarget.constData(), RENAME_NOREPLACE);
      }) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return false;
  if (sxKillPoint::Counted([&] { return ::link(ASource.constData(), ATarget.constData()); }) != 0)
    return false;
  if (sxKillPoint::Counted([&] { return ::unlink(ASource.constData()); }) != 0) {
    TsxErrnoKeeper keep;
    sxKillPoint::Counted([&] { return ::unlink(ATarget.constData()); });
    return false;
  }
  return true;
}

} // namespace

void SetFileFaultFunc(TsxFileFaultFunc AFunc)
{
  const std::lock_guard guard(faultLock());
  faultFunc() = std::move(AFunc);
}

int InjectedFault(TsxFileStep AStep, const QString& APath)
{
  TsxFileFaultFunc func;
  {
    const std::lock_guard guard(faultLock());
    func = faultFunc();
  }
  return func ? func(AStep, APath) : 0;
}

bool IsLockedByOther(const QString& APath)
{
  const int fd = ::open(native(APath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  bool locked = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    locked = errno == EWOULDBLOCK;
  // Closing the probe's descriptor drops its lock, if it got one.
  TsxErrnoKeeper keep;
  ::close(fd);
  return locked;
}

bool MoveNoReplace(const QString& ASource, const QString& ATarget)
{
  const QByteArray source = native(ASource);
  const QByteArray target = native(ATarget);
  if (renameNoReplace(source, target))
    return true;
  if (errno != EXDEV)
    return false;

  // Another file system: copy next to the target, put it in place, then drop the source.
  struct stat existing
  {};
  if (::lstat(target.constData(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  const QByteArray temporary = copyToTemporary(ASource, ATarget);
  if (temporary.isEmpty())
    return false;
  if (!renameNoReplace(temporary, target)) {
    TsxErrnoKeeper keep;
    sxKillPoint::Counted([&] { return ::unlink(temporary.constData()); });
    return false;
  }
  if (sxKillPoint::Counted([&] { return ::unlink(source.constData()); }) != 0) {
    // The source stays: take the copy back so the move either happens or not at all.
    TsxErrnoKeeper keep;
    sxKillPoint::Counted([&] { return ::unlink(target.constData()); });
    return false;
  }
  return true;
}

bool CopyReplace(const QString& ASource, const QString& ATarget)
{
  const QByteArray temporary = copyToTemporary(ASource, ATarget);
  if (temporary.isEmpty())
    return false;
  const QByteArray target = native(ATarget);
  const int renameFault = InjectedFault(TsxFileStep::fsRename, ATarget);
  if (renameFault != 0)
    errno = renameFault;
  if (renameFault != 0 ||
      sxKillPoint::Counted([&] { return ::rename(temporary.constData(), target.constData()); }) != 0) {
    TsxErrnoKeeper keep;
    sxKillPoint::Counted([&] { return ::unlink(temporary.constData()); });
    return false;
  }
  return true;
}

QString TemporaryCopyName(const QString& ATargetName, const QString& ARandom)
{
  return QLatin1Char('.') + ATargetName + cTemporaryMark + ARandom;
}

QString TemporaryCopyTarget(const QString& AFileName)
{
  const qsizetype targetLength = AFileName.size() - 1 - cTemporaryMark.size() - cRandomLength;
  if (targetLength < 1 || !AFileName.startsWith(QLatin1Char('.')) ||
      QStringView(AFileName).mid(1 + targetLength, cTemporaryMark.size()) != cTemporaryMark)
    return QString();
  for (qsizetype i = AFileName.size() - cRandomLength; i < AFileName.size(); ++i)
    if (!isLetterOrDigit(AFileName.at(i).unicode()))
      return QString();
  return AFileName.mid(1, targetLength);
}

bool IsTemporaryCopyName(const QString& AFileName, const QString& ATargetName)
{
  const QString target = TemporaryCopyTarget(AFileName);
  return !target.isNull() && (ATargetName.isNull() || target == ATargetName);
}

THandle CreateTemporaryCopy(const QString& ATarget, QString& ATemporaryPath)
{
  const QFileInfo target(ATarget);
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    ATemporaryPath = target.absolutePath() + QLatin1Char('/') + TemporaryCopyName(target.fileName(), randomSuffix());
    const QByteArray temporary = native(ATemporaryPath);
    out = sxKillPoint::Counted(
      [&] { return ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (out < 0 && errno != EEXIST)
      break;
  }
  return out;
}

THandle OpenForReading(const QString& APath)
{
  return ::open(native(APath).constData(), O_RDONLY | O_CLOEXEC);
}

bool CloseHandle(THandle AHandle)
{
  return AHandle >= 0 && ::close(AHandle) == 0;
}

void CloseHandleApart(THandle AHandle)
{
  if (AHandle < 0)
    return;
  try {
    std::thread([AHandle] { ::close(AHandle); }).detach();
  } catch (const std::system_error&) {
    // no thread to be had: closed here, then
    ::close(AHandle);
  }
}

bool FlushHandle(THandle AHandle)
{
  return AHandle >= 0 && ::fsync(AHandle) == 0;
}

bool HandleIsFile(THandle AHandle, const QString& APath)
{
  struct stat byHandle
  {};
  struct stat byPath
  {};
  if (::fstat(AHandle, &byHandle) != 0 || ::stat(native(APath).constData(), &byPath) != 0)
    return false;
  return byHandle.st_dev == byPath.st_dev && byHandle.st_ino == byPath.st_ino;
}

bool IsReadOnly(const QString& APath)
{
  struct stat info
  {};
  if (::stat(native(APath).constData(), &info) != 0)
    return false;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SetReadOnly(const QString& APath, bool AReadOnly)
{
  const QByteArray path = native(APath);
  struct stat info
  {};
  if (::stat(path.constData(), &info) != 0)
    return false;
  mode_t mode = info.st_mode & 07777;
  if (AReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode == (info.st_mode & 07777))
    return true;
  return ::chmod(path.constData(), mode) == 0;
}

bool RemoveFile(const QString& APath)
{
  const QByteArray path = native(APath);
  return sxKillPoint::Counted([&] { return ::unlink(path.constData()); }) == 0;
}

bool RemoveEmptyFolder(const QString& APath)
{
  const QByteArray path = native(APath);
  return sxKillPoint::Counted([&] { return ::rmdir(path.constData()); }) == 0;
}

TsxLockVerdict LockVerdict(int AOpenError, int ALockError)
{
  if (AOpenError != 0)
    return TsxLockVerdict::lvCannotLock;
  if (ALockError == 0)
    return TsxLockVerdict::lvTaken;
  // Only a lock that stands is another holder's; any other refusal of the flock (no locks on
  // this file system, no memory for one) leaves open whether anyone holds it.
  if (ALockError == EWOULDBLOCK)
    return TsxLockVerdict::lvHeldElsewhere;
  return TsxLockVerdict::lvCannotLock;
}

namespace {

// Makes the missing folders of APath (owner-only); 0, or the errno value of the first that
// could not be made (QDir::mkpath would not tell why).
int makeFolders(const QString& APath)
{
  QString folder;
  for (const QString& part : QDir::cleanPath(QFileInfo(APath).absoluteFilePath()).split(QLatin1Char('/'),
                                                                                      Qt::SkipEmptyParts)) {
    folder += QLatin1Char('/') + part;
    const QByteArray path = native(folder);
    if (sxKillPoint::Counted([&] { return ::mkdir(path.constData(), 0700); }) == 0)
      continue;
    if (errno != EEXIST)
      return errno;
    struct stat info
    {};
    if (::stat(path.constData(), &info) != 0)
      return errno;
    if (!S_ISDIR(info.st_mode))
      return ENOTDIR;
  }
  return 0;
}

} // namespace

TsxLockAttempt TryLockExclusive(const QString& APath)
{
  TsxLockAttempt attempt;
  const QFileInfo file(APath);
  int openError = 0;
  int fd = -1;
  if (const int folderError = makeFolders(file.absolutePath()); folderError != 0)
    openError = folderError;
  else {
    const QByteArray path = native(APath);
    // A link at the lock file's name is not followed (it fails with ELOOP): one that leads
    // nowhere would read as a folder nothing can be made in, and one that leads elsewhere
    // would have the file made wherever it points. The file is readable to others (it holds
    // nothing): another account that shares the folder (or a start under sudo) locks it
    // through a read-only descriptor instead of being kept out for good.
    fd = sxKillPoint::Counted([&] { return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644); });
    if (fd < 0) {
      openError = errno;
      // A lock needs no write access: a lock file that is there is locked as it is.
      if (openError == EACCES || openError == EROFS || openError == EPERM) {
        fd = sxKillPoint::Counted([&] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); });
        if (fd >= 0)
          openError = 0;
        else
          attempt.FileDenied = errno == EACCES || errno == EPERM;
      }
    }
  }
  int lockError = 0;
  if (fd >= 0 && sxKillPoint::Counted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0)
    lockError = errno;
  attempt.Verdict = LockVerdict(openError, lockError);
  attempt.Error = openError != 0 ? openError : lockError;
  if (attempt.Verdict == TsxLockVerdict::lvTaken)
    attempt.Handle = fd;
  else if (fd >= 0)
    ::close(fd);
  errno = attempt.Error;
  return attempt;
}

} // namespace sxPlatformFiles
