// One operation converted to a new main currency: the rules in their order, the rounding of
// rates to 10 decimals and of amounts to 2 (halves to even), and what stays untouched. Then
// the change over bare grids: a conversion by 0.5 halves every amount kept in the main
// currency (operations, history, incoming values, stored year totals), while every holding keeps
// its currency, its title and its own amounts; a relabelling switches
// what was kept in the old currency; a failure half-way leaves grids and file as they were.

#include "core/sxCommonTypes.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxTreeNode.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxPortfolioCategoryRow.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxPatchTestPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <pugixml.hpp>

namespace {

const QUuid Usd = QUuid::createUuid();
const QUuid Eur = QUuid::createUuid();
const QUuid Rub = QUuid::createUuid();

TsxMoneyOperationInfo Op(const QUuid& ACurrency, double ACurrencySum, double ARate, double ASum)
{
  TsxMoneyOperationInfo info;
  info.CurrencyID = ACurrency;
  info.CurrencySum = ACurrencySum;
  info.CurrencyRate = ARate;
  info.Sum = ASum;
  return info;
}

// The same, its account having taken AAccSum of its own currency.
TsxMoneyOperationInfo Paid(TsxMoneyOperationInfo AInfo, double AAccSum)
{
  AInfo.AccSum = AAccSum;
  return AInfo;
}

} // namespace

TEST(MainCurrencyConversion, RulesInOrderWithHalfToEvenRounding)
{
  struct Case
  {
    const char* name;
    TsxMoneyOperationInfo before;
    double rate;
    QUuid account; // null: no account row
    QUuid holding;
    bool changed;
    double currencyRate;
    double sum;
  };
  TsxMoneyOperationInfo onUsdAccount = Op(Eur, 100, 90, 9000);
  onUsdAccount.AccSum = 110;
  onUsdAccount.AccRate = 1.1;
  TsxMoneyOperationInfo onUsdHolding = Op(Eur, 100, 90, 9000);
  onUsdHolding.TransferSum = 108;
  TsxMoneyOperationInfo noCurrency = Op(QUuid(), 100, 90, 9000);
  const Case cases[] = {
    {"third currency by the rate", Op(Eur, 100, 90, 9000), 0.0125, {}, {}, true, 1.125, 112.5},
    {"already the new main currency", Op(Usd, 50, 70, 3500), 0.0125, {}, {}, true, 1, 50},
    {"account in the new currency", onUsdAccount, 0.0125, Usd, Rub, true, 1.1, 110},
    {"holding in the new currency, its rate from the amounts", onUsdHolding, 0.0125, Rub, Usd, true, 1.08, 108},
    {"no amount in a third currency", Op(Eur, 100, 90, 0), 0.0125, {}, {}, false, 90, 0},
    {"no currency", noCurrency, 0.0125, {}, {}, false, 90, 9000},
    {"halves: 6.25 hundredths go down", Op(Eur, 0.125, 1, 0.125), 0.5, {}, {}, true, 0.5, 0.06},
    {"halves: 18.75 hundredths go up", Op(Eur, 0.375, 1, 0.375), 0.5, {}, {}, true, 0.5, 0.19},
    {"rate to ten decimals", Op(Eur, 1000, 0.123456789012345, 123.46), 0.5, {}, {}, true, 0.0617283945, 61.73},
    {"no rate: taken from the amounts", Op(Eur, 10, 0, 900), 0.5, {}, {}, true, 45, 450},
    {"no amount of its own keeps the converted one", Op(Eur, 0, 0, 900), 0.5, {}, {}, true, 0, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info = c.before;
    info.InvestResult = 40;
    TsxMainCurrencyConversion conversion;
    conversion.NewMainCurrencyID = Usd;
    conversion.Rate = c.rate;
    conversion.HasAccount = !c.account.isNull();
    conversion.AccountCurrencyID = c.account;
    conversion.HasHolding = !c.holding.isNull();
    conversion.HoldingCurrencyID = c.holding;
    EXPECT_EQ(sxConvertOperationToMainCurrency(info, conversion), c.changed);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.currencyRate);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.InvestResult, c.changed ? 40 * c.rate : 40);
  }
}

