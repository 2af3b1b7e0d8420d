/*
 * Backs the backups page, a grid that lists backup folders under seven period groups. The period
 * controller derives each group's day range from one day, and the grid sorts group rows by period
 * and backups by date, then title. Each backup row is registered in an entity repository through
 * the file entity factory, and once loaded it is moved under its group's row. The folder monitor
 * watches the backup root and its direct subfolders; a change reloads the list through
 * FOnReloadBackupsList, or is retried while the grid is busy.
 */
#include "app/sxBackupsControl.h"

#include "core/sxIThreadSafe.h"
#include "grid/sxColConfig.h"
#include "grid/sxCustomNode.h"
#include "grid/sxZoomableGrid.h"
#include "money/sxEntityRepository.h"
#include "online/sxThreadedClass.h"
#include "platform/sxClock.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {

// Whole days counted from this date give the TDateTime day part, so 1899-12-31 becomes 1.
const QDate cDayZero(1899, 12, 30);

TDateTime fromDate(const QDate& ADate)
{
  return static_cast<TDateTime>(cDayZero.daysTo(ADate));
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday moves back six days and a
// Wednesday two.
QDate startOfWeek(const QDate& ADate)
{
  return ADate.addDays(1 - ADate.dayOfWeek()); // weeks start on Monday
}

const TsxAppointment appFileNames{"FileNames", QStringLiteral("Резервные копии")};
const TsxAppointment appComments{"Comments", QStringLiteral("Размер файла")};
const TsxAppointment appCommands{"Commands", QStringLiteral("Действия")};
// The appointment for group rows, which belong to no column.
const TsxAppointment appNone{};
// How soon a change seen while the grid was busy is looked at again.
constexpr int cReloadRetryMs = 500;

// Indexed by period index minus one, in the same order as FBackupPeriodBorders.
const char* const cPeriodNames[TsxBackupsPeriodController::PeriodCount] = {
  "Сегодня", "Вчера", "Позавчера", "Дневные", "Недельные", "Месячные", "Годовые"};

// Makes the grid's rows of another class for one scope.
class TsxRowClassGuard
{
public:
  // The old class is restored by the destructor, so rows added inside the scope get AClass even if
  // that scope throws.
  TsxRowClassGuard(TsxCustomGrid& AGrid, TsxRowClass AClass) : FGrid(AGrid), FOld(AGrid.RowClass())
  {
    FGrid.SetRowClass(AClass);
  }
  ~TsxRowClassGuard() { FGrid.SetRowClass(FOld); }
  TsxRowClassGuard(const TsxRowClassGuard&) = delete;
  TsxRowClassGuard& operator=(const TsxRowClassGuard&) = delete;

private:
  TsxCustomGrid& FGrid;
  TsxRowClass FOld;
};

} // namespace

// --- TsxBackupsPeriodController ------------------------------------------------------------

TsxBackupsPeriodController::TsxBackupsPeriodController(const QDate& AToday, QObject* AParent)
  : TsxPeriodController(AParent),
    FToday(AToday.isValid() ? AToday : sxClock::Today())
{
  // Worked example for Wednesday 2024-03-20: groups 1 to 3 are single days; today-10 is Sunday
  // 03-10, so group 4 runs 03-04 to 03-17; today-25 is 02-24, so group 5 runs 02-01 to 03-03;
  // today-45 is 02-04, so group 6 runs 01-01 to 01-31, and group 7 ends 2023-12-31. These are the
  // same borders the storage organizer thins by.
  const TDateTime today = fromDate(FToday);
  FBackupPeriodBorders[0] = {today, today};
  FBackupPeriodBorders[1] = {today - 1, today - 1};
  FBackupPeriodBorders[2] = {today - 2, today - 2};
  const TDateTime daily = fromDate(startOfWeek(FToday.addDays(-10)));
  FBackupPeriodBorders[3] = {daily, today - 3};
  const QDate month = FToday.addDays(-25);
  const TDateTime weekly = fromDate(QDate(month.year(), month.month(), 1));
  FBackupPeriodBorders[4] = {weekly, daily - 1};
  const TDateTime monthly = fromDate(QDate(FToday.addDays(-45).year(), 1, 1));
  FBackupPeriodBorders[5] = {monthly, weekly - 1};
  FBackupPeriodBorders[6] = {0, monthly - 1};
  SetMaxDate(today);
}

