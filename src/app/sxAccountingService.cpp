/*
 * Keeps the accounting settings and the period options of the money pages and turns the options
 * into the period controller's range. Each setter stores a value and fires its event only when the
 * value changes; the three mode setters write their log line first, so setting an unchanged mode
 * still logs. The range is set through the pages' controllers interface and is skipped when the
 * pages have none. Creating sets the defaults and fills a repository with one year entity per
 * picker year. StartYearChangeRequested asks the operations count first and the request event
 * after it.
 */
#include "app/sxAccountingService.h"

#include "core/sxDateRoutines.h"
#include "money/sxEntityRepository.h"

namespace {

QString OnOff(bool AValue)
{
  return AValue ? QStringLiteral("ON") : QStringLiteral("OFF");
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxPeriodEntity

void TsxPeriodEntity::SetEntityPropertiesChanged(const void*)
{
  // The title follows the year only when the notice comes, so code that writes a year into the
  // properties must send the notice afterwards, as Creating does.
  FTitle = QString::number(FProps.Year);
}

std::shared_ptr<IsxEntity> TsxAccountingService::TsxPeriodEntityFactory::NewEntity(
  const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository)
{
  return std::make_shared<TsxPeriodEntity>(AID, ARepository);
}

// ---------------------------------------------------------------------------------------
// TsxAccountingService

TsxAccountingService::TsxAccountingService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

TsxAccountingService::~TsxAccountingService()
{
  // GetPeriodRepository hands the repository out, so it can outlive the service; clearing it drops
  // the entities that this service's factory made.
  if (FPeriodRepo)
    FPeriodRepo->Clear();
}

void TsxAccountingService::Creating()
{
  FAccountingMode = TsxMoneyAccountingMode::macmAdvanced;
  FSaldoMode = TsxMoneySaldoMode::mscmDiscrete;
  FShowPlan = false;
  FAccountsOverturnDisplay = TsxAccountsOverturnDisplay::aovTransactions;
  FPeriodOptions.FutureYears = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodOptions.PastYears = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodOptions.Forthcoming = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodOptions.StartYear = 1900;
  FOnSaldoModeChanged = nullptr;
  FOnAccountingModeChanged = nullptr;
  FOnShowPlanChanged = nullptr;
  FOnAccountsOverturnDisplayChanged = nullptr;
  FOnStartYearChanged = nullptr;
  FOnStartYearChangeRequest = nullptr;
  FOnPeriodWidthChanged = nullptr;
  FOnPeriodOptionsChangeRequest = nullptr;

  FPeriodRepo = TsxEntityRepository::Create(&FPeriodFactory);
  const int currentYear = TsxDateRoutines::CurrentYear();
  // With cPickerYears at 31 and a current year Y, this adds Y, Y-1 and so on down to Y-30, newest
  // first.
  for (int year = currentYear; year > currentYear - cPickerYears; --year) {
    const std::shared_ptr<IsxEntity> entity = FPeriodRepo->Add(QUuid::createUuid());
    // The cast holds because FPeriodFactory makes every entity of this repository; the notice that
    // follows gives the entity its title.
    static_cast<TsxPeriodProps*>(entity->GetProperties())->Year = year;
    entity->SetEntityPropertiesChanged(this);
  }
}

void TsxAccountingService::Fire(const TsxNotifyEvent& AEvent, TsxAccountingService* ASender)
{
  // An unset event is skipped.
  if (AEvent)
    AEvent(ASender);
}

void TsxAccountingService::SetAccountingMode(TsxMoneyAccountingMode AValue)
{
  LogEvent(QStringLiteral("AdvancedAccounting ") + OnOff(AValue == TsxMoneyAccountingMode::macmAdvanced));
  if (AValue == FAccountingMode)
    return;
  FAccountingMode = AValue;
  Fire(FOnAccountingModeChanged, this);
}

void TsxAccountingService::SetSaldoMode(TsxMoneySaldoMode AValue)
{
  LogEvent(QStringLiteral("SaldoIncremental ") + OnOff(AValue == TsxMoneySaldoMode::mscmCumulative));
  if (AValue == FSaldoMode)
    return;
  FSaldoMode = AValue;
  Fire(FOnSaldoModeChanged, this);
}

void TsxAccountingService::SetShowPlan(bool AValue)
{
  LogEvent(QStringLiteral("ShowPlan ") + OnOff(AValue));
  if (AValue == FShowPlan)
    return;
  FShowPlan = AValue;
  ShowPlanChanged();
}

void TsxAccountingService::ShowPlanChanged()
{
  Fire(FOnShowPlanChanged, this);
}

void TsxAccountingService::SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay AValue)
{
  if (AValue == FAccountsOverturnDisplay)
    return;
  FAccountsOverturnDisplay = AValue;
  Fire(FOnAccountsOverturnDisplayChanged, this);
}

void TsxAccountingService::SetStartYear(TsxYear AValue)
{
  if (AValue == FPeriodOptions.StartYear)
    return;
  FPeriodOptions.StartYear = AValue;
  StartYearChanged();
}

void TsxAccountingService::StartYearChanged()
{
  Fire(FOnStartYearChanged, this);
}

void TsxAccountingService::SetFutureYears(TsxDisplayAdditionalPeriodsChoice AValue)
{
  if (AValue == FPeriodOptions.FutureYears)
    return;
  FPeriodOptions.FutureYears = AValue;
  PeriodOptionsChanged();
}

void TsxAccountingService::SetPastYears(TsxDisplayAdditionalPeriodsChoice AValue)
{
  if (AValue == FPeriodOptions.PastYears)
    return;
  FPeriodOptions.PastYears = AValue;
  PeriodOptionsChanged();
}

void TsxAccountingService::SetForthcoming(TsxDisplayAdditionalPeriodsChoice AValue)
{
  if (AValue == FPeriodOptions.Forthcoming)
    return;
  FPeriodOptions.Forthcoming = AValue;
  PeriodOptionsChanged();
}

void TsxAccountingService::SetPeriodOptions(const TsxPeriodControllerOptions& AValue)
{
  FPeriodOptions = AValue;
  PeriodOptionsChanged();
}

void TsxAccountingService::PeriodOptionsChanged()
{
  // Year 0 keeps the year now shown when not in all-years mode. The width event fires even when
  // there is no period controller.
  ApplyPeriodRange(GetAllYearsMode(), 0);
  if (FOnPeriodWidthChanged)
    FOnPeriodWidthChanged();
}

TsxPeriodController* TsxAccountingService::GetPeriodController() const
{
  const auto* controllers = dynamic_cast<const IsxMoneyControlControllers*>(MoneyPages());
  return controllers ? controllers->PeriodController() : nullptr;
}

bool TsxAccountingService::GetAllYearsMode() const
{
  const TsxPeriodController* controller = GetPeriodController();
  return controller && controller->AllYearsMode();
}

int TsxAccountingService::GetSelectedYear() const
{
  const TsxPeriodController* controller = GetPeriodController();
  return controller ? controller->Year() : 0;
}

void TsxAccountingService::ApplyPeriodRange(bool AAllYears, int AYear)
{
  TsxPeriodController* controller = GetPeriodController();
  if (!controller)
    return;
  const int currentYear = TsxDateRoutines::CurrentYear();
  TDateTime firstDate = 0;
  if (AAllYears) {
    // With a past-years value of 2, a future-years value of 1 and a current year Y, the range runs
    // from the first date of Y-2 to the last date of Y+1.
    firstDate = TsxDateRoutines::FirstDateOfAYear(currentYear - GetPastYearsValue());
    AYear = currentYear + GetFutureYearsValue();
  } else {
    if (AYear <= 0)
      AYear = controller->AllYearsMode() ? currentYear : controller->Year();
    firstDate = TsxDateRoutines::FirstDateOfAYear(AYear);
  }
  controller->SetPeriodWidth(firstDate, TsxDateRoutines::LastDateOfAYear(AYear));
}

void TsxAccountingService::SetSelectedYear(int AValue)
{
  TsxPeriodController* controller = GetPeriodController();
  if (!controller)
    return;
  // Any year of 0 or less means all years, not only -1: the range and the period value
  // must agree, or the grid would show one year's columns as the all-years periods.
  const bool allYears = AValue <= 0;
  ApplyPeriodRange(allYears, AValue);
  // -1 is the period value for all years.
  controller->SetCurrentPeriodValue(allYears ? -1 : AValue);
}

void TsxAccountingService::StartYearChangeRequested(TsxYear AStartYear, bool& AAllow)
{
  if (AStartYear == FPeriodOptions.StartYear) {
    AAllow = true;
    return;
  }
  // Without a query the count is empty, so the decision passes to the request event.
  const std::optional<int> count = FOperationsCount ? FOperationsCount() : std::nullopt;
  if (count && *count == 0) {
    AAllow = true;
    return;
  }
  // Starts at 1, so an unset event allows the change; an event that writes any other value refuses
  // it.
  int result = 1;
  if (FOnStartYearChangeRequest)
    FOnStartYearChangeRequest(this, AStartYear, result);
  AAllow = result == 1;
}
