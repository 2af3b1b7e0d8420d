#include "app/sxBackupService.h"
#include "app/sxCopyTrial.h"
#include "app/sxDataFileService.h"
#include "app/sxRestoreRefusal.h"
#include "core/sxAppSingleInstance.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxCustomFilePatcher.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxClock.h"
#include "platform/sxKillPoint.h"
#include "platform/sxPlatformFiles.h"
#include "platform/sxMessageBox.h"

#include "sxAppTestFakes.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pugixml.hpp>
#include <utility>
#include <vector>

using namespace sxAppTest;

namespace {

// Pages whose whole data is one number in the data file ("FakeData" Value), so that a test
// sees what was loaded and what was written.
class TsxFakeDataFilePages : public IsxDataFilePages
{
public:
  QString FileFolder() const override { return Folder; }
  void SetFileFolder(const QString& AFolder) override { Folder = AFolder; }
  QString ConfigFileName() const override { return ConfigName; }
  void SetConfigFileName(const QString& AName) override { ConfigName = AName; }
  QString DataFileName() const override { return DataName; }
  void SetDataFileName(const QString& AName) override { DataName = AName; }
  bool ConfigLoadOK() const override { return ConfigOK; }
  bool DataLoadOK() const override { return DataOK; }
  void BeginPagesUpdate() override { ++Updates; }
  void EndPagesUpdate() override { --Updates; }
  void LoadConfig() override
  {
    Calls << QStringLiteral("LoadConfig");
    ConfigOK = !FailConfigLoad;
  }
  void LoadData() override
  {
    Calls << QStringLiteral("LoadData");
    DataOK = false;
    if (FailDataLoad)
      throw EsxFileCorrupt(QStringLiteral("broken data"));
    TsxXMLDocument doc;
    TsxFiles::LoadFrom(doc, Folder + DataName);
    Value = doc ? doc->child("TallyraFile").child("FakeData").attribute("Value").as_int() : 0;
    if (Value == RefusedValue)
      throw EsxFileCorrupt(QStringLiteral("refused data"));
    DataOK = true;
  }
  void LoadAllYears() override
  {
    for (const std::function<void()>& step : std::exchange(AfterAllYears, {}))
      step();
  }
  void WhenAllYearsLoaded(std::function<void()> AStep) override
  {
    if (PastYearsLater)
      AfterAllYears.push_back(std::move(AStep));
    else
      AStep();
  }
  void SaveConfig() override { Calls << QStringLiteral("SaveConfig"); }
  void SaveData() override
  {
    Calls << QStringLiteral("SaveData");
    TsxXMLDocument doc;
    if (!TsxFiles::LoadFrom(doc, Folder + DataName) || !doc)
      doc = sxNewXMLDocument();
    pugi::xml_node root = doc->child("TallyraFile");
    if (!root)
      root = doc->append_child("TallyraFile");
    pugi::xml_node data = root.child("FakeData");
    if (!data)
      data = root.append_child("FakeData");
    data.remove_attribute("Value");
    data.append_attribute("Value") = Value;
    TsxFiles::SaveTo(doc, Folder + DataName);
    Changed = false;
  }
  bool DataChanged() const override { return Changed; }
  QString PeriodText() const override { return QStringLiteral("2024"); }
  int OperationCount() const override { return Operations; }
  int DroppedOperationCount() const override { return Dropped; }
  QString OperationIDNotes() const override { return IDNotes; }
  void ResetTagsControl() override { Calls << QStringLiteral("ResetTags"); }
  TsxMoneyPages* PatchTarget() override { return nullptr; }
  void SetFileNotices(TsxFileNotice ABackup, TsxCorruptFileNotice) override { BackupNotice = std::move(ABackup); }
  std::unique_ptr<IsxUnsavedMarks> KeepUnsavedMarks() override
  {
    struct TsxMarks : IsxUnsavedMarks
    {
      TsxFakeDataFilePages* Pages;
      bool Changed;
      bool Done = false;
      TsxMarks(TsxFakeDataFilePages* APages, bool AChanged) : Pages(APages), Changed(AChanged) {}
      ~TsxMarks() override
      {
        if (!Done)
          Pages->Changed = Pages->Changed || Changed;
      }
      void Written() override { Done = true; }
    };
    return std::make_unique<TsxMarks>(this, Changed);
  }

  QString Folder;
  QString ConfigName = QStringLiteral("iCurrentUserData.idt");
  QString DataName = QStringLiteral("iCurrentUserData.idt");
  bool ConfigOK = false;
  bool DataOK = false;
  bool FailConfigLoad = false;
  bool FailDataLoad = false;
  // a file holding this value reads, but the grids refuse it halfway (as a month 13 would be)
  int RefusedValue = -1;
  bool Changed = false;
  int Value = 0;
  int Operations = 0;
  int Dropped = 0;
  QString IDNotes;
  int Updates = 0;
  QStringList Calls;
  TsxFileNotice BackupNotice;
  // the past years are read when asked for (as after a first paint), not with the data
  bool PastYearsLater = false;
  std::vector<std::function<void()>> AfterAllYears;
};

class DataFileServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    TsxFiles::Clear();
    folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(folder);
    pages.Folder = folder;
    backups.SetBackupRootFolder(folder + QStringLiteral("Backup/"));
    service.SetPages(&pages);
    service.SetBackupService(&backups);
    service.init();
  }
  void TearDown() override
  {
    service.teardown();
    TsxFiles::Clear();
    TsxFilePatcherFactory::Clear();
  }

  // A data file written by the system: a header at AVersion and the fake data value.
  void writeDataFile(std::uint32_t AVersion, int AValue)
  {
    auto doc = sxNewXMLDocument();
    pugi::xml_node root = doc->append_child("TallyraFile");
    root.append_child("FakeData").append_attribute("Value") = AValue;
    TsxFiles::SaveTo(doc, dataFile());
    TsxDataFileHeaderLoader header;
    header.OnDetectFormatVersion = [AVersion](std::uint32_t& AOut) { AOut = AVersion; };
    header.SaveHeader(dataFile());
    TsxFiles::Clear();
  }
  QString dataFile() const { return folder + QStringLiteral("iCurrentUserData.idt"); }
  // The backup folders made so far, each with its comment in its name.
  QStringList backupFolders() const
  {
    return QDir(folder + QStringLiteral("Backup/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  static int logCount(const QString& AText)
  {
    return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(AText);
  }

  QString folder;
  TsxFakeDataFilePages pages;
  TsxBackupService backups;
  TsxTestAppManager manager;
  TsxDataFileService service{manager};
};

TEST_F(DataFileServiceTest, LoadsHeaderConfigurationAndDataInOrderAndLogsEachStep)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 42);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(pages.Calls, (QStringList{QStringLiteral("LoadConfig"), QStringLiteral("LoadData")}));
  EXPECT_EQ(pages.Value, 42);
  EXPECT_EQ(pages.Updates, 0);
  EXPECT_TRUE(service.HeaderLoadOK());
  EXPECT_EQ(service.GetLoadedFormatVersion(), TsxDataFileHeaderLoader::CurrentFormatVersion);
  EXPECT_FALSE(service.DataPatched());
  for (const char* line : {"Read header", "Load config", "Load data 2024"})
    EXPECT_GE(logCount(QString::fromUtf8(line)), 1) << line;
}

TEST_F(DataFileServiceTest, DataAreNotLoadedAfterAFailedConfigurationAndTheUpdateEndsOnEveryPath)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 1);
  pages.FailConfigLoad = true;
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(pages.Calls, QStringList{QStringLiteral("LoadConfig")});

  pages.FailConfigLoad = false;
  pages.FailDataLoad = true;
  EXPECT_THROW(service.Load({TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxFileCorrupt);
  EXPECT_EQ(pages.Updates, 0);
}

TEST_F(DataFileServiceTest, SavingDataAfterAFailedDataLoadIsRefusedAndWritesNothing)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 7);
  pages.FailDataLoad = true;
  EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxFileCorrupt);
  pages.Calls.clear();
  try {
    service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    FAIL() << "the data save went through";
  } catch (const EsxDataModificationError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно."));
  }
  // Nothing at all is written over a file that did not load whole.
  EXPECT_EQ(pages.Calls, QStringList());
  service.FlushDataCache();
  TsxFiles::Clear();
  TsxXMLDocument doc;
  ASSERT_TRUE(TsxFiles::LoadFrom(doc, dataFile()));
  EXPECT_EQ(doc->child("TallyraFile").child("FakeData").attribute("Value").as_int(), 7);
}

TEST_F(DataFileServiceTest, AHeaderWithoutVersionReadsAsVersionOneUnlessTheFileIsNew)
{
  auto doc = sxNewXMLDocument();
  doc->append_child("TallyraFile").append_child("FakeData").append_attribute("Value") = 3;
  TsxFiles::SaveTo(doc, dataFile());
  TsxFiles::Clear();
  service.Load({TsxMoneyFile::mofHeader});
  EXPECT_EQ(service.GetLoadedFormatVersion(), 1u);

  service.SetNewFileWillBeCreated(true);
  service.Load({TsxMoneyFile::mofHeader});
  EXPECT_EQ(service.GetLoadedFormatVersion(), 0u);
}

struct TsxBackupQuestionCase
{
  const char* Name;
  bool NewFile;
  bool DataLoaded;
  bool FileExists;
  int Answer;
  bool Result;
  bool Asked;
  bool BackedUp;
};