int TsxBackupsPeriodController::PeriodValue(int APeriodIndex) const
{
  // Index 0 and negative indexes have no value and give -1.
  return APeriodIndex > 0 ? APeriodIndex : -1;
}

int TsxBackupsPeriodController::PeriodIndex(TDateTime ADate) const
{
  // Only the day part counts, so any hour of the day before yesterday lands in group 3.
  const TDateTime day = std::floor(ADate);
  // Scans from the oldest group down to today's and returns the first range that holds the day; a
  // day after today fits none and gives -1.
  for (int i = PeriodCount; i >= 1; --i) {
    const TsxBorders& borders = FBackupPeriodBorders[static_cast<std::size_t>(i - 1)];
    // The oldest group has no lower limit.
    if ((i == PeriodCount || day >= borders.Min) && day <= borders.Max)
      return i;
  }
  return -1;
}

int TsxBackupsPeriodController::PeriodIndex(int APeriodValue) const
{
  return APeriodValue >= 1 && APeriodValue <= PeriodCount ? APeriodValue : -1;
}

QString TsxBackupsPeriodController::PeriodName(int APeriodIndex) const
{
  if (APeriodIndex < 1 || APeriodIndex > PeriodCount)
    return {};
  return QString::fromUtf8(cPeriodNames[APeriodIndex - 1]);
}

TDateTime TsxBackupsPeriodController::PeriodMinDate(int APeriodIndex) const
{
  if (APeriodIndex < 1 || APeriodIndex > PeriodCount)
    return 0;
  return FBackupPeriodBorders[static_cast<std::size_t>(APeriodIndex - 1)].Min;
}

TDateTime TsxBackupsPeriodController::PeriodMaxDate(int APeriodIndex) const
{
  if (APeriodIndex < 1 || APeriodIndex > PeriodCount)
    return 0;
  return FBackupPeriodBorders[static_cast<std::size_t>(APeriodIndex - 1)].Max;
}

int TsxBackupsPeriodController::DaysInPeriod(int APeriodIndex) const
{
  if (APeriodIndex < 1 || APeriodIndex > PeriodCount)
    return 0;
  // Group 1 gives 1; group 7 starts at day zero, so it counts every day since 1899-12-30.
  return static_cast<int>(PeriodMaxDate(APeriodIndex) - PeriodMinDate(APeriodIndex)) + 1;
}

// --- TsxBackupsControlGridColumns ----------------------------------------------------------

TsxBackupsControlGridColumns::TsxBackupsControlGridColumns(TsxCustomGrid* AOwnerGrid)
  : TsxVisualGridColumns(AOwnerGrid)
{
  // Each pointer is tied to its appointment's name; Reset clears all three back to null.
  BindColumnProperty(appFileNames.Name, &FFileNames);
  BindColumnProperty(appComments.Name, &FComments);
  BindColumnProperty(appCommands.Name, &FCommands);
}

void TsxBackupsControlGridColumns::Reset()
{
  TsxVisualGridColumns::Reset();
  FFileNames = FComments = FCommands = nullptr;
}

void TsxBackupsControlGridColumns::UpdateColAppointments()
{
  // Position fixes the appointment: column 0 shows file names, 1 the size, 2 the commands.
  const TsxAppointment* layout[] = {&appFileNames, &appComments, &appCommands};
  int index = 0;
  for (const TsxAppointment* appointment : layout) {
    if (auto* col = dynamic_cast<TsxVisualCol*>(GetColumn(index))) {
      col->SetAppointment(appointment);
      // A column that kept its code through a reset reports no change: bind it here.
      ColAppointmentChanged(col, QByteArray(), col->Appointment());
    }
    // The index advances even for a column that is not a TsxVisualCol, so the positions never
    // shift.
    ++index;
  }
}

