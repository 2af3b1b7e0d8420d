// Seeded sequences of changes of the main currency made the way the settings page makes them: the
// page's own call (its owner included) to the main currency service over the real money pages and
// their data file. The file holds rouble accounts, for half the seeds a dollar account ("Наличные
// USD") too, incomes and expenses of the year shown, of the two years before and of one year before
// the years the all-years view shows, and the totals the file keeps for those years; a rouble
// deposit (money brought in and taken out, interest kept and paid to the wallet), a rouble loan
// (received and repaid, with and without an interest part) and gold booked from a wallet of their
// own; with dollars, a dollar deposit beside the rouble one and a repayment of the loan in dollars
// with an interest part, and payments across the two currencies (roubles from the dollar cash,
// dollars from the rouble cash) and transfers between the two cash accounts. The changes (to the
// dollar, the euro and one more currency the picker offers, chosen by the seed, and back; a further
// sequence takes every offered currency in turn) are made alternately in the year view and in the
// all-years view ("Все года"). After every change, again after a save and a fresh open, and again
// in the other view, every figure of the main table (the year view with its "По всем годам" from
// the kept years; the all-years view with each year, "Итого" and "По всем годам"), of the portfolio
// (both "сумма" columns, the rates, the gold's and the fund's prices and yields, "Текущие счета")
// and of the deposit's and the loan's tabs (the deposit's balance at each year's end in the
// all-years view) and the deposits' group header equals the independent model's, which follows each
// answer by its own reading of the rule (sxCurrencyModel.h): under "Да" every row in the old main
// currency takes the new one's name, the fund and a deposit beside one in the new currency too, and
// quotes keep their numbers; every holding keeps its own amounts. Every fresh open is silent (no
// note of totals replaced, nothing to save) and every row an operation points to is there;
// rouble-only data that went there and back comes back to the kopeck. The seeds answer freely, and
// walk through the dollar, the euro and the Canadian dollar with work not yet saved; expenses carry
// tags. TALLYRA_CURRENCY_SEEDS adds seeds.

#include "sxCurrencyModel.h"
#include "sxHoldingTabsModel.h"
#include "sxMoneyModel.h"
#include "sxSequencePages.h"
#include "sxTabComparisons.h"

#include "app/sxAccountingService.h"
#include "app/sxAppManagerAggregated.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxOperationsService.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "core/sxConstants.h"
#include "core/sxCurrencyOwners.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxIEntity.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxTagTypes.h"
#include "money/sxTagsControl.h"
#include "pages/sxAppSettingsTab.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCreditTab.h"
#include "pages/sxDepositGrid.h"
#include "pages/sxDepositListTab.h"
#include "pages/sxMoneyLink.h"
#include "pages/sxDepositTab.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace sxModel;
using MOT = TsxMoneyOperationType;
using PCols = TsxPortfolioControlGridColumns;
using Move = TsxHoldingMove;

using sxTest::Date;

