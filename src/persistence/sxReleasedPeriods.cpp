#include "persistence/sxReleasedPeriods.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxXMLValues.h"
#include "platform/sxLargeMemory.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

const QByteArray cMarkStart = QByteArray("<?") + TsxReleasedPeriods::MarkName + " ";
const QByteArray cMarkEnd = QByteArrayLiteral("?>");
const QByteArray cPeriodEnd = QByteArrayLiteral("</Period>");

// A year's text and nodes go back to the system only when they are large: each return of the
// heap walks the whole heap and splits the large pages it gives back, while a small year's few
// pages are taken again by what the load makes next.
constexpr std::ptrdiff_t cReturnFromBytes = 1 << 20;
// The text of a large year goes back in runs of this size as it is read: one call each.
constexpr std::ptrdiff_t cTextRunBytes = 256 << 10;

bool ParseMark(const char* AValue, qint64& AOffset, int& AYear)
{
  const QList<QByteArray> parts = QByteArray(AValue).trimmed().split(' ');
  if (parts.size() != 2)
    return false;
  bool offsetOK = false, yearOK = false;
  AOffset = parts[0].toLongLong(&offsetOK);
  AYear = parts[1].toInt(&yearOK);
  return offsetOK && yearOK && AOffset >= 0 && AYear > 0;
}

bool IsBlank(char AChar)
{
  return AChar == ' ' || AChar == '\t' || AChar == '\r' || AChar == '\n';
}

// An attribute's text as the parser gives it: character references decoded (those a year's
// digits, sign and blanks can be written with; any other reference stays as it is and does not
// read as a number).
QByteArray DecodedValue(const QByteArray& ARaw)
{
  QByteArray result;
  for (qsizetype at = 0; at < ARaw.size();) {
    const qsizetype end = ARaw.at(at) == '&' ? ARaw.indexOf(';', at) : -1;
    if (end > at + 2 && ARaw.at(at + 1) == '#') {
      const bool hex = ARaw.at(at + 2) == 'x';
      bool ok = false;
      const uint code = ARaw.mid(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2)).toUInt(&ok, hex ? 16 : 10);
      if (ok && code > 0 && code < 128) {
        result.append(static_cast<char>(code));
        at = end + 1;
        continue;
      }
    }
    result.append(ARaw.at(at++));
  }
  return result;
}

// Whether the start tag [AFrom, ATo) carries a "Year" that reads as AYear the way the loaders
// read it ("2023", "02023", " +2023 " alike; either quote).
bool StartTagHasYear(const QByteArray& AText, qsizetype AFrom, qsizetype ATo, int AYear)
{
  for (qsizetype at = AText.indexOf("Year", AFrom); at >= 0 && at + 4 < ATo; at = AText.indexOf("Year", at + 1)) {
    if (!IsBlank(AText.at(at - 1)))
      continue;
    qsizetype p = at + 4;
    while (p < ATo && IsBlank(AText.at(p)))
      ++p;
    if (p >= ATo || AText.at(p) != '=')
      continue;
    ++p;
    while (p < ATo && IsBlank(AText.at(p)))
      ++p;
    if (p >= ATo || (AText.at(p) != '"' && AText.at(p) != '\''))
      continue;
    const qsizetype close = AText.indexOf(AText.at(p), p + 1);
    if (close < 0 || close >= ATo)
      return false;
    // The first "Year" of the tag is the one the parser gives.
    std::int64_t year = 0;
    return sxXMLValues::TryTextToInt(DecodedValue(AText.mid(p + 1, close - p - 1)).constData(), year) && year == AYear;
  }
  return false;
}

// Where the text of ANode (parsed from the document's text, its name's offset known) surely
// ends: where what follows it starts, or (for the last child, or one followed by a node made
// after the parse, such as the mark of the next period released before it) where its last
// element's name starts. None of the text before that is a later node's.
std::ptrdiff_t TextEnd(const pugi::xml_node& ANode)
{
  const pugi::xml_node next = ANode.next_sibling();
  const std::ptrdiff_t nextAt = next ? next.offset_debug() : -1;
  if (nextAt >= 1)
    return nextAt - 1;
  pugi::xml_node last = ANode;
  while (last.last_child())
    last = last.last_child();
  return last.offset_debug();
}

void DiscardText(const char* ABase, std::ptrdiff_t AFrom, std::ptrdiff_t ATo)
{
  if (ATo > AFrom)
    sxLargeMemory::Discard(const_cast<char*>(ABase + AFrom), static_cast<std::size_t>(ATo - AFrom));
}

} // namespace

TsxDocumentSourcePtr TsxReleasedPeriods::SourceOf(const pugi::xml_document& ADocument)
{
  return TsxFiles::SourceOf(&ADocument);
}

