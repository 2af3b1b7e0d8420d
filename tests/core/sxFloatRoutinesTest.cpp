// Numbers as text: lenient reading, the storage form in files, and the money display forms
// under the Russian locale the test main pins (decimal ",", group U+00A0).

#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using R = sxFloatRoutines;
using TsxCurrencyDisplayMode::cudmFull;
using TsxCurrencyDisplayMode::cudmNoChange;
using TsxCurrencyDisplayMode::cudmWhenNeeded;

// The no-break space the Russian locale uses to group digits; expected strings are built from it
// because a plain blank typed in a literal is a different character.
const QString cNbsp = QString(QChar(0x00A0));

// One row of a parse table. Value is what the out parameter must hold afterwards, including 0 for
// rejected text.
struct ParseCase
{
  const char* Name;
  QString Text;
  bool Ok;
  double Value;
};

// The expected strings in the other tests depend on these two separators, read from the locale the
// test main set.
TEST(sxFloatRoutines, RussianLocaleSeparators)
{
  EXPECT_EQ(R::DecimalSeparator(), QLatin1Char(','));
  EXPECT_EQ(R::ThousandSeparator(), QChar(0x00A0));
}

TEST(sxFloatRoutines, TryTextToFloatAnyUnderRussianLocale)
{
  // The lenient reader takes a dot or a comma as the decimal mark, plain blanks or locale group
  // marks, a sign and an exponent. "1.234,5" uses both marks and is refused, as are "1e999", which
  // overflows a double, and the word "inf".
  const ParseCase cases[] = {
    {"dot decimal", "1.5", true, 1.5},
    {"comma decimal", "1,5", true, 1.5},
    {"plain blank grouping", "1 234,5", true, 1234.5},
    {"locale grouping", "1" + cNbsp + "234" + cNbsp + "567,25", true, 1234567.25},
    {"negative", "-0.25", true, -0.25},
    {"explicit plus", "+3", true, 3},
    {"exponent", "1e3", true, 1000},
    {"exponent with comma", "2,5E-3", true, 0.0025},
    {"surrounding blanks", "  7  ", true, 7},
    {"no integer digits", ",5", true, 0.5},
    {"letters", "abc", false, 0},
    {"empty", "", false, 0},
    {"blank only", "   ", false, 0},
    {"two separators", "1.2.3", false, 0},
    {"dot and comma", "1.234,5", false, 0},
    {"dangling exponent", "1e", false, 0},
    {"sign only", "-", false, 0},
    {"trailing letters", "12abc", false, 0},
    {"beyond double range", "1e999", false, 0},
    {"infinity word", "inf", false, 0},
  };
  for (const ParseCase& c : cases) {
    // The -1 preset shows whether the routine writes its out value on both outcomes. Each rejected
    // row expects 0, so a failed read must overwrite the preset.
    double value = -1;
    EXPECT_EQ(R::TryTextToFloatAny(c.Text, value), c.Ok) << c.Name;
    EXPECT_DOUBLE_EQ(value, c.Value) << c.Name;
  }
}

// A fixture that switches the user's locale for one test and restores the Russian one.
class sxFloatRoutinesEnglish : public testing::Test
{
protected:
  // The separators are re-read after the locale changes, so that this fixture's tests see the
  // English marks.
  void SetUp() override
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    R::InitialiseFormatSettings();
  }
  void TearDown() override
  {
    // Restores the Russian locale that the other tests in this program expect, then re-reads its
    // separators.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    R::InitialiseFormatSettings();
  }
};

TEST_F(sxFloatRoutinesEnglish, ReadsEitherSeparatorAndLocaleGrouping)
{
  // The same comma reads as the decimal mark when it stands alone ("1,5" gives 1.5) and as a group
  // mark beside a dot ("1,234.5" gives 1234.5).
  const ParseCase cases[] = {
    {"dot decimal", "1.5", true, 1.5},
    {"comma decimal", "1,5", true, 1.5},
    {"locale grouping", "1,234.5", true, 1234.5},
    {"blank grouping", "1 234.5", true, 1234.5},
    {"letters", "abc", false, 0},
  };
  for (const ParseCase& c : cases) {
    double value = -1;
    EXPECT_EQ(R::TryTextToFloatAny(c.Text, value), c.Ok) << c.Name;
    EXPECT_DOUBLE_EQ(value, c.Value) << c.Name;
  }
  // Under English, FormatMoneyAuto groups with commas and keeps two decimals, so 1234567.891
  // becomes "1,234,567.89".
  EXPECT_EQ(R::FormatMoneyAuto(1234567.891), "1,234,567.89");
  EXPECT_EQ(R::FloatToTextLocale(-1.5), "-1.5");
}

