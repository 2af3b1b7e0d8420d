#include "core/sxAppSingleInstance.h"

#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxKillPoint.h"
#include "platform/sxMessageBox.h"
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
#include <cstdio>
#include <cstdlib>

namespace sxAppSingleInstance {
namespace {

// The show requests' name in the user's runtime folder.
const QString cInstanceName = QStringLiteral("Orvanel/software/Tallyra");

// The held lock, while this process works on the data of a folder, and that folder.
sxPlatformFiles::THandle gInstanceLock = sxPlatformFiles::sxInvalidHandle;
QString gLockedFolder;

struct TsxHoldAnswer
{
  TsxStartDecision Decision = TsxStartDecision::sdCannotTell;
  sxPlatformFiles::TsxLockAttempt Attempt;
};

TsxHoldAnswer hold(const QString& ADataFolder)
{
  TsxHoldAnswer answer;
  const QString path = LockFilePath(ADataFolder);
  // A start that moves to the folder it holds already (or that is asked again) keeps its lock:
  // a second lock of this process on the same file would be refused as another's.
  if (gInstanceLock != sxPlatformFiles::sxInvalidHandle && sxPlatformFiles::HandleIsFile(gInstanceLock, path)) {
    answer.Decision = TsxStartDecision::sdGoOn;
    answer.Attempt.Verdict = sxPlatformFiles::TsxLockVerdict::lvTaken;
    return answer;
  }
  answer.Attempt = sxPlatformFiles::TryLockExclusive(path);
  // Taken, the file the lock is on must still be the one the folder names: a start beside this
  // one that found it missing would make and lock another.
  if (answer.Attempt.Verdict == sxPlatformFiles::TsxLockVerdict::lvTaken &&
      !sxPlatformFiles::HandleIsFile(answer.Attempt.Handle, path)) {
    sxPlatformFiles::CloseHandle(answer.Attempt.Handle);
    answer.Attempt.Handle = sxPlatformFiles::sxInvalidHandle;
    answer.Attempt = sxPlatformFiles::TryLockExclusive(path);
  }
  answer.Decision = DecideStart(answer.Attempt.Verdict, answer.Attempt.Error, answer.Attempt.FileDenied);
  if (answer.Decision == TsxStartDecision::sdGoOn) {
    if (const sxPlatformFiles::THandle old = gInstanceLock; old != sxPlatformFiles::sxInvalidHandle)
      sxKillPoint::Counted([old] { return sxPlatformFiles::CloseHandle(old); });
    gInstanceLock = answer.Attempt.Handle;
    gLockedFolder = QFileInfo(path).absolutePath();
  }
  return answer;
}

[[noreturn]] void endStart(int ACode)
{
  std::fflush(nullptr);
  std::_Exit(ACode);
}

} // namespace

QString GetAppVersion()
{
  return TsxFileVersionInfo::Own().Version().AsString();
}

QString GetFileVersion(const QString& APath)
{
  return TsxFileVersionInfo::GetFileVersion(APath);
}

QString LockFilePath(const QString& ADataFolder)
{
  return sxFileSystemRoutines::ConcatPath(ADataFolder, LockFileName);
}

TsxStartDecision DecideStart(sxPlatformFiles::TsxLockVerdict AVerdict, int AError, bool AFileDenied)
{
  switch (AVerdict) {
  case sxPlatformFiles::TsxLockVerdict::lvTaken:
    return TsxStartDecision::sdGoOn;
  case sxPlatformFiles::TsxLockVerdict::lvHeldElsewhere:
    return TsxStartDecision::sdSecondStart;
  case sxPlatformFiles::TsxLockVerdict::lvCannotLock:
    break;
  }
  // A lock file that is there but may not be opened says that the folder can be written by
  // someone: that someone may be working there.
  if (AFileDenied)
    return TsxStartDecision::sdCannotTell;
  switch (AError) {
  // No file can be made in the folder (nor the folder itself): neither can the program save
  // there, and the data-file service tells the user that the folder cannot be written.
  case EACCES:
  case EPERM:
  case EROFS:
  case ENOENT:
  case ENOTDIR:
    return TsxStartDecision::sdUnguarded;
  // A full disk may have room a moment later, a file system without locks takes writes all
  // the same: the program would write where it cannot tell whether another one does.
  default:
    return TsxStartDecision::sdCannotTell;
  }
}

TsxStartDecision HoldDataFolder(const QString& ADataFolder)
{
  return hold(ADataFolder).Decision;
}

void HoldDataFolderOrEnd(const QString& ADataFolder)
{
  const TsxHoldAnswer answer = hold(ADataFolder);
  switch (answer.Decision) {
  case TsxStartDecision::sdGoOn:
  case TsxStartDecision::sdUnguarded:
    return;
  case TsxStartDecision::sdSecondStart:
    // Nothing of this start is written, not even a line of the log: it is the running
    // program's.
    if (!AskRunningInstanceToShow(3000))
      sxMessageBox::Show(QStringLiteral("Программа уже запущена, но её окно не удалось показать.\r\n\r\n"
                                        "Найдите окно Tallyra на панели задач или закройте программу и запустите её "
                                        "снова."),
                         QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONWARNING);
    endStart(0);
  case TsxStartDecision::sdCannotTell:
    break;
  }
  try {
    sxNotificator::Error<EOSError>(CannotLockMessage(QFileInfo(LockFilePath(ADataFolder)).absolutePath(),
                                                     answer.Attempt.Error, answer.Attempt.FileDenied));
  } catch (const EOSError& E) {
    // Logged where raised: an appended line damages nothing, and says later why the program
    // did not start.
    sxMessageBox::Show(E.Message(), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
  }
  endStart(1);
}

QString WriteRefusal(const QString& ADataFolder)
{
  // A missing folder is nobody's, and asking for its lock would make it.
  if (ADataFolder.isEmpty() || !QFileInfo(ADataFolder).isDir())
    return {};
  const TsxHoldAnswer answer = hold(ADataFolder);
  const QString folder = QDir::toNativeSeparators(QFileInfo(LockFilePath(ADataFolder)).absolutePath());
  switch (answer.Decision) {
  case TsxStartDecision::sdGoOn:
  case TsxStartDecision::sdUnguarded:
    return {};
  case TsxStartDecision::sdSecondStart:
    return QStringLiteral("Изменения не сохранены: с файлом данных в папке \"%1\" работает другая запущенная копия "
                          "программы, и запись из этой копии стёрла бы её изменения.\r\n\r\n"
                          "Закройте эту копию программы без сохранения и продолжайте работу в той, что "
                          "запущена раньше.")
      .arg(folder);
  case TsxStartDecision::sdCannotTell:
    break;
  }
  return QStringLiteral("Изменения не сохранены: не удалось проверить, не работает ли с файлом данных в папке "
                        "\"%1\" другая запущенная копия программы (%2).")
    .arg(folder, CannotLockReason(answer.Attempt.Error, answer.Attempt.FileDenied));
}

QString HeldDataFolder()
{
  return gInstanceLock == sxPlatformFiles::sxInvalidHandle ? QString() : gLockedFolder;
}

bool AcquireSingleInstance()
{
  const QString folder = sxFolders::UserFilesFolder();
  const TsxHoldAnswer answer = hold(folder);
  switch (answer.Decision) {
  case TsxStartDecision::sdGoOn:
  case TsxStartDecision::sdUnguarded:
    return true;
  case TsxStartDecision::sdSecondStart:
    return false;
  case TsxStartDecision::sdCannotTell:
    break;
  }
  sxNotificator::Error<EOSError>(CannotLockMessage(QFileInfo(LockFilePath(folder)).absolutePath(),
                                                   answer.Attempt.Error, answer.Attempt.FileDenied));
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
  case ELOOP:
    return QStringLiteral("на месте файла блокировки лежит ссылка: удалите её");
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
  gLockedFolder.clear();
  if (!sxKillPoint::Counted([handle] { return sxPlatformFiles::CloseHandle(handle); }))
    sxNotificator::RaiseLastOSError();
}

bool HoldsSingleInstance()
{
  return gInstanceLock != sxPlatformFiles::sxInvalidHandle;
}

QString ShowRequestPath()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::tempPath();
  return folder + QLatin1Char('/') + cInstanceName + QStringLiteral(".show");
}

QString MakeShowRequestFolder()
{
  const QString folder = QFileInfo(ShowRequestPath()).absolutePath();
  QDir().mkpath(folder);
  return folder;
}

bool AskRunningInstanceToShow(int ATimeoutMs)
{
  // Each start asks with a file of its own: one that gives up withdraws its own request, so a
  // start beside it never reads that withdrawal as the running instance's answer.
  static std::atomic<int> gRequests{0};
  const QString path = ShowRequestPath() +
                       QStringLiteral(".%1.%2").arg(QCoreApplication::applicationPid()).arg(++gRequests);
  MakeShowRequestFolder();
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