QUuid Currency(const QByteArray& ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

// A number as the data file writes it ("." and the shortest digits that read back exactly),
// whatever the process locale: pugixml's own double setter follows LC_NUMERIC.
std::string FixedForm(double AValue)
{
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return std::string(buffer, result.ptr);
}

double Round(double AValue, double AScale)
{
  return std::nearbyint(AValue * AScale) / AScale;
}

// An operation as the model keeps it, with its currencies (see sxCurrencyModel.h).
using TsxCurrencyOperation = TsxModelCurrencyOperation;

// The model's records of the operations in the main currency, and in their accounts' own. With
// the main currency AMain, a transfer between accounts of two currencies counts in the main
// currency on each side apart: the holding in the main currency what it took, which is its own
// amount, the account and a holding in another currency the operation's amount in the main one.
std::vector<TsxModelOperation> InMain(const std::vector<TsxCurrencyOperation>& AOperations,
                                      const QByteArray& AMain = QByteArray())
{
  std::vector<TsxModelOperation> result;
  for (const TsxCurrencyOperation& o : AOperations) {
    result.push_back(o.Op);
    if (!AMain.isEmpty() && o.Op.Type == TsxModelType::Transfer && o.OnHolding != 0) {
      result.back().Holding = QUuid();
      result.push_back(o.Op);
      result.back().Account = QUuid();
      if (o.HoldingCode == AMain)
        result.back().Sum = o.OnHolding;
    }
  }
  return result;
}
std::vector<TsxModelOperation> OnAccounts(const std::vector<TsxCurrencyOperation>& AOperations)
{
  std::vector<TsxModelOperation> result;
  for (const TsxCurrencyOperation& o : AOperations) {
    result.push_back(o.Op);
    result.back().Sum = o.OnAccount;
    // A transfer between accounts of two currencies: each side moves its own money.
    if (o.Op.Type == TsxModelType::Transfer && o.OnHolding != 0) {
      result.back().Holding = QUuid();
      result.push_back(o.Op);
      result.back().Account = QUuid();
      result.back().Sum = o.OnHolding;
    }
  }
  return result;
}

int Seeds()
{
  const int more = qEnvironmentVariableIntValue("TALLYRA_CURRENCY_SEEDS");
  return 4 + std::max(0, more);
}

class CurrencySequence : public testing::TestWithParam<unsigned>
{
protected:
  void SetUp() override { Open(); }
  void TearDown() override
  {
    Close();
    sxSequencePages::Close(Pages);
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }

  // The pages as the program opens them, with the settings page wired to the main currency
  // service the way the program wires it.
  void Open()
  {
    Pages = sxSequencePages::Make(QStringLiteral("currency.xml"), 800, 600, FDialog);
    Pages->LoadConfig(Pages->DataFilePathName());
    Pages->LoadData(Pages->DataFilePathName());
    ASSERT_TRUE(Pages->DataLoadOK());
    Pages->EnsureHistoryLoaded();
    Year = Pages->GetPeriodController()->Year();
    Manager = std::make_unique<TsxAppManagerAggregated>();
    Adapter = std::make_unique<TsxMoneyPagesAdapter>(Pages.get(), Manager.get());
    Manager->SetMoneyPages(Adapter.get());
    // The program's own file holds its operations' IDs and totals as they are: nothing to tell.
    SaysNothing("a fresh open");
    Operations = std::make_unique<TsxOperationsService>(*Manager);
    Operations->init();
    Accounting = std::make_unique<TsxAccountingService>(*Manager);
    Accounting->init();
    // The fewest past years the settings offer (three): the all-years view carries in the
    // earliest year of the file from the totals it keeps.
    Accounting->SetPastYears(TsxDisplayAdditionalPeriodsChoice::dapercMin);
    Service = std::make_unique<TsxMainCurrencyService>(*Manager);
    Service->init();
    Service->SetOnCurrencyChangeRequest([](QObject*, const QByteArray&, int& AResult) { AResult = cdaOK; });
    Service->SetOnCurrencyChangeInOpsRequest([this](QObject*, const QByteArray&, int& AResult, double& ARate) {
      AResult = FRelabel ? cdaYes : cdaNo;
      ARate = FRate;
    });
    // The changed file taken up again as the program takes it up (as a restored one): saved, the
    // category tabs closed, the settings and the data read afresh, the tabs opened again.
    Service->SetOnTakeUpDataAgain([this](QObject*) {
      TakeUpAgainAsTheProgramDoes();
      return true;
    });
    FParent = std::make_unique<QWidget>();
    Tab = new TsxAppSettingsTab(FParent.get(), QString(), QByteArray(), 0xFFFFFF);
    Tab->Setup();
    TsxMainCurrencyService* service = Service.get();
    Tab->SetOnGetMainCurrency([service](QObject*, QByteArray& ACode) { ACode = service->GetMainCurrency(); });
    Tab->OnSelectMainCurrency = [this](QObject*, QByteArray& ACode) {
      ACode = FChosen;
      return true;
    };
    Tab->OnMainCurrencyChangeRequest = [service](QObject* ASender, const QByteArray& ACurrency,
                                                 const QByteArray& AOwner, bool& AAllow, double& ARate, bool& AInOps) {
      service->MainCurrencyChangeRequested(ASender, ACurrency, AInOps, ARate, AAllow, AOwner);
    };
    Tab->OnMainCurrencyChange = [service](QObject* ASender, const QByteArray& ACurrency, const QByteArray& AOwner,
                                          double ARate, bool AInOps) {
      service->MainCurrencyChange(ASender, ACurrency, AInOps, ARate, AOwner);
    };
  }
  // A file the program wrote opens silently, whatever view was shown at the save: no note of
  // totals replaced ("Итоги категорий … пересчитаны") or of IDs, nothing changed to be saved
  // ("Сохранить изменения?" on closing).
  void SaysNothing(const std::string& AWhen) const
  {
    // The totals carried in are worked out once the event loop runs.
    Deliver();
    const QString told = Adapter->OperationIDNotes();
    EXPECT_TRUE(told.isEmpty()) << AWhen << ": " << told.toStdString();
    EXPECT_FALSE(Pages->DataChanged()) << AWhen << ": the file read is changed at once";
  }

  void TakeUpAgainAsTheProgramDoes()
  {
    const QString file = Pages->DataFilePathName();
    Pages->SaveConfig(file);
    Pages->SaveData(file);
    TsxFiles::FlushBuffers();
    // The running program stops its quote feeds before it takes the file up again, and keeps
    // its lists of quotes and its rows: only what the file holds may price a holding after it.
    ASSERT_NE(Pages->PortfolioDataUpdater(), nullptr);
    Pages->PortfolioDataUpdater()->Stop();
    TsxFiles::Clear();
    const bool tabs = Pages->IndexOfCategoryTabByID(Deposit) >= 0;
    for (int i = Pages->PageCount() - 1; i >= 0; --i)
      if (Pages->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgUnknown && Pages->CanCloseTab(i))
        Pages->RemoveTab(i);
    Pages->LoadConfig(file);
    Pages->LoadData(file);
    ASSERT_TRUE(Pages->DataLoadOK());
    Pages->EnsureHistoryLoaded();
    if (tabs)
      OpenTabs();
  }
  void Close()
  {
    FParent.reset();
    if (Service) {
      Service->teardown();
      Service.reset();
    }
    if (Accounting) {
      Accounting->teardown();
      Accounting.reset();
    }
    if (Operations) {
      Operations->teardown();
      Operations.reset();
    }
    if (Manager)
      Manager->SetMoneyPages(nullptr);
    Adapter.reset();
    Manager.reset();
  }
  void SaveAndReopen()
  {
    Close();
    sxSequencePages::SaveAndClose(Pages);
    Open();
    if (AllYears)
      ShowAllYears(true);
    OpenTabs();
  }

  // The view the year list chooses: all years ("Все года") or the year shown. The list has what
  // is unsaved saved first (the user answers "Да" to "Сохранить изменения?"); then the range and
  // the period change, and the program writes its settings and reads the data again.
  void ShowAllYears(bool AAllYears)
  {
    const QString file = Pages->DataFilePathName();
    if (Pages->DataChanged()) {
      Pages->SaveConfig(file);
      Pages->SaveData(file);
      TsxFiles::FlushBuffers();
    }
    Accounting->SetSelectedYear(AAllYears ? -1 : Year);
    ASSERT_EQ(Accounting->GetAllYearsMode(), AAllYears);
    Pages->SaveConfig(file);
    Pages->LoadData(file);
    ASSERT_TRUE(Pages->DataLoadOK());
    Pages->EnsureHistoryLoaded();
    SaysNothing(AAllYears ? "the file read again for all years" : "the file read again for the year");
    AllYears = AAllYears;
    Deliver();
  }

  // The deposit's and the loan's tabs open, each on its chart; the first page in front.
  void OpenTabs()
  {
    if (Deposit.isNull())
      return;
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto row = [&](const QUuid& AID) { return dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(AID)); };
    ASSERT_GE(TsxDepositTab::OpenTab(Pages.get(), row(Deposit)), 0);
    ASSERT_GE(TsxCreditTab::OpenTab(Pages.get(), row(Loan)), 0);
    ASSERT_GE(TsxDepositListTab::OpenTab(Pages.get(), row(DepositsGroup())), 0);
    for (const QUuid& id : {Deposit, Loan}) {
      Show(id);
      auto* tab = TabOf<TsxCustomSmartTab>(id);
      ASSERT_NE(tab, nullptr);
      tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    }
    Pages->SetActivePage(0);
    Deliver();
  }
  template <typename TTab>
  TTab* TabOf(const QUuid& AID)
  {
    const int index = Pages->IndexOfCategoryTabByID(AID);
    return index < 0 ? nullptr : dynamic_cast<TTab*>(Pages->GetTabInfo(index).PageContainer.data());
  }
  QUuid DepositsGroup() const
  {
    TsxCustomRow* group = Pages->Portfolio()->Investments()->Deposits();
    if (group->ID().isNull())
      group->SetID(QUuid::createUuid());
    return group->ID();
  }
  void Show(const QUuid& AID)
  {
    Pages->SetActivePage(Pages->IndexOfCategoryTabByID(AID));
    Deliver();
  }
  static void Deliver()
  {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  // The user picks ACode on the settings page and answers "Да" (AReplace) or "Нет" with ARate;
  // the model follows by its own reading of the rule (sxCurrencyModel.h): the rows' currencies,
  // the operations, the rates, the gold's and the fund's quotes and costs.
  void ChangeOnTheSettingsPage(const QByteArray& ACode, bool AReplace, double ARate)
  {
    const TsxModelChange change{Main, ACode, AReplace, ARate};
    // The program's own table of what each currency is worth in the new main currency, read
    // before the change: the model takes it only where the file knew no rate to carry over.
    const TsxCurrencyList* rates = Pages->Portfolio()->GridCurrencyList();
    ASSERT_NE(rates, nullptr);
    const QByteArray owner = sxConstants::QuotingOwnerOf(ACode);
    std::map<QByteArray, double> table;
    for (const auto& [code, rate] : Worth)
      table[code] = rates->GetRateEx(owner, code);
    FChosen = ACode;
    FRelabel = AReplace;
    FRate = ARate;
    Tab->SelectMainCurrency();
    Deliver();
    ASSERT_EQ(Service->GetMainCurrency(), ACode);
    Worth = RatesAfter(Worth, change, [&table](const QByteArray& ACurrency) { return table[ACurrency]; });
    // The gold is kept in the main currency, its quote with it; the fund in its own, its quote
    // with it (a quote in the old main currency keeps its number under "Да").
    GoldPrice = QuoteAfter(GoldPrice, change);
    FundCode = CurrencyAfter(FundCode, change);
    std::vector<TsxCurrencyOperation> costs = {GoldCost, FundCost};
    ChangeOperations(costs, change);
    // The gold's cost is kept in the main currency with it: under "Да" it keeps its number, as
    // its quote does, whatever its purchase was paid in (counted at its own amount, a purchase
    // in roubles converted to dollars and relabelled back would make a loss no market made).
    // Once a "Да" has so parted it from what its purchase paid, it is an amount kept in the main
    // currency and nothing else: "Нет" converts that number (rounded as money is kept), and a
    // way back does not find the purchase's own amount again. A "Да" that leaves the two equal
    // parts nothing: the cost goes on following what its purchase counts (a purchase from a
    // wallet of a third currency keeps its own amount and rate, and a later "Нет" to that
    // currency counts what the wallet paid, not the kept number times the typed rate).
    GoldCostKept = GoldCostKept || (AReplace && costs[0].Op.Sum != GoldCost.Op.Sum);
    if (GoldCostKept) {
      costs[0] = GoldCost;
      costs[0].Code = costs[0].AccountCode = ACode;
      costs[0].Op.Sum = AReplace ? GoldCost.Op.Sum : Round(GoldCost.Op.Sum * ARate, 100);
      costs[0].Own = costs[0].OnAccount = costs[0].Op.Sum;
      costs[0].Rate = costs[0].AccountRate = 1;
    }
    GoldCost = costs[0];
    FundCost = costs[1];
    ChangeOperations(Ops, change);
    // A relabelled row whose title ends in the old currency's code loses it ("Наличные USD"
    // made roubles reads "Наличные"), unless it would then read as another of the rows (in these
    // files the rows of one title share a group).
    for (auto& [id, code] : AccountCodes) {
      if (AReplace && code == change.From && Titles.contains(id) &&
          Titles[id].endsWith(QString::fromLatin1(change.From), Qt::CaseInsensitive)) {
        const QString stripped = Titles[id].chopped(change.From.size()).trimmed();
        if (std::none_of(Titles.begin(), Titles.end(),
                         [&](const auto& AOther) { return AOther.first != id && AOther.second == stripped; }))
          Titles[id] = stripped;
      }
      code = CurrencyAfter(code, change);
    }
    Main = ACode;
  }

  // A change as the user makes it on the settings page: the currency picked, "Да" (Replace) or
  // "Нет" with the rate typed.
  struct TsxChange
  {
    QByteArray Code;
    bool Replace = false;
    double Rate = 0;
  };
  std::string Describe(const TsxChange& AChange) const
  {
    std::ostringstream out;
    out << Main.constData() << " to " << AChange.Code.constData();
    if (AChange.Replace)
      out << ", \"Да\"";
    else
      out << ", \"Нет\" at " << AChange.Rate;
    return out.str();
  }

  // The codes the settings page's currency picker offers (the main currency service's list, from
  // which the user picks), AExcept left out, in the order of their codes.
  std::vector<QByteArray> OfferedBesides(const QByteArray& AExcept) const
  {
    std::vector<QByteArray> result;
    const std::shared_ptr<IsxEntityRepository> offered = Service->GetCurrencyRepository();
    if (!offered)
      return result;
    for (const auto& [id, entity] : offered->GetEnumerator())
      if (entity && entity->GetTitle().toLatin1() != AExcept)
        result.push_back(entity->GetTitle().toLatin1());
    std::sort(result.begin(), result.end());
    return result;
  }

  // The file: its rows, AOperations random incomes and expenses over the year shown, the two
  // years before it and one year before the first the all-years view shows (whose totals it
  // carries in), the holdings' operations and the totals the file keeps of the years not shown.
  void MakeFile(std::mt19937& ARandom, bool ADollars, int AOperations)
  {
    ASSERT_NO_FATAL_FAILURE(MakeRows(ADollars));
    const int back[] = {0, 0, 1, 2, 4};
    for (int i = 0; i < AOperations; ++i)
      ASSERT_NO_FATAL_FAILURE(AddRandom(ARandom, Year - back[ARandom() % 5]));
    ASSERT_NO_FATAL_FAILURE(AddHoldings(ARandom));
    if (ADollars) {
      ASSERT_NO_FATAL_FAILURE(AddCrossPayments(ARandom));
    }
    ASSERT_NO_FATAL_FAILURE(KeepOtherYears());
  }

  // Payments across the file's two currencies, of the year shown and of the year before: roubles
  // paid from "Наличные USD" and dollars paid from the rouble cash, each account paying its own
  // money at a rate of the day (60 to 90 roubles a dollar), and transfers between the two. Under
  // "Да" to the account's currency a payment counts what the account paid, whatever its own
  // currency; each side of a transfer keeps what it moved.
  void AddCrossPayments(std::mt19937& ARandom)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    const QUuid roubleCash = Accounts[0], dollarCash = Accounts[2];
    for (int i = 0; i < 4; ++i) {
      const bool roubles = i % 2 == 0;
      TsxCurrencyOperation o;
      o.Op.ID = QUuid::createUuid();
      o.Op.Type = TsxModelType::Expense;
      o.Op.Category = roubles ? Bread : Taxi;
      o.Op.Account = roubles ? dollarCash : roubleCash;
      o.Op.Year = Year - i / 2;
      o.Op.Month = 1 + pick(ARandom) % 12;
      // Named in their currency (a day the older files' rouble operations name none on is left).
      o.Op.Day = 1 + 3 * (pick(ARandom) % 9) + 1;
      o.Code = roubles ? "RUB" : "USD";
      o.AccountCode = AccountCodes[o.Op.Account];
      const double dollar = 60 + pick(ARandom) % 31;
      if (roubles) {
        o.Own = o.Op.Sum = 100 + pick(ARandom) * 37 % 5000 + (pick(ARandom) % 100) / 100.0;
        o.Rate = 1;
        o.AccountRate = Round(1 / dollar, 1e10);
        o.OnAccount = Round(o.Own * o.AccountRate, 100);
      } else {
        o.Own = 1 + pick(ARandom) % 60 + (pick(ARandom) % 100) / 100.0;
        o.Rate = o.AccountRate = dollar;
        o.Op.Sum = o.OnAccount = Round(o.Own * dollar, 100);
      }
      ASSERT_NO_FATAL_FAILURE(AddOperation(o));
    }
    // Transfers between the two, of the year shown: roubles from the rouble cash into the dollar
    // one and dollars back, each side moving its own money.
    for (int i = 0; i < 2; ++i) {
      const bool roubles = i == 0;
      TsxCurrencyOperation o;
      o.Op.ID = QUuid::createUuid();
      o.Op.Type = TsxModelType::Transfer;
      o.Op.Category = MovementCash;
      o.Op.Account = roubles ? roubleCash : dollarCash;
      o.Op.Holding = roubles ? dollarCash : roubleCash;
      o.Op.Year = Year;
      o.Op.Month = 1 + pick(ARandom) % 12;
      o.Op.Day = 1 + pick(ARandom) % 28;
      o.Code = o.AccountCode = AccountCodes[o.Op.Account];
      o.HoldingCode = AccountCodes[o.Op.Holding];
      const double dollar = 60 + pick(ARandom) % 31;
      if (roubles) {
        o.Own = o.OnAccount = o.Op.Sum = 600 + pick(ARandom) * 41 % 6000 + (pick(ARandom) % 100) / 100.0;
        o.Rate = o.AccountRate = 1;
        o.HoldingRate = Round(1 / dollar, 1e10);
        o.OnHolding = Round(o.Own * o.HoldingRate, 100);
      } else {
        o.Own = o.OnAccount = 1 + pick(ARandom) % 40 + (pick(ARandom) % 100) / 100.0;
        o.Rate = o.AccountRate = o.HoldingRate = dollar;
        o.Op.Sum = o.OnHolding = Round(o.Own * dollar, 100);
      }
      TsxMoneyOperationInfo info;
      info.OperationID = o.Op.ID;
      info.OperationType = MOT::mtpPortfolioIncPos;
      info.CategoryID = MovementCash;
      info.AccountID = o.Op.Account;
      info.PortfolioCategoryID = o.Op.Holding;
      info.OperationDate = Date(o.Op.Year, o.Op.Month, o.Op.Day);
      info.CurrencyID = Currency(o.Code);
      info.CurrencySum = info.AccSum = o.Own;
      info.CurrencyRate = o.Rate;
      info.AccRate = 1;
      info.TransferSum = o.OnHolding;
      info.TransferRate = o.HoldingRate;
      info.Sum = o.Op.Sum;
      Pages->Operations()->NewOperationRequest(info);
      Ops.push_back(o);
    }
  }

  // The rows: two categories of expenses (bread, taxis), two of incomes (a bonus, gifts); the rouble
  // accounts "Наличные" and "Карта", and with ADollars "Наличные USD".
  void MakeRows(bool ADollars)
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto id = [](TsxCustomRow* ARow) {
      if (ARow->ID().isNull())
        ARow->SetID(QUuid::createUuid());
      return ARow->ID();
    };
    // The categories booked on are rows of the user's own, with no rows under them.
    Food = id(control->Expenses()->Kind(0));
    Transport = id(control->Expenses()->Kind(2));
    Job = id(control->Incomes()->JobIncomes());
    Other = id(control->Incomes()->OtherIncomes());
    Bread = sxSequencePages::UserRow(control, control->Expenses()->Kind(0), QStringLiteral("Хлеб"));
    Taxi = sxSequencePages::UserRow(control, control->Expenses()->Kind(2), QStringLiteral("Такси"));
    Bonus = sxSequencePages::UserRow(control, control->Incomes()->JobIncomes(), QStringLiteral("Премия"));
    Gift = sxSequencePages::UserRow(control, control->Incomes()->OtherIncomes(), QStringLiteral("Подарки"));
    Chart.Incomes = id(control->Incomes());
    Chart.Expenses = id(control->Expenses());
    Chart.Parents = {{Food, Chart.Expenses}, {Bread, Food}, {Transport, Chart.Expenses}, {Taxi, Transport},
                     {Job, Chart.Incomes},   {Bonus, Job},  {Other, Chart.Incomes},      {Gift, Other}};
    const auto account = [&](TsxCustomRow* AKind, const QString& ATitle, const QByteArray& ACode) {
      const QUuid row = sxSequencePages::UserRow(portfolio, AKind, ATitle);
      dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(row))->SetCurrencyID(Currency(ACode));
      Chart.Accounts.insert(row);
      AccountCodes[row] = ACode;
      Titles[row] = ATitle;
      return row;
    };
    // The rouble cash is the account a new file is given, coded after the rouble: a change may
    // make another one for a main currency of that code.
    TsxConfigurableMoneyCategoryRow* cashKind = portfolio->AccountCurrents()->Cash();
    auto* ownCash = dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByAppointment(cashKind->Appointment() + ":RUB"));
    ASSERT_NE(ownCash, nullptr);
    ASSERT_EQ(ownCash->CurrencyID(), Currency("RUB"));
    if (ownCash->ID().isNull())
      ownCash->SetID(QUuid::createUuid());
    Chart.Accounts.insert(ownCash->ID());
    AccountCodes[ownCash->ID()] = "RUB";
    Titles[ownCash->ID()] = ownCash->Title();
    Accounts.push_back(ownCash->ID());
    Accounts.push_back(account(portfolio->AccountCurrents()->BankAccount(), QStringLiteral("Карта"), "RUB"));
    Dollars = ADollars;
    if (ADollars) {
      Accounts.push_back(account(portfolio->AccountCurrents()->Cash(), QStringLiteral("Наличные USD"), "USD"));
      // The file's own quote of the dollar, as a download writes it, beside the quotes the
      // program seeds for the other owners.
      ASSERT_NE(portfolio->Currencies(), nullptr);
      portfolio->Currencies()->SetRate("RUS", "USD", 92.5);
      Worth["USD"] = 92.5;
    }
    // The wallet the deposit and the loan are booked from, kept out of the random incomes and
    // expenses: its balance is the holdings model's.
    const auto holding = [&](TsxCustomRow* AKind, const QString& ATitle, const QByteArray& ACode = "RUB") {
      const QUuid row = sxSequencePages::UserRow(portfolio, AKind, ATitle);
      dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(row))->SetCurrencyID(Currency(ACode));
      AccountCodes[row] = ACode;
      Titles[row] = ATitle;
      return row;
    };
    Wallet = holding(portfolio->AccountCurrents()->DebitCard(), QStringLiteral("Кошелёк"));
    Deposit = holding(portfolio->Investments()->Deposits(), QStringLiteral("Вклад"));
    Loan = holding(portfolio->Credits()->Consumer(), QStringLiteral("Кредит"));
    // Beside the rouble deposit in its group, a dollar one in a file with dollars.
    if (ADollars)
      DollarDeposit = holding(portfolio->Investments()->Deposits(), QStringLiteral("Вклад USD"), "USD");
    // The gold, a metal's holding coded after its kind as the metals' menu adds it, priced at
    // the metals list's quote as a download writes it.
    TsxConfigurableMoneyCategoryRow* metals = portfolio->Investments()->PreciousMetals();
    const TsxAppointment goldKind{metals->Appointment() + ":GOLD", QStringLiteral("Золото")};
    auto* gold = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByAppointment(goldKind.Name, metals));
    if (!gold)
      gold = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&goldKind, metals)));
    ASSERT_NE(gold, nullptr);
    gold->SetVisible(true);
    gold->SetOfficiallyAdded(true);
    gold->SetUserbyAdded(true);
    gold->SetOfficiallyRemoved(false);
    gold->SetUserbyRemoved(false);
    gold->SetCurrencyID(Currency("RUB"));
    gold->Loaded();
    Gold = id(gold);
    Titles[Gold] = gold->Title();
    ASSERT_NE(portfolio->MetalsList(), nullptr);
    GoldPrice = portfolio->MetalsList()->GetRateEx(sxConstants::QuotingOwnerOf(Main), "GOLD");
    ASSERT_GT(GoldPrice, 0);
    gold->GetNode(portfolio->PortfolioColumns()->Rate()->GetIndex())->SetValue(GoldPrice);
    // A rouble fund of a company the funds' list quotes, coded "<kind>:<owner>:<code>" as the
    // funds' menu adds it, priced at the file's own quote as a download writes it: counted in
    // units, it keeps its currency through every change.
    TsxConfigurableMoneyCategoryRow* funds = portfolio->Investments()->MutualFunds();
    const TsxAppointment fundKind{funds->Appointment() + ":TROIKA:DOBRYNIA", QStringLiteral("Добрыня Никитич")};
    auto* fund = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&fundKind, funds)));
    ASSERT_NE(fund, nullptr);
    fund->SetVisible(true);
    fund->SetOfficiallyAdded(true);
    fund->SetUserbyAdded(true);
    if (TsxCategoryRowConfig* config = fund->UserConfig())
      config->SetHidden(false);
    fund->SetCurrencyID(Currency("RUB"));
    fund->Loaded();
    Fund = id(fund);
    Titles[Fund] = fund->Title();
    ASSERT_NE(portfolio->MutualFundsList(), nullptr);
    FundPrice = 2115.04;
    portfolio->MutualFundsList()->SetRate("TROIKA", "DOBRYNIA", FundPrice);
    // Tags put on expenses: one of an events' group, one alone. The binder shows each under the
    // expense group booked with it, a row whose totals the file keeps as a category's.
    TsxTagsControl* tags = Pages->Tags();
    ASSERT_NE(tags, nullptr);
    auto* events = dynamic_cast<TsxTagGroup*>(tags->RowByAppointment("EVENT", nullptr));
    if (!events)
      events = tags->CreateTagGroup(QStringLiteral("Мероприятия"), QString(), TsxTagSemanticGroup::tgEvent);
    ASSERT_NE(events, nullptr);
    Tags = {tags->AddTag(QStringLiteral("День рождения"), QString(), events->ID())->ID(),
            tags->AddTag(QStringLiteral("Ремонт"), QString(), QUuid())->ID()};
    MovementCash = id(control->Movement()->Accounts()->Cash());
    LoanInterest = id(control->Expenses()->Loans());
    Chart.Parents[LoanInterest] = Chart.Expenses;
    MovementInvestments = id(control->Movement()->Investments());
  }

  // The deposit's and the loan's operations in roubles from the wallet, over the year shown, the
  // two years before it and one year before the all-years view's first: money brought into the
  // deposit and taken out, interest kept in it or paid to the wallet (an income of "Подарки"),
  // the loan received and repaid, with an interest part now and then and once on the day it
  // came. Plans only in the year shown.
  void AddHoldings(std::mt19937& ARandom)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    const auto amount = [&](int AScale) { return (1 + pick(ARandom) % 50) * AScale + (pick(ARandom) % 100) / 100.0; };
    const auto op = [&](Move AMove, int AYear, int AMonth, int ADay, double ASum, double ACharge = 0) {
      TsxHoldingOperation o;
      o.ID = QUuid::createUuid();
      o.Move = AMove;
      o.Account = Wallet;
      o.Holding = AMove == Move::Receive || AMove == Move::Repay ? Loan : Deposit;
      o.Year = AYear;
      o.Month = AMonth;
      o.Day = ADay;
      o.Sum = ASum;
      o.Charge = ACharge;
      return o;
    };
    std::vector<TsxHoldingOperation> ops = {
      op(Move::BringIn, Year - 4, 3, 3, 40000 + amount(100)),
      op(Move::Receive, Year - 4, 6, 1, 200000),
      // Brought in within the all-years view's years but before the year shown: carried into the
      // year view, summed in the all-years view.
      op(Move::BringIn, Year - 2, 7, 7, 5000 + amount(10)),
      op(Move::Interest, Year - 2, 12, 28, amount(40)),
      op(Move::Repay, Year - 2, 2, 10, -15000 - amount(10), 3000),
      op(Move::TakeOut, Year - 1, 4, 15, -amount(50)),
      op(Move::Repay, Year - 1, 8, 10, -12000.25, 2500),
      op(Move::Interest, Year - 1, 9, 28, amount(30)),
      op(Move::Receive, Year, 5, 10, 50000 + amount(100)),
      // Paid back the day it came: less received.
      op(Move::Repay, Year, 5, 10, -amount(20)),
    };
    ops[3].Account = ops[7].Account = sxConstants::CapitalizationAccountID;
    const Move moves[] = {Move::BringIn, Move::TakeOut, Move::Interest, Move::Repay};
    for (int i = 0; i < 8; ++i) {
      const Move move = moves[pick(ARandom) % 4];
      const double sum = amount(move == Move::Interest ? 20 : 200);
      TsxHoldingOperation o = op(move, Year, 1 + pick(ARandom) % 12, 1 + pick(ARandom) % 28,
                                 move == Move::TakeOut || move == Move::Repay ? -sum : sum,
                                 move == Move::Repay && pick(ARandom) < 50 ? std::floor(sum / 4) : 0);
      o.Plan = pick(ARandom) < 25;
      if (move == Move::Interest && pick(ARandom) < 60)
        o.Account = sxConstants::CapitalizationAccountID;
      ops.push_back(o);
    }
    // The gold, bought from the wallet in roubles in a year before the one shown.
    GoldGrams = 5 + pick(ARandom) % 20;
    TsxHoldingOperation gold = op(Move::BringIn, Year - 2, 1 + pick(ARandom) % 12, 1 + pick(ARandom) % 28,
                                  Round(GoldGrams * GoldPrice * (0.8 + pick(ARandom) / 250.0), 100));
    gold.Holding = Gold;
    ops.push_back(gold);
    // The fund's units, bought from the wallet in roubles a year before the one shown.
    FundUnits = 2 + pick(ARandom) % 8;
    TsxHoldingOperation fund = op(Move::BringIn, Year - 1, 1 + pick(ARandom) % 12, 1 + pick(ARandom) % 28,
                                  Round(FundUnits * FundPrice * (0.7 + pick(ARandom) / 200.0), 100));
    fund.Holding = Fund;
    ops.push_back(fund);
    for (const TsxHoldingOperation& o : ops)
      AddHolding(o);
    // Not in a file of roubles alone, which "Да" relabels whole.
    if (Dollars) {
      AddRepaymentInDollars(ARandom);
      AddDollarDeposit(ARandom);
    }
  }

  // The dollar deposit: dollars brought in from the rouble wallet at a rate of 60 to 89 roubles
  // in a year before the one shown and in the year shown, and interest in dollars kept in it.
  void AddDollarDeposit(std::mt19937& ARandom)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    const auto add = [&](Move AMove, int AYear, double ADollars, double ARate) {
      TsxMoneyOperationInfo info;
      info.OperationID = QUuid::createUuid();
      info.PortfolioCategoryID = DollarDeposit;
      const int month = 1 + pick(ARandom) % 12;
      const int day = 1 + pick(ARandom) % 28;
      info.OperationDate = Date(AYear, month, day);
      info.CurrencyID = Currency("USD");
      info.CurrencySum = info.TransferSum = ADollars;
      info.TransferRate = 1;
      info.CurrencyRate = ARate;
      info.Sum = ADollars * ARate;
      TsxHoldingOperation h;
      h.ID = info.OperationID;
      h.Move = AMove;
      h.Holding = DollarDeposit;
      h.Year = AYear;
      h.Month = month;
      h.Day = day;
      h.Sum = ADollars;
      if (AMove == Move::BringIn) {
        info.OperationType = MOT::mtpPortfolioIncPos;
        info.CategoryID = MovementInvestments;
        info.AccountID = Wallet;
        info.AccSum = ADollars * ARate;
        info.AccRate = ARate;
        // The wallet pays the roubles: the model books them apart from the dollars the
        // deposit takes.
        TsxHoldingOperation paid = h;
        paid.ID = QUuid::createUuid();
        paid.Move = Move::Expense;
        paid.Account = Wallet;
        paid.Holding = QUuid();
        paid.Sum = info.AccSum;
        Holdings.push_back(paid);
      } else {
        // Kept in the deposit: no income of the budget.
        info.OperationType = MOT::mtpIncomes;
        info.CategoryID = Gift;
        info.AccountID = h.Account = sxConstants::CapitalizationAccountID;
        info.AccSum = ADollars;
        info.AccRate = 1;
      }
      if (AYear == Year)
        Pages->Operations()->NewOperationRequest(info);
      else
        ASSERT_NE(Pages->HystOps()->AddOperation(info), nullptr);
      Holdings.push_back(h);
    };
    add(Move::BringIn, Year - 2, 1000 + pick(ARandom) * 10, 60 + pick(ARandom) % 30);
    add(Move::Interest, Year - 1, 10 + pick(ARandom) % 50 + pick(ARandom) / 100.0, 60 + pick(ARandom) % 30);
    add(Move::BringIn, Year, 100 + pick(ARandom) * 5, 60 + pick(ARandom) % 30);
  }

  // A repayment of the rouble loan in dollars from the rouble wallet, part of it interest: the
  // dollars at a rate of 70 to 89 roubles are what the wallet pays and the loan takes, and the
  // interest's share of the payment is the loan's interest in roubles. Under another main
  // currency than the rouble the dollar is a third currency of the repayment.
  void AddRepaymentInDollars(std::mt19937& ARandom)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    const double dollars = 100 + pick(ARandom) % 50;
    const double interest = 5 + pick(ARandom) % 10;
    const double rate = 70 + pick(ARandom) % 20;
    TsxHoldingOperation h;
    h.ID = QUuid::createUuid();
    h.Move = Move::Repay;
    h.Account = Wallet;
    h.Holding = Loan;
    h.Year = Year;
    h.Month = 1 + pick(ARandom) % 12;
    h.Day = 1 + pick(ARandom) % 28;
    h.Sum = -dollars * rate;
    h.Charge = interest * rate;
    TsxMoneyOperationInfo info;
    info.OperationID = h.ID;
    info.OperationType = MOT::mtpPortfolioDecPos;
    info.CategoryID = MovementCash;
    info.AccountID = Wallet;
    info.PortfolioCategoryID = Loan;
    info.OperationDate = Date(h.Year, h.Month, h.Day);
    info.CurrencyID = Currency("USD");
    info.CurrencySum = -dollars;
    info.Sum = info.AccSum = info.TransferSum = h.Sum;
    info.CurrencyRate = info.AccRate = info.TransferRate = rate;
    info.ChargeCurrencySum = interest;
    Pages->Operations()->NewOperationRequest(info);
    Holdings.push_back(h);
    // In the main table its interest part is an expense on loans in dollars on a rouble account.
    TsxCurrencyOperation o;
    o.Op.ID = h.ID;
    o.Op.Account = Wallet;
    o.Op.Holding = Loan;
    o.Op.Year = h.Year;
    o.Op.Month = h.Month;
    o.Op.Day = h.Day;
    o.Op.Type = TsxModelType::Expense;
    o.Op.Category = LoanInterest;
    o.Code = "USD";
    o.AccountCode = o.HoldingCode = "RUB";
    o.Own = interest;
    o.Rate = o.AccountRate = rate;
    o.Op.Sum = o.OnAccount = interest * rate;
    o.Unrounded = true;
    Ops.push_back(o);
  }
  void AddHolding(const TsxHoldingOperation& AOp)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = AOp.ID;
    info.AccountID = AOp.Account;
    info.PortfolioCategoryID = AOp.Holding;
    switch (AOp.Move) {
    case Move::Interest:
      info.OperationType = MOT::mtpIncomes;
      info.CategoryID = Gift;
      break;
    case Move::BringIn:
    case Move::TakeOut:
      info.OperationType = AOp.Move == Move::BringIn ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      info.CategoryID = MovementInvestments;
      break;
    default:
      info.OperationType = AOp.Move == Move::Receive ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
      info.CategoryID = MovementCash;
      break;
    }
    info.OperationDate = Date(AOp.Year, AOp.Month, AOp.Day);
    info.IsPlan = AOp.Plan;
    info.CurrencyID = Currency("RUB");
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = AOp.Sum;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    info.ChargeCurrencySum = AOp.Charge;
    if (AOp.Holding == Gold)
      info.UnitQuantity = GoldGrams;
    if (AOp.Holding == Fund)
      info.UnitQuantity = FundUnits;
    // What the gold and the fund cost in the main currency: converted with the main currency
    // as every amount kept in it.
    if (AOp.Holding == Gold || AOp.Holding == Fund) {
      TsxCurrencyOperation& cost = AOp.Holding == Gold ? GoldCost : FundCost;
      cost.Op.ID = AOp.ID;
      cost.Code = cost.AccountCode = "RUB";
      cost.Own = cost.OnAccount = cost.Op.Sum = AOp.Sum;
      if (AOp.Holding == Gold)
        GoldCostKept = false;
    }
    if (AOp.Year == Year)
      Pages->Operations()->NewOperationRequest(info);
    else
      ASSERT_NE(Pages->HystOps()->AddOperation(info), nullptr);
    Holdings.push_back(AOp);
    // In the main table, interest paid to the wallet counts as an income of "Подарки" (the
    // interest kept in the deposit is no income of the budget), and a repayment's interest part
    // as an expense on loans, at the repayment's rate.
    TsxCurrencyOperation o;
    o.Op.ID = AOp.ID;
    o.Op.Account = AOp.Account;
    o.Op.Holding = AOp.Holding;
    o.Op.Year = AOp.Year;
    o.Op.Month = AOp.Month;
    o.Op.Day = AOp.Day;
    o.Op.Plan = AOp.Plan;
    o.Code = o.AccountCode = "RUB";
    if (AOp.Move == Move::Interest && !InterestKept(AOp)) {
      o.Op.Type = TsxModelType::Income;
      o.Op.Category = Gift;
      o.Op.Sum = o.Own = o.OnAccount = AOp.Sum;
      Ops.push_back(o);
    } else if (AOp.Move == Move::Repay && AOp.Charge != 0) {
      o.Op.Type = TsxModelType::Expense;
      o.Op.Category = LoanInterest;
      o.Op.Sum = o.Own = o.OnAccount = AOp.Charge;
      o.Unrounded = true;
      Ops.push_back(o);
    }
  }

  // A random income or expense of a year on a random account, in the account's currency (a
  // dollar one at a rate of 60 to 90 roubles).
  void AddRandom(std::mt19937& ARandom, int AYear)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    TsxCurrencyOperation o;
    o.Op.ID = QUuid::createUuid();
    o.Op.Type = pick(ARandom) < 40 ? TsxModelType::Income : TsxModelType::Expense;
    const QUuid incomes[] = {Bonus, Gift};
    const QUuid expenses[] = {Bread, Taxi};
    o.Op.Category = o.Op.Type == TsxModelType::Income ? incomes[pick(ARandom) % 2] : expenses[pick(ARandom) % 2];
    o.Op.Account = Accounts[static_cast<std::size_t>(pick(ARandom)) % Accounts.size()];
    o.Op.Year = AYear;
    o.Op.Month = 1 + pick(ARandom) % 12;
    o.Op.Day = 1 + pick(ARandom) % 28;
    o.Op.Plan = pick(ARandom) < 15 && AYear == Year;
    o.Code = o.AccountCode = AccountCodes[o.Op.Account];
    o.Own = o.OnAccount = (1 + pick(ARandom) * 37 % 3000) + (pick(ARandom) % 100) / 100.0;
    o.Rate = o.AccountRate = o.Code == "RUB" ? 1 : 60 + pick(ARandom) % 31;
    o.Op.Sum = Round(o.Own * o.Rate, 100);
    // Half the expenses carry a tag (chosen by what was drawn already: the seeds keep their
    // files).
    if (o.Op.Type == TsxModelType::Expense && o.Op.Day % 2 == 1 && !Tags.empty())
      o.Op.Tags = {Tags[static_cast<std::size_t>(o.Op.Month) % Tags.size()]};
    ASSERT_NO_FATAL_FAILURE(AddOperation(o));
  }

  // Work not yet saved when the main currency changes: a tagged expense of the year shown on a
  // random account, in its currency at what that currency is worth now, entered in the year view
  // (the all-years view takes no new operation).
  void AddUnsaved(std::mt19937& ARandom)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    if (AllYears) {
      ASSERT_NO_FATAL_FAILURE(ShowAllYears(false));
    }
    TsxCurrencyOperation o;
    o.Op.ID = QUuid::createUuid();
    o.Op.Type = TsxModelType::Expense;
    o.Op.Category = pick(ARandom) < 50 ? Bread : Taxi;
    o.Op.Account = Accounts[static_cast<std::size_t>(pick(ARandom)) % Accounts.size()];
    o.Op.Year = Year;
    o.Op.Month = 1 + pick(ARandom) % 12;
    o.Op.Day = 1 + pick(ARandom) % 28;
    o.Op.Tags = {Tags[static_cast<std::size_t>(pick(ARandom)) % Tags.size()]};
    o.Code = o.AccountCode = AccountCodes[o.Op.Account];
    o.Own = o.OnAccount = 1 + pick(ARandom) * 13 + (pick(ARandom) % 100) / 100.0;
    const TsxCurrencyList* rates = Pages->Portfolio()->GridCurrencyList();
    ASSERT_NE(rates, nullptr);
    o.Rate = o.AccountRate = Round(RateOf(o.Code, *rates, sxConstants::QuotingOwnerOf(Main)), 1e4);
    o.Op.Sum = Round(o.Own * o.Rate, 100);
    ASSERT_NO_FATAL_FAILURE(AddOperation(o));
    ASSERT_TRUE(Pages->DataChanged());
  }

  // An income or expense on its account, in its own currency, as the operation dialog books it.
  void AddOperation(TsxCurrencyOperation o)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = o.Op.ID;
    info.CategoryID = o.Op.Category;
    info.AccountID = o.Op.Account;
    info.OperationType = o.Op.Type == TsxModelType::Income ? MOT::mtpIncomes : MOT::mtpExpenses;
    info.OperationDate = Date(o.Op.Year, o.Op.Month, o.Op.Day);
    info.IsPlan = o.Op.Plan;
    info.CurrencyID = Currency(o.Code);
    for (const QUuid& tag : o.Op.Tags)
      info.TagList += (info.TagList.isEmpty() ? "" : ";") + sxGUIDRoutines::GUIDToAnsiString(tag);
    info.CurrencySum = o.Own;
    info.CurrencyRate = o.Rate;
    // On an account in another currency: what the account took, at its rate per unit of the
    // operation's (o.AccountRate).
    const bool ownCurrency = o.Code == o.AccountCode;
    info.AccSum = ownCurrency ? o.Own : o.OnAccount;
    info.AccRate = ownCurrency ? 1 : o.AccountRate;
    if (ownCurrency)
      o.AccountRate = o.Rate;
    info.Sum = o.Op.Sum;
    // Some earlier years' rouble operations name no currency, as files of older versions and the
    // sample maker keep them: they are in the file's main currency.
    if (o.Op.Year != Year && o.Code == "RUB" && o.Op.Day % 3 == 0) {
      info.CurrencyID = QUuid();
      info.CurrencyRate = 0;
    }
    if (o.Op.Year == Year)
      Pages->Operations()->NewOperationRequest(info);
    else
      ASSERT_NE(Pages->HystOps()->AddOperation(info), nullptr);
    Ops.push_back(o);
  }

  // The totals the file keeps for the years not shown, as the program writes them when such a
  // year is shown: the model's sums of that year's operations.
  void KeepOtherYears()
  {
    const QString file = Pages->DataFilePathName();
    Close();
    sxSequencePages::SaveAndClose(Pages);
    TsxXMLDocument document = sxNewXMLDocument();
    ASSERT_TRUE(TsxFiles::LoadFrom(document, file));
    pugi::xml_node temporal =
      document->document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData");
    ASSERT_TRUE(temporal);
    for (const auto& [key, total] : YearTotals(Chart, InMain(Ops))) {
      if (key.second == Year)
        continue;
      const QByteArray id = sxGUIDRoutines::GUIDToAnsiString(key.first);
      // The program writes the ID in its own letters: the row is found by the GUID.
      pugi::xml_node category;
      for (pugi::xml_node c = temporal.child("Category"); c && !category; c = c.next_sibling("Category"))
        if (sxGUIDRoutines::TextToGUID(QByteArray(c.attribute("ID").value())) == key.first)
          category = c;
      if (!category) {
        category = temporal.append_child("Category");
        category.append_attribute("ID").set_value(id.constData());
      }
      pugi::xml_node totals = category.append_child("TotalsOfYear");
      totals.append_attribute("Year").set_value(key.second);
      totals.append_attribute("FactValue").set_value(FixedForm(total.first).c_str());
      totals.append_attribute("PlanValue").set_value(FixedForm(total.second).c_str());
    }
    TsxFiles::SaveTo(document, file);
    TsxFiles::Clear();
    Open();
    OpenTabs();
    // What every currency the picker offers is worth in roubles before any change: the file's
    // own quotes, or the list's; from here on the model carries them through each change.
    const TsxCurrencyList* rates = Pages->Portfolio()->GridCurrencyList();
    ASSERT_NE(rates, nullptr);
    for (const QByteArray& code : OfferedBesides("RUB"))
      if (!Worth.contains(code))
        Worth[code] = rates->GetRateEx("RUS", code);
    Worth["RUB"] = 1;
  }

  // Every figure of the view shown, again after a save and a fresh open, and in the other view,
  // which stays shown: the next change is made there.
  void CompareEverywhere(const std::string& AWhen)
  {
    const auto view = [this] { return std::string(AllYears ? " (all years)" : " (the year)"); };
    std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << AWhen << view() << ":\n" << differences;
    const TsxFigures inSession = Figures();
    // The other view and back again, with no reopen between: what the program reads again
    // then is what it kept since the change.
    for (int i = 0; i < 2; ++i) {
      ShowAllYears(!AllYears);
      differences = Differences();
      ASSERT_TRUE(differences.empty()) << AWhen << view() << ", switched to without a reopen:\n" << differences;
    }
    SaveAndReopen();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << AWhen << view() << ", after a save and a fresh open:\n" << differences;
    differences = FiguresDiffer(inSession, Figures());
    ASSERT_TRUE(differences.empty()) << AWhen << view() << ", right after the change and after a fresh open:\n"
                                     << differences;
    ShowAllYears(!AllYears);
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << AWhen << view() << ", shown in this view next:\n" << differences;
  }

  // Every figure of the main table and the portfolio by row and column, the way a fresh open of
  // the saved file must show them again: right after a change the program shows nothing of
  // what it priced or cached before.
  using TsxFigures = std::map<std::pair<std::string, int>, double>;
  TsxFigures Figures() const
  {
    TsxFigures result;
    for (TsxCustomGrid* grid :
         {static_cast<TsxCustomGrid*>(Pages->MoneyControl()), static_cast<TsxCustomGrid*>(Pages->Portfolio())}) {
      const std::string prefix = grid == Pages->Portfolio() ? "portfolio " : "main table ";
      for (int r = 0; r < grid->RowCount(); ++r) {
        TsxCustomRow* row = grid->GetRow(r);
        if (!row || row->IsHeader() || row->ID().isNull())
          continue;
        const std::string name = prefix + row->Title().toStdString() + " " + row->ID().toString().toStdString();
        for (int c = 0; c < grid->ColCount(); ++c)
          if (TsxCustomNode* node = grid->GetGridNode(c, r); node && !node->IsHeaderNode())
            result[{name, c}] = node->Value();
      }
    }
    return result;
  }
  static std::string FiguresDiffer(const TsxFigures& ABefore, const TsxFigures& AAfter)
  {
    std::ostringstream out;
    int shown = 0;
    for (const auto& [key, value] : ABefore) {
      const auto it = AAfter.find(key);
      const double after = it == AAfter.end() ? 0 : it->second;
      if (std::fabs(after - value) <= 1e-6 * (1 + std::fabs(value)) || ++shown > 40)
        continue;
      out << "  " << key.first << ", column " << key.second << ": " << value << " right after the change, " << after
          << " after a fresh open\n";
    }
    return out.str();
  }

  // Every figure of the view shown, and again after a save and a fresh open: the lighter check
  // of a long walk of changes, whose views the seeded sequences switch.
  void CompareNowAndAfterAReopen(const std::string& AWhen)
  {
    std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << AWhen << ":\n" << differences;
    const TsxFigures inSession = Figures();
    SaveAndReopen();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << AWhen << ", after a save and a fresh open:\n" << differences;
    differences = FiguresDiffer(inSession, Figures());
    ASSERT_TRUE(differences.empty()) << AWhen << ", right after the change and after a fresh open:\n" << differences;
  }

  // Every figure that differs from the model's, one a line: the main table of the view shown,
  // the portfolio, and in the year view the deposit's and the loan's tabs.
  std::string Differences()
  {
    std::ostringstream out;
    int shown = 0;
    const auto check = [&](const std::string& AWhat, double AShown, double AExpected) {
      if (std::fabs(AShown - AExpected) <= 1e-6 * (1 + std::fabs(AExpected)))
        return;
      // The first differences tell the fault; the rest would only repeat it.
      if (++shown <= 40)
        out << "  " << AWhat << ": expected " << AExpected << ", shown " << AShown << "\n";
      else if (shown == 41)
        out << "  ...\n";
    };
    const std::vector<TsxModelOperation> main = InMain(Ops, Main);
    const TsxModelFigures model = FoldWithKeptYears(Chart, main, Year, YearTotals(Chart, main));
    TsxMoneyControl* control = Pages->MoneyControl();
    const auto name = [&](const QUuid& AID) {
      TsxCustomRow* row = control->RowByID(AID);
      return row ? row->Title().toStdString() : AID.toString().toStdString();
    };
    if (AllYears)
      AllYearsDifferences(check, name, out);
    else
      YearDifferences(check, name, out, model);
    // The portfolio: what each account brought in and took out in the main currency, what it
    // holds in its own, its rate and its value in the main currency.
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    const TsxModelFigures own = Fold(Chart, OnAccounts(Ops), Year);
    const TsxCurrencyList* rates = portfolio->GridCurrencyList();
    const QByteArray owner = sxConstants::QuotingOwnerOf(Main);
    double current = 0;
    for (const QUuid& id : Accounts) {
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(id));
      const std::string title = Titles.at(id).toStdString();
      if (!row) {
        out << "  " << title << ": no row\n";
        continue;
      }
      const auto folio = [&](TsxVisualCol* (PCols::*AColumn)() const) {
        return row->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
      };
      const QByteArray code = AccountCodes.at(id);
      if (row->CurrencyID() != Currency(code))
        out << "  " << title << ": not in " << code.constData() << "\n";
      if (row->Title() != Titles.at(id))
        out << "  " << title << ": titled " << row->Title().toStdString() << "\n";
      // What came in and went out in the year shown; the all-years view counts every year.
      if (!AllYears) {
        check(title + " in", folio(&PCols::BringIn), model.Accounts.at(id).In);
        check(title + " out", folio(&PCols::BringOut), model.Accounts.at(id).Out);
        check(title + " in, plan", folio(&PCols::BringInPlan), model.Accounts.at(id).InPlan);
      }
      check(title + " own balance", folio(&PCols::CurrentAmount), own.Accounts.at(id).Balance);
      const double rate = RateOf(code, *rates, owner);
      if (!(rate > 0))
        out << "  " << title << ": no rate of " << code.constData() << " for " << owner.constData() << "\n";
      check(title + " rate", folio(&PCols::Rate), rate);
      check(title + " value", folio(&PCols::CurrentSum), own.Accounts.at(id).Balance * rate);
      current += own.Accounts.at(id).Balance * rate;
    }
    // The wallet, the deposits and the loan hold in their own currencies what their operations
    // moved: the wallet its balance, a deposit what was brought in less taken out with the
    // interest kept, the loan the debt.
    const std::vector<double> wallet = FoldAccountDays(Holdings, Wallet, Year);
    const TsxLoanTabFigures debt = FoldLoan(Holdings, Loan, Year);
    std::vector<std::pair<QUuid, double>> holdings = {
      {Wallet, wallet.back()}, {Deposit, DepositBalance(Deposit)}, {Loan, debt.Debt.back()}};
    if (!DollarDeposit.isNull())
      holdings.emplace_back(DollarDeposit, DepositBalance(DollarDeposit));
    for (const auto& [id, balance] : holdings) {
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(id));
      const std::string title = Titles.at(id).toStdString();
      if (!row) {
        out << "  " << title << ": no row\n";
        continue;
      }
      const QByteArray code = AccountCodes.at(id);
      if (row->CurrencyID() != Currency(code))
        out << "  " << title << ": not in " << code.constData() << "\n";
      if (row->Title() != Titles.at(id))
        out << "  " << title << ": titled " << row->Title().toStdString() << "\n";
      const auto folio = [&](TsxVisualCol* (PCols::*AColumn)() const) {
        return row->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
      };
      check(title + " own balance", folio(&PCols::CurrentAmount), balance);
      const double rate = RateOf(code, *rates, owner);
      check(title + " rate", folio(&PCols::Rate), rate);
      check(title + " value", folio(&PCols::CurrentSum), balance * rate);
      // The deposit's yield in its own roubles is what it was before any change: in the main
      // currency each amount brought in counts at the rate it was converted at, rounded once.
      if (id == Deposit && rate > 0) {
        const double yield = folio(&PCols::CurrentYield) / rate;
        if (const auto it = DepositYield.find(AllYears); it == DepositYield.end())
          DepositYield[AllYears] = yield;
        else if (std::fabs(yield - it->second) > 0.006 * Holdings.size() / std::min(1.0, rate))
          out << "  " << title << " yield in its own currency: expected " << it->second << ", shown " << yield
              << "\n";
      }
      if (id == Wallet)
        current += balance * rate;
    }
    // A holding of one purchase worth its cost within half a kopeck has gained nothing: its cost
    // is kept to the kopeck, its value is not.
    const auto gained = [](double AValue, double ACost) {
      const double gain = AValue - ACost;
      return std::fabs(gain) <= 0.005 + 1E-10 ? 0.0 : gain;
    };
    // The gold bought in roubles: its grams, and at the price a gram the model worked out (the
    // new owner's quote, or without one the old price at the rate typed) its value.
    if (auto* gold = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(Gold))) {
      const auto folio = [&](TsxVisualCol* (PCols::*AColumn)() const) {
        return gold->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
      };
      check("gold's grams", folio(&PCols::CurrentAmount), GoldGrams);
      check("gold's price", folio(&PCols::Rate), GoldPrice);
      check("gold's value", folio(&PCols::CurrentSum), GoldGrams * GoldPrice);
      // The gold follows the main currency, its cost with it: its yield is its value less what
      // it cost in the main currency.
      if (gold->CurrencyID() != Currency(Main))
        out << "  gold: not in " << Main.constData() << "\n";
      check("gold's yield", folio(&PCols::CurrentYield), gained(GoldGrams * GoldPrice, GoldCost.Op.Sum));
    } else
      out << "  gold: no row\n";
    // The fund in its own currency (the roubles, or the main currency "Да" relabelled them
    // to): its units, its quote, its value at that currency's worth in the main one, and its
    // yield, its value less what it cost in the main currency.
    if (auto* fund = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(Fund))) {
      const auto folio = [&](TsxVisualCol* (PCols::*AColumn)() const) {
        return fund->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
      };
      if (fund->CurrencyID() != Currency(FundCode))
        out << "  fund: not in " << FundCode.constData() << "\n";
      const double rate = RateOf(FundCode, *rates, owner);
      check("fund's units", folio(&PCols::CurrentAmount), FundUnits);
      check("fund's price", folio(&PCols::Rate), FundPrice);
      check("fund's value", folio(&PCols::CurrentSum), FundUnits * FundPrice * rate);
      check("fund's yield", folio(&PCols::CurrentYield), gained(FundUnits * FundPrice * rate, FundCost.Op.Sum));
    } else
      out << "  fund: no row\n";
    // The rates of the currencies the walks go through, whether or not a row is kept in them:
    // what the next operation in one of them is counted at (where the model knows one).
    const QByteArray walked[] = {"RUB", "USD", "EUR", "CAD"};
    if (std::find(std::begin(walked), std::end(walked), Main) != std::end(walked))
      for (const QByteArray& code : walked)
        if (const auto it = Worth.find(code); code != Main && it != Worth.end() && it->second > 0)
          check(std::string("the rate of ") + code.constData(), rates->GetRateEx(owner, code), it->second);
    check("Текущие счета",
          portfolio->AccountCurrents()->GetNode(portfolio->PortfolioColumns()->CurrentSum()->GetIndex())->Value(),
          current);
    if (!AllYears)
      TabDifferences(check, out);
    else
      DepositYearsDifferences(check, out);
    GoneRows(out);
    return out.str();
  }

  // Every row an operation points to (its category, its account, its holding) is there.
  void GoneRows(std::ostringstream& AOut) const
  {
    int gone = 0;
    for (TsxCustomMoneyOperationsGrid* grid : {static_cast<TsxCustomMoneyOperationsGrid*>(Pages->Operations()),
                                               static_cast<TsxCustomMoneyOperationsGrid*>(Pages->HystOps())})
      for (int i = 0; i < grid->RowListCount(); ++i) {
        TsxMoneyOperationInfo info;
        grid->GetOperations(i, info);
        const auto missing = [&](const char* AWhat, const QUuid& AID, TsxCustomGrid* AGrid) {
          if (AID.isNull() || AID == sxConstants::CapitalizationAccountID || AGrid->RowByID(AID))
            return;
          if (++gone <= 10)
            AOut << "  the " << AWhat << " " << AID.toString().toStdString() << " of an operation of "
                 << info.Sum << " is gone\n";
        };
        missing("category", info.CategoryID, Pages->MoneyControl());
        missing("account", info.AccountID, Pages->Portfolio());
        missing("holding", info.PortfolioCategoryID, Pages->Portfolio());
      }
  }

  // A deposit's balance at the end of the year shown, in its own currency.
  double DepositBalance(const QUuid& ADeposit) const
  {
    return FoldDepositYears(Holdings, ADeposit, Year, Year).front();
  }

  // The rate of a currency in the main one: after a change what the model worked out at it
  // (see ChangeOnTheSettingsPage); before any change the file's own quote or the list's rate.
  double RateOf(const QByteArray& ACode, const TsxCurrencyList& ARates, const QByteArray& AOwner) const
  {
    if (ACode == Main)
      return 1;
    if (const auto it = Worth.find(ACode); it != Worth.end())
      return it->second;
    return ARates.GetRateEx(AOwner, ACode);
  }

  // What a row of the main table shows in a column.
  static double MainFigure(TsxCustomRow* ARow, int ACol) { return ARow->GetNode(ACol)->Value(); }

  // The main table in the year view: each month, plan and fact, the year and "По всем годам"
  // of every category, group and the saldo; the investments' incomes show nothing.
  template <typename TCheck, typename TName>
  void YearDifferences(TCheck& ACheck, TName& AName, std::ostringstream& AOut, const TsxModelFigures& AModel) const
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxMoneyControlGridColumns* columns = control->Columns();
    const auto row = [&](const std::string& AName, TsxCustomRow* ARow, const TsxModelRow& AExpected) {
      if (!ARow) {
        AOut << "  " << AName << ": no row\n";
        return;
      }
      for (int m = 1; m <= 12; ++m) {
        const auto i = static_cast<std::size_t>(m - 1);
        ACheck(AName + " month " + std::to_string(m), MainFigure(ARow, columns->PeriodCol(false, Date(Year, m, 1))),
               AExpected.Fact[i]);
        ACheck(AName + " plan of month " + std::to_string(m),
               MainFigure(ARow, columns->PeriodCol(true, Date(Year, m, 1))), AExpected.Plan[i]);
      }
      ACheck(AName + " year", MainFigure(ARow, columns->YearTotals()->GetIndex()), AExpected.YearFact);
      ACheck(AName + " year plan", MainFigure(ARow, columns->YearTotalsPlan()->GetIndex()), AExpected.YearPlan);
      ACheck(AName + " all years", MainFigure(ARow, columns->AllYearsTotals()->GetIndex()), AExpected.AllYearsFact);
    };
    for (const auto& [id, expected] : AModel.Categories)
      row(AName(id), control->RowByID(id), expected);
    row("Сальдо", control->Saldo(), AModel.Saldo);
    // A deposit's money taken out at what was brought in shows no result, and its interest kept
    // in it is no income: the investments' incomes under "Доходы" show nothing.
    row("Инвестиционный доход", control->Incomes()->Investment(), TsxModelRow());
  }

  // The main table in the all-years view: each year shown, plan and fact, "Итого" and "По всем
  // годам" of every category, group and the saldo.
  template <typename TCheck, typename TName>
  void AllYearsDifferences(TCheck& ACheck, TName& AName, std::ostringstream& AOut) const
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    const TsxPeriodController* periods = Pages->GetPeriodController();
    if (!periods->AllYearsMode()) {
      AOut << "  not in the all-years view\n";
      return;
    }
    const TsxModelYearsFigures model =
      FoldAllYears(Chart, InMain(Ops), periods->MinPeriodValue(), periods->MaxPeriodValue());
    TsxMoneyControlGridColumns* columns = control->Columns();
    const auto row = [&](const std::string& AName, TsxCustomRow* ARow, const TsxModelYearsRow& AExpected) {
      if (!ARow) {
        AOut << "  " << AName << ": no row\n";
        return;
      }
      for (const auto& [year, expected] : AExpected.Years) {
        const std::string what = AName + " " + std::to_string(year);
        ACheck(what, MainFigure(ARow, columns->PeriodCol(false, Date(year, 1, 1))), expected.first);
        ACheck(what + " plan", MainFigure(ARow, columns->PeriodCol(true, Date(year, 1, 1))), expected.second);
      }
      ACheck(AName + " Итого", MainFigure(ARow, columns->YearTotals()->GetIndex()), AExpected.RangeFact);
      ACheck(AName + " По всем годам", MainFigure(ARow, columns->AllYearsTotals()->GetIndex()), AExpected.AllYearsFact);
    };
    for (const auto& [id, expected] : model.Categories)
      row(AName(id), control->RowByID(id), expected);
    row("Сальдо", control->Saldo(), model.Saldo);
    TsxModelYearsRow nothing;
    for (const auto& [year, expected] : model.Saldo.Years)
      nothing.Years[year];
    row("Инвестиционный доход", control->Incomes()->Investment(), nothing);
  }

  // The deposit's tab in the all-years view: its balance at the end of each year shown.
  template <typename TCheck>
  void DepositYearsDifferences(TCheck& ACheck, std::ostringstream& AOut)
  {
    Show(Deposit);
    auto* tab = TabOf<TsxDepositTab>(Deposit);
    if (!tab || !tab->DepositGrid() || !tab->DepositGrid()->DepositRow()) {
      AOut << "  no deposit tab\n";
      return;
    }
    const TsxPeriodController* periods = Pages->GetPeriodController();
    const int first = periods->MinPeriodValue();
    const std::vector<double> model = FoldDepositYears(Holdings, Deposit, first, periods->MaxPeriodValue());
    TsxDepositGrid* grid = tab->DepositGrid();
    for (std::size_t i = 0; i < model.size(); ++i) {
      const int year = first + static_cast<int>(i);
      ACheck("deposit's Остаток at the end of " + std::to_string(year),
             grid->DepositRow()->GetNode(grid->Columns()->PeriodFactCol(static_cast<int>(i) + 1))->Value(), model[i]);
    }
    Pages->SetActivePage(0);
    Deliver();
  }

  // The deposit's tab (its balance at each month's end, money brought in, interest, the chart)
  // and the loan's (received, charged, repaid, the debt by month), in the holdings' own roubles:
  // a tab of a holding in another currency than the main one shows the holding's currency.
  template <typename TCheck>
  void TabDifferences(TCheck& ACheck, std::ostringstream& AOut)
  {
    Show(Deposit);
    sxTabComparisons::DepositTab(ACheck, AOut, TabOf<TsxDepositTab>(Deposit), FoldDeposit(Holdings, Deposit, Year),
                                 "deposit's ", false);
    Show(Loan);
    sxTabComparisons::LoanTab(ACheck, AOut, TabOf<TsxCreditTab>(Loan), FoldLoan(Holdings, Loan, Year), "loan's ");
    // The deposits' group holds the rouble deposit and in a file with dollars the dollar one:
    // its header counts them in the main currency and says so, its interest too.
    Show(DepositsGroup());
    if (auto* group = TabOf<TsxDepositListTab>(DepositsGroup()); group && group->BalanceLabel()) {
      const double rate = RateOf(AccountCodes.at(Deposit), *Pages->Portfolio()->GridCurrencyList(),
                                 sxConstants::QuotingOwnerOf(Main));
      double expected = DepositBalance(Deposit) * rate;
      if (!DollarDeposit.isNull())
        expected += DepositBalance(DollarDeposit) * RateOf(AccountCodes.at(DollarDeposit),
                                                           *Pages->Portfolio()->GridCurrencyList(),
                                                           sxConstants::QuotingOwnerOf(Main));
      ACheck("the deposits' group header", group->BalanceLabel()->FactValue(), expected);
      for (TsxMoneyLink* label : {group->BalanceLabel(), group->IncomeTotalLabel()})
        if (label && label->CurrencyCode() != Main)
          AOut << "  the deposits' group header " << label->LabelPrefix().toStdString() << "in "
               << label->CurrencyCode().constData() << ", not " << Main.constData() << "\n";
    } else
      AOut << "  no deposits' group tab\n";
    Pages->SetActivePage(0);
    Deliver();
  }

  // Every figure of the main table as shown, for the way back (the portfolio may have gained a
  // cash account of each main currency it had; its accounts are the model's).
  std::vector<double> Shown() const
  {
    std::vector<double> result;
    for (TsxCustomGrid* grid : {static_cast<TsxCustomGrid*>(Pages->MoneyControl())})
      for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c)
          if (TsxCustomNode* node = grid->GetGridNode(c, r); node && !node->IsHeaderNode())
            result.push_back(node->Value());
    return result;
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxAppManagerAggregated> Manager;
  std::unique_ptr<TsxMoneyPagesAdapter> Adapter;
  std::unique_ptr<TsxOperationsService> Operations;
  std::unique_ptr<TsxAccountingService> Accounting;
  std::unique_ptr<TsxMainCurrencyService> Service;
  TsxAppSettingsTab* Tab = nullptr; // owned by FParent
  int Year = 0;
  bool AllYears = false; // the view shown: all years, or the year
  bool Dollars = false;  // the file holds dollars beside its roubles
  QByteArray Main = "RUB";
  // The rates the model knows of currencies in the main one (see RateOf)
  std::map<QByteArray, double> Worth;
  // The deposit's yield in its own currency before any change, by view (all years or not)
  std::map<bool, double> DepositYield;
  TsxModelChart Chart;
  QUuid Food, Bread, Transport, Taxi, Job, Bonus, Other, Gift;
  std::vector<QUuid> Accounts;
  std::map<QUuid, QByteArray> AccountCodes;

  std::map<QUuid, QString> Titles;
  std::vector<QUuid> Tags; // put on expenses
  std::vector<TsxCurrencyOperation> Ops;
  QUuid Wallet, Deposit, Loan, MovementCash, MovementInvestments, LoanInterest;
  QUuid DollarDeposit; // in a file with dollars
  // The gold bought from the wallet: its grams and its price a gram in the main currency
  QUuid Gold;
  double GoldGrams = 0;
  double GoldPrice = 0;
  // The fund: its units, the file's quote of a unit in its own currency, that currency
  QUuid Fund;
  QByteArray FundCode = "RUB";
  double FundUnits = 0;
  double FundPrice = 0;
  // What the gold and the fund cost, in the main currency (Op.Sum) and their own roubles
  TsxCurrencyOperation GoldCost, FundCost;
  // The gold's cost was kept by a "Да": from then on it is converted from its own number.
  bool GoldCostKept = false;
  std::vector<TsxHoldingOperation> Holdings; // in roubles, the deposit's and the loan's own

