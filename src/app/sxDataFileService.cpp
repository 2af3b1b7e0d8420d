#include "app/sxDataFileService.h"

#include "app/sxBackgroundSave.h"
#include "app/sxBackupService.h"
#include "app/sxRestoreRefusal.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "core/sxScreenCursorHelper.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxCustomFilePatcher.h"
#include "persistence/sxDataFileCheck.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxSafeFileSaver.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxTreeGridLoader.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxMessageBox.h"
#include "platform/sxPlatformFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThread>
#include <unistd.h>
#include <utility>

namespace {

const QString cConversionStarted = QStringLiteral("File conversion started...");

// The start of every load: an empty file is a damaged one, not a new data set, and a folder
// (or anything else that is no file) in the data file's place cannot be read, nor taken for a
// missing file and written over; then the header is read (and with it the whole file decoded
// and parsed into the registry's cache).
void ReadHeader(TsxDataFileHeaderLoader& ALoader, const QString& APath)
{
  const QFileInfo file(APath);
  if (file.exists() && !file.isFile())
    sxNotificator::Error<EOSError>(QStringLiteral("Не удалось прочитать файл данных:\r\n%1\r\n%2")
                                     .arg(file.filePath(), file.isDir() ? QStringLiteral("На его месте находится папка.")
                                                                        : QStringLiteral("Это не обычный файл.")));
  if (file.exists() && file.size() == 0)
    sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Файл данных пуст:\r\n") + file.filePath());
  ALoader.LoadHeader(APath);
}

} // namespace

TsxDataFileService::TsxDataFileService(TsxAppManagerEx& AAppManager)
  : TsxCustomAppService(AAppManager),
    FWriteCheck(std::make_unique<TsxWriteCheckRegistration>(
      [this](const pugi::xml_document& ADocument, const QString& AFilePathName) {
        IsxDataFilePages* pages = PagesOrNull();
        TsxMoneyPages* grids = pages && pages->ConfigLoadOK() ? pages->PatchTarget() : nullptr;
        // A write of the settings and header alone (the year chosen, a column's width) checks
        // them, not the data sections written again as the file holds them.
        if (grids && QFileInfo(AFilePathName).absoluteFilePath() == QFileInfo(DataFilePathName()).absoluteFilePath())
          sxDataFileCheck::CheckBeforeWrite(*grids, ADocument,
                                            TsxFiles::ChangedBeyondSettings(&ADocument, AFilePathName));
      })),
    FSaveInFlight(std::make_unique<TsxBackgroundSave>()), FSaveTurns(std::make_unique<TsxSaveTurns>())
{
  // A Ctrl+S may build a cached document's nodes on its thread: whatever reads that document
  // meanwhile waits for the save's end.
  TsxFiles::SetBeforeRead([this](const pugi::xml_document& ADocument) {
    if (TsxDeferredBuilds::Unbuilt(ADocument))
      FinishSaveInFlight();
  });
}

TsxDataFileService::~TsxDataFileService()
{
  // A save in flight ends with the service, its end applied while the pages are still there;
  // the window that would tell of a failure may be gone (the failure is logged where raised).
  FOnSaveFailed = nullptr;
  TsxFiles::SetBeforeRead(nullptr);
  // A Ctrl+S whose save has not begun yet is not begun over pages that may be gone: the data
  // keep their unsaved marks.
  FSaveTurns->Drop();
  try {
    FinishSaveInFlight();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Save in flight at the end: "));
  }
  // The pages may be gone before the service: nothing is marked on them any more.
  for (const std::unique_ptr<IsxUnsavedMarks>& marks : FUnwrittenMarks)
    marks->Written();
}

IsxDataFilePages* TsxDataFileService::PagesOrNull() const
{
  return FPages ? FPages : dynamic_cast<IsxDataFilePages*>(MoneyPages());
}

IsxDataFilePages& TsxDataFileService::RequirePages() const
{
  IsxDataFilePages* pages = PagesOrNull();
  if (!pages)
    sxNotificator::Error(QStringLiteral("Data file service: no money pages"));
  return *pages;
}

TsxDataFileHeaderLoader& TsxDataFileService::HeaderLoader()
{
  if (!FLoaderInstance) {
    FLoaderInstance = std::make_unique<TsxDataFileHeaderLoader>();
    FLoaderInstance->OnFormatVersionDetected = [this](std::uint32_t AVersion) { FLoadedFormatVersion = AVersion; };
    FLoaderInstance->OnDetectFormatVersion = [this](std::uint32_t& AVersion) { AVersion = HeaderFormatVersion(); };
  }
  return *FLoaderInstance;
}

std::uint32_t TsxDataFileService::GetCurrentFormatVersion()
{
  HeaderLoader();
  return TsxDataFileHeaderLoader::CurrentFormatVersion;
}

std::uint32_t TsxDataFileService::ConfigFileVersion() const
{
  return FConfigPatched || !PagesOrNull() ? TsxDataFileHeaderLoader::CurrentFormatVersion : FLoadedFormatVersion;
}

std::uint32_t TsxDataFileService::DataFileVersion() const
{
  return FDataPatched || !PagesOrNull() ? TsxDataFileHeaderLoader::CurrentFormatVersion : FLoadedFormatVersion;
}

std::uint32_t TsxDataFileService::HeaderFormatVersion() const
{
  // A header never says that the file's data are of a format they were not written in.
  if (!FHeaderWithData && FUnwrittenMigrationFrom && !FMigrationInDocument)
    return *FUnwrittenMigrationFrom;
  return DataFileVersion();
}

QString TsxDataFileService::DataFilePathName() const
{
  return PagesOrNull() ? PagesOrNull()->FileFolder() + PagesOrNull()->DataFileName() : QString();
}

QString TsxDataFileService::ConfigFilePathName() const
{
  return PagesOrNull() ? PagesOrNull()->FileFolder() + PagesOrNull()->ConfigFileName() : QString();
}

int TsxDataFileService::OperationsCount() const
{
  return PagesOrNull() ? PagesOrNull()->OperationCount() : 0;
}

bool TsxDataFileService::IsNewFile() const
{
  return FMakingNewFile || (FNewFile && OperationsCount() == 0);
}

