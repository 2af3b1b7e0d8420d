// Seeded sequences of changes of the main currency made the way the settings page makes them:
// the page's own call (its owner included) to the main currency service over the real money
// pages and their data file. The file holds rouble accounts, for half the seeds a dollar account
// ("Наличные USD") too, incomes and expenses of the year shown and of the two years before,
// and the totals the file keeps for those years. After every change, and again after a save
// and a fresh open, every figure of the main table (the year view, its "По всем годам" with
// the kept years) and of the portfolio (both "сумма" columns, the rates, "Текущие счета")
// equals the independent model's; every holding keeps its currency, its title and its own
// amounts; rouble-only data comes back to the kopeck. TALLYRA_CURRENCY_SEEDS adds seeds.

#include "sxCurrencyModel.h"
#include "sxMoneyModel.h"
#include "sxSequencePages.h"

#include "app/sxAppManagerAggregated.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxOperationsService.h"
#include "core/sxCurrencyOwners.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxAppSettingsTab.h"
#include "pages/sxMoneyPages.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <sstream>

namespace {

using namespace sxModel;
using MOT = TsxMoneyOperationType;
using PCols = TsxPortfolioControlGridColumns;

TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

QUuid Currency(const QByteArray& ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

double Round(double AValue, double AScale)
{
  return std::nearbyint(AValue * AScale) / AScale;
}

// An operation as the model keeps it: the model's record (its Sum in the main currency) with
// its own currency, its amount in it, its rate and its amount on the account.
struct TsxCurrencyOperation
{
  TsxModelOperation Op;
  QByteArray Code;         // its own currency
  QByteArray AccountCode;  // its account's currency
  double Own = 0;          // in its own currency
  double Rate = 1;         // units of the main currency per unit of its own
  double OnAccount = 0;    // in its account's currency
  double AccountRate = 1;  // units of the main currency per unit of the account's
};

// A conversion of the main currency to ANew at ARate, rule by rule: an operation in the new
// main currency counts its own amount; one whose account is in it, what the account took; any
// other its own amount at its rate times ARate, rounded once.
void Convert(std::vector<TsxCurrencyOperation>& AOperations, const QByteArray& ANew, double ARate)
{
  for (TsxCurrencyOperation& o : AOperations) {
    if (o.Code == ANew) {
      o.Rate = 1;
      o.Op.Sum = o.Own;
    } else if (o.Op.Sum == 0)
      continue;
    else if (o.AccountCode == ANew) {
      o.Rate = o.AccountRate;
      o.Op.Sum = o.OnAccount;
    } else {
      o.Rate = Round(o.Rate * ARate, 1e10);
      o.Op.Sum = Round(o.Own * o.Rate, 100);
    }
  }
}

// The model's records of the operations in the main currency, and in their accounts' own.
std::vector<TsxModelOperation> InMain(const std::vector<TsxCurrencyOperation>& AOperations)
{
  std::vector<TsxModelOperation> result;
  for (const TsxCurrencyOperation& o : AOperations)
    result.push_back(o.Op);
  return result;
}
std::vector<TsxModelOperation> OnAccounts(const std::vector<TsxCurrencyOperation>& AOperations)
{
  std::vector<TsxModelOperation> result;
  for (const TsxCurrencyOperation& o : AOperations) {
    result.push_back(o.Op);
    result.back().Sum = o.OnAccount;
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
  void SetUp() override
  {
    Open();
  }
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
    Operations = std::make_unique<TsxOperationsService>(*Manager);
    Operations->init();
    Service = std::make_unique<TsxMainCurrencyService>(*Manager);
    Service->init();
    Service->SetOnCurrencyChangeRequest([](QObject*, const QByteArray&, int& AResult) { AResult = cdaOK; });
    Service->SetOnCurrencyChangeInOpsRequest([this](QObject*, const QByteArray&, int& AResult, double& ARate) {
      AResult = FRelabel ? cdaYes : cdaNo;
      ARate = FRate;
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
    Tab->OnMainCurrencyChangeRequest = [service](QObject* ASender, const QByteArray& ACurrency, const QByteArray& AOwner,
                                                 bool& AAllow, double& ARate, bool& AInOps) {
      service->MainCurrencyChangeRequested(ASender, ACurrency, AInOps, ARate, AAllow, AOwner);
    };
    Tab->OnMainCurrencyChange = [service](QObject* ASender, const QByteArray& ACurrency, const QByteArray& AOwner,
                                          double ARate, bool AInOps) {
      service->MainCurrencyChange(ASender, ACurrency, AInOps, ARate, AOwner);
    };
  }
  void Close()
  {
    FParent.reset();
    if (Service) {
      Service->teardown();
      Service.reset();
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
  }

  // The user picks ACode on the settings page and answers "Да" (AReplace) or "Нет" with ARate.
  void ChangeOnTheSettingsPage(const QByteArray& ACode, bool AReplace, double ARate)
  {
    FChosen = ACode;
    FRelabel = AReplace;
    FRate = ARate;
    Tab->SelectMainCurrency();
    ASSERT_EQ(Service->GetMainCurrency(), ACode);
    Main = ACode;
    if (!AReplace)
      Convert(Ops, ACode, ARate);
    else
      for (TsxCurrencyOperation& o : Ops) {
        // Relabelled: the old main currency's operations and accounts take the new one's name.
        if (o.Code != ACode && o.Code == Old)
          o.Code = ACode;
        if (o.AccountCode == Old)
          o.AccountCode = ACode;
      }
    if (AReplace)
      for (auto& [id, code] : AccountCodes)
        if (code == Old)
          code = ACode;
    Old = ACode;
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
    Chart.Parents = {{Food, Chart.Expenses}, {Bread, Food},         {Transport, Chart.Expenses}, {Taxi, Transport},
                     {Job, Chart.Incomes},   {Bonus, Job},          {Other, Chart.Incomes},      {Gift, Other}};
    const auto account = [&](TsxCustomRow* AKind, const QString& ATitle, const QByteArray& ACode) {
      const QUuid row = sxSequencePages::UserRow(portfolio, AKind, ATitle);
      dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(row))->SetCurrencyID(Currency(ACode));
      Chart.Accounts.insert(row);
      AccountCodes[row] = ACode;
      Titles[row] = ATitle;
      return row;
    };
    Accounts.push_back(account(portfolio->AccountCurrents()->Cash(), QStringLiteral("Наличные"), "RUB"));
    Accounts.push_back(account(portfolio->AccountCurrents()->BankAccount(), QStringLiteral("Карта"), "RUB"));
    if (ADollars)
      Accounts.push_back(account(portfolio->AccountCurrents()->Cash(), QStringLiteral("Наличные USD"), "USD"));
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
    TsxMoneyOperationInfo info;
    info.OperationID = o.Op.ID;
    info.CategoryID = o.Op.Category;
    info.AccountID = o.Op.Account;
    info.OperationType = o.Op.Type == TsxModelType::Income ? MOT::mtpIncomes : MOT::mtpExpenses;
    info.OperationDate = Date(o.Op.Year, o.Op.Month, o.Op.Day);
    info.IsPlan = o.Op.Plan;
    info.CurrencyID = Currency(o.Code);
    info.CurrencySum = info.AccSum = o.Own;
    info.CurrencyRate = o.Rate;
    info.AccRate = 1;
    o.AccountRate = o.Rate;
    info.Sum = o.Op.Sum;
    if (AYear == Year)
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
      totals.append_attribute("FactValue").set_value(total.first);
      totals.append_attribute("PlanValue").set_value(total.second);
    }
    TsxFiles::SaveTo(document, file);
    TsxFiles::Clear();
    Open();
  }

  // Every figure that differs from the model's, one a line.
  std::string Differences() const
  {
    std::ostringstream out;
    const auto check = [&](const std::string& AWhat, double AShown, double AExpected) {
      if (std::fabs(AShown - AExpected) > 1e-6 * (1 + std::fabs(AExpected)))
        out << "  " << AWhat << ": expected " << AExpected << ", shown " << AShown << "\n";
    };
    const std::vector<TsxModelOperation> main = InMain(Ops);
    const TsxModelFigures model = FoldWithKeptYears(Chart, main, Year, YearTotals(Chart, main));
    TsxMoneyControl* control = Pages->MoneyControl();
    const auto name = [&](const QUuid& AID) {
      TsxCustomRow* row = control->RowByID(AID);
      return row ? row->Title().toStdString() : AID.toString().toStdString();
    };
    for (const auto& [id, expected] : model.Categories) {
      TsxCustomRow* row = control->RowByID(id);
      if (!row) {
        out << "  " << name(id) << ": no row\n";
        continue;
      }
      const auto value = [&](TsxVisualCol* ACol) { return row->GetNode(ACol->GetIndex())->Value(); };
      for (int m = 1; m <= 12; ++m)
        check(name(id) + " month " + std::to_string(m),
              row->GetNode(control->Columns()->PeriodCol(false, Date(Year, m, 1)))->Value(),
              expected.Fact[static_cast<std::size_t>(m - 1)]);
      check(name(id) + " year", value(control->Columns()->YearTotals()), expected.YearFact);
      check(name(id) + " year plan", value(control->Columns()->YearTotalsPlan()), expected.YearPlan);
      check(name(id) + " all years", value(control->Columns()->AllYearsTotals()), expected.AllYearsFact);
    }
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
      check(title + " in", folio(&PCols::BringIn), model.Accounts.at(id).In);
      check(title + " out", folio(&PCols::BringOut), model.Accounts.at(id).Out);
      check(title + " in, plan", folio(&PCols::BringInPlan), model.Accounts.at(id).InPlan);
      check(title + " own balance", folio(&PCols::CurrentAmount), own.Accounts.at(id).Balance);
      const double rate = code == Main ? 1 : rates->GetRateEx(owner, code);
      if (!(rate > 0))
        out << "  " << title << ": no rate of " << code.constData() << " for " << owner.constData() << "\n";
      check(title + " rate", folio(&PCols::Rate), rate);
      check(title + " value", folio(&PCols::CurrentSum), own.Accounts.at(id).Balance * rate);
      current += own.Accounts.at(id).Balance * rate;
    }
    check("Текущие счета", portfolio->AccountCurrents()
                               ->GetNode(portfolio->PortfolioColumns()->CurrentSum()->GetIndex())
                               ->Value(),
          current);
    return out.str();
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
  std::unique_ptr<TsxMainCurrencyService> Service;
  TsxAppSettingsTab* Tab = nullptr; // owned by FParent
  int Year = 0;
  QByteArray Main = "RUB";
  QByteArray Old = "RUB";
  TsxModelChart Chart;
  QUuid Food, Bread, Transport, Taxi, Job, Bonus, Other, Gift;
  std::vector<QUuid> Accounts;
  std::map<QUuid, QByteArray> AccountCodes;
  std::map<QUuid, QString> Titles;
  std::vector<TsxCurrencyOperation> Ops;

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
  MakeRows(dollars);
  std::mt19937 random(seed);
  for (int i = 0; i < 24; ++i)
    AddRandom(random, Year - static_cast<int>(random() % 3));
  KeepOtherYears();
  std::string differences = Differences();
  ASSERT_TRUE(differences.empty()) << "seed " << seed << ", before any change:\n" << differences;
  const std::vector<double> start = Shown();

  struct TsxChange
  {
    const char* Name;
    const char* Code;
    bool Replace;
    double Rate;
  };
  // "Да" relabels the roubles as dollars: only for a file of roubles alone, where the
  // accounts take the new currency's name with their operations.
  std::vector<TsxChange> changes = {{"RUB to USD, \"Нет\" at 0,0125", "USD", false, 0.0125},
                                    {"USD to RUB, \"Нет\" at 80", "RUB", false, 80}};
  if (!dollars) {
    changes.insert(changes.begin(), {{"RUB to USD, \"Да\"", "USD", true, 0}, {"USD to RUB, \"Да\"", "RUB", true, 0}});
    changes.push_back({"RUB to EUR, \"Нет\" at 0,011", "EUR", false, 0.011});
    changes.push_back({"EUR to RUB, \"Нет\" at 90", "RUB", false, 90});
  }
  for (const TsxChange& change : changes) {
    ChangeOnTheSettingsPage(change.Code, change.Replace, change.Rate);
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << seed << ", " << change.Name << ":\n" << differences;
    SaveAndReopen();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << seed << ", " << change.Name << ", after a save and a fresh open:\n"
                                     << differences;
  }
  if (!dollars) {
    // Roubles alone: the way back gives every figure to the kopeck.
    const std::vector<double> back = Shown();
    ASSERT_EQ(back.size(), start.size());
    for (std::size_t i = 0; i < back.size(); ++i)
      ASSERT_NEAR(back[i], start[i], 0.005) << "seed " << seed << ", figure " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CurrencySequence, testing::Range(1u, 1u + static_cast<unsigned>(Seeds())));

} // namespace
