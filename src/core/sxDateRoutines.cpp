/*
 * Implements the public date routines on top of the calendar and the formatter. For arithmetic,
 * comparison and file-time conversion, each date-time becomes linear milliseconds (whole days
 * times 86400000 plus the time of day) and is turned back through the calendar. The six format
 * settings live in one function-local static, built on first use from the process's default
 * locale. The writing and reading routines only pick one of those settings and hand it to
 * TsxDateFormatter. Local and UTC times are converted through Qt, with a shortcut through the C
 * library's zone offsets where the offset is steady around the wall time.
 */
#include "core/sxDateRoutines.h"

#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using namespace sxDateCalendar;

constexpr std::int64_t cMSecsPerDay = MSecsPerDay;
// A file-time tick is 100 ns, so there are 10000 ticks per millisecond.
constexpr std::int64_t cTicksPerMSec = 10000;
// 109205 days from 1601-01-01 to 1899-12-30, in milliseconds.
constexpr std::int64_t cFileTimeToDateTimeMSecs = 9435312000000;
// From 1601-01-01 to 1970-01-01, in milliseconds.
constexpr std::int64_t cFileTimeToUnixMSecs = 11644473600000;
constexpr std::int64_t cMaxDays = MaxDays;

// Milliseconds on one straight line, whatever the sign of the date.
bool TryLinearMSecs(TDateTime ADateTime, std::int64_t& AMSecs)
{
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (!TrySplit(ADateTime, days, msecs))
    return false;
  // The day number counts back while the time of day runs forward, so 1899-12-29 06:00 (stored as
  // -1.25) splits into -1 and 21600000 and becomes -86400000 + 21600000 = -64800000 on the line.
  AMSecs = days * cMSecsPerDay + msecs;
  return true;
}

// Inverse of TryLinearMSecs: a value of zero or more maps straight to a fraction of days, while a
// negative one needs floor division so that Compose gets a time of day in 0..86399999.
TDateTime FromLinearMSecs(std::int64_t AMSecs)
{
  if (AMSecs >= 0)
    return static_cast<double>(AMSecs) / cMSecsPerDay;
  std::int64_t days = AMSecs / cMSecsPerDay;
  std::int64_t msecs = AMSecs % cMSecsPerDay;
  // C++ division truncates toward zero, so -64800000 first gives days 0 and msecs -64800000; the
  // correction makes that days -1 and msecs 21600000, which is 1899-12-29 06:00.
  if (msecs < 0) {
    msecs += cMSecsPerDay;
    --days;
  }
  return Compose(days, msecs);
}

// The linear milliseconds of a date-time; days before 1899-12-30 count as the calendar
// runs, days after straight from the number (rounded half to even).
std::int64_t ToLinearMSecs(TDateTime ADateTime)
{
  // In this range the stored number already is a linear day count, so multiplying and rounding is
  // enough: 1.5 gives 129600000.
  if (ADateTime >= 0 && ADateTime <= static_cast<double>(cMaxDays + 1))
    return static_cast<std::int64_t>(std::nearbyint(ADateTime * cMSecsPerDay));
  // Negative or oversized values go through the calendar split. A value that is no date is
  // reported with all 17 significant digits, and msecs stays 0 if the split failed.
  std::int64_t msecs = 0;
  if (!TryLinearMSecs(ADateTime, msecs))
    sxNotificator::Error<EConvertError>(QStringLiteral("Invalid date-time value: %1").arg(ADateTime, 0, 'g', 17));
  return msecs;
}

// Subtracting this from a Qt Julian day gives a day number: 1970-01-01 (Julian day 2440588) gives
// 25569.
constexpr qint64 cJulianDayOfZeroDate = 2415019; // 1899-12-30

// Takes only the wall-clock fields of ALocal and ignores its zone. Going through FromLinearMSecs
// gives days before 1899-12-30 their backward whole part.
TDateTime FromLocal(const QDateTime& ALocal)
{
  const std::int64_t days = ALocal.date().toJulianDay() - cJulianDayOfZeroDate;
  return FromLinearMSecs(days * cMSecsPerDay + ALocal.time().msecsSinceStartOfDay());
}

// ---- the clock

