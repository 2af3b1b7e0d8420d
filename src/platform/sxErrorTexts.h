#pragma once
// The reason of a failure in the user's language. The system's own texts (strerror, the
// transfer library's messages) are English wherever the system's translations are not
// installed, which is most machines; these are the program's own, in Russian, always.

#include <QString>

#include <cerrno> // the callers of FileErrorText read errno
#include <exception>

class QIODevice;

namespace sxErrorTexts {

// The reason for a system error code (errno) that a file, a folder or a lock can meet, e.g.
// "на диске нет свободного места"; any other code reads "системная ошибка N".
QString SystemErrorText(int ACode);

// The reason a read, write or open of ADevice failed: the system's reason for ASystemCode, the
// errno read right after the failing call (cleared before it), when there is one; else the kind
// of failure the device reports (QFileDevice::error), e.g. "не удалось записать данные в файл".
// Qt's own errorString() is the system's English text on most machines: never shown.
QString FileErrorText(const QIODevice& ADevice, int ASystemCode);

// The reason a download failed, for the transfer library's result code (CURLcode), e.g.
// "не удалось найти сервер по имени"; an error status of the server (AHttpStatus, for the
// code of an error status) is named with its number; any other code reads "ошибка загрузки N".
QString DownloadErrorText(int ACode, long AHttpStatus = 0);

// The reason of a failure the standard library raised (its what() is English, and names no
// cause a user can act on): a system error's code as SystemErrorText words it (a thread the
// system refused: EAGAIN), a refused allocation as ENOMEM; anything else reads
// "внутренняя ошибка программы".
QString StandardExceptionText(const std::exception& AError);

} // namespace sxErrorTexts