bool TsxReleasedPeriods::IsMark(const pugi::xml_node& ANode)
{
  return ANode.type() == pugi::node_pi && std::strcmp(ANode.name(), MarkName) == 0;
}

int TsxReleasedPeriods::MarkYear(const pugi::xml_node& ANode)
{
  qint64 offset = 0;
  int year = 0;
  return IsMark(ANode) && ParseMark(ANode.value(), offset, year) ? year : 0;
}

bool TsxReleasedPeriods::HasMarks(const pugi::xml_node& AParent, const std::function<bool(int)>& AYears)
{
  for (pugi::xml_node node = AParent.first_child(); node; node = node.next_sibling())
    if (IsMark(node) && (!AYears || AYears(MarkYear(node))))
      return true;
  return false;
}

void TsxReleasedPeriods::RemoveMarks(pugi::xml_node AParent, int AYear)
{
  for (pugi::xml_node node = AParent.first_child(); node;) {
    const pugi::xml_node next = node.next_sibling();
    if (IsMark(node) && MarkYear(node) == AYear)
      AParent.remove_child(node);
    node = next;
  }
}

void TsxReleasedPeriods::Restore(pugi::xml_node AParent, const TsxDocumentSource* ASource,
                                 const std::function<bool(int)>& AYears)
{
  if (!HasMarks(AParent, AYears))
    return;
  const QByteArray text = ASource ? ASource->Text() : QByteArray();
  if (text.isEmpty())
    sxNotificator::Error<EsxFileCorrupt>(
      QStringLiteral("Операции прошлых лет не удалось прочитать снова: исходный файл недоступен"));
  for (pugi::xml_node node = AParent.first_child(); node;) {
    const pugi::xml_node next = node.next_sibling();
    if (IsMark(node) && AYears(MarkYear(node))) {
      const QByteArray period = PeriodText(text, node.value());
      pugi::xml_document parsed;
      if (period.isEmpty() || !parsed.load_buffer(period.constData(), static_cast<size_t>(period.size())) ||
          !AParent.insert_copy_before(parsed.document_element(), node))
        sxNotificator::Error<EsxFileCorrupt>(
          QStringLiteral("Операции %1 года не удалось прочитать снова из исходного файла").arg(MarkYear(node)));
      AParent.remove_child(node);
    }
    node = next;
  }
}

QByteArray TsxReleasedPeriods::PeriodText(const QByteArray& ASourceText, const char* AMarkValue)
{
  qint64 offset = 0;
  int year = 0;
  if (!ParseMark(AMarkValue, offset, year) || offset + 8 > ASourceText.size() ||
      std::memcmp(ASourceText.constData() + offset, "<Period", 7) != 0 ||
      std::memchr(" \t\r\n/>", ASourceText.at(offset + 7), 6) == nullptr)
    return QByteArray();
  const qsizetype tagEnd = ASourceText.indexOf('>', offset + 7);
  if (tagEnd < 0 || !StartTagHasYear(ASourceText, offset + 7, tagEnd, year))
    return QByteArray();
  qsizetype end = tagEnd + 1;
  if (ASourceText.at(tagEnd - 1) != '/') {
    const qsizetype close = ASourceText.indexOf(cPeriodEnd, tagEnd);
    if (close < 0)
      return QByteArray();
    end = close + cPeriodEnd.size();
  }
  return ASourceText.mid(offset, end - offset);
}

namespace {

bool isCDataLikeAMark(const pugi::xml_node& ANode)
{
  return ANode.type() == pugi::node_cdata && std::strstr(ANode.value(), cMarkStart.constData()) != nullptr;
}

// The next node of the document after ANode, its children first; null after the last.
pugi::xml_node nextInDocument(pugi::xml_node ANode)
{
  if (const pugi::xml_node child = ANode.first_child())
    return child;
  for (; ANode; ANode = ANode.parent())
    if (const pugi::xml_node next = ANode.next_sibling())
      return next;
  return {};
}

} // namespace

std::unique_ptr<pugi::xml_document> TsxReleasedPeriods::WithoutMarksInCData(const pugi::xml_document& ADocument)
{
  // The library walks the tree without recursion (a user's category tree nests as deep as the
  // bounds allow), and stops at the first such section.
  struct TsxCDataWalker : pugi::xml_tree_walker
  {
    bool Found = false;
    bool for_each(pugi::xml_node& ANode) override
    {
      Found = isCDataLikeAMark(ANode);
      return !Found;
    }
  } walker;
  const_cast<pugi::xml_document&>(ADocument).traverse(walker);
  if (!walker.Found)
    return nullptr;
  auto copy = std::make_unique<pugi::xml_document>();
  copy->reset(ADocument);
  for (pugi::xml_node at = copy->first_child(); at;) {
    const pugi::xml_node next = nextInDocument(at);
    if (isCDataLikeAMark(at)) {
      pugi::xml_node text = at.parent().insert_child_before(pugi::node_pcdata, at);
      if (!text || !text.set_value(at.value()))
        throw std::bad_alloc();
      at.parent().remove_child(at);
    }
    at = next;
  }
  return copy;
}