private:
  std::unique_ptr<QWidget> FParent;
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
  QByteArray FChosen;
  bool FRelabel = false;
  double FRate = 0;
};

TEST_P(CurrencySequence, EveryFigureFollowsEachChangeOnTheSettingsPageThereAndBack)
{
  const unsigned seed = GetParam();
  const bool dollars = seed % 2 == 0;
  std::mt19937 random(seed);
  ASSERT_NO_FATAL_FAILURE(MakeFile(random, dollars, 24));
  const std::string before = "seed " + std::to_string(seed) + ", before any change";
  ASSERT_NO_FATAL_FAILURE(CompareEverywhere(before));
  ASSERT_TRUE(AllYears);
  ASSERT_GT(Pages->GetPeriodController()->MinPeriodValue(), Year - 4) << "the earliest year is not carried in";
  // What the way back must give, once a save in the all-years view has the file keep the
  // totals of the years it shows as the program writes them, the movement rows' too.
  SaveAndReopen();
  const std::vector<double> startAllYears = Shown();
  ShowAllYears(false);
  const std::vector<double> startYear = Shown();
  ShowAllYears(true);

  // First "Нет" there and "Да" back: the roubles, converted to dollars, are roubles of the main
  // currency again and count their own amounts. Then the seed answers "Да" or "Нет" at will, to
  // a currency and back, in any order.
  std::vector<TsxChange> changes = {{"USD", false, 0.0125}, {"RUB", true, 0}};
  const QByteArray away[] = {"USD", "EUR", "USD"};
  // "Да" there and "Нет" back leaves the rows in the currency "Да" gave them: a later change to
  // it counts their own amounts, and the way back is no longer the roubles of the start.
  bool roundTrip = true;
  for (int i = 0; i < 2; ++i) {
    const bool there = random() % 2 == 0;
    const bool back = random() % 2 == 0;
    const double rate = (1 + random() % 40) / 1000.0;
    changes.push_back({away[random() % (dollars ? 1 : 3)], there, there ? 0 : rate});
    // "Нет" back after "Да" there at 1 in a file of roubles alone: the dollars were its roubles.
    changes.push_back({"RUB", back, back ? 0 : there && !dollars ? 1 : Round(1 / rate, 1e4)});
    roundTrip = roundTrip && (back || !there);
  }
  // "Да" relabels the roubles as dollars: the accounts take the new currency's name with their
  // operations, beside dollars of their own in a file that has them; "Да" back gives the roubles
  // their own amounts whatever the walk made of them.
  changes.insert(changes.end(), {{"USD", true, 0}, {"RUB", true, 0}, {"USD", false, 0.0125}, {"RUB", false, 80}});
  // "Нет" at the rate 1 there and back: the dollars count their own amounts, the gold follows.
  changes.insert(changes.end(), {{"USD", false, 1}, {"RUB", false, 1}});
  if (!dollars) {
    changes.push_back({"EUR", false, 0.011});
    changes.push_back({"RUB", false, 90});
  }
  // Then one further currency of those the picker offers, the seeds taking each in turn, there
  // and back: with "Да" and at a rate the seed chooses.
  const std::vector<QByteArray> offered = OfferedBesides("RUB");
  ASSERT_FALSE(offered.empty());
  const QByteArray further = offered[(seed - 1) % offered.size()];
  const double rate = (1 + seed * 7 % 40) / 100.0;
  changes.push_back({further, true, 0});
  changes.push_back({"RUB", true, 0});
  changes.push_back({further, false, rate});
  changes.push_back({"RUB", false, Round(1 / rate, 1e4)});
  // Then three changes through two other currencies and back (the dollar, the euro, the
  // Canadian dollar), each answered as the seed says, the first with work not yet saved. A
  // generator of its own: the walk above stays the seed's.
  std::mt19937 more(seed * 7919u);
  const QByteArray through[] = {"USD", "EUR", "CAD"};
  const std::size_t first = more() % 3;
  const std::size_t second = (first + 1 + more() % 2) % 3;
  // Typed rates near what each is worth: 1 RUB = 0,0108 USD = 0,0099 EUR = 0,0147 CAD.
  const double worth[] = {0.0108, 0.0099, 0.0147};
  const std::size_t unsaved = changes.size();
  const auto answer = [&more](const QByteArray& ACode, double ARate) {
    const bool yes = more() % 2 == 0;
    return TsxChange{ACode, yes, yes ? 0 : Round(ARate * (0.9 + (more() % 21) / 100.0), 1e4)};
  };
  changes.push_back(answer(through[first], worth[first]));
  changes.push_back(answer(through[second], worth[second] / worth[first]));
  changes.push_back(answer("RUB", 1 / worth[second]));
  const auto walk = [&](std::size_t AFrom, std::size_t ATo) {
    for (std::size_t i = AFrom; i < ATo; ++i) {
      const TsxChange& change = changes[i];
      const std::string name = Describe(change);
      if (i == unsaved) {
        ASSERT_NO_FATAL_FAILURE(AddUnsaved(more));
      }
      ASSERT_NO_FATAL_FAILURE(ChangeOnTheSettingsPage(change.Code, change.Replace, change.Rate));
      ASSERT_NO_FATAL_FAILURE(CompareEverywhere("seed " + std::to_string(seed) + ", step " + std::to_string(i + 1) +
                                                ", " + name + (i == unsaved ? ", with unsaved work" : "")));
    }
  };
  ASSERT_NO_FATAL_FAILURE(walk(0, unsaved));
  if (!dollars && roundTrip) {
    // Roubles alone: the way back gives every figure to the kopeck, in both views.
    for (int view = 0; view < 2; ++view) {
      const std::vector<double>& start = AllYears ? startAllYears : startYear;
      const std::vector<double> back = Shown();
      ASSERT_EQ(back.size(), start.size());
      for (std::size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], start[i], 0.005)
          << "seed " << seed << (AllYears ? ", all years" : ", the year") << ", figure " << i;
      ShowAllYears(!AllYears);
    }
  }
  ASSERT_NO_FATAL_FAILURE(walk(unsaved, changes.size()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CurrencySequence, testing::Range(1u, 1u + static_cast<unsigned>(Seeds())));

// Every currency the settings page's picker offers made the main one and back with "Да", in a
// small file of roubles alone and in one with dollars beside its roubles, and in the latter also
// with "Нет" (where a new owner may quote no rate of the dollar or the gold); the first half of
// the walk in
// the all-years view, the rest in the year view, every figure compared after each change and
// after a save and a fresh open.
using CurrencySequenceToEveryOffered = CurrencySequence;

TEST_P(CurrencySequenceToEveryOffered, EveryFigureFollowsAChangeToEachOfferedCurrencyAndBack)
{
  const unsigned seed = GetParam();
  const bool dollars = seed % 2 == 0;
  std::mt19937 random(seed);
  ASSERT_NO_FATAL_FAILURE(MakeFile(random, dollars, 8));
  ASSERT_NO_FATAL_FAILURE(CompareEverywhere("seed " + std::to_string(seed) + ", before any change"));
  const std::vector<QByteArray> offered = OfferedBesides("RUB");
  // Every currency of the program's own table is offered.
  ASSERT_EQ(offered.size() + 1, static_cast<std::size_t>(sxConstants::GlobalCurrencyList().Count()));
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const double rate = (1 + static_cast<double>(i) * 3) / 100.0;
    std::vector<TsxChange> walk = {{offered[i], true, 0}, {"RUB", true, 0}};
    if (dollars) {
      walk.push_back({offered[i], false, rate});
      walk.push_back({"RUB", false, Round(1 / rate, 1e4)});
    }
    for (const TsxChange& change : walk) {
      const std::string name = Describe(change);
      ChangeOnTheSettingsPage(change.Code, change.Replace, change.Rate);
      ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen("seed " + std::to_string(seed) + ", " + name));
    }
    // Half-way, the year view: the second half of the walk is made there.
    if (i == offered.size() / 2) {
      ASSERT_NO_FATAL_FAILURE(ShowAllYears(false));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CurrencySequenceToEveryOffered, testing::Values(1u, 2u));

// Walks of two and three changes where one answer meets what another left: "Да" then "Нет"
// back (the cash account made for the main currency must not replace the relabelled one), a
// holding kept in another currency than the main one read by the next change, "Да" there and
// back (the dollar keeps its worth), and the gold and the fund under "Да" (their quotes keep their
// numbers, no gain or loss appears). After each change every figure equals the model's and a
// fresh open's; then work entered and saved twice more, every row an operation points to is
// there and an appointment names one row of the saved file.
struct TsxAnswersStep
{
  const char* Code;
  bool Yes;
  double Rate;
};

struct TsxAnswersCase
{
  const char* Name;
  bool Dollars;
  std::vector<TsxAnswersStep> Walk;
};

const TsxAnswersCase cAnswers[] = {
  {"roubles, Да to USD, Нет back at 80", false, {{"USD", true, 0}, {"RUB", false, 80}}},
  {"roubles, Да to USD, Нет to EUR at 0,9, Нет back at 100",
   false,
   {{"USD", true, 0}, {"EUR", false, 0.9}, {"RUB", false, 100}}},
  {"roubles, Да to USD, Да to EUR", false, {{"USD", true, 0}, {"EUR", true, 0}}},
  {"roubles, Да to USD, Нет back at 80, Нет to USD at 0,0125",
   false,
   {{"USD", true, 0}, {"RUB", false, 80}, {"USD", false, 0.0125}}},
  {"roubles, Да to USD", false, {{"USD", true, 0}}},
  {"dollars, Да to USD, Нет back at 80", true, {{"USD", true, 0}, {"RUB", false, 80}}},
  {"dollars, Нет to USD at 0,0125, Нет to EUR at 0,9, Да to RUB",
   true,
   {{"USD", false, 0.0125}, {"EUR", false, 0.9}, {"RUB", true, 0}}},
  {"roubles, Да to USD, Да back", false, {{"USD", true, 0}, {"RUB", true, 0}}},
  {"dollars, Да to USD, Да back", true, {{"USD", true, 0}, {"RUB", true, 0}}},
  {"dollars, Да to CAD, Нет to USD at 0,73, Да back", true, {{"CAD", true, 0}, {"USD", false, 0.73}, {"RUB", true, 0}}},
};

class CurrencyAnswers : public CurrencySequence
{
protected:
  // Each appointment of the saved file's portfolio names one row.
  std::string SharedAppointments() const
  {
    TsxXMLDocument document = sxNewXMLDocument();
    if (!TsxFiles::LoadFrom(document, Pages->DataFilePathName()))
      return "  the saved file does not read\n";
    std::ostringstream out;
    for (pugi::xml_node section : document->document_element().children()) {
      // The data of the grids; the settings of their columns and headers are no rows.
      if (std::string(section.name()).find("Config") != std::string::npos)
        continue;
      std::map<std::string, int> rows;
      for (pugi::xpath_node found : section.select_nodes(".//Category[@Appointment]"))
        if (const std::string code = found.node().attribute("Appointment").value(); !code.empty())
          ++rows[code];
      for (const auto& [code, count] : rows)
        if (count > 1)
          out << "  " << section.name() << ": " << count << " rows of " << code << "\n";
    }
    return out.str();
  }
};

TEST_P(CurrencyAnswers, EveryFigureAndRowFollowsAnswersThatMeet)
{
  const TsxAnswersCase& c = cAnswers[GetParam()];
  std::mt19937 random(7 + GetParam());
  ASSERT_NO_FATAL_FAILURE(MakeFile(random, c.Dollars, 8));
  ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(std::string(c.Name) + ", before any change"));
  for (const TsxAnswersStep& step : c.Walk) {
    const TsxChange change{step.Code, step.Yes, step.Rate};
    const std::string when = std::string(c.Name) + ": " + Describe(change);
    ASSERT_NO_FATAL_FAILURE(ChangeOnTheSettingsPage(change.Code, change.Replace, change.Rate));
    ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(when));
    EXPECT_EQ(SharedAppointments(), "") << when;
  }
  // Work entered afterwards counts at what its currency is worth now; a save and an open, then
  // another: what the first open read is what the next save keeps.
  ASSERT_NO_FATAL_FAILURE(AddUnsaved(random));
  for (const char* when : {", work entered after", ", saved and opened again"}) {
    ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(c.Name + std::string(when)));
    EXPECT_EQ(SharedAppointments(), "") << c.Name << when;
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, CurrencyAnswers, testing::Range(0u, static_cast<unsigned>(std::size(cAnswers))));

