#pragma once
// Dates and times: the fixed text forms used in files and the log, lenient parsing of
// every form the system ever wrote, file times, calendar helpers.
//
// A date-time (TDateTime) counts days from 1899-12-30; the fraction is the time of day.
// Before that day the whole part counts back and the fraction still runs forward
// (-1.25 is 1899-12-29 06:00). 0 is the zero date.

#include "core/sxCommonTypes.h"
#include "core/sxDateFormatter.h"

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>

// A system file time: 100-nanosecond ticks since 1601-01-01 UTC. A type of its own so
// that a tick count never passes silently for a date-time.
struct TFileTime
{
  std::int64_t Ticks = 0;

  constexpr TFileTime() = default;
  constexpr explicit TFileTime(std::int64_t ATicks) : Ticks(ATicks) {}
  auto operator<=>(const TFileTime&) const = default;
};

// (ticks div 10000 - ms between the epochs) / ms per day: whole milliseconds.
TDateTime FileTimeToDateTime(TFileTime AFileTime);
// Milliseconds rounded half to even, so a round trip keeps milliseconds.
TFileTime DateTimeToFileTime(TDateTime ADateTime);
// The UTC file time as a local date-time.
TDateTime FileTimeToLocalDateTime(TFileTime AFileTime);
// The local date-time as a UTC file time.
TFileTime LocalDateTimeToFileTime(TDateTime ADateTime);

// The six settings, built once from the user's locale at start-up and read-only after.
namespace sxDateFormats {

// Builds the settings (module initialisation); later calls change nothing.
void Initialise();

const TsxDateFormatSettings& Locale();      // the user's locale
const TsxDateFormatSettings& Ansi();        // "yyyy-mm-dd hh:nn:ss": the storage form
const TsxDateFormatSettings& German();      // "dd.mm.yyyy hh:nn:ss": display and log
const TsxDateFormatSettings& Slashed();     // "mm/dd/yyyy", the locale's time
const TsxDateFormatSettings& Dashed();      // "yyyy-mm-dd hh.nn.ss"
const TsxDateFormatSettings& Underscored(); // "yyyy_mm_dd hh_nn_ss"

} // namespace sxDateFormats

class TsxDateRoutines
{
public:
  TsxDateRoutines() = delete;

  // The clock
  static TDateTime Now();
  static TDateTime NowLocal();
  static TFileTime NowSystem();
  static TDateTime Today();
  static TDateTime Tomorrow();
  static TDateTime Yesterday();
  static int CurrentYear();

  // The day after and the day before, time of day kept.
  static TDateTime Next(TDateTime ADate);
  static TDateTime Prior(TDateTime ADate);

  static TDateTime SystemToLocal(TFileTime AFileTime);
  static TFileTime LocalToSystem(TDateTime ADateTime);

  // Comparisons
  static bool IsZeroDate(TDateTime ADateTime);
  static bool IsSameDay(TDateTime A, TDateTime B);
  // Whole days between the two, whatever their order.
  static int DaysBetween(TDateTime A, TDateTime B);
  // Start <= date <= end, comparing calendar days only.
  static bool DateIsBetween(TDateTime ADate, TDateTime AStart, TDateTime AEnd);
  static bool DateTimeIsBetween(TDateTime ADateTime, TDateTime AStart, TDateTime AEnd);
  // -1, 0 or 1; date-times equal to the millisecond compare equal; file times compare
  // as local date-times.
  static int CompareDateTime(TDateTime A, TDateTime B);
  static int CompareDateTime(TFileTime A, TFileTime B);

