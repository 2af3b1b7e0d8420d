/*
 * Converts doubles to and from text without the C library's locale handling. Output digits come
 * from std::to_chars, and input goes through a small state machine that feeds std::from_chars. The
 * user's decimal and thousands separators live in one function-local static; it is read on first
 * use, InitialiseFormatSettings replaces it, and every locale-aware routine reads it. generalForm
 * builds the plain text forms, fixedForm the grouped money forms, and parseNumber serves every
 * reader, which differ only in the decimal character passed in. The rounding helpers use
 * std::nearbyint, which follows the current floating-point rounding mode.
 */
#include "core/sxFloatRoutines.h"

#include "core/sxExceptions.h"

#include <QLocale>
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The user's separators, read once at start-up and fixed afterwards.
struct TsxNumberFormat
{
  QChar Decimal;
  QChar Thousand; // null when the locale does not group
};

TsxNumberFormat readLocaleFormat()
{
  const QLocale locale;
  TsxNumberFormat format;
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  // Only the first character of each separator is kept. A missing decimal point falls back to ".",
  // and a missing group separator stays null, which turns grouping off.
  format.Decimal = decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0);
  format.Thousand = group.isEmpty() ? QChar() : group.at(0);
  return format;
}

TsxNumberFormat& localeFormat()
{
  // The format is read on first use, so the separators work even before InitialiseFormatSettings
  // runs.
  static TsxNumberFormat format = readLocaleFormat();
  return format;
}

constexpr double cDoubleResolution = 1E-12;
constexpr int cSignificantDigits = 15;

// A finite non-negative double as 15 significant decimal digits (correctly rounded) and the
// power of ten of the first one: value = D0.D1D2...D14 x 10^Exponent.
struct TsxDecimalDigits
{
  char Digits[cSignificantDigits];
  int Exponent = 0;
};

// Example: 10.005 is stored as a binary value slightly below it, and 15 correctly rounded digits
// turn it into "100050000000000" with exponent 1.
TsxDecimalDigits decimalDigits(double AMagnitude)
{
  char buf[48];
  const auto res =
    std::to_chars(buf, buf + sizeof buf, AMagnitude, std::chars_format::scientific, cSignificantDigits - 1);
  // "d.dddddddddddddde+XX"
  TsxDecimalDigits d;
  // The to_chars output has the first digit at index 0, a point at index 1, 14 digits up to index
  // 15, "e" at index 16 and the exponent's sign from index 17.
  d.Digits[0] = buf[0];
  std::copy(buf + 2, buf + 1 + cSignificantDigits, d.Digits + 1);
  const char* exp = buf + 1 + cSignificantDigits + 1; // past the 'e'
  if (*exp == '+')
    ++exp;
  // from_chars does not accept a leading "+", hence the skip above; a "-" it reads itself.
  std::from_chars(exp, res.ptr, d.Exponent);
  return d;
}

