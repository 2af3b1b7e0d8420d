#pragma once
// The main currency of the data: which currency is main, whether a requested change may go
// ahead (the user is asked through events whether the stored operations are relabelled as the
// new currency or converted by a rate), and the change itself: the currency lists get the new
// main currency and owner, and a main-currency patcher rewrites the loaded data. It also offers
// the currencies as an entity repository for the pickers.
//
// The money application manager binds the two change events: BeforeCurrencyChanged (a last
// chance to refuse, e.g. to make a backup first) and AfterCurrencyChanged (save the file); and
// OnTakeUpDataAgain, which has the program take the saved file up again as a restored one is.
// A change that fails is put back whole (the currency lists and every grid and cached file
// value the patcher touched) and raised as EsxDataModificationError; AfterCurrencyChanged is
// then not fired, so nothing half-changed is saved. A change whose save fails is taken back
// too (step by step when work not yet saved was there before it, else by reading the file
// again, which still holds the data as they were) and raised the same way, saying that the
// main currency and the amounts stayed as they were.

#include "app/sxCustomAppService.h"
#include "money/sxEntity.h"
#include "money/sxIEntity.h"

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class TsxCurrencyList;
class TsxInternationalInstrument;
class TsxEntityRepository;
class TsxMainCurrencyRule;

// Dialog answers of the change events.
enum TsxCurrencyDialogAnswer : int
{
  cdaOK = 1,
  cdaCancel = 2,
  cdaYes = 6,
  cdaNo = 7
};

// The properties of a currency entity: its code and its name.
class TsxCurrencyProps : public IsxNamedEntityProperties
{
public:
  explicit TsxCurrencyProps(const QByteArray& ACode, const QString& AName = QString()) : FCode(ACode), FName(AName) {}
  QByteArray Code() const { return FCode; }
  QString Name() const override { return FName; }

private:
  QByteArray FCode;
  QString FName;
};

// A currency of the global currency list as an entity: its GUID, its code as title, its name in
// the properties, no parent.
class TsxCurrencyEntity : public IsxEntity
{
public:
  TsxCurrencyEntity(const QUuid& AID, const QByteArray& ACode, const std::shared_ptr<IsxEntityRepository>& ARepository,
                    const QString& AName = QString());

  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return QString::fromLatin1(FProps.Code()); }
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return &FProps; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return FRepository.lock(); }
  void SetEntityPropertiesChanged(const void*) override {}

private:
  QUuid FID;
  mutable TsxCurrencyProps FProps;
  std::weak_ptr<IsxEntityRepository> FRepository;
};

// Makes the entity of the global list's currency with the ID (titled with its code).
class TsxCurrencyEntityFactory : public TsxCustomEntityFactory
{
public:
  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                       const std::shared_ptr<IsxEntityRepository>& ARepository) override;
};

class IsxMainCurrencyService
{
public:
  virtual ~IsxMainCurrencyService() = default;
  // The main currency code of the portfolio's currency list (of the global list while the
  // pages have no portfolio).
  virtual QByteArray GetMainCurrency() const = 0;
  // Decides a requested change. AChangeCurrencyInOps: the operations keep their amounts and
  // are relabelled; otherwise they are converted by AConversionRate (0 or 1: not at all).
  // Raises "Валюта не найдена:\r\n<code>" for a code the global list does not know, and
  // EsxInvalidCurrencyRateValue for a conversion rate that is not above 0 or that would carry
  // an amount, a total or a rate of the file to a number a data file may not hold.
  virtual void MainCurrencyChangeRequested(QObject* Sender, const QByteArray& ACurrency, bool& AChangeCurrencyInOps,
                                           double& AConversionRate, bool& AAllow, const QByteArray& AOwner) = 0;
  // Performs the change decided above, then recalculates and fires AfterCurrencyChanged. The
  // rate is checked again as above before anything is changed.
  virtual void MainCurrencyChange(QObject* Sender, const QByteArray& ACurrency, bool AChangeCurrencyInOps,
                                  double AConversionRate, const QByteArray& AOwner) = 0;
  virtual std::shared_ptr<IsxEntityRepository> GetCurrencyRepository() const = 0;
};

class TsxMainCurrencyService : public TsxCustomAppService, public IsxMainCurrencyService
{
public:
  // AResult: a dialog answer (OK or Cancel).
  using TsxCurrencyChangeRequestEvent = std::function<void(QObject* Sender, const QByteArray& ACurrency, int& AResult)>;
  // AResult: Yes (relabel), No (convert by AConversionRate) or Cancel.
  using TsxCurrencyChangeInOpsRequestEvent =
    std::function<void(QObject* Sender, const QByteArray& ACurrency, int& AResult, double& AConversionRate)>;
  using TsxBeforeCurrencyChangedEvent =
    std::function<void(QObject* Sender, const QByteArray& ACurrency, bool& AAllow, double AConversionRate)>;
  using TsxAfterCurrencyChangedEvent = std::function<void(QObject* Sender)>;
  // Takes the saved data up again after a change, as a fresh open of the file does; false when
  // it could not, and the pages are to read their data again themselves.
  using TsxTakeUpDataEvent = std::function<bool(QObject* Sender)>;

  using TsxCustomAppService::TsxCustomAppService;
  ~TsxMainCurrencyService() override;

