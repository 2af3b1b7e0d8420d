// Seeded random sequences through the real money pages (the binder, the formula graph and the
// loaders included): operations are added, edited and deleted the way the program does it, and
// after every step every figure the user sees equals the independent model's; so it does after a
// save and a fresh load of the saved file. TALLYRA_MODEL_STEPS lengthens each sequence.

#include "sxFigureComparisons.h"
#include "sxSequenceOperations.h"
#include "sxSequencePages.h"
#include "sxCurrencyModel.h"
#include "sxMoneyModel.h"
#include "sxTagGroupsModel.h"

#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "pages/sxMoneyPages.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxPatchPages.h"
#include "support/sxTestSupport.h"

#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControlGridColumns.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace sxModel;
using MOT = TsxMoneyOperationType;

using sxTest::Date;

// The rows the sequence books on, by the names the failures print.
struct TsxRows : sxSequenceOperations::TsxBookRows
{
  std::vector<QUuid> Tags;
  // A tag group made on the tags page, and its tags (among Tags)
  QUuid TagGroup;
  std::vector<QUuid> GroupTags;
};

// The record the program keeps for a model operation.
TsxMoneyOperationInfo InfoOf(const TsxModelOperation& AOperation)
{
  static const MOT types[] = {MOT::mtpIncomes, MOT::mtpExpenses, MOT::mtpPortfolioIncPos, MOT::mtpPortfolioDecPos};
  TsxMoneyOperationInfo info;
  info.OperationID = AOperation.ID;
  info.ChequeID = AOperation.Cheque;
  info.CategoryID = AOperation.Category;
  info.AccountID = AOperation.Account;
  info.PortfolioCategoryID = AOperation.Holding;
  info.OperationType = types[static_cast<int>(AOperation.Type)];
  info.OperationDate = Date(AOperation.Year, AOperation.Month, AOperation.Day);
  info.IsPlan = AOperation.Plan;
  info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = AOperation.Sum;
  info.CurrencyRate = info.AccRate = info.TransferRate = 1;
  info.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
  for (const QUuid& tag : AOperation.Tags)
    info.TagList += (info.TagList.isEmpty() ? "" : ";") + sxGUIDRoutines::GUIDToAnsiString(tag);
  return info;
}

class ModelSequenceTest : public testing::Test
{
protected:
  void SetUp() override { Open(); }
  void TearDown() override
  {
    sxSequencePages::Close(Pages);
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }

  // The main currency changed as the settings page changes it: the currency lists first, then
  // the stored data, with AReplace ("Да") relabelled, else converted at ARate.
  void ChangeMainCurrency(const QByteArray& ACode, bool AReplace, double ARate)
  {
    // Without a list of its own the portfolio reads the global one.
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    TsxCurrencyList* own = Pages->Portfolio()->Currencies();
    const TsxCurrency* old = own ? own->MainCurrency() : global.MainCurrency();
    ASSERT_NE(old, nullptr);
    const QByteArray oldCode = old->Code();
    const QUuid oldID = old->ID();
    const QUuid newID = global.GetCurrency(ACode)->ID();
    global.SetMainCurrency(global.GetCurrency(ACode));
    if (own) {
      if (own->IndexOf(own->DefaultOwner(), ACode) < 0)
        own->AddCurrency(ACode, own->DefaultOwner(), QString::fromLatin1(ACode), newID.toString(QUuid::WithBraces),
                         1.0);
      own->SetMainCurrency(own->GetCurrency(ACode));
    }
    std::unique_ptr<TsxMainCurrencyChangePatcher> patcher;
    if (AReplace)
      patcher = std::make_unique<TsxPatcher_ReplaceMainCurrency>(oldCode, newID, oldID, ACode);
    else
      patcher = std::make_unique<TsxPatcher_ConvertMainCurrency>(oldCode, ARate, newID, oldID, ACode);
    // The past years' totals the file keeps follow in it, as the program's change has them.
    patcher->SetDataFileName(File());
    const std::unique_ptr<IsxPatchPages> pages = sxSequencePages::PatchView(*Pages);
    Pages->BeginUpdate();
    const std::uint32_t version = patcher->PatchTarget(TsxPatchTarget{pages.get(), nullptr});
    Pages->EndUpdate();
    ASSERT_NE(version, 0u);
    if (!AReplace) {
      // The operations are booked in roubles.
      const bool toOwn = ACode == "RUB";
      Operations = Converted(Operations, ARate, toOwn);
      PastOperations = Converted(PastOperations, ARate, toOwn);
    }
  }

