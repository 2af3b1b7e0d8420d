#include "persistence/sxXMLValues.h"

#include "core/sxGUIDRoutines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include <QByteArrayView>

namespace {

const char* SkipBlanks(const char* AText)
{
  while (*AText == ' ' || *AText == '\t' || *AText == '\r' || *AText == '\n')
    ++AText;
  return AText;
}

// The end of the text without its trailing blanks.
const char* TrimmedEnd(const char* ABegin)
{
  const char* end = ABegin + std::strlen(ABegin);
  while (end > ABegin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
    --end;
  return end;
}

// The number of a plain or exponent text (already read as a number), times 100 and rounded
// half away from zero, as its decimal digits without leading zeros ("" for 0); ANegative its
// sign.
std::string Hundredths(const char* ABegin, const char* AEnd, bool& ANegative)
{
  ANegative = false;
  const char* at = ABegin;
  if (at < AEnd && (*at == '-' || *at == '+'))
    ANegative = *at++ == '-';
  std::string mantissa;
  long long point = -1; // digits of the mantissa before its point
  for (; at < AEnd && (std::isdigit(static_cast<unsigned char>(*at)) || *at == '.'); ++at)
    if (*at == '.')
      point = static_cast<long long>(mantissa.size());
    else
      mantissa += *at;
  if (point < 0)
    point = static_cast<long long>(mantissa.size());
  if (at < AEnd && (*at == 'e' || *at == 'E')) {
    long long exponent = 0;
    const char* from = at + 1;
    if (from < AEnd && *from == '+')
      ++from;
    std::from_chars(from, AEnd, exponent);
    point += exponent;
  }
  point += 2; // hundredths
  // A leading zero takes the carry of the rounding.
  std::string digits = "0";
  if (point > 0)
    digits.append(mantissa, 0, static_cast<std::size_t>(std::min<long long>(point, mantissa.size())));
  if (point > static_cast<long long>(mantissa.size()))
    digits.append(static_cast<std::size_t>(point - static_cast<long long>(mantissa.size())), '0');
  if (point >= 0 && point < static_cast<long long>(mantissa.size()) &&
      mantissa[static_cast<std::size_t>(point)] >= '5') {
    std::size_t i = digits.size();
    while (digits[i - 1] == '9')
      digits[--i] = '0';
    ++digits[i - 1];
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty())
    ANegative = false;
  return digits;
}

// Whether the text [ABegin, AEnd) that reads as AValue means the same hundredths as the text
// a save writes for AValue.
bool KeepsHundredths(const char* ABegin, const char* AEnd, double AValue)
{
  if (std::fabs(AValue) < sxXMLValues::KopeckExactMagnitude)
    return true;
  char buffer[sxXMLValues::TextBufferSize];
  const char* written = sxXMLValues::FloatToText(AValue, buffer);
  bool negativeText = false, negativeWritten = false;
  return Hundredths(ABegin, AEnd, negativeText) ==
           Hundredths(written, written + std::strlen(written), negativeWritten) &&
         negativeText == negativeWritten;
}

bool TryTextToNumber(const char* AText, double AMagnitude, double& AValue)
{
  AValue = 0;
  const char* begin = SkipBlanks(AText ? AText : "");
  const char* end = TrimmedEnd(begin);
  if (begin == end)
    return true;
  if (*begin == '+' && end - begin > 1 && begin[1] != '-')
    ++begin;
  double value = 0;
  const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || std::fabs(value) >= AMagnitude ||
      !KeepsHundredths(begin, end, value))
    return false;
  AValue = value;
  return true;
}

} // namespace

namespace sxXMLValues {

bool IsStorableNumber(double AValue)
{
  return std::isfinite(AValue) && std::fabs(AValue) < MaxStoredMagnitude;
}

bool IsStorableTotal(double AValue)
{
  return std::isfinite(AValue) && std::fabs(AValue) < MaxTotalMagnitude;
}

const char* FloatToText(double AValue, char (&ABuffer)[TextBufferSize])
{
  if (AValue == 0) { // -0 too
    ABuffer[0] = '0';
    ABuffer[1] = 0;
    return ABuffer;
  }
  // Plain decimals for every amount a person keeps; the exponent form only for magnitudes
  // no amount has, where plain digits would run long.
  const double magnitude = std::fabs(AValue);
  const std::chars_format format =
    magnitude >= 1e-5 && magnitude < 1e15 ? std::chars_format::fixed : std::chars_format::general;
  const std::to_chars_result result = std::to_chars(ABuffer, ABuffer + TextBufferSize - 1, AValue, format);
  *result.ptr = 0;
  return ABuffer;
}

QByteArray FloatToText(double AValue)
{
  char buffer[TextBufferSize];
  return QByteArray(FloatToText(AValue, buffer));
}

bool TryTextToFloat(const char* AText, double& AValue)
{
  return TryTextToNumber(AText, MaxStoredMagnitude, AValue);
}

bool TryTextToTotal(const char* AText, double& AValue)
{
  return TryTextToNumber(AText, MaxTotalMagnitude, AValue);
}

const char* IntToText(std::int64_t AValue, char (&ABuffer)[TextBufferSize])
{
  const std::to_chars_result result = std::to_chars(ABuffer, ABuffer + TextBufferSize - 1, AValue);
  *result.ptr = 0;
  return ABuffer;
}

bool TryTextToInt(const char* AText, std::int64_t& AValue)
{
  AValue = 0;
  const char* begin = SkipBlanks(AText ? AText : "");
  const char* end = TrimmedEnd(begin);
  if (begin == end)
    return false;
  if (*begin == '+' && end - begin > 1 && begin[1] != '-')
    ++begin;
  std::int64_t value = 0;
  const std::from_chars_result result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end)
    return false;
  AValue = value;
  return true;
}

const char* GUIDToText(const QUuid& AValue, char (&ABuffer)[TextBufferSize])
{
  static const char digits[] = "0123456789ABCDEF";
  char* p = ABuffer;
  auto hex = [&p](std::uint64_t AValue, int ADigits) {
    for (int i = ADigits - 1; i >= 0; --i)
      *p++ = digits[(AValue >> (4 * i)) & 0xF];
  };
  *p++ = '{';
  hex(AValue.data1, 8);
  *p++ = '-';
  hex(AValue.data2, 4);
  *p++ = '-';
  hex(AValue.data3, 4);
  *p++ = '-';
  hex(AValue.data4[0], 2);
  hex(AValue.data4[1], 2);
  *p++ = '-';
  for (int i = 2; i < 8; ++i)
    hex(AValue.data4[i], 2);
  *p++ = '}';
  *p = 0;
  return ABuffer;
}

bool TryTextToGUID(const char* AText, QUuid& AValue)
{
  if (!AText) {
    AValue = QUuid();
    return false;
  }
  // A view of the attribute's own bytes: the one GUID parser of the system, without a copy.
  return sxGUIDRoutines::TryAnsiTextToGUID(QByteArray::fromRawData(AText, static_cast<qsizetype>(std::strlen(AText))),
                                           AValue);
}

QUuid TextToGUID(const char* AText)
{
  QUuid result;
  TryTextToGUID(AText, result);
  return result;
}

bool TextToBool(const char* AText)
{
  return AText && qstricmp(AText, "true") == 0;
}

} // namespace sxXMLValues