void TsxBackupsControlGridColumns::UpdateColTitles()
{
  for (auto [col, appointment] : {std::pair{FFileNames, &appFileNames}, std::pair{FComments, &appComments},
                                  std::pair{FCommands, &appCommands}}) {
    if (!col)
      continue;
    col->SetTitle(appointment->Title);
    // The header row shows titles as node text, so row 0 is updated along with the column.
    if (OwnerGrid() && OwnerGrid()->RowCount() > 0)
      if (TsxCustomNode* node = OwnerGrid()->NodeIn(OwnerGrid()->GetRow(0), col))
        node->SetText(appointment->Title);
  }
}

void TsxBackupsControlGridColumns::SetupColumns()
{
  TsxVisualGridColumns::SetupColumns();
  // Every column holds text, the size too: the backups page writes it with its unit ("12КБ"),
  // which a number node would show as 0.
  for (int c = 0; c < ColumnCount; ++c)
    if (auto* col = dynamic_cast<TsxVisualCol*>(GetColumn(c)))
      col->SetNodesValueType(TsxNodeValueType::ndvText);
}

void TsxBackupsControlGridColumns::SetDefaultConfig()
{
  auto* zoomable = dynamic_cast<TsxZoomableGrid*>(OwnerGrid());
  // Widths are given at 100% and scaled by the grid's zoom when the grid zooms; otherwise they are
  // used as they stand.
  const auto zoomed = [zoomable](int AValue) { return zoomable ? zoomable->ZoomValue(AValue) : AValue; };
  if (FFileNames)
    FFileNames->SetWidth(zoomed(450));
  if (FComments)
    FComments->SetWidth(zoomed(80));
  if (FCommands)
    FCommands->SetWidth(zoomed(80));
  // A title wider than its column's width shows whole, as in the main tables.
  if (auto* grid = dynamic_cast<TsxVisualGrid*>(OwnerGrid()))
    for (TsxVisualCol* col : {FFileNames, FComments})
      if (col)
        grid->WidenToShowHeaders(col);
  // The commands column ends hidden after every default config.
  HideInternalColumns();
}

void TsxBackupsControlGridColumns::HideInternalColumns()
{
  if (FCommands)
    FCommands->SetVisible(false);
}

// --- TsxBackupFileInfoRow ------------------------------------------------------------------

TsxBackupFileInfoRow::~TsxBackupFileInfoRow()
{
  // Lets go of the entity so it does not keep pointing at a destroyed row.
  SetEntityInstance(nullptr);
}

void TsxBackupFileInfoRow::SetEntityInstance(const std::shared_ptr<TsxEntityInstance>& AValue)
{
  // Setting the same instance again does nothing. The old instance has its events cleared, and its
  // file entity is told its source is gone only if that source is this row.
  if (FEntityInstance == AValue)
    return;
  if (FEntityInstance) {
    FEntityInstance->ClearEvents();
    if (auto entity = std::dynamic_pointer_cast<TsxFileEntity>(FEntityInstance->Entity()))
      if (entity->Source() == this)
        entity->SourceGone();
  }
  FEntityInstance = AValue;
}

void TsxBackupFileInfoRow::Loaded()
{
  TsxVisualRow::Loaded();
  // After the base loading, the row is moved under the group row of its date's period.
  if (auto* control = dynamic_cast<TsxBackupsControl*>(OwnerGrid()))
    control->PlaceBackupRow(this);
}

// --- TsxFileEntity -------------------------------------------------------------------------

TsxFileEntity::TsxFileEntity(TsxBackupFileInfoRow* ASource, const std::shared_ptr<IsxEntityRepository>& ARepository)
  : FID(ASource ? ASource->ID() : QUuid()),
    FSource(ASource),
    FRepository(ARepository)
{
}

QString TsxFileEntity::GetTitle() const
{
  // An entity whose row is gone has an empty title.
  return FSource ? FSource->Title() : QString();
}

void TsxFileEntity::SetEntityPropertiesChanged(const void* ASender)
{
  // Reports only while the repository still exists and still holds this very object under FID; an
  // entity replaced under the same ID stays silent.
  if (auto repository = FRepository.lock())
    if (std::shared_ptr<IsxEntity> self = repository->Get(FID); self.get() == this)
      repository->EntityPropertiesChanged(ASender, self);
}

