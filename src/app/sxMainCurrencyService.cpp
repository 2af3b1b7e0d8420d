#include "app/sxMainCurrencyService.h"

#include "app/sxAppManager.h"
#include "app/sxDataFileService.h"
#include "app/sxOperationsService.h"
#include "core/sxAppointments.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControl.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "persistence/sxMainCurrencyRule.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxXMLValues.h"

#include <cmath>
#include <optional>

namespace {

// The money pages as the patchers see them.
class TsxServicePatchPages : public IsxPatchPages
{
public:
  TsxServicePatchPages(IsxAppMoneyPages& APages, IsxMoneyPagesGrids& AGrids) : FPages(APages), FGrids(AGrids) {}
  void BeginUpdate() override { FPages.BeginUpdate(); }
  void EndUpdate() override { FPages.EndUpdate(); }
  TsxMoneyControlGrid* MoneyControl() const override { return FGrids.MoneyControlGrid(); }
  TsxPortfolioControlGrid* PortfolioControl() const override { return FGrids.PortfolioControlGrid(); }
  TsxTagsControlGrid* TagsControl() const override { return nullptr; }
  TsxCustomMoneyOperationsGrid* MoneyOperations() const override { return FGrids.OperationsGrid(); }
  TsxCustomMoneyOperationsGrid* HistoryOperations() const override { return FGrids.HistoryOperationsGrid(); }

private:
  IsxAppMoneyPages& FPages;
  IsxMoneyPagesGrids& FGrids;
};

// The update section of the money pages as a bracket; nothing without pages.
class TsxPagesUpdate
{
public:
  explicit TsxPagesUpdate(IsxAppMoneyPages* APages) : FPages(APages)
  {
    if (FPages)
      FPages->BeginUpdate();
  }
  ~TsxPagesUpdate()
  {
    if (FPages)
      FPages->EndUpdate();
  }
  TsxPagesUpdate(const TsxPagesUpdate&) = delete;
  TsxPagesUpdate& operator=(const TsxPagesUpdate&) = delete;

private:
  IsxAppMoneyPages* FPages;
};

QByteArray MainCodeOf(const TsxCurrencyList& AList)
{
  const TsxCurrency* main = AList.MainCurrency();
  return main ? main->Code() : QByteArray();
}

[[noreturn]] void CurrencyNotFound(const QByteArray& ACurrency)
{
  sxNotificator::Error(QStringLiteral("Валюта не найдена:\r\n%1").arg(QString::fromLatin1(ACurrency)));
}

[[noreturn]] void InvalidConversionRate()
{
  sxNotificator::Error<EsxInvalidCurrencyRateValue>(
    QStringLiteral("Курс пересчёта в новую основную валюту должен быть больше нуля.\r\nОсновная валюта не изменена."));
}

[[noreturn]] void ConversionTooLarge(double ARate)
{
  sxNotificator::Error<EsxInvalidCurrencyRateValue>(
    QStringLiteral("Курс пересчёта %1 слишком велик для сумм этого файла: пересчитанные суммы, итоги или курсы "
                   "превысили бы наибольшее число, которое может хранить файл данных.\r\nОсновная валюта не изменена.")
      .arg(sxFloatRoutines::FloatToTextLocale(ARate)));
}

bool ValidRate(double ARate)
{
  return std::isfinite(ARate) && ARate > 0 && !sxFloatRoutines::IsZeroFloat(ARate);
}

// What a change alters in the currency lists, to be put back when the change fails.
struct TsxCurrencyListsState
{
  struct TsxListState
  {
    TsxCustomMoneyInstrumentList* List = nullptr;
    QByteArray Owner;
  };
  std::vector<TsxListState> Owners;
  QByteArray GlobalMain;
  TsxCurrencyList* Portfolio = nullptr;
  QByteArray PortfolioMain;
  // The rates the change gave the currencies and metals for the new owner
  std::vector<TsxMainCurrencyService::TsxTakenRate> TakenRates;