void TsxDataFileService::SetNewFileWillBeCreated(bool AValue)
{
  if (!AValue)
    return;
  FNewFile = true;
  // The start-up check and the new file's creation both announce the same file; the log says
  // it once for every new file.
  if (FNewFileAnnounced)
    return;
  FNewFileAnnounced = true;
  LogEvent(QStringLiteral("NewFile"));
}

void TsxDataFileService::LoadFailed(const QString& AMessage)
{
  LogEvent(QStringLiteral("Load error"));
  // A restored copy on trial that fails is the restore's failure: the data file that was there
  // goes back, and the user is told that the restore failed, not that his data do not load.
  if (FRestoredCopyOnTrial)
    return;
  if (FLoadFailed)
    FLoadFailed(this, AMessage);
}

void TsxDataFileService::ConfigLoaded()
{
  if (FAfterConfigLoad)
    FAfterConfigLoad(this);
}

void TsxDataFileService::ConfigSaved()
{
  if (FAfterConfigSave)
    FAfterConfigSave(this);
}

void TsxDataFileService::NoteProblem(const QString& AText)
{
  if (!FStartupProblems.contains(AText))
    FStartupProblems.append(AText);
}

QStringList TsxDataFileService::TakeStartupProblems()
{
  QStringList problems = std::exchange(FStartupProblems, {});
  if (!FOperationIDNotes.isEmpty())
    problems.append(std::exchange(FOperationIDNotes, {}));
  return problems;
}

void TsxDataFileService::EnsureFolder(const QString& AFolder, bool ANote)
{
  if (AFolder.isEmpty())
    return;
  try {
    sxFileSystemRoutines::ForceDirectories(AFolder);
  } catch (const std::exception& E) {
    const QString text =
      QStringLiteral("Ошибка при выполнении операции с папкой\r\n%1\r\nОшибка: %2").arg(AFolder, sxExceptionMessage(E));
    LogEvent(text);
    if (ANote)
      NoteProblem(text);
  }
}

void TsxDataFileService::BackupAtOpen(const std::function<void()>& ABackup)
{
  try {
    ABackup();
  } catch (const std::exception& E) {
    // Already logged where it was raised; the user learns that no copy was made, unless he
    // knows already that no backups are made at all.
    if (!FBackupsUnavailable)
      NoteProblem(QStringLiteral("Резервная копия не создана.\r\n") + sxExceptionMessage(E));
  }
}

namespace {

// Can a file be made beside the data file? (The permission bits say nothing for root, and a
// full disk or a read-only file system is found only by trying.) The probe bears the name of
// the data file's temporary copies, so that one left by a kill goes with the next start's sweep.
bool canWriteBeside(const QString& ADataFile)
{
  QString probe;
  const sxPlatformFiles::THandle handle = sxPlatformFiles::CreateTemporaryCopy(ADataFile, probe);
  if (handle == sxPlatformFiles::sxInvalidHandle)
    return false;
  const bool written = ::write(handle, "1", 1) == 1;
  const bool closed = sxPlatformFiles::CloseHandle(handle);
  sxPlatformFiles::RemoveFile(probe);
  return written && closed;
}

} // namespace

bool TsxDataFileService::CheckDataFilesOnAppStart()
{
  FinishSaveInFlight();
  IsxDataFilePages& pages = RequirePages();
  if (FAppFolder.isEmpty())
    FAppFolder = QCoreApplication::applicationDirPath();
  if (!FAppFolder.endsWith(QLatin1Char('/')))
    FAppFolder += QLatin1Char('/');

  bool found = false;
  try {
    const bool removable = FAppOnRemovableDrive >= 0 ? FAppOnRemovableDrive != 0
                                                      : sxDataFileSearch::IsOnRemovableDrive(FAppFolder);
    const TsxDataFileSearchResult result = sxDataFileSearch::Search(
        FAppFolder, sxFolders::UserFilesFolder(), removable, FProbe ? *FProbe : sxDataFileSearch::FileSystemProbe());
    found = result.Found;
    if (result.UserFilesFolder != sxFolders::UserFilesFolder())
      sxFolders::SetUserFilesFolder(result.UserFilesFolder);
    if (found) {
      pages.SetConfigFileName(result.ConfigFileName);
      pages.SetDataFileName(result.DataFileName);
    }
  } catch (const std::exception& E) {
    LogEvent(sxExceptionMessage(E));
    found = false;
  }
  // The folder settled on is this program's before anything is written there: a program that
  // works on its data already keeps it, and this start ends without a write.
  sxAppSingleInstance::HoldDataFolderOrEnd(sxFolders::UserFilesFolder());

  pages.SetFileFolder(sxFolders::UserFilesFolder());
  // The backups are those of the data folder found: what a restore cut short left is kept there.
  if (FBackupService) {
    FBackupService->SetBackupRootFolder(sxFolders::BackupFolder());
    FBackupService->SetCorruptFileFolder(sxFolders::UserFilesFolder());
  }
  RecoverInterruptedWrites();
  // The session's copy of a file as it is opened never stops the opening.
  pages.SetFileNotices(
      [this](const QString& AFileName) {
        // A new file holds nothing to keep yet (its header only, while it is being made); a
        // restored copy on trial is kept in its backup already. The copy waits until the
        // whole file has loaded.
        if (FBackupService && !IsNewFile() && !FRestoredCopyOnTrial && !FOpenedFiles.contains(AFileName))
          FOpenedFiles.append(AFileName);
      },
      [this](const QString& AFileName, TsxFileCorruptReason AReason) {
        // A restored copy that does not load is no damaged data file: it gives way to the one
        // that was there, and the backup it came from stays where it is.
        if (FBackupService && !FRestoredCopyOnTrial)
          FBackupService->LogCorruptFile(AFileName, AReason);
      });
  if (FBackupService) {
    FBackupsUnavailable = false;
    try {
      FBackupService->InitBackup();
    } catch (const std::exception& E) {
      // Logged where raised. The data are opened all the same, without backups.
      FBackupsUnavailable = true;
      NoteProblem(QStringLiteral("Резервные копии не создаются.\r\n") + sxExceptionMessage(E));
    }
  }
  EnsureFolder(pages.FileFolder());
  // The user has been told that no backups are made, and why: the folder and the copies that
  // fail for the same reason are only logged.
  EnsureFolder(sxFolders::BackupFolder(), !FBackupsUnavailable);
  if (FBackupService)
    EnsureFolder(FBackupService->GetCorruptFileFolder());
  FDataFolderWritable = canWriteBeside(DataFilePathName());
  if (!FDataFolderWritable) {
    LogEvent(QStringLiteral("Data folder not writable: ") + pages.FileFolder());
    NoteProblem(QStringLiteral("В папку данных невозможно записать файл:\r\n") + pages.FileFolder() +
                QStringLiteral("\r\n\r\nДанные открываются только для чтения: изменения не удастся сохранить, "
                               "пока запись в эту папку невозможна (нет места на диске, папка защищена от записи "
                               "или недоступна)."));
  }
  return found;
}