TEST_F(DataFileServiceTest, BackupBeforeAnActionAsksOnlyWhenThereIsSomethingToLose)
{
  const TsxBackupQuestionCase cases[] = {
      {"a new empty file", true, true, true, IDYES, true, false, false},
      {"a failed data load", false, false, true, IDYES, true, false, false},
      {"no data file", false, true, false, IDYES, true, false, false},
      {"Yes backs up", false, true, true, IDYES, true, true, true},
      {"No goes on without a backup", false, true, true, IDNO, true, true, false},
      {"Cancel refuses", false, true, true, IDCANCEL, false, true, false},
  };
  for (const TsxBackupQuestionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFakeDataFilePages casePages = pages;
    casePages.Folder = folder + QString::fromUtf8(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('/');
    QDir().mkpath(casePages.Folder);
    if (c.FileExists)
      sxTest::WriteFile(casePages.Folder + casePages.DataName, "data");
    casePages.DataOK = c.DataLoaded;
    TsxTestAppManager caseManager;
    TsxBackupService caseBackups;
    caseBackups.SetBackupRootFolder(casePages.Folder + QStringLiteral("Backup/"));
    TsxDataFileService caseService(caseManager);
    caseService.SetPages(&casePages);
    caseService.SetBackupService(&caseBackups);
    caseService.SetNewFileWillBeCreated(c.NewFile);
    bool asked = false;
    caseService.SetOnConfirmBackupBeforeAction([&](TsxDataFileService*, const QString& AAction, int& AAnswer) {
      asked = true;
      EXPECT_EQ(AAction, QStringLiteral("Новый файл"));
      AAnswer = c.Answer;
    });
    EXPECT_EQ(caseService.BackupBeforeAction(QStringLiteral("Новый файл"), QStringLiteral("Перед очисткой данных")), c.Result);
    EXPECT_EQ(asked, c.Asked);
    const QStringList made = QDir(casePages.Folder + QStringLiteral("Backup/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(made.size(), c.BackedUp ? 1 : 0);
    if (c.BackedUp) {
      EXPECT_TRUE(made.first().contains(QStringLiteral("Перед очисткой данных"))) << made.first().toStdString();
    }
  }
}

// Data patchers that count their runs; one of them can be told to fail.
struct TsxPatchLog
{
  static inline QStringList Runs;
  static inline std::uint32_t FailAt = 0;
  // marked changed by every step, as the grids are by a real one (when set)
  static inline bool* Changed = nullptr;
};

template <std::uint32_t From, std::uint32_t To>
class TsxStepPatcher : public TsxCustomFilePatcher
{
public:
  static std::uint32_t FromVersion() { return From; }
  static std::uint32_t ToVersion() { return To; }
  static TsxFilePatcherKind PatcherKind() { return TsxFilePatcherKind::fpkData; }
  std::uint32_t Patch(TsxMoneyPages*, IsxAppManagerFacade*) override
  {
    TsxPatchLog::Runs << QString::number(To);
    if (TsxPatchLog::Changed)
      *TsxPatchLog::Changed = true;
    if (TsxPatchLog::FailAt == To)
      throw EsxException(QStringLiteral("step broke"));
    return To;
  }
};

void registerSteps()
{
  TsxFilePatcherFactory::Clear();
  TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxStepPatcher<0, 2016316>>());
  TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxStepPatcher<2016316, 2018345>>());
  TsxFilePatcherFactory::RegisterPatcher(sxFilePatcherClass<TsxStepPatcher<2018345, 2020377>>());
}

std::uint32_t storedVersion(const QString& APath)
{
  TsxFiles::FlushBuffers();
  TsxFiles::Clear();
  std::uint32_t version = 0;
  TsxDataFileHeaderLoader header;
  header.OnFormatVersionDetected = [&](std::uint32_t AVersion) { version = AVersion; };
  header.LoadHeader(APath);
  TsxFiles::Clear();
  return version;
}

TEST_F(DataFileServiceTest, TheDataPatchLoopRunsEveryStepBacksUpBeforeEachAndMarksTheFileCurrent)
{
  registerSteps();
  TsxPatchLog::Runs.clear();
  TsxPatchLog::FailAt = 0;
  writeDataFile(2016318, 5);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(TsxPatchLog::Runs, (QStringList{QStringLiteral("2018345"), QStringLiteral("2020377")}));
  EXPECT_TRUE(service.DataPatched());
  EXPECT_EQ(service.GetLoadedFormatVersion(), TsxDataFileHeaderLoader::CurrentFormatVersion);
  EXPECT_EQ(storedVersion(dataFile()), TsxDataFileHeaderLoader::CurrentFormatVersion);
  // The steps are written once, together.
  EXPECT_EQ(pages.Calls.count(QStringLiteral("SaveData")), 1);
  const QStringList made = backupFolders();
  EXPECT_EQ(made.filter(QStringLiteral("Before patching data to 2018345")).size(), 1) << made.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(made.filter(QStringLiteral("Before patching data to 2020377")).size(), 1);
  EXPECT_GE(logCount(QStringLiteral("Patching to 2020377")), 1);
}

TEST_F(DataFileServiceTest, AFailedMigrationStepLeavesTheFileAsItWasReadAndTheMigrationRunsAgainNextTime)
{
  registerSteps();
  TsxPatchLog::Runs.clear();
  TsxPatchLog::FailAt = 2020377;
  writeDataFile(2016316, 5);
  QString reported;
  service.SetOnLoadFailed([&](TsxDataFileService*, const QString& AMessage) { reported = AMessage; });
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_TRUE(reported.contains(QStringLiteral("step broke"))) << reported.toStdString();
  EXPECT_FALSE(service.DataPatched());
  // No step is stored before the last is through: the file keeps the version it was read at.
  EXPECT_EQ(service.GetLoadedFormatVersion(), 2016316u);
  // The grids were loaded again from the data as they were read.
  EXPECT_EQ(pages.Calls.count(QStringLiteral("LoadData")), 2);
  EXPECT_EQ(pages.Calls.count(QStringLiteral("SaveData")), 0);
  EXPECT_EQ(storedVersion(dataFile()), 2016316u);

  // The next start: every step runs again.
  TsxPatchLog::Runs.clear();
  TsxPatchLog::FailAt = 0;
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(TsxPatchLog::Runs, (QStringList{QStringLiteral("2018345"), QStringLiteral("2020377")}));
  EXPECT_EQ(storedVersion(dataFile()), TsxDataFileHeaderLoader::CurrentFormatVersion);
}

// The start's write of the migrated data fails (a full disk): the migration stays pending,
// whole: the grids keep it, marked unsaved, and the user is told that the file is still of the
// old format; a header written without the data (the close answered "Нет") keeps the old
// version, so the next start migrates again; the data, once written, take the new one.
TEST_F(DataFileServiceTest, AMigrationWhoseWriteFailsStaysPendingAndNoHeaderClaimsItWithoutItsData)
{
  registerSteps();
  TsxPatchLog::Runs.clear();
  TsxPatchLog::FailAt = 0;
  TsxPatchLog::Changed = &pages.Changed;
  struct TsxEnd
  {
    ~TsxEnd()
    {
      TsxPatchLog::Changed = nullptr;
      TsxSafeFileSaver::SetFaultFunc(nullptr);
    }
  } end;
  writeDataFile(2016318, 5);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  ASSERT_TRUE(service.DataPatched());
  TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
  EXPECT_THROW(service.FlushDataCache(), EsxException);
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_TRUE(pages.DataChanged()) << "the close would ask nothing about the migrated data";
  EXPECT_EQ(service.TakeStartupProblems().filter(QStringLiteral("не удалось записать в новом формате")).size(), 1);

  // "Нет" at the close, with room again: the settings and the header only.
  service.Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
  service.FlushDataCache();
  EXPECT_EQ(storedVersion(dataFile()), 2016318u);

  // "Да" (or Ctrl+S): the migrated data and their version together.
  service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.FlushDataCache();
  EXPECT_EQ(storedVersion(dataFile()), TsxDataFileHeaderLoader::CurrentFormatVersion);
  EXPECT_FALSE(pages.DataChanged());
}

TEST_F(DataFileServiceTest, TheOlderTwoFileLayoutIsConvertedOnlyOnceTheResultIsOnDisk)
{
  // The older layout beside an unrelated data file of the new layout.
  pages.ConfigName = QStringLiteral("tlraConfig.idt");
  pages.DataName = QStringLiteral("tlraData.idt");
  sxTest::WriteFile(folder + pages.ConfigName, "old config");
  {
    auto doc = sxNewXMLDocument();
    doc->append_child("TallyraFile").append_child("FakeData").append_attribute("Value") = 11;
    TsxFiles::SaveTo(doc, folder + pages.DataName);
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
  }
  sxTest::WriteFile(dataFile(), "someone else's data");
  pages.ConfigOK = true;
  pages.LoadData();
  backups.InitBackup();

  service.ConvertDataFilesToLatestFormat();

  EXPECT_EQ(pages.DataName, QStringLiteral("iCurrentUserData.idt"));
  EXPECT_EQ(pages.ConfigName, QStringLiteral("iCurrentUserData.idt"));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("tlraConfig.idt")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("tlraData.idt")));
  TsxFiles::Clear();
  TsxFakeDataFilePages reread = pages;
  reread.LoadData();
  EXPECT_EQ(reread.Value, 11);
  // The file that was in the way and both old files are kept in backups.
  QStringList kept;
  QDirIterator it(folder + QStringLiteral("Backup/"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    kept << QFileInfo(it.next()).fileName();
  EXPECT_TRUE(kept.contains(QStringLiteral("tlraConfig.idt")));
  EXPECT_TRUE(kept.contains(QStringLiteral("tlraData.idt")));
  EXPECT_TRUE(kept.contains(QStringLiteral("iCurrentUserData.idt")));
  EXPECT_GE(logCount(QStringLiteral("tlraData.idt converted to iCurrentUserData.idt")), 1);
}

TEST_F(DataFileServiceTest, ANewFileThatCannotReplaceTheOldOneIsRefusedAfterOneRetry)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 9);
  int tries = 0;
  service.SetFileRemover([&](const QString&) {
    ++tries;
    return false;
  });
  service.SetRemoveRetryDelay(10);
  EXPECT_FALSE(service.CreateNewFile());
  EXPECT_EQ(tries, 2);
  EXPECT_FALSE(pages.Calls.contains(QStringLiteral("ResetTags")));
  EXPECT_TRUE(QFile::exists(dataFile()));
  EXPECT_GE(logCount(QStringLiteral("Не удается удалить файл данных:")), 1);
  EXPECT_GE(logCount(QStringLiteral(" removed (")), 1);
}

TEST_F(DataFileServiceTest, ANewFileIsWrittenLoadedAndPatched)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 9);
  int patched = 0;
  int announced = 0;
  service.SetNewFilePatch([&](TsxMoneyPages*, IsxAppManagerFacade*) { ++patched; });
  service.SetAfterNewDataFile([&](TsxDataFileService*) { ++announced; });
  ASSERT_TRUE(service.CreateNewFile());
  service.FlushDataCache();
  EXPECT_EQ(pages.Value, 0);
  EXPECT_EQ(patched, 1);
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(service.IsNewFile());
  // A new file is written as of the current format, not migrated from "no version".
  EXPECT_EQ(storedVersion(dataFile()), TsxDataFileHeaderLoader::CurrentFormatVersion);
}

// Every new file is announced in the log once, however many steps learn of it, and the next
// new file of the same run is announced again.
TEST_F(DataFileServiceTest, EveryNewFileIsAnnouncedOnceInTheLog)
{
  service.SetNewFilePatch([](TsxMoneyPages*, IsxAppManagerFacade*) {});
  service.SetNewFileWillBeCreated(true); // the start-up check found no file
  ASSERT_TRUE(service.CreateNewFile());
  EXPECT_EQ(logCount(QStringLiteral("NewFile")), 1);
  ASSERT_TRUE(service.CreateNewFile());
  EXPECT_EQ(logCount(QStringLiteral("NewFile")), 2);
}

// A data file kept elsewhere behind a symbolic link: a new file replaces the file the link
// leads to, and the link stays.
TEST_F(DataFileServiceTest, ANewFileBehindALinkIsMadeWhereTheLinkLeads)
{
  const QString elsewhere = sxTest::HomeFolder() + QStringLiteral("/cloud/");
  QDir().mkpath(elsewhere);
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 9);
  ASSERT_TRUE(QFile::rename(dataFile(), elsewhere + QStringLiteral("iCurrentUserData.idt")));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("iCurrentUserData.idt"), dataFile()));
  service.SetNewFilePatch([](TsxMoneyPages*, IsxAppManagerFacade*) {});
  ASSERT_TRUE(service.CreateNewFile());
  service.FlushDataCache();
  TsxFiles::Clear();
  EXPECT_TRUE(QFileInfo(dataFile()).isSymLink());
  TsxFakeDataFilePages reread = pages;
  reread.Folder = elsewhere;
  reread.LoadData();
  EXPECT_EQ(reread.Value, 0);
  EXPECT_EQ(storedVersion(elsewhere + QStringLiteral("iCurrentUserData.idt")), TsxDataFileHeaderLoader::CurrentFormatVersion);
}

TEST_F(DataFileServiceTest, TheFirstSaveAfterALoadThatLeftOperationsOutKeepsTheLoadedFileOnce)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  pages.Dropped = 3;
  int told = 0;
  QString where;
  service.SetOnDroppedOperations([&](TsxDataFileService*, int ACount, const QString& AFolder) {
    ++told;
    EXPECT_EQ(ACount, 3);
    where = AFolder;
  });
  backups.InitBackup();
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofData});
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(where.isEmpty());
  EXPECT_EQ(backupFolders().filter(QStringLiteral("Не загружено операций: 3")).size(), 1);
}

// The past years load after the first save and leave operations out: the next save keeps the
// file first (it still holds them), once.
TEST_F(DataFileServiceTest, OperationsLeftOutAfterTheFirstSaveAreKeptBeforeTheNextSave)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  int told = 0;
  service.SetOnDroppedOperations([&](TsxDataFileService*, int ACount, const QString&) {
    ++told;
    EXPECT_EQ(ACount, 2);
  });
  backups.InitBackup();
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofData});
  EXPECT_EQ(told, 0);
  pages.Dropped = 2;
  service.Save({TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofData});
  EXPECT_EQ(told, 1);
  EXPECT_EQ(backupFolders().filter(QStringLiteral("Не загружено операций: 2")).size(), 1);
}

TEST_F(DataFileServiceTest, OnlyABackupFolderRightUnderTheRootCanBeRemoved)
{
  backups.InitBackup();
  QDir().mkpath(folder + QStringLiteral("Backup/2024-06-20 old"));
  QDir().mkpath(folder + QStringLiteral("Keep"));
  for (const char* name : {"../Keep", "..", "", "a/../../Keep"})
    EXPECT_FALSE(service.DoRemoveBackup(nullptr, QString::fromUtf8(name))) << name;
  EXPECT_TRUE(QDir(folder + QStringLiteral("Keep")).exists());
  EXPECT_TRUE(service.DoRemoveBackup(nullptr, QStringLiteral("2024-06-20 old")));
  EXPECT_FALSE(QDir(folder + QStringLiteral("Backup/2024-06-20 old")).exists());
}