// Whatever the answer to the change, an operation in the new main currency counts its own amount
// at the rate 1; what it moved on its account or holding stays; any other operation, or one with
// nothing to mend, is left alone.
TEST(MainCurrencyConversion, AnOperationInTheNewMainCurrencyCountsItsOwnAmount)
{
  struct Case
  {
    const char* name;
    TsxMoneyOperationInfo before;
    bool changed;
    double rate, sum;
  };
  // 50 ₽ converted to dollars at 0,0125 and the rouble made the main currency again
  TsxMoneyOperationInfo onAccount = Op(Rub, 50, 0.0125, 0.63);
  onAccount.AccSum = 0.63;
  onAccount.AccRate = 0.0125;
  onAccount.TransferSum = 45;
  onAccount.TransferRate = 0.9;
  const Case cases[] = {
    {"kept at an old rate", Op(Rub, 50, 0.0125, 0.63), true, 1, 50},
    {"on an account and a holding", onAccount, true, 1, 50},
    {"already counted so", Op(Rub, 50, 1, 50), false, 1, 50},
    {"another currency", Op(Eur, 50, 90, 4500), false, 90, 4500},
    {"naming no currency", Op(QUuid(), 50, 0, 4500), false, 0, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info = c.before;
    EXPECT_EQ(sxCountInNewMainCurrency(info, Rub), c.changed);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.rate);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.CurrencySum, 50);
    EXPECT_DOUBLE_EQ(info.AccSum, c.before.AccSum);
    EXPECT_DOUBLE_EQ(info.AccRate, c.before.AccRate);
    EXPECT_DOUBLE_EQ(info.TransferSum, c.before.TransferSum);
    EXPECT_DOUBLE_EQ(info.TransferRate, c.before.TransferRate);
  }
}

// An operation that names no currency (as older files and the sample maker write them) was kept
// in the file's main currency: a conversion converts it with the others and names that currency,
// so that its own amount stays what it was and its amount in the main currency follows the rate.
// One naming the old main currency without a rate or an amount of its own was counted at 1 there
// too (its interest and commission in the main currency): it keeps counting them, converted.
TEST(MainCurrencyConversion, AnOperationWithoutACurrencyIsOneInTheOldMainCurrency)
{
  struct Case
  {
    const char* name;
    TsxMoneyOperationInfo before;
    QUuid account;
    double currencySum;
    double currencyRate;
    double sum;
  };
  TsxMoneyOperationInfo onUsdAccount = Op(QUuid(), 9000, 0, 9000);
  onUsdAccount.AccSum = 110;
  onUsdAccount.AccRate = 0;
  const Case cases[] = {
    {"its amount in every field, no rate", Op(QUuid(), 9000, 0, 9000), {}, 9000, 0.0125, 112.5},
    {"its amount in every field at the rate 1", Op(QUuid(), 9000, 1, 9000), {}, 9000, 0.0125, 112.5},
    {"the amount in the main currency alone", Op(QUuid(), 0, 0, 9000), {}, 9000, 0.0125, 112.5},
    {"naming the old main currency, the amount in the main currency alone", Op(Rub, 0, 0, 9000), {}, 9000, 0.0125,
     112.5},
    {"naming the old main currency, its own amount without a rate", Op(Rub, 9000, 0, 9000), {}, 9000, 0.0125, 112.5},
    {"on an account in the new currency", onUsdAccount, Usd, 9000, 110.0 / 9000, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info = c.before;
    TsxMainCurrencyConversion conversion;
    conversion.NewMainCurrencyID = Usd;
    conversion.OldMainCurrencyID = Rub;
    conversion.Rate = 0.0125;
    conversion.HasAccount = !c.account.isNull();
    conversion.AccountCurrencyID = c.account;
    EXPECT_TRUE(sxConvertOperationToMainCurrency(info, conversion));
    EXPECT_EQ(info.CurrencyID, Rub);
    EXPECT_DOUBLE_EQ(info.CurrencySum, c.currencySum);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.currencyRate);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
  }
}