QString nonFinite(double AValue)
{
  if (std::isnan(AValue))
    return QStringLiteral("NAN");
  return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The shortest general form with up to 15 significant digits: fixed notation from 1E-5 up to
// 15 integer digits, else "d.dddE<exponent>" (no "+", no leading zeros in the exponent).
QString generalForm(double AValue, QChar ADecimal)
{
  if (AValue == 0)
    return QStringLiteral("0");
  if (!std::isfinite(AValue))
    return nonFinite(AValue);
  const TsxDecimalDigits d = decimalDigits(std::fabs(AValue));
  int count = cSignificantDigits;
  // Trailing zeros are dropped so that only significant digits are printed; at least one digit
  // always stays.
  while (count > 1 && d.Digits[count - 1] == '0')
    --count;

  QString text;
  text.reserve(24);
  if (AValue < 0)
    text += QLatin1Char('-');
  const int e = d.Exponent;
  // Examples: 123.45 (digits "12345", exponent 2) gives "123.45". 0.00012 (exponent -4) gives "0."
  // followed by three zeros and "12". 1.5E-6 and 1E15 fall outside the fixed range and take the
  // exponent form.
  if (e >= -5 && e < cSignificantDigits) {
    if (e < 0) {
      text += QLatin1Char('0');
      text += ADecimal;
      text += QString(-e - 1, QLatin1Char('0'));
      text += QLatin1String(d.Digits, count);
    } else {
      const int intDigits = e + 1;
      text += QLatin1String(d.Digits, std::min(count, intDigits));
      // Integers with fewer significant digits than integer places are padded: 1200 has digits
      // "12" and four integer places, giving "1200".
      if (count < intDigits)
        text += QString(intDigits - count, QLatin1Char('0'));
      if (count > intDigits) {
        text += ADecimal;
        text += QLatin1String(d.Digits + intDigits, count - intDigits);
      }
    }
  } else {
    text += QLatin1Char(d.Digits[0]);
    if (count > 1) {
      text += ADecimal;
      text += QLatin1String(d.Digits + 1, count - 1);
    }
    text += QLatin1Char('E');
    text += QString::number(e);
  }
  return text;
}

// Parses [blanks][sign]digits[decimal digits][E[sign]digits][blanks] with one decimal
// separator and no grouping. Out-of-range values fail.
bool parseNumber(QStringView AText, QChar ADecimal, double& AValue)
{
  AValue = 0;
  qsizetype first = 0;
  qsizetype last = AText.size();
  // Every character at or below a space counts as a blank, so tabs and line breaks are trimmed as
  // well.
  while (first < last && AText[first].unicode() <= u' ')
    ++first;
  while (last > first && AText[last - 1].unicode() <= u' ')
    --last;
  if (first == last)
    return false;

  std::string ascii;
  ascii.reserve(static_cast<size_t>(last - first));
  // A sign is accepted only at the very start or right after E. The decimal character is accepted
  // only before any fraction or exponent, and E only after at least one mantissa digit. This lets
  // "-.5" and "5." through but rejects "1.2.3", "1e", "1e+" and a lone "-".
  enum
  {
    stSign,
    stInt,
    stFrac,
    stExpSign,
    stExp
  } state = stSign;
  bool mantissaDigits = false;
  bool exponentDigits = false;
  for (qsizetype i = first; i < last; ++i) {
    const QChar c = AText[i];
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      ascii += static_cast<char>(u);
      if (state == stSign)
        state = stInt;
      else if (state == stExpSign)
        state = stExp;
      if (state == stExp)
        exponentDigits = true;
      else
        mantissaDigits = true;
    } else if ((u == u'+' || u == u'-') && (state == stSign || state == stExpSign)) {
      // A leading "+" is dropped, because from_chars does not accept it.
      if (u == u'-')
        ascii += '-';
      state = state == stSign ? stInt : stExp;
    } else if (c == ADecimal && (state == stSign || state == stInt)) {
      ascii += '.';
      state = stFrac;
    } else if ((u == u'e' || u == u'E') && (state == stInt || state == stFrac) && mantissaDigits) {
      ascii += 'e';
      state = stExpSign;
    } else {
      return false;
    }
  }
  if (!mantissaDigits || state == stExpSign || (state == stExp && !exponentDigits))
    return false;

  double value = 0;
  const char* begin = ascii.data();
  const char* end = begin + ascii.size();
  const auto res = std::from_chars(begin, end, value, std::chars_format::general);
  // Out-of-range input such as "1e400" makes from_chars report an error, so the whole parse fails
  // and AValue stays 0.
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value))
    return false;
  AValue = value;
  return true;
}

