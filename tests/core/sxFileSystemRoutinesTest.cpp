/*
 * Checks the file routines on a Linux file system. It covers joining paths, the user files folder
 * and the folders derived from it, and telling a file locked by another process from one that is
 * read-only, unreadable or missing. It also covers moving, renaming, copying and removing files
 * and folders, the Russian reasons given when a folder cannot be made, size names, flushing and
 * the desktop calls. The lock tests fork a helper process through TsxForeignLock, and the desktop
 * calls go to a recording IsxDesktopServices that the test installs and removes.
 */
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "platform/sxDesktopServices.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using R = sxFileSystemRoutines;

QString homeFile(const QString& AName)
{
  // Test files sit in the home folder from sxTest, joined with one slash.
  return sxTest::HomeFolder() + QLatin1Char('/') + AName;
}

QString makeFile(const QString& AName, const QByteArray& AContent)
{
  const QString path = homeFile(AName);
  sxTest::WriteFile(path, AContent);
  return path;
}

// Another process holding an flock on a file until the object goes away.
class TsxForeignLock
{
public:
  // The ready pipe carries one byte from the child, '1' when it holds the lock. FRelease keeps the
  // child waiting until the parent closes its write end.
  explicit TsxForeignLock(const QString& APath)
  {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(FRelease), 0);
    const QByteArray path = QFile::encodeName(APath);
    // After fork the child runs this constructor too. It must leave by _exit, so that it never
    // returns into the test framework or runs exit handlers.
    FChild = ::fork();
    if (FChild == 0) {
      // Only async-signal-safe calls in the child.
      const int fd = ::open(path.constData(), O_RDONLY);
      // The child opens the file read-only, takes the exclusive lock and reports whether that
      // worked. It closes its own copy of the release write end, so its read sees end of file once
      // the parent closes the last one.
      char byte = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
      (void)!::write(ready[1], &byte, 1);
      ::close(FRelease[1]);
      (void)!::read(FRelease[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(FRelease[0]);
    char byte = '0';
    // Reading the byte blocks until the child has tried the lock, so the test never checks before
    // the lock is taken.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, '1') << "the helper process could not lock the file";
    ::close(ready[0]);
  }

  ~TsxForeignLock() { Release(); }

  void Release()
  {
    // FChild at -1 means there is nothing to release, which lets the destructor run after an
    // explicit Release.
    if (FChild <= 0)
      return;
    ::close(FRelease[1]);
    int status = 0;
    ::waitpid(FChild, &status, 0);
    FChild = -1;
  }

private:
  pid_t FChild = -1;
  int FRelease[2] = {-1, -1};
};

class TsxRecordingDesktop : public IsxDesktopServices
{
public:
  // Records the call and reports success without opening anything.
  bool OpenFile(const QString& AFilePath) override
  {
    Calls << QStringLiteral("open ") + AFilePath;
    return true;
  }
  bool ShowInFileManager(const QString& AFilePath) override
  {
    Calls << QStringLiteral("show ") + AFilePath;
    return true;
  }
  QStringList Calls;
};

} // namespace

TEST(FileSystemRoutines, ConcatPathPutsExactlyOneSlashBetweenParts)
{
  struct Case
  {
    const char* name;
    QString a, b, expected;
  };
  // An empty left part gives the right part alone, without a leading slash.
  const Case cases[] = {
    {"plain parts", QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a/b")},
    {"left ends in slash", QStringLiteral("a/"), QStringLiteral("b"), QStringLiteral("a/b")},
    {"right starts with slash", QStringLiteral("a"), QStringLiteral("/b"), QStringLiteral("a/b")},
    {"both have one", QStringLiteral("a/"), QStringLiteral("/b"), QStringLiteral("a/b")},
    {"empty left", QString(), QStringLiteral("b"), QStringLiteral("b")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R::ConcatPath(c.a, c.b), c.expected) << c.name;
  EXPECT_EQ(R::ConcatPath(QStringLiteral("/home/"), QStringLiteral("x"), QStringLiteral("y.xml")),
            QStringLiteral("/home/x/y.xml"));
}

TEST(FileSystemRoutines, SetUserFilesFolderMovesLogAndBackupFolders)
{
  const QString before = sxFolders::UserFilesFolder();
  // The folder paths end in a slash, and the new folder gets one added.
  EXPECT_EQ(before, sxFolders::DocumentsFolder() + QStringLiteral("TallyraFiles/"));
  sxFolders::SetUserFilesFolder(QStringLiteral("/data/elsewhere"));
  EXPECT_EQ(sxFolders::UserFilesFolder(), QStringLiteral("/data/elsewhere/"));
  // The log folder follows the user files folder, and the backup folder is a subfolder of it.
  EXPECT_EQ(sxFolders::AppLogFolder(), QStringLiteral("/data/elsewhere/"));
  EXPECT_EQ(sxFolders::BackupFolder(), QStringLiteral("/data/elsewhere/Backup/"));
}

TEST(FileSystemRoutinesLocks, ReadOnlyFileIsNotLocked)
{
  const QString path = makeFile(QStringLiteral("readonly.xml"), "<a/>");
  ASSERT_TRUE(R::SetFileReadonly(path, true));
  // SetFileReadonly clears all three write bits.
  EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  EXPECT_FALSE(R::IsFileLocked(path));
  EXPECT_TRUE(R::CanLoadFile(path));
}

TEST(FileSystemRoutinesLocks, UnreadableFileIsNotLocked)
{
  const QString path = makeFile(QStringLiteral("secret.xml"), "<a/>");
  // chmod 0 removes every permission so the file cannot be opened, yet that is still not taken as
  // a lock.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  EXPECT_FALSE(R::IsFileLocked(path));
}

TEST(FileSystemRoutinesLocks, FileHeldByAnotherProcessIsLockedUntilReleased)
{
  const QString path = makeFile(QStringLiteral("held.xml"), "<a/>");
  TsxForeignLock foreign(path);
  EXPECT_TRUE(R::IsFileLocked(path));
  EXPECT_FALSE(R::CanLoadFile(path));
  // The wait gives up while the lock is held.
  EXPECT_FALSE(R::WaitForFileUnlocked(path, 30));

  // The program's own files never count as locked.
  R::AppLockFile(path.toUpper()); // paths of the in-use list ignore case
  EXPECT_FALSE(R::IsFileLocked(path));
  R::AppUnLockFile(path.toUpper());
  EXPECT_TRUE(R::IsFileLocked(path));

  foreign.Release();
  EXPECT_FALSE(R::IsFileLocked(path));
  // With the lock gone, a wait of 0 answers true at once.
  EXPECT_TRUE(R::WaitForFileUnlocked(path, 0));
}

TEST(FileSystemRoutinesLocks, MissingFileIsNotLocked)
{
  EXPECT_FALSE(R::IsFileLocked(homeFile(QStringLiteral("missing.xml"))));
  EXPECT_FALSE(R::CanLoadFile(homeFile(QStringLiteral("missing.xml"))));
}

TEST(FileSystemRoutinesMoves, MoveOntoAnExistingFileAnswersFalseAndChangesNeither)
{
  const QString source = makeFile(QStringLiteral("source.xml"), "source");
  const QString target = makeFile(QStringLiteral("target.xml"), "target");
  // MoveFile reports a taken target with false, while MoveFileE raises EOSError for the same case;
  // neither file changes.
  EXPECT_FALSE(R::MoveFile(source, target));
  EXPECT_EQ(sxTest::ReadFile(source), QByteArray("source"));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("target"));
  EXPECT_THROW(R::MoveFileE(source, target), EOSError);
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("target"));
}

TEST(FileSystemRoutinesMoves, MoveOfAReadOnlyFileToANewPlace)
{
  const QString source = makeFile(QStringLiteral("source.xml"), "source");
  const QString target = homeFile(QStringLiteral("sub/target.xml"));
  QDir().mkpath(QFileInfo(target).absolutePath());
  R::SetFileReadonly(source, true);
  // A read-only source can still be moved, since moving depends on the folders' permissions, not
  // the file's own write bit.
  EXPECT_TRUE(R::MoveFile(source, target));
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("source"));
}

