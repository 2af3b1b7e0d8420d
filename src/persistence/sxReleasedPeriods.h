#pragma once
// The operations of a year, released from the cached data document as the grids take them.
//
// The cached document of the data file stays for the whole run: a save merges what changed
// into it and writes it whole, so the years nobody changed are written as they were read. For
// ten years of operations their nodes are the larger part of the document, and the grids hold
// the same operations anyway. So the operations loaders release each year as they read it: the
// "Period" element gives way to a mark that says where its text starts in the file's text
// (kept, in the file's own compact form, with the file's registry entry), and its memory goes
// back to the system (TsxPeriodRelease).
//
// A released year is never lost from the document's point of view: whoever writes the
// document writes each mark as the period's text from the source (TsxSplicingWriter), a save
// that writes the year anew removes the mark with the old period (RemoveMarks), and a reader
// that needs the periods again puts them back first (Restore). A mark that cannot be turned
// back into its period stops the write or the read with an error: nothing is written without it.

#include "core/sxFile.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <pugixml.hpp>

class TsxReleasedPeriods
{
public:
  // The name of the processing instruction that stands for a released period; its value is
  // "<offset of the period's '<' in the source text> <year>".
  static constexpr const char* MarkName = "sxReleasedPeriod";

  // The source the periods of the document can be released against; null when it has none
  // (a document not read from a file, or read from text its offsets do not match).
  static TsxDocumentSourcePtr SourceOf(const pugi::xml_document& ADocument);

  static bool IsMark(const pugi::xml_node& ANode);
  // The year a mark stands for; 0 when the node is no mark.
  static int MarkYear(const pugi::xml_node& ANode);
  // Whether AParent holds a mark of a year AYears takes (of any year without AYears).
  static bool HasMarks(const pugi::xml_node& AParent, const std::function<bool(int)>& AYears = nullptr);
  // Removes the marks of the year under AParent.
  static void RemoveMarks(pugi::xml_node AParent, int AYear);
  // Puts the released periods of the years AYears takes under AParent back in their marks'
  // places, read from the source's text; raises EsxFileCorrupt when one cannot be had.
  static void Restore(pugi::xml_node AParent, const TsxDocumentSource* ASource,
                      const std::function<bool(int)>& AYears);

  // The period's text a mark stands for: from its offset to the end of its "</Period>"; the
  // start must be that year's "Period" element. Empty otherwise.
  static QByteArray PeriodText(const QByteArray& ASourceText, const char* AMarkValue);

  // A CDATA section is written as it stands, so one of a file's texts could read as a mark in
  // the written text. For a document that holds such a section: a copy of it where each is a
  // text like any other (its "<" escaped; a reader gets the same text), to be written in its
  // place. Null for any other document.
  static std::unique_ptr<pugi::xml_document> WithoutMarksInCData(const pugi::xml_document& ADocument);
};

// Releases a period while it is read, a part at a time, so that its memory goes back as the
// grids fill instead of all at the end of the year's read. The mark goes in first and stands
// for the whole period from then on: each child of the period leaves the document once it was
// read (Passed); whatever is left of the period leaves when the release ends, however the read
// ended (an exception midway included). Meanwhile the document holds the mark beside the
// period's unread rest, for the read's own use; once the release is over it holds the mark
// alone, so a write after it writes the whole period from the source's text as it was, and a
// read again restores it whole. A period whose place in the source's text is not known stays
// whole (Releasing false).
//
// The memory of a large period goes back in two ways. The text of the children passed is
// given back in runs as they go: nothing reads it again, and the pages stay out of the heap's
// reach. Their nodes go back to the heap at once, and from it to the system only by a return
// that walks the whole heap and splits the large pages it gives back, each page the load takes
// again then costing a fault: so once midway, when three fifths of the period were read (the
// rows the grids make for the rest take about the memory the nodes of the rest give back), and
// at the end.
class TsxPeriodRelease
{
public:
  TsxPeriodRelease(pugi::xml_node AParent, pugi::xml_node APeriod, int AYear);
  ~TsxPeriodRelease();
  TsxPeriodRelease(const TsxPeriodRelease&) = delete;
  TsxPeriodRelease& operator=(const TsxPeriodRelease&) = delete;

  // Whether the mark stands for the period (false: the period stays whole, Passed does nothing).
  bool Releasing() const { return FBase != nullptr; }
  // AChild, a child of the period that was read and is needed no more, leaves the document.
  void Passed(pugi::xml_node AChild);

private:
  bool Large() const;

  pugi::xml_node FParent;
  pugi::xml_node FPeriod;
  // The start of the text the document was parsed from; null when not releasing.
  const char* FBase = nullptr;
  // The period's text, [FStart, FEnd) of the base as far as it is surely the period's.
  std::ptrdiff_t FStart = 0;
  std::ptrdiff_t FEnd = 0;
  // The text of the children passed and not given back yet; FRunStart -1: none.
  std::ptrdiff_t FRunStart = -1;
  std::ptrdiff_t FRunEnd = -1;
  // Where the heap goes back midway (-1 once it went); whether children were passed since.
  std::ptrdiff_t FReturnAt = -1;
  bool FPassedSinceReturn = false;
};

// Passes everything written on to the target, writing each mark of a released period as the
// period's text from the source, read as it goes (never held whole; marks come in the order
// of the text, else the text is read again from its start). A mark without a source, or one
// the source does not hold, raises EsxFileOperationError. Finish once everything is written.
class TsxSplicingWriter : public pugi::xml_writer
{
public:
  TsxSplicingWriter(pugi::xml_writer& ATarget, TsxDocumentSourcePtr ASource);
  ~TsxSplicingWriter() override;
  void write(const void* AData, size_t ASize) override;
  void Finish();

private:
  void Pass(const char* AData, size_t ASize);
  // Passes AText on, each whole mark in it spliced; answers where the bytes held back start
  // (a mark, or what may begin one, not ended yet).
  qsizetype Scan(const char* AText, qsizetype ASize);
  void Splice(const QByteArray& AMark);
  bool Refill();
  [[noreturn]] void Fail(const QByteArray& AMark) const;

  pugi::xml_writer& FTarget;
  TsxDocumentSourcePtr FSource;
  std::unique_ptr<IsxDocumentSourceText> FText;
  qint64 FTextAt = 0; // bytes of the text gone by
  QByteArray FChunk;
  qsizetype FChunkAt = 0;
  // Written bytes held back: the start of what may be a mark.
  QByteArray FHeld;
};
