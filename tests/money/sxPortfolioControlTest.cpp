// The portfolio control: the cash account in the main currency, the record of a new operation
// started from a cell, the wiring of a holding as it joins (or changes) its kind, the chained
// period rests, the instrument lists and their rates (also from worker threads), the look-ups,
// focus and drop rules, and the entities of the holdings.

#include "core/sxDateRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyEntity.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "sxTestDate.h"
#include "sxTestEntity.h"
#include "sxTestPeriodRelay.h"
#include "sxTestPortfolioFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace sxTest;

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;
using MOT = TsxMoneyOperationType;
using REQ = TsxRequiredAttribute;
using CFP = TsxCategoryRowConfigProperty;

// Tests the portfolio grid through a subclass that makes AcceptsDrop, ClearRowValues and NodeOf
// public, adds holdings by code, title and currency under a kind row, and keeps a pointer to the
// entity factory the grid creates. Most tests build holdings with AddHolding and reach their cells
// through Node(row, column getter). They then change values, register nodes at summary nodes, move
// rows or delete them, and read the sums that come out on the holding, its kind and its group. Two
// tests build a plain TsxPortfolioControl, tear it down and delete it themselves. Tests that hand
// the grid a local instrument list or currency list set it back to nullptr before the local goes
// out of scope.
class TestControl : public TsxPortfolioControl
{
public:
  using TsxPortfolioControl::AcceptsDrop;
  using TsxPortfolioControl::ClearRowValues;
  using TsxPortfolioControl::NodeOf;
  using TsxPortfolioControl::TsxPortfolioControl;

  // Adds a row under AParent through the grid's AddNewRow, using an appointment built from the
  // code and title, and returns it as a portfolio holding. The result is nullptr when the new row
  // is of another type. A non-empty currency code is looked up in the global currency list and set
  // on the row. An empty code leaves the currency the row got when it was made, which the gold
  // holding in CurrencyOfAHoldingBringsItsCodeAndRate relies on.
  TsxPortfolioCategoryRow* AddHolding(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent,
                                      const QByteArray& ACurrency = "RUB")
  {
    const TsxAppointment appointment{ACode, ATitle};
    // AddNewRow returns a row index; GetRow turns it into the row, and the dynamic_cast filters
    // out any row that is not a portfolio category row.
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, AParent)));
    if (row && !ACurrency.isEmpty())
      row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->ID());
    return row;
  }
  // The visible holdings under the row.
  std::vector<TsxPortfolioCategoryRow*> Holdings(TsxTreeRow* AParent) const
  {
    // Only direct children of AParent are examined, so rows nested deeper are not returned, and
    // children that are not Visible() are skipped.
    std::vector<TsxPortfolioCategoryRow*> result;
    for (int i = 0; i < AParent->ChildRowsCount(); ++i)
      if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(AParent->ChildRow(i)); row && row->Visible())
        result.push_back(row);
    return result;
  }

  // Set each time the grid asks for an entity factory. The caller of CreateEntityFactory owns the
  // factory through the returned unique_ptr, so this pointer is only good while that owner keeps
  // it.
  TsxTestEntityFactory* Factory = nullptr;

protected:
  // Gives the grid the test entity factory, taking the raw pointer before ownership moves out with
  // the return.
  std::unique_ptr<TsxCustomEntityFactory> CreateEntityFactory() override
  {
    auto factory = std::make_unique<TsxTestEntityFactory>();
    Factory = factory.get();
    return factory;
  }
};

// Adds helpers on top of TsxPortfolioGridTest: a second grid, an empty configuration load, the
// cash kind and currency IDs by code.
class PortfolioControlFixture : public TsxPortfolioGridTest<TestControl>
{
protected:
  // A further grid of the same type, bound to the same period controller, for tests that need rows
  // from a grid other than FGrid.
  TestControl* NewControl() { return NewGrid(&FController); }
  // A configuration load of an empty file.
  void LoadEmptyConfig()
  {
    // The guard marks the grid as loading a configuration with no file name. Clearing inside it
    // and committing runs whatever the end of a load does, which in the first test is what
    // produces the main-currency cash account.
    TsxGridLoadGuard load(*FGrid, TsxGridLoadGuard::glpConfig, nullptr, QString());
    FGrid->ClearGrid();
    load.Commit();
  }
  // The cash kind under the current-accounts group, the parent of all cash holdings in these
  // tests.
  TsxTreeRow* Cash() const { return FGrid->AccountCurrents()->Cash(); }
  static QUuid CurrencyID(const QByteArray& ACode)
  {
    // Uses the same global currency list as AddHolding, so the IDs compare equal to the ones set
    // on holdings.
    return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
  }
};

} // namespace

// --- the cash account in the main currency ---------------------------------------------------

TEST_F(PortfolioControlFixture, NewFileGetsOneVisibleCashAccountInTheMainCurrency)
{
  // The kind's "Dummy" placeholder carries the main currency too: it must not pass for an
  // account that only needs showing.
  ASSERT_EQ(Cash()->ChildRowsCount(), 1);
  // Before any load the kind has exactly one child, a placeholder row that already carries RUB,
  // the main currency in these tests.
  auto* placeholder = dynamic_cast<TsxPortfolioCategoryRow*>(Cash()->ChildRow(0));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->CurrencyID(), CurrencyID("RUB"));

  // After an empty load, Holdings counts visible children only. The one it finds is a user-added
  // account titled for cash, not the placeholder made visible.
  LoadEmptyConfig();
  std::vector<TsxPortfolioCategoryRow*> shown = FGrid->Holdings(Cash());
  ASSERT_EQ(shown.size(), 1u);
  TsxPortfolioCategoryRow* cash = shown.front();
  EXPECT_EQ(cash->StoredTitle(), QStringLiteral("Наличные"));
  // The account's code is the kind's code, a colon and the currency code, for example the kind's
  // code followed by ":RUB".
  EXPECT_EQ(cash->Appointment(), Cash()->Appointment() + ":RUB");
  EXPECT_EQ(cash->CurrencyID(), CurrencyID("RUB"));
  EXPECT_EQ(cash->CurrencyCode(), QByteArray("RUB"));
  EXPECT_TRUE(cash->UserbyAdded());
  EXPECT_FALSE(cash->UserConfig()->Hidden());
  // Cash is counted in money, so quantitative accounting is forbidden for it.
  EXPECT_EQ(cash->UserConfig()->QuantitativeAccounting(), REQ::reqForbidden);
  // Adding the account must count as a change to the data.
  EXPECT_TRUE(FGrid->DataChanged());
  // The in-use look-up must find the same row as the plain currency look-up under Cash, so the new
  // account counts as the RUB account in use.
  EXPECT_EQ(FGrid->IndexOfCurrencyInUse(CurrencyID("RUB"), Cash()), FGrid->IndexOfCurrency(CurrencyID("RUB"), Cash()));

  // Once there, the rule adds nothing.
  FGrid->SetChangesApplyed();
  // With changes marked applied, a second run must neither add an account nor mark the data
  // changed again.
  FGrid->CheckForMainCurrencyDefaultAccount();
  EXPECT_EQ(FGrid->Holdings(Cash()).size(), 1u);
  EXPECT_FALSE(FGrid->DataChanged());
}

