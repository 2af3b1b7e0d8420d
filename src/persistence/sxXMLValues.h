#pragma once
// Attribute values of the data file in their fixed text forms: numbers with "." and no
// grouping ("0" for zero, otherwise the shortest text that reads back to the same double;
// exponent forms read), integers in plain decimal, GUIDs in the 38-character braced upper-case
// form (text that is not one reads as the zero GUID), booleans "true"/"false" read without
// regard to case. The readers answer false for text that is not of the form; the loaders
// decide what that means for their section.

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace sxXMLValues {

// Every number of an operation or a setting lies below this magnitude: the amount box takes 12
// characters (under 10^12), and what the program works out from a typed amount (in another
// currency, converted at a rate) is refused where it is worked out when it would reach it. A
// larger number, written by no program, would sum to infinity or show as hundreds of digits.
constexpr double MaxStoredMagnitude = 1e15;
// A finite number below that magnitude.
bool IsStorableNumber(double AValue);

// A year's total of a category is the sum of its operations, each below MaxStoredMagnitude:
// a billion of them (far more than a file or the memory can hold) stays below this. A figure
// worked out as a product (interest times a kept rate) can pass it: the writer leaves such a
// year's totals out rather than write what this bound refuses.
constexpr double MaxTotalMagnitude = 1e24;
bool IsStorableTotal(double AValue);

// From this magnitude on a double no longer tells every hundredth apart (its step is 1/64 and
// more): a number's text there may carry kopecks that no number read from it keeps.
constexpr double KopeckExactMagnitude = 70368744177664.0; // 2^46

// Room for any text the writers below produce, with its terminating zero.
constexpr int TextBufferSize = 40;

// Writes the storage form of AValue into ABuffer (zero-terminated); answers ABuffer.
const char* FloatToText(double AValue, char (&ABuffer)[TextBufferSize]);
QByteArray FloatToText(double AValue);
// Blank text reads as 0; surrounding blanks are ignored; a leading "+" is taken. Text that is
// not a finite number, a number of MaxStoredMagnitude or more, or one whose text holds
// hundredths that the number read from it does not keep (past KopeckExactMagnitude: the next
// save would write other kopecks) answers false.
bool TryTextToFloat(const char* AText, double& AValue);
// The same for a year's total, below MaxTotalMagnitude.
bool TryTextToTotal(const char* AText, double& AValue);

const char* IntToText(std::int64_t AValue, char (&ABuffer)[TextBufferSize]);
// Plain decimal with an optional sign, surrounding blanks ignored; false for anything else,
// for blank text and for values outside the 64-bit range.
bool TryTextToInt(const char* AText, std::int64_t& AValue);

// The braced upper-case form.
const char* GUIDToText(const QUuid& AValue, char (&ABuffer)[TextBufferSize]);
// The braced form in either case; the zero GUID (and false) for anything else.
bool TryTextToGUID(const char* AText, QUuid& AValue);
QUuid TextToGUID(const char* AText);

// "true" in any case is true; everything else, the empty text included, is false.
bool TextToBool(const char* AText);

} // namespace sxXMLValues