// Round trips of the main currency, RUB to USD and back, with each pairing of the answers ("Нет"
// at 0,0125 there and at 80 back), on a small file with past years: 300 ₽ of the year shown on the
// rouble cash, 300 ₽ a year before on the card, 50 $ a year before from the rouble cash (4 500 ₽
// at 90) and 1 000 ₽ four years before, the file keeping the totals of the years not shown; with
// and without an operation not yet saved when the change is made. After each change, and again
// after a save and a fresh open, each operation's rate, its amount in the main currency and on its
// account are as a user expects (an amount in the main currency counts at the rate 1), and every
// total the file keeps is the sum of its operations.
struct TsxRoundTrip
{
  bool ThereYes, BackYes, Unsaved;
  // The 300 ₽ of the year shown: its rate and amount in the main currency there and back
  double ThereRate, ThereSum, BackRate, BackSum;
  // The 50 $ back: its rate, amount in the main currency, amount on the cash and the cash's rate
  // (an account keeps what it moved, under either answer)
  double DollarRate, DollarSum, DollarOnCash, DollarCashRate;
};

const TsxRoundTrip cRoundTrips[] = {
  // "Да" back: the roubles count their own amounts again; the dollars, taken by the rouble cash,
  // what the cash took, keeping their 50 $ at 90.
  {false, true, false, 0.0125, 3.75, 1, 300, 90, 4500, 4500, 90},
  {false, true, true, 0.0125, 3.75, 1, 300, 90, 4500, 4500, 90},
  // "Да" there makes the roubles dollars; "Нет" back converts them at 80.
  {true, false, false, 1, 300, 80, 24000, 80, 4000, 4500, 90},
  {true, false, true, 1, 300, 80, 24000, 80, 4000, 4500, 90},
  // "Нет" both ways: the dollars count what the rouble cash took.
  {false, false, false, 0.0125, 3.75, 1, 300, 90, 4500, 4500, 90},
  {false, false, true, 0.0125, 3.75, 1, 300, 90, 4500, 4500, 90},
  {true, true, false, 1, 300, 1, 300, 1, 50, 4500, 90},
  {true, true, true, 1, 300, 1, 300, 1, 50, 4500, 90},
};

