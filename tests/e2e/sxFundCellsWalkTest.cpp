// A fund bought by typing into its cells of the portfolio in the real program: a quantity typed
// into "кол-во" buys that many units at the price, the sum following each digit and the price
// typed; a sum typed into "сумма" buys the units that sum pays at the price, never none. The
// file saved holds both purchases as the dialog showed them.

#include "sxWalkSupport.h"

#include <QDate>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace sxWalk;

const QString cFund = QStringLiteral("Фонд Омега");

// The units of the fact of ASum (either sign) the saved file holds; none without such a fact.
std::optional<double> StoredUnitsOf(const QString& AFile, double ASum)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return std::nullopt;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation"))
    if (std::abs(std::abs(operation.node().attribute("Fact").as_double()) - ASum) < 0.005 &&
        !operation.node().attribute("IsPlan").as_bool())
      return std::abs(operation.node().attribute("UnitQuantity").as_double());
  return std::nullopt;
}

// The units and the price of the fact of ASum (either sign) the saved file holds.
struct TsxStoredPurchase
{
  double Units = 0;
  double Price = 0;
};
std::optional<TsxStoredPurchase> StoredPurchaseOf(const QString& AFile, double ASum)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return std::nullopt;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation"))
    if (std::abs(std::abs(operation.node().attribute("Fact").as_double()) - ASum) < 0.005 &&
        !operation.node().attribute("IsPlan").as_bool())
      return TsxStoredPurchase{std::abs(operation.node().attribute("UnitQuantity").as_double()),
                               operation.node().attribute("UnitPrice").as_double()};
  return std::nullopt;
}

// Types AText into the cell of AHolding's row in the portfolio's column ACode, as a user who
// clicked it; the purchase dialog that opens, once its amount reads AWantAmount (any amount
// when empty; the last answer when it never does).
TsxReply TypeIntoCell(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AHolding, const QString& ACode,
                      const QString& AText, const QString& AWantAmount)
{
  // The holding's own row (a metal's group may share its title), once the rows are in.
  int row = -1;
  QElapsedTimer clock;
  clock.start();
  while ((row = LeafRowTitled(AProgram, QStringLiteral("portfolio"), AHolding)) < 0 && clock.elapsed() < 10000)
    QThread::msleep(200);
  EXPECT_GE(row, 0) << "no row " << AHolding.toStdString();
  EXPECT_TRUE(PortfolioRowInView(AProgram, AScreen, row)) << "the row of " << AHolding.toStdString()
                                                         << " does not show";
  const int column = PortfolioColumn(AProgram, ACode);
  EXPECT_GE(column, 0) << "the portfolio shows no column " << ACode.toStdString();
  const QRect cell =
    RectOf(AProgram.Ask(QStringLiteral("at portfolio %1 %2").arg(row).arg(column)).value(QStringLiteral("rect")));
  EXPECT_FALSE(cell.isEmpty()) << "the cell " << ACode.toStdString() << " of " << AHolding.toStdString()
                               << " is off the screen";
  if (row < 0 || column < 0 || cell.isEmpty())
    return {};
  AScreen.ClickAt(cell.center());
  QThread::msleep(300);
  AScreen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), AText});
  return AProgram.WaitFor(
    QStringLiteral("state"),
    [&](const TsxReply& R) {
      return !R.value(QStringLiteral("modal")).isEmpty() &&
             (AWantAmount.isEmpty() || R.value(QStringLiteral("dialog.value")) == AWantAmount);
    },
    5000);
}

TsxReply TypeIntoFundCell(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& ACode, const QString& AText,
                          const QString& AWantAmount)
{
  return TypeIntoCell(AProgram, AScreen, cFund, ACode, AText, AWantAmount);
}

// Presses the dialog's "Ok" with the mouse; whether it closed.
bool PressOk(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  const QRect ok = RectOf(AProgram.Ask(QStringLiteral("button Ok")).value(QStringLiteral("rect.0")));
  if (ok.isEmpty() || !AScreen.ClickAt(ok.center()))
    return false;
  return AProgram
    .WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); })
    .value(QStringLiteral("modal"))
    .isEmpty();
}

} // namespace

