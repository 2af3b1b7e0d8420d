// The operation record's rate into the main currency, read the same wherever the record's amounts
// in the main currency are worked out: the one it keeps, or what a record kept without one
// (0, as a file without "CurrencyRate" leaves it) stands for.

#include "core/sxMoneyOperationRate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QUuid Rub = QUuid::fromString(QStringLiteral("{E80B67AB-0E2D-47A6-90D9-8B9783F31391}"));
const QUuid Usd = QUuid::fromString(QStringLiteral("{BC029C12-7D23-4CB2-ABE6-737491D99600}"));

TEST(MoneyOperationRecord, AMissingRateReadsAsOneInTheMainCurrencyAndAsTheAmountsRatioInAnother)
{
  struct Case
  {
    const char* Name;
    QUuid Currency;
    double Rate, Sum, CurrencySum;
    double Expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
    {"a kept rate is the rate", Usd, 80, -8800, -110, 80},
    {"a kept rate wins over the amounts", Usd, 80, -9900, -110, 80},
    {"a kept rate of the main currency stays as kept", Rub, 1.5, -100, -100, 1.5},
    {"the main currency without a rate: 1", Rub, 0, -11000, -11000, 1},
    {"the main currency without a rate or amounts: 1", Rub, 0, 0, 0, 1},
    {"the main currency with amounts that differ: still 1", Rub, 0, -900, -1000, 1},
    {"no currency without a rate: 1", QUuid(), 0, -500, -500, 1},
    {"another currency without a rate: the main amount over its own", Usd, 0, -9900, -110, 90},
    {"another currency without its own amount: nothing to go by", Usd, 0, -9900, 0, 0},
    {"another currency without an amount in the main one: 0", Usd, 0, 0, -110, 0},
    {"amounts of opposite signs give no rate", Usd, 0, 9900, -110, 0},
    {"a negative rate counts as none", Rub, -2, -100, -100, 1},
    {"an endless ratio gives no rate", Usd, 0, inf, -110, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyOperationInfo info;
    info.CurrencyID = c.Currency;
    info.CurrencyRate = c.Rate;
    info.Sum = c.Sum;
    info.CurrencySum = c.CurrencySum;
    EXPECT_DOUBLE_EQ(sxMainCurrencyRate(info, Rub), c.Expected);
  }
}

} // namespace