// The one rule of a change of the main currency, as a table: what each answer does to a row's
// currency, a quote, an operation and each currency's rate, so that any order of answers reads
// what the one before left by the same idea.
TEST(MainCurrencyRule, EachAnswerAsATable)
{
  using A = TsxMainCurrencyAnswer;
  const TsxMainCurrencyRule yes(A::mcaRelabel, 0.0125);
  const TsxMainCurrencyRule no(A::mcaConvert, 0.0125);
  EXPECT_DOUBLE_EQ(yes.Factor(), 1);
  EXPECT_DOUBLE_EQ(no.Factor(), 0.0125);

  struct RowCase
  {
    const char* name;
    const TsxMainCurrencyRule* rule;
    QUuid row;
    bool keptInMain;
    QUuid after;
  };
  const RowCase rows[] = {
    {"\"Да\": a row in the old main currency, whatever its kind or count", &yes, Rub, false, Usd},
    {"\"Да\": a row in the new one stays", &yes, Usd, false, Usd},
    {"\"Да\": a row in a third currency stays", &yes, Eur, false, Eur},
    {"\"Да\": a metal follows the main currency", &yes, Rub, true, Usd},
    {"\"Нет\": a row in the old main currency keeps it", &no, Rub, false, Rub},
    {"\"Нет\": a row in a third currency keeps it", &no, Eur, false, Eur},
    {"\"Нет\": a metal follows the main currency", &no, Rub, true, Usd},
  };
  for (const RowCase& c : rows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rule->RowCurrency(c.row, Rub, Usd, c.keptInMain), c.after);
  }

  // A fund's share and a gram of gold alike
  EXPECT_DOUBLE_EQ(yes.Quote(6512.40), 6512.40);
  EXPECT_DOUBLE_EQ(yes.Quote(1604.53), 1604.53);
  EXPECT_DOUBLE_EQ(no.Quote(6512.40), 6512.40 * 0.0125);
  EXPECT_DOUBLE_EQ(no.Quote(1604.53), 1604.53 * 0.0125);

  using R = TsxCurrencyRole;
  struct RateCase
  {
    const char* name;
    const TsxMainCurrencyRule* rule;
    R role;
    double oldRate, oldRateOfNewMain;
    std::optional<double> after;
  };
  const RateCase rates[] = {
    {"\"Да\": the new main currency", &yes, R::crlNewMain, 0, 80, 1.0},
    {"\"Да\": the old one, one over the new one's rate", &yes, R::crlOldMain, 1, 80, 0.0125},
    {"\"Да\": the old one without a rate of the new: the table's", &yes, R::crlOldMain, 1, 0, std::nullopt},
    {"\"Да\": the old one, a rate too small to turn round: the table's", &yes, R::crlOldMain, 1, 1e-300, std::nullopt},
    {"\"Да\": a third currency keeps its number", &yes, R::crlThird, 100.35, 80, 100.35},
    {"\"Да\": a third currency without a rate: the table's", &yes, R::crlThird, 0, 80, std::nullopt},
    {"\"Нет\": the new main currency", &no, R::crlNewMain, 0, 80, 1.0},
    {"\"Нет\": the old one is worth the rate typed", &no, R::crlOldMain, 1, 92.5, 0.0125},
    {"\"Нет\": a third currency, its rate times the rate typed", &no, R::crlThird, 90, 80, 1.125},
    {"\"Нет\": a third currency without a rate: the table's", &no, R::crlThird, 0, 80, std::nullopt},
  };
  for (const RateCase& c : rates) {
    SCOPED_TRACE(c.name);
    const std::optional<double> after = c.rule->CurrencyRate(c.role, c.oldRate, c.oldRateOfNewMain);
    ASSERT_EQ(after.has_value(), c.after.has_value());
    if (after) {
      EXPECT_DOUBLE_EQ(*after, *c.after);
    }
  }
  // "Да" there and "Да" back: the dollar is worth what it was.
  EXPECT_DOUBLE_EQ(*yes.CurrencyRate(R::crlOldMain, 1, *yes.CurrencyRate(R::crlOldMain, 1, 80)), 80);

  struct OperationCase
  {
    const char* name;
    TsxMoneyOperationInfo before;
    // The currencies its account and its holding were kept in before the change
    QUuid account, holding;
    bool changed;
    QUuid currency;
  };
  const OperationCase operations[] = {
    {"in the old main currency: in the new one, every number kept", Op(Rub, 1000, 1, 1000), Rub, {}, true, Usd},
    {"in the old main currency without an account: in the new one", Op(Rub, 1000, 1, 1000), {}, {}, true, Usd},
    {"in the old main currency on an account in a third one: in the new one", Op(Rub, 1000, 1, 1000), Eur, {}, true,
     Usd},
    {"in the old main currency on an account in the new one: keeps its currency to count what the account paid",
     Paid(Op(Rub, 1000, 1, 1000), 12.5), Usd, {}, false, Rub},
    {"the same into a holding in the new one or a third: keeps its currency", Paid(Op(Rub, 1000, 1, 1000), 12.5), Usd,
     Eur, false, Rub},
    {"the same into a holding in the old main one: relabelled with the holding", Paid(Op(Rub, 1000, 1, 1000), 12.5), Usd,
     Rub, true, Usd},
    {"the same the account took nothing of (0,01 ₽ is 0,000125 $): relabelled, never 1 ₽ = 1 $", Op(Rub, 0.01, 1, 0.01),
     Usd, {}, true, Usd},
    {"the same naming no currency: names the old main one, not to read as the new one", Paid(Op({}, 1000, 1, 1000), 12.5),
     Usd, {}, true, Rub},
    {"the same naming none into a holding in the old main one: relabelled with the holding, naming it",
     Paid(Op({}, 1000, 1, 1000), 12.5), Usd, Rub, true, Usd},
    {"in the new one: left to count its own amount", Op(Usd, 100, 80, 8000), Usd, {}, false, Usd},
    {"in a third currency: left alone", Op(Eur, 100, 90, 9000), Rub, {}, false, Eur},
    {"naming no currency: the main one whichever it is", Op(QUuid(), 1000, 1, 1000), Rub, {}, false, QUuid()},
  };
  for (const OperationCase& c : operations) {
    SCOPED_TRACE(c.name);
    TsxMoneyOperationInfo info = c.before;
    EXPECT_EQ(yes.RelabelOperation(info, Rub, Usd, c.account, c.holding), c.changed);
    EXPECT_EQ(info.CurrencyID, c.currency);
    EXPECT_DOUBLE_EQ(info.CurrencySum, c.before.CurrencySum);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.before.CurrencyRate);
    EXPECT_DOUBLE_EQ(info.Sum, c.before.Sum);
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