class CurrencyRoundTrip : public CurrencySequence
{
protected:
  // The operation as the grids hold it.
  bool Stored(const QUuid& AID, TsxMoneyOperationInfo& AInfo) const
  {
    for (TsxCustomMoneyOperationsGrid* grid : {static_cast<TsxCustomMoneyOperationsGrid*>(Pages->Operations()),
                                               static_cast<TsxCustomMoneyOperationsGrid*>(Pages->HystOps())})
      for (int i = 0; i < grid->RowListCount(); ++i) {
        TsxMoneyOperationInfo info;
        grid->GetOperations(i, info);
        if (info.OperationID == AID) {
          AInfo = info;
          return true;
        }
      }
    return false;
  }
  std::string Label(const QUuid& AID) const
  {
    const std::pair<QUuid, const char*> rows[] = {{Bonus, "Премия"}, {Bread, "Хлеб"}, {Gift, "Подарки"}};
    for (const auto& [id, label] : rows)
      if (id == AID)
        return label;
    return "?";
  }
  // Every operation as the model has it, the two watched ones as the case states, and every total
  // the file keeps the sum of its operations.
  void Check(const std::string& AWhen, const QUuid& ARoubles, double ARate, double ASum, const QUuid& ADollars,
             const double* ADollarFields)
  {
    for (const TsxCurrencyOperation& o : Ops) {
      TsxMoneyOperationInfo info;
      ASSERT_TRUE(Stored(o.Op.ID, info)) << AWhen;
      // No row an operation points to is ever gone.
      EXPECT_NE(Pages->Portfolio()->RowByID(info.AccountID), nullptr)
        << AWhen << ", the account of " << o.Own << " " << o.Code.constData();
      EXPECT_NE(Pages->MoneyControl()->RowByID(info.CategoryID), nullptr)
        << AWhen << ", the category of " << o.Own << " " << o.Code.constData();
      EXPECT_EQ(info.CurrencyID, Currency(o.Code)) << AWhen << ", " << o.Own << " " << o.Code.constData();
      EXPECT_NEAR(info.Sum, o.Op.Sum, 1e-9) << AWhen << ", " << o.Own << " " << o.Code.constData();
      EXPECT_NEAR(info.CurrencyRate, o.Rate, 1e-12) << AWhen << ", " << o.Own << " " << o.Code.constData();
      EXPECT_NEAR(info.AccSum, o.OnAccount, 1e-9) << AWhen << ", " << o.Own << " " << o.Code.constData();
      if (o.Op.ID == ARoubles) {
        EXPECT_NEAR(info.CurrencyRate, ARate, 1e-12) << AWhen << ", the roubles";
        EXPECT_NEAR(info.Sum, ASum, 1e-9) << AWhen << ", the roubles";
      }
      if (o.Op.ID == ADollars && ADollarFields) {
        EXPECT_NEAR(info.CurrencyRate, ADollarFields[0], 1e-12) << AWhen << ", the dollars";
        EXPECT_NEAR(info.Sum, ADollarFields[1], 1e-9) << AWhen << ", the dollars";
        EXPECT_NEAR(info.AccSum, ADollarFields[2], 1e-9) << AWhen << ", the dollars on the cash";
        EXPECT_NEAR(info.AccRate, ADollarFields[3], 1e-12) << AWhen << ", the dollars on the cash";
      }
    }
    TsxXMLDocument document = sxNewXMLDocument();
    ASSERT_TRUE(TsxFiles::LoadFrom(document, Pages->DataFilePathName()));
    const pugi::xml_node temporal =
      document->document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData");
    int kept = 0;
    // The categories booked on: the main table sums a group's figures from them.
    const auto booked = [this](const QUuid& AID) {
      return std::none_of(Chart.Parents.begin(), Chart.Parents.end(),
                          [&AID](const auto& AChild) { return AChild.second == AID; });
    };
    for (const auto& [key, total] : YearTotals(Chart, InMain(Ops))) {
      if (key.second == Year || !booked(key.first))
        continue;
      for (pugi::xml_node c = temporal.child("Category"); c; c = c.next_sibling("Category"))
        if (sxGUIDRoutines::TextToGUID(QByteArray(c.attribute("ID").value())) == key.first)
          for (pugi::xml_node t = c.child("TotalsOfYear"); t; t = t.next_sibling("TotalsOfYear"))
            if (t.attribute("Year").as_int() == key.second) {
              ++kept;
              EXPECT_NEAR(QString::fromUtf8(t.attribute("FactValue").value()).toDouble(), total.first, 1e-9)
                << AWhen << ", the total kept of " << key.second << " for " << Label(key.first);
            }
    }
    EXPECT_GE(kept, 3) << AWhen;
  }
};

