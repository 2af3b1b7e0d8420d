// The data migrations on bare grids: tables of operations before and after the account-value
// and the transfer-data steps, tag names becoming tag IDs, tags filed under their groups,
// lost category titles restored, and the chain of steps with a failure that stops it at the
// version below and a rerun that finishes it.

#include "core/sxCommonTypes.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsTags.h"
#include "persistence/sxDataPatchers.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxPatchTestPages.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using MOT = TsxMoneyOperationType;
using sxTest::TsxPatchTestPages;

// The ID of the currency whose code is ACode in the global currency list; the tests pass only
// codes that list holds (USD, EUR, RUB).
QUuid Currency(const char* ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

using sxTest::Date;

// Each test starts from bare pages that already carry the default accounts, so portfolio rows can
// be found by their appointment.
class DataPatchers : public testing::Test
{
protected:
  void SetUp() override { TsxPatcher_InitDefaultAccounts().PatchTarget(FPages.Target()); }

  // Looks a portfolio row up by its appointment string, such as
  // "Portfolio:AccountCurrent:Cash:EUR", and returns its ID.
  QUuid RowID(const char* ACode) { return FPages.Portfolio()->RowByAppointment(QByteArray(ACode))->ID(); }

  // An operation in the operations grid (this year) or in the history (an earlier year).
  TsxMoneyOperationRow* Add(TsxMoneyOperationInfo AInfo, bool AHistory = false)
  {
    // Each call gets a fresh operation ID and the fixture's one category, whatever AInfo held.
    AInfo.OperationID = QUuid::createUuid();
    AInfo.CategoryID = FCategory;
    // The date has to match the grid chosen in the return below: 2024 for the operations grid,
    // 2020 for the history.
    AInfo.OperationDate = AHistory ? Date(2020, 5, 5) : Date(2024, 5, 5);
    if (AInfo.OperationType == MOT::mtpUnknown)
      AInfo.OperationType = MOT::mtpExpenses;
    // An income or expense without an account names the holding it was paid from.
    if (AInfo.AccountID.isNull() && AInfo.PortfolioCategoryID.isNull())
      AInfo.PortfolioCategoryID = QUuid::createUuid();
    return AHistory ? FPages.History()->AddOperation(AInfo) : FPages.Operations()->AddOperation(AInfo);
  }
  // Searches the operations grid first, then the history, and stops at the first grid holding
  // ARow; a row in neither leaves the info as constructed.
  TsxMoneyOperationInfo Read(TsxMoneyOperationRow* ARow)
  {
    TsxMoneyOperationInfo info;
    for (TsxCustomMoneyOperationsGrid* grid : {FPages.MoneyOperations(), FPages.HistoryOperations()})
      if (const int index = grid->RowIndexOf(ARow); index >= 0) {
        grid->GetOperations(index, info);
        break;
      }
    return info;
  }

  // The grids the patchers run on; FPages.Target() hands them to every PatchTarget call.
  TsxPatchTestPages FPages;
  const QUuid FCategory = QUuid::createUuid();
};

// The currency rate is fixed at 90, so Sum is ACurrencySum times 90: 100 USD gives a Sum of 9000.
// The cases below rest on that rate.
TsxMoneyOperationInfo Op(MOT AType, const char* ACurrency, double ACurrencySum, double AAccSum, double AAccRate)
{
  TsxMoneyOperationInfo info;
  info.OperationType = AType;
  info.CurrencyID = Currency(ACurrency);
  info.CurrencySum = ACurrencySum;
  info.CurrencyRate = 90;
  info.Sum = ACurrencySum * 90;
  info.AccSum = AAccSum;
  info.AccRate = AAccRate;
  return info;
}

} // namespace