std::shared_ptr<IsxEntity> TsxFileEntityFactory::NewEntity(const QUuid& AID,
                                                           const std::shared_ptr<IsxEntityRepository>& ARepository)
{
  // The row AfterAddRow is adding comes first; otherwise the grid is searched by ID. With no row,
  // no entity is made.
  TsxBackupFileInfoRow* row = FNewRow && FNewRow->ID() == AID ? FNewRow : nullptr;
  if (!row && FGrid)
    row = dynamic_cast<TsxBackupFileInfoRow*>(FGrid->RowByID(AID));
  if (!row)
    return nullptr;
  return std::make_shared<TsxFileEntity>(row, ARepository);
}

// --- TsxBackupsSorter ----------------------------------------------------------------------

int TsxBackupsSorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  const auto* rowA = dynamic_cast<const TsxCustomRow*>(AObj1);
  const auto* rowB = dynamic_cast<const TsxCustomRow*>(AObj2);
  const int groupA = FControl ? FControl->GroupPeriod(rowA) : 0;
  const int groupB = FControl ? FControl->GroupPeriod(rowB) : 0;
  // Two group rows compare by period, so "Today" comes first.
  if (groupA > 0 && groupB > 0)
    return groupA < groupB ? -1 : (groupA > groupB ? 1 : 0);
  auto* a = const_cast<TsxBackupFileInfoRow*>(dynamic_cast<const TsxBackupFileInfoRow*>(AObj1));
  auto* b = const_cast<TsxBackupFileInfoRow*>(dynamic_cast<const TsxBackupFileInfoRow*>(AObj2));
  // Group and header rows are not backup rows, so such a row sorts before a backup (-1 when AObj1
  // is one) and two of them compare equal.
  if (!a || !b)
    return (a ? 1 : 0) - (b ? 1 : 0);
  if (a->FileDate() != b->FileDate())
    return a->FileDate() < b->FileDate() ? -1 : 1;
  return QString::compare(a->Title(), b->Title(), Qt::CaseInsensitive);
}

// --- TsxFolderMonitor ----------------------------------------------------------------------

TsxFolderMonitor::TsxFolderMonitor(const QString& AFolder, QObject* AParent)
  : QObject(AParent),
    FFolder(AFolder),
    FWatcher(new QFileSystemWatcher(this))
{
  QObject::connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { Changed(); });
  QObject::connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString&) { Changed(); });
  Rearm();
}

TsxFolderMonitor::~TsxFolderMonitor()
{
  OnFolderChangesDetected = nullptr;
}

void TsxFolderMonitor::Rearm()
{
  // Every watched folder is dropped and the list rebuilt, so a backup folder made since the last
  // change is watched too. Only the root and its direct subfolders are watched, and a missing root
  // leaves nothing watched.
  const QStringList watched = FWatcher->directories();
  if (!watched.isEmpty())
    FWatcher->removePaths(watched);
  QStringList paths;
  const QDir root(FFolder);
  if (!root.exists())
    return;
  paths << root.absolutePath();
  for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    paths << root.absoluteFilePath(name);
  FWatcher->addPaths(paths);
}

void TsxFolderMonitor::Changed()
{
  Rearm();
  // No callback fires while the application is terminating.
  if (OnFolderChangesDetected && !sxApplicationState::Terminating())
    OnFolderChangesDetected(this);
}

// --- TsxBackupsControl ---------------------------------------------------------------------

TsxBackupsControl::TsxBackupsControl(QWidget* AParent) : TsxVisualGrid(AParent) {}

TsxBackupsControl::~TsxBackupsControl()
{
  StopMonitor();
  // The sorter goes with this object, before the base layers let go of the rows.
  SetRowSorter(nullptr);
}

void TsxBackupsControl::init()
{
  TsxVisualGrid::init();
  // Every row added from here on is a backup row; SetDefaultStruct switches to plain rows for the
  // header and groups.
  SetRowClass(&sxNewRow<TsxBackupFileInfoRow>);
  FPeriodController = std::make_unique<TsxBackupsPeriodController>();
  FBackupsSorter = std::make_unique<TsxBackupsSorter>(this);
  SetRowSorter(FBackupsSorter.get());
  FEntityFactory = std::make_unique<TsxFileEntityFactory>(this);
  // The factory must exist before the repository, which creates entities through it.
  FEntityRepository = TsxEntityRepository::Create(FEntityFactory.get());
  FColumns = std::make_unique<TsxBackupsControlGridColumns>(this);
}

