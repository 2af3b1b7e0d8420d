#pragma once
// Data folders and file routines. Folder texts always end in "/".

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

class sxFileSystemRoutines
{
public:
  // Joins path parts with exactly one "/" between two parts.
  static QString ConcatPath(const QString& A, const QString& B);
  static QString ConcatPath(const QString& A, const QString& B, const QString& C);

  static bool FileExists(const QString& APath);
  static bool PathExists(const QString& AFolder);
  // Creates the folder with all missing parents; raises EOSError when that fails.
  static void ForceDirectories(const QString& AFolder);
  // Creates an empty file when missing; raises EOSError when that fails.
  static void CreateFileIfNotExists(const QString& APath);
};
