// The main currency service over real grids: which requests are allowed and what is asked,
// the unknown code, the invalid rate and a rate the file's figures cannot bear refused before
// anything changes, a change by rate 1 that touches no amount, a conversion by 0.5 with the
// stored year totals, a failure half-way that leaves the currencies and the amounts as they
// were, the portfolio's figures through a change and back, and the picker's currencies.

#include "app/sxMainCurrencyService.h"

#include "app/sxOperationsService.h"
#include "core/sxCurrencyOwners.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"
#include "support/sxTestSupport.h"

#include "sxAppTestFakes.h"
#include "sxServiceGrids.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>

using namespace sxAppTest;

namespace {

QUuid Global(const char* ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

class MainCurrencyServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    Grids = std::make_unique<TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    FManager.SetMoneyPages(Grids.get());
    Operations = std::make_unique<TsxOperationsService>(FManager);
    Operations->init();
    Service = std::make_unique<TsxMainCurrencyService>(FManager);
    Service->init();
    Service->SetOnCurrencyChangeRequest([this](QObject*, const QByteArray&, int& AResult) {
      Asked.append(QStringLiteral("change"));
      AResult = ChangeAnswer;
    });
    Service->SetOnCurrencyChangeInOpsRequest([this](QObject*, const QByteArray&, int& AResult, double& ARate) {
      Asked.append(QStringLiteral("operations"));
      AResult = OpsAnswer;
      ARate = OpsRate;
    });
    Service->SetAfterCurrencyChanged([this](QObject*) { ++AfterChanged; });
  }
  void TearDown() override
  {
    Service->teardown();
    Service.reset();
    Operations->teardown();
    Operations.reset();
    TsxFiles::Clear();
    QFile::remove(FManager.ConfigFilePath());
    FManager.SetMoneyPages(nullptr);
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
    auto& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }
  TsxMoneyOperationRow* AddEuroExpense()
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = cFood;
    info.AccountID = cCash;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global("EUR");
    info.CurrencySum = 100;
    info.CurrencyRate = 90;
    info.Sum = 9000;
    return Grids->Operations->AddOperation(info);
  }
  TsxMoneyOperationInfo Read(TsxMoneyOperationRow* ARow)
  {
    TsxMoneyOperationInfo info;
    Grids->Operations->GetOperations(Grids->Operations->RowIndexOf(ARow), info);
    return info;
  }
  void WriteDataFile()
  {
    QFile file(FManager.ConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?><Data><MoneyControlData><OperationsSummary><TemporalData>)"
               R"(<Category ID="a"><TotalsOfYear Year="2019" FactValue="1000"/></Category>)"
               R"(</TemporalData></OperationsSummary></MoneyControlData></Data>)");
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxServiceGrids> Grids;
  TsxTestAppManager FManager;
  std::unique_ptr<TsxOperationsService> Operations;
  std::unique_ptr<TsxMainCurrencyService> Service;
  QStringList Asked;
  int ChangeAnswer = cdaOK;
  int OpsAnswer = cdaNo;
  double OpsRate = 0.5;
  int AfterChanged = 0;
};

} // namespace

TEST_F(MainCurrencyServiceTest, RequestsAskWhatTheyMustAndAnswerWhetherTheChangeMayGoAhead)
{
  struct Case
  {
    const char* name;
    const char* currency;
    bool withOperation;
    int changeAnswer;
    int opsAnswer;
    bool refuseBefore;
    QStringList asked;
    bool allow;
    bool inOps;
    double rate;
  };
  const QStringList change{QStringLiteral("change")};
  const QStringList both{QStringLiteral("change"), QStringLiteral("operations")};
  const Case cases[] = {
    {"the current main currency: nothing asked", "RUB", true, cdaOK, cdaYes, false, {}, false, false, 0},
    {"no operations: relabelled without the second question", "USD", false, cdaOK, cdaNo, false, change, true, true, 0},
    {"the user cancels", "USD", false, cdaCancel, cdaYes, false, change, false, false, 0},
    {"operations relabelled", "USD", true, cdaOK, cdaYes, false, both, true, true, 0.5},
    {"operations converted", "USD", true, cdaOK, cdaNo, false, both, true, false, 0.5},
    {"operations question cancelled", "USD", true, cdaOK, cdaCancel, false, both, false, false, 0.5},
    {"refused before the change", "USD", false, cdaOK, cdaYes, true, change, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationRow* row = c.withOperation ? AddEuroExpense() : nullptr;
    Asked.clear();
    ChangeAnswer = c.changeAnswer;
    OpsAnswer = c.opsAnswer;
    Service->SetBeforeCurrencyChanged(
      [&c](QObject*, const QByteArray&, bool& AAllow, double) { AAllow = AAllow && !c.refuseBefore; });
    bool inOps = false;
    double rate = -1;
    bool allow = false;
    Service->MainCurrencyChangeRequested(nullptr, c.currency, inOps, rate, allow, "RUS");
    EXPECT_EQ(Asked, c.asked);
    EXPECT_EQ(allow, c.allow);
    EXPECT_EQ(inOps, c.inOps);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    if (row)
      Grids->Operations->DeleteRow(Grids->Operations->RowIndexOf(row));
  }
}

TEST_F(MainCurrencyServiceTest, AnUnknownCodeOrNoRateIsRefusedWithAClearMessageAndNothingChanges)
{
  bool inOps = false;
  double rate = 0;
  bool allow = true;
  try {
    Service->MainCurrencyChangeRequested(nullptr, "XYZ", inOps, rate, allow, "RUS");
    ADD_FAILURE() << "no error";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Валюта не найдена:\r\nXYZ"));
  }
  AddEuroExpense();
  OpsRate = 0;
  EXPECT_THROW(Service->MainCurrencyChangeRequested(nullptr, "USD", inOps, rate, allow, "RUS"),
               EsxInvalidCurrencyRateValue);
  EXPECT_FALSE(allow);
  EXPECT_THROW(Service->MainCurrencyChange(nullptr, "USD", false, 0, "RUS"), EsxInvalidCurrencyRateValue);
  EXPECT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
  EXPECT_EQ(AfterChanged, 0);
}

TEST_F(MainCurrencyServiceTest, ARateOfOneSwitchesTheMainCurrencyWithoutTouchingAnAmount)
{
  TsxMoneyOperationRow* row = AddEuroExpense();
  Service->MainCurrencyChange(nullptr, "USD", false, 1, "RUS");
  EXPECT_EQ(Service->GetMainCurrency(), QByteArray("USD"));
  const TsxMoneyOperationInfo info = Read(row);
  EXPECT_DOUBLE_EQ(info.Sum, 9000);
  EXPECT_DOUBLE_EQ(info.CurrencyRate, 90);
  EXPECT_EQ(AfterChanged, 1);
}

TEST_F(MainCurrencyServiceTest, AConversionByHalfHalvesTheAmountsAndTheStoredTotals)
{
  WriteDataFile();
  TsxMoneyOperationRow* row = AddEuroExpense();
  Service->MainCurrencyChange(nullptr, "USD", false, 0.5, "RUS");
  EXPECT_EQ(Service->GetMainCurrency(), QByteArray("USD"));
  const TsxMoneyOperationInfo info = Read(row);
  EXPECT_DOUBLE_EQ(info.Sum, 4500);
  EXPECT_DOUBLE_EQ(info.CurrencyRate, 45);
  EXPECT_EQ(AfterChanged, 1);
  TsxFiles::FlushBuffers();
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(FManager.ConfigFilePath().toLocal8Bit().constData()));
  EXPECT_STREQ(saved.first_element_by_path("Data/MoneyControlData/OperationsSummary/TemporalData/Category/TotalsOfYear")
                 .attribute("FactValue")
                 .value(),
               "500");
}

TEST_F(MainCurrencyServiceTest, AFailureHalfWayLeavesTheCurrenciesAndTheAmountsAsTheyWere)
{
  // No data file: the stored totals cannot be read after the grids were converted.
  QFile::remove(FManager.ConfigFilePath());
  TsxMoneyOperationRow* row = AddEuroExpense();
  EXPECT_THROW(Service->MainCurrencyChange(nullptr, "USD", false, 0.5, "CBR"), EsxDataModificationError);
  EXPECT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
  EXPECT_EQ(sxConstants::GlobalCurrencyList().DefaultOwner(), QByteArray("RUS"));
  const TsxMoneyOperationInfo info = Read(row);
  EXPECT_DOUBLE_EQ(info.Sum, 9000);
  EXPECT_DOUBLE_EQ(info.CurrencyRate, 90);
  EXPECT_EQ(AfterChanged, 0);
}