// The account first made for the main currency, relabelled into another one, keeps its code:
// the account made anew for the main currency gets a code of its own, so that a file never
// holds two rows of one code (a later open would take one for the other).
TEST_F(PortfolioControlFixture, ACashAccountMadeAgainForTheMainCurrencyTakesACodeNoRowHas)
{
  LoadEmptyConfig();
  std::vector<TsxPortfolioCategoryRow*> shown = FGrid->Holdings(Cash());
  ASSERT_EQ(shown.size(), 1u);
  TsxPortfolioCategoryRow* relabelled = shown.front();
  const QByteArray code = Cash()->Appointment() + ":RUB";
  ASSERT_EQ(relabelled->Appointment(), code);
  // Each round moves the newest RUB account to USD, so the rule has to make another RUB account.
  // Round 2 yields code + ":2" and round 3 yields code + ":3". Every relabelled row keeps its old
  // code and is still found by it.
  for (int round = 2; round <= 3; ++round) {
    const QByteArray kept = relabelled->Appointment();
    relabelled->SetCurrencyID(CurrencyID("USD"));
    FGrid->CheckForMainCurrencyDefaultAccount();
    shown = FGrid->Holdings(Cash());
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(round));
    // The new account is whichever end of the shown list is not the relabelled row, so the check
    // does not depend on where the grid inserts it.
    TsxPortfolioCategoryRow* made = shown.back() == relabelled ? shown.front() : shown.back();
    EXPECT_EQ(made->CurrencyID(), CurrencyID("RUB"));
    EXPECT_EQ(made->Appointment(), code + ':' + QByteArray::number(round));
    EXPECT_EQ(relabelled->Appointment(), kept);
    EXPECT_EQ(FGrid->RowByAppointment(kept), relabelled);
    relabelled = made;
  }
}

// A hidden RUB cash account satisfies the rule: it is unhidden, no row is added, and the row count
// stays the same.
TEST_F(PortfolioControlFixture, HiddenCashAccountIsShownInsteadOfAddingOne)
{
  TsxPortfolioCategoryRow* wallet = FGrid->AddHolding("Wallet", QStringLiteral("Кошелёк"), Cash());
  wallet->UserConfig()->SetHidden(true);
  const int rows = FGrid->RowCount();
  FGrid->CheckForMainCurrencyDefaultAccount();
  EXPECT_EQ(FGrid->RowCount(), rows);
  EXPECT_FALSE(wallet->UserConfig()->Hidden());
}

// --- a new operation from a cell -------------------------------------------------------------