  void Restore() const
  {
    // The owners first: a rate put back for the new owner while he still quotes the lists would
    // be written into the portfolio's rows (a metal's price 0, shown blank).
    for (const TsxListState& state : Owners)
      state.List->SetDefaultOwner(state.Owner);
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetMainCurrency(global.GetCurrency(GlobalMain));
    if (Portfolio)
      Portfolio->SetMainCurrency(Portfolio->GetCurrency(PortfolioMain));
    for (auto it = TakenRates.rbegin(); it != TakenRates.rend(); ++it)
      it->Instrument->SetRateEx(it->Owner, it->Old);
  }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TsxCurrencyEntity::TsxCurrencyEntity(const QUuid& AID, const QByteArray& ACode,
                                     const std::shared_ptr<IsxEntityRepository>& ARepository, const QString& AName)
  : FID(AID),
    FProps(ACode, AName),
    FRepository(ARepository)
{}

std::shared_ptr<IsxEntity> TsxCurrencyEntityFactory::NewEntity(const QUuid& AID,
                                                               const std::shared_ptr<IsxEntityRepository>& ARepository)
{
  const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrencyByID(AID);
  return std::make_shared<TsxCurrencyEntity>(AID, currency ? currency->Code() : QByteArray(), ARepository,
                                             currency ? currency->Title() : QString());
}

// ---------------------------------------------------------------------------------------------

TsxMainCurrencyService::~TsxMainCurrencyService()
{
  if (FCurrencyRepoMock)
    FCurrencyRepoMock->Clear();
}

void TsxMainCurrencyService::Creating()
{
  FOnCurrencyChangeRequest = nullptr;
  FOnCurrencyChangeInOpsRequest = nullptr;
  FBeforeCurrencyChanged = nullptr;
  FAfterCurrencyChanged = nullptr;
  FOnTakeUpDataAgain = nullptr;
  FCurrencyRepoMock = TsxEntityRepository::Create(&FCurrencyFactory);
  const TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  for (int i = 0; i < global.Count(); ++i)
    if (const TsxCurrency* currency = global.GetCurrencies(i))
      FCurrencyRepoMock->Add(currency->ID());
}

std::shared_ptr<IsxEntityRepository> TsxMainCurrencyService::GetCurrencyRepository() const
{
  return FCurrencyRepoMock;
}

TsxCurrencyList* TsxMainCurrencyService::PortfolioCurrencies() const
{
  const auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr;
  return portfolio ? portfolio->Currencies() : nullptr;
}

QString TsxMainCurrencyService::DataFilePath() const
{
  if (const auto* files = dynamic_cast<const IsxDataFilePages*>(MoneyPages()))
    return files->FileFolder() + files->DataFileName();
  return AppManager().ConfigFilePath();
}

QByteArray TsxMainCurrencyService::GetMainCurrency() const
{
  const TsxCurrencyList* own = PortfolioCurrencies();
  return MainCodeOf(own ? *own : sxConstants::GlobalCurrencyList());
}

void TsxMainCurrencyService::MainCurrencyChangeRequested(QObject* Sender, const QByteArray& ACurrency,
                                                         bool& AChangeCurrencyInOps, double& AConversionRate,
                                                         bool& AAllow, const QByteArray& AOwner)
{
  AConversionRate = 0;
  AChangeCurrencyInOps = false;
  AAllow = false;
  int answer = cdaCancel;
  if (ACurrency != GetMainCurrency()) {
    int confirmed = cdaCancel;
    if (FOnCurrencyChangeRequest)
      FOnCurrencyChangeRequest(Sender, ACurrency, confirmed);
    if (confirmed == cdaOK) {
      answer = cdaYes;
      IsxOperationsService* operations = nullptr;
      if (AppManager().HasServiceFor(operations) && operations->OperationCount() > 0) {
        answer = cdaCancel;
        if (FOnCurrencyChangeInOpsRequest)
          FOnCurrencyChangeInOpsRequest(Sender, ACurrency, answer, AConversionRate);
      }
    }
  }
  AAllow = answer != cdaCancel;
  if (!sxConstants::GlobalCurrencyList().GetCurrency(ACurrency))
    CurrencyNotFound(ACurrency);
  // Converting by no rate would leave every amount in the old currency under the new
  // currency's name.
  if (answer == cdaNo && !ValidRate(AConversionRate)) {
    AAllow = false;
    InvalidConversionRate();
  }
  // A rate the file's figures cannot bear is refused before a backup is made for the change
  // (AAllow stays false when it raises).
  if (answer == cdaNo && AAllow) {
    AAllow = false;
    CheckConversionStorable(ACurrency, AConversionRate, AOwner);
    AAllow = true;
  }
  if (AAllow) {
    // A last question or a backup that fails refuses the change (AAllow stays false when it raises).
    bool allowed = true;
    AAllow = false;
    if (FBeforeCurrencyChanged)
      FBeforeCurrencyChanged(Sender, ACurrency, allowed, AConversionRate);
    AAllow = allowed;
    if (AAllow)
      LogEvent(QStringLiteral("Set MainCurrency %1").arg(QString::fromLatin1(ACurrency)));
  }
  AChangeCurrencyInOps = answer == cdaYes;
}

void TsxMainCurrencyService::CheckConversionStorable(const QByteArray& ACurrency, double ARate,
                                                     const QByteArray& AOwner)
{
  // A rate of 1 converts nothing.
  if (!ValidRate(ARate) || sxFloatRoutines::SameFloat(ARate, 1))
    return;
  const TsxCurrency* newCurrency = sxConstants::GlobalCurrencyList().GetCurrency(ACurrency);
  if (!newCurrency)
    return;
  for (const TsxTakenRate& taken : RatesForNewOwner(ACurrency, AOwner, TsxMainCurrencyRule(TsxMainCurrencyAnswer::mcaConvert, ARate)))
    if (!sxXMLValues::IsStorableNumber(taken.Value))
      ConversionTooLarge(ARate);
  TsxCurrencyList* own = PortfolioCurrencies();
  IsxAppMoneyPages* pages = MoneyPages();
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(pages);
  if (!pages || !grids)
    return;
  const TsxCurrency* oldCurrency = (own ? *own : sxConstants::GlobalCurrencyList()).MainCurrency();
  TsxPatcher_ConvertMainCurrency patcher(oldCurrency ? oldCurrency->Code() : QByteArray(), ARate, newCurrency->ID(),
                                         oldCurrency ? oldCurrency->ID() : QUuid(), ACurrency);
  patcher.SetDataFileName(DataFilePath());
  TsxServicePatchPages patchPages(*pages, *grids);
  if (!patcher.ResultsStorable(TsxPatchTarget{&patchPages, nullptr}))
    ConversionTooLarge(ARate);
}

std::vector<TsxMainCurrencyService::TsxTakenRate>
TsxMainCurrencyService::RatesForNewOwner(const QByteArray& ACurrency, const QByteArray& AOwner,
                                         const TsxMainCurrencyRule& ARule) const
{
  std::vector<TsxTakenRate> rates;
  TsxCurrencyList* own = PortfolioCurrencies();
  if (!own || AOwner.isEmpty() || !ValidRate(ARule.Factor()) || sxSameCode(own->DefaultOwner(), AOwner))
    return rates;
  const QByteArray oldMain = MainCodeOf(*own);
  const QByteArray oldOwner = own->DefaultOwner();
  const double oldRateOfNewMain = own->GetRateEx(oldOwner, ACurrency);
  for (int i = 0; i < own->Count(); ++i) {
    auto* instrument = dynamic_cast<TsxInternationalInstrument*>(own->GetInstruments(i));
    if (!instrument || sxSameCode(instrument->Code(), ACurrency))
      continue;
    const TsxCurrencyRole role =
      sxSameCode(instrument->Code(), oldMain) ? TsxCurrencyRole::crlOldMain : TsxCurrencyRole::crlThird;
    // Neither the file nor the new owner's table valuing it, the currency is left without a rate
    // (the user is told) rather than given one no market made.
    if (const std::optional<double> rate = ARule.CurrencyRate(role, instrument->GetRateEx(oldOwner), oldRateOfNewMain))
      rates.push_back({instrument, AOwner, *rate, instrument->GetRateEx(AOwner)});
  }
  // A metal's quote is carried as any quote in the old main currency, whatever the new owner
  // quotes: its cost was carried so too, and no market moved.
  const auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  if (TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr)
    if (TsxCustomMoneyInstrumentList* metals = portfolio->MetalsList()) {
      const QByteArray metalsOwner = metals->DefaultOwner();
      for (int i = 0; i < metals->Count(); ++i) {
        auto* metal = dynamic_cast<TsxInternationalInstrument*>(metals->GetInstruments(i));
        if (!metal)
          continue;
        if (const double old = metal->GetRateEx(metalsOwner); old > 0 && std::isfinite(old))
          rates.push_back({metal, AOwner, ARule.Quote(old), metal->GetRateEx(AOwner)});
      }
    }
  return rates;
}

QByteArrayList TsxMainCurrencyService::WithoutRate(const QByteArray& ACurrency, const QByteArray& AOldMain) const
{
  QByteArrayList codes;
  TsxCurrencyList* own = PortfolioCurrencies();
  if (!own)
    return codes;
  const QByteArray owner = own->DefaultOwner();
  const auto unknown = [&](const QByteArray& ACode) {
    const double rate = own->GetRateEx(owner, ACode);
    return !(std::isfinite(rate) && rate > 0);
  };
  // The old main currency, which the operations kept in it go on naming, and every currency a
  // holding is kept in.
  if (!AOldMain.isEmpty() && !sxSameCode(AOldMain, ACurrency) && unknown(AOldMain))
    codes.append(AOldMain);
  const auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  if (TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr)
    for (int i = 0; i < portfolio->RowCount(); ++i) {
      const auto* row = dynamic_cast<const TsxPortfolioCategoryRow*>(portfolio->GetRow(i));
      const int index = row && !row->CurrencyID().isNull() ? own->IndexOfID(row->CurrencyID()) : -1;
      const TsxCustomMoneyInstrument* currency = index >= 0 ? own->GetInstruments(index) : nullptr;
      if (currency && !sxSameCode(currency->Code(), ACurrency) && !codes.contains(currency->Code()) &&
          unknown(currency->Code()))
        codes.append(currency->Code());
    }
  return codes;
}

QByteArrayList TsxMainCurrencyService::HeldAtTheNewOwnersQuote(const QByteArray& ACurrency,
                                                               const QByteArray& AOwner,
                                                               const TsxMainCurrencyRule& ARule) const
{
  QByteArrayList codes;
  TsxCurrencyList* own = PortfolioCurrencies();
  const auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr;
  if (!own || !portfolio || AOwner.isEmpty() || sxSameCode(own->DefaultOwner(), AOwner))
    return codes;
  const QByteArray oldMain = MainCodeOf(*own);
  // Relabelled, the old main currency is worth what the file held the new one to be worth,
  // turned round; without such a rate the new owner's quote stands in.
  if (ARule.Relabels() && !ARule.CurrencyRate(TsxCurrencyRole::crlOldMain, 0, own->GetRateEx(own->DefaultOwner(), ACurrency)) &&
      own->GetRateEx(AOwner, oldMain) > 0)
    codes.append(oldMain);
  for (int i = 0; i < portfolio->RowCount(); ++i) {
    const auto* row = dynamic_cast<const TsxPortfolioCategoryRow*>(portfolio->GetRow(i));
    const int index = row && !row->CurrencyID().isNull() ? own->IndexOfID(row->CurrencyID()) : -1;
    const TsxCustomMoneyInstrument* currency = index >= 0 ? own->GetInstruments(index) : nullptr;
    if (!currency)
      continue;
    const QByteArray code = currency->Code();
    if (sxSameCode(code, ACurrency) || sxSameCode(code, oldMain) || codes.contains(code))
      continue;
    const double held = own->GetRateEx(own->DefaultOwner(), code);
    const double quoted = own->GetRateEx(AOwner, code);
    if (!(held > 0 && std::isfinite(held)) && quoted > 0)
      codes.append(code);
  }
  return codes;
}

void TsxMainCurrencyService::ChangeCurrencies(const QByteArray& ACurrency, const QByteArray& AOwner,
                                              const TsxMainCurrencyRule& ARule, std::vector<TsxTakenRate>& ATakenRates)
{
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  const TsxCurrency* globalCurrency = global.GetCurrency(ACurrency);
  // Noted before they are set, so that a failure on the way puts back those set.
  for (const TsxTakenRate& taken : RatesForNewOwner(ACurrency, AOwner, ARule)) {
    ATakenRates.push_back(taken);
    taken.Instrument->SetRateEx(taken.Owner, taken.Value);
  }
  global.SetDefaultOwner(AOwner);
  global.SetMainCurrency(globalCurrency);
  if (TsxCurrencyList* own = PortfolioCurrencies()) {
    own->SetDefaultOwner(AOwner);
    if (own->IndexOf(AOwner, ACurrency) < 0) {
      // The portfolio's copy keeps the global currency's ID, so that rows and operations of
      // both lists name the same currency.
      own->AddCurrency(ACurrency, AOwner, QString::fromLatin1(ACurrency),
                       globalCurrency->ID().toString(QUuid::WithBraces), 1.0);
    }
    own->SetMainCurrency(own->GetCurrency(ACurrency));
  }
  sxConstants::GlobalMetalList().SetDefaultOwner(AOwner);
  const auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  if (TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr)
    if (TsxCustomMoneyInstrumentList* metals = portfolio->MetalsList())
      metals->SetDefaultOwner(AOwner);
}

void TsxMainCurrencyService::MainCurrencyChange(QObject* Sender, const QByteArray& ACurrency, bool AChangeCurrencyInOps,
                                                double AConversionRate, const QByteArray& AOwner)
{
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  const TsxCurrency* newCurrency = global.GetCurrency(ACurrency);
  if (!newCurrency)
    CurrencyNotFound(ACurrency);
  if (!AChangeCurrencyInOps && !ValidRate(AConversionRate))
    InvalidConversionRate();
  if (!AChangeCurrencyInOps)
    CheckConversionStorable(ACurrency, AConversionRate, AOwner);
  // Work not yet saved before the change is in memory only: a change that cannot be written is
  // then taken back step by step; without such work the file itself holds what was before.
  const auto* files = dynamic_cast<const IsxDataFilePages*>(MoneyPages());
  const bool unsavedBefore = files && files->DataChanged();
  QString notWritten;
  QByteArray oldCode;
  QByteArrayList notFromTheFile;
  FRatesNotFromTheFile.clear();
  FRatesUnknown.clear();
  {
    IsxAppMoneyPages* pages = MoneyPages();
    const TsxPagesUpdate update(pages);

    TsxCurrencyList* own = PortfolioCurrencies();
    const TsxCurrencyList& mainList = own ? *own : global;
    const TsxCurrency* oldCurrency = mainList.MainCurrency();
    const QUuid oldID = oldCurrency ? oldCurrency->ID() : QUuid();
    oldCode = oldCurrency ? oldCurrency->Code() : QByteArray();
    const QUuid newID = newCurrency->ID();

    TsxCurrencyListsState state;
    state.GlobalMain = MainCodeOf(global);
    state.Owners.push_back({&global, global.DefaultOwner()});
    state.Owners.push_back({&sxConstants::GlobalMetalList(), sxConstants::GlobalMetalList().DefaultOwner()});
    auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(pages);
    TsxPortfolioControl* portfolio = grids ? grids->PortfolioControlGrid() : nullptr;
    if (own) {
      state.Portfolio = own;
      state.PortfolioMain = MainCodeOf(*own);
      state.Owners.push_back({own, own->DefaultOwner()});
    }
    if (portfolio && portfolio->MetalsList())
      state.Owners.push_back({portfolio->MetalsList(), portfolio->MetalsList()->DefaultOwner()});

    const TsxMainCurrencyRule rule(
      AChangeCurrencyInOps ? TsxMainCurrencyAnswer::mcaRelabel : TsxMainCurrencyAnswer::mcaConvert, AConversionRate);
    notFromTheFile = HeldAtTheNewOwnersQuote(ACurrency, AOwner, rule);
    std::unique_ptr<TsxMainCurrencyChangePatcher> patcher;
    try {
      ChangeCurrencies(ACurrency, AOwner, rule, state.TakenRates);
      if (AChangeCurrencyInOps)
        patcher = std::make_unique<TsxPatcher_ReplaceMainCurrency>(oldCode, newID, oldID, ACurrency);
      else
        // Even at the rate 1 an operation in the new main currency comes to count its own
        // amount, and a metal to follow the main currency: the conversion runs at any rate.
        patcher = std::make_unique<TsxPatcher_ConvertMainCurrency>(oldCode, AConversionRate, newID, oldID, ACurrency);
      if (patcher)
        patcher->SetDataFileName(DataFilePath());
      if (patcher && pages && grids) {
        TsxServicePatchPages patchPages(*pages, *grids);
        TsxPatchTarget target{&patchPages, nullptr};
        if (patcher->PatchTarget(target) == 0)
          throw EsxDataModificationError(QStringLiteral("the patcher failed"));
      }
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Main currency change error: "));
      state.Restore();
      sxNotificator::Error<EsxDataModificationError>(
        QStringLiteral("Ошибка при смене основной валюты на %1.\r\nОсновная валюта и данные остались прежними.")
          .arg(QString::fromLatin1(ACurrency)));
    }
    // The steps to take the change back are kept through the save only when nothing else could
    // (they weigh as much as the operations they changed).
    if (patcher && !unsavedBefore)
      patcher->ForgetTakeBack();
    FullRecalc();
    try {
      if (FAfterCurrencyChanged)
        FAfterCurrencyChanged(Sender);
    } catch (const std::exception& E) {
      // The file still holds the data in the old currency, with the settings that describe
      // them: so do the program's lists and grids again, or a later save of the settings alone
      // (a close with "Нет", a year switch) would describe the old data by the new currency.
      notWritten = sxExceptionMessage(E);
      if (patcher && unsavedBefore)
        patcher->TakeBack();
      state.Restore();
      if (unsavedBefore)
        FullRecalc();
    }
  }
  if (!notWritten.isNull()) {
    // Without work of its own the program takes the file up again, as it is on disk.
    QString notRead;
    if (!unsavedBefore && (!FOnTakeUpDataAgain || !FOnTakeUpDataAgain(Sender)))
      notRead = ReadSavedDataAgain();
    const QString told =
      QStringLiteral("Основная валюта не изменена: файл данных не удалось сохранить.\r\n\r\n%1\r\n\r\n").arg(notWritten);
    if (!notRead.isNull())
      sxNotificator::Error<EsxDataModificationError>(
        told + QStringLiteral("Файл данных остался прежним: учёт в нём ведётся в %1, все суммы прежние. Но прочитать "
                              "его снова не удалось:\r\n%2\r\n\r\nДанные, открытые в программе, не совпадают с "
                              "файлом, и программа ничего в него не запишет. Закройте программу и запустите её "
                              "снова.")
                 .arg(QString::fromLatin1(oldCode), notRead));
    sxNotificator::Error<EsxDataModificationError>(
      told + QStringLiteral("Программа и файл данных по-прежнему ведут учёт в %1, все суммы остались прежними. "
                            "Повторите смену валюты, когда запись файла станет возможна.")
               .arg(QString::fromLatin1(oldCode)));
  }
  FRatesNotFromTheFile = notFromTheFile;
  FRatesUnknown = notWritten.isNull() ? WithoutRate(ACurrency, oldCode) : QByteArrayList();
  // Every page shows from now on what a fresh open of the saved file shows.
  if (!FOnTakeUpDataAgain || !FOnTakeUpDataAgain(Sender))
    TakeUpDataAgain();
}

QString TsxMainCurrencyService::ReadSavedDataAgain()
{
  auto* files = dynamic_cast<IsxDataFilePages*>(MoneyPages());
  if (!files || files->DataFileName().isEmpty())
    return QString();
  QString failure;
  try {
    files->LoadConfig();
    if (files->ConfigLoadOK())
      files->LoadData();
    if (files->DataLoadOK())
      files->LoadAllYears();
  } catch (const std::exception& E) {
    // Logged where raised.
    failure = sxExceptionMessage(E);
  }
  // Whatever stopped the reading, the pages count as not loaded (a settings load starts with
  // neither loaded): no save writes what they hold over the file.
  if (failure.isNull() && !files->DataLoadOK())
    failure = QStringLiteral("данные файла не загружены.");
  return failure;
}

void TsxMainCurrencyService::TakeUpDataAgain()
{
  auto* files = dynamic_cast<IsxDataFilePages*>(MoneyPages());
  if (!files || files->DataFileName().isEmpty())
    return;
  // What the change left unsaved (nothing once the change was saved) is written first.
  if (files->DataChanged()) {
    files->SaveConfig();
    files->SaveData();
  }
  files->LoadData();
  if (files->DataLoadOK())
    files->LoadAllYears();
}