  // The pages over the data file, as the program opens it.
  // With ADeferHistory the past years are left for later, as the program's start-up leaves them.
  void Open(bool ADeferHistory = false)
  {
    Pages = sxSequencePages::Make(QStringLiteral("book.xml"), 800, 600, FDialog);
    Pages->LoadConfig(File());
    if (ADeferHistory)
      Pages->DeferHistoryLoad();
    Pages->LoadData(File());
    ASSERT_TRUE(Pages->DataLoadOK());
    Year = Pages->GetPeriodController()->Year();
    // The program's own file keeps the totals its operations make: no year is recomputed.
    const auto* binder = dynamic_cast<const TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Pages->Operations()));
    if (!ADeferHistory && binder) {
      EXPECT_EQ(binder->RecomputedYears(), std::set<int>());
    }
    if (ADeferHistory) {
      // The money control's first whole paint starts the past years' steps, a year each time
      // the event loop runs between two steps of the sequence.
      Pages->show();
      Pages->MoneyControl()->repaint();
    }
  }
  void SaveAndReopen(bool ADeferHistory = false)
  {
    sxSequencePages::SaveAndClose(Pages);
    Open(ADeferHistory);
  }
  // "Все года" chosen in the year list, as the program shows it: what is unsaved is saved first
  // (the user answers "Да"), then the range becomes the year before the one shown and that year
  // (the others are carried in), and the data are read again. Back to the year view the same way.
  void ShowAllYears(bool AAllYears)
  {
    const QString file = File();
    if (Pages->DataChanged()) {
      Pages->SaveConfig(file);
      Pages->SaveData(file);
      TsxFiles::FlushBuffers();
    }
    TsxPeriodController* periods = Pages->GetPeriodController();
    periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(AAllYears ? Year - 1 : Year),
                            TsxDateRoutines::LastDateOfAYear(Year));
    periods->SetCurrentPeriodValue(AAllYears ? -1 : Year);
    ASSERT_EQ(periods->AllYearsMode(), AAllYears);
    Pages->SaveConfig(file);
    Pages->LoadData(file);
    ASSERT_TRUE(Pages->DataLoadOK());
    Pages->EnsureHistoryLoaded();
  }
  // The years a fresh open of the file replaced the kept totals of (what it tells the user).
  std::set<int> RecomputedYears() const
  {
    const auto* binder = dynamic_cast<const TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Pages->Operations()));
    return binder ? binder->RecomputedYears() : std::set<int>();
  }
  QString File() const { return Pages->DataFilePathName(); }

  // The categories, holdings and tags of the sequence, made as the user makes them.
  void MakeRows()
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto id = [](TsxCustomRow* ARow) {
      if (ARow->ID().isNull())
        ARow->SetID(QUuid::createUuid());
      return ARow->ID();
    };
    Rows.Food = id(control->Expenses()->Kind(0));
    Rows.Transport = id(control->Expenses()->Kind(2));
    Rows.Job = id(control->Incomes()->JobIncomes());
    Rows.OtherIncomes = id(control->Incomes()->OtherIncomes());
    Rows.Bread = sxSequencePages::UserRow(control, control->Expenses()->Kind(0), QStringLiteral("Хлеб"));
    Rows.MovementAccounts = id(control->Movement()->Accounts()->Cash());
    Rows.MovementInvestments = id(control->Movement()->Investments());
    Rows.Cash = sxSequencePages::UserRow(portfolio, portfolio->AccountCurrents()->Cash(), QStringLiteral("Кошелёк"));
    Rows.Bank =
      sxSequencePages::UserRow(portfolio, portfolio->AccountCurrents()->BankAccount(), QStringLiteral("Карта"));
    Rows.Deposit = sxSequencePages::UserRow(portfolio, portfolio->Investments()->Deposits(), QStringLiteral("Вклад"));
    Rows.Realty = sxSequencePages::UserRow(portfolio, portfolio->Investments()->Realty(), QStringLiteral("Дача"));
    for (const char* name : {"отпуск", "дача", "ремонт"})
      Rows.Tags.push_back(Pages->Tags()->AddTag(QString::fromUtf8(name), QString(), QUuid())->ID());
    MakeTagGroup();

    Chart = sxSequenceOperations::BookChart(control, Rows);
    Chart.Tags = {Rows.Tags.begin(), Rows.Tags.end()};
  }

  // --- the figures --------------------------------------------------------------------------

  // Every figure of the real grids that differs from the model's, one a line.
  std::string Differences() const
  {
    std::vector<TsxModelOperation> all = Operations;
    // The past years count once they are read: the file keeps no totals of them, so the main
    // table works them out from their operations then.
    // A year the file keeps totals of (saved while it was in view) counts from them before.
    for (const TsxModelOperation& op : PastOperations)
      if (!Pages->HistoryPending() || KeptYears.count(op.Year))
        all.push_back(op);
    const TsxModelFigures model = Fold(Chart, all, Year);
    // A holding keeps its currency through a conversion: what it holds is in its own amounts.
    const TsxModelFigures own = Fold(Chart, InOwnAmounts(all), Year);
    std::ostringstream out;
    const sxFigureComparisons::TsxCheck check = sxFigureComparisons::LineForEachDifference(out);
    const sxFigureComparisons::TsxName name = [this](const QUuid& AID) { return Name(AID); };
    sxFigureComparisons::MainTable(check, out, name, Pages->MoneyControl(), model, Year);
    // The portfolio and the tags show past years: their pages wait for them, so they are
    // compared once the past years are there.
    if (!Pages->HistoryPending()) {
      sxFigureComparisons::Portfolio(check, out, name, Pages->Portfolio(), model, own);
      TagGroupDifferences(model, check);
      sxFigureComparisons::Tags(check, out, name, Pages->Tags(), model);
    }
    sxFigureComparisons::OperationMonths(check, Pages->Operations(), model);
    return out.str();
  }

  std::string Describe(const TsxModelOperation& AOp) const
  {
    static const char* types[] = {"income", "expense", "transfer", "withdrawal"};
    std::ostringstream out;
    out << (AOp.Plan ? "plan " : "") << types[static_cast<int>(AOp.Type)] << " of " << AOp.Sum << " on " << AOp.Day
        << "." << AOp.Month << "." << AOp.Year << " in " << Name(AOp.Category) << " from " << Name(AOp.Account);
    if (!AOp.Holding.isNull())
      out << " to " << Name(AOp.Holding);
    for (const QUuid& tag : AOp.Tags)
      out << ", " << Name(tag);
    return out.str();
  }
  std::string Name(const QUuid& AID) const
  {
    if (std::string name = sxSequenceOperations::BookRowName(Rows, Chart, AID); !name.empty())
      return name;
    for (std::size_t i = 0; i < Rows.Tags.size(); ++i)
      if (Rows.Tags[i] == AID)
        return "метка " + std::to_string(i + 1);
    if (Chart.MovementParents.count(AID) || AID == Chart.Movement)
      if (TsxCustomRow* row = Pages->MoneyControl()->RowByID(AID))
        return "движение: " + row->Title().toStdString();
    return AID.toString().toStdString();
  }

  // --- the tag group made on the page --------------------------------------------------------

  // " Создать группу " on the tags page, then " Добавить метку " under it, twice.
  void MakeTagGroup()
  {
    TsxTagsControl* tags = Pages->Tags();
    TsxTagGroup* group = tags->CreateTagGroup(QStringLiteral("Дом"), QString(), TsxTagSemanticGroup::tgUnknown);
    ASSERT_NE(group, nullptr);
    Rows.TagGroup = group->ID();
    for (const char* name : {"дом: свет", "дом: вода"}) {
      const QUuid id = tags->AddTag(QString::fromUtf8(name), QString(), group->ID())->ID();
      Rows.Tags.push_back(id);
      Rows.GroupTags.push_back(id);
    }
  }
  // The group's count and sum of the year shown, against the model's sum of its tags.
  template <typename TCheck>
  void TagGroupDifferences(const TsxModelFigures& AModel, TCheck& ACheck) const
  {
    TsxTagsControl* tags = Pages->Tags();
    TsxTagGroup* group = tags->TagGroupByID(Rows.TagGroup);
    if (!group) {
      ACheck("the tag group is there", 0, 1);
      return;
    }
    const TsxModelTag expected = FoldTagGroup(AModel.Tags, Rows.GroupTags);
    auto value = [&](TsxVisualCol* AColumn) { return group->GetNode(AColumn->GetIndex())->Value(); };
    ACheck("tag group count", value(tags->Columns()->OpsCount()), expected.Count);
    ACheck("tag group sum", value(tags->Columns()->OpsTotals()), expected.Sum);
  }

  // --- the steps, the way the program makes them --------------------------------------------

  void Add(const TsxModelOperation& AOperation)
  {
    TsxMoneyOperationInfo info = InfoOf(AOperation);
    Pages->Operations()->NewOperationRequest(info);
    Operations.push_back(AOperation);
  }
  // A cheque as the cheque dialog adds it: the head, then its items.
  void AddCheque(const TsxModelOperation& AHead, const std::vector<TsxModelOperation>& AItems)
  {
    TsxMoneyOperations* list = Pages->Operations();
    {
      TsxUpdateGuard update(*list);
      if (list->AddOperation(InfoOf(AHead)))
        list->SetChequeRows(InfoOf(AHead), ChequeRows(AItems));
    }
    Operations.push_back(AHead);
    Operations.insert(Operations.end(), AItems.begin(), AItems.end());
  }
  static TsxChequeRows ChequeRows(const std::vector<TsxModelOperation>& AItems)
  {
    TsxChequeRows rows;
    for (const TsxModelOperation& item : AItems) {
      TsxChequeRowData row;
      row.CategoryID = item.Category;
      row.OperationID = item.ID;
      row.CurrencySum = item.Sum;
      rows.push_back(row);
    }
    return rows;
  }
  // The operation dialog answers the edit with the new record.
  void Edit(const TsxModelOperation& AOperation)
  {
    const TsxMoneyOperationInfo info = InfoOf(AOperation);
    sxSequencePages::EditAnswered(*Pages, FDialog, AOperation.ID, info);
    for (TsxModelOperation& op : Operations)
      if (op.ID == AOperation.ID)
        op = AOperation;
  }
  // The cheque dialog answers with the head and its items: the items are written first.
  void EditCheque(const TsxModelOperation& AHead, const std::vector<TsxModelOperation>& AItems)
  {
    const TsxMoneyOperationInfo info = InfoOf(AHead);
    const TsxChequeRows rows = ChequeRows(AItems);
    FDialog = [&](TsxMoneyOperationInfo& AInfo) {
      Pages->Operations()->SetChequeRows(info, rows);
      AInfo = info;
      AInfo.Result = true;
    };
    Pages->Operations()->EditOperationRequest(AHead.ID, 0.0);
    FDialog = nullptr;
    std::erase_if(Operations, [&](const TsxModelOperation& AOp) { return AOp.Cheque == AHead.ID; });
    Operations.push_back(AHead);
    Operations.insert(Operations.end(), AItems.begin(), AItems.end());
  }
  void Delete(const QUuid& AID)
  {
    Pages->Operations()->DeleteOperationRequest(AID);
    std::erase_if(Operations, [&](const TsxModelOperation& AOp) { return AOp.ID == AID; });
  }
  // An operation of another year written anew in the history's grid, as an edit writes it.
  bool EditPast(const TsxModelOperation& AOperation)
  {
    const int row = Pages->HystOps()->OperationByID(AOperation.ID);
    if (row < 0)
      return false;
    Pages->HystOps()->SetOperations(row, InfoOf(AOperation));
    return true;
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  int Year = 0;
  TsxRows Rows;
  TsxModelChart Chart;
  std::vector<TsxModelOperation> Operations;
  // Operations of other years, in the history grid (the steps leave them as they are)
  std::vector<TsxModelOperation> PastOperations;
  // The years not shown that the file keeps totals of
  std::set<int> KeptYears;

private:
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

// A random step over the sequence's rows: new incomes, expenses, plans, cheques, transfers and
// holdings, with tags; edits of one field; deletes; the plans shown or hidden.
class TsxRandomSteps
{
public:
  TsxRandomSteps(unsigned ASeed, const TsxRows& ARows, int AYear) : FRandom(ASeed), FRows(ARows), FYear(AYear) {}

  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }

  TsxModelOperation NewOperation()
  {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    Kind(op);
    Date(op);
    op.Plan = Pick(4) == 0;
    Amount(op);
    op.Tags = Tags();
    return op;
  }
  TsxModelOperation NewChequeHead(const QUuid& AExpenses)
  {
    TsxModelOperation head;
    head.ID = head.Cheque = QUuid::createUuid();
    head.Category = AExpenses;
    head.Type = TsxModelType::Expense;
    head.Account = Account();
    Date(head);
    head.Tags = Tags();
    return head;
  }
  // The cheque's items: categories and amounts of their own, all else the head's.
  std::vector<TsxModelOperation> ChequeItems(TsxModelOperation& AHead, std::vector<TsxModelOperation> AItems)
  {
    if (AItems.empty() || Pick(3) == 0) {
      if (AItems.size() > 1 && Pick(2))
        AItems.erase(AItems.begin() + Pick(static_cast<int>(AItems.size())));
      else {
        TsxModelOperation item;
        item.ID = QUuid::createUuid();
        AItems.push_back(item);
      }
    }
    const QUuid categories[] = {FRows.Food, FRows.Bread, FRows.Transport};
    AHead.Sum = 0;
    for (TsxModelOperation& item : AItems) {
      if (item.Category.isNull() || Pick(3) == 0)
        item.Category = categories[Pick(3)];
      if (item.Sum == 0 || Pick(3) == 0)
        item.Sum = 1 + Pick(300);
      item.Cheque = AHead.ID;
      item.Account = AHead.Account;
      item.Type = AHead.Type;
      item.Year = AHead.Year;
      item.Month = AHead.Month;
      item.Day = AHead.Day;
      item.Plan = AHead.Plan;
      item.Tags = AHead.Tags;
      AHead.Sum += item.Sum;
    }
    return AItems;
  }
  // One field of AOld changed, as one edit in the dialog changes it.
  TsxModelOperation Changed(TsxModelOperation AOld, std::string& AWhat)
  {
    switch (Pick(7)) {
    case 0:
      AWhat = "category";
      Category(AOld);
      break;
    case 1:
      AWhat = "date";
      Date(AOld);
      break;
    case 2:
      AWhat = "plan/fact";
      AOld.Plan = !AOld.Plan;
      break;
    case 3:
      AWhat = "amount";
      Amount(AOld);
      break;
    case 4:
      AWhat = "account";
      if (AOld.Holding != FRows.Bank) // a transfer to the card stays one from the wallet
        AOld.Account = AOld.Account == FRows.Cash ? FRows.Bank : FRows.Cash;
      break;
    case 5:
      AWhat = "tags";
      AOld.Tags = Tags();
      break;
    default:
      AWhat = "holding";
      if (AOld.Type == TsxModelType::Expense)
        AOld.Holding = AOld.Holding.isNull() ? FRows.Realty : QUuid();
      else if (AOld.Type == TsxModelType::Transfer || AOld.Type == TsxModelType::Withdraw)
        AOld.Holding = AOld.Holding == FRows.Deposit ? FRows.Bank : FRows.Deposit;
      AOld.Category = AOld.Holding == FRows.Deposit ? FRows.MovementInvestments
                      : AOld.Holding == FRows.Bank  ? FRows.MovementAccounts
                                                    : AOld.Category;
      if (AOld.Holding == FRows.Bank) // money goes from the wallet to the card and back
        AOld.Account = FRows.Cash;
      break;
    }
    return AOld;
  }
  // A cheque's item edited in the list: its amount, category or tags; its day, account and
  // kind are the cheque's.
  TsxModelOperation ChangedItem(TsxModelOperation AOld, std::string& AWhat)
  {
    switch (Pick(3)) {
    case 0:
      AWhat = "amount";
      Amount(AOld);
      break;
    case 1:
      AWhat = "category";
      Category(AOld);
      break;
    default:
      AWhat = "tags";
      AOld.Tags = Tags();
      break;
    }
    return AOld;
  }
  void Date(TsxModelOperation& AOp)
  {
    AOp.Year = FYear;
    AOp.Month = 1 + Pick(12);
    AOp.Day = 1 + Pick(28);
  }
  std::vector<QUuid> Tags()
  {
    std::vector<QUuid> result;
    for (const QUuid& tag : FRows.Tags)
      if (Pick(4) == 0)
        result.push_back(tag);
    return result;
  }

private:
  QUuid Account() { return Pick(3) ? FRows.Cash : FRows.Bank; }
  void Kind(TsxModelOperation& AOp) { sxSequenceOperations::PickKind(PickFn(), FRows, AOp); }
  void Category(TsxModelOperation& AOp) { sxSequenceOperations::PickCategory(PickFn(), FRows, AOp); }
  sxSequenceOperations::TsxPick PickFn()
  {
    return [this](int AUpTo) { return Pick(AUpTo); };
  }

  void Amount(TsxModelOperation& AOp)
  {
    // Whole amounts and amounts with kopecks; a withdrawal is stored negative.
    AOp.Sum = (1 + Pick(1000)) * (Pick(3) ? 1.0 : 0.25);
    if (AOp.Type == TsxModelType::Withdraw)
      AOp.Sum = -AOp.Sum;
  }

  std::mt19937 FRandom;
  TsxRows FRows;
  int FYear;
};