TEST_P(CurrencyRoundTrip, EachOperationAndEveryKeptTotalAfterEachAnswerThereAndBack)
{
  const TsxRoundTrip& c = cRoundTrips[GetParam()];
  const std::string name = std::string(c.ThereYes ? "\"Да\"" : "\"Нет\"") + " there, " +
                           (c.BackYes ? "\"Да\"" : "\"Нет\"") + " back" + (c.Unsaved ? ", unsaved work" : "");
  ASSERT_NO_FATAL_FAILURE(MakeRows(false));
  const auto add = [&](TsxModelType AType, const QUuid& ACategory, const QUuid& AAccount, int AYear,
                       const QByteArray& ACode, double AOwn, double ARate) {
    TsxCurrencyOperation o;
    o.Op.ID = QUuid::createUuid();
    o.Op.Type = AType;
    o.Op.Category = ACategory;
    o.Op.Account = AAccount;
    o.Op.Year = AYear;
    o.Op.Month = 5;
    o.Op.Day = 10;
    o.Code = ACode;
    o.AccountCode = AccountCodes[AAccount];
    o.Own = AOwn;
    o.Rate = o.AccountRate = ARate;
    o.Op.Sum = o.OnAccount = AOwn * ARate;
    EXPECT_NO_FATAL_FAILURE(AddOperation(o));
    return o.Op.ID;
  };
  const QUuid cash = Accounts[0], card = Accounts[1];
  const QUuid roubles = add(TsxModelType::Income, Bonus, cash, Year, "RUB", 300, 1);
  add(TsxModelType::Expense, Bread, card, Year - 1, "RUB", 300, 1);
  const QUuid dollars = add(TsxModelType::Income, Bonus, cash, Year - 1, "USD", 50, 90);
  add(TsxModelType::Income, Bonus, card, Year - 4, "RUB", 1000, 1);
  ASSERT_NO_FATAL_FAILURE(KeepOtherYears());
  if (c.Unsaved) {
    add(TsxModelType::Income, Gift, card, Year, "RUB", 100, 1);
    ASSERT_TRUE(Pages->DataChanged());
  }
  ASSERT_NO_FATAL_FAILURE(Check(name + ", before", roubles, 1, 300, dollars, nullptr));

  const double dollarBack[] = {c.DollarRate, c.DollarSum, c.DollarOnCash, c.DollarCashRate};
  struct Step
  {
    const char* Code;
    bool Yes;
    double Rate, RoublesRate, RoublesSum;
    const double* Dollars;
  };
  const Step steps[] = {{"USD", c.ThereYes, 0.0125, c.ThereRate, c.ThereSum, nullptr},
                        {"RUB", c.BackYes, 80, c.BackRate, c.BackSum, dollarBack}};
  for (const Step& step : steps) {
    const std::string when = name + ", to " + step.Code;
    ASSERT_NO_FATAL_FAILURE(ChangeOnTheSettingsPage(step.Code, step.Yes, step.Yes ? 0 : step.Rate));
    ASSERT_NO_FATAL_FAILURE(Check(when, roubles, step.RoublesRate, step.RoublesSum, dollars, step.Dollars));
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    ASSERT_NO_FATAL_FAILURE(Check(when + ", after a save and a fresh open", roubles, step.RoublesRate, step.RoublesSum,
                                  dollars, step.Dollars));
    // What a fresh open read is what the next save writes.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    ASSERT_NO_FATAL_FAILURE(Check(when + ", after a second save and open", roubles, step.RoublesRate, step.RoublesSum,
                                  dollars, step.Dollars));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CurrencyRoundTrip, testing::Range(0u, static_cast<unsigned>(std::size(cRoundTrips))));