// The fake data value a file holds, read from the disk.
int storedValue(const QString& APath)
{
  TsxFiles::Clear();
  TsxXMLDocument doc;
  const int value = TsxFiles::LoadFrom(doc, APath) && doc
                      ? doc->child("TallyraFile").child("FakeData").attribute("Value").as_int()
                      : -1;
  TsxFiles::Clear();
  return value;
}

TEST_F(DataFileServiceTest, ABackupMadeFromTheProgramHoldsTheChangesNotYetSaved)
{
  // an older backup, then the file as this run opened it
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 1);
  const QString older = QStringLiteral("2024-06-19 10.00.00");
  sxTest::WriteFile(folder + QStringLiteral("Backup/") + older + QStringLiteral("/iCurrentUserData.idt"),
                    sxTest::ReadFile(dataFile()));
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  int answer = IDYES;
  service.SetOnConfirmBackupBeforeAction([&](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = answer; });
  const auto copyIn = [&](const QString& AComment) {
    const QStringList made = backupFolders().filter(AComment);
    return made.size() == 1
             ? folder + QStringLiteral("Backup/") + made.first() + QStringLiteral("/iCurrentUserData.idt")
             : QString();
  };

  // A backup with a comment (Ctrl+Shift+B) of a change not yet saved: the copy holds it, the
  // data file and the run's unsaved state stay as they were.
  pages.Value = 777;
  pages.Changed = true;
  service.BackupCurrentData(QStringLiteral("мой комментарий"));
  ASSERT_FALSE(copyIn(QStringLiteral("мой комментарий")).isEmpty())
    << backupFolders().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedValue(copyIn(QStringLiteral("мой комментарий"))), 777);
  EXPECT_TRUE(pages.Changed);
  EXPECT_FALSE(service.DataChangesSavedInSession());
  EXPECT_EQ(storedValue(dataFile()), 4);

  // A restore over a change not yet saved, with its backup ("Да"), then that backup restored
  // ("Нет"): the change is back.
  pages.Value = 778;
  pages.Changed = true;
  ASSERT_TRUE(service.DoRestoreBackup(nullptr, older));
  EXPECT_EQ(storedValue(dataFile()), 1);
  const QString before = copyIn(QStringLiteral("Перед восстановлением ") + older);
  ASSERT_FALSE(before.isEmpty()) << backupFolders().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedValue(before), 778);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  ASSERT_EQ(pages.Value, 1);
  answer = IDNO;
  ASSERT_TRUE(service.DoRestoreBackup(nullptr, QFileInfo(before).dir().dirName()));
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(pages.Value, 778);
}

TEST_F(DataFileServiceTest, ARestoreAsksBothQuestionsBeforeWritingAndMakesNoTwinCopy)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 1);
  const QString older = QStringLiteral("2024-06-19 10.00.00");
  sxTest::WriteFile(folder + QStringLiteral("Backup/") + older + QStringLiteral("/iCurrentUserData.idt"),
                    sxTest::ReadFile(dataFile()));
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  // saved in this run (a closing copy is due), then changed again without saving
  pages.Value = 5;
  pages.Changed = true;
  service.Save({TsxMoneyFile::mofData});
  service.FlushDataCache();
  pages.Value = 6;
  pages.Changed = true;
  service.SetOnConfirmBackupBeforeAction([](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = IDYES; });
  bool replace = false;
  backups.SetOnBackupRestoreConfirm([&](QObject*, const QString&, bool& AAllow) { AAllow = replace; });

  // "Да" to the backup, "Отмена" to the replacement: nothing is written, nothing is left.
  const QByteArray saved = sxTest::ReadFile(dataFile());
  const QStringList foldersBefore = backupFolders();
  EXPECT_FALSE(service.DoRestoreBackup(nullptr, older));
  EXPECT_EQ(sxTest::ReadFile(dataFile()), saved);
  EXPECT_EQ(backupFolders(), foldersBefore);
  EXPECT_TRUE(pages.Changed);

  // Both answered "Да": one copy of what the program shows, and no closing twin of it.
  replace = true;
  EXPECT_TRUE(service.DoRestoreBackup(nullptr, older));
  EXPECT_EQ(storedValue(dataFile()), 1);
  const QStringList made = backupFolders().filter(QStringLiteral("Перед восстановлением"));
  ASSERT_EQ(made.size(), 1) << backupFolders().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedValue(folder + QStringLiteral("Backup/") + made.first() + QStringLiteral("/iCurrentUserData.idt")), 6);
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")), QStringList());
}

TEST_F(DataFileServiceTest, NoBackupIsMadeOfAFileThatFailedToLoad)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_TRUE(service.BackupRefusal().isEmpty());
  sxTest::WriteFile(dataFile(), QByteArray());
  TsxFiles::Clear();
  backups.InitBackup();
  EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}),
               EsxFileCorrupt);
  const QStringList before = backupFolders();
  EXPECT_FALSE(service.BackupRefusal().isEmpty());
  EXPECT_THROW(service.BackupCurrentData(QStringLiteral("Моя копия")), EsxDataModificationError);
  EXPECT_EQ(backupFolders(), before);
}

// A backup whose file does not read (empty, not the compressed form, cut short) is refused
// before it replaces anything: the data file keeps its bytes, no copy "Перед восстановлением"
// is made, the program keeps what it shows and the user is told the restore failed.
TEST_F(DataFileServiceTest, ARestoredCopyThatFailsToLoadIsNoSuccess)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  const QByteArray good = sxTest::ReadFile(dataFile());
  struct Case
  {
    const char* Name;
    QByteArray Backup;
  };
  const Case cases[] = {
    {"empty", QByteArray()},
    {"not the compressed form", QByteArray("<TallyraFile><FakeData Value=\"1\"/></TallyraFile>")},
    {"cut short", good.left(good.size() / 2)},
  };
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  // the program takes the restored file up as the restore ends
  int reloads = 0;
  backups.SetOnRestore([&](QObject*, bool AStarting, bool) {
    if (AStarting)
      return;
    ++reloads;
    try {
      service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    } catch (const EsxException&) {
    }
  });
  QStringList told;
  backups.SetOnBackupRestored([&](QObject*, const QString&) { told << QStringLiteral("успешно"); });
  backups.SetOnBackupRestoreFailed([&](QObject*, const QString&, const QString&) { told << QStringLiteral("не удалось"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString damaged = QStringLiteral("2024-06-19 10.00.00 - ") + QString::fromLatin1(c.Name);
    sxTest::WriteFile(folder + QStringLiteral("Backup/") + damaged + QStringLiteral("/iCurrentUserData.idt"), c.Backup);
    const QStringList foldersBefore = backupFolders();
    told.clear();
    reloads = 0;
    EXPECT_FALSE(service.DoRestoreBackup(nullptr, damaged));
    EXPECT_EQ(told, QStringList({QStringLiteral("не удалось")}));
    EXPECT_EQ(sxTest::ReadFile(dataFile()), good);
    EXPECT_EQ(backupFolders(), foldersBefore);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(pages.Value, 4);
    EXPECT_FALSE(service.LoadFailedOnFile());
  }
  // A backup that reads goes in.
  sxTest::WriteFile(folder + QStringLiteral("Backup/2024-06-18 10.00.00/iCurrentUserData.idt"), good);
  told.clear();
  EXPECT_TRUE(service.DoRestoreBackup(nullptr, QStringLiteral("2024-06-18 10.00.00")));
  EXPECT_EQ(told, QStringList({QStringLiteral("успешно")}));
  EXPECT_EQ(reloads, 1);
}

// A backup that reads but whose data the grids refuse gives way to the data file that was
// there, byte for byte, whether a copy was made before the restore or not: the program takes
// that file up again and goes on with its data, the user is told that the restore failed (not
// that his data do not load), and the backups gain nothing but the copy asked for.
TEST_F(DataFileServiceTest, ABackupThatReadsButDoesNotLoadGivesWayToTheDataFileThatWasThere)
{
  const QString damaged = QStringLiteral("2024-06-19 10.00.00");
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 13);
  sxTest::WriteFile(folder + QStringLiteral("Backup/") + damaged + QStringLiteral("/iCurrentUserData.idt"),
                    sxTest::ReadFile(dataFile()));
  pages.RefusedValue = 13;
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  const TsxMoneyFiles all{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
  service.Load(all);
  ASSERT_EQ(pages.Value, 4);
  // the program takes the data file up as a restore stage ends, and reports a load that fails
  int reloads = 0;
  backups.SetOnRestore([&](QObject*, bool AStarting, bool) {
    if (AStarting)
      return;
    ++reloads;
    try {
      service.Load(all);
    } catch (const std::exception& E) {
      service.LoadFailed(sxExceptionMessage(E));
    }
  });
  QStringList told;
  QStringList reported;
  service.SetOnLoadFailed([&](TsxDataFileService*, const QString& AMessage) { reported << AMessage; });
  backups.SetOnBackupRestored([&](QObject*, const QString&) { told << QStringLiteral("успешно"); });
  backups.SetOnBackupRestoreFailed([&](QObject*, const QString&, const QString&) { told << QStringLiteral("не удалось"); });
  const struct
  {
    const char* Name;
    int Answer; // to the copy before the restore
  } cases[] = {{"Нет", IDNO}, {"Да", IDYES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    service.SetOnConfirmBackupBeforeAction(
      [&c](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = c.Answer; });
    const QByteArray before = sxTest::ReadFile(dataFile());
    const QStringList foldersBefore = backupFolders();
    reloads = 0;
    told.clear();
    reported.clear();
    EXPECT_FALSE(service.DoRestoreBackup(nullptr, damaged));
    EXPECT_EQ(told, QStringList({QStringLiteral("не удалось")}));
    EXPECT_EQ(reported, QStringList());
    EXPECT_EQ(sxTest::ReadFile(dataFile()), before);
    EXPECT_EQ(reloads, 2) << "the restored copy, then the data file put back";
    EXPECT_EQ(pages.Value, 4);
    EXPECT_FALSE(service.LoadFailedOnFile());
    QStringList gained = backupFolders();
    for (const QString& name : foldersBefore)
      gained.removeAll(name);
    EXPECT_EQ(gained.size(), c.Answer == IDYES ? 1 : 0) << gained.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gained.filter(QStringLiteral(" - Перед восстановлением ") + damaged), gained);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"iCurrentUserData.idt"}));
  }
}

