#pragma once
// What a data or quote file's XML may hold before it is parsed. The parser keeps a record of
// every element, text and attribute: a small file of millions of empty elements, or one long
// comment, would take gigabytes and many seconds to open. No file of one person's records
// comes near these bounds (150,000 operations make about 200,000 elements and 1.4 million
// attributes; filled in every field, 4.7 million), so a document beyond them is refused as
// damaged before any of it is parsed, and a save that would write one is refused before it
// writes anything. The messages of the parser are told in Russian here as well.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <pugixml.hpp>

namespace sxXMLLimits {

// Markup starts ("<": elements, end tags, comments, declarations); each is at most one record.
constexpr qint64 MaxMarkup = 4'000'000;
// Attributes of elements: what the parser makes a record of, the "=" of each attribute in a
// start tag (not those of texts, comments or attribute values). Five times the 150,000
// operations the program is built for, each filled in every field (31 attributes), stay
// below it; a document at the bound takes about a gigabyte to parse.
constexpr qint64 MaxAttributes = 24'000'000;
// Bytes between two markup starts: one text, comment or run of attributes.
constexpr qint64 MaxTextRun = qint64(16) << 20;
// What the comments of a document hold in all. The parser skips them but reads every byte, so
// a small file of comments that inflate to a gigabyte, each run cut short by a "<", would take
// many seconds to open; the program writes none.
constexpr qint64 MaxCommentBytes = MaxTextRun;
// Elements open at once, the document element included. The readers of nested rows walk them
// by recursion; the program's own files nest a few levels beside the rows of a user's category
// tree, whose depth nothing else limits. A document nested deeper is refused: by the walk of
// every tag before the parse, or on the parsed document, which the parser builds without
// recursion, before any reader sees it.
constexpr int MaxDepth = 256;

// Whether a text's first bytes tell a text of two or four bytes a character (a NUL among the
// first two, or a byte-order mark of two); one byte alone is taken for such a text.
bool IsWideText(const char* AData, qsizetype ASize);

// The bound on attributes in force: MaxAttributes, unless a test lowered it.
qint64 AttributesInForce();
// 0 puts MaxAttributes back.
void SetAttributeLimitForTests(qint64 ALimit);

// Counts the XML text as it comes, in pieces or whole; raises once the text passes a bound, so
// that a text inflated piece by piece stops as soon as it does: EsxFileCorrupt when it is
// being read, EsxDataModificationError (the file not saved) when it is being written.
class TsxDocumentSizeCheck
{
public:
  enum class TSide : std::uint8_t
  {
    Reading,
    Writing
  };
  enum class TPace : std::uint8_t
  {
    // Every tag followed: the depth is held here and each attribute counted as the parser
    // will see it. About ten instructions a byte.
    Exact,
    // Counts at the speed of a memory scan: markup starts and text runs as Exact does, and
    // every "=" of the text in place of the attributes (each attribute holds one, so while
    // they stay within the bound the attributes do). The depth is left to the parsed
    // document (CheckDepth). Once the "=" pass the bound the whole text has to be walked
    // exactly (NeedsExactWalk): no file of ours comes near it.
    Quick
  };
  explicit TsxDocumentSizeCheck(TSide ASide = TSide::Reading, TPace APace = TPace::Exact) : FSide(ASide), FPace(APace)
  {}

  void Feed(const char* AData, qsizetype ASize);
  // Whether the walk followed every start and end tag, so that the depth was held to MaxDepth
  // here: not past a document type, nor in a text of two or four bytes a character, nor at
  // the quick pace. The nesting of such a text is checked on its parsed document (CheckDepth).
  bool FollowsNesting() const { return FPace == TPace::Exact && FScan != TScan::EveryEquals; }
  // Whether the quick count could not tell that the attributes stay within the bound.
  bool NeedsExactWalk() const { return FPace == TPace::Quick && FEquals > FAttributeLimit; }
  // Raises as the side does: EsxFileCorrupt for a text read, EsxDataModificationError for one
  // being written.
  [[noreturn]] void Refuse(const QString& AReason) const;

private:
  // Where the text stands for the count of attributes.
  enum class TScan : std::uint8_t
  {
    Start,        // nothing read yet
    Text,         // outside markup
    Open,         // after "<"
    Bang,         // after "<!": a comment, a CDATA section or a document type
    Comment,      // up to "-->"
    CData,        // up to "]]>"
    EveryEquals,  // from a document type, or in a wide text, to the end: every "=" counts
    Instruction,  // up to "?>"
    EndTag,       // up to ">"
    Tag,          // in a start tag, outside an attribute's value
    Quoted        // in an attribute's value
  };
  void CountAttributes(const char* AData, const char* AEnd);
  // The same, a step of 64 bytes at a time from mark to mark where it can.
  void WalkTags(const char* AData, const char* AEnd);
  void FeedExactly(const char* AData, qsizetype ASize);
  void CountQuickly(const char* AData, qsizetype ASize);
  void PassRun(qint64 ALength);
  void CountMarkup(qint64 AStarts);
  // The comments: a "<" at AAt of the piece may open one; the piece may go on with one.
  void MarkupAt(const char* AAt);
  void GoOnWithComment();
  void FindCommentEnd(const char* AFrom);
  qint64 OffsetOf(const char* AAt) const { return FFed + (AAt - FPiece); }
  void CountAttribute();
  void CountAttributes(int AAttributes);
  void OpenElement();

  TSide FSide;
  TPace FPace;
  qint64 FMarkup = 0;
  qint64 FEquals = 0; // at the quick pace
  // The piece being fed, and the bytes fed before it
  const char* FPiece = nullptr;
  const char* FPieceEnd = nullptr;
  qint64 FFed = 0;
  // What the comments held so far; where the current one's text starts, and where the last one
  // ended (past its "-->"; the largest offset while one is open)
  qint64 FComments = 0;
  qint64 FCommentStart = 0;
  qint64 FCommentEnd = 0;
  bool FInComment = false;
  // The "-" that ended the last piece in an open comment (up to 2), and how much of "<!--" ended
  // it outside one (0 for none)
  int FDashes = 0;
  int FOpening = 0;
  qint64 FAttributes = 0;
  qint64 FAttributeLimit = AttributesInForce();
  qint64 FRun = 0;
  int FDepth = 0;
  TScan FScan = TScan::Start;
  // The quote that ends the value; the text after "<!" so far; the "-", "]" or "?" just passed
  char FQuote = 0;
  // The last character of the start tag so far was "/": a ">" then closes an empty element.
  // Between pieces: the last byte fed was a "/".
  bool FSlash = false;
  char FBang[8] = {};
  int FBangLength = 0;
  int FEndMarks = 0;
};

// Raises EsxFileCorrupt when the whole text passes a bound. The result: FollowsNesting.
bool CheckDocumentSize(const char* AData, qsizetype ASize);

// The same bounds at the quick pace, the text walked exactly only when the quick count cannot
// tell; the depth is left to the parsed document (CheckDepth).
void BoundDocumentSize(const char* AData, qsizetype ASize);

// Raises EsxFileCorrupt when elements of a parsed document nest deeper than MaxDepth: for the
// texts whose nesting the walk of the text does not follow. Walked without recursion. On the
// writing side, for a document whose text was counted at the quick pace, it raises
// EsxDataModificationError (the file not saved).
void CheckDepth(const pugi::xml_document& ADocument,
                TsxDocumentSizeCheck::TSide ASide = TsxDocumentSizeCheck::TSide::Reading);

// The parser's verdict in the user's words.
QString ParseStatusText(pugi::xml_parse_status AStatus);

} // namespace sxXMLLimits
