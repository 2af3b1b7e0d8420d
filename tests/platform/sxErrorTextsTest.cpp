// The reasons of failures the user reads: Russian on every machine, whatever translations the
// system has, one text per kind of failure, and the code of anything not known.

#include "platform/sxErrorTexts.h"
#include "platform/sxWeb.h"

#include <QRegularExpression>
#include <cerrno>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// A Russian phrase: Cyrillic words, no Latin letter at all.
void ExpectRussian(const QString& AText)
{
  // The first character must be a lowercase Cyrillic letter, so every reason expected here starts
  // lowercase; an uppercase start or a leading space fails the check.
  EXPECT_TRUE(AText.contains(QRegularExpression(QStringLiteral("^[а-яё]")))) << AText.toStdString();
  // Any Latin letter anywhere fails, so a system or library message that came through untranslated
  // is caught even when only one of its words is English.
  EXPECT_FALSE(AText.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << AText.toStdString();
}

} // namespace

// Each code is compared with its exact text. Codes with no text of their own fall back to
// "системная ошибка" and the number, so 0 gives "системная ошибка 0" and -3 gives "системная
// ошибка -3". The ECONNRESET case expects 104, which is its value on Linux, so that row holds only
// where errno has those values.
TEST(ErrorTexts, EverySystemErrorAFileOrFolderMeetsHasItsRussianReason)
{
  struct Case
  {
    int Code;
    const char* Text;
  };
  // Some codes share one text: ENODEV and ENXIO both give the same reason, and so do EOPNOTSUPP
  // and ENOSYS.
  const Case cases[] = {
    {ENOSPC, "на диске нет свободного места"},
    {EDQUOT, "исчерпана дисковая квота пользователя"},
    {EROFS, "диск доступен только для чтения"},
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {EIO, "ошибка ввода-вывода: диск или носитель неисправен или отключён"},
    {ENOENT, "файл или папка не найдены"},
    {EEXIST, "файл или папка с таким именем уже существуют"},
    {ENOTDIR, "на месте одной из папок пути лежит файл"},
    {EISDIR, "на месте файла лежит папка"},
    {ENOTEMPTY, "папка не пуста"},
    {EMFILE, "программа открыла слишком много файлов"},
    {ENFILE, "в системе открыто слишком много файлов"},
    {ENAMETOOLONG, "слишком длинное имя файла или путь"},
    {EBUSY, "файл или устройство заняты"},
    {ETXTBSY, "файл занят выполняющейся программой"},
    {EXDEV, "файл нельзя перенести на другой диск этим способом"},
    {EFBIG, "файл слишком велик"},
    {EOVERFLOW, "файл слишком велик для этой операции"},
    {EINVAL, "недопустимое имя или параметр операции"},
    {ENOMEM, "недостаточно памяти"},
    {EAGAIN, "ресурс временно недоступен, повторите попытку"},
    {ELOOP, "в пути слишком много символических ссылок"},
    {ENODEV, "устройство недоступно"},
    {ENXIO, "устройство недоступно"},
    {ESTALE, "файл на сетевом диске больше недоступен"},
    {ENOLCK, "файловая система не поддерживает блокировку файлов"},
    {EOPNOTSUPP, "операция не поддерживается файловой системой"},
    {ENOSYS, "операция не поддерживается файловой системой"},
    {EMLINK, "слишком много ссылок на файл или папку"},
    {EBADF, "файл не открыт для этой операции"},
    {EINTR, "операция прервана"},
    {ETIMEDOUT, "истекло время ожидания"},
    {EDEADLK, "блокировка файла привела бы к взаимному ожиданию"},
    {ECONNRESET, "системная ошибка 104"},
    {0, "системная ошибка 0"},
    {-3, "системная ошибка -3"},
  };
  for (const Case& c : cases) {
    // This labels a failed comparison with the errno value, because the expected texts alone do
    // not show which code produced them.
    SCOPED_TRACE(c.Code);
    const QString text = sxErrorTexts::SystemErrorText(c.Code);
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
    // The fallback texts must pass the Russian check too, so the number form starts with a
    // Cyrillic word.
    ExpectRussian(text);
  }
}