// TextToFloat never reports failure: unreadable or empty text gives 0, so its result cannot tell
// "0" from rubbish. It still takes a comma and blank grouping.
TEST(sxFloatRoutines, TextToFloatGivesZeroForUnreadableText)
{
  EXPECT_EQ(R::TextToFloat("abc"), 0);
  EXPECT_EQ(R::TextToFloat(""), 0);
  EXPECT_EQ(R::TextToFloat("0"), 0);
  EXPECT_EQ(R::TextToFloat("1,5"), 1.5);
  EXPECT_EQ(R::TextToFloat("1 234,5"), 1234.5);
}

// TextToFloatDot accepts only the storage form, with a dot and no grouping, and throws
// EConvertError otherwise. Empty text gives 0 instead of throwing.
TEST(sxFloatRoutines, TextToFloatDotReadsOnlyTheStorageForm)
{
  EXPECT_EQ(R::TextToFloatDot(""), 0);
  EXPECT_EQ(R::TextToFloatDot("0"), 0);
  EXPECT_EQ(R::TextToFloatDot("-1234.5"), -1234.5);
  EXPECT_EQ(R::TextToFloatDot("1E20"), 1e20);
  EXPECT_THROW(R::TextToFloatDot("1,5"), EConvertError);
  EXPECT_THROW(R::TextToFloatDot("abc"), EConvertError);
  EXPECT_THROW(R::TextToFloatDot("1 234.5"), EConvertError);
  try {
    R::TextToFloatDot("1,5");
  } catch (const EConvertError& e) {
    // The error message must quote the text that could not be read.
    EXPECT_TRUE(e.Message().contains("1,5")) << e.Message().toStdString();
  }
}