// ---------------------------------------------------------------------------------------------
// TsxPeriodRelease

TsxPeriodRelease::TsxPeriodRelease(pugi::xml_node AParent, pugi::xml_node APeriod, int AYear)
  : FParent(AParent), FPeriod(APeriod)
{
  // The name's offset in the text the document was parsed from; -1 once the name was set.
  const std::ptrdiff_t nameAt = APeriod.offset_debug();
  if (nameAt < 1 || AYear <= 0 || APeriod.parent() != AParent)
    return;
  const QByteArray value = QByteArray::number(static_cast<qint64>(nameAt - 1)) + ' ' + QByteArray::number(AYear);
  pugi::xml_node mark = AParent.insert_child_before(pugi::node_pi, APeriod);
  if (!mark)
    return;
  if (!mark.set_name(TsxReleasedPeriods::MarkName) || !mark.set_value(value.constData())) {
    AParent.remove_child(mark);
    return;
  }
  FBase = APeriod.name() - nameAt;
  FStart = nameAt - 1;
  FEnd = std::max(TextEnd(APeriod), FStart);
  if (Large())
    FReturnAt = FStart + (FEnd - FStart) / 5 * 3;
}

TsxPeriodRelease::~TsxPeriodRelease()
{
  if (!Releasing())
    return;
  FParent.remove_child(FPeriod);
  if (!Large())
    return;
  DiscardText(FBase, FStart, FEnd);
  if (FPassedSinceReturn || FReturnAt >= 0)
    sxLargeMemory::ReturnFreeHeap();
}

bool TsxPeriodRelease::Large() const
{
  return FEnd - FStart >= cReturnFromBytes;
}

void TsxPeriodRelease::Passed(pugi::xml_node AChild)
{
  if (!Releasing() || AChild.parent() != FPeriod)
    return;
  const std::ptrdiff_t nameAt = AChild.offset_debug();
  const std::ptrdiff_t end = TextEnd(AChild);
  FPeriod.remove_child(AChild);
  FPassedSinceReturn = true;
  if (!Large() || nameAt < 1 || end < nameAt)
    return;
  if (FRunStart < 0)
    FRunStart = nameAt - 1;
  FRunEnd = std::max(FRunEnd, end);
  if (FRunEnd - FRunStart >= cTextRunBytes) {
    DiscardText(FBase, FRunStart, FRunEnd);
    FRunStart = FRunEnd = -1;
  }
  if (FReturnAt >= 0 && end >= FReturnAt) {
    sxLargeMemory::ReturnFreeHeap();
    FReturnAt = -1;
    FPassedSinceReturn = false;
  }
}

// ---------------------------------------------------------------------------------------------
// TsxSplicingWriter

TsxSplicingWriter::TsxSplicingWriter(pugi::xml_writer& ATarget, TsxDocumentSourcePtr ASource)
  : FTarget(ATarget), FSource(std::move(ASource))
{}

TsxSplicingWriter::~TsxSplicingWriter() = default;

void TsxSplicingWriter::Pass(const char* AData, size_t ASize)
{
  if (ASize > 0)
    FTarget.write(AData, ASize);
}

void TsxSplicingWriter::write(const void* AData, size_t ASize)
{
  const char* data = static_cast<const char*>(AData);
  const auto size = static_cast<qsizetype>(ASize);
  if (FHeld.isEmpty()) {
    // Most pieces are passed on where they lie: only a mark begun at the end waits.
    const qsizetype from = Scan(data, size);
    FHeld.append(data + from, size - from);
    return;
  }
  FHeld.append(data, size);
  FHeld.remove(0, Scan(FHeld.constData(), FHeld.size()));
}

namespace {

// Where "<?" starts in AText from AFrom on, or -1. The "?" is rare in what is written (the
// text's "<" are its every tag): it is looked for first.
qsizetype findMarkStart(const char* AText, qsizetype AFrom, qsizetype ASize)
{
  for (qsizetype at = AFrom + 1; at < ASize; ++at) {
    const void* found = std::memchr(AText + at, '?', static_cast<size_t>(ASize - at));
    if (!found)
      return -1;
    at = static_cast<const char*>(found) - AText;
    if (AText[at - 1] == '<')
      return at - 1;
  }
  return -1;
}

} // namespace

