#pragma once
// Writing a file without ever writing it in place: the bytes go to a temporary file
// beside the target (the target's name with the extension ".~tlratemp"), which is flushed
// to disk, renamed over the target, and the folder flushed. A failure before the rename
// leaves the old target whole and removes the temporary file. Once renamed, the target holds
// the new content: a failure to flush the folder after it does not undo the write; it is
// answered (false), logged and kept as a warning for the user (the new content may not
// survive a power cut). A temporary file left by an earlier crash is replaced.
// A target that is a symbolic link stays one: the file it leads to is replaced, through a
// temporary file in that file's folder.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// The steps of a save, in their order (fault injection in tests names them).
enum class TsxSafeSaveStep : std::uint8_t
{
  sssCreateTemp,
  sssWrite,
  sssFlush,
  sssRename,
  sssFlushFolder
};

class TsxSafeFileSaver
{
public:
  static inline const QString TempExtension = QStringLiteral(".~tlratemp");

  // "folder/name.idt" gives "folder/name.~tlratemp".
  static QString TempFileName(const QString& ATarget);

  // Writes the bytes as the new content of the target; raises EOSError with the file's
  // name and the system's message when the target keeps its old content. Answers false when
  // the new content is in place but its folder could not be flushed (see TakeUnconfirmedNote).
  static bool Save(const QString& ATarget, const QByteArray& ABytes);
  // The same with the content of the file ASource, read piece by piece (a restore from a
  // backup): whatever happens, the target is its old content or a whole copy of the source.
  // ABeforeReplace, when given, runs once the whole copy is on disk beside the target, just
  // before it replaces the target; when it raises, the target stays as it was.
  static bool SaveCopyOf(const QString& ATarget, const QString& ASource,
                         const std::function<void()>& ABeforeReplace = {});

  // What the user is told of a write whose folder the system did not confirm on the disk.
  static QString UnconfirmedMessage(const QString& ATarget, int ACode);
  // The message of the last such write since taken, or empty; taking it clears it.
  static QString TakeUnconfirmedNote();

  // The file the target's path leads to: the path itself, or, for a symbolic link, the file
  // at the end of its links (which need not exist yet). Raises EOSError on a loop of links.
  static QString ResolvedTarget(const QString& ATarget);

  // Tests only: replaces the rename step. The function answers 0 on success or an errno
  // value; an empty function restores the system call.
  using TsxRenameFunc = std::function<int(const QByteArray& AFrom, const QByteArray& ATo)>;
  static void SetRenameFunc(TsxRenameFunc AFunc);
  // Tests only: asked before each step; a non-zero errno value makes that step fail with it.
  using TsxFaultFunc = std::function<int(TsxSafeSaveStep AStep)>;
  static void SetFaultFunc(TsxFaultFunc AFunc);
};