TEST(FundCells, UnitsTypedIntoTheQuantityCellAndASumTypedIntoTheSumCellAreBoughtAtThePrice)
{
  TsxScreen screen(QStringLiteral("fundcells"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("20"), QStringLiteral("--loans-funds")}, false));
  TsxProgram program(screen);
  ASSERT_TRUE(StartedOnPage(program, screen, QStringLiteral("portfolio")));

  // "30" into the quantity cell: the first digit opens the purchase, the second goes on in its
  // quantity; then the price, after Tab: the sum follows both, 30 × 3 011,94.
  {
    SCOPED_TRACE("30 units typed into the quantity cell");
    TsxReply dialog = TypeIntoFundCell(program, screen, QStringLiteral("BringInAmount"), QStringLiteral("30"), QString());
    ASSERT_EQ(dialog.value("modal"), QStringLiteral("Покупка паев ПИФ")) << Describe(dialog);
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(
      screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("3011.94")}));
    dialog = program.WaitFor(
      QStringLiteral("state"),
      [](const TsxReply& R) { return R.value(QStringLiteral("dialog.value")) == QStringLiteral("90358.20"); }, 5000);
    EXPECT_EQ(dialog.value("dialog.value"), QStringLiteral("90358.20"))
      << "the sum did not follow the units and the price typed: " << Describe(dialog);
    ASSERT_TRUE(PressOk(program, screen)) << Describe(program.Ask(QStringLiteral("state")));
  }
  // "6000" into the sum cell: the units are what the sum pays at the price.
  {
    SCOPED_TRACE("6000 typed into the sum cell");
    const TsxReply dialog = TypeIntoFundCell(program, screen, QStringLiteral("BringIn"), QStringLiteral("6000"),
                                             QStringLiteral("6000.00"));
    ASSERT_EQ(dialog.value("modal"), QStringLiteral("Покупка паев ПИФ")) << Describe(dialog);
    EXPECT_EQ(dialog.value("dialog.value"), QStringLiteral("6000.00")) << Describe(dialog);
    const bool closed = PressOk(program, screen);
    if (!closed) {
      // A question instead of a purchase without units is fair too: it is answered and the
      // purchase is not made.
      const TsxReply message = WaitMessage(program, 3000);
      ADD_FAILURE() << "the purchase did not take its units from the price: " << Describe(message);
      return;
    }
  }

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QElapsedTimer clock;
  clock.start();
  while ((!StoredUnitsOf(data, 90358.20) || !StoredUnitsOf(data, 6000)) && clock.elapsed() < 10000)
    QThread::msleep(200);
  const std::optional<double> bought = StoredUnitsOf(data, 90358.20);
  ASSERT_TRUE(bought) << "the saved file holds no purchase of 90 358,20";
  EXPECT_NEAR(*bought, 30, 1e-9);
  EXPECT_FALSE(StoredUnitsOf(data, 9035.82)) << "the purchase kept the sum of the first digit";
  // The units are the sum over the price the dialog had (the fund's own, unquoted here).
  const std::optional<double> paid = StoredUnitsOf(data, 6000);
  ASSERT_TRUE(paid) << "the saved file holds no purchase of 6 000";
  EXPECT_GT(*paid, 0) << "6 000 left the cash for no units of the fund";

  // A purchase begun in the view of a past year is dated in that year, and OK takes it (it was
  // dated today and refused as outside the year open).
  {
    const QString past = QString::number(QDate::currentDate().year() - 2);
    SCOPED_TRACE("a purchase in the view of " + past.toStdString());
    // The year list (Ctrl+U) once the past years are in it; two years down from this one.
    const TsxReply years = program.WaitFor(
      QStringLiteral("year"), [&](const TsxReply& R) { return R.value(QStringLiteral("items")).contains(past); },
      60000);
    ASSERT_TRUE(years.value(QStringLiteral("items")).contains(past)) << Describe(years);
    TsxReply list;
    for (int attempt = 0; attempt < 3 && list.value(QStringLiteral("lists")) != "1"; ++attempt) {
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+u")}));
      list = program.WaitFor(
        QStringLiteral("list"), [](const TsxReply& R) { return R.value(QStringLiteral("lists")) == "1"; }, 5000);
    }
    ASSERT_EQ(list.value("lists"), "1") << "no year list dropped down: " << Describe(list);
    for (const char* key : {"Down", "Down", "Return"})
      ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QString::fromLatin1(key)}));
    const TsxReply year = program.WaitFor(
      QStringLiteral("year"), [&](const TsxReply& R) { return R.value(QStringLiteral("combo")) == past; }, 10000);
    ASSERT_EQ(year.value("combo"), past) << Describe(year);
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("portfolio")));
    const TsxReply dialog = TypeIntoFundCell(program, screen, QStringLiteral("BringIn"), QStringLiteral("5"), QString());
    ASSERT_EQ(dialog.value("modal"), QStringLiteral("Покупка паев ПИФ")) << Describe(dialog);
    EXPECT_EQ(dialog.value("dialog.date").left(4).toStdString(), past.toStdString()) << "the purchase offers a day of another year: "
                                                          << Describe(dialog);
    EXPECT_TRUE(PressOk(program, screen)) << "the day offered was refused: "
                                          << Describe(WaitMessage(program, 3000));
  }
}

