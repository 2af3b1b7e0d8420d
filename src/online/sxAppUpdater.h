#pragma once
// The program's self-update: TsxAppUpdater checks the update server for a newer build of
// the program, and its worker, TsxAppUpdateThread, downloads it into the backup folder,
// verifies its MD5 and swaps it in for the running executable, keeping the old one as a
// ".bak" file in the backup folder and putting the old one back when the swap fails.
//
// Files: on the server "/download/latest/Tallyra.exe" with ".version.txt" and ".md5.txt"
// beside it (taken over https:// only); the download goes to the backup folder as
// "Tallyra.exe.update"; the running executable is moved aside to its name + ".bak" and the
// new one arrives as "Tallyra.exe" in the executable's folder with the old one's mode bits.

#include "online/sxCustomUpdater.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// The application settings the self-update uses; the application manager provides them.
class IsxAppUpdateSettings
{
public:
  virtual ~IsxAppUpdateSettings() = default;

  // Days between two checks.
  virtual int AppUpdateDays() const = 0;
  // When the program was last updated ("LatestUpdateDate"); invalid when never.
  virtual QDateTime LatestUpdateDate() const = 0;
  virtual void SetLatestUpdateDate(const QDateTime& ADate) = 0;
  // The old executable, to be deleted after the restart.
  virtual void SetFileToRemove(const QString& AFileName) = 0;
};

class TsxAppUpdateThread : public TsxCustomUpdateThread
{
public:
  using TsxFileNameEvent = std::function<void(const QString& AFileName)>;

  // The name under which the new executable arrives, and its name on the server.
  static constexpr const char* cExecutableName = "Tallyra.exe";

  const char* className() const override { return "TsxAppUpdateThread"; }
  // Puts the old executable back when the worker goes while it is moved aside.
  ~TsxAppUpdateThread() override;

  QString AppFileName() const;
  void SetAppFileName(const QString& AFileName);
  // The folder the download and the old executable go to (ends in "/").
  QString BackupFolder() const;
  void SetBackupFolder(const QString& AFolder);

  // Raised on the main thread after a swap with the old executable's file name.
  void SetOnTmpFileToRemoveRegistered(TsxFileNameEvent AHandler);

protected:
  // False when the published version does not read as a version; else true unless the
  // running version reads and is not older.
  bool IsUpdateNeeded(QByteArray& ALatestVersion) override;
  QByteArray GetLatestVersion() override;
  // Downloads, verifies and swaps; false when there was nothing to swap with.
  bool DoUpdate(const QByteArray& ALatestVersion) override;

private:
  QString ExecutableAddress() const;
  // The verified download's file name, or empty when nothing was downloaded.
  QString DownloadUpdate();
  // Moves the old executable back after a failed swap.
  void RollBack();

  mutable std::mutex FNamesLock;
  QString FAppFileName;
  QString FBackupFolder;
  QString BakFileName;
  // true while the running executable is moved aside and the new one is not yet in place
  std::atomic<bool> FSwitchingFile{false};
  TsxFileNameEvent FOnTmpFileToRemoveRegistered;
};

class TsxAppUpdater : public TsxCustomUpdater
{
public:
  using TsxFileNameEvent = std::function<void(TsxAppUpdater* ASender, const QString& AFileName)>;

  explicit TsxAppUpdater(QObject* AOwner = nullptr);
  ~TsxAppUpdater() override;

  // Also takes the running executable when no file name was set.
  void init() override;
  // Drops the worker's handler of the old executable's name, then the base teardown.
  void teardown() override;

  // The full path of the running executable.
  QString AppFileName() const;
  void SetAppFileName(const QString& AFileName);

  // Not owned. When set, every session takes the days between checks and the last update
  // from it, and a successful update and the old executable's name are written back.
  void SetSettings(IsxAppUpdateSettings* ASettings) { FSettings = ASettings; }

  void SetLastUpdate(const QDateTime& ADate);

  // Raised on the main thread with the old executable that is to be deleted after the restart.
  void SetOnTmpFileToRemoveRegistered(TsxFileNameEvent AHandler);

  void StartUpdate(bool AForceUpdate) override;

protected:
  void MarkUpdated() override;
  QDateTime GetLastUpdate() const override;
  // The running program's version.
  QByteArray GetCurrentVersion() const override;
  void StartThread() override;

private:
  void HandleTmpFileToRemoveRegistered(const QString& AFileName);

  IsxAppUpdateSettings* FSettings = nullptr;
  mutable std::mutex FAppDataLock;
  QString FAppFileName;
  QDateTime FAppLastUpdate;
  TsxFileNameEvent FOnTmpFileToRemoveRegistered;
};