  // Calendar
  static TDateTime TruncTime(TDateTime ADateTime);
  // These raise EConvertError for a year or month out of range.
  static TDateTime FirstDateOfAYear(int AYear);
  static TDateTime LastDateOfAYear(int AYear);
  static TDateTime FirstDateOfYear(TDateTime ADate);
  static TDateTime LastDateOfYear(TDateTime ADate);
  static TDateTime FirstDateOfAMonth(int AYear, int AMonth);
  static TDateTime LastDateOfAMonth(int AYear, int AMonth);
  static bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& ADate);
  static bool TryDecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay);
  // The calendar day of a date-time (its time dropped; before 1899-12-30 the whole part counts
  // back) and the date-time of a day's start, for controls that show a QDate.
  static QDate DateOf(TDateTime ADateTime);
  static TDateTime DateTimeOf(const QDate& ADate);

  // Text. A date-time shows its time unless that is exactly midnight. A value that is
  // no date (not finite, or outside years 1..9999) raises EConvertError.
  static QString DateToStr(TDateTime ADateTime); // the locale's date-time
  static QString DateToStr(TFileTime AFileTime); // the locale's short date
  static QString DateToStrAnsi(TDateTime ADateTime);
  static QString DateToStrAnsi(TFileTime AFileTime);
  static QString DateToStrGerman(TDateTime ADateTime);
  static QString DateToStrGerman(TFileTime AFileTime);
  static QString DateToStrSlashed(TDateTime ADateTime);
  static QString DateToStrSlashed(TFileTime AFileTime);
  static QString DateTimeToStr(TDateTime ADateTime);
  static QString DateTimeToStr(TFileTime AFileTime);
  static QString DateTimeToStrAnsi(TDateTime ADateTime);
  static QString DateTimeToStrAnsi(TFileTime AFileTime);
  static QString DateTimeToStrGerman(TDateTime ADateTime);
  static QString DateTimeToStrGerman(TFileTime AFileTime);
  static QString DateTimeToStrSlashed(TDateTime ADateTime);
  static QString DateTimeToStrSlashed(TFileTime AFileTime);
  // "dd" and the short month name: "05 янв".
  static QString MonthDayToStr(TDateTime ADateTime);
  static QString MonthDayToStr(TFileTime AFileTime);

  // Parsing: day and month of one or two digits, a year of two or four digits, blanks
  // around the parts; the date-time forms take an optional time of day (hours and
  // minutes, seconds optional, AM/PM optional). False and 0 when the text does not fit.
  static bool TryStrToDateAnsi(QStringView AText, TDateTime& ADate);
  static bool TryStrToDateGerman(QStringView AText, TDateTime& ADate);
  static bool TryStrToDateSlashed(QStringView AText, TDateTime& ADate);
  static bool TryStrToDateDashed(QStringView AText, TDateTime& ADate);
  static bool TryStrToDateTimeAnsi(QStringView AText, TDateTime& ADateTime);
  static bool TryStrToDateTimeGerman(QStringView AText, TDateTime& ADateTime);
  static bool TryStrToDateTimeSlashed(QStringView AText, TDateTime& ADateTime);
  static bool TryStrToDateTimeDashed(QStringView AText, TDateTime& ADateTime);
  // Ansi, German, Slashed, Dashed, Underscored, then a time of day (on day 0) in the
  // locale's form; the first that fits wins.
  static bool TryStrToDateAny(QStringView AText, TDateTime& ADate);
  // Ansi, German, Slashed, Dashed, Underscored, then the locale's form.
  static bool TryStrToDateTimeAny(QStringView AText, TDateTime& ADateTime);

  // The same with explicit settings (building blocks of the above).
  static QString FormatDate(TDateTime ADateTime, const TsxDateFormatSettings& ASettings);
  static QString FormatDateTime(TDateTime ADateTime, const TsxDateFormatSettings& ASettings);
  static bool TryStrToDate(QStringView AText, TDateTime& ADate, const TsxDateFormatSettings& ASettings);
  static bool TryStrToTime(QStringView AText, TDateTime& ATime, const TsxDateFormatSettings& ASettings);
  static bool TryStrToDateTime(QStringView AText, TDateTime& ADateTime, const TsxDateFormatSettings& ASettings);
};