TDateTime NowDateTime()
{
  return FromLocal(sxClock::Now());
}

// ---- the six settings

using TsxDateOrder = TsxDateFormatSettings::TsxDateOrder;

// Picks the order by where the first d, M and y fall, and falls back to day-month-year when any of
// them is missing. "M/d/yy" has M at 0, d at 2 and y at 4, so it gives dorMDY; "yyyy-MM-dd" gives
// dorYMD.
TsxDateOrder OrderOf(const QString& AFormat)
{
  qsizetype d = AFormat.indexOf(u'd');
  qsizetype m = AFormat.indexOf(u'M');
  qsizetype y = AFormat.indexOf(u'y');
  if (d < 0 || m < 0 || y < 0)
    return TsxDateOrder::dorDMY;
  if (y < m && y < d)
    return TsxDateOrder::dorYMD;
  return m < d ? TsxDateOrder::dorMDY : TsxDateOrder::dorDMY;
}

// The first character of a format that is neither a field letter, a blank nor an
// invisible mark (the separator of its parts).
QChar SeparatorOf(const QString& AFormat, QChar ADefault)
{
  bool quoted = false;
  for (QChar c : AFormat) {
    // Text between single quotes is literal, so a quoted character never becomes the separator,
    // and the quote mark itself is never a candidate.
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    // "dd.MM.yyyy" yields '.', and a format with no such character yields ADefault.
    if (!quoted && !c.isLetterOrNumber() && !c.isSpace() && c.category() != QChar::Other_Format)
      return c;
  }
  return ADefault;
}

// Removes the time-zone field: a date-time here is always local.
QString WithoutZone(const QString& AFormat)
{
  QString out;
  bool quoted = false;
  for (QChar c : AFormat) {
    // Quote marks are copied and a quoted 't' survives, so only an unquoted 't', Qt's time-zone
    // field, is dropped.
    if (c == u'\'')
      quoted = !quoted;
    if (quoted || c != u't')
      out.append(c);
  }
  // Dropping the zone can leave empty parentheses and stray blanks: "HH:mm (t)" becomes "HH:mm
  // ()", then "HH:mm ", and simplified() trims that to "HH:mm".
  out.replace(QStringLiteral("()"), QString());
  return out.simplified();
}

// Builds settings with hard-wired formats; the Locale member keeps its C-locale default.
TsxDateFormatSettings MakeFixed(const QString& ADate, QChar ADateSep, TsxDateOrder AOrder, const QString& AShortTime,
                                const QString& ALongTime, QChar ATimeSep, const QString& AAM, const QString& APM)
{
  TsxDateFormatSettings s;
  s.ShortDateFormat = ADate;
  s.DateSeparator = ADateSep;
  s.ShortTimeFormat = AShortTime;
  s.LongTimeFormat = ALongTime;
  s.TimeSeparator = ATimeSep;
  s.TimeAMString = AAM;
  s.TimePMString = APM;
  s.DateOrder = AOrder;
  return s;
}

// All six settings are built together. Locale is filled first because Slashed, Dashed and
// Underscored copy its AM/PM texts, and Slashed also copies its time formats and separator.
struct TsxAllSettings
{
  TsxDateFormatSettings Locale, Ansi, German, Slashed, Dashed, Underscored;

