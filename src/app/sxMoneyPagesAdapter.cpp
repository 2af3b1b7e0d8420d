/*
 * Presents the main window's money pages to the services through several interfaces: pages and
 * their recalculation, the data file's folder, names, loads and saves, the grids with their
 * controllers, and the patchers' view of the grids and of accounting. Most methods forward
 * straight to the pages. A few combine them, as the operation count over both operation grids or
 * the notes gathered from the loaders and the binder. Each adapter enters a process-wide list when
 * built and leaves it when destroyed; the patchers' resolver finds the newest adapter of given
 * pages there. Methods that hand out the past years' grid first make the pages load every year.
 */
#include "app/sxMoneyPagesAdapter.h"

#include "app/sxAccountingService.h"
#include "app/sxAppManagerAggregated.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxZoomController.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxMoneyOperationsLoader.h"

#include <QStyle>

#include <algorithm>
#include <mutex>

namespace {

// The live adapters; the patchers find the real grids of their pages through them.
struct TsxAdapterRegistry
{
  // Guards the list, which the constructor, the destructor and Of all touch.
  std::mutex Lock;
  // Kept in order of construction and not owned; Of searches from the back, so of two adapters of
  // the same pages the later one wins.
  std::vector<TsxMoneyPagesAdapter*> Adapters;
};

// A function-local static, built on first use; C++ makes that first construction thread-safe.
TsxAdapterRegistry& registry()
{
  static TsxAdapterRegistry instance;
  return instance;
}

// Both patch targets are the adapter of the pages; the accounting target is null unless the
// manager has the accounting service. Pages without an adapter give an empty target. The facade
// argument is not used.
TsxPatchTarget resolveTarget(TsxMoneyPages* APages, IsxAppManagerFacade* /*AFacade*/)
{
  TsxMoneyPagesAdapter* adapter = TsxMoneyPagesAdapter::Of(APages);
  if (!adapter)
    return {};
  return {adapter, adapter->HasAccounting() ? adapter : nullptr};
}

} // namespace

// Registers this adapter and installs the resolver; each construction installs the same function
// again. FManager may be null, and the accounting methods check it.
TsxMoneyPagesAdapter::TsxMoneyPagesAdapter(TsxMoneyPages* APages, TsxAppManagerAggregated* AManager) :
  FPages(APages), FManager(AManager)
{
  TsxAdapterRegistry& r = registry();
  std::lock_guard guard(r.Lock);
  r.Adapters.push_back(this);
  sxSetPatchTargetResolver(&resolveTarget);
}

// Erases every entry of this pointer, so Of cannot hand out the adapter once it is destroyed.
TsxMoneyPagesAdapter::~TsxMoneyPagesAdapter()
{
  TsxAdapterRegistry& r = registry();
  std::lock_guard guard(r.Lock);
  r.Adapters.erase(std::remove(r.Adapters.begin(), r.Adapters.end(), this), r.Adapters.end());
}

// Null pages, or pages no live adapter serves, give null.
TsxMoneyPagesAdapter* TsxMoneyPagesAdapter::Of(const TsxMoneyPages* APages)
{
  if (!APages)
    return nullptr;
  TsxAdapterRegistry& r = registry();
  std::lock_guard guard(r.Lock);
  // the newest adapter of the pages
  for (auto it = r.Adapters.rbegin(); it != r.Adapters.rend(); ++it)
    if ((*it)->FPages == APages)
      return *it;
  return nullptr;
}

// --- IsxAppMoneyPages ---

void TsxMoneyPagesAdapter::BeginUpdate()
{
  FPages->BeginUpdate();
}

void TsxMoneyPagesAdapter::EndUpdate()
{
  FPages->EndUpdate();
}

void TsxMoneyPagesAdapter::RecalcPart(TsxMoneyPagesPart APart)
{
  // Each part recalculates only when the pages have that grid or view; a value not listed does
  // nothing.
  switch (APart) {
  case TsxMoneyPagesPart::mppOperations:
    if (auto* grid = FPages->Operations())
      grid->FullRecalc();
    break;
  case TsxMoneyPagesPart::mppHistoryOperations:
    if (auto* grid = FPages->HystOps())
      grid->FullRecalc();
    break;
  case TsxMoneyPagesPart::mppMoneyControl:
    if (auto* grid = FPages->MoneyControl())
      grid->FullRecalc();
    break;
  case TsxMoneyPagesPart::mppPortfolioControl:
    if (auto* grid = FPages->Portfolio())
      grid->FullRecalc();
    break;
  case TsxMoneyPagesPart::mppTagsControl:
    if (auto* grid = FPages->Tags())
      grid->FullRecalc();
    break;
  case TsxMoneyPagesPart::mppAnalyticsView:
    if (auto* view = FPages->Analytics())
      view->FullRecalc();
    break;
  }
}

