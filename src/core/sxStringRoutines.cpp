/*
 * Implements the text routines for QString and for UTF-8 QByteArray text. Locale-ordered
 * comparisons go through a per-thread pair of collators and are reduced to -1, 0 or 1; TStringList
 * sorts and searches with them. Trimming and token cutting are templates shared by both text
 * kinds. Most other 8-bit routines decode to QString, work there and encode back, but
 * CompareAnsiText and IsSameAnsiText stay on bytes and fold only ASCII case. Soundex codes come
 * from a letter-group table, with H and W skipped.
 */
#include "core/sxStringRoutines.h"

#include "core/sxStringBuilder.h"
#include "core/sxStringList.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

// Collators are costly to make and not shareable across threads: one pair per thread,
// in the locale the thread first compared in.
const QCollator& collator(bool ACaseSensitive)
{
  // Each static is built once per thread by its immediately invoked lambda, so the collator setup
  // runs only on first use.
  thread_local const QCollator sensitive = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  thread_local const QCollator insensitive = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return ACaseSensitive ? sensitive : insensitive;
}

int sign(int AValue)
{
  // QCollator::compare may answer any magnitude; this maps it to -1, 0 or 1. For example, 7 gives
  // 1 - 0 = 1.
  return (AValue > 0) - (AValue < 0);
}

char asciiLower(char c)
{
  // Only A to Z shift. Bytes of UTF-8 multi-byte characters are left alone, so Cyrillic case is
  // not folded on bytes.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool isTrimmed(QChar c, QChar AChar)
{
  // A space is code 32, so it is kept unless AChar is a space. Tab and the other control
  // characters are always trimmed.
  return c == AChar || c.unicode() < 32;
}

bool isTrimmedAnsi(char c, char AChar)
{
  return c == AChar || static_cast<unsigned char>(c) < 32;
}

template <typename Text, typename Pred>
Text trimRight(const Text& AText, Pred APred)
{
  qsizetype last = AText.size();
  // Example: "ab\t " with AChar ' ' drops the space, then the tab, and gives "ab".
  while (last > 0 && APred(AText.at(last - 1)))
    --last;
  return AText.left(last);
}

template <typename Text, typename Pred>
Text trimLeft(const Text& AText, Pred APred)
{
  qsizetype first = 0;
  while (first < AText.size() && APred(AText.at(first)))
    ++first;
  return AText.mid(first);
}

template <typename Text>
Text fetchToken(const Text& ADelimiter, Text& AText)
{
  // An empty delimiter is treated as absent, so the whole text becomes the token.
  const qsizetype pos = ADelimiter.isEmpty() ? -1 : AText.indexOf(ADelimiter);
  if (pos < 0) {
    Text head = AText;
    AText.clear();
    return head;
  }
  Text head = AText.left(pos);
  // Example: "a;b;c" with ";" answers "a" and leaves "b;c". ";a" answers an empty head and leaves
  // "a".
  AText.remove(0, pos + ADelimiter.size());
  return head;
}

bool isDummy(const QString& AText)
{
  // The whole text must be Dummy, so "Dummy1" does not count.
  return AText.compare(QLatin1String("Dummy"), Qt::CaseInsensitive) == 0;
}

// The standard Soundex letter groups; 0 for vowels, Y, H, W and anything not a Latin letter.
int soundexCode(QChar AChar)
{
  // Case is folded first. Cyrillic and other non-Latin letters fall to the default 0, like vowels.
  switch (AChar.toUpper().unicode()) {
  case u'B':
  case u'F':
  case u'P':
  case u'V': return 1;
  case u'C':
  case u'G':
  case u'J':
  case u'K':
  case u'Q':
  case u'S':
  case u'X':
  case u'Z': return 2;
  case u'D':
  case u'T': return 3;
  case u'L': return 4;
  case u'M':
  case u'N': return 5;
  case u'R': return 6;
  default: return 0;
  }
}

bool isSoundexTransparent(QChar AChar)
{
  // H and W do not separate two letters of the same group.
  const char16_t u = AChar.toUpper().unicode();
  return u == u'H' || u == u'W';
}

} // namespace

QString sxStringRoutines::UpperCaseText(const QString& AText)
{
  return AText.toUpper();
}

QByteArray sxStringRoutines::UpperCaseAnsiText(const QByteArray& AText)
{
  // Goes through 16-bit text so that multi-byte letters such as Cyrillic change case.
  return QString::fromUtf8(AText).toUpper().toUtf8();
}

QString sxStringRoutines::LowerCaseText(const QString& AText)
{
  return AText.toLower();
}

int sxStringRoutines::CompareTextIgnoreCase(const QString& A, const QString& B)
{
  return sign(collator(false).compare(A, B));
}

int sxStringRoutines::CompareTextCaseSensitive(const QString& A, const QString& B)
{
  return sign(collator(true).compare(A, B));
}

