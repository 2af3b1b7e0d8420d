#pragma once
// The interfaces of the application services that the aggregated manager itself uses to
// apply and collect the settings and to wire the services to each other. The services
// present them; the manager answers them by handing every call to its one live service of
// that kind.

#include "core/sxAccountingMode.h"
#include "core/sxCommonTypes.h"
#include "grid/sxPeriodController.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class IsxBackupService;
class IsxEntity;
class QObject;
class IsxBackupsController;
enum class TsxMoneyPage : std::uint8_t;

// Balances per period, or accumulated from the start.
enum class TsxMoneySaldoMode : std::uint8_t
{
  mscmDiscrete,
  mscmCumulative
};
// What the accounts show: their transactions or their rests.
enum class TsxAccountsOverturnDisplay : std::uint8_t
{
  aovTransactions,
  aovRests
};

// The accounting settings and the period options of the money pages.
class IsxAccountingService
{
public:
  using TsxPeriodOptionsEvent = std::function<void()>;
  // Asked before new period options (AValue) apply; AAllow comes in true.
  using TsxPeriodOptionsChangeRequestEvent = std::function<void(const TsxPeriodControllerOptions& AValue, bool& AAllow)>;

  virtual ~IsxAccountingService() = default;

  virtual TsxMoneyAccountingMode GetAccountingMode() const = 0;
  virtual void SetAccountingMode(TsxMoneyAccountingMode AValue) = 0;
  virtual TsxMoneySaldoMode GetSaldoMode() const = 0;
  virtual void SetSaldoMode(TsxMoneySaldoMode AValue) = 0;
  virtual bool GetShowPlan() const = 0;
  virtual void SetShowPlan(bool AValue) = 0;
  virtual TsxAccountsOverturnDisplay GetAccountsOverturnDisplay() const = 0;
  virtual void SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay AValue) = 0;
  virtual TsxPeriodControllerOptions GetPeriodOptions() const = 0;
  virtual void SetPeriodOptions(const TsxPeriodControllerOptions& AValue) = 0;

  // The handlers that follow the service when it is made anew.
  virtual TsxPeriodOptionsEvent GetOnPeriodWidthChanged() const = 0;
  virtual void SetOnPeriodWidthChanged(TsxPeriodOptionsEvent AEvent) = 0;
  virtual TsxPeriodOptionsChangeRequestEvent GetOnPeriodOptionsChangeRequest() const = 0;
  virtual void SetOnPeriodOptionsChangeRequest(TsxPeriodOptionsChangeRequestEvent AEvent) = 0;
};

// How currencies are shown beside values.
class IsxDisplaySettingsService
{
public:
  virtual ~IsxDisplaySettingsService() = default;

  virtual TsxCurrencyDisplayMode GetCurrencyDisplayMode() const = 0;
  virtual void SetCurrencyDisplayMode(TsxCurrencyDisplayMode AValue) = 0;
};

// The tabs of the money pages.
class IsxTabsService
{
public:
  using TsxBackupsControllerRequest = std::function<IsxBackupsController*()>;

  virtual ~IsxTabsService() = default;

  // Opens (or finds) the tags, backups or settings page and answers its tab index; -1 for
  // another page or while the tabs are locked. The page is not activated.
  virtual int ShowTab(TsxMoneyPage ATabType) = 0;
  // Makes the tab active when it is enabled and shown; false when it is not active then.
  virtual bool ActivateTab(int ATabIndex) = 0;
  // The separate tab of the entity's row in the grid whose repository holds it; -1 when none.
  virtual int ShowEntityInSeparateTab(QObject* ASender, const std::shared_ptr<IsxEntity>& AEntity) = 0;

  // Reopens a user tab from what its "CustomPage-" variable holds.
  virtual void RestoreTabPageFromConfig(const QByteArray& ATabAppmt) = 0;
  // True while the tabs are kept disabled for a backup restore.
  virtual bool TabsLocked() const = 0;
  // Where the backups page gets the backups controller from.
  virtual void SetOnBackupsControllerNeeded(TsxBackupsControllerRequest AEvent) = 0;
};

// The data file's life cycle; it takes the backup service from the manager.
class IsxDataFileService
{
public:
  virtual ~IsxDataFileService() = default;

  virtual void SetBackupService(IsxBackupService* AService) = 0;
  // A new file was started in this run and holds no operations yet.
  virtual bool IsNewFile() const = 0;
  virtual void ConvertDataFilesToLatestFormat() = 0;
  virtual void FlushDataCache() = 0;
  // Offers a backup of the data file before a risky action; false when the user refuses.
  virtual bool BackupBeforeAction(const QString& AAction, const QString& AComment) = 0;
  virtual std::uint32_t GetLoadedFormatVersion() const = 0;
  virtual std::uint32_t GetCurrentFormatVersion() = 0;
  // Puts the backup's data file in place of the data file, after the questions; a backup whose
  // file does not read is refused before anything is written. True when the restored file
  // loaded.
  virtual bool DoRestoreBackup(QObject* ASender, const QString& ABackupName) = 0;
  virtual bool DoRemoveBackup(QObject* ASender, const QString& ABackupName) = 0;
};

class TsxZoomController;
class TsxDisplaySettingsController;

// The money control's controllers that the accounting and display-settings services drive.
// The money pages answer it (the services ask the manager's pages for it); any may be null.
class IsxMoneyControlControllers
{
public:
  virtual ~IsxMoneyControlControllers() = default;

  virtual TsxPeriodController* PeriodController() const = 0;
  virtual TsxZoomController* ZoomController() const = 0;
  virtual TsxDisplaySettingsController* DisplaySettingsController() const = 0;
};