using sxTest::TsxPatchTestPages;

QUuid Global(const char* ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

const char* const cStoredTotals = R"(<?xml version="1.0"?>
<Data><MoneyControlData><OperationsSummary><TemporalData>
  <Category ID="a"><TotalsOfYear Year="2019" FactValue="1000" PlanValue="1,5"/><TotalsOfYear FactValue="7"/></Category>
  <Category ID="b"><TotalsOfYear Year="2018" Value="400"/></Category>
</TemporalData></OperationsSummary></MoneyControlData></Data>)";

class MainCurrencyPatchers : public testing::Test
{
protected:
  void SetUp() override
  {
    TsxPatcher_InitDefaultAccounts().PatchTarget(FPages.Target());
    TsxPatcher_InitDefaultCategories().PatchTarget(FPages.Target());
    FRub = Global("RUB");
    FUsd = Global("USD");
  }
  void TearDown() override
  {
    TsxFiles::Clear();
    auto& global = sxConstants::GlobalCurrencyList();
    global.SetMainCurrency(global.GetCurrency("RUB"));
  }

  TsxPortfolioCategoryRow* Holding(const char* ACode)
  {
    return dynamic_cast<TsxPortfolioCategoryRow*>(FPages.Portfolio()->RowByAppointment(QByteArray(ACode)));
  }
  TsxMoneyOperationRow* Add(TsxCustomMoneyOperationsGrid* AGrid, const QUuid& ACurrency, double ACurrencySum,
                            double ARate, double ASum, const QUuid& AAccount)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = QUuid::createUuid();
    info.AccountID = AAccount;
    info.CurrencyID = ACurrency;
    info.CurrencySum = ACurrencySum;
    info.CurrencyRate = ARate;
    info.Sum = ASum;
    info.InvestResult = 10;
    if (AGrid == FPages.MoneyOperations()) {
      TsxDateRoutines::TryEncodeDate(2024, 5, 5, info.OperationDate);
      return FPages.Operations()->AddOperation(info);
    }
    TsxDateRoutines::TryEncodeDate(2020, 5, 5, info.OperationDate);
    return FPages.History()->AddOperation(info);
  }
  TsxMoneyOperationInfo Read(TsxMoneyOperationRow* ARow)
  {
    TsxMoneyOperationInfo info;
    for (TsxCustomMoneyOperationsGrid* grid : {FPages.MoneyOperations(), FPages.HistoryOperations()})
      if (const int index = grid->RowIndexOf(ARow); index >= 0)
        grid->GetOperations(index, info);
    return info;
  }
  // The first leaf category of the money control and its incoming node.
  TsxCustomNode* MoneyIncoming()
  {
    TsxMoneyControlGrid* grid = FPages.MoneyControl();
    for (int r = 0; r < grid->RowListCount(); ++r) {
      const TsxCustomRow* row = grid->GetRow(r);
      if (row && !row->HasChildRows() && !row->IsHeader() && dynamic_cast<const TsxMoneyCategoryRow*>(row))
        return sxNodeIn(row, grid->Columns()->IncomingTotals());
    }
    return nullptr;
  }
  QString WriteStoredTotals()
  {
    const QString path = QDir(FDir.path()).filePath(QStringLiteral("data.xml"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cStoredTotals);
    return path;
  }

  TsxPatchTestPages FPages;
  QTemporaryDir FDir;
  QUuid FRub;
  QUuid FUsd;
};

} // namespace

