#include "core/sxDateRoutines.h"

#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int64_t cMSecsPerDay = 86400000;
constexpr std::int64_t cTicksPerMSec = 10000;
// 109205 days from 1601-01-01 to 1899-12-30, in milliseconds.
constexpr std::int64_t cFileTimeToDateTimeMSecs = 9435312000000;
// From 1601-01-01 to 1970-01-01, in milliseconds.
constexpr std::int64_t cFileTimeToUnixMSecs = 11644473600000;
constexpr std::int64_t cUnixToDateTimeDays = 25569;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr std::int64_t cMinDays = -693593;
constexpr std::int64_t cMaxDays = 2958465;
// Two-digit years fall within the 50 years before and the 49 after the current year.
constexpr int cTwoDigitYearWindow = 50;

// ---- the calendar (proleptic Gregorian), day 0 = 1970-01-01

constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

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

static_assert(DaysFromCivil(1899, 12, 30) == -cUnixToDateTimeDays);
static_assert(DaysFromCivil(1, 1, 1) + cUnixToDateTimeDays == cMinDays);
static_assert(DaysFromCivil(9999, 12, 31) + cUnixToDateTimeDays == cMaxDays);

bool IsLeapYear(int AYear)
{
  return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

int DaysInMonth(int AYear, int AMonth)
{
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return AMonth == 2 && IsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

bool TryDayNumber(int AYear, int AMonth, int ADay, std::int64_t& ADays)
{
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
    return false;
  ADays = DaysFromCivil(AYear, static_cast<unsigned>(AMonth), static_cast<unsigned>(ADay)) + cUnixToDateTimeDays;
  return true;
}

// ---- date-time <-> (day number, milliseconds of the day)

// A day and a time of day rounded to the millisecond; a time that rounds up to 24:00
// moves to the next day.
bool TrySplit(TDateTime ADateTime, std::int64_t& ADays, std::int64_t& AMSecs)
{
  if (!std::isfinite(ADateTime))
    return false;
  const double whole = std::trunc(ADateTime);
  if (whole < static_cast<double>(cMinDays) || whole > static_cast<double>(cMaxDays))
    return false;
  ADays = static_cast<std::int64_t>(whole);
  AMSecs = static_cast<std::int64_t>(std::nearbyint(std::fabs(ADateTime - whole) * cMSecsPerDay));
  if (AMSecs >= cMSecsPerDay) {
    AMSecs -= cMSecsPerDay;
    ++ADays;
  }
  return ADays <= cMaxDays;
}

TDateTime Compose(std::int64_t ADays, std::int64_t AMSecs)
{
  const double time = static_cast<double>(AMSecs) / cMSecsPerDay;
  return ADays < 0 ? static_cast<double>(ADays) - time : static_cast<double>(ADays) + time;
}

// Milliseconds on one straight line, whatever the sign of the date.
bool TryLinearMSecs(TDateTime ADateTime, std::int64_t& AMSecs)
{
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (!TrySplit(ADateTime, days, msecs))
    return false;
  AMSecs = days * cMSecsPerDay + msecs;
  return true;
}

TDateTime FromLinearMSecs(std::int64_t AMSecs)
{
  if (AMSecs >= 0)
    return static_cast<double>(AMSecs) / cMSecsPerDay;
  std::int64_t days = AMSecs / cMSecsPerDay;
  std::int64_t msecs = AMSecs % cMSecsPerDay;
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
  if (ADateTime >= 0 && ADateTime <= static_cast<double>(cMaxDays + 1))
    return static_cast<std::int64_t>(std::nearbyint(ADateTime * cMSecsPerDay));
  std::int64_t msecs = 0;
  if (!TryLinearMSecs(ADateTime, msecs))
    sxNotificator::Error<EConvertError>(QStringLiteral("Invalid date-time value: %1").arg(ADateTime, 0, 'g', 17));
  return msecs;
}

constexpr qint64 cJulianDayOfZeroDate = 2415019; // 1899-12-30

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
  CivilFromDays(days - cUnixToDateTimeDays, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(msecs / 3600000);
  p.Minute = static_cast<int>(msecs / 60000 % 60);
  p.Second = static_cast<int>(msecs / 1000 % 60);
  p.MSec = static_cast<int>(msecs % 1000);
  // 1899-12-30 was a Saturday.
  p.DayOfWeek = static_cast<int>(((days + 5) % 7 + 7) % 7) + 1;
  return p;
}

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
    case u'y':
      if (run == 2)
        AppendNumber(AOut, P.Year % 100, 2);
      else
        AppendNumber(AOut, P.Year, run >= 3 ? 4 : 1);
      break;
    case u'h':
    case u'H': {
      int hour = P.Hour;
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
  if (len[di] > 2 || len[mi] > 2 || (len[yi] != 2 && len[yi] != 4))
    return false;
  int year = n[yi];
  if (len[yi] == 2) {
    const int base = TsxDateRoutines::CurrentYear() - cTwoDigitYearWindow;
    year += base / 100 * 100;
    if (year < base)
      year += 100;
  }
  return TryDayNumber(year, n[mi], n[di], ADays);
}

bool ScanTime(TsxDateScanner& AScanner, const TsxDateFormatSettings& S, std::int64_t& AMSecs)
{
  int hour = 0, minute = 0, second = 0, digits = 0;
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

// ---- the six settings

using TsxDateOrder = TsxDateFormatSettings::TsxDateOrder;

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
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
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
    if (c == u'\'')
      quoted = !quoted;
    if (quoted || c != u't')
      out.append(c);
  }
  out.replace(QStringLiteral("()"), QString());
  return out.simplified();
}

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

struct TsxAllSettings
{
  TsxDateFormatSettings Locale, Ansi, German, Slashed, Dashed, Underscored;

  TsxAllSettings()
  {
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

const TsxAllSettings& Settings()
{
  static const TsxAllSettings settings;
  return settings;
}

QString ShortMonthName(int AMonth)
{
  return QString::fromUtf8(sxConstants::ShortMonthNames.at(AMonth - 1));
}

} // namespace

// ---- file times

TDateTime FileTimeToDateTime(TFileTime AFileTime)
{
  return FromLinearMSecs(AFileTime.Ticks / cTicksPerMSec - cFileTimeToDateTimeMSecs);
}

TFileTime DateTimeToFileTime(TDateTime ADateTime)
{
  return TFileTime((ToLinearMSecs(ADateTime) + cFileTimeToDateTimeMSecs) * cTicksPerMSec);
}

TDateTime FileTimeToLocalDateTime(TFileTime AFileTime)
{
  const qint64 unixMSecs = AFileTime.Ticks / cTicksPerMSec - cFileTimeToUnixMSecs;
  return FromLocal(QDateTime::fromMSecsSinceEpoch(unixMSecs, Qt::LocalTime));
}

TFileTime LocalDateTimeToFileTime(TDateTime ADateTime)
{
  const std::int64_t linear = ToLinearMSecs(ADateTime);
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
  return NowDateTime();
}
TDateTime TsxDateRoutines::NowLocal()
{
  return NowDateTime();
}

TFileTime TsxDateRoutines::NowSystem()
{
  return TFileTime((sxClock::Now().toMSecsSinceEpoch() + cFileTimeToUnixMSecs) * cTicksPerMSec);
}

TDateTime TsxDateRoutines::Today()
{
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
  return ADateTime == 0;
}

bool TsxDateRoutines::IsSameDay(TDateTime A, TDateTime B)
{
  return std::trunc(A) == std::trunc(B);
}

int TsxDateRoutines::DaysBetween(TDateTime A, TDateTime B)
{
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
  const std::int64_t a = ToLinearMSecs(A);
  const std::int64_t b = ToLinearMSecs(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

int TsxDateRoutines::CompareDateTime(TFileTime A, TFileTime B)
{
  return CompareDateTime(SystemToLocal(A), SystemToLocal(B));
}

// ---- calendar

TDateTime TsxDateRoutines::TruncTime(TDateTime ADateTime)
{
  return std::trunc(ADateTime);
}

namespace {

TDateTime EncodeDateOrRaise(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  if (!TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result))
    sxNotificator::Error<EConvertError>(
      QStringLiteral("Invalid argument to date encode: %1-%2-%3").arg(AYear).arg(AMonth).arg(ADay));
  return result;
}

int YearOf(TDateTime ADate)
{
  return Decode(ADate).Year;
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
  if (AMonth < 1 || AMonth > 12)
    return EncodeDateOrRaise(AYear, AMonth, 1);
  return EncodeDateOrRaise(AYear, AMonth, DaysInMonth(AYear, AMonth));
}

bool TsxDateRoutines::TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& ADate)
{
  std::int64_t days = 0;
  if (!TryDayNumber(AYear, AMonth, ADay, days))
    return false;
  ADate = static_cast<double>(days);
  return true;
}

bool TsxDateRoutines::TryDecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay)
{
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (!TrySplit(ADate, days, msecs))
    return false;
  CivilFromDays(days - cUnixToDateTimeDays, AYear, AMonth, ADay);
  return true;
}

// ---- writing

QString TsxDateRoutines::FormatDate(TDateTime ADateTime, const TsxDateFormatSettings& ASettings)
{
  return FormatParts(Decode(ADateTime), ASettings, false);
}

QString TsxDateRoutines::FormatDateTime(TDateTime ADateTime, const TsxDateFormatSettings& ASettings)
{
  return FormatParts(Decode(ADateTime), ASettings, true);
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
  const TsxParts p = Decode(ADateTime);
  QString out;
  AppendNumber(out, p.Day, 2);
  out.append(QLatin1Char(' '));
  out.append(ShortMonthName(p.Month));
  return out;
}

QString TsxDateRoutines::MonthDayToStr(TFileTime AFileTime)
{
  return MonthDayToStr(SystemToLocal(AFileTime));
}

// ---- reading

bool TsxDateRoutines::TryStrToDate(QStringView AText, TDateTime& ADate, const TsxDateFormatSettings& ASettings)
{
  TsxDateScanner scanner(AText);
  std::int64_t days = 0;
  if (ScanDate(scanner, ASettings, days) && scanner.AtEnd()) {
    ADate = static_cast<double>(days);
    return true;
  }
  ADate = 0;
  return false;
}

bool TsxDateRoutines::TryStrToTime(QStringView AText, TDateTime& ATime, const TsxDateFormatSettings& ASettings)
{
  TsxDateScanner scanner(AText);
  std::int64_t msecs = 0;
  if (ScanTime(scanner, ASettings, msecs) && scanner.AtEnd()) {
    ATime = Compose(0, msecs);
    return true;
  }
  ATime = 0;
  return false;
}

bool TsxDateRoutines::TryStrToDateTime(QStringView AText, TDateTime& ADateTime, const TsxDateFormatSettings& ASettings)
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
  return TryStrToDateAnsi(AText, ADate) || TryStrToDateGerman(AText, ADate) || TryStrToDateSlashed(AText, ADate) ||
         TryStrToDateDashed(AText, ADate) || TryStrToDate(AText, ADate, sxDateFormats::Underscored()) ||
         TryStrToTime(AText, ADate, sxDateFormats::Locale());
}

bool TsxDateRoutines::TryStrToDateTimeAny(QStringView AText, TDateTime& ADateTime)
{
  return TryStrToDateTimeAnsi(AText, ADateTime) || TryStrToDateTimeGerman(AText, ADateTime) ||
         TryStrToDateTimeSlashed(AText, ADateTime) || TryStrToDateTimeDashed(AText, ADateTime) ||
         TryStrToDateTime(AText, ADateTime, sxDateFormats::Underscored()) ||
         TryStrToDateTime(AText, ADateTime, sxDateFormats::Locale());
}