TEST_F(MainCurrencyServiceTest, ThePickerListsEveryCurrencyByItsCode)
{
  const auto& global = sxConstants::GlobalCurrencyList();
  const std::shared_ptr<IsxEntityRepository> repository = Service->GetCurrencyRepository();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(repository->Count(), global.Count());
  for (int i = 0; i < global.Count(); ++i) {
    const TsxCurrency* currency = global.GetCurrencies(i);
    const std::shared_ptr<IsxEntity> entity = repository->Get(currency->ID());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetTitle(), QString::fromLatin1(currency->Code()));
    EXPECT_EQ(entity->GetParentEntity(), nullptr);
  }
}

// Every currency the picker offers can be the main one: its quoting owner is known (to the
// settings page and to the loader alike), and the rouble cash, converted at 0,5, is valued at once.
TEST_F(MainCurrencyServiceTest, EveryCurrencyThePickerOffersCanBeTheMainOne)
{
  using PCols = TsxPortfolioControlGridColumns;
  WriteDataFile();
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = TsxMoneyOperationType::mtpIncomes;
  info.CategoryID = cJob;
  info.AccountID = cCash;
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("RUB");
  info.Sum = info.CurrencySum = info.AccSum = 10000;
  info.CurrencyRate = info.AccRate = 1;
  Grids->Operations->AddOperation(info);
  TsxCustomRow* cash = portfolio->RowByID(cCash);
  const auto value = [portfolio, cash](TsxVisualCol* (PCols::*AColumn)() const) {
    return cash->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  const std::shared_ptr<IsxEntityRepository> repository = Service->GetCurrencyRepository();
  const auto& global = sxConstants::GlobalCurrencyList();
  for (int i = 0; i < global.Count(); ++i) {
    const QByteArray code = global.GetCurrencies(i)->Code();
    if (code == "RUB" || !repository->Get(global.GetCurrencies(i)->ID()))
      continue;
    SCOPED_TRACE(code.constData());
    const QByteArray owner = sxConstants::QuotingOwnerOf(code);
    EXPECT_FALSE(owner.isEmpty());
    Service->MainCurrencyChange(nullptr, code, false, 0.5, owner);
    ASSERT_EQ(Service->GetMainCurrency(), code);
    EXPECT_NEAR(value(&PCols::Rate), 0.5, 1e-12);
    EXPECT_NEAR(value(&PCols::CurrentSum), 5000, 1e-6);
    Service->MainCurrencyChange(nullptr, "RUB", false, 2, "RUS");
    ASSERT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
    EXPECT_NEAR(value(&PCols::CurrentSum), 10000, 1e-6);
  }
  portfolio->SetCurrencies(nullptr);
}

// The portfolio after a change of the main currency and back: a card, a car loan repaid with a
// charge and the cash the loan came to, all in roubles. Relabelled ("Да"), they become dollar
// holdings with every amount kept. Converted ("Нет"), each keeps its currency and its own
// amounts; what it counts in the main currency is converted, each amount rounded once, and its
// current value follows the rate the user gave (the lists hold no rouble rate in dollars).
TEST_F(MainCurrencyServiceTest, EveryPortfolioFigureFollowsAChangeAndComesBack)
{
  using MOT = TsxMoneyOperationType;
  WriteDataFile();
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  own.GetCurrency("RUB")->SetRateEx("USA", 0);
  const QUuid card = QUuid::createUuid();
  const QUuid loan = QUuid::createUuid();
  const TsxAppointment cardKind{"H2", QStringLiteral("Карта")};
  portfolio->GetRow(portfolio->AddNewRow(&cardKind, portfolio->AccountCurrents()->DebitCard()))->SetID(card);
  const TsxAppointment carKind{portfolio->Credits()->Targeted()->Appointment() + ":CAR", QStringLiteral("Автокредит")};
  portfolio->GetRow(portfolio->AddNewRow(&carKind, portfolio->Credits()->Targeted()))->SetID(loan);
  const auto add = [this](MOT AType, const QUuid& ACategory, const QUuid& AAccount, const QUuid& AHolding, double ASum,
                          double ACharge) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory;
    info.AccountID = AAccount;
    info.PortfolioCategoryID = AHolding;
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global("RUB");
    info.Sum = info.CurrencySum = info.AccSum = info.TransferSum = ASum;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    info.ChargeCurrencySum = ACharge;
    Grids->Operations->AddOperation(info);
  };
  add(MOT::mtpIncomes, cJob, card, QUuid(), 10000, 0);
  TsxCustomRow* movedLoans = Grids->Control->Movement()->Loans()->Targeted();
  if (movedLoans->ID().isNull())
    movedLoans->SetID(QUuid::createUuid());
  add(MOT::mtpPortfolioIncPos, movedLoans->ID(), cCash, loan, 300000, 0);
  add(MOT::mtpPortfolioDecPos, movedLoans->ID(), cCash, loan, -25000, 3000);
  add(MOT::mtpExpenses, cFood, cCash, QUuid(), 6000.6, 0);

  using PCols = TsxPortfolioControlGridColumns;
  const auto value = [portfolio](TsxCustomRow* ARow, TsxVisualCol* (PCols::*AColumn)() const) {
    return ARow->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  struct Figures
  {
    // in the main currency
    double CardIn, LoanIn, LoanOut, CashIn, CashOut;
    // the holdings' currency: kept (roubles) or the main one; its rate in the main currency
    bool Kept;
    double Rate;
  };
  // Each holding's own amounts never change: in, out and left.
  struct Own
  {
    const char* Name;
    QUuid ID;
    double In, Out, Left;
  };
  const Own owns[] = {{"card", card, 10000, 0, 10000},
                      {"loan", loan, 300000, 22000, 278000},
                      {"cash", cCash, 300000, 31000.6, 268999.4}};
  const Figures roubles{10000, 300000, 22000, 300000, 31000.6, true, 1};
  const auto check = [&](const Figures& AExpected) {
    TsxCustomRow* cardRow = portfolio->RowByID(card);
    TsxCustomRow* loanRow = portfolio->RowByID(loan);
    TsxCustomRow* cashRow = portfolio->RowByID(cCash);
    EXPECT_NEAR(value(cardRow, &PCols::BringIn), AExpected.CardIn, 1e-6);
    EXPECT_NEAR(value(loanRow, &PCols::BringIn), AExpected.LoanIn, 1e-6);
    EXPECT_NEAR(value(loanRow, &PCols::BringOut), AExpected.LoanOut, 1e-6);
    EXPECT_NEAR(value(cashRow, &PCols::BringIn), AExpected.CashIn, 1e-6);
    EXPECT_NEAR(value(cashRow, &PCols::BringOut), AExpected.CashOut, 1e-6);
    double left = 0;
    for (const Own& o : owns) {
      SCOPED_TRACE(o.Name);
      TsxCustomRow* row = portfolio->RowByID(o.ID);
      EXPECT_EQ(dynamic_cast<TsxMoneyCategoryRow*>(row)->CurrencyID(),
                AExpected.Kept ? Global("RUB") : sxConstants::GlobalCurrencyList().MainCurrency()->ID());
      EXPECT_NEAR(value(row, &PCols::BringInAmount), o.In, 1e-6);
      EXPECT_NEAR(value(row, &PCols::BringOutAmount), o.Out, 1e-6);
      EXPECT_NEAR(value(row, &PCols::CurrentAmount), o.Left, 1e-6);
      EXPECT_NEAR(value(row, &PCols::Rate), AExpected.Rate, 1e-9);
      EXPECT_NEAR(value(row, &PCols::CurrentSum), o.Left * AExpected.Rate, 1e-6);
      if (o.ID != loan)
        left += o.Left * AExpected.Rate;
    }
    EXPECT_NEAR(value(portfolio->AccountCurrents(), &PCols::CurrentSum), left, 1e-6);
  };
  struct Change
  {
    const char* Name;
    bool Relabel;
    double Rate;
    Figures There;
  };
  const Change changes[] = {
    {"\"Да\": relabelled", true, 1, {10000, 300000, 22000, 300000, 31000.6, false, 1}},
    {"\"Нет\": converted at 0,0125", false, 0.0125, {125, 3750, 275, 3750, 387.51, true, 0.0125}}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.Name);
    Service->MainCurrencyChange(nullptr, "USD", c.Relabel, c.Rate, "USA");
    ASSERT_EQ(Service->GetMainCurrency(), QByteArray("USD"));
    check(c.There);
    Service->MainCurrencyChange(nullptr, "RUB", c.Relabel, 1 / c.Rate, "RUS");
    ASSERT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
    check(roubles);
  }
  portfolio->SetCurrencies(nullptr);
}

