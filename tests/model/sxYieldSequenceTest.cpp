// The portfolio's yields through the real money pages (the binder, the formula graph, the
// portfolio's handlers and the loaders) against the independent yield model: a few holdings
// measured by hand, and seeded random sequences of purchases, sales, free units, splits and
// units, fees paid in units and operations dated after today on a security, a fund and a
// metal, and of a deposit opened,
// increased, paid interest (nothing once), taken from and charged a fee; after every step,
// after a save and a fresh load, every yield the portfolio shows equals the model's.
// TALLYRA_MODEL_STEPS lengthens each sequence.

#include "sxSequencePages.h"
#include "sxYieldModel.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxPatchPages.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace sxYieldModel;
using MOT = TsxMoneyOperationType;
using PCols = TsxPortfolioControlGridColumns;
using YK = TsxYieldKind;

TDateTime DayOf(const QDate& ADate)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(ADate.year(), ADate.month(), ADate.day(), result);
  return result;
}

// One operation of the sequence: the model's record, and on what it is booked.
struct TsxStep
{
  QUuid ID;
  QUuid Holding;
  TsxYieldOperation Op;
  bool ToAccount = false; // a deposit's interest paid out to the card rather than kept in it
  bool AtNoCost = false;  // free units booked as a purchase of no money
  bool Past = false;      // of a year before the one shown: the steps leave it as it is
};

class YieldPagesTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Today = sxTest::PinnedNow().date();
    Open();
    MakeRows();
  }
  void TearDown() override { sxSequencePages::Close(Pages); }

  void Open()
  {
    Pages = sxSequencePages::Make(QStringLiteral("book.xml"), 800, 600, FDialog);
    Pages->LoadConfig(File());
    Pages->LoadData(File());
    ASSERT_TRUE(Pages->DataLoadOK());
    Year = Pages->GetPeriodController()->Year();
  }
  // The file saved and opened again; the quotes come again as the quote updater brings them.
  void SaveAndReopen()
  {
    sxSequencePages::SaveAndClose(Pages);
    Open();
    for (const auto& [id, price] : Prices)
      SetPrice(id, price);
  }
  QString File() const { return Pages->DataFilePathName(); }

  QUuid UserRow(TsxCustomRow* AParent, const QString& ATitle)
  {
    const QUuid id = sxSequencePages::UserRow(Pages->Portfolio(), AParent, ATitle);
    if (!id.isNull())
      Names[id] = ATitle.toStdString();
    return id;
  }
  static QUuid IdOf(TsxCustomRow* ARow)
  {
    if (ARow->ID().isNull())
      ARow->SetID(QUuid::createUuid());
    return ARow->ID();
  }
  void MakeRows()
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    Movement = IdOf(control->Movement()->Investments());
    Incomes = IdOf(control->Incomes()->OtherIncomes());
    Expenses = IdOf(control->Expenses()->Kind(0));
    Cash = UserRow(portfolio->AccountCurrents()->Cash(), QStringLiteral("Кошелёк"));
    Bank = UserRow(portfolio->AccountCurrents()->BankAccount(), QStringLiteral("Карта"));
    Share = UserRow(portfolio->Investments()->Securities(), QStringLiteral("Акция"));
    Fund = UserRow(portfolio->Investments()->MutualFunds(), QStringLiteral("Фонд"));
    Gold = UserRow(portfolio->Investments()->PreciousMetals(), QStringLiteral("Золото"));
    Deposit = UserRow(portfolio->Investments()->Deposits(), QStringLiteral("Вклад"));
    for (const QUuid& id : {Share, Fund, Gold})
      SetPrice(id, 100);
  }

  TsxCustomRow* Row(const QUuid& AID) const { return Pages->Portfolio()->RowByID(AID); }
  double Figure(const QUuid& AID, TsxVisualCol* (PCols::*AColumn)() const) const
  {
    TsxCustomRow* row = Row(AID);
    return row ? row->GetNode((Pages->Portfolio()->PortfolioColumns()->*AColumn)()->GetIndex())->Value() : NAN;
  }
  // The quote of a unit, as the quote updater writes it into the holding.
  void SetPrice(const QUuid& AID, double APrice)
  {
    Prices[AID] = APrice;
    if (TsxCustomRow* row = Row(AID))
      row->GetNode(Pages->Portfolio()->PortfolioColumns()->Rate()->GetIndex())->SetValue(APrice);
  }

  // The record the operation dialog gives for a step.
  TsxMoneyOperationInfo InfoOf(const TsxStep& AStep) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = AStep.ID;
    info.PortfolioCategoryID = AStep.Holding;
    info.OperationDate = DayOf(AStep.Op.Date);
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    double sum = AStep.Op.Money;
    double units = AStep.Op.Units;
    switch (AStep.Op.Kind) {
    case YK::Buy:
      info.OperationType = MOT::mtpPortfolioIncPos;
      info.CategoryID = Movement;
      info.AccountID = Cash;
      break;
    case YK::Sell:
      // Taken out: stored negative.
      info.OperationType = MOT::mtpPortfolioDecPos;
      info.CategoryID = Movement;
      info.AccountID = Cash;
      sum = -sum;
      units = -units;
      break;
    case YK::Free:
      // Booked back into the holding: the units are what it receives.
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = Incomes;
      info.AccountID = sxConstants::CapitalizationAccountID;
      sum = units;
      break;
    case YK::Interest:
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = Incomes;
      info.AccountID = Bank;
      break;
    case YK::Fee:
      info.OperationType = MOT::mtpExpenses;
      info.CategoryID = Expenses;
      info.AccountID = sxConstants::CapitalizationAccountID;
      break;
    }
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = sum;
    info.UnitQuantity = units;
    return info;
  }

  void Add(const TsxStep& AStep)
  {
    TsxMoneyOperationInfo info = InfoOf(AStep);
    Pages->Operations()->NewOperationRequest(info);
    Steps.push_back(AStep);
  }
  // An operation of a year before the one shown, as a past year's file brings it.
  void AddPast(TsxStep AStep)
  {
    AStep.Past = true;
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(AStep)), nullptr) << Describe(AStep);
    Steps.push_back(AStep);
  }
  void Edit(const TsxStep& AStep)
  {
    const TsxMoneyOperationInfo info = InfoOf(AStep);
    sxSequencePages::EditAnswered(*Pages, FDialog, AStep.ID, info);
    for (TsxStep& step : Steps)
      if (step.ID == AStep.ID)
        step = AStep;
  }
  void Delete(const QUuid& AID)
  {
    Pages->Operations()->DeleteOperationRequest(AID);
    std::erase_if(Steps, [&](const TsxStep& AStep) { return AStep.ID == AID; });
  }

  TsxYieldOperations OperationsOf(const QUuid& AHolding) const
  {
    TsxYieldOperations result;
    for (const TsxStep& step : Steps)
      if (step.Holding == AHolding)
        result.push_back(step.Op);
    return result;
  }

  // Every yield of the portfolio that differs from the model's, one a line.
  std::string Differences() const
  {
    std::ostringstream out;
    const auto check = [&](const std::string& AWhat, double AShown, double AExpected) {
      if (!(std::fabs(AShown - AExpected) <= 1E-7 * (1 + std::fabs(AExpected))))
        out << "  " << AWhat << ": expected " << AExpected << ", shown " << AShown << "\n";
    };
    for (const QUuid& id : {Share, Fund, Gold}) {
      const TsxSecurityFigures model = Security(OperationsOf(id), Prices.at(id), Today);
      check(Names.at(id) + " units", Figure(id, &PCols::CurrentAmount), model.Amount);
      check(Names.at(id) + " yield", Figure(id, &PCols::CurrentYield), model.CurrentYield);
      check(Names.at(id) + " %", Figure(id, &PCols::CurrentPercentage), model.CurrentPercentage);
      check(Names.at(id) + " % a year", Figure(id, &PCols::CurrentPercentageAnnual), model.AnnualPercentage);
    }
    check(Names.at(Deposit) + " stated % a year", Figure(Deposit, &PCols::StatedPercentageAnnual),
          DepositStatedAnnual(OperationsOf(Deposit), Year));
    return out.str();
  }

  // The operations of the holdings whose yields differ, for the failure's text.
  std::string Listing() const
  {
    std::vector<TsxStep> sorted = Steps;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TsxStep& A, const TsxStep& B) { return A.Op.Date < B.Op.Date; });
    std::ostringstream out;
    for (const TsxStep& step : sorted)
      out << "    " << Describe(step) << "\n";
    return out.str();
  }
  std::string Describe(const TsxStep& AStep) const
  {
    static const char* kinds[] = {"buy", "sell", "free", "interest", "fee"};
    std::ostringstream out;
    out << kinds[static_cast<int>(AStep.Op.Kind)] << (AStep.AtNoCost ? " at no cost" : "")
        << (AStep.ToAccount ? " to the card" : "") << " of " << AStep.Op.Units << " for " << AStep.Op.Money << " on "
        << AStep.Op.Date.toString(Qt::ISODate).toStdString() << " in " << Names.at(AStep.Holding);
    return out.str();
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  int Year = 0;
  QDate Today;
  QUuid Movement, Incomes, Expenses;
  QUuid Cash, Bank, Share, Fund, Gold, Deposit;
  std::map<QUuid, double> Prices;
  std::map<QUuid, std::string> Names;
  std::vector<TsxStep> Steps;

private:
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

TsxStep StepOf(const QUuid& AHolding, YK AKind, const QDate& ADate, double AUnits, double AMoney)
{
  TsxStep step;
  step.ID = QUuid::createUuid();
  step.Holding = AHolding;
  step.Op.Kind = AKind;
  step.Op.Date = ADate;
  step.Op.Units = AUnits;
  step.Op.Money = AMoney;
  return step;
}

} // namespace