  TsxAllSettings()
  {
    // A default-constructed QLocale is the default locale at construction time, so a later change
    // of the default does not reach these settings.
    const QLocale locale;
    Locale.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    Locale.DateSeparator = SeparatorOf(Locale.ShortDateFormat, u'.');
    Locale.DateOrder = OrderOf(Locale.ShortDateFormat);
    Locale.ShortTimeFormat = WithoutZone(locale.timeFormat(QLocale::ShortFormat));
    Locale.LongTimeFormat = WithoutZone(locale.timeFormat(QLocale::LongFormat));
    Locale.TimeSeparator = SeparatorOf(Locale.ShortTimeFormat, u':');
    Locale.TimeAMString = locale.amText();
    Locale.TimePMString = locale.pmText();
    Locale.Locale = locale;

    const QString am = Locale.TimeAMString;
    const QString pm = Locale.TimePMString;
    // Ansi and German have fixed 24-hour times and empty AM/PM texts, so nothing in them depends
    // on the locale.
    Ansi = MakeFixed(QStringLiteral("yyyy-MM-dd"), u'-', TsxDateOrder::dorYMD, QStringLiteral("HH:mm"),
                     QStringLiteral("HH:mm:ss"), u':', QString(), QString());
    German = MakeFixed(QStringLiteral("dd.MM.yyyy"), u'.', TsxDateOrder::dorDMY, QStringLiteral("HH:mm"),
                       QStringLiteral("HH:mm:ss"), u':', QString(), QString());
    Slashed = MakeFixed(QStringLiteral("MM/dd/yyyy"), u'/', TsxDateOrder::dorMDY, Locale.ShortTimeFormat,
                        Locale.LongTimeFormat, Locale.TimeSeparator, am, pm);
    Dashed = MakeFixed(QStringLiteral("yyyy-MM-dd"), u'-', TsxDateOrder::dorYMD, QStringLiteral("HH.mm"),
                       QStringLiteral("HH.mm.ss"), u'.', am, pm);
    Underscored = MakeFixed(QStringLiteral("yyyy_MM_dd"), u'_', TsxDateOrder::dorYMD, QStringLiteral("HH_mm"),
                            QStringLiteral("HH_mm_ss"), u'_', am, pm);
  }
};

// The language guarantees a single construction on the first call, even when first calls run at
// the same time; after that the settings are only read.
const TsxAllSettings& Settings()
{
  static const TsxAllSettings settings;
  return settings;
}

} // namespace

// ---- file times

TDateTime FileTimeToDateTime(TFileTime AFileTime)
{
  // Ticks are cut to whole milliseconds, truncating toward zero, then moved from the 1601 epoch to
  // 1899-12-30. A count of ticks equal to exactly 109205 days gives linear 0, the zero date.
  return FromLinearMSecs(AFileTime.Ticks / cTicksPerMSec - cFileTimeToDateTimeMSecs);
}

TFileTime DateTimeToFileTime(TDateTime ADateTime)
{
  // ToLinearMSecs rounds to the millisecond and reports EConvertError for a value that is no date,
  // before the shift back to the 1601 epoch.
  return TFileTime((ToLinearMSecs(ADateTime) + cFileTimeToDateTimeMSecs) * cTicksPerMSec);
}

TDateTime FileTimeToLocalDateTime(TFileTime AFileTime)
{
  // The file time is UTC. Qt turns that instant into local wall time, and FromLocal keeps only the
  // wall-clock fields.
  const qint64 unixMSecs = AFileTime.Ticks / cTicksPerMSec - cFileTimeToUnixMSecs;
  return FromLocal(QDateTime::fromMSecsSinceEpoch(unixMSecs, Qt::LocalTime));
}

namespace {

// 25569 days from 1899-12-30 to 1970-01-01, in milliseconds.
constexpr std::int64_t cDateTimeToUnixMSecs = 2209161600000;

// The instant of a local wall time (given as milliseconds since 1970 as if it were UTC)
// through the C library's zone rules as last read, without the look-up of the zone file that
// Qt's conversion has the library make on every call: a data file's load converts thousands
// of dates. Answered only where the offset is the same a day before and a day after, so that
// the wall time is neither skipped nor repeated by a change of offset, and in the years every
// system's zone rules cover; the rest go Qt's exact way.
std::optional<std::int64_t> SteadyLocalToUnixMSecs(std::int64_t AWallMSecs)
{
  constexpr std::int64_t from = 31536000;  // 1971-01-01
  constexpr std::int64_t till = 2145916800; // 2038-01-01
  // Floor division into seconds, so a negative millisecond remainder belongs to the earlier
  // second.
  std::int64_t wallSecs = AWallMSecs / 1000;
  if (AWallMSecs % 1000 < 0)
    --wallSecs;
  if (wallSecs < from || wallSecs >= till)
    return std::nullopt;
  // localtime_r fills in the broken-down local time of an instant; tm_gmtoff is its offset east of
  // UTC in seconds.
  const auto offsetAt = [](std::int64_t AInstant, long& AOffset) {
    const std::time_t instant = static_cast<std::time_t>(AInstant);
    std::tm parts{};
    if (!localtime_r(&instant, &parts))
      return false;
    AOffset = parts.tm_gmtoff;
    return true;
  };
  long offset = 0;
  // First guess: treat the wall time as if it were an instant, to get a nearby offset.
  if (!offsetAt(wallSecs, offset))
    return std::nullopt;
  // A wall time of 12:00 with offset +3600 gives the instant 11:00 UTC. That instant, and the
  // instants a day before and after it, must all show the guessed offset, or the guess may sit on
  // the wrong side of a change.
  const std::int64_t instant = wallSecs - offset;
  long at = 0, before = 0, after = 0;
  if (!offsetAt(instant, at) || at != offset || !offsetAt(instant - 86400, before) || before != offset ||
      !offsetAt(instant + 86400, after) || after != offset)
    return std::nullopt;
  // Adds back the milliseconds that the floor division dropped.
  return instant * 1000 + (AWallMSecs - wallSecs * 1000);
}

} // namespace