TEST(ErrorTexts, EveryDownloadFailureAUserMeetsHasItsRussianReason)
{
  struct Case
  {
    int Code;
    long Status;
    const char* Text;
  };
  // CURLE_TFTP_NOSUCHUSER, 74 in curl's enum, and 1000, which is outside it, have no text of their
  // own and fall back to "ошибка загрузки" and the number.
  const Case cases[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, 0, "протокол адреса не поддерживается или запрещён"},
    {CURLE_FAILED_INIT, 0, "не удалось подготовить подключение"},
    {CURLE_URL_MALFORMAT, 0, "неверный адрес"},
    {CURLE_COULDNT_RESOLVE_PROXY, 0, "не удалось найти прокси-сервер по имени"},
    {CURLE_COULDNT_RESOLVE_HOST, 0, "не удалось найти сервер по имени"},
    {CURLE_COULDNT_CONNECT, 0, "не удалось подключиться к серверу"},
    {CURLE_WEIRD_SERVER_REPLY, 0, "сервер прислал ответ, который не удалось разобрать"},
    {CURLE_REMOTE_ACCESS_DENIED, 0, "сервер отказал в доступе"},
    {CURLE_PARTIAL_FILE, 0, "файл получен не полностью"},
    {CURLE_HTTP_RETURNED_ERROR, 404, "сервер ответил ошибкой 404"},
    {CURLE_HTTP_RETURNED_ERROR, 0, "сервер ответил ошибкой"},
    {CURLE_WRITE_ERROR, 0, "не удалось записать полученные данные"},
    {CURLE_OUT_OF_MEMORY, 0, "недостаточно памяти"},
    {CURLE_OPERATION_TIMEDOUT, 0, "истекло время ожидания ответа сервера"},
    {CURLE_ABORTED_BY_CALLBACK, 0, "загрузка прервана"},
    {CURLE_TOO_MANY_REDIRECTS, 0, "слишком много перенаправлений"},
    {CURLE_GOT_NOTHING, 0, "сервер ничего не ответил"},
    {CURLE_SEND_ERROR, 0, "ошибка при отправке данных по сети"},
    {CURLE_RECV_ERROR, 0, "ошибка при получении данных из сети"},
    {CURLE_SSL_CONNECT_ERROR, 0, "не удалось установить защищённое соединение"},
    {CURLE_PEER_FAILED_VERIFICATION, 0, "сертификат сервера не прошёл проверку"},
    {CURLE_SSL_CACERT_BADFILE, 0, "не удалось прочитать файл доверенных сертификатов"},
    {CURLE_SSL_CERTPROBLEM, 0, "ошибка настройки защищённого соединения"},
    {CURLE_BAD_CONTENT_ENCODING, 0, "ответ сервера сжат неизвестным способом"},
    {CURLE_FILESIZE_EXCEEDED, 0, "файл превышает допустимый размер"},
    {CURLE_REMOTE_FILE_NOT_FOUND, 0, "файл на сервере не найден"},
    {CURLE_AGAIN, 0, "сервер пока не готов, повторите попытку"},
    {CURLE_PROXY, 0, "прокси-сервер отказал в подключении"},
    {CURLE_TFTP_NOSUCHUSER, 0, "ошибка загрузки 74"},
    {1000, 0, "ошибка загрузки 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    // Only the CURLE_HTTP_RETURNED_ERROR cases pass a non-zero status. With 404 the status is
    // appended to the sentence; with 0 the sentence ends without a number.
    const QString text = sxErrorTexts::DownloadErrorText(c.Code, c.Status);
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
    ExpectRussian(text);
  }
}

// A real refused connection reports its reason in Russian, whatever language the library speaks.
TEST(ErrorTexts, ARefusedConnectionGivesTheRussianReason)
{
  // no proxy stands between, whatever the environment sets
  struct TsxNoProxy
  {
    // Whether no_proxy was set, and its old value, are captured before the constructor overrides
    // it with "*". The two are needed because an unset variable and an empty one are restored
    // differently.
    const bool Had = qEnvironmentVariableIsSet("no_proxy");
    const QByteArray Previous = qgetenv("no_proxy");
    TsxNoProxy() { qputenv("no_proxy", "*"); }
    // The destructor puts back the earlier value, or unsets the variable if it had none. This runs
    // even when an EXPECT above fails, so later tests see the environment as it was.
    ~TsxNoProxy() { Had ? void(qputenv("no_proxy", Previous)) : void(qunsetenv("no_proxy")); }
  } noProxy;
  sxWeb::TsxWebRequest request;
  // port 1 on this machine: nobody listens
  request.Url = QStringLiteral("http://127.0.0.1:1/");
  // Nothing listens on port 1 of the loopback address, so the connection is refused at once and no
  // timeout is involved.
  const sxWeb::TsxWebResult result = sxWeb::Get(request, {});
  EXPECT_FALSE(result.Ok);
  // A refusal must map to CURLE_COULDNT_CONNECT, not to a timeout or a resolve failure, for the
  // Detail check below to hold.
  EXPECT_EQ(result.Code, CURLE_COULDNT_CONNECT);
  // Detail holds the same text the table above expects from DownloadErrorText for this code, not
  // libcurl's own message.
  EXPECT_EQ(result.Detail, QStringLiteral("не удалось подключиться к серверу"));
}
