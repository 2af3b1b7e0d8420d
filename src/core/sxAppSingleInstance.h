#pragma once
// The program's own version, and the guarantee that only one instance of it runs: the first
// instance holds an exclusive lock on a file in the user's runtime folder until it ends (the
// system drops the lock with the process, however it ends).

#include <QString>

namespace sxAppSingleInstance {

// The version text of the running program.
QString GetAppVersion();
// The version text of another executable; "0.0.0.0" when it has none.
QString GetFileVersion(const QString& APath);

// The lock file: "Orvanel/software/Tallyra" in the user's runtime folder.
QString LockFilePath();
// True when this process is the first instance and now holds the lock; false when another
// process (or an earlier call of this one) holds it. When the lock cannot be had at all (its
// folder cannot be written, the disk is full or read-only, no locks there), nobody can tell
// whether another instance runs: raises EOSError with CannotLockMessage.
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
// file of its own beside the lock (its name begins with ShowRequestPath) and waits up to
// ATimeoutMs for the running instance to take it away. True when it did; false (the request
// withdrawn) when nobody answered.
QString ShowRequestPath();
bool AskRunningInstanceToShow(int ATimeoutMs);
// The running instance's side: true when show requests wait, which are then taken away.
bool TakeShowRequest();

} // namespace sxAppSingleInstance
