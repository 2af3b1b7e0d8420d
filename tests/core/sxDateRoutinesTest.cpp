/*
 * Checks the date routines, which store a moment as a count of days from the zero date 1899-12-30,
 * with the fraction as the time of day. They cover writing and reading the fixed ANSI, German and
 * slashed forms and the Russian locale form, checked conversion, the month name tables, file-time
 * ticks, local time zones, the pinned clock, the calendar helpers and comparisons. The helpers
 * Date and At build expected values through TryEncodeDate itself, so a table row with an
 * impossible date fails where it is built. A TsxTimeZoneGuard must outlive every call in its test
 * that reads local time.
 */
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

using D = TsxDateRoutines;

namespace {

// Returns 0 when the date cannot be encoded, after recording the failure with the date in the
// message, so a bad row in a case table still yields a value to compare.
TDateTime Date(int y, int m, int d)
{
  TDateTime result = 0;
  EXPECT_TRUE(D::TryEncodeDate(y, m, d, result)) << y << "-" << m << "-" << d;
  return result;
}

TDateTime At(int y, int m, int d, int h, int n, int s = 0, int ms = 0)
{
  // before the zero date the whole part counts back and the time still runs forward
  const TDateTime date = Date(y, m, d);
  // The sum turns into double from the thousand on, so a day's 86400000 milliseconds never
  // overflow an int. Example: At(2023, 1, 5, 13, 4) adds (13*60+4)*60*1000 = 47040000 ms, 0.5444
  // of a day. For the day before the zero date, -1.0 at 06:00 gives -1.0 - 0.25 = -1.25.
  const double time = (((h * 60 + n) * 60 + s) * 1000.0 + ms) / 86400000.0;
  return date < 0 ? date - time : date + time;
}

std::string Str(const QString& AText)
{
  return AText.toStdString();
}

// Sets the local time zone for one test and puts the old one back.
class TsxTimeZoneGuard
{
public:
  // FHad tells an unset TZ apart from one set to an empty value, since qgetenv gives an empty
  // array for both; the destructor needs it to restore the right state.
  explicit TsxTimeZoneGuard(const char* AZone) : FOld(qgetenv("TZ")), FHad(qEnvironmentVariableIsSet("TZ"))
  {
    qputenv("TZ", AZone);
    // tzset makes the C library reread TZ now; without it the local-time calls could keep using
    // the previous zone.
    tzset();
  }
  ~TsxTimeZoneGuard()
  {
    if (FHad)
      qputenv("TZ", FOld);
    else
      qunsetenv("TZ");
    tzset();
  }

private:
  QByteArray FOld;
  bool FHad;
};

} // namespace

