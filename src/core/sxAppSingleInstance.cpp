#include "core/sxAppSingleInstance.h"

#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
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
  bool heldElsewhere = false;
  const sxPlatformFiles::THandle handle = sxPlatformFiles::TryLockExclusive(LockFilePath(), heldElsewhere);
  if (handle != sxPlatformFiles::sxInvalidHandle) {
    gInstanceLock = handle;
    return true;
  }
  // A lock file this user may not open belongs to someone else's run (another account's
  // file in a shared folder): as with a lock held elsewhere, this is not the first instance.
  if (heldElsewhere || errno == EACCES || errno == EPERM)
    return false;
  sxNotificator::RaiseLastOSError();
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