TFileTime LocalDateTimeToFileTime(TDateTime ADateTime)
{
  const std::int64_t linear = ToLinearMSecs(ADateTime);
  // The wall time becomes milliseconds since 1970 as if it were UTC, by removing the 25569-day
  // offset; the shortcut answers when the offset is steady.
  if (const std::optional<std::int64_t> unixMSecs = SteadyLocalToUnixMSecs(linear - cDateTimeToUnixMSecs))
    return TFileTime((*unixMSecs + cFileTimeToUnixMSecs) * cTicksPerMSec);
  // Otherwise the value is split with floor division, as in FromLinearMSecs, and Qt resolves the
  // wall time to an instant; msecs stays below 86400000, so the cast to int fits.
  std::int64_t days = linear / cMSecsPerDay;
  std::int64_t msecs = linear % cMSecsPerDay;
  if (msecs < 0) {
    msecs += cMSecsPerDay;
    --days;
  }
  const QDateTime local(QDate::fromJulianDay(cJulianDayOfZeroDate + days),
                        QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::LocalTime);
  return TFileTime((local.toMSecsSinceEpoch() + cFileTimeToUnixMSecs) * cTicksPerMSec);
}

// ---- settings

namespace sxDateFormats {

// Only forces the static settings to be built, so the locale is read now rather than at the first
// format or parse.
void Initialise()
{
  Settings();
}

const TsxDateFormatSettings& Locale()
{
  return Settings().Locale;
}
const TsxDateFormatSettings& Ansi()
{
  return Settings().Ansi;
}
const TsxDateFormatSettings& German()
{
  return Settings().German;
}
const TsxDateFormatSettings& Slashed()
{
  return Settings().Slashed;
}
const TsxDateFormatSettings& Dashed()
{
  return Settings().Dashed;
}
const TsxDateFormatSettings& Underscored()
{
  return Settings().Underscored;
}

} // namespace sxDateFormats

// ---- the clock

TDateTime TsxDateRoutines::Now()
{
  // Now and NowLocal give the same local wall time.
  return NowDateTime();
}
TDateTime TsxDateRoutines::NowLocal()
{
  return NowDateTime();
}

TFileTime TsxDateRoutines::NowSystem()
{
  // The current instant as UTC ticks, unlike Now, which gives the local wall time.
  return TFileTime((sxClock::Now().toMSecsSinceEpoch() + cFileTimeToUnixMSecs) * cTicksPerMSec);
}

TDateTime TsxDateRoutines::Today()
{
  // The whole day number of the clock's local date, with no time part.
  return static_cast<double>(sxClock::Today().toJulianDay() - cJulianDayOfZeroDate);
}

TDateTime TsxDateRoutines::Tomorrow()
{
  return Today() + 1;
}
TDateTime TsxDateRoutines::Yesterday()
{
  return Today() - 1;
}
int TsxDateRoutines::CurrentYear()
{
  return sxClock::Today().year();
}

TDateTime TsxDateRoutines::Next(TDateTime ADate)
{
  // Works on linear milliseconds, so the time of day is kept across the zero date: 1899-12-29
  // 06:00 is -64800000, plus a day is 21600000, which is 0.25 (1899-12-30 06:00).
  return FromLinearMSecs(ToLinearMSecs(ADate) + cMSecsPerDay);
}