TEST(DateRoutines, FixedFormsOmitMidnight)
{
  struct Case
  {
    const char* name;
    TDateTime value;
    const char* ansi;
    const char* german;
    const char* slashed;
  };
  // The slashed form puts the month first. Midnight values are written without a time, and one
  // second past midnight is enough to bring the time back.
  const Case cases[] = {
    {"midnight", Date(2023, 1, 5), "2023-01-05", "05.01.2023", "01/05/2023"},
    {"afternoon", At(2023, 1, 5, 13, 4), "2023-01-05 13:04:00", "05.01.2023 13:04:00", "01/05/2023 13:04:00"},
    {"one second past midnight", At(2023, 1, 5, 0, 0, 1), "2023-01-05 00:00:01", "05.01.2023 00:00:01",
     "01/05/2023 00:00:01"},
    {"last second of the year", At(1999, 12, 31, 23, 59, 59), "1999-12-31 23:59:59", "31.12.1999 23:59:59",
     "12/31/1999 23:59:59"},
    {"zero date", 0.0, "1899-12-30", "30.12.1899", "12/30/1899"},
    // before the zero date the day counts back while the time still runs forward
    {"day before the zero date, 06:00", -1.25, "1899-12-29 06:00:00", "29.12.1899 06:00:00", "12/29/1899 06:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Str(D::DateTimeToStrAnsi(c.value)), c.ansi);
    EXPECT_EQ(Str(D::DateTimeToStrGerman(c.value)), c.german);
    EXPECT_EQ(Str(D::DateTimeToStrSlashed(c.value)), c.slashed);
    // the date forms never show the time
    EXPECT_EQ(Str(D::DateToStrAnsi(c.value)), std::string(c.ansi).substr(0, 10));
    EXPECT_EQ(Str(D::DateToStrGerman(c.value)), std::string(c.german).substr(0, 10));
    EXPECT_EQ(Str(D::DateToStrSlashed(c.value)), std::string(c.slashed).substr(0, 10));
  }
}

TEST(DateRoutines, LocaleFormIsRussian)
{
  // DateToStr writes the time when there is one, and DateTimeToStr drops it at midnight. Both keep
  // the rule of the fixed forms, in the day.month.year order.
  EXPECT_EQ(Str(D::DateToStr(At(2023, 1, 5, 13, 4))), "05.01.2023 13:04:00");
  EXPECT_EQ(Str(D::DateTimeToStr(Date(2023, 1, 5))), "05.01.2023");
  EXPECT_EQ(sxDateFormats::Locale().DateSeparator, u'.');
  EXPECT_EQ(Str(sxDateFormats::Locale().LongTimeFormat), "HH:mm:ss"); // no time zone
}

TEST(DateRoutines, ParseAnyReadsEveryWrittenForm)
{
  struct Case
  {
    const char* text;
    std::optional<TDateTime> expected; // nothing: the text is refused
  };
  // The clock is pinned in 2024: two-digit years run from 1974 to 2073.
  const Case cases[] = {
    {"2023-01-05", Date(2023, 1, 5)},
    {"2023-01-05 13:04:00", At(2023, 1, 5, 13, 4)},
    {"05.01.2023", Date(2023, 1, 5)},
    {"05.01.2023 13:04:00", At(2023, 1, 5, 13, 4)},
    {"2023-01-05 13.04.00", At(2023, 1, 5, 13, 4)},
    {"2023_01_05 13_04_00", At(2023, 1, 5, 13, 4)},
    {"01/05/2023", Date(2023, 1, 5)},
    {"01/05/2023 13:04:00", At(2023, 1, 5, 13, 4)},
    {"5.1.2023", Date(2023, 1, 5)},
    {"2023-1-5 9:07", At(2023, 1, 5, 9, 7)},
    {"  05.01.2023   13:04  ", At(2023, 1, 5, 13, 4)},
    {"05.01.23", Date(2023, 1, 5)},
    {"05.01.73", Date(2073, 1, 5)},
    {"05.01.74", Date(1974, 1, 5)},
    {"05.01.2023 1:04 PM", At(2023, 1, 5, 13, 4)},
    {"05.01.2023 12:30 am", At(2023, 1, 5, 0, 30)},
    {"29.02.2024", Date(2024, 2, 29)},
    {"xyz", std::nullopt},
    {"", std::nullopt},
    {"29.02.2023", std::nullopt},
    {"05.13.2023", std::nullopt},
    {"05.01.023", std::nullopt},
    {"005.01.2023", std::nullopt},
    {"20230105", std::nullopt},
    {"05.01.2023 24:00", std::nullopt},
    {"05.01.2023 13:60", std::nullopt},
    {"05.01.2023 13:04:", std::nullopt},
    {"05.01.2023 13", std::nullopt},
    {"05.01.2023 13:04 PM", std::nullopt},
    {"05.01.2023 x", std::nullopt},
    {"2023-01-05 13:04.00", std::nullopt},
    {"13:04", std::nullopt},
  };
  // Among the rows, 12 am maps to hour 0 and 1 PM to hour 13. A 24-hour time followed by PM, hour
  // 24, minute 60, a trailing colon and an hour with no minutes are all refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from -1 shows what a refusal does: the value must be set to 0, not left as it was.
    TDateTime value = -1;
    const bool ok = D::TryStrToDateTimeAny(QString::fromUtf8(c.text), value);
    // ASSERT stops at the first row whose acceptance is wrong, so the dereference below only runs
    // when the optional holds a value.
    ASSERT_EQ(ok, c.expected.has_value());
    // CompareDateTime treats values that agree to the millisecond as equal, so fractions summed in
    // a different order still match.
    if (ok)
      EXPECT_EQ(D::CompareDateTime(value, *c.expected), 0) << Str(D::DateTimeToStrAnsi(value));
    else
      EXPECT_EQ(value, 0.0);
  }
}

