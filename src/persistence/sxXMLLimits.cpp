#include "persistence/sxXMLLimits.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include <atomic>
#include <cstring>

namespace sxXMLLimits {

namespace {

std::atomic<qint64> gAttributeLimitForTests{0};

} // namespace

bool IsWideText(const char* AData, qsizetype ASize)
{
  const auto byte = [AData](int AAt) { return static_cast<unsigned char>(AData[AAt]); };
  return ASize < 2 || byte(0) == 0 || byte(1) == 0 || (byte(0) == 0xFF && byte(1) == 0xFE) ||
         (byte(0) == 0xFE && byte(1) == 0xFF);
}

qint64 AttributesInForce()
{
  const qint64 lowered = gAttributeLimitForTests.load();
  return lowered > 0 ? lowered : MaxAttributes;
}

void SetAttributeLimitForTests(qint64 ALimit)
{
  gAttributeLimitForTests.store(ALimit);
}

namespace {

QString depthReason()
{
  return QStringLiteral("элементы вложены глубже %1 уровней").arg(MaxDepth);
}

[[noreturn]] void refuseRead(const QString& AReason)
{
  sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Файл данных повреждён: %1").arg(AReason));
}

} // namespace

void TsxDocumentSizeCheck::Refuse(const QString& AReason) const
{
  if (FSide == TSide::Writing)
    sxNotificator::Error<EsxDataModificationError>(
      QStringLiteral("Файл данных не сохранён: при следующем запуске программа не смогла бы его открыть: %1.")
        .arg(AReason));
  refuseRead(AReason);
}

void TsxDocumentSizeCheck::Feed(const char* AData, qsizetype ASize)
{
  const char* const end = AData + ASize;
  if (FScan == TScan::Start && ASize > 0) {
    // The walk below reads markup byte by byte. In a text of two or four bytes a character
    // (a NUL among its first two bytes, or a byte-order mark of two) the bytes of letters
    // read as "<", quotes and ">" and would put it out of step with the parser: there every
    // "=" counts, as every attribute holds one. The first piece tells; one byte alone is
    // taken for such a text.
    FScan = IsWideText(AData, ASize) ? TScan::EveryEquals : TScan::Text;
  }
  CountAttributes(AData, end);
  for (const char* at = AData; at < end;) {
    const auto* next = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    const char* runEnd = next ? next : end;
    FRun += runEnd - at;
    if (FRun > MaxTextRun)
      Refuse(QStringLiteral("текст без разметки длиннее %1 МБ").arg(MaxTextRun >> 20));
    if (!next)
      break;
    FRun = 0;
    if (++FMarkup > MaxMarkup)
      Refuse(QStringLiteral("в документе больше %1 элементов").arg(MaxMarkup));
    at = next + 1;
  }
}

void TsxDocumentSizeCheck::CountAttribute()
{
  if (++FAttributes > FAttributeLimit)
    Refuse(QStringLiteral("в документе больше %1 атрибутов").arg(FAttributeLimit));
}

void TsxDocumentSizeCheck::OpenElement()
{
  if (++FDepth > MaxDepth)
    Refuse(depthReason());
}

void TsxDocumentSizeCheck::CountAttributes(const char* AData, const char* AEnd)
{
  // The parser makes an attribute of each name="value" of a start tag. Whatever this walk
  // takes for a start tag where the parser sees none (a "<" in a comment, an unclosed
  // end tag) can only count more, never fewer.
  static constexpr char CData[] = "[CDATA[";
  const auto find = [&](const char* AFrom, char AChar) {
    return static_cast<const char*>(std::memchr(AFrom, AChar, static_cast<std::size_t>(AEnd - AFrom)));
  };
  for (const char* at = AData; at < AEnd;) {
    switch (FScan) {
    case TScan::Text:
      if (const char* open = find(at, '<')) {
        at = open + 1;
        FScan = TScan::Open;
      } else {
        at = AEnd;
      }
      break;
    case TScan::Open:
      if (*at == '!') {
        FScan = TScan::Bang;
        FBangLength = 0;
        ++at;
      } else if (*at == '?') {
        FScan = TScan::Instruction;
        FEndMarks = 0;
        ++at;
      } else if (*at == '/') {
        FScan = TScan::EndTag;
        ++at;
      } else {
        FScan = TScan::Tag;
      }
      break;
    case TScan::Bang: {
      FBang[FBangLength++] = *at;
      const auto starts = [this](const char* AMark) {
        return std::strncmp(FBang, AMark, static_cast<std::size_t>(FBangLength)) == 0;
      };
      if (FBangLength == 2 && starts("--")) {
        FScan = TScan::Comment;
        FEndMarks = 0;
      } else if (FBangLength == int(sizeof(CData)) - 1 && starts(CData)) {
        FScan = TScan::CData;
        FEndMarks = 0;
      } else if (!starts("--") && !starts(CData)) {
        // Any other "<!" the parser takes only for a document type, whose strings and inner
        // declarations may hold a "<!--", "<?" or "<![CDATA[" that opens nothing: where it
        // ends only the parser knows. The program writes none, so from here on every "=" of
        // the text counts. This character is read again as the type's.
        FScan = TScan::EveryEquals;
        break;
      }
      ++at;
      break;
    }
    case TScan::Comment:
    case TScan::CData:
    case TScan::Instruction: {
      const char mark = FScan == TScan::Comment ? '-' : FScan == TScan::CData ? ']' : '?';
      const int marks = FScan == TScan::Instruction ? 1 : 2;
      if (FEndMarks == 0) {
        const char* found = find(at, mark);
        if (!found) {
          at = AEnd;
          break;
        }
        at = found;
      }
      const char c = *at++;
      if (c == mark)
        ++FEndMarks;
      else if (c == '>' && FEndMarks >= marks)
        FScan = TScan::Text;
      else
        FEndMarks = 0;
      if (FScan == TScan::Text)
        FEndMarks = 0;
      break;
    }
    case TScan::Start: // decided by Feed
    case TScan::EveryEquals:
      for (; (at = find(at, '=')); ++at)
        CountAttribute();
      at = AEnd;
      break;
    case TScan::EndTag:
      // An end tag closes an element. One the parser would not take does not matter: the parse
      // fails. The depth can only count more than the parser's, never fewer.
      for (; at < AEnd; ++at)
        if (*at == '>' || *at == '<') {
          FScan = *at == '>' ? TScan::Text : TScan::Open;
          if (*at == '>' && FDepth > 0)
            --FDepth;
          ++at;
          break;
        }
      break;
    case TScan::Tag:
      for (; at < AEnd && FScan == TScan::Tag; ++at) {
        const char c = *at;
        switch (c) {
        case '=': CountAttribute(); break;
        case '"':
        case '\'':
          FQuote = c;
          FScan = TScan::Quoted;
          break;
        case '>':
          // A start tag; one ending in "/>" is an empty element, as deep as any, open no
          // longer than its tag.
          OpenElement();
          if (FSlash)
            --FDepth;
          FScan = TScan::Text;
          break;
        case '<': FScan = TScan::Open; break;
        default: break;
        }
        FSlash = c == '/';
      }
      break;
    case TScan::Quoted:
      if (const char* quote = find(at, FQuote)) {
        at = quote + 1;
        FScan = TScan::Tag;
      } else {
        at = AEnd;
      }
      break;
    }
  }
}

bool CheckDocumentSize(const char* AData, qsizetype ASize)
{
  TsxDocumentSizeCheck check;
  check.Feed(AData, ASize);
  return check.FollowsNesting();
}

void CheckDepth(const pugi::xml_document& ADocument)
{
  int depth = 0; // elements from the top down to the current node, the node included
  pugi::xml_node node = ADocument.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      if (++depth > MaxDepth)
        refuseRead(depthReason());
      if (const pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      --depth;
    }
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node.type() == pugi::node_document)
        return;
      --depth; // only elements have children
    }
    node = node.next_sibling();
  }
}