TEST(FileSystemRoutinesMoves, MoveAcrossFileSystemsCopiesAndDeletes)
{
  // /dev/shm serves as a second file system. The test is skipped when it is missing or sits on the
  // same device as the home folder.
  QTemporaryDir other(QStringLiteral("/dev/shm/tallyra-move-XXXXXX"));
  struct stat home
  {};
  struct stat shm
  {};
  if (!other.isValid() || ::stat(QFile::encodeName(sxTest::HomeFolder()).constData(), &home) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &shm) != 0 || home.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system to move to";

  const QString source = makeFile(QStringLiteral("source.xml"), "across");
  const QString target = other.path() + QStringLiteral("/target.xml");
  EXPECT_TRUE(R::MoveFile(source, target));
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("across"));
  // Only the target is left in that folder, so the move leaves no temporary or hidden file.
  EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.xml")});

  const QString back = makeFile(QStringLiteral("back.xml"), "back");
  // Across file systems a taken target is refused as well, and both files stay as they were.
  EXPECT_FALSE(R::MoveFile(back, target));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("across"));
  EXPECT_EQ(sxTest::ReadFile(back), QByteArray("back"));
}

TEST(FileSystemRoutinesMoves, RenameAnswersFalseForAMissingFileAndRaisesOnAnExistingTarget)
{
  // RenameFile answers false for a missing source, but raises EOSError for a taken target.
  EXPECT_FALSE(R::RenameFile(homeFile(QStringLiteral("missing.xml")), homeFile(QStringLiteral("new.xml"))));
  EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("new.xml"))));

  const QString source = makeFile(QStringLiteral("a.xml"), "a");
  const QString target = makeFile(QStringLiteral("b.xml"), "b");
  EXPECT_THROW(R::RenameFile(source, target), EOSError);
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("b"));

  EXPECT_TRUE(R::RenameFile(source, homeFile(QStringLiteral("c.xml"))));
  EXPECT_EQ(sxTest::ReadFile(homeFile(QStringLiteral("c.xml"))), QByteArray("a"));
  EXPECT_FALSE(QFile::exists(source));
}

