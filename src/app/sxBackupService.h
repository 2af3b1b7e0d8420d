#pragma once
// The backup service: dated copies of the data file (and of the log when it is cut) in
// folders under the backup root, a new set every hour, restores of a chosen backup over the
// data file, the list of restorable backups, and files set aside as corrupt. After each new
// backup folder the old ones are thinned (TsxBackupStorageOrganizer).

#include "app/sxCopyTrial.h"
#include "persistence/sxBackupFolderNamer.h"
#include "persistence/sxBackupServiceIntf.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QTimer;

class TsxCustomBackupService : public QObject, public IsxBackupService
{
public:
  explicit TsxCustomBackupService(QObject* AParent = nullptr);
  ~TsxCustomBackupService() override;

  // IsxBackupsController
  QString GetBackupRootFolder() const override { return FBackupRootFolder; }
  TsxBackupRestoreFailedEvent GetOnBackupRestoreFailed() const override { return FOnBackupRestoreFailed; }
  TsxBackupFolderEvent GetOnBackupRestored() const override { return FOnBackupRestored; }
  TsxBackupRestoreConfirmEvent GetOnBackupRestoreConfirm() const override { return FOnBackupRestoreConfirm; }
  void ListRestorableBackups(QStringList& AList) const override;

  // IsxBackupService
  const TsxBackupFolderNamer& GetBackupFolderNamer() const override { return FBackupFolderNamer; }
  QString GetBackupFolder() const override { return FBackupFolder; }
  QString GetCorruptFileFolder() const override { return FCorruptFileFolder; }
  void SetBackupRootFolder(const QString& AValue) override;
  void SetCorruptFileFolder(const QString& AValue) override { FCorruptFileFolder = AValue; }
  QString InitBackup() override;
  void BackupFile(const QString& AFileName) override { BackupOneFile(AFileName, false); }
  void NewBackupForFileEx(const QString& AFileName, const QString& AComment) override;
  void NewBackupForFile(const QString& AFileName) { NewBackupForFileEx(AFileName, QString()); }
  void NewBackupWrittenBy(const QString& AFileName, const QString& AComment, const TsxFileWriter& AWrite) override;
  void LogCorruptFile(const QString& AFileName, TsxFileCorruptReason AReason) override;
  // Puts the file of the backup folder in place of ADstFolder's file of that name. A failure
  // leaves the previous file whole under its own name and raises.
  bool Restore(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder) override;
  bool PutBackInterruptedRestore(const QString& ADataFile) override;
  // Nobody asks here: always allowed.
  bool ConfirmRestore(const QString& /*ABackupFolder*/) override { return true; }
  // The restore after ABeforeReplace; the result events are the application's (TsxBackupService).
  bool RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder,
                        const TsxBeforeReplace& ABeforeReplace, const std::function<bool()>& /*ALoaded*/) override;

  // Makes a new backup folder, then copies every file backed up in this run into it again
  // (a file already copied into the new folder, such as a log just cut, keeps that copy).
  virtual void BackupAllFiles();
  // Copies the file into the current backup folder when forced or not yet copied in this run.
  virtual void BackupOneFile(const QString& AFileName, bool AForce);
  // Cuts a log above 3000000 bytes to its last 5000 bytes, after a full copy into the
  // current backup folder. Failures are only logged.
  virtual void TrimLogFile();

  // Every file copied into a backup in this run, sorted, ignoring case.
  const QStringList& BackedupFiles() const { return FBackedupFiles; }

  // Raises the refusal of a restore that leaves the data file as it was, saying why (AReason,
  // a clause in the user's words, followed by the system's reason of ACause when given) and
  // that the data stayed: the one message of every such refusal.
  [[noreturn]] static void RefuseRestore(const QString& ABackupFolder, const QString& AReason,
                                         const std::exception* ACause = nullptr);

  // Events: a restore's stages, its confirmation (allowed when unset) and its result.
  void SetOnRestore(TsxRestoreEvent AEvent) { FOnRestore = std::move(AEvent); }
  void SetOnBackupRestoreConfirm(TsxBackupRestoreConfirmEvent AEvent) { FOnBackupRestoreConfirm = std::move(AEvent); }
  void SetOnBackupRestored(TsxBackupFolderEvent AEvent) { FOnBackupRestored = std::move(AEvent); }
  void SetOnBackupRestoreFailed(TsxBackupRestoreFailedEvent AEvent) { FOnBackupRestoreFailed = std::move(AEvent); }

  static constexpr qint64 MaxLogSize = 3000000;
  static constexpr qint64 LogTailSize = 5000;

