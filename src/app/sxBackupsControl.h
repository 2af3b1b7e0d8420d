#pragma once
// The grid of the backups tab: the backup folders grouped into seven age groups (today,
// yesterday, the day before, then daily, weekly, monthly and yearly backups), one file
// entity per listed backup for the backup actions, and a watch on the backup folder that
// reloads the list whenever the folder changes. The tab fills the rows when the list asks
// for a reload.

#include "core/sxCustomSorter.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxEntity.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class TsxBackupsControl;

// --- periods -------------------------------------------------------------------------------

// Seven age groups, values 1 to 7, cut once from today. Each lower border is the start of the
// period (week, month, year) that holds today minus so many days, as the thinning of the
// backup storage reads it, so a group lists what the thinning keeps of that age.
class TsxBackupsPeriodController : public TsxPeriodController
{
public:
  static constexpr int PeriodCount = 7;

  // The borders are cut from AToday; an invalid date takes today from the clock.
  explicit TsxBackupsPeriodController(const QDate& AToday = QDate(), QObject* AParent = nullptr);
  const char* className() const override { return "TsxBackupsPeriodController"; }

  int PeriodValuesCount() const override { return PeriodCount; }
  // The index when above 0, else -1.
  int PeriodValue(int APeriodIndex) const override;
  // The period whose range holds the day (searched from 7 down to 1); -1 for a future day.
  int PeriodIndex(TDateTime ADate) const override;
  // The value when it is 1..7, else -1.
  int PeriodIndex(int APeriodValue) const override;
  QString PeriodName(int APeriodIndex) const override;
  TDateTime PeriodMinDate(int APeriodIndex) const override;
  TDateTime PeriodMaxDate(int APeriodIndex) const override;
  // The days from the first to the last day of the period, both counted; 0 for no period.
  int DaysInPeriod(int APeriodIndex) const override;

  QDate Today() const { return FToday; }

private:
  struct TsxBorders
  {
    TDateTime Min = 0;
    TDateTime Max = 0;
  };
  QDate FToday;
  std::array<TsxBorders, PeriodCount> FBackupPeriodBorders{};
};

// --- columns -------------------------------------------------------------------------------

// Backup names (450), the size (80) and the hidden actions column (80), all text.
class TsxBackupsControlGridColumns : public TsxVisualGridColumns
{
public:
  static constexpr int ColumnCount = 3;

  explicit TsxBackupsControlGridColumns(TsxCustomGrid* AOwnerGrid);

  TsxVisualCol* FileNames() const { return FFileNames; }
  TsxVisualCol* Comments() const { return FComments; }
  TsxVisualCol* Commands() const { return FCommands; }

  void Reset() override;
  void UpdateColAppointments() override;
  void UpdateColTitles() override;
  void SetupColumns() override;
  void SetDefaultConfig() override;
  void HideInternalColumns() override;
  void ShowInternalDataInDebug() override {}

private:
  TsxVisualCol* FFileNames = nullptr;
  TsxVisualCol* FComments = nullptr;
  TsxVisualCol* FCommands = nullptr;
};

// --- rows and entities ---------------------------------------------------------------------

// One backup: its moment and its file entity, through which the backup actions reach it.
class TsxBackupFileInfoRow : public TsxVisualRow
{
public:
  ~TsxBackupFileInfoRow() override;

  TDateTime FileDate() const { return FFileDate; }
  void SetFileDate(TDateTime AValue) { FFileDate = AValue; }
  // The backup's folder under the backup root.
  const QString& Folder() const { return FFolder; }
  void SetFolder(const QString& AValue) { FFolder = AValue; }
  std::shared_ptr<TsxEntityInstance> EntityInstance() const { return FEntityInstance; }
  void SetEntityInstance(const std::shared_ptr<TsxEntityInstance>& AValue);

  // Once filled, the row asks its grid to place it under its age group.
  void Loaded() override;

private:
  TDateTime FFileDate = 0;
  QString FFolder;
  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};

// A listed backup as an entity: the row's GUID and title, the row as its source.
class TsxFileEntity : public IsxEntity
{
public:
  TsxFileEntity(TsxBackupFileInfoRow* ASource, const std::shared_ptr<IsxEntityRepository>& ARepository);

  QUuid GetID() const override { return FID; }
  QString GetTitle() const override;
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return nullptr; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return FRepository.lock(); }
  void SetEntityPropertiesChanged(const void* ASender) override;

  // The row; null once it has gone.
  TsxBackupFileInfoRow* Source() const { return FSource; }
  void SourceGone() { FSource = nullptr; }

private:
  QUuid FID;
  TsxBackupFileInfoRow* FSource;
  std::weak_ptr<IsxEntityRepository> FRepository;
};