// FloatToTextDot writes at most 15 significant digits, so 1/3 gives fifteen threes. It switches to
// E notation at 1E15 and for 1.5e-7, writes 0.00001 plainly, and writes negative zero as "0".
TEST(sxFloatRoutines, StorageFormIgnoresTheLocale)
{
  const struct
  {
    double Value;
    const char* Text;
  } cases[] = {
    {0.1, "0.1"},
    {0, "0"},
    {-0.0, "0"},
    {1.0 / 3.0, "0.333333333333333"},
    {-1234.5, "-1234.5"},
    {0.1 + 0.2, "0.3"},
    {100, "100"},
    {123456789012345.0, "123456789012345"},
    {1e15, "1E15"},
    {1e20, "1E20"},
    {0.00001, "0.00001"},
    {1.5e-7, "1.5E-7"},
    {-2.5e-300, "-2.5E-300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(R::FloatToTextDot(c.Value), QString::fromLatin1(c.Text)) << c.Text;
    // What is written reads back to the same double.
    const double back = R::TextToFloatDot(R::FloatToTextDot(c.Value));
    // These two rows lose bits at 15 digits: 0.1 + 0.2 is not the double 0.3, and 1/3 is cut off.
    // Their read-back is not equal, yet writing it again gives the same text.
    if (std::string(c.Text) != "0.333333333333333" && std::string(c.Text) != "0.3") {
      EXPECT_EQ(back, c.Value) << c.Text;
    }
    EXPECT_EQ(R::FloatToTextDot(back), QString::fromLatin1(c.Text)) << c.Text;
  }
  // The locale form uses the comma but no group mark: -1234.5 becomes "-1234,5".
  EXPECT_EQ(R::FloatToTextLocale(-1234.5), "-1234,5");
  EXPECT_EQ(R::FloatToTextLocale(0), "0");
}

// FormatMoney rounds half away from zero on the decimal value. 10.005, stored just below that
// value, still gives 10,01, and 999.995 carries into a new group. WhenNeeded drops zero cents,
// NoChange gives whole numbers here, and Full keeps two decimals. A tiny negative loses its minus
// sign.
TEST(sxFloatRoutines, MoneyDisplayRoundsHalvesAwayFromZeroAndGroups)
{
  const struct
  {
    const char* Name;
    double Value;
    TsxCurrencyDisplayMode Mode;
    QString Text;
  } cases[] = {
    {"no cents", 10.004, cudmWhenNeeded, "10"},
    {"cents", 10.006, cudmWhenNeeded, "10,01"},
    {"grouped", 1234567.891, cudmWhenNeeded, "1" + cNbsp + "234" + cNbsp + "567,89"},
    {"negative grouped", -1234567.0, cudmWhenNeeded, "-1" + cNbsp + "234" + cNbsp + "567"},
    {"whole half", 2.5, cudmNoChange, "3"},
    {"whole negative half", -2.5, cudmNoChange, "-3"},
    {"exact binary half", 0.125, cudmFull, "0,13"},
    {"decimal half below its binary", 10.005, cudmFull, "10,01"},
    {"carry into a new group", 999.995, cudmFull, "1" + cNbsp + "000,00"},
    {"full keeps zero cents", 10, cudmFull, "10,00"},
    {"tiny negative is no negative zero", -0.001, cudmFull, "0,00"},
    {"zero", 0, cudmWhenNeeded, "0"},
    {"below a hundred thousand", 99999.5, cudmWhenNeeded, "99" + cNbsp + "999,50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(R::FormatMoney(c.Value, c.Mode), c.Text) << c.Name;
}

// Quotes round half away from zero to four decimals and drop trailing zeros: 0.00015 gives
// "0,0002", 1.23 stays "1,23" and 75 has no decimal mark.
TEST(sxFloatRoutines, QuotesShowFourDecimalsOnlyWhenNeeded)
{
  EXPECT_EQ(R::FormatQuote(1.23456), "1,2346");
  EXPECT_EQ(R::FormatQuote(1.23), "1,23");
  EXPECT_EQ(R::FormatQuote(75), "75");
  EXPECT_EQ(R::FormatQuote(0.00015), "0,0002");
}

TEST(sxFloatRoutines, SignedMoneyPutsPlusOnlyAboveZero)
{
  // A plus sign appears only when the flag is set and the value is above zero; zero gets no sign.
  EXPECT_EQ(R::FormatMoneySigned(0, cudmWhenNeeded, true), "0");
  EXPECT_EQ(R::FormatMoneySigned(5, cudmWhenNeeded, true), "+5");
  EXPECT_EQ(R::FormatMoneySigned(5, cudmWhenNeeded, false), "5");
  EXPECT_EQ(R::FormatMoneySigned(-5.5, cudmWhenNeeded, true), "-5,50");
}

TEST(sxFloatRoutines, RoundingToIntegerAndDigitsTakesHalvesToEven)
{
  const struct
  {
    double Value;
    int Integer;
  } integers[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {-1.5, -2}, {2.4999, 2}, {-7.6, -8}};
  for (const auto& c : integers)
    EXPECT_EQ(R::RoundToInteger(c.Value), c.Integer) << c.Value;
  EXPECT_EQ(R::RoundToInteger(1e12), std::numeric_limits<int>::max());

  const struct
  {
    double Value;
    int Digit;
    double Rounded;
  } digits[] = {{0.125, -2, 0.12}, {0.375, -2, 0.38}, {125, 1, 120}, {135, 1, 140}, {2.5, 0, 2}, {1.23456, -4, 1.2346}};
  for (const auto& c : digits)
    EXPECT_EQ(R::RoundToDigit(c.Value, c.Digit), c.Rounded) << c.Value << " at " << c.Digit;
  // RoundTo counts decimals as a positive number, where RoundToDigit takes -2 for the same
  // hundredths.
  EXPECT_EQ(R::RoundTo(0.375, 2), 0.38);
}

// TruncToInt64 cuts toward zero, clamps 1e19 to the int64 maximum and gives 0 for NaN. SameFloat's
// tolerance grows with magnitude: 1e-7 apart passes at 1e6, while 1e-6 apart fails at 1.
// IsZeroFloat's limit lies between 1e-13 and 1e-11.
TEST(sxFloatRoutines, TruncationAndTolerance)
{
  EXPECT_EQ(R::TruncToInt64(2.9), 2);
  EXPECT_EQ(R::TruncToInt64(-2.9), -2);
  EXPECT_EQ(R::TruncToInt64(5e12), 5000000000000LL);
  EXPECT_EQ(R::TruncToInt64(1e19), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(R::TruncToInt64(std::nan("")), 0);

  EXPECT_TRUE(R::SameFloat(1, 1 + 1e-13));
  EXPECT_TRUE(R::SameFloat(1e6, 1e6 + 1e-7));
  EXPECT_FALSE(R::SameFloat(1, 1.000001));
  EXPECT_TRUE(R::IsZeroFloat(1e-13));
  EXPECT_FALSE(R::IsZeroFloat(1e-11));
}

} // namespace
