#pragma once
// The layer of the application manager that creates the fourteen services, owns them,
// frees them in a fixed order and answers every service interface with its one live
// service of that kind. It also reads and writes the view, accounting and period settings.

#include "app/sxAppManager.h"
#include "app/sxAccountingService.h"
#include "app/sxAppServicesIntf.h"
#include "app/sxDataFileService.h"
#include "app/sxGovernorService.h"
#include "app/sxCustomAppService.h"
#include "persistence/sxBackupServiceIntf.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// The services, in the order in which they are created.
enum class TsxAppServiceKind : std::uint8_t
{
  askMainForm,
  askCurrency,
  askAppMenus,
  askGovernor,
  askCommands,
  askDataFile,
  askDisplaySettings,
  askTabs,
  askMoneyOps,
  askExport,
  askBackup,
  askEditing,
  askAccounting,
  askRepository
};
inline constexpr int cAppServiceCount = 14;

class QMenu;
class QObject;
class TsxCustomGrid;
class TsxDisplaySettingsController;
class TsxPeriodController;
class TsxZoomController;
class TsxDataExportService;

// An object that offers the operations-editor events: an operation inserted, to be shown
// for editing, or deleted.
class IsxOperationsEditor
{
public:
  using TsxOperationEditorEvent = std::function<void(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)>;

  virtual ~IsxOperationsEditor() = default;

  virtual void SetOnInsertOperation(TsxOperationEditorEvent AEvent) = 0;
  virtual void SetOnEditOperation(TsxOperationEditorEvent AEvent) = 0;
  virtual void SetOnDeleteOperation(TsxOperationEditorEvent AEvent) = 0;
};

// The menus a grid gets from the command service: its context menus and its long-press menus.
class IsxGridMenusService
{
public:
  virtual ~IsxGridMenusService() = default;

  virtual void AttachPopupMenusToGrid(TsxCustomGrid* AGrid) = 0;
  virtual void AttachPressureMenusToGrid(TsxCustomGrid* AGrid) = 0;
};

// The tab-list menu: it opens a fixed page through the event it is given.
class IsxTabListMenuService
{
public:
  // Opens the page and sets ATabIndex to its tab (-1 when it cannot be opened).
  using TsxAddTabEvent = std::function<void(TsxMoneyPage APage, int& ATabIndex)>;

  virtual ~IsxTabListMenuService() = default;

  virtual void SetOnAddTab(TsxAddTabEvent AEvent) = 0;
  // The tab's item: a fixed page's is unchecked, a category tab's deleted.
  virtual void DelTabMenuItemByTabIndex(int ATabIndex) = 0;
  // Copies the source's items (and their sub-items) ahead of the destination's own, after
  // taking out the copies of an earlier import.
  virtual bool ImportPopupMenuItems(QMenu* ADstMenu, QMenu* ASrcMenu, bool ACopyDefaults) = 0;
};

// What the manager offers to those that hold it (file patchers, actions): the money control's
// controllers, the grids' menus and the wiring of operations editors.
class IsxAppManagerFacade
{
public:
  virtual ~IsxAppManagerFacade() = default;

  virtual TsxZoomController* GetZoomController() const = 0;
  virtual TsxDisplaySettingsController* GetDisplaySettings() const = 0;
  virtual TsxPeriodController* GetPeriodController() const = 0;
  virtual void AttachPopupMenusToGrid(TsxCustomGrid* AGrid) = 0;
  virtual void AttachPressureMenusToGrid(TsxCustomGrid* AGrid) = 0;
  // The editor's insert, edit and delete events go to the operations service.
  virtual void AttachToOperationsEditing(IsxOperationsEditor* AEditor) = 0;
};