TEST(FileSystemRoutinesMoves, CopyReplacesAReadOnlyTargetAndRaisesForAMissingSource)
{
  const QString source = makeFile(QStringLiteral("source.xml"), "new content");
  const QString target = makeFile(QStringLiteral("target.xml"), "old");
  R::SetFileReadonly(target, true);
  // CopyFileEx overwrites a read-only target and keeps the source.
  EXPECT_TRUE(R::CopyFileEx(source, target));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("new content"));
  EXPECT_EQ(sxTest::ReadFile(source), QByteArray("new content"));
  // The home folder holds only the two files, so no temporary copy is left behind.
  EXPECT_EQ(QDir(sxTest::HomeFolder()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("source.xml"), QStringLiteral("target.xml")}));

  // A missing source raises and leaves the target's content as it was.
  EXPECT_THROW(R::CopyFile(homeFile(QStringLiteral("missing.xml")), target), EOSError);
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("new content"));
}

TEST(FileSystemRoutinesRemove, RemoveFileAndForceRemoveDir)
{
  // A file that is not there counts as removed.
  EXPECT_TRUE(R::RemoveFile(homeFile(QStringLiteral("missing.xml"))));
  const QString readOnly = makeFile(QStringLiteral("ro.xml"), "x");
  R::SetFileReadonly(readOnly, true);
  EXPECT_TRUE(R::RemoveFile(readOnly));
  EXPECT_FALSE(QFile::exists(readOnly));

  const QString folder = homeFile(QStringLiteral("tree"));
  makeFile(QStringLiteral("tree/a.xml"), "a");
  makeFile(QStringLiteral("tree/deep/er/b.xml"), "b");
  R::SetFileReadonly(homeFile(QStringLiteral("tree/deep/er/b.xml")), true);
  // Neither a trailing slash nor a read-only file deep in the tree stops the removal.
  EXPECT_TRUE(R::ForceRemoveDir(folder + QLatin1Char('/')));
  EXPECT_FALSE(QFileInfo::exists(folder));
  // Removing a folder that no longer exists answers true.
  EXPECT_TRUE(R::ForceRemoveDir(folder));
}

