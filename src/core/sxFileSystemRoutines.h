#pragma once
// Data folders and file routines. Folder texts always end in "/".

#include "platform/sxPlatformFiles.h"

#include <QString>

namespace sxFolders {

// Computes the documents and desktop folders and the default data folder with its log
// and backup folders ("TallyraFiles" in the documents folder). Module initialisation.
void InitialiseFolders();

QString DocumentsFolder();
QString DesktopFolder();
QString UserFilesFolder();
QString AppLogFolder();
QString BackupFolder();

// Moves the data folder (and with it the log and backup folders) to another folder.
void SetUserFilesFolder(const QString& AFolder);

} // namespace sxFolders

// Patient file routines: before touching a file they wait a bounded time for other programs to
// release it and clear its read-only attribute. Files the program itself holds open (the file
// registry) are marked in use and never count as locked for these routines.
class sxFileSystemRoutines
{
public:
  using THandle = sxPlatformFiles::THandle;

  // The in-use list (module initialisation and finalisation empty it).
  static void InitialiseInUseList();
  static void FinaliseInUseList();
  // Marks a path as held open by the program itself, or unmarks it (paths ignore case).
  static void AppLockFile(const QString& APath);
  static void AppUnLockFile(const QString& APath);

  // True when the file exists, is not in use by the program and another holder keeps a lock on it.
  static bool IsFileLocked(const QString& APath);
  // Waits in steps of 10 ms until the file is not locked or the timeout passed; true when free.
  static bool WaitForFileUnlocked(const QString& APath, int ATimeoutMs);
  // The file exists and is not locked.
  static bool CanLoadFile(const QString& APath);

  // Joins path parts with exactly one "/" between two parts.
  static QString ConcatPath(const QString& A, const QString& B);
  static QString ConcatPath(const QString& A, const QString& B, const QString& C);

  static bool FileExists(const QString& APath);
  static bool PathExists(const QString& AFolder);
  // Creates the folder with all missing parents; raises EOSError when that fails.
  static void ForceDirectories(const QString& AFolder);
  // Creates an empty file when missing; raises EOSError when that fails.
  static void CreateFileIfNotExists(const QString& APath);

  // The file's size in bytes; 0 when it does not exist.
  static qint64 FileSize(const QString& APath);
  // The size divided by 1024 while it is above 920 (at most five times), in the automatic money
  // form followed by the unit: "900Б", "0,90КБ", "1МБ".
  static QString FileSizeName(const QString& APath);
  static QString FileSizeName(qint64 ASize);

  // Asks the system to write the file's buffers to disk, ignoring the outcome.
  static void FlushFileBuffers(THandle AHandle);
  // The same by path for an existing file; raises EOSError when the file cannot be opened.
  static void FlushFileBuffers(const QString& APath);
  // false instead of raising, and false for a missing file.
  static bool TryFlushFileBuffers(const QString& APath);
  static bool TryFlushFileBuffers(THandle AHandle);

  // Sets or clears the read-only attribute, keeping the other permissions; true when done.
  static bool SetFileReadonly(const QString& APath, bool AReadOnly);
  // The same, raising EOSError on failure.
  static void SetFileReadonlyE(const QString& APath, bool AReadOnly);

  // Copies the file, replacing an existing target (after up to 100 ms of waiting for it and
  // clearing its read-only attribute; false when that attribute cannot be cleared). Raises
  // EOSError when the copy fails.
  static bool CopyFile(const QString& ASource, const QString& ATarget);
  // Flushes the source, copies, flushes the target.
  static bool CopyFileEx(const QString& ASource, const QString& ATarget);
  // Moves the file; never replaces an existing target (then false and nothing changes).
  static bool MoveFile(const QString& ASource, const QString& ATarget);
  // MoveFile, raising EOSError on failure.
  static void MoveFileE(const QString& ASource, const QString& ATarget);
  // Flushes the source, then MoveFile.
  static bool MoveFileEx(const QString& ASource, const QString& ATarget);
  // false when the source is missing or stays locked for a second; otherwise renames it, raising
  // EOSError when that fails (an existing target included).
  static bool RenameFile(const QString& ASource, const QString& ATarget);
  // Deletes the file after waiting up to 15 s for it to be released; a missing file counts as
  // removed.
  static bool RemoveFile(const QString& APath);
  // Deletes the folder with everything in it; a missing folder counts as removed.
  static bool ForceRemoveDir(const QString& AFolder);

  // Opens the file with the desktop's handler for its type.
  static bool RunFile(const QString& APath);
  // Shows the file in the file manager.
  static bool LocateFile(const QString& APath);
};
