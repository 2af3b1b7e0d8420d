#pragma once
// The life of the data file: found at start-up, loaded and saved in a fixed order of its
// parts, migrated from older formats, converted from the older two-file layout, replaced
// by a new file, backed up before risky actions, restored from backups.

#include "app/sxAppServicesIntf.h"
#include "app/sxCopyTrial.h"
#include "app/sxCustomAppService.h"
#include "app/sxDataFileSearch.h"
#include "core/sxCommonTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IsxAppManagerFacade;
class IsxBackupService;
class EsxException;
class TsxBackgroundSave;
class TsxSaveTurns;
class TsxDataFileHeaderLoader;
class TsxMoneyPages;
class TsxWriteCheckRegistration;

// The grids' unsaved marks as they stood, put back when the object goes unless the data they
// mark were written.
class IsxUnsavedMarks
{
public:
  virtual ~IsxUnsavedMarks() = default;
  virtual void Written() = 0;
};

// What the data-file service needs of the money pages: where their file is, whether its
// parts loaded, and loading and saving every grid's configuration and data.
class IsxDataFilePages
{
public:
  using TsxFileNotice = std::function<void(const QString& AFileName)>;
  using TsxCorruptFileNotice = std::function<void(const QString& AFileName, TsxFileCorruptReason AReason)>;

  virtual ~IsxDataFilePages() = default;

  // The folder ends in "/"; the full paths are the folder followed by the names.
  virtual QString FileFolder() const = 0;
  virtual void SetFileFolder(const QString& AFolder) = 0;
  virtual QString ConfigFileName() const = 0;
  virtual void SetConfigFileName(const QString& AName) = 0;
  virtual QString DataFileName() const = 0;
  virtual void SetDataFileName(const QString& AName) = 0;

  virtual bool ConfigLoadOK() const = 0;
  virtual bool DataLoadOK() const = 0;

  virtual void BeginPagesUpdate() = 0;
  virtual void EndPagesUpdate() = 0;
  virtual void LoadConfig() = 0;
  virtual void LoadData() = 0;
  // Reads now the past years that a data load left for later (after the first paint); a year
  // that does not read fails the data load as a damaged year shown does.
  virtual void LoadAllYears() = 0;
  // Runs AStep once every year of the data loaded has been read: now, when no year was left
  // for later; never, when a year left for later does not read.
  virtual void WhenAllYearsLoaded(std::function<void()> AStep) = 0;
  virtual void SaveConfig() = 0;
  virtual void SaveData() = 0;
  // SaveConfig in parts (a grid's settings each), for a save spread over turns of the event
  // loop: the parts 0 .. ConfigParts() - 1 saved in their order print what SaveConfig prints.
  virtual int ConfigParts() const { return 1; }
  virtual void SaveConfigPart(int /*APart*/) { SaveConfig(); }

  // The operations grid holds changes not yet saved.
  virtual bool DataChanged() const = 0;
  // The money control's year, or "Все года" in the all-years mode.
  virtual QString PeriodText() const = 0;
  // Operations bound into the grids, and operations the last data load had to leave out.
  virtual int OperationCount() const = 0;
  virtual int DroppedOperationCount() const = 0;
  // What the last data load did to operations that the file gives no ID of their own, in the
  // user's words; empty when nothing.
  virtual QString OperationIDNotes() const { return QString(); }
  // Empties the tags control and gives it its default configuration.
  virtual void ResetTagsControl() = 0;
  // What the patchers work on (nullptr in tests without real pages).
  virtual TsxMoneyPages* PatchTarget() = 0;
  // A file the pages want backed up, and a file they found corrupt.
  virtual void SetFileNotices(TsxFileNotice ABackup, TsxCorruptFileNotice ACorrupt) = 0;
  // Keeps the grids' unsaved marks in the object answered; they are put back when it is
  // freed unless told that the data were written (a copy of the data written elsewhere, or a
  // save whose file could not be written, leaves them unsaved).
  virtual std::unique_ptr<IsxUnsavedMarks> KeepUnsavedMarks() = 0;
};

