#pragma once
// The page "Резервные копии": a tab that hosts the backups list and decides what its rows are,
// the restorable backups of the backups controller. The list decides when to reload (once its
// folder is set and whenever the folder changes on disk); the tab then reconciles the rows
// shown with the backups listed, so a reload keeps the rows that are still there.
//
// The list control itself belongs to a higher library: it installs the class that makes it
// (SetBackupsListClass) at start-up, and the tab reaches the list through the narrow interface
// below.

#include "core/sxCommonTypes.h"
#include "pages/sxBackupsControllerIntf.h"
#include "pages/sxCustomTab.h"

#include <QString>
#include <functional>
#include <memory>

// What the backups tab needs of its list: the folder it watches, the reload, and its rows.
class IsxBackupsList
{
public:
  using TsxReloadEvent = std::function<void(QObject* Sender)>;

  virtual ~IsxBackupsList() = default;

  // The list's control, a child of the tab.
  virtual QWidget* Control() const = 0;
  // A different folder is watched from now on; a change in it reloads the list.
  virtual void SetBackupFolder(const QString& AFolder) = 0;
  // Inside the list's update and loading sections: the reload event.
  virtual void ReloadBackupsList() = 0;
  virtual void SetOnReloadBackupsList(const TsxReloadEvent& AValue) = 0;
  // The empty list with its columns and age groups.
  virtual void SetDefaultConfig() = 0;

  virtual int RowCount() const = 0;
  // True for a visible backup row (not a header or group row); AFolder is its folder then.
  virtual bool ShownBackupAt(int ARow, QString& AFolder) const = 0;
  virtual void DeleteRow(int ARow) = 0;
  // The age group of a moment, above 0; -1 for a moment in the future.
  virtual int PeriodIndex(TDateTime AMoment) const = 0;
  // A new backup row under the age group of the period.
  virtual void AddBackupRow(int APeriodIndex, const QString& AFolder, TDateTime AMoment, const QString& ASizeText) = 0;
};

// Makes the list of a tab (its parent).
using TsxBackupsListClass = std::function<std::unique_ptr<IsxBackupsList>(QWidget* AParent)>;
using TsxOnGetDataFileNameEvent = std::function<void(QObject* Sender, QString& AFileName)>;

class TsxBackupsTab : public TsxCustomTab
{
public:
  // The title and appointment given are not used: the page is always "Резервные копии" for
  // the appointment "Backups".
  TsxBackupsTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor);
  ~TsxBackupsTab() override;
  const char* className() const override { return "TsxBackupsTab"; }

  // The class later tabs make their list with; an empty one makes tabs without a list.
  static void SetBackupsListClass(const TsxBackupsListClass& AValue);

  IsxBackupsList* BackupList() const { return FBackupList.get(); }
  // Borrowed: the controller outlives the tab. A controller given points the list at its
  // backup folder and reloads the list.
  void SetBackupsController(IsxBackupsController* AValue);
  IsxBackupsController* BackupsController() const { return FBackupsController; }
  void SetOnGetDataFileName(const TsxOnGetDataFileNameEvent& AValue) { FOnGetDataFileName = AValue; }

  void CreateControls() override;
  QWidget* GetTabActiveControl() override;

  // Reconciles the rows with the controller's restorable backups (the list's reload event).
  void ReloadBackups(QObject* ASender);

private:
  std::unique_ptr<IsxBackupsList> FBackupList;
  IsxBackupsController* FBackupsController = nullptr;
  TsxOnGetDataFileNameEvent FOnGetDataFileName;
};