TEST(DateRoutines, ParseAnyDateTakesDatesOrATimeOfDay)
{
  struct Case
  {
    const char* text;
    std::optional<TDateTime> expected;
  };
  // TryStrToDateAny takes a date alone or a time alone. A time lands on the zero date, so 13:04
  // gives 0.5444, and text holding both a date and a time is refused.
  const Case cases[] = {
    {"2023-01-05", Date(2023, 1, 5)},      {"05.01.2023", Date(2023, 1, 5)},
    {"01/05/2023", Date(2023, 1, 5)},      {"2023_01_05", Date(2023, 1, 5)},
    {"13:04", At(1899, 12, 30, 13, 4)},    {"13:04:30", At(1899, 12, 30, 13, 4, 30)},
    {"2023-01-05 13:04:00", std::nullopt}, {"xyz", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime value = -1;
    const bool ok = D::TryStrToDateAny(QString::fromUtf8(c.text), value);
    ASSERT_EQ(ok, c.expected.has_value());
    // value_or(0) lets the same comparison check the refused rows, which must leave 0 in the
    // value.
    EXPECT_EQ(D::CompareDateTime(value, c.expected.value_or(0)), 0) << Str(D::DateTimeToStrAnsi(value));
  }
}

TEST(DateRoutines, EachNamedParserKeepsToItsOwnForm)
{
  TDateTime v = 0;
  EXPECT_TRUE(D::TryStrToDateAnsi(u"2023-01-05", v));
  EXPECT_FALSE(D::TryStrToDateAnsi(u"05.01.2023", v));
  EXPECT_FALSE(D::TryStrToDateAnsi(u"2023-01-05 13:04:00", v)); // a date only
  EXPECT_TRUE(D::TryStrToDateGerman(u"05.01.2023", v));
  // The German parser wants the day first, so a leading year is refused even though the separator
  // matches.
  EXPECT_FALSE(D::TryStrToDateGerman(u"2023.01.05", v));
  // The slashed form is month first and takes one-digit parts: 1/5/2023 is 5 January.
  EXPECT_TRUE(D::TryStrToDateSlashed(u"1/5/2023", v));
  EXPECT_EQ(v, Date(2023, 1, 5));
  EXPECT_TRUE(D::TryStrToDateDashed(u"2023-01-05", v));
  // The dashed date-time parser accepts dots between hour and minute, which the ANSI parser
  // refuses.
  EXPECT_TRUE(D::TryStrToDateTimeDashed(u"2023-01-05 13.04", v));
  EXPECT_FALSE(D::TryStrToDateTimeAnsi(u"2023-01-05 13.04", v));
  EXPECT_TRUE(D::TryStrToDateTimeGerman(u"05.01.2023 13:04:59", v));
  EXPECT_EQ(Str(D::DateTimeToStrAnsi(v)), "2023-01-05 13:04:59");
  EXPECT_TRUE(D::TryStrToDateTimeSlashed(u"12/31/1999 23:59:59", v));
  EXPECT_EQ(Str(D::DateTimeToStrGerman(v)), "31.12.1999 23:59:59");
}

TEST(DateRoutines, WrittenFormsReadBackToTheSecond)
{
  // The values span the first and last years the routines accept, a leap day and one second past
  // midnight. Exact equality after reading back holds because each value has whole seconds.
  const TDateTime values[] = {Date(2023, 1, 5), At(2023, 1, 5, 13, 4), At(2000, 2, 29, 23, 59, 59),
                              At(1, 1, 1, 0, 0, 1), At(9999, 12, 31, 12, 0)};
  for (TDateTime value : values) {
    const QString ansi = D::DateTimeToStrAnsi(value);
    SCOPED_TRACE(Str(ansi));
    TDateTime back = 0;
    ASSERT_TRUE(D::TryStrToDateTimeAny(ansi, back));
    EXPECT_EQ(back, value);
    ASSERT_TRUE(D::TryStrToDateTimeAny(D::DateTimeToStrGerman(value), back));
    EXPECT_EQ(back, value);
    // DateTimeToStr gives the Russian locale form, which TryStrToDateTimeAny must read as well.
    ASSERT_TRUE(D::TryStrToDateTimeAny(D::DateTimeToStr(value), back));
    EXPECT_EQ(back, value);
  }
}

TEST(DateRoutines, InvalidValuesRaiseOnConversionToText)
{
  // 3e6 days lies past year 9999 and -7e5 days lies before year 1, about 8200 and 1900 years from
  // 1899. Like NaN and infinity, they have no calendar date.
  const TDateTime bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3e6,
                           -7e5};
  for (TDateTime value : bad) {
    SCOPED_TRACE(value);
    EXPECT_THROW(D::DateTimeToStrAnsi(value), EConvertError);
    EXPECT_THROW(D::MonthDayToStr(value), EConvertError);
    int y = 0, m = 0, d = 0;
    // The decoder answers false for the same values instead of raising.
    EXPECT_FALSE(D::TryDecodeDate(value, y, m, d));
  }
}

