// A fund and a metal in the real window right after a change of the main currency: a file with
// 5 units of a quoted fund and 10 g of gold bought for 74 501,20 ₽, whose own quote lists price a
// unit at 2 115,04 ₽ and a gram at 7 450,16 ₽. Changed to the dollar with "Нет" on the settings
// page, taking the rate the prompt offers from the file (1 USD = 80 RUB: 0,0125), the portfolio
// paints the fund at its quote worth 132,19 $ and the gold at 931,27 $ with a yield of about
// nothing (it cost 931,26 $); changed back to the rouble with
// "Да" (the figures were roubles all along), the fund, kept in roubles, is worth 10 575,20 ₽ and
// the gold keeps its numbers as roubles: 93,127 ₽ a gram, 931,27 ₽, no gain and no loss; changed
// to the hryvnia with "Нет" at 0,45, the gold's quote is converted with its cost, not taken from
// the new owner's table (404 ₴ a gram): 3 352,572 ₴ a gram, 33 525,72 ₴ against a cost of
// 33 525,54 ₴. After each change the program is closed and started again over the saved file: the
// fresh start paints the same.

#include "sxWalkSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using namespace sxWalk;
using sxTabsHarness::RunTool;

const QString cFund = QStringLiteral("Сбербанк - Добрыня Никитич");
const QString cGold = QStringLiteral("Золото");