QString TsxMoneyPagesAdapter::ConfigFolder() const
{
  return FPages->FileFolder();
}

QString TsxMoneyPagesAdapter::ConfigFileName() const
{
  return FPages->ConfigFileName();
}

QString TsxMoneyPagesAdapter::ActivePageName() const
{
  // The pages keep the page name as UTF-8 bytes; ActivatePageByName converts back the same way.
  return QString::fromUtf8(FPages->ActivePageName());
}

void TsxMoneyPagesAdapter::ActivatePageByIndex(int AIndex)
{
  FPages->SetActivePage(AIndex);
}

void TsxMoneyPagesAdapter::ActivatePageByName(const QString& AName)
{
  FPages->SetActivePageName(AName.toUtf8());
}

// Each entry pairs the tab's index with its reopening key: "Tags" for the tags tab, the category
// GUID as text for a category tab.
std::vector<std::pair<int, QString>> TsxMoneyPagesAdapter::UserTabs() const
{
  std::vector<std::pair<int, QString>> tabs;
  // Lock and unlock are paired on every path: the catch unlocks before rethrowing, so an exception
  // never leaves the items locked.
  FPages->LockItems();
  try {
    for (int i = 0; i < FPages->PageCount(); ++i) {
      const TsxMoneyPage kind = FPages->GetMoneyPageByIndex(i);
      // Skipped: tabs of any other kind, hidden tabs and tabs the user may not remove.
      if ((kind != TsxMoneyPage::mpgUnknown && kind != TsxMoneyPage::mpgTags) || !FPages->GetTabVisible(i) ||
          !FPages->GetTabRemovable(i))
        continue;
      if (kind == TsxMoneyPage::mpgTags) {
        tabs.emplace_back(i, QStringLiteral("Tags"));
        continue;
      }
      // A category tab reopens by the GUID of its category: a fixed group's internal name
      // (e.g. "Expenses") is no GUID and would never reopen.
      const auto* tab = dynamic_cast<const TsxVirtualCategoryTab*>(FPages->GetTabInfo(i).PageContainer.data());
      if (tab && !tab->GetID().isNull())
        tabs.emplace_back(i, sxGUIDRoutines::GUIDToText(tab->GetID()));
    }
  } catch (...) {
    FPages->UnLockItems();
    throw;
  }
  FPages->UnLockItems();
  return tabs;
}

double TsxMoneyPagesAdapter::MoneyControlZoom() const
{
  const TsxZoomController* zoom = FPages->ZoomController();
  // Without a zoom controller the zoom counts as 1.
  return zoom ? zoom->Zoom() : 1.0;
}

void TsxMoneyPagesAdapter::SetMoneyControlZoom(double AValue)
{
  if (TsxZoomController* zoom = FPages->ZoomController())
    zoom->SetZoom(AValue);
}

// Sums the widths of the columns that are both visible and not hidden, e.g. 100 and 80 shown with
// 60 hidden gives 180; 0 without a money control.
int TsxMoneyPagesAdapter::RecalcMoneyControlGridWidth()
{
  TsxMoneyControl* control = FPages->MoneyControl();
  if (!control)
    return 0;
  // The columns as a zoom of 1 lays them out: the stored widths of those that show.
  int width = 0;
  for (int c = 0; c < control->ColCount(); ++c)
    if (const TsxCustomCol* col = control->GetCol(c); col && col->Visible() && !col->IsHidden())
      width += col->Width();
  return width;
}

int TsxMoneyPagesAdapter::MoneyControlRoom() const
{
  const TsxMoneyControl* control = FPages->MoneyControl();
  if (!control)
    return 0;
  // The rows of a table are more than its window holds: its scroll bar takes its part.
  const int bar = control->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, control);
  // Clamped at 0: a control 10 pixels wide with a 17-pixel scroll bar leaves 0, not -7.
  return std::max(0, control->width() - bar);
}

// --- IsxDataFilePages ---

QString TsxMoneyPagesAdapter::FileFolder() const
{
  return FPages->FileFolder();
}

void TsxMoneyPagesAdapter::SetFileFolder(const QString& AFolder)
{
  FPages->SetFileFolder(AFolder);
}

void TsxMoneyPagesAdapter::SetConfigFileName(const QString& AName)
{
  FPages->SetConfigFileName(AName);
}

