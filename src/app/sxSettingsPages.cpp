/*
 * Creates the settings and backups pages on demand inside the manager's money pages and connects
 * their callbacks to the application's services. showTab looks a page up by its appointment. Only
 * when the page is missing does it log the addition, add the page and run the wiring function on
 * the new tab; a repeated call just returns the existing index. Every callback asks the manager
 * for its service at the moment it runs. When the service is missing, the out-parameter keeps the
 * value the tab passed in, except where a handler says otherwise.
 */
#include "app/sxSettingsPages.h"

#include "app/sxAccountingService.h"
#include "app/sxAppServicesIntf.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomGrid.h"
#include "pages/sxAppSettingsTab.h"
#include "pages/sxBackupsTab.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxBackupServiceIntf.h"

namespace {

// The page of the appointment, made, added and set up when it is not there yet.
template <typename TTab>
int showTab(TsxMoneyAppManager& AManager, const QByteArray& AAppointment,
            void (*AWire)(TTab&, TsxMoneyAppManager&))
{
  // Returns -1 when the manager has no pages; no tab is made.
  TsxMoneyPages* pages = AManager.Pages();
  if (!pages)
    return -1;
  const int existing = pages->IndexOf(AAppointment);
  if (existing >= 0)
    return existing;
  sxNotificator::LogEvent(QStringLiteral("AddTab %1").arg(QString::fromUtf8(AAppointment)));
  // The wiring runs only when the container that was created really is a TTab; otherwise the index
  // is still returned, unwired.
  const int index = pages->AddCategoryTab(TsxCustomTab::ClassOf<TTab>(), AAppointment);
  if (auto* tab = dynamic_cast<TTab*>(pages->GetTabInfo(index).PageContainer.data()))
    AWire(*tab, AManager);
  return index;
}

} // namespace

