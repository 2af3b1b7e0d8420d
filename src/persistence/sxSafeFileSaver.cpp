#include "persistence/sxSafeFileSaver.h"

#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxKillPoint.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex& renameLock()
{
  static std::mutex lock;
  return lock;
}

TsxSafeFileSaver::TsxRenameFunc& renameFunc()
{
  static TsxSafeFileSaver::TsxRenameFunc func;
  return func;
}

TsxSafeFileSaver::TsxFaultFunc& faultFunc()
{
  static TsxSafeFileSaver::TsxFaultFunc func;
  return func;
}

// The errno value a test injects into the step; 0 when the step runs for real.
int injectedFault(TsxSafeSaveStep AStep)
{
  TsxSafeFileSaver::TsxFaultFunc func;
  {
    std::lock_guard guard(renameLock());
    func = faultFunc();
  }
  return func ? func(AStep) : 0;
}

int renameFile(const QByteArray& AFrom, const QByteArray& ATo)
{
  if (const int fault = injectedFault(TsxSafeSaveStep::sssRename))
    return fault;
  TsxSafeFileSaver::TsxRenameFunc func;
  {
    std::lock_guard guard(renameLock());
    func = renameFunc();
  }
  if (func)
    return func(AFrom, ATo);
  return sxKillPoint::Counted([&] { return std::rename(AFrom.constData(), ATo.constData()); }) == 0 ? 0 : errno;
}

[[noreturn]] void raiseSaveError(const QString& ATarget, int ACode)
{
  sxNotificator::Error<EOSError>(QStringLiteral("Не удалось сохранить файл \"%1\".\nСистемная ошибка.  Код: %2.\n%3")
                                   .arg(ATarget)
                                   .arg(ACode)
                                   .arg(sxErrorTexts::SystemErrorText(ACode)));
}

std::mutex& noteLock()
{
  static std::mutex lock;
  return lock;
}

QString& unconfirmedNote()
{
  static QString note;
  return note;
}

// The new content is in place, only its folder's entry was not confirmed on the disk: the
// write happened, and is logged (once, here) and kept for the user as a warning.
void noteUnconfirmed(const QString& ATarget, int ACode)
{
  const QString text = TsxSafeFileSaver::UnconfirmedMessage(ATarget, ACode);
  sxNotificator::LogEvent(QStringLiteral("SAVE unconfirmed: ") + text);
  std::lock_guard guard(noteLock());
  unconfirmedNote() = text;
}

int writeAll(int AFile, const char* AData, qsizetype ASize)
{
  while (ASize > 0) {
    const ssize_t written = ::write(AFile, AData, static_cast<std::size_t>(ASize));
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    AData += written;
    ASize -= written;
  }
  return 0;
}

// Makes the rename itself durable; answers the errno value of a failure. File systems that
// cannot flush a folder (or open one for it) are left be.
int flushFolder(const QByteArray& AFolder)
{
  if (const int fault = injectedFault(TsxSafeSaveStep::sssFlushFolder))
    return fault;
  const int folder = ::open(AFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return 0;
  int code = sxKillPoint::Counted([&] { return ::fsync(folder); }) == 0 ? 0 : errno;
  ::close(folder);
  if (code == EINVAL || code == EROFS || code == ENOTSUP)
    code = 0;
  return code;
}

// Writes the content into the open file; answers 0 or the errno value of a failure.
using TsxContentWriter = std::function<int(int AFile)>;

int linkedPath(const QByteArray& APath, QByteArray& AResult)
{
  // The links are followed one by one, as the system does, so that a link to a file that
  // does not exist yet still names where the file is to be.
  QByteArray path = APath;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info
    {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      AResult = path;
      return 0;
    }
    QByteArray link(static_cast<qsizetype>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.constData(), link.data(), static_cast<std::size_t>(link.size()));
    if (length < 0)
      return errno;
    if (length >= link.size())
      continue; // the link changed meanwhile: read it again
    link.truncate(length);
    if (!link.startsWith('/')) {
      const qsizetype slash = path.lastIndexOf('/');
      link = (slash >= 0 ? path.left(slash + 1) : QByteArray()) + link;
    }
    path = link;
  }
  return ELOOP;
}

