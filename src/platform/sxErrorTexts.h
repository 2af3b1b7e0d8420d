#pragma once
// The reason of a failure in the user's language. The system's own texts (strerror, the
// transfer library's messages) are English wherever the system's translations are not
// installed, which is most machines; these are the program's own, in Russian, always.

#include <QString>

namespace sxErrorTexts {

// The reason for a system error code (errno) that a file, a folder or a lock can meet, e.g.
// "на диске нет свободного места"; any other code reads "системная ошибка N".
QString SystemErrorText(int ACode);

// The reason a download failed, for the transfer library's result code (CURLcode), e.g.
// "не удалось найти сервер по имени"; an error status of the server (AHttpStatus, for the
// code of an error status) is named with its number; any other code reads "ошибка загрузки N".
QString DownloadErrorText(int ACode, long AHttpStatus = 0);

} // namespace sxErrorTexts