TEST_F(PortfolioControlFixture, NewOperationFromACellTakesTheTypeAndCategoryOfTheCell)
{
  // Categories of another grid that the holdings are linked to, one per operations type.
  TestControl* other = NewControl();
  // Categories of the second grid, keyed by operations type. Their codes are "C" plus the enum's
  // integer value, so each code is distinct.
  std::map<MOT, TsxCategoryRow*> categories;
  for (MOT type : {MOT::mtpIncomes, MOT::mtpExpenses, MOT::mtpPortfolioDecPos, MOT::mtpPortfolioUnknown}) {
    TsxCategoryRow* row = other->AddHolding("C" + QByteArray::number(static_cast<int>(type)), QStringLiteral("к"),
                                            other->Actives()->Misc());
    row->SetOperationsType(type);
    categories[type] = row;
  }
  TsxPortfolioCategoryRow* loan = FGrid->AddHolding("Loan", QStringLiteral("Ипотека"), FGrid->Credits()->Targeted());
  TsxPortfolioCategoryRow* deposit =
    FGrid->AddHolding("Deposit", QStringLiteral("Вклад"), FGrid->Investments()->Deposits());
  // Both holdings are linked to all four categories; GetCategoryInfoByNode has to pick the one
  // whose type fits the clicked cell.
  for (TsxPortfolioCategoryRow* holding : {loan, deposit})
    for (auto& [type, row] : categories)
      holding->LinkedCategory(row);

  // Each case names a cell and the operation type and category type expected from it. Interest
  // gives a portfolio decrease on the loan and an income on the deposit, and fees give expenses.
  // Money in, money out and the current amount give position changes whose category is the one of
  // unknown type.
  struct
  {
    const char* Name;
    TsxPortfolioCategoryRow* Row;
    ColGetter Column;
    MOT Type;
    MOT CategoryType;
  } const cases[] = {
    {"loan interest", loan, &Columns::AccumulatedInterest, MOT::mtpPortfolioDecPos, MOT::mtpPortfolioDecPos},
    {"loan interest sum plan", loan, &Columns::AccumulatedInterestSumPlan, MOT::mtpPortfolioDecPos,
     MOT::mtpPortfolioDecPos},
    {"deposit interest", deposit, &Columns::AccumulatedInterest, MOT::mtpIncomes, MOT::mtpIncomes},
    {"fee", deposit, &Columns::AccumulatedFee, MOT::mtpExpenses, MOT::mtpExpenses},
    {"loan fee plan", loan, &Columns::AccumulatedFeePlan, MOT::mtpExpenses, MOT::mtpExpenses},
    {"bring out", deposit, &Columns::BringOut, MOT::mtpPortfolioDecPos, MOT::mtpPortfolioUnknown},
    {"bring out amount plan", deposit, &Columns::BringOutAmountPlan, MOT::mtpPortfolioDecPos, MOT::mtpPortfolioUnknown},
    {"bring in", deposit, &Columns::BringIn, MOT::mtpPortfolioIncPos, MOT::mtpPortfolioUnknown},
    {"current amount", loan, &Columns::CurrentAmount, MOT::mtpPortfolioIncPos, MOT::mtpPortfolioUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    // The info starts default-constructed. The cell fills in the operation type, the holding's ID,
    // the linked category's ID and the holding's currency.
    FGrid->GetCategoryInfoByNode(Node(c.Row, c.Column), info);
    EXPECT_EQ(info.OperationType, c.Type);
    EXPECT_EQ(info.PortfolioCategoryID, c.Row->ID());
    EXPECT_EQ(info.CategoryID, categories[c.CategoryType]->ID());
    EXPECT_EQ(info.CurrencyID, CurrencyID("RUB"));
  }
  // A type already chosen is kept for money in and out, and no category is looked up.
  TsxMoneyOperationInfo info;
  // A type already set before the call is kept for a money-in cell, and no category is then
  // chosen, so CategoryID stays null.
  info.OperationType = MOT::mtpPortfolioDecPos;
  FGrid->GetCategoryInfoByNode(Node(deposit, &Columns::BringIn), info);
  EXPECT_EQ(info.OperationType, MOT::mtpPortfolioDecPos);
  EXPECT_TRUE(info.CategoryID.isNull());
}

TEST_F(PortfolioControlFixture, NewOperationTakesTheUnitPriceOfPricedHoldings)
{
  TsxPortfolioCategoryRow* share =
    FGrid->AddHolding("MICEX:SBER", QStringLiteral("Сбербанк"), FGrid->Investments()->Securities());
  TsxPortfolioCategoryRow* car = FGrid->AddHolding("Car", QStringLiteral("Машина"), FGrid->Actives()->Vehicles());
  TsxPortfolioCategoryRow* wallet = FGrid->AddHolding("Wallet", QStringLiteral("Кошелёк"), Cash());
  // Rates are set by hand: 250 for the share, 900000 for the car, 3 for the cash holding.
  Node(share, &Columns::Rate)->SetValue(250);
  Node(car, &Columns::Rate)->SetValue(900000);
  Node(wallet, &Columns::Rate)->SetValue(3);
  // The rate becomes the unit price for a security on both cells tried, and for a vehicle on the
  // money-in cell only. A vehicle fee gets 0, and so does cash, which is counted in money.
  struct
  {
    const char* Name;
    TsxPortfolioCategoryRow* Row;
    ColGetter Column;
    double Price;
  } const cases[] = {
    {"security", share, &Columns::BringIn, 250},
    {"security fee", share, &Columns::AccumulatedFee, 250},
    {"vehicle", car, &Columns::BringIn, 900000},
    {"vehicle fee", car, &Columns::AccumulatedFee, 0},
    {"cash counted in money", wallet, &Columns::BringIn, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    FGrid->GetCategoryInfoByNode(Node(c.Row, c.Column), info);
    EXPECT_EQ(info.UnitPrice, c.Price);
    EXPECT_TRUE(info.CategoryID.isNull()); // linked to nothing
  }
}

// --- wiring ----------------------------------------------------------------------------------

TEST_F(PortfolioControlFixture, HoldingMovedBetweenKindsIsRewiredAndItsTotalsFollow)
{
  TsxTreeRow* bank = FGrid->AccountCurrents()->BankAccount();
  TsxTreeRow* deposits = FGrid->Investments()->Deposits();
  TsxPortfolioCategoryRow* account = FGrid->AddHolding("Account", QStringLiteral("Счёт"), bank);
  // 100 in, 30 out at rate 1 gives a current amount and sum of 70, and the 70 reaches both the
  // bank kind and the current-accounts group.
  Node(account, &Columns::BringInAmount)->SetValue(100);
  Node(account, &Columns::BringOutAmount)->SetValue(30);
  Node(account, &Columns::Rate)->SetValue(1);
  EXPECT_DOUBLE_EQ(Node(account, &Columns::CurrentAmount)->Value(), 70);
  EXPECT_DOUBLE_EQ(Node(account, &Columns::CurrentSum)->Value(), 70);
  EXPECT_DOUBLE_EQ(Node(bank, &Columns::CurrentSum)->Value(), 70);
  EXPECT_DOUBLE_EQ(Node(FGrid->AccountCurrents(), &Columns::CurrentSum)->Value(), 70);
  // An account shows no yield.
  EXPECT_FALSE(Node(account, &Columns::CurrentYield)->Enabled());

  // Moving the row under deposits must take its sum off bank and current accounts, both back to 0,
  // and add it to deposits and investments.
  account->SetParentRow(dynamic_cast<TsxTreeRow*>(deposits));
  EXPECT_DOUBLE_EQ(Node(bank, &Columns::CurrentSum)->Value(), 0);
  EXPECT_DOUBLE_EQ(Node(FGrid->AccountCurrents(), &Columns::CurrentSum)->Value(), 0);
  EXPECT_DOUBLE_EQ(Node(deposits, &Columns::CurrentSum)->Value(), 70);
  EXPECT_DOUBLE_EQ(Node(FGrid->Investments(), &Columns::CurrentSum)->Value(), 70);
  // Later edits follow the new wiring: 200 in less 30 out is 170, now counted under investments.
  Node(account, &Columns::BringInAmount)->SetValue(200);
  EXPECT_DOUBLE_EQ(Node(account, &Columns::CurrentAmount)->Value(), 170);
  EXPECT_DOUBLE_EQ(Node(FGrid->Investments(), &Columns::CurrentSum)->Value(), 170);
}

TEST_F(PortfolioControlFixture, EachGroupDisablesWhatItsHoldingsDoNotHave)
{
  // Which cells are enabled, read-only or configurable depends on the holding's kind. Cash has no
  // interest or planned fee, and a card has interest but no stated profit. Loan interest is
  // read-only while the loan fee is editable.
  TsxPortfolioCategoryRow* cash = FGrid->AddHolding("Wallet", QStringLiteral("Кошелёк"), Cash());
  TsxPortfolioCategoryRow* card =
    FGrid->AddHolding("Card", QStringLiteral("Карта"), FGrid->AccountCurrents()->DebitCard());
  TsxPortfolioCategoryRow* loan = FGrid->AddHolding("Loan", QStringLiteral("Кредит"), FGrid->Credits()->Consumer());
  TsxPortfolioCategoryRow* pension =
    FGrid->AddHolding("Pension", QStringLiteral("Пенсия"), FGrid->Actives()->Welfare());
  TsxPortfolioCategoryRow* share =
    FGrid->AddHolding("MICEX:GAZP", QStringLiteral("Газпром"), FGrid->Investments()->Securities());
  TsxPortfolioCategoryRow* deposit =
    FGrid->AddHolding("Deposit", QStringLiteral("Вклад"), FGrid->Investments()->Deposits());

  EXPECT_FALSE(Node(cash, &Columns::AccumulatedInterest)->Enabled());
  EXPECT_FALSE(Node(cash, &Columns::AccumulatedFeeSumPlan)->Enabled());
  EXPECT_TRUE(Node(card, &Columns::AccumulatedInterest)->Enabled());
  EXPECT_FALSE(Node(card, &Columns::StatedProfit)->Enabled());
  EXPECT_TRUE(Node(loan, &Columns::AccumulatedInterest)->Readonly());
  EXPECT_FALSE(Node(loan, &Columns::AccumulatedFee)->Readonly());
  EXPECT_FALSE(Node(pension, &Columns::AccumulatedFee)->Enabled());
  // Welfare interest is computed without summing sub-values.
  EXPECT_EQ(Node(pension, &Columns::AccumulatedInterest)->CalcType(), TsxNodeValueCalcType::ndcNoSubValues);
  EXPECT_FALSE(pension->ConfigurableProperties().Contains(CFP::cfpTitle));
  EXPECT_FALSE(share->ConfigurableProperties().Contains(CFP::cfpCurrency));
  EXPECT_TRUE(deposit->ConfigurableProperties().Contains(CFP::cfpTitle));
  // Of the two, only the security is priced automatically.
  EXPECT_TRUE(FGrid->IsAutoPricedCategory(share));
  EXPECT_FALSE(FGrid->IsAutoPricedCategory(deposit));
  // The consumer-credit kind is aggregated by subtraction, while the loan row under it reports
  // addition.
  EXPECT_EQ(FGrid->GetCategoryAggregationKind(FGrid->Credits()->Consumer()),
            static_cast<int>(TsxValueAggregation::vaSubstract));
  EXPECT_EQ(FGrid->GetCategoryAggregationKind(loan), static_cast<int>(TsxValueAggregation::vaAdd));
}

TEST_F(PortfolioControlFixture, PeriodRestsChainFromTheOpeningPosition)
{
  TsxPortfolioCategoryRow* account =
    FGrid->AddHolding("Account", QStringLiteral("Счёт"), FGrid->AccountCurrents()->BankAccount());
  // Opening rest of 100 that every period rest starts from.
  Node(account, &Columns::Incoming_Rests)->SetValue(100);
  const int row = FGrid->RowIndexOf(account);
  // Operations of March (a fact) and July (a plan) are linked into their period nodes.
  TsxPortfolioCategoryRow* operation = FGrid->AddHolding("Op", QStringLiteral("Операция"), nullptr);
  // Sets AValue on the operation row's node in column AOpCol and registers that node, by addition,
  // at the holding's node in column ATargetCol.
  const auto link = [&](int AOpCol, int ATargetCol, double AValue) {
    TsxCustomNode* node = operation->GetNode(AOpCol);
    node->SetValue(AValue);
    node->AsTreeNode()->RegisterAtSummaryNode(FGrid->GetGridNode(ATargetCol, row), TsxValueAggregation::vaAdd, true);
  };
  // 5 brought in as a March fact and -20 as a July plan.
  link(FGrid->ColIndexOf(Cols()->BringIn()), Cols()->PeriodFactCol(3), 5);
  link(FGrid->ColIndexOf(Cols()->BringOut()), Cols()->PeriodPlanCol(7), -20);
  // Fact rests chain month to month from 100: January and February stay 100, and by December the
  // March 5 is included, giving 105. Plan rests also start at 100: June is still 100 and December
  // is 100 - 20 = 80, without the fact amount.
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(Cols()->PeriodFactCol(1), row)->Value(), 100);
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(Cols()->PeriodFactCol(2), row)->Value(), 100);
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(Cols()->PeriodFactCol(12), row)->Value(), 105);
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(Cols()->PeriodPlanCol(6), row)->Value(), 100);
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(Cols()->PeriodPlanCol(12), row)->Value(), 80);
}

