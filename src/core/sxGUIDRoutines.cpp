/*
 * Converts QUuid values to and from upper-case hexadecimal text. The 38-character braced form and
 * the 32-digit compact form both come from one formatter. Every parsing entry point goes through
 * one strict reader of the braced form. That reader resets its output to the zero GUID before
 * checking anything, so a rejected text always gives false together with the zero GUID. Comparison
 * and the empty-text test are built on the same formatter and parser, so they agree with the text
 * forms.
 */
#include "core/sxGUIDRoutines.h"

#include <array>
#include <type_traits>

namespace {

constexpr int cGUIDTextLength = 38;
constexpr char cHexDigits[] = "0123456789ABCDEF";

// The 38 characters of the braced form (or the 32 of the compact form) in upper case.
template <bool Braced>
std::array<char, Braced ? 38 : 32> formatGUID(const QUuid& AGUID)
{
  // Braced size is 1 + 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 + 1 = 38 characters; the compact form
  // drops the braces and dashes, leaving 32 digits.
  std::array<char, Braced ? 38 : 32> out{};
  size_t pos = 0;
  // Writes ADigits hex digits of AValue, most significant nibble first: put(0x2A, 2) takes shift 4
  // giving '2', then shift 0 giving 'A'.
  auto put = [&](unsigned AValue, int ADigits) {
    for (int shift = (ADigits - 1) * 4; shift >= 0; shift -= 4)
      out[pos++] = cHexDigits[(AValue >> shift) & 0xF];
  };
  auto dash = [&] {
    if constexpr (Braced)
      out[pos++] = '-';
  };
  if constexpr (Braced)
    out[pos++] = '{';
  put(AGUID.data1, 8);
  dash();
  put(AGUID.data2, 4);
  dash();
  put(AGUID.data3, 4);
  dash();
  put(AGUID.data4[0], 2);
  put(AGUID.data4[1], 2);
  dash();
  for (int i = 2; i < 8; ++i)
    put(AGUID.data4[i], 2);
  if constexpr (Braced)
    out[pos++] = '}';
  return out;
}

template <typename Char>
int hexValue(Char AChar)
{
  // Compared as unsigned so a char above 0x7F cannot turn negative; any code unit outside the
  // three digit ranges gives -1.
  const auto c = static_cast<std::make_unsigned_t<Char>>(AChar);
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The fixed form only: exactly 38 characters, braces, 8-4-4-4-12 hexadecimal digits.
template <typename Char>
bool parseGUID(const Char* AText, qsizetype ALength, QUuid& AGUID)
{
  AGUID = QUuid();
  // The length check runs first, so AText[37] is only read when 38 units exist.
  if (ALength != cGUIDTextLength || AText[0] != '{' || AText[37] != '}')
    return false;
  std::array<unsigned char, 16> bytes{};
  int byte = 0;
  for (int i = 1; i < 37;) {
    // Positions 9, 14, 19 and 24 must hold dashes; every other position from 1 to 36 starts a
    // two-digit pair, which yields exactly 16 bytes by the time i reaches 37.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (AText[i] != '-')
        return false;
      ++i;
      continue;
    }
    const int hi = hexValue(AText[i]);
    const int lo = hexValue(AText[i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    bytes[static_cast<size_t>(byte++)] = static_cast<unsigned char>(hi * 16 + lo);
    i += 2;
  }
  // The bytes are in text order, which is the big-endian order fromRfc4122 reads.
  AGUID = QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
  return true;
}

} // namespace

const QString& sxGUIDRoutines::EmptyGUIDText()
{
  static const QString text = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
  return text;
}

bool sxGUIDRoutines::IsEmptyGUIDText(const QString& AText)
{
  if (AText.isEmpty() || AText.compare(EmptyGUIDText(), Qt::CaseInsensitive) == 0)
    return true;
  // Any text the strict parser rejects parses to the zero GUID, so it also counts as empty here.
  return TextToGUID(AText).isNull();
}

int sxGUIDRoutines::CompareGUIDs(const QUuid& A, const QUuid& B)
{
  const auto a = formatGUID<true>(A);
  const auto b = formatGUID<true>(B);
  // Upper-case hex sorts digits before letters, so this order matches comparing data1, data2,
  // data3 and then the data4 bytes numerically, in turn.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return 0;
}

QString sxGUIDRoutines::GUIDToText(const QUuid& AGUID)
{
  const auto text = formatGUID<true>(AGUID);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray sxGUIDRoutines::GUIDToAnsiString(const QUuid& AGUID)
{
  const auto text = formatGUID<true>(AGUID);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray sxGUIDRoutines::GUIDToRawString(const QUuid& AGUID)
{
  return GUIDToAnsiString(AGUID);
}

QByteArray sxGUIDRoutines::GUIDToCompactAnsiString(const QUuid& AGUID)
{
  const auto text = formatGUID<false>(AGUID);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray sxGUIDRoutines::GUIDToCompactRawString(const QUuid& AGUID)
{
  return GUIDToCompactAnsiString(AGUID);
}

int sxGUIDRoutines::NewGUID(QUuid& AGUID)
{
  AGUID = QUuid::createUuid();
  // Always 0, since QUuid::createUuid gives no result code.
  return 0;
}

QByteArray sxGUIDRoutines::NewGUIDText()
{
  return GUIDToAnsiString(QUuid::createUuid());
}

QString sxGUIDRoutines::NewGUIDHex()
{
  return QString::fromLatin1(NewGUIDCompact());
}

QByteArray sxGUIDRoutines::NewGUIDCompact()
{
  return GUIDToCompactAnsiString(QUuid::createUuid());
}

QUuid sxGUIDRoutines::TextToGUID(const QString& AText)
{
  QUuid guid;
  // The parser's result is ignored because it leaves guid as the zero GUID on rejection.
  parseGUID(AText.utf16(), AText.size(), guid);
  return guid;
}

QUuid sxGUIDRoutines::TextToGUID(const QByteArray& AText)
{
  QUuid guid;
  parseGUID(AText.constData(), AText.size(), guid);
  return guid;
}

bool sxGUIDRoutines::TryTextToGUID(const QString& AText, QUuid& AGUID)
{
  return parseGUID(AText.utf16(), AText.size(), AGUID);
}

bool sxGUIDRoutines::TryAnsiTextToGUID(const QByteArray& AText, QUuid& AGUID)
{
  return parseGUID(AText.constData(), AText.size(), AGUID);
}

bool sxGUIDRoutines::TryStringToGUID(const QString& AText, QUuid& AGUID)
{
  return parseGUID(AText.utf16(), AText.size(), AGUID);
}