void TsxDataFileService::RecoverInterruptedWrites()
{
  const QString path = DataFilePathName();
  if (FBackupService) {
    try {
      if (FBackupService->PutBackInterruptedRestore(path))
        NoteProblem(QStringLiteral("Восстановление резервной копии было прервано. Файл данных возвращён в состояние "
                                   "до восстановления:\r\n") +
                    path);
    } catch (const std::exception& E) {
      // Logged where raised, saying what the data file holds; the kept data stay beside the
      // file for the next try.
      NoteProblem(sxExceptionMessage(E));
    }
  }
  // What a write cut short left beside the data file: never the only copy of anything (the
  // file itself is replaced only by a finished copy's rename).
  const QFileInfo data(path);
  const QDir folder = data.absoluteDir();
  QStringList leftovers{QFileInfo(TsxSafeFileSaver::TempFileName(path)).fileName()};
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (sxPlatformFiles::IsTemporaryCopyName(name, data.fileName()))
      leftovers.append(name);
  for (const QString& name : leftovers)
    if (folder.exists(name) && !sxPlatformFiles::RemoveFile(folder.filePath(name)))
      LogEvent(QStringLiteral("Leftover not removed: ") + folder.filePath(name));
}

void TsxDataFileService::Load(TsxMoneyFiles AParts)
{
  FinishSaveInFlight();
  IsxDataFilePages& pages = RequirePages();
  pages.BeginPagesUpdate();
  std::exception_ptr failure;
  try {
    if (AParts.Contains(TsxMoneyFile::mofHeader)) {
      // A load of another file: what the last one opened is copied by that load or not at all,
      // and what its data load found is told of it or not at all.
      FOpenedFiles.clear();
      FOperationIDNotes.clear();
      FConfigPatched = false;
      FDataPatched = false;
      FUnwrittenMigrationFrom.reset();
      FMigrationInDocument = false;
      LogEvent(QStringLiteral("Read header"));
      FLoadedFormatVersion = 0;
      FHeaderLoadOK = false;
      FHeaderReadFailed = true;
      try {
        ReadHeader(HeaderLoader(), DataFilePathName());
      } catch (const EsxVersionMismatch&) {
        SetAsideDamagedDataFile(TsxFileCorruptReason::crptVersionMismatch);
        throw;
      } catch (const EsxFileCorrupt&) {
        SetAsideDamagedDataFile(TsxFileCorruptReason::crptBroken);
        throw;
      }
      FHeaderLoadOK = true;
      FHeaderReadFailed = false;
      if (FLoadedFormatVersion == 0 && !IsNewFile())
        FLoadedFormatVersion = 1;
    }
    // A file whose header cannot be read has been set aside and reported: its settings and
    // data are not read (an empty file would read as a blank data set, later saved over it).
    if (AParts.Contains(TsxMoneyFile::mofConfig) && !FHeaderReadFailed) {
      LogEvent(QStringLiteral("Load config"));
      pages.LoadConfig();
      if (pages.ConfigLoadOK() && FHeaderLoadOK && FLoadedFormatVersion < TsxDataFileHeaderLoader::CurrentFormatVersion)
        RunConfigPatchLoop();
    }
    if (AParts.Contains(TsxMoneyFile::mofData) && !FHeaderReadFailed && pages.ConfigLoadOK()) {
      LogEvent(QStringLiteral("Load data %1").arg(pages.PeriodText()));
      FDroppedOperationsHandled = 0;
      // The copies a data load left waiting for its past years wait for this load's instead.
      ++FDataLoadNumber;
      try {
        pages.LoadData();
      } catch (...) {
        FOpenedFiles.clear();
        throw;
      }
      BackupOpenedFilesOnceLoaded();
      NoteOperationIDsOnceLoaded();
      if (pages.DataLoadOK() && FHeaderLoadOK && FLoadedFormatVersion < TsxDataFileHeaderLoader::CurrentFormatVersion) {
        // The migrated data are written over the file: every year of it is read first, so a
        // past year that does not read fails the load with the file left as it was.
        pages.LoadAllYears();
        if (pages.DataLoadOK())
          RunDataPatchLoop();
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    pages.EndPagesUpdate();
  } catch (const std::exception& E) {
    LogEvent(QStringLiteral("EndUpdate failed after load: ") + sxExceptionMessage(E));
    if (!failure && pages.ConfigLoadOK() && pages.DataLoadOK())
      failure = std::current_exception();
  }
  if (failure)
    std::rethrow_exception(failure);
}

void TsxDataFileService::BackupOpenedFilesOnceLoaded()
{
  IsxDataFilePages& pages = RequirePages();
  if (!pages.DataLoadOK())
    FOpenedFiles.clear();
  if (FOpenedFiles.isEmpty())
    return;
  pages.WhenAllYearsLoaded([this, alive = std::weak_ptr<int>(FAlive), load = FDataLoadNumber] {
    if (alive.expired() || load != FDataLoadNumber)
      return;
    const QStringList files = std::exchange(FOpenedFiles, {});
    if (!FBackupService || LoadFailedOnFile())
      return;
    for (const QString& file : files)
      BackupAtOpen([&] { FBackupService->BackupFile(file); });
  });
}

void TsxDataFileService::NoteOperationIDsOnceLoaded()
{
  IsxDataFilePages& pages = RequirePages();
  if (!pages.DataLoadOK())
    return;
  pages.WhenAllYearsLoaded([this, alive = std::weak_ptr<int>(FAlive), load = FDataLoadNumber] {
    if (alive.expired() || load != FDataLoadNumber || LoadFailedOnFile())
      return;
    // Each load of the data finds the same again: the last one's stands.
    FOperationIDNotes = RequirePages().OperationIDNotes();
  });
}

void TsxDataFileService::FinishLoadBeforeWriting()
{
  if (!FOpenedFiles.isEmpty() && !LoadFailedOnFile())
    RequirePages().LoadAllYears();
}

bool TsxDataFileService::DataFileReads(const QString& APath)
{
  if (!QFileInfo::exists(APath))
    return true;
  // The registry keeps no entry of its own for the file: it is read and let go.
  const TsxFileEntryRelease release(APath);
  // A loader of its own: the header this run loaded stays what it was.
  TsxDataFileHeaderLoader loader;
  loader.SetProgramVersion(HeaderLoader().ProgramVersion());
  try {
    ReadHeader(loader, APath);
  } catch (const EsxException&) {
    // Logged where raised.
    LogEvent(QStringLiteral("Does not read as a data file: ") + APath);
    return false;
  }
  return true;
}

bool TsxDataFileService::LoadFailedOnFile() const
{
  const IsxDataFilePages* pages = PagesOrNull();
  // The data load only after the settings (and a settings load starts with neither loaded).
  return FHeaderReadFailed || !pages || !pages->DataLoadOK();
}

void TsxDataFileService::SetAsideDamagedDataFile(TsxFileCorruptReason AReason)
{
  const QString file = DataFilePathName();
  if (!FBackupService || !QFileInfo::exists(file) || FRestoredCopyOnTrial)
    return;
  // The copy is made for the user's sake; the header failure is what the caller must see.
  try {
    FBackupService->LogCorruptFile(file, AReason);
  } catch (const std::exception& E) {
    LogEvent(sxExceptionMessage(E));
  }
}

void TsxDataFileService::BackupBeforeSavingOverDroppedOperations()
{
  const int dropped = PagesOrNull() ? PagesOrNull()->DroppedOperationCount() : 0;
  if (dropped <= FDroppedOperationsHandled)
    return;
  FDroppedOperationsHandled = dropped;
  // The file on disk still holds what could not be loaded; keep it before a save drops it.
  QString folder;
  if (FBackupService) {
    FBackupService->NewBackupForFileEx(DataFilePathName(),
                                       QStringLiteral("Не загружено операций: %1").arg(dropped));
    folder = FBackupService->GetBackupFolder();
  }
  LogEvent(QStringLiteral("Operations not loaded: %1, backup: %2").arg(dropped).arg(folder));
  if (FOnDroppedOperations)
    FOnDroppedOperations(this, dropped, folder);
}

void TsxDataFileService::Save(TsxMoneyFiles AParts)
{
  FinishSaveInFlight();
  for (const std::function<void()>& piece : SavePieces(AParts))
    piece();
}

std::vector<std::function<void()>> TsxDataFileService::SavePieces(TsxMoneyFiles AParts)
{
  if (AParts.IsEmpty())
    return {};
  struct TsxRun
  {
    TsxMoneyFiles Parts;
    bool DataChanged = false;
    bool Writable = false;
    // What this save put into the cached document: a failure on the way takes it out again,
    // so that a header or settings never reach the disk without the data they were saved with.
    bool DocumentChanged = false;
  };
  const auto run = std::make_shared<TsxRun>();
  run->Parts = AParts;
  const auto guarded = [this, run](std::function<void(IsxDataFilePages&, TsxRun&)> APiece) {
    return [this, run, piece = std::move(APiece)] {
      try {
        piece(RequirePages(), *run);
      } catch (...) {
        if (run->DocumentChanged) {
          FDataInCache = true;
          DropUnwrittenData();
        }
        throw;
      }
    };
  };
  std::vector<std::function<void()>> pieces;
  pieces.push_back(guarded([this](IsxDataFilePages& pages, TsxRun& ARun) {
    // The data folder is this program's before anything is written there: a start that found
    // it closed to writing went on without its lock, and another program may have started
    // there since the folder could be written again.
    if (const QString refusal = sxAppSingleInstance::WriteRefusal(pages.FileFolder()); !refusal.isEmpty())
      sxNotificator::Error<EsxDataModificationError>(refusal);
    FinishLoadBeforeWriting();
    // Read before the save clears the changed marks; the run counts as having saved changes
    // only once they were taken (a refused save changes nothing, not even this).
    ARun.DataChanged = ARun.Parts.Contains(TsxMoneyFile::mofData) && pages.DataChanged();
    // Nothing is written over a file that did not load: it stays as it is for a restore (or
    // for the user to rescue), whatever the grids hold from an earlier file.
    ARun.Writable = !LoadFailedOnFile();
    if (ARun.Parts.Contains(TsxMoneyFile::mofHeader) && ARun.Writable) {
      LogEvent(QStringLiteral("Write header"));
      // Writing reads the stored header again; what was loaded stays what this run loaded.
      const std::uint32_t loaded = FLoadedFormatVersion;
      const QScopedValueRollback<bool> withData(FHeaderWithData, ARun.Parts.Contains(TsxMoneyFile::mofData));
      try {
        ARun.DocumentChanged = true;
        HeaderLoader().SaveHeader(DataFilePathName());
      } catch (...) {
        FLoadedFormatVersion = loaded;
        throw;
      }
      FLoadedFormatVersion = loaded;
    }
  }));
  if (AParts.Contains(TsxMoneyFile::mofConfig)) {
    const int parts = RequirePages().ConfigParts();
    for (int part = 0; part < parts; ++part)
      pieces.push_back(guarded([this, part, parts](IsxDataFilePages& pages, TsxRun& ARun) {
        if (!ARun.Writable)
          return;
        if (part == 0)
          LogEvent(QStringLiteral("Save config"));
        ARun.DocumentChanged = true;
        pages.SaveConfigPart(part);
        if (part == parts - 1)
          ConfigSaved();
      }));
  }
  if (AParts.Contains(TsxMoneyFile::mofData))
    pieces.push_back(guarded([this](IsxDataFilePages& pages, TsxRun& ARun) {
      LogEvent(QStringLiteral("Save data %1").arg(pages.PeriodText()));
      if (!ARun.Writable)
        sxNotificator::Error<EsxDataModificationError>(
            QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно."));
      BackupBeforeSavingOverDroppedOperations();
      // The marks go with the data into the cache and come back when the cache cannot write them.
      FUnwrittenMarks.push_back(pages.KeepUnsavedMarks());
      ARun.DocumentChanged = true;
      pages.SaveData();
      FMigrationInDocument = FUnwrittenMigrationFrom.has_value();
      // Saved work counts as saved once it is on disk (the next flush).
      FDataInCache = true;
      FUnwrittenDataChanges = FUnwrittenDataChanges || ARun.DataChanged;
    }));
  return pieces;
}

void TsxDataFileService::DataWritten()
{
  if (FUnwrittenDataChanges)
    FDataChangesSavedInSession = true;
  FUnwrittenDataChanges = false;
  // A migration saved with the data is in the file now.
  if (FDataInCache) {
    FUnwrittenMigrationFrom.reset();
    FMigrationInDocument = false;
  }
  FDataInCache = false;
  for (const std::unique_ptr<IsxUnsavedMarks>& marks : FUnwrittenMarks)
    marks->Written();
  FUnwrittenMarks.clear();
}

void TsxDataFileService::DropUnwrittenData()
{
  if (!FDataInCache)
    return;
  FDataInCache = false;
  FUnwrittenDataChanges = false;
  // The grids are marked unsaved again as they were before those saves (a migration's steps
  // too): the next save writes them again, and the close asks about them.
  FUnwrittenMarks.clear();
  FMigrationInDocument = false;
  if (FUnwrittenMigrationFrom)
    NoteProblem(QStringLiteral("Файл данных не удалось записать в новом формате: запись на диск не удалась.\r\n%1"
                               "\r\n\r\nФайл остался прежним, в формате %2; программа показывает данные в новом формате. "
                               "Они будут записаны при сохранении (Ctrl+S или \"Да\" при закрытии), когда запись "
                               "станет возможна. Без сохранения файл перейдёт в новый формат при следующем запуске.")
                  .arg(DataFilePathName())
                  .arg(*FUnwrittenMigrationFrom));
  // The grids keep the changes, marked unsaved; the cached document must not write them
  // behind the user's back (a later save of the settings alone, the close): it is read from
  // the file again when it is needed.
  try {
    TsxFiles::DiscardFile(DataFilePathName());
    LogEvent(QStringLiteral("Data not written dropped from the file cache"));
  } catch (const std::exception& E) {
    LogEvent(QStringLiteral("Dropping data not written failed: ") + sxExceptionMessage(E));
  }
}

void TsxDataFileService::RunConfigPatchLoop()
{
  std::uint32_t version = ConfigFileVersion();
  std::unique_ptr<TsxCustomFilePatcher> patcher;
  std::uint32_t target = 0;
  while (version != 0 && TsxFilePatcherFactory::GetConfigPatcherFor(version, patcher, &target)) {
    BackupAtOpen([&] { BackupDataFile(QStringLiteral("Before patching config to %1").arg(target)); });
    version = patcher->Patch(RequirePages().PatchTarget(), FPatcherFacade);
    patcher.reset();
  }
  if (version == TsxDataFileHeaderLoader::CurrentFormatVersion)
    Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
  FConfigPatched = true;
}

void TsxDataFileService::RunDataPatchLoop()
{
  IsxDataFilePages& pages = RequirePages();
  const std::uint32_t loaded = DataFileVersion();
  std::uint32_t version = loaded;
  std::unique_ptr<TsxCustomFilePatcher> patcher;
  std::uint32_t target = 0;
  while (version != 0 && TsxFilePatcherFactory::GetDataPatcherFor(version, patcher, &target)) {
    LogEvent(QStringLiteral("Patching to %1").arg(target));
    BackupAtOpen([&] { BackupDataFile(QStringLiteral("Before patching data to %1").arg(target)); });
    try {
      const std::uint32_t reached = patcher->Patch(pages.PatchTarget(), FPatcherFacade);
      patcher.reset();
      if (reached <= version)
        sxNotificator::Error(QStringLiteral("Patching to %1 did not advance the data version").arg(target));
      version = reached;
    } catch (const std::exception& E) {
      patcher.reset();
      // A step that failed leaves the grids half changed. The steps are written together once
      // the last one is through, so the cached document still holds the data as they were
      // read: the grids are loaded from it again and the file keeps its version, and the next
      // start runs the whole migration again instead of taking half-converted data for
      // finished steps.
      const QString message = QStringLiteral("Patching to %1 failed: %2").arg(target).arg(sxExceptionMessage(E));
      LogEvent(message);
      FLoadedFormatVersion = loaded;
      pages.LoadData();
      LoadFailed(message);
      return;
    }
  }
  FDataPatched = true;
  FLoadedFormatVersion = version;
  // The steps bind their operations anew while the pages are held: the totals are worked out
  // again from everything as they are after a fresh open, or a total read in the middle of a
  // step (a group's rest while an operation was unbound) would stay until the next start.
  if (version != loaded)
    FullRecalc();
  // The steps are written once, together, when the last is through: a file of many
  // operations is not written over and over, and the version stored with the data is always
  // that of the steps they went through.
  if (version == TsxDataFileHeaderLoader::CurrentFormatVersion) {
    if (version != loaded)
      FUnwrittenMigrationFrom = loaded;
    Save({TsxMoneyFile::mofData, TsxMoneyFile::mofHeader});
  }
}

void TsxDataFileService::FlushDataCache()
{
  FinishSaveInFlight();
  try {
    TsxFiles::FlushBuffers();
  } catch (...) {
    DropUnwrittenData();
    throw;
  }
  DataWritten();
}

void TsxDataFileService::BeginFlushDataCache(std::function<void(bool AWritten)> AEnded)
{
  FinishSaveInFlight();
  std::vector<TsxTakenWrite> writes;
  try {
    writes = TsxFiles::TakeWrites();
  } catch (...) {
    DropUnwrittenData();
    throw;
  }
  std::vector<TsxBackgroundSave::TsxStep> steps;
  for (TsxTakenWrite& write : writes)
    steps.push_back(std::exchange(write.Write, nullptr));
  FSaveInFlight->Start(std::move(steps), [this, writes = std::move(writes), ended = std::move(AEnded)](
                                           std::size_t ADone, const std::exception_ptr& AFailure) {
    for (std::size_t i = 0; i < writes.size(); ++i)
      TsxFiles::TakenWriteEnded(writes[i], i < ADone);
    if (!AFailure) {
      DataWritten();
      if (ended)
        ended(true);
      if (FOnSaveWarning)
        if (const QString note = TsxSafeFileSaver::TakeUnconfirmedNote(); !note.isEmpty())
          FOnSaveWarning(note);
      return;
    }
    DropUnwrittenData();
    if (ended)
      ended(false);
    try {
      std::rethrow_exception(AFailure);
    } catch (const std::exception& E) {
      if (FOnSaveFailed)
        FOnSaveFailed(*SaveFailure(E));
    } catch (...) {
      // logged where raised
    }
  });
}

std::unique_ptr<EsxException> TsxDataFileService::SaveFailure(const std::exception& AError)
{
  const QString kept = QStringLiteral("Изменения не сохранены: файл данных остался прежним.");
  std::unique_ptr<EsxException> told;
  if (const auto* own = dynamic_cast<const EsxException*>(&AError)) {
    told = own->clone();
  } else {
    const QString reason = sxErrorTexts::StandardExceptionText(AError);
    sxNotificator::LogEvent(QStringLiteral("Save failed: %1 (%2: %3)")
                              .arg(reason, sxExceptionClassName(AError), QString::fromUtf8(AError.what())));
    told = std::make_unique<EOSError>(QStringLiteral("Не удалось сохранить файл данных: %1.").arg(reason));
  }
  if (!told->Message().endsWith(kept))
    told->SetMessage(told->Message() + QStringLiteral("\r\n\r\n") + kept);
  return told;
}

void TsxDataFileService::BeginSaveInTurns(std::function<bool()> AStep, std::function<void()> AFinish)
{
  FinishSaveInFlight();
  FSaveTurns->Start(std::move(AStep), [this, finish = std::move(AFinish)] {
    try {
      finish();
    } catch (const std::exception& E) {
      if (FOnSaveFailed)
        FOnSaveFailed(*SaveFailure(E));
    } catch (...) {
      // logged where raised
    }
  });
}

void TsxDataFileService::FinishSaveInFlight()
{
  FSaveTurns->Finish();
  FSaveInFlight->Finish();
}

bool TsxDataFileService::SaveTurnsPending() const
{
  return FSaveTurns->Pending();
}

bool TsxDataFileService::SaveInFlight() const
{
  return FSaveTurns->Pending() || FSaveInFlight->Writing();
}

void TsxDataFileService::FlushDataCacheOnClose()
{
  FlushDataCacheOnClose(true);
}

void TsxDataFileService::FlushDataCacheOnClose(bool ABackup)
{
  FinishSaveInFlight();
  try {
    TsxFiles::Clear();
    DataWritten();
  } catch (const std::exception& E) {
    LogEvent(QStringLiteral("Clear file cache on close error: ") + sxExceptionMessage(E));
    DropUnwrittenData();
  }
  if (!ABackup || !FDataChangesSavedInSession)
    return;
  try {
    if (FBackupService)
      FBackupService->NewBackupForFileEx(DataFilePathName(), QStringLiteral("При закрытии"));
    // The copy holds what was saved so far: a later close of the same run (the restart after
    // an update got this far and the program stayed) copies only what is saved after it.
    FDataChangesSavedInSession = false;
  } catch (const std::exception& E) {
    LogEvent(QStringLiteral("Backup on close error: ") + sxExceptionMessage(E));
  }
}

void TsxDataFileService::BackupDataFile(const QString& AComment)
{
  FinishSaveInFlight();
  if (FBackupService)
    FBackupService->NewBackupForFileEx(DataFilePathName(), AComment);
}

QString TsxDataFileService::BackupRefusal() const
{
  if (!LoadFailedOnFile())
    return QString();
  return QStringLiteral("Резервная копия не создана: файл данных не удалось загрузить, и его копия не сохранила бы "
                        "данных.\r\n\r\nВыберите резервную копию для восстановления файла данных на странице "
                        "\"Резервные копии\" или закройте программу.");
}

void TsxDataFileService::WriteCurrentDataTo(const QString& ATarget)
{
  IsxDataFilePages& pages = RequirePages();
  const QString path = DataFilePathName();
  // The grids hand their data to the file cache as on a save, but into a draft of the data
  // file's document that goes to the backup folder only: the cache keeps what it held, and
  // the grids keep their unsaved marks.
  const std::shared_ptr<void> marks = pages.KeepUnsavedMarks();
  const TsxDocumentDraft draft(path);
  // Writing the header reads the stored one again: what was loaded stays what this run loaded,
  // and the header loader keeps no hold on the draft.
  struct TsxHeaderRestore
  {
    TsxDataFileHeaderLoader& Loader;
    std::uint32_t& Version;
    const std::uint32_t Loaded;
    ~TsxHeaderRestore()
    {
      Version = Loaded;
      Loader.ReleaseDocument();
    }
  } restore{HeaderLoader(), FLoadedFormatVersion, FLoadedFormatVersion};
  restore.Loader.SaveHeader(path);
  pages.SaveConfig();
  if (FOnSaveAppSettings)
    FOnSaveAppSettings(this);
  pages.SaveData();
  draft.SaveAs(ATarget);
}

void TsxDataFileService::BackupCurrentData(const QString& AComment)
{
  FinishSaveInFlight();
  if (const QString refusal = BackupRefusal(); !refusal.isEmpty())
    sxNotificator::Error<EsxDataModificationError>(refusal);
  if (!FBackupService)
    return;
  // Without changes the data file is what the program shows.
  if (!RequirePages().DataChanged()) {
    BackupDataFile(AComment);
    return;
  }
  FBackupService->NewBackupWrittenBy(DataFilePathName(), AComment,
                                     [this](const QString& ATarget) { WriteCurrentDataTo(ATarget); });
}

int TsxDataFileService::AskBackupBeforeAction(const QString& AAction)
{
  FinishSaveInFlight();
  const QString path = DataFilePathName();
  const sxPlatformFiles::THandle handle = TsxFiles::FileHandle(path);
  if (handle != sxPlatformFiles::sxInvalidHandle)
    sxFileSystemRoutines::TryFlushFileBuffers(handle);
  else
    sxFileSystemRoutines::TryFlushFileBuffers(path);

  if (IsNewFile() || LoadFailedOnFile() || !sxFileSystemRoutines::FileExists(path))
    return IDNO;
  int answer = IDYES;
  if (FOnConfirmBackupBeforeAction)
    FOnConfirmBackupBeforeAction(this, AAction, answer);
  return answer;
}

bool TsxDataFileService::BackupBeforeAction(const QString& AAction, const QString& AComment)
{
  const int answer = AskBackupBeforeAction(AAction);
  if (answer == IDCANCEL)
    return false;
  // The copy is the way back from the action: it holds the changes not yet saved too.
  if (answer == IDYES)
    BackupCurrentData(AComment);
  return true;
}

bool TsxDataFileService::CreateNewFile()
{
  FinishSaveInFlight();
  IsxDataFilePages& pages = RequirePages();
  const QString path = DataFilePathName();
  SetNewFileWillBeCreated(true);
  // Whatever comes of it, the next new file is announced again.
  struct TsxAnnouncementEnd
  {
    bool& Announced;
    ~TsxAnnouncementEnd() { Announced = false; }
  } announcementEnd{FNewFileAnnounced};
  try {
    FlushDataCacheOnClose();
    // The data file is not deleted ahead of the new one: the new file's first write replaces
    // it in one step (behind a symbolic link too), so that a write that fails, or a stop on the
    // way, leaves the data file as it was. Only a file another process holds is refused.
    const auto remove = [this](const QString& APath) {
      return FFileRemover ? FFileRemover(APath) : !sxPlatformFiles::IsLockedByOther(APath);
    };
    if (!remove(path)) {
      QThread::msleep(static_cast<unsigned long>(FRemoveRetryDelay));
      if (!remove(path))
        sxNotificator::Warn(QStringLiteral("Не удается удалить файл данных:\r\n\r\n") + path +
                            QStringLiteral("\r\n\r\nНовый файл не может быть создан. Попробуйте повторить попытку позднее."));
    }
  } catch (const std::exception& E) {
    LogEvent(path + QStringLiteral(" removed (") + sxExceptionMessage(E) + QStringLiteral(")"));
    return false;
  }
  // The file made here is new from its first byte: it is read as one (not as a file of the
  // oldest format that would be migrated, and backed up before each step, on its way to the
  // current one), whatever the grids still hold of the file it replaces; a migration of that
  // file that was never written is gone with it.
  const QScopedValueRollback<bool> making(FMakingNewFile, true);
  FUnwrittenMigrationFrom.reset();
  FMigrationInDocument = false;
  FOpenedFiles.clear();
  bool replaced = false;
  try {
    // The new file starts as an empty document in the data file's place, written over it by
    // the first flush.
    TsxFiles::StartAnew(path);
    {
      // The sections of a data file, empty: a grid finds no configuration of its own in it.
      TsxXMLDocument document;
      if (TsxFiles::LoadFrom(document, path))
        document->append_child(TsxTreeGridLoader::RootName).append_child(TsxTreeGridLoader::ConfigSectionName);
    }
    pages.ResetTagsControl();
    Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
    FlushDataCache();
    replaced = true;
    Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    if (FNewFilePatch)
      FNewFilePatch(pages.PatchTarget(), FPatcherFacade);
    else
      TsxPatcher_NewFile().Patch(pages.PatchTarget(), FPatcherFacade);
    Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
  } catch (const std::exception& E) {
    LogEvent(path + QStringLiteral(" recreate error (") + sxExceptionMessage(E) + QStringLiteral(")"));
    if (!replaced) {
      // The data file is still the one that was there: nothing of the new one is written
      // later, and the program shows that file again (its tags control was reset for the new one).
      NoteProblem(QStringLiteral("Новый файл не создан: файл данных не удалось записать.\r\n%1\r\n%2"
                                 "\r\n\r\nФайл данных остался прежним.")
                    .arg(path, sxExceptionMessage(E)));
      TsxFiles::DiscardFile(path);
      FMakingNewFile = false;
      try {
        Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      } catch (const std::exception& AReload) {
        LoadFailed(sxExceptionMessage(AReload));
      }
    }
    return false;
  }
  if (FAfterNewDataFile)
    FAfterNewDataFile(this);
  return true;
}

bool TsxDataFileService::CanRecreateDataFile()
{
  FinishSaveInFlight();
  const QString path = DataFilePathName();
  // A folder in the data file's place is no missing file: nothing is made over it (the load
  // reports that it cannot be read).
  if (const QFileInfo place(path); place.exists() && !place.isFile()) {
    LogEvent(QStringLiteral("No new file in place of ") + path);
    return false;
  }
  if (!sxFileSystemRoutines::FileExists(path))
    return true;
  if (LoadFailedOnFile()) {
    // A file that did not load is replaced only with a copy of it kept: it was set aside when
    // its load failed (then this makes no second copy), or it is set aside now. When no copy
    // can be made, the user is told why no new file is made.
    const QString refused =
      QStringLiteral("Новый файл не создан: не удалось сохранить копию файла данных\r\n%1").arg(path);
    if (!FBackupService)
      sxNotificator::Warn(refused);
    try {
      FBackupService->LogCorruptFile(path, TsxFileCorruptReason::crptBroken);
    } catch (const std::exception& E) {
      sxNotificator::Warn(refused + QStringLiteral("\r\n\r\n") + sxExceptionMessage(E));
    }
    return true;
  }
  return BackupBeforeAction(QStringLiteral("Новый файл"), QStringLiteral("Перед очисткой данных"));
}

void TsxDataFileService::ConvertDataFilesToLatestFormat()
{
  FinishSaveInFlight();
  try {
    IsxDataFilePages& pages = RequirePages();
    const QString folder = pages.FileFolder();
    const QString newPath = folder + sxDataFileSearch::DataFileName;
    QStringList oldFiles;
    bool started = false;
    const auto start = [&] {
      if (!started)
        LogEvent(cConversionStarted);
      started = true;
    };
    // A data file of the new layout that is already there is kept in a backup before the
    // converted file takes its name; the old files go only once the result is on disk.
    const auto keepExistingTarget = [&] {
      if (FBackupService && sxFileSystemRoutines::FileExists(newPath))
        FBackupService->NewBackupForFileEx(newPath, QStringLiteral("Перед конвертацией"));
    };

    if (pages.DataFileName().compare(sxDataFileSearch::OldDataFileName, Qt::CaseInsensitive) == 0 && pages.DataLoadOK()) {
      start();
      const QString oldPath = folder + pages.DataFileName();
      oldFiles.append(oldPath);
      keepExistingTarget();
      TsxFiles::UnregisterFile(newPath);
      // The migrations of this load are in the old file's cached document until it is
      // flushed: the converted file is written from that document, not copied from the disk.
      if (const int cached = TsxFiles::IndexOfFile(oldPath); cached >= 0 && !TsxFiles::GetFiles(cached).NeedReload())
        TsxFiles::GetFiles(cached).SaveAs(newPath);
      else if (!sxFileSystemRoutines::CopyFileEx(oldPath, newPath))
        sxNotificator::Error<EsxFileOperationError>(QStringLiteral("Не удалось скопировать файл %1").arg(oldPath));
      if (FBackupService)
        FBackupService->BackupFile(oldPath);
      pages.SetDataFileName(sxDataFileSearch::DataFileName);
      Save({TsxMoneyFile::mofData, TsxMoneyFile::mofHeader});
      LogEvent(QStringLiteral("tlraData.idt converted to ") + sxDataFileSearch::DataFileName);
    }
    if (pages.ConfigFileName().compare(sxDataFileSearch::OldConfigFileName, Qt::CaseInsensitive) == 0 &&
        pages.ConfigLoadOK()) {
      start();
      const QString oldPath = folder + pages.ConfigFileName();
      oldFiles.append(oldPath);
      if (FBackupService)
        FBackupService->BackupFile(oldPath);
      pages.SetConfigFileName(sxDataFileSearch::DataFileName);
      Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
      LogEvent(QStringLiteral("tlraConfig.idt converted to ") + sxDataFileSearch::DataFileName);
    }
    if (oldFiles.isEmpty())
      return;
    FlushDataCache();
    if (!sxFileSystemRoutines::FileExists(newPath))
      sxNotificator::Error<EsxFileOperationError>(QStringLiteral("Файл %1 не записан").arg(newPath));
    for (const QString& oldPath : oldFiles) {
      TsxFiles::UnregisterFile(oldPath);
      sxFileSystemRoutines::RemoveFile(oldPath);
    }
  } catch (const std::exception& E) {
    LogEvent(QStringLiteral("Ошибка конвертации файла: ") + sxExceptionMessage(E));
  }
}

bool TsxDataFileService::DoRestoreBackup(QObject* /*ASender*/, const QString& ABackupName)
{
  const QScopedValueRollback<bool> restoring(FRestoring, true);
  FinishSaveInFlight();
  const int answer = AskBackupBeforeAction(QStringLiteral("Восстановление данных"));
  if (answer == IDCANCEL || !FBackupService || !PagesOrNull())
    return false;
  // Both questions come before anything is written: a restore cancelled at the last one
  // leaves no copy behind.
  if (!FBackupService->ConfirmRestore(ABackupName))
    return false;
  // From the replacement until its load is judged, the restored copy is on trial.
  const QScopedValueRollback<bool> trialEnd(FRestoredCopyOnTrial);
  // A backup that does not read would put a file the program cannot open in place of the
  // data: it is refused before the data file or the backups change.
  const auto beforeReplace = [this, answer, &ABackupName](const QString& ABackupFile) -> QString {
    // A copy whose data do not load is refused while the program still holds its own: the
    // data file, the cache and the changes not yet saved stay as they are, and no copy is made.
    // The trial reads what a read check reads and loads the rest; a trial that gives no verdict
    // (it crashed, could not start, ran out of time or was cancelled) proves nothing either.
    if (FCopyTrial) {
      if (const auto refusal = sxRestoreRefusal::Of(FCopyTrial(ABackupFile))) {
        LogEvent((*refusal == TsxRestoreRefusal::rrDoesNotLoad || *refusal == TsxRestoreRefusal::rrNewerProgram
                    ? QStringLiteral("Does not load as a data file: ")
                    : QStringLiteral("No verdict on the copy, not restored: ")) +
                 ABackupFile);
        return sxRestoreRefusal::Reason(*refusal);
      }
    } else if (!DataFileReads(ABackupFile))
      return sxRestoreRefusal::Reason(TsxRestoreRefusal::rrDoesNotLoad);
    if (answer == IDYES) {
      try {
        BackupCurrentData(QStringLiteral("Перед восстановлением ") + ABackupName);
      } catch (const std::exception& E) {
        TsxCustomBackupService::RefuseRestore(
          ABackupName, QStringLiteral("не удалось сохранить копию текущих данных перед восстановлением"), &E);
      }
    }
    // The copy just made holds all that a closing copy would: no twin of it.
    FlushDataCacheOnClose(answer != IDYES);
    FRestoredCopyOnTrial = true;
    return QString();
  };
  // A backup that reads but whose data the grids refuse (a past year too, which a load may
  // leave for later) did not load: the data file that was there is put back and taken up again.
  const auto loaded = [this] {
    IsxDataFilePages& pages = RequirePages();
    try {
      if (!LoadFailedOnFile())
        pages.LoadAllYears();
    } catch (const std::exception& E) {
      LogEvent(QStringLiteral("Restored copy's past years not loaded: ") + sxExceptionMessage(E));
    }
    const bool ok = !LoadFailedOnFile();
    FRestoredCopyOnTrial = false;
    // Nothing of the copy that did not load stays cached to be read in place of the data file.
    if (!ok)
      FlushDataCacheOnClose(false);
    return ok;
  };
  return FBackupService->RestoreConfirmed(ABackupName, PagesOrNull()->DataFileName(), PagesOrNull()->FileFolder(),
                                          beforeReplace, loaded);
}

bool TsxDataFileService::DoRemoveBackup(QObject* /*ASender*/, const QString& ABackupName)
{
  // A backup is a folder right under the backup root; a name reaching elsewhere is refused.
  if (!FBackupService || ABackupName.isEmpty() || ABackupName.contains(QLatin1Char('/')) ||
      ABackupName.contains(QLatin1Char('\\')) || ABackupName == QLatin1String(".") || ABackupName == QLatin1String(".."))
    return false;
  return sxFileSystemRoutines::ForceRemoveDir(FBackupService->GetBackupRootFolder() + ABackupName);
}