// A copy whose data do not load, found out by its trial before it replaces anything, or whose
// trial gave no verdict, is refused with the program's data as they are, whatever the answer to the copy question: the
// data file keeps its bytes, the cache its document, the grids their unsaved change, the
// program loads nothing again, and no copy is made.
TEST_F(DataFileServiceTest, ACopyItsTrialRefusesReplacesNothingAndKeepsTheUnsavedWork)
{
  const QString damaged = QStringLiteral("2024-06-19 10.00.00");
  const QString damagedFile = folder + QStringLiteral("Backup/") + damaged + QStringLiteral("/iCurrentUserData.idt");
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 13);
  sxTest::WriteFile(damagedFile, sxTest::ReadFile(dataFile()));
  pages.RefusedValue = 13;
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  const TsxMoneyFiles all{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
  service.Load(all);
  int reloads = 0;
  backups.SetOnRestore([&](QObject*, bool AStarting, bool) {
    if (AStarting)
      return;
    ++reloads;
    try {
      service.Load(all);
    } catch (const std::exception& E) {
      service.LoadFailed(sxExceptionMessage(E));
    }
  });
  QStringList told;
  backups.SetOnBackupRestored([&](QObject*, const QString&) { told << QStringLiteral("успешно"); });
  QString reason;
  backups.SetOnBackupRestoreFailed([&](QObject*, const QString&, const QString& AReason) {
    told << QStringLiteral("не удалось");
    reason = AReason;
  });
  QStringList tried;
  TsxTrialOutcome outcome;
  service.SetCopyTrial([&](const QString& AFile) {
    tried << AFile;
    return outcome;
  });
  // A trial without a verdict (it crashed, hung, could not start or was cancelled) proves no
  // more than one that refused; the user is told which it was.
  using V = TsxCopyVerdict;
  using E = TsxTrialEnd;
  using R = TsxRestoreRefusal;
  const struct
  {
    const char* Name;
    int Answer; // to the copy before the restore
    TsxTrialOutcome Outcome;
    TsxRestoreRefusal Told;
  } cases[] = {{"Нет, refused", IDNO, {V::cvDoesNotLoad, E::teAnswered}, R::rrDoesNotLoad},
               {"Да, refused", IDYES, {V::cvDoesNotLoad, E::teAnswered}, R::rrDoesNotLoad},
               {"Нет, a newer program's copy", IDNO, {V::cvNewerProgram, E::teAnswered}, R::rrNewerProgram},
               {"Нет, the trial crashed", IDNO, {V::cvNoVerdict, E::teNoAnswer}, R::rrTrialNoAnswer},
               {"Да, the trial ran out of time", IDYES, {V::cvNoVerdict, E::teOutOfTime}, R::rrTrialOutOfTime},
               {"Нет, the trial cancelled", IDNO, {V::cvNoVerdict, E::teCancelled}, R::rrTrialCancelled},
               {"Да, the trial could not start", IDYES, {V::cvNoVerdict, E::teNotStarted}, R::rrTrialNotStarted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    outcome = c.Outcome;
    reason.clear();
    service.SetOnConfirmBackupBeforeAction(
      [&c](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = c.Answer; });
    pages.Value = 150;
    pages.Changed = true;
    const QByteArray before = sxTest::ReadFile(dataFile());
    const QStringList foldersBefore = backupFolders();
    reloads = 0;
    told.clear();
    tried.clear();
    EXPECT_FALSE(service.DoRestoreBackup(nullptr, damaged));
    EXPECT_EQ(told, QStringList({QStringLiteral("не удалось")}));
    EXPECT_EQ(reason, sxRestoreRefusal::Reason(c.Told));
    EXPECT_EQ(QFileInfo(tried.value(0)).canonicalFilePath(), QFileInfo(damagedFile).canonicalFilePath());
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(pages.Value, 150);
    EXPECT_TRUE(pages.Changed);
    EXPECT_GE(TsxFiles::IndexOfFile(dataFile()), 0) << "the cached document was dropped";
    EXPECT_FALSE(service.LoadFailedOnFile());
    EXPECT_EQ(sxTest::ReadFile(dataFile()), before);
    EXPECT_EQ(backupFolders(), foldersBefore);
    QStringList beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    beside.removeAll(sxAppSingleInstance::LockFileName);
    EXPECT_EQ(beside, QStringList({"iCurrentUserData.idt"}));
  }
}

// A start after a restore that was cut short before its copy was judged puts the data file kept
// beside it back in place before anything reads it, and says so; what cut writes left beside the
// data file goes, and the user's own files stay.
TEST_F(DataFileServiceTest, AStartAfterARestoreCutShortPutsTheKeptDataFileBackAndSaysSo)
{
  sxFolders::SetUserFilesFolder(folder);
  service.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
  service.SetAppOnRemovableDrive(0);
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 13);
  const QByteArray restored = sxTest::ReadFile(dataFile());
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  const QByteArray kept = sxTest::ReadFile(dataFile());
  sxTest::WriteFile(folder + QStringLiteral("iCurrentUserData.~tlrakeep"), kept);
  // the proof the restore wrote beside it: the restored copy's size and hash
  sxTest::WriteFile(folder + QStringLiteral("iCurrentUserData.~tlraproof"),
                    QByteArray::number(restored.size()) + ' ' +
                      QCryptographicHash::hash(restored, QCryptographicHash::Sha256).toHex() + '\n');
  sxTest::WriteFile(dataFile(), restored);
  sxTest::WriteFile(folder + QStringLiteral("iCurrentUserData.~tlratemp"), restored.left(10));
  sxTest::WriteFile(folder + sxPlatformFiles::TemporaryCopyName(QStringLiteral("iCurrentUserData.idt"),
                                                                QStringLiteral("Ab12C")),
                    restored.left(20));
  // Names of the same shape that are not the program's own: rsync's temporary file, a user's copy.
  const QStringList usersOwn{QStringLiteral(".iCurrentUserData.idt.old"), QStringLiteral("notes.txt"),
                             QStringLiteral(".iCurrentUserData.idt.Ab12Cd"),
                             QStringLiteral(".iCurrentUserData.idt.backup")};
  for (const QString& name : usersOwn)
    sxTest::WriteFile(folder + name, "the user's");
  pages.RefusedValue = 13;
  const auto filesInFolder = [&] {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QFileInfo(TsxErrorLogger::LogFileName()).fileName());
    names.removeAll(sxAppSingleInstance::LockFileName);
    return names;
  };

  EXPECT_TRUE(service.CheckDataFilesOnAppStart());
  EXPECT_EQ(sxTest::ReadFile(dataFile()), kept);
  EXPECT_EQ(filesInFolder(), QStringList({".iCurrentUserData.idt.Ab12Cd", ".iCurrentUserData.idt.backup",
                                          ".iCurrentUserData.idt.old", "iCurrentUserData.idt", "notes.txt"}));
  EXPECT_EQ(service.TakeStartupProblems().filter(QStringLiteral("Восстановление резервной копии было прервано")).size(), 1);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_EQ(pages.Value, 4);
  EXPECT_FALSE(service.LoadFailedOnFile());

  // the next start has nothing to put back, and says nothing
  TsxFiles::Clear();
  EXPECT_TRUE(service.CheckDataFilesOnAppStart());
  EXPECT_EQ(sxTest::ReadFile(dataFile()), kept);
  EXPECT_EQ(service.TakeStartupProblems(), QStringList());
}

// A start that finds kept data proving nothing and cannot copy them into the backups (a full
// disk, a read-only one) says what became of them: nothing was put back, the data file is as
// it was, and the kept data stay beside it; the next start with room keeps them in the backups.
TEST_F(DataFileServiceTest, AStartThatCannotKeepARestoresLeftoverSaysTheDataFileIsAsItWas)
{
  sxFolders::SetUserFilesFolder(folder);
  service.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
  service.SetAppOnRemovableDrive(0);
  const QString kept = folder + QStringLiteral("iCurrentUserData.~tlrakeep");
  for (const int code : {ENOSPC, EROFS}) {
    SCOPED_TRACE(code == ENOSPC ? "ENOSPC" : "EROFS");
    QDir(folder + QStringLiteral("Backup")).removeRecursively();
    TsxFiles::Clear();
    writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 13);
    const QByteArray older = sxTest::ReadFile(dataFile());
    sxTest::WriteFile(kept, older);
    writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
    const QByteArray current = sxTest::ReadFile(dataFile());
    TsxSafeFileSaver::SetFaultFunc([code](TsxSafeSaveStep AStep) {
      return (code == EROFS ? AStep == TsxSafeSaveStep::sssCreateTemp : AStep == TsxSafeSaveStep::sssWrite) ? code : 0;
    });
    EXPECT_TRUE(service.CheckDataFilesOnAppStart());
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    const QStringList told = service.TakeStartupProblems().filter(QStringLiteral("прерванным восстановлением"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("Файл данных не изменён"))) << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("не удалось вернуть"))) << told.first().toStdString();
    EXPECT_EQ(sxTest::ReadFile(dataFile()), current);
    EXPECT_EQ(sxTest::ReadFile(kept), older);

    TsxFiles::Clear();
    EXPECT_TRUE(service.CheckDataFilesOnAppStart());
    EXPECT_EQ(service.TakeStartupProblems(), QStringList());
    EXPECT_EQ(sxTest::ReadFile(dataFile()), current);
    EXPECT_FALSE(QFileInfo::exists(kept));
    const QStringList leftovers = backupFolders().filter(QStringLiteral(" - Оставлено восстановлением"));
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(storedValue(folder + QStringLiteral("Backup/") + leftovers.first() + QStringLiteral("/iCurrentUserData.idt")),
              13);
  }
}

TEST_F(DataFileServiceTest, ClosingBacksUpOnlyWhenDataWereSavedInTheRun)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofData});
  service.FlushDataCacheOnClose();
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")).size(), 0);

  pages.Changed = true;
  service.Save({TsxMoneyFile::mofData});
  service.FlushDataCacheOnClose();
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")).size(), 1);

  // A second close of the same run (the restart after an update went that far and the program
  // stayed) copies again only what was saved after the first copy.
  sxClock::Advance(1000); // a copy made a second later goes to a folder of its own
  service.FlushDataCacheOnClose();
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")).size(), 1);
  pages.Changed = true;
  service.Save({TsxMoneyFile::mofData});
  sxClock::Advance(1000);
  service.FlushDataCacheOnClose();
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")).size(), 2);
}

// The closing copy refused by the backups' disk (full, read-only, closed to this user, a rename
// that fails): the close goes on without a word (the program is leaving; the failure is logged
// once), the data file stays the last saved state, and nothing of the copy stays behind to be
// offered for a restore. The copy is still owed: a later close of the same run (a restart after
// an update that got this far and stayed) makes it, and the next start opens the file.
TEST_F(DataFileServiceTest, AClosingCopyTheDiskRefusesLeavesNothingBehindAndIsMadeAtTheNextClose)
{
  const struct
  {
    const char* Name;
    sxPlatformFiles::TsxFileStep Step;
    int Code;
  } cases[] = {{"the backups' disk full while copying", sxPlatformFiles::TsxFileStep::fsWrite, ENOSPC},
               {"the backups' folder read-only", sxPlatformFiles::TsxFileStep::fsMakeFolder, EROFS},
               {"the backups' folder closed to this user", sxPlatformFiles::TsxFileStep::fsCreateTemporary, EACCES},
               {"the copy's rename failing", sxPlatformFiles::TsxFileStep::fsRename, EIO}};
  const QString root = folder + QStringLiteral("Backup/");
  const auto filesUnderRoot = [&root] {
    QStringList files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
      files.append(it.next());
    files.sort();
    return files;
  };
  const QString logged = QStringLiteral("Backup on close error: ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
    service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    pages.Value = 150;
    pages.Changed = true;
    service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    service.FlushDataCache();
    const QByteArray saved = sxTest::ReadFile(dataFile());
    const QStringList filesBefore = filesUnderRoot();
    QStringList restorableBefore;
    backups.ListRestorableBackups(restorableBefore);
    const int loggedBefore = logCount(logged);

    sxPlatformFiles::SetFileFaultFunc([&](sxPlatformFiles::TsxFileStep AStep, const QString& APath) {
      return AStep == c.Step && APath.startsWith(root) ? c.Code : 0;
    });
    EXPECT_NO_THROW(service.FlushDataCacheOnClose());
    sxPlatformFiles::SetFileFaultFunc(nullptr);
    EXPECT_EQ(sxTest::ReadFile(dataFile()), saved);
    EXPECT_EQ(filesUnderRoot(), filesBefore);
    QStringList restorable;
    backups.ListRestorableBackups(restorable);
    EXPECT_EQ(restorable, restorableBefore) << "a folder of a copy that failed is offered for a restore";
    EXPECT_EQ(logCount(logged), loggedBefore + 1);
    EXPECT_TRUE(service.DataChangesSavedInSession()) << "the copy that failed counts as made";

    // The close after the failed one, in the same run
    sxClock::Advance(1000);
    service.FlushDataCacheOnClose();
    const QStringList closing = QStringList(filesUnderRoot()).filter(QStringLiteral(" - При закрытии/"));
    ASSERT_EQ(closing.size(), 1);
    EXPECT_EQ(sxTest::ReadFile(closing.first()), saved);
    EXPECT_EQ(logCount(logged), loggedBefore + 1);

    // The next start
    TsxFiles::Clear();
    pages.Value = 0;
    service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    EXPECT_TRUE(service.HeaderLoadOK() && pages.DataOK);
    EXPECT_EQ(pages.Value, 150);
    QDir(root).removeRecursively();
    sxClock::Advance(1000);
  }
}