TEST_F(PortfolioControlFixture, ClearedHoldingLosesItsOperationsButKeepsItsPrice)
{
  TsxPortfolioCategoryRow* account =
    FGrid->AddHolding("Account", QStringLiteral("Счёт"), FGrid->AccountCurrents()->BankAccount());
  TsxPortfolioCategoryRow* operation = FGrid->AddHolding("Op", QStringLiteral("Операция"), nullptr);
  Node(operation, &Columns::BringInAmount)->SetValue(40);
  // 40 from the operation is registered at the holding's money-in node. The rate is set to 2, and
  // one internal link is counted.
  Node(operation, &Columns::BringInAmount)
    ->AsTreeNode()
    ->RegisterAtSummaryNode(Node(account, &Columns::BringInAmount), TsxValueAggregation::vaAdd, true);
  Node(account, &Columns::Rate)->SetValue(2);
  account->InternalLinksInc();
  // The current amount counts units, so it is 40 and not 40 times the rate.
  ASSERT_DOUBLE_EQ(Node(account, &Columns::CurrentAmount)->Value(), 40);
  // Clearing drops the registered sources and the link count, and the amount falls to 0. The rate
  // is a price rather than an operation, so it stays at 2.
  FGrid->ClearRowValues(FGrid->RowIndexOf(account));
  EXPECT_FALSE(Node(account, &Columns::BringInAmount)->HasNodesToSum());
  EXPECT_DOUBLE_EQ(Node(account, &Columns::CurrentAmount)->Value(), 0);
  EXPECT_DOUBLE_EQ(Node(account, &Columns::Rate)->Value(), 2);
  EXPECT_EQ(account->InternalLinksCount(), 0);
}