// One money formatter: the magnitude rounded half away from zero at ADecimals decimals,
// taken from its 15 significant digits so that 10.005 shows as 10.01 and not as the
// binary neighbour below it; the integer part grouped by thousands.
QString fixedForm(double AValue, int ADecimals, QChar ADecimal, QChar AThousand)
{
  if (!std::isfinite(AValue))
    return nonFinite(AValue);
  // More than 18 decimals is clamped down to 18, and a negative count is clamped up to 0.
  ADecimals = std::clamp(ADecimals, 0, 18);

  // The scaled integer round(|value| x 10^ADecimals) as decimal digits.
  std::string scaled;
  if (AValue != 0) {
    const TsxDecimalDigits d = decimalDigits(std::fabs(AValue));
    // keep is the number of significant digits at or above the last shown decimal. Example: 10.005
    // with 2 decimals has exponent 1, so keep is 4 and the scaled text starts as "1000".
    const int keep = d.Exponent + 1 + ADecimals; // digits at or above 10^-ADecimals
    // When all 15 digits lie above the last decimal, nothing is rounded and zeros fill the rest.
    // Example: 1E20 with 2 decimals has keep 23, giving 15 digits plus 8 zeros.
    if (keep >= cSignificantDigits) {
      scaled.assign(d.Digits, cSignificantDigits);
      scaled.append(static_cast<size_t>(keep - cSignificantDigits), '0');
    } else if (keep >= 0) {
      scaled.assign(d.Digits, static_cast<size_t>(keep));
      // The first dropped digit decides rounding, half away from zero. For 10.005 it is "5", so
      // "1000" becomes "1001" and the result is "10" plus "01". A carry through nines may add a
      // digit: 9.995 gives "999", then "1000", which prints as 10.00.
      if (d.Digits[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && scaled[static_cast<size_t>(i)] == '9')
          scaled[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
          ++scaled[static_cast<size_t>(i)];
        else
          scaled.insert(scaled.begin(), '1');
      }
    }
  }
  const size_t nonZero = scaled.find_first_not_of('0');
  const bool negative = AValue < 0 && nonZero != std::string::npos; // no "-0,00"
  scaled.erase(0, nonZero == std::string::npos ? scaled.size() : nonZero);
  // Leading zeros are removed, then zeros are put back so that at least one integer digit stands
  // before the decimals.
  if (scaled.size() < static_cast<size_t>(ADecimals) + 1)
    scaled.insert(0, static_cast<size_t>(ADecimals) + 1 - scaled.size(), '0');

  const size_t intDigits = scaled.size() - static_cast<size_t>(ADecimals);
  QString text;
  text.reserve(static_cast<qsizetype>(scaled.size() + intDigits / 3 + 3));
  if (negative)
    text += QLatin1Char('-');
  for (size_t i = 0; i < intDigits; ++i) {
    // A separator goes before each digit whose distance from the end of the integer part is a
    // multiple of three. Example: "1234567" gets one before "2" and one before "5".
    if (i > 0 && (intDigits - i) % 3 == 0 && !AThousand.isNull())
      text += AThousand;
    text += QLatin1Char(scaled[i]);
  }
  if (ADecimals > 0) {
    text += ADecimal;
    text += QLatin1String(scaled.data() + intDigits, ADecimals);
  }
  return text;
}

double powerOfTen(int AExponent)
{
  // Exact for the exponents money and quotes use; std::pow is exact there too on glibc,
  // but a table keeps it cheap.
  static constexpr double cPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Every power of ten up to 1e22 is exactly representable as a double, so the table is exact for
  // that range; other exponents go through std::pow.
  if (AExponent >= 0 && AExponent <= 22)
    return cPowers[AExponent];
  return std::pow(10.0, AExponent);
}

} // namespace

void sxFloatRoutines::InitialiseFormatSettings()
{
  // The static is overwritten by a fresh read of the default QLocale.
  localeFormat() = readLocaleFormat();
}

bool sxFloatRoutines::SameFloat(double A, double B)
{
  // The tolerance is relative to the smaller magnitude, with 1E-12 as its floor. Example: 1E6 and
  // 1E6 + 5E-7 give an epsilon of 1E-6 and count as the same. Near zero, any two values within
  // 1E-12 match.
  const double epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * cDoubleResolution, cDoubleResolution);
  return A > B ? (A - B) <= epsilon : (B - A) <= epsilon;
}

bool sxFloatRoutines::IsZeroFloat(double A)
{
  return std::fabs(A) <= cDoubleResolution;
}

QChar sxFloatRoutines::DecimalSeparator()
{
  return localeFormat().Decimal;
}

QChar sxFloatRoutines::ThousandSeparator()
{
  return localeFormat().Thousand;
}

QString sxFloatRoutines::FloatToTextLocale(double AValue)
{
  return generalForm(AValue, localeFormat().Decimal);
}

QString sxFloatRoutines::FloatToTextDot(double AValue)
{
  return generalForm(AValue, QLatin1Char('.'));
}

double sxFloatRoutines::TextToFloatDot(const QString& AText)
{
  // This path throws for bad text, while TextToFloat returns 0 for it.
  if (AText.isEmpty() || AText == QLatin1String("0"))
    return 0;
  double value = 0;
  if (!TryTextToFloatDot(AText, value))
    // The conversion error of the platform: the caller decides whether it is reported.
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
  return value;
}

double sxFloatRoutines::TextToFloat(const QString& AText)
{
  if (AText == QLatin1String("0"))
    return 0;
  double value = 0;
  return TryTextToFloatAny(AText, value) ? value : 0;
}

bool sxFloatRoutines::TryTextToFloatAny(const QString& AText, double& AValue)
{
  AValue = 0;
  if (AText.isEmpty())
    return false;
  // The order decides ambiguous text. "1.234" reads as 1.234 through the dot form, even where "."
  // groups thousands. "1,5" fails the dot form and reads as 1.5 through the comma form.
  return TryTextToFloatDot(AText, AValue) || TryTextToFloatComma(AText, AValue) ||
         TryTextToFloatLocale(AText, AValue) || TryTextToFloatLocaleLoose(AText, AValue);
}

bool sxFloatRoutines::TryTextToFloatDot(const QString& AText, double& AValue)
{
  return parseNumber(AText, QLatin1Char('.'), AValue);
}