// "Нет" to a change and back: a dollar account ("Наличные USD") and a rouble one ("Наличные")
// keep their currencies, titles and own amounts; what they count in the main currency follows.
TEST_F(MainCurrencyServiceTest, ConvertedThereAndBackEveryHoldingKeepsItsCurrencyAndTitle)
{
  using MOT = TsxMoneyOperationType;
  WriteDataFile();
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  const QUuid dollars = QUuid::createUuid();
  const TsxAppointment kind{"H9", QStringLiteral("Наличные USD")};
  auto* dollarRow =
    dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&kind, portfolio->AccountCurrents()->Cash())));
  dollarRow->SetID(dollars);
  dollarRow->SetCurrencyID(Global("USD"));
  auto* roubleRow = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(cCash));
  const QString roubleTitle = roubleRow->Title();
  const auto add = [this](const QUuid& AAccount, const char* ACurrency, double AAmount, double ARate) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MOT::mtpIncomes;
    info.CategoryID = cJob;
    info.AccountID = AAccount;
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global(ACurrency);
    info.CurrencySum = info.AccSum = AAmount;
    info.CurrencyRate = ARate;
    info.AccRate = 1;
    info.Sum = AAmount * ARate;
    Grids->Operations->AddOperation(info);
  };
  add(dollars, "USD", 100, 80);
  add(cCash, "RUB", 10000, 1);
  using PCols = TsxPortfolioControlGridColumns;
  const auto value = [portfolio](const QUuid& AID, TsxVisualCol* (PCols::*AColumn)() const) {
    return portfolio->RowByID(AID)->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  struct Step
  {
    const char* Code;
    double Rate;
    const char* Owner;
    double DollarsIn, RoublesIn; // in the main currency
  };
  const Step steps[] = {{"USD", 0.0125, "USA", 100, 125}, {"RUB", 80, "RUS", 8000, 10000}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Code);
    Service->MainCurrencyChange(nullptr, step.Code, false, step.Rate, step.Owner);
    EXPECT_EQ(dollarRow->CurrencyID(), Global("USD"));
    EXPECT_EQ(dollarRow->Title(), QStringLiteral("Наличные USD"));
    EXPECT_EQ(roubleRow->CurrencyID(), Global("RUB"));
    EXPECT_EQ(roubleRow->Title(), roubleTitle);
    EXPECT_NEAR(value(dollars, &PCols::CurrentAmount), 100, 1e-9);
    EXPECT_NEAR(value(cCash, &PCols::CurrentAmount), 10000, 1e-9);
    EXPECT_NEAR(value(dollars, &PCols::BringIn), step.DollarsIn, 1e-9);
    EXPECT_NEAR(value(cCash, &PCols::BringIn), step.RoublesIn, 1e-9);
    // Both current values are filled: each account's rate in the new main currency.
    EXPECT_GT(value(dollars, &PCols::CurrentSum), 0);
    EXPECT_GT(value(cCash, &PCols::CurrentSum), 0);
  }
  portfolio->SetCurrencies(nullptr);
}

// The rate lists after a conversion: a currency the file holds a rate of takes that rate times
// the rate the user gave, whether the new owner quotes it or not, and a failed change takes it
// back.
TEST_F(MainCurrencyServiceTest, ACurrencyWithoutAQuoteOfTheNewOwnerTakesTheRateTheUserGave)
{
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  Grids->Portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  own.GetCurrency("RUB")->SetRateEx("USA", 0);
  own.GetCurrency("MDL")->SetRateEx("RUS", 4);
  WriteDataFile();
  AddEuroExpense();
  Service->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
  struct Case
  {
    const char* Code;
    double Rate;
  };
  const Case cases[] = {{"RUB", 0.0125}, {"EUR", 90 * 0.0125}, {"MDL", 0.05}, {"USD", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_NEAR(own.GetRateEx("USA", c.Code), c.Rate, 1e-12);
  }
  Grids->Portfolio->SetCurrencies(nullptr);
}

// A conversion at a typed rate carries the rates the file holds: the file's own quotes of the
// dollar and the euro in roubles, times the rate typed, whatever the new owner's list quotes of
// them (the figures were valued at the file's quotes); a currency the file holds no rate of keeps
// the new owner's quote. A dollar account shows its dollars at that rate at once.
TEST_F(MainCurrencyServiceTest, AConversionCarriesEveryRateTheFileHoldsAtTheRateTyped)
{
  using MOT = TsxMoneyOperationType;
  using PCols = TsxPortfolioControlGridColumns;
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  WriteDataFile();
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  own.GetCurrency("USD")->SetRateEx("RUS", 92.5);
  own.GetCurrency("EUR")->SetRateEx("RUS", 100.35);
  own.GetCurrency("UAH")->SetRateEx("RUS", 0);
  const double hryvniaQuoted = own.GetRateEx("EUR", "UAH");
  ASSERT_GT(hryvniaQuoted, 0);
  const TsxAppointment kind{"H9", QStringLiteral("Наличные USD")};
  auto* dollarRow = dynamic_cast<TsxPortfolioCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&kind, portfolio->AccountCurrents()->Cash())));
  ASSERT_NE(dollarRow, nullptr);
  dollarRow->SetID(QUuid::createUuid());
  dollarRow->SetCurrencyID(Global("USD"));
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpIncomes;
  info.CategoryID = cJob;
  info.AccountID = dollarRow->ID();
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("USD");
  info.CurrencySum = info.AccSum = 100;
  info.CurrencyRate = 92.5;
  info.AccRate = 1;
  info.Sum = 9250;
  Grids->Operations->AddOperation(info);
  Service->MainCurrencyChange(nullptr, "EUR", false, 0.011, "EUR");
  struct Case
  {
    const char* Code;
    double Rate;
  };
  const Case cases[] = {{"RUB", 0.011}, {"USD", 92.5 * 0.011}, {"EUR", 1}, {"UAH", hryvniaQuoted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_NEAR(own.GetRateEx("EUR", c.Code), c.Rate, 1e-12);
  }
  const auto value = [&](TsxVisualCol* (PCols::*AColumn)() const) {
    return dollarRow->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  EXPECT_NEAR(value(&PCols::Rate), 92.5 * 0.011, 1e-12);
  EXPECT_NEAR(value(&PCols::CurrentSum), 100 * 92.5 * 0.011, 1e-9);
  portfolio->SetCurrencies(nullptr);
}

// The currencies a holding is kept in whose rate to the new main currency no rate of the file
// stands behind are named for the user after a change, whichever the answer: the hryvnia the file
// holds no rate of, not the dollar it quotes, nor the rouble and the euro, nor the tenge no
// holding is kept in.
TEST_F(MainCurrencyServiceTest, AConversionNamesTheHeldCurrenciesValuedWithoutARateOfTheFile)
{
  struct Case
  {
    const char* Name;
    bool Relabel;
    QByteArrayList Named;
  };
  const Case cases[] = {{"\"Нет\" at 0,011", false, {"UAH"}}, {"\"Да\"", true, {"UAH"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPortfolioControl* portfolio = Grids->Portfolio;
    WriteDataFile();
    TsxCurrencyList own;
    own.SetDefaultOwner("RUS");
    portfolio->SetCurrencies(&own);
    own.SetMainCurrency(own.GetCurrency("RUB"));
    own.GetCurrency("UAH")->SetRateEx("RUS", 0);
    own.GetCurrency("KZT")->SetRateEx("RUS", 0);
    for (const char* code : {"USD", "UAH", "EUR"}) {
      const TsxAppointment kind{QByteArray("H9") + code, QStringLiteral("Наличные ") + QString::fromLatin1(code)};
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(
        portfolio->GetRow(portfolio->AddNewRow(&kind, portfolio->AccountCurrents()->Cash())));
      ASSERT_NE(row, nullptr);
      row->SetID(QUuid::createUuid());
      row->SetCurrencyID(Global(code));
    }
    Service->MainCurrencyChange(nullptr, "EUR", c.Relabel, 0.011, "EUR");
    EXPECT_EQ(Service->RatesNotFromTheFile(), c.Named);
    Service->MainCurrencyChange(nullptr, "RUB", c.Relabel, 1 / 0.011, "RUS");
    EXPECT_TRUE(Service->RatesNotFromTheFile().isEmpty());
    portfolio->SetCurrencies(nullptr);
  }
}

// Conversions one after another, there, back at the reciprocal rate and on to a currency no
// rate of the file names: after each the dollar is worth what it was worth times the rate typed,
// and a dollar income counts in the main table that rate times its dollars, as the account
// values them; back in roubles the file's own quote of the dollar is whole again.
TEST_F(MainCurrencyServiceTest, ConversionsInARowCarryTheFilesDollarQuoteIntoEveryMainCurrency)
{
  using PCols = TsxPortfolioControlGridColumns;
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  WriteDataFile();
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  own.GetCurrency("USD")->SetRateEx("RUS", 92.5);
  own.GetCurrency("EUR")->SetRateEx("RUS", 100.35);
  const TsxAppointment kind{"H9", QStringLiteral("Наличные USD")};
  auto* dollarRow = dynamic_cast<TsxPortfolioCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&kind, portfolio->AccountCurrents()->Cash())));
  ASSERT_NE(dollarRow, nullptr);
  dollarRow->SetID(QUuid::createUuid());
  dollarRow->SetCurrencyID(Global("USD"));
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = TsxMoneyOperationType::mtpIncomes;
  info.CategoryID = cJob;
  info.AccountID = dollarRow->ID();
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("USD");
  info.CurrencySum = info.AccSum = 1392.60;
  info.CurrencyRate = 92.5;
  info.AccRate = 1;
  info.Sum = 128815.5;
  TsxMoneyOperationRow* income = Grids->Operations->AddOperation(info);
  const auto value = [&](TsxVisualCol* (PCols::*AColumn)() const) {
    return dollarRow->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  struct Step
  {
    const char* Code;
    const char* Owner;
    double Rate;
    double Dollar, Euro;
  };
  const Step steps[] = {{"EUR", "EUR", 0.011, 92.5 * 0.011, 1},
                        {"RUB", "RUS", 1 / 0.011, 92.5, 1 / 0.011},
                        {"CAD", "CAN", 0.017, 92.5 * 0.017, 0.017 / 0.011}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Code);
    Service->MainCurrencyChange(nullptr, s.Code, false, s.Rate, s.Owner);
    EXPECT_NEAR(own.GetRateEx(s.Owner, "USD"), s.Dollar, 1e-9);
    EXPECT_NEAR(own.GetRateEx(s.Owner, "EUR"), s.Euro, 1e-9);
    EXPECT_NEAR(value(&PCols::Rate), s.Dollar, 1e-9);
    EXPECT_NEAR(value(&PCols::CurrentSum), 1392.60 * s.Dollar, 1e-6);
    const TsxMoneyOperationInfo stored = Read(income);
    EXPECT_NEAR(stored.CurrencyRate, s.Dollar, 1e-9);
    EXPECT_NEAR(stored.Sum, 1392.60 * s.Dollar, 0.005);
  }
  portfolio->SetCurrencies(nullptr);
}