TEST_F(DataPatchers, AccountValuesFollowTheFirstRuleThatApplies)
{
  const QUuid rubCash = RowID("Portfolio:AccountCurrent:Cash:RUB");
  const QUuid eurCash = RowID("Portfolio:AccountCurrent:Cash:EUR");
  struct Case
  {
    const char* name;
    TsxMoneyOperationInfo before;
    QUuid account;
    double accSum;
    double accRate;
    bool history = false;
  };
  // Worked cases: on the RUB account, 100 USD at rate 90 becomes AccSum 9000 at AccRate 90; "both
  // sums" gives 90 / 100 = 0.9; "rate only" gives 0.9 × 100 = 90; "equal sums" gives rate 1; an
  // unknown account keeps 5 and 2 as they were.
  Case cases[] = {
    {"income without account", Op(MOT::mtpIncomes, "USD", 100, 7, 3), QUuid(), 100, 1},
    {"expense without account, history", Op(MOT::mtpExpenses, "EUR", 50, 0, 0), QUuid(), 50, 1, true},
    {"capitalisation", Op(MOT::mtpPortfolioIncPos, "USD", 100, 0, 0), sxConstants::CapitalizationAccountID, 100, 1},
    {"account in the operation's currency", Op(MOT::mtpExpenses, "EUR", 100, 0, 0), eurCash, 100, 1},
    {"account in the main currency", Op(MOT::mtpExpenses, "USD", 100, 0, 0), rubCash, 9000, 90},
    {"equal sums", Op(MOT::mtpExpenses, "USD", 100, 100, 0), eurCash, 100, 1},
    {"both sums", Op(MOT::mtpExpenses, "USD", 100, 90, 0), eurCash, 90, 0.9},
    {"rate only", Op(MOT::mtpExpenses, "USD", 100, 0, 0.9), eurCash, 90, 0.9},
    {"nothing known", Op(MOT::mtpExpenses, "USD", 100, 0, 0), eurCash, 0, 0},
    {"no such account", Op(MOT::mtpExpenses, "USD", 100, 5, 2), QUuid::createUuid(), 5, 2},
  };
  std::vector<TsxMoneyOperationRow*> rows;
  for (Case& c : cases) {
    // A null account on the income and expense cases makes Add give them a holding, as such
    // operations need.
    c.before.AccountID = c.account;
    rows.push_back(Add(c.before, c.history));
    ASSERT_NE(rows.back(), nullptr) << c.name;
  }
  // PatchTarget returns the step's own version, which the chain test below counts steps by.
  EXPECT_EQ(TsxPatcher_InitAccRelatedValues().PatchTarget(FPages.Target()), 2016316u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const TsxMoneyOperationInfo after = Read(rows[i]);
    EXPECT_DOUBLE_EQ(after.AccSum, cases[i].accSum);
    EXPECT_DOUBLE_EQ(after.AccRate, cases[i].accRate);
    // The step may change only the account values; the amount in the operation's currency must
    // stay as it was.
    EXPECT_DOUBLE_EQ(after.CurrencySum, cases[i].before.CurrencySum);
  }
  // The patch must leave no update of the pages open, or the grids would stay locked after it.
  EXPECT_EQ(FPages.UpdateDepth, 0);
}

TEST_F(DataPatchers, TransferValuesFollowTheHoldingsCurrency)
{
  const QUuid eurCash = RowID("Portfolio:AccountCurrent:Cash:EUR");
  const QUuid rubCash = RowID("Portfolio:AccountCurrent:Cash:RUB");
  const QUuid usdDeposit = RowID("Portfolio:Investments:Deposit:Multy-USD");
  const QUuid eurDeposit = RowID("Portfolio:Investments:Deposit:Multy-EUR");
  const QUuid rubDeposit = RowID("Portfolio:Investments:Deposit:Multy-RUR");
  struct Case
  {
    const char* name;
    const char* currency;
    QUuid holding;
    QUuid account;
    double transferSum;
    double transferRate;
  };
  // Every case starts with transfer 7 at rate 3, so 7 and 3 in a result mean "left alone". No
  // holding clears both; a USD holding takes the 100 at rate 1; the RUB holding takes 100 × 90 =
  // 9000 at 90; a EUR holding with a EUR account takes the account values 95 at 0.95.
  const Case cases[] = {
    {"no holding", "USD", QUuid(), rubCash, 0, 0},
    {"holding in the operation's currency", "USD", usdDeposit, rubCash, 100, 1},
    {"holding in the main currency", "USD", rubDeposit, eurCash, 9000, 90},
    {"account in the holding's currency", "USD", eurDeposit, eurCash, 95, 0.95},
    {"nothing known", "USD", eurDeposit, rubCash, 7, 3},
    {"no such holding", "USD", QUuid::createUuid(), rubCash, 7, 3},
  };
  std::vector<TsxMoneyOperationRow*> rows;
  for (const Case& c : cases) {
    // AccSum 95 and AccRate 0.95 are what the case with a EUR holding and a EUR account copies
    // into the transfer.
    TsxMoneyOperationInfo info = Op(MOT::mtpPortfolioIncPos, c.currency, 100, 95, 0.95);
    info.PortfolioCategoryID = c.holding;
    info.AccountID = c.account;
    info.TransferSum = 7;
    info.TransferRate = 3;
    rows.push_back(Add(info));
    ASSERT_NE(rows.back(), nullptr) << c.name;
  }
  // The fix step is the same step over again, with its own versions.
  int written = 0;
  // Counts the rows the step writes through the operations grid's after-edit callback.
  FPages.Operations()->SetOnAfterEdit([&written](QObject*, int, const TsxMoneyOperationInfo*) { ++written; });
  EXPECT_EQ(TsxPatcher_FixTransferData().PatchTarget(FPages.Target()), 2018345u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const TsxMoneyOperationInfo after = Read(rows[i]);
    EXPECT_DOUBLE_EQ(after.TransferSum, cases[i].transferSum);
    EXPECT_DOUBLE_EQ(after.TransferRate, cases[i].transferRate);
  }
  // Those whose values changed were written; run again, the step finds every value in place
  // and writes (and binds anew) no operation.
  EXPECT_EQ(written, 4);
  written = 0;
  EXPECT_EQ(TsxPatcher_FixTransferData().PatchTarget(FPages.Target()), 2018345u);
  EXPECT_EQ(written, 0);
  // The callback holds a reference to the local counter, so it is cleared before the counter goes
  // out of scope.
  FPages.Operations()->SetOnAfterEdit({});
}