class TsxDataFileService : public TsxCustomAppService, public IsxDataFileService
{
public:
  using TsxNotifyEvent = std::function<void(TsxDataFileService* ASender)>;
  // The answer comes in as IDYES; IDNO goes on without a backup, IDCANCEL refuses.
  using TsxConfirmBackupEvent =
      std::function<void(TsxDataFileService* ASender, const QString& AAction, int& AAnswer)>;
  using TsxLoadFailedEvent = std::function<void(TsxDataFileService* ASender, const QString& AMessage)>;
  // Operations a load could not place, and the backup of the file as it was loaded.
  using TsxDroppedOperationsEvent =
      std::function<void(TsxDataFileService* ASender, int ACount, const QString& ABackupFolder)>;

  explicit TsxDataFileService(TsxAppManagerEx& AAppManager);
  ~TsxDataFileService() override;

  // The pages whose file this service keeps; tests hand in a fake.
  void SetPages(IsxDataFilePages* APages) { FPages = APages; }
  // The pages handed in, else the manager's money pages when they answer the role.
  IsxDataFilePages* PagesOrNull() const;
  void SetPatcherFacade(IsxAppManagerFacade* AFacade) { FPatcherFacade = AFacade; }
  // The program's folder (default: the running executable's); tests put it elsewhere.
  void SetAppFolder(const QString& AFolder) { FAppFolder = AFolder; }
  void SetProbe(const IsxDataFileProbe* AProbe) { FProbe = AProbe; }
  // Forces the drive kind of the program's folder (tests); unset asks the mount table.
  void SetAppOnRemovableDrive(int AValue) { FAppOnRemovableDrive = AValue; }
  // The patch that gives a new file its tag groups, accounts and categories (tests put a
  // recorder in its place).
  using TsxNewFilePatch = std::function<void(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade)>;
  void SetNewFilePatch(TsxNewFilePatch APatch) { FNewFilePatch = std::move(APatch); }
  // Milliseconds before the one retry of deleting the data file for a new one.
  void SetRemoveRetryDelay(int AMilliseconds) { FRemoveRetryDelay = AMilliseconds; }
  // How the data file is deleted for a new one (tests make it fail).
  void SetFileRemover(std::function<bool(const QString& APath)> ARemover) { FFileRemover = std::move(ARemover); }
  // Whether a backup's file loads as the program loads the data file, found out without
  // touching the data in use: the trial's verdict and how it ended (a restore goes on only
  // with a copy that loads).
  using TsxCopyTrial = std::function<TsxTrialOutcome(const QString& AFile)>;
  void SetCopyTrial(TsxCopyTrial ATrial) { FCopyTrial = std::move(ATrial); }

  // IsxDataFileService
  void SetBackupService(IsxBackupService* AService) override { FBackupService = AService; }
  bool IsNewFile() const override;
  void ConvertDataFilesToLatestFormat() override;
  void FlushDataCache() override;
  bool BackupBeforeAction(const QString& AAction, const QString& AComment) override;
  std::uint32_t GetLoadedFormatVersion() const override { return FLoadedFormatVersion; }
  std::uint32_t GetCurrentFormatVersion() override;
  bool DoRestoreBackup(QObject* ASender, const QString& ABackupName) override;
  // A restore is under way: from its first question to the load of what it put in place.
  bool Restoring() const { return FRestoring; }
  bool DoRemoveBackup(QObject* ASender, const QString& ABackupName) override;

