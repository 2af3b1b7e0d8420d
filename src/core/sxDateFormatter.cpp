/*
 * Converts date-time values to text and back: whole days counted from 1899-12-30, with the time of
 * day as the fraction. Day numbers and calendar dates are converted with integer arithmetic over
 * 400-year eras, and TrySplit and Compose split a value into a day and milliseconds and join them
 * again. Writing decodes a value into TsxParts once and renders it through a format in Qt's
 * notation. Reading runs TsxDateScanner over the text token by token, with separators, field order
 * and AM/PM texts taken from TsxDateFormatSettings.
 */
#include "core/sxDateFormatter.h"

#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"

#include <array>
#include <QDate>
#include <cmath>

using namespace sxDateCalendar;

namespace {

constexpr std::int64_t cMSecsPerDay = MSecsPerDay;
constexpr std::int64_t cUnixToDateTimeDays = 25569;
constexpr std::int64_t cMinDays = MinDays;
constexpr std::int64_t cMaxDays = MaxDays;
// Two-digit years fall within the 50 years before and the 49 after the current year.
constexpr int cTwoDigitYearWindow = 50;

// ---- the calendar (proleptic Gregorian), day 0 = 1970-01-01

constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
  // January and February count with the previous year so the leap day ends the year. For
  // 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: counts from 0000-03-01, splits off the era and the year of era,
// then the March-based month and day.
constexpr void CivilFromDays(std::int64_t z, int& AYear, int& AMonth, int& ADay)
{
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  AYear = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  AMonth = static_cast<int>(m);
  ADay = static_cast<int>(d);
}

// Day 0 is 1899-12-30, and years 1 to 9999 span exactly MinDays to MaxDays, checked at compile
// time.
static_assert(DaysFromCivil(1899, 12, 30) == -cUnixToDateTimeDays);
static_assert(DaysFromCivil(1, 1, 1) + cUnixToDateTimeDays == cMinDays);
static_assert(DaysFromCivil(9999, 12, 31) + cUnixToDateTimeDays == cMaxDays);

bool IsLeapYear(int AYear)
{
  return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

} // namespace

// ---- the calendar of date-times

int sxDateCalendar::DaysInMonth(int AYear, int AMonth)
{
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return AMonth == 2 && IsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

bool sxDateCalendar::TryDayNumber(int AYear, int AMonth, int ADay, std::int64_t& ADays)
{
  // The month is checked before DaysInMonth indexes its table; 31 April or 29 February of a common
  // year fail here.
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
    return false;
  ADays = DaysFromCivil(AYear, static_cast<unsigned>(AMonth), static_cast<unsigned>(ADay)) + cUnixToDateTimeDays;
  return true;
}

void sxDateCalendar::DecodeDayNumber(std::int64_t ADays, int& AYear, int& AMonth, int& ADay)
{
  CivilFromDays(ADays - cUnixToDateTimeDays, AYear, AMonth, ADay);
}

// A day and a time of day rounded to the millisecond; a time that rounds up to 24:00
// moves to the next day.
bool sxDateCalendar::TrySplit(TDateTime ADateTime, std::int64_t& ADays, std::int64_t& AMSecs)
{
  if (!std::isfinite(ADateTime))
    return false;
  const double whole = std::trunc(ADateTime);
  if (whole < static_cast<double>(cMinDays) || whole > static_cast<double>(cMaxDays))
    return false;
  ADays = static_cast<std::int64_t>(whole);
  // The time of day is the fraction's absolute value, so -1.25 splits into day -1 and 21600000 ms
  // (06:00).
  AMSecs = static_cast<std::int64_t>(std::nearbyint(std::fabs(ADateTime - whole) * cMSecsPerDay));
  // A fraction within half a millisecond of a whole day rounds to 86400000 and carries over as
  // 00:00 of the next day, which can push 9999-12-31 past MaxDays and fail.
  if (AMSecs >= cMSecsPerDay) {
    AMSecs -= cMSecsPerDay;
    ++ADays;
  }
  return ADays <= cMaxDays;
}

TDateTime sxDateCalendar::Compose(std::int64_t ADays, std::int64_t AMSecs)
{
  const double time = static_cast<double>(AMSecs) / cMSecsPerDay;
  // Negative days take the time away, mirroring TrySplit: Compose(-1, 21600000) gives -1.25.
  return ADays < 0 ? static_cast<double>(ADays) - time : static_cast<double>(ADays) + time;
}

namespace {

// ---- writing

struct TsxParts
{
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfWeek = 1; // Monday = 1
};

TsxParts Decode(TDateTime ADateTime)
{
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (!TrySplit(ADateTime, days, msecs))
    sxNotificator::Error<EConvertError>(QStringLiteral("Invalid date-time value: %1").arg(ADateTime, 0, 'g', 17));
  TsxParts p;
  DecodeDayNumber(days, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(msecs / 3600000);
  p.Minute = static_cast<int>(msecs / 60000 % 60);
  p.Second = static_cast<int>(msecs / 1000 % 60);
  p.MSec = static_cast<int>(msecs % 1000);
  // 1899-12-30 was a Saturday.
  p.DayOfWeek = static_cast<int>(((days + 5) % 7 + 7) % 7) + 1;
  return p;
}

// Digits go into the buffer lowest first, zeros pad to AWidth, and the sign precedes the padding:
// 7 at width 2 gives 07, -5 gives -05.
void AppendNumber(QString& AOut, int AValue, int AWidth)
{
  char16_t digits[12];
  int n = 0;
  unsigned v = static_cast<unsigned>(AValue < 0 ? -AValue : AValue);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < AWidth)
    digits[n++] = u'0';
  if (AValue < 0)
    AOut.append(QLatin1Char('-'));
  while (n > 0)
    AOut.append(QChar(digits[--n]));
}

// Any A or a outside quotes makes every h in the format twelve-hour.
bool HasAmPm(const QString& AFormat)
{
  bool quoted = false;
  for (QChar c : AFormat) {
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && (c == u'A' || c == u'a'))
      return true;
  }
  return false;
}

// Writes the parts by a format in Qt's notation.
void AppendFormatted(QString& AOut, const QString& AFormat, const TsxParts& P, const TsxDateFormatSettings& S)
{
  const bool twelveHours = HasAmPm(AFormat);
  const qsizetype len = AFormat.size();
  qsizetype i = 0;
  while (i < len) {
    const QChar c = AFormat.at(i);
    // Outside literal text two quotes write one; inside, two quotes write one without closing it,
    // and an unclosed quote runs to the end.
    if (c == u'\'') {
      // quoted text; two quotes stand for one
      ++i;
      if (i < len && AFormat.at(i) == u'\'') {
        AOut.append(c);
        ++i;
        continue;
      }
      while (i < len) {
        if (AFormat.at(i) == u'\'') {
          if (i + 1 < len && AFormat.at(i + 1) == u'\'') {
            AOut.append(QLatin1Char('\''));
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        AOut.append(AFormat.at(i++));
      }
      continue;
    }
    // A run of one letter is one field: with dd.MM.yyyy, day 5 of month 1 writes 05.01 and a
    // four-digit year.
    qsizetype run = 1;
    while (i + run < len && AFormat.at(i + run) == c)
      ++run;
    switch (c.unicode()) {
    case u'd':
      if (run >= 4)
        AOut.append(S.Locale.dayName(P.DayOfWeek, QLocale::LongFormat));
      else if (run == 3)
        AOut.append(S.Locale.dayName(P.DayOfWeek, QLocale::ShortFormat));
      else
        AppendNumber(AOut, P.Day, static_cast<int>(run));
      break;
    case u'M':
      if (run >= 4)
        AOut.append(S.Locale.monthName(P.Month, QLocale::LongFormat));
      else if (run == 3)
        AOut.append(S.Locale.monthName(P.Month, QLocale::ShortFormat));
      else
        AppendNumber(AOut, P.Month, static_cast<int>(run));
      break;
    // yy writes the last two digits; a lone y the year unpadded; three or more pad it to four.
    case u'y':
      if (run == 2)
        AppendNumber(AOut, P.Year % 100, 2);
      else
        AppendNumber(AOut, P.Year, run >= 3 ? 4 : 1);
      break;
    case u'h':
    case u'H': {
      int hour = P.Hour;
      // Only lowercase h follows the twelve-hour clock, turning 0 into 12 and 13 into 1.
      if (c == u'h' && twelveHours) {
        hour %= 12;
        if (hour == 0)
          hour = 12;
      }
      AppendNumber(AOut, hour, run >= 2 ? 2 : 1);
      break;
    }
    case u'm': AppendNumber(AOut, P.Minute, run >= 2 ? 2 : 1); break;
    case u's': AppendNumber(AOut, P.Second, run >= 2 ? 2 : 1); break;
    case u'z': AppendNumber(AOut, P.MSec, run >= 3 ? 3 : 1); break;
    case u't': break; // time zones are never shown
    case u'A':
    case u'a': {
      // The settings' texts are used, or AM and PM when they are empty. A marker followed by P or
      // p is a two-letter field whose first letter sets the case; any other marker takes only
      // itself, whatever run was counted.
      const bool pm = P.Hour >= 12;
      QString text = pm ? S.TimePMString : S.TimeAMString;
      if (text.isEmpty())
        text = pm ? QStringLiteral("PM") : QStringLiteral("AM");
      run = 1;
      if (i + 1 < len && (AFormat.at(i + 1) == u'P' || AFormat.at(i + 1) == u'p')) {
        run = 2;
        text = c == u'A' ? text.toUpper() : text.toLower();
      }
      AOut.append(text);
      break;
    }
    default:
      for (qsizetype k = 0; k < run; ++k)
        AOut.append(c);
      break;
    }
    i += run;
  }
}

QString FormatParts(const TsxParts& P, const TsxDateFormatSettings& S, bool AWithTime)
{
  QString out;
  out.reserve(20);
  AppendFormatted(out, S.ShortDateFormat, P, S);
  // A value at exactly midnight is written as the date alone.
  if (AWithTime && (P.Hour != 0 || P.Minute != 0 || P.Second != 0 || P.MSec != 0)) {
    out.append(QLatin1Char(' '));
    AppendFormatted(out, S.LongTimeFormat, P, S);
  }
  return out;
}

// ---- reading

class TsxDateScanner
{
public:
  // Every token reader skips spaces and tabs first, so blanks may surround any separator.
  explicit TsxDateScanner(QStringView AText) : FPos(AText.begin()), FEnd(AText.end()) {}

  void SkipBlanks()
  {
    while (FPos != FEnd && (*FPos == u' ' || *FPos == u'\t'))
      ++FPos;
  }

  bool AtEnd()
  {
    SkipBlanks();
    return FPos == FEnd;
  }

  // One to four ASCII digits.
  bool Number(int& AValue, int& ADigits)
  {
    SkipBlanks();
    AValue = 0;
    ADigits = 0;
    while (FPos != FEnd && *FPos >= u'0' && *FPos <= u'9') {
      // A fifth digit fails the number instead of ending it, so 12345 is never read as 1234.
      if (++ADigits > 4)
        return false;
      AValue = AValue * 10 + (FPos->unicode() - u'0');
      ++FPos;
    }
    return ADigits > 0;
  }

  bool Char(QChar AChar)
  {
    SkipBlanks();
    if (FPos == FEnd || *FPos != AChar)
      return false;
    ++FPos;
    return true;
  }

  bool Text(QStringView AText)
  {
    SkipBlanks();
    // Case-insensitive prefix match; an empty text never matches, so empty AM or PM settings fall
    // through to the literals.
    if (AText.isEmpty() || FEnd - FPos < AText.size())
      return false;
    if (QStringView(FPos, AText.size()).compare(AText, Qt::CaseInsensitive) != 0)
      return false;
    FPos += AText.size();
    return true;
  }

  const QChar* Pos() const { return FPos; }
  void SetPos(const QChar* APos) { FPos = APos; }

private:
  const QChar* FPos;
  const QChar* FEnd;
};

bool ScanDate(TsxDateScanner& AScanner, const TsxDateFormatSettings& S, std::int64_t& ADays)
{
  // The three numbers are read before DateOrder maps them: 5.1.21 in day-month-year order is day
  // 5, month 1, year 21.
  int n[3];
  int len[3];
  if (!AScanner.Number(n[0], len[0]) || !AScanner.Char(S.DateSeparator) || !AScanner.Number(n[1], len[1]) ||
      !AScanner.Char(S.DateSeparator) || !AScanner.Number(n[2], len[2]))
    return false;
  int yi = 2, mi = 1, di = 0;
  switch (S.DateOrder) {
  case TsxDateFormatSettings::TsxDateOrder::dorDMY:
    di = 0;
    mi = 1;
    yi = 2;
    break;
  case TsxDateFormatSettings::TsxDateOrder::dorMDY:
    mi = 0;
    di = 1;
    yi = 2;
    break;
  case TsxDateFormatSettings::TsxDateOrder::dorYMD:
    yi = 0;
    mi = 1;
    di = 2;
    break;
  }
  // Day and month take one or two digits, the year exactly two or four.
  if (len[di] > 2 || len[mi] > 2 || (len[yi] != 2 && len[yi] != 4))
    return false;
  int year = n[yi];
  // Two-digit years fall in the century starting 50 years back: in 2024 base is 1974, so 75 gives
  // 1975 and 73 gives 2073.
  if (len[yi] == 2) {
    const int base = sxClock::Today().year() - cTwoDigitYearWindow;
    year += base / 100 * 100;
    if (year < base)
      year += 100;
  }
  return TryDayNumber(year, n[mi], n[di], ADays);
}

bool ScanTime(TsxDateScanner& AScanner, const TsxDateFormatSettings& S, std::int64_t& AMSecs)
{
  int hour = 0, minute = 0, second = 0, digits = 0;
  // Hours and minutes are required, seconds optional; each part has at most two digits.
  if (!AScanner.Number(hour, digits) || digits > 2 || !AScanner.Char(S.TimeSeparator) ||
      !AScanner.Number(minute, digits) || digits > 2)
    return false;
  if (AScanner.Char(S.TimeSeparator) && (!AScanner.Number(second, digits) || digits > 2))
    return false;
  int ampm = 0;
  if (AScanner.Text(S.TimeAMString) || AScanner.Text(u"AM"))
    ampm = 1;
  else if (AScanner.Text(S.TimePMString) || AScanner.Text(u"PM"))
    ampm = 2;
  // With a marker the hour is at most 12: 12 AM is 0, 1 PM is 13, 12 PM stays 12.
  if (ampm != 0) {
    if (hour > 12)
      return false;
    if (ampm == 1 && hour == 12)
      hour = 0;
    else if (ampm == 2 && hour < 12)
      hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59)
    return false;
  AMSecs = (hour * 3600 + minute * 60 + second) * std::int64_t{1000};
  return true;
}

QString ShortMonthName(int AMonth)
{
  return QString::fromUtf8(sxConstants::ShortMonthNames.at(AMonth - 1));
}

} // namespace

// ---- the engine

QString TsxDateFormatter::Format(TDateTime ADateTime, const TsxDateFormatSettings& ASettings, bool AWithTime)
{
  return FormatParts(Decode(ADateTime), ASettings, AWithTime);
}

QString TsxDateFormatter::FormatMonthDay(TDateTime ADateTime)
{
  // Written once per operation row loaded: the text is made in one allocation.
  static const std::array<QString, 12> names = [] {
    std::array<QString, 12> result;
    for (int m = 1; m <= 12; ++m)
      result[static_cast<std::size_t>(m - 1)] = ShortMonthName(m);
    return result;
  }();
  // The day is 1..31, so two characters always suffice, then a space and the cached short name.
  const TsxParts p = Decode(ADateTime);
  const QString& name = names[static_cast<std::size_t>(p.Month - 1)];
  QString out(3 + name.size(), Qt::Uninitialized);
  QChar* at = out.data();
  at[0] = QChar(u'0' + p.Day / 10);
  at[1] = QChar(u'0' + p.Day % 10);
  at[2] = QChar(u' ');
  std::copy(name.cbegin(), name.cend(), at + 3);
  return out;
}

int TsxDateFormatter::YearOf(TDateTime ADateTime)
{
  return Decode(ADateTime).Year;
}

bool TsxDateFormatter::TryParseDate(QStringView AText, TDateTime& ADate, const TsxDateFormatSettings& ASettings)
{
  TsxDateScanner scanner(AText);
  std::int64_t days = 0;
  // Only blanks may follow the date; the result is a whole day number with no time.
  if (ScanDate(scanner, ASettings, days) && scanner.AtEnd()) {
    ADate = static_cast<double>(days);
    return true;
  }
  // Failure leaves 0 in the output, never a partial value.
  ADate = 0;
  return false;
}

bool TsxDateFormatter::TryParseTime(QStringView AText, TDateTime& ATime, const TsxDateFormatSettings& ASettings)
{
  TsxDateScanner scanner(AText);
  std::int64_t msecs = 0;
  if (ScanTime(scanner, ASettings, msecs) && scanner.AtEnd()) {
    // A time alone is a fraction of a day: 12:00 gives 0.5.
    ATime = Compose(0, msecs);
    return true;
  }
  ATime = 0;
  return false;
}

bool TsxDateFormatter::TryParseDateTime(QStringView AText, TDateTime& ADateTime, const TsxDateFormatSettings& ASettings)
{
  TsxDateScanner scanner(AText);
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (ScanDate(scanner, ASettings, days) &&
      (scanner.AtEnd() || (ScanTime(scanner, ASettings, msecs) && scanner.AtEnd()))) {
    ADateTime = Compose(days, msecs);
    return true;
  }
  ADateTime = 0;
  return false;
}
