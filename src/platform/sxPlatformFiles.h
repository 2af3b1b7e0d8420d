#pragma once
// Linux file primitives behind the patient file routines of the core: lock probes, moves
// that never overwrite, copies that replace atomically, handles and the read-only bit.
// Every call that answers false (or -1) leaves the reason in errno.

#include <QString>
#include <cstdint>
#include <functional>

namespace sxPlatformFiles {

// The steps of a copy (CopyReplace; a move across file systems passes the first two) and of
// making folders, as a test may fail them.
enum class TsxFileStep : std::uint8_t
{
  fsMakeFolder,      // a folder made with its parents (the path: the folder)
  fsCreateTemporary, // the copy's temporary file made beside the target (the path: the target)
  fsWrite,           // the content written into it (the path: the target)
  fsRename           // the temporary file renamed over the target (the path: the target)
};
// Tests only: asked before each such step; a non-zero errno value makes the step fail with it
// as the system would (a write that fails has written part of the content first). An empty
// function lets every step run.
using TsxFileFaultFunc = std::function<int(TsxFileStep AStep, const QString& APath)>;
void SetFileFaultFunc(TsxFileFaultFunc AFunc);
// The errno value a test gives the step; 0 when the step runs for real.
int InjectedFault(TsxFileStep AStep, const QString& APath);

// A system file handle (a descriptor); sxInvalidHandle when there is none.
using THandle = int;
constexpr THandle sxInvalidHandle = -1;

// True when another open file description holds an flock on the file. The probe opens the
// file read-only, so a read-only file is not "locked"; a file that cannot be opened at all
// (missing, no permission) is not locked either.
bool IsLockedByOther(const QString& APath);

// Renames or moves a file; fails with EEXIST when the target exists. Across file systems the
// file is copied next to the target, moved into place and the source deleted.
bool MoveNoReplace(const QString& ASource, const QString& ATarget);

// Copies a file's content and permissions, replacing an existing target in one step (the copy
// goes to a temporary file in the target's folder first).
bool CopyReplace(const QString& ASource, const QString& ATarget);
// The name of that temporary file: "." + the target's name + ".~" + five letters or digits
// (ARandom). The "~" keeps it apart from other programs' temporary names of the same shape
// (rsync's ".name.XXXXXX") and from a user's own ".name.backup".
QString TemporaryCopyName(const QString& ATargetName, const QString& ARandom);
// The target's name that a name TemporaryCopyName made stands for; a null string for every
// other name.
QString TemporaryCopyTarget(const QString& AFileName);
// True for a name TemporaryCopyName makes (of the target ATargetName, when one is given). One
// that stays was left by a process that ended during the copy; no other name is ever one.
bool IsTemporaryCopyName(const QString& AFileName, const QString& ATargetName = QString());
// Makes a new, empty file of such a name beside the target (owner-only, write-only,
// close-on-exec) and answers its handle, ATemporaryPath its path; sxInvalidHandle on failure.
THandle CreateTemporaryCopy(const QString& ATarget, QString& ATemporaryPath);

// Opens an existing file for reading, close-on-exec.
THandle OpenForReading(const QString& APath);
bool CloseHandle(THandle AHandle);
// Closes the handle on a thread of its own and returns at once. For the last hold on a file
// that no longer has a name: letting go of it frees the file's blocks, which on a disk that
// discards them is a wait for the disk, not for the caller's thread to make.
void CloseHandleApart(THandle AHandle);
// Writes the file's buffers to disk (fsync; a read-only descriptor is enough on Linux).
bool FlushHandle(THandle AHandle);
// True when the handle refers to the file that the path names now (same device and inode).
bool HandleIsFile(THandle AHandle, const QString& APath);

// The read-only attribute: a file without any write permission bit. Setting it clears every
// write bit, clearing it gives the owner write permission; the other bits stay.
bool IsReadOnly(const QString& APath);
bool SetReadOnly(const QString& APath, bool AReadOnly);

bool RemoveFile(const QString& APath);
bool RemoveEmptyFolder(const QString& APath);

// What a try for an exclusive lock came to: taken, held by another open file description (the
// lock stands, someone has it), or not to be had here at all (the lock file or its folder
// cannot be made or opened, or the file system gives no locks), which says nothing about
// another holder.
enum class TsxLockVerdict
{
  lvTaken,
  lvHeldElsewhere,
  lvCannotLock
};
// The verdict of a try whose lock file was made or opened with the errno value AOpenError (0:
// opened) and then locked with ALockError (0: locked; not looked at when it was not opened).
TsxLockVerdict LockVerdict(int AOpenError, int ALockError);

struct TsxLockAttempt
{
  // The held descriptor (close-on-exec) when taken; sxInvalidHandle otherwise.
  THandle Handle = sxInvalidHandle;
  TsxLockVerdict Verdict = TsxLockVerdict::lvCannotLock;
  // The errno value of the step that failed; 0 when taken.
  int Error = 0;
  // The lock file is there, but this user may open it neither to write nor to read (another
  // account's file): the folder itself may well be writable.
  bool FileDenied = false;
};
// Takes an exclusive flock on a lock file (created with its folders when missing), without
// waiting. A lock file that is there already is also locked through a read-only descriptor,
// so a folder that can no longer be written (or a file without write permission) still takes
// the lock. A link at the lock file's name is not followed: the try fails with ELOOP.
TsxLockAttempt TryLockExclusive(const QString& APath);

} // namespace sxPlatformFiles
