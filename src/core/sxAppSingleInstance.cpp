#include "core/sxAppSingleInstance.h"

#include "core/sxExceptions.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxPlatformFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace sxAppSingleInstance {
namespace {

const QString cInstanceName = QStringLiteral("Orvanel/software/Tallyra");

// The held lock, while this process is the running instance.
sxPlatformFiles::THandle gInstanceLock = sxPlatformFiles::sxInvalidHandle;

} // namespace

QString GetAppVersion()
{
  return TsxFileVersionInfo::Own().Version().AsString();
}

QString GetFileVersion(const QString& APath)
{
  return TsxFileVersionInfo::GetFileVersion(APath);
}

QString LockFilePath()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::tempPath();
  return folder + QLatin1Char('/') + cInstanceName;
}

bool AcquireSingleInstance()
{
  const QString path = LockFilePath();
  const sxPlatformFiles::TsxLockAttempt attempt = sxPlatformFiles::TryLockExclusive(path);
  switch (attempt.Verdict) {
  case sxPlatformFiles::TsxLockVerdict::lvTaken:
    gInstanceLock = attempt.Handle;
    return true;
  case sxPlatformFiles::TsxLockVerdict::lvHeldElsewhere:
    return false;
  case sxPlatformFiles::TsxLockVerdict::lvCannotLock:
    break;
  }
  sxNotificator::Error<EOSError>(
    CannotLockMessage(QFileInfo(path).absolutePath(), attempt.Error, attempt.FileDenied));
}

QString CannotLockReason(int AError, bool AFileDenied)
{
  // The folder may be writable: what stands in the way is the file another account left there.
  if (AFileDenied)
    return QStringLiteral("в ней лежит файл блокировки, который нельзя открыть: он принадлежит другому "
                          "пользователю или закрыт для чтения");
  switch (AError) {
  case EACCES:
  case EPERM:
    return QStringLiteral("нет прав на запись в эту папку");
  case EROFS:
    return QStringLiteral("диск с этой папкой доступен только для чтения");
  case ENOSPC:
    return QStringLiteral("на диске нет свободного места");
  case EDQUOT:
    return QStringLiteral("исчерпана дисковая квота пользователя");
  case ENOENT:
    return QStringLiteral("папки нет и её не удалось создать");
  case ENOTDIR:
    return QStringLiteral("на месте этой папки или одной из папок её пути лежит файл");
  case ENOLCK:
  case ENOSYS:
  case EBADF:
  case EINVAL:
  case EOPNOTSUPP:
    return QStringLiteral("файловая система этой папки не поддерживает блокировку файлов");
  default:
    return sxErrorTexts::SystemErrorText(AError);
  }
}

QString CannotLockMessage(const QString& AFolder, int AError, bool AFileDenied)
{
  return QStringLiteral("Не удалось проверить, не запущена ли программа уже: в папке \"%1\" нельзя создать файл "
                        "блокировки (%2).\r\n\r\n"
                        "Программа не запущена: без этой проверки две её копии могли бы одновременно записывать "
                        "один файл данных и стереть изменения друг друга. Устраните причину и запустите программу "
                        "снова.")
    .arg(QDir::toNativeSeparators(AFolder), CannotLockReason(AError, AFileDenied));
}

void ReleaseSingleInstance()
{
  if (gInstanceLock == sxPlatformFiles::sxInvalidHandle)
    return;
  const sxPlatformFiles::THandle handle = gInstanceLock;
  gInstanceLock = sxPlatformFiles::sxInvalidHandle;
  if (!sxPlatformFiles::CloseHandle(handle))
    sxNotificator::RaiseLastOSError();
}

bool HoldsSingleInstance()
{
  return gInstanceLock != sxPlatformFiles::sxInvalidHandle;
}

QString ShowRequestPath()
{
  return LockFilePath() + QStringLiteral(".show");
}

bool AskRunningInstanceToShow(int ATimeoutMs)
{
  // Each start asks with a file of its own: one that gives up withdraws its own request, so a
  // start beside it never reads that withdrawal as the running instance's answer.
  static std::atomic<int> gRequests{0};
  const QString path = ShowRequestPath() +
                       QStringLiteral(".%1.%2").arg(QCoreApplication::applicationPid()).arg(++gRequests);
  {
    QFile request(path);
    if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return false;
    request.write(QByteArray::number(QCoreApplication::applicationPid()));
  }
  const QDeadlineTimer deadline(ATimeoutMs);
  while (!deadline.hasExpired()) {
    if (!QFile::exists(path))
      return true;
    QThread::msleep(20);
  }
  // Nobody took it: a later start must not find it waiting.
  return !QFile::remove(path) && !QFile::exists(path);
}

bool TakeShowRequest()
{
  const QFileInfo stem(ShowRequestPath());
  QDir folder = stem.absoluteDir();
  bool taken = false;
  for (const QString& name : folder.entryList({stem.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
    taken = folder.remove(name) || taken;
  return taken;
}

} // namespace sxAppSingleInstance
