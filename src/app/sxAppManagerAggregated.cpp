/*
 * Creates the application's services from one factory per service kind, links them to each other,
 * and maps the window and view settings to and from the config variables. The constructor fills
 * every factory slot. CreateServices builds each kind in enum order, and CreateService links the
 * new service to the live ones. teardown frees them in cFreeOrder before the base manager stops
 * the updater and the restart timer. The forwarding methods look up a service by interface
 * (Supports) or by its slot with dynamic_cast, and do nothing when it is absent. ApplyWindowConfig
 * feeds the variables through the sxAppViewConfig readers into the services, and
 * CollectWindowConfig writes them back with the matching writers.
 */
#include "app/sxAppManagerAggregated.h"

#include "app/sxAccountingService.h"
#include "app/sxBackupService.h"
#include "app/sxCommandService.h"
#include "app/sxDataExportService.h"
#include "app/sxDataFileService.h"
#include "app/sxDisplaySettingsService.h"
#include "app/sxEditDialogService.h"
#include "app/sxGovernorService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxOperationsService.h"
#include "app/sxRepositoryService.h"
#include "app/sxTabListMenuService.h"
#include "app/sxTabsService.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Names of the config variables that ApplyWindowConfig reads and CollectWindowConfig writes; each
// pairs with one reader and one writer of sxAppViewConfig.
const QString cViewStyle = QStringLiteral("ViewStyle");
const QString cFullScreen = QStringLiteral("FullScreen");
const QString cCurrencyDisplayMode = QStringLiteral("CurrencyDisplayMode");
const QString cGridZoomValue = QStringLiteral("GridZoomValue");
const QString cMainFormPlansShown = QStringLiteral("MainFormPlansShown");
const QString cRestsDynamics = QStringLiteral("RestsDynamics");
const QString cIsSaldoIncremental = QStringLiteral("IsSaldoIncremental");
const QString cAccountingMode = QStringLiteral("AccountingMode");
const QString cPeriodFutureYears = QStringLiteral("PeriodFutureYears");
const QString cPeriodForthcoming = QStringLiteral("PeriodForthcoming");
const QString cPeriodPastYears = QStringLiteral("PeriodPastYears");
const QString cPeriodStartYear = QStringLiteral("PeriodStartYear");

// The order in which the services are freed.
constexpr std::array<TsxAppServiceKind, cAppServiceCount> cFreeOrder{
  TsxAppServiceKind::askDataFile,  TsxAppServiceKind::askMainForm,        TsxAppServiceKind::askTabs,
  TsxAppServiceKind::askAppMenus,  TsxAppServiceKind::askCommands,        TsxAppServiceKind::askCurrency,
  TsxAppServiceKind::askMoneyOps,  TsxAppServiceKind::askDisplaySettings, TsxAppServiceKind::askBackup,
  TsxAppServiceKind::askEditing,   TsxAppServiceKind::askGovernor,        TsxAppServiceKind::askAccounting,
  TsxAppServiceKind::askRepository, TsxAppServiceKind::askExport};

// The backup service as one of the application services.
class TsxAppBackupService : public TsxBackupService, public TsxCustomAppService
{
public:
  // Only TsxCustomAppService receives the manager; the TsxBackupService base is
  // default-constructed.
  explicit TsxAppBackupService(TsxAppManagerEx& AManager) : TsxCustomAppService(AManager) {}
};

// ---------------------------------------------------------------------------------------
// Stand-ins: to be replaced by the services themselves as they land. They keep what the
// settings put into them, so that the settings survive a load and a save meanwhile.

// A service whose interfaces are not there yet: it only takes its place in the list.
class TsxStandInAppService : public TsxCustomAppService
{
public:
  using TsxCustomAppService::TsxCustomAppService;
};

// Wraps construction of T as a factory; T must be constructible from a TsxAppManagerEx reference.
template <typename T>
TsxAppManagerAggregated::TsxAppServiceFactory factoryOf()
{
  // The lambda captures nothing, so the factory has no state and copies of it are interchangeable.
  return [](TsxAppManagerEx& AManager) -> std::unique_ptr<TsxCustomAppService> { return std::make_unique<T>(AManager); };
}