int StepsPerSeed()
{
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("TALLYRA_MODEL_STEPS", &ok);
  return ok && steps > 0 ? steps : 300;
}

} // namespace

class ModelSequence : public ModelSequenceTest, public testing::WithParamInterface<unsigned>
{};

TEST_P(ModelSequence, EveryFigureEqualsTheModelAfterEveryStepAndAfterASaveAndALoad)
{
  MakeRows();
  TsxRandomSteps random(GetParam(), Rows, Year);
  // A few operations of the years before and after, which a deferred load brings later; an
  // expense of each past year carries a tag, which rows under the expense groups count.
  for (const int year : {Year - 2, Year - 1, Year - 1, Year + 1, Year - 2, Year - 1}) {
    TsxModelOperation op = random.NewOperation();
    op.Year = year;
    if (PastOperations.size() >= 4) {
      op.Type = TsxModelType::Expense;
      op.Category = PastOperations.size() == 4 ? Rows.Food : Rows.Bread;
      op.Holding = QUuid();
      op.Sum = PastOperations.size() == 4 ? 1663.79 : 120455.11;
      op.Tags = {Rows.Tags[PastOperations.size() % Rows.Tags.size()]};
    }
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  // The file as the program finds it: those years' totals are kept nowhere.
  SaveAndReopen();
  const std::string before = Differences();
  ASSERT_TRUE(before.empty()) << "before the first step:\n" << before;
  const int steps = StepsPerSeed();
  for (int step = 1; step <= steps; ++step) {
    std::string what;
    const std::vector<TsxModelOperation> picks = Operations;
    const int kind = picks.empty() ? 0 : random.Pick(20);
    if (kind < 7) {
      const TsxModelOperation op = random.NewOperation();
      what = "add " + Describe(op);
      Add(op);
    } else if (kind < 8) {
      what = "add a cheque";
      TsxModelOperation head = random.NewChequeHead(Chart.Expenses);
      const std::vector<TsxModelOperation> items = random.ChequeItems(head, {});
      AddCheque(head, items);
    } else if (kind < 16) {
      const TsxModelOperation old = picks[static_cast<std::size_t>(random.Pick(static_cast<int>(picks.size())))];
      if (old.IsChequeHead()) {
        TsxModelOperation head = old;
        std::vector<TsxModelOperation> items;
        for (const TsxModelOperation& op : Operations)
          if (op.Cheque == old.ID && op.ID != old.ID)
            items.push_back(op);
        switch (random.Pick(4)) {
        case 0:
          what = "edit a cheque's date";
          random.Date(head);
          break;
        case 1:
          what = "edit a cheque's account";
          head.Account = head.Account == Rows.Cash ? Rows.Bank : Rows.Cash;
          break;
        case 2:
          what = "edit a cheque's tags";
          head.Tags = random.Tags();
          break;
        default: what = "edit a cheque's items"; break;
        }
        items = random.ChequeItems(head, items);
        EditCheque(head, items);
      } else if (!old.Cheque.isNull()) {
        // An item in the list: what the operation dialog changes and the cheque keeps.
        const TsxModelOperation changed = random.ChangedItem(old, what);
        what = "edit the " + what + " of the cheque's item " + Describe(old) + " into " + Describe(changed);
        Edit(changed);
      } else {
        const TsxModelOperation changed = random.Changed(old, what);
        what = "edit the " + what + " of " + Describe(old) + " into " + Describe(changed);
        Edit(changed);
      }
    } else if (kind < 19) {
      const TsxModelOperation old = picks[static_cast<std::size_t>(random.Pick(static_cast<int>(picks.size())))];
      what = "delete " + Describe(old);
      if (old.IsChequeHead()) {
        what = "delete a cheque";
        for (const TsxModelOperation& op : std::vector<TsxModelOperation>(Operations))
          if (op.Cheque == old.ID && op.ID != old.ID)
            Delete(op.ID);
      }
      Delete(old.ID);
    } else if (kind < 20 && random.Pick(2)) {
      const int page = random.Pick(Pages->PageCount());
      what = "show the page " + Pages->GetTabInfo(page).InternalName.toStdString();
      Pages->SetActivePage(page);
    } else {
      TsxPlanController* plans = Pages->PlanController();
      what = plans->ShowPlan() ? "hide the plans" : "show the plans";
      plans->SetShowPlan(!plans->ShowPlan());
    }
    QCoreApplication::processEvents(); // what the program's event loop does between two steps
    const std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << GetParam() << ", step " << step << " (" << what << "):\n"
                                     << differences;
    if (step == steps / 4 || step == 3 * steps / 4) {
      // Saved with every year around the one shown in view ("Все года"): a fresh open tells
      // nothing and shows what the model shows.
      ShowAllYears(true);
      SaveAndReopen();
      KeptYears.insert(Year - 1);
      const std::string loaded = Differences();
      ASSERT_TRUE(loaded.empty()) << "seed " << GetParam() << ", after a save in all years and a load at step "
                                  << step << ":\n"
                                  << loaded;
    }
    if (step == steps / 2 || step == steps) {
      // Half way the file opens as the program opens it: the steps that follow are made before
      // and between the past years' steps (the rest comes with the first page that needs them,
      // or at the end).
      SaveAndReopen(step == steps / 2);
      const std::string loaded = Differences();
      ASSERT_TRUE(loaded.empty()) << "seed " << GetParam() << ", after a save and a load at step " << step << ":\n"
                                  << loaded;
    }
  }
  Pages->EnsureHistoryLoaded();
  EXPECT_EQ(RecomputedYears(), std::set<int>());
  const std::string loaded = Differences();
  ASSERT_TRUE(loaded.empty()) << "seed " << GetParam() << ", once every year is loaded:\n" << loaded;
}

// After the sequence the main currency changes to another and back, converting the amounts
// ("Нет") or relabelling them ("Да"): the main table, the movement rows, the tags, the month
// rows and the money every account of the portfolio brings in and takes out follow the
// converted amounts, each rounded once, while what each holds stays in its own currency; the
// deposit, kept in roubles, states no result on paying back the roubles it took (in dollars its
// movements are rounded each on its own, which must not make a kopeck of income); also after a
// save and a fresh load.
TEST_P(ModelSequence, EveryFigureFollowsAChangeOfTheMainCurrency)
{
  MakeRows();
  TsxRandomSteps random(GetParam(), Rows, Year);
  for (int step = 0; step < 60; ++step)
    Add(random.NewOperation());
  std::string differences = Differences();
  ASSERT_TRUE(differences.empty()) << "before the change:\n" << differences;
  struct TsxChange
  {
    const char* Name;
    QByteArray Code;
    bool Replace;
    double Rate;
  };
  const TsxChange changes[] = {{"RUB to USD relabelled", "USD", true, 1},
                               {"USD to RUB relabelled", "RUB", true, 1},
                               {"RUB to USD converted at 0.0125", "USD", false, 0.0125},
                               {"USD to RUB converted at 80", "RUB", false, 80}};
  for (const TsxChange& change : changes) {
    ChangeMainCurrency(change.Code, change.Replace, change.Rate);
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << GetParam() << ", " << change.Name << ":\n" << differences;
    SaveAndReopen();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "seed " << GetParam() << ", " << change.Name << ", saved and loaded:\n"
                                     << differences;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelSequence, testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

// A past year's operation added, edited or deleted while the program runs counts in "По всем
// годам" once the event loop runs again, as a fresh open of the saved file counts it: the main table works out the
// carried-in totals the file does not keep, and those follow every change of their operations.
TEST_F(ModelSequenceTest, APastYearsOperationChangedInTheSessionCountsInAllYearsAsAFreshOpenCountsIt)
{
  MakeRows();
  const auto past = [&](const QUuid& ACategory, TsxModelType AType, int AYear, double ASum) {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Category = ACategory;
    op.Account = Rows.Cash;
    op.Type = AType;
    op.Year = AYear;
    op.Month = 3;
    op.Day = 14;
    op.Sum = ASum;
    return op;
  };
  for (const TsxModelOperation& op : {past(Rows.Job, TsxModelType::Income, Year - 1, 1000),
                                      past(Rows.Food, TsxModelType::Expense, Year - 2, 250.5)}) {
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  SaveAndReopen();
  std::string differences = Differences();
  ASSERT_TRUE(differences.empty()) << "after the open:\n" << differences;

  // Added: a year the file keeps no total of, and one whose category has a total from the open.
  for (const TsxModelOperation& op : {past(Rows.OtherIncomes, TsxModelType::Income, Year - 3, 77.25),
                                      past(Rows.Job, TsxModelType::Income, Year - 1, 40)}) {
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
    QCoreApplication::processEvents();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "added " << Describe(op) << ":\n" << differences;
  }
  // Edited: its amount.
  TsxModelOperation edited = PastOperations[1];
  edited.Sum = 300;
  ASSERT_TRUE(EditPast(edited));
  PastOperations[1] = edited;
  QCoreApplication::processEvents();
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << "the amount edited:\n" << differences;
  // Deleted.
  ASSERT_TRUE(Pages->HystOps()->DeleteOperationRequest(PastOperations[0].ID));
  PastOperations.erase(PastOperations.begin());
  QCoreApplication::processEvents();
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << "deleted:\n" << differences;
  // And the fresh open of the saved file shows the same.
  SaveAndReopen();
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << "after a save and a fresh open:\n" << differences;
}

// The carried-in and all-years figures of every row of the main table, the rows of tags under
// the categories' groups included (the model leaves those out), by the row's identity.
std::map<QString, std::array<double, 4>> CarriedIn(TsxMoneyControl* AControl)
{
  std::map<QString, std::array<double, 4>> figures;
  TsxMoneyControlGridColumns* columns = AControl->Columns();
  const int cols[] = {columns->IncomingTotals()->GetIndex(), columns->IncomingTotalsPlan()->GetIndex(),
                      columns->AllYearsTotals()->GetIndex(), columns->AllYearsTotalsPlan()->GetIndex()};
  for (int r = 0; r < AControl->RowCount(); ++r) {
    TsxCustomRow* row = AControl->GetRow(r);
    // A row gone with its tag is gone from the view too.
    const auto* configurable = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(row);
    if (!row || row->IsHeader() || (configurable && configurable->OfficiallyRemoved()))
      continue;
    QString key = QString::fromLatin1(row->Appointment()) + QLatin1Char(' ') + row->Title();
    for (TsxCustomRow* up = row->GetParentRow(); up; up = up->GetParentRow())
      key = up->Title() + QLatin1Char('/') + key;
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < 4; ++i)
      if (TsxCustomNode* node = row->GetNode(cols[i]))
        values[i] = node->Value();
    if (values != std::array<double, 4>{})
      figures[key] = values;
  }
  return figures;
}

std::string CarriedInDifferences(const std::map<QString, std::array<double, 4>>& ASession,
                                 const std::map<QString, std::array<double, 4>>& AOpened)
{
  static const char* names[] = {"carried in", "carried in, plan", "all years", "all years, plan"};
  std::ostringstream out;
  std::set<QString> keys;
  for (const auto& [key, values] : ASession)
    keys.insert(key);
  for (const auto& [key, values] : AOpened)
    keys.insert(key);
  for (const QString& key : keys) {
    const auto session = ASession.find(key);
    const auto opened = AOpened.find(key);
    for (std::size_t i = 0; i < 4; ++i) {
      const double a = session == ASession.end() ? 0 : session->second[i];
      const double b = opened == AOpened.end() ? 0 : opened->second[i];
      if (std::fabs(a - b) > 0.005)
        out << "  " << key.toStdString() << " " << names[i] << ": " << a << " in the session, " << b
            << " after a fresh open\n";
    }
  }
  return out.str();
}

// Past years' operations edited field by field while the program runs (their category, account,
// date into another past year, tags on an expense group, a plan made a fact, deleted and added
// again under the same identity, a cheque of several rows), with a year of the file in view, with
// all years in view and with the year before in view: after each step the main table equals the
// model, and every row's carried-in figures (the rows of tags under the groups included) equal
// those of a fresh open.
TEST_F(ModelSequenceTest, PastYearsOperationsEditedFieldByFieldCarryInAsAFreshOpenCarriesThemIn)
{
  MakeRows();
  const auto past = [&](const QUuid& ACategory, TsxModelType AType, int AYear, double ASum,
                        std::vector<QUuid> ATags = {}) {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Category = ACategory;
    op.Account = Rows.Cash;
    op.Type = AType;
    op.Year = AYear;
    op.Month = 5;
    op.Day = 9;
    op.Sum = ASum;
    op.Tags = std::move(ATags);
    return op;
  };
  for (const TsxModelOperation& op : {past(Rows.Food, TsxModelType::Expense, Year - 2, 120.1, {Rows.Tags[0]}),
                                      past(Rows.Bread, TsxModelType::Expense, Year - 3, 33.3),
                                      past(Rows.Job, TsxModelType::Income, Year - 2, 1000.2)}) {
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  SaveAndReopen();

  struct TsxStep
  {
    const char* Name;
    std::function<void()> Do;
  };
  const auto edit = [&](std::size_t AIndex, const std::function<void(TsxModelOperation&)>& AChange) {
    TsxModelOperation op = PastOperations[AIndex];
    AChange(op);
    ASSERT_TRUE(EditPast(op)) << Describe(op);
    PastOperations[AIndex] = op;
  };
  const auto add = [&](const TsxModelOperation& AOp) {
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(AOp)), nullptr) << Describe(AOp);
    PastOperations.push_back(AOp);
  };
  const auto move = [&](std::size_t AIndex, int AYear) {
    TsxModelOperation op = PastOperations[AIndex];
    ASSERT_TRUE(Pages->HystOps()->DeleteOperationRequest(op.ID)) << Describe(op);
    op.Year = AYear;
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations[AIndex] = op;
  };
  TsxModelOperation deleted;
  const TsxStep steps[] = {
    {"an expense of the year shown with the tag of a past one",
     [&] {
       TsxModelOperation op = past(Rows.Food, TsxModelType::Expense, Year, 7.5, {Rows.Tags[0]});
       Add(op);
     }},
    {"a tag added to a past expense", [&] { edit(1, [&](TsxModelOperation& AOp) { AOp.Tags = {Rows.Tags[0]}; }); }},
    {"a second tag added", [&] { edit(1, [&](TsxModelOperation& AOp) { AOp.Tags.push_back(Rows.Tags[1]); }); }},
    {"the category changed", [&] { edit(0, [&](TsxModelOperation& AOp) { AOp.Category = Rows.Transport; }); }},
    {"the account changed", [&] { edit(0, [&](TsxModelOperation& AOp) { AOp.Account = Rows.Bank; }); }},
    // The history keeps the dates it holds: another year is the operation deleted there and
    // added in that year, under its identity.
    {"moved into another past year", [&] { move(0, Year - 4); }},
    {"moved into a later year", [&] { move(0, Year + 1); }},
    {"moved back", [&] { move(0, Year - 2); }},
    {"the tags taken off", [&] { edit(1, [&](TsxModelOperation& AOp) { AOp.Tags.clear(); }); }},
    {"made a plan", [&] { edit(2, [&](TsxModelOperation& AOp) { AOp.Plan = true; }); }},
    {"the plan made a fact", [&] { edit(2, [&](TsxModelOperation& AOp) { AOp.Plan = false; }); }},
    {"deleted",
     [&] {
       deleted = PastOperations[2];
       ASSERT_TRUE(Pages->HystOps()->DeleteOperationRequest(deleted.ID));
       PastOperations.erase(PastOperations.begin() + 2);
     }},
    {"added again under the same identity", [&] { add(deleted); }},
    {"a cheque of three rows in a past year",
     [&] {
       TsxModelOperation head = past(Chart.Expenses, TsxModelType::Expense, Year - 3, 0, {Rows.Tags[2]});
       head.Cheque = head.ID;
       std::vector<TsxModelOperation> items;
       for (const auto& [category, sum] : {std::pair{Rows.Food, 10.1}, {Rows.Bread, 20.2}, {Rows.Transport, 30.3}}) {
         TsxModelOperation item = head;
         item.ID = QUuid::createUuid();
         item.Category = category;
         item.Sum = sum;
         head.Sum += sum;
         items.push_back(item);
       }
       add(head);
       for (const TsxModelOperation& item : items)
         add(item);
     }},
  };
  // Each step on a fresh open of the file, then all of them in one session, then each again
  // with all years in view, then with the year before in view (the year that was shown past).
  for (const int pass : {0, 1, 2, 3}) {
    const bool allYears = pass == 2, reopen = pass != 1;
    if (allYears) {
      ShowAllYears(true);
      SaveAndReopen();
      KeptYears.insert(Year - 1);
    }
    if (pass == 3) {
      ShowAllYears(false);
      TsxPeriodController* periods = Pages->GetPeriodController();
      periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(Year - 1), TsxDateRoutines::LastDateOfAYear(Year - 1));
      periods->SetCurrentPeriodValue(Year - 1);
      Pages->SaveConfig(File());
      Pages->LoadData(File());
      ASSERT_TRUE(Pages->DataLoadOK());
      Year = periods->Year();
      // What was the year shown is a past year now.
      PastOperations.insert(PastOperations.end(), Operations.begin(), Operations.end());
      Operations.clear();
      QCoreApplication::processEvents();
      const std::string differences = Differences();
      ASSERT_TRUE(differences.empty()) << "the year before shown:\n" << differences;
    }
    const auto session = [&](const std::string& AWhere) {
      const auto figures = CarriedIn(Pages->MoneyControl());
      SaveAndReopen();
      const std::string differences = CarriedInDifferences(figures, CarriedIn(Pages->MoneyControl()));
      EXPECT_TRUE(differences.empty()) << AWhere << ":\n" << differences;
    };
    const std::string mode = pass == 0 ? "the year, " : pass == 1 ? "the year, one session, " : "all years, ";
    for (const TsxStep& step : steps) {
      step.Do();
      if (HasFatalFailure())
        return;
      QCoreApplication::processEvents();
      const std::string where = mode + step.Name;
      const std::string differences = Differences();
      ASSERT_TRUE(differences.empty()) << where << ":\n" << differences;
      if (reopen)
        session(where);
    }
    if (!reopen)
      session(mode + "at the end");
  }
}

// Tagged expenses of a past year whose totals the file keeps (saved with all years in view) and
// of a year it keeps none of, then the main currency converted into another and back, in the
// year view and in all years, at rates that leave each amount almost half a kopeck to round:
// the carried-in totals equal the model's at once, and the rows of the tag under the groups
// keep totals that are the sums of the rounded amounts, also when the file is saved right after
// the change, so the next open recomputes nothing.
TEST_F(ModelSequenceTest, TaggedPastExpensesKeepTotalsAFreshOpenAgreesWithAfterAConversion)
{
  MakeRows();
  for (int i = 0; i < 12; ++i) {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Category = i % 2 ? Rows.Food : Rows.Bread;
    op.Account = Rows.Cash;
    op.Type = TsxModelType::Expense;
    op.Year = Year - 1;
    op.Month = 1 + i;
    op.Day = 10;
    // Each a kopeck count that leaves almost half a kopeck to round at 0,0125.
    op.Sum = 1000.39 + 0.8 * i;
    op.Tags = {Rows.Tags[0]};
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  TsxModelOperation now = PastOperations.front();
  now.ID = QUuid::createUuid();
  now.Year = Year;
  Add(now);
  ShowAllYears(true);
  SaveAndReopen();
  KeptYears.insert(Year - 1);
  ShowAllYears(false);
  // And a year the file keeps no totals of: its operations alone make what it carries in.
  for (TsxModelOperation op : std::vector<TsxModelOperation>(PastOperations.begin(), PastOperations.begin() + 3)) {
    op.ID = QUuid::createUuid();
    op.Year = Year - 2;
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  SaveAndReopen();
  struct TsxChange
  {
    const char* Name;
    bool AllYears;
    QByteArray Code;
    bool Replace;
    double Rate;
  };
  for (const TsxChange& change : {TsxChange{"the year, RUB to USD at 0.0125", false, "USD", false, 0.0125},
                                  TsxChange{"the year, USD to RUB at 80.37", false, "RUB", false, 80.37},
                                  TsxChange{"the year, RUB to USD relabelled", false, "USD", true, 1},
                                  TsxChange{"all years, USD to RUB relabelled", true, "RUB", true, 1},
                                  TsxChange{"all years, RUB to USD at 0.0125", true, "USD", false, 0.0125},
                                  TsxChange{"all years, USD to RUB at 80.37", true, "RUB", false, 80.37}}) {
    if (Pages->GetPeriodController()->AllYearsMode() != change.AllYears) {
      ShowAllYears(change.AllYears);
      SaveAndReopen();
    }
    ChangeMainCurrency(change.Code, change.Replace, change.Rate);
    // Saved at once, as the program saves after the change, before its event loop runs again.
    Pages->SaveConfig(File());
    Pages->SaveData(File());
    TsxFiles::FlushBuffers();
    std::string differences = Differences();
    ASSERT_TRUE(differences.empty()) << change.Name << ":\n" << differences;
    SaveAndReopen();
    EXPECT_EQ(RecomputedYears(), std::set<int>()) << change.Name;
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << change.Name << ", saved and opened:\n" << differences;
  }
}

// More past operations than one block of the carried-in records holds, of a few kinds over
// several past years: after a fresh open, after the first and the last of them are deleted,
// after a second load into the same pages and once the year before is shown, the main table
// equals the model.
TEST_F(ModelSequenceTest, PastOperationsBeyondABlockCarryInAsTheModelAfterDeletesAndReloads)
{
  MakeRows();
  const QUuid categories[] = {Rows.Food, Rows.Bread, Rows.Transport, Rows.Job};
  for (int i = 0; i < 4200; ++i) {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Category = categories[i % 4];
    op.Type = i % 4 == 3 ? TsxModelType::Income : TsxModelType::Expense;
    op.Account = i % 5 == 0 ? Rows.Bank : Rows.Cash;
    op.Year = Year - 1 - i % 6;
    op.Month = 1 + i % 12;
    op.Day = 1 + i % 28;
    op.Plan = i % 7 == 0;
    op.Sum = 1 + (i % 101) * 0.37;
    if (i % 11 == 0 && op.Type == TsxModelType::Expense)
      op.Tags = {Rows.Tags[i % 3]};
    ASSERT_NE(Pages->HystOps()->AddOperation(InfoOf(op)), nullptr) << Describe(op);
    PastOperations.push_back(op);
  }
  SaveAndReopen();
  std::string differences = Differences();
  ASSERT_TRUE(differences.empty()) << "after the open:\n" << differences;
  for (const std::size_t index : {PastOperations.size() - 1, std::size_t(0)}) {
    ASSERT_TRUE(Pages->HystOps()->DeleteOperationRequest(PastOperations[index].ID));
    PastOperations.erase(PastOperations.begin() + static_cast<std::ptrdiff_t>(index));
    QCoreApplication::processEvents();
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << "deleted " << index << ":\n" << differences;
  }
  Pages->SaveConfig(File());
  Pages->SaveData(File());
  TsxFiles::FlushBuffers();
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  Pages->EnsureHistoryLoaded();
  QCoreApplication::processEvents();
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << "loaded again:\n" << differences;
  TsxPeriodController* periods = Pages->GetPeriodController();
  periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(Year - 1), TsxDateRoutines::LastDateOfAYear(Year - 1));
  periods->SetCurrentPeriodValue(Year - 1);
  Pages->SaveConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  Pages->EnsureHistoryLoaded();
  Year = periods->Year();
  PastOperations.insert(PastOperations.end(), Operations.begin(), Operations.end());
  Operations.clear();
  QCoreApplication::processEvents();
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << "the year before shown:\n" << differences;
}
