#include "persistence/sxXMLLimits.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include <cstring>

namespace sxXMLLimits {

void TsxDocumentSizeCheck::Feed(const char* AData, qsizetype ASize)
{
  const char* const end = AData + ASize;
  for (const char* at = AData; at < end;) {
    const auto* next = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    const char* runEnd = next ? next : end;
    for (const char* eq = at; (eq = static_cast<const char*>(std::memchr(eq, '=', static_cast<std::size_t>(runEnd - eq))));
         ++eq)
      ++FAttributes;
    FRun += runEnd - at;
    if (FRun > MaxTextRun)
      sxNotificator::Error<EsxFileCorrupt>(
        QStringLiteral("Файл данных повреждён: текст без разметки длиннее %1 МБ").arg(MaxTextRun >> 20));
    if (FAttributes > MaxAttributes)
      sxNotificator::Error<EsxFileCorrupt>(
        QStringLiteral("Файл данных повреждён: в документе больше %1 атрибутов").arg(MaxAttributes));
    if (!next)
      break;
    FRun = 0;
    if (++FMarkup > MaxMarkup)
      sxNotificator::Error<EsxFileCorrupt>(
        QStringLiteral("Файл данных повреждён: в документе больше %1 элементов").arg(MaxMarkup));
    at = next + 1;
  }
}

void CheckDocumentSize(const char* AData, qsizetype ASize)
{
  TsxDocumentSizeCheck check;
  check.Feed(AData, ASize);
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