// A painted amount read back: its digits, the decimal comma and the sign; nothing when the cell
// is blank.
std::optional<double> Amount(QString AText)
{
  AText.remove(QRegularExpression(QStringLiteral("[^0-9,.\\-−]")));
  AText.replace(QChar(0x2212), QLatin1Char('-'));
  // The decimal separator is the last one, when it shows once and not before three digits (the
  // amounts show two decimals, the prices four); any other groups the digits.
  const qsizetype last = std::max(AText.lastIndexOf(QLatin1Char(',')), AText.lastIndexOf(QLatin1Char('.')));
  const bool decimal = last >= 0 && AText.count(AText[last]) == 1 && AText.size() - last - 1 != 3;
  QString digits;
  for (qsizetype i = 0; i < AText.size(); ++i)
    if (i == last && decimal)
      digits += QLatin1Char('.');
    else if (AText[i] != QLatin1Char(',') && AText[i] != QLatin1Char('.'))
      digits += AText[i];
  AText = digits;
  bool ok = false;
  const double value = AText.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// What the portfolio paints of a holding: its price, its value and its yield, as texts.
struct TsxPainted
{
  QString Price, Value, Yield;
  bool operator==(const TsxPainted&) const = default;
};

std::string Describe(const TsxPainted& A)
{
  return "price \"" + A.Price.toStdString() + "\", value \"" + A.Value.toStdString() + "\", yield \"" +
         A.Yield.toStdString() + "\"";
}

class TsxPricesWalk
{
public:
  TsxPricesWalk() : Screen(QStringLiteral("prices")) {}

  TsxScreen Screen;
  std::unique_ptr<TsxProgram> Program;

  bool Start()
  {
    Program = std::make_unique<TsxProgram>(Screen);
    const TsxReply started = Program->WaitStarted();
    if (started.value(QStringLiteral("starting")) != QStringLiteral("0")) {
      ADD_FAILURE() << "the program did not start: " << sxTabsHarness::Describe(started);
      return false;
    }
    PlaceWindow(Screen, started);
    return true;
  }

  // Closed as a window manager closes it; what the change left unsaved is saved ("Да").
  bool Close()
  {
    if (!CloseWindow(Screen, *Program))
      return false;
    AnswerMessages(*Program, Screen, {QStringLiteral("Да")}, 2000);
    const bool ended = Program->WaitExit(60000);
    Program.reset();
    return ended;
  }

  // The holding ATitle's painted price, value and yield, its row brought into view.
  TsxPainted Holding(const QString& ATitle)
  {
    TsxPainted result;
    if (!BringPage(*Program, Screen, QStringLiteral("portfolio"))) {
      ADD_FAILURE() << "the portfolio does not come forward";
      return result;
    }
    int row = -1;
    QElapsedTimer clock;
    clock.start();
    while ((row = LeafRowTitled(*Program, QStringLiteral("portfolio"), ATitle)) < 0 && clock.elapsed() < 10000)
      QThread::msleep(200);
    if (row < 0 || !PortfolioRowInView(*Program, Screen, row)) {
      ADD_FAILURE() << "no row " << ATitle.toStdString() << " on the screen";
      return result;
    }
    const int price = PortfolioColumn(*Program, QStringLiteral("Rate"));
    const int value = PortfolioColumn(*Program, QStringLiteral("CurrentSum"));
    const int yield = PortfolioColumn(*Program, QStringLiteral("CurrentYield"));
    if (price < 0 || value < 0 || yield < 0) {
      ADD_FAILURE() << "the portfolio shows not every column: " << price << ", " << value << ", " << yield;
      return result;
    }
    // What is painted once the past years are in and nothing waits to be painted again.
    const TsxReply painted = Program->WaitFor(
      QStringLiteral("painted portfolio"),
      [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == QStringLiteral("0"); }, 10000);
    const auto cell = [&](int ACol) {
      return painted.value(QStringLiteral("cell.%1.%2").arg(row).arg(ACol)).trimmed();
    };
    result.Price = cell(price);
    result.Value = cell(value);
    result.Yield = cell(yield);
    return result;
  }

  // The prompt of the last rate asked for and what its box offered.
  QString RatePrompt, RateOffered;

  // The main currency changed on the settings page to ACode (picked by its name in the list):
  // "Да" keeps the amounts and renames the currency, else "Нет" with ARate typed (the rate the
  // box offers when ARate is empty). Every
  // question on the way is answered as the user answers it; false when the change did not come.
  bool ChangeMainCurrency(const QString& ACurrent, const QString& ACode, bool AReplace, const QString& ARate)
  {
    // F9 brings the settings forward wherever the focus is.
    Screen.XDo({QStringLiteral("key"), QStringLiteral("F9")});
    Program->WaitFor(
      QStringLiteral("state"),
      [](const TsxReply& R) { return R.value(QStringLiteral("page")) == QStringLiteral("settings"); }, 5000);
    if (!BringPage(*Program, Screen, QStringLiteral("settings"))) {
      ADD_FAILURE() << "the settings page does not come forward: "
                    << sxTabsHarness::Describe(Program->Ask(QStringLiteral("state")));
      return false;
    }
    const QRect current = RectOf(Program->Ask(QStringLiteral("label ") + ACurrent).value(QStringLiteral("rect.0")));
    const TsxReply links = Program->Ask(QStringLiteral("label изменить"));
    QRect change;
    for (int i = 0; i < links.value(QStringLiteral("labels")).toInt(); ++i)
      if (const QRect link = RectOf(links.value(QStringLiteral("rect.%1").arg(i)));
          !current.isEmpty() && std::abs(link.center().y() - current.center().y()) < std::max(12, current.height()))
        change = link;
    if (change.isEmpty()) {
      ADD_FAILURE() << "no link \"изменить\" beside " << ACurrent.toStdString();
      return false;
    }
    Screen.ClickAt(change.center());
    const TsxReply select = Program->WaitFor(
      QStringLiteral("painted select"),
      [](const TsxReply& R) {
        return R.value(QStringLiteral("shown")) == QStringLiteral("1") && R.value(QStringLiteral("stale")) == "0";
      },
      5000);
    int row = -1;
    for (auto it = select.begin(); it != select.end(); ++it)
      if (it.key().startsWith(QStringLiteral("cell.")) && it.value().startsWith(ACode + QLatin1Char(' ')))
        row = it.key().section(QLatin1Char('.'), 1, 1).toInt();
    const QRect pick = RectOf(Program->Ask(QStringLiteral("at select %1 0").arg(row)).value(QStringLiteral("rect")));
    if (row < 0 || pick.isEmpty()) {
      ADD_FAILURE() << "the list shows no " << ACode.toStdString() << ": " << sxTabsHarness::Describe(select);
      return false;
    }
    Screen.ClickAt(pick.center());
    QThread::msleep(200);
    Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
    // The questions: the change confirmed, the operations' currency ("Да" or "Нет"), the rate
    // typed into its box, the notice at the end.
    QElapsedTimer clock;
    clock.start();
    bool rateTyped = false;
    while (clock.elapsed() < 60000) {
      const TsxReply state = Program->Ask(QStringLiteral("state"));
      if (state.value(QStringLiteral("modal")).isEmpty()) {
        if (Program->Ask(QStringLiteral("label ") + ACode).value(QStringLiteral("labels")).toInt() > 0 &&
            (AReplace || rateTyped))
          return true;
        QThread::msleep(200);
        continue;
      }
      if (!state.value(QStringLiteral("modal.text")).isEmpty()) {
        QString button;
        for (const QString& b : {AReplace ? QStringLiteral("Да") : QStringLiteral("Нет"), QStringLiteral("OK")})
          if (button.isEmpty() && state.contains(QStringLiteral("button.") + b))
            button = b;
        if (!PressButton(Screen, state, button))
          return false;
        Program->WaitFor(
          QStringLiteral("state"),
          [&](const TsxReply& R) {
            return R.value(QStringLiteral("modal.text")) != state.value(QStringLiteral("modal.text"));
          },
          5000);
        continue;
      }
      if (!AReplace && !rateTyped) {
        // The box of the rate: what it holds replaced by the rate (kept as offered when ARate
        // is empty), taken with Enter.
        RatePrompt = state.value(QStringLiteral("modal.label"));
        RateOffered = state.value(QStringLiteral("modal.input"));
        if (!ARate.isEmpty()) {
          Screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
          Screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), ARate});
        }
        Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
        rateTyped = true;
      }
      QThread::msleep(300);
    }
    ADD_FAILURE() << "the main currency did not become " << ACode.toStdString() << ": "
                  << sxTabsHarness::Describe(Program->Ask(QStringLiteral("state")));
    return false;
  }

  // The fund's and the gold's figures right after a change equal what the program paints when
  // it starts again over the saved file.
  void SameAfterAFreshStart(const TsxPainted& AFund, const TsxPainted& AGold)
  {
    ASSERT_TRUE(Close()) << "the program did not end";
    ASSERT_TRUE(Start());
    const TsxPainted fund = Holding(cFund);
    const TsxPainted gold = Holding(cGold);
    EXPECT_EQ(fund, AFund) << "the fund right after the change: " << Describe(AFund) << "; after a fresh start "
                           << Describe(fund);
    EXPECT_EQ(gold, AGold) << "the gold right after the change: " << Describe(AGold) << "; after a fresh start "
                           << Describe(gold);
  }
};

