#pragma once
// The accounting settings of the money pages (accounting mode, saldo mode, plans shown,
// what the accounts show) and the period options, which it turns into the money control's
// period range; and the year entities that the start-year picker offers.

#include "app/sxAppServicesIntf.h"
#include "app/sxCustomAppService.h"
#include "money/sxEntity.h"
#include "money/sxIEntity.h"

#include <QUuid>
#include <functional>
#include <memory>

// The properties of a year entity.
class TsxPeriodProps : public IsxEntityProperties
{
public:
  TsxYear Year = 0;
};

// A year as an entity: a GUID, its year in the properties and the year as its title (taken
// from the properties on every change notice). It has no parent.
class TsxPeriodEntity : public IsxEntity
{
public:
  TsxPeriodEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository)
    : FID(AID), FRepository(ARepository)
  {
  }

  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return FTitle; }
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return &FProps; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return FRepository.lock(); }
  void SetEntityPropertiesChanged(const void* ASender) override;

  TsxYear Year() const { return FProps.Year; }

private:
  QUuid FID;
  QString FTitle;
  std::weak_ptr<IsxEntityRepository> FRepository;
  mutable TsxPeriodProps FProps;
};

class TsxAccountingService : public TsxCustomAppService, public IsxAccountingService
{
public:
  using TsxNotifyEvent = std::function<void(TsxAccountingService* ASender)>;
  // AResult: 1 allows the change.
  using TsxStartYearChangeRequestEvent = std::function<void(TsxAccountingService* ASender, TsxYear AStartYear, int& AResult)>;
  // The number of operations in the data file; nothing when there is no operations service.
  using TsxOperationsCountQuery = std::function<std::optional<int>()>;

  // The years the start-year picker offers: this one and the 30 before it.
  static constexpr int cPickerYears = 31;

  explicit TsxAccountingService(TsxAppManagerEx& AAppManager);
  ~TsxAccountingService() override;

  // Writes "AdvancedAccounting ON/OFF", then on a change stores and fires its event.
  TsxMoneyAccountingMode GetAccountingMode() const override { return FAccountingMode; }
  void SetAccountingMode(TsxMoneyAccountingMode AValue) override;
  // Writes "SaldoIncremental ON/OFF", then on a change stores and fires its event.
  TsxMoneySaldoMode GetSaldoMode() const override { return FSaldoMode; }
  void SetSaldoMode(TsxMoneySaldoMode AValue) override;
  // Writes "ShowPlan ON/OFF", then on a change stores and fires its event.
  bool GetShowPlan() const override { return FShowPlan; }
  void SetShowPlan(bool AValue) override;
  TsxAccountsOverturnDisplay GetAccountsOverturnDisplay() const override { return FAccountsOverturnDisplay; }
  void SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay AValue) override;
  // All four options (the start year without its event), then the period range anew.
  TsxPeriodControllerOptions GetPeriodOptions() const override { return FPeriodOptions; }
  void SetPeriodOptions(const TsxPeriodControllerOptions& AValue) override;

  TsxYear GetStartYear() const { return FPeriodOptions.StartYear; }
  void SetStartYear(TsxYear AValue);
  void SetFutureYears(TsxDisplayAdditionalPeriodsChoice AValue);
  void SetPastYears(TsxDisplayAdditionalPeriodsChoice AValue);
  void SetForthcoming(TsxDisplayAdditionalPeriodsChoice AValue);
  int GetFutureYearsValue() const { return FPeriodOptions.GetPeriodControllerFutureYears(); }
  int GetPastYearsValue() const { return FPeriodOptions.GetPeriodControllerPastYears(); }

  // The money control's period controller; null without one.
  TsxPeriodController* GetPeriodController() const;
  bool GetAllYearsMode() const;
  // 0 without a period controller.
  int GetSelectedYear() const;
  // A year above 0 shows that year; 0 or less shows the all-years range.
  void SetSelectedYear(int AValue);
  std::shared_ptr<IsxEntityRepository> GetPeriodRepository() const { return FPeriodRepo; }

  // May the start year become AStartYear? Always while the file holds no operation;
  // otherwise OnStartYearChangeRequest decides (unset: yes).
  void StartYearChangeRequested(TsxYear AStartYear, bool& AAllow);

  void SetOperationsCountQuery(TsxOperationsCountQuery AQuery) { FOperationsCount = std::move(AQuery); }

  void SetOnSaldoModeChanged(TsxNotifyEvent AEvent) { FOnSaldoModeChanged = std::move(AEvent); }
  void SetOnAccountingModeChanged(TsxNotifyEvent AEvent) { FOnAccountingModeChanged = std::move(AEvent); }
  void SetOnShowPlanChanged(TsxNotifyEvent AEvent) { FOnShowPlanChanged = std::move(AEvent); }
  void SetOnAccountsOverturnDisplayChanged(TsxNotifyEvent AEvent)
  {
    FOnAccountsOverturnDisplayChanged = std::move(AEvent);
  }
  void SetOnStartYearChanged(TsxNotifyEvent AEvent) { FOnStartYearChanged = std::move(AEvent); }
  void SetOnStartYearChangeRequest(TsxStartYearChangeRequestEvent AEvent)
  {
    FOnStartYearChangeRequest = std::move(AEvent);
  }
  TsxPeriodOptionsEvent GetOnPeriodWidthChanged() const override { return FOnPeriodWidthChanged; }
  void SetOnPeriodWidthChanged(TsxPeriodOptionsEvent AEvent) override { FOnPeriodWidthChanged = std::move(AEvent); }
  TsxPeriodOptionsChangeRequestEvent GetOnPeriodOptionsChangeRequest() const override
  {
    return FOnPeriodOptionsChangeRequest;
  }
  void SetOnPeriodOptionsChangeRequest(TsxPeriodOptionsChangeRequestEvent AEvent) override
  {
    FOnPeriodOptionsChangeRequest = std::move(AEvent);
  }

