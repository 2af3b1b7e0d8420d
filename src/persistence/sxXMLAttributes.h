#pragma once
// An attribute written twice in one element. Such a text is no XML, yet the parser keeps both
// copies, and the program's readers would disagree on which one holds: a look-up by name
// takes the first, a walk over the attributes the last. What one reader loaded, the save
// would then write as another read it, or drop. A file with one is damaged.
// Every element of a parsed data file is checked before any reader takes an attribute
// (CheckWrittenOnce), but for what the categories of a year's operations hold: a file holds as
// many as 150,000 operations, and even passing each of them here would cost more than the rest
// of the check. Their one reader (the operations' loader) walks their attributes anyway, notes
// each name it knows, and compares the names it does not know when an operation holds two of
// them; it reads every operation of a year before the year's grid takes any. Nothing else
// there is read: an operation anywhere else in such a category is refused as one that stands
// outside its place.

#include <QString>
#include <pugixml.hpp>

namespace sxXMLAttributes {

// The second copy of the first attribute AElement holds twice; none when each name stands once.
// In time in proportion to the attributes, however many the element holds.
pugi::xml_attribute FirstWrittenTwice(const pugi::xml_node& AElement);

// What a refusal says of AElement's attribute AName written twice: the attribute and the element.
QString WrittenTwicePhrase(const pugi::xml_node& AElement, const char* AName);

// Raises EsxFileCorrupt, naming the section of the file (the element under the root it stands
// in), the element and the attribute, when an element of ADocument holds an attribute twice;
// the elements a "Category" of a "Period" holds are left to the operations' loader. Walked
// without recursion.
void CheckWrittenOnce(const pugi::xml_document& ADocument);

} // namespace sxXMLAttributes
