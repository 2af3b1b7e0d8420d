#include "persistence/sxXMLValues.h"

#include "core/sxGUIDRoutines.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

} // namespace

namespace sxXMLValues {

bool IsStorableNumber(double AValue)
{
  return std::isfinite(AValue) && std::fabs(AValue) < MaxStoredMagnitude;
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
  AValue = 0;
  const char* begin = SkipBlanks(AText ? AText : "");
  const char* end = TrimmedEnd(begin);
  if (begin == end)
    return true;
  if (*begin == '+' && end - begin > 1 && begin[1] != '-')
    ++begin;
  double value = 0;
  const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !IsStorableNumber(value))
    return false;
  AValue = value;
  return true;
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
