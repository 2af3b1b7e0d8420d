#include "app/sxBackupService.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "persistence/sxSafeFileSaver.h"
#include "core/sxFile.h"
#include "platform/sxClock.h"

#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <random>

namespace {

QString path(const QString& A, const QString& B)
{
  return sxFileSystemRoutines::ConcatPath(A, B);
}

// A service whose backups live in a root of their own, beside a data folder.
class BackupServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    root = path(sxTest::HomeFolder(), QStringLiteral("Backups")) + QLatin1Char('/');
    dataFolder = path(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    dataFile = path(dataFolder, QStringLiteral("iCurrentUserData.idt"));
    sxTest::WriteFile(dataFile, "version 1");
    service.SetBackupRootFolder(root);
  }

  QStringList rootEntries() const
  {
    QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }

  QString root;
  QString dataFolder;
  QString dataFile;
  TsxBackupService service;
};

TEST_F(BackupServiceTest, BacksUpAFileOncePerRunUntilTheHourlyBackup)
{
  const QString first = service.InitBackup();
  EXPECT_EQ(first, root + QStringLiteral("2024-06-20 12.00.00/"));
  service.BackupFile(dataFile);
  sxTest::WriteFile(dataFile, "version 2");
  service.BackupFile(dataFile);
  EXPECT_EQ(sxTest::ReadFile(path(first, QStringLiteral("iCurrentUserData.idt"))), "version 1");

  sxClock::Advance(3600000);
  service.BackupAllFiles();
  EXPECT_EQ(service.GetBackupFolder(), root + QStringLiteral("2024-06-20 13.00.00/"));
  EXPECT_EQ(sxTest::ReadFile(path(service.GetBackupFolder(), QStringLiteral("iCurrentUserData.idt"))), "version 2");
  EXPECT_EQ(sxTest::ReadFile(path(first, QStringLiteral("iCurrentUserData.idt"))), "version 1");
}

TEST_F(BackupServiceTest, TheFirstCopyOfARunMakesItsFolder)
{
  service.BackupFile(dataFile);
  EXPECT_EQ(service.GetBackupFolder(), root + QStringLiteral("2024-06-20 12.00.00/"));
  EXPECT_EQ(sxTest::ReadFile(path(service.GetBackupFolder(), QStringLiteral("iCurrentUserData.idt"))), "version 1");
}

TEST_F(BackupServiceTest, CommentedBackupsGoUnderTheSameRoot)
{
  service.NewBackupForFileEx(dataFile, QStringLiteral("При закрытии"));
  EXPECT_EQ(service.GetBackupFolder(), root + QStringLiteral("2024-06-20 12.00.00 - При закрытии/"));
  EXPECT_TRUE(
    sxFileSystemRoutines::FileExists(path(service.GetBackupFolder(), QStringLiteral("iCurrentUserData.idt"))));

  // A separator in a comment never makes a folder inside a folder.
  sxClock::Advance(1000);
  service.NewBackupForFileEx(dataFile, QStringLiteral("RUB/USD"));
  EXPECT_EQ(rootEntries(), QStringList({"2024-06-20 12.00.00 - При закрытии", "2024-06-20 12.00.01 - RUB_USD"}));
}

TEST_F(BackupServiceTest, AMissingFileIsReportedWithItsName)
{
  const QString missing = path(dataFolder, QStringLiteral("missing.idt"));
  try {
    service.BackupFile(missing);
    FAIL() << "no exception";
  } catch (const EsxException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ошибка при выполнении операции с файлом\r\n") + missing +
                                       QStringLiteral("\r\nОшибка: ")))
      << e.Message().toStdString();
  }
  EXPECT_TRUE(service.BackedupFiles().isEmpty());
}

TEST_F(BackupServiceTest, ARootThatCannotBeMadeStopsTheInitialisation)
{
  sxTest::WriteFile(path(sxTest::HomeFolder(), QStringLiteral("blocked")), "a file");
  service.SetBackupRootFolder(path(sxTest::HomeFolder(), QStringLiteral("blocked/Backups")));
  try {
    service.InitBackup();
    FAIL() << "no exception";
  } catch (const EsxException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ошибка при инициализации менеджера бэкапов: ")))
      << e.Message().toStdString();
  }
}

