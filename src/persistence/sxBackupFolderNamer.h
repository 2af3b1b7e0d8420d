#pragma once
// Names of backup folders made from dates, and dates read back from such names.

#include "core/sxCommonTypes.h"

#include <QString>

class TsxBackupFolderNamer
{
public:
  TsxBackupFolderNamer() = default;

  // "YYYY-MM-DD HH.NN.SS" of the current moment (the clock).
  QString BackupDateToNowBackupFolder() const;
  // "YYYY-MM-DD".
  QString BackupDateToDailyBackupFolder(TDateTime ADate) const;
  // "YYYYMMDD": the date part of a file set aside as corrupt or of a newer version.
  QString CorruptDateToBackupFolder(TDateTime ADate) const;
  // "VersionMismatch" for crptVersionMismatch, "Corrupt" for any other reason.
  static QString CorruptPostfix(TsxFileCorruptReason AReason);

  // The moment a folder name stands for, trying "YYYY-MM-DD HH.NN.SS", "YYYY-MM-DD",
  // "YYYY-MM" (the month's first day) and "YYYY" (January 1st) in this order; 0 when the
  // name fits none. The name must be the form and nothing else, except that the first form
  // may be followed by " - " and a comment ("2023-05-17 14.03.59 - При закрытии"), as the
  // backup service writes it: any other name is no backup.
  TDateTime BackupFolderNameToDateTime(const QString& AFolderName) const;
};
