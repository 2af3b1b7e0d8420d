// The text forms of attribute values: numbers written in their shortest exact form and read
// in any plain or exponent form, integers, GUIDs and booleans.

#include "persistence/sxXMLValues.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace sxXMLValues;

TEST(XMLValues, NumbersAreWrittenInTheirShortestExactForm)
{
  const struct
  {
    double value;
    const char* text;
  } cases[] = {
    {0, "0"},          {-0.0, "0"},      {0.3, "0.3"},       {0.1 + 0.2, "0.30000000000000004"},
    {-12.5, "-12.5"},  {1e6, "1000000"}, {123456.78, "123456.78"}, {1.0 / 3, "0.3333333333333333"},
    {123456789012.25, "123456789012.25"}, {0.00001, "0.00001"}, {1e20, "1e+20"}, {-2.5e-7, "-2.5e-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToText(c.value), QByteArray(c.text));
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> any(-1e9, 1e9);
  std::uniform_real_distribution<double> exponent(-30, 14.9);
  for (int i = 0; i < 10000; ++i) {
    const double value = i % 3 == 0 ? any(random)
                         : i % 3 == 1 ? std::round(any(random)) / 100
                                      : std::pow(10.0, exponent(random));
    double read = 0;
    ASSERT_TRUE(TryTextToFloat(FloatToText(value).constData(), read));
    ASSERT_EQ(read, value);
  }
}

TEST(XMLValues, NumbersReadPlainAndExponentFormsAndNothingElse)
{
  const struct
  {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
    {"", true, 0},          {"  ", true, 0},        {"0", true, 0},          {"12.5", true, 12.5},
    {" -3 ", true, -3},     {"+4", true, 4},        {"1e3", true, 1000},     {"2.5E-2", true, 0.025},
    {"12,5", false, 0},     {"1 000", false, 0},    {"abc", false, 0},       {"1.2.3", false, 0},
    {"inf", false, 0},      {"nan", false, 0},      {"1e999", false, 0},     {"+-1", false, 0},
    // Nothing a file keeps reaches 10^15: a larger number would sum to infinity or show as
    // hundreds of digits.
    {"1e308", false, 0},    {"-1e300", false, 0},   {"1e15", false, 0},      {"-1000000000000000", false, 0},
    {"999999999999999.9", true, 999999999999999.9}, {"-999999999999999", true, -999999999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1;
    EXPECT_EQ(TryTextToFloat(c.text, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

// Past 2^46 a double's step is a sixty-fourth and more: a text whose kopecks the number read
// from it does not keep is refused (the next save would write other kopecks), one whose kopecks
// it keeps reads. A year's total may reach far past an operation's limit: the sum of as many
// operations as a file can hold still reads.
TEST(XMLValues, KopecksNoNumberKeepsAreRefusedAndTotalsReadToTheirOwnLimit)
{
  const struct
  {
    const char* text;
    bool number; // read as an amount
    bool total;  // read as a year's total
  } cases[] = {
    {"90071992547409.67", true, true},
    {"123456789012345.67", true, true},
    {"-123456789012345.6", true, true},
    {"99999999999999.99", false, false},
    {"500000000000000.67", false, false},
    {"70368744177664.01", false, false},
    {"70368744177664.015625", true, true},
    {"7.5e14", true, true},
    {"999999999999999", true, true},
    {"1e15", false, true},
    {"1999999999999998", false, true},
    {"-2e15", false, true},
    {"1.999999999998e+15", false, true},
    {"9.99e23", false, true},
    {"1e24", false, false},
    {"1e308", false, false},
    {"inf", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 0;
    EXPECT_EQ(TryTextToFloat(c.text, value), c.number);
    EXPECT_EQ(TryTextToTotal(c.text, value), c.total);
    if (c.total) {
      // What reads is written back to the same number.
      double again = 0;
      ASSERT_TRUE(TryTextToTotal(FloatToText(value).constData(), again));
      EXPECT_EQ(again, value);
    }
  }
}

TEST(XMLValues, IntegersGUIDsAndBooleans)
{
  std::int64_t value = 0;
  EXPECT_TRUE(TryTextToInt(" 2023 ", value));
  EXPECT_EQ(value, 2023);
  EXPECT_TRUE(TryTextToInt("-7", value));
  EXPECT_EQ(value, -7);
  for (const char* bad : {"", "1.5", "x", "99999999999999999999", "1e3"})
    EXPECT_FALSE(TryTextToInt(bad, value)) << bad;

  const QUuid id = QUuid::fromString(QLatin1String("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));
  char buffer[TextBufferSize];
  EXPECT_STREQ(GUIDToText(id, buffer), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(TextToGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"), id);
  for (const char* bad : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FX}",
                          "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x"})
    EXPECT_TRUE(TextToGUID(bad).isNull()) << bad;

  EXPECT_TRUE(TextToBool("true"));
  EXPECT_TRUE(TextToBool("TRUE"));
  EXPECT_FALSE(TextToBool("false"));
  EXPECT_FALSE(TextToBool("1"));
  EXPECT_FALSE(TextToBool(""));
}