TDateTime TsxDateRoutines::Prior(TDateTime ADate)
{
  return FromLinearMSecs(ToLinearMSecs(ADate) - cMSecsPerDay);
}

TDateTime TsxDateRoutines::SystemToLocal(TFileTime AFileTime)
{
  return FileTimeToLocalDateTime(AFileTime);
}
TFileTime TsxDateRoutines::LocalToSystem(TDateTime ADateTime)
{
  return LocalDateTimeToFileTime(ADateTime);
}

// ---- comparisons

bool TsxDateRoutines::IsZeroDate(TDateTime ADateTime)
{
  // Exact equality: any time of day on the zero date is not zero.
  return ADateTime == 0;
}

bool TsxDateRoutines::IsSameDay(TDateTime A, TDateTime B)
{
  // Truncation takes the whole part, which is the day both before and after the zero date: -1.25
  // and -1.75 both give -1.
  return std::trunc(A) == std::trunc(B);
}

int TsxDateRoutines::DaysBetween(TDateTime A, TDateTime B)
{
  // The absolute difference is truncated to whole days, so 1.9 and 0.0 give 1 in either order.
  return static_cast<int>(std::llabs(ToLinearMSecs(A) - ToLinearMSecs(B)) / cMSecsPerDay);
}

bool TsxDateRoutines::DateIsBetween(TDateTime ADate, TDateTime AStart, TDateTime AEnd)
{
  const double day = std::trunc(ADate);
  return std::trunc(AStart) <= day && day <= std::trunc(AEnd);
}

bool TsxDateRoutines::DateTimeIsBetween(TDateTime ADateTime, TDateTime AStart, TDateTime AEnd)
{
  return AStart <= ADateTime && ADateTime <= AEnd;
}

int TsxDateRoutines::CompareDateTime(TDateTime A, TDateTime B)
{
  // Linear milliseconds put values before the zero date in time order, and values that differ by
  // less than half a millisecond compare equal.
  const std::int64_t a = ToLinearMSecs(A);
  const std::int64_t b = ToLinearMSecs(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

int TsxDateRoutines::CompareDateTime(TFileTime A, TFileTime B)
{
  // Both file times are first converted to local wall time.
  return CompareDateTime(SystemToLocal(A), SystemToLocal(B));
}

// ---- calendar

TDateTime TsxDateRoutines::TruncTime(TDateTime ADateTime)
{
  // Drops the fraction; -1.25 gives -1, which is 1899-12-29 at midnight.
  return std::trunc(ADateTime);
}

namespace {

TDateTime EncodeDateOrRaise(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  // TryEncodeDate rejects a year outside 1..9999 or a day the month does not have; the message
  // lists the three parts as given.
  if (!TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result))
    sxNotificator::Error<EConvertError>(
      QStringLiteral("Invalid argument to date encode: %1-%2-%3").arg(AYear).arg(AMonth).arg(ADay));
  return result;
}

int YearOf(TDateTime ADate)
{
  return TsxDateFormatter::YearOf(ADate);
}

} // namespace

TDateTime TsxDateRoutines::FirstDateOfAYear(int AYear)
{
  return EncodeDateOrRaise(AYear, 1, 1);
}
TDateTime TsxDateRoutines::LastDateOfAYear(int AYear)
{
  return EncodeDateOrRaise(AYear, 12, 31);
}
TDateTime TsxDateRoutines::FirstDateOfYear(TDateTime ADate)
{
  return FirstDateOfAYear(YearOf(ADate));
}
TDateTime TsxDateRoutines::LastDateOfYear(TDateTime ADate)
{
  return LastDateOfAYear(YearOf(ADate));
}
TDateTime TsxDateRoutines::FirstDateOfAMonth(int AYear, int AMonth)
{
  return EncodeDateOrRaise(AYear, AMonth, 1);
}

TDateTime TsxDateRoutines::LastDateOfAMonth(int AYear, int AMonth)
{
  // A month outside 1..12 goes to the raising encoder with day 1, so the error is reported without
  // DaysInMonth ever seeing that month.
  if (AMonth < 1 || AMonth > 12)
    return EncodeDateOrRaise(AYear, AMonth, 1);
  return EncodeDateOrRaise(AYear, AMonth, DaysInMonth(AYear, AMonth));
}

bool TsxDateRoutines::TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& ADate)
{
  std::int64_t days = 0;
  if (!TryDayNumber(AYear, AMonth, ADay, days))
    return false;
  // Day numbers are whole, so the result is midnight of that day.
  ADate = static_cast<double>(days);
  return true;
}