QString TsxMoneyPagesAdapter::DataFileName() const
{
  return FPages->DataFileName();
}

void TsxMoneyPagesAdapter::SetDataFileName(const QString& AName)
{
  FPages->SetDataFileName(AName);
}

bool TsxMoneyPagesAdapter::ConfigLoadOK() const
{
  return FPages->ConfigLoadOK();
}

bool TsxMoneyPagesAdapter::DataLoadOK() const
{
  return FPages->DataLoadOK();
}

void TsxMoneyPagesAdapter::LoadConfig()
{
  FPages->LoadConfig(FPages->ConfigFilePathName());
}

void TsxMoneyPagesAdapter::LoadData()
{
  FPages->LoadData(FPages->DataFilePathName());
}

void TsxMoneyPagesAdapter::LoadAllYears()
{
  // Loading all years is the pages' history load.
  FPages->EnsureHistoryLoaded();
}

void TsxMoneyPagesAdapter::WhenAllYearsLoaded(std::function<void()> AStep)
{
  FPages->WhenHistoryLoaded(std::move(AStep));
}

void TsxMoneyPagesAdapter::SaveConfig()
{
  FPages->SaveConfig(FPages->ConfigFilePathName());
}

// The number of grid configurations the pages keep; SaveConfigPart writes one of them to the
// configuration file.
int TsxMoneyPagesAdapter::ConfigParts() const
{
  return TsxMoneyPages::ConfigGridCount();
}

void TsxMoneyPagesAdapter::SaveConfigPart(int APart)
{
  FPages->SaveGridConfig(APart, FPages->ConfigFilePathName());
}

void TsxMoneyPagesAdapter::SaveData()
{
  FPages->SaveData(FPages->DataFilePathName());
}

bool TsxMoneyPagesAdapter::DataChanged() const
{
  return FPages->DataChanged();
}

QString TsxMoneyPagesAdapter::PeriodText() const
{
  const TsxPeriodController* controller = FPages->GetPeriodController();
  if (!controller)
    return QString();
  // A fixed text in the all-years mode, else the year shown as a number; empty without a period
  // controller.
  return controller->AllYearsMode() ? QStringLiteral("Все года") : QString::number(controller->Year());
}

// The current grid's operations plus the past years'. The history is loaded first, even from this
// const method, so the count covers every year, e.g. 120 plus 3000 gives 3120.
int TsxMoneyPagesAdapter::OperationCount() const
{
  int count = 0;
  if (const auto* operations = FPages->Operations())
    count += operations->OperationCount();
  FPages->EnsureHistoryLoaded();
  if (const auto* history = FPages->HystOps())
    count += history->OperationCount();
  return count;
}

int TsxMoneyPagesAdapter::DroppedOperationCount() const
{
  // 0 when the operations grid has no money co-operations binder.
  const auto* binder = dynamic_cast<const TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(FPages->Operations()));
  return binder ? binder->DroppedOperationCount() : 0;
}

// Gathers the ID notes of both operation grids' loaders into one text, then appends the row notes
// of the portfolio and money-control loaders and the binder's note of recomputed totals. Non-empty
// parts are joined by a blank line (CRLF twice); the result is empty when no part says anything.
QString TsxMoneyPagesAdapter::OperationIDNotes() const
{
  TsxOperationIDNotes notes;
  for (TsxCustomMoneyOperations* grid : {static_cast<TsxCustomMoneyOperations*>(FPages->Operations()),
                                         static_cast<TsxCustomMoneyOperations*>(FPages->HystOps())})
    if (const auto* loader = grid ? dynamic_cast<const TsxMoneyOperationsLoader*>(grid->GridLoader()) : nullptr)
      notes.Add(loader->IDNotes());
  // The years whose stored totals the operations replaced are told with them, in the same box,
  // and so are the rows the configuration's reading gave a code of their own.
  QString text = notes.Text();
  QStringList rows;
  for (TsxTreeGrid* grid : {static_cast<TsxTreeGrid*>(FPages->Portfolio()), static_cast<TsxTreeGrid*>(FPages->MoneyControl())})
    if (const auto* loader = grid ? dynamic_cast<const TsxTreeGridLoader*>(grid->GridLoader()) : nullptr)
      rows.append(loader->RowNotes());
  if (const QString told = TsxTreeGridLoader::RowNotesText(rows); !told.isEmpty())
    text = text.isEmpty() ? told : text + QStringLiteral("\r\n\r\n") + told;
  if (const auto* binder = dynamic_cast<const TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(FPages->Operations())))
    if (const QString totals = binder->RecomputedTotalsNote(); !totals.isEmpty())
      text = text.isEmpty() ? totals : text + QStringLiteral("\r\n\r\n") + totals;
  return text;
}