// How the view, accounting and period settings read and are written. A missing variable
// is an empty optional.
namespace sxAppViewConfig {

using TsxValue = std::optional<QString>;

// "COMPACT" (exact) is the compact view; anything else the normal one.
bool ReadCompactView(const TsxValue& AValue);
QString WriteCompactView(bool AValue);
// "true" in any case is on.
bool ReadTrue(const TsxValue& AValue);
QString WriteTrue(bool AValue);
TsxCurrencyDisplayMode ReadCurrencyDisplayMode(const TsxValue& AValue);
QString WriteCurrencyDisplayMode(TsxCurrencyDisplayMode AValue);
// A number with ".", then with ",", then in the locale's form; nothing when none reads.
std::optional<double> ReadZoom(const TsxValue& AValue);
// "." as the separator, no grouping, "0" for zero.
QString WriteZoom(double AValue);
// A Boolean text ("True", "False", any case) or a number (not 0 is true); else false.
bool ReadBooleanText(const TsxValue& AValue);
QString WriteBooleanText(bool AValue);
// "SIMPLE" (exact) or missing is the simple mode; anything else the advanced one.
TsxMoneyAccountingMode ReadAccountingMode(const TsxValue& AValue);
QString WriteAccountingMode(TsxMoneyAccountingMode AValue);
// "MIN" and "MAX" (exact); anything else the middle choice.
TsxDisplayAdditionalPeriodsChoice ReadPeriodChoice(const TsxValue& AValue);
QString WritePeriodChoice(TsxDisplayAdditionalPeriodsChoice AValue);
// Missing: nothing (the start year stays). Unreadable, before 1900 or after ACurrentYear: 1900.
std::optional<TsxYear> ReadStartYear(const TsxValue& AValue, TsxYear ACurrentYear);

// The zoom that lets the money control fill the screen: screen width / (grid width - 100),
// enlarged by 1.2, when the grid (the width of its shown columns at zoom 1) is wider than 100
// pixels and that comes above 1; but never more than the zoom at which those columns fit
// ARoom, the width the control shows them in (when known, above 0). Nothing when that leaves
// no zoom above 1: the zoom the control has stays (never taken below it).
std::optional<double> AutoZoom(int AScreenWidth, int AGridWidth, int ARoom);

} // namespace sxAppViewConfig

class TsxAppManagerAggregated : public TsxAppManagerEx, public IsxAppManagerFacade
{
public:
  // Makes one service of a kind (not yet initialised).
  using TsxAppServiceFactory = std::function<std::unique_ptr<TsxCustomAppService>(TsxAppManagerEx& AManager)>;

  explicit TsxAppManagerAggregated(QObject* AOwner = nullptr);
  ~TsxAppManagerAggregated() override;

  // Frees the services in their order, then the lower layers' parts.
  void teardown() override;

  // The factory of a kind; set before CreateServices to put another service in its place.
  void SetServiceFactory(TsxAppServiceKind AKind, TsxAppServiceFactory AFactory);
  // Creates the fourteen services in their order (each step first frees the service of its
  // kind it replaces) and wires them to each other.
  void CreateServices();
  // Makes the service of one kind anew.
  void CreateService(TsxAppServiceKind AKind);
  // Frees the services in the order that lets none of them outlive what it uses.
  void FreeServices();

  TsxCustomAppService* Service(TsxAppServiceKind AKind) const;
  // The interface of the one live service that implements it; nullptr when none does.
  template <typename I>
  I* Supports() const
  {
    for (const auto& service : FServiceObjects)
      if (auto* found = dynamic_cast<I*>(service.get()))
        return found;
    return nullptr;
  }

  // The last normal bounds of the main window (the main-window service's).
  QRect GetLastWindowBounds() const override;
  void RestoreTabPageFromConfig(const QByteArray& ATabAppmt) override;
  // False without a tabs service.
  bool TabsLocked() const;
  void SaveLastWindowBounds();
  void SaveLastWindowState();
  void FlushDataCache();
  void FlushDataCacheOnClose();
  bool BackupBeforeAction(const QString& AAction, const QString& ABackupComment);
  void BackupDataFile(const QString& ABackupComment);
  bool IsNewFile() const;
  void ConvertDataFilesToLatestFormat();
  // A copy under a new GUID; the caller's record is left as it is.
  void CopyOperation(TsxMoneyOperationInfo AOperationInfo);

