#pragma once
// Numbers as text: the fixed storage form in files ("." decimal, no grouping), the lenient
// reading of user and file text, and the money display forms of the user's locale.

#include "core/sxCommonTypes.h"

#include <QChar>
#include <QString>
#include <cstdint>

class sxFloatRoutines
{
public:
  // Reads the user's decimal and thousands separators once at start-up (module
  // initialisation); they stay fixed for the rest of the run.
  static void InitialiseFormatSettings();

  // Equality within the tolerance for doubles: 1E-12, scaled by the smaller magnitude.
  static bool SameFloat(double A, double B);
  static bool IsZeroFloat(double A);

  // The user's separators; ThousandSeparator is a null QChar for a locale without grouping.
  static QChar DecimalSeparator();
  static QChar ThousandSeparator();

  // "0" for zero, else the shortest general form with up to 15 significant digits.
  static QString FloatToTextLocale(double AValue);
  // The same with "." and no grouping: the storage form of numbers in files.
  static QString FloatToTextDot(double AValue);

  // Empty text and "0" give 0; otherwise the storage form, raising EConvertError on bad text.
  static double TextToFloatDot(const QString& AText);
  // Lenient reading (TryTextToFloatAny); text that nothing reads, and empty text, give 0.
  static double TextToFloat(const QString& AText);

  // Reads a number written with "." or "," or the user's locale, with or without grouping.
  // The first form that reads wins; false (and 0) for empty text or text none of them reads.
  static bool TryTextToFloatAny(const QString& AText, double& AValue);
  static bool TryTextToFloatDot(const QString& AText, double& AValue);
  static bool TryTextToFloatComma(const QString& AText, double& AValue);
  static bool TryTextToFloatLocale(const QString& AText, double& AValue);
  // The locale form after dropping every thousands separator and every blank.
  static bool TryTextToFloatLocaleLoose(const QString& AText, double& AValue);

  // Money as the user sees it, by display mode: the automatic form, whole, or two decimals.
  static QString FormatMoney(double AValue, TsxCurrencyDisplayMode AMode);
  // FormatMoney with "+" in front of values above 0 when AShowPlus.
  static QString FormatMoneySigned(double AValue, TsxCurrencyDisplayMode AMode, bool AShowPlus);
  // Whole when the value has no cents, else two decimals.
  static QString FormatMoneyAuto(double AValue);
  // The automatic form when the value has no more than two decimals, else four.
  static QString FormatQuote(double AValue);
  // The value grouped by thousands with ADecimals decimals, halves rounded away from zero.
  static QString FormatNumber(double AValue, int ADecimals);

  // Rounds to the decimal position 10^ADigit (-2: hundredths, 1: tens); halves go to the
  // even neighbour.
  static double RoundToDigit(double AValue, int ADigit);
  // Rounds to ADecimals decimals (RoundToDigit at -ADecimals).
  static double RoundTo(double AValue, int ADecimals);
  // The nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4); out-of-range
  // values clamp to the int range.
  static int RoundToInteger(double AValue);
  // The integer part; out-of-range values clamp to the 64-bit range, NaN gives 0.
  static std::int64_t TruncToInt64(double AValue);
};