// Walks a reviewer would try: rates at the edge of what a user types (0,0001 and 10 000), and
// three conversions that end where they began (0,0125 × 0,8 × 100 = 1), after which every figure
// of the main table and the portfolio is within rounding of what it was before the first.
struct TsxReviewCase
{
  const char* Name;
  bool Dollars;
  std::vector<TsxAnswersStep> Walk;
  bool BackToStart;
  // Work entered and not saved when the first change is made.
  bool UnsavedFirst = false;
};

const TsxReviewCase cReviews[] = {
  {"roubles, Нет to USD at 0,0001, Нет back at 10 000", false, {{"USD", false, 0.0001}, {"RUB", false, 10000}}, false},
  {"dollars, Нет to EUR at 10 000, Да to USD", true, {{"EUR", false, 10000}, {"USD", true, 0}}, false},
  {"roubles, Нет to USD at 0,0125, Нет to EUR at 0,8, Нет back at 100",
   false,
   {{"USD", false, 0.0125}, {"EUR", false, 0.8}, {"RUB", false, 100}},
   true},
  {"dollars, Нет to USD at 0,0125, Да to EUR, Нет back to RUB at 80",
   true,
   {{"USD", false, 0.0125}, {"EUR", true, 0}, {"RUB", false, 80}},
   false},
  {"roubles, unsaved work, Да to USD, Нет back at 80", false, {{"USD", true, 0}, {"RUB", false, 80}}, false, true},
  {"dollars, unsaved work, Нет to EUR at 0,011, Да back", true, {{"EUR", false, 0.011}, {"RUB", true, 0}}, false, true},
  {"roubles, Да to USD, Да to EUR, Да back", false, {{"USD", true, 0}, {"EUR", true, 0}, {"RUB", true, 0}}, true},
  {"dollars, Да to CAD, Да to USD, Нет back at 92,5", true, {{"CAD", true, 0}, {"USD", true, 0}, {"RUB", false, 92.5}}, false},
  // Not back to the start: the dollar operations count their own amounts once the dollar is
  // the main currency, and their own rates of the day are not found again on the way back.
  {"dollars, Нет to USD at 1/92,5, Нет to EUR at 92,5/90, Нет back at 90",
   true,
   {{"USD", false, 0.0108108108}, {"EUR", false, 1.0277777778}, {"RUB", false, 90}},
   false},
};