// The old main currency and a metal under a change to the dollar: the list's own dollar quote of
// the rouble (a built-in 0,0149) gives way to what the file and the user said, the rate typed
// under "Нет", under "Да" one over what the file held the dollar to be worth (the amounts keep
// their numbers); gold, which the new owner quotes no price of, is worth its rouble price carried
// as every amount is (times the rate typed, or the same number). The rouble cash and the gold show
// it at once, and a change back puts the rouble's own rate back to 1.
TEST_F(MainCurrencyServiceTest, TheOldMainCurrencyAndAnUnquotedMetalAreWorthWhatTheUserSaid)
{
  using MOT = TsxMoneyOperationType;
  using PCols = TsxPortfolioControlGridColumns;
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  const auto value = [portfolio](TsxCustomRow* ARow, TsxVisualCol* (PCols::*AColumn)() const) {
    return ARow->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  struct Case
  {
    const char* Name;
    bool Relabel;
    double Rate;
    double RoubleRate, GoldPrice;
  };
  const Case cases[] = {{"\"Нет\" at 0,0125", false, 0.0125, 0.0125, 1604.53 * 0.0125},
                        {"\"Да\": one over the file's dollar", true, 1, 0, 1604.53}};
  WriteDataFile();
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  portfolio->SetCurrencies(&own);
  own.SetMainCurrency(own.GetCurrency("RUB"));
  TsxInternationalInstrumentList metals;
  metals.Assign(sxConstants::GlobalMetalList());
  metals.SetDefaultOwner("RUS");
  portfolio->SetMetalsList(&metals);
  TsxConfigurableMoneyCategoryRow* metalsKind = portfolio->Investments()->PreciousMetals();
  const TsxAppointment goldKind{metalsKind->Appointment() + ":GOLD", QStringLiteral("Золото")};
  auto* gold = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&goldKind, metalsKind)));
  ASSERT_NE(gold, nullptr);
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpIncomes;
  info.CategoryID = cJob;
  info.AccountID = cCash;
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("RUB");
  info.Sum = info.CurrencySum = info.AccSum = 10000;
  info.CurrencyRate = info.AccRate = 1;
  Grids->Operations->AddOperation(info);
  TsxCustomRow* cash = portfolio->RowByID(cCash);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The rates the program starts with: the rouble quoted by the new owner, the gold not.
    own.GetCurrency("RUB")->SetRateEx("USA", 0.0149);
    const double dollar = own.GetRateEx("RUS", "USD");
    ASSERT_GT(dollar, 0);
    dynamic_cast<TsxInternationalInstrument*>(metals.GetInstrument("", "GOLD"))->SetRateEx("USA", 0);
    Service->MainCurrencyChange(nullptr, "USD", c.Relabel, c.Rate, "USA");
    EXPECT_NEAR(own.GetRateEx("USA", "RUB"), c.Relabel ? 1 / dollar : c.RoubleRate, 1e-12);
    EXPECT_NEAR(metals.GetRateEx("USA", "GOLD"), c.GoldPrice, 1e-9);
    EXPECT_NEAR(value(gold, &PCols::Rate), c.GoldPrice, 1e-9);
    if (!c.Relabel) {
      // The roubles brought in are what they are worth: in - out = left.
      EXPECT_NEAR(value(cash, &PCols::Rate), c.RoubleRate, 1e-12);
      EXPECT_NEAR(value(cash, &PCols::BringIn), 125, 1e-9);
      EXPECT_NEAR(value(cash, &PCols::CurrentSum), 125, 1e-9);
    }
    Service->MainCurrencyChange(nullptr, "RUB", c.Relabel, 1 / c.Rate, "RUS");
    EXPECT_NEAR(own.GetRateEx("RUS", "RUB"), 1, 1e-12);
    EXPECT_NEAR(value(cash, &PCols::CurrentSum), 10000, 1e-6);
  }
  portfolio->SetMetalsList(nullptr);
  portfolio->SetCurrencies(nullptr);
}

// What an asset cost and earned counts in the main currency, like the main table's categories:
// a car kept in roubles shows its paid costs and its income in dollars after a conversion.
TEST_F(MainCurrencyServiceTest, AnAssetsPaidCostsFollowTheMainCurrency)
{
  using MOT = TsxMoneyOperationType;
  WriteDataFile();
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  const TsxAppointment carKind{"H7", QStringLiteral("Машина")};
  auto* car = dynamic_cast<TsxPortfolioCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&carKind, portfolio->Actives()->Vehicles())));
  ASSERT_NE(car, nullptr);
  car->SetID(QUuid::createUuid());
  const auto add = [&](MOT AType, const QUuid& ACategory, double AAmount) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory;
    info.AccountID = cCash;
    info.PortfolioCategoryID = car->ID();
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global("RUB");
    info.Sum = info.CurrencySum = info.AccSum = info.TransferSum = AAmount;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    Grids->Operations->AddOperation(info);
  };
  add(MOT::mtpExpenses, cFood, 2000);
  add(MOT::mtpIncomes, cJob, 400);
  using PCols = TsxPortfolioControlGridColumns;
  const auto value = [&](TsxVisualCol* (PCols::*AColumn)() const) {
    return car->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  };
  struct Step
  {
    const char* Code;
    double Rate;
    const char* Owner;
    double Paid, Earned;
  };
  const Step steps[] = {{"USD", 0.0125, "USA", 25, 5}, {"RUB", 80, "RUS", 2000, 400}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Code);
    Service->MainCurrencyChange(nullptr, step.Code, false, step.Rate, step.Owner);
    EXPECT_EQ(car->CurrencyID(), Global("RUB"));
    EXPECT_NEAR(value(&PCols::AccumulatedFee), step.Paid, 1e-9);
    EXPECT_NEAR(value(&PCols::AccumulatedInterest), step.Earned, 1e-9);
    EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), step.Paid, 1e-9);
  }
}