  bool CheckDataFilesOnAppStart();
  void Load(TsxMoneyFiles AParts);
  void Save(TsxMoneyFiles AParts);
  // Save cut into pieces short enough for a turn of the window's event loop each (the header,
  // each grid's settings, the data), to be made in their order, with no other save between
  // them. Together they print what Save prints; a piece that raises has taken what the save
  // put into the cache out again, and the pieces after it are not to be made. Unlike Save, the
  // pieces pass no gate: a save in flight must have been finished before the first.
  std::vector<std::function<void()>> SavePieces(TsxMoneyFiles AParts);
  // FlushDataCache whose writes go on after it returns, on a thread of their own (the save the
  // window's Ctrl+S makes): the checks are made here, the printing of the cached documents
  // (streamed into the encoder) and the writes there, and their end comes back to this thread
  // as a queued call. There AEnded is told whether the file is on disk, after what
  // FlushDataCache does on success or on failure; a failure is then told to the user too
  // (SetOnSaveFailed). A failure of the checks raises here as FlushDataCache's would. A save still in flight is finished first.
  void BeginFlushDataCache(std::function<void(bool AWritten)> AEnded);
  // A Ctrl+S whose work on the window's thread goes in short turns of the event loop, the
  // window answering between them: AStep is made once a turn until it answers true, then
  // AFinish (the save into the cache and BeginFlushDataCache) in a turn of its own. Until
  // AFinish has run, the save counts as in flight: FinishSaveInFlight makes the steps left and
  // AFinish there and then, and then waits for the write. A failure AFinish raises is told as
  // one of the write is (SetOnSaveFailed); a failure of a step only ends the steps, AFinish
  // doing what they left. A save still in flight is finished first.
  void BeginSaveInTurns(std::function<bool()> AStep, std::function<void()> AFinish);
  // The gate every other use of the data file and its cache passes first, and the close before
  // it asks about unsaved work: a save still in flight is waited for, without serving events,
  // and its end applied here. Nothing when none is in flight.
  void FinishSaveInFlight();
  // A save began by BeginFlushDataCache (or BeginSaveInTurns) and its end is not applied yet.
  bool SaveInFlight() const;
  // Turns of a save begun by BeginSaveInTurns are still to come (its write has not begun).
  bool SaveTurnsPending() const;
  // Tells the user of a save that failed after BeginFlushDataCache returned (a failure raised
  // on the way is the caller's); without it the failure is only logged, where it was raised.
  using TsxSaveFailedEvent = std::function<void(const std::exception& AError)>;
  void SetOnSaveFailed(TsxSaveFailedEvent AEvent) { FOnSaveFailed = std::move(AEvent); }
  // A save that did not reach the disk as the user is told of it, whatever the locale: the
  // reason in Russian (a failure the standard library raised is worded by sxErrorTexts, never
  // by its own English text, and logged here) and what the data file holds now. The program's
  // own exceptions keep their class; the standard library's become EOSError.
  static std::unique_ptr<EsxException> SaveFailure(const std::exception& AError);
  // Tells the user, as soon as such a save ends, that it wrote the file but the system did not
  // confirm its folder on disk; without it the note waits for the next report of the window.
  using TsxSaveWarningEvent = std::function<void(const QString& ANote)>;
  void SetOnSaveWarning(TsxSaveWarningEvent AEvent) { FOnSaveWarning = std::move(AEvent); }
  bool CreateNewFile();
  bool CanRecreateDataFile();
  void FlushDataCacheOnClose();
  void BackupDataFile(const QString& AComment);
  // A backup the user asks for: the copy holds what the program shows, the changes not yet
  // saved too, written from the program's data into the backup folder; the data file and
  // the unsaved state of the run stay as they were. Refused (with the reason) after a failed
  // load: a copy of that file would be no backup of the data.
  void BackupCurrentData(const QString& AComment);
  // Why a backup of the data cannot be made now; empty when it can.
  QString BackupRefusal() const;
  void LoadFailed(const QString& AMessage);
  void ConfigLoaded();
  void ConfigSaved();
  bool IsEmptyFile() const { return OperationsCount() == 0; }
  int OperationsCount() const;

  std::uint32_t ConfigFileVersion() const;
  std::uint32_t DataFileVersion() const;
  QString DataFilePathName() const;
  QString ConfigFilePathName() const;
  void SetNewFileWillBeCreated(bool AValue);
  bool HeaderLoadOK() const { return FHeaderLoadOK; }
  // The last reading of the file's header failed: the file is damaged or empty (or of a
  // newer program), and nothing else of it is read.
  bool HeaderReadFailed() const { return FHeaderReadFailed; }
  // The file in use did not load whole (its header, settings or data): nothing may be
  // written over it until a load succeeds.
  bool LoadFailedOnFile() const;
  bool ConfigPatched() const { return FConfigPatched; }
  bool DataPatched() const { return FDataPatched; }
  bool DataChangesSavedInSession() const { return FDataChangesSavedInSession; }
  // False when the start-up found that nothing can be written into the data folder: the
  // data are shown, but changes cannot be saved until it can.
  bool DataFolderWritable() const { return FDataFolderWritable; }
  // What went wrong with the folders and the backups since the last call, each in Russian
  // with the place it concerns, and what the last data load of the file open did to operations
  // without an ID of their own (once all its years are read), for the user; then forgotten.
  // None of these stops a load.
  QStringList TakeStartupProblems();