void ExpectAmount(const QString& AWhat, const QString& APainted, double AExpected, double ATolerance = 0.005)
{
  const std::optional<double> shown = Amount(APainted);
  EXPECT_TRUE(shown && std::fabs(*shown - AExpected) <= ATolerance)
    << AWhat.toStdString() << ": painted \"" << APainted.toStdString() << "\", expected " << AExpected;
}

TEST(CurrencyPrices, AFundAndAMetalKeepTheirQuotedPricesRightAfterAChangeOfTheMainCurrency)
{
  TsxPricesWalk W;
  ASSERT_FALSE(W.Screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                    {W.Screen.DataFolder(), QStringLiteral("0"), QStringLiteral("--fund-gold")}, W.Screen.Environment(),
                    120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(W.Start());
  {
    SCOPED_TRACE("roubles, as the file opens");
    const TsxPainted fund = W.Holding(cFund);
    const TsxPainted gold = W.Holding(cGold);
    ExpectAmount(QStringLiteral("the fund's price"), fund.Price, 2115.04);
    ExpectAmount(QStringLiteral("the fund's value"), fund.Value, 10575.20);
    ExpectAmount(QStringLiteral("the gold's price"), gold.Price, 7450.16);
    ExpectAmount(QStringLiteral("the gold's value"), gold.Value, 74501.60);
    ExpectAmount(QStringLiteral("the gold's yield"), gold.Yield, 0.40);
  }
  {
    SCOPED_TRACE("to the dollar, \"Нет\" at the rate the file holds");
    // The file holds 1 USD = 80 RUB: the prompt names it and the box offers its coefficient,
    // taken as it stands.
    ASSERT_TRUE(W.ChangeMainCurrency(QStringLiteral("RUB"), QStringLiteral("USD"), false, QString()));
    EXPECT_TRUE(W.RatePrompt.contains(QStringLiteral("1 USD = 80 RUB"))) << W.RatePrompt.toStdString();
    EXPECT_EQ(QString(W.RateOffered).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("0.0125"))
      << W.RateOffered.toStdString();
    const TsxPainted fund = W.Holding(cFund);
    const TsxPainted gold = W.Holding(cGold);
    // The fund keeps its roubles and its quote; its value is in dollars.
    ExpectAmount(QStringLiteral("the fund's price"), fund.Price, 2115.04);
    ExpectAmount(QStringLiteral("the fund's value"), fund.Value, 132.19);
    // The gold follows the main currency, its cost with it: 931,26 $ beside a value of 931,27 $.
    ExpectAmount(QStringLiteral("the gold's price"), gold.Price, 93.127, 0.00005);
    ExpectAmount(QStringLiteral("the gold's value"), gold.Value, 931.27, 0.0051);
    ExpectAmount(QStringLiteral("the gold's yield"), gold.Yield, 0.01, 0.0151);
    ASSERT_NO_FATAL_FAILURE(W.SameAfterAFreshStart(fund, gold));
  }
  {
    SCOPED_TRACE("back to the rouble, \"Да\"");
    ASSERT_TRUE(W.ChangeMainCurrency(QStringLiteral("USD"), QStringLiteral("RUB"), true, QString()));
    const TsxPainted fund = W.Holding(cFund);
    const TsxPainted gold = W.Holding(cGold);
    ExpectAmount(QStringLiteral("the fund's price"), fund.Price, 2115.04);
    ExpectAmount(QStringLiteral("the fund's value"), fund.Value, 10575.20);
    // Relabelled, the gold keeps the numbers it had: its quote and its cost alike.
    ExpectAmount(QStringLiteral("the gold's price"), gold.Price, 93.127, 0.00005);
    ExpectAmount(QStringLiteral("the gold's value"), gold.Value, 931.27, 0.0051);
    ExpectAmount(QStringLiteral("the gold's yield"), gold.Yield, 0.01, 0.0151);
    ASSERT_NO_FATAL_FAILURE(W.SameAfterAFreshStart(fund, gold));
  }
  EXPECT_TRUE(W.Program->Running());
}

// The same file changed to the hryvnia with "Нет" at 0,45: the gold's quote is converted with its
// cost, whatever the new owner's table quotes.
TEST(CurrencyPrices, AMetalsQuoteIsConvertedWithItsCost)
{
  TsxPricesWalk W;
  ASSERT_FALSE(W.Screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                    {W.Screen.DataFolder(), QStringLiteral("0"), QStringLiteral("--fund-gold")}, W.Screen.Environment(),
                    120000, &made),
            0)
    << made.toStdString();
  ASSERT_TRUE(W.Start());
  {
    SCOPED_TRACE("to the hryvnia, \"Нет\" at 0,45");
    ASSERT_TRUE(W.ChangeMainCurrency(QStringLiteral("RUB"), QStringLiteral("UAH"), false, QStringLiteral("0,45")));
    const TsxPainted fund = W.Holding(cFund);
    const TsxPainted gold = W.Holding(cGold);
    ExpectAmount(QStringLiteral("the fund's value"), fund.Value, 4758.84);
    // The gram 7 450,16 × 0,45 = 3 352,572 ₴ (not the 404 ₴ the new owner's table quotes); the
    // gold cost 74 501,20 × 0,45 = 33 525,54 ₴: the yield is what it was, 0,40 × 0,45.
    ExpectAmount(QStringLiteral("the gold's price"), gold.Price, 3352.572, 0.00005);
    ExpectAmount(QStringLiteral("the gold's value"), gold.Value, 33525.72, 0.0051);
    ExpectAmount(QStringLiteral("the gold's yield"), gold.Yield, 0.18, 0.0151);
    ASSERT_NO_FATAL_FAILURE(W.SameAfterAFreshStart(fund, gold));
  }
  EXPECT_TRUE(W.Program->Running());
}

} // namespace