// A folder that cannot be made is named with the system's reason, in Russian (a read-only disk,
// no rights, a file where a folder should be).
TEST(FileSystemRoutines, AFolderNotMadeIsNamedWithItsReason)
{
  makeFile(QStringLiteral("plain.txt"), "x");
  // Each case gives a path that cannot be made. One passes through an ordinary file; the other has
  // a 300-character name, past the 255-byte name limit of common Linux file systems.
  const struct
  {
    const char* Name;
    QString Folder;
    QString Reason;
  } cases[] = {
    {"a file on the way", homeFile(QStringLiteral("plain.txt/Backup/2024-06-19 10.00.00")),
     QStringLiteral("на месте одной из папок пути лежит файл")},
    {"a name too long", homeFile(QStringLiteral("Backup/") + QString(300, QLatin1Char('a'))),
     QStringLiteral("слишком длинное имя файла или путь")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      R::ForceDirectories(c.Folder);
      ADD_FAILURE() << "made";
    } catch (const EsxException& E) {
      // The message quotes the folder and appends the reason after a colon.
      EXPECT_EQ(E.Message(), QStringLiteral("Не удалось создать папку \"%1\": %2").arg(c.Folder, c.Reason));
    }
  }
}

TEST(FileSystemRoutinesRemove, ForceRemoveDirOfALinkKeepsWhatItPointsAt)
{
  const QString kept = makeFile(QStringLiteral("kept/a.xml"), "a");
  const QString link = homeFile(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(homeFile(QStringLiteral("kept")), link));
  // The link itself is removed, while the folder it pointed at and the file inside stay.
  EXPECT_TRUE(R::ForceRemoveDir(link));
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFile::exists(kept));
}

TEST(FileSystemRoutines, FileSizeNameTakesTheUnitThatKeepsTheNumberAt920OrBelow)
{
  struct Case
  {
    qint64 size;
    const char* expected;
  };
  // A size above 920 of one unit moves to the next unit: 921 bytes is 921/1024 = 0.8994 КБ, shown
  // as 0,90. Whole numbers drop the decimals, as in 1МБ. 2000 PB is still written in ПБ and
  // grouped.
  const Case cases[] = {
    {0, "0Б"},
    {900, "900Б"},
    {920, "920Б"},
    {921, "0,90КБ"},
    {1536, "1,50КБ"},
    {1024 * 1024, "1МБ"},
    {qint64(5) * 1024 * 1024 * 1024, "5ГБ"},
    {qint64(1) << 50, "1ПБ"},
    {qint64(2000) << 50, "2\xC2\xA0"
                         "000ПБ"}, // grouped with the locale's no-break space
  };
  for (const Case& c : cases)
    EXPECT_EQ(R::FileSizeName(c.size), QString::fromUtf8(c.expected)) << c.size;
  // Given a path, FileSizeName reads the file's size: 1536 bytes is 1,50КБ, and a missing file
  // counts as 0 bytes.
  EXPECT_EQ(R::FileSizeName(makeFile(QStringLiteral("sized.bin"), QByteArray(1536, 'x'))), QStringLiteral("1,50КБ"));
  EXPECT_EQ(R::FileSizeName(homeFile(QStringLiteral("missing.bin"))), QStringLiteral("0Б"));
}

TEST(FileSystemRoutines, SizesFlushesAndDesktopCalls)
{
  const QString path = makeFile(QStringLiteral("sized.xml"), QByteArray(1500, 'x'));
  EXPECT_EQ(R::FileSize(path), 1500);
  EXPECT_EQ(R::FileSize(homeFile(QStringLiteral("missing.xml"))), 0);

  EXPECT_NO_THROW(R::FlushFileBuffers(path));
  // FlushFileBuffers ignores a missing file, while TryFlushFileBuffers reports it with false and
  // SetFileReadonlyE raises.
  EXPECT_NO_THROW(R::FlushFileBuffers(homeFile(QStringLiteral("missing.xml"))));
  EXPECT_TRUE(R::TryFlushFileBuffers(path));
  EXPECT_FALSE(R::TryFlushFileBuffers(homeFile(QStringLiteral("missing.xml"))));
  EXPECT_THROW(R::SetFileReadonlyE(homeFile(QStringLiteral("missing.xml")), true), EOSError);

  auto desktop = std::make_shared<TsxRecordingDesktop>();
  sxDesktopServices::SetServices(desktop);
  // RunFile goes to OpenFile and LocateFile to ShowInFileManager of the installed services.
  EXPECT_TRUE(R::RunFile(path));
  EXPECT_TRUE(R::LocateFile(path));
  // The services are removed before the check, so a failure cannot leave the recorder installed.
  sxDesktopServices::SetServices(nullptr);
  EXPECT_EQ(desktop->Calls, (QStringList{QStringLiteral("open ") + path, QStringLiteral("show ") + path}));
}