QDate TsxDateRoutines::DateOf(TDateTime ADateTime)
{
  // Truncation gives the day number, and adding the Julian day of 1899-12-30 makes a QDate: 1.5
  // gives Julian day 2415020, which is 1899-12-31.
  return QDate::fromJulianDay(static_cast<qint64>(std::trunc(ADateTime)) + cJulianDayOfZeroDate);
}

TDateTime TsxDateRoutines::DateTimeOf(const QDate& ADate)
{
  return static_cast<double>(ADate.toJulianDay() - cJulianDayOfZeroDate);
}

bool TsxDateRoutines::TryDecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay)
{
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  // TrySplit checks that the value is a date and yields its day number; the time of day it also
  // gives is dropped.
  if (!TrySplit(ADate, days, msecs))
    return false;
  DecodeDayNumber(days, AYear, AMonth, ADay);
  return true;
}

// ---- writing

QString TsxDateRoutines::FormatDate(TDateTime ADateTime, const TsxDateFormatSettings& ASettings)
{
  return TsxDateFormatter::Format(ADateTime, ASettings, false);
}

QString TsxDateRoutines::FormatDateTime(TDateTime ADateTime, const TsxDateFormatSettings& ASettings)
{
  return TsxDateFormatter::Format(ADateTime, ASettings, true);
}

