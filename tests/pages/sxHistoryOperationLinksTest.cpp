// Which cells a loan repayment of a past year takes its interest part off the debt with: the
// debt carried into the shown year is the loan's, in its own currency, as in the shown years.
// Which fees and incomes of a past year stay in a deposit: the same as in the shown year.

#include "pages/sxHistoryOperationLinks.h"

#include "core/sxConstants.h"

#include <QUuid>
#include <algorithm>
#include <random>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Col = TsxMoneyOperationsColumn;
using Place = TsxPortfolioPlace;
using R = TsxLinkRow;

// Identities of the resolved rows: only their (distinct) addresses matter.
char KRow;
char GRow;
char ARow;
char HRow;
char ExpensesLoansRow;

const QUuid Rub = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000643}"));
const QUuid Usd = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000840}"));

// The links of a repayment, before the shown range, from the cash in ACash's currency of the
// loan in ALoan's, booked in AOperation's, with an interest part; roubles are the main currency.
std::vector<std::string> ChargeLinksOnTheLoan(const QUuid& AOperation, const QUuid& ALoan, const QUuid& ACash)
{
  TsxOperationLinkContext c;
  c.Category = &KRow;
  c.ExpensesLoans = &ExpensesLoansRow;
  c.MainCurrencyID = Rub;
  c.Account = &ARow;
  c.AccountGroupCategory = &GRow;
  c.AccountPlace = Place::ppCash;
  c.AccountCurrencyID = ACash;
  c.Holding = &HRow;
  c.HoldingPlace = Place::ppLoan;
  c.HoldingCurrencyID = ALoan;
  c.PortfolioDatePlace = TsxDatePlace::dpBefore;
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
  info.AccountID = QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}"));
  info.PortfolioCategoryID = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000001}"));
  info.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
  info.OperationDate = 45366; // 15.03.2024
  info.CurrencyID = AOperation;
  info.Sum = info.CurrencySum = info.AccSum = info.TransferSum = -100;
  info.ChargeCurrencySum = 10;
  std::vector<std::string> result;
  for (const TsxOperationLink& link : TsxHistoryOperationLinks::Links(info, c, false))
    if (link.Row == R::lrHolding &&
        (link.Source == Col::ChargeCurrencySums || link.Source == Col::ChargeSums || link.Source == Col::AccChargeSums ||
         link.Source == Col::TransferChargeSums))
      result.push_back(TsxOperationLinks::ToString(link));
  std::sort(result.begin(), result.end());
  return result;
}

// Whether the deposit's capital takes an operation of type AType booked on AAccount: in the
// shown year's links (AHistory false) or in a past year's.
bool TakesCapital(TsxMoneyOperationType AType, const QUuid& AAccount, bool AHistory)
{
  TsxOperationLinkContext c;
  c.Category = &KRow;
  c.MainCurrencyID = Rub;
  if (!TsxOperationLinks::IsPseudoAccount(AAccount)) {
    c.Account = &ARow;
    c.AccountPlace = Place::ppCash;
    c.AccountCurrencyID = Rub;
  }
  c.Holding = &HRow;
  c.HoldingPlace = Place::ppDeposit;
  c.HoldingCurrencyID = Rub;
  c.PortfolioDatePlace = AHistory ? TsxDatePlace::dpBefore : TsxDatePlace::dpInside;
  c.MoneyDatePlace = c.PortfolioDatePlace;
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"));
  info.AccountID = AAccount;
  info.PortfolioCategoryID = QUuid::fromString(QStringLiteral("{B0000000-0000-0000-0000-000000000002}"));
  info.OperationType = AType;
  info.OperationDate = 45366; // 15.03.2024
  info.CurrencyID = Rub;
  info.Sum = info.CurrencySum = info.AccSum = info.TransferSum = 40;
  const TsxOperationLinkList links =
    AHistory ? TsxHistoryOperationLinks::Links(info, c, false) : TsxOperationLinks::Links(info, c);
  const TsxLinkColumn capital = AHistory ? TsxLinkColumn::lcIncoming_CapitalizedAmount : TsxLinkColumn::lcCapitalizedAmount;
  return std::any_of(links.begin(), links.end(), [&](const TsxOperationLink& ALink) {
    return ALink.Row == R::lrHolding && ALink.Column == capital;
  });
}

} // namespace

TEST(HistoryOperationLinks, ADepositKeepsOrPaysTheSameOperationsAsInTheShownYear)
{
  const struct
  {
    const char* Name;
    QUuid Account;
    bool Capital;
  } accounts[] = {
    {"no account", QUuid(), true},
    {"the capitalisation account", sxConstants::CapitalizationAccountID, true},
    {"the budget's pseudo account", sxConstants::BudgetAccountID, true},
    {"cash", QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000002}")), false},
  };
  for (const auto& a : accounts)
    for (const TsxMoneyOperationType type : {TsxMoneyOperationType::mtpIncomes, TsxMoneyOperationType::mtpExpenses}) {
      SCOPED_TRACE(std::string(a.Name) + (type == TsxMoneyOperationType::mtpIncomes ? ", income" : ", fee"));
      EXPECT_EQ(TakesCapital(type, a.Account, false), a.Capital);
      EXPECT_EQ(TakesCapital(type, a.Account, true), a.Capital);
    }
}