// Sums typed into the "сумма" cells of a quoted fund and of a metal, key by key in the real
// program: each purchase holds the units its whole sum pays at the price (they were the units
// of the first digit: 6 000 bought 0,0028 units), as the saved file shows.
TEST(FundCells, ASumTypedIntoTheSumCellOfAFundOrAMetalBuysTheUnitsOfTheWholeSum)
{
  TsxScreen screen(QStringLiteral("fundsums"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("20"), QStringLiteral("--fund-gold")}, false));
  TsxProgram program(screen);
  ASSERT_TRUE(StartedOnPage(program, screen, QStringLiteral("portfolio")));

  struct TsxPurchase
  {
    QString Holding, Typed, Shown;
    double Sum;
  };
  const TsxPurchase purchases[] = {
    {QStringLiteral("Сбербанк - Добрыня Никитич"), QStringLiteral("6000"), QStringLiteral("6000.00"), 6000},
    {QStringLiteral("Сбербанк - Добрыня Никитич"), QStringLiteral("2115,01"), QStringLiteral("2115.01"), 2115.01},
    {QStringLiteral("Золото"), QStringLiteral("3168"), QStringLiteral("3168.00"), 3168},
  };
  for (const TsxPurchase& p : purchases) {
    SCOPED_TRACE((p.Typed + QStringLiteral(" typed into the sum cell of ") + p.Holding).toStdString());
    const TsxReply dialog = TypeIntoCell(program, screen, p.Holding, QStringLiteral("BringIn"), p.Typed, p.Shown);
    ASSERT_FALSE(dialog.value("modal").isEmpty()) << Describe(dialog);
    EXPECT_EQ(dialog.value("dialog.value"), p.Shown) << "a typed key was lost: " << Describe(dialog);
    ASSERT_TRUE(PressOk(program, screen)) << Describe(program.Ask(QStringLiteral("state")));
  }

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  auto allStored = [&] {
    for (const TsxPurchase& p : purchases)
      if (!StoredPurchaseOf(data, p.Sum))
        return false;
    return true;
  };
  QElapsedTimer clock;
  clock.start();
  while (!allStored() && clock.elapsed() < 10000)
    QThread::msleep(200);
  for (const TsxPurchase& p : purchases) {
    SCOPED_TRACE((p.Typed + QStringLiteral(" into ") + p.Holding).toStdString());
    const std::optional<TsxStoredPurchase> stored = StoredPurchaseOf(data, p.Sum);
    ASSERT_TRUE(stored) << "the saved file holds no purchase of " << p.Sum;
    ASSERT_GT(stored->Price, 0) << "the purchase keeps no price";
    EXPECT_NEAR(stored->Units, p.Sum / stored->Price, 1e-6)
      << "the units are not the sum over the price " << stored->Price;
  }
}