// Holdings measured by hand: free units count over the days from the purchase that earned
// them to today, units still to come count nowhere; the model agrees.
TEST_F(YieldPagesTest, FreeUnitsCountFromThePurchaseThatEarnedThem)
{
  struct Case
  {
    const char* Name;
    std::vector<TsxStep> Steps;
    double Price;
    double Annual;
  };
  // Bought on the first day of the year shown and read today: a year's percentage is the gain
  // over the days since, times 365.
  const QDate bought(Year, 1, 1);
  const double perYear = 365.0 / static_cast<double>(bought.daysTo(Today) + 1);
  const Case cases[] = {
    {"10 at 100, 1 free two months later, 95 now: +4.5 %",
     {StepOf(Share, YK::Buy, bought, 10, 1000), StepOf(Share, YK::Free, bought.addDays(60), 1, 0)},
     95,
     4.5 * perYear},
    {"a split of 2 for 1 gains nothing",
     {StepOf(Share, YK::Buy, bought, 10, 1000), StepOf(Share, YK::Free, bought.addDays(100), 10, 0)},
     50,
     0},
    {"a free unit the day after buying: +10 %",
     {StepOf(Share, YK::Buy, bought, 10, 1000), StepOf(Share, YK::Free, bought.addDays(1), 1, 0)},
     100,
     10 * perYear},
    {"bought tomorrow, a free unit the day after: nothing yet",
     {StepOf(Share, YK::Buy, Today.addDays(1), 10, 1000), StepOf(Share, YK::Free, Today.addDays(2), 1, 0)},
     100,
     0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const TsxStep& step : std::vector<TsxStep>(Steps))
      Delete(step.ID);
    for (const TsxStep& step : c.Steps)
      Add(step);
    SetPrice(Share, c.Price);
    EXPECT_NEAR(Figure(Share, &PCols::CurrentPercentageAnnual), c.Annual, 1E-9);
    EXPECT_NEAR(Security(OperationsOf(Share), c.Price, Today).AnnualPercentage, c.Annual, 1E-9);
  }
}

