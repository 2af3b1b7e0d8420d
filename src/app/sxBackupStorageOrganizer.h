#pragma once
// Thinning of the backup storage: after each new backup the old backup folders are thinned
// so that recent days keep everything and older periods keep one backup per day, ISO week,
// month and finally one for everything older than the current year's border.
//
// The folders are the sub-folders of the backup root whose names are backup names
// ("2024-03-04 09.00.00", optionally followed by " - " and a comment, or a day, month or
// year); any other folder is the user's and no pass touches it. A folder whose comment was
// written by the user is protected: no pass ever deletes it.

#include "core/sxCommonTypes.h"

#include <QDate>
#include <QString>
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
  // Thins the service's backup root as of today (the clock).
  void OrganizeTemporalStorage(IsxBackupService& ABackupService);
  // The same for any root folder and day.
  void OrganizeTemporalStorage(const QString& ARootFolder, const TsxBackupFolderNamer& ANamer, const QDate& AToday);

  // A folder with a comment of the user's: never deleted by the thinning.
  static bool IsProtectedFolder(const QString& AFolderName, const TsxBackupFolderNamer& ANamer);
  // A half-made copy of a data file or of the log, left in a backup folder by a program that
  // ended during the copy.
  static bool IsLeftoverCopy(const QString& AFileName);
  // The backup folders of the root, sorted by name (so oldest first); other entries are left out.
  static std::vector<TsxBackupOrganizeInfo> ListBackupFolders(const QString& ARootFolder,
                                                              const TsxBackupFolderNamer& ANamer);

private:
  // Removes the half-made copies that a program ended in the middle of a copy left in the
  // backup folders; every other file stays.
  void RemoveLeftoverCopies();
  void CleanEmptyFolders();
  void KeepNewestBeforeYearlyBorder();
  void ThinMonths();
  void ThinWeeks();
  void ThinDays();

  // Deletes the folder with its contents unless it is protected; a failure is logged.
  // True when the folder is gone.
  bool DeleteFolder(const TsxBackupOrganizeInfo& AInfo);
  std::vector<TsxBackupOrganizeInfo> List() const;

  // the run's root, namer and borders
  QString FRoot;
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
};