// A rate that would carry an amount, a total or a rate to 10^15 or more (a file saved so is
// refused as damaged when opened again) is refused before anything changes: before the
// backup the request makes, and by the change itself. The file holds an expense of 100 EUR
// (9000 in the main currency), a stored total of the year 2019, the bread's incoming total and
// a Moldovan leu quoted in roubles only, whose rate in dollars the conversion works out.
TEST_F(MainCurrencyServiceTest, ARateThatWouldCarryAFigureBeyondWhatAFileHoldsIsRefusedAndNothingChanges)
{
  struct Case
  {
    const char* Name;
    double Rate;
    const char* StoredTotal;
    double Incoming;
    double LeuRate;
    bool Passes;
  };
  const Case cases[] = {
    {"a usual rate", 0.0125, "1000", 500, 4, true},
    {"every figure stays below", 1e11, "1000", 500, 4, true},
    {"the operation's amount", 1.2e11, "1000", 500, 4, false},
    {"the stored total", 1000, "2e12", 500, 4, false},
    {"the incoming total", 1000, "1000", 2e12, 4, false},
    {"the leu's rate", 1e10, "1000", 500, 2e5, false},
    {"every figure", 1e16, "1000", 500, 4, false},
  };
  const QString path = FManager.ConfigFilePath();
  const auto bytes = [&path] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  int backups = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case on fresh grids and lists: a change that went through leaves dollars behind.
    TearDown();
    FParent = std::make_unique<QWidget>();
    SetUp();
    AfterChanged = 0;
    Service->SetBeforeCurrencyChanged([&backups](QObject*, const QByteArray&, bool&, double) { ++backups; });
    TsxCustomNode* incoming =
      Grids->Control->RowByID(cBread)->GetNode(Grids->Control->Columns()->IncomingTotals()->GetIndex());
    ASSERT_NE(incoming, nullptr);
    const QUuid cashCurrency = dynamic_cast<TsxMoneyCategoryRow*>(Grids->Portfolio->RowByID(cCash))->CurrencyID();
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(R"(<?xml version="1.0"?><Data><MoneyControlData><OperationsSummary><TemporalData>)"
                            R"(<Category ID="a"><TotalsOfYear Year="2019" FactValue=")") +
                 c.StoredTotal + R"("/></Category></TemporalData></OperationsSummary></MoneyControlData></Data>)");
    }
    const QByteArray before = bytes();
    TsxCurrencyList own;
    own.SetDefaultOwner("RUS");
    Grids->Portfolio->SetCurrencies(&own);
    own.SetMainCurrency(own.GetCurrency("RUB"));
    own.GetCurrency("MDL")->SetRateEx("RUS", c.LeuRate);
    own.GetCurrency("MDL")->SetRateEx("USA", 0);
    TsxMoneyOperationRow* row = AddEuroExpense();
    incoming->SetValue(c.Incoming);
    backups = 0;
    OpsRate = c.Rate;
    bool inOps = true;
    double rate = 0;
    bool allow = false;
    if (c.Passes) {
      Service->MainCurrencyChangeRequested(nullptr, "USD", inOps, rate, allow, "USA");
      EXPECT_TRUE(allow);
      EXPECT_EQ(backups, 1);
      Service->MainCurrencyChange(nullptr, "USD", false, c.Rate, "USA");
      EXPECT_EQ(Service->GetMainCurrency(), QByteArray("USD"));
      EXPECT_NEAR(Read(row).Sum, 9000 * c.Rate, 9000 * c.Rate * 1e-12);
      EXPECT_EQ(AfterChanged, 1);
    } else {
      const QString refusal = QStringLiteral("Курс пересчёта ");
      try {
        Service->MainCurrencyChangeRequested(nullptr, "USD", inOps, rate, allow, "USA");
        ADD_FAILURE() << "the request is allowed";
      } catch (const EsxInvalidCurrencyRateValue& E) {
        EXPECT_TRUE(E.Message().startsWith(refusal)) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().endsWith(QStringLiteral("Основная валюта не изменена."))) << E.Message().toStdString();
      }
      EXPECT_FALSE(allow);
      EXPECT_EQ(backups, 0);
      EXPECT_THROW(Service->MainCurrencyChange(nullptr, "USD", false, c.Rate, "USA"), EsxInvalidCurrencyRateValue);
      EXPECT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
      EXPECT_EQ(sxConstants::GlobalCurrencyList().DefaultOwner(), QByteArray("RUS"));
      EXPECT_EQ(own.DefaultOwner(), QByteArray("RUS"));
      EXPECT_EQ(own.GetRateEx("USA", "MDL"), 0);
      const TsxMoneyOperationInfo info = Read(row);
      EXPECT_EQ(info.Sum, 9000);
      EXPECT_EQ(info.CurrencyRate, 90);
      EXPECT_EQ(info.CurrencyID, Global("EUR"));
      EXPECT_EQ(incoming->Value(), c.Incoming);
      EXPECT_EQ(dynamic_cast<TsxMoneyCategoryRow*>(Grids->Portfolio->RowByID(cCash))->CurrencyID(), cashCurrency);
      EXPECT_EQ(AfterChanged, 0);
      TsxFiles::FlushBuffers();
      EXPECT_EQ(bytes(), before);
    }
    Grids->Portfolio->SetCurrencies(nullptr);
  }
}

// The check before a change takes a stored year's total times the rate. What the past year's
// operations make beyond the rate is added to it only as they are converted: a dollar expense
// on bread of 9*10^14 booked at 9 roubles counts its whole amount once dollars are the main currency.
// Should that carry the total past what a file holds, the change fails whole and the file
// keeps its bytes.
TEST_F(MainCurrencyServiceTest, AStoredTotalCarriedPastWhatAFileHoldsByItsOperationsFailsTheChangeWhole)
{
  const QString path = FManager.ConfigFilePath();
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(R"(<?xml version="1.0"?><Data><MoneyControlData><OperationsSummary><TemporalData>)"
                          R"(<Category ID=")") +
               cBread.toString(QUuid::WithBraces).toUpper().toLatin1() +
               R"("><TotalsOfYear Year="2019" FactValue="9e14"/></Category>)"
               R"(</TemporalData></OperationsSummary></MoneyControlData></Data>)");
  }
  const QByteArray before = sxTest::ReadFile(path);
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = cBread;
  info.AccountID = cCash;
  info.OperationType = TsxMoneyOperationType::mtpExpenses;
  info.OperationDate = Date(2019, 3, 3);
  info.CurrencyID = Global("USD");
  info.CurrencySum = 9e14;
  info.CurrencyRate = 1e-14;
  info.Sum = 9;
  TsxMoneyOperationRow* row = Grids->History->AddOperation(info);
  ASSERT_NE(row, nullptr);
  TsxMoneyOperationInfo stored;
  Grids->History->GetOperations(Grids->History->RowIndexOf(row), stored);
  EXPECT_THROW(Service->MainCurrencyChange(nullptr, "USD", false, 1.05, "RUS"), EsxDataModificationError);
  EXPECT_EQ(Service->GetMainCurrency(), QByteArray("RUB"));
  TsxMoneyOperationInfo after;
  Grids->History->GetOperations(Grids->History->RowIndexOf(row), after);
  EXPECT_EQ(after.Sum, 9);
  EXPECT_EQ(after.CurrencyRate, stored.CurrencyRate);
  EXPECT_EQ(after.CurrencyID, Global("USD"));
  EXPECT_EQ(AfterChanged, 0);
  TsxFiles::FlushBuffers();
  EXPECT_EQ(sxTest::ReadFile(path), before);
}

// ---------------------------------------------------------------------------------------------
// Changes one after another, any answers in any order: a second change reads what the first left
// by the same rule.

namespace {

using PCols = TsxPortfolioControlGridColumns;
using MOT = TsxMoneyOperationType;

class MainCurrencySequenceTest : public MainCurrencyServiceTest
{
protected:
  void SetUp() override
  {
    MainCurrencyServiceTest::SetUp();
    WriteDataFile();
    Grids->Portfolio->SetCurrencies(&Own);
    Own.SetDefaultOwner("RUS");
    Own.SetMainCurrency(Own.GetCurrency("RUB"));
  }
  void TearDown() override
  {
    Grids->Portfolio->SetMetalsList(nullptr);
    Grids->Portfolio->SetCurrencies(nullptr);
    MainCurrencyServiceTest::TearDown();
  }
  TsxPortfolioCategoryRow* AddHolding(TsxCustomRow* AGroup, const QByteArray& AKind, const QString& ATitle,
                                      const char* ACurrency)
  {
    TsxPortfolioControl* portfolio = Grids->Portfolio;
    const TsxAppointment kind{AKind, ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&kind, AGroup)));
    EXPECT_NE(row, nullptr);
    if (!row)
      return nullptr;
    row->SetID(QUuid::createUuid());
    row->SetVisible(true);
    row->SetOfficiallyAdded(true);
    row->SetUserbyAdded(true);
    row->SetCurrencyID(Global(ACurrency));
    return row;
  }
  // An operation of AOwn units of ACurrency at ARate, moved on the account and the holding in
  // their own currencies at the same amount.
  TsxMoneyOperationRow* Add(MOT AType, const QUuid& ACategory, const QUuid& AAccount, const QUuid& AHolding,
                            const char* ACurrency, double AOwn, double ARate, double AUnits = 0)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory;
    info.AccountID = AAccount;
    info.PortfolioCategoryID = AHolding;
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global(ACurrency);
    info.CurrencySum = info.AccSum = info.TransferSum = AOwn;
    info.CurrencyRate = ARate;
    info.AccRate = info.TransferRate = 1;
    info.Sum = AOwn * ARate;
    info.UnitQuantity = AUnits;
    return Grids->Operations->AddOperation(info);
  }
  double Value(TsxCustomRow* ARow, TsxVisualCol* (PCols::*AColumn)() const) const
  {
    return ARow->GetNode((Grids->Portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  }
  QUuid Movement()
  {
    TsxCustomRow* row = Grids->Control->Movement()->Investments();
    if (row->ID().isNull())
      row->SetID(QUuid::createUuid());
    return row->ID();
  }
  // A gold holding in roubles at the metals list's quote of 1 604,53 roubles; AOtherQuotes: the
  // quotes of the list's other owners. The list stays the portfolio's to the end of the test.
  TsxPortfolioCategoryRow* AddGold(std::initializer_list<std::pair<const char*, double>> AOtherQuotes)
  {
    Metals.Assign(sxConstants::GlobalMetalList());
    Metals.SetDefaultOwner("RUS");
    auto* quote = dynamic_cast<TsxInternationalInstrument*>(Metals.GetInstrument("", "GOLD"));
    quote->SetRateEx("RUS", 1604.53);
    for (const auto& [owner, rate] : AOtherQuotes)
      quote->SetRateEx(owner, rate);
    Grids->Portfolio->SetMetalsList(&Metals);
    TsxConfigurableMoneyCategoryRow* kind = Grids->Portfolio->Investments()->PreciousMetals();
    TsxPortfolioCategoryRow* gold = AddHolding(kind, kind->Appointment() + ":GOLD", QStringLiteral("Золото"), "RUB");
    gold->Rate()->SetValue(1604.53);
    return gold;
  }

  TsxCurrencyList Own;
  TsxInternationalInstrumentList Metals;
};

} // namespace