protected:
  // Thins the backup root (InitBackup's second step).
  virtual void ThinBackups();
  // The handler of a restore's stages (the program takes the data file up again at a stage's end).
  const TsxRestoreEvent& RestoreStageEvent() const { return FOnRestore; }
  // The path of the file of that name in the backup folder.
  QString BackupFilePath(const QString& ABackupFolder, const QString& ABackupFileName) const;
  // Undoes a restored copy that took the data file's place though the restore failed (the
  // failure given); raises its own message when the copy stays.
  using TsxTakeBack = std::function<void(const std::exception& AFailure)>;
  // Restore's work: the backup's file in place of the data file, in a restore stage whose end
  // says whether the data file was replaced. A copy in place whose folder could not be flushed
  // is given to ATakeBack, when there is one, within that stage.
  void ReplaceDataFile(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder,
                       const TsxTakeBack& ATakeBack);
  // Why ABeforeReplace, when given, refused the backup's file (logged): nothing may be written
  // then. Null when it was not refused.
  QString RefusedBeforeReplace(const QString& ABackupFolder, const QString& ABackupFileName,
                               const TsxBeforeReplace& ABeforeReplace) const;
  // A backup folder already holds a copy of the file, with its bytes, set aside under a
  // marked name of this prefix and suffix (of any day).
  bool IsSetAsideAlready(const QString& AFileName, const QString& AMarkedPrefix, const QString& ASuffix) const;
  // Creates a new backup folder named for now (and the comment) under the root; it becomes
  // the current one.
  void NewBackupFolder(const QString& AComment);
  // The current backup folder, made first when this run has none yet.
  QString CurrentBackupFolder();
  // The data file kept beside ADataFile by an earlier restore, not to be put back: unless the
  // data file holds its very bytes, it goes to a backup folder of its own; then it goes from
  // beside the data file, with its proof. A failure leaves both where they are and raises.
  void SetAsideLeftoverOfRestore(const QString& ADataFile);
  // Removes the current backup folder when a failed copy left it empty.
  void RemoveEmptyBackupFolder() const;
  // A new backup folder of the comment, holding what AWrite writes under AFileName's name; it
  // does not count as this run's copy of AFileName. Nothing of it stays when the writing fails.
  void WriteNewBackup(const QString& AFileName, const QString& AComment, const TsxFileWriter& AWrite);

private:
  // where the backups are
  QString FBackupRootFolder;
  QString FBackupFolder;
  QString FCorruptFileFolder;
  // what this run has backed up, and what went into the current folder
  QStringList FBackedupFiles;
  QStringList FFilesInBackupFolder;
  TsxBackupFolderNamer FBackupFolderNamer;
  // events
  TsxRestoreEvent FOnRestore;
  TsxBackupRestoreConfirmEvent FOnBackupRestoreConfirm;
  TsxBackupFolderEvent FOnBackupRestored;
  TsxBackupRestoreFailedEvent FOnBackupRestoreFailed;
};

// The backup service of the application: the hourly backup and the confirmation and result
// events of a restore.
class TsxBackupService : public TsxCustomBackupService
{
public:
  static constexpr int BackupInterval = 3600000; // ms

  explicit TsxBackupService(QObject* AParent = nullptr);
  ~TsxBackupService() override;

  bool Restore(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder) override;
  bool ConfirmRestore(const QString& ABackupFolder) override;
  bool RestoreConfirmed(const QString& ABackupFolder, const QString& ABackupFileName, const QString& ADstFolder,
                        const TsxBeforeReplace& ABeforeReplace, const std::function<bool()>& ALoaded) override;

  QTimer& BackupTimer() { return *FBackupTimer; }
  // A copy's trial is running in the background for the thinning.
  bool JudgingCopies() const { return FTrial != nullptr; }

protected:
  // With a program that tries copies, the thinning deletes only what the verdicts known so far
  // decide, and the copies it still wants judged are tried in the background, one at a time,
  // the program answering meanwhile; each verdict thins again. A copy is tried once: its
  // verdict is kept beside it for the later starts.
  void ThinBackups() override;

private:
  void BackupTimerTick();
  // The verdict known for the copy as it is now; none yet: it is wanted.
  TsxCopyVerdict KnownVerdict(const QString& AFile);
  void JudgeNextWantedCopy();
  void CopyJudged(const QString& AFile, TsxCopyVerdict AVerdict);
  // Keeps the verdict for this run and, when there is one, beside the copy for the next starts.
  void Judged(const QString& AFile, TsxCopyVerdict AVerdict);
  // Thins again with the verdicts known, unless a restore is going on.
  void ThinAgain();

  std::unique_ptr<QTimer> FBackupTimer;
  // the thinning's verdicts of this run, by copy (with its size and time, so a changed copy is tried again)
  struct TsxKnownVerdict
  {
    qint64 Size = 0;
    QDateTime Modified;
    TsxCopyVerdict Verdict = TsxCopyVerdict::cvNoVerdict;
  };
  std::map<QString, TsxKnownVerdict> FVerdicts;
  QStringList FWanted;
  std::unique_ptr<TsxCopyTrialRun> FTrial;
  bool FRestoring = false;
  bool FThinPending = false;
};