// A rouble file with a share and gold bought today, the main currency changed to the dollar
// with "Нет" at 0,0125: each purchase costs its amount converted and rounded to the cent, each
// quote is converted unrounded (4,24 against 4,24125; 232,82 against 232,81625). Neither holding
// has earned anything, in money, in percent or per year; the model agrees.
TEST_F(YieldPagesTest, HoldingsBoughtTodayEarnNothingByAConversion)
{
  Add(StepOf(Share, YK::Buy, Today, 1, 339.30));
  Add(StepOf(Gold, YK::Buy, Today, 2.5, 18625.30));
  SetPrice(Share, 339.30);
  SetPrice(Gold, 7450.12);
  // The change as the main currency service makes it: the lists, then the converting patcher.
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  TsxCurrencyList* own = Pages->Portfolio()->Currencies();
  const TsxCurrency* old = own ? own->MainCurrency() : global.MainCurrency();
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->Code(), QByteArray("RUB"));
  const QUuid oldID = old->ID();
  const QByteArray oldOwner = global.DefaultOwner();
  const double dollarRate = global.GetCurrency("RUB")->GetRateEx("USA");
  struct TsxBackToRoubles
  {
    TsxCurrencyList* Own;
    QByteArray Owner;
    double DollarRate;
    ~TsxBackToRoubles()
    {
      for (TsxCurrencyList* list : {&sxConstants::GlobalCurrencyList(), Own})
        if (list) {
          list->SetDefaultOwner(Owner);
          list->SetMainCurrency(list->GetCurrency("RUB"));
          list->GetCurrency("RUB")->SetRateEx("USA", DollarRate);
        }
    }
  } backToRoubles{own, oldOwner, dollarRate};
  const double rate = 0.0125;
  // The holdings keep their rouble quotes, worth the rate typed in dollars.
  for (TsxCurrencyList* list : {&global, own})
    if (list) {
      list->GetCurrency("RUB")->SetRateEx("USA", rate);
      list->SetDefaultOwner("USA");
      list->SetMainCurrency(list->GetCurrency("USD"));
    }
  Pages->SaveConfig(File());
  Pages->SaveData(File());
  TsxFiles::FlushBuffers();
  Pages->EnsureHistoryLoaded();
  TsxPatcher_ConvertMainCurrency patcher("RUB", rate, global.GetCurrency("USD")->ID(), oldID, "USD");
  patcher.SetDataFileName(File());
  const std::unique_ptr<IsxPatchPages> pages = sxSequencePages::PatchView(*Pages);
  Pages->BeginUpdate();
  ASSERT_NE(patcher.PatchTarget(TsxPatchTarget{pages.get(), nullptr}), 0u);
  Pages->EndUpdate();
  Pages->MoneyControl()->FullRecalc();
  QCoreApplication::processEvents();
  ASSERT_NEAR(Figure(Share, &PCols::CurrentSum), 4.24125, 1E-9);
  ASSERT_NEAR(Figure(Gold, &PCols::CurrentSum), 232.81625, 1E-9);
  Prices[Share] = 339.30 * rate;
  Prices[Gold] = 7450.12 * rate;
  for (TsxStep& step : Steps)
    step.Op.Money = std::round(step.Op.Money * rate * 100) / 100;
  ASSERT_NEAR(Figure(Share, &PCols::BringIn), 4.24, 1E-9);
  ASSERT_NEAR(Figure(Gold, &PCols::BringIn), 232.82, 1E-9);
  for (const QUuid& id : {Share, Gold}) {
    SCOPED_TRACE(Names.at(id));
    EXPECT_EQ(Figure(id, &PCols::CurrentYield), 0);
    EXPECT_EQ(Figure(id, &PCols::CurrentPercentage), 0);
    EXPECT_EQ(Figure(id, &PCols::CurrentPercentageAnnual), 0);
    const TsxSecurityFigures model = Security(OperationsOf(id), Prices.at(id), Today);
    EXPECT_EQ(model.CurrentYield, 0);
    EXPECT_EQ(model.CurrentPercentage, 0);
    EXPECT_EQ(model.AnnualPercentage, 0);
  }
}

