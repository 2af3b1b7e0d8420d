#pragma once
// The operations of a year, released from the cached data document once the grids hold them.
//
// The cached document of the data file stays for the whole run: a save merges what changed
// into it and writes it whole, so the years nobody changed are written as they were read. For
// ten years of operations their nodes are the larger part of the document, and the grids hold
// the same operations anyway. So the operations loaders release each year they have read: the
// "Period" element gives way to a mark that says where its text starts in the file's text
// (kept, in the file's own compact form, with the file's registry entry), and its memory goes
// back to the system.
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

  // Replaces the period (a child of AParent, read in full) by its mark and gives its memory
  // back; false, the period kept, when its place in the source text is not known.
  static bool Release(pugi::xml_node AParent, pugi::xml_node APeriod, int AYear);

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