// The data folder closed to writing at the close, with work still in the file cache: the work
// that never reached the disk is not copied as if it had been saved, the file stays the last
// state written, and the closing copy, when one is owed, is that state whole.
TEST_F(DataFileServiceTest, ADataFolderReadOnlyAtTheCloseKeepsTheLastWrittenStateInFileAndCopy)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  pages.Value = 150;
  pages.Changed = true;
  service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.FlushDataCache();
  const QByteArray saved = sxTest::ReadFile(dataFile());
  pages.Value = 160;
  pages.Changed = true;
  service.Save({TsxMoneyFile::mofData});
  const int loggedBefore = logCount(QStringLiteral("Clear file cache on close error: "));

  TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssCreateTemp ? EROFS : 0; });
  EXPECT_NO_THROW(service.FlushDataCacheOnClose());
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_EQ(sxTest::ReadFile(dataFile()), saved);
  EXPECT_EQ(logCount(QStringLiteral("Clear file cache on close error: ")), loggedBefore + 1);
  const QStringList closing = backupFolders().filter(QStringLiteral(" - При закрытии"));
  ASSERT_EQ(closing.size(), 1);
  EXPECT_EQ(sxTest::ReadFile(folder + QStringLiteral("Backup/") + closing.first() + QStringLiteral("/iCurrentUserData.idt")),
            saved);

  TsxFiles::Clear();
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  EXPECT_TRUE(service.HeaderLoadOK() && pages.DataOK);
  EXPECT_EQ(pages.Value, 150);
}

// A save refused over a file that did not load changes nothing: the close that follows makes
// no backup of the damaged bytes as if they were the run's saved work.
TEST_F(DataFileServiceTest, ARefusedSaveDoesNotCountAsSavedWorkAtTheClose)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  pages.FailDataLoad = true;
  EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxFileCorrupt);
  pages.Changed = true;
  EXPECT_THROW(service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}),
               EsxDataModificationError);
  EXPECT_FALSE(service.DataChangesSavedInSession());
  service.FlushDataCacheOnClose();
  EXPECT_EQ(backupFolders().filter(QStringLiteral("При закрытии")).size(), 0);
}

// A save whose writing failed (a full disk, a read-only one) leaves nothing of its data in
// the cache: once the fault is gone, a save of the settings alone (the close answered "Нет")
// writes the settings over the data on disk, and no closing copy is made of work that never
// reached the disk.
TEST_F(DataFileServiceTest, DataWhoseWritingFailedAreNeitherWrittenLaterNorCountedAsSaved)
{
  const struct
  {
    const char* Name;
    TsxSafeSaveStep Step;
    int Code;
  } cases[] = {{"disk full", TsxSafeSaveStep::sssWrite, ENOSPC},
               {"read-only", TsxSafeSaveStep::sssCreateTemp, EROFS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
    service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    const QByteArray before = sxTest::ReadFile(dataFile());
    const QStringList foldersBefore = backupFolders();
    pages.Value = 150;
    pages.Changed = true;
    TsxSafeFileSaver::SetFaultFunc([&c](TsxSafeSaveStep AStep) { return AStep == c.Step ? c.Code : 0; });
    service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    EXPECT_THROW(service.FlushDataCache(), EsxException);
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    EXPECT_EQ(sxTest::ReadFile(dataFile()), before);

    // "Нет" at the close: the settings and the header, then the close itself
    service.Save({TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
    service.FlushDataCache();
    service.FlushDataCacheOnClose();
    EXPECT_FALSE(service.DataChangesSavedInSession());
    EXPECT_EQ(backupFolders(), foldersBefore);
    EXPECT_EQ(storedValue(dataFile()), 4);
  }
}

// A start that found its data folder closed to writing went on without the folder's lock (it
// could not make the lock file there). Once the folder can be written (its permissions given
// back, the disk mounted for writing again), another program may have started there and taken
// the lock: the first program's save is then refused and the file keeps the other's data.
// Where nobody has it, the save takes the lock, so that a later start meets it.
TEST_F(DataFileServiceTest, AProgramWithoutItsFoldersLockTakesItBeforeItWrites)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  const QString lockFile = sxAppSingleInstance::LockFilePath(folder);
  sxAppSingleInstance::ReleaseSingleInstance();
  QFile::remove(lockFile);
  sxFolders::SetUserFilesFolder(folder);
  service.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
  service.SetAppOnRemovableDrive(0);
  {
    // The folder closed to writing. Root writes anywhere: it starts as a user without rights to
    // the folder (which it may still pass through and read).
    struct TsxFolderClosed
    {
      QByteArray Folder;
      QByteArray Home = QFile::encodeName(sxTest::HomeFolder());
      mode_t FolderMode = modeOf(Folder);
      mode_t HomeMode = modeOf(Home);
      bool AsRoot = ::geteuid() == 0;
      static mode_t modeOf(const QByteArray& APath)
      {
        struct stat info
        {};
        return ::stat(APath.constData(), &info) == 0 ? info.st_mode & 07777 : 0700;
      }
      explicit TsxFolderClosed(const QString& AFolder) : Folder(QFile::encodeName(AFolder))
      {
        FolderMode = modeOf(Folder);
        ::chmod(Folder.constData(), 0555);
        if (AsRoot) {
          ::chmod(Home.constData(), HomeMode | 0111);
          ::setfsuid(65534);
        }
      }
      ~TsxFolderClosed()
      {
        if (AsRoot) {
          ::setfsuid(0);
          ::chmod(Home.constData(), HomeMode);
        }
        ::chmod(Folder.constData(), FolderMode);
      }
    } closed(folder);
    EXPECT_TRUE(service.CheckDataFilesOnAppStart());
    EXPECT_FALSE(service.DataFolderWritable());
  }
  ASSERT_FALSE(QFileInfo::exists(lockFile)) << "the folder was not closed to the start";
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  const QByteArray before = sxTest::ReadFile(dataFile());

  sxPlatformFiles::TsxLockAttempt other = sxPlatformFiles::TryLockExclusive(lockFile);
  ASSERT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken);
  pages.Value = 7;
  pages.Changed = true;
  try {
    service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    service.FlushDataCache();
    ADD_FAILURE() << "saved over another program's data file";
  } catch (const EsxDataModificationError& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("другая запущенная копия программы"))) << E.Message().toStdString();
    EXPECT_TRUE(E.Message().contains(QDir::toNativeSeparators(QFileInfo(dataFile()).absolutePath())))
      << E.Message().toStdString();
  }
  EXPECT_EQ(sxTest::ReadFile(dataFile()), before);
  EXPECT_FALSE(service.DataChangesSavedInSession());
  sxPlatformFiles::CloseHandle(other.Handle);

  pages.Changed = true;
  service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.FlushDataCache();
  EXPECT_EQ(storedValue(dataFile()), 7);
  other = sxPlatformFiles::TryLockExclusive(lockFile);
  EXPECT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvHeldElsewhere) << "a later start would write too";
  sxPlatformFiles::CloseHandle(other.Handle);

  // The lock file removed while the program runs (the folder cleaned up): a start makes and
  // takes another one; the program that ran first meets it at its next save.
  ASSERT_TRUE(QFile::remove(lockFile));
  other = sxPlatformFiles::TryLockExclusive(lockFile);
  ASSERT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken);
  pages.Value = 9;
  pages.Changed = true;
  EXPECT_THROW(
    {
      service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      service.FlushDataCache();
    },
    EsxDataModificationError);
  EXPECT_EQ(storedValue(dataFile()), 7);
  sxPlatformFiles::CloseHandle(other.Handle);
  sxAppSingleInstance::ReleaseSingleInstance();
}

} // namespace

namespace {

// Every file under the folder but the log, by its path below the folder, with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& AFolder)
{
  std::map<QString, QByteArray> files;
  QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path != TsxErrorLogger::LogFileName() && QFileInfo(path).fileName() != sxAppSingleInstance::LockFileName)
      files[QDir(AFolder).relativeFilePath(path)] = sxTest::ReadFile(path);
  }
  return files;
}

TEST_F(DataFileServiceTest, ADamagedOrNewerFileFailsTheHeaderReadAndStaysAsItWas)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 8);
  const QByteArray good = sxTest::ReadFile(dataFile());
  QByteArray flipped = good;
  for (qsizetype i = sxCompressedForm::HeaderSize + 8; i < flipped.size(); i += 7)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  QByteArray wrongMagic = good;
  wrongMagic[sxCompressedForm::HeaderSize] = 'X';
  wrongMagic[sxCompressedForm::HeaderSize + 1] = 'Y';
  struct
  {
    const char* Name;
    QByteArray Bytes;
    bool Newer;
  } cases[] = {
      {"truncated", good.left(good.size() / 2), false},
      {"bytes flipped", flipped, false},
      {"wrong magic", wrongMagic, false},
      {"valid compression around broken XML", sxCompressedForm::Encode("<TallyraFile><Header><FileFormat"), false},
      {"a newer major version",
       sxCompressedForm::Encode("<TallyraFile AppVersionNumber=\"999.0.0.1\"><Header><FileFormat FormatVersion=\"2020377\"/>"
                                "</Header></TallyraFile>"),
       true},
  };
  // a backup made earlier, which no set-aside copy may touch
  backups.BackupFile(dataFile());
  const QString today = backups.GetBackupFolderNamer().CorruptDateToBackupFolder(TsxDateRoutines::Today());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFiles::Clear();
    sxTest::WriteFile(dataFile(), c.Bytes);
    const std::map<QString, QByteArray> before = filesUnder(folder);
    pages.Calls.clear();
    if (c.Newer)
      EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxVersionMismatch);
    else
      EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxFileCorrupt);
    EXPECT_FALSE(service.HeaderLoadOK());
    EXPECT_TRUE(pages.Calls.isEmpty());
    EXPECT_EQ(pages.Updates, 0);
    TsxFiles::Clear();
    EXPECT_EQ(sxTest::ReadFile(dataFile()), c.Bytes);

    // A copy is set aside in the backup folder of the run; nothing else changed.
    const QString aside = QDir(folder).relativeFilePath(backups.GetBackupFolder()) + QStringLiteral("/iCurrentUserData.") +
                          (c.Newer ? QStringLiteral("VersionMismatch.") : QStringLiteral("Corrupt.")) + today +
                          QStringLiteral(".idt");
    std::map<QString, QByteArray> after = filesUnder(folder);
    ASSERT_EQ(after.count(aside), 1u) << aside.toStdString();
    EXPECT_EQ(after[aside], c.Bytes);
    after.erase(aside);
    EXPECT_EQ(after, before);
    QFile::remove(folder + aside);
  }
}

// An empty file: its header cannot be read, so nothing else of it is read (not as an empty
// data set either), nothing is written over it, and one copy of it is set aside however often
// it is opened.
TEST_F(DataFileServiceTest, AnEmptyFileIsReadNoFurtherThanItsHeaderAndSetAsideOnce)
{
  // pages that hold a file loaded earlier, as after a restore
  pages.ConfigOK = true;
  pages.DataOK = true;
  pages.Value = 5;
  pages.Changed = true;
  sxTest::WriteFile(dataFile(), QByteArray());
  const auto setAside = [&] {
    QStringList found;
    QDirIterator it(folder + QStringLiteral("Backup"), {QStringLiteral("iCurrentUserData.Corrupt.*.idt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      found << it.next();
    return found;
  };
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    backups.InitBackup(); // each start has a backup folder of its own
    pages.Calls.clear();
    EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader}), EsxFileCorrupt);
    EXPECT_TRUE(service.HeaderReadFailed());
    service.Load({TsxMoneyFile::mofConfig});
    service.Load({TsxMoneyFile::mofData});
    EXPECT_EQ(pages.Calls, QStringList()) << "read after a header that could not be read";
    EXPECT_THROW(service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}),
                 EsxDataModificationError);
    service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
    service.FlushDataCacheOnClose();
    EXPECT_EQ(sxTest::ReadFile(dataFile()), QByteArray());
    EXPECT_EQ(setAside().size(), 1) << setAside().join(QLatin1Char('|')).toStdString();
    sxClock::Advance(24 * 3600000); // the next start is on the next day
  }
  // A file damaged otherwise is a file of its own: it is kept too.
  TsxFiles::Clear();
  sxTest::WriteFile(dataFile(), QByteArray("not a data file"));
  EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader}), EsxFileCorrupt);
  EXPECT_EQ(setAside().size(), 2);
}

TEST_F(DataFileServiceTest, AFileThatCannotBeSetAsideStillReportsItsHeaderFailure)
{
  sxTest::WriteFile(dataFile(), QByteArray("not a data file"));
  // the backup root cannot be made: a file stands where its folder should be
  sxTest::WriteFile(folder + QStringLiteral("Blocked"), QByteArray("x"));
  TsxBackupService blocked;
  blocked.SetBackupRootFolder(folder + QStringLiteral("Blocked/Backup/"));
  service.SetBackupService(&blocked);
  EXPECT_THROW(service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData}), EsxFileCorrupt);
  service.SetBackupService(&backups);
  EXPECT_EQ(sxTest::ReadFile(dataFile()), QByteArray("not a data file"));
}