// Ten purchases, five at 9,00 and five at 10,992, worth 10 each: every one gained or lost far
// beyond its rounding, +0,04 in all, and the holding shows it, as the model does.
TEST_F(YieldPagesTest, PurchasesBeyondTheirRoundingShowAllTheyMadeTogether)
{
  const QDate bought(Year, 1, 1);
  for (int i = 0; i < 5; ++i) {
    Add(StepOf(Share, YK::Buy, bought, 1, 9.00));
    Add(StepOf(Share, YK::Buy, bought, 1, 10.992));
  }
  SetPrice(Share, 10);
  const TsxSecurityFigures model = Security(OperationsOf(Share), 10, Today);
  EXPECT_NEAR(Figure(Share, &PCols::CurrentYield), 0.04, 1E-9);
  EXPECT_NEAR(model.CurrentYield, 0.04, 1E-9);
  EXPECT_NEAR(Figure(Share, &PCols::CurrentPercentage), model.CurrentPercentage, 1E-9);
  EXPECT_NEAR(model.CurrentPercentage, 0.04 * 100 / 99.96, 1E-9);
}

// What is dated after today counts in no figure of today: bought 10 for 1 000 at the start of
// the year and worth 110 a unit today (+100, +10 %), a purchase, a sale, free units, units at
// no cost or a fee paid in units, each dated after today, leave the yield, both percentages
// as they were, while the units held at the year's end count it; the model agrees. The same
// operation dated before today moves them.
TEST_F(YieldPagesTest, WhatIsDatedAfterTodayCountsInNoFigureOfToday)
{
  const QDate bought(Year, 1, 1);
  ASSERT_LT(bought, Today);
  struct Case
  {
    const char* Name;
    YK Kind;
    double Units;
    double Money;
    bool AtNoCost;
  };
  const Case cases[] = {
    {"a purchase", YK::Buy, 10, 1000, false}, {"a sale", YK::Sell, 4, 480, false},
    {"free units", YK::Free, 2, 0, false},    {"units at no cost", YK::Buy, 3, 0, true},
    {"a fee in units", YK::Fee, 5, 5, false},
  };
  const auto figures = [this] {
    return std::vector<double>{Figure(Share, &PCols::CurrentYield), Figure(Share, &PCols::CurrentPercentage),
                               Figure(Share, &PCols::CurrentPercentageAnnual)};
  };
  const auto expectTheModel = [this](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const TsxSecurityFigures model = Security(OperationsOf(Share), Prices.at(Share), Today);
    EXPECT_NEAR(Figure(Share, &PCols::CurrentAmount), model.Amount, 1E-9);
    EXPECT_NEAR(Figure(Share, &PCols::CurrentYield), model.CurrentYield, 1E-9);
    EXPECT_NEAR(Figure(Share, &PCols::CurrentPercentage), model.CurrentPercentage, 1E-9);
    EXPECT_NEAR(Figure(Share, &PCols::CurrentPercentageAnnual), model.AnnualPercentage, 1E-9);
  };
  const TsxStep base = StepOf(Share, YK::Buy, bought, 10, 1000);
  Add(base);
  SetPrice(Share, 110);
  const std::vector<double> today = figures();
  ASSERT_NEAR(today[0], 100, 1E-9);
  ASSERT_NEAR(today[1], 10, 1E-9);
  ASSERT_NE(today[2], 0);
  for (const Case& c : cases)
    for (const bool later : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (later ? " after today" : " before today"));
      TsxStep step = StepOf(Share, c.Kind, later ? Today.addDays(10) : Today.addDays(-10), c.Units, c.Money);
      step.AtNoCost = c.AtNoCost;
      Add(step);
      const double units = c.Kind == YK::Sell || c.Kind == YK::Fee ? 10 - c.Units : 10 + c.Units;
      EXPECT_NEAR(Figure(Share, &PCols::CurrentAmount), units, 1E-9);
      if (later)
        EXPECT_EQ(figures(), today);
      else
        EXPECT_NE(figures(), today);
      expectTheModel(later ? "after today" : "before today");
      Delete(step.ID);
      EXPECT_EQ(figures(), today);
    }
}

