/*
 * Maps error codes from errno, standard exceptions, Qt file devices and libcurl to fixed Russian
 * reasons. StandardExceptionText and FileErrorText hand any system code they find to
 * SystemErrorText, so all errno wording lives in one switch. Each function ends in a fallback for
 * anything not listed: a generic text, with the code's number where there is one.
 */
#include "platform/sxErrorTexts.h"

#include <QFileDevice>

#include <cerrno>
#include <curl/curl.h>
#include <new>
#include <stdexcept>
#include <system_error>

namespace sxErrorTexts {

// Maps one errno to a fixed reason; codes that mean the same thing to a user share a return, as
// ENODEV and ENXIO do.
QString SystemErrorText(int ACode)
{
  switch (ACode) {
  case ENOSPC:
    return QStringLiteral("на диске нет свободного места");
  case EDQUOT:
    return QStringLiteral("исчерпана дисковая квота пользователя");
  case EROFS:
    return QStringLiteral("диск доступен только для чтения");
  // EACCES and EPERM are kept apart: missing access rights versus an operation not permitted at
  // all.
  case EACCES:
    return QStringLiteral("нет прав доступа");
  case EPERM:
    return QStringLiteral("операция не разрешена");
  case EIO:
    return QStringLiteral("ошибка ввода-вывода: диск или носитель неисправен или отключён");
  case ENOENT:
    return QStringLiteral("файл или папка не найдены");
  case EEXIST:
    return QStringLiteral("файл или папка с таким именем уже существуют");
  case ENOTDIR:
    return QStringLiteral("на месте одной из папок пути лежит файл");
  case EISDIR:
    return QStringLiteral("на месте файла лежит папка");
  case ENOTEMPTY:
    return QStringLiteral("папка не пуста");
  case EMFILE:
    return QStringLiteral("программа открыла слишком много файлов");
  case ENFILE:
    return QStringLiteral("в системе открыто слишком много файлов");
  case ENAMETOOLONG:
    return QStringLiteral("слишком длинное имя файла или путь");
  case EBUSY:
    return QStringLiteral("файл или устройство заняты");
  case ETXTBSY:
    return QStringLiteral("файл занят выполняющейся программой");
  case EXDEV:
    return QStringLiteral("файл нельзя перенести на другой диск этим способом");
  case EFBIG:
    return QStringLiteral("файл слишком велик");
  case EOVERFLOW:
    return QStringLiteral("файл слишком велик для этой операции");
  case EINVAL:
    return QStringLiteral("недопустимое имя или параметр операции");
  case ENOMEM:
    return QStringLiteral("недостаточно памяти");
  case EAGAIN:
    return QStringLiteral("ресурс временно недоступен, повторите попытку");
  case ELOOP:
    return QStringLiteral("в пути слишком много символических ссылок");
  case ENODEV:
  case ENXIO:
    return QStringLiteral("устройство недоступно");
  case ESTALE:
    return QStringLiteral("файл на сетевом диске больше недоступен");
  case ENOLCK:
    return QStringLiteral("файловая система не поддерживает блокировку файлов");
  // EOPNOTSUPP and ENOSYS are both worded as unsupported by the file system, though ENOSYS can
  // also mean the system call itself is missing.
  case EOPNOTSUPP:
  case ENOSYS:
    return QStringLiteral("операция не поддерживается файловой системой");
  case EMLINK:
    return QStringLiteral("слишком много ссылок на файл или папку");
  case EBADF:
    return QStringLiteral("файл не открыт для этой операции");
  case EINTR:
    return QStringLiteral("операция прервана");
  case ETIMEDOUT:
    return QStringLiteral("истекло время ожидания");
  case EDEADLK:
    return QStringLiteral("блокировка файла привела бы к взаимному ожиданию");
  // Unlisted codes, 0 included, keep their number: 9999 reads "системная ошибка 9999".
  default:
    return QStringLiteral("системная ошибка %1").arg(ACode);
  }
}

// Only a std::system_error whose category is generic or system carries an errno-style value; other
// categories, such as iostream_category or future_category, fall through to the generic text.
QString StandardExceptionText(const std::exception& AError)
{
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so each test
  // simply falls through.
  if (const auto* system = dynamic_cast<const std::system_error*>(&AError))
    if (system->code().category() == std::generic_category() || system->code().category() == std::system_category())
      return SystemErrorText(system->code().value());
  // A container asked to grow past its max_size throws length_error; it is worded like a refused
  // allocation, as ENOMEM.
  if (dynamic_cast<const std::bad_alloc*>(&AError) || dynamic_cast<const std::length_error*>(&AError))
    return SystemErrorText(ENOMEM);
  // Anything else gets one fixed text; what() is not read at all.
  return QStringLiteral("внутренняя ошибка программы");
}

// A nonzero ASystemCode wins over the device's state, so callers clear errno before the failing
// call and pass 0 when it stayed unset.
QString FileErrorText(const QIODevice& ADevice, int ASystemCode)
{
  if (ASystemCode != 0)
    return SystemErrorText(ASystemCode);
  // A device that is not a QFileDevice, such as a buffer or socket, yields null here and is
  // handled as UnspecifiedError.
  const auto* file = qobject_cast<const QFileDevice*>(&ADevice);
  switch (file ? file->error() : QFileDevice::UnspecifiedError) {
  // The device recorded no error although the caller saw a failure, which is worded as an
  // incomplete read or write.
  case QFileDevice::NoError:
    return QStringLiteral("данные записаны или прочитаны не полностью");
  case QFileDevice::ReadError:
    return QStringLiteral("не удалось прочитать данные из файла");
  case QFileDevice::WriteError:
    return QStringLiteral("не удалось записать данные в файл");
  case QFileDevice::OpenError:
    return QStringLiteral("не удалось открыть файл");
  case QFileDevice::ResourceError:
    return QStringLiteral("не хватает ресурсов системы (памяти, места на диске или открытых файлов)");
  case QFileDevice::AbortError:
    return QStringLiteral("операция прервана");
  case QFileDevice::TimeOutError:
    return QStringLiteral("истекло время ожидания");
  case QFileDevice::RemoveError:
    return QStringLiteral("не удалось удалить файл");
  case QFileDevice::RenameError:
    return QStringLiteral("не удалось переименовать файл");
  case QFileDevice::PositionError:
    return QStringLiteral("не удалось перейти к нужному месту файла");
  case QFileDevice::ResizeError:
    return QStringLiteral("не удалось изменить размер файла");
  case QFileDevice::PermissionsError:
    return QStringLiteral("не удалось изменить права доступа к файлу");
  case QFileDevice::CopyError:
    return QStringLiteral("не удалось скопировать файл");
  // Both leave the switch and share the unknown-file-error text after it.
  case QFileDevice::FatalError:
  case QFileDevice::UnspecifiedError:
    break;
  }
  return QStringLiteral("неизвестная ошибка файла");
}

// AHttpStatus is read only for CURLE_HTTP_RETURNED_ERROR; every other code ignores it.
QString DownloadErrorText(int ACode, long AHttpStatus)
{
  switch (ACode) {
  case CURLE_UNSUPPORTED_PROTOCOL:
    return QStringLiteral("протокол адреса не поддерживается или запрещён");
  case CURLE_FAILED_INIT:
    return QStringLiteral("не удалось подготовить подключение");
  case CURLE_URL_MALFORMAT:
    return QStringLiteral("неверный адрес");
  // Codes raised when the library lacks a feature or rejects an option share one reason.
  case CURLE_NOT_BUILT_IN:
  case CURLE_UNKNOWN_OPTION:
  case CURLE_BAD_FUNCTION_ARGUMENT:
    return QStringLiteral("библиотека загрузки не поддерживает нужную возможность");
  case CURLE_COULDNT_RESOLVE_PROXY:
    return QStringLiteral("не удалось найти прокси-сервер по имени");
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("не удалось найти сервер по имени");
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("не удалось подключиться к серверу");
  case CURLE_INTERFACE_FAILED:
    return QStringLiteral("не удалось использовать сетевой интерфейс");
  // HTTP/2 framing and stream failures read like any reply that could not be parsed.
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_HTTP2:
  case CURLE_HTTP2_STREAM:
    return QStringLiteral("сервер прислал ответ, который не удалось разобрать");
  case CURLE_REMOTE_ACCESS_DENIED:
  case CURLE_LOGIN_DENIED:
    return QStringLiteral("сервер отказал в доступе");
  case CURLE_PARTIAL_FILE:
    return QStringLiteral("файл получен не полностью");
  case CURLE_HTTP_RETURNED_ERROR:
    // A positive status is appended, so 404 reads "сервер ответил ошибкой 404"; 0 or below drops
    // the number.
    return AHttpStatus > 0 ? QStringLiteral("сервер ответил ошибкой %1").arg(AHttpStatus)
                           : QStringLiteral("сервер ответил ошибкой");
  case CURLE_REMOTE_FILE_NOT_FOUND:
    return QStringLiteral("файл на сервере не найден");
  case CURLE_WRITE_ERROR:
    return QStringLiteral("не удалось записать полученные данные");
  case CURLE_READ_ERROR:
    return QStringLiteral("не удалось прочитать отправляемые данные");
  case CURLE_OUT_OF_MEMORY:
    return QStringLiteral("недостаточно памяти");
  // The timeout is named as the server's, unlike the plain timeout text of SystemErrorText.
  case CURLE_OPERATION_TIMEDOUT:
    return QStringLiteral("истекло время ожидания ответа сервера");
  case CURLE_ABORTED_BY_CALLBACK:
    return QStringLiteral("загрузка прервана");
  case CURLE_TOO_MANY_REDIRECTS:
    return QStringLiteral("слишком много перенаправлений");
  case CURLE_GOT_NOTHING:
    return QStringLiteral("сервер ничего не ответил");
  case CURLE_SEND_ERROR:
    return QStringLiteral("ошибка при отправке данных по сети");
  case CURLE_RECV_ERROR:
    return QStringLiteral("ошибка при получении данных из сети");
  case CURLE_AGAIN:
    return QStringLiteral("сервер пока не готов, повторите попытку");
  case CURLE_BAD_CONTENT_ENCODING:
    return QStringLiteral("ответ сервера сжат неизвестным способом");
  case CURLE_FILESIZE_EXCEEDED:
    return QStringLiteral("файл превышает допустимый размер");
  case CURLE_PROXY:
    return QStringLiteral("прокси-сервер отказал в подключении");
  // TLS failures split into four reasons: the handshake, the server's certificate, the local CA or
  // CRL file, and client-side certificate or engine setup.
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CIPHER:
  case CURLE_USE_SSL_FAILED:
  case CURLE_SSL_SHUTDOWN_FAILED:
    return QStringLiteral("не удалось установить защищённое соединение");
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
    return QStringLiteral("сертификат сервера не прошёл проверку");
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_CRL_BADFILE:
    return QStringLiteral("не удалось прочитать файл доверенных сертификатов");
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CLIENTCERT:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_ENGINE_INITFAILED:
    return QStringLiteral("ошибка настройки защищённого соединения");
  // An unlisted code N reads "ошибка загрузки N"; CURLE_OK is not listed either, so it would land
  // here.
  default:
    return QStringLiteral("ошибка загрузки %1").arg(ACode);
  }
}

} // namespace sxErrorTexts