// The factory a kind starts with; the constructor calls this once for each kind index from 0 to
// cAppServiceCount - 1.
TsxAppManagerAggregated::TsxAppServiceFactory defaultFactory(TsxAppServiceKind AKind)
{
  switch (AKind) {
  case TsxAppServiceKind::askMainForm:
    return factoryOf<TsxAppMainFormService>();
  case TsxAppServiceKind::askBackup:
    return factoryOf<TsxAppBackupService>();
  case TsxAppServiceKind::askDataFile:
    return factoryOf<TsxDataFileService>();
  case TsxAppServiceKind::askDisplaySettings:
    return factoryOf<TsxDisplaySettingsService>();
  case TsxAppServiceKind::askTabs:
    return factoryOf<TsxTabsService>();
  case TsxAppServiceKind::askAppMenus:
    return factoryOf<TsxTabListMenuService>();
  case TsxAppServiceKind::askAccounting:
    return factoryOf<TsxAccountingService>();
  case TsxAppServiceKind::askMoneyOps:
    return factoryOf<TsxOperationsService>();
  case TsxAppServiceKind::askExport:
    return factoryOf<TsxDataExportService>();
  case TsxAppServiceKind::askGovernor:
    return factoryOf<TsxGovernorService>();
  case TsxAppServiceKind::askRepository:
    return factoryOf<TsxRepositoryService>();
  case TsxAppServiceKind::askEditing:
    return factoryOf<TsxEditDialogService>();
  case TsxAppServiceKind::askCurrency:
    return factoryOf<TsxMainCurrencyService>();
  case TsxAppServiceKind::askCommands:
    return factoryOf<TsxCommandService>();
  // A kind without its own case still gets a factory, TsxStandInAppService, so no slot is left
  // empty by default.
  default:
    return factoryOf<TsxStandInAppService>();
  }
}

} // namespace

// ---------------------------------------------------------------------------------------
// sxAppViewConfig

bool sxAppViewConfig::ReadCompactView(const TsxValue& AValue)
{
  // Only the exact, case-sensitive text "COMPACT" gives true; a missing variable or any other
  // text, "compact" included, gives false.
  return AValue && *AValue == QLatin1String("COMPACT");
}

// "NORMAL" reads back as false because it is not "COMPACT".
QString sxAppViewConfig::WriteCompactView(bool AValue)
{
  return AValue ? QStringLiteral("COMPACT") : QStringLiteral("NORMAL");
}