  QByteArray GetMainCurrency() const override;
  void MainCurrencyChangeRequested(QObject* Sender, const QByteArray& ACurrency, bool& AChangeCurrencyInOps,
                                   double& AConversionRate, bool& AAllow, const QByteArray& AOwner) override;
  void MainCurrencyChange(QObject* Sender, const QByteArray& ACurrency, bool AChangeCurrencyInOps,
                          double AConversionRate, const QByteArray& AOwner) override;
  std::shared_ptr<IsxEntityRepository> GetCurrencyRepository() const override;

  void SetOnCurrencyChangeRequest(TsxCurrencyChangeRequestEvent AEvent)
  {
    FOnCurrencyChangeRequest = std::move(AEvent);
  }
  void SetOnCurrencyChangeInOpsRequest(TsxCurrencyChangeInOpsRequestEvent AEvent)
  {
    FOnCurrencyChangeInOpsRequest = std::move(AEvent);
  }
  void SetBeforeCurrencyChanged(TsxBeforeCurrencyChangedEvent AEvent) { FBeforeCurrencyChanged = std::move(AEvent); }
  void SetAfterCurrencyChanged(TsxAfterCurrencyChangedEvent AEvent) { FAfterCurrencyChanged = std::move(AEvent); }
  // Unset (or answering false), the pages read their data file again themselves (TakeUpDataAgain).
  void SetOnTakeUpDataAgain(TsxTakeUpDataEvent AEvent) { FOnTakeUpDataAgain = std::move(AEvent); }
  // The codes of the currencies a holding is kept in that the last change, converting at a typed
  // rate, valued at the new owner's own quote because the file held no rate of them: the user is
  // told, since no rate of the file stands behind those values.
  const QByteArrayList& RatesNotFromTheFile() const { return FRatesNotFromTheFile; }
  // The codes of the old main currency and the currencies a holding is kept in that neither the
  // file nor the program's table valued after the last change: they are left without a rate.
  const QByteArrayList& RatesUnknown() const { return FRatesUnknown; }

protected:
  void Creating() override;

private:
  // Every page takes the changed data up again from the data file, as a fresh open of the
  // saved file does: what the pages show right after a change is what they show after a
  // reopen, in every view and on every tab left open, and not a patch of each page's cells.
  void TakeUpDataAgain();
  // The pages read their settings and data again from the data file, as they are on disk
  // (a change that could not be written is gone with it). Answers a null text when they did;
  // else why not: the pages are then left not loaded, so nothing they hold is saved over the
  // file.
  QString ReadSavedDataAgain();
  // The portfolio's own currency list; null while the pages have no portfolio.
  TsxCurrencyList* PortfolioCurrencies() const;
  // The file that holds the stored year totals: the pages' data file (in the older two-file
  // layout not the one that holds the configuration).
  QString DataFilePath() const;
  // Refuses, before anything is changed, a conversion by ARate that would carry an amount, a
  // total or a rate beyond what a data file may hold: a file saved so would not open again.
  void CheckConversionStorable(const QByteArray& ACurrency, double ARate, const QByteArray& AOwner);
public:
  // A rate a change gives a currency or a metal for the new owner, and the one it had (0: none).
  struct TsxTakenRate
  {
    TsxInternationalInstrument* Instrument = nullptr;
    QByteArray Owner;
    double Value = 0;
    double Old = 0;
  };

private:
  // The rates the portfolio's currencies and metals take for the new owner AOwner, by the rule
  // of the change (persistence/sxMainCurrencyRule.h): each carried from what the file holds for
  // its owner, in the portfolio at once and after a fresh open; a currency or metal the file
  // holds nothing to carry of keeps the new owner's own quote. Nothing when the owner stays.
  std::vector<TsxTakenRate> RatesForNewOwner(const QByteArray& ACurrency, const QByteArray& AOwner,
                                             const TsxMainCurrencyRule& ARule) const;
  // The currencies the new owner's quote values after the change because the file holds nothing
  // to carry: those of the portfolio's holdings, other than the old and the new main currency,
  // that the file holds no rate of for its owner while the new owner AOwner quotes one; and,
  // relabelled, the old main currency when the file held no rate of the new one.
  QByteArrayList WithoutRate(const QByteArray& ACurrency, const QByteArray& AOldMain) const;
  QByteArrayList HeldAtTheNewOwnersQuote(const QByteArray& ACurrency, const QByteArray& AOwner,
                                         const TsxMainCurrencyRule& ARule) const;
  // The lists take the new main currency and owner, and the rates above (noted in ATakenRates).
  void ChangeCurrencies(const QByteArray& ACurrency, const QByteArray& AOwner, const TsxMainCurrencyRule& ARule,
                        std::vector<TsxTakenRate>& ATakenRates);

  TsxCurrencyChangeRequestEvent FOnCurrencyChangeRequest;
  TsxCurrencyChangeInOpsRequestEvent FOnCurrencyChangeInOpsRequest;
  TsxBeforeCurrencyChangedEvent FBeforeCurrencyChanged;
  TsxAfterCurrencyChangedEvent FAfterCurrencyChanged;
  TsxTakeUpDataEvent FOnTakeUpDataAgain;
  TsxCurrencyEntityFactory FCurrencyFactory;
  std::shared_ptr<TsxEntityRepository> FCurrencyRepoMock;
  QByteArrayList FRatesNotFromTheFile;
  QByteArrayList FRatesUnknown;
};