TEST_F(DataPatchers, StoredTagNamesBecomeTagIDs)
{
  TsxTagsControl* tags = FPages.Tags();
  TsxPatcher_InitTagGroups().PatchTarget(FPages.Target());
  const QUuid sea = tags->AddTag(QStringLiteral("Море"), QString(), QUuid())->ID();
  const QUuid trip = tags->AddTag(QStringLiteral("Отпуск"), QString(), QUuid())->ID();
  // The expected text has uppercase GUIDs, each followed by ";", in the order the names stand in
  // the input: "Отпуск" first, then "Море".
  const QByteArray ids =
    sxGUIDRoutines::GUIDToAnsiString(trip).toUpper() + ';' + sxGUIDRoutines::GUIDToAnsiString(sea).toUpper() + ';';
  // The blank entry and the unknown "Нет" are dropped, and "море" matches "Море" although its case
  // differs.
  EXPECT_EQ(ConvertTagNamesIntoTagIDs(tags->EntityRepository().get(), QStringLiteral("Отпуск; \t;море;Нет;")), ids);
  EXPECT_EQ(ConvertTagNamesIntoTagIDs(tags->EntityRepository().get(), QStringLiteral(" ;Нет")), QByteArray());

  TsxMoneyOperationRow* named = Add(Op(MOT::mtpExpenses, "RUB", 10, 0, 0));
  TsxMoneyOperationRow* oldHistory = Add(Op(MOT::mtpExpenses, "RUB", 10, 0, 0), true);
  TsxMoneyOperationRow* unknown = Add(Op(MOT::mtpExpenses, "RUB", 10, 0, 0));
  // Tag names are written where tag IDs belong, which is what the step converts.
  SetOperationRowTagIDs(named, QByteArray("Отпуск;Море"), nullptr);
  SetOperationRowTagIDs(oldHistory, QByteArray("Отпуск;Море"), nullptr);
  SetOperationRowTagIDs(unknown, QByteArray("Нет"), nullptr);
  EXPECT_EQ(TsxPatcher_InitTagIDs().PatchTarget(FPages.Target()), 2016330u);
  EXPECT_EQ(Read(named).TagList, ids);
  EXPECT_EQ(Read(oldHistory).TagList, ids);
  // A list that names no known tag becomes empty rather than keeping the name.
  EXPECT_EQ(Read(unknown).TagList, QByteArray());
}

TEST_F(DataPatchers, TopLevelTagsAreFiledUnderTheirGroups)
{
  TsxTagsControl* tags = FPages.Tags();
  TsxTagGroup* people = tags->CreateTagGroup(QStringLiteral("Люди"), QString(), TsxTagSemanticGroup::tgIdentity);
  people->SetPrefix(QStringLiteral("пе"));
  const auto topLevel = [tags](const char* AName) {
    TsxTagsControlCategoryRow* tag = tags->AddTag(QString::fromUtf8(AName), QString(), QUuid());
    tag->SetParentRow(nullptr);
    return tag;
  };
  // "Петров" starts with the group's prefix "пе" and goes under "Люди". "Пе", which is no more
  // than the prefix, and "Море" go to the miscellaneous tags.
  TsxTagsControlCategoryRow* petrov = topLevel("Петров");
  TsxTagsControlCategoryRow* shortName = topLevel("Пе");
  TsxTagsControlCategoryRow* sea = topLevel("Море");
  EXPECT_EQ(TsxPatcher_LinkTagsToGroups().PatchTarget(FPages.Target()), 2017341u);
  EXPECT_EQ(petrov->GetParentRow(), people);
  EXPECT_EQ(shortName->GetParentRow(), tags->MiscTags());
  EXPECT_EQ(sea->GetParentRow(), tags->MiscTags());
  EXPECT_EQ(tags->RowByAppointment("TARGET") != nullptr, true);
}