  void SetOnConfirmBackupBeforeAction(TsxConfirmBackupEvent AEvent) { FOnConfirmBackupBeforeAction = std::move(AEvent); }
  void SetAfterNewDataFile(TsxNotifyEvent AEvent) { FAfterNewDataFile = std::move(AEvent); }
  void SetAfterConfigLoad(TsxNotifyEvent AEvent) { FAfterConfigLoad = std::move(AEvent); }
  void SetAfterConfigSave(TsxNotifyEvent AEvent) { FAfterConfigSave = std::move(AEvent); }
  void SetOnLoadFailed(TsxLoadFailedEvent AEvent) { FLoadFailed = std::move(AEvent); }
  void SetOnDroppedOperations(TsxDroppedOperationsEvent AEvent) { FOnDroppedOperations = std::move(AEvent); }
  // Writes the application's own settings into the data file's document (a copy of the data
  // written from the program holds them as a save would).
  void SetOnSaveAppSettings(TsxNotifyEvent AEvent) { FOnSaveAppSettings = std::move(AEvent); }

private:
  TsxDataFileHeaderLoader& HeaderLoader();
  IsxDataFilePages& RequirePages() const;
  // The answer to the question before an action: IDYES (back up first), IDNO (go on without
  // a backup; also when there is nothing to ask about) or IDCANCEL.
  int AskBackupBeforeAction(const QString& AAction);
  // Writes the program's data (header, settings and data) into ATarget without touching the
  // data file or the unsaved marks.
  void WriteCurrentDataTo(const QString& ATarget);
  // Flushes and clears the cache; with ABackup, a closing backup when data were saved in the run.
  void FlushDataCacheOnClose(bool ABackup);
  // Puts back the data file that a restore cut short kept beside it (and says so), and
  // removes what writes cut short left beside the data file.
  void RecoverInterruptedWrites();
  // A flush wrote the saved data: saved changes count as the run's saved work.
  void DataWritten();
  // A flush failed: data saved into the cache but not written go from it.
  void DropUnwrittenData();
  // The format version a header written now carries: the version of the data it goes with;
  // without them, the version of the data the file holds.
  std::uint32_t HeaderFormatVersion() const;
  void RunConfigPatchLoop();
  void RunDataPatchLoop();
  // Backs up the file as loaded before the first save after a load that left operations out.
  void BackupBeforeSavingOverDroppedOperations();
  // Whether the data file at APath reads as a load begins to read it: not empty, decoded and
  // parsed by the file registry's loader for its kind, with a header this program reads. It
  // is read into a throwaway document: the cached documents and what this run loaded stay as
  // they were. A file that is not there answers true (whoever copies it reports that).
  bool DataFileReads(const QString& APath);
  // Copies a data file whose header cannot be read (damaged, or written by a newer program)
  // into the current backup folder under a marked name; the file itself stays as it is.
  void SetAsideDamagedDataFile(TsxFileCorruptReason AReason);
  // Creates the folder with its parents; a failure is logged and, when ANote, noted as a
  // problem.
  void EnsureFolder(const QString& AFolder, bool ANote = true);
  // Notes a problem for the user (once per text).
  void NoteProblem(const QString& AText);
  // A backup copy made while a file is opened: its failure is logged and noted, never raised.
  void BackupAtOpen(const std::function<void()>& ABackup);
  // The copies of the files a data load opened are made once every year of the data has
  // loaded: a file that fails (a past year too, read after the first paint) leaves no copy
  // but the one set aside.
  void BackupOpenedFilesOnceLoaded();
  // What the data load did to operations without an ID of their own is kept for the user once
  // every year of the data has loaded.
  void NoteOperationIDsOnceLoaded();
  // A write while the past years of the load are still to be read waits for them: the copies
  // of the opened files hold what was opened, and nothing is written over a file whose past
  // years do not read.
  void FinishLoadBeforeWriting();

