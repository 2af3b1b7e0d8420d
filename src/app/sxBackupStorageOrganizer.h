#pragma once
// Thinning of the backup storage: after each new backup the old backup folders are thinned
// so that recent days keep everything and older periods keep one backup per day, ISO week,
// month and finally one for everything older than the current year's border.
//
// The folders are the sub-folders of the backup root whose names are backup names
// ("2024-03-04 09.00.00", optionally followed by " - " and a comment, or a day, month or
// year); any other folder is the user's and no pass touches it. A folder whose comment was
// written by the user is protected, and so is one holding a damaged file set aside: no pass
// deletes it. An empty folder the program made is removed whatever its comment, unless it is
// the folder now in use. Of the backups of one day, week, month or of the years before, a copy
// that loads is kept before a newer one that does not; the copies are tried newest first, and
// only as far as the first that loads: the rest of the period goes untried (unless its header
// names a newer program). A period within a longer one that still waits for a verdict asks
// none of its own, and a folder with the user's comment, which stays anyway, is never tried. Whether a copy loads is the one verdict the restore
// asks too (sxCopyTrial): a copy written by a newer program is never deleted, and a period
// where a verdict is missing keeps all its backups until it comes.

#include "app/sxCopyTrial.h"
#include "core/sxCommonTypes.h"

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class IsxBackupService;
class TsxBackupFolderNamer;

// One backup folder as the thinning sees it.
struct TsxBackupOrganizeInfo
{
  TDateTime Date = 0; // the moment the folder's name stands for
  QString Folder;     // the folder's name
  QString Comment;    // the name's text after the date and " - ", trimmed
};

class TsxBackupStorageOrganizer
{
public:
  // AVerdict judges the copies the thinning chooses between; without one, every copy counts as
  // one that loads (the newest of a period is kept, and no copy is read).
  explicit TsxBackupStorageOrganizer(TsxCopyVerdictFunc AVerdict = {});

  // Thins the service's backup root as of today (the clock).
  void OrganizeTemporalStorage(IsxBackupService& ABackupService);
  // The same for any root folder and day; the folder named AFolderInUse (the one the service
  // has just made for its next copies) is never taken for an abandoned empty one.
  void OrganizeTemporalStorage(const QString& ARootFolder, const TsxBackupFolderNamer& ANamer, const QDate& AToday,
                               const QString& AFolderInUse = QString());

  // A folder with a comment of the user's: never deleted by the thinning.
  static bool IsProtectedFolder(const QString& AFolderName, const TsxBackupFolderNamer& ANamer);
  // A half-made copy of a data file or of the log, left in a backup folder by a program that
  // ended during the copy.
  static bool IsLeftoverCopy(const QString& AFileName);
  // A damaged or newer-version file set aside under its marked name
  // ("iCurrentUserData.Corrupt.20240131.idt").
  static bool IsSetAsideCopy(const QString& AFileName);
  // A name the backup service gives its folders: "YYYY-MM-DD HH.NN.SS", optionally followed by
  // " - " and a comment.
  static bool IsOwnFolderName(const QString& AFolderName, const TsxBackupFolderNamer& ANamer);
  // Where the verdict on a backup's copy is kept for the later starts: "<copy>.~tlraverdict".
  static QString VerdictFileName(const QString& ACopy);
  // Two files of the same bytes; false when either cannot be read.
  static bool SameContent(const QString& A, const QString& B);
  // The backup folders of the root, sorted by name (so oldest first); other entries are left out.
  static std::vector<TsxBackupOrganizeInfo> ListBackupFolders(const QString& ARootFolder,
                                                              const TsxBackupFolderNamer& ANamer);

private:
  // Removes the half-made copies that a program ended in the middle of a copy left in the
  // backup folders, and the verdicts on copies no longer there; every other file stays.
  void RemoveLeftoverCopies();
  void CleanEmptyFolders();
  void KeepNewestBeforeYearlyBorder();
  void ThinMonths();
  void ThinWeeks();
  void ThinDays();

  // Deletes the folder with its contents unless it is protected, holds a file set aside, or
  // holds a copy of a newer program or one not judged yet; a failure is logged. True when the
  // folder is gone.
  bool DeleteFolder(const TsxBackupOrganizeInfo& AInfo);
  // Deletes an empty folder the program made, whatever its comment.
  bool DeleteEmptyFolder(const TsxBackupOrganizeInfo& AInfo);
  bool RemoveFolder(const TsxBackupOrganizeInfo& AInfo);
  // The verdict on the folder's data file copies (asked once per folder and run): it loads when
  // one of them loads. A copy of the very bytes set aside beside it as damaged was made of a
  // file that failed, and is none.
  TsxCopyVerdict FolderVerdict(const TsxBackupOrganizeInfo& AInfo);
  // The one backup a period is thinned to: its newest copy that loads, else its newest not of
  // a newer program; folders with the user's comment are no candidates (they stay anyway).
  // None when no other backup of the period is dated before ABorder, when the period lies in
  // a longer one still waiting for a verdict, or when a verdict it needs is missing: nothing of
  // it is thinned then. A lone backup is kept unread.
  std::optional<const TsxBackupOrganizeInfo*> KeeperOf(std::vector<const TsxBackupOrganizeInfo*> ABackups,
                                                       TDateTime ABorder);
  std::vector<TsxBackupOrganizeInfo> List() const;

  // the run's root, namer and borders
  QString FRoot;
  QString FFolderInUse;
  TsxCopyVerdictFunc FVerdict;
  std::map<QString, TsxCopyVerdict> FVerdicts;
  const TsxBackupFolderNamer* FNamer = nullptr;
  TDateTime FToday = 0;
  int FCurrentYear = 0;
  TDateTime FDailyBorder = 0;
  TDateTime FWeeklyBorder = 0;
  TDateTime FMonthlyBorder = 0;
  TDateTime FYearlyBorder = 0;

  // what one pass hands to the next
  TDateTime FYearKeeperDate = 0;   // K: the keeper of everything before the yearly border
  TDateTime FMonthKeepersFrom = 0; // M: where the weekly pass starts
  TDateTime FLastBeforeToday = 0;  // L: the newest backup before today
  // the spans of the periods whose keeper waits for a verdict (first and last backup)
  std::vector<std::pair<TDateTime, TDateTime>> FUndecided;
};