QString ParseStatusText(pugi::xml_parse_status AStatus)
{
  switch (AStatus) {
  case pugi::status_ok: return QStringLiteral("ошибок нет");
  case pugi::status_file_not_found: return QStringLiteral("файл не найден");
  case pugi::status_io_error: return QStringLiteral("ошибка чтения");
  case pugi::status_out_of_memory: return QStringLiteral("недостаточно памяти");
  case pugi::status_internal_error: return QStringLiteral("внутренняя ошибка разбора");
  case pugi::status_unrecognized_tag: return QStringLiteral("нераспознанный тег");
  case pugi::status_bad_pi: return QStringLiteral("неверная инструкция обработки или объявление");
  case pugi::status_bad_comment: return QStringLiteral("неверный комментарий");
  case pugi::status_bad_cdata: return QStringLiteral("неверный раздел CDATA");
  case pugi::status_bad_doctype: return QStringLiteral("неверное объявление типа документа");
  case pugi::status_bad_pcdata: return QStringLiteral("неверный текст элемента");
  case pugi::status_bad_start_element: return QStringLiteral("неверный открывающий тег");
  case pugi::status_bad_attribute: return QStringLiteral("неверный атрибут элемента");
  case pugi::status_bad_end_element: return QStringLiteral("неверный закрывающий тег");
  case pugi::status_end_element_mismatch: return QStringLiteral("закрывающий тег не совпадает с открывающим");
  case pugi::status_append_invalid_root: return QStringLiteral("недопустимый корневой элемент");
  case pugi::status_no_document_element: return QStringLiteral("в документе нет корневого элемента");
  }
  return QStringLiteral("неизвестная ошибка разбора (%1)").arg(static_cast<int>(AStatus));
}

} // namespace sxXMLLimits