namespace sxSettingsPages {

int ShowSettingsTab(TsxMoneyAppManager& AManager)
{
  return showTab<TsxAppSettingsTab>(AManager, QByteArrayLiteral("Settings"), &WireSettingsTab);
}

int ShowBackupsTab(TsxMoneyAppManager& AManager)
{
  return showTab<TsxBackupsTab>(AManager, QByteArrayLiteral("Backups"), &WireBackupsTab);
}

void WireSettingsTab(TsxAppSettingsTab& ATab, TsxMoneyAppManager& AManager)
{
  // The lambdas hold the manager by raw pointer, so they rely on the manager outliving the tab.
  TsxMoneyAppManager* manager = &AManager;
  ATab.SetOnGetAccountingMode([manager](QObject*, TsxMoneyAccountingMode& AMode) {
    if (const IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      AMode = accounting->GetAccountingMode();
  });
  // The bool argument is not used here: when the accounting service exists, the switch is always
  // applied.
  ATab.OnAccountingModeSwitched = [manager](QObject*, TsxMoneyAccountingMode AMode, bool&) {
    if (IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      accounting->SetAccountingMode(AMode);
  };
  ATab.SetOnGetCurrencyDisplayMode([manager](QObject*, TsxCurrencyDisplayMode& AMode) {
    if (const IsxDisplaySettingsService* display = manager->Supports<IsxDisplaySettingsService>())
      AMode = display->GetCurrencyDisplayMode();
  });
  ATab.OnCurrencyDisplayModeSwitched = [manager](QObject*, TsxCurrencyDisplayMode AMode) {
    if (IsxDisplaySettingsService* display = manager->Supports<IsxDisplaySettingsService>())
      display->SetCurrencyDisplayMode(AMode);
  };
  ATab.SetOnGetPeriodControllerOptions([manager](QObject*, TsxPeriodControllerOptions& AOptions) {
    if (const IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      AOptions = accounting->GetPeriodOptions();
  });
  ATab.OnPeriodControllerOptionsChanged = [manager](QObject*, const TsxPeriodControllerOptions& AOptions) {
    if (IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      accounting->SetPeriodOptions(AOptions);
  };
  // The request goes to the service's own handler. When either the service or the handler is
  // missing, AAllow keeps the value the tab set.
  ATab.OnPeriodControllerOptionsChangeRequest = [manager](QObject*, const TsxPeriodControllerOptions& AValue,
                                                          bool& AAllow) {
    if (const IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      if (const auto request = accounting->GetOnPeriodOptionsChangeRequest())
        request(AValue, AAllow);
  };

  ATab.SetOnGetMainCurrency([manager](QObject*, QByteArray& ACode) {
    if (const IsxMainCurrencyService* currency = manager->Supports<IsxMainCurrencyService>())
      ACode = currency->GetMainCurrency();
  });
  ATab.OnSelectMainCurrency = [manager](QObject*, QByteArray& ACode) {
    // Currency codes cross between QByteArray and QString as Latin-1. ACode is overwritten only on
    // a successful pick, and the returned flag tells the tab whether that happened.
    QString code = QString::fromLatin1(ACode);
    bool ok = false;
    manager->SelectMainCurrency(code, ok);
    if (ok)
      ACode = code.toLatin1();
    return ok;
  };
  ATab.OnMainCurrencyChangeRequest = [manager](QObject* ASender, const QByteArray& ACurrency, const QByteArray& AOwner,
                                               bool& AAllow, double& ARate, bool& AInOps) {
    // The change asks about unsaved work and writes the file: a save in flight ends first.
    manager->FinishSaveInFlight();
    // Without a currency service the change is refused. Note the argument order the service takes:
    // AInOps comes before ARate.
    if (IsxMainCurrencyService* currency = manager->Supports<IsxMainCurrencyService>())
      currency->MainCurrencyChangeRequested(ASender, ACurrency, AInOps, ARate, AAllow, AOwner);
    else
      AAllow = false;
  };
  ATab.OnMainCurrencyChange = [manager](QObject* ASender, const QByteArray& ACurrency, const QByteArray& AOwner,
                                        double ARate, bool AInOps) {
    if (IsxMainCurrencyService* currency = manager->Supports<IsxMainCurrencyService>())
      currency->MainCurrencyChange(ASender, ACurrency, AInOps, ARate, AOwner);
  };
  // The completion reports the code the service holds now. That code is empty when there is no
  // currency service.
  ATab.OnMainCurrencyChangeComplete = [manager](QObject* ASender) {
    QByteArray code;
    if (const IsxMainCurrencyService* currency = manager->Supports<IsxMainCurrencyService>())
      code = currency->GetMainCurrency();
    manager->MainCurrencyChangeCompleted(ASender, QString::fromLatin1(code));
  };

  ATab.OnSelectStartYear = [manager](QObject*, TsxYear& AYear) {
    // TsxYear goes through a plain int for SelectStartYear and is written back only when ok.
    int year = AYear;
    bool ok = false;
    manager->SelectStartYear(year, ok);
    if (ok)
      AYear = year;
    return ok;
  };
  ATab.OnStartYearChangeRequest = [manager](QObject*, TsxYear AYear, bool& AAllow) {
    // Only the concrete TsxAccountingService answers this request. Any other implementation leaves
    // AAllow as the tab set it.
    if (auto* accounting = dynamic_cast<TsxAccountingService*>(manager->Supports<IsxAccountingService>()))
      accounting->StartYearChangeRequested(AYear, AAllow);
  };
  ATab.OnStartYearChangeComplete = [manager](QObject* ASender) {
    // The manager is told year 0 when no accounting service exists.
    TsxYear year = 0;
    if (const IsxAccountingService* accounting = manager->Supports<IsxAccountingService>())
      year = accounting->GetPeriodOptions().StartYear;
    manager->StartYearChangeCompleted(ASender, year);
  };
}

void ShowSettingsAgain(TsxMoneyAppManager& AManager)
{
  TsxMoneyPages* pages = AManager.Pages();
  // This never creates the page: it does nothing unless a settings page is already open.
  const int index = pages ? pages->IndexOf(QByteArrayLiteral("Settings")) : -1;
  if (index < 0)
    return;
  if (auto* tab = dynamic_cast<TsxAppSettingsTab*>(pages->GetTabInfo(index).PageContainer.data()))
    tab->ShowSettings();
}

void WireBackupsTab(TsxBackupsTab& ATab, TsxMoneyAppManager& AManager)
{
  TsxMoneyPages* pages = AManager.Pages();
  // The pages pointer is taken at wiring time. When it is null, the file name stays as the caller
  // passed it.
  ATab.SetOnGetDataFileName([pages](QObject*, QString& AFileName) {
    if (pages)
      AFileName = pages->DataFileName();
  });
  // The controller is null when the manager offers no backup service.
  ATab.SetBackupsController(AManager.Supports<IsxBackupService>());
  // A backup's menu ("Восстановить", "Удалить") opens from its row like the other pages' menus.
  if (IsxBackupsList* list = ATab.BackupList())
    AManager.AttachPopupMenusToGrid(dynamic_cast<TsxCustomGrid*>(list->Control()));
}

} // namespace sxSettingsPages