// A rouble file, a rouble deposit beside a dollar one in its group: "Да" to the dollar makes the
// rouble deposit a dollar one with its operations (none stays in roubles at the rate 1 of a
// currency that is not the main one any more), and "Нет" to the euro at 0,9 then values it as
// every other dollar: what it holds is what was brought in less what was taken out, no yield.
TEST_F(MainCurrencySequenceTest, YesThenNoADepositBesideOneInTheNewCurrencyKeepsItsValue)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 80);
  TsxCustomRow* deposits = Grids->Portfolio->Investments()->Deposits();
  AddHolding(deposits, "D1", QStringLiteral("Вклад USD"), "USD");
  TsxPortfolioCategoryRow* deposit = AddHolding(deposits, "D2", QStringLiteral("Вклад"), "RUB");
  TsxMoneyOperationRow* in = Add(MOT::mtpPortfolioIncPos, Movement(), cCash, deposit->ID(), "RUB", 100000, 1);
  Add(MOT::mtpPortfolioDecPos, Movement(), cCash, deposit->ID(), "RUB", -20000, 1);

  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  EXPECT_EQ(deposit->CurrencyID(), Global("USD"));
  EXPECT_EQ(Read(in).CurrencyID, Global("USD"));
  EXPECT_NEAR(Read(in).Sum, 100000, 1e-9);

  Service->MainCurrencyChange(nullptr, "EUR", false, 0.9, "EUR");
  EXPECT_EQ(deposit->CurrencyID(), Global("USD"));
  EXPECT_NEAR(Read(in).CurrencyRate, 0.9, 1e-12);
  EXPECT_NEAR(Read(in).Sum, 90000, 1e-9);
  EXPECT_NEAR(Value(deposit, &PCols::Rate), 0.9, 1e-12);
  EXPECT_NEAR(Value(deposit, &PCols::BringIn), 90000, 1e-6);
  EXPECT_NEAR(Value(deposit, &PCols::BringOut), 18000, 1e-6);
  EXPECT_NEAR(Value(deposit, &PCols::CurrentAmount), 80000, 1e-6);
  EXPECT_NEAR(Value(deposit, &PCols::CurrentSum), 72000, 1e-6);
}

// A file kept in dollars under the rouble's name: "Да" to the dollar, then "Нет" back to the
// rouble at 80. The rouble deposit's interest paid to the wallet counts 560,18 $ times 80 in the
// main table, as the wallet, a dollar one now, values what it received.
TEST_F(MainCurrencySequenceTest, YesThenNoBackInterestPaidToTheWalletCountsWhatTheWalletHolds)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 80);
  TsxCustomRow* deposits = Grids->Portfolio->Investments()->Deposits();
  AddHolding(deposits, "D1", QStringLiteral("Вклад USD"), "USD");
  TsxPortfolioCategoryRow* deposit = AddHolding(deposits, "D2", QStringLiteral("Вклад"), "RUB");
  TsxMoneyOperationRow* interest = Add(MOT::mtpIncomes, cJob, cCash, deposit->ID(), "RUB", 560.18, 1);

  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  Service->MainCurrencyChange(nullptr, "RUB", false, 80, "RUS");
  TsxCustomRow* wallet = Grids->Portfolio->RowByID(cCash);
  EXPECT_EQ(dynamic_cast<TsxMoneyCategoryRow*>(wallet)->CurrencyID(), Global("USD"));
  EXPECT_NEAR(Read(interest).CurrencySum, 560.18, 1e-9);
  EXPECT_NEAR(Read(interest).Sum, 44814.40, 0.005);
  EXPECT_NEAR(Grids->Cell(cJob, false, Date(2024, 3, 3))->Value(), 44814.40, 0.005);
  EXPECT_NEAR(Value(wallet, &PCols::BringIn), 44814.40, 0.005);
  EXPECT_NEAR(Value(wallet, &PCols::CurrentSum), 44814.40, 0.005);
}

// "Нет" to the dollar, "Нет" to the euro at 0,92, "Да" to the rouble: the dollar deposit is worth
// what it cost (its dollars at the dollar's rate carried through), not its dollars at a quote of
// the rouble's owner that no figure of the file stands behind.
TEST_F(MainCurrencySequenceTest, NoNoYesADollarDepositIsWorthWhatItCost)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 90);
  TsxCustomRow* deposits = Grids->Portfolio->Investments()->Deposits();
  TsxPortfolioCategoryRow* wallet =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C1", QStringLiteral("Наличные USD"), "USD");
  TsxPortfolioCategoryRow* deposit = AddHolding(deposits, "D1", QStringLiteral("Вклад USD"), "USD");
  Add(MOT::mtpIncomes, cJob, wallet->ID(), QUuid(), "USD", 100, 90);
  Add(MOT::mtpPortfolioIncPos, Movement(), wallet->ID(), deposit->ID(), "USD", 100, 90);

  Service->MainCurrencyChange(nullptr, "USD", false, 1 / 90.0, "USA");
  Service->MainCurrencyChange(nullptr, "EUR", false, 0.92, "EUR");
  // The rouble's owner quotes the dollar at a rate of its own.
  Own.GetCurrency("USD")->SetRateEx("RUS", 101.75);
  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_NEAR(Own.GetRateEx("RUS", "USD"), 0.92, 1e-12);
  EXPECT_NEAR(Value(deposit, &PCols::Rate), 0.92, 1e-12);
  EXPECT_NEAR(Value(deposit, &PCols::BringIn), 92, 1e-6);
  EXPECT_NEAR(Value(deposit, &PCols::CurrentSum), 92, 1e-6);
}

// "Да" to the dollar and "Да" back: the dollar is worth 80 roubles again, as the file held it
// (not one rouble), and the rouble was worth 1/80 dollar in between.
TEST_F(MainCurrencySequenceTest, YesThereAndYesBackKeepsTheDollarsRate)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 80);
  Own.GetCurrency("RUB")->SetRateEx("USA", 0.0149);
  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  EXPECT_NEAR(Own.GetRateEx("USA", "RUB"), 0.0125, 1e-12);
  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_NEAR(Own.GetRateEx("RUS", "USD"), 80, 1e-9);
  EXPECT_TRUE(Service->RatesNotFromTheFile().isEmpty());
  // A dollar account shows its dollars at that rate.
  TsxPortfolioCategoryRow* dollars =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C1", QStringLiteral("Наличные USD"), "USD");
  EXPECT_NEAR(Value(dollars, &PCols::Rate), 80, 1e-9);
}

// "Да" to the dollar with gold and a fund counted in units, a dollar fund beside it: both are
// relabelled, their quotes keep their numbers as their costs do (the gold not taking the dollar
// owner's own quote), and neither shows a gain or a loss no market made.
TEST_F(MainCurrencySequenceTest, YesGoldAndAFundAreRelabelledAlikeWithoutALoss)
{
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  TsxPortfolioCategoryRow* gold = AddGold({{"USA", 2400}});
  TsxConfigurableMoneyCategoryRow* funds = portfolio->Investments()->MutualFunds();
  AddHolding(funds, funds->Appointment() + ":X:DOLLAR", QStringLiteral("Фонд USD"), "USD");
  TsxPortfolioCategoryRow* fund =
    AddHolding(funds, funds->Appointment() + ":TROIKA:DOBRYNIA", QStringLiteral("Добрыня Никитич"), "RUB");
  if (TsxCategoryRowConfig* config = fund->UserConfig())
    config->SetQuantitativeAccounting(TsxRequiredAttribute::reqRequired);
  fund->Rate()->SetValue(6512.40);
  TsxMoneyOperationRow* goldBought = Add(MOT::mtpPortfolioIncPos, Movement(), cCash, gold->ID(), "RUB", 16045.30, 1, 10);
  TsxMoneyOperationRow* fundBought = Add(MOT::mtpPortfolioIncPos, Movement(), cCash, fund->ID(), "RUB", 13024.80, 1, 2);
  const double goldValue = Value(gold, &PCols::CurrentSum);
  const double fundValue = Value(fund, &PCols::CurrentSum);

  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  struct Case
  {
    const char* Name;
    TsxPortfolioCategoryRow* Row;
    TsxMoneyOperationRow* Bought;
    double Quote, Cost, Value;
  };
  const Case cases[] = {{"gold", gold, goldBought, 1604.53, 16045.30, goldValue},
                        {"the fund", fund, fundBought, 6512.40, 13024.80, fundValue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Row->CurrencyID(), Global("USD"));
    EXPECT_EQ(Read(c.Bought).CurrencyID, Global("USD"));
    EXPECT_NEAR(Value(c.Row, &PCols::Rate), c.Quote, 1e-9);
    EXPECT_NEAR(Value(c.Row, &PCols::BringIn), c.Cost, 1e-6);
    EXPECT_NEAR(Value(c.Row, &PCols::CurrentSum), c.Value, 1e-6);
  }
  EXPECT_NEAR(Metals.GetRateEx("USA", "GOLD"), 1604.53, 1e-9);
}