TEST(DateRoutines, MonthDayUsesTheShortRussianName)
{
  const std::pair<TDateTime, const char*> cases[] = {
    {At(2023, 1, 5, 13, 4), "05 янв"}, {Date(2024, 5, 9), "09 май"}, {Date(2023, 12, 31), "31 дек"}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(Str(D::MonthDayToStr(value)), expected);
}

TEST(DateRoutines, MonthTables)
{
  EXPECT_EQ(sxConstants::MonthNames.size(), 12);
  EXPECT_EQ(sxConstants::MonthNamesGenitive.size(), 12);
  EXPECT_EQ(sxConstants::MonthNamesPrepositional.size(), 12);
  EXPECT_EQ(sxConstants::ShortMonthNames.size(), 12);
  EXPECT_EQ(Str(sxConstants::MonthNames.at(0)), "Январь");
  EXPECT_EQ(Str(sxConstants::MonthNamesGenitive.at(4)), "Мая");
  EXPECT_EQ(Str(sxConstants::MonthNamesPrepositional.at(11)), "Декабре");
  // Each short name is decoded from UTF-8 before counting, since a Cyrillic letter takes two bytes
  // and the raw byte count would be twice the letters.
  for (const QByteArray& name : sxConstants::ShortMonthNames)
    EXPECT_EQ(QString::fromUtf8(name).size(), 3) << name.constData();
}

TEST(DateRoutines, FileTimes)
{
  // 1970-01-01 00:00 UTC
  const TFileTime unixEpoch(116444736000000000);
  // 25569 days after the zero date is 1970-01-01, matching Date(1970, 1, 1) in CalendarHelpers.
  EXPECT_EQ(FileTimeToDateTime(unixEpoch), 25569.0);
  EXPECT_EQ(DateTimeToFileTime(25569.0), unixEpoch);
  // This tick count is the one that converts to the zero date itself.
  EXPECT_EQ(FileTimeToDateTime(TFileTime(94353120000000000)), 0.0);

  // there and back keeps milliseconds and drops finer parts
  const TDateTime withMSecs = At(2023, 1, 5, 13, 4, 5, 678);
  EXPECT_EQ(FileTimeToDateTime(DateTimeToFileTime(withMSecs)), withMSecs);
  // 0.0004 ms, four ticks, is added and lost in the round trip.
  EXPECT_EQ(FileTimeToDateTime(DateTimeToFileTime(withMSecs + 0.0004 / 86400000.0)), withMSecs);
  // Ticks count 10000 to the millisecond, so a value with whole milliseconds gives a multiple of
  // 10000.
  EXPECT_EQ(DateTimeToFileTime(withMSecs).Ticks % 10000, 0);
  // ticks below a millisecond are dropped on the way in
  EXPECT_EQ(FileTimeToDateTime(TFileTime(unixEpoch.Ticks + 9999)), 25569.0);
}

TEST(DateRoutines, LocalFileTimesFollowTheTimeZone)
{
  TsxTimeZoneGuard zone("Europe/Moscow"); // UTC+3 all year since 2014
  // A TFileTime holds UTC, so 10:04 UTC must convert to 13:04 in Moscow.
  const TFileTime utc = DateTimeToFileTime(At(2023, 1, 5, 10, 4));
  EXPECT_EQ(D::CompareDateTime(D::SystemToLocal(utc), At(2023, 1, 5, 13, 4)), 0);
  EXPECT_EQ(D::LocalToSystem(At(2023, 1, 5, 13, 4)), utc);
  // The overloads that take a TFileTime convert it to local time before writing, so the text shows
  // 13:04, not the stored 10:04.
  EXPECT_EQ(Str(D::DateTimeToStrAnsi(utc)), "2023-01-05 13:04:00");
  EXPECT_EQ(Str(D::DateToStr(utc)), "05.01.2023");
  EXPECT_EQ(Str(D::MonthDayToStr(utc)), "05 янв");
  // late evening UTC is already the next day here
  EXPECT_EQ(Str(D::DateToStrAnsi(DateTimeToFileTime(At(2023, 12, 31, 22, 0)))), "2024-01-01");
  // Comparing file times orders them like date values: one minute later compares as greater.
  EXPECT_EQ(D::CompareDateTime(utc, DateTimeToFileTime(At(2023, 1, 5, 10, 5))), -1);
}

TEST(DateRoutines, LocalToSystemAgreesWithQtAcrossChangesOfOffset)
{
  // Zones whose clocks jump at midnight (the day starts at 01:00), by half an hour, back and
  // forth in one year, or not at all; every day from 1969 to 2039 at midnight and at 02:30
  // (skipped or repeated where the change falls at two), plus a few times past the range.
  const char* zones[] = {"America/Sao_Paulo", "Australia/Lord_Howe", "America/New_York", "Europe/Moscow", "UTC"};
  for (const char* name : zones) {
    SCOPED_TRACE(name);
    TsxTimeZoneGuard zone(name);
    // Counting mismatches stops the day loop after five per zone, so a wrong zone rule reports a
    // sample rather than thousands of failures.
    int wrong = 0;
    for (QDate day(1969, 1, 1); day < QDate(2039, 12, 31) && wrong < 5; day = day.addDays(1))
      for (const QTime time : {QTime(0, 0), QTime(2, 30, 15, 250)}) {
        const QDateTime local(day, time, Qt::LocalTime);
        // At builds the same local wall-clock time as the QDateTime, milliseconds included.
        const TDateTime value = At(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second(), time.msec());
        const std::int64_t expected = local.toMSecsSinceEpoch();
        // Dividing by 10000 turns ticks into milliseconds, and 11644473600000 is the Unix epoch
        // tick count used in FileTimes, in milliseconds. Both sides are therefore milliseconds
        // since 1970-01-01 UTC.
        const std::int64_t actual = D::LocalToSystem(value).Ticks / 10000 - 11644473600000;
        if (actual != expected) {
          ++wrong;
          ADD_FAILURE() << Str(local.toString(Qt::ISODateWithMs)) << ": " << actual << " instead of " << expected;
        }
      }
  }
}

TEST(DateRoutines, ClockComesFromThePinnedClock)
{
  // pinned at 2024-06-20 12:00:00 local time
  EXPECT_EQ(D::Today(), Date(2024, 6, 20));
  EXPECT_EQ(D::Now(), At(2024, 6, 20, 12, 0));
  // With the clock pinned, every reading is the same instant, so exact equality holds.
  EXPECT_EQ(D::NowLocal(), D::Now());
  EXPECT_EQ(D::Tomorrow(), Date(2024, 6, 21));
  EXPECT_EQ(D::Yesterday(), Date(2024, 6, 19));
  EXPECT_EQ(D::CurrentYear(), 2024);
  // NowSystem is the pinned local time converted to UTC by LocalToSystem.
  EXPECT_EQ(D::NowSystem(), D::LocalToSystem(D::Now()));
}

TEST(DateRoutines, CalendarHelpers)
{
  EXPECT_EQ(D::FirstDateOfAYear(2023), Date(2023, 1, 1));
  EXPECT_EQ(D::LastDateOfAYear(2023), Date(2023, 12, 31));
  EXPECT_EQ(D::FirstDateOfYear(At(2023, 7, 5, 13, 4)), Date(2023, 1, 1));
  EXPECT_EQ(D::LastDateOfYear(At(2023, 7, 5, 13, 4)), Date(2023, 12, 31));
  EXPECT_EQ(D::FirstDateOfAMonth(2024, 2), Date(2024, 2, 1));
  EXPECT_EQ(D::LastDateOfAMonth(2024, 2), Date(2024, 2, 29));
  EXPECT_EQ(D::LastDateOfAMonth(2023, 2), Date(2023, 2, 28));
  // 1900 is not a leap year because it is divisible by 100 and not by 400, while 2000 is.
  EXPECT_EQ(D::LastDateOfAMonth(1900, 2), Date(1900, 2, 28));
  EXPECT_EQ(D::LastDateOfAMonth(2000, 2), Date(2000, 2, 29));
  EXPECT_EQ(D::LastDateOfAMonth(2023, 4), Date(2023, 4, 30));
  // Month 13 and year 0 raise EConvertError, whereas TryEncodeDate answers false.
  EXPECT_THROW(D::LastDateOfAMonth(2023, 13), EConvertError);
  EXPECT_THROW(D::FirstDateOfAYear(0), EConvertError);

  EXPECT_EQ(D::TruncTime(At(2023, 1, 5, 13, 4)), Date(2023, 1, 5));
  EXPECT_EQ(Date(1970, 1, 1), 25569.0);

  TDateTime v = 7;
  EXPECT_FALSE(D::TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(D::TryEncodeDate(2023, 0, 1, v));
  EXPECT_FALSE(D::TryEncodeDate(10000, 1, 1, v));
  // All three failures leave v at 7, while TryStrToDateTimeAny sets 0 on refusal.
  EXPECT_EQ(v, 7.0); // untouched on failure
  int y = 0, m = 0, d = 0;
  // The time of day does not move the decoded date.
  ASSERT_TRUE(D::TryDecodeDate(At(2024, 2, 29, 23, 59), y, m, d));
  EXPECT_EQ(std::tuple(y, m, d), std::tuple(2024, 2, 29));
}

TEST(DateRoutines, NextAndPriorKeepTheTimeOfDay)
{
  EXPECT_EQ(D::Next(At(2023, 12, 31, 13, 4)), At(2024, 1, 1, 13, 4));
  EXPECT_EQ(D::Prior(At(2024, 3, 1, 13, 4)), At(2024, 2, 29, 13, 4));
  // across the zero date, where the whole part turns negative
  EXPECT_EQ(Str(D::DateTimeToStrAnsi(D::Prior(0.25))), "1899-12-29 06:00:00");
  EXPECT_EQ(D::Next(-1.25), 0.25);
}

TEST(DateRoutines, CalendarDaysOfDateTimes)
{
  struct TsxCase
  {
    const char* Name;
    TDateTime Value;
    QDate Day;
  };
  // 45000.75 is 2023-03-15 at 18:00. DateTimeOf gives the whole part toward zero, so -1.25 maps to
  // -1.0, the day before the zero date.
  const TsxCase cases[] = {
    {"the zero date", 0.0, QDate(1899, 12, 30)},
    {"an afternoon keeps its day", 45000.75, QDate(2023, 3, 15)},
    {"before the zero date the whole part counts back", -1.25, QDate(1899, 12, 29)},
  };
  for (const TsxCase& c : cases) {
    EXPECT_EQ(TsxDateRoutines::DateOf(c.Value), c.Day) << c.Name;
    EXPECT_EQ(TsxDateRoutines::DateTimeOf(c.Day), std::trunc(c.Value)) << c.Name;
  }
}

TEST(DateRoutines, Comparisons)
{
  const TDateTime morning = At(2023, 1, 5, 8, 0);
  const TDateTime evening = At(2023, 1, 5, 20, 0);
  EXPECT_TRUE(D::IsZeroDate(0));
  // IsZeroDate is exact: a billionth of a day is already not zero.
  EXPECT_FALSE(D::IsZeroDate(1e-9));
  EXPECT_TRUE(D::IsSameDay(morning, evening));
  EXPECT_FALSE(D::IsSameDay(evening, D::Next(morning)));

  struct Span
  {
    TDateTime a, b;
    int days;
  };
  // DaysBetween counts whole 24-hour spans, not calendar days, so 20:00 to 19:59 the next day is
  // 0. The last span runs from -1.25, 06:00 on 29.12.1899, to 0.25, 06:00 on 30.12.1899: one full
  // day across the sign change. Each span is checked both ways because the count does not depend
  // on order.
  const Span spans[] = {{morning, evening, 0},
                        {evening, At(2023, 1, 6, 19, 59), 0},
                        {evening, At(2023, 1, 6, 20, 0), 1},
                        {Date(2023, 1, 1), Date(2024, 1, 1), 365},
                        {-1.25, 0.25, 1}};
  for (const Span& s : spans) {
    EXPECT_EQ(D::DaysBetween(s.a, s.b), s.days) << s.a << " " << s.b;
    EXPECT_EQ(D::DaysBetween(s.b, s.a), s.days) << s.a << " " << s.b;
  }

  // the same day at both ends, whatever the times
  EXPECT_TRUE(D::DateIsBetween(evening, morning, morning));
  EXPECT_TRUE(D::DateIsBetween(morning, evening, evening));
  EXPECT_FALSE(D::DateIsBetween(D::Next(morning), morning, evening));
  // DateTimeIsBetween compares full values, so the evening lies outside a range that is one
  // morning instant.
  EXPECT_FALSE(D::DateTimeIsBetween(evening, morning, morning));
  EXPECT_TRUE(D::DateTimeIsBetween(evening, morning, evening));

  EXPECT_EQ(D::CompareDateTime(morning, evening), -1);
  EXPECT_EQ(D::CompareDateTime(evening, morning), 1);
  // values that agree to the millisecond are equal
  EXPECT_EQ(D::CompareDateTime(morning, morning + 1e-10), 0);
  // 1e-10 of a day is about 9 microseconds and counts as equal; 2 ms is past the millisecond limit
  // and orders the values.
  EXPECT_EQ(D::CompareDateTime(morning, morning + 2.0 / 86400000.0), -1);
}