TEST_F(BackupServiceTest, ACopyThatFailsLeavesNoFolderBehind)
{
  const QString missing = path(dataFolder, QStringLiteral("missing.idt"));
  const struct
  {
    const char* Name;
    std::function<void()> Backup;
  } cases[] = {
    {"a file that cannot be copied", [&] { service.NewBackupForFileEx(missing, QStringLiteral("Моя копия")); }},
    {"a copy whose writing fails",
     [&] {
       service.NewBackupWrittenBy(dataFile, QStringLiteral("Моя копия"),
                                  [](const QString&) { throw EOSError(QStringLiteral("нет места на диске")); });
     }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(c.Backup(), EsxException);
    EXPECT_EQ(rootEntries(), QStringList());
  }
  // A copy that is written goes where its name says.
  service.NewBackupWrittenBy(dataFile, QStringLiteral("Моя копия"),
                             [](const QString& ATarget) { sxTest::WriteFile(ATarget, "written"); });
  EXPECT_EQ(sxTest::ReadFile(path(service.GetBackupFolder(), QStringLiteral("iCurrentUserData.idt"))), "written");
}

// The log

class BackupLogCutTest : public BackupServiceTest
{
protected:
  QString logFile = TsxErrorLogger::LogFileName();

  // A log of the given size whose bytes tell their position.
  QByteArray writeLog(qint64 ASize)
  {
    QByteArray bytes(ASize, 'x');
    for (qint64 i = 0; i < ASize; i += 1000)
      bytes.replace(i, 8, QByteArray::number(i).rightJustified(8, '0'));
    bytes.truncate(ASize);
    sxTest::WriteFile(logFile, bytes);
    return bytes;
  }
};

TEST_F(BackupLogCutTest, ALogOfExactlyTheLimitIsLeftAlone)
{
  const QByteArray log = writeLog(TsxCustomBackupService::MaxLogSize);
  const QString folder = service.InitBackup();
  EXPECT_EQ(sxTest::ReadFile(logFile), log);
  EXPECT_FALSE(QFileInfo::exists(path(folder, QStringLiteral("AppLog.txt"))));
}

TEST_F(BackupLogCutTest, ALongerLogIsCopiedThenCutToItsTail)
{
  const QByteArray log = writeLog(TsxCustomBackupService::MaxLogSize + 1);
  const QString folder = service.InitBackup();
  const QByteArray copy = sxTest::ReadFile(path(folder, QStringLiteral("AppLog.txt")));
  ASSERT_TRUE(copy.startsWith(log)); // the copy may end with the line about the backup itself
  EXPECT_EQ(sxTest::ReadFile(logFile), copy.right(TsxCustomBackupService::LogTailSize));

  // Once the log was backed up in this run, the next cut still makes its own copy.
  const QByteArray again = writeLog(TsxCustomBackupService::MaxLogSize + 10);
  sxClock::Advance(3600000);
  const QString next = service.InitBackup();
  ASSERT_NE(next, folder);
  EXPECT_TRUE(sxTest::ReadFile(path(next, QStringLiteral("AppLog.txt"))).startsWith(again));
  EXPECT_TRUE(sxTest::ReadFile(path(folder, QStringLiteral("AppLog.txt"))).startsWith(log));
  EXPECT_EQ(sxTest::ReadFile(logFile).size(), TsxCustomBackupService::LogTailSize);
}

TEST_F(BackupLogCutTest, TheHourlyBackupKeepsTheFullCopyOfACutLog)
{
  writeLog(TsxCustomBackupService::MaxLogSize + 1);
  service.InitBackup(); // the cut puts the log among the files of this run
  ASSERT_TRUE(service.BackedupFiles().contains(logFile));

  const QByteArray log = writeLog(TsxCustomBackupService::MaxLogSize + 1);
  sxClock::Advance(3600000);
  service.BackupAllFiles();
  EXPECT_TRUE(sxTest::ReadFile(path(service.GetBackupFolder(), QStringLiteral("AppLog.txt"))).startsWith(log));
}

// Files set aside

TEST_F(BackupServiceTest, ACorruptFileIsSetAsideUnderAMarkedName)
{
  struct
  {
    TsxFileCorruptReason Reason;
    const char* Name;
  } const cases[] = {{TsxFileCorruptReason::crptBroken, "iCurrentUserData.Corrupt.20240131.idt"},
                     {TsxFileCorruptReason::crptUnknown, "iCurrentUserData.Corrupt.20240131.idt"},
                     {TsxFileCorruptReason::crptVersionMismatch, "iCurrentUserData.VersionMismatch.20240131.idt"}};
  sxClock::SetFixed(QDateTime(QDate(2024, 1, 31), QTime(9, 30)));
  const QString folder = service.InitBackup();
  for (const auto& c : cases) {
    service.LogCorruptFile(dataFile, c.Reason);
    EXPECT_EQ(sxTest::ReadFile(path(folder, QString::fromLatin1(c.Name))), "version 1") << c.Name;
  }
}

// Listing

TEST_F(BackupServiceTest, ListsOnlyDatedFolders)
{
  for (const char* name :
       {"2024-06-18", "2024-06-19 10.00.00", "2024-06-19 10.00.00 - Замена основной валюты RUB на USD", "holiday"})
    ASSERT_TRUE(QDir().mkpath(path(root, QString::fromUtf8(name))));
  sxTest::WriteFile(path(root, QStringLiteral("x.txt")), "x");
  QStringList list{QStringLiteral("stale line")};
  service.ListRestorableBackups(list);
  EXPECT_EQ(list.join(QLatin1Char('\n')).toStdString(),
            "18.06.2024 00:00:00=2024-06-18\n"
            "19.06.2024 10:00:00=2024-06-19 10.00.00\n"
            "19.06.2024 10:00:00=2024-06-19 10.00.00 - Замена основной валюты RUB на USD");
}

// Restore

class BackupRestoreTest : public BackupServiceTest
{
protected:
  void SetUp() override
  {
    BackupServiceTest::SetUp();
    sxTest::WriteFile(path(root, QStringLiteral("2024-06-19 10.00.00/iCurrentUserData.idt")), "backup bytes");
    service.SetOnRestore([this](QObject*, bool AStarting, bool) { stages.append(AStarting ? "start" : "end"); });
    service.SetOnBackupRestored([this](QObject*, const QString& AFolder) { restored.append(AFolder); });
    service.SetOnBackupRestoreFailed([this](QObject*, const QString& AFolder, const QString&) { failed.append(AFolder); });
  }

  bool restore(const QString& AFolder = QStringLiteral("2024-06-19 10.00.00"))
  {
    return service.Restore(AFolder, QStringLiteral("iCurrentUserData.idt"), dataFolder);
  }

  QStringList dataFolderEntries() const { return QDir(dataFolder).entryList(QDir::Files); }

  QStringList stages;
  QStringList restored;
  QStringList failed;
};

TEST_F(BackupRestoreTest, PutsTheBackupInPlaceOfTheDataFile)
{
  EXPECT_TRUE(restore());
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
  EXPECT_EQ(stages, QStringList({"start", "end"}));
  EXPECT_EQ(restored, QStringList({"2024-06-19 10.00.00"}));
}

TEST_F(BackupRestoreTest, RestoresWhenThereIsNoDataFile)
{
  QFile::remove(dataFile);
  EXPECT_TRUE(restore());
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
}

// A restore whose copy cannot be made (the backup's file missing, no room, a read-only disk),
// with its load checked after or not, keeps the data file and reports no success; no restore
// stage begins, so that the program keeps what it shows, the work not yet saved included; the
// refusal says why and that the data stayed.
TEST_F(BackupRestoreTest, AFailedRestoreKeepsTheDataFileAndReportsNoSuccess)
{
  struct Case
  {
    const char* Name;
    const char* Folder;
    int Code; // the fault of the restore's own copy, 0: none
  };
  const Case cases[] = {
    {"the backup's file is missing", "2024-06-18 10.00.00", 0},
    {"no room for the copy", "2024-06-19 10.00.00", ENOSPC},
    {"a read-only disk at the copy", "2024-06-19 10.00.00", EROFS},
  };
  for (const bool checked : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (checked ? ", load checked" : ""));
      // what a crash left goes with the failed copy (a checked restore may refuse before any)
      if (!checked)
        sxTest::WriteFile(TsxSafeFileSaver::TempFileName(dataFile), "left by a crash");
      stages.clear();
      // a checked restore writes the kept file and its proof before its copy
      const int copy = checked ? 3 : 1;
      int saves = 0;
      TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
        if (AStep == TsxSafeSaveStep::sssCreateTemp)
          ++saves;
        if (saves != copy || c.Code == 0)
          return 0;
        return (c.Code == EROFS ? AStep == TsxSafeSaveStep::sssCreateTemp : AStep == TsxSafeSaveStep::sssWrite) ? c.Code
                                                                                                               : 0;
      });
      QString message;
      try {
        service.RestoreConfirmed(QString::fromLatin1(c.Folder), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                                 nullptr, checked ? std::function<bool()>([] { return true; }) : nullptr);
        ADD_FAILURE() << "no exception";
      } catch (const EsxException& E) {
        message = E.Message();
      }
      TsxSafeFileSaver::SetFaultFunc(nullptr);
      EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << message.toStdString();
      EXPECT_TRUE(message.contains(QString::fromLatin1(c.Folder))) << message.toStdString();
      EXPECT_FALSE(message.contains(QStringLiteral("~tlra"))) << message.toStdString();
      EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
      EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
      EXPECT_EQ(stages, QStringList());
      EXPECT_TRUE(restored.isEmpty());
    }
}

