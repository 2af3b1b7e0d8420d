#include "core/sxFileSystemRoutines.h"

#include "core/sxExceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace sxFolders {
namespace {

const QString cUserFilesFolderName = QStringLiteral("TallyraFiles");
const QString cBackupFolderName = QStringLiteral("Backup");

struct Folders
{
  std::mutex lock;
  QString documents;
  QString desktop;
  QString userFiles;
  QString appLog;
  QString backup;
};

Folders& folders()
{
  static Folders f;
  return f;
}

QString withSlash(const QString& AFolder)
{
  if (AFolder.isEmpty() || AFolder.endsWith(QLatin1Char('/')))
    return AFolder;
  return AFolder + QLatin1Char('/');
}

QString read(QString Folders::*AMember)
{
  auto& f = folders();
  std::lock_guard guard(f.lock);
  return f.*AMember;
}

} // namespace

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
  f.userFiles = f.documents + cUserFilesFolderName + QLatin1Char('/');
  f.appLog = f.userFiles;
  f.backup = f.userFiles + cBackupFolderName + QLatin1Char('/');
}

QString DocumentsFolder() { return read(&Folders::documents); }
QString DesktopFolder() { return read(&Folders::desktop); }
QString UserFilesFolder() { return read(&Folders::userFiles); }
QString AppLogFolder() { return read(&Folders::appLog); }
QString BackupFolder() { return read(&Folders::backup); }

void SetUserFilesFolder(const QString& AFolder)
{
  auto& f = folders();
  std::lock_guard guard(f.lock);
  if (AFolder == f.userFiles)
    return;
  f.userFiles = withSlash(AFolder);
  f.appLog = f.userFiles;
  f.backup = f.userFiles + cBackupFolderName + QLatin1Char('/');
}

} // namespace sxFolders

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

bool sxFileSystemRoutines::FileExists(const QString& APath)
{
  const QFileInfo info(APath);
  return info.exists() && !info.isDir();
}

bool sxFileSystemRoutines::PathExists(const QString& AFolder)
{
  return QFileInfo(AFolder).isDir();
}

void sxFileSystemRoutines::ForceDirectories(const QString& AFolder)
{
  if (AFolder.isEmpty() || PathExists(AFolder))
    return;
  if (!QDir().mkpath(AFolder))
    throw EOSError(QStringLiteral("Не удалось создать папку \"%1\"").arg(AFolder));
}

void sxFileSystemRoutines::CreateFileIfNotExists(const QString& APath)
{
  if (FileExists(APath))
    return;
  QFile file(APath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EOSError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(APath, file.errorString()));
}
