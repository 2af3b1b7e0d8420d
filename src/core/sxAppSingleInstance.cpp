#include "core/sxAppSingleInstance.h"

#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace sxAppSingleInstance