TEST_F(BackupRestoreTest, ARefusedConfirmationTouchesNothing)
{
  QString asked;
  service.SetOnBackupRestoreConfirm([&](QObject*, const QString& AFolder, bool& AAllow) {
    asked = AFolder;
    AAllow = false;
  });
  EXPECT_FALSE(restore());
  EXPECT_EQ(asked, QStringLiteral("2024-06-19 10.00.00"));
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_TRUE(stages.isEmpty());
  EXPECT_TRUE(restored.isEmpty());
}

// A backup asked about before it replaces anything and refused is no success and leaves the
// data file as it was; one that replaced the data file and did not load after is no success
// either, and the data file that was there (or its absence) comes back byte for byte in a
// restore stage of its own, so that the program takes it up again.
TEST_F(BackupRestoreTest, ARestoredFileThatDoesNotLoadIsReportedAsAFailure)
{
  struct Case
  {
    const char* Name;
    bool DataFileBefore;
    bool Reads;  // the answer before the backup replaces anything
    bool Loaded; // the answer after
    bool Result;
    QByteArray DataFile; // empty: no data file after
    QStringList Stages;
  };
  const QStringList both{QStringLiteral("start"), QStringLiteral("end")};
  const QStringList twice = both + both;
  const Case cases[] = {
    {"reads and loads", true, true, true, true, "backup bytes", both},
    {"reads, but the program cannot load it: the data file goes back", true, true, false, false, "version 1", twice},
    {"cannot load it, and there was no data file: none is left", false, true, false, false, {}, twice},
    {"does not read: refused before the data file changes", true, false, true, false, "version 1", {}},
  };
  const QString folder = QStringLiteral("2024-06-19 10.00.00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(dataFile);
    if (c.DataFileBefore)
      sxTest::WriteFile(dataFile, "version 1");
    restored.clear();
    failed.clear();
    stages.clear();
    QString asked;
    QByteArray loadedFrom;
    EXPECT_EQ(service.RestoreConfirmed(
                folder, QStringLiteral("iCurrentUserData.idt"), dataFolder,
                [&](const QString& ABackupFile) {
                  asked = ABackupFile;
                  return c.Reads ? QString() : QStringLiteral("не читается");
                },
                [&] {
                  loadedFrom = sxTest::ReadFile(dataFile);
                  return c.Loaded;
                }),
              c.Result);
    EXPECT_EQ(QFileInfo(asked).canonicalFilePath(),
              QFileInfo(path(root, folder + QStringLiteral("/iCurrentUserData.idt"))).canonicalFilePath());
    if (c.Reads) {
      EXPECT_EQ(loadedFrom, "backup bytes") << "the backup was in place when its load was judged";
    }
    EXPECT_EQ(QFileInfo::exists(dataFile), !c.DataFile.isEmpty());
    if (!c.DataFile.isEmpty()) {
      EXPECT_EQ(sxTest::ReadFile(dataFile), c.DataFile);
    }
    EXPECT_EQ(dataFolderEntries(), c.DataFile.isEmpty() ? QStringList() : QStringList({"iCurrentUserData.idt"}));
    EXPECT_EQ(stages, c.Stages);
    EXPECT_EQ(restored.size(), c.Result ? 1 : 0);
    EXPECT_EQ(failed, c.Result ? QStringList() : QStringList({folder}));
  }
}

// A data file that cannot be put back after a backup that did not load is never lost: its copy
// stays beside it, and the failure reaches the caller.
TEST_F(BackupRestoreTest, ADataFileThatCannotBePutBackKeepsItsCopy)
{
  bool judged = false;
  TsxSafeFileSaver::SetFaultFunc(
    [&judged](TsxSafeSaveStep AStep) { return judged && AStep == TsxSafeSaveStep::sssRename ? EIO : 0; });
  EXPECT_THROW(service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                                        dataFolder, nullptr,
                                        [&judged] {
                                          judged = true;
                                          return false;
                                        }),
               EsxException);
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
  EXPECT_EQ(dataFolderEntries(),
            QStringList({"iCurrentUserData.idt", "iCurrentUserData.~tlrakeep", "iCurrentUserData.~tlraproof"}));
  EXPECT_EQ(sxTest::ReadFile(path(dataFolder, QStringLiteral("iCurrentUserData.~tlrakeep"))), "version 1");
  EXPECT_TRUE(restored.isEmpty());
  EXPECT_TRUE(failed.isEmpty());
}

// Once the success is told, nothing of the restore can bring the old data back: a start right
// then (the program killed while the box shows) keeps the restored file and says nothing.
TEST_F(BackupRestoreTest, TheKeptDataFileIsGoneBeforeTheSuccessIsTold)
{
  bool putBack = true;
  QStringList leftAtTheBox;
  service.SetOnBackupRestored([&](QObject*, const QString&) {
    leftAtTheBox = dataFolderEntries();
    // the next start, as if the program ended here
    putBack = service.PutBackInterruptedRestore(dataFile);
  });
  EXPECT_TRUE(service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                                       dataFolder, nullptr, [] { return true; }));
  EXPECT_EQ(leftAtTheBox, QStringList({"iCurrentUserData.idt"}));
  EXPECT_FALSE(putBack);
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
}

// A restore that fails once its copy is in place (the folder could not be flushed after the
// rename) is undone at once: the program takes up the data that were there, as the failure
// says, and nothing stays beside the data file for a later start to put back, over what the
// user saves meanwhile or not.
// Also where there was no data file: the restored copy goes again, and the program takes up
// what it took up before.
TEST_F(BackupRestoreTest, ARestoreThatFailsWithItsCopyInPlaceIsUndoneAtOnce)
{
  struct Case
  {
    const char* Name;
    bool DataFileBefore;
    int Flush;   // the save whose folder flush fails: the restore's copy
    int Flushes; // the folder flushes of the saves in all
  };
  const Case cases[] = {
    // the copy comes after the kept file and its proof; the put-back is a save too
    {"a data file before", true, 3, 4},
    // no kept file, no proof; the put-back removes the copy
    {"no data file before", false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(dataFile);
    if (c.DataFileBefore)
      sxTest::WriteFile(dataFile, "version 1");
    stages.clear();
    int folderFlushes = 0;
    TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
      return AStep == TsxSafeSaveStep::sssFlushFolder && ++folderFlushes == c.Flush ? EIO : 0;
    });
    bool judged = false;
    QString message;
    try {
      service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                               dataFolder, nullptr, [&judged] {
                                 judged = true;
                                 return true;
                               });
      ADD_FAILURE() << "no exception";
    } catch (const EsxException& E) {
      message = E.Message();
    }
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    EXPECT_EQ(folderFlushes, c.Flushes);
    EXPECT_FALSE(judged);
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << message.toStdString();
    EXPECT_EQ(QFileInfo::exists(dataFile), c.DataFileBefore);
    if (c.DataFileBefore) {
      EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
    }
    EXPECT_EQ(dataFolderEntries(), c.DataFileBefore ? QStringList({"iCurrentUserData.idt"}) : QStringList());
    // the copy was taken back within the restore's one stage
    EXPECT_EQ(stages, QStringList({"start", "end"}));
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_FALSE(service.PutBackInterruptedRestore(dataFile));
    EXPECT_EQ(QFileInfo::exists(dataFile), c.DataFileBefore);
  }
}