// A deposit read today: money taken out, brought in or kept as interest after today leaves
// its yield and its current annual percentage as they were; taken out before today, they move.
TEST_F(YieldPagesTest, WhatADepositMovesAfterTodayCountsInNoFigureOfToday)
{
  const QDate opened(Year, 1, 10);
  ASSERT_LT(opened.addDays(60), Today);
  Add(StepOf(Deposit, YK::Buy, opened, 1000, 1000));
  Add(StepOf(Deposit, YK::Free, opened.addDays(60), 10, 10));
  const auto figures = [this] {
    return std::vector<double>{Figure(Deposit, &PCols::CurrentYield), Figure(Deposit, &PCols::CurrentPercentage),
                               Figure(Deposit, &PCols::CurrentPercentageAnnual)};
  };
  const std::vector<double> today = figures();
  ASSERT_NE(today[2], 0);
  const struct
  {
    const char* Name;
    YK Kind;
    double Money;
  } cases[] = {{"a withdrawal", YK::Sell, 500}, {"money brought in", YK::Buy, 2000}, {"interest kept", YK::Free, 30}};
  for (const auto& c : cases)
    for (const bool later : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (later ? " after today" : " before today"));
      const TsxStep step = StepOf(Deposit, c.Kind, later ? Today.addDays(10) : Today.addDays(-10), c.Money, c.Money);
      Add(step);
      if (later)
        EXPECT_EQ(figures(), today);
      else
        EXPECT_NE(figures(), today);
      Delete(step.ID);
      EXPECT_EQ(figures(), today);
    }
}

// A deposit's stated rate: a payment of nothing still ends the period it pays for, and a
// deposit whose interest is paid out to the card and whose only capitalised entry is a fee
// states its rate like any other.
TEST_F(YieldPagesTest, DepositStatesTheRateItsPaymentsGive)
{
  const QDate opened(Year, 1, 10);
  // The nothing of day 60 ends the first tranche's first period; the 20 of day 150 pays for its
  // next 90 days and for the second tranche's 51, at one rate for every rouble and day.
  const double held = 1000.0 * 90 + 1000.0 * 51;
  const double zeroRate = (20 * 100.0 * 90 / held / (61 + 90) + 20 * 100.0 * 51 / held / 51) * 365 / 2;
  // 10 paid out on 1000 held for 91 days.
  const double paidOutRate = 10 * 100.0 / 1000 / 91 * 365;
  struct Case
  {
    const char* Name;
    std::vector<TsxStep> Steps;
    double Rate;
  };
  const Case cases[] = {
    {"a payment of nothing between two tranches",
     {StepOf(Deposit, YK::Buy, opened, 1000, 1000), StepOf(Deposit, YK::Free, opened.addDays(60), 0, 0),
      StepOf(Deposit, YK::Buy, opened.addDays(100), 1000, 1000), StepOf(Deposit, YK::Free, opened.addDays(150), 20, 20),
      StepOf(Deposit, YK::Sell, opened.addDays(151), 2020, 2020)},
     zeroRate},
    {"interest paid out, a fee paid from the deposit",
     {StepOf(Deposit, YK::Buy, opened, 1000, 1000), StepOf(Deposit, YK::Interest, opened.addDays(90), 10, 10),
      StepOf(Deposit, YK::Fee, opened.addDays(95), 1, 1), StepOf(Deposit, YK::Sell, opened.addDays(120), 999, 999)},
     paidOutRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const TsxStep& step : std::vector<TsxStep>(Steps))
      Delete(step.ID);
    for (const TsxStep& step : c.Steps)
      Add(step);
    EXPECT_NEAR(DepositStatedAnnual(OperationsOf(Deposit), Year), c.Rate, 1E-9);
    EXPECT_NEAR(Figure(Deposit, &PCols::StatedPercentageAnnual), c.Rate, 1E-9);
  }
}

namespace {

int StepsPerSeed()
{
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("TALLYRA_MODEL_STEPS", &ok);
  return ok && steps > 0 ? steps : 150;
}

} // namespace

