// The exclusive lock on a lock file: a lock that stands is another holder's; a lock file or
// folder that cannot be made, or a flock the file system refuses, is not, and says so.

#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using sxPlatformFiles::TsxLockVerdict;

TEST(LockFile, OnlyALockThatStandsIsAnotherHoldersAnyOtherFailureIsNoLockAtAll)
{
  struct Case
  {
    const char* Name;
    int OpenError;
    int LockError;
    TsxLockVerdict Verdict;
  };
  const Case cases[] = {
    {"opened and locked", 0, 0, TsxLockVerdict::lvTaken},
    {"locked by another", 0, EWOULDBLOCK, TsxLockVerdict::lvHeldElsewhere},
    {"no permission to write the folder", EACCES, 0, TsxLockVerdict::lvCannotLock},
    {"the folder may not be changed", EPERM, 0, TsxLockVerdict::lvCannotLock},
    {"a read-only file system", EROFS, 0, TsxLockVerdict::lvCannotLock},
    {"a full disk", ENOSPC, 0, TsxLockVerdict::lvCannotLock},
    {"a quota used up", EDQUOT, 0, TsxLockVerdict::lvCannotLock},
    {"a folder that could not be made", ENOENT, 0, TsxLockVerdict::lvCannotLock},
    {"a file where a folder should be", ENOTDIR, 0, TsxLockVerdict::lvCannotLock},
    {"an input/output error", EIO, 0, TsxLockVerdict::lvCannotLock},
    {"not opened, whatever the lock said", EACCES, EWOULDBLOCK, TsxLockVerdict::lvCannotLock},
    {"no locks on this file system", 0, ENOLCK, TsxLockVerdict::lvCannotLock},
    {"locks not supported", 0, EOPNOTSUPP, TsxLockVerdict::lvCannotLock},
    {"a descriptor flock refuses", 0, EBADF, TsxLockVerdict::lvCannotLock},
    {"interrupted", 0, EINTR, TsxLockVerdict::lvCannotLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxPlatformFiles::LockVerdict(c.OpenError, c.LockError), c.Verdict);
  }
}

// On real files: the lock taken (with its missing folders made), held by another descriptor,
// taken again through a lock file that may no longer be written, and not to be had where a
// file stands in place of its folder (the reason kept).
TEST(LockFile, TheVerdictOfRealTriesNamesTheReason)
{
  QTemporaryDir home;
  const QString lock = home.path() + QStringLiteral("/run/Orvanel/software/Tallyra");
  const QByteArray lockName = QFile::encodeName(lock);

  sxPlatformFiles::TsxLockAttempt first = sxPlatformFiles::TryLockExclusive(lock);
  EXPECT_EQ(first.Verdict, TsxLockVerdict::lvTaken);
  EXPECT_EQ(first.Error, 0);
  ASSERT_NE(first.Handle, sxPlatformFiles::sxInvalidHandle);

  const sxPlatformFiles::TsxLockAttempt second = sxPlatformFiles::TryLockExclusive(lock);
  EXPECT_EQ(second.Verdict, TsxLockVerdict::lvHeldElsewhere);
  EXPECT_EQ(second.Error, EWOULDBLOCK);
  EXPECT_EQ(second.Handle, sxPlatformFiles::sxInvalidHandle);
  ASSERT_TRUE(sxPlatformFiles::CloseHandle(first.Handle));

  // A lock file without any write permission (kept from an earlier run) still takes the lock;
  // as root the permission is no bar anyway.
  ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::ReadOwner));
  first = sxPlatformFiles::TryLockExclusive(lock);
  EXPECT_EQ(first.Verdict, TsxLockVerdict::lvTaken);
  ASSERT_NE(first.Handle, sxPlatformFiles::sxInvalidHandle);
  const int other = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the read-only descriptor's lock does not stand";
  ::close(other);
  ASSERT_TRUE(sxPlatformFiles::CloseHandle(first.Handle));

  // A file where the lock's folder should be.
  const QString blocked = home.path() + QStringLiteral("/blocked");
  QFile file(blocked + QStringLiteral("/Orvanel"));
  ASSERT_TRUE(QDir().mkpath(blocked));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const sxPlatformFiles::TsxLockAttempt none =
    sxPlatformFiles::TryLockExclusive(blocked + QStringLiteral("/Orvanel/software/Tallyra"));
  EXPECT_EQ(none.Verdict, TsxLockVerdict::lvCannotLock);
  EXPECT_EQ(none.Error, ENOTDIR);
  EXPECT_EQ(none.Handle, sxPlatformFiles::sxInvalidHandle);
}

