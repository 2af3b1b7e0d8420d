#include "persistence/sxXMLValues.h"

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

// The value of every hex digit, -1 for any other character: a data file holds a few GUIDs
// per operation, 150,000 operations deep.
struct TsxHexTable
{
  signed char Value[256];
  constexpr TsxHexTable() : Value()
  {
    for (int c = 0; c < 256; ++c)
      Value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                 : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                 : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                        : static_cast<signed char>(-1);
  }
};
constexpr TsxHexTable HexTable;

int HexDigit(char C)
{
  return HexTable.Value[static_cast<unsigned char>(C)];
}

} // namespace

namespace sxXMLValues {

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
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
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
  AValue = QUuid();
  if (!AText || std::strlen(AText) != 38 || AText[0] != '{' || AText[37] != '}')
    return false;
  // Dashes at 9, 14, 19 and 24; hex digits everywhere else between the braces.
  std::uint8_t bytes[16];
  int byte = 0;
  for (int i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (AText[i] != '-')
        return false;
      ++i;
      continue;
    }
    const int high = HexDigit(AText[i]);
    const int low = HexDigit(AText[i + 1]);
    if (high < 0 || low < 0)
      return false;
    bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  AValue = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
  return true;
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