// "Нет" to the dollar at 0,0125, then "Да" back to the rouble: the gold, a dollar holding in
// between, keeps the numbers of its quote and of its cost alike (200,57 for a value of 200,566),
// its rouble purchase counting its own roubles in the main table again: no loss of 15 844,73 made
// by a cost read back in roubles beside a quote kept in dollars.
TEST_F(MainCurrencySequenceTest, NoThenYesGoldKeepsItsCostWithItsQuote)
{
  TsxPortfolioCategoryRow* gold = AddGold({{"USA", 0}});
  TsxMoneyOperationRow* bought = Add(MOT::mtpPortfolioIncPos, Movement(), cCash, gold->ID(), "RUB", 16045.30, 1, 10);

  Service->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
  EXPECT_EQ(gold->CurrencyID(), Global("USD"));
  EXPECT_NEAR(Value(gold, &PCols::BringIn), 200.57, 1e-6);
  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_EQ(gold->CurrencyID(), Global("RUB"));
  EXPECT_NEAR(Value(gold, &PCols::Rate), 20.056625, 1e-9);
  EXPECT_NEAR(Value(gold, &PCols::BringIn), 200.57, 1e-6);
  EXPECT_NEAR(Value(gold, &PCols::CurrentSum), 200.56625, 1e-6);
  EXPECT_NEAR(Read(bought).Sum, 16045.30, 1e-6);
}

// "Нет" to the dollar at 0,0125, "Да" back, "Нет" to the euro at 0,04: the gold's cost, which the
// "Да" kept at the number of its dollars (200,57) beside a purchase counting its own roubles, is
// that number times 0,04, as its quote is: not the rouble wallet's 16 045,30 times 0,04, a loss
// of 633,79 € no market made.
TEST_F(MainCurrencySequenceTest, NoYesNoGoldCostIsConvertedFromItsOwnNumber)
{
  TsxPortfolioCategoryRow* gold = AddGold({{"USA", 0}, {"EUR", 0}});
  TsxMoneyOperationRow* bought = Add(MOT::mtpPortfolioIncPos, Movement(), cCash, gold->ID(), "RUB", 16045.30, 1, 10);

  Service->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  Service->MainCurrencyChange(nullptr, "EUR", false, 0.04, "EUR");
  EXPECT_EQ(gold->CurrencyID(), Global("EUR"));
  EXPECT_NEAR(Value(gold, &PCols::Rate), 20.056625 * 0.04, 1e-9);
  EXPECT_NEAR(Value(gold, &PCols::CurrentSum), 200.56625 * 0.04, 1e-6);
  // The record the next change and a fresh open read: the wallet's side counts its own roubles at
  // the rate typed, the gold's side its cost.
  EXPECT_NEAR(Read(bought).Sum, 641.81, 1e-6);
  EXPECT_NEAR(Read(bought).TransferSum, 8.02, 1e-6);
  EXPECT_NEAR(Read(bought).TransferRate, 0.0005, 1e-12);
}

// A payment of 14 $ from the rouble wallet at 83 (1 162 ₽): "Нет" to the dollar, "Нет" to the euro
// at 0,9, "Да" to the rouble. Under "Да", as under "Нет", an operation on an account in the new
// main currency counts what the account took: 1 162 at 83, not the 12,60 it counted in euros.
TEST_F(MainCurrencySequenceTest, NoYesAPaymentInDollarsCountsWhatTheRoubleWalletPaid)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 83);
  TsxPortfolioCategoryRow* wallet =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C2", QStringLiteral("Кошелёк"), "RUB");
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpIncomes;
  info.CategoryID = cJob;
  info.AccountID = wallet->ID();
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("USD");
  info.CurrencySum = 14;
  info.CurrencyRate = info.AccRate = 83;
  info.AccSum = info.Sum = 1162;
  TsxMoneyOperationRow* paid = Grids->Operations->AddOperation(info);

  Service->MainCurrencyChange(nullptr, "USD", false, 1 / 83.0, "USA");
  EXPECT_NEAR(Read(paid).Sum, 14, 1e-9);
  Service->MainCurrencyChange(nullptr, "EUR", false, 0.9, "EUR");
  EXPECT_NEAR(Read(paid).Sum, 12.6, 1e-9);
  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_EQ(wallet->CurrencyID(), Global("RUB"));
  EXPECT_NEAR(Read(paid).Sum, 1162, 1e-9);
  EXPECT_NEAR(Read(paid).CurrencyRate, 83, 1e-9);
  EXPECT_NEAR(Read(paid).AccSum, 1162, 1e-9);
  EXPECT_NEAR(Grids->Cell(cJob, false, Date(2024, 3, 3))->Value(), 1162, 1e-6);
}

// "Да" to the Canadian dollar in a file that holds no rate of it, the program's table valuing the
// rouble in it at none either: the rouble is left without a rate, not made worth one dollar, and
// the notice names it.
TEST_F(MainCurrencySequenceTest, YesToACurrencyNothingValuesLeavesTheOldOneWithoutARate)
{
  const QByteArray owner = sxConstants::QuotingOwnerOf("CAD");
  ASSERT_NE(Own.GetCurrency("CAD"), nullptr);
  Own.GetCurrency("CAD")->SetRateEx("RUS", 0);
  Own.GetCurrency("RUB")->SetRateEx(owner, 0);
  Service->MainCurrencyChange(nullptr, "CAD", true, 1, owner);
  EXPECT_LE(Own.GetRateEx(owner, "RUB"), 0);
  EXPECT_EQ(Service->RatesUnknown(), QByteArrayList{"RUB"});
}

// A dollar file whose figures were roubles all along, and a rouble wallet that paid 1 162 ₽ for an
// expense of 14 $ (at 83): "Да" to the rouble. The wallet was in roubles already and counts its
// own amounts now, so the expense, the saldo and the wallet read the 1 162 it paid, the payment
// keeping its 14 $ at 83, not 14 relabelled roubles. "Нет" back to the dollar at 0,0125 counts the
// payment's own 14 $, as every operation in the new main currency; "Да" to the euro then makes those
// dollars euros, the rouble wallet being in a third currency (the figures the model gives).
TEST_F(MainCurrencySequenceTest, YesAPaymentInTheOldMainCurrencyFromAWalletInTheNewCountsWhatTheWalletPaid)
{
  for (TsxCurrencyList* list : {&Own, &sxConstants::GlobalCurrencyList()}) {
    list->SetDefaultOwner("USA");
    list->SetMainCurrency(list->GetCurrency("USD"));
  }
  Own.GetCurrency("RUB")->SetRateEx("USA", 1 / 83.0);
  auto* dollars = dynamic_cast<TsxPortfolioCategoryRow*>(Grids->Portfolio->RowByID(cCash));
  ASSERT_NE(dollars, nullptr);
  dollars->SetCurrencyID(Global("USD"));
  TsxPortfolioCategoryRow* wallet =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C2", QStringLiteral("Кошелёк RUB"), "RUB");
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.CategoryID = cFood;
  info.AccountID = wallet->ID();
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencyID = Global("USD");
  info.CurrencySum = info.Sum = 14;
  info.CurrencyRate = 1;
  info.AccSum = 1162;
  info.AccRate = 83;
  TsxMoneyOperationRow* paid = Grids->Operations->AddOperation(info);
  TsxCustomRow* saldo = Grids->Control->Saldo();
  ASSERT_NE(saldo, nullptr);
  const auto saldoOfMarch = [&] {
    return saldo->GetNode(Grids->Control->Columns()->PeriodCol(false, Date(2024, 3, 3)))->Value();
  };
  ASSERT_NEAR(saldoOfMarch(), -14, 1e-9);

  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_EQ(wallet->CurrencyID(), Global("RUB"));
  EXPECT_EQ(dollars->CurrencyID(), Global("RUB"));
  EXPECT_EQ(Read(paid).CurrencyID, Global("USD"));
  EXPECT_NEAR(Read(paid).CurrencySum, 14, 1e-9);
  EXPECT_NEAR(Read(paid).CurrencyRate, 83, 1e-9);
  EXPECT_NEAR(Read(paid).Sum, 1162, 1e-9);
  EXPECT_NEAR(Read(paid).AccSum, 1162, 1e-9);
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), 1162, 1e-6);
  EXPECT_NEAR(saldoOfMarch(), -1162, 1e-6);
  EXPECT_NEAR(Value(wallet, &PCols::BringOut), 1162, 1e-6);
  EXPECT_NEAR(Value(wallet, &PCols::CurrentAmount), -1162, 1e-6);
  EXPECT_NEAR(Value(wallet, &PCols::CurrentSum), -1162, 1e-6);

  Service->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
  EXPECT_EQ(Read(paid).CurrencyID, Global("USD"));
  EXPECT_NEAR(Read(paid).CurrencyRate, 1, 1e-12);
  EXPECT_NEAR(Read(paid).Sum, 14, 1e-9);
  EXPECT_NEAR(Read(paid).AccSum, 1162, 1e-9);
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), 14, 1e-6);

  Service->MainCurrencyChange(nullptr, "EUR", true, 1, "EUR");
  EXPECT_EQ(wallet->CurrencyID(), Global("RUB"));
  EXPECT_EQ(Read(paid).CurrencyID, Global("EUR"));
  EXPECT_NEAR(Read(paid).CurrencyRate, 1, 1e-12);
  EXPECT_NEAR(Read(paid).Sum, 14, 1e-9);
  EXPECT_NEAR(Read(paid).AccSum, 1162, 1e-9);
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), 14, 1e-6);
  EXPECT_NEAR(Value(wallet, &PCols::CurrentAmount), -1162, 1e-6);
}

