#pragma once
// An attribute written twice in one element. Such a text is no XML, yet the parser keeps both
// copies, and the program's readers would disagree on which one holds: a look-up by name
// takes the first, a walk over the attributes the last. What one reader loaded, the save
// would then write as another read it, or drop. A file with one is damaged.
// Every element of a parsed document is checked as the parser's result is walked for its depth
// (sxXMLLimits::CheckDepth), before any reader takes an attribute, but for the "Operation"
// elements: a file holds as many as 150,000, and comparing each pair of their attributes would
// cost more than the rest of the check. Their one reader (the operations' loader) walks their
// attributes anyway, notes each name it knows once, and compares the names it does not know
// when an operation holds two of them; it reads every operation of a year before the year's
// grid takes any.

#include <QString>
#include <pugixml.hpp>

namespace sxXMLAttributes {

// Whether the walk of the parsed document compares AElement's attributes: one that holds two
// or more, and is no "Operation".
inline bool MayHoldTwice(const pugi::xml_node& AElement)
{
  // Compared a character at a time, each read only after the one before matched (so never past
  // the end of a shorter name): the walk passes 150,000 operations here, and a call of strcmp
  // would double what the check costs.
  const char* n = AElement.name();
  if (n[0] == 'O' && n[1] == 'p' && n[2] == 'e' && n[3] == 'r' && n[4] == 'a' && n[5] == 't' && n[6] == 'i' &&
      n[7] == 'o' && n[8] == 'n' && n[9] == '\0')
    return false;
  const pugi::xml_attribute first = AElement.first_attribute();
  return first && first.next_attribute();
}

// The second copy of the first attribute AElement holds twice; none when each name stands once.
// Each attribute is compared with those before it: meant for elements of few attributes.
pugi::xml_attribute FirstWrittenTwice(const pugi::xml_node& AElement);

// What the refusal says of AElement's attribute AName written twice: the attribute, the element
// and the element's first attribute with its value, which tells which element it is.
QString WrittenTwiceText(const pugi::xml_node& AElement, const char* AName);

// Raises EsxFileCorrupt for the first attribute AElement holds twice, naming the section of the
// file (the element under the root it stands in), the element and the attribute.
[[noreturn]] void RaiseWrittenTwice(const pugi::xml_node& AElement);

} // namespace sxXMLAttributes