void TsxMoneyPagesAdapter::ResetTagsControl()
{
  if (TsxTagsControl* tags = FPages->Tags()) {
    tags->ClearGrid();
    tags->SetDefaultConfig();
  }
}

namespace {

// Holds the pages' unsaved-marks guard for as long as this object lives; Written passes straight
// to it.
class TsxPagesUnsavedMarks : public IsxUnsavedMarks
{
public:
  explicit TsxPagesUnsavedMarks(TsxMoneyPages* APages) : FGuard(APages) {}
  void Written() override { FGuard.Written(); }

private:
  TsxMoneyPages::TsxUnsavedMarksGuard FGuard;
};

} // namespace

// The caller owns the marks and calls Written once the file is on disk.
std::unique_ptr<IsxUnsavedMarks> TsxMoneyPagesAdapter::KeepUnsavedMarks()
{
  return std::make_unique<TsxPagesUnsavedMarks>(FPages);
}

void TsxMoneyPagesAdapter::SetFileNotices(TsxFileNotice ABackup, TsxCorruptFileNotice ACorrupt)
{
  // The backup notice and the corrupt-file notice are both handed to the pages.
  FPages->SetOnBackupFile(std::move(ABackup));
  FPages->SetOnCorruptFile(std::move(ACorrupt));
}

// --- IsxMoneyPagesGrids ---

TsxCustomMoneyOperations* TsxMoneyPagesAdapter::OperationsGrid() const
{
  return FPages->Operations();
}

TsxCustomMoneyOperations* TsxMoneyPagesAdapter::HistoryOperationsGrid() const
{
  // Whoever reads the past years reads all of them.
  FPages->EnsureHistoryLoaded();
  return FPages->HystOps();
}

TsxMoneyControl* TsxMoneyPagesAdapter::MoneyControlGrid() const
{
  return FPages->MoneyControl();
}

TsxPortfolioControl* TsxMoneyPagesAdapter::PortfolioControlGrid() const
{
  return FPages->Portfolio();
}

// --- IsxMoneyControlControllers ---

TsxPeriodController* TsxMoneyPagesAdapter::PeriodController() const
{
  return FPages->GetPeriodController();
}

TsxZoomController* TsxMoneyPagesAdapter::ZoomController() const
{
  return FPages->ZoomController();
}

TsxDisplaySettingsController* TsxMoneyPagesAdapter::DisplaySettingsController() const
{
  return FPages->DisplaySettings();
}

// --- IsxPatchPages ---

TsxMoneyControlGrid* TsxMoneyPagesAdapter::MoneyControl() const
{
  return FPages->MoneyControl();
}

TsxPortfolioControlGrid* TsxMoneyPagesAdapter::PortfolioControl() const
{
  return FPages->Portfolio();
}

TsxTagsControlGrid* TsxMoneyPagesAdapter::TagsControl() const
{
  return FPages->Tags();
}

TsxCustomMoneyOperationsGrid* TsxMoneyPagesAdapter::MoneyOperations() const
{
  return FPages->Operations();
}

TsxCustomMoneyOperationsGrid* TsxMoneyPagesAdapter::HistoryOperations() const
{
  // Like HistoryOperationsGrid, the past years are loaded before the grid is handed out.
  FPages->EnsureHistoryLoaded();
  return FPages->HystOps();
}

// --- IsxPatchAccounting ---

bool TsxMoneyPagesAdapter::HasAccounting() const
{
  // True only with a manager that supports the operations service and whose accounting service is
  // a TsxAccountingService.
  return FManager && FManager->Supports<IsxOperationsService>() &&
         dynamic_cast<TsxAccountingService*>(FManager->Service(TsxAppServiceKind::askAccounting));
}

double TsxMoneyPagesAdapter::MinOperationDate()
{
  IsxOperationsService* operations = FManager ? FManager->Supports<IsxOperationsService>() : nullptr;
  // 0 without a manager or an operations service.
  return operations ? operations->MinOperationDate() : 0;
}

void TsxMoneyPagesAdapter::SetStartYear(int AYear)
{
  // Does nothing unless the manager's accounting service is a TsxAccountingService.
  if (auto* accounting =
          FManager ? dynamic_cast<TsxAccountingService*>(FManager->Service(TsxAppServiceKind::askAccounting)) : nullptr)
    accounting->SetStartYear(AYear);
}