class YieldSequence : public YieldPagesTest, public testing::WithParamInterface<unsigned>
{
protected:
  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }
  double Money(double AFrom, double ATo)
  {
    return std::round(std::uniform_real_distribution<double>(AFrom, ATo)(FRandom) * 100) / 100;
  }
  // A day of the year shown (after today too) or of the half year before it, on which the
  // holding has nothing else: one day's operations of a holding come in no fixed order.
  QDate FreeDay(const QUuid& AHolding, const QDate& AFrom)
  {
    const QDate last(Year, 12, 31);
    for (;;) {
      const QDate day = AFrom.addDays(Pick(static_cast<int>(AFrom.daysTo(last)) + 1));
      bool used = false;
      for (const TsxStep& step : Steps)
        used = used || (step.Holding == AHolding && step.Op.Date == day);
      if (!used)
        return day;
    }
  }
  QDate FirstDay() const { return QDate(Year, 1, 1); }
  // One of the operations of the year shown.
  const TsxStep* AnyOfTheYear()
  {
    std::vector<const TsxStep*> steps;
    for (const TsxStep& step : Steps)
      if (!step.Past)
        steps.push_back(&step);
    return steps.empty() ? nullptr : steps[static_cast<std::size_t>(Pick(static_cast<int>(steps.size())))];
  }
  double Held(const QUuid& AHolding) const
  {
    double result = 0;
    for (const TsxStep& step : Steps)
      if (step.Holding == AHolding)
        result += step.Op.Kind == YK::Sell                         ? -step.Op.Units
                  : step.Op.Kind == YK::Fee && AHolding == Deposit ? 0
                  : step.Op.Kind == YK::Fee                        ? -step.Op.Units
                                                                   : step.Op.Units;
    return result;
  }
  // A new operation of a security, fund or metal.
  TsxStep NewOfSecurity(std::string& AWhat)
  {
    const QUuid holdings[] = {Share, Fund, Gold};
    const QUuid holding = holdings[Pick(3)];
    const QDate day = FreeDay(holding, FirstDay());
    const double held = Held(holding);
    const int kind = Pick(20);
    TsxStep step;
    if (kind < 9 || held <= 0) {
      const double units = 1 + Pick(20) * (Pick(4) ? 1.0 : 0.5);
      step = StepOf(holding, YK::Buy, day, units, Money(50, 150) * units);
    } else if (kind < 13) {
      const double units = std::min(held, 1.0 + Pick(10));
      step = StepOf(holding, YK::Sell, day, units, Money(50, 150) * units);
    } else if (kind < 16) {
      step = StepOf(holding, YK::Free, day, 0.5 * (1 + Pick(4)), 0);
    } else if (kind < 17) {
      step = StepOf(holding, YK::Buy, day, 1 + Pick(5), 0);
      step.AtNoCost = true;
    } else if (kind < 18 && held > 0) {
      // A fee paid in units of the holding: they leave it, as money it is their number.
      const double units = std::min(held, 0.5 * (1 + Pick(4)));
      step = StepOf(holding, YK::Fee, day, units, units);
    } else {
      // A split of 2 for 1: as many free units as are held.
      step = StepOf(holding, YK::Free, day, held, 0);
    }
    AWhat = "add " + Describe(step);
    return step;
  }
  // A new operation of the deposit.
  TsxStep NewOfDeposit(std::string& AWhat)
  {
    const QDate day = FreeDay(Deposit, FirstDay());
    const double held = Held(Deposit);
    const int kind = Pick(20);
    TsxStep step;
    if (kind < 6 || held <= 0) {
      step = StepOf(Deposit, YK::Buy, day, 0, 0);
      step.Op.Units = step.Op.Money = Money(1000, 10000);
    } else if (kind < 11) {
      step = StepOf(Deposit, YK::Free, day, 0, 0);
      step.Op.Units = step.Op.Money = Pick(6) == 0 ? 0 : Money(1, 100); // a payment of nothing too
    } else if (kind < 14) {
      step = StepOf(Deposit, YK::Interest, day, 0, 0);
      step.Op.Units = step.Op.Money = Money(1, 100);
      step.ToAccount = true;
    } else if (kind < 18) {
      step = StepOf(Deposit, YK::Sell, day, 0, 0);
      step.Op.Units = step.Op.Money = std::min(held, Money(100, 5000));
    } else {
      step = StepOf(Deposit, YK::Fee, day, 0, 0);
      step.Op.Units = step.Op.Money = Money(1, 20);
    }
    AWhat = "add " + Describe(step);
    return step;
  }
  // One field of an operation changed, as one edit in the dialog changes it.
  TsxStep Changed(TsxStep AStep, std::string& AWhat)
  {
    const bool deposit = AStep.Holding == Deposit;
    switch (Pick(3)) {
    case 0:
      AWhat = "date";
      AStep.Op.Date = FreeDay(AStep.Holding, FirstDay());
      break;
    case 1:
      AWhat = "amount";
      if (deposit)
        AStep.Op.Units = AStep.Op.Money = AStep.Op.Units == 0 ? 0 : Money(1, 1000);
      else if (AStep.Op.Kind == YK::Free || AStep.AtNoCost)
        AStep.Op.Units = 1 + Pick(10);
      else
        AStep.Op.Money = Money(50, 150) * AStep.Op.Units;
      break;
    default:
      AWhat = "units";
      if (deposit)
        AStep.Op.Units = AStep.Op.Money = AStep.Op.Units == 0 ? 0 : Money(1, 1000);
      else
        AStep.Op.Units = 1 + Pick(10);
      break;
    }
    // A fee paid in units of a security is booked as their number.
    if (!deposit && AStep.Op.Kind == YK::Fee)
      AStep.Op.Money = AStep.Op.Units;
    return AStep;
  }

  std::mt19937 FRandom{GetParam()};
};

