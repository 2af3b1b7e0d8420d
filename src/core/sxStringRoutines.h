#pragma once
// Text routines for both text kinds of the system: 16-bit text (QString) and 8-bit text
// (QByteArray in UTF-8, the system's 8-bit code page). Routines that look at characters of
// 8-bit text go through 16-bit text, so Cyrillic letters count as one character each.

#include "core/sxCommonTypes.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <bitset>
#include <initializer_list>

class TStringList;

// Character codes 0..255.
using TsxCharSet = std::bitset<256>;

class sxStringRoutines
{
public:
  static QString UpperCaseText(const QString& AText);
  static QByteArray UpperCaseAnsiText(const QByteArray& AText);
  static QString LowerCaseText(const QString& AText);

  // Comparisons in the user's locale order: negative, 0 or positive.
  static int CompareTextIgnoreCase(const QString& A, const QString& B);
  static int CompareTextCaseSensitive(const QString& A, const QString& B);
  // Two 8-bit texts ignoring ASCII case (bytes compared as unsigned).
  static int CompareAnsiText(const QByteArray& A, const QByteArray& B);
  // The value parts (after the name separator) of two lines of a list, case-sensitive
  // locale order; sorts a list by value.
  static int CompareValuesAt(const TStringList& AList, int AIndex1, int AIndex2);

  static QString ConcatStrings(std::initializer_list<QString> AStrings);
  static QString ConcatStrings(const QStringList& AStrings);
  static QByteArray ConcatAnsiStrings(std::initializer_list<QByteArray> AStrings);
  static QByteArray ConcatAnsiStrings(const QList<QByteArray>& AStrings);

  // True when ASubText occurs in AText ignoring case; an empty sub-text never occurs.
  static bool ContainsText(const QString& ASubText, const QString& AText);
  // ACount characters from the position AIndex counted from 1; positions before the start
  // count from the start, and a count past the end stops there.
  static QString CopyText(const QString& AText, int AIndex, int ACount);

  // Remove, from both ends or one, every character equal to AChar or below 32.
  static QString TrimChar(const QString& AText, QChar AChar);
  static QString TrimRightChar(const QString& AText, QChar AChar);
  static QString TrimLeftChar(const QString& AText, QChar AChar);
  // The 8-bit forms take an ASCII character; the bytes of a multi-byte character never match.
  static QByteArray TrimCharAnsi(const QByteArray& AText, char AChar);
  static QByteArray TrimRightCharAnsi(const QByteArray& AText, char AChar);
  static QByteArray TrimLeftCharAnsi(const QByteArray& AText, char AChar);

  // Empty after trimming blanks and control characters.
  static bool IsBlank(const QString& AText);
  static bool IsBlankAnsi(const QByteArray& AText);
  static bool IsEmptyText(const QString& AText) { return AText.isEmpty(); }
  static bool IsEmptyAnsiText(const QByteArray& AText) { return AText.isEmpty(); }
  // Empty, or "Dummy" in any case.
  static bool IsEmptyOrDummy(const QString& AText);
  static bool IsEmptyOrDummyAnsi(const QByteArray& AText);

  // Case-insensitive suffix and prefix tests; an empty prefix never matches.
  static bool EndsTextAnsi(const QByteArray& ASuffix, const QByteArray& AText);
  static bool StartsText(const QString& APrefix, const QString& AText);
  static bool StartsTextAnsi(const QByteArray& APrefix, const QByteArray& AText);

  // Cuts the head before the first delimiter and returns it; the rest after the delimiter
  // stays in AText. Without the delimiter the whole text is returned and AText empties.
  static QString FetchToken(const QString& ADelimiter, QString& AText);
  static QByteArray FetchTokenAnsi(const QByteArray& ADelimiter, QByteArray& AText);
  static QByteArray ExtractTokenAnsi(const QByteArray& ADelimiter, QByteArray& AText);
  // The part before the first delimiter; the whole text when there is none.
  static QString TextBefore(const QString& ADelimiter, const QString& AText);

  // Remove every occurrence of a character ignoring case: one, each of a list in its order,
  // or each code 0..255 of a set in code order.
  static QString RemoveChar(const QString& AText, QChar AChar);
  static QString RemoveChars(const QString& AText, const TSetOfUnicodeChars& AChars);
  static QString RemoveCharSet(const QString& AText, const TsxCharSet& AChars);

  // Every occurrence of APattern replaced, ignoring case; an empty pattern changes nothing.
  static QString ReplaceTextAll(const QString& AText, const QString& APattern, const QString& AReplacement);
  // The characters of an 8-bit text in reverse order (surrogate pairs kept together).
  static QByteArray ReverseAnsiText(const QByteArray& AText);

  // Equality ignoring case (Cyrillic folds too).
  static bool IsSameText(const QString& A, const QString& B);
  static bool SameWideText(const QString& A, const QString& B);
  static bool IsSameTextAnsi(const QString& A, const QByteArray& B);
  static bool IsSameTextShort(const QString& A, const QByteArray& B);
  static bool IsSameStr(const QString& A, const QString& B) { return A == B; }
  // Equality of two 8-bit codes ignoring ASCII case: appointment, currency and owner codes.
  static bool IsSameAnsiText(const QByteArray& A, const QByteArray& B);

  // The Soundex code of ALength characters: the first letter upper-case, then the digits of
  // the standard letter groups, padded with "0".
  static QString Soundex(const QString& AText, int ALength = 8);
  // True when the Soundex codes of length 8 of both texts are equal.
  static bool SoundsAlike(const QString& A, const QString& B);

  static QString IntToText(int AValue) { return QString::number(AValue); }

  // 8-bit text (UTF-8) and 16-bit text.
  static QString AnsiToText(const QByteArray& AText) { return QString::fromUtf8(AText); }
  static QByteArray TextToAnsi(const QString& AText) { return AText.toUtf8(); }
};