bool saveWith(const QString& ATarget, const TsxContentWriter& AWrite, const std::function<void()>& ABeforeReplace = {})
{
  QByteArray target;
  if (const int code = linkedPath(QFile::encodeName(ATarget), target))
    raiseSaveError(ATarget, code);
  const QByteArray temp = QFile::encodeName(TsxSafeFileSaver::TempFileName(QFile::decodeName(target)));

  // A stale temporary file (an earlier crash) may even be read-only: remove it first.
  if (sxKillPoint::Counted([&] { return ::unlink(temp.constData()); }) != 0 && errno != ENOENT)
    raiseSaveError(ATarget, errno);

  // The new file keeps the old one's permissions, writable by its owner.
  mode_t mode = 0666;
  struct stat old
  {};
  const bool hadTarget = ::stat(target.constData(), &old) == 0;
  if (hadTarget)
    mode = (old.st_mode & 07777) | S_IWUSR;

  if (const int fault = injectedFault(TsxSafeSaveStep::sssCreateTemp))
    raiseSaveError(ATarget, fault);
  const int file =
    sxKillPoint::Counted([&] { return ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
  if (file < 0)
    raiseSaveError(ATarget, errno);

  int code = injectedFault(TsxSafeSaveStep::sssWrite);
  if (code == 0)
    code = sxKillPoint::Counted([&] { return AWrite(file); });
  if (code == 0 && hadTarget && ::fchmod(file, mode) != 0)
    code = errno; // the umask narrowed the mode given to open
  if (code == 0)
    code = injectedFault(TsxSafeSaveStep::sssFlush);
  if (code == 0 && sxKillPoint::Counted([&] { return ::fsync(file); }) != 0)
    code = errno;
  if (::close(file) != 0 && code == 0)
    code = errno;
  if (code == 0 && ABeforeReplace) {
    try {
      ABeforeReplace();
    } catch (...) {
      sxKillPoint::Counted([&] { return ::unlink(temp.constData()); });
      throw;
    }
  }
  if (code == 0)
    code = renameFile(temp, target);
  if (code != 0) {
    sxKillPoint::Counted([&] { return ::unlink(temp.constData()); });
    raiseSaveError(ATarget, code);
  }
  const qsizetype slash = target.lastIndexOf('/');
  // From the rename on the target holds the new content: a folder that could not be flushed
  // makes the write less durable, not undone.
  if (const int folderCode = flushFolder(slash > 0 ? target.left(slash) : slash == 0 ? QByteArray("/") : QByteArray("."))) {
    noteUnconfirmed(ATarget, folderCode);
    return false;
  }
  return true;
}

// An open file closed on every path.
class TsxReadFile
{
public:
  explicit TsxReadFile(const QByteArray& APath)
    : FFile(::open(APath.constData(), O_RDONLY | O_CLOEXEC)), FError(FFile < 0 ? errno : 0)
  {}
  ~TsxReadFile()
  {
    if (FFile >= 0)
      ::close(FFile);
  }
  TsxReadFile(const TsxReadFile&) = delete;
  TsxReadFile& operator=(const TsxReadFile&) = delete;
  int Handle() const { return FFile; }
  int Error() const { return FError; }

private:
  int FFile;
  int FError;
};

} // namespace

QString TsxSafeFileSaver::TempFileName(const QString& ATarget)
{
  const qsizetype slash = ATarget.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = ATarget.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > slash ? ATarget.left(dot) : ATarget;
  return base + TempExtension;
}

QString TsxSafeFileSaver::ResolvedTarget(const QString& ATarget)
{
  QByteArray target;
  if (const int code = linkedPath(QFile::encodeName(ATarget), target))
    raiseSaveError(ATarget, code);
  return QFile::decodeName(target);
}

QString TsxSafeFileSaver::UnconfirmedMessage(const QString& ATarget, int ACode)
{
  return QStringLiteral("Данные сохранены в файл \"%1\", но система не подтвердила запись папки на диск (код: %2, "
                        "%3): при внезапном отключении питания последние изменения могут быть потеряны.")
    .arg(ATarget)
    .arg(ACode)
    .arg(sxErrorTexts::SystemErrorText(ACode));
}

QString TsxSafeFileSaver::TakeUnconfirmedNote()
{
  std::lock_guard guard(noteLock());
  return std::exchange(unconfirmedNote(), QString());
}

bool TsxSafeFileSaver::Save(const QString& ATarget, const QByteArray& ABytes)
{
  return saveWith(ATarget, [&ABytes](int AFile) { return writeAll(AFile, ABytes.constData(), ABytes.size()); });
}

bool TsxSafeFileSaver::SaveCopyOf(const QString& ATarget, const QString& ASource,
                                  const std::function<void()>& ABeforeReplace)
{
  const QByteArray sourceName = QFile::encodeName(ASource);
  const auto copy = [&sourceName](int AFile) {
    const TsxReadFile source(sourceName);
    if (source.Handle() < 0)
      return source.Error();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
      const ssize_t read = ::read(source.Handle(), buffer.data(), static_cast<std::size_t>(buffer.size()));
      if (read < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      if (read == 0)
        return 0;
      if (const int code = writeAll(AFile, buffer.constData(), read))
        return code;
    }
  };
  return saveWith(ATarget, copy, ABeforeReplace);
}

void TsxSafeFileSaver::SetFaultFunc(TsxFaultFunc AFunc)
{
  std::lock_guard guard(renameLock());
  faultFunc() = std::move(AFunc);
}

void TsxSafeFileSaver::SetRenameFunc(TsxRenameFunc AFunc)
{
  std::lock_guard guard(renameLock());
  renameFunc() = std::move(AFunc);
}
