#pragma once
// What the backups page needs of the backups: where they live, the restorable ones, and
// the events around a restore. The backup service answers it.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// A restore starts (AStarting true) or has ended, whatever its outcome. At the end, AReplaced
// says whether the data file is another than the one the program held as the stage began (the
// program takes it up again only then; otherwise what it shows, unsaved work included, stays).
using TsxRestoreEvent = std::function<void(QObject* ASender, bool AStarting, bool AReplaced)>;
// May a restore of the backup folder go on? AAllow comes in true.
using TsxBackupRestoreConfirmEvent = std::function<void(QObject* ASender, const QString& AFolder, bool& AAllow)>;
// Something happened to the restore of a backup folder.
using TsxBackupFolderEvent = std::function<void(QObject* ASender, const QString& AFolder)>;
// The restore of a backup folder was refused, the data file left as it was; AReason says why in
// the user's words, with what the user can do (empty when there is nothing more to say).
using TsxBackupRestoreFailedEvent =
  std::function<void(QObject* ASender, const QString& AFolder, const QString& AReason)>;

class IsxBackupsController
{
public:
  virtual ~IsxBackupsController() = default;

  virtual QString GetBackupRootFolder() const = 0;
  virtual TsxBackupRestoreFailedEvent GetOnBackupRestoreFailed() const = 0;
  virtual TsxBackupFolderEvent GetOnBackupRestored() const = 0;
  virtual TsxBackupRestoreConfirmEvent GetOnBackupRestoreConfirm() const = 0;
  // Clears the list and adds one line per backup folder of the root:
  // "dd.mm.yyyy hh:nn:ss=<folder name>".
  virtual void ListRestorableBackups(QStringList& AList) const = 0;
};
