#pragma once
// What a data or quote file's XML may hold before it is parsed. The parser keeps a record of
// every element, text and attribute: a small file of millions of empty elements, or one long
// comment, would take gigabytes and many seconds to open. No file of one person's records
// comes near these bounds (150,000 operations make about 200,000 elements and 3 million
// attributes), so a document beyond them is refused as damaged before any of it is parsed.
// The messages of the parser are told in Russian here as well.

#include <QString>
#include <QtGlobal>
#include <pugixml.hpp>

namespace sxXMLLimits {

// Markup starts ("<": elements, end tags, comments, declarations); each is at most one record.
constexpr qint64 MaxMarkup = 4'000'000;
// "=" signs: each attribute has one, so their count bounds the attributes.
constexpr qint64 MaxAttributes = 8'000'000;
// Bytes between two markup starts: one text, comment or run of attributes.
constexpr qint64 MaxTextRun = qint64(16) << 20;

// Counts the XML text as it comes, in pieces or whole; raises EsxFileCorrupt once the text
// passes a bound, so that a text inflated piece by piece stops as soon as it does.
class TsxDocumentSizeCheck
{
public:
  void Feed(const char* AData, qsizetype ASize);

private:
  qint64 FMarkup = 0;
  qint64 FAttributes = 0;
  qint64 FRun = 0;
};

// Raises EsxFileCorrupt when the whole text passes a bound.
void CheckDocumentSize(const char* AData, qsizetype ASize);

// The parser's verdict in the user's words.
QString ParseStatusText(pugi::xml_parse_status AStatus);

} // namespace sxXMLLimits