TEST(HistoryOperationLinks, ALoanTakesTheInterestOffItsDebtInItsOwnCurrency)
{
  struct Case
  {
    const char* Name;
    QUuid Operation;
    QUuid Loan;
    QUuid Cash;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
    {"a rouble loan repaid in roubles",
     Rub,
     Rub,
     Rub,
     {"H.Incoming_BringOut <- ChargeSums (-)", "H.Incoming_BringOutAmount <- ChargeCurrencySums (-)",
      "H.Incoming_Interest <- ChargeCurrencySums (-)", "H.Incoming_Rests <- ChargeCurrencySums (+)"}},
    // The dollars of interest are roubles of the loan at the operation's rate.
    {"a rouble loan repaid in dollars from dollar cash",
     Usd,
     Rub,
     Usd,
     {"H.Incoming_BringOut <- ChargeSums (-)", "H.Incoming_BringOutAmount <- ChargeSums (-)",
      "H.Incoming_Interest <- ChargeSums (-)", "H.Incoming_Rests <- ChargeSums (+)"}},
    // The roubles of interest are no dollars of the loan: the debt takes their share of the
    // payment at the loan's rate, only the main currency's figure the roubles.
    {"a dollar loan repaid in roubles from rouble cash",
     Rub,
     Usd,
     Rub,
     {"H.Incoming_BringOut <- ChargeSums (-)", "H.Incoming_BringOutAmount <- TransferChargeSums (-)",
      "H.Incoming_Interest <- TransferChargeSums (-)", "H.Incoming_Rests <- TransferChargeSums (+)"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChargeLinksOnTheLoan(c.Operation, c.Loan, c.Cash), c.Expected) << c.Name;
}

// The migration of the oldest files fills in every operation's amount and rate in its
// account's currency and keeps the links the operation has (TsxOperationLinks::KeepsLinks): no
// link of the shown year or of a past year follows those two, over random operations,
// contexts and amounts.
TEST(HistoryOperationLinks, TheAccountsAmountAndRateChangeNoLinkOfAnyYear)
{
  std::mt19937 random(20261214);
  auto pick = [&random](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
  auto chance = [&pick]() { return pick(2) == 1; };
  auto amount = [&pick]() { return static_cast<double>(pick(5) - 2) * 50; };
  const QUuid currencies[] = {Rub, Usd, QUuid()};
  const QUuid accounts[] = {QUuid::fromString(QStringLiteral("{A0000000-0000-0000-0000-000000000001}")),
                            sxConstants::CapitalizationAccountID, sxConstants::BudgetAccountID, QUuid()};
  const auto texts = [](const TsxOperationLinkList& ALinks) {
    std::vector<std::string> result;
    for (const TsxOperationLink& link : ALinks)
      result.push_back(TsxOperationLinks::ToString(link) + " #" + std::to_string(link.Tag));
    return result;
  };
  for (int step = 0; step < 5000; ++step) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000003}"));
    info.OperationType = static_cast<TsxMoneyOperationType>(pick(6));
    info.OperationDate = 45366; // 15.03.2024
    info.IsPlan = chance();
    info.AccountID = accounts[pick(4)];
    info.CurrencyID = currencies[pick(3)];
    info.Sum = amount();
    info.CurrencySum = chance() ? info.Sum : amount();
    info.TransferSum = chance() ? info.CurrencySum : amount();
    info.UnitQuantity = amount() / 50;
    info.CommissCalcType = static_cast<TsxCommissCalcType>(pick(3));
    info.CommissCurrencySum = chance() ? 5 : 0;
    info.ChargeCurrencySum = chance() ? 10 : 0;
    if (pick(4) == 0)
      info.ChequeID = info.OperationID;
    TsxOperationLinkContext c;
    c.Category = &KRow;
    c.ExpensesLoans = &ExpensesLoansRow;
    c.MainCurrencyID = Rub;
    c.CategoryTop = static_cast<TsxCategoryTop>(pick(3));
    if (chance()) {
      c.Account = &ARow;
      c.AccountGroupCategory = &GRow;
      c.AccountPlace = static_cast<Place>(pick(8));
      c.AccountCurrencyID = currencies[pick(3)];
    }
    if (chance()) {
      c.Holding = &HRow;
      c.HoldingPlace = static_cast<Place>(pick(8));
      c.HoldingCurrencyID = currencies[pick(3)];
    }
    c.HoldingForcesIncome = chance();
    c.HoldingCountsUnits = chance();
    c.CategoryUnderMovement = chance();
    c.InvestTagRowAllowed = chance();
    c.CategoryTagRowsAllowed = chance();
    c.TagCount = pick(3);
    c.MoneyDatePlace = static_cast<TsxDatePlace>(pick(3));
    c.PortfolioDatePlace = static_cast<TsxDatePlace>(pick(3));
    c.SameDayBringIn = chance();
    const bool allYears = chance();

    TsxMoneyOperationInfo migrated = info;
    migrated.AccSum = chance() ? info.CurrencySum : amount();
    migrated.AccRate = pick(3) * 0.5;
    ASSERT_TRUE(TsxOperationLinks::KeepsLinks(info, migrated));
    EXPECT_EQ(texts(TsxOperationLinks::Links(migrated, c)), texts(TsxOperationLinks::Links(info, c)))
      << "shown year, step " << step;
    EXPECT_EQ(texts(TsxHistoryOperationLinks::Links(migrated, c, allYears)),
              texts(TsxHistoryOperationLinks::Links(info, c, allYears)))
      << "past year, step " << step;
    if (HasFailure())
      return;
  }
}