TEST_F(MainCurrencyPatchers, ConversionByHalfConvertsEveryAmountOnce)
{
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  ASSERT_NE(rubCash, nullptr);
  TsxMoneyOperationRow* eur = Add(FPages.MoneyOperations(), Global("EUR"), 100, 90, 9000, rubCash->ID());
  TsxMoneyOperationRow* usd = Add(FPages.HistoryOperations(), FUsd, 50, 70, 3500, rubCash->ID());
  TsxMoneyOperationRow* rub = Add(FPages.HistoryOperations(), FRub, 0.25, 1, 0.25, rubCash->ID());
  TsxMoneyOperationRow* noSum = Add(FPages.MoneyOperations(), Global("EUR"), 100, 90, 0, rubCash->ID());
  TsxCustomNode* incoming = MoneyIncoming();
  ASSERT_NE(incoming, nullptr);
  incoming->SetValue(200);
  const TsxPortfolioControlGridColumns& columns = *FPages.Portfolio()->PortfolioColumns();
  sxNodeIn(rubCash, columns.Incoming_BringIn())->SetValue(300);
  sxNodeIn(rubCash, columns.Incoming_FeePlan())->SetValue(8);

  const QString fileName = WriteStoredTotals();
  TsxPatcher_ConvertMainCurrency patcher("RUB", 0.5, FUsd, FRub, "USD");
  patcher.SetDataFileName(fileName);
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 2u);

  struct Case
  {
    const char* name;
    TsxMoneyOperationRow* row;
    double rate;
    double sum;
    double investResult;
  };
  const Case cases[] = {
    {"third currency in the operations", eur, 45, 4500, 5},
    {"the new main currency in the history", usd, 1, 50, 5},
    {"the old main currency, half to even", rub, 0.5, 0.12, 5},
    {"no amount: left alone", noSum, 90, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TsxMoneyOperationInfo info = Read(c.row);
    EXPECT_DOUBLE_EQ(info.CurrencyRate, c.rate);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.InvestResult, c.investResult);
  }
  EXPECT_DOUBLE_EQ(incoming->Value(), 100);
  EXPECT_DOUBLE_EQ(sxNodeIn(rubCash, columns.Incoming_BringIn())->Value(), 150);
  EXPECT_DOUBLE_EQ(sxNodeIn(rubCash, columns.Incoming_FeePlan())->Value(), 4);

  TsxFiles::FlushBuffers();
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(fileName.toLocal8Bit().constData()));
  const pugi::xml_node category =
    saved.first_element_by_path("Data/MoneyControlData/OperationsSummary/TemporalData/Category");
  const pugi::xml_node year = category.first_child();
  EXPECT_STREQ(year.attribute("FactValue").value(), "500");
  EXPECT_STREQ(year.attribute("PlanValue").value(), "0.75");
  EXPECT_STREQ(year.next_sibling().attribute("FactValue").value(), "7");
  // A total of an older version, in "Value", is converted like the others.
  EXPECT_STREQ(category.next_sibling().first_child().attribute("Value").value(), "200");
}