TEST_F(DataPatchers, BuiltInCategoriesWithoutTitleGetTheCataloguesTitle)
{
  TsxPatcher_InitDefaultCategories().PatchTarget(FPages.Target());
  TsxMoneyControl* mc = FPages.MoneyControlGrid();
  auto* meat = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(mc->RowByAppointment("Overturns:Expenses:Food:Meat"));
  auto* fish = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(mc->RowByAppointment("Overturns:Expenses:Food:Fish"));
  ASSERT_TRUE(meat && fish);
  meat->SetTitle(QString());
  fish->SetTitle(QString());
  // A title is restored only on built-in categories; a row marked as added by the user keeps its
  // empty stored title.
  fish->SetUserbyAdded(true);
  EXPECT_EQ(TsxPatchRestoreCatNamesForMC().PatchTarget(FPages.Target()), 2018353u);
  EXPECT_EQ(meat->Title(), QStringLiteral("Мясные продукты"));
  EXPECT_TRUE(fish->StoredTitle().isEmpty());
}

namespace {

// Clears the patcher factory and registers the data patchers again, so each test sees the same
// chain. The resolver points every step at the fixture's pages.
class DataPatchChain : public DataPatchers
{
protected:
  void SetUp() override
  {
    DataPatchers::SetUp();
    TsxFilePatcherFactory::Clear();
    sxDataPatchers::RegisterDataPatchers();
    sxSetPatchTargetResolver([this](TsxMoneyPages*, IsxAppManagerFacade*) { return FPages.Target(); });
  }
  // The resolver's lambda captures this fixture, so it is reset before the fixture is destroyed.
  void TearDown() override { sxSetPatchTargetResolver({}); }

  // Runs the chain from AVersion and records each step's version through the callback. The version
  // reached is returned in AReached. Pages and app manager are null because the resolver ignores
  // them.
  std::vector<std::uint32_t> Run(std::uint32_t AVersion, std::uint32_t& AReached)
  {
    std::vector<std::uint32_t> steps;
    AReached =
      sxDataPatchers::RunDataPatches(nullptr, nullptr, AVersion, [&steps](std::uint32_t V) { steps.push_back(V); });
    return steps;
  }
};

// Accounting whose MinOperationDate throws, so a step that asks it for the first operation's date
// fails.
class TsxFailingAccounting : public IsxPatchAccounting
{
public:
  double MinOperationDate() override { throw std::runtime_error("no operations service"); }
  void SetStartYear(int) override {}
};

} // namespace

TEST_F(DataPatchChain, EveryOlderVersionReachesTheCurrentOne)
{
  const struct
  {
    std::uint32_t from;
    size_t steps;
  } cases[] = {{0, 7}, {2015001, 7}, {2016316, 6}, {2016318, 5}, {2018353, 1}, {sxCurrentDataVersion, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    std::uint32_t reached = 0;
    const std::vector<std::uint32_t> steps = Run(c.from, reached);
    EXPECT_EQ(reached, sxCurrentDataVersion);
    EXPECT_EQ(steps.size(), c.steps);
  }
  std::uint32_t reached = 0;
  EXPECT_EQ(Run(2016318, reached), (std::vector<std::uint32_t>{2016330, 2017341, 2018345, 2018353, 2020377}));
}

TEST_F(DataPatchChain, AFailedStepStopsTheChainBelowItAndRunsAgainNextTime)
{
  TsxFailingAccounting failing;
  sxSetPatchTargetResolver([this, &failing](TsxMoneyPages*, IsxAppManagerFacade*) {
    return TsxPatchTarget{&FPages, &failing};
  });
  std::uint32_t reached = 0;
  // The step at 2020377 fails on the throwing accounting, so the chain stops at the version below
  // it, 2018353, and lists only the steps that finished.
  EXPECT_EQ(Run(2016330, reached), (std::vector<std::uint32_t>{2017341, 2018345, 2018353}));
  EXPECT_EQ(reached, 2018353u);
  // The pages' update nesting is balanced even though a step threw.
  EXPECT_EQ(FPages.UpdateDepth, 0);

  sxSetPatchTargetResolver([this](TsxMoneyPages*, IsxAppManagerFacade*) { return FPages.Target(); });
  // A rerun from the reached version runs only the step that failed, now that the accounting
  // works.
  EXPECT_EQ(Run(reached, reached), (std::vector<std::uint32_t>{2020377}));
  EXPECT_EQ(reached, sxCurrentDataVersion);
  EXPECT_EQ(FPages.Accounting.StartYear, 2023);
}