void TsxBackupsControl::teardown()
{
  // The monitor stops first, so no reload starts during teardown; the repository is emptied last.
  StopMonitor();
  TsxVisualGrid::teardown();
  SetRowSorter(nullptr);
  if (FEntityRepository)
    FEntityRepository->Clear();
}

void TsxBackupsControl::StopMonitor()
{
  // The callback is cleared before the monitor is destroyed, so a change still being delivered
  // cannot call back into this control.
  if (FBackupFolderMonitor)
    FBackupFolderMonitor->OnFolderChangesDetected = nullptr;
  FBackupFolderMonitor.reset();
}

void TsxBackupsControl::SetBackupFolder(const QString& AValue)
{
  if (AValue == FBackupFolder)
    return;
  FBackupFolder = AValue;
  StopMonitor();
  if (FBackupFolder.isEmpty())
    return;
  // Each folder gets a new monitor; an empty folder name means none.
  FBackupFolderMonitor = std::make_unique<TsxFolderMonitor>(FBackupFolder);
  FBackupFolderMonitor->OnFolderChangesDetected = [this](QObject*) { FolderChanged(); };
}

void TsxBackupsControl::FolderChanged()
{
  if (GridState().Contains(TsxGridStates::gsDestroying) || sxApplicationState::Terminating())
    return;
  // While loading or updating, a reload would run inside the busy grid.
  if (IsLoadingOrDestroying() || IsUpdated()) {
    // A change seen while the grid is busy (a backup written during a restore) is not lost:
    // the list is read again once the grid is free.
    if (!FReloadRetryQueued) {
      // The flag keeps at most one retry pending; the retry calls FolderChanged again, which
      // queues another if the grid is still busy. The timer runs in this control's context, so Qt
      // drops it if the control goes first.
      FReloadRetryQueued = true;
      QTimer::singleShot(cReloadRetryMs, this, [this] {
        FReloadRetryQueued = false;
        FolderChanged();
      });
    }
    return;
  }
  ReloadBackupsList();
}

void TsxBackupsControl::ReloadBackupsList()
{
  // Both guards stay on while the handler fills the list, so a change seen meanwhile is retried
  // rather than handled inside the reload.
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  if (FOnReloadBackupsList)
    FOnReloadBackupsList(this);
}

TsxBackupFileInfoRow* TsxBackupsControl::GetFiles(int AIndex) const
{
  TsxCustomRow* row = GetRow(AIndex);
  // Group rows are not files and give null.
  return GroupPeriod(row) > 0 ? nullptr : dynamic_cast<TsxBackupFileInfoRow*>(row);
}

TsxCustomRow* TsxBackupsControl::GroupRow(int APeriodIndex) const
{
  // Period indexes are 1-based; -1 from PeriodIndex, for a future date, gives null.
  if (APeriodIndex < 1 || APeriodIndex > static_cast<int>(FGroupRows.size()))
    return nullptr;
  return FGroupRows[static_cast<std::size_t>(APeriodIndex - 1)];
}

int TsxBackupsControl::GroupPeriod(const TsxCustomRow* ARow) const
{
  if (!ARow)
    return 0;
  // A plain search of the seven group rows; 0 means the row is no group row.
  for (std::size_t i = 0; i < FGroupRows.size(); ++i)
    if (FGroupRows[i] == ARow)
      return static_cast<int>(i) + 1;
  return 0;
}

void TsxBackupsControl::PlaceBackupRow(TsxBackupFileInfoRow* ARow)
{
  // Group rows are never placed, and a null row is ignored.
  if (!ARow || GroupPeriod(ARow) > 0)
    return;
  auto* group = dynamic_cast<TsxTreeRow*>(GroupRow(FPeriodController->PeriodIndex(ARow->FileDate())));
  ARow->SetParentRow(group);
  // The order is marked changed so the sorter puts the row among its new siblings.
  SetRowOrderChanged();
}