// A folder where the data file should be: the start makes no new file over it (its save could
// only fail), and the load says that the data file cannot be read, keeps the folder as it is
// and sets nothing aside.
TEST_F(DataFileServiceTest, AFolderInTheDataFilesPlaceCannotBeReadAndIsNotWrittenOver)
{
  ASSERT_TRUE(QDir().mkpath(dataFile()));
  sxTest::WriteFile(dataFile() + QStringLiteral("/keep.txt"), QByteArray("kept"));
  const std::map<QString, QByteArray> before = filesUnder(folder);
  EXPECT_FALSE(service.CanRecreateDataFile());
  try {
    service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ADD_FAILURE() << "a folder loaded as the data file";
  } catch (const EsxFileCorrupt& E) {
    ADD_FAILURE() << "a folder taken for a damaged file: " << E.Message().toStdString();
  } catch (const EsxException& E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Не удалось прочитать файл данных"))) << E.Message().toStdString();
    EXPECT_TRUE(E.Message().contains(QStringLiteral("папка"))) << E.Message().toStdString();
    EXPECT_FALSE(E.Message().contains(QStringLiteral("сохранить"))) << E.Message().toStdString();
  }
  EXPECT_FALSE(service.HeaderLoadOK());
  EXPECT_TRUE(pages.Calls.isEmpty());
  TsxFiles::Clear();
  EXPECT_TRUE(QFileInfo(dataFile()).isDir());
  EXPECT_EQ(filesUnder(folder), before);
}

TEST_F(DataFileServiceTest, TheFirstStartOnAnEmptyFolderMakesTheDataFileAndTheBackupFolder)
{
  const QString home = sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles/");
  sxFolders::SetUserFilesFolder(home);
  service.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
  service.SetAppOnRemovableDrive(0);
  pages.Folder.clear();
  EXPECT_FALSE(service.CheckDataFilesOnAppStart());
  service.SetNewFileWillBeCreated(true);
  EXPECT_EQ(pages.Folder, home);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  service.FlushDataCache();
  // The new file holds nothing to keep yet: the pages' copy of it as it is opened (made once
  // its data have loaded) is skipped, until it holds operations.
  const auto copies = [&] {
    return QDir(home + QStringLiteral("Backup/") + QFileInfo(backups.GetBackupFolder().chopped(1)).fileName())
      .entryList(QDir::Files);
  };
  ASSERT_TRUE(pages.BackupNotice);
  pages.BackupNotice(home + QStringLiteral("iCurrentUserData.idt"));
  service.Load({TsxMoneyFile::mofData});
  EXPECT_EQ(copies(), QStringList());
  pages.Operations = 1;
  pages.BackupNotice(home + QStringLiteral("iCurrentUserData.idt"));
  service.Load({TsxMoneyFile::mofData});
  EXPECT_EQ(copies(), QStringList({QStringLiteral("iCurrentUserData.idt")}));

  const QByteArray bytes = sxTest::ReadFile(home + QStringLiteral("iCurrentUserData.idt"));
  ASSERT_GT(bytes.size(), sxCompressedForm::HeaderSize);
  EXPECT_EQ(bytes.mid(4, 14), sxCompressedForm::HeaderText());
  EXPECT_TRUE(QDir(home + QStringLiteral("Backup")).exists());
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  qsizetype at = 0;
  for (const char* line : {"NewFile", "Read header", "Load config", "Load data 2024"}) {
    const qsizetype found = log.indexOf(QString::fromUtf8(line), at);
    EXPECT_GE(found, 0) << line;
    at = found < 0 ? at : found;
  }
}

} // namespace

// Every write path stopped at every file-system step it takes

namespace {

// Decodes a data file on its own, past the file cache: its fake value, or -1 when it does not
// decode.
int decodedValue(const QString& APath)
{
  try {
    pugi::xml_document doc;
    if (!TsxCustomDataFileLoader::LoadFrom(doc, APath))
      return -1;
    return doc.child("TallyraFile").child("FakeData").attribute("Value").as_int();
  } catch (const std::exception&) {
    return -1;
  }
}

// One write path: what it starts from, what it does (in a process of its own, stopped at a
// kill point), and what the data file and the new backups may hold afterwards.
struct TsxWritePath
{
  const char* Name;
  // the data file's value (and version) before the path
  int Before;
  std::uint32_t Version;
  // the file is loaded (with the start-up check) before the path runs
  bool Loaded;
  std::function<void(TsxDataFileService&, TsxFakeDataFilePages&, TsxBackupService&)> Run;
  // the values the data file may hold after the next start (-2: no file, a new one is made)
  std::vector<int> DataValues;
  // the values a backup made by the path may hold
  std::vector<int> BackupValues;
  // the fewest points the path passes
  int MinPoints = 5;
  // the value the data file holds once the path told its success (-3: it tells none)
  int AnnouncedValue = -3;
  // what a run before left beside the data file (given the folder and the bytes of a data file
  // of a value)
  std::function<void(const QString& AFolder, const std::function<QByteArray(int)>& ABytesOf)> Leftovers = nullptr;
  // the backups the path starts with, changed from the common ones (given the bytes of a data
  // file of a value)
  std::function<void(std::map<QString, QByteArray>& ABackups, const std::function<QByteArray(int)>& ABytesOf)> Backups =
    nullptr;
  // the copies are judged by a trial (the start of the program set: every start judges the
  // copies its thinning chooses between and keeps the verdicts beside them)
  bool Trials = false;
};

// The bytes of a data file a newer program wrote.
const QByteArray cNewerProgramCopy = sxCompressedForm::Encode(
  "<TallyraFile AppVersionNumber=\"999.0.0.1\"><Header><FileFormat FormatVersion=\"2020377\"/></Header></TallyraFile>");

// The verdict kept beside a backup's copy, as the program writes it: the word, the program's
// version, the copy's time, size and hash (AStampOf: the bytes the stamp is of).
QByteArray verdictText(const QByteArray& AWord, const QString& ACopy, const QByteArray& AStampOf)
{
  return AWord + '\n' + TsxFileVersionInfo::Own().Version().AsString().toLatin1() + '\n' +
         QByteArray::number(QFileInfo(ACopy).lastModified().toMSecsSinceEpoch()) + '\n' +
         QByteArray::number(AStampOf.size()) + ' ' +
         QCryptographicHash::hash(AStampOf, QCryptographicHash::Sha256).toHex() + '\n';
}

// A day of copies whose keeper only a trial can tell: the newest does not load, the one before
// is a newer program's, the three before load.
void copiesToJudge(std::map<QString, QByteArray>& ABackups, const std::function<QByteArray(int)>& ABytesOf)
{
  ABackups[QStringLiteral("2024-06-10 14.00.00")] = ABytesOf(13);
  ABackups[QStringLiteral("2024-06-10 13.00.00")] = cNewerProgramCopy;
}
// A copy deleted by hand left its verdict behind, in a folder of a day no thinning touches.
void verdictOfACopyGone(const QString& AFolder)
{
  sxTest::WriteFile(AFolder + QStringLiteral("Backup/2024-06-19 09.00.00/iCurrentUserData.idt.~tlraverdict"),
                    "loads\n1.0.0.0\n1\n1 00\n");
}

// The proof a restore writes beside the data file it keeps: the restored copy's size and hash,
// then the backup it came from.
QByteArray restoreProof(const QByteArray& ARestored, const QString& ASource)
{
  return QByteArray::number(ARestored.size()) + ' ' +
         QCryptographicHash::hash(ARestored, QCryptographicHash::Sha256).toHex() + '\n' + QFile::encodeName(ASource) +
         '\n';
}

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

// A change typed and not saved.
void typeUnsaved(TsxFakeDataFilePages& APages)
{
  APages.Value = 150;
  APages.Changed = true;
}

// The answer to the copy question before an action.
void answerCopyQuestion(TsxDataFileService& AService, int AAnswer)
{
  AService.SetOnConfirmBackupBeforeAction([AAnswer](TsxDataFileService*, const QString&, int& AOut) { AOut = AAnswer; });
}

// The thinning of a start, and the trials it asks for run to their end.
void thinAndJudge(TsxDataFileService&, TsxFakeDataFilePages&, TsxBackupService& ABackups)
{
  ABackups.InitBackup();
  while (ABackups.JudgingCopies())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();
}

const std::vector<TsxWritePath>& writePaths()
{
  constexpr std::uint32_t current = TsxDataFileHeaderLoader::CurrentFormatVersion;
  using TsxPages = TsxFakeDataFilePages;
  static const std::vector<TsxWritePath> paths = {
    {"Save", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       S.Save(cAllParts);
       S.FlushDataCache();
     },
     {4, 150}, {}},
    {"BackupWithoutChanges", 4, current, true,
     [](TsxDataFileService& S, TsxPages&, TsxBackupService&) { S.BackupCurrentData(QStringLiteral("Моя копия")); },
     {4}, {4}},
    {"BackupWithChanges", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       S.BackupCurrentData(QStringLiteral("Моя копия"));
     },
     {4}, {150}},
    {"RestoreOfAGoodCopy", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       answerCopyQuestion(S, IDYES);
       S.DoRestoreBackup(nullptr, QStringLiteral("2024-06-19 10.00.00"));
     },
     {4, 7}, {150}, 5, 7},
    {"RestoreOfACopyThatDoesNotLoadTriedInPlace", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       answerCopyQuestion(S, IDYES);
       S.DoRestoreBackup(nullptr, QStringLiteral("2024-06-19 11.00.00"));
     },
     {4}, {150}},
    {"RestoreOfACopyThatDoesNotLoadRefusedByItsTrial", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       answerCopyQuestion(S, IDYES);
       S.SetCopyTrial([](const QString& AFile) {
         return TsxTrialOutcome{decodedValue(AFile) != 13 ? TsxCopyVerdict::cvLoads : TsxCopyVerdict::cvDoesNotLoad,
                                TsxTrialEnd::teAnswered};
       });
       S.DoRestoreBackup(nullptr, QStringLiteral("2024-06-19 11.00.00"));
     },
     {4}, {}, 1},
    {"RestoreOfAGoodCopyWhoseTrialGivesNoVerdict", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       typeUnsaved(P);
       answerCopyQuestion(S, IDYES);
       S.SetCopyTrial([](const QString&) { return TsxTrialOutcome{TsxCopyVerdict::cvNoVerdict, TsxTrialEnd::teNoAnswer}; });
       S.DoRestoreBackup(nullptr, QStringLiteral("2024-06-19 10.00.00"));
     },
     {4}, {}, 1},
    // the figures converted at the new rate and stored with their year totals
    {"ChangeOfTheMainCurrency", 4, current, true,
     [](TsxDataFileService& S, TsxPages& P, TsxBackupService&) {
       answerCopyQuestion(S, IDYES);
       if (!S.BackupBeforeAction(QStringLiteral("Замена основной валюты"),
                                 QStringLiteral("Замена основной валюты RUB на USD")))
         return;
       P.Value = 400;
       P.Changed = true;
       S.Save(cAllParts);
       S.FlushDataCache();
     },
     {4, 400}, {4}},
    {"Migration", 5, 2016318, false,
     [](TsxDataFileService& S, TsxPages&, TsxBackupService&) {
       S.CheckDataFilesOnAppStart();
       S.Load(cAllParts);
       S.FlushDataCache();
     },
     {5}, {5}},
    {"NewFile", 4, current, true,
     [](TsxDataFileService& S, TsxPages&, TsxBackupService&) {
       S.SetNewFilePatch([](TsxMoneyPages*, IsxAppManagerFacade*) {});
       S.CreateNewFile();
       S.FlushDataCache();
     },
     {4, 0, -2}, {}},
    {"Thinning", 4, current, false, [](TsxDataFileService&, TsxPages&, TsxBackupService& B) { B.InitBackup(); }, {4},
     {}},
    // the thinning judges the copies of a day by trials, keeps each verdict beside its copy and
    // keeps the newest copy that loads
    {"ThinningThatJudgesItsCopies", 4, current, false, thinAndJudge, {4}, {}, 5, -3,
     [](const QString& AFolder, const std::function<QByteArray(int)>&) { verdictOfACopyGone(AFolder); }, copiesToJudge,
     true},
    // a verdict "loads" kept for the newest copy before it changed, and one cut short: neither
    // is trusted, the copy is tried again
    {"ThinningOverAStaleVerdict", 4, current, false, thinAndJudge, {4}, {}, 5, -3,
     [](const QString& AFolder, const std::function<QByteArray(int)>& ABytesOf) {
       const QString copy = AFolder + QStringLiteral("Backup/2024-06-10 14.00.00/iCurrentUserData.idt");
       sxTest::WriteFile(copy + QStringLiteral(".~tlraverdict"), verdictText("loads", copy, ABytesOf(7)));
     },
     copiesToJudge, true},
    {"ThinningOverAVerdictCutShort", 4, current, false, thinAndJudge, {4}, {}, 5, -3,
     [](const QString& AFolder, const std::function<QByteArray(int)>& ABytesOf) {
       const QString copy = AFolder + QStringLiteral("Backup/2024-06-10 14.00.00/iCurrentUserData.idt");
       const QByteArray whole = verdictText("loads", copy, ABytesOf(13));
       sxTest::WriteFile(copy + QStringLiteral(".~tlraverdict"), whole.left(whole.size() - 20));
     },
     copiesToJudge, true},
    // a link at the newest copy's verdict, leading to the data file: it goes before the
    // verdict is written (a save would write through it), and that step is a step of its own
    {"ThinningOverAVerdictThatIsALink", 4, current, false, thinAndJudge, {4}, {}, 47, -3,
     [](const QString& AFolder, const std::function<QByteArray(int)>&) {
       const QString copy = AFolder + QStringLiteral("Backup/2024-06-10 14.00.00/iCurrentUserData.idt");
       QFile::link(AFolder + QStringLiteral("iCurrentUserData.idt"), copy + QStringLiteral(".~tlraverdict"));
     },
     copiesToJudge, true},
    // a restore of 7 over 4 cut short before its copy was judged: the start puts 4 back, and
    // keeps 7 first (its backup holds it no more)
    {"StartAfterARestoreCutShort", 7, current, false,
     [](TsxDataFileService& S, TsxPages&, TsxBackupService&) {
       S.CheckDataFilesOnAppStart();
       S.Load(cAllParts);
       S.FlushDataCache();
     },
     {4}, {7}, 5, -3,
     [](const QString& AFolder, const std::function<QByteArray(int)>& ABytesOf) {
       sxTest::WriteFile(AFolder + QStringLiteral("iCurrentUserData.~tlrakeep"), ABytesOf(4));
       sxTest::WriteFile(AFolder + QStringLiteral("iCurrentUserData.~tlraproof"),
                         restoreProof(ABytesOf(7), AFolder + QStringLiteral("Backup/gone/iCurrentUserData.idt")));
     }},
  };
  return paths;
}