// A holding's incoming value summed from the earlier years' operations follows them: those are
// converted with the others, so the sum is not scaled once more, and once the view sums them no
// more (all years shown) nothing of it stays behind.
TEST_F(MainCurrencyPatchers, AnIncomingValueSummedFromOperationsIsNotScaledAgain)
{
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  ASSERT_NE(rubCash, nullptr);
  const TsxPortfolioControlGridColumns& columns = *FPages.Portfolio()->PortfolioColumns();
  TsxCustomNode* incoming = sxNodeIn(rubCash, columns.Incoming_BringIn());
  // What an earlier year's operation counts there, already in the new main currency.
  TsxTreeNode* summand = sxNodeIn(rubCash, columns.BringIn())->AsTreeNode();
  ASSERT_NE(summand, nullptr);
  summand->SetValue(625);
  summand->RegisterAtSummaryNode(incoming, TsxValueAggregation::vaAdd, true);
  ASSERT_DOUBLE_EQ(incoming->Value(), 625);

  TsxPatcher_ConvertMainCurrency patcher("RUB", 0.0125, FUsd, FRub, "USD");
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 2u);
  EXPECT_DOUBLE_EQ(incoming->Value(), 625);
  summand->UnRegisterFromSummaryNode(incoming, true);
  EXPECT_DOUBLE_EQ(incoming->Value(), 0);
}

TEST_F(MainCurrencyPatchers, AFailureHalfWayLeavesEverythingAsItWas)
{
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  ASSERT_NE(rubCash, nullptr);
  TsxMoneyOperationRow* eur = Add(FPages.MoneyOperations(), Global("EUR"), 100, 90, 9000, rubCash->ID());
  TsxCustomNode* incoming = MoneyIncoming();
  incoming->SetValue(200);
  // The grids are converted before the data file turns out to be unreadable.
  TsxPatcher_ConvertMainCurrency patcher("RUB", 0.5, FUsd, FRub, "USD");
  patcher.SetDataFileName(QDir(FDir.path()).filePath(QStringLiteral("missing/data.xml")));
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 0u);
  const TsxMoneyOperationInfo info = Read(eur);
  EXPECT_DOUBLE_EQ(info.CurrencyRate, 90);
  EXPECT_DOUBLE_EQ(info.Sum, 9000);
  EXPECT_DOUBLE_EQ(info.InvestResult, 10);
  EXPECT_DOUBLE_EQ(incoming->Value(), 200);
  EXPECT_EQ(rubCash->CurrencyID(), FRub);
}