// --- currencies, text and rates --------------------------------------------------------------

TEST_F(PortfolioControlFixture, CurrencyOfAHoldingBringsItsCodeAndRate)
{
  // A copy of the global currencies handed to the grid. It is a local, so the grid is pointed back
  // to nullptr at the end.
  TsxCurrencyList own;
  own.Assign(sxConstants::GlobalCurrencyList());
  FGrid->SetCurrencies(&own);
  const double usdRate = own.GetCurrency("USD")->Rate();
  // The comparisons below need a USD rate that differs from the RUB rate of 1.
  ASSERT_GT(usdRate, 1);
  TsxPortfolioCategoryRow* wallet = FGrid->AddHolding("Wallet", QStringLiteral("Доллары"), Cash(), "USD");
  TsxPortfolioCategoryRow* flat =
    FGrid->AddHolding("Flat", QStringLiteral("Квартира"), FGrid->Investments()->Realty(), "USD");
  // Gold is added with no currency, set to quantitative accounting, and only then moved to USD.
  TsxPortfolioCategoryRow* gold =
    FGrid->AddHolding("RUS:AU", QStringLiteral("Золото"), FGrid->Investments()->PreciousMetals(), "");
  gold->UserConfig()->SetQuantitativeAccounting(REQ::reqRequired);
  gold->SetCurrencyID(CurrencyID("USD"));
  EXPECT_EQ(wallet->CurrencyCode(), QByteArray("USD"));
  // The USD cash holding takes the currency's rate, realty in USD keeps rate 0, and gold, counted
  // in units, does not take the USD rate.
  EXPECT_DOUBLE_EQ(Node(wallet, &Columns::Rate)->Value(), usdRate);
  EXPECT_DOUBLE_EQ(Node(flat, &Columns::Rate)->Value(), 0);
  EXPECT_NE(Node(gold, &Columns::Rate)->Value(), usdRate);
  // The currency column shows the code; a price counted in units names its currency.
  EXPECT_EQ(Node(wallet, &Columns::Currency)->Text(), QStringLiteral("USD"));
  // With a unit price of 70, gold's rate text ends with " USD". The wallet's rate is a currency
  // rate, and its text shows no code.
  Node(gold, &Columns::Rate)->SetValue(70);
  EXPECT_TRUE(Node(gold, &Columns::Rate)->Text().endsWith(QStringLiteral(" USD")));
  EXPECT_FALSE(Node(wallet, &Columns::Rate)->Text().endsWith(QStringLiteral("USD")));
  FGrid->SetCurrencies(nullptr);
}