protected:
  void Creating() override;
  virtual void ShowPlanChanged();
  virtual void StartYearChanged();

private:
  class TsxPeriodEntityFactory : public TsxCustomEntityFactory
  {
  public:
    std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                         const std::shared_ptr<IsxEntityRepository>& ARepository) override;
  };

  void PeriodOptionsChanged();
  // Sets the period controller's range: the whole span of years around this one, or one
  // year (AYear, or the one shown when AYear is 0 or less).
  void ApplyPeriodRange(bool AAllYears, int AYear);
  static void Fire(const TsxNotifyEvent& AEvent, TsxAccountingService* ASender);

  TsxMoneyAccountingMode FAccountingMode = TsxMoneyAccountingMode::macmAdvanced;
  TsxMoneySaldoMode FSaldoMode = TsxMoneySaldoMode::mscmDiscrete;
  bool FShowPlan = false;
  TsxAccountsOverturnDisplay FAccountsOverturnDisplay = TsxAccountsOverturnDisplay::aovTransactions;
  TsxPeriodControllerOptions FPeriodOptions;
  // the year entities; the factory outlives the repository that borrows it
  TsxPeriodEntityFactory FPeriodFactory;
  std::shared_ptr<IsxEntityRepository> FPeriodRepo;
  TsxOperationsCountQuery FOperationsCount;
  // events
  TsxNotifyEvent FOnSaldoModeChanged;
  TsxNotifyEvent FOnAccountingModeChanged;
  TsxNotifyEvent FOnShowPlanChanged;
  TsxNotifyEvent FOnAccountsOverturnDisplayChanged;
  TsxNotifyEvent FOnStartYearChanged;
  TsxStartYearChangeRequestEvent FOnStartYearChangeRequest;
  TsxPeriodOptionsEvent FOnPeriodWidthChanged;
  TsxPeriodOptionsChangeRequestEvent FOnPeriodOptionsChangeRequest;
};