// What a restore leaves beside the data file is acted on only when it proves what it claims:
// the kept file goes back only while the data file is still the restored copy its proof names;
// kept data that prove nothing go to the backups, never over the data file, and nothing of the
// sort stays beside it.
TEST_F(BackupRestoreTest, AStartPutsBackOnlyOverTheCopyTheKeptFileWasMadeFor)
{
  const QString kept = path(dataFolder, QStringLiteral("iCurrentUserData.~tlrakeep"));
  const QString proof = path(dataFolder, QStringLiteral("iCurrentUserData.~tlraproof"));
  // A restore cut short right after the backup replaced the data file: its leftovers.
  const auto cutShort = [&] {
    service.SetOnBackupRestored([&](QObject*, const QString&) {});
    QByteArray keptBytes;
    QByteArray proofBytes;
    service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                             nullptr, [&] {
                               keptBytes = sxTest::ReadFile(kept);
                               proofBytes = sxTest::ReadFile(proof);
                               return true;
                             });
    sxTest::WriteFile(kept, keptBytes);
    sxTest::WriteFile(proof, proofBytes);
    sxTest::WriteFile(dataFile, "backup bytes");
  };
  struct Case
  {
    const char* Name;
    std::function<void()> Leave;
    bool PutBack;
    QByteArray DataFile;
    // the backup folders made, with what their copy holds
    QStringList Backups;
  };
  const Case cases[] = {
    {"a restore cut short: the data that were there come back", cutShort, true, "version 1", {}},
    {"the restored copy's backup is gone: what the put-back replaces is kept first",
     [&] {
       cutShort();
       QDir(path(root, QStringLiteral("2024-06-19 10.00.00"))).removeRecursively();
     },
     true, "version 1", {"Прерванное восстановление=backup bytes"}},
    {"saved since: the saved work stays, the kept data go to the backups",
     [&] {
       cutShort();
       sxTest::WriteFile(dataFile, "saved 20");
     },
     false, "saved 20", {"Оставлено восстановлением=version 1"}},
    {"a kept file without its proof, days older than the data file",
     [&] {
       sxTest::WriteFile(kept, "three days old");
       sxTest::WriteFile(dataFile, "today's");
     },
     false, "today's", {"Оставлено восстановлением=three days old"}},
    {"a kept file of the very bytes of the data file goes", [&] { sxTest::WriteFile(kept, "version 1"); }, false,
     "version 1", {}},
    {"a proof alone goes",
     [&] {
       cutShort();
       QFile::remove(kept);
     },
     false, "backup bytes", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    sxTest::WriteFile(dataFile, "version 1");
    sxTest::WriteFile(path(root, QStringLiteral("2024-06-19 10.00.00/iCurrentUserData.idt")), "backup bytes");
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (name != QStringLiteral("2024-06-19 10.00.00"))
        QDir(path(root, name)).removeRecursively();
    c.Leave();
    EXPECT_EQ(service.PutBackInterruptedRestore(dataFile), c.PutBack);
    EXPECT_EQ(sxTest::ReadFile(dataFile), c.DataFile);
    EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
    QStringList backups;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (name != QStringLiteral("2024-06-19 10.00.00"))
        backups << name.mid(22) + QLatin1Char('=') +
                     QString::fromUtf8(sxTest::ReadFile(path(root, name + QStringLiteral("/iCurrentUserData.idt"))));
    EXPECT_EQ(backups, c.Backups);
  }
}

// Something that is no file at a name the restore writes beside the data file (a folder left by
// another program or by hand, a link) would refuse every restore: the start clears it (what
// holds nothing goes, a folder with contents is set aside beside), and the next restore goes
// through. Where it cannot be cleared, the refusal names the place.
TEST_F(BackupRestoreTest, WhatIsNoFileAtARestoreNameIsClearedByTheStart)
{
  const QString aside = QStringLiteral(" (убрано %1)").arg(sxClock::Now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
  struct Kind
  {
    const char* Name;
    std::function<void(const QString& AAt)> Make;
    bool SetAside; // kept beside under another name, its contents with it
  };
  const Kind kinds[] = {
    {"an empty folder", [](const QString& AAt) { ASSERT_TRUE(QDir().mkpath(AAt)); }, false},
    {"a folder with a file", [](const QString& AAt) { sxTest::WriteFile(AAt + QStringLiteral("/notes.txt"), "mine"); },
     true},
    {"a link to a folder",
     [this](const QString& AAt) {
       ASSERT_TRUE(QDir().mkpath(sxTest::HomeFolder() + QStringLiteral("/elsewhere")));
       ASSERT_TRUE(QFile::link(sxTest::HomeFolder() + QStringLiteral("/elsewhere"), AAt));
     },
     false},
    {"a link to nothing", [](const QString& AAt) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), AAt)); },
     false},
  };
  for (const char* name : {"iCurrentUserData.~tlrakeep", "iCurrentUserData.~tlraproof", "iCurrentUserData.~tlratemp"})
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(name) + ", " + kind.Name);
      const QString at = path(dataFolder, QString::fromLatin1(name));
      sxTest::WriteFile(dataFile, "version 1");
      kind.Make(at);
      EXPECT_FALSE(service.PutBackInterruptedRestore(dataFile));
      EXPECT_FALSE(QFileInfo(at).exists() || QFileInfo(at).isSymLink());
      if (kind.SetAside) {
        EXPECT_EQ(sxTest::ReadFile(at + aside + QStringLiteral("/notes.txt")), "mine");
        QDir(at + aside).removeRecursively();
      }
      failed.clear();
      EXPECT_TRUE(service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                                           dataFolder, nullptr, [] { return true; }));
      EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
      EXPECT_EQ(failed, QStringList());
    }

  // The folder there cannot be set aside (its new name is taken): the start and the restore
  // name the place, and the data file stays.
  const QString proof = path(dataFolder, QStringLiteral("iCurrentUserData.~tlraproof"));
  sxTest::WriteFile(dataFile, "version 1");
  sxTest::WriteFile(proof + QStringLiteral("/notes.txt"), "mine");
  sxTest::WriteFile(proof + aside, "taken");
  const QString told = QStringLiteral("на месте служебного файла восстановления «%1» находится не файл, а папка, и "
                                      "убрать это не удалось (файл или папка с таким именем уже существуют): уберите "
                                      "это вручную")
                         .arg(proof);
  try {
    service.PutBackInterruptedRestore(dataFile);
    ADD_FAILURE() << "the start did not tell";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Восстановление резервных копий невозможно: %1.").arg(told));
  }
  try {
    service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                             nullptr, [] { return true; });
    ADD_FAILURE() << "the restore was not refused";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(),
              QStringLiteral("Резервная копия «2024-06-19 10.00.00» не восстановлена: %1.\r\n\r\nДанные остались "
                             "прежними.")
                .arg(told));
  }
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_EQ(sxTest::ReadFile(proof + QStringLiteral("/notes.txt")), "mine");
}