  // IsxAppManagerFacade: the money control's controllers (nullptr without the pages), the
  // command service's menus (nothing without it) and the operations service.
  TsxZoomController* GetZoomController() const override;
  TsxDisplaySettingsController* GetDisplaySettings() const override;
  TsxPeriodController* GetPeriodController() const override;
  void AttachPopupMenusToGrid(TsxCustomGrid* AGrid) override;
  void AttachPressureMenusToGrid(TsxCustomGrid* AGrid) override;
  void AttachToOperationsEditing(IsxOperationsEditor* AEditor) override;

  // The main-window service's events.
  void SetOnFullScreenChanged(TsxAppMainFormService::TsxNotifyEvent AEvent);
  void SetOnCompactViewChanged(TsxAppMainFormService::TsxNotifyEvent AEvent);
  // The backup service's events around a restore.
  void SetOnBackupRestoreConfirm(TsxBackupRestoreConfirmEvent AEvent);
  void SetOnBackupRestored(TsxBackupFolderEvent AEvent);
  void SetOnBackupRestoreFailed(TsxBackupRestoreFailedEvent AEvent);
  // The data-file service's events.
  void SetOnConfirmBackupBeforeAction(TsxDataFileService::TsxConfirmBackupEvent AEvent);
  void SetAfterConfigLoad(TsxDataFileService::TsxNotifyEvent AEvent);
  void SetAfterConfigSave(TsxDataFileService::TsxNotifyEvent AEvent);
  void SetAfterNewDataFile(TsxDataFileService::TsxNotifyEvent AEvent);
  void SetOnLoadFailed(TsxDataFileService::TsxLoadFailedEvent AEvent);
  // Tells the data-file service that a new file is being made.
  void SetNewFileWillBeCreated(bool AValue);
  // The governor service's question before a command runs.
  void SetOnConfirmAppCommand(TsxGovernorService::TsxConfirmAppCommandEvent AEvent);
  // The accounting service's start-year and period events.
  void SetOnStartYearChangeRequest(TsxAccountingService::TsxStartYearChangeRequestEvent AEvent);
  void SetOnPeriodWidthChanged(IsxAccountingService::TsxPeriodOptionsEvent AEvent);
  void SetOnPeriodWidthChangeRequest(IsxAccountingService::TsxPeriodOptionsChangeRequestEvent AEvent);
  // The data export service's success event.
  void SetOnExportSuccess(std::function<void(TsxDataExportService* ASender, const QString& AFileName)> AEvent);
  // No service imports: setting it is ignored and it reads unset.
  using TsxImportSuccessEvent = std::function<void(QObject* ASender, const QString& AFileName)>;
  void SetOnImportSuccess(const TsxImportSuccessEvent& /*AEvent*/) {}
  TsxImportSuccessEvent OnImportSuccess() const { return nullptr; }

protected:
  // The view, accounting and period settings in their order, then the window and tabs.
  void ApplyWindowConfig() override;
  void CollectWindowConfig() override;

private:
  void FreeService(TsxAppServiceKind AKind);
  void WireService(TsxAppServiceKind AKind, TsxCustomAppService* AReplaced);
  void ApplyZoom();
  // Context menus, then long-press menus, on the money, portfolio, tags and analytics grids.
  void AttachGridMenus();
  static std::size_t Slot(TsxAppServiceKind AKind) { return static_cast<std::size_t>(AKind); }

  std::array<TsxAppServiceFactory, cAppServiceCount> FFactories;
  std::array<std::unique_ptr<TsxCustomAppService>, cAppServiceCount> FServiceObjects;
  bool FTornDown = false;
};