qsizetype TsxSplicingWriter::Scan(const char* AText, qsizetype ASize)
{
  qsizetype from = 0;
  for (;;) {
    const qsizetype start = findMarkStart(AText, from, ASize);
    if (start < 0) {
      // A last '<' may open a mark in the next piece.
      const qsizetype keep = from < ASize && AText[ASize - 1] == '<' ? 1 : 0;
      Pass(AText + from, static_cast<size_t>(ASize - from - keep));
      return ASize - keep;
    }
    if (ASize - start < cMarkStart.size()) {
      // Too short to tell yet.
      Pass(AText + from, static_cast<size_t>(start - from));
      return start;
    }
    if (std::memcmp(AText + start, cMarkStart.constData(), static_cast<size_t>(cMarkStart.size())) != 0) {
      Pass(AText + from, static_cast<size_t>(start + 2 - from));
      from = start + 2;
      continue;
    }
    const qsizetype valueStart = start + cMarkStart.size();
    const void* close = memmem(AText + valueStart, static_cast<size_t>(ASize - valueStart), cMarkEnd.constData(),
                               static_cast<size_t>(cMarkEnd.size()));
    if (!close) {
      Pass(AText + from, static_cast<size_t>(start - from));
      return start;
    }
    const qsizetype valueEnd = static_cast<const char*>(close) - AText;
    Pass(AText + from, static_cast<size_t>(start - from));
    Splice(QByteArray(AText + valueStart, valueEnd - valueStart));
    from = valueEnd + cMarkEnd.size();
  }
}

bool TsxSplicingWriter::Refill()
{
  constexpr qsizetype chunk = 64 * 1024;
  FChunk.resize(chunk);
  const qsizetype read = FText->Read(FChunk.data(), chunk);
  FChunk.resize(read);
  FChunkAt = 0;
  return read > 0;
}

void TsxSplicingWriter::Fail(const QByteArray& AMark) const
{
  sxNotificator::Error<EsxFileOperationError>(
    FSource ? QStringLiteral("Операции прошлых лет не найдены в исходном файле (%1): запись невозможна")
                .arg(QString::fromLatin1(AMark))
            : QStringLiteral("Операции прошлых лет недоступны: исходный файл не сохранён в памяти, запись невозможна"));
}

void TsxSplicingWriter::Splice(const QByteArray& AMark)
{
  qint64 offset = 0;
  int year = 0;
  if (!FSource || !ParseMark(AMark.constData(), offset, year))
    Fail(AMark);
  if (!FText || offset < FTextAt) {
    FText = FSource->OpenText();
    FTextAt = 0;
    FChunk.clear();
    FChunkAt = 0;
    if (!FText)
      Fail(AMark);
  }
  while (FTextAt < offset) {
    if (FChunkAt == FChunk.size() && !Refill())
      Fail(AMark);
    const qsizetype step = static_cast<qsizetype>(std::min<qint64>(FChunk.size() - FChunkAt, offset - FTextAt));
    FChunkAt += step;
    FTextAt += step;
  }
  // The start tag must be that year's period.
  QByteArray tag;
  for (;;) {
    if (FChunkAt == FChunk.size() && !Refill())
      Fail(AMark);
    const char c = FChunk.at(FChunkAt++);
    ++FTextAt;
    tag.append(c);
    if (c == '>')
      break;
    if (tag.size() > 64 * 1024)
      Fail(AMark);
  }
  if (!tag.startsWith("<Period") || tag.size() < 9 || std::memchr(" \t\r\n/>", tag.at(7), 6) == nullptr ||
      !StartTagHasYear(tag, 7, tag.size(), year))
    Fail(AMark);
  Pass(tag.constData(), static_cast<size_t>(tag.size()));
  if (tag.endsWith("/>"))
    return;
  // Then everything up to its end tag (periods do not nest; a "<" in a value is escaped).
  qsizetype matched = 0;
  for (;;) {
    if (FChunkAt == FChunk.size() && !Refill())
      Fail(AMark);
    const char* data = FChunk.constData();
    const qsizetype from = FChunkAt;
    qsizetype at = from;
    while (at < FChunk.size() && matched < cPeriodEnd.size()) {
      const char c = data[at++];
      matched = c == cPeriodEnd.at(matched) ? matched + 1 : (c == '<' ? 1 : 0);
    }
    Pass(data + from, static_cast<size_t>(at - from));
    FTextAt += at - from;
    FChunkAt = at;
    if (matched == cPeriodEnd.size())
      return;
  }
}

void TsxSplicingWriter::Finish()
{
  Pass(FHeld.constData(), static_cast<size_t>(FHeld.size()));
  FHeld.clear();
}