bool sxFloatRoutines::TryTextToFloatComma(const QString& AText, double& AValue)
{
  return parseNumber(AText, QLatin1Char(','), AValue);
}

bool sxFloatRoutines::TryTextToFloatLocale(const QString& AText, double& AValue)
{
  return parseNumber(AText, localeFormat().Decimal, AValue);
}

bool sxFloatRoutines::TryTextToFloatLocaleLoose(const QString& AText, double& AValue)
{
  const TsxNumberFormat& format = localeFormat();
  QString loose = AText;
  // The blanks removed are plain spaces only; a no-break space goes only when it is the locale's
  // group separator.
  if (!format.Thousand.isNull())
    loose.remove(format.Thousand);
  loose.remove(QLatin1Char(' '));
  return parseNumber(loose, format.Decimal, AValue);
}

QString sxFloatRoutines::FormatNumber(double AValue, int ADecimals)
{
  const TsxNumberFormat& format = localeFormat();
  return fixedForm(AValue, ADecimals, format.Decimal, format.Thousand);
}

QString sxFloatRoutines::FormatMoney(double AValue, TsxCurrencyDisplayMode AMode)
{
  switch (AMode) {
  case TsxCurrencyDisplayMode::cudmNoChange: return FormatNumber(AValue, 0);
  case TsxCurrencyDisplayMode::cudmFull: return FormatNumber(AValue, 2);
  case TsxCurrencyDisplayMode::cudmWhenNeeded: break;
  }
  return FormatMoneyAuto(AValue);
}

QString sxFloatRoutines::FormatMoneySigned(double AValue, TsxCurrencyDisplayMode AMode, bool AShowPlus)
{
  QString text = FormatMoney(AValue, AMode);
  if (AShowPlus && AValue > 0)
    text.prepend(QLatin1Char('+'));
  return text;
}

QString sxFloatRoutines::FormatMoneyAuto(double AValue)
{
  // No decimals are shown when rounding to cents gives the integer part. Example: 12.004 rounds to
  // 12 and prints "12", while 12.3 prints with two decimals.
  return FormatNumber(AValue, RoundToDigit(AValue, -2) == std::trunc(AValue) ? 0 : 2);
}

QString sxFloatRoutines::FormatQuote(double AValue)
{
  // Four decimals are used only when rounding to four places keeps more than rounding to two.
  // Example: 1.2345 gives 1.23 against 1.2345 and shows four decimals, while 1.50001 gives 1.5
  // both times and takes the automatic form.
  if (RoundToDigit(AValue, -2) == RoundToDigit(AValue, -4))
    return FormatMoneyAuto(AValue);
  return FormatNumber(AValue, 4);
}

double sxFloatRoutines::RoundToDigit(double AValue, int ADigit)
{
  if (!std::isfinite(AValue))
    return AValue;
  if (ADigit == 0)
    return std::nearbyint(AValue);
  // Dividing by an exact power of ten gives the double nearest to the rounded decimal.
  const double factor = powerOfTen(std::abs(ADigit));
  // Negative digits scale up, round and scale back, since dividing by an exact power of ten gives
  // the double nearest to the decimal result. Example: 0.125 at -2 becomes 12.5, which rounds to
  // 12 under round-to-nearest, so the result is 0.12.
  if (ADigit < 0) {
    const double scaled = AValue * factor;
    // When scaling overflows, the value is returned unchanged; it is then too large to have any
    // digits at that position.
    return std::isfinite(scaled) ? std::nearbyint(scaled) / factor : AValue;
  }
  // Example: 1234.5 at digit 1 becomes 123.45, which rounds to 123 and gives 1230.
  return std::nearbyint(AValue / factor) * factor;
}

double sxFloatRoutines::RoundTo(double AValue, int ADecimals)
{
  return RoundToDigit(AValue, -ADecimals);
}

int sxFloatRoutines::RoundToInteger(double AValue)
{
  // The rounding mode is forced to round-to-nearest, so nearbyint rounds halves to the even
  // neighbour. The mode stays set for the rest of the thread.
  std::fesetround(FE_TONEAREST);
  if (std::isnan(AValue))
    return 0;
  const double rounded = std::nearbyint(AValue);
  // INT_MAX and INT_MIN are exact as doubles, so the comparisons clamp exactly at the ends of the
  // int range, and infinities clamp too.
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

std::int64_t sxFloatRoutines::TruncToInt64(double AValue)
{
  if (std::isnan(AValue))
    return 0;
  const double t = std::trunc(AValue);
  // 2^63 is exact as a double; anything at or beyond it clamps.
  if (t >= 9223372036854775808.0)
    return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself is representable and converts directly, so only values below it clamp.
  if (t < -9223372036854775808.0)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}