class WritePathKillTest : public DataFileServiceTest, public testing::WithParamInterface<int>
{
protected:
  // Hundreds of files are written, each flushed to disk: in memory where the system has a
  // folder there, the test takes seconds instead of minutes.
  void SetUp() override
  {
    DataFileServiceTest::SetUp();
    if (FInMemory.isValid()) {
      folder = FInMemory.path() + QStringLiteral("/Data/");
      QDir().mkpath(folder);
      pages.Folder = folder;
      backups.SetBackupRootFolder(backupRoot());
    }
  }

  // The bytes of a data file of the value at the version, made once.
  QByteArray dataFileBytes(std::uint32_t AVersion, int AValue)
  {
    QByteArray& bytes = FMade[{AVersion, AValue}];
    if (bytes.isEmpty()) {
      writeDataFile(AVersion, AValue);
      bytes = sxTest::ReadFile(dataFile());
    }
    return bytes;
  }

  // The backups that are there before every path: a good copy (7), a copy that reads but whose
  // data the pages refuse (13), and five copies of one old day that a thinning cuts to one.
  void writeStart(const TsxWritePath& APath)
  {
    const QByteArray good = dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, 7);
    const QByteArray refused = dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, 13);
    const QByteArray start = dataFileBytes(APath.Version, APath.Before);
    TsxFiles::Clear();
    QDir(folder).removeRecursively();
    FStartBackups.clear();
    FStartBackups[QStringLiteral("2024-06-19 10.00.00")] = good;
    FStartBackups[QStringLiteral("2024-06-19 11.00.00")] = refused;
    for (int hour = 10; hour < 15; ++hour)
      FStartBackups[QStringLiteral("2024-06-10 %1.00.00").arg(hour)] = good;
    if (APath.Backups)
      APath.Backups(FStartBackups, [this](int AValue) {
        return dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, AValue);
      });
    for (const auto& [name, bytes] : FStartBackups) {
      sxTest::WriteFile(backupRoot() + name + QStringLiteral("/iCurrentUserData.idt"), bytes);
      const auto known = FLoads.find(bytes);
      FStartLoads[name] = known != FLoads.end() ? known->second : (FLoads[bytes] = loads(bytes));
    }
    sxTest::WriteFile(dataFile(), start);
  }
  QString backupRoot() const { return folder + QStringLiteral("Backup/"); }

  // Runs the path in a child process that ends at kill point APoint. Answers whether the path
  // ran to its end (false: stopped at the point); a child that failed otherwise fails the test.
  bool runsToItsEnd(const TsxWritePath& APath, int APoint, const std::function<void()>& AInChild = {})
  {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      int code = 0;
      if (AInChild)
        AInChild();
      try {
        if (APath.Loaded) {
          service.CheckDataFilesOnAppStart();
          service.Load(cAllParts);
        }
        sxKillPoint::Arm(APoint);
        APath.Run(service, pages, backups);
        sxKillPoint::Arm(0);
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == 0 || code == sxKillPoint::cKilledExitCode) << "point " << APoint << ": exit code " << code;
    return code == 0;
  }

  // The program's start as the next run makes it, on pages, services and a cache of its own:
  // the start-up check (its backups and thinning too), then the whole file. Answers the data
  // value, or -1 when the file did not load, -2 when there was none.
  int nextStart()
  {
    TsxFiles::Clear();
    TsxFakeDataFilePages nextPages;
    nextPages.RefusedValue = 13;
    TsxBackupService nextBackups;
    TsxTestAppManager nextManager;
    TsxDataFileService next{nextManager};
    next.SetPages(&nextPages);
    next.SetBackupService(&nextBackups);
    next.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
    next.SetAppOnRemovableDrive(0);
    next.init();
    int value = -2;
    const bool started = next.CheckDataFilesOnAppStart();
    // the trials the start's thinning asked for, to their end
    while (nextBackups.JudgingCopies())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    if (started) {
      try {
        next.Load(cAllParts);
      } catch (const std::exception&) {
      }
      value = next.LoadFailedOnFile() ? -1 : nextPages.Value;
    }
    next.teardown();
    TsxFiles::Clear();
    return value;
  }

  // What the next start found wrong: anything left of a cut write, a backup made by the path
  // that holds what it may not, a backup of the start changed, an empty old folder.
  QStringList faults(const TsxWritePath& APath) const
  {
    QStringList found;
    QStringList dataFolder = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    dataFolder.removeAll(QStringLiteral("Backup"));
    dataFolder.removeAll(QFileInfo(TsxErrorLogger::LogFileName()).fileName());
    dataFolder.removeAll(sxAppSingleInstance::LockFileName);
    dataFolder.removeAll(QStringLiteral("iCurrentUserData.idt"));
    for (const QString& name : dataFolder)
      found << QStringLiteral("left beside the data file: ") + name;
    const QDir root(backupRoot());
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QDir backup(root.filePath(name));
      QStringList files = backup.entryList(QDir::Files | QDir::Hidden | QDir::System);
      if (files.isEmpty() && !name.startsWith(QStringLiteral("2024-06-20")))
        found << QStringLiteral("an empty old folder: ") + name;
      files.removeAll(QStringLiteral("iCurrentUserData.idt"));
      const QString copy = backup.filePath(QStringLiteral("iCurrentUserData.idt"));
      // the verdict beside a copy (one whose copy is gone is left over)
      if (QFile::exists(copy) && files.removeAll(QStringLiteral("iCurrentUserData.idt.~tlraverdict")) > 0) {
        if (const QString lie = untrueVerdict(copy); !lie.isEmpty())
          found << name + QStringLiteral(": ") + lie;
      }
      for (const QString& file : files)
        found << QStringLiteral("left in a backup: ") + name + QLatin1Char('/') + file;
      if (!QFile::exists(copy))
        continue;
      if (const auto start = FStartBackups.find(name); start != FStartBackups.end()) {
        if (sxTest::ReadFile(copy) != start->second)
          found << QStringLiteral("a backup of the start changed: ") + name;
        continue;
      }
      const int value = decodedValue(copy);
      if (std::find(APath.BackupValues.begin(), APath.BackupValues.end(), value) == APath.BackupValues.end())
        found << QStringLiteral("the backup %1 holds %2").arg(name).arg(value);
    }
    // a day that had a copy that loads still has one
    for (const auto& [name, bytes] : FStartBackups) {
      if (!FStartLoads.at(name))
        continue;
      const QString day = name.left(10);
      bool kept = false;
      for (const auto& [other, otherBytes] : FStartBackups)
        kept = kept || (other.startsWith(day) && FStartLoads.at(other) &&
                        sxTest::ReadFile(backupRoot() + other + QStringLiteral("/iCurrentUserData.idt")) == otherBytes);
      if (!kept)
        found << QStringLiteral("no copy that loads is left of ") + day;
    }
    return found;
  }

  // A copy the program loads: of this program, and with data the pages take.
  static bool loads(const QByteArray& ABytes)
  {
    if (ABytes == cNewerProgramCopy)
      return false;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.idt"));
    sxTest::WriteFile(file, ABytes);
    const int value = decodedValue(file);
    return value >= 0 && value != 13;
  }

  // What is wrong with the verdict beside ACopy: one the program trusts (of this program, and of
  // the copy as it is now) must say the truth of it; a verdict not trusted is only tried again.
  static QString untrueVerdict(const QString& ACopy)
  {
    const QByteArray text = sxTest::ReadFile(ACopy + QStringLiteral(".~tlraverdict"));
    const qsizetype end = text.indexOf('\n');
    const QByteArray word = text.left(end);
    const QByteArray bytes = sxTest::ReadFile(ACopy);
    if (end < 0 || text != verdictText(word, ACopy, bytes))
      return {};
    const QByteArray truth = bytes == cNewerProgramCopy ? "newer program" : loads(bytes) ? "loads" : "does not load";
    return word == truth ? QString() : QStringLiteral("a verdict \"%1\" kept on a copy that %2")
                                         .arg(QString::fromLatin1(word), QString::fromLatin1(truth));
  }

  std::map<QString, QByteArray> FStartBackups;
  std::map<QString, bool> FStartLoads;
  std::map<QByteArray, bool> FLoads;
  std::map<std::pair<std::uint32_t, int>, QByteArray> FMade;
  QTemporaryDir FInMemory{QStringLiteral("/dev/shm/tallyra-kill-XXXXXX")};
};

