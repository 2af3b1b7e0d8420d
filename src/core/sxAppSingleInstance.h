#pragma once
// The program's own version, and the guarantee that only one program works on a data file: the
// program holds an exclusive lock on a file in its data folder for as long as it may write
// there (the system drops the lock with the process, however it ends). The lock lives with the
// data, not with the session: a start under another environment (no runtime folder, another
// home naming the same folder) meets the same lock.

#include "platform/sxPlatformFiles.h"

#include <QString>

namespace sxAppSingleInstance {

// The version text of the running program.
QString GetAppVersion();
// The version text of another executable; "0.0.0.0" when it has none.
QString GetFileVersion(const QString& APath);

// The name of the lock file in a data folder.
inline const QString LockFileName = QStringLiteral(".Tallyra.lock");
// The lock file of the data folder ADataFolder (with or without its closing "/").
QString LockFilePath(const QString& ADataFolder);

// What a start does with the answer of its try for a data folder's lock.
enum class TsxStartDecision
{
  sdGoOn,        // the lock is this program's: it works on the folder's data
  sdSecondStart, // another program holds it: this one ends before it writes anything
  sdUnguarded,   // the folder cannot be written (nor made): no lock, but no write either
  sdCannotTell   // the folder can be written but not locked: whether another program works
                 // there cannot be told, so the program does not start
};
// The decision for a try whose verdict is AVerdict, with the errno value AError of its failed
// step and AFileDenied as the platform's try reports them.
TsxStartDecision DecideStart(sxPlatformFiles::TsxLockVerdict AVerdict, int AError, bool AFileDenied);

// Takes the lock of the data folder ADataFolder and lets go of the one held before (of another
// folder) once it is had; a lock already held on that very file is kept. Answers the decision;
// the lock is held after sdGoOn only.
TsxStartDecision HoldDataFolder(const QString& ADataFolder);
// The same, ending the process where the program must not go on: a second start ends with 0
// (the running program is asked to show its window; when it does not answer, the user is told
// that the program runs already), a folder that cannot be locked ends with 1 after the user is
// told why (CannotLockMessage). Nothing is written before the end, not even the log.
void HoldDataFolderOrEnd(const QString& ADataFolder);
// Before the program writes to its data folder ADataFolder: a start that found the folder
// closed to writing went on without its lock, and another program may have started there
// since. Takes the lock where it can be had (as HoldDataFolder); empty when the write may go
// on, otherwise why it may not, in Russian, for the user.
QString WriteRefusal(const QString& ADataFolder);
// The folder of the lock held; empty when none is.
QString HeldDataFolder();

// HoldDataFolder of the data folder of this moment (sxFolders::UserFilesFolder): false when
// another program holds its lock, true otherwise; raises EOSError with CannotLockMessage where
// whether another program works there cannot be told.
bool AcquireSingleInstance();
// What the user is told then: the folder of the lock file, the reason (the errno value
// AError; AFileDenied: the lock file is there but may not be opened), and that the program
// does not start, since two instances could write one data file.
QString CannotLockMessage(const QString& AFolder, int AError, bool AFileDenied = false);
// The reason of AError (or of a lock file there that may not be opened) in a few Russian
// words, as it reads after "because".
QString CannotLockReason(int AError, bool AFileDenied = false);
// Lets the lock go when held (module finalisation, the restart after an update).
void ReleaseSingleInstance();
bool HoldsSingleInstance();

// A second start asks the running instance to bring its window forward: it leaves a request
// file of its own in the user's runtime folder (its name begins with ShowRequestPath; a start
// under another environment is not heard, and tells the user instead) and waits up to
// ATimeoutMs for the running instance to take it away. True when it did; false (the request
// withdrawn) when nobody answered.
QString ShowRequestPath();
// The folder of the show requests, made when missing (the running instance watches it).
QString MakeShowRequestFolder();
bool AskRunningInstanceToShow(int ATimeoutMs);
// The running instance's side: true when show requests wait, which are then taken away.
bool TakeShowRequest();

} // namespace sxAppSingleInstance