// A start whose put-back fails runs on the restored copy; once the user saved over it, no later
// start puts the old data back over the saved work (they stay in the backups).
TEST_F(BackupRestoreTest, AFailedPutBackNeverOverwritesWorkSavedLater)
{
  const QString kept = path(dataFolder, QStringLiteral("iCurrentUserData.~tlrakeep"));
  const QString proof = path(dataFolder, QStringLiteral("iCurrentUserData.~tlraproof"));
  QByteArray keptBytes;
  QByteArray proofBytes;
  service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                           nullptr, [&] {
                             keptBytes = sxTest::ReadFile(kept);
                             proofBytes = sxTest::ReadFile(proof);
                             return true;
                           });
  sxTest::WriteFile(kept, keptBytes);
  sxTest::WriteFile(proof, proofBytes);

  // the first start: the disk is full
  TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
  EXPECT_THROW(service.PutBackInterruptedRestore(dataFile), EsxException);
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
  // the user works on and saves
  sxTest::WriteFile(dataFile, "saved 20");
  // the next start, with room
  EXPECT_FALSE(service.PutBackInterruptedRestore(dataFile));
  EXPECT_EQ(sxTest::ReadFile(dataFile), "saved 20");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
  QStringList kepts;
  for (const QString& name : QDir(root).entryList({QStringLiteral("* - Оставлено восстановлением")}, QDir::Dirs))
    kepts << QString::fromUtf8(sxTest::ReadFile(path(root, name + QStringLiteral("/iCurrentUserData.idt"))));
  EXPECT_EQ(kepts, QStringList({"version 1"}));
}

// A kept file that proves nothing and whose copy into the backups cannot be written (a full
// disk, a read-only one) is not put back and stays where it is, and the start says just that;
// no restore of the run writes over it, while the fault lasts or after; once there is room it
// is kept in the backups before anything else is written beside the data file.
TEST_F(BackupRestoreTest, ALeftoverThatCannotBeKeptInTheBackupsStaysAndIsToldSo)
{
  const QString kept = path(dataFolder, QStringLiteral("iCurrentUserData.~tlrakeep"));
  const QString restoredFolder = QStringLiteral("2024-06-19 10.00.00");
  const auto leftovers = [&] {
    QStringList found;
    for (const QString& name : QDir(root).entryList({QStringLiteral("* - Оставлено восстановлением")}, QDir::Dirs))
      found << QString::fromUtf8(sxTest::ReadFile(path(root, name + QStringLiteral("/iCurrentUserData.idt"))));
    return found;
  };
  const auto restoreNow = [&] {
    QString message;
    try {
      service.RestoreConfirmed(restoredFolder, QStringLiteral("iCurrentUserData.idt"), dataFolder, nullptr,
                               [] { return true; });
    } catch (const EsxException& E) {
      message = E.Message();
    }
    return message;
  };
  for (const int code : {ENOSPC, EROFS}) {
    SCOPED_TRACE(code == ENOSPC ? "ENOSPC" : "EROFS");
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (name != restoredFolder)
        QDir(path(root, name)).removeRecursively();
    sxTest::WriteFile(dataFile, "today's");
    sxTest::WriteFile(kept, "three days old");
    TsxSafeFileSaver::SetFaultFunc([code](TsxSafeSaveStep AStep) {
      return (code == EROFS ? AStep == TsxSafeSaveStep::sssCreateTemp : AStep == TsxSafeSaveStep::sssWrite) ? code : 0;
    });
    // the start
    QString message;
    try {
      EXPECT_FALSE(service.PutBackInterruptedRestore(dataFile));
      ADD_FAILURE() << "nothing told";
    } catch (const EsxException& E) {
      message = E.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("Файл данных не изменён"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("оставлена, где была:\r\n") + kept)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("не удалось вернуть"))) << message.toStdString();
    EXPECT_EQ(sxTest::ReadFile(dataFile), "today's");
    EXPECT_EQ(sxTest::ReadFile(kept), "three days old");
    // a restore while the fault lasts
    message = restoreNow();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << message.toStdString();
    EXPECT_EQ(sxTest::ReadFile(dataFile), "today's");
    EXPECT_EQ(sxTest::ReadFile(kept), "three days old");
    EXPECT_EQ(leftovers(), QStringList());
    // a restore once there is room
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    EXPECT_EQ(restoreNow(), QString());
    EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
    EXPECT_EQ(leftovers(), QStringList({"three days old"}));
    EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
  }
}

// A restore refused for want of room says so in the user's words, and that the data stayed as
// they were; the data folder holds what it held.
TEST_F(BackupRestoreTest, ARestoreWithoutRoomForTheKeptFileSaysTheDataStayed)
{
  TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
  QString message;
  try {
    service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                             nullptr, [] { return true; });
  } catch (const EsxException& E) {
    message = E.Message();
  }
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_TRUE(message.contains(QStringLiteral("Данные остались прежними."))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("2024-06-19 10.00.00"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("~tlra"))) << message.toStdString();
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
  EXPECT_TRUE(restored.isEmpty());
}

// The thinning at the start

// A copy of a data file that the program loads (an expense of May 2023).
void writeLoadingCopy(const QString& APath)
{
  sxTest::WriteFile(APath, QByteArray());
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("TallyraFile");
  root.append_attribute("AppVersionNumber") = "1.0.0.1";
  root.append_child("Header").append_child("FileFormat").append_attribute("FormatVersion") = 2020377;
  root.append_child("MoneyControlConfig");
  pugi::xml_node period = root.append_child("MoneyControlData")
                            .append_child("OperationsDetails")
                            .append_child("TemporalData")
                            .append_child("Period");
  period.append_attribute("Year") = 2023;
  pugi::xml_node operation = period.append_child("Category");
  operation.append_attribute("ID") = "{6F1C1A4E-2C3B-4D5E-8F60-718293A4B5C6}";
  operation = operation.append_child("Operation");
  operation.append_attribute("OperationID") = "{0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}";
  operation.append_attribute("OperationType") = 1;
  operation.append_attribute("Month") = 5;
  operation.append_attribute("Day") = 10;
  operation.append_attribute("Fact") = "1530.4";
  TsxCustomDataFileLoader::SaveTo(document, APath);
}