TEST_P(YieldSequence, EveryYieldEqualsTheModelAfterEveryStepAndAfterASaveAndALoad)
{
  // The opening positions: bought, given free units and paid into the deposit the year before.
  for (const QUuid& id : {Share, Fund, Gold}) {
    const double units = 1 + Pick(20);
    AddPast(StepOf(id, YK::Buy, QDate(Year - 1, 2 + Pick(5), 1 + Pick(28)), units, Money(50, 150) * units));
    if (Pick(2))
      AddPast(StepOf(id, YK::Free, QDate(Year - 1, 8 + Pick(5), 1 + Pick(28)), 1 + Pick(3), 0));
  }
  const double opened = Money(1000, 10000);
  AddPast(StepOf(Deposit, YK::Buy, QDate(Year - 1, 3, 1 + Pick(28)), opened, opened));
  AddPast(StepOf(Deposit, YK::Free, QDate(Year - 1, 9, 1 + Pick(28)), opened / 100, opened / 100));
  const std::string before = Differences();
  ASSERT_TRUE(before.empty()) << "before the first step:\n" << before;
  const int steps = StepsPerSeed();
  // How often the yields compared were something: a sequence that shows only zeros proves little.
  int annualShown = 0;
  int statedShown = 0;
  for (int step = 1; step <= steps; ++step) {
    std::string what;
    const int kind = AnyOfTheYear() ? Pick(20) : 0;
    if (kind < 6) {
      Add(NewOfSecurity(what));
    } else if (kind < 10) {
      Add(NewOfDeposit(what));
    } else if (kind < 14) {
      const TsxStep old = *AnyOfTheYear();
      const TsxStep changed = Changed(old, what);
      what = "edit the " + what + " of " + Describe(old) + " into " + Describe(changed);
      Edit(changed);
    } else if (kind < 17) {
      const TsxStep old = *AnyOfTheYear();
      what = "delete " + Describe(old);
      Delete(old.ID);
    } else {
      const QUuid holdings[] = {Share, Fund, Gold};
      const QUuid holding = holdings[Pick(3)];
      const double price = Money(40, 200);
      what = "the quote of " + Names.at(holding) + " becomes " + std::to_string(price);
      SetPrice(holding, price);
    }
    QCoreApplication::processEvents(); // what the program's event loop does between two steps
    for (const QUuid& id : {Share, Fund, Gold})
      annualShown += Security(OperationsOf(id), Prices.at(id), Today).AnnualPercentage != 0 ? 1 : 0;
    statedShown += DepositStatedAnnual(OperationsOf(Deposit), Year) > 0 ? 1 : 0;
    const std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << GetParam() << ", step " << step << " (" << what << "):\n"
                                     << differences << Listing();
    if (step == steps / 2 || step == steps) {
      SaveAndReopen();
      const std::string loaded = Differences();
      ASSERT_TRUE(loaded.empty()) << "seed " << GetParam() << ", after a save and a load at step " << step << ":\n"
                                  << loaded;
    }
  }
  EXPECT_GT(annualShown, steps);
  EXPECT_GT(statedShown, steps / 4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, YieldSequence, testing::Values(1u, 2u, 3u, 4u));