class CurrencyReview : public CurrencyAnswers
{
};

TEST_P(CurrencyReview, EveryFigureFollowsEdgeRatesAndComesBackAfterARoundTrip)
{
  const TsxReviewCase& c = cReviews[GetParam()];
  std::mt19937 random(31 + GetParam());
  ASSERT_NO_FATAL_FAILURE(MakeFile(random, c.Dollars, 8));
  ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(std::string(c.Name) + ", before any change"));
  const TsxFigures start = Figures();
  if (c.UnsavedFirst) {
    ASSERT_NO_FATAL_FAILURE(AddUnsaved(random));
    ASSERT_TRUE(Pages->DataChanged());
  }
  for (const TsxAnswersStep& step : c.Walk) {
    const TsxChange change{step.Code, step.Yes, step.Rate};
    const std::string when = std::string(c.Name) + ": " + Describe(change);
    ASSERT_NO_FATAL_FAILURE(ChangeOnTheSettingsPage(change.Code, change.Replace, change.Rate));
    ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(when));
    EXPECT_EQ(SharedAppointments(), "") << when;
  }
  if (c.BackToStart) {
    // Each conversion rounds what it counts to the kopeck of its currency: a figure may move by
    // the rounding of three conversions, no more.
    const TsxFigures end = Figures();
    std::ostringstream out;
    for (const auto& [key, value] : start) {
      const auto it = end.find(key);
      const double after = it == end.end() ? 0 : it->second;
      if (std::fabs(after - value) > 1.5 + 1e-4 * std::fabs(value))
        out << "  " << key.first << ", column " << key.second << ": " << value << " at the start, " << after
            << " after the round trip\n";
    }
    EXPECT_EQ(out.str(), "") << c.Name;
  }
  ASSERT_NO_FATAL_FAILURE(AddUnsaved(random));
  ASSERT_NO_FATAL_FAILURE(CompareNowAndAfterAReopen(c.Name + std::string(", work entered after")));
}

INSTANTIATE_TEST_SUITE_P(Edges, CurrencyReview, testing::Range(0u, static_cast<unsigned>(std::size(cReviews))));

} // namespace