TEST_F(PortfolioControlFixture, ReplacedListsLetGoOfTheirHandlers)
{
  using Setter = std::function<void(TsxCustomMoneyInstrumentList*)>;
  // One case for each of the three instrument-list setters on the grid.
  struct
  {
    const char* Name;
    Setter Set;
  } const cases[] = {
    {"funds", [this](TsxCustomMoneyInstrumentList* AList) { FGrid->SetMutualFundsList(AList); }},
    {"securities", [this](TsxCustomMoneyInstrumentList* AList) { FGrid->SetSecuritiesList(AList); }},
    {"metals", [this](TsxCustomMoneyInstrumentList* AList) { FGrid->SetMetalsList(AList); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto first = TsxCustomMoneyInstrumentList::CreateList();
    auto second = TsxCustomMoneyInstrumentList::CreateList();
    // The handler is bound to the first list. Replacing that list with the second must clear it,
    // so the replaced list no longer calls into the grid.
    first->SetOnInstrumentUpdated(FGrid->InstrumentUpdatedHandler(first.get()));
    c.Set(first.get());
    c.Set(second.get());
    EXPECT_FALSE(first->OnInstrumentUpdated());
    // Both lists are destroyed at the end of the round, so the grid is pointed away from them
    // first.
    c.Set(nullptr);
  }
}

TEST_F(PortfolioControlFixture, ListRatesReachTheHoldingsOfTheirInstruments)
{
  auto securities = TsxCustomMoneyInstrumentList::CreateList();
  // Two MICEX instruments priced 250 and 160.
  securities->AddInstrument("SBER", QStringLiteral("Сбербанк"), 250, QUuid(), "MICEX", "RUB", QString());
  securities->AddInstrument("GAZP", QStringLiteral("Газпром"), 160, QUuid(), "MICEX", "RUB", QString());
  TsxTreeRow* kind = FGrid->Investments()->Securities();
  // Holding codes are exchange, ticker and a suffix joined by colons. The SBERP holding has no
  // listed instrument.
  TsxPortfolioCategoryRow* sber = FGrid->AddHolding("MICEX:SBER:1", QStringLiteral("Сбербанк"), kind);
  TsxPortfolioCategoryRow* sberp = FGrid->AddHolding("MICEX:SBERP:1", QStringLiteral("Сбербанк-п"), kind);
  TsxPortfolioCategoryRow* gazp = FGrid->AddHolding("MICEX:GAZP:2", QStringLiteral("Газпром"), kind);
  // Read before the list is set, to show afterwards that an unlisted instrument's rate is left
  // alone.
  const double sberpRate = Node(sberp, &Columns::Rate)->Value();
  securities->SetOnInstrumentUpdated(FGrid->InstrumentUpdatedHandler(securities.get()));
  // Setting the list pushes its current rates into the matching holdings at once.
  FGrid->SetSecuritiesList(securities.get());
  EXPECT_DOUBLE_EQ(Node(sber, &Columns::Rate)->Value(), 250);
  EXPECT_DOUBLE_EQ(Node(gazp, &Columns::Rate)->Value(), 160);
  EXPECT_DOUBLE_EQ(Node(sberp, &Columns::Rate)->Value(), sberpRate); // its instrument is not listed
  // A change on the GUI thread arrives at once.
  securities->SetRate("MICEX", "SBER", 251.5);
  EXPECT_DOUBLE_EQ(Node(sber, &Columns::Rate)->Value(), 251.5);
  FGrid->SetSecuritiesList(nullptr);
}

// Workers only queue their changes; the GUI thread, busy editing the portfolio, writes them.
TEST_F(PortfolioControlFixture, RatesFromFourWorkersAllArriveWhileTheGuiEdits)
{
  constexpr int Workers = 4;
  constexpr int Steps = 400;
  auto securities = TsxCustomMoneyInstrumentList::CreateList();
  TsxTreeRow* kind = FGrid->Investments()->Securities();
  std::vector<TsxPortfolioCategoryRow*> holdings;
  // One instrument and one holding per worker, with codes S0 to S3 and every rate starting at 1.
  for (int w = 0; w < Workers; ++w) {
    const QByteArray code = "S" + QByteArray::number(w);
    securities->AddInstrument(code, QString::fromLatin1(code), 1, QUuid(), "MICEX", "RUB", QString());
    holdings.push_back(FGrid->AddHolding("MICEX:" + code, QString::fromLatin1(code), kind));
  }
  securities->SetOnInstrumentUpdated(FGrid->InstrumentUpdatedHandler(securities.get()));
  FGrid->SetSecuritiesList(securities.get());

  // Counts workers still writing; the GUI loop below runs until it reaches 0.
  std::atomic<int> running{Workers};
  std::vector<std::thread> threads;
  for (int w = 0; w < Workers; ++w)
    threads.emplace_back([&, w] {
      const QByteArray code = "S" + QByteArray::number(w);
      for (int s = 1; s <= Steps; ++s)
        securities->SetRate("MICEX", code, 1000.0 * (w + 1) + s);
      --running;
    });
  int edits = 0;
  QElapsedTimer timer;
  timer.start();
  // Each pass adds a cash holding, gives it an amount and deletes every third one. The 30-second
  // timer stops the loop even if a worker never finishes.
  while (running > 0 && timer.elapsed() < 30000) {
    TsxPortfolioCategoryRow* row =
      FGrid->AddHolding("Edit" + QByteArray::number(edits), QStringLiteral("Счёт"), Cash());
    Node(row, &Columns::BringInAmount)->SetValue(edits);
    if (edits % 3 == 0)
      FGrid->DeleteRow(FGrid->RowIndexOf(row));
    ++edits;
    // Lets queued rate changes be written while the edits go on.
    QCoreApplication::processEvents();
  }
  for (std::thread& t : threads)
    t.join();
  // After the joins, up to 100 more passes drain whatever is still queued, followed by one final
  // pass.
  for (int i = 0; i < 100 && FGrid->PendingRateCount() > 0; ++i)
    QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Nothing may stay queued, and each holding must show its worker's last rate, so the final write
  // for each instrument is the one applied.
  EXPECT_EQ(FGrid->PendingRateCount(), 0);
  for (int w = 0; w < Workers; ++w)
    EXPECT_DOUBLE_EQ(Node(holdings[w], &Columns::Rate)->Value(), 1000.0 * (w + 1) + Steps) << w;
  EXPECT_TRUE(securities->valid());
  FGrid->SetSecuritiesList(nullptr);
}

// A worker may still hold a copy of the handler when the portfolio goes.
TEST_F(PortfolioControlFixture, HandlerThatOutlivesTheControlDoesNothing)
{
  auto list = TsxCustomMoneyInstrumentList::CreateList();
  list->AddInstrument("S", QStringLiteral("S"), 1, QUuid(), "MICEX", "RUB", QString());
  auto* control = TsxCustomGrid::Create<TsxPortfolioControl>(FParent.get());
  // The handler copy is taken before the control is torn down and deleted, as a worker could hold
  // it.
  const TsxOnItemByIDChangedEvent handler = control->InstrumentUpdatedHandler(list.get());
  control->SetSecuritiesList(list.get());
  control->teardown();
  delete control;
  // The stale copy is called from a worker and then from the GUI thread, with events processed
  // afterwards; the test passes if neither call touches the deleted control.
  std::thread worker([&] { handler(list->GetInstruments(0)->ID(), "MICEX"); });
  worker.join();
  handler(list->GetInstruments(0)->ID(), "MICEX");
  QCoreApplication::processEvents();
  SUCCEED();
}

// --- look-ups, owners, focus and drop --------------------------------------------------------

TEST_F(PortfolioControlFixture, OwnersAreRegisteredOnce)
{
  std::vector<QByteArray> announced;
  // Records each code the grid announces as a new instrument owner.
  FGrid->SetOnNewPortfolioInstrumentOwner([&](const QByteArray& ACode, const QString&) { announced.push_back(ACode); });
  FGrid->RegisterNewPortfolioInstrumentOwner("MICEX", QStringLiteral("Мосбиржа"));
  // A second registration of MICEX with another title is neither announced nor stored, so the
  // first title stays.
  FGrid->RegisterNewPortfolioInstrumentOwner("MICEX", QStringLiteral("Другое"));
  FGrid->RegisterNewPortfolioInstrumentOwner("CBR", QStringLiteral("ЦБ"));
  EXPECT_EQ(announced, (std::vector<QByteArray>{"MICEX", "CBR"}));
  // Two unused owners remain, keyed by code, MICEX still with its first title.
  ASSERT_EQ(FGrid->UnusedInstrumentOwners().Count(), 2);
  EXPECT_EQ(FGrid->UnusedInstrumentOwners().Values(QStringLiteral("MICEX")), QStringLiteral("Мосбиржа"));
}

TEST_F(PortfolioControlFixture, LookUpsByTitleCurrencyAndCode)
{
  TsxTreeRow* kind = FGrid->Investments()->Securities();
  TsxPortfolioCategoryRow* sber = FGrid->AddHolding("MICEX:SBER:1", QStringLiteral("Сбербанк"), kind);
  TsxPortfolioCategoryRow* hidden = FGrid->AddHolding("MICEX:GAZP:1", QStringLiteral("Газпром"), kind);
  hidden->UserConfig()->SetHidden(true);
  // The title look-up ignores letter case and searches the whole grid when the parent is null. It
  // needs the currency to match, and it skips the row passed as the last argument.
  EXPECT_EQ(FGrid->RowByTitleAndCurrency(QStringLiteral("СБЕРБАНК"), CurrencyID("RUB"), kind, nullptr), sber);
  EXPECT_EQ(FGrid->RowByTitleAndCurrency(QStringLiteral("сбербанк"), CurrencyID("RUB"), nullptr, nullptr), sber);
  EXPECT_EQ(FGrid->RowByTitleAndCurrency(QStringLiteral("Сбербанк"), CurrencyID("USD"), kind, nullptr), nullptr);
  EXPECT_EQ(FGrid->RowByTitleAndCurrency(QStringLiteral("Сбербанк"), CurrencyID("RUB"), kind, sber), nullptr);

  // A code counts as in use when a visible holding's code starts with it, so "MICEX:SBER" and
  // "micex" both match with case ignored. The hidden GAZP holding does not count, and an empty
  // code does not match.
  EXPECT_TRUE(FGrid->IsAppointmentInUse(kind, "MICEX:SBER"));
  EXPECT_TRUE(FGrid->IsAppointmentInUse(kind, "micex"));
  EXPECT_FALSE(FGrid->IsAppointmentInUse(kind, "MICEX:GAZP")); // hidden and unused: removable
  EXPECT_FALSE(FGrid->IsAppointmentInUse(kind, ""));
  // Asked under a holding instead of a kind, the code is not in use.
  EXPECT_FALSE(FGrid->IsAppointmentInUse(sber, "X"));
  // IsAppointmentShown accepts the holding code with or without the kind's prefix. With false it
  // needs the whole code, with true a leading part is enough, and the hidden holding is not
  // reported as shown.
  EXPECT_TRUE(FGrid->IsAppointmentShown(kind, "MICEX:SBER:1", false));
  EXPECT_TRUE(FGrid->IsAppointmentShown(kind, kind->Appointment() + ":MICEX:SBER:1", false));
  EXPECT_FALSE(FGrid->IsAppointmentShown(kind, "MICEX:SBER", false));
  EXPECT_TRUE(FGrid->IsAppointmentShown(kind, "MICEX:SBER", true));
  EXPECT_TRUE(FGrid->IsAppointmentShown(kind, "MICEX", true));
  EXPECT_FALSE(FGrid->IsAppointmentShown(kind, "MICEX:GAZP", true));
}

TEST_F(PortfolioControlFixture, OnlyCurrentAccountsAreDraggedAndDroppedWhereTheCurrencyFits)
{
  TsxPortfolioCategoryRow* roubles = FGrid->AddHolding("R", QStringLiteral("Рубли"), Cash());
  TsxPortfolioCategoryRow* dollars = FGrid->AddHolding("D", QStringLiteral("Доллары"), Cash(), "USD");
  TsxPortfolioCategoryRow* euros = FGrid->AddHolding("E", QStringLiteral("Евро"), Cash(), "EUR");
  TsxPortfolioCategoryRow* card =
    FGrid->AddHolding("C", QStringLiteral("Карта"), FGrid->AccountCurrents()->DebitCard(), "USD");
  TsxPortfolioCategoryRow* share =
    FGrid->AddHolding("MICEX:SBER", QStringLiteral("Сбербанк"), FGrid->Investments()->Securities());
  TsxPortfolioCategoryRow* flat = FGrid->AddHolding("Flat", QStringLiteral("Квартира"), FGrid->Investments()->Realty());

  // A cash account's money-in cell takes focus; the share's cell and the cash kind's own cell do
  // not.
  EXPECT_TRUE(FGrid->CanFocusNode(Node(roubles, &Columns::BringIn)));
  EXPECT_FALSE(FGrid->CanFocusNode(Node(share, &Columns::BringIn)));
  EXPECT_FALSE(FGrid->CanFocusNode(Node(Cash(), &Columns::BringIn)));

  // Target column indexes; the yield column is read-only.
  const int sum = FGrid->ColIndexOf(Cols()->CurrentSum());
  const int bringIn = FGrid->ColIndexOf(Cols()->BringIn());
  const int yield = FGrid->ColIndexOf(Cols()->CurrentYield());
  // Dropping is accepted from an account onto another account when either is in the main currency
  // or both share a currency, and from an account onto an investment. It is refused between two
  // foreign currencies, onto the same row, onto a read-only column, and from one investment onto
  // another.
  struct
  {
    const char* Name;
    TsxPortfolioCategoryRow* From;
    TsxPortfolioCategoryRow* To;
    int Col;
    bool Accepted;
  } const cases[] = {
    {"other currency onto the main one", dollars, roubles, sum, true},
    {"main currency onto any account", roubles, euros, bringIn, true},
    {"same currency", dollars, card, sum, true},
    {"two foreign currencies", dollars, euros, sum, false},
    {"onto itself", roubles, roubles, sum, false},
    {"read-only column", dollars, roubles, yield, false},
    {"account onto an investment", roubles, flat, bringIn, true},
    {"between investments", share, flat, bringIn, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The source is always the dragged holding's money-in node; only the target column and row
    // vary.
    EXPECT_EQ(FGrid->AcceptsDrop(Node(c.From, &Columns::BringIn), c.Col, FGrid->RowIndexOf(c.To)), c.Accepted);
  }
}

// --- entities --------------------------------------------------------------------------------

TEST_F(PortfolioControlFixture, LoadedHoldingsAndGroupsHaveEntitiesUntilTheyGo)
{
  TsxPortfolioCategoryRow* wallet = FGrid->AddHolding("Wallet", QStringLiteral("Кошелёк"), Cash());
  // After Loaded on the holding and on its group, each has an entity in the repository, and the
  // holding's Entity() is that same object.
  wallet->Loaded();
  FGrid->AccountCurrents()->Loaded();
  const std::shared_ptr<TsxEntityRepository>& repository = FGrid->EntityRepository();
  ASSERT_NE(repository->Get(wallet->ID()), nullptr);
  EXPECT_EQ(wallet->Entity(), repository->Get(wallet->ID()));
  EXPECT_NE(repository->Get(FGrid->AccountCurrents()->ID()), nullptr);
  const QUuid id = wallet->ID();
  // Deleting the row removes its entity from the repository.
  FGrid->DeleteRow(FGrid->RowIndexOf(wallet));
  EXPECT_EQ(repository->Get(id), nullptr);
  // A new structure starts with no entities.
  FGrid->ClearGrid();
  EXPECT_TRUE(repository->IsEmpty());
}

TEST_F(PortfolioControlFixture, AnotherViewOfThePeriodsKeepsTheWidthsTheUserGave)
{
  // Widths given by the user to four columns.
  const std::vector<std::pair<ColGetter, int>> given{
    {&Columns::CurrentPercentage, 30}, {&Columns::Rate, 45}, {&Columns::CurrentSum, 120}, {&Columns::BringIn, 95}};
  for (const auto& [column, width] : given)
    (Cols()->*column)()->SetWidth(width);
  // Column count in the single-year view, used to detect the switch and the return.
  const int singleYear = FGrid->ColCount();
  // A five-year range with current period -1 switches to the all-years view, which changes the set
  // of columns. The given widths must survive that rebuild and the switch back to 2024.
  FController.SetPeriodWidth(sxTest::Date(2020, 1, 1), sxTest::Date(2024, 12, 31));
  FController.SetCurrentPeriodValue(-1);
  ASSERT_TRUE(FController.AllYearsMode());
  ASSERT_NE(FGrid->ColCount(), singleYear) << "the view did not change";
  for (const auto& [column, width] : given)
    EXPECT_EQ((Cols()->*column)()->Width(), width) << (Cols()->*column)()->Appointment().constData();
  FController.SetCurrentPeriodValue(2024);
  ASSERT_FALSE(FController.AllYearsMode());
  ASSERT_EQ(FGrid->ColCount(), singleYear);
  for (const auto& [column, width] : given)
    EXPECT_EQ((Cols()->*column)()->Width(), width) << (Cols()->*column)()->Appointment().constData();
}

TEST_F(PortfolioControlFixture, HoldingsBecomeMoneyEntitiesOfTheirGroup)
{
  // A plain TsxPortfolioControl rather than TestControl, so the grid's own entity factory is used.
  // The period controller is set before ClearGrid builds the structure.
  auto* control = TsxCustomGrid::Create<TsxPortfolioControl>(FParent.get());
  control->SetPeriodController(&FController);
  control->ClearGrid();
  const TsxAppointment appointment{"Wallet", QStringLiteral("Кошелёк")};
  auto* wallet = dynamic_cast<TsxPortfolioCategoryRow*>(
    control->GetRow(control->AddNewRow(&appointment, control->AccountCurrents()->Cash())));
  ASSERT_NE(wallet, nullptr);
  wallet->Loaded();
  // The cash holding's entity, once loaded, is an account item.
  EXPECT_NE(dynamic_cast<TsxAccountItem*>(control->EntityRepository()->Get(wallet->ID()).get()), nullptr);
  EXPECT_EQ(wallet->Entity(), control->EntityRepository()->Get(wallet->ID()));
  // Torn down before deletion, in the same order as the other test that builds its own control.
  control->teardown();
  delete control;
}

// A seeded random sequence of edits: after each step every kind's and group's current sum
// equals the sum of its holdings' positions computed from scratch.
TEST_F(PortfolioControlFixture, RandomEditsKeepEveryKindAndGroupTotal)
{
  // A fixed seed makes the sequence, and any failing step, repeat on every run.
  std::mt19937 random(20240620);
  // Uniform integer from 0 to ACount - 1; ACount must be at least 1.
  const auto pick = [&](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
  const std::vector<TsxTreeRow*> kinds = {Cash(),
                                          FGrid->AccountCurrents()->BankAccount(),
                                          FGrid->Investments()->Deposits(),
                                          FGrid->Investments()->Realty(),
                                          FGrid->Actives()->Misc(),
                                          FGrid->Credits()->Consumer()};
  const std::vector<TsxTreeRow*> groups = {FGrid->AccountCurrents(), FGrid->Investments(), FGrid->Actives(),
                                           FGrid->Credits()};
  std::vector<TsxPortfolioCategoryRow*> holdings;
  // Money in less money out, times the rate: 500 in and 100 out at rate 3 gives 1200.
  const auto position = [&](TsxPortfolioCategoryRow* ARow) {
    return (Node(ARow, &Columns::BringInAmount)->Value() - Node(ARow, &Columns::BringOutAmount)->Value()) *
           Node(ARow, &Columns::Rate)->Value();
  };
  // Reference total: the positions of all tracked holdings that IsRowUnder places under AParent.
  // For a group this must take in the holdings of its kinds.
  const auto expected = [&](const TsxTreeRow* AParent) {
    double total = 0;
    for (TsxPortfolioCategoryRow* row : holdings)
      if (TsxPortfolioControl::IsRowUnder(row, AParent))
        total += position(row);
    return total;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    // With no holdings the only action is adding one; otherwise one of six actions is picked, 5
    // meaning delete.
    const int action = holdings.empty() ? 0 : pick(6);
    TsxPortfolioCategoryRow* row = holdings.empty() ? nullptr : holdings[pick(static_cast<int>(holdings.size()))];
    switch (action) {
    case 0:
      holdings.push_back(FGrid->AddHolding("H" + QByteArray::number(step), QStringLiteral("Счёт"),
                                           kinds[pick(static_cast<int>(kinds.size()))]));
      // New holdings start at rate 1 so their position counts from the first amount.
      Node(holdings.back(), &Columns::Rate)->SetValue(1);
      break;
    case 1: Node(row, &Columns::BringInAmount)->SetValue(pick(1000)); break;
    case 2: Node(row, &Columns::BringOutAmount)->SetValue(pick(300)); break;
    case 3: Node(row, &Columns::Rate)->SetValue(1 + pick(3)); break;
    // Moves the holding to a random kind, which may be in another group or be its current kind.
    case 4: row->SetParentRow(kinds[pick(static_cast<int>(kinds.size()))]); break;
    default:
      // Removed from the tracked list before the row is deleted, so expected() never reads a
      // deleted row.
      holdings.erase(std::find(holdings.begin(), holdings.end(), row));
      FGrid->DeleteRow(FGrid->RowIndexOf(row));
      break;
    }
    // ASSERT stops at the first step whose totals differ, with the trace naming the step and the
    // message naming the kind or group.
    for (TsxTreeRow* parent : kinds)
      ASSERT_DOUBLE_EQ(Node(parent, &Columns::CurrentSum)->Value(), expected(parent))
        << parent->StoredTitle().toStdString();
    for (TsxTreeRow* parent : groups)
      ASSERT_DOUBLE_EQ(Node(parent, &Columns::CurrentSum)->Value(), expected(parent))
        << parent->StoredTitle().toStdString();
  }
}