QString TsxDateRoutines::DateToStr(TDateTime ADateTime)
{
  return FormatDateTime(ADateTime, sxDateFormats::Locale());
}
QString TsxDateRoutines::DateToStr(TFileTime AFileTime)
{
  return FormatDate(SystemToLocal(AFileTime), sxDateFormats::Locale());
}
QString TsxDateRoutines::DateToStrAnsi(TDateTime ADateTime)
{
  return FormatDate(ADateTime, sxDateFormats::Ansi());
}
QString TsxDateRoutines::DateToStrAnsi(TFileTime AFileTime)
{
  // Each file-time overload converts the UTC ticks to a local wall time before formatting.
  return DateToStrAnsi(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateToStrGerman(TDateTime ADateTime)
{
  return FormatDate(ADateTime, sxDateFormats::German());
}
QString TsxDateRoutines::DateToStrGerman(TFileTime AFileTime)
{
  return DateToStrGerman(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateToStrSlashed(TDateTime ADateTime)
{
  return FormatDate(ADateTime, sxDateFormats::Slashed());
}
QString TsxDateRoutines::DateToStrSlashed(TFileTime AFileTime)
{
  return DateToStrSlashed(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateTimeToStr(TDateTime ADateTime)
{
  return FormatDateTime(ADateTime, sxDateFormats::Locale());
}
QString TsxDateRoutines::DateTimeToStr(TFileTime AFileTime)
{
  return DateTimeToStr(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateTimeToStrAnsi(TDateTime ADateTime)
{
  return FormatDateTime(ADateTime, sxDateFormats::Ansi());
}
QString TsxDateRoutines::DateTimeToStrAnsi(TFileTime AFileTime)
{
  return DateTimeToStrAnsi(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateTimeToStrGerman(TDateTime ADateTime)
{
  return FormatDateTime(ADateTime, sxDateFormats::German());
}
QString TsxDateRoutines::DateTimeToStrGerman(TFileTime AFileTime)
{
  return DateTimeToStrGerman(SystemToLocal(AFileTime));
}
QString TsxDateRoutines::DateTimeToStrSlashed(TDateTime ADateTime)
{
  return FormatDateTime(ADateTime, sxDateFormats::Slashed());
}
QString TsxDateRoutines::DateTimeToStrSlashed(TFileTime AFileTime)
{
  return DateTimeToStrSlashed(SystemToLocal(AFileTime));
}

QString TsxDateRoutines::MonthDayToStr(TDateTime ADateTime)
{
  return TsxDateFormatter::FormatMonthDay(ADateTime);
}

QString TsxDateRoutines::MonthDayToStr(TFileTime AFileTime)
{
  return MonthDayToStr(SystemToLocal(AFileTime));
}

// ---- reading

bool TsxDateRoutines::TryStrToDate(QStringView AText, TDateTime& ADate, const TsxDateFormatSettings& ASettings)
{
  return TsxDateFormatter::TryParseDate(AText, ADate, ASettings);
}

bool TsxDateRoutines::TryStrToTime(QStringView AText, TDateTime& ATime, const TsxDateFormatSettings& ASettings)
{
  return TsxDateFormatter::TryParseTime(AText, ATime, ASettings);
}

bool TsxDateRoutines::TryStrToDateTime(QStringView AText, TDateTime& ADateTime, const TsxDateFormatSettings& ASettings)
{
  return TsxDateFormatter::TryParseDateTime(AText, ADateTime, ASettings);
}

bool TsxDateRoutines::TryStrToDateAnsi(QStringView AText, TDateTime& ADate)
{
  return TryStrToDate(AText, ADate, sxDateFormats::Ansi());
}
bool TsxDateRoutines::TryStrToDateGerman(QStringView AText, TDateTime& ADate)
{
  return TryStrToDate(AText, ADate, sxDateFormats::German());
}
bool TsxDateRoutines::TryStrToDateSlashed(QStringView AText, TDateTime& ADate)
{
  return TryStrToDate(AText, ADate, sxDateFormats::Slashed());
}
bool TsxDateRoutines::TryStrToDateDashed(QStringView AText, TDateTime& ADate)
{
  return TryStrToDate(AText, ADate, sxDateFormats::Dashed());
}
bool TsxDateRoutines::TryStrToDateTimeAnsi(QStringView AText, TDateTime& ADateTime)
{
  return TryStrToDateTime(AText, ADateTime, sxDateFormats::Ansi());
}
bool TsxDateRoutines::TryStrToDateTimeGerman(QStringView AText, TDateTime& ADateTime)
{
  return TryStrToDateTime(AText, ADateTime, sxDateFormats::German());
}
bool TsxDateRoutines::TryStrToDateTimeSlashed(QStringView AText, TDateTime& ADateTime)
{
  return TryStrToDateTime(AText, ADateTime, sxDateFormats::Slashed());
}
bool TsxDateRoutines::TryStrToDateTimeDashed(QStringView AText, TDateTime& ADateTime)
{
  return TryStrToDateTime(AText, ADateTime, sxDateFormats::Dashed());
}

bool TsxDateRoutines::TryStrToDateAny(QStringView AText, TDateTime& ADate)
{
  // The order matters: "2024-03-05" is taken by Ansi before Dashed sees it, and each failed
  // attempt leaves 0, so the next one starts from 0. A bare time, on day 0, is tried only after
  // every date form has failed.
  return TryStrToDateAnsi(AText, ADate) || TryStrToDateGerman(AText, ADate) || TryStrToDateSlashed(AText, ADate) ||
         TryStrToDateDashed(AText, ADate) || TryStrToDate(AText, ADate, sxDateFormats::Underscored()) ||
         TryStrToTime(AText, ADate, sxDateFormats::Locale());
}

bool TsxDateRoutines::TryStrToDateTimeAny(QStringView AText, TDateTime& ADateTime)
{
  // Unlike TryStrToDateAny, this never falls back to a bare time; the locale's own date-time form
  // is the last attempt.
  return TryStrToDateTimeAnsi(AText, ADateTime) || TryStrToDateTimeGerman(AText, ADateTime) ||
         TryStrToDateTimeSlashed(AText, ADateTime) || TryStrToDateTimeDashed(AText, ADateTime) ||
         TryStrToDateTime(AText, ADateTime, sxDateFormats::Underscored()) ||
         TryStrToDateTime(AText, ADateTime, sxDateFormats::Locale());
}