// Makes the file entity of a backup row of its grid (found by the row's GUID).
class TsxFileEntityFactory : public TsxCustomEntityFactory
{
public:
  explicit TsxFileEntityFactory(TsxCustomGrid* AGrid) : FGrid(AGrid) {}
  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                       const std::shared_ptr<IsxEntityRepository>& ARepository) override;
  // The row being added, which the grid may not list under its GUID yet.
  void SetNewRow(TsxBackupFileInfoRow* ARow) { FNewRow = ARow; }

private:
  TsxCustomGrid* FGrid; // not owned
  TsxBackupFileInfoRow* FNewRow = nullptr;
};

// Group rows by their period; a backup row after any other row; backups by their moment
// (earlier first), then by title ignoring case.
class TsxBackupsSorter : public TsxCustomSorter
{
public:
  explicit TsxBackupsSorter(const TsxBackupsControl* AControl) : FControl(AControl) {}
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;

private:
  const TsxBackupsControl* FControl;
};

// --- folder watch --------------------------------------------------------------------------

// Watches a folder and its sub-folders (names, new and deleted entries, sizes) and reports
// every change on the thread that made it (the GUI thread): the file-system watcher does the
// waiting off that thread.
class TsxFolderMonitor : public QObject
{
public:
  explicit TsxFolderMonitor(const QString& AFolder, QObject* AParent = nullptr);
  ~TsxFolderMonitor() override;

  QString Folder() const { return FFolder; }
  std::function<void(QObject* Sender)> OnFolderChangesDetected;

private:
  // The folder and its sub-folders under watch again (sub-folders come and go).
  void Rearm();
  void Changed();

  QString FFolder;
  QFileSystemWatcher* FWatcher; // owned through the Qt parent
};

// --- the control ---------------------------------------------------------------------------

using TsxOnReloadBackupsListEvent = std::function<void(QObject* Sender)>;

class TsxBackupsControl : public TsxVisualGrid
{
public:
  static constexpr TColor GroupColor = 0xD9FFFF;

  explicit TsxBackupsControl(QWidget* AParent = nullptr);
  ~TsxBackupsControl() override;
  // Row class, period controller, sorter, entity factory and repository.
  void init() override;
  // Stops the watch and lets go of the period controller.
  void teardown() override;
  const char* className() const override { return "TsxBackupsControl"; }

  // --- folder ---
  QString BackupFolder() const { return FBackupFolder; }
  // A different folder is stored and watched (none for an empty one); the same one keeps its
  // running watch.
  void SetBackupFolder(const QString& AValue);
  TsxFolderMonitor* BackupFolderMonitor() const { return FBackupFolderMonitor.get(); }

  // Inside one update and one loading section: OnReloadBackupsList.
  void ReloadBackupsList();
  void SetOnReloadBackupsList(const TsxOnReloadBackupsListEvent& AValue) { FOnReloadBackupsList = AValue; }

  // --- rows ---
  // The row at an index as a backup row; null for another row.
  TsxBackupFileInfoRow* GetFiles(int AIndex) const;
  // The top group row of a period (1..7); null for another value.
  TsxCustomRow* GroupRow(int APeriodIndex) const;
  // The period of a group row, 0 for another row.
  int GroupPeriod(const TsxCustomRow* ARow) const;
  // Puts a backup row under the group of its moment (a future moment leaves it at the top).
  void PlaceBackupRow(TsxBackupFileInfoRow* ARow);

  TsxBackupsPeriodController* PeriodController() const { return FPeriodController.get(); }
  // Cuts the age groups again from AToday (the tab's reload after midnight; tests).
  void ResetPeriods(const QDate& AToday);
  TsxBackupsControlGridColumns* Columns() const { return FColumns.get(); }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  std::shared_ptr<IsxEntityRepository> EntityRepository() const { return FEntityRepository; }

  // --- layout ---
  // The header row, the columns and the seven group rows.
  void SetDefaultStruct() override;
  void SetDefaultConfig() override;

protected:
  void AfterAddRow(int AIndex) override;
  void RowRemoving(int AIndex) override;
  // A cleared grid gets its default structure again (unless it is loading or going).
  void ClearGridStep() override;
  // Focus and mouse-over go, the default structure is built again with the column widths kept.
  void DoClearGridData() override;

private:
  void StopMonitor();
  void FolderChanged();

  QString FBackupFolder;
  std::unique_ptr<TsxFolderMonitor> FBackupFolderMonitor;
  // a change seen while the grid was busy waits for a reload
  bool FReloadRetryQueued = false;
  std::unique_ptr<TsxBackupsPeriodController> FPeriodController;
  std::unique_ptr<TsxBackupsSorter> FBackupsSorter;
  std::unique_ptr<TsxFileEntityFactory> FEntityFactory;
  std::shared_ptr<IsxEntityRepository> FEntityRepository;
  std::unique_ptr<TsxBackupsControlGridColumns> FColumns;
  // the group rows of periods 1..7 (grid rows, not owned)
  std::vector<TsxCustomRow*> FGroupRows;
  TsxOnReloadBackupsListEvent FOnReloadBackupsList;
};