bool sxAppViewConfig::ReadTrue(const TsxValue& AValue)
{
  // Compared ignoring case and without trimming: "TRUE" gives true, while "1", " true" or a
  // missing variable give false.
  return AValue && AValue->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString sxAppViewConfig::WriteTrue(bool AValue)
{
  return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

// Matches are case-sensitive; missing or unknown text falls to cudmWhenNeeded. Its written form
// "WHEN_NEEDED" also reaches that default, so it round-trips.
TsxCurrencyDisplayMode sxAppViewConfig::ReadCurrencyDisplayMode(const TsxValue& AValue)
{
  if (AValue && *AValue == QLatin1String("NOCHANGE"))
    return TsxCurrencyDisplayMode::cudmNoChange;
  if (AValue && *AValue == QLatin1String("FULL"))
    return TsxCurrencyDisplayMode::cudmFull;
  return TsxCurrencyDisplayMode::cudmWhenNeeded;
}

QString sxAppViewConfig::WriteCurrencyDisplayMode(TsxCurrencyDisplayMode AValue)
{
  switch (AValue) {
  case TsxCurrencyDisplayMode::cudmNoChange:
    return QStringLiteral("NOCHANGE");
  case TsxCurrencyDisplayMode::cudmFull:
    return QStringLiteral("FULL");
  default:
    return QStringLiteral("WHEN_NEEDED");
  }
}

// Tries three readings in turn: the C locale ("1.25"), then commas read as dots ("1,25" becomes
// "1.25"), then the system locale on the untouched text. A missing variable, text no reading
// accepts, or an infinite or NaN result gives nothing.
std::optional<double> sxAppViewConfig::ReadZoom(const TsxValue& AValue)
{
  if (!AValue)
    return std::nullopt;
  const QString text = AValue->trimmed();
  bool ok = false;
  double value = QLocale::c().toDouble(text, &ok);
  if (!ok) {
    // A copy is needed because QString::replace changes the string in place, and the original text
    // is still wanted for the system-locale attempt.
    QString comma = text;
    value = QLocale::c().toDouble(comma.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  }
  if (!ok)
    value = QLocale().toDouble(text, &ok);
  if (!ok || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// QString::number is locale-independent, so the written value is the C-locale form that ReadZoom
// tries first; 15 significant digits keep 1.25 as "1.25". The zero test also turns -0.0 into "0".
QString sxAppViewConfig::WriteZoom(double AValue)
{
  if (AValue == 0)
    return QStringLiteral("0");
  return QString::number(AValue, 'g', 15);
}

// Trims, then accepts "True" or "False" ignoring case. Otherwise any number the C locale reads and
// that is not zero means true: "1" and "2.5" give true, while "0", "yes" and a missing variable
// give false.
bool sxAppViewConfig::ReadBooleanText(const TsxValue& AValue)
{
  if (!AValue)
    return false;
  const QString text = AValue->trimmed();
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const double number = QLocale::c().toDouble(text, &ok);
  return ok && number != 0;
}

QString sxAppViewConfig::WriteBooleanText(bool AValue)
{
  return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

// A missing variable or exactly "SIMPLE" gives simple mode; every other text, including lowercase
// "simple", gives advanced mode.
TsxMoneyAccountingMode sxAppViewConfig::ReadAccountingMode(const TsxValue& AValue)
{
  return !AValue || *AValue == QLatin1String("SIMPLE") ? TsxMoneyAccountingMode::macmSimple
                                                       : TsxMoneyAccountingMode::macmAdvanced;
}

QString sxAppViewConfig::WriteAccountingMode(TsxMoneyAccountingMode AValue)
{
  return AValue == TsxMoneyAccountingMode::macmAdvanced ? QStringLiteral("ADVANCED") : QStringLiteral("SIMPLE");
}

// Only the exact texts "MIN" and "MAX" pick those choices; anything else, missing included, gives
// dapercMid.
TsxDisplayAdditionalPeriodsChoice sxAppViewConfig::ReadPeriodChoice(const TsxValue& AValue)
{
  if (AValue && *AValue == QLatin1String("MIN"))
    return TsxDisplayAdditionalPeriodsChoice::dapercMin;
  if (AValue && *AValue == QLatin1String("MAX"))
    return TsxDisplayAdditionalPeriodsChoice::dapercMax;
  return TsxDisplayAdditionalPeriodsChoice::dapercMid;
}

QString sxAppViewConfig::WritePeriodChoice(TsxDisplayAdditionalPeriodsChoice AValue)
{
  switch (AValue) {
  case TsxDisplayAdditionalPeriodsChoice::dapercMin:
    return QStringLiteral("MIN");
  case TsxDisplayAdditionalPeriodsChoice::dapercMax:
    return QStringLiteral("MAX");
  default:
    return QStringLiteral("MID");
  }
}

// A missing variable gives nothing, so the caller keeps its current start year. Text that is
// present is trimmed, and if it is not an integer or lies outside 1900..ACurrentYear it becomes
// 1900. For example, "abc" and a year later than ACurrentYear both yield 1900.
std::optional<TsxYear> sxAppViewConfig::ReadStartYear(const TsxValue& AValue, TsxYear ACurrentYear)
{
  if (!AValue)
    return std::nullopt;
  bool ok = false;
  const int year = AValue->trimmed().toInt(&ok);
  if (!ok || year < 1900 || year > ACurrentYear)
    return 1900;
  return year;
}

// The screen width is divided by the grid width less 100, and that ratio is scaled by 1.2.
// Example: screen 1920 and grid 900 give 1920/800 = 2.4 and a zoom of 2.88. With ARoom 1800 the
// cap is floor(1800/900*100)/100 = 2.0, so the result is 2.0. A screen of 0 or less, or a grid of
// 100 or less, gives nothing.
std::optional<double> sxAppViewConfig::AutoZoom(int AScreenWidth, int AGridWidth, int ARoom)
{
  if (AScreenWidth <= 0 || AGridWidth <= 100)
    return std::nullopt;
  const double filling = static_cast<double>(AScreenWidth) / (AGridWidth - 100);
  // A grid that already fills the screen (ratio 1 or less) gets no auto zoom.
  if (filling <= 1)
    return std::nullopt;
  double zoom = filling * 1.2;
  // The screen is not the window: a larger zoom would run the table past its window's edge.
  // Rounded down to hundredths, so that the zoom as the file keeps it still fits.
  if (ARoom > 0)
    zoom = std::min(zoom, std::floor(static_cast<double>(ARoom) / AGridWidth * 100) / 100);
  // The cap can push the zoom to 1 or below (room 850, grid 900 caps at 0.94); then nothing is
  // returned, so auto zoom only ever enlarges.
  if (zoom <= 1)
    return std::nullopt;
  return zoom;
}

// ---------------------------------------------------------------------------------------
// TsxAppManagerAggregated

TsxAppManagerAggregated::TsxAppManagerAggregated(QObject* AOwner) : TsxAppManagerEx(AOwner)
{
  // Only factories are set here; no service exists until CreateServices or CreateService runs, so
  // SetServiceFactory can replace a factory first.
  for (int i = 0; i < cAppServiceCount; ++i)
    FFactories[static_cast<std::size_t>(i)] = defaultFactory(static_cast<TsxAppServiceKind>(i));
}

// Exceptions from teardown are logged and swallowed here, since a destructor must not throw.
TsxAppManagerAggregated::~TsxAppManagerAggregated()
{
  try {
    teardown();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("TsxAppManagerAggregated: "));
  }
}

// The first call frees all services; later calls skip that step but still run the base teardown,
// which the header calls idempotent. Services go first so they are gone before the base stops the
// updater and the restart timer.
void TsxAppManagerAggregated::teardown()
{
  if (!FTornDown) {
    FTornDown = true;
    FreeServices();
  }
  TsxAppManagerEx::teardown();
}

// Takes effect at the next CreateService of that kind. An empty function makes CreateService leave
// that slot empty.
void TsxAppManagerAggregated::SetServiceFactory(TsxAppServiceKind AKind, TsxAppServiceFactory AFactory)
{
  FFactories[Slot(AKind)] = std::move(AFactory);
}

// Builds in enum value order, which differs from cFreeOrder. Each CreateService first frees the
// kind's existing service, so calling this again rebuilds every service.
void TsxAppManagerAggregated::CreateServices()
{
  for (int i = 0; i < cAppServiceCount; ++i)
    CreateService(static_cast<TsxAppServiceKind>(i));
}

// Replaces the service of one kind: it saves the old accounting handlers, frees the old service,
// makes and inits the new one, stores it, then links it to the other live services by kind.
void TsxAppManagerAggregated::CreateService(TsxAppServiceKind AKind)
{
  // The period handlers follow the accounting service when it is made anew.
  IsxAccountingService::TsxPeriodOptionsEvent onPeriodWidthChanged;
  IsxAccountingService::TsxPeriodOptionsChangeRequestEvent onPeriodOptionsChangeRequest;
  // The handlers must be read before FreeService destroys the old service.
  if (auto* old = dynamic_cast<IsxAccountingService*>(FServiceObjects[Slot(AKind)].get())) {
    onPeriodWidthChanged = old->GetOnPeriodWidthChanged();
    onPeriodOptionsChangeRequest = old->GetOnPeriodOptionsChangeRequest();
  }
  // The old service is freed even when there is no factory or the factory returns null; the slot
  // then stays empty.
  FreeService(AKind);
  if (!FFactories[Slot(AKind)])
    return;
  std::unique_ptr<TsxCustomAppService> service = FFactories[Slot(AKind)](*this);
  if (!service)
    return;
  // init runs before the service is stored, so Service(AKind) still returns null during init.
  service->init();
  FServiceObjects[Slot(AKind)] = std::move(service);
  TsxCustomAppService* created = FServiceObjects[Slot(AKind)].get();

  // Looked up once for the data-file and backup cases below.
  auto* backup = Supports<IsxBackupService>();
  switch (AKind) {
  case TsxAppServiceKind::askAppMenus:
    // The menu opens its pages through whichever tabs service is live when it asks.
    if (auto* menus = dynamic_cast<IsxTabListMenuService*>(created))
      menus->SetOnAddTab([this](TsxMoneyPage APage, int& ATabIndex) {
        IsxTabsService* tabs = Supports<IsxTabsService>();
        ATabIndex = tabs ? tabs->ShowTab(APage) : -1;
      });
    break;
  case TsxAppServiceKind::askCommands:
    // Attaches the grid menus to the four money-page grids through whichever service supports
    // IsxGridMenusService.
    AttachGridMenus();
    break;
  case TsxAppServiceKind::askDataFile:
    // Data file and backup are linked from both sides (here and in the backup case), so the link
    // forms whichever of the two is created second.
    if (auto* dataFile = dynamic_cast<IsxDataFileService*>(created); dataFile && backup)
      dataFile->SetBackupService(backup);
    break;
  case TsxAppServiceKind::askTabs:
    if (auto* tabs = dynamic_cast<IsxTabsService*>(created))
      tabs->SetOnBackupsControllerNeeded([this]() -> IsxBackupsController* { return Supports<IsxBackupService>(); });
    break;
  case TsxAppServiceKind::askBackup:
    if (auto* dataFile = Supports<IsxDataFileService>(); dataFile && backup)
      dataFile->SetBackupService(backup);
    break;
  case TsxAppServiceKind::askAccounting:
    if (auto* accounting = dynamic_cast<IsxAccountingService*>(created)) {
      // Only non-empty saved handlers are copied, so the new service keeps its own handlers
      // otherwise.
      if (onPeriodWidthChanged)
        accounting->SetOnPeriodWidthChanged(onPeriodWidthChanged);
      if (onPeriodOptionsChangeRequest)
        accounting->SetOnPeriodOptionsChangeRequest(onPeriodOptionsChangeRequest);
    }
    break;
  default:
    break;
  }
}

// The service is moved out of its slot first, so Service(AKind) already returns null while it
// tears down.
void TsxAppManagerAggregated::FreeService(TsxAppServiceKind AKind)
{
  std::unique_ptr<TsxCustomAppService> service = std::move(FServiceObjects[Slot(AKind)]);
  if (!service)
    return;
  // The data-file service must not keep a backup service that goes.
  if (AKind == TsxAppServiceKind::askBackup)
    if (auto* dataFile = Supports<IsxDataFileService>())
      dataFile->SetBackupService(nullptr);
  // A teardown failure is logged, and the service is destroyed anyway.
  try {
    service->teardown();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("FreeService: "));
  }
  service.reset();
}

// Frees in cFreeOrder: the data file first, then the main form, tabs and menus, and the export
// service last.
void TsxAppManagerAggregated::FreeServices()
{
  for (TsxAppServiceKind kind : cFreeOrder)
    FreeService(kind);
}

// Null when the kind's slot is empty.
TsxCustomAppService* TsxAppManagerAggregated::Service(TsxAppServiceKind AKind) const
{
  return FServiceObjects[Slot(AKind)].get();
}

// Needs the concrete TsxAppMainFormService; otherwise an empty QRect is returned.
QRect TsxAppManagerAggregated::GetLastWindowBounds() const
{
  if (const auto* service = dynamic_cast<const TsxAppMainFormService*>(Service(TsxAppServiceKind::askMainForm)))
    return service->LastWindowBounds();
  return QRect();
}

// Ignored when there is no tabs service.
void TsxAppManagerAggregated::RestoreTabPageFromConfig(const QByteArray& ATabAppmt)
{
  if (IsxTabsService* tabs = Supports<IsxTabsService>())
    tabs->RestoreTabPageFromConfig(ATabAppmt);
}

// False when there is no tabs service.
bool TsxAppManagerAggregated::TabsLocked() const
{
  const IsxTabsService* tabs = Supports<IsxTabsService>();
  return tabs && tabs->TabsLocked();
}

void TsxAppManagerAggregated::SaveLastWindowBounds()
{
  if (IsxAppMainFormService* service = Supports<IsxAppMainFormService>())
    service->SaveLastWindowBounds();
}

void TsxAppManagerAggregated::SaveLastWindowState()
{
  if (IsxAppMainFormService* service = Supports<IsxAppMainFormService>())
    service->SaveLastWindowState();
}

// Goes through the interface, while FlushDataCacheOnClose below needs the concrete
// TsxDataFileService in the data-file slot.
void TsxAppManagerAggregated::FlushDataCache()
{
  if (IsxDataFileService* service = Supports<IsxDataFileService>())
    service->FlushDataCache();
}

void TsxAppManagerAggregated::FlushDataCacheOnClose()
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->FlushDataCacheOnClose();
}

// False when there is no data-file service.
bool TsxAppManagerAggregated::BackupBeforeAction(const QString& AAction, const QString& ABackupComment)
{
  IsxDataFileService* service = Supports<IsxDataFileService>();
  return service && service->BackupBeforeAction(AAction, ABackupComment);
}

void TsxAppManagerAggregated::BackupDataFile(const QString& ABackupComment)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->BackupCurrentData(ABackupComment);
}

bool TsxAppManagerAggregated::IsNewFile() const
{
  const IsxDataFileService* service = Supports<IsxDataFileService>();
  return service && service->IsNewFile();
}

void TsxAppManagerAggregated::ConvertDataFilesToLatestFormat()
{
  if (IsxDataFileService* service = Supports<IsxDataFileService>())
    service->ConvertDataFilesToLatestFormat();
}

// Ignored when no service supports IsxOperationsService.
void TsxAppManagerAggregated::CopyOperation(TsxMoneyOperationInfo AOperationInfo)
{
  if (IsxOperationsService* service = Supports<IsxOperationsService>())
    service->CopyOperation(AOperationInfo);
}

// Null when there are no money pages or they do not implement IsxMoneyControlControllers; the two
// getters below follow the same rule.
TsxZoomController* TsxAppManagerAggregated::GetZoomController() const
{
  const auto* controllers = dynamic_cast<const IsxMoneyControlControllers*>(MoneyPages());
  return controllers ? controllers->ZoomController() : nullptr;
}

TsxDisplaySettingsController* TsxAppManagerAggregated::GetDisplaySettings() const
{
  const auto* controllers = dynamic_cast<const IsxMoneyControlControllers*>(MoneyPages());
  return controllers ? controllers->DisplaySettingsController() : nullptr;
}

TsxPeriodController* TsxAppManagerAggregated::GetPeriodController() const
{
  const auto* controllers = dynamic_cast<const IsxMoneyControlControllers*>(MoneyPages());
  return controllers ? controllers->PeriodController() : nullptr;
}

// A null grid or a missing menus service makes this a no-op; the same holds for the pressure menus
// below.
void TsxAppManagerAggregated::AttachPopupMenusToGrid(TsxCustomGrid* AGrid)
{
  if (IsxGridMenusService* service = Supports<IsxGridMenusService>(); service && AGrid)
    service->AttachPopupMenusToGrid(AGrid);
}

void TsxAppManagerAggregated::AttachPressureMenusToGrid(TsxCustomGrid* AGrid)
{
  if (IsxGridMenusService* service = Supports<IsxGridMenusService>(); service && AGrid)
    service->AttachPressureMenusToGrid(AGrid);
}

// Does nothing unless the money pages implement IsxMoneyPagesGrids. Popup menus go to all four
// grids before any pressure menus, and null grids are skipped by the attach methods.
void TsxAppManagerAggregated::AttachGridMenus()
{
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  if (!grids)
    return;
  const std::array<TsxCustomGrid*, 4> targets{grids->MoneyControlGrid(), grids->PortfolioControlGrid(),
                                              grids->TagsControlGrid(), grids->AnalyticsDataGrid()};
  for (TsxCustomGrid* grid : targets)
    AttachPopupMenusToGrid(grid);
  for (TsxCustomGrid* grid : targets)
    AttachPressureMenusToGrid(grid);
}

// The handlers hold the operations service object that is live at this call. If there is no editor
// or no service of type TsxOperationsService, no handler is set.
void TsxAppManagerAggregated::AttachToOperationsEditing(IsxOperationsEditor* AEditor)
{
  auto* service = dynamic_cast<TsxOperationsService*>(Service(TsxAppServiceKind::askMoneyOps));
  if (!AEditor || !service)
    return;
  AEditor->SetOnInsertOperation(
    [service](QObject* ASender, TsxMoneyOperationInfo& AInfo) { service->DoInsertOperation(ASender, AInfo); });
  AEditor->SetOnEditOperation(
    [service](QObject* ASender, TsxMoneyOperationInfo& AInfo) { service->DoEditOperation(ASender, AInfo); });
  AEditor->SetOnDeleteOperation(
    [service](QObject* ASender, TsxMoneyOperationInfo& AInfo) { service->DoDeleteOperation(ASender, AInfo); });
}

// This setter and those below give the handler to the service that is live now; a service made
// later by CreateService does not receive it, except the accounting period handlers.
void TsxAppManagerAggregated::SetOnConfirmBackupBeforeAction(TsxDataFileService::TsxConfirmBackupEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetOnConfirmBackupBeforeAction(std::move(AEvent));
}

void TsxAppManagerAggregated::SetAfterConfigLoad(TsxDataFileService::TsxNotifyEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetAfterConfigLoad(std::move(AEvent));
}

void TsxAppManagerAggregated::SetAfterConfigSave(TsxDataFileService::TsxNotifyEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetAfterConfigSave(std::move(AEvent));
}

void TsxAppManagerAggregated::SetAfterNewDataFile(TsxDataFileService::TsxNotifyEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetAfterNewDataFile(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnLoadFailed(TsxDataFileService::TsxLoadFailedEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetOnLoadFailed(std::move(AEvent));
}

void TsxAppManagerAggregated::SetNewFileWillBeCreated(bool AValue)
{
  if (auto* service = dynamic_cast<TsxDataFileService*>(Service(TsxAppServiceKind::askDataFile)))
    service->SetNewFileWillBeCreated(AValue);
}

void TsxAppManagerAggregated::SetOnConfirmAppCommand(TsxGovernorService::TsxConfirmAppCommandEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxGovernorService*>(Service(TsxAppServiceKind::askGovernor)))
    service->SetOnConfirmAppCommand(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnStartYearChangeRequest(TsxAccountingService::TsxStartYearChangeRequestEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxAccountingService*>(Service(TsxAppServiceKind::askAccounting)))
    service->SetOnStartYearChangeRequest(std::move(AEvent));
}

// Set through the interface, so CreateService can carry this handler over when the accounting
// service is remade.
void TsxAppManagerAggregated::SetOnPeriodWidthChanged(IsxAccountingService::TsxPeriodOptionsEvent AEvent)
{
  if (IsxAccountingService* service = Supports<IsxAccountingService>())
    service->SetOnPeriodWidthChanged(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnPeriodWidthChangeRequest(
  IsxAccountingService::TsxPeriodOptionsChangeRequestEvent AEvent)
{
  if (IsxAccountingService* service = Supports<IsxAccountingService>())
    service->SetOnPeriodOptionsChangeRequest(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnExportSuccess(
  std::function<void(TsxDataExportService* ASender, const QString& AFileName)> AEvent)
{
  if (auto* service = dynamic_cast<TsxDataExportService*>(Service(TsxAppServiceKind::askExport)))
    service->SetOnExportSuccess(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnFullScreenChanged(TsxAppMainFormService::TsxNotifyEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxAppMainFormService*>(Service(TsxAppServiceKind::askMainForm)))
    service->SetOnFullScreenChanged(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnCompactViewChanged(TsxAppMainFormService::TsxNotifyEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxAppMainFormService*>(Service(TsxAppServiceKind::askMainForm)))
    service->SetOnCompactViewChanged(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnBackupRestoreConfirm(TsxBackupRestoreConfirmEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxBackupService*>(Service(TsxAppServiceKind::askBackup)))
    service->SetOnBackupRestoreConfirm(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnBackupRestored(TsxBackupFolderEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxBackupService*>(Service(TsxAppServiceKind::askBackup)))
    service->SetOnBackupRestored(std::move(AEvent));
}

void TsxAppManagerAggregated::SetOnBackupRestoreFailed(TsxBackupRestoreFailedEvent AEvent)
{
  if (auto* service = dynamic_cast<TsxBackupService*>(Service(TsxAppServiceKind::askBackup)))
    service->SetOnBackupRestoreFailed(std::move(AEvent));
}

// Each group is skipped when its service is missing, leaving that service's own values. The base
// step (window size, user tabs, active tab) runs last, after the view settings are in place.
void TsxAppManagerAggregated::ApplyWindowConfig()
{
  using namespace sxAppViewConfig;
  if (IsxAppMainFormService* mainForm = Supports<IsxAppMainFormService>()) {
    mainForm->SetCompactView(ReadCompactView(ConfigValue(cViewStyle)));
    mainForm->SetFullScreen(ReadTrue(ConfigValue(cFullScreen)));
  }
  if (IsxDisplaySettingsService* display = Supports<IsxDisplaySettingsService>())
    display->SetCurrencyDisplayMode(ReadCurrencyDisplayMode(ConfigValue(cCurrencyDisplayMode)));
  // Needs the money pages and the main window's screen size; see ApplyZoom.
  ApplyZoom();
  if (IsxAccountingService* accounting = Supports<IsxAccountingService>()) {
    accounting->SetShowPlan(ReadBooleanText(ConfigValue(cMainFormPlansShown)));
    accounting->SetAccountsOverturnDisplay(ReadTrue(ConfigValue(cRestsDynamics))
                                             ? TsxAccountsOverturnDisplay::aovRests
                                             : TsxAccountsOverturnDisplay::aovTransactions);
    accounting->SetSaldoMode(ReadTrue(ConfigValue(cIsSaldoIncremental)) ? TsxMoneySaldoMode::mscmCumulative
                                                                        : TsxMoneySaldoMode::mscmDiscrete);
    accounting->SetAccountingMode(ReadAccountingMode(ConfigValue(cAccountingMode)));
    TsxPeriodControllerOptions options = accounting->GetPeriodOptions();
    options.FutureYears = ReadPeriodChoice(ConfigValue(cPeriodFutureYears));
    options.Forthcoming = ReadPeriodChoice(ConfigValue(cPeriodForthcoming));
    options.PastYears = ReadPeriodChoice(ConfigValue(cPeriodPastYears));
    // The start year changes only when the variable exists; today's year is the upper bound of the
    // accepted range.
    if (const std::optional<TsxYear> year = ReadStartYear(ConfigValue(cPeriodStartYear), sxClock::Today().year()))
      options.StartYear = *year;
    accounting->SetPeriodOptions(options);
  }
  TsxAppManagerEx::ApplyWindowConfig();
}

// A readable stored zoom is applied. A stored but unreadable value leaves the zoom unchanged. Only
// a missing variable leads to an auto zoom computed from the screen and grid widths.
void TsxAppManagerAggregated::ApplyZoom()
{
  IsxAppMoneyPages* pages = MoneyPages();
  if (!pages)
    return;
  if (const std::optional<double> zoom = sxAppViewConfig::ReadZoom(ConfigValue(cGridZoomValue))) {
    pages->SetMoneyControlZoom(*zoom);
    return;
  }
  // A present but unreadable value suppresses auto zoom, so a bad entry never leads to a computed
  // zoom.
  if (ConfigValue(cGridZoomValue))
    return;
  // With no main window or a zero screen width, the zoom is left as it is.
  const int screenWidth = MainForm() ? MainForm()->ScreenSize().width() : 0;
  if (screenWidth <= 0)
    return;
  // An EsxException from measuring the grid is only logged, so loading the settings goes on.
  try {
    if (const std::optional<double> zoom = sxAppViewConfig::AutoZoom(screenWidth, pages->RecalcMoneyControlGridWidth(),
                                                                             pages->MoneyControlRoom()))
      pages->SetMoneyControlZoom(*zoom);
  } catch (const EsxException& E) {
    LogEvent(QStringLiteral("Auto zoom error: ") + E.Message());
  }
}

// Runs the base first, then overwrites these variables. A variable whose service is missing keeps
// the value it was loaded with, so it still survives the save.
void TsxAppManagerAggregated::CollectWindowConfig()
{
  using namespace sxAppViewConfig;
  TsxAppManagerEx::CollectWindowConfig();
  if (const IsxAccountingService* accounting = Supports<IsxAccountingService>()) {
    SetConfigValue(cRestsDynamics,
                   WriteTrue(accounting->GetAccountsOverturnDisplay() == TsxAccountsOverturnDisplay::aovRests));
    SetConfigValue(cIsSaldoIncremental, WriteTrue(accounting->GetSaldoMode() == TsxMoneySaldoMode::mscmCumulative));
    SetConfigValue(cAccountingMode, WriteAccountingMode(accounting->GetAccountingMode()));
    SetConfigValue(cMainFormPlansShown, WriteBooleanText(accounting->GetShowPlan()));
  }
  if (const IsxAppMoneyPages* pages = MoneyPages())
    SetConfigValue(cGridZoomValue, WriteZoom(pages->MoneyControlZoom()));
  if (const IsxDisplaySettingsService* display = Supports<IsxDisplaySettingsService>())
    SetConfigValue(cCurrencyDisplayMode, WriteCurrencyDisplayMode(display->GetCurrencyDisplayMode()));
  const IsxAppMainFormService* mainForm = Supports<IsxAppMainFormService>();
  if (mainForm)
    SetConfigValue(cViewStyle, WriteCompactView(mainForm->GetCompactView()));
  if (const IsxAccountingService* accounting = Supports<IsxAccountingService>()) {
    const TsxPeriodControllerOptions options = accounting->GetPeriodOptions();
    SetConfigValue(cPeriodFutureYears, WritePeriodChoice(options.FutureYears));
    SetConfigValue(cPeriodForthcoming, WritePeriodChoice(options.Forthcoming));
    SetConfigValue(cPeriodPastYears, WritePeriodChoice(options.PastYears));
    // Written as a plain integer, which ReadStartYear reads back as long as it lies between 1900
    // and the current year.
    SetConfigValue(cPeriodStartYear, QString::number(options.StartYear));
  }
  // mainForm was looked up once above and is reused for the full-screen flag, which is written
  // last.
  if (mainForm)
    SetConfigValue(cFullScreen, WriteTrue(mainForm->GetFullScreen()));
}