// The path runs in a child process stopped at point 1, 2, ... until it runs to its end; after
// every stop the next start opens the old data or the new, no copy made by the path holds
// anything else (a damaged copy above all), and nothing is left of a cut write.
TEST_P(WritePathKillTest, StoppedAtEveryStepLeavesTheOldOrTheNewDataAndNothingElse)
{
  const TsxWritePath& path = writePaths().at(static_cast<size_t>(GetParam()));
  sxFolders::SetUserFilesFolder(folder);
  service.SetAppFolder(sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/"));
  service.SetAppOnRemovableDrive(0);
  pages.RefusedValue = 13;
  // the program takes the data file up as a restore stage ends, and reports a load that fails
  backups.SetOnRestore([this](QObject*, bool AStarting, bool) {
    if (AStarting)
      return;
    try {
      service.Load(cAllParts);
    } catch (const std::exception& E) {
      service.LoadFailed(sxExceptionMessage(E));
    }
  });
  // the success told, in a file of its own outside the data folder
  const QString announced = sxTest::HomeFolder() + QStringLiteral("/announced");
  backups.SetOnBackupRestored([&announced](QObject*, const QString&) { sxTest::WriteFile(announced, "told"); });
  registerSteps();
  TsxPatchLog::FailAt = 0;
  // A trial that loads every copy but the one the pages refuse.
  struct TsxTrialProgram
  {
    explicit TsxTrialProgram(const QString& AProgram) { sxCopyTrial::SetProgram(AProgram); }
    ~TsxTrialProgram() { sxCopyTrial::SetProgram(QString()); }
    TsxTrialProgram(const TsxTrialProgram&) = delete;
    TsxTrialProgram& operator=(const TsxTrialProgram&) = delete;
  };
  std::optional<TsxTrialProgram> trials;
  if (path.Trials) {
    const QString refused = sxTest::HomeFolder() + QStringLiteral("/refused.idt");
    const QString program = sxTest::HomeFolder() + QStringLiteral("/trial.sh");
    sxTest::WriteFile(refused, dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, 13));
    sxTest::WriteFile(program, "#!/bin/sh\nif cmp -s \"$2\" '" + refused.toUtf8() +
                                 "'; then echo 'TRIAL not loaded'; else echo 'TRIAL loaded'; fi\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    trials.emplace(program);
  }
  int point = 1;
  for (;; ++point) {
    ASSERT_LT(point, 400) << "the path never ran to its end";
    writeStart(path);
    if (path.Leftovers)
      path.Leftovers(folder, [this](int AValue) { return dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, AValue); });
    QFile::remove(announced);
    const bool ended = runsToItsEnd(path, point);
    SCOPED_TRACE(testing::Message() << "stopped at point " << point);
    const int value = nextStart();
    if (QFile::exists(announced)) {
      EXPECT_EQ(value, path.AnnouncedValue) << "the data file changed after the success was told";
    }
    EXPECT_NE(std::find(path.DataValues.begin(), path.DataValues.end(), value), path.DataValues.end())
      << "the data file holds " << value;
    EXPECT_EQ(faults(path).join(QStringLiteral("; ")).toStdString(), "");
    if (ended)
      break;
  }
  EXPECT_GE(point, path.MinPoints) << "the path made fewer steps than it takes";
  if (std::string(path.Name) == "Thinning") {
    EXPECT_EQ(QDir(backupRoot()).entryList({QStringLiteral("2024-06-10*")}, QDir::Dirs).size(), 1);
  }
  // the day keeps its newest copy proven to load, with the verdict that proves it, and the
  // newer program's copy it cannot judge
  if (path.Trials) {
    EXPECT_EQ(QDir(backupRoot()).entryList({QStringLiteral("2024-06-10*")}, QDir::Dirs).join(QLatin1Char('|')),
              QStringLiteral("2024-06-10 12.00.00|2024-06-10 13.00.00"));
    const QString keeper = backupRoot() + QStringLiteral("2024-06-10 12.00.00/iCurrentUserData.idt");
    EXPECT_EQ(sxTest::ReadFile(keeper + QStringLiteral(".~tlraverdict")),
              verdictText("loads", keeper, sxTest::ReadFile(keeper)));
  }
  // A verdict that cannot be kept, failed at each of the writes in turn (a read-only disk at
  // its temporary file, a full disk while writing, an I/O error at the rename or at the flush
  // of its folder): the thinning goes on without it and leaves what a kill leaves, and the next
  // start judges the copy again.
  if (path.Trials) {
    const std::pair<TsxSafeSaveStep, int> cFaults[] = {{TsxSafeSaveStep::sssCreateTemp, EROFS},
                                                       {TsxSafeSaveStep::sssWrite, ENOSPC},
                                                       {TsxSafeSaveStep::sssRename, EIO},
                                                       {TsxSafeSaveStep::sssFlushFolder, EIO}};
    const QString reached = sxTest::HomeFolder() + QStringLiteral("/failed");
    for (const auto& [step, code] : cFaults) {
      int failed = 1;
      for (;; ++failed) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << " failed at write " << failed);
        ASSERT_LT(failed, 20);
        writeStart(path);
        if (path.Leftovers)
          path.Leftovers(folder, [this](int AValue) {
            return dataFileBytes(TsxDataFileHeaderLoader::CurrentFormatVersion, AValue);
          });
        QFile::remove(reached);
        EXPECT_TRUE(runsToItsEnd(path, 0, [&, step = step, code = code] {
          // the saver calls a copy of the function: the count lives outside it
          TsxSafeFileSaver::SetFaultFunc([&, step, code, writes = std::make_shared<int>(0)](TsxSafeSaveStep AStep) {
            *writes += AStep == TsxSafeSaveStep::sssCreateTemp ? 1 : 0;
            if (*writes != failed || AStep != step)
              return 0;
            sxTest::WriteFile(reached, "");
            return code;
          });
        }));
        const bool hit = QFile::exists(reached);
        const int value = nextStart();
        EXPECT_NE(std::find(path.DataValues.begin(), path.DataValues.end(), value), path.DataValues.end())
          << "the data file holds " << value;
        EXPECT_EQ(faults(path).join(QStringLiteral("; ")).toStdString(), "");
        if (!hit)
          break;
      }
      EXPECT_GT(failed, 1) << "no write failed at step " << static_cast<int>(step);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, WritePathKillTest, testing::Range(0, static_cast<int>(writePaths().size())),
                         [](const testing::TestParamInfo<int>& AInfo) {
                           return std::string(writePaths().at(static_cast<size_t>(AInfo.param)).Name);
                         });


// What a start finds of a restore (a restore cut short, or kept data the file no longer is) goes
// to the backups of the data folder the start found, where the backups list shows it, not to
// those of the folder it looked in first; and that copy is no copy of the data as the start opens
// them, which still get theirs in the run's folder.
TEST_F(DataFileServiceTest, AStartKeepsARestoresLeftoverWithTheDataItFoundAndStillCopiesWhatItOpens)
{
  const QString documents = sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles/");
  const QString app = sxTest::HomeFolder() + QStringLiteral("/opt/tallyra/");
  const QString found = app + QStringLiteral("TallyraFiles/");
  const auto bytesOf = [this](int AValue) {
    writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, AValue);
    return sxTest::ReadFile(dataFile());
  };
  const struct
  {
    const char* Name;
    int DataFile;
    const char* Comment;
    int Kept;   // in the backup folder of that comment
    int Opened; // the data file as the start opens it
    // the run's own backup folder cannot be made (a file of its name is in the way)
    bool RunFolderBlocked = false;
  } cases[] = {
    {"a restore cut short: the restored copy is kept before the put-back", 7, "Прерванное восстановление", 7, 4},
    {"saved since: the kept data go to the backups", 20, "Оставлено восстановлением", 4, 20},
    {"no backup folder for the run: the copy as opened never replaces the restored one", 7,
     "Прерванное восстановление", 7, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(documents).removeRecursively();
    QDir(app).removeRecursively();
    TsxFiles::Clear();
    const QByteArray restored = bytesOf(7);
    sxTest::WriteFile(found + QStringLiteral("iCurrentUserData.~tlrakeep"), bytesOf(4));
    sxTest::WriteFile(found + QStringLiteral("iCurrentUserData.~tlraproof"),
                      restoreProof(restored, found + QStringLiteral("Backup/gone/iCurrentUserData.idt")));
    sxTest::WriteFile(found + QStringLiteral("iCurrentUserData.idt"), bytesOf(c.DataFile));
    if (c.RunFolderBlocked)
      sxTest::WriteFile(found + QStringLiteral("Backup/2024-06-20 12.00.00"), "in the way");
    TsxFiles::Clear();
    // the program as it is created: the documents folder and its backups
    sxFolders::SetUserFilesFolder(documents);
    TsxBackupService startBackups;
    TsxDataFileService start{manager};
    start.SetPages(&pages);
    start.SetBackupService(&startBackups);
    start.SetAppFolder(app);
    start.SetAppOnRemovableDrive(0);
    start.init();

    ASSERT_TRUE(start.CheckDataFilesOnAppStart());
    ASSERT_EQ(pages.Folder, found);
    start.Load(cAllParts);
    pages.BackupNotice(found + QStringLiteral("iCurrentUserData.idt"));
    start.Load({TsxMoneyFile::mofData});
    EXPECT_EQ(pages.Value, c.Opened);

    EXPECT_FALSE(QDir(documents + QStringLiteral("Backup")).exists()) << "the user's data kept outside the data folder";
    const QStringList kept =
      QDir(found + QStringLiteral("Backup/")).entryList({QStringLiteral("* - ") + QString::fromUtf8(c.Comment)}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(decodedValue(found + QStringLiteral("Backup/") + kept.first() + QStringLiteral("/iCurrentUserData.idt")), c.Kept);
    if (!c.RunFolderBlocked) {
      EXPECT_EQ(decodedValue(startBackups.GetBackupFolder() + QStringLiteral("iCurrentUserData.idt")), c.Opened)
        << "no copy of the data as they were opened";
    }
    start.teardown();
  }
}

} // namespace

// What a data load did to operations without an ID of their own reaches the user with the
// start's problems once every year of the data is read; once, however often the data are
// read again; and never once another file is open.
TEST_F(DataFileServiceTest, WhatTheLoadDidToOperationsWithoutAnIDOfTheirOwnIsToldOnceAllYearsAreRead)
{
  const TsxMoneyFiles all{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 5);
  pages.IDNotes = QStringLiteral("операция без идентификатора за 2022 год получила идентификатор");
  pages.PastYearsLater = true;
  service.Load(all);
  EXPECT_EQ(service.TakeStartupProblems(), QStringList()) << "told before the past years were read";
  pages.LoadAllYears();
  EXPECT_EQ(service.TakeStartupProblems(), QStringList{pages.IDNotes});
  EXPECT_EQ(service.TakeStartupProblems(), QStringList());
  for (int i = 0; i < 2; ++i) {
    service.Load({TsxMoneyFile::mofData});
    pages.LoadAllYears();
  }
  EXPECT_EQ(service.TakeStartupProblems(), QStringList{pages.IDNotes});
  // Another file opened before anything was told: what the first one's load found goes with it.
  service.Load({TsxMoneyFile::mofData});
  pages.LoadAllYears();
  pages.IDNotes.clear();
  service.Load(all);
  EXPECT_EQ(service.TakeStartupProblems(), QStringList());
  pages.LoadAllYears();
  EXPECT_EQ(service.TakeStartupProblems(), QStringList());
}

// A folder that appeared at a name the restore writes, and that cannot be set aside, refuses the
// restore before anything is written: no copy of the data is made for a restore that cannot
// happen, and the work not yet saved stays to be saved.
TEST_F(DataFileServiceTest, ARestoreBlockedByAFolderAtItsNameWritesNothing)
{
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 1);
  const QString older = QStringLiteral("2024-06-19 10.00.00");
  sxTest::WriteFile(folder + QStringLiteral("Backup/") + older + QStringLiteral("/iCurrentUserData.idt"),
                    sxTest::ReadFile(dataFile()));
  writeDataFile(TsxDataFileHeaderLoader::CurrentFormatVersion, 4);
  service.Load({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  // saved in this run (a closing copy is due), then changed again without saving
  pages.Value = 5;
  pages.Changed = true;
  service.Save({TsxMoneyFile::mofData});
  service.FlushDataCache();
  // a folder with contents at the proof's name, its name aside taken too
  const QString proof = folder + QStringLiteral("iCurrentUserData.~tlraproof");
  sxTest::WriteFile(proof + QStringLiteral("/inside"), "x");
  ASSERT_TRUE(QDir().mkpath(proof + QStringLiteral(" (убрано 2024-06-20 12.00.00)")));
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "a copy before the restore" : "no copy before the restore");
    service.SetOnConfirmBackupBeforeAction([answer](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = answer; });
    const int stored = storedValue(dataFile());
    pages.Value = stored + 1;
    pages.Changed = true;
    const QStringList foldersBefore = backupFolders();
    QString message;
    EXPECT_THROW(
      {
        try {
          service.DoRestoreBackup(nullptr, older);
        } catch (const EsxException& E) {
          message = E.Message();
          throw;
        }
      },
      EsxFileOperationError);
    EXPECT_TRUE(message.contains(proof)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Данные остались прежними."))) << message.toStdString();
    EXPECT_EQ(backupFolders(), foldersBefore);
    EXPECT_EQ(storedValue(dataFile()), stored);
    EXPECT_TRUE(pages.Changed);
    // Ctrl+S then writes what the program shows
    service.Save({TsxMoneyFile::mofData});
    service.FlushDataCache();
    EXPECT_EQ(storedValue(dataFile()), stored + 1);
  }
}