void TsxBackupsControl::ResetPeriods(const QDate& AToday)
{
  // Rows already placed are not moved by this call.
  FPeriodController = std::make_unique<TsxBackupsPeriodController>(AToday);
}

void TsxBackupsControl::SetDefaultStruct()
{
  TsxVisualGrid::SetDefaultStruct();
  // The whole repository is emptied here, because the rows removed below go under gsCleaning,
  // where RowRemoving skips deleting their entities one by one.
  FEntityRepository->Clear();
  FGroupRows.clear();
  // The header and the group rows are plain rows: only backups carry file entities.
  const TsxRowClassGuard plainRows(*this, &sxNewRow<TsxVisualRow>);
  {
    const TsxGridStateGuard cleaning(*this, TsxGridStates::gsCleaning);
    FColumns->Reset();
    // All rows are dropped before the column count changes; the one row then added becomes the
    // header.
    SetRowCount(0);
    SetColCount(TsxBackupsControlGridColumns::ColumnCount);
    SetRowCount(1);
  }
  if (TsxCustomRow* header = GetRow(0)) {
    header->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    header->SetIsHeader(true);
    header->SetVisible(true);
    header->SetColor(GroupColor);
  }
  FColumns->SetupColumns();
  // Group rows are added in period order, so FGroupRows[i] belongs to period i + 1.
  for (int period = 1; period <= TsxBackupsPeriodController::PeriodCount; ++period) {
    const int index = AddNewRow(&appNone, nullptr);
    TsxCustomRow* group = GetRow(index);
    FGroupRows.push_back(group);
    group->SetTitle(FPeriodController->PeriodName(period));
    group->SetColor(GroupColor);
    group->SetReadonly(true);
    group->SetNodesCalcType(TsxNodeValueCalcType::ndcNoSubValues);
    // The title spans the file name and size columns.
    if (TsxCustomNode* node = group->GetNode(0))
      node->SetColSpan(2);
  }
  // The backups go right under their group row: no empty rows above them.
}

void TsxBackupsControl::SetDefaultConfig()
{
  TsxUpdateGuard update(*this);
  ClearGrid();
  FColumns->SetDefaultConfig();
}

void TsxBackupsControl::ClearGridStep()
{
  TsxVisualGrid::ClearGridStep();
  // During loading or destruction the structure is not rebuilt here.
  if (IsLoadingOrDestroying())
    return;
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  SetDefaultStruct();
}

void TsxBackupsControl::DoClearGridData()
{
  SetFocusedNode(-1, -1);
  SetMouseOverNode(-1, -1);
  // Column settings such as widths are saved before the rebuild and restored only if the column
  // count comes out the same.
  const std::unique_ptr<TsxColConfig> config = TsxColConfigFactory::SaveColConfigs(this);
  const int colCount = ColCount();
  {
    TsxLoadingGuard loading(*this);
    SetDefaultStruct();
  }
  if (ColCount() == colCount)
    config->RestoreColConfigs();
}

void TsxBackupsControl::AfterAddRow(int AIndex)
{
  TsxVisualGrid::AfterAddRow(AIndex);
  auto* row = dynamic_cast<TsxBackupFileInfoRow*>(GetRow(AIndex));
  if (!row || !FEntityRepository)
    return;
  // Group rows are made as plain rows, so every row of this class is a backup.
  FEntityFactory->SetNewRow(row);
  std::shared_ptr<IsxEntity> entity = FEntityRepository->Add(row->ID());
  FEntityFactory->SetNewRow(nullptr);
  if (entity)
    row->SetEntityInstance(TsxEntityInstance::Create(entity));
}

void TsxBackupsControl::RowRemoving(int AIndex)
{
  if (auto* row = dynamic_cast<TsxBackupFileInfoRow*>(GetRow(AIndex));
      row && FEntityRepository && !GridState().Contains(TsxGridStates::gsCleaning)) {
    const QUuid id = row->ID();
    row->SetEntityInstance(nullptr);
    FEntityRepository->Del(id, this);
  }
  TsxVisualGrid::RowRemoving(AIndex);
}
