#pragma once
// The engine behind the date routines: writes date-times by a format and reads them back,
// on the calendar of date-times (days from 1899-12-30, the fraction the time of day). The
// public date functions (TsxDateRoutines) choose the settings and call it.

#include "core/sxCommonTypes.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>

// How dates and times are written and read. Formats use Qt's notation
// (yyyy MM dd HH mm ss, AP for the AM/PM text).
struct TsxDateFormatSettings
{
  enum class TsxDateOrder : std::uint8_t
  {
    dorDMY,
    dorMDY,
    dorYMD
  };

  QString ShortDateFormat;
  QChar DateSeparator;
  QString ShortTimeFormat;
  QString LongTimeFormat;
  QChar TimeSeparator;
  QString TimeAMString;
  QString TimePMString;
  // The order of day, month and year, taken from ShortDateFormat.
  TsxDateOrder DateOrder = TsxDateOrder::dorDMY;
  // Names of months and days when a locale format spells them out.
  QLocale Locale = QLocale::c();
};

// The calendar under both: day numbers count days from 1899-12-30 on the proleptic Gregorian
// calendar, years 1 to 9999.
namespace sxDateCalendar {

constexpr std::int64_t MSecsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr std::int64_t MinDays = -693593;
constexpr std::int64_t MaxDays = 2958465;

int DaysInMonth(int AYear, int AMonth);
// False for a date outside years 1..9999 or a day the month does not have.
bool TryDayNumber(int AYear, int AMonth, int ADay, std::int64_t& ADays);
void DecodeDayNumber(std::int64_t ADays, int& AYear, int& AMonth, int& ADay);
// A day and a time of day rounded to the millisecond; false for a value that is no date.
bool TrySplit(TDateTime ADateTime, std::int64_t& ADays, std::int64_t& AMSecs);
TDateTime Compose(std::int64_t ADays, std::int64_t AMSecs);

} // namespace sxDateCalendar

class TsxDateFormatter
{
public:
  TsxDateFormatter() = delete;

  // The short date, then with AWithTime the long time unless it is exactly midnight. A
  // value that is no date raises EConvertError.
  static QString Format(TDateTime ADateTime, const TsxDateFormatSettings& ASettings, bool AWithTime);
  // "dd" and the short month name: "05 янв".
  static QString FormatMonthDay(TDateTime ADateTime);
  // The year of a date-time; a value that is no date raises EConvertError.
  static int YearOf(TDateTime ADateTime);

  // Day and month of one or two digits, a year of two or four digits, blanks around the
  // parts; the time of day in hours and minutes, seconds and AM/PM optional. False and 0
  // when the text does not fit.
  static bool TryParseDate(QStringView AText, TDateTime& ADate, const TsxDateFormatSettings& ASettings);
  static bool TryParseTime(QStringView AText, TDateTime& ATime, const TsxDateFormatSettings& ASettings);
  static bool TryParseDateTime(QStringView AText, TDateTime& ADateTime, const TsxDateFormatSettings& ASettings);
};