TEST_F(MainCurrencyPatchers, RelabellingSwitchesWhatWasKeptInTheOldCurrency)
{
  auto& global = sxConstants::GlobalCurrencyList();
  global.SetMainCurrency(global.GetCurrency("USD"));
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  TsxPortfolioCategoryRow* usdCash = Holding("Portfolio:AccountCurrent:Cash:USD");
  TsxPortfolioCategoryRow* eurCash = Holding("Portfolio:AccountCurrent:Cash:EUR");
  ASSERT_TRUE(rubCash && usdCash && eurCash);
  // Without a dollar account in use the ruble cash becomes the dollar cash.
  usdCash->SetVisible(false);
  rubCash->SetStoredTitle(QStringLiteral("Кошелёк RUB"));
  TsxMoneyOperationRow* rub = Add(FPages.MoneyOperations(), FRub, 100, 1, 100, rubCash->ID());
  TsxMoneyOperationRow* eur = Add(FPages.HistoryOperations(), Global("EUR"), 100, 90, 9000, eurCash->ID());
  TsxMoneyOperationRow* rubOnEur = Add(FPages.MoneyOperations(), FRub, 100, 1, 100, eurCash->ID());

  TsxPatcher_ReplaceMainCurrency patcher("RUB", FUsd, FRub, "USD");
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 3u);

  EXPECT_EQ(rubCash->CurrencyID(), FUsd);
  EXPECT_EQ(rubCash->StoredTitle(), QStringLiteral("Кошелёк"));
  EXPECT_EQ(eurCash->CurrencyID(), Global("EUR"));
  struct Case
  {
    const char* name;
    TsxMoneyOperationRow* row;
    QUuid currency;
    double sum;
  };
  const Case cases[] = {
    {"on the switched account: relabelled, same amounts", rub, FUsd, 100},
    {"another currency: left alone", eur, Global("EUR"), 9000},
    {"on an account in a third currency: relabelled too, same amounts", rubOnEur, FUsd, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TsxMoneyOperationInfo info = Read(c.row);
    EXPECT_EQ(info.CurrencyID, c.currency);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.CurrencySum, 100);
  }
}

// Relabelled from the dollar to the rouble, a dollar cash account whose title would lose its code
// to read as the rouble one beside it ("Наличные") keeps the code: a title names one row of its
// group, wherever an account is chosen.
TEST_F(MainCurrencyPatchers, RelabellingKeepsTheCodeOfATitleThatWouldReadAsAnothersOfItsGroup)
{
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  TsxPortfolioCategoryRow* usdCash = Holding("Portfolio:AccountCurrent:Cash:USD");
  ASSERT_TRUE(rubCash && usdCash);
  rubCash->SetVisible(true);
  usdCash->SetVisible(true);
  rubCash->SetStoredTitle(QStringLiteral("Наличные"));
  usdCash->SetStoredTitle(QStringLiteral("Наличные USD"));

  TsxPatcher_ReplaceMainCurrency patcher("USD", FRub, FUsd, "RUB");
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 3u);
  EXPECT_EQ(usdCash->CurrencyID(), FRub);
  EXPECT_EQ(usdCash->StoredTitle(), QStringLiteral("Наличные USD"));
  EXPECT_EQ(rubCash->StoredTitle(), QStringLiteral("Наличные"));
}