  // The data file's document passes the loaders' checks before it replaces the file
  std::unique_ptr<TsxWriteCheckRegistration> FWriteCheck;
  // the writes of the save the window's Ctrl+S began, while they are in flight
  std::unique_ptr<TsxBackgroundSave> FSaveInFlight;
  // the turns of the window's part of a Ctrl+S still to come
  std::unique_ptr<TsxSaveTurns> FSaveTurns;
  TsxSaveFailedEvent FOnSaveFailed;
  TsxSaveWarningEvent FOnSaveWarning;
  IsxDataFilePages* FPages = nullptr;
  IsxBackupService* FBackupService = nullptr;
  IsxAppManagerFacade* FPatcherFacade = nullptr;
  const IsxDataFileProbe* FProbe = nullptr;
  std::unique_ptr<TsxDataFileHeaderLoader> FLoaderInstance;
  QString FAppFolder;
  int FAppOnRemovableDrive = -1;
  int FRemoveRetryDelay = 10000;
  std::uint32_t FLoadedFormatVersion = 0;
  bool FNewFile = false;
  // "NewFile" is in the log for the new file now being made
  bool FNewFileAnnounced = false;
  // data changes written in this run since the last closing backup
  bool FDataChangesSavedInSession = false;
  // data saved into the cached document and not yet written, and whether they held changes
  bool FDataInCache = false;
  // the unsaved marks of the data saved into the cached document: put back when the document
  // cannot be written, so that the next save writes those data again
  std::vector<std::unique_ptr<IsxUnsavedMarks>> FUnwrittenMarks;
  // the format version of the data the file holds while a migration of them is not written
  // yet, and whether the cached document holds the migrated data: a header written without
  // the data into a document without them keeps the old version
  std::optional<std::uint32_t> FUnwrittenMigrationFrom;
  bool FMigrationInDocument = false;
  // the header being written goes with the data
  bool FHeaderWithData = false;
  bool FUnwrittenDataChanges = false;
  bool FConfigPatched = false;
  bool FDataPatched = false;
  bool FHeaderLoadOK = false;
  bool FHeaderReadFailed = false;
  // how many dropped operations of the last data load were backed up and told (the past
  // years may load, and drop more, after the first save)
  int FDroppedOperationsHandled = 0;
  bool FDataFolderWritable = true;
  // the backup service could not start its backups in this run
  bool FBackupsUnavailable = false;
  // a restored backup replaced the data file and its load is not judged yet: its failure is
  // the restore's, and it is neither set aside nor backed up
  bool FRestoredCopyOnTrial = false;
  bool FRestoring = false;
  QStringList FStartupProblems;
  // what the last data load of the file open did to operations without an ID of their own,
  // not told yet: another file opened takes it away
  QString FOperationIDNotes;
  // the files the pages opened in the load under way, to be copied into the backups once the
  // whole data file has loaded, and the number of the data load they wait for
  QStringList FOpenedFiles;
  int FDataLoadNumber = 0;
  // a new file is being made in place of the data file: whatever the grids held before, it is
  // a new file without data of its own
  bool FMakingNewFile = false;
  // gone with the service: a step left with the pages does nothing after it
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);

  TsxNewFilePatch FNewFilePatch;
  std::function<bool(const QString& APath)> FFileRemover;
  TsxCopyTrial FCopyTrial;
  TsxConfirmBackupEvent FOnConfirmBackupBeforeAction;
  TsxNotifyEvent FAfterNewDataFile;
  TsxNotifyEvent FAfterConfigLoad;
  TsxNotifyEvent FAfterConfigSave;
  TsxLoadFailedEvent FLoadFailed;
  TsxDroppedOperationsEvent FOnDroppedOperations;
  TsxNotifyEvent FOnSaveAppSettings;
};