int sxStringRoutines::CompareAnsiText(const QByteArray& A, const QByteArray& B)
{
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    // Bytes compare as unsigned, so bytes from 0x80 up sort after ASCII.
    const auto a = static_cast<unsigned char>(asciiLower(A.at(i)));
    const auto b = static_cast<unsigned char>(asciiLower(B.at(i)));
    if (a != b)
      return a < b ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter comes first: "ab" sorts before "abc", and
  // "ABC" equals "abc".
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

int sxStringRoutines::CompareValuesAt(const TStringList& AList, int AIndex1, int AIndex2)
{
  // Matches the TsxStringListSortCompare signature, so it can be passed to CustomSort to order
  // lines by value.
  return CompareTextCaseSensitive(AList.ValueFromIndex(AIndex1), AList.ValueFromIndex(AIndex2));
}

QString sxStringRoutines::ConcatStrings(std::initializer_list<QString> AStrings)
{
  return TsxStringBuilder::Concat(AStrings);
}

QString sxStringRoutines::ConcatStrings(const QStringList& AStrings)
{
  return TsxStringBuilder::Concat(AStrings);
}

QByteArray sxStringRoutines::ConcatAnsiStrings(std::initializer_list<QByteArray> AStrings)
{
  return TsxRawByteStringBuilder::Concat(AStrings);
}

QByteArray sxStringRoutines::ConcatAnsiStrings(const QList<QByteArray>& AStrings)
{
  return TsxRawByteStringBuilder::Concat(AStrings);
}

bool sxStringRoutines::ContainsText(const QString& ASubText, const QString& AText)
{
  // The explicit check makes an empty sub-text answer false.
  if (ASubText.isEmpty())
    return false;
  return AText.toLower().contains(ASubText.toLower());
}

QString sxStringRoutines::CopyText(const QString& AText, int AIndex, int ACount)
{
  if (ACount <= 0)
    return QString();
  // Trace on "Hello": (0, 3) starts at position 1 and gives "Hel". (4, 10) starts at index 3 and
  // is cut to "lo". (6, 1) starts at index 5, past the end, and gives an empty text.
  const qsizetype from = std::max(AIndex, 1) - 1;
  if (from >= AText.size())
    return QString();
  return AText.mid(from, std::min<qsizetype>(ACount, AText.size() - from));
}

QString sxStringRoutines::TrimChar(const QString& AText, QChar AChar)
{
  return TrimLeftChar(TrimRightChar(AText, AChar), AChar);
}

QString sxStringRoutines::TrimRightChar(const QString& AText, QChar AChar)
{
  return trimRight(AText, [AChar](QChar c) { return isTrimmed(c, AChar); });
}

QString sxStringRoutines::TrimLeftChar(const QString& AText, QChar AChar)
{
  return trimLeft(AText, [AChar](QChar c) { return isTrimmed(c, AChar); });
}

QByteArray sxStringRoutines::TrimCharAnsi(const QByteArray& AText, char AChar)
{
  return TrimLeftCharAnsi(TrimRightCharAnsi(AText, AChar), AChar);
}

QByteArray sxStringRoutines::TrimRightCharAnsi(const QByteArray& AText, char AChar)
{
  return trimRight(AText, [AChar](char c) { return isTrimmedAnsi(c, AChar); });
}

QByteArray sxStringRoutines::TrimLeftCharAnsi(const QByteArray& AText, char AChar)
{
  return trimLeft(AText, [AChar](char c) { return isTrimmedAnsi(c, AChar); });
}

bool sxStringRoutines::IsBlank(const QString& AText)
{
  // Unlike the trim routines, this counts the space (32) as blank. An empty text is blank because
  // all_of holds when there are no characters.
  return std::all_of(AText.begin(), AText.end(), [](QChar c) { return c.unicode() <= u' '; });
}

bool sxStringRoutines::IsBlankAnsi(const QByteArray& AText)
{
  return std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool sxStringRoutines::IsEmptyOrDummy(const QString& AText)
{
  return AText.isEmpty() || isDummy(AText);
}

bool sxStringRoutines::IsEmptyOrDummyAnsi(const QByteArray& AText)
{
  // Compared on bytes, so only ASCII case is ignored, which is enough for the ASCII word Dummy.
  return AText.isEmpty() || IsSameAnsiText(AText, QByteArrayLiteral("Dummy"));
}

bool sxStringRoutines::EndsTextAnsi(const QByteArray& ASuffix, const QByteArray& AText)
{
  // Decoded to 16-bit text so that Cyrillic case folds as well.
  return QString::fromUtf8(AText).endsWith(QString::fromUtf8(ASuffix), Qt::CaseInsensitive);
}

bool sxStringRoutines::StartsText(const QString& APrefix, const QString& AText)
{
  // The explicit test makes an empty prefix answer false.
  return !APrefix.isEmpty() && AText.startsWith(APrefix, Qt::CaseInsensitive);
}

bool sxStringRoutines::StartsTextAnsi(const QByteArray& APrefix, const QByteArray& AText)
{
  return StartsText(QString::fromUtf8(APrefix), QString::fromUtf8(AText));
}

QString sxStringRoutines::FetchToken(const QString& ADelimiter, QString& AText)
{
  return fetchToken(ADelimiter, AText);
}

QByteArray sxStringRoutines::FetchTokenAnsi(const QByteArray& ADelimiter, QByteArray& AText)
{
  return fetchToken(ADelimiter, AText);
}

QByteArray sxStringRoutines::ExtractTokenAnsi(const QByteArray& ADelimiter, QByteArray& AText)
{
  return fetchToken(ADelimiter, AText);
}

QString sxStringRoutines::TextBefore(const QString& ADelimiter, const QString& AText)
{
  const qsizetype pos = ADelimiter.isEmpty() ? -1 : AText.indexOf(ADelimiter);
  return pos < 0 ? AText : AText.left(pos);
}

QString sxStringRoutines::RemoveChar(const QString& AText, QChar AChar)
{
  QString text = AText;
  // Case is ignored, so removing 'a' removes 'A' too.
  return text.remove(AChar, Qt::CaseInsensitive);
}

QString sxStringRoutines::RemoveChars(const QString& AText, const TSetOfUnicodeChars& AChars)
{
  QString text = AText;
  for (char16_t c : AChars)
    text.remove(QChar(c), Qt::CaseInsensitive);
  return text;
}

QString sxStringRoutines::RemoveCharSet(const QString& AText, const TsxCharSet& AChars)
{
  QString text = AText;
  // Codes go in ascending order, and the loop stops once the text is empty.
  for (size_t code = 0; code < AChars.size() && !text.isEmpty(); ++code)
    if (AChars.test(code))
      text.remove(QChar(static_cast<char16_t>(code)), Qt::CaseInsensitive);
  return text;
}

QString sxStringRoutines::ReplaceTextAll(const QString& AText, const QString& APattern, const QString& AReplacement)
{
  if (APattern.isEmpty())
    return AText;
  QString text = AText;
  return text.replace(APattern, AReplacement, Qt::CaseInsensitive);
}

QByteArray sxStringRoutines::ReverseAnsiText(const QByteArray& AText)
{
  const QString text = QString::fromUtf8(AText);
  QString reversed;
  reversed.reserve(text.size());
  for (qsizetype i = text.size(); i > 0;) {
    --i;
    // A surrogate pair is copied high then low, so characters outside the basic plane stay whole.
    // A lone surrogate is copied as it is.
    if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) {
      reversed += text.at(i - 1);
      reversed += text.at(i);
      --i;
    } else {
      reversed += text.at(i);
    }
  }
  return reversed.toUtf8();
}

bool sxStringRoutines::IsSameText(const QString& A, const QString& B)
{
  // Uses Qt's case folding, not the locale collator that CompareTextIgnoreCase uses.
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool sxStringRoutines::SameWideText(const QString& A, const QString& B)
{
  return IsSameText(A, B);
}

bool sxStringRoutines::IsSameTextAnsi(const QString& A, const QByteArray& B)
{
  return IsSameText(A, QString::fromUtf8(B));
}

bool sxStringRoutines::IsSameTextShort(const QString& A, const QByteArray& B)
{
  return IsSameText(A, QString::fromUtf8(B));
}

bool sxStringRoutines::IsSameAnsiText(const QByteArray& A, const QByteArray& B)
{
  // The size check answers unequal lengths at once. CompareAnsiText then folds ASCII case.
  return A.size() == B.size() && CompareAnsiText(A, B) == 0;
}

QString sxStringRoutines::Soundex(const QString& AText, int ALength)
{
  if (AText.isEmpty() || ALength <= 0)
    return QString();
  QString code;
  code.reserve(ALength);
  // The first character is kept, upper-cased, whatever it is. Its group seeds previous, so a
  // following letter of the same group adds no digit: Pfister gives P, then 2, 3 and 6.
  code += AText.at(0).toUpper();
  int previous = soundexCode(AText.at(0));
  // Trace Ashcraft: A; s adds 2; h is skipped, so c repeats group 2 and adds nothing; r adds 6; a
  // resets previous to 0; f adds 1; t adds 3. The result is A2613, padded to A2613000.
  for (qsizetype i = 1; i < AText.size() && code.size() < ALength; ++i) {
    const QChar c = AText.at(i);
    if (isSoundexTransparent(c))
      continue;
    const int digit = soundexCode(c);
    // A vowel sets previous to 0, so the same group after a vowel adds its digit again. Tymczak
    // gives T522: m adds 5, c adds 2, z repeats and adds nothing, and k after a adds 2.
    if (digit != 0 && digit != previous)
      code += QLatin1Char(static_cast<char>('0' + digit));
    previous = digit;
  }
  // Padding fills the code up to ALength. A long name is cut off by the loop condition instead.
  if (code.size() < ALength)
    code += QString(ALength - code.size(), QLatin1Char('0'));
  return code;
}

bool sxStringRoutines::SoundsAlike(const QString& A, const QString& B)
{
  // Robert and Rupert both give R1630000, so they sound alike. Two empty texts both give empty
  // codes and match too.
  return Soundex(A) == Soundex(B);
}