// With a program that tries copies, the start does not wait for a trial: the first pass
// deletes nothing it would need a verdict for, the trials run in the background one at a time
// while the program answers, and each verdict thins again: the damaged newest copy of a day
// goes, the older one that loads stays.
TEST_F(BackupServiceTest, TheStartsThinningWaitsForNoTrial)
{
  struct TsxProgramSet
  {
    TsxProgramSet() { sxCopyTrial::SetProgram(QStringLiteral(TALLYRA_PROGRAM_PATH)); }
    ~TsxProgramSet() { sxCopyTrial::SetProgram(QString()); }
  } programSet;
  sxFolders::SetUserFilesFolder(dataFolder);
  writeLoadingCopy(path(root, QStringLiteral("2024-06-14 08.00.00/iCurrentUserData.idt")));
  sxTest::WriteFile(path(root, QStringLiteral("2024-06-14 18.00.00/iCurrentUserData.idt")), "not a data file at all");
  writeLoadingCopy(path(root, QStringLiteral("2024-06-19 10.00.00/iCurrentUserData.idt")));

  const QString inUse = QFileInfo(service.InitBackup().chopped(1)).fileName();
  EXPECT_TRUE(service.JudgingCopies());
  EXPECT_EQ(rootEntries(), QStringList({"2024-06-14 08.00.00", "2024-06-14 18.00.00", "2024-06-19 10.00.00", inUse}));

  QElapsedTimer waited;
  waited.start();
  while (service.JudgingCopies() && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // the last verdict thins from the event loop
  QCoreApplication::processEvents();
  EXPECT_FALSE(service.JudgingCopies());
  EXPECT_EQ(rootEntries(), QStringList({"2024-06-14 08.00.00", "2024-06-19 10.00.00", inUse}));
  EXPECT_TRUE(QDir(dataFolder).entryList({sxCopyTrial::cHomePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden).isEmpty());
}

// The hourly backup

// A copy is tried once: its verdict is kept beside it, and no later start tries it again
// unless the copy changed; a newer program's copy says so in its header and is never tried.
TEST_F(BackupServiceTest, AVerdictIsKeptWithItsCopyAndNeverAskedTwice)
{
  // The trial: tells that the copy loads, and notes each copy it was given.
  const QString tried = path(sxTest::HomeFolder(), QStringLiteral("tried.txt"));
  const QString program = path(sxTest::HomeFolder(), QStringLiteral("trial.sh"));
  sxTest::WriteFile(program, "#!/bin/sh\nmd5sum < \"$2\" >> '" + tried.toUtf8() + "'\necho 'TRIAL loaded'\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct TsxProgramSet
  {
    explicit TsxProgramSet(const QString& AProgram) { sxCopyTrial::SetProgram(AProgram); }
    ~TsxProgramSet() { sxCopyTrial::SetProgram(QString()); }
  } programSet(program);
  sxFolders::SetUserFilesFolder(dataFolder);
  const QString morning = path(root, QStringLiteral("2024-06-14 08.00.00/iCurrentUserData.idt"));
  const QString newer = path(root, QStringLiteral("2024-06-14 18.00.00/iCurrentUserData.idt"));
  writeLoadingCopy(morning);
  writeLoadingCopy(newer);
  {
    pugi::xml_document document;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, newer));
    document.document_element().attribute("AppVersionNumber") = "99.0.0.0";
    TsxCustomDataFileLoader::SaveTo(document, newer);
  }
  writeLoadingCopy(path(root, QStringLiteral("2024-06-19 10.00.00/iCurrentUserData.idt")));

  // Each start thins as the program's start does, and waits for its trials.
  const auto start = [&] {
    TsxBackupService run;
    run.SetBackupRootFolder(root);
    run.InitBackup();
    QElapsedTimer waited;
    waited.start();
    while (run.JudgingCopies() && waited.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    return QString::fromUtf8(sxTest::ReadFile(tried)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
  };
  const struct
  {
    const char* Name;
    std::function<void()> Before;
    int Trials; // all trials so far
  } starts[] = {
    {"the first start tries the morning copy only", [] {}, 1},
    {"the next start tries nothing", [] {}, 1},
    {"a copy changed since is tried again",
     [&] {
       QByteArray bytes = sxTest::ReadFile(morning);
       sxTest::WriteFile(morning, bytes);
       QFile file(morning);
       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
       file.setFileTime(QDateTime(QDate(2024, 6, 14), QTime(9, 0)), QFileDevice::FileModificationTime);
     },
     2},
    {"and then no more", [] {}, 2},
  };
  for (const auto& c : starts) {
    SCOPED_TRACE(c.Name);
    c.Before();
    EXPECT_EQ(start(), c.Trials);
  }
  // The newer program's copy stays beside the morning's, never tried.
  EXPECT_TRUE(QFileInfo::exists(newer));
  EXPECT_TRUE(QFileInfo::exists(morning));
}


// A start whose trial tells a copy loads when it holds "good", and notes each copy it tries.
class BackupVerdictTest : public BackupServiceTest
{
protected:
  void SetUp() override
  {
    BackupServiceTest::SetUp();
    tried = path(sxTest::HomeFolder(), QStringLiteral("tried.txt"));
    const QString program = path(sxTest::HomeFolder(), QStringLiteral("trial.sh"));
    sxTest::WriteFile(program, "#!/bin/sh\ncat \"$2\" >> '" + tried.toUtf8() + "'\necho >> '" + tried.toUtf8() +
                                 "'\nif grep -q good \"$2\"; then echo 'TRIAL loaded'; else echo 'TRIAL not loaded'; fi\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    sxCopyTrial::SetProgram(program);
    sxFolders::SetUserFilesFolder(dataFolder);
    morning = path(root, QStringLiteral("2024-06-13 09.00.00/iCurrentUserData.idt"));
    evening = path(root, QStringLiteral("2024-06-13 20.00.00/iCurrentUserData.idt"));
    // a backup of yesterday, so that the days before are thinned
    sxTest::WriteFile(path(root, QStringLiteral("2024-06-19 10.00.00/iCurrentUserData.idt")), "good C");
  }
  void TearDown() override { sxCopyTrial::SetProgram(QString()); }

  // Thins as the program's start does, waits for its trials, and answers the copies tried.
  QStringList start()
  {
    QFile::remove(tried);
    TsxBackupService run;
    run.SetBackupRootFolder(root);
    run.InitBackup();
    QElapsedTimer waited;
    waited.start();
    while (run.JudgingCopies() && waited.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    return QString::fromUtf8(sxTest::ReadFile(tried)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString tried;
  QString morning;
  QString evening;
};

// A copy deleted by hand leaves its verdict behind: that verdict goes, and with it the folder,
// which holds no backup any more; it never stands for a backup of its day in the thinning.
TEST_F(BackupVerdictTest, AVerdictWhoseCopyIsGoneGoesWithItsFolder)
{
  sxTest::WriteFile(morning, "good A");
  sxTest::WriteFile(evening, "good B");
  EXPECT_EQ(start(), QStringList({"good B"}));
  ASSERT_TRUE(QFileInfo::exists(evening + QStringLiteral(".~tlraverdict")));

  QFile::remove(evening);
  sxTest::WriteFile(morning, "damaged A");
  const QStringList trials = start();
  EXPECT_EQ(rootEntries().join(QLatin1Char('|')).toStdString(),
            "2024-06-13 09.00.00|2024-06-19 10.00.00|2024-06-20 12.00.00")
    << trials.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(sxTest::ReadFile(morning), "damaged A");
}

// A verdict depends on the program that gave it (another version loads other files): one
// that does not name this version is asked again, and a copy that loads is never deleted for
// what an earlier program said of it.
TEST_F(BackupVerdictTest, AVerdictOfAnotherProgramIsAskedAgain)
{
  const struct
  {
    const char* Name;
    QByteArray Program; // the lines between the verdict and the copy's stamp
  } cases[] = {
    {"a verdict that names no program", ""},
    {"a verdict of another version", "0.9.0.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(path(root, QStringLiteral("2024-06-13 09.00.00"))).removeRecursively();
    QDir(path(root, QStringLiteral("2024-06-13 20.00.00"))).removeRecursively();
    sxTest::WriteFile(morning, "good A");
    sxTest::WriteFile(evening, "good B");
    const QFileInfo copy(evening);
    sxTest::WriteFile(evening + QStringLiteral(".~tlraverdict"),
                      "does not load\n" + c.Program + QByteArray::number(copy.lastModified().toMSecsSinceEpoch()) +
                        '\n' + QByteArray::number(copy.size()) + ' ' +
                        QCryptographicHash::hash("good B", QCryptographicHash::Sha256).toHex() + '\n');
    EXPECT_EQ(start(), QStringList({"good B"}));
    EXPECT_EQ(sxTest::ReadFile(evening), "good B");
    EXPECT_FALSE(QFileInfo::exists(morning));
  }
}

// What stands at a verdict's name and is no file of its own (a link, a folder) is never
// written through: the start's verdict takes its place, and the file a link pointed at keeps
// its bytes.
TEST_F(BackupVerdictTest, AVerdictIsNeverWrittenThroughALink)
{
  sxTest::WriteFile(morning, "good A");
  sxTest::WriteFile(evening, "good B");
  const QString verdict = evening + QStringLiteral(".~tlraverdict");
  ASSERT_TRUE(QFile::link(dataFile, verdict));
  EXPECT_EQ(start(), QStringList({"good B"}));
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_FALSE(QFileInfo(verdict).isSymLink());
  // and the verdict kept is the start's own: the next start tries nothing
  EXPECT_EQ(start(), QStringList());
}

TEST_F(BackupServiceTest, TheHourlyTickBacksUpEveryFileIntoANewFolder)
{
  EXPECT_EQ(service.BackupTimer().interval(), 3600000);
  EXPECT_TRUE(service.BackupTimer().isActive());

  service.BackupFile(dataFile);
  sxClock::Advance(3600000);
  service.BackupTimer().setInterval(1);
  QElapsedTimer waited;
  waited.start();
  const QString expected = root + QStringLiteral("2024-06-20 13.00.00/");
  while (service.GetBackupFolder() != expected && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  service.BackupTimer().stop();
  EXPECT_TRUE(sxFileSystemRoutines::FileExists(path(expected, QStringLiteral("iCurrentUserData.idt"))));
}

} // namespace

// A restore killed at any instant

namespace {

const char* const cRestoreLoopVariable = "TALLYRA_RESTORE_LOOP_ROOT";
constexpr int cRestoredSize = 4 << 20;

// A backup's bytes: the generation repeated, so that a mix or a cut shows.
QByteArray RestoredBytes(char AGeneration)
{
  return QByteArray(cRestoredSize, AGeneration);
}

} // namespace

// Runs only as the child of the next test: restores the two backups in turn until killed.
TEST(BackupRestoreKill, ChildRestoresUntilKilled)
{
  const QString root = qEnvironmentVariable(cRestoreLoopVariable);
  if (root.isEmpty())
    GTEST_SKIP() << "the restoring child of KilledWhileRestoring";
  TsxCustomBackupService service;
  service.SetBackupRootFolder(root + QStringLiteral("Backup/"));
  for (int round = 0;; ++round) {
    service.Restore(round % 2 == 0 ? QStringLiteral("2024-06-19 10.00.00") : QStringLiteral("2024-06-19 11.00.00"),
                    QStringLiteral("iCurrentUserData.idt"), root + QStringLiteral("Data/"));
    // The parent times its kill from the first finished restore, however slow the start was.
    if (round == 0) {
      std::fputs("restoring\n", stdout);
      std::fflush(stdout);
    }
  }
}

// A hundred kills in four parts of 25, each part a test of its own, so that ctest runs them
// side by side: one part takes a quarter of the time a slow machine needs for the hundred.
class BackupRestoreKillPart : public testing::TestWithParam<int>
{};

TEST_P(BackupRestoreKillPart, KilledWhileRestoringTheDataFileIsAlwaysTheOldOrTheRestoredOne)
{
  const int part = GetParam();
  const QString root = sxTest::HomeFolder() + QStringLiteral("/");
  const QString dataFile = root + QStringLiteral("Data/iCurrentUserData.idt");
  const QString temp = TsxSafeFileSaver::TempFileName(dataFile);
  sxTest::WriteFile(root + QStringLiteral("Backup/2024-06-19 10.00.00/iCurrentUserData.idt"), RestoredBytes('A'));
  sxTest::WriteFile(root + QStringLiteral("Backup/2024-06-19 11.00.00/iCurrentUserData.idt"), RestoredBytes('B'));
  sxTest::WriteFile(dataFile, RestoredBytes('O'));
  std::mt19937 random(20240619 + static_cast<unsigned>(part));
  int killedMidRestore = 0;
  for (int round = 25 * part; round < 25 * (part + 1); ++round) {
    // Every other kill waits for the restore's temporary file, so some kills surely land
    // while the backup is being put in place.
    ASSERT_TRUE(sxTest::KillChildMidStep(QStringLiteral("BackupRestoreKill.ChildRestoresUntilKilled"),
                                         cRestoreLoopVariable, root, "restoring\n", temp, round, random, 60));

    if (QFile::exists(temp))
      ++killedMidRestore;
    const QByteArray bytes = sxTest::ReadFile(dataFile);
    ASSERT_TRUE(bytes == RestoredBytes('A') || bytes == RestoredBytes('B') || bytes == RestoredBytes('O'))
      << "round " << round << ": the data file is missing or cut (" << bytes.size() << " bytes)";
  }
  EXPECT_GT(killedMidRestore, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, BackupRestoreKillPart, testing::Range(0, 4));

// A backup copy killed at any instant (a start that ended while it backed up the data file)

namespace {

const char* const cBackupLoopVariable = "TALLYRA_BACKUP_LOOP_ROOT";

// The hidden, half-made copies under the backup root.
QStringList LeftoverCopies(const QString& ARoot)
{
  QStringList found;
  for (const QString& folder : QDir(ARoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& name : QDir(ARoot + folder).entryList(QDir::Files | QDir::Hidden))
      if (name.size() == 28 && name.startsWith(QStringLiteral(".iCurrentUserData.idt.")))
        found.append(folder + QLatin1Char('/') + name);
  return found;
}

} // namespace

// Runs only as the child of the next test: copies the data file into its backup until killed.
TEST(BackupCopyKill, ChildBacksUpUntilKilled)
{
  const QString root = qEnvironmentVariable(cBackupLoopVariable);
  if (root.isEmpty())
    GTEST_SKIP() << "the copying child of TheNextStartRemovesHalfMadeCopies";
  TsxCustomBackupService service;
  service.SetBackupRootFolder(root + QStringLiteral("Backup/"));
  for (int round = 0;; ++round) {
    service.BackupOneFile(root + QStringLiteral("Data/iCurrentUserData.idt"), true);
    if (round == 0) {
      std::fputs("copying\n", stdout);
      std::fflush(stdout);
    }
  }
}

TEST(BackupCopyKill, TheNextStartRemovesHalfMadeCopiesAndLeavesEveryOtherFile)
{
  const QString root = sxTest::HomeFolder() + QStringLiteral("/");
  const QString backups = root + QStringLiteral("Backup/");
  sxTest::WriteFile(root + QStringLiteral("Data/iCurrentUserData.idt"), RestoredBytes('D'));
  // Files of the user's own in a backup folder, some hidden, some of a similar name.
  const QString userFolder = backups + QStringLiteral("2024-06-19 10.00.00/");
  const QStringList userFiles{QStringLiteral("notes.txt"), QStringLiteral(".hidden"),
                              QStringLiteral("iCurrentUserData.idt.Ab12Cd"), QStringLiteral(".photo.jpg.Ab12Cd"),
                              QStringLiteral(".iCurrentUserData.idt.old")};
  for (const QString& name : userFiles)
    sxTest::WriteFile(userFolder + name, "the user's");

  std::mt19937 random(20240621);
  for (int round = 0; round < 40 && LeftoverCopies(backups).size() < 3; ++round)
    // odd rounds: killed after a random delay (the copy's temporary name is not known ahead)
    ASSERT_TRUE(sxTest::KillChildMidStep(QStringLiteral("BackupCopyKill.ChildBacksUpUntilKilled"), cBackupLoopVariable,
                                         root, "copying\n", QString(), 2 * round + 1, random, 60));
  ASSERT_FALSE(LeftoverCopies(backups).isEmpty()) << "no kill landed inside a copy";

  // The next start's backup thins the folder: the half-made copies go, nothing else.
  TsxCustomBackupService next;
  next.SetBackupRootFolder(backups);
  next.InitBackup();
  EXPECT_EQ(LeftoverCopies(backups), QStringList());
  for (const QString& name : userFiles)
    EXPECT_EQ(sxTest::ReadFile(userFolder + name), "the user's") << name.toStdString();
  const QString whole = backups + QStringLiteral("2024-06-20 13.00.00/iCurrentUserData.idt");
  if (QFile::exists(whole)) {
    EXPECT_EQ(sxTest::ReadFile(whole), RestoredBytes('D'));
  }
}

// The whole copy is on disk, the program has let the data file go, and the rename over it fails
// (an I/O error, no room for the entry): the data file is the old one and the refusal says so
// in the user's words; a restore once the fault is gone goes through and leaves nothing beside.
TEST_F(BackupRestoreTest, ARestoreWhoseCopyCannotTakeTheDataFilesPlaceSaysTheDataStayed)
{
  for (const bool dataFileBefore : {true, false})
    for (const int code : {EIO, ENOSPC}) {
      SCOPED_TRACE(std::string(dataFileBefore ? "a data file before, " : "no data file before, ") +
                   (code == EIO ? "EIO" : "ENOSPC"));
      QFile::remove(dataFile);
      if (dataFileBefore)
        sxTest::WriteFile(dataFile, "version 1");
      stages.clear();
      // the copy's rename comes after those of the kept file and its proof
      const int copy = dataFileBefore ? 3 : 1;
      int renames = 0;
      TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
        return AStep == TsxSafeSaveStep::sssRename && ++renames == copy ? code : 0;
      });
      QString message;
      try {
        service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                                 dataFolder, nullptr, [] { return true; });
        ADD_FAILURE() << "no exception";
      } catch (const EsxException& E) {
        message = E.Message();
      }
      TsxSafeFileSaver::SetFaultFunc(nullptr);
      EXPECT_TRUE(message.startsWith(QStringLiteral("Резервная копия «2024-06-19 10.00.00» не восстановлена")))
        << message.toStdString();
      EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << message.toStdString();
      EXPECT_FALSE(message.contains(QStringLiteral("~tlra"))) << message.toStdString();
      EXPECT_EQ(dataFolderEntries(), dataFileBefore ? QStringList({"iCurrentUserData.idt"}) : QStringList());
      if (dataFileBefore) {
        EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
      }
      EXPECT_TRUE(restored.isEmpty());
      EXPECT_FALSE(service.PutBackInterruptedRestore(dataFile));

      EXPECT_TRUE(service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"),
                                           dataFolder, nullptr, [] { return true; }));
      EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
      EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
      restored.clear();
    }
}

// A restore's stage whose start raises part way (the program could not let the data file go)
// still ends, so that whatever the start began is ended; the data file stays as it was.
TEST_F(BackupRestoreTest, ARestoreStageWhoseStartFailsIsEnded)
{
  service.SetOnRestore([this](QObject*, bool AStarting, bool) {
    stages.append(AStarting ? "start" : "end");
    if (AStarting)
      throw EsxException(QStringLiteral("Не удалось записать кэш файла данных"));
  });
  QString message;
  try {
    service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                             nullptr, [] { return true; });
    ADD_FAILURE() << "no exception";
  } catch (const EsxException& E) {
    message = E.Message();
  }
  EXPECT_EQ(stages, QStringList({"start", "end"}));
  EXPECT_TRUE(message.contains(QStringLiteral("не удалось поставить на место файла данных (Не удалось записать кэш")))
    << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << message.toStdString();
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
  EXPECT_TRUE(restored.isEmpty());
}

// A copy in place whose folder could not be flushed, and whose undo fails too (no room to write
// the kept file back): the restored copy stays, and the user is told so, never that the data
// stayed; the old data stay beside it, and the next start puts them back over the copy.
TEST_F(BackupRestoreTest, ARestoreWhoseUndoFailsSaysTheRestoredDataAreShown)
{
  int flushes = 0;
  int saves = 0;
  // the kept file, its proof, the copy (whose folder flush fails), the put-back (no room)
  TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
    if (AStep == TsxSafeSaveStep::sssCreateTemp)
      ++saves;
    if (AStep == TsxSafeSaveStep::sssFlushFolder && ++flushes == 3)
      return EIO;
    return AStep == TsxSafeSaveStep::sssWrite && saves == 4 ? ENOSPC : 0;
  });
  QString message;
  try {
    service.RestoreConfirmed(QStringLiteral("2024-06-19 10.00.00"), QStringLiteral("iCurrentUserData.idt"), dataFolder,
                             nullptr, [] { return true; });
    ADD_FAILURE() << "no exception";
  } catch (const EsxException& E) {
    message = E.Message();
  }
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_EQ(saves, 4);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Резервная копия «2024-06-19 10.00.00» восстановлена не полностью")))
    << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("Программа показывает восстановленные данные."))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("остались прежними"))) << message.toStdString();
  EXPECT_EQ(stages, QStringList({"start", "end"}));
  EXPECT_TRUE(restored.isEmpty());
  EXPECT_EQ(sxTest::ReadFile(dataFile), "backup bytes");
  EXPECT_TRUE(service.PutBackInterruptedRestore(dataFile));
  EXPECT_EQ(sxTest::ReadFile(dataFile), "version 1");
  EXPECT_EQ(dataFolderEntries(), QStringList({"iCurrentUserData.idt"}));
}
