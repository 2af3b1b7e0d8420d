#pragma once
// The backup service as the data-file service sees it: dated backup folders, copies of
// files into them, files set aside as corrupt, and restores.

#include "core/sxCommonTypes.h"
#include "pages/sxBackupsControllerIntf.h"

#include <QString>
#include <functional>

class TsxBackupFolderNamer;

class IsxBackupService : public IsxBackupsController
{
public:
  virtual const TsxBackupFolderNamer& GetBackupFolderNamer() const = 0;
  // The backup folder in use (the newest made in this run); empty before the first.
  virtual QString GetBackupFolder() const = 0;
  virtual QString GetCorruptFileFolder() const = 0;
  virtual void SetBackupRootFolder(const QString& AValue) = 0;
  virtual void SetCorruptFileFolder(const QString& AValue) = 0;
  // Makes a new backup folder, thins the old ones and cuts the log; answers the new folder.
  virtual QString InitBackup() = 0;
  // Copies the file into the current backup folder unless it was copied in this run.
  virtual void BackupFile(const QString& AFileName) = 0;
  // Copies the file into a new backup folder named for now and the comment (when given).
  virtual void NewBackupForFileEx(const QString& AFileName, const QString& AComment) = 0;
  // Copies a corrupt or newer-version file into the current backup folder under a marked name.
  virtual void LogCorruptFile(const QString& AFileName, TsxFileCorruptReason AReason) = 0;
  // Makes a new backup folder named for now and the comment (when given) and has AWrite write
  // the file of that name into it (AWrite gets the path to write). A failure leaves no folder
  // behind and raises.
  using TsxFileWriter = std::function<void(const QString& ATarget)>;
  virtual void NewBackupWrittenBy(const QString& AFileName, const QString& AComment, const TsxFileWriter& AWrite) = 0;
  // Restores the file of a backup folder into ADstFolder; false when not allowed.
  virtual bool Restore(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder) = 0;
  // Asks whether the backup may replace the data (allowed when nobody asks).
  virtual bool ConfirmRestore(const QString& ABackupFolder) = 0;
  // Runs before a backup's file replaces anything, given the path of that file: a refusal of
  // the restore answers why, in the user's words; an empty answer lets it go on.
  using TsxBeforeReplace = std::function<QString(const QString& ABackupFile)>;
  // Restores a backup already confirmed. ABeforeReplace, when given, runs first: when it
  // refuses, nothing is written, the failure event fires and the result is false. ALoaded,
  // when given, tells after the restore whether the restored file loaded: when it did not, the
  // data file that was there is put back byte for byte (in a restore stage of its own), the
  // failure event fires instead of the success event and the result is false.
  virtual bool RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder,
                                const TsxBeforeReplace& ABeforeReplace, const std::function<bool()>& ALoaded) = 0;
  // The data file kept beside ADataFile by a restore that ended before its copy was judged
  // (the program stopped meanwhile) is put back in its place and removed: true when one was
  // put back. A failure leaves the kept file where it is and raises, the message saying in the
  // user's words what became of the data file and of the kept one.
  virtual bool PutBackInterruptedRestore(const QString& ADataFile) = 0;
};
