#pragma once
// Whether a copy of the data file loads, found out before the copy replaces anything: the
// program is started once more, out of sight, on a throwaway copy in a folder of its own, and
// loads it as a start loads the data file (header, settings, every year). The running program
// keeps its data, its cache and its unsaved changes whatever the copy holds, and nothing the
// trial writes (settings, migrated data, copies, its log) reaches the user's folders.

#include <QString>
#include <QStringList>
#include <optional>

namespace sxCopyTrial {

// The argument that makes the program the trial of the file that follows it.
inline const QString cArgument = QStringLiteral("--trial-load");

// The program's arguments name a trial: the file is put into AFile.
bool IsTrial(const QStringList& AArguments, QString& AFile);

// The trial itself, in the started program (after the modules have started): loads the file
// in its folder and tells the verdict on the standard output. Answers the exit code. Nothing
// is written back: the caller ends the process at once.
int Run(const QString& AFile);

// Starts AProgram as the trial of a copy of AFile and waits for its verdict: true when the
// copy loads, false when it does not, nothing when no verdict came (the trial could not be
// started, ended without one, or took longer than ATimeoutMs).
std::optional<bool> Loads(const QString& AProgram, const QString& AFile, int ATimeoutMs = 600000);

} // namespace sxCopyTrial
