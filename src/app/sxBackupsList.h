#pragma once
// The backups list control as the backups tab sees it: the tab fills and prunes the rows,
// the control places them under their age groups and watches the folder.

#include "pages/sxBackupsTab.h"

class TsxBackupsControl;

class TsxBackupsControlList : public IsxBackupsList
{
public:
  // Makes the control as a child of AParent.
  explicit TsxBackupsControlList(QWidget* AParent);
  // Stops the watch and frees the control.
  ~TsxBackupsControlList() override;
  TsxBackupsControlList(const TsxBackupsControlList&) = delete;
  TsxBackupsControlList& operator=(const TsxBackupsControlList&) = delete;

  // The class the program's backups tabs make their list with.
  static TsxBackupsListClass ListClass();

  TsxBackupsControl* Grid() const { return FGrid; }

  QWidget* Control() const override;
  void SetBackupFolder(const QString& AFolder) override;
  void ReloadBackupsList() override;
  void SetOnReloadBackupsList(const TsxReloadEvent& AValue) override;
  void SetDefaultConfig() override;
  int RowCount() const override;
  bool ShownBackupAt(int ARow, QString& AFolder) const override;
  void DeleteRow(int ARow) override;
  int PeriodIndex(TDateTime AMoment) const override;
  void AddBackupRow(int APeriodIndex, const QString& AFolder, TDateTime AMoment, const QString& ASizeText) override;

private:
  TsxBackupsControl* FGrid; // owned; freed by the destructor
};
