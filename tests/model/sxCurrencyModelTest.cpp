// The model's reading of a change of the main currency on hand-made cases: what a reviewer
// checks the model against before it judges the program.

#include "sxCurrencyModel.h"

#include <gtest/gtest.h>

using namespace sxModel;

namespace {

TsxModelCurrencyOperation Op(const QByteArray& ACode, double AOwn, double ARate)
{
  TsxModelCurrencyOperation o;
  o.Code = o.AccountCode = ACode;
  o.Own = o.OnAccount = AOwn;
  o.Rate = o.AccountRate = ARate;
  o.Op.Sum = AOwn * ARate;
  return o;
}

double NoTable(const QByteArray&)
{
  return -1;
}

// The rates after a walk of changes, from a rouble file that holds 1 USD = 80 RUB and 1 EUR =
// 90 RUB: the figures worked out by hand.
struct TsxRatesCase
{
  const char* Name;
  std::vector<TsxModelChange> Walk;
  std::map<QByteArray, double> Expected;
};

TEST(CurrencyModelRates, FollowEachAnswerByHand)
{
  const TsxRatesCase cases[] = {
    {"Да to USD: the rouble is one over the dollar's worth",
     {{"RUB", "USD", true, 0}},
     {{"USD", 1}, {"RUB", 0.0125}, {"EUR", 90}}},
    {"Да to USD, Да back: the dollar is worth 80 again",
     {{"RUB", "USD", true, 0}, {"USD", "RUB", true, 0}},
     {{"RUB", 1}, {"USD", 80}, {"EUR", 90}}},
    {"Нет to USD at 0,0125: every rate times it",
     {{"RUB", "USD", false, 0.0125}},
     {{"USD", 1}, {"RUB", 0.0125}, {"EUR", 1.125}}},
    {"Нет to USD, Нет back at 80", {{"RUB", "USD", false, 0.0125}, {"USD", "RUB", false, 80}},
     {{"RUB", 1}, {"USD", 80}, {"EUR", 90}}},
    {"Нет to USD at 0,0125, Да to EUR: the euro's old worth in dollars gives the dollar's",
     {{"RUB", "USD", false, 0.0125}, {"USD", "EUR", true, 0}},
     {{"EUR", 1}, {"USD", 1 / 1.125}, {"RUB", 0.0125}}},
  };
  for (const TsxRatesCase& c : cases) {
    TsxModelRates rates = {{"RUB", 1}, {"USD", 80}, {"EUR", 90}};
    for (const TsxModelChange& change : c.Walk)
      rates = RatesAfter(rates, change, NoTable);
    for (const auto& [code, rate] : c.Expected)
      EXPECT_NEAR(rates[code], rate, 1e-12) << c.Name << ", " << code.constData();
  }
}

TEST(CurrencyModelRates, TakeTheTableOnlyWhereTheFileKnewNothing)
{
  const auto table = [](const QByteArray& ACode) { return ACode == "CAD" ? 0.74 : 99.0; };
  // No rate of the dollar in the file: "Да" to it takes the table's rouble.
  TsxModelRates rates = RatesAfter({{"RUB", 1}, {"CAD", 0}}, {"RUB", "USD", true, 0}, table);
  EXPECT_EQ(rates["USD"], 1);
  EXPECT_EQ(rates["RUB"], 99.0);
  EXPECT_EQ(rates["CAD"], 0.74);
}

TEST(CurrencyModelOperations, FollowEachAnswerByHand)
{
  // A rouble expense of 300, a dollar one of 50 at 80, a euro one of 10 at 90.
  std::vector<TsxModelCurrencyOperation> ops = {Op("RUB", 300, 1), Op("USD", 50, 80), Op("EUR", 10, 90)};
  // "Да" to USD: the roubles are dollars with their numbers; the dollars count their own 50;
  // the euros keep everything.
  auto yes = ops;
  ChangeOperations(yes, {"RUB", "USD", true, 0});
  EXPECT_EQ(yes[0].Code, "USD");
  EXPECT_EQ(yes[0].Op.Sum, 300);
  EXPECT_EQ(yes[1].Op.Sum, 50);
  EXPECT_EQ(yes[1].Rate, 1);
  EXPECT_EQ(yes[2].Op.Sum, 900);
  EXPECT_EQ(yes[2].Rate, 90);
  // "Нет" to USD at 0,0125: the roubles are 3,75 $ at 0,0125; the dollars their own 50; the
  // euros 11,25 $ at 1,125.
  auto no = ops;
  ChangeOperations(no, {"RUB", "USD", false, 0.0125});
  EXPECT_EQ(no[0].Code, "RUB");
  EXPECT_DOUBLE_EQ(no[0].Op.Sum, 3.75);
  EXPECT_DOUBLE_EQ(no[0].Rate, 0.0125);
  EXPECT_EQ(no[1].Op.Sum, 50);
  EXPECT_DOUBLE_EQ(no[2].Op.Sum, 11.25);
  EXPECT_DOUBLE_EQ(no[2].Rate, 1.125);
  // "Да" there and "Нет" back at 80: what were roubles are dollars counted at 80.
  ChangeOperations(yes, {"USD", "RUB", false, 80});
  EXPECT_EQ(yes[0].Code, "USD");
  EXPECT_DOUBLE_EQ(yes[0].Op.Sum, 24000);
  EXPECT_DOUBLE_EQ(yes[0].Rate, 80);
  EXPECT_DOUBLE_EQ(yes[2].Op.Sum, 72000);
}

// A dollar file, a rouble wallet paying 1 162 ₽ for 14 $ (at 83): "Да" to the rouble counts what
// the wallet paid, the payment keeping its dollars; "Нет" back to the dollar at 0,0125 its own 14 $;
// "Да" to the euro makes them euros, the wallet's roubles a third currency.
TEST(CurrencyModelOperations, APaymentInTheOldMainCurrencyFromAnAccountInTheNewOne)
{
  TsxModelCurrencyOperation paid = Op("USD", 14, 1);
  paid.AccountCode = "RUB";
  paid.OnAccount = 1162;
  paid.AccountRate = 83;
  std::vector<TsxModelCurrencyOperation> ops = {paid};
  ChangeOperations(ops, {"USD", "RUB", true, 0});
  EXPECT_EQ(ops[0].Code, "USD");
  EXPECT_EQ(ops[0].AccountCode, "RUB");
  EXPECT_DOUBLE_EQ(ops[0].Rate, 83);
  EXPECT_DOUBLE_EQ(ops[0].Op.Sum, 1162);
  ChangeOperations(ops, {"RUB", "USD", false, 0.0125});
  EXPECT_EQ(ops[0].Code, "USD");
  EXPECT_DOUBLE_EQ(ops[0].Rate, 1);
  EXPECT_DOUBLE_EQ(ops[0].Op.Sum, 14);
  ChangeOperations(ops, {"USD", "EUR", true, 0});
  EXPECT_EQ(ops[0].Code, "EUR");
  EXPECT_EQ(ops[0].AccountCode, "RUB");
  EXPECT_DOUBLE_EQ(ops[0].Rate, 1);
  EXPECT_DOUBLE_EQ(ops[0].Op.Sum, 14);
  EXPECT_DOUBLE_EQ(ops[0].OnAccount, 1162);
  // The same payment from a dollar account (relabelled with the file) is 14 roubles, every number kept.
  TsxModelCurrencyOperation own = Op("USD", 14, 1);
  own.AccountCode = "USD";
  own.OnAccount = 14;
  ops = {own};
  ChangeOperations(ops, {"USD", "RUB", true, 0});
  EXPECT_EQ(ops[0].Code, "RUB");
  EXPECT_DOUBLE_EQ(ops[0].Op.Sum, 14);
  // A kopeck a dollar card took nothing of (0,01 ₽ at 0,0125 is 0,000125 $, kept as 0) has nothing
  // of the card's to count: relabelled with the file, 0,01 $, not left a rouble at 1 $.
  TsxModelCurrencyOperation kopeck = Op("RUB", 0.01, 1);
  kopeck.AccountCode = "USD";
  kopeck.AccountRate = 0.0125;
  kopeck.OnAccount = 0;
  ops = {kopeck};
  ChangeOperations(ops, {"RUB", "USD", true, 0});
  EXPECT_EQ(ops[0].Code, "USD");
  EXPECT_DOUBLE_EQ(ops[0].Rate, 1);
  EXPECT_DOUBLE_EQ(ops[0].Op.Sum, 0.01);
}

TEST(CurrencyModelQuotes, KeepTheirNumberUnderDaAndFollowTheRateUnderNet)
{
  EXPECT_EQ(QuoteAfter(1604.53, {"RUB", "USD", true, 0}), 1604.53);
  EXPECT_DOUBLE_EQ(QuoteAfter(1604.53, {"RUB", "USD", false, 0.0125}), 20.056625);
  EXPECT_EQ(CurrencyAfter("RUB", {"RUB", "USD", true, 0}), "USD");
  EXPECT_EQ(CurrencyAfter("RUB", {"RUB", "USD", false, 0.0125}), "RUB");
  EXPECT_EQ(CurrencyAfter("EUR", {"RUB", "USD", true, 0}), "EUR");
}

} // namespace