// The precious metals are priced anew for the new main currency's owner: a holding coded after
// its kind ("<kind>:GOLD") takes the metal's quote; a metal without a quote there keeps its price.
TEST_F(MainCurrencyPatchers, MetalHoldingsTakeTheQuoteOfTheNewOwner)
{
  auto metals = TsxInternationalInstrumentList::CreateList();
  metals->Assign(sxConstants::GlobalMetalList());
  metals->SetRate("USA", "GOLD", 2400);
  metals->SetDefaultOwner("USA");
  FPages.Portfolio()->SetMetalsList(metals.get());
  TsxPortfolioCategoryRow* gold = Holding("Portfolio:Investments:PreciousMetals:GOLD");
  TsxPortfolioCategoryRow* silver = Holding("Portfolio:Investments:PreciousMetals:SILVER");
  ASSERT_TRUE(gold && silver);
  gold->Rate()->SetValue(1604.53);
  silver->Rate()->SetValue(31.68);
  auto& global = sxConstants::GlobalCurrencyList();
  global.SetMainCurrency(global.GetCurrency("USD"));

  TsxPatcher_ReplaceMainCurrency patcher("RUB", FUsd, FRub, "USD");
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 3u);
  EXPECT_DOUBLE_EQ(gold->Rate()->Value(), 2400);
  EXPECT_DOUBLE_EQ(silver->Rate()->Value(), 31.68);
  FPages.Portfolio()->SetMetalsList(nullptr);
}

// Converted, every holding keeps its currency, its title and its own amounts, whatever its
// currency: an account of the old main currency is an account of a foreign one now, and only
// what its operations count in the main currency is converted (each rounded once).
TEST_F(MainCurrencyPatchers, ConversionKeepsEveryHoldingInItsCurrency)
{
  TsxPortfolioCategoryRow* rubCash = Holding("Portfolio:AccountCurrent:Cash:RUB");
  TsxPortfolioCategoryRow* eurCash = Holding("Portfolio:AccountCurrent:Cash:EUR");
  ASSERT_TRUE(rubCash && eurCash);
  rubCash->SetStoredTitle(QStringLiteral("Кошелёк RUB"));
  TsxMoneyOperationRow* rub = Add(FPages.MoneyOperations(), FRub, 100.25, 1, 100.25, rubCash->ID());
  TsxMoneyOperationRow* eur = Add(FPages.MoneyOperations(), Global("EUR"), 100, 90, 9000, eurCash->ID());
  const TsxPortfolioControlGridColumns& columns = *FPages.Portfolio()->PortfolioColumns();
  for (TsxPortfolioCategoryRow* row : {rubCash, eurCash}) {
    sxNodeIn(row, columns.Incoming_Rests())->SetValue(300);
    sxNodeIn(row, columns.Incoming_BringInAmount())->SetValue(40);
  }
  TsxMoneyOperationInfo stored = Read(rub);
  stored.AccSum = 100.25;
  stored.AccRate = 1;
  FPages.MoneyOperations()->SetOperations(FPages.MoneyOperations()->RowIndexOf(rub), stored);

  TsxPatcher_ConvertMainCurrency patcher("RUB", 0.5, FUsd, FRub, "USD");
  EXPECT_EQ(patcher.PatchTarget(FPages.Target()), 2u);

  struct Case
  {
    const char* name;
    TsxPortfolioCategoryRow* holding;
    QUuid currency;
    QString title;
    TsxMoneyOperationRow* operation;
    double sum, accSum;
  };
  const Case cases[] = {
    {"the old main currency's: its own amounts", rubCash, FRub, QStringLiteral("Кошелёк RUB"), rub, 50.12, 100.25},
    {"another currency: its own amounts", eurCash, Global("EUR"), QString(), eur, 4500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.holding->CurrencyID(), c.currency);
    if (!c.title.isEmpty()) {
      EXPECT_EQ(c.holding->StoredTitle(), c.title);
    }
    const TsxMoneyOperationInfo info = Read(c.operation);
    EXPECT_DOUBLE_EQ(info.Sum, c.sum);
    EXPECT_DOUBLE_EQ(info.AccSum, c.accSum);
    EXPECT_DOUBLE_EQ(sxNodeIn(c.holding, columns.Incoming_Rests())->Value(), 300);
    EXPECT_DOUBLE_EQ(sxNodeIn(c.holding, columns.Incoming_BringInAmount())->Value(), 40);
  }
}