// Another account's lock file in a folder this user may write: the lock cannot be had, and it
// is the file, not the folder, that stands in the way (the user is told so); a lock file that
// may not be made in a folder of someone else's is the folder's fault.
TEST(LockFile, AnotherAccountsLockFileIsNamedAsWhatStandsInTheWay)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can make a file of another account";
  QTemporaryDir home;
  const QByteArray homeName = QFile::encodeName(home.path());
  const QString own = home.path() + QStringLiteral("/own");
  const QString foreign = home.path() + QStringLiteral("/foreign");
  ASSERT_TRUE(QDir().mkpath(own));
  ASSERT_TRUE(QDir().mkpath(foreign));
  // The other account's lock file, where this user (nobody) may write the folder.
  sxPlatformFiles::TsxLockAttempt taken = sxPlatformFiles::TryLockExclusive(own + QStringLiteral("/Tallyra"));
  ASSERT_EQ(taken.Verdict, TsxLockVerdict::lvTaken);
  ASSERT_TRUE(sxPlatformFiles::CloseHandle(taken.Handle));
  // Closed for reading too: one that others may read is locked as it is.
  ASSERT_EQ(::chmod(QFile::encodeName(own + QStringLiteral("/Tallyra")).constData(), 0600), 0);
  ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(homeName.constData(), 0711), 0);
  struct Case
  {
    const char* Name;
    QString Path;
    int Error;
    bool FileDenied;
  };
  const Case cases[] = {
    {"another account's lock file, closed for reading, in this user's folder", own + QStringLiteral("/Tallyra"), EACCES, true},
    {"no lock file, in another account's folder", foreign + QStringLiteral("/Tallyra"), EACCES, false},
  };
  ::setfsuid(65534);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const sxPlatformFiles::TsxLockAttempt attempt = sxPlatformFiles::TryLockExclusive(c.Path);
    EXPECT_EQ(attempt.Verdict, TsxLockVerdict::lvCannotLock);
    EXPECT_EQ(attempt.Error, c.Error);
    EXPECT_EQ(attempt.FileDenied, c.FileDenied);
    EXPECT_EQ(attempt.Handle, sxPlatformFiles::sxInvalidHandle);
  }
  ::setfsuid(0);
  ::chmod(homeName.constData(), 0700);
}

// The last hold on a file whose name is gone is let go of on a thread of its own: the handle is
// closed soon after, and the caller does not wait for it; no handle at all is nothing to close.
TEST(PlatformFiles, AHandleClosedApartIsClosedSoonAfter)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("replaced.idt"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(1 << 20, 'x')), 1 << 20);
  }
  const sxPlatformFiles::THandle handle = sxPlatformFiles::OpenForReading(path);
  ASSERT_NE(handle, sxPlatformFiles::sxInvalidHandle);
  ASSERT_TRUE(QFile::remove(path));
  sxPlatformFiles::CloseHandleApart(handle);
  // Looked at through the process's table of handles, not through the handle itself, which
  // the closing thread owns now.
  const QByteArray entry = "/proc/self/fd/" + QByteArray::number(handle);
  bool closed = false;
  for (int i = 0; i < 500 && !closed; ++i) {
    char target[256];
    closed = ::readlink(entry.constData(), target, sizeof target) < 0 && errno == ENOENT;
    if (!closed)
      ::usleep(10000);
  }
  EXPECT_TRUE(closed) << "the handle is still open after 5 s";
  sxPlatformFiles::CloseHandleApart(sxPlatformFiles::sxInvalidHandle);
}