// The same payment of 14 $ from the rouble wallet in a dollar file, but stored naming no currency
// (an operation without one is in the main currency of its file, the dollar here). "Да" to the
// rouble must not let it read as roubles from then on: it names the dollar it was paid in and
// counts what the wallet paid, and "Нет" back to the dollar at 0,0125 counts its own 14 $.
TEST_F(MainCurrencySequenceTest, YesAPaymentNamingNoCurrencyFromAWalletInTheNewKeepsTheOldMainOne)
{
  for (TsxCurrencyList* list : {&Own, &sxConstants::GlobalCurrencyList()}) {
    list->SetDefaultOwner("USA");
    list->SetMainCurrency(list->GetCurrency("USD"));
  }
  Own.GetCurrency("RUB")->SetRateEx("USA", 1 / 83.0);
  auto* dollars = dynamic_cast<TsxPortfolioCategoryRow*>(Grids->Portfolio->RowByID(cCash));
  ASSERT_NE(dollars, nullptr);
  dollars->SetCurrencyID(Global("USD"));
  TsxPortfolioCategoryRow* wallet =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C2", QStringLiteral("Кошелёк RUB"), "RUB");
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.CategoryID = cFood;
  info.AccountID = wallet->ID();
  info.OperationDate = Date(2024, 3, 3);
  info.CurrencySum = info.Sum = 14;
  info.CurrencyRate = 1;
  info.AccSum = 1162;
  info.AccRate = 83;
  TsxMoneyOperationRow* paid = Grids->Operations->AddOperation(info);
  ASSERT_TRUE(Read(paid).CurrencyID.isNull());

  Service->MainCurrencyChange(nullptr, "RUB", true, 1, "RUS");
  EXPECT_EQ(Read(paid).CurrencyID, Global("USD"));
  EXPECT_NEAR(Read(paid).CurrencySum, 14, 1e-9);
  EXPECT_NEAR(Read(paid).CurrencyRate, 83, 1e-9);
  EXPECT_NEAR(Read(paid).Sum, 1162, 1e-9);
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), 1162, 1e-6);
  EXPECT_NEAR(Value(wallet, &PCols::CurrentAmount), -1162, 1e-6);

  Service->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
  EXPECT_EQ(Read(paid).CurrencyID, Global("USD"));
  EXPECT_NEAR(Read(paid).CurrencyRate, 1, 1e-12);
  EXPECT_NEAR(Read(paid).Sum, 14, 1e-9);
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), 14, 1e-6);
}

// A rouble file, a dollar card and payments in roubles from it that the card took nothing of
// (0,01 ₽ is 0,000125 $, kept as 0; or a record without the card's side). "Да" to the dollar:
// there is nothing the card paid to count, so the payment is relabelled with the file (every
// number kept, now dollars) and is never left in roubles at the rate 1, where one rouble would be
// worth a dollar; the main table and the card agree as they did before.
TEST_F(MainCurrencySequenceTest, YesAPaymentTheCardTookNothingOfIsRelabelled)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 80);
  TsxPortfolioCategoryRow* card =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C2", QStringLiteral("Карта USD"), "USD");
  struct Case
  {
    const char* Name;
    double Own;
  } cases[] = {{"a payment of 0,01 ₽", 0.01}, {"a payment of 1 000 ₽ without the card's side", 1000}};
  std::vector<TsxMoneyOperationRow*> rows;
  double total = 0;
  for (const Case& c : cases) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MOT::mtpExpenses;
    info.CategoryID = cFood;
    info.AccountID = card->ID();
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = Global("RUB");
    info.CurrencySum = info.Sum = c.Own;
    info.CurrencyRate = 1;
    info.AccSum = 0;
    info.AccRate = 0.0125;
    rows.push_back(Grids->Operations->AddOperation(info));
    total += c.Own;
  }
  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const TsxMoneyOperationInfo got = Read(rows[i]);
    EXPECT_EQ(got.CurrencyID, Global("USD"));
    EXPECT_NEAR(got.CurrencySum, cases[i].Own, 1e-9);
    EXPECT_NEAR(got.CurrencyRate, 1, 1e-12);
    EXPECT_NEAR(got.Sum, cases[i].Own, 1e-9);
  }
  EXPECT_NEAR(Grids->Cell(cFood, false, Date(2024, 3, 3))->Value(), total, 1e-6);
}

// A rouble file: 100 $ from the dollar wallet into the rouble deposit (8 000 ₽), once naming the
// rouble and once naming no currency (the main one of its file). "Да" to the dollar relabels
// both with the deposit, whose own 8 000 they are: the one naming none reads as the named one,
// never as the 100 the wallet paid at 0,0125 a unit of the main currency it names.
TEST_F(MainCurrencySequenceTest, YesATransferNamingNoCurrencyIntoAHoldingOfTheOldMainOneReadsAsTheNamedOne)
{
  Own.GetCurrency("USD")->SetRateEx("RUS", 80);
  TsxPortfolioCategoryRow* wallet =
    AddHolding(Grids->Portfolio->AccountCurrents()->Cash(), "C2", QStringLiteral("Кошелёк USD"), "USD");
  TsxPortfolioCategoryRow* deposit =
    AddHolding(Grids->Portfolio->Investments()->Deposits(), "D1", QStringLiteral("Вклад"), "RUB");
  std::vector<TsxMoneyOperationRow*> rows;
  for (const bool named : {true, false}) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MOT::mtpPortfolioIncPos;
    info.CategoryID = Movement();
    info.AccountID = wallet->ID();
    info.PortfolioCategoryID = deposit->ID();
    info.OperationDate = Date(2024, 3, 3);
    info.CurrencyID = named ? Global("RUB") : QUuid();
    info.CurrencySum = info.Sum = info.TransferSum = 8000;
    info.CurrencyRate = info.TransferRate = 1;
    info.AccSum = 100;
    info.AccRate = 0.0125;
    rows.push_back(Grids->Operations->AddOperation(info));
  }
  Service->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  EXPECT_EQ(deposit->CurrencyID(), Global("USD"));
  const TsxMoneyOperationInfo named = Read(rows[0]), unnamed = Read(rows[1]);
  EXPECT_EQ(named.CurrencyID, Global("USD"));
  EXPECT_TRUE(unnamed.CurrencyID.isNull() || unnamed.CurrencyID == Global("USD"));
  for (const TsxMoneyOperationInfo& got : {named, unnamed}) {
    EXPECT_NEAR(got.CurrencySum, 8000, 1e-9);
    EXPECT_NEAR(got.CurrencyRate, 1, 1e-12);
    EXPECT_NEAR(got.Sum, 8000, 1e-9);
    EXPECT_NEAR(got.AccSum, 100, 1e-9);
  }
  EXPECT_NEAR(Value(wallet, &PCols::CurrentAmount), -200, 1e-6);
  EXPECT_NEAR(Value(deposit, &PCols::CurrentAmount), 16000, 1e-6);
}
